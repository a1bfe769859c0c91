#include "wrapperlib/src/VST3/ControllerEditorView.h"

#include "wrapperlib/src/GUI/EditorWindowFunctions.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"
#include "wrapperlib/src/VST3/ControllerViewComp.h"
#include "wrapperlib/src/VST3/HostKinds.h"
#include "wrapperlib/src/VST3/PluginMessageThread.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/system/SystemUtils.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "platform/ExecutablePath.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

// The framework's hosting defines the run loop's identifiers but not its timer's.
namespace Steinberg::Linux {
DEF_CLASS_IID(ITimerHandler)
}

namespace Orvessa::WrapperLib {

using namespace Steinberg;
using LogText::Log;

namespace {

constexpr const char* kStandaloneWrapper = "Standalone Orvessa";
constexpr const char* kVst2Wrapper = "VST2 Wrapper";
constexpr const char* kAuWrapper = "VST3-AU Wrapper";
// A longer notice, opening quote and name, is cut to its first 147 characters and "...".
constexpr std::size_t kLongestNoticeText = 150;
constexpr std::size_t kCutNoticeText = 147;
constexpr int kEscapeKey = 27;
constexpr int kDesktopFolder = 3;

// Hosts that size the plug-in's window themselves once told the new size.
bool RelayMouseMovesFor(const std::string& wrapper, int32_t kind)
{
    return wrapper == kAuWrapper
           && std::find(kHostsWithoutMouseMoves.begin(), kHostsWithoutMouseMoves.end(), kind)
                  != kHostsWithoutMouseMoves.end();
}

bool HoldsBaseView(juce::Component& component)
{
    if (dynamic_cast<JucedBaseView*>(&component) != nullptr)
        return true;
    for (juce::Component* child : component.getChildren())
        if (HoldsBaseView(*child))
            return true;
    return false;
}

// A made-up move at `p`, in the coordinates of the component's window (`p` on screen when asked).
void SendMouseMove(juce::Component& component, juce::Point<float> p, bool onScreen)
{
    juce::ComponentPeer* peer = component.getPeer();
    if (peer == nullptr)
        return;
    const juce::Point<float> local = onScreen ? peer->globalToLocal(p) : p;
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local,
                           juce::ModifierKeys::getCurrentModifiers(), juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

bool SizesItsOwnWindow(int32_t kind)
{
    return kind == kHostReaper || (kind >= kHostFirstWavelab && kind <= kHostLastWavelab);
}

std::string HostExecutablePath()
{
    std::vector<char> buffer(4096);
    auto size = static_cast<uint32_t>(buffer.size());
    if (Platform::GetExecutablePath(buffer.data(), &size) != 0)
        return {};
    return std::string(buffer.data(), std::min<std::size_t>(size, buffer.size()));
}

// Host calls wait for the message thread; the view's own callers are already there.
template <typename Work>
tresult OnMessageThread(Work&& work)
{
    tresult result = kResultFalse;
    PluginMessageThread::Call([&] { result = work(); });
    return result;
}

} // namespace

// Paces the view timer from the host's run loop, which calls it on the host's thread.
class JucedBaseView::HostTimer : public Linux::ITimerHandler
{
public:
    explicit HostTimer(JucedBaseView& view) : mView(&view) {}
    virtual ~HostTimer() = default;

