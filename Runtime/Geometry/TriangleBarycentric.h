#pragma once

#include "Runtime/Math/Vector3.h"

// The barycentric weights of a point with respect to a triangle (weights of
// the first, second and third corner, summing to 1), computed in the plane of
// the two coordinates that the triangle's normal spans most. A degenerate
// triangle is not checked for.
Vector3f TriangleBarycentric(const Vector3f triangle[3], const Vector3f& point);
