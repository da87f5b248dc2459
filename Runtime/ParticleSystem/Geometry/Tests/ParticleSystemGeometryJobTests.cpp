/*
 * Runs the particle geometry and trail jobs directly on small hand-filled systems and reads back
 * the bytes they write. The tests cover index generation, the layout of the render arrays, the
 * choice of vertex writer, the reference that keeps particle storage alive while a job is pending,
 * and the vertices of trails and ribbons. Output buffers are prefilled with a marker value, so
 * both missing writes and writes past the end show up. A job that releases particle data needs a
 * RetainParticleData call before it runs, which the tests make by hand after Init.
 */
#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Geometry/Tests/ParticleGeometryTestSupport.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryBatchLayout.h"
#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/Geometry/ParticleSystemTrailJob.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{

// Value initialisation zeroes the rest, including the pivot, so mode and alignment alone steer the
// writer choice unless a test sets more.
ParticleRendererSettings Settings(uint16_t mode, int32_t alignment)
{
    ParticleRendererSettings settings{};
    settings.m_RenderMode = mode;
    settings.m_RenderAlignment = alignment;
    return settings;
}

// Stores all four lanes and compares the first with the last, because the angle is expected to be
// repeated across the vector and not left in one lane.
float Twist(float x, float y, float z, float w)
{
    float out[4];
    _mm_storeu_ps(out, QuaternionTwistAngle(_mm_setr_ps(x, y, z, w)));
    EXPECT_EQ(out[0], out[3]);
    return out[0];
}
} // namespace

TEST(ParticleGeometryJobTest, TheQuadIndexJobWritesWholeQuadsOnly)
{
    ParticleGeometryJobBatch* batch = AllocateGeometryJobBatch(2);
    std::vector<uint16_t> indices(24, 0xBEEF);
    batch->descriptors[0].indexData = indices.data();
    // 23 indices are three whole quads (18) and five left over. The five fit inside the stated
    // count but must stay untouched, as must the 24th element beyond it.
    batch->descriptors[0].indexCount = 6 * 3 + 5;
    batch->descriptors[0].indexStride = 2;
    ParticleSystemGeometryJob::Execute(*batch, 0);
    // Quad q uses vertices 4q to 4q + 3 as the triangles (0, 1, 2) and (0, 2, 3), so the third
    // quad starts at 8.
    const uint16_t expected[18] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(indices[i], expected[i]) << i;
    for (size_t i = 18; i < indices.size(); ++i)
        EXPECT_EQ(indices[i], 0xBEEF) << "past the last whole quad: " << i;

    // Five indices are less than one quad, so the job must write nothing at all.
    std::vector<uint16_t> few(6, 0xBEEF);
    batch->descriptors[1].indexData = few.data();
    batch->descriptors[1].indexCount = 5;
    ParticleSystemGeometryJob::Execute(*batch, 1);
    for (uint16_t index : few)
        EXPECT_EQ(index, 0xBEEF);
    FreeGeometryJobBatch(batch);
}

TEST(ParticleGeometryJobTest, RenderArraysAreOneBlockRoundedToFour)
{
    // A zero count gives null arrays even though both optional arrays are requested.
    ParticleRenderArrays none;
    none.Allocate(0, true, true);
    EXPECT_EQ(none.colors, nullptr);
    EXPECT_EQ(none.frames, nullptr);
    EXPECT_EQ(none.sortPairs, nullptr);
    EXPECT_EQ(none.capacity, 0u);

    ParticleRenderArrays all;
    all.Allocate(5, true, true);
    // Five rounds up to eight. Colours and frames take 4 bytes an element, so frames start at byte
    // 32 and sort pairs at byte 64. Rounding to four elements makes these two arrays multiples of
    // 16 bytes, which carries the block's 16-byte alignment on to the array that follows.
    EXPECT_EQ(all.capacity, 8u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(all.colors) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(all.frames), reinterpret_cast<const uint8_t*>(all.colors) + 8 * 4);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(all.sortPairs), reinterpret_cast<const uint8_t*>(all.frames) + 8 * 4);

    // Without frames the sort pairs move up directly behind the colours: one particle rounds to
    // four, so they start at byte 16.
    ParticleRenderArrays sorted;
    sorted.Allocate(1, false, true);
    EXPECT_EQ(sorted.frames, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(sorted.sortPairs), reinterpret_cast<const uint8_t*>(sorted.colors) + 4 * 4);
}

