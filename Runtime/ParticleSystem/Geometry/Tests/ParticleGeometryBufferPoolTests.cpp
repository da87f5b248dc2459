/*
 * Drives the pool of mapped geometry buffers through refused and granted requests, frame callbacks
 * and shut-down on a recording device. A request that the pool cannot meet comes back invalid but
 * raises the desired size or slot count; the next frame callback puts that into effect, so a later
 * request can succeed. Both phases of the callback run on the test's own thread here. The pool is
 * reached through static functions and outlives a test, so the fixture empties it each time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryBufferPool.h"

namespace
{
// A recording device that stands for the threaded client in front of a
// back end without scratch memory; its buffers map to a block of its own.
class ClientLikeDevice : public RecordingGfxDevice
{
public:
    ClientLikeDevice() : m_Buffers(*this)
    {
        m_IsClient = true;
        SetRenderer(kGfxRendererOpenGLES3x);
        // The answer is a fixed pointer, taken after the members are built; m_Mapped must not be
        // resized later or the pointer would dangle.
        SetAnswer<void*>(kGfxOpBeginBufferWrite, m_Mapped.data());
        // The pool's buffers are made without data.
        SetHook(kGfxOpUpdateBuffer, &IgnoreUpdate, nullptr);
    }
    TestBufferStore& Buffers() { return m_Buffers; }

private:
    static void IgnoreUpdate(void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) {}
    // Every buffer maps to these same 16 bytes, whatever its size. Tests may compare the mapped
    // pointer but must not write a whole request through it.
    std::vector<uint8_t> m_Mapped = std::vector<uint8_t>(16);
    TestBufferStore m_Buffers;
};

class ParticleGeometryBufferPoolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        CreateRenderBufferManager();
    }
    void TearDown() override
    {
        // The pool hands its buffers back to the render buffer manager, so it is emptied while the
        // manager and the device still exist.
        ParticleGeometryBufferPool::Cleanup();
        DestroyRenderBufferManager();
        SetGfxDevice(nullptr);
    }
    // One frame-callback point: phase 0 on the main thread, phase 1 on the
    // render thread.
    void RenderFrame()
    {
        ParticleGeometryBufferPool::OnRenderFrame(m_Device, 0);
        ParticleGeometryBufferPool::OnRenderFrame(m_Device, 1);
    }

    // Declared before the device, so it is built first and destroyed last.
    ScopedGfxDeviceEnvironment m_Environment;
    ClientLikeDevice m_Device;
};
} // namespace

TEST_F(ParticleGeometryBufferPoolTest, ATooLargeRequestGrowsByPowersOfOneAndAHalf)
{
    EXPECT_FALSE(ParticleGeometryBufferPool::Acquire(m_Device, 1, 40000).valid);
    // The smallest power that holds the request: 1.5^26 is about 37,877 and falls short of 40,000.
    // Requests made with 1 are counted at index 0, those made with 2 at index 1.
    EXPECT_EQ(ParticleGeometryBufferPool::GetDesiredSize(0), 56815u) << "1.5^27 truncated";
    RenderFrame();
    const GeometryBufferHandle handle = ParticleGeometryBufferPool::Acquire(m_Device, 1, 40000);
    ASSERT_TRUE(handle.valid);
    EXPECT_NE(handle.mapped, nullptr);
    EXPECT_GE(handle.buffer->GetDesc().size, 40000u);

    EXPECT_FALSE(ParticleGeometryBufferPool::Acquire(m_Device, 2, 8193).valid);
    EXPECT_EQ(ParticleGeometryBufferPool::GetDesiredSize(1), 11222u) << "1.5^23 truncated";
}

TEST_F(ParticleGeometryBufferPoolTest, EveryBusySlotAddsOneForTheNextFrame)
{
    RenderFrame();
    ParticleGeometryBufferPool::Initialize();
    RenderFrame();
    ASSERT_TRUE(ParticleGeometryBufferPool::Acquire(m_Device, 1, 100).valid);
    EXPECT_FALSE(ParticleGeometryBufferPool::Acquire(m_Device, 1, 100).valid) << "the only slot is busy";
    EXPECT_EQ(ParticleGeometryBufferPool::GetDesiredSlotCount(0), 2u);
    RenderFrame();
    EXPECT_EQ(ParticleGeometryBufferPool::GetSlotCount(0), 2u);
}

TEST_F(ParticleGeometryBufferPoolTest, ShutDownReturnsEveryBufferToTheRenderBufferManager)
{
    ParticleGeometryBufferPool::Acquire(m_Device, 1, 40000);
    RenderFrame();
    ParticleGeometryBufferPool::Acquire(m_Device, 1, 10);
    ParticleGeometryBufferPool::Acquire(m_Device, 1, 10);
    RenderFrame();
    ASSERT_GT(ParticleGeometryBufferPool::GetSlotCount(0), 0u);
    // The buffers the pool holds now (a replaced smaller one was deleted at
    // the render frame after it grew).
    const size_t held = m_Device.Buffers().live.size();
    const int deletedBefore = m_Device.Buffers().deleted;
    ASSERT_GT(held, 0u);
    // TearDown calls Cleanup a second time, so it has to work on an already empty pool as well.
    ParticleGeometryBufferPool::Cleanup();
    EXPECT_EQ(ParticleGeometryBufferPool::GetSlotCount(0), 0u);
    EXPECT_EQ(ParticleGeometryBufferPool::GetSlotCount(1), 0u);
    EXPECT_GT(GetRenderBufferManager()->GetFreeBufferKeyCount(), 0u);
    EXPECT_EQ(m_Device.Buffers().deleted, deletedBefore) << "none deleted at shut-down";
    // The manager destroys what it pools: every buffer the pool held.
    GetRenderBufferManager()->Cleanup();
    EXPECT_EQ(static_cast<size_t>(m_Device.Buffers().deleted - deletedBefore), held);
    EXPECT_TRUE(m_Device.Buffers().live.empty());
}

TEST(ParticleGeometryBufferPoolDeviceTest, OnlyTheClientOfABackEndWithoutScratchMemoryIsServed)
{
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
    // The refusal must leave no trace: no slot may exist afterwards.
    EXPECT_FALSE(ParticleGeometryBufferPool::Acquire(device, 1, 10).valid) << "not the client";
    EXPECT_EQ(ParticleGeometryBufferPool::GetSlotCount(0), 0u);
    ParticleGeometryBufferPool::Cleanup();
}
