// The rack's distortion rendered offline: the sixteen types and the shaper each one runs, the
// controls the shapers share, the filter's mode by response and slope and its place before or
// after the shaper, the darkening low-pass, the compensated input gain, the dry/wet ends, the
// faded change of shaper, the bypass, the overdrive's make-up and the channel adapter that drops
// an input.

#include "engine/effects/DistoContainer.h"

#include "EffectRig.h"
#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using Orvessa::Processor::DistoContainer;
using Orvessa::Processor::DistoDefaultFilterModes;
using Orvessa::Processor::DistoVariant;
using Distortion = DistoContainer<DistoDefaultFilterModes>;

TARSYN_REGISTER_MODULE_SWEEP(DistoContainer,
    { "DistoContainer", [] { return std::make_unique<Distortion>(); }, Distortion::kParamCount, 2 });

namespace DistoContainerTests {

using Orvessa::dsp::Grindle;
using Orvessa::dsp::MultiDist;
using Orvessa::dsp::MultiModeFilter;
using Orvessa::dsp::Wavefolder;
using Orvessa::dsp::Waveshaper;
using Rig = Orvessa::Test::EffectRig<Distortion>;

constexpr uint32_t Variant(uint32_t own)
{
    return DistoVariant::kOwnFirst + own;
}
constexpr uint32_t Filter(uint32_t index)
{
    return Distortion::kFilterFirst + index;
}

// The cubic shaper's curve, written out.
double Cubic(double x)
{
    if (x >= 1.0)
        return 1.0;
    if (x <= -1.0)
        return -1.0;
    return 1.5 * x - 0.5 * x * x * x;
}

float Plain(Distortion& d, uint32_t id)
{
    return d.GetParameterRecord(id)->PeekPlainValue();
}

// The cubic shaper run clean: no drive, no make-up, unity output, fully wet.
void CleanCubic(Distortion& d)
{
    d.SetParameterPlainValue(Distortion::kType, 3.0f);
    d.SetParameterPlainValue(Variant(DistoVariant::kOutputGain), 0.0f);
    d.SetParameterValue(Variant(DistoVariant::kAutoGain), 0.0f);
    d.SetParameterValue(Distortion::kDryWet, 1.0f);
}

std::vector<float> Constant(size_t length, float value)
{
    return std::vector<float>(length, value);
}

// The largest move between neighbouring samples in [from, to).
double LargestStep(const std::vector<float>& x, size_t from, size_t to)
{
    double largest = 0.0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i)
        largest = std::max(largest, static_cast<double>(std::fabs(x[i] - x[i - 1])));
    return largest;
}

