#pragma once
// The framework's message loop on a thread of the plug-in's own. A Linux host offers its run loop
// only to an open editor, yet state restore, deferred work and timers must run without one. The
// loaded module switches it on; in-process users (tests, tools) keep their own message thread.

#include <functional>

namespace Orvessa::WrapperLib {

namespace PluginMessageThread {

// Set once by the module's entry, before its first controller.
void Enable(bool enabled);
bool IsEnabled();

// Counts one user; when enabled, the first starts the thread and returns once the framework runs
// on it (so later framework users in the calling thread find it there).
void Acquire();
// Counts one user off; the last asks the thread to shut the framework down and end. The thread
// is joined here, or, when this runs on the thread itself, by the Call that ran it.
void Release();

bool IsRunning();
bool IsThisTheMessageThread();

// Runs `work` on the message thread and waits for it; directly when called there or when no
// thread runs.
void Call(const std::function<void()>& work);

} // namespace PluginMessageThread

} // namespace Orvessa::WrapperLib
