#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;

// Limit velocity: removes a share (`dampen` per 1/30 s) of the speed above a
// limit, on the length of the total velocity or per axis, and slows particles
// by a drag. Limits and drag act on velocity + animatedVelocity; only
// `velocity` is written.
class ClampVelocityModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kLimitRandomOffset = 0x13371337u;
    static constexpr uint32_t kDragRandomOffset = 0xA6790296u;

    explicit ClampVelocityModule(MemLabelId label);
    // Leaves the limits x, y, z and magnitude as they are (construction gives
    // them constant 1).
    void ResetDefaults() override;

    // Over [first, end) in groups of four, deltaTime per lane: the limit pass
    // while dampen > 0, then the drag while drag's scalar is not 0.
    void Update(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t first, size_t end, const float deltaTime[4]) const;

    static const char* GetTypeString() { return "ClampVelocityModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, x, "x", MinMaxCurveClamp::kNonNegative);
        TransferMinMaxCurve(transfer, y, "y", MinMaxCurveClamp::kNonNegative);
        TransferMinMaxCurve(transfer, z, "z", MinMaxCurveClamp::kNonNegative);
        TransferMinMaxCurve(transfer, magnitude, "magnitude", MinMaxCurveClamp::kNonNegative);
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(multiplyDragByParticleSize, "multiplyDragByParticleSize");
        transfer.Transfer(multiplyDragByParticleVelocity, "multiplyDragByParticleVelocity");
        transfer.Align();
        TransferFloat(transfer, dampen, "dampen", FloatClamp::kUnit);
        TransferMinMaxCurve(transfer, drag, "drag", MinMaxCurveClamp::kSize);
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    MinMaxCurve drag;
    bool inWorldSpace;
    bool separateAxis;
    bool multiplyDragByParticleSize;
    bool multiplyDragByParticleVelocity;
    float dampen;
};
