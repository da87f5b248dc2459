#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/VRDevice.h"

namespace
{
// An XR device that is active and gives its own field of view and eye
// matrices.
class CameraTestVRDevice final : public IVRDevice
{
public:
    bool AcceptPauseChange(int, int) override { return true; }
    void SetPaused(bool) override {}
    bool ClaimFirstSceneLoad() override { return false; }
    bool PresentFrame() override { return false; }
    void OnPlayerQuit() override {}
    float GetDisplayRefreshRate() override { return 60.0f; }
    bool IsActive() override { return true; }
    // Differs from the 60 degrees a new camera stores, so a test can tell a driven value from a
    // stored one.
    float GetFieldOfView() override { return 90.0f; }
    bool GetEyeViewMatrix(int eye, Matrix4x4f& matrix) override
    {
        // Eye 0 gets -0.5 and the other eye +0.5 along x, so mixing up the eyes changes the sign.
        matrix.SetTranslate(Vector3f(eye == 0 ? -0.5f : 0.5f, 0.0f, 0.0f));
        return true;
    }
};

// Installs the device and plays the world while alive.
class ScopedCameraTestVR
{
public:
    // Members are built before this body runs, so the device is already in place when the world
    // starts to play. On the way out the body stops the world first, and then the device is
    // withdrawn.
    ScopedCameraTestVR() { SetIsWorldPlaying(true); }
    ~ScopedCameraTestVR() { SetIsWorldPlaying(false); }
    CameraTestVRDevice device;
    // Has to stay below the device: members are destroyed in reverse order, so the override ends
    // before the object it points to goes away.
    Seam<IVRDevice>::ScopedOverride vrDeviceSeam{&device};
};

// Builds the expected side of a comparison. The field of view is the vertical one in degrees: 90
// gives 1 in element (1, 1), and the aspect then divides that for element (0, 0).
Matrix4x4f Perspective(float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    Matrix4x4f m;
    m.SetPerspective(fieldOfView, aspect, nearPlane, farPlane);
    return m;
}
} // namespace

TEST_F(CameraTest, OrthographicAndPerspectiveMatricesElementByElement)
{
    Camera& camera = MakeCamera();
    camera.SetAspect(2.0f);
    camera.SetNear(1.0f);
    camera.SetFar(11.0f);
    camera.SetFieldOfView(90.0f);
    // Half of 90 degrees has a cotangent of 1, which gives (1, 1), and dividing by the aspect 2
    // gives 0.5 for (0, 0). With near 1 and far 11, (2, 2) is -(11 + 1) / (11 - 1) = -1.2 and (2,
    // 3) is -2 * 11 * 1 / 10 = -2.2.
    Matrix4x4f perspective = Matrix4x4f::zero;
    perspective.Get(0, 0) = 0.5f;
    perspective.Get(1, 1) = 1.0f;
    perspective.Get(2, 2) = -1.2f;
    perspective.Get(2, 3) = -2.2f;
    perspective.Get(3, 2) = -1.0f;
    ExpectMatrixNear(perspective, camera.GetProjectionMatrix());

    camera.SetOrthographic(true);
    camera.SetOrthographicSize(4.0f);
    // The size is half the height, so the view is 8 high and, at aspect 2, 16 wide. Depth scales
    // by -2 / (11 - 1) = -0.2 and shifts by -(11 + 1) / 10 = -1.2. Element (3, 3) is 1 and (3, 2)
    // is 0, so w stays 1 and nothing shrinks with distance.
    Matrix4x4f orthographic = Matrix4x4f::zero;
    orthographic.Get(0, 0) = 2.0f / 16.0f;
    orthographic.Get(1, 1) = 2.0f / 8.0f;
    orthographic.Get(2, 2) = -0.2f;
    orthographic.Get(2, 3) = -1.2f;
    orthographic.Get(3, 3) = 1.0f;
    ExpectMatrixNear(orthographic, camera.GetProjectionMatrix());
    // The setters above left the projection to be rebuilt; reading it did that and cleared the
    // flag.
    EXPECT_FALSE(camera.IsProjectionDirty());

    // The world-to-clip matrix follows the transform, looking down -z.
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    // The camera stands at z = 5 and faces +z in the world, so the point at z = 10 is 5 units
    // ahead and lands at -5 in camera space.
    EXPECT_NEAR(-5.0f, worldToCamera.MultiplyPoint3(Vector3f(0.0f, 0.0f, 10.0f)).z, 1e-5f) << "a point ahead has negative z";
    // The order matters: a point goes through the view first and the projection second, so the
    // projection stands on the left.
    ExpectMatrixNear(orthographic * worldToCamera, camera.GetWorldToClipMatrix());
    // No separate culling matrix has been set here, so culling uses the same matrix as drawing.
    ExpectMatrixNear(camera.GetWorldToClipMatrix(), camera.GetCullingMatrix());
}

