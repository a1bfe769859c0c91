#include "duzezeroduzoze/src/Preset/InstrumentEntries.h"

#include "duzezeroduzoze/src/PresetBrowser/PresetTaxonomy.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <set>

namespace Orvessa::DuzeZeroduzOze {

namespace {

std::set<int32_t> DistinctIds(const std::vector<std::string>& ids)
{
    std::set<int32_t> distinct;
    for (const std::string& text : ids)
        distinct.insert(std::stoi(text));
    return distinct;
}

const SInstrumentVariations* VariationsOf(int32_t instrumentId)
{
    const SInstrumentVariations* variations = PresetTaxonomy::Get().FindVariations(instrumentId);
    return variations != nullptr && variations->mHasVariations ? variations : nullptr;
}

int32_t EntriesOf(int32_t instrumentId)
{
    const SInstrumentVariations* variations = VariationsOf(instrumentId);
    return variations != nullptr ? static_cast<int32_t>(variations->mNames.size()) : 1;
}

} // namespace

int32_t CountInstrumentEntries(const std::vector<std::string>& ids)
{
    int32_t count = 0;
    for (int32_t id : DistinctIds(ids))
        count += EntriesOf(id);
    return count;
}

std::pair<int32_t, std::string> GetInstrumentEntry(const std::vector<std::string>& ids, int32_t instrumentId,
                                                   int32_t variation)
{
    int32_t position = 0;
    for (int32_t id : DistinctIds(ids))
    {
        if (id != instrumentId)
        {
            if (id < instrumentId)
                position += EntriesOf(id);
            continue;
        }
        std::string name = WrapperLib::GetInstrumentBaseName(id);
        const SInstrumentVariations* variations = VariationsOf(id);
        if (variations != nullptr && variation >= 0 && variation < static_cast<int32_t>(variations->mNames.size()))
        {
            name = variations->mNames[static_cast<size_t>(variation)];
            position += variation;
        }
        return { position, name };
    }
    return { 0, {} };
}

} // namespace Orvessa::DuzeZeroduzOze
