#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/logging/DeferredLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/system/DynamicLibrary.h"
#include "platform/DenormalEnvironment.h"
#include "wrapperlib/src/OrvessaProcessor/IPerformanceManager.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace Orvessa::WrapperLib {

using LogText::Log;

using namespace Orvessa::Processor;

namespace {

constexpr uint32_t kMaxEngineBlockSize = 4096;

std::string FactoryText(const char* field)
{
    return std::string(field, strnlen(field, kFactoryStringSize));
}

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where engine dumps go: beside the log file, else the temporary folder, never the working one.
std::filesystem::path DumpFolder()
{
    CLog* log = CLog::GetInstance();
    if (log->IsFileOutput() && !log->GetOutputFile().empty())
    {
        const std::filesystem::path folder = std::filesystem::path(log->GetOutputFile()).parent_path();
        if (!folder.empty())
            return folder;
    }
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : temporary;
}

} // namespace

PlugInHandler::PlugInHandler(const std::string& name, int32_t instrumentId, IProcessorFactory* processorFactory,
                             IPerformanceManager* performanceManager)
    : mName(name)
    , mInstrumentId(instrumentId)
    , mPerformanceManager(performanceManager)
{
    mInfoTable.max_load_factor(1.0f);
    mNameTable.max_load_factor(1.0f);
    mSharedParameters.max_load_factor(1.0f);
    mTransitionTriggers.max_load_factor(1.0f);
    mInfo.version = 0;
    mInfo.outputCount = 0;
    mInfo.feedbackCount = 0;
    mInfo.blockSize = 0;
    if (processorFactory != nullptr)
        mProcessor = static_cast<IProcessor_V9*>(processorFactory->CreateProcessor());
}

PlugInHandler::~PlugInHandler()
{
    if (mInitialised)
    {
        PlugInHandler::Terminate();
        Log("process", CLog::kInfo, "Dtor (call terminate) for plugins ", mName, "...");
    }
    mTransitionTriggers.clear();
    mSharedParameters.clear();
    mFeedbackPointers.clear();
    mFeedbackBuffers.clear();
    // The processor lives in the engine library's code: only its own deleting destructor frees it.
    delete mProcessor;
}

SFactoryPair PlugInHandler::LoadLibrary(DynamicLibrary& library, const std::string& path)
{
    library.Unload();
    SFactoryPair pair;
    try
    {
        Log("process", CLog::kNotice, "Loading PlugIn ", path, "...");
        if (!std::ifstream(path).is_open())
        {
            Log("process", CLog::kError, "Library not found - Path = ", path);
            return {};
        }
        if (!library.Load(path.c_str(), false))
        {
            Log("process", CLog::kError, "Library not loaded - Path = ", path, " Error : ", library.GetErrorText());
            return {};
        }
        Log("process", CLog::kInfo, "Loaded.");
        auto getProcessor = reinterpret_cast<GetProcessorFactoryFunction>(library.GetFunction(kGetProcessorFactorySymbol, true));
        auto getPre = reinterpret_cast<GetProcessorFactoryFunction>(library.GetFunction(kGetPreProcessorFactorySymbol, true));
        if (getProcessor == nullptr)
        {
            Log("process", CLog::kError, "Factory Create Error : ", library.GetErrorText());
            return {};
        }
        Log("process", CLog::kInfo, "Factory Create Ptr found.");
        pair.mPreProcessorFactory = getPre != nullptr ? getPre() : nullptr;
        pair.mProcessorFactory = getProcessor();
        if (pair.mProcessorFactory == nullptr)
        {
            Log("process", CLog::kError, "ERROR : Factory could not be created");
            delete pair.mPreProcessorFactory;
            return {};
        }
        Log("process", CLog::kInfo, "Factory loaded");
        Log("process", CLog::kInfo, " -- Version : ", FactoryText(pair.mProcessorFactory->version));
        Log("process", CLog::kInfo, " -- Vendor  : ", FactoryText(pair.mProcessorFactory->vendor));
        Log("process", CLog::kInfo, " -- Name    : ", FactoryText(pair.mProcessorFactory->name));
        return pair;
    }
    catch (...)
    {
        Log("process", CLog::kError, "ERROR : exception caught");
        delete pair.mProcessorFactory;
        delete pair.mPreProcessorFactory;
        return {};
    }
}

