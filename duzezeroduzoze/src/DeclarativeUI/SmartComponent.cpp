#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "duzezeroduzoze/src/BaseLookAndFeel.h"
#include "duzezeroduzoze/src/DeclarativeUI/AttributeSlots.h"

#include <algorithm>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

namespace {

// A child's offset or size as a fraction of the parent's; a parent without that extent gives 0
// rather than a value no placement can use.
double Fraction(int value, int extent)
{
    if (extent == 0)
        return 0.0;
    return static_cast<double>(static_cast<float>(value) / static_cast<float>(extent));
}

} // namespace

SmartComponent::SmartComponent(const std::string& name)
    : juce::Component(juce::String(name)),
      ODrawable(name),
      mHoverDrawable(name + " hover"),
      mDisableDrawable(name + " disable")
{
    SetRepaintHandler(this);
    mHoverDrawable.SetParent(this);
    mDisableDrawable.SetParent(this);
}

SmartComponent::~SmartComponent()
{
    EndIncomingConnections();

    for (ISmartComponentListener* listener : mListeners)
    {
        listener->onSmartComponentDeleted(this);
        if (!listener->mIsBeingDestroyed)
            listener->mComponents.erase(this);
    }
    mListeners.clear();

    if (mOwnLookAndFeel != nullptr)
        setLookAndFeel(nullptr);

    mSignalStore.Clear();
    while (!mChildren.empty())
        mChildren.pop_back();
    mExtraDrawables.clear();
    mOwnLookAndFeel.reset();
}

void SmartComponent::AddListener(ISmartComponentListener* listener)
{
    if (listener == nullptr)
        return;
    CLog::GetInstance()->LogMessage(kGuiCategory, CLog::kDebug, "Add Listeners for widget ", getName().toStdString(),
                                    " : ", listener->mName);
    listener->mComponents.insert(this);
    mListeners.insert(listener);
}

void SmartComponent::RemoveListener(ISmartComponentListener* listener)
{
    const auto it = mListeners.find(listener);
    if (it != mListeners.end())
    {
        CLog::GetInstance()->LogMessage(kGuiCategory, CLog::kDebug, "Remove Listeners for widget ",
                                        getName().toStdString(), " : ", listener->mName);
        mListeners.erase(it);
    }
    if (listener != nullptr && !listener->mIsBeingDestroyed)
        listener->mComponents.erase(this);
}

void SmartComponent::AddChild(std::unique_ptr<SmartComponent> child)
{
    if (child == nullptr)
        return;
    ChildEntry entry;
    entry.name = child->getName().toStdString();
    const auto bounds = child->getBounds();
    entry.relativeX = Fraction(bounds.getX(), getWidth());
    entry.relativeY = Fraction(bounds.getY(), getHeight());
    entry.relativeW = Fraction(bounds.getWidth(), getWidth());
    entry.relativeH = Fraction(bounds.getHeight(), getHeight());
    entry.baseX = bounds.getX();
    entry.baseY = bounds.getY();
    entry.baseW = bounds.getWidth();
    entry.baseH = bounds.getHeight();
    entry.child = std::move(child);
    mLastAddedChildName = entry.name;
    mChildren.push_back(std::move(entry));
}

std::unique_ptr<SmartComponent> SmartComponent::RemoveChild(const std::string& name)
{
    const auto it = std::find_if(mChildren.begin(), mChildren.end(), [&](const ChildEntry& e) { return e.name == name; });
    if (it == mChildren.end())
        return nullptr;
    auto child = std::move(it->child);
    mChildren.erase(it);
    return child;
}

void SmartComponent::ReleaseChild(SmartComponent* child)
{
    const auto it =
        std::find_if(mChildren.begin(), mChildren.end(), [&](const ChildEntry& e) { return e.child.get() == child; });
    if (it == mChildren.end())
        return;
    [[maybe_unused]] SmartComponent* released = it->child.release();
    mChildren.erase(it);
}

void SmartComponent::DeleteChild(SmartComponent* child)
{
    const auto it =
        std::find_if(mChildren.begin(), mChildren.end(), [&](const ChildEntry& e) { return e.child.get() == child; });
    if (it != mChildren.end())
        mChildren.erase(it);
}

void SmartComponent::DeleteAllChildren()
{
    while (!mChildren.empty())
        mChildren.pop_back();
}

std::unique_ptr<SmartComponent> SmartComponent::DetachChild(const std::string& name, bool recursive, int counter)
{
    SmartComponent* found = FindChild(name, recursive, counter);
    if (found == nullptr)
        return nullptr;
    auto* owner = dynamic_cast<SmartComponent*>(found->getParentComponent());
    std::unique_ptr<SmartComponent> child;
    // The owner is normally the JUCE parent; a child re-parented by hand is searched for.
    for (SmartComponent* candidate : { owner, this })
    {
        if (candidate == nullptr)
            continue;
        const auto it = std::find_if(candidate->mChildren.begin(), candidate->mChildren.end(),
                                     [&](const ChildEntry& e) { return e.child.get() == found; });
        if (it != candidate->mChildren.end())
        {
            child = std::move(it->child);
            candidate->mChildren.erase(it);
            break;
        }
    }
    if (child == nullptr)
        return nullptr;
    if (auto* parent = child->getParentComponent())
        parent->removeChildComponent(child.get());
    return child;
}

