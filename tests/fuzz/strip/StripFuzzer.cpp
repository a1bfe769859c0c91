// Image strip files (".ostr"): the frames of any bytes are images or nothing, never a crash, a
// read outside the file or a hang; sizes are never negative.

#include "duzezeroduzoze/src/OrvessaImageManager.h"
#include "tests/fuzz/EditorFuzz.h"
#include "tests/fuzz/FuzzCheck.h"

#include <fstream>
#include <string>
#include <unistd.h>

using Orvessa::DuzeZeroduzOze::OrvessaImageManager;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    EditorFuzz::Initialise();
    static const std::string path = "/tmp/tarsyn-fuzz-strip-" + std::to_string(getpid()) + ".ostr";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    OrvessaImageManager* images = OrvessaImageManager::GetInstance();
    for (const int32_t frame : { 1, 2, 64, 0, -1 })
    {
        images->GetImageFromStrip(path, frame);
        if (const auto frameSize = images->GetImageSize(path, frame))
            TARSYN_FUZZ_CHECK(frameSize->first >= 0 && frameSize->second >= 0);
    }
    // Every input is read afresh: nothing of this one stays cached.
    images->ClearAll();
    juce::ImageCache::releaseUnusedImages();
    return 0;
}
