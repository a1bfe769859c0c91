// The voice filter measured from what it renders: lowpass and highpass responses at several
// cutoffs and sample rates, resonance, series operation, the control law's inputs (equivalent
// settings render the same), stability at the extremes, and a model of the circuit's equations.

#include "support/ModuleHarness.h"
#include "support/SignalMeasure.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"

#include "engine/instrument/OversamplingLowpass.h"
#include "engine/instrument/VCF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using Orvessa::Processor::OversamplingLowpass;
using Orvessa::Processor::VCF;
using namespace Orvessa::Test;

TARSYN_REGISTER_MODULE_SWEEP(VCF, { "VCF", [] { return std::make_unique<VCF>(); }, VCF::kParamCount, 1 });

namespace {

// Everything a test sets: normalised parameter values, plain values the processor writes, and
// the first samples of the control inputs.
struct Settings
{
    float normalized[VCF::kParamCount] = {};
    float keytrackHz = 220.0f;
    float keyNote = 60.0f;
    float inputs[VCF::kInputCount] = {};

    Settings()
    {
        // Key follow off (plain 0), the dispersion values at their centre (plain 0).
        normalized[VCF::kKeyFollowLow] = 0.5f;
        normalized[VCF::kKeyFollowHigh] = 0.5f;
        normalized[VCF::kLPCutoffDisp] = 0.5f;
        normalized[VCF::kLPResonanceDisp] = 0.5f;
        normalized[VCF::kHPCutoffDisp] = 0.5f;
        normalized[VCF::kHPResonanceDisp] = 0.5f;
    }
    Settings& Set(uint32_t param, float value)
    {
        normalized[param] = value;
        return *this;
    }
    Settings& In(uint32_t input, float value)
    {
        inputs[input] = value;
        return *this;
    }
    static Settings Lowpass(float cutoff)
    {
        return Settings().Set(VCF::kLpfOn, 1.0f).Set(VCF::kLpfCutoffFreq, cutoff);
    }
    static Settings Highpass(float cutoff)
    {
        return Settings().Set(VCF::kHpfOn, 1.0f).Set(VCF::kHpfCutoffFreq, cutoff);
    }
};

void Apply(VCF& vcf, ModuleHarness& harness, const Settings& s)
{
    for (uint32_t p = 0; p < VCF::kParamCount; ++p)
        vcf.SetParameterValue(p, s.normalized[p]);
    vcf.SetParameterPlainValue(VCF::kKeytrackFreq, s.keytrackHz);
    vcf.SetParameterPlainValue(VCF::kKeyFollowNote, s.keyNote / 127.0f);
    for (uint32_t i = 1; i < VCF::kInputCount; ++i)
        harness.FillInput(i, s.inputs[i]);
}

std::vector<float> Render(float fs, const Settings& s, const std::vector<float>& signal)
{
    VCF vcf;
    ModuleHarness harness(VCF::kInputCount, 1, kMeasureBlock);
    vcf.SetSampleRate(kMeasureBlock, fs);
    Apply(vcf, harness, s);
    return RenderThrough(vcf, harness, 0, 0, signal);
}

std::vector<float> ImpulseResponse(float fs, const Settings& s, float seconds = 0.5f)
{
    return Render(fs, s, Impulse(static_cast<uint32_t>(fs * seconds)));
}

// The frequency where the response, coming down from its passband, first falls 3 dB below the
// passband level `passbandDb` (searching upward for a lowpass, downward for a highpass).
double Corner(const std::vector<float>& response, double fs, double passbandDb, bool lowpass)
{
    if (lowpass)
    {
        double peak = -1e9;
        for (double f = 20.0; f < 0.45 * fs; f *= 1.01)
        {
            const double db = MagnitudeDb(response, fs, f);
            peak = std::max(peak, db);
            if (db < passbandDb - 3.0 && peak > passbandDb - 3.0)
                return f;
        }
        return 0.45 * fs;
    }
    double peak = -1e9;
    for (double f = 0.4 * fs; f > 5.0; f /= 1.01)
    {
        const double db = MagnitudeDb(response, fs, f);
        peak = std::max(peak, db);
        if (db < passbandDb - 3.0 && peak > passbandDb - 3.0)
            return f;
    }
    return 5.0;
}

// ---------------------------------------------------------------------------------------------
// The oversampling filter's design (gain and second-order sections) in direct form I.
struct DirectFormLowpass
{
    const OversamplingLowpass::Set* set = nullptr;
    double x1[OversamplingLowpass::kSectionCount] = {}, x2[OversamplingLowpass::kSectionCount] = {};
    double y1[OversamplingLowpass::kSectionCount] = {}, y2[OversamplingLowpass::kSectionCount] = {};

    // Each section is (1 + c1 z^-1 + z^-2) / (1 - c2 z^-1 - c3 z^-2).
    double Process(double x)
    {
        x *= set->gain;
        for (int k = 0; k < OversamplingLowpass::kSectionCount; ++k)
        {
            const float* c = set->sections[k];
            const double y = x + c[0] * x1[k] + x2[k] + c[1] * y1[k] + c[2] * y2[k];
            x2[k] = x1[k];
            x1[k] = x;
            y2[k] = y1[k];
            y1[k] = y;
            x = y;
        }
        return x;
    }
};

// The filter's equations as written for the circuit, evaluated in double precision throughout
// and separately from the module: the control laws, the coefficients, the capacitor recursion,
// and the shared oversampling filters' design run in direct form rather than the module's
// transposed form. Where a constant is a plain ratio (1/127, 1/220, 1/150000) it is written as
// one. A slip in the module's arithmetic shows as an error far above single-precision rounding.
struct VcfModel
{
    struct Core
    {
        double cw, cnb, cn, cn1, cb, c0, c1, b0, b1, b2, ba, a0, a1, a2, a3, ax;
        double s[4] = {}, h[4] = {};
    };

    int factor;
    const OversamplingLowpass::Set* set;
    double K, A1, A2, A3, A4, A5, A6, A7, A8, A9, A10;
    Core hp {}, lp {};
    DirectFormLowpass up, down;
    bool hpOn = false, lpOn = false;

    explicit VcfModel(double fs)
    {
        factor = static_cast<int>(std::ceil(88200.0 / fs));
        factor = factor < 2 ? 1 : (factor > 8 ? 8 : factor);
        set = OversamplingLowpass::SetForFactor(factor);
        up.set = set;
        down.set = set;
        const double R = static_cast<double>(factor) * fs;
        K = 1.7 * R;
        A1 = 1307.1852 / R;
        A2 = 3.9215686e8 / R;
        A3 = 2.55e-09 * R;
        A4 = -3.06e-10 * R;
        A5 = A4 - 3.780303e-05;
        A6 = 1.7000001e-06 * R;
        A7 = -A6 - 1.0 / 150000.0;
        A8 = -1.5e-09 * A2;
        A9 = 0.00045 * A2;
        A10 = -1.5e-09 * A1;
    }

