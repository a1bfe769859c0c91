#include "tools/render/BundleRenderer.h"

#include "basictools/CException.h"
#include "engine/framework/XorShift32.h"
#include "tools/render/RenderProgress.h"
#include "tools/render/StandardMidiFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

namespace Orvessa::RenderTool {

namespace {

std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// The MIDI file's channel messages, every track merged, timed in seconds, and its tempo map.
class MidiInput
{
public:
    explicit MidiInput(const std::string& path)
    {
        const std::vector<uint8_t> bytes = StandardMidiFile::ReadBytes(path);
        juce::MemoryInputStream stream(bytes.data(), bytes.size(), false);
        juce::MidiFile file;
        // Notes left sounding at the end stay so: the file's own length is kept.
        if (!file.readFrom(stream, false))
            ORV_THROW(path + ": not a Standard MIDI File");
        file.convertTimestampTicksToSeconds();
        for (int track = 0; track < file.getNumTracks(); ++track)
            mEvents.addSequence(*file.getTrack(track), 0.0);
        for (int i = mEvents.getNumEvents(); --i >= 0;)
        {
            if (mEvents.getEventPointer(i)->message.getChannel() == 0)
                mEvents.deleteEvent(i, false);
        }
        // Files timed in SMPTE frames keep their clock whatever tempo they announce.
        if (file.getTimeFormat() > 0)
        {
            juce::MidiMessageSequence tempos;
            file.findAllTempoEvents(tempos);
            for (const juce::MidiMessageSequence::MidiEventHolder* event : tempos)
            {
                const double seconds = event->message.getTimeStamp();
                const STempo& last = mTempos.back();
                const double beats = last.beats + (seconds - last.seconds) / last.secondsPerQuarter;
                const double secondsPerQuarter = event->message.getTempoSecondsPerQuarterNote();
                if (secondsPerQuarter > 0.0)
                    mTempos.push_back({ seconds, beats, secondsPerQuarter });
            }
        }
    }

    const juce::MidiMessageSequence& Events() const { return mEvents; }
    double LastEventSeconds() const { return mEvents.getNumEvents() == 0 ? 0.0 : mEvents.getEndTime(); }

    // The tempo in beats per minute and the quarter notes elapsed at a time.
    void At(double seconds, double& bpm, double& beats) const
    {
        const auto after = std::upper_bound(mTempos.begin(), mTempos.end(), seconds,
            [](double time, const STempo& tempo) { return time < tempo.seconds; });
        const STempo& tempo = *std::prev(after);
        bpm = 60.0 / tempo.secondsPerQuarter;
        beats = tempo.beats + (seconds - tempo.seconds) / tempo.secondsPerQuarter;
    }

private:
    struct STempo
    {
        double seconds;
        double beats;
        double secondsPerQuarter;
    };

    juce::MidiMessageSequence mEvents;
    std::vector<STempo> mTempos { { 0.0, 0.0, 0.5 } }; // 120 beats per minute until told otherwise
};

// The host's transport: playing through the file from its start, at the file's tempo.
class FileTransport : public juce::AudioPlayHead
{
public:
    FileTransport(const MidiInput& midi, double rate) : mMidi(midi), mRate(rate) {}

