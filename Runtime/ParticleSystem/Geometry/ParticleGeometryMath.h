#pragma once

#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

// Small vector steps the geometry writers share.
namespace particle_geometry
{
// v / |v|, or the fallback when |v|^2 is at most 1e-30.
inline Vector3f Normalised(const Vector3f& v, const Vector3f& fallback)
{
    const float lengthSquared = Dot(v, v);
    if (lengthSquared <= 1e-30f)
        return fallback;
    return v * (1.0f / std::sqrt(lengthSquared));
}

// The first three of a four-vector.
inline Vector3f Axis(const float v[4])
{
    return Vector3f(v[0], v[1], v[2]);
}

inline Vector3f Scaled(const Vector3f& v, const Vector3f& scale)
{
    return Vector3f(v.x * scale.x, v.y * scale.y, v.z * scale.z);
}

// The upper-left 3x3 of m times v.
inline Vector3f Rotate3x3(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z, m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

inline Vector3f Column(const Matrix4x4f& m, int column)
{
    return Vector3f(m.Get(0, column), m.Get(1, column), m.Get(2, column));
}
} // namespace particle_geometry
