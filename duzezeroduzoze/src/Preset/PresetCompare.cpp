#include "duzezeroduzoze/src/Preset/PresetCompare.h"

#include "basictools/system/AtomicFile.h"
#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetNameRules.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Orvessa::DuzeZeroduzOze {

namespace {

constexpr std::string_view kExpectedHeader = "22 serialization::archive 10 0 5";
constexpr size_t kHeaderCompared = 31;
constexpr size_t kFileChunk = 8192;

constexpr int32_t kFindingValueOutOfRange = 12;
constexpr int32_t kFindingUnreadableFile = 34;
constexpr int32_t kFindingBadHeader = 38;

bool IdListsEqual(const std::vector<PresetDataId>& a, const std::vector<PresetDataId>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (!PresetDataIdEquals(a[i], b[i]))
            return false;
    }
    return true;
}

// The whole file, read in chunks; a chunk that comes short throws.
std::string ReadWholeStream(std::istream& input)
{
    input.seekg(0, std::ios::end);
    const std::streamoff size = input.tellg();
    input.seekg(0, std::ios::beg);
    if (size < 0 || !input)
        throw std::runtime_error("Failed to read file.");
    std::string contents;
    contents.reserve(static_cast<size_t>(size));
    char chunk[kFileChunk];
    std::streamoff remaining = size;
    while (remaining > 0)
    {
        const std::streamsize wanted = static_cast<std::streamsize>(std::min<std::streamoff>(remaining, kFileChunk));
        input.read(chunk, wanted);
        if (input.gcount() != wanted)
            throw std::runtime_error("Failed to read file.");
        contents.append(chunk, static_cast<size_t>(wanted));
        remaining -= wanted;
    }
    return contents;
}

std::string Fixed6(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

} // namespace

bool PresetDataIdEquals(const PresetDataId& a, const PresetDataId& b)
{
    return a.mName == b.mName && a.mSoundDesigner == b.mSoundDesigner && a.mBankName == b.mBankName
        && a.mArtist == b.mArtist && a.mType == b.mType && a.mSubtype == b.mSubtype
        && a.mInstrumentId == b.mInstrumentId && a.mIsFavorite == b.mIsFavorite
        && a.mCharacteristics == b.mCharacteristics && a.mComment == b.mComment
        && a.mIsFactory == b.mIsFactory && a.mTimestamp == b.mTimestamp
        && a.mInstrumentVersion == b.mInstrumentVersion && a.mFlagA == b.mFlagA && a.mFlagB == b.mFlagB
        && a.mFlagC == b.mFlagC && a.mMode == b.mMode;
}

bool PresetDataEquals(const PresetData& a, const PresetData& b)
{
    if (!PresetDataIdEquals(a.mId, b.mId))
        return false;
    if (a.mParamValues.size() != b.mParamValues.size())
        return false;
    for (auto i = a.mParamValues.begin(), j = b.mParamValues.begin(); i != a.mParamValues.end(); ++i, ++j)
    {
        if (i->first != j->first
            || !(std::fabs(static_cast<double>(i->second) - static_cast<double>(j->second)) < kPresetValueTolerance))
        {
            CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kInfo, "Preset are different ", i->first, " : ",
                                            i->second, " =/= ", j->first, " : ", j->second);
            return false;
        }
    }
    if (a.mDataValues != b.mDataValues)
        return false;
    if (!IdListsEqual(a.mChildren, b.mChildren))
        return false;
    if (a.mGrandChildren.size() != b.mGrandChildren.size())
        return false;
    for (size_t i = 0; i < a.mGrandChildren.size(); ++i)
    {
        if (!IdListsEqual(a.mGrandChildren[i], b.mGrandChildren[i]))
            return false;
    }
    return true;
}

PresetData& ReadPresetDataFromStream(PresetData& data, std::istream& input)
{
    ReadPresetArchive(input, data);
    return data;
}

