#pragma once
// A spring-damper between a vertex of one body (first) and a vertex of another (second). It
// writes its force into two force records, one in each body's permanent forces; the records
// belong to those arrays, not to the spring.
#include "foundation/Vec3.h"

#include <cstdint>

class BodyVertex;
class BodyForce;
class Surface;

enum SpringMode : uint32_t {
    SPRING_BOTH = 0,
    SPRING_FIRST_ONLY = 1,
    SPRING_SECOND_ONLY = 2,
};

class Spring {
public:
    // Both vertices must already belong to their bodies: every offset starts as
    // world(first) - world(second).
    Spring(BodyVertex* first, BodyVertex* second, uint32_t mode);

    // Measures the offsets anew and writes the force for a step of dt (no force when dt is 0).
    void Update(float dt);
    // Resets the body at the second end, returns the offsets to the initial one, Update(0).
    void Reset();
    // Frees the spring whatever the flag.
    static void Delete(Spring* spring, bool destroy);
    // Debug view: a red line between the two ends.
    static void DebugDraw(const Spring& spring, Surface& surface, float offsetX, float offsetY);

    BodyVertex* first;
    BodyVertex* second;
    BodyForce* firstForce;
    BodyForce* secondForce;
    Vec3 restOffset;
    Vec3 currentOffset;
    Vec3 previousOffset;
    Vec3 initialOffset;
    uint32_t mode;
    int32_t index;

private:
    Vec3& MeasureOffset(Vec3& out) const;
};
