// The arpeggiator and its legacy adapter, block by block against a scripted host transport:
// pass-through while off, note order, gate, octave spread, transposition and scale, velocity,
// hold, note repeats, pattern repeats, retriggers, switching on and off, and full note and
// event lists.

#include "engine/modulation/LegacyArpeggiatorAdapter.h"

#include "engine/framework/BlockSpec.h"
#include "engine/framework/MidiEventQueue.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::MidiEventQueue;
using Orvessa::engine::Arpeggiator;
using Orvessa::engine::LegacyArpeggiatorAdapter;

namespace {

constexpr float kArpRate = 48000.0f;
constexpr uint32_t kArpFrames = 64;
constexpr uint8_t kArpC4 = 60, kArpE4 = 64, kArpG4 = 67;
// The generator's default synced lengths hold a quarter note at index 5.
constexpr float kQuarterSteps = 5.0f;
// At 120 BPM a quarter lasts 0.5 s: 375 blocks of 64 frames.
constexpr uint32_t kBlocksPerQuarter = 375;

struct ArpEvent
{
    uint32_t block;
    bool on;
    uint8_t note;
    uint8_t velocity;
    uint8_t channel;
};

// Runs an adapter the way the instrument does, with a running transport at 120 BPM.
struct ArpRig
{
    explicit ArpRig(bool on = true, Arpeggiator::INoteHelper* voices = nullptr)
        : arp(std::make_unique<LegacyArpeggiatorAdapter>("Arp", voices))
    {
        arp->SetSampleRate(kArpFrames, kArpRate);
        Set(Arpeggiator::kMidiSync, 1.0f);
        Set(Arpeggiator::kRateSynced, kQuarterSteps);
        Set(Arpeggiator::kOffOn, on ? 1.0f : 0.0f);
        Run(1);
    }

    void Set(uint32_t index, float plain) { arp->SetParameterPlainValue(index, plain); }
    void NoteOn(uint8_t note, uint8_t velocity = 100, uint8_t channel = 0)
    {
        in.Push(static_cast<uint8_t>(0x90 | channel), note, velocity);
    }
    void NoteOff(uint8_t note, uint8_t channel = 0) { in.Push(static_cast<uint8_t>(0x80 | channel), note, 0); }

    // One block; the list of out events is kept as the block left it.
    void RunBlock()
    {
        BlockSpec block;
        block.frameCount = kArpFrames;
        block.tempo = 120.0f;
        block.playing = 1;
        block.positionBeats = static_cast<float>(position);
        block.midiIn = &in;
        block.midiOut = &out;
        if (arp->PrepareBlock(block))
            arp->ProcessBlock(block);
        arp->mJustReset = false;
        arp->SetDirty(false);
        in.Clear();
        position += kArpFrames * 2.0 / kArpRate;
        ++blockIndex;
    }

    void Run(uint32_t blocks)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            out.Clear();
            RunBlock();
            for (const MidiEventQueue::Entry& e : out)
            {
                const bool isOn = (e.Status() & 0xF0) == 0x90 && e.data2 != 0;
                events.push_back({ blockIndex - 1, isOn, e.Data1(), e.data2, static_cast<uint8_t>(e.Status() & 0x0F) });
            }
        }
    }

    std::vector<ArpEvent> Ons() const { return Filter(true); }
    std::vector<ArpEvent> Offs() const { return Filter(false); }
    std::vector<uint8_t> OnNotes() const
    {
        std::vector<uint8_t> notes;
        for (const ArpEvent& e : Filter(true))
            notes.push_back(e.note);
        return notes;
    }
    std::vector<ArpEvent> Filter(bool on) const
    {
        std::vector<ArpEvent> chosen;
        for (const ArpEvent& e : events)
            if (e.on == on)
                chosen.push_back(e);
        return chosen;
    }
    float Output(uint32_t index) { return arp->GetParameterPlainValue(index); }

    std::unique_ptr<LegacyArpeggiatorAdapter> arp;
    MidiEventQueue in;
    MidiEventQueue out;
    double position = 0.0;
    uint32_t blockIndex = 0;
    std::vector<ArpEvent> events;
};

