#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include "tests/duzezeroduzoze/DeclarativeUI/SignalJournal.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using TestSupport::LogCapture;
using TestSupport::Watch;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Named, so that the helpers meet no namesake in a unity batch.
namespace SmartComponentInputTest {

namespace {

// Journals every call with its name; answers the key questions as told.
class Journal : public UI::ISmartComponentListener
{
public:
    Journal(std::string name, std::vector<std::string>& journal) : mJournal(journal) { mName = std::move(name); }

    bool escapeAnswer = false;
    bool arrowAnswer = false;
    std::function<void()> onDown;

    void onSmartComponentClicked(UI::SmartComponent*, const juce::MouseEvent&) override { Add("clicked"); }
    void onSmartComponentDoubleClicked(UI::SmartComponent*, const juce::MouseEvent&) override { Add("double"); }
    void onSmartComponentMouseEnter(UI::SmartComponent*, const juce::MouseEvent&) override { Add("enter"); }
    void onSmartComponentMouseExit(UI::SmartComponent*, const juce::MouseEvent&) override { Add("exit"); }
    void onSmartComponentMouseDown(UI::SmartComponent*, const juce::MouseEvent&) override
    {
        Add("down");
        if (onDown)
            onDown();
    }
    void onSmartComponentMouseUp(UI::SmartComponent*, const juce::MouseEvent&) override { Add("up"); }
    void onSmartComponentMouseDrag(UI::SmartComponent*, const juce::MouseEvent&) override { Add("drag"); }
    void onSmartComponentMouseMove(UI::SmartComponent*, const juce::MouseEvent&) override { Add("move"); }
    void onSmartComponentFocusGained(UI::SmartComponent*) override { Add("focus"); }
    void onSmartComponentFocusLost(UI::SmartComponent*) override { Add("unfocus"); }
    void onSmartComponentReturnKey(UI::SmartComponent*) override { Add("return"); }
    bool onSmartComponentEscapeKey(UI::SmartComponent*) override
    {
        Add("escape");
        return escapeAnswer;
    }
    bool onSmartComponentArrowKey(UI::SmartComponent*, bool up) override
    {
        Add(up ? "arrow up" : "arrow down");
        return arrowAnswer;
    }

private:
    void Add(const char* what) { mJournal.push_back(mName + " " + what); }
    std::vector<std::string>& mJournal;
};

juce::MouseEvent EventAt(juce::Component& c, float x, float y)
{
    const juce::Point<float> p(x, y);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, juce::Time(), p, juce::Time(), 1, false);
}

// Records the addresses handed to the url opener for the life of a test.
class OpenedUrls
{
public:
    OpenedUrls()
    {
        UI::SmartComponent::SetUrlOpener([this](const std::string& url) { urls.push_back(url); });
    }
    ~OpenedUrls() { UI::SmartComponent::SetUrlOpener([](const std::string&) {}); }
    std::vector<std::string> urls;
};

} // namespace

TEST(SmartComponentInput, ABlockedComponentSignalsAndLogsButTellsNoListenerAndOpensNoUrl)
{
    LogCapture log({ "gui_event" });
    OpenedUrls opened;
    UI::SmartComponent panel("Panel");
    panel.setSize(200, 100);
    UI::SmartComponent knob("Knob");
    knob.setBounds(0, 0, 40, 20);
    panel.addAndMakeVisible(knob);
    knob.SetUrl("https://example.org/manual");

    std::vector<std::string> journal;
    Journal listener("l", journal);
    knob.AddListener(&listener);
    Watch(knob, { "MouseDown", "MouseDownVoid", "MouseClick", "MouseUpVoid", "ComponentDraggedY", "MouseHover" },
          journal);

    panel.setEnabled(false);
    const juce::MouseEvent e = EventAt(knob, 3, 4);
    knob.mouseDown(e);
    knob.mouseDrag(e);
    knob.mouseUp(e);
    knob.mouseEnter(e); // enter and exit reach the listeners even when blocked
    EXPECT_THAT(journal, ElementsAre("MouseDown(Knob)", "MouseDownVoid", "MouseClick(1)", "ComponentDraggedY(4)",
                                     "MouseUpVoid", "MouseClick(0)", "MouseHover(1)", "l enter"));
    EXPECT_THAT(opened.urls, IsEmpty());
    EXPECT_THAT(log.Texts(), Contains("Down Component Knob (x:3,y:4)(w:40,h:20) Parent Panel (w:200,h:100) on "
                                      "component Knob"));

    journal.clear();
    knob.SetReactToMouseWhenDisabled(true);
    knob.mouseDown(e);
    EXPECT_THAT(journal, ElementsAre("MouseDown(Knob)", "MouseDownVoid", "MouseClick(1)", "l down"));
    EXPECT_THAT(opened.urls, ElementsAre("https://example.org/manual"));
}

