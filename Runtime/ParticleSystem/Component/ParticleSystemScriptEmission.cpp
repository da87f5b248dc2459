// Emission from scripts: particles with the system's own start values, with
// start values a script gives, or one particle given completely. Every call
// starts a stopped system for external emission, so that what is emitted is
// simulated while the system itself emits nothing.

#include <algorithm>
#include <cstring>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Shape/ShapeEmission.h"

namespace
{
// Gives the first slot of the group of four that holds slot n: 10 gives 8, and 8 stays 8. Sizes
// are updated from such a boundary.
size_t RoundDownToFour(size_t n)
{
    return n / 4 * 4;
}

float MaxComponent(const Vector3f& v)
{
    return std::max(v.x, std::max(v.y, v.z));
}

// The particle channels a record needs beyond the modules' own.
void EnsureRecordChannels(ParticleSystemParticles& particles, ParticleSystemState& state, const ScriptParticleRecord& record, bool rotation3D,
                          bool size3D)
{
    // A zero vector asks for no channel, and a channel that exists is not added again.
    if (record.angularVelocity != Vector3f::zero && !particles.usesAngularVelocity)
        particles.AddAngularVelocity();
    if (rotation3D)
    {
        // Set even if the channel is already there, so the state records that emitted particles
        // need it.
        state.forceRotation3D = true;
        if (!particles.uses3DRotation)
            particles.Add3DRotation();
    }
    if (size3D)
    {
        state.forceSize3D = true;
        if (!particles.uses3DSize)
            particles.Add3DSize();
    }
    if (record.axisOfRotation != Vector3f::zero && !particles.usesAxisOfRotation)
        particles.AddAxisOfRotation();
}
} // namespace

// Emits through EmitBatch, as the system's own emission with a step of zero. A count of zero or
// less returns before the system is started.
void ParticleSystem::Emit(int32_t count)
{
    if (count <= 0)
        return;
    SyncJobs(true);
    StartForExternalEmission();
    EnsureRequiredChannels();
    ParticleSystemState& state = *m_State;
    ParticleSystemModules& modules = *m_Modules;

    // The particles appear where the emitter is now; the frame of the last
    // update is kept for the update to come.
    const Matrix4x4f localToWorld = state.localToWorld;
    const Matrix4x4f worldToLocal = state.worldToLocal;
    const Matrix3x3f localRotation = state.localRotationMatrix;
    const Vector3f shapeScale = state.shapeScale;
    const Vector3f emitterScale = state.emitterScale;
    // Overwrites the five values saved above. The mesh data is acquired after it, since that takes
    // the refreshed matrix.
    RefreshEmitterMatrices();
    if (modules.shape.enabled)
        modules.shape.AcquireMeshData(this, state.worldToLocal);

    // Lives on the stack, as this record is used up within the call and goes to no job.
    ParticleSystemUpdateData data(this, *m_ReadOnlyState, state, 0.0f);
    data.gameObject = GetGameObjectPtr();
    // Taken before EmitBatch adds particles. With 10 particles before the call, sizes are updated
    // from slot 8, so the group shared by old and new particles is done as a whole. The end is
    // read afterwards, as fewer particles than asked for may have been added.
    const size_t firstGroup = RoundDownToFour(m_Particles->GetParticleCount());
    EmitBatch(data, 0, static_cast<size_t>(count), state.time, 0.0f, 0.0f);
    if (!NeedsPerStepSizes())
        UpdateParticleSizes(firstGroup, m_Particles->GetParticleCount());

    state.localToWorld = localToWorld;
    state.worldToLocal = worldToLocal;
    state.localRotationMatrix = localRotation;
    state.shapeScale = shapeScale;
    state.emitterScale = emitterScale;
    if (modules.shape.enabled)
        modules.shape.ReleaseMeshData();
}