void CheckPresetDataAgainstFileSystem(const std::string& path, PresetDataId& identity)
{
    const std::filesystem::path filePath(path);
    const std::string fileName = filePath.filename().string();
    const std::string packFolder = filePath.parent_path().filename().string();
    if (identity.mName == fileName && (identity.mPlaylistPreset != 0 || identity.mBankName == packFolder))
        return;

    PresetData repaired;
    {
        std::ifstream input(path, std::ios::binary);
        ReadPresetDataFromStream(repaired, input);
    }
    repaired.mId.mName = fileName;
    // A playlist preset lies in a playlist folder, not in its pack's.
    if (identity.mPlaylistPreset == 0)
        repaired.mId.mBankName = packFolder;

    std::ostringstream text;
    WritePresetArchive(text, repaired);
    if (!WriteFileAtomically(path, text.str()))
    {
        ORV_PRESET_LOG(CLog::kError, "could not reopen preset for save for error checking permissions: ", path);
        throw ArchiveError("output stream error");
    }
    CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kNotice, "save preset to file : ", QuotedPath(path));
    identity.mName = repaired.mId.mName;
    identity.mBankName = repaired.mId.mBankName;
}

void AddFilesToStream(std::ostream& output, const std::vector<FileToExport>& files)
{
    std::vector<FileToImport> read;
    for (const FileToExport& file : files)
    {
        std::error_code ignored;
        if (!std::filesystem::exists(file.mSourcePath, ignored))
            ORV_PRESET_LOG(CLog::kError, "Couldn't find file to export: ", file.mSourcePath);
        std::ifstream input(file.mSourcePath, std::ios::binary);
        if (!input.is_open())
            continue;
        try
        {
            read.push_back({ file.mName, ReadWholeStream(input) });
        }
        catch (const std::exception&)
        {
            ORV_PRESET_LOG(CLog::kError, "Failed to read file for export: ", file.mSourcePath);
        }
    }
    if (!read.empty())
        WriteFileListArchive(output, read);
}

bool ReadArchivedFileList(std::istream& input, std::vector<FileToImport>& files)
{
    try
    {
        ReadFileListArchive(input, files);
        return true;
    }
    catch (const std::exception& e)
    {
        ORV_PRESET_LOG(CLog::kError, "Failed to read bank image in imported archive. With error : ", e.what());
        return false;
    }
}

std::string DescribePresetDataWithSlots(const PresetData& data)
{
    std::string text = PresetIdToDebugString(data.mId);
    for (const PresetDataId& child : data.mChildren)
        text += "\n Single - " + PresetIdToDebugString(child);
    return text;
}

int CheckPresetFileHeader(ValidationReport& report, const std::string& path)
{
    std::ifstream input(path, std::ios::binary);
    if (!input.is_open())
    {
        report.AddFinding(kFindingUnreadableFile, path);
        return -1;
    }
    std::string line;
    for (int c = input.get(); c != std::char_traits<char>::eof() && c != '\n' && line.size() < kExpectedHeader.size();
         c = input.get())
        line.push_back(static_cast<char>(c));
    const bool headerMatches = line.size() >= kHeaderCompared
        && line.compare(0, kHeaderCompared, kExpectedHeader.substr(0, kHeaderCompared)) == 0;
    const bool hasVersion = line.size() > kHeaderCompared && line[kHeaderCompared] >= '0' && line[kHeaderCompared] <= '9';
    if (!headerMatches || !hasVersion)
    {
        report.AddFinding(kFindingBadHeader, path + " : " + line);
        return hasVersion ? line[kHeaderCompared] - '0' : -1;
    }
    return line[kHeaderCompared] - '0';
}

std::pair<int32_t, int32_t> ParseVersionString(std::string_view text)
{
    std::pair<int32_t, int32_t> version(0, 0);
    const size_t dot = text.find('.');
    if (text.empty() || dot == std::string_view::npos)
        return version;
    const std::string_view major = text.substr(0, dot);
    const std::string_view minor = text.substr(dot + 1);
    std::from_chars(major.data(), major.data() + major.size(), version.first);
    std::from_chars(minor.data(), minor.data() + minor.size(), version.second);
    if (version.first == 0 && version.second == 0)
        ORV_PRESET_LOG(CLog::kWarning, "Invalid version string : ", text);
    return version;
}

void CheckNormalizedValue(const SNormalizedValueContext& context, const std::string& name)
{
    const auto found = context.mValues.find(name);
    if (found == context.mValues.end())
        return;
    const double value = found->second;
    const bool nearEnd = std::fabs(value) < kPresetValueTolerance || std::fabs(value - 1.0) < kPresetValueTolerance;
    if (!nearEnd && (value < 0.0 || value > 1.0))
        context.mReport.AddFinding(kFindingValueOutOfRange,
                                   name + " " + Fixed6(found->second) + " in " + context.mPresetText);
}

} // namespace Orvessa::DuzeZeroduzOze
