#include "tools/render/Renderer.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/resources/Resources.h"
#include "basictools/system/SystemUtils.h"
#include "engine/framework/XorShift32.h"
#include "tools/render/CommandLine.h"
#include "tools/render/NameSuggestions.h"
#include "tools/render/RenderProgress.h"
#include "tools/render/StandardMidiFile.h"
#include "tools/render/UserMessage.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInHandler.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/ParamValueConversion.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/EngineHostController.h"
#include "wrapperlib/src/VST3/HostProcessData.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <optional>
#include <regex>
#include <set>

#include <stdlib.h>

namespace Orvessa::RenderTool {

using namespace Orvessa::WrapperLib;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kDocumentName = "Tarsyn V4.xml";

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

std::vector<std::string> HostNames(const ParameterDescriptors& descriptors)
{
    std::vector<std::string> names;
    for (const ParamDescriptor& d : descriptors.VstDescriptors())
        names.push_back(d.mName);
    for (const ParamDescriptor& d : descriptors.InternalDescriptors())
        names.push_back(d.mName);
    return names;
}

std::string UnknownNameMessage(const SParameterAssignment& assignment, const std::vector<std::string>& names)
{
    std::string message = assignment.origin + ": there is no parameter \"" + assignment.name + "\"";
    const std::vector<std::string> near = NameSuggestions::Find(assignment.name, names);
    if (near.empty())
        return message + " (and none with a similar name)";
    message += "; did you mean ";
    for (size_t i = 0; i < near.size(); ++i)
        message += (i == 0 ? "" : ", ") + std::string("\"") + near[i] + "\"";
    return message + "?";
}

struct SResolved
{
    uint32_t id = 0;
    float normalised = 0.0f;
};

// Every problem is collected, so that one run reports all the names to fix.
std::vector<SResolved> Resolve(const ParameterDescriptors& descriptors, const std::vector<SParameterAssignment>& assignments,
                               std::size_t plainCount, const SRenderOptions& options, std::ostream& diagnostics)
{
    std::vector<SResolved> resolved;
    std::string errors;
    const std::vector<std::string> names = HostNames(descriptors);
    for (std::size_t i = 0; i < assignments.size(); ++i)
    {
        const SParameterAssignment& assignment = assignments[i];
        const std::optional<uint32_t> id = descriptors.FindParamId(assignment.name);
        if (!id)
        {
            if (options.lenient)
                diagnostics << "warning: " << UnknownNameMessage(assignment, names) << "; skipped\n";
            else
                errors += "\n  " + UnknownNameMessage(assignment, names);
            continue;
        }
        const ParamDescriptor& d = descriptors.GetDescriptor(*id);
        if (d.IsDataParameter())
        {
            errors += "\n  " + assignment.origin + ": " + assignment.name + " holds data, not a number";
            continue;
        }
        // The patch file is plain; --set values are normalised with --normalised.
        if (options.normalised && i >= plainCount)
        {
            if (!(assignment.value >= 0.0 && assignment.value <= 1.0))
                errors += "\n  " + assignment.origin + ": " + assignment.name + " = " + Number(assignment.value)
                    + " is not a normalised value (0 to 1)";
            else
                resolved.push_back({ *id, static_cast<float>(assignment.value) });
            continue;
        }
        std::string why;
        const std::optional<float> normalised = PlainToNormalised(d, assignment.value, why);
        if (!normalised)
            errors += "\n  " + assignment.origin + ": " + assignment.name + " = " + Number(assignment.value) + " " + why;
        else
            resolved.push_back({ *id, *normalised });
    }
    if (!errors.empty())
        ORV_THROW("parameters not set:" + errors);
    return resolved;
}

// The wheels, pedal and pressure travel as the host parameters of the VST3 controllers, per
// channel when MPE is on; notes and key pressure as events.
class Controllers
{
public:
    Controllers(const ParameterDescriptors& d, bool mpe) : mMpe(mpe)
    {
        mPitchBend = d.FindParamId("VST3_PitchBend");
        mModWheel = d.FindParamId("VST3_CtrlModWheel");
        mSustain = d.FindParamId("VST3_CtrlSustainOnOff");
        mAfterTouch = d.FindParamId("VST3_AfterTouch");
        for (int channel = 0; channel < 16; ++channel)
        {
            const std::string suffix = std::to_string(channel);
            mChannelBend[channel] = d.FindParamId("MPE_PitchBend_" + suffix);
            mChannelPressure[channel] = d.FindParamId("MPE_Aftertouch_" + suffix);
            mChannelBrightness[channel] = d.FindParamId("MPE_Brightness_" + suffix);
        }
    }

