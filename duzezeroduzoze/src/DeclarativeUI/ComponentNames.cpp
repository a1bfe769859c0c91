#include "duzezeroduzoze/src/DeclarativeUI/ComponentNames.h"

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI::ComponentNames {

int EffectSlotNumber(std::string_view name, int effectCount)
{
    if (!name.starts_with(kActivateComponentFX))
        return 0;
    name.remove_prefix(kActivateComponentFX.size());
    if (name.size() < 2 || name.size() > 10 || name[0] != '_' || name[1] == '0')
        return 0;
    long long number = 0;
    for (char c : name.substr(1))
    {
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    return number <= effectCount ? static_cast<int>(number) : 0;
}

std::optional<int> AlignSelfValue(std::string_view text)
{
    for (std::size_t value = 0; value < kAlignSelf.size(); ++value)
        if (kAlignSelf[value] == text)
            return static_cast<int>(value);
    return std::nullopt;
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI::ComponentNames
