#pragma once
// Holds the stand-in tuning client library (tests/fixtures/FakeMtsClient.cpp) loaded and reaches
// its test controls; its master and multi-channel switches go back to their defaults afterwards.

#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace TestSupport {

class FakeMtsLibrary
{
public:
    explicit FakeMtsLibrary(const char* path) : mHandle(::dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (mHandle == nullptr)
            throw std::runtime_error(std::string("cannot load the fake tuning library ") + path);
    }
    ~FakeMtsLibrary()
    {
        SetMaster(true);
        for (int channel = 0; channel < 16; ++channel)
            SetMultiChannel(channel, false);
        ::dlclose(mHandle);
    }
    FakeMtsLibrary(const FakeMtsLibrary&) = delete;
    FakeMtsLibrary& operator=(const FakeMtsLibrary&) = delete;

    // Registrations minus deregistrations so far.
    int ClientCount() const { return Entry<int (*)()>("FakeMts_ClientCount")(); }
    void SetMaster(bool present) const { Entry<void (*)(bool)>("FakeMts_SetMaster")(present); }
    // Not in the partial library: does nothing there.
    void SetMultiChannel(int channel, bool on) const
    {
        if (auto set = Entry<void (*)(int, bool)>("FakeMts_SetMultiChannel", false))
            set(channel, on);
    }

private:
    template <typename Function>
    Function Entry(const char* name, bool required = true) const
    {
        auto entry = reinterpret_cast<Function>(::dlsym(mHandle, name));
        if (entry == nullptr && required)
            throw std::runtime_error(std::string("the fake tuning library lacks ") + name);
        return entry;
    }

    void* mHandle;
};

} // namespace TestSupport
