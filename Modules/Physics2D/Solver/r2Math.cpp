/*
 * Implements the longer vector, matrix and sweep routines of the solver. The matrix routines share
 * one pattern: take the determinant, invert it unless it is exactly 0, then scale the cofactors by
 * it. The sweep routines interpolate or rebase a motion between its start and end.
 */
#include "Modules/Physics2D/Solver/r2Math.h"

#include "Modules/Physics2D/Solver/r2Settings.h"

float r2Vec2::Normalize()
{
    const float length = Length();
    if (length < r2::epsilon)
        return 0.0f;
    const float inverse = 1.0f / length;
    x *= inverse;
    y *= inverse;
    return length;
}

r2Mat22 r2Mat22::GetInverse() const
{
    const float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    float det = a * d - b * c;
    if (det != 0.0f)
        det = 1.0f / det;
    r2Mat22 inverse;
    inverse.ex.x = det * d;
    inverse.ey.x = -det * b;
    inverse.ex.y = -det * c;
    inverse.ey.y = det * a;
    return inverse;
}

r2Vec2 r2Mat22::Solve(const r2Vec2& b) const
{
    const float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float det = a11 * a22 - a12 * a21;
    if (det != 0.0f)
        det = 1.0f / det;
    return r2Vec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

r2Vec3 r2Mat33::Solve33(const r2Vec3& b) const
{
    float det = r2Dot(ex, r2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;
    return r2Vec3(det * r2Dot(b, r2Cross(ey, ez)), det * r2Dot(ex, r2Cross(b, ez)), det * r2Dot(ex, r2Cross(ey, b)));
}

r2Vec2 r2Mat33::Solve22(const r2Vec2& b) const
{
    const float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float det = a11 * a22 - a12 * a21;
    if (det != 0.0f)
        det = 1.0f / det;
    return r2Vec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

void r2Mat33::GetInverse22(r2Mat33* out) const
{
    const float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    float det = a * d - b * c;
    if (det != 0.0f)
        det = 1.0f / det;
    out->ex = r2Vec3(det * d, -det * c, 0.0f);
    out->ey = r2Vec3(-det * b, det * a, 0.0f);
    out->ez = r2Vec3(0.0f, 0.0f, 0.0f);
}

void r2Mat33::GetSymInverse33(r2Mat33* out) const
{
    float det = r2Dot(ex, r2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;
    // The cofactors use only the diagonal and the entries above it, and the results are mirrored
    // below. The inputs are copied before the first write, so out may be this matrix.
    const float a11 = ex.x, a12 = ey.x, a13 = ez.x;
    const float a22 = ey.y, a23 = ez.y;
    const float a33 = ez.z;

    out->ex.x = det * (a22 * a33 - a23 * a23);
    out->ex.y = det * (a13 * a23 - a12 * a33);
    out->ex.z = det * (a12 * a23 - a13 * a22);

    out->ey.x = out->ex.y;
    out->ey.y = det * (a11 * a33 - a13 * a13);
    out->ey.z = det * (a13 * a12 - a11 * a23);

    out->ez.x = out->ex.z;
    out->ez.y = out->ey.z;
    out->ez.z = det * (a11 * a22 - a12 * a12);
}

void r2Sweep::GetTransform(r2Transform* xf, float beta) const
{
    xf->p = (1.0f - beta) * c0 + beta * c;
    const float angle = (1.0f - beta) * a0 + beta * a;
    xf->q.Set(angle);
    // c tracks the centre of mass while p is the body origin, so the rotated local centre comes
    // off; q must be set first.
    xf->p -= r2Mul(xf->q, localCenter);
}

void r2Sweep::Advance(float alpha)
{
    // The fraction of the remaining motion: from alpha0 0.5 to alpha 0.75, beta is 0.25 / 0.5 =
    // 0.5, so the start moves halfway to c.
    const float beta = (alpha - alpha0) / (1.0f - alpha0);
    c0 += beta * (c - c0);
    a0 += beta * (a - a0);
    alpha0 = alpha;
}

void r2Sweep::Normalize()
{
    // Floor also handles negative angles: a0 = -1 gives d = -6.283 and a0 becomes 5.283. Shifting
    // a by the same d keeps the rotation a - a0.
    const float d = 6.2831855f * std::floor(a0 * 0.15915494f);
    a0 -= d;
    a -= d;
}
