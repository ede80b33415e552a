/*
 * Loads ".pzi" images into a Surface. ImageHeader::Read takes and checks the header;
 * LoadImageFileInto refuses unknown types and oversized images, sizes the surface for the type,
 * then one of the three Read*Image methods reads straight into the surface's buffers. Once the
 * surface exists, a short read is not an error: the image still loads and the reason becomes
 * ImageCut. LoadImageFile and the two Vfs functions wrap LoadImageFileInto, the Vfs ones first
 * opening the path with VfsFolder::OpenRead.
 */
#include "graphics/ImageFile.h"

#include "foundation/StreamReader.h"
#include "foundation/VfsTree.h"

#include <bit>

namespace {

// One block read of n 16-bit values, stored as the file has them (little-endian): true when
// the file held them all.
bool ReadU16Block(StreamReader& reader, uint16_t* values, uint32_t n)
{
    if (n == 0)
        return true;
    const bool whole = reader.Read(values, n * 2) == int32_t(n * 2);
    // On a big-endian host the two bytes of each value are exchanged after the read, so the file
    // bytes 34 12 give the value 0x1234 on either kind of host.
    if constexpr (std::endian::native == std::endian::big)
        for (uint32_t i = 0; i < n; i++)
            values[i] = uint16_t(values[i] << 8 | values[i] >> 8);
    return whole;
}

bool ReadBytes(StreamReader& reader, uint8_t* bytes, uint32_t n)
{
    return n == 0 || reader.Read(bytes, n) == int32_t(n);
}

} // namespace

bool ImageHeader::Read(StreamReader& reader)
{
    uint16_t magic = 0;
    if (reader.ReadU16(&magic) == 0 && magic == IMAGE_MAGIC && reader.ReadU8(&type) == 0
        && reader.ReadU8(&paletteCountMinus1) == 0 && reader.ReadU16(&width) == 0 && reader.ReadU16(&height) == 0)
        return true;
    *this = ImageHeader();
    return false;
}

bool ImageHeader::ReadAlphaImage(StreamReader& reader, uint16_t* pixels, uint8_t* alpha) const
{
    const bool pixelsWhole = ReadU16Block(reader, pixels, PixelCount());
    // ReadBytes stands first in the && so the alpha bytes are read even after a short pixel block,
    // keeping both reads in file order.
    return ReadBytes(reader, alpha, PixelCount()) && pixelsWhole;
}

bool ImageHeader::ReadPlainImage(StreamReader& reader, uint16_t* pixels) const
{
    return ReadU16Block(reader, pixels, PixelCount());
}

bool ImageHeader::ReadPalettedImage(StreamReader& reader, uint16_t* palette, uint8_t* indices) const
{
    const bool paletteWhole = ReadU16Block(reader, palette, uint32_t(PaletteCount()));
    // As in ReadAlphaImage, the index bytes are read even when the palette was short.
    return ReadBytes(reader, indices, PixelCount()) && paletteWhole;
}

int LoadImageFileInto(StreamReader& reader, Surface* surface, Reason* why)
{
    Reason ignored;
    // Writing through one reference serves callers with and without why; NotAnImage stands until a
    // later step changes it.
    Reason& reason = why ? *why : ignored;
    reason = Reason::NotAnImage;
    if (!surface)
        return RASTER_ERR_ARGUMENT;
    // Freed first, so every refusal below leaves the surface empty.
    surface->Free();
    ImageHeader header;
    // The size is checked before anything is allocated: 4096 x 4097 = 16781312 pixels exceeds 2^24
    // = 16777216 and is refused.
    if (!header.Read(reader) || header.type > IMAGE_TYPE_PALETTED || header.PixelCount() > IMAGE_MAX_PIXELS)
        return RASTER_ERR_INVALID;
    // A paletted surface holds PaletteCount entries in Pixels and one index byte per pixel in
    // Plane, as the read at the default case shows; the alpha type asks Create for an alpha plane.
    int result = header.type == IMAGE_TYPE_PALETTED
                     ? surface->CreatePaletted(header.width, header.height, header.PaletteCount())
                     : surface->Create(header.width, header.height, header.type == IMAGE_TYPE_ALPHA);
    if (result != RASTER_OK) {
        surface->Free();
        reason = result == RASTER_ERR_NO_MEMORY ? Reason::OutOfMemory : Reason::NotAnImage;
        return result;
    }
    bool whole = false;
    switch (header.type) {
    case IMAGE_TYPE_ALPHA:
        whole = header.ReadAlphaImage(reader, surface->Pixels(), surface->Plane());
        break;
    case IMAGE_TYPE_OPAQUE:
        whole = header.ReadPlainImage(reader, surface->Pixels());
        break;
    // Only IMAGE_TYPE_PALETTED reaches here, since larger types were refused above.
    default:
        whole = header.ReadPalettedImage(reader, surface->Pixels(), surface->Plane());
        break;
    }
    // A short file still returns RASTER_OK; only the reason tells it apart.
    reason = whole ? Reason() : Reason(Reason::ImageCut);
    return RASTER_OK;
}

std::unique_ptr<Surface> LoadImageFile(StreamReader& reader, Reason* why)
{
    auto surface = std::make_unique<Surface>();
    if (LoadImageFileInto(reader, surface.get(), why) != RASTER_OK)
        return nullptr;
    return surface;
}

std::unique_ptr<Surface> LoadImageFromVfs(VfsFolder* folder, const WideString& path, Reason* why)
{
    // OpenRead is handed why as well, so it can replace NotThere with its own reason.
    if (why)
        *why = Reason::NotThere;
    if (!folder)
        return nullptr;
    std::unique_ptr<StreamReader> reader(folder->OpenRead(path, why));
    if (!reader)
        return nullptr;
    return LoadImageFile(*reader, why);
}

int LoadImageFromVfsInto(VfsFolder* folder, const WideString& path, Surface* surface)
{
    if (!folder || !surface)
        return RASTER_ERR_ARGUMENT;
    // Freed before the open, so a missing file leaves the surface empty.
    surface->Free();
    std::unique_ptr<StreamReader> reader(folder->OpenRead(path));
    if (!reader)
        return RASTER_ERR_MISSING;
    return LoadImageFileInto(*reader, surface);
}
