// The preset-file reader on arbitrary bytes: reading either succeeds or throws a standard
// exception; a preset that was read, migrated and written once reads back into the same text.

#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "duzezeroduzoze/src/Preset/PresetMigration.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

using namespace Orvessa::DuzeZeroduzOze;

namespace {

std::string Written(PresetData& preset)
{
    std::ostringstream output;
    WritePresetArchive(output, preset);
    return output.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    PresetData preset;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    try
    {
        ReadPresetArchive(input, preset);
        MigratePresetData(preset);
    }
    catch (const std::exception&)
    {
        return 0;
    }
    // The first write normalises (non-finite values, the metadata map); from then on the text
    // is a fixed point of reading and writing.
    const std::string first = Written(preset);
    PresetData back;
    std::istringstream again(first);
    ReadPresetArchive(again, back);
    TARSYN_FUZZ_CHECK(Written(back) == first);
    return 0;
}
