#include "duzezeroduzoze/src/DeclarativeUI/IViewControlled.h"

#include "duzezeroduzoze/src/DeclarativeUI/ParamTooltipManager.h"
#include "duzezeroduzoze/src/DeclarativeUI/ParametersAttributes.h"
#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"
#include "duzezeroduzoze/src/DeclarativeUI/SignalConnector.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"
#include "tests/duzezeroduzoze/DeclarativeUI/TestParameterController.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ViewControlledTest {
namespace {

using namespace ParameterControllerTest;
using EditorTest::Thrown;
using EditorTest::WithoutLocation;
using EditorTest::Xml;
using Orvessa::DuzeZeroduzOze::IParameterController;
using Strings = std::vector<std::string>;

constexpr uint32_t kNone = 0xFFFFFFFFu;

// A component bound to parameters that records what its controllers tell it and shows the value
// through its parameter signal, as a knob would.
class BoundKnob : public DUI::SmartComponent, public DUI::IViewControlled
{
public:
    BoundKnob(DUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& ids,
              const std::string& name = "Knob")
        : SmartComponent(name), IViewControlled(generator, ids, this)
    {
    }

    void UpdateViewFromModel(uint32_t paramId) override
    {
        mUpdates.push_back(paramId);
        if (mParameterValueChanged != nullptr && paramId != kNone)
            (*mParameterValueChanged)(GetParameterController(paramId).GetValue());
    }

    template <typename Sig, typename... A>
    void Call(const std::string& name, const A&... arguments)
    {
        DUI::SignalInfo info;
        ASSERT_TRUE(GetSlot(name, info)) << name;
        boost::any_cast<DUI::SlotFunction<Sig>>(info.value)(arguments...);
    }

    std::vector<uint32_t> mUpdates;
};

class ListKnob final : public DUI::SmartComponent, public DUI::IViewControlledWithParamList
{
public:
    ListKnob(DUI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& ids)
        : SmartComponent("List"), IViewControlledWithParamList(generator, ids, this)
    {
    }
    void UpdateViewFromModel(uint32_t paramId) override { mUpdates.push_back(paramId); }
    std::vector<uint32_t> mUpdates;
};

std::vector<bool> ActiveFlags(const DUI::IViewControlled& view)
{
    std::vector<bool> flags;
    for (const auto& entry : view.GetEntries())
        flags.push_back(entry.active);
    return flags;
}

class ViewControlledFixture : public ::testing::Test
{
protected:
    ViewControlledFixture()
    {
        SParam& cutoff = mModel.AddFloat(10, "Cutoff", 0.5f);
        cutoff.mDescriptor.mResetable = true;
        cutoff.mDescriptor.mResetValue = 0.25f;
        mModel.AddFloat(11, "Wave", 0.0f, { "Saw", "Square", "Sine", "Noise", "Pulse" });
        mModel.AddFloat(12, "Reso", 0.1f);
        mModel.AddFloat(13, "Mode", 0.0f, { "Only" });
        mModel.AddData(14, "Label", 8);
        mModel.AddFloat(15, "Drive", 0.0f);
    }