SmartComponent* SmartComponent::FindChild(const std::string& name, bool recursive, int counter)
{
    for (const ChildEntry& entry : mChildren)
        if (entry.name == name)
            return entry.child.get();
    if (recursive)
        for (const ChildEntry& entry : mChildren)
        {
            if (SmartComponent* found = entry.child->FindChild(name, true, counter))
                return found;
            ++counter;
        }
    if (counter == 0)
        CLog::GetInstance()->LogMessage(kGuiCategory, CLog::kInfo, "Child ", name, " not found for component ",
                                        getName().toStdString(), " - recursive search : ", recursive ? 1 : 0);
    return nullptr;
}

SmartComponent* SmartComponent::GetRequiredChild(const std::string& name, bool recursive, const std::string& message)
{
    SmartComponent* child = FindChild(name, recursive, 0);
    if (child == nullptr)
        throw CException(message.empty() ? "[SmartComponent] Mandatory child " + name + " not found" : message,
                         "GetRequiredChild", 991);
    return child;
}

void SmartComponent::setVisible(bool shouldBeVisible)
{
    const bool wasVisible = isVisible();
    mVisibleRequested = shouldBeVisible;

    bool allowed = true;
    for (ISmartComponentListener* listener : mListeners)
        allowed = listener->onSmartComponentVisibilityRequested(this, shouldBeVisible) && allowed;

    if (allowed)
    {
        juce::Component::setVisible(shouldBeVisible);
        OnShowingChanged(isShowing());
        for (ChildEntry& entry : mChildren)
            entry.child->visibilityChanged();
    }

    Emit<void(int)>("VisibilityChanged", shouldBeVisible ? 1 : 0);
    if (shouldBeVisible)
    {
        Emit<void()>("IsVisible");
        if (!wasVisible)
            Emit<void()>("SwitchToVisible");
    }
    else
    {
        Emit<void()>("IsNotVisible");
        if (wasVisible)
            Emit<void()>("SwitchToNotVisible");
    }
}

void SmartComponent::ShowIfPositive(int value)
{
    if (value >= 1)
        Show();
    else
        Hide();
}

void SmartComponent::HideIfPositive(int value)
{
    if (value >= 1)
        Hide();
    else
        Show();
}

void SmartComponent::OnShowingChanged(bool showing)
{
    for (ISmartComponentListener* listener : mListeners)
        listener->onSmartComponentShowingChanged(this, showing);
    for (ChildEntry& entry : mChildren)
        if (entry.child->isVisible())
            entry.child->OnShowingChanged(showing);
    Emit<void(int)>("IsShown", showing ? 1 : 0);
}

const ODrawable& SmartComponent::CurrentDrawable() const
{
    if (IsDisabled())
        return mDisableDrawable;
    if (IsHovered())
        return mHoverDrawable;
    return *this;
}

ODrawable* SmartComponent::GetCurrentDrawable()
{
    return const_cast<ODrawable*>(&CurrentDrawable());
}

DrawableShape SmartComponent::GetCurrentShape() const
{
    return CurrentDrawable().BuildFillPath();
}

DrawableShape SmartComponent::GetCurrentInnerShape() const
{
    return CurrentDrawable().ODrawable::HitTestShape();
}

bool SmartComponent::IsHovered() const
{
    return mHovered || isMouseOver(false);
}

void SmartComponent::RepaintDrawable(IDrawable& changed)
{
    // Only the look on screen costs a repaint.
    ODrawable* current = GetCurrentDrawable();
    const bool shown = &changed == current || &changed == &current->GetBackground() ||
                       &changed == &current->GetBorder() || &changed == &current->GetTextPart() ||
                       &changed == &current->GetForeground() ||
                       std::any_of(mExtraDrawables.begin(), mExtraDrawables.end(),
                                   [&](const auto& d) { return d.get() == &changed; });
    if (!shown)
        return;
    const auto area = changed.GetEffectiveBounds().getSmallestIntegerContainer().getIntersection(getLocalBounds());
    if (area.getWidth() > 0 && area.getHeight() > 0)
        repaint(area);
}

bool SmartComponent::RegisterSignalImpl(const std::string& name)
{
    if (mSignalStore.CreateFromTable(*this, ComponentNames::kSignals, name))
        return true;
    return mSignalSlotListener != nullptr && mSignalSlotListener->onSmartComponentSignalRegistered(this, name);
}

bool SmartComponent::RegisterSlotImpl(const std::string& name)
{
    if (mSignalSlotListener != nullptr && mSignalSlotListener->onSmartComponentSlotRegistered(this, name))
        return true;
    return AttributeSlots::Register(
        *this, *this, [this] { return getName().toStdString(); }, name);
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
