#pragma once
// Soft shadows of an outline painted into a juce::Graphics: exact for any path (a blurred mask),
// approximated with gradient fills for rectangles and ellipses; cast outside the outline or
// painted inside it.

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace Orvessa::DuzeZeroduzOze {

struct ShadowParams
{
    juce::Colour colour;
    // Blur radius in pixels of the target context, display scale already applied.
    int radius = 0;
    juce::Point<int> offset;
};

void RenderBlurredShadow(const ShadowParams& params, juce::Graphics& g, const juce::Path& path, bool inner);
void RenderRectangleShadow(const ShadowParams& params, juce::Graphics& g, const juce::Rectangle<float>& rect, bool inner);
void RenderEllipseShadow(const ShadowParams& params, juce::Graphics& g, const juce::Rectangle<float>& box, bool inner);

// Blurs a single-channel image in place with a triangular (stack) kernel of the radius, edge
// pixels repeated: a horizontal pass, then a vertical one.
void StackBlurSingleChannel(juce::Image& image, int radius);

// The smallest whole-pixel rectangle around `area`, or nothing when it is not finite or too
// large for integer pixel coordinates.
std::optional<juce::Rectangle<int>> PixelContainer(const juce::Rectangle<float>& area);

} // namespace Orvessa::DuzeZeroduzOze
