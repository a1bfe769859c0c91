#pragma once
// The numbering of instruments and their variations that the browser and the editor show as
// one list: every instrument of a list counts once, or once per variation when it has them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

// How many entries the distinct ids of `ids` (decimal texts) stand for. A text that does not
// begin with a number throws std::invalid_argument.
int32_t CountInstrumentEntries(const std::vector<std::string>& ids);
// (position, name) of instrument `instrumentId` with `variation` in that list; (0, "") when the
// id is not in the list.
std::pair<int32_t, std::string> GetInstrumentEntry(const std::vector<std::string>& ids, int32_t instrumentId,
                                                   int32_t variation);

} // namespace Orvessa::DuzeZeroduzOze
