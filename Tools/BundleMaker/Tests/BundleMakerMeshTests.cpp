/*
 * Makes data folders from small descriptions and checks the meshes in them, mostly by loading the
 * made files back and reading their counts, channels and indices. The tests start from the cube
 * folder description, and some append mesh assets whose JSON parameters choose a generator and its
 * options. Make has to run before a file is loaded, and a file has to be loaded before its meshes
 * are looked up, by file and id for built-in ones and by name for appended ones. The last two
 * tests load nothing: they call MakeDataFolderFiles directly to compare bytes and to read error
 * texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "App/Shared/BipedFigure.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tools/BundleMaker/Kinds/FigureMeshes.h"
#include "Tools/BundleMaker/Kinds/MeshKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
class BundleMakerMeshTest : public BundleMakerTest
{
protected:
    // Each vertex's four weights, read from the loaded vertex data.
    static std::vector<float> WeightSums(Mesh& mesh)
    {
        // Four floats per vertex, in vertex order, so the buffer must be sized from the vertex
        // count before the channel is written into it.
        std::vector<float> weights(4 * mesh.GetVertexCount(), 0.0f);
        EXPECT_TRUE(mesh.ExtractChannel(kVertexChannelBlendWeights, kVertexFormatFloat, 4, weights.data()));
        std::vector<float> sums(mesh.GetVertexCount(), 0.0f);
        // Dividing by four maps each weight to its vertex: weights 4 to 7 all land in sums[1].
        for (size_t i = 0; i < weights.size(); ++i)
            sums[i / 4] += weights[i];
        return sums;
    }
};

TEST_F(BundleMakerMeshTest, TheDefaultFolderHoldsTheBuiltinMeshesAtTheirTableIdsAndTheFigure)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    description.assets.push_back(
        AssetDescription{kMeshAssetKind, "Compressed Sphere", 0, R"({"generator": "sphere", "rings": 4, "segments": 8, "compression": 2})"});
    description.assets.push_back(AssetDescription{kMeshAssetKind, "Unreadable Cube", 0, R"({"generator": "cube", "readable": false})"});
    Make(description);
    // The loader's result converts to true on failure, hence ASSERT_FALSE. The lookups below
    // depend on these files, so a failed load ends the test.
    for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets", "velto default resources", "sharedassets0.assets"})
        ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;

    struct Builtin
    {
        int64_t id;
        // Rings repeat their first vertex at the seam and each pole has one vertex per segment.
        // The sphere has 15 inner rings of 25 and two poles of 24, so 48 + 375 = 423; the plane
        // has 11 x 11 = 121.
        uint32_t vertices;
        // Three per triangle. The sphere's 16 bands give two triangles per segment except the two
        // at the poles, which give one: 24 * 30 = 720 triangles, or 2160 indices. The plane's 100
        // cells give 200 triangles, or 600.
        uint32_t indices;
        // Half the height, since an AABB extent reaches from the centre to a side: the capsule of
        // height 2 gives 1, and the flat plane gives 0.
        float extentY;
    };
    // Cube edge 1; sphere radius 0.5 with 16 rings and 24 segments; capsule
    // radius 0.5, height 2, 8 rings per half and 24 segments; plane 10 x 10
    // with 10 x 10 cells.
    for (const Builtin& builtin : {Builtin{10202, 24, 36, 0.5f}, Builtin{10207, 2 * 24 + 15 * 25, 3 * 2 * 24 * 15, 0.5f},
                                   Builtin{10208, 2 * 24 + 2 * 8 * 25, 3 * 4 * 8 * 24, 1.0f}, Builtin{10209, 121, 600, 0.0f}})
    {
        SCOPED_TRACE(builtin.id);
        Mesh* mesh = LoadAt<Mesh>("velto default resources", builtin.id);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), builtin.vertices);
        ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, builtin.indices);
        // The largest of these meshes has 448 vertices, so 16 bits hold every index.
        EXPECT_EQ(mesh->GetIndexFormat(), kIndexFormatUInt16);
        EXPECT_TRUE(mesh->CheckIndicesBelow(mesh->GetVertexCount()));
        EXPECT_NEAR(mesh->GetLocalAABB().m_Extent.y, builtin.extentY, 1e-5f);
    }

    for (const BipedFigure::Bone& bone : BipedFigure::kBones)
    {
        Mesh* part = FindLoaded<Mesh>(bone.name);
        // A first size of 0 marks a bone without a body part. The comparison works both ways: a
        // sized bone must have a mesh, and an unsized one must not.
        EXPECT_EQ(part != nullptr, bone.size[0] > 0.0f) << bone.name;
        if (part != nullptr)
        {
            EXPECT_EQ(part->GetVertexCount(), 24u) << bone.name;
        }
    }

    Mesh* compressed = FindLoaded<Mesh>("Compressed Sphere");
    ASSERT_NE(compressed, nullptr);
    EXPECT_EQ(compressed->GetMeshCompression(), 2);
    // The built-in sphere's formula with 4 rings and 8 segments: 16 pole vertices and 3 rings of 9
    // make 43. Compression must not change the count.
    EXPECT_EQ(compressed->GetVertexCount(), 2u * 8u + 3u * 9u);
    ASSERT_EQ(compressed->GetSubMeshCount(), 1u);
    // Two triangles for each of 8 segments and 3 rings make 48 triangles, or 144 indices.
    EXPECT_EQ(compressed->GetSubMesh(0).indexCount, 3u * 2u * 8u * 3u);
    // This entry says nothing of "readable", so a mesh is readable unless its parameters turn that
    // off.
    EXPECT_TRUE(compressed->IsReadable());
    Mesh* unreadable = FindLoaded<Mesh>("Unreadable Cube");
    ASSERT_NE(unreadable, nullptr);
    EXPECT_FALSE(unreadable->IsReadable());

    Mesh* figure = FindLoaded<Mesh>(kFigureSkinnedMeshName);
    ASSERT_NE(figure, nullptr);
    const size_t bones = BipedFigure::kBoneCount;
    ASSERT_EQ(figure->GetBindPoses().size(), bones);
    ASSERT_EQ(figure->GetBoneNameHashes().size(), bones);
    // The hash covers the four letters without the terminating zero, as strlen gives for the bone
    // names below.
    EXPECT_EQ(figure->GetRootBoneNameHash(), ComputeCrc32("Root", 4));
    for (size_t bone = 0; bone < bones; ++bone)
    {
        const char* name = BipedFigure::kBones[bone].name;
        EXPECT_EQ(figure->GetBoneNameHashes()[bone], ComputeCrc32(name, std::strlen(name))) << name;
        // A bind pose is the inverse of the bone's rest matrix, so their product must be the
        // identity. Otherwise the figure would be deformed even in its rest pose.
        const Matrix4x4f product = figure->GetBindPoses()[bone] * GetFigureBoneRestMatrix(bone);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(product.m_Data[i], Matrix4x4f::identity.m_Data[i], 1e-5f) << name;
    }
    // One box of 24 vertices for every bone but one; the root has no body part.
    EXPECT_EQ(figure->GetVertexCount(), 24u * (bones - 1));
    EXPECT_TRUE(figure->CheckIndicesBelow(figure->GetVertexCount()));
    EXPECT_TRUE(figure->VerifyBoneIndices(static_cast<int32_t>(bones)));
    // Weights that did not add up to 1 would scale a vertex towards or away from the origin when
    // it is skinned.
    for (float sum : WeightSums(*figure))
        ASSERT_NEAR(sum, 1.0f, 1e-6f);
}

// The deferred lights' volumes: every face of the two spheres lies at
// distance 1 or more from the centre, facing out, so that scaled by a
// light's range they cover its sphere; the pyramid's faces hold the cone of
// half-width 1 at z 1 (the spot light's, scaled) on their inner side.
TEST_F(BundleMakerMeshTest, TheLightVolumesHoldTheUnitSphereAndTheUnitCone)
{
    Make(MakeCubeDataFolderDescription());
    ASSERT_FALSE(m_Manager->LoadFileCompletely("velto default resources"));
    struct Volume
    {
        int64_t id;
        uint32_t triangles;
        // The spheres' faces share their corners: one vertex per corner.
        uint32_t vertices;
        // Chooses the inner point and the distance test used below.
        bool pyramid;
    };
    // An icosahedron has 20 faces and 12 corners. Splitting each face in four twice gives 20 * 16
    // = 320 faces and 10 * 16 + 2 = 162 shared corners. The pyramid's 0 means that its vertex
    // count is not checked.
    for (const Volume& volume : {Volume{10212, 20, 12, false}, Volume{10211, 320, 162, false}, Volume{10213, 6, 0, true}})
    {
        SCOPED_TRACE(volume.id);
        Mesh* mesh = LoadAt<Mesh>("velto default resources", volume.id);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
        ASSERT_EQ(mesh->GetSubMesh(0).indexCount, 3u * volume.triangles);
        if (volume.vertices != 0)
        {
            EXPECT_EQ(mesh->GetVertexCount(), volume.vertices);
        }
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        ASSERT_TRUE(mesh->ExtractChannel(kVertexChannelPosition, kVertexFormatFloat, 3, positions.data()));
        dynamic_array<int32_t> indices;
        mesh->GetTriangles(indices, 0, true);
        ASSERT_EQ(indices.size(), 3u * volume.triangles);
        // The facing test needs a point strictly inside the volume. The spheres use their centre;
        // the pyramid uses a point on its axis, halfway to z 1.
        const Vector3f inside = volume.pyramid ? Vector3f(0, 0, 0.5f) : Vector3f(0, 0, 0);
        for (size_t t = 0; t < indices.size(); t += 3)
        {
            const Vector3f a = positions[indices[t]], b = positions[indices[t + 1]], c = positions[indices[t + 2]];
            // The winding a, b, c fixes the direction of the normal, so a triangle with two
            // corners swapped would point inwards and fail.
            const Vector3f normal = Normalize(Cross(b - a, c - a));
            // Front faces seen from outside.
            EXPECT_GT(Dot(normal, a - inside), 0.0f) << t;
            // With a unit normal, Dot(normal, a) is the distance of the face's plane from the
            // centre. Corners placed on the unit sphere itself would fail: an icosahedron's flat
            // faces would then lie only about 0.79 out. For the pyramid, points on the cone's rim,
            // drawn in by a thousandth, must not lie in front of any face; 0.7071 on both axes is
            // the rim's diagonal point.
            if (!volume.pyramid)
                EXPECT_GE(Dot(normal, a), 1.0f - 1e-5f) << t;
            else
                for (const Vector3f& edge : {Vector3f(1, 0, 1), Vector3f(-1, 0, 1), Vector3f(0, 1, 1), Vector3f(0, -1, 1), Vector3f(0.7071f, 0.7071f, 1)})
                    EXPECT_LE(Dot(normal, edge * 0.999f - a), 1e-5f) << t;
        }
    }
}

// A generated mesh asked for lightmap UVs carries its first UV set again as
// its second, which the realtime lightmaps read; without, it has none.
TEST_F(BundleMakerMeshTest, LightmapUVsCopyTheFirstUVSetIntoTheSecond)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    description.assets.push_back(AssetDescription{kMeshAssetKind, "Mapped Plane", 0, R"({"generator": "plane", "lightmapUVs": true})"});
    description.assets.push_back(AssetDescription{kMeshAssetKind, "Plain Plane", 0, R"({"generator": "plane"})"});
    Make(description);
    ASSERT_FALSE(m_Manager->LoadFileCompletely("sharedassets0.assets"));
    Mesh* mapped = FindLoaded<Mesh>("Mapped Plane");
    Mesh* plain = FindLoaded<Mesh>("Plain Plane");
    ASSERT_NE(mapped, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->GetVertexData().HasChannel(kVertexChannelTexCoord1));
    ASSERT_TRUE(mapped->GetVertexData().HasChannel(kVertexChannelTexCoord1));
    const uint32_t count = mapped->GetVertexCount();
    // An empty mesh would pass the loop below without comparing anything.
    ASSERT_GT(count, 0u);
    std::vector<Vector2f> first(count), second(count);
    ASSERT_TRUE(mapped->ExtractChannel(kVertexChannelTexCoord0, kVertexFormatFloat, 2, first.data()));
    ASSERT_TRUE(mapped->ExtractChannel(kVertexChannelTexCoord1, kVertexFormatFloat, 2, second.data()));
    for (uint32_t i = 0; i < count; ++i)
    {
        // Exact equality holds because the second set is a copy, not a second calculation.
        ASSERT_EQ(second[i].x, first[i].x) << i;
        ASSERT_EQ(second[i].y, first[i].y) << i;
    }
}

// The same description must give the same files in the same order, so nothing that varies between
// runs, such as an address or a time, may reach the output.
TEST_F(BundleMakerMeshTest, MakingTwiceGivesTheSameBytes)
{
    std::vector<MadeFile> first, second;
    std::string error;
    ASSERT_TRUE(MakeDataFolderFiles(MakeCubeDataFolderDescription(), "test", ArchiveMode::kNone, first, error)) << error;
    ASSERT_TRUE(MakeDataFolderFiles(MakeCubeDataFolderDescription(), "test", ArchiveMode::kNone, second, error)) << error;
    // The loop indexes both lists by the first one's size, so a difference here has to end the
    // test.
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(first[i].name, second[i].name);
        // The sizes are compared first because this form of std::equal reads as many bytes from
        // the second range as the first one holds.
        EXPECT_TRUE(first[i].bytes.size() == second[i].bytes.size() &&
                    std::equal(first[i].bytes.begin(), first[i].bytes.end(), second[i].bytes.begin()))
            << first[i].name;
    }
}

TEST_F(BundleMakerMeshTest, RefusedEntriesSayWhy)
{
    struct Case
    {
        const char* kind;
        const char* name;
        const char* parameters;
        // A part of the expected message, not all of it, so the maker may put more text around it.
        const char* reason;
    };
    // Each entry has one mistake, and the rest of it is valid. For example, "rings" 0 is a whole
    // number but below the range, so it gets the range message with the value, while 2.5 already
    // fails as not whole.
    const Case cases[] = {
        {kBuiltinMeshAssetKind, "Teapot.fbx", R"({"generator": "cube"})", "no built-in resource mesh is named \"Teapot.fbx\""},
        {kMeshAssetKind, "M", R"({"generator": "teapot"})", "\"generator\" must be one of"},
        {kMeshAssetKind, "M", R"({"generator": "sphere", "size": 1})", "\"size\" is unknown or of the wrong type; the parameters of \"sphere\" are"},
        {kMeshAssetKind, "M", R"({"generator": "sphere", "rings": 2.5})", "\"rings\" must be a whole number"},
        {kMeshAssetKind, "M", R"({"generator": "capsule", "rings": 0})", "\"rings\" must be 1 to 1024, not 0"},
        {kMeshAssetKind, "M", R"({"generator": "bodyPart", "bone": "Root"})", "the biped figure has no bone with a body part named \"Root\""},
        {kMeshAssetKind, "M", R"({"generator": "cube", "readable": 1})", "\"readable\" is unknown or of the wrong type"},
        {kMeshAssetKind, "M", R"({"generator": "cube", "compression": 4})", "\"compression\" is unknown or of the wrong type"},
        {kMeshAssetKind, "M", R"({"generator": "plane", "lightmapUVs": 1})", "\"lightmapUVs\" is unknown or of the wrong type"},
        // The figure's skinned mesh has its own UV layout.
        {kMeshAssetKind, "M", R"({"generator": "figure", "lightmapUVs": true})", "\"lightmapUVs\" is unknown or of the wrong type"},
        {kMeshAssetKind, "M", R"({"generator": "lightSphere", "subdivisions": 5})", "\"subdivisions\" must be 0 to 4, not 5"},
    };
    for (const Case& c : cases)
    {
        // A fresh description for each case keeps one refused entry from causing the next case's
        // error.
        DataFolderDescription description = MakeCubeDataFolderDescription();
        description.assets.push_back(AssetDescription{c.kind, c.name, 0, c.parameters});
        std::vector<MadeFile> files;
        std::string error;
        EXPECT_FALSE(MakeDataFolderFiles(description, "test", ArchiveMode::kNone, files, error)) << c.parameters;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
} // namespace
