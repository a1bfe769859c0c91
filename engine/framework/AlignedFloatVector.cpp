#include "engine/framework/AlignedFloatVector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace Orvessa {

namespace {

// Byte capacity from which doubling would pass the largest element count.
constexpr size_t kDoublingLimitBytes = (size_t(1) << 63) - 12;

} // namespace

float* AlignedFloatVector::Allocate(size_t count)
{
    void* storage = nullptr;
    if (posix_memalign(&storage, kAlignment, count * sizeof(float)) != 0 || storage == nullptr)
        throw std::bad_alloc();
    return static_cast<float*>(storage);
}

void AlignedFloatVector::Release(float* storage) noexcept
{
    free(storage);
}

AlignedFloatVector::AlignedFloatVector(size_t count)
{
    if (count == 0)
        return;
    if (count > kMaxSize)
        throw std::length_error("AlignedFloatVector");
    mBegin = Allocate(count);
    std::fill_n(mBegin, count, 0.0f);
    mEnd = mBegin + count;
    mCapacityEnd = mEnd;
}

AlignedFloatVector::AlignedFloatVector(const AlignedFloatVector& other)
{
    const size_t count = other.size();
    if (count == 0)
        return;
    mBegin = Allocate(count);
    std::memcpy(mBegin, other.mBegin, count * sizeof(float));
    mEnd = mBegin + count;
    mCapacityEnd = mEnd;
}

AlignedFloatVector::AlignedFloatVector(AlignedFloatVector&& other) noexcept
{
    swap(other);
}

AlignedFloatVector& AlignedFloatVector::operator=(const AlignedFloatVector& other)
{
    if (this != &other)
    {
        AlignedFloatVector copy(other);
        swap(copy);
    }
    return *this;
}

AlignedFloatVector& AlignedFloatVector::operator=(AlignedFloatVector&& other) noexcept
{
    if (this != &other)
    {
        AlignedFloatVector taken(std::move(other));
        swap(taken);
    }
    return *this;
}

AlignedFloatVector::~AlignedFloatVector()
{
    Release(mBegin);
}

void AlignedFloatVector::swap(AlignedFloatVector& other) noexcept
{
    std::swap(mBegin, other.mBegin);
    std::swap(mEnd, other.mEnd);
    std::swap(mCapacityEnd, other.mCapacityEnd);
}

void AlignedFloatVector::Resize(size_t count)
{
    const size_t current = size();
    if (count > current)
        AppendZeros(count - current);
    else
        mEnd = mBegin + count;
}

void AlignedFloatVector::AppendZeros(size_t count)
{
    const size_t spare = static_cast<size_t>(mCapacityEnd - mEnd);
    if (count <= spare)
    {
        std::fill_n(mEnd, count, 0.0f);
        mEnd += count;
        return;
    }

    const size_t current = size();
    if (count > kMaxSize - current)
        throw std::length_error("AlignedFloatVector");
    const size_t required = current + count;
    const size_t oldCapacity = capacity();
    const size_t newCapacity = oldCapacity * sizeof(float) >= kDoublingLimitBytes
        ? kMaxSize
        : std::max(2 * oldCapacity, required);

    float* storage = Allocate(newCapacity);
    std::fill_n(storage + current, count, 0.0f);
    if (current != 0)
        std::memcpy(storage, mBegin, current * sizeof(float));
    Release(mBegin);
    mBegin = storage;
    mEnd = storage + required;
    mCapacityEnd = storage + newCapacity;
}

void AlignedFloatVector::ShrinkToFit() noexcept
{
    const size_t count = size();
    if (count == capacity())
        return;
    if (count == 0)
    {
        Release(mBegin);
        mBegin = mEnd = mCapacityEnd = nullptr;
        return;
    }
    float* storage = nullptr;
    try
    {
        storage = Allocate(count);
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    std::memcpy(storage, mBegin, count * sizeof(float));
    Release(mBegin);
    mBegin = storage;
    mEnd = storage + count;
    mCapacityEnd = mEnd;
}

} // namespace Orvessa
