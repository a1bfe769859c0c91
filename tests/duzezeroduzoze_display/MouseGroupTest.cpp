#include "duzezeroduzoze/src/DeclarativeUI/SmartComponentMouseGroup.h"

#include "tests/duzezeroduzoze/DeclarativeUI/SignalJournal.h"
#include "tests/duzezeroduzoze_display/support/DisplayEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;

namespace MouseGroupWindowTests {

// A window with a mouse group at (10, 10, 120, 60) holding A on its left and B on its right,
// with a gap of the group's own between them. The mouse moves through JUCE's own event path.
class MouseGroupWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = std::make_unique<UI::SmartComponent>("Root");
        mRoot->setSize(200, 100);
        auto group = std::make_unique<UI::SmartComponentMouseGroup>("Group");
        group->setBounds(10, 10, 120, 60);
        mGroup = group.get();
        mRoot->addAndMakeVisible(*group);
        mRoot->AddChild(std::move(group));
        for (const auto& [name, x] : { std::pair { "A", 0 }, { "B", 70 } })
        {
            auto child = std::make_unique<UI::SmartComponent>(name);
            child->setBounds(x, 0, 50, 60);
            mGroup->addAndMakeVisible(*child);
            mGroup->AddChild(std::move(child));
        }
        TestSupport::Watch(*mGroup, { "MouseEnterVoid", "MouseExitVoid", "MouseIsOverGroup" }, mJournal);
        DisplayTest::ShowWindow(*mRoot, 420, 200);
        MoveTo(190, 90);
        DisplayTest::Pump(30);
    }
    void TearDown() override
    {
        mRoot.reset();
        DisplayTest::Pump(10);
    }

    // Moves the mouse to (x, y) of the window.
    void MoveTo(float x, float y)
    {
        mRoot->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, { x, y }, juce::ModifierKeys(),
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
    // What the group signalled since the last call, once its update has run.
    std::vector<std::string> Signalled()
    {
        DisplayTest::Pump(40);
        return std::exchange(mJournal, {});
    }

    std::unique_ptr<UI::SmartComponent> mRoot;
    UI::SmartComponentMouseGroup* mGroup = nullptr;
    std::vector<std::string> mJournal;
};

using Journal = std::vector<std::string>;

TEST_F(MouseGroupWindow, TheGroupSignalsOnlyWhenTheMouseEntersOrLeavesItAsAWhole)
{
    UI::SShared shared;
    mGroup->InitAfterAllGUILoaded(shared);
    EXPECT_EQ(Signalled(), Journal { "MouseIsOverGroup(0)" });
    MoveTo(20, 30); // A
    EXPECT_EQ(Signalled(), (Journal { "MouseEnterVoid", "MouseIsOverGroup(1)" }));
    MoveTo(75, 30); // the group's own gap
    MoveTo(90, 30); // B
    EXPECT_EQ(Signalled(), Journal {});
    MoveTo(190, 90);
    EXPECT_EQ(Signalled(), (Journal { "MouseExitVoid", "MouseIsOverGroup(0)" }));
    // In and out again before the update runs: nothing happened.
    MoveTo(20, 30);
    MoveTo(190, 90);
    EXPECT_EQ(Signalled(), Journal {});
}

TEST_F(MouseGroupWindow, WhileDisabledTheGroupFollowsTheMouseSilently)
{
    mGroup->SetMouseEventsEnabled(false);
    MoveTo(20, 30);
    EXPECT_EQ(Signalled(), Journal {});
    EXPECT_TRUE(mGroup->IsInsideGroup());
    mGroup->SetMouseEventsEnabled(true);
    MoveTo(190, 90);
    EXPECT_EQ(Signalled(), (Journal { "MouseExitVoid", "MouseIsOverGroup(0)" }));
}

TEST_F(MouseGroupWindow, AMemberOrTheGroupDestroyedBeforeTheUpdateLeavesNothingBehind)
{
    MoveTo(20, 30);
    mGroup->DeleteChild(mGroup->FindChild("A", false));
    EXPECT_EQ(Signalled(), (Journal { "MouseEnterVoid", "MouseIsOverGroup(1)" }));
    MoveTo(90, 30);
    MoveTo(190, 90);
    mGroup->DeleteChild(mGroup->FindChild("B", false));
    EXPECT_EQ(Signalled(), (Journal { "MouseExitVoid", "MouseIsOverGroup(0)" }));

    MoveTo(60, 30);
    mRoot->DeleteChild(mGroup);
    EXPECT_EQ(Signalled(), Journal {});
}

} // namespace MouseGroupWindowTests