    void PLUGIN_API onTimer() override
    {
        if (JucedBaseView* view = mView.load())
            PluginMessageThread::Call([view] { view->PollWindowState(); });
    }
    // The run loop may hold the handler after the view is gone.
    void Forget() { mView.store(nullptr); }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, FUnknown::iid, Linux::ITimerHandler)
        QUERY_INTERFACE(iid, obj, Linux::ITimerHandler::iid, Linux::ITimerHandler)
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --mRefs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<JucedBaseView*> mView;
    std::atomic<uint32> mRefs { 1 };
};

JucedBaseView::JucedBaseView(BaseController& controller, const ViewRect* size, JucedUIBuilder* builder,
                             JucedViewComp* root, bool loaded)
    : EditorView(&controller, const_cast<ViewRect*>(size))
    , SmartComponent("JucedBaseView")
    , mBuilder(builder)
    , mLoaded(loaded)
    , mComputerKeyboard(controller)
    , mRelayMouseMoves(RelayMouseMovesFor(controller.GetHostName(), GetHostKind(controller.GetHostName())))
{
    mComputerKeyboard.startTimer(ComputerKeyboard::kTimerMs);
    SetRootComponent(root);
    startTimer(kViewTimerMs);
}

JucedBaseView::~JucedBaseView()
{
    stopTimer();
    StopHostTimer();
    if (mRoot != nullptr)
        removeChildComponent(mRoot);
    if (isOnDesktop())
        removeFromDesktop();
}

uint32 PLUGIN_API JucedBaseView::release()
{
    // The last release destroys framework components: on the message thread, the run loop's
    // timer let go first on the host's own thread.
    if (getRefCount() > 1)
        return EditorView::release();
    StopHostTimer();
    uint32 remaining = 0;
    PluginMessageThread::Call([&] { remaining = EditorView::release(); });
    return remaining;
}

BaseController& JucedBaseView::GetController() const
{
    return *static_cast<BaseController*>(controller);
}

tresult PLUGIN_API JucedBaseView::isPlatformTypeSupported(FIDString type)
{
    // Linux hosts hand an X11 window to embed into; no other kind of parent exists here.
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API JucedBaseView::attached(void* parent, FIDString type)
{
    return OnMessageThread([&]() -> tresult {
        if (parent == nullptr)
        {
            Log("gui", CLog::kError, "JucedBaseView::attached called with a null parent.");
            return kResultFalse;
        }
        if (isPlatformTypeSupported(type) != kResultTrue)
        {
            Log("gui", CLog::kError, "JucedBaseView::attached called with unsupported type ",
                type != nullptr ? type : "");
            return kResultFalse;
        }
        Log("gui", CLog::kNotice, "In : ", kAttachedLocation);
        if (isOnDesktop())
            removeFromDesktop();
        mPlatformType = type;
        setOpaque(true);
        setVisible(false);
        mNativeView = AttachComponentToHostView(*this, parent);
        systemWindow = parent;
        attachedToParent();
        setVisible(true);
        if (mRoot != nullptr)
        {
            mRoot->InitOpenGL();
            LayoutChildrenRecursive();
            mRoot->setVisible(true);
            rect = ViewRect(0, 0, getWidth(), getHeight());
            mRoot->SetApplyHeight(true);
        }
        Log("gui", CLog::kNotice, "Out : ", kAttachedLocation);
        if (GetController().GetHostName() == kStandaloneWrapper)
            ResizeToContent(true);
        return kResultTrue;
    });
}

tresult PLUGIN_API JucedBaseView::removed()
{
    return OnMessageThread([&]() -> tresult {
        if (mRoot != nullptr)
        {
            mRoot->ReleaseOpenGLContext();
            mRoot->setVisible(false);
            setVisible(false);
        }
        // The host may destroy its window as soon as this returns: our window must not outlive it.
        if (isOnDesktop())
            removeFromDesktop();
        mNativeView = nullptr;
        systemWindow = nullptr;
        removedFromParent();
        return kResultTrue;
    });
}

tresult PLUGIN_API JucedBaseView::onWheel(float)
{
    return kResultFalse;
}

tresult PLUGIN_API JucedBaseView::onKeyDown(char16, int16, int16)
{
    return kResultFalse;
}

tresult PLUGIN_API JucedBaseView::onKeyUp(char16, int16, int16)
{
    return kResultFalse;
}

tresult PLUGIN_API JucedBaseView::onFocus(TBool)
{
    return kResultFalse;
}

tresult PLUGIN_API JucedBaseView::getSize(ViewRect* size)
{
    return OnMessageThread([&]() -> tresult {
        if (size == nullptr || mRoot == nullptr)
            return kResultFalse;
        *size = ViewRect(0, 0, mRoot->getWidth(), mRoot->getHeight());
        return kResultTrue;
    });
}

tresult PLUGIN_API JucedBaseView::onSize(ViewRect* newSize)
{
    return OnMessageThread([&]() -> tresult {
        if (newSize == nullptr)
            return kResultTrue;
        rect = *newSize;
        setBounds(getX(), getY(), newSize->getWidth(), newSize->getHeight());
        // Embedded, the view is its own window; the window follows.
        for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
            if (juce::ComponentPeer* peer = c->isOnDesktop() ? c->getPeer() : nullptr)
            {
                peer->setBounds(peer->getBounds().withSize(c->getWidth(), c->getHeight()), false);
                break;
            }
        return kResultTrue;
    });
}

tresult PLUGIN_API JucedBaseView::setFrame(IPlugFrame* frame)
{
    // The run loop is the host's: its timer is registered and let go on the host's thread.
    StopHostTimer();
    Linux::IRunLoop* runLoop = nullptr;
    if (frame != nullptr && frame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) == kResultOk
        && runLoop != nullptr)
    {
        auto timer = owned(new HostTimer(*this));
        if (runLoop->registerTimer(timer, kViewTimerMs) == kResultOk)
        {
            mRunLoop = runLoop;
            mHostTimer = timer;
        }
        else
        {
            runLoop->release();
        }
    }
    return OnMessageThread([&]() -> tresult {
        if (mHostTimer != nullptr)
            stopTimer();
        else if (!isTimerRunning())
            startTimer(kViewTimerMs);
        EditorView::setFrame(frame);
        if (mRoot != nullptr)
        {
            setBounds(getX(), getY(), mRoot->getWidth(), mRoot->getHeight());
            mRoot->LayoutChildren();
        }
        return kResultTrue;
    });
}

tresult PLUGIN_API JucedBaseView::canResize()
{
    // The editor sets its own size and asks the host's frame to follow.
    return kResultFalse;
}

tresult PLUGIN_API JucedBaseView::checkSizeConstraint(ViewRect* proposed)
{
    return OnMessageThread([&]() -> tresult {
        if (proposed == nullptr || mRoot == nullptr)
            return kResultFalse;
        proposed->right = proposed->left + mRoot->getWidth();
        proposed->bottom = proposed->top + mRoot->getHeight();
        return kResultTrue;
    });
}

void JucedBaseView::StopHostTimer()
{
    if (mHostTimer == nullptr)
        return;
    mHostTimer->Forget();
    mRunLoop->unregisterTimer(mHostTimer);
    mRunLoop->release();
    mRunLoop = nullptr;
    mHostTimer = nullptr;
}

void JucedBaseView::SetRootComponent(JucedViewComp* root)
{
    if (mRoot == root)
        return;
    if (mRoot != nullptr && mRoot->getParentComponent() == this)
        removeChildComponent(mRoot);
    mRoot = root;
    if (root == nullptr)
        return;
    if (root->isOnDesktop())
        root->removeFromDesktop();
    addAndMakeVisible(root);
    root->setTopLeftPosition(0, 0);
    setSize(root->getWidth(), root->getHeight());
}

void JucedBaseView::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (mResizingFromContent)
        ResizeToContent(false);
    else if (mRoot != nullptr)
        mRoot->setBounds(0, 0, getWidth(), getHeight());
}