    void MoveTo(int64_t frame) { mFrame = frame; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        const double seconds = static_cast<double>(mFrame) / mRate;
        double bpm = 0.0, beats = 0.0;
        mMidi.At(seconds, bpm, beats);
        PositionInfo position;
        position.setIsPlaying(true);
        position.setTimeInSamples(mFrame);
        position.setTimeInSeconds(seconds);
        position.setBpm(bpm);
        position.setPpqPosition(beats);
        return position;
    }

private:
    const MidiInput& mMidi;
    double mRate;
    int64_t mFrame = 0;
};

// The bundle's first instrument, opened the way a host opens it.
std::unique_ptr<juce::AudioPluginInstance> OpenBundle(juce::VST3PluginFormat& format, const std::string& bundle,
                                                      double rate, int blockSize)
{
    std::error_code error;
    if (!std::filesystem::is_directory(bundle, error))
        ORV_THROW("plug-in bundle not found: " + bundle);
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle);
    const auto instrument = std::find_if(found.begin(), found.end(), [](const juce::PluginDescription* d) { return d->isInstrument; });
    if (instrument == found.end())
        ORV_THROW(bundle + " holds no VST3 instrument");
    juce::String why;
    std::unique_ptr<juce::AudioPluginInstance> instance = format.createInstanceFromDescription(**instrument, rate, blockSize, why);
    if (instance == nullptr)
        ORV_THROW("the plug-in in " + bundle + " could not be opened: " + why.toStdString());
    return instance;
}

// The WAV file, written beside its target under a hidden name and moved into place only once it
// is complete.
class WavOutput
{
public:
    WavOutput(const std::string& path, double rate, EWavFormat format)
        : mPath(path), mTemporary(juce::File(AbsolutePath(path)), juce::TemporaryFile::useHiddenFile)
    {
        std::unique_ptr<juce::FileOutputStream> stream = mTemporary.getFile().createOutputStream();
        if (stream == nullptr || stream->failedToOpen())
            ORV_THROW("cannot create a file in " + mTemporary.getFile().getParentDirectory().getFullPathName().toStdString());
        mStream = stream.get();
        juce::WavAudioFormat wav;
        mWriter.reset(wav.createWriterFor(stream.get(), rate, 2, format == EWavFormat::kFloat32 ? 32 : 24, {}, 0));
        if (mWriter == nullptr)
            ORV_THROW("a WAV file cannot hold " + std::to_string(static_cast<int>(rate)) + " Hz audio");
        stream.release(); // the writer owns it now
    }

    void Write(const juce::AudioBuffer<float>& frames, int count)
    {
        if (!mWriter->writeFromAudioSampleBuffer(frames, 0, count) || mStream->getStatus().failed())
            ORV_THROW("writing " + Temporary() + " failed" + Reason());
    }

    void Commit()
    {
        const bool headerWritten = mWriter->flush();
        mStream->flush();
        if (!headerWritten || mStream->getStatus().failed())
            ORV_THROW("cannot complete " + Temporary() + Reason());
        mWriter.reset();
        if (!mTemporary.overwriteTargetFileWithTemporary())
            ORV_THROW("cannot rename " + Temporary() + " to " + mPath);
    }

private:
    std::string Temporary() const { return mTemporary.getFile().getFullPathName().toStdString(); }
    std::string Reason() const
    {
        const juce::String reason = mStream->getStatus().getErrorMessage();
        return reason.isEmpty() ? std::string() : ": " + reason.toStdString();
    }

    std::string mPath;
    // Declared first, so it outlives the writer and removes an unfinished file.
    juce::TemporaryFile mTemporary;
    juce::FileOutputStream* mStream = nullptr;
    std::unique_ptr<juce::AudioFormatWriter> mWriter;
};

} // namespace

