#include "platform/ExecutablePath.h"

#include <climits>
#include <cstring>
#include <unistd.h>

namespace Orvessa::Platform {

int GetExecutablePath(char* buffer, uint32_t* bufferSize)
{
    if (bufferSize == nullptr)
        return -1;
    char path[PATH_MAX + 1];
    const ssize_t length = ::readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0)
        return -1;
    const uint32_t needed = static_cast<uint32_t>(length) + 1;
    if (buffer == nullptr || *bufferSize < needed)
    {
        *bufferSize = needed;
        return -1;
    }
    std::memcpy(buffer, path, static_cast<size_t>(length));
    buffer[length] = '\0';
    return 0;
}

std::string GetMainBundleName()
{
    char path[PATH_MAX + 1];
    uint32_t size = sizeof path;
    if (GetExecutablePath(path, &size) != 0)
        return {};
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

} // namespace Orvessa::Platform
