// Procedural mode: the prewarm of a system whose motion has a closed form
// records each sub-step's emission, then creates the particles still alive
// directly in their final state.

#include <emmintrin.h>

#include <algorithm>

#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/MinMaxCurveEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Shape/ShapeEmission.h"

namespace
{
// Offset given with the particle seeds to the random draw behind the start speed; changing it
// changes the speeds that existing seeds produce.
constexpr uint32_t kProceduralStartSpeedOffset = 0x96aa4de3u;
} // namespace

// Appends one record instead of creating particles; ResolveProceduralEmission turns the records
// into particles later. With the ring buffer off, the queued counts together are held to
// maxNumParticles: with a limit of 100, 90 queued and 25 requested, sum is cut from 115 to 100 and
// the record gets 10.
void ParticleSystem::QueueProceduralEmission(size_t spreadCount, size_t totalCount, float endTime, float emissionTime)
{
    if (totalCount == 0)
        return;
    ParticleSystemState& state = *m_State;
    uint64_t queued = 0;
    for (const ParticleProceduralEmission& record : state.proceduralQueue)
        queued += static_cast<uint64_t>(std::max(record.count, 0));
    uint64_t sum = queued + totalCount;
    if (m_ReadOnlyState->ringBufferMode == 0)
        sum = std::min<uint64_t>(sum, static_cast<uint64_t>(std::max(m_Modules->initial.maxNumParticles, 0)));
    // Nothing is recorded once the limit is reached; the test also keeps the unsigned subtraction
    // below from wrapping when the limit lies under the queued total.
    if (sum <= queued)
        return;
    const uint64_t count = std::min<uint64_t>(sum - queued, INT32_MAX);
    state.proceduralQueue.push_back(ParticleProceduralEmission{endTime, 0.0f, state.emissionState.carry,
                                                               state.emissionState.interval * emissionTime, static_cast<int32_t>(count),
                                                               static_cast<uint64_t>(spreadCount)});
}

