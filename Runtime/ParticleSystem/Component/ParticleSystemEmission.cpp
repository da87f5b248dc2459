// New particles: the slots a batch takes, their start values, placement and
// first partial step, and the finish that closes the gap and recycles the
// ring buffer; the modules' two phases of a step and the optional channels
// they need.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Goes in with the particle seeds when the start speed is drawn, so a seed gives the same draw
// each time; the inherited share uses an offset of its own, which keeps the two draws apart.
constexpr uint32_t kStartSpeedRandomOffset = 0x96aa4de3u;

// Slots are handled four at a time, so batches start and end on multiples of four: 0 stays 0, 5
// becomes 8, 8 stays 8.
size_t RoundUpToFour(size_t n)
{
    return (n + 3) / 4 * 4;
}

// The particles' box taken into world space (nothing measured yet: an empty
// box at the frame's origin).
AABB WorldBounds(const ParticleSystemState& state)
{
    // Written as a negated comparison so that a NaN bound also takes this branch, not just a
    // minimum above the maximum.
    if (!(state.boundsMin.x <= state.boundsMax.x))
        return AABB(state.localToWorld.GetPosition(), Vector3f::zero);
    MinMaxAABB box;
    // The three low bits of the index choose minimum or maximum per axis: corner 5 (binary 101) is
    // max x, min y, max z. All eight corners are needed because a rotated frame can turn any of
    // them into a world extreme.
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f p((corner & 1) ? state.boundsMax.x : state.boundsMin.x, (corner & 2) ? state.boundsMax.y : state.boundsMin.y,
                         (corner & 4) ? state.boundsMax.z : state.boundsMin.z);
        box.Encapsulate(state.localToWorld.MultiplyPoint3(p));
    }
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

// True for the forms whose value varies along the curve's time axis. For the two constant forms
// one evaluation at birth is enough, which is what decides whether the emitter velocity has to be
// stored per particle.
bool IsCurveForm(MinMaxCurveForm form)
{
    return form != kMinMaxCurveFormConstant && form != kMinMaxCurveFormRandomConstants;
}
} // namespace

// ---------------------------------------------------------------------------
// The two module phases of a step

void ParticleSystem::UpdateModulesBeforeMove(ParticleSystemUpdateData& data, size_t first, size_t end, const float dt[4], bool live)
{
    ParticleSystemModules& modules = *m_Modules;
    ParticleSystemParticles& particles = *m_Particles;
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    ParticleSystemState& state = *m_State;
    // Stands before the empty-range return, so the shape's phases move on even while there are no
    // particles. New batches skip it; otherwise every group of four would advance the phases again
    // within the same step.
    if (live && modules.shape.enabled)
        modules.shape.AdvancePhases(settings, state, dt[0]);
    if (first >= end)
        return;
    const float sign = modules.initial.randomizeRotationDirection;
    const bool spin = modules.rotation.enabled || modules.rotationBySpeed.enabled;
    if (live)
        modules.initial.Update(settings, state, particles, first, end, dt[0], spin);
    else
        // A batch of new particles: each slot over its own part of the step.
        for (size_t slot = first; slot < end; ++slot)
            modules.initial.Update(settings, state, particles, slot, slot + 1, dt[(slot - first) & 3], spin);
    if (modules.externalForces.enabled)
        modules.externalForces.Update(data, particles, first, end, dt, WorldBounds(state));
    // Neither rotation module receives a step length. The turn itself is applied later, where
    // angular velocity is multiplied by the time lived.
    if (modules.rotation.enabled)
        modules.rotation.Update(particles, sign, first, end);
    if (modules.velocity.enabled)
        modules.velocity.Update(settings, state, particles, first, end, dt);
    if (modules.noise.enabled)
        modules.noise.Update(settings, particles, first, end, dt, live, state.time);
    if (modules.inheritVelocity.enabled)
        modules.inheritVelocity.Update(settings, state, particles, first, end);
    if (modules.force.enabled)
        modules.force.Update(settings, state, particles, first, end, dt);
    // Comes after the velocity, noise, inherited velocity and force modules, so the limit is
    // applied once they have all run for this step. Moving it up would let later modules push past
    // it.
    if (modules.clampVelocity.enabled)
        modules.clampVelocity.Update(settings, state, particles, first, end, dt);
    if (modules.rotationBySpeed.enabled)
        modules.rotationBySpeed.Update(particles, sign, first, end);
    if (modules.customData.enabled)
        modules.customData.Update(particles, first, end);
}

