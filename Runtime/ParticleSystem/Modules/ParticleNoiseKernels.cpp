// The noise module's kernels and their job split. A kernel variant is fixed
// by the noise's dimension count, single or summed octaves, and separate or
// shared axes (twelve instances of one template); the curve forms are tested
// per group, each against a form chosen once per call. A batch evaluates
// curves in the general form through caches of its own, never the curves'
// shared ones, so batches of one update may run at once on any workers.

#include <emmintrin.h>

#include <algorithm>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/ScopedAllocation.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleNoiseField.h"
#include "Runtime/ParticleSystem/Modules/ParticleNoiseJobs.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// One pair serves one curve on one axis for the length of a single kernel call. Only the general
// form touches it, so for the other forms the pair sits idle.
struct CurveCaches
{
    AnimationCurve::Cache max;
    AnimationCurve::Cache min;
};

// A record's value in the form chosen for it, the general form through the
// batch's own caches.
inline __m128 EvaluateWithCaches(MinMaxCurveForm form, const MinMaxCurve& curve, __m128 t, __m128 r, CurveCaches& caches)
{
    // The form is chosen once per kernel call, so this branch goes the same way for every group of
    // a batch. The form must come from the same curve that is passed here, because each case reads
    // the curve as that form lays it out.
    switch (form)
    {
    case kMinMaxCurveFormConstant:
        return EvaluateMinMaxCurve4<kMinMaxCurveFormConstant>(curve, t, r);
    case kMinMaxCurveFormRandomConstants:
        return EvaluateMinMaxCurve4<kMinMaxCurveFormRandomConstants>(curve, t, r);
    case kMinMaxCurveFormPolynomial:
        return EvaluateMinMaxCurve4<kMinMaxCurveFormPolynomial>(curve, t, r);
    case kMinMaxCurveFormRandomPolynomials:
        return EvaluateMinMaxCurve4<kMinMaxCurveFormRandomPolynomials>(curve, t, r);
    default:
        return EvaluateGeneral4(curve, t, r, &caches.max, &caches.min);
    }
}

// A remap curve is read with the blend factor 1: the upper constant or the
// upper curve's value.
inline __m128 EvaluateRemap(MinMaxCurveForm form, const MinMaxCurve& curve, __m128 t, CurveCaches& caches)
{
    return EvaluateWithCaches(form, curve, t, _mm_set1_ps(1.0f), caches);
}

// The operand order matters: the SSE maximum returns its second operand when either is NaN, so a
// NaN lane leaves here as 0 and a curve is not read at NaN.
inline __m128 Clamp01(__m128 v)
{
    return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
}

// 1 / f: the reciprocal estimate refined by two Newton-Raphson steps.
inline __m128 Reciprocal(__m128 f)
{
    // Each step squares the relative error. With f = 0.5 and an estimate of 1.998, f * r is 0.999
    // and the step gives 1.998 * 1.001 = 1.999998. f must not be zero, as infinity times zero
    // would put NaN in the lane; the kernel floors the frequency before calling.
    __m128 r = _mm_rcp_ps(f);
    const __m128 two = _mm_set1_ps(2.0f);
    r = _mm_mul_ps(r, _mm_sub_ps(two, _mm_mul_ps(f, r)));
    r = _mm_mul_ps(r, _mm_sub_ps(two, _mm_mul_ps(f, r)));
    return r;
}

// Binds the settings that stay fixed for a batch, so the four-wide loop can sample every variant
// with the same three-argument call. The octave members are read only when Octaves is true.
template <int Dimensions, bool Octaves> struct NoiseSampler
{
    __m128 frequency;
    int32_t octaves;
    __m128 octaveScale;
    __m128 octaveMultiplier;

    // All three coordinates are passed whatever the dimension count, and the choice of field
    // function is made at compile time, so no test is left in the loop.
    NoiseDerivatives operator()(__m128 c0, __m128 c1, __m128 c2) const
    {
        if constexpr (Octaves)
        {
            if constexpr (Dimensions == 1)
                return FractalNoiseDerivatives1D(c0, c1, c2, frequency, octaves, octaveScale, octaveMultiplier);
            else if constexpr (Dimensions == 2)
                return FractalNoiseDerivatives2D(c0, c1, c2, frequency, octaves, octaveScale, octaveMultiplier);
            else
                return FractalNoiseDerivatives3D(c0, c1, c2, frequency, octaves, octaveScale, octaveMultiplier);
        }
        else
        {
            if constexpr (Dimensions == 1)
                return NoiseDerivatives1D(c0, c1, c2, frequency);
            else if constexpr (Dimensions == 2)
                return NoiseDerivatives2D(c0, c1, c2, frequency);
            else
                return NoiseDerivatives3D(c0, c1, c2, frequency);
        }
    }
};

