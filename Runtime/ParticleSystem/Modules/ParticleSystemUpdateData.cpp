/*
 * Builds and tears down the context that one update of a system works in. PrepareSubEmitters has
 * the source fill parallel scratch arrays, packs them into a single block of records with a start
 * pointer per type, and then has the source set up the targets. The destructor gives that block
 * back together with the collision planes and external forces, so record pointers must not be kept
 * beyond the context.
 */
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"

#include <algorithm>
#include <cstddef>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/ScopedAllocation.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Scratch arrays below this size live on the stack, larger ones come from
// "TempAlloc".
constexpr size_t kStackScratchBytes = 2000;

// `data` can point into the object's own buffer, so a copied object would still refer to the first
// one. Elements start out unset. 300 floats (1200 bytes) stay on the stack; 300 eight-byte
// pointers (2400 bytes) go to the heap.
template <class T> struct ScratchArray
{
    explicit ScratchArray(int count)
    {
        const size_t bytes = sizeof(T) * static_cast<size_t>(count);
        if (bytes < kStackScratchBytes)
            data = reinterpret_cast<T*>(stack);
        else
        {
            heap.pointer = VELTO_MALLOC_ALIGNED(kMemTempAlloc, bytes, alignof(T));
            heap.label = kMemTempAlloc;
            data = static_cast<T*>(heap.pointer);
        }
    }
    alignas(16) unsigned char stack[kStackScratchBytes];
    ScopedAllocation heap;
    T* data;
};
} // namespace

ParticleSystemUpdateData::ParticleSystemUpdateData(ParticleSystem* ownSystem, const ParticleSystemReadOnlyState& settings,
                                                   ParticleSystemState& ownState, float stepTime)
    : system(ownSystem), readOnlyState(settings), state(ownState), dt(stepTime)
{
}

ParticleSystemUpdateData::~ParticleSystemUpdateData()
{
    VELTO_FREE(kMemTempJobAlloc, subEmitters);
    CollisionModule::ReleasePlanes(*this);
    ExternalForcesModule::ReleaseForces(*this);
}

void ParticleSystemUpdateData::PrepareSubEmitters(const ParticleSubEmitterSource* source, ParticleSystemParticles& particles)
{
    if (source == nullptr)
        return;
    const int count = std::max(source->GetSubEmitterCount(), 0);
    if (count == 0)
        return;
    ScratchArray<ParticleSystem*> targets(count);
    ScratchArray<int32_t> properties(count);
    ScratchArray<float> probabilities(count);
    int32_t perType[kParticleSubEmitterTypeCount] = {};
    source->GetSubEmitters(targets.data, properties.data, probabilities.data, perType);

    // The per-type counts never reach past the entries the source filled.
    int total = 0;
    for (int type = 0; type < kParticleSubEmitterTypeCount; ++type)
    {
        // Earlier types take precedence: with 4 entries, reported counts 3, 2, 1 become 3, 1, 0. A
        // negative count becomes 0.
        perType[type] = std::clamp(perType[type], 0, count - total);
        total += perType[type];
    }
    if (total == 0)
        return;

    VELTO_FREE(kMemTempJobAlloc, subEmitters);
    subEmitters = static_cast<ParticleSubEmitterRecord*>(
        VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ParticleSubEmitterRecord) * static_cast<size_t>(total), 16));
    subEmitterCount = total;
    int first = 0;
    for (int type = 0; type < kParticleSubEmitterTypeCount; ++type)
    {
        subEmitterCountPerType[type] = perType[type];
        // Counts 2, 1, 0, 1, 0 give starts 0, 2, 3, 3, 4. An empty type's pointer is thus another
        // type's start or the end of the block, so check the count before reading through it.
        subEmittersPerType[type] = subEmitters + first;
        first += perType[type];
    }
    for (int i = 0; i < total; ++i)
    {
        subEmitters[i] = ParticleSubEmitterRecord{properties.data[i], probabilities.data[i], targets.data[i], 0, nullptr};
        // A null target still keeps its record, so indices within a type match the source's order.
        if (targets.data[i] != nullptr)
            source->PrepareTarget(*targets.data[i]);
    }
    if (perType[kParticleSubEmitterBirth] > 0)
        particles.SetEmitAccumulatorCount(std::min<int>(perType[kParticleSubEmitterBirth], ParticleSystemParticles::kMaxEmitAccumulators));
}
