/*
 * Multiplies a colour buffer by gradient colours looked up by particle speed, in groups of four.
 * The loops share their steps: SpeedTimes4 gives the gradient positions, a sampler gives four
 * colours, and Multiply4 folds them into the buffer; the two-gradient and generic loops also take
 * random values from Fractions4. Groups are handled whole, so the particle arrays and the buffer
 * must reach the count rounded up to 4: a count of 5 touches entries 0 to 7.
 */
#include "Runtime/ParticleSystem/Modules/ColorBySpeedKernels.h"

#include <emmintrin.h>

#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

__m128 ParticleSpeedParameter4(const ParticleSystemParticles& particles, size_t i, SpeedScaleOffset remap)
{
    const __m128 vx = _mm_add_ps(_mm_loadu_ps(particles.velocity.x.data() + i), _mm_loadu_ps(particles.animatedVelocity.x.data() + i));
    const __m128 vy = _mm_add_ps(_mm_loadu_ps(particles.velocity.y.data() + i), _mm_loadu_ps(particles.animatedVelocity.y.data() + i));
    const __m128 vz = _mm_add_ps(_mm_loadu_ps(particles.velocity.z.data() + i), _mm_loadu_ps(particles.animatedVelocity.z.data() + i));
    const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz));
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 threeHalves = _mm_set1_ps(1.5f);
    // Each Newton step is r * (1.5 - 0.5 * q * r * r), which brings the coarse hardware estimate
    // of 1 / sqrt(q) close to full float precision.
    __m128 r = _mm_rsqrt_ps(q);
    r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, q), _mm_mul_ps(r, r))));
    r = _mm_mul_ps(r, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, q), _mm_mul_ps(r, r))));
    // For q = 0 the estimate is infinite and the steps turn it into NaN, so the mask forces the
    // speed of a resting lane to 0. Elsewhere q * r is the length: a total velocity of (3, 0, 4)
    // gives q = 25, r = 0.2 and speed 5; with offset 0 and scale 0.1 the time is 0.5.
    const __m128 atRest = _mm_cmpeq_ps(q, _mm_setzero_ps());
    const __m128 speed = _mm_andnot_ps(atRest, _mm_mul_ps(q, r));
    const __m128 time = _mm_add_ps(_mm_set1_ps(remap.offset), _mm_mul_ps(speed, _mm_set1_ps(remap.scale)));
    // The operand order matters: _mm_max_ps returns its second operand when either is NaN, so a
    // NaN time becomes 0.
    return _mm_min_ps(_mm_max_ps(time, _mm_setzero_ps()), _mm_set1_ps(1.0f));
}

namespace
{
void SpeedTimes4(const ParticleSystemParticles& particles, size_t i, SpeedScaleOffset remap, float t[4])
{
    _mm_storeu_ps(t, ParticleSpeedParameter4(particles, i, remap));
}

void Multiply4(ColorRGBA32* buffer, const ColorRGBA32 g[4])
{
    for (int e = 0; e < 4; ++e)
        buffer[e] = MultiplyColorBytes(buffer[e], g[e]);
}

// The inputs are the particle's seed and a fixed offset, with no generator passed in, so a
// particle keeps its place between the two gradients from one update to the next.
void Fractions4(const ParticleSystemParticles& particles, size_t i, float fr[4])
{
    for (int e = 0; e < 4; ++e)
        fr[e] = RandomFromSeed(particles.randomSeed.data()[i + e], ColorBySpeedModule::kRandomOffset);
}
} // namespace

void ColorBySpeedBlend(const GradientLookupTable& upper, const ParticleSystemParticles& particles, SpeedScaleOffset remap, size_t count,
                       ColorRGBA32* buffer)
{
    for (size_t i = 0; i < count; i += 4)
    {
        float t[4];
        SpeedTimes4(particles, i, remap, t);
        ColorRGBA32 g[4];
        SampleBlend(upper, t, g);
        Multiply4(buffer + i, g);
    }
}

void ColorBySpeedFixed(const GradientLookupTable& upper, const ParticleSystemParticles& particles, SpeedScaleOffset remap, size_t count,
                       ColorRGBA32* buffer)
{
    for (size_t i = 0; i < count; i += 4)
    {
        float t[4];
        SpeedTimes4(particles, i, remap, t);
        ColorRGBA32 g[4];
        SampleFixed(upper, t, g);
        Multiply4(buffer + i, g);
    }
}

template <bool LowerFixed, bool UpperFixed>
void ColorBySpeedBetween(const GradientLookupTable& upper, const GradientLookupTable& lower, const ParticleSystemParticles& particles,
                         SpeedScaleOffset remap, size_t count, ColorRGBA32* buffer)
{
    // t picks the colour within both gradients; fr sets how far the result lies from lower to
    // upper.
    for (size_t i = 0; i < count; i += 4)
    {
        float t[4], fr[4];
        SpeedTimes4(particles, i, remap, t);
        Fractions4(particles, i, fr);
        ColorRGBA32 g[4];
        SampleBetween<LowerFixed, UpperFixed>(upper, lower, t, fr, g);
        Multiply4(buffer + i, g);
    }
}

// The template body is in this file, so the four combinations that ColorBySpeedModule::Update
// chooses from must be instantiated here for the program to link.
template void ColorBySpeedBetween<false, false>(const GradientLookupTable&, const GradientLookupTable&, const ParticleSystemParticles&,
                                                SpeedScaleOffset, size_t, ColorRGBA32*);
template void ColorBySpeedBetween<false, true>(const GradientLookupTable&, const GradientLookupTable&, const ParticleSystemParticles&,
                                               SpeedScaleOffset, size_t, ColorRGBA32*);
template void ColorBySpeedBetween<true, false>(const GradientLookupTable&, const GradientLookupTable&, const ParticleSystemParticles&,
                                               SpeedScaleOffset, size_t, ColorRGBA32*);
template void ColorBySpeedBetween<true, true>(const GradientLookupTable&, const GradientLookupTable&, const ParticleSystemParticles&,
                                              SpeedScaleOffset, size_t, ColorRGBA32*);

// Takes no lookup tables: the gradient evaluates each group itself, and fr is worked out whatever
// the mode.
void ColorBySpeedGeneric(const MinMaxGradient& gradient, const ParticleSystemParticles& particles, SpeedScaleOffset remap, size_t count,
                         ColorRGBA32* buffer)
{
    for (size_t i = 0; i < count; i += 4)
    {
        float t[4], fr[4];
        SpeedTimes4(particles, i, remap, t);
        Fractions4(particles, i, fr);
        ColorRGBA32 g[4];
        gradient.EvaluateToColor32<false, false>(t, fr, g);
        Multiply4(buffer + i, g);
    }
}
