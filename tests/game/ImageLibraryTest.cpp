/*
 * Tests how ImageLibrary fills object-image slots from the selected pack folder or a fallback
 * folder, finds images by name, loads menu images and fonts, and draws them. Most tests mount a
 * ProgramFolder and swap the library's loadImage for FakeLoad. FakeLoad records in origins the
 * path each Surface came from, so a test can tell which folder filled each slot. The later tests
 * use the real loader on encoded images. origins and loads are namespace globals that SetUp
 * resets.
 */
#include "game/ImageLibrary.h"

#include "ProgramFolder.h"
#include "graphics/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

// Images are told apart by where they were read from; the file contents do not matter here.
std::map<const Surface*, std::string> origins;
// Counts successful FakeLoad calls only: a missing file returns before the count.
int loads = 0;

// Reads no bytes. It checks only that folder has the file, reports NotThere through why when it
// does not, and records each image it makes under the folder's path, a backslash and the relative
// path.
std::unique_ptr<Surface> FakeLoad(VfsFolder* folder, const WideString& path, Reason* why)
{
    *why = folder->FindFileByPath(path) ? Reason() : Reason(Reason::NotThere);
    if (!folder->FindFileByPath(path))
        return nullptr;
    auto image = std::make_unique<Surface>();
    origins[image.get()] = folder->GetPath().ToUtf8() + "\\" + path.ToUtf8();
    loads++;
    return image;
}

struct ImageLibraryTest : ::testing::Test {
    // The globals outlive each fixture, so they are cleared here, and FallbackFolders calls this
    // again for each case.
    void SetUp() override
    {
        origins.clear();
        loads = 0;
    }

    // The pack folder with every object image.
    void WholePack(const std::string& pack)
    {
        for (const char16_t* name : OBJECT_IMAGE_NAMES)
            folder.Write("images\\packs\\" + pack + "\\" + WideString(name).ToUtf8());
    }

    ImageLibrary* Library(const char16_t* pack)
    {
        // Nothing is loaded yet: the pack name and FakeLoad take effect at the next LoadPack.
        AppContext* context = folder.Mount();
        context->imagePackName.Set(pack);
        context->imageLibrary->loadImage = FakeLoad;
        return context->imageLibrary;
    }

    // A null slot reads as "none". A pointer FakeLoad never made reads as an empty string, because
    // the map lookup inserts it.
    std::string Origin(const Surface* image) { return image ? origins[image] : "none"; }

    ProgramFolder folder;
};

TEST_F(ImageLibraryTest, PartialPackIsCompletedFromTheDefaultPack)
{
    WholePack("default");
    folder.Write("images\\packs\\mine\\sky.pzi");
    ImageLibrary* images = Library(u"mine");
    ASSERT_EQ(images->LoadPack(), 1);
    EXPECT_EQ(images->PackName(), std::u16string_view(u"mine"));
    for (uint32_t i = 0; i < OBJECT_IMAGE_COUNT; i++) {
        const std::string name = WideString(OBJECT_IMAGE_NAMES[i]).ToUtf8();
        // mine holds only slot 18's file, so only that slot comes from mine and the rest fall back
        // to default.
        const std::string pack = i == 18 ? "mine" : "default";
        EXPECT_EQ(Origin(images->ObjectImage(i)), "images\\packs\\" + pack + "\\" + name);
    }
}

