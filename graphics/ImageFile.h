#pragma once
// Reading ".pzi" images into surfaces. The file is an 8-byte header (magic 0xFEB7, type,
// palette count minus 1, width, height; little-endian) followed by the pixel data of its type:
// - IMAGE_TYPE_ALPHA: width x height RGB565 pixels, then as many alpha bytes;
// - IMAGE_TYPE_OPAQUE: width x height RGB565 pixels;
// - IMAGE_TYPE_PALETTED: palette count RGB565 entries, then width x height index bytes.
// Bytes after the pixel data are ignored. A file that ends inside its pixel data still loads;
// what was not read stays zero, and the reason ImageCut says so.
#include "foundation/WideString.h"
#include "graphics/Surface.h"
#include "platform/Reason.h"

#include <cstdint>
#include <memory>

class StreamReader;
class VfsFolder;

constexpr uint16_t IMAGE_MAGIC = 0xFEB7;
constexpr uint32_t IMAGE_HEADER_SIZE = 8;

enum : uint8_t {
    IMAGE_TYPE_ALPHA = 0,
    IMAGE_TYPE_OPAQUE = 1,
    IMAGE_TYPE_PALETTED = 2,
};

// Images with more pixels than this are refused before anything is allocated.
constexpr int64_t IMAGE_MAX_PIXELS = int64_t(1) << 24;

struct ImageHeader {
    uint8_t type = 0;
    uint8_t paletteCountMinus1 = 0;
    uint16_t width = 0;
    uint16_t height = 0;

    // Reads and checks the magic, then the four values: false (all of them 0) on a short read
    // or another magic.
    bool Read(StreamReader& reader);
    // width x height.
    uint32_t PixelCount() const { return uint32_t(width) * height; }
    // The number of palette entries, 1 to 256.
    int32_t PaletteCount() const { return int32_t(paletteCountMinus1) + 1; }

    // Read the pixel data of each type straight into buffers sized for this header: true when
    // the file held it all; a short file leaves the rest of them as they were.
    bool ReadAlphaImage(StreamReader& reader, uint16_t* pixels, uint8_t* alpha) const;
    bool ReadPlainImage(StreamReader& reader, uint16_t* pixels) const;
    bool ReadPalettedImage(StreamReader& reader, uint16_t* palette, uint8_t* indices) const;
};

// A new surface holding the image at the reader's position, or null for an invalid image; why
// (when given) says why there is none (NotAnImage, OutOfMemory), or ImageCut for an image that
// loaded from a file ending inside its pixels, else None.
std::unique_ptr<Surface> LoadImageFile(StreamReader& reader, Reason* why = nullptr);
// Frees the surface, then loads the image into it: 0, RASTER_ERR_ARGUMENT without a surface,
// RASTER_ERR_INVALID for a bad header, type or size (the surface stays empty),
// RASTER_ERR_NO_MEMORY; why as LoadImageFile gives it.
int LoadImageFileInto(StreamReader& reader, Surface* surface, Reason* why = nullptr);
// The image at a path (with its extension) below folder, or null when the folder is absent, the
// file cannot be opened or the image is invalid; why as LoadImageFile and VfsFolder::OpenRead
// give it.
std::unique_ptr<Surface> LoadImageFromVfs(VfsFolder* folder, const WideString& path, Reason* why = nullptr);
// LoadImageFileInto from a path below folder: RASTER_ERR_ARGUMENT without a folder or surface
// (the surface untouched), RASTER_ERR_MISSING when there is no such file (the surface empty).
int LoadImageFromVfsInto(VfsFolder* folder, const WideString& path, Surface* surface);
