// The oscillator against a plain double-precision evaluation of its circuit model, correction
// kernels and decimation filter, written independently from the module. Only the phase is kept in
// single precision, as the model defines it, so that both see the events at the same samples.

#include "engine/framework/XorShift32.h"
#include "engine/instrument/VCO.h"
#include "VcoTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using Orvessa::Processor::VCO;
using Orvessa::Test::VcoRig;

namespace {

struct ReferenceSettings
{
    const char* what;
    float rate;
    float freq;
    bool square, triangle, saw;
    float pw = 0.0f, pwm = 0.0f, noiseLevel = 0.0f;
    float pitchSpread = 0.0f, pwSpread = 0.0f, sineSpread = 0.0f, pwmSpread = 0.0f;
    float pitchAmount = 0.0f, pwAmount = 0.0f, sineAmount = 0.0f, modAmount = 0.0f;
    float in2 = 0.0f, in3 = 0.0f, in4 = 0.0f, in5 = 0.0f, in8 = 0.0f, in9 = 0.0f;
    bool noise = false;
    double lfoHz = 0.0;
};

double S(double x)
{
    return x < 1.0 ? std::pow(x, 4) / 4 - 2 * std::pow(x, 3) / 3 + 4 * x / 3 - 1 : -std::pow(2 - x, 4) / 12;
}

double Q(double x)
{
    return x < 1.0 ? std::pow(x, 5) / 20 - std::pow(x, 4) / 6 + 2 * x * x / 3 - x + 7.0 / 15
                   : std::pow(2 - x, 5) / 60;
}

double B(double x)
{
    return x < 1.0 ? 2.0 / 3 - x * x + std::pow(x, 3) / 2 : std::pow(2 - x, 3) / 6;
}

double Poly(const double* c, int n, double x)
{
    double y = 0.0;
    for (int k = n - 1; k >= 0; --k)
        y = y * x + c[k];
    return y;
}

// F1 and G2 by ascending power, and their derivatives.
const double kF1[] = { 0.0, 0.035635427, 0.49056166, 0.00021406134, 0.0063515133, -0.001065461, -0.0022707065 };
const double kf1[] = { 0.035635427, 0.9811233, 0.000642184, 0.025406053, -0.005327305, -0.013624239 };
const double kG2[] = { 0.0, -0.004137259, 0.8078095, -0.0013363273, -0.08091764, 0.0007831105, 0.004730335 };
const double kg2[] = { -0.004137259, 1.615619, -0.004008982, -0.32367057, 0.0039155525, 0.028382009 };

// The decimation lowpass for twice the rate, as designed.
const double kGain2 = 0.0030733873;
const double kSections2[8][3] = { { 1.973124, -0.34268466, -0.034826297 }, { 1.7759712, -0.30661562, -0.07150598 },
    { 1.4588346, -0.24039252, -0.14177981 }, { 1.1168094, -0.15409894, -0.2408242 },
    { 0.8154649, -0.05949486, -0.36413756 }, { 0.58459824, 0.032006964, -0.509602 },
    { 0.43196863, 0.11019264, -0.6793095 }, { 0.35665116, 0.16560659, -0.8815815 } };

class ReferenceOscillator
{
public:
    explicit ReferenceOscillator(const ReferenceSettings& s) : mS(s), mFactor(s.rate < 88200.0f ? 2 : 1) {}

