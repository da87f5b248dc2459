/*
 * The tests bind render targets on a device that runs on a fake GL driver, then check the
 * framebuffer cache, the GL calls issued, the frame statistics and the logged warnings. A binding
 * is turned into a key, and the cache keeps one framebuffer per distinct key until a surface in it
 * is destroyed. Most tests clear the fake's call log just before the step of interest, so that the
 * counts cover that step alone. Surfaces are owned by the tests, which destroy them through the
 * device.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GfxDeviceGLESTestSupport.h"

namespace
{
class FramebufferCacheGLESTest : public GfxDeviceGLESFakeTest
{
protected:
    // Asks the device each time instead of keeping a reference, so the result is the cache that is
    // current at the moment of the call.
    FramebufferCacheGLES& Cache() { return *device->GetCurrentFramebufferCache(); }
};

TEST_F(FramebufferCacheGLESTest, CubeFacesMakeTwoFramebuffersAndTheSameBindingOne)
{
    RenderSurfaceBase* cube = ColorSurface(16, 16, kTexDimCube);
    // Counted after the surface is made and compared by difference, so framebuffers that the
    // device already holds don't matter.
    const size_t before = Cache().GetFramebufferCount();
    device->SetRenderTargets(Binding(cube, nullptr, 0));
    device->SetRenderTargets(Binding(cube, nullptr, 1));
    EXPECT_EQ(Cache().GetFramebufferCount(), before + 2);
    // Going back to face 0 must find the framebuffer made for it earlier, and binding it twice in
    // a row must not add one either.
    device->SetRenderTargets(Binding(cube, nullptr, 0));
    device->SetRenderTargets(Binding(cube, nullptr, 0));
    EXPECT_EQ(Cache().GetFramebufferCount(), before + 2);
    // Destroying the surface removes both of its framebuffers from the cache, although face 0 is
    // still bound.
    device->DestroyRenderSurface(cube);
    EXPECT_EQ(Cache().GetFramebufferCount(), before);
}

TEST_F(FramebufferCacheGLESTest, AnEqualBindingIssuesNothingUnlessForced)
{
    RenderSurfaceBase* color = ColorSurface(8, 8);
    RenderSurfaceBase* depth = DepthSurface(8, 8);
    device->SetRenderTargets(Binding(color, depth));
    // The first binding does issue calls; clearing the log after it makes the zero below speak for
    // the repeated binding only.
    fake->ClearLog();
    const int changes = device->GetFrameStats().renderTargetSwitches;
    device->SetRenderTargets(Binding(color, depth));
    EXPECT_EQ(fake->TotalCalls(), 0);
    EXPECT_EQ(device->GetFrameStats().renderTargetSwitches, changes);
    // The surfaces are the same, and only the flag differs. It makes the device apply the binding
    // again and count one more switch, and no pass may be left pending afterwards.
    RenderTargetSetup forced = Binding(color, depth);
    forced.flags = kRenderTargetApplyAlways;
    device->SetRenderTargets(forced);
    EXPECT_EQ(device->GetFrameStats().renderTargetSwitches, changes + 1);
    EXPECT_FALSE(Cache().IsPassPending());
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
}

TEST_F(FramebufferCacheGLESTest, AProxyColourSurfaceHasNoColourInTheKeyAndWritesNoColour)
{
    RenderSurfaceBase* proxy = ColorSurface(8, 8, kTexDim2D, kSurfaceGLProxy);
    RenderSurfaceBase* depth = DepthSurface(8, 8);
    const RenderTargetSetup binding = Binding(proxy, depth);
    // The binding names a colour surface, yet the key counts none, because a proxy has no colour
    // attachment of its own.
    EXPECT_EQ(FramebufferKeyGLES::Build(binding).colorCount, 0u);
    device->SetRenderTargets(binding);
    fake->ClearLog();
    // Setting the blend state is what sends the colour mask. With only a proxy bound, exactly one
    // call is expected, with all four channels off.
    device->SetBlendState(nullptr);
    const std::vector<fakegl::Call> masks = fake->CallsOf("glColorMask");
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0].args, (std::vector<double>{0, 0, 0, 0}));
    device->DestroyRenderSurface(proxy);
    device->DestroyRenderSurface(depth);
}

TEST_F(FramebufferCacheGLESTest, MipLevelsAreClampedAndWithoutMipRenderingLevelZeroIsUsed)
{
    RenderSurfaceBase* mipped = ColorSurface(16, 16, kTexDim2D, kSurfaceHasMipMaps);
    // A 16 x 16 surface has the levels 16, 8, 4, 2 and 1, five in all, so the last valid level is
    // 4.
    ASSERT_EQ(GetTextureRecord(mipped->textureID)->mipCount, 5u);
    fake->ClearLog();
    // Asks for level 9, which is clamped to 4. Argument 4, counted from zero, of
    // glFramebufferTexture2D is the mip level.
    device->SetRenderTargets(Binding(mipped, nullptr, -1, 9));
    ASSERT_EQ(fake->Count("glFramebufferTexture2D"), 1);
    EXPECT_EQ(fake->CallsOf("glFramebufferTexture2D")[0].args[4], 4);

    GetGraphicsCaps().gles.hasRenderToMipLevels = false;
    GLESLogCapture log;
    fake->ClearLog();
    // Level 2 does exist in this surface, so the 0 found below comes from the missing capability
    // and not from clamping.
    device->SetRenderTargets(Binding(mipped, nullptr, -1, 2));
    EXPECT_TRUE(log.Contains("Warning: Rendering to mipmap levels other than zero is not supported on this device"));
    ASSERT_EQ(fake->Count("glFramebufferTexture2D"), 1);
    EXPECT_EQ(fake->CallsOf("glFramebufferTexture2D")[0].args[4], 0);
    GetGraphicsCaps().gles.hasRenderToMipLevels = true;
    device->DestroyRenderSurface(mipped);
}

// Destroying a bound surface is allowed: the device warns and binds the back buffer, so the active
// colour surface is neither null nor the destroyed one.
TEST_F(FramebufferCacheGLESTest, DestroyingTheActiveTargetWarnsAndFallsBackToTheBackBuffer)
{
    RenderSurfaceBase* color = ColorSurface(8, 8);
    device->SetRenderTargets(Binding(color, nullptr));
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), color);
    GLESLogCapture log;
    device->DestroyRenderSurface(color);
    EXPECT_TRUE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    ASSERT_NE(device->GetActiveRenderColorSurface(0), nullptr);
    EXPECT_TRUE(device->GetActiveRenderColorSurface(0)->isBackBuffer);
}

// A display re-made (a new size, an orientation) refills the surface the
// engine draws into in place and drops the system surfaces it no longer
// needs, which the copy at present left as the active target: neither is a
// render texture destroyed, so nothing is reported, and the active binding
// falls back to the back buffer as when one is.
TEST_F(FramebufferCacheGLESTest, RefillingOrDroppingTheActiveDisplaySurfaceReportsNoDestroyedTarget)
{
    // A null first argument makes a new surface. The fourth argument is the renderbuffer name, as
    // the check for 9 after the refill shows.
    RenderSurfaceBase* color = device->InitRenderSurfaceGLES(nullptr, true, 0, 7, kFormatRGBA8_UNorm, 8, 8, 1);
    device->SetRenderTargets(Binding(color, nullptr));
    ASSERT_EQ(device->GetActiveRenderColorSurface(0), color);
    GLESLogCapture log;
    // Given an existing surface, the call refills that object and returns the same pointer, so
    // pointers held elsewhere stay valid.
    EXPECT_EQ(device->InitRenderSurfaceGLES(color, true, 0, 9, kFormatRGBA8_UNorm, 16, 4, 1), color);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(color)->renderbuffer, 9u);
    EXPECT_EQ(color->width, 16);
    EXPECT_EQ(color->height, 4);
    // The refill also unbinds the surface, so whoever wants to go on drawing into it must bind it
    // again, as the next step does.
    ASSERT_NE(device->GetActiveRenderColorSurface(0), color);

    device->SetRenderTargets(Binding(color, nullptr));
    ASSERT_EQ(device->GetActiveRenderColorSurface(0), color);
    device->DestroyDisplaySurface(color);
    // The capture has been open since before the refill, so this one check covers both the refill
    // and the drop.
    EXPECT_FALSE(log.Contains("RenderTexture warning: Destroying active render texture. Switching to main context."));
    ASSERT_NE(device->GetActiveRenderColorSurface(0), nullptr);
    EXPECT_TRUE(device->GetActiveRenderColorSurface(0)->isBackBuffer);
}

TEST_F(FramebufferCacheGLESTest, ResolvesOfNonColourOrMissingSurfacesOnlyWarn)
{
    RenderSurfaceBase* color = ColorSurface(8, 8);
    RenderSurfaceBase* depth = DepthSurface(8, 8);
    GLESLogCapture log;
    // A depth surface as the destination and a null one are told apart by their messages; in both
    // cases the call returns and the surfaces can still be destroyed normally.
    device->ResolveColorSurface(color, depth);
    EXPECT_TRUE(log.Contains("RenderTexture: Resolving non-color surfaces."));
    device->ResolveColorSurface(color, nullptr);
    EXPECT_TRUE(log.Contains("RenderTexture: Resolving NULL buffers."));
    device->DestroyRenderSurface(color);
    device->DestroyRenderSurface(depth);
}

TEST_F(FramebufferCacheGLESTest, AliasesShareTheGLTextureAndTheLastOneDeletesIt)
{
    RenderSurfaceBase* color = ColorSurface(8, 8);
    const GLuint name = GetTextureRecord(color->textureID)->glName;
    // The alias has its own texture ID and record, but the record holds the same GL name as the
    // original's.
    RenderSurfaceBase* alias = device->CreateRenderSurfaceAlias(device->CreateTextureID(), *color);
    ASSERT_NE(GetTextureRecord(alias->textureID), nullptr);
    EXPECT_EQ(GetTextureRecord(alias->textureID)->glName, name);
    fake->ClearLog();
    // The original goes first on purpose: the GL texture has to outlive it for as long as the
    // alias still uses the name, and is deleted once, with the last user.
    device->DestroyRenderSurface(color);
    EXPECT_EQ(fake->Count("glDeleteTextures"), 0);
    device->DestroyRenderSurface(alias);
    EXPECT_EQ(fake->Count("glDeleteTextures"), 1);
}
} // namespace
