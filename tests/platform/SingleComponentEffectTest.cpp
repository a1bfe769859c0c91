#include "platform/vst3/SingleComponentEffect.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

class StereoInstrument : public SingleComponentEffect
{
public:
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        const tresult result = SingleComponentEffect::initialize(context);
        if (result != kResultOk)
            return result;
        addEventInput(STR16("MIDI In"), 16);
        addAudioOutput(STR16("Out"), SpeakerArr::kStereo);
        return kResultOk;
    }
};

template <typename Interface>
bool Answers(FUnknown* object)
{
    void* found = nullptr;
    if (object->queryInterface(Interface::iid, &found) != kResultOk || found == nullptr)
        return false;
    static_cast<Interface*>(found)->release();
    return true;
}

} // namespace

TEST(SingleComponentEffect, OneObjectAnswersAsComponentProcessorAndController)
{
    IPtr<StereoInstrument> effect(new StereoInstrument, false);
    FUnknown* unknown = static_cast<IComponent*>(effect.get());
    EXPECT_TRUE(Answers<IComponent>(unknown));
    EXPECT_TRUE(Answers<IAudioProcessor>(unknown));
    EXPECT_TRUE(Answers<IEditController>(unknown));
    EXPECT_TRUE(Answers<IUnitInfo>(unknown));
    EXPECT_TRUE(Answers<IPluginBase>(unknown));
    EXPECT_TRUE(Answers<IConnectionPoint>(unknown));
    EXPECT_FALSE(Answers<IMidiMapping>(unknown));
    TUID controllerClass {};
    EXPECT_EQ(effect->getControllerClassId(controllerClass), kNotImplemented);
}

TEST(SingleComponentEffect, BussesExistFromInitialiseToTerminate)
{
    IPtr<StereoInstrument> effect(new StereoInstrument, false);
    // The SDK's host object is not counted: it lives as long as the test.
    HostApplication host;
    ASSERT_EQ(effect->initialize(&host), kResultOk);
    // The host context is stored once; a second start is refused.
    EXPECT_EQ(effect->initialize(&host), kResultFalse);

    EXPECT_EQ(effect->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(effect->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(effect->getBusCount(kAudio, kInput), 0);
    BusInfo info {};
    ASSERT_EQ(effect->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.direction, kOutput);
    EXPECT_EQ(effect->getBusInfo(kAudio, kOutput, 1, info), kInvalidArgument);
    EXPECT_EQ(effect->getBusInfo(kEvent, kOutput, 0, info), kInvalidArgument);

    SpeakerArrangement mono = SpeakerArr::kMono;
    EXPECT_EQ(effect->setBusArrangements(nullptr, 0, &mono, 1), kResultTrue);
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(effect->getBusArrangement(kOutput, 0, arrangement), kResultTrue);
    EXPECT_EQ(arrangement, SpeakerArr::kMono);
    // A bus count the plug-in does not have is refused.
    SpeakerArrangement two[] = { SpeakerArr::kStereo, SpeakerArr::kStereo };
    EXPECT_EQ(effect->setBusArrangements(nullptr, 0, two, 2), kResultFalse);

    ASSERT_EQ(effect->terminate(), kResultOk);
    EXPECT_EQ(effect->getBusCount(kAudio, kOutput), 0);
    // The context was released: a new start is accepted.
    EXPECT_EQ(effect->initialize(&host), kResultOk);
    effect->terminate();
}

TEST(SingleComponentEffect, ProcessesOnlySinglePrecisionSamples)
{
    IPtr<StereoInstrument> effect(new StereoInstrument, false);
    ProcessSetup setup { kRealtime, kSample64, 512, 48000.0 };
    EXPECT_EQ(effect->setupProcessing(setup), kResultFalse);
    setup.symbolicSampleSize = kSample32;
    ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
    EXPECT_EQ(effect->GetProcessSetup().sampleRate, 48000.0);
    EXPECT_EQ(effect->GetProcessSetup().maxSamplesPerBlock, 512);
}
