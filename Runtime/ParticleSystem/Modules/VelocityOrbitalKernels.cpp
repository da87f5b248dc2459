// The orbital family of the velocity module: one loop per combination of the
// forms of the orbital group (orbitalX, Y, Z read in orbitalX's form), the
// offset group (orbitalOffsetX's form) and `radial`, 5 x 5 x 5 = 125 loops made
// from one template, so that no loop tests a form. Each loop evaluates the
// seven values of a block of four particles and hands them to one shared
// body, ApplyOrbitalVelocity. The loops sit in one table, indexed once per
// call from the three forms.

#include <emmintrin.h>

#include <array>
#include <utility>

#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSinCos.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr int kFormCount = 5;

struct OrbitalCurves
{
    const MinMaxCurve* orbital[3];
    const MinMaxCurve* offset[3];
    const MinMaxCurve* radial;
};

__m128 Bits(uint32_t bits)
{
    return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(bits)));
}

// 1 / sqrt(w) from the estimate refined by two Newton-Raphson steps.
__m128 ReciprocalSqrt4(__m128 w)
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 three = _mm_set1_ps(3.0f);
    __m128 r = _mm_rsqrt_ps(w);
    r = _mm_mul_ps(_mm_mul_ps(r, _mm_sub_ps(three, _mm_mul_ps(w, _mm_mul_ps(r, r)))), half);
    r = _mm_mul_ps(_mm_mul_ps(r, _mm_sub_ps(three, _mm_mul_ps(w, _mm_mul_ps(r, r)))), half);
    return r;
}

// 1 / dt from the estimate refined by two Newton-Raphson steps; 0 where dt is
// at most 1e-6 (NaN included).
__m128 ReciprocalStep4(__m128 dt)
{
    const __m128 two = _mm_set1_ps(2.0f);
    __m128 r = _mm_rcp_ps(dt);
    r = _mm_mul_ps(r, _mm_sub_ps(two, _mm_mul_ps(dt, r)));
    r = _mm_mul_ps(r, _mm_sub_ps(two, _mm_mul_ps(dt, r)));
    return _mm_and_ps(_mm_cmpgt_ps(dt, Bits(0x358637BDu)), r);
}

__m128 Column(const ParticlePositionMatrix& m, int column, int row)
{
    return _mm_set1_ps(m.columns[column][row]);
}