    void Add(const SMidiEvent& event, int32_t offset, HostEventList& events, HostParameterChanges& changes)
    {
        const uint8_t kind = event.status & 0xF0;
        const int channel = event.status & 0x0F;
        const auto point = [&](const std::optional<uint32_t>& id, double value) {
            if (id)
                changes.Add(*id, offset, value);
        };
        switch (kind)
        {
        case 0x80:
        case 0x90:
        case 0xA0: events.AddMidi(event.status, event.data1, event.data2, offset); break;
        case 0xB0:
            if (event.data1 == 1)
                point(mModWheel, event.data2 / 127.0);
            else if (event.data1 == 64)
                point(mSustain, event.data2 / 127.0);
            else if (event.data1 == 74 && mMpe)
                point(mChannelBrightness[channel], event.data2 / 127.0);
            break;
        case 0xD0: point(mMpe ? mChannelPressure[channel] : mAfterTouch, event.data1 / 127.0); break;
        case 0xE0: point(mMpe ? mChannelBend[channel] : mPitchBend, BendToNormalised(event.data1, event.data2)); break;
        default: break;
        }
    }

    // 0x2000, the wheel at rest, is exactly the middle.
    static double BendToNormalised(uint8_t low, uint8_t high)
    {
        const int value = low | (high << 7);
        if (value <= 0x2000)
            return value / 16384.0;
        return 0.5 + (value - 0x2000) / 16382.0;
    }

private:
    bool mMpe;
    std::optional<uint32_t> mPitchBend, mModWheel, mSustain, mAfterTouch;
    std::array<std::optional<uint32_t>, 16> mChannelBend, mChannelPressure, mChannelBrightness;
};

// The contents description: the one given, else the product's own from its folders.
std::string FindDocument(const SRenderOptions& options)
{
    if (!options.documentPath.empty())
    {
        std::error_code error;
        const std::string path = std::filesystem::absolute(options.documentPath, error).lexically_normal().string();
        if (error || !std::filesystem::is_regular_file(path, error))
            ORV_THROW("contents description not found: " + options.documentPath);
        return path;
    }
    std::string found;
    if (!Resources::GetInstance()->FindFile(kDocumentName, found, false, true))
        ORV_THROW(std::string("contents description \"") + kDocumentName + "\" not found in the product's folders");
    return found;
}

// The lines logged as errors while the plug-in starts, for the message of a failed start. The
// logger writes only while its console output is on, and that goes to standard output, which
// the tool keeps for itself meanwhile.
class ErrorLines : public CLog::Output
{
public:
    ErrorLines() : mSavedStdout(std::cout.rdbuf(mDiscarded.rdbuf()))
    {
        mConsole = CLog::GetInstance()->GetConsoleOutput();
        CLog::GetInstance()->SetConsoleOutput(true);
        CLog::GetInstance()->SetOutput(this);
    }
    ~ErrorLines() override
    {
        CLog::GetInstance()->SetOutput(nullptr);
        CLog::GetInstance()->SetConsoleOutput(mConsole);
        std::cout.rdbuf(mSavedStdout);
    }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;
    void WriteLine(const std::string& line) override
    {
        if (line.find("| error") != std::string::npos && mLines.size() < 5)
            mLines.push_back(line.substr(line.rfind(" | ") + 3));
    }
    // The lines without the source locations that exceptions carry: users need the reason only.
    std::string Text() const
    {
        static const std::regex location(R"( ?\([^()]*\.(cpp|h):[0-9]+\))");
        std::string text;
        for (const std::string& line : mLines)
            text += "\n  " + std::regex_replace(line.substr(0, line.find_last_not_of('\n') + 1), location, "");
        return text;
    }

private:
    std::ostringstream mDiscarded;
    std::streambuf* mSavedStdout;
    bool mConsole = false;
    std::vector<std::string> mLines;
};

} // namespace

