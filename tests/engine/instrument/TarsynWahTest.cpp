// The wah circuit measured from what it renders: the resonant sweep of the pedal, the input
// node when the wah node is not selected, the pedal smoothing and a double-precision model of
// the circuit's equations.

#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"

#include "engine/instrument/TarsynWah.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using Orvessa::Processor::TarsynWah;
using namespace Orvessa::Test;

TARSYN_REGISTER_MODULE_SWEEP(TarsynWah, { "TarsynWah", [] { return std::make_unique<TarsynWah>(); }, 2, 1 });

namespace {

// The circuit's equations, written out separately from the module: coefficients in the
// precision C, the per-sample recursion in double precision.
template <typename C>
struct WahModelT
{
    C ks = 0, K = 0, m[13] = {}, r[12] = {};
    double s[4] = {}, h[4] = {};
    C u = 0;
    bool first = true;

    WahModelT(C M, C fs)
    {
        ks = C(0.005) * fs / (M + C(0.005) * fs);
        const C G3 = 1 / (C(0.0001) + C(5.61e-08) * fs);
        const C G5 = 1 / (C(0.00019998578) + C(1.7000001e-06) * fs);
        const C G2 = C(9.999644e-05) * G3 + C(1.7782162e-05);
        const C G4 = C(-119.64709) * G2 + C(0.011964709) * G3;
        K = C(1.7) * fs;
        m[1] = C(-1.394e-08) * fs;
        m[2] = C(0.0001) * G3;
        m[3] = C(56234.133) * G4;
        m[4] = C(-56234.133) * G4;
        m[5] = C(-1.7e-05) * fs;
        m[6] = C(-1.7e-05) * fs - C(0.0002);
        m[7] = C(3.3e-08) * G3;
        m[8] = C(1.4051693e-10) * G3;
        m[9] = C(1.7000001e-06) * fs * G5;
        m[10] = C(1e-06) * G5;
        m[11] = C(-56234.133) * G2;
        m[12] = C(-0.0018556605) * G3;
    }

    void Pedal(C t)
    {
        if (first)
            u = t;
        else if (t != u)
        {
            C diff = (u - t) * ks;
            if (diff * diff < C(1.0000001e-06))
                diff = 0;
            u = t + diff;
        }
        first = false;
        const C rp = 1 / (C(100000) - C(98000) * u);
        const C a = -1 / (m[1] - rp);
        const C b = rp * a;
        const C c = C(0.9999644) * b + C(1.7782162e-05);
        const C d = -1 / ((c * m[4] + b * m[3]) * C(-0.9999645) - C(0.0023276578));
        const C e = -1 / (C(9.999999e-09) * d + m[6]);
        r[1] = C(0.0001) * d;
        r[2] = -m[5] * e;
        r[3] = C(1e-05) * e;
        r[4] = C(8.2e-09) * a;
        r[5] = (C(8.2e-09) * a * m[3] + m[4] * C(8.199708e-09) * a) * d;
        r[6] = r[5] * C(0.0001) * e;
        r[7] = m[8] * d;
        r[8] = r[7] * e * C(0.0001);
        r[9] = C(-0.9999645) * b;
        r[10] = C(56232.137) * c;
        r[11] = C(-0.00046110345) * a;
    }

    double Step(double x, bool wahNode)
    {
        double p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = double(K) * s[k] + 0.7 * h[k];
        const double Un = double(r[8]) * p[2] + double(r[3]) * p[0] + double(r[6]) * p[1] + double(r[2]) * x;
        const double V = double(r[1]) * Un + double(r[5]) * p[1] + double(r[7]) * p[2];
        const double W = double(r[9]) * V + double(r[4]) * p[1];
        const double X = double(r[11]) * p[1] + double(r[10]) * V + 56234.133 * W;
        const double Yn = double(m[2]) * X + double(m[7]) * p[2];
        const double Zn = 56234.133 * Yn + double(m[12]) * p[2] + double(m[11]) * X;
        const double O = double(m[10]) * p[3] + double(m[9]) * Zn;
        const double ns[4] = { Un - x, W, Yn, O - Zn };
        for (int k = 0; k < 4; ++k)
        {
            s[k] = ns[k];
            h[k] = double(K) * ns[k] - p[k];
        }
        return wahNode ? -7.9987197 * O : Un;
    }
};

// The coefficients in single precision, as the module keeps them.
using WahModel = WahModelT<float>;

struct WahRig
{
    TarsynWah wah;
    ModuleHarness harness { 2, 1, kMeasureBlock };

