// The controller's host state reader on arbitrary bytes: a state is taken whole or not at all,
// and a state taken is written back and read again into the same bytes.

#include "wrapperlib/src/VST3/TarsynController.h"
#include "tests/fuzz/FuzzCheck.h"

#include "public.sdk/source/common/memorystream.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Steinberg;

namespace {

IPtr<MemoryStream> StreamOf(const void* data, std::size_t size)
{
    IPtr<MemoryStream> stream(new MemoryStream, false);
    int32 written = 0;
    stream->write(const_cast<void*>(data), static_cast<int32>(size), &written);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

std::string StateOf(Orvessa::Tarsyn::TarsynController& controller)
{
    IPtr<MemoryStream> out(new MemoryStream, false);
    if (controller.getState(out) != kResultOk)
        return {};
    return std::string(out->getData(), static_cast<std::size_t>(out->getSize()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // One controller for the run: building one starts the GUI framework.
    static IPtr<Orvessa::Tarsyn::TarsynController> controller(
        new Orvessa::Tarsyn::TarsynController("libFuzzHostState.so"), false);
    const std::string before = StateOf(*controller);
    if (controller->setState(StreamOf(data, size)) != kResultOk)
    {
        TARSYN_FUZZ_CHECK(StateOf(*controller) == before);
        return 0;
    }
    const std::string written = StateOf(*controller);
    if (written.empty())
        return 0;
    TARSYN_FUZZ_CHECK(controller->setState(StreamOf(written.data(), written.size())) == kResultOk);
    TARSYN_FUZZ_CHECK(StateOf(*controller) == written);
    return 0;
}
