// tarsyn-render through the built plug-in bundle, loaded by JUCE's own VST3 hosting: the WAV files
// it writes with the plug-in's default preset, and the failures it reports.

#include "support/TempFolder.h"
#include "tools/ToolRun.h"
#include "tools/render/StandardMidiFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using Orvessa::RenderTool::StandardMidiFile;
using TestSupport::ReadWholeFile;
using TestSupport::TempFolder;
using ToolRun::FolderEntries;
using ToolRun::RunTool;
using ToolRun::SRun;
using ToolRun::WriteNotes;

namespace {

const std::string kBundle = TARSYN_BUNDLE_DIR;
const std::string kArpeggio = std::string(TARSYN_RESOURCES_DIR) + "/midi/c-major-arpeggio.mid";

struct SWav
{
    double rate = 0.0;
    unsigned bits = 0;
    bool floatingPoint = false;
    std::vector<float> left, right;
};

// Read back with JUCE's WAV reader.
SWav ReadWav(const std::string& path)
{
    SWav wav;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(new juce::FileInputStream(juce::File(path)), true));
    if (reader == nullptr || reader->numChannels != 2)
        return wav;
    wav.rate = reader->sampleRate;
    wav.bits = reader->bitsPerSample;
    wav.floatingPoint = reader->usesFloatingPointData;
    juce::AudioBuffer<float> samples(2, static_cast<int>(reader->lengthInSamples));
    reader->read(&samples, 0, samples.getNumSamples(), 0, true, true);
    wav.left.assign(samples.getReadPointer(0), samples.getReadPointer(0) + samples.getNumSamples());
    wav.right.assign(samples.getReadPointer(1), samples.getReadPointer(1) + samples.getNumSamples());
    return wav;
}

// The time of the first note-on of a MIDI file, read by the tool's own reader.
double FirstNoteSeconds(const std::string& midi)
{
    const StandardMidiFile file = StandardMidiFile::Load(midi);
    for (const auto& event : file.Events())
    {
        if ((event.status & 0xF0) == 0x90 && event.data2 > 0)
            return event.seconds;
    }
    return -1.0;
}

// Renders `midi` through the bundle into `folder`/out.wav, with a fixed seed and half a second of tail.
SWav RenderThroughBundle(const TempFolder& folder, const std::string& midi, const std::vector<std::string>& options = {})
{
    std::vector<std::string> arguments = { "--bundle", kBundle, midi, "out.wav", "--tail", "0.5", "--seed", "5" };
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<std::string> entries = FolderEntries(folder.Path());
    entries.push_back("out.wav");
    std::sort(entries.begin(), entries.end());
    const SRun run = RunTool(folder, arguments);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("wrote out.wav"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("rendered by Tarsyn V4"), std::string::npos) << run.output;
    EXPECT_EQ(FolderEntries(folder.Path()), entries) << "no temporary file is left";
    SWav wav = ReadWav(folder / "out.wav");
    std::filesystem::remove(folder / "out.wav");
    EXPECT_EQ(wav.left.size(), static_cast<size_t>(std::llround((StandardMidiFile::Load(midi).LastEventSeconds() + 0.5) * wav.rate)));
    for (size_t i = 0; i < wav.left.size(); ++i)
    {
        if (!std::isfinite(wav.left[i]) || !std::isfinite(wav.right[i]))
        {
            ADD_FAILURE() << "frame " << i << " is not finite";
            break;
        }
    }
    return wav;
}

TEST(BundleRender, WritesTheRatesAndFormatsAskedFor)
{
    TempFolder folder;
    const std::string notes = WriteNotes(folder, "notes.mid", { { 11, 250, 57 }, { 123, 300, 64 } });
    const struct
    {
        std::string rate;
        std::string blockSize;
        std::string format;
        unsigned bits;
    } cases[] = {
        { "44100", "37", "pcm24", 24 },
        { "96000", "4095", "float", 32 },
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.rate + " Hz, blocks of " + test.blockSize + ", " + test.format);
        const SWav wav = RenderThroughBundle(folder, notes, { "--rate", test.rate, "--block-size", test.blockSize, "--format", test.format });
        EXPECT_EQ(wav.rate, std::stod(test.rate));
        EXPECT_EQ(wav.bits, test.bits);
        EXPECT_EQ(wav.floatingPoint, test.format == "float");
    }
}

