#include "platform/ThreadIdentity.h"

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

namespace Orvessa::Platform {

uint64_t CurrentThreadId()
{
    // Cached per thread: the system call is not free and log lines ask for it each time.
    thread_local const uint64_t id = static_cast<uint64_t>(::syscall(SYS_gettid));
    return id;
}

} // namespace Orvessa::Platform

int pthread_threadid_np(pthread_t thread, uint64_t* threadId)
{
    if (threadId == nullptr)
        return EINVAL;
    if (thread != pthread_t {} && !pthread_equal(thread, pthread_self()))
        return ESRCH;
    *threadId = Orvessa::Platform::CurrentThreadId();
    return 0;
}
