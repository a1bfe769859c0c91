#include "duzezeroduzoze/src/DeclarativeUI/IViewControlled.h"
#include "duzezeroduzoze/src/DeclarativeUI/SignalConnector.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/actions/AccessibilityLayer.h"
#include "duzezeroduzoze/src/actions/AccessibilityLayersManager.h"

#include "tests/duzezeroduzoze/DeclarativeUI/TestParameterController.h"
#include "tests/duzezeroduzoze_display/support/DisplayEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using Orvessa::DuzeZeroduzOze::AccessibilityLayersManager;
using ParameterControllerTest::ParameterModel;

namespace ComponentWindowTests {

// On the screen at either scale: 640 × 512 logical pixels at scale 2.
constexpr int kWindowX = 320, kWindowY = 380;
constexpr uint32_t kCutoff = 7;
const juce::Colour kTrack(0xFF202020), kBar(0xFF30C050);

// A level bar bound to one parameter: it shows the parameter's value as the filled part of its
// width, and a click sets the value from where it lands.
class LevelBar : public UI::SmartComponent, public UI::IViewControlled
{
public:
    explicit LevelBar(ParameterControllerTest::TestControllerGenerator& generator)
        : UI::SmartComponent("Level"), UI::IViewControlled(&generator, { kCutoff }, this, 0)
    {
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(kTrack);
        g.setColour(kBar);
        g.fillRect(getLocalBounds().withWidth(juce::roundToInt(mShown * static_cast<float>(getWidth()))));
    }
    void mouseDown(const juce::MouseEvent& e) override
    {
        UI::SmartComponent::mouseDown(e);
        auto& controller = GetParameterController(kCutoff);
        controller.BeginEdit();
        controller.SetValueFromGui(static_cast<float>(e.x) / static_cast<float>(getWidth()), true);
        controller.EndEdit();
    }
    void UpdateViewFromModel(uint32_t) override
    {
        ++mUpdates;
        mShown = GetParameterController(kCutoff).GetValue();
        repaint();
    }

    int mUpdates = 0;

private:
    float mShown = 0.0f;
};

// Counts the clicks its component reports.
struct ClickCounter : UI::ISmartComponentListener
{
    void onSmartComponentClicked(UI::SmartComponent*, const juce::MouseEvent&) override { ++clicks; }
    int clicks = 0;
};

// An editor put together by hand: a button wired by text, a level bar bound to a parameter and
// two fields in a Tab layer, in a window of its own that the X server's pointer and keyboard
// reach through xdotool.
class ComponentWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mModel.AddFloat(kCutoff, "Cutoff", 0.25f);
        mEditor = std::make_unique<UI::SmartComponent>("Editor");
        mEditor->setSize(300, 120);
        mButton = Add(std::make_unique<UI::SmartComponent>("Button"), { 10, 10, 60, 30 });
        mLevel = Add(std::make_unique<LevelBar>(mGenerator), { 10, 60, 200, 20 });
        mFirst = Add(std::make_unique<UI::SmartComponent>("First"), { 100, 10, 60, 30 });
        mSecond = Add(std::make_unique<UI::SmartComponent>("Second"), { 180, 10, 60, 30 });
        auto& layer = mLayers.CreateLayer(AccessibilityLayersManager::kRootName, nullptr);
        layer.AddComponent(mFirst, 0);
        layer.AddComponent(mSecond, 1);
        mButton->AddListener(&mClicks);
        DisplayTest::ShowWindow(*mEditor, kWindowX, kWindowY);
    }
    void TearDown() override
    {
        std::system("xdotool mousemove 0 0");
        mEditor.reset();
        DisplayTest::Pump(10);
    }

    template <typename T>
    T* Add(std::unique_ptr<T> component, juce::Rectangle<int> bounds)
    {
        component->setBounds(bounds);
        T* raw = component.get();
        mEditor->addAndMakeVisible(*component);
        mEditor->AddChild(std::move(component));
        return raw;
    }
    // Runs xdotool on this run's display; true when it succeeded.
    static bool XDo(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }
    // `x`, `y` of the window on the screen, as xdotool wants them: in the server's physical pixels.
    static std::string At(int x, int y)
    {
        const int scale = DisplayTest::ExpectedScale();
        return std::to_string((kWindowX + x) * scale) + " " + std::to_string((kWindowY + y) * scale);
    }
    int TooltipDelay() const
    {
        return mButton->GetAttributesMap().GetAttribute("tooltip-delay-ms").getter(*mButton).As<int>();
    }
    // The middle of the physical block of the level bar's logical pixel (x, 10).
    juce::Colour LevelPixel(int x)
    {
        const int scale = DisplayTest::ExpectedScale();
        return DisplayTest::ScreenPixels(*mEditor).getPixelAt((mLevel->getX() + x) * scale + scale / 2,
                                                             (mLevel->getY() + 10) * scale + scale / 2);
    }

    ParameterModel mModel;
    ParameterControllerTest::TestControllerGenerator mGenerator { mModel };
    AccessibilityLayersManager mLayers;
    ClickCounter mClicks;
    std::unique_ptr<UI::SmartComponent> mEditor;
    UI::SmartComponent* mButton = nullptr;
    LevelBar* mLevel = nullptr;
    UI::SmartComponent* mFirst = nullptr;
    UI::SmartComponent* mSecond = nullptr;
};

