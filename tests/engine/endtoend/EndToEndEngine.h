#pragma once
// One engine processor driven as a host drives it: the built library opened by path, the
// processor created through the factory, parameters set by name through the binary interface,
// MIDI sent with each block, and the output channels and packets read back.

#include "engine/interface/IProcessorFactory.h"
#include "engine/interface/ProcessorInterface.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace EndToEnd {

constexpr float kSampleRate = 48000.0f;

// Stereo audio rendered by one call, and the value packets the engine handed back meanwhile.
struct SRendered
{
    std::vector<float> left;
    std::vector<float> right;
    std::vector<Orvessa::Processor::ParameterPacket> packets;
};

class EndToEndEngine
{
public:
    // Opens the library and creates one processor; Ready() tells whether that worked.
    EndToEndEngine();
    ~EndToEndEngine();
    EndToEndEngine(const EndToEndEngine&) = delete;
    EndToEndEngine& operator=(const EndToEndEngine&) = delete;

    bool Ready() const { return mProcessor != nullptr; }
    // Block size (0: the engine's own for the rate), then the rate, then Init and the name table.
    bool Prepare(float sampleRate = kSampleRate, uint32_t blockSize = 0);
    uint32_t BlockSize() const { return mBlockSize; }
    Orvessa::Processor::IProcessor_V9& Processor() { return *mProcessor; }

    // Engine id of a parameter name; records a test failure and answers kNoParameterId when the
    // engine has no such parameter.
    uint32_t Id(std::string_view name) const;
    void SetNormalised(std::string_view name, float value);
    // A plain value in the parameter's own unit, converted as the render tool converts it.
    void SetPlain(std::string_view name, double value);
    float Normalised(std::string_view name);
    // The shipped playable patch with the editor shown; as a preset (between "PresetLoading" 1 and
    // 0, as the plug-in loads one) or written directly.
    void ApplyDefaultPatch(bool asPreset = true);
    // "PresetLoading" 1 then 0, as the plug-in writes it around a preset.
    void LoadPreset();

    // The host's transport for the next blocks: its tempo, whether it runs, and the song position
    // in quarter notes, which moves on with every block while it runs. It starts at 120 beats
    // per minute, running, from position 0.
    void SetTransport(float tempo, bool playing, double positionBeats);
    double PositionBeats() const { return mPositionBeats; }

    void NoteOn(uint8_t note, uint8_t velocity = 100, uint8_t channel = 0);
    void NoteOff(uint8_t note, uint8_t channel = 0);
    void Midi(uint8_t status, uint8_t data1, uint8_t data2);

    // Renders at least `frames` frames (whole engine blocks) with the queued MIDI in the first.
    SRendered Render(uint32_t frames);
    SRendered RenderSeconds(double seconds) { return Render(static_cast<uint32_t>(seconds * kSampleRate)); }
    // One engine block with the queued MIDI, left in Output(); allocates nothing itself.
    bool ProcessBlock();
    const std::vector<float>& Output(size_t channel) const { return mOutputStore[channel]; }
    // The three editor feedback channels of the last block.
    const std::vector<std::vector<float>>& Feedback() const { return mFeedbackStore; }
    const std::vector<std::string>& Names() const { return mNames; }
    // What the engine told the host through its log, in order.
    const std::vector<std::string>& HostLog() const { return mLog.lines; }

private:
    void* mLibrary = nullptr;
    Orvessa::Processor::IProcessorFactory* mFactory = nullptr;
    Orvessa::Processor::IProcessor_V9* mProcessor = nullptr;
    struct Log : Orvessa::Processor::IProcessorHandler
    {
        void LogMessage(const char* text, int32_t severity) override;
        std::vector<std::string> lines;
    } mLog;

    uint32_t mBlockSize = 0;
    float mSampleRate = kSampleRate;
    float mTempo = 120.0f;
    bool mPlaying = true;
    double mPositionBeats = 0.0;
    std::vector<std::vector<float>> mOutputStore;
    std::vector<std::vector<float>> mFeedbackStore;
    std::vector<float*> mOutputs;
    std::vector<float*> mFeedback;
    std::vector<std::string> mNames;
    std::unordered_map<std::string, uint32_t> mIds;
    std::vector<Orvessa::Processor::ProcessEvent> mQueuedMidi;
};

} // namespace EndToEnd
