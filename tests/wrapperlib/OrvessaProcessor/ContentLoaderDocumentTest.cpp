#include "ContentDocumentSupport.h"

#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <filesystem>

using namespace Orvessa::WrapperLib;
using WrapperTest::Document;
using WrapperTest::kMandatoryVst;

namespace {

class ContentLoading : public WrapperTest::ContentDocument
{
};

} // namespace

TEST_F(ContentLoading, ReadsTheProcessorVersionAndGeneratedVersion)
{
    ASSERT_EQ(Read(Document(kMandatoryVst, "", "", " instrument_version_generated=\"4.3.4.6366\"")), 1);
    const std::vector<ProcessorDescriptor> processors = ProcessorDescriptors::GetInstance()->GetAll();
    ASSERT_EQ(processors.size(), 1u);
    EXPECT_EQ(processors[0].mLibraryPath, "/opt/x/libengine.so");
    EXPECT_EQ(processors[0].mInstanceName, "Main");
    EXPECT_EQ(processors[0].mProcessorId, 0);
    EXPECT_TRUE(processors[0].mIsMain);
    EXPECT_EQ(mMainProcessorName, "Main");
    EXPECT_EQ(Descriptors().GetVersion(), (std::array<int8_t, 3> { 1, 2, 3 }));
    EXPECT_EQ(Descriptors().GetGeneratedVersion(), "4.3.4.6366");
    EXPECT_TRUE(Logged("Processor : id=Main, name=/opt/x/libengine.so"));
}

TEST_F(ContentLoading, VersionPartsStopAt127)
{
    const std::string accepted = Document(kMandatoryVst);
    EXPECT_EQ(Read(std::string(accepted).replace(accepted.find("1.2.3"), 5, "127.127.127"), true, "a.xml"), 1);
    for (const auto& [version, message] : std::vector<std::pair<std::string, std::string>> {
             { "128.0.0", "Version major should be inferior to 127" },
             { "1.128.0", "Version minor should be inferior to 127" },
             { "1.0.128", "Version bugfix should be inferior to 127" } })
    {
        ProcessorDescriptors::GetInstance()->Clear();
        std::string text = accepted;
        text.replace(text.find("1.2.3"), 5, version);
        EXPECT_EQ(Read(text, true, version + ".xml"), 2);
        EXPECT_TRUE(Logged(message)) << version;
    }
}

TEST_F(ContentLoading, MissingEmptyOrRootlessDocumentsFail)
{
    Orvessa::WrapperLib::ContentLoader loader(kInstrument, true, {});
    EXPECT_EQ(loader.Load(mFolder / "missing.xml", ""), 2);
    EXPECT_EQ(Read("", true, "empty.xml"), 2);
    EXPECT_EQ(Read("<other version=\"1.0.0\"/>", true, "rootless.xml"), 2);
    EXPECT_EQ(mLog.Texts("error").size(), 3u);
    for (const std::string& text : mLog.Texts("error"))
        EXPECT_NE(text.find("Node (rootnode) required not defined"), std::string::npos) << text;
}

TEST_F(ContentLoading, APathIsReadOncePerProcess)
{
    const std::string path = mFolder.Write("once.xml", Document(kMandatoryVst));
    ContentLoader first(kInstrument, true, {});
    ASSERT_EQ(first.Load(path, ""), 1);
    mFolder.Write("once.xml", "broken");
    ContentLoader second(kInstrument, true, {});
    EXPECT_EQ(second.Load(path, ""), 1);
}

TEST_F(ContentLoading, ADocumentIsOneWhateverItsPathSpelling)
{
    const std::string path = mFolder.Write("data/spelled.xml", Document(kMandatoryVst));
    std::filesystem::create_directory_symlink(mFolder / "data", mFolder / "alias");
    ContentLoader first(kInstrument, true, {});
    ASSERT_EQ(first.Load(path, ""), 1);
    const std::size_t parameters = Descriptors().VstCount();
    for (const std::string& other : { mFolder / "data/./spelled.xml", mFolder / "data/../data/spelled.xml",
                                      mFolder / "alias/spelled.xml" })
    {
        SCOPED_TRACE(other);
        ContentLoader again(kInstrument, true, {});
        EXPECT_EQ(again.Load(other, ""), 1);
        EXPECT_EQ(Descriptors().VstCount(), parameters);
    }
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->Size(), 1u);
    const auto texts = mLog.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("Parsing processor contents file") != std::string::npos; }),
              1);

    // Once its instrument is gone, the document is read again into a new one.
    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument);
    ContentLoader afterRemoval(kInstrument, true, {});
    EXPECT_EQ(afterRemoval.Load(mFolder / "alias/spelled.xml", ""), 1);
    EXPECT_EQ(Descriptors().VstCount(), parameters);
}

