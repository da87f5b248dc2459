#pragma once

#include <cstddef>
#include <cstdint>

class ParticleSystemParticles;

// Which mesh each particle of a mesh renderer copies, and how many particles
// fit in the output's index range.

// The mesh in [0, meshCount) of particle `index`: its random seed's draw,
// the same on every frame of its life.
int ChooseParticleMesh(int meshCount, const ParticleSystemParticles& particles, size_t index);

// One mesh's counts as the set-up reads them: vertices, the indices of its
// source (the strip index list when it has one, else sub-mesh 0's range of
// its index buffer) and whether that source is 32-bit.
struct MeshParticleSourceCounts
{
    uint32_t vertexCount;
    uint32_t indexCount;
    bool indices32;
};

struct MeshParticleFit
{
    // Of the particles drawn (those before the first that does not fit).
    uint32_t totalVertexCount = 0;
    uint32_t totalIndexCount = 0;
    // 1: 32-bit output indices.
    int32_t indexFormat = 0;
    // False when the output needs 32-bit indices the device lacks.
    bool drawable = true;
};

extern const char kMeshParticleVertexLimitMessage[];

// The output index format (32-bit as soon as a mesh's source is, or, when
// the device has 32-bit indices, its vertices times the particle count reach
// 65536) and the particles, in storage order, whose vertices stay below the
// limit (65535 vertices without 32-bit indices). Warns when particles are
// left out after at least one fitted.
MeshParticleFit FitMeshParticles(const MeshParticleSourceCounts* meshes, int meshCount, const ParticleSystemParticles& particles,
                                 bool device32BitIndices);