    static double Exponential(double x, double k, double lo, double hi)
    {
        return lo + (hi - lo) * (std::exp(k * x) - 1.0) / (std::exp(k) - 1.0);
    }
    static double Bipolar(double x) { return -1.0 + 2.0 * x; }

    void Coefficients(Core& c, double g, double rho) const
    {
        c.cw = A1 * 9.424778e-09 * g;
        c.cnb = A2 * 1.884943e-08 * g;
        c.cn = (c.cw * g * 0.0028274145 + A3) * A2;
        const double cd = 1.0 / (300000.0 * c.cn + 1.0);
        const double ce = -300000.0 * cd;
        c.cn1 = g * 0.0028274145 * A2 * A10;
        c.cb = ce * c.cnb;
        c.c0 = cd * A9;
        c.c1 = ce * c.cn1;
        const double G = 6.383333e-05 - (6.3e-05 * std::min(rho, 1.0) + A4);
        const double F = -1.0 / (G * c.cb + A5);
        c.b0 = F * G * c.c0;
        c.b1 = F * G * c.c1;
        c.b2 = F * 1.8e-10;
        c.ba = F / 150000.0;
        const double M = -1.0 / (F / (150000.0 * 150000.0) + A7);
        c.a3 = M * 1e-06;
        c.ax = M * A6;
        c.a0 = M / 150000.0 * c.b0;
        c.a1 = M / 150000.0 * c.b1;
        c.a2 = F * 1.2e-15 * M;
    }

    // The block part: the control laws of both cores.
    void Block(const Settings& s)
    {
        const float* N = s.normalized;
        const float* in = s.inputs;
        const bool newLp = N[VCF::kLpfOn] > 0.5, newHp = N[VCF::kHpfOn] > 0.5;
        if (newLp != lpOn || newHp != hpOn)
        {
            hp = Core {};
            lp = Core {};
            up = DirectFormLowpass { set };
            down = DirectFormLowpass { set };
        }
        lpOn = newLp;
        hpOn = newHp;
        const double b = 1 - N[VCF::kBrilliance] + in[7];
        const double q = 1 - N[VCF::kResonance] + in[8];
        const double u = s.keyNote / 127.0;
        const double kt = 17.31234 * (1.0 / 127.0) * std::log(s.keytrackHz / 220.0) + 0.16535431;
        const double kl = Bipolar(N[VCF::kKeyFollowLow]);
        const double kh = Bipolar(N[VCF::kKeyFollowHigh]);
        const double v = Exponential(N[VCF::kVelocity], 9.0, 0.0, 1.0)
            * Exponential(N[VCF::kInitialBrilliance], 1.85, 0.0, 0.5) * in[2];
        auto keyFollow = [&](double aLowPos, double aLowNeg, double aHighPos, double aHighNeg) {
            double kf = 0.0;
            if (u < 60.0 / 127.0)
                kf += -(kl >= 0 ? aLowPos : aLowNeg) * kl * std::min((60.0 / 127.0 - u) * 5.2916665, 1.0);
            if (u > 72.0 / 127.0)
                kf += -(kh >= 0 ? aHighPos : aHighNeg) * kh * std::min((u - 72.0 / 127.0) * 5.2916675, 1.0);
            return kf;
        };
        auto conductance = [&](double cv, double g1, double g2, double g3, double g4, double g5, double spread) {
            const double L = std::log(std::exp(g1 * b + g2) + g3);
            const double t = std::tanh((2 * cv + g4 - L) / (L - g5));
            return std::exp(0.5 * (t * (L - g5) + L + g5)) * (1 + spread * N[VCF::kCutoffDispAmt]);
        };
        auto resonance = [&](double r, double e1, double e2, double e3, double e4, double e5, double e6, double e7, double spread,
                             double o) {
            const double t = std::tanh(r * (e1 * r + e2) + e3 * q + e4 + e5 * q * q);
            return std::max((1 + spread * N[VCF::kResonanceDispAmt]) * (e6 * t + e7) + o, 0.0);
        };
        {
            const double f = N[VCF::kHpfCutoffFreq];
            const double d = std::clamp(0.2058459 * std::exp(-14.05679 * f) + 0.1502259, 0.1502259, 0.218945);
            const double cv = (d * in[1] + keyFollow(0.209997, 0.21, 0.16, 0.15) + f + 0.3012295 * v + 0.801531 * kt
                                 + in[4] + in[10])
                    * 10.155488
                + 1.636083 * b;
            const double g = conductance(cv, 3.5941153, -1.2115991, 19.078926, -11.256723, 10.55937,
                Bipolar(N[VCF::kHPCutoffDisp]));
            const double r = N[VCF::kHpfResonance] + in[6] + in[12];
            const double rho = resonance(r, 0.40283874, -1.0329434, -1.1058475, -2.7620726, 0.43301478, -38.611225,
                -37.605663, Bipolar(N[VCF::kHPResonanceDisp]), in[6]);
            Coefficients(hp, g, rho);
        }
        {
            const double f = N[VCF::kLpfCutoffFreq];
            const double d = std::max(0.45000002 - 0.30000004 * f, 0.298);
            const double cv = (d * in[1] + keyFollow(0.462, 0.352, 0.325, 0.33) + f + v + 0.7835631 * kt + in[3] + in[9])
                    * 10.037172
                + 4.936593 * b;
            const double g = conductance(cv, 4.917686, -0.12979648, 18.164396, -14.164815, 10.93578,
                Bipolar(N[VCF::kLPCutoffDisp]));
            const double r = N[VCF::kLpfResonance] + in[5] + in[11];
            const double rho = resonance(r, 0.43197563, -1.2016194, -1.3891431, -0.44823727, 0.50992185, -0.6984522,
                0.29493356, Bipolar(N[VCF::kLPResonanceDisp]), in[5]);
            Coefficients(lp, g, rho);
        }
    }

    // One core step; returns (lowpass tap, highpass tap).
    std::pair<double, double> Step(Core& c, double x) const
    {
        double p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = K * c.s[k] + 0.7 * c.h[k];
        const double za = c.a0 * p[0] + c.a1 * p[1] + c.a2 * p[2] + c.a3 * p[3] + c.ax * x;
        const double zb = c.b0 * p[0] + c.b1 * p[1] + c.b2 * p[2] + c.ba * za;
        const double zc = c.c0 * p[0] + c.c1 * p[1] + c.cb * zb;
        const double zo = A10 * p[1] + c.cw * zc;
        const double m = zc - (c.cn * zc + c.cnb * zb + A8 * p[0] + c.cn1 * p[1]);
        const double next[4] = { m, -300001.0 * zo, zb - zc, za - x };
        for (int k = 0; k < 4; ++k)
        {
            c.s[k] = next[k];
            c.h[k] = K * next[k] - p[k];
        }
        return { -300000.0 * zo, 2.0 * zb + 300000.0 * zo };
    }