    ParameterModel mModel;
    TestControllerGenerator mGenerator { mModel };
};

TEST_F(ViewControlledFixture, EntriesControllersAndTheCurrentParameter)
{
    BoundKnob knob(&mGenerator, { 10, kNone, 12 });
    const auto& entries = knob.GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(ActiveFlags(knob), (std::vector<bool> { true, false, false }));
    EXPECT_NE(entries[0].controller, nullptr);
    EXPECT_EQ(entries[1].controller, nullptr);
    EXPECT_EQ(entries[1].paramId, kNone);
    EXPECT_NE(entries[2].controller, nullptr);
    EXPECT_TRUE(knob.HasController());
    EXPECT_EQ(knob.GetCurrentIndex(), -1);
    EXPECT_EQ(knob.GetSignalSlotListener(), &knob);

    // Until something is current the id asked decides; afterwards the current entry does.
    EXPECT_EQ(&knob.GetParameterController(12), entries[2].controller.get());
    EXPECT_EQ(&knob.GetParameterController(kNone), entries[0].controller.get());
    knob.SwitchParam(0);
    EXPECT_EQ(&knob.GetParameterController(12), entries[0].controller.get());
    EXPECT_EQ(knob.GetParamName(12), "Cutoff");

    TestSupport::LogCapture log;
    knob.Call<void(int, int)>("SetParamIdForIndex", 0, -1);
    EXPECT_EQ(entries[0].controller, nullptr);
    EXPECT_TRUE(knob.HasController());
    knob.Call<void(int, int)>("SetParamIdForIndex", 2, -1);
    EXPECT_FALSE(knob.HasController());
    EXPECT_EQ(knob.mUpdates.back(), kNone);
}

TEST_F(ViewControlledFixture, SwitchingAndActivatingEntries)
{
    BoundKnob knob(&mGenerator, { 10, 11, 12 });
    TestSupport::LogCapture log;

    knob.SwitchParam(1);
    EXPECT_EQ(knob.GetCurrentIndex(), 1);
    EXPECT_EQ(ActiveFlags(knob), (std::vector<bool> { false, true, false }));
    EXPECT_EQ(knob.mUpdates.back(), 11u);
    EXPECT_TRUE(log.Lines().empty());

    // Past the end the last entry is taken and the asked index logged.
    knob.SwitchParam(7);
    EXPECT_EQ(knob.GetCurrentIndex(), 2);
    EXPECT_EQ(ActiveFlags(knob), (std::vector<bool> { false, false, true }));
    EXPECT_EQ(knob.mUpdates.back(), 12u);
    EXPECT_EQ(knob.GetParamName(kNone), "Reso");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].category, "gui");
    EXPECT_NE(log.Lines()[0].text.find("Cannot find index 7 on the parameter controller list (size:3)"),
              std::string::npos);

    // With a current entry, activating one makes the first active entry current.
    knob.Call<void(int, int)>("Parameter_NotifyIdx", 0, 1);
    EXPECT_EQ(knob.GetCurrentIndex(), 0);
    EXPECT_EQ(knob.mUpdates.back(), 10u);
    knob.Call<void()>("Parameter_NotifyAll");
    EXPECT_EQ(ActiveFlags(knob), (std::vector<bool> { true, true, true }));
    EXPECT_EQ(knob.GetActiveParamNames(), (Strings { "Cutoff", "Wave", "Reso" }));
    knob.Call<void()>("Parameter_NotifyFirst");
    EXPECT_EQ(ActiveFlags(knob), (std::vector<bool> { true, false, false }));
    EXPECT_EQ(knob.GetActiveParamValues(), (std::vector<float> { 0.5f }));

    BoundKnob empty(&mGenerator, {}, "Empty");
    empty.Call<void()>("Parameter_NotifyFirst");
    empty.SwitchParam(0);
    EXPECT_EQ(empty.GetCurrentIndex(), -1);
    EXPECT_EQ(empty.mUpdates, (std::vector<uint32_t> { kNone }));
}

TEST_F(ViewControlledFixture, EditsReachTheParametersAndChangesElsewhereReachTheView)
{
    BoundKnob source(&mGenerator, { 10 }, "Source");
    BoundKnob follower(&mGenerator, { 12 }, "Follower");
    // The follower's "SetParamValue" takes the source's value, wired by text.
    DUI::SignalConnector connector(source, follower);
    ASSERT_TRUE(connector.ConnectWithAdapter("ParameterValueChanged", "SetParamValue"));
    mModel.Journal().clear();

    mModel.SetFromElsewhere(10, 0.75f);
    EXPECT_EQ(source.mUpdates, (std::vector<uint32_t> { 10 }));
    EXPECT_FLOAT_EQ(mModel.GetFloat(12), 0.75f);
    // The change from elsewhere is not echoed back as an edit of its own parameter.
    EXPECT_EQ(mModel.Journal(), (Strings { "begin 12", "set 0.750000 12", "end 12" }));
    EXPECT_EQ(follower.mUpdates, (std::vector<uint32_t> { 12 }));

    mModel.Journal().clear();
    source.Call<void(const std::string&)>("ResetParam", std::string("ignored"));
    EXPECT_FLOAT_EQ(mModel.GetFloat(10), 0.25f);
    EXPECT_EQ(mModel.Journal(), (Strings { "begin 10", "set 0.250000 10", "begin 12", "set 0.250000 12", "end 12",
                                          "end 10" }));
}

