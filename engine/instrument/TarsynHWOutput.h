#pragma once
// The instrument's output amplifier: a linear four-capacitor circuit with the volume
// potentiometer and the expression pedal, tapped at two nodes, each through a 1 Hz DC blocker.

#include "engine/framework/UnitModule.h"

#include <cstdint>

namespace Orvessa::Processor {

class TarsynHWOutput : public dsp::UnitModule
{
public:
    enum EParam : uint32_t
    {
        kVolume = 0,
        kFootPedal = 1,
        kOn = 2,
        kParamCount
    };

    explicit TarsynHWOutput(std::string name = "HWOutput");

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    void ComputeVolume();
    void ComputePedal();
    void ComputeCircuit();

    float mFs = 0.0f;
    // Rate constants.
    float mM = 0.0f, mNn = 0.0f, mC9 = 0.0f, mK1 = 0.0f, mK2 = 0.0f, mK3 = 0.0f, mDd = 0.0f;
    // DC-blocker coefficient.
    float mR = 0.0f;
    // Volume potentiometer values.
    float mGA = 0.0f, mVA = 0.0f, mVB = 0.0f, mVC = 0.0f, mVD = 0.0f, mVE = 0.0f, mVF = 0.0f;
    // Pedal conductance and its sum with the fixed branch.
    float mGP = 0.0f, mGQ = 0.0f;
    // Circuit coefficients.
    float mTA = 0.0f, mTB = 0.0f, mTC = 0.0f, mTD = 0.0f, mTE = 0.0f;
    float mH0a = 0.0f, mH0b = 0.0f, mH0c = 0.0f, mH1a = 0.0f;
    float mQ0a = 0.0f, mQ0b = 0.0f, mQ1a = 0.0f, mQ1b = 0.0f;
    float mQ2a = 0.0f, mQ2b = 0.0f, mQ2c = 0.0f, mQ2d = 0.0f;
    float mQ3a = 0.0f, mQ3b = 0.0f, mQ3c = 0.0f, mQ3d = 0.0f;
    // Capacitors and DC-blocker memories.
    float mS[4] = {};
    float mZ0 = 0.0f, mZ1 = 0.0f;
    bool mPrepared = false;
    bool mRecomputeAll = true;
};

} // namespace Orvessa::Processor
