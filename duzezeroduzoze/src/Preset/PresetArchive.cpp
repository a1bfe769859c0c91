#include "duzezeroduzoze/src/Preset/PresetArchive.h"

#include "basictools/stlutils/utils.h"
#include "duzezeroduzoze/src/Preset/PresetNames.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>
#include <locale.h>
#include <ostream>
#include <stdexcept>

namespace Orvessa::DuzeZeroduzOze {

namespace {

constexpr uint32_t kListVersion = 0;
constexpr uint32_t kFileToImportVersion = 1;

// ---- Collections -----------------------------------------------------------------------------

void SaveStringList(TextOArchive& archive, const std::vector<std::string>& list)
{
    archive.BeginObject(EArchiveType::kStringList, kListVersion);
    archive.WriteCount(list.size());
    archive.WriteItemVersion(0);
    for (const std::string& text : list)
        archive.WriteString(text);
}

void LoadStringList(TextIArchive& archive, std::vector<std::string>& list)
{
    archive.BeginObject(EArchiveType::kStringList);
    list.clear();
    const uint64_t count = archive.ReadCount();
    archive.ReadItemVersion();
    for (uint64_t i = 0; i < count; ++i)
        list.push_back(archive.ReadString());
}

void SaveIntList(TextOArchive& archive, const std::vector<int32_t>& list)
{
    archive.WriteCount(list.size());
    archive.WriteItemVersion(0);
    for (int32_t value : list)
        archive.WriteInt(value);
}

void LoadIntList(TextIArchive& archive, std::vector<int32_t>& list)
{
    list.clear();
    const uint64_t count = archive.ReadCount();
    archive.ReadItemVersion();
    for (uint64_t i = 0; i < count; ++i)
        list.push_back(archive.ReadInt());
}

void SaveIdList(TextOArchive& archive, std::vector<PresetDataId>& list)
{
    archive.BeginObject(EArchiveType::kIdList, kListVersion);
    archive.WriteCount(list.size());
    archive.WriteItemVersion(kPresetDataVersion);
    for (PresetDataId& identity : list)
        SavePresetDataId(archive, identity);
}

void LoadIdList(TextIArchive& archive, std::vector<PresetDataId>& list)
{
    archive.BeginObject(EArchiveType::kIdList);
    list.clear();
    const uint64_t count = archive.ReadCount();
    archive.ReadItemVersion();
    for (uint64_t i = 0; i < count; ++i)
    {
        list.emplace_back();
        LoadPresetDataId(archive, list.back());
    }
}

void SaveIdListList(TextOArchive& archive, std::vector<std::vector<PresetDataId>>& lists)
{
    archive.BeginObject(EArchiveType::kIdListList, kListVersion);
    archive.WriteCount(lists.size());
    archive.WriteItemVersion(kListVersion);
    for (std::vector<PresetDataId>& list : lists)
        SaveIdList(archive, list);
}

void LoadIdListList(TextIArchive& archive, std::vector<std::vector<PresetDataId>>& lists)
{
    archive.BeginObject(EArchiveType::kIdListList);
    lists.clear();
    const uint64_t count = archive.ReadCount();
    archive.ReadItemVersion();
    for (uint64_t i = 0; i < count; ++i)
    {
        lists.emplace_back();
        LoadIdList(archive, lists.back());
    }
}

void SaveStringMap(TextOArchive& archive, const std::map<std::string, std::string>& map)
{
    archive.BeginObject(EArchiveType::kStringMap, kListVersion);
    archive.WriteCount(map.size());
    archive.WriteItemVersion(0);
    for (const auto& [key, value] : map)
    {
        archive.BeginObject(EArchiveType::kStringMapEntry, 0);
        archive.WriteString(key);
        archive.WriteString(value);
    }
}

// A key read twice keeps its first value.
void LoadStringMap(TextIArchive& archive, std::map<std::string, std::string>& map)
{
    archive.BeginObject(EArchiveType::kStringMap);
    map.clear();
    const uint64_t count = archive.ReadCount();
    archive.ReadItemVersion();
    for (uint64_t i = 0; i < count; ++i)
    {
        archive.BeginObject(EArchiveType::kStringMapEntry);
        std::string key = archive.ReadString();
        std::string value = archive.ReadString();
        map.emplace(std::move(key), std::move(value));
    }
}

void SaveFloatMap(TextOArchive& archive, const std::map<std::string, float>& map)
{
    archive.BeginObject(EArchiveType::kFloatMap, kListVersion);
    archive.WriteCount(map.size());
    archive.WriteItemVersion(0);
    for (const auto& [key, value] : map)
    {
        archive.BeginObject(EArchiveType::kFloatMapEntry, 0);
        archive.WriteString(key);
        archive.WriteFloat(value);
    }
}

void LoadFloatMap(TextIArchive& archive, std::map<std::string, float>& map)
{
    archive.BeginObject(EArchiveType::kFloatMap);
    map.clear();
    const uint64_t count = archive.ReadCount();
    archive.ReadItemVersion();
    for (uint64_t i = 0; i < count; ++i)
    {
        archive.BeginObject(EArchiveType::kFloatMapEntry);
        std::string key = archive.ReadString();
        const float value = archive.ReadFloat();
        map.emplace(std::move(key), value);
    }
}

// ---- Metadata ---------------------------------------------------------------------------------

namespace Names = PresetNames;

using Metadata = std::map<std::string, std::string>;

void SetOrRemove(Metadata& metadata, std::string_view key, bool set, const std::string& value)
{
    if (set)
        metadata[std::string(key)] = value;
    else
        metadata.erase(std::string(key));
}

// Base-10, leading blanks and a sign accepted, trailing characters ignored; no digits or a
// number outside [minimum, maximum] throw as the standard conversions do.
int64_t ParseMetadataNumber(const std::string& text, int64_t minimum, int64_t maximum)
{
    long long value = 0;
    if (!ReadLeadingInteger(text, value))
        throw std::invalid_argument("stoi");
    if (value < minimum || value > maximum)
        throw std::out_of_range("stoi");
    return value;
}

template <typename T>
void ReadNumber(const Metadata& metadata, std::string_view key, T& member, T initial)
{
    const auto found = metadata.find(std::string(key));
    member = found == metadata.end()
        ? initial
        : static_cast<T>(ParseMetadataNumber(found->second, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

void ReadText(const Metadata& metadata, std::string_view key, std::string& member)
{
    const auto found = metadata.find(std::string(key));
    member = found == metadata.end() ? std::string() : found->second;
}

void ReadMetadataMembers(PresetDataId& identity)
{
    const Metadata& metadata = identity.mMetadata;
    ReadNumber<int32_t>(metadata, Names::kPlaylistPreset, identity.mPlaylistPreset, 0);
    ReadNumber<uint32_t>(metadata, Names::kInstrumentPart1, identity.mInstrumentPart1, 0);
    ReadNumber<uint32_t>(metadata, Names::kInstrumentPart2, identity.mInstrumentPart2, 0);
    ReadNumber<int32_t>(metadata, Names::kInstrumentPart1VariationIdx, identity.mInstrumentPart1VariationIdx, -1);
    ReadNumber<int32_t>(metadata, Names::kInstrumentPart2VariationIdx, identity.mInstrumentPart2VariationIdx, -1);
    ReadText(metadata, Names::kInstVersionPart1, identity.mInstVersionPart1);
    ReadText(metadata, Names::kInstVersionPart2, identity.mInstVersionPart2);
    ReadText(metadata, Names::kKMQVersionFirst, identity.mKMQVersionFirst);
    ReadText(metadata, Names::kKMQVersionLast, identity.mKMQVersionLast);
    ReadText(metadata, Names::kOriginalPackName, identity.mOriginalPackName);
    ReadText(metadata, Names::kOriginalPresetName, identity.mOriginalPresetName);
    int32_t originalFactory = 0;
    ReadNumber<int32_t>(metadata, Names::kOriginalFactory, originalFactory, 0);
    identity.mOriginalFactory = originalFactory > 0;
    ReadText(metadata, Names::kArtist, identity.mArtist);
    ReadText(metadata, Names::kType, identity.mType);
    ReadText(metadata, Names::kSubtype, identity.mSubtype);
    identity.mCharacteristics.clear();
    const auto characteristics = metadata.find(std::string(Names::kCharacteristics));
    if (characteristics != metadata.end())
        DecodeCharacteristics(characteristics->second, identity.mCharacteristics);
    ReadNumber<int32_t>(metadata, Names::kHardwareVersion, identity.mHardwareVersion, -1);
    ReadNumber<int32_t>(metadata, Names::kIsInitPreset, identity.mIsInitPreset, -1);
}

// ---- Version 0 ---------------------------------------------------------------------------------

// The leading float of a text as strtof reads it in the C locale; false when there is none or
// it lies beyond the float range.
bool ReadLeadingFloat(const std::string& text, float& value)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const float parsed = strtof_l(start, &end, cLocale);
    if (end == start)
        return false;
    if (errno == ERANGE && std::isinf(parsed))
        return false;
    value = parsed;
    return true;
}

// The oldest layout stored every value as text: those that read as floats become values.
void MoveNumericDataValues(PresetData& preset)
{
    for (auto entry = preset.mDataValues.begin(); entry != preset.mDataValues.end();)
    {
        float value = 0.0f;
        if (ReadLeadingFloat(entry->second, value))
        {
            preset.mParamValues[entry->first] = value;
            entry = preset.mDataValues.erase(entry);
        }
        else
        {
            ++entry;
        }
    }
}

struct OldestLayoutPrefix
{
    uint8_t mB1 = 0;
    uint8_t mB2 = 0;
    uint8_t mB3 = 0;
    int32_t mMode = 0;
};

OldestLayoutPrefix LoadOldestLayoutPrefix(TextIArchive& archive)
{
    OldestLayoutPrefix prefix;
    prefix.mB1 = archive.ReadByte();
    prefix.mB2 = archive.ReadByte();
    prefix.mB3 = archive.ReadByte();
    prefix.mMode = archive.ReadInt();
    archive.ReadBool();
    return prefix;
}

void ApplyOldestLayoutPrefix(const OldestLayoutPrefix& prefix, PresetDataId& identity)
{
    identity.mFlagB = prefix.mB1;
    identity.mFlagA = prefix.mB2;
    identity.mFlagC = prefix.mB3;
    identity.mMode = prefix.mMode > 0 ? 1 : prefix.mMode;
}

void CheckPresetVersion(uint32_t version)
{
    if (version > kHighestReadableVersion)
        throw std::runtime_error("PresetData version " + std::to_string(version) + " is too high. Can't read preset.");
}

} // namespace

// ---- Characteristics --------------------------------------------------------------------------

std::string EncodeCharacteristics(const Characteristics& characteristics)
{
    std::string text;
    for (const auto& [name, values] : characteristics)
    {
        text += name;
        text += Names::kCharacteristicsCategoryEnd;
        // Empty values are skipped, as reading drops them.
        bool first = true;
        for (const std::string& value : values)
        {
            if (value.empty())
                continue;
            if (!first)
                text += Names::kCharacteristicsValueSeparator;
            text += value;
            first = false;
        }
        text += Names::kCharacteristicsEntryEnd;
    }
    return text;
}

void DecodeCharacteristics(const std::string& text, Characteristics& characteristics)
{
    std::vector<std::string> pieces;
    SplitString(text, pieces, std::string_view(&Names::kCharacteristicsEntryEnd, 1));
    for (const std::string& piece : pieces)
    {
        std::vector<std::string> parts;
        SplitString(piece, parts, std::string_view(&Names::kCharacteristicsCategoryEnd, 1));
        if (parts.empty())
            continue;
        std::vector<std::string> values;
        if (parts.size() >= 2)
            SplitString(parts[1], values, std::string_view(&Names::kCharacteristicsValueSeparator, 1));
        characteristics[parts[0]] = std::move(values);
    }
}

void UpdateMetadataForSave(PresetDataId& identity)
{
    Metadata& metadata = identity.mMetadata;
    metadata.erase(std::string(Names::kTags));
    SetOrRemove(metadata, Names::kPlaylistPreset, identity.mPlaylistPreset > 0, std::to_string(identity.mPlaylistPreset));
    const bool part1 = identity.mInstrumentPart1 != 0;
    SetOrRemove(metadata, Names::kInstrumentPart1, part1, std::to_string(identity.mInstrumentPart1));
    SetOrRemove(metadata, Names::kInstVersionPart1, part1, identity.mInstVersionPart1);
    const bool part2 = identity.mInstrumentPart2 != 0;
    SetOrRemove(metadata, Names::kInstrumentPart2, part2, std::to_string(identity.mInstrumentPart2));
    SetOrRemove(metadata, Names::kInstVersionPart2, part2, identity.mInstVersionPart2);
    SetOrRemove(metadata, Names::kInstrumentPart1VariationIdx, identity.mInstrumentPart1VariationIdx != -1,
                std::to_string(identity.mInstrumentPart1VariationIdx));
    SetOrRemove(metadata, Names::kInstrumentPart2VariationIdx, identity.mInstrumentPart2VariationIdx != -1,
                std::to_string(identity.mInstrumentPart2VariationIdx));
    SetOrRemove(metadata, Names::kKMQVersionFirst, !identity.mKMQVersionFirst.empty(), identity.mKMQVersionFirst);
    SetOrRemove(metadata, Names::kKMQVersionLast, !identity.mKMQVersionLast.empty(), identity.mKMQVersionLast);
    SetOrRemove(metadata, Names::kOriginalPackName, !identity.mOriginalPackName.empty(), identity.mOriginalPackName);
    SetOrRemove(metadata, Names::kOriginalPresetName, !identity.mOriginalPresetName.empty(), identity.mOriginalPresetName);
    SetOrRemove(metadata, Names::kOriginalFactory, identity.mOriginalFactory, "1");
    SetOrRemove(metadata, Names::kArtist, !identity.mArtist.empty(), identity.mArtist);
    SetOrRemove(metadata, Names::kSubtype, !identity.mSubtype.empty(), identity.mSubtype);
    SetOrRemove(metadata, Names::kType, !identity.mType.empty(), identity.mType);
    SetOrRemove(metadata, Names::kCharacteristics, !identity.mCharacteristics.empty(),
                EncodeCharacteristics(identity.mCharacteristics));
    SetOrRemove(metadata, Names::kHardwareVersion, identity.mHardwareVersion != -1, std::to_string(identity.mHardwareVersion));
    SetOrRemove(metadata, Names::kIsInitPreset, identity.mIsInitPreset != -1, std::to_string(identity.mIsInitPreset));
}

// ---- Records ------------------------------------------------------------------------------------

void SavePresetDataId(TextOArchive& archive, PresetDataId& identity)
{
    archive.BeginObject(EArchiveType::kPresetDataId, kPresetDataVersion);
    archive.WriteString(identity.mName);
    archive.WriteString(identity.mBankName);
    archive.WriteInt(identity.mInstrumentId);
    archive.WriteString(identity.mSoundDesigner);
    archive.WriteString(identity.mLegacyType);
    SaveStringList(archive, identity.mTags);
    archive.WriteBool(identity.mIsFactory);
    archive.WriteBool(identity.mIsFavorite);
    archive.WriteString(identity.mComment);
    archive.WriteUInt64(identity.mTimestamp);
    archive.WriteString(identity.mInstrumentVersion);
    archive.WriteByte(identity.mFlagA);
    archive.WriteByte(identity.mFlagB);
    archive.WriteByte(identity.mFlagC);
    archive.WriteInt(identity.mMode);
    archive.WriteInt(identity.mVariation);
    SaveIntList(archive, identity.mStoreProductIds);
    archive.WriteString(identity.mExtraText);
    UpdateMetadataForSave(identity);
    SaveStringMap(archive, identity.mMetadata);
}

void LoadPresetDataId(TextIArchive& archive, PresetDataId& identity)
{
    const uint32_t version = archive.BeginObject(EArchiveType::kPresetDataId);
    if (version > kHighestReadableVersion)
        throw std::runtime_error("PresetDataId version " + std::to_string(version) + " is too high. Can't read preset.");
    identity.mName = archive.ReadString();
    if (version == 0)
    {
        identity.mSoundDesigner = archive.ReadString();
        identity.mLegacyType = archive.ReadString();
        identity.mIsFactory = archive.ReadBool();
        identity.mBankName = identity.mIsFactory ? Names::kFactory : Names::kUser;
        return;
    }
    identity.mBankName = archive.ReadString();
    identity.mInstrumentId = archive.ReadInt();
    identity.mSoundDesigner = archive.ReadString();
    identity.mLegacyType = archive.ReadString();
    LoadStringList(archive, identity.mTags);
    identity.mIsFactory = archive.ReadBool();
    identity.mIsFavorite = archive.ReadBool();
    identity.mComment = archive.ReadString();
    identity.mTimestamp = archive.ReadUInt64();
    identity.mInstrumentVersion = archive.ReadString();
    if (version == 1)
        return;
    identity.mFlagA = archive.ReadByte();
    identity.mFlagB = archive.ReadByte();
    identity.mFlagC = archive.ReadByte();
    identity.mMode = archive.ReadInt();
    if (version <= 3)
        return;
    identity.mVariation = archive.ReadInt();
    if (version == 4)
        return;
    LoadIntList(archive, identity.mStoreProductIds);
    identity.mExtraText = archive.ReadString();
    if (version == 5)
        return;
    if (version == 6)
    {
        const uint64_t sampleDuration = archive.ReadUInt64();
        if (sampleDuration != 0)
            identity.mMetadata.emplace(std::string(Names::kSampleDuration), std::to_string(sampleDuration));
        return;
    }
    LoadStringMap(archive, identity.mMetadata);
    ReadMetadataMembers(identity);
    if (version >= 8)
    {
        std::vector<std::string> discarded;
        LoadStringList(archive, discarded);
        if (version == 9)
            identity.mPlaylistPreset = archive.ReadInt();
    }
}

void SavePresetData(TextOArchive& archive, PresetData& preset)
{
    archive.BeginObject(EArchiveType::kPresetData, kPresetDataVersion);
    SavePresetDataId(archive, preset.mId);
    SaveIdList(archive, preset.mChildren);
    SaveIdListList(archive, preset.mGrandChildren);
    for (auto& [name, value] : preset.mParamValues)
    {
        if (!std::isfinite(value))
            value = 0.0f;
    }
    SaveFloatMap(archive, preset.mParamValues);
    SaveStringMap(archive, preset.mDataValues);
}

void LoadPresetData(TextIArchive& archive, PresetData& preset)
{
    const uint32_t version = archive.BeginObject(EArchiveType::kPresetData);
    CheckPresetVersion(version);
    if (version == 0)
    {
        const OldestLayoutPrefix prefix = LoadOldestLayoutPrefix(archive);
        LoadPresetDataId(archive, preset.mId);
        ApplyOldestLayoutPrefix(prefix, preset.mId);
        LoadIdList(archive, preset.mChildren);
        LoadFloatMap(archive, preset.mParamValues);
        LoadStringMap(archive, preset.mDataValues);
        MoveNumericDataValues(preset);
        return;
    }
    LoadPresetDataId(archive, preset.mId);
    LoadIdList(archive, preset.mChildren);
    if (version >= 3)
        LoadIdListList(archive, preset.mGrandChildren);
    LoadFloatMap(archive, preset.mParamValues);
    LoadStringMap(archive, preset.mDataValues);
}

// ---- Whole archives -------------------------------------------------------------------------------

void WritePresetArchive(std::ostream& output, PresetData& preset)
{
    TextOArchive archive(output);
    SavePresetData(archive, preset);
    archive.Finish();
}

void ReadPresetArchive(std::istream& input, PresetData& preset)
{
    TextIArchive archive(input);
    LoadPresetData(archive, preset);
}

void ReadPresetIdArchive(std::istream& input, PresetDataId& identity)
{
    TextIArchive archive(input);
    const uint32_t version = archive.BeginObject(EArchiveType::kPresetData);
    CheckPresetVersion(version);
    if (version == 0)
    {
        const OldestLayoutPrefix prefix = LoadOldestLayoutPrefix(archive);
        LoadPresetDataId(archive, identity);
        ApplyOldestLayoutPrefix(prefix, identity);
        return;
    }
    LoadPresetDataId(archive, identity);
}

void WriteFactoryModifiedArchive(std::ostream& output, const PresetDataFactoryModified& record)
{
    TextOArchive archive(output);
    archive.BeginObject(EArchiveType::kFactoryModified, kPresetDataVersion);
    archive.WriteBool(record.mIsFavorite);
    archive.Finish();
}

void ReadFactoryModifiedArchive(std::istream& input, PresetDataFactoryModified& record)
{
    TextIArchive archive(input);
    archive.BeginObject(EArchiveType::kFactoryModified);
    record.mIsFavorite = archive.ReadBool();
}

void WriteFileListArchive(std::ostream& output, const std::vector<FileToImport>& files)
{
    TextOArchive archive(output);
    archive.BeginObject(EArchiveType::kFileToImportList, kListVersion);
    archive.WriteCount(files.size());
    archive.WriteItemVersion(kFileToImportVersion);
    for (const FileToImport& file : files)
    {
        archive.BeginObject(EArchiveType::kFileToImport, kFileToImportVersion);
        archive.WriteString(file.mPath);
        archive.WriteString(file.mContents);
    }
    archive.Finish();
}

void ReadFileListArchive(std::istream& input, std::vector<FileToImport>& files)
{
    TextIArchive archive(input);
    archive.BeginObject(EArchiveType::kFileToImportList);
    files.clear();
    const uint64_t count = archive.ReadCount();
    archive.ReadItemVersion();
    for (uint64_t i = 0; i < count; ++i)
    {
        archive.BeginObject(EArchiveType::kFileToImport);
        FileToImport file;
        file.mPath = archive.ReadString();
        file.mContents = archive.ReadString();
        files.push_back(std::move(file));
    }
}

} // namespace Orvessa::DuzeZeroduzOze
