/*
 * Checks the managed sprite and sprite atlas API against the native objects behind it. The sprite
 * tests build small textures from text masks, create sprites through the managed factory and
 * compare the getters with hand-computed numbers, errors and sprite counts. The atlas tests queue
 * native sprites under a tag, let the atlas manager's update raise the managed request event, and
 * follow the answer back through registration to the bound sprites. The fixtures share the global
 * graphics device, the global atlas manager and one static event record, so setup resets them and
 * teardown releases objects by instance id.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/EngineCallbacks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/Sprite.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
namespace ve = VeltoEngine;
using apitest::CallAndCatch;
using managed::Ref;
using AtlasManager = ve::U2D::SpriteAtlasManager;

// The text ends after the colon and space because these exceptions carry no message. The
// null-argument checks further down expect a longer text.
constexpr const char* kNullReference = "System.NullReferenceException: ";

// Fixture that installs a recording graphics device, empties the atlas manager and deletes the
// native objects a test has noted in m_Objects. The atlas fixture below builds on it.
class SpriteApiTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        SetGfxDevice(&m_Device);
        // The manager is global, so pending sprites or registered atlases left by an earlier test
        // would otherwise show up in this one.
        GetSpriteAtlasManager().Clear();
    }
    void TearDown() override
    {
        // Emptied before the objects go, so the manager holds no entries for sprites and atlases
        // that are about to be deleted.
        GetSpriteAtlasManager().Clear();
        // Ids are kept rather than pointers because several tests destroy their objects
        // themselves. Such an id no longer resolves to a loaded object and is skipped, where a
        // stored pointer would dangle.
        for (InstanceID id : m_Objects)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                Object::DeleteInstance(object);
        m_Objects.clear();
        // Comes after the deletions, so textures and sprites are torn down while the device is
        // still installed, and before m_Device itself is destroyed with the fixture.
        SetGfxDevice(nullptr);
        ScriptingApiTest::TearDown();
    }

    // Notes a natively created object for deletion in TearDown and hands it back as a reference.
    // The pointer must not be null, since it is dereferenced at once.
    template <class T> T& Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }
    // A readable RGBA32 texture: '#' opaque, anything else transparent; the
    // first text row is the texture's top row.
    Ref<ve::Texture2D> MakeTexture(const std::vector<const char*>& rows)
    {
        Texture2D& texture = Keep(CreateObjectFromCode<Texture2D>());
        texture.SetName("T");
        InitMaskTexture(texture, rows);
        return managed::Cast<ve::Texture2D>(ShellOf(&texture).Get());
    }
    // Fully opaque, so its transparency plays no part in the tests that use it; they care about
    // the 4 by 4 size.
    Ref<ve::Texture2D> OpaqueTexture4x4() { return MakeTexture({"####", "####", "####", "####"}); }
    // Made through the managed API; deleted after the test.
    Ref<ve::Sprite> Made(Ref<ve::Sprite> sprite)
    {
        // Create can return null without raising, so a null passes through unrecorded and the
        // caller decides whether that is a failure.
        if (sprite)
            m_Objects.push_back(Native(*sprite).GetInstanceID());
        return sprite;
    }
    // Goes from a managed shell to the engine object through the cached pointer. There is no
    // check, so the shell's native sprite must still be alive.
    static ::Sprite& Native(ve::Sprite& shell) { return *static_cast<::Sprite*>(GetCachedNativePointer(&shell)); }
    // Counts the loaded native sprites, whoever made them. Tests therefore compare with a count
    // taken beforehand and not with a fixed number.
    static size_t SpriteCount()
    {
        dynamic_array<Object*> sprites(kMemTempAlloc);
        Object::FindAllObjectsOfType(TypeOf<::Sprite>(), sprites);
        return sprites.size();
    }

    // A native sprite waiting for an atlas of `tag`, as loading leaves it.
    ::Sprite& PendingSprite(const char* name, const char* tag, int64_t localID)
    {
        ::Sprite& sprite = Keep(CreateObjectFromCode<::Sprite>());
        sprite.SetName(name);
        sprite.GetAtlasTags().push_back(core::string(tag));
        // The key uses the same GUID() as AtlasFor, so the local id alone decides the match: a
        // sprite made with 5 finds the atlas entry made for 5.
        sprite.SetRenderDataKey(SpriteRenderDataKey(GUID(), localID));
        sprite.AwakeAfterLoad(kAwakeCreatedFromCode);
        // Queued last, once the tag and key are in place, because the manager looks for an atlas
        // by what the sprite carries.
        GetSpriteAtlasManager().QueueAtlasRequest(sprite.GetInstanceID());
        return sprite;
    }
    // An atlas of `tag` holding packed render data for the given keys.
    ::SpriteAtlas& AtlasFor(const char* tag, std::vector<int64_t> localIDs)
    {
        ::SpriteAtlas& atlas = Keep(CreateObjectFromCode<::SpriteAtlas>());
        // With an empty id list the atlas has a tag but no render data, which is enough for the
        // receiver checks that only need a live atlas.
        atlas.SetTag(tag);
        for (int64_t id : localIDs)
        {
            SpriteAtlasData data;
            // The id doubles as the x position, so a test can tell which entry a sprite received:
            // id 5 gives (5, 1, 2, 3) and id 6 gives (6, 1, 2, 3).
            data.textureRect = Rectf(static_cast<float>(id), 1, 2, 3);
            data.downscaleMultiplier = 1.0f;
            data.settingsRaw = kSpriteSettingPacked;
            EXPECT_TRUE(atlas.AddRenderData(SpriteRenderDataKey(GUID(), id), data));
        }
        return atlas;
    }
    // Reduces the captured log to its message texts. Comparing the whole list also catches
    // unexpected extra messages, not just a missing one.
    static std::vector<std::string> Messages(const LogCapture& log)
    {
        std::vector<std::string> texts;
        for (const LogCapture::Entry& entry : log.Records())
            texts.push_back(entry.message);
        return texts;
    }

    // Declared before the device, so it is constructed first and destroyed last.
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    std::vector<InstanceID> m_Objects;
};

// Turns a vertex or UV array into pairs ordered by x and then y, so two meshes compare equal
// whatever order their vertices were emitted in. The floats are compared exactly, and the array
// must not be null.
std::vector<std::pair<float, float>> Sorted(managed::Array<ve::Vector2>* values)
{
    std::vector<std::pair<float, float>> pairs;
    for (int32_t i = 0; i < values->GetLength(); ++i)
        pairs.emplace_back((*values)[i].x, (*values)[i].y);
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// The exact texts of the wrappers' slots: each finds its registered call.
TEST(SpriteInternalCallTest, EverySpriteAndAtlasCallResolvesByItsExactText)
{
    // A plain TEST has no fixture to bring up the scripting environment, so it is done here before
    // the lookups.
    apitest::EnsureScriptingApiTestEnvironment();
    // Parameter types are part of the text, with & marking by-reference structs. The parenthesised
    // entry is one long string joined from two literals, not two entries.
    const char* const texts[] = {
        "VeltoEngine.Sprite::GetPackingMode()",
        "VeltoEngine.Sprite::GetPacked()",
        "VeltoEngine.Sprite::GetTextureRect_Injected(VeltoEngine.Rect&)",
        "VeltoEngine.Sprite::GetInnerUVs_Injected(VeltoEngine.Vector4&)",
        "VeltoEngine.Sprite::GetOuterUVs_Injected(VeltoEngine.Vector4&)",
        "VeltoEngine.Sprite::GetPadding_Injected(VeltoEngine.Vector4&)",
        ("VeltoEngine.Sprite::CreateSprite_Injected(VeltoEngine.Texture2D,VeltoEngine.Rect&,VeltoEngine.Vector2&,System.Single,"
         "System.UInt32,VeltoEngine.SpriteMeshType,VeltoEngine.Vector4&,System.Boolean)"),
        "VeltoEngine.Sprite::get_bounds_Injected(VeltoEngine.Bounds&)",
        "VeltoEngine.Sprite::get_rect_Injected(VeltoEngine.Rect&)",
        "VeltoEngine.Sprite::get_border_Injected(VeltoEngine.Vector4&)",
        "VeltoEngine.Sprite::get_texture()",
        "VeltoEngine.Sprite::get_pixelsPerUnit()",
        "VeltoEngine.Sprite::get_associatedAlphaSplitTexture()",
        "VeltoEngine.Sprite::get_pivot_Injected(VeltoEngine.Vector2&)",
        "VeltoEngine.Sprite::get_vertices()",
        "VeltoEngine.Sprite::get_triangles()",
        "VeltoEngine.Sprite::get_uv()",
        "VeltoEngine.U2D.SpriteAtlas::CanBindTo(VeltoEngine.Sprite)",
        "VeltoEngine.U2D.SpriteAtlasManager::Register(VeltoEngine.U2D.SpriteAtlas)",
    };
    for (const char* text : texts)
    {
        // A fresh zeroed entry for each text, so a function found for the previous one cannot
        // satisfy the null check.
        managed::InternalCallEntry entry{};
        EXPECT_TRUE(managed::FindInternalCall(text, &entry)) << text;
        EXPECT_NE(entry.function, nullptr) << text;
    }
    // Goes beyond the list above: resolving the full set of calls must leave none over, and the
    // string supplies the text for the failure message.
    core::string missing;
    EXPECT_EQ(managed::ResolveAllInternalCalls(&missing), 0u) << missing.c_str();
}

// The first three rects each cross an edge of the 4x4 texture: 0 + 5 = 5, 1 + 3.5 = 4.5 and 1 +
// 3.25 = 4.25. The next two fit and fail on pixelsPerUnit alone.
TEST_F(SpriteApiTest, CreateRefusesBadArgumentsWithTheirTextsAndMakesNothing)
{
    const Ref<ve::Texture2D> texture = OpaqueTexture4x4();
    const ve::Vector2 pivot(0.5f, 0.5f);
    const struct
    {
        ve::Rect rect;
        float pixelsPerUnit;
        const char* raised;
    } cases[] = {
        {ve::Rect(0, 0, 5, 4), 100.0f, "System.ArgumentException: Could not create sprite (0, 0, 5, 4) from a 4x4 texture."},
        {ve::Rect(1, 0.5f, 3.5f, 2), 100.0f, "System.ArgumentException: Could not create sprite (1, 0.5, 3.5, 2) from a 4x4 texture."},
        {ve::Rect(0, 1, 4, 3.25f), 100.0f, "System.ArgumentException: Could not create sprite (0, 1, 4, 3.25) from a 4x4 texture."},
        {ve::Rect(0, 0, 4, 4), 0.0f, "System.ArgumentException: pixelsPerUnit must be set to a positive non-zero value."},
        {ve::Rect(0, 0, 2, 2), -1.0f, "System.ArgumentException: pixelsPerUnit must be set to a positive non-zero value."},
        // The rect is checked first.
        {ve::Rect(3, 3, 2, 2), 0.0f, "System.ArgumentException: Could not create sprite (3, 3, 2, 2) from a 4x4 texture."},
    };
    // A refused call must not leave a half-made native sprite behind, so the count is compared
    // after each case.
    const size_t before = SpriteCount();
    for (const auto& c : cases)
    {
        // Made still wraps the call, so a sprite that is created by mistake gets deleted and does
        // not disturb later tests.
        EXPECT_EQ(CallAndCatch([&] { Made(ve::Sprite::Create(texture.Get(), c.rect, pivot, c.pixelsPerUnit)); }), c.raised);
        EXPECT_EQ(SpriteCount(), before) << c.raised;
    }

    // Exactly covering the texture is fine.
    const Ref<ve::Sprite> whole = Made(ve::Sprite::Create(texture.Get(), ve::Rect(0, 0, 4, 4), pivot, 100.0f));
    ASSERT_NE(whole.Get(), nullptr);
    // Also shows that the counter reacts to a successful creation, which gives the unchanged
    // counts above their meaning.
    EXPECT_EQ(SpriteCount(), before + 1);
}

// Unlike bad arguments, a missing texture is answered with null and no exception, so the calls run
// without CallAndCatch.
TEST_F(SpriteApiTest, NullOrDestroyedTextureGivesNullWithoutASprite)
{
    const size_t before = SpriteCount();
    EXPECT_EQ(ve::Sprite::Create(nullptr, ve::Rect(0, 0, 4, 4), ve::Vector2(0, 0)).Get(), nullptr);
    const Ref<ve::Texture2D> texture = OpaqueTexture4x4();
    // Destroys the native texture only. The managed shell stays referenced, so the next Create
    // receives a non-null argument with nothing behind it.
    ve::Object::DestroyImmediate(texture.Get(), false);
    // Even arguments that would be refused: there is nothing to check them against.
    EXPECT_EQ(ve::Sprite::Create(texture.Get(), ve::Rect(0, 0, 40, 40), ve::Vector2(0, 0), 0.0f).Get(), nullptr);
    EXPECT_EQ(SpriteCount(), before);
}

// The full call spells out its arguments and each shorter form drops one more from the end. A
// wrong default shows up as a different border, scale or mesh.
TEST_F(SpriteApiTest, ShorterCreateFormsFillInTheDefaults)
{
    // An opaque block in a transparent frame, large enough for a tight mesh,
    // which hugs the block.
    std::vector<const char*> rows(32, "................................");
    // Rows 12 to 19 get opaque columns 12 to 19, an 8 by 8 block centred in the 32 by 32 texture.
    std::fill(rows.begin() + 12, rows.begin() + 20, "............########............");
    const Ref<ve::Texture2D> texture = MakeTexture(rows);
    const ve::Rect rect(0, 0, 32, 32);
    const ve::Vector2 pivot(0.5f, 0.5f);
    const ve::Vector4 noBorder(0, 0, 0, 0);
    const Ref<ve::Sprite> full = Made(ve::Sprite::Create(texture.Get(), rect, pivot, 100.0f, 0u, ve::SpriteMeshType::Tight, noBorder, false));
    const Ref<ve::Sprite> rectangle = Made(ve::Sprite::Create(texture.Get(), rect, pivot, 100.0f, 0u, ve::SpriteMeshType::FullRect));
    const std::vector<Ref<ve::Sprite>> shorter = {
        Made(ve::Sprite::Create(texture.Get(), rect, pivot, 100.0f, 0u, ve::SpriteMeshType::Tight, noBorder)),
        Made(ve::Sprite::Create(texture.Get(), rect, pivot, 100.0f, 0u, ve::SpriteMeshType::Tight)),
        Made(ve::Sprite::Create(texture.Get(), rect, pivot, 100.0f, 0u)),
        Made(ve::Sprite::Create(texture.Get(), rect, pivot, 100.0f)),
        Made(ve::Sprite::Create(texture.Get(), rect, pivot)),
    };
    // These two asserts guard the comparison below. If the tight mesh had the same vertices as the
    // full rectangle, a wrong default mesh type would go unnoticed.
    ASSERT_EQ(rectangle->get_vertices()->GetLength(), 4);
    ASSERT_NE(Sorted(full->get_vertices().Get()), Sorted(rectangle->get_vertices().Get()));
    // The index identifies the form in a failure: 0 leaves out only the last argument, 4 stops
    // after the pivot.
    for (size_t i = 0; i < shorter.size(); ++i)
    {
        const Ref<ve::Sprite>& sprite = shorter[i];
        EXPECT_EQ(sprite->get_pixelsPerUnit(), 100.0f) << i;
        const ve::Vector4 border = sprite->get_border();
        EXPECT_EQ(std::vector<float>({border.x, border.y, border.z, border.w}), std::vector<float>({0, 0, 0, 0})) << i;
        EXPECT_EQ(Sorted(sprite->get_vertices().Get()), Sorted(full->get_vertices().Get())) << i;
        // Only the number of indices is compared, since their values depend on the vertex order
        // that Sorted deliberately ignores.
        EXPECT_EQ(sprite->get_triangles()->GetLength(), full->get_triangles()->GetLength()) << i;
    }
    // A positive pixelsPerUnit is the one kept.
    EXPECT_EQ(Made(ve::Sprite::Create(texture.Get(), rect, pivot, 32.0f))->get_pixelsPerUnit(), 32.0f);
}

// The 8 by 4 texture, the rect starting at x = 2, the off-centre pivot and four different border
// values make swapped axes or sides visible in the results.
TEST_F(SpriteApiTest, GettersReadTheEngineSprite)
{
    const Ref<ve::Texture2D> texture = MakeTexture({"########", "########", "########", "########"});
    const Ref<ve::Sprite> sprite = Made(ve::Sprite::Create(texture.Get(), ve::Rect(2, 0, 4, 4), ve::Vector2(0.25f, 0.5f), 4.0f, 0u,
                                                           ve::SpriteMeshType::FullRect, ve::Vector4(1, 0.5f, 1.5f, 2), false));
    ASSERT_NE(sprite.Get(), nullptr);
    const ve::Rect rect = sprite->get_rect();
    EXPECT_EQ(std::vector<float>({rect.get_x(), rect.get_y(), rect.get_width(), rect.get_height()}), std::vector<float>({2, 0, 4, 4}));
    const ve::Vector4 border = sprite->get_border();
    EXPECT_EQ(std::vector<float>({border.x, border.y, border.z, border.w}), std::vector<float>({1, 0.5f, 1.5f, 2}));
    const ve::Vector2 minSize = ve::SpriteDataUtility::GetMinSize(sprite.Get());
    // Opposite borders add up: left 1 + right 1.5 and bottom 0.5 + top 2 both give 2.5.
    EXPECT_EQ(std::make_pair(minSize.x, minSize.y), std::make_pair(2.5f, 2.5f));
    // The pivot in pixels.
    const ve::Vector2 pivot = sprite->get_pivot();
    // The normalized pivot times the rect size: 0.25 * 4 = 1 and 0.5 * 4 = 2, measured from the
    // rect's corner and not the texture's.
    EXPECT_EQ(std::make_pair(pivot.x, pivot.y), std::make_pair(1.0f, 2.0f));
    EXPECT_EQ(sprite->get_pixelsPerUnit(), 4.0f);
    // Compares shells, not contents: the getter must return the same managed object the sprite was
    // created from.
    EXPECT_EQ(sprite->get_texture().Get(), texture.Get());
    EXPECT_EQ(sprite->get_associatedAlphaSplitTexture().Get(), nullptr);
    EXPECT_FALSE(sprite->get_packed());
    EXPECT_EQ(sprite->get_packingMode(), 0);
    const ve::Bounds bounds = sprite->get_bounds();
    // Four pixels at 4 pixels a unit make a side of 1, hence extents of 0.5. The pivot lies 0.25
    // units from the left edge, which puts the centre at x = 0.25, and halfway up, which leaves y
    // at 0.
    EXPECT_EQ(std::vector<float>({bounds.get_center().x, bounds.get_center().y, bounds.get_extents().x, bounds.get_extents().y}),
              std::vector<float>({0.25f, 0.0f, 0.5f, 0.5f}));
    // 4 pixels a unit: the quad spans (-0.25, -0.5) to (0.75, 0.5).
    EXPECT_EQ(Sorted(sprite->get_vertices().Get()),
              (std::vector<std::pair<float, float>>{{-0.25f, -0.5f}, {-0.25f, 0.5f}, {0.75f, -0.5f}, {0.75f, 0.5f}}));
    // The rect covers x from 2 to 6 of 8 pixels, so u runs from 0.25 to 0.75. It covers the full
    // height, so v runs from 0 to 1.
    EXPECT_EQ(Sorted(sprite->get_uv().Get()),
              (std::vector<std::pair<float, float>>{{0.25f, 0.0f}, {0.25f, 1.0f}, {0.75f, 0.0f}, {0.75f, 1.0f}}));
    const Ref<managed::Array<uint16_t>> triangles = sprite->get_triangles();
    // Two triangles make the quad. The length is asserted because the loop reads six elements, and
    // each index must point at one of the four vertices.
    ASSERT_EQ(triangles->GetLength(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_LT((*triangles)[i], 4) << i;
    // The UI's view: the outer UVs of the rect, the inner ones inside the border.
    const ve::Vector4 outer = ve::SpriteDataUtility::GetOuterUV(sprite.Get());
    // The order is minimum x, minimum y, maximum x, maximum y.
    EXPECT_EQ(std::vector<float>({outer.x, outer.y, outer.z, outer.w}), std::vector<float>({0.25f, 0.0f, 0.75f, 1.0f}));
    const ve::Vector4 inner = ve::SpriteDataUtility::GetInnerUV(sprite.Get());
    // The border moves each side inwards before dividing by the texture size: (2 + 1) / 8 = 0.375,
    // 0.5 / 4 = 0.125, (6 - 1.5) / 8 = 0.5625 and (4 - 2) / 4 = 0.5.
    EXPECT_EQ(std::vector<float>({inner.x, inner.y, inner.z, inner.w}), std::vector<float>({0.375f, 0.125f, 0.5625f, 0.5f}));
    const ve::Vector4 padding = ve::SpriteDataUtility::GetPadding(sprite.Get());
    EXPECT_EQ(std::vector<float>({padding.x, padding.y, padding.z, padding.w}), std::vector<float>({0, 0, 0, 0}));
}

// The zeros appear for just one combination, with the packed bit set and the packing mode bit
// clear. The other three combinations return the rect given to Create.
TEST_F(SpriteApiTest, TextureRectOfATightlyPackedSpriteIsAllZeros)
{
    const Ref<ve::Sprite> sprite = Made(ve::Sprite::Create(OpaqueTexture4x4().Get(), ve::Rect(1, 1, 3, 2), ve::Vector2(0, 0)));
    // A reference into the live sprite, so each case changes the settings in place and the getters
    // must read them anew instead of keeping a copy.
    SpriteRenderData& rd = Native(*sprite).GetRenderData();
    const struct
    {
        uint32_t settings;
        bool packed;
        int32_t packingMode;
        std::vector<float> textureRect;
    } cases[] = {
        {0u, false, 0, {1, 1, 3, 2}},
        {kSpriteSettingPacked, true, 0, {0, 0, 0, 0}},
        {kSpriteSettingPacked | kSpriteSettingPackingMode, true, 1, {1, 1, 3, 2}},
        {kSpriteSettingPackingMode, false, 1, {1, 1, 3, 2}},
    };
    for (const auto& c : cases)
    {
        rd.settingsRaw = c.settings;
        EXPECT_EQ(sprite->get_packed(), c.packed) << c.settings;
        EXPECT_EQ(sprite->get_packingMode(), c.packingMode) << c.settings;
        const ve::Rect r = sprite->get_textureRect();
        EXPECT_EQ(std::vector<float>({r.get_x(), r.get_y(), r.get_width(), r.get_height()}), c.textureRect) << c.settings;
    }
}

// Separates two failures: a null sprite given to the utility class raises with the full message,
// while a shell whose native sprite is gone raises with an empty one.
TEST_F(SpriteApiTest, NullAndDestroyedReceiversRaiseNullReference)
{
    const std::vector<std::pair<const char*, std::function<void(ve::Sprite*)>>> utility = {
        {"GetInnerUV", [](ve::Sprite* s) { ve::SpriteDataUtility::GetInnerUV(s); }},
        {"GetOuterUV", [](ve::Sprite* s) { ve::SpriteDataUtility::GetOuterUV(s); }},
        {"GetPadding", [](ve::Sprite* s) { ve::SpriteDataUtility::GetPadding(s); }},
        {"GetMinSize", [](ve::Sprite* s) { ve::SpriteDataUtility::GetMinSize(s); }},
    };
    // The init capture is needed because a structured binding cannot be captured by name in a
    // lambda before C++20.
    for (const auto& [name, call] : utility)
        EXPECT_EQ(CallAndCatch([&call = call] { call(nullptr); }), "System.NullReferenceException: Object reference not set to an instance of an object.")
            << name;

    const Ref<ve::Sprite> gone = Made(ve::Sprite::Create(OpaqueTexture4x4().Get(), ve::Rect(0, 0, 4, 4), ve::Vector2(0, 0)));
    ve::Object::DestroyImmediate(gone.Get(), false);
    // These take a reference because the shell itself still exists; only its native sprite has
    // been destroyed. The utility functions are listed again to cover that case as well.
    const std::vector<std::pair<const char*, std::function<void(ve::Sprite&)>>> members = {
        {"GetPackingMode", [](ve::Sprite& s) { s.GetPackingMode(); }},
        {"GetPacked", [](ve::Sprite& s) { s.GetPacked(); }},
        {"GetTextureRect", [](ve::Sprite& s) { s.GetTextureRect(); }},
        {"GetInnerUVs", [](ve::Sprite& s) { s.GetInnerUVs(); }},
        {"GetOuterUVs", [](ve::Sprite& s) { s.GetOuterUVs(); }},
        {"GetPadding", [](ve::Sprite& s) { s.GetPadding(); }},
        {"bounds", [](ve::Sprite& s) { s.get_bounds(); }},
        {"rect", [](ve::Sprite& s) { s.get_rect(); }},
        {"border", [](ve::Sprite& s) { s.get_border(); }},
        {"texture", [](ve::Sprite& s) { s.get_texture(); }},
        {"pixelsPerUnit", [](ve::Sprite& s) { s.get_pixelsPerUnit(); }},
        {"associatedAlphaSplitTexture", [](ve::Sprite& s) { s.get_associatedAlphaSplitTexture(); }},
        {"pivot", [](ve::Sprite& s) { s.get_pivot(); }},
        {"packed", [](ve::Sprite& s) { s.get_packed(); }},
        {"packingMode", [](ve::Sprite& s) { s.get_packingMode(); }},
        {"textureRect", [](ve::Sprite& s) { s.get_textureRect(); }},
        {"vertices", [](ve::Sprite& s) { s.get_vertices(); }},
        {"triangles", [](ve::Sprite& s) { s.get_triangles(); }},
        {"uv", [](ve::Sprite& s) { s.get_uv(); }},
        {"GetInnerUV", [](ve::Sprite& s) { ve::SpriteDataUtility::GetInnerUV(&s); }},
        {"GetOuterUV", [](ve::Sprite& s) { ve::SpriteDataUtility::GetOuterUV(&s); }},
        {"GetPadding (utility)", [](ve::Sprite& s) { ve::SpriteDataUtility::GetPadding(&s); }},
        {"GetMinSize", [](ve::Sprite& s) { ve::SpriteDataUtility::GetMinSize(&s); }},
    };
    for (const auto& [name, call] : members)
        EXPECT_EQ(CallAndCatch([&call = call, &gone] { call(*gone); }), kNullReference) << name;

    // An atlas: a destroyed receiver raises, a null or destroyed sprite answers false.
    ::SpriteAtlas& native = AtlasFor("ui", {});
    const Ref<ve::U2D::SpriteAtlas> atlas = managed::Cast<ve::U2D::SpriteAtlas>(ShellOf(&native).Get());
    EXPECT_FALSE(atlas->CanBindTo(nullptr));
    EXPECT_FALSE(atlas->CanBindTo(gone.Get()));
    ve::Object::DestroyImmediate(atlas.Get(), false);
    // A live sprite is passed so that the exception can only come from the destroyed atlas and not
    // from the argument.
    const Ref<ve::Sprite> live = Made(ve::Sprite::Create(OpaqueTexture4x4().Get(), ve::Rect(0, 0, 4, 4), ve::Vector2(0, 0)));
    EXPECT_EQ(CallAndCatch([&] { atlas->CanBindTo(live.Get()); }), kNullReference);
}

// ---- Atlases through managed code ----

struct AtlasEvents
{
    // Requests and registrations go into one list, so a test can check their order as well as
    // their texts.
    std::vector<std::string> seen;
    // Addresses kept only to compare identity between requests; they are not dereferenced.
    std::vector<const void*> callbacks;
    // Must name a loaded atlas before a request arrives while callBack is true, because the
    // handler wraps and casts whatever the id resolves to.
    InstanceID atlasToGive = kInstanceIDNone;
    // When false, the handler notes the request and returns without registering an atlas.
    bool callBack = true;
};
// The handlers are plain functions that cannot capture a test's state, so they share this static
// record. SpriteAtlasApiTest::SetUp resets it before each test.
AtlasEvents& TheAtlasEvents()
{
    static AtlasEvents events;
    return events;
}

void AnswerWithTheAtlas(Ref<managed::String> tag, Ref<AtlasManager::RegisterCallback> registerAtlas)
{
    AtlasEvents& events = TheAtlasEvents();
    // Noted before the early return, so a request is recorded even when it goes unanswered.
    events.seen.push_back(std::string("requested ") + managed::String::ToUTF8(tag.Get()).c_str());
    events.callbacks.push_back(registerAtlas.Get());
    if (!events.callBack)
        return;
    Object* native = InstanceIDToObjectIfLoaded(events.atlasToGive);
    // Registers from inside the request event, so the atlas manager is entered again while its own
    // update is still running.
    registerAtlas->Invoke(managed::Cast<ve::U2D::SpriteAtlas>(GetOrCreateScriptingWrapper(native).Get()));
}

void NoteRegistered(Ref<ve::U2D::SpriteAtlas> atlas)
{
    // Uses the native object's name, not its tag. Tests name the atlas "UI" and tag it "ui" so the
    // two cannot be confused.
    TheAtlasEvents().seen.push_back(std::string("registered ") + GetCachedNativePointer(atlas.Get())->GetName());
}

void ThrowOnRequest(Ref<managed::String>, Ref<AtlasManager::RegisterCallback>)
{
    // The test expects this message in the log, prefixed with the exception's type name.
    managed::RaiseInvalidOperationException("no atlas here");
}

void ThrowOnRegistered(Ref<ve::U2D::SpriteAtlas>)
{
    managed::RaiseInvalidOperationException("listener broke");
}

// Adds event subscriptions to the sprite fixture and keeps the delegates, so that they can be
// unsubscribed at the end.
class SpriteAtlasApiTest : public SpriteApiTest
{
protected:
    void SetUp() override
    {
        SpriteApiTest::SetUp();
        TheAtlasEvents() = AtlasEvents();
    }
    void TearDown() override
    {
        // The events outlive the fixture, so a handler left subscribed would fire in later tests.
        // A test may already have removed one that is still listed here, so a second removal has
        // to do nothing.
        for (const Ref<AtlasManager::AtlasRequestedHandler>& handler : m_Requested)
            AtlasManager::remove_onAtlasRequested(handler.Get());
        for (const Ref<AtlasManager::AtlasRegisteredHandler>& handler : m_Registered)
            AtlasManager::remove_onAtlasRegistered(handler.Get());
        SpriteApiTest::TearDown();
    }
    void OnRequested(void (*handler)(Ref<managed::String>, Ref<AtlasManager::RegisterCallback>))
    {
        // Stored before subscribing, because tests and TearDown pass this delegate to the matching
        // remove call.
        m_Requested.push_back(AtlasManager::AtlasRequestedHandler::Create(handler));
        AtlasManager::add_onAtlasRequested(m_Requested.back().Get());
    }
    void OnRegistered(void (*handler)(Ref<ve::U2D::SpriteAtlas>))
    {
        m_Registered.push_back(AtlasManager::AtlasRegisteredHandler::Create(handler));
        AtlasManager::add_onAtlasRegistered(m_Registered.back().Get());
    }

    std::vector<Ref<AtlasManager::AtlasRequestedHandler>> m_Requested;
    std::vector<Ref<AtlasManager::AtlasRegisteredHandler>> m_Registered;
};

TEST_F(SpriteAtlasApiTest, RequestAtlasAnswersWhetherAnyoneSubscribed)
{
    // With no subscriber the answer is false, which tells the engine that the request was not
    // taken.
    EXPECT_FALSE(InvokeSpriteAtlasRequestAtlas("ui"));
    // A subscriber that never calls back still took the request; every
    // request hands it the one cached register callback.
    TheAtlasEvents().callBack = false;
    OnRequested(&AnswerWithTheAtlas);
    EXPECT_TRUE(InvokeSpriteAtlasRequestAtlas("ui"));
    EXPECT_TRUE(InvokeSpriteAtlasRequestAtlas("icons"));
    EXPECT_EQ(TheAtlasEvents().seen, (std::vector<std::string>{"requested ui", "requested icons"}));
    // Asserted because the next lines index both elements.
    ASSERT_EQ(TheAtlasEvents().callbacks.size(), 2u);
    EXPECT_NE(TheAtlasEvents().callbacks[0], nullptr);
    EXPECT_EQ(TheAtlasEvents().callbacks[0], TheAtlasEvents().callbacks[1]);
    // Removed again: nobody listens.
    AtlasManager::remove_onAtlasRequested(m_Requested.back().Get());
    EXPECT_FALSE(InvokeSpriteAtlasRequestAtlas("ui"));
    EXPECT_EQ(TheAtlasEvents().seen.size(), 2u);
}

// One update drives the whole chain: the request event, the handler's registration, the binding of
// both sprites and the registered event. Two sprites share a tag, yet only one request is seen.
TEST_F(SpriteAtlasApiTest, ASubscriberThatRegistersInsideItsCallbackBindsEveryPendingSprite)
{
    ::Sprite& first = PendingSprite("First", "ui", 5);
    ::Sprite& second = PendingSprite("Second", "ui", 6);
    ::SpriteAtlas& atlas = AtlasFor("ui", {5, 6});
    atlas.SetName("UI");
    TheAtlasEvents().atlasToGive = atlas.GetInstanceID();
    OnRequested(&AnswerWithTheAtlas);
    OnRegistered(&NoteRegistered);

    // Opened before the update so that it captures messages from the whole chain; the expected
    // list is empty.
    LogCapture log;
    GetSpriteAtlasManager().Update();
    EXPECT_EQ(Messages(log), std::vector<std::string>{});
    EXPECT_EQ(TheAtlasEvents().seen, (std::vector<std::string>{"requested ui", "registered UI"}));
    EXPECT_EQ(first.GetSpriteAtlas().Get(), &atlas);
    EXPECT_EQ(second.GetSpriteAtlas().Get(), &atlas);
    // Each x equals the sprite's own local id, so the sprites received separate entries and not
    // one shared rect.
    EXPECT_EQ(first.GetRenderData().textureRect, Rectf(5, 1, 2, 3));
    EXPECT_EQ(second.GetRenderData().textureRect, Rectf(6, 1, 2, 3));
    // Both lists must be empty, or the next update would ask for the same tag again.
    EXPECT_TRUE(GetSpriteAtlasManager().GetPendingSprites().empty());
    EXPECT_TRUE(GetSpriteAtlasManager().GetRequestedTags().empty());
    EXPECT_EQ(GetSpriteAtlasManager().GetRegisteredAtlases().at("ui").size(), 1u);

    // The atlas answers the sprites it serves.
    const Ref<ve::U2D::SpriteAtlas> shell = managed::Cast<ve::U2D::SpriteAtlas>(ShellOf(&atlas).Get());
    EXPECT_TRUE(shell->CanBindTo(managed::Cast<ve::Sprite>(ShellOf(&first).Get()).Get()));

    // Nothing is left to ask for at the next frame.
    GetSpriteAtlasManager().Update();
    // Still the two entries from the first update, so no second request was raised.
    EXPECT_EQ(TheAtlasEvents().seen.size(), 2u);
}

TEST_F(SpriteAtlasApiTest, AThrowingSubscriberIsLoggedAndTheFrameGoesOn)
{
    ::Sprite& sprite = PendingSprite("Hero", "ui", 5);
    ::SpriteAtlas& atlas = AtlasFor("ui", {5});
    atlas.SetName("UI");
    TheAtlasEvents().atlasToGive = atlas.GetInstanceID();

    // A request subscriber that throws: logged with its text, no atlas bound.
    OnRequested(&ThrowOnRequest);
    {
        // Each phase has its own capture in its own scope, so the two expected lists do not mix.
        LogCapture log;
        GetSpriteAtlasManager().Update();
        // The expected text is one string: the exception follows the full stop after "callback"
        // with no space between.
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback."
                                                          "System.InvalidOperationException: no atlas here"});
    }
    EXPECT_EQ(sprite.GetSpriteAtlas().Get(), nullptr);
    AtlasManager::remove_onAtlasRequested(m_Requested.back().Get());
    // Dropped from the list as well, so TearDown does not remove it a second time.
    m_Requested.clear();

    // A registration subscriber that throws: logged, the sprite still bound,
    // the later subscriber not reached, the script's Register returns.
    OnRegistered(&ThrowOnRegistered);
    // The order of subscription matters: the throwing handler runs first and ends the event, so
    // this one must leave no entry in seen.
    OnRegistered(&NoteRegistered);
    {
        LogCapture log;
        // The sprite is still pending after the failed request, so a direct registration can bind
        // it without another update.
        AtlasManager::Register(managed::Cast<ve::U2D::SpriteAtlas>(ShellOf(&atlas).Get()).Get());
        EXPECT_EQ(Messages(log), std::vector<std::string>{"Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback."
                                                          "System.InvalidOperationException: listener broke"});
    }
    // The sprite is bound despite the exception, so a faulty listener cannot undo or prevent the
    // binding.
    EXPECT_EQ(sprite.GetSpriteAtlas().Get(), &atlas);
    EXPECT_EQ(TheAtlasEvents().seen, std::vector<std::string>{});
}

TEST_F(SpriteAtlasApiTest, AnAtlasUnloadedAfterRegistrationIsSkippedAndRemovedAtTheNextUpdate)
{
    ::SpriteAtlas& atlas = AtlasFor("ui", {5});
    AtlasManager::Register(managed::Cast<ve::U2D::SpriteAtlas>(ShellOf(&atlas).Get()).Get());
    // Null registers nothing.
    AtlasManager::Register(nullptr);
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    // One entry after two calls: the atlas counts and the null does not.
    ASSERT_EQ(manager.GetRegisteredAtlases().size(), 1u);

    // Deletes the native atlas without unregistering it, which leaves a stale entry under "ui".
    // The atlas reference must not be used from here on.
    Object::DeleteInstance(&atlas);
    ::Sprite& later = PendingSprite("Later", "ui", 5);
    // The tag is still registered, but its atlas is gone, so the new sprite stays unbound and a
    // lookup finds nothing.
    EXPECT_EQ(later.GetSpriteAtlas().Get(), nullptr);
    EXPECT_EQ(manager.FindAtlasForSprite(later.GetInstanceID()), nullptr);
    EXPECT_TRUE(manager.NeedsCleanup());

    // No atlas is left to hand over, so the handler only records the request.
    TheAtlasEvents().callBack = false;
    OnRequested(&AnswerWithTheAtlas);
    manager.Update();
    EXPECT_FALSE(manager.NeedsCleanup());
    // The tag itself is gone from the map, not just the atlas under it.
    EXPECT_EQ(manager.GetRegisteredAtlases().count("ui"), 0u);
    // The sprite is still waiting, so the same update that drops the stale entry also asks for the
    // tag again.
    EXPECT_EQ(TheAtlasEvents().seen, std::vector<std::string>{"requested ui"});
}
} // namespace
