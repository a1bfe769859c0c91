#include "duzezeroduzoze/src/OFont.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/resources/Resources.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

namespace {

// The descriptions name the menu font "Inter-Regular.ttf"; the font package ships it as OpenType.
constexpr std::pair<std::string_view, std::string_view> kFontFiles[] = {
    { "Inter-Regular.ttf", "Inter-Regular.otf" },
};

} // namespace

OFont::OFont()
{
    mTypefaceNameIndex.max_load_factor(1.0f);
    mSystemFontNames = juce::Font::findAllTypefaceNames();
    mSystemFontNames.add("<Sans-Serif>");
    mSystemFontNames.add("<Serif>");
    mSystemFontNames.add("<Monospaced>");
}

std::string OFont::FontFileFor(const std::string& name)
{
    for (const auto& [requested, file] : kFontFiles)
        if (requested == name)
            return std::string(file);
    return name;
}

juce::Font OFont::GetFont(const std::string& name)
{
    const auto cached = mFonts.find(name);
    if (cached != mFonts.end())
        return cached->second;

    juce::Font font;
    if (mSystemFontNames.contains(juce::String(name), false))
        font.setTypefaceName(juce::String(name));
    else
    {
        CLog::GetInstance()->LogMessage("gui", CLog::kInfo, "Font ", name, " not available on the system");
        const juce::Typeface::Ptr typeface = LoadFont(name);
        if (typeface == nullptr)
        {
            CLog::GetInstance()->LogMessage("gui", CLog::kError, "Font ", name, " could not be loaded.");
            return juce::Font();
        }
        font = juce::Font(typeface);
    }
    mTypefaceNameIndex.emplace(font.getTypefaceName().toStdString(), name);
    mFonts.emplace(name, font);
    return font;
}

juce::Typeface::Ptr OFont::LoadFont(const std::string& name)
{
    std::string path;
    if (!Resources::GetInstance()->FindFile("fonts/" + FontFileFor(name), path, true, false))
        ORV_THROW("Font " + name + " not existing on folder fonts/");
    CheckPathCaseOnce(path);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        ORV_THROW("Failed to open file " + path);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return nullptr;
    juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor(bytes.data(), bytes.size());
    // The font engine gives a nameless typeface for data it cannot read.
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;
    return typeface;
}

std::string OFont::GetRequestedName(const std::string& typefaceName) const
{
    const auto found = mTypefaceNameIndex.find(typefaceName);
    return found == mTypefaceNameIndex.end() ? typefaceName : found->second;
}

} // namespace Orvessa::DuzeZeroduzOze