TEST_F(ContentLoading, DocumentsShareAProcessorOnlyOfTheSameLibrary)
{
    constexpr uint32_t kOther = kInstrument + 1;
    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kOther);
    const std::string second = mFolder.Write("second.xml", Document(kMandatoryVst + "<param name=\"Other\"/>"));
    ASSERT_EQ(Read(Document(kMandatoryVst), true, "first.xml"), 1);
    {
        ContentLoader loader(kOther, true, {});
        EXPECT_EQ(loader.Load(second, ""), 1);
        EXPECT_EQ(loader.GetMainProcessorName(), "Main");
    }
    EXPECT_FALSE(Logged("Duplicate processor name"));
    ASSERT_EQ(ProcessorDescriptors::GetInstance()->Size(), 1u);
    EXPECT_TRUE(ProcessorDescriptors::GetInstance()->Get(0).mIsMain);
    EXPECT_TRUE(InstrumentParamDescArray::GetInstance()->GetDescriptors(kOther).FindParamId("Other").has_value());

    // The same name in another engine library is another processor, which cannot share it.
    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kOther);
    std::string foreign = Document(kMandatoryVst);
    const std::string engine = "libname=\"engine\"";
    foreign.replace(foreign.find(engine), engine.size(), "libname=\"other\"");
    const std::string third = mFolder.Write("third.xml", foreign);
    {
        ContentLoader loader(kOther, true, {});
        EXPECT_EQ(loader.Load(third, ""), 2);
    }
    EXPECT_TRUE(Logged("Duplicate processor name Main"));
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->Size(), 1u);
    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kOther);
}

TEST_F(ContentLoading, SeveralProcessorsNeedOneMarkedMain)
{
    const auto document = [](const std::string& processors, const std::string& vst) {
        return "<rootnode version=\"1.0.0\">" + processors + "<vst>" + vst + "</vst><internal/></rootnode>";
    };
    const std::string a = "<processor instance=\"A\" libname=\"a\" libpath=\"/l\"/>";
    EXPECT_EQ(Read(document(a + "<processor instance=\"B\" libname=\"b\" libpath=\"/l\"/>", ""), true, "two.xml"),
        2);
    EXPECT_TRUE(Logged("ProcessorDescriptors: main processor not found."));
    EXPECT_TRUE(Logged("No main processor !"));

    ProcessorDescriptors::GetInstance()->Clear();
    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument);
    EXPECT_EQ(Read(document(a + "<processor instance=\"B\" libname=\"b\" libpath=\"/l\" is_main=\"true\"/>",
                            kMandatoryVst),
                   true, "marked.xml"),
        1);
    EXPECT_EQ(mMainProcessorName, "B");

    ProcessorDescriptors::GetInstance()->Clear();
    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument);
    EXPECT_EQ(Read(document(a + a, kMandatoryVst), true, "duplicate.xml"), 2);
    EXPECT_TRUE(Logged("Duplicate processor name A"));
}

TEST_F(ContentLoading, ConstantsAreCheckedAsTheyAreDeclared)
{
    struct Case
    {
        const char* constants;
        const char* message;
    };
    const Case cases[] = {
        { "<double name=\"A\" value=\"1\"/><double name=\"A\" value=\"2\"/>", "Arithmetic constant \"A\" already exists !" },
        { "<double name=\"A-B\" value=\"1\"/>", "Invalid arithmetic constant name \"A-B\": contains reserved characters" },
        { "<double name=\"1A\" value=\"1\"/>", "Constants can't begin with a '-' or a number: 1A" },
        { "<string name=\"COLOR\" value=\"red\"/><string name=\"COLOR2\" value=\"blue\"/>",
            "Conflict in constant names (one is a substring of the other): COLOR2 vs COLOR " },
        { "<int name=\"N\" value=\"1\"/>", "[XML] Constants Node not supported in param xml: int title = N" },
    };
    int file = 0;
    for (const Case& c : cases)
    {
        ProcessorDescriptors::GetInstance()->Clear();
        mLog.Clear();
        EXPECT_EQ(Read(Document(kMandatoryVst, "", std::string("<constants>") + c.constants + "</constants>"), true,
                       "c" + std::to_string(file++) + ".xml"),
            2);
        EXPECT_TRUE(Logged(c.message)) << c.message;
    }
}