// The body every kernel runs once per block: turn the particle about the
// orbit's centre by the step's angles (z, then x, then y), push it along the
// line from the centre, and add the displacement, taken back to the
// simulation space and divided by the speed modifier, as velocity of the step.
inline void ApplyOrbitalVelocity(ParticleSystemParticles& particles, size_t i, const ParticlePositionMatrix& out, const ParticlePositionMatrix& in,
                                 __m128 dt, __m128 reciprocalStep, const __m128 orbital[3], const __m128 offset[3], __m128 radial)
{
    const bool hasSpeedModifier = particles.usesSpeedModifier;
    const __m128 modifier = hasSpeedModifier ? _mm_loadu_ps(particles.speedModifier.data() + i) : _mm_set1_ps(1.0f);
    const __m128 s = hasSpeedModifier ? _mm_mul_ps(dt, modifier) : dt;

    __m128 sx, cx, sy, cy, sz, cz;
    SinCos4(_mm_mul_ps(s, orbital[0]), sx, cx);
    SinCos4(_mm_mul_ps(s, orbital[1]), sy, cy);
    SinCos4(_mm_mul_ps(s, orbital[2]), sz, cz);

    const __m128 px = _mm_loadu_ps(particles.position.x.data() + i);
    const __m128 py = _mm_loadu_ps(particles.position.y.data() + i);
    const __m128 pz = _mm_loadu_ps(particles.position.z.data() + i);
    __m128 q[3];
    for (int k = 0; k < 3; ++k)
    {
        const __m128 a = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Column(in, 0, k), px), _mm_mul_ps(Column(in, 1, k), py)), _mm_mul_ps(Column(in, 2, k), pz));
        q[k] = _mm_sub_ps(_mm_add_ps(a, Column(in, 3, k)), offset[k]);
    }

    // R = Ry Rx Rz.
    const __m128 sxsy = _mm_mul_ps(sx, sy);
    const __m128 sxcy = _mm_mul_ps(sx, cy);
    const __m128 r00 = _mm_add_ps(_mm_mul_ps(cy, cz), _mm_mul_ps(sxsy, sz));
    const __m128 r01 = _mm_sub_ps(_mm_mul_ps(sxsy, cz), _mm_mul_ps(cy, sz));
    const __m128 r02 = _mm_mul_ps(cx, sy);
    const __m128 r10 = _mm_mul_ps(cx, sz);
    const __m128 r11 = _mm_mul_ps(cx, cz);
    const __m128 r12 = _mm_sub_ps(_mm_setzero_ps(), sx);
    const __m128 r20 = _mm_sub_ps(_mm_mul_ps(sxcy, sz), _mm_mul_ps(sy, cz));
    const __m128 r21 = _mm_add_ps(_mm_mul_ps(sxcy, cz), _mm_mul_ps(sy, sz));
    const __m128 r22 = _mm_mul_ps(cx, cy);
    __m128 rx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r00, q[0]), _mm_mul_ps(r01, q[1])), _mm_mul_ps(r02, q[2]));
    __m128 ry = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r10, q[0]), _mm_mul_ps(r11, q[1])), _mm_mul_ps(r12, q[2]));
    __m128 rz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r20, q[0]), _mm_mul_ps(r21, q[1])), _mm_mul_ps(r22, q[2]));

    // The radial push, skipped at the centre.
    const __m128 w = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, rx), _mm_mul_ps(ry, ry)), _mm_mul_ps(rz, rz));
    const __m128 away = _mm_cmpgt_ps(w, Bits(0x0DA24260u));
    const __m128 push = _mm_and_ps(away, _mm_mul_ps(_mm_mul_ps(s, radial), ReciprocalSqrt4(w)));
    rx = _mm_add_ps(rx, _mm_mul_ps(push, rx));
    ry = _mm_add_ps(ry, _mm_mul_ps(push, ry));
    rz = _mm_add_ps(rz, _mm_mul_ps(push, rz));

    const __m128 dx = _mm_sub_ps(rx, q[0]);
    const __m128 dy = _mm_sub_ps(ry, q[1]);
    const __m128 dz = _mm_sub_ps(rz, q[2]);
    __m128 d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Column(out, 0, k), dx), _mm_mul_ps(Column(out, 1, k), dy)), _mm_mul_ps(Column(out, 2, k), dz));

    if (hasSpeedModifier)
    {
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 usable = _mm_cmpgt_ps(_mm_and_ps(modifier, absMask), Bits(0x3089705Fu));
        for (int k = 0; k < 3; ++k)
            d[k] = _mm_and_ps(usable, _mm_div_ps(d[k], modifier));
    }

    float* animated[3] = {particles.animatedVelocity.x.data(), particles.animatedVelocity.y.data(), particles.animatedVelocity.z.data()};
    for (int k = 0; k < 3; ++k)
        _mm_storeu_ps(animated[k] + i, _mm_add_ps(_mm_loadu_ps(animated[k] + i), _mm_mul_ps(d[k], reciprocalStep)));
}

