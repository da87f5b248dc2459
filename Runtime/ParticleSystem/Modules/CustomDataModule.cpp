/*
 * Writes per-particle custom floats, four particles at a time, from curves or gradients sampled at
 * normalized age and a random draw. Update takes the streams in turn and settles the curve form,
 * gradient state and fixed or blended sampling before a loop starts, so that the loops are
 * template instances with those choices built in. No random state is kept here: a draw comes from
 * the particle's own seed plus an offset that differs per stream and component. The loops write
 * whole groups of four, so the channels, ages and seeds must be readable and writable up to the
 * end of the last group.
 */
#include "Runtime/ParticleSystem/Modules/CustomDataModule.h"

#include <emmintrin.h>

#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// The last group may pass `end`: first 0 and end 6 handle entries 0 to 7. A `first` that is not a
// multiple of four shifts the groups, and the overrun with them.
template <MinMaxCurveForm Form>
void VectorLoop(const MinMaxCurve& curve, const ParticleSystemParticles& particles, uint32_t offset, size_t first, size_t end, float* out)
{
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    for (size_t i = first; i < end; i += 4)
    {
        // Form is a template constant, so a form that needs no time or no draw gets zeros and
        // skips the work of computing them.
        const __m128 t = MinMaxCurveFormReadsTime(Form) ? NormalizedAge4(age + i) : _mm_setzero_ps();
        const __m128 r = MinMaxCurveFormReadsDraw(Form) ? ParticleRandomFirst4(seeds + i, offset) : _mm_setzero_ps();
        _mm_storeu_ps(out + i, EvaluateMinMaxCurve4<Form>(curve, t, r));
    }
}

// Turns a group of four colours into channel order: red goes to channel 0, green to 1, blue to 2
// and alpha to 3, at entries i to i + 3.
inline void Store(const GradientColors4& c, float* const out[4], size_t i)
{
    for (int e = 0; e < 4; ++e)
    {
        out[0][i + size_t(e)] = c.r[e];
        out[1][i + size_t(e)] = c.g[e];
        out[2][i + size_t(e)] = c.b[e];
        out[3][i + size_t(e)] = c.a[e];
    }
}

// Fixed has to agree with the gradient's own mode, since the mode is not looked at again here.
template <bool Fixed> inline GradientColors4 Sample(const Gradient& gradient, const float t[4])
{
    return Fixed ? gradient.EvaluateFixed(t) : gradient.EvaluateBlend(t);
}

// One draw per particle serves all four channels, so the result lies on the straight line between
// the two colours. With lo 0.2, hi 1.0 and r 0.25 a channel gets 0.2 + 0.25 * 0.8 = 0.4.
inline GradientColors4 Blend(const GradientColors4& lo, const GradientColors4& hi, const float r[4])
{
    GradientColors4 out;
    for (int e = 0; e < 4; ++e)
    {
        out.r[e] = lo.r[e] + r[e] * (hi.r[e] - lo.r[e]);
        out.g[e] = lo.g[e] + r[e] * (hi.g[e] - lo.g[e]);
        out.b[e] = lo.b[e] + r[e] * (hi.b[e] - lo.b[e]);
        out.a[e] = lo.a[e] + r[e] * (hi.a[e] - lo.a[e]);
    }
    return out;
}

GradientColors4 Splat(const ColorRGBAf& c)
{
    GradientColors4 out;
    for (int e = 0; e < 4; ++e)
    {
        out.r[e] = c.r;
        out.g[e] = c.g;
        out.b[e] = c.b;
        out.a[e] = c.a;
    }
    return out;
}

// The colour pass of one stream over particles [0, count): one instance per
// gradient mode and pair of gradient forms (lower, upper), chosen once.
template <uint16_t Mode, bool LowerFixed, bool UpperFixed>
void ColorLoop(const MinMaxGradient& gradient, const ParticleSystemParticles& particles, uint32_t offset, size_t count, float* const out[4])
{
    const float* age = particles.agePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    // Either pointer may be null when the state does not use that gradient; the branches below
    // rely on the GradientsReady test in Update before they dereference one.
    const Gradient* upper = gradient.GetMaxGradient();
    const Gradient* lower = gradient.GetMinGradient();
    // The constant colours are spread over four lanes once, outside the loop, so that Blend and
    // Store can treat them like sampled gradients.
    const GradientColors4 lowerColor = Splat(gradient.minColor);
    const GradientColors4 upperColor = Splat(gradient.maxColor);
    for (size_t i = 0; i < count; i += 4)
    {
        alignas(16) float t[4], r[4];
        _mm_store_ps(t, NormalizedAge4(age + i));
        _mm_store_ps(r, ParticleRandomFirst4(seeds + i, offset));
        // Mode picks one branch at compile time. The random colour branch passes the draw r where
        // the others pass age, so a particle keeps one place on the gradient for life, and it asks
        // the gradient itself for its mode instead of using UpperFixed.
        if constexpr (Mode == kMinMaxGradientGradient)
            Store(Sample<UpperFixed>(*upper, t), out, i);
        else if constexpr (Mode == kMinMaxGradientTwoColors)
            Store(Blend(lowerColor, upperColor, r), out, i);
        else if constexpr (Mode == kMinMaxGradientTwoGradients)
            Store(Blend(Sample<LowerFixed>(*lower, t), Sample<UpperFixed>(*upper, t), r), out, i);
        else if constexpr (Mode == kMinMaxGradientRandomColor)
            Store(upper->m_Mode != Gradient::kModeBlend ? upper->EvaluateFixed(r) : upper->EvaluateBlend(r), out, i);
        else
            Store(upperColor, out, i);
    }
}

