/*
 * The tests feed hand-filled awake queues to the scene load and unload callbacks and check what
 * becomes of the active settings and the renderers' lightmap indices. A first scene is loaded
 * single and its settings become the active ones; later scenes are loaded additively, so their
 * lightmaps and systems are appended and their renderers' indices move up by what was there
 * before. Unloading a scene closes the gap and moves the later scenes' indices back. The remaining
 * tests call the parts directly: the index shift, the lookups of the mapping and the scale and
 * offset of a renderer's realtime lightmap.
 */
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"
#include "Runtime/GI/LightmapSceneCallbacks.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GI/Tests/LightmapSettingsTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"

namespace
{
// Load modes as the callback takes them. With kSingle the scene gets ranges over what the active
// settings already hold; with kAdditive its data is appended to them.
constexpr int kSingle = 0;
constexpr int kAdditive = 1;

// Scenes made by hand: each one's lightmap settings and renderers in an
// awake queue, as a scene load hands them to the callbacks.
class LightmapSceneCallbacksTest : public LightmapSettingsTest
{
protected:
    // Settings with the lightmap count and atlas count (one system per
    // atlas, one renderer per system, one probe set).
    LightmapSettings* MakeSettings(int lightmaps, int atlases)
    {
        // The qualified name is needed because the overload with two parameters hides the base
        // class's. The base one also records the object for deletion in TearDown.
        LightmapSettings* made = LightmapSettingsTest::MakeSettings();
        dynamic_array<LightmapData> sets;
        sets.resize_initialized(lightmaps);
        made->SetLightmaps(sets);
        EnlightenSceneMapping& mapping = made->GetEnlightenSceneMapping();
        for (int i = 0; i < atlases; ++i)
        {
            EnlightenSystemInformation system;
            // System i owns renderer i and atlas i, so after an append a wrong offset in one of
            // the tables shows up as a mismatch with the others.
            system.rendererIndex = static_cast<uint32_t>(i);
            system.rendererSize = 1;
            system.atlasIndex = i;
            // Gives every system its own hash, which the lookup tests use: system 1 is found by
            // Hash128(101, 1).
            system.inputSystemHash = Hash128(static_cast<uint64_t>(100 + i), 1);
            mapping.GetSystems().push_back(system);
            EnlightenSystemAtlasInformation atlas;
            atlas.firstSystemId = i;
            mapping.GetSystemAtlases().push_back(atlas);
            EnlightenRendererInformation renderer;
            renderer.systemId = i;
            mapping.GetRenderers().push_back(renderer);
        }
        // Without atlases the mapping stays entirely empty, which lets MakeSettings(0, 0) stand
        // for a scene that has no lighting.
        if (atlases > 0)
            mapping.GetProbesets().push_back(Hash128(7, 7));
        // Has to follow the filling of the tables, as the lookup is built from them. A test that
        // changes the renderers afterwards must call it again.
        mapping.BuildRendererLookup();
        return made;
    }
    // Both indices count within the renderer's own scene, as they do before a load callback has
    // shifted them.
    TestSceneRenderer& MakeLitRenderer(uint16_t baked, uint16_t realtime)
    {
        TestSceneRenderer& renderer = MakeRenderer();
        renderer.GetRendererData().lightmapIndex = baked;
        renderer.GetRendererData().dynamicLightmapIndex = realtime;
        return renderer;
    }
    static uint16_t Baked(const Renderer& renderer) { return renderer.GetRendererData().lightmapIndex; }
    static uint16_t Realtime(const Renderer& renderer) { return renderer.GetRendererData().dynamicLightmapIndex; }

    // The first scene, loaded single: its settings become the active ones.
    LightmapSettings* LoadFirst(SceneHandle scene, int lightmaps, int atlases)
    {
        LightmapSettings* first = MakeSettings(lightmaps, atlases);
        // The slot is filled before the callback runs, since the callback works on the active
        // settings, which here are also the queued ones.
        SetManagerInSlot(kLightmapSettingsSlot, first);
        AwakeQueue queue;
        queue.Add(*first);
        OnSceneLoadedLightmaps(scene, queue, kSingle);
        return first;
    }
    // The slot is left alone, so the returned settings are the appended scene's and not the active
    // ones. The callback can shift the listed renderers because they are in the queue.
    LightmapSettings* LoadAdditive(SceneHandle scene, int lightmaps, int atlases, std::initializer_list<Renderer*> renderers)
    {
        LightmapSettings* loaded = MakeSettings(lightmaps, atlases);
        AwakeQueue queue;
        queue.Add(*loaded);
        for (Renderer* renderer : renderers)
            queue.Add(*renderer);
        OnSceneLoadedLightmaps(scene, queue, kAdditive);
        return loaded;
    }
};
} // namespace

