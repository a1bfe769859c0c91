#include "duzezeroduzoze/src/OColour.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

namespace {

constexpr std::pair<const char*, juce::uint32> kDefaults[] = {
    { "combobox-text", 0xFFFFFFFF },
    { "combobox-bg", 0xFF050505 },
    { "popupmenu-bg", 0xFF2E3033 },
    { "popupmenu-active-bg", 0xFF1B1C1F },
    { "popupmenu-text", 0xFFF0F0F0 },
    { "popupmenu-active-text", 0xFFFFFFFF },
    { "popupmenu-separator-color", 0xFFF0F0F0 },
    { "popupmenu-header-color", 0xFFF0F0F0 },
    { "scrollbar-bg", 0x00FFFFFF },
    { "scrollbar-thumb", 0xFF878584 },
    { "label-passive", 0xFF7AACDE },
    { "label-active-blue", 0xFFBFDFFF },
    { "label-active-orange", 0xFFFF9900 },
    { "bg-darkblue", 0xFF0F1D2A },
    { "tavik-darkgrey", 0xFF1A1A1A },
    { "tavik-grey", 0xFFD1D1D1 },
    { "tavik-blue", 0xFF008FF7 },
    { "sc-default-text", 0xFF000000 },
    { "sc-hover", 0x00FFFFFF },
    { "window-bg", 0xFF27272D },
    { "window-title-text", 0xFFB3B3B3 },
    { "window-title-text-inactive", 0xFFB3B3B3 },
    { "window-title-bg", 0xFF111015 },
};

// Colour texts are short; a bound keeps the recursive matcher and the nested mixes shallow.
constexpr size_t kMaxColourText = 1024;

// std::stof's reading (leading blanks, the longest numeric prefix); a text without a number, or
// one beyond the float range, is a malformed colour.
float ReadFloat(const std::string& number, const std::string& text, const char* expecting)
{
    try
    {
        const float value = std::stof(number);
        if (!std::isnan(value))
            return value;
    }
    catch (const std::exception&)
    {
    }
    ORV_THROW("Attribute color malformed " + text + ". " + expecting);
}

std::string_view Unwrap(std::string_view name)
{
    if (name.size() >= 2 && name.starts_with("${") && name.ends_with("}"))
        return name.substr(2, name.size() - 3);
    if (name.size() >= 2 && name.starts_with("{") && name.ends_with("}"))
        return name.substr(1, name.size() - 2);
    return name;
}

std::optional<juce::Colour> LookUp(const BasicShared& shared, std::string_view key)
{
    const auto found = shared.mColourConstants.find(key);
    if (found == shared.mColourConstants.end())
        return std::nullopt;
    return found->second;
}

} // namespace

OColour::OColour()
{
    for (const auto& [name, argb] : kDefaults)
        mColours.emplace(name, juce::Colour(argb));
}

juce::Colour OColour::GetColour(std::string_view name) const
{
    const auto found = mColours.find(name);
    if (found != mColours.end())
        return found->second;
    CLog::GetInstance()->LogMessage("gui", CLog::kError, __FILE__, ":", __LINE__, " [GetColour] Colour ", name,
                                    " not found.");
    return juce::Colour(0xFFFF0000);
}

void OColour::SetColour(const std::string& name, juce::Colour colour)
{
    const auto found = mColours.find(name);
    if (found == mColours.end())
        ORV_THROW("Colour " + name + " not defined.");
    found->second = colour;
}

