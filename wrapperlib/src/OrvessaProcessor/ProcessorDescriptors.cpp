#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"

#include "basictools/logging/CLog.h"

namespace Orvessa::WrapperLib {

ProcessorDescriptors::ProcessorDescriptors() = default;

ProcessorDescriptors::~ProcessorDescriptors() = default;

bool ProcessorDescriptors::AddProcessorDescriptor(const std::string& libraryPath, const std::string& instanceName,
                                                  bool isMain)
{
    if (libraryPath.empty() || instanceName.empty())
    {
        CLog::GetInstance()->LogMessage("description", CLog::kError, "empty id or type of descriptor");
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mDescriptors.push_back({ libraryPath, instanceName, static_cast<int32_t>(mDescriptors.size()), isMain });
    return true;
}

ProcessorDescriptor ProcessorDescriptors::FindByInstanceName(const std::string& instanceName) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const ProcessorDescriptor& descriptor : mDescriptors)
        if (descriptor.mInstanceName == instanceName)
            return descriptor;
    return mDefault;
}

ProcessorDescriptor ProcessorDescriptors::FindByFullname(const std::string& text) const
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mDescriptors.empty() && text.empty())
            return mDescriptors.front();
        for (const ProcessorDescriptor& descriptor : mDescriptors)
            if (!text.empty() && descriptor.mLibraryPath.find(text) != std::string::npos)
                return descriptor;
    }
    CLog::GetInstance()->LogMessage("description", CLog::kError,
        "The processor fullname has not been found in any libpath xml tags for ", text);
    return mDefault;
}

ProcessorDescriptor ProcessorDescriptors::FindMain() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const ProcessorDescriptor& descriptor : mDescriptors)
        if (descriptor.mIsMain)
            return descriptor;
    return mDefault;
}

ProcessorDescriptor ProcessorDescriptors::Get(int32_t processorId) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (processorId < 0 || static_cast<std::size_t>(processorId) >= mDescriptors.size())
        return mDefault;
    return mDescriptors[static_cast<std::size_t>(processorId)];
}

std::vector<ProcessorDescriptor> ProcessorDescriptors::GetAll() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDescriptors;
}

std::size_t ProcessorDescriptors::Size() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDescriptors.size();
}

void ProcessorDescriptors::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDescriptors.clear();
}

} // namespace Orvessa::WrapperLib
