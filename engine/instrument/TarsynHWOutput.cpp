#include "engine/instrument/TarsynHWOutput.h"

#include "engine/framework/BlockChannels.h"
#include "engine/framework/FiniteMath.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <cmath>
#include <utility>
#include <vector>

namespace Orvessa::Processor {

namespace {

std::vector<dsp::ModuleParam> MakeHwOutputParameters()
{
    std::vector<dsp::ModuleParam> params;
    params.push_back(dsp::ModuleParam::InitLinear("Volume"));
    params.push_back(dsp::ModuleParam::InitLinear("FootPedal"));
    params.push_back(dsp::ModuleParam::InitStepped("On", 2, 0.0f, 1.0f));
    return params;
}

} // namespace

TarsynHWOutput::TarsynHWOutput(std::string name)
    : UnitModule(std::move(name), 2, 2, MakeHwOutputParameters())
{
    SetParameterValue(kVolume, 1.0f);
}

void TarsynHWOutput::PrepareToPlay(uint32_t, float sampleRate)
{
    const float fs = sampleRate;
    mFs = fs;
    const float a = -3.3e-07f * fs;
    const float beta = -1.0f / (a - 0.00045454546f);
    const float gamma = 3.3e-07f * fs * beta;
    const float epsilon = -1.0f / ((a - 2.9411765e-05f) - gamma * a);

    mM = 1.4705883e-05f * epsilon;
    mNn = 2.1626298e-10f * epsilon;
    mC9 = -3.3e-09f * fs;

    mK1 = -3.3e-07f * beta;
    mK2 = (3.3e-07f - a * mK1) * epsilon;
    mK3 = 1.4705883e-05f * mK2;
    mDd = 1.0f - gamma;

    mR = fs / (fs + 6.2831855f);
    // Without a positive rate there is no circuit to run.
    mPrepared = fs > 0.0f && std::isfinite(fs);
    // The circuit coefficients depend on the rate constants.
    mRecomputeAll = true;
}

void TarsynHWOutput::ResetState(bool)
{
    for (float& s : mS)
        s = 0.0f;
    mZ0 = 0.0f;
    mZ1 = 0.0f;
}

void TarsynHWOutput::ComputeVolume()
{
    // Host values are held to 0..1 (NaN included), so that no potentiometer turns into a negative
    // resistance.
    const float v = dsp::Clamp01(mParams[kVolume].GetNormalizedValue());
    // Kept below the end stop so the upper leg never falls under 10 ohms.
    const float rv = v > 0.999f ? 9990.0f : 10000.0f * v;
    const float gA = 1.0f / (10000.0f - rv);
    const float x = -1.0f / (rv + 330.0f) - 7.576904e-06f - gA;
    const float y = -1.0f / x;
    mGA = gA;
    mVA = 7.5154445e-11f * y;
    mVB = gA * y;
    mVC = 7.5154445e-11f * y * gA;
    const float z = -1.0f / (5.6481908e-21f * y + x);
    mVD = gA * y * 7.5154445e-11f * z;
    mVE = gA * z;
    mVF = mVD * gA;
}

void TarsynHWOutput::ComputePedal()
{
    const float d = mParams[kOn].GetNormalizedValue() >= 0.5f
        ? -7.408767f * dsp::Clamp01(mParams[kFootPedal].GetNormalizedValue())
        : -7.408767f;
    mGP = 1.0f / (9996057.0f * std::exp(d) + 3943.2173f);
    mGQ = mNn + mGP;
}

void TarsynHWOutput::ComputeCircuit()
{
    const float g = mGA;
    const float gP = mGP;
    const float gQ = mGQ;
    const float nn = mNn;
    const float c9 = mC9;
    const float k3 = mK3;

    const float p = -1.0f / (mVD * mVC + mVB * g + ((c9 - 1.4705883e-05f) - (g + gP)) + nn);
    mTA = (nn + gP) * p;
    mTB = mVC * mVE * p;
    mTD = mTA * mVF;
    const float q = -1.0f / (mTA * gQ + nn + (-5.470588e-05f - gP));
    mTC = mTB * q * gQ;
    const float s = -1.0f / (mTC * mTD + (-1.4705883e-05f - (g + gP)) + mVE * g + mVF * mTB + c9 + nn);
    mTE = (gP + nn) * s;
    const float t = -1.0f / (mTE * gQ + (-5.470588e-05f - gP) + nn);

    mH1a = 4e-05f * t;
    mH0c = 4e-05f * q;
    mH0b = mTD * s * q * 4e-05f;
    const float u = t * gQ;
    mH0a = mH0b * u;

    mQ0b = k3 * s;
    mQ0a = (mQ0b * gQ + k3) * t;
    mQ1b = 3.3e-09f * s;
    mQ1a = mQ1b * u;
    mQ2c = k3 * p;
    mQ2d = (gQ * mQ2c + k3) * q;
    mQ2b = (mQ2d * mTD + mQ2c * mVF) * s;
    mQ2a = mQ2b * u;
    mQ3c = 3.3e-09f * p;
    mQ3d = q * gQ * mQ3c;
    mQ3b = (mQ3d * mTD + mQ3c * mVF) * s;
    mQ3a = mQ3b * u;
}

bool TarsynHWOutput::PrepareBlock(BlockSpec&)
{
    if (!mPrepared)
        return true;
    const bool volumeChanged = mRecomputeAll || mDirty[kVolume] != 0;
    const bool pedalChanged = mRecomputeAll || mDirty[kFootPedal] != 0 || mDirty[kOn] != 0;
    mRecomputeAll = false;
    if (!volumeChanged && !pedalChanged)
        return true;
    if (volumeChanged)
        ComputeVolume();
    if (pedalChanged)
        ComputePedal();
    ComputeCircuit();
    return true;
}

bool TarsynHWOutput::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    float* out0 = dsp::OutputChannel(block, 0);
    float* out1 = dsp::OutputChannel(block, 1);
    const float* in0 = dsp::InputChannel(block, 0);
    const float* in1 = dsp::InputChannel(block, 1);
    if (!mPrepared)
    {
        for (uint32_t n = 0; n < frames; ++n)
        {
            if (out0 != nullptr)
                out0[n] = 0.0f;
            if (out1 != nullptr)
                out1[n] = 0.0f;
        }
        return true;
    }

