#include "duzezeroduzoze/src/ImageDecoder.h"

#include <gif_lib.h>
#include <png.h>
// jpeglib.h needs the standard C declarations before it.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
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

struct MemoryInput
{
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count)
{
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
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

bool ReadPngHeader(png_structp png, png_infop info, MemoryInput* input, png_uint_32* width, png_uint_32* height)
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
    MemoryInput input { static_cast<const unsigned char*>(data), size, 0 };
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

bool IsJpeg(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    return size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg must not return from its error handler (JUCE's does, and reads on in a broken state).
[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegMessage(j_common_ptr) {}

// As with libpng, each step that libjpeg may leave holds only plain values.

bool ReadJpegHeader(jpeg_decompress_struct* info, JpegError* error, const MemoryInput* input)
{
    if (setjmp(error->jump))
        return false;
    jpeg_mem_src(info, input->data, static_cast<unsigned long>(input->size));
    jpeg_read_header(info, TRUE);
    if (info->image_width == 0 || info->image_height == 0 || std::size_t(info->image_width) * info->image_height > kMaxPixels)
        return false;
    // BGRA is JUCE's ARGB in memory; libjpeg sets the alpha bytes to 255.
    info->out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(info);
    return info->output_components == 4;
}

bool ReadJpegRows(jpeg_decompress_struct* info, JpegError* error, JSAMPARRAY rows)
{
    if (setjmp(error->jump))
        return false;
    while (info->output_scanline < info->output_height)
        if (jpeg_read_scanlines(info, rows + info->output_scanline, info->output_height - info->output_scanline) == 0)
            return false;
    return true;
}

juce::Image DecodeJpeg(const void* data, std::size_t size)
{
    jpeg_decompress_struct info {};
    JpegError error {};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.output_message = JpegMessage;
    jpeg_create_decompress(&info);
    const MemoryInput input { static_cast<const unsigned char*>(data), size, 0 };
    juce::Image image;
    if (ReadJpegHeader(&info, &error, &input))
    {
        image = juce::Image(juce::Image::ARGB, static_cast<int>(info.output_width), static_cast<int>(info.output_height), false);
        bool read = false;
        {
            const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);
            std::vector<JSAMPROW> rows(info.output_height);
            for (JDIMENSION y = 0; y < info.output_height; ++y)
                rows[y] = bitmap.getLinePointer(static_cast<int>(y));
            read = bitmap.pixelStride == 4 && ReadJpegRows(&info, &error, rows.data());
        }
        if (!read)
            image = {};
    }
    jpeg_destroy_decompress(&info);
    return image;
}

bool IsGif(const void* data, std::size_t size)
{
    return size >= 3 && std::memcmp(data, "GIF", 3) == 0;
}

int ReadGifBytes(GifFileType* gif, GifByteType* out, int count)
{
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), input->size - input->position);
    std::memcpy(out, input->data + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

// The first frame of a GIF on its canvas, through giflib: JUCE's own GIF reader reads before its
// buffer on every file. Pixels outside the frame and of the transparent index are transparent.
juce::Image DecodeGif(const void* data, std::size_t size)
{
    MemoryInput input { static_cast<const unsigned char*>(data), size, 0 };
    int error = 0;
    GifFileType* gif = DGifOpen(&input, ReadGifBytes, &error);
    if (gif == nullptr)
        return {};
    juce::Image image;
    int transparent = -1;
    const std::size_t canvas = std::size_t(std::max(gif->SWidth, 0)) * std::size_t(std::max(gif->SHeight, 0));
    GifRecordType record = TERMINATE_RECORD_TYPE;
    while (canvas > 0 && canvas <= kMaxPixels && DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE)
    {
        if (record == EXTENSION_RECORD_TYPE)
        {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                break;
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 && (block[1] & 1) != 0)
                transparent = block[4];
            bool read = true;
            while (block != nullptr && read)
                read = DGifGetExtensionNext(gif, &block) == GIF_OK;
            if (!read)
                break;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK)
            break;
        const GifImageDesc& frame = gif->Image;
        const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
        if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0 || std::size_t(frame.Width) * frame.Height > kMaxPixels)
            break;
        std::vector<GifPixelType> rows(std::size_t(frame.Width) * frame.Height);
        // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
        static constexpr int kStart[] = { 0, 4, 2, 1 }, kStep[] = { 8, 8, 4, 2 };
        bool read = true;
        for (int pass = 0; pass < (frame.Interlace ? 4 : 1) && read; ++pass)
            for (int y = frame.Interlace ? kStart[pass] : 0; y < frame.Height && read; y += frame.Interlace ? kStep[pass] : 1)
                read = DGifGetLine(gif, rows.data() + std::size_t(y) * frame.Width, frame.Width) == GIF_OK;
        if (!read)
            break;
        image = juce::Image(juce::Image::ARGB, gif->SWidth, gif->SHeight, true);
        const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);
        for (int y = std::max(frame.Top, 0); y < std::min(frame.Top + frame.Height, gif->SHeight); ++y)
            for (int x = std::max(frame.Left, 0); x < std::min(frame.Left + frame.Width, gif->SWidth); ++x)
            {
                const int index = rows[std::size_t(y - frame.Top) * frame.Width + std::size_t(x - frame.Left)];
                if (index == transparent || index >= colours->ColorCount)
                    continue;
                const GifColorType& c = colours->Colors[index];
                reinterpret_cast<juce::PixelARGB*>(bitmap.getPixelPointer(x, y))->setARGB(255, c.Red, c.Green, c.Blue);
            }
        break;
    }
    DGifCloseFile(gif, &error);
    return image;
}

} // namespace

juce::Image Decode(const void* data, std::size_t size)
{
    if (IsPng(data, size))
        return DecodePng(data, size);
    if (IsGif(data, size))
        return DecodeGif(data, size);
    if (IsJpeg(data, size))
        return DecodeJpeg(data, size);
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
