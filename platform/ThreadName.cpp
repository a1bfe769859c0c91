#include "platform/ThreadName.h"

#include <pthread.h>

namespace Orvessa::Platform {

void SetCurrentThreadName(std::string_view utf8Name)
{
    std::string name(utf8Name.substr(0, utf8Name.find('\0')));
    if (name.size() > kMaxThreadNameBytes)
    {
        size_t cut = kMaxThreadNameBytes;
        // Back off continuation bytes (10xxxxxx) so the cut lands before a lead byte.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    pthread_setname_np(pthread_self(), name.c_str());
}

std::string GetCurrentThreadName()
{
    char buffer[kMaxThreadNameBytes + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof(buffer)) != 0)
        return std::string();
    return buffer;
}

} // namespace Orvessa::Platform
