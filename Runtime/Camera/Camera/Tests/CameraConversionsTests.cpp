/*
 * Checks the camera's conversions between world, camera, viewport and screen space, with the
 * rectangles, picking rays and validity rules around them. Fakes for the XR device, the physics
 * modules and the screens go in through seams, so a test decides what the camera is told and sees
 * what it asks. Expected values are worked by hand, taken from a second camera, or computed by
 * another route, as for the array form and for the conversion with nothing kept between calls. The
 * closing test changes one piece of state after another and demands bit-equal results after each
 * change.
 */
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/GfxDevice/DynamicResolutionRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/PlayerScreenManager.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// An XR device that is active, renders 1200 x 1300 eye textures, gives each
// eye the right half of a shared texture and knows one texture as its eye
// texture (and one as holding both eyes).
class ConversionsXRDevice final : public IVRDevice
{
public:
    bool AcceptPauseChange(int, int) override { return true; }
    void SetPaused(bool) override {}
    bool ClaimFirstSceneLoad() override { return false; }
    bool PresentFrame() override { return false; }
    void OnPlayerQuit() override {}
    float GetDisplayRefreshRate() override { return 60.0f; }

    // Active from the moment it is installed, so putting it into the seam or taking it out is the
    // whole switch.
    bool IsActive() override { return true; }
    void GetEyeTextureSize(int& width, int& height) override
    {
        // No screen, surface or texture in these tests has this size, so a 1200 x 1300 rectangle
        // can only have come from the device.
        width = 1200;
        height = 1300;
    }
    bool GetEyeViewport(Rectf& viewport) override
    {
        viewport = Rectf(0.5f, 0.0f, 0.5f, 1.0f);
        return true;
    }
    // Textures are told apart by address. While the pointers are null no texture matches, since a
    // reference has no null address.
    bool IsEyeTexture(const RenderTexture& texture) override { return &texture == eyeTexture; }
    bool TextureHoldsBothEyes(const RenderTexture& texture) override { return &texture == bothEyesTexture; }

    const RenderTexture* eyeTexture = nullptr;
    const RenderTexture* bothEyesTexture = nullptr;
};

// Records what a camera's picking raycast asks and answers with a set game
// object.
class ConversionsRaycast final : public IRaycast
{
public:
    void CollideParticles(PhysicsSceneHandle, const float[4], const ParticleSweepBlock*, int32_t, int32_t, const ParticleCollisionSettings&,
                          dynamic_array<ParticleCollisionRecord>&, dynamic_array<ParticleForceRecord>&) override
    {
    }
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord>&) override {}
    void TestParticlesAgainstColliders(ParticleTriggerBlock*, int32_t, Collider* const*, int32_t) override {}
    bool Raycast(PhysicsSceneHandle scene, const Ray& ray, int32_t layerMask, QueryTriggerInteraction interaction, RaycastHit& hit,
                 float maxDistance) override
    {
        ++calls;
        lastScene = scene;
        lastRay = ray;
        lastMask = layerMask;
        lastInteraction = interaction;
        lastDistance = maxDistance;
        // The collider number is written on a miss too, and GetHitGameObject answers only to 77.
        // An object that comes back to the camera therefore proves that the hit filled in here was
        // the one passed on, and the return value alone decides between hit and miss.
        hit.collider = 77;
        return hitObject != nullptr;
    }
    void RaycastAll(PhysicsSceneHandle, const Ray&, int32_t, QueryTriggerInteraction, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit& hit) override { return hit.collider == 77 ? hitObject : nullptr; }
    PhysicsSceneHandle GetGameObjectPhysicsScene(GameObject& gameObject) override
    {
        sceneAskedFor = &gameObject;
        // Unlike the -1 that lastScene starts with, so the test can tell that the camera asked for
        // the scene of its game object and handed the answer to the raycast.
        return 3;
    }

    GameObject* hitObject = nullptr;
    GameObject* sceneAskedFor = nullptr;
    int calls = 0;
    PhysicsSceneHandle lastScene = -1;
    Ray lastRay;
    int32_t lastMask = 0;
    // Starts on a value other than the one the test expects, so an interaction that was never
    // recorded cannot pass for the right one.
    QueryTriggerInteraction lastInteraction = kQueryTriggerIgnore;
    float lastDistance = 0.0f;
};

class ConversionsPhysics2D final : public IPhysics2D
{
public:
    GameObject* Raycast(GameObject& origin, const Ray& ray, float distance, int32_t layerMask) override
    {
        ++calls;
        // The 2D query is given the game object itself where the 3D query gets a physics scene
        // handle, so the object is what has to be checked here.
        lastOrigin = &origin;
        lastRay = ray;
        lastDistance = distance;
        lastMask = layerMask;
        return hitObject;
    }

    GameObject* hitObject = nullptr;
    GameObject* lastOrigin = nullptr;
    int calls = 0;
    Ray lastRay;
    float lastDistance = 0.0f;
    int32_t lastMask = 0;
};

// The tolerance is absolute and applies to each component on its own. Callers therefore pick it by
// unit: wider for screen pixels, tighter for directions of length 1.
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

class CameraConversionsTest : public CameraTest
{
protected:
    void TearDown() override
    {
        // The device goes before the cameras do.
        m_XRSeam.Install(nullptr);
        // The scale factors live in a shared registry and the target rectangle test leaves them at
        // 0.5 and 0.7. Without the reset, scaled targets in later tests would shrink.
        GetDynamicResolutionRegistry().SetScaleFactors(1.0f, 1.0f);
        CameraTest::TearDown();
    }

    // A camera moved off the origin and turned, so that no conversion can
    // pass by accident through an identity matrix. Unprojecting goes through
    // the point at clip depth 0.95, close to the far plane: a far plane of 100
    // keeps that point's float error within the tolerances used here.
    Camera& MakeTurnedCamera(const char* name = "Turned")
    {
        Camera& camera = MakeCamera(name);
        camera.SetFar(100.0f);
        Transform& transform = camera.GetGameObject().GetTransform();
        transform.SetPosition(Vector3f(1.0f, 2.0f, -3.0f));
        transform.SetRotation(EulerToQuaternion(Vector3f(0.3f, -0.5f, 0.1f), 4));
        return camera;
    }
    // The camera looks along its local +z. The z of a screen point is measured along this axis, so
    // the tests compare depths by a dot product with it.
    static Vector3f Forward(Camera& camera) { return camera.GetGameObject().GetTransform().TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)); }
    static Vector3f Position(Camera& camera) { return camera.GetGameObject().GetTransform().GetPosition(); }

    ConversionsXRDevice m_XR;
    Seam<IVRDevice>::ScopedOverride m_XRSeam;
    Seam<IRaycast>::ScopedOverride m_RaycastSeam;
    Seam<IPhysics2D>::ScopedOverride m_Physics2DSeam;
};
} // namespace

TEST_F(CameraConversionsTest, PixelRectanglesOnTheScreen)
{
    Camera& camera = MakeCamera();
    EXPECT_EQ(camera.GetPixelRect(true), Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
    EXPECT_EQ(camera.GetPixelRectRounded(), RectInt(0, 0, 1024, 768));

    // Clamped to the target on every side; width and height never negative.
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 1.0f, 1.0f));
    // Horizontally the viewport runs from 0.5 * 1024 = 512 to 1.5 * 1024 = 1536 and is cut at
    // 1024, which leaves 512. Vertically 384 to 1152 is cut at 768, which leaves 384.
    EXPECT_EQ(camera.GetPixelRect(true), Rectf(512.0f, 384.0f, 512.0f, 384.0f));
    camera.SetNormalizedViewportRect(Rectf(-0.25f, 0.125f, 0.5f, 0.25f));
    // The left edge at -256 is cut to 0 while the right edge stays at 256, so the width shrinks
    // from 512 to 256; the rectangle is not pushed to the right. Vertically nothing is cut: 0.125
    // * 768 = 96 and 0.25 * 768 = 192.
    EXPECT_EQ(camera.GetPixelRect(true), Rectf(0.0f, 96.0f, 256.0f, 192.0f));
    camera.SetNormalizedViewportRect(Rectf(0.1f, 0.1f, 0.3f, 0.3f));
    // The edges are rounded, not the size. Left is 102.4 and right 409.6, so they become 102 and
    // 410 with 308 between them, where rounding the width 307.2 would give 307. Bottom 76.8 and
    // top 307.2 become 77 and 307, which are 230 apart.
    EXPECT_EQ(camera.GetPixelRectRounded(), RectInt(102, 77, 308, 230));
    // The screen resized between two asks of one viewport: the new size's pixels.
    CameraTestScreen::width = 2048;
    // Now left is 204.8 and right 819.2, rounded to 205 and 819, which gives 614. The vertical
    // numbers stay, as the height did not change.
    EXPECT_EQ(camera.GetPixelRectRounded(), RectInt(205, 77, 614, 230));
    CameraTestScreen::width = 1024;
    EXPECT_EQ(camera.GetPixelRectRounded(), RectInt(102, 77, 308, 230));
    camera.SetNormalizedViewportRect(Rectf(1.5f, 0.0f, 1.0f, 1.0f));
    // The left edge at 1536 is past the right end of the screen. Cutting at 1024 would give a
    // width of -512, which stops at 0.
    EXPECT_EQ(camera.GetPixelRect(true).width, 0.0f);
}

