#pragma once
// Images from encoded bytes. PNG is read here through libpng, its errors caught where they are
// raised: JUCE as built against the system's libpng jumps into a finished stack frame on the
// first error of a damaged file. Other formats go to JUCE's readers.

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace Orvessa::DuzeZeroduzOze::ImageDecoder {

// Images with more pixels than this are refused rather than decoded: no editor image is near it.
inline constexpr std::size_t kMaxPixels = std::size_t(1) << 26;

// The image the bytes hold, premultiplied ARGB for PNG; invalid when they hold none.
juce::Image Decode(const void* data, std::size_t size);

// The rest of the stream decoded.
juce::Image Decode(juce::InputStream& stream);

// The file decoded once and kept in JUCE's image cache under its path, as
// juce::ImageCache::getFromFile keeps it.
juce::Image LoadFile(const juce::File& file);

} // namespace Orvessa::DuzeZeroduzOze::ImageDecoder
