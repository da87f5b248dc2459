/*
 * Drives the render manager with recording hooks in place of culling and rendering, and checks
 * which cameras it draws, in what order and with which options, and how its lists react to changes
 * made during a walk. The hooks append to one static list in RenderManagerRecord, which SetUp
 * clears; a test makes cameras, asks the manager to render, then compares that list or the
 * manager's own lists by camera name. A test that needs a different hook opens a second override
 * on top of the fixture's and replaces just that hook.
 */
#include <string>
#include <vector>

#include "Runtime/Camera/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderNodeFill/IntermediateRenderer.h"
#include "Runtime/Graphics/RenderTexture/CameraIntermediateRenderers.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/VRDevice.h"

namespace
{
// What the render manager asked of the culling and render hooks, in order.
struct RenderManagerCall
{
    // The kind of call: "cull", "render", "stack" or "stereo".
    std::string what;
    std::string camera;
    // Depends on the kind: the cull options, the render flags, the number of cameras in the stack,
    // or 0 for a stereo draw.
    uint32_t value;
    // The manager's current camera at the time of the call, empty if there was none. A stack entry
    // holds "first" or nothing here instead.
    std::string current;
};

// Static, because the hooks capture nothing and have no other way to reach the test's data.
struct RenderManagerRecord
{
    static inline std::vector<RenderManagerCall> calls;
    // Runs inside the cull of the camera with this name.
    static inline std::string disableInCull;
    // Serves as an address only. No CullResults is constructed here, so a hook used with it must
    // not read its results argument.
    alignas(16) static inline unsigned char results[16];
};

// A null camera gives an empty name, so a hook can record the current camera even when there is
// none.
std::string NameOf(const Camera* camera)
{
    return camera != nullptr ? camera->GetGameObject().GetName() : "";
}

void InstallRecordingHooks(const Seam<CameraRenderServices>::ScopedOverride& guard)
{
    CameraRenderServices& hooks = *guard;
    hooks.createCullResults = [] { return reinterpret_cast<CullResults*>(RenderManagerRecord::results); };
    // The results are static storage, so there is nothing to free.
    hooks.destroyCullResults = nullptr;
    hooks.cull = [](Camera& camera, CullResults&, uint32_t options)
    {
        RenderManagerRecord::calls.push_back({"cull", NameOf(&camera), options, NameOf(GetRenderManager().GetCurrentCamera())});
        // The call is recorded before the camera is disabled, so its cull still shows up in the
        // list. The empty default matches no named camera.
        if (RenderManagerRecord::disableInCull == NameOf(&camera))
            camera.SetEnabled(false);
    };
    hooks.render = [](Camera& camera, CullResults&, uint32_t flags, PerformRenderFunction* function, void (*)())
    {
        // RenderCameras is expected to pass the shared default function and not one of its own.
        EXPECT_EQ(function, &DefaultPerformRenderFunction::Instance());
        RenderManagerRecord::calls.push_back({"render", NameOf(&camera), flags, NameOf(GetRenderManager().GetCurrentCamera())});
    };
    hooks.setUpStack = [](CameraStack& stack, bool first)
    { RenderManagerRecord::calls.push_back({"stack", "", static_cast<uint32_t>(stack.cameras.size()), first ? "first" : ""}); };
}

// A one-frame renderer that counts its destruction.
class CountingIntermediateRenderer final : public IntermediateRenderer
{
public:
    // The counter is held by reference and must outlive the renderer, whose destructor writes to
    // it.
    explicit CountingIntermediateRenderer(int& destroyed) : m_Destroyed(destroyed) {}
    ~CountingIntermediateRenderer() override { ++m_Destroyed; }

private:
    int& m_Destroyed;
};

// The override here is constructed after those in CameraTest and destroyed before them, so the two
// nest properly.
class RenderManagerTest : public CameraTest
{
    Seam<CameraRenderServices>::ScopedOverride m_CameraRenderServicesSeam;

protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        RenderManagerRecord::calls.clear();
        RenderManagerRecord::disableInCull.clear();
        // Done last, after the base set-up has installed the render manager's own hooks.
        InstallRecordingHooks(m_CameraRenderServicesSeam);
    }

