#pragma once
// The physics world's walk over a range of grid cells, shared by the collision code and the
// debug view.
#include "game/physics/BodyVertex.h"
#include "game/physics/CollisionGrid.h"
#include "game/physics/PhysicsWorld.h"

#include <cstdint>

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