void PlugInHandler::LogMessage(const char* text, int32_t severity)
{
    const int level = severity == kSeverityWarning ? CLog::kWarning : (severity == kSeverityError ? CLog::kError : CLog::kNotice);
    Log("external", level, text != nullptr ? text : "");
}

void PlugInHandler::DataDump(const void* data, std::size_t size)
{
    const std::time_t now = std::time(nullptr);
    char stamp[64] = {};
    ctime_r(&now, stamp);
    std::string name(stamp);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    name.erase(std::remove(name.begin(), name.end(), '\n'), name.end());
    const std::filesystem::path folder = DumpFolder();
    // Two dumps in one second get numbered names rather than overwriting each other.
    int file = -1;
    std::filesystem::path path;
    for (int attempt = 0; attempt < 1000 && file < 0; ++attempt)
    {
        path = folder / (name + (attempt == 0 ? std::string() : "-" + std::to_string(attempt)) + ".dumplog");
        file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (file < 0 && errno != EEXIST)
            break;
    }
    Log("external", CLog::kNotice, "Dump data in file ", path.string());
    if (file < 0)
    {
        Log("external", CLog::kError, "File failed to open", path.string());
        return;
    }
    const char* bytes = static_cast<const char*>(data);
    const std::size_t length = bytes != nullptr ? strnlen(bytes, size) : 0;
    std::size_t written = 0;
    while (written < length)
    {
        const ssize_t result = ::write(file, bytes + written, length - written);
        if (result <= 0)
            break;
        written += static_cast<std::size_t>(result);
    }
    ::close(file);
}

const ParameterInfoTable& PlugInHandler::GetParameterInfos(int32_t) const
{
    return mInfoTable;
}

bool PlugInHandler::Initialize(bool legacyInfo)
{
    if (mProcessor == nullptr)
    {
        Log("process", CLog::kError, "Processor has not been initialized");
        return false;
    }
    return Init(mProcessor, mRebufferizer, 0, legacyInfo, mInfoTable, mNameTable);
}

bool PlugInHandler::Init(IProcessor_V9* processor, Rebufferizer& rebufferizer, uint32_t idOffset, bool legacyInfo,
                         ParameterInfoTable& infoTable, NameTable& nameTable)
{
    if (!processor->Init(this))
    {
        Log("process", CLog::kError, "Processor init failed");
        return false;
    }
    nameTable.clear();
    infoTable.clear();
    const Info_V4* info = processor->GetInfo();
    const uint32_t count = info != nullptr ? static_cast<uint32_t>(std::max(0, info->mParameterNumber)) : 0;
    nameTable.reserve(count);
    infoTable.reserve(count);
    mAllValueCountsZero = true;
    bool duplicateName = false;
    for (uint32_t index = 0; index < count; ++index)
    {
        ParameterInfo record;
        uint32_t engineId = kNoParameterId;
        if (!processor->GetParameterInfoByIndex(index, engineId, &record))
        {
            Log("process", CLog::kError, "ERROR : Processor Parameters info can not be accessed for idx ", index);
            return false;
        }
        // The value count lies in the low word of the engine record's flags.
        if (static_cast<uint32_t>(record.flags) != 0)
            mAllValueCountsZero = false;
        record.name[kParameterNameSize - 1] = '\0';
        const std::string name(record.name);
        const uint32_t handlerId = engineId + idOffset;
        const auto [entry, inserted] = nameTable.insert_or_assign(name, handlerId);
        (void)entry;
        if (!inserted)
        {
            duplicateName = true;
            Log("process", CLog::kError, "Duplicate param name: ", name, ", idx: ", index, ", paramId:", handlerId);
        }
        const auto [existing, added] = infoTable.try_emplace(handlerId, record);
        if (!added)
        {
            existing->second = record;
            Log("process", CLog::kError, "Duplicate param id: ", handlerId, " for param: ", name, ", idx: ", index);
        }
    }
    if (duplicateName)
        throw CException("[PluginHandler] Duplicate param name found in processor during initialisation", "Init", __LINE__);
    if (count == 0)
        Log("process", CLog::kError, "Condition failed  => inProcessor.GetInfo().mParameterNumber != 0\nin file : ",
            LogText::Location(__FILE__, __LINE__, "Init"), "\nERROR : inProcessor.GetInfo().mParameterNumber empty !");

    const int32_t version = info != nullptr ? info->version : 0;
    CopyInfo(*processor, version, legacyInfo);
    const uint32_t feedbackCount = static_cast<uint32_t>(std::max(0, mInfo.feedbackCount));
    while (mFeedbackBuffers.size() < feedbackCount)
        mFeedbackBuffers.push_back(std::make_unique<float[]>(kMaxEngineBlockSize));
    mFeedbackBuffers.resize(feedbackCount);
    mFeedbackPointers.clear();
    for (auto& buffer : mFeedbackBuffers)
        mFeedbackPointers.push_back(buffer.get());

    if (mInfo.version >= 2 && !rebufferizer.Init(mInfo, idOffset))
    {
        Log("process", CLog::kError, "Rebufferizer init failed");
        return false;
    }
    mCallback = SCallback { idOffset, mInfo.version, processor };
    mInitialised = true;
    return true;
}

