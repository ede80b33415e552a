/*
 * Checks the level text compiler from three sides: CompileLevelText must fill a LevelSource with
 * every kind of line, CompileLevelTextToBytes must give bytes that the game's LevelFile loads, and
 * bad input must be refused with one line-numbered message. The sample level serves the first two
 * tests, so a change to its lines must be matched in both their expected counts. Limits are tested
 * in pairs: the largest accepted value in one test and one byte or step past it in the refusal
 * table.
 */
#include "tools/LevelText.h"

#include "game/LevelFile.h"

#include <gtest/gtest.h>

namespace {

// Every keyword appears here, with comments after a vertex and on a line of their own; start,
// exit, three foods, killer and object make the seven objects the tests count.
const char* const SAMPLE = R"(# a sample level
title "Over the Hill"
name "hills"
ground ground
sky sky
polygon
  0 0
  40 0
  40 10   # a comment after a vertex
  0 10
end
polygon grass flags 4
  1 1
  2 1
  2 2
end
start 2 -1
exit 38 -1 spare 3
food 20 -3 gravity up
food 21 -3
food 22 -3 param 7
killer 30 -1
object 2 10 -2 gravity left
picture tree1 10 -5 texture bark mask m value 4 value2 5
)";

TEST(LevelText, CompilesEveryKindOfLine)
{
    LevelSource level;
    std::string error;
    ASSERT_TRUE(CompileLevelText(SAMPLE, &level, &error)) << error;
    EXPECT_EQ(level.title, "Over the Hill");
    EXPECT_EQ(level.name, "hills");
    EXPECT_EQ(level.groundTexture, "ground");
    EXPECT_EQ(level.skyTexture, "sky");
    ASSERT_EQ(level.polygons.size(), 2u);
    EXPECT_EQ(level.polygons[0].flags, 0);
    ASSERT_EQ(level.polygons[0].vertices.size(), 4u);
    EXPECT_EQ(level.polygons[0].vertices[2].x, 40);
    EXPECT_EQ(level.polygons[0].vertices[2].y, 10);
    // The grass option and "flags 4" combine into one value; the first polygon, with no options,
    // keeps 0.
    EXPECT_EQ(level.polygons[1].flags, POLYGON_GRASS | 4);
    ASSERT_EQ(level.objects.size(), 7u);
    // By this table, gravity up gives parameter 1, no gravity -1, "param 7" 7, and "object 2 ...
    // gravity left" an OBJECT_FOOD with parameter 3.
    const struct {
        int32_t kind, parameter, spare;
        double x;
    } expected[] = {
        {OBJECT_START, 0, 0, 2}, {OBJECT_EXIT, 0, 3, 38}, {OBJECT_FOOD, 1, 0, 20}, {OBJECT_FOOD, -1, 0, 21},
        {OBJECT_FOOD, 7, 0, 22}, {OBJECT_KILLER, 0, 0, 30}, {OBJECT_FOOD, 3, 0, 10},
    };
    // Only kind, parameter, spare and x are compared; y is left unchecked here.
    for (size_t i = 0; i < 7; i++) {
        EXPECT_EQ(level.objects[i].kind, expected[i].kind) << i;
        EXPECT_EQ(level.objects[i].parameter, expected[i].parameter) << i;
        EXPECT_EQ(level.objects[i].spare, expected[i].spare) << i;
        EXPECT_EQ(level.objects[i].x, expected[i].x) << i;
    }
    ASSERT_EQ(level.pictures.size(), 1u);
    EXPECT_EQ(level.pictures[0].name, "tree1");
    EXPECT_EQ(level.pictures[0].textureName, "bark");
    EXPECT_EQ(level.pictures[0].maskName, "m");
    EXPECT_EQ(level.pictures[0].y, -5);
    EXPECT_EQ(level.pictures[0].firstValue, 4);
    EXPECT_EQ(level.pictures[0].secondValue, 5);
}

