#include "duzezeroduzoze/src/DeclarativeUI/SharedEnumerations.h"

#include "basictools/NameTables.h"

#include <algorithm>

namespace Orvessa::DuzeZeroduzOze {

namespace {

template <typename Names>
std::optional<int> IndexOf(const Names& names, std::string_view name)
{
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end())
        return std::nullopt;
    return static_cast<int>(found - names.begin());
}

constexpr std::array<std::string_view, 2> kSwitchStateNames = { "SwitchOn", "SwitchOff" };

} // namespace

std::optional<ETutoTextStyle> TutoTextStyleFromName(std::string_view name)
{
    const auto index = IndexOf(kTutoTextStyleNames, name);
    return index ? std::optional(static_cast<ETutoTextStyle>(*index)) : std::nullopt;
}

std::optional<std::string_view> TutoTextStyleName(int value)
{
    if (value < 0 || value >= static_cast<int>(kTutoTextStyleNames.size()))
        return std::nullopt;
    return kTutoTextStyleNames[static_cast<size_t>(value)];
}

std::optional<ETutoTextStyle> TutoTextStyleFromPosition(int position)
{
    if (position < 0 || position >= static_cast<int>(kTutoTextStyleNames.size()))
        return std::nullopt;
    return static_cast<ETutoTextStyle>(position);
}

std::optional<ESwitchState> SwitchStateFromName(std::string_view name)
{
    const auto index = IndexOf(kSwitchStateNames, name);
    return index ? std::optional(static_cast<ESwitchState>(*index + 1)) : std::nullopt;
}

std::optional<std::string_view> SwitchStateName(int value)
{
    if (value < 1 || value > 2)
        return std::nullopt;
    return kSwitchStateNames[static_cast<size_t>(value - 1)];
}

namespace Easing {

const std::array<std::string_view, 31> kEasingNames = {
    "Linear",         "InQuad",          "OutQuad",           "InOutQuad",         "InCubic",
    "OutCubic",       "InOutCubic",      "InQuart",           "OutQuart",          "InOutQuart",
    "InQuint",        "OutQuint",        "InOutQuint",        "SineEaseIn",        "SineEaseOut",
    "SineEaseInOut",  "CircularEaseIn",  "CircularEaseOut",   "CircularEaseInOut", "ExponentialEaseIn",
    "ExponentialEaseOut", "ExponentialEaseInOut", "ElasticEaseIn", "ElasticEaseOut", "ElasticEaseInOut",
    "BackEaseIn",     "BackEaseOut",     "BackEaseInOut",     "BounceEaseIn",      "BounceEaseOut",
    "BounceEaseInOut",
};

EasingType EasingFromName(std::string_view name)
{
    return static_cast<EasingType>(IndexOf(kEasingNames, name).value_or(0));
}

} // namespace Easing

bool IsReservedDeviceName(std::string_view name)
{
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL")
        return true;
    return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) && name[3] >= '1' && name[3] <= '9';
}

bool HasOnlyNameCharacters(std::string_view name)
{
    return name.find_first_not_of(kAllowedNameChars) == std::string_view::npos;
}

} // namespace Orvessa::DuzeZeroduzOze
