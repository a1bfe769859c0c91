#include "engine/framework/Contract.h"

#include <cstdio>
#include <cstdlib>

namespace Orvessa::dsp {

void ContractBroken(const char* condition, const char* file, int line) noexcept
{
    // No logger here: the check may fire on the audio thread, and the program ends anyway.
    std::fprintf(stderr, "%s:%d: contract broken: %s\n", file, line, condition);
    std::abort();
}

} // namespace Orvessa::dsp
