/*
 * Tests the pool that lends temporary render textures and graphics buffers, against a device that
 * records its calls. The tests follow one cycle: request, release, then either reuse by a matching
 * request or destruction by GarbageCollect once too many frames have passed. Object identity,
 * instance ids, the pool's key counts and the recorded device calls show which way an item went.
 * The last tests cover the global pool and its links to the player services and to temporary
 * geometry buffers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTextureCameraServices.h"
#include "Runtime/Graphics/RenderTexture/Tests/RenderTextureTestSupport.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/PlayerRenderingServices.h"

namespace
{
bool CameraTarget1920x1080(int& width, int& height)
{
    width = 1920;
    height = 1080;
    return true;
}
} // namespace

// Each test gets its own pool, and capabilities generous enough that a refused request comes from
// the pool's own rules.
class RenderBufferManagerTest : public TextureTest
{
    Seam<RenderTextureCameraServices>::ScopedOverride m_RenderTextureCameraServicesSeam;

protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        EnsureRenderTextureClassForTests();
        GraphicsCaps& caps = GetGraphicsCaps();
        for (uint32_t& bits : caps.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 16384;
        caps.npotRTSupport = 2;
        caps.shaderCaps |= 1u << 10; // 2D arrays
        // Kept so that TearDown can put the camera services back after a test has changed them.
        m_Cameras = GetRenderTextureCameraServices();
    }
    void TearDown() override
    {
        // The pool gives up its textures and buffers first, while the base fixture's device is
        // still there.
        m_Pool.Cleanup();
        m_RenderTextureCameraServicesSeam.Install(m_Cameras);
        TextureTest::TearDown();
    }

    // Leaves the arguments that seldom matter at fixed values, so two calls with equal arguments
    // describe the same texture and can share a pooled one.
    RenderTexture* Request(int width, int height, uint32_t flags = 0, int colorFormat = 0, int colorSpaceMode = 0)
    {
        return m_Pool.GetTempTexture(width, height, 2, colorFormat, colorSpaceMode, flags, 1, 0);
    }
    // Looks the object up by id because a pointer to a texture the pool has destroyed could not be
    // examined.
    bool IsAlive(int32_t instanceID) const { return InstanceIDToObjectIfLoaded(instanceID) != nullptr; }

    RenderBufferManager m_Pool;
    RenderTextureCameraServices m_Cameras;
};

TEST_F(RenderBufferManagerTest, ReleasedTextureComesBackInTheSameFrameWithItsName)
{
    RenderTexture* first = Request(256, 256);
    ASSERT_NE(first, nullptr);
    // The name holds a running number and the size; the next texture created below gets number 2.
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    EXPECT_EQ(first->GetHideFlags(), 61u);
    EXPECT_TRUE(first->IsCreated());
    m_Pool.ReleaseTempBuffer(first);
    // No GarbageCollect in between: a released texture is available at once, and the created count
    // stays at 1.
    EXPECT_EQ(Request(256, 256), first);
    EXPECT_EQ(m_Pool.GetCreatedCount(), 1u);

    // Another description is another texture; a second release of the same
    // texture leaves it pooled once.
    RenderTexture* other = Request(128, 128);
    EXPECT_NE(other, first);
    EXPECT_STREQ(other->GetName(), "TempBuffer 2 128x128");
    m_Pool.ReleaseTempBuffer(first);
    m_Pool.ReleaseTempBuffer(first);
    EXPECT_EQ(Request(256, 256), first);
    // The first texture is lent out again at this point. Had the double release pooled it twice,
    // this request would hand it to a second user.
    EXPECT_NE(Request(256, 256), first);
}

// Each GarbageCollect call counts as one frame. A free texture survives the calls that bring its
// age to 1 through 15, and the sixteenth destroys it.
TEST_F(RenderBufferManagerTest, FreeTexturesLiveFifteenFramesAndCollectionWithZeroTakesAll)
{
    RenderTexture* texture = Request(64, 64);
    const int32_t id = texture->GetInstanceID();
    m_Pool.ReleaseTempBuffer(texture);
    for (int frame = 1; frame <= 15; ++frame)
    {
        m_Pool.GarbageCollect(15);
        ASSERT_TRUE(IsAlive(id)) << "age " << frame;
    }
    m_Pool.GarbageCollect(15);
    EXPECT_FALSE(IsAlive(id));
    // The key has to go along with its last texture, or the pool would gather empty entries for
    // sizes no longer used.
    EXPECT_EQ(m_Pool.GetFreeTextureKeyCount(), 0u);

    // Two textures share one description and the third has its own, so the collection has to empty
    // a key with several entries as well as one with a single entry.
    RenderTexture* a = Request(32, 32);
    RenderTexture* b = Request(32, 32);
    RenderTexture* c = Request(16, 16);
    const int32_t ids[] = {a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()};
    m_Pool.ReleaseTempBuffer(a);
    m_Pool.ReleaseTempBuffer(b);
    m_Pool.ReleaseTempBuffer(c);
    // With a limit of 0 even textures released just before are destroyed.
    m_Pool.GarbageCollect(0);
    for (int32_t pooled : ids)
        EXPECT_FALSE(IsAlive(pooled));
    EXPECT_EQ(m_Pool.GetFreeTextureKeyCount(), 0u);
}

TEST_F(RenderBufferManagerTest, CameraRelativeSizesAndRefusedRequests)
{
    Seam<RenderTextureCameraServices>::ScopedOverride renderTextureCameraServicesSeam;
    // Negative sizes are relative to the camera's target, so without a camera there is nothing to
    // derive them from.
    EXPECT_EQ(Request(-2, -2), nullptr); // no camera
    renderTextureCameraServicesSeam->currentCameraTargetSize = &CameraTarget1920x1080;
    // A negative size divides the camera's size: -2 gives 1920 / 2 = 960 and 1080 / 2 = 540.
    RenderTexture* half = Request(-2, -2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetDataWidth(), 960);
    EXPECT_EQ(half->GetDataHeight(), 540);
    // INT32_MIN has no positive counterpart in 32 bits, which makes it the edge case for the
    // division. The width comes out below one pixel and is raised to 1, while -1 keeps the full
    // 1080.
    RenderTexture* tiny = Request(INT32_MIN, -1);
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->GetDataWidth(), 1);
    EXPECT_EQ(tiny->GetDataHeight(), 1080);
    // One zero is enough to select the camera's size for both sides; the 256 is dropped.
    RenderTexture* full = Request(256, 0);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetDataWidth(), 1920);
    EXPECT_EQ(full->GetDataHeight(), 1080);

    // A cube needs square faces with a power of two size: 100 x 100 fails the second condition and
    // 128 x 64 the first. 0 x 0 is refused too, although a camera is present, while 64 x 64
    // further down succeeds.
    EXPECT_EQ(Request(100, 100, kTempBufferCube), nullptr);
    EXPECT_EQ(Request(128, 64, kTempBufferCube), nullptr);
    EXPECT_EQ(Request(0, 0, kTempBufferCube), nullptr);
    // Differs from what Request passes for a plain 64 x 64 texture only in the seventh argument, 0
    // in place of 1, and that alone gets it refused.
    EXPECT_EQ(m_Pool.GetTempTexture(64, 64, 2, 0, 0, 0, 0, 0), nullptr);
    RenderTexture* cube = Request(64, 64, kTempBufferCube);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
}

TEST_F(RenderBufferManagerTest, SRGBSurvivesOnlyInLinearSpaceAndNotForTheDefaultHDRFormat)
{
    struct Case
    {
        ColorSpace space;
        int colorFormat;
        bool sRGB;
    };
    // The sRGB flag is requested in all three cases and survives in one: linear colour space with
    // colour format 0.
    const Case cases[] = {{kGammaColorSpace, 0, false}, {kLinearColorSpace, 0, true}, {kLinearColorSpace, 9, false}};
    for (const Case& c : cases)
    {
        SetActiveColorSpace(c.space);
        // Made afresh for each case because GetTempBuffer changes the description it is given.
        RenderTextureDesc desc;
        desc.width = desc.height = 8;
        desc.colorFormat = c.colorFormat;
        desc.flags = static_cast<int32_t>(kRTFlagAllowYFlip) | kTempDescSRGB;
        RenderTexture* texture = m_Pool.GetTempBuffer(desc);
        ASSERT_NE(texture, nullptr);
        // The corrected flag has to show up in the caller's description as well as in the texture,
        // so that both describe the same thing.
        EXPECT_EQ((desc.flags & kTempDescSRGB) != 0, c.sRGB) << c.space << " " << c.colorFormat;
        EXPECT_EQ((texture->GetFlags() & kRTFlagSRGB) != 0, c.sRGB) << c.space << " " << c.colorFormat;
    }
}

TEST_F(RenderBufferManagerTest, ReleasingAForeignTextureIsRefused)
{
    RenderTexture& foreign = NewTexture<RenderTexture>("Foreign");
    LogCapture log;
    m_Pool.ReleaseTempBuffer(&foreign);
    m_Pool.ReleaseTempBuffer(nullptr);
    // Exactly one message: the foreign texture is reported, while releasing null passes silently.
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Attempting to release a non-temporary RenderTexture as a temporary texture."}));
    // The foreign texture must not enter the pool, which would otherwise lend out and destroy
    // something it does not own.
    EXPECT_EQ(m_Pool.GetFreeTextureKeyCount(), 0u);
}

TEST_F(RenderBufferManagerTest, RequestFlagsMapToTheDescription)
{
    // The first row, 0x82, is the base to compare with. Random write adds 0x10, create on first
    // use with no notification adds 0x60, and dynamic scale with bind MS adds 0xC00. Mips without
    // automatic generation turn the low 0x02 into 0x01, and the array request changes the
    // dimension alone.
    const struct
    {
        uint32_t flags;
        int colorSpaceMode;
        int32_t expected;
        int dimension;
    } cases[] = {
        {0, 1, 0x82, kTexDim2D},
        {kTempBufferMipMap | kTempBufferNoAutoMips, 1, 0x81, kTexDim2D},
        {kTempBufferRandomWrite, 1, 0x92, kTexDim2D},
        {kTempBufferCreateOnFirstUse | kTempBufferNoSurfaceNotification, 1, 0xE2, kTexDim2D},
        {kTempBufferDynamicScale | kTempBufferBindMS, 1, 0xC82, kTexDim2D},
        {kTempBufferArray, 1, 0x82, kTexDim2DArray},
    };
    for (const auto& c : cases)
    {
        RenderTexture* texture = m_Pool.GetTempBufferWithParams(16, 16, 1, 0, 0, c.colorSpaceMode, c.flags, 1, 0);
        ASSERT_NE(texture, nullptr) << c.flags;
        // The texture carries a link to its pool entry, whose key is the description that later
        // requests are matched against.
        const RenderBufferTextureEntry* entry = texture->GetPoolEntry();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->key.flags, c.expected) << c.flags;
        EXPECT_EQ(entry->key.dimension, c.dimension) << c.flags;
        EXPECT_EQ(entry->key.shadowSamplingMode, 2);
    }
}

TEST_F(RenderBufferManagerTest, ReuseResetsSamplerAndNotifiesTheSurfaces)
{
    RenderTexture* texture = Request(32, 32);
    // Stands for a user who changes the sampler and returns the texture; the next user must not
    // inherit these values.
    texture->GetSettings().m_FilterMode = 2;
    texture->GetSettings().m_WrapU = 0;
    m_Pool.ReleaseTempBuffer(texture);
    EXPECT_GE(m_Device.CountCalls(kGfxOpUpdateColorSurfaceSetting), 1);
    // Cleared after the release so that the counts below come from the reuse alone.
    m_Device.ClearLog();
    ASSERT_EQ(Request(32, 32), texture);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 1);
    EXPECT_EQ(texture->GetSettings().m_Aniso, 0);
    EXPECT_EQ(texture->GetSettings().m_WrapU, 1);
    // Resetting the settings is not enough; the device has to hear of it once for the colour and
    // once for the depth surface.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpUpdateColorSurfaceSampler), 1);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpUpdateDepthSurfaceSampler), 1);

    // Bits 6 and 5 of the description: no notification; contents discarded.
    RenderTexture* quiet = Request(16, 16, kTempBufferNoSurfaceNotification | kTempBufferCreateOnFirstUse);
    EXPECT_FALSE(quiet->IsCreated());
    // Create on first use leaves the texture without surfaces, so it is created by hand here to
    // give the later reuse something to discard.
    ASSERT_TRUE(quiet->Create());
    m_Pool.ReleaseTempBuffer(quiet);
    m_Device.ClearLog();
    ASSERT_EQ(Request(16, 16, kTempBufferNoSurfaceNotification | kTempBufferCreateOnFirstUse), quiet);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpUpdateColorSurfaceSampler), 0);
    // The log was cleared after the release, so both discards belong to the second request.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDiscardSurfaceContents), 2);
}

TEST_F(RenderBufferManagerTest, SteadyFramesReuseEverything)
{
    for (int frame = 0; frame < 3; ++frame)
    {
        RenderTexture* textures[10];
        for (int i = 0; i < 10; ++i)
        {
            // i % 3 gives widths of 64, 80 and 96, so there are three descriptions. Each texture
            // is released before the next request, and thus 30 requests over three frames need
            // only 3 textures.
            textures[i] = Request(64 + 16 * (i % 3), 64);
            m_Pool.ReleaseTempBuffer(textures[i]);
        }
        m_Pool.GarbageCollect(15);
    }
    EXPECT_EQ(m_Pool.GetCreatedCount(), 3u);
}

TEST_F(RenderBufferManagerTest, BuffersComeBackNewestFirstAndCounterTargetsGetACounter)
{
    TestBufferStore store(m_Device);
    // The pool's first update carries no data: nothing for the store to copy.
    m_Device.SetHook(kGfxOpUpdateBuffer, nullptr, nullptr);
    GfxBuffer* first = m_Pool.GetTempGraphicsBuffer(256, kGfxBufferTargetVertex, 16);
    GfxBuffer* second = m_Pool.GetTempGraphicsBuffer(256, kGfxBufferTargetVertex, 16);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, first);
    // One update for each newly created buffer; buffers that come back from the pool later need
    // none for this count.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpUpdateBuffer), 2);
    EXPECT_FALSE(first->GetDesc().computeBufferID.IsValid());
    // Released in the order first, second and lent in the order second, first: the free list works
    // as a stack.
    m_Pool.AddFreeGraphicsBuffer(first);
    m_Pool.AddFreeGraphicsBuffer(second);
    EXPECT_EQ(m_Pool.GetTempGraphicsBuffer(256, kGfxBufferTargetVertex, 16), second);
    EXPECT_EQ(m_Pool.GetTempGraphicsBuffer(256, kGfxBufferTargetVertex, 16), first);
    EXPECT_EQ(m_Pool.GetFreeBufferKeyCount(), 0u);

    m_Device.ClearLog();
    GfxBuffer* counted = m_Pool.GetTempGraphicsBuffer(64, kGfxBufferTargetComputeReadable, 4);
    // Only a target that needs a counter takes a compute buffer id from the device; the vertex
    // buffers above have none.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpNextComputeBufferID), 1);
    m_Pool.AddFreeGraphicsBuffer(counted);
    // The second buffer is still lent at this point, so the collection deletes two buffers, and
    // the third deletion has to wait until it is returned and Cleanup runs.
    m_Pool.AddFreeGraphicsBuffer(first);
    m_Pool.GarbageCollect(0);
    EXPECT_EQ(store.deleted, 2);
    EXPECT_EQ(m_Pool.GetFreeBufferKeyCount(), 0u);
    m_Pool.AddFreeGraphicsBuffer(second);
    m_Pool.Cleanup();
    EXPECT_EQ(store.deleted, 3);
    // The store is local to the test while the device lives on in the fixture, so the hooks are
    // taken off before TearDown uses the device again.
    m_Device.SetHook(kGfxOpCreateBuffer, nullptr, nullptr);
    m_Device.SetHook(kGfxOpDeleteBuffer, nullptr, nullptr);
}

TEST_F(RenderBufferManagerTest, PlayerStartAndShutDownMakeAndDestroyThePool)
{
    Seam<IPlayerImageServices>::ScopedOverride playerImageServicesSeam;
    InstallPlayerRenderBufferServices();
    GetPlayerImageServices().CreateRenderBufferManager();
    RenderBufferManager* manager = GetRenderBufferManager();
    ASSERT_NE(manager, nullptr);
    manager->ReleaseTempBuffer(manager->GetTempTexture(8, 8, 0, 0, 0, 0, 1, 0));
    // The texture was released a moment ago, so a limit of 15 frames frees nothing and a limit of
    // 0 frees it; the results 0 and 1 match that.
    EXPECT_EQ(GetPlayerImageServices().ReleaseRenderBuffers(15), 0);
    EXPECT_EQ(GetPlayerImageServices().ReleaseRenderBuffers(0), 1);
    GetPlayerImageServices().DeleteRenderBufferManager();
    // The global pointer has to be cleared along with the pool, so later callers see that there is
    // none.
    EXPECT_EQ(GetRenderBufferManager(), nullptr);
    playerImageServicesSeam.Install(nullptr);
}

TEST_F(RenderBufferManagerTest, APooledBufferOfAnotherUsageIsReplacedByANewOne)
{
    TestBufferStore store(m_Device);
    m_Device.SetHook(kGfxOpUpdateBuffer, nullptr, nullptr);
    GfxBuffer* fixed = m_Pool.GetTempGraphicsBuffer(512, kGfxBufferTargetVertex, 0);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->GetDesc().usage, 0u);
    m_Pool.AddFreeGraphicsBuffer(fixed);
    // Same size and target as the pooled buffer but another usage. The pool finds the old buffer,
    // deletes it because the usage differs and makes a new one.
    GfxBuffer* dynamic = m_Pool.GetTempGraphicsBuffer(512, kGfxBufferTargetVertex, 0, kGeometryBufferDynamicUsage);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->GetDesc().usage, kGeometryBufferDynamicUsage);
    EXPECT_EQ(store.deleted, 1) << "the static one went";
    m_Pool.AddFreeGraphicsBuffer(dynamic);
    // With equal usage the buffer is reused, so the deletions stay at 1 until Cleanup removes the
    // dynamic one.
    EXPECT_EQ(m_Pool.GetTempGraphicsBuffer(512, kGfxBufferTargetVertex, 0, kGeometryBufferDynamicUsage), dynamic);
    m_Pool.AddFreeGraphicsBuffer(dynamic);
    m_Pool.Cleanup();
    EXPECT_EQ(store.deleted, 2);
    m_Device.SetHook(kGfxOpCreateBuffer, nullptr, nullptr);
    m_Device.SetHook(kGfxOpDeleteBuffer, nullptr, nullptr);
}

TEST_F(RenderBufferManagerTest, TemporaryGeometryBuffersAreLentByTheGlobalPoolUntilTheWaitPoint)
{
    TestBufferStore store(m_Device);
    m_Device.SetHook(kGfxOpUpdateBuffer, nullptr, nullptr);
    // The geometry code borrows through this pointer, which is set only while the global pool
    // exists; destroying the pool has to clear it again.
    EXPECT_EQ(nullptr, GetTempGeometryBufferPool().acquire);
    CreateRenderBufferManager();
    ASSERT_NE(nullptr, GetTempGeometryBufferPool().acquire);
    const GeometryBufferRecord lent = AcquireTempGeometryBuffer(m_Device, kGeometryBufferIndex, 100);
    ASSERT_NE(nullptr, lent.buffer);
    // A request for 100 gets a buffer of 2048. The later request for 2000 ends up at the same size
    // and can therefore reuse this one.
    EXPECT_EQ(2048u, lent.buffer->GetBufferSize());
    EXPECT_EQ(static_cast<uint32_t>(kGfxBufferTargetIndex), lent.buffer->GetDesc().target);
    EXPECT_EQ(kGeometryBufferDynamicUsage, lent.buffer->GetDesc().usage) << "written each time it is lent";
    // A lent buffer is not free. It enters the free list only when ReleaseTempGeometryBuffers
    // runs, so it cannot be lent twice before that.
    EXPECT_EQ(0u, GetRenderBufferManager()->GetFreeBufferKeyCount());
    ReleaseTempGeometryBuffers();
    EXPECT_EQ(1u, GetRenderBufferManager()->GetFreeBufferKeyCount());
    EXPECT_EQ(lent.buffer, AcquireTempGeometryBuffer(m_Device, kGeometryBufferIndex, 2000).buffer);
    ReleaseTempGeometryBuffers();
    DestroyRenderBufferManager();
    EXPECT_EQ(nullptr, GetTempGeometryBufferPool().acquire);
    // A single deletion confirms that one buffer served both requests.
    EXPECT_EQ(1, store.deleted);
    m_Device.SetHook(kGfxOpCreateBuffer, nullptr, nullptr);
    m_Device.SetHook(kGfxOpDeleteBuffer, nullptr, nullptr);
}
