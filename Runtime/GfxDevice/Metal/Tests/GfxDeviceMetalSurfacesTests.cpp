/*
 * Checks how render surfaces are built, labelled, rescaled, aliased, resolved and discarded, and
 * how target set-ups and render passes turn into encoders and switch counts. The fixture's helpers
 * create surfaces through the device and note them for destruction ahead of the base tear-down.
 * Results are read from the surface records, from the texture entries found by ID and from the
 * recorded Metal calls. Several tests change the global graphics caps to reach one path; they do
 * so after Make, because creating the device fills the caps, and set them back at the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalTextureState.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"

// Render surfaces: the textures behind them, sample counts, labels,
// rescaling, usage hints and target set-ups that only change actions.
namespace
{
struct MetalSurfacesTest : metal_test::MetalDeviceTest
{
    // The device is kept beside the surface so that tear-down destroys each surface through the
    // device that made it.
    struct Made
    {
        RenderSurfaceBase* surface;
        GfxDevice* device;
    };
    std::vector<Made> made;

    void TearDown() override
    {
        // Destroying a surface calls into its device, so this has to come before the base
        // tear-down.
        for (Made& m : made)
            m.device->DestroyRenderSurface(m.surface);
        made.clear();
        MetalDeviceTest::TearDown();
    }

    // The surface is noted for tear-down, so a test must not destroy it itself. An ID is passed by
    // the tests that later look the texture up or name it by ID; the others leave it at 0.
    RenderSurfaceMetal* Color(int width, int height, int samples, TextureDimension dimension = kTexDim2D, uint32_t flags = 0,
                              int depth = 1, uint32_t id = 0)
    {
        RenderSurfaceBase* s =
            metal->CreateRenderColorSurface(TextureID(id), width, height, samples, depth, dimension, kFormatRGBA8_UNorm, flags);
        made.push_back({s, metal});
        return static_cast<RenderSurfaceMetal*>(s);
    }

    // Depth surfaces are 8 by 8 throughout, and the colour surfaces paired with them here have the
    // same size. As with Color, tear-down destroys the result.
    RenderSurfaceMetal* Depth(int samples, GraphicsFormat format, uint32_t flags = 0)
    {
        RenderSurfaceBase* s = metal->CreateRenderDepthSurface(TextureID(0), 8, 8, samples, 1, kTexDim2D, format, flags);
        made.push_back({s, metal});
        return static_cast<RenderSurfaceMetal*>(s);
    }
};

TEST_F(MetalSurfacesTest, MultisampledColourSurfaceGetsAResolveTextureAndBothAreLabelled)
{
    Make();
    RenderSurfaceMetal* surface = Color(16, 8, 4);
    ASSERT_NE(surface->texture, nullptr);
    // The resolve texture receives the four samples of a pixel combined into one value, so its own
    // sample count is 1 and its type is plain 2D.
    ASSERT_NE(surface->resolveTexture, nullptr);
    EXPECT_EQ(surface->texture->textureType(), mtl::TextureType::Type2DMultisample);
    EXPECT_EQ(surface->texture->sampleCount(), 4u);
    EXPECT_EQ(surface->resolveTexture->textureType(), mtl::TextureType::Type2D);
    EXPECT_EQ(surface->resolveTexture->sampleCount(), 1u);
    EXPECT_EQ(surface->texture->usage(), mtl::kTextureUsageShaderRead | mtl::kTextureUsageRenderTarget);

    metal->SetRenderSurfaceName(surface, "Scene");
    // With a resolve texture present, one name yields two labels, so the textures can be told
    // apart in a GPU capture. A single-sampled surface keeps the bare name, as the end of the test
    // shows.
    EXPECT_EQ(surface->texture->label(), "Scene MSAA");
    EXPECT_EQ(surface->resolveTexture->label(), "Scene MSAA resolved");

    RenderSurfaceMetal* single = Color(4, 4, 1);
    EXPECT_EQ(single->resolveTexture, nullptr);
    metal->SetRenderSurfaceName(single, "Plain");
    EXPECT_EQ(single->texture->label(), "Plain");
}

TEST_F(MetalSurfacesTest, TheActiveTargetQueriesAnswerTheCurrentSetUp)
{
    Make();
    RenderSurfaceMetal* first = Color(8, 8, 1);
    RenderSurfaceMetal* second = Color(8, 8, 1);
    RenderSurfaceMetal* depth = Depth(1, kFormatD32_SFloat);
    RenderTargetSetup setup = Targets(first, kLoadActionLoad);
    setup.color[1] = second;
    setup.colorCount = 2;
    setup.depth = depth;
    metal->SetRenderTargets(setup);
    EXPECT_EQ(metal->GetActiveRenderTargetCount(), 2);
    EXPECT_EQ(metal->GetActiveRenderColorSurface(0), first);
    EXPECT_EQ(metal->GetActiveRenderColorSurface(1), second);
    // Valid indices run from 0 to the count minus 1, here 0 and 1. Either side of that the query
    // answers null instead of reading outside the array.
    EXPECT_EQ(metal->GetActiveRenderColorSurface(2), nullptr);
    EXPECT_EQ(metal->GetActiveRenderColorSurface(-1), nullptr);
    EXPECT_EQ(metal->GetActiveRenderDepthSurface(), depth);
    EXPECT_EQ(metal->GetActiveRenderTargetWidth(), 8);
}

TEST_F(MetalSurfacesTest, SampleCountsAndDimensions)
{
    mtl::DeviceProfile profile;
    // Bit n of the mask allows n samples, so the mask is 2 + 16 = 18.
    profile.sampleCounts = (1u << 1) | (1u << 4); // 1 and 4 only
    Make(mtl::CompletionMode::Synchronous, profile);
    struct Case
    {
        int samples;
        uint32_t expected;
    };
    // A count the device lacks is moved to one it has, in either direction: 8 drops to 4 and 2
    // rises to 4, while 0 is taken as 1. Code that needs the real count has to ask the texture,
    // not repeat what it requested.
    for (const Case& c : {Case{8, 4}, Case{0, 1}, Case{1, 1}, Case{2, 4}, Case{4, 4}})
    {
        RenderSurfaceMetal* surface = Color(4, 4, c.samples);
        ASSERT_NE(surface->texture, nullptr) << c.samples;
        EXPECT_EQ(surface->texture->sampleCount(), c.expected) << c.samples;
    }
    EXPECT_EQ(Color(4, 4, 1, kTexDimCube)->texture->textureType(), mtl::TextureType::TypeCube);
    RenderSurfaceMetal* array = Color(4, 4, 1, kTexDim2DArray, 0, 3);
    EXPECT_EQ(array->texture->textureType(), mtl::TextureType::Type2DArray);
    EXPECT_EQ(array->texture->arrayLength(), 3u);
    RenderSurfaceMetal* cubeArray = Color(4, 4, 1, kTexDimCubeArray, 0, 2);
    EXPECT_EQ(cubeArray->texture->textureType(), mtl::TextureType::Type2D);
    EXPECT_EQ(cubeArray->texture->arrayLength(), 2u);
    RenderSurfaceMetal* mipmapped = Color(16, 4, 1, kTexDim2D, kSurfaceHasMipMaps | kSurfaceRandomWrite);
    // The chain follows the longer side: 16, 8, 4, 2, 1 makes five levels, where the height of 4
    // alone would give three.
    EXPECT_EQ(mipmapped->texture->mipmapLevelCount(), 5u);
    EXPECT_NE(mipmapped->texture->usage() & mtl::kTextureUsageShaderWrite, 0u);
}

TEST_F(MetalSurfacesTest, DepthSurfacesGetStencilAndResolveTextures)
{
    Make();
    GetGraphicsCaps().metal.hasMSAADepthResolve = true;
    RenderSurfaceMetal* msaa = Depth(4, kFormatD32_SFloat_S8_UInt);
    ASSERT_NE(msaa->texture, nullptr);
    // The combined format is split over two textures, one for depth and one for stencil, and each
    // then gets its own resolve texture.
    EXPECT_EQ(msaa->texture->pixelFormat(), mtl::PixelFormat::Depth32Float);
    ASSERT_NE(msaa->stencilTexture, nullptr);
    EXPECT_EQ(msaa->stencilTexture->pixelFormat(), mtl::PixelFormat::Stencil8);
    ASSERT_NE(msaa->resolveTexture, nullptr);
    ASSERT_NE(msaa->stencilResolveTexture, nullptr);
    EXPECT_EQ(msaa->stencilResolveTexture->sampleCount(), 1u);
    metal->SetRenderSurfaceName(msaa, "Shadow");
    EXPECT_EQ(msaa->stencilTexture->label(), "Shadow MSAA");
    EXPECT_EQ(msaa->resolveTexture->label(), "Shadow MSAA resolved");
    EXPECT_EQ(msaa->stencilResolveTexture->label(), "Shadow MSAA resolved");

    // The depth-resolve cap is still on here, so the missing resolve texture is due to the flag.
    // The format has no stencil part, hence no stencil texture either.
    RenderSurfaceMetal* noResolve = Depth(4, kFormatD32_SFloat, kSurfaceNoDepthResolveTextures);
    EXPECT_EQ(noResolve->resolveTexture, nullptr);
    EXPECT_EQ(noResolve->stencilTexture, nullptr);
    EXPECT_EQ(noResolve->depthFormat, 1u);

    RenderSurfaceMetal* none = Depth(1, kFormatNone);
    EXPECT_EQ(none->texture, nullptr) << "no depth format: no texture and no validation error";
    GetGraphicsCaps().metal.hasMSAADepthResolve = false;
}

TEST_F(MetalSurfacesTest, RescalingRoundsUpAndTheSameSizeDoesNothing)
{
    Make();
    ASSERT_TRUE(GetGraphicsCaps().hasDynamicResolution);
    // The width is odd so that halving it shows the rounding, and the ID lets the texture entry be
    // compared after each step.
    RenderSurfaceMetal* surface = Color(1921, 10, 1, kTexDim2D, kSurfaceDynamicallyScaled, 1, 0x321);
    ASSERT_NE(surface->texture, nullptr);
    EXPECT_NE(surface->pixelFormat, mtl::PixelFormat::Invalid);
    EXPECT_EQ(metal->GetTextureEntry(TextureID(0x321))->texture.get(), surface->texture);

    metal->ReallocRenderSurface(surface, 0.5f, 0.5f);
    // 1921 * 0.5 = 960.5 goes up to 961, while 10 * 0.5 = 5 is exact.
    EXPECT_EQ(surface->scaledWidth, 961);
    EXPECT_EQ(surface->scaledHeight, 5);
    ASSERT_NE(surface->texture, nullptr);
    EXPECT_EQ(surface->texture->width(), 961u);
    EXPECT_EQ(metal->GetTextureEntry(TextureID(0x321))->texture.get(), surface->texture) << "registered again";
    const mtl::Texture* before = surface->texture;
    // The same scale gives 961 by 5 again, so the existing texture has to stay; making a new one
    // would throw its contents away.
    metal->ReallocRenderSurface(surface, 0.5f, 0.5f);
    EXPECT_EQ(surface->texture, before);
}

TEST_F(MetalSurfacesTest, TextureNamesLabelTheEntryAndItsResolvedTexture)
{
    Make();
    RenderSurfaceMetal* surface = Color(4, 4, 4, kTexDim2D, 0, 1, 0x42);
    // The name arrives by texture ID alone, yet it must reach both textures of the surface, with
    // the same suffixes that SetRenderSurfaceName gives.
    metal->SetTextureName(TextureID(0x42), "RT");
    EXPECT_EQ(surface->texture->label(), "RT MSAA");
    EXPECT_EQ(surface->resolveTexture->label(), "RT MSAA resolved");
    metal->SetTextureName(TextureID(0x43), "none"); // no record: nothing
}

TEST_F(MetalSurfacesTest, SingleSampleHintIsRefusedForASurfaceBeingRendered)
{
    Make();
    const bool storeAndResolve = GetGraphicsCaps().metal.hasStoreAndMultisampleResolve;
    GetGraphicsCaps().metal.hasStoreAndMultisampleResolve = false;
    RenderSurfaceMetal* active = Color(4, 4, 1);
    RenderSurfaceMetal* idle = Color(4, 4, 1);
    metal->SetRenderTargets(Targets(active, kLoadActionLoad));
    // Both surfaces get the hint plus bit 0. The active one ends up with 1, so the refusal drops
    // just the hint bit and still stores the rest.
    metal->SetRenderSurfaceFlags(active, kMetalSurfaceSingleSampleHint | 1);
    metal->SetRenderSurfaceFlags(idle, kMetalSurfaceSingleSampleHint | 1);
    EXPECT_EQ(active->usageHints, 1u);
    EXPECT_EQ(idle->usageHints, kMetalSurfaceSingleSampleHint | 1);
    GetGraphicsCaps().metal.hasStoreAndMultisampleResolve = true;
    // The surface is still the active target, but with this cap on the hint is accepted. The new
    // flags replace the old ones: bit 0, left from the earlier call, is gone.
    metal->SetRenderSurfaceFlags(active, kMetalSurfaceSingleSampleHint);
    EXPECT_EQ(active->usageHints, kMetalSurfaceSingleSampleHint) << "stores and resolves together: kept";
    GetGraphicsCaps().metal.hasStoreAndMultisampleResolve = storeAndResolve;
}

TEST_F(MetalSurfacesTest, APassOnAMultisampledDepthRenderedSingleSampledMakesItsCompanionsAndDrawsIntoThem)
{
    Make();
    const bool storeAndResolve = GetGraphicsCaps().metal.hasStoreAndMultisampleResolve;
    GetGraphicsCaps().metal.hasStoreAndMultisampleResolve = false;
    RenderSurfaceMetal* color = Color(8, 8, 1);
    // The flag keeps creation from making resolve textures, so any found later were made for the
    // pass.
    RenderSurfaceMetal* depth = Depth(4, kFormatD32_SFloat_S8_UInt, kSurfaceNoDepthResolveTextures);
    ASSERT_EQ(depth->resolveTexture, nullptr);
    // The hint lets this four-sample depth be rendered with one sample, as the single-sampled
    // colour beside it needs: the attachments of a Metal pass must agree in sample count.
    metal->SetRenderSurfaceFlags(depth, kMetalSurfaceSingleSampleHint);
    RenderTargetSetup setup = Targets(color, kLoadActionClear);
    setup.depth = depth;
    metal->SetRenderTargets(setup);
    // Clear opens the pass, so by the time it returns the single-sampled companions must exist and
    // be attached. Mask 3 covers colour and depth.
    metal->Clear(3, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    ASSERT_NE(depth->resolveTexture, nullptr);
    EXPECT_EQ(depth->resolveTexture->sampleCount(), 1u);
    EXPECT_EQ(depth->resolveTexture->width(), 8u);
    EXPECT_NE(depth->stencilResolveTexture, nullptr) << "the default depth setting has stencil";
    const std::vector<std::string> passes = Calls("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 1u);
    // The pass must name the companion, not the four-sample texture, as its depth attachment. The
    // space after the name stops a longer name with the same beginning from matching.
    EXPECT_NE(passes[0].find(" depth=" + depth->resolveTexture->name() + " "), std::string::npos) << passes[0];
    GetGraphicsCaps().metal.hasStoreAndMultisampleResolve = storeAndResolve;
}

TEST_F(MetalSurfacesTest, SetUpDifferingOnlyInActionsStartsNoPassAndCountsNoChange)
{
    Make();
    RenderSurfaceMetal* a = Color(4, 4, 1);
    RenderSurfaceMetal* b = Color(4, 4, 1);
    metal->SetRenderTargets(Targets(a, kLoadActionClear));
    // Opens a pass on the first surface, so that the next set-up has an encoder it could wrongly
    // end.
    metal->EnsureRenderEncoding();
    const int changes = metal->GetFrameStats().renderTargetSwitches;
    const size_t passes = Calls("renderCommandEncoder").size();
    // The surfaces are the same and only the load action differs. Load actions take effect when a
    // pass starts, so the open encoder can go on while the stored set-up takes the new value.
    metal->SetRenderTargets(Targets(a, kLoadActionDontCare));
    EXPECT_NE(metal->EncodingContext().RenderEncoder(), nullptr) << "the pass goes on";
    EXPECT_EQ(metal->ActiveTargets().colorLoadAction[0], kLoadActionDontCare) << "the set-up is copied in";
    EXPECT_EQ(metal->GetFrameStats().renderTargetSwitches, changes);
    // A different surface is a real change and counts one switch; the extra encoder is counted
    // after EnsureRenderEncoding.
    metal->SetRenderTargets(Targets(b, kLoadActionLoad));
    EXPECT_EQ(metal->GetFrameStats().renderTargetSwitches, changes + 1);
    metal->EnsureRenderEncoding();
    EXPECT_EQ(Calls("renderCommandEncoder").size(), passes + 1);
}
TEST_F(MetalSurfacesTest, PassAttachmentsRemapPastTheDepthAttachment)
{
    Make();
    EXPECT_EQ(metal->FunctionRemapKey(), kMetalNoFragmentRemap) << "outside passes";
    RenderPassSetup pass;
    RenderPassAttachment a, d, b;
    a.surface = Color(8, 8, 1);
    a.loadAction = kLoadActionClear;
    a.clearValue[0] = 1.0f;
    d.surface = Depth(1, kFormatD32_SFloat);
    d.loadAction = kLoadActionClear;
    b.surface = Color(8, 8, 1);
    pass.attachments.push_back(a);
    pass.attachments.push_back(d);
    pass.attachments.push_back(b);
    pass.depthAttachmentIndex = 1;
    SubPassDesc sub;
    // Sub-pass indices point into the attachment list, where depth sits at 1, so colours 0 and 2
    // are the surfaces of a and b.
    sub.colors.push_back(0);
    sub.colors.push_back(2);
    sub.inputs.push_back(1);
    pass.subPasses.push_back(sub);
    const int changes = metal->GetFrameStats().renderTargetSwitches;
    metal->BeginRenderPass(pass);
    // Beginning a pass replaces the active targets, which counts as one switch like a changed
    // set-up.
    EXPECT_EQ(metal->GetFrameStats().renderTargetSwitches, changes + 1);
    const RenderTargetSetup& targets = metal->ActiveTargets();
    EXPECT_EQ(targets.colorCount, 2);
    // Depth is taken out and the colours close up: attachment 2 becomes colour target 1. Shader
    // slots numbered by attachment therefore need the remap key checked below.
    EXPECT_EQ(targets.color[0], a.surface);
    EXPECT_EQ(targets.color[1], b.surface);
    EXPECT_EQ(targets.depth, d.surface);
    // Output 2 goes to 1; the input naming the depth attachment reads 6.
    EXPECT_EQ(metal->FunctionRemapKey(), 0x7654321076543216ull);
    metal->EndRenderPass(0);
    // Ending the pass must bring back the value seen before it, or functions chosen outside passes
    // would be remapped too.
    EXPECT_EQ(metal->FunctionRemapKey(), kMetalNoFragmentRemap);

    pass.depthAttachmentIndex = -1; // no depth: nothing shifts
    // Removing the depth entry moves b from index 2 to 1, so the second colour index has to
    // follow. The input goes as well, since index 1 would now name b.
    pass.attachments.erase(pass.attachments.begin() + 1);
    pass.subPasses[0].colors[1] = 1;
    pass.subPasses[0].inputs.clear();
    metal->BeginRenderPass(pass);
    // Each hexadecimal digit equals its own position within its half, which maps every slot to
    // itself. The key with depth differs from this one in its lowest digit, 6 instead of 0.
    EXPECT_EQ(metal->FunctionRemapKey(), 0x7654321076543210ull);
    metal->EndRenderPass(0);
}
TEST_F(MetalSurfacesTest, ResolvingAMultisampledSurfaceCopiesItsResolvedPixels)
{
    Make();
    RenderSurfaceMetal* source = Color(4, 4, 4);
    RenderSurfaceMetal* destination = Color(4, 4, 1);
    metal->SetRenderTargets(Targets(source, kLoadActionDontCare));
    metal->Clear(1, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // The samples are resolved when the render pass ends, so the pass has to close before the
    // resolve texture can be copied to the destination.
    metal->ResolveColorSurface(source, destination);
    EXPECT_FALSE(metal->EncodingContext().InRenderPass()) << "the pass ended for the copy";
    metal->FinishCommands();
    // Asserted first because the expected bytes depend on it: in BGRA order opaque red is 0, 0,
    // 255, 255.
    ASSERT_EQ(destination->texture->pixelFormat(), mtl::PixelFormat::BGRA8Unorm);
    EXPECT_EQ(Pixel(source->resolveTexture), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(destination->texture), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST_F(MetalSurfacesTest, AMemorylessSourceSharesItsResolveTextureAndCopiesNothing)
{
    (*m_Shell).osVersionValue = [] { return 120000u; };
    // The shell's OS version has to be in place before Make, since memoryless support is settled
    // when the device is created.
    Make();
    ASSERT_TRUE(GetGraphicsCaps().hasMemorylessRenderTargets);
    RenderSurfaceMetal* source = Color(4, 4, 4, kTexDim2D, kSurfaceMemoryless, 1);
    ASSERT_NE(source->texture, nullptr);
    // Memoryless storage lasts no longer than its pass, so this texture cannot be copied from
    // afterwards. The resolve texture is in private storage and keeps its pixels.
    EXPECT_EQ(source->texture->storageMode(), mtl::StorageMode::Memoryless);
    ASSERT_NE(source->resolveTexture, nullptr);
    EXPECT_EQ(source->resolveTexture->storageMode(), mtl::StorageMode::Private);
    RenderSurfaceMetal* destination = Color(4, 4, 1, kTexDim2D, 0, 1, 0x77);
    metal->ResolveColorSurface(source, destination);
    // The destination takes over the resolve texture itself, so its entry must point there too.
    // Both surfaces are destroyed at tear-down, so each has to hold its own reference.
    EXPECT_EQ(destination->texture, source->resolveTexture);
    EXPECT_EQ(metal->GetTextureEntry(TextureID(0x77))->texture.get(), source->resolveTexture);
    EXPECT_EQ(Calls("blitCommandEncoder"), std::vector<std::string>{});
}
TEST_F(MetalSurfacesTest, AnAliasHoldsItsOwnReferencesToTheTextures)
{
    Make();
    RenderSurfaceMetal* surface = Color(4, 4, 4, kTexDim2D, 0, 1, 0x54);
    // The alias is not made through the fixture's helpers, so tear-down does not know it and the
    // test destroys it by hand, while the original is still in use.
    RenderSurfaceBase* alias = metal->CreateRenderSurfaceAlias(TextureID(0x55), *surface);
    const RenderSurfaceMetal* metalAlias = static_cast<RenderSurfaceMetal*>(alias);
    EXPECT_EQ(metalAlias->texture, surface->texture);
    EXPECT_EQ(metalAlias->resolveTexture, surface->resolveTexture);
    EXPECT_EQ(metal->GetTextureEntry(TextureID(0x55))->texture.get(), surface->texture);
    metal->DestroyRenderSurface(alias);
    // The original's textures live on (the leak report catches an imbalance).
    metal->SetRenderSurfaceName(surface, "Still");
    // Labelling touches both textures, so it would reach freed memory if destroying the alias had
    // given up the original's references.
    EXPECT_EQ(surface->resolveTexture->label(), "Still MSAA resolved");
}
TEST_F(MetalSurfacesTest, WithSplittingATargetChangeSubmitsTheWorkSoFar)
{
    Make();
    RenderSurfaceMetal* a = Color(4, 4, 1);
    RenderSurfaceMetal* b = Color(4, 4, 1);
    metal->SetRenderTargets(Targets(a, kLoadActionClear));
    metal->EnsureRenderEncoding();
    // Holding a reference keeps the command buffer alive after its submission, so that its status
    // can still be read further down.
    mtl::Ref<mtl::CommandBuffer> first = mtl::Ref<mtl::CommandBuffer>::Retain(metal->EncodingContext().MainCommandBuffer());
    metal->SetRenderTargets(Targets(b, kLoadActionClear));
    EXPECT_EQ(metal->EncodingContext().MainCommandBuffer(), first.get()) << "splitting off: one command buffer";
    // The cap is looked at when the targets change, so switching it on in mid-frame works from the
    // next change on.
    GetGraphicsCaps().metal.splitCommandBufferCommits = true;
    metal->SetRenderTargets(Targets(a, kLoadActionClear));
    EXPECT_EQ(metal->EncodingContext().MainCommandBuffer(), nullptr) << "submitted";
    // A status past NotEnqueued shows that the buffer was handed to the queue and not just
    // dropped.
    EXPECT_NE(first->status(), mtl::CommandBufferStatus::NotEnqueued);
    GetGraphicsCaps().metal.splitCommandBufferCommits = false;
    first.reset();
}
TEST_F(MetalSurfacesTest, ADiscardedDepthTargetEndsWithStoreActionDontCare)
{
    Make();
    // With deferred store actions the choice is made as late as the end of the pass, so a discard
    // issued while the pass is open can still take effect.
    GetGraphicsCaps().metal.hasDeferredStoreActions = true;
    RenderSurfaceMetal* color = Color(8, 8, 1);
    RenderSurfaceMetal* depth = Depth(1, kFormatD32_SFloat);
    RenderTargetSetup setup = Targets(color, kLoadActionClear);
    setup.depth = depth;
    metal->SetRenderTargets(setup);
    metal->EnsureRenderEncoding();
    RenderSurfaceBase* discarded = depth;
    metal->DiscardSurfaceContents(discarded);
    // The discard acts in both directions: a later pass need not load the depth, and the current
    // one need not store it.
    EXPECT_EQ(depth->loadAction, kLoadActionDontCare);
    EXPECT_EQ(metal->ActiveTargets().depthStoreAction, kStoreActionDontCare);
    metal->EndRenderEncoding(true);
    EXPECT_EQ(Calls("setDepthStoreAction:"), std::vector<std::string>{"setDepthStoreAction: 0"}) << "MTLStoreActionDontCare";
    RenderSurfaceBase* none = nullptr;
    // A null surface has to be accepted quietly; the call passes if it simply returns.
    metal->DiscardSurfaceContents(none);
    GetGraphicsCaps().metal.hasDeferredStoreActions = false;
}
} // namespace
