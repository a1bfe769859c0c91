// Platform part of embedding the editor in the host's window, for X11.
//
// The editor view embeds its root JUCE component in the window the host hands it, keeps the host
// window's size in step with the editor and polls whether the editor can be seen and whether its
// window has the keyboard. A host handle here is an X11 window id carried in a pointer; "the
// handle's window" is the top-level window that holds it. Message thread only.
#pragma once

#include <cstdint>
#include <string>

namespace juce { class Component; }

namespace Orvessa::WrapperLib {

// The host application's name (its executable's file name), which the host adjustments test.
std::string HostApplicationName();

// Embeds the editor in the host window and returns that window. hostName selects the host
// adjustments (the two-argument form uses HostApplicationName()).
void* AttachComponentToHostView(juce::Component& editor, void* hostView);
void* AttachComponentToHostView(juce::Component& editor, void* hostView, const std::string& hostName);

// Grows or shrinks the host window by the difference between the requested size and the editor's
// current size; nothing when view is null. Called before the editor takes the new size.
void ResizeHostView(void* view, juce::Component& editor, int32_t newWidth, int32_t newHeight);

// False when the handle's window is known not to be viewable; otherwise whether the editor is
// showing in JUCE's sense.
bool IsEditorWindowVisible(juce::Component& editor, void* handle, bool handleIsWindow);

// With a window: whether the keyboard focus is in it. Without one: whether the editor or one of
// its children has JUCE's keyboard focus.
bool IsEditorWindowKey(juce::Component& editor, void* handle, bool handleIsWindow);

} // namespace Orvessa::WrapperLib
