#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Cast.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/GUILayer/GUILayer.bindings.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/EngineCallbacks.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/SendMouseEvents.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;
using Messages = std::vector<std::string>;

constexpr int32_t kMouseButton0Key = 323;

// A fixed size that puts the fixture's default pointer (512, 384) exactly in the centre of the
// screen.
bool CursorScreenSize(int* width, int* height)
{
    *width = 1024;
    *height = 768;
    return true;
}

// Physics that answers one object for every ray whose origin lies left of a
// line, and writes down each distance it was asked for.
class OneObjectRaycast final : public IRaycast
{
public:
    // The particle functions are empty: they exist only because the interface demands them.
    void CollideParticles(PhysicsSceneHandle, const float[4], const ParticleSweepBlock*, int32_t, int32_t, const ParticleCollisionSettings&,
                          dynamic_array<ParticleCollisionRecord>&, dynamic_array<ParticleForceRecord>&) override
    {
    }
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord>&) override {}
    void TestParticlesAgainstColliders(ParticleTriggerBlock*, int32_t, Collider* const*, int32_t) override {}
    bool Raycast(PhysicsSceneHandle, const Ray& ray, int32_t, QueryTriggerInteraction, RaycastHit&, float distance) override
    {
        // Written down before the answer is decided, so misses are recorded as well and an empty
        // list proves that no ray was cast.
        distances.push_back(distance);
        return target != nullptr && ray.origin.x < hitLeftOf;
    }
    void RaycastAll(PhysicsSceneHandle, const Ray&, int32_t, QueryTriggerInteraction, dynamic_array<RaycastHit>&, float) override {}
    // The hit record is never filled in; whatever it holds, the answer is the current target.
    GameObject* GetHitGameObject(const RaycastHit&) override { return target; }
    PhysicsSceneHandle GetGameObjectPhysicsScene(GameObject&) override { return 0; }

    GameObject* target = nullptr;
    // Large enough by default that every ray in these tests starts left of it.
    float hitLeftOf = 1e9f;
    std::vector<float> distances;
};

// A GUI layer on every camera, with one element under every point.
class OneElementGUILayer final : public ve::GUILayerHitTest
{
public:
    bool HitTest(ve::Camera*, ve::Vector3, Ref<ve::Behaviour>& found) override
    {
        found = element;
        return true;
    }
    Ref<ve::Behaviour> element;
};

class SendMouseEventsTest : public apitest::ScriptingApiTest
{
protected:
    // The display size is in place before the screen manager is created, and physics before the
    // first frame runs.
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        m_ScreenManagerServicesSeam->mainDisplaySize = &CursorScreenSize;
        ScreenManager::Create();
        CreateRenderManager();
        InputManager::InitializeClass();
        m_Input = CreateObjectFromCode<InputManager>();
        m_RaycastSeam.Install(&m_Physics);
        apitest::CursorScript::Received().clear();
        // A frame with nothing under the pointer and the button up forgets
        // what earlier tests left in the statics.
        Frame(false);
        // That frame may itself send leave or release messages to remembered objects, so the list
        // is emptied once more.
        apitest::CursorScript::Received().clear();
    }
    void TearDown() override
    {
        // The dispatch lets go of its objects while they, the input manager and the render manager
        // are all still alive.
        m_Physics.target = nullptr;
        Frame(false);
        Object::DeleteInstance(m_Input);
        InputManager::CleanupClass();
        ScriptingApiTest::TearDown();
        // The cameras are gone by now: the base TearDown destroyed them, so the render manager
        // outlives them.
        DestroyRenderManager();
        ScreenManager::Destroy();
    }

    ::Camera& MakeCamera(const char* name, float x = 0.0f)
    {
        GameObject& gameObject = MakeGameObject(name);
        // The x position is where the centre ray starts, which is what hitLeftOf is compared with.
        gameObject.GetTransform().SetPosition(Vector3f(x, 0.0f, 0.0f));
        ::Camera* camera = CreateObjectFromCode<::Camera>();
        gameObject.AddComponentInternal(camera);
        camera->ResetAspect();
        return *camera;
    }
    // The object gets no collider; it is hit only while a test names it as the physics target.
    GameObject& MakeReceiver(const char* name, const managed::Class* script = apitest::CursorScript::StaticClass())
    {
        GameObject& gameObject = MakeGameObject(name);
        AddScript(gameObject, script);
        return gameObject;
    }
    // One engine frame of the dispatch with mouse button 0 held or not, as
    // the engine calls it by name.
    void Frame(bool held, int32_t skipRTCameras = 1)
    {
        // Clears the last frame's input before the new button state is set; the other way round,
        // the new press would be wiped.
        m_Input->ClearFrameInput();
        m_Input->SetKeyPressed(kMouseButton0Key, held);
        m_Input->SetMousePosition(m_Pointer);
        ScriptingMethodCall call(GetCoreScriptingClasses().sendMouseEventsDoSendMouseEvents);
        // 1 leaves out cameras that render into a texture, 0 includes them.
        call.AddInt(skipRTCameras);
        call.Invoke();
    }
    // The swap leaves the shared list empty, so each check sees only what was sent since the last
    // one.
    static Messages Take()
    {
        Messages taken;
        taken.swap(apitest::CursorScript::Received());
        return taken;
    }

    InputManager* m_Input = nullptr;
    Vector2f m_Pointer{512.0f, 384.0f};
    // Declared before the seam that points to it: members are destroyed in reverse order, so the
    // override goes first.
    OneObjectRaycast m_Physics;
    Seam<IRaycast>::ScopedOverride m_RaycastSeam;
    Seam<ScreenManagerServices>::ScopedOverride m_ScreenManagerServicesSeam;
};

