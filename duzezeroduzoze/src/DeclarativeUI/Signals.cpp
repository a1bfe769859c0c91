#include "duzezeroduzoze/src/DeclarativeUI/Signals.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

namespace {

// The lookup shared by both registries. `function` names the caller in the log lines.
template <typename Hook>
bool Lookup(Detail::EntryMap& entries, const std::string& name, SignalInfo& out, const char* what,
            std::string_view function, Hook&& createEntry)
{
    auto found = entries.find(std::string_view(name));
    if (found == entries.end())
    {
        if (!createEntry(name))
        {
            CLog::GetInstance()->LogMessage(kInternalCategory, CLog::kWarning,
                                            LogText::Location(__FILE__, __LINE__, function), "this ", what,
                                            " has not been created: ", name);
            return false;
        }
        found = entries.find(std::string_view(name));
        if (found == entries.end())
        {
            CLog::GetInstance()->LogMessage(kInternalCategory, CLog::kError,
                                            LogText::Location(__FILE__, __LINE__, function),
                                            "SHOULD NEVER HAPPEN - this ", what, " is not registered: ", name);
            return false;
        }
    }
    out = found->second;
    return true;
}

} // namespace

void Detail::LogSecondRegistration(const char* what, std::string_view name)
{
    CLog::GetInstance()->LogMessage(kInternalCategory, CLog::kWarning, what, name);
}

bool Signals::RegisterSignalImpl(const std::string&)
{
    return false;
}

bool Signals::GetSignal(const std::string& name, SignalInfo& out)
{
    return Lookup(mEntries, name, out, "signal", "GetSignal",
                  [this](const std::string& missing) { return RegisterSignalImpl(missing); });
}

int32_t Signals::GetSignalType(const std::string& name)
{
    SignalInfo info;
    if (!GetSignal(name, info))
        ORV_THROW("this signal is not registered: " + name);
    return info.kind;
}

bool Slots::RegisterSlotImpl(const std::string&)
{
    return false;
}

bool Slots::GetSlot(const std::string& name, SignalInfo& out)
{
    return Lookup(mEntries, name, out, "slot", "GetSlot",
                  [this](const std::string& missing) { return RegisterSlotImpl(missing); });
}

int32_t Slots::GetSlotType(const std::string& name)
{
    SignalInfo info;
    if (!GetSlot(name, info))
        ORV_THROW("this slot is not registered: " + name);
    return info.kind;
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
