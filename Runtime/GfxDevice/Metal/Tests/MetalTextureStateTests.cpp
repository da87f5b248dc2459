/*
 * Binds textures by id through MetalTextureState, then checks the slot tables and the encoder
 * calls that reach the command buffer's log. SetMetalTexture resolves an id through the resource
 * map and fills a texture slot and, unless it is -1, a sampler slot; nothing is sent until
 * ApplyTextureBindings runs. The fixture maps ids 10 to 12 to its three entries and opens one
 * render pass on demand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/Metal/MetalTextureState.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class MetalTextureStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mtl::TextureDescriptor d;
        d.width = d.height = 8;
        d.mipmapLevelCount = 4;
        d.usage = mtl::kTextureUsageShaderRead | mtl::kTextureUsageShaderWrite | mtl::kTextureUsageRenderTarget;
        for (int i = 0; i < 3; ++i)
        {
            entries[i].texture = device->newTexture(d);
            // The map is given the entry's address, so a test can change an entry's fields later
            // without updating the map again.
            map.UpdateResource(10 + i, &entries[i]);
        }
        target = device->newTexture(d);
        commands = queue->commandBuffer();
    }

    void TearDown() override
    {
        // Metal requires an encoder to be ended before it is released, so this comes before the
        // command buffer goes. The validation errors are read last to cover the cleanup as well.
        if (render)
            render->endEncoding();
        commands.reset();
        map.ReleasePages();
        EXPECT_EQ(device->validationErrors(), std::vector<std::string>{});
    }

    // Opens the pass on first use and returns the same encoder afterwards. It draws into target,
    // which is not one of the mapped textures, so no test samples its own render target.
    mtl::RenderCommandEncoder* Render()
    {
        if (!render)
        {
            mtl::RenderPassDescriptor pass;
            pass.colorAttachments[0].texture = target;
            render = commands->renderCommandEncoder(pass);
        }
        return render;
    }

    // The calls logged after the pass began.
    std::vector<std::string> Calls() const
    {
        // Needs Render() to have been called: the skipped first entry is the one that began the
        // pass, and an empty log has none.
        std::vector<std::string> log = commands->log();
        return std::vector<std::string>(log.begin() + 1, log.end());
    }

    mtl::Ref<mtl::Device> device = mtl::Device::Create();
    mtl::Ref<mtl::CommandQueue> queue = device->newCommandQueue();
    mtl::Ref<mtl::CommandBuffer> commands;
    mtl::Ref<mtl::Texture> target;
    mtl::RenderCommandEncoder* render = nullptr;
    GfxResourceIDMap map;
    MetalTextureEntry entries[3];
};

TEST_F(MetalTextureStateTest, ChangedSlotsGoInOneRangedCallAndRepeatsSendNothing)
{
    MetalTextureState state(device.get(), &map);
    ASSERT_TRUE(state.SetMetalTexture(2, 3, 3, -1, TextureID(10)));
    ASSERT_TRUE(state.SetMetalTexture(2, 7, 7, -1, TextureID(11)));
    state.ApplyTextureBindings(2, 2, Render(), nullptr, MetalTextureState::kChanged);
    std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    // Slots 3 and 7 changed, so one range starts at 3 with length 7 - 3 + 1 = 5 and sends nil for
    // slots 4 to 6. Comparing rfind at position 0 with 0 tests for a prefix.
    EXPECT_EQ(calls[0].rfind("setFragmentTextures:withRange: 3 5 " + entries[0].texture->name() + " nil nil nil " +
                                 entries[1].texture->name(),
                             0),
              0u)
        << calls[0];
    EXPECT_EQ(calls[1].rfind("setFragmentSamplerStates:withRange: 3 5", 0), 0u) << calls[1];

    ASSERT_TRUE(state.SetMetalTexture(2, 3, 3, -1, TextureID(10)));
    state.ApplyTextureBindings(2, 2, Render(), nullptr, MetalTextureState::kChanged);
    EXPECT_EQ(Calls().size(), 2u) << "the same texture and sampler again send nothing";

    // A new encoder gets everything bound so far.
    state.ApplyTextureBindings(2, 2, Render(), nullptr, MetalTextureState::kAllBound);
    // Two more calls, one for textures and one for samplers, although no slot changed.
    EXPECT_EQ(Calls().size(), 4u);
}

TEST_F(MetalTextureStateTest, AnUnknownIdBindsTheTransparentDefaultWithAPointClampedSampler)
{
    MetalTextureState state(device.get(), &map);
    // Id 0 is refused with false, while the unmapped id 99 succeeds and binds the default.
    EXPECT_FALSE(state.SetMetalTexture(1, 0, 0, -1, TextureID(0)));
    ASSERT_TRUE(state.SetMetalTexture(1, 0, 0, -1, TextureID(99)));
    mtl::Texture* fallback = state.TextureAt(1, 0);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->width(), 4u);
    EXPECT_EQ(fallback->pixelFormat(), mtl::PixelFormat::RGBA8Unorm);
    // 4 by 4 pixels of 4 bytes make 64 bytes, all zero, hence transparent black.
    EXPECT_EQ(fallback->image(0, 0), std::vector<uint8_t>(64, 0));
    const mtl::SamplerDescriptor& sampler = state.SamplerAt(1, 0)->descriptor();
    EXPECT_EQ(sampler.minFilter, mtl::SamplerMinMagFilter::Nearest);
    EXPECT_EQ(sampler.sAddressMode, mtl::SamplerAddressMode::ClampToEdge);
    // The label spells out the key: filter 0, then wrap mode 1 for each of U, V and W.
    EXPECT_EQ(sampler.label, "Sampler_flt0_wrap111");

    LogCapture log;
    // 0xFFFFF is 1048575, the largest id accepted; 0x100000 below is the first one past it, which
    // logs a message and gets the same default texture.
    map.UpdateResource(0xFFFFF, &entries[1]);
    ASSERT_TRUE(state.SetMetalTexture(1, 2, -1, -1, TextureID(0xFFFFF)));
    EXPECT_EQ(state.TextureAt(1, 2), entries[1].texture.get()) << "the last id is looked up normally";
    ASSERT_TRUE(state.SetMetalTexture(1, 1, -1, -1, TextureID(0x100000)));
    EXPECT_EQ(state.TextureAt(1, 1), fallback);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Resource ID out of range in GetResource: 1048576 (max is 1048575)"});
    state.SetMetalTexture(1, 64, -1, -1, TextureID(10));
    EXPECT_EQ(log.Messages().size(), 2u) << "a slot past the table is refused";
}

TEST_F(MetalTextureStateTest, SamplersAreMadeOncePerKeyWithAnisotropyCappedAt16)
{
    MetalTextureState state(device.get(), &map);
    entries[2].filter = 2;
    entries[2].anisotropy = 32;
    // Set before binding, because the sampler is chosen from the entry's settings.
    entries[2].wrapU = entries[2].wrapV = entries[2].wrapW = 0;
    state.SetMetalTexture(2, 0, 0, -1, TextureID(12));
    state.SetMetalTexture(1, 0, 5, -1, TextureID(12));
    mtl::SamplerState* sampler = state.SamplerAt(2, 0);
    ASSERT_NE(sampler, nullptr);
    // Another stage and another slot get the very same object, so the cache depends on the
    // settings and not on where they are bound.
    EXPECT_EQ(state.SamplerAt(1, 5), sampler) << "cached";
    const mtl::SamplerDescriptor& d = sampler->descriptor();
    // The requested 32 is lowered to 16, the highest anisotropy Metal accepts.
    EXPECT_EQ(d.maxAnisotropy, 16u);
    EXPECT_EQ(d.magFilter, mtl::SamplerMinMagFilter::Linear);
    EXPECT_EQ(d.mipFilter, mtl::SamplerMipFilter::Linear);
    EXPECT_EQ(d.tAddressMode, mtl::SamplerAddressMode::Repeat);
    EXPECT_EQ(sampler->label(), "Sampler_flt2_wrap000");
}

TEST_F(MetalTextureStateTest, AWritableTextureAtAMipLevelBindsAOneLevelView)
{
    MetalTextureState state(device.get(), &map);
    state.ClearStage(0);
    // Asks for level 2 of an 8 by 8 texture, whose width is 8 >> 2 = 2, and binds no sampler.
    state.SetMetalTexture(0, 1, -1, 2, TextureID(10));
    mtl::Texture* view = state.TextureAt(0, 1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentTexture(), entries[0].texture.get());
    EXPECT_EQ(view->mipmapLevelCount(), 1u);
    EXPECT_EQ(view->width(), 2u);
    EXPECT_EQ(&view->image(0, 0), &entries[0].texture->image(0, 2)) << "the view shares the level's memory";
}
} // namespace
