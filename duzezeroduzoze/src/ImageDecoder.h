#pragma once
// Images from encoded bytes, read here rather than by JUCE's readers, which fail on damaged
// files: PNG through libpng and JPEG through libjpeg with their errors caught where they are
// raised (JUCE as built against the system's libraries jumps into a finished stack frame, or
// returns from libjpeg's error handler and reads on), GIF through giflib (JUCE's reader reads
// before its buffer on every file). Other formats go to JUCE.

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
