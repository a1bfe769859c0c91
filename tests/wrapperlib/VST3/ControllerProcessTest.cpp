// The controller's audio block: the safety limiter, the note-played signal, the input guard for
// hosts that process in place, blocks without audio, the blocks that must be silent, and a
// block that throws, on controllers without engines and on one hosting the real engine library.

#include "ControllerTestSupport.h"

#include "basictools/logging/DeferredLog.h"
#include "basictools/logging/LoggingUsers.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"
#include "support/StackComObject.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/SlotLock.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/Params/ParamIds.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VST3/HostProcessData.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;

namespace ControllerProcessTest {

constexpr uint32_t kNotePlayedRow = ReservedRow(kMandatoryParamNames, "MidiEvent");

// One host block: output bus 0 (stereo unless asked), an optional input bus, events and changes.
class Block
{
public:
    explicit Block(int32 frames, int32 outChannels = 2) : mOut(static_cast<std::size_t>(outChannels), std::vector<float>(4096, 0.0f))
    {
        for (std::vector<float>& channel : mOut)
            mOutPointers.push_back(channel.data());
        mOutput.numChannels = outChannels;
        mOutput.channelBuffers32 = mOutPointers.data();
        mData.numSamples = frames;
        mData.numOutputs = 1;
        mData.outputs = &mOutput;
        mData.inputEvents = &mEvents;
        mData.processContext = &mContext;
        mData.processMode = Vst::kRealtime;
        mData.symbolicSampleSize = Vst::kSample32;
        mContext.sampleRate = 48000.0;
        mContext.tempo = 120.0;
        mContext.state = Vst::ProcessContext::kTempoValid;
    }
    // Input bus 0 with these channel pointers.
    void SetInputs(std::vector<float*> channels)
    {
        mInPointers = std::move(channels);
        mInput.numChannels = static_cast<int32>(mInPointers.size());
        mInput.channelBuffers32 = mInPointers.data();
        mData.numInputs = 1;
        mData.inputs = &mInput;
    }
    void Fill(float value)
    {
        for (std::vector<float>& channel : mOut)
            std::fill(channel.begin(), channel.end(), value);
    }
    Vst::ProcessData& Data() { return mData; }
    HostEventList& Events() { return mEvents; }
    std::vector<float>& Out(std::size_t channel) { return mOut[channel]; }
    float** HostInputArray() { return mInPointers.data(); }

private:
    std::vector<std::vector<float>> mOut;
    std::vector<float*> mOutPointers;
    std::vector<float*> mInPointers;
    Vst::AudioBusBuffers mOutput {};
    Vst::AudioBusBuffers mInput {};
    Vst::ProcessContext mContext {};
    HostEventList mEvents;
    Vst::ProcessData mData {};
};

// A host's parameter list with no points that lets a test look at the block while the mixer reads
// it, or throw from there.
class ProbeChanges final : public TestSupport::StackComObject<Vst::IParameterChanges>
{
public:
    int32 PLUGIN_API getParameterCount() override
    {
        ++mReads;
        if (mOnRead)
            mOnRead();
        return 0;
    }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32) override { return nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32&) override { return nullptr; }

    int mReads = 0;
    std::function<void()> mOnRead;
};

// ---- the limiter ----------------------------------------------------------------------------------

// The knee worked out another way: its slope falls linearly from 1 at +8 dB to 0 where it meets
// the +12 dB ceiling.
double KneeModel(double x)
{
    const double start = std::pow(10.0, 8.0 / 20.0);
    const double ceiling = std::pow(10.0, 12.0 / 20.0);
    const double end = 2.0 * ceiling - start;
    const double m = std::fabs(x);
    const double y = m <= start ? m : m >= end ? ceiling : m - (m - start) * (m - start) / (2.0 * (end - start));
    return std::copysign(y, x);
}