// Runs the modules that need the moved positions. Sub-emitters come last, after collision, trigger
// and the size refresh have run.
void ParticleSystem::UpdateModulesAfterMove(ParticleSystemUpdateData& data, size_t first, size_t end, const float dt[4])
{
    ParticleSystemModules& modules = *m_Modules;
    ParticleSystemParticles& particles = *m_Particles;
    // The kill pass between the two phases can shrink the arrays, so the end passed in before the
    // move may lie beyond the last particle: with end 10 and three kills, only slots below 7 are
    // still valid.
    end = std::min(end, particles.GetParticleCount());
    if (first >= end)
    {
        // An empty range still has to clear stale histories when the trails module no longer uses
        // them, because the same check further down is not reached.
        if (!(modules.trails.enabled && modules.trails.mode == 0) && particles.usesTrailHistory)
            ResetTrailHistories(particles.trailHistory);
        return;
    }
    if (modules.collision.enabled)
        modules.collision.Update(data, particles, first, end, dt);
    if (modules.trigger.enabled)
        modules.trigger.Update(data, particles, first, end, dt);
    if (modules.lights.enabled)
    {
        const ParticleSystemRendererServices& renderer = GetParticleSystemRendererServices();
        const bool meshes = renderer.renderMode != nullptr && data.gameObject != nullptr && renderer.renderMode(*data.gameObject) == 4;
        // The colour modules are passed as null when disabled, so the lights module can tell that
        // they contribute nothing.
        modules.lights.Update(data, particles, first, end, modules.color.enabled ? &modules.color : nullptr,
                              modules.colorBySpeed.enabled ? &modules.colorBySpeed : nullptr, meshes);
    }
    if (modules.trails.enabled && modules.trails.mode == 0)
        modules.trails.Update(data, particles, first, end, dt);
    else if (particles.usesTrailHistory)
        ResetTrailHistories(particles.trailHistory);
    if (NeedsPerStepSizes())
        UpdateParticleSizes(first, end);
    if (modules.sub.enabled)
        modules.sub.Update(data, particles, first, end, dt);
}

// Walks the slot count of the history itself, not the particle count, so slots without a living
// particle are cleared as well.
void ParticleSystem::ResetTrailHistories(ParticleTrailHistory& history)
{
    for (uint64_t slot = 0; slot < history.slotCount; ++slot)
        history.ClearSlot(static_cast<size_t>(slot));
}

// One whole step for particles that already exist. The order is fixed: velocities are settled
// first, then particles age, move and die, then the remaining modules see the new positions. The
// kill pass takes no end, so the range should reach the last particle, as it does in the catch-up
// loop for sub-emitters.
void ParticleSystem::UpdateParticles(ParticleSystemUpdateData& data, size_t first, size_t end, size_t* killCounter, float dt)
{
    const float step[4] = {dt, dt, dt, dt};
    UpdateModulesBeforeMove(data, first, end, step, true);
    AgeIntegrateAndKill(first, dt, killCounter);
    UpdateModulesAfterMove(data, first, end, step);
}

// True when an enabled module depends on current particle sizes during a step. Otherwise sizes can
// be refreshed once after a run of steps, which saves work; a caller that steps in a loop must
// then call UpdateParticleSizes itself at the end.
bool ParticleSystem::NeedsPerStepSizes() const
{
    const ParticleSystemModules& modules = *m_Modules;
    return (modules.clampVelocity.enabled && modules.clampVelocity.drag.scalar != 0.0f && modules.clampVelocity.multiplyDragByParticleSize) ||
           modules.collision.enabled || (modules.lights.enabled && modules.lights.sizeAffectsRange) ||
           (modules.trails.enabled && modules.trails.sizeAffectsLifetime) || modules.trigger.enabled;
}

