#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "support/LogCapture.h"
#include "wrapperlib/WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Orvessa::WrapperLib;
using WrapperTest::ThrownMessage;

namespace {

class ParamReading : public ::testing::Test
{
protected:
    ParamReading()
        : mHelper(&mDescriptors, true, true, false, true)
    {
        ProcessorDescriptors::GetInstance()->Clear();
        ProcessorDescriptors::GetInstance()->AddProcessorDescriptor("/l/libe.so", "Main", true);
        mHelper.mMainProcessorName = "Main";
        mInfo.mParameterDescriptors = &mDescriptors;
        mInfo.mNumericConstants.emplace("ONE", 1.0);
        mInfo.mNumericConstants.emplace("FIVE", 5.0);
    }
    ~ParamReading() override { ProcessorDescriptors::GetInstance()->Clear(); }

    ParamDescriptor Read(const std::string& xml, const ContentLoader::SNamingContext& context = {})
    {
        return ContentLoader::ReadParam(mDocuments.Parse(xml), mInfo, mHelper, context);
    }
    std::string Error(const std::string& xml)
    {
        return ThrownMessage([&] { Read(xml); });
    }
    void Internal() { mHelper.mVstList = false; }

    TestSupport::LogCapture mLog;
    ParameterDescriptors mDescriptors;
    ContentLoader::SPredefinedInfo mInfo;
    ContentLoader::ParametersParsingHelper mHelper;
    WrapperTest::Documents mDocuments;
};

} // namespace

TEST_F(ParamReading, ANameAloneGivesTheDefaults)
{
    const ParamDescriptor vst = Read(R"(<param name="Level"/>)");
    EXPECT_EQ(vst.mName, "Level");
    EXPECT_EQ(vst.mDisplayName, "Level");
    EXPECT_EQ(vst.mProcessorId, 0);
    EXPECT_EQ(vst.mTransmissionMode, kTransmittedToProcessor);
    EXPECT_EQ(vst.mProcessorParamName, "Level");
    EXPECT_EQ(vst.mDefaultValue.GetFloat(), 0.5f);
    EXPECT_EQ(vst.mResetValue, 0.5f);
    EXPECT_EQ(vst.mVst3Flags, 1);
    EXPECT_EQ(vst.mFlags, 0x10003u);
    EXPECT_EQ(vst.mMapping.mKind, Orvessa::MappingTools::kKindLinear);

    mHelper.mMidiAssignableByDefault = false;
    EXPECT_EQ(Read(R"(<param name="Level"/>)").mFlags, 0x3u);

    Internal();
    const ParamDescriptor internal = Read(R"(<param name="Level"/>)");
    EXPECT_EQ(internal.mVst3Flags, 0);
    EXPECT_FALSE(internal.Has(ParamFlags::kMidiAssignable));
    EXPECT_EQ(Error(R"(<param name="Level" midiassignable="1"/>)"), "An internal parameter cannot be midiassignable : Level");
    mHelper.mAllowAssignableInternal = true;
    mHelper.mMidiAssignableByDefault = true;
    EXPECT_TRUE(Read(R"(<param name="Level"/>)").Has(ParamFlags::kMidiAssignable));
}

