#include "engine/framework/UnitModule.h"

#include "engine/framework/ParameterFlags.h"

#include <algorithm>
#include <utility>

namespace Orvessa::dsp {

UnitModule::UnitModule(std::string name, uint32_t numInputs, uint32_t numOutputs,
    const std::vector<std::string>& parameterNames)
    : Module(std::move(name), numInputs, numOutputs)
    , mDirty(parameterNames.size(), 0)
    , mAnyDirty(false)
{
    mParams.reserve(parameterNames.size());
    for (const std::string& parameterName : parameterNames)
        mParams.push_back(ModuleParam::InitLinear(parameterName));
}

UnitModule::UnitModule(std::string name, uint32_t numInputs, uint32_t numOutputs, std::vector<ModuleParam>&& parameters)
    : Module(std::move(name), numInputs, numOutputs)
    , mParams(std::move(parameters))
    , mDirty(mParams.size(), 0)
    , mAnyDirty(false)
{
}

UnitModule::UnitModule(std::string name, uint32_t numInputs, uint32_t numOutputs, uint32_t parameterCount)
    : Module(std::move(name), numInputs, numOutputs)
    , mDirty(parameterCount, 0)
    , mAnyDirty(false)
{
    mParams.reserve(parameterCount);
}

void UnitModule::AddParameter(ModuleParam&& record)
{
    mParams.push_back(std::move(record));
    // The count constructor already holds flags for the records it made room for.
    if (mDirty.size() < mParams.size())
        mDirty.push_back(0);
}

void UnitModule::SetSampleRate(uint32_t maxBlockSize, float sampleRate)
{
    PrepareToPlay(maxBlockSize, sampleRate);
    ResetState(true);
    mJustReset = true;
    MarkAllDirty();
}

void UnitModule::SetActive(bool flag)
{
    ResetState(flag);
    mJustReset = true;
    if (flag)
        MarkAllDirty();
}

bool UnitModule::SetParameterValue(uint32_t index, float normalized)
{
    if (index >= mParams.size() || index >= mDirty.size())
        return false;
    WriteNormalizedFlagged(mParams[index], mDirty[index], mAnyDirty, normalized);
    return true;
}

bool UnitModule::SetParameterPlainValue(uint32_t index, float plain)
{
    if (index >= mParams.size() || index >= mDirty.size())
        return false;
    WritePlainFlagged(mParams[index], mDirty[index], mAnyDirty, plain);
    return true;
}

float UnitModule::GetParameterValue(uint32_t index)
{
    return index < mParams.size() ? mParams[index].GetNormalizedValue() : 0.0f;
}

float UnitModule::GetParameterPlainValue(uint32_t index)
{
    return index < mParams.size() ? mParams[index].GetPlainValue() : 0.0f;
}

void UnitModule::GetParameterName(uint32_t index, ParamNameWriter& out) const
{
    if (index >= mParams.size())
        return;
    if (!mName.empty())
    {
        out.Append(mName);
        out.Append("_");
    }
    out.Append(mParams[index].mName);
}

void UnitModule::SetDirty(bool flag)
{
    SetAllFlags(mDirty, mAnyDirty, flag);
}

void UnitModule::SetParameterStepped(uint32_t index, uint32_t count, float first, float step)
{
    if (index >= mParams.size())
        return;
    mParams[index].SetStepped(count, first, step);
    MarkDirty(index);
}

bool UnitModule::SetParameterContinuous(uint32_t index, int32_t mappingCode, bool flipped, float min, float max,
    float order, float center)
{
    if (index >= mParams.size())
        return false;
    if (!mParams[index].SetContinuous(mappingCode, flipped, min, max, order, center))
        return false;
    MarkDirty(index);
    return true;
}

void UnitModule::MarkAllDirty()
{
    std::fill(mDirty.begin(), mDirty.end(), 1);
    mAnyDirty = true;
}

void UnitModule::MarkDirty(uint32_t index)
{
    if (index < mDirty.size())
        mDirty[index] = 1;
    mAnyDirty = true;
}

} // namespace Orvessa::dsp