TEST(ParticleGeometryJobTest, TheWriterFollowsModeAlignmentAndPass)
{
    // One input row and its expected choice. With meshCount 0 only quadRow and threeAngles are
    // compared, otherwise only meshVariant; the expectation that does not apply is left at 0.
    struct Case
    {
        const char* what;
        int32_t meshCount;
        uint16_t mode;
        int32_t alignment;
        bool shadow;
        bool threeAngles;
        int quadRow;
        int meshVariant;
    };
    // The rows to watch are the exceptions: a shadow pass turns facing into the view-aligned
    // writer for quads and into the common one for meshes, stretched mode overrides the facing
    // alignment, and a mesh alignment without a writer of its own falls back to the common one.
    const Case cases[] = {
        {"view", 0, kParticleRenderBillboard, kParticleAlignView, false, false, kParticleQuadBillboard, 0},
        {"world", 0, kParticleRenderBillboard, kParticleAlignWorld, false, false, kParticleQuadBillboard, 0},
        {"facing", 0, kParticleRenderBillboard, kParticleAlignFacing, false, false, kParticleQuadFacing, 0},
        {"facing from a light", 0, kParticleRenderBillboard, kParticleAlignFacing, true, false, kParticleQuadBillboard, 0},
        {"velocity", 0, kParticleRenderBillboard, kParticleAlignVelocity, false, false, kParticleQuadVelocity, 0},
        {"3D rotation", 0, kParticleRenderBillboard, kParticleAlignLocal, false, true, kParticleQuadBillboard, 0},
        {"stretched", 0, kParticleRenderStretched, kParticleAlignFacing, false, false, kParticleQuadStretched, 0},
        {"horizontal", 0, kParticleRenderHorizontal, kParticleAlignView, false, false, kParticleQuadHorizontal, 0},
        {"vertical", 0, kParticleRenderVertical, kParticleAlignView, false, false, kParticleQuadVertical, 0},
        {"mesh world", 1, kParticleRenderMesh, kParticleAlignWorld, false, false, 0, kParticleMeshWorld},
        {"mesh local", 2, kParticleRenderMesh, kParticleAlignLocal, false, false, 0, kParticleMeshLocal},
        {"mesh velocity", 1, kParticleRenderMesh, kParticleAlignVelocity, false, false, 0, kParticleMeshVelocity},
        {"mesh facing", 4, kParticleRenderMesh, kParticleAlignFacing, false, false, 0, kParticleMeshFacing},
        {"mesh facing from a light", 1, kParticleRenderMesh, kParticleAlignFacing, true, false, 0, kParticleMeshCommon},
        {"mesh view", 1, kParticleRenderMesh, kParticleAlignView, false, false, 0, kParticleMeshCommon},
        {"mesh alignment above 4", 1, kParticleRenderMesh, 7, false, false, 0, kParticleMeshCommon},
    };
    for (const Case& c : cases)
    {
        // The last two arguments are 3D sizes and sprite frames. Either one selects the general
        // writer, so both stay off here and have their own test.
        const ParticleGeometryWriterChoice choice = ChooseParticleGeometryWriter(
            c.meshCount, Settings(c.mode, c.alignment), c.shadow ? kParticleRenderShadowCaster : 0u, c.threeAngles, false, false);
        EXPECT_EQ(choice.meshCount, c.meshCount) << c.what;
        if (c.meshCount == 0)
        {
            EXPECT_EQ(choice.quadRow, c.quadRow) << c.what;
            EXPECT_EQ(choice.threeAngles, c.threeAngles) << c.what;
        }
        else
            EXPECT_EQ(choice.meshVariant, c.meshVariant) << c.what;
    }
    // A light's view of facing particles is exactly the view-aligned member.
    const ParticleGeometryWriterChoice view = ChooseParticleGeometryWriter(0, Settings(0, kParticleAlignView), 0, false, false, false);
    const ParticleGeometryWriterChoice shadow =
        ChooseParticleGeometryWriter(0, Settings(0, kParticleAlignFacing), kParticleRenderShadowCaster, false, false, false);
    // QuadMember folds row, angle count and the general flag into one number, so a single
    // comparison covers all three.
    EXPECT_EQ(view.QuadMember(), shadow.QuadMember());
}