TEST_F(LightmapSceneCallbacksTest, AnAdditiveSceneIsAppendedPastTheLoadedOnes)
{
    LightmapSettings* active = LoadFirst(1, 2, 1);
    ASSERT_EQ(active->GetLightmapRanges().size(), 1u);
    EXPECT_EQ(active->GetLightmapRanges()[0].countA, 2);
    ASSERT_EQ(active->GetEnlightenSceneMapping().GetSceneRanges().size(), 1u);

    TestSceneRenderer& lit = MakeLitRenderer(0, 1);
    // 0xFFFF and 0xFFFE are special values, not positions in a list. The limit of 65533 lightmaps
    // keeps real baked indices at 65532 or below, clear of both.
    TestSceneRenderer& unlit = MakeLitRenderer(0xFFFF, 0xFFFE);
    // Declared outside the block so that the log capture covers the load alone.
    LightmapSettings* loaded;
    {
        LogCapture log;
        loaded = LoadAdditive(2, 3, 2, {&lit, &unlit});
        EXPECT_TRUE(log.Messages().empty());
    }
    // The first scene held 2 lightmaps and 1 atlas, so the baked index becomes 0 + 2 = 2 and the
    // realtime one 1 + 1 = 2. The special values of the other renderer stay.
    EXPECT_EQ(Baked(lit), 2);
    EXPECT_EQ(Realtime(lit), 2);
    EXPECT_EQ(Baked(unlit), 0xFFFF);
    EXPECT_EQ(Realtime(unlit), 0xFFFE);

    EXPECT_EQ(active->GetLightmaps().size(), 5u);
    EXPECT_EQ(active->GetSceneData().bakedTextureIDs.size(), 5u);
    ASSERT_EQ(active->GetLightmapRanges().size(), 2u);
    EXPECT_EQ(active->GetLightmapRanges()[1].firstA, 2);
    const EnlightenSceneMapping& mapping = active->GetEnlightenSceneMapping();
    ASSERT_EQ(mapping.GetSystems().size(), 3u);
    // Entries 1 and 2 are the loaded scene's systems. Their own atlas indices 0 and 1 move up by
    // the one atlas already there, and their renderer indices likewise.
    EXPECT_EQ(mapping.GetSystems()[1].atlasIndex, 1);
    EXPECT_EQ(mapping.GetSystems()[2].atlasIndex, 2);
    EXPECT_EQ(mapping.GetSystems()[2].rendererIndex, 2u);
    ASSERT_EQ(mapping.GetSceneRanges().size(), 2u);
    EXPECT_EQ(mapping.GetSceneRanges()[1].scene, 2);
    // In the mapping's ranges firstA counts systems, not lightmaps: one system came before this
    // scene.
    EXPECT_EQ(mapping.GetSceneRanges()[1].firstA, 1);
    // The loaded mapping had no range: it was given one covering it.
    ASSERT_EQ(loaded->GetEnlightenSceneMapping().GetSceneRanges().size(), 1u);
    EXPECT_EQ(loaded->GetEnlightenSceneMapping().GetSceneRanges()[0].countA, 2);
    // The append also refreshed what the render loops read, so it covers both scenes.
    EXPECT_EQ(GetLightmapRenderData().staticLightmaps.size(), 5u);
}

TEST_F(LightmapSceneCallbacksTest, UnloadingMovesTheLaterScenesBack)
{
    LightmapSettings* active = LoadFirst(1, 2, 1);
    TestSceneRenderer& second = MakeLitRenderer(0, 0);
    TestSceneRenderer& third = MakeLitRenderer(0, 1);
    // The lightmaps are now laid out as 0 to 1, 2 to 4 and 5 for scenes 1, 2 and 3, and the
    // atlases as 0, 1 and 2 to 3.
    LoadAdditive(2, 3, 1, {&second});
    LoadAdditive(3, 1, 2, {&third});
    EXPECT_EQ(Baked(second), 2);
    EXPECT_EQ(Baked(third), 5);
    EXPECT_EQ(Realtime(third), 3);

    // Only the scene handle is passed, so the callback has to find the renderers of later scenes
    // itself.
    OnSceneUnloadedLightmaps(2);
    // Scene 2 took away 3 lightmaps and 1 atlas: 5 - 3 = 2 for the baked index and 3 - 1 = 2 for
    // the realtime one.
    EXPECT_EQ(Baked(third), 2);
    EXPECT_EQ(Realtime(third), 2);
    EXPECT_EQ(active->GetLightmaps().size(), 3u);
    EXPECT_EQ(active->GetEnlightenSceneMapping().GetSystemAtlases().size(), 3u);

    // The last scene's range: nothing behind it moves.
    OnSceneUnloadedLightmaps(3);
    EXPECT_EQ(Baked(third), 2);
    EXPECT_EQ(Realtime(third), 2);
    EXPECT_EQ(active->GetLightmaps().size(), 2u);
    // A scene without ranges changes nothing.
    OnSceneUnloadedLightmaps(42);
    EXPECT_EQ(active->GetLightmaps().size(), 2u);
}

