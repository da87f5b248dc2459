#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;

// `m_Mode`: which emitter velocity the share applies to.
enum InheritVelocityMode : int32_t
{
    kInheritVelocityInitial = 0, // the emitter's velocity at each particle's birth
    kInheritVelocityCurrent = 1, // the emitter's velocity of the step
};

// Inherit velocity: particles of a world-space system follow their emitter
// by a share (`m_Curve` over the normalized age) of its velocity, added to
// `animatedVelocity`. A constant or two-constant share in the initial mode is
// given once at birth by the particle creation, which reads these settings.
class InheritVelocityModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kRandomOffset = 3401255u;

    explicit InheritVelocityModule(MemLabelId label);
    void ResetDefaults() override;

    // Over [first, end) in groups of four; nothing outside world space, in
    // the initial mode with a share settled at birth, or in the initial mode
    // without the storage's inherited emitter velocity.
    void Update(const ParticleSystemReadOnlyState& readOnlyState, const ParticleSystemState& state, ParticleSystemParticles& particles,
                size_t first, size_t end) const;

    // The main module's "inheritVelocity" of version-1 data: a share above 0
    // enables the module in the initial mode with that constant share; 0 or
    // below leaves the settings as read.
    void SetLegacyInheritVelocity(float share);

    static const char* GetTypeString() { return "InheritVelocityModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        TransferInt(transfer, m_Mode, "m_Mode", IntClamp::kZeroToOne);
        TransferMinMaxCurve(transfer, m_Curve, "m_Curve", MinMaxCurveClamp::kSigned);
    }

    int32_t m_Mode;
    MinMaxCurve m_Curve;
};