void ParticleSystem::UpdateParticleSizes(size_t first, size_t end)
{
    const ParticleSystemModules& modules = *m_Modules;
    ParticleSystemParticles& particles = *m_Particles;
    end = std::min(end, particles.GetParticleCount());
    // The size channel is added only when the size, size by speed or noise size feature needs it;
    // without it there is nothing to write to.
    if (first >= end || !particles.usesNoiseSize)
        return;
    if (modules.size.enabled)
        modules.size.Update(particles, first, end);
    // The flag tells the module whether an earlier one has already written sizes in this pass. The
    // noise call below does the same for both size modules, so this order and the flags must
    // change together.
    if (modules.sizeBySpeed.enabled)
        modules.sizeBySpeed.Update(particles, first, end, modules.size.enabled);
    if (modules.noise.enabled)
        modules.noise.UpdateSize(particles, modules.size.enabled || modules.sizeBySpeed.enabled, first, end);
}

// ---------------------------------------------------------------------------
// Optional channels

void ParticleSystem::EnsureRequiredChannels()
{
    const ParticleSystemModules& modules = *m_Modules;
    ParticleSystemParticles& particles = *m_Particles;
    const ParticleSystemRendererServices& renderer = GetParticleSystemRendererServices();
    GameObject* gameObject = GetGameObjectPtr();
    const auto streamsIn = [&](int32_t lowest, int32_t highest)
    { return gameObject != nullptr && renderer.hasVertexStreamIn != nullptr && renderer.hasVertexStreamIn(*gameObject, lowest, highest); };

    if (gameObject != nullptr && renderer.renderMode != nullptr && renderer.renderMode(*gameObject) == 4 && !particles.usesAxisOfRotation)
        particles.AddAxisOfRotation();
    const bool rotation3D = modules.initial.rotation3D || (modules.shape.enabled && modules.shape.alignToDirection) ||
                            (modules.rotation.enabled && modules.rotation.separateAxes) ||
                            (modules.rotationBySpeed.enabled && modules.rotationBySpeed.separateAxes) || m_State->forceRotation3D;
    if (rotation3D && !particles.uses3DRotation)
        particles.Add3DRotation();
    if ((modules.rotation.enabled || modules.rotationBySpeed.enabled) && !particles.usesAngularVelocity)
        particles.AddAngularVelocity();
    const bool size3D = modules.initial.size3D || (modules.size.enabled && modules.size.separateAxes) ||
                        (modules.sizeBySpeed.enabled && modules.sizeBySpeed.separateAxes) || m_State->forceSize3D;
    if (size3D && !particles.uses3DSize)
        particles.Add3DSize();
    // A curve share changes after birth, so the emitter's velocity at birth must be kept per
    // particle. With a constant share the product is added to the velocity once, and no channel is
    // needed.
    if (modules.inheritVelocity.enabled && modules.inheritVelocity.m_Mode == kInheritVelocityInitial &&
        IsCurveForm(SelectMinMaxCurveForm(modules.inheritVelocity.m_Curve)) && !particles.usesInheritedEmitterVelocity)
        particles.AddInheritedEmitterVelocity();
    if (modules.noise.enabled)
    {
        if (streamsIn(39, 41) && !particles.usesAccumulatedNoise)
            particles.AddAccumulatedNoise();
        if ((streamsIn(42, 44) || modules.noise.sizeAmount.scalar > 0.0f) && !particles.usesCurrentNoise)
            particles.AddCurrentNoise();
    }
    const bool noiseSize = modules.size.enabled || modules.sizeBySpeed.enabled || (modules.noise.enabled && modules.noise.sizeAmount.scalar > 0.0f);
    if (noiseSize && !particles.usesNoiseSize)
        particles.AddNoiseSize();
    // A constant modifier of exactly 1 would multiply velocities by 1, so the channel is left out
    // and the integration skips the multiplication.
    const MinMaxCurve& speedModifier = modules.velocity.speedModifier;
    if (modules.velocity.enabled && !(speedModifier.minMaxState == kMinMaxCurveScalar && speedModifier.scalar == 1.0f) && !particles.usesSpeedModifier)
        particles.AddSpeedModifier();
    if (modules.trails.enabled && modules.trails.mode == 0 && !particles.usesTrailHistory)
        particles.AddTrailHistory();
    if (modules.lights.enabled && !particles.usesLightBits)
        particles.AddLightBits();
    if (modules.customData.enabled)
        for (int stream = 0; stream < 2; ++stream)
            if (modules.customData.mode[stream] != 0 && !particles.usesCustomData[stream])
                particles.AddCustomData(stream);
    if (modules.trails.enabled && modules.trails.splitSubEmitterRibbons && !particles.usesRibbonGroup)
        particles.AddRibbonGroup();
}

