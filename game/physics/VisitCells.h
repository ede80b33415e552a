#pragma once
// The physics world's walk over a range of grid cells, shared by the collision code and the
// debug view.
#include "game/physics/BodyVertex.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/PhysicsConstants.h"
#include "game/physics/PhysicsWorld.h"

#include <cstdint>

// The cells (not yet clamped to the grid) the broad phase looks at for a vertex in cell (cx, cy)
// that reaches (reachX, reachY) cells in a step: the cells it sweeps and BROAD_PHASE_REACH more
// on every side.
struct BroadPhaseCells {
    BroadPhaseCells(int64_t cx, int64_t cy, int64_t reachX, int64_t reachY)
        : xFrom((reachX < 0 ? cx + reachX : cx) - BROAD_PHASE_REACH)
        , xTo((reachX < 0 ? cx : cx + reachX) + BROAD_PHASE_REACH)
        , yFrom((reachY < 0 ? cy + reachY : cy) - BROAD_PHASE_REACH)
        , yTo((reachY < 0 ? cy : cy + reachY) + BROAD_PHASE_REACH)
    {
    }
    int64_t xFrom, xTo, yFrom, yTo;
};

template <class Visit>
void PhysicsWorld::VisitCells(int64_t xFrom, int64_t xTo, int64_t yFrom, int64_t yTo, Visit visit)
{
    uint32_t x0, x1, y0, y1;
    if (!ClampToGrid(xFrom, xTo, grid->cellsPerSide, x0, x1) || !ClampToGrid(yFrom, yTo, grid->cellsPerSide, y0, y1))
        return;
    for (uint32_t x = x0; x <= x1; x++) {
        for (uint32_t y = y0; y <= y1; y++) {
            uint32_t count = grid->Count(x, y);
            for (uint32_t k = 1; k <= count; k++) {
                BodyVertex* u = grid->Item(x, y, k);
                if (u->visited)
                    continue;
                visit(u);
                Remember(u);
            }
        }
    }
    ForgetVisited();
}