SRenderSummary BundleRenderer::Run(const SRenderOptions& options, std::ostream& diagnostics)
{
    const auto started = std::chrono::steady_clock::now();

    // Inputs first: a bad MIDI file or output path costs no plug-in load.
    const MidiInput midi(options.midiPath);
    if (!(options.tailSeconds >= 0.0 && std::isfinite(options.tailSeconds)))
        ORV_THROW("the tail must be a number of seconds, 0 or more");
    if (options.blockSize < 1 || options.blockSize > 4095)
        ORV_THROW("the host block size must be 1 to 4095 frames");
    RenderProgress::CheckOutputPath(options.outputPath);

    // Read by the engine as it builds its instances.
    if (options.seed)
        ::setenv(dsp::XorShift32::kFixedSeedVariable, std::to_string(*options.seed).c_str(), 1);

    const juce::ScopedJuceInitialiser_GUI framework;
    juce::VST3PluginFormat format;
    const double rate = options.sampleRate;
    const int n = static_cast<int>(options.blockSize);
    FileTransport transport(midi, rate);
    std::unique_ptr<juce::AudioPluginInstance> plugin = OpenBundle(format, AbsolutePath(options.bundlePath), rate, n);
    plugin->setPlayHead(&transport);
    plugin->setNonRealtime(true);
    plugin->prepareToPlay(rate, n);
    // What the plug-in reports it lags behind is cut from the start, so the file lines up with the MIDI.
    const uint64_t latency = static_cast<uint64_t>(std::max(0, plugin->getLatencySamples()));
    const int pluginChannels = std::max(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    if (plugin->getTotalNumOutputChannels() < 1)
        ORV_THROW("the plug-in in " + options.bundlePath + " has no audio output");

    const double endSeconds = midi.LastEventSeconds() + options.tailSeconds;
    const uint64_t totalFrames = static_cast<uint64_t>(std::llround(endSeconds * rate));
    if (midi.Events().getNumEvents() == 0)
        diagnostics << "warning: " << options.midiPath << " holds no notes or controllers; rendering "
                    << RenderProgress::Seconds(options.tailSeconds) << " of silence\n";

    WavOutput wav(options.outputPath, rate, options.format);
    juce::AudioBuffer<float> buffer(pluginChannels, n);
    juce::AudioBuffer<float> stereo(2, n);
    juce::MidiBuffer events;
    const juce::MidiMessageSequence& sequence = midi.Events();
    int next = 0;
    uint64_t written = 0;
    uint64_t nonFinite = 0;
    RenderProgress progress(diagnostics, options.quiet, endSeconds);
    for (uint64_t blockStart = 0; written < totalFrames; blockStart += static_cast<uint64_t>(n))
    {
        events.clear();
        for (; next < sequence.getNumEvents(); ++next)
        {
            const juce::MidiMessage& message = sequence.getEventPointer(next)->message;
            const int64_t frame = std::llround(message.getTimeStamp() * rate);
            if (frame >= static_cast<int64_t>(blockStart) + n)
                break;
            events.addEvent(message, static_cast<int>(std::max<int64_t>(0, frame - static_cast<int64_t>(blockStart))));
        }
        transport.MoveTo(static_cast<int64_t>(blockStart));
        buffer.clear();
        plugin->processBlock(buffer, events);

        const uint64_t skip = blockStart < latency ? std::min<uint64_t>(static_cast<uint64_t>(n), latency - blockStart) : 0;
        const int frames = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(n) - skip, totalFrames - written));
        for (int channel = 0; channel < 2; ++channel)
        {
            // A mono plug-in is heard on both sides.
            const float* from = buffer.getReadPointer(std::min(channel, plugin->getTotalNumOutputChannels() - 1)) + skip;
            float* to = stereo.getWritePointer(channel);
            for (int i = 0; i < frames; ++i)
            {
                to[i] = std::isfinite(from[i]) ? from[i] : 0.0f;
                nonFinite += std::isfinite(from[i]) ? 0 : 1;
            }
        }
        wav.Write(stereo, frames);
        written += static_cast<uint64_t>(frames);
        progress.Update(written, totalFrames, static_cast<double>(blockStart) / rate);
    }
    plugin->releaseResources();
    SRenderSummary summary;
    summary.engineName = plugin->getName().toStdString();
    plugin.reset();
    progress.Finish();
    wav.Commit();

    summary.frames = written;
    summary.sampleRate = static_cast<uint32_t>(rate);
    summary.channels = 2;
    summary.nonFiniteSamples = nonFinite;
    summary.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    RenderProgress::WarnNonFinite(diagnostics, nonFinite);
    return summary;
}

} // namespace Orvessa::RenderTool
