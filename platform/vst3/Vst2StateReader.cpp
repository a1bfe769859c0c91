#include "platform/vst3/Vst2StateReader.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace Steinberg::Vst {

namespace {

// Bank fields after the chunk magic: version, unique id, plug-in version, program count,
// current program, and 124 reserved bytes.
constexpr int64 kBankFieldsSize = 5 * 4 + 124;

bool ReadExactly(IBStream& stream, void* buffer, int32 size)
{
    int32 read = 0;
    return stream.read(buffer, size, &read) == kResultOk && read == size;
}

bool ReadMagic(IBStream& stream, std::array<char, 4>& magic)
{
    return ReadExactly(stream, magic.data(), 4);
}

bool ReadBigEndian(IBStream& stream, int32& value)
{
    uint8_t bytes[4];
    if (!ReadExactly(stream, bytes, 4))
        return false;
    value = static_cast<int32>((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8)
                               | uint32_t(bytes[3]));
    return true;
}

bool Is(const std::array<char, 4>& magic, const char* expected)
{
    return std::memcmp(magic.data(), expected, 4) == 0;
}

// Bytes from the current position to the end; the position is kept.
int64 Remaining(IBStream& stream)
{
    int64 here = 0;
    int64 end = 0;
    if (stream.tell(&here) != kResultOk || stream.seek(0, IBStream::kIBSeekEnd, &end) != kResultOk)
        return -1;
    stream.seek(here, IBStream::kIBSeekSet, nullptr);
    return end - here;
}

} // namespace

EVst2State ReadVst2State(IBStream& stream, std::vector<char>& chunk)
{
    int64 start = 0;
    if (stream.tell(&start) != kResultOk)
        return EVst2State::kNotVst2;
    std::array<char, 4> magic {};
    if (!ReadMagic(stream, magic) || !Is(magic, "VstW"))
    {
        stream.seek(start, IBStream::kIBSeekSet, nullptr);
        return EVst2State::kNotVst2;
    }
    // From here on the bytes claim to be a VST2 state: whatever does not fit refuses it.
    int32 headerSize = 0;
    if (!ReadBigEndian(stream, headerSize) || headerSize < 0 || headerSize > Remaining(stream)
        || stream.seek(headerSize, IBStream::kIBSeekCur, nullptr) != kResultOk)
        return EVst2State::kRefused;
    int32 bankSize = 0;
    if (!ReadMagic(stream, magic) || !Is(magic, "CcnK") || !ReadBigEndian(stream, bankSize)
        || !ReadMagic(stream, magic) || !Is(magic, "FBCh"))
        return EVst2State::kRefused;
    int32 chunkSize = 0;
    if (Remaining(stream) < kBankFieldsSize || stream.seek(kBankFieldsSize, IBStream::kIBSeekCur, nullptr) != kResultOk
        || !ReadBigEndian(stream, chunkSize) || chunkSize <= 0 || chunkSize > Remaining(stream))
        return EVst2State::kRefused;
    chunk.resize(static_cast<size_t>(chunkSize));
    if (!ReadExactly(stream, chunk.data(), chunkSize))
    {
        chunk.clear();
        return EVst2State::kRefused;
    }
    return EVst2State::kChunk;
}

} // namespace Steinberg::Vst