    double Path(double x)
    {
        if (hpOn && lpOn)
            return Step(lp, 0.9999933 * Step(hp, x).second).first;
        if (hpOn)
            return 0.3527 * 0.9999933 * Step(hp, x).second;
        return 0.3527 * Step(lp, x).first;
    }

    double Frame(double x)
    {
        if (!hpOn && !lpOn)
            return 0.124397285 * x;
        if (factor == 1)
            return Path(x);
        double y = 0.0;
        for (int sub = 0; sub < factor; ++sub)
        {
            const double xi = up.Process(sub == 0 ? factor * x : 0.0);
            // The model's path carries its own output scale; the decimation is linear.
            y = down.Process(Path(xi));
        }
        return y;
    }
};

} // namespace

TEST(VCF, RendersTheCircuitEquations)
{
    std::vector<Settings> cases;
    cases.push_back(Settings::Lowpass(0.3f));
    cases.push_back(Settings::Lowpass(0.15f).Set(VCF::kLpfResonance, 0.9f).Set(VCF::kResonance, 0.2f));
    cases.push_back(Settings::Highpass(0.35f).Set(VCF::kHpfResonance, 0.7f));
    cases.push_back(Settings::Lowpass(0.45f).Set(VCF::kHpfOn, 1.0f).Set(VCF::kHpfCutoffFreq, 0.2f));
    {
        // Everything at once: envelopes, key follow, velocity, spreads, every modulation input.
        Settings s = Settings::Lowpass(0.25f).Set(VCF::kHpfOn, 1.0f).Set(VCF::kHpfCutoffFreq, 0.1f);
        s.Set(VCF::kBrilliance, 0.3f).Set(VCF::kResonance, 0.6f).Set(VCF::kLpfResonance, 0.4f).Set(VCF::kHpfResonance, 0.3f);
        s.Set(VCF::kKeyFollowLow, 0.9f).Set(VCF::kKeyFollowHigh, 0.2f).Set(VCF::kInitialBrilliance, 0.7f).Set(VCF::kVelocity, 0.8f);
        s.Set(VCF::kCutoffDispAmt, 0.5f).Set(VCF::kResonanceDispAmt, 0.4f).Set(VCF::kLPCutoffDisp, 0.8f);
        s.Set(VCF::kHPCutoffDisp, 0.1f).Set(VCF::kLPResonanceDisp, 0.3f).Set(VCF::kHPResonanceDisp, 0.9f);
        s.keyNote = 40.0f;
        s.keytrackHz = 330.0f;
        const float inputs[] = { 0, 0.4f, 0.6f, 0.05f, -0.05f, 0.1f, 0.05f, 0.1f, -0.1f, 0.02f, 0.03f, 0.1f, -0.1f };
        for (uint32_t i = 1; i < VCF::kInputCount; ++i)
            s.In(i, inputs[i]);
        cases.push_back(s);
        s.keyNote = 110.0f;
        cases.push_back(s);
    }
    for (float fs : { 44100.0f, 96000.0f })
        for (size_t c = 0; c < cases.size(); ++c)
        {
            SCOPED_TRACE(testing::Message() << "rate " << fs << " case " << c);
            const auto in = Noise(4096, 17);
            const auto got = Render(fs, cases[c], in);
            VcfModel model(fs);
            model.Block(cases[c]);
            std::vector<double> expected;
            for (float x : in)
                expected.push_back(model.Frame(x));
            EXPECT_LT(WorstRelativeError(got, expected), 5e-4);
        }
}

TEST(VCF, ParametersHaveTheirNamesRangesAndLaws)
{
    VCF vcf("VCF1");
    const char* names[] = { "LpfOn", "HpfOn", "LpfCutoffFreq", "HpfCutoffFreq", "LpfResonance", "HpfResonance",
        "Brilliance", "Resonance", "KeytrackFreq", "KeyFollowLow", "KeyFollowHigh", "KeyFollowNote",
        "InitialBrilliance", "Velocity", "CutoffDispAmt", "ResonanceDispAmt", "__LPCutoffDisp", "__LPResonanceDisp",
        "__HPCutoffDisp", "__HPResonanceDisp" };
    // Plain values at normalised 0, which every parameter starts from.
    const float starts[] = { 0, 0, 1, 1, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0, 0, -1, -1, -1, -1 };
    ASSERT_EQ(vcf.mParams.size(), std::size(names));
    for (uint32_t p = 0; p < VCF::kParamCount; ++p)
    {
        char buffer[64];
        Orvessa::dsp::ParamNameWriter name(buffer, sizeof buffer);
        vcf.GetParameterName(p, name);
        EXPECT_EQ(std::string(buffer), std::string("VCF1_") + names[p]);
        EXPECT_EQ(vcf.GetParameterValue(p), 0.0f) << names[p];
        EXPECT_FLOAT_EQ(vcf.GetParameterPlainValue(p), starts[p]) << names[p];
    }
    EXPECT_EQ(VCF().mNumInputs, 13u);
    EXPECT_EQ(VCF().mNumOutputs, 1u);

    struct Law
    {
        uint32_t param;
        float normalized;
        double plain;
    };
    auto exponential = [](double x, double k, double lo, double hi) {
        return lo + (hi - lo) * (std::exp(k * x) - 1.0) / (std::exp(k) - 1.0);
    };
    const Law laws[] = {
        { VCF::kLpfCutoffFreq, 0.5f, exponential(0.5, 5.2, 1, 40000) },
        { VCF::kHpfCutoffFreq, 1.0f, 40000.0 },
        { VCF::kHpfCutoffFreq, 0.25f, exponential(0.25, 5.2, 1, 40000) },
        { VCF::kInitialBrilliance, 0.6f, exponential(0.6, 1.85, 0, 0.5) },
        { VCF::kVelocity, 0.75f, exponential(0.75, 9, 0, 1) },
        { VCF::kKeytrackFreq, 0.011f, 440.0 },
        { VCF::kKeyFollowLow, 0.75f, 0.5 },
        { VCF::kHPResonanceDisp, 0.25f, -0.5 },
        { VCF::kLpfOn, 0.49f, 0.0 },
        { VCF::kLpfOn, 0.5f, 1.0 },
    };
    for (const Law& law : laws)
    {
        vcf.SetParameterValue(law.param, law.normalized);
        EXPECT_NEAR(vcf.GetParameterPlainValue(law.param), law.plain, std::fabs(law.plain) * 1e-5 + 1e-6)
            << names[law.param] << " at " << law.normalized;
    }
}

