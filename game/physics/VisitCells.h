#pragma once
// The physics world's walk over a range of grid cells, shared by the collision code and the
// debug view.
#include "game/physics/BodyVertex.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/PhysicsWorld.h"

#include <cstdint>

// Cells from..to (inclusive) of one axis, clamped to the grid; false when none is on it.
inline bool ClampToGrid(int64_t lo, int64_t hi, uint32_t n, uint32_t& from, uint32_t& to)
{
    if (hi < 0 || lo >= int64_t(n) || lo > hi)
        return false;
    from = uint32_t(lo < 0 ? 0 : lo);
    to = uint32_t(hi >= int64_t(n) ? int64_t(n) - 1 : hi);
    return true;
}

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

