#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

// Colour by speed: a colour buffer multiplied by the gradient at each
// particle's speed, mapped from `range` onto [0, 1].
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kRandomOffset = 0x40EB95E4u;

    explicit ColorBySpeedModule(MemLabelId label);

    void ResetDefaults() override;

    // Multiplies buffer entries 0 up to the particle count (a buffer of the
    // count rounded up to 4) by the module's colour; the loop is chosen once
    // by the gradient's modes (ColorBySpeedKernels.h).
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* buffer) const;
    // One particle of total velocity `velocity`: multiplies colour and
    // answers the sampled colour.
    ColorRGBA32 ApplyToParticle(const Vector3f& velocity, uint32_t randomSeed, ColorRGBA32& color) const;

    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxGradient(transfer, gradient, "gradient");
        transfer.Transfer(range, "range");
        range.x = ClampFloat(range.x, FloatClamp::kNonNegative);
        range.y = ClampFloat(range.y, FloatClamp::kNonNegative);
    }

    MinMaxGradient gradient;
    Vector2f range;
};
