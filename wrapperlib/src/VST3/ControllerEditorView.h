#pragma once
// The editor view the host embeds: a plug view for the host and the editor's top component, whose
// one child is the root component. It keeps the host window's size and the editor's in step, polls
// whether the editor is shown and focused, and carries the messages for the stand-alone host.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "wrapperlib/src/VST3/ControllerComputerKeyboard.h"
#include "duzezeroduzoze/src/Standalone/StandaloneHostNotifier.h"

#include "public.sdk/source/vst/vsteditcontroller.h"
#include "pluginterfaces/gui/iplugview.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Orvessa::DuzeZeroduzOze {
class PresetBrowserController;
}

namespace Orvessa::WrapperLib {

class BaseController;
class JucedUIBuilder;
class JucedViewComp;

class JucedBaseView : public Steinberg::Vst::EditorView,
                      public DuzeZeroduzOze::DeclarativeUI::SmartComponent,
                      public DuzeZeroduzOze::StandaloneHostNotifier,
                      private juce::Timer
{
public:
    static constexpr int kViewTimerMs = 100;
    static constexpr const char* kAttachedLocation = "JucedBaseView::attached";

    JucedBaseView(BaseController& controller, const Steinberg::ViewRect* size, JucedUIBuilder* builder,
                  JucedViewComp* root, bool loaded);
    ~JucedBaseView() override;

    // The host may call from a thread of its own while the plug-in runs its message loop: every
    // host call runs on the message thread, the host's thread waiting for it.
    Steinberg::uint32 PLUGIN_API release() override;
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    // A frame that offers the host's run loop paces the view timer from then on.
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    BaseController& GetController() const;
    JucedUIBuilder* GetUIBuilder() const { return mBuilder; }
    void SetUIBuilder(JucedUIBuilder* builder) { mBuilder = builder; }
    JucedViewComp* GetRootComponent() const { return mRoot; }
    // The new root becomes the view's only child; null leaves the view empty.
    virtual void SetRootComponent(JucedViewComp* root);
    bool IsLoaded() const { return mLoaded; }
    bool IsAttachedToParent() const { return systemWindow != nullptr; }
    const std::string& GetPlatformType() const { return mPlatformType; }
    Steinberg::IPlugFrame* GetFrame() const { return plugFrame; }
    const Steinberg::ViewRect& GetRect() const { return rect; }

    // The root's layout asks for a size of its own: the base view takes it while this is raised
    // and pushes it to the host.
    void SetResizingFromContent(bool raised) { mResizingFromContent = raised; }
    // Pushes the root's size to the host's frame; unless forced, only while the root resizes.
    void ResizeToContent(bool force);
    void LayoutChildren() override;
    // The root is the view's child but not one it owns: it is laid out here too.
    void LayoutChildrenRecursive() override;
    // Rebuilds the editor under this view; the controller's load result, 0 without a controller
    // or preset manager.
    int ReloadGUI();
    bool IsEditorVisible() const { return mEditorVisible.load(); }
    bool IsWindowKey() const { return mWindowIsKey.load(); }
    // Shown by the builder.
    void OpenAbout();
    // Once a stand-alone host listens, the editor offers its audio settings.
    void SetListener(DuzeZeroduzOze::IStandaloneHostListener* listener) override;
    bool IsAudioSettingsEnabled() const { return mAudioSettingsEnabled; }
    // Whether the view timer runs on the host's run loop rather than the framework's timers.
    bool IsTimerOnHostRunLoop() const { return mHostTimer != nullptr; }
    // The view timer's one step: visibility and key-window polling, and the mouse-move relay.
    void PollWindowState();
    // Hosts that deliver no mouse moves to the editor get them from the view timer.
    bool RelaysMouseMoves() const { return mRelayMouseMoves; }
    void RelayMouseMove();

    // The editor's keyboard shortcuts, undo and redo in the stand-alone application, and its
    // computer keyboard; true when the key was used. The preset browser's shortcuts throw
    // std::runtime_error while the preset manager has no browser controller.
    bool keyPressed(const juce::KeyPress& key) override;
    // A release lets go of the computer keyboard's keys no longer held.
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    // Logs this session to a file named after the product, with the desktop's configuration when
    // there is one.
    void EnableSessionLog();
    ComputerKeyboard& GetComputerKeyboard() { return mComputerKeyboard; }

    // What the shortcuts ask of the preset browser.
    enum class EBrowserShortcut
    {
        kOpenSearch,
        kClearSearch,
        kQuickFilter,
        kSavePreset,
    };
    // The browser's views carry these out; `argument` is the quick filter's entry, or whether a
    // save asks for a new name.
    virtual void OnBrowserShortcut(DuzeZeroduzOze::PresetBrowserController& browser, EBrowserShortcut shortcut,
                                   int32_t argument);
    // The stand-alone application's notice for an undone (or redone) change of that name.
    static std::string UndoNotice(const std::string& changeName, bool redo);
    // The last notice the editor showed; the builder has no message bar yet to show it in.
    const std::string& GetLastNotice() const { return mLastNotice; }

private:
    class HostTimer;

    void timerCallback() override;
    void StopHostTimer();
    // The preset browser the shortcuts act on; throws std::runtime_error without one.
    DuzeZeroduzOze::PresetBrowserController& Browser() const;
    bool IsStandalone() const;
    void ShowNotice(const std::string& text);
    // The handle of this view's own window, else the host's window the view is embedded in.
    void* NativeHandle(bool& isHostWindow) const;

    JucedUIBuilder* mBuilder = nullptr;
    JucedViewComp* mRoot = nullptr;
    bool mLoaded = false;
    std::string mPlatformType;
    // The host's window while attached.
    void* mNativeView = nullptr;
    bool mResizingFromContent = false;
    std::atomic<bool> mEditorVisible { true };
    std::atomic<bool> mWindowIsKey { true };
    bool mAudioSettingsEnabled = false;
    ComputerKeyboard mComputerKeyboard;
    std::string mLastNotice;
    bool mRelayMouseMoves = false;
    juce::Point<float> mLastMousePosition;
    juce::WeakReference<juce::Component> mHoveredComponent;
    // The host's run loop and the timer registered with it; both null when the framework's
    // timer paces the view.
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
    Steinberg::IPtr<HostTimer> mHostTimer;
};

} // namespace Orvessa::WrapperLib