TEST(ParticleGeometryJobTest, PivotsUpToTheThresholdKeepTheFastPath)
{
    ParticleRendererSettings settings = Settings(kParticleRenderBillboard, kParticleAlignView);
    EXPECT_FALSE(ChooseParticleGeometryWriter(0, settings, 0, false, false, false).general);
    // The limit applies to the squared length and includes 1e-5 itself. The next check confirms
    // that the rounded square root does not square to more than the limit, otherwise the fast path
    // expectation would rest on rounding. The later 0.0032 squares to 1.024e-5, just above it.
    settings.m_Pivot = Vector3f(std::sqrt(1e-5f), 0.0f, 0.0f);
    EXPECT_LE(settings.m_Pivot.x * settings.m_Pivot.x, 1e-5f);
    EXPECT_FALSE(ChooseParticleGeometryWriter(0, settings, 0, false, false, false).general);
    settings.m_Pivot = Vector3f(0.0f, 0.0032f, 0.0f);
    EXPECT_TRUE(ChooseParticleGeometryWriter(0, settings, 0, false, false, false).general);
    // Back to a zero pivot, so that only the flag under test can select the general writer.
    settings.m_Pivot = Vector3f::zero;
    EXPECT_TRUE(ChooseParticleGeometryWriter(0, settings, 0, false, true, false).general) << "3D sizes";
    EXPECT_TRUE(ChooseParticleGeometryWriter(0, settings, 0, false, false, true).general) << "sprite frames";

    // The eighteen quad members are distinct.
    std::vector<int> members;
    // Rows up to velocity exist with one and with three angles, later rows with one only, and
    // general doubles each of them. The loops run in the order of the numbering, with general
    // changing fastest.
    for (int row = kParticleQuadBillboard; row <= kParticleQuadVertical; ++row)
        for (int angles = 0; angles < (row <= kParticleQuadVelocity ? 2 : 1); ++angles)
            for (int general = 0; general < 2; ++general)
            {
                ParticleGeometryWriterChoice choice;
                choice.quadRow = static_cast<uint8_t>(row);
                choice.threeAngles = angles != 0;
                choice.general = general != 0;
                members.push_back(choice.QuadMember());
            }
    ASSERT_EQ(members.size(), size_t(ParticleGeometryWriterChoice::kQuadMemberCount));
    // Matching the loop counter proves more than distinct values: the numbers run from 0 without
    // gaps, so they can index a table of kQuadMemberCount entries.
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_EQ(members[i], static_cast<int>(i));
}

