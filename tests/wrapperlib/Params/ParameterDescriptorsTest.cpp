#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "basictools/math/mapping/TablePotardMapping.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "wrapperlib/WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

using namespace Orvessa::WrapperLib;
using namespace Orvessa::MappingTools;

namespace {

ParamDescriptor Named(const std::string& name, uint64_t flags = ParamFlags::kDefault)
{
    ParamDescriptor descriptor;
    descriptor.mName = name;
    descriptor.mDisplayName = name;
    descriptor.mFlags = flags;
    return descriptor;
}

constexpr uint32_t kInternal = kInternalParamFlag;

} // namespace

TEST(ParameterDescriptors, OwnsNewListsAndNamedMappings)
{
    ParameterDescriptors descriptors;
    ItemList* first = descriptors.AddItemList();
    ItemList* second = descriptors.AddItemList();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->mTexts.empty());
    EXPECT_TRUE(first->mValues.empty());
    EXPECT_TRUE(first->mAutomaticValues);

    auto table = std::make_unique<TablePotardMapping>(std::vector<float> { 0.0f, 1.0f });
    const IPotardMappingCustom* kept = table.get();
    descriptors.AddCustomMapping("t", std::move(table));
    EXPECT_EQ(descriptors.GetCustomMapping("t"), kept);
    EXPECT_EQ(descriptors.GetCustomMapping("u"), nullptr);
    EXPECT_EQ(WrapperTest::ThrownMessage([&] {
        descriptors.AddCustomMapping("t", std::make_unique<TablePotardMapping>(std::vector<float> { 1.0f }));
    }),
        "Custom mapping 't' already defined");
}

TEST(ParameterDescriptors, DuplicateNameIsRefusedAndTheFirstStays)
{
    ParameterDescriptors descriptors;
    descriptors.AddDescriptor(ParameterDescriptors::kVst, Named("Cutoff"), 0);
    ParamDescriptor second = Named("Cutoff");
    second.mUnit = "Hz";
    EXPECT_EQ(WrapperTest::ThrownMessage([&] { descriptors.AddDescriptor(ParameterDescriptors::kVst, second, 1); }),
        "Cutoff: duplicate parameter name.");
    ASSERT_EQ(descriptors.VstCount(), 1u);
    EXPECT_EQ(descriptors.GetDescriptor(0).mUnit, "");
}

TEST(ParameterDescriptors, TablesRefuseToOutgrowTheirReservation)
{
    ParameterDescriptors descriptors;
    descriptors.Reserve(1, 1);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, Named("A"), 0);
    const ParamDescriptor* first = &descriptors.VstDescriptors()[0];
    EXPECT_NE(WrapperTest::ThrownMessage([&] { descriptors.AddDescriptor(ParameterDescriptors::kVst, Named("B"), 1); })
                  .find("more parameters than counted"),
        std::string::npos);
    EXPECT_EQ(&descriptors.VstDescriptors()[0], first);
    EXPECT_FALSE(descriptors.FindParamId("B"));
}

TEST(ParameterDescriptors, FilesDescriptorsByTheirFlags)
{
    using namespace ParamFlags;
    ParameterDescriptors descriptors;
    ParamDescriptor stateOnly = Named("StateOnly", kSavedInState);
    ParamDescriptor unsaved = Named("Unsaved", 0);
    ParamDescriptor resetOnLoad = Named("Reset", kResetOnLoad);
    ParamDescriptor ignored = Named("Ignored", kDefault | kIgnoreOnLoad);
    ParamDescriptor samplePath = Named("SamplePath", kIgnoreOnLoad | kAudioSamplePath);
    ParamDescriptor notSent = Named("NotSent");
    notSent.mTransmissionMode = kNotTransmitted;
    ParamDescriptor listener = Named("Listener");
    listener.mEngineListener = true;
    ParamDescriptor data = Named("Data");
    data.mDefaultValue.SetData(nullptr, 24);
    ParamDescriptor mapped = Named("Mapped", kDefault | kSavedInPrefFile | kOptimizeLoad);
    mapped.SetMapping(MappingFlags::kMappable, true);
    mapped.mIsStream = true;

    descriptors.AddDescriptor(ParameterDescriptors::kVst, stateOnly, 0);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, unsaved, 1);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, resetOnLoad, 2);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, ignored, 3);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, samplePath, 4);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, notSent, 5);
    descriptors.AddDescriptor(ParameterDescriptors::kInternal, listener, kInternal + 0);
    descriptors.AddDescriptor(ParameterDescriptors::kInternal, data, kInternal + 1);
    descriptors.AddDescriptor(ParameterDescriptors::kInternal, mapped, kInternal + 2);

    using V = std::vector<uint32_t>;
    EXPECT_EQ(descriptors.StateOnlyList(), (V { 0 }));
    EXPECT_EQ(descriptors.UnsavedList(), (V { 1, 4 }));
    EXPECT_EQ(descriptors.EngineListenerList(), (V { kInternal + 0 }));
    EXPECT_EQ(descriptors.MappingList(), (V { kInternal + 2 }));
    EXPECT_EQ(descriptors.PreferencesList(), (V { kInternal + 2 }));
    EXPECT_EQ(descriptors.OptimizeLoadList(), (V { kInternal + 2 }));
    EXPECT_EQ(descriptors.StreamSet().count(kInternal + 2), 1u);
    EXPECT_EQ(descriptors.EngineList(ParameterDescriptors::kVstList, false), (V { 0, 4 }));
    EXPECT_EQ(descriptors.EngineList(ParameterDescriptors::kVstList, true), (V { 4 }));
    EXPECT_EQ(descriptors.EngineList(ParameterDescriptors::kInternalFloat, true), (V { 0, 2 }));
    EXPECT_EQ(descriptors.EngineList(ParameterDescriptors::kInternalData, false), (V { 1 }));
}