TEST_F(SendMouseEventsTest, PressDragAndReleaseOverOneObjectSendTheSevenMessagesInOrder)
{
    MakeCamera("Camera");
    GameObject& part = MakeReceiver("Part");
    // The rows form one continuous session and cannot be reordered. Button messages come before
    // hover messages within a frame, so in frame 7 the press precedes the enter. A click needs the
    // release over the pressed object: frame 5 has both, frame 9 only the release.
    const struct
    {
        bool over;
        bool held;
        bool moved;
        Messages expected;
    } frames[] = {
        {true, false, false, {"Part OnCursorEnter", "Part OnCursorHover"}},
        {true, false, false, {"Part OnCursorHover"}},
        {true, true, false, {"Part OnCursorPress", "Part OnCursorHover"}},
        {true, true, false, {"Part OnCursorDrag", "Part OnCursorHover"}},
        {true, true, false, {"Part OnCursorDrag", "Part OnCursorHover"}},
        {true, false, false, {"Part OnCursorClick", "Part OnCursorRelease", "Part OnCursorHover"}},
        {false, false, false, {"Part OnCursorLeave"}},
        // Pressed over the part, released elsewhere: a release, no click.
        {true, true, false, {"Part OnCursorPress", "Part OnCursorEnter", "Part OnCursorHover"}},
        {false, true, false, {"Part OnCursorDrag", "Part OnCursorLeave"}},
        {false, false, false, {"Part OnCursorRelease"}},
        // A moved mouse empties the hits for one frame.
        {true, false, false, {"Part OnCursorEnter", "Part OnCursorHover"}},
        {true, false, true, {"Part OnCursorLeave"}},
        {true, false, false, {"Part OnCursorEnter", "Part OnCursorHover"}},
    };
    int frame = 0;
    for (const auto& f : frames)
    {
        // Set before the frame runs, since the dispatch asks physics during the call.
        m_Physics.target = f.over ? &part : nullptr;
        if (f.moved)
            InvokeSetMouseMoved();
        Frame(f.held);
        EXPECT_EQ(Take(), f.expected) << "frame " << frame;
        ++frame;
    }
}

