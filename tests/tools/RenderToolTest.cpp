// The built tarsyn-render run as a user runs it, on the shipped MIDI files and patch, from a
// working directory of its own: the WAV files it writes, and the failures it reports.

#include "support/SignalMeasure.h"
#include "support/TempFolder.h"
#include "tools/ToolRun.h"
#include "tools/render/StandardMidiFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>

using Orvessa::RenderTool::StandardMidiFile;
using TestSupport::ReadWholeFile;
using TestSupport::TempFolder;
using ToolRun::FolderEntries;
using ToolRun::RunTool;
using ToolRun::SRun;
using ToolRun::WriteNotes;

namespace {

const std::string kResources = TARSYN_RESOURCES_DIR;
const std::string kPatch = kResources + "/patches/default.params";

uint32_t U32(const std::string& bytes, size_t at)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Samples of a 32-bit float stereo WAV file as the tool writes it.
std::vector<float> ReadFloatWav(const std::string& path, uint32_t& sampleRate)
{
    const std::string bytes = ReadWholeFile(path);
    if (bytes.size() < 58 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(50, 4, "data") != 0)
        return {};
    sampleRate = U32(bytes, 24);
    const uint32_t dataBytes = U32(bytes, 54);
    if (58 + size_t { dataBytes } != bytes.size())
        return {};
    std::vector<float> samples(dataBytes / 4);
    std::memcpy(samples.data(), bytes.data() + 58, dataBytes);
    return samples;
}

// Two overlapping notes, neither starting on an engine block boundary at any rate, and a file
// as long whose only note comes later.
const std::vector<std::array<uint32_t, 3>> kTwoNotes = { { 11, 250, 57 }, { 123, 300, 64 } };
const std::vector<std::array<uint32_t, 3>> kLaterNote = { { 200, 300, 60 } };

struct SRateCase
{
    uint32_t rate;
    uint32_t engineBlock;
};

class ReblockedRender : public ::testing::TestWithParam<SRateCase>
{
protected:
    std::vector<float> Render(const std::string& midi, uint32_t block, const std::string& seed = "7")
    {
        const std::string wav = mFolder / "out.wav";
        const SRun run = RunTool(mFolder, { midi, wav, "--rate", std::to_string(GetParam().rate), "--block-size",
            std::to_string(block), "--seed", seed, "--tail", "0.1", "--quiet" });
        EXPECT_EQ(run.exitCode, 0) << run.output;
        uint32_t rate = 0;
        std::vector<float> samples = ReadFloatWav(wav, rate);
        std::filesystem::remove(wav);
        return samples;
    }
    static std::size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b)
    {
        return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin()) / 2;
    }

    TempFolder mFolder;
};

TEST_P(ReblockedRender, WithAFixedSeedEveryHostBlockSizeRendersTheAlignedRenderLinedUpWithTheMidi)
{
    const auto [rate, engineBlock] = GetParam();
    const std::string notes = WriteNotes(mFolder, "notes.mid", kTwoNotes);
    const std::vector<float> aligned = Render(notes, engineBlock);
    ASSERT_FALSE(aligned.empty());
    std::vector<uint32_t> blocks = { 64, 100, 1 };
    if (rate == 48000)
    {
        EXPECT_EQ(Render(notes, engineBlock), aligned) << "the same seed renders the same";
        EXPECT_NE(Render(notes, engineBlock, "8"), aligned) << "the seed reaches the engine";
        blocks.push_back(engineBlock * 3);
    }
    for (const uint32_t block : blocks)
    {
        const std::vector<float> out = Render(notes, block);
        ASSERT_EQ(out.size(), aligned.size()) << "block " << block;
        EXPECT_EQ(FirstDifference(out, aligned), out.size() / 2) << "block " << block;
    }
    // Delay compensated: the first note changes the output in the engine block that holds its
    // MIDI frame, not one engine block early or late (the engine's idle noise is the same in both
    // renders; the engine starts a note's block-wide controls at the start of its block).
    const std::vector<float> later = Render(WriteNotes(mFolder, "later.mid", kLaterNote), 100);
    ASSERT_EQ(later.size(), aligned.size());
    const std::size_t noteFrame = static_cast<std::size_t>(std::llround(11.0 / 960.0 * rate));
    const std::size_t noteBlockStart = noteFrame / engineBlock * engineBlock;
    const std::size_t changed = FirstDifference(later, aligned);
    EXPECT_GE(changed, noteBlockStart);
    EXPECT_LE(changed, noteFrame);
}

INSTANTIATE_TEST_SUITE_P(RenderTool, ReblockedRender,
    ::testing::Values(SRateCase { 44100, 44 }, SRateCase { 48000, 48 }, SRateCase { 96000, 96 }),
    [](const ::testing::TestParamInfo<SRateCase>& info) { return std::to_string(info.param.rate) + "Hz"; });

