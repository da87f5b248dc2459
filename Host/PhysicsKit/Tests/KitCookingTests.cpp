/*
 * Checks that cooking turns raw points and triangles into meshes, and that a mesh survives the
 * trip through bytes. A cooking call appends its result to an in-memory output stream, an input
 * stream hands the same bytes back, and the physics object builds a mesh from them. The fixture
 * adds a cooking object to the base fixture and releases it before the base is torn down. The
 * tests also compare result codes with the meshes returned, hold hulls to a vertex limit, and feed
 * damaged or mismatched data to the readers.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "Host/PhysicsKit/Tests/KitTestSupport.h"

using namespace physkit;

namespace
{
class VectorOutput final : public OutputStream
{
public:
    uint32_t Write(const void* source, uint32_t count) override
    {
        const auto* bytes = static_cast<const unsigned char*>(source);
        // Appends and never rewinds, so each cooked mesh needs a fresh stream object; a second
        // mesh would land behind the first.
        data.insert(data.end(), bytes, bytes + count);
        return count;
    }
    std::vector<unsigned char> data;
};

class VectorInput final : public InputStream
{
public:
    // The bytes are held by reference, not copied, so the vector must outlive the stream.
    explicit VectorInput(const std::vector<unsigned char>& bytes) : data(bytes) {}
    uint32_t Read(void* destination, uint32_t count) override
    {
        // A request past the end is cut short instead of failing: with 20 bytes held and 16 read,
        // asking for 8 returns 4, and the next call returns 0. The position never passes the size,
        // so the subtraction cannot wrap.
        const uint32_t n = std::min<uint32_t>(count, uint32_t(data.size() - position));
        // An empty vector may hand out a null pointer, which memcpy must not get even for zero
        // bytes.
        if (n != 0)
            std::memcpy(destination, data.data() + position, n);
        position += n;
        return n;
    }
    const std::vector<unsigned char>& data;
    size_t position = 0;
};

// Gives the two poles plus rings - 1 circles of points: 12 rings of 16 segments make 2 + 11 * 16 =
// 178 points.
std::vector<Vector3f> SpherePoints(int rings, int segments)
{
    std::vector<Vector3f> points{Vector3f(0, 1, 0), Vector3f(0, -1, 0)};
    for (int r = 1; r < rings; ++r)
    {
        const float theta = float(M_PI) * float(r) / float(rings);
        for (int s = 0; s < segments; ++s)
        {
            // Every odd ring is turned by half a segment. Without the turn, two neighbours on one
            // ring and the two below them would lie in one plane and merge into a four-sided face;
            // with it the sides are triangles, 352 of them for the 178 points above.
            const float phi = 2.0f * float(M_PI) * (float(s) + 0.5f * float(r % 2)) / float(segments);
            points.push_back(Vector3f(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)));
        }
    }
    return points;
}

std::vector<Vector3f> CubeCorners(float h)
{
    std::vector<Vector3f> corners;
    // Bits 0, 1 and 2 of the index choose the signs of x, y and z, so 5 gives (h, -h, h).
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h));
    return corners;
}

class KitCooking : public kittests::KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        cooking = CreateCooking(*foundation, CookingParams());
    }
    void TearDown() override
    {
        // The cooking object was created from the foundation, so it goes first, while the
        // foundation still exists.
        cooking->Release();
        KitFixture::TearDown();
    }
    // The descriptor only points into the vector, which must stay alive and unresized until the
    // cooking call returns.
    ConvexMeshDesc Convex(const std::vector<Vector3f>& points)
    {
        ConvexMeshDesc desc;
        desc.points = points.data();
        desc.pointCount = uint32_t(points.size());
        return desc;
    }
    Cooking* cooking = nullptr;
};
} // namespace

TEST_F(KitCooking, ConvexResultCodesTellWhyThereIsNoHull)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points;
        ConvexCookingResult expected;
    };
    std::vector<Vector3f> flat;
    // A grid of 4 by 3 points in the plane y = 0; index 7 gives (3, 0, 1).
    for (int i = 0; i < 12; ++i)
        flat.push_back(Vector3f(float(i % 4), 0.0f, float(i / 4)));
    std::vector<Vector3f> notFinite = CubeCorners(1.0f);
    notFinite[3].y = NAN;
    const Case cases[] = {
        {"three points", {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, kConvexCookingZeroAreaTestFailed},
        {"coplanar points", flat, kConvexCookingZeroAreaTestFailed},
        {"a fine sphere", SpherePoints(12, 16), kConvexCookingPolygonsLimitReached},
        {"a point that is not finite", notFinite, kConvexCookingFailure},
        {"a cube", CubeCorners(1.0f), kConvexCookingSuccess},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VectorOutput out;
        ConvexCookingResult result = ConvexCookingResult(-1);
        EXPECT_EQ(cooking->CookConvexMesh(Convex(c.points), out, &result), c.expected == kConvexCookingSuccess);
        EXPECT_EQ(result, c.expected);
        // Reset so that the code left by the first call cannot pass for the answer of the second.
        result = ConvexCookingResult(-1);
        // The direct route must agree with the stream route: the same code, and a mesh only on
        // success.
        ConvexMesh* mesh = cooking->CreateConvexMesh(Convex(c.points), *physics, &result);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(mesh != nullptr, c.expected == kConvexCookingSuccess);
        if (mesh != nullptr)
            mesh->Release();
    }
    // A failed hull is told through the result code alone; the error callback stays silent.
    EXPECT_EQ(errors.Count(), 0u);
}

TEST_F(KitCooking, HullsAreReducedToTheVertexLimit)
{
    // Hundreds of points on a sphere, all of them hull vertices.
    std::vector<Vector3f> points = SpherePoints(30, 30);
    ConvexMeshDesc desc = Convex(points);
    desc.vertexLimit = 40;
    ConvexMesh* mesh = cooking->CreateConvexMesh(desc, *physics);
    ASSERT_NE(mesh, nullptr);
    EXPECT_LE(mesh->GetNbVertices(), 40u);
    // A hull that encloses a volume needs at least four vertices, so reduction may not go below
    // that.
    EXPECT_GE(mesh->GetNbVertices(), 4u);
    mesh->Release();
}

TEST_F(KitCooking, CookedHullReadsBackAsTheSameHull)
{
    std::vector<Vector3f> points = CubeCorners(0.5f);
    points.push_back(Vector3f(0.1f, 0.2f, 0.0f)); // inside: not a hull vertex
    VectorOutput out;
    ASSERT_TRUE(cooking->CookConvexMesh(Convex(points), out));
    VectorInput in(out.data);
    ConvexMesh* mesh = physics->CreateConvexMesh(in);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetNbVertices(), 8u);
    // The order of the hull's vertices is left open, so only the size of each coordinate is
    // compared.
    for (uint32_t i = 0; i < 8; ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FLOAT_EQ(std::fabs(mesh->GetVertices()[i][axis]), 0.5f);
    mesh->Release();
}

TEST_F(KitCooking, CookedTrianglesReadBackWithTheirRemap)
{
    // Two quads sharing an edge, written with duplicated corners, and one
    // zero-area triangle in the middle of the list.
    const std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 1),
                                          Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 0, 1), Vector3f(1, 0, 1)};
    // The third triangle, (1, 1, 2), names one vertex twice and so has no area.
    const std::vector<uint32_t> triangles = {0, 2, 1, 0, 3, 2, 1, 1, 2, 4, 7, 5, 5, 7, 6};
    TriangleMeshDesc desc;
    desc.points = points.data();
    desc.pointCount = uint32_t(points.size());
    desc.triangles = triangles.data();
    desc.triangleCount = 5;
    for (const bool weld : {true, false})
    {
        SCOPED_TRACE(weld ? "welding" : "keeping duplicates");
        // Starts from the current settings so that only the welding choice differs between the two
        // passes.
        CookingParams params = cooking->GetParams();
        params.weldVertices = weld;
        cooking->SetParams(params);
        VectorOutput out;
        ASSERT_TRUE(cooking->CookTriangleMesh(desc, out));
        VectorInput in(out.data);
        TriangleMesh* mesh = physics->CreateTriangleMesh(in);
        ASSERT_NE(mesh, nullptr);
        // Points 4 and 7 repeat points 1 and 2, so welding leaves 8 - 2 = 6.
        EXPECT_EQ(mesh->GetNbVertices(), weld ? 6u : 8u);
        ASSERT_EQ(mesh->GetNbTriangles(), 4u);
        // The remap leads from a kept triangle to its place in the input. Dropping input triangle
        // 2 moves the later ones down by one, so 2 leads to 3 and 3 to 4.
        EXPECT_EQ(mesh->GetTrianglesRemap()[2], 3u);
        EXPECT_EQ(mesh->GetTrianglesRemap()[3], 4u);
        mesh->Release();
    }
}

TEST_F(KitCooking, DataThatIsNoCookedMeshIsRefused)
{
    VectorOutput hull;
    const std::vector<Vector3f> corners = CubeCorners(1.0f);
    ASSERT_TRUE(cooking->CookConvexMesh(Convex(corners), hull));
    std::vector<unsigned char> cut(hull.data.begin(), hull.data.begin() + 20);
    // A full copy in which only the byte at offset 4 differs, so the refusal can come from nothing
    // else.
    std::vector<unsigned char> newer = hull.data;
    newer[4] = 9;
    std::vector<unsigned char> empty;
    for (const std::vector<unsigned char>* bytes : {&cut, &newer, &empty})
    {
        VectorInput in(*bytes);
        EXPECT_EQ(physics->CreateConvexMesh(in), nullptr);
    }
    // These bytes are an intact hull; they are refused because the triangle reader expects another
    // kind of mesh.
    VectorInput asTriangles(hull.data);
    EXPECT_EQ(physics->CreateTriangleMesh(asTriangles), nullptr);
    // One report for each refusal: three from the loop and one from the triangle reader.
    EXPECT_EQ(errors.Count(), 4u);
}
