// The VST2 entry as a VST2 host meets it: a small loader calls the entry with a fake host
// callback and drives the effect record through its dispatcher, on the shipped description.

#include "../VST3/ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "basictools/system/SystemUtils.h"
#include "platform/vst2/Vst2Abi.h"
#include "support/LogCapture.h"
#include "support/SignalMeasure.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/VST2/Vst2Entry.h"
#include "wrapperlib/src/VST2/Vst2Wrapper.h"

#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Vst2EntryTest {

using namespace Orvessa;
using namespace Steinberg;

// What the fake host answers, and what it was asked.
struct FakeHost
{
    intptr_t mVersion = 2400;
    intptr_t mVendorCallsAnswer = 0;
    std::string mProduct = "Fake Host";
    std::vector<int32_t> mOpcodes;
    std::vector<std::string> mCanDoQuestions;
};
FakeHost gHost;

intptr_t HostCallback(vst2::SEffect* /*effect*/, int32_t opcode, int32_t /*index*/, intptr_t /*value*/, void* ptr,
                      float /*opt*/)
{
    gHost.mOpcodes.push_back(opcode);
    switch (opcode)
    {
    case vst2::audioMasterVersion: return gHost.mVersion;
    case vst2::audioMasterGetProductString:
        std::snprintf(static_cast<char*>(ptr), vst2::kMaxProductTextLength, "%s", gHost.mProduct.c_str());
        return 1;
    case vst2::audioMasterCanDo:
        gHost.mCanDoQuestions.emplace_back(static_cast<const char*>(ptr));
        return gHost.mCanDoQuestions.back() == "NIMKPIVendorSpecificCallbacks" ? gHost.mVendorCallsAnswer : 0;
    default: return 0;
    }
}

