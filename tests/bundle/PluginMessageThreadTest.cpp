// The module's own message thread: host calls and deferred work run with no editor open and no
// host loop, for VST3 and VST2 hosts alike, and the thread comes and goes with the module's
// instances. Then the bundle as JUCE's own VST3 hosting scans and opens it.

#include "BundleSession.h"

#include "platform/vst2/Vst2Abi.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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

// The place among the controller's parameters of the one titled `title`; -1 without one.
int32 ParameterIndexTitled(Vst::IEditController& controller, const std::u16string& title)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo(i, info) == kResultOk
            && reinterpret_cast<const char16_t*>(info.title) == title)
            return i;
    }
    return -1;
}

// The id of the parameter titled `title`.
Vst::ParamID ParameterTitled(Vst::IEditController& controller, const std::u16string& title)
{
    Vst::ParameterInfo info {};
    const int32 index = ParameterIndexTitled(controller, title);
    return index >= 0 && controller.getParameterInfo(index, info) == kResultOk ? info.id : Vst::kNoParamId;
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

// A VST2 host that knows version 2.4 and answers nothing else.
intptr_t Vst2Host(vst2::SEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst2::audioMasterVersion ? 2400 : 0;
}

TEST(PluginMessageThread, AVst2HostGetsTheThreadAndAChunkRestoredWithNoEditorOpenBecomesLive)
{
    // A VST2 host looks up its one entry and calls nothing else of the module.
    void* module = dlopen(kBinary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto main = reinterpret_cast<vst2::SEffect* (*)(vst2::HostCallback)>(dlsym(module, "VSTPluginMain"));
    ASSERT_NE(main, nullptr);
    // A VST2 parameter's index is its place among the VST3 controller's parameters.
    int32 index = -1;
    {
        Vst::HostApplication host;
        ModuleSession session;
        ASSERT_NE(session.Factory(), nullptr);
        IPtr<Vst::IComponent> component = session.CreateInstance(&host);
        ASSERT_TRUE(component);
        index = ParameterIndexTitled(*FUnknownPtr<Vst::IEditController>(component), u"VCF1_LpfCutoffFreq");
        EXPECT_EQ(component->terminate(), kResultOk);
    }
    ASSERT_GE(index, 0);
    EXPECT_FALSE(ThreadNamed("Tarsyn messages"));

    vst2::SEffect* source = main(Vst2Host);
    vst2::SEffect* target = main(Vst2Host);
    ASSERT_TRUE(source != nullptr && target != nullptr);
    EXPECT_EQ(source->mMagic, vst2::kEffectMagic);
    EXPECT_TRUE(ThreadNamed("Tarsyn messages"));
    // Waits (up to five seconds) for the effect's value at `index` to become `value`.
    const auto becomesLive = [index](vst2::SEffect* effect, float value) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (effect->mGetParameter(effect, index) != value && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return effect->mGetParameter(effect, index) == value;
    };
    const float value = source->mGetParameter(source, index) == 0.3125f ? 0.6875f : 0.3125f;
    source->mSetParameter(source, index, value);
    ASSERT_TRUE(becomesLive(source, value));

    void* data = nullptr;
    const intptr_t size = source->mDispatcher(source, vst2::kEffGetChunk, 0, 0, &data, 0.0f);
    ASSERT_GT(size, 0);
    const std::string chunk(static_cast<const char*>(data), static_cast<size_t>(size));
    EXPECT_EQ(target->mDispatcher(target, vst2::kEffSetChunk, 0, size, const_cast<char*>(chunk.data()), 0.0f), 1);
    EXPECT_TRUE(becomesLive(target, value));

    source->mDispatcher(source, vst2::kEffClose, 0, 0, nullptr, 0.0f);
    target->mDispatcher(target, vst2::kEffClose, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(ThreadNamed("Tarsyn messages"));
    EXPECT_EQ(dlclose(module), 0) << dlerror();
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

// The only instrument of a bundle, opened by JUCE's hosting at 48 kHz in blocks of 256.
std::unique_ptr<juce::AudioPluginInstance> OpenWithJuce(juce::VST3PluginFormat& format, const std::string& bundle)
{
    // A stock JUCE plug-in's message thread connects to the display as it starts, and the framework
    // ends the process when that fails; the test script always provides one.
    if (bundle == TARSYN_TINY_PLUGIN_DIR && std::getenv("DISPLAY") == nullptr)
    {
        ADD_FAILURE() << "the other JUCE plug-in needs a display: run under the test script";
        return nullptr;
    }
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle);
    if (found.size() != 1)
    {
        ADD_FAILURE() << bundle << " holds " << found.size() << " plug-ins";
        return nullptr;
    }
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> instance = format.createInstanceFromDescription(*found[0], 48000.0, 256, error);
    EXPECT_NE(instance, nullptr) << error;
    if (instance != nullptr)
        instance->prepareToPlay(48000.0, 256);
    return instance;
}

// The loudest sample of the next block, with `midi` in it.
float NextBlockPeak(juce::AudioPluginInstance& plugin, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer(std::max(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 256);
    buffer.clear();
    plugin.processBlock(buffer, midi);
    return buffer.getMagnitude(0, 256);
}

// The edit controller behind a plug-in JUCE opened.
FUnknownPtr<Vst::IEditController> ControllerOf(juce::AudioPluginInstance& plugin)
{
    struct SComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override
        {
            mComponent = static_cast<Vst::IComponent*>(client.getIComponentPtr());
        }
        Vst::IComponent* mComponent = nullptr;
    } finder;
    plugin.getExtensions(finder);
    return FUnknownPtr<Vst::IEditController>(finder.mComponent);
}

TEST(BundleThroughJuce, KeepsItsInstancesParametersAndStateBesideAnotherJucePlugin)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::VST3PluginFormat format;
    // The other plug-in's framework is in the process, and playing, before ours comes.
    std::unique_ptr<juce::AudioPluginInstance> other = OpenWithJuce(format, TARSYN_TINY_PLUGIN_DIR);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getName(), "Tiny Tone");
    EXPECT_NEAR(NextBlockPeak(*other), 0.25f, 0.01f);

    std::unique_ptr<juce::AudioPluginInstance> ours = OpenWithJuce(format, TARSYN_BUNDLE_DIR);
    std::unique_ptr<juce::AudioPluginInstance> copy = OpenWithJuce(format, TARSYN_BUNDLE_DIR);
    ASSERT_TRUE(ours != nullptr && copy != nullptr);
    EXPECT_EQ(ours->getName(), "Tarsyn V4");
    EXPECT_TRUE(ThreadNamed("Tarsyn messages"));
    FUnknownPtr<Vst::IEditController> controller = ControllerOf(*ours);
    FUnknownPtr<Vst::IEditController> copyController = ControllerOf(*copy);
    ASSERT_TRUE(controller && copyController);
    EXPECT_EQ(static_cast<int32>(ours->getParameters().size()), controller->getParameterCount());

    const Vst::ParamID id = ParameterTitled(*controller, u"VCF1_LpfCutoffFreq");
    ASSERT_NE(id, Vst::kNoParamId);
    const double value = controller->getParamNormalized(id) == 0.3125 ? 0.6875 : 0.3125;
    ASSERT_EQ(controller->setParamNormalized(id, value), kResultOk);
    EXPECT_TRUE(BecomesLive(*controller, id, value));

    juce::MemoryBlock state;
    ours->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);
    copy->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_TRUE(BecomesLive(*copyController, id, value));

    EXPECT_NEAR(NextBlockPeak(*other), 0.25f, 0.01f);
    ours.reset();
    copy.reset();
    other.reset();
}

// Ours plays a note with another JUCE-built plug-in loaded in the same process.
TEST(BundleThroughJuce, PlaysANoteBesideAnotherJucePlugin)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> other = OpenWithJuce(format, TARSYN_TINY_PLUGIN_DIR);
    std::unique_ptr<juce::AudioPluginInstance> ours = OpenWithJuce(format, TARSYN_BUNDLE_DIR);
    ASSERT_TRUE(other != nullptr && ours != nullptr);
    juce::MidiBuffer note;
    note.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
    float peak = NextBlockPeak(*ours, note);
    for (int block = 0; block < 20; ++block)
        peak = std::max(peak, NextBlockPeak(*ours));
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(peak, 1.0f);
    EXPECT_NEAR(NextBlockPeak(*other), 0.25f, 0.01f);
}

} // namespace PluginMessageThreadTest