TEST(SafetyLimiter, PassesTheLineBendsTheKneeAndHoldsTheCeiling)
{
    struct Case
    {
        float in;
        float out;
        float tolerance;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 1.0f, 1.0f, 0.0f },
        { -1.0f, -1.0f, 0.0f },
        { 2.5118864f, 2.5118864f, 0.0f },
        { -2.5118864f, -2.5118864f, 0.0f },
        { 3.0f, 2.95946f, 1e-5f },
        { -3.0f, -2.95946f, 1e-5f },
        { 4.0f, 3.62318f, 1e-5f },
        { 5.0f, 3.94657f, 1e-5f },
        { 6.0f, 3.9810717f, 0.0f },
        { -100.0f, -3.9810717f, 0.0f },
        { std::numeric_limits<float>::infinity(), 3.9810717f, 0.0f },
    };
    std::vector<float> samples;
    for (const Case& c : cases)
        samples.push_back(c.in);
    float* channels[] = { samples.data() };
    Vst::AudioBusBuffers bus {};
    bus.numChannels = 1;
    bus.channelBuffers32 = channels;
    Vst::ProcessData data {};
    data.numSamples = static_cast<int32>(samples.size());
    data.numOutputs = 1;
    data.outputs = &bus;
    BaseController::ApplySafetyLimiter(data);
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(samples[i], cases[i].out, cases[i].tolerance) << "input " << cases[i].in;

    // The whole knee against the model, and never above the ceiling.
    std::vector<float> sweep;
    for (float x = -7.0f; x <= 7.0f; x += 0.01f)
        sweep.push_back(x);
    const std::vector<float> inputs = sweep;
    channels[0] = sweep.data();
    data.numSamples = static_cast<int32>(sweep.size());
    BaseController::ApplySafetyLimiter(data);
    for (std::size_t i = 0; i < sweep.size(); ++i)
    {
        EXPECT_NEAR(sweep[i], KneeModel(inputs[i]), 2e-6) << "input " << inputs[i];
        EXPECT_LE(std::fabs(sweep[i]), 3.981072f);
    }
}

TEST(SafetyLimiter, ReachesEveryChannelOfEveryBusWithinTheBlockOnly)
{
    std::vector<float> a(8, 9.0f), b(8, 9.0f), c(8, 9.0f);
    float* first[] = { a.data(), nullptr, b.data() };
    float* second[] = { c.data() };
    Vst::AudioBusBuffers buses[4] {};
    buses[0].numChannels = 3;
    buses[0].channelBuffers32 = first;
    buses[1].numChannels = 0; // no channels: its array is not read
    buses[1].channelBuffers32 = first;
    buses[2].numChannels = 2; // no array
    buses[3].numChannels = 1;
    buses[3].channelBuffers32 = second;
    Vst::ProcessData data {};
    data.numSamples = 5;
    data.numOutputs = 4;
    data.outputs = buses;
    BaseController::ApplySafetyLimiter(data);
    for (const std::vector<float>* channel : { &a, &b, &c })
    {
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ((*channel)[i], 3.9810717f);
        for (std::size_t i = 5; i < 8; ++i)
            EXPECT_EQ((*channel)[i], 9.0f);
    }
}

// ---- without engines: the note-played signal and the limiter only ----------------------------------

class NoEngineProcess : public ControllerTest::HandMadeParameters
{
protected:
    NoEngineProcess()
    {
        // "Cutoff" stands for the note-played parameter.
        mController->GetReservedIds(kLiveRecords, 0).mMandatory[kNotePlayedRow] = 0;
        mController->AddParamListener(0, &mListener);
    }
    ~NoEngineProcess() override { mController->GetListenerRegistry().ClearAll(); }
    // Pushes of the note-played signal seen by the block.
    int Pushes(Block& block)
    {
        ParamValue reset(0.0f);
        mController->PushParamValue(2, 0, reset);
        mListener.mChanges.clear();
        EXPECT_EQ(mController->process(block.Data()), kResultOk);
        mController->DrainMessageQueue();
        int pushes = 0;
        for (const ControllerTest::RecordingListener::Change& change : mListener.mChanges)
        {
            EXPECT_EQ(change.value, 1.0f);
            pushes += change.origin == 5 ? 1 : 0;
        }
        return pushes;
    }

    ControllerTest::RecordingListener mListener;
};