void PlugInHandler::CopyInfo(IProcessor_V9& processor, int32_t version, bool legacyInfo)
{
    Info_V6 copy;
    copy.version = 0;
    copy.outputCount = 0;
    copy.feedbackCount = 0;
    copy.blockSize = 0;
    const Info_V4* info = processor.GetInfo();
    const auto counts = [&] {
        copy.mParameterNumber = info->mParameterNumber;
        copy.outputCount = info->outputCount;
        copy.inputCount = info->inputCount;
    };
    if (legacyInfo || version < 2 || version > 9 || info == nullptr)
    {
        if (info != nullptr)
            counts();
    }
    else if (version <= 5)
    {
        counts();
        copy.feedbackCount = info->feedbackCount;
        copy.blockSize = info->blockSize;
        copy.version = info->version;
        if (version >= 4)
            copy.auxInputCount = info->auxInputCount;
        if (version == 5)
            copy.extraFlag = processor.mInfoV5.extraFlag;
    }
    else if (const Info_V6* v6 = processor.GetInfoV6())
    {
        copy.mParameterNumber = v6->mParameterNumber;
        copy.outputCount = v6->outputCount;
        copy.inputCount = v6->inputCount;
        copy.feedbackCount = v6->feedbackCount;
        copy.blockSize = v6->blockSize;
        copy.version = v6->version;
        copy.auxInputCount = v6->auxInputCount;
        copy.extraFlag = v6->extraFlag;
        copy.midiOutputBusCount = v6->midiOutputBusCount;
        if (version == 9)
        {
            copy.minSampleRate = v6->minSampleRate;
            copy.maxSampleRate = v6->maxSampleRate;
        }
    }
    mInfo = copy;
}

bool PlugInHandler::Terminate()
{
    if (!mInitialised)
    {
        Log("process", CLog::kError, "ERROR : Handler is not initialized, always call initialize first");
        return false;
    }
    if (mProcessor != nullptr && !mProcessor->Reset())
        return false;
    mNameTable.clear();
    mInfoTable.clear();
    mInitialised = false;
    return true;
}

bool PlugInHandler::SetParameterValue(const ParamDescriptor& descriptor, float value)
{
    if (!mInitialised || mProcessor == nullptr)
        return false;
    return mProcessor->SetParameterValue(descriptor.mProcessorParamId, value);
}

bool PlugInHandler::GetParameterValue(uint32_t id, float* out)
{
    if (!mInitialised || mProcessor == nullptr || out == nullptr)
        return false;
    return mProcessor->GetParameterValue(id, *out);
}

bool PlugInHandler::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    if (!mInitialised || mProcessor == nullptr)
        return false;
    return mProcessor->SetParameterData(id, data, size);
}

bool PlugInHandler::GetParameterText(uint32_t id, char* buffer, uint32_t* length)
{
    if (!mInitialised || mProcessor == nullptr || length == nullptr)
        return false;
    return mProcessor->GetParameterData(id, buffer, *length);
}

bool PlugInHandler::IsPreProcessorParameter(uint32_t) const
{
    return false;
}

std::optional<uint32_t> PlugInHandler::GetPreProcessorParamId(const std::string&) const
{
    return std::nullopt;
}

