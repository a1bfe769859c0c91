#pragma once
// Owns the editor's accessibility layers, whose root is "Main Layer", and the keyboard shortcuts
// that move the focus straight to a component.

#include "duzezeroduzoze/src/actions/AccessibilityLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace Orvessa::DuzeZeroduzOze {

namespace DeclarativeUI {
class SmartComponent;
}

class AccessibilityLayersManager
{
public:
    static constexpr const char* kRootName = "Main Layer";

    AccessibilityLayersManager() = default;
    ~AccessibilityLayersManager();
    AccessibilityLayersManager(const AccessibilityLayersManager&) = delete;
    AccessibilityLayersManager& operator=(const AccessibilityLayersManager&) = delete;

    // A new layer under `parent`; without one it is the root when named "Main Layer" and stays
    // detached otherwise. A name already taken throws.
    AccessibilityLayer& CreateLayer(const std::string& name, AccessibilityLayer* parent);
    AccessibilityLayer* GetRootLayer() const { return mRootLayer; }
    AccessibilityLayer* FindLayer(const std::string& name) const;

    // The first (forward) or last component of the layer's subtree; null when it holds none.
    static DeclarativeUI::SmartComponent* GetEdgeComponent(AccessibilityLayer* layer, bool forward);

    // The text a key press is looked up under: "Ctrl+", "Shift+", "Alt+" as held, then the key's
    // character in lower case. The command key adds nothing. Empty, and logged, for no key.
    static std::string GetShortcutText(int modifiers, int keyCode);
    // Enters a shortcut written as modifier words and one character joined by "+" (Ctrl+Shift+a);
    // it is stored with its last character in lower case, so only the order Ctrl, Shift, Alt
    // ever fires. Unknown words are logged and the entry is kept; a text already taken throws.
    void AddShortcut(const std::string& shortcut, DeclarativeUI::SmartComponent* component);
    // The component a key press moves the focus to, or null.
    DeclarativeUI::SmartComponent* FindShortcut(const juce::KeyPress& key) const;

private:
    std::map<std::string, std::unique_ptr<AccessibilityLayer>> mLayers;
    AccessibilityLayer* mRootLayer = nullptr;
    // A component destroyed before the manager leaves its entry empty.
    std::unordered_map<std::string, juce::Component::SafePointer<DeclarativeUI::SmartComponent>> mShortcuts;
};

} // namespace Orvessa::DuzeZeroduzOze
