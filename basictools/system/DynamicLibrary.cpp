#include "basictools/system/DynamicLibrary.h"

#include "platform/Bundle.h"

#include <cstring>
#include <dlfcn.h>
#include <iostream>

namespace Orvessa {

namespace {

using BundleEntryFunction = bool (*)(void*);

Platform::BundleRef AsBundle(void* handle)
{
    return static_cast<Platform::BundleRef>(handle);
}

// A path such as "lib/x.so" or "./x.so" would be resolved against the working directory.
bool IsWorkingDirectoryRelative(const char* path)
{
    return path[0] != '/' && std::strchr(path, '/') != nullptr;
}

} // namespace

DynamicLibrary::~DynamicLibrary()
{
    Unload();
}

void DynamicLibrary::SetLoaderError()
{
    const char* text = ::dlerror();
    mErrorText = text != nullptr ? text : "unknown loader error";
}

bool DynamicLibrary::Load(const char* path, bool isBundle)
{
    // A handle still held would leak; it is released the way it was opened.
    Unload();
    mIsBundle = isBundle;
    if (path == nullptr)
        return false;
    if (isBundle)
    {
        mHandle = Platform::BundleCreate(path);
        return mHandle != nullptr;
    }
    if (IsWorkingDirectoryRelative(path))
    {
        mErrorText = std::string(path) + ": relative library paths are not loaded";
        return false;
    }
    mHandle = ::dlopen(path, RTLD_LAZY);
    if (mHandle == nullptr)
        SetLoaderError();
    return mHandle != nullptr;
}

void* DynamicLibrary::GetFunction(const char* name, bool callBundleEntry)
{
    if (name == nullptr)
        return nullptr;
    if (mIsBundle)
    {
        if (callBundleEntry && mHandle != nullptr)
        {
            auto entry = reinterpret_cast<BundleEntryFunction>(
                Platform::BundleGetFunctionPointerForName(AsBundle(mHandle), "bundleEntry"));
            if (entry == nullptr)
            {
                std::cout << "Bundle Entry not found" << std::endl;
            }
            else if (!entry(mHandle))
            {
                std::cout << "FAILED what happened here ??? " << std::endl;
                Platform::BundleRelease(AsBundle(mHandle));
                mHandle = nullptr;
                return nullptr;
            }
        }
        if (mHandle == nullptr)
            return nullptr;
        void* function = Platform::BundleGetFunctionPointerForName(AsBundle(mHandle), name);
        if (function == nullptr)
        {
            std::cout << "Function not found " << name << '\n' << std::flush;
        }
        return function;
    }
    if (mHandle == nullptr)
        return nullptr;
    ::dlerror();
    void* function = ::dlsym(mHandle, name);
    if (function == nullptr)
    {
        SetLoaderError();
        return nullptr;
    }
    return function;
}

void DynamicLibrary::Unload()
{
    if (mHandle == nullptr)
        return;
    if (mIsBundle)
        Platform::BundleRelease(AsBundle(mHandle));
    else
        ::dlclose(mHandle);
    mHandle = nullptr;
}

} // namespace Orvessa
