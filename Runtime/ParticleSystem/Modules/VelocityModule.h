#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ModuleSpace.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;

// The text logged when the linear curves are not in one mode.
extern const char kParticleVelocityModeMismatchMessage[];

// Velocity over lifetime: a linear velocity in the module's space, an orbit
// about the system's local axes around an offset centre, a radial push from
// that centre and a per-particle speed modifier. It adds to
// `animatedVelocity` (the velocity of one step) and writes `speedModifier`;
// a particle's own `velocity` is never changed.
class VelocityModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kLinearRandomOffset = 0xE0FBD834u;
    static constexpr uint32_t kSpeedModifierRandomOffset = 0xBA821F34u;
    static constexpr uint32_t kOrbitalRandomOffset = 0xD1293BACu;
    static constexpr uint32_t kOffsetRandomOffset = 0x348BBBC3u;
    static constexpr uint32_t kRadialRandomOffset = 0xCAB3921Du;

    explicit VelocityModule(MemLabelId label);
    void ResetDefaults() override;

    // One step over [first, end) in groups of four; deltaTime holds the step
    // time of each particle of a group. Refused (the message logged, nothing
    // changed) while x, y and z differ in mode; then the speed modifier, the
    // linear velocity and the orbital family, each only when it can add
    // something.
    void Update(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t first, size_t end, const float deltaTime[4]) const;

    // The closed form for particles created at their final state: the
    // linear velocity integrated over each particle's age into `position`,
    // its current value into `animatedVelocity` (ApplyIntegratedVelocity).
    void UpdateProcedural(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, ParticleSystemParticles& particles) const;

    // Whether the orbital family runs: a non-zero scalar of an orbital speed
    // or of `radial`, or `orbitalX` in a random state.
    bool UsesOrbital() const;
    // The closed form can stand for this module: disabled, or linear curves
    // that have a closed form and no orbital or radial scalar.
    bool CanSimulateProcedurally() const;

    // The orbital family over [first, end): positions taken through `in`,
    // displacements back through the linear part of `out`. One of 125
    // kernels, indexed once per call by the forms of the orbital group, the
    // offset group and `radial`.
    static void UpdateOrbital(const MinMaxCurve& orbitalX, const MinMaxCurve& orbitalY, const MinMaxCurve& orbitalZ, const MinMaxCurve& offsetX,
                              const MinMaxCurve& offsetY, const MinMaxCurve& offsetZ, const MinMaxCurve& radial, ParticleSystemParticles& particles,
                              size_t first, size_t end, const ParticlePositionMatrix& out, const ParticlePositionMatrix& in, const float deltaTime[4]);
    // The kernel UpdateOrbital picks: orbital form * 25 + offset form * 5 +
    // radial form (MinMaxCurveForm values).
    static int SelectOrbitalKernel(const MinMaxCurve& orbitalX, const MinMaxCurve& orbitalY, const MinMaxCurve& orbitalZ, const MinMaxCurve& offsetX,
                                   const MinMaxCurve& offsetY, const MinMaxCurve& offsetZ, const MinMaxCurve& radial);

    static const char* GetTypeString() { return "VelocityModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, x, "x");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, z, "z");
        TransferMinMaxCurve(transfer, orbitalX, "orbitalX");
        TransferMinMaxCurve(transfer, orbitalY, "orbitalY");
        TransferMinMaxCurve(transfer, orbitalZ, "orbitalZ");
        TransferMinMaxCurve(transfer, orbitalOffsetX, "orbitalOffsetX");
        TransferMinMaxCurve(transfer, orbitalOffsetY, "orbitalOffsetY");
        TransferMinMaxCurve(transfer, orbitalOffsetZ, "orbitalOffsetZ");
        TransferMinMaxCurve(transfer, radial, "radial");
        TransferMinMaxCurve(transfer, speedModifier, "speedModifier");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve orbitalX;
    MinMaxCurve orbitalY;
    MinMaxCurve orbitalZ;
    MinMaxCurve orbitalOffsetX;
    MinMaxCurve orbitalOffsetY;
    MinMaxCurve orbitalOffsetZ;
    MinMaxCurve radial;
    MinMaxCurve speedModifier;
    bool inWorldSpace;

private:
    // The integrated kernels (VelocityIntegratedKernels.cpp).
    void ApplyIntegratedVelocity(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state,
                                 ParticleSystemParticles& particles) const;
};
