// Firing one sub-emitter for one parent particle: the probability gate, where
// and how fast the new particles start, how many, what they inherit, and the
// hand-over to the child's emission. Runs inside the parent's update job; the
// child's job waits for it.

#include <algorithm>
#include <cmath>

#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemSubEmitters.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Goes into the probability draw together with the parent particle's seed. Neither the record
// index nor the emission state takes part, so two records fired for one particle feed the draw the
// same inputs.
constexpr uint32_t kEmitProbabilityRandomOffset = 0x5AA47F98u;
} // namespace

// Adds the animated velocity to the particle's own, then converts both results unless particles
// are stored in world space. A particle at local (1, 0, 0) of an emitter at (10, 0, 0) gives (11,
// 0, 0).
void SubEmitters::GetEmitPosition(Vector3f& position, Vector3f& velocity, const ScriptParticleRecord& particle,
                                  const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state)
{
    position = particle.position;
    velocity = particle.velocity + particle.animatedVelocity;
    // Local and custom space both take this path. The position goes through as a point and the
    // velocity as a vector, so the emitter's translation shifts the first but not the second.
    if (settings.moveWithTransform != kParticleSpaceWorld)
    {
        position = state.localToWorld.MultiplyPoint3(position);
        velocity = state.localToWorld.MultiplyVector3(velocity);
    }
}

// Each set bit overwrites its own part of the request; a clear bit leaves what the request already
// holds, so the caller must put its defaults in first.
void SubEmitters::ApplyInheritedProperties(ParticleSubEmitterRequest& request, int32_t properties, const ScriptParticleRecord& particle,
                                           const ParticleSystem& parent, float t4)
{
    const ParticleSystemModules& modules = parent.GetModules();
    const Vector3f totalVelocity = particle.velocity + particle.animatedVelocity;
    if ((properties & kSubEmitterInheritColor) != 0)
    {
        // The colour the parent shows, its colour modules included.
        ColorRGBA32 color = particle.color;
        // The speed module works on the colour the lifetime module produced, so the order of the
        // two calls matters for the result.
        if (modules.color.enabled)
            modules.color.ApplyToParticle(particle.startLifetime, particle.remainingLifetime, particle.randomSeed, color);
        if (modules.colorBySpeed.enabled)
            modules.colorBySpeed.ApplyToParticle(totalVelocity, particle.randomSeed, color);
        request.inherited.color = color;
    }
    if ((properties & kSubEmitterInheritSize) != 0)
    {
        // The size the parent shows; one size for all axes without 3D sizes.
        const bool allAxes = (particle.flags & kScriptParticleUses3DSize) != 0;
        float sizes[3] = {particle.size.x, particle.size.y, particle.size.z};
        if (modules.size.enabled)
            modules.size.ApplyToParticle(particle.startLifetime, particle.remainingLifetime, particle.randomSeed, allAxes, sizes);
        if (modules.sizeBySpeed.enabled)
            modules.sizeBySpeed.ApplyToParticle(totalVelocity, particle.randomSeed, allAxes, sizes);
        // Without 3D sizes y and z are discarded and x is repeated: sizes 2, 3, 4 with factors 2
        // and 3 give 12 on each axis.
        request.inherited.sizeScale = allAxes ? Vector3f(sizes[0], sizes[1], sizes[2]) : Vector3f(sizes[0], sizes[0], sizes[0]);
    }
    if ((properties & kSubEmitterInheritRotation) != 0)
    {
        // The axis is written twice: among the inherited values and on the request itself, where
        // it replaces the default z axis that Fire sets beforehand.
        request.inherited.rotationOffset = particle.rotation;
        request.inherited.axisOfRotation = particle.axisOfRotation;
        request.axisOfRotation = particle.axisOfRotation;
    }
    if ((properties & kSubEmitterInheritLifetime) != 0)
        request.inherited.lifetimeScale = particle.remainingLifetime;
    if ((properties & kSubEmitterInheritDuration) != 0)
        request.inherited.time = t4;
}

