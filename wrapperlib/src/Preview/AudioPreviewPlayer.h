#pragma once
// Plays a recorded demonstration of a preset, streamed from a URL, over the plug-in's main output.
// Each stream is read on a thread of its own into a lock-free ring, so the audio thread only
// copies out of the ring and fades: it never waits for the network, a lock or the heap.

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Orvessa::WrapperLib {

class AudioPreviewPlayer
{
public:
    // Streams are read with `format`; MP3 when none is given.
    explicit AudioPreviewPlayer(std::unique_ptr<juce::AudioFormat> format = nullptr);
    ~AudioPreviewPlayer();
    AudioPreviewPlayer(const AudioPreviewPlayer&) = delete;
    AudioPreviewPlayer& operator=(const AudioPreviewPlayer&) = delete;

    // Message thread. A new address restarts a preview that is playing.
    void SetUrl(const std::string& url);
    // Message thread: opens the stored address and asks the audio thread to fade it in, or asks
    // for a fade-out (also when the stream cannot be opened or read).
    void Start(bool play);
    // Message thread, processing stopped. Streams always play at 48 kHz of output.
    void Prepare(int32_t maxBlockSize);
    // Audio thread: adds the stream to `outputs` (two or more channels: left and right; one
    // channel: their sum, halved).
    void Render(float* const* outputs, int32_t channels, int32_t samples);
    // Message thread, every 50 ms while a preview lives: frees retired streams. False once the
    // preview has faded out and is freed, with nothing started since.
    bool Housekeeping();

    const std::string& GetUrl() const { return mUrl; }
    bool IsPlaying() const { return mPlaying.load(); }
    float GetGain() const { return mGain; }
    bool HasActiveStream() const { return mActive != nullptr; }
    bool HasIncomingStream() const { return mIncoming != nullptr; }

    static constexpr double kSampleRate = 48000.0;
    static constexpr double kRampSeconds = 0.0005;
    static constexpr int kBufferedFrames = 100000;

private:
    class Stream;

    void SetGainTarget(float target);
    void StepGain();

    // The start request: the audio thread takes a requested stream over while the message
    // thread waits, so neither frees what the other is using.
    enum EStart : int32_t
    {
        kNoStart = 0,
        kStartRequested = 1,
        kStartTaking = 2,
    };
    void WithdrawStartRequest();

    // Each stream reads on a thread of its own, which goes with it.
    std::unique_ptr<Stream> mActive;
    std::unique_ptr<Stream> mIncoming;
    // A stream that faded out, moved here by the audio thread for the message thread to free.
    std::unique_ptr<Stream> mRetired;
    std::atomic<int32_t> mStart { kNoStart };
    std::atomic<bool> mPlaying { false };
    std::atomic<bool> mStopRequested { false };
    // Set with a stream in the retired place; cleared when it is freed.
    std::atomic<bool> mFinished { false };
    juce::AudioBuffer<float> mRenderBuffer;
    std::unique_ptr<juce::AudioFormat> mFormat;
    std::string mUrl;
    // A linear ramp of one step per block.
    float mGain = 0.0f;
    float mGainTarget = 0.0f;
    int32_t mStepsLeft = 0;
    float mStep = 0.0f;
    int32_t mStepsPerRamp = 0;
    int32_t mBlockSize = 0;
    double mSampleRate = 0.0;
};

} // namespace Orvessa::WrapperLib