TEST_F(ImageLibraryTest, FallbackFolders)
{
    // The table shows the order of choice: the selected pack's folder if it exists, else default,
    // else the first pack folder. alpha wins over beta even though beta is written first.
    const struct {
        const char* what;
        std::vector<std::string> packs;  // folders with every image
        const char16_t* selected;
        const char* from;  // folder every image comes from; null: no pack at all
    } cases[] = {
        {"selected pack", {"default", "mine"}, u"mine", "mine"},
        {"pack without a folder", {"default", "alpha"}, u"missing", "default"},
        {"no default: the first folder", {"beta", "alpha"}, u"missing", "alpha"},
        {"no default, selected exists", {"beta", "alpha"}, u"beta", "beta"},
        {"no packs at all", {}, u"default", nullptr},
    };
    // The fixture lives through the whole loop, so each case clears the globals and removes the
    // images folder before writing its own packs.
    for (const auto& c : cases) {
        SetUp();
        AppContext::Instance(true);
        folder.Remove("images");
        for (const std::string& pack : c.packs)
            WholePack(pack);
        ImageLibrary* images = Library(c.selected);
        // With no pack folder at all, LoadPack answers 0 and every slot stays null.
        EXPECT_EQ(images->LoadPack(), c.from ? 1 : 0) << c.what;
        for (uint32_t i = 0; i < OBJECT_IMAGE_COUNT; i++) {
            const std::string expected = c.from ? std::string("images\\packs\\") + c.from + "\\" +
                                                      WideString(OBJECT_IMAGE_NAMES[i]).ToUtf8()
                                                : "none";
            EXPECT_EQ(Origin(images->ObjectImage(i)), expected) << c.what;
        }
    }
}

TEST_F(ImageLibraryTest, ImagesMissingEverywhereStayNone)
{
    folder.Write("images\\packs\\default\\qfood.pzi");
    folder.Write("images\\packs\\mine\\sky.pzi");
    ImageLibrary* images = Library(u"mine");
    ASSERT_EQ(images->LoadPack(), 1);
    EXPECT_NE(images->ObjectImage(18), nullptr);
    EXPECT_NE(images->ObjectImage(37), nullptr);
    EXPECT_EQ(images->ObjectImage(0), nullptr);
    // Only the two existing files count: slot 18 from mine and slot 37 from default. Slot 0 has a
    // file in neither folder, so it stays null and adds nothing to loads.
    EXPECT_EQ(loads, 2);
}

TEST_F(ImageLibraryTest, LoadPackOnlyWhenThePackChanges)
{
    WholePack("default");
    folder.Write("images\\packs\\mine\\sky.pzi");
    ImageLibrary* images = Library(u"default");
    ASSERT_EQ(images->LoadPack(), 1);
    EXPECT_EQ(loads, 53);
    const Surface* sky = images->ObjectImage(18);
    ASSERT_EQ(images->LoadPack(), 1);
    // Same pack name: the second LoadPack reads nothing and keeps the same Surface pointers.
    EXPECT_EQ(loads, 53);
    EXPECT_EQ(images->ObjectImage(18), sky);
    AppContext::Instance()->imagePackName.Set(u"mine");
    origins.erase(sky);  // freed by the change
    ASSERT_EQ(images->LoadPack(), 1);
    // 106 = 53 + 53: the change reloads every slot, not only the one mine holds, so the other 52
    // come from default again.
    EXPECT_EQ(loads, 106);
    EXPECT_EQ(Origin(images->ObjectImage(18)), "images\\packs\\mine\\sky.pzi");
    images->FreePack();
    EXPECT_EQ(images->ObjectImage(18), nullptr);
    EXPECT_TRUE(images->PackName().IsEmpty());
}