TEST_F(ComponentWindow, AClickWiredByTextSetsTheAttributeOnPressAndAgainOnRelease)
{
    ASSERT_TRUE(UI::SignalConnector(*mButton, *mButton).ConnectWithAdapter("MouseClick", "SetAttributeInt('tooltip-delay-ms', $1)"));
    ASSERT_EQ(TooltipDelay(), 350);
    ASSERT_TRUE(XDo("mousemove --sync " + At(40, 25) + " mousedown 1"));
    EXPECT_TRUE(DisplayTest::PumpUntil([&] { return TooltipDelay() == 1; }));
    ASSERT_TRUE(XDo("mouseup 1"));
    EXPECT_TRUE(DisplayTest::PumpUntil([&] { return TooltipDelay() == 0; }));
    EXPECT_EQ(mClicks.clicks, 1);
}

TEST_F(ComponentWindow, TheLevelBarFollowsTheParameterBothWays)
{
    // A change from elsewhere is drawn...
    mModel.SetFromElsewhere(kCutoff, 0.75f);
    EXPECT_TRUE(DisplayTest::PumpUntil([&] { return mLevel->mUpdates >= 1; }));
    EXPECT_TRUE(DisplayTest::PumpUntil([&] { return LevelPixel(140) == kBar && LevelPixel(160) == kTrack; }));

    // ...and a click on the bar moves the parameter, which the bar then shows.
    ASSERT_TRUE(XDo("mousemove --sync " + At(mLevel->getX() + 50, mLevel->getY() + 10) + " click 1"));
    EXPECT_TRUE(DisplayTest::PumpUntil([&] { return mModel.GetFloat(kCutoff) == 0.25f; }));
    EXPECT_TRUE(DisplayTest::PumpUntil([&] { return LevelPixel(40) == kBar && LevelPixel(60) == kTrack; }));
}

TEST_F(ComponentWindow, TabFromTheKeyboardMovesTheFocusThroughTheLayerAndBack)
{
    DisplayTest::Focus(*mEditor);
    mFirst->grabKeyboardFocus();
    ASSERT_TRUE(mFirst->hasKeyboardFocus(false));
    ASSERT_TRUE(XDo("key Tab"));
    EXPECT_TRUE(DisplayTest::PumpUntil([&] { return mSecond->hasKeyboardFocus(false); }));
    ASSERT_TRUE(XDo("key Tab"));
    EXPECT_TRUE(DisplayTest::PumpUntil([&] { return mFirst->hasKeyboardFocus(false); })) << "wraps to the start";
    ASSERT_TRUE(XDo("key shift+Tab"));
    EXPECT_TRUE(DisplayTest::PumpUntil([&] { return mSecond->hasKeyboardFocus(false); }));
}

TEST_F(ComponentWindow, AClickOnAPlainComponentLeavesTheKeysWithTheHostAndAFieldTakesThem)
{
    DisplayTest::HostWindow host(20, 20, 200, 100);
    host.TakeFocus();
    ASSERT_TRUE(host.HasFocus());

    // The button takes no keys: its click arrives, the host keeps the focus and no component of
    // ours is handed it (JUCE would give it to the Tab layer's first field otherwise).
    ASSERT_TRUE(XDo("mousemove --sync " + At(40, 25) + " click 1"));
    ASSERT_TRUE(DisplayTest::PumpUntil([&] { return mClicks.clicks == 1; }));
    DisplayTest::Pump(200);
    EXPECT_TRUE(host.HasFocus());
    EXPECT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);

    // A field of the Tab layer does take the keys from a click.
    ASSERT_TRUE(XDo("mousemove --sync " + At(130, 25) + " click 1"));
    EXPECT_TRUE(DisplayTest::PumpUntil([&] { return mFirst->hasKeyboardFocus(false); }));
    EXPECT_FALSE(host.HasFocus());

    // Back in the host, then on the button again: the host gets its keys back.
    host.TakeFocus();
    ASSERT_TRUE(DisplayTest::PumpUntil([&] { return juce::Component::getCurrentlyFocusedComponent() == nullptr; }));
    ASSERT_TRUE(XDo("mousemove --sync " + At(0, 0) + " mousemove --sync " + At(40, 25) + " click 1"));
    ASSERT_TRUE(DisplayTest::PumpUntil([&] { return mClicks.clicks == 2; }));
    DisplayTest::Pump(200);
    EXPECT_TRUE(host.HasFocus());
    EXPECT_FALSE(mFirst->hasKeyboardFocus(false));
}

} // namespace ComponentWindowTests