// Runs until a little into the steps-th step from now. A restarted clock keeps to the host's
// beat grid, so the first step begins on the next beat (every 375th block).
void PlaySteps(ArpRig& rig, uint32_t steps)
{
    const uint32_t firstStep = (rig.blockIndex + kBlocksPerQuarter - 1) / kBlocksPerQuarter * kBlocksPerQuarter;
    rig.Run(firstStep + (steps - 1) * kBlocksPerQuarter + 100 - rig.blockIndex);
}

// Holds the chord and plays the given number of steps.
std::vector<uint8_t> PlayChord(ArpRig& rig, const std::vector<uint8_t>& keys, uint32_t steps)
{
    for (const uint8_t key : keys)
        rig.NoteOn(key);
    PlaySteps(rig, steps);
    return rig.OnNotes();
}

} // namespace

TARSYN_REGISTER_MODULE_SWEEP(LegacyArpeggiatorAdapter,
    { "LegacyArpeggiatorAdapter", [] { return std::make_unique<LegacyArpeggiatorAdapter>("Arp", nullptr); },
        LegacyArpeggiatorAdapter::kAdapterParamCount, 0 });

TEST(Arpeggiator, OffPassesNotesThroughInTheirBlock)
{
    ArpRig rig(false);
    rig.NoteOn(kArpC4, 100, 3);
    rig.Run(1);
    rig.Run(10);
    rig.NoteOff(kArpC4, 3);
    rig.Run(1);
    ASSERT_EQ(rig.events.size(), 2u);
    EXPECT_TRUE(rig.events[0].on);
    EXPECT_EQ(rig.events[0].note, kArpC4);
    EXPECT_EQ(rig.events[0].velocity, 100);
    EXPECT_EQ(rig.events[0].channel, 3);
    EXPECT_EQ(rig.events[0].block, 1u);
    EXPECT_FALSE(rig.events[1].on);
    EXPECT_EQ(rig.events[1].block, 12u);
    EXPECT_EQ(rig.Output(Arpeggiator::kCurrentMIDINote), 128.0f);
}

TEST(Arpeggiator, PlaysHeldChordOnTheBeatWithItsGate)
{
    ArpRig rig;
    rig.Set(Arpeggiator::kGate, 0.5f);
    rig.Run(1);
    const std::vector<uint8_t> notes = PlayChord(rig, { kArpC4, kArpE4, kArpG4 }, 5);
    EXPECT_EQ(notes, (std::vector<uint8_t> { kArpC4, kArpE4, kArpG4, kArpC4, kArpE4 }));
    rig.Run(kBlocksPerQuarter / 2);

    const std::vector<ArpEvent> ons = rig.Ons();
    const std::vector<ArpEvent> offs = rig.Offs();
    ASSERT_EQ(offs.size(), 5u);
    for (size_t i = 1; i < ons.size(); ++i)
        EXPECT_NEAR(static_cast<double>(ons[i].block - ons[i - 1].block), kBlocksPerQuarter, 1.0) << i;
    for (size_t i = 0; i < offs.size(); ++i)
    {
        // Each note ends in the first block past half its step.
        EXPECT_EQ(offs[i].note, ons[i].note);
        EXPECT_NEAR(static_cast<double>(offs[i].block - ons[i].block), kBlocksPerQuarter / 2.0, 1.5) << i;
    }
    // The steps lie on the host's beat grid: the first starts at song position 1.
    EXPECT_EQ(ons[0].block, kBlocksPerQuarter);
}

TEST(Arpeggiator, FullGateEndsEachNoteJustBeforeTheNext)
{
    ArpRig rig;
    PlayChord(rig, { kArpC4, kArpE4 }, 3);
    const std::vector<ArpEvent>& events = rig.events;
    ASSERT_GE(events.size(), 5u);
    for (size_t i = 1; i + 1 < events.size(); i += 2)
    {
        EXPECT_FALSE(events[i].on);
        EXPECT_TRUE(events[i + 1].on);
        EXPECT_EQ(events[i].block, events[i + 1].block);
        EXPECT_EQ(events[i].note, events[i - 1].note);
    }
}

