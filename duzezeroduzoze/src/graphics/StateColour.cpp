#include "duzezeroduzoze/src/graphics/StateColour.h"

#include "duzezeroduzoze/src/OColour.h"

namespace Orvessa::DuzeZeroduzOze {

void StateColour::ReadFromXml(StateColour& colour, const std::string& key, const XmlNode* node, const XmlNode* style,
                              DeclarativeUI::SShared& shared, DeclarativeUI::ISmartComponent* owner)
{
    if (const auto normal = OColour::FindColourAttribute(key, node, style, shared))
        colour.mNormal = *normal;
    const auto variant = [&](const std::string& name, juce::Colour& value, bool& present) {
        const auto read = OColour::FindColourAttribute(name, node, style, shared);
        value = read.value_or(juce::Colour(0x00000000u));
        present = read.has_value();
    };
    variant("hover-" + key, colour.mHover, colour.mHasHover);
    variant("disable-" + key, colour.mDisabled, colour.mHasDisabled);
    colour.mOwner = owner;
}

juce::Colour StateColour::GetColour() const
{
    if (mOwner == nullptr)
        return juce::Colour(0x00000000u);
    if (mHasDisabled && !mOwner->GetComponent().isEnabled())
        return mDisabled;
    return mHasHover && mOwner->IsHovered() ? mHover : mNormal;
}

} // namespace Orvessa::DuzeZeroduzOze
