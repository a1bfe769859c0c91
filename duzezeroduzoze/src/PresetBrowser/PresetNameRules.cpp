#include "duzezeroduzoze/src/PresetBrowser/PresetNameRules.h"

#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Orvessa::DuzeZeroduzOze {

namespace {

bool IsReservedName(std::string_view name)
{
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static constexpr std::array<std::string_view, 4> kDevices = { "CON", "PRN", "AUX", "NUL" };
    if (std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end())
        return true;
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0)
        && upper[3] >= '1' && upper[3] <= '9';
}

} // namespace

int ValidateFileName(std::string_view name)
{
    if (name.empty())
        return kFileNameEmpty;
    if (name.front() == ' ' || name.back() == ' ')
        return kFileNameSpaceAtEnd;
    if (name.front() == '.' || name.back() == '.')
        return kFileNameDotAtEnd;
    if (IsReservedName(name))
        return kFileNameReserved;
    if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return kFileNameBadCharacter;
    return kFileNameValid;
}

std::string GetFileNameErrorMessage(int code, std::string_view kind)
{
    const std::string subject = "This " + std::string(kind);
    switch (code)
    {
    case kFileNameValid:
        return {};
    case kFileNameEmpty:
        return subject + " name cannot be empty.";
    case kFileNameSpaceAtEnd:
        return subject + " name cannot start or end with a space.";
    case kFileNameDotAtEnd:
        return subject + " name cannot start or end with a dot.";
    case kFileNameReserved:
        return subject + " name cannot be used because it's reserved by the system.";
    case kFileNameExists:
        return subject + " already exists.";
    default:
        return subject + " name is not allowed.";
    }
}

std::string PresetIdToDebugString(const PresetDataId& identity)
{
    return "p : " + identity.mName + " sd : " + identity.mSoundDesigner + " pk : " + identity.mBankName + " i : "
        + WrapperLib::GetInstrumentName(identity.mInstrumentId) + " (" + std::to_string(identity.mInstrumentId) + ") v"
        + std::to_string(identity.mVariation) + " t : " + identity.mType + " st : " + identity.mSubtype + " m : "
        + (identity.mMode == 0 ? "Single" : "Multi") + " c : [" + EncodeCharacteristics(identity.mCharacteristics)
        + "] (" + (identity.mIsFactory ? "Factory" : "User") + ")";
}

} // namespace Orvessa::DuzeZeroduzOze
