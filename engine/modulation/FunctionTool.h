#pragma once
// A silent module that only carries an N-point curve and its parameters: its owner evaluates
// the curve wherever it needs it (response curves of the controllers, the mixer's remap curve).

#include "engine/framework/UnitModule.h"
#include "engine/modulation/FunctionHelper.h"

#include <cstdint>
#include <string>

namespace Orvessa::dsp {

template <uint32_t N, bool Flag>
class FunctionTool : public UnitModule, public FunctionHelper<N, FunctionTool<N, Flag>, 0, Flag>
{
public:
    using Helper = FunctionHelper<N, FunctionTool<N, Flag>, 0, Flag>;
    static constexpr uint32_t kParamCount = Helper::kBlockParameterCount;

    explicit FunctionTool(std::string name);

    void PrepareToPlay(uint32_t, float) override {}
    void ResetState(bool) override {}
    // Rebuilds the curve when any parameter changed since the last block.
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec&) override { return true; }

    using Helper::Evaluate;
    // The curve at position t (0..1), without a start level.
    float Evaluate(float t) { return Helper::Evaluate(t, -1.0f); }

    // Where Evaluate reports the position in the segment and the next point.
    void WriteCurveFeedback(uint32_t index, float plain) { SetParameterPlainValue(index, plain); }
};

template <uint32_t N, bool Flag>
FunctionTool<N, Flag>::FunctionTool(std::string name)
    : UnitModule(std::move(name), 0, 0, kParamCount)
{
    Helper::RegisterCurveParameters();
    Helper::SetInitialCurveValues();
}

template <uint32_t N, bool Flag>
bool FunctionTool<N, Flag>::PrepareBlock(BlockSpec&)
{
    if (mAnyDirty)
        Helper::PreparePoints();
    return true;
}

extern template class FunctionTool<4, false>;
extern template class FunctionTool<12, false>;

} // namespace Orvessa::dsp