    void Frame(double noise, double pwmSignal, double& out0, double& out1)
    {
        const ReferenceSettings& s = mS;
        // The frequency and phase increment in single precision, as the model computes them.
        float f = s.freq * std::exp2(4.0f * (s.in2 + s.in3)) * (1.0f + 0.1f * s.pitchSpread * s.pitchAmount);
        f = std::clamp(f, 0.0f, 20000.0f);
        const float delta = f * (1.0f / (static_cast<float>(mFactor) * s.rate));
        const double R = mFactor * static_cast<double>(s.rate);
        const double D = 1.0 / delta;
        const double W = 2.0 * delta;
        const double k1 = f * 0.00003;
        const double k2 = 1.0 - k1;
        const double n = std::max(0.0, static_cast<double>(s.noiseLevel) + s.in8);
        const double a = 0.2 * s.sineSpread * s.sineAmount;
        const double b = 1.7808377 * a;
        const double c = 0.005 * R / (1.0 + 0.005 * R);
        const double spikeGain = std::sqrt(R) * 0.0027110884;

        const double d = static_cast<double>(s.pwSpread) * s.pwAmount;
        const double lo = std::max(0.48 * (1 + d), 0.01);
        const double hi = std::min(0.9 * (1 + d), 0.99);
        const double w = std::clamp(static_cast<double>(s.pwm) + s.in5, 0.0, 1.0);
        // The depth curve through its corner points.
        const double xs[] = { 0.0, 0.2, 0.6, 0.8, 1.0 };
        const double ys[] = { 0.0, 0.04, 0.35, 0.47, 0.692 };
        int seg = 0;
        while (seg < 3 && w >= xs[seg + 1])
            ++seg;
        const double h = ys[seg] + (ys[seg + 1] - ys[seg]) * (w - xs[seg]) / (xs[seg + 1] - xs[seg]);
        const double E = 1.0 + static_cast<double>(s.pwmSpread) * s.modAmount;
        const double m = ((static_cast<double>(s.in9) + s.in4) * 0.42 + h * pwmSignal) * E;

        double y0 = 0.0;
        double y1 = 0.0;
        for (int sub = 0; sub < mFactor; ++sub)
        {
            mPhase += delta;
            while (mPhase >= 1.0f)
                mPhase -= 1.0f;
            const double p = mPhase;
            mSmoothed = m + c * (mSmoothed - m);
            const double base = std::min(std::max(s.pw * 0.42 + 0.48, lo), hi);
            const double theta = std::min(std::max(base + 0.5 * d + mSmoothed, std::max(0.05 * E, 0.01)),
                std::min(0.94 * E, 0.99));
            const double pd = p >= k1 ? p - k1 : p + k2;
            const double pp = p < theta ? p - theta + 1 : p - theta;
            const auto after = [&](double dist, double (*kernel)(double)) { return dist < W ? kernel(D * dist) : 0.0; };
            const double Sa = after(p, S), Qa = after(p, Q), Sb = after(1 - p, S), Qb = after(1 - p, Q);
            const double Sc = after(pd, S), Bc = after(pd, B), Qc = after(pd, Q);
            const double Sd = after(1 - pd, S), Bd = after(1 - pd, B), Qd = after(1 - pd, Q);
            const double Se = after(1 - pp, S), Sf = after(pp, S);
            const double J = p < k1 ? -1.5239133 : 3.0961366 * p - 1.1368963;
            const double tau = std::max(std::min(2.2609115 * J + 0.72353685, -2.3517177 * J + 2.8806033), -1.7588559);
            const double Sw = Sb - Sa;
            const double Sr = Sc - Sd;
            const double Rk = (Qc + Qd - Qa - Qb) * delta;
            double e;
            if (k1 >= 0.5182394)
            {
                e = tau + 0.015939752 * (Sr + Sw) + 3.6406193 * (Sr * k2 - Rk);
            }
            else
            {
                const double pt = p < 0.5182394 ? p - 0.5182394 + 1 : p - 0.5182394;
                e = tau + 3.500045 * (0.004554156 * Sw + Rk + Sr * (k1 - 0.01257539))
                    + 7.1406646 * delta * (Qa + Qb - after(pt, Q) - after(1 - pt, Q));
            }
            const double yt = (e - mE) * (e - mE) >= 1e-8 ? (Poly(kF1, 7, e) - Poly(kF1, 7, mE)) / (e - mE)
                                                          : Poly(kf1, 6, e);
            mE = e;
            const double v = yt - a * yt + b;
            const double ysine = (v - mV) * (v - mV) >= 1e-8 ? (Poly(kG2, 7, v) - Poly(kG2, 7, mV)) / (v - mV)
                                                             : Poly(kg2, 6, v);
            mV = v;
            const double spike = (Bc + Bd) * spikeGain;
            const double level = p < theta ? -1.65 : 1.54;
            const double sub0 = (s.triangle ? yt + spike : 0.0) + (s.square ? level + 1.595 * (Sw - Se + Sf) : 0.0)
                + (s.saw ? J + 1.5480683 * (Rk + (Sr + Sw) * (k1 + 0.125) + k2 * Sw) : 0.0);
            const double sub1 = 0.09 * spike + ysine;
            y0 = mFactor == 1 ? sub0 : Decimate(0, sub0);
            y1 = mFactor == 1 ? sub1 : Decimate(1, sub1);
        }
        out0 = -(noise * n + y0);
        out1 = -y1;
    }

private:
    double Decimate(int channel, double x)
    {
        x *= kGain2;
        for (int k = 0; k < 8; ++k)
        {
            double* z = mZ[channel][k];
            const double y = x + z[0];
            z[0] = kSections2[k][0] * x + kSections2[k][1] * y + z[1];
            z[1] = x + kSections2[k][2] * y;
            x = y;
        }
        return x;
    }

    ReferenceSettings mS;
    int mFactor;
    float mPhase = 0.0f;
    double mSmoothed = 0.0;
    double mE = 0.0;
    double mV = 0.0;
    double mZ[2][8][2] = {};
};

} // namespace