TEST_F(CameraTest, PhysicalProjectionPerGateFitAndViewportShape)
{
    // Focal length 50 on a 36 x 24 sensor: 2F/sx and 2F/sy.
    const float kWidthFit = 100.0f / 36.0f;
    const float kHeightFit = 100.0f / 24.0f;
    struct Case
    {
        // The fit picks which side of the sensor is kept; the other side is then sized from the
        // aspect. Fill at aspect 2, wider than the sensor's 1.5, keeps the width, and at aspect 1
        // it keeps the height. Overscan chooses the opposite way. At 1.5 both choices give the
        // same result.
        int32_t gateFit;
        float aspect;
        // A shift is a fraction of the sensor, so it is rescaled to the side that was resized and
        // then doubled for clip space. Vertical fit at aspect 2 makes the gate 24 * 2 = 48 wide:
        // 0.1 * 36 / 48 = 0.075, doubled 0.15. Horizontal fit makes it 36 / 2 = 18 high: 0.2 * 24
        // / 18 = 0.267, doubled 0.533.
        float m00, m11, m02, m12;
    };
    // Lens shift (0.1, 0.2); the sensor's aspect is 1.5.
    const Case cases[] = {
        {kGateFitNone, 2.0f, kWidthFit, kHeightFit, 0.2f, 0.4f},
        {kGateFitVertical, 2.0f, kHeightFit / 2.0f, kHeightFit, 0.15f, 0.4f},
        {kGateFitHorizontal, 2.0f, kWidthFit, kWidthFit * 2.0f, 0.2f, 0.4f * 4.0f / 3.0f},
        {kGateFitFill, 2.0f, kWidthFit, kWidthFit * 2.0f, 0.2f, 0.4f * 4.0f / 3.0f},
        {kGateFitFill, 1.0f, kHeightFit, kHeightFit, 0.2f * 1.5f, 0.4f},
        {kGateFitOverscan, 2.0f, kHeightFit / 2.0f, kHeightFit, 0.15f, 0.4f},
        {kGateFitOverscan, 1.0f, kWidthFit, kWidthFit, 0.2f, 0.4f / 1.5f},
        {kGateFitFill, 1.5f, kWidthFit, kHeightFit, 0.2f, 0.4f},
        {kGateFitOverscan, 1.5f, kWidthFit, kHeightFit, 0.2f, 0.4f},
    };
    Camera& camera = MakeCamera();
    camera.SetUsePhysicalProperties(true);
    camera.SetLensShift(Vector2f(0.1f, 0.2f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "gate fit " << c.gateFit << " aspect " << c.aspect);
        camera.SetGateFitMode(c.gateFit);
        camera.SetAspect(c.aspect);
        // One camera serves every case, so a gate fit or aspect change that failed to rebuild the
        // projection would show the previous case's numbers here.
        const Matrix4x4f& m = camera.GetProjectionMatrix();
        EXPECT_NEAR(c.m00, m.Get(0, 0), 1e-4f);
        EXPECT_NEAR(c.m11, m.Get(1, 1), 1e-4f);
        EXPECT_NEAR(c.m02, m.Get(0, 2), 1e-5f);
        EXPECT_NEAR(c.m12, m.Get(1, 2), 1e-5f);
        // This element copies -z into w, which keeps the matrix a perspective one whatever the
        // shift.
        EXPECT_EQ(-1.0f, m.Get(3, 2));
    }
}

