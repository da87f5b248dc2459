/*
 * Advances the noise scroll, sends a particle range to the kernel that fits the settings, and
 * turns stored noise into working sizes. Update picks one of six kernel instantiations from
 * quality and octaves. UpdateSize reads currentNoise, so that channel has to be filled for the
 * range beforehand; it writes noiseSize and leaves size alone.
 */
#include "Runtime/ParticleSystem/Modules/NoiseModule.h"

#include <emmintrin.h>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleNoiseJobs.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

const char kParticleNoiseDimensionsMessage[] = "Unexpected number of dimensions passed to particle noise";

namespace
{
// The straight line from -1 at time 0 to 1 at time 1.
void MakeDefaultRemap(MinMaxCurve& curve)
{
    curve.Reset(kMinMaxCurveCurve, 1.0f);
    Keyframe keys[2] = {Keyframe(0.0f, -1.0f), Keyframe(1.0f, 1.0f)};
    // The line rises by 2 over a time of 1, so the two slopes facing the segment are 2; at time
    // 0.25 it gives -0.5. The outward slopes lie outside the segment.
    keys[0].inSlope = 0.0f;
    keys[0].outSlope = 2.0f;
    keys[1].inSlope = 2.0f;
    keys[1].outSlope = 0.0f;
    curve.EditMaxCurve().SetKeys(keys, 2);
    // The polynomial form is derived from the keys, so this has to follow SetKeys.
    curve.RebuildPolynomialCurves();
}

// The scroll speed at the cycle's progress: the upper constant or the upper
// curve, never a random value.
float ScrollSpeedAt(const MinMaxCurve& curve, float t)
{
    if (curve.minMaxState == kMinMaxCurveScalar || curve.minMaxState == kMinMaxCurveTwoScalars)
        return curve.scalar;
    const MinMaxCurveStorage* storage = curve.GetMaxStorage();
    // A curve without storage leaves the scroll standing still.
    if (storage == nullptr)
        return 0.0f;
    // The polynomial is returned without scalar while the keyed curve is multiplied by it: a ready
    // polynomial has to carry the scale already.
    if (curve.IsPolynomialReady())
        return storage->polynomial.Evaluate(t);
    return storage->curve.Evaluate(t) * curve.scalar;
}

// Form is fixed at compile time, so forms that read no age or random draw skip that work in every
// group.
template <MinMaxCurveForm Form>
void SizeNoiseLoop(const MinMaxCurve& amount, ParticleSystemParticles& particles, const float* const base[3], int axes, size_t first,
                   size_t end)
{
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    const float* noise[3] = {particles.currentNoise.x.data(), particles.currentNoise.y.data(), particles.currentNoise.z.data()};
    float* out[3] = {particles.noiseSize.x.data(), particles.noiseSize.y.data(), particles.noiseSize.z.data()};
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 one = _mm_set1_ps(1.0f);
    // Whole groups of four are read and written: a range of 0 to 6 touches entries 0 to 7, so the
    // channels need room up to the end of the last group.
    for (size_t i = first; i < end; i += 4)
    {
        const __m128 t = MinMaxCurveFormReadsTime(Form) ? NormalizedAge4(age + i) : _mm_setzero_ps();
        const __m128 r =
            MinMaxCurveFormReadsDraw(Form) ? ParticleRandomFirst4(seeds + i, NoiseModule::kSizeRandomOffset) : _mm_setzero_ps();
        const __m128 a = _mm_mul_ps(half, EvaluateMinMaxCurve4<Form>(amount, t, r));
        for (int k = 0; k < axes; ++k)
        {
            // With an amount of 1 and noise of -1 the factor is 0.5; with an amount of 4 it would
            // be -1, and the clamp makes it 0 so that a size never flips sign.
            const __m128 factor = _mm_max_ps(_mm_setzero_ps(), _mm_add_ps(_mm_mul_ps(a, _mm_loadu_ps(noise[k] + i)), one));
            // The base may be the output channel itself; each group is loaded before it is stored,
            // so working in place is fine.
            _mm_storeu_ps(out[k] + i, _mm_mul_ps(_mm_loadu_ps(base[k] + i), factor));
        }
    }
}
} // namespace

