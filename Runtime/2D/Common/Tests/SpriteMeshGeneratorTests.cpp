/*
 * Checks the way from texture pixels to a sprite mesh: the alpha mask is dilated and traced into
 * outlines, which are tessellated into welded, indexed triangles. Most tests run the whole path
 * through GenerateSpriteGeometry, passing null for outputs they don't need, while others call one
 * step directly. Outputs are often filled with marker values beforehand, so that a refused call
 * can be told from one that wrote. Mesh and outline positions are relative to the pivot, here the
 * rectangle's centre, so tests add or subtract half the size to get to pixels. Random tests use
 * fixed seeds and compare with simple geometry or a linear scan.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "Runtime/2D/Common/SpriteMeshGenerator.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Owns one reference to the mesh and releases it on scope exit, also when a failed ASSERT returns
// early. It must not be copied, since each copy would release the same reference; pass a pointer
// or reference instead.
struct MeshHolder
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemSprites);
    ~MeshHolder() { mesh->Release(); }
};

// Copies x and y of each vertex out of the interleaved stream and drops z. It relies on the
// position channel being three floats.
std::vector<Vector2f> Positions(SharedMeshData& mesh)
{
    VertexData& data = mesh.m_VertexData;
    std::vector<Vector2f> out;
    // An empty mesh returns before its channel and stream are looked up.
    if (data.GetVertexCount() == 0)
        return out;
    const uint8_t* p = data.GetChannelData(kVertexChannelPosition);
    const uint32_t stride = data.GetStream(data.GetChannel(kVertexChannelPosition).stream).stride;
    for (uint32_t i = 0; i < data.GetVertexCount(); ++i)
    {
        float v[3];
        // The copy goes through memcpy because the byte pointer carries no promise of float
        // alignment.
        std::memcpy(v, p + static_cast<size_t>(i) * stride, sizeof(v));
        out.push_back(Vector2f(v[0], v[1]));
    }
    return out;
}

std::vector<uint16_t> Indices(const SharedMeshData& mesh)
{
    // The buffer is counted in bytes and an index takes two, so 6 bytes give 3 indices.
    std::vector<uint16_t> out(mesh.m_IndexBuffer.size() / 2);
    // An empty vector may return a null pointer, which memcpy does not accept even for zero bytes.
    if (!out.empty())
        std::memcpy(out.data(), mesh.m_IndexBuffer.data(), out.size() * 2);
    return out;
}

// Takes the side of the point against each edge; it is inside unless the signs are mixed. Either
// winding works, and a point on an edge gives 0 and counts as inside. For (0,0), (4,0), (0,4), the
// point (1,1) gives 4, 8, 4 and is inside, while (5,5) gives 20 and -24 and is not.
bool InsideTriangle(const Vector2f& p, const Vector2f& a, const Vector2f& b, const Vector2f& c)
{
    const double d1 = (double(p.x) - b.x) * (double(a.y) - b.y) - (double(a.x) - b.x) * (double(p.y) - b.y);
    const double d2 = (double(p.x) - c.x) * (double(b.y) - c.y) - (double(b.x) - c.x) * (double(p.y) - c.y);
    const double d3 = (double(p.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(p.y) - a.y);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

bool InsideMesh(const Vector2f& p, const std::vector<Vector2f>& vertices, const std::vector<uint16_t>& indices)
{
    // Stops at the first triangle that holds the point. With no indices the loop never runs and
    // the point counts as uncovered.
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
        if (InsideTriangle(p, vertices[indices[t]], vertices[indices[t + 1]], vertices[indices[t + 2]]))
            return true;
    return false;
}

// Proper crossings only: segments that share an end point do not count.
bool SegmentsCross(const Vector2f& a, const Vector2f& b, const Vector2f& c, const Vector2f& d)
{
    if (a == c || a == d || b == c || b == d)
        return false;
    auto orient = [](const Vector2f& p, const Vector2f& q, const Vector2f& r)
    {
        // Twice the signed area of p, q, r, worked out in double so that differences of float
        // coordinates keep their sign. Only the sign is used.
        const double v = (double(q.x) - p.x) * (double(r.y) - p.y) - (double(q.y) - p.y) * (double(r.x) - p.x);
        return v > 0 ? 1 : (v < 0 ? -1 : 0);
    };
    const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    // Both products must be strictly negative: each segment has the other's ends on opposite
    // sides. An end lying on the other segment gives 0, so touching and collinear overlap are not
    // crossings. The diagonals (0,0)-(2,2) and (0,2)-(2,0) give 1, -1 and -1, 1, and do cross.
    return o1 * o2 < 0 && o3 * o4 < 0;
}

// Sets only the coordinates of each point; its other fields, if it has them, keep the values of a
// default-constructed point.
SpriteOutline MakeOutline(const std::vector<Vector2f>& points, char kind = kSpriteOutlineOuter)
{
    SpriteOutline outline;
    outline.kind = kind;
    for (const Vector2f& p : points)
    {
        SpriteOutlinePoint point;
        point.x = p.x;
        point.y = p.y;
        outline.points.push_back(point);
    }
    return outline;
}

// Gives one bracketed line per outline, for failure messages.
std::string DescribeOutlines(const SpriteOutlinePaths& outlines)
{
    std::string text;
    for (const SpriteOutlinePath& path : outlines)
    {
        text += "[";
        for (const Vector2f& p : path)
            text.append("(").append(std::to_string(p.x)).append(",").append(std::to_string(p.y)).append(")");
        text += "]\n";
    }
    return text;
}

// Adds absolute areas, so triangles of opposite winding don't cancel and overlapping ones count
// twice. A match with the area of a union therefore also shows that no part is covered twice.
double TriangleArea(const std::vector<Vector2f>& v, const std::vector<uint16_t>& indices)
{
    double area = 0.0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        const Vector2f& a = v[indices[t]];
        const Vector2f& b = v[indices[t + 1]];
        const Vector2f& c = v[indices[t + 2]];
        area += std::fabs((double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y)) / 2.0;
    }
    return area;
}
} // namespace

class SpriteMeshGeneratorTest : public SpriteTest
{
protected:
    // Outlines of a whole texture with the tight-mesh settings.
    SpriteOutlinePaths Outlines(Texture2D& texture, float detail = -1.0f, uint32_t extrude = 0, int alphaThreshold = 0)
    {
        SpriteOutlinePaths outlines;
        const Rectf rect(0, 0, float(texture.GetDataWidth()), float(texture.GetDataHeight()));
        // A scale of 1 keeps the outlines in pixels.
        GenerateSpriteGeometry(texture.GetInstanceID(), rect, Vector2f(0, 0), alphaThreshold, true, extrude, 1, false, 1.0f, detail, &outlines,
                               nullptr, nullptr, nullptr);
        return outlines;
    }
};

TEST_F(SpriteMeshGeneratorTest, EdgeCasesOfTheGenerator)
{
    // Fully transparent: no outlines, the mesh's data kept, one empty
    // sub-mesh, the whole rectangle as texture rect.
    {
        Texture2D& clear = MakeTexture(8, 6, [](int, int) { return 0; });
        MeshHolder holder;
        // Three vertices and three indices are put in beforehand, so the checks below can tell
        // data that was kept from data that was cleared or rebuilt.
        ResizeSpriteMeshVertices(*holder.mesh, 3);
        ResizeSpriteMeshIndices(*holder.mesh, 3);
        SpriteOutlinePaths outlines;
        Rectf textureRect(-1, -1, -1, -1);
        GenerateSpriteGeometry(clear.GetInstanceID(), Rectf(0, 0, 8, 6), Vector2f(0, 0), 0, true, 0, 1, false, 100.0f, -1.0f, &outlines,
                               holder.mesh, &textureRect, nullptr);
        EXPECT_TRUE(outlines.empty());
        EXPECT_EQ(3u, holder.mesh->m_VertexData.GetVertexCount());
        // Three 16-bit indices, in bytes. The old data stays, but the sub-mesh written over it has
        // zero counts and so refers to none of it.
        EXPECT_EQ(6u, holder.mesh->m_IndexBuffer.size());
        ASSERT_EQ(1u, holder.mesh->m_SubMeshes.size());
        EXPECT_EQ(0u, holder.mesh->m_SubMeshes[0].indexCount);
        EXPECT_EQ(0u, holder.mesh->m_SubMeshes[0].vertexCount);
        // The texture rectangle is in pixels: the scale of 100 in the call does not shrink it.
        EXPECT_EQ(Rectf(0, 0, 8, 6), textureRect);
    }
    // Fully opaque: one outer outline, the rectangle itself after the
    // expansion and the clip.
    {
        Texture2D& opaque = MakeTexture(40, 36, [](int, int) { return 255; });
        SpriteOutlinePaths outlines;
        Rectf textureRect;
        GenerateSpriteGeometry(opaque.GetInstanceID(), Rectf(0, 0, 40, 36), Vector2f(0, 0), 0, true, 0, 1, false, 1.0f, -1.0f, &outlines,
                               nullptr, &textureRect, nullptr);
        ASSERT_EQ(1u, outlines.size());
        // Starts from extremes that any real point replaces, so an outline without points would
        // fail the checks below.
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const Vector2f& p : outlines[0])
        {
            minX = std::min(minX, p.x + 20);
            minY = std::min(minY, p.y + 18);
            maxX = std::max(maxX, p.x + 20);
            maxY = std::max(maxY, p.y + 18);
            // Each point has to lie on the line of at least one side. Together with the four
            // extremes checked after the loop, this ties the outline to the border of the
            // rectangle. Adding half the size, 20 and 18, turns centred coordinates into pixels.
            EXPECT_TRUE(p.x + 20 == 0 || p.x + 20 == 40 || p.y + 18 == 0 || p.y + 18 == 36) << p.x << "," << p.y;
        }
        EXPECT_EQ(0, minX);
        EXPECT_EQ(0, minY);
        EXPECT_EQ(40, maxX);
        EXPECT_EQ(36, maxY);
        EXPECT_EQ(Rectf(0, 0, 40, 36), textureRect);
    }
    // Accepted one pixel past the edge (clamped), refused two pixels past.
    {
        Texture2D& opaque = MakeTexture(16, 16, [](int, int) { return 255; });
        Rectf textureRect(-1, -1, -1, -1);
        // 4 + 13 = 17 is one past the width of 16, so the rectangle is cut to 12 wide. The result
        // is relative to the sprite's rectangle, hence x is 0 and not 4.
        GenerateSpriteGeometry(opaque.GetInstanceID(), Rectf(4, 0, 13, 16), Vector2f(0, 0), 0, true, 0, 1, false, 1.0f, -1.0f, nullptr,
                               nullptr, &textureRect, nullptr);
        EXPECT_EQ(Rectf(0, 0, 12, 16), textureRect);
        // Back to the marker, or the result of the accepted call above would hide whether the
        // refused one wrote anything.
        textureRect = Rectf(-1, -1, -1, -1);
        GenerateSpriteGeometry(opaque.GetInstanceID(), Rectf(4, 0, 14, 16), Vector2f(0, 0), 0, true, 0, 1, false, 1.0f, -1.0f, nullptr,
                               nullptr, &textureRect, nullptr);
        EXPECT_EQ(Rectf(-1, -1, -1, -1), textureRect);
        // Negative origin, and a rectangle of no or negative size.
        for (const Rectf& bad : {Rectf(-1, 0, 4, 4), Rectf(0, 0, 0, 4), Rectf(8, 8, -4, 4), Rectf(2, 2, 4, -3), Rectf(16, 0, 1, 4)})
        {
            // Of the refused rectangles, the one at x 16 ends only one pixel past the edge, yet
            // lies wholly outside the texture and would have no width after clamping. Refusal must
            // leave the UV transform alone too.
            Vector4f uv(-1, -1, -1, -1);
            GenerateSpriteGeometry(opaque.GetInstanceID(), bad, Vector2f(0, 0), 0, true, 0, 1, false, 1.0f, -1.0f, nullptr, nullptr,
                                   &textureRect, &uv);
            EXPECT_EQ(Rectf(-1, -1, -1, -1), textureRect);
            EXPECT_EQ(-1.0f, uv.x);
        }
    }
}

TEST_F(SpriteMeshGeneratorTest, SmallContoursAndHolesFollowTheDetail)
{
    // A single opaque pixel traced without dilation has area 1: dropped.
    {
        // Index 4 is the centre of the 3 x 3 grid, so the pixel has a clear border all round.
        ColorRGBA32 pixels[9] = {};
        pixels[4].a = 255;
        SpriteOutlineBuilder builder;
        // Uses the builder directly, because GenerateSpriteGeometry dilates by at least 1 even for
        // extrude 0 and the pixel would grow past the size at which contours are dropped.
        builder.Build(pixels, 3, 3, 0, true, 0, 1, 0.0f, 1.0f);
        EXPECT_TRUE(builder.GetOutlines().empty());
    }
    // A 32 x 32 square with a 6 x 6 hole: below a quarter of the area, the
    // hole is dropped in automatic mode and kept with an explicit detail.
    Texture2D& texture = MakeTexture(32, 32, [](int x, int y) { return (x >= 13 && x < 19 && y >= 13 && y < 19) ? 0 : 255; });
    // The hole is 36 of 1024 pixels, about 3.5 percent. A negative detail selects the automatic
    // mode.
    EXPECT_EQ(1u, Outlines(texture, -1.0f).size());
    EXPECT_EQ(2u, Outlines(texture, 0.5f).size());
}

TEST_F(SpriteMeshGeneratorTest, RingGivesOneOuterAndOneHoleAndNoTriangleInTheHole)
{
    Texture2D& ring = MakeTexture(48, 48, [](int x, int y) { return (x >= 16 && x < 32 && y >= 16 && y < 32) ? 0 : 255; });
    SpriteOutlineBuilder builder;
    std::vector<ColorRGBA32> pixels(48 * 48);
    ASSERT_TRUE(ring.GetPixels32(0, pixels.data(), 48 * 48));
    // Dilation 1 is what GenerateSpriteGeometry uses for extrude 0, so the outlines checked here
    // match the mesh built below.
    builder.Build(pixels.data(), 48, 48, 0, true, 1, 1, 0.5f, 1.0f);
    ASSERT_EQ(2u, builder.GetOutlines().size());
    // The order counts here as well: the outer outline comes first, then its hole.
    EXPECT_EQ(kSpriteOutlineOuter, builder.GetOutlines()[0].kind);
    EXPECT_EQ(kSpriteOutlineHole, builder.GetOutlines()[1].kind);

    MeshHolder holder;
    GenerateSpriteGeometry(ring.GetInstanceID(), Rectf(0, 0, 48, 48), Vector2f(0, 0), 0, true, 0, 1, false, 1.0f, 0.5f, nullptr,
                           holder.mesh, nullptr, nullptr);
    const std::vector<Vector2f> v = Positions(*holder.mesh);
    const std::vector<uint16_t> indices = Indices(*holder.mesh);
    // Without this, a mesh with no triangles would pass the loop below unchecked.
    ASSERT_FALSE(indices.empty());
    for (size_t t = 0; t + 2 < indices.size(); t += 3)
    {
        // Pixel coordinates: the pivot is the centre.
        const float cx = (v[indices[t]].x + v[indices[t + 1]].x + v[indices[t + 2]].x) / 3.0f + 24.0f;
        const float cy = (v[indices[t]].y + v[indices[t + 1]].y + v[indices[t + 2]].y) / 3.0f + 24.0f;
        // The clear area covers 16 to 32, but only centroids within 18 to 30 are refused. The
        // margin of 2 pixels leaves room for the 1-pixel dilation and the 1-pixel expansion, which
        // both reach into the hole.
        EXPECT_FALSE(cx > 18 && cx < 30 && cy > 18 && cy < 30) << cx << "," << cy;
    }
}

TEST_F(SpriteMeshGeneratorTest, RandomMasksGiveClosedOutlinesCoveringEveryOpaquePixel)
{
    // The standard fixes this generator's output, so a round number in a failure message names the
    // same mask on each run. The values are reduced with the remainder operator because library
    // distributions may differ between implementations.
    std::mt19937 random(94);
    for (int round = 0; round < 300; ++round)
    {
        const int width = 1 + static_cast<int>(random() % 48);
        const int height = 1 + static_cast<int>(random() % 48);
        // Blocks of at least 2 x 2 pixels: a contour of less than 4 square
        // pixels gives no outline, so single pixels may go uncovered.
        std::vector<uint8_t> alpha(static_cast<size_t>(width) * height);
        const int blocks = static_cast<int>(random() % 12);
        // Both sides must be at least 2, since a side of 1 would make the remainders below divide
        // by zero. Such narrow textures stay fully transparent and test the empty case.
        for (int b = 0; b < blocks && width >= 2 && height >= 2; ++b)
        {
            const int w = 2 + static_cast<int>(random() % std::min(width - 1, 14));
            const int h = 2 + static_cast<int>(random() % std::min(height - 1, 14));
            // The start is at most width - 2 and a block is at least 2 wide, so 2 columns remain
            // after clipping. With width 10, the last start is 8, which leaves columns 8 and 9.
            const int x0 = static_cast<int>(random() % (width - 1));
            const int y0 = static_cast<int>(random() % (height - 1));
            for (int y = y0; y < std::min(height, y0 + h); ++y)
                for (int x = x0; x < std::min(width, x0 + w); ++x)
                    alpha[static_cast<size_t>(y) * width + x] = 255;
        }
        Texture2D& texture = MakeTexture(width, height, [&](int x, int y) { return alpha[static_cast<size_t>(y) * width + x]; });

        SpriteOutlinePaths outlines;
        MeshHolder holder;
        GenerateSpriteGeometry(texture.GetInstanceID(), Rectf(0, 0, float(width), float(height)), Vector2f(0, 0), 0, true, 0, 1, true, 1.0f,
                               -1.0f, &outlines, holder.mesh, nullptr, nullptr);
        const std::vector<Vector2f> v = Positions(*holder.mesh);
        const std::vector<uint16_t> indices = Indices(*holder.mesh);
        const Vector2f pivot(width / 2.0f, height / 2.0f);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                if (alpha[static_cast<size_t>(y) * width + x])
                {
                    // Tests the pixel's centre, moved from texture coordinates to the mesh's
                    // centred ones. The outline text is built only when the check fails.
                    ASSERT_TRUE(InsideMesh(Vector2f(x + 0.5f - pivot.x, y + 0.5f - pivot.y), v, indices))
                        << DescribeOutlines(outlines) << "round " << round << " pixel " << x << "," << y << " of " << width << "x" << height;
                }
            }
        for (const SpriteOutlinePath& path : outlines)
        {
            const size_t n = path.size();
            // Compares each pair of edges of a closed path once. Starting at i + 2 leaves out the
            // next edge, which shares a point with edge i.
            for (size_t i = 0; i < n; ++i)
                for (size_t j = i + 2; j < n; ++j)
                {
                    // The closing edge runs from the last point back to point 0, so it is a
                    // neighbour of edge 0 and not a candidate for crossing.
                    if (i == 0 && j == n - 1)
                        continue;
                    ASSERT_FALSE(SegmentsCross(path[i], path[(i + 1) % n], path[j], path[(j + 1) % n]))
                        << "round " << round << " edges " << i << " and " << j;
                }
        }
        // Frees the texture each round rather than holding up to 300 of them. The list entry must
        // go as well, or the fixture would keep a pointer to a deleted object; pop_back is right
        // only while the texture is the last object added.
        Object::DeleteInstance(&texture);
        m_Objects.pop_back();
    }
}

TEST_F(SpriteMeshGeneratorTest, DilationReachesTheExtrudeClampedToOneAndThirtyTwo)
{
    // One opaque pixel in the middle of 80 x 80: the traced region grows by
    // the dilation (city-block), so its extent is 2 d + 1 pixels.
    Texture2D& dot = MakeTexture(80, 80, [](int x, int y) { return x == 40 && y == 40 ? 255 : 0; });
    // Extrude 0 is raised to 1, giving 2 * 1 + 1 = 3, and 40 is lowered to 32, giving 65. With the
    // pixel at 40, even that largest region and its expansion reach only from 7 to 74, so the
    // texture's border cuts nothing off.
    struct Case
    {
        uint32_t extrude;
        float extent;
    } cases[] = {{0, 3}, {1, 3}, {5, 11}, {32, 65}, {40, 65}};
    for (const Case& c : cases)
    {
        Rectf textureRect;
        GenerateSpriteGeometry(dot.GetInstanceID(), Rectf(0, 0, 80, 80), Vector2f(0, 0), 0, true, c.extrude, 1, false, 1.0f, -1.0f, nullptr,
                               nullptr, &textureRect, nullptr);
        // Bounds come before simplification: the traced extent plus the
        // 1-pixel expansion on each side.
        EXPECT_NEAR(c.extent + 2.0f, textureRect.width, 1.0f) << c.extrude;
        EXPECT_NEAR(c.extent + 2.0f, textureRect.height, 1.0f) << c.extrude;
    }
    // The mask step alone, as a table of city-block distances.
    dynamic_array<uint8_t> mask(25, static_cast<uint8_t>(0));
    // Cell 12 is row 2, column 2, the middle of the 5 x 5 mask.
    mask[12] = 1;
    SpriteOutlineBuilder::DilateMask(mask, 5, 5, 1);
    // Describes cells 1 to 23 in row order, leaving out the first and last corners. Position 6
    // stands for cell 7, right above the middle; the marks form a plus sign, because diagonal
    // neighbours are two steps away.
    const char* expected = "......#...###...#......";
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(expected[i] == '#', mask[i + 1] != 0) << i;
}

TEST_F(SpriteMeshGeneratorTest, UnreadablePixelsLogAndKeepTheMeshButWriteTheUVTransform)
{
    Texture2D& texture = MakeTexture(8, 8, [](int, int) { return 255; });
    // Takes away the pixel data while the texture object stays, so the call gets past the
    // rectangle checks and fails when it reads pixels.
    texture.SetSharedTextureData(nullptr);
    MeshHolder holder;
    ResizeSpriteMeshVertices(*holder.mesh, 4);
    Rectf textureRect(-1, -1, -1, -1);
    Vector4f uv(0, 0, 0, 0);
    // Must be in place before the call to catch its message.
    LogCapture log;
    GenerateSpriteGeometry(texture.GetInstanceID(), Rectf(2, 2, 4, 4), Vector2f(1, 0), 0, true, 0, 1, false, 50.0f, -1.0f, nullptr,
                           holder.mesh, &textureRect, &uv);
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture readable?",
              messages[0]);
    EXPECT_EQ(4u, holder.mesh->m_VertexData.GetVertexCount());
    // Unlike a fully transparent sprite, which gets one empty sub-mesh, a failed read adds none.
    EXPECT_TRUE(holder.mesh->m_SubMeshes.empty());
    EXPECT_EQ(Rectf(-1, -1, -1, -1), textureRect);
    // The transform is scale and offset for x, then for y. The x offset is the rectangle's start
    // 2, plus the given offset 1, plus half the width 2, which makes 5; y is 2 + 0 + 2 = 4.
    EXPECT_EQ(Vector4f(50, 2 + 1 + 2, 50, 2 + 2), uv);
}

TEST_F(SpriteMeshGeneratorTest, UVsForEveryPackingRotation)
{
    const float positions[2][3] = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.25f, 0.0f}};
    // Maps a position to pixels by scale and offset: the origin goes to (50, 25), the centre of
    // the rectangle, and (0.5, 0.25) goes to its corner (100, 50).
    const Vector4f transform(100, 50, 100, 25);
    const Rectf spriteRect(0, 0, 100, 50);
    const Rectf textureRect(0, 0, 100, 50);
    struct Case
    {
        int rotation;
        float u0, v0, u1, v1;
    } cases[] = {
        {0, 0.5f * 50 / 200, 0.5f * 25 / 100, 0.5f * 100 / 200, 0.5f * 50 / 100},
        {1, 0.5f * 50 / 200, 0.5f * 25 / 100, 0.0f, 0.5f * 50 / 100},
        {2, 0.5f * 50 / 200, 0.5f * 25 / 100, 0.5f * 100 / 200, 0.0f},
        {3, 0.5f * 50 / 200, 0.5f * 25 / 100, 0.0f, 0.0f},
    };
    // Rotation 1 mirrors x within the rectangle, 2 mirrors y and 3 does both. The first vertex
    // sits at the centre and so never moves, while the second goes from 100 to 0 in x, or from 50
    // to 0 in y. Unrotated, it gets 0.5 * 100 / 200 = 0.25 for u.
    for (const Case& c : cases)
    {
        float uvs[2][2] = {{-7, -7}, {-7, -7}};
        // The strides are in bytes: 8 for two floats of UV, 12 for three floats of position.
        GenerateSpriteUVs(&uvs[0][0], 8, &positions[0][0], 12, 2, 200, 100, Vector2f(0.5f, 0.5f), spriteRect, transform, textureRect, 0.5f,
                          Vector2f(0, 0), c.rotation);
        EXPECT_FLOAT_EQ(c.u0, uvs[0][0]) << c.rotation;
        EXPECT_FLOAT_EQ(c.v0, uvs[0][1]) << c.rotation;
        EXPECT_FLOAT_EQ(c.u1, uvs[1][0]) << c.rotation;
        EXPECT_FLOAT_EQ(c.v1, uvs[1][1]) << c.rotation;
    }
    float untouched[2] = {-7, -7};
    // Rotation 4 is not one of the handled values, and the marker must survive the call.
    GenerateSpriteUVs(untouched, 8, &positions[0][0], 12, 1, 200, 100, Vector2f(0.5f, 0.5f), spriteRect, transform, textureRect, 0.5f,
                      Vector2f(0, 0), 4);
    EXPECT_EQ(-7, untouched[0]);
}

TEST_F(SpriteMeshGeneratorTest, OutlineFromMeshEdgesChainsTheCornersOfAQuad)
{
    const float positions[4][3] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
    // Both triangles use the edge between corners 1 and 2. That diagonal is interior, so it must
    // not show up in the outline.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    SpriteOutlinePath outline;
    // A leftover point shows that the outline is replaced and not appended to; otherwise the size
    // would be 5.
    outline.push_back(Vector2f(9, 9));
    OutlineFromMeshEdges(indices, 6, &positions[0][0], 12, 4, outline);
    ASSERT_EQ(4u, outline.size());
    // Each corner once, each next corner one edge of the square away.
    for (size_t i = 0; i < 4; ++i)
    {
        const Vector2f& a = outline[i];
        const Vector2f& b = outline[(i + 1) % 4];
        // Sides have length 2 along one axis, while a step along the diagonal would add up to 4.
        EXPECT_EQ(2.0f, std::fabs(a.x - b.x) + std::fabs(a.y - b.y)) << i;
        for (size_t j = i + 1; j < 4; ++j)
            EXPECT_NE(outline[i], outline[j]);
    }
}

TEST_F(SpriteMeshGeneratorTest, TessellatorCoversUnionsCrossingsAndSkipsDegenerateContours)
{
    // Shared by all the blocks below, and the last one relies on what the block before it leaves
    // here. Keep their order.
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    // Two overlapping squares: their union has area 4 + 4 - 1.
    {
        dynamic_array<SpriteOutline> outlines;
        outlines.push_back(MakeOutline({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
        outlines.push_back(MakeOutline({{1, 1}, {3, 1}, {3, 3}, {1, 3}}));
        ASSERT_TRUE(TessellateSpriteOutlines(outlines, vertices, indices, false));
        // If the shared unit square were covered by both outlines' triangles, the sum would be 8.
        EXPECT_NEAR(7.0, TriangleArea(std::vector<Vector2f>(vertices.begin(), vertices.end()),
                                      std::vector<uint16_t>(indices.begin(), indices.end())),
                    1e-4);
        // The crossing points of the two outlines come from the combine step.
        bool combined = false;
        for (const Vector2f& v : vertices)
            combined |= (v == Vector2f(2, 1) || v == Vector2f(1, 2));
        EXPECT_TRUE(combined);
    }
    // A bow tie crosses itself: both lobes are covered.
    {
        dynamic_array<SpriteOutline> outlines;
        // The edges cross at (1, 1) and leave two triangles of area 1 with opposite winding. Their
        // signed areas would cancel to 0, so the expected 2 shows that a region is filled
        // whichever way it winds.
        outlines.push_back(MakeOutline({{0, 0}, {2, 2}, {2, 0}, {0, 2}}));
        ASSERT_TRUE(TessellateSpriteOutlines(outlines, vertices, indices, false));
        EXPECT_NEAR(2.0, TriangleArea(std::vector<Vector2f>(vertices.begin(), vertices.end()),
                                      std::vector<uint16_t>(indices.begin(), indices.end())),
                    1e-4);
    }
    // Collinear points go; a contour left with fewer than 3 points is skipped.
    {
        dynamic_array<SpriteOutline> outlines;
        outlines.push_back(MakeOutline({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}));
        outlines.push_back(MakeOutline({{5, 5}, {6, 5}, {7, 5}}));
        ASSERT_TRUE(TessellateSpriteOutlines(outlines, vertices, indices, false));
        // The point (1, 0) is dropped from the first contour, which leaves a square of 4 corners
        // and 2 triangles. The second contour lies on one line and adds nothing.
        EXPECT_EQ(4u, vertices.size());
        EXPECT_EQ(6u, indices.size());
    }
    // No outlines: the outputs are left as they are.
    {
        dynamic_array<SpriteOutline> none;
        // An empty list counts as success, and the 4 vertices are those of the previous block.
        ASSERT_TRUE(TessellateSpriteOutlines(none, vertices, indices, false));
        EXPECT_EQ(4u, vertices.size());
    }
}

TEST_F(SpriteMeshGeneratorTest, MoreVerticesThanSixteenBitIndicesGiveNoTriangles)
{
    // 22,000 separate triangles: 66,000 distinct corners.
    dynamic_array<SpriteOutline> outlines;
    // Laid out 200 to a row, 4 units apart with legs of 2, so no two triangles touch. No corners
    // can be welded together, and the count stays at 3 * 22000, beyond what 16 bits can address.
    for (int i = 0; i < 22000; ++i)
    {
        const float x = static_cast<float>(i % 200) * 4.0f;
        const float y = static_cast<float>(i / 200) * 4.0f;
        outlines.push_back(MakeOutline({{x, y}, {x + 2, y}, {x, y + 2}}));
    }
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    LogCapture log;
    // The failure leaves both outputs empty, so a caller cannot pick up indices that have wrapped
    // around.
    EXPECT_FALSE(TessellateSpriteOutlines(outlines, vertices, indices, false));
    EXPECT_TRUE(indices.empty());
    EXPECT_TRUE(vertices.empty());
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_EQ("Sprite mesh generation failed - the outline needs 66000 vertices, more than 16-bit indices can address.", log.Messages()[0]);
}

TEST_F(SpriteMeshGeneratorTest, GridWeldAgreesWithTheLinearScan)
{
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round)
    {
        std::vector<Vector2f> corners;
        const int count = 50 + static_cast<int>(random() % 400);
        for (int i = 0; i < count; ++i)
        {
            // Clustered points, some within the tolerance of each other.
            const float base = static_cast<float>(random() % 20);
            // Gives -1.2e-5 to 1.2e-5 in steps of 0.6e-5. Closeness at this scale does not carry
            // over: a corner can be near two others that are not near each other, so the result
            // depends on the order in which corners are taken.
            const float jitter = static_cast<float>(static_cast<int>(random() % 5) - 2) * 0.6e-5f;
            corners.push_back(Vector2f(base + jitter, static_cast<float>(random() % 3) + jitter * static_cast<float>(random() % 2)));
        }
        dynamic_array<Vector2f> vertices;
        dynamic_array<uint32_t> indices;
        WeldSpriteTriangleCorners(corners.data(), corners.size(), vertices, indices);
        // The plain version of the weld: each corner takes the index the scan finds, or is
        // appended as a new vertex when the scan returns a negative value.
        std::vector<Vector2f> reference;
        for (size_t i = 0; i < corners.size(); ++i)
        {
            int index = FindSpriteVertexLinear(reference.data(), reference.size(), corners[i].x, corners[i].y);
            if (index < 0)
            {
                index = static_cast<int>(reference.size());
                reference.push_back(corners[i]);
            }
            // The numbering must match exactly, not just the grouping. A grid that picked another
            // vertex within tolerance would fail here.
            ASSERT_EQ(static_cast<uint32_t>(index), indices[i]) << round << " " << i;
        }
        EXPECT_EQ(reference.size(), vertices.size());
    }
}

TEST_F(SpriteMeshGeneratorTest, MeshesAreRepeatableAndIndicesReversed)
{
    // A disc of radius just under 16 around (20, 18) stays clear of the texture's border and gives
    // a curved outline, with more to simplify than a rectangle.
    Texture2D& blob = MakeTexture(40, 40, [](int x, int y) { return (x - 20) * (x - 20) + (y - 18) * (y - 18) < 250 ? 255 : 0; });
    MeshHolder a, b;
    for (MeshHolder* holder : {&a, &b})
        GenerateSpriteGeometry(blob.GetInstanceID(), Rectf(0, 0, 40, 40), Vector2f(0, 0), 0, true, 0, 1, false, 1.0f, -1.0f, nullptr,
                               holder->mesh, nullptr, nullptr);
    EXPECT_EQ(Positions(*a.mesh), Positions(*b.mesh));
    EXPECT_EQ(Indices(*a.mesh), Indices(*b.mesh));

    // The tessellation of the same outlines, in its own order, is the
    // mesh's index list backwards.
    std::vector<ColorRGBA32> pixels(40 * 40);
    ASSERT_TRUE(blob.GetPixels32(0, pixels.data(), 40 * 40));
    SpriteOutlineBuilder builder;
    // These settings have to match what the geometry call above uses, including dilation 1 for
    // extrude 0; otherwise the two index lists could not be compared.
    builder.Build(pixels.data(), 40, 40, 0, true, 1, 1, -1.0f, 1.0f);
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
    ASSERT_TRUE(TessellateSpriteOutlines(builder.GetOutlines(), vertices, indices, true));
    std::vector<uint16_t> reversed(indices.begin(), indices.end());
    // Reversing the whole list turns a, b, c, d, e, f into f, e, d, c, b, a. That flips the
    // winding of each triangle as well as the order of the triangles.
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, Indices(*a.mesh));
    ASSERT_EQ(1u, a.mesh->m_SubMeshes.size());
    // The single sub-mesh starts at byte 0 and spans the whole tessellation.
    EXPECT_EQ(indices.size(), a.mesh->m_SubMeshes[0].indexCount);
    EXPECT_EQ(vertices.size(), a.mesh->m_SubMeshes[0].vertexCount);
    EXPECT_EQ(0u, a.mesh->m_SubMeshes[0].firstByte);
    EXPECT_EQ((1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0), a.mesh->m_VertexData.GetChannelMask());
}

namespace
{
// The GLU library comes in with local scope: after a tessellation neither its
// functions nor desktop GL's (which the OpenGL ES layer would otherwise find
// by name) are in the process's namespace.
TEST(SpriteTessellatorScopeTest, GLUStaysOutOfTheProcessNamespace)
{
    dynamic_array<SpriteOutline> outlines(kMemTempAlloc);
    SpriteOutline& square = outlines.emplace_back();
    for (const Vector2f& p : {Vector2f(0, 0), Vector2f(4, 0), Vector2f(4, 4), Vector2f(0, 4)})
    {
        SpriteOutlinePoint point;
        point.x = p.x;
        point.y = p.y;
        square.points.push_back(point);
    }
    dynamic_array<Vector2f> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    // Has to run before the lookups: they say something about the library only once a tessellation
    // has used it.
    EXPECT_TRUE(TessellateSpriteOutlines(outlines, vertices, indices, false));
    EXPECT_EQ(6u, indices.size());
    // A null name gives a handle for the program itself. Lookups through it search the program,
    // the libraries loaded with it at startup and those opened with global scope, but not
    // libraries opened with local scope.
    void* process = dlopen(nullptr, RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(nullptr, process);
    EXPECT_EQ(nullptr, dlsym(process, "gluNewTess"));
    EXPECT_EQ(nullptr, dlsym(process, "glDrawBuffer"));
    dlclose(process);
}
} // namespace
