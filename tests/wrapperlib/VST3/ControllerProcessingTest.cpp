// Processing set-up on a controller of the shipped description that hosts the real engine
// library: the buses it declares, the host's rates and block sizes, bus arrangements, latency,
// activation, and an end that leaves no thread and no library behind.

#include "ControllerTestSupport.h"
#include "RecordingComponentHandler.h"

#include "basictools/logging/LoggingUsers.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsMixer.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/Preview/AudioPreviewPlayer.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "support/LogCapture.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#if defined(TARSYN_ENGINE_LIBRARY)

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;

namespace ControllerProcessingTest {

class NamedHost : public Vst::HostApplication
{
public:
    explicit NamedHost(std::u16string name) : mName(std::move(name)) {}
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        std::fill(name, name + 128, 0);
        std::copy(mName.begin(), mName.end(), name);
        return kResultOk;
    }

private:
    std::u16string mName;
};

class ProcessingController : public ControllerTest::StartedController
{
public:
    using StartedController::StartedController;
    // A product with a panic parameter: this one stands for it.
    void UseAsPanic(uint32_t id) { mPanicParamId = id; }
};

std::size_t ThreadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

bool EngineLibraryLoaded()
{
    void* handle = dlopen(TARSYN_ENGINE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

Vst::ProcessSetup HostSetup(double rate, int32 maxBlock, int32 sampleSize = Vst::kSample32)
{
    Vst::ProcessSetup setup {};
    setup.processMode = Vst::kRealtime;
    setup.symbolicSampleSize = sampleSize;
    setup.maxSamplesPerBlock = maxBlock;
    setup.sampleRate = rate;
    return setup;
}

class ControllerProcessing : public ControllerTest::ShippedDescriptionSuite
{
protected:
    ControllerProcessing() : ShippedDescriptionSuite("ProcessingProduct")
    {
        AcquireLogging();
        // Found among the product's resources, as an installed bundle finds it.
        const std::filesystem::path engine(TARSYN_ENGINE_LIBRARY);
        std::filesystem::create_symlink(engine, mRoot / ("data/" + engine.filename().string()));
    }
    ~ControllerProcessing() override { ReleaseLogging(); }

    IPtr<ProcessingController> Start(Vst::HostApplication& host)
    {
        IPtr<ProcessingController> controller(new ProcessingController("/opt/plugins/libProcessingProduct.so"), false);
        controller->SetParamXmlPath(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml");
        EXPECT_EQ(controller->initialize(&host), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
        controller->setComponentHandler(&mHandler);
        return controller;
    }
    std::vector<std::string> Restarts() const
    {
        std::vector<std::string> restarts;
        std::copy_if(mHandler.mEvents.begin(), mHandler.mEvents.end(), std::back_inserter(restarts),
                     [](const std::string& e) { return e.rfind("restart", 0) == 0; });
        return restarts;
    }
    static PluginSlot& EngineSlot(ProcessingController& controller)
    {
        return controller.GetPlugInsManager()->CurrentSlot(0);
    }

    NamedHost mHost { u"Test Host" };
    ControllerTest::RecordingComponentHandler mHandler;
    TestSupport::LogCapture mLog { { "init", "process", "internal" } };
};

TEST_F(ControllerProcessing, InitializeLoadsTheEngineAndDeclaresItsBuses)
{
    auto controller = Start(mHost);
    ASSERT_NE(controller->GetPlugInsManager(), nullptr);
    EXPECT_NE(EngineSlot(*controller).mHandler, nullptr);
    EXPECT_NE(controller->GetProcessDataManager(), nullptr);
    EXPECT_NE(controller->GetPlugInsMixer(), nullptr);
    EXPECT_FLOAT_EQ(controller->GetLowestSampleRate(), 44100.0f);
    EXPECT_FLOAT_EQ(controller->GetHighestSampleRate(), 384000.0f);

    // The product's engine takes no audio input, no side chain and sends no MIDI.
    ASSERT_EQ(controller->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ(controller->getBusCount(Vst::kAudio, Vst::kInput), 0);
    ASSERT_EQ(controller->getBusCount(Vst::kEvent, Vst::kInput), 1);
    EXPECT_EQ(controller->getBusCount(Vst::kEvent, Vst::kOutput), 0);
    Vst::BusInfo out {};
    ASSERT_EQ(controller->getBusInfo(Vst::kAudio, Vst::kOutput, 0, out), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out.name)), u"Stereo Out");
    EXPECT_EQ(out.channelCount, 2);
    EXPECT_EQ(out.busType, Vst::kMain);
    EXPECT_EQ(out.flags & Vst::BusInfo::kDefaultActive, static_cast<uint32>(Vst::BusInfo::kDefaultActive));
    Vst::BusInfo midi {};
    ASSERT_EQ(controller->getBusInfo(Vst::kEvent, Vst::kInput, 0, midi), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(midi.name)), u"Midi In");
    EXPECT_EQ(midi.channelCount, 16);
    EXPECT_EQ(midi.busType, Vst::kMain);

    // A second start-up, as a wrapper may ask, declares the buses once.
    EXPECT_TRUE(controller->InitProcessing());
    EXPECT_EQ(controller->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ(controller->getBusCount(Vst::kEvent, Vst::kInput), 1);
    EXPECT_NE(EngineSlot(*controller).mHandler, nullptr);
    EXPECT_EQ(controller->terminate(), kResultOk);
}

TEST_F(ControllerProcessing, AnEditOfAnEngineParameterReachesTheEngineItselfWhileItIsStopped)
{
    auto controller = Start(mHost);
    ASSERT_TRUE(controller->HasEngineManager());
    EXPECT_TRUE(controller->HasMixer());
    const std::optional<uint32_t> id = GetParamIdByName(kTarsynInstrumentId, "Hardware Preset Channel 1");
    ASSERT_TRUE(id);
    const ParamDescriptor& descriptor = controller->GetParamDescriptor(*id);
    ASSERT_TRUE(descriptor.IsBound());
    PlugInHandler* engine = EngineSlot(*controller).mHandler.get();
    const auto engineValue = [&] {
        float value = -1.0f;
        EXPECT_TRUE(engine->GetParameterValue(descriptor.mProcessorParamId, &value));
        return value;
    };
    EXPECT_NE(engineValue(), 0.375f);

    // The controller's own edits of slot 0's internal parameters go past the host.
    ParamValue value(0.375f);
    EXPECT_EQ(controller->PushParamValue(2, *id, value), 1);
    EXPECT_FLOAT_EQ(engineValue(), 0.375f);
    // While processing runs, the value waits for the audio thread's next block.
    controller->setActive(true);
    ParamValue running(0.625f);
    EXPECT_EQ(controller->PushParamValue(2, *id, running), 1);
    EXPECT_FLOAT_EQ(engineValue(), 0.375f);
    controller->setActive(false);
    EXPECT_EQ(controller->terminate(), kResultOk);
}

TEST_F(ControllerProcessing, AnUnsupportedRateIsNoticedOnceAndTheEngineRunsAtTheNearestOne)
{
    auto controller = Start(mHost);
    auto setUp = [&](double rate) {
        Vst::ProcessSetup setup = HostSetup(rate, 512);
        EXPECT_EQ(controller->setupProcessing(setup), kResultOk);
    };
    setUp(22050.0);
    EXPECT_FALSE(controller->IsSampleRateSupported());
    EXPECT_FLOAT_EQ(EngineSlot(*controller).mAppliedSampleRate, 44100.0f);
    EXPECT_FLOAT_EQ(controller->GetEngineTransition().mFastStep, 0.004535147454589605f);
    EXPECT_FLOAT_EQ(controller->GetEngineTransition().mSlowStep, 1.1337868272676133e-05f);
    EXPECT_EQ(Restarts(), std::vector<std::string> { "restart 8" });
    // Still unsupported: no second notice.
    setUp(22050.0);
    EXPECT_EQ(Restarts().size(), 1u);

    setUp(48000.0);
    EXPECT_TRUE(controller->IsSampleRateSupported());
    EXPECT_FLOAT_EQ(EngineSlot(*controller).mAppliedSampleRate, 48000.0f);
    EXPECT_FLOAT_EQ(controller->GetEngineTransition().mFastStep, 0.004166666883975267f);
    EXPECT_FLOAT_EQ(controller->GetEngineTransition().mSlowStep, 1.0416666555101983e-05f);
    EXPECT_EQ(Restarts().size(), 1u);
    // Unsupported again after a supported rate: noticed again; above the range clamps down.
    setUp(768000.0);
    EXPECT_FLOAT_EQ(EngineSlot(*controller).mAppliedSampleRate, 384000.0f);
    EXPECT_EQ(Restarts().size(), 2u);
    EXPECT_EQ(controller->terminate(), kResultOk);
}

TEST_F(ControllerProcessing, OnlyTheStandaloneHostFixesTheEngineBlockSize)
{
    struct Case
    {
        const char16_t* host;
        int32 maxBlock;
        std::optional<int32_t> applied;
    };
    const Case cases[] = {
        { u"Standalone Orvessa", 4096, std::nullopt },
        { u"Standalone Orvessa", 4095, 4095 },
        { u"Standalone Orvessa", 1, 1 },
        { u"Test Host", 4095, std::nullopt },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.maxBlock);
        NamedHost host(c.host);
        auto controller = Start(host);
        Vst::ProcessSetup setup = HostSetup(44100.0, c.maxBlock);
        EXPECT_EQ(controller->setupProcessing(setup), kResultOk);
        EXPECT_EQ(EngineSlot(*controller).mAppliedMaxBlockSize, c.applied);
        for (const std::vector<float>& buffer : controller->GetInputSideBuffers())
            EXPECT_EQ(buffer.size(), static_cast<std::size_t>(c.maxBlock));
        EXPECT_EQ(controller->terminate(), kResultOk);
    }
}

TEST_F(ControllerProcessing, ASampleSizeOtherThanFloatIsRefusedYetTheEngineIsSetUp)
{
    auto controller = Start(mHost);
    Vst::ProcessSetup setup = HostSetup(48000.0, 256, Vst::kSample64);
    EXPECT_EQ(controller->setupProcessing(setup), kResultFalse);
    EXPECT_FLOAT_EQ(EngineSlot(*controller).mAppliedSampleRate, 48000.0f);
    EXPECT_EQ(controller->GetInputSideBuffers()[0].size(), 256u);
    EXPECT_EQ(controller->terminate(), kResultOk);
}

TEST(ControllerBusArrangements, OnlyAStereoFirstInputAndOutputAreAccepted)
{
    using namespace Vst::SpeakerArr;
    struct Case
    {
        const char* label;
        std::vector<Vst::SpeakerArrangement> inputs;
        std::vector<Vst::SpeakerArrangement> outputs;
        tresult result;
    };
    const Case cases[] = {
        { "stereo out", {}, { kStereo }, kResultOk },
        { "stereo in and out", { kStereo }, { kStereo }, kResultOk },
        { "only the first is looked at", { kStereo, k51 }, { kStereo, kMono }, kResultOk },
        { "mono out", {}, { kMono }, kResultFalse },
        { "5.1 out", {}, { k51 }, kResultFalse },
        { "no speakers", {}, { kEmpty }, kResultFalse },
        { "mono in", { kMono }, { kStereo }, kResultFalse },
    };
    IPtr<ControllerTest::StartedController> controller(new ControllerTest::StartedController("libBuses.so"), false);
    for (const Case& c : cases)
    {
        std::vector<Vst::SpeakerArrangement> inputs = c.inputs;
        std::vector<Vst::SpeakerArrangement> outputs = c.outputs;
        EXPECT_EQ(controller->setBusArrangements(inputs.data(), static_cast<int32>(inputs.size()), outputs.data(),
                                                 static_cast<int32>(outputs.size())),
                  c.result)
            << c.label;
    }
}

TEST_F(ControllerProcessing, LatencyIsTheEnginesOnceItIsLoaded)
{
    IPtr<ControllerTest::StartedController> fresh(new ControllerTest::StartedController("libLatency.so"), false);
    EXPECT_EQ(fresh->getLatencySamples(), 0u);

    auto controller = Start(mHost);
    const uint32 latency = controller->getLatencySamples();
    EXPECT_GT(latency, 0u);
    EXPECT_EQ(latency, EngineSlot(*controller).mHandler->GetProcessor()->GetLatency());
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(controller->getLatencySamples(), 0u);
}

TEST_F(ControllerProcessing, ActivationRunsTheMixerAndPulsesPanicOnlyUnderTheAaxWrapper)
{
    struct Case
    {
        const char16_t* host;
        std::vector<float> pushed;
    };
    const Case cases[] = {
        { u"Orvessa AAX Wrapper", { 1.0f, 0.0f } },
        { u"VST2 Wrapper", {} },
        { u"Test Host", {} },
    };
    for (const Case& c : cases)
    {
        NamedHost host(c.host);
        auto controller = Start(host);
        const uint32_t panic = GetParamIdByName(kTarsynInstrumentId, "VCF1_LpfCutoffFreq").value();
        controller->UseAsPanic(panic);
        ControllerTest::RecordingListener listener;
        controller->AddParamListener(panic, &listener);
        Vst::ProcessSetup setup = HostSetup(44100.0, 512);
        controller->setupProcessing(setup);

        EXPECT_EQ(controller->setActive(true), kResultOk);
        EXPECT_TRUE(controller->IsAudioProcessingActive());
        std::vector<float> pushed;
        for (const ControllerTest::RecordingListener::Change& change : listener.mChanges)
            pushed.push_back(change.value);
        EXPECT_EQ(pushed, c.pushed);

        EXPECT_EQ(controller->setProcessing(true), kResultOk);
        EXPECT_EQ(controller->setActive(false), kResultOk);
        EXPECT_FALSE(controller->IsAudioProcessingActive());
        EXPECT_FALSE(controller->GetPlugInsMixer()->IsPartThreadRunning());
        controller->GetListenerRegistry().ClearAll();
        EXPECT_EQ(controller->terminate(), kResultOk);
    }
}

TEST_F(ControllerProcessing, TerminateAndDestructionLeaveNoThreadAndNoEngineLibrary)
{
    // One full life first, so that what the process keeps for good (the log's writer) exists.
    {
        auto warm = Start(mHost);
        EXPECT_EQ(warm->terminate(), kResultOk);
    }
    ASSERT_FALSE(EngineLibraryLoaded());
    const std::size_t threads = ThreadCount();

    for (const bool terminate : { true, false })
    {
        SCOPED_TRACE(terminate ? "terminate" : "destruction");
        auto controller = Start(mHost);
        Vst::ProcessSetup setup = HostSetup(48000.0, 512);
        controller->setupProcessing(setup);
        controller->setActive(true);
        EXPECT_TRUE(EngineLibraryLoaded());
        if (terminate)
        {
            EXPECT_EQ(controller->terminate(), kResultOk);
            EXPECT_EQ(controller->GetPlugInsManager(), nullptr);
            EXPECT_EQ(controller->GetPlugInsMixer(), nullptr);
            EXPECT_FALSE(controller->IsAudioProcessingActive());
        }
        controller.reset();
        EXPECT_FALSE(EngineLibraryLoaded());
        EXPECT_EQ(ThreadCount(), threads);
    }
}

class PreviewProduct : public ProcessingController
{
public:
    using ProcessingController::ProcessingController;
    bool HasAudioPreviewPlayer() const override { return true; }
    // The shipped description declares no "UrlAudioStreamerPlay": its reaction is called as the
    // parameter's change would call it.
    using ProcessingController::OnPreviewPlayChanged;
};

TEST_F(ControllerProcessing, APlayerOfPreviewsComesWithProcessingForProductsThatAskAndGoesAtTerminate)
{
    auto shipped = Start(mHost);
    EXPECT_EQ(shipped->GetAudioPreviewPlayer(), nullptr) << "this product plays no previews";
    EXPECT_EQ(shipped->terminate(), kResultOk);

    IPtr<PreviewProduct> controller(new PreviewProduct("/opt/plugins/libProcessingProduct.so"), false);
    controller->SetParamXmlPath(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml");
    ASSERT_EQ(controller->initialize(&mHost), kResultOk);
    ASSERT_NE(controller->GetAudioPreviewPlayer(), nullptr);
    Vst::ProcessSetup setup = HostSetup(44100.0, 256);
    EXPECT_EQ(controller->setupProcessing(setup), kResultOk);

    // Switched on, the preview starts its chores; with no address there is no stream and nothing
    // plays.
    controller->OnPreviewPlayChanged(1.0f);
    EXPECT_TRUE(controller->GetMessageListener()->isTimerRunning(BaseControllerMessageListener::kPreviewStopTimer));
    EXPECT_FALSE(controller->GetAudioPreviewPlayer()->IsPlaying());

    const std::size_t threads = ThreadCount();
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(controller->GetAudioPreviewPlayer(), nullptr);
    EXPECT_LE(ThreadCount(), threads);
}

} // namespace ControllerProcessingTest

#endif
