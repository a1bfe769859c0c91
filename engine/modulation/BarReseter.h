#pragma once
// Tells its owner, once per block, whether a new cycle of a chosen number of bars began: a
// synced generator that restarts when the host transport starts and follows its song position.

#include "engine/modulation/IGenerator.h"

#include <vector>

namespace Orvessa::dsp {

class BarReseter : public IGenerator
{
public:
    // rates: the selectable cycle lengths in whole notes. With hardFollow the first block after a
    // restart reports a bar reset.
    BarReseter(bool hardFollow, const std::vector<float>& rates);

    void Restart() override;
    void Generate(BlockSpec& block) override;

    // A new cycle began in the last block.
    bool CycleStarted() const { return mCycleStart; }
    // The last block was the first after a restart, with hard follow on and the song position
    // not before its start.
    bool BarReset() const { return mBarReset; }

private:
    bool mCycleStart = false;
    bool mBarReset = false;
    bool mRestarted = false;
};

} // namespace Orvessa::dsp