TEST(ParticleGeometryJobTest, TheJobReleasesTheStorageOfADestroyedComponentOnce)
{
    EnsureParticleGeometryClassesForTests();
    ParticleSystem* system = CreateObjectFromCode<ParticleSystem>();
    ParticleSystemParticles& particles = system->GetParticles();
    particles.Resize(3);

    ParticleGeometryJobBatch* batch = AllocateGeometryJobBatch(1);
    ParticleSystemGeometryJob& record = batch->records[0];
    // Init stores addresses but takes no reference. The component holds one and RetainParticleData
    // adds the job's, which makes the count of 2 expected below.
    record.Init(*system);
    ParticleSystem::RetainParticleData(particles);
    EXPECT_EQ(record.memLabel, system->GetMemoryLabel());
    EXPECT_EQ(record.particles, &particles);
    EXPECT_EQ(record.modules, &system->GetModules());
    EXPECT_EQ(record.meshBlock.meshCount, 0);
    EXPECT_EQ(particles.referenceCount.load(), 2);

    // The component goes while the job is pending: the storage stays.
    Object::DeleteInstance(system);
    EXPECT_EQ(particles.referenceCount.load(), 1);
    EXPECT_EQ(particles.GetParticleCount(), 3u);

    // No pointers: nothing written; the release frees both blocks (the
    // sanitizer reports a double free or a leak otherwise), and again is a
    // no-op.
    ParticleSystemGeometryJob::Execute(*batch, 0);
    // Execute dropped the last reference, so the particles variable must not be read any more. The
    // record's null pointers are what make the second Release harmless.
    EXPECT_EQ(record.particles, nullptr);
    EXPECT_EQ(record.modules, nullptr);
    record.Release();
    FreeGeometryJobBatch(batch);
}

TEST(ParticleGeometryJobTest, TheTwistIsTheRollAboutTheForwardAxis)
{
    EXPECT_EQ(Twist(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    // A turn by a about z is the quaternion (0, 0, sin(a/2), cos(a/2)). The samples stay within
    // plus and minus pi, where the angle is unique, and the sign must survive: -2.0 may not come
    // back as 2.0.
    for (float a : {-3.1f, -2.0f, -0.5f, -0.01f, 0.01f, 0.7f, 1.5707964f, 2.5f, 3.1f})
        EXPECT_NEAR(Twist(0.0f, 0.0f, std::sin(a * 0.5f), std::cos(a * 0.5f)), a, 2e-5f) << a;
    const float h = std::sqrt(0.5f);
    // The float quaternion is off unit by about 6e-8, and the arc cosine
    // near 1 turns that into a few 1e-4.
    EXPECT_NEAR(Twist(h, 0.0f, 0.0f, h), 0.0f, 1e-3f) << "90 degrees about x";
    // Forward onto (0, 0, -1): still a defined angle.
    EXPECT_TRUE(std::isfinite(Twist(0.0f, 1.0f, 0.0f, 0.0f)));
}

namespace
{
// A loose system with a camera at (0, 0, -10) looking along +z.
class ParticleTrailJobTest : public testing::Test
{
protected:
    // The view is zeroed first and then given identity axes. The camera sits at z = -10, so
    // worldToCamera needs a translation of +10: the world origin lies ten units in front.
    // simulationToWorld must be set after the memset, since a zero matrix would collapse the
    // points onto one spot.
    void SetUp() override
    {
        EnsureParticleGeometryClassesForTests();
        m_System = CreateObjectFromCode<ParticleSystem>();
        std::memset(&m_View, 0, sizeof(m_View));
        const float axes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}};
        std::memcpy(m_View.cameraRight, axes[0], 16);
        std::memcpy(m_View.cameraUp, axes[1], 16);
        std::memcpy(m_View.cameraForward, axes[2], 16);
        std::memcpy(m_View.cameraPosition, axes[3], 16);
        for (int row = 0; row < 3; ++row)
            std::memcpy(m_View.worldToCamera[row], axes[row], 16);
        m_View.worldToCameraTranslation[2] = 10.0f;
        m_View.simulationToWorld = Matrix4x4f::identity;
        m_System->GetModules().trails.enabled = true;
    }
    void TearDown() override { Object::DeleteInstance(m_System); }

    // Places particle i at (i, 0.1 i * i, 0), so x alone identifies a particle and the path bends:
    // particle 9 is at (9, 8.1). Age grows with the index, so sorting from the oldest reverses the
    // index order.
    void MakeParticles(size_t count)
    {
        ParticleSystemParticles& particles = m_System->GetParticles();
        particles.Reserve(32);
        particles.Resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            particles.position.x[i] = static_cast<float>(i);
            particles.position.y[i] = 0.1f * static_cast<float>(i * i);
            particles.position.z[i] = 0.0f;
            particles.velocity.x[i] = particles.velocity.y[i] = particles.velocity.z[i] = 0.0f;
            particles.animatedVelocity.x[i] = particles.animatedVelocity.y[i] = particles.animatedVelocity.z[i] = 0.0f;
            particles.rotation.z[i] = 0.0f;
            particles.size.x[i] = 1.0f;
            // Particle 0 is the youngest.
            particles.agePercent[i] = 5.0f * static_cast<float>(i);
            particles.invStartLifetime[i] = 1.0f;
            particles.randomSeed[i] = static_cast<uint32_t>(31 * i + 7);
            particles.color[i] = ColorRGBA32(255, 255, 255, 255);
        }
    }
    // The vertices written, with 16 guard bytes checked.
    std::vector<uint8_t> Write(uint32_t reserved, uint32_t& written)
    {
        ParticleSystemTrailJob job;
        job.Init(*m_System, m_View, false, false);
        // Lighting data widens a vertex from 24 to 52 bytes, and the buffer and the marker check
        // must use the same stride as the job.
        const size_t stride = m_System->GetModules().trails.generateLightingData ? 52 : 24;
        std::vector<uint8_t> out(reserved * stride + 16, 0xCD);
        written = job.WriteGeometry(out.data(), reserved);
        // The check starts at the first vertex not written, so it covers reserved but unused space
        // as well as the guard bytes.
        for (size_t i = written * stride; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xCD) << "past the written vertices: " << i;
        out.resize(written * stride);
        return out;
    }
    // Assumes the 24-byte layout, so it does not fit lit output. The bytes are copied out because
    // the buffer holds no float objects.
    static Vector3f PositionAt(const std::vector<uint8_t>& out, size_t vertex)
    {
        float p[3];
        std::memcpy(p, out.data() + vertex * 24, 12);
        return Vector3f(p[0], p[1], p[2]);
    }
    static float UAt(const std::vector<uint8_t>& out, size_t vertex)
    {
        float u;
        std::memcpy(&u, out.data() + vertex * 24 + 16, 4);
        return u;
    }

    ParticleSystem* m_System = nullptr;
    ParticleSystemRenderData m_View;
};
} // namespace

