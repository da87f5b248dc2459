/*
 * Tests the shadow maps a camera caches for its lights, against a real render-buffer pool. Two
 * signs show whether a texture went back: a returned texture is handed out again for an equal
 * request while the pool's created count stands still, and a texture still held makes the next
 * request create another. The fixture makes the pool after the base set-up and destroys it before
 * the base tear-down. Textures still handed out at the end of a test are released by hand.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/Light/ShadowCache.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"

namespace
{
// Cameras with the render-buffer pool the cached shadow maps come from.
class CameraShadowCacheTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        CreateRenderBufferManager();
    }
    void TearDown() override
    {
        DestroyRenderBufferManager();
        CameraTest::TearDown();
    }
    // Asks for the same size and formats on each call, so a texture given back in one step matches
    // the next request. The reuse checks rest on that.
    RenderTexture* TempShadowMap() { return GetRenderBufferManager()->GetTempTexture(256, 256, 2, 0, 0, 0, 1, 0); }
};

// Fills one slot in each array field, at a different index, with numbers that follow from value:
// 1.5 gives a split distance of 3.0, a fourth sphere component of 1.5 and a matrix element of 1.5.
// A field lost on the way into the cache then shows up in a comparison.
ShadowCacheEntry MakeShadowCacheEntry(RenderTexture* texture, float value, int32_t intValue)
{
    ShadowCacheEntry entry;
    entry.shadowMap = texture;
    entry.value = value;
    entry.intValue = intValue;
    entry.splitDistances[2] = value * 2.0f;
    entry.cullingSpheres[1] = Vector4f(1.0f, 2.0f, 3.0f, value);
    entry.shadowMatrices[3].Get(0, 3) = value;
    return entry;
}
} // namespace

TEST_F(CameraShadowCacheTest, EachCameraMakesItsOwnEmptyCache)
{
    Camera& first = MakeCamera("First");
    Camera& second = MakeCamera("Second");
    // Fatal checks, because the last line of the test dereferences the pointer.
    ASSERT_NE(first.GetShadowCache(), nullptr);
    ASSERT_NE(second.GetShadowCache(), nullptr);
    EXPECT_NE(first.GetShadowCache(), second.GetShadowCache());
    EXPECT_TRUE(first.GetShadowCache()->entries.empty());
}

TEST_F(CameraShadowCacheTest, TheFirstOfTwoInsertsStaysAndFindAnswersIt)
{
    ShadowCache& cache = *MakeCamera().GetShadowCache();
    const auto [stored, inserted] = cache.Insert(7, MakeShadowCacheEntry(nullptr, 1.5f, 3));
    EXPECT_TRUE(inserted);
    // The second insert carries 9.0 and 4 under the same key. The reads of 1.5 and 3 further down
    // show that it overwrote nothing.
    const auto [again, insertedAgain] = cache.Insert(7, MakeShadowCacheEntry(nullptr, 9.0f, 4));
    EXPECT_FALSE(insertedAgain);
    EXPECT_EQ(stored, again);
    EXPECT_EQ(1u, cache.entries.size());

    const ShadowCacheEntry* found = cache.Find(7);
    ASSERT_EQ(found, stored);
    EXPECT_EQ(1.5f, found->value);
    EXPECT_EQ(3, found->intValue);
    EXPECT_EQ(3.0f, found->splitDistances[2]);
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 3.0f, 1.5f), found->cullingSpheres[1]);
    EXPECT_EQ(1.5f, found->shadowMatrices[3].Get(0, 3));
    EXPECT_EQ(nullptr, cache.Find(8));

    // The forward loop's look-up goes by the record's owner.
    LightRenderData* record = LightRenderData::Create(kMemDefault);
    // Key 7 is in the cache and key 8 is not, so changing only the owner turns a hit into a miss.
    record->ownerInstanceID = 7;
    VisibleLight light;
    light.lightData = record;
    EXPECT_EQ(static_cast<const void*>(found), FindCachedShadowMap(&cache, light));
    record->ownerInstanceID = 8;
    EXPECT_EQ(nullptr, FindCachedShadowMap(&cache, light));
    EXPECT_EQ(nullptr, FindCachedShadowMap(nullptr, light));
    // Comes after the last look-up, which still reaches the owner through light.lightData.
    record->Release();
}

TEST_F(CameraShadowCacheTest, ClearReturnsEachTextureOnceAndEmptiesTheCache)
{
    ShadowCache& cache = *MakeCamera().GetShadowCache();
    RenderBufferManager& pool = *GetRenderBufferManager();
    RenderTexture* a = TempShadowMap();
    RenderTexture* b = TempShadowMap();
    ASSERT_TRUE(a != nullptr && b != nullptr && a != b);
    cache.Insert(1, MakeShadowCacheEntry(a, 1.0f, 0));
    cache.Insert(2, MakeShadowCacheEntry(b, 2.0f, 0));
    // Refused: the first stays, so b goes back only once.
    cache.Insert(2, MakeShadowCacheEntry(a, 3.0f, 0));
    // An entry without a texture must pass through Clear as well.
    cache.Insert(3, MakeShadowCacheEntry(nullptr, 4.0f, 0));
    const uint32_t created = pool.GetCreatedCount();

    cache.Clear();
    EXPECT_TRUE(cache.entries.empty());
    // Both are free again: two requests take them back, a third makes one.
    RenderTexture* first = TempShadowMap();
    RenderTexture* second = TempShadowMap();
    EXPECT_TRUE((first == a && second == b) || (first == b && second == a));
    EXPECT_EQ(created, pool.GetCreatedCount());
    RenderTexture* third = TempShadowMap();
    EXPECT_EQ(created + 1, pool.GetCreatedCount());
    // The cache is already empty here, so the three textures taken since the first Clear are still
    // the test's to release.
    cache.Clear();
    for (RenderTexture* texture : {first, second, third})
        pool.ReleaseTempBuffer(texture);
}

TEST_F(CameraShadowCacheTest, DestroyingTheCameraLeavesTheCachedTextureHandedOut)
{
    Camera& camera = MakeCamera();
    RenderTexture* texture = TempShadowMap();
    camera.GetShadowCache()->Insert(1, MakeShadowCacheEntry(texture, 1.0f, 0));
    const uint32_t created = GetRenderBufferManager()->GetCreatedCount();
    DestroyObjectChecked(&camera.GetGameObject());
    // The list would otherwise keep a pointer to the object just destroyed.
    m_GameObjects.clear();
    // Still handed out: a new request makes another texture.
    RenderTexture* other = TempShadowMap();
    EXPECT_NE(other, texture);
    EXPECT_EQ(created + 1, GetRenderBufferManager()->GetCreatedCount());
    GetRenderBufferManager()->ReleaseTempBuffer(other);
    GetRenderBufferManager()->ReleaseTempBuffer(texture);
}

TEST_F(CameraShadowCacheTest, ARenderEndsWithTheCacheEmptyAndItsMapBackInThePool)
{
    Camera& camera = MakeCamera();
    RenderTexture* texture = TempShadowMap();
    camera.GetShadowCache()->Insert(1, MakeShadowCacheEntry(texture, 1.0f, 0));
    CullResults results;
    results.isCulled = 1;
    camera.Render(results, 0, nullptr);
    // The test never calls Clear itself, so the render alone has to have emptied the cache.
    EXPECT_TRUE(camera.GetShadowCache()->entries.empty());
    // Back in the pool: the next request of its kind takes it again.
    const uint32_t created = GetRenderBufferManager()->GetCreatedCount();
    RenderTexture* again = TempShadowMap();
    EXPECT_EQ(again, texture);
    EXPECT_EQ(created, GetRenderBufferManager()->GetCreatedCount());
    GetRenderBufferManager()->ReleaseTempBuffer(again);
}
