/*
 * Lists the particle systems that a parent refers to as sub-emitters and drives those of the birth
 * type from the parent's particles. The listing reads `subEmitters` and looks each reference up
 * through the resolver, while Update works from the birth records already in the update data.
 * Update only finds out which stretch of time each parent particle covers for a child; the
 * emitSubEmitter callback is handed that window to act on. What must last between steps, the
 * carry, is kept in the parent's particle storage when there is an accumulator for it.
 */
#include "Runtime/ParticleSystem/Modules/SubModule.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleContactValues.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

SubModule::SubModule(MemLabelId label) : subEmitters(label)
{
    enabled = false;
    ResetDefaults();
}

void SubModule::ResetDefaults()
{
    enabled = false;
    subEmitters.clear();
}

namespace
{
// Keeps the resolved system beside its entry, so that sorting and output need no second lookup.
// `entry` points into `subEmitters`, so that array must not change while the list is in use.
struct ResolvedSubEmitter
{
    const SubEmitterData* entry;
    ParticleSystem* system;
};

// Used with the parent particle's seed, so that a particle draws the same start delay at every
// step.
constexpr uint32_t kStartDelayRandomOffset = 0x34BFA39Au;
} // namespace

// The output arrays need room for as many items as `subEmitters` holds, since with no invalid or
// duplicate entries each one is written.
int SubModule::GetSubEmitters(ParticleSystem** systems, int32_t* properties, float* probabilities,
                              int32_t counts[kSubEmitterManual + 1]) const
{
    // Cleared before the early return, so that the counts can be read even when nothing is listed.
    for (int type = 0; type <= kSubEmitterManual; ++type)
        counts[type] = 0;
    ParticleSubEmitterSystems* resolver = GetParticleSubEmitterSystems();
    if (!enabled || resolver == nullptr)
        return 0;

    dynamic_array<ResolvedSubEmitter> valid(kMemTempAlloc);
    valid.reserve(subEmitters.size());
    for (const SubEmitterData& entry : subEmitters)
    {
        ParticleSystem* system = entry.emitter.IsNull() ? nullptr : resolver->Resolve(entry.emitter.GetInstanceID());
        if (system != nullptr && resolver->IsGameObjectActiveSelf(*system))
            valid.push_back(ResolvedSubEmitter{&entry, system});
    }
    // Sorting puts duplicates next to each other, which the test below relies on, and groups the
    // output by type. The counts then tell where a type begins: with 2 birth and 1 collision
    // systems, the death systems start at index 3.
    std::sort(valid.begin(), valid.end(),
              [](const ResolvedSubEmitter& a, const ResolvedSubEmitter& b)
              {
                  if (a.entry->type != b.entry->type)
                      return a.entry->type < b.entry->type;
                  return a.entry->emitter.GetInstanceID() < b.entry->emitter.GetInstanceID();
              });
    int given = 0;
    for (size_t i = 0; i < valid.size(); ++i)
    {
        const SubEmitterData& entry = *valid[i].entry;
        if (i > 0 && valid[i - 1].entry->type == entry.type && valid[i - 1].entry->emitter.GetInstanceID() == entry.emitter.GetInstanceID())
            continue;
        systems[given] = valid[i].system;
        if (properties != nullptr)
            properties[given] = entry.properties;
        if (probabilities != nullptr)
            probabilities[given] = entry.emitProbability;
        // The type is used as an index and must lie in 0 to 4. Transfer limits it on the way in;
        // code that fills entries directly has to keep to the range itself.
        ++counts[entry.type];
        ++given;
    }
    return given;
}

int SubModule::GetSubEmittersCount() const
{
    // Reading version 1 data without references leaves one empty entry, which counts as 0 here.
    // With two or more entries the plain number is returned, resolved or not.
    if (subEmitters.size() == 1)
    {
        ParticleSubEmitterSystems* resolver = GetParticleSubEmitterSystems();
        const InstanceID id = subEmitters[0].emitter.GetInstanceID();
        if (resolver == nullptr || subEmitters[0].emitter.IsNull() || resolver->Resolve(id) == nullptr)
            return 0;
    }
    return static_cast<int>(subEmitters.size());
}