TEST_F(ViewControlledFixture, ValueItemAndTextEdits)
{
    struct Row
    {
        std::function<void(BoundKnob&)> edit;
        uint32_t id;
        float value;
    };
    const Row rows[] = {
        { [](BoundKnob& k) { k.SetParamItemIndex(11, 2, false); }, 11, 0.5f },
        { [](BoundKnob& k) { k.SetParamItemIndex(13, 0, false); }, 13, 0.0f },
        { [](BoundKnob& k) { k.SetParamValue(12, false, 0.9f); }, 12, 0.9f },
        { [](BoundKnob& k) { k.SetActiveParamsValue(false, 0.4f); }, 11, 0.4f },
        { [](BoundKnob& k) { k.ResetAllParams(false); }, 10, 0.25f },
    };
    for (const Row& row : rows)
    {
        BoundKnob knob(&mGenerator, { 11, 12, 13, 10 });
        row.edit(knob);
        EXPECT_FLOAT_EQ(mModel.GetFloat(row.id), row.value) << row.id;
    }

    BoundKnob label(&mGenerator, { 14 });
    const std::pair<std::string, std::string> texts[] = { { "abc", std::string("abc\0\0\0\0\0", 8) },
                                                          { "0123456789", "01234567" } };
    for (const auto& [text, stored] : texts)
    {
        label.SetParamText(14, text, false);
        const Orvessa::DuzeZeroduzOze::SParamDataSpan data = label.GetParameterController(14).GetData();
        EXPECT_EQ(std::string(static_cast<const char*>(data.mData), data.mSize), stored);
    }
}

TEST_F(ViewControlledFixture, RebindingFollowsTheNewParameterOnly)
{
    ListKnob knob(&mGenerator, { 10, 12 });
    IParameterController* first = knob.GetEntries()[0].controller.get();
    knob.SetParamIdAt(0, 15, true);
    EXPECT_EQ(knob.GetEntries()[0].controller.get(), first);
    EXPECT_EQ(knob.GetParamIdList(), (std::vector<uint32_t> { 15, 12 }));
    EXPECT_EQ(knob.mUpdates, (std::vector<uint32_t> { 15 }));

    knob.mUpdates.clear();
    mModel.SetFromElsewhere(10, 0.1f);
    mModel.SetFromElsewhere(15, 0.2f);
    EXPECT_EQ(knob.mUpdates, (std::vector<uint32_t> { 15 }));

    // Offsets rebind every bound id and refresh each once, in id order.
    knob.mUpdates.clear();
    knob.OffsetParamIdsBy([](int index) { return index == 0 ? -5 : -1; });
    EXPECT_EQ(knob.GetParamIdList(), (std::vector<uint32_t> { 10, 11 }));
    EXPECT_EQ(knob.mUpdates, (std::vector<uint32_t> { 10, 11 }));
    EXPECT_EQ(knob.GetParameterControllerAt(1).GetName(), "Wave");
}

TEST_F(ViewControlledFixture, FaultsThrowTheirMessages)
{
    BoundKnob bound(&mGenerator, { 10, 11 });
    BoundKnob empty(&mGenerator, {});
    ListKnob list(&mGenerator, { 10, kNone });
    const std::pair<std::function<void()>, std::string> rows[] = {
        { [&] { BoundKnob k(nullptr, { 10 }); },
          "Init failed, ParameterController Generator is null for component Knob" },
        { [&] { empty.Init({}); }, "Init failed, no param id defined for componentKnob" },
        { [&] { bound.GetParameterController(99); }, "An IViewControlled does not have its IParameterController param_id 99" },
        { [&] { empty.GetParamName(kNone); },
          "An IViewControlled does not have its IParameterController param_id 4294967295" },
        { [&] { empty.GetMidiAssignable(10); }, "Calling GetMidiAssignable on IViewControlled \"Knob\" with no parameters." },
        { [&] { bound.CheckParamIsDiscrete(10); },
          "IViewControlled - The parameter Cutoff(attached to Knob) should be discrete but isn't, maybe you forgot to "
          "assign an item list for this parameter." },
        { [&] { bound.CheckDiscreteValueCount(11, 3); },
          "IViewControlled - The parameter Wave(attached to Knob) have 5 discrete values but this not match to the "
          "component nb values (3)" },
        { [&] { list.GetParameterControllerAt(2); }, "IViewControlled: out of range ParameterController index 2" },
        { [&] { list.GetParameterControllerAt(1); }, "IViewControlled: does not have a IParameterController at index 1" },
    };
    for (const auto& [call, message] : rows)
        EXPECT_EQ(WithoutLocation(Thrown(call)), message);
    EXPECT_NO_THROW(bound.CheckDiscreteValueCount(11, 5));
    EXPECT_EQ(&bound.GetMidiAssignable(99), &bound.GetEntries()[0].midiAssignable);
    EXPECT_EQ(&bound.GetMidiAssignable(11), &bound.GetEntries()[1].midiAssignable);
}

