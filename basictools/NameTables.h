#pragma once
// Constant tables shared by every part that lets users type names or shows MIDI notes.

#include <array>
#include <string_view>

namespace Orvessa {

// Characters a user-typed name (preset, MIDI configuration, ...) may consist of.
inline constexpr std::string_view kAllowedNameChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

// Characters a user-typed name must never contain.
inline constexpr std::string_view kForbiddenNameChars = "+,;:!?=<>#/\\\"";

// Display names of MIDI notes 0 to 127: "C-2" ... "G8", sharps only.
extern const std::array<std::string_view, 128> kMidiNoteNames;

} // namespace Orvessa
