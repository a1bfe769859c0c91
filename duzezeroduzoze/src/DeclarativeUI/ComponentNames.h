#pragma once
// The fixed vocabulary through which descriptions and connections address every editor
// component: its attribute names, its signals and slots with their signatures, those of
// parameter-bound components and mouse groups, the align-self table and the build constants.

#include "duzezeroduzoze/src/DeclarativeUI/SignalInfo.h"

#include <array>
#include <optional>
#include <string_view>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI::ComponentNames {

struct NamedKind
{
    std::string_view name;
    ESignalType kind;
};

// Signals every component offers, created when a connection first asks for one.
inline constexpr std::array<NamedKind, 20> kSignals = { {
    { "ComponentChanged", e_void_string },
    { "MouseDown", e_void_string },
    { "MouseDownVoid", e_void_void },
    { "MouseUpVoid", e_void_void },
    { "MouseClick", e_void_int },
    { "MouseDoubleClickVoid", e_void_void },
    { "MouseHover", e_void_int },
    { "IsVisible", e_void_void },
    { "IsNotVisible", e_void_void },
    { "SwitchToVisible", e_void_void },
    { "SwitchToNotVisible", e_void_void },
    { "HeightChanged", e_void_int },
    { "WidthChanged", e_void_int },
    { "ComponentDraggedY", e_void_int },
    { "TextChanged", e_void_string },
    { "TextChangedVoid", e_void_void },
    { "VisibilityChanged", e_void_int },
    { "IsShown", e_void_int },
    { "EnablementChanged", e_void_int },
    { "NewTooltipMessage", e_void_string },
} };

// Slots every component offers, in the order they are tried. The effect slots are a family of
// their own ("ActivateComponentFX_1" …), see EffectSlotNumber.
inline constexpr std::array<NamedKind, 36> kSlots = { {
    { "SetImage", e_void_string },
    { "SetBackgroundImage", e_void_string },
    { "SetBackgroundImageHover", e_void_string },
    { "SetBackgroundAndHoverImages", e_void_string },
    { "UpdateOnColorChanged", e_void_void },
    { "SetText", e_void_string },
    { "SetTextUpperCase", e_void_string },
    { "SetTextColor", e_void_string },
    { "SetTextDisableColor", e_void_string },
    { "SetBackgroundColor", e_void_string },
    { "SetBorderColor", e_void_string },
    { "DisplayBorder", e_void_int },
    { "SetForegroundColor", e_void_string },
    { "OpenComponent", e_void_string },
    { "CloseComponent", e_void_string },
    { "OpenComponentVoid", e_void_void },
    { "CloseComponentVoid", e_void_void },
    { "OpenOrCloseVoid", e_void_void },
    { "OpenOrClose", e_void_int },
    { "CloseOrOpen", e_void_int },
    { "SetHeight", e_void_int },
    { "SetWidth", e_void_int },
    { "SimulateMouseClick", e_void_void },
    { "SimulateMouseDown", e_void_void },
    { "SimulateMouseUp", e_void_void },
    { "SimulateMouseHover", e_void_int },
    { "SetEnabled", e_void_int },
    { "SetDisabled", e_void_int },
    { "SetEnabledVoid", e_void_void },
    { "SetDisabledVoid", e_void_void },
    { "SetAlpha", e_void_int },
    { "SetInterceptMouseClick", e_void_int },
    { "SetInterceptMouseClickAllowClickOnChildren", e_void_int },
    { "SetNotInterceptMouseClickAllowClickOnChildren", e_void_int },
    { "SetUnderlined", e_void_int },
    { "TooltipDisplayOnlyParamName", e_void_int },
} };
inline constexpr std::string_view kActivateComponentFX = "ActivateComponentFX";

