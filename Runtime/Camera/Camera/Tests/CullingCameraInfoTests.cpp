#include <cmath>

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingCameraInfo.h"
#include "Runtime/Transform/Transform.h"

namespace
{
TEST_F(CameraTest, CullingCameraInfoFromACamera)
{
    Camera& camera = MakeCamera();
    Transform& transform = camera.GetGameObject().GetTransform();
    const float half = std::sqrt(0.5f);
    transform.SetRotation(Quaternionf(0.0f, half, 0.0f, half));
    transform.SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    camera.UpdateVelocity();
    camera.SetCameraType(2);
    camera.SetNear(0.5f);
    camera.SetFar(50.0f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(4.0f);
    Matrix4x4f view = Matrix4x4f::identity;
    view.Get(0, 3) = -9.0f;

    const CullingCameraInfo info = CullingCameraInfo::FromCamera(camera, view);
    EXPECT_EQ(info.cameraType, 2);
    EXPECT_EQ(info.source, kCullingCameraInfoFromCamera);
    EXPECT_EQ(info.viewMatrix.Get(0, 3), -9.0f);
    ExpectMatrixNear(camera.GetWorldToCameraMatrix(), info.worldToCameraMatrix);
    ExpectMatrixNear(camera.GetWorldToClipMatrix(), info.worldToClipMatrix);
    EXPECT_NEAR(info.rotation.y, half, 1e-6f);
    EXPECT_NEAR(info.rotation.w, half, 1e-6f);
    const TimeManager* time = GetTimeManager();
    const float perSecond = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    EXPECT_EQ(info.velocity, Vector3f(2.0f * perSecond, 0.0f, 0.0f));
    EXPECT_EQ(info.farPlaneWidth, camera.GetFrustumWidthAtFarPlane());
    EXPECT_EQ(info.nearClip, 0.5f);
    EXPECT_EQ(info.farClip, 50.0f);
    EXPECT_EQ(info.orthographic, 1);
}

TEST_F(CameraTest, TheRenderManagerCullsIntoFreshCullResults)
{
    Camera& camera = MakeCamera();
    (void)camera;
    static CullResults* s_Culled = nullptr;
    s_Culled = nullptr;
    GetCameraRenderHooks().cull = [](Camera&, CullResults& results, uint32_t)
    {
        s_Culled = &results;
        EXPECT_EQ(results.isCulled, 0);
        EXPECT_EQ(results.sharedRendererScene, nullptr);
    };
    GetRenderManager().RenderCameras(0);
    EXPECT_NE(s_Culled, nullptr);
}
} // namespace