TEST_F(ParticleTrailJobTest, APerParticleTrailOfKPointsWritesTwoKPlusFourVertices)
{
    MakeParticles(2);
    ParticleSystemParticles& particles = m_System->GetParticles();
    particles.position.x[0] = 4.0f;
    particles.position.y[0] = 0.0f;
    particles.AddTrailHistory();
    ParticleTrailHistory& history = particles.trailHistory;
    ASSERT_GE(history.maxEntries, 3u);
    // The history runs from x = 1 (oldest) to x = 3, and the particle itself was moved to x = 4.
    // The strip therefore has four points, 4, 3, 2, 1, and takes two vertices a point plus one
    // extra at either end: 2 * 4 + 2 = 10.
    history.start[0] = 0;
    history.count[0] = 3;
    for (int j = 0; j < 3; ++j)
        history.entries[static_cast<size_t>(j)] = ParticleTrailEntry{Vector3f(static_cast<float>(j + 1), 0.0f, 0.0f), static_cast<float>(j)};
    history.count[1] = 0;
    EXPECT_EQ(CountParticleTrailVertices(m_System->GetModules().trails, particles), 10u);
    uint32_t written = 0;
    const std::vector<uint8_t> out = Write(64, written);
    EXPECT_EQ(written, 10u) << "2k + 4 for k = 3; nothing for the particle without points";
    // The strip starts at the particle itself.
    const Vector3f start = (PositionAt(out, 0) + PositionAt(out, 2)) * 0.5f;
    EXPECT_NEAR(start.x, 4.0f, 1e-4f);
    EXPECT_NEAR(start.y, 0.0f, 1e-4f);
    const Vector3f end = (PositionAt(out, 7) + PositionAt(out, 8)) * 0.5f;
    EXPECT_NEAR(end.x, 1.0f, 1e-4f) << "and ends at the oldest point";
}

