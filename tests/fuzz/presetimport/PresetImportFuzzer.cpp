// Import of a preset, bank or pack archive from arbitrary bytes: the archive is refused with a
// reason, or its presets come out; nothing is written outside the fuzzer's own folder.

#include "duzezeroduzoze/src/Preset/PresetImport.h"
#include "tests/fuzz/FuzzCheck.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Orvessa::DuzeZeroduzOze;

namespace {

// The fuzzer's own folder, gone when the run ends.
struct ScratchFolder
{
    ScratchFolder() : mPath(std::filesystem::temp_directory_path() / ("fuzz-presetimport-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(mPath / "images");
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    std::filesystem::path mPath;
};

const std::filesystem::path& Folder()
{
    static const ScratchFolder folder;
    return folder.mPath;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string archive = (Folder() / "input.zip").string();
    {
        std::ofstream output(archive, std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<PresetData> presets;
    std::vector<PresetDataId> failures;
    SImportPlaces places;
    places.mPackImagesFolder = [] { return (Folder() / "images").string(); };
    places.mBankImageKey = "fuzz";
    std::string error;
    const bool imported =
        Import(archive, presets, failures, [](PresetData&, std::vector<FileToImport>&) {}, places, &error);
    TARSYN_FUZZ_CHECK(imported || !error.empty());
    for (const PresetData& preset : presets)
        TARSYN_FUZZ_CHECK(preset.mId.mBankName.size() <= kMaxPackNameBytes);
    return 0;
}