std::string BigEndian(uint32_t value)
{
    return { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
}

// A VST2 project's state of this plug-in: the adapter's header, then an opaque-chunk bank.
std::string AsVst2Bank(const std::string& chunk)
{
    std::string bytes = "VstW" + BigEndian(8) + BigEndian(1) + BigEndian(0);
    bytes += "CcnK" + BigEndian(static_cast<uint32_t>(chunk.size() + 152)) + "FBCh";
    bytes += BigEndian(2) + "TRZN" + BigEndian(1) + BigEndian(1) + BigEndian(0) + std::string(124, '\0');
    bytes += BigEndian(static_cast<uint32_t>(chunk.size())) + chunk;
    return bytes;
}

// The effect's own text answer to `opcode`.
std::string TextOf(vst2::SEffect* effect, int32_t opcode, int32_t index = 0)
{
    char text[256] = {};
    effect->mDispatcher(effect, opcode, index, 0, text, 0.0f);
    return text;
}

class Vst2Entry : public ControllerTest::ShippedDescriptionSuite
{
protected:
    // The controller behind the entry finds its description by this program's name, as the
    // bundle's finds "Tarsyn V4.xml" by its module's.
    Vst2Entry() : ShippedDescriptionSuite(ProgramProduct())
    {
        AcquireLogging();
        // Each test copies the description afresh: one read document per process at a time.
        ForgetDescription();
        std::ifstream shipped(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml", std::ios::binary);
        std::ostringstream text;
        text << shipped.rdbuf();
        mRoot.Write("data/" + ProgramProduct() + ".xml", text.str());
        gHost = FakeHost {};
    }
    ~Vst2Entry() override
    {
        for (vst2::SEffect* effect : mEffects)
            effect->mDispatcher(effect, vst2::kEffClose, 0, 0, nullptr, 0.0f);
        for (auto& controller : mControllers)
            controller->terminate();
        ReleaseLogging();
    }
    static std::string ProgramProduct() { return RemoveExtension(RemoveLibPrefix(GetFileName(GetDyLibFullPath()))); }

    vst2::SEffect* Open()
    {
        vst2::SEffect* effect = WrapperLib::Vst2PluginMain(HostCallback);
        EXPECT_NE(effect, nullptr) << ::testing::PrintToString(mLog.Texts("error"));
        if (effect != nullptr)
            mEffects.push_back(effect);
        return effect;
    }
    // A VST3 instance of the same description, as a VST3 host makes one.
    IPtr<ControllerTest::StartedController> StartVst3()
    {
        IPtr<ControllerTest::StartedController> controller(
            new ControllerTest::StartedController("/opt/plugins/" + ProgramProduct() + ".so"), false);
        controller->SetParamXmlPath(mRoot / ("data/" + ProgramProduct() + ".xml"));
        EXPECT_EQ(controller->initialize(&mHost), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
        mControllers.push_back(controller);
        return controller;
    }
    static Vst::ParamID Id(const char* name)
    {
        return WrapperLib::GetParamIdByName(WrapperLib::kTarsynInstrumentId, name).value();
    }
    // The VST2 index of a parameter: its place among the controller's parameters.
    static int32_t IndexOf(Vst::IEditController& controller, Vst::ParamID id)
    {
        for (int32_t index = 0; index < controller.getParameterCount(); ++index)
        {
            Vst::ParameterInfo info {};
            if (controller.getParameterInfo(index, info) == kResultOk && info.id == id)
                return index;
        }
        return -1;
    }
    static std::string ChunkOf(vst2::SEffect* effect)
    {
        void* data = nullptr;
        const intptr_t size = effect->mDispatcher(effect, vst2::kEffGetChunk, 0, 0, &data, 0.0f);
        return size <= 0 || data == nullptr ? std::string() : std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }

    // Declared first: the host outlives the controllers.
    Vst::HostApplication mHost;
    TestSupport::LogCapture mLog { { "init", "description", "state" } };
    std::vector<vst2::SEffect*> mEffects;
    std::vector<IPtr<ControllerTest::StartedController>> mControllers;
};

// The product with one more parameter whose units name semitones.
class TransposingController : public ControllerTest::StartedController
{
public:
    using StartedController::StartedController;
    static constexpr Vst::ParamID kTransposeId = 4000000;
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        const tresult result = StartedController::initialize(context);
        MappingTools::PotardMappingValue mapping;
        GetHostParameters(WrapperLib::kLiveRecords)
            .addParameter(new WrapperLib::VstParam(kTransposeId, false, "Transpose", "SemiTones", 1, 0.5f,
                                                   &WrapperLib::NoItems(), 0, mapping, &GetListenerRegistry()));
        return result;
    }
    // Whether it makes an editor view, so that the adapter's trial view can find either answer.
    bool mMakesViews = false;
    IPlugView* PLUGIN_API createView(FIDString name) override
    {
        return mMakesViews ? StartedController::createView(name) : nullptr;
    }
};

class Vst2Adapter : public Vst2Entry
{
protected:
    // The adapter over a product controller of the shipped description.
    vst2::SEffect* Wrap(bool makesViews = false)
    {
        mController = IPtr<TransposingController>(
            new TransposingController("/opt/plugins/" + ProgramProduct() + ".so"), false);
        mController->mMakesViews = makesViews;
        mController->SetParamXmlPath(mRoot / ("data/" + ProgramProduct() + ".xml"));
        Vst::Vst2ClassInfo info;
        info.mName = "Tarsyn V4";
        info.mSubCategories = "Instrument|Synth";
        std::memcpy(info.mClassId, "OrvsAVISTRZNProc", sizeof info.mClassId);
        Vst::Vst2Wrapper* wrapper = Vst::Vst2Wrapper::create(
            IPtr<FUnknown>(static_cast<Vst::IComponent*>(mController.get())), info, 0x54525A4E, HostCallback);
        EXPECT_NE(wrapper, nullptr);
        if (wrapper == nullptr)
            return nullptr;
        mEffects.push_back(wrapper->GetEffect());
        return wrapper->GetEffect();
    }
    static intptr_t CanDo(vst2::SEffect* effect, const char* text)
    {
        return effect->mDispatcher(effect, vst2::kEffCanDo, 0, 0, const_cast<char*>(text), 0.0f);
    }

    IPtr<TransposingController> mController;
};

} // namespace Vst2EntryTest

using namespace Vst2EntryTest;

TEST_F(Vst2Entry, AHostOfVersionZeroGetsNoEffect)
{
    gHost.mVersion = 0;
    EXPECT_EQ(WrapperLib::Vst2PluginMain(HostCallback), nullptr);
    EXPECT_EQ(WrapperLib::Vst2PluginMain(nullptr), nullptr);
}

TEST_F(Vst2Entry, TheRecordIdentifiesASynthWithTheDescriptionsParameters)
{
    vst2::SEffect* effect = Open();
    ASSERT_NE(effect, nullptr);
    auto vst3 = StartVst3();
    EXPECT_EQ(effect->mMagic, 0x56737450);
    EXPECT_EQ(effect->mUniqueId, 0x54525A4E);
    EXPECT_NE(effect->mFlags & (1 << 8), 0);
    EXPECT_NE(effect->mFlags & (1 << 5), 0) << "the state travels as one chunk";
    EXPECT_GT(effect->mParameterCount, 0);
    EXPECT_EQ(effect->mParameterCount, vst3->getParameterCount());
    EXPECT_EQ(TextOf(effect, vst2::kEffGetEffectName), "Tarsyn V4");
    EXPECT_EQ(TextOf(effect, vst2::kEffGetVendorString), "Orvessa");
    EXPECT_EQ(effect->mDispatcher(effect, vst2::kEffGetPlugCategory, 0, 0, nullptr, 0.0f), 2);
    EXPECT_EQ(effect->mDispatcher(effect, vst2::kEffGetVstVersion, 0, 0, nullptr, 0.0f), 2400);

    // Parameter values and texts come from the controller, the name cut to the host's eight.
    const int32_t cutoff = IndexOf(*vst3, Id("VCF1_LpfCutoffFreq"));
    ASSERT_GE(cutoff, 0);
    effect->mSetParameter(effect, cutoff, 0.25f);
    EXPECT_FLOAT_EQ(effect->mGetParameter(effect, cutoff), 0.25f);
    const std::string name = TextOf(effect, vst2::kEffGetParamName, cutoff);
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 8u);
    EXPECT_EQ(TextOf(effect, vst2::kEffGetParamName, effect->mParameterCount), "");
}