TEST(VCF, LowpassCutoffRisesWithTheKnobAtEverySampleRate)
{
    // Corner frequencies (-3 dB from the passband) at the keyboard's 220 Hz.
    struct Expect
    {
        float knob;
        double lowHz, highHz;
    };
    const Expect cases[] = { { 0.1f, 380, 620 }, { 0.2f, 850, 1400 }, { 0.3f, 2100, 3300 }, { 0.4f, 5000, 8000 } };
    for (float fs : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        double previous = 0.0;
        for (const Expect& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "rate " << fs << " knob " << c.knob);
            const auto response = ImpulseResponse(fs, Settings::Lowpass(c.knob), 0.25f);
            const double passband = MagnitudeDb(response, fs, 40.0);
            // The lowpass output is scaled to some 18 dB below its input.
            EXPECT_NEAR(passband, -18.1, 0.3);
            const double corner = Corner(response, fs, passband, true);
            EXPECT_GT(corner, c.lowHz);
            EXPECT_LT(corner, c.highHz);
            EXPECT_GT(corner, previous * 1.5);
            previous = corner;
            // Two poles: about 12 dB per octave above the corner, in the audible range.
            if (4 * corner < 16000.0)
            {
                const double octave = MagnitudeDb(response, fs, 2 * corner) - MagnitudeDb(response, fs, 4 * corner);
                EXPECT_GT(octave, 9.0);
                EXPECT_LT(octave, 15.0);
            }
        }
    }
}

TEST(VCF, HighpassCutoffRisesWithTheKnobAtEverySampleRate)
{
    struct Expect
    {
        float knob;
        double lowHz, highHz;
    };
    const Expect cases[] = { { 0.1f, 40, 110 }, { 0.2f, 75, 190 }, { 0.3f, 190, 420 }, { 0.5f, 1300, 3000 } };
    for (float fs : { 44100.0f, 96000.0f, 384000.0f })
    {
        double previous = 0.0;
        for (const Expect& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "rate " << fs << " knob " << c.knob);
            const auto response = ImpulseResponse(fs, Settings::Highpass(c.knob), 0.25f);
            // The highpass output is scaled to some 18 dB below its input, with a gentle rise
            // toward its corner.
            const double passband = MagnitudeDb(response, fs, 10000.0);
            EXPECT_NEAR(passband, -18.8, 1.0);
            const double corner = Corner(response, fs, passband, false);
            EXPECT_GT(corner, c.lowHz);
            EXPECT_LT(corner, c.highHz);
            EXPECT_GT(corner, previous * 1.3);
            previous = corner;
            // Two poles: about 12 dB per octave well below the corner.
            const double octave = MagnitudeDb(response, fs, corner / 2) - MagnitudeDb(response, fs, corner / 4);
            EXPECT_GT(octave, 9.0);
            EXPECT_LT(octave, 15.0);
        }
    }
}

TEST(VCF, ResponseIsTheSameAtEverySampleRate)
{
    const Settings settings[] = { Settings::Lowpass(0.3f).Set(VCF::kLpfResonance, 0.8f),
        Settings::Highpass(0.3f).Set(VCF::kHpfResonance, 0.8f) };
    for (const Settings& s : settings)
    {
        const auto reference = ImpulseResponse(96000.0f, s, 0.25f);
        for (float fs : { 44100.0f, 48000.0f, 192000.0f, 384000.0f })
        {
            const auto response = ImpulseResponse(fs, s, 0.25f);
            for (double f : { 60.0, 250.0, 1000.0, 3000.0, 8000.0 })
                EXPECT_NEAR(MagnitudeDb(response, fs, f), MagnitudeDb(reference, 96000.0, f), 0.5)
                    << "rate " << fs << " at " << f;
        }
    }
}

TEST(VCF, SineGainMatchesTheImpulseResponse)
{
    const float fs = 48000.0f;
    const Settings s = Settings::Lowpass(0.25f).Set(VCF::kLpfResonance, 0.6f);
    const auto response = ImpulseResponse(fs, s, 0.25f);
    for (double f : { 200.0, 1500.0, 6000.0 })
    {
        const auto in = Sine(f, fs, 9600);
        EXPECT_NEAR(ToneGainDb(in, Render(fs, s, in), 4800), MagnitudeDb(response, fs, f), 0.1) << f;
    }
}

TEST(VCF, ResonanceKnobsRaiseThePeakAndTheCommonControlTamesIt)
{
    for (float fs : { 44100.0f, 96000.0f })
    {
        for (bool lowpass : { true, false })
        {
            SCOPED_TRACE(testing::Message() << "rate " << fs << (lowpass ? " lowpass" : " highpass"));
            const uint32_t knob = lowpass ? VCF::kLpfResonance : VCF::kHpfResonance;
            auto peakOver = [&](float resonance, float common) {
                const Settings s = (lowpass ? Settings::Lowpass(0.3f) : Settings::Highpass(0.3f))
                                       .Set(knob, resonance)
                                       .Set(VCF::kResonance, common);
                const auto response = ImpulseResponse(fs, s, 0.25f);
                const double passband = MagnitudeDb(response, fs, lowpass ? 40.0 : 12000.0);
                return FindPeak(response, fs, 30, 15000, 1.02).db - passband;
            };
            const double none = peakOver(0.0f, 0.0f);
            const double half = peakOver(0.5f, 0.0f);
            const double full = peakOver(1.0f, 0.0f);
            EXPECT_GT(half, none + 3.0);
            EXPECT_GT(full, half + 1.0);
            EXPECT_GT(full, 15.0);
            // The common control at its top takes most of the peak away.
            EXPECT_LT(peakOver(1.0f, 1.0f), full - 6.0);
        }
    }
}

TEST(VCF, SeriesIsTheHighpassFollowedByTheLowpass)
{
    for (float fs : { 44100.0f, 96000.0f })
    {
        const auto lowpass = ImpulseResponse(fs, Settings::Lowpass(0.35f), 0.25f);
        const auto highpass = ImpulseResponse(fs, Settings::Highpass(0.25f), 0.25f);
        const auto both = ImpulseResponse(fs, Settings::Lowpass(0.35f).Set(VCF::kHpfOn, 1.0f).Set(VCF::kHpfCutoffFreq, 0.25f), 0.25f);
        // Alone each path is scaled by 0.3527, in series the chain is scaled by 1.
        const double rescale = -2.0 * 20.0 * std::log10(0.3527);
        for (double f : { 100.0, 300.0, 1000.0, 3000.0, 10000.0 })
            EXPECT_NEAR(MagnitudeDb(both, fs, f), MagnitudeDb(lowpass, fs, f) + MagnitudeDb(highpass, fs, f) + rescale, 0.1)
                << "rate " << fs << " at " << f;
    }
}

