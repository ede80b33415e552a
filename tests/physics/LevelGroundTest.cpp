// Why a ground refuses a level, for each way a level can fail to load or to build: the reason
// a level maker is told.
#include "game/LevelAdmission.h"
#include "game/LevelGround.h"
#include "tests/support/CostlyLevels.h"
#include "tools/LevelWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The room with one object that far to the right of it, in level units.
std::vector<uint8_t> FarObjectLevel(double x)
{
    LevelSource level = BigRoom();
    level.objects.push_back({x, 0, OBJECT_FOOD, 0, 0});
    return WriteLevel(level);
}

// The room over a zigzag ground of that many teeth as deep as the room.
std::vector<uint8_t> DeepTeethLevel(int teeth)
{
    LevelSource level = BigRoom();
    LevelSourcePolygon ground{0, {}};
    for (int i = 0; i < teeth; i++)
        ground.vertices.push_back({-999.0 + 1998.0 * i / (teeth - 1), i % 2 ? 999.0 : -999.0});
    level.polygons.push_back(ground);
    return WriteLevel(level);
}

// The file's bytes cut short after its header.
std::vector<uint8_t> CutShort()
{
    std::vector<uint8_t> bytes = WriteLevel(BigRoom());
    bytes.resize(bytes.size() / 2);
    return bytes;
}

TEST(LevelGround, ARefusalNamesItsReason)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        Reason refusal;
    } cases[] = {
        {"a room", WriteLevel(BigRoom()), Reason::None},
        {"no bytes", {}, Reason::LevelDamaged},
        {"cut short", CutShort(), Reason::LevelDamaged},
        {"an object beyond the world", FarObjectLevel(5000), Reason::OutsideWorld},
        {"teeth as deep as the room", DeepTeethLevel(4000), Reason::TooDeep},
        {"long edges past the walk", LongWalkLevel(900), Reason::TooLong},
        {"slivers past the grid's memory", StackedSliversLevel(10, 140), Reason::GridTooBig},
        {"one cell past the step", CrowdedCellLevel(int(SCENE_MAX_STEP_ENTRIES) + 1), Reason::TooCrowded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelGround ground;
        EXPECT_EQ(ground.LoadBytes(c.bytes.data(), uint32_t(c.bytes.size())), c.refusal == Reason::None);
        EXPECT_EQ(ground.refusal, c.refusal) << ReasonText(ground.refusal);
    }
}

} // namespace
