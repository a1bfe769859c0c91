#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "duzezeroduzoze/src/BaseLookAndFeel.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"
#include "duzezeroduzoze/src/DeclarativeUI/AttributeSlots.h"

#include <algorithm>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

double SmartComponent::Fraction(float value, float extent)
{
    // A parent without that extent gives 0 rather than a value no placement can use.
    if (extent == 0.0f)
        return 0.0;
    return static_cast<double>(value / extent);
}

SmartComponent::SmartComponent(const std::string& name)
    : juce::Component(juce::String(name)),
      ODrawable(name),
      mHoverDrawable(name + " hover"),
      mDisableDrawable(name + " disable")
{
    SetRepaintHandler(this);
    SetTakesKeyboardFocus(false);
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
    entry.relativeX = Fraction(static_cast<float>(bounds.getX()), static_cast<float>(getWidth()));
    entry.relativeY = Fraction(static_cast<float>(bounds.getY()), static_cast<float>(getHeight()));
    entry.relativeW = Fraction(static_cast<float>(bounds.getWidth()), static_cast<float>(getWidth()));
    entry.relativeH = Fraction(static_cast<float>(bounds.getHeight()), static_cast<float>(getHeight()));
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

const AttributesMap& SmartComponent::GetAttributesMap() const
{
    static const AttributesMap map = [] {
        using S = SmartComponent;
        using M = AttributesMap;
        const auto self = [](const AttributesHolder& h) -> const S& { return M::Cast<S>(h); };
        const auto edit = [](AttributesHolder& h) -> S& { return M::Cast<S>(h); };
        const auto component = [](const AttributesHolder& h) -> const juce::Component& { return M::Cast<juce::Component>(h); };
        const AttributeValue noColour = juce::Colour(kNoColour);

        const M& drawableMap = ODrawable().GetAttributesMap();
        M m("smartcomponent", drawableMap);
        m.DefSubMap("hover-", &S::mHoverDrawable, drawableMap);
        m.DefSubMap("disable-", &S::mDisableDrawable, drawableMap);

        m.DefAccessors(
            "title", [self](const AttributesHolder& h) { return AttributeValue::Reference(self(h).GetTitle()); },
            [edit](AttributesHolder& h, const AttributeValue& v) {
                S& c = edit(h);
                const std::string& title = v.ToString();
                c.SetTitle(title);
                c.setName(juce::String(title));
            },
            std::string(), AttributeFlags::NotCopied);
        m.DefAccessors(
            "x", [component](const AttributesHolder& h) -> AttributeValue { return M::ToValue(component(h).getX()); },
            [edit](AttributesHolder& h, const AttributeValue& v) {
                S& c = edit(h);
                c.setBounds(M::FromValue<int>(v), c.getY(), c.getWidth(), c.getHeight());
            },
            M::ToValue(0));
        m.DefAccessors(
            "y", [component](const AttributesHolder& h) -> AttributeValue { return M::ToValue(component(h).getY()); },
            [edit](AttributesHolder& h, const AttributeValue& v) {
                S& c = edit(h);
                c.setBounds(c.getX(), M::FromValue<int>(v), c.getWidth(), c.getHeight());
            },
            M::ToValue(0));
        m.DefAccessors(
            "w", [component](const AttributesHolder& h) -> AttributeValue { return M::ToValue(component(h).getWidth()); },
            [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).SetWidth(M::FromValue<int>(v)); },
            M::ToValue(0));
        m.DefAccessors(
            "h", [component](const AttributesHolder& h) -> AttributeValue { return M::ToValue(component(h).getHeight()); },
            [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).SetHeight(M::FromValue<int>(v)); },
            M::ToValue(0));
        m.DefImage(kBgImage).DefImage(kBgImageHover).DefImage(kDisableBgImage);
        m.DefReadWrite("bg-image-margin-x", &S::mBgImageMarginX, 0.0f);
        m.DefReadWrite("bg-image-margin-y", &S::mBgImageMarginY, 0.0f);
        m.DefReadWrite("bg-image-corners", &S::mBgImageCorners, false);
        m.DefAccessors(
            "hover-color",
            [self](const AttributesHolder& h) -> AttributeValue {
                return self(h).mHoverDrawable.GetBackground().GetColour();
            },
            [edit](AttributesHolder& h, const AttributeValue& v) {
                S& c = edit(h);
                const juce::Colour colour = M::FromValue<juce::Colour>(v);
                const bool set = colour.getARGB() != kNoColour;
                if (set)
                    c.mHoverDrawable.GetBackground().SetColour(colour);
                else
                    c.mHoverDrawable.GetBackground().ClearColour();
                c.SetRepaintsOnMouseActivity(set);
            },
            noColour);
        m.DefAccessors(
            "disable", [self](const AttributesHolder& h) -> AttributeValue { return self(h).IsDisabled(); },
            [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).setEnabled(!M::FromValue<bool>(v)); },
            false);
        m.DefReadWrite("tooltip", &S::mTooltip, "");
        m.DefReadWrite("react-to-mouse-when-disabled", &S::mReactToMouseWhenDisabled, false);
        m.DefAccessors(
            "bg-disable-color",
            [self](const AttributesHolder& h) -> AttributeValue {
                return self(h).mDisableDrawable.GetBackground().GetColour();
            },
            [edit](AttributesHolder& h, const AttributeValue& v) {
                edit(h).mDisableDrawable.GetBackground().SetColour(M::FromValue<juce::Colour>(v));
            },
            noColour);
        m.DefAccessors(
            "text-disable-color",
            [self](const AttributesHolder& h) -> AttributeValue { return self(h).mDisableDrawable.GetTextColour(); },
            [edit](AttributesHolder& h, const AttributeValue& v) {
                edit(h).mDisableDrawable.SetTextColour(M::FromValue<juce::Colour>(v));
            },
            noColour);
        m.DefAccessors(
            "border-disable-color",
            [self](const AttributesHolder& h) -> AttributeValue {
                return self(h).mDisableDrawable.GetBorder().GetColour();
            },
            [edit](AttributesHolder& h, const AttributeValue& v) {
                edit(h).mDisableDrawable.GetBorder().SetColour(M::FromValue<juce::Colour>(v));
            },
            noColour);
        m.DefAccessors(
            "url", [self](const AttributesHolder& h) { return AttributeValue::Reference(self(h).mUrl); },
            [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).SetUrl(v.ToString()); }, std::string());
        m.DefReadWrite("tooltip-delay-ms", &S::mTooltipDelayMs, 350);
        m.DefReadWrite("check-bounds", &S::mCheckBounds, true);
        m.DefAccessors(
            "should-save-bounds",
            [self](const AttributesHolder& h) -> AttributeValue { return self(h).GetShouldSaveBounds(); },
            [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).SetShouldSaveBounds(M::FromValue<bool>(v)); },
            true);
        m.DefAccessors(
            "alpha-hit-test", [self](const AttributesHolder& h) -> AttributeValue { return !self(h).mHitTestByBounds; },
            [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).mHitTestByBounds = !M::FromValue<bool>(v); },
            true);
        m.DefReadWrite("alpha-hit-test-threshold", &S::mAlphaHitTestThreshold, 64.0f / 255.0f);
        // JUCE keeps both click flags in one call: each entry changes its own and keeps the other.
        const auto clickFlag = [&](std::string_view name, bool forChildren, bool declared) {
            m.DefAccessors(
                name,
                [component, forChildren](const AttributesHolder& h) -> AttributeValue {
                    bool flags[2] = { false, false };
                    component(h).getInterceptsMouseClicks(flags[0], flags[1]);
                    return flags[forChildren ? 1 : 0];
                },
                [edit, forChildren](AttributesHolder& h, const AttributeValue& v) {
                    S& c = edit(h);
                    bool flags[2] = { false, false };
                    c.getInterceptsMouseClicks(flags[0], flags[1]);
                    flags[forChildren ? 1 : 0] = M::FromValue<bool>(v);
                    c.setInterceptsMouseClicks(flags[0], flags[1]);
                },
                declared);
        };
        clickFlag("intercept-mouse", false, true);
        clickFlag("allow-click-on-children", true, false);
        m.DefAccessors(
            "hide", [self](const AttributesHolder& h) -> AttributeValue { return !self(h).isVisible(); },
            [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).HideIfPositive(M::FromValue<int>(v)); },
            false);
        m.DefAccessors(
            "is-resizing", [self](const AttributesHolder& h) -> AttributeValue { return self(h).mLayoutMode != 0; },
            [edit](AttributesHolder& h, const AttributeValue& v) {
                edit(h).mLayoutMode = M::FromValue<bool>(v) ? kLayoutResizing : kLayoutNone;
            },
            true);
        // Switching a scaled mode on selects it; switching it off changes nothing.
        const auto scaleMode = [&](std::string_view name, int32_t mode) {
            m.DefAccessors(
                name, [mode](const AttributesHolder& h) -> AttributeValue { return M::Cast<S>(h).mLayoutMode == mode; },
                [mode](AttributesHolder& h, const AttributeValue& v) {
                    if (M::FromValue<bool>(v))
                        M::Cast<S>(h).mLayoutMode = mode;
                },
                false);
        };
        scaleMode("using-scale", kLayoutScale);
        scaleMode("using-desktop-scale", kLayoutDesktopScale);
        m.DefAccessors(
            "save-buffer-to-image",
            [self](const AttributesHolder& h) -> AttributeValue {
                return self(h).getCachedComponentImage() != nullptr;
            },
            [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).setBufferedToImage(M::FromValue<bool>(v)); },
            false);
        m.DefAccessors(
            "is-opaque", [component](const AttributesHolder& h) -> AttributeValue { return component(h).isOpaque(); },
            [](AttributesHolder& h, const AttributeValue& v) {
                M::Cast<juce::Component>(h).setOpaque(M::FromValue<bool>(v));
            },
            false);
        // The two fit flags exclude each other: setting one clears the other.
        const auto fitFlag = [&](std::string_view name, bool S::*field, bool S::*other) {
            m.DefAccessors(
                name, [field](const AttributesHolder& h) -> AttributeValue { return M::Cast<S>(h).*field; },
                [field, other](AttributesHolder& h, const AttributeValue& v) {
                    S& c = M::Cast<S>(h);
                    c.*field = M::FromValue<bool>(v);
                    if (c.*field)
                        c.*other = false;
                },
                false);
        };
        fitFlag("fit-height-to-text", &S::mFitHeightToText, &S::mFitWidthToText);
        fitFlag("fit-width-to-text", &S::mFitWidthToText, &S::mFitHeightToText);
        m.DefReadWrite("padding-for-fit-to-text", &S::mPaddingForFitToText, 0);
        const auto flexField = [&](std::string_view name, int32_t S::*field, int32_t declared) {
            m.DefAccessors(
                name, [field](const AttributesHolder& h) -> AttributeValue { return M::ToValue(M::Cast<S>(h).*field); },
                [field](AttributesHolder& h, const AttributeValue& v) { M::Cast<S>(h).*field = M::FromValue<int>(v); },
                M::ToValue(declared));
        };
        flexField("flex", &S::mFlex, -1);
        flexField("flex-order", &S::mFlexOrder, 0);
        flexField("flex-margin-left", &S::mFlexMarginLeft, 0);
        flexField("flex-margin-right", &S::mFlexMarginRight, 0);
        flexField("flex-margin-top", &S::mFlexMarginTop, 0);
        flexField("flex-margin-bottom", &S::mFlexMarginBottom, 0);
        flexField("min-width", &S::mMinWidth, 0);
        flexField("max-width", &S::mMaxWidth, -1);
        flexField("min-height", &S::mMinHeight, 0);
        flexField("max-height", &S::mMaxHeight, -1);
        flexField("align-self", &S::mAlignSelf, 0);
        m.DefAccessors(
            "force-scale-resize", [self](const AttributesHolder& h) -> AttributeValue { return self(h).mForceScaleResize; },
            [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).mForceScaleResize = M::FromValue<bool>(v); },
            true);
        m.DefAccessors(
            "bring-to-front-on-click",
            [component](const AttributesHolder& h) -> AttributeValue { return component(h).isBroughtToFrontOnMouseClick(); },
            [](AttributesHolder& h, const AttributeValue& v) {
                M::Cast<juce::Component>(h).setBroughtToFrontOnMouseClick(M::FromValue<bool>(v));
            },
            false);
        m.DefAccessors(
            "juceRepaintOnMouseActivity",
            [self](const AttributesHolder& h) -> AttributeValue { return self(h).mRepaintsOnMouseActivity; },
            [edit](AttributesHolder& h, const AttributeValue& v) {
                edit(h).SetRepaintsOnMouseActivity(M::FromValue<bool>(v));
            },
            false);
        return m;
    }();
    return map;
}

