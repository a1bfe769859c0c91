#include "duzezeroduzoze/src/graphics/BlurredShadow.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

namespace {

// The blur cannot reach further than this; a larger radius blurs like it.
constexpr int kMaxBlurRadius = 254;
// Pixel coordinates beyond this are refused rather than converted (far beyond any screen).
constexpr float kCoordinateLimit = 1 << 28;

juce::Colour WithAlphaTimes(juce::Colour colour, double factor)
{
    const double alpha = std::min(255.0, std::round(colour.getAlpha() * factor));
    return colour.withAlpha(static_cast<juce::uint8>(alpha));
}

// The add-colour rule of gradients: a position at or below 0 replaces the first colour point.
void AddStop(juce::ColourGradient& gradient, double position, juce::Colour colour)
{
    if (position <= 0.0)
    {
        gradient.setColour(0, colour);
        return;
    }
    gradient.addColour(std::min(1.0, position), colour);
}

// Full colour at position 0 fading quadratically to nothing at 1.
juce::ColourGradient RectangleRamp(juce::Colour colour, juce::Point<float> full, juce::Point<float> none, bool radial)
{
    juce::ColourGradient ramp(colour, full, colour.withAlpha(static_cast<juce::uint8>(0)), none, radial);
    for (int i = 0; i < 10; ++i)
    {
        const double k = 0.05 + 0.1 * i;
        AddStop(ramp, 1.0 - k, WithAlphaTimes(colour, k * k));
    }
    return ramp;
}

// A rectangle that may carry negative sizes, cut from its sides the way the approximation needs.
struct Section
{
    float x, y, w, h;

    Section RemoveFromTop(float amount)
    {
        const Section s { x, y, w, std::min(amount, h) };
        y += s.h;
        h -= s.h;
        return s;
    }
    Section RemoveFromBottom(float amount)
    {
        const float a = std::min(amount, h);
        const Section s { x, y + h - a, w, a };
        h -= a;
        return s;
    }
    Section RemoveFromLeft(float amount)
    {
        const Section s { x, y, std::min(amount, w), h };
        x += s.w;
        w -= s.w;
        return s;
    }
    Section RemoveFromRight(float amount)
    {
        const float a = std::min(amount, w);
        const Section s { x + w - a, y, a, h };
        w -= a;
        return s;
    }
    juce::Point<float> At(float rx, float ry) const { return { x + rx * w, y + ry * h }; }
    // The same pixels with positive sizes.
    juce::Rectangle<float> Area() const
    {
        return { w < 0 ? x + w : x, h < 0 ? y + h : y, std::abs(w), std::abs(h) };
    }
};

Section ShrunkAndMoved(const juce::Rectangle<float>& r, float by, juce::Point<int> offset)
{
    return { r.getX() + by + static_cast<float>(offset.x), r.getY() + by + static_cast<float>(offset.y),
             std::max(0.0f, r.getWidth() - 2 * by), std::max(0.0f, r.getHeight() - 2 * by) };
}

Section Grown(const Section& r, float by)
{
    return { r.x - by, r.y - by, std::max(0.0f, r.w + 2 * by), std::max(0.0f, r.h + 2 * by) };
}

juce::Rectangle<int> RoundedEach(const juce::Rectangle<float>& r)
{
    return { juce::roundToInt(r.getX()), juce::roundToInt(r.getY()), juce::roundToInt(r.getWidth()),
             juce::roundToInt(r.getHeight()) };
}

// Restricts the clip to the rectangle minus the shape: a cast shadow never darkens the inside
// of its own outline.
void ClipOutside(juce::Graphics& g, const juce::Rectangle<float>& around, const juce::Path& shape)
{
    juce::Path region;
    region.addRectangle(around);
    region.addPath(shape);
    region.setUsingNonZeroWinding(false);
    g.reduceClipRegion(region);
}

bool Finite(const juce::Rectangle<float>& r)
{
    return std::abs(r.getX()) < kCoordinateLimit && std::abs(r.getY()) < kCoordinateLimit
           && std::abs(r.getWidth()) < kCoordinateLimit && std::abs(r.getHeight()) < kCoordinateLimit;
}

// One line of the blur: the triangle of weights r+1-|i| is two boxes of r+1 samples in a row.
void BlurLine(juce::uint8* data, int count, int step, int r, std::vector<int64_t>& line, std::vector<int64_t>& boxes)
{
    // line[j] holds the sample j - r (edges repeated), prefix-summed.
    const int extended = count + 2 * r;
    line.assign(static_cast<size_t>(extended) + 1, 0);
    for (int j = 0; j < extended; ++j)
    {
        const int source = std::clamp(j - r, 0, count - 1);
        line[static_cast<size_t>(j) + 1] = line[static_cast<size_t>(j)] + data[source * step];
    }
    // boxes[j] = sum of samples j - r .. j (one box), for j from -r to count-1, prefix-summed.
    const int boxCount = count + r;
    boxes.assign(static_cast<size_t>(boxCount) + 1, 0);
    for (int b = 0; b < boxCount; ++b)
    {
        // Samples (b - r) - r .. (b - r) ... shifted: box b covers extended indices b .. b + r.
        const int64_t box = line[static_cast<size_t>(b + r) + 1] - line[static_cast<size_t>(b)];
        boxes[static_cast<size_t>(b) + 1] = boxes[static_cast<size_t>(b)] + box;
    }
    const int64_t divisor = static_cast<int64_t>(r + 1) * (r + 1);
    for (int i = 0; i < count; ++i)
    {
        // Output i sums the boxes that start at extended indices i .. i + r.
        const int64_t sum = boxes[static_cast<size_t>(i + r) + 1] - boxes[static_cast<size_t>(i)];
        data[i * step] = static_cast<juce::uint8>((sum + divisor / 2) / divisor);
    }
}

} // namespace