// The scroll goes onto the last coordinate the noise reads.
template <int Dimensions> inline void AddScroll(__m128 c[3], __m128 scroll)
{
    // For three dimensions this is index 2, so the sample (z, y, x) scrolls along x; for one
    // dimension it is index 0, and the same sample scrolls along z.
    c[Dimensions - 1] = _mm_add_ps(c[Dimensions - 1], scroll);
}

// Reads and writes four floats whatever the particle count, with no alignment needed. As it is a
// read followed by a write, two batches must never share a group, or one would lose the other's
// addition.
inline void StoreAdd(float* p, __m128 v)
{
    _mm_storeu_ps(p, _mm_add_ps(_mm_loadu_ps(p), v));
}

// The sample points of one block of four: x, y and z with the offsets, and
// x + 100.
struct SamplePoints
{
    __m128 x, y, z, x100;
};

// The three samples of one block of four.
struct ThreeSamples
{
    // Samples of three separate scalar fields. The kernel's finish step combines their derivatives
    // crosswise, so a, b and c cannot be swapped without changing the result.
    NoiseDerivatives a, b, c;
};

// The low block goes to lanes 0 to 3 and the high one to lanes 4 to 7. The cast leaves the upper
// half undefined until the insert fills it. The attribute lets this function use AVX2 whatever the
// file is built for, so it may run only after the processor check.
[[gnu::target("avx2")]] inline __m256 Join(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

template <bool Octaves>
[[gnu::target("avx2")]] inline NoiseDerivatives8 Sample3DEight(__m256 c0, __m256 c1, __m256 c2, __m256 f, int32_t octaves, __m256 octaveScale,
                                                              __m256 octaveMultiplier)
{
    if constexpr (Octaves)
        return FractalNoiseDerivatives3D8(c0, c1, c2, f, octaves, octaveScale, octaveMultiplier);
    else
        return NoiseDerivatives3D8(c0, c1, c2, f);
}

// The three samples of the three-dimensional field for two blocks of four at
// once, eight lanes wide: (z, y, x + scroll), (x + 100, z, y + scroll) and
// (y, x + 100, z + scroll), as the four-wide loop takes them.
template <bool Octaves>
[[gnu::target("avx2")]] void SampleThree3DEight(const SamplePoints (&points)[2], __m128 scroll4, __m128 f4, int32_t octaves, __m128 octaveScale4,
                                                __m128 octaveMultiplier4, ThreeSamples (&out)[2])
{
    const __m256 x = Join(points[0].x, points[1].x), y = Join(points[0].y, points[1].y), z = Join(points[0].z, points[1].z);
    const __m256 x100 = Join(points[0].x100, points[1].x100);
    // Both blocks belong to the same batch, so the scroll, the frequency and the octave settings
    // are simply repeated in each half.
    const __m256 scroll = Join(scroll4, scroll4), f = Join(f4, f4);
    const __m256 octaveScale = Join(octaveScale4, octaveScale4), octaveMultiplier = Join(octaveMultiplier4, octaveMultiplier4);
    const NoiseDerivatives8 a = Sample3DEight<Octaves>(z, y, _mm256_add_ps(x, scroll), f, octaves, octaveScale, octaveMultiplier);
    const NoiseDerivatives8 b = Sample3DEight<Octaves>(x100, z, _mm256_add_ps(y, scroll), f, octaves, octaveScale, octaveMultiplier);
    const NoiseDerivatives8 c = Sample3DEight<Octaves>(y, x100, _mm256_add_ps(z, scroll), f, octaves, octaveScale, octaveMultiplier);
    const NoiseDerivatives8* wide[3] = {&a, &b, &c};
    // Half 0 goes back to the first block and half 1 to the second. The extract takes its lane
    // index as a compile-time constant, hence the written-out choice instead of passing `half`.
    for (int half = 0; half < 2; ++half)
    {
        NoiseDerivatives* narrow[3] = {&out[half].a, &out[half].b, &out[half].c};
        for (int k = 0; k < 3; ++k)
        {
            narrow[k]->d0 = half == 0 ? _mm256_castps256_ps128(wide[k]->d0) : _mm256_extractf128_ps(wide[k]->d0, 1);
            narrow[k]->d1 = half == 0 ? _mm256_castps256_ps128(wide[k]->d1) : _mm256_extractf128_ps(wide[k]->d1, 1);
        }
    }
}

// The features named here must match those HasAVX512ForNoise tests: one added here but not there
// could reach a processor that lacks it and stop on an illegal instruction.
#define VELTO_NOISE_AVX512 gnu::target("avx512f,avx512bw,avx512vbmi")
// As in the field's header: GCC 12's AVX-512 intrinsics trip its
// uninitialised-value check on their own unused operands.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Four blocks of four in one vector of sixteen, block k in quarter k.
[[VELTO_NOISE_AVX512]] inline __m512 Join4(__m128 b0, __m128 b1, __m128 b2, __m128 b3)
{
    const __m512 low = _mm512_insertf32x4(_mm512_castps128_ps512(b0), b1, 1);
    return _mm512_insertf32x4(_mm512_insertf32x4(low, b2, 2), b3, 3);
}

// Block k of four of a vector of sixteen.
[[VELTO_NOISE_AVX512]] inline __m128 Quarter(__m512 v, int k)
{
    // The extract intrinsic needs a constant index, so a run-time k has to be spread over cases.
    // Any k other than 0, 1 or 2 yields the last quarter.
    switch (k)
    {
    case 0:
        return _mm512_castps512_ps128(v);
    case 1:
        return _mm512_extractf32x4_ps(v, 1);
    case 2:
        return _mm512_extractf32x4_ps(v, 2);
    default:
        return _mm512_extractf32x4_ps(v, 3);
    }
}

template <bool Octaves>
[[VELTO_NOISE_AVX512]] inline NoiseDerivatives16 Sample3DSixteen(__m512 c0, __m512 c1, __m512 c2, __m512 f, int32_t octaves,
                                                                 __m512 octaveScale, __m512 octaveMultiplier)
{
    if constexpr (Octaves)
        return FractalNoiseDerivatives3D16(c0, c1, c2, f, octaves, octaveScale, octaveMultiplier);
    else
        return NoiseDerivatives3D16(c0, c1, c2, f);
}

// The three samples of four blocks of four at once, sixteen lanes wide, taken
// as SampleThree3DEight takes them.
template <bool Octaves>
[[VELTO_NOISE_AVX512]] void SampleThree3DSixteen(const SamplePoints (&points)[4], __m128 scroll4, __m128 f4, int32_t octaves,
                                                 __m128 octaveScale4, __m128 octaveMultiplier4, ThreeSamples (&out)[4])
{
    // Lane 4 * k + j holds particle j of block k, so lane 9 is particle 1 of block 2. The split at
    // the end must use the same order, or noise would land on the wrong particles.
    const __m512 x = Join4(points[0].x, points[1].x, points[2].x, points[3].x);
    const __m512 y = Join4(points[0].y, points[1].y, points[2].y, points[3].y);
    const __m512 z = Join4(points[0].z, points[1].z, points[2].z, points[3].z);
    const __m512 x100 = Join4(points[0].x100, points[1].x100, points[2].x100, points[3].x100);
    const __m512 scroll = _mm512_broadcast_f32x4(scroll4), f = _mm512_broadcast_f32x4(f4);
    const __m512 octaveScale = _mm512_broadcast_f32x4(octaveScale4), octaveMultiplier = _mm512_broadcast_f32x4(octaveMultiplier4);
    const NoiseDerivatives16 a = Sample3DSixteen<Octaves>(z, y, _mm512_add_ps(x, scroll), f, octaves, octaveScale, octaveMultiplier);
    const NoiseDerivatives16 b = Sample3DSixteen<Octaves>(x100, z, _mm512_add_ps(y, scroll), f, octaves, octaveScale, octaveMultiplier);
    const NoiseDerivatives16 c = Sample3DSixteen<Octaves>(y, x100, _mm512_add_ps(z, scroll), f, octaves, octaveScale, octaveMultiplier);
    for (int k = 0; k < 4; ++k)
    {
        out[k].a = {Quarter(a.d0, k), Quarter(a.d1, k)};
        out[k].b = {Quarter(b.d0, k), Quarter(b.d1, k)};
        out[k].c = {Quarter(c.d0, k), Quarter(c.d1, k)};
    }
}

#pragma GCC diagnostic pop
#undef VELTO_NOISE_AVX512

bool HasAVX2ForNoise()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Byte permutes over whole 512-bit vectors.
bool HasAVX512ForNoise()
{
    // All three features are required together. A processor with only some of them skips the
    // sixteen-wide loop and can still take the eight-wide one.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
}
} // namespace