TEST_F(ParticleTrailJobTest, RibbonsTakeEveryRthParticleByAge)
{
    MakeParticles(10);
    TrailModule& trail = m_System->GetModules().trails;
    trail.mode = kParticleTrailRibbon;
    trail.ribbonCount = 3;
    trail.textureMode = 3;
    // A ribbon of m points needs 2m + 2 vertices. Ten particles over three ribbons split into 4, 3
    // and 3 points.
    const uint32_t reserved = CountParticleTrailVertices(trail, m_System->GetParticles());
    ASSERT_EQ(reserved, 26u);
    uint32_t written = 0;
    const std::vector<uint8_t> out = Write(reserved, written);
    EXPECT_EQ(written, 26u) << "10, 8 and 8";
    // Ribbon 0: the oldest particle (9) first, then 6, 3, 0; u counts points.
    const float expectedU[10] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 3};
    for (size_t v = 0; v < 10; ++v)
        EXPECT_EQ(UAt(out, v), expectedU[v]) << v;
    EXPECT_NEAR((PositionAt(out, 0).x + PositionAt(out, 2).x) * 0.5f, 9.0f, 1e-4f);
    EXPECT_NEAR((PositionAt(out, 7).x + PositionAt(out, 8).x) * 0.5f, 0.0f, 1e-4f);
    // Ribbon r takes sorted positions r, r + 3, ...: ribbon 0 particles 9,
    // 6, 3, 0 (10 vertices), ribbon 1 8, 5, 2 and ribbon 2 7, 4, 1 (8 each).
    // A point is the middle of its vertex pair: the first point's vertices 0
    // and 2, an inner point's own two, the last point's first two.
    const std::vector<std::vector<int>> ribbons = {{9, 6, 3, 0}, {8, 5, 2}, {7, 4, 1}};
    size_t first = 0;
    for (const std::vector<int>& ribbon : ribbons)
    {
        const size_t m = ribbon.size();
        for (size_t j = 0; j < m; ++j)
        {
            // For the ribbon of four points, j = 1 reads vertices 3 and 4 and j = 3 reads 7 and 8;
            // vertex 9 is the extra one at the end, and the next ribbon starts at 10.
            const size_t a = first + (j == 0 ? 0 : 2 * j + 1);
            const size_t b = first + (j == 0 ? 2 : 2 * j + 2);
            const Vector3f point = (PositionAt(out, a) + PositionAt(out, b)) * 0.5f;
            const float x = static_cast<float>(ribbon[j]);
            EXPECT_NEAR(point.x, x, 1e-4f) << "ribbon from " << ribbon[0] << ", point " << j;
            EXPECT_NEAR(point.y, 0.1f * x * x, 1e-4f) << "ribbon from " << ribbon[0] << ", point " << j;
        }
        first += 2 * m + 2;
    }
    EXPECT_EQ(first, 26u);

    // Repeats the same ribbons with lit vertices, so positions and u must match the unlit run
    // while the new fields are checked.
    trail.generateLightingData = true;
    const std::vector<uint8_t> lit = Write(reserved, written);
    EXPECT_EQ(written, 26u);
    ASSERT_EQ(lit.size(), 26u * 52u) << "52-byte vertices";
    for (size_t v = 0; v < 26; ++v)
    {
        float position[3], normal[3], tangentW, uv[2];
        // Reads the 52-byte vertex by hand: position at 0, normal at 12, the tangent's w at 36 and
        // uv at 44.
        std::memcpy(position, lit.data() + v * 52, 12);
        std::memcpy(normal, lit.data() + v * 52 + 12, 12);
        std::memcpy(&tangentW, lit.data() + v * 52 + 36, 4);
        std::memcpy(uv, lit.data() + v * 52 + 44, 8);
        EXPECT_EQ(Vector3f(normal[0], normal[1], normal[2]), Vector3f(0.0f, 0.0f, 1.0f)) << "the camera's forward, vertex " << v;
        EXPECT_EQ(tangentW, 1.0f) << v;
        EXPECT_EQ(uv[0], UAt(out, v)) << v;
        EXPECT_NEAR(position[0], PositionAt(out, v).x, 1e-4f) << v;
    }
}

