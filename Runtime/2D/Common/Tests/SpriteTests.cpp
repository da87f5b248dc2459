/*
 * Checks a Sprite from creation to destruction: the mesh and physics shape that Initialize builds,
 * bounds and UVs, upload to the device, notices to users, and the stored form. The fixture puts a
 * recording device in place, makes textures with chosen alpha and keeps the objects it makes in
 * one list, which TearDown deletes. A test that destroys a sprite itself must first take it off
 * that list. The storage tests write a sprite to bytes, read them into a fresh sprite and compare
 * the two. The sprite atlas manager and the active colour space outlive a single test, so they are
 * cleared or put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpritesRegistration.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// Adds to SpriteTest what sprites need beyond textures: the converters for SafeReader and an atlas
// manager that starts and ends each test empty.
class SpriteAssetTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        // The comma expression runs the registration and yields true; as a function-local static
        // it runs once per process, however many tests use the fixture.
        static const bool converters = (RegisterDefaultSafeReadConverters(), true);
        (void)converters;
        GetSpriteAtlasManager().Clear();
    }
    void TearDown() override
    {
        // Cleared before the base class deletes the objects, so the manager is emptied while the
        // sprites and atlases of the test still exist.
        GetSpriteAtlasManager().Clear();
        SpriteTest::TearDown();
    }

    // As script creation makes them: reset, awake, initialise, awake.
    Sprite& NewSprite(Texture2D& texture, const Rectf& rect, const Vector2f& pivot, int meshType, float pixelsPerUnit = 100,
                      const SpriteOutlinePaths* physicsShape = nullptr, bool fallback = false)
    {
        // Already reset, awake once and on the deletion list. Since a texture passed as an
        // argument is made before this call, the sprite is the last entry of m_Objects when
        // NewSprite returns; tests that pop the list count on that.
        Sprite& sprite = NewEmptySprite();
        // The bool after the border asks for a polygon sprite. Of the two pointers, the first is
        // the mesh outline, absent here, and the second the physics shape.
        sprite.Initialize(texture, rect, pivot, 0, meshType, Vector4f(0, 0, 0, 0), false, pixelsPerUnit, -1, nullptr, physicsShape, fallback);
        sprite.AwakeAfterLoad(kAwakeCreatedFromCode);
        return sprite;
    }
    // A sprite without texture or mesh, for tests that call Initialize with arguments NewSprite
    // does not offer, or that read stored bytes into it.
    Sprite& NewEmptySprite()
    {
        Sprite* sprite = CreateObjectFromCode<Sprite>();
        m_Objects.push_back(sprite);
        sprite->Reset();
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        return *sprite;
    }
    Texture2D& Opaque(int width, int height)
    {
        return MakeTexture(width, height, [](int, int) { return 255; });
    }
    // A filled circle with a transparent margin. The squared radius is c * c / 2: for size 48, c
    // is 24 and the limit 288, so the circle reaches 16 pixels from the centre (256 < 288, but 17
    // * 17 = 289) and fills columns 8 to 40.
    Texture2D& Disc(int size)
    {
        return MakeTexture(size, size, [size](int x, int y) {
            const int c = size / 2;
            return (x - c) * (x - c) + (y - c) * (y - c) < c * c / 2 ? 255 : 0;
        });
    }
};

std::vector<uint8_t> WriteSpriteBytes(Sprite& sprite, TransferFlags flags = kNoTransferFlags)
{
    return WriteBinaryWith([&sprite](StreamBinaryWriter& writer) { sprite.DispatchTransferWrite(writer); }, flags);
}

// Returns what the reader reports at its end, which a test can compare with bytes.size() to show
// that the read consumed exactly what was written.
uint64_t ReadSpriteBytes(const std::vector<uint8_t>& bytes, Sprite& sprite, TransferFlags flags = kNoTransferFlags)
{
    BytesCache cache(bytes);
    StreamBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    sprite.DispatchTransferRead(reader);
    return reader.GetCachedReader().End();
}

// Writes both kinds of notice into a log shared by several users, so the order between users can
// be checked too. The log is held by reference and has to outlive the user.
class RecordingUser : public SpriteUser
{
public:
    RecordingUser(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name) {}
    void OnSpriteDestroyed(Sprite& sprite) override
    {
        // The render data is still whole when a user hears of the end.
        m_Log.push_back(m_Name + " destroyed " + std::to_string(sprite.GetRenderData().GetMeshData().m_VertexData.GetVertexCount()));
    }
    void OnSpriteChanged(Sprite&) override { m_Log.push_back(m_Name + " changed"); }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

TEST_F(SpriteAssetTest, EdgeCasesOfInitialisation)
{
    // A 31-pixel-wide tight request gets a quad, and still the tight bit.
    {
        Sprite& sprite = NewSprite(Disc(64), Rectf(0, 0, 31, 64), Vector2f(0.5f, 0.5f), kSpriteMeshTypeTight);
        // The index buffer is measured in bytes: 12 bytes are six 16-bit indices, the two
        // triangles of a quad.
        EXPECT_EQ(12u, sprite.GetRenderData().GetMeshData().m_IndexBuffer.size());
        EXPECT_EQ(kSpriteSettingTightMesh, sprite.GetRenderData().settingsRaw & kSpriteSettingTightMesh);
    }
    // Without CPU pixels: a quad; the fallback shape is emptied and stays so.
    {
        Texture2D& texture = Disc(64);
        // Takes the CPU pixels away, so there is no alpha left to trace.
        texture.SetSharedTextureData(nullptr);
        SpriteOutlinePaths none(kMemTempAlloc);
        Sprite& sprite = NewEmptySprite();
        sprite.Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0), false, 100, -1,
                          nullptr, nullptr, true);
        EXPECT_EQ(12u, sprite.GetRenderData().GetMeshData().m_IndexBuffer.size());
        EXPECT_TRUE(sprite.GetPhysicsShape().empty());
    }
    // A polygon over pixels it cannot read falls back to the quad over the
    // whole rect.
    {
        Texture2D& texture = Disc(64);
        texture.SetSharedTextureData(nullptr);
        LogCapture log;
        Sprite& sprite = NewEmptySprite();
        // A polygon with no outline given has to be traced from the pixels, which are gone. That
        // costs one log message, and the result is a quad at the rect's own origin with offset 0.
        sprite.Initialize(texture, Rectf(2, 3, 40, 40), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), true, 100, -1,
                          nullptr, nullptr, false);
        EXPECT_EQ(1u, log.Entries().size());
        EXPECT_EQ(12u, sprite.GetRenderData().GetMeshData().m_IndexBuffer.size());
        EXPECT_EQ(Rectf(2, 3, 40, 40), sprite.GetRenderData().textureRect);
        EXPECT_EQ(Vector2f(0, 0), sprite.GetRenderData().textureRectOffset);
    }
    // Pixels per unit 0 or below keeps 100; a given shape uses it.
    for (float ppu : {0.0f, -5.0f})
    {
        SpriteOutlinePaths shape(kMemTempAlloc);
        // In pixels from the centre of the rect, not from its corner or the pivot.
        shape.emplace_back().push_back(Vector2f(50, 30));
        Sprite& sprite = NewSprite(Opaque(8, 8), Rectf(0, 0, 8, 8), Vector2f(0, 0), kSpriteMeshTypeFullRect, ppu, &shape);
        EXPECT_EQ(100.0f, sprite.GetPixelsToUnits());
        ASSERT_EQ(1u, sprite.GetPhysicsShape().size());
        // With pivot (0, 0) the centre of an 8 by 8 rect lies 4 pixels right of and above the
        // pivot, so (50, 30) becomes (54, 34) pixels and, at 100 per unit, (0.54, 0.34).
        EXPECT_EQ(Vector2f((50 + 4) / 100.0f, (30 + 4) / 100.0f), sprite.GetPhysicsShape()[0][0]);
    }
    // Pivot at the centre: no offset.
    {
        Sprite& sprite = NewSprite(Opaque(8, 8), Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), kSpriteMeshTypeFullRect);
        EXPECT_EQ(Vector2f(0, 0), sprite.GetOffset());
    }
    // A full-rect sprite: the rect is the texture rectangle, offset 0.
    {
        Sprite& sprite = NewSprite(Opaque(16, 16), Rectf(2, 3, 10, 12), Vector2f(0.25f, 1.0f), kSpriteMeshTypeFullRect, 10);
        EXPECT_EQ(Rectf(2, 3, 10, 12), sprite.GetRenderData().textureRect);
        EXPECT_EQ(Vector2f(0, 0), sprite.GetRenderData().textureRectOffset);
        // The offset is (pivot - 0.5) * size: (0.25 - 0.5) * 10 = -2.5 and (1 - 0.5) * 12 = 6. It
        // stays in pixels; the 10 pixels per unit do not divide it.
        EXPECT_EQ(Vector2f(-2.5f, 6.0f), sprite.GetOffset());
        EXPECT_EQ(0u, sprite.GetRenderData().settingsRaw & kSpriteSettingTightMesh);
    }
}

TEST_F(SpriteAssetTest, TightMeshesFromTheAlphaFromAnOutlineAndAsAPolygon)
{
    // Traced: the tight rectangle moves by the rect's origin.
    Texture2D& disc = Disc(48);
    // The transparent margin of the disc makes the traced rectangle start to the right of the
    // rect's edge. The rect itself starts at 0, so position and offset have the same x.
    Sprite& traced = NewSprite(disc, Rectf(0, 0, 48, 48), Vector2f(0.5f, 0.5f), kSpriteMeshTypeTight, 48);
    EXPECT_GT(traced.GetRenderData().GetMeshData().m_IndexBuffer.size(), 12u);
    EXPECT_GT(traced.GetRenderData().textureRect.x, 0.0f);
    EXPECT_EQ(traced.GetRenderData().textureRect.x, traced.GetRenderData().textureRectOffset.x);

    // A custom outline (a triangle around the rect's centre) on a small rect.
    SpriteOutlinePaths outline(kMemTempAlloc);
    // Outline points are pixels from the rect's centre as well; the 8 by 8 rect reaches from -4 to
    // 4, so the triangle touches its edges.
    SpriteOutlinePath& path = outline.emplace_back();
    path.push_back(Vector2f(-4, -4));
    path.push_back(Vector2f(4, -4));
    path.push_back(Vector2f(0, 4));
    Sprite& custom = NewEmptySprite();
    custom.Initialize(Opaque(16, 16), Rectf(4, 4, 8, 8), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeTight, Vector4f(0, 0, 0, 0), false, 1, -1,
                      &outline, nullptr, false);
    // Three 16-bit indices, one triangle. A given outline is used even on a rect 8 pixels wide,
    // although a tight request 31 pixels wide without one ends as a quad.
    EXPECT_EQ(6u, custom.GetRenderData().GetMeshData().m_IndexBuffer.size());
    EXPECT_EQ(3u, custom.GetRenderData().GetMeshData().m_VertexData.GetVertexCount());

    // A polygon sprite: its mesh from the outline, its physics shape the
    // boundary of that mesh.
    Sprite& polygon = NewEmptySprite();
    // The mesh type says full rect, but the polygon flag decides: the outline becomes the mesh and
    // the tight bit is set. No physics shape is passed, so the last argument asks for the
    // fallback.
    polygon.Initialize(Opaque(16, 16), Rectf(4, 4, 8, 8), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), true, 1, -1,
                       &outline, nullptr, true);
    EXPECT_TRUE(polygon.IsPolygon());
    EXPECT_EQ(kSpriteSettingTightMesh, polygon.GetRenderData().settingsRaw & kSpriteSettingTightMesh);
    ASSERT_EQ(1u, polygon.GetPhysicsShape().size());
    EXPECT_EQ(3u, polygon.GetPhysicsShape()[0].size());

    // The fallback shape of a readable sprite is traced at alpha 200.
    Sprite& fallback = NewEmptySprite();
    // 40 pixels at 20 per unit are 2 units, so with a centred pivot the edges lie at -1 and 1, and
    // each traced point must be on one of them.
    fallback.Initialize(Opaque(40, 40), Rectf(0, 0, 40, 40), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), false,
                        20, -1, nullptr, nullptr, true);
    ASSERT_EQ(1u, fallback.GetPhysicsShape().size());
    for (const Vector2f& p : fallback.GetPhysicsShape()[0])
        EXPECT_TRUE(std::fabs(p.x) == 1.0f || std::fabs(p.y) == 1.0f) << p.x << "," << p.y;
}

TEST_F(SpriteAssetTest, BoundsFollowFlipsAndThePivot)
{
    // The offset follows from (pivot - 0.5) * size: (0.25 - 0.5) * 40 = -10 and (1 - 0.5) * 20 =
    // 10.
    Sprite& sprite = NewSprite(Opaque(64, 64), Rectf(0, 0, 40, 20), Vector2f(0.25f, 1.0f), kSpriteMeshTypeFullRect, 10);
    // w 4, h 2; offset (-10, 10) pixels = (-1, 1) units.
    struct Case
    {
        bool flipX, flipY, pivotIndependent;
        Vector3f center, extent;
    };
    // The centre is the offset negated, (1, -1), and a flip changes the sign on its own axis.
    // Pivot-independent bounds are centred on the pivot and grow by the size of the offset, 2 + 1
    // = 3 and 1 + 1 = 2, so they cover every flip and flips no longer matter. The depth extent is
    // 0.1 throughout.
    const Case cases[] = {
        {false, false, false, Vector3f(1, -1, 0), Vector3f(2, 1, 0.1f)},
        {true, false, false, Vector3f(-1, -1, 0), Vector3f(2, 1, 0.1f)},
        {false, true, false, Vector3f(1, 1, 0), Vector3f(2, 1, 0.1f)},
        {true, true, false, Vector3f(-1, 1, 0), Vector3f(2, 1, 0.1f)},
        {false, false, true, Vector3f(0, 0, 0), Vector3f(3, 2, 0.1f)},
        {true, true, true, Vector3f(0, 0, 0), Vector3f(3, 2, 0.1f)},
    };
    for (const Case& c : cases)
    {
        const AABB bounds = sprite.GetBounds(c.flipX, c.flipY, c.pivotIndependent);
        EXPECT_EQ(c.center, bounds.GetCenter());
        EXPECT_EQ(c.extent, bounds.GetExtent());
    }
}

TEST_F(SpriteAssetTest, UVsAndPaddingOfAPackedSprite)
{
    Texture2D& page = Opaque(64, 32);
    Sprite& sprite = NewSprite(Opaque(16, 16), Rectf(0, 0, 20, 10), Vector2f(0.5f, 0.5f), kSpriteMeshTypeFullRect);
    // Initialises the same sprite again, this time with a border of left 2, bottom 1, right 3, top
    // 4.
    sprite.Initialize(Opaque(16, 16), Rectf(0, 0, 20, 10), Vector2f(0.5f, 0.5f), 0, kSpriteMeshTypeFullRect, Vector4f(2, 1, 3, 4), false, 100,
                      -1, nullptr, nullptr, false);
    SpriteRenderData& rd = sprite.GetRenderData();
    // From here the render data is set by hand as if the sprite had been packed: 16 by 8 pixels of
    // its 20 by 10 rect lie at (8, 4) on the page, with 2 columns cut off at the left and 1 row at
    // the bottom.
    rd.texture = &page;
    rd.textureRect = Rectf(8, 4, 16, 8);
    rd.textureRectOffset = Vector2f(2, 1);
    rd.downscaleMultiplier = 0.5f;
    // texel (1/64, 1/32)
    EXPECT_EQ(Vector4f(0.5f * 8 / 64, 0.5f * 4 / 32, 0.5f * 24 / 64, 0.5f * 12 / 32), sprite.GetOuterUVs());
    // The cut-off part is taken out of each border first. At the right 20 - 18 = 2 pixels are
    // gone, so 1 of the 3 border pixels remains and the inner edge is at 24 - 1 = 23. At the top
    // 10 - 9 = 1 is gone, 3 of 4 remain, and the edge is at 12 - 3 = 9. Left and bottom borders
    // are used up entirely, so they match the outer UVs.
    EXPECT_EQ(Vector4f(0.5f * (8 + 2 - 2) / 64, 0.5f * (4 + 1 - 1) / 32, 0.5f * (24 - (3 - (20 - 18))) / 64, 0.5f * (12 - (4 - (10 - 9))) / 32),
              sprite.GetInnerUVs());
    EXPECT_EQ(Vector4f(2, 1, 20 - 18, 10 - 9), sprite.GetPadding());

    // Without a texture both UV rectangles become the full (0, 0, 1, 1), and preparing fails
    // unless the settings bit below permits it.
    rd.texture = PPtr<Texture2D>();
    EXPECT_EQ(Vector4f(0, 0, 1, 1), sprite.GetOuterUVs());
    EXPECT_EQ(Vector4f(0, 0, 1, 1), sprite.GetInnerUVs());
    EXPECT_FALSE(sprite.PrepareRenderData(true));
    rd.settingsRaw |= kSpriteSettingPrepareWithoutTexture;
    EXPECT_TRUE(sprite.PrepareRenderData(false));
}

TEST_F(SpriteAssetTest, PreparedRenderDataIsReadyAfterTheUpload)
{
    TestBufferStore store(m_Device);
    Sprite& sprite = NewSprite(Opaque(8, 8), Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), kSpriteMeshTypeFullRect);
    EXPECT_FALSE(sprite.IsRenderDataReady());
    EXPECT_TRUE(sprite.PrepareRenderData(true));
    EXPECT_TRUE(sprite.IsRenderDataReady());
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    sprite.GetRenderData().GetTexCoords(uvs);
    // The first vertex is the top left corner: the rect covers the whole texture, and v grows
    // upwards.
    EXPECT_EQ(Vector2f(0, 1), uvs[0]);
    InvalidateAllSpriteRenderData();
    EXPECT_FALSE(sprite.IsRenderDataReady());
    // The buffers go with the sprite, before the store does.
    m_Objects.pop_back();
    // The sprite was the last entry of the list, so the pop above keeps TearDown from deleting it
    // a second time. It has to go here because the store is a local that ends with the test body,
    // before TearDown.
    Object::DeleteInstance(&sprite);
    EXPECT_TRUE(store.live.empty());
}

// Once the module's start-up fills have run, a reload of every texture marks
// every sprite's render data for a rebuild.
TEST_F(SpriteAssetTest, ReloadingAllTexturesMarksEverySpritesRenderDataForARebuild)
{
    ModuleRegistration registration("Core");
    RegisterSpritesModule(registration);
    Seam<TextureServices>::ScopedOverride textures;
    // Registration hands over the fills as a list; the test runs them itself, before any sprite or
    // texture is made.
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();

    TestBufferStore store(m_Device);
    Texture2D& large = Opaque(8, 8);
    Texture2D& small = Opaque(4, 4);
    Sprite& first = NewSprite(large, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), kSpriteMeshTypeFullRect);
    Sprite& second = NewSprite(small, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), kSpriteMeshTypeFullRect);
    for (Sprite* sprite : {&first, &second})
    {
        // Both sprites must be ready first, or the checks after the reload would pass without the
        // reload doing anything.
        ASSERT_TRUE(sprite->PrepareRenderData(true));
        ASSERT_TRUE(sprite->IsRenderDataReady());
    }
    Texture::ReloadAll(false, false, false);
    EXPECT_FALSE(first.IsRenderDataReady());
    EXPECT_FALSE(second.IsRenderDataReady());
    // One dirty flag is checked on each sprite: the UVs on the first, the GPU data on the second.
    EXPECT_EQ(first.GetRenderData().uvDirty, 1);
    EXPECT_EQ(second.GetRenderData().gpuDirty, 1);
    // The buffers go with the sprites, before the store does.
    m_Objects.pop_back();
    // The sprites were made after both textures, so two pops remove exactly the sprites and leave
    // the textures to TearDown.
    m_Objects.pop_back();
    Object::DeleteInstance(&second);
    Object::DeleteInstance(&first);
}

TEST_F(SpriteAssetTest, UsersHearOfTheEndOnceInOrderBeforeTheRenderDataGoes)
{
    std::vector<std::string> log;
    RecordingUser first(log, "first");
    RecordingUser second(log, "second");
    Sprite& sprite = NewSprite(Opaque(8, 8), Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), kSpriteMeshTypeFullRect);
    sprite.AddUser(first);
    sprite.AddUser(second);
    sprite.NotifyUsersChanged();
    // The id and its version are read now because the sprite is gone when they are compared.
    const uint32_t id = sprite.GetSpriteID();
    EXPECT_NE(0u, id);
    const uint8_t version = GetSpriteIDVersion(id);
    m_Objects.pop_back();
    Object::DeleteInstance(&sprite);
    // The 4 is the vertex count of the quad, read inside the notice; it would not be there if the
    // mesh had been released first.
    EXPECT_EQ((std::vector<std::string>{"first changed", "second changed", "first destroyed 4", "second destroyed 4"}), log);
    // Destroying the sprite also unlinks its users, so a user may outlive it without pointing into
    // a dead list.
    EXPECT_FALSE(first.GetSpriteUserNode().IsInList());

    // The id comes back with a new version.
    Sprite& next = NewSprite(Opaque(8, 8), Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), kSpriteMeshTypeFullRect);
    // A freed id goes to the next sprite made. The same id now gives another version, so the
    // version is kept beside the id and not in its bits; whoever stores an id has to store the
    // version too to notice the reuse.
    EXPECT_EQ(id, next.GetSpriteID());
    EXPECT_NE(version, GetSpriteIDVersion(next.GetSpriteID()));
}

TEST_F(SpriteAssetTest, MaskStencilStatesAndRendererColours)
{
    // Four values are asked for but three states are expected, so one of the calls records no
    // state creation.
    for (int interaction : {0, 1, 2, 3})
        CreateSpriteMaskStencilState(interaction);
    std::vector<GfxStencilState> states;
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpCreateStencilState)
            states.push_back(call.Get<const GfxStencilState&>(0));
    ASSERT_EQ(3u, states.size());
    const uint8_t expected[3][12] = {{0, 255, 255, 0, 8, 0, 0, 0, 8, 0, 0, 0}, {1, 255, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0}, {1, 255, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, std::memcmp(expected[i], &states[i], 12)) << i;
    // Emptied so that the stencil call below is call 0 of the log.
    m_Device.ClearLog();
    SetStencilStateRef1(m_Device, nullptr);
    ASSERT_EQ(1, m_Device.CountCalls(kGfxOpSetStencilState));
    // Argument 1 of the recorded call is the reference value, which must be 1.
    EXPECT_EQ(1, m_Device.GetCall(0).Get<int>(1));

    struct Case
    {
        ColorSpace space;
        ColorRGBAf in;
        ColorRGBA32 out;
    };
    // In gamma space the colour is just packed into bytes. In linear space red, green and blue are
    // converted and alpha is left alone. The rows touch each branch of the curve: 0.02 and the
    // limit 0.04045 itself are divided by 12.92, 0.5 takes the curve between, 1 stays 1, and 2
    // uses the power 2.2.
    const Case cases[] = {
        {kGammaColorSpace, ColorRGBAf(0.5f, 1.0f, 0.0f, 0.5f), ColorRGBA32(ColorRGBAf(0.5f, 1.0f, 0.0f, 0.5f))},
        {kLinearColorSpace, ColorRGBAf(0.5f, 1.0f, 0.02f, 0.5f),
         ColorRGBA32(ColorRGBAf(GammaToLinearSpace(0.5f), 1.0f, 0.02f / 12.92f, 0.5f))},
        {kLinearColorSpace, ColorRGBAf(2.0f, 0.04045f, 0.0f, 1.0f), ColorRGBA32(ColorRGBAf(std::pow(2.0f, 2.2f), 0.04045f / 12.92f, 0.0f, 1.0f))},
    };
    // The active colour space is global, so it is put back at the end. The checks in between are
    // EXPECTs, which do not leave the test early, so the restore is reached even when one fails.
    const ColorSpace before = GetActiveColorSpace();
    for (const Case& c : cases)
    {
        SetActiveColorSpace(c.space);
        const ColorRGBA32 out = ConvertRendererColor(c.in);
        EXPECT_EQ(c.out.r, out.r);
        EXPECT_EQ(c.out.g, out.g);
        EXPECT_EQ(c.out.b, out.b);
        EXPECT_EQ(c.out.a, out.a);
    }
    // 0.9 in gamma is 0.7874 in linear space: 201 of 255; alpha stays 0.9.
    SetActiveColorSpace(kLinearColorSpace);
    EXPECT_EQ(201, ConvertRendererColor(ColorRGBAf(0.9f, 0, 0, 0.9f)).r);
    // 0.9 * 255 is 229.5, stored as 230.
    EXPECT_EQ(230, ConvertRendererColor(ColorRGBAf(0.9f, 0, 0, 0.9f)).a);
    SetActiveColorSpace(before);
}
} // namespace

namespace
{
// Names of the direct children, in stored order; it does not descend, so nested fields do not
// appear.
std::vector<std::string> SpriteChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    return names;
}

TEST_F(SpriteAssetTest, StoredFormStatesTheFieldsInOrder)
{
    Sprite& sprite = NewEmptySprite();
    TypeTree tree;
    // The tree describes the type, not the content: no bones or tags were added, yet the paths
    // below still find their element nodes.
    GenerateTypeTree(sprite, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Sprite", root.Type());
    EXPECT_STREQ("Base", root.Name());
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits", "m_Pivot", "m_Extrude", "m_IsPolygon",
                                        "m_RenderDataKey", "m_AtlasTags", "m_SpriteAtlas", "m_RD", "m_PhysicsShape", "m_Bones"}),
              SpriteChildNames(root));
    struct Case
    {
        const char* path;
        const char* type;
        // Bits that must be set. They are used as a mask, so other bits on the node are ignored,
        // and a row with 0 makes no demand on the flags.
        uint32_t flags;
    };
    const Case cases[] = {
        {"m_Rect", "Rectf", 0},
        {"m_Offset", "Vector2f", kTransferUsingFlowMappingStyle},
        {"m_Border", "Vector4f", kTransferUsingFlowMappingStyle},
        {"m_PixelsToUnits", "float", 0},
        {"m_Pivot", "Vector2f", kTransferUsingFlowMappingStyle},
        {"m_Extrude", "unsigned int", 0},
        {"m_IsPolygon", "bool", kAlignBytesFlag},
        {"m_RenderDataKey", "pair", 0},
        {"m_RenderDataKey.first", "GUID", 0},
        {"m_RenderDataKey.second", "SInt64", 0},
        {"m_AtlasTags", "vector", kAlignBytesFlag},
        {"m_AtlasTags.Array.data", "string", 0},
        {"m_SpriteAtlas", "PPtr<SpriteAtlas>", kAlignBytesFlag},
        {"m_RD", "SpriteRenderData", kAlignBytesFlag},
        {"m_RD.settingsRaw", "unsigned int", 0},
        {"m_PhysicsShape", "vector", kAlignBytesFlag},
        {"m_PhysicsShape.Array.data", "vector", 0},
        {"m_PhysicsShape.Array.data.Array.data", "Vector2f", kTransferUsingFlowMappingStyle},
        {"m_Bones", "vector", kAlignBytesFlag},
        {"m_Bones.Array.data", "SpriteBone", 0},
        {"m_Bones.Array.data.name", "string", kAlignBytesFlag},
        {"m_Bones.Array.data.position", "Vector3f", kTransferUsingFlowMappingStyle},
        {"m_Bones.Array.data.rotation", "Quaternionf", 0},
        {"m_Bones.Array.data.length", "float", 0},
        {"m_Bones.Array.data.parentId", "int", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTreeIterator node = root.FindByPath(c.path);
        // Stops the test here, as the lines below use the node.
        ASSERT_TRUE(node);
        EXPECT_STREQ(c.type, node.Type());
        EXPECT_EQ(c.flags, node.MetaFlags() & c.flags);
    }
    EXPECT_EQ(8, root.FindByPath("m_RenderDataKey.second").ByteSize());
    EXPECT_EQ(4, root.FindByPath("m_PhysicsShape.Array.data.Array.data.x").ByteSize());
    // The render data keeps its settings word before the UV transform.
    const std::vector<std::string> renderData = SpriteChildNames(root.FindByPath("m_RD"));
    // Counted from the end, so a field added earlier in the render data does not disturb this, but
    // one added behind the settings word does.
    EXPECT_EQ("settingsRaw", renderData[renderData.size() - 3]);
}

TEST_F(SpriteAssetTest, StoredSpriteRoundTripsByteForByte)
{
    // Stays alive through the test, so the reference read back can resolve to the same atlas
    // object.
    SpriteAtlas* atlas = CreateObjectFromCode<SpriteAtlas>();
    m_Objects.push_back(atlas);
    SpriteOutlinePaths shape(kMemTempAlloc);
    SpriteOutlinePath& outline = shape.emplace_back();
    outline.push_back(Vector2f(1, 2));
    outline.push_back(Vector2f(3, 4));
    outline.push_back(Vector2f(5, 0));
    Sprite& source = NewSprite(Opaque(16, 16), Rectf(1, 2, 12, 10), Vector2f(0.25f, 0.75f), kSpriteMeshTypeFullRect, 32, &shape);
    source.SetName("Hero");
    source.GetAtlasTags().push_back(core::string("ui"));
    source.GetAtlasTags().push_back(core::string("icons-2"));
    source.SetSpriteAtlas(atlas);
    GUID guid;
    guid.data[0] = 0x11223344;
    guid.data[3] = 7;
    source.SetRenderDataKey(SpriteRenderDataKey(guid, -42));
    SpriteBone bone;
    bone.name = "hip";
    bone.position = Vector3f(1, 2, 3);
    bone.rotation = Quaternionf(0, 0, 0, 1);
    bone.length = 2.5f;
    bone.parentId = -1;
    source.GetBones().push_back(bone);
    // The same variable serves for both bones: spine01 differs from hip in name and parentId and
    // keeps its position, rotation and length.
    bone.name = "spine01";
    bone.parentId = 0;
    source.GetBones().push_back(bone);

    const std::vector<uint8_t> bytes = WriteSpriteBytes(source);
    Sprite& read = NewEmptySprite();
    LogCapture log;
    EXPECT_EQ(bytes.size(), ReadSpriteBytes(bytes, read));
    EXPECT_TRUE(log.Entries().empty());
    // Writing the copy again compares every stored field at once. A field that neither the write
    // nor the read handled would slip through, so the checks below look at single values too.
    EXPECT_EQ(bytes, WriteSpriteBytes(read));
    EXPECT_STREQ("Hero", read.GetName());
    ASSERT_EQ(2u, read.GetAtlasTags().size());
    EXPECT_STREQ("icons-2", read.GetAtlasTags()[1].c_str());
    EXPECT_EQ(atlas, read.GetSpriteAtlas().Get());
    EXPECT_EQ(-42, read.GetRenderDataKey().second);
    ASSERT_EQ(2u, read.GetBones().size());
    EXPECT_STREQ("spine01", read.GetBones()[1].name.c_str());
    ASSERT_EQ(1u, read.GetPhysicsShape().size());
    // Compared with the source and not with (5, 0), because Initialize has already converted the
    // shape from pixels to units.
    EXPECT_EQ(source.GetPhysicsShape()[0][2], read.GetPhysicsShape()[0][2]);

    TypeTree tree;
    GenerateTypeTree(source, tree, kNoTransferFlags);
    Sprite& converted = NewEmptySprite();
    BytesCache cache(bytes);
    // The safe reader finds the fields through the tree, so the tree has to describe exactly these
    // bytes; both are made with the same flags. With an unchanged layout the result must equal
    // that of the plain read.
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    converted.DispatchTransferSafeRead(reader);
    EXPECT_EQ(bytes, WriteSpriteBytes(converted));
}

TEST_F(SpriteAssetTest, OnlyReadsWithFlags4000MarkTheRenderDataDirty)
{
    Sprite& source = NewSprite(Opaque(8, 8), Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), kSpriteMeshTypeFullRect);
    const std::vector<uint8_t> bytes = WriteSpriteBytes(source);
    for (TransferFlags flags : {TransferFlags(0x4000), TransferFlags(0), TransferFlags(0x4001)})
    {
        Sprite& read = NewEmptySprite();
        // Cleared first, so that a 1 afterwards can come from nothing but the read.
        read.GetRenderData().uvDirty = 0;
        read.GetRenderData().gpuDirty = 0;
        ReadSpriteBytes(bytes, read, flags);
        // An exact comparison, not a test for one bit: 0x4001 contains 0x4000 and still leaves
        // both flags at 0.
        const int expected = flags == 0x4000 ? 1 : 0;
        EXPECT_EQ(expected, read.GetRenderData().uvDirty) << flags;
        EXPECT_EQ(expected, read.GetRenderData().gpuDirty) << flags;
    }
}

TEST_F(SpriteAssetTest, AStoredMeshReadingPastItsBuffersIsDroppedWithOneMessage)
{
    Sprite& source = NewSprite(Opaque(8, 8), Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), kSpriteMeshTypeFullRect);
    source.GetRenderData().UnshareMeshData();
    // The quad has 6 indices, so a submesh of 40 reaches 34 past the end of the buffer. Writing
    // stores the count as it is; the read is where it gets noticed.
    source.GetRenderData().GetWritableMeshData().m_SubMeshes[0].indexCount = 40;
    const std::vector<uint8_t> bytes = WriteSpriteBytes(source);
    Sprite& read = NewEmptySprite();
    LogCapture log;
    ReadSpriteBytes(bytes, read);
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.", log.Entries()[0].message);
    // The message carries the id of the sprite that was read, not of the one that was written.
    EXPECT_EQ(read.GetInstanceID(), log.Entries()[0].instanceID);
    EXPECT_TRUE(read.GetRenderData().GetMeshData().m_SubMeshes.empty());
    EXPECT_TRUE(read.GetRenderData().GetMeshData().m_IndexBuffer.empty());
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    // The mesh is emptied rather than cut to fit, so asking for indices afterwards gives an empty
    // list.
    read.GetRenderData().GetIndices(indices);
    EXPECT_TRUE(indices.empty());
}
} // namespace
