// The host's initialize on a controller whose description files lie in a folder of the test's
// own: what the host is given, and the start-ups that must fail or only be noted.

#include "../OrvessaProcessor/ContentDocumentSupport.h"
#include "ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "basictools/resources/Resources.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;

namespace {

// A host whose name makes it a wrapper, which may initialise a controller twice.
class WrapperHost : public Vst::HostApplication
{
public:
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        const char16_t text[] = u"VST2 Wrapper";
        std::copy(std::begin(text), std::end(text), name);
        return kResultOk;
    }
};

struct StartUpCase
{
    const char* label;
    std::string product;
    bool description;
    // Null: no actions description.
    const char* actions;
    // Empty: no editor description.
    std::string gui;
    tresult result;
    // A line the start-up logs, whatever its level.
    std::string logged;
};

bool AnyContains(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

class Initialize : public ::testing::Test
{
protected:
    // The test holds logging, so that a controller's end does not end the capture.
    Initialize()
    {
        AcquireLogging();
        ProcessorDescriptors::GetInstance()->Clear();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
    }
    ~Initialize() override
    {
        ProcessorDescriptors::GetInstance()->Clear();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
        ReleaseLogging();
    }

    // Writes the product's files into a folder of this test and makes a controller for it.
    // `internal` follows the document's own internal parameter "Hidden".
    IPtr<ControllerTest::StartedController> Make(const StartUpCase& test, const std::string& internal = "")
    {
        const std::string vst = WrapperTest::kMandatoryVst + "<param name=\"Cutoff\"/><param name=\"Panic\"/>";
        if (test.description)
            mRoot.Write("data/" + test.product + ".xml", WrapperTest::Document(vst, "<param name=\"Hidden\"/>" + internal));
        if (test.actions != nullptr)
            mRoot.Write("data/" + test.product + "_actions.xml", test.actions);
        if (!test.gui.empty())
            mRoot.Write("data/" + test.product + "_gui.xml", test.gui);
        Resources::GetInstance()->AddNewResourcesPath(mRoot / "data");
        return IPtr<ControllerTest::StartedController>(
            new ControllerTest::StartedController("/opt/plugins/lib" + test.product + ".so"), false);
    }

    TestSupport::TempFolder mRoot;
    TestSupport::LogCapture mLog { { "init", "description" } };
};

} // namespace

TEST_F(Initialize, StartUpFailsOnlyWhereTheDescriptionsCannotServe)
{
    const std::string known = "<rootnode><database instruments=\" " + GetInstrumentName(kTarsynInstrumentId)
        + " ,\t" + GetInstrumentName(kTarsynInstrumentId) + "\"/></rootnode>";
    const std::vector<StartUpCase> cases = {
        { "everything", "InitAll", true, "<rootnode/>", "<rootnode/>", kResultOk, "" },
        { "no actions", "InitNoActions", true, nullptr, "<rootnode/>", kResultOk, "There's no parameter actions XML." },
        { "known instruments with blanks", "InitKnown", true, "<rootnode/>", known, kResultOk, "" },
        { "no description", "InitNoDescription", false, "<rootnode/>", "<rootnode/>", kResultFalse,
          "the parameter description was not found" },
        { "an unknown instrument", "InitUnknown", true, "<rootnode/>",
          "<rootnode><database instruments=\"" + GetInstrumentName(kTarsynInstrumentId) + ",Nowhere 9\"/></rootnode>",
          kResultFalse, "Error: Unknown instrument name 'Nowhere 9' in gui xml. " },
        { "no editor description", "InitNoGui", true, "<rootnode/>", "", kResultOk,
          "GUI XML file not found for database initialization " },
    };
    for (const StartUpCase& test : cases)
    {
        SCOPED_TRACE(test.label);
        ProcessorDescriptors::GetInstance()->Clear();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
        Vst::HostApplication host;
        auto controller = Make(test);
        EXPECT_EQ(controller->initialize(&host), test.result);
        EXPECT_EQ(controller->IsInitialised(), test.result == kResultOk);
        if (!test.logged.empty())
        {
            EXPECT_TRUE(AnyContains(mLog.Texts(), test.logged)) << test.logged;
        }
        if (test.result == kResultOk)
        {
            EXPECT_EQ(controller->GetHostName(), "My VST3 HostApplication");
            // The document's own two parameters after the loader's reserved ones.
            EXPECT_GE(controller->getParameterCount(), 2);
            EXPECT_NO_THROW(controller->GetParamInterface(*GetParamIdByName(kTarsynInstrumentId, "Cutoff")));
            EXPECT_TRUE(controller->GetParamObject(*GetParamIdByName(kTarsynInstrumentId, "Hidden")) != nullptr);
        }
        else
        {
            EXPECT_EQ(controller->getParameterCount(), 0);
        }
        controller->terminate();
    }
}

