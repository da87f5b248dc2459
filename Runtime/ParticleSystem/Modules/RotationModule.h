#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

// The direction fraction both spin modules share: a particle whose fraction is
// at most the main module's randomizeRotationDirection turns the other way.
inline constexpr uint32_t kRotationDirectionRandomOffset = 0xFF2BB1A4u;

// Rotation over lifetime: angular velocity (radians per second) from the
// curves at each particle's normalized age, about z alone or, with
// separateAxes, about x, y and z.
class RotationModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kRandomOffset = 0x6AED452Eu;

    explicit RotationModule(MemLabelId label);
    void ResetDefaults() override;

    // Adds to angularVelocity for the groups from first (a multiple of 4)
    // while below end; nothing without that channel.
    void Update(ParticleSystemParticles& particles, float threshold, size_t first, size_t end) const;
    // The closed form: adds to rotation the integral of the angular velocity
    // from birth to each particle's age.
    void UpdateProcedural(ParticleSystemParticles& particles, float threshold) const;

    static const char* GetTypeString() { return "RotationModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, x, "x");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;
};

// Rotation by speed: the same with the curves read at the speed mapped from
// `range` onto [0, 1]; no closed form.
class RotationBySpeedModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kRandomOffset = 0xDEC4AEA1u;

    explicit RotationBySpeedModule(MemLabelId label);
    void ResetDefaults() override;

    void Update(ParticleSystemParticles& particles, float threshold, size_t first, size_t end) const;

    static const char* GetTypeString() { return "RotationBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, x, "x");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(range, "range");
        range.x = ClampFloat(range.x, FloatClamp::kNonNegative);
        range.y = ClampFloat(range.y, FloatClamp::kNonNegative);
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    Vector2f range;
    bool separateAxes;
};
