#pragma once
// Carries what crosses between the host, the editor and the engines of up to four slots: fills
// each block's record from the host's audio, parameter changes and events and from the editor's
// rings; after the engine's block hands its values, messages and MIDI back to the message thread
// and the host; and on a 20 ms timer passes the engines' reports to the controller.

#include "wrapperlib/src/OrvessaProcessor/Packets.h"
#include "wrapperlib/src/OrvessaProcessor/SpscRing.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace juce {
class ScopedJuceInitialiser_GUI;
}

namespace Steinberg::Vst {
struct ProcessData;
class IParameterChanges;
} // namespace Steinberg::Vst

namespace Orvessa::WrapperLib {

class IEngineHostController;
class PlugInHandler;
class PlugInsManager;
struct ParamDescriptor;
struct ProcessDataWithBuffers;

class ProcessDataManager : private juce::Timer
{
public:
    static constexpr uint32_t kQueueSlots = 4;
    static constexpr uint32_t kArenaCapacity = 32768;
    static constexpr uint32_t kArenaOverhang = 8192;
    static constexpr uint32_t kMessagesPerTick = 512;

    // A data message of an engine on its way to the message thread.
    struct OutputMessage
    {
        uint32_t mParamId = kNoId;
        uint8_t mInArena = 0;
        uint64_t mSize = 0;
        unsigned char* mBytes = nullptr;
    };
    struct EditorParam
    {
        uint32_t mInstrumentId = 0;
        uint32_t mParamId = kNoId;
        float mValue = 0.0f;
    };
    struct CrossSlotParam
    {
        uint32_t mParamId = kNoId;
        float mValue = 0.0f;
        int32_t mSampleOffset = 0;
    };
    struct OutputParam
    {
        uint32_t mParamId = kNoId;
        int32_t mSampleOffset = 0;
        float mValue = 0.0f;
    };
    // Samples of one feedback channel for the editor's displays.
    struct FeedbackStream
    {
        std::vector<float> mSamples;
        std::atomic<std::size_t> mWrite { 0 };
        std::atomic<std::size_t> mRead { 0 };
    };

    ProcessDataManager();
    ~ProcessDataManager() override;
    ProcessDataManager(const ProcessDataManager&) = delete;
    ProcessDataManager& operator=(const ProcessDataManager&) = delete;

    void SetUp(IEngineHostController* controller, PlugInsManager* plugInsManager);
    // After the parameters of a slot were bound to its processor.
    void InitSlot(uint32_t slot);
    // Sizes a slot's feedback streams (0.2 s each); only while the slot is not processed.
    void SetFeedbackStreams(uint32_t slot, uint32_t count, float sampleRate);
    FeedbackStream* GetFeedbackStream(uint32_t slot, uint32_t index);

    // --- one block, on the slot's audio thread ------------------------------------------------
    // False, logged, when a host parameter could not be forwarded or the call is refused.
    bool SetUpOrvessaProcessData(Steinberg::Vst::ProcessData* data, ProcessDataWithBuffers* record, uint32_t slot,
                                 PlugInHandler* handler, bool withParameters);
    void SetUpAudio(Steinberg::Vst::ProcessData* data, ProcessDataWithBuffers* record, PlugInHandler* handler);
    bool SetUpParams(Steinberg::Vst::IParameterChanges* changes, ProcessDataWithBuffers* record, uint32_t slot,
                     PlugInHandler* handler);
    void SetUpMidi(Steinberg::Vst::ProcessData* data, ProcessDataWithBuffers* record, uint32_t slot,
                   PlugInHandler* handler, uint32_t* transitionState);
    bool AddMidiPacket(uint32_t slot, PlugInHandler* handler, ProcessDataWithBuffers* record, const MidiPacket& packet,
                       uint32_t* transitionState, bool deferAllowed);
    bool TearDownOrvessaProcessData(ProcessDataWithBuffers* record, Steinberg::Vst::ProcessData* data, uint32_t slot,
                                    PlugInHandler* handler, bool fullOutput);
    // A value for the message thread; false when the slot's ring is full.
    bool AddParameterPacketOnOutputQueue(uint32_t slot, uint32_t id, int32_t offset, float value);
    // Notes held in a slot, after the MIDI of the blocks so far.
    int32_t GetHeldNoteCount(uint32_t slot) const { return slot < kQueueSlots ? mHeldNotes[slot].count : 0; }
    // The notes held in a slot as a 128-bit set (bit n of word n / 64 is note n); zero for no slot.
    std::array<uint64_t, 2> GetHeldNoteSet(uint32_t slot) const
    {
        return slot < kQueueSlots ? std::array<uint64_t, 2> { mHeldNotes[slot].mask[0], mHeldNotes[slot].mask[1] }
                                  : std::array<uint64_t, 2> {};
    }

