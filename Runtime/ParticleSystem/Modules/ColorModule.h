#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

// Four colours from a gradient's lookup table at times t (0..1). Blend
// interpolates the 8-bit colours of the segment holding each time; fixed
// takes the colour of the first table time strictly after it. Between
// samples the lower and the upper table (each by its gradient's mode) and
// blends them by truncate(fr * 255).
void SampleBlend(const GradientLookupTable& table, const float t[4], ColorRGBA32 out[4]);
void SampleFixed(const GradientLookupTable& table, const float t[4], ColorRGBA32 out[4]);
template <bool LowerFixed, bool UpperFixed>
void SampleBetween(const GradientLookupTable& upper, const GradientLookupTable& lower, const float t[4], const float fr[4], ColorRGBA32 out[4]);

// c * g / 255 rounded to nearest, byte by byte (white leaves c as it is).
ColorRGBA32 MultiplyColorBytes(ColorRGBA32 c, ColorRGBA32 g);
// The cheaper product of the one-particle path: (c * (g + 1)) >> 8.
ColorRGBA32 MultiplyColorBytesFast(ColorRGBA32 c, ColorRGBA32 g);

// A table that samples white everywhere, for a gradient without storage.
void SetWhiteLookupTable(GradientLookupTable& table);

// Colour over lifetime: a colour buffer multiplied by the gradient at each
// particle's normalized age. The particles' own colours are never changed.
class ColorModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kRandomOffset = 0x591BC05Cu;

    explicit ColorModule(MemLabelId label);

    void ResetDefaults() override;

    // Multiplies buffer entries 0 up to the particle count (a buffer of the
    // count rounded up to 4) by the module's colour.
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* buffer) const;
    // One particle at normalized age t with random seed `randomSeed`:
    // multiplies colour and answers the sampled colour.
    ColorRGBA32 ApplyToParticle(float startLifetime, float remainingLifetime, uint32_t randomSeed, ColorRGBA32& color) const;

    static const char* GetTypeString() { return "ColorModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxGradient(transfer, gradient, "gradient");
    }

    MinMaxGradient gradient;
};
