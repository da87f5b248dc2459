/*
 * Pins down the vertices that an image uploads for each of its types, and for a sprite mesh. A
 * test makes an opaque texture, cuts a sprite from it, sets up an image, runs a frame and compares
 * the uploaded list. Positions are relative to the rectangle's centre, and each vertex also
 * carries its texture coordinates. Beyond the shapes, the tests watch the log for the message
 * about too many tiles and the managed heap for objects left behind by repeated rebuilds.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/Tests/ImageTestSupport.h"

namespace uiimagetest
{
namespace
{
using ve::UI::Image;
using ImageType = Image::ImageType;
using FillMethod = Image::FillMethod;

// The four vertices of a quad from (x0, y0) to (x1, y1), in corner order.
std::vector<Vert> Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
{
    // The corners run bottom-left, top-left, top-right, bottom-right. x0 goes with u0 and y0 with
    // v0, so a quad is never mirrored unless the caller swaps the values.
    return {{x0, y0, u0, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}, {x1, y0, u1, v0}};
}

// Joins the quads in the order given. The comparison goes vertex by vertex, so they must be listed
// in the order the image produces them.
std::vector<Vert> Quads(std::initializer_list<std::vector<Vert>> quads)
{
    std::vector<Vert> all;
    for (const std::vector<Vert>& quad : quads)
        all.insert(all.end(), quad.begin(), quad.end());
    return all;
}

// Compares index by index, so the same vertices in another order do not match. Two empty lists do
// match, which the cases that expect no geometry depend on. Positions get a wider tolerance than
// texture coordinates because their values are far larger.
bool Near(const std::vector<Vert>& a, const std::vector<Vert>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i].x - b[i].x) > 1e-4f || std::fabs(a[i].y - b[i].y) > 1e-4f || std::fabs(a[i].u - b[i].u) > 1e-5f ||
            std::fabs(a[i].v - b[i].v) > 1e-5f)
            return false;
    return true;
}

// Every four vertices span an upright quad listed bottom-left, top-left,
// top-right, bottom-right.
bool InCornerOrder(const std::vector<Vert>& vertices)
{
    // Adding to i, instead of subtracting from the unsigned size, keeps the bound right for an
    // empty list.
    for (size_t i = 0; i + 3 < vertices.size(); i += 4)
    {
        const Vert* q = &vertices[i];
        // Corners that share an edge must agree exactly, without a tolerance. The order tests let
        // equal values through, so a quad of zero width, as in the narrow sliced case, still
        // counts as upright.
        if (q[0].x != q[1].x || q[2].x != q[3].x || q[0].y != q[3].y || q[1].y != q[2].y || q[0].x > q[2].x || q[0].y > q[2].y)
            return false;
    }
    // Rejects a list with a part of a quad at the end, which the loop does not look at. An empty
    // list passes.
    return vertices.size() % 4 == 0;
}

class ImageGeometryTest : public ImageTest
{
};

// A case that keeps the default size of 100 by 100 and shows the whole sprite ends up as this
// quad.
const std::vector<Vert> kFullQuad = Quad(-50, -50, 50, 50, 0, 0, 1, 1);
// Compared as a whole line, object name included, so it fits an image whose object is called
// "Image".
const std::string kTooManyTiles = "error: Image \"Image\" would need more than 65000 vertices for its tiles; the tiles are drawn larger to stay "
                                  "within the limit. Make the image smaller or its sprite's tiles larger.";

TEST_F(ImageGeometryTest, EachTypeTurnsTheSpriteIntoItsQuads)
{
    // Designated initialisers must follow the order of the members, so moving a field here breaks
    // the cases below. A case names just what differs from a plain 100 by 100 image with a square
    // texture and no border.
    struct Case
    {
        const char* what;
        int textureWidth = 128, textureHeight = 128;
        // A border of 2 on a texture 8 wide puts the inner cuts at 2/8 = 0.25 and 6/8 = 0.75 in
        // texture coordinates.
        ve::Vector4 border = ve::Vector4(0, 0, 0, 0);
        // When the borders need more room than there is, they shrink in proportion. Width 3
        // against side borders of 2 + 2 scales each to 1.5, so they meet at x = 0 and the centre
        // column has no width.
        float width = 100, height = 100;
        ImageType type = ImageType::Simple;
        FillMethod method = FillMethod::Radial360;
        int32_t origin = 0;
        // For a straight fill this is the share of the width or height. With 0.3 from the right,
        // 30 of 100 units remain, so x starts at 50 - 30 = 20 and u at 0.7. At 0.0005 nothing is
        // drawn.
        float amount = 1.0f;
        // A 256 by 128 sprite in a 100 by 100 rectangle keeps its ratio of 2 to 1, so it is drawn
        // 100 by 50 around the centre, with y from -25 to 25.
        bool preserve = false;
        bool fillCenter = true;
        // Left empty while the count is 0, it means that the image must upload nothing.
        std::vector<Vert> expected = {};
        // When not 0, it replaces the vertex comparison. The 6 by 5 case has a 4 by 3 centre with
        // 2 by 2 tiles: 4 centre tiles, 8 along the edges and 4 corners make 16 quads. The second
        // row starts at y = 0.5 and is cut at 1.5, so its v stops halfway, at 0.5.
        size_t count = 0;
        // A radial cut moves corners along the quad's edges and keeps all four vertices. At an
        // eighth, the top-left corner of the first quadrant slides down onto the bottom-left one,
        // which leaves a triangle that fails the corner check.
        bool upright = true;
        std::vector<Vert> contains = {};
        size_t errors = 0;
    };
    // Sliced quads are listed column by column from the left, each from the bottom up. In the case
    // over the limit, tiles of 2 would need 499 by 499 quads for the centre alone. With 125 a
    // side, centre, edges and corners make 127 * 127 = 16129 quads or 64516 vertices; 126 a side
    // would give 65536 and pass 65000.
    const Case cases[] = {
        {.what = "simple keeps a wide sprite's aspect, centred",
         .textureWidth = 256,
         .preserve = true,
         .expected = Quad(-50, -25, 50, 25, 0, 0, 1, 1)},
        {.what = "simple stretches without aspect", .textureWidth = 256, .expected = kFullQuad},
        {.what = "horizontal 0.0005", .type = ImageType::Filled, .method = FillMethod::Horizontal, .amount = 0.0005f},
        {.what = "vertical 0.0005", .type = ImageType::Filled, .method = FillMethod::Vertical, .amount = 0.0005f},
        {.what = "radial 90 0.0005", .type = ImageType::Filled, .method = FillMethod::Radial90, .amount = 0.0005f},
        {.what = "radial 180 0.0005", .type = ImageType::Filled, .method = FillMethod::Radial180, .amount = 0.0005f},
        {.what = "radial 360 0.0005", .type = ImageType::Filled, .method = FillMethod::Radial360, .amount = 0.0005f},
        {.what = "horizontal 1", .type = ImageType::Filled, .method = FillMethod::Horizontal, .expected = kFullQuad},
        {.what = "vertical 1", .type = ImageType::Filled, .method = FillMethod::Vertical, .expected = kFullQuad},
        {.what = "radial 90 1", .type = ImageType::Filled, .method = FillMethod::Radial90, .expected = kFullQuad},
        {.what = "radial 180 1", .type = ImageType::Filled, .method = FillMethod::Radial180, .expected = kFullQuad},
        {.what = "radial 360 1", .type = ImageType::Filled, .method = FillMethod::Radial360, .expected = kFullQuad},
        {.what = "radial 360 from the bottom, a quarter: the bottom-left quadrant",
         .type = ImageType::Filled,
         .amount = 0.25f,
         .expected = Quad(-50, -50, 0, 0, 0, 0, 0.5f, 0.5f)},
        {.what = "radial 360 from the bottom, an eighth: the quadrant's half on the bottom edge",
         .type = ImageType::Filled,
         .amount = 0.125f,
         .expected = {{-50, -50, 0, 0}, {-50, -50, 0, 0}, {0, 0, 0.5f, 0.5f}, {0, -50, 0.5f, 0}},
         .upright = false},
        {.what = "radial 90 from the bottom left, half: above the diagonal",
         .type = ImageType::Filled,
         .method = FillMethod::Radial90,
         .amount = 0.5f,
         .expected = {{-50, -50, 0, 0}, {-50, 50, 0, 1}, {50, 50, 1, 1}, {50, 50, 1, 1}},
         .upright = false},
        {.what = "radial 180 from the bottom, half: the left half",
         .type = ImageType::Filled,
         .method = FillMethod::Radial180,
         .amount = 0.5f,
         .expected = Quad(-50, -50, 0, 50, 0, 0, 0.5f, 1)},
        {.what = "radial 180 from the bottom, a quarter: the left half cut from the bottom centre to the top-left corner",
         .type = ImageType::Filled,
         .method = FillMethod::Radial180,
         .amount = 0.25f,
         .expected = {{-50, -50, 0, 0}, {-50, 50, 0, 1}, {-50, 50, 0, 1}, {0, -50, 0.5f, 0}},
         .upright = false},
        {.what = "horizontal from the right, 0.3",
         .type = ImageType::Filled,
         .method = FillMethod::Horizontal,
         .origin = 1,
         .amount = 0.3f,
         .expected = Quad(20, -50, 50, 50, 0.7f, 0, 1, 1)},
        {.what = "filled keeps the aspect too",
         .textureHeight = 64,
         .type = ImageType::Filled,
         .method = FillMethod::Vertical,
         .preserve = true,
         .expected = Quad(-50, -25, 50, 25, 0, 0, 1, 1)},
        {.what = "sliced without its centre: eight quads",
         .textureWidth = 8,
         .textureHeight = 8,
         .border = ve::Vector4(2, 2, 2, 2),
         .width = 20,
         .height = 20,
         .type = ImageType::Sliced,
         .fillCenter = false,
         .expected = Quads({Quad(-10, -10, -8, -8, 0, 0, 0.25f, 0.25f), Quad(-10, -8, -8, 8, 0, 0.25f, 0.25f, 0.75f),
                            Quad(-10, 8, -8, 10, 0, 0.75f, 0.25f, 1), Quad(-8, -10, 8, -8, 0.25f, 0, 0.75f, 0.25f),
                            Quad(-8, 8, 8, 10, 0.25f, 0.75f, 0.75f, 1), Quad(8, -10, 10, -8, 0.75f, 0, 1, 0.25f),
                            Quad(8, -8, 10, 8, 0.75f, 0.25f, 1, 0.75f), Quad(8, 8, 10, 10, 0.75f, 0.75f, 1, 1)})},
        {.what = "sliced narrower than its side borders: they shrink and meet",
         .textureWidth = 8,
         .textureHeight = 8,
         .border = ve::Vector4(2, 2, 2, 2),
         .width = 3,
         .height = 20,
         .type = ImageType::Sliced,
         .expected = Quads({Quad(-1.5f, -10, 0, -8, 0, 0, 0.25f, 0.25f), Quad(-1.5f, -8, 0, 8, 0, 0.25f, 0.25f, 0.75f),
                            Quad(-1.5f, 8, 0, 10, 0, 0.75f, 0.25f, 1), Quad(0, -10, 0, -8, 0.25f, 0, 0.75f, 0.25f),
                            Quad(0, -8, 0, 8, 0.25f, 0.25f, 0.75f, 0.75f), Quad(0, 8, 0, 10, 0.25f, 0.75f, 0.75f, 1),
                            Quad(0, -10, 1.5f, -8, 0.75f, 0, 1, 0.25f), Quad(0, -8, 1.5f, 8, 0.75f, 0.25f, 1, 0.75f),
                            Quad(0, 8, 1.5f, 10, 0.75f, 0.75f, 1, 1)})},
        {.what = "sliced without a border is simple",
         .textureWidth = 8,
         .textureHeight = 8,
         .width = 20,
         .height = 20,
         .type = ImageType::Sliced,
         .preserve = true,
         .expected = Quad(-10, -10, 10, 10, 0, 0, 1, 1)},
        {.what = "tiled without a border repeats the texture over one quad",
         .textureWidth = 16,
         .textureHeight = 16,
         .width = 48,
         .height = 32,
         .type = ImageType::Tiled,
         .expected = Quad(-24, -16, 24, 16, 0, 0, 3, 2)},
        // Tiles of 2 x 2 in a centre of 4 x 3.
        {.what = "tiled with a border cuts the last row of tiles",
         .textureWidth = 4,
         .textureHeight = 4,
         .border = ve::Vector4(1, 1, 1, 1),
         .width = 6,
         .height = 5,
         .type = ImageType::Tiled,
         .count = 16 * 4,
         .contains = Quad(-2, 0.5f, 0, 1.5f, 0.25f, 0.25f, 0.75f, 0.5f)},
        {.what = "tiled over the vertex limit: 125 tiles a row and a column and the border",
         .textureWidth = 4,
         .textureHeight = 4,
         .border = ve::Vector4(1, 1, 1, 1),
         .width = 1000,
         .height = 1000,
         .type = ImageType::Tiled,
         .count = (125 * 125 + 4 * 125 + 4) * 4,
         .errors = 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D& texture = OpaqueTexture(c.textureWidth, c.textureHeight);
        Ref<ve::Sprite> sprite =
            MakeSprite(texture, ve::Rect(0, 0, static_cast<float>(c.textureWidth), static_cast<float>(c.textureHeight)), c.border);
        Ref<Image> image = MakeImage(c.width, c.height);
        image->set_sprite(sprite.Get());
        image->set_type(c.type);
        image->set_fillMethod(c.method);
        image->set_fillOrigin(c.origin);
        image->set_fillAmount(c.amount);
        image->set_preserveAspect(c.preserve);
        image->set_fillCenter(c.fillCenter);
        // Starts after the setters and right before the frame, so the lines it holds come from the
        // rebuild.
        uitest::ApiLogWatch log;
        Frame();
        const std::vector<Vert> uploaded = Uploaded(*image);
        if (c.count != 0)
        {
            EXPECT_EQ(uploaded.size(), c.count);
        }
        else
        {
            EXPECT_TRUE(Near(uploaded, c.expected)) << testing::PrintToString(uploaded);
        }
        EXPECT_TRUE(!c.upright || InCornerOrder(uploaded));
        if (!c.contains.empty())
        {
            bool found = false;
            // Steps by four so that a match is one whole quad, not the end of one and the start of
            // the next.
            for (size_t i = 0; i + 3 < uploaded.size() && !found; i += 4)
                found = Near(std::vector<Vert>(uploaded.begin() + static_cast<ptrdiff_t>(i), uploaded.begin() + static_cast<ptrdiff_t>(i) + 4),
                             c.contains);
            EXPECT_TRUE(found);
        }
        // The number of lines is checked as well as the text, so a message in a case that expects
        // none fails too.
        EXPECT_EQ(log.Lines().size(), c.errors);
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line, kTooManyTiles);
    }
}

// The mesh's origin is the sprite's corner and the rectangle's is its centre, so both offsets must
// go in. The sprite's lower-left corner then lands at (-64, -32), and the 64 by 32 sprite is
// stretched over the whole 128 by 64 rectangle.
TEST_F(ImageGeometryTest, TheSpriteMeshIsPlacedByBothPivots)
{
    Texture2D& texture = OpaqueTexture(64, 32);
    // Pivot at the sprite's lower-left corner; the rect's pivot at its centre.
    Ref<ve::Sprite> sprite = MakeSprite(texture, ve::Rect(0, 0, 64, 32), ve::Vector4(0, 0, 0, 0), 100.0f, ve::Vector2(0, 0));
    Ref<Image> image = MakeImage(128, 64);
    image->set_sprite(sprite.Get());
    image->set_useSpriteMesh(true);
    Frame();
    std::vector<Vert> uploaded = Uploaded(*image);
    ASSERT_EQ(uploaded.size(), 4u);
    // The order of a sprite mesh's vertices is not under test, so they are sorted by x and then y
    // before the comparison.
    std::sort(uploaded.begin(), uploaded.end(), [](const Vert& a, const Vert& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    EXPECT_TRUE(Near(uploaded, {{-64, -32, 0, 0}, {-64, 32, 0, 1}, {64, -32, 1, 0}, {64, 32, 1, 1}})) << testing::PrintToString(uploaded);
}

TEST_F(ImageGeometryTest, TheTileOverflowIsLoggedOnEveryRebuildThatHitsIt)
{
    Texture2D& texture = OpaqueTexture(4, 4);
    Ref<Image> image = MakeImage(1000, 1000);
    image->set_sprite(MakeSprite(texture, ve::Rect(0, 0, 4, 4), ve::Vector4(1, 1, 1, 1)).Get());
    image->set_type(ImageType::Tiled);
    uitest::ApiLogWatch log;
    Frame();
    // Forces a second rebuild of the same geometry, which must log again: the message is not
    // limited to the first time.
    image->MarkVerticesDirty();
    Frame();
    // Nothing is dirty now, so this frame does not rebuild and adds no line. Three frames
    // therefore give two messages.
    Frame();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{kTooManyTiles, kTooManyTiles}));
    // Without its centre the border alone is counted.
    image->set_fillCenter(false);
    Frame();
    // The inner length is 1000 - 2 = 998, so 499 tiles of 2 fit along each side. Four sides and
    // four corners make 2000 quads or 8000 vertices, well under the limit, so the tiles keep their
    // size and nothing more is logged.
    EXPECT_EQ(Uploaded(*image).size(), (4u * 499u + 4u) * 4u);
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(ImageGeometryTest, RebuildingEveryFrameAllocatesNothingOnceWarm)
{
    Texture2D& texture = OpaqueTexture(8, 8);
    Ref<ve::Sprite> sprite = MakeSprite(texture, ve::Rect(0, 0, 8, 8), ve::Vector4(2, 2, 2, 2));
    const struct
    {
        ImageType type;
        FillMethod method;
    } cases[] = {{ImageType::Simple, FillMethod::Radial360},
                 {ImageType::Sliced, FillMethod::Radial360},
                 {ImageType::Tiled, FillMethod::Radial360},
                 {ImageType::Filled, FillMethod::Radial360},
                 {ImageType::Filled, FillMethod::Radial180},
                 {ImageType::Filled, FillMethod::Radial90}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " " << static_cast<int>(c.method));
        Ref<Image> image = MakeImage(50, 30);
        image->set_sprite(sprite.Get());
        image->set_type(c.type);
        image->set_fillMethod(c.method);
        // A part fill makes the radial methods do real cutting. Around the full circle, 0.4 covers
        // one quadrant whole and 0.6 of the next.
        image->set_fillAmount(0.4f);
        Frame();
        // The first frame does the initial build and this one a plain rebuild, so whatever is
        // created once exists before the count is taken.
        image->MarkVerticesDirty();
        Frame();
        const size_t before = managed::ObjectHeap::GetLiveObjectCount();
        for (int i = 0; i < 20; ++i)
        {
            // Without the mark the frame would find nothing to rebuild, and the count would stay
            // level without proving anything.
            image->MarkVerticesDirty();
            Frame();
        }
        // Compares live objects before and after 20 rebuilds, so even one object left behind per
        // rebuild shows up as 20.
        EXPECT_EQ(managed::ObjectHeap::GetLiveObjectCount(), before);
        // Guards against a rebuild that leaves no objects because it drew nothing.
        EXPECT_FALSE(Uploaded(*image).empty());
    }
}
} // namespace
} // namespace uiimagetest
