#pragma once

#include <emmintrin.h>

#include <cstddef>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

// The speed parameter of particles i to i+3: clamp(offset + |velocity +
// animatedVelocity| * scale, 0, 1), the length from a reciprocal square-root
// estimate refined by two Newton steps (0 at rest). The by-speed modules share it.
__m128 ParticleSpeedParameter4(const ParticleSystemParticles& particles, size_t i, SpeedScaleOffset remap);

// The colour-by-speed group loops, one per gradient form: for each group of
// four, t = clamp(offset + |velocity + animatedVelocity| * scale, 0, 1), the
// gradient colour at t, and the buffer multiplied by it with rounding.
void ColorBySpeedBlend(const GradientLookupTable& upper, const ParticleSystemParticles& particles, SpeedScaleOffset remap, size_t count,
                       ColorRGBA32* buffer);
void ColorBySpeedFixed(const GradientLookupTable& upper, const ParticleSystemParticles& particles, SpeedScaleOffset remap, size_t count,
                       ColorRGBA32* buffer);
// Two gradients blended by each particle's random value.
template <bool LowerFixed, bool UpperFixed>
void ColorBySpeedBetween(const GradientLookupTable& upper, const GradientLookupTable& lower, const ParticleSystemParticles& particles,
                         SpeedScaleOffset remap, size_t count, ColorRGBA32* buffer);
// Any other mode, through MinMaxGradient::EvaluateToColor32.
void ColorBySpeedGeneric(const MinMaxGradient& gradient, const ParticleSystemParticles& particles, SpeedScaleOffset remap, size_t count,
                         ColorRGBA32* buffer);