// Records the displays the camera selects.
class CameraConversionsScreenManager : public IPlayerScreenManager
{
public:
    // The services hold plain function pointers, which cannot carry an object, so the recorder has
    // to be reachable through a static.
    static CameraConversionsScreenManager& Instance()
    {
        static CameraConversionsScreenManager instance;
        return instance;
    }
    static IPlayerScreenManager* Create() { return &Instance(); }
    // The instance is a static and not owned by whoever created it, so there is nothing to free,
    // and a later Create hands out the same object again.
    static void Destroy(IPlayerScreenManager*) {}

    void SetBlockingFlag(int, bool) override {}
    int GetBlockingFlags() const override { return 0; }
    void SetAllowCursorLock(bool) override {}
    void SetRequestedCursorLock(int) override {}
    void SelectDisplay(int displayIndex) override { selected.push_back(displayIndex); }
    bool IsStereoscopic() const override { return false; }
    void ProcessPointer() override {}
    void ApplyPendingResolution() override {}

    std::vector<int> selected;
};

TEST_F(CameraConversionsTest, TargetRectangleInItsFiveCases)
{
    Camera& camera = MakeCamera();
    // 5: the screen, with display 0 made current.
    {
        Seam<PlayerScreenManagerServices>::ScopedOverride screens(
            PlayerScreenManagerServices{&CameraConversionsScreenManager::Create, &CameraConversionsScreenManager::Destroy});
        CreateScreenManager();
        // The instance outlives any one test and keeps its list, so the list is emptied just
        // before the call whose selection is checked.
        CameraConversionsScreenManager::Instance().selected.clear();
        EXPECT_EQ(camera.GetCameraTargetRect(true), Rectf(0.0f, 0.0f, 1024.0f, 768.0f));
        EXPECT_EQ(CameraConversionsScreenManager::Instance().selected, std::vector<int>{0});
        DestroyScreenManager();
    }

    // 4: a back-buffer surface as the target buffer.
    RenderSurfaceBase backBuffer{};
    backBuffer.width = 800;
    backBuffer.height = 600;
    backBuffer.isBackBuffer = true;
    RenderSurfaceBase* colors[1] = {&backBuffer};
    camera.SetTargetBuffers(1, colors, nullptr, nullptr);
    // The size is read from the surface, 800 x 600, even though it is marked as the back buffer
    // and the screen is 1024 x 768.
    EXPECT_EQ(camera.GetCameraTargetRect(true), Rectf(0.0f, 0.0f, 800.0f, 600.0f));

    // 3: a stereo camera with an active device takes the eye texture before
    // the back buffer.
    m_XRSeam.Install(&m_XR);
    ASSERT_TRUE(camera.GetStereoEnabled());
    EXPECT_EQ(camera.GetCameraTargetRect(true), Rectf(0.0f, 0.0f, 1200.0f, 1300.0f));

    // 2: a surface of its own, scaled only when it follows dynamic scaling.
    RenderSurfaceBase surface{};
    surface.width = 640;
    surface.height = 480;
    colors[0] = &surface;
    // The XR device is still installed here, so this also shows that a surface which is not the
    // back buffer comes before the eye texture.
    camera.SetTargetBuffers(1, colors, nullptr, nullptr);
    GetDynamicResolutionRegistry().SetScaleFactors(0.5f, 0.7f);
    // The factors are already 0.5 and 0.7, but the surface does not carry the flag yet, so it
    // counts with its full size.
    EXPECT_EQ(camera.GetCameraTargetRect(true), Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    surface.flags = kSurfaceDynamicallyScaled;
    // With the flag set each axis takes its own factor: 640 * 0.5 = 320 and 480 * 0.7 = 336.
    // Passing false in the next line asks for the size before scaling.
    EXPECT_EQ(camera.GetCameraTargetRect(true), Rectf(0.0f, 0.0f, 320.0f, 336.0f));
    EXPECT_EQ(camera.GetCameraTargetRect(false), Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    m_XRSeam.Install(nullptr);

    // 1: a target texture, scaled when it follows dynamic scaling on a device
    // that supports it.
    GetGraphicsCaps().hasDynamicResolution = true;
    RenderTexture& texture = NewTexture<RenderTexture>("Target");
    texture.SetWidth(300);
    texture.SetHeight(200);
    texture.SetUseDynamicScale(true);
    ASSERT_TRUE(texture.Create());
    camera.SetTargetTexture(&texture);
    EXPECT_EQ(camera.GetCameraTargetRect(false), Rectf(0.0f, 0.0f, 300.0f, 200.0f));
    EXPECT_EQ(camera.GetCameraTargetRect(true), Rectf(0.0f, 0.0f, 150.0f, 140.0f));
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    // The viewport is applied to the target after scaling: 300 * 0.5 = 150 and 200 * 0.7 = 140
    // first, then half of 150 gives both the offset and the width of 75.
    EXPECT_EQ(camera.GetPixelRect(true), Rectf(75.0f, 0.0f, 75.0f, 140.0f));
    camera.SetTargetTexture(nullptr);
}

TEST_F(CameraConversionsTest, ValidToRender)
{
    struct Case
    {
        const char* what;
        Rectf viewport;
        float nearPlane, farPlane;
        bool orthographic;
        float size;
        bool valid;
    };
    // The rows pin down the limits. A width of exactly 0.00001 is refused. A viewport must overlap
    // the target and not just touch it: x = -1 with width 1 ends at 0 and fails, while x = -0.5
    // still covers 0 to 0.5. Far must be greater than near. A near plane at or behind the camera
    // fails in perspective, but an orthographic camera may have it behind. An orthographic size
    // counts by its magnitude, so -2 passes and 0.0000001 does not.
    const Case cases[] = {
        {"defaults", Rectf(0, 0, 1, 1), 0.3f, 1000.0f, false, 5.0f, true},
        {"width at the limit", Rectf(0, 0, 0.00001f, 1), 0.3f, 1000.0f, false, 5.0f, false},
        {"no height", Rectf(0, 0, 1, 0), 0.3f, 1000.0f, false, 5.0f, false},
        {"off the right", Rectf(1, 0, 1, 1), 0.3f, 1000.0f, false, 5.0f, false},
        {"off the left", Rectf(-1, 0, 1, 1), 0.3f, 1000.0f, false, 5.0f, false},
        {"partly off the left", Rectf(-0.5f, 0, 1, 1), 0.3f, 1000.0f, false, 5.0f, true},
        {"off the top", Rectf(0, 1, 1, 1), 0.3f, 1000.0f, false, 5.0f, false},
        {"off the bottom", Rectf(0, -0.5f, 1, 0.5f), 0.3f, 1000.0f, false, 5.0f, false},
        {"far on near", Rectf(0, 0, 1, 1), 5.0f, 5.0f, false, 5.0f, false},
        {"far before near", Rectf(0, 0, 1, 1), 5.0f, 4.0f, true, 5.0f, false},
        {"perspective near at 0", Rectf(0, 0, 1, 1), 0.0f, 10.0f, false, 5.0f, false},
        {"perspective near behind", Rectf(0, 0, 1, 1), -1.0f, 10.0f, false, 5.0f, false},
        {"orthographic near behind", Rectf(0, 0, 1, 1), -1.0f, 10.0f, true, 5.0f, true},
        {"orthographic size 0", Rectf(0, 0, 1, 1), 0.3f, 10.0f, true, 0.0000001f, false},
        {"orthographic size negative", Rectf(0, 0, 1, 1), 0.3f, 10.0f, true, -2.0f, true},
    };
    for (const Case& c : cases)
    {
        Camera& camera = MakeCamera(c.what);
        camera.SetNormalizedViewportRect(c.viewport);
        camera.SetNear(c.nearPlane);
        camera.SetFar(c.farPlane);
        camera.SetOrthographic(c.orthographic);
        camera.SetOrthographicSize(c.size);
        EXPECT_EQ(camera.IsValidToRender(), c.valid) << c.what;
    }
}

TEST_F(CameraConversionsTest, ScreenToWorldPointLiesAtTheDistanceAlongTheViewingAxis)
{
    for (bool orthographic : {false, true})
    {
        Camera& camera = MakeTurnedCamera();
        camera.SetOrthographic(orthographic);
        const Vector3f forward = Forward(camera);
        const Vector3f position = Position(camera);
        // The middle of the 1024 x 768 screen lies on the viewing axis, so the point at distance
        // 10 is straight ahead in either projection.
        ExpectVectorNear(position + forward * 10.0f, camera.ScreenToWorldPoint(Vector3f(512.0f, 384.0f, 10.0f), kStereoscopicEyeMono),
                         1e-4f);
        // The last of these lies off the screen on two sides, at x = -300 and y = 900. It must
        // convert like the others, so nothing may clamp the position to the viewport.
        for (const Vector3f& screen : {Vector3f(0.0f, 0.0f, 10.0f), Vector3f(1000.0f, 50.0f, 10.0f), Vector3f(-300.0f, 900.0f, 10.0f)})
        {
            const Vector3f world = camera.ScreenToWorldPoint(screen, kStereoscopicEyeMono);
            // In perspective an off-centre point is farther than 10 from the camera in a straight
            // line. Only its distance along the viewing axis is 10, and that is what the z of a
            // screen point means.
            EXPECT_NEAR(Dot(world - position, forward), 10.0f, 1e-4f) << orthographic << " " << screen.x;
        }
    }
}

TEST_F(CameraConversionsTest, OrthographicRaysAreParallelAndStartOnTheNearPlane)
{
    Camera& camera = MakeTurnedCamera();
    camera.SetOrthographic(true);
    camera.SetNear(0.5f);
    const Vector3f forward = Forward(camera);
    for (const Vector2f& screen : {Vector2f(0.0f, 0.0f), Vector2f(1024.0f, 768.0f), Vector2f(300.0f, 500.0f)})
    {
        const Ray ray = camera.ScreenPointToRay(screen, kStereoscopicEyeMono);
        // The screen position may move only the origin of an orthographic ray. The check below
        // measures that origin along the axis, where it has to lie at the near distance of 0.5
        // whichever pixel was asked.
        ExpectVectorNear(forward, ray.direction, 1e-5f);
        EXPECT_NEAR(Dot(ray.origin - Position(camera), forward), 0.5f, 1e-4f);
    }

    // A perspective ray passes through the screen point at every depth.
    camera.SetOrthographic(false);
    const Ray ray = camera.ScreenPointToRay(Vector2f(300.0f, 500.0f), kStereoscopicEyeMono);
    EXPECT_NEAR(Magnitude(ray.direction), 1.0f, 1e-5f);
    // With a direction of length 1, 40 is a true distance along the ray. The point found there has
    // to project back to the pixel the ray was made from; the tolerance is in pixels and therefore
    // wider than those for world units.
    const Vector3f screen = camera.WorldToScreenPoint(ray.GetPoint(40.0f), kStereoscopicEyeMono);
    EXPECT_NEAR(screen.x, 300.0f, 1e-2f);
    EXPECT_NEAR(screen.y, 500.0f, 1e-2f);
}

TEST_F(CameraConversionsTest, PointsBehindAndOnTheCameraPlane)
{
    Camera& camera = MakeCamera();
    bool success = false;
    const Vector3f inFront = camera.WorldToScreenPoint(Vector3f(-1.0f, -1.0f, 5.0f), kStereoscopicEyeMono, &success);
    EXPECT_TRUE(success);
    // The camera stands at the origin and looks along +z, so a point with negative x and y lands
    // left of and below the middle, (512, 384).
    EXPECT_LT(inFront.x, 512.0f);
    EXPECT_LT(inFront.y, 384.0f);
    EXPECT_NEAR(inFront.z, 5.0f, 1e-5f);

    // Behind the camera: the mirrored point's screen position, negative depth.
    const Vector3f behind = camera.WorldToScreenPoint(Vector3f(1.0f, 1.0f, -5.0f), kStereoscopicEyeMono, &success);
    EXPECT_TRUE(success);
    // Position and divisor change sign together, -1 / 5 being the same as 1 / -5, so both points
    // land on one pixel. Success is true for both as well, which leaves the sign of z as the only
    // way to tell that a point is behind the camera.
    EXPECT_NEAR(behind.x, inFront.x, 1e-3f);
    EXPECT_NEAR(behind.y, inFront.y, 1e-3f);
    EXPECT_NEAR(behind.z, -5.0f, 1e-5f);

    const Vector3f onPlane = camera.WorldToScreenPoint(Vector3f(3.0f, 2.0f, 0.0f), kStereoscopicEyeMono, &success);
    // A point on the camera plane has no depth to divide by. The zero vector returned could be
    // taken for the lower left corner of the screen, so a caller has to look at the flag.
    EXPECT_FALSE(success);
    EXPECT_EQ(onPlane, Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(CameraConversionsTest, EyesAboveOneAreThePlainCamera)
{
    Camera& camera = MakeTurnedCamera();
    const Vector3f point(4.0f, -2.0f, 12.0f);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    Vector3f expected;
    // The expected point comes straight from the camera's plain matrices and the full screen
    // rectangle, without going through the camera's own conversion.
    ASSERT_TRUE(ProjectPoint(point, cameraToWorld, camera.GetWorldToClipMatrix(), Rectf(0, 0, 1024, 768), expected));
    Vector3f corners2[4];
    Vector3f corners7[4];
    camera.CalculateFrustumCorners(Rectf(0, 0, 1, 1), 2, 5.0f, corners2);
    camera.CalculateFrustumCorners(Rectf(0, 0, 1, 1), 7, 5.0f, corners7);
    // The stereo eyes are 0 and 1; 2 and 7 both lie past them and must give the mono result.
    // Equality is exact here, since any difference would mean that another matrix had been used.
    for (int eye : {2, 7})
    {
        EXPECT_EQ(camera.WorldToScreenPoint(point, eye), expected) << eye;
        EXPECT_EQ(camera.WorldToViewportPoint(point, eye), camera.WorldToViewportPoint(point, kStereoscopicEyeMono));
        EXPECT_EQ(camera.ScreenToWorldPoint(expected, eye), camera.ScreenToWorldPoint(expected, kStereoscopicEyeMono));
        EXPECT_EQ(camera.ScreenPointToRay(Vector2f(10, 20), eye).direction, camera.ScreenPointToRay(Vector2f(10, 20), 2).direction);
        EXPECT_EQ(camera.ViewportToCameraPoint(Vector3f(0.2f, 0.7f, 3.0f), eye),
                  camera.ViewportToCameraPoint(Vector3f(0.2f, 0.7f, 3.0f), kStereoscopicEyeMono));
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(corners2[i], corners7[i]);
}

TEST_F(CameraConversionsTest, EyesZeroAndOneSeeThroughTheirStereoMatrices)
{
    // The left eye's matrices are those of a second camera half a unit to the
    // left: the eye converts exactly as that camera does.
    Camera& camera = MakeTurnedCamera();
    Camera& leftEye = MakeTurnedCamera("Left eye");
    Transform& eyeTransform = leftEye.GetGameObject().GetTransform();
    eyeTransform.SetPosition(eyeTransform.GetPosition() - eyeTransform.TransformDirection(Vector3f(0.5f, 0.0f, 0.0f)));
    // The eye gets a lens of its own besides its shifted position, so a conversion that took only
    // one of the two stereo matrices would miss the expected points.
    leftEye.SetFieldOfView(70.0f);
    camera.SetStereoViewMatrix(kStereoscopicEyeLeft, leftEye.GetWorldToCameraMatrix());
    camera.SetStereoProjectionMatrix(kStereoscopicEyeLeft, leftEye.GetProjectionMatrix());

    const Vector3f point(2.0f, 1.0f, 9.0f);
    ExpectVectorNear(leftEye.WorldToScreenPoint(point, kStereoscopicEyeMono), camera.WorldToScreenPoint(point, kStereoscopicEyeLeft),
                     1e-3f);
    const Vector3f screen(100.0f, 600.0f, 7.0f);
    ExpectVectorNear(leftEye.ScreenToWorldPoint(screen, kStereoscopicEyeMono), camera.ScreenToWorldPoint(screen, kStereoscopicEyeLeft),
                     1e-4f);
    const Ray eyeRay = leftEye.ScreenPointToRay(Vector2f(100.0f, 600.0f), kStereoscopicEyeMono);
    const Ray ray = camera.ScreenPointToRay(Vector2f(100.0f, 600.0f), kStereoscopicEyeLeft);
    ExpectVectorNear(eyeRay.origin, ray.origin, 1e-4f);
    ExpectVectorNear(eyeRay.direction, ray.direction, 1e-5f);
    ExpectVectorNear(leftEye.ViewportToCameraPoint(Vector3f(0.9f, 0.1f, 4.0f), kStereoscopicEyeMono),
                     camera.ViewportToCameraPoint(Vector3f(0.9f, 0.1f, 4.0f), kStereoscopicEyeLeft), 1e-4f);
    // The plain camera is not the eye.
    EXPECT_GT(Magnitude(camera.WorldToScreenPoint(point, kStereoscopicEyeMono) - camera.WorldToScreenPoint(point, kStereoscopicEyeLeft)),
              1.0f);
}

namespace
{
// The array form against the single call, bit for bit: every screen point and
// every projected flag equal to what WorldToScreenPoint gives point by point.
void ExpectArrayFormIsTheSingleCalls(Camera& camera, const std::vector<Vector3f>& points, int eye, const char* what)
{
    // A failed projection gives (0, 0, 0), so the arrays are filled with something else; an
    // element that was skipped then cannot pass for a failure.
    std::vector<Vector3f> screen(points.size(), Vector3f(-7.0f, -7.0f, -7.0f));
    // A vector of bool has no bool array to hand out a pointer to, so the flags live in a plain
    // array.
    std::unique_ptr<bool[]> projected(new bool[points.size()]);
    // The flags start out alternately true and false, so a call that writes none of them cannot
    // match a run of equal answers by luck.
    for (size_t i = 0; i < points.size(); ++i)
        projected[i] = !(i % 2);
    camera.WorldToScreenPoints(points.data(), points.size(), eye, screen.data(), projected.get());
    // The flag array is optional. Leaving it out must not change the points, which are compared
    // with the single call in the same way below.
    std::vector<Vector3f> withoutFlags(points.size(), Vector3f(-7.0f, -7.0f, -7.0f));
    camera.WorldToScreenPoints(points.data(), points.size(), eye, withoutFlags.data());
    for (size_t i = 0; i < points.size(); ++i)
    {
        // Starts as the opposite of the array's answer, so the comparison of the flags fails if
        // the single call leaves this one unwritten.
        bool success = !projected[i];
        const Vector3f single = camera.WorldToScreenPoint(points[i], eye, &success);
        // Comparing bytes is stricter than comparing floats: 0 and -0 count as different, and two
        // NaNs with the same bits count as equal.
        EXPECT_EQ(std::memcmp(&single, &screen[i], sizeof(Vector3f)), 0)
            << what << " eye " << eye << " point " << i << ": single (" << single.x << ", " << single.y << ", " << single.z << ") array ("
            << screen[i].x << ", " << screen[i].y << ", " << screen[i].z << ")";
        EXPECT_EQ(std::memcmp(&single, &withoutFlags[i], sizeof(Vector3f)), 0) << what << " eye " << eye << " point " << i;
        EXPECT_EQ(success, projected[i]) << what << " eye " << eye << " point " << i;
    }
}
} // namespace

TEST_F(CameraConversionsTest, ArrayFormIsTheSingleCallsBitForBit)
{
    // A turned camera with a viewport of its own, points in front of it,
    // beside it (far off to one side, and across its plane) and behind it.
    Camera& camera = MakeTurnedCamera();
    camera.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.7f, 0.6f));
    const Vector3f position = Position(camera);
    const Vector3f forward = Forward(camera);
    const Vector3f right = camera.GetGameObject().GetTransform().TransformDirection(Vector3f(1.0f, 0.0f, 0.0f));
    // Nine depths times six side offsets give 54 points, and the camera's own position makes 55.
    // The depths come within 0.001 of the camera plane on both sides, and 250 lies beyond the far
    // plane of 100.
    std::vector<Vector3f> points;
    for (float depth : {-30.0f, -1.0f, -0.001f, 0.001f, 0.3f, 1.0f, 7.5f, 60.0f, 250.0f})
        for (float side : {-40.0f, -1.0f, 0.0f, 0.25f, 3.0f, 100.0f})
            points.push_back(position + forward * depth + right * side);
    points.push_back(position);

    // The stereo eyes see through matrices of their own.
    Camera& leftEye = MakeTurnedCamera("Left eye");
    Transform& eyeTransform = leftEye.GetGameObject().GetTransform();
    eyeTransform.SetPosition(eyeTransform.GetPosition() - eyeTransform.TransformDirection(Vector3f(0.5f, 0.0f, 0.0f)));
    camera.SetStereoViewMatrix(kStereoscopicEyeLeft, leftEye.GetWorldToCameraMatrix());
    camera.SetStereoProjectionMatrix(kStereoscopicEyeLeft, leftEye.GetProjectionMatrix());

    for (int eye : {static_cast<int>(kStereoscopicEyeMono), static_cast<int>(kStereoscopicEyeLeft), 7})
        ExpectArrayFormIsTheSingleCalls(camera, points, eye, "1024 x 768");
    // Perspective comes second so that the camera is back in that mode for the resize below.
    for (bool orthographic : {true, false})
    {
        camera.SetOrthographic(orthographic);
        ExpectArrayFormIsTheSingleCalls(camera, points, kStereoscopicEyeMono, orthographic ? "orthographic" : "perspective");
    }

    // The screen resized between two arrays: the second array sees the new
    // size, as the single calls do.
    std::vector<Vector3f> before(points.size());
    camera.WorldToScreenPoints(points.data(), points.size(), kStereoscopicEyeMono, before.data());
    CameraTestScreen::width = 1600;
    CameraTestScreen::height = 900;
    camera.ResetAspect();
    ExpectArrayFormIsTheSingleCalls(camera, points, kStereoscopicEyeMono, "1600 x 900");
    std::vector<Vector3f> after(points.size());
    camera.WorldToScreenPoints(points.data(), points.size(), kStereoscopicEyeMono, after.data());
    // The comparison above would also hold if both forms had kept the old screen size. This check
    // rules that out by asking for results that differ from those taken before the resize.
    EXPECT_NE(std::memcmp(before.data(), after.data(), sizeof(Vector3f) * points.size()), 0);

    // A camera exactly on the plane of a point: no projection, (0, 0, 0).
    Camera& plain = MakeCamera("Plain");
    const std::vector<Vector3f> onPlane = {Vector3f(3.0f, 2.0f, 0.0f), Vector3f(-1.0f, -1.0f, 5.0f)};
    ExpectArrayFormIsTheSingleCalls(plain, onPlane, kStereoscopicEyeMono, "on the plane");
    // Both flags start as the opposite of the answer expected, so each one has to be written for
    // the checks to pass.
    bool projected[2] = {true, false};
    Vector3f screen[2];
    plain.WorldToScreenPoints(onPlane.data(), onPlane.size(), kStereoscopicEyeMono, screen, projected);
    EXPECT_FALSE(projected[0]);
    EXPECT_TRUE(projected[1]);

    // An empty array writes nothing.
    Vector3f untouched(5.0f, 6.0f, 7.0f);
    // The input pointer is valid and only the count is 0, so the count alone has to stop the call
    // from touching the output.
    camera.WorldToScreenPoints(points.data(), 0, kStereoscopicEyeMono, &untouched);
    EXPECT_EQ(untouched, Vector3f(5.0f, 6.0f, 7.0f));
}

TEST_F(CameraConversionsTest, WorldToScreenToWorldRoundTrips)
{
    for (bool orthographic : {false, true})
    {
        Camera& camera = MakeTurnedCamera();
        camera.SetOrthographic(orthographic);
        camera.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.7f, 0.6f));
        const Vector3f position = Position(camera);
        const Vector3f forward = Forward(camera);
        const Vector3f right = camera.GetGameObject().GetTransform().TransformDirection(Vector3f(1.0f, 0.0f, 0.0f));
        for (float depth : {0.5f, 2.0f, 10.0f, 40.0f})
        {
            // The side offset grows with the depth, so in perspective all four points lie on one
            // line from the camera, about 11.3 degrees off the axis, and differ only in depth.
            const Vector3f world = position + forward * depth + right * (0.2f * depth);
            const Vector3f screen = camera.WorldToScreenPoint(world, kStereoscopicEyeMono);
            EXPECT_NEAR(screen.z, depth, 1e-4f);
            ExpectVectorNear(world, camera.ScreenToWorldPoint(screen, kStereoscopicEyeMono), 1e-4f);
            const Vector3f viewport = camera.WorldToViewportPoint(world, kStereoscopicEyeMono);
            ExpectVectorNear(world, camera.ViewportToWorldPoint(viewport, kStereoscopicEyeMono), 1e-4f);
        }
    }
}

TEST_F(CameraConversionsTest, ScreenAndViewportPoints)
{
    Camera& camera = MakeCamera();
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 1.0f, 1.0f));
    // The viewport is cut to 512, 384, 512, 384 first, and positions are measured inside that
    // rectangle: (768 - 512) / 512 = 0.5 and (576 - 384) / 384 = 0.5. The depth passes through
    // unchanged.
    ExpectVectorNear(Vector3f(0.5f, 0.5f, 3.0f), camera.ScreenToViewportPoint(Vector3f(768.0f, 576.0f, 3.0f)), 1e-6f);
    // Points outside the viewport are not clamped: (0 - 512) / 512 = -1. A negative depth is kept
    // too.
    ExpectVectorNear(Vector3f(-1.0f, 0.0f, -2.0f), camera.ScreenToViewportPoint(Vector3f(0.0f, 384.0f, -2.0f)), 1e-6f);

    // Viewport to camera space: an orthographic camera spans its size.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera.SetAspect(2.0f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3.0f);
    // (1, 1) is the top right corner. The size of 3 is half the height, and half the width is 3 *
    // 2 = 6 by the aspect. The depth of 8 does not change either of them, as it would in
    // perspective.
    ExpectVectorNear(Vector3f(6.0f, 3.0f, 8.0f), camera.ViewportToCameraPoint(Vector3f(1.0f, 1.0f, 8.0f), kStereoscopicEyeMono), 1e-5f);
    ExpectVectorNear(Vector3f(-6.0f, 0.0f, 1.0f), camera.ViewportToCameraPoint(Vector3f(0.0f, 0.5f, 1.0f), kStereoscopicEyeMono), 1e-5f);
    camera.SetOrthographic(false);
    ExpectVectorNear(Vector3f(0.0f, 0.0f, 4.0f), camera.ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 4.0f), kStereoscopicEyeMono), 1e-5f);
    // A projection whose inverse has no w keeps only the depth.
    camera.SetProjectionMatrix(Matrix4x4f::zero);
    EXPECT_EQ(camera.ViewportToCameraPoint(Vector3f(0.3f, 0.3f, 4.0f), kStereoscopicEyeMono), Vector3f(0.0f, 0.0f, 4.0f));
}

