// The ring modulator measured from rendered signals: the multiplier circuit's sidebands and its
// suppression of signal and carrier, its rest level, the DC blocker's response, the carrier
// frequency law with its sweep and limits, the crossfade and output gain of 4, the modulation
// inputs, and silence before preparation.

#include "engine/instrument/TarsynStereoRingMod.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/ParamNameWriter.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Orvessa::dsp::DCBlockerN;
using Orvessa::Processor::TarsynLfo;
using Orvessa::Processor::TarsynRingModMultiplier;
using Orvessa::Processor::TarsynStereoRingMod;
using Orvessa::Processor::TarsynVcaEnv;
using Orvessa::Test::ModuleHarness;
using RingMod = TarsynStereoRingMod;

TARSYN_REGISTER_MODULE_SWEEP(TarsynStereoRingMod,
    { "TarsynStereoRingMod", [] { return std::make_unique<TarsynStereoRingMod>(); }, TarsynStereoRingMod::kParamCount,
        2 });
TARSYN_REGISTER_MODULE_SWEEP(TarsynRingModMultiplier,
    { "TarsynRingModMultiplier", [] { return std::make_unique<TarsynRingModMultiplier>(); }, 1, 2 });
TARSYN_REGISTER_MODULE_SWEEP(DCBlockerN1, { "DCBlockerN<1>", [] { return std::make_unique<DCBlockerN<1>>(); }, 1, 1 });

namespace {

constexpr uint32_t kFrames = 64;

// The formulas of the parameters and the carrier law, written out again.
double SpeedHertz(double normalized)
{
    return 0.25 + 204.75 * std::expm1(7.8 * (1.0 - normalized)) / std::expm1(7.8);
}

double SweepSpan(double position)
{
    return std::expm1(4.2 - 4.2 * position) * 2893.68 / std::expm1(4.2) + 6.32;
}

double DepthFactor(double depth)
{
    return std::expm1(2.0 * depth) / std::expm1(2.0);
}

// The LFO's sine-like shape at a phase in cycles.
double CarrierShape(double phase)
{
    const double w = 2.0 * M_PI * phase;
    return 12.5 * std::atan(0.08 * std::sin(w) / (1.0 - 0.08 * std::cos(w)));
}

// Amplitude of the component at hertz over [start, start + length) of a signal.
double Amplitude(const std::vector<float>& signal, double sampleRate, double hertz, size_t start, size_t length)
{
    // A window past the rendered end has no amplitude: NaN fails every comparison.
    if (start + length > signal.size())
        return std::numeric_limits<double>::quiet_NaN();
    std::complex<double> sum = 0.0;
    for (size_t i = start; i < start + length; ++i)
        sum += static_cast<double>(signal[i]) * std::polar(1.0, -2.0 * M_PI * hertz * static_cast<double>(i) / sampleRate);
    return 2.0 * std::abs(sum) / static_cast<double>(length);
}

// The carrier's frequency in [start, end) of a ring-modulated probe sine: the output is shifted
// back down by the probe (in phase and in quadrature), the probe's harmonics are removed by two
// moving averages one probe period long, and the stronger of the two carrier copies is timed.
double CarrierFrequency(const std::vector<float>& out, double sampleRate, double probe, size_t start, size_t end)
{
    end = std::min(end, out.size());
    const size_t period = static_cast<size_t>(std::lround(sampleRate / probe));
    std::vector<double> inPhase(out.size()), quadrature(out.size());
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double angle = 2.0 * M_PI * probe * static_cast<double>(i) / sampleRate;
        inPhase[i] = out[i] * std::sin(angle);
        quadrature[i] = out[i] * std::cos(angle);
    }
    auto average = [period](std::vector<double>& x) {
        for (int pass = 0; pass < 2; ++pass)
        {
            std::vector<double> y(x.size(), 0.0);
            double sum = 0.0;
            for (size_t i = 0; i < x.size(); ++i)
            {
                sum += x[i];
                if (i >= period)
                    sum -= x[i - period];
                y[i] = sum / static_cast<double>(period);
            }
            x.swap(y);
        }
    };
    average(inPhase);
    average(quadrature);
    double energyI = 0.0, energyQ = 0.0;
    for (size_t i = start; i < end; ++i)
    {
        energyI += inPhase[i] * inPhase[i];
        energyQ += quadrature[i] * quadrature[i];
    }
    const std::vector<double>& carrier = energyI > energyQ ? inPhase : quadrature;
    std::vector<float> timed(carrier.begin(), carrier.end());
    return Orvessa::Test::CrossingFrequency(timed, sampleRate, 0.0, start, end);
}

// Renders the module block by block with the inputs a function gives per sample.
struct RingRig
{
    explicit RingRig(RingMod& module, float sampleRate = 48000.0f) : mModule(module), mSampleRate(sampleRate) {}

    void Prepare() { mModule.SetSampleRate(kFrames, mSampleRate); }

