#pragma once
// The change flags of a module's own parameter records, kept one way by unit modules and
// containers alike: a write flags its record when the value moves, a flagged record stays flagged
// until the owner clears the flags after rendering, and any write to a flagged record keeps the
// module's "some flag may be set" mark raised.

#include "engine/framework/ModuleParam.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Orvessa::dsp {

// Equal also when either side is NaN, so NaN never raises a changed flag.
inline bool ValueDiffers(float a, float b) noexcept
{
    return a < b || a > b;
}

inline void WriteNormalizedFlagged(ModuleParam& record, uint8_t& flag, bool& anyFlag, float normalized)
{
    if (flag != 0)
    {
        anyFlag = true;
    }
    else if (ValueDiffers(normalized, record.GetNormalizedValue()))
    {
        flag = 1;
        anyFlag = true;
    }
    record.SetNormalizedValue(normalized);
}

// Compared with the current plain value without caching it in the record.
inline void WritePlainFlagged(ModuleParam& record, uint8_t& flag, bool& anyFlag, float plain)
{
    if (flag != 0)
    {
        anyFlag = true;
    }
    else if (ValueDiffers(plain, record.PeekPlainValue()))
    {
        flag = 1;
        anyFlag = true;
    }
    record.SetPlainValue(plain);
}

// Sets or clears every flag; skips the pass when none can be set and none is asked for.
inline void SetAllFlags(std::vector<uint8_t>& flags, bool& anyFlag, bool value)
{
    if (anyFlag || value)
        std::fill(flags.begin(), flags.end(), value ? 1 : 0);
    anyFlag = value;
}

} // namespace Orvessa::dsp
