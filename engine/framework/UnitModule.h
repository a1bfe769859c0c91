#pragma once
// The leaf module: owns its parameter records and one changed flag per parameter and does all
// parameter handling, so a concrete module writes only PrepareToPlay, ResetState, PrepareBlock
// and ProcessBlock (reading in PrepareBlock the parameters whose mDirty entry is set).

#include "engine/framework/Module.h"
#include "engine/framework/ModuleParam.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::dsp {

class UnitModule : public Module
{
public:
    // One linear parameter per name, in list order.
    UnitModule(std::string name, uint32_t numInputs, uint32_t numOutputs, const std::vector<std::string>& parameterNames);
    UnitModule(std::string name, uint32_t numInputs, uint32_t numOutputs, std::vector<ModuleParam>&& parameters);
    // Room for parameterCount records, which the derived constructor then adds with AddParameter.
    UnitModule(std::string name, uint32_t numInputs, uint32_t numOutputs, uint32_t parameterCount);

    void SetSampleRate(uint32_t maxBlockSize, float sampleRate) override;
    void SetActive(bool flag) override;
    bool SetParameterValue(uint32_t index, float normalized) override;
    float GetParameterValue(uint32_t index) override;
    void GetParameterName(uint32_t index, ParamNameWriter& out) const override;
    void SetDirty(bool flag) override;
    virtual bool SetParameterPlainValue(uint32_t index, float plain);

    float GetParameterPlainValue(uint32_t index);
    void AddParameter(ModuleParam&& record);

    // Re-shape a parameter after construction and mark it changed.
    void SetParameterStepped(uint32_t index, uint32_t count, float first, float step);
    // False, with nothing changed, for a mapping code or arguments the mapping factory refuses.
    bool SetParameterContinuous(uint32_t index, int32_t mappingCode, bool flipped, float min, float max, float order,
        float center);

    std::vector<ModuleParam> mParams;
    // 1 = the parameter changed since the last rendered block.
    std::vector<uint8_t> mDirty;
    // True when some mDirty entry may be 1; cleared only by SetDirty.
    bool mAnyDirty;

private:
    void MarkAllDirty();
    void MarkDirty(uint32_t index);
};

} // namespace Orvessa::dsp