std::optional<juce::Rectangle<int>> PixelContainer(const juce::Rectangle<float>& area)
{
    if (!Finite(area))
        return std::nullopt;
    return area.getSmallestIntegerContainer();
}

void StackBlurSingleChannel(juce::Image& image, int radius)
{
    const int r = std::clamp(radius, 2, kMaxBlurRadius);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    std::vector<int64_t> line, boxes;
    for (int y = 0; y < pixels.height; ++y)
        BlurLine(pixels.getLinePointer(y), pixels.width, pixels.pixelStride, r, line, boxes);
    for (int x = 0; x < pixels.width; ++x)
        BlurLine(pixels.getPixelPointer(x, 0), pixels.height, pixels.lineStride, r, line, boxes);
}

void RenderBlurredShadow(const ShadowParams& params, juce::Graphics& g, const juce::Path& path, bool inner)
{
    const auto shape = PixelContainer(path.getBounds());
    const auto clip = PixelContainer(g.getClipBounds().toFloat());
    const auto inRange = [](int v) { return v > -kCoordinateLimit && v < kCoordinateLimit; };
    if (!shape || !clip || !inRange(params.offset.x) || !inRange(params.offset.y))
        return;
    // Content further from the clip than the blur reaches cannot show: the growth stops there.
    const int grow = std::clamp(params.radius, 0, kMaxBlurRadius) + 1;
    juce::Rectangle<int> mask = shape->translated(params.offset.x, params.offset.y).expanded(grow).getIntersection(clip->expanded(grow));
    if (inner && !shape->isEmpty())
        mask = mask.isEmpty() ? *shape : mask.getUnion(*shape);
    if (mask.getWidth() < 3 || mask.getHeight() < 3)
        return;

    juce::Image image(juce::Image::SingleChannel, mask.getWidth(), mask.getHeight(), true);
    {
        juce::Graphics mg(image);
        mg.setColour(juce::Colours::white);
        juce::Path moved(path);
        moved.applyTransform(juce::AffineTransform::translation(static_cast<float>(params.offset.x - mask.getX()),
                                                                static_cast<float>(params.offset.y - mask.getY())));
        if (inner)
        {
            juce::Path outside;
            outside.addRectangle(0.0f, 0.0f, static_cast<float>(mask.getWidth()), static_cast<float>(mask.getHeight()));
            outside.addPath(moved);
            outside.setUsingNonZeroWinding(false);
            mg.fillPath(outside);
        }
        else
            mg.fillPath(moved);
    }
    StackBlurSingleChannel(image, params.radius);

    juce::Graphics::ScopedSaveState state(g);
    g.setColour(params.colour);
    if (inner)
        g.reduceClipRegion(path);
    else
        ClipOutside(g, mask.toFloat(), path);
    g.drawImageAt(image, mask.getX(), mask.getY(), true);
}

