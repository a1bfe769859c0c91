#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <algorithm>
#include <array>

namespace Orvessa::WrapperLib {

namespace {

struct SRegistryRow
{
    std::string_view mName;
    int32_t mMajorVersion;
    std::string_view mCode;
    int32_t mCategory;
    std::string_view mSuffix;
    std::string_view mSlug;
};

// One row per instrument id; row 0 is "no instrument".
constexpr std::array<SRegistryRow, kInstrumentRegistrySize> kRegistry = { {
    { "", 0, "", 0, "", "" },
    { "Kelmora Go", 1, "kelmorago", 5, "", "kelmora-go" }, // 1
    { "Brysar", 2, "brysar", 1, "", "brysar" }, // 2
    { "Niaror", 3, "niaror", 1, "", "niaror" }, // 3
    { "Tarsyn", 3, "tarsynv", 1, " V", "tarsynv" }, // 4
    { "Sianes", 1, "sianes", 1, "", "sianes" }, // 5
    { "Thaltian", 2, "thaltian", 1, "", "thaltian" }, // 6
    { "Grarnix", 2, "grarnix", 1, "", "grarnix" }, // 7
    { "Nirnelt", 4, "nirnelt", 1, "", "nirnelt" }, // 8
    { "Jyrdir", 2, "jyrdir", 2, "", "jyrdir" }, // 9
    { "Stothern", 1, "stothern", 1, "", "stothern" }, // 10
    { "Weltalt", 3, "weltalt", 2, "", "weltalt" }, // 11
    { "Joskiv", 2, "joskiv", 1, "", "joskiv" }, // 12
    { "Phorurn", 2, "phorurn", 1, "", "phorurn" }, // 13
    { "Terym", 2, "terym", 2, "", "terym" }, // 14
    { "Faeloum", 1, "faeloum", 1, "", "faeloum" }, // 15
    { "Landael", 2, "landael", 2, "", "landael" }, // 16
    { "Tendas", 2, "tendas", 2, "", "tendas" }, // 17
    { "Phulom", 3, "phulom", 2, "", "phulom" }, // 18
    { "Mourind", 1, "mourind", 1, "", "mourind" }, // 19
    { "Myxird", 2, "myxird", 1, "", "myxird" }, // 20
    { "Viasir", 1, "viasir", 1, "", "viasir" }, // 21
    { "Lumenar", 5, "lumenar", 3, "", "lumenar" }, // 22
    { "Thandym", 2, "thandym", 2, "", "thandym" }, // 23
    { "Taralt", 1, "taralt", 9, "", "taralt" }, // 24
    { "Miamend", 3, "miamend", 1, "", "miamend" }, // 25
    { "Morwen", 2, "morwen", 3, "", "morwen" }, // 26
    { "Quorlin", 2, "quorlin", 1, "", "quorlin" }, // 27
    { "Gouleth", 3, "gouleth", 2, "", "gouleth" }, // 28
    { "Berdolt", 1, "berdolt", 9, "", "berdolt" }, // 29
    { "Mickuth", 1, "mickuth", 9, "", "mickuth" }, // 30
    { "Taender", 1, "taender", 9, "", "taender" }, // 31
    { "Jelev", 1, "jelev", 9, "", "jelev" }, // 32
    { "Kundirn", 1, "kundirn", 9, "", "kundirn" }, // 33
    { "Bornael", 1, "bornael", 1, "", "bornael" }, // 34
    { "Wynyx", 2, "wynyx", 3, "", "wynyx" }, // 35
    { "Thevurn", 2, "thevurn", 1, "", "thevurn" }, // 36
    { "Lithorn", 1, "lithorn", 1, "", "lithorn" }, // 37
    { "Sytholt", 3, "sytholt", 2, "", "sytholt" }, // 38
    { "Mosynd", 1, "mosynd", 1, "", "mosynd" }, // 39
    { "Lanund", 1, "lanund", 9, "", "lanund" }, // 40
    { "Hovaend", 1, "hovaend", 9, "", "hovaend" }, // 41
    { "Scaethes", 1, "scaethes", 9, "", "scaethes" }, // 42
    { "Dondoth", 1, "dondoth", 9, "", "dondoth" }, // 43
    { "Goultand", 1, "goultand", 9, "", "goultand" }, // 44
    { "Vemond", 1, "vemond", 9, "", "vemond" }, // 45
    { "Fiaskaer", 1, "fiaskaer", 9, "", "fiaskaer" }, // 46
    { "Sirnyn", 1, "sirnyn", 9, "", "sirnyn" }, // 47
    { "Clordon", 1, "clordon", 6, "", "clordon" }, // 48
    { "Hoxys", 1, "hoxys", 9, "", "hoxys" }, // 49
    { "Kelmora", 2, "kelmora", 5, "", "kelmora-2" }, // 50
    { "Trinaend", 1, "trinaend", 1, "", "trinaend" }, // 51
    { "Vymyl", 1, "vymyl", 1, "", "vymyl" }, // 52
    { "Bilind", 1, "bilind", 3, "", "bilind" }, // 53
    { "Ternath", 1, "ternath", 9, "", "ternath" }, // 54
    { "Scernas", 1, "scernas", 9, "", "scernas" }, // 55
    { "Gunern", 1, "gunern", 9, "", "gunern" }, // 56
    { "Pynend", 1, "pynend", 2, "", "pynend" }, // 57
    { "Kyltys", 1, "kyltys", 1, "", "kyltys" }, // 58
    { "Fennick", 1, "fennick", 2, "", "fennick" }, // 59
    { "Kelmora", 5, "kelmora", 5, "", "kelmora" }, // 60
    { "Wundyrn", 1, "wundyrn", 9, "", "wundyrn" }, // 61
    { "Scournov", 1, "scournov", 1, "", "scournov" }, // 62
    { "Rurnord", 1, "rurnord", 1, "", "rurnord" }, // 63
    { "Pimem", 1, "pimem", 1, "", "pimem" }, // 64
    { "Paerom", 1, "paerom", 1, "", "paerom" }, // 65
    { "Zephrin", 2, "zephrin", 3, "", "zephrin" }, // 66
    { "Divael", 1, "divael", 1, "", "divael" }, // 67
    { "Hindov", 1, "hindov", 1, "", "hindov" }, // 68
    { "Troliarn", 1, "troliarn", 3, "", "troliarn" }, // 69
    { "Maemoth", 1, "maemoth", 1, "", "maemoth" }, // 70
    { "Kevaen", 1, "kevaen", 3, "", "kevaen" }, // 71
    { "Tarsyn", 4, "tarsynv", 1, " V", "tarsynv" }, // 72
    { "Kyndouv", 1, "kyndouv", 1, "", "kyndouv" }, // 73
    { "Biathylt", 1, "biathylt", 1, "", "biathylt" }, // 74
    { "Grerux", 1, "grerux", 1, "", "grerux" }, // 75
    { "Brixird", 1, "brixird", 1, "", "brixird" }, // 76
    { "Numirn", 1, "numirn", 3, "", "numirn" }, // 77
    { "Rouvaer", 1, "rouvaer", 3, "", "rouvaer" }, // 78
    { "Haskim", 1, "haskim", 1, "", "haskim" }, // 79
    { "Cunesk", 1, "cunesk", 1, "", "cunesk" }, // 80
    { "Heltor", 1, "heltor", 1, "", "heltor" }, // 81
    { "Hendath", 1, "hendath", 3, "", "hendath" }, // 82
    { "Siaxin", 1, "siaxin", 1, "", "siaxin" }, // 83
    { "Rorix", 1, "rorix", 3, "", "rorix" }, // 84
    { "Brisuck", 1, "brisuck", 1, "", "brisuck" }, // 85
    { "Laxan", 1, "laxan", 8, "", "laxan" }, // 86
    { "Byrnorn", 1, "byrnorn", 2, "", "byrnorn" }, // 87
    { "Quondeck", 1, "quondeck", 2, "", "quondeck" }, // 88
    { "Gothord", 1, "gothord", 1, "", "gothord" }, // 89
    { "Wimaen", 1, "wimaen", 1, "", "wimaen" }, // 90
    { "Trineck", 1, "trineck", 1, "", "trineck" }, // 91
    { "Zumin", 1, "zumin", 1, "", "zumin" }, // 92
    { "Jovun", 1, "jovun", 1, "", "jovun" }, // 93
    { "Pilund", 1, "pilund", 1, "", "pilund" }, // 94
    { "Konus", 1, "konus", 1, "", "konus" }, // 95
    { "Linaem", 1, "linaem", 8, "", "linaem" }, // 96
    { "Tryraelt", 1, "tryraelt", 1, "", "tryraelt" }, // 97
    { "Quaevoux", 1, "quaevoux", 2, "", "quaevoux" }, // 98
    { "Quourex", 1, "quourex", 1, "", "quourex" }, // 99
    { "Staelylt", 1, "staelylt", 1, "", "staelylt" }, // 100
    { "Thianor", 1, "thianor", 6, "", "thianor" }, // 101
    { "Nyxiath", 1, "nyxiath", 1, "", "nyxiath" }, // 102
    { "Phaexym", 1, "phaexym", 2, "", "phaexym" }, // 103
    { "Jyresk", 1, "jyresk", 1, "", "jyresk" }, // 104
} };

constexpr std::array<int32_t, 13> kUnversionedIds = { 15, 22, 48, 60, 66, 71, 77, 78, 82, 84, 86, 96, 101 };

// Older names under which presets and projects refer to a product, in ascending id order.
constexpr std::array<std::pair<int32_t, std::string_view>, 3> kLegacyNames = { {
    { 4, "TarsynV" },
    { 60, "Kelmora Player" },
    { 72, "TarsynV4" },
} };

bool InRegistry(int32_t instrumentId)
{
    return instrumentId >= 0 && instrumentId < kInstrumentRegistrySize;
}

} // namespace

bool IsUnversionedInstrument(int32_t instrumentId)
{
    return std::find(kUnversionedIds.begin(), kUnversionedIds.end(), instrumentId) != kUnversionedIds.end();
}

std::string GetInstrumentName(int32_t instrumentId, bool withVersion)
{
    if (instrumentId == 0 || !InRegistry(instrumentId))
        return {};
    const SRegistryRow& row = kRegistry[static_cast<size_t>(instrumentId)];
    std::string name = std::string(row.mName) + std::string(row.mSuffix);
    if (withVersion && !IsUnversionedInstrument(instrumentId) && row.mMajorVersion >= 2)
        name += std::to_string(row.mMajorVersion);
    return name;
}

int32_t GetInstrumentIdFromName(std::string_view name)
{
    if (name.empty())
        return 0;
    for (int32_t id = 0; id < kInstrumentRegistrySize; ++id)
    {
        if (GetInstrumentName(id, true) == name)
            return id;
    }
    return 0;
}

std::string GetInstrumentBaseName(int32_t instrumentId)
{
    return InRegistry(instrumentId) ? std::string(kRegistry[static_cast<size_t>(instrumentId)].mName) : std::string();
}

int32_t GetInstrumentVersionNumber(int32_t instrumentId)
{
    return InRegistry(instrumentId) ? kRegistry[static_cast<size_t>(instrumentId)].mMajorVersion : 0;
}

int32_t GetInstrumentCategory(int32_t instrumentId)
{
    return InRegistry(instrumentId) ? kRegistry[static_cast<size_t>(instrumentId)].mCategory : 0;
}

bool IsEffectInstrument(int32_t instrumentId)
{
    return GetInstrumentCategory(instrumentId) == kEffectCategory;
}

std::vector<std::string> GetEffectInstrumentIds()
{
    std::vector<std::string> ids;
    for (int32_t id = 0; id < kInstrumentRegistrySize; ++id)
    {
        if (IsEffectInstrument(id))
            ids.push_back(std::to_string(id));
    }
    return ids;
}

std::string TranslateLegacyName(std::string_view legacyName)
{
    for (const auto& [id, name] : kLegacyNames)
    {
        if (name == legacyName)
            return GetInstrumentBaseName(id);
    }
    return std::string(legacyName);
}

std::pair<std::string, std::string> GetSlotDisplayName(int32_t slot, int32_t instrumentId)
{
    const std::string index = std::to_string(slot);
    if (IsHostInstrument(instrumentId))
    {
        if (slot == 0)
            return {};
        return { "_Slot" + index + "_", "Part " + index };
    }
    switch (instrumentId)
    {
    case 4:
        return { "Patch" + index + "_", "Patch " + std::to_string(slot + 1) };
    case 7:
        return { "PROG" + index + "_", slot == 0 ? "Upper" : "Lower" };
    case 13:
    case 26:
        return { "Voice" + index + "_", "Voice " + std::to_string(slot + 1) };
    default:
        return {};
    }
}

int32_t GetInstrumentPartCount(int32_t instrumentId)
{
    switch (instrumentId)
    {
    case 1:
    case 7:
    case 50:
    case kHostInstrumentId:
        return 2;
    case 13:
        return 12;
    case 26:
        return 10;
    default:
        return 0;
    }
}

std::pair<int32_t, int32_t> GetDefaultEffectSelectors(int32_t instrumentId)
{
    switch (instrumentId)
    {
    case 0:
        return { 0, 0 };
    case 9:
    case 12:
    case 23:
    case 88:
        return { 6, 4 };
    case 11:
    case 14:
    case 18:
    case 38:
    case 57:
    case 87:
    case 98:
    case 103:
        return { 4, 7 };
    case 13:
    case 27:
    case 36:
        return { 5, 4 };
    case 17:
    case 59:
        return { 5, 6 };
    default:
        return { 5, 7 };
    }
}

} // namespace Orvessa::WrapperLib
