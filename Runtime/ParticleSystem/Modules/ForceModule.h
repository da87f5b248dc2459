#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Random.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;

// Force over lifetime: an acceleration per axis over the normalized age, in
// the module's space, added to `velocity` for good. Random settings are fixed
// per particle (from its seed), or with `randomizePerFrame` drawn anew each
// step from the module's own generator.
class ForceModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kRandomOffset = 0x12460F3Bu;

    explicit ForceModule(MemLabelId label);
    void ResetDefaults() override;

    // Generator lane k from randomSeed + 367k; at activation and restart.
    void SeedRandom(const ParticleSystemReadOnlyState& readOnlyState);

    // velocity += (M F) dt over [first, end) in groups of four, dt per lane;
    // with randomizePerFrame three draws of `random` per group whatever the
    // curves' form.
    void Update(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t first, size_t end, const float deltaTime[4]);
    // The closed form over all particles: velocity += M L (integral of F over
    // the age), position += M L^2 (its double integral), L the lifetime.
    void UpdateProcedural(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, ParticleSystemParticles& particles) const;
    // The box the force can move a particle by within `time` seconds: the
    // double-integral ranges times time squared; a world-space force's box
    // taken through the matrix without its translation.
    MinMaxAABB GetDisplacementBounds(float time, const Matrix4x4f& matrix) const;
    // Disabled, or per-particle randoms and curves with a closed form.
    bool CanSimulateProcedurally() const;

    static const char* GetTypeString() { return "ForceModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferMinMaxCurve(transfer, x, "x");
        TransferMinMaxCurve(transfer, y, "y");
        TransferMinMaxCurve(transfer, z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    bool randomizePerFrame;
    // Run time, never saved.
    Rand4 random;
};
