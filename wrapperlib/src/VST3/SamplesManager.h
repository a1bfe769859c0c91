#pragma once
// The least of a slot's samples manager and of an instrument's sample description that the
// controller relies on: the folders samples are looked for in, and the sample parameters an
// actions document declares.

#include "basictools/xml_tools/xml_tools.h"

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