TEST_F(CameraTest, PhysicalPropertiesFeedTheFieldOfViewAndLensOffsets)
{
    Camera& camera = MakeCamera();
    camera.SetUsePhysicalProperties(true);
    camera.SetLensShift(Vector2f(0.1f, 0.2f));
    camera.SetGateFitMode(kGateFitHorizontal);
    camera.SetAspect(2.0f);
    // Horizontal fit at aspect 2 leaves a gate 18 high, so half of it is 9 and the angle is 2 *
    // atan(9 / 50), about 20.4 degrees. The factor 57.29578 turns radians into degrees.
    EXPECT_NEAR(2.0f * std::atan(18.0f / 2.0f / 50.0f) * 57.29578f, camera.GetPhysicalFieldOfView(), 1e-4f);
    EXPECT_FLOAT_EQ(0.1f, camera.GetHorizontalLensOffset());
    // The offset is the rescaled shift before doubling: 0.2 * 24 / 18, half of what the projection
    // matrix carries.
    EXPECT_NEAR(0.2f * 4.0f / 3.0f, camera.GetVerticalLensOffset(), 1e-6f);
    camera.SetGateFitMode(kGateFitVertical);
    // Vertical fit keeps the full 24, so half is 12 and the angle grows to about 27 degrees.
    EXPECT_NEAR(2.0f * std::atan(12.0f / 50.0f) * 57.29578f, camera.GetPhysicalFieldOfView(), 1e-4f);
    // Now the width is the resized side, 24 * 2 = 48, and the horizontal shift becomes 0.1 * 36 /
    // 48.
    EXPECT_NEAR(0.075f, camera.GetHorizontalLensOffset(), 1e-6f);
    EXPECT_FLOAT_EQ(0.2f, camera.GetVerticalLensOffset());
}

TEST_F(CameraTest, FocalLengthExtremesAndFieldOfViewClamps)
{
    Camera& camera = MakeCamera();
    camera.SetUsePhysicalProperties(true);
    camera.SetFocalLength(0.001f);
    // The lens equation gives 2 * atan(12 / 0.001), just under 180 degrees, which the upper limit
    // cuts to 179.
    EXPECT_NEAR(179.0f, camera.GetFieldOfView(), 1e-3f);
    // The focal length is worked back from the limited angle, not kept as requested: 12 / tan(89.5
    // degrees) is about 0.105.
    EXPECT_NEAR(12.0f / 114.58831f, camera.GetFocalLength(), 1e-6f);
    camera.SetFocalLength(1e9f);
    // At this length the angle would be about 0.0000014 degrees, below the lower limit.
    EXPECT_NEAR(0.00001f, camera.GetFieldOfView(), 1e-9f);

    camera.SetFieldOfView(90.0f);
    // Half the sensor height over tan(45 degrees) is 12 / 1.
    EXPECT_NEAR(12.0f, camera.GetFocalLength(), 1e-4f) << "the focal length follows in physical mode";
    camera.SetUsePhysicalProperties(false);
    // One request above the range, one negative and one exactly zero. Zero goes to the lower limit
    // like a negative value.
    for (float requested : {500.0f, -3.0f, 0.0f})
    {
        camera.SetFieldOfView(requested);
        EXPECT_FLOAT_EQ(requested > 0.0f ? 179.0f : 0.00001f, camera.GetFieldOfView()) << requested;
    }
}

