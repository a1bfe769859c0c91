#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include "duzezeroduzoze/src/DeclarativeUI/SignalConnector.h"
#include "tests/duzezeroduzoze/DeclarativeUI/WiredObject.h"
#include "tests/duzezeroduzoze/DeclarativeUI/SignalJournal.h"
#include "tests/duzezeroduzoze/support/GuiTestEnvironment.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace DZ = Orvessa::DuzeZeroduzOze;
namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using TestSupport::LogCapture;
using TestSupport::Watch;
using TestSupport::WiredObject;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Named, so that the helpers meet no namesake in a unity batch.
namespace SmartComponentTest {

namespace {

// Records every event it receives as text, prefixed by its name; may veto visibility.
class RecordingListener : public UI::ISmartComponentListener
{
public:
    RecordingListener(std::string name, std::vector<std::string>& journal) : mJournal(journal) { mName = std::move(name); }

    bool allowVisibility = true;

    bool onSmartComponentVisibilityRequested(UI::SmartComponent* c, bool visible) override
    {
        Record("requested", c, visible);
        return allowVisibility;
    }
    void onSmartComponentShowingChanged(UI::SmartComponent* c, bool showing) override { Record("showing", c, showing); }
    void onSmartComponentDeleted(UI::SmartComponent* c) override { Record("deleted", c, true); }

private:
    void Record(const char* what, UI::SmartComponent* c, bool flag)
    {
        mJournal.push_back(mName + " " + what + " " + c->getName().toStdString() + (flag ? " 1" : " 0"));
    }
    std::vector<std::string>& mJournal;
};

// A component that says when it goes.
class Probe : public UI::SmartComponent
{
public:
    Probe(const std::string& name, bool* destroyed = nullptr) : SmartComponent(name), mDestroyed(destroyed) {}
    ~Probe() override
    {
        if (mDestroyed != nullptr)
            *mDestroyed = true;
    }

private:
    bool* mDestroyed;
};

// Adds `child` as a JUCE child and an owned child of `parent`; returns the raw pointer.
template <typename T>
T* Adopt(UI::SmartComponent& parent, std::unique_ptr<T> child, juce::Rectangle<int> bounds = { 0, 0, 10, 10 })
{
    T* raw = child.get();
    child->setBounds(bounds);
    parent.addChildComponent(raw);
    parent.AddChild(std::move(child));
    return raw;
}

} // namespace

TEST(SmartComponentListeners, ReachEveryListenerInAddressOrderAndUnhookWhicheverGoesFirst)
{
    std::vector<std::string> journal;
    auto first = std::make_unique<RecordingListener>("L1", journal);
    auto second = std::make_unique<RecordingListener>("L2", journal);
    RecordingListener* low = first.get() < second.get() ? first.get() : second.get();
    RecordingListener* high = first.get() < second.get() ? second.get() : first.get();

    LogCapture log({ "gui" });
    auto component = std::make_unique<UI::SmartComponent>("knob");
    component->AddListener(high);
    component->AddListener(low);
    component->AddListener(low);
    EXPECT_EQ(component->GetListeners().size(), 2u) << "adding twice keeps one entry";
    EXPECT_THAT(log.Texts("debug"), ElementsAre("Add Listeners for widget knob : " + high->GetListenerName(),
                                                "Add Listeners for widget knob : " + low->GetListenerName(),
                                                "Add Listeners for widget knob : " + low->GetListenerName()));

    component->setVisible(true);
    const std::string l = low->GetListenerName(), h = high->GetListenerName();
    EXPECT_THAT(journal, ElementsAre(l + " requested knob 1", h + " requested knob 1", l + " showing knob 0",
                                     h + " showing knob 0"));

    // A listener that goes first leaves the component without it.
    log.Clear();
    RecordingListener* gone = first.get();
    first.reset();
    EXPECT_EQ(component->GetListeners().count(gone), 0u);
    EXPECT_EQ(log.Texts("debug").size(), 1u);

    // Removing a listener that was never added changes nothing and logs nothing.
    log.Clear();
    RecordingListener stranger("L3", journal);
    component->RemoveListener(&stranger);
    EXPECT_THAT(log.Texts(), IsEmpty());
    EXPECT_EQ(component->GetListeners().size(), 1u);

    // A component that goes first tells each remaining listener once and leaves no trace in it.
    journal.clear();
    component->AddListener(&stranger);
    component.reset();
    EXPECT_THAT(journal, ::testing::UnorderedElementsAre("L2 deleted knob 1", "L3 deleted knob 1"));
    EXPECT_THAT(second->GetListenedComponents(), IsEmpty());
    EXPECT_THAT(stranger.GetListenedComponents(), IsEmpty());
}

TEST(SmartComponentVisibility, ListenersMayVetoWhileTheSignalsFollowTheRequest)
{
    struct Row
    {
        const char* label;
        bool startVisible;
        bool request;
        bool veto;
        bool endVisible;
        std::vector<std::string> signals;
    };
    const std::vector<Row> rows = {
        { "show a visible one", true, true, false, true, { "IsShown(0)", "VisibilityChanged(1)", "IsVisible" } },
        { "show a hidden one", false, true, false, true,
          { "IsShown(0)", "VisibilityChanged(1)", "IsVisible", "SwitchToVisible" } },
        { "hide a visible one", true, false, false, false,
          { "IsShown(0)", "VisibilityChanged(0)", "IsNotVisible", "SwitchToNotVisible" } },
        { "hide a hidden one", false, false, false, false, { "IsShown(0)", "VisibilityChanged(0)", "IsNotVisible" } },
        { "refused hide", true, false, true, true, { "VisibilityChanged(0)", "IsNotVisible", "SwitchToNotVisible" } },
        { "refused show", false, true, true, false, { "VisibilityChanged(1)", "IsVisible", "SwitchToVisible" } },
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        std::vector<std::string> journal, events;
        UI::SmartComponent component("panel");
        component.juce::Component::setVisible(row.startVisible);
        RecordingListener listener("L", events);
        listener.allowVisibility = !row.veto;
        component.AddListener(&listener);
        Watch(component,
              { "IsShown", "VisibilityChanged", "IsVisible", "IsNotVisible", "SwitchToVisible", "SwitchToNotVisible" },
              journal);

        component.setVisible(row.request);
        EXPECT_EQ(component.isVisible(), row.endVisible);
        EXPECT_EQ(component.IsVisibleRequested(), row.request);
        EXPECT_EQ(journal, row.signals);
    }
}

TEST(SmartComponentVisibility, ShowAndHideIfPositiveSplitAtOne)
{
    struct Row
    {
        bool show;
        int value;
        bool visible;
    };
    for (const Row& row : { Row { true, 1, true }, Row { true, 7, true }, Row { true, 0, false }, Row { true, -3, false },
                            Row { false, 1, false }, Row { false, 0, true }, Row { false, -1, true } })
    {
        UI::SmartComponent component("c");
        component.juce::Component::setVisible(!row.visible);
        if (row.show)
            component.ShowIfPositive(row.value);
        else
            component.HideIfPositive(row.value);
        EXPECT_EQ(component.isVisible(), row.visible) << (row.show ? "ShowIfPositive " : "HideIfPositive ") << row.value;
    }
}

TEST(SmartComponentVisibility, ShowingChangesReachOnlyVisibleOwnedChildren)
{
    std::vector<std::string> events;
    RecordingListener listener("L", events);
    UI::SmartComponent parent("parent");
    parent.setSize(100, 100);
    auto* shown = Adopt(parent, std::make_unique<UI::SmartComponent>("shown"));
    auto* hidden = Adopt(parent, std::make_unique<UI::SmartComponent>("hidden"));
    shown->juce::Component::setVisible(true);
    for (UI::SmartComponent* c : { &parent, shown, hidden })
        c->AddListener(&listener);

    parent.OnShowingChanged(true);
    EXPECT_THAT(events, ElementsAre("L showing parent 1", "L showing shown 1"));
}

TEST(SmartComponentChildren, AddChildRecordsRelativeAndBasePlacement)
{
    UI::SmartComponent parent("parent");
    parent.setSize(200, 100);
    auto* child = Adopt(parent, std::make_unique<UI::SmartComponent>("child"), { 50, 25, 100, 50 });
    ASSERT_EQ(parent.GetChildEntries().size(), 1u);
    const auto& entry = parent.GetChildEntries()[0];
    EXPECT_EQ(entry.name, "child");
    EXPECT_EQ(entry.child.get(), child);
    EXPECT_EQ(child->getParentComponent(), &parent) << "the JUCE relationship stays";
    EXPECT_DOUBLE_EQ(entry.relativeX, 0.25);
    EXPECT_DOUBLE_EQ(entry.relativeY, 0.25);
    EXPECT_DOUBLE_EQ(entry.relativeW, 0.5);
    EXPECT_DOUBLE_EQ(entry.relativeH, 0.5);
    EXPECT_EQ(std::vector<double>({ entry.baseX, entry.baseY, entry.baseW, entry.baseH }),
              std::vector<double>({ 50, 25, 100, 50 }));
    EXPECT_EQ(parent.GetLastAddedChildName(), "child");

    // Single precision, as placement reads it back: a third is float's third.
    auto* third = Adopt(parent, std::make_unique<UI::SmartComponent>("third"), { 0, 0, 0, 33 });
    (void)third;
    EXPECT_DOUBLE_EQ(parent.GetChildEntries()[1].relativeH, static_cast<double>(0.33f));

    // A parent without a size gives relative values of 0, never infinities or NaN.
    UI::SmartComponent flat("flat");
    flat.setSize(0, 40);
    Adopt(flat, std::make_unique<UI::SmartComponent>("c"), { 5, 10, 20, 20 });
    const auto& e = flat.GetChildEntries()[0];
    EXPECT_EQ(std::vector<double>({ e.relativeX, e.relativeY, e.relativeW, e.relativeH }),
              std::vector<double>({ 0.0, 0.25, 0.0, 0.5 }));
}

TEST(SmartComponentChildren, FindChildSearchesOwnEntriesThenDepthFirstAndLogsAtTheLeaves)
{
    UI::SmartComponent root("root");
    root.setSize(100, 100);
    auto* a = Adopt(root, std::make_unique<UI::SmartComponent>("a"));
    auto* grandchild = Adopt(*a, std::make_unique<UI::SmartComponent>("g"));
    auto* b = Adopt(root, std::make_unique<UI::SmartComponent>("b"));
    auto* twin = Adopt(*b, std::make_unique<UI::SmartComponent>("g"));
    (void)twin;

    LogCapture log({ "gui" });
    EXPECT_EQ(root.FindChild("b", false), b);
    EXPECT_EQ(root.FindChild("g", true), grandchild) << "the first owned child that owns one answers";
    EXPECT_THAT(log.Texts(), IsEmpty());

    EXPECT_EQ(root.FindChild("g", false), nullptr) << "never below the own entries without recursion";
    EXPECT_THAT(log.Texts("info"), ElementsAre("Child g not found for component root - recursive search : 0"));

    log.Clear();
    EXPECT_EQ(root.FindChild("zz", true), nullptr);
    EXPECT_THAT(log.Texts("info"), ElementsAre("Child zz not found for component g - recursive search : 1"))
        << "only a leaf reached with a counter of 0 logs";

    EXPECT_EQ(EditorTest::WithoutLocation(EditorTest::Thrown([&] { root.GetRequiredChild("zz", false); })),
              "[SmartComponent] Mandatory child zz not found");
    EXPECT_EQ(EditorTest::Thrown([&] { root.GetRequiredChild("zz", true, "no zz here"); }),
              "no zz here(GetRequiredChild:991)");
    EXPECT_EQ(root.GetRequiredChild("g", true), grandchild);
}

TEST(SmartComponentChildren, OwnershipFollowsReleaseDeleteRemoveAndDetach)
{
    UI::SmartComponent parent("parent");
    parent.setSize(100, 100);
    bool releasedGone = false, deletedGone = false, removedGone = false, allGone = false, detachedGone = false;
    auto* released = Adopt(parent, std::make_unique<Probe>("released", &releasedGone));
    auto* deleted = Adopt(parent, std::make_unique<Probe>("deleted", &deletedGone));
    Adopt(parent, std::make_unique<Probe>("removed", &removedGone));
    auto* holder = Adopt(parent, std::make_unique<UI::SmartComponent>("holder"));
    auto* detached = Adopt(*holder, std::make_unique<Probe>("detached", &detachedGone));

    parent.ReleaseChild(released);
    EXPECT_FALSE(releasedGone);
    std::unique_ptr<UI::SmartComponent> adopted(released);
    EXPECT_EQ(parent.FindChild("released", false), nullptr);

    parent.DeleteChild(deleted);
    EXPECT_TRUE(deletedGone);
    parent.DeleteChild(deleted); // no entry: nothing

    std::unique_ptr<UI::SmartComponent> removed = parent.RemoveChild("removed");
    ASSERT_NE(removed, nullptr);
    EXPECT_FALSE(removedGone);
    EXPECT_EQ(removed->getParentComponent(), &parent) << "RemoveChild leaves the JUCE tree alone";
    EXPECT_EQ(parent.RemoveChild("removed"), nullptr);
    removed.reset();
    EXPECT_TRUE(removedGone);

    std::unique_ptr<UI::SmartComponent> taken = parent.DetachChild("detached", true);
    ASSERT_EQ(taken.get(), detached);
    EXPECT_EQ(taken->getParentComponent(), nullptr) << "DetachChild also leaves the JUCE tree";
    EXPECT_THAT(holder->GetChildEntries(), IsEmpty());
    taken.reset();
    EXPECT_TRUE(detachedGone);

    Adopt(parent, std::make_unique<Probe>("all", &allGone));
    parent.DeleteAllChildren();
    EXPECT_TRUE(allGone);
    EXPECT_THAT(parent.GetChildEntries(), IsEmpty());
    EXPECT_FALSE(releasedGone);
}

namespace {

// A parameter binding seam that offers one signal and one slot and records what it is asked.
class Binding : public UI::IRegisterSignalSlotListener
{
public:
    std::vector<std::string> asked;
    UI::Signal<void(double)> changed;
    int calls = 0;

