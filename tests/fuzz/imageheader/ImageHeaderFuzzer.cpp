// Image file headers (PNG, JPEG, GIF, ".ostr"): the size read from any bytes is either none or
// two sizes that are not negative.

#include "duzezeroduzoze/src/OrvessaImageManager.h"
#include "tests/fuzz/EditorFuzz.h"
#include "tests/fuzz/FuzzCheck.h"

#include <fstream>
#include <string>
#include <unistd.h>

using Orvessa::DuzeZeroduzOze::OrvessaImageManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/tarsyn-fuzz-header-" + std::to_string(getpid()) + ".img";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (const auto header = OrvessaImageManager::ReadImageFileHeader(path))
        TARSYN_FUZZ_CHECK(header->first >= 0 && header->second >= 0);
    return 0;
}