TEST_F(CameraTest, AnXRDeviceDrivesTheFieldOfViewOfAStereoCamera)
{
    Camera& camera = MakeCamera("Headset");
    // The camera exists before the device does, so its stored field of view is still the default
    // 60.
    ScopedCameraTestVR vr;
    ASSERT_TRUE(camera.GetStereoEnabled());
    LogCapture log;
    camera.SetFieldOfView(30.0f);
    // The setter refuses with one message that names the camera, and leaves the stored angle as it
    // was.
    EXPECT_EQ(std::vector<std::string>{"Cannot set field of view on camera with name 'Headset' while VR is enabled."}, log.Messages());
    EXPECT_EQ(90.0f, camera.GetFieldOfView()) << "the device's value";
    EXPECT_EQ(60.0f, camera.GetSavedFieldOfView()) << "the stored value is remembered";

    // Without a playing world a game camera is not driven.
    SetIsWorldPlaying(false);
    camera.SetFieldOfView(30.0f);
    EXPECT_EQ(30.0f, camera.GetFieldOfView());
    // This camera type takes the device's angle even with the world stopped, unlike the game
    // camera just above.
    camera.SetCameraType(kCameraTypeStereoWhileStopped);
    EXPECT_TRUE(camera.IsFieldOfViewDrivenByDevice());
}

TEST_F(CameraTest, PerEyeGettersRefuseOtherEyesAndAnswerThePlainMatrices)
{
    Camera& camera = MakeCamera();
    ScopedCameraTestVR vr;
    Matrix4x4f left;
    left.SetTranslate(Vector3f(-0.5f, 0.0f, 0.0f));
    // A valid eye answers the device's own matrix. It is read before the log capture starts, so
    // the error count below covers just the refused eyes.
    ExpectMatrixNear(left, camera.GetStereoViewMatrix(0));
    LogCapture log;
    // The first index past the right eye, a negative one and one well out of range.
    for (int eye : {2, -1, 7})
    {
        ExpectMatrixNear(camera.GetWorldToCameraMatrix(), camera.GetStereoViewMatrix(eye));
        ExpectMatrixNear(camera.GetProjectionMatrix(), camera.GetStereoProjectionMatrix(eye));
        ExpectMatrixNear(camera.GetWorldToClipMatrix(), camera.GetStereoViewProjectionMatrix(eye));
    }
    // Three getters for each of three eyes, with one error apiece.
    EXPECT_EQ(9u, log.Count(kLogTypeError));
    EXPECT_EQ("Camera.GetStereoViewMatrix: eye 2 is neither 0 (left) nor 1 (right).", log.Messages()[0]);
    {
        SCOPED_TRACE("no eye slot was written");
        // Eye 0 still gives the device's matrix, so the refused indices did not spill into its
        // storage.
        ExpectMatrixNear(left, camera.GetStereoViewMatrix(0));
    }
}

