#pragma once
// A parameter the host sees: at once the VST3 SDK's parameter object that the host's edit
// controller works with and one of our parameters, with the value mapping that turns its
// normalised value into the plain value shown to the user.

#include "basictools/math/mapping/PotardMappingValue.h"
#include "wrapperlib/src/Params/BaseParameter.h"

#include <public.sdk/source/vst/vstparameters.h>

namespace Orvessa::WrapperLib {

class VstParam : public Steinberg::Vst::Parameter, public BaseParameter
{
public:
    VstParam(uint32_t id, bool discrete, const std::string& name, const std::string& units, int32_t vst3Flags,
             float defaultNormalized, const std::vector<std::string>* items, int32_t unitId,
             const MappingTools::PotardMappingValue& mapping, ParamListenerRegistry* registry);

    // Clamps to 0..1 (a value that is not a number becomes 0); true, with the SDK's change message,
    // when the value changed.
    bool setNormalized(Steinberg::Vst::ParamValue value) override;
    // 128 UTF-16 units: the item, or the plain value with decimals chosen by its magnitude.
    void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 text) const override;
    bool fromString(const Steinberg::Vst::TChar* text, Steinberg::Vst::ParamValue& normalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plain) const override;

    // An empty name becomes "Undefined"; the host's title follows.
    void SetName(const std::string& name) override;
    void SetValue(const ParamValue& value, uint32_t origin) override;
    // The host's set: the SDK value, then the parameter's value from it.
    void SetNormalizedFromHost(double value);

    const MappingTools::PotardMappingValue& GetMapping() const { return mMapping; }

    // Owned through the SDK's reference count; release() deletes.
    struct Release
    {
        void operator()(VstParam* param) const { param->release(); }
    };

private:
    MappingTools::PotardMappingValue mMapping;
};

// The units text the host shows: "s-ms..." is "s", "ms-s..." is "ms".
std::string HostUnits(const std::string& units);

} // namespace Orvessa::WrapperLib
