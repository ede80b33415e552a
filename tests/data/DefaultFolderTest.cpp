// The default program folder, as the build made it, read through the game's own readers: every
// image, font, sound and level loads, and every level passes checks of its own.
#include "tests/data/GameFolder.h"
#include "tests/support/SilentSoundOutput.h"

#include "foundation/StreamReader.h"
#include "game/GameSession.h"
#include "game/ImageLibrary.h"
#include "game/LevelScene.h"
#include "game/SoundManager.h"
#include "graphics/BitmapFont.h"
#include "graphics/ImageFile.h"
#include "graphics/Surface.h"
#include "platform/SoundSample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace {

// The level-object images an image pack holds, by the image library's names without ".pzi".
std::vector<std::string> ObjectImageNames()
{
    std::vector<std::string> names;
    for (const char16_t* name : OBJECT_IMAGE_NAMES) {
        std::string utf8 = WideString(name).ToUtf8();
        names.push_back(utf8.substr(0, utf8.size() - 4));
    }
    return names;
}

std::string Text(const uint8_t* bytes, size_t size)
{
    return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), size));
}

std::unique_ptr<Surface> LoadImage(VfsFolder* root, const std::string& path)
{
    return LoadImageFromVfs(root, WideString::FromUtf8(path));
}

// Twice the signed area of a polygon of the file (y down): positive when it runs clockwise on
// the screen, which puts the air of polygon 0 on the inside and the solid of the others inside.
double SignedArea(const LevelPolygon& polygon)
{
    double sum = 0;
    const uint32_t n = polygon.vertices.count;
    for (uint32_t i = 0; i < n; i++) {
        const LevelVertex& a = polygon.vertices[i];
        const LevelVertex& b = polygon.vertices[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

bool Crosses(const LevelVertex& a, const LevelVertex& b, const LevelVertex& c, const LevelVertex& d)
{
    auto side = [](const LevelVertex& p, const LevelVertex& q, const LevelVertex& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    const double d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// True when no two edges that do not share a vertex cross.
bool IsSimple(const LevelPolygon& polygon)
{
    const uint32_t n = polygon.vertices.count;
    for (uint32_t i = 0; i < n; i++) {
        for (uint32_t j = i + 2; j < n; j++) {
            if (i == 0 && j == n - 1)
                continue;
            if (Crosses(polygon.vertices[i], polygon.vertices[(i + 1) % n], polygon.vertices[j],
                        polygon.vertices[(j + 1) % n]))
                return false;
        }
    }
    return true;
}

bool Inside(const LevelPolygon& polygon, double x, double y)
{
    bool in = false;
    const uint32_t n = polygon.vertices.count;
    for (uint32_t i = 0, j = n - 1; i < n; j = i++) {
        const LevelVertex& a = polygon.vertices[i];
        const LevelVertex& b = polygon.vertices[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// In the air: inside polygon 0 and outside every other one.
bool InAir(const LevelFile& level, double x, double y)
{
    if (!Inside(*level.GetPolygon(0), x, y))
        return false;
    for (uint32_t i = 1; i < level.polygons.count; i++) {
        if (Inside(*level.GetPolygon(i), x, y))
            return false;
    }
    return true;
}

// The mean difference between neighbouring rows (or columns) of an opaque image, and between its
// last and first, which a seamless tile keeps alike.
void SeamDifferences(const Surface& image, bool acrossColumns, double& neighbours, double& seam)
{
    const int32_t lines = acrossColumns ? image.Width() : image.Height();
    const int32_t length = acrossColumns ? image.Height() : image.Width();
    auto at = [&](int32_t line, int32_t i) {
        return acrossColumns ? image.GetPixel(line, i) : image.GetPixel(i, line);
    };
    auto difference = [&](int32_t p, int32_t q) {
        double sum = 0;
        for (int32_t i = 0; i < length; i++) {
            Color a = at(p, i), b = at(q, i);
            sum += std::abs(int(a.Red()) - int(b.Red())) + std::abs(int(a.Green()) - int(b.Green())) +
                   std::abs(int(a.Blue()) - int(b.Blue()));
        }
        return sum / length;
    };
    neighbours = 0;
    for (int32_t line = 0; line + 1 < lines; line++)
        neighbours += difference(line, line + 1);
    neighbours /= lines - 1;
    seam = difference(lines - 1, 0);
}

class DefaultFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game.mounted) << GameFolder(); }
    VfsFolder* Root() const { return game.Root(); }

    MountedGameFolder game;
};

TEST_F(DefaultFolder, EveryImageLoads)
{
    int images = 0;
    ForEachFile(Root(), [&](VfsFile* file) {
        const std::string path = file->GetFullPath().ToUtf8();
        if (!EndsWith(path, ".pzi"))
            return;
        images++;
        std::unique_ptr<Surface> image = LoadImage(Root(), path);
        ASSERT_TRUE(image) << path;
        EXPECT_GT(image->Width(), 0) << path;
        EXPECT_GT(image->Height(), 0) << path;
    });
    EXPECT_GT(images, 60);
}

TEST_F(DefaultFolder, TheDefaultPackHoldsEveryObjectImageAndTheOtherPacksOnlyKnownOnes)
{
    std::map<std::string, std::unique_ptr<Surface>> defaults;
    for (const std::string& name : ObjectImageNames()) {
        defaults[name] = LoadImage(Root(), std::string("images\\packs\\default\\") + name + ".pzi");
        EXPECT_TRUE(defaults[name]) << name;
    }
    VfsFolder* packs = Root()->FindFolder(WideString(u"images\\packs"));
    ASSERT_TRUE(packs);
    int otherPacks = 0;
    FolderList* folders = packs->GetFolders();
    for (folders->Rewind(); folders->Current(); folders->Next()) {
        VfsFolder* pack = folders->Current();
        if (pack->GetName().View() == u"default")
            continue;
        otherPacks++;
        int files = 0;
        ForEachFile(pack, [&](VfsFile* file) {
            std::string name = file->GetName().ToUtf8();
            ASSERT_TRUE(EndsWith(name, ".pzi")) << name;
            name.resize(name.size() - 4);
            ASSERT_TRUE(defaults.count(name)) << pack->GetName().ToUtf8() << ": " << name;
            std::unique_ptr<Surface> image = LoadImage(pack, file->GetName().ToUtf8());
            ASSERT_TRUE(image) << name;
            // A replacement keeps the size, so sprite frames and textures line up the same way.
            ASSERT_TRUE(defaults[name]);
            EXPECT_EQ(image->Width(), defaults[name]->Width()) << name;
            EXPECT_EQ(image->Height(), defaults[name]->Height()) << name;
            files++;
        });
        // The pack replaces some images and leaves the rest to the default pack.
        EXPECT_GT(files, 0);
        EXPECT_LT(files, int(OBJECT_IMAGE_COUNT));
    }
    EXPECT_GE(otherPacks, 1);
}

// The image library loads every object image for each pack: the night pack's own images from its
// folder, the rest from the default pack inside the archive.
TEST_F(DefaultFolder, TheImageLibraryCompletesEveryPackFromTheDefaultOne)
{
    VfsFolder* defaults = Root()->FindFolder(WideString(u"images\\packs\\default"));
    ASSERT_TRUE(defaults);
    for (const char16_t* pack : {u"default", u"night"}) {
        game.context->imagePackName = WideString(pack);
        VfsFolder* folder = Root()->FindFolder(WideString::Concat(WideString(u"images\\packs\\"), WideString(pack)));
        ASSERT_TRUE(folder);
        ImageLibrary library;
        ASSERT_EQ(library.LoadPack(), 1);
        EXPECT_TRUE(library.PackName().View() == pack);
        for (uint32_t i = 0; i < OBJECT_IMAGE_COUNT; i++) {
            const WideString name(OBJECT_IMAGE_NAMES[i]);
            Surface* image = library.ObjectImage(i);
            ASSERT_TRUE(image) << name.ToUtf8();
            VfsFolder* source = folder->FindFile(name) ? folder : defaults;
            std::unique_ptr<Surface> expected = LoadImageFromVfs(source, name);
            ASSERT_TRUE(expected);
            ASSERT_EQ(image->Width(), expected->Width());
            ASSERT_EQ(image->Height(), expected->Height());
            EXPECT_TRUE(std::equal(image->Pixels(), image->Pixels() + image->Width() * image->Height(),
                                   expected->Pixels()))
                << WideString(pack).ToUtf8() << " " << name.ToUtf8();
        }
        library.Shutdown();
    }
}

TEST_F(DefaultFolder, SpritesHaveTheFramesTheDrawingCutsThemInto)
{
    struct Sheet {
        const char* name;
        int32_t width, frameHeight, minFrames, maxFrames;
    };
    const Sheet sheets[] = {
        {"qexit", 33, 34, 1, 64},   {"qfood", 26, 30, 1, 64},    {"qkiller", 27, 27, 1, 64},
        {"wheel640", 25, 25, 8, 8}, {"wheel1640", 25, 25, 8, 8}, {"bam", 44, 44, 5, 5},
    };
    for (const char* pack : {"default", "night"}) {
        for (const Sheet& sheet : sheets) {
            std::string path = std::string("images\\packs\\") + pack + "\\" + sheet.name + ".pzi";
            if (!Root()->FindFile(WideString::FromUtf8(path)))
                continue;
            std::unique_ptr<Surface> image = LoadImage(Root(), path);
            ASSERT_TRUE(image) << path;
            EXPECT_EQ(image->Width(), sheet.width) << path;
            EXPECT_EQ(image->Height() % sheet.frameHeight, 0) << path;
            EXPECT_GE(image->Height() / sheet.frameHeight, sheet.minFrames) << path;
            EXPECT_LE(image->Height() / sheet.frameHeight, sheet.maxFrames) << path;
            EXPECT_TRUE(image->HasAlpha()) << path;
        }
    }
    // The bike turns about its centre: it must be a whole picture with a transparent margin.
    for (const char* name : {"Bike640", "BikeF640"}) {
        std::unique_ptr<Surface> bike = LoadImage(Root(), std::string("images\\packs\\default\\") + name + ".pzi");
        ASSERT_TRUE(bike);
        EXPECT_TRUE(bike->HasAlpha());
        EXPECT_EQ(bike->Plane()[0], 0);
    }
}

// The rider looks the way he rides: "Bike640" is drawn while the bike drives to the left
// (driveDirection 1) and "BikeF640" after a turn-around, so the helmet's dark visor lies on the
// left half of the head in the first and on the right half in the second.
TEST_F(DefaultFolder, TheRiderFacesLeftInBike640AndRightInBikeF640)
{
    for (const char* pack : {"default", "night"}) {
        for (const auto& [name, facesLeft] : {std::pair{"Bike640", true}, {"BikeF640", false}}) {
            std::string path = std::string("images\\packs\\") + pack + "\\" + name + ".pzi";
            if (!Root()->FindFile(WideString::FromUtf8(path)))
                continue;
            std::unique_ptr<Surface> bike = LoadImage(Root(), path);
            ASSERT_TRUE(bike) << path;
            // The head sits 18.7 pixels above the centre; look inside its outline.
            const double cx = bike->Width() / 2.0, cy = bike->Height() / 2.0 - 18.7;
            int left = 0, right = 0;
            for (int32_t y = 0; y < bike->Height(); y++) {
                for (int32_t x = 0; x < bike->Width(); x++) {
                    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                    const Color c = bike->GetPixel(x, y);
                    if (dx * dx + dy * dy > 4.5 * 4.5 || c.Alpha() < 128 || c.Red() + c.Green() + c.Blue() > 150)
                        continue;
                    (dx < 0 ? left : right)++;
                }
            }
            SCOPED_TRACE(path);
            EXPECT_GT(facesLeft ? left : right, 4);
            EXPECT_EQ(facesLeft ? right : left, 0);
        }
    }
}

TEST_F(DefaultFolder, TexturesAndSkiesTileWithoutSeams)
{
    struct Tile {
        const char* name;
        bool vertically; // skies only wrap sideways
    };
    const Tile tiles[] = {{"ground", true}, {"cliff", true}, {"brick", true}, {"sky", false}};
    for (const char* pack : {"default", "night"}) {
        for (const Tile& tile : tiles) {
            std::string path = std::string("images\\packs\\") + pack + "\\" + tile.name + ".pzi";
            if (!Root()->FindFile(WideString::FromUtf8(path)))
                continue;
            std::unique_ptr<Surface> image = LoadImage(Root(), path);
            ASSERT_TRUE(image) << path;
            EXPECT_FALSE(image->HasAlpha()) << path;
            for (bool acrossColumns : {true, false}) {
                if (!acrossColumns && !tile.vertically)
                    continue;
                double neighbours = 0, seam = 0;
                SeamDifferences(*image, acrossColumns, neighbours, seam);
                EXPECT_LE(seam, neighbours * 2.5 + 4) << path << (acrossColumns ? " left to right" : " top to bottom");
            }
        }
    }
    std::unique_ptr<Surface> sky = LoadImage(Root(), "images\\packs\\default\\sky.pzi");
    ASSERT_TRUE(sky);
    // At least the view's size, so that it scrolls instead of being tiled.
    EXPECT_GE(sky->Width(), 240);
    EXPECT_GE(sky->Height(), 240);
}

TEST_F(DefaultFolder, LoadingPicturesAndTheBottomPanelFitTheScreen)
{
    std::unique_ptr<Surface> loading = LoadImage(Root(), "images\\loading.pzi");
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->Width(), 240);
    EXPECT_EQ(loading->Height(), 320);
    // Drawn at (30, 110) while the screens switch.
    std::unique_ptr<Surface> note = LoadImage(Root(), "images\\loading2.pzi");
    ASSERT_TRUE(note);
    EXPECT_LE(30 + note->Width(), 240);
    EXPECT_LE(110 + note->Height(), 320);
    std::unique_ptr<Surface> panel = LoadImage(Root(), "_menu\\Bottomlayer.pzi");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->Width(), 240);
    EXPECT_EQ(panel->Height(), 80);
    // The minimap window at screen (9, 251), 120 x 60, is black where no minimap covers it.
    for (int32_t y = 11; y < 71; y += 7) {
        for (int32_t x = 9; x < 129; x += 9)
            EXPECT_EQ(panel->GetPixel(x, y).Value() & 0xFFFFFF, 0u) << x << "," << y;
    }
}

TEST_F(DefaultFolder, FontsLoadAndCoverLatin1)
{
    for (const char16_t* path : FONT_PATHS) {
        const std::string name = WideString(path).ToUtf8();
        BitmapFont font;
        ASSERT_TRUE(font.Load(Root(), WideString(path))) << name;
        for (char16_t c = 0x20; c <= 0xFF; c++) {
            if (c >= 0x7F && c < 0xA0)
                continue;
            EXPECT_NE(font.GlyphIndex(c), 0xFFFF) << name << " U+" << std::hex << int(c);
        }
        int32_t width = 0, height = 0;
        font.MeasureText(WideString(u"00:00.00"), width, height);
        EXPECT_GT(width, 0) << name;
    }
    // The list rows are 16 pixels high; the head-up texts sit 20 pixels apart.
    BitmapFont list, hud;
    ASSERT_TRUE(list.Load(Root(), WideString(u"images\\font2")));
    ASSERT_TRUE(hud.Load(Root(), WideString(u"images\\fontbold")));
    int32_t width = 0, height = 0;
    list.MeasureText(WideString(u"Over the Hill"), width, height);
    EXPECT_LE(height, 16);
    hud.MeasureText(WideString(u"00:00.00"), width, height);
    EXPECT_LE(height, 20);
    // The race time fits its slot on the panel, from x 155 to 234.
    EXPECT_LE(155 + width, 234);
}

// Records the effects the sound manager hands over and decodes each as the game's output does.
class DecodingOutput final : public SilentSoundOutput {
public:
    SampleId LoadSample(std::span<const uint8_t> wav, SampleMode mode) override
    {
        modes.push_back(mode);
        samples.push_back(DecodeWav(wav, AudioFormat{48000, 2}));
        bytes.emplace_back(wav.begin(), wav.end());
        return samples.back() ? SampleId(samples.size()) : NO_SAMPLE;
    }

    std::vector<SampleMode> modes;
    std::vector<std::unique_ptr<SoundSample>> samples;
    std::vector<std::vector<uint8_t>> bytes;
};

uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(DefaultFolder, TheSoundManagerLoadsAllTwelveEffects)
{
    auto output = std::make_unique<DecodingOutput>();
    DecodingOutput* decoded = output.get();
    SoundManager sounds(std::move(output));
    ASSERT_TRUE(sounds.Init());
    ASSERT_EQ(decoded->samples.size(), size_t(SOUND_COUNT));
    for (uint32_t id = 0; id < SOUND_COUNT; id++) {
        SCOPED_TRACE("sound " + std::to_string(id));
        ASSERT_TRUE(decoded->samples[id]);
        EXPECT_GT(decoded->samples[id]->FrameCount(), 1000u);
        // 16-bit PCM, mono, at the output's rate: nothing is resampled.
        const std::vector<uint8_t>& wav = decoded->bytes[id];
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav[20] | wav[21] << 8, 1);
        EXPECT_EQ(wav[22] | wav[23] << 8, 1);
        EXPECT_EQ(Le32(wav, 24), 48000u);
        EXPECT_EQ(wav[34] | wav[35] << 8, 16);
    }
    // The engine notes loop, and their end runs into their start as smoothly as any two
    // neighbouring samples do.
    for (uint32_t id = SOUND_ENGINE_1; id <= SOUND_ENGINE_4; id++) {
        SCOPED_TRACE("engine " + std::to_string(id));
        EXPECT_EQ(decoded->modes[id], SampleMode::Loop);
        const std::vector<int16_t>& d = decoded->samples[id]->data;
        const size_t frames = d.size() / 2;
        int largestStep = 0;
        for (size_t i = 1; i < frames; i++)
            largestStep = std::max(largestStep, std::abs(d[i * 2] - d[(i - 1) * 2]));
        EXPECT_LE(std::abs(d[0] - d[(frames - 1) * 2]), largestStep);
        // The slope carries over too: the second difference across the seam is ordinary.
        const int across = std::abs((d[2] - d[0]) - (d[0] - d[(frames - 1) * 2]));
        int largestBend = 0;
        for (size_t i = 2; i < frames; i++)
            largestBend = std::max(largestBend, std::abs((d[i * 2] - d[(i - 1) * 2]) - (d[(i - 1) * 2] - d[(i - 2) * 2])));
        EXPECT_LE(across, largestBend);
    }
    sounds.Shutdown();
}

TEST_F(DefaultFolder, ThePacksTheUserLevelsAndTheArchive)
{
    VfsFolder* maps = Root()->FindFolder(WideString(u"Maps"));
    ASSERT_TRUE(maps);
    int packs = 0, numbered = 0;
    FolderList* folders = maps->GetFolders();
    for (folders->Rewind(); folders->Current(); folders->Next()) {
        VfsFolder* pack = folders->Current();
        packs++;
        numbered += pack->FindFile(WideString(u"need.index")) != nullptr;
        // Levels are named by their place in the pack, so the sorted list is the play order.
        std::vector<std::string> levels;
        FileList* files = pack->GetFiles();
        for (files->Rewind(); files->Current(); files->Next()) {
            std::string name = files->Current()->GetName().ToUtf8();
            if (EndsWith(name, ".lev"))
                levels.push_back(name);
        }
        EXPECT_GE(levels.size(), 8u) << pack->GetName().ToUtf8();
        for (size_t i = 0; i < levels.size(); i++) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%02zu.lev", i + 1);
            EXPECT_EQ(levels[i], expected);
        }
    }
    EXPECT_GE(packs, 2);
    EXPECT_EQ(numbered, 1);
    // Loose beside the user levels lies the viewer's level, which belongs to none of the lists.
    int userLevels = 0;
    FileList* loose = maps->GetFiles();
    for (loose->Rewind(); loose->Current(); loose->Next()) {
        const std::string name = loose->Current()->GetName().ToUtf8();
        userLevels += EndsWith(name, ".lev") && name != "Viewer01.lev";
    }
    EXPECT_EQ(userLevels, 2);
    EXPECT_TRUE(Root()->FindFile(WideString(VIEWER_LEVEL_PATH)));

    // The sounds and the default pack come out of the archive, the rest lies loose.
    EXPECT_TRUE(std::filesystem::exists(GameFolder() / "brambleton.qdf"));
    for (const char* path : {"music\\E1.wav", "images\\packs\\default\\sky.pzi"}) {
        VfsFile* entry = Root()->FindFile(WideString::FromUtf8(path));
        ASSERT_TRUE(entry) << path;
        EXPECT_NE(entry->GetArchiveNumber(), 0u) << path;
    }
    for (const char* path : {"images\\loading.pzi", "images\\packs\\night\\sky.pzi", "Maps\\Beginner\\01.lev"}) {
        VfsFile* entry = Root()->FindFile(WideString::FromUtf8(path));
        ASSERT_TRUE(entry) << path;
        EXPECT_EQ(entry->GetArchiveNumber(), 0u) << path;
    }
}

TEST_F(DefaultFolder, EveryLevelLoadsAndPassesItsChecks)
{
    int levels = 0;
    ForEachFile(Root()->FindFolder(WideString(u"Maps")), [&](VfsFile* file) {
        const std::string path = file->GetFullPath().ToUtf8();
        if (!EndsWith(path, ".lev"))
            return;
        SCOPED_TRACE(path);
        levels++;
        // The game's own load, at the scale the level loader uses.
        LevelScene scene;
        ASSERT_TRUE(scene.Load(WideString::FromUtf8(path).CStr()));
        scene.scale = game.context->bikeScale * 24.0f;
        ASSERT_TRUE(scene.Rebuild(0)) << "the extent leaves the world's limits";
        EXPECT_GT(scene.bounds.maxX - scene.bounds.minX, 240.0f);
        EXPECT_GT(scene.minimapWidth, 0u);

        LevelFile& level = scene.levelFile;
        EXPECT_FALSE(Text(level.title, sizeof level.title).empty());
        // Textures and pictures the default pack holds.
        const std::vector<std::string> table = ObjectImageNames();
        const std::set<std::string> names(table.begin(), table.end());
        const std::string ground = Text(level.groundName, sizeof level.groundName);
        const std::string sky = Text(level.skyName, sizeof level.skyName);
        EXPECT_TRUE(names.count(ground)) << "ground " << ground;
        EXPECT_TRUE(names.count(sky)) << "sky " << sky;
        for (uint32_t i = 0; i < level.pictures.count; i++) {
            const std::string name = Text(level.GetPicture(i)->name, sizeof level.GetPicture(i)->name);
            EXPECT_TRUE(names.count(name)) << "picture " << name;
            EXPECT_TRUE(scene.HasPictureSprite(i)) << "picture " << name;
        }
        // The scene found them in the pack, with the sprites the drawing needs.
        EXPECT_TRUE(scene.groundTexture);
        EXPECT_TRUE(scene.skyImage);
        EXPECT_TRUE(scene.exitSprite && scene.foodSprite && scene.killerSprite && scene.crashSprite);

        // Polygons the loader and the physics take: polygon 0 holds the air, every other one is
        // solid inside, none crosses itself, and the solid ones lie in the air.
        ASSERT_GE(level.polygons.count, 1u);
        for (uint32_t i = 0; i < level.polygons.count; i++) {
            const LevelPolygon& polygon = *level.GetPolygon(i);
            EXPECT_GE(polygon.vertices.count, 3u) << "polygon " << i;
            EXPECT_EQ(polygon.flags & POLYGON_GRASS, 0) << "polygon " << i;
            if (i == 0)
                EXPECT_GT(SignedArea(polygon), 0) << "polygon 0 runs the wrong way round";
            else
                EXPECT_LT(SignedArea(polygon), 0) << "polygon " << i << " runs the wrong way round";
            EXPECT_TRUE(IsSimple(polygon)) << "polygon " << i;
            for (uint32_t v = 0; i > 0 && v < polygon.vertices.count; v++)
                EXPECT_TRUE(Inside(*level.GetPolygon(0), polygon.vertices[v].x, polygon.vertices[v].y));
        }

        // One start, food and an exit, all in the air.
        int count[5] = {};
        for (uint32_t i = 0; i < level.objects.count; i++) {
            const LevelObject& object = *level.GetObject(i);
            ASSERT_GE(object.kind, OBJECT_EXIT);
            ASSERT_LE(object.kind, OBJECT_START);
            count[object.kind]++;
            EXPECT_TRUE(InAir(level, object.x, object.y)) << "object " << i;
        }
        EXPECT_EQ(count[OBJECT_START], 1);
        EXPECT_GE(count[OBJECT_EXIT], 1);
        EXPECT_GE(count[OBJECT_FOOD], 1);
        EXPECT_EQ(scene.foodTotal, count[OBJECT_FOOD]);
        // The bike is built in the air: both wheels and the head.
        float sx = 0, sy = 0;
        level.GetStartPosition(&sx, &sy);
        const double unit = 1.0 / 32; // world units per file unit at the game's scale
        const double wheelY = sy + (32 - 33.333336) * unit;
        EXPECT_TRUE(InAir(level, sx, wheelY));
        EXPECT_TRUE(InAir(level, sx + 53.333332 * unit, wheelY));
        EXPECT_TRUE(InAir(level, sx + 26.666668 * unit, sy - (33.333336 + 17.333332) * unit));
    });
    EXPECT_EQ(levels, 8 + 8 + 2 + 1); // the packs, the user levels and the viewer's level
}

} // namespace