TEST_F(ParticleTrailJobTest, AOneParticleSegmentWritesFillerAtTheCamera)
{
    // A single point has no direction to build a strip along, yet 2 * 1 + 2 = 4 vertices are still
    // counted and must be filled. Putting them all at the camera position gives triangles without
    // area.
    MakeParticles(1);
    m_System->GetModules().trails.mode = kParticleTrailRibbon;
    m_System->GetModules().trails.ribbonCount = 1;
    uint32_t written = 0;
    const std::vector<uint8_t> out = Write(CountParticleTrailVertices(m_System->GetModules().trails, m_System->GetParticles()), written);
    ASSERT_EQ(written, 4u);
    for (size_t v = 0; v < 4; ++v)
        EXPECT_EQ(PositionAt(out, v), Vector3f(0.0f, 0.0f, -10.0f)) << v;
}

TEST(ParticleGeometryJobTest, TheInstancedTaskWritesReleasesAndFreesItsBlock)
{
    EnsureParticleGeometryClassesForTests();
    ParticleSystem* system = CreateObjectFromCode<ParticleSystem>();
    ParticleSystemParticles& particles = system->GetParticles();
    particles.Reserve(32);
    particles.Resize(2);
    for (size_t i = 0; i < 2; ++i)
    {
        particles.position.x[i] = particles.position.y[i] = particles.position.z[i] = 0.0f;
        particles.velocity.x[i] = particles.velocity.y[i] = particles.velocity.z[i] = 0.0f;
        particles.animatedVelocity.x[i] = particles.animatedVelocity.y[i] = particles.animatedVelocity.z[i] = 0.0f;
        particles.rotation.z[i] = 0.0f;
        particles.size.x[i] = 1.0f;
        particles.agePercent[i] = 1.0f;
        particles.randomSeed[i] = 3;
        particles.color[i] = ColorRGBA32(1, 2, 3, 4);
    }
    // The block comes from the temporary job allocator and is handed over: ExecuteInstanced frees
    // it, so the test neither frees it nor reads it afterwards. The output vector stays with the
    // test.
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ParticleInstancedGeometryBlock), alignof(ParticleInstancedGeometryBlock));
    ParticleInstancedGeometryBlock* block = new (memory) ParticleInstancedGeometryBlock{};
    std::vector<uint8_t> output(4 * 4 * 36, 0xCD);
    block->output.vertexData = output.data();
    block->output.vertexBytes = static_cast<uint32_t>(output.size());
    block->record.Init(*system);
    block->record.settings.m_VertexStreams[0] = 45;
    block->record.renderData.simulationToWorld = Matrix4x4f::identity;
    // With the other components at zero this is the identity rotation.
    block->record.renderData.cameraRotation[3] = 1.0f;
    block->record.renderData.scale = Vector3f(1.0f, 1.0f, 1.0f);
    block->record.renderData.maxSizeOffset = -1.0f;
    // Balances the release inside ExecuteInstanced. Without it the task would give up the
    // component's own reference, and the count could not end at 1.
    ParticleSystem::RetainParticleData(particles);
    ParticleSystemGeometryJob::ExecuteInstanced(*block);
    EXPECT_EQ(particles.referenceCount.load(), 1) << "released";
    ColorRGBA32 color;
    // The buffer was filled with 0xCD, so zeros at this offset show that the task wrote here.
    std::memcpy(&color, output.data() + 24, 4);
    EXPECT_EQ(color, ColorRGBA32(0, 0, 0, 0)) << "written (no renderer preparation: zero colours)";
    Object::DeleteInstance(system);
}