TEST_F(ViewControlledFixture, ReadsItsElementAndRebindsToTheElementsParameters)
{
    DUI::SShared shared;
    shared.SetSyntaxVersion(2);
    shared.mParamIdResolver = [](const std::string&, const std::string& text, bool) {
        return text == "Drive" ? 15 : text == "Reso" ? 12 : -1;
    };
    const Xml xml(R"(<r><style name="s" param-tooltip-name="Level" param-tooltip-color="80FF0000"/>)"
                  R"(<c predefined-style="s" macro-param-id="Drive" param-tooltip-popup="true")"
                  R"( param-tooltip-desc="false"><multiple_params param="11"/><multiple_params param="Reso"/></c></r>)");
    shared.mPredefinedStyles["s"] = xml.Root()->first_node("style");
    const DUI::SParameterAttribute attributes = DUI::ReadParameterAttributes(xml.Child("c"), "Knob", shared, "param");

    BoundKnob knob(&mGenerator, { 12, 10 });
    DUI::IViewControlled::InitFromNode(xml.Child("c"), "Knob", shared, attributes, knob, true);
    // The first old id (12) stays current in the new list.
    EXPECT_EQ(knob.GetCurrentIndex(), 1);
    EXPECT_EQ(ActiveFlags(knob), (std::vector<bool> { false, true }));
    EXPECT_EQ(knob.mUpdates.back(), 12u);
    ASSERT_NE(knob.GetMacroController(), nullptr);
    EXPECT_EQ(knob.GetMacroController()->GetName(), "Drive");
    EXPECT_EQ(knob.GetTooltipParamName(kNone), "Level");
    EXPECT_EQ(knob.GetTooltipColour(), juce::Colour(0x80FF0000u));

    DUI::ParamTooltipManager manager;
    DUI::IViewControlled::SetupParamTooltip(knob, knob, &manager, attributes);
    EXPECT_TRUE(knob.IsTooltipPopup());
    EXPECT_FALSE(knob.IsTooltipShowingDescription());
    EXPECT_TRUE(manager.HasComponent(&knob));

    std::vector<DUI::IViewControlled::ParamTooltipInfo> info;
    knob.CollectParameterInfo(info);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].paramId, 12);
    EXPECT_EQ(info[0].tooltipName, "Level");
    EXPECT_EQ(info[0].value, "0.100000");
    EXPECT_EQ(info[0].paramName, "Reso");

    BoundKnob unbound(&mGenerator, {});
    EXPECT_EQ(WithoutLocation(Thrown([&] {
                  DUI::IViewControlled::InitFromNode(xml.Child("c"), "Knob", shared, {}, unbound, false);
              })),
              "Default Parameter (4294967295) not found ");
}

TEST_F(ViewControlledFixture, AComponentDestroyedWhileBoundIsNoLongerReached)
{
    BoundKnob source(&mGenerator, { 10 }, "Source");
    auto follower = std::make_unique<BoundKnob>(&mGenerator, std::vector<uint32_t> { 12 }, "Follower");
    DUI::SignalConnector connector(source, *follower);
    ASSERT_TRUE(connector.ConnectWithAdapter("ParameterValueChanged", "SetParamValue"));
    auto other = std::make_unique<BoundKnob>(&mGenerator, std::vector<uint32_t> { 10 }, "Other");
    follower.reset();
    other.reset();

    mModel.Journal().clear();
    mModel.SetFromElsewhere(10, 0.6f);
    mModel.SetFromElsewhere(12, 0.3f);
    EXPECT_EQ(source.mUpdates, (std::vector<uint32_t> { 10 }));
    EXPECT_TRUE(mModel.Journal().empty());
    EXPECT_FLOAT_EQ(mModel.GetFloat(12), 0.3f);
}

} // namespace
} // namespace ViewControlledTest
