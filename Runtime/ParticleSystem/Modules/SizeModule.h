#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;

// Size over lifetime: the working size (the storage's `noiseSize`, the size
// after the size-affecting modules) = the start size `size` times the curve
// at each particle's normalized age, negative factors as 0.
class SizeModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kRandomOffset = 0x8D2C8431u;

    explicit SizeModule(MemLabelId label);
    void ResetDefaults() override;

    // Groups of four from first (a multiple of 4) while below end.
    void Update(ParticleSystemParticles& particles, size_t first, size_t end) const;
    // sizes[0] (and with allAxes sizes[1], sizes[2]) times the factor at
    // normalized age (start - remaining) / start, 0 for a start of 0.
    void ApplyToParticle(float startLifetime, float remainingLifetime, uint32_t randomSeed, bool allAxes, float sizes[3]) const;

    static const char* GetTypeString() { return "SizeModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, curve, "curve");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, z, "z");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes;
};

// Size by speed: the same with the curves read at the speed mapped from
// `range` onto [0, 1]; it multiplies the working size when size over
// lifetime already wrote it in this pass, the start size otherwise.
class SizeBySpeedModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kRandomOffset = 0xF3857F6Fu;

    explicit SizeBySpeedModule(MemLabelId label);
    void ResetDefaults() override;

    void Update(ParticleSystemParticles& particles, size_t first, size_t end, bool alreadySized) const;
    void ApplyToParticle(const Vector3f& velocity, uint32_t randomSeed, bool allAxes, float sizes[3]) const;

    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, curve, "curve");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, z, "z");
        transfer.Transfer(range, "range");
        range.x = ClampFloat(range.x, FloatClamp::kNonNegative);
        range.y = ClampFloat(range.y, FloatClamp::kNonNegative);
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    Vector2f range;
    bool separateAxes;
};
