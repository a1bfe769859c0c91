#include "tests/support/IsolatedHome.h"

// Registered before main runs, so it is set up before the first test of the program.
static ::testing::Environment* const kIsolatedHome = ::testing::AddGlobalTestEnvironment(new TestSupport::IsolatedHome);