// The bytes go through the game's own loader, so the title comes back as UTF-16 and the three
// counts must match the source's.
TEST(LevelText, CompiledBytesLoad)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileLevelTextToBytes(SAMPLE, &bytes, &error)) << error;
    LevelFile file;
    ASSERT_TRUE(file.LoadBytes(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(std::u16string(file.GetTitle()), u"Over the Hill");
    EXPECT_EQ(file.polygons.count, 2u);
    EXPECT_EQ(file.objects.count, 7u);
    EXPECT_EQ(file.pictures.count, 1u);
}

// Each value sits exactly at its limit: a 51-byte title, 10-byte texture and picture names, and a
// 16-byte name; one byte more is refused in the next test.
TEST(LevelText, LimitsOfTitlesAndNames)
{
    LevelSource level;
    std::string error;
    const std::string title51(51, 't');
    ASSERT_TRUE(CompileLevelText("title \"" + title51 + "\"\n", &level, &error)) << error;
    EXPECT_EQ(level.title, title51);
    ASSERT_TRUE(CompileLevelText("ground abcdefghij\npicture abcdefghij 0 0\n", &level, &error)) << error;
    ASSERT_TRUE(CompileLevelText("name \"sixteen bytes ok\"\n", &level, &error)) << error;
}

TEST(LevelText, RefusesWhatTheGameWouldRefuse)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"title \"0123456789012345678901234567890123456789012345678901\"", "line 1: title longer than 51 bytes"},
        {"title \"caf\xC3\xA9\"", "line 1: title is not printable ASCII"},
        {"title \"tab\there\"", "line 1: title is not printable ASCII"},
        {"title \"open", "line 1: unclosed quote"},
        {"title \"a\"\ntitle \"b\"", "line 2: second \"title\""},
        {"name \"seventeen bytes!!\"", "line 1: name longer than 16 bytes"},
        {"ground abcdefghijk", "line 1: ground texture longer than 10 bytes"},
        {"sky a b", "line 1: \"sky\" takes one value"},
        {"picture abcdefghijk 0 0", "line 1: picture name longer than 10 bytes"},
        {"picture tree 0 0 mask abcdefghijk", "line 1: picture mask longer than 10 bytes"},
        {"picture tree 0", "line 1: \"picture\" needs a name, x and y"},
        {"polygon\n0 0\n1 0\nend", "line 4: a polygon needs at least three vertices"},
        {"polygon\n0 0\n1 0\n1 1", "line 4: polygon without \"end\""},
        {"polygon\n0 0 0\nend", "line 2: expected \"x y\" or \"end\""},
        {"polygon\nnan 0\nend", "line 2: \"nan\" is not a number"},
        {"polygon\ninf 0\nend", "line 2: \"inf\" is not a number"},
        {"polygon\n1e999 0\nend", "line 2: \"1e999\" is not a number"},
        {"polygon\n1024 0\nend", "line 2: coordinate 1024 is out of range (-1023.96875 to 1023.96875)"},
        {"polygon\n0 -1024\nend", "line 2: coordinate -1024 is out of range (-1023.96875 to 1023.96875)"},
        {"polygon wavy", "line 1: unknown polygon option \"wavy\""},
        {"end", "line 1: \"end\" outside a polygon"},
        {"bridge 1 2", "line 1: unknown keyword \"bridge\""},
        {"food 1", "line 1: \"food\" needs x and y"},
        {"food 1 2 gravity sideways", "line 1: gravity is down, up, left, right or keep, not \"sideways\""},
        {"exit 1 2 gravity up", "line 1: unknown object option \"gravity\""},
        {"exit 1 2 param", "line 1: \"param\" needs a value"},
        {"exit 1 2 param 1.5", "line 1: \"1.5\" is not an integer"},
        {"exit 1 2 spare 99999999999", "line 1: \"99999999999\" is not an integer"},
        {"object 5 1 2", "line 1: object kind 5 is not stored in level files"},
        {"object 0 1 2", "line 1: object kind 0 is not stored in level files"},
        {"object", "line 1: \"object\" needs a kind"},
        {"start 1x 2", "line 1: \"1x\" is not a number"},
    };
    // A fresh level and error each time, so no case sees what an earlier one left behind.
    for (const auto& c : cases) {
        LevelSource level;
        std::string error;
        EXPECT_FALSE(CompileLevelText(c.text, &level, &error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
    }
}

} // namespace
