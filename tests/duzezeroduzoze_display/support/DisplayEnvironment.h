#pragma once
// What the editor library's display tests share: the virtual display of their scale (chosen
// before JUCE starts), X errors reported on standard error, the message loop run for a while,
// and the pixels of a window as the X server holds them.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>

namespace DisplayTest {

// The display scale this run is for: 1 or 2 (TARSYN_DISPLAY_SCALE).
int ExpectedScale();

// Fails the test unless JUCE reports the primary display at this run's scale, with the global
// scale left at 1: what scale-2 pixel checks stand on. Call it under ASSERT_NO_FATAL_FAILURE.
void AssertDisplayScale();

// Runs the message loop until `done` answers true or `timeoutMs` has passed; true when done.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
void Pump(int milliseconds);

// Whether the display offers OpenGL (GLX) at all. JUCE 7.0.5 binds a null frame-buffer
// configuration when a context is attached on a server without it: nothing attaches there.
bool DisplayHasOpenGL();

// The window's pixels on the screen (physical pixels, opaque), read from the X server.
juce::Image ScreenPixels(juce::Component& window);

// Gives a shown window the keyboard focus. With no window manager nothing else does, and JUCE
// then counts the process as in the background: its popup menus close at once. Only a test that
// needs it takes the focus, so that tests running side by side on one display do not take it
// from each other.
void Focus(juce::Component& window);

// A plain X window of another client, standing for a host's window: shown at (x, y), given the
// keyboard focus, and asked who holds the focus now.
class HostWindow
{
public:
    HostWindow(int x, int y, int width, int height);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    void TakeFocus();
    bool HasFocus() const;

private:
    unsigned long mWindow = 0;
};

// Puts a component on the desktop as a plain top-level window at (x, y) and waits until the X
// server shows it painted.
void ShowWindow(juce::Component& window, int x, int y);

// Whether two colours are within `tolerance` of each other in each of red, green and blue.
inline bool Near(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// Ink of an image region: the smallest rectangle holding the pixels `lit` accepts.
template <typename F>
juce::Rectangle<int> Ink(const juce::Image& image, juce::Rectangle<int> region, F&& lit)
{
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    region = region.getIntersection(image.getBounds());
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (lit(image.getPixelAt(x, y)))
            {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    return left == INT_MAX ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom);
}

} // namespace DisplayTest