    const dsp::ScopedDenormalFlush flushDenormals;
    const float fs = mFs;
    const float m = mM, k1 = mK1, k2 = mK2, dd = mDd, r = mR;
    float s0 = mS[0], s1 = mS[1], s2 = mS[2], s3 = mS[3];
    float z0 = mZ0, z1 = mZ1;
    for (uint32_t n = 0; n < frames; ++n)
    {
        const float u0 = in0 != nullptr ? in0[n] : 0.0f;
        const float u1 = in1 != nullptr ? in1[n] : 0.0f;
        const float p0 = fs * s0;
        const float p1 = fs * s1;
        const float p2 = fs * s2;
        const float p3 = fs * s3;
        const float a = mQ1a * p1 + mQ3a * p3 + mQ2a * p2 + mQ0a * p0 + mH0a * u0 + mH1a * u1;
        const float b = mQ1b * p1 + mQ0b * p0 + mH0b * u0 + mQ2b * p2 + mQ3b * p3 + mTE * a;
        const float c = mQ3d * p3 + mTC * b + mQ2d * p2 + mH0c * u0;
        s0 = (a * m + k2 * p0 + m * b) * dd - k1 * p0;
        const float d = p3 * mQ3c + c * mTA + p2 * mQ2c + b * mTB;
        s1 = b;
        const float e = mVE * b + mVD * d;
        const float f = mVB * d + mVA * e;
        const float t = 0.24230959f * e + 7.515445e-06f * f;
        s2 = dd * (c * m + k2 * p2 + m * d) - k1 * p2;
        s3 = d;
        const float v = -3.7107844f * (1.000031f * f + 0.00012800502f * t);
        const float y0 = r * v + z0;
        z0 = (y0 - v) * r;
        const float w = -15.314705f * t;
        const float y1 = r * w + z1;
        z1 = (y1 - w) * r;
        if (out0 != nullptr)
            out0[n] = y0;
        if (out1 != nullptr)
            out1[n] = y1;
    }
    mS[0] = s0;
    mS[1] = s1;
    mS[2] = s2;
    mS[3] = s3;
    mZ0 = z0;
    mZ1 = z1;
    return true;
}

} // namespace Orvessa::Processor
