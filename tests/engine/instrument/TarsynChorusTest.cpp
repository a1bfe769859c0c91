// The chorus and tremolo measured from rendered sines: the resting response against the circuit
// it models (computed here again), the delay and amplitude modulation at the LFO rates, tremolo
// rate and depth, the switches' fades, the rate glide, the modulation inputs, and the bucket
// stage and filters on their own.

#include "engine/instrument/TarsynChorus.h"

#include "engine/framework/ParamNameWriter.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>

using Orvessa::Processor::TarsynChorus;
using Orvessa::Processor::TarsynLfo;
using Orvessa::Test::ModuleHarness;

TARSYN_REGISTER_MODULE_SWEEP(TarsynChorus,
    { "TarsynChorus", [] { return std::make_unique<TarsynChorus>(); }, TarsynChorus::kParamCount, 2 });

namespace {

constexpr uint32_t kChorusFrames = 64;
constexpr float kChorusRate = 48000.0f;
constexpr double kProbeHertz = 1000.0;
// 5 ms: five whole periods of the probe.
constexpr size_t kWindow = 240;
constexpr double kWetLevel = 1.8564355;
constexpr double kRestingClock = 83167.57;

using Complex = std::complex<double>;

struct ChorusRig
{
    explicit ChorusRig(TarsynChorus& chorus, float sampleRate = kChorusRate) : mChorus(chorus), mSampleRate(sampleRate)
    {
        chorus.SetSampleRate(kChorusFrames, sampleRate);
    }

    // The same sine into both channels.
    void Run(double seconds, double hertz = kProbeHertz)
    {
        const size_t blocks = static_cast<size_t>(seconds * mSampleRate / kChorusFrames);
        for (size_t b = 0; b < blocks; ++b)
        {
            for (uint32_t i = 0; i < kChorusFrames; ++i)
            {
                const double t = static_cast<double>(mIn.size() + i) / mSampleRate;
                const float x = static_cast<float>(std::sin(2.0 * M_PI * hertz * t));
                mHarness.Input(0)[i] = x;
                mHarness.Input(1)[i] = x;
            }
            mHarness.Render(mChorus, kChorusFrames);
            mIn.insert(mIn.end(), mHarness.Input(0), mHarness.Input(0) + kChorusFrames);
            mLeft.insert(mLeft.end(), mHarness.Output(0), mHarness.Output(0) + kChorusFrames);
            mRight.insert(mRight.end(), mHarness.Output(1), mHarness.Output(1) + kChorusFrames);
        }
    }

    // Complex amplitude at hertz over one window of a signal.
    Complex Amplitude(const std::vector<double>& signal, size_t start, size_t length, double hertz) const
    {
        Complex sum = 0.0;
        for (size_t i = start; i < start + length; ++i)
            sum += signal[i] * std::polar(1.0, -2.0 * M_PI * hertz * static_cast<double>(i) / mSampleRate);
        return sum * (2.0 / static_cast<double>(length)) * Complex(0.0, 1.0);
    }

    // With the effect fully on, out = 0.75 dry + 1.8564355 wet: the wet part recovered.
    std::vector<double> Wet(const std::vector<float>& out) const
    {
        std::vector<double> wet(out.size());
        for (size_t i = 0; i < out.size(); ++i)
            wet[i] = (static_cast<double>(out[i]) - kWetLevel * 0.404 * mIn[i]) / kWetLevel;
        return wet;
    }

    // One complex amplitude of the wet signal per window, from `from` seconds on.
    std::vector<Complex> WetTrack(const std::vector<float>& out, double from) const
    {
        const std::vector<double> wet = Wet(out);
        std::vector<Complex> track;
        for (size_t start = static_cast<size_t>(from * mSampleRate); start + kWindow <= wet.size(); start += kWindow)
            track.push_back(Amplitude(wet, start, kWindow, kProbeHertz));
        return track;
    }