SRenderSummary Renderer::Run(const SRenderOptions& options, std::ostream& diagnostics)
{
    const Clock::time_point started = Clock::now();

    // Inputs first: a bad MIDI file, patch or output path costs no engine load.
    const StandardMidiFile midi = StandardMidiFile::Load(options.midiPath);
    std::vector<SParameterAssignment> assignments;
    if (!options.paramsPath.empty())
        assignments = ParameterFile::Load(options.paramsPath);
    const std::size_t plainCount = assignments.size();
    assignments.insert(assignments.end(), options.sets.begin(), options.sets.end());
    if (!(options.tailSeconds >= 0.0 && std::isfinite(options.tailSeconds)))
        ORV_THROW("the tail must be a number of seconds, 0 or more");
    if (options.blockSize < 1 || options.blockSize > 4095)
        ORV_THROW("the host block size must be 1 to 4095 frames");
    RenderProgress::CheckOutputPath(options.outputPath);

    // The engine's build folder is among the product's folders of the built tool.
    Resources::GetInstance()->AddNewResourcesPath(GetParentPath(CommandLine::DefaultEnginePath()) + "/");
    const std::string document = FindDocument(options);
    std::optional<std::string> engine;
    if (!options.enginePath.empty())
    {
        std::error_code error;
        engine = std::filesystem::absolute(options.enginePath, error).lexically_normal().string();
        if (error || !std::filesystem::is_regular_file(*engine, error))
            ORV_THROW("engine library not found: " + options.enginePath);
    }
    // Read by the engine as it builds its instances.
    if (options.seed)
        ::setenv(dsp::XorShift32::kFixedSeedVariable, std::to_string(*options.seed).c_str(), 1);
    EngineHostController controller;
    {
        ErrorLines errors;
        if (!controller.Initialize(document, "tarsyn-render", engine))
            ORV_THROW("the plug-in could not host the engine with " + document + errors.Text());
    }
    PlugInHandler* handler = controller.Manager().GetSlotHandler(0);
    ParameterDescriptors& descriptors = controller.Descriptors();
    const std::vector<SResolved> patch = Resolve(descriptors, assignments, plainCount, options, diagnostics);
    for (const SResolved& parameter : patch)
        controller.SetParameterValue(parameter.id, parameter.normalised);
    // The patch goes in as a preset load does, so the modules start from its values.
    controller.Rebind();

    const float rate = options.sampleRate;
    if (!(rate >= handler->GetInfo().minSampleRate && rate <= handler->GetInfo().maxSampleRate))
        ORV_THROW("sample rate " + Number(rate) + " Hz is outside the engine's range, " + Number(handler->GetInfo().minSampleRate)
            + " to " + Number(handler->GetInfo().maxSampleRate) + " Hz");
    controller.SetupProcessing(rate, static_cast<int32_t>(options.blockSize));
    const uint32_t engineBlock = handler->GetEngineBlockSize();
    if (engineBlock == 0)
        ORV_THROW("the engine refused the sample rate " + Number(rate) + " Hz");
    // Whole engine blocks are heard at once; other host sizes one engine block late.
    const uint32_t latency = options.blockSize % engineBlock == 0 ? 0 : engineBlock;
    controller.SetActive(true);

    bool mpe = false;
    if (const std::optional<uint32_t> id = descriptors.FindParamId("MPE_Enabled"))
        mpe = controller.GetParameterValue(*id).value_or(0.0f) >= 0.5f;
    Controllers controllers(descriptors, mpe);

    const uint16_t channels = 2;
    const double endSeconds = midi.LastEventSeconds() + options.tailSeconds;
    if (endSeconds * rate >= static_cast<double>(WavWriter::MaxFrames(options.format, channels)))
        ORV_THROW("the render would last " + RenderProgress::Seconds(endSeconds) + ", too long for a WAV file (4 GiB limit)");
    const uint64_t totalFrames = static_cast<uint64_t>(std::llround(endSeconds * rate));
    if (midi.Events().empty())
        diagnostics << "warning: " << options.midiPath << " holds no notes or controllers; rendering "
                    << RenderProgress::Seconds(options.tailSeconds) << " of silence\n";

    WavWriter wav(options.outputPath, static_cast<uint32_t>(rate), channels, options.format);
    const uint32_t n = options.blockSize;
    std::vector<float> left(n), right(n);
    float* outputs[2] = { left.data(), right.data() };
    Steinberg::Vst::AudioBusBuffers bus {};
    bus.numChannels = 2;
    bus.channelBuffers32 = outputs;
    HostEventList events;
    HostParameterChanges changes;
    Steinberg::Vst::ProcessContext context {};
    context.sampleRate = rate;
    context.state = Steinberg::Vst::ProcessContext::kPlaying | Steinberg::Vst::ProcessContext::kTempoValid
        | Steinberg::Vst::ProcessContext::kProjectTimeMusicValid;
    Steinberg::Vst::ProcessData data {};
    data.processMode = Steinberg::Vst::kOffline;
    data.numSamples = static_cast<Steinberg::int32>(n);
    data.numOutputs = 1;
    data.outputs = &bus;
    data.inputEvents = &events;
    data.inputParameterChanges = &changes;
    data.processContext = &context;

    const std::vector<SMidiEvent>& midiEvents = midi.Events();
    std::size_t next = 0;
    std::vector<float> interleaved(static_cast<size_t>(n) * channels);
    uint64_t written = 0;
    uint64_t sinceDrain = 0;
    RenderProgress progress(diagnostics, options.quiet, endSeconds);
    for (uint64_t blockStart = 0; written < totalFrames; blockStart += n)
    {
        events.Clear();
        changes.Clear();
        while (next < midiEvents.size() && static_cast<uint64_t>(std::llround(midiEvents[next].seconds * rate)) < blockStart + n)
        {
            const int64_t at = std::llround(midiEvents[next].seconds * rate) - static_cast<int64_t>(blockStart);
            controllers.Add(midiEvents[next++], static_cast<int32_t>(std::max<int64_t>(0, at)), events, changes);
        }
        const double blockSeconds = static_cast<double>(blockStart) / rate;
        context.tempo = midi.TempoAt(blockSeconds);
        context.projectTimeMusic = midi.BeatsAt(blockSeconds);
        context.projectTimeSamples = static_cast<Steinberg::int64>(blockStart);
        if (!controller.Process(data))
            ORV_THROW("the engine did not render the block at " + RenderProgress::Seconds(blockSeconds));
        sinceDrain += n;
        if (sinceDrain >= static_cast<uint64_t>(rate * 0.02))
        {
            controller.Idle();
            sinceDrain = 0;
        }
        // The first frames of a late render are the engine block it lags behind.
        const uint64_t skip = blockStart < latency ? std::min<uint64_t>(n, latency - blockStart) : 0;
        const uint64_t frames = std::min<uint64_t>(n - skip, totalFrames - written);
        for (uint64_t i = 0; i < frames; ++i)
        {
            interleaved[i * channels] = left[skip + i];
            interleaved[i * channels + 1] = right[skip + i];
        }
        wav.Write(interleaved.data(), static_cast<uint32_t>(frames));
        written += frames;
        progress.Update(written, totalFrames, blockSeconds);
    }
    controller.SetActive(false);
    controller.Idle();
    progress.Finish();
    wav.Commit();

    SRenderSummary summary;
    summary.frames = wav.FramesWritten();
    summary.sampleRate = static_cast<uint32_t>(rate);
    summary.channels = channels;
    summary.nonFiniteSamples = wav.NonFiniteSamples();
    summary.engineName = handler->GetName();
    summary.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    RenderProgress::WarnNonFinite(diagnostics, summary.nonFiniteSamples);
    return summary;
}

} // namespace Orvessa::RenderTool
