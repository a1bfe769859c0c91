// The editor's keyboard: its shortcuts, undo and redo in the stand-alone application, and the
// computer keyboard that plays the keyboard-note parameters there.

#include "EditorTestSupport.h"

#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/VST3/ControllerComputerKeyboard.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"
#include "wrapperlib/src/VST3/ControllerViewComp.h"
#include "wrapperlib/src/VST3/IUndoSystem.h"
#include "wrapperlib/src/VST3/UndoSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace EditorKeyboardTest {

using namespace EditorTest;
using Mods = juce::ModifierKeys;

// The shipped description with the 128 keyboard-note parameters of a product that has them.
std::string DescriptionWithKeyboardNotes()
{
    std::ifstream in(kShippedDescription, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string document = text.str();
    std::string notes;
    for (int i = 1; i <= 128; ++i)
        notes += "<param name=\"KeyboardNote" + std::to_string(i) + "\" defaultvalnorm=\"0\"/>";
    const std::string internal = "<internal>";
    document.insert(document.find(internal) + internal.size(), notes);
    return document;
}

// Notes as the keyboard-note parameters hear them: "+48" on, "-48" off.
class NoteRecorder : public IParamListener
{
public:
    NoteRecorder(BaseController& controller, uint32_t first) : mFirst(first)
    {
        for (uint32_t note = 0; note < 128; ++note)
            controller.AddParamListener(first + note, this);
    }
    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t) override
    {
        notes.push_back((value.GetFloat() > 0.0f ? "+" : "-") + std::to_string(id - mFirst));
    }
    std::vector<std::string> notes;

private:
    uint32_t mFirst;
};

// The shortcuts' requests of the preset browser.
class RecordingView : public JucedBaseView
{
public:
    using JucedBaseView::JucedBaseView;
    void OnBrowserShortcut(DuzeZeroduzOze::PresetBrowserController&, EBrowserShortcut shortcut, int32_t argument) override
    {
        requests.emplace_back(shortcut, argument);
    }
    std::vector<std::pair<EBrowserShortcut, int32_t>> requests;
};

// The process-wide modifier keys, as the framework sees them while a test holds some down.
class HeldModifiers
{
public:
    explicit HeldModifiers(int flags) : mBefore(Mods::currentModifiers) { Mods::currentModifiers = Mods(flags); }
    ~HeldModifiers() { Mods::currentModifiers = mBefore; }

private:
    Mods mBefore;
};

class EditorKeyboard : public ControllerEditor
{
protected:
    ~EditorKeyboard() override { ForgetDescription(); }

    IPtr<ControllerTest::StartedController> StartIn(const std::string& host)
    {
        ForgetDescription();
        const std::string description = mRoot.Write("keys/Tarsyn V4.xml", DescriptionWithKeyboardNotes());
        mHostApplication = std::make_unique<NamedHost>(host);
        return Start("libEditorProduct.so", mHostApplication.get(), description);
    }

    static uint32_t FirstNoteId(BaseController& controller)
    {
        return controller.GetMandatoryParamId(ReservedRow(kMandatoryParamNames, "KeyboardNote1"), 0).value();
    }