    // left(t) and right(t) in seconds; before(block) runs ahead of each block.
    void Run(double seconds, const std::function<float(double)>& left, const std::function<float(double)>& right,
        const std::function<void(size_t)>& before = {})
    {
        const size_t blocks = static_cast<size_t>(std::ceil(seconds * mSampleRate / kFrames));
        for (size_t b = 0; b < blocks; ++b)
        {
            if (before)
                before(b);
            for (uint32_t i = 0; i < kFrames; ++i)
            {
                const double t = static_cast<double>(mLeft.size() + i) / mSampleRate;
                mHarness.Input(0)[i] = left(t);
                mHarness.Input(1)[i] = right(t);
            }
            mDryLeft.insert(mDryLeft.end(), mHarness.Input(0), mHarness.Input(0) + kFrames);
            mDryRight.insert(mDryRight.end(), mHarness.Input(1), mHarness.Input(1) + kFrames);
            mHarness.Render(mModule, kFrames);
            mLeft.insert(mLeft.end(), mHarness.Output(0), mHarness.Output(0) + kFrames);
            mRight.insert(mRight.end(), mHarness.Output(1), mHarness.Output(1) + kFrames);
        }
    }

    void Run(double seconds, float dc) { Run(seconds, [dc](double) { return dc; }, [dc](double) { return dc; }); }

    // The same probe sine, eight samples per period, into both channels.
    void Probe(double seconds)
    {
        const double hertz = ProbeHertz();
        auto probe = [hertz](double t) { return static_cast<float>(0.25 * std::sin(2.0 * M_PI * hertz * t)); };
        Run(seconds, probe, probe);
    }
    double ProbeHertz() const { return mSampleRate / 8.0; }

    double Carrier(double from, double to, bool right = false) const
    {
        return CarrierFrequency(right ? mRight : mLeft, mSampleRate, ProbeHertz(), At(from), At(to));
    }

    size_t At(double seconds) const { return static_cast<size_t>(seconds * mSampleRate); }

    RingMod& mModule;
    float mSampleRate;
    ModuleHarness mHarness { RingMod::kInputCount, 2, kFrames };
    std::vector<float> mDryLeft, mDryRight, mLeft, mRight;
};

// Fully ring-modulated, no sweep, the carrier at hertz.
void SetWetCarrier(RingMod& module, float hertz)
{
    module.SetParameterValue(RingMod::kAmount, 0.0f); // plain 1
    module.SetParameterValue(RingMod::kDepth, 1.0f);  // plain 0
    module.SetParameterPlainValue(RingMod::kSpeed, hertz);
}

