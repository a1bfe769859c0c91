#include "wrapperlib/src/VST3/TarsynController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LoggingUsers.h"
#include "basictools/resources/Resources.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidilearn.h"

#include <juce_events/juce_events.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;
using ::testing::HasSubstr;

namespace {

IPtr<Tarsyn::TarsynController> MakeController(const std::string& modulePath)
{
    return IPtr<Tarsyn::TarsynController>(new Tarsyn::TarsynController(modulePath), false);
}

bool AnyContains(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

// Products of their own names, so that no other search folder holds their files.
struct ResourcesCase
{
    const char* label;
    const char* modulePath;
    std::string product;
    std::vector<std::string> files;
    bool paramFound;
    bool actionsFound;
    bool guiFound;
    const char* controllersFile;
};

} // namespace

TEST(BaseController, FindsTheDescriptionFilesOfTheProductNamedByItsModule)
{
    const std::vector<ResourcesCase> cases = {
        { "everything, lib prefix", "/opt/plugins/libCtrlAll.so", "CtrlAll",
          { "CtrlAll.xml", "CtrlAll_actions.xml", "CtrlAll_gui.xml", "controllers/controllers.prefmidi.xml",
            "controllers/controllers-common.prefmidi.xml" },
          true, true, true, "controllers/controllers.prefmidi.xml" },
        { "no actions, common controllers", "/opt/plugins/CtrlCommon.vst3", "CtrlCommon",
          { "CtrlCommon.xml", "CtrlCommon_gui.xml", "controllers/controllers-common.prefmidi.xml" },
          true, false, true, "controllers/controllers-common.prefmidi.xml" },
        { "no description", "/opt/plugins/libCtrlBare.so", "CtrlBare", { "CtrlBare_gui.xml" }, false, false, true, "" },
        { "only the description", "CtrlAlone", "CtrlAlone", { "CtrlAlone.xml" }, true, false, false, "" },
    };
    for (const ResourcesCase& test : cases)
    {
        SCOPED_TRACE(test.label);
        TestSupport::TempFolder root;
        for (const std::string& file : test.files)
            root.Write("data/" + file, "<x/>");
        Resources::GetInstance()->AddNewResourcesPath(root / "data");
        TestSupport::LogCapture log({ "description" });
        AcquireLogging();

        auto controller = MakeController(test.modulePath);
        const std::string& name = test.product;
        EXPECT_EQ(controller->GetParamXmlPath(), test.paramFound ? root / ("data/" + name + ".xml") : "");
        EXPECT_EQ(controller->GetActionsXmlPath(), test.actionsFound ? root / ("data/" + name + "_actions.xml") : "");
        EXPECT_EQ(controller->GetGuiXmlPath(), test.guiFound ? root / ("data/" + name + "_gui.xml") : "");
        EXPECT_EQ(controller->GetControllersMidiPath(),
                  *test.controllersFile ? root / ("data/" + std::string(test.controllersFile)) : "");

        const std::vector<std::string> errors = log.Texts("error");
        EXPECT_EQ(AnyContains(errors, "[LOG] ## filename = " + name + ".xml"), !test.paramFound);
        EXPECT_EQ(AnyContains(errors, "[LOG] ## filename_gui = " + name + "_gui.xml"), !test.guiFound);
        EXPECT_EQ(AnyContains(log.Texts("notice"), "There's no parameter actions XML."), !test.actionsFound);
        if (test.paramFound)
        {
            EXPECT_EQ(Resources::GetInstance()->GetResourcesFolder(), root / "data/");
            for (ERecordSet set : { kLiveRecords, kLoadingRecords })
                EXPECT_EQ(controller->GetSlotRecord(set, 0).mPreferences.GetFilePath(), root / "tmp/plugin.pref.xml");
        }
        else
        {
            EXPECT_TRUE(controller->GetSlotRecord(kLiveRecords, 0).mPreferences.GetFilePath().empty());
        }
        controller = nullptr;
        ReleaseLogging();
    }
}

TEST(BaseController, TheFirstControllerStartsTheGuiFrameworkAndTheLastStopsIt)
{
    const bool frameworkBefore = juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    const int loggingBefore = GetLoggingUserCount();
    {
        auto first = MakeController("libCtrlNone.so");
        EXPECT_EQ(BaseControllerInitFirst::GetUserCount(), 1);
        EXPECT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
        EXPECT_EQ(GetLoggingUserCount(), loggingBefore + 1);
        {
            auto second = MakeController("libCtrlNone.so");
            EXPECT_EQ(BaseControllerInitFirst::GetUserCount(), 2);
            EXPECT_EQ(GetLoggingUserCount(), loggingBefore + 2);
        }
        // One of two going leaves the framework and the logger to the other.
        EXPECT_EQ(BaseControllerInitFirst::GetUserCount(), 1);
        EXPECT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
        EXPECT_EQ(GetLoggingUserCount(), loggingBefore + 1);
    }
    EXPECT_EQ(BaseControllerInitFirst::GetUserCount(), 0);
    EXPECT_EQ(GetLoggingUserCount(), loggingBefore);
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating() != nullptr, frameworkBefore);
}