    // Ten seconds pass between any two looks at the clock: no change joins another, and none falls
    // into the quiet time after the history was cleared.
    static IUndoSystem& SlowUndo(BaseController& controller)
    {
        auto& undo = static_cast<UndoSystem&>(*controller.GetUndoSystem());
        undo.SetClock([now = int64_t(0)]() mutable { return now += 10'000'000'000LL; });
        return undo;
    }

    static juce::KeyPress Key(int code, int flags = 0) { return juce::KeyPress(code, Mods(flags), 0); }

    std::unique_ptr<NamedHost> mHostApplication;
};

TEST_F(EditorKeyboard, TheComputerKeyboardPlaysOneNotePerPressAndLetsItGoBeforeTheOctaveMoves)
{
    auto controller = StartIn("Standalone Orvessa");
    HostView view(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(view.view, nullptr);
    JucedBaseView& juced = *view.Juced();
    ASSERT_TRUE(juced.GetComputerKeyboard().IsEnabled());
    NoteRecorder recorder(*controller, FirstNoteId(*controller));

    struct Step
    {
        const char* what;
        // A letter pressed, or 0 for a release of every key.
        int key;
        bool used;
        std::vector<std::string> notes;
        int octave;
    };
    const std::vector<Step> steps = {
        { "A plays 48", 'a', true, { "+48" }, 0 },
        { "a repeat plays nothing", 'a', true, {}, 0 },
        { "the release lets it go", 0, false, { "-48" }, 0 },
        { "A again", 'a', true, { "+48" }, 0 },
        { "X lets A go first", 'x', true, { "-48" }, 1 },
        { "X up to +2", 'x', true, {}, 2 },
        { "no octave above +2: the zoom step answers", 'x', false, {}, 2 },
        { "K at +2 plays 84", 'k', true, { "+84" }, 2 },
        { "Z lets K go", 'z', true, { "-84" }, 1 },
        { "L at +1", 'L', true, { "+74" }, 1 },
        { "a key outside the table", 'q', false, {}, 1 },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        recorder.notes.clear();
        const bool used = step.key != 0 ? juced.keyPressed(Key(step.key)) : juced.keyStateChanged(false);
        EXPECT_EQ(used, step.used);
        EXPECT_EQ(recorder.notes, step.notes);
        EXPECT_EQ(juced.GetComputerKeyboard().GetOctave(), step.octave);
    }

    // Losing the focus lets every held key go.
    recorder.notes.clear();
    juced.focusLost(juce::Component::focusChangedDirectly);
    EXPECT_EQ(recorder.notes, std::vector<std::string>({ "-74" }));

    // With a modifier held the letters play nothing and Ctrl+A is not the view's.
    recorder.notes.clear();
    {
        HeldModifiers ctrl(Mods::ctrlModifier);
        EXPECT_FALSE(juced.keyPressed(Key('a', Mods::ctrlModifier)));
        EXPECT_FALSE(juced.keyPressed(Key('a')));
    }
    EXPECT_TRUE(recorder.notes.empty());
}

TEST_F(EditorKeyboard, InAPluginHostLettersAndUndoAreNotTheViewsButZoomIs)
{
    auto controller = StartIn("Some Plugin Host");
    HostView view(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(view.view, nullptr);
    JucedBaseView& juced = *view.Juced();
    EXPECT_FALSE(juced.GetComputerKeyboard().IsEnabled());
    bool undone = false;
    IUndoSystem& undo = SlowUndo(*controller);
    undo.AddLambdaChange([] { return true; }, [&] { return undone = true; }, "Cutoff");
    ASSERT_TRUE(undo.CanUndo());

    EXPECT_FALSE(juced.keyPressed(Key('a')));
    EXPECT_FALSE(juced.keyPressed(Key('z', Mods::ctrlModifier)));
    EXPECT_FALSE(undone);
    JucedUIBuilder& builder = *controller->GetSlotUIBuilder(0);
    const std::string before = builder.GetCurrentResolution();
    EXPECT_TRUE(juced.keyPressed(Key('-', Mods::ctrlModifier)));
    EXPECT_NE(builder.GetCurrentResolution(), before);
    EXPECT_TRUE(juced.keyPressed(Key('+', Mods::ctrlModifier)));
    EXPECT_EQ(builder.GetCurrentResolution(), before);

    // Escape, without modifiers only, tells the description.
    int escapes = 0;
    controller->GetRootComponent()->GetRootSignals().keyPressedEchap.connect([&] { ++escapes; });
    EXPECT_TRUE(juced.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(juced.keyPressed(Key(juce::KeyPress::escapeKey, Mods::shiftModifier)));
    EXPECT_EQ(escapes, 1);
    // The builder has no debug mode: its keys are not used.
    EXPECT_FALSE(juced.keyPressed(Key('D', Mods::shiftModifier)));
    EXPECT_FALSE(juced.keyPressed(Key('R', Mods::shiftModifier)));
}

TEST_F(EditorKeyboard, UndoAndRedoInTheStandaloneApplicationShowWhatChanged)
{
    auto controller = StartIn("Standalone Orvessa");
    HostView view(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(view.view, nullptr);
    JucedBaseView& juced = *view.Juced();
    IUndoSystem& undo = SlowUndo(*controller);
    std::vector<std::string> ran;
    undo.AddLambdaChange([&] { ran.push_back("redo"); return true; }, [&] { ran.push_back("undo"); return true; },
                         "Cutoff");

    const std::vector<std::tuple<juce::KeyPress, std::string, std::string>> keys = {
        { Key('z', Mods::ctrlModifier), "undo", "\"Cutoff\" Undone !" },
        { Key('y', Mods::ctrlModifier), "redo", "\"Cutoff\" Redone !" },
        { Key('Z', Mods::ctrlModifier), "undo", "\"Cutoff\" Undone !" },
        { Key('Z', Mods::ctrlModifier | Mods::shiftModifier), "redo", "\"Cutoff\" Redone !" },
    };
    for (const auto& [key, action, notice] : keys)
    {
        SCOPED_TRACE(action);
        ran.clear();
        EXPECT_TRUE(juced.keyPressed(key));
        EXPECT_EQ(ran, std::vector<std::string>({ action }));
        EXPECT_EQ(juced.GetLastNotice(), notice);
    }
    // Nothing left to redo: the key is not the view's.
    EXPECT_FALSE(juced.keyPressed(Key('y', Mods::ctrlModifier)));

    // A long name keeps its first 146 characters after the quote.
    const std::string name(200, 'n');
    const std::string shown = JucedBaseView::UndoNotice(name, false);
    EXPECT_EQ(shown.substr(0, 150), "\"" + std::string(146, 'n') + "...");
    EXPECT_EQ(shown.substr(150), "\" Undone !");
    EXPECT_EQ(JucedBaseView::UndoNotice(std::string(149, 'n'), true), "\"" + std::string(149, 'n') + "\" Redone !");
}

TEST_F(EditorKeyboard, BrowserShortcutsReachThePresetBrowserAndFailWithoutOne)
{
    auto controller = StartIn("Some Plugin Host");
    HostView host(controller->createView(Vst::ViewType::kEditor));
    ASSERT_NE(host.view, nullptr);
    IPtr<RecordingView> view(new RecordingView(*controller, nullptr, controller->GetSlotUIBuilder(0),
                                               controller->GetRootComponent(), true),
                             false);
    controller->GetPresetManager()->SetPresetBrowserController(nullptr);
    using Shortcut = JucedBaseView::EBrowserShortcut;
    const int ctrlAlt = Mods::ctrlModifier | Mods::altModifier;
    const std::vector<std::tuple<juce::KeyPress, Shortcut, int32_t>> keys = {
        { Key('f', Mods::ctrlModifier), Shortcut::kOpenSearch, 0 },
        { Key('L', ctrlAlt), Shortcut::kClearSearch, 0 },
        { Key('5', ctrlAlt), Shortcut::kQuickFilter, 4 },
        { Key(juce::KeyPress::numberPad9, ctrlAlt), Shortcut::kQuickFilter, 8 },
        { Key('s', ctrlAlt), Shortcut::kSavePreset, 0 },
        { Key('S', ctrlAlt | Mods::shiftModifier), Shortcut::kSavePreset, 1 },
    };
    for (const auto& [key, shortcut, argument] : keys)
    {
        SCOPED_TRACE(key.getTextDescription().toStdString());
        try
        {
            view->keyPressed(key);
            ADD_FAILURE() << "no browser, yet the shortcut went through";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
        }
    }
    EXPECT_TRUE(view->requests.empty());

    controller->GetPresetManager()->SetPresetBrowserController(std::make_unique<DuzeZeroduzOze::PresetBrowserController>());
    for (const auto& [key, shortcut, argument] : keys)
    {
        SCOPED_TRACE(key.getTextDescription().toStdString());
        view->requests.clear();
        EXPECT_TRUE(view->keyPressed(key));
        ASSERT_EQ(view->requests.size(), 1u);
        EXPECT_EQ(view->requests[0].first, shortcut);
        EXPECT_EQ(view->requests[0].second, argument);
    }
    // The "FocusSearchBar" slot is the search shortcut.
    view->requests.clear();
    controller->GetRootComponent()->SetBaseView(view.get());
    CallSlot(*controller->GetRootComponent(), "FocusSearchBar");
    ASSERT_EQ(view->requests.size(), 1u);
    EXPECT_EQ(view->requests[0].first, Shortcut::kOpenSearch);
    controller->GetRootComponent()->SetBaseView(host.Juced());
}

} // namespace EditorKeyboardTest
