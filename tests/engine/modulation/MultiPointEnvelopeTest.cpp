// The multi-point envelope against drawn curves: its records, the plain generator's cycle and
// one-shot hold, the envelope's sustain, loop, loop gap and release, retrigger, the slew time,
// control rate, and rates synced to a scripted host transport with dots and triplets.

#include "engine/modulation/MultiPointEnvelope.h"

#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/ScriptedTransport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::IGenerator;
using Envelope = Orvessa::dsp::MultiPointEnvelope<64>;

namespace {

constexpr uint32_t kEnvFrames = 64;

struct CurvePoint
{
    float x;
    float y;
};

// Linear interpolation through the drawn points: what straight segments must give.
float StraightCurveAt(const std::vector<CurvePoint>& points, float t)
{
    if (t <= points.front().x)
        return points.front().y;
    for (size_t k = 1; k < points.size(); ++k)
    {
        if (t < points[k].x)
        {
            const CurvePoint& a = points[k - 1];
            const CurvePoint& b = points[k];
            return a.y + (b.y - a.y) * (t - a.x) / (b.x - a.x);
        }
    }
    return points.back().y;
}

// Renders one envelope block by block at audio rate with a host transport, collecting every
// computed sample of its output.
struct EnvelopeRig : Orvessa::Test::ScriptedTransport
{
    explicit EnvelopeRig(float rate = 48000.0f) : sampleRate(rate)
    {
        env.SetParameterValue(IGenerator::kControlRate, 0.0f);
        env.SetParameterPlainValue(IGenerator::kRateUnSynced, 1.0f);
        env.SetParameterValue(IGenerator::kGateIn, 0.0f);
        env.SetSampleRate(kEnvFrames, sampleRate);
        harness.SetInputActive(0, false);
        harness.SetInputActive(1, false);
    }

    void Draw(const std::vector<CurvePoint>& points)
    {
        env.SetParameterPlainValue(Envelope::kLastActivePointIndex, static_cast<float>(points.size() - 1));
        for (uint32_t k = 0; k < points.size(); ++k)
        {
            env.SetParameterPlainValue(Envelope::PointX(k), points[k].x);
            env.SetParameterPlainValue(Envelope::PointY(k), points[k].y);
            // Straight segments (tensions start at their lowest, a steep curve).
            if (k + 1 < points.size())
                env.SetParameterPlainValue(Envelope::Tension(k), 0.0f);
        }
    }

    void Gate(bool on) { env.SetParameterValue(IGenerator::kGateIn, on ? 1.0f : 0.0f); }

    void Run(uint32_t blocks)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            Stamp(harness.Block(kEnvFrames));
            harness.Render(env, kEnvFrames);
            const uint32_t computed = env.IsControlRate() ? 1u : kEnvFrames;
            out.insert(out.end(), harness.Output(0), harness.Output(0) + computed);
            Advance(kEnvFrames, sampleRate);
        }
    }

    void RunSeconds(double seconds) { Run(static_cast<uint32_t>(std::ceil(seconds * sampleRate / kEnvFrames))); }

    float At(double seconds) const { return out.at(static_cast<size_t>(seconds * sampleRate)); }
    float Plain(uint32_t index) { return env.GetParameterPlainValue(index); }

    float sampleRate;
    Envelope env;
    Orvessa::Test::ModuleHarness harness { 2, 1, kEnvFrames };
    std::vector<float> out;
};

// Up, down to a sustain level, down to the end; the last point short of 1, so no loop gap.
const std::vector<CurvePoint> kAdsrShape { { 0.0f, 0.0f }, { 0.25f, 1.0f }, { 0.5f, 0.6f }, { 0.9f, 0.0f } };

} // namespace

TARSYN_REGISTER_MODULE_SWEEP(MultiPointEnvelope,
    { "MultiPointEnvelope<64>", [] { return std::make_unique<Envelope>(); }, Envelope::kParamCount, 0 });

