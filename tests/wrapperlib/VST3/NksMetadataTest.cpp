// The NKS metadata: performance page, navigation groups and control kinds, from a hand-made
// instrument, read back with an independent MessagePack reader.

#include "ControllerTestSupport.h"

#include "support/LogCapture.h"
#include "wrapperlib/src/OrvessaProcessor/ItemList.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>
#include <msgpack.hpp>

#include <map>
#include <optional>
#include <sstream>

using namespace Orvessa::WrapperLib;
using ControllerTest::StartedController;
using Steinberg::IPtr;
using Steinberg::MemoryStream;

namespace {

constexpr uint32_t kMetadataInstrument = 9003;

ItemList* Items(std::vector<std::string> texts)
{
    static std::vector<std::unique_ptr<ItemList>> kept;
    kept.push_back(std::make_unique<ItemList>());
    kept.back()->mTexts = std::move(texts);
    return kept.back().get();
}

// 0 "Pan" -1..1; 1 "Offset" -1..0.5; 2 "Chorus On/Off"; 3 "On/Off"; 4 "LFO Wave" with six waves;
// 5 "LFO2 Wave" with an "Off" too; 6 "Hidden Pan" -1..1 kept out of presets; 7 "Osc Shape" with
// three items; 8 "Mode" with three items.
void AddMetadataInstrument()
{
    ParameterDescriptors& d = InstrumentParamDescArray::GetInstance()->AddInstrument(kMetadataInstrument);
    const auto add = [&d](const std::string& name, float low, float high, ItemList* items = nullptr,
                          uint64_t flags = ParamFlags::kDefault) {
        ParamDescriptor descriptor;
        descriptor.mName = name;
        descriptor.mDisplayName = name;
        descriptor.mMapping.mMin = low;
        descriptor.mMapping.mMax = high;
        descriptor.mItems = items;
        descriptor.mDiscrete = items != nullptr;
        descriptor.mFlags = flags;
        d.AddDescriptor(ParameterDescriptors::kVst, std::move(descriptor),
                        InternalParamIds::MakeParamId(0, d.VstCount(), false));
    };
    const std::vector<std::string> waves = { "Sine", "Tri", "Saw Up", "Saw Down", "Square", "S&H" };
    std::vector<std::string> wavesAndOff = waves;
    wavesAndOff.push_back("Off");
    add("Pan", -1.0f, 1.0f);
    add("Offset", -1.0f, 0.5f);
    add("Chorus On/Off", 0.0f, 1.0f);
    add("On/Off", 0.0f, 1.0f);
    add("LFO Wave", 0.0f, 1.0f, Items(waves));
    add("LFO2 Wave", 0.0f, 1.0f, Items(wavesAndOff));
    add("Hidden Pan", -1.0f, 1.0f, nullptr, ParamFlags::kMidiAssignable);
    add("Osc Shape", 0.0f, 1.0f, Items({ "White Noise", "Random", "Pulse" }));
    add("Mode", 0.0f, 1.0f, Items({ "Sine", "Tri", "Saw" }));
}

class MetadataController : public StartedController
{
public:
    using StartedController::StartedController;
    const std::map<int32_t, uint32_t>* FindMidiConfiguration(const std::string&) override
    {
        return &mConfiguration;
    }
    Steinberg::int32 EncodeNKSMetadata(const nks::NKSMetadata& metadata, std::string& bytes) override
    {
        return mEncoderFails ? 7 : StartedController::EncodeNKSMetadata(metadata, bytes);
    }
    std::map<int32_t, uint32_t> mConfiguration { { 74, 0 }, { 16, 3 } };
    bool mEncoderFails = false;
};

// A host stream that takes nothing.
class RefusingStream : public MemoryStream
{
public:
    Steinberg::tresult PLUGIN_API write(void*, Steinberg::int32, Steinberg::int32* written) override
    {
        if (written != nullptr)
            *written = 0;
        return Steinberg::kResultFalse;
    }
};

std::string Printed(const MemoryStream& stream)
{
    const msgpack::object_handle handle = msgpack::unpack(const_cast<MemoryStream&>(stream).getData(),
                                                          static_cast<size_t>(const_cast<MemoryStream&>(stream).getSize()));
    std::ostringstream text;
    text << handle.get();
    return text.str();
}

class NksMetadata : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kMetadataInstrument);
        AddMetadataInstrument();
    }
    static void TearDownTestSuite() { InstrumentParamDescArray::GetInstance()->RemoveInstrument(kMetadataInstrument); }
    void SetUp() override
    {
        SlotData data = mController->GetSlotData(0);
        ASSERT_TRUE(mController->CreateSlotParameters(data, mTables, kMetadataInstrument));
    }

    IPtr<MetadataController> mController { new MetadataController("libCtrlNksMeta.so"), false };
    std::array<ReservedParamIds, kSlotCount> mTables;
};

} // namespace

