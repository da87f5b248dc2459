#pragma once

#include "Runtime/Math/Vector3.h"

// A ray: origin, then a direction its users keep at unit length. 24 bytes,
// laid out as the managed VeltoEngine.Ray.
struct Ray
{
    Vector3f origin = Vector3f::zero;
    Vector3f direction = Vector3f::zero;

    Ray() = default;
    Ray(const Vector3f& origin_, const Vector3f& direction_) : origin(origin_), direction(direction_) {}
    Vector3f GetPoint(float distance) const { return origin + direction * distance; }
};
static_assert(sizeof(Ray) == 24, "rays travel by reference between managed and native code");