TEST(MultiPointEnvelope, RegistersItsRecordsInOrderWithTheirStartingValues)
{
    Envelope env;
    EXPECT_EQ(env.mParams.size(), 351u);
    EXPECT_EQ(env.mNumInputs, 2u);
    EXPECT_EQ(env.mNumOutputs, 1u);
    const struct
    {
        uint32_t index;
        const char* name;
        float plain;
        float low;
        float high;
    } rows[] = {
        { 0, "Mode", 0.0f, 0.0f, 2.0f },
        { 14, "LastActivePointIndex", 2.0f, 0.0f, 63.0f },
        { 17, "Scale", 1.0f, -1.0f, 1.0f },
        { 21, "PointX1", 0.0f, 0.0f, 1.0f },
        { 84, "PointX64", 0.0f, 0.0f, 1.0f },
        { 85, "PointY1", 0.0f, 0.0f, 1.0f },
        { 149, "Tension1", -1000.0f, -1000.0f, 1000.0f },
        { 211, "Tension63", -1000.0f, -1000.0f, 1000.0f },
        { 212, "RandomX1", 0.0f, 0.0f, 1.0f },
        { 339, "RandomY64", 0.0f, 0.0f, 1.0f },
        { 340, "CntrlSrc", 0.0f, 0.0f, 1.0f },
        { 341, "OutputValue", 0.0f, -1.0f, 1.0f },
        { 342, "Smooth", 0.00001f, 0.00001f, 1.0f },
        { 343, "Destination", 0.0f, 0.0f, 1.0f },
        { 344, "Amount", -1.0f, -1.0f, 1.0f },
        { 345, "GateOut", 0.0f, 0.0f, 1.0f },
        { 346, "ConfResetToLastAfterOneIsFinished", 1.0f, 0.0f, 1.0f },
        { 347, "LoopOn", 0.0f, 0.0f, 1.0f },
        { 348, "SustainPoint", 1.0f, 1.0f, 64.0f },
        { 349, "LoopStartPoint", 1.0f, 1.0f, 64.0f },
        { 350, "EnvMode", 1.0f, 0.0f, 1.0f },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(TestSupport::ParameterNameOf(env, row.index), std::string("MultiPointEnvelope_") + row.name) << row.index;
        EXPECT_NEAR(env.GetParameterPlainValue(row.index), row.plain, 1e-6f) << row.name;
        EXPECT_NEAR(env.mParams[row.index].NormalizedToPlain(0.0f), row.low, 1e-5f) << row.name;
        EXPECT_NEAR(env.mParams[row.index].NormalizedToPlain(1.0f), row.high, 1e-3f) << row.name;
    }
}

TEST(MultiPointEnvelope, RestsAtTheEndLevelAfterASampleRateChange)
{
    EnvelopeRig rig;
    rig.Draw({ { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 0.8f, 0.7f } });
    rig.Run(4);
    EXPECT_EQ(rig.Plain(Envelope::kGateOut), 0.0f);
    EXPECT_NEAR(rig.out.back(), 0.7f, 1e-6f);
    EXPECT_TRUE(rig.env.IsFinished());
}

TEST(MultiPointEnvelope, AsAPlainGeneratorItCyclesThroughTheDrawnCurve)
{
    EnvelopeRig rig;
    rig.env.SetParameterPlainValue(Envelope::kEnvMode, 0.0f);
    rig.env.SetParameterPlainValue(IGenerator::kMode, 1.0f);
    const std::vector<CurvePoint> triangle { { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } };
    rig.Draw(triangle);
    rig.env.SetParameterPlainValue(IGenerator::kRateUnSynced, 2.0f);
    rig.Gate(true);
    rig.RunSeconds(1.3);
    ASSERT_FALSE(rig.env.IsEnvelopeMode());
    // Two cycles a second, from the start of the first computed sample.
    for (double t = 0.0; t < 1.25; t += 0.0371)
        EXPECT_NEAR(rig.At(t), StraightCurveAt(triangle, static_cast<float>(std::fmod(t * 2.0, 1.0))), 2e-3f) << t;
    EXPECT_EQ(rig.Plain(Envelope::kGateOut), 1.0f);
}