TEST(VCF, BothOffPassesTheScaledInputAndLeavesTheStates)
{
    const float fs = 48000.0f;
    VCF vcf;
    ModuleHarness harness(VCF::kInputCount, 1, kMeasureBlock);
    vcf.SetSampleRate(kMeasureBlock, fs);
    Apply(vcf, harness, Settings());
    const auto in = Noise(1024, 3);
    const auto out = RenderThrough(vcf, harness, 0, 0, in);
    for (size_t n = 0; n < in.size(); ++n)
        ASSERT_EQ(out[n], 0.124397285f * in[n]);

    // Switching on clears the states: the filter then renders as a fresh one would.
    const Settings on = Settings::Lowpass(0.3f).Set(VCF::kLpfResonance, 0.5f);
    Apply(vcf, harness, on);
    const auto later = RenderThrough(vcf, harness, 0, 0, in);
    EXPECT_EQ(later, Render(fs, on, in));
}

TEST(VCF, SwitchingEitherFilterClearsTheStatesAtThatBlock)
{
    for (float fs : { 44100.0f, 96000.0f })
    {
        SCOPED_TRACE(fs);
        const auto warmUp = Noise(2048, 4);
        const auto in = Noise(1024, 5);
        const Settings lowpass = Settings::Lowpass(0.3f);
        Settings both = lowpass;
        both.Set(VCF::kHpfOn, 1.0f).Set(VCF::kHpfCutoffFreq, 0.2f);

        VCF vcf;
        ModuleHarness harness(VCF::kInputCount, 1, kMeasureBlock);
        vcf.SetSampleRate(kMeasureBlock, fs);
        Apply(vcf, harness, lowpass);
        RenderThrough(vcf, harness, 0, 0, warmUp);
        Apply(vcf, harness, both);
        EXPECT_EQ(RenderThrough(vcf, harness, 0, 0, in), Render(fs, both, in));
        // Off again: only the lowpass runs, from cleared states.
        Apply(vcf, harness, lowpass);
        EXPECT_EQ(RenderThrough(vcf, harness, 0, 0, in), Render(fs, lowpass, in));
        // Unchanged switches keep the states running: the same input now renders differently.
        EXPECT_NE(RenderThrough(vcf, harness, 0, 0, in), Render(fs, lowpass, in));
    }
}

// Settings whose control sums agree render alike: each case says how a control input or
// parameter moves the cutoff or resonance, by comparing with the knob moved by that amount.
TEST(VCF, CutoffTracksItsControlInputs)
{
    struct Case
    {
        const char* what;
        Settings a, b;
    };
    std::vector<Case> cases;
    const float ib = 0.5f; // plain "InitialBrilliance" at normalised 1
    // Lowpass
    cases.push_back({ "lowpass offset input 3", Settings::Lowpass(0.2f).In(VCF::kInLpCutoff1, 0.15f), Settings::Lowpass(0.35f) });
    cases.push_back({ "lowpass offset input 9", Settings::Lowpass(0.2f).In(VCF::kInLpCutoff2, -0.1f), Settings::Lowpass(0.1f) });
    cases.push_back({ "lowpass envelope depth", Settings::Lowpass(0.2f).In(VCF::kInFilterEnv, 0.5f),
        Settings::Lowpass(0.2f + 0.5f * (0.45000002f - 0.30000004f * 0.2f)) });
    cases.push_back({ "lowpass envelope depth floor", Settings::Lowpass(0.6f).In(VCF::kInFilterEnv, -0.5f),
        Settings::Lowpass(0.6f - 0.5f * 0.298f) });
    cases.push_back({ "lowpass velocity", Settings::Lowpass(0.2f).Set(VCF::kVelocity, 1.0f).Set(VCF::kInitialBrilliance, 1.0f).In(VCF::kInInitialBrillianceEnv, 0.4f),
        Settings::Lowpass(0.2f + ib * 0.4f) });
    {
        // 220 Hz is note 57, 21/127 above note 36 (65.41 Hz), where the keyboard term is 0.
        Settings note36 = Settings::Lowpass(0.3f + 0.7835631f * 21.0f / 127.0f);
        note36.keytrackHz = 65.406387f;
        cases.push_back({ "lowpass keyboard note 36", note36, Settings::Lowpass(0.3f) });
        Settings octaveUp = Settings::Lowpass(0.2f);
        octaveUp.keytrackHz = 440.0f;
        cases.push_back({ "lowpass keyboard 440 Hz", octaveUp, Settings::Lowpass(0.2f + 0.7835631f * 12.0f / 127.0f) });
    }
    {
        Settings low = Settings::Lowpass(0.8f).Set(VCF::kKeyFollowLow, 1.0f);
        low.keyNote = 36.0f;
        cases.push_back({ "lowpass key follow low at note 36", low, Settings::Lowpass(0.8f - 0.462f) });
        low.keyNote = 20.0f;
        cases.push_back({ "lowpass key follow low below note 36", low, Settings::Lowpass(0.8f - 0.462f) });
        Settings lowNegative = Settings::Lowpass(0.2f).Set(VCF::kKeyFollowLow, 0.0f);
        lowNegative.keyNote = 36.0f;
        cases.push_back({ "lowpass key follow low negative", lowNegative, Settings::Lowpass(0.2f + 0.352f) });
        Settings high = Settings::Lowpass(0.2f).Set(VCF::kKeyFollowHigh, 0.0f);
        high.keyNote = 100.0f;
        cases.push_back({ "lowpass key follow high negative", high, Settings::Lowpass(0.2f + 0.33f) });
        high.Set(VCF::kKeyFollowHigh, 0.75f).Set(VCF::kLpfCutoffFreq, 0.5f);
        high.keyNote = 127.0f * (0.56692916f + 0.5f / 5.2916675f);
        cases.push_back({ "lowpass key follow high halfway", high, Settings::Lowpass(0.5f - 0.325f * 0.5f * 0.5f) });
        Settings between = Settings::Lowpass(0.3f).Set(VCF::kKeyFollowLow, 1.0f).Set(VCF::kKeyFollowHigh, 1.0f);
        between.keyNote = 66.0f;
        cases.push_back({ "no key follow between notes 60 and 72", between, Settings::Lowpass(0.3f) });
    }
    // Highpass
    cases.push_back({ "highpass offset input 4", Settings::Highpass(0.2f).In(VCF::kInHpCutoff1, 0.1f), Settings::Highpass(0.3f) });
    cases.push_back({ "highpass offset input 10", Settings::Highpass(0.3f).In(VCF::kInHpCutoff2, -0.1f), Settings::Highpass(0.2f) });
    cases.push_back({ "highpass envelope depth ceiling", Settings::Highpass(0.0f).In(VCF::kInFilterEnv, 1.0f), Settings::Highpass(0.218945f) });
    cases.push_back({ "highpass envelope depth at the knob's top", Settings::Highpass(1.0f).In(VCF::kInFilterEnv, -1.0f),
        Settings::Highpass(1.0f - 0.1502259f) });
    cases.push_back({ "highpass envelope depth halfway", Settings::Highpass(0.5f).In(VCF::kInFilterEnv, -1.0f),
        Settings::Highpass(0.5f - (0.2058459f * std::exp(-14.05679f * 0.5f) + 0.1502259f)) });
    cases.push_back({ "highpass velocity", Settings::Highpass(0.2f).Set(VCF::kVelocity, 1.0f).Set(VCF::kInitialBrilliance, 1.0f).In(VCF::kInInitialBrillianceEnv, 0.4f),
        Settings::Highpass(0.2f + 0.3012295f * ib * 0.4f) });
    {
        Settings octaveDown = Settings::Highpass(0.3f);
        octaveDown.keytrackHz = 110.0f;
        cases.push_back({ "highpass keyboard 110 Hz", octaveDown, Settings::Highpass(0.3f - 0.801531f * 12.0f / 127.0f) });
        Settings low = Settings::Highpass(0.7f).Set(VCF::kKeyFollowLow, 1.0f);
        low.keyNote = 36.0f;
        cases.push_back({ "highpass key follow low at note 36", low, Settings::Highpass(0.7f - 0.209997f) });
        low.Set(VCF::kKeyFollowLow, 0.0f).Set(VCF::kHpfCutoffFreq, 0.2f);
        cases.push_back({ "highpass key follow low negative", low, Settings::Highpass(0.2f + 0.21f) });
        Settings high = Settings::Highpass(0.6f).Set(VCF::kKeyFollowHigh, 1.0f);
        high.keyNote = 127.0f;
        cases.push_back({ "highpass key follow high", high, Settings::Highpass(0.6f - 0.16f) });
        high.Set(VCF::kKeyFollowHigh, 0.0f).Set(VCF::kHpfCutoffFreq, 0.2f);
        cases.push_back({ "highpass key follow high negative", high, Settings::Highpass(0.2f + 0.15f) });
    }
    // Brilliance and the common resonance follow their inputs one for one.
    cases.push_back({ "brilliance input 7", Settings::Lowpass(0.3f).Set(VCF::kBrilliance, 0.5f).In(VCF::kInBrilliance, 0.2f),
        Settings::Lowpass(0.3f).Set(VCF::kBrilliance, 0.3f) });
    cases.push_back({ "resonance input 8", Settings::Highpass(0.3f).Set(VCF::kResonance, 0.6f).In(VCF::kInResonance, -0.3f),
        Settings::Highpass(0.3f).Set(VCF::kResonance, 0.9f) });
    cases.push_back({ "lowpass resonance curve input 11", Settings::Lowpass(0.3f).Set(VCF::kLpfResonance, 0.2f).In(VCF::kInLpResonanceCurve, 0.3f),
        Settings::Lowpass(0.3f).Set(VCF::kLpfResonance, 0.5f) });
    cases.push_back({ "highpass resonance curve input 12", Settings::Highpass(0.3f).Set(VCF::kHpfResonance, 0.6f).In(VCF::kInHpResonanceCurve, -0.4f),
        Settings::Highpass(0.3f).Set(VCF::kHpfResonance, 0.2f) });
    // Inputs of the other core change nothing.
    cases.push_back({ "highpass inputs leave the lowpass", Settings::Lowpass(0.3f).In(VCF::kInHpCutoff1, 0.3f).In(VCF::kInHpResonance, 0.5f),
        Settings::Lowpass(0.3f) });

    for (float fs : { 44100.0f, 96000.0f })
        for (const Case& c : cases)
        {
            const auto in = Noise(2048, 21);
            const auto a = Render(fs, c.a, in);
            const auto b = Render(fs, c.b, in);
            EXPECT_LT(WorstRelativeError(a, b), 2e-3) << c.what << " at " << fs;
        }
}

