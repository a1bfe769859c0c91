// An instrument's engine contents description as a description reload reads it: found among the
// resources by the instrument's name, read once per process, its parameters kept from the
// host's MIDI controllers.

#include "../OrvessaProcessor/ContentDocumentSupport.h"
#include "ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "basictools/resources/Resources.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace DescriptionReloadTest {

using namespace Orvessa;
using namespace Orvessa::WrapperLib;

constexpr uint32_t kReadable = 5;
constexpr uint32_t kMalformed = 6;
constexpr uint32_t kMissing = 7;

class DescriptionReload : public ControllerTest::ShippedDescriptionSuite
{
protected:
    DescriptionReload() : ShippedDescriptionSuite("ReloadProduct")
    {
        AcquireLogging();
        ForgetParts();
        mReadablePath = mRoot.Write("parts/" + GetInstrumentName(kReadable, true) + ".xml",
                                    WrapperTest::Document("<param name=\"Part Cutoff\"/><param name=\"Part Drive\"/>", "", "", " kelmora_params=\"false\""));
        mMalformedPath = mRoot.Write("parts/" + GetInstrumentName(kMalformed, true) + ".xml", "<rootnode><vst>");
        // The product's own description, read first, names the engine processor parts use.
        ProcessorDescriptors::GetInstance()->AddProcessorDescriptor("/opt/x/libengine.so", "Main", true);
        Resources::GetInstance()->AddNewResourcesPath(mRoot / "parts");
        Resources::GetInstance()->AddNewResourcesPath(mRoot / "data");
    }
    ~DescriptionReload() override
    {
        ForgetParts();
        ReleaseLogging();
    }
    static void ForgetParts()
    {
        for (uint32_t id : { kReadable, kMalformed, kMissing })
            InstrumentParamDescArray::GetInstance()->RemoveInstrument(id);
        ProcessorDescriptors::GetInstance()->Clear();
    }

    std::string mReadablePath;
    std::string mMalformedPath;
    TestSupport::LogCapture mLog { { "param" } };
    Steinberg::IPtr<ControllerTest::StartedController> mController {
        new ControllerTest::StartedController("/opt/plugins/libReloadProduct.so"), false
    };
};

TEST_F(DescriptionReload, ADescriptionIsReadOnceAndItsPartsParametersTakeNoHostMidiControllers)
{
    struct Case
    {
        const char* what;
        uint32_t instrument;
        bool read;
        std::string path;
        bool logged;
    };
    const std::vector<Case> cases = {
        { "readable", kReadable, true, mReadablePath, false },
        { "readable again", kReadable, true, mReadablePath, false },
        { "malformed", kMalformed, false, mMalformedPath, true },
        { "missing", kMissing, false, GetInstrumentName(kMissing, true) + ".xml", false },
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        mLog.Clear();
        const std::string folderBefore = Resources::GetInstance()->GetResourcesFolder();
        const BaseController::SParamFileRead result = mController->LoadInstrumentParamFile(test.instrument);
        EXPECT_EQ(result.mRead, test.read);
        EXPECT_EQ(result.mPath, test.path);
        const std::vector<std::string> errors = mLog.Texts("error");
        EXPECT_EQ(std::count(errors.begin(), errors.end(),
                             "The parameter file '" + test.path + "' has not been parsed correctly"),
                  test.logged ? 1 : 0)
            << ::testing::PrintToString(errors);
        // The reader's own folder served the read only.
        EXPECT_EQ(Resources::GetInstance()->GetResourcesFolder(), folderBefore);
    }
    const ParameterDescriptors& part = InstrumentParamDescArray::GetInstance()->GetDescriptors(kReadable);
    ASSERT_TRUE(part.FindParamId("Part Cutoff").has_value());
    ASSERT_TRUE(part.FindParamId("Part Drive").has_value());
    for (const ParamDescriptor& descriptor : part.VstDescriptors())
        EXPECT_FALSE(descriptor.Has(ParamFlags::kMidiAssignable)) << descriptor.mName;
}

} // namespace DescriptionReloadTest
