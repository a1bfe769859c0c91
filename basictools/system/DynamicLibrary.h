#pragma once
// Opens a shared library or a plug-in bundle at run time and looks functions up in it.
// One owner opens, uses and closes it; not copyable.

#include <string>

namespace Orvessa {

class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Opens `path` (call on an object that holds nothing). Relative paths with a folder part
    // are refused so nothing is ever loaded from the host's working directory.
    bool Load(const char* path, bool isBundle);
    // The function's address or null. For a bundle with `callBundleEntry`, its "bundleEntry"
    // is called first and a refusal closes the bundle.
    void* GetFunction(const char* name, bool callBundleEntry);
    void Unload();
    bool IsLoaded() const { return mHandle != nullptr; }
    // The loader's text for the last failed open or lookup of a plain library.
    const std::string& GetErrorText() const { return mErrorText; }

private:
    void SetLoaderError();

    void* mHandle = nullptr;
    bool mIsBundle = false;
    std::string mErrorText;
};

} // namespace Orvessa
