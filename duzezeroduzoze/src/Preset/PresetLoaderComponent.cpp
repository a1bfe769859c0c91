#include "duzezeroduzoze/src/Preset/PresetLoaderComponent.h"

#include "duzezeroduzoze/src/DeclarativeUI/ComponentNames.h"
#include "duzezeroduzoze/src/Preset/PresetNames.h"

#include <array>

namespace Orvessa::DuzeZeroduzOze {

namespace {

using Text = void(const std::string&);

constexpr std::array<DeclarativeUI::ComponentNames::NamedKind, 2> kLoaderSignals = { {
    { PresetNames::kSignalOpenPopup, DeclarativeUI::e_void_string },
    { PresetNames::kSignalNameHovered, DeclarativeUI::e_void_string },
} };

bool EndsWithMarker(const std::string& text)
{
    return text.size() >= PresetNames::kModifiedMarker.size()
        && text.compare(text.size() - PresetNames::kModifiedMarker.size(), std::string::npos,
                        PresetNames::kModifiedMarker)
        == 0;
}

} // namespace

PresetLoaderComponent::PresetLoaderComponent(const std::string& name, IPresetManager& manager, int mode,
                                             bool showParts)
    : SmartComponent(name), mManager(manager), mMenu(manager, mode, showParts)
{
}

PresetLoaderComponent::~PresetLoaderComponent()
{
    EndIncomingConnections();
}

bool PresetLoaderComponent::RegisterSignalImpl(const std::string& name)
{
    return CreateOwnSignal(kLoaderSignals, name) || SmartComponent::RegisterSignalImpl(name);
}

void PresetLoaderComponent::SetPreset(const PresetDataId& identity, bool notify)
{
    mMenu.mCurrentItem.mId = identity;
    if (mShowName)
        SetText(identity.mName);
    repaint();
    if (notify)
        Emit<Text>("ComponentChanged", getName().toStdString());
}

void PresetLoaderComponent::UpdateEditedMark()
{
    if (mShowName)
    {
        const std::string mark = mManager.IsEdited() ? std::string(PresetNames::kModifiedMarker) : std::string();
        const std::string& text = GetShownText();
        if (text.empty())
            SetText(mMenu.mCurrentItem.mId.mName + mark);
        else if (!mark.empty() && !EndsWithMarker(text))
            SetText(text + mark);
    }
    repaint();
}

void PresetLoaderComponent::mouseDown(const juce::MouseEvent& e)
{
    if (IsDisabled() && !mReactToMouseWhenDisabled)
        return;
    const juce::Component::SafePointer<PresetLoaderComponent> self(this);
    Emit<Text>(PresetNames::kSignalOpenPopup, getName().toStdString());
    if (self == nullptr)
        return;
    SmartComponent::mouseDown(e);
    if (self == nullptr)
        return;
    mMenu.mAnchor = this;
    // The menu answers later; a bar gone by then ignores the answer.
    mMenu.ShowPopupMenu(0, true, [self](int result) {
        if (self != nullptr && result > 0)
            self->SetPreset(PresetDataId(self->mMenu.mCurrentItem.mId), true);
    });
}

void PresetLoaderComponent::mouseEnter(const juce::MouseEvent& e)
{
    Emit<Text>(PresetNames::kSignalNameHovered, mMenu.mCurrentItem.mId.mName);
    SmartComponent::mouseEnter(e);
}

void PresetLoaderComponent::mouseExit(const juce::MouseEvent& e)
{
    Emit<Text>(PresetNames::kSignalNameHovered, std::string());
    SmartComponent::mouseExit(e);
}

} // namespace Orvessa::DuzeZeroduzOze
