#include "platform/PlatformFolders.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace Orvessa::Platform {

namespace {

struct Overrides
{
    std::mutex mutex;
    std::string systemDataRoot;
    std::string userDataHome;
    std::string desktopFolder;
};

Overrides& GetOverrides()
{
    static Overrides overrides;
    return overrides;
}

std::string ReadOverride(std::string Overrides::*field)
{
    Overrides& overrides = GetOverrides();
    std::lock_guard<std::mutex> lock(overrides.mutex);
    return overrides.*field;
}

void WriteOverride(std::string Overrides::*field, const std::string& value)
{
    Overrides& overrides = GetOverrides();
    std::lock_guard<std::mutex> lock(overrides.mutex);
    overrides.*field = value;
}

// Only absolute values are taken from the environment: a relative one would name a folder
// inside whatever working directory the host happens to have.
std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::string();
    return value;
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string WithTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// XDG_DESKTOP_DIR from the user-dirs file, "$HOME" expanded; empty when not usable.
std::string DesktopFromUserDirs()
{
    const std::string home = AbsoluteEnv("HOME");
    std::string configHome = AbsoluteEnv("XDG_CONFIG_HOME");
    if (configHome.empty())
    {
        if (home.empty())
            return std::string();
        configHome = home + "/.config";
    }
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DESKTOP_DIR=";
    while (std::getline(in, line))
    {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
        {
            if (home.empty())
                return std::string();
            value = home + value.substr(5);
        }
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return std::string();
}

std::string FileName(const std::string& path)
{
    const std::string trimmed = WithoutTrailingSlashes(path);
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

} // namespace

std::string SystemDataRoot()
{
    std::string root = ReadOverride(&Overrides::systemDataRoot);
    if (root.empty())
        root = AbsoluteEnv(kSystemDataRootVariable);
    if (root.empty())
        root = kDefaultSystemDataRoot;
    return WithoutTrailingSlashes(root);
}

void SetSystemDataRoot(const std::string& root)
{
    WriteOverride(&Overrides::systemDataRoot, root);
}

std::string UserDataHome()
{
    std::string folder = ReadOverride(&Overrides::userDataHome);
    if (folder.empty())
        folder = AbsoluteEnv("XDG_DATA_HOME");
    if (folder.empty())
    {
        const std::string home = AbsoluteEnv("HOME");
        if (!home.empty())
            folder = WithoutTrailingSlashes(home) + "/.local/share";
    }
    return WithoutTrailingSlashes(folder);
}

void SetUserDataHome(const std::string& folder)
{
    WriteOverride(&Overrides::userDataHome, folder);
}

std::string DesktopFolder()
{
    std::string folder = ReadOverride(&Overrides::desktopFolder);
    if (folder.empty())
        folder = AbsoluteEnv("XDG_DESKTOP_DIR");
    if (folder.empty())
        folder = DesktopFromUserDirs();
    if (folder.empty())
        folder = "~/Desktop";
    return WithTrailingSlash(WithoutTrailingSlashes(folder));
}

void SetDesktopFolder(const std::string& folder)
{
    WriteOverride(&Overrides::desktopFolder, folder);
}

bool SystemFolderText(int index, std::string& text)
{
    switch (index)
    {
    case 0: text = WithTrailingSlash(SystemDataRoot()); return true;
    case 1:
    case 2: text.clear(); return true;
    case 3: text = DesktopFolder(); return true;
    case 4: text = "~/Downloads/"; return true;
    case 5: text = "~/"; return true;
    case 6: text = "/"; return true;
    case 7: text = "~/Documents/"; return true;
    default: return false;
    }
}

std::string BundleBinaryPath(const std::string& bundlePath)
{
    std::string name = FileName(bundlePath);
    const std::string suffix = kBundleSuffix;
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return WithoutTrailingSlashes(bundlePath) + "/" + kBundleBinaryFolder + "/" + name + kSharedLibrarySuffix;
}

std::string BundleResourcesPath(const std::string& bundlePath)
{
    return WithoutTrailingSlashes(bundlePath) + "/" + kBundleResourcesFolder;
}

} // namespace Orvessa::Platform
