// The plate core and the rack's reverb rendered offline: scaled lengths, the sample-rate floor,
// predelay, decay time measured from impulse responses against the decay setting, freeze, the
// mid/side width, the equal-power wet/dry law, the output gain's per-block glide, and low rates.

#include "engine/effects/Reverb.h"

#include "EffectRig.h"
#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using Orvessa::dsp::DattorroCore;
using Orvessa::dsp::Reverb;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(DattorroCore, { "DattorroCore", [] { return std::make_unique<DattorroCore>(); },
                                                DattorroCore::kParamCount, 1 });
TARSYN_REGISTER_MODULE_SWEEP(Reverb, { "Reverb", [] { return std::make_unique<Reverb>(); }, Reverb::kParamCount, 2 });

namespace ReverbTests {

constexpr float kRate = Orvessa::Test::EffectRig<Reverb>::kRate;

// Fully wet unless a test says otherwise.
struct ReverbRig : Orvessa::Test::EffectRig<Reverb>
{
    ReverbRig() { effect.SetParameterValue(Reverb::kWet, 1.0f); }
};

// The core alone on its mono input.
std::vector<float> RenderCore(float sampleRate, const std::vector<float>& input, DattorroCore& core)
{
    ModuleHarness harness(DattorroCore::kInputCount, 2, Orvessa::Test::kMeasureBlock);
    core.SetSampleRate(Orvessa::Test::kMeasureBlock, sampleRate);
    return Orvessa::Test::RenderThrough(core, harness, 0, 0, input);
}

// Seconds for the level to fall by 60 dB, from the slope of the backward-integrated energy
// between -5 and -25 dB.
double DecayTime(const std::vector<float>& left, const std::vector<float>& right, double sampleRate)
{
    std::vector<double> energy(left.size());
    double sum = 0.0;
    for (size_t n = left.size(); n-- > 0;)
    {
        sum += static_cast<double>(left[n]) * left[n] + static_cast<double>(right[n]) * right[n];
        energy[n] = sum;
    }
    double t5 = -1.0;
    double t25 = -1.0;
    for (size_t n = 0; n < energy.size(); ++n)
    {
        const double db = 10.0 * std::log10(energy[n] / energy[0]);
        if (t5 < 0.0 && db <= -5.0)
            t5 = static_cast<double>(n) / sampleRate;
        if (t25 < 0.0 && db <= -25.0)
            t25 = static_cast<double>(n) / sampleRate;
    }
    return t25 > t5 && t5 >= 0.0 ? 3.0 * (t25 - t5) : -1.0;
}

TEST(DattorroCore, LengthsScaleWithTheRateAndSizeAndLowRatesUseTheDesignRate)
{
    const int32_t nominal[] = { 142, 407, 379, 277, 908, 2656, 672, 1800, 4217, 3163, 4453, 3720, 266, 2974, 1913, 1996,
        1990, 187, 1066, 353, 3627, 1228, 2673, 2111, 335, 121 };
    DattorroCore core;
    core.SetSampleRate(64, DattorroCore::kDesignRate);
    for (uint32_t entry = 0; entry < DattorroCore::kLengthCount; ++entry)
        EXPECT_EQ(core.GetLength(entry), nominal[entry]) << entry;
    EXPECT_EQ(core.GetPredelayCapacity(), 5952 + 5);

    core.SetSampleRate(64, 44100.0f);
    EXPECT_EQ(core.GetLength(DattorroCore::kDiffuser1), 210);
    EXPECT_EQ(core.GetPredelayCapacity(), 8820 + 5);

    core.SetParameterPlainValue(DattorroCore::kSize, 0.5f);
    core.SetSampleRate(64, DattorroCore::kDesignRate);
    EXPECT_EQ(core.GetLength(DattorroCore::kTank2DelayA), 2226);

    // 8 kHz (and any rate up to 10 kHz) works as if at the design rate: the same samples out.
    const std::vector<float> noise = Orvessa::Test::Noise(6400, 7);
    for (float low : { 8000.0f, 0.0f, -5.0f })
    {
        DattorroCore a;
        DattorroCore b;
        ASSERT_EQ(RenderCore(low, noise, a), RenderCore(DattorroCore::kDesignRate, noise, b)) << low;
        EXPECT_EQ(a.GetWorkingRate(), DattorroCore::kDesignRate);
    }
}

TEST(DattorroCore, PredelayDelaysTheWholeResponse)
{
    const std::vector<float> impulse = Orvessa::Test::Impulse(12800);
    auto onset = [&](float seconds) {
        DattorroCore core;
        core.SetParameterPlainValue(DattorroCore::kPredelay, seconds);
        const std::vector<float> out = RenderCore(kRate, impulse, core);
        for (size_t n = 0; n < out.size(); ++n)
            if (out[n] != 0.0f)
                return static_cast<long>(n);
        return -1L;
    };
    const long direct = onset(0.0f);
    ASSERT_GT(direct, 0);
    for (float seconds : { 0.01f, 0.05f, 0.2f })
        EXPECT_EQ(onset(seconds) - direct, std::lround(std::floor(seconds * kRate))) << seconds;
}

TEST(Reverb, DecayTimeFollowsTheDecaySetting)
{
    // Energy falls by decay^2 per trip round both tank halves; the all-passes in the loop delay
    // by their lengths on average over frequency. At the design rate and size 1 the round trip
    // is 908 + 4217 + 2656 + 3163 + 672 + 4453 + 1800 + 3720 samples.
    const double roundTrip = 21589.0 / 29761.0;
    for (float decay : { 0.3f, 0.5f, 0.7f })
    {
        ReverbRig rig;
        rig.effect.SetParameterPlainValue(DattorroCore::kDecay, decay);
        rig.Start();
        const double expected = roundTrip * 60.0 / (-40.0 * std::log10(decay));
        rig.Run(Orvessa::Test::Impulse(static_cast<uint32_t>((0.8 * expected + 0.3) * kRate)));
        const double measured = DecayTime(rig.left, rig.right, kRate);
        EXPECT_NEAR(measured, expected, 0.15 * expected) << "decay " << decay;
    }
}

TEST(Reverb, TailEndsInExactZeros)
{
    ReverbRig rig;
    rig.effect.SetParameterPlainValue(DattorroCore::kDecay, 0.3f);
    rig.Start();
    rig.Run(Orvessa::Test::Noise(4800, 8));
    rig.Run(std::vector<float>(36 * 48000, 0.0f));
    ASSERT_GT(Orvessa::Test::Peak(rig.left), 0.01);
    for (size_t n = rig.left.size() - 48000; n < rig.left.size(); ++n)
        ASSERT_TRUE(rig.left[n] == 0.0f && rig.right[n] == 0.0f) << n;
}

TEST(Reverb, FreezeSustainsWithoutLossIgnoresInputAndReleasesAgain)
{
    const std::vector<float> burst = Orvessa::Test::Noise(4800, 3);
    const std::vector<float> loud = Orvessa::Test::Noise(3 * 48000, 11);
    auto render = [&](bool inputWhileFrozen) {
        auto rig = std::make_unique<ReverbRig>();
        rig->effect.SetParameterPlainValue(DattorroCore::kDecay, 0.5f);
        rig->Start();
        rig->Run(burst);
        rig->effect.SetParameterValue(DattorroCore::kFreeze, 1.0f);
        rig->Run(inputWhileFrozen ? loud : std::vector<float>(loud.size(), 0.0f));
        return rig;
    };
    const auto frozen = render(false);
    EXPECT_TRUE(frozen->effect.GetCore().IsFrozen());
    EXPECT_EQ(frozen->effect.GetCore().GetSmoothedDecay(), 1.0f);
    // Fully wet, the dry path's weight is cos of the single-precision half pi: about 4e-8.
    const auto fed = render(true);
    double leak = 0.0;
    for (size_t n = 0; n < fed->left.size(); ++n)
        leak = std::max(leak, std::fabs(static_cast<double>(fed->left[n]) - frozen->left[n]));
    EXPECT_LT(leak, 1e-6) << "input reaches a frozen tank";

    const std::vector<float>& out = frozen->left;
    const double early = Orvessa::Test::Rms(std::vector<float>(out.begin() + 48000, out.begin() + 96000));
    const double late = Orvessa::Test::Rms(std::vector<float>(out.end() - 48000, out.end()));
    ASSERT_GT(early, 1e-3);
    EXPECT_NEAR(20.0 * std::log10(late / early), 0.0, 1.0) << "a frozen tail keeps its level";

    frozen->effect.SetParameterValue(DattorroCore::kFreeze, 0.0f);
    frozen->left.clear();
    frozen->Run(std::vector<float>(2 * 48000, 0.0f));
    const double released = Orvessa::Test::Rms(std::vector<float>(frozen->left.end() - 24000, frozen->left.end()));
    EXPECT_LT(20.0 * std::log10(released / late), -10.0) << "released, the tail decays again";
}

TEST(Reverb, MidSideMixNarrowsTheWetPathToMono)
{
    const std::vector<float> impulse = Orvessa::Test::Impulse(24000);
    double previous = -2.0;
    for (float msMix : { 0.5f, 0.25f, 0.0f })
    {
        ReverbRig rig;
        rig.effect.SetParameterPlainValue(Reverb::kMSMix, msMix);
        rig.Start();
        rig.Run(impulse);
        const double correlation = Orvessa::Test::Correlation(rig.left, rig.right);
        if (msMix == 0.0f)
        {
            EXPECT_EQ(rig.left, rig.right);
        }
        if (msMix == 0.5f)
        {
            EXPECT_LT(std::fabs(correlation), 0.3) << "full width keeps the two taps apart";
        }
        EXPECT_GT(correlation, previous) << msMix;
        previous = correlation;
    }
}

TEST(Reverb, WetAndDryCrossfadeWithEqualPower)
{
    const std::vector<float> left = Orvessa::Test::Noise(9600, 5);
    const std::vector<float> right = Orvessa::Test::Noise(9600, 6);
    ReverbRig wetOnly;
    wetOnly.Start();
    wetOnly.Run(left, right);
    for (float wet : { 0.0f, 0.25f, 0.5f, 0.75f })
    {
        ReverbRig rig;
        rig.effect.SetParameterValue(Reverb::kWet, wet);
        rig.Start();
        rig.Run(left, right);
        const double theta = wet * 3.14159265358979 / 2.0;
        for (size_t n = 0; n < left.size(); ++n)
        {
            ASSERT_NEAR(rig.left[n], std::sin(theta) * wetOnly.left[n] + std::cos(theta) * left[n], 2e-6) << wet << " " << n;
            ASSERT_NEAR(rig.right[n], std::sin(theta) * wetOnly.right[n] + std::cos(theta) * right[n], 2e-6) << wet << " " << n;
        }
        if (wet == 0.0f)
        {
            EXPECT_EQ(rig.left, left) << "dry only passes the unfiltered input";
        }
    }
}

TEST(Reverb, OutputGainGlidesOncePerBlock)
{
    // 44100 Hz in 44-sample blocks: each block covers 1 - e^(-5 * 44 / (0.002 * 44100)) of the way.
    constexpr uint32_t kBlock = 44;
    Reverb reverb;
    reverb.SetParameterValue(Reverb::kWet, 0.0f);
    ModuleHarness harness(Reverb::kInputCount, 2, kBlock);
    reverb.SetSampleRate(kBlock, 44100.0f);
    harness.FillInput(0, 0.5f);
    harness.FillInput(1, 0.5f);
    harness.Render(reverb, kBlock);
    EXPECT_FLOAT_EQ(harness.Output(0)[0], 0.5f);
    reverb.SetParameterPlainValue(Reverb::kOutputGain, 20.0f);
    const double share = 1.0 - std::exp(-5.0 * kBlock / (0.002 * 44100.0));
    EXPECT_NEAR(share, 0.92, 0.01);
    harness.Render(reverb, kBlock);
    EXPECT_NEAR(harness.Output(0)[0], 0.5 * std::pow(10.0, 20.0 * share / 20.0), 1e-3);
    EXPECT_EQ(harness.Output(0)[kBlock - 1], harness.Output(0)[0]);
    for (int b = 0; b < 10; ++b)
        harness.Render(reverb, kBlock);
    EXPECT_NEAR(harness.Output(1)[0], 5.0f, 1e-4);
}

TEST(Reverb, StaysStableWithTheCutoffAboveHalfALowRate)
{
    // At 32 kHz a 20 kHz cutoff lies above the Nyquist frequency.
    Reverb reverb;
    reverb.SetParameterValue(Reverb::kLPBandWith, 1.0f);
    reverb.SetParameterValue(Reverb::kWet, 1.0f);
    ModuleHarness harness(Reverb::kInputCount, 2, Orvessa::Test::kMeasureBlock);
    reverb.SetSampleRate(Orvessa::Test::kMeasureBlock, 32000.0f);
    const std::vector<float> out = Orvessa::Test::RenderThrough(reverb, harness, 0, 0, Orvessa::Test::Noise(32000, 9));
    EXPECT_TRUE(Orvessa::Test::IsClean(out, 10.0f));
}

} // namespace ReverbTests