TEST_F(Vst2Entry, TheChunkRoundTripsAndAsAVst2BankRestoresAVst3Instance)
{
    vst2::SEffect* first = Open();
    vst2::SEffect* second = Open();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    auto vst3 = StartVst3();
    const Vst::ParamID cutoffId = Id("VCF1_LpfCutoffFreq");
    const int32_t cutoff = IndexOf(*vst3, cutoffId);
    ASSERT_GE(cutoff, 0);
    first->mSetParameter(first, cutoff, 0.3125f);

    const std::string chunk = ChunkOf(first);
    ASSERT_FALSE(chunk.empty());
    EXPECT_NE(second->mGetParameter(second, cutoff), 0.3125f);
    ASSERT_EQ(second->mDispatcher(second, vst2::kEffSetChunk, 0, static_cast<intptr_t>(chunk.size()),
                                  const_cast<char*>(chunk.data()), 0.0f), 1);
    EXPECT_FLOAT_EQ(second->mGetParameter(second, cutoff), 0.3125f);

    const std::string bank = AsVst2Bank(chunk);
    IPtr<MemoryStream> stream(new MemoryStream, false);
    int32 written = 0;
    stream->write(const_cast<char*>(bank.data()), static_cast<int32>(bank.size()), &written);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_EQ(vst3->setState(stream), kResultOk);
    EXPECT_DOUBLE_EQ(vst3->getParamNormalized(cutoffId), 0.3125);

    EXPECT_EQ(second->mDispatcher(second, vst2::kEffSetChunk, 0, 0, nullptr, 0.0f), 0) << "no bytes, no restore";
}

