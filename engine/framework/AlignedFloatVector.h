#pragma once
// A growable float array whose storage always starts on a 16-byte boundary, so that the
// engine's four-wide vector loops can load and store it directly.

#include <cstddef>
#include <cstdint>

namespace Orvessa {

// Floats per work lane of a module's scratch memory for blocks of up to `maxFrames` frames: a
// whole number of four-frame groups, so every lane stays 16-byte aligned (0 for no frames).
inline std::size_t LaneStride(uint32_t maxFrames)
{
    return maxFrames == 0 ? 0 : ((static_cast<std::size_t>(maxFrames) - 1) & ~std::size_t { 3 }) + 4;
}

class AlignedFloatVector
{
public:
    static constexpr size_t kAlignment = 16;
    // (2^64 - 17) / 4 elements.
    static constexpr size_t kMaxSize = 4611686018427387899ull;

    AlignedFloatVector() = default;
    // count elements set to 0.0.
    explicit AlignedFloatVector(size_t count);
    AlignedFloatVector(const AlignedFloatVector& other);
    AlignedFloatVector(AlignedFloatVector&& other) noexcept;
    AlignedFloatVector& operator=(const AlignedFloatVector& other);
    AlignedFloatVector& operator=(AlignedFloatVector&& other) noexcept;
    ~AlignedFloatVector();

    // Grows with zeros or drops the tail (keeping the storage). Throws std::bad_alloc, or
    // std::length_error beyond kMaxSize, and then leaves the vector unchanged.
    void Resize(size_t count);
    // Makes the capacity equal to the size; a failed allocation leaves the vector as it was.
    void ShrinkToFit() noexcept;
    // Exactly `count` zeros and no spare capacity: scratch memory made again at each prepare.
    void AssignZeros(size_t count)
    {
        Resize(0);
        Resize(count);
        ShrinkToFit();
    }

    // The usual container surface, named as the standard library names it so that range-for and
    // the standard algorithms work on it.
    size_t size() const { return static_cast<size_t>(mEnd - mBegin); }
    size_t capacity() const { return static_cast<size_t>(mCapacityEnd - mBegin); }
    bool empty() const { return mEnd == mBegin; }
    float* data() { return mBegin; }
    const float* data() const { return mBegin; }
    float* begin() { return mBegin; }
    float* end() { return mEnd; }
    const float* begin() const { return mBegin; }
    const float* end() const { return mEnd; }
    float& operator[](size_t index) { return mBegin[index]; }
    const float& operator[](size_t index) const { return mBegin[index]; }

    void swap(AlignedFloatVector& other) noexcept;

private:
    static float* Allocate(size_t count);
    static void Release(float* storage) noexcept;
    void AppendZeros(size_t count);

    float* mBegin = nullptr;
    float* mEnd = nullptr;
    float* mCapacityEnd = nullptr;
};

} // namespace Orvessa
