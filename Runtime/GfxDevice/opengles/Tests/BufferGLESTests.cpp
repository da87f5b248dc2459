/*
 * Checks BufferGLES on a fake GL driver, so tests can count GL calls and see which pooled buffer
 * backs an object. The fixture puts the GL layer, the device and the compute buffer registry in
 * place before a test constructs a buffer, and starts from a fresh pool. Buffers take their
 * storage from that pool and hand it back when they replace it or are destroyed.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

namespace
{
using fakegl::FakeGL;
using fakegl::ScopedFakeGL;

struct RecordingRegistry : GLComputeBufferRegistry
{
    std::map<uint32_t, BufferGLES*> buffers;
    std::map<int, BufferGLES*> counterSlots;
    void SetComputeBuffer(ComputeBufferID id, BufferGLES* buffer) override { buffers[id.m_ID] = buffer; }
    void RemoveComputeBuffer(ComputeBufferID id) override { buffers.erase(id.m_ID); }
    // Clears the slot only while it still holds this buffer, so a slot since taken by another
    // buffer keeps its new owner.
    void ReleaseCounterSlot(int slot, BufferGLES* buffer) override
    {
        if (counterSlots[slot] == buffer)
            counterSlots[slot] = nullptr;
    }
};

class BufferGLESTest : public ::testing::Test
{
protected:
    Seam<GLComputeBufferRegistry>::ScopedOverride m_GLComputeBufferRegistrySeam;
    void SetUp() override
    {
        fake.reset(new ScopedFakeGL(fakegl::MesaLlvmpipeES32()));
        InitGLOnFake(api, fixture.caps, 4);
        gActiveGLApi = &api;
        DestroyBufferPool();
        savedDevice = GetBackendGfxDevice();
        SetBackendGfxDevice(&device);
        m_GLComputeBufferRegistrySeam.Install(&registry);
    }
    void TearDown() override
    {
        SetBackendGfxDevice(savedDevice);
        // Goes before the fake driver, so GL calls made while the pool is torn down still have a
        // driver to reach.
        DestroyBufferPool();
        fake.reset();
    }
    static GfxBufferDesc Desc(uint32_t kinds, uint32_t mode, uint64_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = kinds;
        desc.usage = mode;
        desc.computeBufferID = ComputeBufferID(42);
        return desc;
    }

    GLESCapsFixture fixture;
    GLApi api;
    std::unique_ptr<ScopedFakeGL> fake;
    RecordingGfxDevice device;
    GfxDevice* savedDevice = nullptr;
    RecordingRegistry registry;
};

TEST_F(BufferGLESTest, UsageClassByKindAndMode)
{
    struct Case
    {
        uint32_t kinds, mode;
        int usageClass;
    };
    // Kind 0x1 maps modes 0 to 3 to classes 0 to 3, and modes 4 and 9 to 1; kind 0x2 starts at 4,
    // with modes 3 and 7 giving 5. Where bits combine, 0x2 wins over 0x1 (0x3 in mode 2 gives 6),
    // and 0x103 gives 9 like 0x10.
    const Case cases[] = {{0x1, 0, 0}, {0x1, 1, 1}, {0x1, 2, 2}, {0x1, 3, 3}, {0x1, 4, 1}, {0x1, 9, 1},
                          {0x2, 0, 4}, {0x2, 1, 5}, {0x2, 2, 6}, {0x2, 3, 5}, {0x2, 7, 5}, {0x3, 2, 6},
                          {0x10, 0, 9}, {0x103, 0, 9}, {0x0, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(BufferGLES::UsageClassFor(Desc(c.kinds, c.mode, 16)), c.usageClass) << c.kinds << " " << c.mode;
}

TEST_F(BufferGLESTest, UpdateUploadsAndReplacesAnInFlightBuffer)
{
    BufferGLES buffer(Desc(0x1, 1, 256));
    std::vector<uint8_t> data(256, 3);
    (*fake)->ClearLog();
    buffer.Update(data.data());
    DataBufferGLES* first = buffer.GetDataBuffer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->usageClass, 1);
    EXPECT_EQ((*fake)->Count("glBufferData"), 1);
    EXPECT_EQ(buffer.GetCounterBuffer(), nullptr);
    EXPECT_EQ(buffer.GetComputeRecord(), nullptr);

    buffer.Update(data.data()); // not in flight: the same buffer, a sub-upload
    EXPECT_EQ(buffer.GetDataBuffer(), first);
    // From here the first buffer counts as in use by the current frame, so the next update must
    // take another and leave this one pending in the pool.
    first->MarkUsed();
    buffer.Update(data.data());
    EXPECT_NE(buffer.GetDataBuffer(), first);
    EXPECT_EQ(GetBufferPool().PendingCount(), 1u);
}

TEST_F(BufferGLESTest, ComputeBuffersRegisterAndCleanUp)
{
    {
        BufferGLES append(Desc(0x40, 0, 64));
        append.Update(nullptr);
        ASSERT_NE(append.GetCounterBuffer(), nullptr);
        EXPECT_EQ(append.GetCounterBuffer()->size, 4u);
        EXPECT_EQ(append.GetCounterBuffer()->usageClass, 9);
        ASSERT_NE(append.GetComputeRecord(), nullptr);
        EXPECT_EQ(append.GetComputeRecord()->counterBindingPoint, -1);
        EXPECT_EQ(append.GetComputeRecord()->sharedCounterSlot, -1);
        EXPECT_TRUE(append.GetDataBuffer()->storageAllocated); // compute buffers are cleared at once
        EXPECT_EQ(registry.buffers[42], &append);
        // Gives the destructor a shared counter slot and a texture to release; the checks after
        // the scope look for both.
        append.GetComputeRecord()->sharedCounterSlot = 2;
        append.GetComputeRecord()->textureBufferTexture = TextureID(5);
        registry.counterSlots[2] = &append;
        device.ClearLog();
    }
    EXPECT_EQ(registry.buffers.count(42), 0u);
    EXPECT_EQ(registry.counterSlots[2], nullptr);
    EXPECT_EQ(device.CountCalls(kGfxOpDeleteTexture), 1);
    // The data buffer and the 4-byte counter are both class 9 and were never marked used, so both
    // are free at once.
    EXPECT_EQ(GetBufferPool().FreeCount(9), 2u);
}
} // namespace
