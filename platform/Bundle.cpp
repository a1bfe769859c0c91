#include "platform/Bundle.h"

#include "platform/PlatformFolders.h"

#include <dlfcn.h>
#include <string>
#include <sys/stat.h>

namespace Orvessa::Platform {

struct BundleObject
{
    std::string binaryPath;
    void* code = nullptr;
};

BundleRef BundleCreate(const char* bundlePath)
{
    if (bundlePath == nullptr || bundlePath[0] != '/')
        return nullptr;
    struct stat info {};
    if (::stat(bundlePath, &info) != 0 || !S_ISDIR(info.st_mode))
        return nullptr;
    return new BundleObject { BundleBinaryPath(bundlePath), nullptr };
}

void* BundleGetFunctionPointerForName(BundleRef bundle, const char* name)
{
    if (bundle == nullptr || name == nullptr)
        return nullptr;
    if (bundle->code == nullptr)
        bundle->code = ::dlopen(bundle->binaryPath.c_str(), RTLD_LAZY);
    void* function = bundle->code != nullptr ? ::dlsym(bundle->code, name) : nullptr;
    if (function == nullptr)
        ::dlerror(); // bundle failures leave no loader text behind for plain-library callers
    return function;
}

void BundleRelease(BundleRef bundle)
{
    if (bundle == nullptr)
        return;
    if (bundle->code != nullptr)
        ::dlclose(bundle->code);
    delete bundle;
}

} // namespace Orvessa::Platform