// Signals and slots of a component's parameter binding.
inline constexpr std::array<NamedKind, 3> kParameterSignals = { {
    { "ParameterValueChanged", e_void_double },
    { "ParameterValueChangedWithParamId", e_void_int_float },
    { "DiscreteParameterValueChanged", e_void_int },
} };
inline constexpr std::array<NamedKind, 9> kParameterSlots = { {
    { "SwitchParam", e_void_int },
    { "ResetParam", e_void_string },
    { "SetParamValue", e_void_double },
    { "Parameter_NotifyAll", e_void_void },
    { "Parameter_NotifyFirst", e_void_void },
    { "Parameter_NotifyIdx", e_void_int_int },
    { "SetParamIdForIndex", e_void_int_int },
    { "UnselectControllerForAssignment", e_void_void },
    { "SelectControllerForAssignment", e_void_void },
} };

// Signals the mouse groups add to every component's.
inline constexpr std::array<NamedKind, 3> kMouseGroupSignals = { {
    { "MouseEnterVoid", e_void_void },
    { "MouseExitVoid", e_void_void },
    { "MouseIsOverGroup", e_void_int },
} };
inline constexpr std::array<NamedKind, 3> kDropGroupSignals = { {
    { "ItemDragEnterVoid", e_void_void },
    { "ItemDragExitVoid", e_void_void },
    { "ItemDragIsOverGroup", e_void_int },
} };
inline constexpr NamedKind kDisableMouseEvents { "DisableMouseEvents", e_void_int };

// The kind listed for an exact (case-sensitive) name, if the table holds it.
template <std::size_t N>
constexpr std::optional<ESignalType> Find(const std::array<NamedKind, N>& table, std::string_view name)
{
    for (const NamedKind& entry : table)
        if (entry.name == name)
            return entry.kind;
    return std::nullopt;
}

// n for "ActivateComponentFX_n" with 1 <= n <= effectCount (decimal, no sign or leading zero), else 0.
int EffectSlotNumber(std::string_view name, int effectCount);

// The "align-self" texts and their flexible-box alignments, in value order.
inline constexpr std::array<std::string_view, 5> kAlignSelf = { "auto-align", "flex-start", "flex-end", "center",
                                                                "stretch" };
std::optional<int> AlignSelfValue(std::string_view text);

// Build constants: the size of the component being read, and those a multi-parameter binding needs.
inline constexpr std::string_view kThisWidth = "THIS_W";
inline constexpr std::string_view kThisHeight = "THIS_H";
inline constexpr std::string_view kParamIndex = "PARAM_IDX";
inline constexpr std::string_view kParamMin = "PARAM_MIN";
inline constexpr std::string_view kParamMax = "PARAM_MAX";