// Checks the record, draws the probability, copies the parent particle, counts, and hands over at
// most two batches, one for distance and one for time. The caller's emission state is passed to
// the counting calls by name, so a birth record can carry it from step to step.
void SubEmitters::Fire(ParticleSystemEmissionState& emission, ParticleSystemUpdateData& data, ParticleSystemParticles& particles, int kind, int index,
                       size_t particle, float t1, float t2, float t3, float t4, float t5)
{
    // The kind is tested before it is used to look up the record count; the short-circuit order
    // keeps a bad kind away from the lookup.
    if (kind < 0 || kind >= kParticleSubEmitterTypeCount || index < 0 || index >= data.GetSubEmitterCount(kind))
        return;
    const ParticleSubEmitterRecord& record = data.GetSubEmitters(kind)[index];
    // A record pointing back at its own system is skipped, or the job would emit into the storage
    // it is updating. Probability 0 must end here, because the test below lets a draw of exactly 0
    // through.
    if (record.system == nullptr || record.system == data.system || record.emitProbability == 0.0f)
        return;
    // A draw equal to the probability still fires: at 0.25 a draw of 0.25 passes and 0.26 returns.
    if (RandomFromSeed(particles.randomSeed[particle], kEmitProbabilityRandomOffset) > record.emitProbability)
        return;

    ScriptParticleRecord parent;
    particles.CopyToScriptParticles(&parent, 1, particle);
    // Storage without 3D sizes gives the copy a uniform size taken from x; the axis below gets z
    // as its default in the same way.
    if (!particles.uses3DSize)
        parent.size = Vector3f(parent.size.x, parent.size.x, parent.size.x);
    if (!particles.usesAxisOfRotation)
        parent.axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    Vector3f position, velocity;
    GetEmitPosition(position, velocity, parent, data.readOnlyState, data.state);

    ParticleSystem& child = *record.system;
    const ParticleSystemEmissionData& childEmission = child.GetModules().emission.GetData();
    uint64_t distanceCount = 0;
    uint64_t timeCount = 0;
    uint64_t spreadCount = 0;
    // Snapshot for the distance batch. It is taken again after the distance count and before the
    // time count, so whatever the time count changes in the caller's state does not reach that
    // batch.
    ParticleSystemEmissionState distanceState = emission;
    // Births count over distance and over time. Other kinds take the child's first burst alone,
    // with a negative count raised to 0 before the unsigned cast would make it huge.
    if (kind == kParticleSubEmitterBirth)
    {
        distanceCount = EmissionModule::CountOverDistance(emission, childEmission, velocity, t2, t2 - t1, t5);
        distanceState = emission;
        timeCount = EmissionModule::CountOverTime(emission, childEmission, t1, t2, t5, spreadCount);
    }
    else if (childEmission.burstCount > 0)
        timeCount = static_cast<uint64_t>(std::max(EmissionModule::CountBurst(emission, childEmission.bursts[0], t4), 0));
    if (distanceCount == 0 && timeCount == 0)
        return;

    ParticleSubEmitterRequest request;
    // Set before the inherited properties are applied, since the rotation bit replaces it.
    request.axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    if (record.properties != 0)
        ApplyInheritedProperties(request, record.properties, parent, *data.system, t4);
    request.position = position;
    request.velocity = velocity;
    request.parentRandomSeed = parent.randomSeed;
    request.stepLength = t2 - t1;
    request.startTime = t3;
    request.endTime = t4;
    // The parent's time still to be simulated, which the new particles have to catch up on.
    request.remainingTime = data.state.accumulatedDt;
    if (distanceCount != 0)
    {
        // The same request serves both batches; state, count and spread are rewritten for the
        // second. Here the whole count is spread over the step.
        request.emissionState = &distanceState;
        request.count = static_cast<size_t>(distanceCount);
        request.spreadCount = static_cast<size_t>(distanceCount);
        child.EmitSubEmitterParticles(record.updateData, request);
    }
    if (timeCount != 0)
    {
        request.emissionState = &emission;
        request.count = static_cast<size_t>(timeCount);
        // Birth particles are spread over the step up to the batch size; for other kinds 0 makes
        // them start together.
        request.spreadCount = kind == kParticleSubEmitterBirth ? static_cast<size_t>(std::min(spreadCount, timeCount)) : 0;
        child.EmitSubEmitterParticles(record.updateData, request);
    }
}

// Fires each death record with a state of its own, seeded from the particle and one word of the
// system's generator, so the system's emission state is read but not advanced. The window is empty
// and the normalized time is 1, the end of life.
void SubEmitters::FireDeath(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t index)
{
    const int deaths = data.GetSubEmitterCount(kSubEmitterDeath);
    const uint32_t seedOffset = data.state.emissionState.random.GetState().x;
    for (int i = 0; i < deaths; ++i)
    {
        ParticleSystemEmissionState emission;
        // The unsigned sum may wrap. Each record starts from the same seed, whatever its index.
        emission.Reset(particles.randomSeed[index] + seedOffset);
        Fire(emission, data, particles, kSubEmitterDeath, i, index, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    }
}

void SubEmitters::FireCallback(void* userData, ParticleSystemEmissionState& emission, ParticleSystemUpdateData& data, ParticleSystemParticles& particles,
                               int kind, int index, size_t particle, float t1, float t2, float t3, float t4, float t5)
{
    (void)userData;
    Fire(emission, data, particles, kind, index, particle, t1, t2, t3, t4, t5);
}

// The user data must be the update data of the running step; the cast checks nothing.
void SubEmitters::FireDeathCallback(void* userData, ParticleSystemParticles& particles, size_t index)
{
    FireDeath(*static_cast<ParticleSystemUpdateData*>(userData), particles, index);
}
