/*
 * Checks the vertices that the particle quad writers produce, down to single corners, UVs, normals
 * and bytes. The fixture holds one set of camera data, settings and particles; a test changes a
 * few fields and calls Write, which chooses the writer from the current state and returns its raw
 * output. Expected corners are mostly worked out by hand, while the wide billboard paths are
 * compared byte for byte with the lane-by-lane pipeline. The ParticleQuadCornerTest cases skip the
 * fixture and drive the flip, sheet UV and vertex emission steps directly on a batch of four
 * lanes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Geometry/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr size_t kDefaultVertexBytes = 36;

// Mirrors the default vertex layout, 12 + 12 + 4 + 8 = 36 bytes. VertexAt copies raw output into
// it, so the order of the fields matters as much as the size.
struct Vertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(Vertex) == kDefaultVertexBytes);

void ExpectNear(const Vector3f& a, const Vector3f& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// A camera at (0, 0, -10) looking along +z without roll, particles of size 1
// at rest in world space, no size bounds.
class ParticleQuadWriterTest : public testing::Test
{
protected:
    // Everything is zeroed first, so a test can count on any field not set here being 0: flags,
    // size slopes, pivot and shadow bias among them.
    ParticleQuadWriterTest() : m_Particles(kMemDefault), m_Modules(kMemDefault)
    {
        std::memset(&m_RenderData, 0, sizeof(m_RenderData));
        const float axes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}};
        std::memcpy(m_RenderData.cameraRight, axes[0], 16);
        std::memcpy(m_RenderData.cameraUp, axes[1], 16);
        std::memcpy(m_RenderData.cameraForward, axes[2], 16);
        std::memcpy(m_RenderData.cameraPosition, axes[3], 16);
        for (int row = 0; row < 3; ++row)
            std::memcpy(m_RenderData.worldToCamera[row], axes[row], 16);
        m_RenderData.simulationToWorld = Matrix4x4f::identity;
        m_RenderData.cameraRotation[3] = 1.0f;
        m_RenderData.systemRotation[3] = 1.0f;
        m_RenderData.depthPlane[2] = 1.0f;
        m_RenderData.depthPlane[3] = 10.0f;
        m_RenderData.scale = Vector3f(1.0f, 1.0f, 1.0f);
        // A negative upper bound means no bound. Zero would collapse every quad, as
        // AgeAndSizeBounds shows, so the cleared value can't be kept.
        m_RenderData.maxSizeOffset = -1.0f;
        m_RenderData.normalBendWeight = 1.0f;
        std::memset(&m_Settings, 0, sizeof(m_Settings));
        // The list end in the first slot makes the stream list empty; left at the cleared value,
        // the slot would read as a stream id.
        m_Settings.m_VertexStreams[0] = kParticleStreamListEnd;
    }

    // Places particle i at (i, 0, 0) with size 1 and puts i into the red channel, so that a vertex
    // shows by position and colour which particle it came from.
    void MakeParticles(size_t count)
    {
        m_Particles.Reserve(32);
        m_Particles.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            SetParticle(i, Vector3f(static_cast<float>(i), 0.0f, 0.0f), 1.0f);
            m_Particles.velocity.x[i] = m_Particles.velocity.y[i] = m_Particles.velocity.z[i] = 0.0f;
            m_Particles.animatedVelocity.x[i] = m_Particles.animatedVelocity.y[i] = m_Particles.animatedVelocity.z[i] = 0.0f;
            m_Particles.rotation.z[i] = 0.0f;
            m_Particles.agePercent[i] = 10.0f;
            m_Particles.invStartLifetime[i] = 0.5f;
            m_Particles.randomSeed[i] = static_cast<uint32_t>(1000 + 77 * i);
            m_Particles.color[i] = ColorRGBA32(static_cast<uint8_t>(i), 2, 3, 4);
        }
    }
    // The y and z sizes are written only once 3D sizes are in use; before that x alone stands for
    // all three.
    void SetParticle(size_t i, const Vector3f& position, float size)
    {
        m_Particles.position.x[i] = position.x;
        m_Particles.position.y[i] = position.y;
        m_Particles.position.z[i] = position.z;
        m_Particles.size.x[i] = size;
        if (m_Particles.uses3DSize)
            m_Particles.size.y[i] = m_Particles.size.z[i] = size;
    }

    // Runs the member the job would choose; the vertices of the rounded count.
    std::vector<uint8_t> Write(bool sorted = false)
    {
        const size_t count = m_Particles.GetParticleCount();
        m_Arrays.Allocate(count, true, sorted);
        for (size_t i = 0; i < m_Arrays.capacity; ++i)
        {
            // Entries past the count get a transparent colour, so that the padding lanes read
            // defined values.
            m_Arrays.colors[i] = i < count ? m_Particles.color[i] : ColorRGBA32(0, 0, 0, 0);
            m_Arrays.frames[i] = m_Frame;
            if (sorted)
                m_Arrays.sortPairs[i] = ParticleSortPair{static_cast<uint32_t>(count - 1 - std::min(i, count - 1)), 0.0f};
        }
        const ParticleGeometryWriterChoice choice = ChooseParticleGeometryWriter(
            0, m_Settings, m_RenderData.flags, m_Particles.uses3DRotation, m_Particles.uses3DSize, false);
        const size_t vertexBytes = GetParticleQuadVertexStride(m_Settings);
        // Sixteen extra bytes of 0xCD form a guard behind the block. Wide stores that run past the
        // last vertex would change them; they are checked and then cut off before returning.
        std::vector<uint8_t> out(m_Arrays.capacity * 4 * vertexBytes + 16, 0xCD);
        GetParticleQuadWriter(choice.QuadMember())(out.data(), m_RenderData, m_Settings, m_Modules, m_Particles, m_Arrays);
        for (size_t i = out.size() - 16; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xCD) << "past the reserved block";
        out.resize(out.size() - 16);
        return out;
    }
    // Vertices lie four to a quad, so corner 1 of quad 2 is vertex 9, at byte 324. The copy avoids
    // reading floats through a pointer into a byte vector.
    static Vertex VertexAt(const std::vector<uint8_t>& out, size_t quad, int corner)
    {
        Vertex v;
        std::memcpy(&v, out.data() + (quad * 4 + static_cast<size_t>(corner)) * kDefaultVertexBytes, sizeof(v));
        return v;
    }
    static Vector3f Corner(const std::vector<uint8_t>& out, size_t quad, int corner) { return VertexAt(out, quad, corner).position; }
    // The corners must be exactly equal, since a dropped particle keeps its four vertices and is
    // hidden only by having no area.
    static bool Collapsed(const std::vector<uint8_t>& out, size_t quad)
    {
        for (int corner = 1; corner < 4; ++corner)
            if (!(Corner(out, quad, corner) == Corner(out, quad, 0)))
                return false;
        return true;
    }

    ParticleSystemParticles m_Particles;
    ParticleSystemModules m_Modules;
    ParticleRenderArrays m_Arrays;
    ParticleSystemRenderData m_RenderData;
    ParticleRendererSettings m_Settings;
    float m_Frame = 0.0f;
};
} // namespace

TEST_F(ParticleQuadWriterTest, CountsAndPaddingQuads)
{
    MakeParticles(0);
    // Write is bypassed here, as an empty set must leave the output alone: the writer gets a
    // 16-byte buffer, less than a single vertex, and may not change a byte of it.
    m_Arrays.Allocate(0, false, false);
    uint8_t untouched[16];
    std::memset(untouched, 0xCD, sizeof(untouched));
    GetParticleQuadWriter(0)(untouched, m_RenderData, m_Settings, m_Modules, m_Particles, m_Arrays);
    for (uint8_t b : untouched)
        EXPECT_EQ(b, 0xCD);

    MakeParticles(5);
    const std::vector<uint8_t> plain = Write();
    ASSERT_EQ(plain.size(), 32 * kDefaultVertexBytes) << "8 quads";
    // Padding quads take the position of the last particle, index 4, in all four corners.
    // Comparing each with the same corner of quad 4 shows that they repeat its whole shape.
    for (size_t quad = 5; quad < 8; ++quad)
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_EQ(Corner(plain, quad, corner), Corner(plain, 4, corner)) << quad;

    // Sorted (the sort list repeats its last entry past the count).
    const std::vector<uint8_t> sorted = Write(true);
    for (size_t quad = 0; quad < 5; ++quad)
        EXPECT_EQ(Corner(sorted, quad, 0), Corner(plain, 4 - quad, 0)) << "sort order, by particle index";
    for (size_t quad = 5; quad < 8; ++quad)
        EXPECT_EQ(Corner(sorted, quad, 0), Corner(sorted, 4, 0)) << quad;
    // Colours are looked up by particle index and not by place in the drawing order: quad 0 shows
    // particle 4 and has to carry its colour.
    EXPECT_EQ(VertexAt(sorted, 0, 0).color, m_Particles.color[4]);
}

TEST_F(ParticleQuadWriterTest, AgeAndSizeBounds)
{
    MakeParticles(4);
    // The limit is inclusive: at 100 percent the quad is dropped, just below it is still drawn.
    m_Particles.agePercent[0] = 100.0f;
    m_Particles.agePercent[1] = 99.9f;
    std::vector<uint8_t> out = Write();
    EXPECT_TRUE(Collapsed(out, 0)) << "age 100";
    EXPECT_FALSE(Collapsed(out, 1)) << "age 99.9";

    // A small quad grows to lo / 2 in its larger size, keeping its aspect.
    m_Particles.Add3DSize();
    m_Particles.size.x[2] = 0.1f;
    m_Particles.size.y[2] = 0.05f;
    // The slope is 0, so lo is 1 at every depth. The half sizes 0.05 and 0.025 are multiplied by
    // 10, which brings the larger to 0.5 and the other to 0.25.
    m_RenderData.minSizeOffset = 1.0f;
    out = Write();
    const Vector3f c(2.0f, 0.0f, 0.0f);
    ExpectNear(Corner(out, 2, 0), c + Vector3f(-0.5f, 0.25f, 0.0f), 1e-5f, "grown corner A");
    // Behind the depth plane lo is negative: collapsed.
    m_RenderData.minSizeOffset = -1.0f;
    out = Write();
    EXPECT_TRUE(Collapsed(out, 2));
    // hi 0 with lo 0: collapsed; hi negative: no upper bound.
    m_RenderData.minSizeOffset = 0.0f;
    m_RenderData.maxSizeOffset = 0.0f;
    EXPECT_TRUE(Collapsed(Write(), 3));
    m_RenderData.maxSizeOffset = -1.0f;
    EXPECT_FALSE(Collapsed(Write(), 3));
}

// Uses three different position values and unequal scales, so that a swapped axis or a scale
// applied to the centre would show. Corner A comes out at (-1, 5, 3).
TEST_F(ParticleQuadWriterTest, CornerAOfAViewAlignedQuad)
{
    MakeParticles(1);
    SetParticle(0, Vector3f(1.0f, 2.0f, 3.0f), 2.0f);
    m_RenderData.scale = Vector3f(2.0f, 3.0f, 1.0f);
    const std::vector<uint8_t> out = Write();
    // right' = (2, 0, 0), up' = (0, 3, 0), half size 1.
    const Vertex a = VertexAt(out, 0, 0);
    ExpectNear(a.position, Vector3f(1.0f - 2.0f, 2.0f + 3.0f, 3.0f), 1e-5f, "A = c - right' hx + up' hy");
    // A is the upper left corner with UV (0, 1) and C, opposite to it, has (1, 0); the V axis
    // points up.
    EXPECT_EQ(a.u, 0.0f);
    EXPECT_EQ(a.v, 1.0f);
    EXPECT_EQ(VertexAt(out, 0, 2).u, 1.0f);
    EXPECT_EQ(VertexAt(out, 0, 2).v, 0.0f);
    EXPECT_EQ(a.color, m_Particles.color[0]);
}

TEST_F(ParticleQuadWriterTest, PivotsAndShadowBias)
{
    MakeParticles(1);
    SetParticle(0, Vector3f::zero, 2.0f);
    const Vector3f plain = Corner(Write(), 0, 0);
    // The test is on the squared length: 0.002 squared is 4e-6, below 1e-5, whereas 0.01 squared
    // is 1e-4 and takes effect.
    m_Settings.m_Pivot = Vector3f(0.002f, 0.0f, 0.0f);
    EXPECT_EQ(Corner(Write(), 0, 0), plain) << "a pivot at most sqrt(1e-5) long is ignored";
    m_Settings.m_Pivot = Vector3f(0.01f, 0.0f, 0.0f);
    // The pivot is measured in particle sizes, so 0.01 on a particle of size 2 moves the corner by
    // 0.02.
    ExpectNear(Corner(Write(), 0, 0), plain + Vector3f(0.02f, 0.0f, 0.0f), 1e-6f, "0.01 sx along R");
    // Reset so that the shadow checks below can compare with the same plain corner.
    m_Settings.m_Pivot = Vector3f::zero;

    m_Settings.m_ShadowBias = 0.5f;
    EXPECT_EQ(Corner(Write(), 0, 0), plain) << "no bias outside the shadow pass";
    m_RenderData.flags |= kParticleRenderShadowCaster;
    // The bias of 0.5 times the size of 2 pushes the quad 1 unit along the camera's forward axis,
    // +z.
    ExpectNear(Corner(Write(), 0, 0), plain + Vector3f(0.0f, 0.0f, 1.0f), 1e-6f, "forward times bias times size");
}

TEST_F(ParticleQuadWriterTest, OrientationFallbacksAndVariants)
{
    MakeParticles(1);
    // Facing, straight above the camera: camera up x f is zero, r is (1, 0, 0).
    SetParticle(0, Vector3f(0.0f, 5.0f, -10.0f), 2.0f);
    m_Settings.m_RenderAlignment = kParticleAlignFacing;
    m_Settings.m_AllowRoll = 1;
    std::vector<uint8_t> out = Write();
    ExpectNear(Corner(out, 0, 1) - Corner(out, 0, 0), Vector3f(2.0f, 0.0f, 0.0f), 1e-5f, "facing fallback");

    // Velocity (0, 0, 5): r falls back to (1, 0, 0).
    SetParticle(0, Vector3f::zero, 2.0f);
    m_Particles.velocity.z[0] = 5.0f;
    m_Settings.m_RenderAlignment = kParticleAlignVelocity;
    out = Write();
    ExpectNear(Corner(out, 0, 1) - Corner(out, 0, 0), Vector3f(2.0f, 0.0f, 0.0f), 1e-5f, "velocity fallback");
    // Back to rest: the stretched case at the end of this test depends on a zero velocity.
    m_Particles.velocity.z[0] = 0.0f;

    // Three angles (0, 0, theta) equal the one-angle member.
    m_Settings.m_RenderAlignment = kParticleAlignWorld;
    m_Particles.rotation.z[0] = 0.6f;
    const std::vector<uint8_t> one = Write();
    // From here on the particles keep three angles, so the later cases run with 3D rotation too.
    // All three angles are set again, which keeps the comparison independent of what the switch
    // leaves in the arrays.
    m_Particles.Add3DRotation();
    m_Particles.rotation.x[0] = m_Particles.rotation.y[0] = 0.0f;
    m_Particles.rotation.z[0] = 0.6f;
    const std::vector<uint8_t> three = Write();
    for (int corner = 0; corner < 4; ++corner)
        ExpectNear(Corner(three, 0, corner), Corner(one, 0, corner), 1e-6f, "three angles");

    // A horizontal billboard of size 2: corners 1 from the centre, between hr and hu.
    m_Settings.m_RenderMode = kParticleRenderHorizontal;
    m_RenderData.billboardRight = Vector3f(1.0f, 0.0f, 0.0f);
    m_RenderData.billboardUp = Vector3f(0.0f, 0.0f, 1.0f);
    m_Particles.rotation.z[0] = 0.0f;
    out = Write();
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_NEAR(Magnitude(Corner(out, 0, corner)), 1.0f, 1e-5f) << corner;
    ExpectNear(Corner(out, 0, 0), Vector3f(0.70710677f, 0.0f, 0.70710677f), 1e-5f, "45 degrees between hr and hu");

    // Stretched at rest, and moving with the camera: collapsed.
    m_Settings.m_RenderMode = kParticleRenderStretched;
    m_Settings.m_LengthScale = 2.0f;
    EXPECT_TRUE(Collapsed(Write(), 0)) << "at rest";
    m_Particles.velocity.x[0] = 3.0f;
    EXPECT_FALSE(Collapsed(Write(), 0));
    // Scaled by 1, the camera velocity (3, 0, 0) cancels the particle's own, leaving no direction
    // to stretch along.
    m_Settings.m_CameraVelocityScale = 1.0f;
    m_RenderData.cameraVelocity = Vector3f(3.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Collapsed(Write(), 0)) << "v_cam 0";
}

TEST_F(ParticleQuadWriterTest, CustomStreamLayouts)
{
    MakeParticles(4);
    // Installs a custom stream list. The terminator has to follow the last id, and the stride is
    // derived from the finished list, so it is computed last.
    const auto streams = [this](std::initializer_list<uint8_t> ids)
    {
        size_t i = 0;
        for (uint8_t id : ids)
            m_Settings.m_VertexStreams[i++] = id;
        m_Settings.m_VertexStreams[i] = kParticleStreamListEnd;
        m_Settings.m_UseCustomVertexStreams = 1;
        m_Settings.customStreamStride = static_cast<uint16_t>(SumParticleStreamRecordBytes(m_Settings.m_VertexStreams));
    };
    // Both orders must give the same vertex: position at byte 0, colour at 12, UV at 16. The list
    // says which streams are present, not where they go.
    for (const auto& order : {std::initializer_list<uint8_t>{kParticleStreamPosition, kParticleStreamColor, kParticleStreamTexCoord0},
                              std::initializer_list<uint8_t>{kParticleStreamTexCoord0, kParticleStreamColor, kParticleStreamPosition}})
    {
        streams(order);
        // The two strides differ: the record bytes of the list come to 8, while a finished vertex
        // takes 24.
        EXPECT_EQ(m_Settings.customStreamStride, 8);
        EXPECT_EQ(GetParticleQuadVertexStride(m_Settings), 24u);
        const std::vector<uint8_t> out = Write();
        ASSERT_EQ(out.size(), 16u * 24u);
        // Particle 1, corner A: position, colour, UV.
        const uint8_t* v = out.data() + 4 * 24;
        float position[3], uv[2];
        ColorRGBA32 color;
        std::memcpy(position, v, 12);
        std::memcpy(&color, v + 12, 4);
        std::memcpy(uv, v + 16, 8);
        EXPECT_EQ(position[0], 0.5f);
        EXPECT_EQ(color, m_Particles.color[1]);
        EXPECT_EQ(uv[0], 0.0f);
        EXPECT_EQ(uv[1], 1.0f);
    }

    streams({kParticleStreamPosition, kParticleStreamCornerIndex});
    const std::vector<uint8_t> corners = Write();
    ASSERT_EQ(corners.size(), 16u * 16u);
    for (int corner = 0; corner < 4; ++corner)
    {
        float index;
        std::memcpy(&index, corners.data() + static_cast<size_t>(corner) * 16 + 12, 4);
        // The corner number is stored as a float right after the 12 bytes of position.
        EXPECT_EQ(index, static_cast<float>(corner));
    }
}

TEST_F(ParticleQuadWriterTest, RecordStreamsFromTheStorage)
{
    MakeParticles(2);
    m_Particles.rotation.z[1] = 0.25f;
    m_Particles.size.x[1] = 3.0f;
    // The id 60 stands for no known stream. It is put before the last entry, so that the offset of
    // the age random shows whether the id took up room.
    const uint8_t list[] = {kParticleStreamRotation3, kParticleStreamSize3, kParticleStreamCustomA4, kParticleStreamSeedRandom1, 60,
                            kParticleStreamAgeRandom1, kParticleStreamListEnd};
    const uint32_t stride = SumParticleStreamRecordBytes(list);
    // Gives the offsets used below: Rotation3 at 0, Size3 at 12, CustomA4 at 24, the seed random
    // at 40 and the age random at 44.
    EXPECT_EQ(stride, 12u + 12u + 16u + 4u + 4u);
    m_Arrays.Allocate(2, false, false);
    // Two particles are rounded up to a group of four, so there are records for four.
    std::vector<uint8_t> records(stride * 4, 0xCD);
    uint8_t* table[kParticleVertexStreamCount];
    const auto read = [&](size_t particle, size_t offset, int n)
    {
        std::vector<float> v(static_cast<size_t>(n));
        std::memcpy(v.data(), records.data() + stride * particle + offset, sizeof(float) * static_cast<size_t>(n));
        return v;
    };
    LogCapture log;
    PrepareCustomVertexStreams(list, records.data(), stride, false, m_RenderData, m_Particles, m_Arrays, table, false);
    EXPECT_EQ(read(1, 0, 3), (std::vector<float>{0.0f, 0.0f, 0.25f})) << "one-angle Rotation3";
    EXPECT_EQ(read(1, 12, 3), (std::vector<float>{3.0f, 3.0f, 3.0f})) << "Size3 without 3D sizes";
    EXPECT_EQ(read(1, 24, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f})) << "CustomA4 without custom data";
    const float seedRandom = read(1, 40, 1)[0];
    const float ageRandom = read(1, 44, 1)[0];
    EXPECT_GE(seedRandom, 0.0f);
    EXPECT_LE(seedRandom, 1.0f);
    const std::vector<std::string> errors = log.Messages(kLogTypeError);
    // Taken before the second call below, which meets the same unknown id again.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], Format(kUnexpectedParticleVertexStreamMessage, 60).c_str());
    // The table holds, for each stream, the address of its value in the first record; later
    // particles follow at steps of stride.
    EXPECT_EQ(table[kParticleStreamSeedRandom1], records.data() + 40) << "the unknown id takes no room";

    // Later in life: the seed random stays, the age random moves.
    m_Particles.agePercent[1] = 10.5f;
    PrepareCustomVertexStreams(list, records.data(), stride, false, m_RenderData, m_Particles, m_Arrays, table, false);
    EXPECT_EQ(read(1, 40, 1)[0], seedRandom);
    EXPECT_NE(read(1, 44, 1)[0], ageRandom);
}

// The flip values are only 0 and 1, never and always, so the results do not hang on the four
// seeds. Flipping x swaps A with B and C with D, giving {1, 0, 3, 2}; flipping both exchanges
// opposite corners. The sign is 1 when exactly one axis is flipped, as that mirrors the image, and
// -1 for none or both.
TEST(ParticleQuadCornerTest, FlipsPermuteTheCornersAndSetTheTangentSign)
{
    const uint32_t seeds[4] = {1, 2, 3, 4};
    struct Case
    {
        float flipX, flipY;
        int32_t slots[4];
        float sign;
        bool swapped;
    };
    for (const Case& c : {Case{1.0f, 0.0f, {1, 0, 3, 2}, 1.0f, true}, Case{1.0f, 1.0f, {2, 3, 0, 1}, -1.0f, true},
                          Case{0.0f, 1.0f, {3, 2, 1, 0}, 1.0f, false}, Case{0.0f, 0.0f, {0, 1, 2, 3}, -1.0f, false}})
    {
        ParticleQuadBatch batch;
        ResetQuadCornerAttributes(batch);
        Vector3f a[4], b[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            // The offsets of A and B differ only in the sign of x, so a.x alone shows whether the
            // two were exchanged, which happens just with a flip in x.
            a[lane] = Vector3f(-1.0f, 0.0f, 0.0f);
            b[lane] = Vector3f(1.0f, 0.0f, 0.0f);
        }
        ApplyRandomFlip(c.flipX, c.flipY, seeds, batch, a, b);
        for (int lane = 0; lane < 4; ++lane)
        {
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(batch.cornerIndex[j][lane], c.slots[j]) << c.flipX << " " << c.flipY;
            EXPECT_EQ(batch.tangentSign[lane], c.sign);
            EXPECT_EQ(a[lane].x, c.swapped ? 1.0f : -1.0f) << "the tangent then points from B to A";
        }
    }
}

TEST(ParticleQuadCornerTest, SheetCellsAndSprites)
{
    ParticleSystemRenderData renderData{};
    // The low bits hold the 4 columns, the shifted part the 2 rows.
    renderData.flags = 4u | (2u << kParticleRenderTilesYShift);
    ParticleQuadBatch batch;
    ResetQuadCornerAttributes(batch);
    const float frames[4] = {5.5f, 7.2f, 0.0f, 0.0f};
    ComputeSheetUVs(renderData, frames, 3u, false, nullptr, 0, false, batch);
    // F 5.5 on 4 x 2: row 1, column 1.
    EXPECT_EQ(batch.uv0[0][0][0], 0.25f);
    EXPECT_EQ(batch.uv0[0][0][1], 0.5f);
    EXPECT_EQ(batch.uv0[2][0][0], 0.5f);
    EXPECT_EQ(batch.uv0[2][0][1], 0.0f);
    // The second set of the last frame, 7.2: row 2, column 0, one row below.
    EXPECT_EQ(batch.uv1[3][1][0], 0.0f);
    EXPECT_EQ(batch.uv1[3][1][1], -0.5f);

    SpriteFrameData sprites[3];
    for (int i = 0; i < 3; ++i)
        sprites[i] = SpriteFrameData{{0.1f * static_cast<float>(i), 0.0f}, {0.1f * static_cast<float>(i) + 0.05f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    renderData.sheetFrameCount = 3;
    const float spriteFrames[4] = {2.9f, 3.0f, -0.5f, 1.0f};
    ComputeSheetUVs(renderData, spriteFrames, 3u, true, sprites, 3, false, batch);
    EXPECT_FLOAT_EQ(batch.uv0[0][0][0], 0.2f) << "F 2.9: frame 2";
    EXPECT_FLOAT_EQ(batch.uv1[0][0][0], 0.0f) << "the next frame wraps to 0";
    EXPECT_FLOAT_EQ(batch.uv0[0][1][0], 0.2f) << "a position of exactly 1: the last sprite, not one past it";
    // A frame of -0.5 is held at sprite 0.
    EXPECT_FLOAT_EQ(batch.uv0[0][2][0], 0.0f);
    EXPECT_FLOAT_EQ(batch.uv0[0][3][0], 0.1f);
}

TEST(ParticleQuadCornerTest, NormalsBendByTheWeight)
{
    ParticleQuadBatch batch;
    ResetQuadCornerAttributes(batch);
    for (int lane = 0; lane < 4; ++lane)
    {
        // All lanes name particle 0 because the colour array has a single entry.
        batch.particle[lane] = 0;
        batch.offsetA[lane] = Vector3f(-1.0f, 1.0f, 0.0f);
        batch.offsetB[lane] = Vector3f(1.0f, 1.0f, 0.0f);
        for (int j = 0; j < 4; ++j)
            batch.corners[j][lane] = Vector3f::zero;
    }
    const ColorRGBA32 colors[1] = {ColorRGBA32(1, 2, 3, 4)};
    uint8_t* table[kParticleVertexStreamCount] = {};
    std::vector<uint8_t> out(16 * kDefaultVertexBytes);
    const float h = 0.70710677f;
    for (float t : {1.0f, 0.0f})
    {
        // The return value is the end of the written data, so the calls for successive batches can
        // be chained; four quads give 16 vertices of 36 bytes.
        EXPECT_EQ(EmitParticleQuadVertices(out.data(), batch, true, table, nullptr, 0, Matrix4x4f::identity, t, colors), out.data() + out.size());
        Vertex v[4];
        std::memcpy(v, out.data(), sizeof(v));
        if (t == 1.0f)
        {
            ExpectNear(v[0].normal, Vector3f(-h, h, 0.0f), 1e-6f, "n_A the unit corner direction");
            ExpectNear(v[2].normal, Vector3f(h, -h, 0.0f), 1e-6f, "n_C");
        }
        else
            for (int j = 0; j < 4; ++j)
                ExpectNear(v[j].normal, Cross(Vector3f(-h, h, 0.0f), Vector3f(h, h, 0.0f)), 1e-6f, "A x B");
    }
}

// Eleven particles fill two groups of four and leave a third with one padding lane. Particle 3 is
// collapsed by its age; the others stay at 90 or below.
TEST_F(ParticleQuadWriterTest, TheFourWideBillboardsMatchTheLaneByLanePipeline)
{
    MakeParticles(11);
    for (size_t i = 0; i < 11; ++i)
    {
        SetParticle(i, Vector3f(0.3f * static_cast<float>(i), -0.7f * static_cast<float>(i), 0.1f * static_cast<float>(i)),
                    0.2f + 0.13f * static_cast<float>(i));
        m_Particles.rotation.z[i] = 0.9f * static_cast<float>(i) - 3.0f;
        m_Particles.agePercent[i] = i == 3 ? 100.0f : 9.0f * static_cast<float>(i);
    }
    // Shear, translation, camera roll, size bounds, bent normals and shadow bias are all switched
    // on, so that a term handled differently in either path changes the bytes.
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 1) = 0.25f;
    m.Get(2, 3) = 4.0f;
    m_RenderData.simulationToWorld = m;
    m_RenderData.cameraRotation[2] = 0.2f;
    // Keeps the quaternion at unit length with 0.2 in z.
    m_RenderData.cameraRotation[3] = std::sqrt(1.0f - 0.04f);
    m_RenderData.minSizeOffset = 0.5f;
    m_RenderData.maxSizeSlope = 0.1f;
    m_RenderData.normalBendWeight = 0.3f;
    m_RenderData.flags = kParticleRenderShadowCaster;
    m_Settings.m_ShadowBias = 0.2f;
    for (bool sorted : {false, true})
    {
        // The flag is still set from the previous round of the loop, so it is cleared to get the
        // wide path again.
        m_RenderData.flags &= ~uint32_t(kParticleRenderFlipInUse);
        const std::vector<uint8_t> fourWide = Write(sorted);
        // A flip that never flips takes the lane-by-lane pipeline.
        m_RenderData.flags |= kParticleRenderFlipInUse;
        const std::vector<uint8_t> laneByLane = Write(sorted);
        ASSERT_EQ(fourWide.size(), laneByLane.size());
        // Exact equality, with no tolerance: a change that reorders float operations in one path
        // has to be made in the other as well. Padding quads are part of the comparison.
        EXPECT_EQ(std::memcmp(fourWide.data(), laneByLane.data(), fourWide.size()), 0) << (sorted ? "sorted" : "in order");
    }
}

// Where the processor has AVX, unsorted particles go eight at a time: two
// whole groups and a tail of five, with collapsed particles (age 100) in the
// upper half of a group and in the tail.
TEST_F(ParticleQuadWriterTest, TheEightWideBillboardsMatchTheLaneByLanePipeline)
{
    constexpr size_t kCount = 21;
    MakeParticles(kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        const float f = static_cast<float>(i);
        SetParticle(i, Vector3f(0.3f * f - 2.0f, 0.45f * f, -0.2f * f), 0.1f + 0.07f * f);
        m_Particles.rotation.z[i] = 1.7f * f - 9.0f;
        // Particle 13 is lane 5 of the second group of eight, particle 18 the third of the tail.
        // The remaining ages end at 90, so no other particle collapses.
        m_Particles.agePercent[i] = i == 13 || i == 18 ? 100.0f : 4.5f * f;
    }
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(1, 0) = -0.5f;
    m.Get(0, 3) = 3.0f;
    m_RenderData.simulationToWorld = m;
    m_RenderData.minSizeOffset = 0.3f;
    m_RenderData.maxSizeSlope = 0.05f;
    m_RenderData.normalBendWeight = 0.6f;
    // The flag selects the path under test: cleared for the wide one, set for the reference.
    // Nothing else may change between the two calls.
    m_RenderData.flags &= ~uint32_t(kParticleRenderFlipInUse);
    const std::vector<uint8_t> fast = Write(false);
    m_RenderData.flags |= kParticleRenderFlipInUse;
    const std::vector<uint8_t> laneByLane = Write(false);
    ASSERT_EQ(fast.size(), laneByLane.size());
    EXPECT_EQ(std::memcmp(fast.data(), laneByLane.data(), fast.size()), 0);
}

// Where the processor has AVX-512, unsorted particles go sixteen at a time,
// then eight, then four: two groups of sixteen, one of eight and a tail of
// five, with collapsed particles (age 100) in either half of a sixteen, in
// the eight and in the tail, and a zero size whose normals take the fallback.
TEST_F(ParticleQuadWriterTest, TheSixteenWideBillboardsMatchTheLaneByLanePipeline)
{
    constexpr size_t kCount = 45;
    MakeParticles(kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        const float f = static_cast<float>(i);
        // Particle 27 has size 0 and sits in the upper half of the second sixteen.
        SetParticle(i, Vector3f(0.21f * f - 4.0f, 0.37f * f - 1.5f, 0.05f * f - 0.8f), i == 27 ? 0.0f : 0.08f + 0.05f * f);
        m_Particles.rotation.z[i] = 1.3f * f - 20.0f;
        // Particle 36 falls in the group of eight, which covers 32 to 39, and particle 43 in the
        // tail from 40 on. The other ages reach at most 92.4.
        m_Particles.agePercent[i] = i == 5 || i == 22 || i == 36 || i == 43 ? 100.0f : 2.1f * f;
    }
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 2) = 0.4f;
    m.Get(2, 1) = -0.3f;
    m.Get(1, 3) = -2.0f;
    m_RenderData.simulationToWorld = m;
    m_RenderData.cameraRotation[2] = 0.3f;
    m_RenderData.cameraRotation[3] = std::sqrt(1.0f - 0.09f);
    m_RenderData.minSizeOffset = 0.2f;
    m_RenderData.maxSizeSlope = 0.07f;
    m_RenderData.normalBendWeight = 0.45f;
    m_RenderData.flags = kParticleRenderShadowCaster;
    m_Settings.m_ShadowBias = 0.15f;
    const std::vector<uint8_t> fast = Write(false);
    m_RenderData.flags |= kParticleRenderFlipInUse;
    const std::vector<uint8_t> laneByLane = Write(false);
    ASSERT_EQ(fast.size(), laneByLane.size());
    // Compares quad by quad, so a failure names the particle and with it the group width that
    // handled it. Only the 45 real quads are compared, not the padding behind them.
    for (size_t quad = 0; quad < kCount; ++quad)
        EXPECT_EQ(std::memcmp(fast.data() + quad * 4 * kDefaultVertexBytes, laneByLane.data() + quad * 4 * kDefaultVertexBytes,
                              4 * kDefaultVertexBytes),
                  0)
            << "quad " << quad;
}
