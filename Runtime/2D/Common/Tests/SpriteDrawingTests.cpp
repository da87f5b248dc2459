/*
 * Table-driven checks of the sprite drawing helpers: bounds, pixel snapping, stencil state choice
 * and batching limits. The bounds test needs a real texture and sprite, so it alone uses the
 * fixture; the other tests pass plain values straight to the function under test. Each table row
 * is one call with its expected result, and what is streamed into the expectation tells the rows
 * apart when one fails. Many rows sit on either side of a limit, so changing a limit in the
 * helpers means changing a pair of rows here.
 */
#include <gtest/gtest.h>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDrawing.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

namespace
{
class SpriteDrawingTest : public SpriteTest
{
};

// Compares component by component with a few units of float rounding allowed. The expectations are
// non-fatal, so one failing box still reports all six numbers.
void ExpectBox(const AABB& expected, const AABB& actual, const char* what)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(expected.m_Center[i], actual.m_Center[i]) << what << " centre " << i;
        EXPECT_FLOAT_EQ(expected.m_Extent[i], actual.m_Extent[i]) << what << " extent " << i;
    }
}
} // namespace

TEST_F(SpriteDrawingTest, BoundsFormulasWithFlips)
{
    Texture2D& texture = MakeTexture(16, 8, [](int, int) { return 255; });
    Sprite* sprite = CreateObjectFromCode<Sprite>();
    // The sprite is created by hand, so it has to be added to the fixture's object list here.
    m_Objects.push_back(sprite);
    sprite->Reset();
    sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
    sprite->Initialize(texture, Rectf(0, 0, 16, 8), Vector2f(0.25f, 0.5f), 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), false, 1, -1,
                       nullptr, nullptr, false);
    Matrix4x4f matrix;
    // Scales x by 2, mirrors y and moves x by 10. The local box has centre x 4 and extent 8, so
    // the world centre is 10 + 2 * 4 = 18 and the extent 16. The extent in y must stay positive
    // although the scale is -1.
    matrix.SetTRS(Vector3f(10, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(2, -1, 1));
    // The sprite spans x from -4 to 12 about its pivot, y from -4 to 4; its
    // bounds are 0.1 deep.
    ExpectBox(AABB(Vector3f(18, 0, 0), Vector3f(16, 4, 0.1f)), SpriteSimpleBounds(*sprite, false, false, matrix), "unflipped");
    // The flip mirrors about the pivot, not about the box's own centre: local centre 4 becomes -4,
    // and 10 + 2 * -4 = 2.
    ExpectBox(AABB(Vector3f(2, 0, 0), Vector3f(16, 4, 0.1f)), SpriteSimpleBounds(*sprite, true, false, matrix), "flipped in x");

    struct Case
    {
        const char* name;
        bool flipX, flipY;
        AABB expected;
    };
    // Local box centre (0, 0, 5), extent (2, 3, 1), pivot (0.25, 1).
    const Case cases[] = {
        {"no flip", false, false, AABB(Vector3f(-1, 3, 5), Vector3f(1.5f, 3, 1))},
        {"flip x", true, false, AABB(Vector3f(1, 3, 5), Vector3f(1.5f, 3, 1))},
        {"flip y", false, true, AABB(Vector3f(-1, -3, 5), Vector3f(1.5f, 3, 1))},
    };
    // The expected centre is the pivot's place in the box: x is -2 + 0.25 * 4 = -1 and y is -3 + 1
    // * 6 = 3. A flip negates that coordinate, while z and the extents stay the same.
    for (const Case& c : cases)
    {
        ExpectBox(c.expected,
                  SpriteSortPointBounds(AABB(Vector3f(0, 0, 5), Vector3f(2, 3, 1)), Vector2f(0.25f, 1.0f), c.flipX, c.flipY, Matrix4x4f::identity),
                  c.name);
    }
    // The unflipped result taken through the matrix: x is 10 + 2 * -1 = 8, y changes sign, and the
    // x extent doubles from 1.5 to 3.
    ExpectBox(AABB(Vector3f(8, -3, 5), Vector3f(3, 3, 1)),
              SpriteSortPointBounds(AABB(Vector3f(0, 0, 5), Vector3f(2, 3, 1)), Vector2f(0.25f, 1.0f), false, false, matrix), "transformed");
}

TEST(SpriteDrawing, PixelSnappingTiesToEven)
{
    struct Case
    {
        float unit;
        Vector3f in, out;
    };
    // Ties separate this rounding from the usual half-away-from-zero, which would turn 2.5 into 3.
    // With unit 0.5, 0.75 is 1.5 units, which goes to 2 units, or 1.0. Unit 0 means no snapping
    // and must hand the position back unchanged.
    const Case cases[] = {
        {1.0f, Vector3f(2.5f, 3.5f, -2.5f), Vector3f(2, 4, -2)},
        {1.0f, Vector3f(1.4f, 1.6f, -0.4f), Vector3f(1, 2, 0)},
        {0.5f, Vector3f(0.75f, 0.25f, 1.3f), Vector3f(1.0f, 0.0f, 1.5f)},
        {0.0f, Vector3f(0.3f, 0.7f, 2.5f), Vector3f(0.3f, 0.7f, 2.5f)},
    };
    for (const Case& c : cases)
    {
        const Vector3f snapped = SnapSpritePosition(c.in, c.unit);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(c.out[i], snapped[i]) << "unit " << c.unit << " axis " << i;
    }
    // Reads state that outlives a single call, so it holds only while no earlier test in the same
    // process leaves a snap unit set.
    EXPECT_EQ(0.0f, GetSpritePixelSnapUnit()) << "nothing snaps at start";
}

