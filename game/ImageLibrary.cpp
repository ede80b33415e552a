/*
 * Loads the program's images and fonts from the context's root folder, owns them, and hands them
 * out by index or by file name. Init fills the four font slots and the menu image table. LoadPack
 * fills the object image table from a pack folder under "images\packs"; any file that pack lacks
 * comes from "default" or, without it, from the first pack folder. LoadPack frees and reloads the
 * table when the context's pack name changes. Menu and object images are read through LoadFrom and
 * the replaceable loadImage pointer, and fonts and images that read with a reason are reported
 * through TellUnusable. The draw methods look up an entry and draw nothing when it or the target
 * is null.
 */
#include "game/ImageLibrary.h"

#include "foundation/FileComplaint.h"
#include "foundation/VirtualFileSystem.h"
#include "game/AppContext.h"
#include "game/RecordFile.h"
#include "graphics/BitmapFont.h"
#include "graphics/ImageFile.h"
#include "graphics/Surface.h"

// The paths carry no extension. LoadFonts hands them to BitmapFont::Load and, when it reports a
// problem, names the ".fnt" and ".pzi" files after them. Position in this array is the slot that
// Font(index) returns.
const char16_t* const FONT_PATHS[FONT_COUNT] = {
    u"images\\font2",
    u"images\\fontbold",
    u"images\\fontsmall",
    u"images\\font20",
};

// Position is the menu image index. One path can appear twice: "_menu\Bottomlayer.pzi" at 8 and
// 40, and "_menu\ExitButtonOFF.pzi" at 10 and 42. Each copy is loaded into its own surface, and
// FindMenuImage by name yields the lower index.
const char16_t* const MENU_IMAGE_PATHS[MENU_IMAGE_COUNT] = {
    u"images\\loading.pzi",          u"_menu\\Background.pzi",       u"_menu\\Background2top.pzi",
    u"_menu\\Background2bottom.pzi", u"_menu\\BlueButtonON.pzi",     u"_menu\\BlueButtonOFF.pzi",
    u"_menu\\GoButtonON.pzi",        u"_menu\\GoButtonOFF.pzi",      u"_menu\\Bottomlayer.pzi",
    u"_menu\\ExitButtonON.pzi",      u"_menu\\ExitButtonOFF.pzi",    u"_menu\\Scroller.pzi",
    u"_menu\\ScrollBar.pzi",         u"_menu\\ScrollArrows.pzi",     u"_menu\\List.pzi",
    u"_menu\\KeyboardButtons.pzi",   u"_menu\\KeyboardButtonsON.pzi", u"_menu\\KeyboardKeys.pzi",
    u"_menu\\Key1.pzi",              u"_menu\\Key2.pzi",             u"_menu\\Key3.pzi",
    u"_menu\\Key4.pzi",              u"_menu\\Layout.pzi",           u"_menu\\LOrangeButtonON.pzi",
    u"_menu\\LOrangeButtonOFF.pzi",  u"_menu\\OrangeButtonON.pzi",   u"_menu\\OrangeButtonOFF.pzi",
    u"_menu\\CheckBox.pzi",          u"_menu\\CheckBoxItem.pzi",     u"_menu\\barOFF.pzi",
    u"_menu\\barON.pzi",             u"_menu\\Listhead.pzi",         u"_menu\\Selection.pzi",
    u"_menu\\layoutloose.pzi",       u"_menu\\layoutwin.pzi",        u"_menu\\KeyboardLayout.pzi",
    u"_menu\\messagebox.pzi",        u"images\\loading2.pzi",        u"_menu\\HelpON.pzi",
    u"_menu\\HelpOFF.pzi",           u"_menu\\Bottomlayer.pzi",      u"_menu\\adv.pzi",
    u"_menu\\ExitButtonOFF.pzi",
};

