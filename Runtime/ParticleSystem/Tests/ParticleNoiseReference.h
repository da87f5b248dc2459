/*
 * Computes the partial derivatives of gradient noise along the first two coordinates, in one, two
 * or three dimensions. Step splits each scaled coordinate into a cell and an offset, the noise
 * functions hash the cell's corners into gradients and blend them, and Fractal sums octaves of the
 * one it is instantiated with. Nothing holds state, and the order of the float operations is part
 * of the result.
 */
#pragma once

#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ParticleNoiseField.h"

// The noise field written one point at a time with plain floats, as the
// formulas read; the tests hold the four-wide field to it bit for bit, and the
// noise benchmark times it. Sources that include it are compiled without
// contraction.
namespace noise_reference
{
struct Lattice
{
    float t;
    int32_t i;
};

inline Lattice Step(float c, float f)
{
    const float x = c * f;
    // The cast truncates toward zero, so a negative fraction needs the step down to become a
    // floor: -1.25 truncates to -1, becomes -2, and gives t = 0.75 and i = -2 & 255 = 254. The
    // product has to fit in an int32_t.
    float x0 = static_cast<float>(static_cast<int32_t>(x));
    if (x0 > x)
        x0 = x0 - 1.0f;
    return {x - x0, static_cast<int32_t>(x0) & 255};
}

inline float Fade(float t)
{
    // 6t^5 - 15t^4 + 10t^3; for 0.5 that is 0.125 * 4 = 0.5. Regrouping the products can change
    // the last bit.
    return (t * (t * t)) * (t * (t * 6.0f - 15.0f) + 10.0f);
}
inline float FadeDerivative(float t)
{
    return (t * (t * 30.0f)) * (t * (t - 2.0f) + 1.0f);
}
inline float Lerp(float p, float q, float s)
{
    return p + s * (q - p);
}

struct Derivatives
{
    float d0;
    float d1;
};

inline Derivatives Noise1D(float c0, float, float, float f)
{
    const Lattice x = Step(c0, f);
    const float g0 = kNoiseGradients1D[kNoisePermutation[x.i] & 1];
    // x.i reaches 255, so this reads entry 256: the table has to extend past one period.
    const float g1 = kNoiseGradients1D[kNoisePermutation[x.i + 1] & 1];
    const float a0 = x.t * g0;
    const float a1 = (x.t - 1.0f) * g1;
    // Product rule on the blend of a0 and a1: g0 plus the faded gradient difference, plus the
    // slope of the fade times (a1 - a0).
    const float d = Fade(x.t) * (g1 - g0) + (g0 + FadeDerivative(x.t) * (a1 - a0));
    return {(f + f) * d, 0.0f};
}

inline Derivatives Noise2D(float c0, float c1, float, float f)
{
    const Lattice x = Step(c0, f), y = Step(c1, f);
    const auto grad = [&](int32_t i, int32_t j) { return kNoiseGradients2D[kNoisePermutation[kNoisePermutation[i] + j] & 7]; };
    const float* g00 = grad(x.i, y.i);
    const float* g10 = grad(x.i + 1, y.i);
    const float* g01 = grad(x.i, y.i + 1);
    const float* g11 = grad(x.i + 1, y.i + 1);
    const float tx = x.t, ty = y.t;
    const float d00 = g00[0] * tx + g00[1] * ty;
    const float d10 = g10[0] * (tx - 1.0f) + g10[1] * ty;
    const float d01 = g01[0] * tx + g01[1] * (ty - 1.0f);
    const float d11 = g11[0] * (tx - 1.0f) + g11[1] * (ty - 1.0f);
    const float u = Fade(tx), v = Fade(ty);
    // The u * v coefficient of the bilinear blend, shared by both derivatives.
    const float q = d00 + ((d11 - d01) - d10);
    float blended[2];
    for (int k = 0; k < 2; ++k)
        blended[k] = g00[k] + u * (g10[k] - g00[k]) + v * ((g01[k] - g00[k]) + u * (g00[k] + ((g11[k] - g01[k]) - g10[k])));
    const float dc0 = blended[0] + FadeDerivative(tx) * ((d10 - d00) + v * q);
    const float dc1 = blended[1] + FadeDerivative(ty) * ((d01 - d00) + u * q);
    // The factor f is the chain rule: the lattice position is c * f, while the result is per unit
    // of c.
    return {dc0 * (f * 1.4142135f), dc1 * (f * 1.4142135f)};
}

inline Derivatives Noise3D(float c0, float c1, float c2, float f)
{
    const Lattice x = Step(c0, f), y = Step(c1, f), z = Step(c2, f);
    const float t[3][2] = {{x.t, x.t - 1.0f}, {y.t, y.t - 1.0f}, {z.t, z.t - 1.0f}};
    const float* g[2][2][2];
    float d[2][2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c)
            {
                g[a][b][c] = kNoiseGradients3D[kNoisePermutation[kNoisePermutation[kNoisePermutation[x.i + a] + y.i + b] + z.i + c] & 15];
                d[a][b][c] = (g[a][b][c][0] * t[0][a] + g[a][b][c][1] * t[1][b]) + g[a][b][c][2] * t[2][c];
            }
    const float u = Fade(x.t), v = Fade(y.t), w = Fade(z.t);
    float blended[2];
    for (int k = 0; k < 2; ++k)
        blended[k] = Lerp(Lerp(Lerp(g[0][0][0][k], g[1][0][0][k], u), Lerp(g[0][1][0][k], g[1][1][0][k], u), v),
                          Lerp(Lerp(g[0][0][1][k], g[1][0][1][k], u), Lerp(g[0][1][1][k], g[1][1][1][k], u), v), w);
    const float dc0 = blended[0] + FadeDerivative(x.t) * Lerp(Lerp(d[1][0][0] - d[0][0][0], d[1][1][0] - d[0][1][0], v),
                                                              Lerp(d[1][0][1] - d[0][0][1], d[1][1][1] - d[0][1][1], v), w);
    const float dc1 = blended[1] + FadeDerivative(y.t) * Lerp(Lerp(d[0][1][0] - d[0][0][0], d[1][1][0] - d[1][0][0], u),
                                                              Lerp(d[0][1][1] - d[0][0][1], d[1][1][1] - d[1][0][1], u), w);
    // c2 moves the sample through the field, but the derivative along it is not returned.
    return {f * dc0, f * dc1};
}

template <Derivatives (*Noise)(float, float, float, float)>
inline Derivatives Fractal(float c0, float c1, float c2, float f, int32_t octaves, float scale, float multiplier)
{
    Derivatives sum = Noise(c0, c1, c2, f);
    float amplitude = 1.0f, weights = 1.0f, frequency = f;
    for (int32_t k = 1; k < octaves; ++k)
    {
        frequency = scale * frequency;
        amplitude = amplitude * multiplier;
        weights = weights + amplitude;
        const Derivatives octave = Noise(c0, c1, c2, frequency);
        sum.d0 = sum.d0 + amplitude * octave.d0;
        sum.d1 = sum.d1 + amplitude * octave.d1;
    }
    // Three octaves with a multiplier of 0.5 divide by 1 + 0.5 + 0.25 = 1.75; with one octave or
    // fewer the loop is skipped and the divisor is 1.
    return {sum.d0 / weights, sum.d1 / weights};
}
} // namespace noise_reference