    // An enabled camera at the depth, added to the manager now.
    Camera& CameraAtDepth(const char* name, float depth)
    {
        Camera& camera = MakeCamera(name);
        // The manager places a camera by its depth at the moment it is added. Setting the depth
        // while the camera is disabled, and so unlisted, makes the later enabling sort it by the
        // new value.
        camera.SetEnabled(false);
        camera.SetDepth(depth);
        camera.SetEnabled(true);
        return camera;
    }
    std::vector<std::string> Names(const dynamic_array<InstanceID>& ids) const
    {
        std::vector<std::string> names;
        // The manager lists instance IDs, not pointers, so each one is resolved to its camera
        // before the name is read.
        for (InstanceID id : ids)
            names.push_back(NameOf(PPtr<Camera>::FromInstanceID(id).Get()));
        return names;
    }
    // Counts render calls only: a camera that was culled but then skipped does not appear.
    std::vector<std::string> Drawn() const
    {
        std::vector<std::string> names;
        for (const RenderManagerCall& call : RenderManagerRecord::calls)
            if (call.what == "render")
                names.push_back(call.camera);
        return names;
    }
};
} // namespace

TEST_F(RenderManagerTest, EqualDepthsKeepTheOrderOfAdditionAndDepthChangesNeedReadding)
{
    Camera& a = CameraAtDepth("A", 1.0f);
    // Depths 1, -1 and 1 in order of addition: B goes first, and A stays ahead of C because it was
    // added earlier.
    CameraAtDepth("B", -1.0f);
    CameraAtDepth("C", 1.0f);
    RenderManager& manager = GetRenderManager();
    EXPECT_EQ((std::vector<std::string>{"B", "A", "C"}), Names(manager.GetOnscreenCameras()));

    a.SetDepth(-5.0f);
    EXPECT_EQ((std::vector<std::string>{"B", "A", "C"}), Names(manager.GetOnscreenCameras())) << "not until added again";
    // Disabling takes A out and enabling adds it again, now at -5, which is below B's -1.
    a.SetEnabled(false);
    a.SetEnabled(true);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Names(manager.GetOnscreenCameras()));

    manager.RenderCameras(0);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Drawn());
}

TEST_F(RenderManagerTest, CullAndRenderGetTheOptionsAndFlagsWithTheCurrentCameraSet)
{
    Camera& occluding = CameraAtDepth("Occluding", 0.0f);
    Camera& plain = CameraAtDepth("Plain", 1.0f);
    plain.SetUseOcclusionCulling(false);
    (void)occluding;
    GetRenderManager().RenderCameras(0);
    const std::vector<RenderManagerCall>& calls = RenderManagerRecord::calls;
    // One stack call, then a cull and a render for each of the two cameras: 1 + 2 * 2 = 5. The
    // assertion also protects the indexing below, which goes up to calls[4].
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ("stack", calls[0].what);
    EXPECT_EQ(2u, calls[0].value) << "one target, one stack";
    EXPECT_EQ("first", calls[0].current);
    // Culls and renders alternate camera by camera; the manager does not cull them all first. Bit
    // 2 is in the cull options of the camera that uses occlusion culling (4 | 8 | 2 = 14) and
    // absent for the other (4 | 8 = 12). The render flags are 4 for both.
    const std::vector<std::pair<std::string, uint32_t>> expected = {{"Occluding", 4 | 8 | 2}, {"Occluding", 4}, {"Plain", 4 | 8}, {"Plain", 4}};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(expected[i].first, calls[i + 1].camera) << i;
        EXPECT_EQ(expected[i].second, calls[i + 1].value) << i;
        EXPECT_EQ(expected[i].first, calls[i + 1].current) << "current during its draw " << i;
    }
    EXPECT_EQ(nullptr, GetRenderManager().GetCurrentCamera()) << "cleared afterwards";
}