    TarsynChorus& mChorus;
    float mSampleRate;
    ModuleHarness mHarness { 4, 2, kChorusFrames };
    std::vector<float> mIn;
    std::vector<float> mLeft;
    std::vector<float> mRight;
};

// Strongest modulation frequency in [low, high] of an envelope sampled every window, and its
// amplitude relative to the envelope's mean (Hann-windowed DFT on a fine grid).
std::pair<double, double> ModulationPeak(const std::vector<double>& envelope, double low, double high)
{
    const double rate = kChorusRate / static_cast<double>(kWindow);
    double mean = 0.0;
    for (double e : envelope)
        mean += e;
    mean /= static_cast<double>(envelope.size());
    const size_t n = envelope.size();
    double best = 0.0;
    double bestHertz = 0.0;
    const double step = (high - low) / 1000.0;
    for (double g = low; g < high; g += step)
    {
        Complex sum = 0.0;
        double weights = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1));
            weights += w;
            sum += w * (envelope[i] - mean) * std::polar(1.0, -2.0 * M_PI * g * static_cast<double>(i) / rate);
        }
        const double amplitude = 2.0 * std::abs(sum) / weights;
        if (amplitude > best)
        {
            best = amplitude;
            bestHertz = g;
        }
    }
    return { bestHertz, best / mean };
}

std::vector<double> Magnitudes(const std::vector<Complex>& track)
{
    std::vector<double> m;
    for (const Complex& c : track)
        m.push_back(std::abs(c));
    return m;
}

std::vector<double> UnwrappedPhases(const std::vector<Complex>& track)
{
    std::vector<double> phases;
    double offset = 0.0;
    for (size_t i = 0; i < track.size(); ++i)
    {
        const double p = std::arg(track[i]);
        if (i > 0)
        {
            const double step = p + offset - phases.back();
            if (step > M_PI)
                offset -= 2.0 * M_PI;
            else if (step < -M_PI)
                offset += 2.0 * M_PI;
        }
        phases.push_back(p + offset);
    }
    return phases;
}

// The circuit again, in double precision, at rest (no modulation): input lowpass A, two stages
// of 256 ticks at the resting clock, lowpasses B and C, the gain k = G(0), the 460 Hz lowpass
// and the 1700 Hz highpass.
Complex RestingWetResponse(double hertz, double fs)
{
    const Complex z1 = std::polar(1.0, -2.0 * M_PI * hertz / fs);
    const double omega = 2.0 * M_PI * 14385.647 / fs;
    const double alpha = std::sin(omega) / (2.0 * 0.8134892);
    const double c = std::cos(omega);
    const Complex biquad = ((1 - c) / 2 + (1 - c) * z1 + (1 - c) / 2 * z1 * z1) / ((1 + alpha) - 2 * c * z1 + (1 - alpha) * z1 * z1);
    const double pLow = std::exp(-2.0 * M_PI * 460.0 / fs);
    const double b0Low = (1.0 - pLow) / 1.12;
    const Complex lowpass = (b0Low + 0.12 * b0Low * z1) / (1.0 - pLow * z1);
    const double pHigh = std::exp(-2.0 * M_PI * 1700.0 / fs);
    const Complex highpass = ((1.0 + pHigh) / 2.0 * (1.0 - z1)) / (1.0 - pHigh * z1);
    const Complex stage = std::polar(1.0, -2.0 * M_PI * hertz * 256.0 / kRestingClock);
    const double k = 1.0076113;
    return lowpass * highpass * biquad * k * (2.411 * biquad * stage + 2.151 * biquad * stage * stage);
}

void SetUpEffect(TarsynChorus& chorus, bool tremolo, float speed, float depth)
{
    chorus.SetParameterValue(tremolo ? TarsynChorus::kTremolo : TarsynChorus::kChorus, 1.0f);
    chorus.SetParameterValue(TarsynChorus::kSpeed, speed);
    chorus.SetParameterValue(TarsynChorus::kDepth, depth);
}

} // namespace

