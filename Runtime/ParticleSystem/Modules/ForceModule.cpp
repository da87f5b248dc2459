/*
 * Adds a per-axis acceleration curve to particle motion, either step by step or in closed form
 * from birth to the current age. Both paths turn the force into the simulation's space with one
 * direction matrix and work on four particles at a time. The step path picks a loop compiled for
 * the curves' shared form and changes velocity; the closed form integrates each axis curve once
 * and twice and changes velocity and position. Without per-step randomness both paths draw from
 * the particle seeds at the same offset, so a particle gets the same blend in either.
 * CanSimulateProcedurally tells when the closed form applies.
 */
#include "Runtime/ParticleSystem/Modules/ForceModule.h"

#include <emmintrin.h>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/ParticleSystem/IntegratedCurves.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ModuleSpace.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// The three per-step fractions of one group: three steps of all four lanes.
void PerStepDraws(Rand4& random, __m128 out[3])
{
    // One pull of the generator per axis gives a fraction to each of the four lanes, so the axes
    // vary independently.
    for (int k = 0; k < 3; ++k)
    {
        uint32_t bits[4];
        random.Get(bits);
        alignas(16) float values[4];
        for (int e = 0; e < 4; ++e)
            values[e] = RandomBitsToFloat(bits[e]);
        out[k] = _mm_load_ps(values);
    }
}

// Form and PerStep are compile-time values, so the choice of draws and curve evaluation is made
// once, outside the particle loop.
template <MinMaxCurveForm Form, bool PerStep>
void ForceLoop(const MinMaxCurve* curves[3], const ParticleDirectionMatrix& m, Rand4& random, ParticleSystemParticles& particles, size_t first,
               size_t end, __m128 dt)
{
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    float* velocity[3] = {particles.velocity.x.data(), particles.velocity.y.data(), particles.velocity.z.data()};
    // Whole groups are written even when the range ends inside one. With first 0 and end 6 the
    // second group covers slots 4 to 7, so the arrays need room up to there.
    for (size_t i = first; i < end; i += 4)
    {
        __m128 draws[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        // Per-step draws are taken even for forms that ignore them, which keeps the generator's
        // progress dependent on the number of groups alone.
        if constexpr (PerStep)
            PerStepDraws(random, draws);
        else if constexpr (MinMaxCurveFormReadsDraw(Form))
            ParticleRandom4(seeds + i, ForceModule::kRandomOffset, 3, draws);
        // A form that doesn't read time gets zero and skips the load of the ages.
        const __m128 t = MinMaxCurveFormReadsTime(Form) ? NormalizedAge4(age + i) : _mm_setzero_ps();
        __m128 f[3];
        for (int k = 0; k < 3; ++k)
            f[k] = EvaluateMinMaxCurve4<Form>(*curves[k], t, draws[k]);
        for (int r = 0; r < 3; ++r)
        {
            // Row r of the matrix times the force: columns[c][r] weights the force of axis c in
            // the result's component r.
            const __m128 a = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m.columns[0][r]), f[0]), _mm_mul_ps(_mm_set1_ps(m.columns[1][r]), f[1])),
                                        _mm_mul_ps(_mm_set1_ps(m.columns[2][r]), f[2]));
            _mm_storeu_ps(velocity[r] + i, _mm_add_ps(_mm_loadu_ps(velocity[r] + i), _mm_mul_ps(a, dt)));
        }
    }
}

// One axis' once and twice integrated forms, by the axis' own mode, built
// once per call.
struct ForceAxisIntegral
{
    // Constant modes leave at once, since Evaluate has a direct formula for them and needs no
    // integrated segments.
    explicit ForceAxisIntegral(const MinMaxCurve& axisCurve) : curve(axisCurve)
    {
        if (!curve.UsesMaxCurve())
            return;
        polynomial = curve.IsPolynomialReady();
        if (polynomial)
        {
            // Integration works in place, so the untouched segments are copied to `twice` before
            // `once` is integrated. Copying later would integrate the same data too often.
            CubicCurveSegments::FromMinMaxCurve(once, curve);
            twice = once;
            CubicCurveSegments::Integrate(once);
            CubicCurveSegments::DoubleIntegrate(twice);
            return;
        }
        // Element 0 of each pair holds the maximum curve and element 1 the minimum, the order
        // Evaluate relies on. Here too the copy is made before integrating.
        SegmentedPolynomialCurve::BuildPairFromMinMaxCurve(segmentedOnce, curve);
        for (int h = 0; h < 2; ++h)
            segmentedTwice[h] = segmentedOnce[h];
        SegmentedPolynomialCurve::IntegratePair(segmentedOnce);
        SegmentedPolynomialCurve::DoubleIntegratePair(segmentedTwice);
    }

