#pragma once
// The parameter metadata NKS hosts read: the performance page, the navigation groups and the
// kind of control of some parameters, and the writer that turns them into the bytes handed over.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nks {

struct NKSNavigationSection
{
    std::string mName;
    // Host parameter index and the name shown for it.
    std::vector<std::pair<int32_t, std::string>> mEntries;
};

struct NKSNavigationGroup
{
    std::string mName;
    std::vector<NKSNavigationSection> mSections;
};

struct NKSParameterInfo
{
    uint8_t mType = 0;
    uint8_t mStyle = 0;
    uint32_t mValueCount = 0;
    std::vector<std::string> mDisplayValues;
};

struct NKSMetadata
{
    std::vector<NKSNavigationSection> mPerformance;
    std::vector<NKSNavigationGroup> mGroups;
    // By host parameter index.
    std::map<int32_t, NKSParameterInfo> mParameterInfos;
};

// MessagePack: a map of "performance" (sections), "groups" (each a name and its sections) and
// "parameters" (index to type, style, count and display values). A section is a map of "name"
// and "params", a list of [index, name]. 0 on success, 1 when the bytes could not be made.
int32_t WriteNKSMetadata(const NKSMetadata& metadata, std::string& bytes);

} // namespace nks