TEST_F(NoEngineProcess, OneNoteEventOrMoreMakeOnePushAndTheBlockOnlyPassesTheLimiter)
{
    struct Case
    {
        const char* label;
        std::vector<std::array<uint8_t, 3>> events;
        int32 frames;
        int pushes;
    };
    const Case cases[] = {
        { "three notes", { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x80, 60, 0 } }, 64, 1 },
        { "a note-off alone", { { 0x80, 60, 0 } }, 64, 1 },
        { "a note after other events", { { 0xB0, 1, 64 }, { 0xA0, 60, 20 }, { 0x90, 67, 90 } }, 64, 1 },
        { "only other events", { { 0xB0, 1, 64 }, { 0xA0, 60, 20 }, { 0xE0, 0, 64 } }, 64, 0 },
        { "no events", {}, 64, 0 },
        { "a note in a block of no samples", { { 0x90, 60, 100 } }, 0, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Block block(c.frames);
        for (const std::array<uint8_t, 3>& e : c.events)
            block.Events().AddMidi(e[0], e[1], e[2], 0);
        block.Fill(0.5f);
        block.Out(1)[3] = 6.0f;
        EXPECT_EQ(Pushes(block), c.pushes);
        // Nothing renders and nothing is silenced: the host's samples are only limited.
        EXPECT_EQ(block.Out(0)[0], 0.5f);
        EXPECT_EQ(block.Out(1)[3], c.frames > 3 ? 3.9810717f : 6.0f);
    }

    // Without an event list, or without the parameter, nothing is pushed.
    Block bare(64);
    bare.Data().inputEvents = nullptr;
    EXPECT_EQ(Pushes(bare), 0);
    mController->GetReservedIds(kLiveRecords, 0).mMandatory[kNotePlayedRow] = kNoParamId;
    Block note(64);
    note.Events().AddMidi(0x90, 60, 100, 0);
    EXPECT_EQ(Pushes(note), 0);
}

// ---- a controller hosting the real engine library ------------------------------------------------

#if defined(TARSYN_ENGINE_LIBRARY)

class ProcessController : public ControllerTest::StartedController
{
public:
    using StartedController::StartedController;
    void SetApplyingPresetState(bool applying) { mApplyingPresetState.store(applying); }
};

