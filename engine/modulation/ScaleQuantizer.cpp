#include "engine/modulation/ScaleQuantizer.h"

#include <algorithm>

namespace Orvessa::dsp {

void ScaleQuantizer::Build(uint32_t mask)
{
    const uint32_t m = (mask >= 1 && mask <= 4095) ? mask : 1u;
    nearest[0] = 0;
    for (uint32_t i = 1; i < 12; ++i)
        nearest[i] = (m & (1u << i)) != 0 ? i : kNotAllowed;

    // A semitone is allowed exactly while nearest[j] == j; replacing an earlier entry never
    // makes a later one look allowed, since it only ever takes an allowed semitone's number.
    const auto isAllowed = [this](uint32_t j) { return nearest[j] == j; };
    for (uint32_t i = 0; i < 12; ++i)
    {
        if (isAllowed(i))
            continue;
        uint32_t up = 1;
        while (!isAllowed((i + up) % 12))
            ++up;
        uint32_t down = 1;
        while (!isAllowed((i + 12 - down) % 12))
            ++down;
        // Ties go to the lower semitone.
        nearest[i] = down <= up ? (i + 12 - down) % 12 : (i + up) % 12;
    }
    for (uint32_t i = 1; i < 12; ++i)
        if (nearest[i] < nearest[i - 1])
            nearest[i] += 12;

    lowest = static_cast<float>(nearest[0]);
    highest = 0.0f;
    for (const uint32_t n : nearest)
        if (n <= 11)
            highest = static_cast<float>(n);

    allowed.fill(kNotAllowed);
    allowed[0] = nearest[0];
    count = 1;
    for (uint32_t i = 1; i < 12; ++i)
        if (nearest[i] <= 11 && nearest[i] != allowed[count - 1])
            allowed[count++] = nearest[i];
}

int32_t ScaleQuantizer::Quantize(int32_t pitch, int32_t root) const
{
    const int32_t x = ((pitch - root) % 12 + 12) % 12;
    return std::clamp(pitch - x + static_cast<int32_t>(nearest[static_cast<uint32_t>(x)]), 0, 127);
}

} // namespace Orvessa::dsp
