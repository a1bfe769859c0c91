#pragma once
// Plain values for the engine's parameters, for the tests and benchmarks that drive the engine
// library directly: the processor interface takes normalised values only, so they keep the
// ranges of the parameters a patch usually sets (the instrument's own parameters and those of
// the voice modules). The plug-in and the render tool take them from the contents description.

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvessa::Test {

struct SParameterRange
{
    enum class EKind
    {
        kRaw,     // plain = normalised, 0 to 1
        kMapped,  // a value mapping over min to max
        kStepped, // steps values first, first + 1, ...
    };

    EKind kind = EKind::kRaw;
    int32_t mappingCode = 0; // Orvessa::MappingTools::EMappingCode, for kMapped
    float min = 0.0f;
    float max = 1.0f;
    float order = 0.0f;
    bool reversed = false; // the knob runs from max to min, for kMapped
    uint32_t steps = 0;
    float first = 0.0f;
};

class ParameterRanges
{
public:
    // The range of a parameter by its full engine name, or null when the tool does not know it.
    static const SParameterRange* Find(std::string_view name);
    // The normalised value that selects a plain value. Throws CException when the value lies
    // outside the range or, for a stepped parameter, is not one of its steps.
    static float ToNormalised(std::string_view name, const SParameterRange& range, double plain);
    // "-60 to 0", or "one of 0 to 8" for a stepped parameter.
    static std::string Describe(const SParameterRange& range);
};

} // namespace Orvessa::Test