TEST(TarsynChorus, LaysOutItsParametersAndSetsUpItsLfos)
{
    TarsynChorus chorus;
    EXPECT_EQ(chorus.mNumInputs, 4u);
    EXPECT_EQ(chorus.mNumOutputs, 2u);
    EXPECT_EQ(chorus.GetParameterCount(), 34u);
    EXPECT_EQ(TestSupport::ParameterNameOf(chorus, 14), "TarsynChorus_SlowLFO_Waveform");
    EXPECT_EQ(TestSupport::ParameterNameOf(chorus, 17), "TarsynChorus_FastLFO_RateUnSynced");
    EXPECT_EQ(TestSupport::ParameterNameOf(chorus, 30), "TarsynChorus_Speed");
    EXPECT_EQ(TestSupport::ParameterNameOf(chorus, 31), "TarsynChorus_Depth");
    EXPECT_EQ(TestSupport::ParameterNameOf(chorus, 32), "TarsynChorus_Chorus");
    EXPECT_EQ(TestSupport::ParameterNameOf(chorus, 33), "TarsynChorus_Tremolo");

    for (TarsynLfo* lfo : { &chorus.SlowLfo(), &chorus.FastLfo() })
    {
        EXPECT_FLOAT_EQ(lfo->GetParameterPlainValue(TarsynLfo::kWaveform), 5.0f);
        EXPECT_FLOAT_EQ(lfo->GetParameterValue(TarsynLfo::kGateIn), 1.0f);
        EXPECT_FLOAT_EQ(lfo->GetParameterValue(TarsynLfo::kControlRate), 0.0f);
        EXPECT_FLOAT_EQ(lfo->GetParameterPlainValue(TarsynLfo::kMode), 2.0f);
    }
    // The rate is re-ranged to 0.001-20 Hz: full scale reads 20 through the container.
    chorus.SetParameterValue(TarsynChorus::kFastLfoFirst + TarsynLfo::kRateUnSynced, 1.0f);
    EXPECT_FLOAT_EQ(chorus.FastLfo().GetParameterPlainValue(TarsynLfo::kRateUnSynced), 20.0f);

    TarsynChorus resting;
    EXPECT_FLOAT_EQ(resting.FastLfo().GetParameterPlainValue(TarsynLfo::kRateUnSynced), 0.4f);
    EXPECT_FLOAT_EQ(resting.SlowLfo().GetParameterPlainValue(TarsynLfo::kRateUnSynced), 0.0058155544f);
}

TEST(TarsynChorus, RestingChorusIsThreeQuartersDryPlusTheDelayedFilteredSignal)
{
    // Chorus on, speed 0, depth 0: the clock stays at 83,167.57 Hz and nothing moves.
    for (double hertz : { 1000.0, 600.0, 300.0 })
    {
        SCOPED_TRACE(hertz);
        TarsynChorus chorus;
        SetUpEffect(chorus, false, 0.0f, 0.0f);
        ChorusRig rig(chorus);
        rig.Run(1.0, hertz);
        EXPECT_FLOAT_EQ(chorus.GetFastRate(), 0.4f);
        EXPECT_NEAR(chorus.GetSlowRate(), 0.0058155544f, 1e-7);

        const Complex expected = RestingWetResponse(hertz, kChorusRate);
        for (const std::vector<float>* out : { &rig.mLeft, &rig.mRight })
        {
            const std::vector<double> wet = rig.Wet(*out);
            // Whole periods of the probe in both windows.
            const size_t length = static_cast<size_t>(std::round(kChorusRate / hertz * 50.0));
            const Complex early = rig.Amplitude(wet, 12000, length, hertz);
            const Complex late = rig.Amplitude(wet, 30000, length, hertz);
            EXPECT_NEAR(std::abs(early), std::abs(expected), 0.02 * std::abs(expected));
            // Half a tick of the bucket read-out either way.
            EXPECT_NEAR(std::remainder(std::arg(early) - std::arg(expected), 2.0 * M_PI), 0.0, 0.1);
            EXPECT_NEAR(std::abs(late - early), 0.0, 1e-4) << "the resting chorus moved";
        }
    }
}

