#include "duzezeroduzoze/src/DeclarativeUI/MouseEnterGroup.h"

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

MouseEnterGroup::MouseEnterGroup(juce::Component& owner) : mOwner(owner)
{
    mOwner.addMouseListener(&mWatcher, true);
}

MouseEnterGroup::~MouseEnterGroup()
{
    mOwner.removeMouseListener(&mWatcher);
    mWatcher.cancelPendingUpdate();
}

void MouseEnterGroup::Seen(bool inside, const juce::MouseEvent& e)
{
    mInside = inside;
    const juce::MouseEvent local = e.getEventRelativeTo(&mOwner);
    mLastEvent.reset();
    mLastEvent.emplace(local.source, local.position, local.mods, local.pressure, local.orientation, local.rotation,
                       local.tiltX, local.tiltY, &mOwner, &mOwner, local.eventTime, local.mouseDownPosition,
                       local.mouseDownTime, local.getNumberOfClicks(), local.mouseWasDraggedSinceMouseDown());
    mWatcher.triggerAsyncUpdate();
}

void MouseEnterGroup::Settle()
{
    if (mInside == mReportedInside || !mLastEvent.has_value())
        return;
    mReportedInside = mInside;
    const juce::MouseEvent e = *mLastEvent;
    if (mInside)
        OnMouseEnterGroup(e);
    else
        OnMouseExitGroup(e);
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