TEST(SmartComponentInput, OnlyWebAddressesAreOpened)
{
    LogCapture log;
    OpenedUrls opened;
    UI::SmartComponent c("c");
    for (const char* url : { "http://example.org", "HTTPS://example.org/a", "file:///etc/passwd", "xterm -e sh",
                             "javascript:alert(1)" })
    {
        c.SetUrl(url);
        c.mouseDown(EventAt(c, 0, 0));
    }
    EXPECT_THAT(opened.urls, ElementsAre("http://example.org", "HTTPS://example.org/a"));
    EXPECT_THAT(log.Texts(), Contains(HasSubstr("url 'file:///etc/passwd' is not an http or https address")));
}

TEST(SmartComponentInput, ClicksComeOnMouseUpUnlessAskedOnMouseDown)
{
    for (const bool onDown : { false, true })
    {
        UI::SmartComponent c("c");
        std::vector<std::string> journal;
        Journal listener("l", journal);
        c.AddListener(&listener);
        c.SetClickOnMouseDown(onDown);
        c.mouseDown(EventAt(c, 1, 1));
        c.mouseUp(EventAt(c, 1, 1));
        if (onDown)
            EXPECT_THAT(journal, ElementsAre("l clicked", "l down", "l up"));
        else
            EXPECT_THAT(journal, ElementsAre("l down", "l clicked", "l up"));
    }
}

TEST(SmartComponentInput, KeysClickOrAskTheListeners)
{
    UI::SmartComponent c("c");
    EXPECT_TRUE(c.keyPressed(juce::KeyPress(juce::KeyPress::returnKey))) << "true even without listeners";

    std::vector<std::string> journal;
    Journal first("a", journal), second("b", journal);
    c.AddListener(&first);
    c.AddListener(&second);
    // Listeners are called in address order, whichever was added first.
    const std::string lo = &first < &second ? "a" : "b", hi = &first < &second ? "b" : "a";

    EXPECT_TRUE(c.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_THAT(journal, ElementsAre(lo + " down", hi + " down", lo + " clicked", hi + " clicked", lo + " up",
                                     hi + " up"));
    EXPECT_FALSE(c.IsHovered()) << "the hover look is taken back after the click";

    journal.clear();
    c.SetReturnKeyClicks(false);
    EXPECT_FALSE(c.keyPressed(juce::KeyPress(juce::KeyPress::returnKey))) << "the key goes on to the parent";
    EXPECT_THAT(journal, ElementsAre(lo + " return", hi + " return"));

    journal.clear();
    second.escapeAnswer = true;
    EXPECT_TRUE(c.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(c.keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_THAT(journal, ElementsAre(lo + " escape", hi + " escape", lo + " arrow up", hi + " arrow up"))
        << "every listener is asked";
    first.arrowAnswer = true;
    EXPECT_TRUE(c.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_FALSE(c.keyPressed(juce::KeyPress('x')));
}

TEST(SmartComponentInput, AnAccessibilityPressActsAsReturn)
{
    UI::SmartComponent c("c");
    std::vector<std::string> journal;
    Journal listener("l", journal);
    c.AddListener(&listener);
    c.SetAccessibilityTexts("Cutoff", "Filter cutoff", "Drag to change", false);

    // JUCE hands out no handler on a platform without a screen reader bridge: ask the component.
    const std::unique_ptr<juce::AccessibilityHandler> handler = c.createAccessibilityHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getRole(), juce::AccessibilityRole::unspecified);
    EXPECT_EQ(handler->getTitle(), "Cutoff");
    EXPECT_EQ(handler->getDescription(), "Filter cutoff");
    EXPECT_EQ(handler->getHelp(), "Drag to change");
    ASSERT_TRUE(handler->getActions().invoke(juce::AccessibilityActionType::press));
    EXPECT_THAT(journal, ElementsAre("l down", "l clicked", "l up"));
}

TEST(SmartComponentInput, AListenerMayDeleteTheComponentDuringAClick)
{
    auto c = std::make_unique<UI::SmartComponent>("c");
    std::vector<std::string> journal;
    Journal first("a", journal), second("b", journal);
    c->AddListener(&first);
    c->AddListener(&second);
    Journal& lower = &first < &second ? first : second;
    lower.onDown = [&] { c.reset(); };
    ASSERT_TRUE(c->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(journal.size(), 1u) << "nothing runs on the deleted component";
}

} // namespace SmartComponentInputTest
