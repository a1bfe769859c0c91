#include "duzezeroduzoze/src/DeclarativeUI/ISmartComponentListener.h"

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

ISmartComponentListener::~ISmartComponentListener()
{
    // The components leave this set alone while it is walked: the flag tells them not to touch it.
    mIsBeingDestroyed = true;
    for (SmartComponent* component : mComponents)
        component->RemoveListener(this);
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
