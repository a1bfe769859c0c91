#pragma once
// The host applications the plug-in tells apart, by name, in a fixed order whose positions are the
// host kinds the rest of the wrapper tests for.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Orvessa::WrapperLib {

inline constexpr std::array<std::string_view, 48> kHostKindNames = { "Unknown Host", "Ableton Live 6",
    "Ableton Live 7", "Ableton Live 8", "Ableton Live", "Adobe Audition", "Adobe Premiere", "Apple Logic", "Ardour",
    "Standalone Orvessa", "Bitwig Studio", "Cakewalk Sonar 8", "Cakewalk Sonar", "ProTools", "DigitalPerformer",
    "FruityLoops", "Garage Band", "Magix Samplitude", "Main Stage", "Pyramix", "Muse Receptor", "Reaper",
    "Steinberg Cubase 4", "Steinberg Cubase 5", "Steinberg Cubase 5 Bridged", "Steinberg Cubase 6",
    "Steinberg Cubase 7", "Steinberg Cubase", "Steinberg Nuendo 3", "Steinberg Nuendo 4", "Steinberg Nuendo 5",
    "Steinberg Nuendo", "Steinberg Wavelab 5", "Steinberg Wavelab 6", "Steinberg Wavelab 7", "Steinberg Wavelab 8",
    "Steinberg Wavelab", "Steinberg TestHost", "Studio One", "Tracktion 3", "Tracktion", "WaveBurner", "VBVSTScanner",
    "Mixbus", "Reason", "Komplete Kontrol", "Maschine", "Waveform" };

using HostKind = int32_t;

inline constexpr int32_t kHostUnknown = 0;
inline constexpr int32_t kHostLive = 4;
inline constexpr int32_t kHostStudioOne = 38;

// The kind whose name the host application's name equals; kHostUnknown for any other name.
constexpr int32_t GetHostKind(std::string_view hostName)
{
    for (std::size_t i = 1; i < kHostKindNames.size(); ++i)
        if (kHostKindNames[i] == hostName)
            return static_cast<int32_t>(i);
    return kHostUnknown;
}

// The host application the plug-in runs in, from the running executable's path and name;
// computed afresh at every call, kHostUnknown when no known host matches.
HostKind GetHostName();
// The same from a given executable path; `bundleName` stands for the path and the name under
// the system's out-of-process Audio Unit host, whose own name tells nothing.
HostKind GetHostKindOfExecutable(const std::string& path, const std::string& bundleName);

// The kinds the editor tells apart.
inline constexpr int32_t kHostLogic = GetHostKind("Apple Logic");
inline constexpr int32_t kHostBitwig = GetHostKind("Bitwig Studio");
inline constexpr int32_t kHostReaper = GetHostKind("Reaper");
inline constexpr int32_t kHostFirstCubase = GetHostKind("Steinberg Cubase 4");
inline constexpr int32_t kHostLastCubase = GetHostKind("Steinberg Cubase");
inline constexpr int32_t kHostFirstWavelab = GetHostKind("Steinberg Wavelab 5");
inline constexpr int32_t kHostLastWavelab = GetHostKind("Steinberg Wavelab");
// Hosts that deliver no mouse moves to an editor under the AU wrapper.
inline constexpr std::array<int32_t, 8> kHostsWithoutMouseMoves = {
    GetHostKind("Ableton Live 6"), GetHostKind("Ableton Live 7"), GetHostKind("Ableton Live 8"),
    GetHostKind("Ableton Live"),   kHostLogic,                    GetHostKind("FruityLoops"),
    GetHostKind("Garage Band"),    GetHostKind("Main Stage"),
};

} // namespace Orvessa::WrapperLib