// Builds the particles in layers: the system's own start values, then the fields the script has
// set, then the shape's placement, and last the channels a script record does not cover. The order
// matters, as each layer writes over the one before.
void ParticleSystem::EmitParticlesExternal(const ParticleSystemEmitParams& params, int32_t count)
{
    if (count <= 0)
        return;
    SyncJobs(true);
    ParticleSystemState& state = *m_State;
    ParticleSystemModules& modules = *m_Modules;
    ParticleSystemParticles& particles = *m_Particles;
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    ScriptParticleRecord given;
    // The script's particle is taken over byte by byte, so its layout must match
    // ScriptParticleRecord exactly.
    std::memcpy(&given, params.particle, sizeof(given));

    state.invalidateProcedural = true;
    StartForExternalEmission();
    EnsureRequiredChannels();
    RefreshEmitterMatrices();
    // A turn about z alone needs no extra channels: (0, 0, 90) stays with the simple rotation,
    // while (10, 0, 0) asks for the 3D one. In the same way, a size of (2, 2, 2) is uniform and
    // (1, 1, 2) is not.
    const bool rotation3D = params.rotationSet && (given.rotation.x != 0.0f || given.rotation.y != 0.0f);
    const bool spin3D = params.angularVelocitySet && (given.angularVelocity.x != 0.0f || given.angularVelocity.y != 0.0f);
    const bool size3D = params.startSizeSet && !(given.size.x == given.size.y && given.size.x == given.size.z);
    // A copy with the unset fields zeroed, so that a leftover value in a field the script did not
    // set adds no channel.
    ScriptParticleRecord channels = given;
    if (!params.angularVelocitySet)
        channels.angularVelocity = Vector3f::zero;
    if (!params.axisOfRotationSet)
        channels.axisOfRotation = Vector3f::zero;
    EnsureRecordChannels(particles, state, channels, rotation3D || spin3D, size3D);

    size_t granted = static_cast<size_t>(count);
    size_t oldCount = 0;
    // May lower the granted number, down to zero when there is no room; from here on it replaces
    // the count asked for.
    const size_t first = ReserveSlots(granted, oldCount);
    if (granted == 0)
        return;
    // The particle count now includes padding, so there can be more slots than granted particles.
    // The arrays below are sized for all of them.
    const size_t paddedEnd = particles.GetParticleCount();
    const size_t slots = paddedEnd - first;

    // The system's own start values first, at the emitter along its axis
    // (the identity frame in local space), at the current cycle time.
    const bool local = settings.moveWithTransform == kParticleSpaceLocal;
    const bool world = settings.moveWithTransform == kParticleSpaceWorld;
    const Matrix4x4f& emitterMatrix = local ? Matrix4x4f::identity : state.emitterMatrix;
    // The cycle time as a fraction: 2 seconds into a 5 second cycle gives 0.4. A length of zero
    // gives 0 instead of a division by zero.
    const float birthTime = settings.lengthInSec > 0.0f ? state.time / settings.lengthInSec : 0.0f;
    dynamic_array<float> times(kMemTempAlloc);
    times.resize_initialized(slots, birthTime);
    const Vector3f origin = emitterMatrix.GetPosition();
    const Vector3f axis(emitterMatrix.m_Data[8], emitterMatrix.m_Data[9], emitterMatrix.m_Data[10]);
    modules.initial.InitializeRange(particles, origin, axis, first, paddedEnd, times.data());

    // The given fields over them; padding slots copy the first record.
    dynamic_array<ScriptParticleRecord> records(kMemTempAlloc);
    records.resize_uninitialized(slots);
    // Read out, changed and written back, so that fields the script leaves unset keep the values
    // just initialized.
    particles.CopyToScriptParticles(records.data(), slots, first);
    const Vector3f inherited = world ? state.emitterVelocity : Vector3f::zero;
    for (size_t j = 0; j < slots; ++j)
    {
        ScriptParticleRecord& r = records[j < granted ? j : 0];
        // The first record is complete by now, as it was handled first and at least one particle
        // was granted.
        if (j >= granted)
        {
            records[j] = records[0];
            continue;
        }
        if (params.positionSet)
            r.position = given.position;
        if (params.velocitySet)
            r.velocity = given.velocity;
        if (params.axisOfRotationSet)
            r.axisOfRotation = given.axisOfRotation;
        if (params.rotationSet)
            r.rotation = given.rotation;
        if (params.angularVelocitySet)
            r.angularVelocity = given.angularVelocity;
        if (params.startSizeSet)
            r.size = given.size;
        if (params.startColorSet)
            r.color = given.color;
        if (params.randomSeedSet)
            r.randomSeed = given.randomSeed;
        if (params.startLifetimeSet)
        {
            r.startLifetime = given.startLifetime;
            r.remainingLifetime = given.remainingLifetime;
        }
        // Applies to given and own lifetimes alike: a remaining lifetime of 8 with a start
        // lifetime of 5 becomes 5.
        r.remainingLifetime = std::min(r.remainingLifetime, r.startLifetime);
        r.inheritedEmitterVelocity = inherited;
        state.maxSizeSeen = std::max(state.maxSizeSeen, MaxComponent(r.size));
    }
    particles.CopyFromScriptParticles(records.data(), slots, first);

    // The shape around the position, from a generator seeded afresh.
    if ((!params.positionSet || params.applyShapeToPosition) && modules.shape.enabled)
    {
        modules.shape.ResetSeed(settings.randomSeed);
        modules.shape.AcquireMeshData(this, state.worldToLocal);
        EmissionTiming timing;
        modules.shape.PlaceEmittedParticles(settings, state, particles, timing, emitterMatrix, first, !params.axisOfRotationSet,
                                            static_cast<uint32_t>(granted));
        modules.shape.ReleaseMeshData();
        // Written once more, padding included, so that the given velocity stands whatever the
        // shape's placement made of it.
        if (params.velocitySet)
            for (size_t slot = first; slot < paddedEnd; ++slot)
            {
                particles.velocity.x[slot] = given.velocity.x;
                particles.velocity.y[slot] = given.velocity.y;
                particles.velocity.z[slot] = given.velocity.z;
            }
    }
    if (modules.lights.enabled && particles.usesLightBits)
        modules.lights.SelectParticles(particles, first, granted);
    // Keeps a new particle from continuing the trail left in its slot by an earlier one. The
    // history may have fewer slots than there are particles, hence the second bound.
    if (modules.trails.enabled && modules.trails.mode == 0 && particles.usesTrailHistory)
        for (size_t slot = first; slot < paddedEnd && slot < particles.trailHistory.slotCount; ++slot)
            particles.trailHistory.ClearSlot(slot);
    // The slots may hold values of earlier particles, so new ones start at zero in each custom
    // data stream in use.
    for (int stream = 0; stream < 2; ++stream)
        if (particles.usesCustomData[stream])
            for (int component = 0; component < 4; ++component)
                std::fill(particles.customData[stream][component].data() + first, particles.customData[stream][component].data() + paddedEnd, 0.0f);

    ApplyStartSpeedAndInheritVelocity(first, paddedEnd, state.emitterVelocity, times.data(), !params.velocitySet, world);
    UpdateParticleSizes(first, paddedEnd);
    // A negative maximum is raised to 0 before the cast, which would otherwise turn it into a huge
    // limit.
    FinishBatch(first, oldCount, granted, static_cast<size_t>(std::max(modules.initial.maxNumParticles, 0)));
    if (!IsPlaying())
        UpdateBounds();
}

