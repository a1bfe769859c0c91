#include "wrapperlib/src/VST3/HostKinds.h"

#include "basictools/system/SystemUtils.h"
#include "platform/ExecutablePath.h"

#include <locale>

namespace Orvessa::WrapperLib {

namespace {

enum class EMatchedIn
{
    kFullPath,
    kName,
};

struct SHostRow
{
    std::string_view mText;
    EMatchedIn mIn;
    HostKind mKind;
};

constexpr HostKind KindOf(std::string_view name)
{
    const HostKind kind = GetHostKind(name);
    // A row that names no host would silently answer "unknown".
    return kind == kHostUnknown ? throw "unknown host kind name" : kind;
}

// In this order: the more specific texts come before the ones they contain.
constexpr SHostRow kHostRows[] = {
    { "Live 6.", EMatchedIn::kFullPath, KindOf("Ableton Live 6") },
    { "Live 7.", EMatchedIn::kFullPath, KindOf("Ableton Live 7") },
    { "Live 8.", EMatchedIn::kFullPath, KindOf("Ableton Live 8") },
    { "Live", EMatchedIn::kName, KindOf("Ableton Live") },
    { "Adobe Premiere", EMatchedIn::kName, KindOf("Adobe Premiere") },
    { "Logic", EMatchedIn::kName, KindOf("Apple Logic") },
    { "Pro Tools", EMatchedIn::kName, KindOf("ProTools") },
    { "Nuendo 3", EMatchedIn::kName, KindOf("Steinberg Nuendo 3") },
    { "Nuendo 4", EMatchedIn::kName, KindOf("Steinberg Nuendo 4") },
    { "Nuendo 5", EMatchedIn::kName, KindOf("Steinberg Nuendo 5") },
    { "Nuendo", EMatchedIn::kName, KindOf("Steinberg Nuendo") },
    { "Cubase 4", EMatchedIn::kName, KindOf("Steinberg Cubase 4") },
    { "Cubase 5", EMatchedIn::kName, KindOf("Steinberg Cubase 5") },
    { "Cubase 6", EMatchedIn::kName, KindOf("Steinberg Cubase 6") },
    { "Cubase 7", EMatchedIn::kName, KindOf("Steinberg Cubase 7") },
    { "Cubase", EMatchedIn::kName, KindOf("Steinberg Cubase") },
    { "Wavelab 7", EMatchedIn::kFullPath, KindOf("Steinberg Wavelab 7") },
    { "Wavelab 8", EMatchedIn::kFullPath, KindOf("Steinberg Wavelab 8") },
    { "Wavelab", EMatchedIn::kName, KindOf("Steinberg Wavelab") },
    { "WaveBurner", EMatchedIn::kName, KindOf("WaveBurner") },
    { "Digital Performer", EMatchedIn::kName, KindOf("DigitalPerformer") },
    { "reaper", EMatchedIn::kName, KindOf("Reaper") },
    { "Studio One", EMatchedIn::kFullPath, KindOf("Studio One") },
    { "Tracktion 3", EMatchedIn::kFullPath, KindOf("Tracktion 3") },
    { "Tracktion", EMatchedIn::kName, KindOf("Tracktion") },
    { "FL", EMatchedIn::kName, KindOf("FruityLoops") },
    { "Bitwig", EMatchedIn::kName, KindOf("Bitwig Studio") },
    { "GarageBand", EMatchedIn::kName, KindOf("Garage Band") },
    { "MainStage", EMatchedIn::kName, KindOf("Main Stage") },
    { "Mixbus", EMatchedIn::kName, KindOf("Mixbus") },
    { "Reason", EMatchedIn::kName, KindOf("Reason") },
    { "Komplete Kontrol", EMatchedIn::kName, KindOf("Komplete Kontrol") },
    { "Maschine", EMatchedIn::kName, KindOf("Maschine") },
    { "Waveform", EMatchedIn::kName, KindOf("Waveform") },
    { "Tarsyn V4", EMatchedIn::kName, KindOf("Standalone Orvessa") },
};

// Case-insensitive containment, each character upper-cased through the global locale.
bool ContainsIgnoringCase(const std::string& text, std::string_view part)
{
    if (part.size() > text.size())
        return false;
    const std::locale locale;
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
    {
        std::size_t i = 0;
        while (i < part.size() && std::toupper(text[at + i], locale) == std::toupper(part[i], locale))
            ++i;
        if (i == part.size())
            return true;
    }
    return false;
}

} // namespace

HostKind GetHostKindOfExecutable(const std::string& path, const std::string& bundleName)
{
    std::string fullPath = path;
    std::string name = fullPath.substr(fullPath.find_last_of('/') + 1);
    if (fullPath.find("AUHostingServiceXPC") != std::string::npos)
        fullPath = name = bundleName;
    for (const SHostRow& row : kHostRows)
        if (ContainsIgnoringCase(row.mIn == EMatchedIn::kFullPath ? fullPath : name, row.mText))
            return row.mKind;
    return kHostUnknown;
}

HostKind GetHostName()
{
    return GetHostKindOfExecutable(GetHostFullPath(), Platform::GetMainBundleName());
}

} // namespace Orvessa::WrapperLib