TEST(DistoContainer, EachTypeRunsItsShaperAndSetsTheWetGlide)
{
    struct Case
    {
        float type;
        uint32_t alternative;
        int32_t curve;
        double wetSeconds;
    };
    const Case cases[] = {
        { 0, DistoVariant::kGrindle, -1, 0.05 },
        { 1, DistoVariant::kMultiDist, 0, 0.005 },
        { 2, DistoVariant::kMultiDist, 1, 0.005 },
        { 3, DistoVariant::kWaveshaper, -1, 0.002 },
        { 4, DistoVariant::kMultiDist, 2, 0.005 },
        { 8, DistoVariant::kMultiDist, 6, 0.005 },
        { 9, DistoVariant::kWavefolder, -1, 0.05 },
        { 10, DistoVariant::kMultiDist, 7, 0.005 },
        { 15, DistoVariant::kMultiDist, 12, 0.005 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Rig rig;
        rig.effect.SetParameterPlainValue(Distortion::kType, c.type);
        rig.Start();
        rig.Run(Orvessa::Test::Sine(440.0, Rig::kRate, 2 * Rig::kBlock, 0.5));
        DistoVariant& variant = rig.effect.GetVariant();
        EXPECT_EQ(variant.GetCurrentModule(), c.alternative);
        EXPECT_EQ(Plain(rig.effect, Variant(DistoVariant::kModuleType)), static_cast<float>(c.alternative));
        EXPECT_EQ(Plain(rig.effect, Variant(DistoVariant::kInternalDistoType)), c.type);
        if (c.curve >= 0)
        {
            EXPECT_EQ(Plain(rig.effect, DistoVariant::kMultiDistFirst + MultiDist::kDistType), static_cast<float>(c.curve));
            EXPECT_EQ(variant.GetChild<DistoVariant::kMultiDist>().GetCurveCode(), static_cast<uint32_t>(c.curve));
        }
        EXPECT_DOUBLE_EQ(rig.effect.GetWetSmoother().mTime, c.wetSeconds);
    }
}

TEST(DistoContainer, SharedControlsReachEveryShaperThroughItsOwnRange)
{
    Distortion d;
    struct Expected
    {
        uint32_t id;
        float plain;
    };
    // What construction leaves in the shapers.
    const Expected built[] = {
        { DistoVariant::kGrindleFirst + Grindle::kInGainCompensated, -10.0f },
        { DistoVariant::kGrindleFirst + Grindle::kDryWet, 1.0f },
        { DistoVariant::kWaveshaperFirst + Waveshaper::kDrive, 0.0f },
        { DistoVariant::kWaveshaperFirst + Waveshaper::kOutGain, -24.0f },
        { DistoVariant::kWaveshaperFirst + Waveshaper::kStereo, 1.0f },
        { DistoVariant::kWaveshaperFirst + Waveshaper::kWet, 1.0f },
        { DistoVariant::kWavefolderFirst + Wavefolder::kOutputGain, -24.0f },
        { DistoVariant::kWavefolderFirst + Wavefolder::kStereo, 1.0f },
        { DistoVariant::kMultiDistFirst + MultiDist::kStereo, 1.0f },
        { DistoVariant::kMultiDistFirst + MultiDist::kDistType, 0.0f },
        { Variant(DistoVariant::kOutputGain), -24.0f },
        { Filter(MultiModeFilter::kStereo), 1.0f },
        { Distortion::kInGainCompensated, 0.0f },
    };
    for (const Expected& e : built)
        EXPECT_FLOAT_EQ(Plain(d, e.id), e.plain) << e.id;
    EXPECT_EQ(d.GetParameterRecord(DistoVariant::kMultiDistFirst + MultiDist::kDistType)->mStepCount, 13.0f);
    EXPECT_EQ(d.GetParameterRecord(Filter(MultiModeFilter::kMode))->mStepCount, 15.0f);

    d.SetParameterValue(Variant(DistoVariant::kDrive), 1.0f);
    d.SetParameterValue(Variant(DistoVariant::kOutputGain), 0.5f);
    d.SetParameterValue(Variant(DistoVariant::kAutoGain), 1.0f);
    const Expected shared[] = {
        { DistoVariant::kWaveshaperFirst + Waveshaper::kDrive, 48.0f },
        { DistoVariant::kWavefolderFirst + Wavefolder::kDrive, 48.0f },
        { DistoVariant::kMultiDistFirst + MultiDist::kDrive, 48.0f },
        { DistoVariant::kWaveshaperFirst + Waveshaper::kOutGain, -10.5f },
        { DistoVariant::kWavefolderFirst + Wavefolder::kOutputGain, -10.5f },
        { DistoVariant::kMultiDistFirst + MultiDist::kOutputGain, -10.5f },
        { DistoVariant::kWaveshaperFirst + Waveshaper::kAutoComp, 1.0f },
        { DistoVariant::kWavefolderFirst + Wavefolder::kAutoComp, 1.0f },
        { DistoVariant::kMultiDistFirst + MultiDist::kAutoComp, 1.0f },
    };
    for (const Expected& e : shared)
        EXPECT_FLOAT_EQ(Plain(d, e.id), e.plain) << e.id;
    // The overdrive's pots take the normalised values as they are.
    EXPECT_FLOAT_EQ(d.GetParameterValue(DistoVariant::kGrindleFirst + Grindle::kDrive), 1.0f);
    EXPECT_FLOAT_EQ(d.GetParameterValue(DistoVariant::kGrindleFirst + Grindle::kLevel), 0.5f);

    // Without the output gain's forwarding the shapers keep their own.
    DistoVariant alone("", false);
    alone.SetParameterValue(Variant(DistoVariant::kOutputGain), 1.0f);
    EXPECT_FLOAT_EQ(alone.GetParameterRecord(DistoVariant::kWaveshaperFirst + Waveshaper::kOutGain)->PeekPlainValue(), -24.0f);
}

TEST(DistoContainer, FilterModeIsTheTypesPositionInTheOfferedList)
{
    struct Case
    {
        float response;
        float slope;
        float position;
        int32_t type;
    };
    const Case cases[] = {
        { 0, 0, 0, MultiModeFilter::kLowPass12 },
        { 0, 2, 2, MultiModeFilter::kLowPass36 },
        { 1, 0, 3, MultiModeFilter::kHighPass12 },
        { 1, 1, 4, MultiModeFilter::kHighPass24 },
        { 2, 0, 6, MultiModeFilter::kBandPass12 },
        { 2, 2, 8, MultiModeFilter::kBandPass36 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.response << "/" << c.slope);
        Rig rig;
        rig.effect.SetParameterValue(Distortion::kFilterOnOff, 1.0f);
        rig.effect.SetParameterPlainValue(Distortion::kFilterType, c.response);
        rig.effect.SetParameterPlainValue(Distortion::kFilterSlope, c.slope);
        rig.Start();
        rig.Run(Orvessa::Test::Sine(440.0, Rig::kRate, Rig::kBlock, 0.5));
        EXPECT_EQ(Plain(rig.effect, Filter(MultiModeFilter::kMode)), c.position);
        EXPECT_EQ(rig.effect.GetFilter().GetType(), c.type);
    }
}

// A DC level through the cubic shaper settles on the curve's value: the input gain drives the
// curve harder and its output comes back down by the same factor.
TEST(DistoContainer, InputGainDrivesTheShaperAndIsTakenOffAfter)
{
    struct Case
    {
        float gainDb;
        float level;
        double expected;
    };
    const Case cases[] = {
        { 0.0f, 0.05f, Cubic(0.05) },
        { 20.0f, 0.05f, Cubic(0.5) / 10.0 },
        { 20.0f, -0.08f, Cubic(-0.8) / 10.0 },
        { 40.0f, 0.02f, Cubic(2.0) / 100.0 },
        { -20.0f, 3.0f, Cubic(0.3) * 10.0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.gainDb << " dB, " << c.level);
        Rig rig;
        CleanCubic(rig.effect);
        rig.effect.SetParameterPlainValue(Distortion::kInGainCompensated, c.gainDb);
        rig.Start();
        rig.Run(Constant(4800, c.level));
        EXPECT_NEAR(rig.effect.GetInputGain(), std::pow(10.0, c.gainDb / 20.0), 1e-5 * std::pow(10.0, c.gainDb / 20.0));
        EXPECT_NEAR(rig.left.back(), c.expected, 2e-4 * std::fabs(c.expected));
        EXPECT_NEAR(rig.right.back(), c.expected, 2e-4 * std::fabs(c.expected));
    }
}

TEST(DistoContainer, DryWetZeroPassesTheInputWhateverRunsBeforeTheMix)
{
    struct Case
    {
        float type;
        float gainDb;
        bool filter;
        bool dark;
    };
    const Case cases[] = {
        { 0, 0.0f, false, false },
        { 3, 40.0f, true, true },
        { 9, -30.0f, true, false },
        { 15, 20.0f, false, true },
    };
    const std::vector<float> left = Orvessa::Test::Noise(2048, 7);
    const std::vector<float> right = Orvessa::Test::Noise(2048, 8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Rig rig;
        rig.effect.SetParameterPlainValue(Distortion::kType, c.type);
        rig.effect.SetParameterPlainValue(Distortion::kInGainCompensated, c.gainDb);
        rig.effect.SetParameterValue(Distortion::kFilterOnOff, c.filter ? 1.0f : 0.0f);
        rig.effect.SetParameterValue(Distortion::kFilterDarkOn, c.dark ? 1.0f : 0.0f);
        rig.effect.SetParameterValue(Variant(DistoVariant::kDrive), 1.0f);
        rig.Start();
        rig.Run(left, right);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_NEAR(rig.left[i], left[i], 1e-6f * std::fabs(left[i]) + 1e-12f) << i;
            ASSERT_NEAR(rig.right[i], right[i], 1e-6f * std::fabs(right[i]) + 1e-12f) << i;
        }
    }
}

