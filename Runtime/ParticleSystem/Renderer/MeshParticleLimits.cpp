/*
 * Picks a mesh for each particle from its random seed and measures how many particles, in storage
 * order, fit the output's vertex range. The fit repeats the seeded choice particle by particle, so
 * its totals describe a copy that picks its meshes through the same function.
 */
#include "Runtime/ParticleSystem/Renderer/MeshParticleLimits.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Keeps this draw apart from other draws made from the same seed, such as the mirroring in the
// transform code, which subtracts a different offset.
constexpr uint32_t kMeshChoiceSeedOffset = 1135456673u;
} // namespace

const char kMeshParticleVertexLimitMessage[] =
    "Mesh particle system has too many vertices - some particles will be ignored (%zu exceeds limit of %d)";

int ChooseParticleMesh(int meshCount, const ParticleSystemParticles& particles, size_t index)
{
    if (meshCount <= 1)
        return 0;
    // The subtraction is unsigned, so a seed smaller than the offset wraps around and is still a
    // valid seed.
    Rand random(particles.randomSeed[index] - kMeshChoiceSeedOffset);
    return random.RangeInt(0, meshCount);
}

MeshParticleFit FitMeshParticles(const MeshParticleSourceCounts* meshes, int meshCount, const ParticleSystemParticles& particles,
                                 bool device32BitIndices)
{
    MeshParticleFit fit;
    // At most four meshes are read. A count of zero or less returns the default fit: no vertices,
    // 16-bit, drawable.
    meshCount = std::clamp(meshCount, 0, 4);
    if (meshCount == 0)
        return fit;
    const size_t n = particles.GetParticleCount();
    for (int k = 0; k < meshCount; ++k)
    {
        // Each mesh is tested as if every particle used it, so a mix that stays 16-bit cannot
        // reach 65536 vertices. A mesh of 100 vertices stays 16-bit at 655 particles (65500) and
        // turns 32-bit at 656 (65600). The product is taken in 64 bits so that it cannot wrap.
        if (meshes[k].indices32 || (device32BitIndices && static_cast<uint64_t>(meshes[k].vertexCount) * n >= 65536u))
        {
            fit.indexFormat = 1;
            break;
        }
    }
    const uint64_t limit = device32BitIndices ? 0xFFFFFFFFull : 0xFFFFull;
    uint64_t vertices = 0;
    uint64_t indices = 0;
    bool stopped = false;
    for (size_t i = 0; i < n; ++i)
    {
        const MeshParticleSourceCounts& mesh = meshes[meshCount == 1 ? 0 : ChooseParticleMesh(meshCount, particles, i)];
        // The walk ends at the first particle that does not fit, even if a later one with a
        // smaller mesh would, so the drawn particles are an unbroken run from index 0. With 1000
        // vertices each and the 65535 limit, 65 particles fit.
        if (vertices + mesh.vertexCount >= limit)
        {
            stopped = true;
            break;
        }
        vertices += mesh.vertexCount;
        indices += mesh.indexCount;
    }
    fit.totalVertexCount = static_cast<uint32_t>(vertices);
    fit.totalIndexCount = static_cast<uint32_t>(std::min<uint64_t>(indices, 0xFFFFFFFFull));
    if (stopped && vertices > 0)
    {
        // The estimate uses mesh 0 alone and could fall below the limit when other meshes are
        // larger, so the message reports at least limit + 1.
        const size_t wanted = std::max<size_t>(n * meshes[0].vertexCount, static_cast<size_t>(limit + 1));
        WarningString(Format(kMeshParticleVertexLimitMessage, wanted, static_cast<int>(static_cast<int32_t>(limit))).c_str());
    }
    fit.drawable = fit.indexFormat != 1 || device32BitIndices;
    return fit;
}
