#pragma once

#include <cmath>

// The animation maths' sine and cosine: one odd polynomial of the distance
// of an angle (in turns) to its nearest quarter turn, as the clip's Euler
// path evaluates it, shared by the Euler rotations, the muscle axes and the
// feet goals so that they agree to the bit. cos 0 is exactly 1 and sin 0
// exactly 0; over a quarter turn the error against the true sine stays
// within about 2e-7. Pure; safe on any thread.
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

// tan of an angle in radians as the quotient of the polynomial sine and
// cosine (infinite or NaN only where the cosine is 0).
inline float PolynomialTan(float radians)
{
    const float g = radians * kRadiansToTurns;
    return PolynomialSinTurns(g) / PolynomialCosTurns(g);
}
} // namespace gestalo
