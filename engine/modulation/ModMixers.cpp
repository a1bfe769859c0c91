#include "engine/modulation/ModMixers.h"

#include <utility>
#include <vector>

namespace Orvessa::Processor {

namespace {

std::vector<dsp::ModuleParam> OwnRecords()
{
    std::vector<dsp::ModuleParam> records;
    records.push_back(dsp::ModuleParam::InitStepped("Operator", ModMixers::kOperatorCount, 0.0f, 1.0f));
    return records;
}

} // namespace

ModMixers::ModMixers(std::string name)
    : Base(std::move(name), {}, OwnRecords())
{
}

dsp::CombinateOperation ModMixers::OperationForOperator(float operatorValue)
{
    using Op = dsp::CombinateOperation;
    // The panel's order, which is not the combiner's.
    static constexpr Op kTable[kOperatorCount] = { Op::Multiply, Op::Subtract, Op::Divide, Op::Crossfade, Op::Lag,
        Op::Add, Op::Maximum };
    // NaN and values past the table (which cannot be converted safely either) select Multiply.
    if (!(operatorValue > -1.0f && operatorValue < static_cast<float>(kOperatorCount)))
        return Op::Multiply;
    return kTable[static_cast<int32_t>(operatorValue)];
}

bool ModMixers::PrepareBlock(BlockSpec&)
{
    if (mDirty[kOperator] != 0)
    {
        const float operation = static_cast<float>(OperationForOperator(mParams[kOperator].GetPlainValue()));
        SetParameterPlainValue(kOperation, operation);
    }
    return true;
}

} // namespace Orvessa::Processor
