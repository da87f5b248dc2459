/*
 * Builds small meshes in code, runs them through the module's extraction, cooking and caching
 * functions, and checks what comes out: welded geometry, cooked bytes, kit meshes, logged errors
 * and cache state. The fixture's helpers supply a cube that cooks both ways, and a plane and a
 * sphere that each break the convex cook for a different reason. Cooked bytes are then read back,
 * either by the kit from a stream or through the mesh collision services. The kit's cooking object
 * is shared state, so one test sets its own parameters on it, checks that they survive each cook
 * and resets them at the end.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Host/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/PhysicsKitCallbacks.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"

namespace
{
using physicstests::PhysicsFixture;

// Returns the two poles first, at index 0 and 1, then rings - 1 rings of segments points each. For
// 12 rings and 16 segments that is 2 + 11 * 16 = 178 points, all on the unit sphere.
std::vector<Vector3f> SpherePositions(int rings, int segments)
{
    std::vector<Vector3f> points{Vector3f(0, 1, 0), Vector3f(0, -1, 0)};
    for (int r = 1; r < rings; ++r)
    {
        const float theta = float(M_PI) * float(r) / float(rings);
        for (int s = 0; s < segments; ++s)
        {
            // Odd rings are turned by half a segment. With the rings lined up, four neighbouring
            // points would form one flat face, giving 10 * 16 + 2 * 16 = 192 faces, under the
            // limit of 256. Staggered, the hull is all triangles: 2 * 178 - 4 = 352 faces.
            const float phi = 2.0f * float(M_PI) * (float(s) + 0.5f * float(r % 2)) / float(segments);
            points.push_back(Vector3f(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)));
        }
    }
    return points;
}

class MeshCooking : public PhysicsFixture
{
protected:
    Mesh& NewMesh(const char* name, const std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices)
    {
        Mesh* mesh = Make<Mesh>();
        mesh->SetName(name);
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        // EXPECT_ and not ASSERT_, because a fatal assertion needs a function that returns void. A
        // mesh whose indices are refused is still returned, and the test goes on with it.
        EXPECT_TRUE(mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, true, 0));
        return *mesh;
    }

    Mesh& Cube(const char* name = "Cube")
    {
        std::vector<Vector3f> positions;
        std::vector<uint32_t> indices;
        physicstests::CubeGeometry(positions, indices);
        return NewMesh(name, positions, indices);
    }

    // A flat grid: every vertex at y = 0.
    Mesh& Plane(const char* name)
    {
        std::vector<Vector3f> positions;
        std::vector<uint32_t> indices;
        for (int z = 0; z < 3; ++z)
            for (int x = 0; x < 3; ++x)
                positions.push_back(Vector3f(float(x), 0.0f, float(z)));
        for (uint32_t z = 0; z < 2; ++z)
            for (uint32_t x = 0; x < 2; ++x)
            {
                // Rows are three vertices apart, so i + 3 is the vertex one step along z. The cell
                // at x = 1, z = 1 has i = 4 and gives the triangles 4, 7, 5 and 5, 7, 8.
                const uint32_t i = z * 3 + x;
                indices.insert(indices.end(), {i, i + 3, i + 1, i + 1, i + 3, i + 4});
            }
        return NewMesh(name, positions, indices);
    }

    // A fine sphere: its hull has far more than 256 faces.
    Mesh& Sphere(const char* name)
    {
        const std::vector<Vector3f> positions = SpherePositions(12, 16);
        std::vector<uint32_t> indices;
        // The triangles fan out from the pole at index 0 and don't follow the sphere's surface.
        // The convex case is about the points, and the triangle case only asks that the cook
        // succeeds.
        for (uint32_t i = 2; i + 2 < positions.size(); ++i)
            indices.insert(indices.end(), {0, i, i + 1});
        return NewMesh(name, positions, indices);
    }
};

// Compares these three fields only, so a change to another cooking parameter would go unnoticed
// here.
bool SameParams(const physkit::CookingParams& a, const physkit::CookingParams& b)
{
    return a.weldVertices == b.weldVertices && a.meshCookingHint == b.meshCookingHint && a.disableCleanMesh == b.disableCleanMesh;
}
} // namespace

// The last argument of the extraction chooses the mode: true keeps the source vertices as they
// are, false merges equal positions. The cube has 24 vertices, three for each corner, so welding
// leaves 8.
TEST_F(MeshCooking, ExtractionWeldsEqualPositionsOrKeepsThem)
{
    Mesh& cube = Cube();
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint32_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    ASSERT_TRUE(ExtractCollisionMeshData(cube, positions, indices, remap, true));
    // Copied out because the next call writes its result into the same arrays.
    const std::vector<Vector3f> source(positions.begin(), positions.end());
    const std::vector<uint32_t> sourceIndices(indices.begin(), indices.end());
    ASSERT_TRUE(ExtractCollisionMeshData(cube, positions, indices, remap, false));
    EXPECT_EQ(positions.size(), 8u);
    ASSERT_EQ(indices.size(), 36u);
    ASSERT_EQ(remap.size(), 24u);
    // The remap has an entry for each source vertex, holding its index among the welded ones.
    // Going through it must lead to the same position, and the welded triangles must be the source
    // triangles with each index sent through it.
    for (uint32_t i = 0; i < 24; ++i)
        EXPECT_EQ(positions[remap[i]], source[i]);
    for (size_t i = 0; i < 36; ++i)
        EXPECT_EQ(indices[i], remap[sourceIndices[i]]);
    EXPECT_EQ(remap[0], 0u);

    ASSERT_TRUE(ExtractCollisionMeshData(cube, positions, indices, remap, true));
    EXPECT_EQ(positions.size(), 24u);
    EXPECT_EQ(indices.size(), 36u);
    // The remap still held 24 entries from the welding call, so this shows that the unwelded mode
    // clears it.
    EXPECT_TRUE(remap.empty());

    LogCapture capture;
    // A mesh without geometry is refused quietly: the result is false and nothing is logged.
    Mesh& empty = *Make<Mesh>();
    EXPECT_FALSE(ExtractCollisionMeshData(empty, positions, indices, remap, false));
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(MeshCooking, ConvexFailuresLogWhyWithTheMeshsName)
{
    struct Case
    {
        const char* name;
        bool sphere;
        std::string message;
    };
    const Case cases[] = {
        {"Flat", false,
         "Failed to create Convex Mesh from source mesh \"Flat\". Couldn't pick 4 vertices that don't form a single zero-area triangle."},
        {"Ball", true,
         "Failed to create Convex Mesh from source mesh \"Ball\". Reached the maximum polygons limit (256). Consider simplifying your mesh."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = c.sphere ? Sphere(c.name) : Plane(c.name);
        // Capturing starts after the mesh is made, so the single record expected below comes from
        // the cook.
        LogCapture capture;
        MemoryStream stream(nullptr, 0, kMemPhysics);
        EXPECT_FALSE(CookMeshToStream(mesh, true, Matrix4x4f::identity, 0, stream));
        const std::vector<LogCapture::Entry> records = capture.Records();
        // Fatal, because the checks after it read records[0].
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].message, c.message);
        EXPECT_EQ(records[0].type, kLogTypeError);
        EXPECT_EQ(records[0].instanceID, mesh.GetInstanceID());
        // Made directly, the same failure says nothing.
        EXPECT_EQ(CreateKitMesh(mesh, true, Matrix4x4f::identity, 0, true), nullptr);
        EXPECT_EQ(capture.Count(), 1u);
        // As triangles the same meshes cook.
        EXPECT_TRUE(CookMeshToStream(mesh, false, Matrix4x4f::identity, 0, stream));
    }
}

TEST_F(MeshCooking, CookingToBytesPutsTheParametersBackAndEmptiesOnFailure)
{
    physkit::Cooking& cooking = *GetKitCooking();
    physkit::CookingParams custom = cooking.GetParams();
    EXPECT_TRUE(custom.weldVertices);
    // These are the caller's own settings. Each cook below, failed or successful, must leave them
    // in place.
    custom.meshCookingHint = physkit::kCookingHintCookingPerformance;
    custom.disableCleanMesh = true;
    cooking.SetParams(custom);

    Mesh& flat = Plane("Flat");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Filled beforehand, so that an empty array after the failed cook means it was cleared and not
    // merely left untouched.
    bytes.resize_initialized(12, 7);
    {
        LogCapture capture;
        EXPECT_FALSE(CookMeshToBytes(flat, true, bytes));
    }
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(SameParams(cooking.GetParams(), custom));

    Mesh& cube = Cube();
    ASSERT_TRUE(CookMeshToBytes(cube, false, bytes));
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(SameParams(cooking.GetParams(), custom));

    EXPECT_NE(CreateKitMeshWithOptions(cube, false, 0, Matrix4x4f::identity, 0), nullptr);
    EXPECT_TRUE(SameParams(cooking.GetParams(), custom));
    // Goes back to default-constructed parameters, so that the custom ones don't carry over to the
    // next user of the kit's cooking object.
    cooking.SetParams(physkit::CookingParams());
}

TEST_F(MeshCooking, CookedBytesReadBackIntoTheSameHull)
{
    Mesh& cube = Cube();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(CookMeshToBytes(cube, true, bytes));
    MemoryStream stream(bytes.data(), uint32_t(bytes.size()), kMemPhysics);
    physkit::ConvexMesh* hull = GetKitPhysics()->CreateConvexMesh(stream);
    ASSERT_NE(hull, nullptr);
    ASSERT_EQ(hull->GetNbVertices(), 8u);
    // The bounds start inside out, so the first vertex replaces both. Comparing the vertex count
    // and the bounds avoids relying on the order in which the cook leaves the corners.
    Vector3f minimum(1e9f, 1e9f, 1e9f), maximum(-1e9f, -1e9f, -1e9f);
    for (uint32_t i = 0; i < hull->GetNbVertices(); ++i)
        for (int axis = 0; axis < 3; ++axis)
        {
            minimum[axis] = std::min(minimum[axis], hull->GetVertices()[i][axis]);
            maximum[axis] = std::max(maximum[axis], hull->GetVertices()[i][axis]);
        }
    EXPECT_EQ(minimum, Vector3f(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(maximum, Vector3f(0.5f, 0.5f, 0.5f));
    hull->Release();
}

TEST_F(MeshCooking, TransformOptionsBakeTheMatrixIntoTheHull)
{
    Mesh& cube = Cube();
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.SetScale(Vector3f(2.0f, 1.0f, 3.0f));
    matrix.SetPosition(Vector3f(100.0f, 0.0f, 0.0f)); // no translation is baked
    auto* hull = static_cast<physkit::ConvexMesh*>(CreateKitMeshWithOptions(cube, true, kMeshCookingDefault, matrix, 1));
    ASSERT_NE(hull, nullptr);
    for (uint32_t i = 0; i < hull->GetNbVertices(); ++i)
    {
        // The cube's corners lie at 0.5 on each axis, so the scale gives 0.5 * 2 = 1 in x and 0.5
        // * 3 = 1.5 in z. A baked translation would show as 99 or 101 in x.
        EXPECT_FLOAT_EQ(std::fabs(hull->GetVertices()[i].x), 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(hull->GetVertices()[i].z), 1.5f);
    }
    hull->Release();
}

TEST_F(MeshCooking, PrebuildMakesWhatTheFlagsAskForOnce)
{
    Mesh& cube = Cube();
    PrebuildMeshCollisionCache(cube);
    EXPECT_FALSE(IsMeshCollisionCacheMarked(cube));

    // The mesh's own flags: 8 the convex mesh, 0x10 the triangle mesh.
    cube.SetMeshUsageFlags(8);
    PrebuildMeshCollisionCache(cube);
    EXPECT_NE(cube.GetCollisionData().convexMesh, nullptr);
    EXPECT_EQ(cube.GetCollisionData().triangleMesh, nullptr);
    // Empties the cache, so that the next prebuild has to make both meshes itself.
    ReleaseMeshCollisionCache(cube);

    cube.SetMeshUsageFlags(Mesh::kUsageBuildConvexCollision | Mesh::kUsageBuildTriangleCollision);
    PrebuildMeshCollisionCache(cube);
    void* convex = cube.GetCollisionData().convexMesh;
    void* triangles = cube.GetCollisionData().triangleMesh;
    ASSERT_NE(convex, nullptr);
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(static_cast<physkit::ConvexMesh*>(convex)->GetNbVertices(), 8u);
    EXPECT_EQ(static_cast<physkit::TriangleMesh*>(triangles)->GetNbTriangles(), 12u);
    EXPECT_TRUE(IsMeshCollisionCacheMarked(cube));

    // A second prebuild must keep what is cached: the pointers stay the same, and the cached
    // getter returns that same convex mesh.
    PrebuildMeshCollisionCache(cube);
    EXPECT_EQ(cube.GetCollisionData().convexMesh, convex);
    EXPECT_EQ(cube.GetCollisionData().triangleMesh, triangles);
    EXPECT_EQ(GetCachedConvexMesh(cube), convex);

    ReleaseMeshCollisionCache(cube);
    EXPECT_FALSE(IsMeshCollisionCacheMarked(cube));
    // The mesh's own reads go through the module's cooking.
    EXPECT_NE(cube.GetCollisionConvexMesh(), nullptr);
}

TEST_F(MeshCooking, BakedBytesBecomeTheMeshsCollisionMeshes)
{
    Mesh& cube = Cube();
    dynamic_array<uint8_t> convex(kMemTempAlloc), triangles(kMemTempAlloc);
    ASSERT_TRUE(CookMeshToBytes(cube, true, convex));
    ASSERT_TRUE(CookMeshToBytes(cube, false, triangles));
    const MeshCollisionServices& services = GetMeshCollisionServices();
    ASSERT_NE(services.createFromBytes, nullptr);
    void* hull = services.createFromBytes(cube, kMeshCollisionConvex, convex.data(), convex.size());
    void* mesh = services.createFromBytes(cube, kMeshCollisionTriangle, triangles.data(), triangles.size());
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(mesh, nullptr);
    // The cook welded the cube's 24 vertices, so 8 are left in the triangle mesh.
    EXPECT_EQ(static_cast<physkit::TriangleMesh*>(mesh)->GetNbVertices(), 8u);
    {
        LogCapture capture;
        // Convex bytes offered as a triangle mesh are turned down with a null result and one log
        // entry.
        EXPECT_EQ(services.createFromBytes(cube, kMeshCollisionTriangle, convex.data(), convex.size()), nullptr);
        EXPECT_EQ(capture.Count(), 1u);
    }
    services.release(cube, hull, mesh);
}
