#pragma once
// What the editor library's display tests share: the virtual display of their scale (chosen
// before JUCE starts), X errors reported on standard error, the message loop run for a while,
// and the pixels of a window as the X server holds them.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace DisplayTest {

// The display scale this run is for: 1 or 2 (TARSYN_DISPLAY_SCALE).
int ExpectedScale();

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

// Puts a component on the desktop as a plain top-level window at (x, y) and waits until the X
// server shows it painted.
void ShowWindow(juce::Component& window, int x, int y);

} // namespace DisplayTest
