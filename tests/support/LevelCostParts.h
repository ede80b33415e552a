#pragma once
// What admitting a level looks at, read off part by part for tests, each over every static
// vertex of the level without a bound to stop it early: the walk and the entries of their edges
// (GridLayout::EdgeCostOf), the floor under the crowding, and a count of the grid with the
// game's bounds, which does stop at them.
#include "game/LevelAdmission.h"
#include "game/physics/GridCost.h"
#include "tests/support/AddressSpace.h"

#include <sys/resource.h>
#include <unistd.h>

#include <new>

struct LevelCostParts {
    GridLayout::EdgeCost work;
    uint32_t nearbyFloor = 0;
    NearbyWindow floorWindow;
};

inline LevelCostParts CostPartsOf(const LevelFile& file)
{
    LevelCostParts parts;
    const GridLayout layout = GameGridOf(file);
    NearbyFloor floor(layout);
    VisitStaticVertices(file, [&](SceneVertex p0, SceneVertex p1) {
        const GridLayout::EdgeCost edge = layout.EdgeCostOf(p0.x, p0.y, p1.x, p1.y);
        parts.work.walk += edge.walk;
        parts.work.joined += edge.joined;
        floor.AddVertex(p0.x, p0.y, p1.x, p1.y);
        return true;
    });
    parts.nearbyFloor = floor.Most(&parts.floorWindow);
    return parts;
}

struct GridCount {
    bool stopped = false;    // at one of the game's bounds
    uint64_t bytes = 0;      // the grid's heap bytes, up to where it stopped
    uint32_t mostNearby = 0; // the most entries in any window, when it did not stop
};

// The count of the game's grid over the level, with the game's bounds.
inline GridCount GridCountOf(const LevelFile& file)
{
    GridCost count(GameGridOf(file), SCENE_MAX_GRID_BYTES, SCENE_MAX_STEP_ENTRIES);
    VisitStaticVertices(file, [&](SceneVertex p0, SceneVertex p1) { return count.AddVertex(p0.x, p0.y, p1.x, p1.y); });
    GridCount c{count.Over(), count.Bytes(), 0};
    if (!c.stopped)
        c.mostNearby = count.MostNearby();
    return c;
}

// Admits the level with the address space capped 2 MB above what the process uses and ends
// the process: 0 when it is refused for that reason, 1 for another, 2 when the admission ran
// out of memory, as the count of a grid over thousands of blocks does. A level refused before
// its grid is counted takes little memory.
[[noreturn]] inline void AdmitWithLittleMemory(const LevelFile& file, Reason expected)
{
    int code = 2;
    try {
        rlimit capped{};
        getrlimit(RLIMIT_AS, &capped);
        capped.rlim_cur = AddressSpace() + (uint64_t(2) << 20);
        setrlimit(RLIMIT_AS, &capped);
        code = AdmitLevel(file).refusal == expected ? 0 : 1;
    } catch (const std::bad_alloc&) {
    }
    _exit(code);
}
