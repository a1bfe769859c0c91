#pragma once
// The 4-byte little-endian integers that presets keep in their text map for mapped parameter
// ids (bit 31 an internal parameter, all bits set for none).

#include <cstdint>
#include <optional>
#include <string>

namespace Orvessa::DuzeZeroduzOze {

inline constexpr uint32_t kNoMappedId = 0xFFFFFFFFu;
inline constexpr uint32_t kInternalMappedIdFlag = 0x80000000u;

// The integer in the first 4 bytes; none for a shorter text.
inline std::optional<uint32_t> ReadMappedId(const std::string& bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return value;
}

// Exactly 4 bytes holding `value`.
inline std::string MappedIdBytes(uint32_t value)
{
    std::string bytes(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

} // namespace Orvessa::DuzeZeroduzOze
