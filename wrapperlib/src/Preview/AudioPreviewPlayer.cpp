// The MP3 reader is compiled into the framework library but declared only where asked for.
#define JUCE_USE_MP3AUDIOFORMAT 1
#include "wrapperlib/src/Preview/AudioPreviewPlayer.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace Orvessa::WrapperLib {

using LogText::Log;

// Keeps a ring of decoded stereo frames topped up from its reader, on its own thread.
class AudioPreviewPlayer::Stream : private juce::TimeSliceClient
{
public:
    explicit Stream(std::unique_ptr<juce::AudioFormatReader> reader)
        : mReader(std::move(reader)), mThread("Streaming Thread"), mFifo(kBufferedFrames), mRing(2, kBufferedFrames)
    {
        // Filled before the audio thread ever sees it, so a preview starts without a gap.
        Fill();
        mThread.addTimeSliceClient(this);
        mThread.startThread();
    }
    ~Stream() override
    {
        mThread.removeTimeSliceClient(this);
        mThread.stopThread(-1);
    }

    // Audio thread: the next frames into `out`, silence past what is buffered.
    void Pull(juce::AudioBuffer<float>& out, int frames)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        mFifo.prepareToRead(frames, start1, size1, start2, size2);
        for (int channel = 0; channel < 2; ++channel)
        {
            out.copyFrom(channel, 0, mRing, channel, start1, size1);
            if (size2 > 0)
                out.copyFrom(channel, size1, mRing, channel, start2, size2);
        }
        const int read = size1 + size2;
        mFifo.finishedRead(read);
        if (read < frames)
            out.clear(read, frames - read);
    }

private:
    int useTimeSlice() override { return Fill() ? 1 : 20; }

    // True when something was read.
    bool Fill()
    {
        const juce::int64 left = mReader->lengthInSamples - mPosition;
        const int wanted = static_cast<int>(std::min<juce::int64>(left, mFifo.getFreeSpace()));
        if (wanted <= 0)
            return false;
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        mFifo.prepareToWrite(wanted, start1, size1, start2, size2);
        mReader->read(&mRing, start1, size1, mPosition, true, true);
        if (size2 > 0)
            mReader->read(&mRing, start2, size2, mPosition + size1, true, true);
        mPosition += size1 + size2;
        mFifo.finishedWrite(size1 + size2);
        return true;
    }

    std::unique_ptr<juce::AudioFormatReader> mReader;
    juce::TimeSliceThread mThread;
    juce::AbstractFifo mFifo;
    juce::AudioBuffer<float> mRing;
    juce::int64 mPosition = 0;
};

AudioPreviewPlayer::AudioPreviewPlayer(std::unique_ptr<juce::AudioFormat> format)
    : mFormat(format != nullptr ? std::move(format) : std::make_unique<juce::MP3AudioFormat>())
{
    mRenderBuffer.setSize(2, 0);
}

AudioPreviewPlayer::~AudioPreviewPlayer() = default;

void AudioPreviewPlayer::SetUrl(const std::string& url)
{
    if (url == mUrl)
        return;
    mUrl = url;
    if (mPlaying.load())
        Start(true);
}

void AudioPreviewPlayer::WithdrawStartRequest()
{
    int32_t expected = kStartRequested;
    if (mStart.compare_exchange_strong(expected, kNoStart))
        return;
    // The audio thread is taking the stream over: a few instructions.
    while (mStart.load() == kStartTaking)
        std::this_thread::yield();
}