TEST_F(RenderManagerTest, OffscreenCamerasDrawFirstAndOnlyDisplayZeroDraws)
{
    // By depth alone this camera would come first, at -10 against 10. Textured leads the draws
    // because it belongs to the separate off-screen pass.
    CameraAtDepth("Screen", -10.0f);
    Camera& textured = CameraAtDepth("Textured", 10.0f);
    RenderTexture& target = MakeTarget(32, 32);
    textured.SetTargetTexture(&target);
    RenderManager& manager = GetRenderManager();
    EXPECT_EQ(std::vector<std::string>{"Textured"}, Names(manager.GetOffscreenCameras()));
    EXPECT_EQ(std::vector<std::string>{"Screen"}, Names(manager.GetOnscreenCameras()));

    manager.RenderOffscreenCameras();
    // Must draw nothing; otherwise Screen would appear twice in the list below.
    manager.RenderCameras(1);
    manager.RenderCameras(0);
    EXPECT_EQ((std::vector<std::string>{"Textured", "Screen"}), Drawn());

    // Losing the target moves the camera to the on-screen list, where it is placed by its depth of
    // 10, after Screen.
    textured.SetTargetTexture(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Screen", "Textured"}), Names(manager.GetOnscreenCameras())) << "back on screen";
}

TEST_F(RenderManagerTest, DisablingACameraInsideItsCullLeavesTheListsAfterTheWalk)
{
    CameraAtDepth("A", 0.0f);
    Camera& b = CameraAtDepth("B", 1.0f);
    CameraAtDepth("C", 2.0f);
    // B gets disabled while the manager is walking its list. The removal is held back until the
    // walk ends, so C is still reached.
    RenderManagerRecord::disableInCull = "B";
    RenderManager& manager = GetRenderManager();
    manager.RenderCameras(0);
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), Drawn()) << "B culled, not rendered; the walk went on";
    EXPECT_FALSE(b.GetEnabled());
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), Names(manager.GetOnscreenCameras()));
    // Nothing may stay queued after the walk, or a later change to the lists would apply a stale
    // removal.
    EXPECT_EQ(0u, manager.GetPendingRemovalCount());
    EXPECT_FALSE(manager.IsIterating());
}

TEST_F(RenderManagerTest, PendingRemovalsApplyBeforeAdditions)
{
    Seam<CameraRenderServices>::ScopedOverride cameraRenderServicesSeam;
    Camera& a = CameraAtDepth("A", 0.0f);
    RenderManagerRecord::disableInCull = "none";
    RenderManager& manager = GetRenderManager();
    // Replaces the fixture's cull hook for this test, so the lists are changed through the manager
    // directly and the camera itself stays enabled.
    cameraRenderServicesSeam->cull = [](Camera& camera, CullResults&, uint32_t)
    {
        // Removed then added again within the walk: it stays listed.
        GetRenderManager().RemoveCamera(&camera);
        // Adding a camera whose removal is pending cancels that removal: the queues go from 0
        // additions and 1 removal to 1 and 0. The final RemoveCamera reverses this again, and the
        // last call decides.
        GetRenderManager().AddCamera(&camera);
        EXPECT_EQ(1u, GetRenderManager().GetPendingAdditionCount());
        EXPECT_EQ(0u, GetRenderManager().GetPendingRemovalCount());
        GetRenderManager().RemoveCamera(&camera);
    };
    manager.RenderCameras(0);
    EXPECT_TRUE(manager.GetOnscreenCameras().empty()) << "the last word was a removal";
    // Outside a walk the addition takes effect at once.
    manager.AddCamera(&a);
    EXPECT_EQ(std::vector<std::string>{"A"}, Names(manager.GetOnscreenCameras()));
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraOutsideRendering)
{
    Camera& a = CameraAtDepth("A", 0.0f);
    Camera& b = CameraAtDepth("B", 1.0f);
    RenderManager& manager = GetRenderManager();
    // B is second in the list, so its replacement by A is a visible change.
    manager.SetCurrentCameraAndStack(&b, nullptr);
    manager.RemoveCamera(&b);
    EXPECT_EQ(&a, manager.GetCurrentCamera()) << "the first on-screen camera";
    manager.SetCurrentCameraAndStack(&a, nullptr);
    // With A gone too, no on-screen camera can take over and the current camera becomes null.
    manager.RemoveCamera(&a);
    EXPECT_EQ(nullptr, manager.GetCurrentCamera()) << "no on-screen camera left";
}

