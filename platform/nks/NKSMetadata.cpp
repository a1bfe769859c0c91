#include "platform/nks/NKSMetadata.h"

#include <msgpack.hpp>

#include <exception>

namespace nks {

namespace {

using Packer = msgpack::packer<msgpack::sbuffer>;

void PackSection(Packer& packer, const NKSNavigationSection& section)
{
    packer.pack_map(2);
    packer.pack(std::string("name"));
    packer.pack(section.mName);
    packer.pack(std::string("params"));
    packer.pack_array(static_cast<uint32_t>(section.mEntries.size()));
    for (const auto& [index, name] : section.mEntries)
    {
        packer.pack_array(2);
        packer.pack(index);
        packer.pack(name);
    }
}

void PackSections(Packer& packer, const std::vector<NKSNavigationSection>& sections)
{
    packer.pack_array(static_cast<uint32_t>(sections.size()));
    for (const NKSNavigationSection& section : sections)
        PackSection(packer, section);
}

} // namespace

int32_t WriteNKSMetadata(const NKSMetadata& metadata, std::string& bytes)
{
    try
    {
        msgpack::sbuffer buffer;
        Packer packer(buffer);
        packer.pack_map(3);
        packer.pack(std::string("performance"));
        PackSections(packer, metadata.mPerformance);
        packer.pack(std::string("groups"));
        packer.pack_array(static_cast<uint32_t>(metadata.mGroups.size()));
        for (const NKSNavigationGroup& group : metadata.mGroups)
        {
            packer.pack_map(2);
            packer.pack(std::string("name"));
            packer.pack(group.mName);
            packer.pack(std::string("sections"));
            PackSections(packer, group.mSections);
        }
        packer.pack(std::string("parameters"));
        packer.pack_map(static_cast<uint32_t>(metadata.mParameterInfos.size()));
        for (const auto& [index, info] : metadata.mParameterInfos)
        {
            packer.pack(index);
            packer.pack_map(4);
            packer.pack(std::string("type"));
            packer.pack(static_cast<uint32_t>(info.mType));
            packer.pack(std::string("style"));
            packer.pack(static_cast<uint32_t>(info.mStyle));
            packer.pack(std::string("count"));
            packer.pack(info.mValueCount);
            packer.pack(std::string("values"));
            packer.pack(info.mDisplayValues);
        }
        bytes.assign(buffer.data(), buffer.size());
        return 0;
    }
    catch (const std::exception&)
    {
        return 1;
    }
}

} // namespace nks
