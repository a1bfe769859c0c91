#pragma once
// Combines two modulation values into one, once per block: one of nine operations under a
// slew-limited, modulatable amount, the result limited to -1..1. Its child curve "MapFunction"
// is the transfer curve of the remap operation.

#include "basictools/math/mapping/ExponentialPotardMapping.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/SmootherSRL.h"
#include "engine/modulation/FunctionTool.h"

#include <cstdint>
#include <string>

namespace Orvessa::dsp {

enum class CombinateOperation : int32_t
{
    Add = 0,
    Subtract = 1,
    Multiply = 2,
    Divide = 3,
    Crossfade = 4,
    Lag = 5,
    Maximum = 6,
    CrossfadeToOne = 7,
    Remap = 8,
};

class Combinate : public ModuleContainer<FunctionTool<12, false>>
{
public:
    using MapFunction = FunctionTool<12, false>;

    // Container indices: the curve's 66 parameters come first.
    enum EParam : uint32_t
    {
        kOperation = MapFunction::kParamCount,
        kAmount,
        kBipolarRemap,
        kParamCount
    };

    // Channels, one value per block each.
    enum EChannel : uint32_t
    {
        kInputA = 0,
        kInputB = 1,
        kInputAmount = 2,
        kOutput = 0,
    };

    explicit Combinate(std::string name);

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    // Forgets the last output and the lag; the amount keeps its slew state.
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    MapFunction& GetMapFunction() { return GetChild<0>(); }
    float GetLastOutput() const { return mLastOutput; }
    // The smoothed amount J of the last block.
    float GetSmoothedAmount() const { return mAmountSmoother.mCurrent; }

private:
    ModuleParam& Own(EParam index) { return mParams[index - kOperation]; }
    bool OwnChanged(EParam index) const { return mDirty[index - kOperation] != 0; }
    // The operation as an integer; anything that is no operation at all gives -1.
    int32_t ReadOperation();
    float ModulatedAmount(const BlockSpec& block);
    float Lag(float a, float amount);
    float Remap(BlockSpec& block, float a, float amount);

    SmootherSRL mAmountSmoother;
    SmootherLPF mLagSmoother;
    // Amount to lag time: 0..5 s on an exponential curve.
    MappingTools::ExponentialPotardMapping mLagMapping;
    float mLastOutput = 0.0f;
    bool mBipolarRemap = false;
    // Until prepared the mixer outputs 0.
    bool mPrepared = false;
};

} // namespace Orvessa::dsp