TEST(MultiPointEnvelope, AOneShotCycleHoldsTheLastLevelOrTheOneBeforeAFinalStep)
{
    const struct
    {
        std::vector<CurvePoint> points;
        float hold;
        float held;
    } cases[] = {
        { { { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.3f } }, 1.0f, 0.3f },
        { { { 0.0f, 0.0f }, { 0.5f, 0.8f }, { 0.5f, 0.2f } }, 1.0f, 0.8f },
        // Without the hold the curve is read at the phase the finished cycle stops at: its end.
        { { { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.3f } }, 0.0f, 0.3f },
    };
    for (const auto& c : cases)
    {
        EnvelopeRig rig;
        rig.env.SetParameterPlainValue(Envelope::kEnvMode, 0.0f);
        rig.env.SetParameterValue(Envelope::kConfResetToLastAfterOneIsFinished, c.hold);
        rig.env.SetParameterPlainValue(IGenerator::kRateUnSynced, 4.0f);
        rig.Draw(c.points);
        rig.Gate(true);
        rig.RunSeconds(0.6);
        EXPECT_NEAR(rig.out.back(), c.held, 1e-5f) << c.points[2].x;
        EXPECT_EQ(rig.Plain(Envelope::kGateOut), 0.0f);
    }
}

TEST(MultiPointEnvelope, HoldsTheSustainLevelWhileTheGateIsOnAndReleasesFromThere)
{
    EnvelopeRig rig;
    rig.Draw(kAdsrShape);
    rig.env.SetParameterPlainValue(Envelope::kSustainPoint, 3.0f);
    rig.Gate(true);
    rig.RunSeconds(2.0);
    for (double t : { 0.1, 0.25, 0.4 })
        EXPECT_NEAR(rig.At(t), StraightCurveAt(kAdsrShape, static_cast<float>(t)), 2e-3f) << t;
    for (double t : { 0.55, 1.0, 1.99 })
        EXPECT_NEAR(rig.At(t), 0.6f, 1e-6f) << t;
    EXPECT_EQ(rig.Plain(Envelope::kFeedbackNextPoint), 3.0f);
    EXPECT_EQ(rig.Plain(Envelope::kFeedbackPositionInSegment), 0.0f);
    EXPECT_EQ(rig.Plain(Envelope::kGateOut), 1.0f);

    const size_t released = rig.out.size();
    rig.Gate(false);
    rig.RunSeconds(0.6);
    // The last segment, 0.5 to 0.9, plays from its start after the release.
    for (double t : { 0.1, 0.2, 0.3 })
    {
        const float expected = StraightCurveAt(kAdsrShape, 0.5f + static_cast<float>(t));
        EXPECT_NEAR(rig.out[released + static_cast<size_t>(t * rig.sampleRate)], expected, 2e-3f) << t;
    }
    EXPECT_NEAR(rig.out.back(), 0.0f, 1e-6f);
    EXPECT_EQ(rig.Plain(Envelope::kGateOut), 0.0f);
}

TEST(MultiPointEnvelope, AReleaseBeforeTheSustainPointContinuesFromTheLevelReached)
{
    for (const bool bipolar : { false, true })
    {
        EnvelopeRig rig;
        rig.Draw(kAdsrShape);
        rig.env.SetParameterPlainValue(Envelope::kSustainPoint, 3.0f);
        rig.env.SetParameterPlainValue(Envelope::kBipolar, bipolar ? 1.0f : 0.0f);
        rig.Gate(true);
        rig.Run(75); // 0.1 s: on the rise, at 0.4 of the way up
        const float reached = rig.out.back();
        const float reachedLevel = bipolar ? (reached + 1.0f) * 0.5f : reached;
        EXPECT_NEAR(reachedLevel, 0.4f, 2e-3f);
        const size_t released = rig.out.size();
        rig.Gate(false);
        rig.RunSeconds(0.5);
        // From the level reached down to the last point's 0 over the segment's 0.4 s.
        for (double t : { 0.05, 0.2, 0.35 })
        {
            const float level = reachedLevel * (1.0f - static_cast<float>(t) / 0.4f);
            const float expected = bipolar ? 2.0f * level - 1.0f : level;
            EXPECT_NEAR(rig.out[released + static_cast<size_t>(t * rig.sampleRate)], expected, 3e-3f) << t;
        }
    }
}

