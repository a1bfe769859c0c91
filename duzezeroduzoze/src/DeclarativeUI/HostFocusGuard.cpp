#include "duzezeroduzoze/src/DeclarativeUI/HostFocusGuard.h"

// JUCE's X11 declarations and its dynamically loaded X11 entry points.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI::HostFocusGuard {

namespace {

class Guard final : private juce::MouseListener, public juce::DeletedAtShutdown
{
public:
    Guard() { juce::Desktop::getInstance().addGlobalMouseListener(this); }
    ~Guard() override
    {
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
        sInstance = nullptr;
    }

    static Guard* sInstance;

private:
    static ::Display* GetDisplay()
    {
        juce::XWindowSystem* system = juce::XWindowSystem::getInstanceWithoutCreating();
        return system != nullptr ? system->getDisplay() : nullptr;
    }

    static bool IsPeerWindow(::Window w)
    {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (static_cast<::Window>(reinterpret_cast<uintptr_t>(juce::ComponentPeer::getPeer(i)->getNativeHandle())) == w)
                return true;
        return false;
    }

    // Whether `w` is one of our windows or lies inside one (a focus proxy, an embedded child).
    static bool IsOurs(::Display* display, ::Window w)
    {
        juce::X11Symbols* x = juce::X11Symbols::getInstance();
        for (int depth = 0; w != 0 && depth < 64; ++depth)
        {
            if (IsPeerWindow(w))
                return true;
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            if (x->xQueryTree(display, w, &root, &parent, &children, &count) == 0)
                return false;
            if (children != nullptr)
                x->xFree(children);
            if (parent == root)
                return false;
            w = parent;
        }
        return false;
    }

    // The window to hand the focus back to after a click: 0 when the focus is ours or nowhere.
    void NoteFocus()
    {
        ::Display* display = GetDisplay();
        if (display == nullptr)
            return;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        ::Window focus = 0;
        int revert = 0;
        juce::X11Symbols::getInstance()->xGetInputFocus(display, &focus, &revert);
        mHostFocus = (focus == None || focus == PointerRoot || IsOurs(display, focus)) ? 0 : focus;
    }

    void GiveFocusBack()
    {
        ::Display* display = GetDisplay();
        if (display == nullptr || mHostFocus == 0)
            return;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols* x = juce::X11Symbols::getInstance();
        // A window that went away or is hidden cannot take the focus: asking would be an X error.
        XWindowAttributes attributes {};
        if (x->xGetWindowAttributes(display, mHostFocus, &attributes) == 0 || attributes.map_state != IsViewable)
            return;
        x->xSetInputFocus(display, mHostFocus, RevertToParent, CurrentTime);
        x->xFlush(display);
    }

    void mouseEnter(const juce::MouseEvent&) override { NoteFocus(); }
    void mouseUp(const juce::MouseEvent&) override { NoteFocus(); }
    void mouseMove(const juce::MouseEvent&) override
    {
        // The host may have taken the focus back with the pointer still over us; a round trip
        // to the server now and then is enough to see it.
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        if (now - mLastNoted >= 250)
        {
            mLastNoted = now;
            NoteFocus();
        }
    }
    void mouseDown(const juce::MouseEvent&) override
    {
        // Global listeners hear the press after JUCE has handed its focus out: a component that
        // wants the keys holds it by now.
        if (juce::Component::getCurrentlyFocusedComponent() == nullptr)
            GiveFocusBack();
    }

    ::Window mHostFocus = 0;
    juce::uint32 mLastNoted = 0;
};

Guard* Guard::sInstance = nullptr;

} // namespace

void Install()
{
    if (Guard::sInstance == nullptr)
        Guard::sInstance = new Guard();
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI::HostFocusGuard
