/*
 * Turns a surface into ".pzi" bytes. A header holds the magic, the type, the palette size and both
 * sides. A paletted surface follows it with its 16-bit palette entries and one index byte per
 * pixel; any other surface follows it with one 16-bit value per pixel and, for the alpha type, one
 * alpha byte per pixel.
 */
#include "tools/ImageWriter.h"

#include "graphics/ImageFile.h"
#include "tools/DiskFile.h"
#include "tools/LittleEndian.h"

std::vector<uint8_t> EncodeImage(const Surface& surface)
{
    int64_t n = int64_t(surface.Width()) * surface.Height();
    bool paletted = surface.IsPaletted();
    if (surface.Width() > 0xFFFF || surface.Height() > 0xFFFF || n > IMAGE_MAX_PIXELS
        || (paletted && surface.PaletteCount() == 0) || (n && (!surface.Pixels() || (paletted && !surface.Plane()))))
        return {};
    uint8_t type = paletted ? IMAGE_TYPE_PALETTED : surface.HasAlpha() ? IMAGE_TYPE_ALPHA : IMAGE_TYPE_OPAQUE;
    std::vector<uint8_t> out;
    out.reserve(IMAGE_HEADER_SIZE + size_t(n) * 3 + 512);
    PutU16(out, IMAGE_MAGIC);
    out.push_back(type);
    // The byte holds the count minus one, so 256 entries fit as 255; a count of zero is refused
    // above.
    out.push_back(paletted ? uint8_t(surface.PaletteCount() - 1) : 0);
    PutU16(out, uint32_t(surface.Width()));
    PutU16(out, uint32_t(surface.Height()));
    if (paletted) {
        for (int32_t i = 0; i < surface.PaletteCount(); i++)
            PutU16(out, surface.Pixels()[i]);
        out.insert(out.end(), surface.Plane(), surface.Plane() + n);
        return out;
    }
    for (int64_t i = 0; i < n; i++)
        PutU16(out, surface.Pixels()[i]);
    if (type == IMAGE_TYPE_ALPHA)
        out.insert(out.end(), surface.Plane(), surface.Plane() + n);
    return out;
}

bool WriteImageFile(std::string_view path, const Surface& surface)
{
    std::vector<uint8_t> bytes = EncodeImage(surface);
    return !bytes.empty() && WriteDiskFile(path, bytes);
}