// Description attributes of every component.
namespace Attribute {
// Flexible-box item.
inline constexpr std::string_view kFlexOrder = "flex-order";
inline constexpr std::string_view kFlex = "flex";
inline constexpr std::string_view kMinWidth = "min-width";
inline constexpr std::string_view kMaxWidth = "max-width";
inline constexpr std::string_view kMinHeight = "min-height";
inline constexpr std::string_view kMaxHeight = "max-height";
inline constexpr std::string_view kFlexMarginLeft = "flex-margin-left";
inline constexpr std::string_view kFlexMarginRight = "flex-margin-right";
inline constexpr std::string_view kFlexMarginTop = "flex-margin-top";
inline constexpr std::string_view kFlexMarginBottom = "flex-margin-bottom";
inline constexpr std::string_view kAlignSelf = "align-self";
inline constexpr std::string_view kForceScaleResize = "force-scale-resize";
// Position and scale.
inline constexpr std::string_view kOffsetX = "offset-x";
inline constexpr std::string_view kOffsetY = "offset-y";
inline constexpr std::string_view kCenterX = "center-x";
inline constexpr std::string_view kCenterY = "center-y";
inline constexpr std::string_view kScale = "scale";
inline constexpr std::string_view kCheckBounds = "check-bounds";
inline constexpr std::string_view kShouldSaveBounds = "should-save-bounds";
inline constexpr std::string_view kIsResizing = "is-resizing";
inline constexpr std::string_view kUsingScale = "using-scale";
inline constexpr std::string_view kUsingDesktopScale = "using-desktop-scale";
inline constexpr std::string_view kPopupPosition = "popup-position";
// Background image; the noise names are the shared ones behind "bg-".
inline constexpr std::string_view kBgImage = "bg-image";
inline constexpr std::string_view kBgImageHover = "bg-image-hover";
inline constexpr std::string_view kHoverBgImage = "hover-bg-image";
inline constexpr std::string_view kDisableBgImage = "disable-bg-image";
inline constexpr std::string_view kBgImageCorners = "bg-image-corners";
inline constexpr std::string_view kBgImageMarginX = "bg-image-margin-x";
inline constexpr std::string_view kBgImageMarginY = "bg-image-margin-y";
inline constexpr std::string_view kRotate = "rotate";
inline constexpr std::string_view kBgPrefix = "bg-";
inline constexpr std::string_view kNoise = "noise";
inline constexpr std::string_view kNoiseTexture = "noise-texture";
inline constexpr std::string_view kNoiseAlpha = "noise-alpha";
// State colours.
inline constexpr std::string_view kHoverColor = "hover-color";
inline constexpr std::string_view kDisableColor = "disable-color";
inline constexpr std::string_view kBgDisableColor = "bg-disable-color";
inline constexpr std::string_view kTextDisableColor = "text-disable-color";
inline constexpr std::string_view kBorderDisableColor = "border-disable-color";
inline constexpr std::string_view kOpenGLOverlayColor = "opengl-overlay-color";
// State and mouse.
inline constexpr std::string_view kDisable = "disable";
inline constexpr std::string_view kReactToMouseWhenDisabled = "react-to-mouse-when-disabled";
inline constexpr std::string_view kAlphaHitTest = "alpha-hit-test";
inline constexpr std::string_view kAlphaHitTestThreshold = "alpha-hit-test-threshold";
inline constexpr std::string_view kInterceptMouse = "intercept-mouse";
inline constexpr std::string_view kAllowClickOnChildren = "allow-click-on-children";
inline constexpr std::string_view kBringToFrontOnClick = "bring-to-front-on-click";
inline constexpr std::string_view kHide = "hide";
inline constexpr std::string_view kHideIfHosted = "hide-if-hosted";
inline constexpr std::string_view kDisableIfHosted = "disable-if-hosted";
inline constexpr std::string_view kIsOpaque = "is-opaque";
inline constexpr std::string_view kSaveBufferToImage = "save-buffer-to-image";
// Painting area.
inline constexpr std::string_view kClipChildren = "clip-children";
inline constexpr std::string_view kClipInsideBorders = "clip-inside-borders";
inline constexpr std::string_view kExcludedRegion = "excluded-region";
inline constexpr std::string_view kExtendPaintingBoundsBy = "extend-painting-bounds-by";
// Tooltip.
inline constexpr std::string_view kTooltip = "tooltip";
inline constexpr std::string_view kTooltipDelayMs = "tooltip-delay-ms";
inline constexpr std::string_view kTooltipOffsetX = "tooltip-offset-x";
inline constexpr std::string_view kTooltipOffsetXLeft = "tooltip-offset-x-left";
inline constexpr std::string_view kTooltipOffsetY = "tooltip-offset-y";
inline constexpr std::string_view kTooltipOnLeft = "tooltip-on-left";
inline constexpr std::string_view kTooltipContainer = "tooltip-container";
// Fitting to the text, and the link.
inline constexpr std::string_view kFitHeightToText = "fit-height-to-text";
inline constexpr std::string_view kFitWidthToText = "fit-width-to-text";
inline constexpr std::string_view kPaddingForFitToText = "padding-for-fit-to-text";
inline constexpr std::string_view kUrl = "url";
} // namespace Attribute

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI::ComponentNames
