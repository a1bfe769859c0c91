#pragma once
// The instrument registry as far as this product needs it: its own id and name. Other
// instruments of the family have ids 0 to 104 and no name here.

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvessa::WrapperLib {

inline constexpr uint32_t kInstrumentRegistrySize = 105;
inline constexpr std::string_view kTarsynInstrumentName = "Tarsyn V4";

// The registry name of an id; empty for ids without a known name and for 105 and above.
std::string GetInstrumentName(uint32_t instrumentId);
// The first id whose name equals the text; 0 when none does.
uint32_t GetInstrumentIdFromName(std::string_view name);

} // namespace Orvessa::WrapperLib
