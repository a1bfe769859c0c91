// How a component places its owned children when it is resized, turns, fits its text and image,
// and answers geometry questions.

#include "duzezeroduzoze/src/BaseLookAndFeel.h"
#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"

#include <climits>
#include <cmath>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

namespace {

// ⌊v + 0.5⌋ truncated towards zero, as the placement rounds every coordinate.
int Placed(double v)
{
    return static_cast<int>(v + 0.5);
}

} // namespace

void SmartComponent::LayoutChildren()
{
    const double width = getWidth(), height = getHeight();
    const float scale = GetScale();
    const OrvessaContext* context = FindContext();
    const double desktopHalf = 0.5 * (context != nullptr ? context->mDesktopScale : 1.0f);
    for (ChildEntry& entry : mChildren)
    {
        SmartComponent& child = *entry.child;
        switch (child.mLayoutMode)
        {
            case kLayoutResizing:
                child.setBounds(Placed(entry.relativeX * width), Placed(entry.relativeY * height),
                                Placed(entry.relativeW * width), Placed(entry.relativeH * height));
                break;
            case kLayoutScale:
            case kLayoutDesktopScale:
            {
                const double f = child.mLayoutMode == kLayoutScale ? static_cast<double>(scale) : desktopHalf;
                child.setBounds(Placed(entry.baseX * f), Placed(entry.baseY * f), Placed(entry.baseW * f),
                                Placed(entry.baseH * f));
                break;
            }
            default:
                break;
        }
    }
    UpdateDrawableBounds();
    SetRotation(mRotate);
    if (mOwnLookAndFeel != nullptr)
        mOwnLookAndFeel->SetPopupMenuFontScale(scale);
    Emit<void(int)>("HeightChanged", getHeight());
    Emit<void(int)>("WidthChanged", getWidth());
}

void SmartComponent::LayoutChildrenRecursive()
{
    for (ChildEntry& entry : mChildren)
        entry.child->LayoutChildrenRecursive();
}

void SmartComponent::UpdateDrawableBounds()
{
    const juce::Rectangle<float> area(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    // Bounds alone would stay the normal drawable's own: the hover and disabled drawables find
    // theirs through the area they inherit from it.
    SetArea(area);
    SetBounds(area);
    for (const auto& drawable : mExtraDrawables)
        drawable->SetBounds(area);
}

juce::Rectangle<int> SmartComponent::GetScaledBounds() const
{
    return getBounds().toFloat().transformedBy(juce::AffineTransform::scale(GetScale())).getSmallestIntegerContainer();
}

int SmartComponent::GetMaxHeightOnScreen() const
{
    const juce::Point<int> corner = localPointToGlobal(juce::Point<int>());
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.totalArea.contains(corner))
            return display.userArea.getHeight() - getY();
    return INT_MAX;
}

bool SmartComponent::GetImageSize(const std::string& name, int& width, int& height) const
{
    const std::string image = GetImageAttributeValue(name);
    if (image.empty() || image == kNoImage)
        return false;
    auto* images = OrvessaImageManager::GetInstance();
    const std::string full = images->GetImagePath(image);
    // A loaded image answers; otherwise only the file's header is read.
    if (const auto cached = images->GetImages().find(full);
        cached != images->GetImages().end() && cached->second.image.isValid())
    {
        width = cached->second.image.getWidth();
        height = cached->second.image.getHeight();
        return true;
    }
    const auto size = OrvessaImageManager::ReadImageFileHeader(full);
    if (!size.has_value())
        return false;
    width = size->first;
    height = size->second;
    return true;
}

void SmartComponent::SetSizeFromImage(const std::string& name)
{
    int width = 0, height = 0;
    if (GetImageSize(name, width, height))
        setBounds(getX(), getY(), getWidth() > 0 ? getWidth() : width, getHeight() > 0 ? getHeight() : height);
}

void SmartComponent::resized()
{
    const juce::Component::SafePointer<SmartComponent> self(this);
    LayoutChildren();
    if (self != nullptr)
        ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentResized(this); });
}

void SmartComponent::moved()
{
    ForEachListener([&](ISmartComponentListener& l) { l.onSmartComponentMoved(this); });
}

void SmartComponent::SetRotation(float degrees)
{
    mRotate = degrees;
    if (degrees != 0.0f)
    {
        const float cx = static_cast<float>(getX() + getWidth() / 2);
        const float cy = static_cast<float>(getY() + getHeight() / 2);
        setTransform(juce::AffineTransform::rotation(degrees * 0.017453294f, cx, cy));
    }
    else if (isTransformed())
        setTransform({});
}

void SmartComponent::UpdateEntryIn(const juce::Rectangle<int>& bounds)
{
    auto* parent = findParentComponentOfClass<SmartComponent>();
    if (parent == nullptr || parent->mChildren.empty())
        return;
    // The parent's drawable is kept at the parent's size (UpdateDrawableBounds).
    const juce::Rectangle<float> area = parent->getLocalBounds().toFloat();
    const float scale = parent->GetScale();
    for (ChildEntry& entry : parent->mChildren)
    {
        if (entry.child.get() != this)
            continue;
        const juce::Rectangle<float> b = bounds.toFloat();
        entry.relativeX = Fraction(b.getX(), area.getWidth());
        entry.relativeY = Fraction(b.getY(), area.getHeight());
        entry.relativeW = Fraction(b.getWidth(), area.getWidth());
        entry.relativeH = Fraction(b.getHeight(), area.getHeight());
        entry.baseX = Fraction(b.getX(), scale);
        entry.baseY = Fraction(b.getY(), scale);
        entry.baseW = Fraction(b.getWidth(), scale);
        entry.baseH = Fraction(b.getHeight(), scale);
    }
}

void SmartComponent::UpdateChildEntryGeometry()
{
    UpdateEntryIn(getBounds());
}

void SmartComponent::FitWidthToText()
{
    const TextDrawable& text = GetTextPart();
    const int width = static_cast<int>(std::ceil(text.GetFont().getStringWidthFloat(" " + text.GetText() + " ")))
                      + 2 * mPaddingForFitToText;
    UpdateEntryIn(getBounds().withWidth(width));
    SetWidth(width);
}

void SmartComponent::FitHeightToText(const std::string& text, int extra)
{
    const TextDrawable& part = GetTextPart();
    const float needed = text.empty() ? part.GetFont().getHeight() : part.GetTextBounds(text, false).getHeight();
    // The entry keeps the padded height too, so the parent's next layout keeps what is shown.
    const int height = extra + static_cast<int>(std::ceil(needed)) + 2 * mPaddingForFitToText;
    UpdateEntryIn(getBounds().withHeight(height));
    SetHeight(height);
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
