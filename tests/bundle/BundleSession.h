#pragma once
// The built bundle's binary and one host session with it: open, enter, factory, and on the
// session's end exit and close.

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace BundleTest {

using namespace Steinberg;

inline const std::string kBinary = std::string(TARSYN_BUNDLE_DIR) + "/Contents/x86_64-linux/Tarsyn V4.so";

// One host session with the module: open, enter, factory, then exit and close on request.
class ModuleSession
{
public:
    ModuleSession()
    {
        mHandle = dlopen(kBinary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mHandle == nullptr)
        {
            ADD_FAILURE() << dlerror();
            return;
        }
        auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(mHandle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(mHandle, "GetPluginFactory"));
        mExit = reinterpret_cast<bool (*)()>(dlsym(mHandle, "ModuleExit"));
        if (entry == nullptr || getFactory == nullptr || mExit == nullptr)
        {
            ADD_FAILURE() << "an entry point is missing";
            return;
        }
        EXPECT_TRUE(entry(mHandle));
        mFactory = getFactory();
    }
    ~ModuleSession() { Close(); }
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;

    IPluginFactory* Factory() const { return mFactory; }

    // A new audio module; with a host context it is initialised too, as a scan does.
    IPtr<Vst::IComponent> CreateInstance(FUnknown* host = nullptr)
    {
        PClassInfo info;
        EXPECT_EQ(mFactory->getClassInfo(0, &info), kResultOk);
        void* object = nullptr;
        EXPECT_EQ(mFactory->createInstance(info.cid, Vst::IComponent::iid, &object), kResultOk);
        IPtr<Vst::IComponent> component(static_cast<Vst::IComponent*>(object), false);
        if (component && host != nullptr)
        {
            EXPECT_EQ(component->initialize(host), kResultOk);
        }
        return component;
    }

    void Close()
    {
        if (mHandle == nullptr)
            return;
        if (mFactory != nullptr)
            mFactory->release();
        mFactory = nullptr;
        if (mExit != nullptr)
        {
            EXPECT_TRUE(mExit());
        }
        EXPECT_EQ(dlclose(mHandle), 0) << dlerror();
        mHandle = nullptr;
    }

private:
    void* mHandle = nullptr;
    bool (*mExit)() = nullptr;
    IPluginFactory* mFactory = nullptr;
};

} // namespace BundleTest