    // --- message thread -------------------------------------------------------------------------
    // Queues a value the host must not see for the slot's audio thread, or sets it at once while
    // audio is stopped. False when it was refused.
    bool PushParamDataToProcessorFromUIThread(uint32_t id, const void* data, uint64_t size);
    // What the timer does every 20 ms; callable directly where no message loop runs.
    void Drain();
    // Empties a slot's rings; only while the slot is not processed.
    void ClearSlotQueues(uint32_t slot, bool alsoMidi);
    bool IsSetUp() const { return mSetUp.load(); }

private:
    struct MessageArena
    {
        std::unique_ptr<unsigned char[]> mBytes;
        std::atomic<uint64_t> mRelease { 0 };
        std::atomic<uint64_t> mWrite { 0 };
    };
    struct SlotQueues
    {
        SpscRing<DataPacket, 4096> mMessageInputQueue;
        SpscRing<EditorParam, 16384> mParamInputQueue;
        SpscRing<CrossSlotParam, 1792> mCrossSlotParamQueue;
        SpscRing<MidiPacket, 1024> mMidiInputQueue;
        SpscRing<MidiPacket, 1024> mPendingMidiQueue;
        SpscRing<OutputMessage, 512> mMessageOutputQueue;
        SpscRing<OutputParam, 4096> mParamOutputQueue;
        SpscRing<DataPacket, 4096> mDataReleaseQueue;
        MessageArena mArena;
    };
    struct HeldNotes
    {
        uint64_t mask[2] = { 0, 0 };
        int32_t count = 0;
    };
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;

    void timerCallback() override;
    void DrainSlot(uint32_t slot);
    void ReleaseMessage(uint32_t slot, OutputMessage& message);
    // Where an arena message of `size` bytes goes; none when the arena is full.
    std::optional<uint64_t> AllocateInArena(MessageArena& arena, uint64_t size);
    bool ForwardParamChange(ProcessDataWithBuffers* record, uint32_t id, int32_t offset, uint32_t slot,
                            PlugInHandler* handler, float value);
    void UpdateMirroredValue(uint32_t id, float value);
    bool AppendPacket(ProcessDataWithBuffers* record, const ParamDescriptor& descriptor, PlugInHandler* handler,
                      int32_t offset, float value);
    void TakeEngineMessages(ProcessDataWithBuffers* record, uint32_t slot);
    void TakeEngineValues(ProcessDataWithBuffers* record, uint32_t slot, PlugInHandler* handler);
    void SendMidiToHost(ProcessDataWithBuffers* record, Steinberg::Vst::ProcessData* data, uint32_t slot);
    const ParamDescriptor& DescriptorOf(uint32_t id);

    // First: the GUI framework lives as long as any manager.
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mFramework;
    std::atomic<bool> mSetUp { false };
    IEngineHostController* mController = nullptr;
    PlugInsManager* mPlugInsManager = nullptr;
    std::unique_ptr<SlotQueues[]> mQueues;
    std::array<std::atomic<bool>, kQueueSlots> mParamOutputOverflow {};
    std::array<std::vector<float>, 3> mMirroredVst;
    std::array<std::vector<float>, 3> mMirroredInternal;
    std::optional<uint32_t> mAllSoundsOffId;
    std::optional<uint32_t> mAllNotesOffId;
    std::optional<uint32_t> mFirstKeyboardNoteId;
    std::array<std::optional<uint32_t>, kQueueSlots> mSlotFirstKeyboardNoteId;
    std::optional<uint32_t> mMidiChannelId;
    std::array<HeldNotes, kQueueSlots> mHeldNotes;
    std::array<std::vector<std::unique_ptr<FeedbackStream>>, kQueueSlots> mFeedbackStreams;
    // MIDI output to the host.
    bool mMidiOutputEnabled = true;
    int32_t mMidiOutputMode = 2;
    std::optional<uint8_t> mDefaultChannelOverride;
    std::array<int32_t, kQueueSlots> mSourceMode { 1, 1, 1, 1 };
    std::array<std::optional<uint8_t>, kQueueSlots> mChannelOverride {};
};

} // namespace Orvessa::WrapperLib