// A DC level with a loud 3 kHz tone on it, and a 36 dB/oct low-pass at 200 Hz. Before the
// shaper the filter leaves the DC alone to be shaped; after it, the filter keeps the mean of the
// shaped sum, which the tone's excursions into the curve's flat ends pull down.
TEST(DistoContainer, FilterBeforeOrAfterTheShaperGivesWhatEachOrderGives)
{
    constexpr double kLevel = 0.3;
    constexpr double kTone = 1.5;
    double mean = 0.0;
    constexpr int kSteps = 100000;
    for (int i = 0; i < kSteps; ++i)
        mean += Cubic(kLevel + kTone * std::sin(2.0 * std::numbers::pi * (i + 0.5) / kSteps));
    mean /= kSteps;
    ASSERT_LT(mean, 0.8 * Cubic(kLevel));

    std::vector<float> signal = Orvessa::Test::Sine(3000.0, Rig::kRate, 24000, kTone);
    for (float& x : signal)
        x += static_cast<float>(kLevel);
    for (const float routing : { 0.0f, 1.0f })
    {
        SCOPED_TRACE(routing);
        Rig rig;
        CleanCubic(rig.effect);
        rig.effect.SetParameterValue(Distortion::kFilterOnOff, 1.0f);
        rig.effect.SetParameterPlainValue(Distortion::kFilterRouting, routing);
        rig.effect.SetParameterPlainValue(Distortion::kFilterSlope, 2.0f);
        rig.effect.SetParameterPlainValue(Filter(MultiModeFilter::kFreq), 200.0f);
        rig.effect.SetParameterValue(Filter(MultiModeFilter::kConfGainCompensationOn), 0.0f);
        rig.Start();
        rig.Run(signal);
        EXPECT_EQ(rig.effect.IsFilterFirst(), routing == 0.0f);
        const std::vector<float> tail = Orvessa::Test::Slice(rig.left, Rig::kRate, 0.3);
        const double expected = routing == 0.0f ? Cubic(kLevel) : mean;
        EXPECT_NEAR(Orvessa::Test::Mean(tail), expected, 0.03 * expected);
        EXPECT_LT(Orvessa::Test::Magnitude(tail, Rig::kRate, 3000.0), 1e-3);
    }
}