// Runs in three stages: settings and curve forms are read once, then each block goes through
// `begin`, the sampling and `finish`. It only reads the module, the positions, the ages and the
// seeds, and adds to or overwrites the other particle arrays. Since no particle depends on
// another's result, the order in which batches run does not matter.
template <int Dimensions, bool Octaves, bool SeparateAxes> void ParticleNoiseKernel(void* jobData)
{
    const ParticleNoiseJobData& job = *static_cast<const ParticleNoiseJobData*>(jobData);
    const NoiseModule& module = *job.module;
    ParticleSystemParticles& particles = *job.particles;

    // A zero or negative frequency becomes 1e-6, which keeps the reciprocal below finite, at about
    // 1e6.
    const __m128 f = _mm_set1_ps(std::max(module.frequency, 1e-6f));
    const __m128 m = Reciprocal(f);
    // With damping on, the velocity is divided by the frequency: at frequency 2 the factor is 0.5.
    // With it off the factor is 1.
    const __m128 damping = module.damping ? m : _mm_set1_ps(1.0f);
    // The offsets are the same in every record of an update, so the field runs on unbroken across
    // batch borders. A draw of 0.25 shifts the sample points by 25 along its axis.
    const __m128 ox = _mm_set1_ps(job.sampleOffsets[0] * 100.0f);
    const __m128 oy = _mm_set1_ps(job.sampleOffsets[1] * 100.0f);
    const __m128 oz = _mm_set1_ps(job.sampleOffsets[2] * 100.0f);
    const __m128 scroll = _mm_set1_ps(module.scrollOffset);
    const __m128 rotationFactor = _mm_mul_ps(_mm_loadu_ps(job.deltaTime), _mm_set1_ps(0.008726646f));
    const __m128 dt = _mm_loadu_ps(job.deltaTime);
    const __m128 remapScale = _mm_mul_ps(m, _mm_set1_ps(0.5f));
    const __m128 hundred = _mm_set1_ps(100.0f);
    const __m128 twoF = _mm_add_ps(f, f);
    const __m128 half = _mm_set1_ps(0.5f);

    const NoiseSampler<Dimensions, Octaves> sample{f, module.octaves, _mm_set1_ps(module.octaveScale),
                                                   _mm_set1_ps(module.octaveMultiplier)};

    // With shared axes all three entries point at the one curve, so the remap loop can index by
    // axis in either variant.
    const MinMaxCurve* strengths[3] = {&module.strength, SeparateAxes ? &module.strengthY : &module.strength,
                                       SeparateAxes ? &module.strengthZ : &module.strength};
    const MinMaxCurve* remaps[3] = {&module.remap, SeparateAxes ? &module.remapY : &module.remap,
                                    SeparateAxes ? &module.remapZ : &module.remap};
    MinMaxCurveForm strengthForms[3], remapForms[3];
    // Draws are made for all three axes as soon as one strength curve needs them. An axis whose
    // form does not read a draw just ignores its value.
    bool strengthDraws = false;
    for (int a = 0; a < 3; ++a)
    {
        strengthForms[a] = SelectMinMaxCurveForm(*strengths[a]);
        remapForms[a] = SelectMinMaxCurveForm(*remaps[a]);
        strengthDraws = strengthDraws || MinMaxCurveFormReadsDraw(strengthForms[a]);
    }
    const MinMaxCurveForm positionForm = SelectMinMaxCurveForm(module.positionAmount);
    const MinMaxCurveForm rotationForm = SelectMinMaxCurveForm(module.rotationAmount);
    // A zero scalar skips the whole rotation step for every group, including its curve evaluation
    // and its random draw.
    const bool rotates = module.rotationAmount.scalar != 0.0f;
    const bool remapEnabled = module.remapEnabled;

    // The remap curves keep one pair per axis even when the axes share a curve, because each axis
    // looks it up at its own noise value and so at its own place on the curve.
    CurveCaches strengthCaches[3], remapCaches[3], positionCaches, rotationCaches;

    const float* px = particles.position.x.data();
    const float* py = particles.position.y.data();
    const float* pz = particles.position.z.data();
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    float* vx = particles.animatedVelocity.x.data();
    float* vy = particles.animatedVelocity.y.data();
    float* vz = particles.animatedVelocity.z.data();
    const bool rotation3D = particles.uses3DRotation;
    const bool accumulates = particles.usesAccumulatedNoise;
    const bool keepsCurrent = particles.usesCurrentNoise;

    // Each block of four in two parts around its three samples: its ages and
    // strengths and its sample points, then the velocities from the samples.
    struct Block
    {
        __m128 t;
        __m128 s[3];
        SamplePoints points;
    };
    // Writes only to the block and the strength caches, never to particle arrays. That lets the
    // wide loops run `begin` for several blocks before the first `finish`.
    const auto begin = [&](size_t i, Block& block)
    {
        block.t = NormalizedAge4(age + i);
        const __m128 t = block.t;
        __m128* s = block.s;
        if constexpr (SeparateAxes)
        {
            // The zeros stand in when no form reads a draw. Real draws come from the particle's
            // own seed and a fixed offset, not from a running generator, so they do not depend on
            // how the range is cut into batches.
            __m128 draws[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
            if (strengthDraws)
                ParticleRandom4(seeds + i, NoiseModule::kStrengthRandomOffset, 3, draws);
            for (int a = 0; a < 3; ++a)
                s[a] = EvaluateWithCaches(strengthForms[a], *strengths[a], t, draws[a], strengthCaches[a]);
        }
        else
        {
            // Sharing an axis setting means one draw and one evaluation for all three components,
            // so a particle's strength is equal on x, y and z.
            const __m128 draw = strengthDraws ? ParticleRandomFirst4(seeds + i, NoiseModule::kStrengthRandomOffset) : _mm_setzero_ps();
            s[0] = s[1] = s[2] = EvaluateWithCaches(strengthForms[0], module.strength, t, draw, strengthCaches[0]);
        }

        // With a position x of 3 and an offset of 25, x is sampled at 28 and x100 at 128. The
        // second value lets two of the samples read the field well away from the first.
        block.points.x = _mm_add_ps(_mm_loadu_ps(px + i), ox);
        block.points.y = _mm_add_ps(_mm_loadu_ps(py + i), oy);
        block.points.z = _mm_add_ps(_mm_loadu_ps(pz + i), oz);
        block.points.x100 = _mm_add_ps(block.points.x, hundred);
    };
    const auto finish = [&](size_t i, const Block& block, const NoiseDerivatives& a, const NoiseDerivatives& b, const NoiseDerivatives& c)
    {
        const __m128 t = block.t;
        const __m128* s = block.s;
        // This is the curl of the three sampled fields. Sample a is taken at (z, y, x), so its d0
        // runs along z and its d1 along y; b is taken at (x, z, y) and c at (y, x, z). The x
        // component is therefore dc/dy - db/dz, and the others follow in turn. Changing the
        // coordinate order of a sample means changing this line too. The derivative along each
        // sample's last coordinate is not needed.
        __m128 n[3] = {_mm_sub_ps(c.d0, b.d1), _mm_sub_ps(a.d0, c.d1), _mm_sub_ps(b.d0, a.d1)};
        if (remapEnabled)
        {
            for (int k = 0; k < 3; ++k)
            {
                // Maps noise from -2f..2f onto 0..1 for the curve, and the next line scales the
                // curve's value back by 2f. With f = 2 and n = 2, tau is 2 * 0.25 * 0.5 + 0.5 =
                // 0.75; a straight curve from -1 to 1 gives 0.5 there, and 0.5 * 4 returns 2, so
                // that curve leaves the noise as it was. Noise beyond the range is held at the
                // curve's ends.
                const __m128 tau = Clamp01(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(n[k], remapScale), half), half));
                n[k] = _mm_mul_ps(EvaluateRemap(remapForms[k], *remaps[k], tau, remapCaches[k]), twoF);
            }
        }
        // The noise velocity before any amount is applied. With a damping factor of 0.5, a
        // strength of 4 and noise of 1 it is 2.
        __m128 v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = _mm_mul_ps(_mm_mul_ps(damping, s[k]), n[k]);

        // The position amount scales only what goes into the animated velocity. Rotation,
        // accumulated noise and current noise below all use the unscaled v.
        const __m128 positionDraw =
            MinMaxCurveFormReadsDraw(positionForm) ? ParticleRandomFirst4(seeds + i, NoiseModule::kPositionRandomOffset) : _mm_setzero_ps();
        const __m128 p = EvaluateWithCaches(positionForm, module.positionAmount, t, positionDraw, positionCaches);
        // Added to what is already there, so other contributions to the animated velocity survive,
        // and running the kernel twice over a range would count the noise twice.
        StoreAdd(vx + i, _mm_mul_ps(p, v[0]));
        StoreAdd(vy + i, _mm_mul_ps(p, v[1]));
        StoreAdd(vz + i, _mm_mul_ps(p, v[2]));

        if (rotates)
        {
            const __m128 rotationDraw = MinMaxCurveFormReadsDraw(rotationForm)
                                            ? ParticleRandomFirst4(seeds + i, NoiseModule::kRotationRandomOffset)
                                            : _mm_setzero_ps();
            // The time step is already part of rotationFactor, so the angle advances here
            // directly, while the animated velocity above is left as a rate.
            const __m128 q =
                _mm_mul_ps(rotationFactor, EvaluateWithCaches(rotationForm, module.rotationAmount, t, rotationDraw, rotationCaches));
            // Without 3D rotation only the z angle is turned, driven by the z component of the
            // noise.
            if (rotation3D)
            {
                StoreAdd(particles.rotation.x.data() + i, _mm_mul_ps(q, v[0]));
                StoreAdd(particles.rotation.y.data() + i, _mm_mul_ps(q, v[1]));
            }
            StoreAdd(particles.rotation.z.data() + i, _mm_mul_ps(q, v[2]));
        }
        // A running sum of velocity times the time step, carried on from update to update.
        if (accumulates)
        {
            StoreAdd(particles.accumulatedNoise.x.data() + i, _mm_mul_ps(v[0], dt));
            StoreAdd(particles.accumulatedNoise.y.data() + i, _mm_mul_ps(v[1], dt));
            StoreAdd(particles.accumulatedNoise.z.data() + i, _mm_mul_ps(v[2], dt));
        }
        // Stored, not added: it holds the latest update's noise velocity only.
        if (keepsCurrent)
        {
            _mm_storeu_ps(particles.currentNoise.x.data() + i, v[0]);
            _mm_storeu_ps(particles.currentNoise.y.data() + i, v[1]);
            _mm_storeu_ps(particles.currentNoise.z.data() + i, v[2]);
        }
    };

    // One index runs through all the loops, each taking up where the last stopped. For a range of
    // 0 to 30 with both wide paths present, sixteen lanes take 0 to 15, eight take 16 to 23, and
    // the four-wide loop takes the groups at 24 and 28, the last of which also writes 30 and 31.
    size_t i = job.firstIndex;
    // The three-dimensional field sixteen lanes wide where the processor has
    // AVX-512 byte permutes, then eight lanes wide where it has AVX2: four or
    // two blocks of four share the samples, each lane to the bit the
    // four-wide field's.
    if constexpr (Dimensions == 3)
    {
        // A local static is initialised once and under the language's own guard, so batches that
        // enter together on several workers cannot race on the check.
        static const bool s_HasAVX512 = HasAVX512ForNoise();
        if (s_HasAVX512)
            for (; i + 16 <= job.endIndex; i += 16)
            {
                Block blocks[4];
                for (int k = 0; k < 4; ++k)
                    begin(i + size_t(4 * k), blocks[k]);
                const SamplePoints points[4] = {blocks[0].points, blocks[1].points, blocks[2].points, blocks[3].points};
                ThreeSamples samples[4];
                // The scroll is passed on its own because the wide samplers add it themselves; the
                // points must not carry it already.
                SampleThree3DSixteen<Octaves>(points, scroll, f, module.octaves, _mm_set1_ps(module.octaveScale),
                                              _mm_set1_ps(module.octaveMultiplier), samples);
                for (int k = 0; k < 4; ++k)
                    finish(i + size_t(4 * k), blocks[k], samples[k].a, samples[k].b, samples[k].c);
            }
        // Tested apart from the wider check, so on a processor with both this loop still picks up
        // eight of the remaining particles.
        static const bool s_HasAVX2 = HasAVX2ForNoise();
        if (s_HasAVX2)
            for (; i + 8 <= job.endIndex; i += 8)
            {
                Block blocks[2];
                begin(i, blocks[0]);
                begin(i + 4, blocks[1]);
                const SamplePoints points[2] = {blocks[0].points, blocks[1].points};
                ThreeSamples samples[2];
                SampleThree3DEight<Octaves>(points, scroll, f, module.octaves, _mm_set1_ps(module.octaveScale),
                                            _mm_set1_ps(module.octaveMultiplier), samples);
                finish(i, blocks[0], samples[0].a, samples[0].b, samples[0].c);
                finish(i + 4, blocks[1], samples[1].a, samples[1].b, samples[1].c);
            }
    }
    // The test is on i alone, so a partial last group is still processed in full. The particle
    // arrays must therefore have room up to the end of that group. For one and two dimensions this
    // is the only loop.
    for (; i < job.endIndex; i += 4)
    {
        Block block;
        begin(i, block);
        __m128 ca[3] = {block.points.z, block.points.y, block.points.x};
        __m128 cb[3] = {block.points.x100, block.points.z, block.points.y};
        __m128 cc[3] = {block.points.y, block.points.x100, block.points.z};
        AddScroll<Dimensions>(ca, scroll);
        AddScroll<Dimensions>(cb, scroll);
        AddScroll<Dimensions>(cc, scroll);
        finish(i, block, sample(ca[0], ca[1], ca[2]), sample(cb[0], cb[1], cb[2]), sample(cc[0], cc[1], cc[2]));
    }
}

