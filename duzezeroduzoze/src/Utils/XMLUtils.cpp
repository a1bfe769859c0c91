#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

namespace Orvessa::XMLUtils {

namespace {

std::string_view ValueOf(const XmlAttribute* attribute)
{
    return { attribute->value(), attribute->value_size() };
}

std::string_view NameOf(const XmlNode* node)
{
    return node == nullptr ? std::string_view() : std::string_view(node->name(), node->name_size());
}

bool NameIs(const XmlAttribute* attribute, std::string_view prefix, std::string_view name)
{
    const std::string_view full(attribute->name(), attribute->name_size());
    return full.size() == prefix.size() + name.size() && full.starts_with(prefix) && full.ends_with(name);
}

XmlAttribute* FindIn(const XmlNode* element, std::string_view name, std::string_view prefix)
{
    for (XmlAttribute* a = element->first_attribute(); a != nullptr; a = a->next_attribute())
        if (NameIs(a, prefix, name))
            return a;
    return nullptr;
}

[[noreturn]] void ThrowNullNode(std::string_view prefix, std::string_view name)
{
    ORV_THROW("Node null when accessing to attribute " + std::string(prefix) + std::string(name));
}

std::string FixedText(double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%f", value);
    return buffer;
}

std::string WholeText(double value)
{
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%.0f", value);
    return buffer;
}

template <typename T>
std::string NumberText(T value)
{
    if constexpr (std::is_floating_point_v<T>)
        return FixedText(static_cast<double>(value));
    else
        return std::to_string(value);
}

std::string Prefixed(std::string_view context, const std::string& message)
{
    return context.empty() ? message : std::string(context) + ": " + message;
}

// The evaluated number as T, refused (with the reader's messages) when T cannot hold it.
template <typename T>
T ConvertBounded(double value, std::string_view name, std::string_view text, T maximum, std::string_view context)
{
    const std::string attribute = "attribute " + std::string(name);
    // Integer conversion of a NaN or an infinity is undefined: stop before it.
    if (!std::isfinite(value))
        ORV_THROW(Prefixed(context, attribute + " is not a finite number: " + std::string(text)));
    T converted {};
    if constexpr (std::is_floating_point_v<T>)
    {
        if (value > static_cast<double>(std::numeric_limits<T>::max()))
            ORV_THROW(Prefixed(context, attribute + " too big: " + FixedText(value) + " (max " + NumberText(maximum) + ")"));
        if (value < -static_cast<double>(std::numeric_limits<T>::max()))
            ORV_THROW(Prefixed(context, attribute + " too small: " + FixedText(value)));
        converted = static_cast<T>(value);
    }
    else
    {
        const double truncated = std::trunc(value);
        if constexpr (std::is_unsigned_v<T>)
        {
            // A negative value would wrap into a huge one: refuse it instead.
            if (truncated < 0.0)
                ORV_THROW(Prefixed(context, attribute + " must not be negative: " + WholeText(truncated)));
        }
        else if (truncated < static_cast<double>(std::numeric_limits<T>::min()))
            ORV_THROW(Prefixed(context, attribute + " too small: " + WholeText(truncated)));
        // 2^N of the type's width is exact in a double; anything at or above it does not fit.
        if (truncated >= std::ldexp(1.0, std::numeric_limits<T>::digits))
            ORV_THROW(Prefixed(context, attribute + " too big: " + WholeText(truncated) + " (max " + NumberText(maximum) + ")"));
        converted = static_cast<T>(truncated);
    }
    if (converted > maximum)
        ORV_THROW(Prefixed(context, attribute + " too big: " + NumberText(converted) + " (max " + NumberText(maximum) + ")"));
    return converted;
}

template <typename T>
T ReadBounded(std::string_view name, const XmlNode* element, const XmlNode* fallback, const NumericConstants& constants,
              T maximum, std::string_view context, const XmlAttribute* attribute)
{
    const std::string_view text = ValueOf(attribute);
    return ConvertBounded<T>(ArithmeticExpression::Evaluate(text, constants), name, text, maximum, context);
}

const NumericConstants& EmptyConstants()
{
    static const NumericConstants empty;
    return empty;
}

} // namespace

// ---- Constants ------------------------------------------------------------------------------

void AddStringConstant(BasicShared& context, const std::string& key, const std::string& value, bool allowExisting)
{
    if (!context.mDollarSyntax)
    {
        // Plain resolution replaces names inside texts, so no name may hide inside another.
        for (const auto& [existing, unused] : context.mStringConstants)
        {
            const bool conflict = key.empty() || existing.empty() || existing.find(key) != std::string::npos
                                  || key.find(existing) != std::string::npos;
            if (!conflict)
                continue;
            if (existing == key)
                break;
            ORV_THROW("Conflict in constant names (one is a substring of the other): " + key + " vs " + existing + " ");
        }
    }
    if (context.mStringConstants.contains(key))
    {
        if (allowExisting)
            return;
        ORV_THROW("String constant " + key + " already exists !");
    }
    context.mStringConstants.emplace(key, value);
}

void AddColorConstant(BasicShared& context, const std::string& key, juce::Colour colour, bool allowExisting)
{
    if (!context.mColourConstants.emplace(key, colour).second && !allowExisting)
        ORV_THROW("Color constant " + key + " already exists !");
}

void AddDoubleConstant(BasicShared& context, const std::string& key, double value, bool allowExisting)
{
    if (!context.mNumberConstants.emplace(key, value).second && !allowExisting)
        ORV_THROW("Double constant " + key + "already exists !");
}

void SetStringConstant(const std::string& key, const std::string& value, ConstantsMap& constants, bool dollarSyntax)
{
    const auto found = constants.find(key);
    if (found == constants.end())
        ORV_THROW("Constant " + key + " has not been defined in string constants");
    found->second = dollarSyntax ? ExpandConstants(value, constants) : ResolveConstant(value, constants);
}

void ApplyAliasConstants(const std::map<std::string, std::string>& aliases, ConstantsMap& constants, bool dollarSyntax)
{
    for (const auto& [key, value] : aliases)
        SetStringConstant(key, value, constants, dollarSyntax);
}

void DefineWithConstants(const WithConstants& constants, BasicShared& context)
{
    for (const auto& [key, text] : constants.strings)
        AddStringConstant(context, key, text, false);
    for (const auto& [key, value] : constants.numbers)
    {
        AddDoubleConstant(context, key, value, false);
        // Six decimals keep the value whole when the text form is substituted into expressions.
        AddStringConstant(context, key, FixedText(value), false);
    }
    for (const auto& [key, colour] : constants.colours)
        AddColorConstant(context, key, colour, false);
}

void RemoveWithConstants(const WithConstants& constants, BasicShared& context)
{
    for (const auto& [key, unused] : constants.strings)
        context.mStringConstants.erase(key);
    for (const auto& [key, unused] : constants.numbers)
    {
        context.mNumberConstants.erase(key);
        context.mStringConstants.erase(key);
    }
    for (const auto& [key, unused] : constants.colours)
        context.mColourConstants.erase(key);
}

const std::string& GetConstStringAlias(const BasicShared& context, const std::string& key)
{
    const auto found = context.mStringConstants.find(key);
    if (found == context.mStringConstants.end())
        ORV_THROW("String constant is missing : " + key);
    return found->second;
}

// ---- Finding attributes -----------------------------------------------------------------------

XmlAttribute* FindAttribute(std::string_view name, const XmlNode* element, const XmlNode* fallback)
{
    return FindPrefixedAttribute(name, {}, element, fallback);
}

XmlAttribute* FindPrefixedAttribute(std::string_view name, std::string_view prefix, const XmlNode* element,
                                    const XmlNode* fallback)
{
    if (element == nullptr)
        ThrowNullNode(prefix, name);
    if (name.empty() && prefix.empty())
    {
        if (element->first_attribute() != nullptr || fallback == nullptr)
            return element->first_attribute();
        return fallback->first_attribute();
    }
    if (XmlAttribute* found = FindIn(element, name, prefix))
        return found;
    return fallback == nullptr ? nullptr : FindIn(fallback, name, prefix);
}

XmlAttribute* FindPrefixedAttributeInNode(const XmlNode* element, std::string_view name, std::string_view prefix)
{
    if (element == nullptr)
        ThrowNullNode(prefix, name);
    return FindIn(element, name, prefix);
}

bool HasAttributeWithPrefix(std::string_view prefix, const XmlNode* element, const XmlNode* fallback)
{
    for (const XmlNode* node : { element, fallback })
    {
        if (node == nullptr)
            continue;
        for (const XmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute())
            if (std::string_view(a->name(), a->name_size()).starts_with(prefix))
                return true;
    }
    return false;
}

AttributesNamed::AttributesNamed(const XmlNode* element, std::string_view name)
    : mName(name)
{
    if (element != nullptr)
        mCurrent = mName.empty() ? element->first_attribute() : FindIn(element, mName, {});
}

void AttributesNamed::Next()
{
    if (mCurrent == nullptr)
        return;
    XmlAttribute* next = mCurrent->next_attribute();
    while (next != nullptr && !mName.empty() && !NameIs(next, {}, mName))
        next = next->next_attribute();
    mCurrent = next;
}

AttributesNamed GetAttributesNamed(const XmlNode* element, std::string_view name)
{
    return AttributesNamed(element, name);
}

// ---- Text ---------------------------------------------------------------------------------------

std::vector<std::string> SplitAtEvery(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start))
    {
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::string GetAttributeString(std::string_view name, const XmlNode* element, const XmlNode* fallback,
                               const std::string& defaultValue)
{
    const XmlAttribute* attribute = FindAttribute(name, element, fallback);
    return attribute == nullptr ? defaultValue : std::string(ValueOf(attribute));
}

std::string GetStringAttribute(const BasicShared& context, std::string_view name, const XmlNode* element,
                               const XmlNode* fallback, const std::string& defaultValue)
{
    return GetPrefixedAttributeString(context, name, {}, element, fallback, defaultValue);
}

std::string GetPrefixedAttributeString(const BasicShared& context, std::string_view name, std::string_view prefix,
                                       const XmlNode* element, const XmlNode* fallback,
                                       const std::string& defaultValue)
{
    const XmlAttribute* attribute = FindPrefixedAttribute(name, prefix, element, fallback);
    return attribute == nullptr ? defaultValue : context.Substitute(ValueOf(attribute));
}

// ---- Booleans -----------------------------------------------------------------------------------

bool GetBoolValue(std::string_view value, std::string_view nodeName, std::string_view attributeName,
                  const NumericConstants& constants)
{
    std::string_view key = value;
    if (key.size() >= 2 && key.starts_with("${") && key.ends_with("}"))
        key = key.substr(2, key.size() - 3);
    const auto found = constants.find(key);
    if (found == constants.end())
        return ParseBoolAttributeValue(value, nodeName, attributeName);
    char rounded[512];
    std::snprintf(rounded, sizeof(rounded), "%.0f", std::round(found->second));
    return ParseBoolAttributeValue(rounded, nodeName, attributeName);
}

bool GetAttributeBool(std::string_view name, const XmlNode* element, const XmlNode* fallback, bool defaultValue,
                      const NumericConstants& constants)
{
    const XmlAttribute* attribute = FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return GetBoolValue(ValueOf(attribute), NameOf(element), name, constants);
}

// ---- Numbers ------------------------------------------------------------------------------------

double EvaluateNumber(const BasicShared& context, std::string_view text)
{
    return ArithmeticExpression::Evaluate(context.SubstituteLeniently(text), context.mNumberConstants);
}

std::optional<double> GetAttributeNumber(std::string_view name, const XmlNode* element, const XmlNode* fallback)
{
    const XmlAttribute* attribute = FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        return std::nullopt;
    return ArithmeticExpression::Evaluate(ValueOf(attribute), EmptyConstants());
}

template <typename T>
T GetAttribute(std::string_view name, const XmlNode* element, const XmlNode* fallback, T defaultValue,
               const NumericConstants& constants, T maximum)
{
    const XmlAttribute* attribute = FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        return defaultValue;
    return ReadBounded<T>(name, element, fallback, constants, maximum, {}, attribute);
}

template <typename T>
T GetAttribute(std::string_view name, const XmlNode* element, const XmlNode* fallback, T defaultValue, T maximum)
{
    return GetAttribute<T>(name, element, fallback, defaultValue, EmptyConstants(), maximum);
}

template <typename T>
T GetRequiredBoundedAttribute(std::string_view name, const XmlNode* element, const XmlNode* fallback,
                              const NumericConstants& constants, T maximum, std::string_view context)
{
    XmlAttribute* attribute = FindAttribute(name, element, fallback);
    GetRequiredAttribute(attribute, __FILE__, __LINE__, name, context);
    return ReadBounded<T>(name, element, fallback, constants, maximum, context, attribute);
}

#define ORV_READERS(T)                                                                                          \
    template T GetAttribute<T>(std::string_view, const XmlNode*, const XmlNode*, T, const NumericConstants&, T); \
    template T GetAttribute<T>(std::string_view, const XmlNode*, const XmlNode*, T, T);                         \
    template T GetRequiredBoundedAttribute<T>(std::string_view, const XmlNode*, const XmlNode*,                 \
                                              const NumericConstants&, T, std::string_view);
ORV_READERS(int)
ORV_READERS(unsigned)
ORV_READERS(uint64_t)
ORV_READERS(float)
ORV_READERS(double)
#undef ORV_READERS

// ---- Wiring -------------------------------------------------------------------------------------

namespace {

// One end of a connection: a name attribute ("src", "dest") and what is wired there ("signal",
// "slot"); both or neither must be given.
template <typename Holder, typename Lookup>
Holder* FindConnectionEnd(BasicShared& context, const XmlNode* element, const char* what, const char* where,
                          std::string& whatText, std::string& whereText, Lookup lookup)
{
    whatText = GetStringAttribute(context, what, element, nullptr, {});
    whereText = GetStringAttribute(context, where, element, nullptr, {});
    const std::string node(NameOf(element));
    if (!whatText.empty() && !whereText.empty())
    {
        if (Holder* holder = lookup(whereText))
            return holder;
        ORV_THROW(node + ": Connector " + where + " (" + whereText + ") not found on component or listener");
    }
    if (!whatText.empty())
        ORV_THROW(node + ": can't have attribute " + what + " without attribute " + where + ".");
    if (!whereText.empty())
        ORV_THROW(node + ": can't have attribute " + where + " without attribute " + what + ".");
    return nullptr;
}

} // namespace

DuzeZeroduzOze::DeclarativeUI::Signals* FindSignalSource(BasicShared& context, const XmlNode* element,
                                                         std::string& signalName, std::string& sourceName)
{
    return FindConnectionEnd<DuzeZeroduzOze::DeclarativeUI::Signals>(
        context, element, "signal", "src", signalName, sourceName,
        [&](const std::string& name) { return context.FindSignalSource(name); });
}

DuzeZeroduzOze::DeclarativeUI::Slots* FindSlotDestination(BasicShared& context, const XmlNode* element,
                                                          std::string& slotText, std::string& destinationName)
{
    return FindConnectionEnd<DuzeZeroduzOze::DeclarativeUI::Slots>(
        context, element, "slot", "dest", slotText, destinationName,
        [&](const std::string& name) { return context.FindSlotTarget(name); });
}

} // namespace Orvessa::XMLUtils

namespace Orvessa::XmlTools {

bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const NumericConstants& numbers,
                      const ConstantsMap& strings, bool dollarSyntax)
{
    if (attribute == nullptr)
        ORV_THROW("Attribute empty for node " + std::string(nodeName));
    const std::string_view value(attribute->value(), attribute->value_size());
    const std::string_view name(attribute->name(), attribute->name_size());
    if (value == "false" || value == "true" || value == "0" || value == "1")
        return value == "true" || value == "1";
    const std::string substituted = dollarSyntax ? ExpandKnownConstants(value, strings) : ResolveConstant(value, strings);
    return XMLUtils::GetBoolValue(substituted, nodeName, name, numbers);
}

} // namespace Orvessa::XmlTools
