#include "basictools/NameTables.h"

namespace Orvessa {

namespace {

constexpr int kNoteCount = 128;
// Longest name is "C#-2": four characters and the terminator.
constexpr int kNoteNameSize = 5;

struct NoteNameText
{
    char text[kNoteCount][kNoteNameSize] {};
};

// Built at compile time so no static initialiser can ever see the table unfilled.
constexpr NoteNameText MakeNoteNameText()
{
    constexpr const char* pitchClasses[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    NoteNameText names;
    for (int note = 0; note < kNoteCount; ++note)
    {
        char* out = names.text[note];
        for (const char* p = pitchClasses[note % 12]; *p != '\0'; ++p)
            *out++ = *p;
        int octave = note / 12 - 2;
        if (octave < 0)
        {
            *out++ = '-';
            octave = -octave;
        }
        *out++ = static_cast<char>('0' + octave);
        *out = '\0';
    }
    return names;
}

constexpr NoteNameText kNoteNameText = MakeNoteNameText();

constexpr std::array<std::string_view, kNoteCount> MakeNoteNames()
{
    std::array<std::string_view, kNoteCount> names {};
    for (int note = 0; note < kNoteCount; ++note)
        names[note] = std::string_view(kNoteNameText.text[note]);
    return names;
}

} // namespace

constinit const std::array<std::string_view, 128> kMidiNoteNames = MakeNoteNames();

} // namespace Orvessa