    // The integral and the double integral from 0 to t, blended by r.
    void Evaluate(const float t[4], const float r[4], float single[4], float dual[4]) const
    {
        if (!curve.UsesMaxCurve())
        {
            for (int e = 0; e < 4; ++e)
            {
                // Two constants are blended first: 1 and 3 with r 0.25 give 1.5. A constant f then
                // integrates to f t and f t^2 / 2, so f 2 at t 0.5 gives 1 and 0.25.
                const float f = curve.minMaxState == kMinMaxCurveTwoScalars ? curve.minScalar + r[e] * (curve.scalar - curve.minScalar) : curve.scalar;
                single[e] = f * t[e];
                dual[e] = f * t[e] * t[e] * 0.5f;
            }
            return;
        }
        float hiOnce[4], loOnce[4], hiTwice[4], loTwice[4];
        if (polynomial)
        {
            CubicCurveSegments::EvaluateIntegral4(once.halves[0], t, hiOnce);
            CubicCurveSegments::EvaluateIntegral4(once.halves[1], t, loOnce);
            CubicCurveSegments::EvaluateDoubleIntegral4(twice.halves[0], t, hiTwice);
            CubicCurveSegments::EvaluateDoubleIntegral4(twice.halves[1], t, loTwice);
        }
        else
        {
            segmentedOnce[0].EvaluateIntegral4(t, hiOnce);
            segmentedOnce[1].EvaluateIntegral4(t, loOnce);
            segmentedTwice[0].EvaluateDoubleIntegral4(t, hiTwice);
            segmentedTwice[1].EvaluateDoubleIntegral4(t, loTwice);
        }
        // Integration is linear, so blending the two integrals equals integrating the blended
        // curve. With a single curve the minimum's results are ignored.
        const bool blend = curve.UsesMinCurve();
        for (int e = 0; e < 4; ++e)
        {
            single[e] = blend ? loOnce[e] + r[e] * (hiOnce[e] - loOnce[e]) : hiOnce[e];
            dual[e] = blend ? loTwice[e] + r[e] * (hiTwice[e] - loTwice[e]) : hiTwice[e];
        }
    }

    // Held by reference: the curve must outlive this object and stay unchanged while it is used.
    const MinMaxCurve& curve;
    bool polynomial = false;
    CubicCurveSegments once, twice;
    SegmentedPolynomialCurve segmentedOnce[2], segmentedTwice[2];
};
} // namespace

ForceModule::ForceModule(MemLabelId label) : ParticleSystemModule(false), x(label), y(label), z(label), inWorldSpace(false), randomizePerFrame(false)
{
    ResetDefaults();
}

void ForceModule::ResetDefaults()
{
    enabled = false;
    inWorldSpace = false;
    randomizePerFrame = false;
    x.Reset(kMinMaxCurveScalar, 0.0f);
    y.Reset(kMinMaxCurveScalar, 0.0f);
    z.Reset(kMinMaxCurveScalar, 0.0f);
}

void ForceModule::SeedRandom(const ParticleSystemReadOnlyState& readOnlyState)
{
    random.SetSeed(readOnlyState.randomSeed);
}

void ForceModule::Update(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                         size_t first, size_t end, const float deltaTime[4])
{
    // An empty range returns before any draw, so the generator stays where it was.
    if (first >= end)
        return;
    ParticleDirectionMatrix m;
    ModuleSpace::GetDirectionMatrix(m, readOnlyState.moveWithTransform == kParticleSpaceWorld, inWorldSpace, state.localToWorld, state.worldToLocal,
                                    state.emitterScale);
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    const __m128 dt = _mm_loadu_ps(deltaTime);
    // The run-time form of the three axes together becomes a type here, and decltype(form)::value
    // hands it to the loop as a template argument.
    WithMinMaxCurveForm(SelectAxisGroupForm(x, y, z), [&](auto form) {
        if (randomizePerFrame)
            ForceLoop<decltype(form)::value, true>(curves, m, random, particles, first, end, dt);
        else
            ForceLoop<decltype(form)::value, false>(curves, m, random, particles, first, end, dt);
    });
}

