/*
 * Caps particle speed and applies drag, four particles at a time with SSE. Update decides which
 * passes run and, for each one, picks a template instance fixed to the form of its curves, so the
 * inner loops need no run-time branch on that form. The limit pass goes first, so drag acts on
 * speeds that are already limited. Channels are read and written in whole groups of four counted
 * from first, so storage must extend past end to the close of the last group.
 */
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"

#include <emmintrin.h>

#include <cmath>

#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ModuleSpace.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Four 3D vectors side by side: lane j of x, y and z together forms the vector of particle i + j.
struct Vector4Lanes
{
    __m128 x, y, z;
};

// The loads are unaligned, so i need not be a multiple of four, but elements i to i + 3 must exist
// in all three channels.
Vector4Lanes Load3(const ParticleChannel3& channel, size_t i)
{
    return {_mm_loadu_ps(channel.x.data() + i), _mm_loadu_ps(channel.y.data() + i), _mm_loadu_ps(channel.z.data() + i)};
}

// Overwrites elements i to i + 3 without a mask, so every lane of v is stored, including lanes
// beyond the caller's end.
void Store3(ParticleChannel3& channel, size_t i, const Vector4Lanes& v)
{
    _mm_storeu_ps(channel.x.data() + i, v.x);
    _mm_storeu_ps(channel.y.data() + i, v.y);
    _mm_storeu_ps(channel.z.data() + i, v.z);
}

// Squared length of each lane's vector, not a product of two different vectors.
__m128 Dot(const Vector4Lanes& a)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, a.x), _mm_mul_ps(a.y, a.y)), _mm_mul_ps(a.z, a.z));
}

// 1 / sqrt(q) from the estimate refined by two Newton-Raphson steps.
__m128 ReciprocalSqrt4(__m128 q)
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 three = _mm_set1_ps(3.0f);
    // Each step computes r (3 - q r r) / 2: with q = 4 and an estimate of 0.49 it gives about
    // 0.4997, against the exact 0.5. For q = 0 the estimate is infinite and the steps turn it into
    // NaN, so callers have to mask that lane.
    __m128 r = _mm_rsqrt_ps(q);
    r = _mm_mul_ps(_mm_mul_ps(r, _mm_sub_ps(three, _mm_mul_ps(q, _mm_mul_ps(r, r)))), half);
    r = _mm_mul_ps(_mm_mul_ps(r, _mm_sub_ps(three, _mm_mul_ps(q, _mm_mul_ps(r, r)))), half);
    return r;
}

// |v| as q rsqrt(q), 0 for q = 0.
__m128 Length4(__m128 q, __m128 rsqrtQ)
{
    // q = 0 makes the product NaN; the comparison mask is all zero bits there and turns the lane
    // into 0.
    return _mm_and_ps(_mm_cmpneq_ps(q, _mm_setzero_ps()), _mm_mul_ps(q, rsqrtQ));
}

// sign(v) (a' where |v| > L, |v| otherwise), a' = |v| + k (L - |v|); sign(0) = 0.
__m128 LimitRule(__m128 v, __m128 limit, __m128 k)
{
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 a = _mm_and_ps(v, absMask);
    // With v = -10, limit 4 and k = 0.5, a is 10 and limited is 10 + 0.5 (4 - 10) = 7, so the
    // result is -7. k = 1 lands on the limit at once, k = 0 changes nothing.
    const __m128 limited = _mm_add_ps(a, _mm_mul_ps(k, _mm_sub_ps(limit, a)));
    const __m128 over = _mm_cmpgt_ps(a, limit);
    const __m128 result = _mm_or_ps(_mm_and_ps(over, limited), _mm_andnot_ps(over, a));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    // Built from two comparisons so that v = 0 fails both and gives 0; copying the sign bit would
    // not do that.
    const __m128 sign = _mm_sub_ps(_mm_and_ps(_mm_cmpgt_ps(v, zero), one), _mm_and_ps(_mm_cmplt_ps(v, zero), one));
    return _mm_mul_ps(sign, result);
}

// columns[c][r] holds row r of column c, so each output component sums one row. There is no
// translation, which makes this fit for directions but not for points.
Vector4Lanes Apply(const ParticleDirectionMatrix& m, const Vector4Lanes& v)
{
    Vector4Lanes out;
    __m128* rows[3] = {&out.x, &out.y, &out.z};
    for (int r = 0; r < 3; ++r)
        *rows[r] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m.columns[0][r]), v.x), _mm_mul_ps(_mm_set1_ps(m.columns[1][r]), v.y)),
                              _mm_mul_ps(_mm_set1_ps(m.columns[2][r]), v.z));
    return out;
}

