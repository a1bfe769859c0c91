// Which host application the plug-in runs in, from the executable's path and name: the order of
// the texts, where each is looked for, and the case-blind substring test.

#include "wrapperlib/src/VST3/HostKinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Orvessa::WrapperLib;

TEST(HostDetection, TheFirstMatchingTextInItsPlaceDecides)
{
    struct Case
    {
        std::string path;
        HostKind kind;
        std::string bundle = "Unused";
    };
    const std::vector<Case> cases = {
        { "/Applications/Ableton Live 8.app/Contents/MacOS/Live", 3 },
        { "/Applications/Ableton Live 6.0.app/Contents/MacOS/Live", 1 },
        { "/Applications/Ableton Live 11 Suite.app/Contents/MacOS/Live", 4 },
        { "/Applications/Logic Pro X.app/Contents/MacOS/Logic Pro X", 7 },
        { "C:/Program Files/REAPER (x64)/REAPER64", 21 },
        { "/opt/Steinberg/Cubase 12", 27 },
        { "/opt/Steinberg/Cubase 7.5", 26 },
        { "/opt/Steinberg/Cubase 4", 22 },
        { "/opt/Steinberg/Nuendo 5", 30 },
        { "/opt/Steinberg/Nuendo 13", 31 },
        // The version lives in the folder; the executable's name only says Wavelab.
        { "/Applications/WAVELAB 8.app/Contents/MacOS/Wavelab", 35 },
        { "/Applications/WaveLab.app/Contents/MacOS/WaveLab", 36 },
        { "/opt/Waveburner/WaveBurner", 41 },
        // A full-path row matches anywhere in the path, a name row only in the name.
        { "/Applications/Studio One 6.app/Contents/MacOS/Host", 38 },
        { "/Applications/Komplete Kontrol.app/Contents/MacOS/Host", 0 },
        { "/usr/bin/Komplete Kontrol", 45 },
        { "/usr/bin/Tracktion 3", 39 },
        { "/usr/bin/tracktion", 40 },
        { "/usr/bin/bitwig-studio", 10 },
        { "/usr/bin/Mixbus8", 43 },
        { "/usr/bin/Reason", 44 },
        { "/usr/bin/Maschine 2", 46 },
        { "/usr/bin/Waveform13", 47 },
        { "/usr/bin/MainStage", 18 },
        { "/usr/bin/GarageBand", 16 },
        { "/usr/bin/Digital Performer", 14 },
        { "/usr/bin/Adobe Premiere Pro", 6 },
        { "/usr/bin/Pro Tools", 13 },
        // "fl" inside a word is FL; "live" inside a word is Live, which comes first.
        { "/usr/bin/Overflow", 15 },
        { "/usr/bin/Olivetti Flow", 4 },
        { "/usr/bin/Tarsyn V4", 9 },
        { "/usr/bin/tarsyn v4 standalone", 9 },
        { "/usr/bin/ardour8", 0 },
        { "", 0 },
        { "/", 0 },
        // Under the out-of-process Audio Unit host the main bundle's name stands for both.
        { "/System/Library/Frameworks/AudioToolbox.framework/AUHostingServiceXPC_arrow", 7, "Logic Pro" },
        { "/System/Library/Frameworks/AudioToolbox.framework/AUHostingServiceXPC_arrow", 0, "Unnamed" },
        { "/System/Library/Frameworks/AudioToolbox.framework/AUHostingServiceXPC_arrow", 38, "Studio One" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetHostKindOfExecutable(c.path, c.bundle), c.kind) << c.path << " / " << c.bundle;
}

TEST(HostDetection, TheTestProgramIsNoKnownHost)
{
    // The running executable decides, afresh at each call.
    EXPECT_EQ(GetHostName(), kHostUnknown);
    EXPECT_EQ(GetHostName(), kHostUnknown);
}