TEST_F(ImageLibraryTest, FindAndIndexOperations)
{
    WholePack("default");
    folder.Write("_menu\\Selection.pzi");
    folder.Write("_menu\\Bottomlayer.pzi");
    folder.Write("images\\loading.pzi");
    ImageLibrary* images = Library(u"default");

    // Before a pack is loaded nothing is found.
    EXPECT_EQ(images->FindObjectImage(u"qfood"), nullptr);
    // Before a pack is loaded, even a real name answers 53, the same answer the empty name gives
    // afterwards. Once loaded, Bike640 answers 49.
    EXPECT_EQ(images->ObjectImageIndex(u"Bike640"), 53u);
    EXPECT_EQ(images->ObjectImage(0), nullptr);
    ASSERT_EQ(images->LoadPack(), 1);

    // Names must match exactly, so a change of case, an extension or a prefix breaks the match. An
    // unknown name gives index 0 but no image, so FindObjectImage is not ObjectImage of
    // ObjectImageIndex.
    const struct {
        const char16_t* name;
        uint32_t index;  // ObjectImageIndex
        int found;       // FindObjectImage gives ObjectImage(found), -1: none
    } objects[] = {
        {u"qfood", 37, 37},    {u"Bike640", 49, 49}, {u"BikeF640", 50, 50}, {u"barrel", 0, 0},
        {u"wheel1640", 52, 52}, {u"QFood", 0, -1},   {u"qfood.pzi", 0, -1}, {u"qfoo", 0, -1},
        {u"", 53, -1},
    };
    for (const auto& o : objects) {
        EXPECT_EQ(images->ObjectImageIndex(o.name), o.index) << WideString(o.name).ToUtf8();
        EXPECT_EQ(images->FindObjectImage(o.name), o.found < 0 ? nullptr : images->ObjectImage(uint32_t(o.found)))
            << WideString(o.name).ToUtf8();
    }
    EXPECT_EQ(images->ObjectImage(53), nullptr);

    // Menu images load in Init, not in LoadPack, and are found by exact file name without folder
    // or .pzi.
    images->Init();
    const struct {
        const char16_t* name;
        int index;  // -1: none
    } menus[] = {
        {u"Selection", 32}, {u"_menu\\Selection", -1}, {u"selection", -1}, {u"election", -1},
        {u"Bottomlayer", 8}, {u"loading", 0},          {u"loading2", -1},  {u"", -1},
        {u"Selection.pzi", -1},
    };
    for (const auto& m : menus)
        EXPECT_EQ(images->FindMenuImage(m.name), m.index < 0 ? nullptr : images->MenuImage(uint32_t(m.index)))
            << WideString(m.name).ToUtf8();
    EXPECT_NE(images->MenuImage(32), nullptr);
    EXPECT_NE(images->MenuImage(40), images->MenuImage(8));  // the same file, loaded twice
    EXPECT_NE(images->MenuImage(40), nullptr);
    EXPECT_EQ(images->MenuImage(1), nullptr);  // missing file
    EXPECT_EQ(images->MenuImage(43), nullptr);

    // MenuFileMatches looks only at a slot's fixed name, not at what was loaded: 37 matches
    // loading2 although no such file was written. The whole bare name must match, so a suffix or a
    // folder prefix fails, and 99 gives false.
    const struct {
        uint32_t index;
        const char16_t* name;
        bool match;
    } matches[] = {
        {32, u"Selection", true}, {32, u"n", false},      {0, u"loading", true},  {37, u"loading2", true},
        {37, u"images\\loading2", false}, {99, u"x", false}, {5, u"BlueButtonOFF", true}, {5, u"ButtonOFF", false},
    };
    for (const auto& m : matches)
        EXPECT_EQ(ImageLibrary::MenuFileMatches(m.index, m.name), m.match) << m.index;
}

// No folder is mounted: LoadPack answers 0, Init still answers 1, and loads stays 0 because no
// image was made.
TEST_F(ImageLibraryTest, NoFileSystemLoadsNothing)
{
    ImageLibrary* images = AppContext::Instance()->imageLibrary;
    images->loadImage = FakeLoad;
    EXPECT_EQ(images->LoadPack(), 0);
    EXPECT_EQ(images->Init(), 1);
    EXPECT_EQ(images->MenuImage(0), nullptr);
    EXPECT_EQ(loads, 0);
}

} // namespace

#include "graphics/BitmapFont.h"
#include "graphics/FontMetrics.h"
#include "tools/FontWriter.h"
#include "tools/ImageWriter.h"
#include "tests/support/Says.h"

