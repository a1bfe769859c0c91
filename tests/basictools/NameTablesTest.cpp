#include "basictools/NameTables.h"

#include <gtest/gtest.h>

#include <set>

using namespace Orvessa;

TEST(NameTables, CharacterSetsAreExactAndDisjoint)
{
    EXPECT_EQ(kAllowedNameChars.size(), 74u);
    EXPECT_EQ(kForbiddenNameChars.size(), 13u);
    EXPECT_EQ(kAllowedNameChars.substr(62), "._- (){}[]&'");
    EXPECT_EQ(kForbiddenNameChars, "+,;:!?=<>#/\\\"");
    EXPECT_EQ(std::set<char>(kAllowedNameChars.begin(), kAllowedNameChars.end()).size(), 74u);
    for (char c : kForbiddenNameChars)
        EXPECT_EQ(kAllowedNameChars.find(c), std::string_view::npos) << c;
    EXPECT_NE(kAllowedNameChars.find(' '), std::string_view::npos);
    for (char c = 'a'; c <= 'z'; ++c)
    {
        EXPECT_NE(kAllowedNameChars.find(c), std::string_view::npos);
        EXPECT_NE(kAllowedNameChars.find(static_cast<char>(c - 'a' + 'A')), std::string_view::npos);
    }
}

TEST(NameTables, MidiNoteNames)
{
    struct Case { int note; const char* name; };
    const Case cases[] = {
        { 0, "C-2" }, { 1, "C#-2" }, { 11, "B-2" }, { 12, "C-1" }, { 23, "B-1" }, { 24, "C0" },
        { 59, "B2" }, { 60, "C3" }, { 61, "C#3" }, { 69, "A3" }, { 70, "A#3" }, { 127, "G8" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(kMidiNoteNames[c.note], c.name) << c.note;
    const char* pitchClasses[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(kMidiNoteNames[note], std::string(pitchClasses[note % 12]) + std::to_string(note / 12 - 2));
}