    WahRig(float sampleRate, float cutoff, float bypass, uint32_t maxBlock = kMeasureBlock)
    {
        wah.SetSampleRate(maxBlock, sampleRate);
        wah.SetParameterValue(TarsynWah::kCutoff, cutoff);
        wah.SetParameterValue(TarsynWah::kBypass, bypass);
    }
    std::vector<float> Render(const std::vector<float>& in, const std::function<void(uint32_t)>& beforeBlock = {})
    {
        return RenderThrough(wah, harness, 0, 0, in, beforeBlock);
    }
};

} // namespace

TEST(TarsynWah, PedalSweepsTheResonanceUpward)
{
    struct Expect
    {
        float pedal;
        double lowHz, highHz;
    };
    // The resonance from about 320 Hz (heel) to about 2.2 kHz (toe), some 10 dB above the
    // plateau of about -15 dB away from it.
    const Expect cases[] = { { 0.0f, 280, 360 }, { 0.5f, 390, 480 }, { 1.0f, 1950, 2400 } };
    for (float fs : { 44100.0f, 96000.0f, 384000.0f })
    {
        double previous = 0.0;
        for (const Expect& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "rate " << fs << " pedal " << c.pedal);
            WahRig rig(fs, c.pedal, 1.0f);
            const auto response = rig.Render(Impulse(static_cast<uint32_t>(fs * 0.25f)));
            const ResponsePeak peak = FindPeak(response, fs, 150, 6000);
            EXPECT_GT(peak.frequency, c.lowHz);
            EXPECT_LT(peak.frequency, c.highHz);
            EXPECT_GT(peak.frequency, previous);
            EXPECT_GT(peak.db, 8.0);
            EXPECT_LT(peak.db, 14.0);
            previous = peak.frequency;
            // Far from the resonance the wah node sits some 20 dB lower, about 15 dB down.
            EXPECT_LT(MagnitudeDb(response, fs, 12000), peak.db - 20.0);
            EXPECT_NEAR(MagnitudeDb(response, fs, 60), -15.0, 2.0);
        }
    }
}

TEST(TarsynWah, SineThroughTheWahNodeMatchesItsImpulseResponse)
{
    const float fs = 48000.0f;
    WahRig impulseRig(fs, 0.3f, 1.0f);
    const auto response = impulseRig.Render(Impulse(24000));
    const ResponsePeak peak = FindPeak(response, fs, 150, 6000);
    for (double f : { peak.frequency, peak.frequency / 3.0, peak.frequency * 4.0 })
    {
        WahRig toneRig(fs, 0.3f, 1.0f);
        const auto in = Sine(f, fs, 24000);
        const auto out = toneRig.Render(in);
        EXPECT_NEAR(ToneGainDb(in, out, 9600), MagnitudeDb(response, fs, f), 0.1) << f;
    }
}

TEST(TarsynWah, InputNodeIsThePlainInputWhateverThePedal)
{
    for (float fs : { 44100.0f, 192000.0f })
        for (float pedal : { 0.0f, 0.5f, 1.0f })
        {
            WahRig rig(fs, pedal, 0.0f);
            const auto response = rig.Render(Impulse(static_cast<uint32_t>(fs * 0.25f)));
            for (double f : { 50.0, 300.0, 1000.0, 2200.0, 10000.0 })
                EXPECT_NEAR(MagnitudeDb(response, fs, f), 0.0, 0.1) << "rate " << fs << " pedal " << pedal << " at " << f;
        }
}

