/*
 * Drives the memory-backed device through its public interface and checks the bytes it produces,
 * the calls it logs, the misuse it reports and the objects it leaves alive. The fixture holds one
 * device and one queue, which each test creates with make() because profile and completion mode
 * vary. Work is recorded on an encoder, the encoder is ended and the command buffer is committed
 * before results are compared. A test that provokes a validation error has to clear it before it
 * ends, since TearDown accepts none.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Host/Metal/Metal.h"
#include "Host/Metal/MetalFormatInfo.h"

namespace
{
using namespace mtl;

// Every test's device must end with no validation error it did not expect
// and leave no object behind.
class MetalDeviceTest : public ::testing::Test
{
protected:
    // The leak report outlives single devices and may hold entries from earlier tests, so each
    // test compares with the count at its start instead of zero.
    void SetUp() override { leaksBefore = LeakReport().size(); }

    void TearDown() override
    {
        // A test may have released its device itself; then only the leak count is checked here.
        if (device)
        {
            EXPECT_EQ(device->validationErrors(), std::vector<std::string>{});
            // The queue counts as a live object of the device, so it has to go first or the
            // device's destruction would report it.
            queue.reset();
            device.reset();
        }
        EXPECT_EQ(LeakReport().size(), leaksBefore) << "objects left alive at the device's destruction";
    }

    // In the default synchronous mode commit() executes the buffer before it returns, so tests
    // read results on the next line without waiting.
    void make(const DeviceProfile& profile = {}, CompletionMode mode = CompletionMode::Synchronous)
    {
        device = Device::Create(profile, mode);
        queue = device->newCommandQueue();
    }

    // The one error the device reported since the last call, forgotten.
    std::string takeError()
    {
        const std::vector<std::string> errors = device->validationErrors();
        // Clearing lets the next call see only its own error and leaves TearDown an empty list.
        device->clearValidationErrors();
        // With no error or several, the result is a text such as "(0 errors)". It contains none of
        // the expected fragments, so the caller's find() fails and prints nothing misleading as a
        // match.
        return errors.size() == 1 ? errors[0] : "(" + std::to_string(errors.size()) + " errors)";
    }

    Ref<Texture> texture(uint32_t width, uint32_t height, PixelFormat format = PixelFormat::RGBA8Unorm,
                         TextureUsage usage = kTextureUsageShaderRead | kTextureUsageRenderTarget, uint32_t levels = 1,
                         uint32_t samples = 1)
    {
        TextureDescriptor d;
        // Type and sample count are set together: more than one sample asks for the multisample
        // type.
        d.textureType = samples > 1 ? TextureType::Type2DMultisample : TextureType::Type2D;
        d.pixelFormat = format;
        d.width = width;
        d.height = height;
        d.usage = usage;
        d.mipmapLevelCount = levels;
        d.sampleCount = samples;
        return device->newTexture(d);
    }

    // Color format and sample count are the only things that vary, because those are what the
    // encoder compares with the pass. The compile message is dropped; a failed pipeline reaches
    // the caller as a null Ref.
    Ref<RenderPipelineState> pipeline(PixelFormat color, uint32_t samples = 1)
    {
        std::string error;
        Ref<Library> library = device->newLibrary(
            "vertex float4 vs(uint id [[vertex_id]]) { return 0; }\nfragment half4 fs() { return 1; }\n", &error);
        RenderPipelineDescriptor d;
        d.vertexFunction = library->newFunction("vs");
        d.fragmentFunction = library->newFunction("fs");
        d.colorAttachments[0].pixelFormat = color;
        d.sampleCount = samples;
        return device->newRenderPipelineState(d, &error);
    }

    RenderPassDescriptor pass(const Ref<Texture>& target, LoadAction load = LoadAction::DontCare)
    {
        // The store action keeps its default, which the command log shows as store=1.
        RenderPassDescriptor d;
        d.colorAttachments[0].texture = target;
        d.colorAttachments[0].loadAction = load;
        return d;
    }

    // Not constant, because a test that clears the reports has to move its own baseline.
    size_t leaksBefore = 0;
    // Declared before the queue, so that the queue is destroyed first if the members are still set
    // when the fixture goes.
    Ref<Device> device;
    Ref<CommandQueue> queue;
};

TEST_F(MetalDeviceTest, TheProfileAnswersTheProbes)
{
    DeviceProfile profile;
    profile.name = "Test GPU";
    profile.gpuFamily1v3 = false;
    profile.gpuFamily3v1 = true;
    // Bit n stands for n samples: bits 1 and 4 make 0x12, so 4 is supported while 2 and 8 are not.
    profile.sampleCounts = (1u << 1) | (1u << 4);
    make(profile);
    EXPECT_EQ(device->deviceName(), "Test GPU");
    EXPECT_FALSE(device->supportsFeatureSet(FeatureSet::iOS_GPUFamily1_v3));
    EXPECT_TRUE(device->supportsFeatureSet(FeatureSet::iOS_GPUFamily3_v1));
    // This flag is not set above, so the answer comes from the profile's default.
    EXPECT_TRUE(device->supportsFeatureSet(FeatureSet::iOS_GPUFamily2_v1));
    EXPECT_TRUE(device->supportsTextureSampleCount(4));
    EXPECT_FALSE(device->supportsTextureSampleCount(2));
    EXPECT_FALSE(device->supportsTextureSampleCount(8));
    // Pins three numbers spread over the enumeration, since pass keys and messages rely on the
    // numeric values.
    EXPECT_EQ(static_cast<uint32_t>(PixelFormat::BGRA8Unorm), 80u);
    EXPECT_EQ(static_cast<uint32_t>(PixelFormat::ASTC_12x12_LDR), 218u);
    EXPECT_EQ(static_cast<uint32_t>(PixelFormat::Depth32Float_Stencil8), 260u);
}

TEST_F(MetalDeviceTest, BuffersHoldBytesAndBlitCopiesMoveThemWhenTheCommandBufferExecutes)
{
    make();
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Ref<Buffer> source = device->newBuffer(bytes, 8, ResourceOptionsFor(StorageMode::Shared));
    Ref<Buffer> target = device->newBuffer(8, ResourceOptionsFor(StorageMode::Shared));
    ASSERT_TRUE(source && target);
    // A buffer created without initial bytes starts zeroed; the untouched bytes 4 and 5 in the
    // expected result depend on it.
    EXPECT_EQ(static_cast<uint8_t*>(target->contents())[0], 0);

    Ref<CommandBuffer> commands = queue->commandBuffer();
    BlitCommandEncoder* blit = commands->blitCommandEncoder();
    // Takes source bytes 2 to 5, values 3, 4, 5, 6, to the start of the target. The fill then
    // covers bytes 6 and 7, which leaves a gap of two zeros.
    blit->copyFromBuffer(source.get(), 2, target.get(), 0, 4);
    blit->fillBuffer(target.get(), {6, 2}, 0xAB);
    blit->endEncoding();
    EXPECT_EQ(static_cast<uint8_t*>(target->contents())[0], 0) << "nothing happens before the commit";
    commands->commit();
    EXPECT_EQ(commands->status(), CommandBufferStatus::Completed);
    const uint8_t expected[8] = {3, 4, 5, 6, 0, 0, 0xAB, 0xAB};
    EXPECT_EQ(std::memcmp(target->contents(), expected, 8), 0);
    // The log stays readable after completion and prints arguments in decimal, so the fill value
    // 0xAB appears as 171. Buffers appear by name, which the test asks for instead of assuming.
    EXPECT_EQ(commands->log(),
              (std::vector<std::string>{"blitCommandEncoder",
                                        "copyFromBuffer:sourceOffset:toBuffer:destinationOffset:size: " +
                                            source->name() + " 2 " + target->name() + " 0 4",
                                        "fillBuffer:range:value: " + target->name() + " 6 2 171", "endEncoding"}));
}

TEST_F(MetalDeviceTest, TheCommitObserverSeesEachCommandBufferAtItsCommitBeforeItRuns)
{
    make();
    std::vector<std::vector<std::string>> seen;
    std::vector<CommandBufferStatus> statuses;
    device->setCommitObserver(
        [&](CommandBuffer* buffer)
        {
            // The log and status are copied inside the callback, because the buffer goes on to
            // execute once the observer returns.
            seen.push_back(buffer->log());
            statuses.push_back(buffer->status());
        });
    Ref<Buffer> target = device->newBuffer(8, ResourceOptionsFor(StorageMode::Shared));
    for (int i = 0; i < 2; ++i)
    {
        Ref<CommandBuffer> commands = queue->commandBuffer();
        BlitCommandEncoder* blit = commands->blitCommandEncoder();
        // The fill value is the loop index, which lets the check on seen[1] tell the second buffer
        // from the first.
        blit->fillBuffer(target.get(), {0, 8}, static_cast<uint8_t>(i));
        blit->endEncoding();
        commands->commit();
    }
    // The observer refers to the local vectors, so it is removed before they go out of scope. The
    // buffer committed afterwards must leave the count at two.
    device->setCommitObserver({});
    Ref<CommandBuffer> unobserved = queue->commandBuffer();
    unobserved->commit();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (std::vector<std::string>{"blitCommandEncoder", "fillBuffer:range:value: " + target->name() + " 0 8 1", "endEncoding"}));
    EXPECT_EQ(statuses[0], CommandBufferStatus::Committed) << "not yet executed";
}

TEST_F(MetalDeviceTest, TexturesUploadAndReadBackAndViewsShareTheirMemory)
{
    make();
    Ref<Texture> t = texture(4, 2, PixelFormat::RGBA8Unorm, kTextureUsageShaderRead | kTextureUsagePixelFormatView);
    std::vector<uint8_t> pixels(4 * 2 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i);
    // The last argument is the row stride: 4 pixels of 4 bytes make 16.
    t->replaceRegion({{0, 0, 0}, {4, 2, 1}}, 0, 0, pixels.data(), 16);
    std::vector<uint8_t> back(8, 0);
    // Pixel (2, 1) starts at 1 * 16 + 2 * 4 = 24, so two pixels give the values 24 to 31. The
    // destination is packed, with a stride of 8 instead of the texture's 16.
    t->getBytes(back.data(), 8, 0, {{2, 1, 0}, {2, 1, 1}}, 0);
    EXPECT_EQ(back, (std::vector<uint8_t>{24, 25, 26, 27, 28, 29, 30, 31}));

    // The sRGB view reinterprets the same bytes without converting them, so pixel (1, 0) reads
    // back as 4, 5, 6, 7.
    Ref<Texture> view = t->newTextureView(PixelFormat::RGBA8Unorm_sRGB);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parentTexture(), t.get());
    std::vector<uint8_t> first(4, 0);
    view->getBytes(first.data(), 4, 0, {{1, 0, 0}, {1, 1, 1}}, 0);
    EXPECT_EQ(first, (std::vector<uint8_t>{4, 5, 6, 7}));
    // A view must keep the pixel size: RGBA16Float has 8 bytes against 4 here, so the result is
    // null and one error is recorded.
    EXPECT_FALSE(t->newTextureView(PixelFormat::RGBA16Float));
    EXPECT_NE(takeError().find("another pixel size"), std::string::npos);
}

TEST_F(MetalDeviceTest, CompressedLevelsKeepTheirMinimumBlocks)
{
    make();
    struct Case
    {
        PixelFormat format;
        uint32_t width, height;
        size_t bytes;
    } cases[] = {
        {PixelFormat::PVRTC_RGBA_4BPP, 256, 256, 256 * 256 / 2},
        {PixelFormat::PVRTC_RGBA_4BPP, 4, 4, 2 * 2 * 8},   // never below 2 x 2 blocks
        {PixelFormat::PVRTC_RGB_2BPP, 8, 8, 2 * 2 * 8},
        {PixelFormat::ETC2_RGB8, 5, 5, 2 * 2 * 8},
        {PixelFormat::ASTC_6x6_LDR, 13, 7, 3 * 2 * 16},
        {PixelFormat::RGBA16Float, 3, 3, 3 * 3 * 8},
    };
    // Partial blocks round up. ETC2 at 5 x 5 needs 2 x 2 blocks of 8 bytes, 32 in all, and ASTC
    // 6x6 at 13 x 7 needs 3 x 2 blocks of 16 bytes, 96 in all. For RGBA16Float a block is a single
    // pixel.
    for (const Case& c : cases)
        EXPECT_EQ(BytesPerImage(c.format, c.width, c.height), c.bytes) << static_cast<uint32_t>(c.format);
    // An unknown format yields a zero layout, which callers can test before they divide by or
    // multiply with it.
    EXPECT_EQ(LayoutOf(static_cast<PixelFormat>(999)).bytesPerBlock, 0u);

    TextureDescriptor d;
    d.textureType = TextureType::TypeCube;
    d.pixelFormat = PixelFormat::PVRTC_RGBA_4BPP;
    d.width = d.height = 256;
    // A side of 256 halves to 1 in nine levels, 0 to 8; a tenth has no size, and asking for it
    // below gives a null texture.
    d.mipmapLevelCount = 9;
    Ref<Texture> cube = device->newTexture(d);
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->sliceCount(), 6u);
    // Slice 5 is the last face and level 8 is 1 x 1 pixel, yet it still takes 2 x 2 blocks of 8
    // bytes.
    EXPECT_EQ(cube->image(5, 8).size(), 32u);
    d.mipmapLevelCount = 10;
    EXPECT_FALSE(device->newTexture(d));
    EXPECT_NE(takeError().find("mipmapLevelCount 10"), std::string::npos);
}

TEST_F(MetalDeviceTest, ClearLoadActionsFillTheAttachmentAndResolveTakesSampleZero)
{
    make();
    Ref<Texture> msaa = texture(2, 2, PixelFormat::BGRA8Unorm, kTextureUsageRenderTarget, 1, 4);
    Ref<Texture> resolved = texture(2, 2, PixelFormat::BGRA8Unorm);
    TextureDescriptor dd;
    dd.pixelFormat = PixelFormat::Depth32Float;
    dd.textureType = TextureType::Type2DMultisample;
    dd.sampleCount = 4;
    dd.width = dd.height = 2;
    dd.usage = kTextureUsageRenderTarget;
    // Private storage is closed to getBytes, so the test reads this texture through image()
    // further down.
    dd.storageMode = StorageMode::Private;
    Ref<Texture> depth = device->newTexture(dd);
    ASSERT_TRUE(msaa && resolved && depth);

    RenderPassDescriptor p = pass(msaa, LoadAction::Clear);
    p.colorAttachments[0].clearColor = {1.0, 0.5, 0.0, 1.0};
    p.colorAttachments[0].storeAction = StoreAction::Unknown;
    p.colorAttachments[0].resolveTexture = resolved;
    p.depthAttachment.texture = depth;
    p.depthAttachment.loadAction = LoadAction::Clear;
    p.depthAttachment.clearDepth = 0.25;
    Ref<CommandBuffer> commands = queue->commandBuffer();
    RenderCommandEncoder* encoder = commands->renderCommandEncoder(p);
    // Replaces the Unknown set in the descriptor. It has to come before endEncoding, when the pass
    // is finished and the resolve target gets its pixels.
    encoder->setColorStoreAction(StoreAction::MultisampleResolve, 0);
    encoder->endEncoding();
    commands->commit();

    std::vector<uint8_t> back(16, 0);
    resolved->getBytes(back.data(), 8, 0, {{0, 0, 0}, {2, 2, 1}}, 0);
    // Memory order is blue, green, red, alpha. The clear color gives blue 0, green 0.5 * 255 =
    // 127.5 rounded to 128, and red and alpha 255.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::vector<uint8_t>(back.begin() + 4 * i, back.begin() + 4 * i + 4),
                  (std::vector<uint8_t>{0, 128, 255, 255}));
    float d = 0;
    std::memcpy(&d, depth->image(0, 0).data() + 3 * 4 * 4, 4); // the last sample's last pixel
    EXPECT_EQ(d, 0.25f);
}

TEST_F(MetalDeviceTest, MipmapGenerationAveragesTwoByTwoBlocks)
{
    make();
    Ref<Texture> t = texture(2, 2, PixelFormat::R8Unorm, kTextureUsageShaderRead, 2);
    // The sum is 101 and the average 25.25, stored as 25. The odd value 41 makes the division
    // inexact, so the rounding is tested too.
    const uint8_t pixels[4] = {10, 20, 30, 41};
    t->replaceRegion({{0, 0, 0}, {2, 2, 1}}, 0, 0, pixels, 2);
    Ref<CommandBuffer> commands = queue->commandBuffer();
    BlitCommandEncoder* blit = commands->blitCommandEncoder();
    blit->generateMipmaps(t.get());
    blit->endEncoding();
    commands->commit();
    uint8_t top = 0;
    // The last argument selects level 1, the single pixel that the 2 x 2 level reduces to.
    t->getBytes(&top, 1, 0, {{0, 0, 0}, {1, 1, 1}}, 1);
    EXPECT_EQ(top, 25);
}

TEST_F(MetalDeviceTest, EncoderCallsAreLoggedAsSelectorsAndArguments)
{
    make();
    Ref<Texture> target = texture(8, 8);
    Ref<RenderPipelineState> state = pipeline(PixelFormat::RGBA8Unorm);
    Ref<Buffer> vertices = device->newBuffer(64, 0);
    ASSERT_TRUE(state);
    Ref<CommandBuffer> commands = queue->commandBuffer();
    RenderCommandEncoder* encoder = commands->renderCommandEncoder(pass(target));
    encoder->setRenderPipelineState(state.get());
    encoder->setVertexBuffer(vertices.get(), 16, 0);
    // Moves the offset of the buffer already bound at index 0; it needs that binding, and 32 is
    // inside the 64 bytes.
    encoder->setVertexBufferOffset(32, 0);
    encoder->setScissorRect({0, 0, 8, 8});
    encoder->drawPrimitives(PrimitiveType::Triangle, 0, 3);
    encoder->endEncoding();
    commands->commit();
    const std::vector<std::string> log = commands->log();
    // An ASSERT, because the lines below index the log up to 6.
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0], "renderCommandEncoderWithDescriptor: color0=" + target->name() + " load=0 store=1");
    EXPECT_EQ(log[2], "setVertexBuffer:offset:atIndex: " + vertices->name() + " 16 0");
    EXPECT_EQ(log[3], "setVertexBufferOffset:atIndex: 32 0");
    // The draw call without an instance count is logged under the longer selector with one
    // instance. The numbers are Triangle as 3, start 0, count 3 and instances 1.
    EXPECT_EQ(log[5], "drawPrimitives:vertexStart:vertexCount:instanceCount: 3 0 3 1");
    EXPECT_EQ(log[6], "endEncoding");
}

// Each case misuses the device once; the device names the misuse and drops
// the call.
TEST_F(MetalDeviceTest, ValidationReportsEachMisuse)
{
    make();
    Ref<Texture> target = texture(8, 8);
    Ref<Texture> sampled = texture(8, 8, PixelFormat::RGBA8Unorm, kTextureUsageShaderRead);
    Ref<Texture> msaaTarget = texture(8, 8, PixelFormat::RGBA8Unorm, kTextureUsageRenderTarget, 1, 4);
    Ref<Buffer> buffer = device->newBuffer(16, 0);
    Ref<Buffer> hidden = device->newBuffer(16, ResourceOptionsFor(StorageMode::Private));
    Ref<RenderPipelineState> rgba = pipeline(PixelFormat::RGBA8Unorm);
    Ref<RenderPipelineState> bgra = pipeline(PixelFormat::BGRA8Unorm);
    std::string error;
    // The kernel writes the texture at index 2, and this declaration is what makes the device
    // require shader-write usage of whatever is bound there.
    Ref<Library> kernels = device->newLibrary(
        "kernel void k(texture2d<float, access::write> out [[texture(2)]], uint2 id [[thread_position_in_grid]]) {}",
        &error);
    // The function is a temporary; it lives until the end of this statement, which is long enough
    // for the call that takes its raw pointer.
    Ref<ComputePipelineState> compute = device->newComputePipelineState(kernels->newFunction("k").get(), &error);
    ASSERT_TRUE(compute);
    Ref<Drawable> drawable = device->newDrawable(8, 8);

    struct Case
    {
        const char* name;
        // Gets a fresh command buffer and may end with it uncommitted or with an encoder still
        // open, since only the reported error is checked.
        std::function<void(CommandBuffer*)> misuse;
        const char* expected;
    };
    const Case cases[] = {
        {"second encoder", [&](CommandBuffer* c) { c->blitCommandEncoder(); c->blitCommandEncoder(); },
         "has not ended its encoding"},
        {"commit while open", [&](CommandBuffer* c) { c->blitCommandEncoder(); c->commit(); }, "commit while"},
        {"after endEncoding",
         [&](CommandBuffer* c) { BlitCommandEncoder* b = c->blitCommandEncoder(); b->endEncoding(); b->endEncoding(); },
         "endEncoding after endEncoding"},
        {"after commit", [&](CommandBuffer* c) { c->commit(); c->computeCommandEncoder(); }, "after commit"},
        {"draw without pipeline",
         [&](CommandBuffer* c)
         {
             RenderCommandEncoder* e = c->renderCommandEncoder(pass(target));
             e->drawPrimitives(PrimitiveType::Triangle, 0, 3);
             e->endEncoding();
         },
         "without a render pipeline state"},
        {"pipeline format",
         [&](CommandBuffer* c)
         {
             RenderCommandEncoder* e = c->renderCommandEncoder(pass(target));
             // The target is RGBA8Unorm, 70, and this pipeline was built for BGRA8Unorm, 80; the
             // message quotes both numbers.
             e->setRenderPipelineState(bgra.get());
             e->endEncoding();
         },
         "is format 70, the pipeline's 80"},
        {"pipeline samples",
         [&](CommandBuffer* c)
         {
             RenderCommandEncoder* e = c->renderCommandEncoder(pass(msaaTarget));
             e->setRenderPipelineState(rgba.get());
             e->endEncoding();
         },
         "the pass has 4 samples, the pipeline 1"},
        {"buffer index",
         [&](CommandBuffer* c)
         {
             RenderCommandEncoder* e = c->renderCommandEncoder(pass(target));
             // Buffer indices run from 0 to 30, so 31 is the first one refused.
             e->setFragmentBuffer(buffer.get(), 0, 31);
             e->endEncoding();
         },
         "index 31 is not below 31"},
        {"buffer offset",
         [&](CommandBuffer* c)
         {
             RenderCommandEncoder* e = c->renderCommandEncoder(pass(target));
             // The buffer has 16 bytes, so 16 is the first offset with nothing behind it.
             e->setVertexBuffer(buffer.get(), 16, 0);
             e->endEncoding();
         },
         "offset 16 is not below"},
        {"scissor",
         [&](CommandBuffer* c)
         {
             RenderCommandEncoder* e = c->renderCommandEncoder(pass(target));
             // The rectangle starts at 4 and is 5 wide, so it ends at 9, one pixel beyond the
             // 8-pixel width.
             e->setScissorRect({4, 0, 5, 8});
             e->endEncoding();
         },
         "(4, 0, 5, 8) lies outside the 8 x 8 attachment"},
        {"render-target usage",
         [&](CommandBuffer* c) { c->renderCommandEncoder(pass(sampled))->endEncoding(); }, "lacks render-target usage"},
        {"shader-write usage",
         [&](CommandBuffer* c)
         {
             ComputeCommandEncoder* e = c->computeCommandEncoder();
             e->setComputePipelineState(compute.get());
             // Index 2 is the one the kernel writes, and this texture was created for reading
             // only.
             e->setTexture(sampled.get(), 2);
             e->dispatchThreadgroups({1, 1, 1}, {8, 8, 1});
             e->endEncoding();
         },
         "is written without shader-write usage"},
        {"indirect dispatch arguments",
         [&](CommandBuffer* c)
         {
             ComputeCommandEncoder* e = c->computeCommandEncoder();
             e->setComputePipelineState(compute.get());
             // The arguments are three 32-bit counts, 12 bytes. From offset 8 they would end at
             // 20, past the 16-byte buffer.
             e->dispatchThreadgroupsWithIndirectBuffer(buffer.get(), 8, {1, 1, 1});
             e->endEncoding();
         },
         "the arguments lie outside"},
        {"second present",
         [&](CommandBuffer* c) { c->presentDrawable(drawable.get()); c->presentDrawable(drawable.get()); },
         "presented a second time"},
        {"private contents", [&](CommandBuffer*) { EXPECT_EQ(hidden->contents(), nullptr); }, "private storage"},
        {"private texture upload",
         [&](CommandBuffer*)
         {
             uint8_t pixel[4] = {};
             // The drawable's texture has private storage, so the upload is refused before any
             // pixel is written.
             drawable->texture()->replaceRegion({{0, 0, 0}, {1, 1, 1}}, 0, 0, pixel, 4);
         },
         "CPU access to a texture in private"},
    };
    for (const Case& c : cases)
    {
        // A new buffer for each case keeps an encoder left open by one misuse from affecting the
        // next.
        Ref<CommandBuffer> commands = queue->commandBuffer();
        c.misuse(commands.get());
        // takeError() also demands exactly one error. A stray report raised while a buffer is
        // dropped would turn up in the following case's count.
        EXPECT_NE(takeError().find(c.expected), std::string::npos) << c.name;
    }
}

TEST_F(MetalDeviceTest, AsynchronousCompletionRunsHandlersInCommitOrderOnTheGpuThread)
{
    make({}, CompletionMode::Asynchronous);
    // Pausing before the first commit holds all three buffers back, so the Committed check below
    // does not race with the GPU thread.
    device->pauseExecution();
    std::vector<int> order;
    std::mutex orderMutex;
    // Starts true and is cleared if a handler ever finds itself on the test's own thread.
    std::atomic<bool> onOtherThread{true};
    const std::thread::id self = std::this_thread::get_id();
    std::vector<Ref<CommandBuffer>> buffers;
    for (int i = 0; i < 3; ++i)
    {
        Ref<CommandBuffer> commands = queue->commandBuffer();
        commands->addCompletedHandler(
            [&, i](CommandBuffer*)
            {
                if (std::this_thread::get_id() == self)
                    onOtherThread = false;
                std::lock_guard<std::mutex> lock(orderMutex);
                order.push_back(i);
            });
        commands->commit();
        // Holding a reference keeps the buffers available for the status checks after the loop.
        buffers.push_back(commands);
    }
    EXPECT_EQ(buffers[0]->status(), CommandBufferStatus::Committed) << "paused: nothing executes";
    device->resumeExecution();
    // Buffers execute in commit order, so waiting for the last one also covers the two before it
    // and their handlers.
    buffers[2]->waitUntilCompleted();
    EXPECT_EQ(buffers[0]->status(), CommandBufferStatus::Completed);
    EXPECT_TRUE(onOtherThread);
    // The GPU thread writes the vector under this mutex, so the comparison takes it as well.
    std::lock_guard<std::mutex> lock(orderMutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST_F(MetalDeviceTest, LibrariesCompileByTextAndFailOnTheErrorMarker)
{
    make();
    std::string error;
    Ref<Library> library = device->newLibrary("struct V { float4 p [[position]]; };\n"
                                              "vertex V main_vs(uint i [[vertex_id]]) { return V(); }\n"
                                              "fragment half4 main_fs(V in [[stage_in]]) { return 0; }\n"
                                              "kernel void blur(texture2d<half, access::read_write> t [[texture(1)]],\n"
                                              "                 texture2d<half> s [[texture(0)]]) {}\n",
                                              &error);
    ASSERT_TRUE(library) << error;
    // Names come in source order, with vertex, fragment and kernel functions in one list.
    EXPECT_EQ(library->functionNames(), (std::vector<std::string>{"main_vs", "main_fs", "blur"}));
    EXPECT_EQ(library->newFunction("main_fs")->functionType(), FunctionType::Fragment);
    // Only index 1 is declared with write access. The texture at index 0 names no access and
    // therefore does not count as written.
    EXPECT_EQ(library->newFunction("blur")->writtenTextures(), std::vector<uint32_t>{1});
    EXPECT_FALSE(library->newFunction("missing"));

    // The marker stands indented on the second line. The message carries that line number and the
    // text after #error, with the indentation gone.
    EXPECT_FALSE(device->newLibrary("vertex float4 v() { return 0; }\n  #error no such type 'foo'\n", &error));
    EXPECT_EQ(error, "program_source:2: error: no such type 'foo'");
    RenderPipelineDescriptor d;
    // A fragment function in the vertex slot is refused through the error string and a null Ref.
    // It adds no validation error, which TearDown would reject.
    d.vertexFunction = library->newFunction("main_fs");
    EXPECT_FALSE(device->newRenderPipelineState(d, &error));
    EXPECT_EQ(error, "the pipeline needs a vertex function");
}

TEST_F(MetalDeviceTest, CompilationsAreRecordedWithTheirOptionsWarningsAndPatchAttributes)
{
    make();
    std::string error;
    CompileOptions precise;
    precise.fastMathEnabled = false;
    // The patch attribute is written in three ways: on the line before the function, on the same
    // line with extra spaces, and not at all. It must apply to the function that follows it and no
    // further, so plain() reports None and 0.
    Ref<Library> library = device->newLibrary("[[patch(quad, 4)]]\nvertex float4 post(uint p [[patch_id]]) { return 0; }\n"
                                              "[[ patch(triangle,3) ]] vertex float4 tri() { return 0; }\n"
                                              "vertex float4 plain() { return 0; }\n#warning unused variable 'x'\n",
                                              precise, &error);
    ASSERT_TRUE(library);
    EXPECT_EQ(error, "program_source:5: warning: unused variable 'x'");
    EXPECT_EQ(library->newFunction("post")->patchType(), PatchType::Quad);
    EXPECT_EQ(library->newFunction("post")->patchControlPointCount(), 4);
    EXPECT_EQ(library->newFunction("tri")->patchType(), PatchType::Triangle);
    EXPECT_EQ(library->newFunction("tri")->patchControlPointCount(), 3);
    EXPECT_EQ(library->newFunction("plain")->patchType(), PatchType::None);
    EXPECT_EQ(library->newFunction("plain")->patchControlPointCount(), 0);

    // This overload takes no options, so the record below shows fast math at its default, on.
    EXPECT_FALSE(device->newLibrary("#error x\n", &error));
    const std::vector<LibraryCompilation> compiled = device->compiledLibraries();
    // Failed compilations are recorded as well, in call order and with their source text.
    ASSERT_EQ(compiled.size(), 2u);
    EXPECT_FALSE(compiled[0].options.fastMathEnabled);
    EXPECT_TRUE(compiled[0].succeeded);
    EXPECT_EQ(compiled[1].source, "#error x\n");
    EXPECT_TRUE(compiled[1].options.fastMathEnabled);
    EXPECT_FALSE(compiled[1].succeeded);
}

TEST_F(MetalDeviceTest, VertexFunctionsReportTheAttributesOfTheirStageInput)
{
    make();
    Ref<Library> library = device->newLibrary(
        "struct In { float3 position [[attribute(0)]]; half4 colour [[ attribute( 3 ) ]]; float2 unused; };\n"
        "struct ControlPoint { float4 position [[attribute(0)]]; uchar2 uv [[attribute(1)]]; };\n"
        "struct PatchIn { patch_control_point<ControlPoint> points; float4 tint [[attribute(4)]]; };\n"
        "vertex float4 vert(In input [[stage_in]], uint v [[vertex_id]]) { return 0; }\n"
        "[[patch(quad, 4)]] vertex float4 post(PatchIn input [[stage_in]]) { return 0; }\n"
        "[[patch(triangle, 3)]] vertex float4 bare(patch_control_point<ControlPoint> points [[stage_in]]) { return 0; }\n"
        "vertex float4 none(uint v [[vertex_id]]) { return 0; }\n",
        nullptr);
    ASSERT_TRUE(library);
    struct Expected
    {
        const char* name;
        uint32_t index;
        DataType type;
        // Both flags are false for ordinary vertex input. In a patch function, members reached
        // through patch_control_point set the second and direct members of the patch struct the
        // first.
        bool patchData, controlPointData;
    };
    struct Case
    {
        const char* function;
        std::vector<Expected> attributes;
    };
    // A member without an attribute, such as unused, is left out. Control-point attributes come
    // before tint because the points member is declared first, and bare() takes the control points
    // directly without a patch struct.
    const Case cases[] = {
        {"vert", {{"position", 0, DataType::Float3, false, false}, {"colour", 3, DataType::Half4, false, false}}},
        {"post",
         {{"position", 0, DataType::Float4, false, true}, {"uv", 1, DataType::UChar2, false, true}, {"tint", 4, DataType::Float4, true, false}}},
        {"bare", {{"position", 0, DataType::Float4, false, true}, {"uv", 1, DataType::UChar2, false, true}}},
        {"none", {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<FunctionAttribute> attributes = library->newFunction(c.function)->vertexAttributes();
        // Stops the test on a size mismatch, since the loop indexes both lists with the same i.
        ASSERT_EQ(attributes.size(), c.attributes.size()) << c.function;
        for (size_t i = 0; i < attributes.size(); ++i)
        {
            EXPECT_EQ(attributes[i].name, c.attributes[i].name) << c.function;
            EXPECT_EQ(attributes[i].attributeIndex, c.attributes[i].index) << c.function << " " << i;
            EXPECT_EQ(attributes[i].attributeType, c.attributes[i].type) << c.function << " " << i;
            EXPECT_EQ(attributes[i].isPatchData, c.attributes[i].patchData) << c.function << " " << i;
            EXPECT_EQ(attributes[i].isPatchControlPointData, c.attributes[i].controlPointData) << c.function << " " << i;
        }
    }
}

TEST_F(MetalDeviceTest, ATwoDimensionalViewShowsOneFaceAndLevel)
{
    make();
    TextureDescriptor d;
    d.textureType = TextureType::TypeCube;
    d.width = d.height = 4;
    d.mipmapLevelCount = 2;
    Ref<Texture> cube = device->newTexture(d);
    const uint8_t face3[4] = {1, 2, 3, 4};
    // Writes one pixel of face 3 at level 1, which is 2 x 2 because level 0 is 4 x 4.
    cube->replaceRegion({{0, 0, 0}, {1, 1, 1}}, 1, 3, face3, 4);
    Ref<Texture> view = cube->newTextureView2D(PixelFormat::RGBA8Unorm, 1, 3);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->textureType(), TextureType::Type2D);
    EXPECT_EQ(view->width(), 2u);
    uint8_t read[4] = {};
    // The view has its own numbering: its level 0 is the cube's level 1 of face 3, so the pixel
    // uploaded above is read back from there.
    view->getBytes(read, 4, 0, {{0, 0, 0}, {1, 1, 1}}, 0);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 4), std::vector<uint8_t>(face3, face3 + 4));
    // A cube's faces are 0 to 5, so slice 6 gives a null view and one validation error, which is
    // cleared below to satisfy TearDown.
    EXPECT_FALSE(cube->newTextureView2D(PixelFormat::RGBA8Unorm, 0, 6));
    EXPECT_EQ(device->validationErrors().size(), 1u);
    device->clearValidationErrors();
}

TEST_F(MetalDeviceTest, PatchDrawsNeedTheFactorsOfEveryPatch)
{
    make();
    std::string error;
    Ref<Library> library = device->newLibrary("[[patch(quad, 4)]] vertex float4 post() { return 0; }\nfragment half4 fs() { return 1; }\n", &error);
    RenderPipelineDescriptor d;
    d.vertexFunction = library->newFunction("post");
    d.fragmentFunction = library->newFunction("fs");
    d.colorAttachments[0].pixelFormat = PixelFormat::RGBA8Unorm;
    Ref<RenderPipelineState> quads = device->newRenderPipelineState(d, &error);
    ASSERT_TRUE(quads) << error;
    Ref<Texture> target = texture(4, 4);
    // A quad patch takes four edge and two inside factors of 2 bytes each, 12 bytes in all, so 128
    // bytes serve ten patches and leave 8 over.
    Ref<Buffer> factors = device->newBuffer(128, 0);
    Ref<CommandBuffer> commands = queue->commandBuffer();
    RenderCommandEncoder* encoder = commands->renderCommandEncoder(pass(target));
    encoder->setRenderPipelineState(quads.get());
    encoder->setTessellationFactorBuffer(factors.get(), 0, 0);
    encoder->drawPatches(4, 0, 10, nullptr, 0, 1, 0); // 120 bytes: fits
    encoder->drawPatches(4, 0, 11, nullptr, 0, 1, 0); // 132 bytes: refused
    encoder->endEncoding();
    commands->commit();
    const std::vector<std::string> errors = device->validationErrors();
    // Exactly one error shows both that the ten-patch draw was accepted and that the refused one
    // did not spoil the rest of the encoding.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("tessellation factors of 11 patches (12 bytes each)"), std::string::npos) << errors[0];
    device->clearValidationErrors();
}

TEST_F(MetalDeviceTest, HeapsHandOutBuffersUntilFullAndTakeTheSpaceBack)
{
    make();
    Ref<Heap> heap = device->newHeap({1024, StorageMode::Private});
    ASSERT_TRUE(heap);
    // The 300 bytes occupy 512 in the heap: the used size below is 768, of which the second buffer
    // takes 256.
    Ref<Buffer> a = heap->newBuffer(300, 0);
    Ref<Buffer> b = heap->newBuffer(256, 0);
    ASSERT_TRUE(a && b);
    // The buffers were requested with options 0, which elsewhere means shared storage; in a heap
    // the heap's own mode decides.
    EXPECT_EQ(a->storageMode(), StorageMode::Private);
    EXPECT_EQ(heap->usedSize(), 768u);
    // Only 1024 - 768 = 256 bytes are left. A full heap answers null without a validation error,
    // so nothing needs clearing.
    EXPECT_FALSE(heap->newBuffer(512, 0));
    a.reset();
    EXPECT_EQ(heap->usedSize(), 256u);
    // Releasing the first buffer gave its 512 bytes back, so the same request now fits. This
    // buffer is a temporary and is freed at the end of the statement.
    EXPECT_TRUE(heap->newBuffer(512, 0));

    DeviceProfile noHeaps;
    noHeaps.heaps = false;
    Ref<Device> other = Device::Create(noHeaps);
    // A device whose profile has no heaps answers null here.
    EXPECT_FALSE(other->newHeap({1024, StorageMode::Private}));
}

TEST_F(MetalDeviceTest, ObjectsAliveAtTheDevicesDestructionAreReported)
{
    make();
    Ref<Buffer> kept = device->newBuffer(4, 0);
    kept->setLabel("kept buffer");
    {
        // The inner scope releases the command buffer, so it must be missing from the list of live
        // objects below.
        Ref<CommandBuffer> commands = queue->commandBuffer();
        commands->commit();
    }
    // An object without a label is listed by its generated name, a labelled one by its label, each
    // with its reference count.
    EXPECT_EQ(device->liveObjects(), (std::vector<std::string>{queue->name() + " (1 references)",
                                                               "kept buffer (1 references)"}));
    queue.reset();
    // The buffer is still referenced, so it outlives its device and the destruction adds it to the
    // leak report, prefixed with the device's name.
    device.reset();
    const std::vector<std::string> leaks = LeakReport();
    ASSERT_EQ(leaks.size(), leaksBefore + 1);
    EXPECT_EQ(leaks.back(), "Velto Memory GPU: kept buffer (1 references)");
    kept.reset();
    // Clearing removes the entries of earlier tests as well as this one, so the baseline has to
    // become zero for TearDown's comparison to hold.
    ClearReports();
    leaksBefore = 0;
}
} // namespace

namespace
{
TEST_F(MetalDeviceTest, CommandBuffersReportTheirGPUTimeToCompletionHandlers)
{
    // A profile value of 0 lets the device measure the execution itself; 0.5 must come back as the
    // exact duration.
    for (double given : {0.0, 0.5})
    {
        DeviceProfile profile;
        profile.commandBufferGPUSeconds = given;
        make(profile);
        Ref<CommandBuffer> commands = queue->commandBuffer();
        EXPECT_EQ(commands->GPUStartTime(), 0.0) << "nothing before completion";
        // Starts negative, so a handler that did not run fails both of the checks below.
        double seen = -1.0;
        // The handler runs inside commit() in this synchronous mode, so the local is set when the
        // next line is reached and is still alive.
        commands->addCompletedHandler([&seen](CommandBuffer* done) { seen = done->GPUEndTime() - done->GPUStartTime(); });
        commands->commit();
        EXPECT_GT(commands->GPUStartTime(), 0.0);
        EXPECT_GE(commands->GPUEndTime(), commands->GPUStartTime());
        if (given > 0.0)
            EXPECT_DOUBLE_EQ(seen, given);
        else
            EXPECT_GE(seen, 0.0) << "the execution's own duration";
        // Checked here because TearDown skips the error list once the device has been released.
        EXPECT_EQ(device->validationErrors(), std::vector<std::string>{});
        // Command buffer, queue and device go in this order, so the device has no live object left
        // to report and the next pass starts with a new one.
        commands.reset();
        queue.reset();
        device.reset();
    }
}
} // namespace
