#pragma once
// Points every per-user and machine-wide root at a private temporary folder for the whole
// test program, so no test can reach the real home folder or the system's data folders.

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport {

class IsolatedHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        mRoot = std::make_unique<TempFolder>();
        ::setenv("HOME", (*mRoot / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (*mRoot / "home/.local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (*mRoot / "home/.config").c_str(), 1);
        ::unsetenv("XDG_DESKTOP_DIR");
        ::setenv("TARSYN_SYSTEM_DATA_ROOT", (*mRoot / "system").c_str(), 1);
        mRoot->MakeFolder("home");
        mRoot->MakeFolder("system");
    }
    void TearDown() override { mRoot.reset(); }

private:
    std::unique_ptr<TempFolder> mRoot;
};

} // namespace TestSupport