TEST(Arpeggiator, LegacyModesOrderTheKeys)
{
    constexpr uint8_t kC5 = 72, kE5 = 76, kG5 = 79;
    const struct
    {
        float pattern;
        float spread;
        float melodic;
        std::vector<uint8_t> expected;
    } cases[] = {
        { 0, 1, 0, { kArpC4, kArpE4, kArpG4, kArpC4 } },
        { 1, 1, 0, { kArpG4, kArpE4, kArpC4, kArpG4 } },
        { 2, 1, 0, { kArpG4, kArpC4, kArpE4, kArpG4 } },
        { 3, 1, 0, { kArpE4, kArpC4, kArpG4, kArpE4 } },
        { 4, 1, 0, { kArpC4, kArpE4, kArpG4, kArpG4, kArpE4, kArpC4, kArpC4, kArpE4 } },
        { 5, 1, 0, { kArpC4, kArpE4, kArpG4, kArpE4, kArpC4, kArpE4, kArpG4 } },
        // The up pattern repeated an octave higher, walked backwards.
        { 1, 2, 0, { kG5, kE5, kC5, kArpG4, kArpE4, kArpC4, kG5 } },
        // The down pattern, then its octave copy.
        { 0, 2, 1, { kArpG4, kArpE4, kArpC4, kG5, kE5, kC5, kArpG4 } },
    };
    for (const auto& c : cases)
    {
        ArpRig rig;
        rig.Set(LegacyArpeggiatorAdapter::kPattern, c.pattern);
        rig.Set(Arpeggiator::kSpread, c.spread);
        rig.Run(1);
        if (c.melodic != 0)
        {
            rig.Set(Arpeggiator::kMelodicPattern, c.melodic);
            rig.Run(1);
        }
        EXPECT_EQ(PlayChord(rig, { kArpG4, kArpC4, kArpE4 }, static_cast<uint32_t>(c.expected.size())), c.expected)
            << "pattern " << c.pattern << " spread " << c.spread;
    }
}

TEST(Arpeggiator, RandomModeDrawsFromTheHeldNotes)
{
    ArpRig rig;
    rig.Set(LegacyArpeggiatorAdapter::kPattern, 6);
    rig.Run(1);
    const std::vector<uint8_t> notes = PlayChord(rig, { kArpG4, kArpC4, kArpE4 }, 200);
    ASSERT_EQ(notes.size(), 200u);
    uint32_t counts[3] = {};
    for (const uint8_t n : notes)
    {
        ASSERT_TRUE(n == kArpC4 || n == kArpE4 || n == kArpG4);
        ++counts[n == kArpC4 ? 0 : n == kArpE4 ? 1 : 2];
    }
    // The middle entry comes up about twice as often as each end.
    EXPECT_GT(counts[1], counts[0]);
    EXPECT_GT(counts[1], counts[2]);
}

TEST(Arpeggiator, TransposesAndQuantisesToTheScale)
{
    ArpRig rig;
    rig.Set(Arpeggiator::kTranspose, 12.0f);
    rig.Set(Arpeggiator::kPitchScale, 1.0f);
    rig.Set(Arpeggiator::kGate, 0.5f);
    rig.Run(1);
    EXPECT_EQ(PlayChord(rig, { 61 }, 1), (std::vector<uint8_t> { 72 }));
    EXPECT_EQ(rig.Output(Arpeggiator::kCurrentMIDINote), 72.0f);
    rig.Run(kBlocksPerQuarter / 2);
    ASSERT_EQ(rig.Offs().size(), 1u);
    EXPECT_EQ(rig.Offs()[0].note, 72);
    EXPECT_EQ(rig.Output(Arpeggiator::kCurrentMIDINote), 128.0f);

    // The user scale 0 is the root alone.
    ArpRig root;
    root.Set(Arpeggiator::kPitchScale, 14.0f);
    root.Set(Arpeggiator::kUserScale, 0.0f);
    root.Set(Arpeggiator::kScaleRootNote, 2.0f);
    root.Run(1);
    EXPECT_EQ(PlayChord(root, { 65 }, 1), (std::vector<uint8_t> { 62 }));
}

