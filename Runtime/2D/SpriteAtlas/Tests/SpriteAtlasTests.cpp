/*
 * Tests the atlas's storage and the manager's late binding, using sprites and atlases created from
 * code. The manager is shared by the whole process, so the fixture empties it around each test.
 * Lookups and requests are checked through the manager's read-only tables and the warnings it
 * logs, since no managed listener answers here. The last test writes an atlas to bytes, reads it
 * back and compares, and also feeds in data that repeats a key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
class SpriteAtlasTest : public SpriteTest
{
protected:
    void SetUp() override
    {
        SpriteTest::SetUp();
        // A static local, so the converters are registered once per run, however many tests use
        // the fixture.
        static const bool converters = (RegisterDefaultSafeReadConverters(), true);
        (void)converters;
        GetSpriteAtlasManager().Clear();
    }
    void TearDown() override
    {
        // Also turns late binding on again, which one of the tests switches off.
        GetSpriteAtlasManager().Clear();
        SpriteTest::TearDown();
    }

    SpriteAtlas& NewAtlas(const char* tag)
    {
        SpriteAtlas* atlas = CreateObjectFromCode<SpriteAtlas>();
        m_Objects.push_back(atlas);
        atlas->SetTag(tag);
        return *atlas;
    }
    // A sprite with tags, made from code (no late binding at its awake).
    Sprite& NewSprite(const char* name, std::vector<const char*> tags, int64_t localID = 1)
    {
        Sprite* sprite = CreateObjectFromCode<Sprite>();
        m_Objects.push_back(sprite);
        sprite->SetName(name);
        for (const char* tag : tags)
            sprite->GetAtlasTags().push_back(core::string(tag));
        // Sprites made with the default local identifier share one key; tests that look up render
        // data pass distinct values.
        sprite->SetRenderDataKey(SpriteRenderDataKey(GUID(), localID));
        sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
        return *sprite;
    }
    // The object must be in m_Objects, since erasing the end iterator is undefined. It leaves the
    // list before it is deleted, so the list does not keep a dangling pointer.
    void Unload(Object& object)
    {
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &object));
        Object::DeleteInstance(&object);
    }
    // Only the rectangle's x varies, so textureRect.x tells which entry a lookup returned.
    static SpriteAtlasData Packed(float x)
    {
        SpriteAtlasData data;
        data.textureRect = Rectf(x, 1, 2, 3);
        data.textureRectOffset = Vector2f(0.5f, 0.25f);
        data.atlasRectOffset = Vector2f(4, 5);
        data.uvTransform = Vector4f(6, 7, 8, 9);
        data.downscaleMultiplier = 0.5f;
        data.settingsRaw = 0x45;
        return data;
    }
};

// An atlas map as data may hold it: a list of entries, keys repeated.
struct StoredAtlasWithRepeatedKeys
{
    std::vector<std::pair<SpriteRenderDataKey, SpriteAtlasData>> entries;
    static const char* GetTypeString() { return "SpriteAtlas"; }
    // Uses the name and type of the atlas's own map field, so the list can be read into a
    // SpriteAtlas.
    template <class T> void Transfer(T& transfer) { transfer.TransferWithTypeString(entries, "m_RenderDataMap", "map"); }
};

std::vector<uint8_t> WriteObjectBytes(Object& object)
{
    return WriteBinaryWith([&object](StreamBinaryWriter& writer) { object.DispatchTransferWrite(writer); });
}

// The manager's own messages (the first lookup of the scripting classes
// logs the managed methods it misses, when no managed code is loaded).
std::vector<std::string> AtlasMessages(const LogCapture& log)
{
    std::vector<std::string> messages;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. Both of the manager's warnings begin with this word.
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message.rfind("Sprite", 0) == 0)
            messages.push_back(entry.message);
    return messages;
}

// Direct children only, in tree order, so the tests can check the order of fields as well as their
// names.
std::vector<std::string> AtlasChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    return names;
}

TEST_F(SpriteAtlasTest, SeveralAtlasesForASpriteGiveTheLowestIdAndAWarning)
{
    // If ids grow with creation, the lowest belongs to tag b, which is registered last and comes
    // last in the sprite's tags. Taking the first tag or the first registration would then give
    // the wrong atlas.
    SpriteAtlas& first = NewAtlas("b");
    SpriteAtlas& second = NewAtlas("a");
    Sprite& sprite = NewSprite("Hero", {"a", "b"});
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    manager.Register(second.GetInstanceID());
    manager.Register(first.GetInstanceID());
    manager.Register(first.GetInstanceID());
    // Two registrations of the same atlas must leave a single id.
    ASSERT_EQ(1u, manager.GetRegisteredAtlases().at("b").size());
    LogCapture log;
    // Computed rather than assumed, so the test holds whichever way ids are handed out.
    const SpriteAtlas* lower = first.GetInstanceID() < second.GetInstanceID() ? &first : &second;
    EXPECT_EQ(lower, manager.FindAtlasForSprite(sprite.GetInstanceID()));
    // The tags follow the order of the ids, not of the sprite's own list, and a comma follows each
    // one, the last included.
    const std::string tags = lower == &first ? "b,a," : "a,b,";
    EXPECT_EQ(std::vector<std::string>{"Sprite Hero matches more than one atlases (" + tags + "). Default to first atlas."}, AtlasMessages(log));
}

TEST_F(SpriteAtlasTest, RequestsForMissingTagsWaitForTheUpdate)
{
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    Sprite& one = NewSprite("One", {"ui"});
    Sprite& two = NewSprite("Two", {"ui", "icons"});
    EXPECT_EQ(nullptr, manager.FindAtlasForSprite(one.GetInstanceID()));
    EXPECT_EQ(nullptr, manager.FindAtlasForSprite(two.GetInstanceID()));
    // One opens the entry for ui and requests it. Two joins that entry and opens icons, which
    // gives two sprites, one sprite and two requested tags.
    EXPECT_EQ(2u, manager.GetPendingSprites().at("ui").size());
    EXPECT_EQ(1u, manager.GetPendingSprites().at("icons").size());
    EXPECT_EQ(2u, manager.GetRequestedTags().size());
    EXPECT_TRUE(manager.AreRequestsPending());

    // Nobody listens without managed code: the first tag in order is named,
    // later ones are not asked and the list stays.
    LogCapture log;
    manager.Update();
    EXPECT_EQ(std::vector<std::string>{"SpriteAtlasManager.atlasRequested wasn't listened to while icons requested."}, AtlasMessages(log));
    EXPECT_EQ(2u, manager.GetRequestedTags().size());
    EXPECT_FALSE(manager.AreRequestsPending());
    // The tags are still listed but the pending flag is down, so this update sends nothing and the
    // count stays at one.
    manager.Update();
    EXPECT_EQ(1u, AtlasMessages(log).size());

    // Disabled late binding queues nothing.
    manager.Clear();
    // Must follow Clear, which turns late binding back on.
    manager.SetLateBindingEnabled(false);
    manager.QueueAtlasRequest(one.GetInstanceID());
    EXPECT_TRUE(manager.GetPendingSprites().empty());
    EXPECT_FALSE(manager.AreRequestsPending());
}

TEST_F(SpriteAtlasTest, RegisteringBindsThePendingSpritesThatAreStillLoaded)
{
    SpriteAtlasManager& manager = GetSpriteAtlasManager();
    Sprite& kept = NewSprite("Kept", {"ui"}, 5);
    Sprite& gone = NewSprite("Gone", {"ui"}, 6);
    manager.QueueAtlasRequest(kept.GetInstanceID());
    manager.QueueAtlasRequest(gone.GetInstanceID());
    // Its id stays in the pending list, so Register has to cope with an id that no longer
    // resolves.
    Unload(gone);

    SpriteAtlas& atlas = NewAtlas("ui");
    // Local identifier 5 is the one given to Kept, so this entry is found by that sprite's key.
    EXPECT_TRUE(atlas.AddRenderData(SpriteRenderDataKey(GUID(), 5), Packed(10)));
    manager.Register(atlas.GetInstanceID());
    EXPECT_EQ(0u, manager.GetPendingSprites().count("ui"));
    EXPECT_EQ(&atlas, kept.GetSpriteAtlas().Get());
    const SpriteRenderData& rd = kept.GetRenderData();
    // These values come from Packed(10), which shows that the sprite now reports the atlas's data.
    EXPECT_EQ(Rectf(10, 1, 2, 3), rd.textureRect);
    EXPECT_EQ(Vector2f(4, 5), rd.atlasRectOffset);
    EXPECT_EQ(Vector4f(6, 7, 8, 9), rd.uvTransform);
    EXPECT_EQ(0.5f, rd.downscaleMultiplier);
    EXPECT_EQ(0x45u, rd.settingsRaw);
    EXPECT_TRUE(atlas.CanBindTo(&kept));
    EXPECT_FALSE(atlas.CanBindTo(nullptr));

    // Unloaded after registration: skipped, then removed at the update.
    Sprite& later = NewSprite("Later", {"ui"}, 7);
    // The atlas's id is still registered under ui, so the lookup below meets an unloaded atlas,
    // not a missing tag.
    Unload(atlas);
    EXPECT_EQ(nullptr, manager.FindAtlasForSprite(later.GetInstanceID()));
    EXPECT_TRUE(manager.NeedsCleanup());
    LogCapture log;
    // The failed lookup also queued a request for ui, so this update warns as well as cleaning up.
    manager.Update();
    EXPECT_FALSE(manager.NeedsCleanup());
    // The atlas was the only one under ui, so the tag's entry goes with it.
    EXPECT_EQ(0u, manager.GetRegisteredAtlases().count("ui"));
}

TEST_F(SpriteAtlasTest, StoredAtlasRoundTripsAndKeepsTheFirstOfARepeatedKey)
{
    SpriteAtlas& atlas = NewAtlas("ui");
    atlas.SetName("UI");
    atlas.SetIsVariant(true);
    Sprite& sprite = NewSprite("Hero", {"ui"});
    atlas.AddPackedSprite(&sprite, "Hero");
    GUID guid;
    guid.data[1] = 0xABCD;
    // Local identifiers 0, 1000, 2000 and 3000 give four entries. The insert after the loop
    // repeats 0, so it is refused and the size stays at four.
    for (int64_t i = 0; i < 4; ++i)
        EXPECT_TRUE(atlas.AddRenderData(SpriteRenderDataKey(guid, i * 1000), Packed(static_cast<float>(i))));
    EXPECT_FALSE(atlas.AddRenderData(SpriteRenderDataKey(guid, 0), Packed(99)));
    EXPECT_EQ(4u, atlas.GetRenderDataMap().size());

    TypeTree tree;
    GenerateTypeTree(atlas, tree, kNoTransferFlags);
    const TypeTreeIterator root = tree.Root();
    // The order must match the calls in SpriteAtlas::Transfer, with the base class's name first.
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_PackedSprites", "m_PackedSpriteNamesToIndex", "m_RenderDataMap", "m_Tag", "m_IsVariant"}),
              AtlasChildNames(root));
    EXPECT_STREQ("map", root.FindByPath("m_RenderDataMap").Type());
    EXPECT_STREQ("GUID", root.FindByPath("m_RenderDataMap.Array.data.first.first").Type());
    EXPECT_STREQ("SInt64", root.FindByPath("m_RenderDataMap.Array.data.first.second").Type());
    const TypeTreeIterator data = root.FindByPath("m_RenderDataMap.Array.data.second");
    EXPECT_STREQ("SpriteAtlasData", data.Type());
    EXPECT_EQ((std::vector<std::string>{"texture", "alphaTexture", "textureRect", "textureRectOffset", "atlasRectOffset", "uvTransform",
                                        "downscaleMultiplier", "settingsRaw"}),
              AtlasChildNames(data));
    // Masked to one bit, so other flags on the field do not matter.
    EXPECT_EQ(kTransferUsingFlowMappingStyle, data.FindByPath("atlasRectOffset").MetaFlags() & kTransferUsingFlowMappingStyle);
    // Transfer calls Align right after each of these three fields, and the flag shows on the field
    // before the call.
    for (const char* aligned : {"m_PackedSprites", "m_PackedSpriteNamesToIndex", "m_IsVariant"})
        EXPECT_EQ(kAlignBytesFlag, root.FindByPath(aligned).MetaFlags() & kAlignBytesFlag) << aligned;

    const std::vector<uint8_t> bytes = WriteObjectBytes(atlas);
    SpriteAtlas& read = NewAtlas("");
    {
        BytesCache cache(bytes);
        StreamBinaryReader reader(kNoTransferFlags);
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        read.DispatchTransferRead(reader);
        // The reader must stop exactly at the end, which catches a field read with the wrong size
        // or left out.
        EXPECT_EQ(bytes.size(), reader.GetCachedReader().End());
    }
    // Writing the copy again and comparing bytes covers all the stored fields at once, the map's
    // entries included.
    EXPECT_EQ(bytes, WriteObjectBytes(read));
    EXPECT_STREQ("ui", read.GetTag().c_str());
    EXPECT_TRUE(read.IsVariant());
    ASSERT_EQ(1u, read.GetPackedSprites().size());
    // The stored reference must resolve to the same live sprite, not to a copy of it.
    EXPECT_EQ(&sprite, read.GetPackedSprites()[0].Get());

    // Data holding a key twice (the writer's map cannot): the first stays.
    StoredAtlasWithRepeatedKeys stored;
    // Key 1 appears with x of 1 and then 2, and key 2 once, so two entries remain and key 1 must
    // still hold 1.
    stored.entries = {{SpriteRenderDataKey(guid, 1), Packed(1)}, {SpriteRenderDataKey(guid, 1), Packed(2)}, {SpriteRenderDataKey(guid, 2), Packed(3)}};
    SpriteAtlas& repeated = NewAtlas("");
    SafeReadInto(stored, repeated);
    ASSERT_EQ(2u, repeated.GetRenderDataMap().size());
    EXPECT_EQ(1.0f, repeated.GetRenderDataMap().Find(SpriteRenderDataKey(guid, 1))->value.textureRect.x);
}
} // namespace
