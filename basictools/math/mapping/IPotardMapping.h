#pragma once
// A value mapping: shapes a normalised knob position in [0, 1] into a value, and back.
// Implementations are immutable after creation and safe to call from the audio thread.

namespace Orvessa::MappingTools {

class IPotardMapping
{
public:
    virtual ~IPotardMapping();

    virtual float Map(float normalized) const noexcept = 0;
    virtual float Unmap(float value) const noexcept = 0;
    virtual float GetCoefficientA() const noexcept;
    virtual float GetCoefficientB() const noexcept;
    // Maps every one of the count values in place.
    virtual void MapBlock(float* values, unsigned count) const noexcept;
    // True when Map already yields the final plain value, so no min/max range applies.
    virtual bool IsAbsoluteMapping() const noexcept;

protected:
    IPotardMapping() = default;
    IPotardMapping(const IPotardMapping&) = default;
    IPotardMapping& operator=(const IPotardMapping&) = default;
};

} // namespace Orvessa::MappingTools