TEST(Arpeggiator, VelocityAmountShapesStepVelocities)
{
    const struct
    {
        float amount;
        uint8_t played;
        uint8_t expected;
    } cases[] = {
        { 0.0f, 90, 90 }, { 1.0f, 90, 127 }, { -1.0f, 90, 1 }, { 0.5f, 1, 64 }, { -0.5f, 127, 64 },
    };
    for (const auto& c : cases)
    {
        ArpRig rig;
        rig.Set(Arpeggiator::kVelocityAmount, c.amount);
        rig.Run(1);
        rig.NoteOn(kArpC4, c.played);
        PlaySteps(rig, 2);
        const std::vector<ArpEvent> ons = rig.Ons();
        ASSERT_EQ(ons.size(), 2u) << c.amount;
        EXPECT_EQ(ons[0].velocity, c.expected) << c.amount << " " << int(c.played);
        EXPECT_EQ(ons[1].velocity, c.expected) << c.amount << " " << int(c.played);
    }
}

TEST(Arpeggiator, SwitchingOnAndOffHandsNotesOver)
{
    ArpRig rig(false);
    rig.NoteOn(kArpC4);
    rig.NoteOn(kArpE4);
    rig.Run(5);
    rig.events.clear();
    rig.Set(Arpeggiator::kOffOn, 1.0f);
    rig.Run(1);
    ASSERT_EQ(rig.Offs().size(), 2u);
    EXPECT_EQ(rig.Offs()[0].block, rig.Offs()[1].block);

    PlaySteps(rig, 2);
    ASSERT_EQ(rig.OnNotes(), (std::vector<uint8_t> { kArpC4, kArpE4 }));
    rig.events.clear();
    rig.Set(Arpeggiator::kOffOn, 0.0f);
    rig.Run(1);
    ASSERT_EQ(rig.events.size(), 3u);
    EXPECT_FALSE(rig.events[0].on);
    EXPECT_EQ(rig.events[0].note, kArpE4);
    EXPECT_EQ(rig.OnNotes(), (std::vector<uint8_t> { kArpC4, kArpE4 }));
}

TEST(Arpeggiator, HoldKeepsPlayingAfterTheKeysAreUp)
{
    ArpRig rig;
    rig.Set(Arpeggiator::kHold, 1.0f);
    rig.Run(1);
    rig.NoteOn(kArpC4);
    rig.NoteOn(kArpE4);
    rig.Run(10);
    rig.NoteOff(kArpC4);
    rig.NoteOff(kArpE4);
    rig.Run(4 * kBlocksPerQuarter);
    EXPECT_EQ(rig.OnNotes(), (std::vector<uint8_t> { kArpC4, kArpE4, kArpC4, kArpE4 }));

    // A new chord replaces the latched notes.
    rig.events.clear();
    rig.NoteOn(kArpG4);
    rig.Run(2 * kBlocksPerQuarter);
    EXPECT_EQ(rig.OnNotes(), (std::vector<uint8_t> { kArpG4, kArpG4 }));

    // Hold off with no key down: the sounding note ends and nothing more plays.
    rig.NoteOff(kArpG4);
    rig.Run(1);
    rig.events.clear();
    rig.Set(Arpeggiator::kHold, 0.0f);
    rig.Run(2 * kBlocksPerQuarter);
    EXPECT_TRUE(rig.OnNotes().empty());
    ASSERT_EQ(rig.Offs().size(), 1u);
    EXPECT_EQ(rig.Offs()[0].note, kArpG4);
}

TEST(Arpeggiator, ReleasedKeyPlaysOutItsRepeats)
{
    ArpRig rig;
    rig.Set(Arpeggiator::kRepeatNote, 3.0f);
    rig.Run(1);
    PlayChord(rig, { kArpC4, kArpE4 }, 1);
    rig.NoteOff(kArpC4);
    rig.Run(5 * kBlocksPerQuarter);
    EXPECT_EQ(rig.OnNotes(), (std::vector<uint8_t> { kArpC4, kArpC4, kArpC4, kArpE4, kArpE4, kArpE4 }));
}

