#include "basictools/math/mapping/PotardMappingUtils.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/BipolarExpPotardMapping.h"
#include "basictools/math/mapping/BipolarPolynomialPotardMapping.h"
#include "basictools/math/mapping/BipolarVariableCenterInvPowPotardMapping.h"
#include "basictools/math/mapping/EnveloppeTimeMapping.h"
#include "basictools/math/mapping/ExponentialPotardMapping.h"
#include "basictools/math/mapping/HarmonicMapping.h"
#include "basictools/math/mapping/InvPolynomialPotardMapping.h"
#include "basictools/math/mapping/InversePotardMapping.h"
#include "basictools/math/mapping/LinearPotardMapping.h"
#include "basictools/math/mapping/MixerTimeMapping.h"
#include "basictools/math/mapping/PiecewiseLinearPotardMapping.h"
#include "basictools/math/mapping/PolynomialPotardMapping.h"
#include "basictools/math/mapping/ReversePotardMapping.h"
#include "basictools/math/mapping/VuMeterMapping.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace Orvessa::MappingTools {

struct PotardMappingBuilder
{
    // Replaces the mapping of value by the one of code. Throws CException (from the mapping's own
    // source) when the arguments are refused; value is then unchanged.
    static void Build(PotardMappingValue& value, int code, float order, float center)
    {
        switch (code)
        {
        case kCodeNone:
        case kCodeLinear: value.Emplace<LinearPotardMapping>(kKindLinear); break;
        case kCodeX: value.Emplace<PolynomialPotardMapping>(kKindPolynomial, order); break;
        case kCodeInvX: value.Emplace<InvPolynomialPotardMapping>(kKindInvPolynomial, order); break;
        case kCodeExp: value.Emplace<ExponentialPotardMapping>(kKindExponential, order); break;
        case kCodeBipolarExp: value.Emplace<BipolarExpPotardMapping>(kKindBipolarExp, order); break;
        case kCodeBipolarX: value.Emplace<BipolarPolynomialPotardMapping>(kKindBipolarPolynomial, order); break;
        case kCodeBipolarVariableCenterInvPow:
            value.Emplace<BipolarVariableCenterInvPowPotardMapping>(kKindBipolarVariableCenterInvPow, order, center);
            break;
        case kCodePotA:
            // Fixed single-precision constants of the audio-taper law; not recomputed from the curve.
            value.Emplace<ExponentialPotardMapping>(kKindExponential, 4.429489f, 0.012064393f);
            break;
        case kCodeEnveloppeTime: value.Emplace<EnveloppeTimeMapping>(kKindEnveloppeTime); break;
        case kCodeMixerTime: value.Emplace<MixerTimeMapping>(kKindMixerTime); break;
        case kCodeVuMeter: value.Emplace<VuMeterMapping>(kKindVuMeter); break;
        case kCodeHarmonic: value.Emplace<HarmonicMapping>(kKindHarmonic, order); break;
        case kCodeReverse: value.Emplace<ReversePotardMapping>(kKindReverse); break;
        case kCodePiecewiseLinear: value.Emplace<PiecewiseLinearPotardMapping>(kKindPiecewiseLinear, order); break;
        case kCodeInverse: value.Emplace<InversePotardMapping>(kKindInverse, order, center); break;
        case kCodeStToFreq: value.Emplace<SemiToneToFreqMapping>(kKindSemiToneToFreq, order, center - 1.0f); break;
        default: ORV_THROW("Potard Mapping not found.");
        }
    }
};

namespace {

constexpr const char* kCodeNotFound = "Potard Mapping not found.";

void SetRangeAndSettings(PotardMappingValue& value, int code, int precision, float min, float max) noexcept
{
    value.mMin = code == kCodeNone ? 0.0f : min;
    value.mMax = code == kCodeNone ? 1.0f : max;
    value.mPrecision = precision;
    value.mPrecisionFinetune = precision;
    value.mFlipped = false;
}

// The standard text-to-float conversion: leading white space skipped, trailing characters
// ignored; nothing converted or a value out of float range is a failure. Independent of the
// process locale, so "0.5" reads the same in every host.
std::optional<float> ParseArgument(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()
        && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' || text[start] == '\v'
            || text[start] == '\f' || text[start] == '\r'))
        ++start;
    if (start < text.size() && text[start] == '+' && start + 1 < text.size() && text[start + 1] != '-')
        ++start;
    float result = 0.0f;
    const char* first = text.data() + start;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), result);
    if (error != std::errc() || end == first)
        return std::nullopt;
    return result;
}