// Requires first < end, since the batch count divides in the second step. For n = 1001 the count
// is 1500 / 500 = 3, the share 1003 / 3 = 334 and the size 336, giving batches of 336, 336 and
// 329. The difference is held in 32 bits, so n must fit there with the rounding added.
ParticleNoiseJobPlan PlanParticleNoiseJobs(size_t first, size_t end)
{
    const int32_t n = static_cast<int32_t>(end - first);
    ParticleNoiseJobPlan plan;
    plan.batchCount = (n + kParticleNoiseBatchParticles - 1) / kParticleNoiseBatchParticles;
    const int32_t perBatch = (n + plan.batchCount - 1) / plan.batchCount;
    // Rounding to four puts every batch border on a group border, so a whole-group write never
    // reaches into the next batch. As 500 is itself a multiple of four the size never exceeds 500,
    // so the batches before the last cover less than n and the last is never empty. A new batch
    // constant should keep that property.
    plan.batchSize = ((perBatch + 3) / 4) * 4;
    // The two limits act separately: 20000 particles make 40 batches, whose records go to the heap
    // while the entries stay on the stack.
    plan.recordsOnStack = plan.batchCount <= kParticleNoiseStackRecords;
    plan.entriesOnStack = plan.batchCount <= kParticleNoiseStackEntries;
    return plan;
}

