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

// The two transforms with every coefficient in all four lanes, made once per
// call.
struct OrbitalFrame
{
    __m128 in[4][3];  // column, row; column 3 is the translation
    __m128 out[3][3]; // the linear part only

    OrbitalFrame(const ParticlePositionMatrix& outTransform, const ParticlePositionMatrix& inTransform)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                in[c][r] = _mm_set1_ps(inTransform.columns[c][r]);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                out[c][r] = _mm_set1_ps(outTransform.columns[c][r]);
    }
};

// One block's seven values.
struct OrbitalValues
{
    __m128 orbitalX, orbitalY, orbitalZ;
    __m128 offsetX, offsetY, offsetZ;
    __m128 radial;
};

inline __m128 Row3(const __m128 m[][3], int row, __m128 x, __m128 y, __m128 z)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[0][row], x), _mm_mul_ps(m[1][row], y)), _mm_mul_ps(m[2][row], z));
}

// The body every kernel runs once per block: turn the particle about the
// orbit's centre by the step's angles (z, then x, then y), push it along the
// line from the centre, and add the displacement, taken back to the
// simulation space and divided by the speed modifier, as velocity of the step.
inline void ApplyOrbitalVelocity(ParticleSystemParticles& particles, size_t i, const OrbitalFrame& frame, __m128 dt, __m128 reciprocalStep,
                                 const OrbitalValues& v)
{
    const bool hasSpeedModifier = particles.usesSpeedModifier;
    const __m128 modifier = hasSpeedModifier ? _mm_loadu_ps(particles.speedModifier.data() + i) : _mm_set1_ps(1.0f);
    const __m128 s = hasSpeedModifier ? _mm_mul_ps(dt, modifier) : dt;

    __m128 sx, cx, sy, cy, sz, cz;
    SinCos4(_mm_mul_ps(s, v.orbitalX), sx, cx);
    SinCos4(_mm_mul_ps(s, v.orbitalY), sy, cy);
    SinCos4(_mm_mul_ps(s, v.orbitalZ), sz, cz);

    const __m128 px = _mm_loadu_ps(particles.position.x.data() + i);
    const __m128 py = _mm_loadu_ps(particles.position.y.data() + i);
    const __m128 pz = _mm_loadu_ps(particles.position.z.data() + i);
    const __m128 qx = _mm_sub_ps(_mm_add_ps(Row3(frame.in, 0, px, py, pz), frame.in[3][0]), v.offsetX);
    const __m128 qy = _mm_sub_ps(_mm_add_ps(Row3(frame.in, 1, px, py, pz), frame.in[3][1]), v.offsetY);
    const __m128 qz = _mm_sub_ps(_mm_add_ps(Row3(frame.in, 2, px, py, pz), frame.in[3][2]), v.offsetZ);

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
    __m128 rx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r00, qx), _mm_mul_ps(r01, qy)), _mm_mul_ps(r02, qz));
    __m128 ry = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r10, qx), _mm_mul_ps(r11, qy)), _mm_mul_ps(r12, qz));
    __m128 rz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(r20, qx), _mm_mul_ps(r21, qy)), _mm_mul_ps(r22, qz));

    // The radial push, skipped at the centre.
    const __m128 w = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, rx), _mm_mul_ps(ry, ry)), _mm_mul_ps(rz, rz));
    const __m128 away = _mm_cmpgt_ps(w, Bits(0x0DA24260u));
    const __m128 push = _mm_and_ps(away, _mm_mul_ps(_mm_mul_ps(s, v.radial), ReciprocalSqrt4(w)));
    rx = _mm_add_ps(rx, _mm_mul_ps(push, rx));
    ry = _mm_add_ps(ry, _mm_mul_ps(push, ry));
    rz = _mm_add_ps(rz, _mm_mul_ps(push, rz));

    const __m128 dx = _mm_sub_ps(rx, qx);
    const __m128 dy = _mm_sub_ps(ry, qy);
    const __m128 dz = _mm_sub_ps(rz, qz);
    __m128 ox = Row3(frame.out, 0, dx, dy, dz);
    __m128 oy = Row3(frame.out, 1, dx, dy, dz);
    __m128 oz = Row3(frame.out, 2, dx, dy, dz);

    if (hasSpeedModifier)
    {
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
        const __m128 usable = _mm_cmpgt_ps(_mm_and_ps(modifier, absMask), Bits(0x3089705Fu));
        ox = _mm_and_ps(usable, _mm_div_ps(ox, modifier));
        oy = _mm_and_ps(usable, _mm_div_ps(oy, modifier));
        oz = _mm_and_ps(usable, _mm_div_ps(oz, modifier));
    }

    float* ax = particles.animatedVelocity.x.data() + i;
    float* ay = particles.animatedVelocity.y.data() + i;
    float* az = particles.animatedVelocity.z.data() + i;
    _mm_storeu_ps(ax, _mm_add_ps(_mm_loadu_ps(ax), _mm_mul_ps(ox, reciprocalStep)));
    _mm_storeu_ps(ay, _mm_add_ps(_mm_loadu_ps(ay), _mm_mul_ps(oy, reciprocalStep)));
    _mm_storeu_ps(az, _mm_add_ps(_mm_loadu_ps(az), _mm_mul_ps(oz, reciprocalStep)));
}

template <MinMaxCurveForm Orbital, MinMaxCurveForm Offset, MinMaxCurveForm Radial>
void OrbitalVelocityKernel(const OrbitalCurves& curves, ParticleSystemParticles& particles, size_t first, size_t end,
                           const ParticlePositionMatrix& out, const ParticlePositionMatrix& in, const float deltaTime[4])
{
    const __m128 dt = _mm_loadu_ps(deltaTime);
    const __m128 reciprocalStep = ReciprocalStep4(dt);
    if (first >= end)
        return;
    const OrbitalFrame frame(out, in);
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

        const OrbitalValues values = {EvaluateMinMaxCurve4<Orbital>(*curves.orbital[0], t, orbitalDraws[0]),
                                      EvaluateMinMaxCurve4<Orbital>(*curves.orbital[1], t, orbitalDraws[1]),
                                      EvaluateMinMaxCurve4<Orbital>(*curves.orbital[2], t, orbitalDraws[2]),
                                      EvaluateMinMaxCurve4<Offset>(*curves.offset[0], t, offsetDraws[0]),
                                      EvaluateMinMaxCurve4<Offset>(*curves.offset[1], t, offsetDraws[1]),
                                      EvaluateMinMaxCurve4<Offset>(*curves.offset[2], t, offsetDraws[2]),
                                      EvaluateMinMaxCurve4<Radial>(*curves.radial, t, radialDraw)};
        ApplyOrbitalVelocity(particles, i, frame, dt, reciprocalStep, values);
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
