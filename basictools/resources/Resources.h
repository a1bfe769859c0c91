#pragma once
// Knows where the product's data lies and finds data files by name: the module's own folders,
// the bundle, working-copy data folders and the maker's folders, plus the maker's shared
// folder and the shared libraries kept there.

#include "basictools/Singleton.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Orvessa {

class Resources : public CSingleton<Resources>
{
public:
    // An instance for the module file at `modulePath`; the process-wide one (GetInstance)
    // uses the module that holds this code.
    explicit Resources(const std::string& modulePath);
    ~Resources() override;

    // Finds `fileName` (a full path, or a name relative to the resources folder and then to
    // each search folder); on success `outputPath` is the file's full path.
    bool FindFile(const std::string& fileName, std::string& outputPath, bool warnWhenMissing = true, bool quiet = false);
    // The search behind FindFile; on success `outputFolder` is the folder where the file was
    // found (empty for a full-path name). Folders that are not absolute are never searched.
    static bool SearchFile(const std::string& fileName, std::string& outputFolder, bool warnWhenMissing,
                           const std::string& firstFolder, const std::vector<std::string>& folders, bool quiet);
    // A copy of the search folders, built first if needed.
    std::vector<std::string> GetSearchFolders();

    // Puts `folder` first among the search folders and makes it the resources folder.
    void AddNewResourcesPath(const std::string& folder);
    void SetResourcesFolder(const std::string& folder);
    // Logs an error when no resources folder has been set yet.
    std::string GetResourcesFolder();
    const std::string& GetProgramDataPath() const { return mProgramDataPath; }
    const std::string& GetProductName() const { return mProductName; }

    // The maker's shared folder, ending with '/'; throws std::runtime_error when missing.
    std::string GetSharedFolderPath();
    // The root that working-copy folders lie under; empty when the module is unknown.
    std::string GetDyLibFolder() const;
    // The folder holding the shared library `libraryName`; throws std::runtime_error when none does.
    std::string FindSharedSubfolder(const std::string& libraryName);
    std::string GetSharedLibraryPath(const std::string& libraryName);
    std::string GetPackImagesFolder();
    // The folder of `path`, or the one above it when that folder is named "data" (then true).
    static bool GetDataParentFolder(const std::string& path, std::string& outputFolder);

    // Whether the running module is one of the maker's test programs.
    bool IsLibTestBinary() const;
    bool IsWrapperTestBinary() const;

private:
    friend class CSingleton<Resources>;
    Resources();

    void InitSearchPaths();
    bool IsModuleNamed(const char* name) const;

    std::string mProgramDataPath;
    std::string mProductName;
    std::string mModulePath;
    std::vector<std::string> mSearchFolders;
    std::string mResourcesFolder;
    // Guards the search folders and the resources folder; lookups work on copies.
    std::mutex mMutex;
    std::atomic<bool> mSearchFoldersReady { false };
};

} // namespace Orvessa
