/*
 * Checks which encoder calls buffer bindings on the Metal device turn into, by reading the call
 * logs of its command buffers. MakeWith builds a device and opens a render encoder; the tests then
 * bind by stage and slot, flush, and compare the logged calls. Stage 1 appears as vertex calls,
 * stage 2 as fragment calls and stage 0 as compute calls. A newly bound buffer can wait in the
 * table for FlushBufferBindings, whose two arguments are the first and last stage to send.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

// The buffer binding table: changed slots batched per stage, offset-only
// calls where the encoder has them, forgotten when a new encoder opens.
namespace
{
struct MetalBindingsTest : metal_test::MetalDeviceTest
{
    mtl::Ref<mtl::Buffer> a, b;

    // The profile flag decides whether the encoder offers the offset-only call. The render encoder
    // is opened here so that the vertex binds that follow have one to go to.
    void MakeWith(bool offsetCalls)
    {
        mtl::DeviceProfile profile;
        profile.hasSetBufferOffset = offsetCalls;
        Make(mtl::CompletionMode::Synchronous, profile);
        a = display.device->newBuffer(256, 0);
        b = display.device->newBuffer(256, 0);
        metal->SetRenderTargets(Targets(ColorSurface(), kLoadActionLoad));
        metal->EnsureRenderEncoding();
    }

    void TearDown() override
    {
        // Recorded commands refer to a and b, so they are flushed before the two references go.
        // The device is null here after the first test, which deletes it itself.
        if (metal != nullptr)
            metal->FlushCommands();
        a.reset();
        b.reset();
        MetalDeviceTest::TearDown();
    }

    std::vector<std::string> VertexCalls() const { return Calls("setVertexBuffer"); }
};

TEST_F(MetalBindingsTest, AnOffsetChangeAloneSendsAnOffsetOnlyCallWhereTheEncoderHasOne)
{
    for (bool offsetCalls : {true, false})
    {
        MakeWith(offsetCalls);
        metal->BindBuffer(1, 2, a.get(), 0, false);
        metal->FlushBufferBindings(1, 2);
        metal->BindBuffer(1, 2, a.get(), 16, false); // flushed at once: no buffer waits
        metal->BindBuffer(1, 2, a.get(), 16, false); // nothing changed
        metal->FlushBufferBindings(1, 2);
        const std::string name = a->name();
        const std::vector<std::string> expected =
            offsetCalls ? std::vector<std::string>{"setVertexBuffer:offset:atIndex: " + name + " 0 2", "setVertexBufferOffset:atIndex: 16 2"}
                        : std::vector<std::string>{"setVertexBuffer:offset:atIndex: " + name + " 0 2",
                                                   "setVertexBuffer:offset:atIndex: " + name + " 16 2"};
        EXPECT_EQ(VertexCalls(), expected) << offsetCalls;
        // Each pass of the loop makes its own device, so it is taken down by hand: work first,
        // then buffers and surfaces, then the engine device. The validation errors are read while
        // the Metal device still exists.
        metal->FlushCommands();
        a.reset();
        b.reset();
        surfaces.clear();
        DeleteGfxDevice(metal);
        metal = nullptr;
        EXPECT_EQ(display.device->validationErrors(), std::vector<std::string>{});
        display.queue.reset();
        display.device.reset();
    }
}

TEST_F(MetalBindingsTest, SeveralChangedSlotsGoInOneRangedCallAndANewEncoderForgetsThem)
{
    MakeWith(true);
    metal->BindBuffer(1, 3, a.get(), 0, false);
    metal->BindBuffer(1, 5, b.get(), 32, false);
    metal->BindBuffer(2, 0, b.get(), 0, false);
    EXPECT_EQ(VertexCalls(), std::vector<std::string>{}) << "batched until the flush";
    // Slots 3 and 5 leave a gap at 4, yet stage 1 gets a single ranged call. Stage 2 has one
    // changed slot and gets the single-buffer call.
    metal->FlushBufferBindings(1, 2);
    const std::vector<std::string> ranged = Calls("setVertexBuffers:");
    ASSERT_EQ(ranged.size(), 1u);
    EXPECT_EQ(Calls("setFragmentBuffer:").size(), 1u);
    EXPECT_TRUE(metal->BufferBindings().AnyChanges(1).Empty());

    // A new pass: the table is empty, so the same binding is sent again.
    metal->EndRenderEncoding(true);
    metal->EnsureRenderEncoding();
    EXPECT_EQ(metal->BufferBindings().Buffer(1, 3), nullptr);
    metal->BindBuffer(1, 3, a.get(), 0, true);
    // The first pass sent this buffer in a ranged call, so the one match here comes from the new
    // encoder.
    EXPECT_EQ(Calls("setVertexBuffer:offset:atIndex: " + a->name()).size(), 1u);
}

TEST_F(MetalBindingsTest, ComputeBindingsGoToTheComputeEncoderAndSlotsPastTheTableAreRefused)
{
    MakeWith(true);
    metal->EndRenderEncoding(true);
    metal->BindBuffer(0, 1, a.get(), 0, false);
    metal->BindBuffer(0, 2, b.get(), 0, true);
    size_t computeCalls = 0;
    for (mtl::CommandBuffer* buffer : {metal->EncodingContext().MainCommandBuffer(), metal->EncodingContext().SecondaryCommandBuffer()})
        if (buffer != nullptr)
            for (const std::string& call : buffer->log())
                computeCalls += call.rfind("setBuffer:offset:atIndex:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(computeCalls, 2u);
    LogCapture log;
    // Metal has 31 buffer slots, 0 to 30, so 31 is the first one refused.
    metal->BindBuffer(1, 31, a.get(), 0, true);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Metal: buffer binding at stage 1, slot 31 is outside the binding table; nothing was bound"});
    // Metal does not allow a commit while an encoder is open, and TearDown flushes.
    metal->EncodingContext().EndComputeEncoder();
}
} // namespace
