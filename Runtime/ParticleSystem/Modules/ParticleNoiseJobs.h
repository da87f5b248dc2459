#pragma once

#include <cstddef>
#include <cstdint>

class NoiseModule;
class ParticleSystemParticles;
class ParticleSystemReadOnlyState;

// One batch of the noise update: the kernel moves particles [firstIndex,
// endIndex) in groups of four from firstIndex (the last group is written
// whole). sampleOffsets holds r1, r2, r3 (the first three draws of a Rand
// seeded with the system's `randomSeed`) and 0; the kernel scales them by 100.
struct alignas(16) ParticleNoiseJobData
{
    const NoiseModule* module;
    ParticleSystemParticles* particles;
    uint64_t firstIndex;
    uint64_t endIndex;
    float sampleOffsets[4];
    float deltaTime[4];
};

// How ScheduleParticleNoiseJobs cuts a range of n particles: (n + 499) / 500
// batches of ceil(n / count) rounded up to 4 (the last holds the rest); the
// records stay on the stack up to 31 batches, the job entries up to 124,
// larger blocks come from "TempAlloc".
struct ParticleNoiseJobPlan
{
    int batchCount;
    int batchSize;
    bool recordsOnStack;
    bool entriesOnStack;
};
inline constexpr int kParticleNoiseBatchParticles = 500;
inline constexpr int kParticleNoiseStackRecords = 31;
inline constexpr int kParticleNoiseStackEntries = 124;
ParticleNoiseJobPlan PlanParticleNoiseJobs(size_t first, size_t end);

// r1, r2, r3 of a seed.
void ParticleNoiseSampleOffsets(uint32_t randomSeed, float out[3]);

// The noise update over [first, end) (first < end) with the kernel of the
// dimension count (1 to 3) and octave form, of separate or shared axes as the
// module says. One batch runs on the calling thread; more run as jobs, waited
// for before the call returns.
template <int Dimensions, bool Octaves>
void SelectParticleNoiseKernel(const NoiseModule& module, ParticleSystemParticles& particles,
                               const ParticleSystemReadOnlyState& readOnlyState, size_t first, size_t end, const float deltaTime[4]);

// The kernel of one variant, callable on one record (a job function).
template <int Dimensions, bool Octaves, bool SeparateAxes> void ParticleNoiseKernel(void* jobData);
