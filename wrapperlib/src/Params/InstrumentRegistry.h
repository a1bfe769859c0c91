#pragma once
// The product registry shared by the maker's product family: instrument ids 0 to 104 with their
// names, versions and kinds, the naming of the parts of multi-part presets and the default
// effect selectors of the multi-instrument host's presets.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvessa::WrapperLib {

inline constexpr int32_t kInstrumentRegistrySize = 105;
// Browser queries take this id for every instrument.
inline constexpr int32_t kAllInstrumentsId = 105;
inline constexpr int32_t kTarsynInstrumentId = 72;
inline constexpr std::string_view kTarsynInstrumentName = "Tarsyn V4";
// The version this build of the instrument stamps into the presets it saves.
inline constexpr std::string_view kTarsynInstrumentVersion = "4.3.4.6366";
// The kinds of the multi-instrument host's presets; 60 is the one conversions produce.
inline constexpr int32_t kHostInstrumentId = 60;
// The registry category of effect plug-ins.
inline constexpr int32_t kEffectCategory = 9;

constexpr bool IsHostInstrument(int32_t instrumentId)
{
    return instrumentId == 1 || instrumentId == 50 || instrumentId == kHostInstrumentId;
}

// Display name and suffix, followed by the major version when `withVersion` is set, the id
// shows versions and the version is 2 or more. Empty for id 0 and ids outside the registry.
std::string GetInstrumentName(int32_t instrumentId, bool withVersion = true);
// The first id whose name with version is exactly `name`; 0 when none is.
int32_t GetInstrumentIdFromName(std::string_view name);
bool IsUnversionedInstrument(int32_t instrumentId);
// The display name alone; empty outside the registry.
std::string GetInstrumentBaseName(int32_t instrumentId);
// The major version; 0 outside the registry.
int32_t GetInstrumentVersionNumber(int32_t instrumentId);
// The kind of product (0 to 10, 9 effect plug-ins); 0 outside the registry.
int32_t GetInstrumentCategory(int32_t instrumentId);
bool IsEffectInstrument(int32_t instrumentId);
// Decimal texts of the ids of every effect plug-in, in ascending order.
std::vector<std::string> GetEffectInstrumentIds();
// The display name of the product an older name stands for; the text itself when none does.
std::string TranslateLegacyName(std::string_view legacyName);
// (parameter-name prefix, display name) of part `slot` of a multi-part preset of the instrument.
std::pair<std::string, std::string> GetSlotDisplayName(int32_t slot, int32_t instrumentId);
// The number of parts of a multi-part preset of the instrument; 0 for single-part instruments.
int32_t GetInstrumentPartCount(int32_t instrumentId);
// Selector positions (first, second) of the host's two effect slots for a part's instrument.
std::pair<int32_t, int32_t> GetDefaultEffectSelectors(int32_t instrumentId);

} // namespace Orvessa::WrapperLib