TEST(TarsynChorus, DepthSweepsTheDelayAndTheLevelAtTheLfoRates)
{
    struct Case
    {
        float speed;
        double fastHertz;
    };
    for (const Case& c : { Case { 0.0f, 0.4 }, Case { 1.0f, 1.55 } })
    {
        SCOPED_TRACE(c.speed);
        TarsynChorus chorus;
        SetUpEffect(chorus, false, c.speed, 1.0f);
        ChorusRig rig(chorus);
        rig.Run(6.5);
        EXPECT_NEAR(chorus.GetFastRate(), c.fastHertz, 1e-3);

        const std::vector<Complex> left = rig.WetTrack(rig.mLeft, 1.5);
        // The wet level swings with the fast LFO, left and right in opposite directions.
        const auto peak = ModulationPeak(Magnitudes(left), 0.6 * c.fastHertz, 1.4 * c.fastHertz);
        EXPECT_NEAR(peak.first, c.fastHertz, 0.02);
        EXPECT_GT(peak.second, 0.1);
        const std::vector<Complex> right = rig.WetTrack(rig.mRight, 1.5);
        const std::vector<double> l = Magnitudes(left);
        const std::vector<double> r = Magnitudes(right);
        const size_t loudestLeft = static_cast<size_t>(std::max_element(l.begin(), l.end()) - l.begin());
        EXPECT_LT(r[loudestLeft], l[loudestLeft]);

        // The delay: full-depth fast LFO moves the first stage's clock from about 59.4 to
        // 115.6 kHz, its 256 ticks from 4.30 to 2.21 ms, 13.1 radians of the 1 kHz probe (the
        // slow LFO, near rest at speed 0, shifts the range a little).
        if (c.speed > 0.0f)
            continue;
        const std::vector<double> phase = UnwrappedPhases(left);
        const auto [lowest, highest] = std::minmax_element(phase.begin(), phase.end());
        const double clockLow = (418.708 * 3.22 - 8723.501) * 3.22 + kRestingClock;
        const double clockHigh = (418.708 * 3.22 + 8723.501) * 3.22 + kRestingClock;
        const double expectedSwing = 2.0 * M_PI * kProbeHertz * (256.0 / clockLow - 256.0 / clockHigh);
        EXPECT_NEAR(*highest - *lowest, expectedSwing, 0.2 * expectedSwing);
    }

    // Without depth nothing moves.
    TarsynChorus still;
    SetUpEffect(still, false, 1.0f, 0.0f);
    ChorusRig rig(still);
    rig.Run(2.0);
    const std::vector<double> phase = UnwrappedPhases(rig.WetTrack(rig.mLeft, 0.5));
    const auto [lowest, highest] = std::minmax_element(phase.begin(), phase.end());
    EXPECT_LT(*highest - *lowest, 1e-3);
}

