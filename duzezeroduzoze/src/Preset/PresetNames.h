#pragma once
// The fixed vocabulary of the preset store: metadata keys, bank roots and special folders, the
// preset-name character set, the bank-image key, the names of the loader components and menus,
// and the validator's reference lists.

#include <array>
#include <string_view>

namespace Orvessa::DuzeZeroduzOze::PresetNames {

// ---- Metadata keys of a preset identity ----------------------------------------------------------
inline constexpr std::string_view kPlaylistPreset = "PlaylistPreset";
inline constexpr std::string_view kInstrumentPart1 = "InstrumentPart1";
inline constexpr std::string_view kInstrumentPart2 = "InstrumentPart2";
inline constexpr std::string_view kInstVersionPart1 = "InstVersionPart1";
inline constexpr std::string_view kInstVersionPart2 = "InstVersionPart2";
inline constexpr std::string_view kInstrumentPart1VariationIdx = "InstrumentPart1VariationIdx";
inline constexpr std::string_view kInstrumentPart2VariationIdx = "InstrumentPart2VariationIdx";
inline constexpr std::string_view kKMQVersionFirst = "KMQVersionFirst";
inline constexpr std::string_view kKMQVersionLast = "KMQVersionLast";
inline constexpr std::string_view kOriginalPackName = "OriginalPackName";
inline constexpr std::string_view kOriginalPresetName = "OriginalPresetName";
inline constexpr std::string_view kOriginalFactory = "OriginalFactory";
inline constexpr std::string_view kArtist = "Artist";
inline constexpr std::string_view kType = "Type";
inline constexpr std::string_view kSubtype = "Subtype";
inline constexpr std::string_view kCharacteristics = "Characteristics";
inline constexpr std::string_view kHardwareVersion = "HardwareVersion";
inline constexpr std::string_view kIsInitPreset = "IsInitPreset";
inline constexpr std::string_view kTags = "Tags";
inline constexpr std::string_view kSampleDuration = "SampleDuration";

// Separators of the "Characteristics" value: entry end, category/values, value/value.
inline constexpr char kCharacteristicsEntryEnd = ';';
inline constexpr char kCharacteristicsCategoryEnd = ',';
inline constexpr char kCharacteristicsValueSeparator = '|';

// ---- Bank roots and special folders ------------------------------------------------------------
inline constexpr std::string_view kFactory = "Factory";
inline constexpr std::string_view kUser = "User";
inline constexpr std::string_view kFactoryEdit = "FactoryEdit";
inline constexpr std::string_view kShared = "Shared";
inline constexpr std::string_view kTagsFolder = "Tags";
inline constexpr std::string_view kPlaylists = "Playlists";
inline constexpr std::string_view kTmp = "tmp";
inline constexpr std::string_view kModifiedMarker = "*";
inline constexpr std::array<std::string_view, 2> kBankRoots = { kFactory, kUser };

// ---- Import and export --------------------------------------------------------------------------
inline constexpr std::string_view kBankImageKey = "__Bank_Image";

// ---- Preset names --------------------------------------------------------------------------------
inline constexpr std::string_view kPresetNameCharacters
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

// ---- Preset loader component ---------------------------------------------------------------------
inline constexpr std::string_view kLoaderMode = "mode";
inline constexpr std::string_view kLoaderModeSingle = "single";
inline constexpr std::string_view kLoaderModeMulti = "multi";
inline constexpr std::string_view kLoaderModeAll = "all";
inline constexpr std::string_view kDisplayPresetName = "display-preset-name";
inline constexpr std::string_view kDisplayMultiChild = "display-multi-child";
inline constexpr std::string_view kSignalOpenPopup = "PresetLoader_OpenPopup";
inline constexpr std::string_view kSignalNameHovered = "CurrentPresetNameHovered";

// ---- Preset multi-loader component -----------------------------------------------------------------
inline constexpr std::string_view kNbChild = "nb-child";
inline constexpr std::string_view kSingleType = "single-type";
inline constexpr std::string_view kResetPresetName = "reset-preset-name";
inline constexpr std::string_view kSignalChildrenStateChanged = "Children_State_Changed";
inline constexpr std::string_view kSignalGroupPresetName = "CurrentGroupChanged_PresetName";
inline constexpr std::string_view kSignalGroupId = "CurrentGroupChanged_Id";
inline constexpr std::string_view kSignalSingleWasReset = "SingleWasReset";
inline constexpr std::string_view kSlotPresetChanged = "presetchanged";
inline constexpr std::string_view kSlotPresetModified = "presetmodified";
inline constexpr std::string_view kSlotEditPreviousGroup = "EditPreviousGroup";
inline constexpr std::string_view kSlotEditNextGroup = "EditNextGroup";
inline constexpr std::string_view kSlotSetSingleName = "SetSingleName";

// ---- Preset popup menu -----------------------------------------------------------------------------
inline constexpr std::string_view kAllPacks = "All Packs";
inline constexpr std::string_view kAllPresets = "All Presets";
inline constexpr std::string_view kFilter = "Filter";

// ---- Sound-design validator -------------------------------------------------------------------------
inline constexpr std::array<std::string_view, 5> kPacksOfInstrument22
    = { "Lumenar 2.0", "Lumenar 3.0", "Lumenar 3.5", "Lumenar 4.0", "Lumenar 5.0" };
inline constexpr std::array<std::string_view, 1> kPacksOfInstrument66 = { "Zephrin 2.0" };

} // namespace Orvessa::DuzeZeroduzOze::PresetNames