TEST(VCF, ResonanceOffsetsActInsideAndAfterTheCurve)
{
    // Input 5 goes into the curve and is added after it; input 11 only goes into the curve.
    const float fs = 48000.0f;
    const auto in = Noise(2048, 8);
    const auto both = Render(fs, Settings::Lowpass(0.3f).Set(VCF::kLpfResonance, 0.2f).In(VCF::kInLpResonance, 0.1f), in);
    const auto inside = Render(fs, Settings::Lowpass(0.3f).Set(VCF::kLpfResonance, 0.2f).In(VCF::kInLpResonanceCurve, 0.1f), in);
    EXPECT_GT(WorstRelativeError(both, inside), 0.01);
    const auto peak = [&](const Settings& s) {
        return FindPeak(ImpulseResponse(fs, s, 0.25f), fs, 100, 10000, 1.02).db;
    };
    EXPECT_GT(peak(Settings::Lowpass(0.3f).In(VCF::kInLpResonance, 0.3f)),
        peak(Settings::Lowpass(0.3f).In(VCF::kInLpResonanceCurve, 0.3f)) + 1.0);
}

TEST(VCF, ResonanceBeyondOneSaturates)
{
    // Once the resonance value reaches 1 the core's damping stops changing.
    const float fs = 44100.0f;
    const auto in = Noise(2048, 12);
    EXPECT_EQ(Render(fs, Settings::Lowpass(0.3f).In(VCF::kInLpResonance, 1.0f), in),
        Render(fs, Settings::Lowpass(0.3f).In(VCF::kInLpResonance, 3.0f), in));
    EXPECT_EQ(Render(fs, Settings::Highpass(0.3f).In(VCF::kInHpResonance, 1.0f), in),
        Render(fs, Settings::Highpass(0.3f).In(VCF::kInHpResonance, 3.0f), in));
    EXPECT_NE(Render(fs, Settings::Lowpass(0.3f), in), Render(fs, Settings::Lowpass(0.3f).In(VCF::kInLpResonance, 3.0f), in));
    // A negative resonance value is held at 0.
    EXPECT_EQ(Render(fs, Settings::Lowpass(0.3f).In(VCF::kInLpResonance, -2.0f), in),
        Render(fs, Settings::Lowpass(0.3f).In(VCF::kInLpResonance, -3.0f), in));
}