TEST_F(LightmapSceneCallbacksTest, ADifferentLightmapsModeKeepsTheCurrentOne)
{
    LightmapSettings* active = LoadFirst(1, 1, 0);
    LightmapSettings* loaded = MakeSettings(1, 0);
    // The queue is filled by hand because the mode must be changed between making the settings and
    // loading them, which LoadAdditive leaves no room for.
    loaded->SetLightmapsMode(0);
    AwakeQueue queue;
    queue.Add(*loaded);
    // Starts after the first load, so the message counted below comes from the additive one.
    LogCapture log;
    OnSceneLoadedLightmaps(2, queue, kAdditive);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "The loaded level has a different lightmaps mode than the current one. Current: Directional. Loaded: "
                                 "Non-Directional. Will use: Directional.");
    EXPECT_EQ(active->GetLightmapsMode(), 1);
    // The differing mode does not stop the load: the lightmap is still appended, 1 + 1 = 2.
    EXPECT_EQ(active->GetLightmaps().size(), 2u);
}

TEST_F(LightmapSceneCallbacksTest, AScenesWithoutLightingOrOwnSettingsChangeNothing)
{
    LightmapSettings* active = LoadFirst(1, 2, 1);
    TestSceneRenderer& renderer = MakeLitRenderer(0, 0);
    // These settings hold no lightmaps and no systems, so there is nothing for the renderer's
    // index to refer to and it is not moved by the 2 lightmaps already loaded.
    LoadAdditive(2, 0, 0, {&renderer});
    AwakeQueue withoutSettings;
    // This queue has a renderer but no lightmap settings, which the callback has to accept.
    withoutSettings.Add(renderer);
    OnSceneLoadedLightmaps(3, withoutSettings, kAdditive);
    EXPECT_EQ(Baked(renderer), 0);
    EXPECT_EQ(active->GetLightmaps().size(), 2u);
    EXPECT_EQ(active->GetLightmapRanges().size(), 1u);
}

TEST_F(LightmapSceneCallbacksTest, ShiftsSkipTheSpecialIndicesAndTheEmptyShift)
{
    TestSceneRenderer& a = MakeLitRenderer(3, 0xFFFE);
    TestSceneRenderer& b = MakeLitRenderer(1, 4);
    TestSceneRenderer& c = MakeLitRenderer(0xFFFF, 0xFFFF);
    // Built in a lambda called on the spot so that the finished list can be const.
    const dynamic_array<Object*> renderers = [&]
    {
        dynamic_array<Object*> list;
        list.push_back(&a);
        list.push_back(&b);
        list.push_back(&c);
        return list;
    }();
    OffsetRendererLightmapIndices(renderers, kEmptyLightmapIndexShift, kEmptyLightmapIndexShift);
    EXPECT_EQ(Baked(a), 3);
    EXPECT_EQ(Realtime(b), 4);

    // The first value is the index the shift starts at, the second the amount. Baked 3 becomes 1
    // while 1 lies below 2 and stays; realtime 4 becomes 14.
    OffsetRendererLightmapIndices(renderers, MakeLightmapIndexShift(2, -2), MakeLightmapIndexShift(0, 10));
    EXPECT_EQ(Baked(a), 1);
    EXPECT_EQ(Baked(b), 1);
    EXPECT_EQ(Baked(c), 0xFFFF);
    // Adding 10 to 0xFFFE would wrap round in 16 bits to 8, a plausible index, so special values
    // must be skipped before the sum.
    EXPECT_EQ(Realtime(a), 0xFFFE);
    EXPECT_EQ(Realtime(b), 14);
    EXPECT_EQ(Realtime(c), 0xFFFF);
}

