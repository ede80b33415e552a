/*
 * Loads levels into a LevelScene and checks what the scene builds from them. Each level is either
 * compiled from level text or written from a LevelSource, and the resulting bytes go to LoadBytes.
 * Setting `scale` and then calling Rebuild rescales everything: polygon vertices, objects,
 * pictures, bounds and the minimap. The tests cover the food counters driven by SetObjectType,
 * edge visibility relative to the camera, and refusal of levels that reach beyond the world. The
 * last test mounts a program folder and swaps the image library's loader, so that the images a
 * scene looks up come from files that merely exist.
 */
#include "game/LevelScene.h"

#include "tools/LevelText.h"
#include "tools/LevelWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A compile error is recorded as a non-fatal failure carrying the compiler's message, and the
// helper then returns false so the caller's ASSERT_TRUE stops the test. On success it returns
// whatever LoadBytes reports.
bool LoadText(LevelScene& scene, const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!CompileLevelTextToBytes(text, &bytes, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    return scene.LoadBytes(bytes.data(), uint32_t(bytes.size()));
}

// Unlike LoadText there is no compile step, so this can build levels the text form may not
// express, such as an empty first polygon or a single vertex.
bool LoadSource(LevelScene& scene, const LevelSource& level)
{
    const std::vector<uint8_t> bytes = WriteLevel(level);
    return scene.LoadBytes(bytes.data(), uint32_t(bytes.size()));
}

// A scene that has never loaded anything has scale 10, the camera at 0, zero bounds, no polygons
// and no food.
TEST(LevelScene, NewSceneDefaults)
{
    LevelScene scene;
    EXPECT_EQ(scene.scale, 10.0f);
    EXPECT_EQ(scene.cameraX, 0.0f);
    EXPECT_EQ(scene.bounds.maxX, 0.0f);
    EXPECT_EQ(scene.polygons.count, 0u);
    EXPECT_EQ(scene.CountObjectsOfType(OBJECT_FOOD), 0);
}

// Vertices are scaled as a float product, float(0.1) * 32, while objects and pictures are
// multiplied in double and then cast, float(32.0 * 0.1). The exact equality checks below tell
// these two apart.
TEST(LevelScene, ScalesVerticesInFloatAndObjectsInDouble)
{
    LevelSource level;
    level.polygons.push_back({0, {{1.5, -2.25}, {3, 0}, {0, 3}, {0.1, 0.3}}});
    level.objects.push_back({0.1, -0.7, OBJECT_START, 0, 0});
    level.pictures.push_back({"bush1", "", "", 0.3, 1.1, 9, 0});
    LevelScene scene;
    ASSERT_TRUE(LoadSource(scene, level));
    scene.scale = 32;
    // Changing `scale` alone does not move anything; Rebuild(0) applies the new scale. For
    // example, 1.5 * 32 = 48 and -2.25 * 32 = -72.
    ASSERT_TRUE(scene.Rebuild(0));
    EXPECT_EQ(scene.polygons[0].vertices[0].x, 48.0f);
    EXPECT_EQ(scene.polygons[0].vertices[0].y, -72.0f);
    EXPECT_EQ(scene.polygons[0].vertices[3].x, float(0.1) * 32.0f);
    EXPECT_EQ(scene.polygons[0].vertices[3].y, float(0.3) * 32.0f);
    // The fill is scan-converted over the scene's own vertices, not a copy.
    ASSERT_NE(scene.polygons[0].fill, nullptr);
    EXPECT_EQ(scene.polygons[0].fill->Vertices(), scene.polygons[0].vertices.items.get());
    // The fill's first row is the lowest scaled y among the vertices, -2.25 * 32 = -72.
    EXPECT_EQ(scene.polygons[0].fill->FirstRow(), -72);
    EXPECT_EQ(scene.objects[0].x, float(32.0 * 0.1));
    EXPECT_EQ(scene.objects[0].y, float(32.0 * -0.7));
    EXPECT_EQ(scene.pictures[0].x, float(32.0 * 0.3));
    EXPECT_EQ(scene.pictures[0].y, float(32.0 * 1.1));
    EXPECT_EQ(scene.pictures[0].firstValue, 9);
    float x, y;
    scene.GetStartPosition(&x, &y);
    EXPECT_EQ(x, float(0.1) * 32.0f);
    EXPECT_EQ(y, float(-0.7) * 32.0f);
    // Rebuild adds its delta to the scale.
    ASSERT_TRUE(scene.Rebuild(-22));
    EXPECT_EQ(scene.scale, 10.0f);
    EXPECT_EQ(scene.polygons[0].vertices[0].x, 15.0f);
}

// With an exit but no start object, GetStartPosition gives the origin at both scales.
TEST(LevelScene, StartPositionWithoutStartObjectIsOrigin)
{
    LevelScene scene;
    ASSERT_TRUE(LoadText(scene, "polygon\n0 0\n10 0\n10 10\nend\nexit 3 4\n"));
    for (float s : {10.0f, 32.0f}) {
        scene.scale = s;
        ASSERT_TRUE(scene.Rebuild(0));
        // x and y start at 1, so the test can see that the call writes the zeros itself.
        float x = 1, y = 1;
        scene.GetStartPosition(&x, &y);
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
    }
}

// Whatever flags the first polygon carries (0, grass, outer with grass, or 8), the scene stores it
// as POLYGON_OUTER alone. The second polygon keeps its flags unchanged.
TEST(LevelScene, FirstPolygonIsAlwaysOuter)
{
    for (int32_t flags : {0, POLYGON_GRASS, POLYGON_OUTER | POLYGON_GRASS, 8}) {
        LevelSource level;
        level.polygons.push_back({flags, {{0, 0}, {4, 0}, {4, 4}}});
        level.polygons.push_back({flags, {{1, 1}, {2, 1}, {2, 2}}});
        LevelScene scene;
        ASSERT_TRUE(LoadSource(scene, level));
        EXPECT_EQ(scene.polygons[0].flags, uint32_t(POLYGON_OUTER)) << flags;
        EXPECT_EQ(scene.polygons[1].flags, uint32_t(flags)) << flags;
    }
}

// foodTotal stays at the load-time count of 3, while foodRemaining follows each SetObjectType step
// in the table below.
TEST(LevelScene, FoodCounters)
{
    LevelScene scene;
    ASSERT_TRUE(LoadText(scene, "polygon\n0 0\n10 0\n10 10\nend\n"
                                "food 1 1\nexit 2 2\nfood 3 3\nfood 4 4\n"));
    EXPECT_EQ(scene.foodTotal, 3);
    EXPECT_EQ(scene.foodRemaining, 3);
    // Each step gives the index, the kind to set, the expected foodRemaining, and the kind the
    // object should have afterwards.
    const struct {
        uint32_t index;
        int32_t kind;
        int32_t remaining;
        int32_t kindAfter;
    } steps[] = {
        {0, OBJECT_TAKEN, 2, OBJECT_TAKEN},
        {0, OBJECT_TAKEN, 2, OBJECT_TAKEN},    // taking it again changes nothing
        {0, OBJECT_RESTORE, 3, OBJECT_FOOD},   // restored
        {2, OBJECT_RESTORE, 3, OBJECT_FOOD},   // never taken: unchanged
        {3, OBJECT_FOOD, 3, OBJECT_FOOD},      // food again does not count twice
        {1, OBJECT_RESTORE, 3, OBJECT_EXIT},   // a restored exit is not food
        {1, OBJECT_FOOD, 4, OBJECT_FOOD},      // any object may become food
        {1, OBJECT_RESTORE, 3, OBJECT_EXIT},
        {7, OBJECT_TAKEN, 3, OBJECT_EXIT},     // out of range: ignored (kindAfter checks object 1)
        {0xFFFFFFFFu, OBJECT_FOOD, 3, OBJECT_EXIT},
    };
    for (const auto& s : steps) {
        scene.SetObjectType(s.index, s.kind);
        EXPECT_EQ(scene.foodRemaining, s.remaining) << s.index << " " << s.kind;
        // For an out-of-range index the check reads object 1 instead, so the test never indexes
        // past the objects.
        EXPECT_EQ(scene.objects[s.index < scene.objects.count ? s.index : 1].kind, s.kindAfter);
        // After every step, foodRemaining must equal a fresh count of the food objects.
        EXPECT_EQ(scene.foodRemaining, scene.CountObjectsOfType(OBJECT_FOOD));
    }
    EXPECT_EQ(scene.foodTotal, 3);
}

TEST(LevelScene, BoundsAndMinimapOfNarrowAndWideLevels)
{
    const struct {
        const char* what;
        const char* polygon;
        SceneBounds bounds;
        uint32_t width, height;
        float originX, originY;
    } cases[] = {
        // 800 x 320 world units: 80 minimap pixels widen to 160, 32 rows to 88.
        {"narrow", "0 0\n25 0\n25 10\n0 10\n", {0, 800, 0, 320}, 160, 88, -40, -28},
        // 6400 x 960: 640 x 96 pixels, as they are.
        {"wide", "-100 -10\n100 -10\n100 20\n-100 20\n", {-3200, 3200, -320, 640}, 640, 96, -320, -32},
    };
    // At scale 32 one minimap pixel covers 10 world units, and the origin is minX / 10 minus half
    // of the widening. For the narrow level: 0 - (160 - 80) / 2 = -40 and 0 - (88 - 32) / 2 = -28.
    // For the wide level, which needs no widening: -3200 / 10 = -320 and -320 / 10 = -32.
    for (const auto& c : cases) {
        LevelScene scene;
        ASSERT_TRUE(LoadText(scene, std::string("polygon\n") + c.polygon + "end\npolygon\n1 1\n2 1\n2 2\nend\n"))
            << c.what;
        scene.scale = 32;
        ASSERT_TRUE(scene.Rebuild(0));
        EXPECT_EQ(scene.bounds.minX, c.bounds.minX) << c.what;
        EXPECT_EQ(scene.bounds.maxX, c.bounds.maxX) << c.what;
        EXPECT_EQ(scene.bounds.minY, c.bounds.minY) << c.what;
        EXPECT_EQ(scene.bounds.maxY, c.bounds.maxY) << c.what;
        EXPECT_EQ(scene.minimapWidth, c.width) << c.what;
        EXPECT_EQ(scene.minimapHeight, c.height) << c.what;
        EXPECT_EQ(scene.minimapOriginX, c.originX) << c.what;
        EXPECT_EQ(scene.minimapOriginY, c.originY) << c.what;
        ASSERT_NE(scene.minimap, nullptr);
        EXPECT_EQ(scene.minimap->Width(), int32_t(c.width)) << c.what;
        EXPECT_EQ(scene.minimap->Height(), int32_t(c.height)) << c.what;
        // The minimap is an opaque surface.
        EXPECT_FALSE(scene.minimap->HasAlpha());
    }
}

// Pixels outside polygon 0 and pixels inside the other solid polygons are painted with the ground
// colour. Everything else stays 0, and the grass polygon is not painted.
TEST(LevelScene, MinimapPaintsGroundOutsidePolygonZeroAndInsideTheOthers)
{
    // Scale 10: polygon 0 spans 0..800 x 0..400 world units, 80 x 40 minimap pixels, widened to
    // 160 x 80 with the origin at (-40, -20); its inside lies at pixels 40..120 x 20..60.
    LevelScene scene;
    ASSERT_TRUE(LoadText(scene, "polygon\n0 0\n80 0\n80 40\n0 40\nend\n"
                                "polygon\n10 10\n30 10\n30 30\n10 30\nend\n"
                                "polygon grass\n50 10\n70 10\n70 30\n50 30\nend\n"));
    ASSERT_NE(scene.minimap, nullptr);
    ASSERT_EQ(scene.minimap->Width(), 160);
    ASSERT_EQ(scene.minimap->Height(), 80);
    // The minimap holds RGB565 pixels, so the expected colour is converted the same way.
    const uint16_t ground = Color(107, 142, 35).ToRGB565();
    const struct {
        int32_t x, y;
        bool ground;
    } pixels[] = {
        {0, 0, true},    {159, 79, true},  {39, 40, true},   {125, 40, true}, {80, 10, true},
        {80, 40, false}, {100, 25, false}, {45, 55, false},
        {60, 40, true},  {52, 48, true},  {45, 25, false},    // polygon 1: 50..70 x 30..50
        {100, 40, false}, {95, 35, false},                    // grass polygon 2 is not drawn
    };
    for (const auto& p : pixels) {
        // The pixels are read row by row, with rows 160 pixels wide.
        const uint16_t pixel = scene.minimap->Pixels()[p.y * 160 + p.x];
        EXPECT_EQ(pixel, p.ground ? ground : 0) << p.x << ", " << p.y;
    }
}

// At scale 10 the grass polygon stretches the bounds beyond polygon 0: x runs from -5 * 10 to 10 *
// 10 and y from -7 * 10 to 20 * 10.
TEST(LevelScene, BoundsCoverEveryPolygon)
{
    LevelScene scene;
    ASSERT_TRUE(LoadText(scene, "polygon\n0 0\n10 0\n10 10\nend\npolygon grass\n-5 2\n3 20\n4 -7\nend\n"));
    EXPECT_EQ(scene.bounds.minX, -50.0f);
    EXPECT_EQ(scene.bounds.maxX, 100.0f);
    EXPECT_EQ(scene.bounds.minY, -70.0f);
    EXPECT_EQ(scene.bounds.maxY, 200.0f);
}

// With no polygons, an empty first polygon (even when a later one has area), a flat polygon or a
// single vertex, the bounds stay zero and no minimap width is set.
TEST(LevelScene, NoBoundsWithoutAnExtent)
{
    const struct {
        const char* what;
        std::vector<LevelSourcePolygon> polygons;
    } cases[] = {
        {"no polygons", {}},
        {"first polygon empty", {{0, {}}, {0, {{0, 0}, {5, 0}, {5, 5}}}}},
        {"flat", {{0, {{0, 0}, {5, 0}, {3, 0}}}}},
        {"one vertex", {{0, {{2, 2}}}}},
    };
    for (const auto& c : cases) {
        LevelSource level;
        level.polygons = c.polygons;
        LevelScene scene;
        ASSERT_TRUE(LoadSource(scene, level)) << c.what;
        EXPECT_EQ(scene.bounds.minX, 0.0f) << c.what;
        EXPECT_EQ(scene.bounds.maxX, 0.0f) << c.what;
        EXPECT_EQ(scene.bounds.maxY, 0.0f) << c.what;
        EXPECT_EQ(scene.minimapWidth, 0u) << c.what;
    }
}

// A Rebuild that would take anything past the world's limit returns false and empties the scene.
// That leaves no polygons, objects, pictures or bounds, and visibility queries return false.
TEST(LevelScene, RefusesLevelsThatLeaveTheWorld)
{
    // 1000 file units are 10000 world units at scale 10 but 32000 at 32, and 1100 are 35200.
    LevelScene scene;
    // The exit at y -1 is well inside the limit; only the x extent of 1000 * 32 = 32000 is tested
    // here.
    ASSERT_TRUE(LoadText(scene, "polygon\n0 0\n1000 0\n1000 10\nend\nexit 1000 -1\n"));
    scene.scale = 32;
    EXPECT_TRUE(scene.Rebuild(0));
    EXPECT_EQ(scene.bounds.maxX, 32000.0f);

    const struct {
        const char* what;
        LevelSource level;
    } cases[] = {
        {"vertex", {{}, "", "", "", "", {{0, {{0, 0}, {1100, 0}, {0, 5}}}}, {}, {}, {}}},
        {"object", {{}, "", "", "", "", {{0, {{0, 0}, {5, 0}, {0, 5}}}}, {{0, -1100, OBJECT_EXIT, 0, 0}}, {}, {}}},
        {"picture", {{}, "", "", "", "", {{0, {{0, 0}, {5, 0}, {0, 5}}}}, {}, {{"tree1", "", "", 1100, 0, 0, 0}}, {}}},
    };
    for (const auto& c : cases) {
        LevelScene s;
        ASSERT_TRUE(LoadSource(s, c.level)) << c.what;
        s.scale = 32;
        EXPECT_FALSE(s.Rebuild(0)) << c.what;
        EXPECT_EQ(s.polygons.count, 0u) << c.what;
        EXPECT_EQ(s.objects.count, 0u) << c.what;
        EXPECT_EQ(s.pictures.count, 0u) << c.what;
        EXPECT_EQ(s.bounds.maxX, 0.0f) << c.what;
        EXPECT_FALSE(s.IsEdgeVisible(0, 0));
        EXPECT_FALSE(s.IsVertexActive(0, 0));
        // At a larger scale the load itself refuses it.
        LevelScene big;
        big.scale = 40;
        EXPECT_FALSE(LoadSource(big, c.level)) << c.what;
    }
}

// Edge cases worked out from the rule: camera at (0, 0), so view = world + 120.
TEST(LevelScene, EdgeVisibility)
{
    // Each case builds the triangle a, b, (bx, ay) at scale 1, and edge 0 runs from a to b. With
    // the camera at 0 the view spans 0 to 240 in view units. For example, (120, 120) maps to (240,
    // 240), on the reach bound, and counts as visible.
    const struct {
        const char* what;
        float ax, ay, bx, by;
        bool visible;
    } cases[] = {
        {"first vertex within reach", 100, -100, 900, 900, true},
        {"first vertex on the reach bound", 120, 120, 900, 900, true},
        {"only the second vertex within reach", 500, 500, 0, 10, true},
        {"second vertex at the centre, line through two corners", 500, 500, 0, 0, false},
        {"both left", -200, 0, -130, 50, false},
        {"both right", 130, -300, 400, 300, false},
        {"both above", -300, -200, 300, -130, false},
        {"both below", -300, 130, 300, 200, false},
        {"vertical through the view", 0, -300, 0, 300, true},
        {"vertical right of the view on x = 240", 120, -300, 120, 300, true},
        // Each side of the view decides once the sides tested before it did not.
        {"crosses x = 0", -200, 0, 500, 10, true},
        {"crosses y = 0, not x = 0", -20, -170, 10, 180, true},
        {"crosses x = 240, not x = 0 or y = 0", 130, 80, 80, 130, true},
        {"crosses y = 240 through the corner (0, 0)", 30, 180, -150, -180, true},
        {"passes the corner outside", -300, -50, -50, -300, false},
        {"horizontal along the top row", -200, -120, 200, -120, false},
        {"horizontal through the view", -200, 10, 200, 10, true},
        {"passes the bottom-left corner outside", -130, 118, -118, 130, false},
    };
    for (const auto& c : cases) {
        LevelSource level;
        level.polygons.push_back({0, {{c.ax, c.ay}, {c.bx, c.by}, {c.bx, c.ay}}});
        // A grass copy of the same triangle is added to show that a grass polygon's edge is never
        // visible, wherever it lies.
        level.polygons.push_back({POLYGON_GRASS, {{c.ax, c.ay}, {c.bx, c.by}, {c.bx, c.ay}}});
        LevelScene scene;
        scene.scale = 1;
        ASSERT_TRUE(LoadSource(scene, level)) << c.what;
        EXPECT_EQ(scene.IsEdgeVisible(0, 0), c.visible) << c.what;
        EXPECT_FALSE(scene.IsEdgeVisible(1, 0)) << c.what << ": grass";
    }
    // An index past the polygons or past a polygon's vertices gives false. Edge 2, from the last
    // vertex back to the first, exists and is visible.
    LevelScene scene;
    scene.scale = 1;
    ASSERT_TRUE(LoadText(scene, "polygon\n0 0\n10 0\n10 10\nend\n"));
    EXPECT_FALSE(scene.IsEdgeVisible(1, 0));
    EXPECT_FALSE(scene.IsEdgeVisible(0, 3));
    EXPECT_TRUE(scene.IsEdgeVisible(0, 2));
}

// Right after loading, every vertex is active. UpdateEdgeVisibility then sets each polygon's
// edgeVisible and clears the vertex flags of polygons out of view.
TEST(LevelScene, UpdateEdgeVisibilitySetsVertexFlags)
{
    LevelScene scene;
    scene.scale = 1;
    ASSERT_TRUE(LoadText(scene, "polygon\n0 0\n50 0\n50 50\nend\npolygon\n500 500\n600 500\n600 600\nend\n"
                                "polygon grass\n0 0\n5 0\n5 5\nend\n"));
    for (uint32_t i = 0; i < 3; i++)
        for (uint32_t j = 0; j < 3; j++)
            EXPECT_TRUE(scene.IsVertexActive(i, j));
    scene.UpdateEdgeVisibility();
    EXPECT_EQ(scene.polygons[0].edgeVisible, 1);
    EXPECT_EQ(scene.polygons[1].edgeVisible, 0);
    EXPECT_EQ(scene.polygons[2].edgeVisible, 0);
    EXPECT_TRUE(scene.IsVertexActive(0, 1));
    EXPECT_FALSE(scene.IsVertexActive(1, 0));
    EXPECT_FALSE(scene.IsVertexActive(2, 0));
    // With the camera moved to (550, 550), only polygon 1 is in view. The out-of-range lookups
    // that follow still give false.
    scene.SetCamera(550, 550);
    scene.UpdateEdgeVisibility();
    EXPECT_EQ(scene.polygons[0].edgeVisible, 0);
    EXPECT_EQ(scene.polygons[1].edgeVisible, 1);
    EXPECT_FALSE(scene.IsVertexActive(3, 0));
    EXPECT_FALSE(scene.IsVertexActive(0, 3));
}

// MoveCamera adds to the position SetCamera set: 10 - 2.5 = 7.5 and 20 + 5 = 25.
TEST(LevelScene, CameraMoves)
{
    LevelScene scene;
    scene.SetCamera(10, 20);
    scene.MoveCamera(-2.5f, 5);
    EXPECT_EQ(scene.cameraX, 7.5f);
    EXPECT_EQ(scene.cameraY, 25.0f);
}

} // namespace

