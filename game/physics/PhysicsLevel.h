#pragma once
// The level a physics world runs over, as the world sees it: where its ground lies, which of its
// polygon vertices are active, and its objects' kinds to restore. The world owns it.
#include <cstdint>

class PhysicsLevel {
public:
    virtual ~PhysicsLevel() = default;

    // The ground's bounds in world units; all 0 for a level without an extent.
    virtual void GetBounds(float* minX, float* maxX, float* minY, float* maxY) const = 0;
    // Whether the vertex of the polygon is active; false out of range.
    virtual bool IsVertexActive(uint32_t polygon, uint32_t vertex) const = 0;
    // Every level object back to its kind in the file.
    virtual void RestoreObjects() = 0;
};
