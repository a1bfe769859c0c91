#include "tools/render/CommandLine.h"

#include "basictools/CException.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <utility>

#include <unistd.h>

#ifndef TARSYN_ENGINE_FILE_NAME
#define TARSYN_ENGINE_FILE_NAME "libtarsynvProcessor.so"
#endif

namespace Orvessa::RenderTool {

namespace {

template <typename T>
T ParseNumber(const std::string& option, const std::string& text)
{
    T value {};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        ORV_THROW(option + " expects a number, not \"" + text + "\"");
    return value;
}

std::string ProgramFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

} // namespace

std::string CommandLine::Usage()
{
    return "usage: tarsyn-render [options] INPUT.mid OUTPUT.wav\n"
           "\n"
           "Renders a Standard MIDI File through the plug-in's engine hosting into a WAV file.\n"
           "\n"
           "options:\n"
           "  --bundle PATH        render through the plug-in bundle (a .vst3 folder) as a host loads it,\n"
           "                       with its default preset; --document, --engine and parameters do not\n"
           "                       apply, since the bundle brings its own\n"
           "  --document FILE      contents description (default: \"Tarsyn V4.xml\" of the product's folders)\n"
           "  --engine PATH        engine library instead of the one the description names\n"
           "  --params FILE        named-parameter file: NAME=VALUE lines, # comments; plain values in\n"
           "                       each parameter's own unit (dB, seconds, Hz, item numbers)\n"
           "  --set NAME=VALUE     set one parameter (repeatable; applied after --params)\n"
           "  --normalised         values of --set are normalised 0..1 (--params stays plain)\n"
           "  --lenient            warn about and skip parameter names the plug-in does not have\n"
           "  --rate HZ            sample rate (default 48000)\n"
           "  --block-size N       frames per host block, 1 to 4095 (default 512)\n"
           "  --tail SECONDS       time rendered after the last MIDI event (default 2)\n"
           "  --format float|pcm24 sample format (default float: 32-bit float)\n"
           "  --seed N             fixed seed for the engine's random start values: renders with the\n"
           "                       same seed are equal sample for sample (default: a new one each run)\n"
           "  --quiet              no progress or summary\n"
           "  --help               this text\n"
           "\n"
           "Notes and key pressure reach the engine as MIDI; pitch bend, mod wheel (CC 1), sustain\n"
           "(CC 64) and channel pressure as its host parameters, per channel when MPE is on.\n";
}

std::string CommandLine::DefaultEnginePath()
{
    const std::filesystem::path folder = ProgramFolder();
    const std::filesystem::path beside = folder / TARSYN_ENGINE_FILE_NAME;
    std::error_code error;
#ifdef TARSYN_ENGINE_FROM_TOOL
    // In the build tree the library sits in the engine's own output folder.
    const std::filesystem::path built = (folder / TARSYN_ENGINE_FROM_TOOL).lexically_normal();
    if (!std::filesystem::exists(beside, error) && std::filesystem::exists(built, error))
        return built.string();
#endif
    return beside.string();
}

SCommandLine CommandLine::Parse(const std::vector<std::string>& arguments)
{
    SCommandLine result;
    SRenderOptions& options = result.options;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        std::string argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-')
        {
            files.push_back(argument);
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }
        // "--option=value" and "--option value" are the same.
        std::string inlineValue;
        bool hasInlineValue = false;
        if (const size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos)
        {
            inlineValue = argument.substr(equals + 1);
            argument.erase(equals);
            hasInlineValue = true;
        }
        const auto value = [&]() -> std::string {
            if (hasInlineValue)
                return inlineValue;
            if (i + 1 >= arguments.size())
                ORV_THROW(argument + " needs a value");
            return arguments[++i];
        };
        const auto flag = [&]() {
            if (hasInlineValue)
                ORV_THROW(argument + " takes no value");
        };

        if (argument == "--help" || argument == "-h")
        {
            flag();
            result.help = true;
        }
        else if (argument == "--engine")
            options.enginePath = value();
        else if (argument == "--bundle")
            options.bundlePath = value();
        else if (argument == "--document")
            options.documentPath = value();
        else if (argument == "--params")
            options.paramsPath = value();
        else if (argument == "--set")
            options.sets.push_back(ParameterFile::ParseAssignment(value(), "--set"));
        else if (argument == "--normalised" || argument == "--normalized")
        {
            flag();
            options.normalised = true;
        }
        else if (argument == "--lenient")
        {
            flag();
            options.lenient = true;
        }
        else if (argument == "--quiet" || argument == "-q")
        {
            flag();
            options.quiet = true;
        }
        else if (argument == "--rate")
        {
            const uint32_t rate = ParseNumber<uint32_t>(argument, value());
            if (rate == 0 || rate > 10'000'000)
                ORV_THROW("--rate expects a sample rate in Hz");
            options.sampleRate = static_cast<float>(rate);
        }
        else if (argument == "--block-size")
        {
            options.blockSize = ParseNumber<uint32_t>(argument, value());
            if (options.blockSize == 0 || options.blockSize > 4095)
                ORV_THROW("--block-size expects 1 to 4095 frames");
        }
        else if (argument == "--tail")
        {
            options.tailSeconds = ParseNumber<double>(argument, value());
            if (!(options.tailSeconds >= 0.0 && options.tailSeconds <= 3600.0))
                ORV_THROW("--tail expects 0 to 3600 seconds");
        }
        else if (argument == "--seed")
            options.seed = ParseNumber<uint32_t>(argument, value());
        else if (argument == "--format")
        {
            const std::string format = value();
            if (format == "float")
                options.format = EWavFormat::kFloat32;
            else if (format == "pcm24")
                options.format = EWavFormat::kPcm24;
            else
                ORV_THROW("--format is float or pcm24, not \"" + format + "\"");
        }
        else
            ORV_THROW("unknown option " + argument);
    }
    if (result.help)
        return result;
    if (!options.bundlePath.empty())
    {
        const std::pair<bool, const char*> direct[] = { { !options.enginePath.empty(), "--engine" },
            { !options.documentPath.empty(), "--document" }, { !options.paramsPath.empty(), "--params" },
            { !options.sets.empty(), "--set" }, { options.normalised, "--normalised" }, { options.lenient, "--lenient" } };
        for (const auto& [given, name] : direct)
        {
            if (given)
                ORV_THROW(std::string(name) + " cannot be used with --bundle: the bundle plays its own default preset");
        }
    }
    if (files.size() != 2)
        ORV_THROW("expected the MIDI file and the WAV file to write, got " + std::to_string(files.size())
            + (files.size() == 1 ? " file" : " files"));
    options.midiPath = files[0];
    options.outputPath = files[1];
    return result;
}

} // namespace Orvessa::RenderTool