juce::Colour OColour::GetColour(const BasicShared& shared, const std::string& text)
{
    if (text.empty())
        ORV_THROW("Attribute color empty");
    if (text.size() > kMaxColourText)
        ORV_THROW("Attribute color malformed " + text.substr(0, 64) + "... (text too long)");

    // Only a text that begins with "mix(" is a mix; other texts may contain those letters.
    if (text.starts_with("mix("))
    {
        static const std::regex kMix(R"(mix\((.*),(.*),([+-]?([0-9]*[.])?[0-9]+)\))");
        std::smatch match;
        if (!std::regex_match(text, match, kMix))
            ORV_THROW("Attribute color malformed " + text + ". Expecting color formated as mix(colorA,colorB,amountOfB).");
        const juce::Colour a = GetColour(shared, match[1].str());
        const juce::Colour b = GetColour(shared, match[2].str());
        const float amount = std::max(
            std::min(ReadFloat(match[3].str(), text, "Expecting color formated as mix(colorA,colorB,amountOfB)."), 1.0f), 0.0f);
        return a.interpolatedWith(b, amount);
    }

    if (text.find('/') != std::string::npos)
    {
        std::vector<std::string> tokens;
        SplitString(text, tokens, "/");
        if (tokens.size() != 2)
            ORV_THROW("Attribute color malformed " + text + ". Expecting color formated as COLOR_NAME/alpha_value.");
        const auto constant = FindColourConstant(shared, tokens[0]);
        if (!constant)
            ORV_THROW(tokens[0] + " is not a valid color constant name.");
        // A non-numeric alpha is a description error like any other, not a library exception.
        float percent = ReadFloat(tokens[1], text, "Expecting color formated as COLOR_NAME/alpha_value.");
        percent = std::max(std::min(percent, 100.0f), 0.0f);
        const float alpha = static_cast<float>(constant->getAlpha()) * 0.01f * percent;
        const float rounded = std::nearbyint(alpha);
        return constant->withAlpha(static_cast<juce::uint8>(std::min(rounded, 255.0f)));
    }

    if (const auto constant = FindColourConstant(shared, text))
        return *constant;
    if (const auto value = TryParseColourValue(text))
        return *value;
    return ParseColourValue(shared.Substitute(text));
}

juce::Colour OColour::GetColourFromAttribute(const XmlAttribute* attribute, const BasicShared& shared)
{
    if (attribute == nullptr)
        ORV_THROW("Attribute color empty - should be tested before calling function");
    return GetColour(shared, std::string(attribute->value(), attribute->value_size()));
}

juce::Colour OColour::GetRequiredColourAttribute(std::string_view name, const XmlNode* element,
                                                 const XmlNode* fallback, const BasicShared& shared,
                                                 std::string_view context)
{
    XmlAttribute* attribute = XMLUtils::FindAttribute(name, element, fallback);
    XMLUtils::GetRequiredAttribute(attribute, __FILE__, __LINE__, name, context);
    return GetColourFromAttribute(attribute, shared);
}

std::optional<juce::Colour> OColour::FindColourAttribute(std::string_view name, const XmlNode* element,
                                                         const XmlNode* fallback, const BasicShared& shared)
{
    const XmlAttribute* attribute = XMLUtils::FindAttribute(name, element, fallback);
    if (attribute == nullptr)
        return std::nullopt;
    return GetColourFromAttribute(attribute, shared);
}

std::optional<juce::Colour> OColour::TryParseColourValue(std::string_view text)
{
    const juce::String juceText(text.data(), text.size());
    const juce::Colour named = juce::Colours::findColourForName(juceText, juce::Colours::white);
    if (named != juce::Colours::white)
        return named;
    if (text == "white")
        return juce::Colours::white;

    std::string_view digits = text;
    if (digits.starts_with("#"))
        digits.remove_prefix(1);
    else if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits.remove_prefix(2);
    if ((digits.size() != 6 && digits.size() != 8)
        || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        return std::nullopt;
    juce::uint32 value = 0;
    for (const char c : digits)
        value = value * 16 + static_cast<juce::uint32>(juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(c)));
    if (digits.size() == 6)
        value |= 0xFF000000u;
    return juce::Colour(value);
}

juce::Colour OColour::ParseColourValue(std::string_view text)
{
    if (const auto value = TryParseColourValue(text))
        return *value;
    ORV_THROW("Attribute color malformed " + std::string(text));
}

std::optional<juce::Colour> OColour::FindColourConstant(const BasicShared& shared, std::string_view name)
{
    if (const auto direct = LookUp(shared, Unwrap(name)))
        return direct;
    const std::string expanded = shared.mDollarSyntax ? ExpandKnownConstants(name, shared.mStringConstants)
                                                      : ResolveConstant(name, shared.mStringConstants);
    return LookUp(shared, Unwrap(expanded));
}

} // namespace Orvessa::DuzeZeroduzOze
