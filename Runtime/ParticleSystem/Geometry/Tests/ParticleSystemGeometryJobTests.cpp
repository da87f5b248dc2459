#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
void EnsureParticleClasses()
{
    static const bool registered = []
    {
        EnsureObjectModelClassesRegisteredForTests();
        RegisterClass_ParticleSystem("ParticleSystem");
        InitializeTypeRegistry();
        GetMessageHandler().Initialize();
        ParticleSystem::InitializeClass();
        return true;
    }();
    (void)registered;
}

ParticleRendererSettings Settings(uint16_t mode, int32_t alignment)
{
    ParticleRendererSettings settings{};
    settings.m_RenderMode = mode;
    settings.m_RenderAlignment = alignment;
    return settings;
}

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
    batch->descriptors[0].indexCount = 6 * 3 + 5;
    batch->descriptors[0].indexStride = 2;
    ParticleSystemGeometryJob::Execute(*batch, 0);
    const uint16_t expected[18] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(indices[i], expected[i]) << i;
    for (size_t i = 18; i < indices.size(); ++i)
        EXPECT_EQ(indices[i], 0xBEEF) << "past the last whole quad: " << i;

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
    ParticleRenderArrays none;
    none.Allocate(0, true, true);
    EXPECT_EQ(none.colors, nullptr);
    EXPECT_EQ(none.frames, nullptr);
    EXPECT_EQ(none.sortPairs, nullptr);
    EXPECT_EQ(none.capacity, 0u);

    ParticleRenderArrays all;
    all.Allocate(5, true, true);
    EXPECT_EQ(all.capacity, 8u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(all.colors) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(all.frames), reinterpret_cast<const uint8_t*>(all.colors) + 8 * 4);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(all.sortPairs), reinterpret_cast<const uint8_t*>(all.frames) + 8 * 4);

    ParticleRenderArrays sorted;
    sorted.Allocate(1, false, true);
    EXPECT_EQ(sorted.frames, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(sorted.sortPairs), reinterpret_cast<const uint8_t*>(sorted.colors) + 4 * 4);
}

TEST(ParticleGeometryJobTest, TheWriterFollowsModeAlignmentAndPass)
{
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
    EXPECT_EQ(view.QuadMember(), shadow.QuadMember());
}

TEST(ParticleGeometryJobTest, PivotsUpToTheThresholdKeepTheFastPath)
{
    ParticleRendererSettings settings = Settings(kParticleRenderBillboard, kParticleAlignView);
    EXPECT_FALSE(ChooseParticleGeometryWriter(0, settings, 0, false, false, false).general);
    settings.m_Pivot = Vector3f(std::sqrt(1e-5f), 0.0f, 0.0f);
    EXPECT_LE(settings.m_Pivot.x * settings.m_Pivot.x, 1e-5f);
    EXPECT_FALSE(ChooseParticleGeometryWriter(0, settings, 0, false, false, false).general);
    settings.m_Pivot = Vector3f(0.0f, 0.0032f, 0.0f);
    EXPECT_TRUE(ChooseParticleGeometryWriter(0, settings, 0, false, false, false).general);
    settings.m_Pivot = Vector3f::zero;
    EXPECT_TRUE(ChooseParticleGeometryWriter(0, settings, 0, false, true, false).general) << "3D sizes";
    EXPECT_TRUE(ChooseParticleGeometryWriter(0, settings, 0, false, false, true).general) << "sprite frames";

    // The eighteen quad members are distinct.
    std::vector<int> members;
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
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_EQ(members[i], static_cast<int>(i));
}

TEST(ParticleGeometryJobTest, TheJobReleasesTheStorageOfADestroyedComponentOnce)
{
    EnsureParticleClasses();
    ParticleSystem* system = CreateObjectFromCode<ParticleSystem>();
    ParticleSystemParticles& particles = system->GetParticles();
    particles.Resize(3);

    ParticleGeometryJobBatch* batch = AllocateGeometryJobBatch(1);
    ParticleSystemGeometryJob& record = batch->records[0];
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
    EXPECT_EQ(record.particles, nullptr);
    EXPECT_EQ(record.modules, nullptr);
    record.Release();
    FreeGeometryJobBatch(batch);
}

TEST(ParticleGeometryJobTest, TheTwistIsTheRollAboutTheForwardAxis)
{
    EXPECT_EQ(Twist(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    for (float a : {-3.1f, -2.0f, -0.5f, -0.01f, 0.01f, 0.7f, 1.5707964f, 2.5f, 3.1f})
        EXPECT_NEAR(Twist(0.0f, 0.0f, std::sin(a * 0.5f), std::cos(a * 0.5f)), a, 2e-5f) << a;
    const float h = std::sqrt(0.5f);
    // The float quaternion is off unit by about 6e-8, and the arc cosine
    // near 1 turns that into a few 1e-4.
    EXPECT_NEAR(Twist(h, 0.0f, 0.0f, h), 0.0f, 1e-3f) << "90 degrees about x";
    // Forward onto (0, 0, -1): still a defined angle.
    EXPECT_TRUE(std::isfinite(Twist(0.0f, 1.0f, 0.0f, 0.0f)));
}
