#include "basictools/resources/Resources.h"

#include "basictools/logging/CLog.h"
#include "basictools/system/SystemUtils.h"
#include "platform/PlatformFolders.h"

#include <stdexcept>
#include <sys/stat.h>

namespace Orvessa {

namespace {

constexpr const char* kCategory = "description";

// Names of the maker's test programs, without "lib" and extension.
constexpr const char* kLibTestProgram = "guilib_tests";
constexpr const char* kWrapperTestProgram = "wrapperlib_tests";

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Only absolute candidates are searched: anything else would be read against the host's
// working directory, which is not ours.
bool IsSearchable(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

std::string ParentTimes(std::string path, int times)
{
    for (int i = 0; i < times; ++i)
        path = GetParentPath(path);
    return path;
}

std::string WithoutTrailingSeparators(std::string path)
{
    while (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

template <typename... Args>
void Log(int level, const Args&... args)
{
    CLog::GetInstance()->LogMessage(kCategory, level, args...);
}

} // namespace

Resources::Resources() : Resources(GetDyLibFullPath())
{
}

Resources::Resources(const std::string& modulePath) : mModulePath(modulePath)
{
    const bool found = GetSystemFolderPath(0, mProgramDataPath);
    Log(CLog::kInfo, "[CONF] ProgramData Path : ", mProgramDataPath);
    if (!found)
        Log(CLog::kError, "[CONF] ProgramData not found - Path : ", mProgramDataPath);
    mProgramDataPath = WithoutTrailingSeparators(mProgramDataPath);

    Log(CLog::kNotice, "[CONF] GetDyLibFullPath filename:", mModulePath);
    if (!mModulePath.empty())
    {
        mProductName = RemoveExtension(GetFileName(mModulePath));
        // The sibling product's module still carries its previous name.
        if (mProductName == "Kelmora 3")
            mProductName = "Kelmora 4";
        Log(CLog::kNotice, "[CONF] productname:", mProductName);
    }
    else
    {
        Log(CLog::kNotice, "[CONF] DyLibFullPath not found - Path : ", mModulePath);
    }
}

Resources::~Resources() = default;

void Resources::InitSearchPaths()
{
    if (mSearchFoldersReady.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    if (mSearchFoldersReady.load(std::memory_order_relaxed))
        return;

    std::vector<std::pair<std::string, const char*>> entries;
    // Without a module path every folder below would be derived from the file system root.
    if (!mModulePath.empty())
    {
        const std::string p1 = ParentTimes(mModulePath, 1);
        const std::string p2 = ParentTimes(mModulePath, 2);
        const std::string p3 = ParentTimes(mModulePath, 3);
        const std::string p4 = ParentTimes(mModulePath, 4);
        const std::string p6 = ParentTimes(mModulePath, 6);
        entries.emplace_back(p1 + "/", "[CONF] Get Current Binary Folder absolute path:");
        entries.emplace_back(p1 + "/resources/", nullptr);
        entries.emplace_back(p4 + "/", "[CONF] Get Current Bundle absolute path:");
        entries.emplace_back(p4 + "/resources/", nullptr);
        entries.emplace_back(p2 + "/Resources/", "[CONF] Get Current Bundle Resources path:");
        entries.emplace_back(p2 + "/Resources/resources/", nullptr);
        entries.emplace_back(p6 + "/data/resources/", "[CONF] Get Working copy resources folder:");
        entries.emplace_back(p3 + "/data/resources/", "[CONF] Get Working copy resources folder:");
    }
    const std::string productFolder = mProgramDataPath + "/Orvessa/" + mProductName + "/";
    entries.emplace_back(productFolder, "[CONF] Get Program Data Product Absolute path:");
    entries.emplace_back(productFolder + "resources/", nullptr);

    for (const auto& [folder, message] : entries)
    {
        mSearchFolders.push_back(folder);
        if (message != nullptr)
            Log(CLog::kNotice, message, folder);
    }
    mSearchFoldersReady.exchange(true);
}

std::vector<std::string> Resources::GetSearchFolders()
{
    InitSearchPaths();
    std::lock_guard<std::mutex> lock(mMutex);
    return mSearchFolders;
}

bool Resources::SearchFile(const std::string& fileName, std::string& outputFolder, bool warnWhenMissing,
                           const std::string& firstFolder, const std::vector<std::string>& folders, bool quiet)
{
    const int missingLevel = warnWhenMissing ? CLog::kWarning : CLog::kInfo;
    if (!fileName.empty() && (fileName[0] == '~' || fileName[0] == '/'))
    {
        outputFolder.clear();
        // A '~' is not expanded, so such a name would be read against the working directory.
        if (fileName[0] == '/' && Exists(fileName))
            return true;
        if (!quiet)
            Log(missingLevel, "[CONF] File not found: ", fileName);
        return false;
    }

    if (IsSearchable(firstFolder) && Exists(firstFolder + fileName))
    {
        outputFolder = firstFolder;
        if (!quiet)
            Log(CLog::kInfo, "[CONF] File found on ", firstFolder + fileName);
        return true;
    }
    std::string tried;
    for (const std::string& folder : folders)
    {
        if (!IsSearchable(folder))
            continue;
        const std::string candidate = folder + fileName;
        if (Exists(candidate))
        {
            outputFolder = folder;
            if (!quiet)
                Log(CLog::kInfo, "[CONF] File found on ", candidate);
            return true;
        }
        tried += candidate + "\n";
    }
    if (!quiet)
        Log(missingLevel, "[CONF] File not found on ", tried);
    return false;
}

bool Resources::FindFile(const std::string& fileName, std::string& outputPath, bool warnWhenMissing, bool quiet)
{
    InitSearchPaths();
    std::vector<std::string> folders;
    std::string resourcesFolder;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        folders = mSearchFolders;
        resourcesFolder = mResourcesFolder;
    }
    if (!SearchFile(fileName, outputPath, warnWhenMissing, resourcesFolder, folders, quiet))
        return false;
    outputPath += fileName;
    return true;
}

void Resources::AddNewResourcesPath(const std::string& folder)
{
    Log(CLog::kInfo, "AddNewResourcesPath : ", folder);
    InitSearchPaths();
    if (folder.empty())
        return;
    std::string entry = folder;
    if (entry.back() != '/')
        entry += '/';
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mSearchFolders.begin(); it != mSearchFolders.end(); ++it)
    {
        if (*it == entry)
        {
            mSearchFolders.erase(it);
            break;
        }
    }
    mSearchFolders.insert(mSearchFolders.begin(), entry);
    mResourcesFolder = entry;
}

void Resources::SetResourcesFolder(const std::string& folder)
{
    std::string entry = folder;
    // An empty folder stays unset rather than becoming the file system root.
    if (!entry.empty() && entry.back() != '/')
        entry += '/';
    std::lock_guard<std::mutex> lock(mMutex);
    mResourcesFolder = entry;
}

std::string Resources::GetResourcesFolder()
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        folder = mResourcesFolder;
    }
    if (folder.empty())
        Log(CLog::kError, "Resources Folder not yet defined");
    return folder;
}

std::string Resources::GetDyLibFolder() const
{
    std::string folder = GetParentPath(mModulePath);
    const std::string bundleBinary = Platform::kBundleBinaryFolder;
    if (folder.size() > bundleBinary.size() && EndsWith(folder, bundleBinary))
        folder = ParentTimes(folder, 3);
    if (GetFileName(WithoutTrailingSeparators(folder)) == "data")
        return GetParentPath(folder);
    return ParentTimes(folder, 2);
}

std::string Resources::GetSharedFolderPath()
{
    const std::string root = GetDyLibFolder();
    if (!root.empty() && Exists(root + "/data/Shared/"))
        return root + "/data/Shared/";
    const std::string installed = mProgramDataPath + "/Orvessa/Shared/";
    if (Exists(installed))
        return installed;
    throw std::runtime_error("ERROR : unable to find Shared folder");
}

std::string Resources::FindSharedSubfolder(const std::string& libraryName)
{
    const std::string file = libraryName + Platform::kSharedLibrarySuffix;
    const std::string root = GetDyLibFolder();
    const std::string resources = GetResourcesFolder();

    std::vector<std::string> candidates;
    if (!resources.empty())
        candidates.push_back(resources + "../Shared/" + file);
    else if (!root.empty())
        candidates.push_back(root + "/data/Shared/" + file);
    if (!root.empty())
    {
        candidates.push_back(root + "/Shared/" + file);
        candidates.push_back(root + "/../../Shared/" + file);
    }
    const std::string resourcesAgain = GetResourcesFolder();
    if (!resourcesAgain.empty())
        candidates.push_back(resourcesAgain + "../../Shared/" + file);
    candidates.push_back(mProgramDataPath + "/Orvessa/Shared/" + file);

    for (const std::string& candidate : candidates)
    {
        if (IsSearchable(candidate) && Exists(candidate))
            return GetParentPath(candidate);
    }
    throw std::runtime_error("ERROR : unable to find " + libraryName + " folder");
}

std::string Resources::GetSharedLibraryPath(const std::string& libraryName)
{
    return FindSharedSubfolder(libraryName) + "/" + libraryName + Platform::kSharedLibrarySuffix;
}

std::string Resources::GetPackImagesFolder()
{
    return GetSharedFolderPath() + "images/qn8_images/packs";
}

bool Resources::GetDataParentFolder(const std::string& path, std::string& outputFolder)
{
    const std::string folder = GetParentPath(path);
    if (GetFileName(folder) == "data")
    {
        outputFolder = GetParentPath(folder);
        return true;
    }
    outputFolder = folder;
    return false;
}

bool Resources::IsModuleNamed(const char* name) const
{
    const std::string module = RemoveExtension(GetFileName(mModulePath));
    return module == name || module == std::string("lib") + name;
}

bool Resources::IsLibTestBinary() const
{
    return IsModuleNamed(kLibTestProgram);
}

bool Resources::IsWrapperTestBinary() const
{
    return IsModuleNamed(kWrapperTestProgram);
}

} // namespace Orvessa
