#include "engine/instrument/TarsynWah.h"

#include "engine/framework/BlockChannels.h"
#include "engine/framework/FiniteMath.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <cmath>
#include <utility>
#include <vector>

namespace Orvessa::Processor {

namespace {

std::vector<dsp::ModuleParam> MakeWahParameters()
{
    std::vector<dsp::ModuleParam> params;
    params.push_back(dsp::ModuleParam::InitLinear("Cutoff"));
    params.push_back(dsp::ModuleParam::InitStepped("Bypass", 2, 0.0f, 1.0f));
    return params;
}

} // namespace

TarsynWah::TarsynWah(std::string name)
    : UnitModule(std::move(name), kNumInputs, 1, MakeWahParameters())
{
}

void TarsynWah::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    const float fs = sampleRate;
    const float blockLength = static_cast<float>(maxBlockSize);
    mKs = 0.005f * fs / (blockLength + 0.005f * fs);

    const float g3 = 1.0f / (0.0001f + 5.61e-08f * fs);
    const float g5 = 1.0f / (0.00019998578f + 1.7000001e-06f * fs);
    const float g2 = 9.999644e-05f * g3 + 1.7782162e-05f;
    const float g4 = -119.64709f * g2 + 0.011964709f * g3;

    mK = 1.7f * fs;
    mM1 = -1.394e-08f * fs;
    mM2 = 0.0001f * g3;
    mM3 = 56234.133f * g4;
    mM4 = -56234.133f * g4;
    mM5 = -1.7e-05f * fs;
    mM6 = -1.7e-05f * fs - 0.0002f;
    mM7 = 3.3e-08f * g3;
    mM8 = 1.4051693e-10f * g3;
    mM9 = 1.7000001e-06f * fs * g5;
    mM10 = 1e-06f * g5;
    mM11 = -56234.133f * g2;
    mM12 = -0.0018556605f * g3;
    // Without a positive rate there is no circuit to run.
    mPrepared = fs > 0.0f && std::isfinite(fs);
    // The pedal coefficients depend on the rate constants.
    mRatesChanged = true;
}

void TarsynWah::ResetState(bool)
{
    for (int k = 0; k < 4; ++k)
    {
        mS[k] = 0.0f;
        mH[k] = 0.0f;
    }
    mFirstBlock = true;
}

bool TarsynWah::PrepareBlock(BlockSpec&)
{
    return true;
}

void TarsynWah::ComputePedalCoefficients()
{
    const float u = mPedal;
    const float rp = 1.0f / (100000.0f - 98000.0f * u);
    const float a = -1.0f / (mM1 - rp);
    const float b = rp * a;
    const float c = 0.9999644f * b + 1.7782162e-05f;
    const float d = -1.0f / ((c * mM4 + b * mM3) * (-0.9999645f) - 0.0023276578f);
    const float e = -1.0f / (9.999999e-09f * d + mM6);
    mR1 = 0.0001f * d;
    mR2 = -mM5 * e;
    mR3 = 1e-05f * e;
    mR4 = 8.2e-09f * a;
    mR5 = (8.2e-09f * a * mM3 + mM4 * 8.199708e-09f * a) * d;
    mR6 = mR5 * 0.0001f * e;
    mR7 = mM8 * d;
    mR8 = mR7 * e * 0.0001f;
    mR9 = -0.9999645f * b;
    mR10 = 56232.137f * c;
    mR11 = -0.00046110345f * a;
}

bool TarsynWah::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    float* out = block.outputCount > 0 && block.outputs != nullptr ? block.outputs[0] : nullptr;
    if (out == nullptr)
        return true;
    const float* in = block.inputCount > kInAudio && block.inputs != nullptr ? block.inputs[kInAudio] : nullptr;
    if (!mPrepared || in == nullptr)
    {
        for (uint32_t n = 0; n < frames; ++n)
            out[n] = 0.0f;
        return true;
    }

    const dsp::ScopedDenormalFlush flushDenormals;

    const float target = dsp::Clamp01(mParams[kCutoff].GetNormalizedValue() + dsp::FirstSampleIfActive(block, kInPedal));
    if (mFirstBlock)
    {
        mPedal = target;
        ComputePedalCoefficients();
    }
    else if (target != mPedal)
    {
        float diff = (mPedal - target) * mKs;
        if (diff * diff < 1.0000001e-06f)
            diff = 0.0f;
        mPedal = target + diff;
        ComputePedalCoefficients();
    }
    else if (mRatesChanged)
    {
        ComputePedalCoefficients();
    }
    mFirstBlock = false;
    mRatesChanged = false;

    const bool wahNode = mParams[kBypass].GetNormalizedValue() >= 0.5f;
    const double K = mK;
    const double r1 = mR1, r2 = mR2, r3 = mR3, r4 = mR4, r5 = mR5, r6 = mR6;
    const double r7 = mR7, r8 = mR8, r9 = mR9, r10 = mR10, r11 = mR11;
    const double m2 = mM2, m7 = mM7, m9 = mM9, m10 = mM10, m11 = mM11, m12 = mM12;
    double s0 = mS[0], s1 = mS[1], s2 = mS[2], s3 = mS[3];
    double h0 = mH[0], h1 = mH[1], h2 = mH[2], h3 = mH[3];
    for (uint32_t n = 0; n < frames; ++n)
    {
        const double x = in[n];
        const double p0 = K * s0 + 0.7 * h0;
        const double p1 = K * s1 + 0.7 * h1;
        const double p2 = K * s2 + 0.7 * h2;
        const double p3 = K * s3 + 0.7 * h3;
        const double un = r8 * p2 + r3 * p0 + r6 * p1 + r2 * x;
        const double v = r1 * un + r5 * p1 + r7 * p2;
        const double w = r9 * v + r4 * p1;
        const double xx = r11 * p1 + r10 * v + 56234.133 * w;
        const double yn = m2 * xx + m7 * p2;
        const double zn = 56234.133 * yn + m12 * p2 + m11 * xx;
        const double o = m10 * p3 + m9 * zn;
        s0 = un - x;
        s1 = w;
        s2 = yn;
        s3 = o - zn;
        h0 = K * s0 - p0;
        h1 = K * s1 - p1;
        h2 = K * s2 - p2;
        h3 = K * s3 - p3;
        out[n] = static_cast<float>(wahNode ? -7.9987197 * o : un);
    }
    mS[0] = s0;
    mS[1] = s1;
    mS[2] = s2;
    mS[3] = s3;
    mH[0] = h0;
    mH[1] = h1;
    mH[2] = h2;
    mH[3] = h3;
    return true;
}

} // namespace Orvessa::Processor
