// The module's own message thread: host calls and deferred work run with no editor open and no
// host loop, and the thread comes and goes with the module's instances. Then the bundle as JUCE's
// own VST3 hosting scans and opens it.

#include "BundleSession.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace Steinberg;

namespace PluginMessageThreadTest {

using BundleTest::kBinary;
using BundleTest::ModuleSession;

bool ThreadNamed(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string text;
        std::getline(comm, text);
        if (text == name)
            return true;
    }
    return false;
}

// The id of the parameter titled `title`.
Vst::ParamID ParameterTitled(Vst::IEditController& controller, const std::u16string& title)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo(i, info) == kResultOk
            && reinterpret_cast<const char16_t*>(info.title) == title)
            return info.id;
    }
    return Vst::kNoParamId;
}

// Waits (up to five seconds) for the controller's value of `id` to become `value`.
bool BecomesLive(Vst::IEditController& controller, Vst::ParamID id, double value)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::abs(controller.getParamNormalized(id) - value) > 1e-6)
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(PluginMessageThread, AStateRestoredWithNoEditorOpenBecomesLiveAndTheThreadEndsWithTheInstances)
{
    Vst::HostApplication host;
    ModuleSession session;
    ASSERT_NE(session.Factory(), nullptr);
    {
        IPtr<Vst::IComponent> source = session.CreateInstance(&host);
        IPtr<Vst::IComponent> target = session.CreateInstance(&host);
        ASSERT_TRUE(source && target);
        EXPECT_TRUE(ThreadNamed("Tarsyn messages"));
        FUnknownPtr<Vst::IEditController> sourceController(source);
        FUnknownPtr<Vst::IEditController> targetController(target);
        const Vst::ParamID id = ParameterTitled(*sourceController, u"VCF1_LpfCutoffFreq");
        ASSERT_NE(id, Vst::kNoParamId);
        const double value = sourceController->getParamNormalized(id) == 0.3125 ? 0.6875 : 0.3125;
        ASSERT_EQ(sourceController->setParamNormalized(id, value), kResultOk);
        // Nothing on this thread dispatches messages: the host's change and the restore below go
        // live on the plug-in's own.
        ASSERT_TRUE(BecomesLive(*sourceController, id, value));

        IPtr<MemoryStream> state(new MemoryStream, false);
        ASSERT_EQ(source->getState(state), kResultOk);
        state->seek(0, IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(target->setState(state), kResultOk);
        EXPECT_TRUE(BecomesLive(*targetController, id, value));

        EXPECT_EQ(source->terminate(), kResultOk);
        EXPECT_EQ(target->terminate(), kResultOk);
    }
    EXPECT_FALSE(ThreadNamed("Tarsyn messages"));
}

TEST(BundleThroughJuce, ScansAsOneInstrumentAndOpensWithTheControllersParameters)
{
    int32 declared = 0;
    {
        Vst::HostApplication host;
        ModuleSession session;
        ASSERT_NE(session.Factory(), nullptr);
        IPtr<Vst::IComponent> component = session.CreateInstance(&host);
        ASSERT_TRUE(component);
        declared = FUnknownPtr<Vst::IEditController>(component)->getParameterCount();
        EXPECT_EQ(component->terminate(), kResultOk);
    }
    ASSERT_GT(declared, 0);

    juce::ScopedJuceInitialiser_GUI framework;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, TARSYN_BUNDLE_DIR);
    ASSERT_EQ(found.size(), 1);
    const juce::PluginDescription& description = *found[0];
    EXPECT_EQ(description.name, "Tarsyn V4");
    EXPECT_EQ(description.manufacturerName, "Orvessa");
    EXPECT_EQ(description.category, "Instrument|Synth");
    EXPECT_EQ(description.version, "4.3.4.6366");
    EXPECT_TRUE(description.isInstrument);

    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance =
        format.createInstanceFromDescription(description, 44100.0, 512, error);
    ASSERT_NE(instance, nullptr) << error;
    EXPECT_EQ(instance->getName(), "Tarsyn V4");
    EXPECT_EQ(instance->getParameters().size(), declared);
    instance.reset();
}

} // namespace PluginMessageThreadTest