void RenderRectangleShadow(const ShadowParams& params, juce::Graphics& g, const juce::Rectangle<float>& rect, bool inner)
{
    if (!Finite(rect) || params.radius > kCoordinateLimit || params.radius < -kCoordinateLimit)
        return;
    const float R = static_cast<float>(inner ? -params.radius : params.radius);
    juce::Graphics::ScopedSaveState state(g);
    const juce::Rectangle<int> target = RoundedEach(rect);
    if (inner)
        g.reduceClipRegion(target);
    else
        g.excludeClipRegion(target);

    const Section A = ShrunkAndMoved(rect, R / 2, params.offset);
    const float E = 1.5f * R;
    Section rest = Grown(A, E);
    Section top = rest.RemoveFromTop(E);
    Section bottom = rest.RemoveFromBottom(E);
    const Section topLeft = top.RemoveFromLeft(E);
    const Section topRight = top.RemoveFromRight(E);
    const Section bottomLeft = bottom.RemoveFromLeft(E);
    const Section bottomRight = bottom.RemoveFromRight(E);
    const Section left = rest.RemoveFromLeft(E);
    const Section right = rest.RemoveFromRight(E);

    struct Fill
    {
        const Section& section;
        bool radial;
        float x1, y1, x2, y2;
    };
    const Fill fills[] = {
        { topLeft, true, 1, 1, 0, 1 },  { topRight, true, 0, 1, 1, 1 },    { top, false, 0, 1, 0, 0 },
        { bottomLeft, true, 1, 0, 0, 0 }, { bottomRight, true, 0, 0, 1, 0 }, { bottom, false, 0, 0, 0, 1 },
        { left, false, 1, 0, 0, 0 },    { right, false, 0, 0, 1, 0 },
    };
    for (const Fill& f : fills)
    {
        const juce::Rectangle<float> area = f.section.Area();
        if (area.isEmpty())
            continue;
        g.setGradientFill(RectangleRamp(params.colour, f.section.At(f.x1, f.y1), f.section.At(f.x2, f.y2), f.radial));
        g.fillRect(area);
    }

    g.setColour(params.colour);
    if (inner)
    {
        g.excludeClipRegion(RoundedEach(rest.Area()));
        g.fillRect(rect);
    }
    else
        g.fillRect(A.Area());
}

void RenderEllipseShadow(const ShadowParams& params, juce::Graphics& g, const juce::Rectangle<float>& box, bool inner)
{
    if (!Finite(box) || params.radius <= 0 || params.radius > kCoordinateLimit)
        return;
    const float R = static_cast<float>(inner ? -params.radius : params.radius);
    const Section A = ShrunkAndMoved(box, R / 2, params.offset);
    const Section O = Grown(A, 1.5f * R);
    const juce::Rectangle<float> B = (inner ? A : O).Area();
    if (B.isEmpty())
        return;
    const double F = 3.0 * params.radius / B.getWidth();
    const juce::Colour none = params.colour.withAlpha(static_cast<juce::uint8>(0));
    const juce::Point<float> centre = B.getCentre();
    const juce::Point<float> edge(centre.x, B.getBottom());
    juce::ColourGradient ramp = inner ? juce::ColourGradient(none, centre, params.colour, edge, true)
                                      : juce::ColourGradient(params.colour, centre, none, edge, true);
    for (int i = 0; i < 10; ++i)
    {
        const double k = 0.05 + 0.1 * i;
        AddStop(ramp, 1.0 - k * F, WithAlphaTimes(params.colour, inner ? 1.0 - k * k : k * k));
    }
    AddStop(ramp, 1.0 - F, inner ? none : params.colour);

    juce::Graphics::ScopedSaveState state(g);
    juce::Path ellipse;
    ellipse.addEllipse(box);
    if (inner)
        g.reduceClipRegion(ellipse);
    else
        ClipOutside(g, O.Area(), ellipse);
    g.setGradientFill(ramp);
    g.fillRect(inner ? box : O.Area());
}

} // namespace Orvessa::DuzeZeroduzOze