TEST_F(Initialize, UnitsAndProgramListsFollowTheProgramChangeParameters)
{
    Vst::HostApplication host;
    auto controller = Make({ "units", "InitUnits", true, "<rootnode/>", "<rootnode/>", kResultOk, "" });
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    // Every description gets the program-change parameters from the reader.
    ASSERT_NE(controller->GetReservedIds(kLiveRecords, 0).mVst[3], kNoParamId);
    ASSERT_EQ(controller->getUnitCount(), 17);
    Vst::UnitInfo root {};
    ASSERT_EQ(controller->getUnitInfo(0, root), kResultOk);
    EXPECT_EQ(root.id, Vst::kRootUnitId);
    EXPECT_EQ(root.parentUnitId, Vst::kNoParentUnitId);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(root.name)), u"Root");
    {
        Vst::UnitInfo last {};
        ASSERT_EQ(controller->getUnitInfo(16, last), kResultOk);
        EXPECT_EQ(last.id, 16);
        EXPECT_EQ(last.programListId, 15);
        Vst::ProgramListInfo list {};
        ASSERT_EQ(controller->getProgramListInfo(15, list), kResultOk);
        EXPECT_EQ(list.programCount, 128);
        Vst::String128 name {};
        ASSERT_EQ(controller->getProgramName(15, 127, name), kResultOk);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"ProgramChange 128");
    }
}

TEST_F(Initialize, ASecondCallChangesNothingAndAStoredContextIsRefusedFirst)
{
    // A host: the second call is answered at once.
    {
        Vst::HostApplication host;
        auto controller = Make({ "host", "InitTwiceHost", true, "<rootnode/>", "<rootnode/>", kResultOk, "" });
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        const int32 parameters = controller->getParameterCount();
        const auto* listener = controller->GetMessageListener();
        EXPECT_EQ(controller->initialize(&host), kResultOk);
        EXPECT_EQ(controller->getParameterCount(), parameters);
        EXPECT_EQ(controller->GetMessageListener(), listener);
        controller->terminate();
    }
    // A wrapper runs it again and is refused before anything is made or registered.
    {
        WrapperHost host;
        auto controller = Make({ "wrapper", "InitTwiceWrapper", true, "<rootnode/>", "<rootnode/>", kResultOk, "" });
        ProcessorDescriptors::GetInstance()->Clear();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ASSERT_TRUE(controller->IsWrapperHost());
        const int32 parameters = controller->getParameterCount();
        const int32 units = controller->getUnitCount();
        const auto* listener = controller->GetMessageListener();
        EXPECT_EQ(controller->initialize(&host), kResultFalse);
        EXPECT_TRUE(AnyContains(mLog.Texts("error"), "already holds a host context"));
        EXPECT_EQ(controller->getParameterCount(), parameters);
        EXPECT_EQ(controller->getUnitCount(), units);
        EXPECT_EQ(controller->GetMessageListener(), listener);
        controller->terminate();
    }
}