void AudioPreviewPlayer::Start(bool play)
{
    if (!play)
    {
        mStopRequested.store(true);
        return;
    }
    int status = -1;
    std::unique_ptr<juce::InputStream> input = juce::URL(juce::String(mUrl)).createInputStream(
        juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
            .withConnectionTimeoutMs(5000)
            .withStatusCode(&status));
    if (input == nullptr)
    {
        mStopRequested.store(true);
        return;
    }
    std::unique_ptr<juce::AudioFormatReader> reader(mFormat->createReaderFor(input.release(), true));
    if (reader == nullptr || reader->lengthInSamples < 1)
    {
        Log("web", CLog::kError, "Cannot read audio stream from url ", mUrl, " | Error code: ", status);
        mStopRequested.store(true);
        return;
    }
    WithdrawStartRequest();
    mIncoming = std::make_unique<Stream>(std::move(reader));
    mStart.store(kStartRequested);
}

void AudioPreviewPlayer::Prepare(int32_t maxBlockSize)
{
    mBlockSize = std::max<int32_t>(maxBlockSize, 0);
    mSampleRate = kSampleRate;
    mRenderBuffer.setSize(2, mBlockSize);
    mStepsPerRamp = static_cast<int32_t>(std::floor(kSampleRate * kRampSeconds));
    mGain = mGainTarget;
    mStepsLeft = 0;
}

void AudioPreviewPlayer::SetGainTarget(float target)
{
    if (target == mGainTarget)
        return;
    mGainTarget = target;
    if (mStepsPerRamp < 1)
    {
        mGain = target;
        mStepsLeft = 0;
        return;
    }
    mStepsLeft = mStepsPerRamp;
    mStep = (target - mGain) / static_cast<float>(mStepsPerRamp);
}

void AudioPreviewPlayer::StepGain()
{
    if (mStepsLeft >= 1)
    {
        --mStepsLeft;
        mGain = mStepsLeft == 0 ? mGainTarget : mGain + mStep;
    }
    else
        mGain = mGainTarget;
}

void AudioPreviewPlayer::Render(float* const* outputs, int32_t channels, int32_t samples)
{
    int32_t expected = kStartRequested;
    if (mStart.compare_exchange_strong(expected, kStartTaking))
    {
        std::swap(mActive, mIncoming);
        SetGainTarget(1.0f);
        mStart.store(kNoStart);
    }
    if (mStopRequested.exchange(false))
        SetGainTarget(0.0f);

    if (mActive != nullptr && outputs != nullptr && channels > 0 && mBlockSize > 0)
    {
        mPlaying.store(true);
        StepGain();
        // A host block longer than it announced is played in announced pieces.
        for (int32_t done = 0; done < samples;)
        {
            const int32_t frames = std::min(samples - done, mBlockSize);
            mActive->Pull(mRenderBuffer, frames);
            const float* left = mRenderBuffer.getReadPointer(0);
            const float* right = mRenderBuffer.getReadPointer(1);
            if (channels >= 2)
            {
                if (outputs[0] != nullptr)
                    juce::FloatVectorOperations::addWithMultiply(outputs[0] + done, left, mGain, frames);
                if (outputs[1] != nullptr)
                    juce::FloatVectorOperations::addWithMultiply(outputs[1] + done, right, mGain, frames);
            }
            else if (outputs[0] != nullptr)
            {
                juce::FloatVectorOperations::addWithMultiply(outputs[0] + done, left, mGain * 0.5f, frames);
                juce::FloatVectorOperations::addWithMultiply(outputs[0] + done, right, mGain * 0.5f, frames);
            }
            done += frames;
        }
    }
    if (mPlaying.load() && mGain == 0.0f)
    {
        mPlaying.store(false);
        // Only into an empty place: the message thread frees it, never the audio thread.
        if (!mFinished.load())
        {
            mRetired = std::move(mActive);
            mFinished.store(true);
        }
    }
}

bool AudioPreviewPlayer::Housekeeping()
{
    if (mStart.load() == kNoStart && mIncoming != nullptr)
        mIncoming.reset();
    if (mFinished.load())
    {
        mRetired.reset();
        mFinished.store(false);
        // A stream started since keeps the chores going until it too is freed.
        return mPlaying.load() || mStart.load() != kNoStart;
    }
    return true;
}

} // namespace Orvessa::WrapperLib
