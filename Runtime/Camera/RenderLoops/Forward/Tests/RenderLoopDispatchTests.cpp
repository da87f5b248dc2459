/*
 * Checks the order of steps DoRenderLoop takes for a camera on the forward and deferred paths.
 * Recording callbacks replace the camera steps, the image effects and the deferred loop, and each
 * appends a line to s_Steps, which a test joins and compares with the expected text. Device calls
 * are checked separately through the test device's log. Render creates the context and runs the
 * loop but does not release it, so a test that renders repeatedly releases it after each round.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/RenderLoops/Forward/Tests/ForwardLoopTestSupport.h"

using namespace ForwardLoopTesting;

namespace
{
// The recording callbacks capture nothing, so the tests steer them through these two flags. SetUp
// resets both.
bool s_HasSky = false;
bool s_Leftover = false;

void InstallRecordingSteps(const Seam<RenderLoopCameraSteps>::ScopedOverride& guard)
{
    RenderLoopCameraSteps& steps = *guard;
    steps.clear = [](Camera&) { s_Steps.push_back("clear"); };
    steps.renderSetup = [](Camera&, uint32_t flags) { s_Steps.push_back("setup " + std::to_string(flags)); };
    steps.invokeCommandBuffers = [](Camera&, int32_t event, RenderNodeQueue&)
    {
        std::string step = "event " + std::to_string(event);
        // Notes the fog setting at the moment of the event, which is how a test sees fog being
        // switched off for part of a frame only.
        if (RenderSettings* settings = GetRenderSettings())
            step += settings->GetUseFog() ? " fog" : " nofog";
        s_Steps.push_back(step);
    };
    steps.hasSkyMaterial = [](Camera&) { return s_HasSky; };
    steps.drawSky = [](Camera&) { s_Steps.push_back("sky"); };
}

void InstallRecordingImageEffects(const Seam<RenderLoopPassServices>::ScopedOverride& passes)
{
    passes->renderImageEffects = [](Camera& camera, bool opaque)
    {
        s_Steps.push_back(opaque ? "effects opaque" : "effects");
        // Handing back the camera's current target leaves the rest of the loop drawing where it
        // was.
        return camera.GetCurrentTargetTexture();
    };
}

// Stands in for a deferred loop. With s_Leftover set it returns the first object as not handled,
// which the dispatch must then draw forward. It needs at least one object in that case; the
// fixture's opaque node provides it.
DeferredLoopResult RecordDeferred(RenderLoopContext&, dynamic_array<RenderObjectData>& objects, dynamic_array<RenderObjectData>& leftovers,
                                  CullResults&)
{
    s_Steps.push_back("deferred");
    if (s_Leftover)
        leftovers.push_back(objects[0]);
    return DeferredLoopResult();
}

class RenderLoopDispatchTest : public ForwardLoopTest
{
    Seam<RenderLoopCameraSteps>::ScopedOverride m_RenderLoopCameraStepsSeam;
    Seam<RenderLoopPassServices>::ScopedOverride m_RenderLoopPassServicesSeam;

protected:
    void SetUp() override
    {
        ForwardLoopTest::SetUp();
        s_HasSky = false;
        s_Leftover = false;
        InstallRecordingSteps(m_RenderLoopCameraStepsSeam);
        InstallRecordingImageEffects(m_RenderLoopPassServicesSeam);
        settings = CreateObjectFromCode<RenderSettings>();
        created.push_back(settings);
        settings->SetUseFog(true);
        SetManagerInSlot(kRenderSettingsSlot, settings);
        SharedMaterialData* opaque = MakeMaterial(MakeShader("Base", {"FORWARDBASE"}));
        // Node 0 goes to the opaque loop and node 1 to the transparent one, which is why the
        // expected steps read "draw 0" and later "draw 1".
        AddNode(opaque, 2000, 5.0f);
        AddNode(opaque, 3000, 6.0f);
    }
    void Render(int32_t path)
    {
        CreateRenderLoopContext(*camera, *scene, loop);
        // Both records are cleared after the context is made, so they hold only what the loop
        // itself does.
        s_Steps.clear();
        m_Device.ClearLog();
        DoRenderLoop(loop, path, *results, nullptr);
    }
    // Matches from the start of the line, so "SetWireframe" finds "SetWireframe(false)" whatever
    // the arguments are.
    std::vector<std::string> OuterCalls(const char* name) const
    {
        std::vector<std::string> calls;
        for (const core::string& line : m_Device.GetOuterCallLines())
            if (line.find(name) == 0)
                calls.emplace_back(line.c_str());
        return calls;
    }

    RenderSettings* settings = nullptr;
};

TEST_F(RenderLoopDispatchTest, ForwardCameraStepOrder)
{
    struct Case
    {
        uint32_t clearFlags;
        bool sky;
        const char* steps;
    };
    const char* opaque = "clear\nevent 10 fog\ndraw 0\nevent 11 fog\n";
    const char* rest = "event 12 fog\neffects opaque\nsetup 4\nevent 13 fog\nevent 16 fog\ndraw 1\nevent 17 fog\n";
    // The sky needs both the skybox clear flag and a sky material; either one alone draws none.
    const Case cases[] = {
        {kCameraClearSkybox, true, "sky"},
        {kCameraClearSkybox, false, ""},
        {kCameraClearSolidColor, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clearFlags * 10 + c.sky);
        camera->SetClearFlags(c.clearFlags);
        s_HasSky = c.sky;
        // The device claims wireframe is on. The loop must therefore turn it off for its own
        // drawing and restore it as its last call.
        m_Device.SetAnswer(kGfxOpGetWireframe, true);
        Render(kRenderingPathForward);
        // The sky and its two events belong between the opaque draws and event 12.
        const std::string sky = std::string(c.steps) == "sky" ? "event 14 fog\nsky\nevent 15 fog\n" : "";
        EXPECT_EQ(std::string(opaque) + sky + rest, Join(s_Steps));
        const std::vector<std::string> wireframe = OuterCalls("SetWireframe");
        ASSERT_EQ(2u, wireframe.size());
        EXPECT_EQ("SetWireframe(false)", wireframe[0]);
        EXPECT_EQ("SetWireframe(true)", wireframe[1]);
        // Matrices before the transparent loop and, jittered, at the end.
        const dynamic_array<core::string> lines = m_Device.GetOuterCallLines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(0u, lines[lines.size() - 1].find("SetWireframe"));
        EXPECT_EQ(0u, lines[lines.size() - 2].find("SetViewMatrix"));
        EXPECT_EQ(0u, lines[lines.size() - 3].find("SetProjectionMatrix"));
        EXPECT_EQ(2u, OuterCalls("SetProjectionMatrix").size());
        ReleaseRenderLoopContext(loop);
    }
}

TEST_F(RenderLoopDispatchTest, DeferredPathsRunTheirLoopAndTheLeftoversForward)
{
    struct Case
    {
        int32_t path;
        bool leftover;
        const char* opaqueSteps;
    };
    // With a leftover, the deferred shading path draws it with fog off, while the deferred
    // lighting path leaves fog on. Event 12 reports fog again on both. No row expects a "clear",
    // so the forward pass over leftovers must not wipe what the deferred loop drew.
    const Case cases[] = {
        {kRenderingPathDeferredShading, false, "deferred\n"},
        {kRenderingPathDeferredLighting, false, "deferred\n"},
        {kRenderingPathDeferredShading, true, "deferred\nevent 10 nofog\ndraw 0\nevent 11 nofog\n"},
        {kRenderingPathDeferredLighting, true, "deferred\nevent 10 fog\ndraw 0\nevent 11 fog\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path * 10 + c.leftover);
        RegisterDeferredRenderLoop(c.path, &RecordDeferred);
        s_Leftover = c.leftover;
        camera->SetClearFlags(kCameraClearSolidColor);
        Render(c.path);
        const std::string rest = "event 12 fog\neffects opaque\nsetup 4\nevent 13 fog\nevent 16 fog\ndraw 1\nevent 17 fog\n";
        EXPECT_EQ(c.opaqueSteps + rest, Join(s_Steps));
        // The setting itself has to be back on after the loop, not just during the later events.
        EXPECT_TRUE(settings->GetUseFog());
        ReleaseRenderLoopContext(loop);
        // The registration outlasts the round, so it is removed again; the next test depends on
        // finding no loop for its path.
        RegisterDeferredRenderLoop(c.path, nullptr);
    }
}

// The deferred path falls back to the complete forward sequence, including the clear that is
// absent when a deferred loop runs.
TEST_F(RenderLoopDispatchTest, PathsWithoutARegisteredLoopRunForward)
{
    camera->SetClearFlags(kCameraClearSolidColor);
    Render(kRenderingPathDeferredShading);
    EXPECT_EQ("clear\nevent 10 fog\ndraw 0\nevent 11 fog\nevent 12 fog\neffects opaque\nsetup 4\nevent 13 fog\nevent 16 fog\ndraw 1\nevent 17 fog\n",
              Join(s_Steps));
}

TEST_F(RenderLoopDispatchTest, TheInstalledHooksRunTheLoopOnTheCamerasOwnRecordWithTheCamerasOwnSteps)
{
    Seam<CameraRenderServices>::ScopedOverride cameraRenderServicesSeam;
    // The override has to exist first, because the hooks are read back from it below and it undoes
    // the installation at the end of the test.
    InstallForwardRenderLoopHooks();
    CameraRenderServices& hooks = *cameraRenderServicesSeam;
    CameraRenderLoop& own = *camera->GetRenderLoop();
    camera->SetClearFlags(kCameraClearSolidColor);
    // Preparation puts a context into the camera's own loop record. The render function is not
    // handed that record, so it has to find it through the camera.
    hooks.prepareRenderLoop(*camera, own, *scene);
    ASSERT_NE(own.context, nullptr);
    EXPECT_EQ(own.context->camera, camera);
    m_Device.ClearLog();
    DefaultPerformRenderFunction::Instance()(*camera, kRenderingPathForward, results);
    // The fixture's recorded clear only writes a string, so a clear that reaches the device proves
    // the camera's own step ran.
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpClear)) << "the opaque pass clears through the camera";
    hooks.releaseRenderLoop(own);
    EXPECT_EQ(own.context, nullptr);
}
} // namespace
