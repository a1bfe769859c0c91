#include "tools/render/Renderer.h"

#include "basictools/CException.h"
#include "tools/render/EngineHost.h"
#include "tools/render/NameSuggestions.h"
#include "tools/render/ParameterRanges.h"
#include "tools/render/StandardMidiFile.h"
#include "tools/render/UserMessage.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

namespace Orvessa::RenderTool {

namespace {

using Clock = std::chrono::steady_clock;

struct SResolvedParameter
{
    uint32_t id = 0;
    float normalised = 0.0f;
};

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f s", seconds);
    return text;
}

std::string UnknownNameMessage(const SParameterAssignment& assignment, const EngineHost& engine)
{
    std::string message = assignment.origin + ": the engine has no parameter \"" + assignment.name + "\"";
    const std::vector<std::string> near = NameSuggestions::Find(assignment.name, engine.ParameterNames());
    if (near.empty())
        return message + " (and none with a similar name)";
    message += "; did you mean ";
    for (size_t i = 0; i < near.size(); ++i)
        message += (i == 0 ? "" : ", ") + std::string("\"") + near[i] + "\"";
    return message + "?";
}

// Every problem is collected, so that one run reports all the names to fix.
std::vector<SResolvedParameter> ResolveParameters(const EngineHost& engine,
    const std::vector<SParameterAssignment>& assignments, const SRenderOptions& options, std::ostream& diagnostics)
{
    std::vector<SResolvedParameter> resolved;
    std::string errors;
    for (const SParameterAssignment& assignment : assignments)
    {
        const std::optional<uint32_t> id = engine.FindParameter(assignment.name);
        if (!id)
        {
            if (options.lenient)
                diagnostics << "warning: " << UnknownNameMessage(assignment, engine) << "; skipped\n";
            else
                errors += "\n  " + UnknownNameMessage(assignment, engine);
            continue;
        }
        try
        {
            float normalised = 0.0f;
            if (options.normalised)
            {
                if (!(assignment.value >= 0.0 && assignment.value <= 1.0))
                    ORV_THROW(assignment.name + " = " + Number(assignment.value)
                        + " is not a normalised value (0 to 1)");
                normalised = static_cast<float>(assignment.value);
            }
            else
            {
                const SParameterRange* range = ParameterRanges::Find(assignment.name);
                if (range == nullptr)
                    ORV_THROW("the plain range of " + assignment.name
                        + " is not known to this tool; give normalised values with --normalised");
                normalised = ParameterRanges::ToNormalised(assignment.name, *range, assignment.value);
            }
            resolved.push_back({ *id, normalised });
        }
        catch (const CException& e)
        {
            errors += "\n  " + assignment.origin + ": " + UserMessage(e);
        }
    }
    if (!errors.empty())
        ORV_THROW("parameters not set:" + errors);
    return resolved;
}

// The plug-in hands the pitch wheel, mod wheel, sustain pedal and pressure to the engine as
// parameter changes, and the per-channel expression of MPE likewise; only notes and key pressure
// travel as MIDI messages.
class ControllerBindings
{
public:
    ControllerBindings(EngineHost& engine, std::ostream& diagnostics) : mEngine(engine), mDiagnostics(diagnostics)
    {
        mPitchBend = engine.FindParameter("VST3_PitchBend");
        mModWheel = engine.FindParameter("VST3_CtrlModWheel");
        mSustain = engine.FindParameter("VST3_CtrlSustainOnOff");
        mAfterTouch = engine.FindParameter("VST3_AfterTouch");
        for (int channel = 0; channel < 16; ++channel)
        {
            const std::string suffix = std::to_string(channel);
            mChannelBend[channel] = engine.FindParameter("MPE_PitchBend_" + suffix);
            mChannelPressure[channel] = engine.FindParameter("MPE_Aftertouch_" + suffix);
            mChannelBrightness[channel] = engine.FindParameter("MPE_Brightness_" + suffix);
        }
        if (const std::optional<uint32_t> mpe = engine.FindParameter("MPE_Enabled"))
            mMpe = engine.GetParameter(*mpe).value_or(0.0f) >= 0.5f;
    }