namespace {

// Fifteen distinct nonzero values, 0x0841 up to 0x7BCF (0x0841 × 15), one per pixel of a 5 × 3
// image, so any misplaced pixel changes the drawing.
std::vector<uint8_t> SquareImage()
{
    Surface image;
    image.Create(5, 3, false);
    for (uint16_t i = 0; i < 15; i++)
        image.Pixels()[i] = uint16_t(0x0841 * (i + 1));
    return EncodeImage(image);
}

std::vector<uint8_t> TwoPixelImage()
{
    Surface image;
    image.Create(2, 1, false);
    image.Pixels()[0] = 0xF800;
    image.Pixels()[1] = 0x07E0;
    return EncodeImage(image);
}

TEST(ImageLibraryFiles, ReadsImagesAndFontsFromTheProgramFolder)
{
    ProgramFolder folder;
    folder.Write("images\\packs\\default\\qfood.pzi", TwoPixelImage());
    folder.Write("images\\packs\\default\\qexit.pzi", {0xB7, 0xFE, 9});  // not an image
    folder.Write("_menu\\Selection.pzi", TwoPixelImage());
    FontMetrics metrics;
    metrics.ranges = {{0, 2, u'A'}};
    metrics.spans = {{0, 1}, {1, 2}};
    metrics.kerningIndex = {{0, 0}, {0, 0}};
    metrics.lineHeight = 1;
    folder.Write("images\\font2.fnt", EncodeFontMetrics(metrics));
    folder.Write("images\\font2.pzi", TwoPixelImage());
    AppContext* context = folder.Mount();
    ImageLibrary* images = context->imageLibrary;

    EXPECT_EQ(images->Font(0), nullptr);
    ASSERT_EQ(images->Init(), 1);
    ASSERT_NE(images->MenuImage(32), nullptr);
    EXPECT_EQ(images->MenuImage(32)->Width(), 2);
    EXPECT_EQ(images->MenuImage(32)->Pixels()[1], 0x07E0);
    // Slot 0's file is missing, so it stays null while Init still answers 1.
    EXPECT_EQ(images->MenuImage(0), nullptr);
    for (uint32_t i = 0; i < FONT_COUNT; i++)
        ASSERT_NE(images->Font(i), nullptr) << i;  // missing files leave empty fonts
    // Only Font(0)'s files were written, so only it knows 'B'. Font(1) exists but has no glyphs.
    EXPECT_EQ(images->Font(0)->GlyphIndex(u'B'), 1);
    EXPECT_EQ(images->Font(1)->GlyphIndex(u'B'), BitmapFont::NO_GLYPH);
    EXPECT_EQ(images->Font(4), nullptr);
    BitmapFont* first = images->Font(0);
    images->LoadFonts();
    EXPECT_EQ(images->Font(0), first);  // filled slots are kept

    ASSERT_EQ(images->LoadPack(), 1);
    ASSERT_NE(images->FindObjectImage(u"qfood"), nullptr);
    EXPECT_EQ(images->FindObjectImage(u"qfood")->Pixels()[0], 0xF800);
    // The real loader refuses qexit's bytes, so its slot stays null while qfood still loads.
    EXPECT_EQ(images->FindObjectImage(u"qexit"), nullptr);

    images->Shutdown();
    EXPECT_EQ(images->Font(0), nullptr);
    EXPECT_EQ(images->MenuImage(32), nullptr);
    EXPECT_EQ(images->ObjectImage(37), nullptr);
}

TEST(ImageLibraryFiles, DrawHelpersDrawTheImagesTheyAreGiven)
{
    ProgramFolder folder;
    folder.Write("_menu\\Selection.pzi", TwoPixelImage());
    folder.Write("images\\packs\\default\\Bike640.pzi", SquareImage());
    ImageLibrary* images = folder.Mount()->imageLibrary;
    images->Init();
    images->LoadPack();
    Surface target;
    target.Create(4, 4, false);
    // Drawn at x 1, y 2 on a target 4 wide, the first pixel lands at index 2 × 4 + 1 = 9 and the
    // second at 10.
    EXPECT_EQ(images->DrawMenuImage(1, 2, &target, 32), 1);
    EXPECT_EQ(target.Pixels()[2 * 4 + 1], 0xF800);
    EXPECT_EQ(target.Pixels()[2 * 4 + 2], 0x07E0);
    // With BLIT_FLIP_H the second pixel lands at index 0 and the first at index 1.
    EXPECT_EQ(images->BlitMenuImage(0, 0, &target, 32, BLIT_FLIP_H, 255), 1);
    EXPECT_EQ(target.Pixels()[0], 0x07E0);
    EXPECT_EQ(target.Pixels()[1], 0xF800);
    EXPECT_EQ(images->DrawMenuImageAtOrigin(&target, 32), 1);
    EXPECT_EQ(target.Pixels()[0], 0xF800);
    // Missing images and indices out of range draw nothing and still answer 1.
    EXPECT_EQ(images->DrawMenuImage(0, 3, &target, 43), 1);
    EXPECT_EQ(images->DrawMenuImage(0, 3, &target, 1), 1);
    // Row 3 starts at index 12 and stays 0, because the two draws at y 3 wrote nothing.
    EXPECT_EQ(target.Pixels()[3 * 4], 0);
    // Slot 53 holds no image, yet the call still answers 1.
    EXPECT_EQ(images->DrawObjectImage(0, 0, &target, 53, 1.0f, 0.0f), 1);

    // The object image turns about its centre: the same as the raster's own rotated draw with
    // the sine and the cosine in its order.
    Surface turned, expected, swapped;
    for (Surface* s : {&turned, &expected, &swapped})
        s->Create(16, 16, false);
    const Surface* bike = images->ObjectImage(49);
    ASSERT_NE(bike, nullptr);
    // 0.6 and 0.8 squared add to 1, so they form a sine and cosine pair. Because they differ,
    // swapping them gives another angle and a different picture.
    EXPECT_EQ(images->DrawObjectImage(8, 7, &turned, 49, 0.8f, 0.6f), 1);
    expected.DrawRotated(8, 7, bike, 0.6f, 0.8f, 0);
    swapped.DrawRotated(8, 7, bike, 0.8f, 0.6f, 0);
    const auto same = [](const Surface& a, const Surface& b) {
        return std::equal(a.Pixels(), a.Pixels() + 256, b.Pixels());
    };
    EXPECT_TRUE(same(turned, expected));
    EXPECT_FALSE(same(turned, swapped));
}

} // namespace