std::string SmartComponent::GetImageAttributeValue(std::string_view attribute) const
{
    const auto it = mImageAttributes.find(std::string(attribute));
    return it != mImageAttributes.end() ? it->second : std::string();
}

bool SmartComponent::SetImageAttribute(const std::string& attribute, const std::string& image, bool /*flag*/)
{
    if (image.empty())
        return false;
    if (image == kNoImage)
    {
        mImageAttributes[attribute] = image;
        return true;
    }
    std::string resolved;
    if (!OrvessaImageManager::GetInstance()->GetImage(image, resolved))
        return false;
    mImageAttributes[attribute] = resolved;
    return true;
}

juce::Rectangle<int> SmartComponent::GetPaintBounds() const
{
    juce::Rectangle<int> r = getBounds();
    const auto& e = mExtendedPaintingBounds;
    if (e.getWidth() > 0 && e.getHeight() > 0)
    {
        const double w = getWidth(), h = getHeight();
        r = { getX() + static_cast<int>(w * e.getX()), getY() + static_cast<int>(h * e.getY()),
              static_cast<int>(w * e.getWidth()), static_cast<int>(h * e.getHeight()) };
    }
    if (mEffects != nullptr)
    {
        const juce::Rectangle<int> effects = mEffects->GetPaintingBounds(*this);
        r = r.isEmpty() ? effects : (effects.isEmpty() ? r : r.getUnion(effects));
    }
    return r;
}

void SmartComponent::RepaintPaintedArea()
{
    // A stock JUCE component repaints only inside itself: what effects draw beyond it is the parent's.
    const juce::Rectangle<int> area = GetPaintBounds();
    if (auto* parent = getParentComponent(); parent != nullptr && !getBounds().contains(area))
        parent->repaint(area);
    else
        repaint(area - getPosition());
}

void SmartComponent::SetRepaintsOnMouseActivity(bool repaint)
{
    mRepaintsOnMouseActivity = repaint;
    setRepaintsOnMouseActivity(repaint);
}

bool SmartComponent::RegisterSignalImpl(const std::string& name)
{
    if (mSignalStore.CreateFromTable(*this, ComponentNames::kSignals, name))
        return true;
    return mSignalSlotListener != nullptr && mSignalSlotListener->onSmartComponentSignalRegistered(this, name);
}

bool SmartComponent::RegisterSlotImpl(const std::string& name)
{
    if (RegisterBuiltInSlot(name))
        return true;
    if (mSignalSlotListener != nullptr && mSignalSlotListener->onSmartComponentSlotRegistered(this, name))
        return true;
    return AttributeSlots::Register(
        *this, *this, [this] { return getName().toStdString(); }, name);
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