// Position is the object image index; for example, 9 is "ground.pzi" (OBJECT_IMAGE_GROUND).
// FindObjectImage and ObjectImageIndex compare names exactly, so "Bike" finds index 40 while
// "bike" finds nothing.
const char16_t* const OBJECT_IMAGE_NAMES[OBJECT_IMAGE_COUNT] = {
    u"barrel.pzi",   u"brick.pzi",   u"bridge.pzi",   u"bush1.pzi",     u"bush2.pzi",    u"bush3.pzi",
    u"cliff.pzi",    u"edge.pzi",    u"flag.pzi",     u"ground.pzi",    u"hang.pzi",     u"mushroom.pzi",
    u"plantain.pzi", u"qkiller.pzi", u"log1.pzi",     u"log2.pzi",      u"secret.pzi",   u"sedge.pzi",
    u"sky.pzi",      u"stone1.pzi",  u"stone2.pzi",   u"stone3.pzi",    u"supphred.pzi", u"support1.pzi",
    u"support2.pzi", u"support3.pzi", u"suppvred.pzi", u"susp.pzi",     u"suspdown.pzi", u"suspup.pzi",
    u"tree1.pzi",    u"tree2.pzi",   u"tree3.pzi",    u"tree4.pzi",     u"tree5.pzi",    u"qexit.pzi",
    u"st3top.pzi",   u"qfood.pzi",   u"qflag.pzi",    u"head.pzi",      u"Bike.pzi",     u"BikeF.pzi",
    u"Biker.pzi",    u"BikerF.pzi",  u"wheel.pzi",    u"wheel1.pzi",    u"spring1.pzi",  u"spring2.pzi",
    u"bam.pzi",      u"Bike640.pzi", u"BikeF640.pzi", u"wheel640.pzi",  u"wheel1640.pzi",
};

namespace {

// True when fileName is name followed by ".pzi".
bool IsNamePlusExtension(std::u16string_view fileName, std::u16string_view name)
{
    // Example: fileName "Bike640.pzi" with name "Bike" fails the length test (11 against 8), so a
    // shorter name never matches a longer file name.
    constexpr std::u16string_view extension = u".pzi";
    return fileName.size() == name.size() + extension.size() && fileName.substr(0, name.size()) == name &&
           fileName.substr(name.size()) == extension;
}

} // namespace

// Starts with loadImage set to the file reader; the tables and fonts stay empty until Init and
// LoadPack.
ImageLibrary::ImageLibrary() : loadImage(LoadImageFromVfs) {}

ImageLibrary::~ImageLibrary() { Shutdown(); }

// Returns 1 even when root is missing or files fail to read; such failures show up as unloaded
// font objects and null menu entries.
int ImageLibrary::Init()
{
    LoadFonts();
    LoadMenuImages();
    return 1;
}

void ImageLibrary::LoadFonts()
{
    VfsFolder* root = ContextRootFolder();
    for (uint32_t i = 0; i < FONT_COUNT; i++) {
        // A slot that already holds a font object is skipped, including one created while root was
        // missing, so a later call does not try that font again.
        if (fonts[i])
            continue;
        // The font object is created before root is checked, so Font(i) is non-null after this
        // call even when nothing could be read.
        fonts[i] = std::make_unique<BitmapFont>();
        if (!root)
            continue;
        FontReasons why;
        // Load fills two separate reasons in why, one for the metrics and one for the strip. Each
        // is reported under its own file name, e.g. "images\font2.fnt" and "images\font2.pzi".
        fonts[i]->Load(root, WideString(FONT_PATHS[i]), &why);
        // A strip is read, and so told of, only once its metrics were.
        TellUnusable("font", std::u16string(FONT_PATHS[i]) + u".fnt", why.metrics);
        TellUnusable("font", std::u16string(FONT_PATHS[i]) + u".pzi", why.strip);
    }
}

void ImageLibrary::TellUnusable(const char* what, std::u16string_view path, Reason why) const
{
    // A reason that converts to false means the file loaded cleanly. told.First decides per path
    // whether this is the first report, so reloading the same file, as after a pack change, does
    // not repeat the report.
    if (!why || !told.First(path))
        return;
    TellFileProblem(what, path, ReadProblem(why), why);
}

// Indices 0 to 3 reach a slot; 4 and above yield null instead of reading past the array.
BitmapFont* ImageLibrary::Font(uint32_t index) const { return index < FONT_COUNT ? fonts[index].get() : nullptr; }