TEST_F(Initialize, TwoControllersOfOneProductStartWorkAndEndIndependently)
{
    Vst::HostApplication host;
    const StartUpCase product { "two", "InitTwoInstances", true, "<rootnode/>", "<rootnode/>", kResultOk, "" };
    auto first = Make(product);
    auto second = Make(product);
    ASSERT_EQ(first->initialize(&host), kResultOk);
    ASSERT_EQ(second->initialize(&host), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
    EXPECT_FALSE(AnyContains(mLog.Texts(), "Duplicate processor name"));
    EXPECT_EQ(second->getParameterCount(), first->getParameterCount());
    const Vst::ParamID cutoff = *GetParamIdByName(kTarsynInstrumentId, "Cutoff");
    EXPECT_NE(first->GetParamInterface(cutoff), second->GetParamInterface(cutoff));

    // Each keeps its own values; the end of one leaves the other whole.
    ASSERT_EQ(first->setParamNormalized(cutoff, 0.25), kResultOk);
    ASSERT_EQ(second->setParamNormalized(cutoff, 0.75), kResultOk);
    EXPECT_DOUBLE_EQ(first->getParamNormalized(cutoff), 0.25);
    first->terminate();
    EXPECT_DOUBLE_EQ(second->getParamNormalized(cutoff), 0.75);
    EXPECT_TRUE(second->GetParamObject(*GetParamIdByName(kTarsynInstrumentId, "Hidden")) != nullptr);

    // A third, made after the others ended, starts from the same file.
    const int32 parameters = second->getParameterCount();
    second->terminate();
    auto third = Make(product);
    EXPECT_EQ(third->initialize(&host), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
    EXPECT_EQ(third->getParameterCount(), parameters);
    third->terminate();
}

TEST_F(Initialize, ControllersReachingOneFileThroughOtherPathsShareItsDescription)
{
    Vst::HostApplication host;
    const StartUpCase product { "paths", "InitPaths", true, "<rootnode/>", "<rootnode/>", kResultOk, "" };
    auto first = Make(product);
    ASSERT_EQ(first->initialize(&host), kResultOk);
    std::filesystem::create_directory_symlink(mRoot / "data", mRoot / "linked");
    const std::vector<std::string> spellings = { mRoot / "data/./InitPaths.xml", mRoot / "linked/InitPaths.xml" };
    std::vector<IPtr<ControllerTest::StartedController>> others;
    for (const std::string& path : spellings)
    {
        SCOPED_TRACE(path);
        others.push_back(Make(product));
        others.back()->SetParamXmlPath(path);
        EXPECT_EQ(others.back()->initialize(&host), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));
        EXPECT_EQ(others.back()->getParameterCount(), first->getParameterCount());
    }
    EXPECT_FALSE(AnyContains(mLog.Texts(), "Duplicate processor name"));
    const auto texts = mLog.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("Parsing processor contents file") != std::string::npos; }),
              1);
    for (auto& other : others)
        other->terminate();
    first->terminate();
}

TEST_F(Initialize, StartUpTakesTheStoredValuesAndSwitchesOnlyTheSlotsThatHoldAnInstrument)
{
    // The preferences of the product's folder: the input channel and a value the description
    // does not keep there.
    mRoot.Write("tmp/plugin.pref.xml", "<rootnode><param name=\"MIDI Channel\" value=\"0.5\"/>"
                                       "<param name=\"Cutoff\" value=\"0.875\"/></rootnode>");
    Vst::HostApplication host;
    auto controller = Make({ "stored", "InitStored", true, "<rootnode/>", "<rootnode/>", kResultOk, "" },
                           "<param name=\"SlotActive1\"/><param name=\"SlotActive2\" defaultvalnorm=\"1\"/>"
                           "<param name=\"SlotActive3\" defaultvalnorm=\"1\"/>");
    ASSERT_EQ(controller->initialize(&host), kResultOk) << ::testing::PrintToString(mLog.Texts("error"));

    const auto value = [&](const char* name) { return controller->GetParamValue(*GetParamIdByName(kTarsynInstrumentId, name)); };
    EXPECT_FLOAT_EQ(value("MIDI Channel"), 0.5f);
    EXPECT_EQ(controller->GetMidiChannelFilter(), 8);
    const BaseParameter* cutoff = controller->GetParamObject(*GetParamIdByName(kTarsynInstrumentId, "Cutoff"));
    EXPECT_NE(cutoff->GetValue().GetFloat(), 0.875f);
    EXPECT_FALSE(cutoff->IsTouched());
    // Only the main record holds an instrument at start-up.
    EXPECT_FLOAT_EQ(value("SlotActive1"), 1.0f);
    EXPECT_FLOAT_EQ(value("SlotActive2"), 0.0f);
    EXPECT_FLOAT_EQ(value("SlotActive3"), 0.0f);
    controller->terminate();
}

TEST_F(Initialize, AMalformedActionsDescriptionEndsStartUpWithItsFileNamed)
{
    Vst::HostApplication host;
    auto controller = Make({ "bad actions", "InitBadActions", true, "<rootnode><unclosed></rootnode>", "<rootnode/>",
                             kResultFalse, "" });
    EXPECT_EQ(controller->initialize(&host), kResultFalse);
    EXPECT_FALSE(controller->IsInitialised());
    EXPECT_TRUE(AnyContains(mLog.Texts("error"), "[XML] Error on parse file InitBadActions_actions.xml"))
        << ::testing::PrintToString(mLog.Texts("error"));
    controller->terminate();
}
