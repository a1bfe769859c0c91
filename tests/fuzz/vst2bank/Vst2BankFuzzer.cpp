// The VST2 adapter state reader on arbitrary bytes: it never reads past the stream, a chunk it
// returns lies inside the input, and an input it does not recognise leaves the stream in place.

#include "platform/vst3/Vst2StateReader.h"
#include "tests/fuzz/FuzzCheck.h"

#include "public.sdk/source/common/memorystream.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

using namespace Steinberg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    IPtr<MemoryStream> stream(new MemoryStream, false);
    int32 written = 0;
    stream->write(const_cast<uint8_t*>(data), static_cast<int32>(size), &written);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    std::vector<char> chunk;
    const Vst::EVst2State state = Vst::ReadVst2State(*stream, chunk);
    int64 position = -1;
    stream->tell(&position);
    if (state == Vst::EVst2State::kNotVst2)
        TARSYN_FUZZ_CHECK(position == 0);
    if (state == Vst::EVst2State::kChunk)
    {
        TARSYN_FUZZ_CHECK(!chunk.empty() && chunk.size() <= size);
        const std::string_view input(reinterpret_cast<const char*>(data), size);
        TARSYN_FUZZ_CHECK(input.substr(static_cast<std::size_t>(position) - chunk.size(), chunk.size())
                          == std::string_view(chunk.data(), chunk.size()));
    }
    return 0;
}
