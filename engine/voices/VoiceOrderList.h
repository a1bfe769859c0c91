#pragma once
// Distinct voice indices in the order they were added, newest last, in fixed storage.

#include <algorithm>
#include <array>
#include <cstdint>

namespace Orvessa::engine {

class VoiceOrderList
{
public:
    static constexpr uint32_t kCapacity = 8;

    void AppendUnique(uint32_t voice)
    {
        if (voice >= kCapacity || Contains(voice))
            return;
        mItems[mSize++] = voice;
    }

    void Remove(uint32_t voice)
    {
        const auto last = std::remove(mItems.begin(), mItems.begin() + mSize, voice);
        mSize = static_cast<uint32_t>(last - mItems.begin());
    }

    void RemoveFrom(uint32_t firstRemoved)
    {
        const auto last = std::remove_if(mItems.begin(), mItems.begin() + mSize,
                                         [firstRemoved](uint32_t v) { return v >= firstRemoved; });
        mSize = static_cast<uint32_t>(last - mItems.begin());
    }

    bool Contains(uint32_t voice) const { return std::find(mItems.begin(), mItems.begin() + mSize, voice) != mItems.begin() + mSize; }
    void Clear() { mSize = 0; }
    uint32_t Size() const { return mSize; }
    bool Empty() const { return mSize == 0; }
    uint32_t Last() const { return mItems[mSize - 1]; }
    uint32_t operator[](uint32_t i) const { return mItems[i]; }

private:
    std::array<uint32_t, kCapacity> mItems {};
    uint32_t mSize = 0;
};

} // namespace Orvessa::engine