TEST(MultiPointEnvelope, LoopsBetweenTheLoopStartAndTheSustainPointWhileTheGateIsOn)
{
    const std::vector<CurvePoint> shape { { 0.0f, 0.0f }, { 0.2f, 1.0f }, { 0.4f, 0.0f }, { 0.6f, 1.0f },
        { 0.9f, 0.5f } };
    EnvelopeRig rig;
    rig.Draw(shape);
    rig.env.SetParameterPlainValue(Envelope::kSustainPoint, 4.0f);
    rig.env.SetParameterPlainValue(Envelope::kLoopStartPoint, 2.0f);
    rig.env.SetParameterValue(Envelope::kLoopOn, 1.0f);
    rig.Gate(true);
    rig.RunSeconds(2.0);
    // After 0.6 s the curve goes on from 0.2 each time it reaches 0.6: a period of 0.4 s.
    for (double t = 0.01; t < 1.95; t += 0.0437)
    {
        const double position = t < 0.6 ? t : 0.2 + std::fmod(t - 0.6, 0.4);
        EXPECT_NEAR(rig.At(t), StraightCurveAt(shape, static_cast<float>(position)), 3e-3f) << t;
    }
    // A release goes on from the sustain point to the end, starting from the level it left.
    const size_t released = rig.out.size();
    const float from = rig.out.back();
    rig.Gate(false);
    rig.RunSeconds(0.4);
    EXPECT_NEAR(rig.out[released + static_cast<size_t>(0.15 * rig.sampleRate)], from + (0.5f - from) * 0.5f, 1e-2f);
    EXPECT_NEAR(rig.out.back(), 0.5f, 1e-6f);
}

TEST(MultiPointEnvelope, ALoopStartingAtTheSustainPointParksThere)
{
    EnvelopeRig rig;
    rig.Draw(kAdsrShape);
    rig.env.SetParameterPlainValue(Envelope::kSustainPoint, 2.0f);
    rig.env.SetParameterPlainValue(Envelope::kLoopStartPoint, 2.0f);
    rig.env.SetParameterValue(Envelope::kLoopOn, 1.0f);
    rig.Gate(true);
    rig.RunSeconds(1.0);
    EXPECT_NEAR(rig.At(0.5), 1.0f, 1e-6f);
    EXPECT_NEAR(rig.out.back(), 1.0f, 1e-6f);
    EXPECT_EQ(rig.Plain(Envelope::kGateOut), 1.0f);
}

TEST(MultiPointEnvelope, ASustainPointAtTheCurvesEndHoldsThroughTheLoopGapBeforeLooping)
{
    // The last point at 1 moves back to 0.95: the loop holds there for 0.05 of the cycle, then
    // jumps to the loop start.
    const std::vector<CurvePoint> shape { { 0.0f, 0.0f }, { 0.5f, 1.0f }, { 1.0f, 0.2f } };
    EnvelopeRig rig;
    rig.Draw(shape);
    rig.env.SetParameterPlainValue(Envelope::kSustainPoint, 3.0f);
    rig.env.SetParameterPlainValue(Envelope::kLoopStartPoint, 2.0f);
    rig.env.SetParameterValue(Envelope::kLoopOn, 1.0f);
    rig.Gate(true);
    rig.RunSeconds(2.0);
    EXPECT_NEAR(rig.At(0.97), 0.2f, 1e-6f);
    EXPECT_NEAR(rig.At(1.02), 1.0f, 0.05f);
    float lowest = 1.0f;
    for (double t = 1.1; t < 1.9; t += 0.01)
        lowest = std::min(lowest, rig.At(t));
    EXPECT_NEAR(lowest, 0.2f, 0.02f);
    EXPECT_EQ(rig.Plain(Envelope::kGateOut), 1.0f);
}