// The darkening low-pass against the cookbook's analogue prototype at 6 kHz, Q 1, warped onto
// 48 kHz; the cubic shaper stays linear at this level, so the ratio on/off is the filter alone.
TEST(DistoContainer, DarkFilterIsASixKilohertzLowPass)
{
    const double warpedCutoff = std::tan(std::numbers::pi * 6000.0 / Rig::kRate);
    for (const double hz : { 200.0, 3000.0, 6000.0, 12000.0, 16000.0 })
    {
        SCOPED_TRACE(hz);
        const std::vector<float> tone = Orvessa::Test::Sine(hz, Rig::kRate, 9600, 0.01);
        double magnitude[2] = {};
        for (const int dark : { 0, 1 })
        {
            Rig rig;
            CleanCubic(rig.effect);
            rig.effect.SetParameterValue(Distortion::kFilterDarkOn, static_cast<float>(dark));
            rig.Start();
            rig.Run(tone);
            magnitude[dark] = Orvessa::Test::Magnitude(Orvessa::Test::Slice(rig.left, Rig::kRate, 0.1), Rig::kRate, hz);
        }
        const std::complex<double> s(0.0, std::tan(std::numbers::pi * hz / Rig::kRate) / warpedCutoff);
        const double expectedDb = 20.0 * std::log10(std::abs(1.0 / (s * s + s + 1.0)));
        EXPECT_NEAR(20.0 * std::log10(magnitude[1] / magnitude[0]), expectedDb, 0.1);
    }
}