TEST(TarsynChorus, TremoloRateAndDepthFromTheRenderedLevel)
{
    struct Case
    {
        float speed;
        float depth;
        double fastHertz;
    };
    // Rates 15.13 x speed + 1.18 Hz; the slow LFO follows at 0.12546618 x fast - 0.04437092.
    double fullDepth = 0.0;
    for (const Case& c : { Case { 1.0f, 1.0f, 16.31 }, Case { 1.0f, 0.5f, 16.31 }, Case { 0.5f, 0.5f, 8.745 },
             Case { 0.0f, 1.0f, 1.18 } })
    {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.depth);
        TarsynChorus chorus;
        SetUpEffect(chorus, true, c.speed, c.depth);
        ChorusRig rig(chorus);
        rig.Run(6.0);
        const double slowHertz = 0.12546618 * c.fastHertz - 0.04437092;
        EXPECT_NEAR(chorus.GetFastRate(), c.fastHertz, 1e-3);
        EXPECT_NEAR(chorus.GetSlowRate(), slowHertz, 1e-3);

        const std::vector<double> level = Magnitudes(rig.WetTrack(rig.mLeft, 1.5));
        const auto fast = ModulationPeak(level, 0.6 * c.fastHertz, 1.4 * c.fastHertz);
        EXPECT_NEAR(fast.first, c.fastHertz, 0.02);
        if (c.fastHertz > 5.0)
        {
            const auto slow = ModulationPeak(level, 0.6 * slowHertz, 1.4 * slowHertz);
            EXPECT_NEAR(slow.first, slowHertz, 0.02);
        }
        // The level swing grows in proportion to the depth.
        if (c.speed == 1.0f && c.depth == 1.0f)
        {
            fullDepth = fast.second;
        }
        if (c.speed == 1.0f && c.depth == 0.5f)
        {
            EXPECT_NEAR(fast.second / fullDepth, 0.5, 0.1);
        }
    }
}

TEST(TarsynChorus, TremoloWinsOverChorusAndBothOffFadeToDry)
{
    TarsynChorus tremolo;
    SetUpEffect(tremolo, true, 0.7f, 0.8f);
    TarsynChorus both;
    SetUpEffect(both, true, 0.7f, 0.8f);
    both.SetParameterValue(TarsynChorus::kChorus, 1.0f);
    ChorusRig a(tremolo);
    ChorusRig b(both);
    a.Run(1.0);
    b.Run(1.0);
    EXPECT_EQ(a.mLeft, b.mLeft);
    EXPECT_EQ(a.mRight, b.mRight);

    // Switched off: the wet part fades out within 0.1 s (4800 samples), then the dry passes
    // unchanged while the wet path rests.
    both.SetParameterValue(TarsynChorus::kChorus, 0.0f);
    both.SetParameterValue(TarsynChorus::kTremolo, 0.0f);
    const size_t off = b.mIn.size();
    b.Run(0.5);
    EXPECT_NE(b.mLeft[off + 100], b.mIn[off + 100]);
    for (size_t i = off + 4800; i < b.mIn.size(); ++i)
    {
        ASSERT_EQ(b.mLeft[i], b.mIn[i]) << i - off;
        ASSERT_EQ(b.mRight[i], b.mIn[i]) << i - off;
    }
    // Back on: a fade in, not a jump.
    both.SetParameterValue(TarsynChorus::kChorus, 1.0f);
    const size_t on = b.mIn.size();
    b.Run(0.2);
    EXPECT_LT(std::fabs(b.mLeft[on] - b.mIn[on]), 1e-3);
    EXPECT_GT(std::fabs(b.mLeft[on + 3000] - b.mIn[on + 3000]) + std::fabs(b.mLeft[on + 3012] - b.mIn[on + 3012]), 1e-3);

    // Never switched on: exactly dry.
    TarsynChorus off2;
    off2.SetParameterValue(TarsynChorus::kDepth, 1.0f);
    ChorusRig c(off2);
    c.Run(0.2);
    EXPECT_EQ(c.mLeft, c.mIn);
}