void PlugInHandler::MapSharedParameter(uint32_t key, uint32_t value)
{
    mSharedParameters[key] = value;
}

bool PlugInHandler::IsPreProcessorActive() const
{
    return false;
}

uint32_t PlugInHandler::GetPreProcessorValueCount(uint32_t) const
{
    return 0;
}

void PlugInHandler::SetPreProcessorHandler(PrePlugInHandler*)
{
}

void PlugInHandler::SetPreProcessorActive(bool)
{
}

void PlugInHandler::AddTransitionParameter(uint32_t)
{
}

void PlugInHandler::AddTransitionTrigger(uint32_t id)
{
    mTransitionTriggers.insert(id);
}

std::optional<uint32_t> PlugInHandler::FindParameter(const std::string& name) const
{
    const auto found = mNameTable.find(name);
    if (found == mNameTable.end())
        return std::nullopt;
    return found->second;
}

bool PlugInHandler::WriteBackBlockSize(uint32_t blockSize)
{
    const int32_t level = GetInterfaceLevel();
    if (level < 4)
        return true;
    mInfo.blockSize = static_cast<int32_t>(blockSize);
    // Every record holds the level-4 fields; later levels add theirs.
    const auto level4 = [this](Info_V4& record) {
        record.mParameterNumber = mInfo.mParameterNumber;
        record.outputCount = mInfo.outputCount;
        record.inputCount = mInfo.inputCount;
        record.feedbackCount = mInfo.feedbackCount;
        record.blockSize = mInfo.blockSize;
        record.version = mInfo.version;
        record.auxInputCount = mInfo.auxInputCount;
    };
    if (level == 4)
    {
        level4(mProcessor->mInfoV4);
    }
    else if (level == 5)
    {
        level4(mProcessor->mInfoV5);
        mProcessor->mInfoV5.extraFlag = mInfo.extraFlag;
    }
    else if (Info_V6* record = mProcessor->GetInfoV6())
    {
        level4(*record);
        record->extraFlag = mInfo.extraFlag;
        record->midiOutputBusCount = mInfo.midiOutputBusCount;
        if (level == 9)
        {
            record->minSampleRate = mInfo.minSampleRate;
            record->maxSampleRate = mInfo.maxSampleRate;
        }
    }
    return true;
}

bool PlugInHandler::SetUpProcessing(const float* sampleRate)
{
    if (!mInitialised || mProcessor == nullptr || sampleRate == nullptr)
    {
        Log("init", CLog::kError, "PlugInHandler : audio engine not yet initialized");
        return false;
    }
    if (GetInterfaceLevel() >= 2)
    {
        const uint32_t blockSize = mProcessor->GetBlockSize(*sampleRate);
        // A refused size changes nothing: neither the copy nor the processor's own record.
        if (blockSize >= kMaxEngineBlockSize || blockSize == 0)
        {
            Log("process", CLog::kError, "New buffer size (", blockSize, ") is bigger than max allowed (",
                kMaxEngineBlockSize, ")");
            mSetUpRefused.store(true, std::memory_order_relaxed);
            return false;
        }
        WriteBackBlockSize(blockSize);
        mRebufferizer.SetEngineBlockSize(blockSize);
        Log("process", CLog::kNotice, "Changed rebufferized buffer size to ", blockSize, " samples");
    }
    Log("process", CLog::kNotice, "SetUpProcessing to audio engine, samplerate=", *sampleRate);
    float rate = *sampleRate;
    const bool accepted = mProcessor->SetSampleRate(&rate);
    mSetUpRefused.store(!accepted, std::memory_order_relaxed);
    return accepted;
}

bool PlugInHandler::SetMaxBlockSize(std::optional<uint32_t> size)
{
    if (!size || *size < kMaxEngineBlockSize)
    {
        mRebufferizer.SetFixedHostBlockSize(size);
        return true;
    }
    mRebufferizer.SetFixedHostBlockSize(std::nullopt);
    return false;
}

void PlugInHandler::ResetBuffers()
{
    mRebufferizer.ResetBuffers();
}

bool PlugInHandler::PreProcess(ProcessDataWithBuffers&)
{
    return false;
}