    bool onSmartComponentSignalRegistered(UI::SmartComponent* c, const std::string& name) override
    {
        asked.push_back("signal " + name);
        if (name != "ParameterValueChanged")
            return false;
        c->RegisterSignal<void(double)>(name, &changed);
        return true;
    }
    bool onSmartComponentSlotRegistered(UI::SmartComponent* c, const std::string& name) override
    {
        asked.push_back("slot " + name);
        if (name != "SetParamValue")
            return false;
        c->RegisterSlot<void(double)>(name, [this](double) { ++calls; });
        return true;
    }
};

} // namespace

TEST(SmartComponentSignals, BuiltInNamesFirstThenTheBindingThenAttributeSlots)
{
    UI::SmartComponent component("c");
    Binding binding;
    component.SetSignalSlotListener(&binding);
    UI::SignalInfo info;

    ASSERT_TRUE(component.GetSignal("MouseClick", info));
    EXPECT_EQ(info.kind, UI::e_void_int);
    ASSERT_TRUE(component.GetSignal("ParameterValueChanged", info));
    EXPECT_EQ(info.kind, UI::e_void_double);
    LogCapture log;
    EXPECT_FALSE(component.GetSignal("NoSuchSignal", info));
    EXPECT_THAT(binding.asked, ElementsAre("signal ParameterValueChanged", "signal NoSuchSignal"))
        << "built-in signals never reach the binding";

    binding.asked.clear();
    ASSERT_TRUE(component.GetSlot("SetParamValue", info));
    ASSERT_TRUE(component.GetSlot("SetAttributeInt", info));
    EXPECT_EQ(info.kind, UI::e_void_string_int);
    EXPECT_THAT(binding.asked, ElementsAre("slot SetParamValue", "slot SetAttributeInt"));

    component.SetSignalSlotListener(nullptr);
    EXPECT_FALSE(component.GetSignal("AnotherUnknown", info)) << "without a binding, no question";
}

TEST(SmartComponentSignals, AConnectionIntoAComponentEndsWithIt)
{
    WiredObject source;
    Binding binding;
    auto component = std::make_unique<UI::SmartComponent>("target");
    component->SetSignalSlotListener(&binding);
    UI::SignalConnector connector(source, *component);
    ASSERT_TRUE(connector.ConnectWithAdapter("Number", "SetParamValue"));
    source.number(0.5);
    EXPECT_EQ(binding.calls, 1);

    component.reset();
    source.number(0.5);
    EXPECT_EQ(binding.calls, 1) << "an ended connection calls nothing";
}

namespace {

// Counts the repaints the attribute table asks for.
class Counting : public UI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    int repaints = 0;
    void RepaintPaintedArea() override
    {
        ++repaints;
        SmartComponent::RepaintPaintedArea();
    }
};

DZ::AttributeValue Get(const UI::SmartComponent& c, const char* name)
{
    return c.GetAttributesMap().GetAttribute(name).getter(c);
}
void Set(UI::SmartComponent& c, const char* name, const DZ::AttributeValue& value)
{
    c.GetAttributesMap().GetAttribute(name).setter(c, value);
}

} // namespace

