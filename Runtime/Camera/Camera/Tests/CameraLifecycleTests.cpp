/*
 * Tests how cameras and the render manager work together: entering its on-screen and off-screen
 * lists, being ordered by depth, and staying the current camera when moved between lists. The
 * first test replaces the culling and rendering hooks with recorders and drives the manager
 * through the player's services, so no real culling or drawing takes place. The others change a
 * camera's depth, activation or target and then read the manager's lists or the camera's matrices.
 */
#include <vector>

#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/PlayerRenderingServices.h"

namespace
{
// The hook lambdas capture nothing, so they reach this list through a function. It outlives a
// test, which is why the list is cleared before use.
std::vector<InstanceID>& CulledCameras()
{
    static std::vector<InstanceID> s_Culled;
    return s_Culled;
}
} // namespace

TEST_F(CameraTest, ThePlayersCameraStepsDriveTheManager)
{
    Seam<CameraRenderServices>::ScopedOverride cameraRenderServicesSeam;
    Seam<IPlayerCameraServices>::ScopedOverride playerCameraServicesSeam;
    Camera& onscreen = MakeCamera("On");
    Camera& offscreen = MakeCamera("Off");
    RenderTexture& target = MakeTarget(8, 8);
    offscreen.SetTargetTexture(&target);
    alignas(16) static unsigned char results[8];
    CameraRenderServices& hooks = *cameraRenderServicesSeam;
    // Hands out the address of a raw static buffer in which no CullResults was ever constructed.
    // That is why there is no destroy hook and why the render hook does nothing.
    hooks.createCullResults = [] { return reinterpret_cast<CullResults*>(results); };
    hooks.destroyCullResults = nullptr;
    hooks.cull = [](Camera& camera, CullResults&, uint32_t) { CulledCameras().push_back(camera.GetInstanceID()); };
    // The stand-in results are no cull results: nothing may render from them.
    hooks.render = [](Camera&, CullResults&, uint32_t, PerformRenderFunction*, void (*)()) {};
    CulledCameras().clear();

    IPlayerCameraServices& player = *playerCameraServicesSeam;
    player.RenderOffscreenCameras();
    player.RenderOnscreenCameras(0);
    // The order follows the two calls above. It also shows that neither call culls the other
    // list's camera.
    EXPECT_EQ((std::vector<InstanceID>{offscreen.GetInstanceID(), onscreen.GetInstanceID()}), CulledCameras());

    EXPECT_FALSE(player.AnyCameraCountsFrame());
    onscreen.SetDepthTextureMode(kDepthTexMotionVectorsBit);
    EXPECT_TRUE(player.AnyCameraCountsFrame());
    Matrix4x4f current;
    current.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    onscreen.SetCurrentViewProjection(current);
    // The frame steps carry the current view-projection over to the previous one, so a scale of 2
    // must now be read back from there.
    player.RunCameraFrameSteps();
    ExpectMatrixNear(current, onscreen.GetPreviousViewProjection());
    EXPECT_FALSE(player.IsScriptableRenderPipelineActive());
}

TEST_F(CameraTest, AwakeningAnAddedCameraAddsItAgainWithItsNewDepth)
{
    Camera& first = MakeCamera("First");
    Camera& second = MakeCamera("Second");
    RenderManager& manager = GetRenderManager();
    ASSERT_EQ(second.GetInstanceID(), manager.GetOnscreenCameras()[1]);
    // A depth of -1 sorts before the first camera's default of 0, but the list keeps its order
    // until the camera is added again.
    second.SetDepth(-1.0f);
    second.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(second.GetInstanceID(), manager.GetOnscreenCameras()[1]) << "a load leaves the order alone";
    second.AwakeAfterLoad(kAwakeCreatedFromCode);
    EXPECT_EQ(second.GetInstanceID(), manager.GetOnscreenCameras()[0]);
    EXPECT_EQ(first.GetInstanceID(), manager.GetOnscreenCameras()[1]);
    EXPECT_TRUE(second.IsProjectionDirty());
}

TEST_F(CameraTest, AddingToTheManagerStartsVelocityAndThePreviousViewProjection)
{
    // Starts inactive so that the position is set before activation adds the camera to the
    // manager; the starting position is taken at that moment.
    GameObject& gameObject = MakeGameObject("Moved", false);
    gameObject.GetTransform().SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Camera& camera = AddTestComponent<Camera>(gameObject);
    GetGraphicsCaps().usesOpenGLConventions = false;
    gameObject.Activate();
    ASSERT_TRUE(camera.IsAddedToManager());
    camera.UpdateVelocity();
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), camera.GetVelocity()) << "the last position is where it was added";

    // Not OpenGL-style: the device flips y and maps depth to 0..1.
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    Matrix4x4f expected = projection;
    expected.Get(1, 1) = -projection.Get(1, 1);
    // Depth becomes half of z plus half of w. In the next column w contributes nothing, because a
    // perspective matrix has zero there, so that term is just halved.
    expected.Get(2, 2) = 0.5f * projection.Get(2, 2) + 0.5f * projection.Get(3, 2);
    expected.Get(2, 3) = 0.5f * projection.Get(2, 3);
    ExpectMatrixNear(expected * camera.GetWorldToCameraMatrix(), camera.GetCurrentViewProjection(), 1e-4f);
    ExpectMatrixNear(camera.GetCurrentViewProjection(), camera.GetPreviousViewProjection());
}

// A target change that moves the camera being drawn between the on-screen
// and off-screen lists keeps it the current camera (and the stack), so what
// is sized by the current camera still finds it; a removal does not.
TEST_F(CameraTest, ATargetChangeMovesTheCurrentCameraWithoutUnsettingIt)
{
    Camera& camera = MakeCamera("Drawn");
    RenderManager& manager = GetRenderManager();
    CameraStackRenderingState state;
    state.InitFromCamera(camera);
    manager.SetCurrentCameraAndStack(&camera, &state);
    camera.SetTargetTexture(&MakeTarget(64, 32));
    camera.SetTargetTexture(nullptr);
    EXPECT_EQ(camera.GetInstanceID(), manager.GetOnscreenCameras()[0]);
    EXPECT_EQ(manager.GetCurrentCamera(), &camera);
    EXPECT_EQ(manager.GetCurrentCameraStack(), &state);
    manager.RemoveCamera(&camera);
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
    // The state is a local variable, so the manager must let go of its address before the test
    // returns.
    manager.SetCurrentCameraAndStack(nullptr, nullptr);
}
