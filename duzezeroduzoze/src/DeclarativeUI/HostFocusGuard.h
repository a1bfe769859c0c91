#pragma once
// JUCE on X11 hands the keyboard focus to a window on every click in it, before any component
// sees the click. The guard gives it straight back to the window that held it (the host's) when
// the click gave no component of ours the focus, so a knob turned with the mouse leaves the
// host's keys with the host.

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

namespace HostFocusGuard {

// Starts watching the mouse on the desktop; once per GUI framework lifetime, message thread only.
void Install();

} // namespace HostFocusGuard

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
