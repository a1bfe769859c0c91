#pragma once
// What a fuzz target does when a reader breaks a promise without crashing: it says which one and
// aborts, so libFuzzer keeps the input as a crash.

#include <cstdio>
#include <cstdlib>

#define TARSYN_FUZZ_CHECK(condition)                                                                 \
    do                                                                                               \
    {                                                                                                \
        if (!(condition))                                                                            \
        {                                                                                            \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                            \
        }                                                                                            \
    } while (false)