TEST_F(SendMouseEventsTest, CamerasThatMayNotHitFindNothingButTheGUILayerStillAnswers)
{
    GameObject& part = MakeReceiver("Part");
    m_Physics.target = &part;

    // A camera that renders into a texture is skipped when the engine asks;
    // the pointer lies inside the texture's rectangle.
    m_Pointer = Vector2f(100.0f, 100.0f);
    ::Camera& textureCamera = MakeCamera("TextureCamera");
    // Serves the render texture, and is taken away again only after the texture has been
    // destroyed.
    NullGfxDevice device;
    SetGfxDevice(&device);
    RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
    // Noted as well as destroyed below; once it is gone, TearDown finds nothing under this ID.
    m_Made.push_back(texture->GetInstanceID());
    textureCamera.SetTargetTexture(texture);
    Frame(false, 1);
    EXPECT_EQ(Take(), Messages{});
    // The same scene with the skip turned off: only now is the part found.
    Frame(false, 0);
    EXPECT_EQ(Take(), (Messages{"Part OnCursorEnter", "Part OnCursorHover"}));
    // The camera lets go of the texture before it is destroyed.
    textureCamera.SetTargetTexture(nullptr);
    DestroyObjectImmediate(texture);
    // The device is a local of this test, so the global pointer must not outlast it.
    SetGfxDevice(nullptr);

    // Event mask 0: no 3D hit, but the GUI element under the pointer.
    textureCamera.SetEventMask(0);
    // Forgets the rays of the frames above, so the last check speaks of the masked frame alone.
    m_Physics.distances.clear();
    GameObject& label = MakeReceiver("Label");
    OneElementGUILayer layer;
    // The layer reports a behaviour, here the label's script, and the messages go to the object it
    // sits on.
    layer.element = managed::As<ve::Behaviour>(ShellOf(label.QueryComponent<MonoBehaviour>()).Get());
    // Ends with the test body, so the frame in TearDown no longer finds the label.
    Seam<ve::GUILayerHitTest>::ScopedOverride scoped(&layer);
    Frame(false);
    // The part was still hovered from the frame before, hence its leave message next to the
    // label's enter.
    EXPECT_EQ(Take(), (Messages{"Label OnCursorEnter", "Label OnCursorHover", "Part OnCursorLeave"}));
    EXPECT_TRUE(m_Physics.distances.empty());
}