TEST(VCO, MatchesTheCircuitModelEvaluatedIndependently)
{
    ReferenceSettings cases[] = {
        { "three waves at 96 kHz", 96000.0f, 1500.0f, true, true, true },
        { "three waves at 48 kHz", 48000.0f, 1500.0f, true, true, true },
        { "low note", 96000.0f, 31.0f, true, true, true },
        { "high-frequency triangle form", 96000.0f, 18000.0f, false, true, false },
        { "high-frequency triangle form, oversampled", 44100.0f, 17500.0f, true, true, false },
        { "near the top, oversampled", 48000.0f, 15000.0f, true, false, true },
    };
    ReferenceSettings everything { "all inputs and spreads", 48000.0f, 700.0f, true, true, true };
    everything.pw = 0.3f;
    everything.pwm = 0.7f;
    everything.noiseLevel = 0.3f;
    everything.pitchSpread = 0.4f;
    everything.pwSpread = 0.2f;
    everything.sineSpread = -0.5f;
    everything.pwmSpread = 0.4f;
    everything.pitchAmount = 0.8f;
    everything.pwAmount = 0.6f;
    everything.sineAmount = 1.0f;
    everything.modAmount = 0.5f;
    everything.in2 = 0.03f;
    everything.in3 = 0.1f;
    everything.in4 = 0.05f;
    everything.in5 = 0.1f;
    everything.in8 = 0.1f;
    everything.in9 = -0.02f;
    everything.noise = true;
    everything.lfoHz = 5.0;
    ReferenceSettings spreadSine = everything;
    spreadSine.what = "all inputs and spreads, 96 kHz, wide depth";
    spreadSine.rate = 96000.0f;
    spreadSine.pwm = 0.95f;
    spreadSine.sineSpread = 1.0f;

    std::vector<ReferenceSettings> all(std::begin(cases), std::end(cases));
    all.push_back(everything);
    all.push_back(spreadSine);
    for (const ReferenceSettings& s : all)
    {
        SCOPED_TRACE(s.what);
        constexpr uint32_t kFrames = 2048;
        std::vector<float> noise(kFrames, 0.0f);
        std::vector<float> lfo(kFrames, 0.0f);
        Orvessa::dsp::XorShift32 random(12345);
        for (uint32_t n = 0; n < kFrames; ++n)
        {
            if (s.noise)
                noise[n] = static_cast<float>(random.Next()) / 2147483648.0f - 1.0f;
            lfo[n] = static_cast<float>(std::sin(2.0 * 3.14159265358979 * s.lfoHz * n / s.rate));
        }

        VcoRig rig(s.rate);
        rig.Set(VCO::kFreq, s.freq);
        rig.Set(VCO::kSquareOn, s.square ? 1.0f : 0.0f);
        rig.Set(VCO::kTriOn, s.triangle ? 1.0f : 0.0f);
        rig.Set(VCO::kSawOn, s.saw ? 1.0f : 0.0f);
        rig.Set(VCO::kPW, s.pw);
        rig.Set(VCO::kPWM, s.pwm);
        rig.Set(VCO::kNoiseLevel, s.noiseLevel);
        rig.Set(VCO::kPitchDisp, s.pitchSpread);
        rig.Set(VCO::kPWDisp, s.pwSpread);
        rig.Set(VCO::kSineDisp, s.sineSpread);
        rig.Set(VCO::kPWMDisp, s.pwmSpread);
        rig.Set(VCO::kPitchDispAmt, s.pitchAmount);
        rig.Set(VCO::kPWDispAmt, s.pwAmount);
        rig.Set(VCO::kSineDispAmt, s.sineAmount);
        rig.Set(VCO::kModDispAmt, s.modAmount);
        rig.Modulate(VCO::kInPitch1, s.in2);
        rig.Modulate(VCO::kInPitch2, s.in3);
        rig.Modulate(VCO::kInPulseWidth1, s.in4);
        rig.Modulate(VCO::kInPwmDepth, s.in5);
        rig.Modulate(VCO::kInNoiseLevel, s.in8);
        rig.Modulate(VCO::kInPulseWidth2, s.in9);
        std::vector<float> out0;
        std::vector<float> out1;
        rig.Render(kFrames, &out0, &out1, &noise, &lfo);

        ReferenceOscillator reference(s);
        double worst0 = 0.0;
        double worst1 = 0.0;
        double squares0 = 0.0;
        double squares1 = 0.0;
        for (uint32_t n = 0; n < kFrames; ++n)
        {
            double r0 = 0.0;
            double r1 = 0.0;
            reference.Frame(noise[n], lfo[n], r0, r1);
            worst0 = std::max(worst0, std::fabs(r0 - out0[n]));
            worst1 = std::max(worst1, std::fabs(r1 - out1[n]));
            squares0 += (r0 - out0[n]) * (r0 - out0[n]);
            squares1 += (r1 - out1[n]) * (r1 - out1[n]);
        }
        // Single precision loses most where the shapers divide small differences; elsewhere
        // the two agree far more closely.
        EXPECT_LT(worst0, 2e-3);
        EXPECT_LT(worst1, 2e-3);
        EXPECT_LT(std::sqrt(squares0 / kFrames), 1e-4);
        EXPECT_LT(std::sqrt(squares1 / kFrames), 1e-4);
    }
}