void ParticleNoiseSampleOffsets(uint32_t randomSeed, float out[3])
{
    // A fresh generator on each call makes the offsets depend on the seed alone, so a system
    // samples the same region of the field in every update. The order of the draws fixes which
    // axis gets which.
    Rand random(randomSeed);
    for (int k = 0; k < 3; ++k)
        out[k] = random.GetFloat();
}

namespace
{
template <JobFunc Kernel>
void ScheduleParticleNoiseJobs(const NoiseModule& module, ParticleSystemParticles& particles,
                               const ParticleSystemReadOnlyState& readOnlyState, size_t first, size_t end, const float deltaTime[4])
{
    const ParticleNoiseJobPlan plan = PlanParticleNoiseJobs(first, end);
    if (plan.batchCount <= 0)
        return;
    const size_t count = static_cast<size_t>(plan.batchCount);

    // Jobs reach their records through pointers, so the storage must stay in place until the fence
    // has been waited for. Both the arrays and the scoped allocations last until the function
    // returns, after that wait.
    ParticleNoiseJobData stackRecords[kParticleNoiseStackRecords];
    JobBatchEntry stackEntries[kParticleNoiseStackEntries];
    ScopedAllocation heapRecords, heapEntries;
    ParticleNoiseJobData* records = stackRecords;
    JobBatchEntry* entries = stackEntries;
    if (!plan.recordsOnStack)
    {
        // Sixteen matches the alignment the record type declares.
        heapRecords.pointer = VELTO_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(ParticleNoiseJobData), 16);
        heapRecords.label = kMemTempAlloc;
        records = static_cast<ParticleNoiseJobData*>(heapRecords.pointer);
    }
    if (!plan.entriesOnStack)
    {
        heapEntries.pointer = VELTO_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(JobBatchEntry), 8);
        heapEntries.label = kMemTempAlloc;
        entries = static_cast<JobBatchEntry*>(heapEntries.pointer);
    }

    float offsets[3];
    ParticleNoiseSampleOffsets(readOnlyState.randomSeed, offsets);
    const size_t size = static_cast<size_t>(plan.batchSize);
    for (size_t k = 0; k < count; ++k)
    {
        ParticleNoiseJobData& record = records[k];
        record.module = &module;
        record.particles = &particles;
        // With first = 8, end = 1009 and a size of 336 the batches start at 8, 344 and 680, and
        // the minimum below trims the last from 1016 to 1009.
        record.firstIndex = first + k * size;
        record.endIndex = std::min<uint64_t>(end, record.firstIndex + size);
        record.sampleOffsets[0] = offsets[0];
        record.sampleOffsets[1] = offsets[1];
        record.sampleOffsets[2] = offsets[2];
        record.sampleOffsets[3] = 0.0f;
        for (int e = 0; e < 4; ++e)
            record.deltaTime[e] = deltaTime[e];
        entries[k] = JobBatchEntry{Kernel, &record};
    }

    // Up to 500 particles take this path, with no job scheduled and no fence to wait on.
    if (count == 1)
    {
        Kernel(&records[0]);
        return;
    }
    // The jobs hold pointers to this frame's records and to the caller's module and particles, so
    // returning before they finish would leave them reading dead memory.
    JobFence fence;
    ScheduleJobBatch(fence, entries, plan.batchCount, 0);
    if (!fence.IsEmpty())
        SyncFence(fence);
}
} // namespace

