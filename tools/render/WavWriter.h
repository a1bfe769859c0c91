#pragma once
// Writes interleaved float samples to a WAV file (32-bit float or 24-bit integer). The samples go
// to a temporary file in the target's folder that Commit renames into place, so a failed or
// abandoned render never leaves a partial file under the target's name.

#include <cstdint>
#include <cstdio>
#include <string>

namespace Orvessa::RenderTool {

enum class EWavFormat
{
    kFloat32,
    kPcm24,
};

class WavWriter
{
public:
    // Opens the temporary file and writes a provisional header. Throws CException when the
    // folder cannot take the file or the arguments make no WAV file.
    WavWriter(std::string path, uint32_t sampleRate, uint16_t channels, EWavFormat format);
    // Removes the temporary file unless Commit succeeded.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends frames of interleaved samples. Non-finite samples are written as 0 and counted;
    // 24-bit samples are clipped to the integer range. Throws CException when writing fails or
    // the file would outgrow the format's 4 GiB limit.
    void Write(const float* interleaved, uint64_t frames);
    // Completes the header, flushes to disk and renames the file into place.
    void Commit();

    uint64_t FramesWritten() const { return mFrames; }
    uint64_t NonFiniteSamples() const { return mNonFinite; }
    const std::string& TemporaryPath() const { return mTemporaryPath; }

    // Bytes before the sample data: RIFF header, format chunk (and fact chunk for float data)
    // and the data chunk's header.
    static uint32_t HeaderSize(EWavFormat format);
    // The most frames a WAV file of this shape can hold.
    static uint64_t MaxFrames(EWavFormat format, uint16_t channels);

private:
    void WriteHeader();
    void WriteBytes(const void* bytes, size_t count);

    std::string mPath;
    std::string mTemporaryPath;
    std::FILE* mFile = nullptr;
    uint32_t mSampleRate;
    uint16_t mChannels;
    EWavFormat mFormat;
    uint64_t mFrames = 0;
    uint64_t mNonFinite = 0;
    bool mCommitted = false;
};

} // namespace Orvessa::RenderTool
