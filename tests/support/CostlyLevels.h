#pragma once
// Levels made to sit at the bounds of what a level may cost once it runs: a square room of
// 2,000 units, with grid cells used by long flat runs or vertices crowded into one cell.
#include "game/LevelFile.h"
#include "tools/LevelWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// A square room of 2,000 units with the start and the exit near its floor.
inline LevelSource BigRoom()
{
    LevelSource level;
    level.title = "Limits";
    level.polygons.push_back({POLYGON_OUTER, {{1000, 1000}, {-1000, 1000}, {-1000, -1000}, {1000, -1000}}});
    level.objects.push_back({0, 990, OBJECT_START, 0, 0});
    level.objects.push_back({10, 990, OBJECT_EXIT, 0, 0});
    return level;
}

// The room with flat runs of one edge each under its ceiling, cells grid cells long in all
// (4,000 a run, the last one shorter), each run within one row of cells: every cell of a run
// is a used cell of its own, about 100 bytes, with a block of 8 KB for every 32 x 32 of them.
inline void AddRuns(LevelSource& level, int cells)
{
    for (int row = 1; cells > 0; row++) {
        const int length = std::min(cells, 4000);
        const double y = -1000 + 0.5 * row + 0.25;
        level.polygons.push_back({0, {{-999.75, y}, {-999.75 + 0.5 * (length - 1), y}}});
        cells -= length;
    }
}
inline std::vector<uint8_t> RunsLevel(int cells)
{
    LevelSource level = BigRoom();
    AddRuns(level, cells);
    return WriteLevel(level);
}

// The room with one polygon of that many vertices on a small circle inside one grid cell above
// the floor: each vertex's edge stays in the cell, so the cell holds them all.
inline void AddCrowdedCell(LevelSource& level, int vertices)
{
    LevelSourcePolygon crowd{0, {}};
    for (int i = 0; i < vertices; i++) {
        const double a = 6.283185307179586 * i / vertices;
        crowd.vertices.push_back({100.25 + 0.2 * std::cos(a), 900.25 + 0.2 * std::sin(a)});
    }
    level.polygons.push_back(crowd);
}
inline std::vector<uint8_t> CrowdedCellLevel(int vertices)
{
    LevelSource level = BigRoom();
    AddCrowdedCell(level, vertices);
    return WriteLevel(level);
}

// The room with that many edges of one-edge polygons across it, each rising 5 units over 1,998,
// in three groups of copies laid on each other: every edge costs the build the same few cells
// of each column along it, within the bounds of memory and of the step for every count up to
// the one whose walk passes the bound.
inline void AddLongWalk(LevelSource& level, int edges)
{
    for (int i = 0; i < edges; i++) {
        const double y = -800 + 600 * (i % 3) + 0.25;
        level.polygons.push_back({0, {{-999, y}, {999, y + 5}}});
    }
}
inline std::vector<uint8_t> LongWalkLevel(int edges)
{
    LevelSource level = BigRoom();
    AddLongWalk(level, edges);
    return WriteLevel(level);
}

// The room with rows of copies of a sliver of a triangle 1,900 to 1,950 units long and a
// fiftieth of a unit thick, each row's copies laid over the same cells: few cells tested per
// edge, but more entries than the grid's memory holds slots for.
inline void AddStackedSlivers(LevelSource& level, int rows, int copies)
{
    for (int row = 0; row < rows; row++)
        for (int copy = 0; copy < copies; copy++) {
            const double y = -500 + 30.0 * row, left = -950 - 5.0 * (copy % 11);
            level.polygons.push_back({0, {{left, y}, {950, y + 0.01}, {950, y + 0.02}}});
        }
}
inline std::vector<uint8_t> StackedSliversLevel(int rows, int copies)
{
    LevelSource level = BigRoom();
    AddStackedSlivers(level, rows, copies);
    return WriteLevel(level);
}
