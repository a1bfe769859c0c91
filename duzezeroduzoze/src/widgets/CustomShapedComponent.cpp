#include "duzezeroduzoze/src/widgets/CustomShapedComponent.h"

#include "basictools/CException.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include <cfloat>
#include <cmath>

namespace Orvessa::DuzeZeroduzOze {

namespace {

constexpr const char* kSource = "duzezeroduzoze/src/widgets/CustomShapedComponent";

// The unit step along the one axis on which `to` lies from `from`; none for a diagonal or a
// repeated point.
std::optional<juce::Point<float>> AxisStep(juce::Point<float> from, juce::Point<float> to)
{
    const juce::Point<float> d = to - from;
    if (d.x != 0.0f && d.y == 0.0f)
        return juce::Point<float>(d.x > 0 ? 1.0f : -1.0f, 0.0f);
    if (d.y != 0.0f && d.x == 0.0f)
        return juce::Point<float>(0.0f, d.y > 0 ? 1.0f : -1.0f);
    return std::nullopt;
}

} // namespace

CustomShapedComponent::CustomShapedComponent(const std::string& name, std::vector<juce::Point<float>> points,
                                             bool closed, bool cubicCorners, int32_t endCapStyle)
    : SmartComponent(name)
    , mPoints(std::move(points))
    , mClosed(closed)
    , mCubicCorners(cubicCorners)
    , mEndCapStyle(endCapStyle)
{
    mUnitPath.setUsingNonZeroWinding(true);
    mPath.setUsingNonZeroWinding(true);
}

std::vector<juce::Point<float>> CustomShapedComponent::ReadPoints(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    std::vector<juce::Point<float>> points;
    for (const XmlNode* point = node->first_node("point"); point != nullptr; point = point->next_sibling("point"))
    {
        const float x = XMLUtils::GetRequiredBoundedAttribute<float>("x", point, nullptr, shared.mNumberConstants,
                                                                     FLT_MAX, "point");
        const float y = XMLUtils::GetRequiredBoundedAttribute<float>("y", point, nullptr, shared.mNumberConstants,
                                                                     FLT_MAX, "point");
        points.emplace_back(x, y);
    }
    return points;
}

std::unique_ptr<CustomShapedComponent> CustomShapedComponent::Create(const XmlNode* node, const std::string& name,
                                                                     DeclarativeUI::SShared& shared)
{
    const XmlNode* style = UIBuilderUtils::GetStyleNode(node, shared);
    const bool closed = XMLUtils::GetAttributeBool("closed-shape", node, style, true, shared.mNumberConstants);
    std::vector<juce::Point<float>> points = ReadPoints(node, shared);
    if (points.size() < 2 || (closed && points.size() < 3))
        throw CException("CustomShapedComponent " + name + " needs at least 2 points to be drawn, 3 points if closed",
                         kSource, __LINE__);
    int32_t endCap = kButt;
    if (!closed)
    {
        const std::string value = XMLUtils::GetAttributeString("end-cap-style", node, style, "");
        if (value == "square")
            endCap = kSquare;
        else if (value == "rounded")
            endCap = kRounded;
        else if (!value.empty() && value != "butt")
            throw CException("CustomShapedComponent " + name + " has invalid end-cap-style : " + value, kSource, __LINE__);
    }
    const bool cubic = XMLUtils::GetAttributeBool("cubic-rounded-corners", node, style, false, shared.mNumberConstants);
    return std::make_unique<CustomShapedComponent>(name, std::move(points), closed, cubic, endCap);
}

float CustomShapedComponent::CornerRadius() const
{
    return GetCornerSize();
}

float CustomShapedComponent::BorderThickness() const
{
    return IsBorderEnabled() ? mBorder.GetThickness() : 0.0f;
}

juce::PathStrokeType CustomShapedComponent::StrokeType(float width) const
{
    const auto cap = mEndCapStyle == kSquare    ? juce::PathStrokeType::square
                     : mEndCapStyle == kRounded ? juce::PathStrokeType::rounded
                                                : juce::PathStrokeType::butt;
    return juce::PathStrokeType(width, juce::PathStrokeType::mitered, cap);
}

void CustomShapedComponent::UpdateAfterChildrenLoading()
{
    mUnitPath.clear();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (w > 0 && h > 0 && !mPoints.empty())
    {
        const auto unit = [w, h](juce::Point<float> p) { return juce::Point<float>(p.x / w, p.y / h); };
        const float r = CornerRadius();
        const size_t n = mPoints.size();
        if (r <= 0.0f || !mCubicCorners)
        {
            mUnitPath.startNewSubPath(unit(mPoints[0]));
            for (size_t i = 1; i < n; ++i)
                mUnitPath.lineTo(unit(mPoints[i]));
        }
        else
        {
            for (size_t i = 0; i < n; ++i)
            {
                const juce::Point<float> p = mPoints[i];
                const auto a = AxisStep(p, mPoints[(i + n - 1) % n]);
                const auto b = AxisStep(p, mPoints[(i + 1) % n]);
                // Only a right-angle turn between axis neighbours gets a corner; anything else
                // keeps its sharp point.
                const bool corner = a && b && a->x * b->x + a->y * b->y == 0.0f;
                const bool plain = !corner || (!mClosed && (i == 0 || i + 1 == n));
                const juce::Point<float> from = plain ? p : p + *a * r;
                if (i == 0)
                    mUnitPath.startNewSubPath(unit(from));
                else
                    mUnitPath.lineTo(unit(from));
                if (!plain)
                    mUnitPath.cubicTo(unit(p + *a * (0.45f * r)), unit(p + *b * (0.45f * r)), unit(p + *b * r));
            }
        }
        if (mClosed)
            mUnitPath.closeSubPath();
    }
    LayoutChildren();
}

void CustomShapedComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    mPath.clear();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (w > 0 && h > 0)
    {
        mPath = mUnitPath;
        mPath.applyTransform(juce::AffineTransform::scale(w, h));
        if (const float r = CornerRadius(); r > 0.0f && !mCubicCorners)
            mPath = mPath.createPathWithRoundedCorners(r);
        mPath.setUsingNonZeroWinding(true);
    }
    repaint();
}

