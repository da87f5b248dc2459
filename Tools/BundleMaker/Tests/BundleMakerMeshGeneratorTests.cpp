/*
 * Tests the box, sphere, capsule, plane and figure generators at two stages: the raw
 * GeneratedGeometry arrays and the Mesh filled from them. A shape is generated, put through a
 * shared check of winding and unit vectors, then turned into a Mesh whose counts, index format or
 * bounds are compared with values worked out by hand. The figure tests tie body parts, rest
 * matrices, bone hashes and bind poses to the BipedFigure bone table, so an edit to that table can
 * change what they expect. Meshes come from the fixture, which destroys them after the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "App/Shared/BipedFigure.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/Crc32.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"
#include "Tools/BundleMaker/Kinds/FigureMeshes.h"
#include "Tools/BundleMaker/Kinds/MeshGenerators.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
// Triangles wound as the engine's front faces seen from outside, indices in
// range, unit normals and tangents, tangents across the normals, w a sign.
void ExpectSoundGeneratedGeometry(const GeneratedGeometry& geometry)
{
    // An ASSERT here returns from this helper alone, and the calling test goes on with its own
    // checks. The sizes are compared first because the loops below index the four vertex arrays
    // with one counter.
    const size_t count = geometry.positions.size();
    ASSERT_EQ(geometry.normals.size(), count);
    ASSERT_EQ(geometry.tangents.size(), count);
    ASSERT_EQ(geometry.uvs.size(), count);
    ASSERT_EQ(geometry.indices.size() % 3, 0u);
    int backward = 0;
    for (size_t t = 0; t < geometry.indices.size(); t += 3)
    {
        const uint32_t a = geometry.indices[t], b = geometry.indices[t + 1], c = geometry.indices[t + 2];
        // The range has to hold before the next line reads positions by these indices.
        ASSERT_TRUE(a < count && b < count && c < count);
        const Vector3f face = Cross(geometry.positions[b] - geometry.positions[a], geometry.positions[c] - geometry.positions[a]);
        EXPECT_GT(Magnitude(face), 0.0f) << "triangle " << t / 3 << " has no area";
        // The cross product of two edges points to the side the winding faces, and its dot with
        // the summed vertex normals is positive when both agree. For (0,0,0), (0,0,1), (1,0,0) the
        // cross is (0,1,0), so that order faces up. Zero counts as backward too.
        backward += Dot(face, geometry.normals[a] + geometry.normals[b] + geometry.normals[c]) <= 0.0f;
    }
    EXPECT_EQ(backward, 0);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f tangent(geometry.tangents[i].x, geometry.tangents[i].y, geometry.tangents[i].z);
        EXPECT_NEAR(Magnitude(geometry.normals[i]), 1.0f, 1e-4f) << i;
        EXPECT_NEAR(Magnitude(tangent), 1.0f, 1e-4f) << i;
        EXPECT_NEAR(Dot(tangent, geometry.normals[i]), 0.0f, 1e-4f) << i;
        // Compared exactly, unlike the lengths above, since 1 and -1 are stored without rounding.
        EXPECT_EQ(std::fabs(geometry.tangents[i].w), 1.0f) << i;
    }
}

// The tolerance bounds each component and not the distance between the points. A failure is
// reported at these lines, so a caller in a loop needs a trace or message of its own to show which
// element failed.
void ExpectNearVector(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Meshes made in the test, destroyed after it.
class BundleMakerMeshGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeBundleMaker(&RegisterBundleMakerTestClasses); }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroyObjectImmediate(mesh);
    }
    // The fixture owns the mesh. The vector holds pointers, so a reference returned earlier stays
    // good when more meshes are added, and a test must not destroy the mesh itself or TearDown
    // would do it a second time.
    Mesh& NewMesh()
    {
        m_Meshes.push_back(CreateObjectFromCode<Mesh>());
        return *m_Meshes.back();
    }

    std::vector<Mesh*> m_Meshes;
};

TEST_F(BundleMakerMeshGeneratorTest, TheCubeHasFourVerticesAndTwoTrianglesPerFaceInOneSubMesh)
{
    GeneratedGeometry cube;
    // The second argument is the full edge length: 1 around the origin puts the surface at 0.5,
    // which is why the largest absolute coordinate of a vertex is exactly 0.5.
    GenerateBoxGeometry(Vector3f(0, 0, 0), Vector3f(1, 1, 1), cube);
    ExpectSoundGeneratedGeometry(cube);
    for (const Vector3f& position : cube.positions)
        EXPECT_EQ(std::max({std::fabs(position.x), std::fabs(position.y), std::fabs(position.z)}), 0.5f);
    Mesh& mesh = NewMesh();
    std::string error;
    ASSERT_TRUE(FillMeshWithGeometry(cube, mesh, error)) << error;
    // Six faces of 4 vertices give 24, not the 8 corners of a cube, which leaves each face its own
    // normals and texture coordinates. Six faces of 2 triangles give the 36 indices.
    EXPECT_EQ(mesh.GetVertexCount(), 24u);
    ASSERT_EQ(mesh.GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 36u);
    EXPECT_EQ(mesh.GetSubMesh(0).topology, kPrimitiveTriangles);
    EXPECT_EQ(mesh.GetIndexFormat(), kIndexFormatUInt16);
    const uint32_t channels = (1u << kVertexChannelPosition) | (1u << kVertexChannelNormal) | (1u << kVertexChannelTangent) | (1u << 4);
    // The whole mask is compared, so an extra channel fails the test just as a missing one does.
    EXPECT_EQ(mesh.GetVertexData().GetChannelMask(), channels);
    ExpectNearVector(mesh.GetLocalAABB().m_Center, Vector3f(0, 0, 0));
    ExpectNearVector(mesh.GetLocalAABB().m_Extent, Vector3f(0.5f, 0.5f, 0.5f));
    dynamic_array<int32_t> triangles;
    mesh.GetTriangles(triangles, 0, false);
    EXPECT_TRUE(std::equal(triangles.begin(), triangles.end(), cube.indices.begin()));
}

TEST_F(BundleMakerMeshGeneratorTest, SpheresAndCapsulesHaveTheirRingsAndSegmentsOnTheirSurface)
{
    // Worked counts: a 2 x 3 sphere has two poles of 3 vertices and one row of 4, so 10, and two
    // fans of 3 triangles, so 6. A 1 x 3 capsule has two poles of 3 and two rows of 4, so 14, and
    // two fans of 3 plus a middle band of 3 quads, so 12.
    struct Case
    {
        bool capsule;
        int rings;
        int segments;
        size_t vertices;
        size_t triangles;
    };
    // A sphere: one vertex per segment at each pole, segments + 1 on every
    // other row; a capsule: two caps of rings bands and the band between.
    const Case cases[] = {
        {false, 2, 3, 2 * 3 + 1 * 4, 2 * 3 * 1},
        {false, 16, 24, 2 * 24 + 15 * 25, 2 * 24 * 15},
        {true, 1, 3, 2 * 3 + 2 * 1 * 4, 4 * 1 * 3},
        {true, 8, 24, 2 * 24 + 2 * 8 * 25, 4 * 8 * 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.capsule ? "capsule " : "sphere ") << c.rings << " x " << c.segments);
        GeneratedGeometry geometry;
        std::string error;
        const float radius = 0.5f, height = 2.0f;
        ASSERT_TRUE(c.capsule ? GenerateCapsuleGeometry(radius, height, c.rings, c.segments, geometry, error)
                              : GenerateSphereGeometry(radius, c.rings, c.segments, geometry, error))
            << error;
        EXPECT_EQ(geometry.positions.size(), c.vertices);
        EXPECT_EQ(geometry.indices.size(), 3 * c.triangles);
        ExpectSoundGeneratedGeometry(geometry);
        // Half the length between the centres of the two caps: 0.5 * 2 - 0.5 = 0.5 for these
        // sizes.
        const float half = c.capsule ? 0.5f * height - radius : 0.0f;
        for (size_t i = 0; i < geometry.positions.size(); ++i)
        {
            // The distance to the capsule's inner segment (a point for a sphere).
            Vector3f position = geometry.positions[i];
            // Moves the point down or up by the nearest place on the inner segment. The capsule's
            // top at y = 1 clamps to 0.5 and leaves 0.5, the radius; with half at 0 nothing is
            // taken off and the sphere is measured from its centre.
            position.y -= std::clamp(position.y, -half, half);
            EXPECT_NEAR(Magnitude(position), radius, 1e-5f) << i;
            ExpectNearVector(geometry.normals[i], Normalize(position), 1e-4f);
        }
        Mesh& mesh = NewMesh();
        ASSERT_TRUE(FillMeshWithGeometry(geometry, mesh, error)) << error;
        // The poles lie on the y axis, so this extent is exact for the coarsest shape, while a
        // ring of 3 segments need not reach the radius on both sides in x or z.
        EXPECT_NEAR(mesh.GetLocalAABB().m_Extent.y, c.capsule ? 0.5f * height : radius, 1e-5f);
    }
}

TEST_F(BundleMakerMeshGeneratorTest, ThePlaneIsAGridFacingUp)
{
    GeneratedGeometry plane;
    std::string error;
    ASSERT_TRUE(GeneratePlaneGeometry(10.0f, 6.0f, 10, 3, plane, error)) << error;
    ExpectSoundGeneratedGeometry(plane);
    // Neighbouring cells share their corners: 10 cells by 3 need 11 by 4 vertices, so 44, and 30
    // cells of 2 triangles need 180 indices.
    EXPECT_EQ(plane.positions.size(), 11u * 4u);
    EXPECT_EQ(plane.indices.size(), 3u * 2u * 10u * 3u);
    for (size_t i = 0; i < plane.positions.size(); ++i)
    {
        EXPECT_EQ(plane.positions[i].y, 0.0f);
        EXPECT_EQ(plane.normals[i], Vector3f(0, 1, 0));
    }
    Mesh& mesh = NewMesh();
    ASSERT_TRUE(FillMeshWithGeometry(plane, mesh, error)) << error;
    ExpectNearVector(mesh.GetLocalAABB().m_Extent, Vector3f(5.0f, 0.0f, 3.0f));
}

TEST_F(BundleMakerMeshGeneratorTest, IndicesTakeThirtyTwoBitsOnlyPastSixteen)
{
    struct Case
    {
        int cells;
        int format;
    };
    // 256 x 256 vertices: the last index is 65535; 257 x 257 passes it.
    for (const Case& c : {Case{255, kIndexFormatUInt16}, Case{256, kIndexFormatUInt32}})
    {
        GeneratedGeometry plane;
        std::string error;
        ASSERT_TRUE(GeneratePlaneGeometry(1.0f, 1.0f, c.cells, c.cells, plane, error)) << error;
        Mesh& mesh = NewMesh();
        ASSERT_TRUE(FillMeshWithGeometry(plane, mesh, error)) << error;
        EXPECT_EQ(mesh.GetIndexFormat(), c.format) << c.cells;
        dynamic_array<int32_t> triangles;
        mesh.GetTriangles(triangles, 0, false);
        ASSERT_EQ(triangles.size(), plane.indices.size());
        // std::equal takes its length from the first range, so the size check above must come
        // first. The values matter as much as the format: index 65536 cut to sixteen bits would
        // read back as 0.
        EXPECT_TRUE(std::equal(triangles.begin(), triangles.end(), plane.indices.begin())) << c.cells;
    }
}

TEST_F(BundleMakerMeshGeneratorTest, RefusedParametersSayWhich)
{
    // One geometry object goes through all the refused calls and is still empty at the end, so a
    // generator has to check its parameters before it writes a vertex.
    GeneratedGeometry geometry;
    std::string error;
    // With one ring there would be no row of vertices between the poles and so no triangles, hence
    // the lower limit of 2.
    EXPECT_FALSE(GenerateSphereGeometry(0.5f, 1, 8, geometry, error));
    EXPECT_EQ(error, "\"rings\" must be 2 to 1024, not 1");
    EXPECT_FALSE(GenerateSphereGeometry(0.5f, 4, 2, geometry, error));
    EXPECT_EQ(error, "\"segments\" must be 3 to 1024, not 2");
    EXPECT_FALSE(GenerateSphereGeometry(-1.0f, 4, 8, geometry, error));
    EXPECT_EQ(error, "\"radius\" must be a positive number");
    // Twice the radius is 1.0, so a height of 0.9 leaves the two caps overlapping.
    EXPECT_FALSE(GenerateCapsuleGeometry(0.5f, 0.9f, 4, 8, geometry, error));
    EXPECT_EQ(error, "\"height\" must be at least twice the radius");
    EXPECT_FALSE(GeneratePlaneGeometry(1.0f, 1.0f, 0, 1, geometry, error));
    EXPECT_EQ(error, "\"cellsX\" must be 1 to 1024, not 0");
    // NaN compares false with every number, so a check that refuses only depth <= 0 would let it
    // through.
    EXPECT_FALSE(GeneratePlaneGeometry(1.0f, NAN, 1, 1, geometry, error));
    EXPECT_EQ(error, "\"depth\" must be a positive number");
    EXPECT_TRUE(geometry.positions.empty());
}

TEST_F(BundleMakerMeshGeneratorTest, BodyPartsAreTheTableSizesAlongEachSegment)
{
    int parts = 0;
    for (size_t bone = 0; bone < BipedFigure::kBoneCount; ++bone)
    {
        const BipedFigure::Bone& entry = BipedFigure::kBones[bone];
        SCOPED_TRACE(entry.name);
        GeneratedGeometry part;
        const bool made = GenerateFigureBodyPartGeometry(bone, part);
        // The first size component alone decides whether a bone has a part; the count after the
        // loop requires that exactly one bone has none.
        EXPECT_EQ(made, entry.size[0] > 0.0f) << "a part for every bone with a size";
        if (!made)
            continue;
        ++parts;
        ExpectSoundGeneratedGeometry(part);
        Mesh& mesh = NewMesh();
        std::string error;
        ASSERT_TRUE(FillMeshWithGeometry(part, mesh, error)) << error;
        EXPECT_EQ(mesh.GetVertexCount(), 24u);
        ExpectNearVector(mesh.GetLocalAABB().m_Extent, Vector3f(entry.size[0], entry.size[1], entry.size[2]) * 0.5f);
    }
    EXPECT_EQ(parts, static_cast<int>(BipedFigure::kBoneCount) - 1);

    // An upper arm reaches from the shoulder joint to the elbow along its z
    // axis (the arm's bones run along theirs); the spine from its joint to
    // the chest.
    auto bounds = [](const char* name, Vector3f& low, Vector3f& high)
    {
        for (size_t bone = 0; bone < BipedFigure::kBoneCount; ++bone)
            if (std::strcmp(BipedFigure::kBones[bone].name, name) == 0)
            {
                GeneratedGeometry part;
                ASSERT_TRUE(GenerateFigureBodyPartGeometry(bone, part));
                // Both bounds start from a real vertex. Starting from zero would make the zero
                // minimum expected below true even for a part that begins away from its joint.
                low = high = part.positions[0];
                for (const Vector3f& p : part.positions)
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        low[axis] = std::min(low[axis], p[axis]);
                        high[axis] = std::max(high[axis], p[axis]);
                    }
            }
    };
    Vector3f low, high;
    bounds("LeftUpperArm", low, high);
    // Parts are built in their bone's own space, with the joint at the origin, so the minimum is 0
    // and the maximum is the part's length. The same 0.28 and 0.25 are among the offsets summed in
    // the next test.
    EXPECT_NEAR(low.z, 0.0f, 1e-5f);
    EXPECT_NEAR(high.z, 0.28f, 1e-5f);
    bounds("Spine", low, high);
    EXPECT_NEAR(low.y, 0.0f, 1e-5f);
    EXPECT_NEAR(high.y, 0.25f, 1e-5f);
}

TEST_F(BundleMakerMeshGeneratorTest, RestMatricesAndBoneHashesFollowTheTable)
{
    // The left hand's rest place is the sum of its chain's offsets.
    ExpectNearVector(GetFigureBoneRestMatrix(13).MultiplyPoint3(Vector3f(0, 0, 0)),
                     Vector3f(-0.07f - 0.13f - 0.28f - 0.26f, 0.95f + 0.12f + 0.25f + 0.15f, 0.0f));
    // Ties the literal index 13 used above to its bone, so a reordered table shows up here as the
    // cause of a wrong position.
    EXPECT_EQ(std::string(BipedFigure::kBones[13].name), "LeftHand");
    // The length 4 leaves out the terminating zero. The literal on the next line pins the value
    // itself, which comparing two functions with each other could not do.
    EXPECT_EQ(HashFigureBoneName("Root"), ComputeCrc32("Root", 4));
    EXPECT_EQ(HashFigureBoneName("Root"), 0xB6C65665u);
}

TEST_F(BundleMakerMeshGeneratorTest, TheSkinnedFigureIsThePartsAtRestWeightedToTheirBones)
{
    Mesh& mesh = NewMesh();
    std::string error;
    ASSERT_TRUE(BuildFigureSkinnedMesh(mesh, error)) << error;
    const size_t bones = BipedFigure::kBoneCount;
    EXPECT_EQ(mesh.GetVertexCount(), 24u * (bones - 1));
    EXPECT_EQ(mesh.GetIndexFormat(), kIndexFormatUInt16);
    // Bones without a part still get a bind pose and a hash, which keeps a vertex's bone index
    // equal to the bone's index in the table.
    ASSERT_EQ(mesh.GetBindPoses().size(), bones);
    ASSERT_EQ(mesh.GetBoneNameHashes().size(), bones);
    EXPECT_EQ(mesh.GetRootBoneNameHash(), ComputeCrc32("Root", 4));
    for (size_t bone = 0; bone < bones; ++bone)
    {
        const char* name = BipedFigure::kBones[bone].name;
        EXPECT_EQ(mesh.GetBoneNameHashes()[bone], ComputeCrc32(name, std::strlen(name))) << name;
        // A bind pose must be the inverse of the rest matrix, so at rest their product is the
        // identity and skinning moves nothing.
        const Matrix4x4f product = mesh.GetBindPoses()[bone] * GetFigureBoneRestMatrix(bone);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(product.m_Data[i], Matrix4x4f::identity.m_Data[i], 1e-5f) << name << " " << i;
    }

    // Each vertex, taken back by its bone's bind pose, is its part's vertex.
    dynamic_array<Vector3f> positions(mesh.GetVertexCount(), Vector3f(0, 0, 0));
    mesh.ExtractVertexArray(positions.data());
    VertexData& data = mesh.GetSharedMeshData().m_VertexData;
    ASSERT_TRUE(data.HasChannel(kVertexChannelBlendWeights) && data.HasChannel(kVertexChannelBlendIndices));
    // Runs through the mesh's vertices in table order, the order in which the parts must have been
    // appended. A bone without a part does not move it on.
    size_t vertex = 0;
    for (size_t bone = 0; bone < bones; ++bone)
    {
        GeneratedGeometry part;
        if (!GenerateFigureBodyPartGeometry(bone, part))
            continue;
        for (const Vector3f& local : part.positions)
        {
            ExpectNearVector(mesh.GetBindPoses()[bone].MultiplyPoint3(positions[vertex]), local);
            // The step from vertex to vertex is the stride of the stream the channel lives in, not
            // the size of the channel, since other channels may share the stream. Only the first
            // weight and first index are read: a weight of 1 leaves nothing for another bone.
            const uint32_t weightStride = data.GetStream(data.GetChannel(kVertexChannelBlendWeights).stream).stride;
            const uint32_t indexStride = data.GetStream(data.GetChannel(kVertexChannelBlendIndices).stream).stride;
            float weight = 0.0f;
            int32_t index = -1;
            std::memcpy(&weight, data.GetChannelData(kVertexChannelBlendWeights) + vertex * weightStride, sizeof(weight));
            std::memcpy(&index, data.GetChannelData(kVertexChannelBlendIndices) + vertex * indexStride, sizeof(index));
            EXPECT_EQ(weight, 1.0f);
            EXPECT_EQ(index, static_cast<int32_t>(bone));
            ++vertex;
        }
    }
    // Shows that no vertex of the mesh was left out of the comparison.
    EXPECT_EQ(vertex, mesh.GetVertexCount());
}
} // namespace
