#pragma once
// A parameter value: one float (almost every parameter) or a block of bytes, kept inline up to
// 16 bytes and in an owned heap block beyond.

#include <cstddef>
#include <cstdint>

namespace Orvessa::WrapperLib {

class ParamValue
{
public:
    enum EKind : uint32_t
    {
        kFloat = 1,
        kHeapData = 2,
        kInlineData = 3,
    };
    static constexpr std::size_t kInlineCapacity = 16;

    ParamValue() noexcept = default;
    ParamValue(float value) noexcept; // NOLINT: a float is a value
    ParamValue(const ParamValue& other);
    ParamValue(ParamValue&& other) noexcept;
    ParamValue& operator=(const ParamValue& other);
    ParamValue& operator=(ParamValue&& other) noexcept;
    ~ParamValue();

    void SetFloat(float value) noexcept;
    // Stores `size` bytes (zeros when `bytes` is null). A heap block is kept while the new size
    // lies between half its capacity and its capacity, so repeated edits do not allocate.
    void SetData(const void* bytes, std::size_t size);

    bool IsFloat() const noexcept { return mKind == kFloat; }
    EKind GetKind() const noexcept { return mKind; }
    // The float; a data value logs "GetFloat called on a ParamValue containing data." and gives 0.
    float GetFloat() const;
    // The bytes, or null for a float.
    const void* GetData() const noexcept;
    std::size_t GetSize() const noexcept { return mSize; }
    // Capacity of the heap block, 0 when there is none.
    std::size_t GetCapacity() const noexcept { return mKind == kHeapData ? mHeap.capacity : 0; }

    bool operator==(const ParamValue& other) const noexcept;
    bool operator==(float value) const noexcept { return mKind == kFloat && mFloat == value; }

private:
    void FreeHeap() noexcept;

    EKind mKind = kFloat;
    union
    {
        float mFloat = 0.0f;
        struct
        {
            unsigned char* block;
            std::size_t capacity;
        } mHeap;
        unsigned char mInline[kInlineCapacity];
    };
    std::size_t mSize = 4;
};

} // namespace Orvessa::WrapperLib
