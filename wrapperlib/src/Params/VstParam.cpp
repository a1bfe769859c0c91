#include "wrapperlib/src/Params/VstParam.h"

#include "wrapperlib/src/Params/ParamValueConversion.h"

#include <base/source/fstring.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Orvessa::WrapperLib {

namespace {

using Steinberg::Vst::String128;
using Steinberg::Vst::TChar;

constexpr int kMaxUnits = 127;

// UTF-8 into at most 127 UTF-16 units, terminated.
void CopyUtf16(const std::string& text, TChar* out)
{
    Steinberg::String converted(text.c_str());
    converted.toWideString(Steinberg::kCP_Utf8);
    const Steinberg::char16* wide = converted.text16();
    int i = 0;
    for (; wide != nullptr && wide[i] != 0 && i < kMaxUnits; ++i)
        out[i] = wide[i];
    out[i] = 0;
}

} // namespace

std::string HostUnits(const std::string& units)
{
    if (units.size() >= 4 && units.compare(0, 4, "s-ms") == 0)
        return "s";
    if (units.size() >= 4 && units.compare(0, 4, "ms-s") == 0)
        return "ms";
    return units;
}

VstParam::VstParam(uint32_t id, bool discrete, const std::string& name, const std::string& units, int32_t vst3Flags,
                   float defaultNormalized, const std::vector<std::string>* items, int32_t unitId,
                   const MappingTools::PotardMappingValue& mapping, ParamListenerRegistry* registry)
    : BaseParameter(id, name, discrete, items, units, defaultNormalized, registry), mMapping(mapping)
{
    precision = 4;
    info = {};
    info.id = id;
    CopyUtf16(name, info.title);
    CopyUtf16(name, info.shortTitle);
    CopyUtf16(HostUnits(units), info.units);
    info.stepCount = GetNbItems() >= 2 ? static_cast<int32_t>(GetNbItems()) - 1 : 0;
    info.defaultNormalizedValue = defaultNormalized;
    valueNormalized = defaultNormalized;
    info.flags = vst3Flags;
    info.unitId = unitId;
    setNormalized(defaultNormalized);
    mValue.SetFloat(static_cast<float>(valueNormalized));
}

bool VstParam::setNormalized(Steinberg::Vst::ParamValue value)
{
    if (value > 1.0)
        value = 1.0;
    else if (!(value >= 0.0))
        value = 0.0;
    if (value == valueNormalized)
        return false;
    valueNormalized = value;
    changed(Steinberg::IDependent::kChanged);
    return true;
}

Steinberg::Vst::ParamValue VstParam::toPlain(Steinberg::Vst::ParamValue normalized) const
{
    if (IsDiscrete())
    {
        const double count = GetNbItems();
        if (count < 1.0)
            return 0.0;
        const double index = std::min(count - 1.0, std::trunc(count * normalized));
        return index < 1.0 ? 0.0 : index;
    }
    return NormalisedToPlain(mMapping, normalized);
}

Steinberg::Vst::ParamValue VstParam::toNormalized(Steinberg::Vst::ParamValue plain) const
{
    if (IsDiscrete())
    {
        const uint32_t count = GetNbItems();
        if (count <= 1)
            return 0.0;
        return std::trunc(plain) / static_cast<double>(count - 1);
    }
    return MappedToNormalised(mMapping, static_cast<float>(plain));
}

void VstParam::toString(Steinberg::Vst::ParamValue normalized, String128 text) const
{
    if (text == nullptr)
        return;
    std::fill(text, text + 128, TChar(0));
    const double plain = toPlain(normalized);
    if (IsDiscrete())
    {
        const size_t index = static_cast<size_t>(std::trunc(plain));
        if (index < GetItems().size())
            CopyUtf16(GetItems()[index], text);
        return;
    }
    const double magnitude = std::fabs(plain);
    const int decimals = magnitude >= 100.0 ? 0 : magnitude >= 10.0 ? 1 : magnitude >= 1.0 ? 2 : 3;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), plain, std::chars_format::fixed, decimals);
    CopyUtf16(std::string(buffer, result.ptr), text);
    text[127] = 0;
}

bool VstParam::fromString(const TChar* text, Steinberg::Vst::ParamValue& normalized) const
{
    if (text == nullptr)
        return false;
    if (!IsDiscrete())
    {
        double value = 0.0;
        const Steinberg::String scanned(reinterpret_cast<const Steinberg::char16*>(text));
        if (!scanned.scanFloat(value, 0, true))
            return false;
        normalized = toNormalized(value);
        return true;
    }
    if (text[0] == 0)
        return false;
    const int32_t steps = info.stepCount;
    const std::vector<std::string>& items = GetItems();
    for (int32_t index = 0; index <= steps && static_cast<size_t>(index) < items.size(); ++index)
    {
        const std::string& item = items[static_cast<size_t>(index)];
        size_t i = 0;
        while (i < item.size() && text[i] != 0 && text[i] == static_cast<TChar>(static_cast<unsigned char>(item[i])))
            ++i;
        if (i == item.size() && text[i] == 0)
        {
            normalized = toNormalized(index);
            return true;
        }
    }
    int64_t integer = 0;
    for (int i = 0; i < 128 && text[i] >= '0' && text[i] <= '9'; ++i)
        integer = integer * 10 + (text[i] - '0');
    if (integer > steps)
        return false;
    normalized = toNormalized(static_cast<double>(integer));
    return true;
}

void VstParam::SetName(const std::string& name)
{
    const std::string stored = name.empty() ? "Undefined" : name;
    BaseParameter::SetName(stored);
    CopyUtf16(stored, info.title);
    CopyUtf16(stored, info.shortTitle);
}

void VstParam::SetValue(const ParamValue& value, uint32_t origin)
{
    const double normalized = value.GetFloat();
    if (origin <= 1)
        valueNormalized = normalized;
    else
        setNormalized(normalized);
}

void VstParam::SetNormalizedFromHost(double value)
{
    setNormalized(value);
    mValue.SetFloat(static_cast<float>(valueNormalized));
}

} // namespace Orvessa::WrapperLib