TEST(TarsynChorus, SpeedChangeGlidesTheRatesWithAThreeTenthsSecondTimeConstant)
{
    TarsynChorus chorus;
    SetUpEffect(chorus, false, 0.0f, 0.5f);
    ChorusRig rig(chorus);
    rig.Run(0.1);
    EXPECT_FLOAT_EQ(chorus.GetFastRate(), 0.4f);
    chorus.SetParameterValue(TarsynChorus::kSpeed, 1.0f); // target 1.55 Hz
    rig.Run(0.3);
    // 0.3 s later the rate has covered 1 - 1/e of the way, one step per block.
    EXPECT_NEAR(chorus.GetFastRate(), 0.4 + 1.15 * (1.0 - std::exp(-1.0)), 0.01);
    // The children render what the chorus wrote into their rate parameters.
    EXPECT_FLOAT_EQ(chorus.FastLfo().GetParameterPlainValue(TarsynLfo::kRateUnSynced), chorus.GetFastRate());
    EXPECT_NEAR(chorus.SlowLfo().GetParameterPlainValue(TarsynLfo::kRateUnSynced),
        0.12546618 * chorus.GetFastRate() - 0.04437092, 1e-6);
    rig.Run(3.0);
    EXPECT_NEAR(chorus.GetFastRate(), 1.55, 1e-4);
}

TEST(TarsynChorus, ModulationInputsStandInForSpeedAndDepth)
{
    auto render = [](float speed, float depth, float speedInput, float depthInput, bool active) {
        TarsynChorus chorus;
        SetUpEffect(chorus, false, speed, depth);
        ChorusRig rig(chorus);
        rig.mHarness.FillInput(2, speedInput);
        rig.mHarness.FillInput(3, depthInput);
        rig.mHarness.SetInputActive(2, active);
        rig.mHarness.SetInputActive(3, active);
        rig.Run(0.5);
        return rig.mLeft;
    };
    const std::vector<float> reference = render(0.75f, 0.5f, 0.0f, 0.0f, false);
    EXPECT_EQ(render(0.25f, 0.25f, 0.5f, 0.25f, true), reference);
    // A channel marked inactive is ignored.
    EXPECT_EQ(render(0.75f, 0.5f, 0.9f, -0.4f, false), reference);
    EXPECT_NE(render(0.75f, 0.5f, 0.0f, 0.3f, true), reference);
}

TEST(TarsynChorus, UnpreparedOrOversizedBlocksRenderSilence)
{
    TarsynChorus chorus;
    ModuleHarness harness(4, 2, kChorusFrames);
    harness.FillInput(0, 0.5f);
    harness.FillInput(1, 0.5f);
    std::fill(harness.Output(0), harness.Output(0) + kChorusFrames, 9.0f);
    EXPECT_FALSE(harness.Render(chorus, kChorusFrames));
    for (uint32_t f = 0; f < kChorusFrames; ++f)
        ASSERT_EQ(harness.Output(0)[f], 0.0f);

    chorus.SetSampleRate(32, kChorusRate);
    std::fill(harness.Output(1), harness.Output(1) + kChorusFrames, 9.0f);
    EXPECT_FALSE(harness.Render(chorus, kChorusFrames));
    EXPECT_EQ(harness.Output(1)[40], 0.0f);
    EXPECT_TRUE(harness.Render(chorus, 32));

    TarsynChorus playing;
    SetUpEffect(playing, true, 1.0f, 1.0f);
    playing.SetSampleRate(kChorusFrames, kChorusRate);
    harness.SetInputActive(2, true);
    EXPECT_NO_ALLOCATION(for (int b = 0; b < 50; ++b) harness.Render(playing, kChorusFrames));
}