TEST_F(NksMetadata, ControlKindsFollowRangesNamesAndItems)
{
    const nks::NKSMetadata metadata = mController->BuildNKSMetadata();
    std::map<int32_t, std::string> kinds;
    for (const auto& [index, info] : metadata.mParameterInfos)
    {
        std::string text = std::to_string(info.mType) + "/" + std::to_string(info.mStyle) + "/"
            + std::to_string(info.mValueCount);
        for (const std::string& value : info.mDisplayValues)
            text += " " + value;
        kinds[index] = text;
    }
    EXPECT_EQ(kinds, (std::map<int32_t, std::string> {
                         { 0, "1/0/0" },
                         { 2, "2/0/2 Off On" },
                         { 3, "2/0/2 Off On" },
                         { 4, "3/6/6 sine triangle saw saw2 square S&H" },
                         { 7, "3/6/3 noise Rand default" },
                     }));

    ASSERT_EQ(metadata.mGroups.size(), 1u);
    ASSERT_EQ(metadata.mGroups[0].mSections.size(), 1u);
    std::vector<std::string> shown;
    for (const auto& [index, name] : metadata.mGroups[0].mSections[0].mEntries)
        shown.push_back(std::to_string(index) + " " + name);
    EXPECT_EQ(shown, (std::vector<std::string> { "0 Pan", "1 Offset", "2 Chorus", "3 On/Off", "4 LFO Wave",
                                                 "5 LFO2 Wave", "7 Osc Shape", "8 Mode" }));
}

TEST_F(NksMetadata, TheStreamGetsTheThreeCollections)
{
    TestSupport::LogCapture log({ "parameters" });
    mController->mConfiguration = { { 71, 4 } };
    IPtr<MemoryStream> stream(new MemoryStream, false);
    ASSERT_EQ(mController->GetNKSMetadata(stream), 0);
    // The reader prints "/" escaped.
    EXPECT_EQ(Printed(*stream),
              "{\"performance\":[{\"name\":\"Main\",\"params\":[[4,\"LFO Wave\"]]}],"
              "\"groups\":[{\"name\":\"Master\",\"sections\":[{\"name\":\"Main\",\"params\":[[0,\"Pan\"],[1,\"Offset\"],"
              "[2,\"Chorus\"],[3,\"On\\/Off\"],[4,\"LFO Wave\"],[5,\"LFO2 Wave\"],[7,\"Osc Shape\"],[8,\"Mode\"]]}]}],"
              "\"parameters\":{0:{\"type\":1,\"style\":0,\"count\":0,\"values\":[]},"
              "2:{\"type\":2,\"style\":0,\"count\":2,\"values\":[\"Off\",\"On\"]},"
              "3:{\"type\":2,\"style\":0,\"count\":2,\"values\":[\"Off\",\"On\"]},"
              "4:{\"type\":3,\"style\":6,\"count\":6,\"values\":[\"sine\",\"triangle\",\"saw\",\"saw2\",\"square\",\"S&H\"]},"
              "7:{\"type\":3,\"style\":6,\"count\":3,\"values\":[\"noise\",\"Rand\",\"default\"]}}}");
    const std::vector<std::string> infos = log.Texts("info");
    EXPECT_NE(std::find(infos.begin(), infos.end(), "[NKS] Performance: LFO Wave"), infos.end());
    EXPECT_NE(std::find(infos.begin(), infos.end(), "[NKS] Group: Master Section:Main Parameter:Chorus"), infos.end());
}

TEST_F(NksMetadata, FailuresAnswerOneAndWriteNothing)
{
    TestSupport::LogCapture log({ "parameters" });
    EXPECT_EQ(mController->GetNKSMetadata(nullptr), 1);
    EXPECT_TRUE(log.Texts("error").empty());

    mController->mEncoderFails = true;
    IPtr<MemoryStream> stream(new MemoryStream, false);
    EXPECT_EQ(mController->GetNKSMetadata(stream), 1);
    EXPECT_EQ(stream->getSize(), 0);
    ASSERT_FALSE(log.Texts("error").empty());
    EXPECT_EQ(log.Texts("error").back(), "[NKS] Failed to write");

    mController->mEncoderFails = false;
    IPtr<RefusingStream> refusing(new RefusingStream, false);
    EXPECT_EQ(mController->GetNKSMetadata(refusing), 1);
}
