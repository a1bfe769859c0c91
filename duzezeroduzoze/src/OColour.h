#pragma once
// The editor's named colours and the colour syntax of descriptions: constants with an optional
// "/alpha", JUCE colour names, hexadecimal values and "mix(colorA,colorB,amountOfB)".

#include "basictools/Singleton.h"
#include "basictools/xml_tools/xml_tools.h"
#include "duzezeroduzoze/src/Utils/BasicShared.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Orvessa::DuzeZeroduzOze {

class OColour : public CSingleton<OColour>
{
public:
    // Named colour of the table; a missing name is logged and gives opaque red.
    juce::Colour GetColour(std::string_view name) const;
    // Replaces an existing entry; throws "Colour " + name + " not defined." for others.
    void SetColour(const std::string& name, juce::Colour colour);
    bool HasColour(std::string_view name) const { return mColours.contains(name); }

    // The colour a text of the colour syntax denotes; throws CException for malformed text.
    static juce::Colour GetColour(const BasicShared& shared, const std::string& text);
    static juce::Colour GetColourFromAttribute(const XmlAttribute* attribute, const BasicShared& shared);
    static juce::Colour GetRequiredColourAttribute(std::string_view name, const XmlNode* element,
                                                   const XmlNode* fallback, const BasicShared& shared,
                                                   std::string_view context);
    static std::optional<juce::Colour> FindColourAttribute(std::string_view name, const XmlNode* element,
                                                           const XmlNode* fallback, const BasicShared& shared);
    // A JUCE colour name or a hexadecimal value (#, 0x or bare; 6 or 8 digits).
    static std::optional<juce::Colour> TryParseColourValue(std::string_view text);
    static juce::Colour ParseColourValue(std::string_view text);
    // A plain colour without constants; throws "Attribute color malformed " + text.
    static juce::Colour GetColourConstant(std::string_view text) { return ParseColourValue(text); }
    static std::optional<juce::Colour> FindColourConstant(const BasicShared& shared, std::string_view name);

private:
    friend class CSingleton<OColour>;
    OColour();

    std::map<std::string, juce::Colour, std::less<>> mColours;
};

} // namespace Orvessa::DuzeZeroduzOze
