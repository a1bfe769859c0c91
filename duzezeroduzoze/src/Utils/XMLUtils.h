#pragma once
// The description language's readers: defining and substituting constants, finding attributes
// on an element or its style, and reading them as text, booleans and bounded numbers.

#include "basictools/xml_tools/XMLUtils.h"
#include "basictools/xml_tools/xml_tools.h"
#include "duzezeroduzoze/src/Utils/BasicShared.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvessa::XMLUtils {

using DuzeZeroduzOze::BasicShared;

// ---- Constants ------------------------------------------------------------------------------

void AddStringConstant(BasicShared& context, const std::string& key, const std::string& value, bool allowExisting);
void AddColorConstant(BasicShared& context, const std::string& key, juce::Colour colour, bool allowExisting);
void AddDoubleConstant(BasicShared& context, const std::string& key, double value, bool allowExisting);
// Gives an existing string constant a new value, substituted against the same table first.
void SetStringConstant(const std::string& key, const std::string& value, ConstantsMap& constants, bool dollarSyntax);
// SetStringConstant for every entry of the alias map, in ascending key order.
void ApplyAliasConstants(const std::map<std::string, std::string>& aliases, ConstantsMap& constants,
                         bool dollarSyntax);

// The constants of a "with" element, defined for the time its children are built.
struct WithConstants
{
    std::vector<std::pair<std::string, std::string>> strings;
    std::vector<std::pair<std::string, double>> numbers;
    std::vector<std::pair<std::string, juce::Colour>> colours;
};
void DefineWithConstants(const WithConstants& constants, BasicShared& context);
void RemoveWithConstants(const WithConstants& constants, BasicShared& context);

// The value of a string constant by exact key; throws when there is none.
const std::string& GetConstStringAlias(const BasicShared& context, const std::string& key);

// ---- Finding attributes -----------------------------------------------------------------------

// The element's attribute, else the fallback's; an empty name gives the first attribute. A null
// element throws "Node null when accessing to attribute " + name.
XmlAttribute* FindAttribute(std::string_view name, const XmlNode* element, const XmlNode* fallback);
XmlAttribute* FindPrefixedAttribute(std::string_view name, std::string_view prefix, const XmlNode* element,
                                    const XmlNode* fallback);
XmlAttribute* FindPrefixedAttributeInNode(const XmlNode* element, std::string_view name, std::string_view prefix);
// Whether an attribute name of the element (else of the fallback) begins with the prefix.
bool HasAttributeWithPrefix(std::string_view prefix, const XmlNode* element, const XmlNode* fallback);

// Walks the attributes of one name (every attribute for an empty name).
class AttributesNamed
{
public:
    AttributesNamed(const XmlNode* element, std::string_view name);
    XmlAttribute* Current() const { return mCurrent; }
    void Next();

private:
    XmlAttribute* mCurrent = nullptr;
    std::string mName;
};
AttributesNamed GetAttributesNamed(const XmlNode* element, std::string_view name);

// ---- Text ---------------------------------------------------------------------------------------

// Every piece of a list value between two separators, empty ones included: n separators give
// n + 1 pieces.
std::vector<std::string> SplitAtEvery(std::string_view text, char separator);

std::string GetAttributeString(std::string_view name, const XmlNode* element, const XmlNode* fallback,
                               const std::string& defaultValue);
// The text with string constants substituted (strict under syntax 2); the default unchanged.
std::string GetStringAttribute(const BasicShared& context, std::string_view name, const XmlNode* element,
                               const XmlNode* fallback, const std::string& defaultValue);
std::string GetPrefixedAttributeString(const BasicShared& context, std::string_view name, std::string_view prefix,
                                       const XmlNode* element, const XmlNode* fallback,
                                       const std::string& defaultValue);

// ---- Booleans -----------------------------------------------------------------------------------

// "0"/"false"/"1"/"true"; a value naming a number constant (bare or as "${NAME}") reads that
// constant rounded to the nearest integer first.
bool GetBoolValue(std::string_view value, std::string_view nodeName, std::string_view attributeName,
                  const NumericConstants& constants);
bool GetAttributeBool(std::string_view name, const XmlNode* element, const XmlNode* fallback, bool defaultValue,
                      const NumericConstants& constants);

// ---- Numbers ------------------------------------------------------------------------------------

// Substitutes string constants leniently, then evaluates over the number constants.
double EvaluateNumber(const BasicShared& context, std::string_view text);
// The attribute as an expression of literals only; no value when absent.
std::optional<double> GetAttributeNumber(std::string_view name, const XmlNode* element, const XmlNode* fallback);

// The attribute evaluated over the constants and converted to T (int, unsigned, uint64_t, float,
// double), the default when absent. Refuses values above `maximum`, values that are not finite,
// negative values for unsigned types and values below the range of T.
template <typename T>
T GetAttribute(std::string_view name, const XmlNode* element, const XmlNode* fallback, T defaultValue,
               const NumericConstants& constants, T maximum);
template <typename T>
T GetAttribute(std::string_view name, const XmlNode* element, const XmlNode* fallback, T defaultValue, T maximum);
// The same for a required attribute; messages begin with the context text.
template <typename T>
T GetRequiredBoundedAttribute(std::string_view name, const XmlNode* element, const XmlNode* fallback,
                              const NumericConstants& constants, T maximum, std::string_view context);

// ---- Wiring -------------------------------------------------------------------------------------

DuzeZeroduzOze::DeclarativeUI::Signals* FindSignalSource(BasicShared& context, const XmlNode* element,
                                                         std::string& signalName, std::string& sourceName);
DuzeZeroduzOze::DeclarativeUI::Slots* FindSlotDestination(BasicShared& context, const XmlNode* element,
                                                          std::string& slotText, std::string& destinationName);

} // namespace Orvessa::XMLUtils

namespace Orvessa::XmlTools {

// A boolean attribute whose value may name string constants (substituted leniently) and number
// constants. A null attribute throws "Attribute empty for node " + element name.
bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const NumericConstants& numbers,
                      const ConstantsMap& strings, bool dollarSyntax);

} // namespace Orvessa::XmlTools
