#include "duzezeroduzoze/src/DeclarativeUI/MidiAssignable.h"
#include "tests/duzezeroduzoze/DeclarativeUI/TestParameterController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace ParameterControllerTest {
namespace {

using Orvessa::DuzeZeroduzOze::IParameterController;

// Records what its controllers tell it.
class RecordingView final : public DUI::IViewControlled
{
public:
    RecordingView() : DUI::IViewControlled(nullptr, {}, nullptr) {}
    bool onSmartComponentSignalRegistered(DUI::SmartComponent*, const std::string&) override { return false; }
    bool onSmartComponentSlotRegistered(DUI::SmartComponent*, const std::string&) override { return false; }
    void UpdateViewFromModel(uint32_t paramId) override { mUpdates.push_back(paramId); }
    std::string GetCustomValueText(uint32_t paramId) override { return "view " + std::to_string(paramId); }

    std::vector<uint32_t> mUpdates;
};

class ParameterControllerFixture : public ::testing::Test
{
protected:
    ParameterControllerFixture()
    {
        mModel.AddFloat(1, "Cutoff", 0.5f);
        mModel.AddFloat(2, "Wave", 0.0f, { "Saw", "Square", "Sine" });
        mModel.AddData(3, "Sample", 8);
    }

    std::unique_ptr<IParameterController> Make(uint32_t id, DUI::IViewControlled* view)
    {
        return std::unique_ptr<IParameterController>(mGenerator.GetParameterController(id, nullptr, view));
    }

    ParameterModel mModel;
    TestControllerGenerator mGenerator { mModel };
};

TEST_F(ParameterControllerFixture, ReadsValueItemsAndDataOfTheRealParameter)
{
    struct Row
    {
        uint32_t id;
        float set;
        bool discrete;
        int items;
        int itemIndex;
        float plain;
        bool data;
    };
    const Row rows[] = {
        { 1, 0.25f, false, 0, 0, 0.25f, false },
        { 2, 0.5f, true, 3, 1, 1.0f, false },
        { 2, 1.0f, true, 3, 2, 2.0f, false },
        { 3, 0.0f, false, 0, 0, 0.0f, true },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.id);
        auto controller = Make(row.id, nullptr);
        if (!row.data)
            mModel.SetFromElsewhere(row.id, row.set);
        EXPECT_TRUE(controller->IsValid());
        EXPECT_EQ(controller->GetParamId(), row.id);
        EXPECT_FLOAT_EQ(controller->GetValue(), row.set);
        EXPECT_EQ(controller->IsDiscrete(), row.discrete);
        EXPECT_EQ(controller->GetNbItems(), row.items);
        EXPECT_EQ(static_cast<int>(controller->GetTextArray().size()), row.items);
        EXPECT_EQ(controller->GetItemIndex(), row.itemIndex);
        EXPECT_FLOAT_EQ(controller->GetPlainValue(), row.plain);
        EXPECT_EQ(controller->IsData(), row.data);
        EXPECT_EQ(controller->GetDataSize(), row.data ? 8u : 0u);
    }
    EXPECT_FALSE(Make(99, nullptr)->IsValid());
}

TEST_F(ParameterControllerFixture, EditsReachTheParameterAndEveryOtherControllerOfItsId)
{
    RecordingView editor;
    RecordingView other;
    RecordingView unrelated;
    auto edited = Make(1, &editor);
    auto watching = Make(1, &other);
    auto elsewhere = Make(2, &unrelated);

    ASSERT_TRUE(edited->BeginEdit());
    edited->SetValueFromGui(0.75f, false);
    ASSERT_TRUE(edited->EndEdit());
    EXPECT_FLOAT_EQ(mModel.GetFloat(1), 0.75f);
    EXPECT_TRUE(editor.mUpdates.empty()) << "an edit is not echoed back to its own view";
    EXPECT_EQ(other.mUpdates, std::vector<uint32_t>({ 1 }));
    EXPECT_TRUE(unrelated.mUpdates.empty());
    EXPECT_EQ(mModel.Journal(), std::vector<std::string>({ "begin 1", "set 0.750000 1", "end 1" }));

    edited->SetValueFromGui(0.5f, true);
    EXPECT_EQ(editor.mUpdates, std::vector<uint32_t>({ 1 })) << "notifySelf tells the editing view once";

    mModel.SetFromElsewhere(1, 0.1f);
    EXPECT_EQ(editor.mUpdates, std::vector<uint32_t>({ 1, 1 }));
    EXPECT_EQ(other.mUpdates, std::vector<uint32_t>({ 1, 1, 1 }));
    EXPECT_FLOAT_EQ(watching->GetValue(), 0.1f);

    const char text[8] = "kick";
    auto sample = Make(3, &editor);
    sample->SetDataFromGui({ text, sizeof(text) }, false);
    EXPECT_EQ(sample->GetDataAsString(), "kick");
    EXPECT_EQ(edited->GetValueText(), "view 1") << "the view's own text wins";
}

