#pragma once
// A component whose outline is a polygon read point by point from its element: closed (filled,
// with a border inside) or open (a stroked line with end caps), with optional rounded corners.
// The outline scales with the component and is the shape its shadows and hit test follow.

#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

class CustomShapedComponent : public DeclarativeUI::SmartComponent
{
public:
    // Stroke end caps, as the graphics library numbers them.
    static constexpr int32_t kButt = 0;
    static constexpr int32_t kSquare = 1;
    static constexpr int32_t kRounded = 2;

    CustomShapedComponent(const std::string& name, std::vector<juce::Point<float>> points, bool closed,
                          bool cubicCorners, int32_t endCapStyle);

    // Reads "closed-shape", the "point" children, "end-cap-style" (open shapes only) and
    // "cubic-rounded-corners"; throws CException when the element cannot make a shape.
    static std::unique_ptr<CustomShapedComponent> Create(const XmlNode* node, const std::string& name,
                                                         DeclarativeUI::SShared& shared);
    // The vertices of the element's "point" children, in document order.
    static std::vector<juce::Point<float>> ReadPoints(const XmlNode* node, DeclarativeUI::SShared& shared);

    // Builds the outline in fractions of the current size, then lays out.
    virtual void UpdateAfterChildrenLoading();
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    DrawableShape GetDropShadowShape() const override;
    DrawableShape GetInnerShadowShape() const override;
    DrawableShape GetShapePath() const override { return GetDropShadowShape(); }
    DrawableShape HitTestShape() const override { return GetInnerShadowShape(); }
    bool hitTest(int x, int y) override;

    const std::vector<juce::Point<float>>& GetPoints() const { return mPoints; }
    const juce::Path& GetPath() const { return mPath; }

private:
    // The corner radius and border thickness at the display scale.
    float CornerRadius() const;
    float BorderThickness() const;
    juce::PathStrokeType StrokeType(float width) const;

    std::vector<juce::Point<float>> mPoints;
    juce::Path mUnitPath;
    juce::Path mPath;
    bool mClosed = true;
    bool mCubicCorners = false;
    int32_t mEndCapStyle = kButt;
};

} // namespace Orvessa::DuzeZeroduzOze
