#pragma once
// A sorted set of voice indices below kCapacity in fixed storage: never allocates.

#include <algorithm>
#include <array>
#include <cstdint>

namespace Orvessa::engine {

class VoiceIndexSet
{
public:
    static constexpr uint32_t kCapacity = 8;

    // False when the voice is out of range or already there.
    bool Insert(uint32_t voice)
    {
        if (voice >= kCapacity)
            return false;
        const uint32_t at = LowerBound(voice);
        if (at < mSize && mItems[at] == voice)
            return false;
        std::copy_backward(mItems.begin() + at, mItems.begin() + mSize, mItems.begin() + mSize + 1);
        mItems[at] = voice;
        ++mSize;
        return true;
    }

    bool Erase(uint32_t voice)
    {
        const uint32_t at = LowerBound(voice);
        if (at >= mSize || mItems[at] != voice)
            return false;
        std::copy(mItems.begin() + at + 1, mItems.begin() + mSize, mItems.begin() + at);
        --mSize;
        return true;
    }

    bool Contains(uint32_t voice) const
    {
        const uint32_t at = LowerBound(voice);
        return at < mSize && mItems[at] == voice;
    }

    // Position of the first entry not below `voice`.
    uint32_t LowerBound(uint32_t voice) const
    {
        return static_cast<uint32_t>(std::lower_bound(mItems.begin(), mItems.begin() + mSize, voice) - mItems.begin());
    }

    void Clear() { mSize = 0; }
    uint32_t Size() const { return mSize; }
    bool Empty() const { return mSize == 0; }
    uint32_t operator[](uint32_t i) const { return mItems[i]; }
    const uint32_t* begin() const { return mItems.data(); }
    const uint32_t* end() const { return mItems.data() + mSize; }

private:
    std::array<uint32_t, kCapacity> mItems {};
    uint32_t mSize = 0;
};

} // namespace Orvessa::engine