TEST(MultiPointEnvelope, ASustainOnTheSixtyFourthPointFinishesAtOnceOnRelease)
{
    std::vector<CurvePoint> ramp;
    for (uint32_t k = 0; k < 64; ++k)
        ramp.push_back({ 0.9f * static_cast<float>(k) / 63.0f, static_cast<float>(k) / 63.0f });
    EnvelopeRig rig;
    rig.Draw(ramp);
    rig.env.SetParameterPlainValue(Envelope::kSustainPoint, 64.0f);
    rig.Gate(true);
    rig.RunSeconds(0.3);
    EXPECT_EQ(rig.Plain(Envelope::kGateOut), 1.0f);
    EXPECT_NEAR(rig.out.back(), 0.3f / 0.9f, 2e-3f);
    rig.Gate(false);
    rig.Run(1);
    EXPECT_EQ(rig.Plain(Envelope::kGateOut), 0.0f);
    EXPECT_TRUE(rig.env.IsFinished());
}

TEST(MultiPointEnvelope, ARetriggerStartsTheCurveAgain)
{
    EnvelopeRig rig;
    rig.Draw(kAdsrShape);
    rig.env.SetParameterPlainValue(Envelope::kSustainPoint, 3.0f);
    rig.Gate(true);
    rig.RunSeconds(1.0);
    const size_t again = rig.out.size();
    rig.Gate(false);
    rig.Gate(true);
    rig.RunSeconds(0.3);
    for (double t : { 0.05, 0.15, 0.25 })
    {
        EXPECT_NEAR(rig.out[again + static_cast<size_t>(t * rig.sampleRate)],
            StraightCurveAt(kAdsrShape, static_cast<float>(t)), 2e-3f)
            << t;
    }
}

TEST(MultiPointEnvelope, TheSlowestSmoothingTakesAThirdOfASecondForAFullStep)
{
    for (const float rate : { 44100.0f, 96000.0f })
    {
        for (const bool controlRate : { false, true })
        {
            EnvelopeRig rig(rate);
            rig.env.SetParameterValue(Envelope::kSmooth, 1.0f);
            rig.env.SetParameterValue(IGenerator::kControlRate, controlRate ? 1.0f : 0.0f);
            rig.Draw({ { 0.0f, 1.0f }, { 0.5f, 1.0f }, { 0.9f, 1.0f } });
            rig.env.SetParameterPlainValue(Envelope::kSustainPoint, 2.0f);
            rig.Gate(true);
            rig.RunSeconds(0.5);
            const double perValue = controlRate ? kEnvFrames / rate : 1.0 / rate;
            size_t reached = 0;
            while (reached < rig.out.size() && rig.out[reached] < 1.0f)
                ++reached;
            EXPECT_NEAR(reached * perValue, 0.3, 1.5 * kEnvFrames / rate) << rate << " " << controlRate;
        }
    }

    EnvelopeRig quick;
    quick.Draw({ { 0.0f, 1.0f }, { 0.5f, 1.0f }, { 0.9f, 1.0f } });
    quick.env.SetParameterPlainValue(Envelope::kSustainPoint, 2.0f);
    quick.Gate(true);
    quick.Run(1);
    EXPECT_EQ(quick.out[1], 1.0f);
}

