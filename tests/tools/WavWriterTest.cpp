// The WAV writer: header fields read back byte by byte, samples read back by an independent
// reader, and the temporary file that never shows under the target's name unless committed.

#include "basictools/CException.h"
#include "support/TempFolder.h"
#include "tools/render/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include <sys/stat.h>

#if defined(TARSYN_HAVE_SNDFILE)
#include <sndfile.h>
#endif

using Orvessa::CException;
using Orvessa::RenderTool::EWavFormat;
using Orvessa::RenderTool::WavWriter;
using TestSupport::ReadWholeFile;
using TestSupport::TempFolder;

namespace {

uint32_t U32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16
        | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

uint16_t U16(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

int32_t S24(const std::string& bytes, size_t at)
{
    const uint32_t raw = uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8
        | uint32_t(uint8_t(bytes[at + 2])) << 16;
    return static_cast<int32_t>(raw << 8) >> 8;
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(WavWriter, FloatFileHasTheHeaderFieldsAndTheSamplesWritten)
{
    TempFolder folder;
    const std::string path = folder / "out.wav";
    const float samples[] = { 0.0f, 1.0f, -0.5f, 0.25f, 3.0f, -3.0f };
    {
        WavWriter wav(path, 48000, 2, EWavFormat::kFloat32);
        wav.Write(samples, 2);
        wav.Write(samples + 4, 1);
        wav.Commit();
        EXPECT_EQ(wav.FramesWritten(), 3u);
    }
    const std::string bytes = ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), 58u + 24u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32(bytes, 16), 18u);
    EXPECT_EQ(U16(bytes, 20), 3u); // IEEE float
    EXPECT_EQ(U16(bytes, 22), 2u);
    EXPECT_EQ(U32(bytes, 24), 48000u);
    EXPECT_EQ(U32(bytes, 28), 48000u * 8u);
    EXPECT_EQ(U16(bytes, 32), 8u);
    EXPECT_EQ(U16(bytes, 34), 32u);
    EXPECT_EQ(U16(bytes, 36), 0u);
    EXPECT_EQ(bytes.substr(38, 4), "fact");
    EXPECT_EQ(U32(bytes, 42), 4u);
    EXPECT_EQ(U32(bytes, 46), 3u);
    EXPECT_EQ(bytes.substr(50, 4), "data");
    EXPECT_EQ(U32(bytes, 54), 24u);
    for (size_t i = 0; i < 6; ++i)
    {
        float value;
        std::memcpy(&value, bytes.data() + 58 + 4 * i, 4);
        EXPECT_EQ(value, samples[i]) << "float data is written as it stands, beyond full scale too";
    }
}

TEST(WavWriter, Pcm24FileRoundsClipsAndPadsItsOddDataChunk)
{
    TempFolder folder;
    const std::string path = folder / "mono.wav";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float samples[] = { 0.5f, -1.0f, 2.0f, -2.0f, nan, 1.0f / 8388607.0f, -0.25f };
    WavWriter wav(path, 44100, 1, EWavFormat::kPcm24);
    wav.Write(samples, 7);
    EXPECT_EQ(wav.NonFiniteSamples(), 1u);
    wav.Commit();

    const std::string bytes = ReadWholeFile(path);
    ASSERT_EQ(bytes.size(), 44u + 21u + 1u) << "21 data bytes and a pad byte";
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(U32(bytes, 16), 16u);
    EXPECT_EQ(U16(bytes, 20), 1u); // integer PCM
    EXPECT_EQ(U16(bytes, 22), 1u);
    EXPECT_EQ(U32(bytes, 28), 44100u * 3u);
    EXPECT_EQ(U16(bytes, 32), 3u);
    EXPECT_EQ(U16(bytes, 34), 24u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(U32(bytes, 40), 21u);
    const int32_t expected[] = { 4194304, -8388607, 8388607, -8388607, 0, 1, -2097152 };
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(S24(bytes, 44 + 3 * i), expected[i]) << i;
    EXPECT_EQ(bytes.back(), '\0');
}

TEST(WavWriter, NothingAppearsUnderTheTargetNameUntilCommitAndAnAbandonedFileIsRemoved)
{
    TempFolder folder;
    const std::string path = folder.Write("out.wav", "previous render");
    {
        WavWriter wav(path, 48000, 2, EWavFormat::kFloat32);
        const float frame[] = { 0.1f, 0.2f };
        wav.Write(frame, 1);
        EXPECT_TRUE(std::filesystem::exists(wav.TemporaryPath()));
        EXPECT_EQ(std::filesystem::path(wav.TemporaryPath()).parent_path(), std::filesystem::path(folder.Path()));
        EXPECT_EQ(ReadWholeFile(path), "previous render");
    }
    EXPECT_EQ(ReadWholeFile(path), "previous render");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string> { "out.wav" });

    {
        WavWriter wav(path, 48000, 2, EWavFormat::kFloat32);
        wav.Commit();
        EXPECT_THROW(wav.Commit(), CException);
        EXPECT_THROW(wav.Write(nullptr, 0), CException);
    }
    EXPECT_EQ(ReadWholeFile(path).size(), 58u) << "an empty render replaces the old file";
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string> { "out.wav" });
    // The permissions of any new file of the user's, not mkstemp's owner-only ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(std::filesystem::status(path).permissions()), 0666 & ~mask);
}