TEST_F(ParamReading, TransmissionModesAndTheirConflicts)
{
    const ParamDescriptor wrapperOnly = Read(R"(<param name="A" transmittedtoprocessor="0" processor_paramname="X"/>)");
    EXPECT_EQ(wrapperOnly.mTransmissionMode, kNotTransmitted);
    EXPECT_EQ(wrapperOnly.mProcessorParamName, "");
    EXPECT_EQ(Read(R"(<param name="A" preprocessor="1"/>)").mTransmissionMode, kPreprocessor);
    EXPECT_EQ(Read(R"(<param name="A" shared_by_pre_and_processor="true"/>)").mTransmissionMode, kSharedByPreAndProcessor);
    EXPECT_TRUE(Read(R"(<param name="A" preprocessor="1" send_to_prepro_during_transition="0"/>)")
                    .mSendToPreprocessorDuringTransition);

    struct Case
    {
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        { R"(<param name="A" transmittedtoprocessor="0" preprocessor="1"/>)",
            "A: `preprocessor` param MUST have transmittedtoprocessor=\"1\"" },
        { R"(<param name="A" transmittedtoprocessor="0" trigger_transition="1"/>)",
            "A: `trigger_transition=\"1\"` requires to be sent to processor or preprocessor" },
        { R"(<param name="A" send_to_prepro_during_transition="0"/>)",
            "A: `send_to_prepro_during_transition=\"1\"` requires to have `preprocessor=\"1\"` or "
            "`shared_by_pre_and_processor=\"1\"`" },
        { R"(<param name="A" preprocessor="1" shared_by_pre_and_processor="1"/>)",
            "A: `shared_by_pre_and_processor` and `preprocessor` are exclusive" },
        { R"(<param name="A" processor_instance="Other"/>)", "Processor name not defined Other" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Error(c.xml), c.message) << c.xml;
}

TEST_F(ParamReading, DataValues)
{
    Internal();
    struct Case
    {
        const char* xml;
        std::vector<unsigned char> bytes;
    };
    const float quarter = 0.25f;
    std::vector<unsigned char> quarters(8);
    std::memcpy(quarters.data(), &quarter, 4);
    std::memcpy(quarters.data() + 4, &quarter, 4);
    const Case cases[] = {
        { R"(<param name="D" datasize="3" datainittype="bytes" datainitval="1,2,3"/>)", { 1, 2, 3 } },
        { R"(<param name="D" datasize="2" datainittype="byte" datainitval="7"/>)", { 7, 7 } },
        { R"(<param name="D" datasize="8" datainitval="0.25"/>)", quarters },
        { R"(<param name="D" datasize="FIVE" datainittype="nonsense"/>)", { 0, 0, 0, 0, 0 } },
        { R"(<param name="D" datainittype="string" datainitval="abc"/>)", { 'a', 'b', 'c' } },
    };
    for (const Case& c : cases)
    {
        const ParamDescriptor d = Read(c.xml);
        ASSERT_TRUE(d.IsDataParameter()) << c.xml;
        ASSERT_EQ(d.mDefaultValue.GetSize(), c.bytes.size()) << c.xml;
        EXPECT_EQ(std::memcmp(d.mDefaultValue.GetData(), c.bytes.data(), c.bytes.size()), 0) << c.xml;
    }

    const std::pair<const char*, const char*> errors[] = {
        { R"(<param name="D" datasize="3" datainittype="bytes" datainitval="1,2,300"/>)",
            "D: bytes datainitval must be between 0 and 255." },
        { R"(<param name="D" datasize="3" datainittype="bytes" datainitval="1,2"/>)",
            "D: you need to provide as many values as there are bytes in the data. Expected `3` but found `2`" },
        { R"(<param name="D" datasize="6" datainitval="1"/>)", "D: When using datainitval, the datasize should be a multiple of 4" },
        { R"(<param name="D" datasize="4" datainittype="x" datainitval="1"/>)", "D: unknown value `x` for attribute `datainittype`" },
        { R"(<param name="D" datasize="-1"/>)", "D: datasize can't be negative: -1" },
        { R"(<param name="D" datainittype="string"/>)", "D: Attribute (datainitval) required not defined" },
        { R"(<param name="D" datasize="4" datainittype="byte" datainitval="x"/>)", "D: datainitval is not an integer: x" },
        { R"(<param name="D" datasize="4" variablesize="1"/>)", "D: variablesize param MUST have transmittedtoprocessor=\"0\"" },
    };
    for (const auto& [xml, message] : errors)
        EXPECT_EQ(Error(xml), message) << xml;
    mHelper.mVstList = true;
    EXPECT_EQ(Error(R"(<param name="D" datasize="4"/>)"), "Param Data not allowed in vst params D");
}

TEST_F(ParamReading, DiscreteValuesAndTheirDefaults)
{
    const std::string items = R"(<item text="a"/><item text="b"/><item text="c"/><item text="d"/><item text="e"/>)";
    const ParamDescriptor two = Read(R"(<param name="S" default_item="2">)" + items + "</param>");
    EXPECT_TRUE(two.mDiscrete);
    EXPECT_EQ(two.mItems->mTexts.size(), 5u);
    EXPECT_EQ(two.mDefaultValue.GetFloat(), 0.5f);
    EXPECT_EQ(two.mResetValue, 0.5f);
    EXPECT_EQ(Error(R"(<param name="S" default_item="FIVE">)" + items + "</param>"),
        "S: default_item 5 invalid. Parameter has 5 discrete values.");
    EXPECT_EQ(Read(R"(<param name="S" default_item="0"><item text="only"/></param>)").mDefaultValue.GetFloat(), 0.0f);
    const ParamDescriptor none = Read(R"(<param name="S">)" + items + "</param>");
    EXPECT_EQ(none.mDefaultValue.GetFloat(), 0.0f);
    EXPECT_EQ(none.mResetValue, 0.5f);
    EXPECT_EQ(Read(R"(<param name="S" defaultvalnorm="0.75">)" + items + "</param>").mResetValue, 0.75f);
}

TEST_F(ParamReading, VersionedItemLists)
{
    mInfo.mItemLists.emplace("Old", mDescriptors.AddItemList());
    mInfo.mItemLists.emplace("New", mDescriptors.AddItemList());
    const ParamDescriptor d = Read(R"(<param name="S"><item_list name="Old" version="1.2.0"/>)"
                                   R"(<item_list name="New" version="1.2.0"/></param>)");
    ASSERT_EQ(d.mVersionedEntries.size(), 2u);
    EXPECT_EQ(d.mItems, mInfo.FindItemList("New"));
    EXPECT_EQ(Error(R"(<param name="S"><item_list name="Old" version="1.2.0"/><item_list name="New" version="1.1.9"/></param>)"),
        "Versionned item lists must be ordered by version number");
    EXPECT_EQ(Error(R"(<param name="S"><item_list name="Old" version="1.2.0"/><item text="x"/></param>)"),
        "S: can't have versionned item_list and normal items in the same param.");
}

TEST_F(ParamReading, MappingsAndMappedDefaults)
{
    const ParamDescriptor clamped = Read(R"x(<param name="F" mapping="Exp(4)" mapping-min="20" mapping-max="20000" defaultvalmapped="30000"/>)x");
    EXPECT_EQ(clamped.mDefaultValue.GetFloat(), 1.0f);
    EXPECT_EQ(Read(R"(<param name="F" mapping-min="20" mapping-max="20000" mapping-flipped="1" defaultvalmapped="30000"/>)")
                  .mDefaultValue.GetFloat(),
        0.0f);
    // Linear over -1..1: 0 lies at the middle.
    EXPECT_FLOAT_EQ(Read(R"(<param name="B" mapping-min="-1" mapping-max="1" defaultvalmapped="0"/>)").mDefaultValue.GetFloat(), 0.5f);

    const ParamDescriptor versioned = Read(R"x(<param name="F"><mapping version="1.0.0" mapping="X(2)" mapping-min="0" mapping-max="1"/>)x"
                                           R"(<mapping version="2.0.0" mapping-min="0" mapping-max="10"/></param>)");
    ASSERT_EQ(versioned.mVersionedEntries.size(), 2u);
    EXPECT_EQ(versioned.mMapping.mMax, 10.0f);
    EXPECT_EQ(Error(R"(<param name="F" mapping-min="0" mapping-max="1"><mapping version="1.0.0" mapping-min="0" mapping-max="1"/></param>)"),
        "F: can't have <mapping> child node if the param already has mapping attributes");
    EXPECT_EQ(Error(R"(<param name="F"><mapping version="1.0.0"/></param>)"), "F: missing mapping info in <mapping> child node.");
    EXPECT_EQ(Error(R"(<param name="F" defaultvalnorm="0.1" defaultvalmapped="1"/>)"),
        "Param F: can't have both defaultvalnorm and defaultvalmapped.");
    EXPECT_EQ(Error(R"(<param name="F" defaultvalnorm="half"/>)"), "F: defaultvalnorm is not a number: half");
}

TEST_F(ParamReading, HostFlags)
{
    struct Case
    {
        const char* xml;
        int32_t flags;
    };
    const Case cases[] = {
        { R"(<param name="A" automatable="0"/>)", 2 },
        { R"(<param name="A" bypass="1" automatable="0"/>)", 2 },
        { R"(<param name="A" bypass="1"/>)", 0x10001 },
        { R"(<param name="A" vstnoflag="1"/>)", 0 },
        { R"(<param name="A" midicc="yes"/>)", 0x400 },
        { R"(<param name="A" ismetervalue="1"/>)", 0x802 },
        { R"(<param name="A" isprogramchange="1"/>)", 0x8000 },
        { R"(<param name="A" automatable="ONE"/>)", 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.xml).mVst3Flags, c.flags) << c.xml;
    mHelper.mHostName = "Studio One";
    EXPECT_EQ(Read(R"(<param name="A" bypass="1" automatable="0"/>)").mVst3Flags, 0x10000);

    EXPECT_EQ(Error(R"(<param name="A" bypass="1" midicc="1"/>)"),
        "Attributes vstnoflag, bypass, automatable, midicc, ismetervalue, and isprogramchange are exclusive.");
    EXPECT_EQ(Error(R"(<param name="A" midicc="0"/>)"), "Useless parameters IsMidiCCHelper");
    EXPECT_EQ(Error(R"(<param name="A" bypass="true"/>)"), "Useless parameters bypass");
    Internal();
    EXPECT_EQ(Error(R"(<param name="A" bypass="1"/>)"), "Internal parameter A can't have vst flags.");
}

TEST_F(ParamReading, SavingFlagsApplyAfterTheHostFlags)
{
    using namespace ParamFlags;
    const ParamDescriptor meter = Read(R"(<param name="M" ismetervalue="1" savedinstate="1"/>)");
    EXPECT_TRUE(meter.Has(kSavedInState));
    EXPECT_FALSE(meter.Has(kSavedInPreset));
    EXPECT_TRUE(meter.Has(kNotSetModified));
    const ParamDescriptor pref = Read(R"(<param name="P" savedinpreffile="${ONE}"/>)");
    EXPECT_EQ(pref.mFlags & (kSavedInState | kSavedInPreset | kSavedInPrefFile | kNotSetModified),
        kSavedInPrefFile | kNotSetModified);
    EXPECT_EQ(Read(R"(<param name="U" unit="noUnit"/>)").mUnit, "");
    EXPECT_EQ(Read(R"(<param name="U" unit="Hz"/>)").mUnit, "Hz");
    EXPECT_EQ(Error(R"(<param name="O" optimizeload="1" ignoreonload="1"/>)"),
        "O: Can't have optimizeload and ignoreonload on a parameter.");
    EXPECT_TRUE(Read(R"(<param name="O" optimizesave="1" ignoreonload="1"/>)").Has(kOptimizeSave));
    EXPECT_EQ(Error(R"(<param name="O" optimizesaveload="1" optimizesave="1"/>)"),
        "O: Can't have optimizesave if optimizesaveload is present.");
    EXPECT_EQ(Error(R"(<param name="B" resetable="maybe"/>)"),
        "Invalid argument for attribute resetable in node B: required one of 0, false, 1, true instead of : maybe");
}

TEST_F(ParamReading, MacroRolesAndAudioSamples)
{
    Internal();
    const ParamDescriptor mapping = Read(R"(<param name="Map" is_mapping_param="1" mappable_param="Cutoff"/>)");
    EXPECT_TRUE(mapping.HasMapping(MappingFlags::kIsMappingParam));
    EXPECT_EQ(mapping.mMappableParamName, "Cutoff");
    EXPECT_EQ(mapping.mDefaultValue.GetSize(), 4u);
    EXPECT_EQ(Error(R"(<param name="Map" is_mapping_param="1" is_mapping_amount_param="1" mappable_param="C" mapping_index="0"/>)"),
        "Param Map can't have is_mapping_param and is_mapping_amount_param at the same time.");
    EXPECT_EQ(Error(R"(<param name="N" is_macro_name_param="0"/>)"),
        "Parameter with is_macro_name_param must be a data parameter. (requires attribute datasize)");
    const ParamDescriptor amount = Read(R"(<param name="Amt" is_mapping_amount_param="1" mappable_param="C" mapping_index="FIVE"/>)");
    EXPECT_EQ(amount.mMappingIndex, 5);

    const ParamDescriptor sample = Read(
        R"(<param name="S" is_audio_sample_object="1" default_sample_path="/a.wav" transmittedtoprocessor="0"/>)");
    EXPECT_TRUE(sample.Has(ParamFlags::kAudioSampleObject) && sample.Has(ParamFlags::kVariableSize));
    EXPECT_GT(sample.mDefaultValue.GetSize(), 256u);
    EXPECT_EQ(Read(R"(<param name="P" is_audio_sample_path="1"/>)").mDefaultValue.GetSize(), 260u);
    EXPECT_EQ(Error(R"(<param name="P" is_audio_sample_path="1" default_sample_path="x"/>)"),
        "P: default_sample_path must be on the audio_sample_object, not on the audio_sample_path.");
}

TEST_F(ParamReading, PlaceholdersAndNumbersNameTheParameter)
{
    ContentLoader::SNamingContext context;
    context.mNamePrefix = "Voice2";
    const ParamDescriptor d = Read(R"(<param name="Level" singleid="IDX_Voice" display_name="Level IDX_Voice"/>)", context);
    EXPECT_EQ(d.mName, "Voice2_Level");
    EXPECT_EQ(d.mSingleId, 1);
    EXPECT_EQ(d.mDisplayName, "Level 2");
    EXPECT_EQ(Error(R"(<param name="S" stream="two"/>)"), "S: stream is not an integer: two");
    EXPECT_EQ(Read(R"(<param name="S" stream="3" rpnscalefactor="0"/>)").mStreamIndex, 3);
}
