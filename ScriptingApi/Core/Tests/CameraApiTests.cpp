/*
 * Checks the managed Camera against native cameras made on a screen of fixed size: settings,
 * conversions between world, screen and viewport, picking raycasts, the camera list, and the
 * render callbacks. Tests mostly set up the native camera, take its managed shell through Shell(),
 * and compare what the shell answers. Screen size and physics are replaced through seams, so pixel
 * results can be worked out by hand and raycasts can be counted. The render callbacks are static
 * and write into CallbackRuns(), so the fixture clears both between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;
using Eye = ve::Camera::MonoOrStereoscopicEye;

// For results that went through a projection and back, where rounding adds up. Results that must
// match exactly are compared with a tolerance of 0 instead.
constexpr float kCameraApiTolerance = 1e-4f;

// The pixel numbers and the aspect expected below follow from this size.
bool CameraApiScreenSize(int* width, int* height)
{
    *width = 1024;
    *height = 768;
    return true;
}

// A physics module that counts the picking raycasts and hits nothing.
class CountingRaycast final : public IRaycast
{
public:
    void CollideParticles(PhysicsSceneHandle, const float[4], const ParticleSweepBlock*, int32_t, int32_t, const ParticleCollisionSettings&,
                          dynamic_array<ParticleCollisionRecord>&, dynamic_array<ParticleForceRecord>&) override
    {
    }
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord>&) override {}
    void TestParticlesAgainstColliders(ParticleTriggerBlock*, int32_t, Collider* const*, int32_t) override {}
    // Notes the layer mask and reports no hit, leaving the hit record untouched. An answer of null
    // from the camera thus does not tell whether physics was asked; the list of masks does.
    bool Raycast(PhysicsSceneHandle, const Ray&, int32_t layerMask, QueryTriggerInteraction, RaycastHit&, float) override
    {
        masks.push_back(layerMask);
        return false;
    }
    void RaycastAll(PhysicsSceneHandle, const Ray&, int32_t, QueryTriggerInteraction, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
    PhysicsSceneHandle GetGameObjectPhysicsScene(GameObject&) override { return 0; }

    // One entry for each raycast, in call order; empty means that physics was not asked.
    std::vector<int32_t> masks;
};

// A tolerance of 0 demands equal components. The text names the case, as the helper runs for many
// cameras and points.
void ExpectVectorNear(ve::Vector3 expected, ve::Vector3 actual, float tolerance, const std::string& what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

void ExpectSameRay(const ve::Ray& a, const ve::Ray& b, const std::string& what)
{
    ExpectVectorNear(a.get_origin(), b.get_origin(), 0.0f, what + " origin");
    ExpectVectorNear(a.get_direction(), b.get_direction(), 0.0f, what + " direction");
}

// The callbacks are lambdas without captures, so they need a list they can reach without an
// object. It is built on first use and lives on across tests, which is why SetUp clears it.
std::vector<std::string>& CallbackRuns()
{
    static std::vector<std::string> s_Runs;
    return s_Runs;
}

class CameraApiTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        // The size query is in place before the screen manager is created, so the manager has no
        // chance to see another size.
        m_ScreenManagerServicesSeam->mainDisplaySize = &CameraApiScreenSize;
        ScreenManager::Create();
        CreateRenderManager();
        // Starts each test without a physics module; a test that needs one installs its own.
        m_RaycastSeam.Install(nullptr);
        CallbackRuns().clear();
    }
    // The callbacks go first, while the managed environment is still up. The render and screen
    // managers go last, after the base tear-down, so that they outlive whatever it still destroys.
    void TearDown() override
    {
        ve::Camera::onPreCull() = nullptr;
        ve::Camera::onPreRender() = nullptr;
        ve::Camera::onPostRender() = nullptr;
        ScriptingApiTest::TearDown();
        DestroyRenderManager();
        ScreenManager::Destroy();
    }

    // A camera on a game object of its own at the origin, looking along +z.
    ::Camera& MakeNativeCamera(const char* name = "Camera")
    {
        GameObject& gameObject = MakeGameObject(name);
        ::Camera* camera = CreateObjectFromCode<::Camera>();
        gameObject.AddComponentInternal(camera);
        // Done once the camera is attached, so that its aspect follows the screen: 1024 / 768,
        // which the settings test checks.
        camera->ResetAspect();
        return *camera;
    }
    // The conversion goes through As, so the result can be null; the settings test asserts that it
    // is not before using it.
    Ref<ve::Camera> Shell(::Camera& camera) { return managed::As<ve::Camera>(ShellOf(&camera).Get()); }

    Seam<IRaycast>::ScopedOverride m_RaycastSeam;
    Seam<ScreenManagerServices>::ScopedOverride m_ScreenManagerServicesSeam;
};

TEST_F(CameraApiTest, SettingsReadAndTheFieldOfViewClamped)
{
    ::Camera& native = MakeNativeCamera();
    // The values are set on the native camera and read through the managed one, so a getter that
    // kept a copy of its own would be noticed.
    native.SetNear(0.5f);
    native.SetFar(250.0f);
    native.SetCullingMask(0x0Fu);
    native.SetEventMask(0xF0u);
    native.SetClearFlags(kCameraClearSkybox);
    Ref<ve::Camera> camera = Shell(native);
    ASSERT_NE(camera.Get(), nullptr);
    EXPECT_EQ(camera->get_nearClipPlane(), 0.5f);
    EXPECT_EQ(camera->get_farClipPlane(), 250.0f);
    EXPECT_EQ(camera->get_cullingMask(), 0x0F);
    EXPECT_EQ(camera->get_eventMask(), 0xF0);
    EXPECT_EQ(camera->get_clearFlags(), static_cast<int32_t>(kCameraClearSkybox));
    EXPECT_EQ(camera->get_depth(), native.GetDepth());
    EXPECT_FLOAT_EQ(camera->get_aspect(), 1024.0f / 768.0f);
    EXPECT_EQ(camera->get_targetDisplay(), 0);
    EXPECT_EQ(camera->get_targetTexture().Get(), nullptr);

    // The angle is clamped to the range from 0.00001 to 179 and not refused: 0 and -5 both become
    // 0.00001, 200 becomes 179, and 45 stays as it is.
    const struct
    {
        float set;
        float stored;
    } fields[] = {{0.0f, 0.00001f}, {200.0f, 179.0f}, {-5.0f, 0.00001f}, {45.0f, 45.0f}};
    for (const auto& f : fields)
    {
        camera->set_fieldOfView(f.set);
        EXPECT_EQ(camera->get_fieldOfView(), f.stored) << f.set;
    }

    // The rectangle is given in fractions of the screen: x 0.25 * 1024 = 256, y 0.5 * 768 = 384,
    // width 0.5 * 1024 = 512, height 0.25 * 768 = 192.
    camera->set_rect(ve::Rect(0.25f, 0.5f, 0.5f, 0.25f));
    const ve::Rect rect = camera->get_rect();
    EXPECT_EQ(rect.get_x(), 0.25f);
    EXPECT_EQ(rect.get_height(), 0.25f);
    const ve::Rect pixels = camera->get_pixelRect();
    EXPECT_EQ(pixels.get_x(), 256.0f);
    EXPECT_EQ(pixels.get_y(), 384.0f);
    EXPECT_EQ(pixels.get_width(), 512.0f);
    EXPECT_EQ(pixels.get_height(), 192.0f);

    // Destroying the game object takes the native camera with it, and clearing m_Made keeps the
    // fixture from using the deleted object later. The managed shell is still held, and a call on
    // it must raise the null reference exception.
    DestroyObjectImmediate(native.GetGameObjectPtr());
    m_Made.clear();
    EXPECT_EQ(CallAndCatch([&] { camera->get_targetDisplay(); }), "System.NullReferenceException: ");
}

TEST_F(CameraApiTest, WorldScreenWorldRoundTripsOverProjectionsAndViewports)
{
    // Covers both projections, each with the full viewport and with a partial one, and with
    // cameras away from the origin, so an offset left out of one direction would show.
    const struct
    {
        bool orthographic;
        ve::Rect viewport;
        Vector3f position;
    } cameras[] = {
        {false, ve::Rect(0, 0, 1, 1), Vector3f(0, 0, 0)},
        {false, ve::Rect(0.25f, 0.1f, 0.5f, 0.6f), Vector3f(1, 2, -3)},
        {true, ve::Rect(0, 0, 1, 1), Vector3f(0, 0, 0)},
        {true, ve::Rect(0.5f, 0.5f, 0.5f, 0.5f), Vector3f(-2, 1, 0)},
    };
    const ve::Vector3 points[] = {{1.0f, 0.5f, 10.0f}, {-2.0f, 1.0f, 4.0f}, {0.25f, -0.75f, 20.0f}};
    for (const auto& c : cameras)
    {
        ::Camera& native = MakeNativeCamera();
        native.GetGameObject().GetTransform().SetPosition(c.position);
        native.SetOrthographic(c.orthographic);
        native.SetOrthographicSize(5.0f);
        Ref<ve::Camera> camera = Shell(native);
        camera->set_rect(c.viewport);
        for (const ve::Vector3& point : points)
        {
            const std::string what = std::string(c.orthographic ? "orthographic" : "perspective") + " x " +
                                     std::to_string(c.viewport.get_x()) + " point " + std::to_string(point.z);
            // The screen point keeps the depth in z, which is what lets ScreenToWorldPoint find
            // the one world point again and not just a ray.
            const ve::Vector3 screen = camera->WorldToScreenPoint(point);
            ExpectVectorNear(screen, camera->WorldToScreenPoint(point, Eye::Mono), 0.0f, what + " mono");
            ExpectVectorNear(point, camera->ScreenToWorldPoint(screen), kCameraApiTolerance, what);
            const ve::Vector3 viewport = camera->WorldToViewportPoint(point);
            ExpectVectorNear(viewport, camera->WorldToViewportPoint(point, Eye::Mono), 0.0f, what + " viewport mono");
            ExpectVectorNear(viewport, camera->ScreenToViewportPoint(screen), kCameraApiTolerance, what + " viewport");
            // The depth is measured from the camera along z and not from the world's origin: a
            // camera at z = -3 sees the point at z = 10 at depth 13.
            EXPECT_NEAR(screen.z, point.z - c.position.z, kCameraApiTolerance) << what;
        }
    }
}

TEST_F(CameraApiTest, TheEyePlaneMapsToTheOriginAndRaysIgnoreTheScreenDepth)
{
    Ref<ve::Camera> camera = Shell(MakeNativeCamera());
    // The point lies at the camera's own depth, where the perspective divide would be by zero; the
    // answer is then exactly (0, 0, 0).
    ExpectVectorNear(ve::Vector3(0, 0, 0), camera->WorldToScreenPoint(ve::Vector3(1.0f, 1.0f, 0.0f)), 0.0f, "eye plane");
    // Behind the eye the divide still gives x and y, with a negative z.
    EXPECT_LT(camera->WorldToScreenPoint(ve::Vector3(1.0f, 1.0f, -5.0f)).z, 0.0f);

    // The form without a depth is the reference. The rays made with depth 123 and depth 0 must
    // equal it exactly, with or without the eye argument.
    const ve::Ray flat = camera->ScreenPointToRay(ve::Vector2(300.0f, 200.0f), Eye::Mono);
    ExpectSameRay(flat, camera->ScreenPointToRay(ve::Vector3(300.0f, 200.0f, 123.0f)), "z 123");
    ExpectSameRay(flat, camera->ScreenPointToRay(ve::Vector3(300.0f, 200.0f, 0.0f), Eye::Mono), "z 0");
    // The ray starts on the near plane and heads away from the eye.
    EXPECT_NEAR(flat.get_origin().z, 0.3f, kCameraApiTolerance);
    EXPECT_GT(flat.get_direction().z, 0.0f);
}

TEST_F(CameraApiTest, RaycastsWithoutDistanceOrPhysicsAnswerNullWithoutAsking)
{
    Ref<ve::Camera> camera = Shell(MakeNativeCamera());
    const ve::Ray ray(ve::Vector3(0, 0, 0), ve::Vector3(0, 0, 1));
    // No physics module is installed at this point, so both forms must answer null instead of
    // calling through a missing interface.
    EXPECT_EQ(camera->RaycastTry(ray, 100.0f, -1).Get(), nullptr);
    EXPECT_EQ(camera->RaycastTry2D(ray, 100.0f, -1).Get(), nullptr);

    CountingRaycast physics;
    m_RaycastSeam.Install(&physics);
    // The stub is installed now, and a distance of 0 still ends the call before physics is asked;
    // the empty list of masks proves it.
    EXPECT_EQ(camera->RaycastTry(ray, 0.0f, -1).Get(), nullptr);
    EXPECT_TRUE(physics.masks.empty());
    // With a distance the physics module is asked, with the camera's masks
    // whatever the layer mask given.
    for (int32_t layerMask : {-1, 0, 8})
        EXPECT_EQ(camera->RaycastTry(ray, 10.0f, layerMask).Get(), nullptr);
    // The arguments -1, 0 and 8 all lead to the same mask ~4, which has every bit set but bit 2.
    EXPECT_EQ(physics.masks, (std::vector<int32_t>{~4, ~4, ~4}));
}

TEST_F(CameraApiTest, GetAllCamerasChecksTheArrayBeforeWritingIt)
{
    ::Camera& first = MakeNativeCamera("First");
    ::Camera& second = MakeNativeCamera("Second");
    ASSERT_EQ(ve::Camera::get_allCamerasCount(), 2);

    // One slot for two cameras: the call must fail before it writes, so the slot is still null
    // afterwards.
    Ref<ve::Camera::CameraArray> shortArray = managed::NewArray<Ref<ve::Camera>>(1);
    // Finding the text at position 0 means the message starts with it; the wording after the
    // exception's name is left open.
    EXPECT_EQ(CallAndCatch([&] { ve::Camera::GetAllCameras(shortArray.Get()); }).rfind("System.ArgumentException: ", 0), 0u);
    EXPECT_EQ((*shortArray)[0].Get(), nullptr);
    EXPECT_EQ(CallAndCatch([] { ve::Camera::GetAllCameras(nullptr); }).rfind("System.NullReferenceException", 0), 0u);
    // The two entry points differ on null: GetAllCameras raises a null reference exception,
    // GetAllCamerasImpl an argument null exception.
    EXPECT_EQ(CallAndCatch([] { ve::Camera::GetAllCamerasImpl(nullptr); }).rfind("System.ArgumentNullException", 0), 0u);

    Ref<ve::Camera::CameraArray> exact = managed::NewArray<Ref<ve::Camera>>(2);
    EXPECT_EQ(ve::Camera::GetAllCameras(exact.Get()), 2);
    // The order of the cameras in the array is not promised, so each one is searched for.
    std::vector<ve::Camera*> found = {(*exact)[0].Get(), (*exact)[1].Get()};
    EXPECT_NE(std::find(found.begin(), found.end(), Shell(first).Get()), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), Shell(second).Get()), found.end());

    // Elements past the cameras keep what they held.
    Ref<ve::Camera::CameraArray> longer = managed::NewArray<Ref<ve::Camera>>(3);
    (*longer)[2] = Shell(first);
    // The result is the number of cameras written, 2, and not the array's length of 3.
    EXPECT_EQ(ve::Camera::GetAllCameras(longer.Get()), 2);
    EXPECT_EQ((*longer)[2].Get(), Shell(first).Get());
}

TEST_F(CameraApiTest, MainIsTheEnabledCameraTaggedAsMain)
{
    EXPECT_EQ(ve::Camera::get_main().Get(), nullptr);
    MakeNativeCamera("Side");
    ::Camera& main = MakeNativeCamera("Main");
    // Of two enabled cameras just the tagged one qualifies. Once it is disabled the tag alone is
    // not enough, and the untagged camera does not take its place.
    main.GetGameObject().SetTag(TagManager::kMainCameraTag);
    EXPECT_EQ(ve::Camera::get_main().Get(), Shell(main).Get());
    main.SetEnabled(false);
    EXPECT_EQ(ve::Camera::get_main().Get(), nullptr);
}

TEST_F(CameraApiTest, RenderCallbacksRunInSubscriptionOrder)
{
    Ref<ve::Camera> camera = Shell(MakeNativeCamera());
    // Firing without a subscriber must do nothing and must not fail.
    ve::Camera::FireOnPreRender(camera.Get());
    EXPECT_TRUE(CallbackRuns().empty());

    using Callback = ve::Camera::CameraCallback;
    Ref<Callback> first = Callback::Create([](ve::Camera* cam) { CallbackRuns().push_back(cam != nullptr ? "first" : "first without"); });
    Ref<Callback> second = Callback::Create([](ve::Camera*) { CallbackRuns().push_back("second"); });
    // Combine joins both into one delegate that calls them in the order given; its result is a
    // plain delegate and has to be cast back to the callback's type.
    ve::Camera::onPreRender() = managed::Cast<Callback>(managed::Delegate::Combine(first.Get(), second.Get()).GetObject());
    ve::Camera::onPreCull() = Callback::Create([](ve::Camera*) { CallbackRuns().push_back("cull"); });
    // Fired by hand with pre-render before pre-cull, so the list follows the calls and not the
    // order of a real frame. Post-render has no subscriber and adds nothing.
    ve::Camera::FireOnPreRender(camera.Get());
    ve::Camera::FireOnPreCull(camera.Get());
    ve::Camera::FireOnPostRender(camera.Get());
    EXPECT_EQ(CallbackRuns(), (std::vector<std::string>{"first", "second", "cull"}));
}

TEST_F(CameraApiTest, ACameraRenderFiresTheManagedCallbacksAroundItsCullAndRender)
{
    Seam<CameraRenderServices>::ScopedOverride cameraRenderServicesSeam;
    // The render below goes through real culling, so the job queues and the light manager are set
    // up before it.
    CreateJobQueues(2);
    LightManager::Initialize();
    CameraRenderServices& hooks = *cameraRenderServicesSeam;
    // A copy of the hooks as they were; it is written back after the render, when the cull results
    // functions are no longer needed.
    const CameraRenderServices saved = hooks;
    // Both functions are set together, so the results the render creates are destroyed by their
    // counterpart.
    hooks.createCullResults = &CreateCullResults;
    hooks.destroyCullResults = &DestroyCullResults;
    ::Camera& native = MakeNativeCamera("Rendered");
    using Callback = ve::Camera::CameraCallback;
    ve::Camera::onPreCull() = Callback::Create([](ve::Camera* cam) { CallbackRuns().push_back(cam != nullptr ? "cull" : "cull without"); });
    ve::Camera::onPreRender() = Callback::Create([](ve::Camera*) { CallbackRuns().push_back("pre"); });
    ve::Camera::onPostRender() = Callback::Create([](ve::Camera*) { CallbackRuns().push_back("post"); });
    native.StandaloneRenderDefault(0);
    hooks = saved;
    // Taken down in reverse order of creation: the light manager first, then the queues, which are
    // shut down before they are destroyed.
    LightManager::Cleanup();
    ShutdownJobQueues();
    DestroyJobQueues();
    // One entry for each callback shows that a single render fires them once, with the cull before
    // the other two.
    EXPECT_EQ(CallbackRuns(), (std::vector<std::string>{"cull", "pre", "post"}));
}
} // namespace