TEST(Arpeggiator, PatternRepeatStopsAfterItsCycles)
{
    ArpRig rig;
    rig.Set(Arpeggiator::kPatternRepeat, 1.0f);
    rig.Run(1);
    EXPECT_EQ(PlayChord(rig, { kArpC4, kArpE4, kArpG4 }, 6), (std::vector<uint8_t> { kArpC4, kArpE4, kArpG4 }));
    // A new chord after all keys are up starts it again.
    for (const uint8_t key : { kArpC4, kArpE4, kArpG4 })
        rig.NoteOff(key);
    rig.Run(1);
    rig.events.clear();
    // The first step of a walk completes no cycle, so two notes play once each.
    EXPECT_EQ(PlayChord(rig, { kArpC4, kArpE4 }, 4), (std::vector<uint8_t> { kArpC4, kArpE4 }));
}

TEST(Arpeggiator, StepRetriggerRestartsEveryNSteps)
{
    ArpRig rig;
    rig.Set(Arpeggiator::kRetrigMode, 2.0f);
    rig.Set(Arpeggiator::kStepRetrigRates, 3.0f);
    rig.Run(1);
    EXPECT_EQ(PlayChord(rig, { 60, 62, 64, 65, 67 }, 10),
        (std::vector<uint8_t> { 60, 62, 64, 65, 60, 62, 64, 65, 60, 62 }));
}

TEST(Arpeggiator, KeyRetriggerRestartsAtTheNextStep)
{
    ArpRig rig;
    rig.Set(Arpeggiator::kRetrigMode, 3.0f);
    rig.Run(1);
    PlayChord(rig, { 60, 62, 64, 65 }, 3);
    rig.events.clear();
    rig.NoteOn(67);
    rig.Run(2 * kBlocksPerQuarter);
    EXPECT_EQ(rig.OnNotes(), (std::vector<uint8_t> { 60, 62 }));
}

TEST(Arpeggiator, FullEventListNeverLosesANoteOff)
{
    // A host block with a full output list: the step's note-off waits for the next block.
    ArpRig rig;
    rig.Set(Arpeggiator::kGate, 0.5f);
    rig.Run(1);
    PlayChord(rig, { kArpC4 }, 1);
    ASSERT_EQ(rig.Ons().size(), 1u);
    ASSERT_TRUE(rig.Offs().empty());
    // The gate ends half a step in, while the list is full.
    uint32_t blocksWithFullList = 0;
    for (uint32_t b = 0; b < 150 && rig.Offs().empty(); ++b)
    {
        // Prefill the list the way a busy block would.
        rig.out.Clear();
        for (uint32_t i = 0; i < MidiEventQueue::kCapacity; ++i)
            rig.out.Push(0xB0, 1, 0);
        rig.RunBlock();
        ++blocksWithFullList;
    }
    ASSERT_EQ(blocksWithFullList, 150u);
    rig.Run(1);
    ASSERT_EQ(rig.Offs().size(), 1u);
    EXPECT_EQ(rig.Offs()[0].note, kArpC4);
}

TEST(Arpeggiator, FullKeyListRefusesTheNewKeyButHoldsItsNote)
{
    ArpRig rig(false);
    for (uint32_t i = 0; i < 129; ++i)
    {
        rig.NoteOn(static_cast<uint8_t>(i % 128), 100, static_cast<uint8_t>(i / 128));
        if (i % 64 == 63)
            rig.Run(1);
    }
    rig.Run(1);
    EXPECT_EQ(rig.arp->KeyCount(), 128u);
    EXPECT_EQ(rig.arp->HeldCount(), 97u);
}

TEST(Arpeggiator, StepsAllocateNothing)
{
    ArpRig rig;
    rig.Set(Arpeggiator::kSpread, 3.0f);
    rig.Run(1);
    PlayChord(rig, { 60, 64, 67, 71 }, 2);
    EXPECT_NO_ALLOCATION(rig.NoteOn(62); rig.Set(Arpeggiator::kSpread, 2.0f); for (int b = 0; b < 800; ++b) {
        rig.out.Clear();
        rig.RunBlock();
    });
}
