#pragma once
// The process-wide list of processor instances read from the contents descriptions: for each,
// the engine library file that holds it, its instance name, its id (its position) and whether it
// is the instrument's main processor.

#include "basictools/Singleton.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Orvessa::WrapperLib {

struct ProcessorDescriptor
{
    std::string mLibraryPath;
    std::string mInstanceName;
    int32_t mProcessorId = -1;
    bool mIsMain = false;
};

class ProcessorDescriptors : public CSingleton<ProcessorDescriptors>
{
public:
    ~ProcessorDescriptors() override;

    // False, logged "empty id or type of descriptor", when either text is empty.
    bool AddProcessorDescriptor(const std::string& libraryPath, const std::string& instanceName, bool isMain);
    // The record of an instance name, or the default record {"", "", -1, false}.
    ProcessorDescriptor FindByInstanceName(const std::string& instanceName) const;
    // The first record when `text` is empty, else the first whose library path contains it; the
    // default record, logged, when none does.
    ProcessorDescriptor FindByFullname(const std::string& text) const;
    // The first record marked main, or the default one.
    ProcessorDescriptor FindMain() const;
    ProcessorDescriptor Get(int32_t processorId) const;
    std::vector<ProcessorDescriptor> GetAll() const;
    std::size_t Size() const;
    const ProcessorDescriptor& Default() const { return mDefault; }
    // Forgets every record; for tests, which read several documents in one process.
    void Clear();

private:
    friend class CSingleton<ProcessorDescriptors>;
    ProcessorDescriptors();

    // Documents of different instruments may be read on different threads.
    mutable std::mutex mMutex;
    std::vector<ProcessorDescriptor> mDescriptors;
    const ProcessorDescriptor mDefault{};
};

} // namespace Orvessa::WrapperLib