#include "ProgramFolder.h"
#include "game/ImageLibrary.h"
#include "graphics/Surface.h"

namespace {

// Any path the folder holds loads as an empty Surface with an empty Reason. A missing path gives
// null and Reason::NotThere. The folder is searched twice, once for each result.
std::unique_ptr<Surface> AnyImage(VfsFolder* folder, const WideString& path, Reason* why)
{
    *why = folder->FindFileByPath(path) ? Reason() : Reason(Reason::NotThere);
    return folder->FindFileByPath(path) ? std::make_unique<Surface>() : nullptr;
}

// The scene's sprites and bike image numbers are already set at construction, before anything is
// loaded. After Load, the level's ground and sky names and its pictures are looked up in the same
// image library.
TEST(LevelSceneOnDisk, LoadsByPathAndLooksUpItsImages)
{
    ProgramFolder folder;
    for (const char* name : {"qexit", "qfood", "wheel640", "bam", "ground", "sky", "tree1", "Bike640", "BikeF640"})
        folder.Write(std::string("images\\packs\\default\\") + name + ".pzi");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileLevelTextToBytes("ground ground\nsky nosuch\npolygon\n0 0\n10 0\n10 10\nend\n"
                                        "picture tree1 1 1\npicture bush1 2 2\npicture tree1 3 3 value 5\n",
                                        &bytes, &error))
        << error;
    folder.Write("Maps\\level.lev", bytes);
    AppContext* context = folder.Mount();
    // With this loader in place, each written file only has to exist to load; its contents are
    // never decoded.
    context->imageLibrary->loadImage = AnyImage;