// Limits the length of the total velocity and keeps its direction. The total is rescaled by new
// speed over old speed, then animatedVelocity is taken off so that adding it back later yields the
// limited total.
template <MinMaxCurveForm Form> void LimitMagnitude(const MinMaxCurve& limit, ParticleSystemParticles& particles, size_t first, size_t end, const __m128 k)
{
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    for (size_t i = first; i < end; i += 4)
    {
        const Vector4Lanes a = Load3(particles.animatedVelocity, i);
        const Vector4Lanes v = Load3(particles.velocity, i);
        const Vector4Lanes total = {_mm_add_ps(v.x, a.x), _mm_add_ps(v.y, a.y), _mm_add_ps(v.z, a.z)};
        const __m128 q = Dot(total);
        const __m128 rsqrtQ = ReciprocalSqrt4(q);
        // Form is a template constant, so a curve that reads no time or no random draw does not
        // pay for computing one.
        const __m128 t = MinMaxCurveFormReadsTime(Form) ? NormalizedAge4(age + i) : _mm_setzero_ps();
        const __m128 r = MinMaxCurveFormReadsDraw(Form) ? ParticleRandomFirst4(seeds + i, ClampVelocityModule::kLimitRandomOffset) : _mm_setzero_ps();
        const __m128 speed = LimitRule(Length4(q, rsqrtQ), EvaluateMinMaxCurve4<Form>(limit, t, r), k);
        // rsqrtQ times the new speed is the ratio new / old. Lanes with q at or below 1e-30 get
        // scale 0, which also clears the NaN that q = 0 leaves in rsqrtQ.
        const __m128 scale = _mm_and_ps(_mm_cmpgt_ps(q, _mm_set1_ps(1e-30f)), _mm_mul_ps(rsqrtQ, speed));
        Store3(particles.velocity, i, {_mm_sub_ps(_mm_mul_ps(total.x, scale), a.x), _mm_sub_ps(_mm_mul_ps(total.y, scale), a.y),
                                       _mm_sub_ps(_mm_mul_ps(total.z, scale), a.z)});
    }
}

// Limits each component on its own, so the direction of travel can change. When convert is set,
// toModule takes the total into the space of the limits and back returns the result; otherwise
// neither matrix is read.
template <MinMaxCurveForm Form>
void LimitPerAxis(const MinMaxCurve* limits[3], bool convert, const ParticleDirectionMatrix& toModule, const ParticleDirectionMatrix& back,
                  ParticleSystemParticles& particles, size_t first, size_t end, const __m128 k)
{
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    for (size_t i = first; i < end; i += 4)
    {
        const Vector4Lanes a = Load3(particles.animatedVelocity, i);
        const Vector4Lanes v = Load3(particles.velocity, i);
        Vector4Lanes total = {_mm_add_ps(v.x, a.x), _mm_add_ps(v.y, a.y), _mm_add_ps(v.z, a.z)};
        if (convert)
            total = Apply(toModule, total);
        const __m128 t = MinMaxCurveFormReadsTime(Form) ? NormalizedAge4(age + i) : _mm_setzero_ps();
        // Three draws per particle, one for each axis, so random limits on x, y and z vary
        // independently.
        __m128 draws[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        if constexpr (MinMaxCurveFormReadsDraw(Form))
            ParticleRandom4(seeds + i, ClampVelocityModule::kLimitRandomOffset, 3, draws);
        Vector4Lanes w = {_mm_sub_ps(LimitRule(total.x, EvaluateMinMaxCurve4<Form>(*limits[0], t, draws[0]), k), a.x),
                          _mm_sub_ps(LimitRule(total.y, EvaluateMinMaxCurve4<Form>(*limits[1], t, draws[1]), k), a.y),
                          _mm_sub_ps(LimitRule(total.z, EvaluateMinMaxCurve4<Form>(*limits[2], t, draws[2]), k), a.z)};
        if (convert)
            w = Apply(back, w);
        Store3(particles.velocity, i, w);
    }
}

// Lowers the speed by dt * drag * area * speedFactor and rescales the total velocity to match, so
// the direction stays the same.
template <MinMaxCurveForm Form>
void ApplyDrag(const MinMaxCurve& drag, bool sizeFlag, bool speedFlag, ParticleSystemParticles& particles, size_t first, size_t end, __m128 dt)
{
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    // The working size when the storage keeps it, else the start size.
    const ParticleChannel3& sizes = particles.usesNoiseSize ? particles.noiseSize : particles.size;
    const bool threeD = particles.uses3DSize;
    for (size_t i = first; i < end; i += 4)
    {
        const Vector4Lanes a = Load3(particles.animatedVelocity, i);
        const Vector4Lanes v = Load3(particles.velocity, i);
        const Vector4Lanes total = {_mm_add_ps(v.x, a.x), _mm_add_ps(v.y, a.y), _mm_add_ps(v.z, a.z)};
        const __m128 q = Dot(total);
        const __m128 s = Length4(q, ReciprocalSqrt4(q));
        const __m128 t = MinMaxCurveFormReadsTime(Form) ? NormalizedAge4(age + i) : _mm_setzero_ps();
        const __m128 r = MinMaxCurveFormReadsDraw(Form) ? ParticleRandomFirst4(seeds + i, ClampVelocityModule::kDragRandomOffset) : _mm_setzero_ps();
        const __m128 d = EvaluateMinMaxCurve4<Form>(drag, t, r);
        __m128 area = _mm_set1_ps(1.0f);
        if (sizeFlag)
        {
            __m128 size = _mm_loadu_ps(sizes.x.data() + i);
            // The widest axis stands for the whole particle when sizes are three-dimensional.
            if (threeD)
                size = _mm_max_ps(size, _mm_max_ps(_mm_loadu_ps(sizes.y.data() + i), _mm_loadu_ps(sizes.z.data() + i)));
            // Size is a diameter: size 2 gives radius 1 and a disc area of about 3.14.
            const __m128 radius = _mm_mul_ps(size, _mm_set1_ps(0.5f));
            area = _mm_mul_ps(radius, _mm_mul_ps(radius, _mm_set1_ps(3.1415927f)));
        }
        // q is the squared speed, so with the flag set the loss grows with the square of the
        // speed.
        const __m128 speedFactor = speedFlag ? q : _mm_set1_ps(1.0f);
        // At speed 3, drag 0.1, area 1 and dt 0.02 the squared factor is 9, the loss 0.018 and the
        // new speed 2.982. The max with 0 stops a large step from reversing the particle.
        const __m128 slowed = _mm_max_ps(_mm_setzero_ps(), _mm_sub_ps(s, _mm_mul_ps(dt, _mm_mul_ps(speedFactor, _mm_mul_ps(d, area)))));
        // The division yields NaN at speed 0; the mask replaces it with scale 0.
        const __m128 moving = _mm_cmpgt_ps(s, _mm_set1_ps(1e-15f));
        const __m128 scale = _mm_and_ps(moving, _mm_div_ps(slowed, s));
        Store3(particles.velocity, i, {_mm_sub_ps(_mm_mul_ps(total.x, scale), a.x), _mm_sub_ps(_mm_mul_ps(total.y, scale), a.y),
                                       _mm_sub_ps(_mm_mul_ps(total.z, scale), a.z)});
    }
}
} // namespace

