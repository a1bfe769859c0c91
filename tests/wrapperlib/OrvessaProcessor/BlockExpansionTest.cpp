#include "ContentDocumentSupport.h"

#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/WrapperTestSupport.h"

using namespace Orvessa::WrapperLib;
using WrapperTest::Document;
using WrapperTest::kMandatoryVst;
using WrapperTest::ThrownMessage;

namespace {

class BlockExpansion : public WrapperTest::ContentDocument
{
protected:
    // Reads a document whose "vst" holds `vst` ahead of the two mandatory controllers.
    void ReadVst(const std::string& vst, const std::string& head = "")
    {
        ASSERT_EQ(Read(Document(vst + kMandatoryVst, "", head)), 1) << mLog.Texts("error").front();
    }
    struct Naming
    {
        std::string name, display, processor, parent, group;
    };
    Naming Of(const std::string& name)
    {
        const ParamDescriptor& d = Param(name);
        return { d.mName, d.mDisplayName, d.mProcessorParamName, d.mParentGroup, d.mGroup };
    }
    void ExpectNaming(const Naming& actual, const Naming& expected)
    {
        EXPECT_EQ(actual.name, expected.name);
        EXPECT_EQ(actual.display, expected.display) << expected.name;
        EXPECT_EQ(actual.processor, expected.processor) << expected.name;
        EXPECT_EQ(actual.parent, expected.parent) << expected.name;
        EXPECT_EQ(actual.group, expected.group) << expected.name;
    }
};

} // namespace

TEST_F(BlockExpansion, InstancesNameTheirParameters)
{
    ReadVst(R"(<block name="Osc" nbblock="2"><param name="Freq"/></block>)"
            R"(<block name="Vco" nbblock="2" display_name="Oscillator " block_procname="VCO"><param name="Freq" processor_paramname="Freq"/></block>)");
    ExpectNaming(Of("Osc1_Freq"), { "Osc1_Freq", "Osc1 Freq", "Osc1_Freq", "Osc1", "" });
    ExpectNaming(Of("Osc2_Freq"), { "Osc2_Freq", "Osc2 Freq", "Osc2_Freq", "Osc2", "" });
    ExpectNaming(Of("Vco2_Freq"), { "Vco2_Freq", "Oscillator 2 Freq", "VCO2_Freq", "Oscillator 2", "" });
}

TEST_F(BlockExpansion, NestedBlocksPlaceholdersAndGroups)
{
    ReadVst(R"(<block name="Voice" nbblock="2"><block name="Env" nbblock="1"><param name="Attack" display_name="Attack IDX_Voice"/></block></block>)"
            R"(<block name="Osc1"><block name="" group_name="Mod"><param name="Depth"/></block></block>)");
    ExpectNaming(Of("Voice1_Env_Attack"), { "Voice1_Env_Attack", "Voice1 Env Attack 1", "Voice1_Env_Attack", "Voice1", "Env" });
    ExpectNaming(Of("Voice2_Env_Attack"), { "Voice2_Env_Attack", "Voice2 Env Attack 2", "Voice2_Env_Attack", "Voice2", "Env" });
    ExpectNaming(Of("Osc1_Depth"), { "Osc1_Depth", "Osc1 Depth", "Osc1_Depth", "Osc1", "Mod" });
}

TEST_F(BlockExpansion, InstanceNamesFromListsAndAttributes)
{
    ReadVst(R"(<block name="Lfo" nbblock="3" firstblock="0" name_list="LfoNames" block2_name="Medium" block_procname="L"><param name="Rate" processor_paramname="R"/></block>)"
            R"(<block name="N" nbblock="3" firstblock="-1"><param name="X"/></block><block name="Z" nbblock="0" name_list="Empty"><param name="Y"/></block>)",
        R"(<item_list name="LfoNames"><item text="Slow"/><item text="Mid"/><item text="Fast"/></item_list><item_list name="Empty"/>)");
    EXPECT_EQ(Of("Slow_Rate").processor, "L0_R");
    EXPECT_EQ(Of("Medium_Rate").processor, "L1_R");
    EXPECT_EQ(Of("Fast_Rate").processor, "L2_R");
    for (const char* name : { "N-1_X", "N0_X", "N1_X" })
        EXPECT_TRUE(Descriptors().FindParamId(name)) << name;
    EXPECT_FALSE(Descriptors().FindParamId("Z_Y"));
}

TEST_F(BlockExpansion, ConditionsAndIncludedDocumentsShapeBothPasses)
{
    mFolder.Write("part.xml", R"(<rootnode><item_list name="Waves"><item text="Saw"/><item text="Square"/></item_list>)"
                              R"(<param name="Wave"><item_list name="Waves"/></param></rootnode>)");
    ReadVst(R"(<if constant="OFF"><param name="Hidden"/></if><if constant="ON"><param name="Shown"/></if>)"
            R"(<block name="Osc"><xmlfile_parameters filename="part.xml"/></block>)"
            R"(<constants/><item_list name="Ignored"/><param name="PluginEnabled"/>)",
        R"(<constants><double name="OFF" value="0"/><double name="ON" value="1"/></constants>)");
    EXPECT_FALSE(Descriptors().FindParamId("Hidden"));
    EXPECT_TRUE(Descriptors().FindParamId("Shown"));
    EXPECT_EQ(Of("Osc_Wave").parent, "Osc");
    EXPECT_EQ(Param("Osc_Wave").mItems->mTexts, (std::vector<std::string> { "Saw", "Square" }));
    EXPECT_TRUE(Logged("Deprecated mandatory parameter PluginEnabled found in xml parameters file, consider removing it."));
}

