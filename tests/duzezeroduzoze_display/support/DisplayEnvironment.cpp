#include "tests/duzezeroduzoze_display/support/DisplayEnvironment.h"

#include "basictools/resources/Resources.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <dlfcn.h>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace juce {
// JUCE's own step of its message loop (juce_linux_Messaging.cpp); its public loop that returns
// after a while exists only where nested modal loops are allowed, and they are not.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// Leaks that are not ours: JUCE 7.0.5 keeps the X visual its OpenGL attachment asks for, and the
// sanitizer runtime keeps some of its own bookkeeping.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:juce::OpenGLContext::CachedImage::CachedImage\n"
           "leak:libubsan.so\n";
}

namespace DisplayTest {

namespace {

std::string gDisplayError;

int ReportXError(Display* display, XErrorEvent* event)
{
    char text[128] = {};
    XGetErrorText(display, event->error_code, text, sizeof(text));
    std::fprintf(stderr, "X Error of failed request: %s (request %d.%d)\n", text, event->request_code, event->minor_code);
    return 0;
}

// The window-manager atoms JUCE looks up only if they exist and then uses in property requests
// all the same: on a server without a window manager they would be None, and every window
// would raise BadAtom errors. Made to exist before JUCE looks, on a connection kept open.
constexpr const char* kWindowManagerAtoms[] = {
    "KWM_WIN_DECORATION", "WM_CHANGE_STATE", "WM_DELETE_WINDOW", "WM_PROTOCOLS", "WM_STATE", "WM_TAKE_FOCUS",
    "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS", "_NET_WM_ACTION_CLOSE",
    "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WORKAREA", "_WIN_HINTS",
};

Display* gConnection = nullptr;

// The display of this run's scale, taken before anything opens one. At scale 2 the desktop's
// scaling setting says 2 as well (JUCE asks it before the screen's resolution), kept in a
// settings file of the build rather than the user's.
const bool kDisplayChosen = [] {
    // JUCE applies a desktop scale on Linux only in a standalone application (one that has its
    // application factory): the tests stand for one.
    juce::JUCEApplicationBase::createInstance = [] { return static_cast<juce::JUCEApplicationBase*>(nullptr); };
    const char* scale = std::getenv("TARSYN_DISPLAY_SCALE");
    const std::string variable = std::string("TARSYN_DISPLAY_SCALE") + (scale != nullptr ? scale : "1");
    const char* display = std::getenv(variable.c_str());
    if (display == nullptr || *display == '\0')
    {
        gDisplayError = variable + " names no display: run the tests through scripts/test";
        return false;
    }
    setenv("DISPLAY", display, 1);
    if (ExpectedScale() == 2)
    {
        const std::string home = std::string(TARSYN_BINARY_DIR) + "/display-settings/scale2";
        const std::string folder = home + "/glib-2.0/settings";
        juce::File(folder).createDirectory();
        const std::string temporary = folder + "/keyfile." + std::to_string(getpid());
        std::ofstream(temporary) << "[org/gnome/desktop/interface]\nscaling-factor=uint32 2\n";
        std::rename(temporary.c_str(), (folder + "/keyfile").c_str());
        setenv("GSETTINGS_BACKEND", "keyfile", 1);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    }
    // Mesa unloads its driver with the last OpenGL context, while the driver's own globals still
    // hold what it allocated; kept loaded, that memory stays reachable for the leak check.
    const char* drivers = std::getenv("LIBGL_DRIVERS_PATH");
    const std::string driver = std::string(drivers != nullptr ? drivers : "/usr/lib/x86_64-linux-gnu/dri") + "/swrast_dri.so";
    dlopen(driver.c_str(), RTLD_NOW | RTLD_NODELETE);
    gConnection = XOpenDisplay(display);
    if (gConnection == nullptr)
    {
        gDisplayError = std::string("cannot open display ") + display;
        return false;
    }
    for (const char* name : kWindowManagerAtoms)
        XInternAtom(gConnection, name, False);
    XSync(gConnection, False);
    return true;
}();

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(kDisplayChosen) << gDisplayError;
        Orvessa::Resources::GetInstance()->AddNewResourcesPath(std::string(TARSYN_TEST_DATA_DIR) + "/");
    }
};

