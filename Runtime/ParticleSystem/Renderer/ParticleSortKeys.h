#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"

// The order of the particles inside one system's geometry, and the camera
// values the writers read alongside it.

enum ParticleSortMode : uint16_t
{
    kParticleSortNone = 0,
    // Farthest first.
    kParticleSortByDistance = 1,
    // The particle closest to the end of its life drawn last.
    kParticleSortOldestLast = 2,
    kParticleSortYoungestLast = 3,
};

// One pair per particle in `pairs` (room for the count rounded up to 4);
// the entries past the count repeat the last pair. Distance keys are
// negative (farther is larger in magnitude), lifetime keys 100 times the
// remaining lifetime; keys are ordered as unsigned bit patterns.
void ComputeParticleSortKeys(const ParticleSystemRenderData& renderData, const ParticleSystemParticles& particles, uint16_t sortMode,
                             ParticleSortPair* pairs);

// The particle record sort (ParticleRecordSorter) over the pairs by their
// key's bits, largest or smallest first; callers pass the pair count as the
// budget.
void SortParticlePairsDescending(ParticleSortPair* first, ParticleSortPair* end, size_t budget);
void SortParticlePairsAscending(ParticleSortPair* first, ParticleSortPair* end, size_t budget);

// The inverse of a 3 x 3 (columns) as the job matrices take it: scaled by
// the reciprocal root of the columns' mean squared length, cofactors over
// the determinant or the robust inverse when it is at most 1e-6, scaled
// again; zero when the mean is below 1e-30.
void InvertParticleJobMatrix3x3(const float in[3][3], float out[3][3]);

// cos(normalDirection x 90 degrees), times 0.70710677 for billboards.
float ComputeParticleNormalBend(uint16_t renderMode, float normalDirection);
