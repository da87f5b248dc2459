/*
 * Checks that a camera's target, given as a texture or as separate colour and depth surfaces, is
 * reported back, moves the camera between the render manager's lists, and is dropped once the
 * texture is released or destroyed. The CameraTest fixture creates the render manager before a
 * camera is made, so an enabled camera is listed without further calls. Tests that expect messages
 * open a LogCapture just before the step they examine, which keeps the set-up out of the counts.
 */
#include <string>
#include <vector>

#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

TEST_F(CameraTest, ATargetTextureMovesAnEnabledCameraOffScreen)
{
    Camera& camera = MakeCamera();
    RenderTexture& target = MakeTarget(64, 32);
    RenderManager& manager = GetRenderManager();
    // The camera has to start on screen, or the empty on-screen list checked further down would
    // prove nothing.
    ASSERT_EQ(1u, manager.GetOnscreenCameras().size());
    camera.SetTargetTexture(&target);
    EXPECT_EQ(&target, camera.GetTargetTexture());
    EXPECT_EQ(target.GetColorSurface(), camera.GetTargetColorBuffer(0));
    EXPECT_EQ(target.GetDepthSurface(), camera.GetTargetDepthBuffer());
    EXPECT_TRUE(manager.GetOnscreenCameras().empty());
    ASSERT_EQ(1u, manager.GetOffscreenCameras().size());
    EXPECT_EQ(camera.GetInstanceID(), manager.GetOffscreenCameras()[0]);
    // 64 / 32 = 2, while the 1024 x 768 test screen would give about 1.33, so the value can only
    // come from the target.
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect()) << "the implicit aspect follows the target";
}

TEST_F(CameraTest, SetTargetBuffersRefusesACountOutsideOneToEight)
{
    Camera& camera = MakeCamera();
    RenderTexture& target = MakeTarget(16, 16);
    // Nine entries, so that the refused count of 9 still lies within the array.
    RenderSurfaceBase* colors[9] = {};
    for (RenderSurfaceBase*& color : colors)
        color = target.GetColorSurface();
    for (int count : {0, 9, -1, 1000})
    {
        LogCapture log;
        camera.SetTargetBuffers(count, colors, target.GetDepthSurface(), nullptr);
        ASSERT_EQ(1u, log.Count(kLogTypeError)) << count;
        EXPECT_EQ("Camera.SetTargetBuffers: the number of colour buffers must be between 1 and 8 (got " + std::to_string(count) + ").",
                  log.Messages()[0]);
        // A refused call leaves the camera as it was: one colour slot, holding no surface.
        EXPECT_EQ(1, camera.GetTargetColorBufferCount());
        EXPECT_EQ(nullptr, camera.GetTargetColorBuffer(0));
        EXPECT_EQ(nullptr, camera.GetTargetDepthBuffer());
    }
    camera.SetTargetBuffers(8, colors, target.GetDepthSurface(), nullptr);
    EXPECT_EQ(8, camera.GetTargetColorBufferCount());
    // Index 7 is the last slot of the largest accepted count.
    EXPECT_EQ(target.GetColorSurface(), camera.GetTargetColorBuffer(7));
}

TEST_F(CameraTest, ADestroyedTargetSurfaceClearsTheBuffersAndWarnsForAnEnabledCamera)
{
    Camera& enabled = MakeCamera("Enabled");
    Camera& disabled = MakeCamera("Disabled");
    // Disabling the camera does not stop it from holding target surfaces, so its buffers must be
    // cleared too, but without a warning.
    disabled.SetEnabled(false);
    RenderTexture& target = MakeTarget(16, 16);
    RenderSurfaceBase* color = target.GetColorSurface();
    for (Camera* camera : {&enabled, &disabled})
        camera->SetTargetBuffers(1, &color, target.GetDepthSurface(), nullptr);

    LogCapture log;
    target.Release();
    for (Camera* camera : {&enabled, &disabled})
    {
        EXPECT_EQ(nullptr, camera->GetTargetColorBuffer(0));
        EXPECT_EQ(nullptr, camera->GetTargetDepthBuffer());
        // Clearing empties the slot but keeps the count at 1.
        EXPECT_EQ(1, camera->GetTargetColorBufferCount());
    }
    // The colour surface matched first; the buffers were cleared then.
    const std::vector<std::string> expected(1, "Releasing a render texture which is being used as a camera target (via "
                                               "Camera.SetTargetBuffers) for camera with name 'Enabled'.");
    EXPECT_EQ(expected, log.Messages(kLogTypeWarning));
}

TEST_F(CameraTest, AReleasedTargetTextureSendsTheCameraBackToTheScreen)
{
    Camera& enabled = MakeCamera("Enabled");
    Camera& disabled = MakeCamera("Disabled");
    disabled.SetEnabled(false);
    RenderTexture& target = MakeTarget(16, 16);
    enabled.SetTargetTexture(&target);
    disabled.SetTargetTexture(&target);

    LogCapture log;
    target.Release();
    EXPECT_EQ(std::vector<std::string>{"Releasing render texture that is set as Camera.targetTexture!"}, log.Messages(kLogTypeError));
    ASSERT_EQ(1u, log.Records().size()) << "the disabled camera is cleared silently";
    EXPECT_EQ(enabled.GetInstanceID(), log.Records()[0].instanceID);
    for (Camera* camera : {&enabled, &disabled})
        EXPECT_EQ(nullptr, camera->GetTargetTexture());
    RenderManager& manager = GetRenderManager();
    EXPECT_TRUE(manager.GetOffscreenCameras().empty());
    // The one on-screen entry is the enabled camera; the disabled one is in neither list.
    EXPECT_EQ(1u, manager.GetOnscreenCameras().size());
}

TEST_F(CameraTest, ADestroyedTargetTextureLeavesNoCameraPointingAtIt)
{
    Camera& camera = MakeCamera();
    RenderTexture& target = MakeTarget(16, 16);
    camera.SetTargetTexture(&target);
    // A disabled camera is not in the manager's lists, so the clean-up on destruction has to reach
    // it some other way.
    camera.SetEnabled(false);
    Destroy(target);
    EXPECT_EQ(nullptr, camera.GetTargetTexture());
    EXPECT_EQ(nullptr, camera.GetCurrentTargetTexture());
    EXPECT_EQ(nullptr, camera.GetTargetColorBuffer(0));
}
