#include "basictools/system/SystemUtils.h"

#include "basictools/stlutils/utils.h"
#include "platform/ExecutablePath.h"
#include "platform/PlatformFolders.h"
#include "platform/ThreadName.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <iostream>

namespace Orvessa {

std::string GetParentPath(const std::string& path)
{
    const size_t last = path.find_last_not_of("/\\");
    if (last == std::string::npos)
        return std::string();
    const size_t slash = path.rfind('/', last);
    if (slash == std::string::npos || slash == 0)
        return std::string();
    return path.substr(0, slash);
}

std::string GetFileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RemoveExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return path;
    return path.substr(0, dot);
}

std::string GetFileExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        return path;
    return path.substr(dot);
}

std::string RemoveLibPrefix(const std::string& name)
{
    return name.rfind("lib", 0) == 0 ? name.substr(3) : name;
}

bool GetSystemFolderPath(int index, std::string& path)
{
    std::string text;
    if (!Platform::SystemFolderText(index, text))
        return false;
    if (!text.empty() && text[0] == '~')
    {
        if (const char* home = std::getenv("HOME"))
            text = home + text.substr(1);
    }
    path = text;
    return true;
}

std::string GetDyLibFullPath()
{
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void*>(&GetDyLibFullPath), &info) == 0 || info.dli_fname == nullptr)
    {
        std::cerr << "dladdr failed\n";
        return std::string();
    }
    return NormalizeModulePath(info.dli_fname);
}

std::string NormalizeModulePath(const char* imagePath)
{
    if (imagePath == nullptr || imagePath[0] == '\0')
        return std::string();
    std::string path = imagePath;
    if (path[0] != '/')
    {
        char resolved[PATH_MAX];
        if (::realpath(imagePath, resolved) == nullptr)
            return std::string(); // a relative name would be read against the host's working directory
        path = resolved;
    }
    bool changed = false;
    return ReplaceAllCopy(path, "/./", "/", changed);
}

std::string GetHostFullPath()
{
    char buffer[8192];
    uint32_t size = sizeof(buffer);
    if (Platform::GetExecutablePath(buffer, &size) != 0)
    {
        std::cerr << "GetHostFullPath failed" << std::endl;
        return std::string();
    }
    return buffer;
}

void SetCurrentThreadName(const char* name, size_t length)
{
    if (name == nullptr)
        return;
    Platform::SetCurrentThreadName(std::string_view(name, length));
}

} // namespace Orvessa