TEST_F(ParameterControllerFixture, RebindingKeepsTheObjectItsListenerAndItsMidiState)
{
    RecordingView view;
    auto controller = Make(1, &view);
    IParameterController* const object = controller.get();
    DUI::MidiAssignable state;
    EXPECT_EQ(state.GetAssignmentFirst(), -1);
    EXPECT_EQ(state.GetAssignmentSecond(), -1);
    state.RefreshAssignment(controller.get());
    ASSERT_EQ(controller->GetMidiAssignable(), &state);

    mGenerator.ChangeParameterControllerId(controller.get(), 2);
    EXPECT_EQ(controller.get(), object);
    EXPECT_EQ(controller->GetParamId(), 2u);
    EXPECT_EQ(controller->GetListener(), &view);
    EXPECT_EQ(controller->GetMidiAssignable(), &state);
    EXPECT_EQ(controller->GetName(), "Wave");
    mModel.SetFromElsewhere(1, 0.9f);
    mModel.SetFromElsewhere(2, 1.0f);
    EXPECT_EQ(view.mUpdates, std::vector<uint32_t>({ 2 })) << "only the new parameter is followed";

    mGenerator.ChangeParameterControllerId(controller.get(), IParameterController::kNoParamId);
    EXPECT_FALSE(controller->IsValid());
    mModel.SetFromElsewhere(2, 0.0f);
    EXPECT_EQ(view.mUpdates.size(), 1u);
}

TEST_F(ParameterControllerFixture, ADestroyedControllerIsNoLongerTold)
{
    RecordingView view;
    auto* const raw = new TestParameterController(mModel, 1, &view);
    std::unique_ptr<IParameterController> controller(raw);
    const WL::IParamListener* const listener = raw;
    ASSERT_TRUE(mModel.GetRegistry().IsRegistered(1, listener));
    controller.reset();
    EXPECT_FALSE(mModel.GetRegistry().IsRegistered(1, listener));
    mModel.SetFromElsewhere(1, 0.3f); // ASan reports a use after free should it still be told
    EXPECT_TRUE(view.mUpdates.empty());
}

TEST(MidiAssignable, StateSettersFollowTheParametersCapabilities)
{
    using Setter = void (DUI::MidiAssignable::*)(bool);
    struct Row
    {
        const char* name;
        Setter setter;
        DUI::MidiAssignable::EState state;
        // Capabilities of the bound parameter: mappable, macro-assignable, transfer target.
        bool mappable;
        bool macroAssignable;
        bool transfer;
        bool taken;
    };
    using M = DUI::MidiAssignable;
    const Row rows[] = {
        { "macro assign, mappable", &M::SetMacroAssign, M::kMacroAssign, true, false, false, true },
        { "macro assign, macro-assignable", &M::SetMacroAssign, M::kMacroAssign, false, true, false, true },
        { "macro assign, neither", &M::SetMacroAssign, M::kMacroAssign, false, false, true, false },
        { "assign mode, macro-assignable", &M::SetAssignMode, M::kAssignMode, false, true, false, true },
        { "assign mode, mappable only", &M::SetAssignMode, M::kAssignMode, true, false, false, false },
        { "macro target, macro-assignable", &M::SetMacroTarget, M::kMacroTarget, false, true, false, true },
        { "macro target, mappable only", &M::SetMacroTarget, M::kMacroTarget, true, false, true, false },
        { "macro assigned, macro-assignable", &M::SetMacroAssigned, M::kMacroAssigned, false, true, false, true },
        { "macro assigned, none", &M::SetMacroAssigned, M::kMacroAssigned, false, false, false, false },
        { "transfer mode, target", &M::SetTransferMode, M::kTransferMode, false, false, true, true },
        { "transfer mode, macro-assignable", &M::SetTransferMode, M::kTransferMode, true, true, false, false },
        { "transfer source, target", &M::SetTransferSource, M::kTransferSource, false, false, true, true },
        { "transfer source, none", &M::SetTransferSource, M::kTransferSource, false, false, false, false },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ParameterModel model;
        SParam& param = model.AddFloat(1, "Cutoff", 0.5f);
        param.mDescriptor.SetMapping(Orvessa::WrapperLib::MappingFlags::kMappable, row.mappable);
        param.mDescriptor.SetMapping(Orvessa::WrapperLib::MappingFlags::kMapAssignable, row.macroAssignable);
        param.mDescriptor.Set(Orvessa::WrapperLib::ParamFlags::kParamTransferTarget, row.transfer);
        TestParameterController controller(model, 1, nullptr);
        DUI::MidiAssignable state;
        state.RefreshAssignment(&controller);

        (state.*row.setter)(true);
        EXPECT_EQ(state.HasState(row.state), row.taken);
        (state.*row.setter)(false);
        EXPECT_FALSE(state.HasState(row.state));
    }
}

} // namespace
} // namespace ParameterControllerTest