// ---------------------------------------------------------------------------
// Batches

size_t ParticleSystem::ReserveSlots(size_t& requested, size_t& oldCount)
{
    ParticleSystemParticles& particles = *m_Particles;
    const size_t n = particles.GetParticleCount();
    const size_t limit = static_cast<size_t>(std::max(m_Modules->initial.maxNumParticles, 0));
    size_t end;
    // A ring buffer may exceed the limit for a while; FinishBatch then folds the surplus into the
    // ring.
    if (m_ReadOnlyState->ringBufferMode != 0)
        end = n + requested;
    else if (n >= limit)
    {
        // The arrays are not resized on this path, so a caller that gets 0 can leave without
        // undoing anything.
        requested = 0;
        oldCount = n;
        return RoundUpToFour(n);
    }
    else
        end = std::min(limit, n + requested);
    const size_t granted = std::min(end - n, requested);
    requested = granted;
    const size_t size = RoundUpToFour(n) + RoundUpToFour(granted);
    // Capacity grows in blocks of 32, so 16 slots reserve 32 and 40 reserve 64, and small batches
    // do not reallocate each time.
    particles.Reserve((size + 31) / 32 * 32);
    particles.Resize(size);
    oldCount = std::min(end, n);
    return RoundUpToFour(oldCount);
}

// Turns the directions left in velocity by placement into real velocities, then adds or stores the
// emitter's share. It works in whole groups of four, so the arrays must be padded up to the next
// multiple of four past first; birthTimes[0] belongs to slot first.
void ParticleSystem::ApplyStartSpeedAndInheritVelocity(size_t first, size_t end, const Vector3f& emitterVelocity, const float* birthTimes,
                                                       bool applyStartSpeed, bool inheritVelocity)
{
    ParticleSystemParticles& particles = *m_Particles;
    const ParticleSystemModules& modules = *m_Modules;
    const MinMaxCurve& speed = modules.initial.startSpeed;
    const MinMaxCurveForm speedForm = SelectMinMaxCurveForm(speed);
    const InheritVelocityModule& inherit = modules.inheritVelocity;
    const bool inherits = inheritVelocity && inherit.enabled && inherit.m_Mode == kInheritVelocityInitial;
    const MinMaxCurveForm inheritForm = SelectMinMaxCurveForm(inherit.m_Curve);
    for (size_t i = first; i < end; i += 4)
    {
        const __m128 times = _mm_loadu_ps(birthTimes + (i - first));
        const uint32_t* seeds = particles.randomSeed.data() + i;
        float* vx = particles.velocity.x.data() + i;
        float* vy = particles.velocity.y.data() + i;
        float* vz = particles.velocity.z.data() + i;
        if (applyStartSpeed)
        {
            // Velocity is scaled in place, so this must run once per new particle; a second pass
            // would multiply by the speed again.
            const __m128 s = EvaluateMinMaxCurve4(speedForm, speed, times, ParticleRandomFirst4(seeds, kStartSpeedRandomOffset));
            _mm_storeu_ps(vx, _mm_mul_ps(_mm_loadu_ps(vx), s));
            _mm_storeu_ps(vy, _mm_mul_ps(_mm_loadu_ps(vy), s));
            _mm_storeu_ps(vz, _mm_mul_ps(_mm_loadu_ps(vz), s));
        }
        if (!inherits)
            continue;
        if (!IsCurveForm(inheritForm))
        {
            const __m128 share = EvaluateMinMaxCurve4(inheritForm, inherit.m_Curve, times, ParticleRandomFirst4(seeds, InheritVelocityModule::kRandomOffset));
            _mm_storeu_ps(vx, _mm_add_ps(_mm_loadu_ps(vx), _mm_mul_ps(_mm_set1_ps(emitterVelocity.x), share)));
            _mm_storeu_ps(vy, _mm_add_ps(_mm_loadu_ps(vy), _mm_mul_ps(_mm_set1_ps(emitterVelocity.y), share)));
            _mm_storeu_ps(vz, _mm_add_ps(_mm_loadu_ps(vz), _mm_mul_ps(_mm_set1_ps(emitterVelocity.z), share)));
        }
        else if (particles.usesInheritedEmitterVelocity)
        {
            _mm_storeu_ps(particles.inheritedEmitterVelocity.x.data() + i, _mm_set1_ps(emitterVelocity.x));
            _mm_storeu_ps(particles.inheritedEmitterVelocity.y.data() + i, _mm_set1_ps(emitterVelocity.y));
            _mm_storeu_ps(particles.inheritedEmitterVelocity.z.data() + i, _mm_set1_ps(emitterVelocity.z));
        }
    }
}

