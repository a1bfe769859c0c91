#pragma once
// The instrument's two noise generators as one bank that offers no parameter: the generator's
// single unnamed parameter is never read, so the instrument's numbering gives the bank no index.

#include "engine/framework/ModuleCloner.h"
#include "engine/instrument/TarsynNoise.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Orvessa::Processor {

class NoiseBank final : public engine::ModuleCloner<TarsynNoise, 2, engine::ClonerMode::PolyOnly, 0>
{
public:
    explicit NoiseBank(std::string name) : ModuleCloner(std::move(name)) {}

    // What a container numbers; the copies keep their parameter to themselves.
    uint32_t GetParameterCount() const { return 0; }
    dsp::ModuleParam* GetParameterRecord(uint32_t) { return nullptr; }
    bool SetParameterValue(uint32_t, float) override { return false; }
    bool SetParameterPlainValue(uint32_t, float) { return false; }
    float GetParameterValue(uint32_t) override { return 0.0f; }
    void GetParameterName(uint32_t, dsp::ParamNameWriter&) const override {}
};

} // namespace Orvessa::Processor