TEST_F(ContentLoading, ConstantsIncludesAndIgnoredRedeclarationsFeedTheParameters)
{
    mFolder.Write("inc/more.xml", "<rootnode><constants><double name=\"SIZE\" value=\"BASE*2\"/>"
                                  "<string name=\"SUFFIX\" value=\"${PRE}x\"/></constants></rootnode>");
    const std::string head = "<constants><double name=\"BASE\" value=\"3\"/><string name=\"PRE\" value=\"p\"/>"
                             "<double name=\"BASE\" value=\"9\" ignore-if-exists=\"1\"/>"
                             "<xmlfile filename=\"inc/more.xml\"/></constants>";
    const std::string internal = "<param name=\"D\" datasize=\"SIZE\"/>";
    ASSERT_EQ(Read(Document(kMandatoryVst, internal, head)), 1);
    EXPECT_EQ(Param("D").DataSize(), 6u);
}

TEST_F(ContentLoading, FullModeAddsTheMidiHelpersAndReducedModeDoesNot)
{
    ASSERT_EQ(Read(Document("<param name=\"Level\"/>" + kMandatoryVst), true, "full.xml"), 1);
    const ParameterDescriptors& full = Descriptors();
    EXPECT_EQ(full.VstCount(), 3u + 94u + 2080u);
    EXPECT_EQ(full.GetFirstMidiHelper(), 3u + 94u);
    EXPECT_EQ(full.VstDescriptors()[full.GetFirstMidiHelper()].mName, "MIDI CC helper 0 [1]");
    EXPECT_EQ(full.VstDescriptors().back().mName, "MIDI CC helper 129 [16]");
    EXPECT_EQ(full.VstDescriptors().back().mVst3Flags, HostFlags::kMidiCCHelper);
    EXPECT_EQ(full.InternalCount(), 63u);
    EXPECT_EQ(Param("MPE_PitchBend_3").mMapping.mMin, -1.0f);
    EXPECT_EQ(Param("MPE_PitchBend_3").mProcessorParamName, "MPE_PitchBend_3");
    EXPECT_EQ(Param("VST_ProgramChange_15").mItems->mTexts.size(), 128u);
    EXPECT_EQ(Param("Browse Preset").mDisplayName, "Navigate through presets");
    EXPECT_TRUE(Param("Browse Preset").Has(ParamFlags::kMidiAssignable));
    EXPECT_EQ(Param("Previous Preset").mDefaultValue.GetFloat(), 0.0f);
    EXPECT_EQ(Param("Browse Back").mDefaultValue.GetFloat(), 0.5f);
    EXPECT_EQ(Param("PluginHostType").mItems->mTexts[38], "Studio One");
    EXPECT_EQ(Param("PolyLimiter").mItems->mTexts.size(), 513u);
    EXPECT_EQ(Param("GUI Visible").mTransmissionMode, kTransmittedToProcessor);
    EXPECT_EQ(Param("MIDI Controller").mItems->mTexts, std::vector<std::string> { "None" });
    EXPECT_EQ(Param("__HW_Mapped__19").mDefaultValue.GetSize(), 4u);

    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument);
    ProcessorDescriptors::GetInstance()->Clear();
    ProcessorDescriptors::GetInstance()->AddProcessorDescriptor("/opt/x/libengine.so", "Main", true);
    ASSERT_EQ(Read(Document("<param name=\"Level\"/>", "", "", " kelmora_params=\"false\""), false, "reduced.xml"), 1);
    EXPECT_EQ(Descriptors().VstCount(), 1u + 94u);
    EXPECT_EQ(Descriptors().GetFirstMidiHelper(), kNoParamId);
    EXPECT_EQ(Descriptors().InternalCount(), 23u);
    EXPECT_FALSE(Descriptors().FindParamId("__Mapped__0"));
}

TEST_F(ContentLoading, ControllerNamesBecomeTheMidiControllerItems)
{
    ASSERT_EQ(Read(Document(kMandatoryVst), true, "doc.xml", { "Keys 49", "Pads" }), 1);
    EXPECT_EQ(Param("MIDI Controller").mItems->mTexts, (std::vector<std::string> { "Keys 49", "Pads" }));
}