TEST_F(CameraTest, CustomProjectionsSkyboxAndNearFarFromProjection)
{
    Camera& camera = MakeCamera();
    camera.SetAspect(1.5f);
    // Kept as a copy, since the camera's projection is replaced further down and the skybox is
    // compared with this earlier result.
    const Matrix4x4f implicitSkybox = camera.GetSkyboxProjectionMatrix(0.3f);
    ExpectMatrixNear(Perspective(60.0f, 1.5f, 0.3f, 1000.0f), implicitSkybox);
    {
        SCOPED_TRACE("depth range replaced");
        // The argument stands in for the near distance; angle, aspect and far distance stay the
        // camera's.
        ExpectMatrixNear(Perspective(60.0f, 1.5f, 0.5f, 1000.0f), camera.GetSkyboxProjectionMatrix(0.5f));
    }

    Matrix4x4f oblique = Perspective(40.0f, 1.0f, 2.0f, 300.0f);
    // A value in the depth row that depends on x tilts the near plane. Such a matrix has no plain
    // depth range to swap, so the skybox stays on the 60 degree view.
    oblique.Get(2, 0) = 0.25f;
    camera.SetProjectionMatrix(oblique);
    EXPECT_EQ(kProjectionModeCustom, camera.GetProjectionMatrixMode());
    ExpectMatrixNear(oblique, camera.GetProjectionMatrix());
    {
        SCOPED_TRACE("an oblique near plane leaves the skybox");
        ExpectMatrixNear(implicitSkybox, camera.GetSkyboxProjectionMatrix(0.3f));
    }

    const Matrix4x4f plain = Perspective(40.0f, 1.0f, 2.0f, 300.0f);
    camera.SetProjectionMatrix(plain);
    EXPECT_FALSE(camera.GetImplicitSkyboxProjectionMatrix());
    // An untilted custom projection is taken up by the skybox: its 40 degrees and aspect 1 stay,
    // while the depth range becomes 0.3 to the camera's own 1000.
    ExpectMatrixNear(Perspective(40.0f, 1.0f, 0.3f, 1000.0f), camera.GetSkyboxProjectionMatrix(0.3f), 1e-4f);
    // Here (2, 2) is -302 / 298 and (2, 3) is -1200 / 298. Dividing (2, 3) by (2, 2) - 1 gives 2,
    // and by (2, 2) + 1 gives 300. The second divisor is close to zero and magnifies rounding,
    // hence the wider tolerance on the far value.
    EXPECT_NEAR(2.0f, camera.NearFromProjection(), 1e-3f);
    EXPECT_NEAR(300.0f, camera.FarFromProjection(), 0.5f);

    Matrix4x4f shifted = plain;
    // An off-centre projection is not read back; near and far then come from the camera's own
    // settings, 0.3 and 1000, so the match is exact.
    shifted.Get(0, 2) = 0.3f;
    camera.SetProjectionMatrix(shifted);
    EXPECT_EQ(0.3f, camera.NearFromProjection()) << "lens shift: the fields";
    EXPECT_EQ(1000.0f, camera.FarFromProjection());

    // One call undoes both effects of the custom matrix: the projection is worked out from the
    // settings again, and so is the skybox's.
    camera.ResetProjectionMatrix();
    EXPECT_EQ(kProjectionModeImplicit, camera.GetProjectionMatrixMode());
    EXPECT_TRUE(camera.GetImplicitSkyboxProjectionMatrix());
    ExpectMatrixNear(Perspective(60.0f, 1.5f, 0.3f, 1000.0f), camera.GetProjectionMatrix());
}

TEST_F(CameraTest, SaveAndRestoreMatrixStateRoundTrip)
{
    Camera& camera = MakeCamera();
    Camera::MatrixState saved;
    camera.SaveMatrixState(saved);
    // A copy, because both matrices are overwritten before the comparison.
    const Matrix4x4f projection = camera.GetProjectionMatrix();

    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    camera.SetWorldToCameraMatrix(view);
    camera.SetProjectionMatrix(Perspective(20.0f, 1.0f, 1.0f, 10.0f));
    camera.RestoreMatrixState(saved);
    EXPECT_TRUE(camera.GetImplicitWorldToCameraMatrix());
    EXPECT_EQ(kProjectionModeImplicit, camera.GetProjectionMatrixMode());
    // Restoring marks the projection as out of date, so the read that follows rebuilds it from the
    // settings.
    EXPECT_TRUE(camera.IsProjectionDirty());
    ExpectMatrixNear(projection, camera.GetProjectionMatrix());
    // With the transform at the origin and unturned, the view is nothing but the change from
    // facing +z to looking down -z.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    {
        SCOPED_TRACE("an unmoved transform");
        ExpectMatrixNear(flip, camera.GetWorldToCameraMatrix());
    }
}

