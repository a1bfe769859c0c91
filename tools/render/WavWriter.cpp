#include "tools/render/WavWriter.h"

#include "basictools/CException.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace Orvessa::RenderTool {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatIeeeFloat = 3;
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull; // the RIFF sizes are 32-bit

uint16_t BytesPerSample(EWavFormat format)
{
    return format == EWavFormat::kFloat32 ? 4 : 3;
}

void PutLittleEndian(uint8_t*& at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        *at++ = static_cast<uint8_t>(value >> (8 * i));
}

void PutTag(uint8_t*& at, const char* tag)
{
    std::memcpy(at, tag, 4);
    at += 4;
}

std::string SystemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

uint32_t WavWriter::HeaderSize(EWavFormat format)
{
    // RIFF header 12, format chunk 8 + 16 (+ 2 for the extension size of float data),
    // fact chunk 12 for float data, data chunk header 8.
    return format == EWavFormat::kFloat32 ? 12 + 26 + 12 + 8 : 12 + 24 + 8;
}

uint64_t WavWriter::MaxFrames(EWavFormat format, uint16_t channels)
{
    // One byte kept for the pad byte of an odd-sized data chunk.
    return channels == 0 ? 0 : (kMaxFileSize - HeaderSize(format) - 1) / (uint64_t { BytesPerSample(format) } * channels);
}

WavWriter::WavWriter(std::string path, uint32_t sampleRate, uint16_t channels, EWavFormat format)
    : mPath(std::move(path)), mSampleRate(sampleRate), mChannels(channels), mFormat(format)
{
    if (channels == 0 || sampleRate == 0)
        ORV_THROW("a WAV file needs at least one channel and a sample rate above 0");
    if (static_cast<uint64_t>(sampleRate) * channels * BytesPerSample(format) > 0xFFFFFFFFull)
        ORV_THROW("sample rate " + std::to_string(sampleRate) + " is too high for a WAV file");

    const std::filesystem::path target(mPath);
    if (target.filename().empty())
        ORV_THROW(mPath + ": the output path names a folder, not a file");
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // A hidden name beside the target, so the rename stays within one file system.
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string pattern = (folder / hidden).string();
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0)
        ORV_THROW(SystemError("cannot create a file in " + folder.string()));
    mTemporaryPath = pattern;
    mFile = ::fdopen(descriptor, "wb");
    if (mFile == nullptr)
    {
        const std::string message = SystemError("cannot write " + mTemporaryPath);
        ::close(descriptor);
        ::unlink(mTemporaryPath.c_str());
        ORV_THROW(message);
    }
    WriteHeader();
}

WavWriter::~WavWriter()
{
    if (mFile != nullptr)
        std::fclose(mFile);
    if (!mCommitted && !mTemporaryPath.empty())
        ::unlink(mTemporaryPath.c_str());
}

void WavWriter::WriteBytes(const void* bytes, size_t count)
{
    if (std::fwrite(bytes, 1, count, mFile) != count)
        ORV_THROW(SystemError("writing " + mTemporaryPath + " failed"));
}

void WavWriter::WriteHeader()
{
    const uint16_t bytesPerSample = BytesPerSample(mFormat);
    const uint16_t blockAlign = static_cast<uint16_t>(bytesPerSample * mChannels);
    const uint64_t dataBytes = mFrames * blockAlign;
    const uint64_t pad = dataBytes & 1u;
    const uint32_t header = HeaderSize(mFormat);

    std::array<uint8_t, 64> bytes {};
    uint8_t* at = bytes.data();
    PutTag(at, "RIFF");
    PutLittleEndian(at, static_cast<uint32_t>(header - 8 + dataBytes + pad), 4);
    PutTag(at, "WAVE");
    PutTag(at, "fmt ");
    const bool isFloat = mFormat == EWavFormat::kFloat32;
    PutLittleEndian(at, isFloat ? 18 : 16, 4);
    PutLittleEndian(at, isFloat ? kFormatIeeeFloat : kFormatPcm, 2);
    PutLittleEndian(at, mChannels, 2);
    PutLittleEndian(at, mSampleRate, 4);
    PutLittleEndian(at, mSampleRate * blockAlign, 4);
    PutLittleEndian(at, blockAlign, 2);
    PutLittleEndian(at, 8u * bytesPerSample, 2);
    if (isFloat)
    {
        PutLittleEndian(at, 0, 2); // no format extension
        // Formats other than integer PCM carry their length in frames in a fact chunk.
        PutTag(at, "fact");
        PutLittleEndian(at, 4, 4);
        PutLittleEndian(at, static_cast<uint32_t>(mFrames), 4);
    }
    PutTag(at, "data");
    PutLittleEndian(at, static_cast<uint32_t>(dataBytes), 4);
    WriteBytes(bytes.data(), static_cast<size_t>(at - bytes.data()));
}

void WavWriter::Write(const float* interleaved, uint64_t frames)
{
    if (mFile == nullptr || mCommitted)
        ORV_THROW("the WAV file is already complete");
    if (frames > MaxFrames(mFormat, mChannels) - mFrames)
        ORV_THROW("the render is too long for a WAV file (4 GiB limit)");

    const uint64_t samples = frames * mChannels;
    std::array<uint8_t, 4096 * 4> buffer;
    size_t used = 0;
    for (uint64_t i = 0; i < samples; ++i)
    {
        float sample = interleaved[i];
        if (!std::isfinite(sample))
        {
            sample = 0.0f;
            ++mNonFinite;
        }
        uint8_t* at = buffer.data() + used;
        if (mFormat == EWavFormat::kFloat32)
        {
            uint32_t bits;
            std::memcpy(&bits, &sample, sizeof(bits));
            PutLittleEndian(at, bits, 4);
        }
        else
        {
            const float clipped = sample > 1.0f ? 1.0f : (sample < -1.0f ? -1.0f : sample);
            const auto value = static_cast<int32_t>(std::lrint(clipped * 8388607.0f));
            PutLittleEndian(at, static_cast<uint32_t>(value), 3);
        }
        used = static_cast<size_t>(at - buffer.data());
        if (used + 4 > buffer.size())
        {
            WriteBytes(buffer.data(), used);
            used = 0;
        }
    }
    if (used > 0)
        WriteBytes(buffer.data(), used);
    mFrames += frames;
}

void WavWriter::Commit()
{
    if (mFile == nullptr || mCommitted)
        ORV_THROW("the WAV file is already complete");
    const uint64_t dataBytes = mFrames * BytesPerSample(mFormat) * mChannels;
    if ((dataBytes & 1u) != 0)
    {
        const uint8_t pad = 0; // chunks are word-aligned
        WriteBytes(&pad, 1);
    }
    if (std::fseek(mFile, 0, SEEK_SET) != 0)
        ORV_THROW(SystemError("cannot complete " + mTemporaryPath));
    WriteHeader();

    // The file keeps the permissions any new file of the user gets, not mkstemp's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const int descriptor = ::fileno(mFile);
    const bool flushed = std::fflush(mFile) == 0 && ::fchmod(descriptor, 0666 & ~mask) == 0 && ::fsync(descriptor) == 0;
    const bool closed = std::fclose(mFile) == 0;
    mFile = nullptr;
    if (!flushed || !closed)
        ORV_THROW(SystemError("cannot complete " + mTemporaryPath));
    if (std::rename(mTemporaryPath.c_str(), mPath.c_str()) != 0)
        ORV_THROW(SystemError("cannot rename " + mTemporaryPath + " to " + mPath));
    mCommitted = true;
}

} // namespace Orvessa::RenderTool