class EngineProcess : public ControllerTest::ShippedDescriptionSuite
{
protected:
    EngineProcess() : ShippedDescriptionSuite("ProcessProduct")
    {
        AcquireLogging();
        const std::filesystem::path engine(TARSYN_ENGINE_LIBRARY);
        std::filesystem::create_symlink(engine, mRoot / ("data/" + engine.filename().string()));
        DeferredLog::Flush();
        mController = IPtr<ProcessController>(new ProcessController("/opt/plugins/libProcessProduct.so"), false);
        mController->SetParamXmlPath(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml");
        EXPECT_EQ(mController->initialize(&mHost), kResultOk);
        Vst::ProcessSetup setup {};
        setup.processMode = Vst::kRealtime;
        setup.symbolicSampleSize = Vst::kSample32;
        setup.maxSamplesPerBlock = 512;
        setup.sampleRate = 48000.0;
        mController->setupProcessing(setup);
        mController->setActive(true);
        mController->setProcessing(true);
        mNotePlayedId = GetParamIdByName(kTarsynInstrumentId, "VCF1_LpfCutoffFreq").value();
        mController->GetReservedIds(kLiveRecords, 0).mMandatory[kNotePlayedRow] = mNotePlayedId;
        mController->AddParamListener(mNotePlayedId, &mListener);
    }
    ~EngineProcess() override
    {
        mController->GetListenerRegistry().ClearAll();
        mController->setProcessing(false);
        mController->setActive(false);
        EXPECT_EQ(mController->terminate(), kResultOk);
        mController.reset();
        DeferredLog::Flush();
        ReleaseLogging();
    }
    int NotePushes()
    {
        mController->DrainMessageQueue();
        int pushes = 0;
        for (const ControllerTest::RecordingListener::Change& change : mListener.mChanges)
            pushes += change.origin == 5 ? 1 : 0;
        mListener.mChanges.clear();
        return pushes;
    }
    bool SlotZeroFree() { return mController->GetPlugInsManager()->BusyLock(0).mWord.load() == SlotLock::kFree; }

    Vst::HostApplication mHost;
    TestSupport::LogCapture mLog { { "internal" } };
    IPtr<ProcessController> mController;
    uint32_t mNotePlayedId = 0;
    ControllerTest::RecordingListener mListener;
};

TEST_F(EngineProcess, ABlockWithoutAudioHandsItsChangesToTheEnginesAndStillSignalsNotes)
{
    struct Case
    {
        const char* label;
        int32 frames;
        int32 outputs;
    };
    const Case cases[] = {
        { "no samples", 0, 1 },
        { "no output bus", 64, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Block block(c.frames);
        block.Data().numOutputs = c.outputs;
        ProbeChanges changes;
        block.Data().inputParameterChanges = &changes;
        block.Events().AddMidi(0x90, 60, 100, 0);
        block.Fill(7.0f);
        EXPECT_EQ(mController->process(block.Data()), kResultOk);
        EXPECT_GE(changes.mReads, 1);
        EXPECT_EQ(NotePushes(), 1);
        // No audio is touched: not rendered, not silenced, not limited.
        EXPECT_EQ(block.Out(0)[0], 7.0f);
        EXPECT_EQ(block.Out(1)[63], 7.0f);
        EXPECT_TRUE(SlotZeroFree());
    }
}

TEST_F(EngineProcess, ARenderedBlockIsHeard)
{
    std::vector<float> heard;
    for (int i = 0; i < 100; ++i)
    {
        Block block(128);
        if (i == 0)
            block.Events().AddMidi(0x90, 69, 100, 0);
        EXPECT_EQ(mController->process(block.Data()), kResultOk);
        heard.insert(heard.end(), block.Out(0).begin(), block.Out(0).begin() + 128);
    }
    double energy = 0.0;
    for (float x : heard)
        energy += x * x;
    EXPECT_GT(energy, 1.0);
}

TEST_F(EngineProcess, ABlockThatMustNotBeHeardIsSilence)
{
    struct Case
    {
        const char* label;
        std::function<void(ProcessController&, bool)> set;
        bool mixerRuns;
    };
    const Case cases[] = {
        { "preset data being applied", [](ProcessController& c, bool on) { c.SetApplyingPresetState(on); }, false },
        { "not initialised", [](ProcessController& c, bool on) { c.MarkInitialised(!on); }, true },
        { "unsupported rate", [](ProcessController& c, bool on) { c.SetSampleRateSupported(!on); }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        c.set(*mController, true);
        Block block(128);
        ProbeChanges changes;
        block.Data().inputParameterChanges = &changes;
        block.Events().AddMidi(0x90, 60, 100, 0);
        block.Fill(9.0f);
        EXPECT_EQ(mController->process(block.Data()), kResultOk);
        c.set(*mController, false);
        EXPECT_EQ(changes.mReads > 0, c.mixerRuns);
        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            for (std::size_t i = 0; i < 128; ++i)
                ASSERT_EQ(block.Out(channel)[i], 0.0f) << i;
            // Beyond the block the host's samples stay.
            EXPECT_EQ(block.Out(channel)[128], 9.0f);
        }
        EXPECT_EQ(NotePushes(), 1);
    }
}

TEST_F(EngineProcess, AHostThatProcessesInPlaceHasItsInputReadFromACopy)
{
    struct Case
    {
        const char* label;
        int inputChannels;
        int outputChannels;
        bool alias0;
        bool alias1;
        bool copied0;
        bool copied1;
    };
    const Case cases[] = {
        { "both channels shared", 2, 2, true, true, true, true },
        { "only the first shared", 2, 2, true, false, true, false },
        { "only the second shared", 2, 2, false, true, false, true },
        { "distinct buffers", 2, 2, false, false, false, false },
        { "a mono input shared", 1, 2, true, false, true, false },
        { "a stereo input over a mono output", 2, 1, true, false, true, false },
        { "three input channels", 3, 2, true, true, false, false },
    };
    std::vector<float> own0(4096), own1(4096), own2(4096);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Block block(256, c.outputChannels);
        std::vector<float> spare(4096);
        std::vector<float>& out1 = c.outputChannels > 1 ? block.Out(1) : spare;
        for (std::size_t i = 0; i < 4096; ++i)
        {
            block.Out(0)[i] = 0.001f * static_cast<float>(i);
            out1[i] = -0.001f * static_cast<float>(i);
            own0[i] = own1[i] = own2[i] = 0.25f;
        }
        std::vector<float*> inputs { c.alias0 ? block.Out(0).data() : own0.data(), c.alias1 ? out1.data() : own1.data(),
                                     own2.data() };
        inputs.resize(static_cast<std::size_t>(c.inputChannels));
        block.SetInputs(inputs);
        float** hostArray = block.HostInputArray();

        // What the engines' side reads while the block runs.
        float** seenArray = nullptr;
        std::vector<float*> seen;
        std::vector<float> seenSamples;
        ProbeChanges changes;
        Vst::ProcessData& data = block.Data();
        changes.mOnRead = [&] {
            seenArray = data.inputs[0].channelBuffers32;
            seen.assign(data.inputs[0].channelBuffers32, data.inputs[0].channelBuffers32 + data.inputs[0].numChannels);
            for (float* channel : seen)
                seenSamples.push_back(channel[100]);
        };
        data.inputParameterChanges = &changes;
        EXPECT_EQ(mController->process(data), kResultOk);

        ASSERT_EQ(seen.size(), inputs.size());
        // The host's own array is replaced only while something was copied, and comes back.
        EXPECT_EQ(seenArray == hostArray, !(c.copied0 || c.copied1));
        EXPECT_EQ(data.inputs[0].channelBuffers32, hostArray);
        const std::array<std::vector<float>, 2>& side = mController->GetInputSideBuffers();
        for (std::size_t ch = 0; ch < seen.size(); ++ch)
        {
            const bool copied = ch == 0 ? c.copied0 : ch == 1 ? c.copied1 : false;
            EXPECT_EQ(seen[ch], copied ? side[ch].data() : inputs[ch]) << ch;
            const float expected = ch == 0 && c.alias0 ? 0.1f : ch == 1 && c.alias1 ? -0.1f : 0.25f;
            EXPECT_FLOAT_EQ(seenSamples[ch], expected) << ch;
        }
    }
}

TEST_F(EngineProcess, ABlockThatThrowsIsLimitedAsItStandsAndTheNextOneRuns)
{
    struct Case
    {
        const char* label;
        int32 frames;
        std::function<void()> fail;
        const char* logged;
    };
    const Case cases[] = {
        { "a standard exception", 64, [] { throw std::runtime_error("host list broke"); },
          "Error in BaseController process : host list broke" },
        { "anything else", 64, [] { throw 42; }, "Unknown error in BaseController process" },
        { "in a block without samples", 0, [] { throw std::runtime_error("flush broke"); },
          "Error in BaseController process : flush broke" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        mLog.Clear();
        Block block(c.frames);
        block.Fill(10.0f);
        block.Out(1)[1] = 3.0f;
        block.SetInputs({ block.Out(0).data(), block.Out(1).data() });
        float** hostArray = block.HostInputArray();
        ProbeChanges failing;
        failing.mOnRead = c.fail;
        block.Data().inputParameterChanges = &failing;
        block.Events().AddMidi(0x90, 60, 100, 0);

        EXPECT_EQ(mController->process(block.Data()), kResultFalse);
        EXPECT_EQ(block.Data().inputs[0].channelBuffers32, hostArray);
        EXPECT_EQ(NotePushes(), 0);
        if (c.frames > 0)
        {
            EXPECT_FLOAT_EQ(block.Out(0)[0], 3.9810717f);
            EXPECT_NEAR(block.Out(1)[1], 2.95946f, 1e-5f);
        }
        DeferredLog::Flush();
        std::vector<std::string> errors = mLog.Texts("error");
        std::erase_if(errors, [](const std::string& e) { return e.rfind("assert fail", 0) != 0; });
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(mLog.Texts());
        EXPECT_EQ(errors[0].rfind("assert fail  => false\nat file : BaseControllerProcess.cpp:", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(std::string("\n") + c.logged), std::string::npos) << errors[0];

        // The mixer let go of the slot: the next block renders.
        EXPECT_TRUE(SlotZeroFree());
        Block next(64);
        next.Fill(10.0f);
        ProbeChanges fine;
        next.Data().inputParameterChanges = &fine;
        EXPECT_EQ(mController->process(next.Data()), kResultOk);
        EXPECT_GE(fine.mReads, 1);
    }
}

TEST_F(EngineProcess, ABlockWithoutNotesAllocatesNothing)
{
    Block block(256);
    HostParameterChanges changes;
    changes.Add(mNotePlayedId, 10, 0.3);
    block.Data().inputParameterChanges = &changes;
    block.SetInputs({ block.Out(0).data(), block.Out(1).data() });
    block.Events().AddMidi(0xB0, 1, 64, 0);
    for (int i = 0; i < 20; ++i)
        mController->process(block.Data());
    EXPECT_NO_ALLOCATION(mController->process(block.Data()));
}

#endif

} // namespace ControllerProcessTest