TEST_F(CameraTest, WorldToCameraFollowsEveryMoveOfTheCameraAndItsParents)
{
    Camera& camera = MakeCamera();
    GameObject& parentObject = MakeGameObject("Parent");
    Transform& parent = parentObject.GetTransform();
    Transform& transform = camera.GetGameObject().GetTransform();
    transform.SetParent(&parent);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f custom;
    custom.SetTranslate(Vector3f(4.0f, 5.0f, 6.0f));
    // Each step changes one input after the matrix was read unchanged.
    const struct
    {
        const char* step;
        // Each step takes all three objects, used or not, so that lambdas without captures fit one
        // function pointer type.
        void (*change)(Camera& camera, Transform& transform, Transform& parent);
    } steps[] = {
        {"the camera moves", [](Camera&, Transform& t, Transform&) { t.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f)); }},
        {"the camera turns",
         [](Camera&, Transform& t, Transform&) { t.SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 0.5f, 0.0f), 4)); }},
        {"the parent moves", [](Camera&, Transform&, Transform& p) { p.SetPosition(Vector3f(-2.0f, 0.0f, 1.0f)); }},
        {"the parent turns", [](Camera&, Transform&, Transform& p) { p.SetRotation(EulerToQuaternion(Vector3f(0.3f, 0.0f, 0.2f), 4)); }},
        {"a custom matrix comes and goes",
         [](Camera& c, Transform&, Transform&)
         {
             Matrix4x4f view;
             view.SetTranslate(Vector3f(4.0f, 5.0f, 6.0f));
             c.SetWorldToCameraMatrix(view);
             // Reading here puts the custom matrix in the cache, so the reset on the next line has
             // to drop it and not just clear a flag.
             c.GetWorldToCameraMatrix();
             c.ResetWorldToCameraMatrix();
         }},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.step);
        // Brings the cache up to date first. Without this read the matrix might be rebuilt anyway,
        // and a change that went unnoticed would stay hidden.
        camera.GetWorldToCameraMatrix();
        step.change(camera, transform, parent);
        // Taken from the transform as it stands after this step. The steps add up, so later ones
        // run with the camera and its parent already moved and turned.
        const Matrix4x4f expected = flip * transform.GetWorldToLocalMatrixNoScale();
        // A tolerance of zero asks for the same bits, so a result that is merely close, or stale
        // by a small move, fails.
        ExpectMatrixNear(expected, camera.GetWorldToCameraMatrix(), 0.0f);
        ExpectMatrixNear(camera.GetProjectionMatrix() * expected, camera.GetWorldToClipMatrix(), 0.0f);
    }
    // A custom matrix wins over the transform, however far the steps have moved it.
    camera.SetWorldToCameraMatrix(custom);
    ExpectMatrixNear(custom, camera.GetWorldToCameraMatrix(), 0.0f);
}

TEST_F(CameraTest, AspectFollowsTheViewportAndTheScreen)
{
    Camera& camera = MakeCamera();
    EXPECT_FLOAT_EQ(1024.0f / 768.0f, camera.GetAspect());
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    // Half of 1024 by the full 768, so about 0.667.
    EXPECT_FLOAT_EQ(512.0f / 768.0f, camera.GetAspect());
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 0.0f));
    // Width over height would divide by zero here; the aspect becomes 1 instead.
    EXPECT_EQ(1.0f, camera.GetAspect()) << "a viewport of height 0";

    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    CameraTestScreen::width = 600;
    CameraTestScreen::height = 300;
    // The full viewport is back, so the aspect is that of the new screen, 600 / 300.
    ResetScreenCameraAspects();
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect());

    camera.SetAspect(0.75f);
    EXPECT_FALSE(camera.GetImplicitAspect());
    CameraTestScreen::width = 100;
    ResetScreenCameraAspects();
    // Following the 100 x 300 screen would have given 0.333, so 0.75 shows that the reset passes
    // over an aspect set by hand.
    EXPECT_EQ(0.75f, camera.GetAspect()) << "a set aspect stays";
}

TEST_F(CameraTest, VelocityAndPreviousViewProjection)
{
    Camera& camera = MakeCamera();
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), camera.GetVelocity());
    camera.GetGameObject().GetTransform().SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    camera.UpdateVelocity();
    const TimeManager* time = GetTimeManager();
    // Velocity is the distance moved since the last update times the inverse frame time. Without a
    // time manager the factor is 1, so moving 3 units gives 3.
    const float perSecond = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    EXPECT_EQ(Vector3f(3.0f * perSecond, 0.0f, 0.0f), camera.GetVelocity());

    Matrix4x4f current;
    current.SetTranslate(Vector3f(0.0f, 4.0f, 0.0f));
    camera.SetCurrentViewProjection(current);
    // This update carries each current matrix over into the previous one, ready for the next
    // frame.
    GetRenderManager().UpdatePreviousMatrices();
    ExpectMatrixNear(current, camera.GetPreviousViewProjection());
}
