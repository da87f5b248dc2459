#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

// Three-component float vector: positions, directions, scales, Euler angles.
struct Vector3f
{
    float x, y, z;

    Vector3f() = default;
    constexpr Vector3f(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    void Set(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }

    Vector3f& operator+=(const Vector3f& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vector3f& operator-=(const Vector3f& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vector3f& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3f& operator/=(float s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }

    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f infinity;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;

    // Stored as "Vector3f" with the fields "x", "y", "z".
    static constexpr bool kTransferAsFlowMapping = true;
    static constexpr size_t kSerializedMinimumSize = 12;
    static constexpr bool kSerializedMightContainPPtr = false;
    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

constexpr Vector3f Vector3f::zero(0.0f, 0.0f, 0.0f);
constexpr Vector3f Vector3f::one(1.0f, 1.0f, 1.0f);
constexpr Vector3f Vector3f::infinity(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::infinity());
constexpr Vector3f Vector3f::xAxis(1.0f, 0.0f, 0.0f);
constexpr Vector3f Vector3f::yAxis(0.0f, 1.0f, 0.0f);
constexpr Vector3f Vector3f::zAxis(0.0f, 0.0f, 1.0f);

inline Vector3f operator+(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3f operator-(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3f operator*(const Vector3f& v, float s)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator*(float s, const Vector3f& v)
{
    return Vector3f(v.x * s, v.y * s, v.z * s);
}
inline Vector3f operator/(const Vector3f& v, float s)
{
    return Vector3f(v.x / s, v.y / s, v.z / s);
}

inline Vector3f Scale(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}
inline float Dot(const Vector3f& a, const Vector3f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v)
{
    return Dot(v, v);
}
inline float Magnitude(const Vector3f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
inline Vector3f Normalize(const Vector3f& v)
{
    return v / Magnitude(v);
}
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t)
{
    return Vector3f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}
inline Vector3f Abs(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z));
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z));
}
inline bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Unit vector perpendicular to the unit vector n: (0, -n.z, n.y) normalised when
// |n.z| > 0.70710677, else (-n.y, n.x, 0) normalised.
Vector3f OrthogonalVector(const Vector3f& n);
// v normalised after scaling by its largest component, so tiny and huge vectors
// keep their precision; invLength receives 1 / |v|. A zero or non-finite vector
// gives the zero vector and invLength 0.
Vector3f NormalizeRobust(const Vector3f& v, float& invLength);

// Turns a towards b by the fraction t of the angle between them and blends the
// length; nearly parallel or near-zero vectors blend linearly.
Vector3f VectorSlerp(const Vector3f& a, const Vector3f& b, float t);
// Turns current towards target by at most maxRadiansDelta and moves its length by
// at most maxMagnitudeDelta.
Vector3f VectorRotateTowards(const Vector3f& current, const Vector3f& target, float maxRadiansDelta, float maxMagnitudeDelta);
// current moved towards target by at most maxDelta.
Vector3f VectorMoveTowards(const Vector3f& current, const Vector3f& target, float maxDelta);

// Normalises *normal ((1, 0, 0) when shorter than 1e-5) and makes *tangent a unit
// vector perpendicular to it (OrthogonalVector when nothing of it is left).
void OrthoNormalizeVectorPair(Vector3f* normal, Vector3f* tangent);
// As OrthoNormalizeVectorPair, except that a of length exactly 1e-5 already counts as zero.
void OrthoNormalize(Vector3f* a, Vector3f* b);
