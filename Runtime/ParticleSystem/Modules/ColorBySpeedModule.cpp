/*
 * Tints particles by speed, a whole system in Update or one particle in ApplyToParticle. Both map
 * speed to a gradient position through SpeedRangeToScaleOffset and use kRandomOffset for the
 * random value, so a seed draws the same blend in either. Update builds lookup tables and hands
 * them to a kernel, while ApplyToParticle evaluates the gradient directly and multiplies with the
 * fast byte product.
 */
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/ParticleSystem/Modules/ColorBySpeedKernels.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

ColorBySpeedModule::ColorBySpeedModule(MemLabelId label) : ParticleSystemModule(false), gradient(label, kMinMaxGradientColor)
{
    ResetDefaults();
}

void ColorBySpeedModule::ResetDefaults()
{
    enabled = false;
    gradient.Reset(kMinMaxGradientGradient);
    range = Vector2f(0.0f, 1.0f);
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* buffer) const
{
    const size_t count = particles.GetParticleCount();
    const SpeedScaleOffset remap = SpeedRangeToScaleOffset(range.x, range.y);
    GradientLookupTable upper, lower;
    // White goes in first so that whatever BuildLookupTables leaves unwritten multiplies the
    // buffer by 255, which changes nothing.
    SetWhiteLookupTable(upper);
    SetWhiteLookupTable(lower);
    gradient.BuildLookupTables(upper, lower);
    const bool lowerFixed = gradient.IsLowerFixed();
    const bool upperFixed = gradient.IsUpperFixed();
    switch (gradient.minMaxState)
    {
    case kMinMaxGradientGradient:
        upperFixed ? ColorBySpeedFixed(upper, particles, remap, count, buffer) : ColorBySpeedBlend(upper, particles, remap, count, buffer);
        break;
    case kMinMaxGradientTwoGradients:
        if (lowerFixed)
            upperFixed ? ColorBySpeedBetween<true, true>(upper, lower, particles, remap, count, buffer)
                       : ColorBySpeedBetween<true, false>(upper, lower, particles, remap, count, buffer);
        else
            upperFixed ? ColorBySpeedBetween<false, true>(upper, lower, particles, remap, count, buffer)
                       : ColorBySpeedBetween<false, false>(upper, lower, particles, remap, count, buffer);
        break;
    // The generic loop reads the gradient itself, not the tables built above.
    default:
        ColorBySpeedGeneric(gradient, particles, remap, count, buffer);
        break;
    }
}

ColorRGBA32 ColorBySpeedModule::ApplyToParticle(const Vector3f& velocity, uint32_t randomSeed, ColorRGBA32& color) const
{
    const SpeedScaleOffset remap = SpeedRangeToScaleOffset(range.x, range.y);
    const float speed = Magnitude(velocity);
    const float time = std::min(std::max(remap.offset + speed * remap.scale, 0.0f), 1.0f);
    // EvaluateToColor32 works on four lanes, so the one particle fills them all and lane 0 is the
    // answer.
    const float t[4] = {time, time, time, time};
    const float r = RandomFromSeed(randomSeed, kRandomOffset);
    const float fr[4] = {r, r, r, r};
    ColorRGBA32 g[4];
    gradient.EvaluateToColor32(t, fr, g);
    // The fast product can differ by one from the rounded one in Update: 1 times 128 gives 0 here
    // and 1 there.
    color = MultiplyColorBytesFast(color, g[0]);
    return g[0];
}