    LevelScene scene;
    ImageLibrary* images = context->imageLibrary;
    EXPECT_EQ(scene.exitSprite, images->ObjectImage(35));
    EXPECT_EQ(scene.foodSprite, images->ObjectImage(37));
    EXPECT_NE(scene.exitSprite, nullptr);
    EXPECT_EQ(scene.killerSprite, nullptr);
    EXPECT_NE(scene.wheelSprites[0], nullptr);
    EXPECT_EQ(scene.wheelSprites[1], nullptr);
    EXPECT_NE(scene.crashSprite, nullptr);
    EXPECT_EQ(scene.bikeImage, 49u);
    EXPECT_EQ(scene.reversedBikeImage, 50u);

    // The vertex at file x 10 becomes 100 at the default scale of 10.
    ASSERT_TRUE(scene.Load(u"Maps\\level.lev"));
    EXPECT_EQ(scene.polygons.count, 1u);
    EXPECT_EQ(scene.polygons[0].vertices[1].x, 100.0f);
    EXPECT_EQ(scene.groundImage, images->ObjectImage(OBJECT_IMAGE_GROUND));
    EXPECT_EQ(scene.groundTexture, images->ObjectImage(OBJECT_IMAGE_GROUND));
    // The level names a sky called nosuch, for which no file exists, so skyImage stays null even
    // though sky.pzi was written.
    EXPECT_EQ(scene.skyImage, nullptr);
    ASSERT_EQ(scene.pictureSprites.count, 3u);
    EXPECT_TRUE(scene.HasPictureSprite(0));
    // bush1 has no file, so picture 1 has no sprite. Index 3 is past the three pictures and also
    // reports none.
    EXPECT_FALSE(scene.HasPictureSprite(1));
    EXPECT_EQ(scene.pictureSprites[2], images->ObjectImage(30));
    EXPECT_FALSE(scene.HasPictureSprite(3));

    // Loading a path that is not in the folder fails and leaves the scene with no polygons.
    LevelScene missing;
    EXPECT_FALSE(missing.Load(u"Maps\\other.lev"));
    EXPECT_EQ(missing.polygons.count, 0u);
}

} // namespace
