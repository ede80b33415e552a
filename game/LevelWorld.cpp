/*
 * Scales file positions into the world in double and checks them against the world's extent before
 * narrowing to float, and picks out the polygons that become static ground.
 */
#include "game/LevelWorld.h"

bool ScalePoint(float scale, double fileX, double fileY, float* x, float* y)
{
    const double wx = double(scale) * fileX;
    const double wy = double(scale) * fileY;
    if (!WithinWorld(wx) || !WithinWorld(wy))
        return false;
    *x = float(wx);
    *y = float(wy);
    return true;
}

bool IsGroundPolygon(const LevelFile& file, uint32_t i)
{
    if (i >= file.polygons.count)
        return false;
    const LevelPolygon& polygon = file.polygons[i];
    return polygon.vertices.count != 0 && IsGroundKind(i, polygon.flags);
}