TEST(ParameterDescriptors, OutOfRangeLookupsLogAndAnswerTheFallback)
{
    TestSupport::LogCapture log;
    ParameterDescriptors descriptors;
    descriptors.AddDescriptor(ParameterDescriptors::kInternal, Named("I"), kInternal);
    EXPECT_EQ(&descriptors.GetDescriptor(kInternal + 1), &descriptors.GetFallbackDescriptor());
    EXPECT_EQ(&descriptors.GetDescriptor(3), &descriptors.GetFallbackDescriptor());
    ASSERT_EQ(log.Texts("error").size(), 2u);
    EXPECT_NE(log.Texts("error")[0].find("out of range internal param idx "), std::string::npos);
    EXPECT_NE(log.Texts("error")[0].find("[LOG] ## param_idx = 1"), std::string::npos);
    EXPECT_NE(log.Texts("error")[1].find("out of range vst param id "), std::string::npos);

    EXPECT_FALSE(descriptors.SetDescriptorPlugInsBinding(7, std::nullopt, 3));
    EXPECT_FALSE(descriptors.SetShouldBeSentToEngine(kInternal + 4, true));
    EXPECT_EQ(WrapperTest::ThrownMessage([&] { descriptors.GetDescriptorForOrvessaMandatoryParameter(9); }),
        "GetDescriptorForOrvessaMandatoryParameter");
}

TEST(ParameterDescriptors, BindingMapsEngineIdsBack)
{
    ParameterDescriptors descriptors;
    descriptors.AddDescriptor(ParameterDescriptors::kVst, Named("A"), 0);
    descriptors.AddDescriptor(ParameterDescriptors::kInternal, Named("B"), kInternal);
    ASSERT_TRUE(descriptors.SetDescriptorPlugInsBinding(kInternal, 7300u, 12));
    EXPECT_EQ(descriptors.GetDescriptor(kInternal).mProcessorParamId, 12u);
    EXPECT_EQ(descriptors.GetDescriptor(kInternal).mPreProcessorParamId, 7300u);
    EXPECT_EQ(descriptors.FindParamIdFromEngineParam(12), kInternal);
    EXPECT_EQ(descriptors.FindParamIdFromEngineParam(7300), kInternal);
    EXPECT_FALSE(descriptors.FindParamIdFromEngineParam(0));

    ASSERT_TRUE(descriptors.SetShouldBeSentToEngine(0, false));
    EXPECT_EQ(descriptors.GetDescriptor(0).mTransmissionMode, kNotTransmitted);
}

TEST(ParameterDescriptors, MidiChannelTablesMarkTheirParameters)
{
    TestSupport::LogCapture log;
    ParameterDescriptors descriptors;
    descriptors.AddDescriptor(ParameterDescriptors::kVst, Named("Bend"), 0);
    for (uint32_t channel = 1; channel <= 16; ++channel)
        descriptors.AddDescriptor(ParameterDescriptors::kVst, Named("Channel" + std::to_string(channel) + "_Bend"), channel);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, Named("Wheel"), 17);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, Named("Channel1_Wheel"), 18);
    descriptors.AddMidiChannelParams("Bend", 129);
    descriptors.AddMidiChannelParams("Wheel", 1);
    descriptors.AddMidiChannelParams("Nothing", 2);

    EXPECT_EQ(descriptors.GetMidiControllerParamId(129, 3), 4u);
    EXPECT_EQ(descriptors.GetMidiControllerParamId(129, 17), 0u);
    EXPECT_EQ(descriptors.GetMidiControllerParamId(1, 3), 17u); // no variant for channel 4
    EXPECT_FALSE(descriptors.GetMidiControllerParamId(2, 0));
    EXPECT_EQ(descriptors.GetDescriptor(4).mVst3Flags, 0);
    EXPECT_TRUE(descriptors.GetDescriptor(4).mMidiChannelHelper);
    EXPECT_FALSE(descriptors.GetDescriptor(0).Has(ParamFlags::kMidiAssignable));
    EXPECT_EQ(log.Texts("error"), std::vector<std::string> { "A MIDI channel VST3 param is missing: Channel2_Wheel" });

    descriptors.AddMpeChannelParam("Bend", 3, 129);
    descriptors.AddMpeChannelParam("Unknown", 3, 74);
    EXPECT_EQ(descriptors.GetMpeParamId(3, 129), 0u);
    EXPECT_FALSE(descriptors.GetMpeParamId(3, 74));
}

