#pragma once
// A colour of a component with optional hover and disabled variants, published in an attribute
// table as name, "hover-" + name and "disable-" + name.

#include "duzezeroduzoze/src/DeclarativeUI/AttributesMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <string>

namespace Orvessa::DuzeZeroduzOze {

class ComponentStateColor
{
public:
    explicit ComponentStateColor(juce::Component* owner = nullptr, juce::Colour normal = {})
        : mNormal(normal)
        , mOwner(owner)
    {
    }

    juce::Colour GetNormal() const { return mNormal; }
    juce::Colour GetHover() const { return mHover.value_or(mNormal); }
    juce::Colour GetDisabled() const { return mDisabled.value_or(mNormal); }
    void SetNormal(juce::Colour colour);
    void SetHover(juce::Colour colour);
    void SetDisabled(juce::Colour colour);
    void SetOwner(juce::Component* owner) { mOwner = owner; }

    // The three colour entries of a ComponentStateColor member of T.
    template <typename T>
    static void AddAttributesToMap(AttributesMap& map, const std::string& name, ComponentStateColor T::*member,
                                   juce::Colour defaultColour)
    {
        using Get = juce::Colour (ComponentStateColor::*)() const;
        using Set = void (ComponentStateColor::*)(juce::Colour);
        const auto define = [&](const std::string& entryName, Get get, Set set) {
            map.DefAccessors(
                entryName,
                [member, get](const AttributesHolder& holder) -> AttributeValue {
                    return (AttributesMap::Cast<T>(holder).*member.*get)();
                },
                [member, set](AttributesHolder& holder, const AttributeValue& value) {
                    (AttributesMap::Cast<T>(holder).*member.*set)(value.ToColour());
                },
                defaultColour);
        };
        define(name, &ComponentStateColor::GetNormal, &ComponentStateColor::SetNormal);
        define("hover-" + name, &ComponentStateColor::GetHover, &ComponentStateColor::SetHover);
        define("disable-" + name, &ComponentStateColor::GetDisabled, &ComponentStateColor::SetDisabled);
    }

private:
    void Repaint();

    juce::Colour mNormal;
    std::optional<juce::Colour> mHover;
    std::optional<juce::Colour> mDisabled;
    juce::Component* mOwner = nullptr;
};

} // namespace Orvessa::DuzeZeroduzOze
