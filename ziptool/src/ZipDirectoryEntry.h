#pragma once
// One central-directory record of a ZIP archive, as held in memory.

#include <cstdint>
#include <string>

namespace Orvessa {

struct ZipDirectoryEntry
{
    uint16_t mVersionMadeBy = 0;
    uint16_t mVersionNeeded = 0;
    uint16_t mFlags = 0;
    uint16_t mCompressionMethod = 0;
    uint16_t mModTime = 0;
    uint16_t mModDate = 0;
    uint32_t mCrc32 = 0;
    uint32_t mCompressedSize = 0;
    uint32_t mUncompressedSize = 0;
    uint16_t mDiskNumberStart = 0;
    uint16_t mInternalAttributes = 0;
    uint32_t mExternalAttributes = 0;
    uint32_t mLocalHeaderOffset = 0;
    std::string mFileName;
    std::string mExtraField;
    std::string mFileComment;
};

} // namespace Orvessa