std::unique_ptr<Surface> ImageLibrary::LoadFrom(VfsFolder* folder, const char16_t* path) const
{
    // A null folder, as when a pack lacks a file and there is no fallback, gives a null image
    // without any report.
    if (!folder || !loadImage)
        return nullptr;
    Reason why;
    std::unique_ptr<Surface> image = loadImage(folder, WideString(path), &why);
    // The image is returned whatever why holds, so a surface with a reported problem still reaches
    // its table entry.
    if (why) {
        // The report names the full path: folder "images\packs\default" with "barrel.pzi" gives
        // "images\packs\default\barrel.pzi". An empty folder path gets no leading separator.
        WideString full = folder->GetPath();
        if (!full.IsEmpty())
            full.AppendChars(u"\\", 1);
        full.AppendChars(path, uint32_t(std::char_traits<char16_t>::length(path)));
        TellUnusable("image", full.View(), why);
    }
    return image;
}

void ImageLibrary::LoadMenuImages()
{
    // The table is allocated only once, so a later call does nothing, even if root was missing the
    // first time and every entry stayed null.
    if (menuImages)
        return;
    // make_unique on an array value-initializes it, so every entry starts null and a file that
    // fails to read leaves null behind.
    menuImages = std::make_unique<std::unique_ptr<Surface>[]>(MENU_IMAGE_COUNT);
    VfsFolder* root = ContextRootFolder();
    for (uint32_t i = 0; i < MENU_IMAGE_COUNT; i++)
        menuImages[i] = LoadFrom(root, MENU_IMAGE_PATHS[i]);
}

int ImageLibrary::LoadPack()
{
    const WideString& selectedName = AppContext::Instance()->imagePackName;
    // A different pack name frees the current object images first, so the check below finds none
    // and the table is loaded again. The same name keeps what is already loaded.
    if (!(loadedPack == selectedName))
        FreePack();
    if (objectImages)
        return 1;
    objectImages = std::make_unique<std::unique_ptr<Surface>[]>(OBJECT_IMAGE_COUNT);

    VfsFolder* root = ContextRootFolder();
    VfsFolder* packs = root ? root->FindFolder(WideString(u"images\\packs")) : nullptr;
    VfsFolder* first = nullptr;
    VfsFolder* selected = nullptr;
    if (packs) {
        FolderList* folders = packs->GetFolders();
        folders->Rewind();
        first = folders->Current();
        // Only a folder directly under "images\packs": the name comes from a profile.
        selected = folders->FindByName(selectedName.View());
    }
    // "default" is preferred as the fallback; without it, the first folder listed under packs
    // takes its place.
    VfsFolder* standard = packs ? packs->GetFolders()->FindByName(u"default") : nullptr;
    VfsFolder* fallback = standard ? standard : first;
    // With neither folder, 0 is returned while the table stays allocated with every entry null.
    if (!selected && !fallback)
        return 0;

    // Without the selected folder, every image comes from the fallback.
    VfsFolder* source = selected ? selected : fallback;
    for (uint32_t i = 0; i < OBJECT_IMAGE_COUNT; i++) {
        const WideString name(OBJECT_IMAGE_NAMES[i]);
        // Each file comes from the selected pack when the pack has it, otherwise from the
        // fallback. For example, a pack holding only "sky.pzi" gives index 18 from itself and the
        // other 52 from the fallback. When the fallback is null too, LoadFrom yields null for that
        // entry.
        VfsFolder* from = source->FindFileByPath(name) ? source : fallback;
        objectImages[i] = LoadFrom(from, OBJECT_IMAGE_NAMES[i]);
    }
    // Recorded only after a load, so PackName stays empty after a return of 0.
    loadedPack = selectedName;
    return 1;
}

void ImageLibrary::FreePack()
{
    objectImages.reset();
    loadedPack = WideString();
}

void ImageLibrary::Shutdown()
{
    // The menu images and the pack are freed before the fonts.
    menuImages.reset();
    FreePack();
    for (uint32_t i : {1, 0, 2, 3})
        fonts[i].reset();
}

Surface* ImageLibrary::MenuImage(uint32_t index) const
{
    // Null both before LoadMenuImages and for an entry whose file failed to read.
    return menuImages && index < MENU_IMAGE_COUNT ? menuImages[index].get() : nullptr;
}