// Heard from the first note on, lined up with it (within an engine block of a millisecond), and
// well clear of clipping: the shipped file as make run renders it, and two notes from a quarter
// of a second on in odd host blocks.
TEST(BundleRender, PlaysTheNotesFromTheirPlaceOn)
{
    TempFolder folder;
    const std::string notes = WriteNotes(folder, "notes.mid", { { 240, 700, 57 }, { 480, 960, 64 } });
    const struct
    {
        std::string midi;
        std::vector<std::string> options;
    } cases[] = {
        { kArpeggio, {} },
        { notes, { "--rate", "44100", "--block-size", "37" } },
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.midi);
        const SWav wav = RenderThroughBundle(folder, test.midi, test.options);
        double peak = 0.0;
        size_t onset = wav.left.size();
        for (size_t i = 0; i < wav.left.size(); ++i)
        {
            const double level = std::max(std::fabs(wav.left[i]), std::fabs(wav.right[i]));
            peak = std::max(peak, level);
            if (level > 1e-3 && onset == wav.left.size())
                onset = i;
        }
        EXPECT_GT(peak, 0.05);
        EXPECT_LT(peak, 0.99);
        EXPECT_NEAR(static_cast<double>(onset) / wav.rate, FirstNoteSeconds(test.midi), 0.002);
    }
}

TEST(BundleRender, FailuresSayWhyAndLeaveTheOutputAsItWas)
{
    TempFolder folder;
    const std::string notMidi = folder.Write("inputs/notes.mid", "a text file, not MIDI");
    const std::string notBundle = folder.MakeFolder("inputs/Empty.vst3");
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
        rlim_t fileSizeLimit = 0;
    } cases[] = {
        { { "--bundle", folder / "inputs/Missing.vst3", kArpeggio, "out.wav" }, 1, "plug-in bundle not found" },
        { { "--bundle", notBundle, kArpeggio, "out.wav" }, 1, notBundle + " holds no VST3 instrument" },
        { { "--bundle", kBundle, folder / "inputs/missing.mid", "out.wav" }, 1, "missing.mid: no such MIDI file" },
        { { "--bundle", kBundle, notMidi, "out.wav" }, 1, notMidi + ": not a Standard MIDI File" },
        { { "--bundle", kBundle, kArpeggio, "missing-folder/out.wav" }, 1, "output folder missing-folder does not exist" },
        { { "--bundle", kBundle, kArpeggio, "inputs" }, 1, "inputs is a folder" },
        { { "--bundle", kBundle, "--set", "Synth_Master_Volume=-6", kArpeggio, "out.wav" }, 2,
            "--set cannot be used with --bundle" },
        // The disk fills up in the middle of the render.
        { { "--bundle", kBundle, kArpeggio, "out.wav" }, 1, "writing " + folder.Path() + "/.out_temp", 64 * 1024 },
    };
    const std::string previous = folder.Write("out.wav", "an earlier render");
    for (const auto& test : cases)
    {
        const SRun run = RunTool(folder, test.arguments, test.fileSizeLimit);
        EXPECT_EQ(run.exitCode, test.exitCode) << test.message << "\n" << run.output;
        EXPECT_NE(run.output.find(test.message), std::string::npos) << run.output;
        // JUCE's own debugging lines may come before it.
        const std::string toolLine = run.output.substr(run.output.rfind("tarsyn-render: ") + 1);
        EXPECT_EQ(toolLine.find(".cpp:"), std::string::npos) << "no source locations for users: " << run.output;
        EXPECT_EQ(ReadWholeFile(previous), "an earlier render") << test.message;
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string> { "inputs", "out.wav" })) << test.message;
    }
}

} // namespace