TEST(MultiPointEnvelope, UnderControlRateOnlyTheFirstSampleIsWritten)
{
    EnvelopeRig rig;
    rig.env.SetParameterValue(IGenerator::kControlRate, 1.0f);
    rig.Draw({ { 0.0f, 0.5f }, { 0.5f, 0.5f }, { 0.9f, 0.5f } });
    rig.Gate(true);
    float* out = rig.harness.Output(0);
    for (uint32_t i = 0; i < kEnvFrames; ++i)
        out[i] = -7.0f;
    rig.Run(1);
    EXPECT_EQ(out[0], 0.5f);
    for (uint32_t i = 1; i < kEnvFrames; ++i)
        EXPECT_EQ(out[i], -7.0f) << i;
}

TEST(MultiPointEnvelope, SyncedCyclesFollowTheHostTempoWithDotsAndTriplets)
{
    // A rising ramp repeated: each fall marks a new cycle. The synced rate is a quarter note.
    const struct
    {
        float rateType;
        float tempo;
        double seconds;
    } cases[] = {
        { 0.0f, 120.0f, 0.5 },
        { 1.0f, 120.0f, 0.5 * 2.0 / 3.0 },
        { 2.0f, 120.0f, 0.75 },
        { 0.0f, 90.0f, 60.0 / 90.0 },
        { 2.0f, 150.0f, 0.6 },
    };
    for (const auto& c : cases)
    {
        EnvelopeRig rig;
        rig.env.SetParameterPlainValue(Envelope::kEnvMode, 0.0f);
        rig.env.SetParameterPlainValue(IGenerator::kMode, 1.0f);
        rig.env.SetParameterValue(IGenerator::kMidiSync, 1.0f);
        rig.env.SetParameterPlainValue(IGenerator::kRateSynced, 5.0f); // 0.25 of a bar
        rig.env.SetParameterPlainValue(IGenerator::kRateSyncedType, c.rateType);
        rig.Draw({ { 0.0f, 0.0f }, { 1.0f, 1.0f } });
        rig.tempo = c.tempo;
        rig.playing = true;
        rig.Gate(true);
        rig.RunSeconds(3.0);
        std::vector<size_t> falls;
        for (size_t i = 1; i < rig.out.size(); ++i)
            if (rig.out[i] < rig.out[i - 1] - 0.5f)
                falls.push_back(i);
        ASSERT_GE(falls.size(), 3u) << c.rateType;
        for (size_t f = 1; f < falls.size(); ++f)
            EXPECT_NEAR((falls[f] - falls[f - 1]) / rig.sampleRate, c.seconds, 2.0 / rig.sampleRate) << c.rateType;
        // The cycles stand on the song position's grid.
        const double beats = falls[0] / rig.sampleRate * c.tempo / 60.0;
        const double cycleBeats = c.seconds * c.tempo / 60.0;
        const double offGrid = std::fmod(beats, cycleBeats);
        EXPECT_TRUE(offGrid < 1e-3 || cycleBeats - offGrid < 1e-3) << c.rateType << " " << beats;
    }
}

TEST(MultiPointEnvelope, ASyncedEnvelopeTakesItsLengthFromTheTempo)
{
    for (const float tempo : { 120.0f, 60.0f })
    {
        EnvelopeRig rig;
        rig.env.SetParameterValue(IGenerator::kMidiSync, 1.0f);
        rig.env.SetParameterPlainValue(IGenerator::kRateSynced, 3.0f); // a whole bar
        rig.Draw(kAdsrShape);
        rig.env.SetParameterPlainValue(Envelope::kSustainPoint, 3.0f);
        rig.tempo = tempo;
        rig.Gate(true);
        const double bar = 4.0 * 60.0 / tempo;
        rig.RunSeconds(bar);
        // The peak at a quarter of the cycle, the sustain from half of it on.
        EXPECT_NEAR(rig.At(0.25 * bar), 1.0f, 5e-3f) << tempo;
        EXPECT_NEAR(rig.At(0.125 * bar), 0.5f, 5e-3f) << tempo;
        EXPECT_NEAR(rig.At(0.75 * bar), 0.6f, 1e-6f) << tempo;
    }
}