void Gate(RingMod& module)
{
    module.SetParameterValue(RingMod::kEnvelopeGate, 0.0f);
    module.SetParameterValue(RingMod::kEnvelopeGate, 1.0f);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Layout

TEST(TarsynStereoRingMod, ParameterLayoutNamesAndStartValues)
{
    RingMod module;
    ASSERT_EQ(module.GetParameterCount(), 38u);
    ASSERT_EQ(module.GetOwnParameterStart(), 35u);
    EXPECT_EQ(module.mNumInputs, 7u);
    EXPECT_EQ(module.mNumOutputs, 2u);

    const struct
    {
        uint32_t index;
        const char* name;
    } names[] = {
        { 0, "RingMod_RingModLeft_" },
        { 1, "RingMod_RingModRight_" },
        { 2, "RingMod_Lfo_Mode" },
        { 4, "RingMod_Lfo_RateUnSynced" },
        { 16, "RingMod_Lfo_Waveform" },
        { 17, "RingMod_Attack" },
        { 24, "RingMod_GateIn" },
        { 32, "RingMod___EnvReleaseDispersion" },
        { 33, "RingMod_DCBlockerL_ConfCutoff" },
        { 34, "RingMod_DCBlockerR_ConfCutoff" },
        { 35, "RingMod_Depth" },
        { 36, "RingMod_Amount" },
        { 37, "RingMod_Speed" },
    };
    for (const auto& n : names)
        EXPECT_EQ(TestSupport::ParameterNameOf(module, n.index), n.name) << n.index;
    EXPECT_EQ(RingMod::kEnvelopeGate, 24u);
    for (uint32_t own : { RingMod::kDepth, RingMod::kAmount, RingMod::kSpeed })
        EXPECT_TRUE(module.mLinks[own - 35].empty());

    // Before any write: normalized 0 and the low end of each range.
    for (uint32_t own : { RingMod::kDepth, RingMod::kAmount, RingMod::kSpeed })
        EXPECT_EQ(module.GetParameterValue(own), 0.0f);
    EXPECT_EQ(module.GetParameterRecord(RingMod::kDepth)->GetPlainValue(), 0.0f);
    EXPECT_EQ(module.GetParameterRecord(RingMod::kAmount)->GetPlainValue(), 0.0f);
    EXPECT_EQ(module.GetParameterRecord(RingMod::kSpeed)->GetPlainValue(), 0.25f);
    EXPECT_EQ(module.GetParameterRecord(RingMod::kLeftCutoff)->GetPlainValue(), 2.0f);
    EXPECT_EQ(module.GetParameterRecord(RingMod::kRightCutoff)->GetPlainValue(), 2.0f);
    EXPECT_EQ(module.Carrier().GetParameterPlainValue(TarsynLfo::kWaveform), 5.0f);
    EXPECT_EQ(module.Carrier().GetParameterValue(TarsynLfo::kGateIn), 1.0f);
    EXPECT_EQ(module.Carrier().GetParameterValue(TarsynLfo::kControlRate), 0.0f);
    EXPECT_EQ(module.Carrier().GetParameterPlainValue(TarsynLfo::kMode), 2.0f);
    EXPECT_EQ(module.SweepEnvelope().GetParameterPlainValue(TarsynVcaEnv::kSustain), 0.0f);
    EXPECT_EQ(module.SweepEnvelope().GetParameterValue(TarsynVcaEnv::kControlRate), 1.0f);
    EXPECT_EQ(module.SweepEnvelope().GetParameterPlainValue(TarsynVcaEnv::kEnvelopeMode), 2.0f);
}

TEST(TarsynStereoRingMod, ParameterMappingsFollowTheirFormulas)
{
    RingMod module;
    auto plain = [&](uint32_t index, float normalized) {
        module.SetParameterValue(index, normalized);
        return static_cast<double>(module.GetParameterRecord(index)->GetPlainValue());
    };
    for (double x : { 0.0, 0.2, 0.5, 0.9, 1.0 })
    {
        const float n = static_cast<float>(x);
        EXPECT_NEAR(plain(RingMod::kDepth, n), 1.0 - x, 1e-6) << x;
        EXPECT_NEAR(plain(RingMod::kAmount, n), 1.0 - x, 1e-6) << x;
        EXPECT_NEAR(plain(RingMod::kSpeed, n), SpeedHertz(x), 1e-4 * SpeedHertz(x)) << x;
        // The carrier's rate runs down from 2900 Hz.
        EXPECT_NEAR(plain(RingMod::kLfoFirst + TarsynLfo::kRateUnSynced, n), 0.25 + 2899.75 * (1.0 - x), 1e-3) << x;
        // Sweep attack 0.003 to 3 s and decay 0.007 to 4.5 s, both reversed exponentials.
        EXPECT_NEAR(plain(RingMod::kEnvelopeFirst + TarsynVcaEnv::kAttack, n),
            0.003 + 2.997 * std::expm1(7.0 * (1.0 - x)) / std::expm1(7.0), 2e-6 * 3.0) << x;
        EXPECT_NEAR(plain(RingMod::kEnvelopeFirst + TarsynVcaEnv::kDecay, n),
            0.007 + 4.493 * std::expm1(8.0 * (1.0 - x)) / std::expm1(8.0), 2e-6 * 4.5) << x;
        EXPECT_NEAR(plain(RingMod::kLeftCutoff, n), 1.0 + 19.0 * x, 1e-5) << x;
    }
}

// ---------------------------------------------------------------------------------------------
// Multiplier circuit

namespace {

// The multiplier on its own: signal and carrier given per sample.
std::vector<float> RenderMultiplier(float sampleRate, double seconds, const std::function<float(double)>& signal,
    const std::function<float(double)>& carrier)
{
    TarsynRingModMultiplier multiplier;
    multiplier.SetSampleRate(kFrames, sampleRate);
    ModuleHarness harness(2, 1, kFrames);
    std::vector<float> out;
    const size_t blocks = static_cast<size_t>(std::ceil(seconds * sampleRate / kFrames));
    for (size_t b = 0; b < blocks; ++b)
    {
        for (uint32_t i = 0; i < kFrames; ++i)
        {
            const double t = static_cast<double>(out.size() + i) / sampleRate;
            harness.Input(0)[i] = signal(t);
            harness.Input(1)[i] = carrier(t);
        }
        harness.Render(multiplier, kFrames);
        out.insert(out.end(), harness.Output(0), harness.Output(0) + kFrames);
    }
    return out;
}

} // namespace

TEST(TarsynRingModMultiplier, GivesSumAndDifferenceAndSuppressesSignalAndCarrier)
{
    // 440 Hz at 0.25 times the carrier shape at 100 Hz: 96 kHz runs the circuit directly, the
    // other rates oversampled.
    for (float rate : { 96000.0f, 44100.0f, 48000.0f })
    {
        SCOPED_TRACE(rate);
        const std::vector<float> out = RenderMultiplier(
            rate, 0.6, [](double t) { return static_cast<float>(0.25 * std::sin(2.0 * M_PI * 440.0 * t)); },
            [](double t) { return static_cast<float>(CarrierShape(100.0 * t)); });
        // Half a second after a settling tenth, a whole number of periods of every tone.
        const size_t start = static_cast<size_t>(0.1 * rate);
        const size_t length = static_cast<size_t>(0.5 * rate);
        const double difference = Amplitude(out, rate, 340.0, start, length);
        const double sum = Amplitude(out, rate, 540.0, start, length);
        EXPECT_NEAR(difference, 0.2, 0.03);
        EXPECT_NEAR(sum, 0.2, 0.03);
        EXPECT_LT(Amplitude(out, rate, 440.0, start, length), 0.001);
        // Without oversampling the carrier stays below 1e-4; the oversampling filters let a
        // little more through.
        EXPECT_LT(Amplitude(out, rate, 100.0, start, length), rate >= 88200.0f ? 0.0001 : 0.0005);
    }
}

TEST(TarsynRingModMultiplier, StartsAtItsRestLevelWithoutATransient)
{
    // At rest the output is a few microvolts from the first sample on (a sixth state starting at
    // 0 would begin near -52 and decay slowly).
    for (float rate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        SCOPED_TRACE(rate);
        const std::vector<float> out = RenderMultiplier(rate, 0.05, [](double) { return 0.0f; }, [](double) { return 0.0f; });
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_LT(std::fabs(out[i]), 1e-5f) << i;
    }
}

TEST(TarsynRingModMultiplier, OversamplesBelow88200Hertz)
{
    const struct
    {
        float rate;
        int32_t factor;
    } cases[] = { { 44100.0f, 2 }, { 88199.0f, 2 }, { 88200.0f, 1 }, { 384000.0f, 1 } };
    for (const auto& c : cases)
    {
        TarsynRingModMultiplier multiplier;
        multiplier.SetSampleRate(kFrames, c.rate);
        EXPECT_EQ(multiplier.GetOversamplingFactor(), c.factor) << c.rate;
    }
}

// ---------------------------------------------------------------------------------------------
// DC blocker

TEST(DCBlockerN, StepResponseIsTheBilinearHighPass)
{
    // A unit step gives y[n] = r / (r + 1) * ((r - 1) / (r + 1))^n, r = 2 fs / (2 pi fc).
    for (float cutoff : { 2.0f, 20.0f, 1.0f })
    {
        DCBlockerN<1> blocker;
        blocker.SetParameterPlainValue(0, cutoff);
        blocker.SetSampleRate(kFrames, 48000.0f);
        ModuleHarness harness(1, 1, kFrames);
        harness.FillInput(0, 1.0f);
        const double r = 2.0 * 48000.0 / (2.0 * M_PI * cutoff);
        size_t n = 0;
        for (int b = 0; b < 20; ++b)
        {
            harness.Render(blocker, kFrames);
            for (uint32_t i = 0; i < kFrames; ++i, ++n)
            {
                const double expected = r / (r + 1.0) * std::pow((r - 1.0) / (r + 1.0), static_cast<double>(n));
                // Single-precision coefficients: the error grows with n.
                ASSERT_NEAR(harness.Output(0)[i], expected, 2e-4) << "cutoff " << cutoff << " sample " << n;
            }
        }
    }
}

TEST(DCBlockerN, CornerIsThreeDecibelsDown)
{
    DCBlockerN<1> blocker;
    const float rate = 4000.0f;
    blocker.SetSampleRate(kFrames, rate);
    ModuleHarness harness(1, 1, kFrames);
    std::vector<float> out;
    for (size_t n = 0; n < static_cast<size_t>(6.0 * rate); n += kFrames)
    {
        for (uint32_t i = 0; i < kFrames; ++i)
            harness.Input(0)[i] = static_cast<float>(std::sin(2.0 * M_PI * 2.0 * static_cast<double>(n + i) / rate));
        harness.Render(blocker, kFrames);
        out.insert(out.end(), harness.Output(0), harness.Output(0) + kFrames);
    }
    EXPECT_NEAR(Amplitude(out, rate, 2.0, static_cast<size_t>(2.0 * rate), static_cast<size_t>(4.0 * rate)),
        std::sqrt(0.5), 0.01);
}

TEST(DCBlockerN, ACutoffChangeClearsTheStateAtTheNextBlock)
{
    DCBlockerN<1> blocker;
    blocker.SetSampleRate(kFrames, 48000.0f);
    ModuleHarness harness(1, 1, kFrames);
    harness.FillInput(0, 1.0f);
    harness.Render(blocker, kFrames);
    harness.Render(blocker, kFrames);
    blocker.SetParameterPlainValue(0, 20.0f);
    harness.Render(blocker, kFrames);
    // The step starts afresh through the new corner.
    const double r = 2.0 * 48000.0 / (2.0 * M_PI * 20.0);
    EXPECT_NEAR(harness.Output(0)[0], r / (r + 1.0), 1e-6);
}

// ---------------------------------------------------------------------------------------------
// The module

TEST(TarsynStereoRingMod, AmountAtZeroIsFourTimesTheDryInputExactly)
{
    RingMod module;
    module.SetParameterValue(RingMod::kAmount, 1.0f); // plain 0
    module.SetParameterValue(RingMod::kDepth, 0.0f);
    RingRig rig(module);
    rig.Prepare();
    Gate(module);
    rig.Run(0.2, [](double t) { return static_cast<float>(0.3 * std::sin(2.0 * M_PI * 440.0 * t)); },
        [](double t) { return static_cast<float>(-0.7 * std::sin(2.0 * M_PI * 97.0 * t)); });
    for (size_t i = 0; i < rig.mLeft.size(); ++i)
    {
        ASSERT_EQ(rig.mLeft[i], 4.0f * rig.mDryLeft[i]) << i;
        ASSERT_EQ(rig.mRight[i], 4.0f * rig.mDryRight[i]) << i;
    }
}

TEST(TarsynStereoRingMod, AmountAtOneIsFourTimesTheBlockedMultiplierOutput)
{
    // The same chain built by hand: carrier LFO, multiplier, DC blocker.
    const float rate = 48000.0f;
    const float hertz = 123.0f;
    RingMod module;
    SetWetCarrier(module, hertz);
    RingRig rig(module, rate);
    rig.Prepare();
    auto left = [](double t) { return static_cast<float>(0.25 * std::sin(2.0 * M_PI * 440.0 * t) + 0.1); };
    auto right = [](double t) { return static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * t)); };
    rig.Run(0.3, left, right);

    TarsynLfo lfo;
    lfo.SetParameterContinuous(TarsynLfo::kRateUnSynced, Orvessa::MappingTools::kCodeLinear, false, 0.0f, 3000.0f,
        0.0f, 0.0f);
    lfo.SetParameterPlainValue(TarsynLfo::kRateUnSynced, hertz);
    lfo.SetParameterPlainValue(TarsynLfo::kWaveform, 5.0f);
    lfo.SetParameterValue(TarsynLfo::kControlRate, 0.0f);
    lfo.SetParameterPlainValue(TarsynLfo::kMode, 2.0f);
    TarsynRingModMultiplier multiplierL, multiplierR;
    DCBlockerN<1> blockerL, blockerR;
    for (Orvessa::dsp::Module* m : std::initializer_list<Orvessa::dsp::Module*> { &lfo, &multiplierL, &multiplierR,
             &blockerL, &blockerR })
        m->SetSampleRate(kFrames, rate);
    ModuleHarness carrier(2, 1, kFrames), multiplyL(2, 1, kFrames), multiplyR(2, 1, kFrames);
    ModuleHarness blockL(1, 1, kFrames), blockR(1, 1, kFrames);
    for (size_t b = 0; b * kFrames < rig.mLeft.size(); ++b)
    {
        carrier.Render(lfo, kFrames);
        std::copy(carrier.Output(0), carrier.Output(0) + kFrames, multiplyL.Input(1));
        std::copy(carrier.Output(0), carrier.Output(0) + kFrames, multiplyR.Input(1));
        std::copy(rig.mDryLeft.begin() + b * kFrames, rig.mDryLeft.begin() + (b + 1) * kFrames, multiplyL.Input(0));
        std::copy(rig.mDryRight.begin() + b * kFrames, rig.mDryRight.begin() + (b + 1) * kFrames, multiplyR.Input(0));
        multiplyL.Render(multiplierL, kFrames);
        multiplyR.Render(multiplierR, kFrames);
        std::copy(multiplyL.Output(0), multiplyL.Output(0) + kFrames, blockL.Input(0));
        std::copy(multiplyR.Output(0), multiplyR.Output(0) + kFrames, blockR.Input(0));
        blockL.Render(blockerL, kFrames);
        blockR.Render(blockerR, kFrames);
        for (uint32_t i = 0; i < kFrames; ++i)
        {
            const size_t n = b * kFrames + i;
            ASSERT_NEAR(rig.mLeft[n], 4.0f * blockL.Output(0)[i], 1e-5f) << n;
            ASSERT_NEAR(rig.mRight[n], 4.0f * blockR.Output(0)[i], 1e-5f) << n;
        }
    }
}