// Emits one particle exactly as described: no start values of the system and no shape are applied.
// Only the remaining lifetime is capped and the inherited velocity replaced.
void ParticleSystem::EmitParticleRecord(const ScriptParticleRecord& particle)
{
    SyncJobs(true);
    ParticleSystemState& state = *m_State;
    ParticleSystemParticles& particles = *m_Particles;
    ScriptParticleRecord record = particle;
    state.invalidateProcedural = true;
    record.remainingLifetime = std::min(record.remainingLifetime, record.startLifetime);
    state.maxSizeSeen = std::max(state.maxSizeSeen, MaxComponent(record.size));
    // Written as a negation so that a remaining lifetime that is not a number is turned away too.
    // Such a particle neither starts the system nor takes a slot.
    if (!(record.remainingLifetime > 0.0f))
        return;
    StartForExternalEmission();
    EnsureRequiredChannels();
    EnsureRecordChannels(particles, state, record, (record.flags & kScriptParticleUses3DRotation) != 0,
                         (record.flags & kScriptParticleUses3DSize) != 0);

    size_t granted = 1;
    size_t oldCount = 0;
    const size_t first = ReserveSlots(granted, oldCount);
    if (granted == 0)
        return;
    // Replaces whatever the script's record holds here; outside world space there is nothing to
    // inherit.
    record.inheritedEmitterVelocity = m_ReadOnlyState->moveWithTransform == kParticleSpaceWorld ? state.emitterVelocity : Vector3f::zero;
    const size_t paddedEnd = particles.GetParticleCount();
    // The padding slots get the same particle, so none is left with old contents.
    for (size_t slot = first; slot < paddedEnd; ++slot)
        particles.CopyFromScriptParticles(&record, 1, slot);
    FinishBatch(first, oldCount, 1, static_cast<size_t>(std::max(m_Modules->initial.maxNumParticles, 0)));
    // The minus one finds the last group even when the count is a multiple of four: 12 gives 8, so
    // slots 8 to 11 are updated, while rounding 12 itself would give an empty range.
    const size_t group = RoundDownToFour(particles.GetParticleCount() - 1);
    UpdateParticleSizes(group, particles.GetParticleCount());
    if (!IsPlaying())
        UpdateBounds();
}