TEST_F(LightmapSceneCallbacksTest, LookupsAnswerNothingOutsideTheirRanges)
{
    LightmapSettings* settings = MakeSettings(0, 2);
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    EXPECT_EQ(mapping.FindRenderer(12345), nullptr);
    // The mapping has systems 0 and 1, so -1 and 2 are the nearest indices outside on either side.
    EXPECT_EQ(mapping.GetFirstRendererOfSystem(-1), nullptr);
    EXPECT_EQ(mapping.GetFirstRendererOfSystem(2), nullptr);
    EXPECT_EQ(mapping.GetRendererCountOfSystem(2), 0u);
    EXPECT_EQ(mapping.GetRendererCountOfSystem(1), 1u);
    // An unknown renderer gives a default hash, so callers must compare with Hash128() to notice
    // the miss.
    EXPECT_EQ(mapping.GetInputSystemHashOfRenderer(12345), Hash128());
    EXPECT_EQ(mapping.FindSystemIndexByInputHash(Hash128(101, 1)), 1);
    EXPECT_EQ(mapping.FindSystemIndexByInputHash(Hash128(5, 5)), -1);
    EXPECT_EQ(mapping.FindSystemByInputHash(Hash128(5, 5)), nullptr);
    // The lookups return pointers into the mapping's own tables, not copies, so they hold only
    // while those tables are not resized.
    EXPECT_EQ(mapping.FindSystemByInputHash(Hash128(101, 1)), &mapping.GetSystems()[1]);
    EXPECT_EQ(mapping.FindAtlasByInputHash(Hash128(101, 1)), &mapping.GetSystemAtlases()[1]);
    EnlightenSystemInformation outside;
    // A record made outside the mapping: its atlas index 9 is checked against the 2 atlases there
    // are.
    outside.atlasIndex = 9;
    EXPECT_EQ(mapping.GetAtlasOfSystem(outside), nullptr);
    int32_t first = -1, x = 0, y = 0;
    // No terrain chunks were added, so both terrain lookups fail, even for a hash that belongs to
    // a system.
    EXPECT_FALSE(mapping.GetTerrainChunkCounts(Hash128(100, 1), x, y));
    EXPECT_FALSE(mapping.FindTerrainChunks(12345, first, &x, nullptr));
    dynamic_array<Hash128> hashes;
    mapping.GetProbesetHashes(hashes);
    EXPECT_EQ(hashes.size(), 1u);
}

TEST_F(LightmapSceneCallbacksTest, TerrainChunksAreFoundByTheirFirstSystemsRenderer)
{
    TestSceneRenderer& terrain = MakeRenderer();
    LightmapSettings* settings = MakeSettings(0, 4);
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    // Renderer 1 belongs to system 1, the chunks' first system, and that is the link through which
    // the terrain is found.
    mapping.GetRenderers()[1].renderer = &terrain;
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = 1;
    chunks.numChunksInX = 3;
    chunks.numChunksInY = 1;
    mapping.GetTerrainChunks().push_back(chunks);
    // MakeSettings built the lookup before the renderer was assigned, so it has to be rebuilt for
    // the terrain's ID to be found.
    mapping.BuildRendererLookup();
    // y starts at -5 to show that it stays untouched when null is passed in place of its pointer.
    int32_t first = -1, x = 0, y = -5;
    ASSERT_TRUE(mapping.FindTerrainChunks(terrain.GetInstanceID(), first, &x, nullptr));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -5);
    ASSERT_TRUE(mapping.GetTerrainChunkCounts(Hash128(101, 1), x, y));
    EXPECT_EQ(y, 1);
}

TEST_F(LightmapSceneCallbacksTest, DynamicScaleOffsetIsRelativeToTheRenderersOwn)
{
    TestSceneRenderer& renderer = MakeRenderer();
    EnlightenRendererInformation record;
    record.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.5f, 0.75f);
    // While the renderer's own scale and offset are at their default, the record's value comes
    // back unchanged.
    EXPECT_EQ(GetRendererDynamicLightmapST(renderer, record), record.dynamicLightmapSTInSystem);
    renderer.GetRendererData().dynamicLightmapST = Vector4f(2.0f, 0.5f, 0.1f, 0.2f);
    const Vector4f st = GetRendererDynamicLightmapST(renderer, record);
    // The scale is divided by the renderer's, 0.5 / 2 = 0.25 and 0.25 / 0.5 = 0.5. The offset
    // loses the renderer's offset times the new scale, 0.5 - 0.1 * 0.25 = 0.475. Applying the
    // renderer's values first and these second therefore gives the record's mapping again.
    EXPECT_FLOAT_EQ(st.x, 0.25f);
    EXPECT_FLOAT_EQ(st.y, 0.5f);
    EXPECT_FLOAT_EQ(st.z, 0.5f - 0.1f * 0.25f);
    EXPECT_FLOAT_EQ(st.w, 0.75f - 0.2f * 0.5f);
}
