#pragma once
// The test engine library opened by a test, with a fresh state bound to it for the test's life.

#include "support/TestEngineState.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace WrapperTest {

class TestEngineLibrary
{
public:
    TestEngineLibrary() : mState(std::make_unique<TestEngine::State>())
    {
        mHandle = ::dlopen(TARSYN_TEST_ENGINE, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(mHandle, nullptr) << ::dlerror();
        Bind(mState.get());
    }
    ~TestEngineLibrary() { Close(); }
    TestEngineLibrary(const TestEngineLibrary&) = delete;
    TestEngineLibrary& operator=(const TestEngineLibrary&) = delete;

    TestEngine::State& State() { return *mState; }
    static const char* Path() { return TARSYN_TEST_ENGINE; }

    // Lets go of this test's own handle, so that the library unloads with the last user's close;
    // the state stays bound, to record the unloading.
    void Release()
    {
        if (mHandle != nullptr)
            ::dlclose(mHandle);
        mHandle = nullptr;
    }

private:
    void Bind(TestEngine::State* state)
    {
        if (mHandle == nullptr)
            return;
        auto bind = reinterpret_cast<TestEngine::BindFunction>(::dlsym(mHandle, TestEngine::kBindSymbol));
        ASSERT_NE(bind, nullptr);
        bind(state);
    }
    void Close()
    {
        if (mHandle == nullptr)
            return;
        Bind(nullptr);
        ::dlclose(mHandle);
        mHandle = nullptr;
    }

    std::unique_ptr<TestEngine::State> mState;
    void* mHandle = nullptr;
};

} // namespace WrapperTest