ClampVelocityModule::ClampVelocityModule(MemLabelId label)
    : ParticleSystemModule(false), x(label), y(label), z(label), magnitude(label), drag(label), inWorldSpace(false), separateAxis(false),
      multiplyDragByParticleSize(true), multiplyDragByParticleVelocity(true), dampen(0.0f)
{
    // Drag also gets 1 here, but ResetDefaults then sets it to constant 0. The limits are not
    // touched there, so this loop is what gives them their starting value.
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude, &drag})
        curve->Reset(kMinMaxCurveScalar, 1.0f);
    ResetDefaults();
}

void ClampVelocityModule::ResetDefaults()
{
    enabled = false;
    inWorldSpace = false;
    separateAxis = false;
    multiplyDragByParticleSize = true;
    multiplyDragByParticleVelocity = true;
    dampen = 0.0f;
    drag.Reset(kMinMaxCurveScalar, 0.0f);
}

void ClampVelocityModule::Update(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state,
                                 ParticleSystemParticles& particles, size_t first, size_t end, const float deltaTime[4]) const
{
    if (first >= end)
        return;
    if (dampen > 0.0f)
    {
        alignas(16) float k[4];
        // Makes the damping independent of the step length. With dampen 0.5, a step of 1/30 s
        // gives k = 0.5; a step of 1/60 s gives about 0.293, and two of those leave 0.707 * 0.707
        // = 0.5 of the excess.
        for (int e = 0; e < 4; ++e)
            k[e] = 1.0f - powf(1.0f - dampen, 30.0f * deltaTime[e]);
        const __m128 share = _mm_load_ps(k);
        if (separateAxis)
        {
            ParticleDirectionMatrix toModule, back;
            const bool convert = ModuleSpace::GetDirectionMatrixPair(toModule, back, readOnlyState.moveWithTransform == kParticleSpaceWorld, inWorldSpace,
                                                                     state.localToWorld, state.worldToLocal);
            const MinMaxCurve* limits[3] = {&x, &y, &z};
            // One form has to serve all three axes, since LimitPerAxis is instantiated once for
            // the group. The type of form carries the constant that the template needs.
            WithMinMaxCurveForm(SelectAxisGroupForm(x, y, z), [&](auto form) {
                LimitPerAxis<decltype(form)::value>(limits, convert, toModule, back, particles, first, end, share);
            });
        }
        else
            WithMinMaxCurveForm(SelectMinMaxCurveForm(magnitude),
                                [&](auto form) { LimitMagnitude<decltype(form)::value>(magnitude, particles, first, end, share); });
    }
    if (drag.scalar != 0.0f)
    {
        const __m128 dt = _mm_loadu_ps(deltaTime);
        WithMinMaxCurveForm(SelectMinMaxCurveForm(drag), [&](auto form) {
            ApplyDrag<decltype(form)::value>(drag, multiplyDragByParticleSize, multiplyDragByParticleVelocity, particles, first, end, dt);
        });
    }
}