TEST(ParameterDescriptors, ReservedParametersAreTheLoadersTail)
{
    ParameterDescriptors descriptors;
    for (uint32_t i = 0; i < 100; ++i)
        descriptors.AddDescriptor(ParameterDescriptors::kVst, Named("V" + std::to_string(i)), i);
    for (uint32_t i = 0; i < 70; ++i)
        descriptors.AddDescriptor(ParameterDescriptors::kInternal, Named("I" + std::to_string(i)), kInternal + i);
    EXPECT_FALSE(descriptors.IsReservedParam(5));
    EXPECT_TRUE(descriptors.IsReservedParam(6));
    EXPECT_FALSE(descriptors.IsReservedParam(kInternal + 6));
    EXPECT_TRUE(descriptors.IsReservedParam(kInternal + 7));
    descriptors.SetFirstMidiHelper(95);
    EXPECT_FALSE(descriptors.IsReservedParam(0));
    EXPECT_TRUE(descriptors.IsReservedParam(1));
}

TEST(ParameterDescriptors, NamesFileLeavesOutTheMidiHelpers)
{
    ParameterDescriptors descriptors;
    ParamDescriptor helper = Named("MIDI CC helper 0 [1]");
    helper.mVst3Flags = HostFlags::kMidiCCHelper;
    ParamDescriptor cutoff = Named("Cutoff");
    cutoff.mDisplayName = "Filter \"Cut\" <&> off";
    descriptors.AddDescriptor(ParameterDescriptors::kVst, cutoff, 0);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, helper, 1);
    descriptors.AddDescriptor(ParameterDescriptors::kInternal, Named("CPU"), kInternal);

    TestSupport::TempFolder folder;
    const std::string path = folder.Path() + "/_ParamNames.xml";
    ASSERT_TRUE(descriptors.WriteParamNamesXml(path));
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "<rootnode>\n<vst>\n"
                          "<param name=\"Cutoff\" display_name=\"Filter &quot;Cut&quot; &lt;&amp;&gt; off\"/>\n</vst>\n"
                          "<internal>\n<param name=\"CPU\" display_name=\"CPU\"/>\n</internal>\n</rootnode>\n");
    EXPECT_FALSE(descriptors.WriteParamNamesXml(folder.Path() + "/missing/names.xml"));
}

TEST(InstrumentParamDescArray, LookupsBySlotPrefixAndEngineId)
{
    constexpr uint32_t kInstrument = 90;
    InstrumentParamDescArray& array = *InstrumentParamDescArray::GetInstance();
    array.RemoveInstrument(kInstrument);
    EXPECT_THROW(array.GetDescriptors(kInstrument), std::out_of_range);
    EXPECT_EQ(array.GetDescriptorsIfAny(0), nullptr);
    ParameterDescriptors& descriptors = array.AddInstrument(kInstrument);
    EXPECT_EQ(&array.AddInstrument(kInstrument), &descriptors);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, Named("A"), 0);
    descriptors.AddDescriptor(ParameterDescriptors::kVst, Named("Level"), 1);
    descriptors.SetDescriptorPlugInsBinding(1, std::nullopt, 40);

    EXPECT_EQ(GetParamId(kInstrument, "_Slot2_Level"), 2000001u);
    EXPECT_EQ(GetParamId(kInstrument, "Level"), 1u);
    EXPECT_FALSE(GetParamId(kInstrument, "_Slot2Level"));
    EXPECT_FALSE(GetParamId(kInstrument, "_SlotX_Level"));
    EXPECT_EQ(MakeSlotParamName(1, "Level"), "_Slot1_Level");
    EXPECT_EQ(MakeSlotParamName(0, "Level"), "Level");
    EXPECT_EQ(GetParamIdFromEngineParam(kInstrument, 1, 40), 1000001u);
    EXPECT_FALSE(GetParamIdFromEngineParam(kInstrument, 1, 41));
    EXPECT_EQ(GetVstParamCount(kInstrument), 2u);
    EXPECT_EQ(GetInternalParamCount(12345), 0u);
    array.RemoveInstrument(kInstrument);
}

TEST(InstrumentParamDescProxy, RefusesSlotsOutsideThoseInUse)
{
    TestSupport::LogCapture log;
    const InstrumentParamDescProxy proxy(2, 91);
    uint32_t slot = 0;
    EXPECT_TRUE(proxy.GetSlotIdFromParamId(1000004u, slot));
    EXPECT_EQ(slot, 1u);
    EXPECT_FALSE(proxy.GetSlotIdFromParamId(2000017u, slot));
    EXPECT_EQ(slot, 2u);
    ASSERT_EQ(log.Texts("error").size(), 1u);
    EXPECT_NE(log.Texts("error")[0].find("out of range slot id \n[LOG] ## outSlotId = 2\n[LOG] ## mSlotNb = 2"),
        std::string::npos);
    InstrumentParamDescArray::GetInstance()->RemoveInstrument(91);
}