    void Queue(const SMidiEvent& event)
    {
        const uint8_t kind = event.status & 0xF0;
        const int channel = event.status & 0x0F;
        const float value7 = static_cast<float>(event.data1) / 127.0f;
        switch (kind)
        {
        case 0x80:
        case 0x90:
        case 0xA0: mEngine.QueueMidi(event.status, event.data1, event.data2); break;
        case 0xB0:
        {
            const float controller = static_cast<float>(event.data2) / 127.0f;
            if (event.data1 == 1)
                Set(mModWheel, controller, "VST3_CtrlModWheel", "the mod wheel");
            else if (event.data1 == 64)
                Set(mSustain, controller, "VST3_CtrlSustainOnOff", "the sustain pedal");
            else if (event.data1 == 74 && mMpe)
                Set(mChannelBrightness[channel], controller, "MPE_Brightness_" + std::to_string(channel), "MPE slide");
            break;
        }
        case 0xD0:
            if (mMpe)
                Set(mChannelPressure[channel], value7, "MPE_Aftertouch_" + std::to_string(channel), "MPE pressure");
            else
                Set(mAfterTouch, value7, "VST3_AfterTouch", "channel pressure");
            break;
        case 0xE0:
        {
            const float bend = BendToNormalised(event.data1, event.data2);
            if (mMpe)
                Set(mChannelBend[channel], bend, "MPE_PitchBend_" + std::to_string(channel), "MPE pitch bend");
            else
                Set(mPitchBend, bend, "VST3_PitchBend", "pitch bend");
            break;
        }
        default: break; // program changes have no meaning for the engine
        }
    }

    // 0x2000, the wheel at rest, is exactly the middle.
    static float BendToNormalised(uint8_t low, uint8_t high)
    {
        const int value = low | (high << 7);
        if (value <= 0x2000)
            return static_cast<float>(value) / 16384.0f;
        return 0.5f + static_cast<float>(value - 0x2000) / 16382.0f;
    }

private:
    void Set(const std::optional<uint32_t>& id, float value, const std::string& name, const char* what)
    {
        if (id)
        {
            mEngine.QueueParameter(*id, value);
            return;
        }
        if (mWarned.insert(name).second)
            mDiagnostics << "warning: the engine has no parameter \"" << name << "\"; " << what << " is ignored\n";
    }

    EngineHost& mEngine;
    std::ostream& mDiagnostics;
    std::optional<uint32_t> mPitchBend, mModWheel, mSustain, mAfterTouch;
    std::array<std::optional<uint32_t>, 16> mChannelBend, mChannelPressure, mChannelBrightness;
    bool mMpe = false;
    std::set<std::string> mWarned;
};

void CheckOutputPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path target(path);
    if (std::filesystem::is_directory(target, error))
        ORV_THROW(path + " is a folder; give the WAV file's name");
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    if (!std::filesystem::is_directory(folder, error))
        ORV_THROW("the output folder " + folder.string() + " does not exist");
}

} // namespace

