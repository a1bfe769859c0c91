#pragma once
// A controller of the shipped description with a small editor description of its own, and the
// host's side of the views it makes: what the editor, view and root component tests share.

#include "ControllerTestSupport.h"

#include "basictools/logging/LoggingUsers.h"
#include "wrapperlib/src/VST3/ControllerEditorView.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"
#include "support/LogCapture.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace EditorTest {

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Steinberg;
namespace DUI = Orvessa::DuzeZeroduzOze::DeclarativeUI;

// A 400 × 300 editor with three resolutions, listed out of order, a hidden about box and a header.
inline const std::string kGui = R"(<rootnode w="400" h="300">
  <resolution name="125%" factor="1.25"/>
  <resolution name="80%" factor="0.8"/>
  <resolution name="100%" factor="1"/>
  <panel name="AboutPanel" x="10" y="10" w="100" h="50" hide="1"/>
  <panel name="Header" x="0" y="0" w="400" h="40"/>
</rootnode>)";

inline const std::string kShippedDescription = std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml";

class NamedHost : public Vst::HostApplication
{
public:
    explicit NamedHost(std::string name) : mName(std::move(name)) {}
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        const juce::String text(mName);
        std::copy_n(text.toUTF16().getAddress(), std::min<int>(text.length() + 1, 127), name);
        return kResultOk;
    }

private:
    std::string mName;
};

inline bool LoggedAny(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// The host's side of one view: it holds the reference createView hands over.
struct HostView
{
    explicit HostView(IPlugView* created) : view(created) {}
    ~HostView() { Release(); }
    void Release()
    {
        if (view != nullptr)
            view->release();
        view = nullptr;
    }
    JucedBaseView* Juced() const { return static_cast<JucedBaseView*>(view); }
    IPlugView* view;
};

inline void CallSlot(DUI::SmartComponent& component, const std::string& name)
{
    DUI::SignalInfo info;
    ASSERT_TRUE(component.GetSlot(name, info)) << name;
    boost::any_cast<DUI::SlotFunction<void()>>(info.value)();
}

class ControllerEditor : public ControllerTest::ShippedDescriptionSuite
{
protected:
    ControllerEditor() : ShippedDescriptionSuite("EditorProduct")
    {
        AcquireLogging();
        mRoot.Write("data/EditorProduct_gui.xml", kGui);
    }
    ~ControllerEditor() override { ReleaseLogging(); }

    IPtr<ControllerTest::StartedController> Start(const std::string& product = "libEditorProduct.so",
                                                  Vst::HostApplication* host = nullptr,
                                                  const std::string& description = kShippedDescription)
    {
        IPtr<ControllerTest::StartedController> controller(
            new ControllerTest::StartedController("/opt/plugins/" + product), false);
        controller->SetParamXmlPath(description);
        EXPECT_EQ(controller->initialize(host != nullptr ? host : &mHost), kResultOk)
            << ::testing::PrintToString(mLog.Texts("error"));
        return controller;
    }

    static std::optional<float> Reserved(BaseController& controller, const char* name)
    {
        const std::optional<uint32_t> id
            = controller.GetReservedInternalParamId(ReservedRow(kReservedInternalParamNames, name), 0);
        const BaseParameter* param = id ? controller.GetParamObject(*id) : nullptr;
        return param != nullptr ? std::optional<float>(param->GetValue().GetFloat()) : std::nullopt;
    }

    Vst::HostApplication mHost;
    TestSupport::LogCapture mLog { { "init", "exit", "gui", "description", "internal" } };
};

} // namespace EditorTest