void SubModule::Update(ParticleSystemUpdateData& updateData, ParticleSystemParticles& particles, size_t first, size_t end,
                       const float deltaTime[4]) const
{
    const int births = updateData.GetSubEmitterCount(kSubEmitterBirth);
    ParticleSubEmitterSystems* resolver = GetParticleSubEmitterSystems();
    if (first == end || births == 0 || resolver == nullptr || updateData.emitSubEmitter.emit == nullptr)
        return;
    const ParticleSubEmitterRecord* records = updateData.GetSubEmitters(kSubEmitterBirth);
    // Shifts the particle seeds by the parent's own random state, so that equal particle seeds
    // give different emission under different states.
    const uint32_t seedOffset = updateData.state.emissionState.random.GetState().x;
    for (int k = 0; k < births; ++k)
    {
        if (records[k].system == nullptr)
            continue;
        const ParticleSystem& child = *records[k].system;
        const ParticleSystemReadOnlyState& childSettings = resolver->GetMainSettings(child);
        const EmissionModule& childEmission = resolver->GetEmission(child);
        // A looping child gets a limit that its time in seconds does not reach in practice, so
        // only the parent particle's life ends its emission.
        const float duration = childSettings.looping ? FLT_MAX : childSettings.lengthInSec;
        for (size_t group = first; group < end; group += 4)
        {
            const size_t groupEnd = std::min(end, group + 4);
            float u[4], v[4], t0[4], t1[4];
            bool active[4] = {false, false, false, false};
            bool any = false;
            for (size_t p = group; p < groupEnd; ++p)
            {
                const size_t lane = p - group;
                const float delay =
                    EvaluateMinMaxCurveAtZero(childSettings.startDelay, RandomFromSeed(particles.randomSeed[p], kStartDelayRandomOffset));
                const float a = particles.agePercent[p] * 0.01f;
                const float l = particles.invStartLifetime[p];
                // v is the share of the parent's life past the delay, t1 the same in seconds. With
                // a 2 s life (l = 0.5), an age of 50 percent and a delay of 0.5 s, v = 0.5 - 0.25
                // = 0.25 and t1 = 0.5 s.
                v[lane] = a - l * delay;
                t1[lane] = v[lane] / l;
                active[lane] = v[lane] >= 0.0f && !(v[lane] >= 1.0f) && !(t1[lane] >= duration);
                any = any || active[lane];
                // The same two values at the start of the step. Continuing the example with a step
                // of 0.1 s, u = 0.45 - 0.25 = 0.2 and t0 = 0.4 s. Both are negative when the delay
                // ran out during this step, and they are passed on that way.
                u[lane] = (particles.agePercent[p] - l * deltaTime[lane] * 100.0f) * 0.01f - l * delay;
                t0[lane] = u[lane] / l;
            }
            if (!any)
                continue;
            for (size_t p = group; p < groupEnd; ++p)
            {
                const size_t lane = p - group;
                if (!active[lane])
                    continue;
                ParticleSystemEmissionState emission;
                emission.Reset(particles.randomSeed[p] + seedOffset);
                // Accumulators belong to the record index k, so a carry continues correctly only
                // while the birth records keep their order between steps.
                if (k < ParticleSystemParticles::kMaxEmitAccumulators && k < particles.GetEmitAccumulatorCount())
                    emission.carry = particles.emitAccumulator[k][p];
                else
                {
                    const float speed = std::sqrt((particles.velocity.x[p] + particles.animatedVelocity.x[p]) *
                                                      (particles.velocity.x[p] + particles.animatedVelocity.x[p]) +
                                                  (particles.velocity.y[p] + particles.animatedVelocity.y[p]) *
                                                      (particles.velocity.y[p] + particles.animatedVelocity.y[p]) +
                                                  (particles.velocity.z[p] + particles.animatedVelocity.z[p]) *
                                                      (particles.velocity.z[p] + particles.animatedVelocity.z[p]));
                    // Without an accumulator the carry is worked out anew, as if the present speed
                    // and the scalar rates had held since the delay ended. At t1 = 0.5 s with 5
                    // particles per second and no distance rate, x = 2.5 and the carry is 0.5.
                    const float x =
                        t1[lane] * (childEmission.data.rateOverTime.scalar + speed * childEmission.data.rateOverDistance.scalar);
                    emission.carry = x - std::floor(x);
                }
                updateData.emitSubEmitter.emit(updateData.emitSubEmitter.userData, emission, updateData, particles, kSubEmitterBirth, k, p,
                                               t0[lane], t1[lane], u[lane], v[lane], duration);
                // Stores the carry as the callback left it, for the next step to start from.
                if (k < ParticleSystemParticles::kMaxEmitAccumulators && k < particles.GetEmitAccumulatorCount())
                    particles.emitAccumulator[k][p] = emission.carry;
            }
        }
    }
}