float PlugInHandler::GetEngineValue(void* context, uint32_t handlerId)
{
    const auto* callback = static_cast<const SCallback*>(context);
    float value = 0.0f;
    if (callback->processor->GetParameterValue(handlerId - callback->offset, value))
        return value;
    return 0.0f;
}

bool PlugInHandler::ProcessBlock(void* argument, ProcessDataWithBuffers& engine)
{
    const auto* callback = static_cast<const SCallback*>(argument);
    IProcessor_V9& processor = *callback->processor;
    const Platform::ScopedFlushDenormals flush;
    processor.ClearInputEvents();
    const ParamPacket* parameters = engine.ParamIn();
    for (uint32_t i = 0; i < engine.mContext.paramInCount; ++i)
    {
        const ParamPacket& packet = parameters[i];
        if (packet.mId == kNoParameterId)
            DeferredLog::Post("process", CLog::kError, "Trying to send param id -1 to engine");
        else if (packet.mId >= callback->offset)
            processor.SetParameterValue(packet.mId - callback->offset, packet.mValue);
    }
    processor.EndParameterInput();
    const MidiPacket* midi = engine.MidiIn();
    for (uint32_t i = 0; i < engine.mContext.midiInCount; ++i)
    {
        const ProcessEvent event = midi[i].ToEvent();
        processor.PushMidiMessage(&event);
    }
    bool result = false;
    switch (callback->level)
    {
    case 2: result = processor.ProcessLegacyA(&engine.mContext); break;
    case 3: result = processor.ProcessLegacyB(&engine.mContext); break;
    case 4:
    case 5: result = processor.ProcessLegacyC(&engine.mContext); break;
    case 6:
    case 7: result = processor.ProcessV6(&engine.mContext); break;
    case 8:
    case 9: result = processor.ProcessV9(&engine.mContext); break;
    default: break;
    }
    ParameterPacket* out = nullptr;
    int32_t count = 0;
    const bool taken = processor.TakeOutputEvents(out, count);
    engine.mContext.paramOutCount = 0;
    if (taken && out != nullptr && count > 0)
    {
        const uint32_t fits = std::min<uint32_t>(static_cast<uint32_t>(count), ProcessDataWithBuffers::kParamOutCapacity);
        for (uint32_t i = 0; i < fits; ++i)
            engine.ParamOut()[i] = ParamPacket { out[i].id + callback->offset, static_cast<int32_t>(out[i].reserved), out[i].value };
        engine.mContext.paramOutCount = fits;
        if (fits < static_cast<uint32_t>(count))
            DeferredLog::Post("process", CLog::kError, "Failed to push parameters from engine, queue is full. %u packets lost.",
                              static_cast<uint32_t>(count) - fits);
    }
    return result;
}

bool PlugInHandler::Process(ProcessDataWithBuffers& host)
{
    if (!mInitialised || mProcessor == nullptr)
        return false;
    const int32_t level = GetInterfaceLevel();
    // Levels 0 and 1 took the whole host record through their first extension operation, which
    // this interface declares without arguments: nothing such a processor could render is reached.
    if (level <= 1)
        return false;
    if (level > 9 || mSetUpRefused.load(std::memory_order_relaxed))
        return false;
    const std::optional<uint32_t> fixed = mRebufferizer.GetFixedHostBlockSize();
    if (fixed && *fixed != host.mContext.frameCount)
    {
        DeferredLog::Post("process", CLog::kError,
                          "Standalone error: called setUpProcessing with a buffer size of %u, but called process with a "
                          "buffer size of %u.",
                          *fixed, host.mContext.frameCount);
        return false;
    }
    const uint32_t offset = mRebufferizer.GetParameterIdOffset();
    const DataPacket* data = host.DataIn();
    for (uint32_t i = 0; i < host.mContext.dataInCount; ++i)
    {
        if (data[i].id < offset)
            continue;
        uint32_t size = static_cast<uint32_t>(data[i].size);
        mProcessor->SetParameterData(data[i].id - offset, data[i].data, &size);
    }
    const bool result = mRebufferizer.Process(host, &mCallback, &GetEngineValue, &mCallback, &ProcessBlock);

    DataPacket* messages = nullptr;
    int32_t messageCount = 0;
    host.mContext.dataOut = nullptr;
    host.mContext.dataOutCount = 0;
    if (mProcessor->TakeParameterPackets(messages, messageCount) && messages != nullptr && messageCount > 0)
    {
        host.mContext.dataOut = messages;
        host.mContext.dataOutCount = static_cast<uint32_t>(messageCount);
        if (offset != 0)
            for (int32_t i = 0; i < messageCount; ++i)
                messages[i].id += offset;
    }
    if (mRebufferizer.GetInfo().extraFlag != 0)
        return result;

    ProcessEvent* events = nullptr;
    int32_t eventCount = 0;
    const bool ok = mProcessor->TakeOutputMidiEvents(events, eventCount);
    host.mContext.midiOutCount = 0;
    host.RestoreOwnMidiOut();
    if (ok && events != nullptr && eventCount > 0)
    {
        const uint32_t fits = std::min<uint32_t>(static_cast<uint32_t>(eventCount), ProcessDataWithBuffers::kMidiCapacity);
        for (uint32_t i = 0; i < fits; ++i)
            host.OwnMidiOut()[i] = MidiPacket::FromEvent(events[i]);
        host.mContext.midiOutCount = fits;
        if (fits < static_cast<uint32_t>(eventCount))
            DeferredLog::Post("", CLog::kError, "Failed to push Midi Output from engine, queue is full. %u packets lost.",
                              static_cast<uint32_t>(eventCount) - fits);
    }
    return result;
}

