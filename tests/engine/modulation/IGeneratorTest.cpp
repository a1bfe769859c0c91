// The generator base measured from the phase, trigger and cycle buffers it renders: rates free
// and synced, start phase, one-shot, transport and song position, key tracking, swing, control
// rate, and what happens without preparation.

#include "engine/modulation/IGenerator.h"
#include "engine/modulation/Observable.h"
#include "GeneratorRig.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/ParamNameWriter.h"
#include "support/AllocationCounter.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using Orvessa::dsp::IGenerator;
using Orvessa::Test::GeneratorRig;
using Orvessa::Test::PhaseProbe;
namespace MappingTools = Orvessa::MappingTools;

namespace {

constexpr float kGeneratorRate = 48000.0f;
// At 120 BPM and 48 kHz one quarter note lasts 24000 samples.
constexpr double kSamplesPerBeat = 24000.0;

// A free generator whose rate parameter reads in hertz.
void MakeFree(IGenerator& generator, float hertz, float mode)
{
    generator.SetParameterContinuous(IGenerator::kRateUnSynced, MappingTools::kCodeLinear, false, 0.0f, 100.0f, 0.0f, 0.0f);
    generator.SetParameterPlainValue(IGenerator::kRateUnSynced, hertz);
    generator.SetParameterPlainValue(IGenerator::kMode, mode);
}

void MakeSynced(IGenerator& generator, float rateIndex, float mode)
{
    generator.SetParameterValue(IGenerator::kMidiSync, 1.0f);
    generator.SetParameterPlainValue(IGenerator::kRateSynced, rateIndex);
    generator.SetParameterPlainValue(IGenerator::kMode, mode);
}

void ExpectIntervals(const std::vector<double>& intervals, const std::vector<double>& expected, double tolerance)
{
    ASSERT_GE(intervals.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(intervals[i], expected[i], tolerance) << "interval " << i;
}

} // namespace

TEST(IGenerator, RegistersItsParametersTablesAndDefaults)
{
    PhaseProbe probe({ "Extra1", "Extra2" });
    const char* names[] = { "Mode", "MidiSync", "RateUnSynced", "RateSynced", "AllRateSynced", "RateSyncedType",
        "PhaseInit", "KbTracking", "KbTrackingAmount", "KbTrackingFreq", "GateIn", "ControlRate", "SppHardFollow",
        "Swing", "Extra1", "Extra2" };
    ASSERT_EQ(probe.mParams.size(), 16u);
    ASSERT_EQ(probe.mDirty.size(), 16u);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(TestSupport::ParameterNameOf(probe, i), std::string("Probe_") + names[i]);

    EXPECT_FLOAT_EQ(probe.GetParameterPlainValue(IGenerator::kKbTrackingFreq), 1.0f);
    EXPECT_FLOAT_EQ(probe.GetParameterPlainValue(IGenerator::kSwing), 50.0f);
    EXPECT_FLOAT_EQ(probe.GetParameterPlainValue(IGenerator::kPhaseInit), 0.0f);
    probe.SetParameterValue(IGenerator::kPhaseInit, 0.5f);
    EXPECT_FLOAT_EQ(probe.GetParameterPlainValue(IGenerator::kPhaseInit), 180.0f);
    probe.SetParameterValue(IGenerator::kMode, 1.0f);
    EXPECT_FLOAT_EQ(probe.GetParameterPlainValue(IGenerator::kMode), 2.0f);
    probe.SetParameterValue(IGenerator::kRateSynced, 1.0f);
    EXPECT_FLOAT_EQ(probe.GetParameterPlainValue(IGenerator::kRateSynced), 8.0f);
    probe.SetParameterValue(IGenerator::kAllRateSynced, 1.0f);
    EXPECT_FLOAT_EQ(probe.GetParameterPlainValue(IGenerator::kAllRateSynced), 26.0f);

    const std::vector<float> synced { 8, 4, 2, 1, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f };
    EXPECT_EQ(probe.GetSyncedRates(), synced);
    const std::vector<float> all { 12, 8, 6, 5.3333335f, 4, 3, 2.6666667f, 2, 1.5f, 1.3333334f, 1, 0.75f, 0.6666667f,
        0.5f, 0.375f, 0.33333334f, 0.25f, 0.1875f, 0.16666667f, 0.125f, 0.09375f, 0.083333336f, 0.0625f, 0.046875f,
        0.041666668f, 0.03125f, 0.020833334f };
    ASSERT_EQ(probe.GetAllRates().size(), all.size());
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_FLOAT_EQ(probe.GetAllRates()[i], all[i]) << i;

    // A capacity below fourteen is raised.
    struct Small : IGenerator
    {
        Small() : IGenerator("", 0, 1, 3u) {}
        void Generate(Orvessa::BlockSpec&) override {}
    } small;
    EXPECT_EQ(small.mParams.size(), 14u);
    EXPECT_EQ(TestSupport::ParameterNameOf(small, IGenerator::kSwing), "Swing");
}

TEST(IGenerator, SyncedRatesReshapeBothRateParameters)
{
    PhaseProbe probe;
    probe.SetDirty(false);
    probe.SetSyncedRates({ 1.0f, 0.5f, 0.25f }, {});
    EXPECT_EQ(probe.GetAllRates().size(), 9u);
    EXPECT_FLOAT_EQ(probe.GetAllRates().front(), 1.5f);
    EXPECT_EQ(probe.mDirty[IGenerator::kRateSynced], 1);
    EXPECT_EQ(probe.mDirty[IGenerator::kAllRateSynced], 1);
    EXPECT_TRUE(probe.mAnyDirty);
    probe.SetParameterValue(IGenerator::kRateSynced, 1.0f);
    EXPECT_FLOAT_EQ(probe.GetParameterPlainValue(IGenerator::kRateSynced), 2.0f);

    probe.SetSyncedRates({ 1.0f, 0.5f, 0.25f }, IGenerator::DefaultSyncedRates());
    EXPECT_EQ(probe.GetAllRates().size(), 27u);
    probe.SetSyncedRates(IGenerator::DefaultSyncedRates(), {});
    EXPECT_EQ(probe.GetAllRates().size(), 27u);

    // No table at all would leave a synced generator without a rate: refused.
    probe.SetSyncedRates({}, {});
    EXPECT_EQ(probe.GetSyncedRates().size(), 9u);
}

TEST(IGenerator, FreeRateSetsThePeriodAndStartsOnTheStartPhase)
{
    struct Case
    {
        float hertz;
        float phaseInit;
    };
    for (const Case& c : { Case { 10.0f, 0.0f }, Case { 25.0f, 0.25f }, Case { 1.0f, 0.5f } })
    {
        SCOPED_TRACE(c.hertz);
        PhaseProbe probe;
        MakeFree(probe, c.hertz, 1.0f);
        probe.SetParameterValue(IGenerator::kPhaseInit, c.phaseInit);
        GeneratorRig rig(probe, kGeneratorRate);
        rig.RunSeconds(3.2);

        const std::vector<size_t> triggers = rig.Triggers();
        ASSERT_FALSE(triggers.empty());
        EXPECT_EQ(triggers.front(), 0u);
        EXPECT_NEAR(rig.mPhase[0], c.phaseInit, 1e-6);
        const double period = kGeneratorRate / c.hertz;
        for (double interval : rig.TriggerIntervals())
            EXPECT_NEAR(interval, period, 1.0);
        // One trigger per period from sample 0, whatever the start phase.
        EXPECT_EQ(triggers.size(), static_cast<size_t>(std::ceil(static_cast<double>(rig.mPhase.size()) / period)));
        // Phase grows by rate / sample rate per sample between triggers.
        EXPECT_NEAR(rig.mPhase[101] - rig.mPhase[100], c.hertz / kGeneratorRate, 1e-6);
        // Cycle numbers count the triggers from 0.
        EXPECT_EQ(rig.mCycle[0], 0.0f);
        EXPECT_EQ(rig.mCycle[triggers[1]], 1.0f);
    }
}

TEST(IGenerator, SyncedRateFollowsTheTempoAndTheRateType)
{
    struct Case
    {
        float midiSync;
        float rateType;
        double beats;
    };
    // One bar of 4/4 (4 beats); triplet 2/3 of it, dotted 1.5 times; a sync value of exactly
    // one half syncs but keeps the straight factor.
    for (const Case& c : { Case { 1.0f, 0, 4.0 }, Case { 1.0f, 1, 4.0 * 0.6666667 }, Case { 1.0f, 2, 6.0 },
             Case { 0.5f, 2, 4.0 } })
    {
        SCOPED_TRACE(testing::Message() << c.midiSync << " " << c.rateType);
        PhaseProbe probe;
        MakeSynced(probe, 3.0f, 1.0f);
        probe.SetParameterValue(IGenerator::kMidiSync, c.midiSync);
        probe.SetParameterPlainValue(IGenerator::kRateSyncedType, c.rateType);
        GeneratorRig rig(probe, kGeneratorRate);
        rig.playing = true;
        rig.RunSeconds(6.2);
        EXPECT_TRUE(probe.IsSynced());
        const std::vector<size_t> triggers = rig.Triggers();
        ASSERT_GE(triggers.size(), 3u);
        EXPECT_EQ(triggers.front(), 0u);
        ExpectIntervals(rig.TriggerIntervals(), { c.beats * kSamplesPerBeat, c.beats * kSamplesPerBeat }, 2.0);
    }
}

TEST(IGenerator, OneShotRunsOneCycleAndHoldsUntilTheNextGate)
{
    for (bool synced : { false, true })
    {
        SCOPED_TRACE(synced);
        PhaseProbe probe;
        // 10 Hz free, or an eighth note (12000 samples) synced, with the transport stopped.
        if (synced)
            MakeSynced(probe, 6.0f, 0.0f);
        else
            MakeFree(probe, 10.0f, 0.0f);
        const size_t period = synced ? 12000 : 4800;
        GeneratorRig rig(probe, kGeneratorRate);
        rig.Run(static_cast<uint32_t>(3 * period / GeneratorRig::kFrames));

        EXPECT_EQ(rig.Triggers(), std::vector<size_t> { 0 });
        EXPECT_EQ(rig.mCycle[0], 0.0f);
        EXPECT_GT(rig.mPhase[period - 2], 0.999f);
        // The end of the cycle gives no trigger; the phase holds just below the start phase.
        for (size_t i = period + 2; i < rig.mPhase.size(); ++i)
        {
            ASSERT_NEAR(rig.mPhase[i], 0.999999f, 1e-6) << i;
            ASSERT_EQ(rig.mCycle[i], 0.0f);
        }

        // A new gate starts the next one-shot at the next block's first sample.
        probe.SetParameterValue(IGenerator::kGateIn, 1.0f);
        const size_t gateAt = rig.mPhase.size();
        rig.Run(10);
        EXPECT_EQ(rig.Triggers().back(), gateAt);
        EXPECT_NEAR(rig.mPhase[gateAt], 0.0f, 1e-6);
        EXPECT_LT(rig.mPhase[gateAt + 100], 0.1f);
    }
}

TEST(IGenerator, ModeTwoIgnoresGatesAndTakesItsPhaseFromTheSongPosition)
{
    PhaseProbe probe;
    MakeSynced(probe, 6.0f, 2.0f); // an eighth note: half a beat per cycle
    GeneratorRig rig(probe, kGeneratorRate);
    rig.playing = true;
    rig.songPosition = 3.25; // half way through a cycle
    rig.Run(1);
    EXPECT_NEAR(rig.mPhase[0], 0.5f, 1e-4);
    EXPECT_TRUE(rig.Triggers().empty());

    probe.SetParameterValue(IGenerator::kGateIn, 1.0f);
    rig.Run(10);
    EXPECT_TRUE(rig.Triggers().empty()) << "a gate restarted a mode-2 generator";
    rig.Run(200);
    // The next cycle starts where the song position crosses 3.5 beats.
    ASSERT_FALSE(rig.Triggers().empty());
    EXPECT_NEAR(static_cast<double>(rig.Triggers().front()), 0.25 * kSamplesPerBeat, 2.0);
}

TEST(IGenerator, SongPositionLoopKeepsSyncedCyclesOrMovesModeTwoBack)
{
    for (bool modeTwo : { false, true })
    {
        SCOPED_TRACE(modeTwo);
        PhaseProbe probe;
        MakeSynced(probe, 3.0f, modeTwo ? 2.0f : 1.0f); // one bar: 4 beats
        probe.SetParameterValue(IGenerator::kSppHardFollow, modeTwo ? 1.0f : 0.0f);
        GeneratorRig rig(probe, kGeneratorRate);
        rig.playing = true;
        rig.RunSeconds(1.0); // 2 beats: half a cycle
        const size_t jumpAt = rig.mPhase.size();
        rig.songPosition -= 1.0; // loop back one beat
        rig.RunSeconds(2.0);

        const float before = rig.mPhase[jumpAt - 1];
        const float after = rig.mPhase[jumpAt];
        for (size_t t : rig.Triggers())
            EXPECT_TRUE(t == 0 || t > jumpAt + 100) << "trigger at the jump, sample " << t;
        if (!modeTwo)
        {
            // Sample time continues as if nothing happened: one cycle is 96000 samples.
            EXPECT_NEAR(after - before, 1.0 / (4.0 * kSamplesPerBeat), 1e-6);
            ASSERT_EQ(rig.Triggers().size(), 2u);
            EXPECT_NEAR(static_cast<double>(rig.Triggers()[1]), 4.0 * kSamplesPerBeat, 2.0);
        }
        else
        {
            // The phase follows the song position back by a quarter of the cycle.
            EXPECT_NEAR(before - after, 0.25, 1e-3);
        }
    }
}

TEST(IGenerator, PhaseInitChangeShiftsTheRunningPhaseWithoutATrigger)
{
    PhaseProbe probe;
    MakeFree(probe, 1.0f, 1.0f);
    GeneratorRig rig(probe, kGeneratorRate);
    rig.Run(150);
    const size_t at = rig.mPhase.size();
    probe.SetParameterValue(IGenerator::kPhaseInit, 0.25f); // 90 degrees
    rig.Run(2);
    EXPECT_NEAR(rig.mPhase[at] - rig.mPhase[at - 1], 0.25 + 1.0 / kGeneratorRate, 1e-5);
    EXPECT_EQ(rig.Triggers(), std::vector<size_t> { 0 });
}

TEST(IGenerator, KeyTrackingScalesTheRateByOctavesOfTheKey)
{
    struct Case
    {
        bool synced;
        float keyHertz;
        double period;
    };
    const float sixTenthsOctave = 261.6256f * std::exp2(0.6f);
    // Free: 2^(amount x octaves above middle C) faster; synced: rounded to whole octaves.
    for (const Case& c : { Case { false, 523.2512f, 2400.0 }, Case { false, sixTenthsOctave, 4800.0 / std::exp2(0.6) },
             Case { false, 261.6256f, 4800.0 }, Case { true, 523.2512f, 6000.0 }, Case { true, sixTenthsOctave, 6000.0 } })
    {
        SCOPED_TRACE(testing::Message() << c.synced << " " << c.keyHertz);
        PhaseProbe probe;
        if (c.synced)
            MakeSynced(probe, 6.0f, 1.0f);
        else
            MakeFree(probe, 10.0f, 1.0f);
        probe.SetParameterContinuous(IGenerator::kKbTrackingAmount, MappingTools::kCodeLinear, false, 0.0f, 100.0f, 0.0f, 0.0f);
        probe.SetParameterPlainValue(IGenerator::kKbTrackingAmount, 100.0f);
        probe.SetParameterValue(IGenerator::kKbTracking, 1.0f);
        probe.SetParameterPlainValue(IGenerator::kKbTrackingFreq, c.keyHertz);
        GeneratorRig rig(probe, kGeneratorRate);
        rig.playing = c.synced;
        rig.Run(static_cast<uint32_t>(4.5 * c.period / GeneratorRig::kFrames));
        ExpectIntervals(rig.TriggerIntervals(), { c.period, c.period, c.period }, 2.0);
    }
}

TEST(IGenerator, SwingLengthensEvenCyclesAndShortensOddOnes)
{
    for (bool synced : { false, true })
    {
        SCOPED_TRACE(synced);
        for (float swing : { 0.0f, 1.0f })
        {
            PhaseProbe probe;
            if (synced)
                MakeSynced(probe, 6.0f, 1.0f);
            else
                MakeFree(probe, 10.0f, 1.0f);
            probe.SetParameterValue(IGenerator::kSwing, swing); // 50 % or 75 %
            GeneratorRig rig(probe, kGeneratorRate);
            rig.playing = synced;
            const double period = synced ? 12000.0 : 4800.0;
            rig.Run(static_cast<uint32_t>(4.2 * period / GeneratorRig::kFrames));
            if (swing == 0.0f)
                ExpectIntervals(rig.TriggerIntervals(), { period, period, period }, 2.0);
            else
                ExpectIntervals(rig.TriggerIntervals(), { 1.5 * period, 0.5 * period, 1.5 * period }, 2.0);
        }
    }
}

TEST(IGenerator, ControlRateComputesOneSampleThatCoversTheBlock)
{
    PhaseProbe probe;
    MakeFree(probe, 10.0f, 1.0f);
    probe.SetParameterValue(IGenerator::kControlRate, 1.0f);
    GeneratorRig rig(probe, kGeneratorRate);
    rig.Run(300);
    EXPECT_EQ(probe.mGeneratedFrames, 1u);
    ASSERT_EQ(rig.mPhase.size(), 300u);
    EXPECT_NEAR(rig.mPhase[11] - rig.mPhase[10], 10.0 * GeneratorRig::kFrames / kGeneratorRate, 1e-6);
    // 4800 samples per cycle = 75 blocks.
    ExpectIntervals(rig.TriggerIntervals(), { 75.0, 75.0, 75.0 }, 1.0);
}

TEST(IGenerator, RateInputModulatesTheRatePerBlockOrPerSample)
{
    for (auto mode : { IGenerator::kRateModulationPerBlock, IGenerator::kRateModulationPerSample })
    {
        SCOPED_TRACE(mode);
        PhaseProbe probe;
        MakeFree(probe, 10.0f, 1.0f); // normalised 0.1
        probe.SetRateModulation(mode, 0);
        GeneratorRig rig(probe, kGeneratorRate);
        rig.mHarness.FillInput(0, 0.1f); // +0.1 normalised: 20 Hz
        rig.mHarness.SetInputActive(0, true);
        rig.Run(200);
        ExpectIntervals(rig.TriggerIntervals(), { 2400.0, 2400.0, 2400.0 }, 1.0);

        // A channel whose marker says inactive leaves the rate alone.
        rig.mHarness.SetInputActive(0, false);
        const size_t from = rig.mPhase.size();
        rig.Run(500);
        std::vector<size_t> late;
        for (size_t t : rig.Triggers())
            if (t > from)
                late.push_back(t);
        ASSERT_GE(late.size(), 3u);
        EXPECT_NEAR(static_cast<double>(late[2] - late[1]), 4800.0, 1.0);
    }
}

TEST(IGenerator, UnpreparedOrOversizedBlocksRenderSilence)
{
    PhaseProbe probe;
    Orvessa::Test::ModuleHarness harness(1, 3, 64);
    for (uint32_t o = 0; o < 3; ++o)
        std::fill(harness.Output(o), harness.Output(o) + 64, 7.0f);
    EXPECT_FALSE(harness.Render(probe, 64));
    for (uint32_t o = 0; o < 3; ++o)
        for (uint32_t f = 0; f < 64; ++f)
            ASSERT_EQ(harness.Output(o)[f], 0.0f);

    // Prepared for 16 frames, handed 64.
    probe.SetSampleRate(16, kGeneratorRate);
    std::fill(harness.Output(0), harness.Output(0) + 64, 7.0f);
    EXPECT_FALSE(harness.Render(probe, 64));
    EXPECT_EQ(harness.Output(0)[63], 0.0f);
    EXPECT_TRUE(harness.Render(probe, 16));

    // No sample rate is no preparation either.
    PhaseProbe noRate;
    noRate.SetSampleRate(64, 0.0f);
    EXPECT_FALSE(harness.Render(noRate, 64));
}

TEST(IGenerator, CycleCounterKeepsCountingPastFloatPrecision)
{
    PhaseProbe probe;
    MakeFree(probe, 10.0f, 1.0f);
    probe.SetParameterValue(IGenerator::kSwing, 1.0f);
    GeneratorRig rig(probe, kGeneratorRate);
    rig.Run(10);
    // Near 2^24 a float counter stops changing and the swing would lose its alternation.
    probe.mCycleCounter = 16777214.0f;
    rig.mTrigger.clear();
    rig.mCycle.clear();
    rig.Run(static_cast<uint32_t>(8 * 4800 / GeneratorRig::kFrames));
    ExpectIntervals(rig.TriggerIntervals(), { 2400.0, 7200.0, 2400.0, 7200.0, 2400.0 }, 2.0);
    float last = -1.0f;
    for (size_t t : rig.Triggers())
    {
        EXPECT_NE(rig.mCycle[t], last);
        EXPECT_LT(rig.mCycle[t], 16777216.0f);
        last = rig.mCycle[t];
    }
}

TEST(IGenerator, BlockCallsDoNotAllocate)
{
    PhaseProbe probe;
    MakeSynced(probe, 3.0f, 1.0f);
    probe.SetRateModulation(IGenerator::kRateModulationPerSample, 0);
    Orvessa::Test::ModuleHarness harness(1, 3, 64);
    harness.SetInputActive(0, true);
    probe.SetSampleRate(64, kGeneratorRate);
    harness.Block(64).playing = 1;
    EXPECT_NO_ALLOCATION(for (int b = 0; b < 20; ++b) harness.Render(probe, 64));
}

namespace {

struct Recorder : Orvessa::dsp::IParameterObserver
{
    explicit Recorder(std::vector<std::pair<int, std::pair<uint32_t, float>>>& log, int id) : mLog(log), mId(id) {}
    void OnParameterChanged(uint32_t index, float normalized) override { mLog.push_back({ mId, { index, normalized } }); }
    std::vector<std::pair<int, std::pair<uint32_t, float>>>& mLog;
    int mId;
};

class ObservedGenerator : public Orvessa::dsp::Observable<IGenerator>
{
public:
    ObservedGenerator() : Observable("Observed", 0, 1, 14u) {}
    void Generate(Orvessa::BlockSpec&) override {}
};

} // namespace

TEST(IGenerator, ObservableTellsEveryObserverInListOrder)
{
    ObservedGenerator generator;
    std::vector<std::pair<int, std::pair<uint32_t, float>>> log;
    Recorder first(log, 1);
    Recorder second(log, 2);
    generator.AddObserver(first);
    generator.AddObserver(second); // linked at the head: told first

    EXPECT_TRUE(generator.SetParameterValue(IGenerator::kGateIn, 1.0f));
    EXPECT_TRUE(generator.SetParameterPlainValue(IGenerator::kPhaseInit, 90.0f));
    using Entry = std::pair<int, std::pair<uint32_t, float>>;
    const std::vector<Entry> expected { { 2, { IGenerator::kGateIn, 1.0f } }, { 1, { IGenerator::kGateIn, 1.0f } },
        { 2, { IGenerator::kPhaseInit, 0.25f } }, { 1, { IGenerator::kPhaseInit, 0.25f } } };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(generator.mDirty[IGenerator::kGateIn], 1);

    generator.RemoveObserver(second);
    log.clear();
    generator.SetParameterValue(IGenerator::kSwing, 1.0f);
    EXPECT_EQ(log, (std::vector<Entry> { { 1, { IGenerator::kSwing, 1.0f } } }));
    generator.RemoveObserver(first);
}
