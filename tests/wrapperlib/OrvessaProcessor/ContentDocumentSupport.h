#pragma once
// Contents documents written to a temporary folder and read the way the controller reads them.

#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace WrapperTest {

// A document with one processor and the given inner text of "vst" and "internal" (and any
// further children of "rootnode" before them).
inline std::string Document(const std::string& vst, const std::string& internal = "", const std::string& head = "",
                            const std::string& rootAttributes = "")
{
    return "<rootnode version=\"1.2.3\"" + rootAttributes + ">\n"
           "<processor instance=\"Main\" libname=\"engine\" libpath=\"/opt/x\"/>\n"
        + head + "<vst>" + vst + "</vst>\n<internal>" + internal + "</internal>\n</rootnode>\n";
}

// The two VST3 controllers every full-mode document must declare.
inline const std::string kMandatoryVst = "<param name=\"VST3_CtrlAllNotesOff\"/><param name=\"VST3_CtrlAllSoundsOff\"/>";

class ContentDocument : public ::testing::Test
{
protected:
    // Each test reads into its own instrument; documents are read once per path and process.
    static constexpr uint32_t kInstrument = 200;

    ContentDocument()
    {
        Orvessa::WrapperLib::ProcessorDescriptors::GetInstance()->Clear();
        Orvessa::WrapperLib::InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument);
    }
    ~ContentDocument() override
    {
        Orvessa::WrapperLib::ProcessorDescriptors::GetInstance()->Clear();
        Orvessa::WrapperLib::InstrumentParamDescArray::GetInstance()->RemoveInstrument(kInstrument);
    }

    int32_t Read(const std::string& text, bool fullMode = true, const std::string& fileName = "doc.xml",
                 std::vector<std::string> controllers = {})
    {
        const std::string path = mFolder.Write(fileName, text);
        Orvessa::WrapperLib::ContentLoader loader(kInstrument, fullMode, std::move(controllers));
        const int32_t result = loader.Load(path, "Test Host");
        mMainProcessorName = loader.GetMainProcessorName();
        return result;
    }

    Orvessa::WrapperLib::ParameterDescriptors& Descriptors()
    {
        return Orvessa::WrapperLib::InstrumentParamDescArray::GetInstance()->GetDescriptors(kInstrument);
    }
    const Orvessa::WrapperLib::ParamDescriptor& Param(const std::string& name)
    {
        const std::optional<uint32_t> id = Descriptors().FindParamId(name);
        EXPECT_TRUE(id.has_value()) << name;
        return Descriptors().GetDescriptor(id.value_or(Orvessa::WrapperLib::kNoParamId));
    }
    bool Logged(const std::string& fragment) const
    {
        const auto texts = mLog.Texts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& text) { return text.find(fragment) != std::string::npos; });
    }

    TestSupport::LogCapture mLog { { "description" } };
    TestSupport::TempFolder mFolder;
    std::string mMainProcessorName;
};

} // namespace WrapperTest
