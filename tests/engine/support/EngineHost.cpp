#include "support/EngineHost.h"

#include "basictools/CException.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>

#include <dlfcn.h>

namespace Orvessa::Test {

using namespace Orvessa::Processor;

namespace {

constexpr size_t kChannelAlignment = 16; // the engine's channels are 16-byte aligned
constexpr uint32_t kMaxBlockSize = 1u << 16;
constexpr uint32_t kMaxChannels = 64;

std::string FormatRate(float rate)
{
    std::string text = std::to_string(rate);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

class EngineHost::Handler final : public IProcessorHandler
{
public:
    explicit Handler(LogSink sink) : mSink(std::move(sink)) {}

    void LogMessage(const char* text, int32_t severity) override
    {
        const std::string line = text != nullptr ? text : "";
        if (mSink)
        {
            mSink(line, severity);
            return;
        }
        const char* level = severity == kSeverityError ? "error" : (severity == kSeverityWarning ? "warning" : "notice");
        std::cerr << "engine " << level << ": " << line << '\n';
    }

private:
    LogSink mSink;
};

void EngineHost::SAlignedDelete::operator()(float* p) const
{
    ::operator delete[](p, std::align_val_t { kChannelAlignment });
}

EngineHost::EngineHost(const std::string& libraryPath, LogSink log) : mHandler(std::make_unique<Handler>(std::move(log)))
{
    // Always a path: a bare name would send the loader searching the system's library folders.
    std::error_code error;
    mLibraryPath = std::filesystem::absolute(libraryPath, error).lexically_normal().string();
    if (error || !std::filesystem::exists(mLibraryPath, error))
        ORV_THROW("engine library not found: " + (error ? libraryPath : mLibraryPath));
    if (!std::filesystem::is_regular_file(mLibraryPath, error))
        ORV_THROW("engine library " + mLibraryPath + " is not a file");

    mLibrary = ::dlopen(mLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mLibrary == nullptr)
    {
        const char* why = ::dlerror();
        ORV_THROW("cannot load engine library " + mLibraryPath + ": " + (why != nullptr ? why : "unknown loader error"));
    }
    // From here on the destructor is not run if construction throws: release by hand.
    try
    {
        auto getFactory = reinterpret_cast<GetProcessorFactoryFunction>(::dlsym(mLibrary, kGetProcessorFactorySymbol));
        if (getFactory == nullptr)
            ORV_THROW(mLibraryPath + " is not an engine library: it does not export " + kGetProcessorFactorySymbol);
        mFactory = getFactory();
        if (mFactory == nullptr)
            ORV_THROW(mLibraryPath + ": the engine's factory could not be created");
        IProcessor* created = mFactory->CreateProcessor();
        if (created == nullptr)
            ORV_THROW(mLibraryPath + ": the engine's factory could not create a processor");
        // The level in the processor's information selects the per-block operation.
        const Info_V4* info = created->GetInfo();
        if (info == nullptr || info->version != kInterfaceVersion)
        {
            const std::string level = info != nullptr ? std::to_string(info->version) : "unknown";
            delete created;
            ORV_THROW(mLibraryPath + ": processor interface level " + level + " is not supported (this tool drives level "
                + std::to_string(kInterfaceVersion) + ")");
        }
        mProcessor = static_cast<IProcessor_V9*>(created);
        mInfo = mProcessor->GetInfoV6();
        if (mInfo == nullptr)
            ORV_THROW(mLibraryPath + ": the processor gives no information record");
    }
    catch (...)
    {
        delete mProcessor;
        delete mFactory;
        ::dlclose(mLibrary);
        throw;
    }
}

EngineHost::~EngineHost()
{
    // Processor and factory are released through their own deletes, then the library closed.
    delete mProcessor;
    delete mFactory;
    if (mLibrary != nullptr)
        ::dlclose(mLibrary);
}

std::string EngineHost::EngineName() const
{
    const auto field = [](const char* text) { return std::string(text, strnlen(text, kFactoryStringSize)); };
    return field(mFactory->name) + " " + field(mFactory->version);
}

void EngineHost::Prepare(float sampleRate)
{
    if (!(sampleRate >= mInfo->minSampleRate && sampleRate <= mInfo->maxSampleRate))
        ORV_THROW("sample rate " + FormatRate(sampleRate) + " Hz is outside the engine's range, "
            + FormatRate(mInfo->minSampleRate) + " to " + FormatRate(mInfo->maxSampleRate) + " Hz");
    const uint32_t blockSize = mProcessor->GetBlockSize(sampleRate);
    if (blockSize < 4 || blockSize % 4 != 0 || blockSize > kMaxBlockSize)
        ORV_THROW("the engine asks for an unusable block size of " + std::to_string(blockSize) + " frames");
    mInfo->blockSize = static_cast<int32_t>(blockSize);
    float rate = sampleRate;
    if (!mProcessor->SetSampleRate(&rate))
        ORV_THROW("the engine refused the sample rate " + FormatRate(sampleRate) + " Hz");
    mBlockSize = blockSize;
    if (!mProcessor->Init(mHandler.get()))
        ORV_THROW("the engine's processor failed to initialise");

    if (mInfo->outputCount < 1 || mInfo->outputCount > static_cast<int32_t>(kMaxChannels) || mInfo->inputCount < 0
        || mInfo->inputCount > static_cast<int32_t>(kMaxChannels) || mInfo->feedbackCount < 0
        || mInfo->feedbackCount > static_cast<int32_t>(kMaxFeedbackChannels))
        ORV_THROW("the engine declares unusable channel counts (" + std::to_string(mInfo->outputCount) + " outputs, "
            + std::to_string(mInfo->inputCount) + " inputs, " + std::to_string(mInfo->feedbackCount) + " feedback)");
    mOutputCount = static_cast<uint32_t>(mInfo->outputCount);
    mInputCount = static_cast<uint32_t>(mInfo->inputCount);
    mFeedbackCount = static_cast<uint32_t>(mInfo->feedbackCount);
    const size_t channels = size_t { mOutputCount } + mInputCount + mFeedbackCount;
    mChannelStore.reset(static_cast<float*>(
        ::operator new[](channels * mBlockSize * sizeof(float), std::align_val_t { kChannelAlignment })));
    std::memset(mChannelStore.get(), 0, channels * mBlockSize * sizeof(float));
    mOutputs.clear();
    mInputs.clear();
    mFeedback.clear();
    size_t next = 0;
    for (uint32_t i = 0; i < mOutputCount; ++i)
        mOutputs.push_back(Channel(next++));
    for (uint32_t i = 0; i < mInputCount; ++i)
        mInputs.push_back(Channel(next++));
    for (uint32_t i = 0; i < mFeedbackCount; ++i)
        mFeedback.push_back(Channel(next++));

    mNames.clear();
    mIds.clear();
    const uint32_t count = mProcessor->GetParameterCount();
    for (uint32_t index = 0; index < count; ++index)
    {
        ParameterInfo info;
        uint32_t id = kNoParameterId;
        if (!mProcessor->GetParameterInfoByIndex(index, id, &info))
            continue;
        info.name[kParameterNameSize - 1] = '\0';
        std::string name(info.name);
        if (name.empty())
            continue;
        // The plug-in binds by name; the first of two equal names wins.
        mIds.emplace(name, id);
        mNames.push_back(std::move(name));
    }
    mQueuedParameters.reserve(256);
    mQueuedMidi.reserve(256);
}

float* EngineHost::Channel(size_t index) const
{
    return mChannelStore.get() + index * mBlockSize;
}

std::optional<uint32_t> EngineHost::FindParameter(std::string_view name) const
{
    const auto found = mIds.find(std::string(name));
    if (found == mIds.end())
        return std::nullopt;
    return found->second;
}

bool EngineHost::SetParameterNow(uint32_t id, float normalised)
{
    return mProcessor->SetParameterValue(id, normalised);
}

std::optional<float> EngineHost::GetParameter(uint32_t id)
{
    float value = 0.0f;
    if (!mProcessor->GetParameterValue(id, value))
        return std::nullopt;
    return value;
}

void EngineHost::QueueParameter(uint32_t id, float normalised)
{
    ParameterPacket packet;
    packet.id = id;
    packet.value = normalised;
    mQueuedParameters.push_back(packet);
}

void EngineHost::QueueMidi(uint8_t status, uint8_t data1, uint8_t data2)
{
    mQueuedMidi.push_back(ProcessEvent::Midi(status, data1, data2));
}

void EngineHost::Process(uint32_t frames, float tempo, float positionBeats)
{
    if (frames == 0 || frames % 4 != 0 || frames > mBlockSize)
        ORV_THROW("blocks are multiples of 4 frames up to " + std::to_string(mBlockSize) + ", not "
            + std::to_string(frames));
    mProcessor->ClearInputEvents();
    for (const ParameterPacket& packet : mQueuedParameters)
        mProcessor->SetParameterValue(packet.id, packet.value);
    mProcessor->EndParameterInput();
    for (const ProcessEvent& event : mQueuedMidi)
        mProcessor->PushMidiMessage(&event);
    mQueuedParameters.clear();
    mQueuedMidi.clear();

    ProcessContext context {};
    context.outputs = mOutputs.data();
    context.outputCount = mOutputCount;
    context.inputs = mInputs.empty() ? nullptr : mInputs.data();
    context.inputCount = mInputCount;
    context.feedback = mFeedback.empty() ? nullptr : mFeedback.data();
    context.feedbackCount = mFeedbackCount;
    context.frameCount = frames;
    context.transportState = 1;
    context.transportRate = 1.0f;
    context.tempo = tempo;
    context.playing = 1;
    context.positionBeats = positionBeats;
    if (!mProcessor->ProcessV9(&context))
        ORV_THROW("the engine refused to process a block of " + std::to_string(frames) + " frames");

    ParameterPacket* values = nullptr;
    int32_t valueCount = 0;
    if (mProcessor->TakeOutputEvents(values, valueCount) && valueCount > 0)
        mPacketsReceived += static_cast<uint64_t>(valueCount);
    DataPacket* data = nullptr;
    int32_t dataCount = 0;
    if (mProcessor->TakeParameterPackets(data, dataCount) && dataCount > 0)
        mPacketsReceived += static_cast<uint64_t>(dataCount);
}

} // namespace Orvessa::Test
