#include "graphics/ImageFile.h"

#include "foundation/StreamReader.h"
#include "foundation/VfsTree.h"

#include <bit>

namespace {

// One block read of n 16-bit values, stored as the file has them (little-endian).
void ReadU16Block(StreamReader& reader, uint16_t* values, uint32_t n)
{
    if (n == 0)
        return;
    reader.Read(values, n * 2);
    if constexpr (std::endian::native == std::endian::big)
        for (uint32_t i = 0; i < n; i++)
            values[i] = uint16_t(values[i] << 8 | values[i] >> 8);
}

void ReadBytes(StreamReader& reader, uint8_t* bytes, uint32_t n)
{
    if (n)
        reader.Read(bytes, n);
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

void ImageHeader::ReadAlphaImage(StreamReader& reader, uint16_t* pixels, uint8_t* alpha) const
{
    ReadU16Block(reader, pixels, PixelCount());
    ReadBytes(reader, alpha, PixelCount());
}

void ImageHeader::ReadPlainImage(StreamReader& reader, uint16_t* pixels) const
{
    ReadU16Block(reader, pixels, PixelCount());
}

void ImageHeader::ReadPalettedImage(StreamReader& reader, uint16_t* palette, uint8_t* indices) const
{
    ReadU16Block(reader, palette, uint32_t(PaletteCount()));
    ReadBytes(reader, indices, PixelCount());
}

int LoadImageFileInto(StreamReader& reader, Surface* surface)
{
    if (!surface)
        return RASTER_ERR_ARGUMENT;
    surface->Free();
    ImageHeader header;
    if (!header.Read(reader) || header.type > IMAGE_TYPE_PALETTED || header.PixelCount() > IMAGE_MAX_PIXELS)
        return RASTER_ERR_INVALID;
    int result = header.type == IMAGE_TYPE_PALETTED
                     ? surface->CreatePaletted(header.width, header.height, header.PaletteCount())
                     : surface->Create(header.width, header.height, header.type == IMAGE_TYPE_ALPHA);
    if (result != RASTER_OK) {
        surface->Free();
        return result;
    }
    switch (header.type) {
    case IMAGE_TYPE_ALPHA:
        header.ReadAlphaImage(reader, surface->Pixels(), surface->Plane());
        break;
    case IMAGE_TYPE_OPAQUE:
        header.ReadPlainImage(reader, surface->Pixels());
        break;
    default:
        header.ReadPalettedImage(reader, surface->Pixels(), surface->Plane());
        break;
    }
    return RASTER_OK;
}

std::unique_ptr<Surface> LoadImageFile(StreamReader& reader)
{
    auto surface = std::make_unique<Surface>();
    if (LoadImageFileInto(reader, surface.get()) != RASTER_OK)
        return nullptr;
    return surface;
}

std::unique_ptr<Surface> LoadImageFromVfs(VfsFolder* folder, const WideString& path)
{
    if (!folder)
        return nullptr;
    std::unique_ptr<StreamReader> reader(folder->OpenRead(path));
    if (!reader)
        return nullptr;
    return LoadImageFile(*reader);
}

int LoadImageFromVfsInto(VfsFolder* folder, const WideString& path, Surface* surface)
{
    if (!folder || !surface)
        return RASTER_ERR_ARGUMENT;
    surface->Free();
    std::unique_ptr<StreamReader> reader(folder->OpenRead(path));
    if (!reader)
        return RASTER_ERR_MISSING;
    return LoadImageFileInto(*reader, surface);
}