// Fills the slots made by ReserveSlots and carries each new particle from its birth to the end of
// the step. It reads the padded end from the particle count, so nothing may resize the arrays in
// between. granted enters as the number reserved and leaves as the number still alive; survivors
// lie packed from first, and the padding behind them is left for the caller to drop.
void ParticleSystem::InitializeNewParticles(ParticleSystemUpdateData& data, ParticleSystemEmissionState& emission, bool allowInheritance,
                                            const Vector3f& emitterVelocity, const Matrix4x4f& emitterMatrix, size_t first, float startTime,
                                            float stepLength, float stepsToCome, float endTime, size_t spreadCount, size_t& granted,
                                            bool shapeSetsRotationAxis)
{
    ParticleSystemParticles& particles = *m_Particles;
    ParticleSystemModules& modules = *m_Modules;
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    const size_t paddedEnd = particles.GetParticleCount();
    if (first >= paddedEnd || granted == 0)
        return;

    // Each slot's part of the step already lived, as a share of the step:
    // spread particles by the carried fraction and spacing, the rest at the end.
    const size_t slots = paddedEnd - first;
    dynamic_array<float> fractions(kMemTempAlloc);
    dynamic_array<float> birthTimes(kMemTempAlloc);
    fractions.resize_uninitialized(slots);
    birthTimes.resize_uninitialized(slots);
    for (size_t j = 0; j < slots; ++j)
    {
        // With an interval of 0.25 and a carry of 0.5, the first two spread particles have lived
        // 0.125 and 0.375 of the step. The lower bound keeps the share above zero, the upper one
        // keeps a birth within this step.
        const float b = j < spreadCount ? std::clamp(emission.interval * (emission.carry + static_cast<float>(j)), 0.000001f, 1.0f) : 0.000001f;
        fractions[j] = b;
        // A share of 0 is the end of the step and 1 its start: from 0.4 to 0.5, a share of 0.125
        // gives 0.4875. The clamp keeps curve lookups in range when the step began before time 0.
        birthTimes[j] = std::clamp(endTime + b * (startTime - endTime), 0.0f, 1.0f);
    }

    // Start values at the emitter's origin along its z axis, then the shape.
    const Vector3f origin = emitterMatrix.GetPosition();
    const Vector3f axis(emitterMatrix.m_Data[8], emitterMatrix.m_Data[9], emitterMatrix.m_Data[10]);
    modules.initial.InitializeRange(particles, origin, axis, first, paddedEnd, birthTimes.data());
    if (modules.shape.enabled)
    {
        EmissionTiming timing;
        timing.step = emission.interval;
        timing.offset = emission.carry;
        modules.shape.PlaceEmittedParticles(settings, *m_State, particles, timing, emitterMatrix, first, shapeSetsRotationAxis,
                                            static_cast<uint32_t>(granted));
    }
    // Works on the granted count, not the padded one, so that padding slots are not considered for
    // lights.
    if (modules.lights.enabled && particles.usesLightBits)
        modules.lights.SelectParticles(particles, first, granted);

    const float speed = settings.simulationSpeed;
    // At speed 0 (script emission with a step of 0) a particle born at the
    // end of its step sits at the emitter.
    const float backFactor = speed > 0.0f ? stepLength / speed : 0.0f;
    const size_t grantedEnd = first + granted;
    const bool trailPoints = modules.trails.enabled && modules.trails.mode == 0 && particles.usesTrailHistory;
    const bool perStepSizes = NeedsPerStepSizes();
    const float noStep[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t i = first; i < paddedEnd; i += 4)
    {
        alignas(16) float age[4];
        for (int lane = 0; lane < 4; ++lane)
            age[lane] = stepLength * fractions[i - first + lane];
        ApplyStartSpeedAndInheritVelocity(i, i + 4, emitterVelocity, birthTimes.data() + (i - first), true, allowInheritance);

        // Modules see real particles only. With first 8 and 6 granted, the second group covers
        // slots 12 and 13, while the plain arithmetic below also runs over padding slots 14 and
        // 15, whose values are dropped later.
        const size_t phaseEnd = std::min(i + 4, grantedEnd);
        if (i < phaseEnd)
        {
            UpdateModulesBeforeMove(data, i, phaseEnd, age, false);
            // Called with zero steps and before this loop moves the particles, so the trails
            // module sees them where placement put them.
            if (trailPoints)
                modules.trails.Update(data, particles, i, phaseEnd, noStep);
        }
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t slot = i + lane;
            const float a = age[lane];
            // Age is a percentage of the lifetime: 0.01 seconds lived of a 0.5 second lifetime
            // adds 2.
            particles.agePercent[slot] = std::min(particles.agePercent[slot] + a * 100.0f * particles.invStartLifetime[slot], kParticleDeadAgePercent);
            // Where the emitter was at the particle's birth: the matrix and
            // velocity are those at the end of the whole update.
            const float back = backFactor * (stepsToCome + fractions[i - first + lane]);
            float vx = particles.velocity.x[slot] + particles.animatedVelocity.x[slot];
            float vy = particles.velocity.y[slot] + particles.animatedVelocity.y[slot];
            float vz = particles.velocity.z[slot] + particles.animatedVelocity.z[slot];
            if (particles.usesSpeedModifier)
            {
                vx *= particles.speedModifier[slot];
                vy *= particles.speedModifier[slot];
                vz *= particles.speedModifier[slot];
            }
            particles.position.x[slot] += vx * a - back * emitterVelocity.x;
            particles.position.y[slot] += vy * a - back * emitterVelocity.y;
            particles.position.z[slot] += vz * a - back * emitterVelocity.z;
            if (particles.usesAngularVelocity)
            {
                // The x and y rotation arrays are used only with 3D rotation; z is turned in both
                // cases.
                if (particles.uses3DRotation)
                {
                    particles.rotation.x[slot] += particles.angularVelocity.x[slot] * a;
                    particles.rotation.y[slot] += particles.angularVelocity.y[slot] * a;
                }
                particles.rotation.z[slot] += particles.angularVelocity.z[slot] * a;
            }
        }
        if (perStepSizes)
            UpdateParticleSizes(i, i + 4);
        if (modules.sub.enabled && i < phaseEnd)
            modules.sub.Update(data, particles, i, phaseEnd, age);
    }

    // The new particles that did not outlive their first step go now.
    size_t live = first + granted;
    // KillParticle is expected to refill the slot from the end and lower live, so the index stays
    // put after a kill and the replacement is tested too. A particle at exactly 100 percent is
    // kept.
    for (size_t slot = first; slot < live;)
    {
        if (particles.agePercent[slot] > 100.0f)
        {
            ParticleSystemParticles::KillParticle(nullptr, particles, slot, live);
            --granted;
        }
        else
            ++slot;
    }
}

