#pragma once
// Runs host blocks of any size through the engine in engine-sized blocks: input is collected
// until an engine block is full, the engine renders it, and its output reaches the host one engine
// block later (at once when the host guarantees whole engine blocks). MIDI and parameter points
// move into the engine block that holds their sample, parameter points as one interpolated value
// per engine block.

#include "engine/interface/ProcessorInterface.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataWithBuffers.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Orvessa::WrapperLib {

class Rebufferizer
{
public:
    static constexpr uint32_t kMaxFrames = 4096;
    static constexpr uint32_t kPendingCapacity = 16384;

    // The engine's current value of a handler parameter id.
    using ValueGetter = float (*)(void* context, uint32_t handlerId);
    // Renders the engine record; true when the engine rendered.
    using ProcessCallback = bool (*)(void* argument, ProcessDataWithBuffers& engineRecord);

    Rebufferizer();
    ~Rebufferizer();
    Rebufferizer(const Rebufferizer&) = delete;
    Rebufferizer& operator=(const Rebufferizer&) = delete;

    // Sizes the buffers from the processor's information; engine ids are handler ids minus
    // `parameterIdOffset`. Allocates; never called on the audio thread.
    bool Init(const Processor::Info_V6& info, uint32_t parameterIdOffset);

    // One host block. False, with nothing rendered and the outputs untouched, when the host
    // record's channels do not fit the processor.
    bool Process(ProcessDataWithBuffers& host, void* getterContext, ValueGetter getter, void* callbackArgument,
                 ProcessCallback callback);

    void SetEngineBlockSize(uint32_t frames);
    uint32_t GetEngineBlockSize() const { return mInfo.blockSize > 0 ? static_cast<uint32_t>(mInfo.blockSize) : 0; }
    // A host block size the host guarantees (below 4,096), or none.
    void SetFixedHostBlockSize(std::optional<uint32_t> frames);
    std::optional<uint32_t> GetFixedHostBlockSize() const { return mFixedHostBlockSize; }
    // Drops the engine block being collected and the transport noted for it.
    void ResetFill();
    // Zeroes every output and feedback buffer and drops the block being collected.
    void ResetBuffers();
    uint32_t GetParameterIdOffset() const { return mIdOffset; }
    const Processor::Info_V6& GetInfo() const { return mInfo; }
    // Engine blocks run during the last host block.
    uint32_t GetEngineBlocksRun() const { return mBlocksRun; }
    uint32_t GetFill() const { return mFill; }

private:
    struct SPending
    {
        uint32_t id = Processor::kNoParameterId;
        float value = 0.0f;
        // Engine block count when the value was last written.
        uint64_t stamp = 0;
    };
    struct SChannels
    {
        std::vector<std::unique_ptr<float[]>> buffers;
        std::vector<float*> pointers;
        void Resize(uint32_t count);
    };

    bool FitsProcessor(const ProcessDataWithBuffers& host) const;
    void PrepareRecords(const ProcessDataWithBuffers& host, uint32_t level);
    void MoveMidi(ProcessDataWithBuffers& host, uint32_t p, uint32_t chunk, bool lastChunk);
    void InterpolateParams(ProcessDataWithBuffers& host, uint32_t b, void* getterContext, ValueGetter getter);
    float ValueAt(const ParamPacket* points, uint32_t count, uint32_t b, float previous) const;
    SPending* FindPending(uint32_t id);
    void RememberValues(ProcessDataWithBuffers& host);
    void CopyHeldOutput(ProcessDataWithBuffers& host, uint32_t p, uint32_t chunk);
    void CopyEngineOutput(ProcessDataWithBuffers& host, uint32_t p, uint32_t count);
    void HoldEngineOutput();

    Processor::Info_V6 mInfo;
    SChannels mInputs;
    SChannels mAux;
    SChannels mOutputs;
    SChannels mFeedback;
    SChannels mHeldOutputs;
    SChannels mHeldFeedback;
    ProcessDataWithBuffers mEngine;
    ProcessDataWithBuffers mHold;
    std::unique_ptr<SPending[]> mPending;
    uint32_t mPendingCount = 0;
    uint32_t mFill = 0;
    float mNotedTempo = 0.0f;
    float mNotedPosition = 0.0f;
    bool mNotedPlaying = false;
    bool mInitialised = false;
    std::optional<uint32_t> mFixedHostBlockSize;
    uint32_t mBlocksRun = 0;
    uint64_t mBlockCounter = 1;
    uint32_t mIdOffset = 0;
};

} // namespace Orvessa::WrapperLib
