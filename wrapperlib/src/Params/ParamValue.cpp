#include "wrapperlib/src/Params/ParamValue.h"

#include "basictools/logging/CLog.h"

#include <cstring>
#include <memory>

namespace Orvessa::WrapperLib {

ParamValue::ParamValue(float value) noexcept : mFloat(value)
{
}

ParamValue::ParamValue(const ParamValue& other)
{
    *this = other;
}

ParamValue::ParamValue(ParamValue&& other) noexcept
{
    *this = std::move(other);
}

ParamValue& ParamValue::operator=(const ParamValue& other)
{
    if (this == &other)
        return *this;
    if (other.IsFloat())
        SetFloat(other.mFloat);
    else
        SetData(other.GetData(), other.mSize);
    return *this;
}

ParamValue& ParamValue::operator=(ParamValue&& other) noexcept
{
    if (this == &other)
        return *this;
    FreeHeap();
    mKind = other.mKind;
    mSize = other.mSize;
    std::memcpy(mInline, other.mInline, kInlineCapacity);
    // The block now belongs here; the source forgets it without freeing it.
    other.mKind = kFloat;
    other.mSize = 4;
    std::memset(other.mInline, 0, kInlineCapacity);
    return *this;
}

ParamValue::~ParamValue()
{
    FreeHeap();
}

void ParamValue::FreeHeap() noexcept
{
    if (mKind != kHeapData)
        return;
    delete[] mHeap.block;
    mKind = kFloat;
    std::memset(mInline, 0, kInlineCapacity);
}

void ParamValue::SetFloat(float value) noexcept
{
    FreeHeap();
    std::memset(mInline, 0, kInlineCapacity);
    mKind = kFloat;
    mFloat = value;
    mSize = 4;
}

void ParamValue::SetData(const void* bytes, std::size_t size)
{
    if (size <= kInlineCapacity)
    {
        unsigned char copy[kInlineCapacity] = {};
        if (bytes != nullptr && size != 0)
            std::memcpy(copy, bytes, size);
        FreeHeap();
        std::memcpy(mInline, copy, kInlineCapacity);
        mKind = kInlineData;
        mSize = size;
        return;
    }
    const bool keepBlock = mKind == kHeapData && size <= mHeap.capacity && mHeap.capacity <= 2 * size;
    if (!keepBlock)
    {
        // Allocated before anything is released, so a failure leaves the value as it was.
        std::unique_ptr<unsigned char[]> block(new unsigned char[size]());
        if (bytes != nullptr)
            std::memcpy(block.get(), bytes, size);
        FreeHeap();
        mHeap.block = block.release();
        mHeap.capacity = size;
        mKind = kHeapData;
        mSize = size;
        return;
    }
    if (bytes != nullptr)
        std::memmove(mHeap.block, bytes, size);
    else
        std::memset(mHeap.block, 0, size);
    mSize = size;
}

float ParamValue::GetFloat() const
{
    if (mKind == kFloat)
        return mFloat;
    CLog::GetInstance()->LogMessage("internal", CLog::kError, "GetFloat called on a ParamValue containing data.");
    return 0.0f;
}

const void* ParamValue::GetData() const noexcept
{
    switch (mKind)
    {
    case kHeapData: return mHeap.block;
    case kInlineData: return mInline;
    default: return nullptr;
    }
}

bool ParamValue::operator==(const ParamValue& other) const noexcept
{
    if (IsFloat() != other.IsFloat())
        return false;
    if (IsFloat())
        return mFloat == other.mFloat;
    return mSize == other.mSize && (mSize == 0 || std::memcmp(GetData(), other.GetData(), mSize) == 0);
}

} // namespace Orvessa::WrapperLib