// Overdrive to cubic shaper with the fade on: the overdrive keeps running while it fades out
// over 25 ms, then the shaper (reset at the change) fades in over 25 ms, and nothing jumps.
TEST(DistoContainer, TypeChangeFadesTheOldShaperOutAndTheNewOneIn)
{
    // The overdrive's controls glide for a quarter of a second from the start.
    constexpr uint32_t kBlocksBefore = 600;
    constexpr uint32_t kFadeSamples = 1200;
    const std::vector<float> tone = Orvessa::Test::Sine(150.0, Rig::kRate, kBlocksBefore * Rig::kBlock + 4800, 0.4);
    for (const bool fade : { true, false })
    {
        SCOPED_TRACE(fade);
        Rig rig;
        rig.effect.SetParameterValue(Distortion::kDryWet, 1.0f);
        rig.effect.SetParameterValue(Variant(DistoVariant::kFadeOnModuleChange), fade ? 1.0f : 0.0f);
        rig.effect.SetParameterPlainValue(Variant(DistoVariant::kOutputGain), 0.0f);
        rig.effect.SetParameterPlainValue(Variant(DistoVariant::kDrive), 0.3f);
        rig.Start();
        const std::vector<float> before(tone.begin(), tone.begin() + kBlocksBefore * Rig::kBlock);
        rig.Run(before);
        DistoVariant& variant = rig.effect.GetVariant();
        ASSERT_EQ(variant.GetCurrentModule(), DistoVariant::kGrindle);
        rig.effect.SetParameterPlainValue(Distortion::kType, 3.0f);
        std::vector<uint64_t> current;
        for (size_t start = before.size(); start < tone.size(); start += Rig::kBlock)
        {
            rig.Run(std::vector<float>(tone.begin() + static_cast<long>(start), tone.begin() + static_cast<long>(start + Rig::kBlock)));
            current.push_back(variant.GetCurrentModule());
        }
        if (!fade)
        {
            EXPECT_EQ(current.front(), DistoVariant::kWaveshaper);
            continue;
        }
        // The overdrive stays until the block in which the gain reaches 0 has run.
        const size_t switchBlock = std::find(current.begin(), current.end(), DistoVariant::kWaveshaper) - current.begin();
        EXPECT_EQ(switchBlock, kFadeSamples / Rig::kBlock);
        const size_t change = before.size();
        const size_t switched = change + kFadeSamples;
        // Over the period around the fade-out's middle the level is about half the overdrive's.
        const double full = Orvessa::Test::Rms(std::vector<float>(rig.left.begin() + change - 960, rig.left.begin() + change));
        const double middle = Orvessa::Test::Rms(std::vector<float>(rig.left.begin() + change + 440, rig.left.begin() + change + 760));
        EXPECT_NEAR(middle / full, 0.5, 0.1);
        EXPECT_LT(Orvessa::Test::Rms(std::vector<float>(rig.left.begin() + switched - 64, rig.left.begin() + switched + 64)),
            0.1 * full);
        EXPECT_DOUBLE_EQ(variant.GetModuleChangeGain().mCurrent, 1.0f);
        const double steady = std::max(LargestStep(rig.left, change - 2400, change),
            LargestStep(rig.left, switched + 2 * kFadeSamples, rig.left.size()));
        EXPECT_LE(LargestStep(rig.left, change, switched + kFadeSamples + Rig::kBlock), 1.05 * steady);
    }
}

TEST(DistoContainer, BypassSilencesOrPassesTheInputAtOnceOrOverFiftyMilliseconds)
{
    struct Case
    {
        bool copy;
        bool crossfade;
    };
    const std::vector<float> tone = Orvessa::Test::Sine(300.0, Rig::kRate, 4800, 0.5);
    constexpr size_t kChange = 640;
    for (const Case c : { Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true } })
    {
        SCOPED_TRACE(testing::Message() << "copy " << c.copy << ", crossfade " << c.crossfade);
        Rig rig;
        CleanCubic(rig.effect);
        rig.effect.SetParameterValue(Variant(DistoVariant::kDrive), 0.5f);
        rig.effect.SetParameterValue(Variant(DistoVariant::kCopyOnBypass), c.copy ? 1.0f : 0.0f);
        rig.effect.SetParameterValue(Variant(DistoVariant::kCrossfadeOnBypass), c.crossfade ? 1.0f : 0.0f);
        rig.Start();
        rig.Run(std::vector<float>(tone.begin(), tone.begin() + kChange));
        rig.effect.SetParameterValue(Variant(DistoVariant::kBypass), 1.0f);
        rig.Run(std::vector<float>(tone.begin() + kChange, tone.end()));
        const size_t settled = kChange + (c.crossfade ? 2400 : 0);
        for (size_t i = settled; i < tone.size(); ++i)
            ASSERT_NEAR(rig.left[i], c.copy ? tone[i] : 0.0f, 1e-6f) << i;
        if (c.crossfade)
        {
            // Half-way the shaped signal is half there: on its way to the input or to silence.
            const size_t half = kChange + 1200;
            const double shaped = Orvessa::Test::Rms(std::vector<float>(rig.left.begin() + kChange - 320, rig.left.begin() + kChange));
            const double middle = Orvessa::Test::Rms(std::vector<float>(rig.left.begin() + half - 160, rig.left.begin() + half + 160));
            if (!c.copy)
                EXPECT_NEAR(middle / shaped, 0.5, 0.05);
            else
                EXPECT_GT(std::fabs(rig.left[half] - tone[half]), 1e-3f);
        }
    }
}