TEST(TarsynStereoRingMod, OpeningAfterADryStretchRingModulatesWithoutABurst)
{
    // Dry for a second while the voices play: the multipliers rest. Opened, they must pick up
    // from rest, not from whatever they held when they stopped.
    const float rate = 48000.0f;
    RingMod module;
    SetWetCarrier(module, 100.0f);
    module.SetParameterValue(RingMod::kAmount, 1.0f); // plain 0
    RingRig rig(module, rate);
    rig.Prepare();
    const auto voices = [](double t) { return static_cast<float>(0.25 * std::sin(2.0 * M_PI * 440.0 * t)); };
    rig.Run(0.5, voices, voices);
    rig.Run(1.0, [](double) { return 0.0f; }, [](double) { return 0.0f; });
    for (size_t i = 0; i < rig.mLeft.size(); ++i)
        ASSERT_EQ(rig.mLeft[i], 4.0f * rig.mDryLeft[i]) << i;

    const size_t opened = rig.mLeft.size();
    module.SetParameterValue(RingMod::kAmount, 0.0f); // plain 1
    rig.Run(2.5, voices, voices);
    const size_t settled = opened + rig.At(2.0);
    for (const std::vector<float>* out : { &rig.mLeft, &rig.mRight })
    {
        EXPECT_NEAR(Amplitude(*out, rate, 340.0, settled, rig.At(0.5)), 0.8, 0.12);
        EXPECT_NEAR(Amplitude(*out, rate, 540.0, settled, rig.At(0.5)), 0.8, 0.12);
        // Four times the input's peak bounds the crossfade of two signals of the input's size.
        const float peak = *std::max_element(out->begin() + static_cast<std::ptrdiff_t>(opened), out->end(),
            [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_LT(std::fabs(peak), 1.6f);
    }
}

TEST(TarsynStereoRingMod, RingModulatesTheVoiceSum)
{
    const float rate = 48000.0f;
    RingMod module;
    SetWetCarrier(module, 100.0f);
    RingRig rig(module, rate);
    rig.Prepare();
    rig.Run(0.7, [](double t) { return static_cast<float>(0.25 * std::sin(2.0 * M_PI * 440.0 * t)); },
        [](double t) { return static_cast<float>(0.25 * std::sin(2.0 * M_PI * 440.0 * t)); });
    const size_t start = rig.At(0.2);
    const size_t length = rig.At(0.5);
    for (const std::vector<float>* out : { &rig.mLeft, &rig.mRight })
    {
        // The multiplier's 0.2 per sideband, times 4.
        EXPECT_NEAR(Amplitude(*out, rate, 340.0, start, length), 0.8, 0.12);
        EXPECT_NEAR(Amplitude(*out, rate, 540.0, start, length), 0.8, 0.12);
        EXPECT_LT(Amplitude(*out, rate, 440.0, start, length), 0.004);
        EXPECT_LT(Amplitude(*out, rate, 100.0, start, length), 0.0004);
    }
}

TEST(TarsynStereoRingMod, CarrierIsTheSpeedWhenDepthIsZero)
{
    const struct
    {
        float speed;      // normalized
        float modulation; // on the speed input, 0 = inactive
    } cases[] = { { 0.0f, 0.0f }, { 0.15f, 0.0f }, { 0.3f, 0.0f }, { 0.4f, -0.2f }, { 0.05f, 0.1f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " modulation " << c.modulation);
        RingMod module;
        module.SetParameterValue(RingMod::kAmount, 0.0f);
        module.SetParameterValue(RingMod::kDepth, 1.0f);
        module.SetParameterValue(RingMod::kSpeed, c.speed);
        RingRig rig(module, 48000.0f);
        if (c.modulation != 0.0f)
        {
            rig.mHarness.FillInput(RingMod::kSpeedInput, c.modulation);
            rig.mHarness.SetInputActive(RingMod::kSpeedInput, true);
        }
        rig.Prepare();
        Gate(module); // no sweep at depth 0, gated or not
        // A reset takes the speed at once; a modulation glides in over blocks.
        const double settle = c.modulation != 0.0f ? 1.6 : 0.1;
        rig.Probe(settle + 0.4);
        const double expected = SpeedHertz(c.speed + c.modulation);
        EXPECT_NEAR(rig.Carrier(settle, settle + 0.4), expected, 0.002 * expected);
        EXPECT_NEAR(rig.Carrier(settle, settle + 0.4, true), expected, 0.002 * expected);
    }
}

TEST(TarsynStereoRingMod, KeyStrikeSweepsTheCarrierUpAndBack)
{
    // Depth and speed set the sweep's height: S + depth factor x span x envelope, the envelope
    // near 1 just after its 3 ms attack and back to 0 after its 7 ms decay.
    const struct
    {
        float depth;      // normalized (plain = 1 - normalized)
        float depthInput; // on the depth input, 0 = inactive
        float speed;
    } cases[] = { { 0.0f, 0.0f, 0.2f }, { 0.5f, 0.0f, 0.2f }, { 0.0f, 0.0f, 0.3f }, { 1.0f, -0.75f, 0.2f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " input " << c.depthInput << " speed " << c.speed);
        const float rate = 48000.0f;
        RingMod module;
        module.SetParameterValue(RingMod::kAmount, 0.0f);
        module.SetParameterValue(RingMod::kDepth, c.depth);
        module.SetParameterValue(RingMod::kSpeed, c.speed);
        module.SetParameterValue(RingMod::kEnvelopeFirst + TarsynVcaEnv::kAttack, 1.0f); // 3 ms
        module.SetParameterValue(RingMod::kEnvelopeFirst + TarsynVcaEnv::kDecay, 0.0f);  // 4.5 s
        RingRig rig(module, rate);
        if (c.depthInput != 0.0f)
        {
            rig.mHarness.FillInput(RingMod::kDepthInput, c.depthInput);
            rig.mHarness.SetInputActive(RingMod::kDepthInput, true);
        }
        rig.Prepare();
        // Depth modulation glides in over blocks before the key is struck.
        rig.Probe(0.5);
        const double speed = SpeedHertz(c.speed);
        EXPECT_NEAR(rig.Carrier(0.3, 0.5), speed, 0.002 * speed) << "before the key";

        Gate(module);
        rig.Probe(0.06);
        const double depth = 1.0 - std::clamp(c.depth + c.depthInput, 0.0f, 1.0f);
        const double peak = speed + DepthFactor(depth) * SweepSpan(c.speed);
        // 10 to 30 ms after the strike the decay has taken less than 4 % off.
        const double measured = rig.Carrier(0.51, 0.53);
        EXPECT_LT(measured, peak * 1.003);
        EXPECT_GT(measured, speed + 0.95 * (peak - speed));

        // A short decay brings it back.
        module.SetParameterValue(RingMod::kEnvelopeFirst + TarsynVcaEnv::kDecay, 1.0f);
        Gate(module);
        rig.Probe(0.3);
        EXPECT_NEAR(rig.Carrier(0.7, 0.86), speed, 0.002 * speed) << "after the decay";
    }
}

TEST(TarsynStereoRingMod, EnvelopeTimesFollowTheirInputs)
{
    // Both times at their slow ends (3 s attack, 4.5 s decay); input 2 shortens the attack to
    // 3 ms, input 3 the decay to 7 ms. The carrier shows where the sweep stands.
    const struct
    {
        float attackInput; // 0 = inactive
        float decayInput;
        double from, to;   // seconds after the key
        bool high;         // near the top of the sweep, else near the speed
    } cases[] = {
        { 0.0f, 0.0f, 0.01, 0.03, false }, // still early in a 3 s attack
        { 1.0f, 0.0f, 0.01, 0.03, true },
        { 1.0f, 0.0f, 0.1, 0.14, true },   // a 4.5 s decay has hardly begun
        { 1.0f, 1.0f, 0.1, 0.14, false },  // a 7 ms decay is over
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "attack input " << c.attackInput << " decay input " << c.decayInput);
        const float rate = 48000.0f;
        RingMod module;
        module.SetParameterValue(RingMod::kAmount, 0.0f);
        module.SetParameterValue(RingMod::kDepth, 0.0f);
        module.SetParameterValue(RingMod::kSpeed, 0.2f);
        // Written, so that the plain values follow (before any write they are the low ends).
        module.SetParameterValue(RingMod::kEnvelopeFirst + TarsynVcaEnv::kAttack, 0.0f);
        module.SetParameterValue(RingMod::kEnvelopeFirst + TarsynVcaEnv::kDecay, 0.0f);
        RingRig rig(module, rate);
        for (auto [input, value] : { std::pair { RingMod::kAttackInput, c.attackInput },
                 std::pair { RingMod::kDecayInput, c.decayInput } })
        {
            rig.mHarness.FillInput(input, value);
            rig.mHarness.SetInputActive(input, value != 0.0f);
        }
        rig.Prepare();
        Gate(module);
        rig.Probe(c.to);
        const double speed = SpeedHertz(0.2);
        const double sweep = SweepSpan(0.2);
        const double measured = rig.Carrier(c.from, c.to);
        if (c.high)
            EXPECT_GT(measured, speed + 0.5 * sweep);
        else
            EXPECT_LT(measured, speed + 0.1 * sweep);
    }
}

TEST(TarsynStereoRingMod, CarrierNeverLeavesItsRange)
{
    // The fastest speed and the full sweep would reach 3105 Hz: the carrier stops at 2240.
    const float rate = 96000.0f;
    RingMod module;
    module.SetParameterValue(RingMod::kAmount, 0.0f);
    module.SetParameterValue(RingMod::kDepth, 0.0f);
    module.SetParameterValue(RingMod::kSpeed, 0.0f);
    module.SetParameterValue(RingMod::kEnvelopeFirst + TarsynVcaEnv::kAttack, 1.0f);
    module.SetParameterValue(RingMod::kEnvelopeFirst + TarsynVcaEnv::kDecay, 0.0f);
    RingRig rig(module, rate);
    rig.Prepare();
    Gate(module);
    rig.Probe(0.05);
    EXPECT_NEAR(rig.Carrier(0.01, 0.05), 2240.0, 2.0);

    // Speed and its modulation both at their slow ends: 0.25 Hz, the lowest.
    RingMod slow;
    slow.SetParameterValue(RingMod::kDepth, 1.0f);
    slow.SetParameterValue(RingMod::kSpeed, 1.0f);
    RingRig slowRig(slow, rate);
    slowRig.mHarness.FillInput(RingMod::kSpeedInput, 1.0f);
    slowRig.mHarness.SetInputActive(RingMod::kSpeedInput, true);
    slowRig.Prepare();
    slowRig.Run(0.01, 0.0f);
    EXPECT_EQ(slow.GetCarrierFrequency(), 0.25f);

    // Plain values written out of every range keep the carrier inside it and the output clean.
    const float wild[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), 1e30f, -1e30f };
    for (float value : wild)
    {
        RingMod module2;
        for (uint32_t index : { RingMod::kDepth, RingMod::kAmount, RingMod::kSpeed, RingMod::kLeftCutoff,
                 RingMod::kRightCutoff })
            module2.SetParameterPlainValue(index, value);
        RingRig rig2(module2, 44100.0f);
        rig2.Prepare();
        Gate(module2);
        rig2.Run(0.05, [](double t) { return static_cast<float>(std::sin(2.0 * M_PI * 440.0 * t)); },
            [](double) { return 1.0f; });
        EXPECT_GE(module2.GetCarrierFrequency(), 0.25f) << value;
        EXPECT_LE(module2.GetCarrierFrequency(), 2240.0f) << value;
        for (size_t i = 0; i < rig2.mLeft.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(rig2.mLeft[i]) && std::isfinite(rig2.mRight[i])) << value << " at " << i;
            ASSERT_FALSE(rig2.mLeft[i] != 0.0f && std::fabs(rig2.mLeft[i]) < 1.17549435e-38f) << value;
        }
    }
}

