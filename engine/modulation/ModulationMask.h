#pragma once
// A fixed-width set of small indices (modulation destinations) kept in 64-bit words, so that a
// block in which nothing changed touches no entry.

#include <array>
#include <bit>
#include <cstdint>

namespace Orvessa::dsp {

template <uint32_t Bits>
class ModulationMask
{
public:
    static constexpr uint32_t kBitCount = Bits;
    static constexpr uint32_t kWordCount = (Bits + 63) / 64;

    static constexpr ModulationMask All()
    {
        ModulationMask mask;
        for (uint32_t w = 0; w < kWordCount; ++w)
        {
            const uint32_t bitsHere = Bits - 64 * w;
            mask.mWords[w] = bitsHere >= 64 ? ~uint64_t { 0 } : (uint64_t { 1 } << bitsHere) - 1;
        }
        return mask;
    }

    constexpr void Set(uint32_t i) { mWords[i >> 6] |= Bit(i); }
    constexpr void Clear(uint32_t i) { mWords[i >> 6] &= ~Bit(i); }
    constexpr void Assign(uint32_t i, bool on) { on ? Set(i) : Clear(i); }
    constexpr bool Test(uint32_t i) const { return (mWords[i >> 6] & Bit(i)) != 0; }
    constexpr void Reset() { mWords = {}; }

    constexpr bool Any() const
    {
        for (uint64_t word : mWords)
            if (word != 0)
                return true;
        return false;
    }

    constexpr ModulationMask& operator|=(const ModulationMask& other)
    {
        for (uint32_t w = 0; w < kWordCount; ++w)
            mWords[w] |= other.mWords[w];
        return *this;
    }
    constexpr ModulationMask& operator&=(const ModulationMask& other)
    {
        for (uint32_t w = 0; w < kWordCount; ++w)
            mWords[w] &= other.mWords[w];
        return *this;
    }
    friend constexpr ModulationMask operator|(ModulationMask a, const ModulationMask& b) { return a |= b; }
    friend constexpr ModulationMask operator&(ModulationMask a, const ModulationMask& b) { return a &= b; }
    // The entries of this set that are not in other.
    constexpr ModulationMask Without(const ModulationMask& other) const
    {
        ModulationMask result = *this;
        for (uint32_t w = 0; w < kWordCount; ++w)
            result.mWords[w] &= ~other.mWords[w];
        return result;
    }
    friend constexpr bool operator==(const ModulationMask&, const ModulationMask&) = default;

    // visit(index) for every entry, lowest first.
    template <typename Visitor>
    constexpr void ForEach(Visitor&& visit) const
    {
        for (uint32_t w = 0; w < kWordCount; ++w)
        {
            uint64_t word = mWords[w];
            while (word != 0)
            {
                visit(64 * w + static_cast<uint32_t>(std::countr_zero(word)));
                word &= word - 1;
            }
        }
    }

    std::array<uint64_t, kWordCount> mWords {};

private:
    static constexpr uint64_t Bit(uint32_t i) { return uint64_t { 1 } << (i & 63); }
};

} // namespace Orvessa::dsp