const bool kRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new Environment);
    return true;
}();

// The X server connection the tests read pixels through.
Display* ReadingConnection()
{
    static const bool reporting = [] {
        // After JUCE has set up its own connection, which silences X errors: from here on every
        // X error in the process is reported.
        juce::Desktop::getInstance().getDisplays();
        XSetErrorHandler(ReportXError);
        return true;
    }();
    return reporting ? gConnection : nullptr;
}

} // namespace

int ExpectedScale()
{
    const char* scale = std::getenv("TARSYN_DISPLAY_SCALE");
    return scale != nullptr && std::string(scale) == "2" ? 2 : 1;
}

void AssertDisplayScale()
{
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->scale, ExpectedScale()) << "at " << display->dpi << " dots per inch";
    ASSERT_EQ(juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const juce::uint32 end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(2);
    }
    return true;
}

void Pump(int milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

bool DisplayHasOpenGL()
{
    Display* display = ReadingConnection();
    int opcode = 0, event = 0, error = 0;
    return display != nullptr && XQueryExtension(display, "GLX", &opcode, &event, &error) != 0;
}

juce::Image ScreenPixels(juce::Component& window)
{
    juce::ComponentPeer* peer = window.getPeer();
    Display* display = ReadingConnection();
    if (peer == nullptr || display == nullptr)
        return {};
    const auto handle = reinterpret_cast<::Window>(peer->getNativeHandle());
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, handle, &attributes) == 0)
        return {};
    const auto destroy = [](XImage* i) { XDestroyImage(i); };
    std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(display, handle, 0, 0, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height),
                  AllPlanes, ZPixmap),
        destroy);
    if (!image)
        return {};
    juce::Image pixels(juce::Image::RGB, attributes.width, attributes.height, false);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            pixels.setPixelAt(x, y, juce::Colour(static_cast<juce::uint32>(XGetPixel(image.get(), x, y)) | 0xFF000000u));
    // TARSYN_SAVE_SCREENS names a folder that keeps every window read, to look at by eye.
    if (const char* folder = std::getenv("TARSYN_SAVE_SCREENS"))
    {
        static int count = 0;
        const juce::File file = juce::File(folder).getChildFile("screen-" + juce::String(getpid()) + "-" + juce::String(++count) + ".png");
        juce::FileOutputStream out(file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream(pixels, out);
    }
    return pixels;
}

void Focus(juce::Component& window)
{
    Display* display = ReadingConnection();
    const auto handle = reinterpret_cast<::Window>(window.getPeer()->getNativeHandle());
    PumpUntil([&] {
        XWindowAttributes attributes {};
        return XGetWindowAttributes(display, handle, &attributes) != 0 && attributes.map_state == IsViewable;
    });
    XSetInputFocus(display, handle, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    PumpUntil([] { return juce::Process::isForegroundProcess(); }, 2000);
}

HostWindow::HostWindow(int x, int y, int width, int height)
{
    Display* display = ReadingConnection();
    mWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, 0, 0x404040);
    XMapWindow(display, mWindow);
    XSync(display, False);
    PumpUntil([&] {
        XWindowAttributes attributes {};
        return XGetWindowAttributes(display, mWindow, &attributes) != 0 && attributes.map_state == IsViewable;
    });
}

HostWindow::~HostWindow()
{
    Display* display = ReadingConnection();
    XDestroyWindow(display, mWindow);
    XSync(display, False);
}

void HostWindow::TakeFocus()
{
    Display* display = ReadingConnection();
    XSetInputFocus(display, mWindow, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

bool HostWindow::HasFocus() const
{
    Display* display = ReadingConnection();
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == mWindow;
}

void ShowWindow(juce::Component& window, int x, int y)
{
    ReadingConnection();
    window.setTopLeftPosition(x, y);
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    // Painting is asynchronous: wait until the server holds the window's first picture.
    window.repaint();
    Pump(300);
    PumpUntil([&] { return ScreenPixels(window).isValid(); }, 3000);
}

} // namespace DisplayTest
