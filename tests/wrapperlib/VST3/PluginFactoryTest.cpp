// The module's class factory as a host reads it, the instances it creates, and the compatibility
// answer that maps the VST2 plug-in onto the audio module.

#include "wrapperlib/src/VST3/ControllerFactory.h"
#include "wrapperlib/src/VST3/PluginCompatibility.h"

#include "support/LogCapture.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

using namespace Steinberg;
using Orvessa::WrapperLib::PluginCompatibility;

namespace PluginFactoryTest {

constexpr const char* kProcessorIdText = "4F7276734156495354525A4E50726F63";
constexpr const char* kCompatibilityIdText = "4AFD4B6A35D7C240A5C31414FB7D15E6";

std::string IdText(const TUID id)
{
    char8 text[33] = {};
    FUID::fromTUID(id).toString(text);
    return text;
}

// Holds the references a test took on the factory and gives them back.
class FactoryTest : public ::testing::Test
{
protected:
    ~FactoryTest() override
    {
        while (mReferences-- > 0)
            mFactory->release();
    }
    IPluginFactory3* Factory()
    {
        IPluginFactory* factory = Orvessa::WrapperLib::GetPluginFactory();
        ++mReferences;
        mFactory = factory;
        FUnknownPtr<IPluginFactory3> third(factory);
        EXPECT_TRUE(third);
        return third.getInterface();
    }

    IPluginFactory* mFactory = nullptr;
    int mReferences = 0;
};

TEST_F(FactoryTest, LaterCallsShareTheFirstFactoryAndCountTheirReferences)
{
    IPluginFactory3* first = Factory();
    IPluginFactory3* second = Factory();
    EXPECT_EQ(first, second);
    // Two calls hold two references: one more makes three, giving it back leaves two.
    EXPECT_EQ(first->addRef(), 3u);
    EXPECT_EQ(first->release(), 2u);
}

TEST_F(FactoryTest, FactoryInformationNamesTheMakerAndUnicodeClasses)
{
    PFactoryInfo info;
    ASSERT_EQ(Factory()->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Orvessa");
    EXPECT_EQ(std::string(info.url).rfind("https://", 0), 0u);
    EXPECT_EQ(std::string(info.email).rfind("mailto:", 0), 0u);
    EXPECT_EQ(info.flags, 16);
}

TEST_F(FactoryTest, OffersTheAudioModuleThenTheCompatibilityClassInEveryForm)
{
    IPluginFactory3* factory = Factory();
    ASSERT_EQ(factory->countClasses(), 2);
    struct Expected
    {
        const char* category;
        const char* id;
    };
    const Expected classes[] = { { "Audio Module Class", kProcessorIdText },
                                 { "Plugin Compatibility Class", kCompatibilityIdText } };
    for (int32 index = 0; index < 2; ++index)
    {
        SCOPED_TRACE(index);
        PClassInfo2 info;
        ASSERT_EQ(factory->getClassInfo2(index, &info), kResultOk);
        EXPECT_EQ(IdText(info.cid), classes[index].id);
        EXPECT_STREQ(info.category, classes[index].category);
        EXPECT_STREQ(info.name, "Tarsyn V4");
        EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ(info.classFlags, 0u);
        EXPECT_STREQ(info.subCategories, "Instrument|Synth");
        EXPECT_STREQ(info.vendor, "");
        EXPECT_STREQ(info.version, "4.3.4.6366");
        EXPECT_STREQ(info.sdkVersion, "VST 3.7.5");
        // Zero-filled after the text.
        EXPECT_EQ(info.name[sizeof(info.name) - 1], 0);

        PClassInfo plain;
        ASSERT_EQ(factory->getClassInfo(index, &plain), kResultOk);
        EXPECT_EQ(IdText(plain.cid), classes[index].id);
        EXPECT_STREQ(plain.name, "Tarsyn V4");

        PClassInfoW wide;
        ASSERT_EQ(factory->getClassInfoUnicode(index, &wide), kResultOk);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.version)), u"4.3.4.6366");
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide.name)), u"Tarsyn V4");
    }
    PClassInfo2 none;
    EXPECT_EQ(factory->getClassInfo2(2, &none), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo2(-1, &none), kInvalidArgument);
}

