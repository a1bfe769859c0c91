#pragma once
// A colour gradient of the editor's vector drawing: points relative to the painted rectangle,
// colour stops, size, mirroring and a linear, radial or angular kind; its text syntax and its
// conversion to JUCE's colour gradient.

#include "basictools/xml_tools/xml_tools.h"
#include "duzezeroduzoze/src/DeclarativeUI/AttributesMap.h"
#include "duzezeroduzoze/src/Utils/BasicShared.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

class Gradient
{
public:
    enum class Type : int32_t
    {
        Linear = 0,
        Radial = 1,
        Angular = 2,
    };
    struct Stop
    {
        float position = 0.0f;
        juce::Colour colour;
    };

    float mX0 = 0.0f, mY0 = 0.0f, mX1 = 0.0f, mY1 = 1.0f;
    std::vector<Stop> mStops;
    float mSize = 1.0f;
    bool mMirror = false;
    Type mType = Type::Linear;

    static void ReadFromXml(Gradient& gradient, const XmlNode* element, const XmlNode* style, const BasicShared& shared,
                            const std::string& name, const std::string& prefix);
    static bool HasGradientAttributes(const XmlNode* element, const XmlNode* style, const std::string& prefix);
    static std::array<float, 4> ParseGradientDirection(const std::string& text, const std::string& componentName);
    static std::vector<Stop> ParseGradientColours(const std::string& text, const BasicShared* shared);
    static std::string ToString(const std::vector<Stop>& stops);
    bool operator!=(const Gradient& other) const;

    // The JUCE gradient for a rectangle; an angular gradient keeps its kind in `IsAngular`.
    static juce::ColourGradient ToColourGradient(const Gradient& gradient, const juce::Rectangle<float>& area,
                                                 const juce::Colour& plainColour);

    // Fills a path with a gradient made by ToColourGradient, including the angular sweep that
    // JUCE lacks: the colour at a pixel follows its angle around point 1, clockwise from point 2.
    static void FillPath(juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient, Type type);

    // The five gradient entries of an owner's attribute table.
    template <typename Owner>
    static void AddAttributesToMap(AttributesMap& map, Gradient& (Owner::*edit)(), const Gradient& (Owner::*read)() const,
                                   const std::string& prefix);
};

template <typename Owner>
void Gradient::AddAttributesToMap(AttributesMap& map, Gradient& (Owner::*edit)(), const Gradient& (Owner::*read)() const,
                                  const std::string& prefix)
{
    const auto reader = [read](const AttributesHolder& h) -> const Gradient& { return (AttributesMap::Cast<Owner>(h).*read)(); };
    const auto writer = [edit](AttributesHolder& h) -> Gradient& { return (AttributesMap::Cast<Owner>(h).*edit)(); };
    map.DefAccessors(prefix + "gradient-size", [reader](const AttributesHolder& h) -> AttributeValue { return reader(h).mSize; },
                     [writer](AttributesHolder& h, const AttributeValue& v) { writer(h).mSize = v.ToFloat(); }, 1.0);
    map.DefAccessors(prefix + "gradient-type",
                     [reader](const AttributesHolder& h) -> AttributeValue { return static_cast<int>(reader(h).mType); },
                     [writer](AttributesHolder& h, const AttributeValue& v) { writer(h).mType = static_cast<Type>(v.ToInt()); }, 0);
    map.DefAccessors(prefix + "mirror-gradient", [reader](const AttributesHolder& h) -> AttributeValue { return reader(h).mMirror; },
                     [writer](AttributesHolder& h, const AttributeValue& v) { writer(h).mMirror = v.ToBool(); }, false);
    map.DefAccessors(prefix + "gradient-color",
                     [reader](const AttributesHolder& h) -> AttributeValue { return ToString(reader(h).mStops); },
                     [writer](AttributesHolder& h, const AttributeValue& v) {
                         writer(h).mStops = ParseGradientColours(v.ToString(), nullptr);
                     },
                     std::string());
    map.DefAccessors(prefix + "gradient-direction",
                     [reader](const AttributesHolder& h) -> AttributeValue {
                         const Gradient& g = reader(h);
                         char text[200];
                         std::snprintf(text, sizeof(text), "%f,%f,%f,%f", g.mX0, g.mY0, g.mX1, g.mY1);
                         return std::string(text);
                     },
                     [writer](AttributesHolder& h, const AttributeValue& v) {
                         const auto points = ParseGradientDirection(v.ToString(), "");
                         Gradient& g = writer(h);
                         g.mX0 = points[0];
                         g.mY0 = points[1];
                         g.mX1 = points[2];
                         g.mY1 = points[3];
                     },
                     std::string("down"));
}

} // namespace Orvessa::DuzeZeroduzOze
