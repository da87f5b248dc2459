/*
 * Checks the layer, its drawables, device profiles and texture purgeable states against the Metal
 * host classes, each test on a fixture that also looks for validation errors and leaked objects at
 * the end. A test calls make() for a device, a queue and a layer bound to that device; TearDown()
 * then takes them apart and compares the leak count with the one from SetUp().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/Metal/Metal.h"
#include "Host/Metal/MetalLayer.h"

namespace
{
using namespace mtl;

class MetalLayerTest : public ::testing::Test
{
protected:
    void SetUp() override { leaksBefore = LeakReport().size(); }
    void TearDown() override
    {
        // Stays null in a test that never called make().
        if (device)
        {
            // A test that provokes an error on purpose has to clear it before it ends, or it fails
            // here.
            EXPECT_EQ(device->validationErrors(), std::vector<std::string>{});
            // The layer is a member and outlives TearDown(), so it must let go of the device here,
            // before the device goes and the leaks are counted.
            layer.setDevice(nullptr);
            queue.reset();
            device.reset();
        }
        EXPECT_EQ(LeakReport().size(), leaksBefore);
    }
    void make(const DeviceProfile& profile = {})
    {
        device = Device::Create(profile);
        queue = device->newCommandQueue();
        layer.setDevice(device.get());
    }

    size_t leaksBefore = 0;
    Ref<Device> device;
    Ref<CommandQueue> queue;
    MetalLayer layer;
};

TEST_F(MetalLayerTest, DrawablesTakeTheLayersSizeFormatAndFramebufferOnlySetting)
{
    make();
    layer.setPixelFormat(PixelFormat::BGR10_XR_sRGB);
    layer.setDrawableSize(8, 6);
    layer.setFramebufferOnly(false);
    Ref<Drawable> drawable = layer.nextDrawable();
    ASSERT_TRUE(drawable);
    EXPECT_EQ(drawable->texture()->width(), 8u);
    EXPECT_EQ(drawable->texture()->height(), 6u);
    EXPECT_EQ(drawable->texture()->pixelFormat(), PixelFormat::BGR10_XR_sRGB);
    EXPECT_FALSE(drawable->texture()->isFramebufferOnly());
    layer.setFramebufferOnly(true);
    EXPECT_TRUE(layer.nextDrawable()->texture()->isFramebufferOnly());
    // Two calls so far: the one kept in drawable and the temporary one above.
    EXPECT_EQ(layer.nextDrawableCount(), 2);
}

TEST_F(MetalLayerTest, NextDrawableIsNilOnRequestWithoutDeviceOrSizeAndEveryCallCounts)
{
    MetalLayer lone;
    lone.setDrawableSize(4, 4);
    EXPECT_FALSE(lone.nextDrawable()) << "no device";
    make();
    EXPECT_FALSE(layer.nextDrawable()) << "zero size";
    layer.setDrawableSize(4, 4);
    layer.setAnswersNilDrawable(true);
    EXPECT_FALSE(layer.nextDrawable());
    layer.setAnswersNilDrawable(false);
    EXPECT_TRUE(layer.nextDrawable());
    // Three calls on this layer: zero size, nil on request, and the one that succeeded.
    EXPECT_EQ(layer.nextDrawableCount(), 3);
    EXPECT_EQ(lone.nextDrawableCount(), 1);
}

TEST_F(MetalLayerTest, APresentedDrawableCountsWhenItsEnqueuedCommandBufferCompletes)
{
    make();
    layer.setDrawableSize(4, 4);
    Ref<Drawable> drawable = layer.nextDrawable();
    Ref<CommandBuffer> buffer = queue->commandBuffer();
    buffer->presentDrawable(drawable.get());
    buffer->enqueue();
    // Enqueueing alone does not commit the buffer.
    EXPECT_EQ(buffer->status(), CommandBufferStatus::Enqueued);
    EXPECT_FALSE(buffer->committed());
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_EQ(drawable->presentedCount(), 1u);
    // Provokes the error expected below, which is then cleared so that TearDown() finds an empty
    // list.
    buffer->enqueue();
    EXPECT_EQ(device->validationErrors(), std::vector<std::string>{buffer->name() + ": enqueue after commit"});
    device->clearValidationErrors();
}

TEST_F(MetalLayerTest, TheProfileAnswersMemorylessStorageAndWideColour)
{
    DeviceProfile plain;
    plain.memoryless = false;
    plain.wideColor = false;
    Ref<Device> old = Device::Create(plain);
    EXPECT_FALSE(old->supportsMemorylessStorage());
    EXPECT_FALSE(old->supportsWideColor());
    old.reset();
    make();
    // The default profile has both features, unlike the plain one above.
    EXPECT_TRUE(device->supportsMemorylessStorage());
    EXPECT_TRUE(device->supportsWideColor());
}

TEST_F(MetalLayerTest, TexturesKeepThePurgeableStateSetLast)
{
    make();
    TextureDescriptor d;
    d.width = d.height = 2;
    Ref<Texture> texture = device->newTexture(d);
    EXPECT_EQ(texture->purgeableState(), PurgeableState::NonVolatile);
    // The setter returns the state before the call, not the new one.
    EXPECT_EQ(texture->setPurgeableState(PurgeableState::Empty), PurgeableState::NonVolatile);
    // KeepCurrent only asks: it returns Empty and leaves it in place.
    EXPECT_EQ(texture->setPurgeableState(PurgeableState::KeepCurrent), PurgeableState::Empty);
    EXPECT_EQ(texture->purgeableState(), PurgeableState::Empty);
}
} // namespace