TEST_F(RenderManagerTest, CountAndListingLeaveOutDisabledCamerasAndRespectTheCapacity)
{
    Camera& a = CameraAtDepth("A", 0.0f);
    Camera& b = CameraAtDepth("B", 1.0f);
    Camera& c = CameraAtDepth("C", 2.0f);
    RenderTexture& target = MakeTarget(8, 8);
    c.SetTargetTexture(&target);
    b.SetEnabled(false);
    RenderManager& manager = GetRenderManager();
    // A on screen and C off screen count; B is disabled and does not. That gives 2 of the 3
    // existing cameras.
    EXPECT_EQ(2, manager.GetAllCamerasCount());
    EXPECT_EQ(3u, GetAllCamerasList().size()) << "the all-cameras list keeps disabled cameras";

    Camera* out[4] = {nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(2, manager.GetAllCameras(out, 4));
    EXPECT_EQ(&a, out[0]);
    EXPECT_EQ(&c, out[1]) << "on-screen first, then off-screen";
    // The second element is preset to B, a value the listing would not write, so a write past the
    // capacity of 1 would show.
    Camera* shortArray[2] = {nullptr, &b};
    EXPECT_EQ(1, manager.GetAllCameras(shortArray, 1));
    EXPECT_EQ(&a, shortArray[0]);
    EXPECT_EQ(&b, shortArray[1]) << "nothing written past the capacity";
    // A null array is accepted when the capacity is 0.
    EXPECT_EQ(0, manager.GetAllCameras(nullptr, 0));
}

TEST_F(RenderManagerTest, EachDrawnCameraClearsItsOneFrameRenderers)
{
    Camera& camera = CameraAtDepth("A", 0.0f);
    int destroyed = 0;
    // The test does not delete the renderer: the camera's list owns it once Add succeeds, and
    // drawing the camera has to destroy it, which raises the counter.
    ASSERT_TRUE(GetCameraIntermediateRenderers()->GetOrCreate(camera.GetInstanceID()).Add(new CountingIntermediateRenderer(destroyed), 0));
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(0u, GetCameraIntermediateRenderers()->GetOrCreate(camera.GetInstanceID()).GetCount());
}

TEST_F(RenderManagerTest, MotionVectorsAndTheAllCamerasListFollowTheCameras)
{
    Camera& a = CameraAtDepth("A", 0.0f);
    RenderManager& manager = GetRenderManager();
    EXPECT_FALSE(manager.AnyCameraUsesMotionVectors());
    a.SetDepthTextureMode(kDepthTexMotionVectorsBit);
    EXPECT_TRUE(manager.AnyCameraUsesMotionVectors());
    // The camera still has the motion vector bit set; being disabled is enough to leave it out of
    // the answer.
    a.SetEnabled(false);
    EXPECT_FALSE(manager.AnyCameraUsesMotionVectors());

    // Compared with the size at this point, so cameras made earlier do not matter.
    const size_t before = GetAllCamerasList().size();
    GameObject& gameObject = MakeGameObject("Gone");
    AddTestComponent<Camera>(gameObject);
    EXPECT_EQ(before + 1, GetAllCamerasList().size());
    // The object must leave the fixture's list before it is destroyed here, or TearDown would
    // destroy it a second time.
    m_GameObjects.pop_back();
    DestroyObjectChecked(&gameObject);
    EXPECT_EQ(before, GetAllCamerasList().size());
}

TEST_F(RenderManagerTest, TheGraphicsSettingsHooksCreateAndDestroyTheManager)
{
    // The fixture has already made a manager. It has to go first, so that the hook is seen to
    // create one.
    DestroyRenderManager();
    EXPECT_EQ(nullptr, GetRenderManagerPtr());
    GetGraphicsSettingsServices().createRenderManager();
    EXPECT_NE(nullptr, GetRenderManagerPtr());
    GetGraphicsSettingsServices().destroyRenderManager();
    EXPECT_EQ(nullptr, GetRenderManagerPtr());
    // Restores the state the fixture set up, since TearDown destroys a manager again.
    CreateRenderManager();
}

namespace
{
// An active XR device that may render.
class RenderManagerTestVRDevice final : public IVRDevice
{
public:
    bool AcceptPauseChange(int, int) override { return true; }
    void SetPaused(bool) override {}
    bool ClaimFirstSceneLoad() override { return false; }
    bool PresentFrame() override { return false; }
    void OnPlayerQuit() override {}
    float GetDisplayRefreshRate() override { return 60.0f; }
    bool IsActive() override { return true; }
    bool MayRender() override { return true; }
};
} // namespace

TEST_F(RenderManagerTest, OnScreenStereoCamerasDrawThroughTheStereoRender)
{
    Seam<CameraRenderServices>::ScopedOverride cameraRenderServicesSeam;
    CameraAtDepth("Eyes", 0.0f);
    Camera& textured = CameraAtDepth("Textured", 0.0f);
    RenderTexture& target = MakeTarget(8, 8);
    textured.SetTargetTexture(&target);
    RenderManagerTestVRDevice device;
    // The device is declared before the override that points to it, so it is destroyed after the
    // override ends.
    Seam<IVRDevice>::ScopedOverride vrDeviceSeam(&device);
    // Only the stereo hook is changed. The cull and render hooks of the fixture stay in force, and
    // the list expected below depends on them.
    cameraRenderServicesSeam->renderStereo = [](Camera& camera, PerformEyeRenderFunction& eyes)
    {
        EXPECT_EQ(&eyes, &DefaultPerformEyeRenderFunction::Instance());
        RenderManagerRecord::calls.push_back({"stereo", NameOf(&camera), 0, NameOf(GetRenderManager().GetCurrentCamera())});
    };
    GetRenderManager().RenderOffscreenCameras();
    GetRenderManager().RenderCameras(0);
    std::vector<std::string> what;
    for (const RenderManagerCall& call : RenderManagerRecord::calls)
        if (call.what != "stack")
            what.push_back(call.what + " " + call.camera);
    // Eyes has no cull or render entry of its own, because the stereo hook takes the place of
    // both. Textured draws into a texture and keeps the ordinary path even though the device is
    // active.
    EXPECT_EQ((std::vector<std::string>{"cull Textured", "render Textured", "stereo Eyes"}), what);
}

// Grab passes read the camera being rendered through the manager's hooks: the
// current camera, its pixel rectangle and default target format for a grab
// texture made without an active render texture, its dynamic-resolution
// setting, and its current target only while it renders into a texture.
TEST_F(RenderManagerTest, GrabPassesReadTheCameraBeingRendered)
{
    // Global state that the end of the test sets back to false.
    GetGraphicsCaps().hasDynamicResolution = true;
    Camera& camera = MakeCamera("Grabbing");
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.5f, 0.5f, 0.25f));
    camera.SetAllowHDR(false);
    // Without an active render texture the grab description has to be taken from the camera.
    RenderTexture::ResetActiveToBackBuffer();
    const GrabPassCameraServices& grabs = GetGrabPassCameraServices();
    ASSERT_NE(grabs.currentCamera, nullptr);
    EXPECT_EQ(grabs.currentCamera(), nullptr) << "no camera is being rendered";
    GetRenderManager().SetCurrentCameraAndStack(&camera, nullptr);
    EXPECT_EQ(grabs.currentCamera(), &camera);

    const int32_t targetFormat = GetCameraTargetFormat(false, 1, false);
    ASSERT_NE(targetFormat, RenderTextureDesc().colorFormat) << "the case tells the camera's format from the description's";
    for (bool allowDynamic : {false, true})
    {
        camera.SetAllowDynamicResolution(allowDynamic);
        const RenderTextureDesc desc = MakeGrabTextureDesc(&camera);
        // Half of the 1024 wide screen is 512, and a quarter of its 768 height is 192.
        EXPECT_EQ(desc.width, 512);
        EXPECT_EQ(desc.height, 192);
        EXPECT_EQ(desc.colorFormat, targetFormat);
        EXPECT_EQ((desc.flags & kRTFlagDynamicScale) != 0, allowDynamic);
    }

    RenderTexture& target = MakeTarget(300, 200);
    // Setting a current target is not enough: without a target texture the camera counts as
    // drawing to the screen, and the hook returns null.
    camera.SetCurrentTargetTexture(&target);
    EXPECT_EQ(grabs.currentTargetTexture(camera), nullptr) << "the camera draws to the screen";
    camera.SetTargetTexture(&target);
    camera.SetCurrentTargetTexture(&target);
    EXPECT_EQ(grabs.currentTargetTexture(camera), &target);
    camera.SetCurrentTargetTexture(nullptr);
    EXPECT_EQ(grabs.currentTargetTexture(camera), nullptr) << "no current target";
    camera.SetTargetTexture(nullptr);
    // The current camera is global to the manager, so it is cleared before the fixture destroys
    // the camera.
    GetRenderManager().SetCurrentCameraAndStack(nullptr, nullptr);
    GetGraphicsCaps().hasDynamicResolution = false;
}