TEST_F(Vst2Adapter, AnswersTheHostsCapabilityQuestions)
{
    vst2::SEffect* effect = Wrap();
    ASSERT_NE(effect, nullptr);
    const intptr_t midiIn = mController->getBusCount(Vst::kEvent, Vst::kInput) > 0 ? 1 : -1;
    const struct
    {
        const char* text;
        intptr_t answer;
    } cases[] = {
        { "sendVstEvents", -1 },
        { "receiveVstEvents", -1 },
        { "RECEIVEVSTTIMEINFO", 1 },
        { "receiveVstMidiEvent", midiIn },
        { "NKSCallbacks", 1 },
        { "nksCallbacks", 0 },
        { "hasCockosViewAsConfig", static_cast<intptr_t>(0xBEEF0000) },
        { "hascockosviewasconfig", 0 },
        { "somethingElse", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanDo(effect, c.text), c.answer) << c.text;
}

TEST_F(Vst2Adapter, VendorCallsGiveTheClassIdOrReachTheNksNotifier)
{
    vst2::SEffect* effect = Wrap();
    ASSERT_NE(effect, nullptr);
    char classId[16] = {};
    EXPECT_EQ(effect->mDispatcher(effect, vst2::kEffVendorSpecific, 0, vst2::FourCharacters("FUID"), classId, 0.0f), 1);
    EXPECT_EQ(std::string(classId, sizeof classId), "OrvsAVISTRZNProc");

    uint64_t version = 0;
    EXPECT_EQ(effect->mDispatcher(effect, vst2::kEffVendorSpecific, 0x4E490020, 0, &version, 0.0f), 1);
    EXPECT_EQ(version, 2u);
    EXPECT_EQ(effect->mDispatcher(effect, vst2::kEffVendorSpecific, 0x4E490020, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect->mDispatcher(effect, vst2::kEffVendorSpecific, 0x12345678, 0, &version, 0.0f), 0);

    // The notifier reaches the host through the adapter's record.
    gHost.mVendorCallsAnswer = 1;
    mController->GetNKSHostNotifier().SendMessage22(1);
    EXPECT_NE(std::find(gHost.mOpcodes.begin(), gHost.mOpcodes.end(), vst2::audioMasterVendorSpecific), gHost.mOpcodes.end());
}

TEST_F(Vst2Adapter, OnlyAnNksHostSeesSemitonesAsSemi)
{
    for (const intptr_t vendorCalls : { 0, 1 })
    {
        gHost.mVendorCallsAnswer = vendorCalls;
        vst2::SEffect* effect = Wrap();
        ASSERT_NE(effect, nullptr);
        const int32_t transpose = IndexOf(*mController, TransposingController::kTransposeId);
        ASSERT_GE(transpose, 0);
        EXPECT_EQ(TextOf(effect, vst2::kEffGetParamLabel, transpose), vendorCalls != 0 ? "semi" : "SemiTone")
            << "vendor calls " << vendorCalls;
    }
}

TEST_F(Vst2Adapter, AHostWithoutNksVendorCallsIsAlwaysPromisedAnEditor)
{
    // Only the NKS host's trial view finds out whether the controller makes one.
    struct Case
    {
        intptr_t vendorCalls;
        bool makesViews;
        bool promised;
    };
    for (const Case c : { Case { 0, false, true }, Case { 1, false, false }, Case { 1, true, true } })
    {
        gHost.mVendorCallsAnswer = c.vendorCalls;
        vst2::SEffect* effect = Wrap(c.makesViews);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ((effect->mFlags & 1) != 0, c.promised) << "vendor calls " << c.vendorCalls << ", views " << c.makesViews;
    }
}

TEST_F(Vst2Adapter, OnlyLiveGetsTheEditToggleBeforeADisplayUpdate)
{
    for (const char* product : { "Live 11", "live 11", "Other Host" })
    {
        gHost.mProduct = product;
        vst2::SEffect* effect = Wrap();
        ASSERT_NE(effect, nullptr);
        const bool live = std::string(product) == "Live 11";
        ASSERT_GE(IndexOf(*mController, 0), 0) << "parameter 0 has a VST2 index";
        gHost.mOpcodes.clear();
        mController->getComponentHandler()->restartComponent(Vst::kParamValuesChanged);
        const std::vector<int32_t> toggle = { vst2::audioMasterBeginEdit, vst2::audioMasterAutomate, vst2::audioMasterAutomate,
                                              vst2::audioMasterEndEdit, vst2::audioMasterUpdateDisplay };
        EXPECT_EQ(gHost.mOpcodes, live ? toggle : std::vector<int32_t> { vst2::audioMasterUpdateDisplay }) << product;
    }
}

#if defined(TARSYN_ENGINE_LIBRARY)
TEST_F(Vst2Entry, ANoteThroughTheEffectRecordSoundsAtItsPitch)
{
    // Found among the product's resources, as an installed bundle finds its engine.
    const std::filesystem::path engine(TARSYN_ENGINE_LIBRARY);
    std::filesystem::create_symlink(engine, mRoot / ("data/" + engine.filename().string()));
    vst2::SEffect* effect = Open();
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->mProcessReplacing, nullptr);
    constexpr double kRate = 48000.0;
    constexpr int32_t kBlock = 240;
    effect->mDispatcher(effect, vst2::kEffSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    effect->mDispatcher(effect, vst2::kEffSetBlockSize, 0, kBlock, nullptr, 0.0f);
    effect->mDispatcher(effect, vst2::kEffMainsChanged, 0, 1, nullptr, 0.0f);
    effect->mDispatcher(effect, vst2::kEffStartProcess, 0, 0, nullptr, 0.0f);

    vst2::SMidiEvent on;
    on.mMidiData[0] = static_cast<char>(0x90);
    on.mMidiData[1] = 69;
    on.mMidiData[2] = 100;
    vst2::SEvents events;
    events.mCount = 1;
    events.mEvents[0] = reinterpret_cast<vst2::SEvent*>(&on);
    effect->mDispatcher(effect, vst2::kEffProcessEvents, 0, 0, &events, 0.0f);

    std::vector<float> left(kBlock), right(kBlock);
    float* outputs[] = { left.data(), right.data() };
    std::vector<float> heard;
    for (int block = 0; block < 70; ++block)
    {
        effect->mProcessReplacing(effect, nullptr, outputs, kBlock);
        heard.insert(heard.end(), left.begin(), left.end());
    }
    const std::vector<float> steady = Orvessa::Test::Slice(heard, kRate, 0.1);
    EXPECT_GT(Orvessa::Test::Rms(steady), 0.01);
    EXPECT_NEAR(Orvessa::Test::Semitones(Orvessa::Test::Pitch(steady, kRate, 30.0, 2000.0), Orvessa::Test::NoteHz(69)), 0.0, 0.1);

    effect->mDispatcher(effect, vst2::kEffStopProcess, 0, 0, nullptr, 0.0f);
    effect->mDispatcher(effect, vst2::kEffMainsChanged, 0, 0, nullptr, 0.0f);
}
#endif
