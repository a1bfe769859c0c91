#pragma once
// The bar that shows a preset's name and, pressed, opens the preset menu so that the user picks a
// preset. It loads nothing itself: it keeps the choice and announces it through its signals; its
// owner (or whatever the description connects) acts on it.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/Preset/IPresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetPopupMenu.h"

#include <string>

namespace Orvessa::DuzeZeroduzOze {

class PresetLoaderComponent : public DeclarativeUI::SmartComponent
{
public:
    // `mode` is one of PresetPopupMenu's; `showParts` lists the parts of multi-part presets.
    PresetLoaderComponent(const std::string& name, IPresetManager& manager, int mode, bool showParts);
    ~PresetLoaderComponent() override;

    // Shows `identity` (the part index stays); with `notify`, emits "ComponentChanged".
    void SetPreset(const PresetDataId& identity, bool notify);
    // Appends the modified marker once while the current preset is modified; only the next
    // SetPreset takes it away.
    void UpdateEditedMark();

    const PresetMenuItem& GetCurrentItem() const { return mMenu.mCurrentItem; }
    PresetPopupMenu& GetPopupMenu() { return mMenu; }
    bool GetShowName() const { return mShowName; }
    void SetShowName(bool show) { mShowName = show; }
    // The shown text.
    const std::string& GetShownText() const { return ODrawable::GetText(); }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

protected:
    bool RegisterSignalImpl(const std::string& name) override;

private:
    IPresetManager& mManager;
    bool mShowName = true;
    PresetPopupMenu mMenu;
};

} // namespace Orvessa::DuzeZeroduzOze
