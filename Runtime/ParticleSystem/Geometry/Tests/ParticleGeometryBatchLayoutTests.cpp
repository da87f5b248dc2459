/*
 * Checks the arithmetic that places particle systems' regions in shared vertex and index buffers,
 * with no device and no real buffer behind it. Calls on one layout build on each other: an Add
 * call places its region behind the earlier ones and fills the descriptor it is given, so the
 * order of the calls decides the offsets expected. The trail vertex counts are checked apart, on a
 * module and particle storage set up by hand.
 */
#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Geometry/ParticleGeometryBatchLayout.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

TEST(ParticleGeometryBatchLayoutTest, QuadsRoundToFourAndShareOneIndexListAfterTheMeshIndices)
{
    ParticleGeometryBatchLayout layout;
    GeometryJobDescriptor descriptors[5] = {};
    const uint32_t particles[3] = {1, 5, 20000};
    const int32_t quads[3] = {4, 8, 20000};
    // All three strides are 24, so a region ends where the next may begin and no padding appears:
    // offsets 0, then 16 * 24 = 384, then 384 + 32 * 24 = 1152.
    uint64_t previousEnd = 0;
    for (int i = 0; i < 3; ++i)
    {
        const uint64_t offset = layout.AddQuads(particles[i], 24, descriptors[i]);
        EXPECT_EQ(offset, previousEnd);
        EXPECT_EQ(descriptors[i].vertexCount, 4 * quads[i]) << particles[i];
        EXPECT_EQ(descriptors[i].indexCount, 0);
        previousEnd = offset + 24u * 4u * static_cast<uint64_t>(quads[i]);
    }
    uint64_t meshIndexOffset = 0;
    layout.AddMeshes(30, 33, 40, false, descriptors[3], meshIndexOffset);
    EXPECT_EQ(meshIndexOffset, 0u);
    EXPECT_EQ(descriptors[3].indexStride, 2);
    uint64_t quadIndexOffset = 0;
    ASSERT_TRUE(layout.AddSharedQuadIndices(descriptors[4], quadIndexOffset));
    EXPECT_EQ(quadIndexOffset, 66u) << "after all mesh indices";
    EXPECT_EQ(descriptors[4].vertexCount, 0);
    // Six indices per quad. The list keeps this length although the largest system has 20,000
    // quads; 16,384 quads use 65,536 vertices, as many as a 16-bit index can tell apart.
    EXPECT_EQ(descriptors[4].indexCount, 98304) << "16,384 quads";
    EXPECT_EQ(layout.GetIndexBytes(), 66u + 98304u * 2u);

    ParticleGeometryBatchLayout empty;
    EXPECT_FALSE(empty.AddSharedQuadIndices(descriptors[0], quadIndexOffset)) << "no quad systems, no list";
}

TEST(ParticleGeometryBatchLayoutTest, RegionsStartAtTheirStride)
{
    ParticleGeometryBatchLayout layout;
    GeometryJobDescriptor first{}, second{}, mesh{};
    uint64_t indexOffset = 0;
    // Four mesh vertices of 24 bytes, then quads of 40.
    EXPECT_EQ(layout.AddMeshes(4, 3, 24, false, first, indexOffset), 0u);
    EXPECT_EQ(layout.GetVertexBytes(), 96u);
    EXPECT_EQ(layout.AddQuads(1, 40, second), 120u) << "the next multiple of 40 after 96";
    EXPECT_EQ(layout.GetVertexBytes(), 120u + 16u * 40u);
    layout.AddMeshes(3, 3, 12, true, mesh, indexOffset);
    EXPECT_EQ(indexOffset, 8u) << "32-bit indices after six bytes of 16-bit ones";
    EXPECT_EQ(mesh.indexStride, 4);
    EXPECT_EQ(layout.AddQuads(4, 0, first), 0u) << "a stride of 0 places at 0";

    ParticleGeometryBatchLayout trails;
    GeometryJobDescriptor trail{};
    EXPECT_EQ(trails.AddTrail(20, false, trail), 0u);
    EXPECT_EQ(trail.vertexStride, 24);
    EXPECT_EQ(trails.AddTrail(10, true, trail), 520u) << "480 rounded up to 52";
    EXPECT_EQ(trail.vertexStride, 52);
}

TEST(ParticleGeometryBatchLayoutTest, TrailVertexCounts)
{
    ParticleSystemParticles particles(kMemDefault);
    particles.Reserve(32);
    particles.Resize(10);
    TrailModule trail(kMemDefault);
    trail.mode = 1;
    trail.ribbonCount = 3;
    // Two vertices for each of the 10 particles and two more for each of the 3 ribbons: 20 + 6.
    EXPECT_EQ(CountParticleTrailVertices(trail, particles), 26u);
    trail.attachRibbonsToTransform = true;
    // The transform adds one point to each ribbon: 2 * (10 + 3) + 2 * 3.
    EXPECT_EQ(CountParticleTrailVertices(trail, particles), 32u);
    trail.splitSubEmitterRibbons = true;
    EXPECT_EQ(CountParticleTrailVertices(trail, particles), 64u);

    trail.mode = 0;
    particles.Resize(3);
    EXPECT_EQ(CountParticleTrailVertices(trail, particles), 0u) << "no trail points kept";
    particles.AddTrailHistory();
    // A particle with m recorded points counts 2 * (m + 1) + 2 vertices, one point more than it
    // has recorded: 1 gives 6 and 5 gives 14. With no recorded point it counts nothing.
    particles.trailHistory.count[0] = 0;
    particles.trailHistory.count[1] = 1;
    particles.trailHistory.count[2] = 5;
    EXPECT_EQ(CountParticleTrailVertices(trail, particles), 20u) << "0 + 6 + 14";
}