bool PlugInHandler::ApplyParameterPacket(const ParamPacket& packet)
{
    if (!mInitialised || mProcessor == nullptr)
        return false;
    mProcessor->SetParameterValue(packet.mId, packet.mValue);
    return mTransitionTriggers.count(packet.mId) != 0;
}

bool PlugInHandler::CreateParameterPacket(const ParamDescriptor& descriptor, ParamPacket& out, float value)
{
    out.mId = descriptor.mProcessorParamId;
    out.mSampleOffset = 0;
    if (!mInitialised)
    {
        DeferredLog::Post("internal", CLog::kError, " The Pluginhandler is not initialized PlugInHandler.cpp:%d [CreateParameterPacket] ",
                          __LINE__);
        return false;
    }
    const ParameterInfoTable& table = GetParameterInfos(descriptor.mTransmissionMode);
    const auto found = table.find(out.mId);
    if (found == table.end())
    {
        DeferredLog::Post("internal", CLog::kError,
                          "PlugInHandler.cpp:%d [CreateParameterPacket] processor param id %u (%s) not found on audio engine "
                          "(map size is %zu) '%s'",
                          __LINE__, out.mId, descriptor.mName.c_str(), table.size(), mName.c_str());
        return false;
    }
    if (found->second.name[0] == '\0')
    {
        DeferredLog::Post("process", CLog::kError, "PlugInHandler.cpp:%d [CreateParameterPacket] error paramid unknown", __LINE__);
        return false;
    }
    float scaled = -1.0f;
    if (!ScaleParamValueToIProcessor(descriptor, static_cast<uint32_t>(found->second.flags), &scaled, value))
    {
        // An unscaled step value would select the wrong item: nothing is sent.
        DeferredLog::Post("parameters", CLog::kError, "PlugInHandler.cpp:%d [CreateParameterPacket] couldnot map", __LINE__);
        return false;
    }
    out.mValue = scaled;
    return true;
}

bool PlugInHandler::ScaleParamValueToIProcessor(const ParamDescriptor& descriptor, uint32_t engineValueCount, float* out,
                                                float value)
{
    *out = value;
    if (!descriptor.mDiscrete)
        return true;
    const ItemList* items = descriptor.mItems;
    const int64_t n = items != nullptr ? static_cast<int64_t>(items->mTexts.size()) : 0;
    int64_t index = 0;
    if (n >= 1)
        index = std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(n) * value), 0, n - 1);
    if (items != nullptr && !items->mAutomaticValues)
    {
        if (index >= static_cast<int64_t>(items->mValues.size()))
        {
            DeferredLog::Post("parameters", CLog::kError, "wrong value to map\n[LOG] ## desc_value_mapped = %lld\n[LOG] ## "
                              "processor_values_size = %zu",
                              static_cast<long long>(index), items->mValues.size());
            return false;
        }
        index = items->mValues[static_cast<std::size_t>(index)];
    }
    const uint32_t count = engineValueCount != 0 ? engineValueCount : static_cast<uint32_t>(n);
    if (index < 0 || static_cast<uint64_t>(index) >= count)
    {
        DeferredLog::Post("parameters", CLog::kError, "PlugInHandler.cpp:%d [ScaleParamValueToIProcessor] wrong value to map"
                          "\n[LOG] ## desc.mName = %s\n[LOG] ## desc_value_mapped = %lld\n[LOG] ## inProcessorValueNb = %u",
                          __LINE__, descriptor.mName.c_str(), static_cast<long long>(index), count);
        return false;
    }
    *out = count == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
    return true;
}

