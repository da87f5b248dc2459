/*
 * Reads and writes a particle system's settings and modules through one templated routine shared
 * by the transfer kinds. After a load it derives state from what was read: whether the closed form
 * applies, whether the transform must be refreshed, and the conversions for old versions. Those
 * steps depend on the settings and modules being complete, so they run last. The eligibility check
 * is a chain of refusals over the same data, and it also picks the culling mode for old data.
 */
#include <limits>
#include <type_traits>

#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/Serialize/SafeReader.h"

// The stored form: the component base, the settings inline under the
// component's own version, then each module as a field named by its class.
// The trail module is stored after the lights module although it is
// declared before the trigger module.

namespace
{
template <class TransferFunction, class Module> void TransferModule(TransferFunction& transfer, Module& module)
{
    transfer.Transfer(module, Module::GetTypeString());
}

// The order of these calls is the stored order, which a plain binary read relies on: moving a line
// makes existing binary data read into the wrong modules.
template <class TransferFunction> void TransferModules(TransferFunction& transfer, ParticleSystemModules& modules)
{
    TransferModule(transfer, modules.initial);
    TransferModule(transfer, modules.shape);
    TransferModule(transfer, modules.emission);
    TransferModule(transfer, modules.size);
    TransferModule(transfer, modules.rotation);
    TransferModule(transfer, modules.color);
    TransferModule(transfer, modules.uv);
    TransferModule(transfer, modules.velocity);
    TransferModule(transfer, modules.inheritVelocity);
    TransferModule(transfer, modules.force);
    TransferModule(transfer, modules.externalForces);
    TransferModule(transfer, modules.clampVelocity);
    TransferModule(transfer, modules.noise);
    TransferModule(transfer, modules.sizeBySpeed);
    TransferModule(transfer, modules.rotationBySpeed);
    TransferModule(transfer, modules.colorBySpeed);
    TransferModule(transfer, modules.collision);
    TransferModule(transfer, modules.trigger);
    TransferModule(transfer, modules.sub);
    TransferModule(transfer, modules.lights);
    TransferModule(transfer, modules.trails);
    TransferModule(transfer, modules.customData);
}

// Shape types whose arc must be read in the random mode for the closed form,
// and the one whose radius must.
bool ShapeArcNeedsRandomMode(int32_t type)
{
    return type == 4 || type == 8 || type == 10 || type == 17;
}
constexpr int32_t kShapeTypeWithRadiusWalk = 12;
} // namespace

template <class TransferFunction> void ParticleSystem::Transfer(TransferFunction& transfer)
{
    constexpr bool kIsTypeConverting = std::is_same_v<TransferFunction, SafeReader>;
    // Building a type tree also walks the fields but loads no values, so it is kept out of the
    // steps after a load.
    constexpr bool kIsLoading = TransferFunction::kIsReading && !TransferFunction::kIsBuildingTypeTree;
    // The old values are taken before the transfer overwrites them, so the code after a load can
    // tell what changed.
    const int32_t spaceBefore = m_ReadOnlyState->moveWithTransform;
    const int32_t scalingBefore = m_ReadOnlyState->scalingMode;
    const int32_t cullingBefore = m_ReadOnlyState->cullingMode;

    Super::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    bool storedAtMost1 = false;
    bool storedAtMost5 = false;
    if constexpr (kIsTypeConverting)
    {
        // Asked here, while the reader stands at the component itself, since the nested transfers
        // below may set versions of their own.
        storedAtMost1 = transfer.IsStoredVersionAtMost(1);
        storedAtMost5 = transfer.IsStoredVersionAtMost(5);
    }
    m_ReadOnlyState->Transfer(transfer);
    TransferModules(transfer, *m_Modules);

    if constexpr (kIsLoading)
    {
        ParticleSystemState& state = *m_State;
        // Must follow the module transfer, because it reads the modules just loaded. The culling
        // conversion below uses the same answer.
        const bool eligible = ComputeProceduralEligibility();
        state.supportsProcedural = eligible;
        if (m_ReadOnlyState->moveWithTransform != spaceBefore || m_ReadOnlyState->scalingMode != scalingBefore)
            state.transformChanged = true;
        if constexpr (kIsTypeConverting)
        {
            // Version 1 kept the inherited velocity share in the main module. It has to move
            // before the field is cleared below.
            if (storedAtMost1)
                m_Modules->inheritVelocity.SetLegacyInheritVelocity(m_Modules->initial.legacyInheritVelocity);
            // Versions up to 5 get their culling mode from eligibility: pause and catch up with a
            // closed form, otherwise simulate always.
            if (storedAtMost5)
                m_ReadOnlyState->cullingMode = eligible ? kParticleCullingPauseAndCatchUp : kParticleCullingAlwaysSimulate;
        }
        // Cleared on every load, so a share from old data is not left behind in the main module.
        m_Modules->initial.legacyInheritVelocity = 0.0f;
        // Compared after the conversion above, which can itself switch the mode to simulating
        // always.
        if (cullingBefore != kParticleCullingAlwaysSimulate && m_ReadOnlyState->cullingMode == kParticleCullingAlwaysSimulate)
            ResumeAfterCulling();
    }
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(ParticleSystem)
VELTO_IMPLEMENT_OBJECT_JSON_READ(ParticleSystem)

bool ParticleSystem::ComputeProceduralEligibility() const
{
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    const ParticleSystemModules& modules = *m_Modules;
    if (settings.moveWithTransform != kParticleSpaceLocal || settings.stopAction != kParticleStopActionNone)
        return false;
    // Looks at the distance rate's scalar whether or not the emission module is enabled.
    if (modules.emission.GetData().rateOverDistance.scalar != 0.0f)
        return false;
    if (modules.externalForces.enabled || modules.clampVelocity.enabled || modules.rotationBySpeed.enabled || modules.collision.enabled ||
        modules.trigger.enabled || modules.sub.enabled || modules.noise.enabled)
        return false;
    if (modules.trails.enabled && modules.trails.mode == 0)
        return false;
    // Gravity must be a plain constant, and an infinite lifetime has no end to compute with.
    if (modules.initial.enabled &&
        (modules.initial.gravityModifier.minMaxState != kMinMaxCurveScalar || modules.initial.startLifetime.scalar == std::numeric_limits<float>::infinity()))
        return false;
    if (modules.shape.enabled)
    {
        const int32_t type = modules.shape.type;
        // Mode 0 is the random mode; the other arc modes rule the closed form out for these shape
        // types.
        if (ShapeArcNeedsRandomMode(type) && modules.shape.arc.mode != 0)
            return false;
        if (type == kShapeTypeWithRadiusWalk && modules.shape.radius.mode != 0)
            return false;
    }
    if (modules.rotation.enabled)
    {
        if (!modules.rotation.curve.SupportsClosedForm())
            return false;
        // The x and y curves matter only with separate axes; the main curve was tested above in
        // either case.
        if (modules.rotation.separateAxes && (!modules.rotation.x.SupportsClosedForm() || !modules.rotation.y.SupportsClosedForm()))
            return false;
    }
    return modules.velocity.CanSimulateProcedurally() && modules.force.CanSimulateProcedurally();
}