void CustomShapedComponent::PaintComponent(juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state(g);
    const juce::Rectangle<float> all = getLocalBounds().toFloat();
    if (mClosed)
    {
        g.reduceClipRegion(mPath);
        if (const juce::Colour c = mBackground.GetColour(); c.getAlpha() != 0)
        {
            g.setColour(c);
            g.fillRect(all);
        }
    }
    if (const juce::Colour c = mBorder.GetColour(); c.getAlpha() != 0)
    {
        const float t = BorderThickness();
        const float w = t > 0.0f ? std::max(t, 0.1f) : 0.0f;
        g.setColour(c);
        g.strokePath(mPath, StrokeType(w * (mClosed ? 2.0f : 1.0f)));
    }
    DrawTextPart(g);
    if (mClosed)
    {
        if (const juce::Colour c = mForeground.GetColour(); c.getAlpha() != 0)
        {
            g.setColour(c);
            g.fillRect(all);
        }
    }
}

DrawableShape CustomShapedComponent::GetDropShadowShape() const
{
    DrawableShape shape;
    if (mClosed)
        shape.path = mPath;
    else if (const float t = BorderThickness(); t > 0.0f)
        StrokeType(std::max(t, 0.1f)).createStrokedPath(shape.path, mPath);
    else
        return shape;
    shape.kind = DrawableShape::Kind::Path;
    shape.rect = shape.path.getBounds();
    return shape;
}

DrawableShape CustomShapedComponent::GetInnerShadowShape() const
{
    if (!mClosed)
        return {};
    return ODrawable::HitTestShape();
}

bool CustomShapedComponent::hitTest(int x, int y)
{
    const DrawableShape shape = GetInnerShadowShape();
    return shape.kind == DrawableShape::Kind::Path && shape.path.contains(static_cast<float>(x) + 0.5f,
                                                                           static_cast<float>(y) + 0.5f);
}

} // namespace Orvessa::DuzeZeroduzOze