void JucedBaseView::LayoutChildrenRecursive()
{
    LayoutChildren();
    if (mRoot != nullptr)
    {
        mRoot->LayoutChildren();
        mRoot->LayoutChildrenRecursive();
    }
    repaint();
}

void* JucedBaseView::NativeHandle(bool& isHostWindow) const
{
    isHostWindow = false;
    if (juce::ComponentPeer* peer = getPeer(); peer != nullptr && peer->getNativeHandle() != nullptr)
        return peer->getNativeHandle();
    isHostWindow = mNativeView != nullptr;
    return mNativeView;
}

void JucedBaseView::ResizeToContent(bool force)
{
    if ((!mResizingFromContent && !force) || mRoot == nullptr)
        return;
    const juce::Rectangle<int> content = getLocalArea(mRoot, mRoot->getLocalBounds());
    const int w = content.getWidth();
    const int h = content.getHeight();
    const int32_t kind = GetHostKind(GetController().GetHostName());
    // The host's window follows at once where the host leaves it to us.
    bool isHostWindow = false;
    if (NativeHandle(isHostWindow) != nullptr && kind != kHostBitwig && !SizesItsOwnWindow(kind))
        ResizeHostView(mNativeView, *this, w, h);
    if (plugFrame == nullptr)
        return;
    const ViewRect before = rect;
    ViewRect wanted(0, 0, w, h);
    const std::string& wrapper = GetController().GetHostName();
    if (plugFrame->resizeView(this, &wanted) == kResultFalse && kind >= kHostFirstCubase && kind <= kHostLastCubase
        && wrapper == kVst2Wrapper)
        onSize(&wanted);
    if (SizesItsOwnWindow(kind))
    {
        if (wrapper == kAuWrapper)
            mRoot->SetRepaintAfterResize(true);
        setBounds(0, 0, w, h);
    }
    else if (kind == kHostBitwig && HostExecutablePath().find("Application Support") != std::string::npos)
    {
        setBounds(0, before.bottom - (before.top + h), w, h);
    }
}