template <MinMaxCurveForm Orbital, MinMaxCurveForm Offset, MinMaxCurveForm Radial>
void OrbitalVelocityKernel(const OrbitalCurves& curves, ParticleSystemParticles& particles, size_t first, size_t end,
                           const ParticlePositionMatrix& out, const ParticlePositionMatrix& in, const float deltaTime[4])
{
    const __m128 dt = _mm_loadu_ps(deltaTime);
    const __m128 reciprocalStep = ReciprocalStep4(dt);
    if (first >= end)
        return;
    constexpr bool kNeedsTime = MinMaxCurveFormReadsTime(Orbital) || MinMaxCurveFormReadsTime(Offset) || MinMaxCurveFormReadsTime(Radial);
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    for (size_t i = first; i < end; i += 4)
    {
        const __m128 t = kNeedsTime ? NormalizedAge4(age + i) : _mm_setzero_ps();
        __m128 orbitalDraws[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        __m128 offsetDraws[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        __m128 radialDraw = _mm_setzero_ps();
        if constexpr (MinMaxCurveFormReadsDraw(Orbital))
            ParticleRandom4(seeds + i, VelocityModule::kOrbitalRandomOffset, 3, orbitalDraws);
        if constexpr (MinMaxCurveFormReadsDraw(Offset))
            ParticleRandom4(seeds + i, VelocityModule::kOffsetRandomOffset, 3, offsetDraws);
        if constexpr (MinMaxCurveFormReadsDraw(Radial))
            radialDraw = ParticleRandomFirst4(seeds + i, VelocityModule::kRadialRandomOffset);

        __m128 orbital[3], offset[3];
        for (int k = 0; k < 3; ++k)
        {
            orbital[k] = EvaluateMinMaxCurve4<Orbital>(*curves.orbital[k], t, orbitalDraws[k]);
            offset[k] = EvaluateMinMaxCurve4<Offset>(*curves.offset[k], t, offsetDraws[k]);
        }
        const __m128 radial = EvaluateMinMaxCurve4<Radial>(*curves.radial, t, radialDraw);
        ApplyOrbitalVelocity(particles, i, out, in, dt, reciprocalStep, orbital, offset, radial);
    }
}

using OrbitalKernel = void (*)(const OrbitalCurves&, ParticleSystemParticles&, size_t, size_t, const ParticlePositionMatrix&,
                               const ParticlePositionMatrix&, const float*);

template <size_t... I> constexpr auto MakeOrbitalKernelTable(std::index_sequence<I...>)
{
    return std::array<OrbitalKernel, sizeof...(I)>{
        &OrbitalVelocityKernel<static_cast<MinMaxCurveForm>(I / (kFormCount * kFormCount)), static_cast<MinMaxCurveForm>(I / kFormCount % kFormCount),
                               static_cast<MinMaxCurveForm>(I % kFormCount)>...};
}

constexpr auto kOrbitalKernels = MakeOrbitalKernelTable(std::make_index_sequence<kFormCount * kFormCount * kFormCount>());
} // namespace

int VelocityModule::SelectOrbitalKernel(const MinMaxCurve& orbitalX, const MinMaxCurve& orbitalY, const MinMaxCurve& orbitalZ, const MinMaxCurve& offsetX,
                                        const MinMaxCurve& offsetY, const MinMaxCurve& offsetZ, const MinMaxCurve& radial)
{
    const int orbitalForm = SelectAxisGroupForm(orbitalX, orbitalY, orbitalZ);
    const int offsetForm = SelectAxisGroupForm(offsetX, offsetY, offsetZ);
    const int radialForm = SelectMinMaxCurveForm(radial);
    return (orbitalForm * kFormCount + offsetForm) * kFormCount + radialForm;
}

void VelocityModule::UpdateOrbital(const MinMaxCurve& orbitalX, const MinMaxCurve& orbitalY, const MinMaxCurve& orbitalZ, const MinMaxCurve& offsetX,
                                   const MinMaxCurve& offsetY, const MinMaxCurve& offsetZ, const MinMaxCurve& radial, ParticleSystemParticles& particles,
                                   size_t first, size_t end, const ParticlePositionMatrix& out, const ParticlePositionMatrix& in, const float deltaTime[4])
{
    const OrbitalCurves curves = {{&orbitalX, &orbitalY, &orbitalZ}, {&offsetX, &offsetY, &offsetZ}, &radial};
    const int kernel = SelectOrbitalKernel(orbitalX, orbitalY, orbitalZ, offsetX, offsetY, offsetZ, radial);
    kOrbitalKernels[static_cast<size_t>(kernel)](curves, particles, first, end, out, in, deltaTime);
}
