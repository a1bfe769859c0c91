#pragma once
// Fixed names of the builder, the look-and-feel and the dialogs, defined once.

#include <juce_graphics/juce_graphics.h>

#include <string_view>

namespace Orvessa::DuzeZeroduzOze::EditorNames {

// UI builder and component initialisation.
inline constexpr std::string_view kViewComponent = "View Component";
inline constexpr std::string_view kSkinsFolder = "gui_xml/skins/";
inline constexpr std::string_view kSkinMacro = "__SKIN__";
inline constexpr std::string_view kSizeMacro = "__SIZE__";
inline constexpr std::string_view kSharedMacro = "__SHARED__";
inline constexpr std::string_view kParentWidth = "PW";
inline constexpr std::string_view kParentHeight = "PH";
inline constexpr std::string_view kPreviousXBegin = "PXB";
inline constexpr std::string_view kPreviousXEnd = "PXE";
inline constexpr std::string_view kPreviousXCentre = "PXC";
inline constexpr std::string_view kPreviousYBegin = "PYB";
inline constexpr std::string_view kPreviousYEnd = "PYE";
inline constexpr std::string_view kPreviousYCentre = "PYC";
inline constexpr std::string_view kFill = "FILL";

// Look-and-feel elements, settings and fonts.
inline constexpr std::string_view kUserToggleButton = "user_togglebutton";
inline constexpr std::string_view kConstants = "constants";
inline constexpr std::string_view kComboRoundedCorner = "combo-roundedcorner";
inline constexpr std::string_view kComboTwoTriangles = "combo-two-triangles";
inline constexpr std::string_view kComboTextPadding = "combo-txt-padding";
inline constexpr std::string_view kScrollbarRoundedCorner = "scrollbar-roundedcorner";
inline constexpr std::string_view kScrollbarThumbIndent = "scrollbar-thumbindent";
inline constexpr std::string_view kPopupMenuItemHeight = "popupmenu-item-height";
inline constexpr std::string_view kPopupMenuRoundedCornerSize = "popupmenu-rounded-corner-size";
inline constexpr std::string_view kPopupMenuSubmenuIcon = "popupmenu-submenu-icon";
inline constexpr std::string_view kPopupMenuTickIcon = "popupmenu-tick-icon";
inline constexpr std::string_view kMenuFont = "Inter-Regular.ttf";
inline constexpr std::string_view kFontAwesomeFont = "fontawesome-webfont.ttf";
inline constexpr std::string_view kIconFont = "Orvessa.ttf";

// The colour that marks an absent colour: transparent white.
inline const juce::Colour kUnsetColour(0x00FFFFFFu);

// Popups and dialogs.
inline constexpr std::string_view kMessagePopup = "MessagePopup";
inline constexpr std::string_view kTextInputPopup = "TextInputPopup";
inline constexpr std::string_view kProgressBarPopup = "ProgressBarPopup";
inline constexpr std::string_view kBrowserComboboxMessagePopup = "BrowserComboboxMessagePopup";
inline constexpr std::string_view kSampleMissingPopup = "SampleMissingPopup";
inline constexpr std::string_view kWindowTitle = "window-title";
inline constexpr std::string_view kPaddingW = "padding-w";
inline constexpr std::string_view kEditLength = "edit-length";
inline constexpr std::string_view kModal = "modal";
inline constexpr std::string_view kDarkeningParent = "darkening-parent";
inline constexpr std::string_view kButtonClosePressed = "ButtonClosePressed";
inline constexpr std::string_view kOkCancelWindowTitle = "window-title";
inline constexpr std::string_view kOkCancelLabel = "label";

// Product information keys.
inline constexpr std::string_view kResourcesUrl = "ResourcesUrl";
inline constexpr std::string_view kFaqUrl = "FAQUrl";

} // namespace Orvessa::DuzeZeroduzOze::EditorNames