TEST(TarsynWah, RendersTheCircuitEquations)
{
    for (float fs : { 44100.0f, 96000.0f })
        for (float pedal : { 0.0f, 0.35f, 1.0f })
            for (float bypass : { 0.0f, 1.0f })
            {
                SCOPED_TRACE(testing::Message() << "rate " << fs << " pedal " << pedal << " bypass " << bypass);
                WahRig rig(fs, pedal, bypass);
                WahModel model(kMeasureBlock, fs);
                const auto in = Noise(4096, 7);
                const auto got = rig.Render(in);
                std::vector<double> expected;
                for (size_t n = 0; n < in.size(); ++n)
                {
                    if (n % kMeasureBlock == 0)
                        model.Pedal(pedal);
                    expected.push_back(model.Step(in[n], bypass >= 0.5f));
                }
                EXPECT_LT(WorstRelativeError(got, expected), 1e-5);
            }
}

TEST(TarsynWah, PedalJumpIsSmoothedBlockByBlockThenSnaps)
{
    struct Case
    {
        float fs;
        uint32_t maxBlock;
    };
    // With 64-frame blocks at 48 kHz each block keeps 240/304 of the remaining distance.
    for (const Case c : { Case { 48000.0f, 64 }, Case { 44100.0f, 256 } })
    {
        SCOPED_TRACE(c.fs);
        WahRig rig(c.fs, 0.0f, 1.0f, c.maxBlock);
        const double ks = 0.005 * c.fs / (c.maxBlock + 0.005 * c.fs);
        WahModel model(c.maxBlock, c.fs);
        ASSERT_NEAR(model.ks, ks, 1e-6);
        const auto in = Noise(kMeasureBlock * 80, 3);
        // The pedal jumps from heel to toe after two blocks.
        auto pedalAt = [](uint32_t block) { return block < 2 ? 0.0f : 1.0f; };
        const auto got = rig.Render(in, [&](uint32_t b) { rig.wah.SetParameterValue(TarsynWah::kCutoff, pedalAt(b)); });
        std::vector<double> expected;
        std::vector<double> jumped;
        WahModel unsmoothed(c.maxBlock, c.fs);
        for (size_t n = 0; n < in.size(); ++n)
        {
            const uint32_t b = static_cast<uint32_t>(n / kMeasureBlock);
            if (n % kMeasureBlock == 0)
            {
                model.Pedal(pedalAt(b));
                unsmoothed.first = true;
                unsmoothed.Pedal(pedalAt(b));
            }
            expected.push_back(model.Step(in[n], true));
            jumped.push_back(unsmoothed.Step(in[n], true));
        }
        EXPECT_LT(WorstRelativeError(got, expected), 1e-5);
        // The smoothing is audible: a pedal that jumped renders something else.
        EXPECT_GT(WorstRelativeError(got, jumped), 0.05);
        // After 80 blocks the smoothed pedal has landed exactly on the toe position.
        EXPECT_EQ(model.u, 1.0f);
    }
}

TEST(TarsynWah, PedalInputAddsToTheCutoffWhenActive)
{
    const float fs = 48000.0f;
    const auto in = Noise(2048, 11);
    auto render = [&](float cutoff, float offset, bool active) {
        WahRig rig(fs, cutoff, 1.0f);
        rig.harness.FillInput(TarsynWah::kInPedal, offset);
        rig.harness.SetInputActive(TarsynWah::kInPedal, active);
        return rig.Render(in);
    };
    const auto heel = render(0.0f, 0.0f, false);
    const auto toe = render(1.0f, 0.0f, false);
    const auto middle = render(0.5f, 0.0f, false);
    EXPECT_EQ(render(0.0f, 1.0f, true), toe);
    EXPECT_EQ(render(0.0f, 1.0f, false), heel);
    EXPECT_EQ(render(0.25f, 0.25f, true), middle);
    // The sum is held to the pedal's travel.
    EXPECT_EQ(render(0.8f, 0.7f, true), toe);
    EXPECT_EQ(render(0.2f, -0.9f, true), heel);
}