int JucedBaseView::ReloadGUI()
{
    int result = 0;
    PluginMessageThread::Call([&] {
        if (GetController().GetPresetManager() != nullptr)
            result = GetController().RebuildGuiOfView(*this) ? 1 : 0;
    });
    return result;
}

void JucedBaseView::OpenAbout()
{
    if (mBuilder != nullptr)
        mBuilder->OpenAboutBox();
}

void JucedBaseView::SetListener(DuzeZeroduzOze::IStandaloneHostListener* listener)
{
    StandaloneHostNotifier::SetListener(listener);
    if (mRoot == nullptr)
        return;
    mAudioSettingsEnabled = true;
    mRoot->GetRootSignals().setAudioSettingsEnabled(1);
}

void JucedBaseView::timerCallback()
{
    PollWindowState();
}

void JucedBaseView::PollWindowState()
{
    bool isHostWindow = false;
    void* handle = NativeHandle(isHostWindow);
    const bool visible = IsEditorWindowVisible(*this, handle, isHostWindow);
    const bool key = IsEditorWindowKey(*this, handle, isHostWindow);
    if (visible != mEditorVisible.load())
    {
        mEditorVisible.exchange(visible);
        GetController().SetGuiVisible(visible);
    }
    if (key != mWindowIsKey.load())
        mWindowIsKey.exchange(key);
    if (mRelayMouseMoves)
        RelayMouseMove();
}

void JucedBaseView::RelayMouseMove()
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    const juce::Point<float> p = desktop.getMainMouseSource().getScreenPosition();
    if (p == mLastMousePosition)
        return;
    mLastMousePosition = p;
    if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        return;
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        juce::Component* top = desktop.getComponent(i);
        if (top == nullptr || !top->isVisible())
            continue;
        const juce::Point<int> local = top->getLocalPoint(nullptr, p).roundToInt();
        if (!top->contains(local))
            continue;
        juce::Component* under = top->getComponentAt(local);
        if (under == nullptr || under == top)
            break;
        if (HoldsBaseView(*under->getTopLevelComponent()))
        {
            mHoveredComponent = under;
            SendMouseMove(*under, p, true);
        }
        return;
    }
    // The mouse left every window: the last component it moved over hears it go.
    if (juce::Component* hovered = mHoveredComponent.get())
        SendMouseMove(*hovered, { -1.0f, -1.0f }, false);
    mHoveredComponent = nullptr;
}

bool JucedBaseView::IsStandalone() const
{
    return GetController().GetHostName() == kStandaloneWrapper;
}

DuzeZeroduzOze::PresetBrowserController& JucedBaseView::Browser() const
{
    DuzeZeroduzOze::PresetManager* manager = GetController().GetPresetManager();
    if (manager == nullptr)
        throw std::runtime_error(DuzeZeroduzOze::kNoBrowserControllerMessage);
    return manager->GetPresetBrowserController();
}

void JucedBaseView::OnBrowserShortcut(DuzeZeroduzOze::PresetBrowserController&, EBrowserShortcut, int32_t) {}

std::string JucedBaseView::UndoNotice(const std::string& changeName, bool redo)
{
    std::string text = "\"" + changeName;
    if (text.size() > kLongestNoticeText)
        text = text.substr(0, kCutNoticeText) + "...";
    return text + "\"" + (redo ? " Redone !" : " Undone !");
}

void JucedBaseView::ShowNotice(const std::string& text)
{
    mLastNotice = text;
    Log("gui", CLog::kInfo, text);
}

