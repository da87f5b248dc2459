#pragma once

#include <cmath>
#include <cstdint>

// The 2D solver's math records: 32-bit floats, passed by value or by const
// reference. Free functions carry the operations the solver uses.

struct r2Vec2
{
    r2Vec2() = default;
    constexpr r2Vec2(float xIn, float yIn) : x(xIn), y(yIn) {}

    void SetZero()
    {
        x = 0.0f;
        y = 0.0f;
    }
    void Set(float xIn, float yIn)
    {
        x = xIn;
        y = yIn;
    }

    r2Vec2 operator-() const { return r2Vec2(-x, -y); }
    void operator+=(const r2Vec2& v)
    {
        x += v.x;
        y += v.y;
    }
    void operator-=(const r2Vec2& v)
    {
        x -= v.x;
        y -= v.y;
    }
    void operator*=(float s)
    {
        x *= s;
        y *= s;
    }

    float Length() const { return std::sqrt(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }
    // Makes the vector unit length and answers its former length; a vector
    // shorter than epsilon is left as it is and answers 0.
    float Normalize();
    // (−y, x): the vector turned a quarter counter-clockwise.
    r2Vec2 Skew() const { return r2Vec2(-y, x); }

    float x = 0.0f;
    float y = 0.0f;
};

struct r2Vec3
{
    r2Vec3() = default;
    constexpr r2Vec3(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline r2Vec2 operator+(const r2Vec2& a, const r2Vec2& b)
{
    return r2Vec2(a.x + b.x, a.y + b.y);
}
inline r2Vec2 operator-(const r2Vec2& a, const r2Vec2& b)
{
    return r2Vec2(a.x - b.x, a.y - b.y);
}
inline r2Vec2 operator*(float s, const r2Vec2& a)
{
    return r2Vec2(s * a.x, s * a.y);
}
inline bool operator==(const r2Vec2& a, const r2Vec2& b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const r2Vec2& a, const r2Vec2& b)
{
    return !(a == b);
}
inline float r2Dot(const r2Vec2& a, const r2Vec2& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float r2Cross(const r2Vec2& a, const r2Vec2& b)
{
    return a.x * b.y - a.y * b.x;
}
inline r2Vec2 r2Cross(const r2Vec2& v, float s)
{
    return r2Vec2(s * v.y, -s * v.x);
}
inline r2Vec2 r2Cross(float s, const r2Vec2& v)
{
    return r2Vec2(-s * v.y, s * v.x);
}
inline float r2DistanceSquared(const r2Vec2& a, const r2Vec2& b)
{
    const r2Vec2 d = b - a;
    return r2Dot(d, d);
}
inline r2Vec2 r2Abs(const r2Vec2& a)
{
    return r2Vec2(std::fabs(a.x), std::fabs(a.y));
}
inline r2Vec2 r2Min(const r2Vec2& a, const r2Vec2& b)
{
    return r2Vec2(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y);
}
inline r2Vec2 r2Max(const r2Vec2& a, const r2Vec2& b)
{
    return r2Vec2(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y);
}
inline float r2Dot(const r2Vec3& a, const r2Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline r2Vec3 r2Cross(const r2Vec3& a, const r2Vec3& b)
{
    return r2Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

struct r2Rot
{
    r2Rot() = default;
    // One sine-and-cosine evaluation of the angle (radians).
    explicit r2Rot(float angle) { Set(angle); }

    void Set(float angle)
    {
        s = std::sin(angle);
        c = std::cos(angle);
    }
    void SetIdentity()
    {
        s = 0.0f;
        c = 1.0f;
    }
    float GetAngle() const { return std::atan2(s, c); }

    float s = 0.0f;
    float c = 1.0f;
};

inline r2Vec2 r2Mul(const r2Rot& q, const r2Vec2& v)
{
    return r2Vec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y);
}
inline r2Vec2 r2MulT(const r2Rot& q, const r2Vec2& v)
{
    return r2Vec2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y);
}
// q·r
inline r2Rot r2Mul(const r2Rot& q, const r2Rot& r)
{
    r2Rot qr;
    qr.s = q.s * r.c + q.c * r.s;
    qr.c = q.c * r.c - q.s * r.s;
    return qr;
}
// q⁻¹·r
inline r2Rot r2MulT(const r2Rot& q, const r2Rot& r)
{
    r2Rot qr;
    qr.s = q.c * r.s - q.s * r.c;
    qr.c = q.c * r.c + q.s * r.s;
    return qr;
}

struct r2Transform
{
    r2Transform() = default;
    r2Transform(const r2Vec2& position, const r2Rot& rotation) : p(position), q(rotation) {}

    void SetIdentity()
    {
        p.SetZero();
        q.SetIdentity();
    }
    void Set(const r2Vec2& position, float angle)
    {
        p = position;
        q.Set(angle);
    }

    r2Vec2 p;
    r2Rot q;
};

inline r2Vec2 r2Mul(const r2Transform& t, const r2Vec2& v)
{
    return r2Mul(t.q, v) + t.p;
}
inline r2Vec2 r2MulT(const r2Transform& t, const r2Vec2& v)
{
    return r2MulT(t.q, v - t.p);
}
// a·b
inline r2Transform r2Mul(const r2Transform& a, const r2Transform& b)
{
    return r2Transform(r2Mul(a.q, b.p) + a.p, r2Mul(a.q, b.q));
}
// a⁻¹·b
inline r2Transform r2MulT(const r2Transform& a, const r2Transform& b)
{
    return r2Transform(r2MulT(a.q, b.p - a.p), r2MulT(a.q, b.q));
}

struct r2AABB
{
    r2Vec2 GetCenter() const { return 0.5f * (lowerBound + upperBound); }
    r2Vec2 GetExtents() const { return 0.5f * (upperBound - lowerBound); }
    // 2·(width + height).
    float GetPerimeter() const { return 2.0f * ((upperBound.x - lowerBound.x) + (upperBound.y - lowerBound.y)); }
    void Combine(const r2AABB& other)
    {
        lowerBound = r2Min(lowerBound, other.lowerBound);
        upperBound = r2Max(upperBound, other.upperBound);
    }
    void Combine(const r2AABB& a, const r2AABB& b)
    {
        lowerBound = r2Min(a.lowerBound, b.lowerBound);
        upperBound = r2Max(a.upperBound, b.upperBound);
    }
    // Whether this box holds the other one whole (shared edges included).
    bool Contains(const r2AABB& other) const
    {
        return lowerBound.x <= other.lowerBound.x && lowerBound.y <= other.lowerBound.y && other.upperBound.x <= upperBound.x &&
               other.upperBound.y <= upperBound.y;
    }

    r2Vec2 lowerBound;
    r2Vec2 upperBound;
};

// Touching boxes overlap.
inline bool r2TestOverlap(const r2AABB& a, const r2AABB& b)
{
    const r2Vec2 d1 = b.lowerBound - a.upperBound;
    const r2Vec2 d2 = a.lowerBound - b.upperBound;
    return !(d1.x > 0.0f || d1.y > 0.0f || d2.x > 0.0f || d2.y > 0.0f);
}

// Columns ex, ey.
struct r2Mat22
{
    r2Mat22() = default;
    r2Mat22(const r2Vec2& c1, const r2Vec2& c2) : ex(c1), ey(c2) {}

    // A determinant of exactly 0 gives the zero matrix.
    r2Mat22 GetInverse() const;
    // Solves A·x = b; a determinant of exactly 0 gives the zero vector.
    r2Vec2 Solve(const r2Vec2& b) const;

    r2Vec2 ex;
    r2Vec2 ey;
};

inline r2Vec2 r2Mul(const r2Mat22& a, const r2Vec2& v)
{
    return r2Vec2(a.ex.x * v.x + a.ey.x * v.y, a.ex.y * v.x + a.ey.y * v.y);
}

// Columns ex, ey, ez. Every solve answers the zero vector for a determinant of
// exactly 0, never a division by zero.
struct r2Mat33
{
    r2Mat33() = default;
    r2Mat33(const r2Vec3& c1, const r2Vec3& c2, const r2Vec3& c3) : ex(c1), ey(c2), ez(c3) {}

    // Cramer's rule on the full matrix.
    r2Vec3 Solve33(const r2Vec3& b) const;
    // Cramer's rule on the upper-left 2×2 block; the third component is ignored.
    r2Vec2 Solve22(const r2Vec2& b) const;
    // The inverse of the upper-left 2×2 block; third row and column 0.
    void GetInverse22(r2Mat33* out) const;
    // The inverse of a symmetric matrix.
    void GetSymInverse33(r2Mat33* out) const;

    r2Vec3 ex;
    r2Vec3 ey;
    r2Vec3 ez;
};

// The motion of a body over a step: centres and angles at alpha0 and now.
struct r2Sweep
{
    // The transform at fraction beta of the way from (c0, a0) to (c, a).
    void GetTransform(r2Transform* xf, float beta) const;
    // Moves the start to time alpha (alpha0 < 1) along the same motion.
    void Advance(float alpha);
    // Keeps a0 in [0, 2π) by shifting both angles by whole turns.
    void Normalize();

    r2Vec2 localCenter;
    r2Vec2 c0;
    r2Vec2 c;
    float a0 = 0.0f;
    float a = 0.0f;
    float alpha0 = 0.0f;
};
static_assert(sizeof(r2Sweep) == 9 * sizeof(float), "a sweep is nine floats");

// A ray from p1 toward p2; a hit at fraction f lies at p1 + f·(p2 − p1).
struct r2RayCastInput
{
    r2Vec2 p1;
    r2Vec2 p2;
    float maxFraction = 1.0f;
};

// The hit normal is in the world frame.
struct r2RayCastOutput
{
    r2Vec2 normal;
    float fraction = 0.0f;
};