TEST(TarsynStereoRingMod, AmountGlidesPerFrameWithItsTimeConstant)
{
    // With the carrier silent (the input shape with nothing connected) the ring-modulated path
    // is close to 0, so the output shows the crossfade: 4 x dry x (1 - m).
    const float rate = 48000.0f;
    RingMod module;
    module.SetParameterValue(RingMod::kAmount, 1.0f); // plain 0
    module.SetParameterPlainValue(RingMod::kLfoFirst + TarsynLfo::kWaveform, 1.0f);
    RingRig rig(module, rate);
    rig.Prepare();
    rig.Run(1.0, 0.25f);
    EXPECT_EQ(rig.mLeft.back(), 1.0f);

    const size_t changed = rig.mLeft.size();
    module.SetParameterValue(RingMod::kAmount, 0.0f); // plain 1
    rig.Run(0.5, 0.25f);
    const double a = std::exp(-5.0 / (0.2 * rate));
    for (size_t k = 0; changed + k < rig.mLeft.size(); ++k)
        ASSERT_NEAR(rig.mLeft[changed + k], std::pow(a, static_cast<double>(k + 1)), 2e-3) << k;

    // The amount input crossfades the same way: back to dry.
    rig.mHarness.FillInput(RingMod::kAmountInput, 1.0f);
    rig.mHarness.SetInputActive(RingMod::kAmountInput, true);
    rig.Run(1.5, 0.25f);
    EXPECT_NEAR(rig.mLeft.back(), 1.0f, 1e-3f);
}