float PlugInHandler::ScaleIProcessorValueToParam(const ParamDescriptor& descriptor, uint32_t engineValueCount, float value)
{
    if (!descriptor.mDiscrete)
        return value;
    const ItemList* items = descriptor.mItems;
    const std::size_t itemCount = items != nullptr ? items->mTexts.size() : 0;
    const int64_t count = engineValueCount != 0 ? engineValueCount : static_cast<int64_t>(itemCount);
    const int64_t index = count < 1 ? 0 : std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(count) * value), 0, count - 1);
    if (items != nullptr)
    {
        for (std::size_t i = 0; i < items->mValues.size(); ++i)
        {
            if (items->mValues[i] == index)
                return itemCount == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(itemCount - 1);
        }
    }
    DeferredLog::Post("parameters", CLog::kError, "PlugInHandler.cpp:%d [ScaleIProcessorValueToParam] wrong value to map"
                      "\n[LOG] ## inDesc.mName = %s\n[LOG] ## processor_values_size = %zu\n[LOG] ## processor_int = %lld"
                      "\n[LOG] ## inProcessorValueNb = %u",
                      __LINE__, descriptor.mName.c_str(), items != nullptr ? items->mValues.size() : 0,
                      static_cast<long long>(index), engineValueCount);
    return 0.0f;
}

bool PlugInHandler::ScaleToIProcessorInPlace(const ParamDescriptor& descriptor, float* value) const
{
    if (!descriptor.mDiscrete)
        return true;
    const uint32_t id = descriptor.mProcessorParamId;
    uint32_t count = 0;
    if (descriptor.mTransmissionMode == kPreprocessor)
    {
        count = GetPreProcessorValueCount(id);
    }
    else if (!mAllValueCountsZero)
    {
        const auto found = mInfoTable.find(id);
        if (found != mInfoTable.end())
            count = static_cast<uint32_t>(found->second.flags);
    }
    return ScaleParamValueToIProcessor(descriptor, count, value, *value);
}

bool PlugInHandler::PollEngineBusyState()
{
    if (GetInterfaceLevel() < 7 || mProcessor == nullptr)
        return false;
    const bool busy = mProcessor->IsBusy();
    if (busy != mLastBusy)
    {
        const int64_t now = SteadyNanoseconds();
        if (busy)
        {
            mBusyStartNs = now;
        }
        else
        {
            const int64_t ms = (now - mBusyStartNs) / 1000000;
            DeferredLog::Post("timing", CLog::kNotice, "%s: async load duration: %lld ms.", mName.c_str(),
                              static_cast<long long>(ms));
            if (mPerformanceManager != nullptr)
                mPerformanceManager->RecordMeasurement((mName + ": async load duration").c_str(), "ms", static_cast<float>(ms));
        }
    }
    mLastBusy = busy;
    return busy;
}

void PlugInHandler::NotifyCacheEnter()
{
    if (mProcessor != nullptr && GetInterfaceLevel() >= 6)
        mProcessor->NotifyA();
}

void PlugInHandler::NotifyCacheLeave()
{
    if (mProcessor != nullptr && GetInterfaceLevel() >= 6)
        mProcessor->NotifyB();
}

void PlugInHandler::AcknowledgeBusy()
{
    if (mProcessor != nullptr && GetInterfaceLevel() >= 7)
        mProcessor->NotifyC();
}

void PlugInHandler::Prepare()
{
    // The preparation entry of this interface takes no record; its answer is of no use here.
    if (mProcessor != nullptr)
        mProcessor->GetExtension();
}

} // namespace Orvessa::WrapperLib