TEST(BaseController, AnswersTheInterfacesOfItsBasesAndDiesWithItsLastReference)
{
    auto controller = MakeController("libCtrlNone.so");
    FUnknown* unknown = static_cast<Vst::IEditController*>(controller.get());
    const std::vector<std::pair<const char*, const FUID*>> interfaces = {
        { "IComponent", &Vst::IComponent::iid },       { "IAudioProcessor", &Vst::IAudioProcessor::iid },
        { "IEditController", &Vst::IEditController::iid }, { "IUnitInfo", &Vst::IUnitInfo::iid },
        { "IMidiMapping", &Vst::IMidiMapping::iid },   { "INKS1Plugin", &nks::INKS1Plugin::iid },
        { "INKSMetadataPlugin", &nks::INKSMetadataPlugin::iid },
    };
    for (const auto& [name, iid] : interfaces)
    {
        SCOPED_TRACE(name);
        FUnknown* found = nullptr;
        ASSERT_EQ(unknown->queryInterface(*iid, reinterpret_cast<void**>(&found)), kResultOk);
        ASSERT_NE(found, nullptr);
        // Each answer holds a reference of its own; releasing it leaves only ours.
        EXPECT_EQ(found->release(), 1u);
    }
    void* none = nullptr;
    EXPECT_EQ(unknown->queryInterface(Vst::IMidiLearn::iid, &none), kNoInterface);
    EXPECT_EQ(controller->GetNKSMetadata(nullptr), 1);

    // The reserved tables start with no parameter anywhere.
    for (ERecordSet set : { kLiveRecords, kLoadingRecords })
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
        {
            const ReservedParamIds& ids = controller->GetReservedIds(set, slot);
            EXPECT_EQ(std::count(ids.mMandatory.begin(), ids.mMandatory.end(), kNoParamId), 69);
            EXPECT_EQ(std::count(ids.mVst.begin(), ids.mVst.end(), kNoParamId), 34);
            EXPECT_EQ(std::count(ids.mInternal.begin(), ids.mInternal.end(), kNoParamId), 25);
        }
    EXPECT_EQ(BaseControllerInitFirst::GetUserCount(), 1);
    controller = nullptr;
    EXPECT_EQ(BaseControllerInitFirst::GetUserCount(), 0);
}

TEST(BaseController, DestroyingWithAViewStillSetReportsItAndFreesEverything)
{
    TestSupport::LogCapture log;
    AcquireLogging();
    auto controller = MakeController("libCtrlNone.so");
    controller->SetPlugView(reinterpret_cast<IPlugView*>(controller.get()));
    controller = nullptr;
    EXPECT_TRUE(AnyContains(log.Texts("error"), "Condition failed  => mPlugView == 0"));
    EXPECT_TRUE(AnyContains(log.Texts("error"), "PlugView should have been reset in terminate"));
    ReleaseLogging();
}
