#pragma once
// Every image and font of the program: the four bitmap fonts and the 43 menu images loaded
// once at start-up, and the 53 level-object images of the selected image pack (a folder under
// "images\packs"), completed from "images\packs\default" or, without it, from the first pack
// folder.
#include "foundation/ToldOnce.h"
#include "foundation/WideString.h"
#include "platform/Reason.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class BitmapFont;
class Surface;
class VfsFolder;

inline constexpr uint32_t FONT_COUNT = 4;

inline constexpr uint32_t MENU_IMAGE_COUNT = 43;
inline constexpr uint32_t OBJECT_IMAGE_COUNT = 53;
inline constexpr uint32_t MENU_IMAGE_LOADING2 = 37;
inline constexpr uint32_t MENU_IMAGE_BOTTOM_PANEL = 40;
inline constexpr uint32_t OBJECT_IMAGE_GROUND = 9;

// Paths of the fonts (without extension), of the menu images and file names of the object
// images, by index.
extern const char16_t* const FONT_PATHS[FONT_COUNT];
extern const char16_t* const MENU_IMAGE_PATHS[MENU_IMAGE_COUNT];
extern const char16_t* const OBJECT_IMAGE_NAMES[OBJECT_IMAGE_COUNT];

// Reads one image file of the file system: a new surface, or null; why says why there is none,
// or what is wrong with the one there is (LoadImageFromVfs).
using ImageLoader = std::unique_ptr<Surface> (*)(VfsFolder* folder, const WideString& path, Reason* why);

class ImageLibrary {
public:
    // No images and no pack loaded.
    ImageLibrary();
    // Releases whatever is still loaded.
    ~ImageLibrary();
    ImageLibrary(const ImageLibrary&) = delete;
    ImageLibrary& operator=(const ImageLibrary&) = delete;

    // LoadFonts, then LoadMenuImages; returns 1.
    int Init();
    // Fills each empty font slot with a font loaded from the root folder; a font whose files
    // are missing stays in its slot, empty.
    void LoadFonts();
    // Loads the 43 menu images from the root folder once; a missing file leaves its entry null.
    void LoadMenuImages();
    // Loads the object images of the context's image pack unless that pack is loaded already:
    // 1 when a pack is loaded, 0 when neither its folder nor a fallback folder exists.
    int LoadPack();
    // Frees the object images; no pack is loaded afterwards.
    void FreePack();
    // Frees the menu images, the pack and the fonts.
    void Shutdown();

    // Font 0 "images\font2", 1 "images\fontbold", 2 "images\fontsmall", 3 "images\font20";
    // null before LoadFonts or for an index out of range.
    BitmapFont* Font(uint32_t index) const;
    // The name of the loaded pack (empty when none is).
    WideString PackName() const { return loadedPack; }
    // A menu image, or null for a missing one or an index out of range.
    Surface* MenuImage(uint32_t index) const;
    // The first menu image whose file name without folder and extension is name.
    Surface* FindMenuImage(std::u16string_view name) const;
    // True when the menu image path at index names the file name (folder and extension aside).
    static bool MenuFileMatches(uint32_t index, std::u16string_view name);
    // An object image, or null when no pack is loaded or the index is not below 53.
    Surface* ObjectImage(uint32_t index) const;
    // The object image whose file name is name + ".pzi" exactly; null when none.
    Surface* FindObjectImage(std::u16string_view name) const;
    // The index of the object file name name + ".pzi": 53 when no pack is loaded or the name is
    // empty, 0 when nothing matches.
    uint32_t ObjectImageIndex(std::u16string_view name) const;

    // Draws an object image turned about its centre, which lands at (x, y); returns 1.
    int DrawObjectImage(int32_t x, int32_t y, Surface* target, uint32_t index, float cosine, float sine) const;
    // Layer-blits a whole menu image at (x, y); returns 1.
    int DrawMenuImage(int32_t x, int32_t y, Surface* target, uint32_t index) const;
    // DrawMenuImage at (0, 0).
    int DrawMenuImageAtOrigin(Surface* target, uint32_t index) const;
    // Blits a whole menu image at (x, y) with flip flags and an alpha byte; returns 1.
    int BlitMenuImage(int32_t x, int32_t y, Surface* target, uint32_t index, uint32_t flags, uint8_t alpha) const;

    // The reader of image files, LoadImageFromVfs (replaceable for tests).
    ImageLoader loadImage;

private:
    // The image at a path below folder; a file that cannot be used whole is told on stderr, once.
    std::unique_ptr<Surface> LoadFrom(VfsFolder* folder, const char16_t* path) const;
    // Tells on stderr, once for each file, that it cannot be read (or is damaged, when what was
    // read of it is used) and why; nothing when there is no reason.
    void TellUnusable(const char* what, std::u16string_view path, Reason why) const;

    std::unique_ptr<BitmapFont> fonts[FONT_COUNT];
    std::unique_ptr<std::unique_ptr<Surface>[]> menuImages;    // none until loaded
    std::unique_ptr<std::unique_ptr<Surface>[]> objectImages;  // none while no pack is loaded
    WideString loadedPack;
    mutable ToldOnce told;  // the files told to be unusable
};
