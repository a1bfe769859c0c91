#pragma once
// The editor's fonts by name: installed families (and JUCE's three default names) or font files
// of the resources' "fonts/" folder, each loaded once.

#include "basictools/Singleton.h"
#include "duzezeroduzoze/src/CaseChecker.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Orvessa::DuzeZeroduzOze {

class OFont : public CSingleton<OFont>, public CaseChecker
{
public:
    // The font of a name; a missing font file throws CException (nothing is cached).
    juce::Font GetFont(const std::string& name);
    // Reads "fonts/" + name (through the file-name table) into a typeface.
    juce::Typeface::Ptr LoadFont(const std::string& name);
    // The name under which the font of that family was asked for, else the family name itself.
    std::string GetRequestedName(const std::string& typefaceName) const;
    // The file that stands for a font name in "fonts/" (names descriptions use for files we ship
    // in another format map here).
    static std::string FontFileFor(const std::string& name);

private:
    friend class CSingleton<OFont>;
    OFont();

    std::map<std::string, juce::Font, std::less<>> mFonts;
    juce::StringArray mSystemFontNames;
    std::unordered_map<std::string, std::string> mTypefaceNameIndex;
};

} // namespace Orvessa::DuzeZeroduzOze
