#pragma once
// A silent module that only carries an N-point curve and its parameters: its owner evaluates
// the curve wherever it needs it (response curves of the controllers, the mixer's remap curve).

#include "engine/framework/UnitModule.h"
#include "engine/modulation/FunctionHelper.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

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
    AddParameter(ModuleParam::InitStepped("LastActivePointIndex", N, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("RandomAmount"));
    AddParameter(ModuleParam::InitStepped("Bipolar", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("Scale", MappingTools::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(ModuleParam::InitStepped("FeedbackNextPoint", N, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("FeedbackPositionInSegment"));
    AddParameter(ModuleParam::InitStepped("TensionMode", 2, 0.0f, 1.0f));
    for (uint32_t k = 0; k < N; ++k)
        AddParameter(ModuleParam::InitLinear("PointX" + std::to_string(k + 1)));
    for (uint32_t k = 0; k < N; ++k)
        AddParameter(ModuleParam::InitLinear("PointY" + std::to_string(k + 1)));
    for (uint32_t k = 0; k + 1 < N; ++k)
    {
        AddParameter(ModuleParam::InitContinuous("Tension" + std::to_string(k + 1), MappingTools::kCodeLinear, false,
            -1000.0f, 1000.0f, 0.0f, 0.0f));
    }
    for (uint32_t k = 0; k < N; ++k)
        AddParameter(ModuleParam::InitLinear("RandomX" + std::to_string(k + 1)));
    for (uint32_t k = 0; k < N; ++k)
        AddParameter(ModuleParam::InitLinear("RandomY" + std::to_string(k + 1)));

    SetParameterPlainValue(Helper::kScale, 1.0f);
    SetParameterPlainValue(Helper::kLastActivePointIndex, 2.0f);
    SetParameterPlainValue(Helper::kRandomAmount, 0.0f);
    SetParameterPlainValue(Helper::kTensionMode, 0.0f);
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
