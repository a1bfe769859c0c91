#include "engine/modulation/BarReseter.h"

namespace Orvessa::dsp {

BarReseter::BarReseter(bool hardFollow, const std::vector<float>& rates) : IGenerator("BarReseter", 0, 0, kBaseParamCount)
{
    SetParameterPlainValue(kMode, 2.0f);
    SetParameterValue(kMidiSync, 1.0f);
    SetParameterValue(kGateIn, 1.0f);
    SetParameterValue(kControlRate, 1.0f);
    SetParameterValue(kSppHardFollow, hardFollow ? 1.0f : 0.0f);
    SetSyncedRates(rates, {});
}

void BarReseter::Restart()
{
    mRestarted = true;
    IGenerator::Restart();
}

void BarReseter::Generate(BlockSpec& block)
{
    mCycleStart = TriggerBuffer()[0] > 0.5f;
    mBarReset = mRestarted && block.positionBeats >= 0.0f && GetParameterValue(kSppHardFollow) > 0.5f;
    mRestarted = false;
}

} // namespace Orvessa::dsp
