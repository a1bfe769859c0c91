#include "engine/instrument/TarsynRingModMultiplier.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/ScopedDenormalFlush.h"
#include "engine/framework/Smoother.h"

#include <cmath>
#include <type_traits>

namespace Orvessa::Processor {

namespace {

constexpr float kSignalScale = 2.8f;
constexpr float kCarrierScale = 12.0570545f;
constexpr float kOutputScale = 2.0f;
constexpr float kHistoryWeight = 0.7f;
constexpr float kSignalDrive = 2.7f;

constexpr float kSenseGain = 0.3676f;
constexpr float kSenseBalance = 0.996254f;

// Rectifier knees: 0 below -kKnee, quadratic across, linear above.
constexpr float kKnee = 2.9483078f;
constexpr float kRectifierOffset = 21.64919f;
constexpr float kQuadraticInner = 18.700884f;
constexpr float kQuadraticOuter = 24.597498f;
constexpr float kQuadraticGain = 0.0847944f;

// Steering pair: P = kSteerGain (V - W), soft clipped to +-1 with zero slope at +-kSteerLimit.
constexpr float kSteerGain = 19.230768f;
constexpr float kSteerLimit = 2.1f;
constexpr float kSteerCubic = 0.20765325f;
constexpr float kSteerSquare = 0.27210885f;

constexpr float kBranchGain = 4.9833885e-5f;
constexpr float kBranchOffset = 0.0021577268f;
constexpr float kBranchLeak = 3.322259e-17f;

// quadratic is the knee's curve, already expressed in the rectifier's own input.
inline float Rectify(float t, float quadratic)
{
    if (t < -kKnee)
        return 0.0f;
    if (t <= kKnee)
        return quadratic;
    return t;
}

} // namespace

TarsynRingModMultiplier::TarsynRingModMultiplier(std::string name)
    : UnitModule(std::move(name), 2, 1, 1u)
{
    AddParameter(dsp::ModuleParam::InitContinuous("", MappingTools::kCodeLinear, false, 0.0f, 1.0f, 0.0f, 0.0f));
}

TarsynRingModMultiplier::Coefficients TarsynRingModMultiplier::ComputeCoefficients(float oversampledRate)
{
    // Worked out in double precision and stored as floats: several terms are differences of
    // nearly equal values (1 - o2 is about 2e-4), and in single precision their rounding would
    // leave the circuit resting tens of millivolts away from its true rest level.
    const double X = oversampledRate;
    const double q1 = 1.0 / (1.7e-4 * X + 3.030303e-5);
    const double q2 = 1.0 / (1.7e-5 * X + 0.0014705883);
    const double p1 = 1.7e-4 * X * q1;
    const double p2 = 1.7e-5 * X * q2;
    const double g1 = 1.0 / (0.01 + 1.7e-4 * X * (1.0 - p1));
    const double g2 = 1.0 / (7.99e-8 * X + 0.012052845 + 1.7e-4 * X - 1e-4 * g1);
    const double g3 = 1.0 / (1.7e-4 * X + 0.004355142 - 1.4872099e-6 * g2);
    const double g4 = 1.0 / (0.0036062477 - 4.526935e-6 * g3 - 2.16263e-6 * q2);
    const double o1 = 1.0 / (1.7e-5 * X + 0.00037037037);
    const double o2 = 1.7e-5 * X * o1;
    const double o3 = 1.0 / (1.7e-5 * X * (1.0 - o2) + 0.00017857143);
    const double w = 1.7e-5 * X * o1 * o3;

    const double kW1 = 3.030303e-5 * q1 * 1.7e-4 * X * g1;
    const double kW3 = 1e-4 * (1.0 - p1) * g1;
    const double kV1 = 0.01 * g2 * kW1;
    const double kV5 = 0.01 * g2 * kW3;
    const double kF1 = 0.0012195122 * g3 * kV1;
    const double kF3 = -1.2195122e-7 * g3 * g2;
    const double kF4 = -5.7317075e-11 * g3 * g2;
    const double kF5 = 0.0012195122 * g3 * kV5;
    const double kO6 = 1e-5 * (1.0 - o2) * o3;

    auto f = [](double value) { return static_cast<float>(value); };
    Coefficients k {};
    k.G = f(1.7 * X);
    k.kW1 = f(kW1);
    k.kW2 = f(0.01 * g1);
    k.kW3 = f(kW3);
    k.kV1 = f(kV1);
    k.kV2 = f(0.0012195122 * g2);
    k.kV3 = f(-1e-4 * g2);
    k.kV4 = f(-4.7e-8 * g2);
    k.kV5 = f(kV5);
    k.kF1 = f(kF1);
    k.kF2 = f(0.0021276595 * g3);
    k.kF3 = f(kF3);
    k.kF4 = f(kF4);
    k.kF5 = f(kF5);
    k.kF6 = f(1e-4 * g3);
    k.kE1 = f(0.0021276595 * g4 * kF1);
    k.kE2 = f(0.0014705883 * g4 * p2);
    k.kE3 = f(0.0021276595 * g4 * kF3);
    k.kE4 = f(0.0021276595 * g4 * kF4);
    k.kE5 = f(0.0021276595 * g4 * kF5);
    k.kE6 = f(1.4705882e-8 * q2 * g4);
    k.kE7 = f(2.1276594e-7 * g3 * g4);
    k.kZ1 = f(0.0014705883 * q2);
    k.kZ2 = f(1e-5 * q2);
    k.kZ3 = f(p2 - 1.0);
    k.k3a = f(-1e-4 * q1);
    k.k3b = f(1.0 - p1);
    k.kC = f(3.030303e-5 * q1);
    k.kO1 = f(o1);
    k.kO2 = f(o2);
    k.kO3 = f(w);
    k.kO4 = f(13.139786 * w);
    k.kO5 = f(-1e-5 * o1);
    k.kO6 = f(kO6);
    k.kO7 = f(13.139786 * kO6);
    return k;
}

void TarsynRingModMultiplier::PrepareToPlay(uint32_t, float sampleRate)
{
    mPrepared = sampleRate > 0.0f && std::isfinite(sampleRate);
    if (!mPrepared)
        return;
    mFactor = OversamplingLowpass::FactorForSampleRate(sampleRate);
    mFactorF = static_cast<float>(mFactor);
    mLowpass = mFactor > 1 ? OversamplingLowpass::SetForFactor(mFactor) : nullptr;
    mK = ComputeCoefficients(mFactorF * sampleRate);
}

void TarsynRingModMultiplier::ResetState(bool)
{
    for (int j = 0; j < 6; ++j)
        mCircuit.x[j] = mCircuit.h[j] = 0.0f;
    // Starting at rest: from 0 the output would begin near -52 and take long to settle.
    mCircuit.x[5] = kRestState6;
    mSignalFilter.Clear();
    mCarrierFilter.Clear();
    mOutputFilter.Clear();
}

bool TarsynRingModMultiplier::PrepareBlock(BlockSpec&)
{
    return true;
}

inline float TarsynRingModMultiplier::SolveSample(const Coefficients& k, CircuitState& state, float a, float c) noexcept
{
    float* const x = state.x;
    float* const h = state.h;
    float H[6];
    for (int j = 0; j < 6; ++j)
        H[j] = k.G * x[j] + kHistoryWeight * h[j];
    const float H1 = H[0], H2 = H[1], H3 = H[2], H4 = H[3], H5 = H[4], H6 = H[5];

    const float E = k.kE4 * H2 + k.kE7 * H5 + k.kE6 * H4 + k.kE5 * H3 + k.kE3 * H1 - kSignalDrive * a * k.kE2
        + k.kE1 * c;
    const float F = k.kF4 * H2 + k.kF3 * H1 + k.kF5 * H3 + k.kF6 * H5 + k.kF2 * E + k.kF1 * c;
    const float V = k.kV4 * H2 + k.kV3 * H1 + k.kV5 * H3 + k.kV2 * F + k.kV1 * c;
    const float W = k.kW2 * V + k.kW1 * c + k.kW3 * H3;
    const float Z = k.kZ1 * E + k.kZ2 * H4 - kSignalDrive * a * k.kZ3;

    x[0] = -V;
    x[1] = -V;
    x[2] = k.k3b * W - (k.k3a * H3 + k.kC * c);
    x[3] = Z;
    x[4] = F;
    for (int j = 0; j < 5; ++j)
        h[j] = k.G * x[j] - H[j];

    const float s = kSenseGain * (E - kSenseBalance * F);
    const float d1 = s - kQuadraticInner;
    const float d2 = s + kQuadraticOuter;
    const float d3 = -kQuadraticInner - s;
    const float d4 = kQuadraticOuter - s;
    const float r1 = Rectify(s - kRectifierOffset, d1 * d1 * kQuadraticGain);
    const float r2 = Rectify(s + kRectifierOffset, d2 * d2 * kQuadraticGain);
    const float r3 = Rectify(-kRectifierOffset - s, d3 * d3 * kQuadraticGain);
    const float r4 = Rectify(kRectifierOffset - s, d4 * d4 * kQuadraticGain);

    const float difference = V - W;
    const float P = kSteerGain * difference;
    float sigma;
    if (P > kSteerLimit)
        sigma = 1.0f;
    else if (P < -kSteerLimit)
        sigma = -1.0f;
    else if (P > 0.0f)
        sigma = P + P * P * (difference * kSteerCubic - kSteerSquare);
    else
        sigma = P + P * P * (difference * kSteerCubic + kSteerSquare);

    const float U = (0.5f - sigma / 2.0f) * ((r2 - r1) * kBranchGain - kBranchOffset) + kBranchLeak;
    const float S = (0.5f + sigma / 2.0f) * ((r4 - r3) * kBranchGain - kBranchOffset) + kBranchLeak;
    const float sum = S + U;

    const float y = k.kO7 * H6 + k.kO4 * sum;
    const float T = k.kO6 * H6 + k.kO3 * sum;
    const float T2 = T - k.kO1 * sum - k.kO5 * H6 - k.kO2 * T;
    x[5] = T2;
    h[5] = k.G * T2 - H6;
    return y;
}

void TarsynRingModMultiplier::RenderOversampled(const float* signal, const float* carrier, float* out,
    uint32_t frames) noexcept
{
    // Each filter is split in two halves of four sections. Pass A runs the signal and carrier
    // interpolators: lane 0 takes sub-sample t through the first half of the signal's, lane 1
    // takes it through the second half four steps later, lanes 2 and 3 the same for the
    // carrier. The circuit then solves sub-sample t - 4, and pass B decimates its output in
    // lanes 0 and 1, one more lag behind. The first and last steps of a block fill and drain the
    // pipeline, so a block ends with every filter up to date.
    const dsp::ScopedDenormalFlush flushDenormals;
    const OversamplingLowpass::Set& set = *mLowpass;
    Float4 ca0[4], ca1[4], ca2[4], za0[4], za1[4];
    Float4 cb0[4], cb1[4], cb2[4], zb0[4], zb1[4];
    for (int32_t k = 0; k < 4; ++k)
    {
        const float* lo = set.sections[k];
        const float* hi = set.sections[k + 4];
        ca0[k] = Float4 { lo[0], hi[0], lo[0], hi[0] };
        ca1[k] = Float4 { lo[1], hi[1], lo[1], hi[1] };
        ca2[k] = Float4 { lo[2], hi[2], lo[2], hi[2] };
        cb0[k] = Float4 { lo[0], hi[0], 0.0f, 0.0f };
        cb1[k] = Float4 { lo[1], hi[1], 0.0f, 0.0f };
        cb2[k] = Float4 { lo[2], hi[2], 0.0f, 0.0f };
        za0[k] = Float4 { mSignalFilter.z[k][0], mSignalFilter.z[k + 4][0], mCarrierFilter.z[k][0],
            mCarrierFilter.z[k + 4][0] };
        za1[k] = Float4 { mSignalFilter.z[k][1], mSignalFilter.z[k + 4][1], mCarrierFilter.z[k][1],
            mCarrierFilter.z[k + 4][1] };
        zb0[k] = Float4 { mOutputFilter.z[k][0], mOutputFilter.z[k + 4][0], 0.0f, 0.0f };
        zb1[k] = Float4 { mOutputFilter.z[k][1], mOutputFilter.z[k + 4][1], 0.0f, 0.0f };
    }
    const Coefficients k = mK;
    CircuitState circuit = mCircuit;
    const Float4 gainsA { set.gain, 1.0f, set.gain, 1.0f };
    const Float4 gainsB { set.gain, 1.0f, 0.0f, 0.0f };
    constexpr int32_t kLag = 4;
    const int32_t factor = mFactor;
    const int32_t count = static_cast<int32_t>(frames) * factor;
    const float inputScale = mFactorF;

    // The lanes of the last four steps of each pass, by step modulo 4.
    Float4 historyA[kLag] = {};
    Float4 historyB[kLag] = {};
    // The zero-stuffed inputs of the sub-sample entering pass A, and where it is in its frame.
    int32_t frameIn = 0;
    int32_t phaseIn = 0;
    // The next frame to write, and the sub-sample whose decimated value it takes.
    int32_t frameOut = 0;
    int32_t nextKept = factor - 1;

    const auto step = [&](int32_t s, auto masked) {
        constexpr bool kMasked = decltype(masked)::value;
        float inA = 0.0f;
        float inC = 0.0f;
        if (!kMasked || s < count)
        {
            if (phaseIn == 0)
            {
                inA = inputScale * (kSignalScale * (signal != nullptr ? signal[frameIn] : 0.0f));
                inC = inputScale * (kCarrierScale * (carrier != nullptr ? carrier[frameIn] : 0.0f));
                ++frameIn;
            }
            phaseIn = phaseIn + 1 == factor ? 0 : phaseIn + 1;
        }
        Float4& beforeA = historyA[s & (kLag - 1)];
        Mask4 validA {};
        if constexpr (kMasked)
            validA = Mask4 { s < count ? -1 : 0, s >= kLag && s < count + kLag ? -1 : 0, s < count ? -1 : 0,
                s >= kLag && s < count + kLag ? -1 : 0 };
        const Float4 a = OversamplingLowpass::ProcessLanesAsScalar<kMasked>(
            Float4 { inA, beforeA[0], inC, beforeA[2] } * gainsA, ca0, ca1, ca2, za0, za1, validA);
        beforeA = a;

        // Sub-sample s - 4 through the circuit.
        float solved = 0.0f;
        if (!kMasked || (s >= kLag && s < count + kLag))
            solved = SolveSample(k, circuit, a[1], a[3]);
        Float4& beforeB = historyB[s & (kLag - 1)];
        Mask4 validB {};
        if constexpr (kMasked)
            validB = Mask4 { s >= kLag && s < count + kLag ? -1 : 0, s >= 2 * kLag && s < count + 2 * kLag ? -1 : 0,
                0, 0 };
        const Float4 b = OversamplingLowpass::ProcessLanesAsScalar<kMasked>(
            Float4 { solved, beforeB[0], 0.0f, 0.0f } * gainsB, cb0, cb1, cb2, zb0, zb1, validB);
        beforeB = b;

        // Sub-sample s - 8 leaves the decimator; the last of each frame is kept.
        if (s - 2 * kLag == nextKept)
        {
            out[frameOut++] = kOutputScale * b[1];
            nextKept += factor;
        }
    };
    const int32_t settled = count < 2 * kLag ? count : 2 * kLag;
    int32_t s = 0;
    for (; s < settled; ++s)
        step(s, std::true_type {});
    for (; s < count; ++s)
        step(s, std::false_type {});
    for (; s < count + 2 * kLag; ++s)
        step(s, std::true_type {});

    for (int32_t k = 0; k < 4; ++k)
    {
        mSignalFilter.z[k][0] = za0[k][0];
        mSignalFilter.z[k + 4][0] = za0[k][1];
        mCarrierFilter.z[k][0] = za0[k][2];
        mCarrierFilter.z[k + 4][0] = za0[k][3];
        mSignalFilter.z[k][1] = za1[k][0];
        mSignalFilter.z[k + 4][1] = za1[k][1];
        mCarrierFilter.z[k][1] = za1[k][2];
        mCarrierFilter.z[k + 4][1] = za1[k][3];
        mOutputFilter.z[k][0] = zb0[k][0];
        mOutputFilter.z[k + 4][0] = zb0[k][1];
        mOutputFilter.z[k][1] = zb1[k][0];
        mOutputFilter.z[k + 4][1] = zb1[k][1];
    }
    mCircuit = circuit;
    mSignalFilter.FlushTiny();
    mCarrierFilter.FlushTiny();
    mOutputFilter.FlushTiny();
}

bool TarsynRingModMultiplier::ProcessBlock(BlockSpec& block)
{
    float* out = block.outputs != nullptr && block.outputCount > 0 ? block.outputs[0] : nullptr;
    if (out == nullptr)
        return true;
    const uint32_t frames = block.frameCount;
    if (!mPrepared)
    {
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = 0.0f;
        return true;
    }
    // An unconnected input is silence.
    const float* signal = block.inputs != nullptr && block.inputCount > kSignalInput ? block.inputs[kSignalInput] : nullptr;
    const float* carrier = block.inputs != nullptr && block.inputCount > kCarrierInput ? block.inputs[kCarrierInput]
                                                                                       : nullptr;
    if (mFactor > 1 && mLowpass != nullptr)
    {
        RenderOversampled(signal, carrier, out, frames);
    }
    else
    {
        CircuitState circuit = mCircuit;
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float a = kSignalScale * (signal != nullptr ? signal[i] : 0.0f);
            const float c = kCarrierScale * (carrier != nullptr ? carrier[i] : 0.0f);
            out[i] = kOutputScale * SolveSample(mK, circuit, a, c);
        }
        mCircuit = circuit;
    }
    // States decaying through silence would otherwise settle into denormals; a non-finite
    // input would leave the circuit stuck on NaN for good, so it starts again from rest.
    bool finite = true;
    for (int j = 0; j < 6; ++j)
    {
        float& x = mCircuit.x[j];
        float& h = mCircuit.h[j];
        x = dsp::FlushDenormal(x);
        h = dsp::FlushDenormal(h);
        finite = finite && std::isfinite(x) && std::isfinite(h);
    }
    if (!finite)
        ResetState(true);
    return true;
}

} // namespace Orvessa::Processor
