#pragma once
// Creates an engine instance for the host without letting an exception leave the library: a
// constructor that throws is logged and reported as a failure (null).

#include "basictools/logging/CLog.h"
#include "engine/interface/ProcessorInterface.h"

#include <exception>
#include <new>

namespace Orvessa::Processor {

// Logging itself may fail for want of memory; nothing more can be done then.
inline void ReportCreateFailure(const char* what, const char* why) noexcept
{
    try
    {
        CLog::GetInstance()->LogMessage("audio_engine", CLog::kError, "Cannot create ", what, ": ", why);
    }
    catch (...)
    {
    }
}

template <typename Instance>
IProcessor* CreateGuarded(const char* what) noexcept
{
    try
    {
        // Null when the aligned allocation fails.
        return new (std::nothrow) Instance();
    }
    catch (const std::exception& error)
    {
        ReportCreateFailure(what, error.what());
    }
    catch (...)
    {
        ReportCreateFailure(what, "unknown error");
    }
    return nullptr;
}

} // namespace Orvessa::Processor