// Packs the batch against the old particles, trims the padding and then applies the ring buffer
// limit. It must follow every batch that left survivors behind a gap, since slots between oldCount
// and firstNew hold no real particles.
void ParticleSystem::FinishBatch(size_t firstNew, size_t oldCount, size_t granted, size_t maxParticles)
{
    ParticleSystemParticles& particles = *m_Particles;
    ParticleSystemState& state = *m_State;
    const size_t n = oldCount;
    if (firstNew != n)
    {
        // The gap is filled from the batch's tail, so as few particles as possible are copied.
        // With 5 old particles, a batch at 8 and 6 granted, slots 11 to 13 go to 5 to 7 and the
        // count becomes 11. If fewer were granted than the gap holds, all of them move. The order
        // of new particles is not kept.
        const size_t moved = std::min(firstNew - n, granted);
        const size_t from = firstNew + granted - moved;
        for (size_t j = 0; j < moved; ++j)
            particles.CopyParticle(n + j, from + j);
    }
    const size_t count = n + granted;
    particles.Resize(count);
    const int32_t ringMode = m_ReadOnlyState->ringBufferMode;
    if (ringMode == 0 || count <= maxParticles)
        return;
    if (ringMode == 1)
    {
        // Besides emptying the system, this keeps the modulo below from dividing by zero.
        if (maxParticles == 0)
        {
            state.ringBufferIndex = 0;
            particles.Resize(0);
            return;
        }
        // The newest particles replace the oldest ones in turn.
        for (size_t i = maxParticles; i < count; ++i)
        {
            particles.CopyParticle(static_cast<size_t>(state.ringBufferIndex), i);
            state.ringBufferIndex = static_cast<int32_t>((static_cast<size_t>(state.ringBufferIndex) + 1) % maxParticles);
        }
        particles.Resize(maxParticles);
        return;
    }
    if (maxParticles == 0)
    {
        state.ringBufferIndex = 0;
        return;
    }
    // Loop mode: the new particles take the oldest slots of the ring, whose
    // occupants move past it, where they age out.
    particles.Resize(count + 1);
    const size_t spare = count;
    for (size_t i = n; i < count; ++i)
    {
        const size_t ring = static_cast<size_t>(state.ringBufferIndex);
        // A three-copy swap. With a maximum of 4, 4 old particles and a ring index of 2, the new
        // particle in slot 4 goes to slot 2, the former occupant to slot 4, and the index becomes
        // 3. The count stays at 5, above the maximum, until the displaced one dies.
        particles.CopyParticle(spare, i);
        particles.CopyParticle(i, ring);
        particles.CopyParticle(ring, spare);
        state.ringBufferIndex = static_cast<int32_t>((ring + 1) % maxParticles);
    }
    particles.Resize(count);
}

