/*
 * Checks how the shape module prepares its source mesh or texture before emission: the primitives,
 * weights and lookup it builds, and the geometry and pixels it holds. The tests make a small mesh
 * or texture, point the module at it, call Prepare and inspect the module's members and the log.
 * Many prepare twice, because whether a refusal is reported again depends on whether the module
 * still refers to the source. The last tests cover damaged indices and the end of a module's life.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/ParticleSystem/Shape/Tests/ShapeTestSupport.h"

namespace
{
// Messages are counted by these texts, so rewording one in the module means changing it here too.
const char* const kInvalid = "Mesh used in Particle System Shape Module is not valid, possibly due to missing read/write flag";
const char* const kZeroArea = "Particle System is trying to spawn on a mesh with zero surface area";
const char* const kTextureNotReadable = "Ensure Read/Write is enabled on the Particle System's Texture.";

// A unit square: its two triangles have an area of 0.5 each, which makes the weights below easy to
// check.
const std::vector<Vector3f> kSquare = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};

using ShapeMeshPreparationTest = ShapeSourceTest;
} // namespace

TEST_F(ShapeMeshPreparationTest, QuadTopologyIsRefusedAndTrianglesWork)
{
    Mesh& quads = NewMesh(kSquare, "Quads");
    SetSubMeshes(quads, {{kPrimitiveQuads, {0, 1, 2, 3}}});
    UseMesh(quads);
    LogCapture log;
    Prepare();
    EXPECT_EQ(CountMessages(log, kInvalid), 1u);
    EXPECT_TRUE(module.m_MeshPrimitives.empty());
    EXPECT_EQ(module.m_TotalMeshWeight, 0.0f);
    // A refused mesh is not remembered as prepared, which is why the next Prepare tries it again
    // and logs once more.
    EXPECT_EQ(module.m_CachedMesh, nullptr);
    // Again at the next preparation while the mesh stays referenced.
    Prepare();
    EXPECT_EQ(CountMessages(log, kInvalid), 2u);

    Mesh& triangles = NewMesh(kSquare, "Triangles");
    SetSubMeshes(triangles, {{kPrimitiveTriangles, {0, 1, 2, 0, 2, 3}}});
    UseMesh(triangles);
    Prepare();
    EXPECT_EQ(CountMessages(log, kInvalid), 2u);
    ASSERT_EQ(module.m_MeshPrimitives.size(), 2u);
    // The weight is the surface area, 0.5 + 0.5 for the two halves of the square.
    EXPECT_FLOAT_EQ(module.m_TotalMeshWeight, 1.0f);
    EXPECT_EQ(module.m_VerticesPerPrimitive, 3);
    EXPECT_NE(module.m_MeshData, nullptr);
    EXPECT_EQ(module.m_CachedMesh, &triangles);
}

TEST_F(ShapeMeshPreparationTest, LinesStripsAndMeshesWithoutIndices)
{
    struct Case
    {
        const char* what;
        int topology;
        std::vector<uint32_t> indices;
        std::vector<std::array<uint32_t, 3>> expected;
        int verticesPerPrimitive;
    };
    // A line stores its second index twice, so index2 is always a vertex of the line. Steps that
    // repeat a vertex are dropped: the line strip 0 1 1 2 loses its middle pair, and of the
    // triangle strip 0 1 2 2 3 only 0 1 2 has three different corners. Without indices the four
    // vertices are joined in order by three lines.
    const Case cases[] = {
        {"no indices", kPrimitiveTriangles, {}, {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}}, 2},
        {"line strip", kPrimitiveLineStrip, {0, 1, 1, 2}, {{0, 1, 1}, {1, 2, 2}}, 2},
        {"line list", kPrimitiveLines, {0, 1, 2, 3}, {{0, 1, 1}, {2, 3, 3}}, 2},
        {"triangle strip", kPrimitiveTriangleStrip, {0, 1, 2, 2, 3}, {{0, 1, 2}}, 3},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = NewMesh(kSquare, c.what);
        SetSubMeshes(mesh, {{c.topology, c.indices}});
        UseMesh(mesh);
        Prepare();
        ASSERT_EQ(module.m_MeshPrimitives.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            const ShapeMeshPrimitive& p = module.m_MeshPrimitives[i];
            EXPECT_EQ(p.index0, c.expected[i][0]) << c.what << i;
            EXPECT_EQ(p.index1, c.expected[i][1]) << c.what << i;
            EXPECT_EQ(p.index2, c.expected[i][2]) << c.what << i;
        }
        EXPECT_EQ(module.m_VerticesPerPrimitive, c.verticesPerPrimitive) << c.what;
    }
}

TEST_F(ShapeMeshPreparationTest, TheMaterialIndexChoosesOneSubMeshAndIsLimited)
{
    Mesh& mesh = NewMesh(kSquare);
    SetSubMeshes(mesh, {{kPrimitiveTriangles, {0, 1, 2}}, {kPrimitiveTriangles, {0, 2, 3}}, {kPrimitiveLines, {0, 1}}});
    UseMesh(mesh);
    module.m_UseMeshMaterialIndex = true;
    // Sub-mesh 1 is 0 2 3, so an index1 of 2 tells it from sub-mesh 0, which has 1 there. Its
    // colour slot is 0 because only the chosen sub-mesh's colour is kept.
    module.m_MeshMaterialIndex = 1;
    Prepare();
    ASSERT_EQ(module.m_MeshPrimitives.size(), 1u);
    EXPECT_EQ(module.m_MeshPrimitives[0].index1, 2u);
    EXPECT_EQ(module.m_MeshPrimitives[0].colorSlot, 0);
    EXPECT_EQ(module.m_MeshColors.size(), 1u);

    // Past the three sub-meshes, so it is limited to 2 and written back to the module. That one is
    // the line, hence two vertices per primitive after the next preparation.
    module.m_MeshMaterialIndex = 7;
    Prepare();
    EXPECT_EQ(module.m_MeshMaterialIndex, 2);
    Prepare();
    ASSERT_EQ(module.m_MeshPrimitives.size(), 1u);
    EXPECT_EQ(module.m_VerticesPerPrimitive, 2);
}

TEST_F(ShapeMeshPreparationTest, LookupEntriesCoverTheCumulativeWeights)
{
    // Ten triangles get an entry each, while 500 share 50 entries, ten triangles to an entry.
    for (const auto& [triangles, entries] : {std::pair{10u, 10u}, std::pair{500u, 50u}})
    {
        std::vector<Vector3f> positions;
        std::vector<uint32_t> indices;
        for (uint32_t t = 0; t < triangles; ++t)
        {
            const float x = static_cast<float>(t);
            // The first triangle is flat, so entry 0 lands on the second.
            const float height = t == 0 ? 0.0f : 1.0f;
            // Every triangle has its own three vertices and, apart from the flat first one, an
            // area of 0.5, so equal shares of the weight are equal numbers of triangles.
            positions.insert(positions.end(), {Vector3f(x, 0, 0), Vector3f(x + 1, 0, 0), Vector3f(x, height, 0)});
            indices.insert(indices.end(), {3 * t, 3 * t + 1, 3 * t + 2});
        }
        Mesh& mesh = NewMesh(positions);
        SetSubMeshes(mesh, {{kPrimitiveTriangles, indices}});
        UseMesh(mesh);
        module.placementMode = 2;
        Prepare();
        ASSERT_EQ(module.m_PrimitiveLookup.size(), entries) << triangles;
        EXPECT_EQ(module.m_PrimitiveLookup[0].weightBefore, 0.0f);
        EXPECT_EQ(module.m_PrimitiveLookup[0].primitiveIndex, 1u);
        for (size_t k = 1; k < entries; ++k)
            EXPECT_LE(module.m_PrimitiveLookup[k - 1].primitiveIndex, module.m_PrimitiveLookup[k].primitiveIndex) << k;
        // The last entry has to start near the end of the mesh: above 500 - 10 - 2 = 488 for the
        // large one and above 10 - 1 - 2 = 7 for the small one.
        EXPECT_GT(module.m_PrimitiveLookup.back().primitiveIndex, triangles - triangles / entries - 2);
    }

    // Three points on a line, so both triangles have no area and the total weight is 0.
    Mesh& flat = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)});
    SetSubMeshes(flat, {{kPrimitiveTriangles, {0, 1, 2, 2, 1, 0}}});
    UseMesh(flat);
    LogCapture log;
    Prepare();
    ASSERT_EQ(module.m_PrimitiveLookup.size(), 2u);
    for (const ShapePrimitiveLookupEntry& entry : module.m_PrimitiveLookup)
    {
        EXPECT_EQ(entry.weightBefore, 0.0f);
        // No primitive has any weight to land on, so the index is 2, the number of primitives and
        // one past the last.
        EXPECT_EQ(entry.primitiveIndex, 2u);
    }
    EXPECT_EQ(CountMessages(log, kZeroArea), 1u);
    // In this mode the same flat mesh adds no message, so the count stays at 1.
    module.placementMode = 0;
    Prepare();
    EXPECT_EQ(CountMessages(log, kZeroArea), 1u);
}

TEST_F(ShapeMeshPreparationTest, ANonReadableMeshIsReportedOnceAndDropped)
{
    Mesh& mesh = NewMesh(kSquare, "Locked");
    SetSubMeshes(mesh, {{kPrimitiveTriangles, {0, 1, 2}}});
    mesh.SetIsReadable(false);
    UseMesh(mesh);
    LogCapture log;
    Prepare();
    Prepare();
    // One message for two preparations: the first clears the module's reference, which leaves the
    // second no mesh to complain about.
    EXPECT_EQ(CountMessages(log, "Mesh Locked requires Read/Write Enabled to be set in the importer to work on the particle system shape module"), 1u);
    EXPECT_TRUE(module.m_Mesh.IsNull());
    EXPECT_TRUE(module.m_MeshPrimitives.empty());
    EXPECT_EQ(module.m_MeshData, nullptr);

    // Kept vertices are enough.
    Mesh& kept = NewMesh(kSquare, "Kept");
    SetSubMeshes(kept, {{kPrimitiveTriangles, {0, 1, 2}}});
    kept.SetIsReadable(false);
    kept.SetKeepVertices(true);
    UseMesh(kept);
    Prepare();
    EXPECT_EQ(module.m_MeshPrimitives.size(), 1u);
    // The module is entered once among the mesh's users.
    EXPECT_EQ(kept.GetObjectUsers().size_slow(), 1u);
}

TEST_F(ShapeMeshPreparationTest, TheGeometryIsHeldByReferenceUntilReleased)
{
    Mesh& mesh = NewMesh(kSquare);
    SetSubMeshes(mesh, {{kPrimitiveTriangles, {0, 1, 2}}});
    UseMesh(mesh);
    Prepare();
    SharedMeshData* held = module.m_MeshData;
    ASSERT_NE(held, nullptr);
    // One reference is the mesh's and the other the module's.
    EXPECT_EQ(held->GetRefCount(), 2);
    // An edit during the update makes the mesh's data its own copy.
    mesh.SetVertices(kSquare.data(), 4);
    // The mesh has moved to a new copy, so the module alone still holds the old geometry and its
    // primitives keep matching the vertices they were built from.
    EXPECT_EQ(held->GetRefCount(), 1);
    // A reference of the test's own keeps the data alive after the module lets go, so that the
    // count can still be read. The Release below gives it back.
    held->AddRef();
    module.ReleaseMeshData();
    EXPECT_EQ(module.m_MeshData, nullptr);
    EXPECT_EQ(held->GetRefCount(), 1);
    held->Release();

    // Forgetting clears only the cached pointer; the module still refers to the mesh, so the next
    // preparation finds it again.
    module.ForgetMesh();
    EXPECT_EQ(module.m_CachedMesh, nullptr);
    Prepare();
    EXPECT_EQ(module.m_CachedMesh, &mesh);
}

TEST_F(ShapeMeshPreparationTest, TexturePixelsAreCopiedOncePerChange)
{
    Texture2D& texture = NewTexture(2, 1, {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8)});
    module.type = kShapeSphere;
    module.m_Texture = PPtr<Texture2D>(&texture);
    LogCapture log;
    Prepare();
    ASSERT_EQ(module.m_TexturePixels.size(), 2u);
    EXPECT_EQ(module.m_TexturePixels[1].b, 7);
    EXPECT_EQ(CountMessages(log, kTextureNotReadable), 0u);

    Texture2D& locked = NewTexture(1, 1, {ColorRGBA32(9, 9, 9, 9)});
    locked.SetIsReadable(false);
    module.m_Texture = PPtr<Texture2D>(&locked);
    Prepare();
    // The texture stays referenced, yet the second preparation must not repeat the message, unlike
    // the refused quads above.
    Prepare();
    EXPECT_EQ(CountMessages(log, kTextureNotReadable), 1u);
    ASSERT_FALSE(log.Records().empty());
    // The message carries the texture's instance ID, which ties it to the object at fault.
    EXPECT_EQ(log.Records().back().instanceID, locked.GetInstanceID());

    module.m_Texture = PPtr<Texture2D>();
    Prepare();
    EXPECT_TRUE(module.m_TexturePixels.empty());
}

TEST_F(ShapeMeshPreparationTest, IndicesPastTheVerticesAreRefused)
{
    Mesh& mesh = NewMesh(kSquare, "Damaged");
    SetSubMeshes(mesh, {{kPrimitiveTriangles, {0, 1, 2}}});
    UseMesh(mesh);
    Prepare();
    ASSERT_EQ(module.m_MeshPrimitives.size(), 1u);
    // The module drops its reference before the mesh's data is altered in place, so the two do not
    // share it at that moment.
    module.ReleaseMeshData();
    // Damaged data: the last index names a vertex that is not there.
    SharedMeshData& data = mesh.GetSharedMeshData();
    ASSERT_EQ(data.m_IndexFormat, kIndexFormatUInt16);
    const uint16_t past = 9;
    // Indices are two bytes wide, so byte 4 is where the third one starts. The mesh has vertices 0
    // to 3, which puts 9 outside.
    std::memcpy(data.m_IndexBuffer.data() + 4, &past, sizeof(past));
    LogCapture log;
    module.BuildMeshPrimitives();
    EXPECT_EQ(CountMessages(log, kInvalid), 1u);
    EXPECT_TRUE(module.m_MeshPrimitives.empty());
    EXPECT_EQ(module.m_CachedMesh, nullptr);
}

TEST_F(ShapeMeshPreparationTest, DestroyingAWatchingModuleLeavesTheMeshsUsersClean)
{
    Mesh& mesh = NewMesh(kSquare);
    SetSubMeshes(mesh, {{kPrimitiveTriangles, {0, 1, 2}}});
    {
        // A local module instead of the fixture's, because its destructor has to run before the
        // checks. Leaving the block must take it off the mesh's users and bring the reference
        // count from 2 back to 1.
        ShapeModule watching(kMemDefault);
        watching.type = kShapeMesh;
        watching.m_Mesh = PPtr<Mesh>(&mesh);
        watching.AcquireMeshData(nullptr, Matrix4x4f::identity);
        EXPECT_EQ(mesh.GetObjectUsers().size_slow(), 1u);
        EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), 2);
    }
    EXPECT_TRUE(mesh.GetObjectUsers().empty());
    EXPECT_EQ(mesh.GetSharedMeshData().GetRefCount(), 1);
}
