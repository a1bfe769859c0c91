#pragma once
// Hosts the engine library directly through its binary interface, for the tests and benchmarks
// that measure the engine without the plug-in's hosting: opens it by path, creates a processor
// through its factory, sets the block size and then the sample rate, initialises the processor
// with this host as its log sink, binds parameters by name and runs one block at a time (input
// events cleared, parameters set, MIDI queued, block processed, output packets taken).

#include "engine/interface/IProcessorFactory.h"
#include "engine/interface/ProcessorInterface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvessa::Test {

class EngineHost
{
public:
    // Receives the engine's log lines (severity as in the processor interface).
    using LogSink = std::function<void(const std::string& text, int32_t severity)>;

    // Opens the library and creates one processor. Throws CException saying what is missing or
    // broken: the file, the library, its entry point, its factory, the processor or its level.
    explicit EngineHost(const std::string& libraryPath, LogSink log = {});
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    // Block size for the rate, written into the processor's information, then the rate itself;
    // then Init and the parameter list. Rates outside the engine's declared range are refused
    // rather than silently clamped, so the output file's rate is the rendered one.
    void Prepare(float sampleRate);

    const std::string& LibraryPath() const { return mLibraryPath; }
    std::string EngineName() const;
    const Processor::Info_V6& Info() const { return *mInfo; }
    uint32_t BlockSize() const { return mBlockSize; }
    uint32_t OutputCount() const { return mOutputCount; }

    const std::vector<std::string>& ParameterNames() const { return mNames; }
    std::optional<uint32_t> FindParameter(std::string_view name) const;
    // Sets a value at once, outside any block (as the plug-in does while audio is stopped).
    bool SetParameterNow(uint32_t id, float normalised);
    std::optional<float> GetParameter(uint32_t id);

    // Changes and messages for the next block.
    void QueueParameter(uint32_t id, float normalised);
    void QueueMidi(uint8_t status, uint8_t data1, uint8_t data2);
    // Renders `frames` frames (a multiple of 4, at most BlockSize) with the queued input.
    // Throws CException when the processor refuses the block.
    void Process(uint32_t frames, float tempo, float positionBeats);
    const float* Output(uint32_t channel) const { return mOutputs[channel]; }
    // Output parameter and data packets the engine handed back so far.
    uint64_t PacketsReceived() const { return mPacketsReceived; }

private:
    class Handler;
    struct SAlignedDelete
    {
        void operator()(float* p) const;
    };

    float* Channel(size_t index) const;

    std::string mLibraryPath;
    void* mLibrary = nullptr;
    Processor::IProcessorFactory* mFactory = nullptr;
    Processor::IProcessor_V9* mProcessor = nullptr;
    Processor::Info_V6* mInfo = nullptr;
    std::unique_ptr<Handler> mHandler;

    uint32_t mBlockSize = 0;
    uint32_t mOutputCount = 0;
    uint32_t mInputCount = 0;
    uint32_t mFeedbackCount = 0;
    std::unique_ptr<float, SAlignedDelete> mChannelStore;
    std::vector<float*> mOutputs;
    std::vector<float*> mInputs;
    std::vector<float*> mFeedback;

    std::vector<std::string> mNames;
    std::unordered_map<std::string, uint32_t> mIds;

    std::vector<Processor::ParameterPacket> mQueuedParameters;
    std::vector<Processor::ProcessEvent> mQueuedMidi;
    uint64_t mPacketsReceived = 0;
};

} // namespace Orvessa::Test
