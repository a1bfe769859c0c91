// The render tool's command line.

#include "basictools/CException.h"
#include "tools/render/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>

using Orvessa::CException;
using Orvessa::RenderTool::CommandLine;
using Orvessa::RenderTool::EWavFormat;
using Orvessa::RenderTool::SCommandLine;

namespace {

TEST(CommandLine, ReadsOptionsInBothSpellingsAndTheTwoFiles)
{
    const SCommandLine line = CommandLine::Parse({ "--rate", "96000", "in.mid", "--block-size=32", "--set", "Mix=1",
        "--set=PlayMode = 8", "--params", "p.params", "--normalised", "--lenient", "--tail", "0.5", "--format", "pcm24",
        "--engine", "/opt/lib.so", "-q", "--seed=4000000000", "out.wav" });
    EXPECT_FALSE(line.help);
    EXPECT_EQ(line.options.midiPath, "in.mid");
    EXPECT_EQ(line.options.outputPath, "out.wav");
    EXPECT_EQ(line.options.sampleRate, 96000.0f);
    EXPECT_EQ(line.options.blockSize, 32u);
    ASSERT_EQ(line.options.sets.size(), 2u);
    EXPECT_EQ(line.options.sets[1].name, "PlayMode");
    EXPECT_EQ(line.options.sets[1].value, 8.0);
    EXPECT_EQ(line.options.paramsPath, "p.params");
    EXPECT_TRUE(line.options.normalised);
    EXPECT_TRUE(line.options.lenient);
    EXPECT_TRUE(line.options.quiet);
    EXPECT_EQ(line.options.tailSeconds, 0.5);
    EXPECT_EQ(line.options.format, EWavFormat::kPcm24);
    EXPECT_EQ(line.options.enginePath, "/opt/lib.so");
    EXPECT_EQ(line.options.seed, 4000000000u);

    const SCommandLine bundled = CommandLine::Parse({ "--bundle", "Tarsyn V4.vst3", "in.mid", "out.wav", "--seed", "3" });
    EXPECT_EQ(bundled.options.bundlePath, "Tarsyn V4.vst3");
    EXPECT_EQ(bundled.options.seed, 3u);

    // "--" ends the options, so a file may begin with "-".
    const SCommandLine dashed = CommandLine::Parse({ "--", "-in.mid", "-out.wav" });
    EXPECT_EQ(dashed.options.midiPath, "-in.mid");
    EXPECT_EQ(dashed.options.format, EWavFormat::kFloat32);
    EXPECT_EQ(dashed.options.sampleRate, 48000.0f);
    EXPECT_EQ(dashed.options.tailSeconds, 2.0);
    EXPECT_FALSE(dashed.options.seed) << "a new seed each run unless one is given";
    EXPECT_TRUE(CommandLine::Parse({ "--help" }).help);
}

TEST(CommandLine, RefusesMalformedCommandLines)
{
    const struct
    {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        { {}, "expected the MIDI file and the WAV file to write, got 0 files" },
        { { "a.mid" }, "got 1 file" },
        { { "a.mid", "b.wav", "c.wav" }, "got 3 files" },
        { { "a.mid", "b.wav", "--rate" }, "--rate needs a value" },
        { { "a.mid", "b.wav", "--rate", "44.1k" }, "--rate expects a number, not \"44.1k\"" },
        { { "a.mid", "b.wav", "--rate", "0" }, "--rate expects a sample rate" },
        { { "a.mid", "b.wav", "--block-size", "0" }, "--block-size expects 1 to 4095 frames" },
        { { "a.mid", "b.wav", "--block-size", "4096" }, "--block-size expects 1 to 4095 frames" },
        { { "a.mid", "b.wav", "--tail", "-1" }, "--tail expects 0 to 3600 seconds" },
        { { "a.mid", "b.wav", "--format", "mp3" }, "--format is float or pcm24" },
        { { "a.mid", "b.wav", "--seed", "-1" }, "--seed expects a number, not \"-1\"" },
        { { "a.mid", "b.wav", "--set", "Mix" }, "--set: expected NAME=VALUE" },
        { { "a.mid", "b.wav", "--lenient=1" }, "--lenient takes no value" },
        { { "a.mid", "b.wav", "--loud" }, "unknown option --loud" },
        // The bundle brings its own description, engine and default preset.
        { { "a.mid", "b.wav", "--bundle", "T.vst3", "--engine", "e.so" }, "--engine cannot be used with --bundle" },
        { { "a.mid", "b.wav", "--bundle", "T.vst3", "--document", "d.xml" }, "--document cannot be used with --bundle" },
        { { "a.mid", "b.wav", "--bundle", "T.vst3", "--params", "p.params" }, "--params cannot be used with --bundle" },
        { { "a.mid", "b.wav", "--bundle=T.vst3", "--lenient" }, "--lenient cannot be used with --bundle" },
        { { "a.mid", "b.wav", "--bundle" }, "--bundle needs a value" },
    };
    for (const auto& test : cases)
    {
        try
        {
            CommandLine::Parse(test.arguments);
            ADD_FAILURE() << test.message << ": accepted";
        }
        catch (const CException& e)
        {
            EXPECT_NE(std::string(e.what()).find(test.message), std::string::npos) << e.what();
        }
    }
}

TEST(CommandLine, DefaultEngineIsFoundFromTheProgramNotTheWorkingDirectory)
{
    const std::filesystem::path path = CommandLine::DefaultEnginePath();
    EXPECT_TRUE(path.is_absolute()) << path;
    // Without --engine the contents description names the library.
    EXPECT_EQ(CommandLine::Parse({ "a.mid", "b.wav" }).options.enginePath, "");
}

} // namespace