TEST(RenderTool, WithoutAPatchFileTheDescriptionsDefaultsPlayTheDefaultPatch)
{
    TempFolder folder;
    const std::string midi = WriteNotes(folder, "notes.mid", kTwoNotes);
    const auto render = [&](std::vector<std::string> options) {
        options.insert(options.begin(), { midi, "out.wav", "--seed", "3", "--tail", "0.2", "--quiet" });
        const SRun run = RunTool(folder, options);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        uint32_t rate = 0;
        return ReadFloatWav(folder / "out.wav", rate);
    };
    const std::vector<float> defaults = render({});
    ASSERT_FALSE(defaults.empty());
    double peak = 0.0, energy = 0.0;
    for (const float x : defaults)
    {
        peak = std::max(peak, static_cast<double>(std::fabs(x)));
        energy += static_cast<double>(x) * x;
    }
    // Audible, and well clear of clipping.
    EXPECT_GT(peak, 0.1);
    EXPECT_LT(peak, 0.9);
    EXPECT_GT(std::sqrt(energy / static_cast<double>(defaults.size())), 0.01);
    EXPECT_EQ(render({ "--params", kPatch }), defaults);
    // A plain patch file (its master volume -6 dB, no normalised value) mixes with normalised
    // --set values: the top of the master volume, 0 dB, is twice as loud.
    const std::vector<float> louder = render({ "--params", kPatch, "--normalised", "--set", "Synth_Master_Volume=1" });
    ASSERT_EQ(louder.size(), defaults.size());
    double louderPeak = 0.0;
    for (const float x : louder)
        louderPeak = std::max(louderPeak, static_cast<double>(std::fabs(x)));
    EXPECT_NEAR(louderPeak / peak, std::pow(10.0, 6.0 / 20.0), 0.02);
}

TEST(RenderTool, RendersEveryShippedMidiFileWithTheDefaultPatch)
{
    TempFolder folder;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(kResources + "/midi"))
    {
        if (entry.path().extension() == ".mid")
            files.push_back(entry.path());
    }
    ASSERT_GE(files.size(), 3u);
    for (const std::filesystem::path& midi : files)
    {
        const std::string wav = midi.stem().string() + ".wav";
        // The engine is found beside the tool; the working directory is the temporary folder.
        const SRun run = RunTool(folder, { midi.string(), wav, "--params", kPatch, "--tail", "0.5" });
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("wrote " + wav), std::string::npos) << run.output;

        uint32_t rate = 0;
        const std::vector<float> samples = ReadFloatWav(folder / wav, rate);
        const double seconds = StandardMidiFile::Load(midi.string()).LastEventSeconds() + 0.5;
        EXPECT_GT(seconds, 2.5) << midi;
        EXPECT_EQ(rate, 48000u);
        EXPECT_EQ(samples.size(), 2 * static_cast<size_t>(std::llround(seconds * 48000.0))) << midi;
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_TRUE(std::isfinite(samples[i])) << midi << " sample " << i;
    }
    EXPECT_EQ(FolderEntries(folder.Path()).size(), files.size()) << "nothing but the WAV files is left";
}

// The shipped arpeggiator example: a held C major chord at 120 beats per minute, then a G major
// chord after the file's tempo turns to 150, heard as single notes in eighths on the file's beat,
// each sounding half its step, upwards through the held keys at their pitches.
TEST(RenderTool, ArpeggiatedChordIsHeardNoteByNoteOnTheFilesBeat)
{
    TempFolder folder;
    const SRun run = RunTool(folder, { kResources + "/midi/arpeggiated-chord.mid", "arp.wav", "--params", kPatch,
        "--set", "Arp_OffOn=1", "--set", "ArpRateType=1", "--set", "Arp_RateSynced=6", "--set", "Arp_Gate=0.5",
        "--set", "VcaEnv1_Attack=0.0025", "--set", "VcaEnv1_Release=0.01", "--set", "Mix=2", "--seed", "1",
        "--tail", "0.3", "--quiet" });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    uint32_t rate = 0;
    const std::vector<float> samples = ReadFloatWav(folder / "arp.wav", rate);
    std::vector<float> left;
    for (size_t i = 0; i < samples.size(); i += 2)
        left.push_back(samples[i]);

    const std::vector<Orvessa::Test::SHeardNote> notes = Orvessa::Test::HeardNotes(left, rate);
    constexpr double kFirstChord[] = { 60.0, 64.0, 67.0 };
    constexpr double kSecondChord[] = { 55.0, 59.0, 62.0 };
    ASSERT_EQ(notes.size(), 24u) << Orvessa::Test::Describe(notes);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        SCOPED_TRACE(i);
        const bool first = i < 16;
        const double step = first ? 0.25 : 0.2;
        EXPECT_NEAR(notes[i].onset, first ? step * static_cast<double>(i) : 4.0 + step * static_cast<double>(i - 16), 0.006);
        EXPECT_NEAR(notes[i].duration, 0.5 * step, 0.02);
        const double expectedNote = first ? kFirstChord[i % 3] : kSecondChord[(i - 16) % 3];
        EXPECT_NEAR(notes[i].note, expectedNote, 0.2);
    }
}

