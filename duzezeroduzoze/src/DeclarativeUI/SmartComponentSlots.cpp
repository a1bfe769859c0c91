// The slots every component offers by name, and the operations they reach that change the
// component's text, opacity, images and enablement.

#include "basictools/logging/CLog.h"
#include "duzezeroduzoze/src/DeclarativeUI/AttributeSlots.h"
#include "duzezeroduzoze/src/DeclarativeUI/ComponentNames.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

void SmartComponent::SetText(std::string_view text)
{
    if (GetText() == text)
        return;
    ODrawable::SetText(text);
    const std::string changed(text);
    const juce::Component::SafePointer<SmartComponent> self(this);
    Emit<void(const std::string&)>("TextChanged", changed);
    Emit<void()>("TextChangedVoid");
    if (self == nullptr)
        return;
    if (GetTextPart().GetLayoutMode() == 1 && mFitHeightToText)
        FitHeightToText(changed, 0);
    else if (mFitWidthToText)
        FitWidthToText();
    RepaintPaintedArea();
}

void SmartComponent::SetAlpha(bool includeChildren, float alpha)
{
    // JUCE keeps a transparency byte and notifies only when it changes.
    setAlpha(std::clamp(std::round(alpha * 255.0f), 0.0f, 255.0f) / 255.0f);
    if (includeChildren)
        for (ChildEntry& entry : mChildren)
            entry.child->SetAlpha(true, alpha);
}

bool SmartComponent::SetImagePath(const std::string& name, const std::string& value)
{
    if (value.empty())
        return false;
    std::string resolved;
    auto* images = OrvessaImageManager::GetInstance();
    if (!images->GetImage(value, resolved))
        return false;
    images->ReloadImageStrip(resolved);
    mImageAttributes[name] = resolved;
    return true;
}

void SmartComponent::RegisterColourSlot(const std::string& name, std::function<void(juce::Colour)> apply)
{
    RegisterSlot<void(const std::string&)>(name, [this, name, apply = std::move(apply)](const std::string& text) {
        juce::Colour colour;
        if (!AttributeSlots::ParseColour(text, colour))
            CLog::GetInstance()->LogMessage("gui", CLog::kWarning, "Slot ", name, ": colour '", text,
                                            "' of component ", getName(),
                                            " holds no hexadecimal number: transparent white is set");
        apply(colour);
        RepaintPaintedArea();
    });
}

