#pragma once
// Stand-in for the Darwin call that gives a thread's system-wide numeric identifier.

#include <cstdint>
#include <pthread.h>

// Writes the system-wide identifier of `thread` into `threadId`. Only the calling
// thread (or null) can be asked on Linux; other threads answer ESRCH.
int pthread_threadid_np(pthread_t thread, uint64_t* threadId);

namespace Orvessa::Platform {

// The kernel's id of the calling thread (what tools such as top and gdb show).
uint64_t CurrentThreadId();

} // namespace Orvessa::Platform
