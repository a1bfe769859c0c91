#pragma once
// The components whose parameter tooltips are shown. The tooltip window itself is not built:
// the manager only keeps its table and listens to the components entered in it.

#include "duzezeroduzoze/src/DeclarativeUI/ISmartComponentListener.h"

#include <unordered_set>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class ParamTooltipManager : public ISmartComponentListener
{
public:
    ParamTooltipManager() { mName = "ParamTooltipManager"; }

    // Enters the component once and listens to it.
    void AddComponent(SmartComponent& component);
    bool HasComponent(const SmartComponent* component) const { return mTable.contains(component); }

    void onSmartComponentDeleted(SmartComponent* component) override { mTable.erase(component); }

private:
    std::unordered_set<const SmartComponent*> mTable;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