bool ImageLibrary::MenuFileMatches(uint32_t index, std::u16string_view name)
{
    // An empty name is refused here, so it cannot match a path whose file name before the dot is
    // empty.
    if (index >= MENU_IMAGE_COUNT || name.empty())
        return false;
    const std::u16string_view path = MENU_IMAGE_PATHS[index];
    const auto isSeparator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    size_t i = path.size();
    // Back to the extension's dot; a separator first means there is no extension.
    while (i > 0 && path[i - 1] != u'.') {
        if (isSeparator(path[i - 1]))
            return false;
        i--;
    }
    // A path with no dot at all has nothing to match.
    if (i == 0)
        return false;
    i--;  // path[i] is the dot; the file name ends before it
    // Only the file name takes part: a name holding a folder never matches.
    for (size_t k = name.size(); k > 0; k--) {
        // Trace for "_menu\Key1.pzi" with "Key1": the loop compares '1', 'y', 'e', 'K' against the
        // characters before the dot and stops just after the backslash, so the final test returns
        // true. With "ey1", the loop stops on 'K', which is neither a separator nor the start, so
        // the final test fails.
        if (i == 0 || isSeparator(path[i - 1]) || path[i - 1] != name[k - 1])
            return false;
        i--;
    }
    // The name must cover the whole file name, ending either at the path's start or just after a
    // separator.
    return i == 0 || isSeparator(path[i - 1]);
}

Surface* ImageLibrary::FindMenuImage(std::u16string_view name) const
{
    if (name.empty())
        return nullptr;
    // Scans in index order and the first match wins, which is why duplicated paths resolve to the
    // lower index.
    for (uint32_t i = 0; i < MENU_IMAGE_COUNT; i++)
        if (MenuFileMatches(i, name))
            return MenuImage(i);
    return nullptr;
}

Surface* ImageLibrary::ObjectImage(uint32_t index) const
{
    return objectImages && index < OBJECT_IMAGE_COUNT ? objectImages[index].get() : nullptr;
}

Surface* ImageLibrary::FindObjectImage(std::u16string_view name) const
{
    // Returns null until LoadPack has allocated the table.
    if (!objectImages || name.empty())
        return nullptr;
    // An entry that matches by name but failed to load gives null, the same as a name that matches
    // nothing.
    for (uint32_t i = 0; i < OBJECT_IMAGE_COUNT; i++)
        if (IsNamePlusExtension(OBJECT_IMAGE_NAMES[i], name))
            return objectImages[i].get();
    return nullptr;
}

uint32_t ImageLibrary::ObjectImageIndex(std::u16string_view name) const
{
    // Returns OBJECT_IMAGE_COUNT, an index ObjectImage rejects, when there is no table or no name.
    // A name that matches nothing gives 0.
    if (!objectImages || name.empty())
        return OBJECT_IMAGE_COUNT;
    for (uint32_t i = 0; i < OBJECT_IMAGE_COUNT; i++)
        if (IsNamePlusExtension(OBJECT_IMAGE_NAMES[i], name))
            return i;
    return 0;
}

int ImageLibrary::DrawObjectImage(int32_t x, int32_t y, Surface* target, uint32_t index, float cosine,
                                  float sine) const
{
    // The angle reaches DrawRotated as sine before cosine, the reverse of this method's parameter
    // order. A missing image or target draws nothing, and the method still returns 1.
    if (const Surface* image = ObjectImage(index); image && target)
        target->DrawRotated(x, y, image, sine, cosine, 0);
    return 1;
}

int ImageLibrary::DrawMenuImage(int32_t x, int32_t y, Surface* target, uint32_t index) const
{
    // A null rectangle means the whole image is drawn.
    if (const Surface* image = MenuImage(index); image && target)
        target->BlitLayerRect(x, y, image, nullptr, 0);
    return 1;
}

int ImageLibrary::DrawMenuImageAtOrigin(Surface* target, uint32_t index) const
{
    return DrawMenuImage(0, 0, target, index);
}

int ImageLibrary::BlitMenuImage(int32_t x, int32_t y, Surface* target, uint32_t index, uint32_t flags,
                                uint8_t alpha) const
{
    // BlitRect takes alpha before flags, the reverse of this method's parameter order.
    if (const Surface* image = MenuImage(index); image && target)
        target->BlitRect(x, y, image, nullptr, alpha, flags);
    return 1;
}