TEST(VCF, DispersionDetunesCutoffAndResonance)
{
    const float fs = 96000.0f;
    const auto in = Noise(2048, 9);
    const Settings base = Settings::Lowpass(0.3f).Set(VCF::kLpfResonance, 0.8f);
    // Without an amount the spread values do nothing.
    EXPECT_EQ(Render(fs, Settings(base).Set(VCF::kLPCutoffDisp, 1.0f).Set(VCF::kLPResonanceDisp, 0.0f), in), Render(fs, base, in));

    // The conductance scales by 1 + spread x amount: the resonant peak moves by about that ratio.
    const double centre = FindPeak(ImpulseResponse(fs, base, 0.25f), fs, 500, 8000, 1.002).frequency;
    const double up = FindPeak(ImpulseResponse(fs, Settings(base).Set(VCF::kCutoffDispAmt, 0.2f).Set(VCF::kLPCutoffDisp, 1.0f), 0.25f), fs, 500, 8000, 1.002).frequency;
    const double down = FindPeak(ImpulseResponse(fs, Settings(base).Set(VCF::kCutoffDispAmt, 0.2f).Set(VCF::kLPCutoffDisp, 0.0f), 0.25f), fs, 500, 8000, 1.002).frequency;
    EXPECT_NEAR(up / centre, 1.2, 0.05);
    EXPECT_NEAR(down / centre, 0.8, 0.05);
    // The highpass spread leaves the lowpass alone.
    EXPECT_EQ(Render(fs, Settings(base).Set(VCF::kCutoffDispAmt, 0.2f).Set(VCF::kHPCutoffDisp, 1.0f), in), Render(fs, base, in));
    // The resonance spread changes the peak.
    const auto resonanceSpread = Render(fs, Settings(base).Set(VCF::kResonanceDispAmt, 0.5f).Set(VCF::kLPResonanceDisp, 0.0f), in);
    EXPECT_GT(WorstRelativeError(resonanceSpread, Render(fs, base, in)), 0.01);
}

TEST(VCF, StableAndCleanAtExtremeSettings)
{
    // Every switch combination, knobs at their ends, control inputs far beyond their range: the
    // output stays finite and an impulse dies away.
    const float knobEnds[] = { 0.0f, 1.0f };
    const float controls[] = { -30.0f, 0.0f, 30.0f };
    for (float fs : { 44100.0f, 384000.0f })
        for (int mode = 1; mode < 4; ++mode)
            for (float knob : knobEnds)
                for (float resonance : knobEnds)
                    for (float control : controls)
                    {
                        SCOPED_TRACE(testing::Message() << "rate " << fs << " mode " << mode << " knob " << knob
                                                        << " resonance " << resonance << " control " << control);
                        Settings s;
                        s.Set(VCF::kLpfOn, (mode & 1) ? 1.0f : 0.0f).Set(VCF::kHpfOn, (mode & 2) ? 1.0f : 0.0f);
                        s.Set(VCF::kLpfCutoffFreq, knob).Set(VCF::kHpfCutoffFreq, knob);
                        s.Set(VCF::kLpfResonance, resonance).Set(VCF::kHpfResonance, resonance).Set(VCF::kResonance, 1 - resonance);
                        s.Set(VCF::kBrilliance, 1 - knob).Set(VCF::kCutoffDispAmt, 1.0f).Set(VCF::kResonanceDispAmt, 1.0f);
                        s.Set(VCF::kLPCutoffDisp, 1.0f).Set(VCF::kHPCutoffDisp, 1.0f).Set(VCF::kLPResonanceDisp, 0.0f).Set(VCF::kHPResonanceDisp, 0.0f);
                        for (uint32_t i = 1; i < VCF::kInputCount; ++i)
                            s.In(i, control);
                        s.keytrackHz = knob > 0.5f ? 40000.0f : 0.0f;
                        const auto response = ImpulseResponse(fs, s, 0.2f);
                        double peak = 0.0, tail = 0.0;
                        for (size_t n = 0; n < response.size(); ++n)
                        {
                            ASSERT_TRUE(std::isfinite(response[n])) << n;
                            ASSERT_NE(std::fpclassify(response[n]), FP_SUBNORMAL) << n;
                            peak = std::max(peak, static_cast<double>(std::fabs(response[n])));
                            if (n + kMeasureBlock >= response.size())
                                tail = std::max(tail, static_cast<double>(std::fabs(response[n])));
                        }
                        EXPECT_LT(peak, 10.0);
                        EXPECT_LE(tail, peak * 0.05);
                    }
}

TEST(VCF, KeyboardFrequencyZeroGivesTheLowestCutoff)
{
    const float fs = 48000.0f;
    for (float keytrack : { 0.0f, -100.0f })
    {
        Settings closed = Settings::Lowpass(1.0f).Set(VCF::kBrilliance, 0.0f);
        closed.keytrackHz = keytrack;
        const auto response = ImpulseResponse(fs, closed, 0.5f);
        const double passband = MagnitudeDb(response, fs, 20.0);
        EXPECT_TRUE(std::isfinite(passband));
        EXPECT_LT(Corner(response, fs, passband, true), 400.0) << keytrack;
    }
}

TEST(VCF, OversamplesBelowEightyEightPointTwoKilohertz)
{
    VCF vcf;
    vcf.SetSampleRate(kMeasureBlock, 48000.0f);
    EXPECT_EQ(vcf.GetOversamplingFactor(), 2);
    vcf.SetSampleRate(kMeasureBlock, 96000.0f);
    EXPECT_EQ(vcf.GetOversamplingFactor(), 1);
}

TEST(VCF, SilentBeforePreparationAndWithoutInput)
{
    VCF vcf;
    ModuleHarness harness(VCF::kInputCount, 1, kMeasureBlock);
    harness.FillInput(0, 0.5f);
    vcf.SetParameterValue(VCF::kLpfOn, 1.0f);
    for (bool on : { true, false })
    {
        vcf.SetParameterValue(VCF::kLpfOn, on ? 1.0f : 0.0f);
        for (uint32_t n = 0; n < kMeasureBlock; ++n)
            harness.Output(0)[n] = 9.0f;
        harness.Render(vcf, kMeasureBlock);
        for (uint32_t n = 0; n < kMeasureBlock; ++n)
            ASSERT_EQ(harness.Output(0)[n], 0.0f);
    }

    // Missing channels: a null audio input is silence, null control inputs read as 0.
    vcf.SetSampleRate(kMeasureBlock, 48000.0f);
    vcf.SetParameterValue(VCF::kLpfOn, 1.0f);
    std::vector<float*> inputs(VCF::kInputCount, nullptr);
    Orvessa::BlockSpec block = harness.Block(kMeasureBlock);
    block.inputs = inputs.data();
    EXPECT_TRUE(vcf.PrepareBlock(block));
    EXPECT_TRUE(vcf.ProcessBlock(block));
    for (uint32_t n = 0; n < kMeasureBlock; ++n)
        ASSERT_EQ(harness.Output(0)[n], 0.0f);
    inputs[0] = harness.Input(0);
    block.inputCount = 1;
    EXPECT_TRUE(vcf.ProcessBlock(block));
    for (uint32_t n = 0; n < kMeasureBlock; ++n)
        ASSERT_TRUE(std::isfinite(harness.Output(0)[n]));
}