SRenderSummary Renderer::Run(const SRenderOptions& options, std::ostream& diagnostics)
{
    const Clock::time_point started = Clock::now();

    // Inputs first: a bad MIDI file, patch or output path costs no engine load.
    const StandardMidiFile midi = StandardMidiFile::Load(options.midiPath);
    std::vector<SParameterAssignment> assignments;
    if (!options.paramsPath.empty())
        assignments = ParameterFile::Load(options.paramsPath);
    assignments.insert(assignments.end(), options.sets.begin(), options.sets.end());
    if (!(options.tailSeconds >= 0.0 && std::isfinite(options.tailSeconds)))
        ORV_THROW("the tail must be a number of seconds, 0 or more");
    CheckOutputPath(options.outputPath);

    EngineHost engine(options.enginePath, [&diagnostics](const std::string& text, int32_t severity) {
        diagnostics << "engine " << (severity == Processor::kSeverityError ? "error" : "message") << ": " << text << '\n';
    });
    engine.Prepare(options.sampleRate);
    const uint32_t blockFrames = options.blockSize != 0 ? options.blockSize : engine.BlockSize();
    if (blockFrames % 4 != 0 || blockFrames > engine.BlockSize())
        ORV_THROW("block size " + std::to_string(blockFrames) + " is not usable: the engine takes multiples of 4 frames up to "
            + std::to_string(engine.BlockSize()) + " at this sample rate");
    const std::vector<SResolvedParameter> patch = ResolveParameters(engine, assignments, options, diagnostics);

    const double rate = options.sampleRate;
    const uint16_t channels = static_cast<uint16_t>(engine.OutputCount());
    const double endSeconds = midi.LastEventSeconds() + options.tailSeconds;
    if (endSeconds * rate >= static_cast<double>(WavWriter::MaxFrames(options.format, channels)))
        ORV_THROW("the render would last " + Seconds(endSeconds) + ", too long for a WAV file (4 GiB limit)");
    const uint64_t totalFrames = static_cast<uint64_t>(std::llround(endSeconds * rate));
    if (midi.Events().empty())
        diagnostics << "warning: " << options.midiPath << " holds no notes or controllers; rendering "
                    << Seconds(options.tailSeconds) << " of silence\n";

    WavWriter wav(options.outputPath, static_cast<uint32_t>(options.sampleRate), channels, options.format);

    // The patch goes in as a preset load does, so the modules start from its values.
    const std::optional<uint32_t> loading = engine.FindParameter("PresetLoading");
    if (loading)
        engine.SetParameterNow(*loading, 1.0f);
    for (const SResolvedParameter& parameter : patch)
        engine.SetParameterNow(parameter.id, parameter.normalised);
    if (loading)
        engine.SetParameterNow(*loading, 0.0f);
    ControllerBindings controllers(engine, diagnostics);

    const std::vector<SMidiEvent>& events = midi.Events();
    size_t nextEvent = 0;
    std::vector<float> interleaved(static_cast<size_t>(blockFrames) * channels);
    Clock::time_point lastProgress = Clock::now();
    bool progressShown = false;
    for (uint64_t blockStart = 0; blockStart < totalFrames; blockStart += blockFrames)
    {
        // Events land on the block that holds their frame.
        const uint64_t blockEnd = blockStart + blockFrames;
        while (nextEvent < events.size() && std::llround(events[nextEvent].seconds * rate) < static_cast<int64_t>(blockEnd))
            controllers.Queue(events[nextEvent++]);
        const double blockSeconds = static_cast<double>(blockStart) / rate;
        engine.Process(blockFrames, static_cast<float>(midi.TempoAt(blockSeconds)),
            static_cast<float>(midi.BeatsAt(blockSeconds)));

        const uint32_t frames = static_cast<uint32_t>(std::min<uint64_t>(blockFrames, totalFrames - blockStart));
        for (uint32_t channel = 0; channel < channels; ++channel)
        {
            const float* samples = engine.Output(channel);
            for (uint32_t i = 0; i < frames; ++i)
                interleaved[size_t { i } * channels + channel] = samples[i];
        }
        wav.Write(interleaved.data(), frames);

        const Clock::time_point now = Clock::now();
        if (!options.quiet && now - lastProgress >= std::chrono::seconds(1))
        {
            lastProgress = now;
            progressShown = true;
            char line[96];
            std::snprintf(line, sizeof(line), "\rrendering %3.0f%% (%s of %s)", 100.0 * blockEnd / totalFrames,
                Seconds(blockSeconds).c_str(), Seconds(endSeconds).c_str());
            diagnostics << line << std::flush;
        }
    }
    if (progressShown)
        diagnostics << '\n';
    wav.Commit();

    SRenderSummary summary;
    summary.frames = wav.FramesWritten();
    summary.sampleRate = static_cast<uint32_t>(options.sampleRate);
    summary.channels = channels;
    summary.nonFiniteSamples = wav.NonFiniteSamples();
    summary.engineName = engine.EngineName();
    summary.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (summary.nonFiniteSamples != 0)
        diagnostics << "warning: the engine produced " << summary.nonFiniteSamples
                    << " samples that are not finite numbers; they were written as 0\n";
    return summary;
}

} // namespace Orvessa::RenderTool
