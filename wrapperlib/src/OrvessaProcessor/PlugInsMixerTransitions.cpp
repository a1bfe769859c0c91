// PlugInsMixer: the mixer's side of smooth engine changes: which MIDI reaches an outgoing and a
// new processor, what starts the fades, and the servicing of a slot that does not render.

#include "wrapperlib/src/OrvessaProcessor/PlugInsMixer.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/DeferredLog.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

namespace Orvessa::WrapperLib {

namespace {

constexpr uint32_t kStateDeferFirstNote = 1;
constexpr uint32_t kStateDeferAll = 2;
constexpr uint32_t kStateReleasing = 3;

} // namespace

void PlugInsMixer::PollIdleSlot(uint32_t slot)
{
    SEngineTransition& t = *mTransition;
    if (slot >= 3)
        return;
    SlotLock& lock = mPlugInsManager->BusyLock(slot);
    if (!lock.TryAcquireAudio())
    {
        t.mReady[slot] = false;
        t.mBusy[slot] = false;
        return;
    }
    bool busy = false;
    PlugInHandler* handler = slot < mPlugInsManager->SlotCount() ? mPlugInsManager->CurrentSlot(slot).mHandler.get() : nullptr;
    if (slot >= mPlugInsManager->SlotCount())
        DeferredLog::Post("process", CLog::kError, "invalid processor slot id");
    if (handler != nullptr && handler->IsInitialised())
    {
        if (mHost != nullptr && mHost->inputParameterChanges != nullptr)
        {
            const int32_t triggered = FlushSlotParameters(mHost->inputParameterChanges, slot, handler);
            t.mParameterTrigger = t.mParameterTrigger == 1 ? 1 : triggered;
        }
        busy = handler->PollEngineBusyState();
        if (busy)
            handler->AcknowledgeBusy();
    }
    t.mBusy[slot] = busy;
    t.mReady[slot] = !t.mWaitForAsyncLoad || !busy;
    lock.ReleaseAudio();
}

void PlugInsMixer::SetUpRecordMidi(RenderRecord& record, uint32_t& state)
{
    SEngineTransition& t = *mTransition;
    const uint32_t initial = state;
    const uint32_t s = record.mSlot;
    if (s >= 3)
        return;
    ProcessDataWithBuffers& block = *record.mData;
    if (record.mOutgoing && t.mSwapState[s] == SEngineTransition::kBoth)
    {
        if (s == 0)
        {
            // The outgoing engine hears only the releases of the notes it still holds.
            const ProcessDataWithBuffers& current = *mRecords[0].mData;
            for (uint32_t i = 0; i < current.mContext.midiInCount; ++i)
            {
                const MidiPacket& packet = const_cast<ProcessDataWithBuffers&>(current).MidiIn()[i];
                if (!packet.IsNote() || packet.IsNoteOn())
                    continue;
                if (block.mContext.midiInCount < ProcessDataWithBuffers::kMidiCapacity)
                    block.MidiIn()[block.mContext.midiInCount++] = packet;
                const uint8_t note = packet.Data1() & 0x7F;
                uint64_t& word = t.mOutgoingHeldNotes[note / 64];
                const uint64_t bit = uint64_t { 1 } << (note % 64);
                if ((word & bit) != 0)
                {
                    word &= ~bit;
                    --t.mOutgoingHeldCount;
                }
            }
        }
    }
    else
    {
        mProcessDataManager->SetUpMidi(mHost, &block, s, record.mHandler, &state);
    }
    const bool zero = s == 0;
    const bool open = zero || t.mSwapState[s] != SEngineTransition::kNormal;
    if (initial == kStateDeferFirstNote && state == kStateDeferAll)
    {
        if (t.mKind == SEngineTransition::kPlayBoth)
            t.mNoteOnArrived = true;
        else if (t.mKind == SEngineTransition::kSwitchAtFirstNote && open)
        {
            t.mParameterTrigger = 0;
            t.StartFastFade(t.mSwapState[0] == SEngineTransition::kNormal ? s : 0);
        }
        return;
    }
    if (t.mKind == SEngineTransition::kPlayBoth && (initial == kStateReleasing || initial == 4))
    {
        const int32_t held = record.mOutgoing && t.mSwapState[s] == SEngineTransition::kBoth ? t.mOutgoingHeldCount
                                                                                            : mProcessDataManager->GetHeldNoteCount(s);
        if (held != 0)
            return;
        if (zero)
        {
            t.mParameterTrigger = 0;
            t.StartSlowFade(0);
        }
        else if (t.mSwapState[0] != SEngineTransition::kBoth)
        {
            t.mParameterTrigger = 0;
            t.StartSlowFade(s);
        }
    }
}

} // namespace Orvessa::WrapperLib