bool JucedBaseView::keyPressed(const juce::KeyPress& key)
{
    using Mods = juce::ModifierKeys;
    const int code = key.getKeyCode();
    const int upper = code > 0 && code < 0x80 ? std::toupper(code) : code;
    // The framework has no Cmd key of its own on Linux: Ctrl stands for it.
    const int flags = key.getModifiers().getRawFlags() & (Mods::shiftModifier | Mods::ctrlModifier | Mods::altModifier);
    const bool shift = (flags & Mods::shiftModifier) != 0;
    const bool ctrl = (flags & Mods::ctrlModifier) != 0;
    const bool alt = (flags & Mods::altModifier) != 0;

    if (upper == 'F' && flags == Mods::ctrlModifier)
    {
        if (mBuilder != nullptr)
            OnBrowserShortcut(Browser(), EBrowserShortcut::kOpenSearch, 0);
        return true;
    }
    if (upper == 'L' && alt && ctrl)
    {
        if (mBuilder != nullptr)
            OnBrowserShortcut(Browser(), EBrowserShortcut::kClearSearch, 0);
        return true;
    }
    const int digit = code >= '1' && code <= '9'                                           ? code - '0'
                      : code >= juce::KeyPress::numberPad1 && code <= juce::KeyPress::numberPad9 ? code - juce::KeyPress::numberPad0
                                                                                                 : 0;
    if (digit != 0 && alt && ctrl)
    {
        if (mBuilder != nullptr && !GetController().IsEffectProduct())
            OnBrowserShortcut(Browser(), EBrowserShortcut::kQuickFilter, digit - 1);
        return true;
    }
    // The builder has no debug mode yet: its debug window and description reload stay closed.
    if ((upper == 'D' || upper == 'R') && shift)
        return false;
    if (upper == 'L' && alt)
    {
        EnableSessionLog();
        return true;
    }
    if (upper == 'S' && alt && ctrl)
    {
        if (mBuilder != nullptr)
            OnBrowserShortcut(Browser(), EBrowserShortcut::kSavePreset, shift ? 1 : 0);
        return true;
    }
    if (code == kEscapeKey && flags == 0 && (key.getTextCharacter() == kEscapeKey || key.getTextCharacter() == 0))
    {
        if (mRoot != nullptr)
            mRoot->GetRootSignals().keyPressedEchap();
        return true;
    }
    IUndoSystem& undo = *GetController().GetUndoSystem();
    if (undo.CanUndo() && IsStandalone() && upper == 'Z' && ctrl && !shift)
    {
        ShowNotice(UndoNotice(undo.GetChangeName(undo.GetCurrentIndex()), false));
        undo.Undo();
        return true;
    }
    if (undo.CanRedo() && IsStandalone() && ctrl && (upper == 'Y' || (upper == 'Z' && shift)))
    {
        ShowNotice(UndoNotice(undo.GetChangeName(undo.GetCurrentIndex() + 1), true));
        undo.Redo();
        return true;
    }
    const int32_t platformKey = PlatformKeyCode(key);
    if (mComputerKeyboard.IsEnabled() && NoModifierHeld() && platformKey != kNoPlatformKeyCode
        && mComputerKeyboard.HandleKeyPress(platformKey, code))
        return true;
    if (((code == '+' || code == juce::KeyPress::numberPadAdd) && flags == Mods::ctrlModifier)
        || (code == '+' && flags == (Mods::ctrlModifier | Mods::shiftModifier)))
    {
        if (mBuilder != nullptr)
            mBuilder->ZoomIn();
        return true;
    }
    if ((code == '-' || code == juce::KeyPress::numberPadSubtract) && flags == Mods::ctrlModifier)
    {
        if (mBuilder != nullptr)
            mBuilder->ZoomOut();
        return true;
    }
    return false;
}

bool JucedBaseView::keyStateChanged(bool isKeyDown)
{
    if (!isKeyDown && mComputerKeyboard.IsEnabled() && NoModifierHeld())
        mComputerKeyboard.ReleaseKeysNoLongerHeld();
    return false;
}

void JucedBaseView::focusLost(FocusChangeType)
{
    if (mComputerKeyboard.IsEnabled() && NoModifierHeld())
        mComputerKeyboard.ReleaseHeldNotes();
}

void JucedBaseView::focusOfChildComponentChanged(FocusChangeType)
{
    if (mComputerKeyboard.IsEnabled() && NoModifierHeld())
        mComputerKeyboard.ReleaseHeldNotes();
}

void JucedBaseView::EnableSessionLog()
{
    std::string conf;
    if (GetSystemFolderPath(kDesktopFolder, conf))
    {
        conf += "/sdk.log.conf";
        std::error_code error;
        if (!std::filesystem::exists(conf, error))
            conf.clear();
    }
    const std::string file
        = GetInstrumentName(static_cast<int32_t>(GetController().GetSlotInstrumentId(0)), true) + "_Log.txt";
    {
        CLog& log = *CLog::GetInstance();
        std::lock_guard<std::mutex> lock(log.GetMutex());
        log.LoadConfig(conf, file, false, false);
    }
    Log("gui", CLog::kNotice, "Activate Logs for this session");
    ShowNotice("Logs activated on this session.");
}

} // namespace Orvessa::WrapperLib