TEST_F(SendMouseEventsTest, ARayAcrossTheScreenPlaneReachesInfinitelyFar)
{
    // Turned so that it looks along +x: the ray through the centre runs
    // across the z axis.
    ::Camera& camera = MakeCamera("Camera");
    // A third of a turn about the (1, 1, 1) axis, which carries +z onto +x. The centre ray then
    // has no z component, and no distance along it spans the depth range.
    camera.GetGameObject().GetTransform().SetRotation(Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
    Frame(false);
    // Exactly one entry: the frame in SetUp ran before there was a camera and cast no ray.
    ASSERT_EQ(m_Physics.distances.size(), 1u);
    EXPECT_TRUE(std::isinf(m_Physics.distances[0]));

    m_Physics.distances.clear();
    camera.GetGameObject().GetTransform().SetRotation(Quaternionf::identity());
    Frame(false);
    ASSERT_EQ(m_Physics.distances.size(), 1u);
    // Looking straight along z, the centre ray covers the depth from near to far in exactly that
    // distance.
    EXPECT_NEAR(m_Physics.distances[0], camera.GetFar() - camera.GetNear(), 1e-3f);
}

TEST_F(SendMouseEventsTest, ALaterCameraThatClearsHidesWhatAnEarlierOneHit)
{
    ::Camera& first = MakeCamera("First", 0.0f);
    ::Camera& second = MakeCamera("Second", 100.0f);
    // The depths fix the order: First is handled before Second.
    first.SetDepth(0.0f);
    second.SetDepth(1.0f);
    GameObject& part = MakeReceiver("Part");
    m_Physics.target = &part;
    // Lies between the cameras: the ray from x = 0 hits, the one from x = 100 misses.
    m_Physics.hitLeftOf = 50.0f;
    // Clearing to a skybox or a colour paints over what First drew, so its hit is dropped. With
    // depth only or nothing cleared, the earlier picture still shows and the hit stays.
    const struct
    {
        uint32_t clearFlags;
        Messages expected;
    } cases[] = {
        {kCameraClearSkybox, {}},
        {kCameraClearSolidColor, {}},
        {kCameraClearDepthOnly, {"Part OnCursorEnter", "Part OnCursorHover"}},
        {kCameraClearNothing, {"Part OnCursorEnter", "Part OnCursorHover"}},
    };
    for (const auto& c : cases)
    {
        second.SetClearFlags(c.clearFlags);
        Frame(false);
        EXPECT_EQ(Take(), c.expected) << c.clearFlags;
        // An empty frame between cases makes the dispatch leave the part, and Take drops that
        // message. Without it the next case would start hovered and get no enter.
        m_Physics.target = nullptr;
        Frame(false);
        Take();
        m_Physics.target = &part;
    }
}

TEST_F(SendMouseEventsTest, DestroyedObjectsAndReceiversWithoutTheMethodsGetNothing)
{
    MakeCamera("Camera");
    GameObject& part = MakeReceiver("Part");
    m_Physics.target = &part;
    // Held down, so the part is remembered both as pressed and as hovered when it is destroyed.
    Frame(true);
    EXPECT_EQ(Take(), (Messages{"Part OnCursorPress", "Part OnCursorEnter", "Part OnCursorHover"}));
    // Cleared first, so physics does not answer with a destroyed object.
    m_Physics.target = nullptr;
    DestroyObjectImmediate(&part);
    // A living part would now get a drag and a leave, then a release in the next frame.
    Frame(true);
    Frame(false);
    EXPECT_EQ(Take(), Messages{});

    apitest::LoggedMessages logged;
    GameObject& plain = MakeReceiver("Plain", apitest::PlainScript::StaticClass());
    m_Physics.target = &plain;
    // Runs through enter, press, drag, release and leave on a script that has none of the methods;
    // the empty log shows that a missing method is not reported.
    Frame(true);
    Frame(true);
    Frame(false);
    m_Physics.target = nullptr;
    Frame(false);
    EXPECT_EQ(Take(), Messages{});
    EXPECT_EQ(logged.messages, Messages{});
}
// The service is a plain function pointer and carries no state, so the element reaches it through
// this static.
GameObject* s_HitElement = nullptr;
Object* HitElementAt(Object&, const Vector2f& position)
{
    // Of the two test points, x = 10 hits and x = 90 does not.
    return position.x < 50.0f ? s_HitElement : nullptr;
}

TEST_F(SendMouseEventsTest, TheGUILayersHitTestAnswersTheElementsWrapperOrNull)
{
    Seam<GUILayerServices>::ScopedOverride guiLayerServicesSeam;
    const Vector2f left(10.0f, 0.0f);
    const Vector2f right(90.0f, 0.0f);
    // A null layer raises the managed exception before any service is asked; the text after the
    // colon is empty because the exception has no message.
    EXPECT_EQ(apitest::CallAndCatch([&] { GUILayer_HitTest_Injected(nullptr, &left); }), "System.NullReferenceException: ");
    // A game object can play the layer, because HitElementAt ignores its first argument.
    GameObject& layerHolder = MakeGameObject("Layer");
    ScriptingObjectPtr layer = ShellOf(&layerHolder).Get();
    EXPECT_EQ(GUILayer_HitTest_Injected(layer, &left).Get(), nullptr) << "no layer module: nothing is hit";

    GameObject& element = MakeGameObject("Element");
    s_HitElement = &element;
    GUILayerServices services;
    services.hitTest = &HitElementAt;
    guiLayerServicesSeam.Install(&services);
    EXPECT_EQ(GUILayer_HitTest_Injected(layer, &left).Get(), ShellOf(&element).Get());
    EXPECT_EQ(GUILayer_HitTest_Injected(layer, &right).Get(), nullptr);
    // Taken out by hand: the services struct is declared after the seam, so it is destroyed first
    // and the seam would briefly point at a dead object.
    guiLayerServicesSeam.Install(nullptr);
    s_HitElement = nullptr;
}
} // namespace