NoiseModule::NoiseModule(MemLabelId label)
    : ParticleSystemModule(false), strength(label), strengthY(label), strengthZ(label), frequency(0.5f), separateAxes(false), damping(true),
      octaves(1), octaveMultiplier(0.5f), octaveScale(2.0f), quality(2), scrollSpeed(label), remap(label), remapY(label), remapZ(label),
      remapEnabled(false), positionAmount(label), rotationAmount(label), sizeAmount(label), scrollOffset(0.0f)
{
    // The curves have only their memory label until this call gives them values.
    ResetDefaults();
}

void NoiseModule::ResetDefaults()
{
    enabled = false;
    for (MinMaxCurve* curve : {&strength, &strengthY, &strengthZ, &positionAmount})
        curve->Reset(kMinMaxCurveScalar, 1.0f);
    // Rotation and size start at 0, so default settings ask for movement only, and UpdateSize
    // returns at once.
    for (MinMaxCurve* curve : {&scrollSpeed, &rotationAmount, &sizeAmount})
        curve->Reset(kMinMaxCurveScalar, 0.0f);
    for (MinMaxCurve* curve : {&remap, &remapY, &remapZ})
        MakeDefaultRemap(*curve);
    frequency = 0.5f;
    separateAxes = false;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    remapEnabled = false;
    scrollOffset = 0.0f;
}

void NoiseModule::Update(const ParticleSystemReadOnlyState& readOnlyState, ParticleSystemParticles& particles, size_t first, size_t end,
                         const float deltaTime[4], bool mainStep, float time)
{
    // This comes before the checks below, so the scroll moves on even for an empty range or a
    // rejected quality. Passes other than the main one must not add to it, or one step would count
    // twice. A step of 0.02 at speed 0.5 adds 0.01.
    if (mainStep)
        scrollOffset += deltaTime[0] * ScrollSpeedAt(scrollSpeed, time / readOnlyState.lengthInSec);
    // Without this check a quality of 3 would reach the default case and run the three-dimensional
    // kernel.
    if (quality < 0 || quality > 2)
    {
        LogRecord record;
        record.message = kParticleNoiseDimensionsMessage;
        record.mode = kLogModeError;
        EmitLogRecord(record);
        return;
    }
    if (first >= end)
        return;
    const bool summed = octaves >= 2;
    // Dimensions are quality + 1, and odd cases sum octaves: quality 2 with one octave gives 4,
    // quality 0 with three octaves gives 1.
    switch (quality * 2 + (summed ? 1 : 0))
    {
    case 0:
        SelectParticleNoiseKernel<1, false>(*this, particles, readOnlyState, first, end, deltaTime);
        break;
    case 1:
        SelectParticleNoiseKernel<1, true>(*this, particles, readOnlyState, first, end, deltaTime);
        break;
    case 2:
        SelectParticleNoiseKernel<2, false>(*this, particles, readOnlyState, first, end, deltaTime);
        break;
    case 3:
        SelectParticleNoiseKernel<2, true>(*this, particles, readOnlyState, first, end, deltaTime);
        break;
    case 4:
        SelectParticleNoiseKernel<3, false>(*this, particles, readOnlyState, first, end, deltaTime);
        break;
    // Only 5 is left here.
    default:
        SelectParticleNoiseKernel<3, true>(*this, particles, readOnlyState, first, end, deltaTime);
        break;
    }
}

void NoiseModule::UpdateSize(ParticleSystemParticles& particles, bool sizesDone, size_t first, size_t end) const
{
    if (sizeAmount.scalar == 0.0f || !particles.usesCurrentNoise || first >= end)
        return;
    // This has to precede the pointers below, which point into noiseSize when sizesDone is set.
    if (!particles.usesNoiseSize)
        particles.AddNoiseSize();
    const ParticleChannel3& base = sizesDone ? particles.noiseSize : particles.size;
    const float* bases[3] = {base.x.data(), base.y.data(), base.z.data()};
    const int axes = particles.uses3DSize ? 3 : 1;
    // The curve's form is chosen once per call, which keeps the branch out of the loop.
    WithMinMaxCurveForm(SelectMinMaxCurveForm(sizeAmount),
                        [&](auto form) { SizeNoiseLoop<decltype(form)::value>(sizeAmount, particles, bases, axes, first, end); });
}
