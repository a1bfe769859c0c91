#pragma once
// The rules a user-given preset or bank name must follow, their messages, and the one-line
// debug text of a preset identity.

#include "duzezeroduzoze/src/Preset/PresetDataId.h"

#include <string>
#include <string_view>

namespace Orvessa::DuzeZeroduzOze {

enum EFileNameCheck : int
{
    kFileNameValid = 0,
    kFileNameEmpty = 1,
    kFileNameSpaceAtEnd = 2,
    kFileNameDotAtEnd = 3,
    kFileNameReserved = 4,
    kFileNameExists = 5,
    // A "/" or a NUL would make the name a path or cut it short.
    kFileNameBadCharacter = 6,
};

// The first rule the name breaks, or kFileNameValid.
int ValidateFileName(std::string_view name);
// "This <kind> name cannot be empty." and the like; empty for kFileNameValid.
std::string GetFileNameErrorMessage(int code, std::string_view kind);
// "p : <name> sd : <designer> pk : <pack> i : ..." for the end of log lines.
std::string PresetIdToDebugString(const PresetDataId& identity);

} // namespace Orvessa::DuzeZeroduzOze
