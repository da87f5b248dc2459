/*
 * Checks where a ShapeModule puts particles on a mesh or sprite, and with which velocity, colour
 * and age. Each test builds a small mesh or sprite whose answers are known, sets the fixture's
 * module, prepares it, and lets an EmissionFixture place particles that are then read back. The
 * source has to be set before the module is prepared, and the module prepared before particles are
 * placed. The module keeps its state between emissions within a test, so a later one starts from
 * what an earlier one left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinPoseJob.h"
#include "Runtime/ParticleSystem/Shape/Tests/ShapeEmissionTestSupport.h"
#include "Runtime/ParticleSystem/Shape/Tests/ShapeTestSupport.h"

namespace
{
class ShapeMeshSamplerTest : public ShapeSourceTest
{
protected:
    // Two triangles in the z = 0 plane, of areas 1 and 3, normals +z.
    Mesh& TwoTriangles()
    {
        // The first triangle ends at x = 2 and the second starts at x = 10, so a particle's x
        // alone tells which one it came from.
        Mesh& mesh = NewMesh({Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 1, 0), Vector3f(10, 0, 0), Vector3f(13, 0, 0), Vector3f(10, 2, 0)});
        const std::vector<Vector3f> normals(6, Vector3f(0, 0, 1));
        mesh.SetNormals(normals.data(), 6);
        SetSubMeshes(mesh, {{kPrimitiveTriangles, {0, 1, 2, 3, 4, 5}}});
        return mesh;
    }
    // Three vertices at x = 0, 1, 2.
    Mesh& ThreeVertices()
    {
        Mesh& mesh = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)});
        SetSubMeshes(mesh, {{kPrimitiveTriangles, {0, 1, 2}}});
        return mesh;
    }
    // Prepares the module anew on each call, then places the fixture's particles. Tests that
    // depend on sequential placement pass the particle count as n.
    void Emit(EmissionFixture& f, uint32_t n = 0)
    {
        Prepare();
        f.Place(module, n);
    }
};
} // namespace

TEST_F(ShapeMeshSamplerTest, TrianglePlacementStaysInsideAndFollowsTheNormal)
{
    // With both legs of length 1, a point is inside exactly when x >= 0, y >= 0 and x + y <= 1,
    // which is what the loop checks.
    Mesh& mesh = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)});
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    mesh.SetNormals(normals, 3);
    SetSubMeshes(mesh, {{kPrimitiveTriangles, {0, 1, 2}}});
    UseMesh(mesh);
    module.placementMode = 2;
    EmissionFixture f(500);
    Emit(f);
    for (size_t i = 0; i < f.Count(); ++i)
    {
        const Vector3f p = f.Position(i);
        EXPECT_GE(p.x, -1e-6f);
        EXPECT_GE(p.y, -1e-6f);
        EXPECT_LE(p.x + p.y, 1.0f + 1e-5f);
        EXPECT_NEAR(p.z, 0.0f, 1e-6f);
        EXPECT_NEAR(f.Velocity(i).z, 1.0f, 1e-6f);
    }

    // Pushed one unit against the normal.
    module.m_MeshNormalOffset = -1.0f;
    // The triangle lies at z = 0 with normal +z, so an offset of -1 must put each particle at z =
    // -1.
    EmissionFixture behind(16);
    Emit(behind);
    for (size_t i = 0; i < behind.Count(); ++i)
        EXPECT_NEAR(behind.Position(i).z, -1.0f, 1e-6f);
}

// Triangle (2) and edge (1) placement choose a triangle by area, so the small one gets 1 / (1 + 3)
// = 0.25. Edges weighted by length would give it about 0.38. Vertex placement (0) ignores area: 3
// of the 6 vertices are on the small triangle, hence 0.5.
TEST_F(ShapeMeshSamplerTest, AreaWeightsTriangleAndEdgePlacementButNotRandomVertices)
{
    UseMesh(TwoTriangles());
    for (const auto& [mode, expectedShare] : {std::pair{2, 0.25f}, std::pair{1, 0.25f}, std::pair{0, 0.5f}})
    {
        module.placementMode = mode;
        // The one module serves the three modes, so its cached mesh is cleared before each new
        // preparation.
        module.m_CachedMesh = nullptr;
        EmissionFixture f(20000);
        Emit(f);
        size_t onSmall = 0;
        for (size_t i = 0; i < f.Count(); ++i)
            onSmall += f.Position(i).x < 5.0f ? 1u : 0u;
        // With 20000 particles the standard deviation of the share is below 0.004, so 0.02 leaves
        // room for chance yet still separates 0.25 from 0.5.
        EXPECT_NEAR(static_cast<float>(onSmall) / 20000.0f, expectedShare, 0.02f) << mode;
    }
}

TEST_F(ShapeMeshSamplerTest, SequentialVertexPlacementLoopsAndPingPongs)
{
    UseMesh(ThreeVertices());
    module.m_MeshSpawn.mode = kMultiModeLoop;
    EmissionFixture loop(5);
    Emit(loop, 5);
    const float looped[] = {0, 1, 2, 0, 1};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(loop.Position(i).x, looped[i]) << i;
    // The count runs on past the three vertices and is not wrapped: the loop takes it modulo 3 to
    // find the vertex.
    EXPECT_EQ(module.m_MeshSpawnCount, 5u);

    // The count outlives the fixture, so it goes back to 0 for the next run to begin at vertex 0.
    module.m_MeshSpawnCount = 0;
    module.m_MeshSpawn.mode = kMultiModePingPong;
    EmissionFixture pingPong(5);
    Emit(pingPong, 5);
    // The end vertex is used twice at the turn: 2 is followed by 2 and then 1. A turn without the
    // repeat would give 0, 1, 2, 1, 0.
    const float mirrored[] = {0, 1, 2, 2, 1};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(pingPong.Position(i).x, mirrored[i]) << i;

    // Without normals every particle starts along the shape's z.
    EXPECT_EQ(pingPong.Velocity(0), Vector3f(0, 0, 1));
}

TEST_F(ShapeMeshSamplerTest, TransparentVertexColoursKillWhileMeshColoursAreUsed)
{
    Mesh& mesh = ThreeVertices();
    // Alpha is 0 at each vertex, so the outcome doesn't depend on which vertex a particle lands
    // on.
    const ColorRGBA32 colors[3] = {ColorRGBA32(255, 255, 255, 0), ColorRGBA32(255, 255, 255, 0), ColorRGBA32(255, 255, 255, 0)};
    mesh.SetColors32(colors, 3);
    UseMesh(mesh);
    EmissionFixture used(8);
    Emit(used);
    // A particle is killed by an age beyond 100 percent, not by being removed, so the count stays
    // the same.
    for (size_t i = 0; i < used.Count(); ++i)
        EXPECT_GT(used.particles.agePercent.data()[i], 100.0f) << i;

    module.m_UseMeshColors = false;
    EmissionFixture ignored(8);
    Emit(ignored);
    for (size_t i = 0; i < ignored.Count(); ++i)
        EXPECT_EQ(ignored.particles.agePercent.data()[i], 0.0f) << i;
}

TEST_F(ShapeMeshSamplerTest, ATextureCoordinateOfOneReadsTheLastColumn)
{
    Mesh& mesh = ThreeVertices();
    // On a texture two columns wide, u = 1 scales to column 2, one past the end. It must read
    // column 1 (green) and not wrap round to column 0 (red).
    const float uvs[6] = {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    mesh.SetUVs(0, uvs, 3, 2);
    UseMesh(mesh);
    module.m_Texture = PPtr<Texture2D>(&NewTexture(2, 1, {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255)}));
    EmissionFixture f(4);
    Emit(f);
    for (size_t i = 0; i < f.Count(); ++i)
        EXPECT_EQ(f.particles.color.data()[i], ColorRGBA32(0, 255, 0, 255)) << i;
}

TEST_F(ShapeMeshSamplerTest, SkinnedPositionsAreUsed)
{
    UseMesh(ThreeVertices());
    module.m_MeshSpawn.mode = kMultiModeLoop;
    // Called directly, and Place after it, so that no further preparation comes between setting
    // m_SkinningData and using it.
    Prepare();
    // A skin record of one bone moving every vertex up by 5, with room for
    // one blend-shape weight.
    SkinPoseJob* skin = SkinPoseJob::Create(1, 1);
    skin->skinMatrices[0] = Matrix4x4f::identity;
    // Row 1, column 3 is the y translation of the bone's matrix.
    skin->skinMatrices[0](1, 3) = 5.0f;
    // The skin record holds a pointer to this array, not a copy, so the array has to outlive it.
    static const int32_t bones[3] = {0, 0, 0};
    skin->boneInfluences = bones;
    skin->bonesPerVertex = 1;
    skin->vertexCount = 3;
    module.m_SkinningData = skin;
    EmissionFixture f(3);
    f.Place(module, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(f.Position(i).x, static_cast<float>(i));
        EXPECT_EQ(f.Position(i).y, 5.0f);
    }

    // An active blend shape moves the fetched vertices before the bones do:
    // its one frame raises vertex 1 by 2 along z and vertex 2 by 4, and the
    // channel's weight is half its full weight.
    BlendShapeData blendShapes;
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    channel.frameCount = 1;
    blendShapes.channels.push_back(channel);
    blendShapes.fullWeights.push_back(100.0f);
    // The shape covers entries 0 and 1 of the vertices list. Vertex 0 has no entry and so must
    // stay where it is.
    blendShapes.shapes.push_back(MeshBlendShape{0, 2, false, false});
    blendShapes.vertices.push_back(BlendShapeVertex{1, Vector3f(0, 0, 2), Vector3f::zero, Vector3f::zero});
    blendShapes.vertices.push_back(BlendShapeVertex{2, Vector3f(0, 0, 4), Vector3f::zero, Vector3f::zero});
    skin->blendShapes = &blendShapes;
    skin->blendShapeCount = 1;
    // 50 of a full weight of 100 is a factor of 0.5: vertex 1 rises by 2 * 0.5 = 1 and vertex 2 by
    // 4 * 0.5 = 2, so z equals the vertex index.
    skin->blendWeights[0] = 50.0f;
    skin->minBlendWeight = 0.0f;
    skin->maxBlendWeight = 1.0f;
    EmissionFixture shaped(3);
    // The first placement used three vertices of three, so the loop is back at vertex 0 and
    // particle i again sits on vertex i.
    shaped.Place(module, 3);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(shaped.Position(i).x, static_cast<float>(i));
        EXPECT_EQ(shaped.Position(i).y, 5.0f);
        EXPECT_EQ(shaped.Position(i).z, static_cast<float>(i)) << "half of vertex " << i << "'s delta";
    }
    // blendShapes is a local object, so the record lets go of it before the module releases the
    // record.
    skin->blendShapeCount = 0;
    skin->blendShapes = nullptr;
    module.ReleaseMeshData();
    EXPECT_EQ(module.m_SkinningData, nullptr);
}

TEST_F(ShapeMeshSamplerTest, ASpriteWithoutNormalsStartsAlongZ)
{
    Sprite& sprite = NewSprite(100, 200);
    module.type = kShapeSprite;
    module.m_Sprite = PPtr<Sprite>(&sprite);
    module.placementMode = 2;
    EmissionFixture f(64);
    Emit(f);
    // Stops the test here if preparation yielded no primitives, as the checks below would then
    // mean nothing.
    ASSERT_FALSE(module.m_MeshPrimitives.empty());
    EXPECT_EQ(module.m_MeshColors.size(), 1u);
    EXPECT_EQ(module.m_MeshColors[0], kShapeWhite);
    for (size_t i = 0; i < f.Count(); ++i)
    {
        EXPECT_EQ(f.Velocity(i), Vector3f(0, 0, 1)) << i;
        // Inside the sprite's rectangle of 1 x 2 units about its pivot.
        EXPECT_LE(std::fabs(f.Position(i).x), 0.5f + 1e-5f) << i;
        EXPECT_LE(std::fabs(f.Position(i).y), 1.0f + 1e-5f) << i;
    }
}
