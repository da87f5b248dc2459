/*
 * Builds custom stream lists, takes the vertex size they give from the layout code, runs the quad
 * or mesh writers on a few known particles and reads the bytes back at offsets worked out by hand.
 * Fill must run before a test sets its own velocity or rotation, because it zeroes those channels.
 * A mesh test then points m_Job at its own mesh and stream list. The job keeps raw pointers to
 * these locals, so they must outlive the write. Buffers start as 0xCD where a test checks that
 * bytes were left alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Geometry/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleGeometry.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleLimits.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleVertexMath.h"
#include "Runtime/ParticleSystem/Renderer/ParticleVertexStreamLayout.h"

// What the quad and mesh writers write for custom stream lists, against the
// layout the renderer declares for them; and the four-vertex mesh kernel
// against the one-vertex steps.

namespace
{
// The end marker goes in before the resize, so it directly follows the last id and the zeros come
// after it. The fixed length matters to WriteQuads, which copies the whole m_VertexStreams array
// out of the list however few ids it has. A list with too many ids would lose its tail in the
// resize, marker included.
std::vector<uint8_t> StreamIds(std::initializer_list<uint8_t> ids)
{
    std::vector<uint8_t> list(ids);
    list.push_back(kParticleStreamListEnd);
    list.resize(kParticleActiveStreamBytes, 0);
    return list;
}

// The two layout steps depend on their order: the first turns the list into active streams and
// returns the base that the second needs to finish the same layout object. The mesh channels are
// the same in every call, so results differ only through the list and the two flags.
ParticleVertexStreamLayout CustomLayout(const std::vector<uint8_t>& list, bool meshMode = false, bool instancing = false)
{
    ParticleVertexStreamLayout layout;
    const uint16_t base = BuildParticleActiveStreams(list.data(), meshMode, instancing, ParticleLayoutMeshChannels{true, false, false, 1}, layout);
    ComputeParticleVertexChannels(true, instancing, base, layout);
    return layout;
}

// Copies the bytes instead of casting the pointer, so reading floats out of a byte buffer breaks
// no aliasing or alignment rule. There must be count * 4 readable bytes at the address. Callers
// compare most results exactly, so their expected values have to be computed with the same
// rounding.
std::vector<float> Floats(const uint8_t* at, size_t count)
{
    std::vector<float> v(count);
    std::memcpy(v.data(), at, count * 4);
    return v;
}

// A small mesh: vertex j at (j, 2j, -j) with a normal, tangent, colour and
// two UV sets of its own.
struct StreamTestMesh
{
    std::vector<float> positions, normals, tangents, uv0, uv1;
    std::vector<uint32_t> colors;
    std::vector<uint16_t> indices;
    // Points into the vectors above, so it is valid only while this object lives and they do not
    // grow. A copied StreamTestMesh would still point at the arrays of the first one.
    MeshParticleSource data;

    explicit StreamTestMesh(uint32_t vertexCount)
    {
        for (uint32_t j = 0; j < vertexCount; ++j)
        {
            const float f = static_cast<float>(j);
            positions.insert(positions.end(), {f, 2.0f * f, -f});
            normals.insert(normals.end(), {std::cos(f), std::sin(f), 0.25f * f - 0.5f});
            // The fourth component alternates between 1 and -1, so a sign that is dropped or taken
            // from the neighbouring vertex shows up.
            tangents.insert(tangents.end(), {-std::sin(f), std::cos(f), 0.1f, j % 2 == 0 ? 1.0f : -1.0f});
            uv0.insert(uv0.end(), {0.125f * f, 1.0f - 0.0625f * f});
            uv1.insert(uv1.end(), {0.3f + 0.01f * f, 0.7f});
            colors.push_back(0x10203040u * (j + 1u) + 0x0F0F0F0Fu);
        }
        // Makes separate triangles and drops leftover vertices: 7 vertices give two triangles, 5
        // give one and 2 give none. Writing j + 2 < vertexCount avoids the unsigned wrap that
        // vertexCount - 2 would have for 0 or 1.
        for (uint32_t j = 0; j + 2 < vertexCount; j += 3)
            indices.insert(indices.end(), {static_cast<uint16_t>(j), static_cast<uint16_t>(j + 1), static_cast<uint16_t>(j + 2)});
        // The pointers are taken only after the loops, because push_back and insert can move a
        // vector's storage. The second value of a channel is its stride in bytes, such as 12 for
        // three floats.
        data.vertexCount = vertexCount;
        data.indexCount = static_cast<int32_t>(indices.size());
        data.indexData = indices.data();
        data.channels[0] = {reinterpret_cast<const uint8_t*>(positions.data()), 12};
        data.channels[1] = {reinterpret_cast<const uint8_t*>(normals.data()), 12};
        data.channels[2] = {reinterpret_cast<const uint8_t*>(tangents.data()), 16};
        data.channels[3] = {reinterpret_cast<const uint8_t*>(colors.data()), 4};
        data.channels[4] = {reinterpret_cast<const uint8_t*>(uv0.data()), 8};
        data.channels[5] = {reinterpret_cast<const uint8_t*>(uv1.data()), 8};
    }
};

class ParticleCustomStreamWriterTest : public ::testing::Test
{
protected:
    ParticleCustomStreamWriterTest()
    {
        // These channels are added up front because Fill writes rotation, size and axisOfRotation
        // on all three axes. Fill then clears the two uses3D flags, so the storage is there while
        // the particles count as having one rotation and one size.
        m_Particles.AddAxisOfRotation();
        m_Particles.Add3DRotation();
        m_Particles.Add3DSize();
        m_Particles.Reserve(64);
    }

    // Gives particle i values that are easy to work out and differ between particles, so data
    // taken from the wrong particle is noticed. Particle 1 has position (1, -2, 0.5), size 1.5 and
    // red 11. Only size.x is set; y and z stay 0, yet the mesh tests expect all three axes scaled
    // by x, as uses3DSize is false. The particle count should stay within the 64 reserved.
    void Fill(size_t count)
    {
        m_Particles.Resize(count);
        m_Particles.uses3DRotation = false;
        m_Particles.uses3DSize = false;
        for (size_t i = 0; i < count; ++i)
        {
            ParticleChannel3* channels[] = {&m_Particles.position, &m_Particles.velocity, &m_Particles.animatedVelocity,
                                            &m_Particles.rotation, &m_Particles.size, &m_Particles.axisOfRotation};
            for (ParticleChannel3* c : channels)
                c->x[i] = c->y[i] = c->z[i] = 0.0f;
            const float f = static_cast<float>(i);
            m_Particles.position.x[i] = f;
            m_Particles.position.y[i] = -2.0f * f;
            m_Particles.position.z[i] = 0.5f;
            m_Particles.size.x[i] = 0.5f + f;
            m_Particles.agePercent[i] = 10.0f + f;
            m_Particles.invStartLifetime[i] = 0.5f;
            m_Particles.randomSeed[i] = static_cast<uint32_t>(i * 7919u + 11u);
            m_Particles.color[i] = ColorRGBA32(static_cast<uint8_t>(10 + i), 20, 30, 255);
        }
        // The colour count is rounded up to a multiple of four: 2 particles give 4 entries and 5
        // give 8. WriteQuads reads colours up to the capacity of its render arrays, which goes
        // past the real count, so the padding must exist.
        m_Colors.assign((count + 3) & ~size_t(3), 0);
        for (size_t i = 0; i < count; ++i)
            m_Colors[i] = m_Particles.color[i].GetUInt32();

        // Neutral placement: no pivot, flip or roll, and unit scale. A mesh vertex then ends up at
        // the particle position plus size times the mesh position, which the tests can work out by
        // hand.
        m_Job.values.pivotOffset = Vector3f(0, 0, 0);
        m_Job.values.flip = Vector3f(0, 0, 0);
        m_Job.values.system = Matrix4x4f::identity;
        m_Job.values.scale = Vector3f(1, 1, 1);
        m_Job.values.negate = false;
        m_Job.values.roll = 0.0f;
        m_Job.alignment = kParticleAlignWorld;
    }

    // The quad writer the job would choose for a custom list, its vertices.
    std::vector<uint8_t> WriteQuads(const std::vector<uint8_t>& list, uint16_t recordStride)
    {
        ParticleSystemRenderData renderData;
        // Clears the struct before the few fields that matter are set, so the rest has a known
        // value and repeated runs agree. It must stay ahead of the copies below, which it would
        // otherwise wipe.
        std::memset(&renderData, 0, sizeof(renderData));
        // The camera sits at (0, 0, -10) and looks along +z. The depth plane set below, (0, 0, 1,
        // 10), agrees with it: z + 10 is the distance along the view, 10.5 for particles at z 0.5.
        const float axes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}};
        std::memcpy(renderData.cameraRight, axes[0], 16);
        std::memcpy(renderData.cameraUp, axes[1], 16);
        std::memcpy(renderData.cameraForward, axes[2], 16);
        std::memcpy(renderData.cameraPosition, axes[3], 16);
        renderData.simulationToWorld = Matrix4x4f::identity;
        renderData.cameraRotation[3] = 1.0f;
        renderData.systemRotation[3] = 1.0f;
        renderData.depthPlane[2] = 1.0f;
        renderData.depthPlane[3] = 10.0f;
        renderData.scale = Vector3f(1.0f, 1.0f, 1.0f);
        renderData.maxSizeOffset = -1.0f;
        renderData.normalBendWeight = 1.0f;
        ParticleRendererSettings settings;
        std::memset(&settings, 0, sizeof(settings));
        // Reads the full size of m_VertexStreams from the list, so the list must come from
        // StreamIds, which pads it. The stride passed in must belong to the same list, as both
        // describe the block.
        std::memcpy(settings.m_VertexStreams, list.data(), sizeof(settings.m_VertexStreams));
        settings.m_UseCustomVertexStreams = 1;
        settings.customStreamStride = recordStride;
        const size_t count = m_Particles.GetParticleCount();
        ParticleRenderArrays arrays;
        arrays.Allocate(count, false, false);
        // Runs to the capacity, not the particle count, so the padded entries get a defined colour
        // too.
        for (size_t i = 0; i < arrays.capacity; ++i)
            arrays.colors[i] = ColorRGBA32::FromUInt32(m_Colors[i]);
        const ParticleGeometryWriterChoice choice = ChooseParticleGeometryWriter(0, settings, 0, false, false, false);
        // Sized by capacity, four corners a particle, so the padding particles have room as well.
        // Two particles with a 40-byte vertex give 16 * 40 = 640 bytes, the size the tests assert.
        std::vector<uint8_t> out(arrays.capacity * 4 * GetParticleQuadVertexStride(settings));
        GetParticleQuadWriter(choice.QuadMember())(out.data(), renderData, settings, m_Modules, m_Particles, arrays);
        return out;
    }

    ParticleSystemParticles m_Particles{kMemDefault};
    ParticleSystemModules m_Modules{kMemDefault};
    MeshParticleGeometryJob m_Job;
    std::vector<uint32_t> m_Colors;
};
} // namespace

// The 40 bytes are position 12, colour 4, UV0 8, centre 12 and size 4. Position and colour stand
// outside the stream block, which leaves 24 extra bytes. Both writers must put the fields at the
// same offsets: colour at 12, UV0 at 16, centre at 24 and size at 36.
TEST_F(ParticleCustomStreamWriterTest, CentreAndSizeAfterUV0FillTheFortyByteVertexTheLayoutDeclares)
{
    const std::vector<uint8_t> list =
        StreamIds({kParticleStreamPosition, kParticleStreamColor, kParticleStreamTexCoord0, kParticleStreamCenter, kParticleStreamSize1});
    const ParticleVertexStreamLayout layout = CustomLayout(list);
    ASSERT_EQ(layout.stride, 40);
    ASSERT_EQ(layout.extraStreamBytes, 24);
    Fill(2);

    // Quads: position, colour, then UV0, the centre and size x, particle by particle.
    const std::vector<uint8_t> quads = WriteQuads(list, layout.extraStreamBytes);
    ASSERT_EQ(quads.size(), 16u * 40u);
    const uint8_t* quadVertex = quads.data() + (4 + 1) * 40; // particle 1, corner B
    uint32_t color;
    std::memcpy(&color, quadVertex + 12, 4);
    EXPECT_EQ(color, m_Colors[1]);
    EXPECT_EQ(Floats(quadVertex + 16, 2), (std::vector<float>{1.0f, 1.0f})) << "corner B's UV";
    EXPECT_EQ(Floats(quadVertex + 24, 3), (std::vector<float>{1.0f, -2.0f, 0.5f})) << "centre";
    EXPECT_EQ(Floats(quadVertex + 36, 1)[0], 1.5f) << "size";

    // Mesh copies: the same vertex size, UV0 from the mesh, the centre at the
    // copy's translation.
    StreamTestMesh mesh(5);
    m_Job.meshes[0] = &mesh.data;
    m_Job.meshCount = 1;
    m_Job.customStreams = list.data();
    // The block size and the vertex layout must come from the same list and byte count. The assert
    // on VertexSize ties them to the declared stride before any buffer is sized from it.
    m_Job.customBlockBytes = layout.extraStreamBytes;
    m_Job.layout = MeshParticleLayoutFromStreams(list.data(), layout.extraStreamBytes);
    ASSERT_EQ(m_Job.layout.VertexSize(), layout.stride);
    // Room for two copies of five vertices plus one spare vertex of 0xCD bytes, which reveals a
    // write past the end.
    std::vector<uint8_t> vertices(2 * 5 * 40 + 40, 0xCD);
    std::vector<uint16_t> indices(mesh.indices.size() * 2);
    ASSERT_EQ(WriteMeshParticleGeometry(m_Job, m_Particles, ParticleGeometryScratch{m_Colors.data(), nullptr, nullptr}, vertices.data(),
                                        reinterpret_cast<uint8_t*>(indices.data())),
              2u);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(vertices[2 * 5 * 40 + i], 0xCD) << "nothing past the copies";
    // Vertex 3 of the mesh is at (3, 6, -3). Scaled by 1.5 and moved to (1, -2, 0.5), it lands at
    // (5.5, 7, -4). These values are exact in binary floats, so no tolerance is needed.
    const uint8_t* meshVertex = vertices.data() + (5 + 3) * 40; // particle 1, vertex 3
    const float size = 1.5f;
    EXPECT_EQ(Floats(meshVertex, 3), (std::vector<float>{1.0f + 3.0f * size, -2.0f + 6.0f * size, 0.5f - 3.0f * size}));
    std::memcpy(&color, meshVertex + 12, 4);
    EXPECT_EQ(color, MultiplyMeshParticleColor(mesh.colors[3], m_Colors[1]));
    EXPECT_EQ(Floats(meshVertex + 16, 2), (std::vector<float>{mesh.uv0[6], mesh.uv0[7]}));
    EXPECT_EQ(Floats(meshVertex + 24, 3), (std::vector<float>{1.0f, -2.0f, 0.5f}));
    EXPECT_EQ(Floats(meshVertex + 36, 1)[0], size);
}

// Offsets: position at 0, UV0 at 12 and the randoms at 20. The two writers share no output, so
// equal randoms show that both derive them from the particle alone and not from the corner or mesh
// vertex.
TEST_F(ParticleCustomStreamWriterTest, AFourFloatStreamAfterUV0FollowsItInBothWriters)
{
    // The layout gives the four randoms texture coordinate 0 at once; the
    // vertex carries UV0's two floats and then the four, 36 bytes in all.
    const std::vector<uint8_t> list = StreamIds({kParticleStreamPosition, kParticleStreamTexCoord0, kParticleStreamSeedRandom4});
    const ParticleVertexStreamLayout layout = CustomLayout(list);
    ASSERT_EQ(layout.stride, 36);
    ASSERT_EQ(layout.extraStreamBytes, 24);
    Fill(3);
    const std::vector<uint8_t> quads = WriteQuads(list, layout.extraStreamBytes);
    ASSERT_EQ(quads.size(), 16u * 36u);

    // With four vertices a mesh copy is as long as a quad, so i * 4 finds particle i in both
    // buffers below. Another mesh size would need its own step for the mesh buffer.
    StreamTestMesh mesh(4);
    m_Job.meshes[0] = &mesh.data;
    m_Job.meshCount = 1;
    m_Job.customStreams = list.data();
    m_Job.customBlockBytes = layout.extraStreamBytes;
    m_Job.layout = MeshParticleLayoutFromStreams(list.data(), layout.extraStreamBytes);
    ASSERT_EQ(m_Job.layout.VertexSize(), 36u);
    std::vector<uint8_t> vertices(3 * 4 * 36);
    std::vector<uint16_t> indices(mesh.indices.size() * 3);
    WriteMeshParticleGeometry(m_Job, m_Particles, ParticleGeometryScratch{m_Colors.data(), nullptr, nullptr}, vertices.data(),
                              reinterpret_cast<uint8_t*>(indices.data()));
    for (size_t i = 0; i < 3; ++i)
    {
        const std::vector<float> quadRandoms = Floats(quads.data() + (i * 4 + 2) * 36 + 20, 4);
        const std::vector<float> meshRandoms = Floats(vertices.data() + (i * 4 + 3) * 36 + 20, 4);
        EXPECT_EQ(quadRandoms, meshRandoms) << "the same randoms for particle " << i;
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_GE(meshRandoms[static_cast<size_t>(c)], 0.0f);
            EXPECT_LE(meshRandoms[static_cast<size_t>(c)], 1.0f);
        }
        // Guards against a writer that repeats one random in all the components, which the range
        // checks would accept.
        EXPECT_NE(meshRandoms[0], meshRandoms[1]);
        EXPECT_EQ(Floats(vertices.data() + (i * 4 + 3) * 36 + 12, 2), (std::vector<float>{mesh.uv0[6], mesh.uv0[7]}));
    }
}

// UV1 is listed before UV0 on purpose: the block must follow the list order, not the set number.
// The 80-byte vertex has the normal at 12, tangent at 24, UV1 at 40, UV0 at 48, velocity at 56,
// speed at 68, vertex number at 72 and sheet frame at 76.
TEST_F(ParticleCustomStreamWriterTest, MeshCopiesCarryTheirVelocitySpeedVertexNumberAndAnimatedUVSets)
{
    const std::vector<uint8_t> list = StreamIds({kParticleStreamPosition, kParticleStreamNormal, kParticleStreamTangent, kParticleStreamTexCoord1,
                                                 kParticleStreamTexCoord0, kParticleStreamVelocity, kParticleStreamSpeed,
                                                 kParticleStreamCornerIndex, kParticleStreamSheetFrame});
    const ParticleVertexStreamLayout layout = CustomLayout(list, true);
    // UV1 and UV0 (8 each), velocity 12, speed 4, vertex index 4, sheet frame 4.
    ASSERT_EQ(layout.extraStreamBytes, 40);
    Fill(2);
    // Set after Fill, which zeroes both velocity channels. The two add up to (0, 3, 4), and the
    // multiplier of 2 gives (0, 6, 8) with length 10, so a writer that leaves out a channel or the
    // multiplier fails.
    m_Particles.velocity.y[1] = 3.0f;
    m_Particles.animatedVelocity.z[1] = 4.0f;
    m_Particles.AddSpeedModifier();
    m_Particles.speedModifier[0] = m_Particles.speedModifier[1] = 2.0f;

    StreamTestMesh mesh(3);
    m_Job.meshes[0] = &mesh.data;
    m_Job.meshCount = 1;
    m_Job.customStreams = list.data();
    m_Job.customBlockBytes = layout.extraStreamBytes;
    m_Job.layout = MeshParticleLayoutFromStreams(list.data(), layout.extraStreamBytes);
    EXPECT_EQ(m_Job.layout.uvSets, 2);
    const size_t vertexBytes = m_Job.layout.VertexSize();
    ASSERT_EQ(vertexBytes, layout.stride);
    ASSERT_EQ(vertexBytes, 12u + 12u + 16u + 40u);
    // The mask has one bit per UV set, so 2 animates set 1 and leaves set 0 as the mesh has it.
    // The job keeps only the address of the sheet, which must stay alive through the write.
    MeshParticleSheet sheet;
    sheet.uvMask = 2; // set 1 only
    sheet.frameCount = 8.0f;
    sheet.tilesX = 4;
    sheet.tilesY = 2;
    m_Job.sheet = &sheet;
    // Positions run from 0 to 1 over the sheet. Particle 1 has 5.5 / 8, which times 8 frames is
    // frame value 5.5. Set 1 is expected on frame 6, the one after whole frame 5, while the sheet
    // frame stream carries 5.5 unrounded.
    const std::vector<float> positions = {0.0f, 5.5f / 8.0f, 0.0f, 0.0f};
    std::vector<uint8_t> vertices(2 * 3 * vertexBytes);
    std::vector<uint16_t> indices(mesh.indices.size() * 2);
    WriteMeshParticleGeometry(m_Job, m_Particles, ParticleGeometryScratch{m_Colors.data(), positions.data(), nullptr}, vertices.data(),
                              reinterpret_cast<uint8_t*>(indices.data()));

    // Works out particle 1's transform again with the shared math functions, so the normals can be
    // compared exactly. This checks that the writer uses the right particle and the right offsets,
    // not the math itself.
    MeshParticleTransform transform;
    CalculateMeshParticleTransform(transform, m_Job.values, 1, m_Particles, m_Particles.size, m_Job.localBasis);
    const MeshParticleNormalMatrix normals = ComputeMeshParticleNormalMatrix(transform.full[0], transform.full[1], transform.full[2]);
    for (uint32_t j = 0; j < 3; ++j)
    {
        const uint8_t* v = vertices.data() + (3 + j) * vertexBytes;
        const Vector3f n = TransformMeshParticleNormal(normals, Vector3f(mesh.normals[j * 3], mesh.normals[j * 3 + 1], mesh.normals[j * 3 + 2]));
        EXPECT_EQ(Floats(v + 12, 3), (std::vector<float>{n.x, n.y, n.z})) << j;
        EXPECT_EQ(Floats(v + 36, 1)[0], mesh.tangents[j * 4 + 3]) << "tangent sign";
        // UV1 first (as listed): set 1 on frame 6 of the sheet, then UV0 as the mesh has it.
        const Vector2f set1 = RemapMeshParticleGridUV(Vector2f(mesh.uv1[j * 2], mesh.uv1[j * 2 + 1]), 6, 4, 2);
        EXPECT_EQ(Floats(v + 40, 2), (std::vector<float>{set1.x, set1.y})) << j;
        EXPECT_EQ(Floats(v + 48, 2), (std::vector<float>{mesh.uv0[j * 2], mesh.uv0[j * 2 + 1]})) << j;
        // Velocity with the speed multiplier, its length, the vertex number, the frame.
        EXPECT_EQ(Floats(v + 56, 3), (std::vector<float>{0.0f, 6.0f, 8.0f})) << j;
        EXPECT_EQ(Floats(v + 68, 1)[0], 10.0f);
        EXPECT_EQ(Floats(v + 72, 1)[0], static_cast<float>(j));
        EXPECT_EQ(Floats(v + 76, 1)[0], 5.5f);
    }
}

// A record starts with a 48-byte transform whose last three floats, at byte 36, are the
// translation. A listed colour takes bytes 48 to 51 and pushes the block from 48 to 52. UV0
// belongs to the mesh vertex, so the block holds only velocity, speed, centre and size, 32 bytes,
// and the strides are 84 and 80.
TEST_F(ParticleCustomStreamWriterTest, InstancedRecordsEndWithTheStreamBlock)
{
    Fill(3);
    m_Particles.velocity.x[2] = 3.0f;
    m_Particles.animatedVelocity.y[2] = 4.0f;
    StreamTestMesh mesh(3);
    m_Job.meshes[0] = &mesh.data;
    m_Job.meshCount = 1;
    // Instanced output is one record per particle with no mesh vertices or indices, so the calls
    // below pass null for the index buffer and expect the particle count back.
    m_Job.instanced = true;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> list;
        uint32_t blockAt; // byte of the block in the record
    };
    const Case cases[] = {
        {"with colour", StreamIds({kParticleStreamPosition, kParticleStreamColor, kParticleStreamTexCoord0, kParticleStreamVelocity,
                                   kParticleStreamSpeed, kParticleStreamCenter, kParticleStreamSize1}),
         52},
        {"without colour", StreamIds({kParticleStreamPosition, kParticleStreamVelocity, kParticleStreamSpeed, kParticleStreamCenter,
                                      kParticleStreamSize1}),
         48},
    };
    for (const Case& c : cases)
    {
        const ParticleInstanceRecordSize size = ComputeParticleInstanceRecordSize(c.list.data());
        ASSERT_EQ(size.customBytes, 12u + 4u + 12u + 4u) << c.name << ": UV0 takes no room in a record";
        ASSERT_EQ(size.stride, c.blockAt + size.customBytes) << c.name;
        m_Job.customStreams = c.list.data();
        m_Job.customBlockBytes = size.customBytes;
        m_Job.instanceStride = size.stride;
        std::vector<uint8_t> records(3 * size.stride + 16, 0xCD);
        ASSERT_EQ(WriteMeshParticleGeometry(m_Job, m_Particles, ParticleGeometryScratch{m_Colors.data(), nullptr, nullptr}, records.data(),
                                            nullptr),
                  3u);
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(records[3 * size.stride + i], 0xCD) << c.name << ": nothing past the records";
        // Particle 2 is at (2, -4, 0.5) with size 2.5. Its velocity channels add up to (3, 4, 0),
        // which has length 5.
        const uint8_t* record = records.data() + 2 * size.stride;
        EXPECT_EQ(Floats(record + 36, 3), (std::vector<float>{2.0f, -4.0f, 0.5f})) << c.name << ": translation";
        if (c.blockAt == 52)
        {
            uint32_t color;
            std::memcpy(&color, record + 48, 4);
            EXPECT_EQ(color, m_Colors[2]);
        }
        const uint8_t* block = record + c.blockAt;
        EXPECT_EQ(Floats(block, 3), (std::vector<float>{3.0f, 4.0f, 0.0f})) << c.name << ": velocity";
        EXPECT_NEAR(Floats(block + 12, 1)[0], 5.0f, 1e-5f) << c.name << ": speed";
        EXPECT_EQ(Floats(block + 16, 3), (std::vector<float>{2.0f, -4.0f, 0.5f})) << c.name << ": centre";
        EXPECT_EQ(Floats(block + 28, 1)[0], 2.5f) << c.name << ": size";
    }

    // Without Position the record stride has no room for the transform the
    // records start with: nothing is written.
    const std::vector<uint8_t> list = StreamIds({kParticleStreamColor, kParticleStreamSize1});
    const ParticleInstanceRecordSize size = ComputeParticleInstanceRecordSize(list.data());
    // Colour and size are 4 bytes each, far less than the 48 the transform needs. The buffer is
    // larger than three such records, so a transform written anyway would still land in the bytes
    // checked.
    ASSERT_EQ(size.stride, 8u);
    m_Job.customStreams = list.data();
    m_Job.customBlockBytes = size.customBytes;
    m_Job.instanceStride = size.stride;
    std::vector<uint8_t> records(3 * 64, 0xCD);
    EXPECT_EQ(WriteMeshParticleGeometry(m_Job, m_Particles, ParticleGeometryScratch{m_Colors.data(), nullptr, nullptr}, records.data(), nullptr),
              0u);
    EXPECT_EQ(records, std::vector<uint8_t>(3 * 64, 0xCD));
}

// Vertex 1 has UV1 (0.31, 0.7) but UV0 (0.125, 0.9375), so a writer that numbers the sets by their
// place in the list, and so takes set 0, fails.
TEST_F(ParticleCustomStreamWriterTest, AUVStreamListedAloneCarriesItsOwnMeshSet)
{
    const std::vector<uint8_t> list = StreamIds({kParticleStreamPosition, kParticleStreamTexCoord1});
    const ParticleVertexStreamLayout layout = CustomLayout(list, true);
    ASSERT_EQ(layout.extraStreamBytes, 8);
    Fill(1);
    StreamTestMesh mesh(2);
    m_Job.meshes[0] = &mesh.data;
    m_Job.meshCount = 1;
    m_Job.customStreams = list.data();
    m_Job.customBlockBytes = layout.extraStreamBytes;
    m_Job.layout = MeshParticleLayoutFromStreams(list.data(), layout.extraStreamBytes);
    // The vertex is 20 bytes, position 12 and one UV 8. Two vertices make no triangle, so the
    // single index below only provides a valid pointer.
    std::vector<uint8_t> vertices(2 * 20);
    std::vector<uint16_t> indices(1);
    WriteMeshParticleGeometry(m_Job, m_Particles, ParticleGeometryScratch{m_Colors.data(), nullptr, nullptr}, vertices.data(),
                              reinterpret_cast<uint8_t*>(indices.data()));
    EXPECT_EQ(Floats(vertices.data() + 20 + 12, 2), (std::vector<float>{mesh.uv1[2], mesh.uv1[3]}));
}

// Builds the expected bytes one vertex at a time and compares them bit for bit with the kernel's
// output. The part group of three is the delicate case: its unused fourth place must not reach the
// buffer as an eighth vertex.
TEST_F(ParticleCustomStreamWriterTest, TheFourVertexKernelWritesWhatTheOneVertexStepsGive)
{
    // Seven vertices: one whole group of four and a part group of three.
    StreamTestMesh mesh(7);
    Fill(1);
    m_Particles.rotation.z[0] = 0.7f;
    m_Particles.axisOfRotation.x[0] = 0.3f;
    m_Particles.axisOfRotation.y[0] = 1.0f;
    // Uneven scale together with a tilted rotation makes the normal matrix differ from the plain
    // transform, so a kernel that mixes up the two gives other bytes.
    m_Job.values.scale = Vector3f(1.0f, 2.0f, 0.5f);
    MeshParticleTransform transform;
    CalculateMeshParticleTransform(transform, m_Job.values, 0, m_Particles, m_Particles.size, m_Job.localBasis);
    const MeshParticleNormalMatrix normals = ComputeMeshParticleNormalMatrix(transform.full[0], transform.full[1], transform.full[2]);
    // Three entries to match frameCount 3 of the sprite sheet, since the frame number indexes this
    // table. At position 0.69 the sprite frame value is 2.07, while the grid with 8 frames gets
    // 5.52.
    SpriteFrameData sprites[3] = {{{0.0f, 0.0f}, {0.5f, 0.5f}, {0, 0}, {1, 1}},
                                  {{0.5f, 0.0f}, {1.0f, 0.5f}, {0, 0}, {1, 1}},
                                  {{0.25f, 0.5f}, {0.75f, 1.0f}, {0, 0}, {1, 1}}};
    MeshParticleSheet grid;
    grid.uvMask = 3;
    grid.frameCount = 8.0f;
    grid.tilesX = 4;
    grid.tilesY = 2;
    MeshParticleSheet spriteSheet;
    spriteSheet.uvMask = 1;
    spriteSheet.frameCount = 3.0f;
    spriteSheet.sprites = true;
    spriteSheet.spriteTable = sprites;
    const uint32_t particleColor = 0xC0804020u;
    const float position = 0.69f;

    struct Case
    {
        bool normal, tangent, color;
        int uvSets;
        const MeshParticleSheet* sheet;
    };
    // The cases switch the optional channels on and off and go from 0 to 5 UV sets. With the grid,
    // sets 0 and 1 are both animated; with the sprites only set 0 is, so set 1 must come out as
    // the mesh has it.
    const Case cases[] = {{true, true, true, 2, nullptr}, {true, false, true, 1, &grid}, {false, false, false, 0, nullptr},
                          {false, true, false, 3, &grid}, {true, false, false, 2, &spriteSheet}, {false, false, true, 5, nullptr}};
    for (const Case& c : cases)
    {
        MeshParticleVertexLayout layout;
        layout.normal = c.normal;
        layout.tangent = c.tangent;
        layout.color = c.color;
        layout.uvSets = c.uvSets;
        // The one-vertex steps.
        std::vector<uint8_t> expected;
        // Appends raw bytes with no gaps, so the order of the put calls is the vertex layout.
        // Vectors go in by component, which keeps any padding in their types out of the result.
        const auto put = [&expected](const void* p, size_t n)
        { expected.insert(expected.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
        const float frameValue = c.sheet != nullptr ? c.sheet->frameCount * position : 0.0f;
        for (uint32_t j = 0; j < 7; ++j)
        {
            const Vector4f* m = transform.full;
            const float* p = &mesh.positions[j * 3];
            // The order of the additions is part of the expectation: translation first, then the
            // x, y and z terms. Float sums depend on grouping, and memcmp sees a difference in the
            // last bit, so the kernel has to add in this order too.
            const float pos[3] = {m[3].x + m[0].x * p[0] + m[1].x * p[1] + m[2].x * p[2], m[3].y + m[0].y * p[0] + m[1].y * p[1] + m[2].y * p[2],
                                  m[3].z + m[0].z * p[0] + m[1].z * p[1] + m[2].z * p[2]};
            put(pos, 12);
            if (c.normal)
            {
                const Vector3f n = TransformMeshParticleNormal(normals, Vector3f(mesh.normals[j * 3], mesh.normals[j * 3 + 1], mesh.normals[j * 3 + 2]));
                put(&n.x, 4), put(&n.y, 4), put(&n.z, 4);
            }
            if (c.tangent)
            {
                const Vector3f t = TransformMeshParticleNormal(normals, Vector3f(mesh.tangents[j * 4], mesh.tangents[j * 4 + 1], mesh.tangents[j * 4 + 2]));
                put(&t.x, 4), put(&t.y, 4), put(&t.z, 4), put(&mesh.tangents[j * 4 + 3], 4);
            }
            if (c.color)
            {
                const uint32_t color = MultiplyMeshParticleColor(mesh.colors[j], particleColor);
                put(&color, 4);
            }
            for (int k = 0; k < c.uvSets; ++k)
            {
                const std::vector<float>& set = k == 0 ? mesh.uv0 : mesh.uv1; // sets past 1 repeat set 1
                Vector2f uv(set[j * 2], set[j * 2 + 1]);
                if (c.sheet != nullptr && (c.sheet->uvMask & (1u << k)) != 0)
                {
                    const uint32_t frame = MeshParticleSheetFrame(frameValue, k);
                    uv = c.sheet->sprites ? RemapMeshParticleSpriteUV(uv, frame, c.sheet->frameCount, c.sheet->spriteTable)
                                          : RemapMeshParticleGridUV(uv, frame, c.sheet->tilesX, c.sheet->tilesY);
                }
                put(&uv.x, 4), put(&uv.y, 4);
                // Set 1 is followed by two more floats, the fraction of the frame value and the
                // value itself, about 0.52 and 5.52 for the grid. They are 0 when set 1 is not
                // animated, but still take 8 bytes. A layout with fewer than two sets has none.
                if (k == 1)
                {
                    const bool animated = c.sheet != nullptr && (c.sheet->uvMask & 2u) != 0;
                    const float tail[2] = {animated ? frameValue - std::trunc(frameValue) : 0.0f, animated ? frameValue : 0.0f};
                    put(tail, 8);
                }
            }
        }
        ASSERT_EQ(expected.size(), 7 * layout.VertexSize());
        std::vector<uint8_t> written(expected.size() + 16, 0xCD);
        // The writers advance this pointer, and it must end right after the seventh vertex, as a
        // caller appending the next copy would continue from there.
        uint8_t* cursor = written.data();
        if (c.sheet != nullptr)
            WriteMeshParticleVerticesAnimatedUV(mesh.data, layout, particleColor, transform, position, *c.sheet, cursor);
        else
            WriteMeshParticleVertices(mesh.data, layout, particleColor, transform, cursor);
        EXPECT_EQ(cursor, written.data() + expected.size());
        EXPECT_EQ(std::memcmp(written.data(), expected.data(), expected.size()), 0)
            << c.normal << c.tangent << c.color << " " << c.uvSets << " sets";
        for (size_t i = expected.size(); i < written.size(); ++i)
            EXPECT_EQ(written[i], 0xCD) << "nothing past the vertices";
    }
}

// A job whose block cannot hold what its list needs must be refused as a whole: the count is 0 and
// neither vertices nor indices change. Here the list needs 24 bytes without instancing, but the
// instanced layout gives 8, just UV0.
TEST_F(ParticleCustomStreamWriterTest, ABlockSmallerThanItsListFillsWritesNothing)
{
    // A layout built for instancing leaves the centre and size out of its
    // extra bytes; a job that is not instanced then gets a block too small.
    const std::vector<uint8_t> list = StreamIds({kParticleStreamPosition, kParticleStreamTexCoord0, kParticleStreamCenter, kParticleStreamSize1});
    EXPECT_EQ(MeshParticleStreamBlockBytes(list.data(), false), 8u + 12u + 4u);
    EXPECT_EQ(MeshParticleStreamBlockBytes(list.data(), true), 12u + 4u);
    const ParticleVertexStreamLayout instancedLayout = CustomLayout(list, true, true);
    ASSERT_EQ(instancedLayout.extraStreamBytes, 8);
    Fill(5);
    StreamTestMesh mesh(3);
    m_Job.meshes[0] = &mesh.data;
    m_Job.meshCount = 1;
    m_Job.customStreams = list.data();
    m_Job.customBlockBytes = instancedLayout.extraStreamBytes;
    m_Job.layout = MeshParticleLayoutFromStreams(list.data(), m_Job.customBlockBytes);
    std::vector<uint8_t> vertices(5 * 3 * m_Job.layout.VertexSize(), 0xCD);
    std::vector<uint16_t> indices(5 * 3, 0xCDCD);
    const ParticleGeometryScratch scratch{m_Colors.data(), nullptr, nullptr};
    EXPECT_EQ(WriteMeshParticleGeometry(m_Job, m_Particles, scratch, vertices.data(), reinterpret_cast<uint8_t*>(indices.data())), 0u);
    EXPECT_EQ(vertices, std::vector<uint8_t>(vertices.size(), 0xCD));
    EXPECT_EQ(indices, std::vector<uint16_t>(indices.size(), 0xCDCD));

    // Instanced, a block short of the record's custom bytes.
    m_Job.instanced = true;
    m_Job.customBlockBytes = 12;
    m_Job.instanceStride = 48 + 12;
    std::vector<uint8_t> records(5 * 60, 0xCD);
    EXPECT_EQ(WriteMeshParticleGeometry(m_Job, m_Particles, scratch, records.data(), nullptr), 0u);
    EXPECT_EQ(records, std::vector<uint8_t>(records.size(), 0xCD));
}
