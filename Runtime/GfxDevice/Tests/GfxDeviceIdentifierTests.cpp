#include <gtest/gtest.h>

#include <set>

#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureIDPool.h"
#include "Runtime/Logging/Tests/LogCapture.h"

TEST(TextureIDPool, HandsOutIdsFrom11AndIgnoresId0)
{
    TextureIDPool pool;
    EXPECT_EQ(11u, pool.Create().m_ID);
    EXPECT_EQ(12u, pool.Create().m_ID);
    pool.Free(TextureID(0));
    EXPECT_EQ(13u, pool.Create().m_ID);
}

TEST(TextureIDPool, ReusesAReleasedIdOnlyOnceMoreThan1024Wait)
{
    TextureIDPool pool;
    std::vector<TextureID> ids;
    for (int i = 0; i < 1026; ++i)
        ids.push_back(pool.Create());
    // 1,024 released ids waiting: a new id is taken.
    for (int i = 0; i < 1024; ++i)
        pool.Free(ids[i]);
    EXPECT_EQ(11u + 1026u, pool.Create().m_ID);
    // 1,025 waiting: the oldest comes back, then the next oldest needs another.
    pool.Free(ids[1024]);
    EXPECT_EQ(ids[0], pool.Create());
    EXPECT_EQ(11u + 1027u, pool.Create().m_ID);
    pool.Free(ids[1025]);
    EXPECT_EQ(ids[1], pool.Create());
}

TEST(TextureIDPool, DeviceIdsComeFromTheProcessPoolAndTrackedOnesAreKept)
{
    NullGfxDevice device;
    const TextureID first = device.CreateTextureID();
    EXPECT_GE(first.m_ID, 11u);
    const TextureID tracked = device.CreateTrackedTextureID();
    EXPECT_NE(first, tracked);
    ASSERT_EQ(1u, device.GetTrackedTextureIDs().size());
    EXPECT_EQ(tracked, device.GetTrackedTextureIDs()[0]);
    device.FreeTextureID(first);
}

TEST(GfxDeviceIdentifiers, ComputeBufferIdsCountUp)
{
    NullGfxDevice device;
    const ComputeBufferID a = device.NextComputeBufferID();
    const ComputeBufferID b = device.NextComputeBufferID();
    EXPECT_EQ(a.m_ID + 1, b.m_ID);
    EXPECT_TRUE(a.IsValid());
}

TEST(GfxResourceIDMap, StoresTheLastIdAndRefusesTheNext)
{
    LogCapture capture;
    GfxResourceIDMap map;
    int object = 0;
    map.UpdateResource(0xFFFFF, &object);
    EXPECT_EQ(&object, map.GetResource(0xFFFFF));
    EXPECT_TRUE(map.HasPage(1023));
    EXPECT_EQ(nullptr, map.GetResource(0xFFFFE));

    map.UpdateResource(0x100000, &object);
    EXPECT_EQ(nullptr, map.GetResource(0x100000));
    EXPECT_TRUE(capture.Contains("Resource ID out of range in UpdateResource: 1048576 (max is 1048575)"));

    EXPECT_EQ(&object, map.GetResourceReportingRange(0xFFFFF));
    EXPECT_EQ(nullptr, map.GetResourceReportingRange(0x100000));
    EXPECT_TRUE(capture.Contains("Resource ID out of range in GetResource: 1048576 (max is 1048575)"));
}

TEST(GfxResourceIDMap, ClearingInAMissingPageMakesThePageAndReleaseFreesAll)
{
    GfxResourceIDMap map;
    EXPECT_FALSE(map.HasPage(3));
    map.UpdateResource(3 * 1024 + 5, nullptr);
    EXPECT_TRUE(map.HasPage(3));
    EXPECT_EQ(nullptr, map.GetResource(3 * 1024 + 5));
    map.ReleasePages();
    EXPECT_FALSE(map.HasPage(3));
}

TEST(GfxResourceIDMap, NativeTexturesRegisterInTheTextureMap)
{
    NullGfxDevice device;
    int native = 0;
    const TextureID id = device.CreateTextureID();
    device.RegisterNativeTexture(id, &native, static_cast<TextureDimension>(2));
    EXPECT_EQ(&native, GetTextureResourceMap().GetResource(id.m_ID));
    device.UnregisterNativeTexture(id);
    EXPECT_EQ(nullptr, GetTextureResourceMap().GetResource(id.m_ID));
    device.FreeTextureID(id);
}
