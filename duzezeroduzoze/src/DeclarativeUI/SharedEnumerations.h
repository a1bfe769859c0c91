#pragma once
// Small tables shared across the editor: tutorial text styles and switch states, easing names,
// reserved device names and the characters user-entered names and texts may use.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Orvessa::DuzeZeroduzOze {

enum class ETutoTextStyle
{
    Title = 0,
    Header,
    Body,
    Header2,
    Body2,
    Header3,
    Body3,
    Tips,
    Image,
    MainTitle,
    AboveHeader,
};
inline constexpr std::array<std::string_view, 11> kTutoTextStyleNames = {
    "title", "header", "body", "header2", "body2", "header3", "body3", "tips", "image", "maintitle", "above-header",
};
std::optional<ETutoTextStyle> TutoTextStyleFromName(std::string_view name);
std::optional<std::string_view> TutoTextStyleName(int value);
// The style at a position of the style selector (0 to 10).
std::optional<ETutoTextStyle> TutoTextStyleFromPosition(int position);

enum class ESwitchState
{
    SwitchOn = 1,
    SwitchOff = 2,
};
std::optional<ESwitchState> SwitchStateFromName(std::string_view name);
std::optional<std::string_view> SwitchStateName(int value);

namespace Easing {
enum class EasingType
{
    Linear = 0,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    SineEaseIn,
    SineEaseOut,
    SineEaseInOut,
    CircularEaseIn,
    CircularEaseOut,
    CircularEaseInOut,
    ExponentialEaseIn,
    ExponentialEaseOut,
    ExponentialEaseInOut,
    ElasticEaseIn,
    ElasticEaseOut,
    ElasticEaseInOut,
    BackEaseIn,
    BackEaseOut,
    BackEaseInOut,
    BounceEaseIn,
    BounceEaseOut,
    BounceEaseInOut,
};
extern const std::array<std::string_view, 31> kEasingNames;
// An unknown name reads as Linear.
EasingType EasingFromName(std::string_view name);
} // namespace Easing

// "CON", "PRN", "AUX", "NUL", "COM1".."COM9", "LPT1".."LPT9" (exact, upper case).
bool IsReservedDeviceName(std::string_view name);

// Characters free text may use beyond the name characters (kAllowedNameChars of the core).
inline constexpr std::string_view kExtraTextCharacters = "+,;:!?=<>#/\\\"";
bool HasOnlyNameCharacters(std::string_view name);

} // namespace Orvessa::DuzeZeroduzOze
