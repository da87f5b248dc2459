#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Animation/Data/BlobVector.h"

// The animation maths' sine and cosine: one odd polynomial of the distance
// of an angle (in turns) to its nearest quarter turn, as the clip's Euler
// path evaluates it, shared by the Euler rotations, the muscle axes and the
// feet goals so that they agree to the bit. cos 0 is exactly 1 and sin 0
// exactly 0; over a quarter turn the error against the true sine stays
// within about 2e-7. The Euler rotation of the clips is built from it here.
// Pure; safe on any thread.
namespace gestalo
{
constexpr float kRadiansToTurns = 0.15915494f; // 1 / 2π

// cos(2πg): with r = 0.25 - |g - nearest integer of g| (the integer found by
// adding and subtracting 2^23 with g's sign), sin(2πr) by the polynomial.
inline float PolynomialCosTurns(float g)
{
    const float offset = std::copysign(8388608.0f, g);
    const float rounded = (g + offset) - offset;
    const float r = 0.25f - std::fabs(g - rounded);
    const float r2 = r * r;
    return r * (6.283185f + r2 * (-41.34166f + r2 * (81.60182f + r2 * (-76.56862f + r2 * 39.657032f))));
}

// sin(2πg), the cosine a quarter turn earlier.
inline float PolynomialSinTurns(float g)
{
    return PolynomialCosTurns(g - 0.25f);
}

#if defined(__SSE2__)
// PolynomialCosTurns of four angles at once, operation for operation (each
// lane is bit-equal to the single form).
inline __m128 PolynomialCosTurns4(__m128 g)
{
    const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
    const __m128 offset = _mm_or_ps(_mm_and_ps(g, signBit), _mm_set1_ps(8388608.0f));
    const __m128 rounded = _mm_sub_ps(_mm_add_ps(g, offset), offset);
    const __m128 r = _mm_sub_ps(_mm_set1_ps(0.25f), _mm_andnot_ps(signBit, _mm_sub_ps(g, rounded)));
    const __m128 r2 = _mm_mul_ps(r, r);
    __m128 p = _mm_add_ps(_mm_set1_ps(-76.56862f), _mm_mul_ps(r2, _mm_set1_ps(39.657032f)));
    p = _mm_add_ps(_mm_set1_ps(81.60182f), _mm_mul_ps(r2, p));
    p = _mm_add_ps(_mm_set1_ps(-41.34166f), _mm_mul_ps(r2, p));
    p = _mm_add_ps(_mm_set1_ps(6.283185f), _mm_mul_ps(r2, p));
    return _mm_mul_ps(r, p);
}
#endif

// tan of an angle in radians as the quotient of the polynomial sine and
// cosine (infinite or NaN only where the cosine is 0).
inline float PolynomialTan(float radians)
{
    const float g = radians * kRadiansToTurns;
    return PolynomialSinTurns(g) / PolynomialCosTurns(g);
}

// Per rotation order, the signs of the two products of each component.
struct EulerSigns
{
    float a[4];
    float b[4];
};
inline constexpr EulerSigns kEulerOrderSignTable[6] = {
    {{1, 1, 1, 1}, {-1, 1, -1, 1}},  {{1, 1, 1, 1}, {1, 1, -1, -1}}, {{1, -1, 1, 1}, {-1, 1, 1, 1}},
    {{1, 1, 1, 1}, {-1, 1, 1, -1}},  {{1, -1, 1, 1}, {1, 1, -1, 1}}, {{1, -1, 1, 1}, {1, 1, 1, -1}},
};

// The rotation of Euler half angles in turns for a rotation order 0 to 5
// (any other taken as 0), not normalised: the cosines and sines of the three
// half angles combined with the order's signs.
inline float4 PolynomialEulerRotation(float hx, float hy, float hz, int order)
{
    const EulerSigns& signs = kEulerOrderSignTable[order >= 0 && order < 6 ? order : 0];
#if defined(__SSE2__)
    // The six values in two four-wide evaluations.
    const __m128 h = _mm_setr_ps(hx, hy, hz, 0.0f);
    alignas(16) float c[4], s[4];
    _mm_store_ps(c, PolynomialCosTurns4(h));
    _mm_store_ps(s, PolynomialCosTurns4(_mm_sub_ps(h, _mm_set1_ps(0.25f))));
    const float cx = c[0], cy = c[1], cz = c[2];
    const float sx = s[0], sy = s[1], sz = s[2];
#else
    const float cx = PolynomialCosTurns(hx), cy = PolynomialCosTurns(hy), cz = PolynomialCosTurns(hz);
    const float sx = PolynomialSinTurns(hx), sy = PolynomialSinTurns(hy), sz = PolynomialSinTurns(hz);
#endif
    const float* a = signs.a;
    const float* b = signs.b;
    return float4(a[0] * cy * sx * cz + b[0] * sy * cx * sz, a[1] * cy * sx * sz + b[1] * sy * cx * cz,
                  a[2] * cy * cx * sz + b[2] * sy * sx * cz, a[3] * cy * cx * cz + b[3] * sy * sx * sz);
}
} // namespace gestalo