void ParticleSystem::ResolveProceduralEmission(ParticleSystemUpdateData& data)
{
    (void)data;
    ParticleSystemState& state = *m_State;
    dynamic_array<ParticleProceduralEmission>& queue = state.proceduralQueue;
    if (queue.empty())
        return;
    const ParticleSystemReadOnlyState& settings = *m_ReadOnlyState;
    ParticleSystemModules& modules = *m_Modules;
    ParticleSystemParticles& particles = *m_Particles;

    // The modifier's scalar alone is used, so one gravity vector holds for all particles. It is
    // turned into local space unless the system simulates in world space, to match the positions
    // it is added to.
    Vector3f gravity = modules.initial.GetGravity() * modules.initial.gravityModifier.scalar;
    if (settings.moveWithTransform != kParticleSpaceWorld)
        gravity = state.worldToLocal.MultiplyVector3(gravity);

    uint64_t total = 0;
    for (const ParticleProceduralEmission& record : queue)
        total += static_cast<uint64_t>(std::max(record.count, 0));
    // Leaves at least three spare slots and a multiple of 32, so that groups of four can run past
    // the last particle: 100 particles reserve 134 / 32 * 32 = 128.
    const size_t room = static_cast<size_t>((total + 3 + 31) / 32 * 32);
    particles.Reserve(room);
    particles.Resize(0);

    // The particles of each record still alive at its age, oldest first;
    // each slot's normalized emission time alongside.
    const float duration = settings.lengthInSec;
    dynamic_array<float> times(kMemTempAlloc);
    times.reserve(room);
    dynamic_array<int> created(kMemTempAlloc);
    created.resize_initialized(queue.size(), 0);
    for (size_t r = 0; r < queue.size(); ++r)
    {
        const ParticleProceduralEmission& record = queue[r];
        ParticleEmissionBatch batch;
        batch.cycleTime = record.endTime;
        // carry counts in units of spacing: age 0.5, carry 0.25 and spacing 0.1 give a base age of
        // 0.525.
        batch.baseAge = record.age + record.carry * record.spacing;
        batch.firstIndex = 0;
        batch.spacing = record.spacing;
        batch.spacedCount = static_cast<uint32_t>(std::min<uint64_t>(record.spreadCount, static_cast<uint64_t>(record.count)));
        batch.count = static_cast<uint32_t>(record.count);
        const size_t before = particles.GetParticleCount();
        modules.initial.InitializeBatch(settings, particles, Matrix4x4f::identity, Vector3f::zero, batch);
        const size_t after = particles.GetParticleCount();
        created[r] = static_cast<int>(after - before);
        // The slots this record has just added get its end time as a fraction of the system's
        // length, or 0 for a system without length.
        times.resize_initialized(after, duration > 0.0f ? record.endTime / duration : 0.0f);
    }
    const size_t count = particles.GetParticleCount();
    // A record goes when it and every later one created nothing.
    size_t keep = queue.size();
    while (keep > 0 && created[keep - 1] == 0)
        --keep;
    queue.resize_uninitialized(keep);
    if (count == 0)
        return;
    const size_t padded = (count + 3) / 4 * 4;
    // Five particles pad to eight; the spare times repeat the last one so that the four-wide load
    // below reads defined values.
    times.resize_initialized(padded, times[count - 1]);

    if (modules.shape.enabled)
    {
        // Placement has to come before the motion loop, which takes position and velocity as
        // starting point and direction.
        modules.shape.ResetSeed(settings.randomSeed);
        EmissionTiming timing;
        modules.shape.PlaceEmittedParticles(settings, state, particles, timing, Matrix4x4f::identity, 0, true, static_cast<uint32_t>(count));
    }
    if (modules.lights.enabled && particles.usesLightBits)
        modules.lights.SelectParticles(particles, 0, count);

    // Closed-form motion under gravity at each particle's age.
    const MinMaxCurve& speed = modules.initial.startSpeed;
    const MinMaxCurveForm form = SelectMinMaxCurveForm(speed);
    for (size_t i = 0; i < padded; i += 4)
    {
        alignas(16) float v[4];
        _mm_store_ps(v, EvaluateMinMaxCurve4(form, speed, _mm_loadu_ps(times.data() + i),
                                             ParticleRandomFirst4(particles.randomSeed.data() + i, kProceduralStartSpeedOffset)));
        for (size_t lane = 0; lane < 4 && i + lane < count; ++lane)
        {
            const size_t p = i + lane;
            // A percentage and an inverse lifetime give seconds: 50 percent of a 4 second life is
            // 0.5 / 0.25 = 2.
            const float a = particles.agePercent[p] * 0.01f / particles.invStartLifetime[p];
            // velocity still holds the direction here and the speed is applied separately. With
            // direction y = 1, speed 5, age 2 and gravity -9.81, y moves by 10 - 19.62 = -9.62 and
            // the final velocity is 5 - 19.62 = -14.62.
            const Vector3f d(particles.velocity.x[p], particles.velocity.y[p], particles.velocity.z[p]);
            const Vector3f position = Vector3f(particles.position.x[p], particles.position.y[p], particles.position.z[p]) + d * (v[lane] * a) +
                                      gravity * (0.5f * a * a);
            const Vector3f velocity = d * v[lane] + gravity * a;
            particles.position.x[p] = position.x;
            particles.position.y[p] = position.y;
            particles.position.z[p] = position.z;
            particles.velocity.x[p] = velocity.x;
            particles.velocity.y[p] = velocity.y;
            particles.velocity.z[p] = velocity.z;
        }
    }

    // The ones past their life go, each group visited from its last slot.
    size_t live = count;
    // An age of exactly 100 percent survives; a particle goes when it is beyond that.
    for (size_t group = 0; group < live; group += 4)
        for (size_t slot = std::min(group + 4, live); slot-- > group;)
            if (particles.agePercent[slot] > 100.0f)
                ParticleSystemParticles::KillParticle(nullptr, particles, slot, live);
    particles.Resize(live);

    // These steps run after the dead particles are gone and the motion is stored, so they work on
    // the survivors, and the sizes come last.
    if (modules.rotation.enabled)
        modules.rotation.UpdateProcedural(particles, modules.initial.randomizeRotationDirection);
    if (modules.force.enabled)
        modules.force.UpdateProcedural(settings, state, particles);
    if (modules.velocity.enabled)
        modules.velocity.UpdateProcedural(settings, state, particles);
    UpdateParticleSizes(0, particles.GetParticleCount());
}
