/*
 * Decodes and encodes PNG data held in memory through libpng, and converts between RGBA byte
 * images and surfaces. DecodePng and EncodePng create the libpng structures and hand them, with
 * every object that must outlive an error, to DecodeWith or EncodeWith. Those two are the only
 * places that call setjmp. The structures are destroyed afterwards whether the call succeeded or
 * not. libpng errors go to OnError, which stores the message in the error pointer given at
 * creation (the decoder's error string, none when encoding) and jumps back to that setjmp.
 * Decoding reads the file vector through a ReadSource offset; encoding appends to an output
 * vector.
 */
#include "tools/PngImage.h"

#include "graphics/ImageFile.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace {

// The file being decoded and how many of its bytes ReadFromMemory has handed out; offset never
// passes size.
struct ReadSource {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

// Where libpng's errors go; an error leaves the setjmp of the current call.
void OnError(png_structp png, png_const_charp message)
{
    // Encoding registers no error pointer, so its messages are dropped here.
    if (auto* error = static_cast<std::string*>(png_get_error_ptr(png)))
        *error = message ? message : "PNG error";
    // Does not return: control resumes at the setjmp in DecodeWith or EncodeWith, which then
    // returns false.
    png_longjmp(png, 1);
}

// Warnings are ignored: they neither stop the call nor reach the error string.
void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n)
{
    auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    // Written as size - offset so the test cannot wrap; a read past the end fails the decode with
    // this message.
    if (n > source->size - source->offset)
        png_error(png, "the file ends early");
    std::memcpy(out, source->data + source->offset, n);
    source->offset += n;
}

void WriteToMemory(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void FlushNothing(png_structp) {}

// The libpng calls of a decode. Everything that lives past an error belongs to the caller, so
// the jump back skips no destructor and no local changed after setjmp is read.
bool DecodeWith(png_structp png, png_infop info, ReadSource* source, RgbaImage* image, std::vector<png_bytep>* rows)
{
    // Nonzero when OnError jumps back; the caller then clears the image.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, ReadFromMemory);
    // Width and height above 65535 are rejected while png_read_info reads the header.
    png_set_user_limits(png, 0xFFFF, 0xFFFF);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    // Checked before any pixel memory is allocated.
    if (uint64_t(width) * height > uint64_t(IMAGE_MAX_PIXELS))
        png_error(png, "the image has too many pixels");
    // Together with the next three calls, this makes every output pixel four 8-bit bytes R, G, B,
    // A; a missing alpha channel is filled with 255.
    png_set_expand(png); // palettes, small grey depths and transparency chunks become RGB(A)
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Makes png_read_image run every interlace pass, so each row is complete when it returns.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Guards the buffer below, which holds exactly width * 4 bytes per row.
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row layout");
    image->width = int32_t(width);
    image->height = int32_t(height);
    image->rgba.assign(size_t(width) * height * 4, 0);
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; y++)
        (*rows)[y] = image->rgba.data() + size_t(y) * width * 4;
    png_read_image(png, rows->data());
    // Reads the chunks after the image data; an error there still fails the decode.
    png_read_end(png, nullptr);
    return true;
}

bool EncodeWith(png_structp png, png_infop info, const RgbaImage* image, bool opaque, std::vector<uint8_t>* out,
                std::vector<uint8_t>* row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, WriteToMemory, FlushNothing);
    // Alpha is only written when some pixel is not fully opaque.
    png_set_IHDR(png, info, png_uint_32(image->width), png_uint_32(image->height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    size_t channels = opaque ? 3 : 4;
    row->resize(size_t(image->width) * channels);
    for (int32_t y = 0; y < image->height; y++) {
        const uint8_t* source = image->rgba.data() + size_t(y) * size_t(image->width) * 4;
        for (int32_t x = 0; x < image->width; x++)
            std::memcpy(row->data() + size_t(x) * channels, source + size_t(x) * 4, channels);
        png_write_row(png, row->data());
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

// An empty image counts as opaque, since the loop never runs.
bool RgbaImage::IsOpaque() const
{
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255)
            return false;
    return true;
}

bool DecodePng(const std::vector<uint8_t>& file, RgbaImage& image, std::string& error)
{
    // Cleared first so that every failure leaves an empty image.
    image = RgbaImage();
    // The signature is checked before any libpng structure is created.
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ReadSource source{file.data(), file.size(), 0};
    std::vector<png_bytep> rows;
    // info is null when either structure could not be made; DecodeWith is then skipped.
    bool ok = info && DecodeWith(png, info, &source, &image, &rows);
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    if (!ok) {
        // Otherwise error already holds the message stored by OnError.
        if (!info)
            error = "out of memory";
        image = RgbaImage();
    }
    return ok;
}

std::vector<uint8_t> EncodePng(const RgbaImage& image)
{
    // An empty result is the only sign of failure, also for zero or negative sides or an rgba size
    // that does not match them.
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * image.height * 4)
        return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<uint8_t> out, row;
    bool ok = info && EncodeWith(png, info, &image, image.IsOpaque(), &out, &row);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // A failure part way through would leave a partial stream, so it is cleared.
    if (!ok)
        out.clear();
    return out;
}

std::unique_ptr<Surface> SurfaceFromRgba(const RgbaImage& image)
{
    auto surface = std::make_unique<Surface>();
    // Decides whether the surface gets an alpha plane at all.
    bool opaque = image.IsOpaque();
    // A 2 x 2 image must have exactly 16 bytes.
    if (image.rgba.size() != size_t(image.width) * size_t(image.height) * 4
        || surface->Create(image.width, image.height, !opaque) != RASTER_OK)
        return nullptr;
    size_t n = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < n; i++) {
        const uint8_t* p = image.rgba.data() + i * 4;
        // Alpha takes no part in the packed pixel; it is kept only in the plane.
        surface->Pixels()[i] = PackRGB565(p[0], p[1], p[2]);
        if (!opaque)
            surface->Plane()[i] = p[3];
    }
    return surface;
}

RgbaImage RgbaFromSurface(const Surface& surface)
{
    RgbaImage image;
    image.width = surface.Width();
    image.height = surface.Height();
    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    uint8_t* out = image.rgba.data();
    for (int32_t y = 0; y < image.height; y++) {
        for (int32_t x = 0; x < image.width; x++) {
            Color c = surface.GetPixel(x, y);
            *out++ = c.Red();
            *out++ = c.Green();
            *out++ = c.Blue();
            *out++ = c.Alpha();
        }
    }
    return image;
}
