// The archive reader on arbitrary bytes: reading either succeeds or throws CException and adds
// nothing; an archive that was read writes back into one that reads as the same names,
// contents and order.

#include "basictools/CException.h"
#include "tests/fuzz/FuzzCheck.h"
#include "ziptool/src/ZipFile.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using Orvessa::CException;
using Orvessa::ZipFile;

namespace {

bool SameEntries(const ZipFile& a, const ZipFile& b)
{
    if (a.mFiles != b.mFiles || a.mEntries.size() != b.mEntries.size())
        return false;
    for (std::size_t i = 0; i < a.mEntries.size(); ++i)
    {
        if (a.mEntries[i].mFileName != b.mEntries[i].mFileName || a.mEntries[i].mCrc32 != b.mEntries[i].mCrc32)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    ZipFile zip;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    try
    {
        zip.Read(input);
    }
    catch (const CException&)
    {
        TARSYN_FUZZ_CHECK(zip.mFiles.empty() && zip.mEntries.empty());
        return 0;
    }
    TARSYN_FUZZ_CHECK(zip.mFiles.size() == zip.mEntries.size());

    std::stringstream written;
    written << zip;
    TARSYN_FUZZ_CHECK(written.good());
    ZipFile back;
    back.Read(written);
    TARSYN_FUZZ_CHECK(SameEntries(zip, back));
    return 0;
}