TEST(DistoContainer, OverdriveMakeUpIsTwelveDecibelsUnderAutomaticGain)
{
    const std::vector<float> tone = Orvessa::Test::Sine(220.0, Rig::kRate, 2400, 0.3);
    std::vector<float> out[2];
    for (const int autoGain : { 0, 1 })
    {
        Rig rig;
        rig.effect.SetParameterValue(Distortion::kDryWet, 1.0f);
        rig.effect.SetParameterValue(Variant(DistoVariant::kAutoGain), static_cast<float>(autoGain));
        rig.effect.SetParameterPlainValue(Variant(DistoVariant::kOutputGain), 0.0f);
        rig.effect.SetParameterValue(Variant(DistoVariant::kDrive), 0.7f);
        rig.Start();
        rig.Run(tone);
        out[autoGain] = rig.left;
    }
    ASSERT_GT(Orvessa::Test::Rms(out[0]), 0.01);
    for (size_t i = 0; i < tone.size(); ++i)
        ASSERT_NEAR(out[1][i], out[0][i] * 0.2511889934539795, 1e-6 * std::fabs(out[0][i]) + 1e-7) << i;
}

// A module that shows the channels it was handed.
class ChannelProbe : public Orvessa::dsp::UnitModule
{
public:
    enum EInput : uint32_t
    {
        kInputCount = 5
    };
    enum EOutput : uint32_t
    {
        kOutputCount = 4
    };
    ChannelProbe() : UnitModule("Probe", kInputCount, kOutputCount, std::vector<std::string> { "Level" }) {}
    void PrepareToPlay(uint32_t, float) override {}
    void ResetState(bool) override {}
    bool PrepareBlock(Orvessa::BlockSpec&) override { return true; }
    bool ProcessBlock(Orvessa::BlockSpec& block) override
    {
        inputs.assign(block.inputs, block.inputs + block.inputCount);
        outputs.assign(block.outputs, block.outputs + block.outputCount);
        return true;
    }
    std::vector<float*> inputs;
    std::vector<float*> outputs;
};

TEST(DistoContainer, DroppingAnInputMovesTheLaterOnesDown)
{
    Orvessa::dsp::IOSubset<Orvessa::dsp::IgnoreInputs<ChannelProbe, 2>, 6, 2> adapter;
    EXPECT_EQ(adapter.mNumInputs, 6u);
    float channels[8][4] = {};
    float* in[8];
    for (int i = 0; i < 8; ++i)
        in[i] = channels[i];
    float out[2][4] = {};
    float* outs[2] = { out[0], out[1] };
    Orvessa::BlockSpec block;
    block.inputs = in;
    block.inputCount = 6;
    block.outputs = outs;
    block.outputCount = 2;
    block.frameCount = 4;
    ASSERT_TRUE(adapter.PrepareBlock(block));
    ASSERT_TRUE(adapter.ProcessBlock(block));
    EXPECT_EQ(adapter.inputs, (std::vector<float*> { in[0], in[1], in[3], in[4], in[5] }));
    EXPECT_EQ(adapter.outputs, (std::vector<float*> { outs[0], outs[1], nullptr, nullptr }));
}

} // namespace DistoContainerTests
