/*
 * Checks the camera description given to culling code: the fields filled from a camera, its
 * arrival in a renderer type callback, and the state of the cull results that the render manager
 * hands to a cull. The callback and the cull hook capture nothing, so they leave what they saw in
 * static variables that the tests reset first. The current camera and the registered callback are
 * global too, and are put back before the assertion that could end the test early.
 */
#include <cmath>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingCameraInfo.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The smallest renderer that can be constructed: layer 0 and no materials. The test below shows
// that its type is served by the visibleRenderersType3 callbacks.
class CameraInfoTestRenderer : public BaseRenderer
{
public:
    CameraInfoTestRenderer() : BaseRenderer(kRendererSprite) {}
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFFu; }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }
};

// Holds copies of the camera values, because the CullingCameraInfo reference need not outlive the
// callback.
struct CameraInfoTypeCall
{
    BaseRenderer* renderer;
    int count;
    int32_t cameraType;
    float farClip;
};
std::vector<CameraInfoTypeCall> s_CameraInfoTypeCalls;
void RecordCameraInfoTypeCall(BaseRenderer* const* renderers, int count, const CullingCameraInfo& camera)
{
    s_CameraInfoTypeCalls.push_back(CameraInfoTypeCall{renderers[0], count, camera.cameraType, camera.farClip});
}

TEST_F(CameraTest, CullingCameraInfoFromACamera)
{
    Camera& camera = MakeCamera();
    Transform& transform = camera.GetGameObject().GetTransform();
    // A quarter turn about y: the y and w parts are the sine and cosine of half the angle, 45
    // degrees, both about 0.7071.
    const float half = std::sqrt(0.5f);
    transform.SetRotation(Quaternionf(0.0f, half, 0.0f, half));
    transform.SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    // Has to follow the move of 2 along x, since the velocity expected below is that distance
    // times the inverse frame time.
    camera.UpdateVelocity();
    camera.SetCameraType(2);
    camera.SetNear(0.5f);
    camera.SetFar(50.0f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(4.0f);
    Matrix4x4f view = Matrix4x4f::identity;
    // Differs from the camera's own view, which shows that viewMatrix comes from the argument
    // while worldToCameraMatrix comes from the camera.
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
    // Without a time manager the factor is 1 and the expected velocity is (2, 0, 0).
    const float perSecond = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    EXPECT_EQ(info.velocity, Vector3f(2.0f * perSecond, 0.0f, 0.0f));
    EXPECT_EQ(info.farPlaneWidth, camera.GetFrustumWidthAtFarPlane());
    EXPECT_EQ(info.nearClip, 0.5f);
    EXPECT_EQ(info.farClip, 50.0f);
    EXPECT_EQ(info.orthographic, 1);
}

TEST_F(CameraTest, ARendererAloneReachesTheCurrentCamerasTypeCallbacks)
{
    Camera& camera = MakeCamera();
    camera.SetCameraType(4);
    camera.SetFar(30.0f);
    CameraInfoTestRenderer renderer;
    s_CameraInfoTypeCalls.clear();
    GetGlobalCallbacks().visibleRenderersType3.Register(&RecordCameraInfoTypeCall);
    renderer.InvokeRendererTypeCallbacks();
    EXPECT_TRUE(s_CameraInfoTypeCalls.empty()) << "no current camera";
    GetRenderManager().SetCurrentCameraAndStack(&camera, nullptr);
    renderer.InvokeRendererTypeCallbacks();
    GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
    GetGlobalCallbacks().visibleRenderersType3.Unregister(&RecordCameraInfoTypeCall);
    ASSERT_EQ(s_CameraInfoTypeCalls.size(), 1u);
    EXPECT_EQ(s_CameraInfoTypeCalls[0].renderer, &renderer);
    EXPECT_EQ(s_CameraInfoTypeCalls[0].count, 1);
    EXPECT_EQ(s_CameraInfoTypeCalls[0].cameraType, 4);
    EXPECT_EQ(s_CameraInfoTypeCalls[0].farClip, 30.0f);
}

TEST_F(CameraTest, TheRenderManagerCullsIntoFreshCullResults)
{
    Seam<CameraRenderServices>::ScopedOverride cameraRenderServicesSeam;
    Camera& camera = MakeCamera();
    (void)camera;
    static CullResults* s_Culled = nullptr;
    // The initialiser of a static runs once per process, so a repeated run needs this reset.
    s_Culled = nullptr;
    cameraRenderServicesSeam->cull = [](Camera&, CullResults& results, uint32_t)
    {
        // Only the address is kept. It is compared with null afterwards and not read through, so
        // the results need not exist by then.
        s_Culled = &results;
        EXPECT_EQ(results.isCulled, 0);
        EXPECT_EQ(results.sharedRendererScene, nullptr);
    };
    GetRenderManager().RenderCameras(0);
    EXPECT_NE(s_Culled, nullptr);
}
} // namespace