// A stored mask interaction outside 0-2 draws without a mask state, as 0
// does, instead of reading past the three-entry table.
TEST(SpriteDrawing, MaskStencilStateOfAStoredValue)
{
    // Made-up addresses serve as distinct markers. They are only compared and must not be
    // dereferenced.
    const DeviceStencilState* inside = reinterpret_cast<const DeviceStencilState*>(uintptr_t(0x10));
    const DeviceStencilState* outside = reinterpret_cast<const DeviceStencilState*>(uintptr_t(0x20));
    const DeviceStencilState* const states[kSpriteMaskInteractionCount] = {nullptr, inside, outside};
    const struct
    {
        int32_t value;
        const DeviceStencilState* state;
    } cases[] = {{0, nullptr}, {1, inside}, {2, outside}, {3, nullptr}, {-1, nullptr}, {1000, nullptr}};
    // The value -1 covers the lower side: a signed check against the upper limit alone would let
    // it through as an index.
    for (const auto& c : cases)
        EXPECT_EQ(c.state, GetSpriteMaskStencilState(states, c.value)) << c.value;
}

namespace
{
constexpr uint32_t kBatchUV0 = 1u << kVertexChannelTexCoord0;
constexpr uint32_t kBatchColor = 1u << kVertexChannelColor;
constexpr uint32_t kBatchPosition = 1u << kVertexChannelPosition;

SpriteBatchMesh BatchMesh(uint32_t vertices, uint32_t indices, int32_t mask = 0, uint32_t channels = kBatchPosition | kBatchUV0,
                          uint8_t uvFormat = 0)
{
    // Zeroes every field first, so two meshes from this helper differ only in the arguments given.
    SpriteBatchMesh m{};
    m.vertexCount = vertices;
    m.indexCount = indices;
    m.maskInteraction = mask;
    m.channelMask = channels;
    // Filled in even when the mask leaves out the channel, so a row without it tests the mask and
    // not an empty description.
    m.texCoords[0] = ChannelInfo{0, 12, uvFormat, 2};
    return m;
}
} // namespace

TEST(SpriteDrawing, BatchingLimits)
{
    constexpr uint32_t uv0 = kBatchUV0, color = kBatchColor, position = kBatchPosition;
        struct StartCase
    {
        const char* name;
        SpriteBatchMesh mesh;
        uint32_t channels;
        bool starts;
    };
    // Each refused row breaks one limit only. 301 vertices of 2 channels make 602, well under 900,
    // so the vertex count alone refuses it; 200 vertices of 5 channels pass the vertex limit but
    // not the product.
    const StartCase starts[] = {
        {"300 vertices of 3 channels: 900", BatchMesh(300, 600), 3, true},
        {"301 vertices", BatchMesh(301, 600), 2, false},
        {"200 vertices of 5 channels: 1000", BatchMesh(200, 300), 5, false},
        {"no indices", BatchMesh(4, 0), 2, false},
        {"31,999 indices", BatchMesh(4, 31999), 2, true},
        {"32,000 indices", BatchMesh(4, 32000), 2, false},
    };
    for (const StartCase& c : starts)
        EXPECT_EQ(c.starts, CanStartSpriteBatch(c.mesh, c.channels)) << c.name;

    const uint32_t requested = position | uv0;
    struct JoinCase
    {
        const char* name;
        SpriteBatchMesh first;
        uint32_t batchVertices, batchIndices;
        SpriteBatchMesh next;
        bool joins;
    };
    // Totals count the batch so far plus the next mesh: 65531 + 4 = 65,535 fits, 65532 + 4 does
    // not. Exactly 32,000 indices may be reached by joining, although a single mesh of that size
    // may not start a batch. Mask values are compared as stored, so 7 and 0 stay apart even though
    // both draw without a mask state.
    const JoinCase joins[] = {
        {"alike", BatchMesh(4, 6), 4, 6, BatchMesh(4, 6), true},
        {"other mask interaction", BatchMesh(4, 6, 1), 4, 6, BatchMesh(4, 6, 2), false},
        {"an unknown mask value with itself", BatchMesh(4, 6, 7), 4, 6, BatchMesh(4, 6, 7), true},
        {"an unknown mask value with none", BatchMesh(4, 6, 7), 4, 6, BatchMesh(4, 6, 0), false},
        {"vertices reach 65,536", BatchMesh(4, 6), 65532, 6, BatchMesh(4, 6), false},
        {"vertices stay at 65,535", BatchMesh(4, 6), 65531, 6, BatchMesh(4, 6), true},
        {"indices at 32,000", BatchMesh(4, 6), 4, 31994, BatchMesh(4, 6), true},
        {"indices past 32,000", BatchMesh(4, 6), 4, 31995, BatchMesh(4, 6), false},
        {"another texture coordinate format", BatchMesh(4, 6), 4, 6, BatchMesh(4, 6, 0, position | uv0, 1), false},
        {"a requested channel missing", BatchMesh(4, 6), 4, 6, BatchMesh(4, 6, 0, position), false},
        {"an unrequested channel differs", BatchMesh(4, 6), 4, 6, BatchMesh(4, 6, 0, position | uv0 | color), true},
    };
    for (const JoinCase& c : joins)
        EXPECT_EQ(c.joins, CanJoinSpriteBatch(c.first, c.batchVertices, c.batchIndices, c.next, requested)) << c.name;

    // Channels 0 and 3 are in use, and the expected mask fills in 1 and 2 between them. Without
    // any texture coordinate, as in the next check, nothing is added.
    EXPECT_EQ(position | (0xFu << kVertexChannelTexCoord0),
              WidenSpriteTexCoordChannels(position | uv0 | (1u << kVertexChannelTexCoord3)));
    EXPECT_EQ(position | color, WidenSpriteTexCoordChannels(position | color));
}