TEST_F(BlockExpansion, ExpansionErrors)
{
    struct Case
    {
        const char* vst;
        const char* message;
    };
    const Case cases[] = {
        { R"(<if constant="TWO"><param name="A"/></if>)", "<if>: constant must evaluate to 0 or 1." },
        { R"(<if><param name="A"/></if>)", "if: Attribute (constant) required not defined" },
        { R"(<block name="B" nbblock="-1"><param name="A"/></block>)", "Bad nbblock in block B: -1" },
        { R"(<block nbblock="2"><param name="A"/></block>)", "Attribute (name) required not defined" },
        { R"(<block name="B" nbblock="2" name_list="Missing"><param name="A"/></block>)", "can't find item_list Missing for block B" },
        { R"(<block name="B" nbblock="3" name_list="Two"><param name="A"/></block>)", "item_list Two has 2 values but block B expects 3" },
        { R"(<unknown/>)", "Node not enabled unknown under parent vst" },
        { R"(<param name="A" automatable="0"/><block name="B"><param name="C"/></block>)",
            "Parameter B_C can't be automatable because the previous parameter  is non automatable." },
        { R"(<block name="B" nbblock="2"><param name="A"/></block><param name="B1_A"/>)", "B1_A: duplicate parameter name." },
    };
    int file = 0;
    for (const Case& c : cases)
    {
        ProcessorDescriptors::GetInstance()->Clear();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument);
        mLog.Clear();
        EXPECT_EQ(Read(Document(std::string(c.vst) + kMandatoryVst, "",
                                R"(<constants><double name="TWO" value="2"/></constants><item_list name="Two"><item text="a"/><item text="b"/></item_list>)"),
                       true, "e" + std::to_string(file++) + ".xml"),
            2);
        EXPECT_TRUE(Logged(c.message)) << c.message;
    }
}

TEST_F(BlockExpansion, InternalParametersNeedNoAutomatableOrder)
{
    ASSERT_EQ(Read(Document(kMandatoryVst, R"(<param name="A" automatable="0"/><param name="B"/>)")), 1);
    EXPECT_TRUE(Descriptors().FindParamId("B"));
}

TEST_F(BlockExpansion, CountPassMatchesTheExpansion)
{
    mFolder.Write("c.xml", R"(<rootnode><constants><double name="N" value="3"/></constants><param name="I"/></rootnode>)");
    WrapperTest::Documents documents;
    const auto& vst = documents.Parse(R"(<vst><block name="B" nbblock="N"><param name="P"/><if constant="1"><param name="Q"/></if></block>)"
                                      R"(<xmlfile_parameters filename="c.xml"/><param name="R"/><if constant="0"><param name="S"/></if></vst>)");
    ContentLoader::SPredefinedInfo info;
    info.mCurrentFilePath = mFolder / "doc.xml";
    std::unordered_map<const Orvessa::XmlNode*, uint32_t> counts;
    // The included file's constants are read by the count pass, so "N" is known for the block.
    EXPECT_EQ(ContentLoader::CountParamsTags(vst, counts, info), 3u * 2u + 1u + 1u);
    EXPECT_EQ(counts.at(vst.first_node("block")), 2u);
}

TEST(ReplaceBlockIndexes, FindsTheInstanceNumberInThePath)
{
    EXPECT_EQ(ContentLoader::ReplaceBlockIndexes("IDX_Voice", "Voice07_Level", 0), "7");
    EXPECT_EQ(ContentLoader::ReplaceBlockIndexes("IDX_Voice", "Voice07_Level", -1), "6");
    EXPECT_EQ(ContentLoader::ReplaceBlockIndexes("IDX_Osc_Mix", "SubOsc2_Osc1_Level", 0), "2_Mix");
    EXPECT_EQ(ContentLoader::ReplaceBlockIndexes("a IDX_A b IDX_B", "A1_B22", 0), "a 1 b 22");
    EXPECT_EQ(ThrownMessage([] { ContentLoader::ReplaceBlockIndexes("IDX_Voice", "Voice_Level", 0); }),
        "Couldn't find idx in block Voice for parameter Voice_Level");
    EXPECT_EQ(ThrownMessage([] { ContentLoader::ReplaceBlockIndexes("IDX_Voice", "Level_Voice", 0); }),
        "Bad block index for parameter Level_Voice: ");
    EXPECT_EQ(ThrownMessage([] { ContentLoader::ReplaceBlockIndexes("IDX_ x", "A1", 0); }),
        "Empty block name in 'IDX_ x' for parameter A1");
}