TEST(TarsynChorus, BucketStageDelaysBy256TicksOfItsClock)
{
    struct Case
    {
        float sampleRate;
        float clock;
    };
    for (const Case& c : { Case { 44100.0f, 83167.57f }, Case { 48000.0f, 59419.0f }, Case { 96000.0f, 115600.0f },
             Case { 44100.0f, 150000.0f } })
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " " << c.clock);
        TarsynChorus::DelayStage stage;
        stage.Prepare(c.sampleRate);
        if (c.clock != TarsynChorus::DelayStage::kRestingClock)
            stage.SetClock(c.clock);
        const double hertz = 100.0;
        Complex in = 0.0;
        Complex out = 0.0;
        const size_t warm = static_cast<size_t>(c.sampleRate / 10);
        const size_t length = static_cast<size_t>(c.sampleRate); // 100 whole periods
        for (size_t n = 0; n < warm + length; ++n)
        {
            const double x = std::sin(2.0 * M_PI * hertz * static_cast<double>(n) / c.sampleRate);
            const double y = stage.Process(static_cast<float>(x));
            if (n >= warm)
            {
                const Complex turn = std::polar(1.0, -2.0 * M_PI * hertz * static_cast<double>(n) / c.sampleRate);
                in += x * turn;
                out += y * turn;
            }
        }
        EXPECT_NEAR(std::abs(out / in), 1.0, 1e-3);
        const double delay = -std::arg(out / in) / (2.0 * M_PI * hertz);
        EXPECT_NEAR(delay * c.clock, 256.0, 1.0) << "delay " << delay * 1e3 << " ms";
    }

    // About 1.886 ticks per sample at rest at 44.1 kHz.
    TarsynChorus::DelayStage stage;
    stage.Prepare(44100.0f);
    EXPECT_NEAR(stage.mTicksPerSample, 1.886, 1e-3);
    EXPECT_NEAR(stage.mSamplesPerTick * stage.mTicksPerSample, 1.0, 1e-6);

    // The read-out kernel at its joints and at two points of each piece, from its polynomials.
    using Stage = TarsynChorus::DelayStage;
    EXPECT_FLOAT_EQ(Stage::Kernel(0.0f), -0.5f);
    EXPECT_FLOAT_EQ(Stage::Kernel(1.0f), 1.0f / 24.0f);
    EXPECT_NEAR(Stage::Kernel(0.99999f), 1.0f / 24.0f, 1e-5);
    EXPECT_NEAR(Stage::Kernel(2.0f), 0.0f, 1e-7);
    EXPECT_NEAR(Stage::Kernel(1.99999f), 0.0f, 1e-5);
    EXPECT_NEAR(Stage::Kernel(0.5f), 0.0078125 - 0.0416667 - 0.0625 + 0.5 - 0.5, 1e-6);
    EXPECT_NEAR(Stage::Kernel(1.5f), -5.0625 / 24 + 3.375 / 3 - 11 * 2.25 / 12 + 1.5 - 1.0 / 3, 1e-6);
    EXPECT_EQ(Stage::Kernel(7.0f), 0.0f);
}

TEST(TarsynChorus, FirstOrderFiltersHaveTheirGainsAtTheEnds)
{
    for (float fs : { 44100.0f, 96000.0f })
    {
        TarsynChorus::LPFOrder1 lowpass;
        lowpass.Prepare(fs, 460.0f);
        TarsynChorus::HPFOrder1 highpass;
        highpass.Prepare(fs, 1700.0f);
        EXPECT_NEAR(lowpass.mPole, std::exp(-2.0 * M_PI * 460.0 / fs), 1e-6);
        EXPECT_NEAR(lowpass.mB0, (1.0 - lowpass.mPole) / 1.12, 1e-7);
        // Step responses: the lowpass settles on 1, the highpass on 0.
        float low = 0.0f;
        float high = 0.0f;
        for (int n = 0; n < 20000; ++n)
        {
            low = lowpass.Process(1.0f);
            high = highpass.Process(1.0f);
        }
        EXPECT_NEAR(low, 1.0f, 1e-4);
        EXPECT_NEAR(high, 0.0f, 1e-4);
        // Alternating input (Nyquist): the lowpass's zero at -0.12 leaves (1 - 0.12) b0 / (1 + p).
        TarsynChorus::LPFOrder1 nyquist;
        nyquist.Prepare(fs, 460.0f);
        float y = 0.0f;
        for (int n = 0; n < 20000; ++n)
            y = nyquist.Process(n % 2 == 0 ? 1.0f : -1.0f);
        EXPECT_NEAR(std::fabs(y), 0.88 * nyquist.mB0 / (1.0 + nyquist.mPole), 1e-5);
    }
}