TEST(VCF, BlockCallsDoNotAllocate)
{
    for (float fs : { 44100.0f, 96000.0f })
    {
        VCF vcf;
        ModuleHarness harness(VCF::kInputCount, 1, kMeasureBlock);
        vcf.SetSampleRate(kMeasureBlock, fs);
        Apply(vcf, harness, Settings::Lowpass(0.4f).Set(VCF::kHpfOn, 1.0f));
        harness.FillInput(0, 0.3f);
        EXPECT_NO_ALLOCATION(harness.Render(vcf, kMeasureBlock));
        vcf.SetParameterValue(VCF::kHpfOn, 0.0f);
        EXPECT_NO_ALLOCATION(harness.Render(vcf, kMeasureBlock));
    }
}

namespace {

// Renders `signal` through `vcf` (already prepared and set up on `harness`) in blocks whose lengths
// cycle through `blocks`.
std::vector<float> RenderInBlocks(VCF& vcf, ModuleHarness& harness, const std::vector<float>& signal,
    const std::vector<uint32_t>& blocks)
{
    std::vector<float> result;
    for (size_t done = 0, next = 0; done < signal.size(); ++next)
    {
        const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(blocks[next % blocks.size()], signal.size() - done));
        std::copy(signal.begin() + static_cast<std::ptrdiff_t>(done), signal.begin() + static_cast<std::ptrdiff_t>(done + frames),
            harness.Input(0));
        harness.Render(vcf, frames);
        result.insert(result.end(), harness.Output(0), harness.Output(0) + frames);
        done += frames;
    }
    return result;
}

std::vector<float> RenderInBlocks(float fs, const Settings& s, const std::vector<float>& signal,
    const std::vector<uint32_t>& blocks)
{
    VCF vcf;
    ModuleHarness harness(VCF::kInputCount, 1, kMeasureBlock);
    vcf.SetSampleRate(kMeasureBlock, fs);
    Apply(vcf, harness, s);
    return RenderInBlocks(vcf, harness, signal, blocks);
}

} // namespace

TEST(VCF, OddAndShortBlocksRenderLikeWholeOnes)
{
    // The cores take sub-samples two at a time from the start of each block, so a block with an
    // odd number of them ends on a single step: rounding aside, the lengths must not show.
    const std::vector<uint32_t> odd = { 1, 3, 7, 2, 5, 64, 13, 1, 30 };
    const std::vector<uint32_t> whole = { kMeasureBlock };
    const Settings cases[] = {
        Settings::Lowpass(0.35f).Set(VCF::kLpfResonance, 0.9f).Set(VCF::kResonance, 0.1f),
        Settings::Highpass(0.3f).Set(VCF::kHpfResonance, 0.8f),
        Settings::Lowpass(0.4f).Set(VCF::kLpfResonance, 0.7f).Set(VCF::kHpfOn, 1.0f).Set(VCF::kHpfCutoffFreq, 0.25f)
            .Set(VCF::kHpfResonance, 0.6f),
    };
    const auto in = Noise(3000, 31);
    // Factors 3, 2 and 1.
    for (float fs : { 32000.0f, 48000.0f, 96000.0f })
        for (size_t c = 0; c < std::size(cases); ++c)
        {
            SCOPED_TRACE(testing::Message() << "rate " << fs << " case " << c);
            const auto a = RenderInBlocks(fs, cases[c], in, whole);
            const auto b = RenderInBlocks(fs, cases[c], in, odd);
            for (float y : b)
                ASSERT_TRUE(std::isfinite(y));
            // At twice the rate a pair is one frame: no block length can split one.
            if (fs == 48000.0f)
                EXPECT_EQ(a, b);
            else
                EXPECT_LT(WorstRelativeError(b, a), 1e-5);
        }
}

TEST(VCF, ARateChangeRemakesTheCoreMatrices)
{
    // Held controls reuse the cores' matrices from block to block; a new rate must not.
    const Settings s = Settings::Lowpass(0.3f).Set(VCF::kLpfResonance, 0.8f).Set(VCF::kHpfOn, 1.0f).Set(VCF::kHpfCutoffFreq, 0.2f);
    const auto in = Noise(1024, 5);
    for (float second : { 96000.0f, 44100.0f })
    {
        VCF vcf;
        ModuleHarness harness(VCF::kInputCount, 1, kMeasureBlock);
        vcf.SetSampleRate(kMeasureBlock, second == 96000.0f ? 48000.0f : 96000.0f);
        Apply(vcf, harness, s);
        RenderInBlocks(vcf, harness, in, { kMeasureBlock });
        vcf.SetSampleRate(kMeasureBlock, second);
        EXPECT_EQ(RenderInBlocks(vcf, harness, in, { kMeasureBlock }), RenderInBlocks(second, s, in, { kMeasureBlock }))
            << second;
    }
}

TEST(VCF, ControlsMovedBetweenBlocksRemakeTheCores)
{
    // A core's matrix is reused while its controls hold; a control that moves, even back to an
    // earlier value, must take effect at its block.
    const float fs = 48000.0f;
    Settings settings[2] = { Settings::Lowpass(0.3f).Set(VCF::kLpfResonance, 0.7f).Set(VCF::kHpfOn, 1.0f),
        Settings::Lowpass(0.3f).Set(VCF::kLpfResonance, 0.7f).Set(VCF::kHpfOn, 1.0f) };
    settings[1].In(VCF::kInLpCutoff1, 0.1f).In(VCF::kInHpCutoff1, 0.05f).In(VCF::kInLpResonance, 0.2f);
    // Held for two blocks, then switched, then back.
    const auto which = [](uint32_t b) { return (b / 2) % 2; };
    const auto in = Noise(16 * kMeasureBlock, 44);

    VCF vcf;
    ModuleHarness harness(VCF::kInputCount, 1, kMeasureBlock);
    vcf.SetSampleRate(kMeasureBlock, fs);
    Apply(vcf, harness, settings[0]);
    const auto got = RenderThrough(vcf, harness, 0, 0, in, [&](uint32_t b) {
        for (uint32_t i = 1; i < VCF::kInputCount; ++i)
            harness.FillInput(i, settings[which(b)].inputs[i]);
    });
    VcfModel model(fs);
    std::vector<double> expected;
    for (size_t n = 0; n < in.size(); ++n)
    {
        if (n % kMeasureBlock == 0)
            model.Block(settings[which(static_cast<uint32_t>(n / kMeasureBlock))]);
        expected.push_back(model.Frame(in[n]));
    }
    EXPECT_LT(WorstRelativeError(got, expected), 5e-4);
}
