/*
 * Checks how mesh particles are written, both as full vertex and index copies and as instance
 * records, on small synthetic meshes. The fixture holds the particles and one job; Fill gives the
 * particles unit size and no rotation and resets the job's transform values, and a test then sets
 * the job fields it is about before calling the writer. Particle i stands at y = i and source
 * vertex j at x = j, so an output position tells where it came from. Sentinel values behind the
 * expected output reveal writes that go too far.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleGeometry.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleLimits.h"

namespace
{
// A mesh of `vertexCount` positions (vertex j at (j, 0, 0)) and one
// triangle per three vertices.
struct TestMesh
{
    std::vector<float> positions;
    std::vector<float> uv0;
    std::vector<uint16_t> indices;
    // Holds raw pointers into the three vectors, so they must not grow or be reassigned after
    // construction. Elements changed in place, as some tests do with uv0, are seen by the writer.
    MeshParticleSource data;

    explicit TestMesh(uint32_t vertexCount, bool withUV = false)
    {
        positions.resize(vertexCount * 3u, 0.0f);
        for (uint32_t j = 0; j < vertexCount; ++j)
            positions[j * 3u] = static_cast<float>(j);
        // Vertices left over from a group of three get no index, so a one-vertex mesh has none.
        // With 65535 vertices the highest index is 65534, which still fits 16 bits.
        for (uint32_t j = 0; j + 2 < vertexCount; j += 3)
            indices.insert(indices.end(), {static_cast<uint16_t>(j), static_cast<uint16_t>(j + 1), static_cast<uint16_t>(j + 2)});
        data.vertexCount = vertexCount;
        data.indexCount = static_cast<int32_t>(indices.size());
        data.indexData = indices.data();
        data.channels[0] = {reinterpret_cast<const uint8_t*>(positions.data()), 12};
        if (withUV)
        {
            for (uint32_t j = 0; j < vertexCount; ++j)
                uv0.insert(uv0.end(), {0.25f * static_cast<float>(j), 0.5f});
            data.channels[4] = {reinterpret_cast<const uint8_t*>(uv0.data()), 8};
        }
    }
};

class MeshParticleGeometryTest : public ::testing::Test
{
protected:
    MeshParticleGeometryTest()
    {
        m_Particles.AddAxisOfRotation();
        m_Particles.Add3DRotation();
        m_Particles.Add3DSize();
        // 256 is the largest count that a test passes to Fill.
        m_Particles.Reserve(256);
    }

    void Fill(size_t count)
    {
        m_Particles.Resize(count);
        m_Particles.uses3DRotation = false;
        m_Particles.uses3DSize = false;
        for (size_t i = 0; i < count; ++i)
        {
            ParticleChannel3* channels[] = {&m_Particles.position, &m_Particles.velocity, &m_Particles.animatedVelocity,
                                            &m_Particles.rotation, &m_Particles.size,     &m_Particles.axisOfRotation};
            for (ParticleChannel3* c : channels)
                c->x[i] = c->y[i] = c->z[i] = 0.0f;
            m_Particles.size.x[i] = m_Particles.size.y[i] = m_Particles.size.z[i] = 1.0f;
            m_Particles.position.y[i] = static_cast<float>(i);
            m_Particles.agePercent[i] = 10.0f;
            // Distinct seeds spread the particles over the meshes, and as a plain function of i
            // they give the same spread on each run.
            m_Particles.randomSeed[i] = static_cast<uint32_t>(i * 7919u + 11u);
        }
        m_Job.values.pivotOffset = Vector3f(0, 0, 0);
        m_Job.values.flip = Vector3f(0, 0, 0);
        m_Job.values.system = Matrix4x4f::identity;
        m_Job.values.scale = Vector3f(1, 1, 1);
        m_Job.values.negate = false;
        m_Job.values.roll = 0.0f;
        m_Job.alignment = 1;
    }

    ParticleSystemParticles m_Particles{kMemDefault};
    MeshParticleGeometryJob m_Job;
};
} // namespace

// Copies are written while the vertex total stays below 65535: 109 x 600 = 65400 fits and 110 x
// 600 = 66000 does not, so 91 of the 200 particles are dropped. A mesh of 65535 vertices reaches
// the limit with its first copy and gives 0.
TEST_F(MeshParticleGeometryTest, WithoutThirtyTwoBitIndicesParticlesStopBelowTheVertexLimit)
{
    struct Case
    {
        uint32_t vertices;
        size_t particles;
        size_t written;
    } cases[] = {{600, 200, 109}, {65535, 3, 0}, {3, 4, 4}};
    for (const Case& c : cases)
    {
        TestMesh mesh(c.vertices);
        Fill(c.particles);
        m_Job.meshes[0] = &mesh.data;
        m_Job.meshCount = 1;
        std::vector<uint8_t> vertices(static_cast<size_t>(c.vertices) * c.particles * 12u);
        // The extra element lets the last check read behind a full set of copies, as in the case
        // where all 4 are written.
        std::vector<uint16_t> indices(mesh.indices.size() * c.particles + 1, 0xBEEF);
        EXPECT_EQ(WriteMeshParticleGeometry(m_Job, m_Particles, ParticleGeometryScratch{}, vertices.data(),
                                            reinterpret_cast<uint8_t*>(indices.data())),
                  c.written)
            << c.vertices;
        if (c.written > 1)
        {
            // The second copy's indices start at its base vertex; its positions stand at the particle.
            EXPECT_EQ(indices[mesh.indices.size()], c.vertices);
            // Source vertex 0 is the origin, so the copy's first position is that of particle 1,
            // at y = 1.
            float second[3];
            std::memcpy(second, vertices.data() + static_cast<size_t>(c.vertices) * 12u, sizeof(second));
            EXPECT_EQ(second[1], 1.0f);
        }
        EXPECT_EQ(indices[mesh.indices.size() * c.written], 0xBEEF) << "nothing past the written copies";
    }
}

// A record is 48 bytes of transform, 4 of colour and 4 of sheet frame, 56 in all. The records of
// mesh 0 come first and those of mesh 1 follow, with storage order kept inside each group.
TEST_F(MeshParticleGeometryTest, InstancedRecordsAreFourteenWordsGroupedByMesh)
{
    TestMesh first(3);
    TestMesh second(6);
    Fill(12);
    m_Job.meshes[0] = &first.data;
    m_Job.meshes[1] = &second.data;
    m_Job.meshCount = 2;
    // The counts are set before the write and with the same choice function, since the second
    // group starts where the first one's count ends.
    for (size_t i = 0; i < 12; ++i)
        (ChooseParticleMesh(2, m_Particles, i) == 0 ? first : second).data.instanceCount++;
    ASSERT_GT(first.data.instanceCount, 0);
    ASSERT_GT(second.data.instanceCount, 0);
    m_Job.instanced = true;
    m_Job.instanceStride = 14 * 4;
    std::vector<uint32_t> colors(12);
    std::vector<float> positions(12, 0.5f);
    for (size_t i = 0; i < 12; ++i)
        colors[i] = 0xFF000000u | static_cast<uint32_t>(i);
    MeshParticleSheet sheet;
    sheet.frameCount = 4.0f;
    m_Job.sheet = &sheet;
    std::vector<float> records(14 * 12, -1.0f);
    ASSERT_EQ(WriteMeshParticleGeometry(m_Job, m_Particles, ParticleGeometryScratch{colors.data(), positions.data(), nullptr},
                                        reinterpret_cast<uint8_t*>(records.data()), nullptr),
              12u);
    uint32_t firstSlot = 0;
    uint32_t secondSlot = static_cast<uint32_t>(first.data.instanceCount);
    for (size_t i = 0; i < 12; ++i)
    {
        const uint32_t slot = ChooseParticleMesh(2, m_Particles, i) == 0 ? firstSlot++ : secondSlot++;
        const float* record = &records[slot * 14u];
        // The transform is stored as columns of three floats, which puts the translation in words
        // 9 to 11.
        EXPECT_EQ(record[0], 1.0f) << i;                   // column 0 of a unit world-aligned copy
        EXPECT_EQ(record[10], static_cast<float>(i)) << i; // translation y
        uint32_t color;
        // The colour is raw bits in a float array, so it is copied out instead of being read as a
        // number.
        std::memcpy(&color, &record[12], 4);
        EXPECT_EQ(color, colors[i]) << i;
        EXPECT_EQ(record[13], 2.0f) << i; // position 0.5 of 4 frames
    }
}

// The source mesh has positions and UV set 0 but no normals, colours or second set. The checks
// read vertex 2, whose UV is (0.5, 0.5), at byte 104 of the output: in the 52-byte vertex the
// normal is at 12, the colour at 24, set 0 at 28 and set 1 at 36.
TEST_F(MeshParticleGeometryTest, MissingChannelsTakeTheirDefaultsAndAnUnknownAlignmentIsTheView)
{
    TestMesh mesh(3, true);
    Fill(1);
    MeshParticleVertexLayout layout;
    layout.normal = true;
    layout.color = true;
    layout.uvSets = 2;
    ASSERT_EQ(layout.VertexSize(), 12u + 12u + 4u + 8u + 16u);
    MeshParticleTransform transform;
    CalculateMeshParticleTransform(transform, m_Job.values, 0, m_Particles, m_Particles.size, m_Job.localBasis);
    std::vector<uint8_t> out(layout.VertexSize() * 3);
    uint8_t* cursor = out.data();
    WriteMeshParticleVertices(mesh.data, layout, 0x80402010u, transform, cursor);
    EXPECT_EQ(cursor, out.data() + out.size());
    float v[13];
    std::memcpy(v, out.data() + layout.VertexSize() * 2, 12 * 4);
    uint32_t color;
    std::memcpy(&color, out.data() + layout.VertexSize() * 2 + 24, 4);
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(v[4], 0.0f);
    EXPECT_EQ(v[5], 0.0f);
    EXPECT_EQ(color, 0x80402010u) << "a mesh without colours keeps the particle colour";
    float uv[6];
    std::memcpy(uv, out.data() + layout.VertexSize() * 2 + 28, sizeof(uv));
    EXPECT_EQ(uv[0], 0.5f);
    EXPECT_EQ(uv[2], 0.5f) << "UV set 0 repeated in set 1";
    EXPECT_EQ(uv[3], 0.5f);
    EXPECT_EQ(uv[4], 0.0f);
    EXPECT_EQ(uv[5], 0.0f);

    // Alignment 7 writes what the view alignment writes.
    Matrix4x4f camera = Matrix4x4f::identity;
    // A quarter turn about y makes the view axes differ from the world axes. With the identity
    // left in place, the last comparison could not tell the two alignments apart.
    camera.Get(0, 0) = 0.0f;
    camera.Get(0, 2) = 1.0f;
    camera.Get(2, 0) = -1.0f;
    camera.Get(2, 2) = 0.0f;
    m_Job.camera = camera;
    m_Job.meshes[0] = &mesh.data;
    m_Job.meshCount = 1;
    m_Job.instanced = true;
    float view[14] = {};
    float seven[14] = {};
    m_Job.alignment = 0;
    WriteMeshParticleGeometry(m_Job, m_Particles, ParticleGeometryScratch{}, reinterpret_cast<uint8_t*>(view), nullptr);
    m_Job.alignment = 7;
    WriteMeshParticleGeometry(m_Job, m_Particles, ParticleGeometryScratch{}, reinterpret_cast<uint8_t*>(seven), nullptr);
    EXPECT_EQ(std::memcmp(view, seven, sizeof(view)), 0);
    m_Job.alignment = 1;
    float world[14] = {};
    WriteMeshParticleGeometry(m_Job, m_Particles, ParticleGeometryScratch{}, reinterpret_cast<uint8_t*>(world), nullptr);
    EXPECT_NE(std::memcmp(view, world, sizeof(view)), 0);
}

// A source UV of (0, 0) lands on a tile's corner, so the expected values are tile origins. Tiles
// are 0.25 wide and 0.5 high, and row 1 starts at v = 0 because rows count down from the top.
TEST_F(MeshParticleGeometryTest, TheAnimatedKernelRemapsTheSheetSets)
{
    TestMesh mesh(1, true);
    mesh.uv0[0] = 0.0f;
    mesh.uv0[1] = 0.0f;
    Fill(1);
    MeshParticleVertexLayout layout;
    layout.uvSets = 2;
    MeshParticleTransform transform;
    CalculateMeshParticleTransform(transform, m_Job.values, 0, m_Particles, m_Particles.size, m_Job.localBasis);
    MeshParticleSheet sheet;
    sheet.uvMask = 3;
    sheet.frameCount = 8.0f;
    sheet.tilesX = 4;
    sheet.tilesY = 2;
    std::vector<uint8_t> out(layout.VertexSize());
    uint8_t* cursor = out.data();
    // The sheet position times 8 frames is 5.5, half way from frame 5 to frame 6.
    WriteMeshParticleVerticesAnimatedUV(mesh.data, layout, 0xFFFFFFFFu, transform, 5.5f / 8.0f, sheet, cursor);
    float v[9];
    std::memcpy(v, out.data(), sizeof(v));
    // Frame 5: column 1, row 1 of a 4 x 2 grid; set 1 frame 6: column 2, row 1; then (0.5, 5.5).
    EXPECT_FLOAT_EQ(v[3], 0.25f);
    EXPECT_FLOAT_EQ(v[4], 0.0f);
    EXPECT_FLOAT_EQ(v[5], 0.5f);
    EXPECT_FLOAT_EQ(v[6], 0.0f);
    EXPECT_FLOAT_EQ(v[7], 0.5f);
    EXPECT_FLOAT_EQ(v[8], 5.5f);
}

TEST_F(MeshParticleGeometryTest, CopiesStayInsideTheRoomTheSetUpCountedInStorageOrder)
{
    // The set-up counts in storage order; sorted, the writer visits in
    // another order, in which a different choice of meshes would fit.
    TestMesh large(600);
    TestMesh small(3);
    Fill(256);
    m_Job.meshes[0] = &large.data;
    m_Job.meshes[1] = &small.data;
    m_Job.meshCount = 2;
    const MeshParticleSourceCounts counts[2] = {{600, static_cast<uint32_t>(large.indices.size()), false},
                                                {3, static_cast<uint32_t>(small.indices.size()), false}};
    const MeshParticleFit fit = FitMeshParticles(counts, 2, m_Particles, false);
    // The large copies first.
    std::vector<ParticleSortPair> order;
    for (int mesh = 0; mesh < 2; ++mesh)
        for (uint32_t i = 0; i < 256; ++i)
            if (ChooseParticleMesh(2, m_Particles, i) == mesh)
                order.push_back(ParticleSortPair{i, 0.0f});
    // Unbounded, that order would write more than the room.
    uint64_t unbounded = 0;
    // Applies the vertex limit without a budget. If at least 109 particles chose the large mesh,
    // this reaches 65400 vertices or more before it stops, whereas storage order mixes in small
    // copies and can stop at a lower total.
    for (const ParticleSortPair& pair : order)
    {
        const uint32_t v = ChooseParticleMesh(2, m_Particles, pair.index) == 0 ? 600u : 3u;
        if (unbounded + v >= 65535)
            break;
        unbounded += v;
    }
    // Without this gap the checks below could pass even if the budgets were ignored.
    ASSERT_GT(unbounded, fit.totalVertexCount) << "the seeds must show the difference";

    m_Job.vertexBudget = fit.totalVertexCount;
    m_Job.indexBudget = fit.totalIndexCount;
    // One vertex more than the limit keeps the sentinel read inside the vector. No written
    // position can be -7, since the particles and source vertices have no negative coordinates.
    std::vector<float> vertices(65535u * 3u + 3u, -7.0f);
    // Both meshes have as many indices as vertices, so the index total stays below 65535 whenever
    // the vertex total does.
    std::vector<uint16_t> indices(65535u, 0xBEEF);
    ParticleGeometryScratch scratch;
    scratch.order = order.data();
    WriteMeshParticleGeometry(m_Job, m_Particles, scratch, reinterpret_cast<uint8_t*>(vertices.data()),
                              reinterpret_cast<uint8_t*>(indices.data()));
    EXPECT_EQ(vertices[fit.totalVertexCount * 3u], -7.0f) << "no vertex past the room";
    EXPECT_EQ(indices[fit.totalIndexCount], 0xBEEF) << "no index past the room";
}

TEST_F(MeshParticleGeometryTest, TheAnimatedKernelClampsSpriteFramesToTheLastSprite)
{
    TestMesh mesh(1, true);
    mesh.uv0[0] = 0.5f;
    mesh.uv0[1] = 0.5f;
    Fill(1);
    MeshParticleVertexLayout layout;
    layout.uvSets = 2;
    MeshParticleTransform transform;
    CalculateMeshParticleTransform(transform, m_Job.values, 0, m_Particles, m_Particles.size, m_Job.localBasis);
    // Three sprites side by side, a quarter of the sheet wide each.
    SpriteFrameData sprites[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        sprites[i].uvMin[0] = 0.25f * static_cast<float>(i);
        sprites[i].uvMax[0] = 0.25f * static_cast<float>(i) + 0.25f;
        sprites[i].uvMax[1] = 1.0f;
    }
    MeshParticleSheet sheet;
    sheet.uvMask = 3;
    sheet.frameCount = 3.0f;
    sheet.sprites = true;
    sheet.spriteTable = sprites;
    struct Case
    {
        float position;
        float set0U;
        float set1U;
    };
    // f = 2.7 uses sprite 2 and set 1 (index 3) is clamped to it; a
    // position of exactly 1 (f = 3) is the last sprite, not one past it.
    for (const Case& c : {Case{0.9f, 0.625f, 0.625f}, Case{1.0f, 0.625f, 0.625f}, Case{0.0f, 0.125f, 0.375f}})
    {
        std::vector<uint8_t> out(layout.VertexSize());
        uint8_t* cursor = out.data();
        WriteMeshParticleVerticesAnimatedUV(mesh.data, layout, 0xFFFFFFFFu, transform, c.position, sheet, cursor);
        // Seven floats cover the position, UV set 0 and the first two floats of set 1; the last
        // two of the vertex are not checked here.
        float v[7];
        std::memcpy(v, out.data(), sizeof(v));
        EXPECT_FLOAT_EQ(v[3], c.set0U) << c.position;
        EXPECT_FLOAT_EQ(v[4], 0.5f) << c.position;
        EXPECT_FLOAT_EQ(v[5], c.set1U) << c.position;
    }
}