TEST_F(CameraConversionsTest, FrustumCornersGoBottomLeftTopLeftTopRightBottomRight)
{
    Camera& camera = MakeTurnedCamera();
    camera.SetFieldOfView(90.0f);
    camera.SetAspect(2.0f);
    Vector3f corners[4];
    // At 90 degrees half the height equals the distance, 10, and the aspect of 2 makes half the
    // width 20. The camera is moved and turned, yet the corners come out as plain numbers because
    // they are given in camera space.
    camera.CalculateFrustumCorners(Rectf(0.0f, 0.0f, 1.0f, 1.0f), kStereoscopicEyeMono, 10.0f, corners);
    ExpectVectorNear(Vector3f(-20.0f, -10.0f, 10.0f), corners[0], 1e-3f);
    ExpectVectorNear(Vector3f(-20.0f, 10.0f, 10.0f), corners[1], 1e-3f);
    ExpectVectorNear(Vector3f(20.0f, 10.0f, 10.0f), corners[2], 1e-3f);
    ExpectVectorNear(Vector3f(20.0f, -10.0f, 10.0f), corners[3], 1e-3f);

    // The upper right quarter of the viewport at distance 4: the whole frustum there reaches 8 to
    // the side and 4 up, so the quarter runs from the axis to (8, 4), in the same order of
    // corners.
    camera.CalculateFrustumCorners(Rectf(0.5f, 0.5f, 0.5f, 0.5f), kStereoscopicEyeMono, 4.0f, corners);
    ExpectVectorNear(Vector3f(0.0f, 0.0f, 4.0f), corners[0], 1e-4f);
    ExpectVectorNear(Vector3f(0.0f, 4.0f, 4.0f), corners[1], 1e-4f);
    ExpectVectorNear(Vector3f(8.0f, 4.0f, 4.0f), corners[2], 1e-4f);
    ExpectVectorNear(Vector3f(8.0f, 0.0f, 4.0f), corners[3], 1e-4f);

    // A projection without w at the corners gives (0, 0, 0), not a division by 0.
    camera.SetProjectionMatrix(Matrix4x4f::zero);
    camera.CalculateFrustumCorners(Rectf(0.0f, 0.0f, 1.0f, 1.0f), kStereoscopicEyeMono, 4.0f, corners);
    for (const Vector3f& corner : corners)
        EXPECT_EQ(corner, Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(CameraConversionsTest, FrustumSizeInEachProjectionMode)
{
    Camera& camera = MakeCamera();
    const float aspect = 1024.0f / 768.0f;
    const float tan30 = std::tan(Deg2Rad(30.0f));
    Vector2f size = camera.GetFrustumSize(10.0f);
    // The height is twice the distance times the tangent of half the angle, here 20 * 0.57735 =
    // 11.547. The width follows from the aspect of 4 / 3 and is 15.396.
    EXPECT_NEAR(size.y, 20.0f * tan30, 1e-4f);
    EXPECT_NEAR(size.x, 20.0f * tan30 * aspect, 1e-4f);
    // The same formula at the far plane of 1000 gives about 1539.6, so the tolerance is wider to
    // match the larger number.
    EXPECT_NEAR(camera.GetFrustumWidthAtFarPlane(), 2000.0f * tan30 * aspect, 1e-1f);

    camera.SetOrthographic(true);
    size = camera.GetFrustumSize(123.0f);
    // Twice the orthographic size of 5. The distance of 123 is an arbitrary one and must not enter
    // the result.
    EXPECT_NEAR(size.y, 10.0f, 1e-5f);
    EXPECT_NEAR(size.x, 10.0f * aspect, 1e-5f);
    camera.SetOrthographic(false);

    // Physical: the physical field of view; the sensor's aspect without a gate fit.
    camera.SetUsePhysicalProperties(true);
    const float tanPhysical = std::tan(Deg2Rad(camera.GetPhysicalFieldOfView()) * 0.5f);
    size = camera.GetFrustumSize(10.0f);
    EXPECT_NEAR(size.y, 20.0f * tanPhysical, 1e-4f);
    EXPECT_NEAR(size.x, 20.0f * tanPhysical * aspect, 1e-4f);
    camera.SetGateFitMode(kGateFitNone);
    // The angle is asked for again after the fit mode changes, so the expected size does not rest
    // on an angle from the earlier mode.
    const float tanNone = std::tan(Deg2Rad(camera.GetPhysicalFieldOfView()) * 0.5f);
    size = camera.GetFrustumSize(10.0f);
    EXPECT_NEAR(size.y, 20.0f * tanNone, 1e-4f);
    // The factor of 1.5 is the sensor's 36 to 24; the aspect of the screen, 4 / 3, plays no part
    // without a gate fit.
    EXPECT_NEAR(size.x, 20.0f * tanNone * 1.5f, 1e-4f);

    // A custom projection without off-diagonal terms: from its diagonal.
    Matrix4x4f projection;
    // The matrix has an aspect of 2 while the screen has 4 / 3, so a width of 40 at distance 10
    // shows that the matrix was used. The far-plane width checked later still takes the distance
    // from the camera, 1000, and not the 100 given here: 2 * 1000 * 2 = 4000.
    projection.SetPerspective(90.0f, 2.0f, 0.3f, 100.0f);
    camera.SetProjectionMatrix(projection);
    size = camera.GetFrustumSize(10.0f);
    EXPECT_NEAR(size.y, 20.0f, 1e-4f);
    EXPECT_NEAR(size.x, 40.0f, 1e-4f);
    // The far-plane width of a custom projection is measured on the screen.
    EXPECT_NEAR(camera.GetFrustumWidthAtFarPlane(), 4000.0f, 1.0f);

    // With a lens shift only the width is measured; the height follows the aspect.
    projection.Get(0, 2) = 0.2f;
    camera.SetProjectionMatrix(projection);
    size = camera.GetFrustumSize(10.0f);
    EXPECT_NEAR(size.x, 40.0f, 1e-3f);
    // The matrix itself still describes a height of 20 at this distance. The answer is 40 / (4 /
    // 3) = 30, because the height is derived from the measured width and the camera's aspect.
    EXPECT_NEAR(size.y, 40.0f / aspect, 1e-3f);
}

TEST_F(CameraConversionsTest, PhysicalLensOffset)
{
    Camera& camera = MakeCamera();
    camera.SetLensShift(Vector2f(0.1f, 0.2f));
    // A lens shift has been set, but outside physical mode it has no effect and the offset points
    // straight ahead.
    EXPECT_EQ(camera.GetPhysicalLensOffset(), Vector3f(0.0f, 0.0f, 1.0f));

    // Horizontal gate fit on a viewport narrower than the sensor (g = 8/9):
    // t = tan of half the physical field of view = 36 / (4/3) * 0.5 / 50.
    camera.SetUsePhysicalProperties(true);
    camera.SetGateFitMode(kGateFitHorizontal);
    const float t = 0.27f;
    const float g = 24.0f * (4.0f / 3.0f) / 36.0f;
    // This comes to (0.072, 0.096, 1). The same numbers follow from shift times sensor size over
    // focal length: 0.1 * 36 / 50 and 0.2 * 24 / 50.
    ExpectVectorNear(Vector3f(4.0f / 3.0f * 0.1f * 2.0f * t, g * 0.2f * 2.0f * t, 1.0f), camera.GetPhysicalLensOffset(), 1e-5f);
}

TEST_F(CameraConversionsTest, ScreenPositionOutOfTheFrustumIsLoggedWithItsNumbers)
{
    Camera& camera = MakeTurnedCamera();
    const Vector3f position = Position(camera);
    // An empty viewport has no screen positions: the unprojection fails
    // instead of dividing by the empty width.
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.0f, 1.0f));
    {
        // Each block has a capture of its own, so the number of entries belongs to the calls made
        // inside it.
        LogCapture log;
        EXPECT_EQ(camera.ScreenToWorldPoint(Vector3f(10.0f, 20.5f, 5.0f), kStereoscopicEyeMono), Vector3f(0.0f, 0.0f, 0.0f));
        const Ray ray = camera.ScreenPointToRay(Vector2f(10.0f, 20.5f), kStereoscopicEyeMono);
        ExpectVectorNear(position, ray.origin, 1e-5f);
        // The fallback ray starts at the camera but points along the world's +z. The camera is
        // turned, so its own forward would be a different vector.
        EXPECT_EQ(ray.direction, Vector3f(0.0f, 0.0f, 1.0f));
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 2u);
        // The rectangle is the one in pixels: 0.25 * 1024 = 256 for x, no width, and the full
        // height of 768. A point is logged with three numbers and a ray with two, since a ray has
        // no depth.
        EXPECT_EQ(entries[0].message,
                  "Screen position out of view frustum (screen pos 10.000000, 20.500000, 5.000000) (Camera rect 256 0 0 768)");
        EXPECT_EQ(entries[1].message, "Screen position out of view frustum (screen pos 10.000000, 20.500000) (Camera rect 256 0 0 768)");
        for (const LogCapture::Entry& entry : entries)
        {
            EXPECT_EQ(entry.type, kLogTypeError);
            // The entry carries the camera's own id, so a reader of the log can tell which camera
            // failed when there are several.
            EXPECT_EQ(entry.instanceID, camera.GetInstanceID());
        }
    }

    // A ray through an all-zero viewport falls back without a word; a point
    // still reports its failure.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    {
        LogCapture log;
        const Ray ray = camera.ScreenPointToRay(Vector2f(1.0f, 1.0f), kStereoscopicEyeMono);
        EXPECT_EQ(ray.direction, Vector3f(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(log.Count(), 0u);
        camera.ScreenToWorldPoint(Vector3f(1.0f, 1.0f, 1.0f), kStereoscopicEyeMono);
        EXPECT_EQ(log.Messages(),
                  std::vector<std::string>{
                      "Screen position out of view frustum (screen pos 1.000000, 1.000000, 1.000000) (Camera rect 0 0 0 0)"});
    }

    // A singular projection fails the unprojection on a whole viewport.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera.SetProjectionMatrix(Matrix4x4f::zero);
    LogCapture log;
    EXPECT_EQ(camera.ScreenToWorldPoint(Vector3f(3.0f, 4.0f, 5.0f), kStereoscopicEyeMono), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(log.Contains("(Camera rect 0 0 1024 768)"));
}

TEST_F(CameraConversionsTest, PickingRaycastsThroughThePhysicsInterfaces)
{
    Camera& camera = MakeTurnedCamera();
    GameObject& target = MakeGameObject("Target");
    // The direction is 5 long on purpose: the checks below expect physics to receive it as (0, 0,
    // 1), so the camera has to normalise it first.
    const Ray ray(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 5.0f));

    // No physics module: nothing is hit.
    m_RaycastSeam.Install(nullptr);
    // With null in both seams the camera has to find out for itself that there is no module to
    // ask, and answer with no object.
    m_Physics2DSeam.Install(nullptr);
    EXPECT_EQ(camera.RaycastTry(ray, 100.0f), nullptr);
    EXPECT_EQ(camera.RaycastTry2D(ray, 100.0f), nullptr);

    ConversionsRaycast physics;
    physics.hitObject = &target;
    ConversionsPhysics2D physics2D;
    physics2D.hitObject = &target;
    m_RaycastSeam.Install(&physics);
    m_Physics2DSeam.Install(&physics2D);

    // Distances below the float epsilon and directions too short to point ask nothing.
    EXPECT_EQ(camera.RaycastTry(ray, 1e-8f), nullptr);
    EXPECT_EQ(camera.RaycastTry2D(ray, 1e-8f), nullptr);
    EXPECT_EQ(camera.RaycastTry(Ray(ray.origin, Vector3f::zero), 100.0f), nullptr);
    // This direction is not zero, only 0.000005 long, so a test for an exact zero vector would let
    // it through.
    EXPECT_EQ(camera.RaycastTry2D(Ray(ray.origin, Vector3f(0.0f, 0.000005f, 0.0f)), 100.0f), nullptr);
    EXPECT_EQ(physics.calls, 0);
    EXPECT_EQ(physics2D.calls, 0);

    // The mask is what the camera sees and takes events from, without layer 2.
    camera.SetCullingMask(0x0000FFFFu);
    camera.SetEventMask(0x00FF00FFu);
    // The limit itself is allowed: a distance of exactly FLT_EPSILON is asked, while the 1e-8
    // above is below it and was refused.
    EXPECT_EQ(camera.RaycastTry(ray, FLT_EPSILON), &target);
    // 0x0000FFFF and 0x00FF00FF have 0x000000FF in common. Layer 2 is the bit 0x04, and taking it
    // out leaves 0xFB.
    EXPECT_EQ(physics.lastMask, 0x000000FB);
    EXPECT_EQ(physics.sceneAskedFor, &camera.GetGameObject());
    EXPECT_EQ(physics.lastScene, 3);
    EXPECT_EQ(physics.lastRay.origin, ray.origin);
    EXPECT_EQ(physics.lastRay.direction, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(physics.lastDistance, FLT_EPSILON);
    EXPECT_EQ(physics.lastInteraction, kQueryTriggerUseGlobal);

    EXPECT_EQ(camera.RaycastTry2D(ray, 50.0f), &target);
    EXPECT_EQ(physics2D.lastMask, 0x000000FB);
    EXPECT_EQ(physics2D.lastOrigin, &camera.GetGameObject());
    EXPECT_EQ(physics2D.lastRay.direction, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(physics2D.lastDistance, 50.0f);

    // A miss is none.
    physics.hitObject = nullptr;
    physics2D.hitObject = nullptr;
    EXPECT_EQ(camera.RaycastTry(ray, 100.0f), nullptr);
    EXPECT_EQ(camera.RaycastTry2D(ray, 100.0f), nullptr);
}

TEST_F(CameraConversionsTest, RenderRectangleOfAnIntermediateTexture)
{
    Camera& camera = MakeCamera();
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    // With no current target the rectangle is the viewport on the screen: x and width are both 0.5
    // * 1024 = 512.
    EXPECT_EQ(camera.GetRenderRect(), Rectf(512.0f, 0.0f, 512.0f, 768.0f));

    // An intermediate texture of the camera's own is drawn whole.
    RenderTexture& intermediate = MakeTarget(300, 200);
    camera.SetCurrentTargetTexture(&intermediate);
    // The viewport covers only the right half, but it is not applied here: a texture that is not
    // the camera's target is filled from (0, 0) to its full size.
    EXPECT_EQ(camera.GetRenderRect(), Rectf(0.0f, 0.0f, 300.0f, 200.0f));

    // The camera's own target keeps the pixel rectangle, unscaled.
    RenderTexture& target = MakeTarget(400, 100);
    camera.SetTargetTexture(&target);
    camera.SetCurrentTargetTexture(&target);
    // Now the viewport counts again, on a target 400 wide: offset and width are both 0.5 * 400 =
    // 200.
    EXPECT_EQ(camera.GetRenderRect(), Rectf(200.0f, 0.0f, 200.0f, 100.0f));

    // So does a device eye texture while the camera renders to a stereo target.
    m_XRSeam.Install(&m_XR);
    m_XR.eyeTexture = &intermediate;
    camera.SetCurrentTargetTexture(&intermediate);
    // Being the device's eye texture is not enough. Until the camera is marked as rendering to a
    // stereo target, the texture is treated as any other intermediate one.
    EXPECT_EQ(camera.GetRenderRect(), Rectf(0.0f, 0.0f, 300.0f, 200.0f));
    camera.SetRenderingStereoTarget(true);
    // The numbers are those of the camera's own target, half of 400 by 100, and not of the 300 x
    // 200 eye texture that is being drawn into.
    EXPECT_EQ(camera.GetRenderRect(), Rectf(200.0f, 0.0f, 200.0f, 100.0f));
    camera.SetRenderingStereoTarget(false);
    camera.SetCurrentTargetTexture(nullptr);
    camera.SetTargetTexture(nullptr);
}

TEST_F(CameraConversionsTest, NormalizedViewportOfAStereoTexture)
{
    Camera& camera = MakeCamera();
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.25f, 1.0f, 0.5f));
    RenderTexture& texture = MakeTarget(64, 64);
    EXPECT_EQ(camera.GetNormalizedViewportRect(&texture, true), Rectf(0.0f, 0.25f, 1.0f, 0.5f)) << "no device";
    m_XRSeam.Install(&m_XR);
    // The eye's viewport needs a device, a texture and the stereo flag together. This check and
    // the next take away the texture and the flag in turn, and the one above had no device; each
    // falls back to the camera's own viewport.
    EXPECT_EQ(camera.GetNormalizedViewportRect(nullptr, true), Rectf(0.0f, 0.25f, 1.0f, 0.5f));
    EXPECT_EQ(camera.GetNormalizedViewportRect(&texture, false), Rectf(0.0f, 0.25f, 1.0f, 0.5f));
    // With all three present the device's rectangle replaces the camera's viewport outright; the
    // two are not combined.
    EXPECT_EQ(camera.GetNormalizedViewportRect(&texture, true), Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    m_XR.bothEyesTexture = &texture;
    // A texture that holds both eyes has no half to pick, so the camera's viewport is used
    // although the device would still name one.
    EXPECT_EQ(camera.GetNormalizedViewportRect(&texture, true), Rectf(0.0f, 0.25f, 1.0f, 0.5f));
}

TEST_F(CameraConversionsTest, DynamicResolutionFollowsTheTarget)
{
    Camera& camera = MakeCamera();
    EXPECT_FALSE(camera.UsesDynamicResolution());
    camera.SetAllowDynamicResolution(true);
    EXPECT_FALSE(camera.UsesDynamicResolution()) << "the device cannot";
    GetGraphicsCaps().hasDynamicResolution = true;
    EXPECT_TRUE(camera.UsesDynamicResolution());

    // A target-buffer surface decides by its own flag, colour before depth.
    RenderSurfaceBase color{};
    RenderSurfaceBase depth{};
    depth.flags = kSurfaceDynamicallyScaled;
    RenderSurfaceBase* colors[1] = {nullptr};
    camera.SetTargetBuffers(1, colors, &depth, nullptr);
    // The colour entry is null, so the depth surface is the one asked. Its flag decides alone: the
    // answer stays true below when the camera's own permission is taken away.
    EXPECT_TRUE(camera.UsesDynamicResolution());
    camera.SetAllowDynamicResolution(false);
    EXPECT_TRUE(camera.UsesDynamicResolution());
    colors[0] = &color;
    camera.SetTargetBuffers(1, colors, &depth, nullptr);
    // The colour surface has no flag and the depth surface still has one. The answer is false, so
    // depth is not looked at once there is a colour surface.
    EXPECT_FALSE(camera.UsesDynamicResolution());

    // The current target texture decides before everything else.
    RenderTexture& scaled = NewTexture<RenderTexture>("Scaled");
    scaled.SetUseDynamicScale(true);
    camera.SetCurrentTargetTexture(&scaled);
    // At this point the camera's permission is off and the colour surface is not scaled, so the
    // answer can only come from the texture.
    EXPECT_TRUE(camera.UsesDynamicResolution());
    GetGraphicsCaps().hasDynamicResolution = false;
    // The texture still asks for scaling, but support by the device is needed on top of that.
    EXPECT_FALSE(camera.UsesDynamicResolution());
    camera.SetCurrentTargetTexture(nullptr);
}

namespace
{
// A device's screen form, whose size changes only through Resize, which
// announces it as the device's own form does.
class AnnouncingConversionsScreen final : public ScreenManager
{
public:
    // Static, so a test can set the size before the form exists and change it without holding the
    // instance.
    static inline ScreenSize size{1024, 768};
    static void Resize(int width, int height)
    {
        // The new size is stored before it is announced, so anyone who reacts by asking the form
        // already gets the new numbers.
        size = ScreenSize{width, height};
        ScreenManager::AnnounceSize(size);
    }
    int GetWidth() override { return size.width; }
    int GetHeight() override { return size.height; }
    // This is a promise that no size change goes unannounced, and a size kept between calls rests
    // on it. Code that writes the static size directly may do so only while no such form is alive,
    // or the kept size would go stale.
    bool AnnouncesResizes() const override { return true; }
};

ScreenManager* MakeAnnouncingConversionsScreen()
{
    return new AnnouncingConversionsScreen();
}

// A screen form that does not announce its resizes: its size changes unseen.
class SilentConversionsScreen final : public ScreenManager
{
public:
    static inline ScreenSize size{800, 600};
    int GetWidth() override { return size.width; }
    int GetHeight() override { return size.height; }
    bool AnnouncesResizes() const override { return false; }
};

ScreenManager* MakeSilentConversionsScreen()
{
    return new SilentConversionsScreen();
}

// The player's screen manager for the scope, gone again when the scope ends.
struct ConversionsPlayerScreenScope
{
    ConversionsPlayerScreenScope() { CreateScreenManager(); }
    ~ConversionsPlayerScreenScope() { DestroyScreenManager(); }
    // A copied scope would destroy the screen manager a second time when it ended, so copying is
    // ruled out.
    ConversionsPlayerScreenScope(const ConversionsPlayerScreenScope&) = delete;
    ConversionsPlayerScreenScope& operator=(const ConversionsPlayerScreenScope&) = delete;
};

// The conversion with nothing memoised: the pixel rectangle and the two
// matrices asked of the camera afresh.
bool UnmemoisedScreenPoint(Camera& camera, const Vector3f& point, Vector3f& screen)
{
    // The rounded rectangle is used, as in the camera's own conversion; the unrounded one would
    // differ in the last bits or by part of a pixel, and the comparison is bit for bit.
    const RectInt pixels = camera.GetPixelRectRounded();
    const Rectf viewport(static_cast<float>(pixels.x), static_cast<float>(pixels.y), static_cast<float>(pixels.width),
                         static_cast<float>(pixels.height));
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Matrix4x4f worldToClip = camera.GetWorldToClipMatrix();
    return ProjectPoint(point, cameraToWorld, worldToClip, viewport, screen);
}
} // namespace

TEST_F(CameraConversionsTest, TheSingleCallFollowsEveryChangeBetweenCallsBitForBit)
{
    // On a screen whose form announces its resizes, so the camera keeps the
    // size and its matrices between calls.
    ScreenManager::Destroy();
    Seam<ScreenManagerServices>::ScopedOverride screens;
    screens->makePlatformScreenManager = &MakeAnnouncingConversionsScreen;
    // Written directly and not through Resize, because the old form is gone and the new one is
    // created only in the next line.
    AnnouncingConversionsScreen::size = ScreenSize{1024, 768};
    ScreenManager::Create();
    ASSERT_NE(ScreenManager::GetSizeStamp(), 0u);

    GameObject& holder = MakeGameObject("Holder");
    Camera& camera = MakeTurnedCamera();
    Transform& transform = camera.GetGameObject().GetTransform();
    Transform& parent = holder.GetTransform();
    transform.SetParent(&parent);
    // A second camera on the same transform, converting after the first.
    Camera& twin = AddTestComponent<Camera>(camera.GetGameObject());
    // The steps change settings on the first camera alone. The twin shares its transform and
    // screen but keeps its own lens and target, so it shows whether values kept for one camera
    // leak into the other.
    twin.SetFar(100.0f);
    RenderTexture& texture = MakeTarget(300, 200);
    // Target buffers of a size of their own.
    RenderSurfaceBase surface{};
    // The surface lives outside the step that uses it, because the conversions through it run
    // after that step's function has returned.
    surface.width = 640;
    surface.height = 480;
    std::vector<Vector3f> points;
    // Twelve points, with y falling as x grows: x = -20 gives 6.5, x = 0 gives 1.5 and x = 3.5
    // gives 0.625. The z values put points both behind and in front of the camera as it is first
    // placed.
    for (float x : {-20.0f, 0.0f, 3.5f})
        for (float z : {-5.0f, 0.5f, 12.0f, 80.0f})
            points.push_back(Vector3f(x, 1.5f - x * 0.25f, z));

    // A change is applied once and not undone. The label goes into the failure message and is the
    // only hint as to which step broke.
    struct Step
    {
        const char* what;
        std::function<void(Camera& camera, Transform& transform, Transform& parent, RenderTexture& texture)> change;
    };
    // The order matters, since each step starts from the state the one before it left: a reset
    // needs the override set earlier, and the move under a fixed matrix needs that matrix. The
    // second pass starts where the first ended, so its first step finds a camera that is already
    // orthographic, with the screen at 700 x 500. A new step has to fit between its neighbours and
    // leave behind what the later ones need.
    const Step steps[] = {
        {"as made", [](Camera&, Transform&, Transform&, RenderTexture&) {}},
        {"the screen resized", [](Camera&, Transform&, Transform&, RenderTexture&) { AnnouncingConversionsScreen::Resize(1600, 900); }},
        {"the screen turned", [](Camera&, Transform&, Transform&, RenderTexture&) { AnnouncingConversionsScreen::Resize(900, 1600); }},
        {"moved", [](Camera&, Transform& t, Transform&, RenderTexture&) { t.SetPosition(Vector3f(2.0f, -1.0f, -6.0f)); }},
        {"turned", [](Camera&, Transform& t, Transform&, RenderTexture&) { t.SetRotation(EulerToQuaternion(Vector3f(-0.2f, 0.4f, 0.0f), 4)); }},
        {"its parent moved", [](Camera&, Transform&, Transform& p, RenderTexture&) { p.SetPosition(Vector3f(0.5f, 0.0f, 1.0f)); }},
        {"its parent turned", [](Camera&, Transform&, Transform& p, RenderTexture&) { p.SetRotation(EulerToQuaternion(Vector3f(0.0f, 0.7f, 0.0f), 4)); }},
        {"its parent scaled", [](Camera&, Transform&, Transform& p, RenderTexture&) { p.SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f)); }},
        {"taken out of its parent where it stands", [](Camera&, Transform& t, Transform&, RenderTexture&) { t.SetParent(nullptr); }},
        {"put back keeping its local pose", [](Camera&, Transform& t, Transform& p, RenderTexture&) { t.SetParent(&p, kLocalPositionStays); }},
        {"a wider field of view", [](Camera& c, Transform&, Transform&, RenderTexture&) { c.SetFieldOfView(80.0f); }},
        {"a nearer far plane", [](Camera& c, Transform&, Transform&, RenderTexture&) { c.SetFar(40.0f); }},
        {"an aspect of its own", [](Camera& c, Transform&, Transform&, RenderTexture&) { c.SetAspect(2.5f); }},
        {"orthographic", [](Camera& c, Transform&, Transform&, RenderTexture&) { c.SetOrthographic(true); }},
        {"a larger orthographic size", [](Camera& c, Transform&, Transform&, RenderTexture&) { c.SetOrthographicSize(9.0f); }},
        {"a projection of its own",
         [](Camera& c, Transform&, Transform&, RenderTexture&)
         {
             Matrix4x4f projection;
             projection.SetPerspective(35.0f, 1.2f, 0.5f, 300.0f);
             c.SetProjectionMatrix(projection);
         }},
        {"another projection of its own",
         [](Camera& c, Transform&, Transform&, RenderTexture&)
         {
             // The camera has a projection of its own both before and after this step, so only the
             // matrix values reveal the change. Something kept on the mere fact that a custom
             // projection is set would give the old points.
             Matrix4x4f projection;
             projection.SetPerspective(50.0f, 0.8f, 0.2f, 90.0f);
             c.SetProjectionMatrix(projection);
         }},
        {"its projection reset", [](Camera& c, Transform&, Transform&, RenderTexture&) { c.ResetProjectionMatrix(); }},
        {"a viewport of its own", [](Camera& c, Transform&, Transform&, RenderTexture&) { c.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.5f, 0.7f)); }},
        {"that viewport resized in place",
         [](Camera& c, Transform&, Transform&, RenderTexture&) { c.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.8f, 0.6f)); }},
        {"a world-to-camera matrix of its own",
         [](Camera& c, Transform&, Transform&, RenderTexture&)
         {
             // The next two steps build on this one: the transform moves while this matrix is in
             // force, and then the matrix is reset, when the move made in the meantime has to
             // show.
             Matrix4x4f view;
             view.SetTranslate(Vector3f(0.0f, -1.0f, 4.0f));
             c.SetWorldToCameraMatrix(view);
         }},
        {"moved while its matrix is its own", [](Camera&, Transform& t, Transform&, RenderTexture&) { t.SetPosition(Vector3f(-3.0f, 0.0f, 2.0f)); }},
        {"its world-to-camera matrix reset", [](Camera& c, Transform&, Transform&, RenderTexture&) { c.ResetWorldToCameraMatrix(); }},
        {"a target texture", [](Camera& c, Transform&, Transform&, RenderTexture& r) { c.SetTargetTexture(&r); }},
        {"the screen resized under a target texture", [](Camera&, Transform&, Transform&, RenderTexture&) { AnnouncingConversionsScreen::Resize(1280, 720); }},
        {"back on the screen", [](Camera& c, Transform&, Transform&, RenderTexture&) { c.SetTargetTexture(nullptr); }},
        {"target buffers",
         [&surface](Camera& c, Transform&, Transform&, RenderTexture&)
         {
             // The size now comes from the surface, 640 x 480, and no screen resize is announced,
             // so the change of buffers itself has to make the camera drop the size it kept.
             RenderSurfaceBase* colors[1] = {&surface};
             c.SetTargetBuffers(1, colors, nullptr, nullptr);
         }},
        {"back on the screen's buffers",
         [](Camera& c, Transform&, Transform&, RenderTexture&)
         {
             // A null colour surface sends the camera back to the size of the screen.
             RenderSurfaceBase* colors[1] = {nullptr};
             c.SetTargetBuffers(1, colors, nullptr, nullptr);
         }},
        // An XR device raises no event: its eye texture sets the size.
        {"an XR device started", [this](Camera&, Transform&, Transform&, RenderTexture&) { m_XRSeam.Install(&m_XR); }},
        {"the XR device gone", [this](Camera&, Transform&, Transform&, RenderTexture&) { m_XRSeam.Install(nullptr); }},
        // A form that does not announce its resizes: no size may be kept.
        {"the screen form made again without announcing its resizes",
         [&screens](Camera&, Transform&, Transform&, RenderTexture&)
         {
             ScreenManager::Destroy();
             // The factory is called by Create, so it is replaced after the old form is gone and
             // before the new one is made. The kept size belongs to a form that no longer exists,
             // and the camera has to stop trusting it.
             screens->makePlatformScreenManager = &MakeSilentConversionsScreen;
             SilentConversionsScreen::size = ScreenSize{800, 600};
             ScreenManager::Create();
         }},
        {"that form resized unseen", [](Camera&, Transform&, Transform&, RenderTexture&) { SilentConversionsScreen::size = ScreenSize{1100, 640}; }},
        {"the screen form made again at another size",
         [&screens](Camera&, Transform&, Transform&, RenderTexture&)
         {
             ScreenManager::Destroy();
             screens->makePlatformScreenManager = &MakeAnnouncingConversionsScreen;
             // The size is assigned without an announcement, so the creation of the new form must
             // be enough to make the camera ask again. With the announcing form back in place, the
             // second pass can use Resize as the first did.
             AnnouncingConversionsScreen::size = ScreenSize{700, 500};
             ScreenManager::Create();
         }},
    };
    // Every step without a player screen and again with one, whose stereo
    // answer the conversion then asks apart from its other conditions.
    Seam<PlayerScreenManagerServices>::ScopedOverride players(
        PlayerScreenManagerServices{&CameraConversionsScreenManager::Create, &CameraConversionsScreenManager::Destroy});
    for (const bool withPlayerScreen : {false, true})
    {
        // The pointer lets the scope begin only in the second pass and still end with that pass,
        // also when an assertion leaves the test early.
        std::unique_ptr<ConversionsPlayerScreenScope> playerScreen;
        if (withPlayerScreen)
            playerScreen = std::make_unique<ConversionsPlayerScreenScope>();
        // Makes sure that the two passes really differ, and that no player screen left by another
        // test is present in the first.
        ASSERT_EQ(GetPlayerScreenManager() != nullptr, withPlayerScreen);
        const char* pass = withPlayerScreen ? " with a player screen" : "";
        for (const Step& step : steps)
        {
            step.change(camera, transform, parent, texture);
            // The first call after the change and the next, which reads what
            // the first kept; the first camera, then the one beside it.
            for (Camera* converting : {&camera, &twin})
                for (int call = 0; call < 2; ++call)
                    for (const Vector3f& point : points)
                    {
                        const char* which = converting == &camera ? "" : " (the second camera)";
                        Vector3f expected;
                        // Asked again for every point and call, so the expected value never
                        // depends on anything kept from an earlier conversion.
                        const bool expectedProjected = UnmemoisedScreenPoint(*converting, point, expected);
                        // Set to the opposite of the expected answer, so the conversion has to
                        // write the flag itself.
                        bool projected = !expectedProjected;
                        const Vector3f screen = converting->WorldToScreenPoint(point, kStereoscopicEyeMono, &projected);
                        EXPECT_EQ(std::memcmp(&screen, &expected, sizeof(Vector3f)), 0)
                            << step.what << pass << which << ", call " << call << ": (" << screen.x << ", " << screen.y << ", " << screen.z
                            << ") where (" << expected.x << ", " << expected.y << ", " << expected.z << ") is right";
                        EXPECT_EQ(projected, expectedProjected) << step.what << pass << which << ", call " << call;
                    }
        }
    }
    // The texture and the holder were made by the fixture. The camera lets go of both here, so
    // neither is still in use by it when the fixture takes its objects down.
    camera.SetTargetTexture(nullptr);
    transform.SetParent(nullptr);
}
