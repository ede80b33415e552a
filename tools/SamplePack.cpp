/*
 * Makes placeholder images for a sample pack and writes them as files. Each known file name maps
 * to a surface of flat-colour frames stacked vertically, the same frames cut to discs by an alpha
 * plane, or a pattern computed per pixel. SamplePackFiles encodes the pack's files plus a menu
 * panel, skipping omitted names and images that cannot be made. WriteSamplePack writes that list
 * under a folder on disk. The options choose frame counts, the sky size, whether a ground image
 * exists and which files to leave out.
 */
#include "tools/SamplePack.h"

#include "tools/DiskFile.h"
#include "tools/ImageWriter.h"

#include <algorithm>
#include <filesystem>

namespace {

// Frames of one flat colour each, stacked vertically.
std::unique_ptr<Surface> FlatFrames(SampleImage image, int32_t width, int32_t height, uint32_t frames)
{
    auto surface = std::make_unique<Surface>();
    // No alpha plane. Frame k starts at pixel k * width * height: with 33 x 34 frames, frame 1
    // starts at 1122.
    if (surface->Create(width, height * int32_t(frames), false) != RASTER_OK)
        return nullptr;
    for (uint32_t k = 0; k < frames; k++)
        std::fill_n(surface->Pixels() + size_t(k) * size_t(width * height), size_t(width * height),
                    SamplePixel(image, k));
    return surface;
}

// FlatFrames with an alpha plane that keeps a disc of the given radius about each frame's centre.
std::unique_ptr<Surface> DiscFrames(SampleImage image, int32_t size, uint32_t frames, int32_t radius)
{
    // The pixels come from FlatFrames and are copied into a second surface that has an alpha
    // plane.
    std::unique_ptr<Surface> flat = FlatFrames(image, size, size, frames);
    auto surface = std::make_unique<Surface>();
    if (!flat || surface->Create(size, size * int32_t(frames), true) != RASTER_OK)
        return nullptr;
    std::copy_n(flat->Pixels(), size_t(size) * size_t(size) * frames, surface->Pixels());
    for (int32_t y = 0; y < size * int32_t(frames); y++)
        for (int32_t x = 0; x < size; x++) {
            // dx and dy are twice the distance from the pixel centre to the frame centre, so the
            // test stays in integers. With size 25 and radius 12, pixel x = 0 on the middle row
            // gives 576 <= 576 and is kept.
            const int32_t dx = 2 * x + 1 - size, dy = 2 * (y % size) + 1 - size;
            // y % size restarts the disc in every frame.
            surface->Plane()[y * size + x] = dx * dx + dy * dy <= 4 * radius * radius ? 255 : 0;
        }
    return surface;
}

std::unique_ptr<Surface> Pattern(int32_t width, int32_t height, uint16_t (*pixel)(int32_t, int32_t))
{
    auto surface = std::make_unique<Surface>();
    if (surface->Create(width, height, false) != RASTER_OK)
        return nullptr;
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++)
            surface->Pixels()[y * width + x] = pixel(x, y);
    return surface;
}

const char* const PACK_FILES[] = {"qexit.pzi",    "qfood.pzi",     "qkiller.pzi", "wheel640.pzi",
                                  "wheel1640.pzi", "bam.pzi",       "Bike640.pzi", "BikeF640.pzi",
                                  "tree1.pzi",     "sky.pzi",       "brick.pzi",   "ground.pzi"};

} // namespace

// Null for an unknown name, and for ground.pzi unless groundImage is set.
std::unique_ptr<Surface> MakeSampleImage(const std::string& name, const SamplePackOptions& o)
{
    if (name == "qexit.pzi")
        return FlatFrames(SampleImage::Exit, 33, 34, o.exitFrames);
    if (name == "qfood.pzi")
        return FlatFrames(SampleImage::Food, 26, 30, o.foodFrames);
    if (name == "qkiller.pzi")
        return FlatFrames(SampleImage::Killer, 27, 27, o.killerFrames);
    if (name == "wheel640.pzi")
        return DiscFrames(SampleImage::Wheel, 25, 8, 12);
    if (name == "wheel1640.pzi")
        return DiscFrames(SampleImage::WheelReversed, 25, 8, 12);
    if (name == "bam.pzi")
        return DiscFrames(SampleImage::Crash, 44, 5, 21);
    if (name == "Bike640.pzi")
        return FlatFrames(SampleImage::Bike, SAMPLE_BIKE_WIDTH, SAMPLE_BIKE_HEIGHT, 1);
    if (name == "BikeF640.pzi")
        return FlatFrames(SampleImage::BikeReversed, SAMPLE_BIKE_WIDTH, SAMPLE_BIKE_HEIGHT, 1);
    if (name == "tree1.pzi")
        return FlatFrames(SampleImage::Picture, SAMPLE_PICTURE_SIZE, SAMPLE_PICTURE_SIZE, 1);
    if (name == "sky.pzi")
        return Pattern(o.skyWidth, o.skyHeight, [](int32_t x, int32_t y) { return SampleSkyPixel(x, y); });
    if (name == "brick.pzi")
        return Pattern(SAMPLE_BRICK_WIDTH, SAMPLE_BRICK_HEIGHT,
                       [](int32_t x, int32_t y) { return SampleBrickPixel(x, y); });
    if (name == "ground.pzi")
        return o.groundImage ? FlatFrames(SampleImage::GroundImage, 8, 8, 1) : nullptr;
    return nullptr;
}

std::vector<SampleFile> SamplePackFiles(const SamplePackOptions& options)
{
    std::vector<SampleFile> files;
    for (const char* name : PACK_FILES) {
        // Omitted files are matched by their exact name.
        if (std::find(options.omit.begin(), options.omit.end(), name) != options.omit.end())
            continue;
        // Names whose image cannot be made are left out of the list.
        if (const std::unique_ptr<Surface> image = MakeSampleImage(name, options))
            files.push_back({"images\\packs\\" + options.pack + "\\" + name, EncodeImage(*image)});
    }
    // The panel is always added, whatever omit holds, and it lies outside the pack's folder.
    if (const std::unique_ptr<Surface> panel = FlatFrames(SampleImage::Panel, 240, 80, 1))
        files.push_back({"_menu\\Bottomlayer.pzi", EncodeImage(*panel)});
    return files;
}

bool WriteSamplePack(const std::string& folder, const SamplePackOptions& options)
{
    namespace fs = std::filesystem;
    for (const SampleFile& file : SamplePackFiles(options)) {
        std::string relative = file.path;
        // Archive-style backslashes become forward slashes for the disk path.
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const fs::path path = fs::path(folder) / relative;
        std::error_code error;
        // The error is ignored here; a folder that could not be made shows up when the write
        // fails.
        fs::create_directories(path.parent_path(), error);
        // Stops at the first empty or failed file; files written before it remain on disk.
        if (file.bytes.empty() || !WriteDiskFile(path.string(), file.bytes))
            return false;
    }
    return true;
}