std::string NotWellFormed(const std::string& name)
{
    return "Not well formed mapping tag " + name
        + " - Expected: Type(Order,Center), where order is a float and type can be X,InvX,Exp,BipolarExp,BipolarX";
}

} // namespace

const char* CheckPotardMapping(int code, float order, float center) noexcept
{
    switch (code)
    {
    case kCodeNone:
    case kCodeLinear:
    case kCodePotA:
    case kCodeEnveloppeTime:
    case kCodeMixerTime:
    case kCodeVuMeter:
    case kCodeReverse: return nullptr;
    case kCodeX:
    case kCodeInvX:
    case kCodeBipolarX: return PolynomialPotardMapping::CheckPower(order);
    case kCodeExp:
    case kCodeBipolarExp: return ExponentialPotardMapping::CheckCurve(order);
    case kCodeBipolarVariableCenterInvPow:
        if (const char* problem = PolynomialPotardMapping::CheckPower(order))
            return problem;
        return BipolarVariableCenterInvPowPotardMapping::CheckCenter(center);
    case kCodeHarmonic: return HarmonicMapping::CheckRatioLimit(order);
    case kCodePiecewiseLinear: return PiecewiseLinearPotardMapping::CheckKnee(order);
    case kCodeInverse: return InversePotardMapping::CheckRange(order, center);
    case kCodeStToFreq: return SemiToneToFreqMapping::CheckArguments(order, center - 1.0f);
    default: return kCodeNotFound;
    }
}

PotardMappingValue CreatePotardMapping(int code, int precision, float min, float max, float order, float center)
{
    PotardMappingValue value;
    PotardMappingBuilder::Build(value, code, order, center);
    SetRangeAndSettings(value, code, precision, min, max);
    return value;
}

bool TryCreatePotardMapping(int code, int precision, float min, float max, float order, float center,
    PotardMappingValue& out) noexcept
{
    if (CheckPotardMapping(code, order, center) != nullptr)
        return false;
    // Checked above with the same tests the constructors apply, so building cannot throw.
    PotardMappingBuilder::Build(out, code, order, center);
    SetRangeAndSettings(out, code, precision, min, max);
    return true;
}

PotardMappingValue CreatePotardMapping(const std::string& name, int precision, float min, float max)
{
    static constexpr std::array<std::pair<std::string_view, int>, 4> kWithoutArguments { {
        { "PotA", kCodePotA },
        { "EnveloppeTime", kCodeEnveloppeTime },
        { "MixerTime", kCodeMixerTime },
        { "VuMeter", kCodeVuMeter },
    } };
    static constexpr std::array<std::pair<std::string_view, int>, 12> kWithArguments { {
        { "linear", kCodeLinear },
        { "reverse", kCodeReverse },
        { "X", kCodeX },
        { "InvX", kCodeInvX },
        { "Exp", kCodeExp },
        { "BipolarExp", kCodeBipolarExp },
        { "BipolarX", kCodeBipolarX },
        { "BipolarVariableCenterInvPow", kCodeBipolarVariableCenterInvPow },
        { "Harmonic", kCodeHarmonic },
        { "PiecewiseLinear", kCodePiecewiseLinear },
        { "Inverse", kCodeInverse },
        { "StToFreq", kCodeStToFreq },
    } };

    const std::string_view whole(name);
    const std::size_t open = whole.rfind('(');
    const std::string_view type = open == std::string_view::npos ? whole : whole.substr(0, open);

    for (const auto& [known, code] : kWithoutArguments)
        if (type == known)
            return CreatePotardMapping(code, precision, min, max, 1.0f, 0.5f);

    float order = 1.0f;
    float center = 0.5f;
    if (open != std::string_view::npos)
    {
        // The list runs to the closing parenthesis, or to the end of the name when it is missing.
        std::string_view arguments = whole.substr(open + 1);
        if (!arguments.empty() && arguments.back() == ')')
            arguments.remove_suffix(1);
        const std::size_t comma = arguments.rfind(',');
        const std::optional<float> parsedOrder = ParseArgument(arguments.substr(0, comma));
        std::optional<float> parsedCenter = center;
        if (comma != std::string_view::npos)
            parsedCenter = ParseArgument(arguments.substr(comma + 1));
        if (!parsedOrder || !parsedCenter)
            ORV_THROW(NotWellFormed(name));
        order = *parsedOrder;
        center = *parsedCenter;
    }

    for (const auto& [known, code] : kWithArguments)
        if (type == known)
            return CreatePotardMapping(code, precision, min, max, order, center);
    ORV_THROW("Potard Mapping not found " + name);
}

} // namespace Orvessa::MappingTools