// Turns the run-time state into a template argument. A state without a case of its own is handled
// as the single colour, which reads maxColor.
template <bool LowerFixed, bool UpperFixed>
void ColorPass(const MinMaxGradient& gradient, const ParticleSystemParticles& particles, uint32_t offset, size_t count, float* const out[4])
{
    switch (gradient.minMaxState)
    {
    case kMinMaxGradientGradient:
        ColorLoop<kMinMaxGradientGradient, LowerFixed, UpperFixed>(gradient, particles, offset, count, out);
        break;
    case kMinMaxGradientTwoColors:
        ColorLoop<kMinMaxGradientTwoColors, LowerFixed, UpperFixed>(gradient, particles, offset, count, out);
        break;
    case kMinMaxGradientTwoGradients:
        ColorLoop<kMinMaxGradientTwoGradients, LowerFixed, UpperFixed>(gradient, particles, offset, count, out);
        break;
    case kMinMaxGradientRandomColor:
        ColorLoop<kMinMaxGradientRandomColor, LowerFixed, UpperFixed>(gradient, particles, offset, count, out);
        break;
    default:
        ColorLoop<kMinMaxGradientColor, LowerFixed, UpperFixed>(gradient, particles, offset, count, out);
        break;
    }
}

// Only a gradient that the current state uses has to exist; a missing one that is not used does
// not hold the stream back.
bool GradientsReady(const MinMaxGradient& gradient)
{
    if (gradient.UsesMaxGradient() && gradient.GetMaxGradient() == nullptr)
        return false;
    return !gradient.UsesMinGradient() || gradient.GetMinGradient() != nullptr;
}
} // namespace

CustomDataModule::CustomDataModule(MemLabelId label)
    : ParticleSystemModule(false), mode{kParticleCustomDataOff, kParticleCustomDataOff},
      vectorComponentCount{4, 4}, vector{{MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)},
                                         {MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)}},
      color{MinMaxGradient(label), MinMaxGradient(label)}
{
    ResetDefaults();
}

void CustomDataModule::ResetDefaults()
{
    enabled = false;
    for (int k = 0; k < kStreamCount; ++k)
    {
        mode[k] = kParticleCustomDataOff;
        vectorComponentCount[k] = 4;
        color[k].Reset(kMinMaxGradientColor);
        for (MinMaxCurve& curve : vector[k])
            curve.Reset(kMinMaxCurveScalar, 0.0f);
    }
}

void CustomDataModule::Update(ParticleSystemParticles& particles, size_t first, size_t end) const
{
    for (int k = 0; k < kStreamCount; ++k)
    {
        // Channels are touched only after this test, because the storage may not hold them for a
        // stream it does not use.
        if (mode[k] == kParticleCustomDataOff || !particles.usesCustomData[k])
            continue;
        ParticleFloatArray* channels = particles.customData[k];
        if (mode[k] == kParticleCustomDataVector)
        {
            if (first >= end)
                continue;
            // Keeps j inside both the curve array and the channels even if the field was set
            // directly: 0 becomes 1 and 9 becomes 4. Channels past the count keep their former
            // contents.
            const int components = vectorComponentCount[k] < 1 ? 1 : (vectorComponentCount[k] > 4 ? 4 : vectorComponentCount[k]);
            for (int j = 0; j < components; ++j)
            {
                const MinMaxCurve& curve = vector[k][j];
                // Stream 1, component 2 adds 6 to the base. The eight vector offsets run upward
                // and the two colour offsets downward from neighbouring bases, so no two coincide
                // and components vary independently of one another.
                const uint32_t offset = kVectorRandomOffset + uint32_t(4 * k + j);
                float* out = channels[j].data();
                WithMinMaxCurveForm(SelectMinMaxCurveForm(curve),
                                    [&](auto form) { VectorLoop<decltype(form)::value>(curve, particles, offset, first, end, out); });
            }
            continue;
        }
        // Reached by any mode that is neither off nor vector, so an unknown value also counts as
        // colour.
        const MinMaxGradient& gradient = color[k];
        if (!GradientsReady(gradient))
            continue;
        float* out[4] = {channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data()};
        const size_t count = particles.GetParticleCount();
        const uint32_t offset = kColorRandomOffset - uint32_t(k);
        // Both flags are read once per stream. They are separate because two gradients may be
        // sampled differently and then blended.
        const bool lowerFixed = gradient.IsLowerFixed();
        const bool upperFixed = gradient.IsUpperFixed();
        if (lowerFixed)
            upperFixed ? ColorPass<true, true>(gradient, particles, offset, count, out)
                       : ColorPass<true, false>(gradient, particles, offset, count, out);
        else
            upperFixed ? ColorPass<false, true>(gradient, particles, offset, count, out)
                       : ColorPass<false, false>(gradient, particles, offset, count, out);
    }
}