TEST_F(FactoryTest, CreatesTheAudioModuleWithAllItsFacesAndTheCompatibilityObject)
{
    IPluginFactory3* factory = Factory();
    PClassInfo2 audio;
    PClassInfo2 compatibility;
    ASSERT_EQ(factory->getClassInfo2(0, &audio), kResultOk);
    ASSERT_EQ(factory->getClassInfo2(1, &compatibility), kResultOk);

    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(audio.cid, Vst::IComponent::iid, &object), kResultOk);
    IPtr<Vst::IComponent> component(static_cast<Vst::IComponent*>(object), false);
    EXPECT_TRUE(FUnknownPtr<Vst::IAudioProcessor>(component));
    EXPECT_TRUE(FUnknownPtr<Vst::IEditController>(component));

    ASSERT_EQ(factory->createInstance(compatibility.cid, IPluginCompatibility::iid, &object), kResultOk);
    IPtr<IPluginCompatibility> answer(static_cast<IPluginCompatibility*>(object), false);
    IPtr<MemoryStream> stream(new MemoryStream, false);
    EXPECT_EQ(answer->getCompatibilityJSON(stream), kResultOk);
    EXPECT_EQ(stream->getSize(), 91);

    // A class the module does not have, and a face the class does not offer.
    TUID unknown = INLINE_UID(1, 2, 3, 4);
    object = &unknown;
    EXPECT_EQ(factory->createInstance(unknown, Vst::IComponent::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    object = &unknown;
    EXPECT_EQ(factory->createInstance(compatibility.cid, Vst::IComponent::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
}

TEST(ControllerFactoryGuard, AConstructionThatThrowsGivesNoInstanceAndOneInternalLine)
{
    TestSupport::LogCapture log;
    FUnknown* instance =
        Orvessa::WrapperLib::CreateGuarded([]() -> FUnknown* { throw std::runtime_error("no description"); });
    EXPECT_EQ(instance, nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].category, "internal");
    EXPECT_EQ(log.Lines()[0].text, "could not create instance of controller\n");
}

TEST(PluginCompatibilityJson, IsTheOneLineMappingOfTheVst2PluginOntoTheAudioModule)
{
    const std::string json = PluginCompatibility::CompatibilityJson("Tarsyn V4");
    EXPECT_EQ(json, std::string("[{\"New\": \"") + kProcessorIdText
                        + "\",\"Old\": [\"56535454525A4E74617273796E207634\"],},]");
    EXPECT_EQ(json.size(), 91u);
}

TEST(PluginCompatibilityJson, TheOldIdentifierEncodesNineCharactersOfTheLowerCasedName)
{
    struct Case
    {
        const char* name;
        const char* oldId;
    };
    const Case cases[] = {
        { "Tarsyn V4", "56535454525A4E74617273796E207634" },
        { "AB", "56535454525A4E616200000000000000" },          // padded with zero bytes
        { "ABCDEFGHIJKL", "56535454525A4E616263646566676869" }, // cut after nine
        { "Q_1", "56535454525A4E715F31000000000000" },          // other characters as they are
        { "", "56535454525A4E000000000000000000" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string json = PluginCompatibility::CompatibilityJson(c.name);
        EXPECT_NE(json.find(std::string("\"Old\": [\"") + c.oldId + "\"]"), std::string::npos) << json;
    }
}

// A host stream that takes at most `mCapacity` bytes of a write and answers `mResult`.
class LimitedStream : public IBStream
{
public:
    LimitedStream(int32 capacity, tresult result) : mCapacity(capacity), mResult(result) {}
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const int32 taken = numBytes < mCapacity ? numBytes : mCapacity;
        mBytes.append(static_cast<const char*>(buffer), static_cast<size_t>(taken));
        ++mWrites;
        if (numBytesWritten != nullptr)
            *numBytesWritten = taken;
        return mResult;
    }
    tresult PLUGIN_API read(void*, int32, int32*) override { return kNotImplemented; }
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell(int64*) override { return kNotImplemented; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 mCapacity;
    tresult mResult;
    std::string mBytes;
    int mWrites = 0;
};

TEST(PluginCompatibilityJson, IsWrittenInOneCallAndAnIncompleteWriteIsAnError)
{
    struct Case
    {
        const char* what;
        int32 capacity;
        tresult streamResult;
        tresult expected;
        bool logged;
    };
    const Case cases[] = {
        { "whole text", 1000, kResultOk, kResultOk, false },
        { "short write reported as success", 40, kResultOk, kResultFalse, true },
        { "stream error", 1000, kOutOfMemory, kOutOfMemory, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestSupport::LogCapture log;
        LimitedStream stream(c.capacity, c.streamResult);
        EXPECT_EQ(PluginCompatibility::WriteCompatibilityJson(&stream, "Tarsyn V4"), c.expected);
        EXPECT_EQ(stream.mWrites, 1);
        if (c.expected == kResultOk)
        {
            EXPECT_EQ(stream.mBytes, PluginCompatibility::CompatibilityJson("Tarsyn V4"));
        }
        ASSERT_EQ(log.Lines().size(), c.logged ? 1u : 0u);
        if (c.logged)
        {
            EXPECT_EQ(log.Lines()[0].category, "parameters");
            EXPECT_EQ(log.Lines()[0].level, "error");
            EXPECT_EQ(log.Lines()[0].text, "[VST2 -> VST3] Failed to write into the stream");
        }
    }
    TestSupport::LogCapture log;
    EXPECT_EQ(PluginCompatibility::WriteCompatibilityJson(nullptr, "Tarsyn V4"), kResultFalse);
    ASSERT_EQ(log.Texts("error").size(), 1u);
    EXPECT_EQ(log.Texts("error")[0], "[VST2 -> VST3] Failed to open the stream");
}

TEST(PluginCompatibilityObject, AnswersOnlyItsOwnInterfacesAndGoesWithItsLastReference)
{
    IPtr<PluginCompatibility> object(new PluginCompatibility, false);
    void* face = nullptr;
    ASSERT_EQ(object->queryInterface(IPluginCompatibility::iid, &face), kResultOk);
    EXPECT_EQ(face, static_cast<IPluginCompatibility*>(object.get()));
    ASSERT_EQ(object->queryInterface(FUnknown::iid, &face), kResultOk);
    // Two references taken by the queries, one held here.
    EXPECT_EQ(object->getRefCount(), 3);
    object->release();
    object->release();

    face = &face;
    EXPECT_EQ(object->queryInterface(Vst::IComponent::iid, &face), kNoInterface);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(object->getRefCount(), 1);

    // The last release deletes it (the sanitizers would see a leak otherwise).
    PluginCompatibility* raw = object.take();
    EXPECT_EQ(raw->release(), 0u);
}

} // namespace PluginFactoryTest
