#include "duzezeroduzoze/src/ImageDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace Orvessa::DuzeZeroduzOze::ImageDecoder {

namespace {

// As JUCE's PNG reader would claim them: by "PNG" after any first byte. libpng checks the rest.
bool IsPng(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    return size >= 4 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

struct PngInput
{
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (count > input->size - input->position)
        png_error(png, "truncated");
    std::memcpy(out, input->data + input->position, count);
    input->position += count;
}

// Quiet: a damaged file is reported by the image manager, not by libpng on stderr.
void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// libpng leaves an error through longjmp back to the setjmp of the reading step it happened in.
// Each step below therefore holds only plain values, and the C++ objects live in the caller.

bool ReadPngHeader(png_structp png, png_infop info, PngInput* input, png_uint_32* width, png_uint_32* height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, input, ReadPngBytes);
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // JUCE's ARGB pixels lie in memory as B, G, R, A on this little-endian machine.
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == std::size_t(*width) * 4;
}

bool ReadPngRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

juce::Image DecodePng(const void* data, std::size_t size)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    PngInput input { static_cast<const unsigned char*>(data), size, 0 };
    png_uint_32 width = 0, height = 0;
    juce::Image image;
    if (info != nullptr && ReadPngHeader(png, info, &input, &width, &height) && width > 0 && height > 0
        && std::size_t(width) * height <= kMaxPixels)
    {
        image = juce::Image(juce::Image::ARGB, static_cast<int>(width), static_cast<int>(height), false);
        bool read = false;
        {
            const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);
            std::vector<png_bytep> rows(height);
            for (png_uint_32 y = 0; y < height; ++y)
                rows[y] = bitmap.getLinePointer(static_cast<int>(y));
            read = bitmap.pixelStride == 4 && ReadPngRows(png, rows.data());
            for (int y = 0; read && y < bitmap.height; ++y)
                for (int x = 0; x < bitmap.width; ++x)
                    reinterpret_cast<juce::PixelARGB*>(bitmap.getPixelPointer(x, y))->premultiply();
        }
        if (!read)
            image = {};
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    return image;
}

} // namespace

juce::Image Decode(const void* data, std::size_t size)
{
    if (IsPng(data, size))
        return DecodePng(data, size);
    return juce::ImageFileFormat::loadFrom(data, size);
}

juce::Image Decode(juce::InputStream& stream)
{
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock(bytes);
    return Decode(bytes.getData(), bytes.getSize());
}

juce::Image LoadFile(const juce::File& file)
{
    const juce::int64 hash = file.hashCode64();
    juce::Image image = juce::ImageCache::getFromHashCode(hash);
    if (image.isValid())
        return image;
    juce::FileInputStream stream(file);
    if (stream.openedOk())
    {
        image = Decode(stream);
        juce::ImageCache::addImageToCache(image, hash);
    }
    return image;
}

} // namespace Orvessa::DuzeZeroduzOze::ImageDecoder