TEST(TarsynWah, SwitchingTheOutputNodeDoesNotDisturbTheCircuit)
{
    const float fs = 48000.0f;
    const auto in = Noise(4096, 5);
    WahRig switched(fs, 0.4f, 1.0f);
    WahRig steady(fs, 0.4f, 0.0f);
    const auto a = switched.Render(in, [&](uint32_t b) {
        if (b == 20)
            switched.wah.SetParameterValue(TarsynWah::kBypass, 0.0f);
    });
    const auto b = steady.Render(in);
    for (size_t n = 20 * kMeasureBlock; n < in.size(); ++n)
        ASSERT_EQ(a[n], b[n]) << n;
    EXPECT_NE(a[0], b[0]);
}

TEST(TarsynWah, SilentBeforePreparationAndWithoutInput)
{
    TarsynWah wah;
    ModuleHarness harness(2, 1, kMeasureBlock);
    harness.FillInput(0, 0.5f);
    for (uint32_t n = 0; n < kMeasureBlock; ++n)
        harness.Output(0)[n] = 123.0f;
    wah.SetParameterValue(TarsynWah::kBypass, 1.0f);
    harness.Render(wah, kMeasureBlock);
    for (uint32_t n = 0; n < kMeasureBlock; ++n)
        ASSERT_EQ(harness.Output(0)[n], 0.0f);

    // A missing audio channel reads as silence.
    wah.SetSampleRate(kMeasureBlock, 48000.0f);
    harness.Input(0)[0] = 0.0f;
    float* inputs[2] = { nullptr, harness.Input(1) };
    Orvessa::BlockSpec& block = harness.Block(kMeasureBlock);
    float** saved = block.inputs;
    block.inputs = inputs;
    EXPECT_TRUE(wah.ProcessBlock(block));
    block.inputs = saved;
    for (uint32_t n = 0; n < kMeasureBlock; ++n)
        ASSERT_EQ(harness.Output(0)[n], 0.0f);
}

TEST(TarsynWah, ResetStartsFromSilenceAndJumpsToThePedal)
{
    const float fs = 48000.0f;
    const auto in = Noise(2048, 9);
    WahRig fresh(fs, 0.9f, 1.0f);
    const auto expected = fresh.Render(in);

    WahRig used(fs, 0.1f, 1.0f);
    used.Render(Noise(2048, 1));
    used.wah.SetParameterValue(TarsynWah::kCutoff, 0.9f);
    used.wah.SetActive(true);
    EXPECT_EQ(used.Render(in), expected);
}

TEST(TarsynWah, BlockCallsDoNotAllocate)
{
    WahRig rig(48000.0f, 0.5f, 1.0f);
    rig.harness.FillInput(0, 0.25f);
    EXPECT_NO_ALLOCATION(rig.harness.Render(rig.wah, kMeasureBlock));
    rig.wah.SetParameterValue(TarsynWah::kCutoff, 0.1f);
    EXPECT_NO_ALLOCATION(rig.harness.Render(rig.wah, kMeasureBlock));
}

TEST(TarsynWah, ParametersAreThePedalAndTheOutputSwitch)
{
    TarsynWah wah;
    EXPECT_EQ(wah.mNumInputs, 2u);
    EXPECT_EQ(wah.mNumOutputs, 1u);
    const char* names[] = { "Cutoff", "Bypass" };
    ASSERT_EQ(wah.mParams.size(), 2u);
    for (uint32_t p = 0; p < 2; ++p)
    {
        char buffer[32];
        Orvessa::dsp::ParamNameWriter name(buffer, sizeof buffer);
        wah.GetParameterName(p, name);
        // Copies in a bank carry no name of their own.
        EXPECT_STREQ(buffer, names[p]);
        EXPECT_EQ(wah.GetParameterValue(p), 0.0f);
    }
    wah.SetParameterValue(TarsynWah::kBypass, 0.6f);
    EXPECT_EQ(wah.GetParameterPlainValue(TarsynWah::kBypass), 1.0f);
    wah.SetParameterValue(TarsynWah::kCutoff, 0.3f);
    EXPECT_EQ(wah.GetParameterPlainValue(TarsynWah::kCutoff), 0.3f);
}
