#pragma once

#include <cstddef>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"

// The box of a line's points, in the points' own space: centre = (minimum +
// maximum) / 2, extents = (maximum - minimum) / 2 + widthMultiplier / 2 on
// every axis. A line without points draws nothing: its box is the empty box
// at the origin (centre and extents 0).
AABB ComputeLinePointsBounds(const Vector3f* points, size_t count, float widthMultiplier);