TEST_F(ContentLoading, ReservedInternalParametersDeclaredByTheDocument)
{
    ASSERT_EQ(Read(Document(kMandatoryVst, "<param name=\"CPU\" defaultvalnorm=\"0.25\"/>"), true, "cpu.xml"), 1);
    EXPECT_EQ(Param("CPU").mDefaultValue.GetFloat(), 0.25f);
    EXPECT_TRUE(Logged("Internal parameter CPU is automatically added on the ContentLoader"));

    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument);
    ProcessorDescriptors::GetInstance()->Clear();
    EXPECT_EQ(Read(Document(kMandatoryVst, "<param name=\"GUI Visible\"/>"), true, "gui.xml"), 2);
    EXPECT_TRUE(Logged("GUI Visible: duplicate parameter name."));
}

TEST_F(ContentLoading, ElementCountsOfVstAndInternal)
{
    const std::string twoVst = "<rootnode version=\"1.0.0\"><processor instance=\"Main\" libname=\"e\" libpath=\"/l\"/>"
                               "<vst/><vst/><internal/></rootnode>";
    EXPECT_EQ(Read(twoVst, true, "twovst.xml"), 2);
    EXPECT_TRUE(Logged("Only one vst node is allowed"));
    ProcessorDescriptors::GetInstance()->Clear();
    EXPECT_EQ(Read("<rootnode version=\"1.0.0\"><processor instance=\"Main\" libname=\"e\" libpath=\"/l\"/><vst/></rootnode>",
                   true, "nointernal.xml"),
        2);
    EXPECT_TRUE(Logged("Node (internal) required not defined"));
}

TEST_F(ContentLoading, MandatoryParameters)
{
    std::string notes;
    for (int i = 1; i <= 127; ++i)
        notes += "<param name=\"KeyboardNote" + std::to_string(i) + "\"/>";
    EXPECT_EQ(Read(Document(kMandatoryVst, notes), true, "notes.xml"), 2);
    EXPECT_TRUE(Logged("[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard gui automatically"));
    EXPECT_TRUE(Logged("[XML] CheckOrvessaMandatoryParameterDescriptors failed, exit."));

    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument);
    ProcessorDescriptors::GetInstance()->Clear();
    notes += "<param name=\"KeyboardNote128\"/>";
    EXPECT_EQ(Read(Document(kMandatoryVst + "<param name=\"PresetLoading\"/>", notes), true, "notes128.xml"), 1);
    const ParamDescriptor& loading = Param("PresetLoading");
    EXPECT_TRUE(loading.Has(ParamFlags::kIgnoreOnLoad));
    EXPECT_FALSE(loading.Has(ParamFlags::kSavedInState) || loading.Has(ParamFlags::kSavedInPreset));

    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument);
    ProcessorDescriptors::GetInstance()->Clear();
    EXPECT_EQ(Read(Document("<param name=\"VST3_CtrlAllNotesOff\"/>"), true, "nosounds.xml"), 2);
    EXPECT_TRUE(Logged("[XML] Cannot find mandatory parameter VST3_CtrlAllSoundsOff"));

    InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument);
    ProcessorDescriptors::GetInstance()->AddProcessorDescriptor("/opt/x/libengine.so", "Main", true);
    EXPECT_EQ(Read(Document(""), false, "reducedmandatory.xml"), 1);
}

TEST_F(ContentLoading, TheVst3ControllersAreRegisteredWithTheirChannels)
{
    std::string vst = kMandatoryVst + "<param name=\"VST3_PitchBend\"/>";
    for (int channel = 1; channel <= 16; ++channel)
        vst += "<param name=\"Channel" + std::to_string(channel) + "_VST3_PitchBend\"/>";
    ASSERT_EQ(Read(Document(vst)), 1);
    EXPECT_EQ(Descriptors().GetMidiControllerParamId(129, 2), Descriptors().FindParamId("Channel3_VST3_PitchBend"));
    EXPECT_EQ(Descriptors().GetMidiControllerParamId(123, 0), Descriptors().FindParamId("VST3_CtrlAllNotesOff"));
    EXPECT_EQ(Descriptors().GetMpeParamId(5, 74), Descriptors().FindParamId("MPE_Brightness_5"));
    EXPECT_EQ(Param("VST3_PitchBend").mVst3Flags, 0);
}
