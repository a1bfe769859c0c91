#include "engine/instrument/TarsynRingModMultiplier.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/Smoother.h"

#include <cmath>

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
        mX[j] = mH[j] = 0.0f;
    // Starting at rest: from 0 the output would begin near -52 and take long to settle.
    mX[5] = kRestState6;
    mSignalFilter.Clear();
    mCarrierFilter.Clear();
    mOutputFilter.Clear();
}

bool TarsynRingModMultiplier::PrepareBlock(BlockSpec&)
{
    return true;
}

float TarsynRingModMultiplier::SolveSample(float a, float c)
{
    const Coefficients& k = mK;
    float H[6];
    for (int j = 0; j < 6; ++j)
        H[j] = k.G * mX[j] + kHistoryWeight * mH[j];
    const float H1 = H[0], H2 = H[1], H3 = H[2], H4 = H[3], H5 = H[4], H6 = H[5];

    const float E = k.kE4 * H2 + k.kE7 * H5 + k.kE6 * H4 + k.kE5 * H3 + k.kE3 * H1 - kSignalDrive * a * k.kE2
        + k.kE1 * c;
    const float F = k.kF4 * H2 + k.kF3 * H1 + k.kF5 * H3 + k.kF6 * H5 + k.kF2 * E + k.kF1 * c;
    const float V = k.kV4 * H2 + k.kV3 * H1 + k.kV5 * H3 + k.kV2 * F + k.kV1 * c;
    const float W = k.kW2 * V + k.kW1 * c + k.kW3 * H3;
    const float Z = k.kZ1 * E + k.kZ2 * H4 - kSignalDrive * a * k.kZ3;

    mX[0] = -V;
    mX[1] = -V;
    mX[2] = k.k3b * W - (k.k3a * H3 + k.kC * c);
    mX[3] = Z;
    mX[4] = F;
    for (int j = 0; j < 5; ++j)
        mH[j] = k.G * mX[j] - H[j];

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
    mX[5] = T2;
    mH[5] = k.G * T2 - H6;
    return y;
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
    const bool oversampled = mFactor > 1 && mLowpass != nullptr;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float a = kSignalScale * (signal != nullptr ? signal[i] : 0.0f);
        const float c = kCarrierScale * (carrier != nullptr ? carrier[i] : 0.0f);
        if (!oversampled)
        {
            out[i] = kOutputScale * SolveSample(a, c);
            continue;
        }
        const OversamplingLowpass::Set& set = *mLowpass;
        float y = 0.0f;
        for (int32_t step = 0; step < mFactor; ++step)
        {
            const float inA = step == 0 ? mFactorF * a : 0.0f;
            const float inC = step == 0 ? mFactorF * c : 0.0f;
            const float sa = OversamplingLowpass::Process(mSignalFilter, set, inA);
            const float sc = OversamplingLowpass::Process(mCarrierFilter, set, inC);
            y = OversamplingLowpass::Process(mOutputFilter, set, SolveSample(sa, sc));
        }
        out[i] = kOutputScale * y;
        mSignalFilter.FlushTiny();
        mCarrierFilter.FlushTiny();
        mOutputFilter.FlushTiny();
    }
    // States decaying through silence would otherwise settle into denormals; a non-finite
    // input would leave the circuit stuck on NaN for good, so it starts again from rest.
    bool finite = true;
    for (int j = 0; j < 6; ++j)
    {
        mX[j] = dsp::FlushDenormal(mX[j]);
        mH[j] = dsp::FlushDenormal(mH[j]);
        finite = finite && std::isfinite(mX[j]) && std::isfinite(mH[j]);
    }
    if (!finite)
        ResetState(true);
    return true;
}

} // namespace Orvessa::Processor
