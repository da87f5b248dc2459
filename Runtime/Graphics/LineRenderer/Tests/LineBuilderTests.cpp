/*
 * Runs the ribbon builder on small lines whose vertices can be worked out by hand. The fixture
 * holds one parameter block that each test adjusts before building, and Build compares the written
 * count with the layout's prediction before handing the vertices back. Tests of lit vertices and
 * of camera-facing lines call the builder directly, because they need another stride, alignment or
 * bias.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Graphics/LineRenderer/LineBuilder.h"
#include "Runtime/Graphics/LineRenderer/LineGeometryLayout.h"
#include "Runtime/Graphics/LineRenderer/LineParameters.h"

namespace
{
struct Vertex
{
    float x, y, z;
    ColorRGBA32 colour;
    float u, v;
};
// Build lets the builder write raw bytes into an array of Vertex, so any padding would shift every
// field after the first vertex.
static_assert(sizeof(Vertex) == 24, "the unlit line vertex");

// Builds with identity matrices and the transform alignment (the ribbon
// extrudes in xy), checking the count against the layout's.
class LineBuilderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Parameters = LineParameters::Create(kMemLineRenderer);
        m_Parameters->alignment = 1;
        m_Identity.SetIdentity();
    }
    void TearDown() override { m_Parameters->Release(); }

    std::vector<Vertex> Build(const std::vector<Vector3f>& points, bool loop)
    {
        // For a loop n counts the first point a second time, while the points array is passed
        // without that repeat.
        const uint32_t n = uint32_t(points.size()) + (loop ? 1 : 0);
        const LineVertexCount expected =
            ComputeLineVertexCount(uint32_t(points.size()), loop, m_Parameters->numCornerVertices, m_Parameters->numCapVertices);
        EXPECT_EQ(n, expected.pointCount);
        std::vector<Vertex> vertices(size_t(expected.vertexCount) + 1);
        // The vector starts zeroed, and 0 is a valid coordinate here. The fill makes a vertex that
        // was never written fail the value checks.
        std::memset(vertices.data(), 0xCD, vertices.size() * sizeof(Vertex));
        const uint64_t written = BuildLineGeometry(vertices.data(), *m_Parameters, m_Identity, m_Identity, points.data(), n, loop, 0.0f);
        EXPECT_EQ(expected.vertexCount, written);
        vertices.resize(size_t(written));
        return vertices;
    }

    LineParameters* m_Parameters = nullptr;
    Matrix4x4f m_Identity;
};

TEST_F(LineBuilderTest, TwoPointsMakeFourVerticesWithUFromZeroToOne)
{
    const std::vector<Vertex> v = Build({{0, 0, 0}, {2, 0, 0}}, false);
    ASSERT_EQ(4u, v.size());
    // Segments point back along the line, so the side of this one is (0, 1);
    // an end pair runs from P - side x half (v 1) to P + side x half (v 0).
    const float expected[4][4] = {{0, -0.5f, 0, 1}, {0, 0.5f, 0, 0}, {2, -0.5f, 1, 1}, {2, 0.5f, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(expected[i][0], v[i].x) << i;
        EXPECT_FLOAT_EQ(expected[i][1], v[i].y) << i;
        EXPECT_FLOAT_EQ(expected[i][2], v[i].u) << i;
        EXPECT_FLOAT_EQ(expected[i][3], v[i].v) << i;
        EXPECT_EQ(255, v[i].colour.r) << i;
        EXPECT_EQ(255, v[i].colour.a) << i;
    }
}

// Four corner vertices at the single join add 2 x 4 = 8 to its pair, which gives the 10 in the
// middle. With no turn to round off, all five pairs of the fan must lie on the first one.
TEST_F(LineBuilderTest, CollinearCornerFanHasCoincidingOuterVertices)
{
    m_Parameters->numCornerVertices = 4;
    const std::vector<Vertex> v = Build({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}}, false);
    ASSERT_EQ(2u + 10u + 2u, v.size());
    for (int q = 1; q < 5; ++q)
    {
        EXPECT_FLOAT_EQ(v[2].x, v[2 + 2 * q].x) << q;
        EXPECT_FLOAT_EQ(v[2].y, v[2 + 2 * q].y) << q;
        EXPECT_FLOAT_EQ(v[3].x, v[3 + 2 * q].x) << q;
        EXPECT_FLOAT_EQ(v[3].y, v[3 + 2 * q].y) << q;
    }
    EXPECT_FLOAT_EQ(1.0f, std::fabs(v[2].y - v[3].y)); // the full width across
}

// Five build points give 10 vertices and four joins with two corners add 2 x 2 x 4 = 16, in total
// 26. The three cap vertices set here must add nothing, as a loop has no open end.
TEST_F(LineBuilderTest, LoopOfFourWithCornersHasNoCapsAndMeetsItsStart)
{
    m_Parameters->numCornerVertices = 2;
    m_Parameters->numCapVertices = 3;
    const std::vector<Vertex> v = Build({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true);
    ASSERT_EQ(26u, v.size());
    EXPECT_FLOAT_EQ(0.0f, v.front().u);
    EXPECT_FLOAT_EQ(1.0f, v.back().u);
}

TEST_F(LineBuilderTest, CapsAddTwentyVerticesWithRimVInQuarters)
{
    m_Parameters->numCapVertices = 3;
    const std::vector<Vertex> v = Build({{0, 0, 0}, {2, 0, 0}}, false);
    // The 20 cap vertices are two caps of five pairs, so the line's own vertices are 10 to 13 and
    // the end cap starts at 14.
    ASSERT_EQ(4u + 20u, v.size());
    // The start cap comes first: (rim, centre) pairs (z is not above 0).
    const float rimV[5] = {0, 0.25f, 0.5f, 0.75f, 1};
    for (int q = 0; q < 5; ++q)
    {
        EXPECT_FLOAT_EQ(rimV[q], v[size_t(2 * q)].v) << q;
        EXPECT_FLOAT_EQ(0.5f, v[size_t(2 * q + 1)].v) << q;
        EXPECT_FLOAT_EQ(0.0f, v[size_t(2 * q + 1)].x) << q;
        const float dx = v[size_t(2 * q)].x, dy = v[size_t(2 * q)].y;
        EXPECT_NEAR(0.5f, std::sqrt(dx * dx + dy * dy), 1e-5f) << q; // on the half-width rim
        EXPECT_LE(dx, 1e-5f) << q;                                   // behind the start
    }
    // The end cap comes last, after the end pair.
    EXPECT_FLOAT_EQ(2.0f, v[14].x);
    EXPECT_GE(v.back().x, 2.0f - 1e-5f);
}

// The square has perimeter 16, width 1 and five build points. Mode 0 spans 0 to 1 over the whole
// length, mode 1 reaches 16, mode 2 runs from 1/6 to 5/6, and mode 3 from 1 to 5.
TEST_F(LineBuilderTest, TextureModesAlongALoop)
{
    const std::vector<Vector3f> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    const struct
    {
        int32_t mode;
        float firstU, lastU;
    } cases[] = {{0, 0.0f, 1.0f}, {1, 0.0f, 16.0f}, {2, 1.0f / 6, 5.0f / 6}, {3, 1.0f, 5.0f}};
    for (const auto& c : cases)
    {
        m_Parameters->textureMode = c.mode;
        const std::vector<Vertex> v = Build(square, true);
        ASSERT_EQ(10u, v.size());
        EXPECT_NEAR(c.firstU, v.front().u, 1e-5f) << c.mode;
        EXPECT_NEAR(c.lastU, v.back().u, 1e-4f) << c.mode;
    }
}

TEST_F(LineBuilderTest, ADoubledBackJoinKeepsItsSideAndARepeatedPointTakesTheNextDirection)
{
    // The two segments have sides (0, 1) and (0, -1), which cancel when added, so their sum gives
    // a mitre no direction. The middle pair must still lie a full width apart.
    const std::vector<Vertex> back = Build({{0, 0, 0}, {4, 0, 0}, {0, 0, 0}}, false);
    ASSERT_EQ(6u, back.size());
    EXPECT_FLOAT_EQ(4.0f, back[2].x);
    EXPECT_NEAR(1.0f, std::fabs(back[2].y - back[3].y), 1e-5f);

    // The first segment has zero length, and normalising it would divide by zero. All six vertices
    // must still be finite and lie half a width to either side.
    const std::vector<Vertex> repeated = Build({{0, 0, 0}, {0, 0, 0}, {0, 4, 0}}, false);
    ASSERT_EQ(6u, repeated.size());
    for (const Vertex& vertex : repeated)
    {
        EXPECT_TRUE(std::isfinite(vertex.x) && std::isfinite(vertex.y));
        EXPECT_NEAR(0.5f, std::fabs(vertex.x), 1e-5f); // a segment along y extrudes along x
    }
}

TEST_F(LineBuilderTest, LitVerticesCarryTheOutputNormalAndATangent)
{
    m_Parameters->generateLightingData = true;
    const Vector3f points[] = {{0, 0, 0}, {2, 0, 0}};
    std::vector<uint8_t> bytes(4 * 52);
    ASSERT_EQ(4u, BuildLineGeometry(bytes.data(), *m_Parameters, m_Identity, m_Identity, points, 2, false, 0.0f));
    float normal[3], tangent[4];
    // The lit layout puts the position in bytes 0 to 11, the normal from 12 and the tangent from
    // 24; colour, u and v fill 40 to 51.
    std::memcpy(normal, bytes.data() + 12, 12);
    std::memcpy(tangent, bytes.data() + 24, 16);
    EXPECT_EQ(0.0f, normal[0]);
    EXPECT_EQ(1.0f, normal[2]);
    EXPECT_EQ(1.0f, tangent[3]);
    // Side (0, 1): tangent = column 0 x 1 - column 1 x 0.
    EXPECT_EQ(1.0f, tangent[0]);
}

TEST_F(LineBuilderTest, ACameraFacingLineExtrudesAcrossTheViewAndTheBiasMovesItAlongTheViewAxis)
{
    m_Parameters->alignment = 0;
    m_Parameters->widthMultiplier = 2.0f;
    const Vector3f points[] = {{0, 0, -5}, {4, 0, -5}};
    Vertex v[4];
    ASSERT_EQ(4u, BuildLineGeometry(v, *m_Parameters, m_Identity, m_Identity, points, 2, false, 0.25f));
    for (const Vertex& vertex : v)
    {
        EXPECT_FLOAT_EQ(1.0f, std::fabs(vertex.y)); // half of width 2, across the view
        // The bias is scaled by the width multiplier: 2 x 0.25 = 0.5 moves z from -5 to -4.5.
        EXPECT_FLOAT_EQ(-5.0f + 2.0f * 0.25f, vertex.z);
    }
}
} // namespace
