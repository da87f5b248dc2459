/*
 * Checks how many mesh copies fit into one draw when indices are 16 or 32 bits wide. The tests
 * pass plain vertex and index counts instead of real meshes, so the arithmetic stands alone.
 * ChooseParticleMesh picks a mesh from a particle's seed, and the totals from FitMeshParticles
 * have to agree with those picks. A log capture tells a draw that was cut short from one that was
 * not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleLimits.h"

namespace
{
class MeshParticleLimitsTest : public ::testing::Test
{
protected:
    // Seeds follow a fixed formula (13, 7932, 15851 and so on), so mesh choices repeat from run to
    // run. It may be called again on the same fixture to change the count.
    void MakeParticles(size_t count)
    {
        m_Particles.Reserve(count + 4);
        m_Particles.Resize(count);
        for (size_t i = 0; i < count; ++i)
            m_Particles.randomSeed[i] = static_cast<uint32_t>(7919u * i + 13u);
    }

    ParticleSystemParticles m_Particles{kMemDefault};
};
} // namespace

TEST_F(MeshParticleLimitsTest, SixteenBitOutputFitsTheParticlesBelowTheLimitAndWarnsOnce)
{
    MakeParticles(500);
    const MeshParticleSourceCounts mesh{300, 600, false};
    LogCapture log;
    // 218 copies need 65400 vertices and a 219th would make 65700, past the limit. The warning
    // reports the full demand, 500 x 300 = 150000.
    const MeshParticleFit fit = FitMeshParticles(&mesh, 1, m_Particles, false);
    EXPECT_EQ(fit.totalVertexCount, 218u * 300u);
    EXPECT_EQ(fit.totalIndexCount, 218u * 600u);
    EXPECT_EQ(fit.indexFormat, 0);
    EXPECT_TRUE(fit.drawable);
    EXPECT_EQ(log.Messages(kLogTypeWarning),
              (std::vector<std::string>{
                  "Mesh particle system has too many vertices - some particles will be ignored (150000 exceeds limit of 65535)"}));
}

TEST_F(MeshParticleLimitsTest, ThirtyTwoBitIndicesDrawEveryParticle)
{
    MakeParticles(500);
    const MeshParticleSourceCounts mesh{300, 600, false};
    LogCapture log;
    const MeshParticleFit fit = FitMeshParticles(&mesh, 1, m_Particles, true);
    EXPECT_EQ(fit.totalVertexCount, 150000u);
    EXPECT_EQ(fit.indexFormat, 1) << "300 x 500 reaches 65536";
    EXPECT_TRUE(fit.drawable);
    EXPECT_TRUE(log.Messages(kLogTypeWarning).empty());
}

TEST_F(MeshParticleLimitsTest, AMeshAboveTheLimitFitsNothingAndSaysNothing)
{
    MakeParticles(3);
    // A single copy is already too large, so no particle fits, and unlike the partial case this
    // gives no warning.
    const MeshParticleSourceCounts mesh{70000, 300, false};
    LogCapture log;
    const MeshParticleFit fit = FitMeshParticles(&mesh, 1, m_Particles, false);
    EXPECT_EQ(fit.totalVertexCount, 0u);
    EXPECT_EQ(fit.totalIndexCount, 0u);
    EXPECT_TRUE(log.Messages(kLogTypeWarning).empty());
}

TEST_F(MeshParticleLimitsTest, AThirtyTwoBitSourceOnASixteenBitDeviceIsNotDrawable)
{
    MakeParticles(4);
    // Four particles of 10 vertices need only 40, so the 32-bit format comes from the second
    // mesh's flag and not from the size.
    const MeshParticleSourceCounts meshes[2] = {{10, 30, false}, {10, 24, true}};
    const MeshParticleFit fit = FitMeshParticles(meshes, 2, m_Particles, false);
    EXPECT_EQ(fit.indexFormat, 1);
    EXPECT_FALSE(fit.drawable);
    EXPECT_TRUE(FitMeshParticles(meshes, 2, m_Particles, true).drawable);
}

TEST_F(MeshParticleLimitsTest, SeveralMeshesAreChosenBySeedAndCountedPerParticle)
{
    MakeParticles(200);
    std::vector<int> counts(3, 0);
    for (size_t i = 0; i < 200; ++i)
    {
        const int mesh = ChooseParticleMesh(3, m_Particles, i);
        ASSERT_GE(mesh, 0);
        ASSERT_LT(mesh, 3);
        EXPECT_EQ(mesh, ChooseParticleMesh(3, m_Particles, i)) << "the same on every frame";
        ++counts[static_cast<size_t>(mesh)];
    }
    // An even split would be about 67 each; 30 leaves room for an uneven one.
    for (int c : counts)
        EXPECT_GT(c, 30);
    // The weights 1, 2 and 4 make a particle counted for the wrong mesh show up in the total. Each
    // mesh has three indices per vertex, so the index total is three times the vertex total
    // however the particles divide.
    const MeshParticleSourceCounts meshes[3] = {{1, 3, false}, {2, 6, false}, {4, 12, false}};
    const MeshParticleFit fit = FitMeshParticles(meshes, 3, m_Particles, true);
    EXPECT_EQ(fit.totalVertexCount, static_cast<uint32_t>(counts[0] + 2 * counts[1] + 4 * counts[2]));
    EXPECT_EQ(fit.totalIndexCount, 3u * fit.totalVertexCount);
    EXPECT_EQ(ChooseParticleMesh(1, m_Particles, 5), 0);
}

TEST_F(MeshParticleLimitsTest, TheLimitIsReachedBeforeItIsPassed)
{
    struct Case
    {
        uint32_t vertices;
        size_t particles;
        uint32_t drawn;
    };
    // A total that equals 65535 is already too many: one copy of 65535 vertices is refused, one of
    // 65534 is drawn. With 600 vertices, 109 copies make 65400 and 110 would make 66000.
    for (const Case& c : {Case{600, 200, 109}, Case{65535, 2, 0}, Case{65534, 2, 1}, Case{4, 10, 10}})
    {
        MakeParticles(c.particles);
        const MeshParticleSourceCounts mesh{c.vertices, 3, false};
        LogCapture log;
        EXPECT_EQ(FitMeshParticles(&mesh, 1, m_Particles, false).totalVertexCount, c.drawn * c.vertices) << c.vertices;
    }
}