TEST(RenderTool, RendersAtOtherRatesBlockSizesAndIn24Bit)
{
    TempFolder folder;
    const std::string midi = kResources + "/midi/eight-note-chord.mid";
    const SRun run = RunTool(folder, { midi, "chord.wav", "--rate", "96000", "--block-size", "16", "--format", "pcm24",
        "--tail", "0", "--quiet", "--set", "Synth_Master_Volume=-3", "--set", "VST3_PitchBend=0" });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "") << "--quiet";
    const std::string bytes = ReadWholeFile(folder / "chord.wav");
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(U32(bytes, 24), 96000u);
    const double seconds = StandardMidiFile::Load(midi).LastEventSeconds();
    EXPECT_EQ(U32(bytes, 40), 6u * static_cast<uint32_t>(std::llround(seconds * 96000.0)));
}

TEST(RenderTool, FailuresSayWhyAndLeaveTheOutputAsItWas)
{
    TempFolder folder;
    const std::string midi = kResources + "/midi/c-major-arpeggio.mid";
    const std::string notMidi = folder.Write("inputs/notes.mid", "a text file, not MIDI");
    const std::string notLibrary = folder.Write("inputs/libnot.so", "not a shared library");
    const std::string brokenDocument = folder.Write("inputs/broken.xml", "<rootnode version=\"1.0.0\"><vst>");
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    } cases[] = {
        { { folder / "inputs/missing.mid", "out.wav" }, 1, "no such MIDI file" },
        { { notMidi, "out.wav" }, 1, "not a Standard MIDI File" },
        { { midi, "out.wav", "--engine", folder / "inputs/none.so" }, 1, "engine library not found" },
        { { midi, "out.wav", "--engine", notLibrary }, 1, "Library not loaded - Path = " + notLibrary },
        { { midi, "out.wav", "--engine", TARSYN_FIXTURE_LIBRARY }, 1, "Factory Create Error" },
        { { midi, "out.wav", "--document", folder / "inputs/none.xml" }, 1, "contents description not found" },
        { { midi, "out.wav", "--document", brokenDocument }, 1, "[XML] Error on parse file " + brokenDocument },
        { { midi, "out.wav", "--set", "VST3_PitchBnd=0" }, 1,
            "--set: there is no parameter \"VST3_PitchBnd\"; did you mean \"VST3_PitchBend\"?" },
        { { midi, "out.wav", "--set", "Synth_Master_Volume=5" }, 1, "Synth_Master_Volume = 5 lies outside -60 to 0" },
        { { midi, "out.wav", "--normalised", "--set", "Synth_Master_Volume=-6" }, 1, "is not a normalised value" },
        { { midi, "out.wav", "--params", folder / "inputs/missing.params" }, 1, "no such parameter file" },
        { { midi, "out.wav", "--rate", "22050" }, 1, "sample rate 22050 Hz is outside the engine's range" },
        { { midi, "out.wav", "--block-size", "4096" }, 2, "--block-size expects 1 to 4095 frames" },
        { { midi, "missing-folder/out.wav" }, 1, "output folder missing-folder does not exist" },
        { { midi, "inputs" }, 1, "inputs is a folder" },
        { { midi }, 2, "expected the MIDI file and the WAV file" },
    };
    const std::string previous = folder.Write("out.wav", "an earlier render");
    for (const auto& test : cases)
    {
        const SRun run = RunTool(folder, test.arguments);
        EXPECT_EQ(run.exitCode, test.exitCode) << test.message << "\n" << run.output;
        EXPECT_NE(run.output.find(test.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(".cpp:"), std::string::npos) << "no source locations for users: " << run.output;
        EXPECT_EQ(ReadWholeFile(previous), "an earlier render") << test.message;
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string> { "inputs", "out.wav" })) << test.message;
    }
}

TEST(RenderTool, LenientRenderWarnsAboutNamesTheEngineLacks)
{
    TempFolder folder;
    const SRun run = RunTool(folder,
        { kResources + "/midi/c-major-arpeggio.mid", "out.wav", "--lenient", "--set", "NoSuchParameter=1", "--tail", "0" });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("warning: --set: there is no parameter \"NoSuchParameter\""), std::string::npos)
        << run.output;
    EXPECT_TRUE(std::filesystem::exists(folder / "out.wav"));
}

} // namespace
