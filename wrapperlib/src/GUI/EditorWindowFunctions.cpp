#include "GUI/EditorWindowFunctions.h"

// The X11 declarations and JUCE's dynamically loaded X11 entry points.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace Orvessa::WrapperLib {

namespace {

::Window ToWindow(void* handle)
{
    return static_cast<::Window>(reinterpret_cast<uintptr_t>(handle));
}

::Display* OpenDisplay()
{
    juce::XWindowSystem* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}

// The top-level window (child of the root) that holds w; 0 when the server does not know w.
::Window TopLevelOf(::Display* display, ::Window w)
{
    juce::X11Symbols* x = juce::X11Symbols::getInstance();
    for (int depth = 0; w != 0 && depth < 64; ++depth)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (x->xQueryTree(display, w, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            x->xFree(children);
        if (parent == root || parent == 0)
            return w;
        w = parent;
    }
    return 0;
}

} // namespace

std::string HostApplicationName()
{
    return juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFileName().toStdString();
}

void* AttachComponentToHostView(juce::Component& editor, void* hostView)
{
    return AttachComponentToHostView(editor, hostView, HostApplicationName());
}

void* AttachComponentToHostView(juce::Component& editor, void* hostView, const std::string& hostName)
{
    // The host's own window keeps its background: an X11 child window paints its whole area, and
    // the JUCE peer asks for the pointer motion of its own window.
    editor.addToDesktop(0, hostView);
    bool noHeight = hostView == nullptr;
    if (::Display* display = OpenDisplay(); display != nullptr && hostView != nullptr)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (juce::X11Symbols::getInstance()->xGetGeometry(display, ToWindow(hostView), &root, &x, &y, &width, &height, &border, &depth) == 0)
            noHeight = true;
        else
            noHeight = height == 0;
    }
    juce::ComponentPeer* peer = editor.getPeer();
    if (noHeight && hostName.find("Mixbus") == std::string::npos && peer != nullptr)
        peer->setBounds(peer->getBounds().withPosition(0, 0), false);
    editor.setVisible(true);
    editor.toFront(false);
    if (juce::ComponentPeer* top = editor.getTopLevelComponent()->getPeer())
        top->performAnyPendingRepaintsNow();
    return hostView;
}

void ResizeHostView(void* view, juce::Component& editor, int32_t newWidth, int32_t newHeight)
{
    ::Display* display = OpenDisplay();
    if (view == nullptr || display == nullptr)
        return;
    const int32_t dw = newWidth - editor.getWidth();
    const int32_t dh = newHeight - editor.getHeight();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols* x = juce::X11Symbols::getInstance();
    ::Window root = 0;
    int left = 0, top = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (x->xGetGeometry(display, ToWindow(view), &root, &left, &top, &width, &height, &border, &depth) == 0)
        return;
    // An X11 window is at least 1 x 1.
    const int64_t w = std::max<int64_t>(1, static_cast<int64_t>(width) + dw);
    const int64_t h = std::max<int64_t>(1, static_cast<int64_t>(height) + dh);
    x->xResizeWindow(display, ToWindow(view), static_cast<unsigned int>(w), static_cast<unsigned int>(h));
    x->xFlush(display);
}

bool IsEditorWindowVisible(juce::Component& editor, void* handle, bool handleIsWindow)
{
    ::Display* display = OpenDisplay();
    if (handle != nullptr && display != nullptr)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols* x = juce::X11Symbols::getInstance();
        const ::Window window = handleIsWindow ? ToWindow(handle) : TopLevelOf(display, ToWindow(handle));
        XWindowAttributes attributes {};
        // X11's nearest to an occlusion state: a window (or an ancestor) that is not mapped is
        // not viewable.
        if (window != 0 && x->xGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state != IsViewable)
            return false;
    }
    return editor.isShowing();
}

bool IsEditorWindowKey(juce::Component& editor, void* handle, bool handleIsWindow)
{
    ::Display* display = OpenDisplay();
    if (handle != nullptr && display != nullptr)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const ::Window window = handleIsWindow ? ToWindow(handle) : TopLevelOf(display, ToWindow(handle));
        if (window != 0)
        {
            ::Window focus = 0;
            int revert = 0;
            juce::X11Symbols::getInstance()->xGetInputFocus(display, &focus, &revert);
            if (focus == None || focus == PointerRoot)
                return false;
            return TopLevelOf(display, focus) == TopLevelOf(display, window);
        }
    }
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && (focused == &editor || editor.isParentOf(focused));
}

} // namespace Orvessa::WrapperLib