bool SmartComponent::RegisterBuiltInSlot(const std::string& name)
{
    using VoidSlot = void();
    using IntSlot = void(int);
    using TextSlot = void(const std::string&);

    if (name == "SetImage")
        RegisterSlot<TextSlot>(name, [this](const std::string& path) { SetImagePath("image", path); });
    else if (name == "SetBackgroundImage" || name == "SetBackgroundImageHover")
    {
        const std::string attribute = name == "SetBackgroundImage" ? kBgImage : kBgImageHover;
        RegisterSlot<TextSlot>(name, [this, attribute](const std::string& path) {
            if (path.empty())
                mImageAttributes.erase(attribute);
            else
                SetImageAttribute(attribute, path, false);
            RepaintPaintedArea();
        });
    }
    else if (name == "SetBackgroundAndHoverImages")
        RegisterSlot<TextSlot>(name, [this](const std::string& path) {
            if (path.empty())
            {
                mImageAttributes.erase(kBgImage);
                mImageAttributes.erase(kBgImageHover);
            }
            else if (SetImageAttribute(kBgImage, path, false))
                SetImageAttribute(kBgImageHover, path, false);
        });
    else if (name == "UpdateOnColorChanged")
        RegisterSlot<VoidSlot>(name, [this] { UpdateOnColorChanged(); });
    else if (name == "SetText")
        RegisterSlot<TextSlot>(name, [this](const std::string& text) { SetText(text); });
    else if (name == "SetTextUpperCase")
        RegisterSlot<TextSlot>(name, [this](std::string text) {
            for (char& c : text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            SetText(text);
        });
    else if (name == "SetTextColor")
        RegisterColourSlot(name, [this](juce::Colour c) { GetTextPart().SetColour(c); });
    else if (name == "SetTextDisableColor")
        RegisterColourSlot(name, [this](juce::Colour c) { mDisableDrawable.GetTextPart().SetColour(c); });
    else if (name == "SetBackgroundColor")
        RegisterColourSlot(name, [this](juce::Colour c) { GetBackground().SetColour(c); });
    else if (name == "SetBorderColor")
        RegisterColourSlot(name, [this](juce::Colour c) { GetBorder().SetColour(c); });
    else if (name == "DisplayBorder")
        RegisterSlot<IntSlot>(name, [this](int value) {
            SetBorderEnabled(value > 0);
            RepaintPaintedArea();
        });
    else if (name == "SetForegroundColor")
        RegisterColourSlot(name, [this](juce::Colour c) { GetForeground().SetColour(c); });
    else if (name == "OpenComponent")
        RegisterSlot<TextSlot>(name, [this](const std::string&) { Show(); });
    else if (name == "CloseComponent")
        RegisterSlot<TextSlot>(name, [this](const std::string&) { Hide(); });
    else if (name == "OpenComponentVoid")
        RegisterSlot<VoidSlot>(name, [this] { Show(); });
    else if (name == "CloseComponentVoid")
        RegisterSlot<VoidSlot>(name, [this] { Hide(); });
    else if (name == "OpenOrCloseVoid")
        RegisterSlot<VoidSlot>(name, [this] { HideIfPositive(isVisible() ? 1 : 0); });
    else if (name == "OpenOrClose")
        RegisterSlot<IntSlot>(name, [this](int value) { ShowIfPositive(value); });
    else if (name == "CloseOrOpen")
        RegisterSlot<IntSlot>(name, [this](int value) { HideIfPositive(value); });
    else if (name == "SetHeight")
        RegisterSlot<IntSlot>(name, [this](int value) { SetHeight(value); });
    else if (name == "SetWidth")
        RegisterSlot<IntSlot>(name, [this](int value) { SetWidth(value); });
    else if (name == "SimulateMouseClick")
        RegisterSlot<VoidSlot>(name, [this] {
            const juce::MouseEvent event = MakeSimulatedMouseEvent();
            mouseDown(event);
            mouseUp(event);
        });
    else if (name == "SimulateMouseDown")
        RegisterSlot<VoidSlot>(name, [this] { mouseDown(MakeSimulatedMouseEvent()); });
    else if (name == "SimulateMouseUp")
        RegisterSlot<VoidSlot>(name, [this] { mouseUp(MakeSimulatedMouseEvent()); });
    else if (name == "SimulateMouseHover")
        RegisterSlot<IntSlot>(name, [this](int value) {
            const juce::MouseEvent event = MakeSimulatedMouseEvent();
            if (value > 0)
                mouseEnter(event);
            else
                mouseExit(event);
            mHovered = value > 0;
            if (mRepaintsOnMouseActivity)
                RepaintPaintedArea();
        });
    else if (name == "SetEnabled")
        RegisterSlot<IntSlot>(name, [this](int value) { setEnabled(value > 0); });
    else if (name == "SetDisabled")
        RegisterSlot<IntSlot>(name, [this](int value) { setEnabled(value <= 0); });
    else if (name == "SetEnabledVoid")
        RegisterSlot<VoidSlot>(name, [this] { setEnabled(true); });
    else if (name == "SetDisabledVoid")
        RegisterSlot<VoidSlot>(name, [this] { setEnabled(false); });
    else if (name == "SetAlpha")
        RegisterSlot<IntSlot>(name, [this](int value) { SetAlpha(false, static_cast<float>(value) / 255.0f); });
    else if (name == "SetInterceptMouseClick")
        RegisterSlot<IntSlot>(name, [this](int value) { setInterceptsMouseClicks(value > 0, value > 0); });
    else if (name == "SetInterceptMouseClickAllowClickOnChildren")
        RegisterSlot<IntSlot>(name, [this](int value) { setInterceptsMouseClicks(value > 0, true); });
    else if (name == "SetNotInterceptMouseClickAllowClickOnChildren")
        RegisterSlot<IntSlot>(name, [this](int value) { setInterceptsMouseClicks(value == 0, true); });
    else if (name == "SetUnderlined")
        RegisterSlot<IntSlot>(name, [this](int value) {
            GetTextPart().SetUnderline(value > 0);
            RepaintPaintedArea();
        });
    else if (const int effectCount = mEffects != nullptr ? static_cast<int>(mEffects->GetEffects().size()) : 0;
             const int n = ComponentNames::EffectSlotNumber(name, effectCount))
        RegisterSlot<IntSlot>(name, [this, index = static_cast<size_t>(n - 1)](int value) {
            // The stack may have shrunk since the connection was made.
            if (mEffects == nullptr || index >= mEffects->GetEffects().size())
                return;
            mEffects->GetEffects()[index]->SetOn(value >= 1);
            RepaintPaintedArea();
        });
    else if (name == "TooltipDisplayOnlyParamName")
        RegisterSlot<IntSlot>(name, [this](int value) { mTooltipOnlyParamName = value > 0; });
    else
        return false;
    return true;
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