void ForceModule::UpdateProcedural(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state,
                                   ParticleSystemParticles& particles) const
{
    ParticleDirectionMatrix m;
    ModuleSpace::GetDirectionMatrix(m, readOnlyState.moveWithTransform == kParticleSpaceWorld, inWorldSpace, state.localToWorld, state.worldToLocal,
                                    state.emitterScale);
    // The curves are integrated once here, ahead of the loop, and each group then just evaluates
    // the result.
    const ForceAxisIntegral axes[3] = {ForceAxisIntegral(x), ForceAxisIntegral(y), ForceAxisIntegral(z)};
    const size_t count = particles.GetParticleCount();
    float* velocity[3] = {particles.velocity.x.data(), particles.velocity.y.data(), particles.velocity.z.data()};
    float* position[3] = {particles.position.x.data(), particles.position.y.data(), particles.position.z.data()};
    for (size_t i = 0; i < count; i += 4)
    {
        alignas(16) float t[4], r[3][4], lifetime[4];
        _mm_store_ps(t, NormalizedAge4(particles.agePercent.data() + i));
        // The storage keeps the reciprocal of the lifetime, so it is inverted back to seconds.
        _mm_store_ps(lifetime, _mm_div_ps(_mm_set1_ps(1.0f), _mm_loadu_ps(particles.invStartLifetime.data() + i)));
        __m128 draws[3];
        // Same offset and draw count as in ForceLoop; a change to one must be made in the other,
        // or the two paths would blend differently.
        ParticleRandom4(particles.randomSeed.data() + i, kRandomOffset, 3, draws);
        float single[3][4], dual[3][4];
        for (int k = 0; k < 3; ++k)
        {
            _mm_store_ps(r[k], draws[k]);
            axes[k].Evaluate(t, r[k], single[k], dual[k]);
        }
        for (int e = 0; e < 4; ++e)
        {
            const float l = lifetime[e];
            // The integrals run over the normalized age, so seconds come back as one factor of
            // lifetime for velocity and two for position. A constant force 2 with lifetime 4 at
            // half age gives 1 * 4 = 4 and 0.25 * 16 = 4, as 2 seconds of acceleration 2 should.
            const Vector3f dv = m.Apply(Vector3f(single[0][e], single[1][e], single[2][e])) * l;
            const Vector3f dp = m.Apply(Vector3f(dual[0][e], dual[1][e], dual[2][e])) * (l * l);
            const float dvs[3] = {dv.x, dv.y, dv.z};
            const float dps[3] = {dp.x, dp.y, dp.z};
            for (int a = 0; a < 3; ++a)
            {
                velocity[a][i + e] += dvs[a];
                position[a][i + e] += dps[a];
            }
        }
    }
}

MinMaxAABB ForceModule::GetDisplacementBounds(float time, const Matrix4x4f& matrix) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    float lo[3], hi[3];
    const float t2 = time * time;
    for (int k = 0; k < 3; ++k)
    {
        GetDoubleIntegralRange(*curves[k], lo[k], hi[k]);
        // Scaling by time squared turns the normalized range into distance; the factor is never
        // negative, so lo and hi keep their order.
        lo[k] *= t2;
        hi[k] *= t2;
    }
    const MinMaxAABB box(Vector3f(lo[0], lo[1], lo[2]), Vector3f(hi[0], hi[1], hi[2]));
    // A force in the system's own space needs no matrix, so its box is returned as it is.
    if (!inWorldSpace)
        return box;
    Matrix4x4f linear = matrix;
    // A displacement is a difference between positions, so the matrix's translation must not shift
    // the box.
    linear.Get(0, 3) = 0.0f;
    linear.Get(1, 3) = 0.0f;
    linear.Get(2, 3) = 0.0f;
    return TransformMinMaxAABBCorners(box, linear);
}

bool ForceModule::CanSimulateProcedurally() const
{
    // A disabled module adds nothing and so blocks nothing. Per-step randomness rules the closed
    // form out because its sum depends on the steps taken.
    return !enabled || (!randomizePerFrame && x.SupportsClosedForm() && y.SupportsClosedForm() && z.SupportsClosedForm());
}