TEST(TarsynStereoRingMod, SilentBeforePreparationAndForOversizedBlocks)
{
    RingMod module;
    ModuleHarness harness(RingMod::kInputCount, 2, 2 * kFrames);
    harness.FillInput(0, 0.5f);
    harness.FillInput(1, -0.5f);
    for (uint32_t o = 0; o < 2; ++o)
        std::fill(harness.Output(o), harness.Output(o) + 2 * kFrames, 7.0f);
    harness.Render(module, kFrames);
    for (uint32_t o = 0; o < 2; ++o)
        for (uint32_t i = 0; i < kFrames; ++i)
            ASSERT_EQ(harness.Output(o)[i], 0.0f);

    module.SetSampleRate(kFrames, 48000.0f);
    harness.Render(module, 2 * kFrames);
    for (uint32_t o = 0; o < 2; ++o)
        for (uint32_t i = 0; i < 2 * kFrames; ++i)
            ASSERT_EQ(harness.Output(o)[i], 0.0f);

    // The members on their own, too.
    TarsynRingModMultiplier multiplier;
    DCBlockerN<1> blocker;
    ModuleHarness two(2, 1, kFrames), one(1, 1, kFrames);
    for (ModuleHarness* h : { &two, &one })
    {
        h->FillInput(0, 0.5f);
        std::fill(h->Output(0), h->Output(0) + kFrames, 7.0f);
    }
    two.Render(multiplier, kFrames);
    one.Render(blocker, kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
    {
        ASSERT_EQ(two.Output(0)[i], 0.0f);
        ASSERT_EQ(one.Output(0)[i], 0.0f);
    }
}