template <int Dimensions, bool Octaves>
void SelectParticleNoiseKernel(const NoiseModule& module, ParticleSystemParticles& particles,
                               const ParticleSystemReadOnlyState& readOnlyState, size_t first, size_t end, const float deltaTime[4])
{
    // Turns the module's run-time flag into a template argument once per update, which keeps the
    // axis test out of the particle loop.
    if (module.separateAxes)
        ScheduleParticleNoiseJobs<&ParticleNoiseKernel<Dimensions, Octaves, true>>(module, particles, readOnlyState, first, end, deltaTime);
    else
        ScheduleParticleNoiseJobs<&ParticleNoiseKernel<Dimensions, Octaves, false>>(module, particles, readOnlyState, first, end,
                                                                                    deltaTime);
}

// The template definitions live in this source file, so other files can link only to the instances
// listed here. Each use makes one selector and its two kernels; a further dimension count would
// need its own lines.
#define VELTO_NOISE_INSTANCES(D, O)                                                                                                        \
    template void SelectParticleNoiseKernel<D, O>(const NoiseModule&, ParticleSystemParticles&, const ParticleSystemReadOnlyState&,        \
                                                  size_t, size_t, const float[4]);                                                         \
    template void ParticleNoiseKernel<D, O, true>(void*);                                                                                  \
    template void ParticleNoiseKernel<D, O, false>(void*);
VELTO_NOISE_INSTANCES(1, false)
VELTO_NOISE_INSTANCES(1, true)
VELTO_NOISE_INSTANCES(2, false)
VELTO_NOISE_INSTANCES(2, true)
VELTO_NOISE_INSTANCES(3, false)
VELTO_NOISE_INSTANCES(3, true)
#undef VELTO_NOISE_INSTANCES