TEST(WavWriter, RefusesWhatCannotBeWritten)
{
    TempFolder folder;
    EXPECT_THROW(WavWriter(folder / "missing/out.wav", 48000, 2, EWavFormat::kFloat32), CException);
    EXPECT_THROW(WavWriter(folder / "out.wav", 48000, 0, EWavFormat::kFloat32), CException);
    EXPECT_THROW(WavWriter(folder / "out.wav", 0, 2, EWavFormat::kFloat32), CException);
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());

    // The 32-bit sizes of the format bound the length; a render beyond it is refused before writing.
    EXPECT_EQ(WavWriter::MaxFrames(EWavFormat::kFloat32, 2), (0xFFFFFFFFull - 58 - 1) / 8);
    WavWriter wav(folder / "long.wav", 48000, 2, EWavFormat::kFloat32);
    const float frame[] = { 0.0f, 0.0f };
    EXPECT_THROW(wav.Write(frame, WavWriter::MaxFrames(EWavFormat::kFloat32, 2) + 1), CException);
    EXPECT_EQ(wav.FramesWritten(), 0u);
}

#if defined(TARSYN_HAVE_SNDFILE)
TEST(WavWriter, AnIndependentReaderReadsBackBothFormats)
{
    TempFolder folder;
    std::vector<float> samples;
    for (int i = 0; i < 2 * 1001; ++i)
        samples.push_back(0.9f * std::sin(0.01f * static_cast<float>(i)) * (i % 2 == 0 ? 1.0f : -0.5f));
    for (const EWavFormat format : { EWavFormat::kFloat32, EWavFormat::kPcm24 })
    {
        const std::string path = folder / (format == EWavFormat::kFloat32 ? "f.wav" : "i.wav");
        {
            WavWriter wav(path, 96000, 2, format);
            wav.Write(samples.data(), 1001);
            wav.Commit();
        }
        SF_INFO info {};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.frames, 1001);
        EXPECT_EQ(info.samplerate, 96000);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | (format == EWavFormat::kFloat32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24));
        std::vector<float> back(samples.size());
        EXPECT_EQ(sf_readf_float(file, back.data(), 1001), 1001);
        sf_close(file);
        // The reader scales 24-bit data by 2^23, the writer by 2^23 - 1, and rounds.
        const float tolerance = format == EWavFormat::kFloat32 ? 0.0f : 2.0f / 8388607.0f;
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_NEAR(back[i], samples[i], tolerance) << i;
    }
}
#endif

} // namespace
