#include "duzezeroduzoze/src/actions/AccessibilityLayersManager.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <cctype>

namespace Orvessa::DuzeZeroduzOze {

using DeclarativeUI::SmartComponent;

namespace {

constexpr const char* kCommonCategory = "common";

bool IsModifierWord(const std::string& token)
{
    return token == "Shift" || token == "Ctrl" || token == "Alt" || token == "Cmd" || token == "Command";
}

// Logs the first token that is neither a modifier word nor a single character.
void CheckShortcut(const std::string& shortcut)
{
    size_t start = 0;
    while (start < shortcut.size())
    {
        const size_t plus = shortcut.find('+', start);
        const size_t end = plus == std::string::npos ? shortcut.size() : plus;
        const std::string token = shortcut.substr(start, end - start);
        if (token.size() != 1 && !IsModifierWord(token))
        {
            CLog::GetInstance()->LogMessage(kCommonCategory, CLog::kError, token, " : invalid token while parsing ",
                                            shortcut, " as a shorcut string");
            return;
        }
        if (plus == std::string::npos)
            return;
        start = plus + 1;
    }
}

} // namespace

AccessibilityLayersManager::~AccessibilityLayersManager() = default;

AccessibilityLayer& AccessibilityLayersManager::CreateLayer(const std::string& name, AccessibilityLayer* parent)
{
    if (mLayers.count(name) != 0)
        ORV_THROW("[AccessibilityLayersManager] The name " + name + " is already taken by an other layer ");
    auto& layer = mLayers[name];
    layer = std::make_unique<AccessibilityLayer>(this, name);
    if (parent != nullptr)
        parent->AddChildLayer(layer.get());
    else if (name == kRootName)
        mRootLayer = layer.get();
    return *layer;
}

AccessibilityLayer* AccessibilityLayersManager::FindLayer(const std::string& name) const
{
    const auto it = mLayers.find(name);
    return it == mLayers.end() ? nullptr : it->second.get();
}

SmartComponent* AccessibilityLayersManager::GetEdgeComponent(AccessibilityLayer* layer, bool forward)
{
    while (layer != nullptr)
    {
        const auto& components = layer->GetComponents();
        if (!components.empty())
            return forward ? components.front() : components.back();
        const auto& children = layer->GetChildren();
        if (children.empty())
            return nullptr;
        layer = forward ? children.front() : children.back();
    }
    return nullptr;
}

std::string AccessibilityLayersManager::GetShortcutText(int modifiers, int keyCode)
{
    if (keyCode <= 0)
    {
        CLog::GetInstance()->LogMessage(kCommonCategory, CLog::kError, keyCode,
                                        " : Invalid key code, cannot create a shortcut string");
        return {};
    }
    std::string text;
    if ((modifiers & juce::ModifierKeys::ctrlModifier) != 0)
        text += "Ctrl+";
    if ((modifiers & juce::ModifierKeys::shiftModifier) != 0)
        text += "Shift+";
    if ((modifiers & juce::ModifierKeys::altModifier) != 0)
        text += "Alt+";
    text += static_cast<char>(std::tolower(keyCode & 0xFF));
    return text;
}

void AccessibilityLayersManager::AddShortcut(const std::string& shortcut, SmartComponent* component)
{
    std::string key = shortcut;
    if (!key.empty())
        key.back() = static_cast<char>(std::tolower(static_cast<unsigned char>(key.back())));
    CheckShortcut(shortcut);
    if (mShortcuts.count(key) != 0)
        ORV_THROW("[AccessibilityLayersManager] The shortcut " + shortcut + " is already used ");
    mShortcuts.emplace(key, component);
}

SmartComponent* AccessibilityLayersManager::FindShortcut(const juce::KeyPress& key) const
{
    const auto it = mShortcuts.find(GetShortcutText(key.getModifiers().getRawFlags(), key.getKeyCode()));
    return it == mShortcuts.end() ? nullptr : it->second.getComponent();
}

} // namespace Orvessa::DuzeZeroduzOze