// Emits one batch for the system's own emitter: the first spreadCount particles are spread over
// the step, the rest are born at its end. Reserving, initialising and finishing must follow each
// other in this order.
void ParticleSystem::EmitBatch(ParticleSystemUpdateData& data, size_t spreadCount, size_t totalCount, float endTime, float stepLength, float stepsToCome)
{
    if (totalCount == 0)
        return;
    size_t granted = totalCount;
    size_t oldCount = 0;
    const size_t first = ReserveSlots(granted, oldCount);
    if (granted == 0)
        return;
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    ParticleSystemState& state = *m_State;
    const float duration = settings.lengthInSec;
    const float normalizedEnd = endTime / duration;
    const float normalizedStart = (endTime - stepLength) / duration;
    // Local particles already live in the emitter's frame, so the matrix is the identity and the
    // velocity zero. That also turns off velocity inheritance and the shift back along the
    // emitter's path.
    const bool local = settings.moveWithTransform == kParticleSpaceLocal;
    const Matrix4x4f& matrix = local ? Matrix4x4f::identity : state.emitterMatrix;
    const Vector3f velocity = local ? Vector3f::zero : state.emitterVelocity;
    InitializeNewParticles(data, state.emissionState, !local, velocity, matrix, first, normalizedStart, stepLength, stepsToCome, normalizedEnd,
                           spreadCount, granted, true);
    FinishBatch(first, oldCount, granted, static_cast<size_t>(std::max(m_Modules->initial.maxNumParticles, 0)));
}