TEST(SmartComponentAttributes, TheTableHoldsTheDrawableItsStateVariantsAndTheComponentEntries)
{
    UI::SmartComponent component("c");
    const DZ::AttributesMap& map = component.GetAttributesMap();
    EXPECT_EQ(map.GetTag(), "smartcomponent");
    EXPECT_EQ(&static_cast<const DZ::AttributesHolder&>(component).GetAttributesMap(), &map)
        << "asked through its drawable base, a component answers with its own table";

    const DZ::AttributesMap& drawable = DZ::ODrawable().GetAttributesMap();
    for (const auto& [name, entry] : drawable.GetEntries())
    {
        EXPECT_NE(map.Find(name), nullptr) << name;
        EXPECT_NE(map.Find("hover-" + name), nullptr) << name;
        EXPECT_NE(map.Find("disable-" + name), nullptr) << name;
    }
    struct Row
    {
        const char* name;
        DZ::AttributeKind kind;
        int flags;
    };
    for (const Row& row : { Row { "title", DZ::AttributeKind::String, DZ::AttributeFlags::NotCopied },
                            Row { "x", DZ::AttributeKind::Int, 0 },
                            Row { "bg-image", DZ::AttributeKind::String, DZ::AttributeFlags::Image },
                            Row { "bg-image-hover", DZ::AttributeKind::String, DZ::AttributeFlags::Image },
                            Row { "disable-bg-image", DZ::AttributeKind::String, DZ::AttributeFlags::Image },
                            Row { "bg-image-margin-x", DZ::AttributeKind::Number, 0 },
                            Row { "hover-color", DZ::AttributeKind::Colour, 0 },
                            Row { "react-to-mouse-when-disabled", DZ::AttributeKind::Bool, 0 },
                            Row { "tooltip-delay-ms", DZ::AttributeKind::Int, 0 },
                            Row { "align-self", DZ::AttributeKind::Int, 0 },
                            Row { "juceRepaintOnMouseActivity", DZ::AttributeKind::Bool, 0 } })
    {
        const auto* entry = map.Find(row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_EQ(entry->kind, static_cast<int>(row.kind)) << row.name;
        EXPECT_EQ(entry->flags, row.flags) << row.name;
    }

    // Defaults a fresh component reads back.
    EXPECT_FALSE(Get(component, "react-to-mouse-when-disabled").As<bool>());
    EXPECT_EQ(Get(component, "tooltip-delay-ms").As<int>(), 350);
    EXPECT_TRUE(Get(component, "is-resizing").As<bool>());
    EXPECT_TRUE(Get(component, "alpha-hit-test").As<bool>());
    EXPECT_FLOAT_EQ(Get(component, "alpha-hit-test-threshold").As<float>(), 64.0f / 255.0f);
    EXPECT_TRUE(Get(component, "intercept-mouse").As<bool>());
    EXPECT_FALSE(Get(component, "allow-click-on-children").As<bool>());
    EXPECT_EQ(Get(component, "flex").As<int>(), -1);
    EXPECT_EQ(Get(component, "max-width").As<int>(), -1);
}

TEST(SmartComponentAttributes, WritesReachTheComponentByTheTablesRules)
{
    UI::SmartComponent parent("parent");
    parent.setSize(100, 100);
    Counting& c = *Adopt(parent, std::make_unique<Counting>("c"), { 0, 0, 50, 20 });

    Set(c, "title", std::string("knob"));
    EXPECT_EQ(c.GetTitle(), "knob");
    EXPECT_EQ(c.getName(), "knob");

    Set(c, "x", 10);
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(10, 0, 50, 20));
    Set(c, "h", 30);
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(10, 0, 50, 30));

    // "hide": above 0 hides, 0 and below show.
    c.setVisible(true);
    for (const auto& [value, hidden] : { std::pair { 2, true }, std::pair { 0, false }, std::pair { 2, true },
                                         std::pair { -1, false } })
    {
        Set(c, "hide", value);
        EXPECT_EQ(c.isVisible(), !hidden) << value;
        EXPECT_EQ(Get(c, "hide").As<bool>(), hidden) << value;
    }

    // "disable" reads the ancestors too.
    parent.setEnabled(false);
    EXPECT_TRUE(c.isEnabled() == false);
    EXPECT_TRUE(Get(c, "disable").As<bool>());
    parent.setEnabled(true);
    Set(c, "disable", true);
    EXPECT_FALSE(c.isEnabled());
    Set(c, "disable", false);

    // The fit flags exclude each other.
    Set(c, "fit-height-to-text", true);
    Set(c, "fit-width-to-text", true);
    EXPECT_FALSE(Get(c, "fit-height-to-text").As<bool>());
    EXPECT_TRUE(Get(c, "fit-width-to-text").As<bool>());
    Set(c, "fit-width-to-text", false);
    EXPECT_FALSE(Get(c, "fit-height-to-text").As<bool>());

    // Layout mode.
    Set(c, "using-scale", true);
    Set(c, "using-scale", false);
    EXPECT_TRUE(Get(c, "using-scale").As<bool>()) << "false changes nothing";
    Set(c, "is-resizing", false);
    EXPECT_FALSE(Get(c, "using-scale").As<bool>());
    EXPECT_FALSE(Get(c, "using-desktop-scale").As<bool>());
    EXPECT_FALSE(Get(c, "is-resizing").As<bool>());

    // Mouse interception flags change one at a time.
    Set(c, "allow-click-on-children", true);
    Set(c, "intercept-mouse", false);
    bool self = true, children = false;
    c.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);

    // A hover colour of "no colour" clears it and stops repaints on mouse activity.
    Set(c, "bg-color", juce::Colour(0xFF102030));
    Set(c, "hover-color", juce::Colour(0xFF405060));
    EXPECT_EQ(Get(c, "hover-color").As<juce::Colour>(), juce::Colour(0xFF405060));
    EXPECT_TRUE(Get(c, "juceRepaintOnMouseActivity").As<bool>());
    Set(c, "hover-color", juce::Colour(0x00FFFFFF));
    EXPECT_EQ(Get(c, "hover-color").As<juce::Colour>(), juce::Colour(0xFF102030)) << "inherited again";
    EXPECT_FALSE(Get(c, "juceRepaintOnMouseActivity").As<bool>());

    // Image entries: "NO_IMAGE" is stored as it is, an empty name changes nothing.
    Set(c, "bg-image", std::string("NO_IMAGE"));
    EXPECT_EQ(Get(c, "bg-image").ToString(), "NO_IMAGE");
    Set(c, "bg-image", std::string());
    EXPECT_EQ(Get(c, "bg-image").ToString(), "NO_IMAGE");
    EXPECT_EQ(Get(c, "bg-image-hover").ToString(), "");

    // The state variants write their own drawable, not the component's.
    Set(c, "disable-bg-color", juce::Colour(0xFF00FF00));
    EXPECT_EQ(c.GetDisableDrawable().GetBackground().GetColour(), juce::Colour(0xFF00FF00));
    EXPECT_EQ(c.GetBackground().GetColour(), juce::Colour(0xFF102030));
    EXPECT_EQ(Get(c, "bg-disable-color").As<juce::Colour>(), juce::Colour(0xFF00FF00));
}

TEST(SmartComponentAttributes, AFieldRepaintsOnlyWhenItsValueChanges)
{
    Counting c("c");
    c.setSize(40, 40);
    struct Row
    {
        const char* label;
        DZ::AttributeValue value;
        bool refused;
        int repaints;
        float stored;
    };
    const std::vector<Row> rows = {
        { "new value", 3.0, false, 1, 3.0f },
        { "same value", 3.0, false, 1, 3.0f },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), true, 1, 3.0f },
        { "a text", std::string("wide"), true, 1, 3.0f },
        { "another", 0.5, false, 2, 0.5f },
    };
    for (const Row& row : rows)
    {
        if (row.refused)
            EXPECT_THROW(Set(c, "bg-image-margin-x", row.value), std::exception) << row.label;
        else
            Set(c, "bg-image-margin-x", row.value);
        EXPECT_EQ(c.repaints, row.repaints) << row.label;
        EXPECT_FLOAT_EQ(Get(c, "bg-image-margin-x").As<float>(), row.stored) << row.label;
    }
}

} // namespace SmartComponentTest
