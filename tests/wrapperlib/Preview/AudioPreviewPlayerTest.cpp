// The preview player on streams written as WAV files (the product's MP3 reader is checked only
// for what it refuses): fades of 24 blocks, output layouts, address changes, and streams that
// cannot be opened or read.

#include "wrapperlib/src/Preview/AudioPreviewPlayer.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using Orvessa::WrapperLib::AudioPreviewPlayer;

namespace AudioPreviewPlayerTest {

// A stereo file of constant channels, long enough for every test.
std::string WriteStream(const TestSupport::TempFolder& folder, const std::string& name, float left, float right)
{
    const juce::File file(folder / name);
    juce::AudioBuffer<float> samples(2, 48000);
    juce::FloatVectorOperations::fill(samples.getWritePointer(0), left, samples.getNumSamples());
    juce::FloatVectorOperations::fill(samples.getWritePointer(1), right, samples.getNumSamples());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), 48000.0, 2, 32, {}, 0));
    writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples());
    return juce::URL(file).toString(false).toStdString();
}

std::unique_ptr<AudioPreviewPlayer> WavPlayer(int32_t blockSize)
{
    auto player = std::make_unique<AudioPreviewPlayer>(std::make_unique<juce::WavAudioFormat>());
    player->Prepare(blockSize);
    return player;
}

// One block rendered over `channels` outputs holding 1.0; returns the outputs.
std::vector<std::vector<float>> RenderBlock(AudioPreviewPlayer& player, int32_t channels, int32_t samples)
{
    std::vector<std::vector<float>> outputs(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(samples), 1.0f));
    std::vector<float*> pointers;
    for (auto& output : outputs)
        pointers.push_back(output.data());
    player.Render(pointers.data(), channels, samples);
    return outputs;
}

class AudioPreviewPlayerFades : public ::testing::TestWithParam<int32_t>
{
protected:
    TestSupport::TempFolder mFolder;
};

TEST_P(AudioPreviewPlayerFades, AStreamFadesInAndOutOverTwentyFourBlocksThenIsFreed)
{
    const int32_t block = GetParam();
    auto player = WavPlayer(block);
    player->SetUrl(WriteStream(mFolder, "a.wav", 0.5f, 0.25f));
    player->Start(true);
    EXPECT_FALSE(player->IsPlaying()) << "nothing plays before the audio thread takes the stream";

    for (int n = 1; n <= 24; ++n)
    {
        const auto out = RenderBlock(*player, 2, block);
        const float gain = n == 24 ? 1.0f : static_cast<float>(n) / 24.0f;
        ASSERT_NEAR(out[0].front(), 1.0f + 0.5f * gain, 1e-5f) << "block " << n;
        ASSERT_NEAR(out[1].back(), 1.0f + 0.25f * gain, 1e-5f) << "block " << n;
    }
    EXPECT_EQ(player->GetGain(), 1.0f);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(player->Housekeeping()) << "a playing preview keeps its chores";

    player->Start(false);
    for (int n = 1; n <= 24; ++n)
        RenderBlock(*player, 2, block);
    EXPECT_EQ(player->GetGain(), 0.0f);
    EXPECT_FALSE(player->IsPlaying());
    const auto silent = RenderBlock(*player, 2, block);
    EXPECT_EQ(silent[0].front(), 1.0f) << "the faded stream adds nothing";
    EXPECT_FALSE(player->Housekeeping()) << "the faded stream is freed and the chores end";
    EXPECT_FALSE(player->HasActiveStream());
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, AudioPreviewPlayerFades, ::testing::Values(64, 512));

TEST(AudioPreviewPlayer, AMonoOutputGetsTheAverageOfBothChannelsAndOtherChannelsAreLeftAlone)
{
    TestSupport::TempFolder folder;
    auto player = WavPlayer(32);
    player->SetUrl(WriteStream(folder, "a.wav", 0.5f, 0.25f));
    player->Start(true);
    for (int n = 0; n < 24; ++n)
        RenderBlock(*player, 1, 32);
    EXPECT_NEAR(RenderBlock(*player, 1, 32)[0][5], 1.0f + 0.375f, 1e-6f);
    const auto three = RenderBlock(*player, 3, 32);
    EXPECT_NEAR(three[1][5], 1.25f, 1e-6f);
    EXPECT_EQ(three[2][5], 1.0f);
}

TEST(AudioPreviewPlayer, TheSameAddressDoesNotRestartAndANewOneSwapsStreamsWhilePlaying)
{
    TestSupport::TempFolder folder;
    const std::string first = WriteStream(folder, "a.wav", 0.5f, 0.5f);
    const std::string second = WriteStream(folder, "b.wav", -0.25f, -0.25f);
    auto player = WavPlayer(64);
    player->SetUrl(first);
    player->Start(true);
    for (int n = 0; n < 24; ++n)
        RenderBlock(*player, 2, 64);

    player->SetUrl(first);
    EXPECT_FALSE(player->HasIncomingStream()) << "the same address again is not a restart";

    player->SetUrl(second);
    EXPECT_TRUE(player->HasIncomingStream());
    EXPECT_NEAR(RenderBlock(*player, 2, 64)[0][0], 0.75f, 1e-6f) << "the new stream plays at once";
    EXPECT_TRUE(player->HasIncomingStream()) << "the old one waits for the chores";
    EXPECT_TRUE(player->Housekeeping());
    EXPECT_FALSE(player->HasIncomingStream());
    EXPECT_TRUE(player->HasActiveStream());
}

TEST(AudioPreviewPlayer, AStreamThatCannotBeOpenedOrReadFadesThePreviewOut)
{
    TestSupport::TempFolder folder;
    const std::string text = juce::URL(juce::File(folder.Write("notes.mp3", "not audio at all"))).toString(false).toStdString();
    const std::string missing = juce::URL(juce::File(folder / "missing.mp3")).toString(false).toStdString();

    struct Row
    {
        const char* what;
        std::string url;
        std::vector<std::string> errors;
    };
    const std::vector<Row> rows = {
        { "not MP3", text, { "Cannot read audio stream from url " + text + " | Error code: -1" } },
        { "no stream", missing, {} },
    };
    for (const Row& row : rows)
    {
        TestSupport::LogCapture log;
        AudioPreviewPlayer player;
        player.Prepare(64);
        player.SetUrl(row.url);
        player.Start(true);
        EXPECT_EQ(log.Texts("error"), row.errors) << row.what;
        EXPECT_FALSE(player.HasIncomingStream()) << row.what;
    }

    // A playing preview whose new address fails fades out.
    auto player = std::make_unique<AudioPreviewPlayer>(std::make_unique<juce::WavAudioFormat>());
    player->Prepare(64);
    player->SetUrl(WriteStream(folder, "a.wav", 0.5f, 0.5f));
    player->Start(true);
    for (int n = 0; n < 24; ++n)
        RenderBlock(*player, 2, 64);
    player->SetUrl(missing);
    for (int n = 0; n < 24; ++n)
        RenderBlock(*player, 2, 64);
    EXPECT_EQ(player->GetGain(), 0.0f);
    EXPECT_FALSE(player->Housekeeping());
}

} // namespace AudioPreviewPlayerTest