// Emits particles into this system on behalf of a parent particle in another one, then simulates
// them through what is left of the parent's update so that both end at the same time.
void ParticleSystem::EmitSubEmitterParticles(ParticleSystemUpdateData* givenData, const ParticleSubEmitterRequest& request)
{
    if (request.count == 0 || request.emissionState == nullptr)
        return;
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    ParticleSystemState& state = *m_State;
    ParticleSystemModules& modules = *m_Modules;
    // Every new particle would be dead before the parent's update ends.
    float remaining = request.remainingTime;
    if (IsWorldPlaying() && remaining >= GetMaxStartLifetime())
        return;
    ParticleSystemUpdateData ownData(this, settings, state, request.stepLength);
    ownData.gameObject = GetGameObjectPtr();
    // A caller's update data is shared when given; otherwise the local one, built for the
    // request's step, is used.
    ParticleSystemUpdateData& data = givenData != nullptr ? *givenData : ownData;

    // The emitter frame: along the parent's motion, at the parent particle.
    const float speed = Magnitude(request.velocity);
    const Vector3f d = speed > 0.00001f ? request.velocity / speed : Vector3f::zero;
    const float a = std::fabs(d.z);
    // The up vector slides between two axes: motion along z gives y as up, motion along y gives z.
    // A parent at rest has a zero direction, and the identity is used if no look rotation can be
    // built from it.
    const Vector3f up = Vector3f(0.0f, 1.0f, 0.0f) * a + Vector3f(0.0f, 0.0f, 1.0f) * (1.0f - a);
    Matrix3x3f look;
    if (!MatrixFromLookRotation(d, up, &look))
        look = Matrix3x3f::identity;
    const Matrix3x3f rotation = look * state.localRotationMatrix;
    Matrix4x4f matrix = Matrix4x4f::identity;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix.Get(row, column) = rotation.Get(row, column);
    matrix.SetPosition(request.position);
    Vector3f velocity = request.velocity;
    // Particles not simulated in world space need the frame and the velocity in the system's own
    // space. Scale is applied afterwards, to the axis columns only, so the position is left
    // untouched.
    if (settings.moveWithTransform != kParticleSpaceWorld)
    {
        matrix = state.worldToLocal * matrix;
        velocity = state.worldToLocal.MultiplyVector3(velocity);
    }
    const float scale[3] = {state.emitterScale.x, state.emitterScale.y, state.emitterScale.z};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            matrix.Get(row, column) *= scale[column];

    // The catch-up step over the parent's remaining time.
    float c = GetMaxSubStep(!IsWorldPlaying(), settings.useUnscaledTime, remaining);
    // Long remainders use coarser steps to bound the work. With 12 seconds left and a length of 3,
    // the step is at least 1 second, so at most 12 steps run; with 6 seconds left it is at least
    // 0.2, so at most 30.
    if (remaining > 10.0f)
        c = std::max(c, std::min(settings.lengthInSec, 1.0f));
    else if (remaining > 5.0f)
        c = std::max(c, std::min(settings.lengthInSec, 0.2f));

    // The overrides sit on the shared module, so they must be set before initialisation and reset
    // right after it, or the next batch would start with this parent's values.
    modules.initial.emitOverrides = request.inherited;
    size_t granted = request.count;
    size_t oldCount = 0;
    const size_t first = ReserveSlots(granted, oldCount);
    // No steps are still to come here, because the remaining time is simulated below. The shape
    // may set the rotation axis only if the request's own axis is close to zero.
    if (granted != 0)
        InitializeNewParticles(data, *request.emissionState, true, velocity, matrix, first, request.startTime, request.stepLength, 0.0f,
                               request.endTime, request.spreadCount, granted, SqrMagnitude(request.axisOfRotation) < 0.00001f);
    modules.initial.ResetEmitOverrides();
    // Covers both a refused reservation and a batch that died in its first step; in the second
    // case the resize removes the gap and padding.
    if (granted == 0)
    {
        m_Particles->Resize(oldCount);
        return;
    }

    // Only the new particles, without the padding behind them, take the
    // parent's remaining time; a remainder shorter than a step is left.
    ParticleSystemParticles& particles = *m_Particles;
    particles.Resize(first + granted);
    // A step near zero would never use up the remaining time, so the loop is skipped.
    if (c > 0.0001f)
    {
        size_t alive = granted;
        // With 0.05 seconds remaining and a step of 0.02, two steps run and 0.01 is left over.
        // Updating starts at first, so older particles are not aged twice.
        while (c <= remaining && particles.GetParticleCount() > first && alive > 0)
        {
            UpdateParticles(data, first, particles.GetParticleCount(), &alive, c);
            remaining -= c;
        }
        if (!NeedsPerStepSizes())
            UpdateParticleSizes(first, particles.GetParticleCount());
    }
    // Counted anew because the catch-up steps may have killed some; the earlier number would make
    // FinishBatch copy slots that no longer exist.
    granted = particles.GetParticleCount() > first ? particles.GetParticleCount() - first : 0;
    FinishBatch(first, oldCount, granted, static_cast<size_t>(std::max(modules.initial.maxNumParticles, 0)));
}