namespace {

// An image of a pack that cannot be read is named once on stderr, however often its pack loads;
// the other images of the pack load as ever.
TEST_F(ImageLibraryTest, AnUnreadableImageIsNamedOnceWhateverThePackLoads)
{
    // One opaque pixel: magic 0xFEB7, type 1, one palette entry, 1 x 1, the pixel.
    const std::vector<uint8_t> pixel = {0xB7, 0xFE, 1, 0, 1, 0, 1, 0, 0x1F, 0};
    // Both packs are whole with the one-pixel image, then night's sky file is overwritten with
    // three bytes that are not an image.
    for (const char* pack : {"default", "night"})
        for (const char16_t* name : OBJECT_IMAGE_NAMES)
            folder.Write(std::string("images\\packs\\") + pack + "\\" + WideString(name).ToUtf8(), pixel);
    folder.Write("images\\packs\\night\\sky.pzi", {1, 2, 3});
    AppContext* context = folder.Mount();
    ImageLibrary* images = context->imageLibrary;
    testing::internal::CaptureStderr();
    // Each change of name reloads the pack, so the bad file is met on both night loads. Yet it is
    // named only once, and every load still answers 1.
    for (const char16_t* pack : {u"night", u"default", u"night"}) {
        context->imagePackName.Set(pack);
        ASSERT_EQ(images->LoadPack(), 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Says("image images\\packs\\night\\sky.pzi cannot be read: it is not an image the game reads\n"));
}

} // namespace
