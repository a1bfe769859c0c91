#pragma once
// A slot's polyphony limit, which follows the instrument the slot holds and whether two
// instruments play side by side. The slot's actions make it; the controller keeps it.

#include <cstdint>

namespace Orvessa::WrapperLib {

class PolyLimiter
{
public:
    virtual ~PolyLimiter() = default;
    virtual void Update(uint32_t instrumentId, bool bothSlotsPlay) = 0;
};

} // namespace Orvessa::WrapperLib
