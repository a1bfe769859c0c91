#pragma once
// The least of a slot's samples manager and of an instrument's sample description that the
// controller relies on: the folders samples are looked for in, the sample parameters an
// actions document declares, and the rewriting of a preset's sample references (data values of
// the sample parameters holding a file path) for an export, an import or a hardware keyboard.

#include "basictools/xml_tools/xml_tools.h"
#include "duzezeroduzoze/src/Preset/PresetData.h"
#include "duzezeroduzoze/src/Preset/PresetRecords.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvessa::WrapperLib {

struct SampleExportHelper
{
    std::vector<std::string> mSampleParams;
    std::vector<std::string> mSampleNameParams;
    std::vector<std::string> mFolders;
    std::vector<std::string> mExtensions;
    std::vector<std::string> mBanks;
    std::string mInstrumentName;
    bool mHasUserSamples = false;

    // The "samplesmanager" element of an actions document's root: its "param" children name the
    // sample parameters. None when the document has no such element.
    static std::optional<SampleExportHelper> ReadFromActions(const XmlNode& root, uint32_t instrumentId)
    {
        const XmlNode* node = root.first_node("samplesmanager");
        if (node == nullptr)
            return std::nullopt;
        SampleExportHelper helper;
        helper.mInstrumentName = std::to_string(instrumentId);
        for (const XmlNode* param = node->first_node("param"); param != nullptr; param = param->next_sibling("param"))
            if (const auto* name = param->first_attribute("name"))
                helper.mSampleParams.emplace_back(name->value(), name->value_size());
        return helper;
    }

    // Samples under one of the folders become "Factory/" + their path below it; any other sample
    // file becomes "User/" + its file name and joins the export's files.
    void ConvertToPortable(DuzeZeroduzOze::PresetData& preset, std::vector<DuzeZeroduzOze::FileToExport>& files,
                           const std::string& /*text*/, bool /*flag*/) const
    {
        ForEachReference(preset, [&](std::string& reference) {
            if (reference.rfind(kFactoryPrefix, 0) == 0 || reference.rfind(kUserPrefix, 0) == 0)
                return;
            if (const std::optional<std::string> below = BelowFolder(reference))
            {
                reference = std::string(kFactoryPrefix) + *below;
                return;
            }
            const std::string portable = std::string(kUserPrefix) + FileNameOf(reference);
            files.push_back({ reference, portable, std::string() });
            reference = portable;
        });
    }
    // "Factory/" references find their file under the first folder; "User/" ones the imported
    // file of that name, when the import brought one.
    void ConvertToLocal(DuzeZeroduzOze::PresetData& preset, std::vector<DuzeZeroduzOze::FileToImport>& files,
                        const std::string& /*text*/, bool /*flag*/) const
    {
        ForEachReference(preset, [&](std::string& reference) {
            // An imported reference must not climb out of the samples folder.
            if (reference.rfind(kFactoryPrefix, 0) == 0 && !mFolders.empty() && !ClimbsOut(reference))
                reference = mFolders.front() + "/" + reference.substr(kFactoryPrefix.size());
            else if (reference.rfind(kUserPrefix, 0) == 0)
                for (const DuzeZeroduzOze::FileToImport& file : files)
                    if (FileNameOf(file.mPath) == reference.substr(kUserPrefix.size()))
                        reference = file.mPath;
        });
    }
    // A keyboard knows samples by their portable name alone; nothing is exported with them.
    void ConvertForHardware(DuzeZeroduzOze::PresetData& preset, DuzeZeroduzOze::PresetData& out,
                            const std::string& /*text*/) const
    {
        out = preset;
        ForEachReference(out, [&](std::string& reference) {
            if (reference.rfind(kFactoryPrefix, 0) == 0 || reference.rfind(kUserPrefix, 0) == 0)
                return;
            const std::optional<std::string> below = BelowFolder(reference);
            reference = below ? std::string(kFactoryPrefix) + *below : std::string(kUserPrefix) + FileNameOf(reference);
        });
    }

private:
    static constexpr std::string_view kFactoryPrefix = "Factory/";
    static constexpr std::string_view kUserPrefix = "User/";

    template <typename Rewrite>
    void ForEachReference(DuzeZeroduzOze::PresetData& preset, Rewrite&& rewrite) const
    {
        for (const std::string& name : mSampleParams)
            if (const auto it = preset.mDataValues.find(name); it != preset.mDataValues.end() && !it->second.empty())
                rewrite(it->second);
    }
    std::optional<std::string> BelowFolder(const std::string& path) const
    {
        for (const std::string& folder : mFolders)
            if (!folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0
                && path[folder.size()] == '/')
                return path.substr(folder.size() + 1);
        return std::nullopt;
    }
    static bool ClimbsOut(const std::string& path)
    {
        std::size_t start = 0;
        while (start <= path.size())
        {
            const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
            if (path.compare(start, end - start, "..") == 0)
                return true;
            start = end + 1;
        }
        return false;
    }
    static std::string FileNameOf(const std::string& path)
    {
        const std::size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
};

class SamplesManager
{
public:
    static constexpr std::size_t kMaxFolders = 16;
    static constexpr std::size_t kMaxPathLength = 258;

    explicit SamplesManager(uint32_t instrumentId)
        : mInstrumentId(instrumentId)
    {
    }

    uint32_t GetInstrumentId() const { return mInstrumentId; }
    int32_t& StoreFolderIndex() { return mStoreFolderIndex; }
    const std::vector<std::string>& GetFolders() const { return mFolders; }
    void SetSampleExportHelper(SampleExportHelper helper) { mExport = std::move(helper); }
    SampleExportHelper ReadSampleExportHelper() const { return mExport; }

    // Appends a folder and gives its index; -1 and false for a seventeenth folder or a path too long.
    bool AddSamplesFolder(const std::string& folder, int32_t& index)
    {
        index = -1;
        if (mFolders.size() >= kMaxFolders || folder.size() > kMaxPathLength)
            return false;
        mFolders.push_back(folder);
        index = static_cast<int32_t>(mFolders.size() - 1);
        return true;
    }
    bool SetSamplesFolder(int32_t index, const std::string& folder)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= mFolders.size() || folder.size() > kMaxPathLength)
            return false;
        mFolders[static_cast<std::size_t>(index)] = folder;
        return true;
    }

private:
    uint32_t mInstrumentId;
    int32_t mStoreFolderIndex = -1;
    std::vector<std::string> mFolders;
    SampleExportHelper mExport;
};

} // namespace Orvessa::WrapperLib
