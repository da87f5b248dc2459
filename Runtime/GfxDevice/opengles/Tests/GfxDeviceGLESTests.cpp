/*
 * Checks how an OpenGL ES device is created, follows GL contexts, caches state and keeps texture
 * records, by looking at the calls and log lines that reach a fake GL. The creation tests choose
 * the shell API and context themselves and make their own devices, while the core tests start from
 * the fixture's finished device. Call counts are taken after clearing the fake's log, so that
 * set-up calls do not count.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GfxDeviceGLESTestSupport.h"

namespace
{
using fakegl::ScopedFakeGL;

TEST(GfxDeviceGLESCreationTest, RequestedLevelByRendererAndShellAPI)
{
    struct Case
    {
        int renderer;
        int api;
        int level;
    };
    // Renderers 8, 17, 4 and 16 are tried with API 3 alone; renderer 11 takes its level from the
    // API. APIs 2, 3 and 4 give levels 1, 2 and 3, and the other values tried, -1 among them, fall
    // to level 4.
    const Case cases[] = {{8, 3, 1},  {17, 3, 12}, {11, 0, 4},  {11, 1, 4}, {11, 2, 1}, {11, 3, 2},
                          {11, 4, 3}, {11, 5, 4},  {11, 6, 4},  {11, -1, 4}, {4, 3, 0},  {16, 3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetRequestedGLContextLevel(c.renderer, c.api), c.level) << c.renderer << " " << c.api;
    // Indexed by level. Level 0 has no renderer of its own and hands back the second argument,
    // here 99; levels 2 to 4 share renderer 11 and levels 5 to 12 share renderer 17.
    const int renderers[13] = {99, 8, 11, 11, 11, 17, 17, 17, 17, 17, 17, 17, 17};
    for (int level = 0; level <= 12; ++level)
        EXPECT_EQ(GetRendererForGLContextLevel(level, 99), renderers[level]) << level;
}

TEST(GfxDeviceGLESCreationTest, LevelNamesAndTheirClampedForms)
{
    SetGLESTestCommandLine({});
    EXPECT_EQ(GetContextLevelName(0), " <OpenGL>");
    EXPECT_EQ(GetContextLevelName(2), " <OpenGL ES 3.0>");
    EXPECT_EQ(GetContextLevelName(12), " <OpenGL 4.5>");
    // One past the last level gives an empty name instead of reading beyond the names.
    EXPECT_EQ(GetContextLevelName(13), "");
    SetGLESTestCommandLine({"-force-clamped"});
    // Level 0 keeps its plain name under the clamp argument, while an ES level gets the suffix.
    EXPECT_EQ(GetContextLevelName(0), " <OpenGL>");
    EXPECT_EQ(GetContextLevelName(4), " <OpenGL ES 3.1 AEP (no extensions)>");
    SetGLESTestCommandLine({});
}

// Sets up the fake GL and the caps but no device, because these tests must choose the API or the
// current context before creation.
class GfxDeviceGLESCreation : public ::testing::Test
{
    Seam<GfxDeviceSetupServices>::ScopedOverride m_GfxDeviceSetupServicesSeam;

protected:
    GfxDeviceGLESCreation() : fake(fakegl::MesaLlvmpipeES32()) {}
    static int API2() { return 2; }
    static int API3() { return 3; }

    ScopedFakeGL fake;
    GLESCapsFixture fixture;
};

TEST_F(GfxDeviceGLESCreation, ShellAPIsGiveTheirLevelsAndRenderers)
{
    Seam<GfxDeviceSetupServices>::ScopedOverride gfxDeviceSetupServicesSeam;
    gfxDeviceSetupServicesSeam->selectedRenderingAPI = &API3;
    GfxDevice* es3 = GfxDeviceGLESFakeTest::MakeDevice(kGfxRendererOpenGLES3x);
    ASSERT_NE(es3, nullptr);
    EXPECT_EQ(es3->GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(es3->GetBackendLevel(), kGLContextLevelES30);
    DeleteGfxDevice(es3);

    // Renderer 11 is asked for again, but API 2 leads to the ES 2.0 level, and the device then
    // reports the renderer of that level rather than the requested one. The first device is
    // already deleted, so the two never exist together.
    gfxDeviceSetupServicesSeam->selectedRenderingAPI = &API2;
    GfxDevice* es2 = GfxDeviceGLESFakeTest::MakeDevice(kGfxRendererOpenGLES3x);
    ASSERT_NE(es2, nullptr);
    EXPECT_EQ(es2->GetRenderer(), kGfxRendererOpenGLES20);
    EXPECT_EQ(es2->GetBackendLevel(), kGLContextLevelES20);
    DeleteGfxDevice(es2);
}

TEST_F(GfxDeviceGLESCreation, ConsoleLineNamesTheVersionLevelAndTheHandlesLow32Bits)
{
    Seam<GfxDeviceSetupServices>::ScopedOverride gfxDeviceSetupServicesSeam;
    gfxDeviceSetupServicesSeam->selectedRenderingAPI = &API3;
    // The handle needs more than 32 bits: its low half is 0x1234, which is the 4660 expected in
    // the console line.
    fake->currentContext = 0x100001234ull;
    for (bool clamped : {false, true})
    {
        SetGLESTestCommandLine(clamped ? std::vector<const char*>{"-force-clamped"} : std::vector<const char*>{});
        GLESConsoleCapture console;
        GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        ASSERT_NE(device, nullptr);
        // Clamping changes the level's name only; the 3.2 in the expected line stays the same in
        // both passes.
        const std::string level = clamped ? " <OpenGL ES 3.0 (no extensions)>" : " <OpenGL ES 3.0>";
        EXPECT_NE(console.text.find("OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level " + level +
                                    " ; Context handle 4660\n"),
                  std::string::npos)
            << console.text;
        DeleteGfxDevice(device);
    }
    SetGLESTestCommandLine({});
}

TEST_F(GfxDeviceGLESCreation, WithoutAContextNoDeviceIsMadeAndStartUpFails)
{
    Seam<GfxDeviceSetupServices>::ScopedOverride gfxDeviceSetupServicesSeam;
    gfxDeviceSetupServicesSeam->selectedRenderingAPI = &API3;
    // InitializeGfxDevice gets its device through this service, so the missing context has to make
    // start-up fail as well as the direct call.
    gfxDeviceSetupServicesSeam->createGfxDeviceGLES = &CreateGfxDeviceGLESForSelectedAPI;
    fake->currentContext = kNoGLContextHandle;
    GLESLogCapture log;
    EXPECT_EQ(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x), nullptr);
    EXPECT_TRUE(log.Contains("OpenGL ES: no master GL context could be made current; the device is not created"));
    EXPECT_EQ(GetActiveGfxDeviceGLES(), nullptr);
    EXPECT_EQ(InitializeGfxDevice(), nullptr);
    EXPECT_FALSE(HasGfxDevice());
}

class GfxDeviceGLESCoreTest : public GfxDeviceGLESFakeTest
{
};

TEST_F(GfxDeviceGLESCoreTest, ContextTableKeepsOneEntryPerContextAndTheFirstAsMaster)
{
    GLContextTable& table = *device->GetContextTable();
    EXPECT_EQ(table.GetEntryCount(), 1u);
    const uintptr_t master = table.GetMasterHandle();
    EXPECT_EQ(master, fake->currentContext);
    // Syncing with a handle the table already holds must find its entry; adding a second one would
    // give the same context two sets of cached objects.
    device->SyncWithNativeContext(master);
    device->SyncWithNativeContext(master);
    EXPECT_EQ(table.GetEntryCount(), 1u);
    fake->currentContext = 0x2000;
    device->SyncWithNativeContext(0x2000);
    EXPECT_EQ(table.GetEntryCount(), 2u);
    EXPECT_EQ(table.GetCurrentHandle(), 0x2000u);
    EXPECT_EQ(table.GetMasterHandle(), master);
    // The entry for 0x2000 was current until here; syncing with 1 makes the master's entry current
    // again.
    device->SyncWithNativeContext(1);
    EXPECT_EQ(table.GetCurrent(), table.GetMaster());
}

// GL framebuffer objects belong to the context that made them and cannot be deleted from another
// one, so the deletion has to wait in that context's cache.
TEST_F(GfxDeviceGLESCoreTest, SurfaceDestroyedInAnotherContextLeavesItsFramebuffersThereUntilItIsCurrent)
{
    const uintptr_t master = device->GetContextTable()->GetMasterHandle();
    RenderSurfaceBase* target = ColorSurface(16, 16);
    fake->currentContext = 0x2000;
    device->SyncWithNativeContext(0x2000);
    device->SetRenderTargets(Binding(target, nullptr));
    device->GetCurrentFramebufferCache()->ApplyPendingLoadActions(false);
    // Held by reference because GetCurrentFramebufferCache answers for the current context, and
    // the checks below look at this cache while the master is current.
    FramebufferCacheGLES& other = *device->GetCurrentFramebufferCache();
    const size_t framebuffers = other.GetFramebufferCount();

    fake->currentContext = master;
    device->SyncWithNativeContext(master);
    device->DestroyRenderSurface(target);
    EXPECT_EQ(other.GetFramebufferCount(), framebuffers);
    EXPECT_GT(other.GetDeferredDeletionCount(), 0u);

    fake->currentContext = 0x2000;
    // Making the context current again runs its waiting deletions, which removes the one
    // framebuffer that used the surface.
    device->SyncWithNativeContext(0x2000);
    EXPECT_EQ(other.GetFramebufferCount(), framebuffers - 1);
    EXPECT_EQ(other.GetDeferredDeletionCount(), 0u);
}

TEST_F(GfxDeviceGLESCoreTest, AfterEndPluginEventTheSameStatesAreIssuedAgain)
{
    const DeviceDepthState* depth = device->CreateDepthState(GfxDepthState{1, 2});
    GfxBlendState blendDescription = {};
    for (GfxBlendTargetState& target : blendDescription.renderTargets)
    {
        target.writeMask = 15;
        target.srcBlend = 5; // some factor other than one
        target.dstBlend = 0;
        target.srcBlendAlpha = 1;
    }
    const DeviceBlendState* blend = device->CreateBlendState(blendDescription);
    device->SetDepthState(depth);
    device->SetBlendState(blend);
    // The states set above are now cached, so setting the same ones again must issue no GL call.
    fake->ClearLog();
    device->SetDepthState(depth);
    device->SetBlendState(blend);
    EXPECT_EQ(fake->TotalCalls(), 0);

    // A plug-in may change GL state behind the device's back, so the cached values cannot be
    // relied on after the event. Without forgetting them, the next identical state would be
    // skipped and the plug-in's would stay in force.
    device->BeginPluginEvent();
    device->EndPluginEvent();
    fake->ClearLog();
    device->SetDepthState(depth);
    device->SetBlendState(blend);
    EXPECT_EQ(fake->Count("glDepthFunc"), 1);
    EXPECT_EQ(fake->Count("glDepthMask"), 1);
    EXPECT_EQ(fake->Count("glBlendFuncSeparate"), 1);
    EXPECT_EQ(fake->Count("glColorMask"), 1);
}

TEST_F(GfxDeviceGLESCoreTest, APlugInsGLErrorIsReportedWithThePlugInPrefix)
{
    GLESLogCapture log;
    device->BeginPluginEvent();
    // Queued between begin and end, so the error is found by EndPluginEvent and put down to the
    // plug-in.
    fake->errors.push_back(GL_INVALID_OPERATION);
    device->EndPluginEvent();
    EXPECT_TRUE(log.Contains("OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_OPERATION: Operation illegal in current state"));
}

TEST_F(GfxDeviceGLESCoreTest, FramesFlushFinishAndThreadAccess)
{
    device->BeginFrame();
    EXPECT_TRUE(device->IsInsideFrame());
    device->EndFrame();
    EXPECT_FALSE(device->IsInsideFrame());
    fake->ClearLog();
    device->FlushCommands();
    device->FinishCommands();
    device->EndThreadAccess();
    // Two flushes come from three calls, so FlushCommands is not the only one of them that
    // flushes.
    EXPECT_EQ(fake->Count("glFlush"), 2);
    EXPECT_EQ(fake->Count("glFinish"), 1);
    EXPECT_TRUE(device->RecoverUnusableDevice());
    EXPECT_TRUE(device->IsValidFrame());
    EXPECT_FALSE(device->GetWireframe());
}

TEST_F(GfxDeviceGLESCoreTest, TextureIdsUpTo0xFFFFFHaveRecordsAndTheNextIsReported)
{
    GLESLogCapture log;
    // 0xFFFFF is 1048575, the highest id with a record. A fresh record describes a 1x1x1 RGBA8 2D
    // texture with one mip and no GL name.
    TextureRecordGLES* last = GetOrCreateTextureRecord(TextureID(0xFFFFF));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->glName, 0u);
    EXPECT_EQ(last->lastWrite, 0u);
    EXPECT_EQ(last->target, static_cast<GLenum>(GL_TEXTURE_2D));
    EXPECT_EQ(last->format, static_cast<uint32_t>(kFormatRGBA8_UNorm));
    EXPECT_EQ(last->width, 1u);
    EXPECT_EQ(last->height, 1u);
    EXPECT_EQ(last->depth, 1u);
    EXPECT_EQ(last->mipCount, 1u);
    EXPECT_EQ(last->secondName, 0u);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(GetOrCreateTextureRecord(TextureID(0x100000)), nullptr);
    EXPECT_TRUE(log.Contains("Resource ID out of range in GetResource: 1048576 (max is 1048575)"));
    FreeTextureRecord(TextureID(0xFFFFF));
}

TEST_F(GfxDeviceGLESCoreTest, DeleteTextureFreesItsGLNameOnce)
{
    const TextureID id = device->CreateTextureID();
    TextureRecordGLES* record = GetOrCreateTextureRecord(id);
    // Any name but 0 will do: it gives the first deletion something to free. The second finds no
    // record and so must not delete the name again.
    record->glName = 77;
    fake->ClearLog();
    device->DeleteTexture(id);
    device->DeleteTexture(id);
    ASSERT_EQ(fake->Count("glDeleteTextures"), 1);
    EXPECT_EQ(GetTextureRecord(id), nullptr);
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr);
}
} // namespace
