/*
 * Tests the canvas manager through its root list, its per-display overlay hook, its emission of
 * canvas geometry to cameras and its global callbacks. The tests build canvases and cameras with
 * the fixture, run a system or invoke a hook, and compare the outcome with exact lists. Work done
 * for a canvas shows up as text in CanvasSeamJournal, while graphics work shows up in the
 * recording device's call log. Both keep growing until they are cleared, so tests clear them just
 * before the call they measure. Camera changes must be applied to the render manager before an
 * emission is checked.
 */
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace
{
using CanvasManagerTest = CanvasTest;

// Does nothing and serves only to take up callback slots. Its registrations differ by the user
// data pointer alone.
void CanvasTestFiller(void*) {}

// Reports the list in its present order without sorting it. A test can therefore see where
// AddCanvas put a canvas, and has to call SortCanvases itself when it wants the full order.
std::vector<std::string> RootNames()
{
    std::vector<std::string> names;
    for (Canvas* canvas : GetCanvasManager()->GetRootCanvases())
        names.push_back(canvas->GetGameObject().GetName());
    return names;
}

// Creation order differs from the expected order, so the result can't come from insertion alone.
// Overlay canvases come first by sorting order, then camera canvases from the largest plane
// distance to the smallest, then world canvases. Ties go to the lower instance id.
TEST_F(CanvasManagerTest, TheRootListIsOrderedByModeDistanceOrderAndId)
{
    Camera& camera = MakeCamera("Eye");
    Canvas& world = MakeCanvas("World", nullptr, Canvas::kWorldSpace);
    Canvas& nearCanvas = MakeCanvas("Near", nullptr, Canvas::kScreenSpaceCamera);
    nearCanvas.SetCamera(&camera);
    nearCanvas.SetPlaneDistance(5);
    Canvas& farCanvas = MakeCanvas("Far", nullptr, Canvas::kScreenSpaceCamera);
    farCanvas.SetCamera(&camera);
    farCanvas.SetPlaneDistance(50);
    Canvas& high = MakeCanvas("High");
    high.SetSortingOrder(3);
    Canvas& lowA = MakeCanvas("LowA");
    Canvas& lowB = MakeCanvas("LowB");
    Canvas& world2 = MakeCanvas("World2", nullptr, Canvas::kWorldSpace);
    (void)world;
    (void)world2;
    (void)lowA;
    (void)lowB;
    GetCanvasManager()->SortCanvases();
    // Newer objects take lower instance ids.
    ASSERT_LT(lowB.GetInstanceID(), lowA.GetInstanceID());
    // LowB and LowA share order 0 and are split by id, High follows with order 3, Far at 50
    // precedes Near at 5, and World2 precedes World by id.
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"LowB", "LowA", "High", "Far", "Near", "World2", "World"}));
    // The render order is the zero-based position in the sorted list: LowB is 0, LowA is 1, High
    // is 2.
    EXPECT_EQ(high.GetRenderOrder(), 2);

    GameObject& loose = MakeUIObject("Loose");
    Canvas* absent = CreateObjectFromCode<Canvas>();
    m_Assets.push_back(absent);
    // This canvas isn't among the roots. The seven above hold positions 0 to 6, so the lookup
    // answers 7, one past the last.
    EXPECT_EQ(GetCanvasManager()->GetRenderOrder(*absent), 7);
    (void)loose;
}

// AddCanvas places an overlay canvas by sorting order only and doesn't look at ids, so its result
// may differ from that of a full sort until the next SortCanvases.
TEST_F(CanvasManagerTest, AddingAnOverlayCanvasPutsItAfterEveryEqualOrder)
{
    Canvas& first = MakeCanvas("First");
    Canvas& second = MakeCanvas("Second");
    Canvas& high = MakeCanvas("High");
    high.SetSortingOrder(2);
    CanvasManager& manager = *GetCanvasManager();
    // Removing and adding again makes the position of Second depend on AddCanvas alone, with the
    // order of High already set to 2.
    manager.RemoveCanvas(second);
    manager.AddCanvas(second);
    // After First (equal order), before High; a full sort orders the two by
    // instance id (the newer Second has the lower one).
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"First", "Second", "High"}));
    manager.SortCanvases();
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Second", "First", "High"}));
    (void)first;
}

// A VR device that does nothing except report itself active, which is the condition the overlay
// warning depends on.
class CanvasTestVRDevice : public IVRDevice
{
public:
    bool AcceptPauseChange(int, int) override { return true; }
    void SetPaused(bool) override {}
    bool ClaimFirstSceneLoad() override { return false; }
    bool PresentFrame() override { return false; }
    void OnPlayerQuit() override {}
    float GetDisplayRefreshRate() override { return 60; }
    bool IsActive() override { return true; }
};

// The clear and the viewport belong to the display and not to a canvas: two canvases on display 0
// still give one of each. The canvas on display 1 must not appear in the journal.
TEST_F(CanvasManagerTest, TheOverlayHookPreparesEachDisplayOnceAndDrawsItsCanvases)
{
    InitBuiltinShaderParamNames();
    CreateGlobalShaderPassContext();
    Canvas& first = MakeCanvas("First");
    Canvas& second = MakeCanvas("Second");
    Canvas& other = MakeCanvas("Other");
    other.SetTargetDisplay(1);
    (void)first;
    (void)second;
    // Drops whatever the set-up recorded, so that the counts below belong to this one hook call.
    m_Device.ClearLog();
    CallDrawOverlayHook(0);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpClear), 1);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetViewport), 1);
    EXPECT_EQ(CanvasSeamJournal::With("overlay"), (std::vector<std::string>{"overlay First", "overlay Second"}));
    // The lookup fills in the index. It has to succeed before the index is used on the vectors
    // array, as -1 would read outside it.
    int32_t screenParams = -1;
    ASSERT_TRUE(FindBuiltinVector("_ScreenParams", &screenParams));
    const Vector4f params = m_Device.GetBuiltinShaderValues().vectors[screenParams];
    EXPECT_EQ(params.x, 1024.0f);
    EXPECT_EQ(params.y, 768.0f);
    // The third component is one plus the reciprocal of the width, here 1 + 1/1024, about
    // 1.000977.
    EXPECT_FLOAT_EQ(params.z, 1.0f + 1.0f / 1024);
    const ShaderPropertySheet& globals = *GetGlobalShaderProperties();
    const int32_t zTest = globals.FindFloatPropertyIndex(FastPropertyName("velto_GUIZTestMode"));
    ASSERT_GE(zTest, 0);
    EXPECT_EQ(globals.GetFloat(zTest), 8.0f);

    DestroyGlobalShaderPassContext();

    // No canvas on display 2: nothing at all.
    m_Device.ClearLog();
    // The first hook call left two overlay entries behind, which would otherwise fail the check
    // for an empty journal.
    CanvasSeamJournal::Entries().clear();
    CallDrawOverlayHook(2);
    EXPECT_EQ(m_Device.GetCallCount(), 0u);
    EXPECT_TRUE(CanvasSeamJournal::Entries().empty());
}

// Two overlay canvases and two hook calls give a single entry, so the warning is limited across
// canvases as well as across frames. It names the first root canvas.
TEST_F(CanvasManagerTest, TheVRWarningIsLoggedOnceUntilTheClearHookRuns)
{
    MakeCanvas("Hud");
    MakeCanvas("Menu");
    CanvasTestVRDevice device;
    // The device is declared before the override, so it is destroyed after it and the seam never
    // points at a dead object.
    Seam<IVRDevice>::ScopedOverride vrDeviceSeam(&device);
    LogCapture log;
    CallDrawOverlayHook(0);
    CallDrawOverlayHook(0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "A Canvas named \"Hud\" with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. This Canvas will "
              "continue to incur a rendering cost, but will not be visible while in VR. Is this intentional?");
    // This callback arms the warning again. The next hook call then logs a second entry.
    GetGlobalCallbacks().vrWarningClear.Invoke();
    GetCanvasManager()->GetRootCanvases()[0]->GetGameObject().SetName("");
    CallDrawOverlayHook(0);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[1].message,
              "A Canvas with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. This Canvas will continue to "
              "incur a rendering cost, but will not be visible while in VR. Is this intentional?");
}

// A camera canvas goes only to its own camera, and a world canvas goes to both enabled cameras.
// The overlay canvas and the disabled camera don't occur in any emission.
TEST_F(CanvasManagerTest, EmissionReachesTheRightCameras)
{
    Camera& eye = MakeCamera("Eye");
    Camera& other = MakeCamera("Other");
    Camera& off = MakeCamera("Off");
    off.SetEnabled(false);
    // Needed before emitting, so that the render manager takes in the new cameras and the disabled
    // one.
    GetRenderManager().ApplyPendingChanges();
    Canvas& world = MakeCanvas("World", nullptr, Canvas::kWorldSpace);
    Canvas& screen = MakeCanvas("Screen", nullptr, Canvas::kScreenSpaceCamera);
    screen.SetCamera(&eye);
    MakeCanvas("Overlay");
    (void)world;
    GetCanvasManager()->SortCanvases();
    EmitCanvasGeometrySystem();
    EXPECT_EQ(CanvasSeamJournal::With("emit"), (std::vector<std::string>{"emit Screen Eye", "emit World Eye", "emit World Other"}));

    // The camera hook emits for the camera about to render.
    CanvasSeamJournal::Entries().clear();
    // Screen is bound to Eye, so only World is emitted when Other is about to render.
    GetGlobalCallbacks().beforeCameraCulling.Invoke(other);
    EXPECT_EQ(CanvasSeamJournal::With("emit"), (std::vector<std::string>{"emit World Other"}));
}

// After clean-up there is no manager, yet canvases can still be made and the systems can still
// run; they just do no canvas work. The second half starts the class again while one callback list
// has no free slot.
TEST_F(CanvasManagerTest, AFullCallbackListIsReportedAndCleanUpRemovesEveryHook)
{
    Canvas::CleanupClass();
    EXPECT_EQ(GetCanvasManager(), nullptr);
    EXPECT_EQ(GetPlayerServices().drawOverlay, nullptr);
    Canvas& canvas = MakeCanvas("Canvas");
    MakeRenderer("Image", canvas.GetGameObject());
    UpdateCanvasRectTransformsSystem();
    UpdateCanvasesSystem();
    EmitCanvasGeometrySystem();
    CallDrawOverlayHook(0);
    EXPECT_TRUE(CanvasSeamJournal::With("build").empty());
    EXPECT_TRUE(CanvasSeamJournal::With("overlay").empty());
    EXPECT_TRUE(CanvasSeamJournal::With("rect Canvas 0").empty());

    // Taken by reference, since the registrations have to land in the global list itself.
    auto& list = GetGlobalCallbacks().vrWarningClear;
    std::vector<uintptr_t> added;
    // Each filler gets a different non-null user data value, and the loop runs until no slot is
    // left, however many were taken before.
    for (uintptr_t i = 1; list.GetCount() < CallbackArrayBase::kMaxCallback; ++i)
    {
        list.Register(&CanvasTestFiller, reinterpret_cast<void*>(i));
        added.push_back(i);
    }
    {
        LogCapture log;
        Canvas::InitializeClass();
        bool reported = false;
        // Other messages may be logged as well, so any matching entry counts.
        for (const LogCapture::Entry& entry : log.Entries())
            reported |= entry.message == "Callback registration failed. Increase kMaxCallback.";
        EXPECT_TRUE(reported);
    }
    // The list is global and outlives the test. Each filler is removed with the same function and
    // user data pair it was registered with.
    for (uintptr_t i : added)
        list.Unregister(&CanvasTestFiller, reinterpret_cast<void*>(i));
}
} // namespace

namespace
{
// "<canvas> <camera> <from the player loop>" of every emission.
std::vector<std::string>& EmittedWithSource()
{
    // The emit override captures nothing, so it reaches its output through this static. The
    // contents survive from test to test and must be cleared before use.
    static std::vector<std::string> s_Emitted;
    return s_Emitted;
}

// Target was made after Screen but is visited first, because a camera with a target texture is
// handled as an offscreen camera. The last digit separates player loop emission (1) from the
// camera hook (0).
TEST_F(CanvasManagerTest, EmissionVisitsOffscreenCamerasFirstAndTheCameraHookSkipsItsOwnType)
{
    Seam<CanvasServices>::ScopedOverride canvasServicesSeam;
    EmittedWithSource().clear();
    canvasServicesSeam->emit = [](Canvas& canvas, Camera& camera, uint16_t&, bool fromPlayerLoop)
    {
        EmittedWithSource().push_back(canvas.GetGameObject().GetName() + std::string(" ") + camera.GetGameObject().GetName() +
                                      (fromPlayerLoop ? " 1" : " 0"));
    };
    Camera& screen = MakeCamera("Screen");
    Camera& target = MakeCamera("Target");
    target.SetTargetTexture(&MakeTarget(16, 16));
    GetRenderManager().ApplyPendingChanges();
    ASSERT_EQ(GetRenderManager().GetOffscreenCameras().size(), 1u);
    MakeCanvas("World", nullptr, Canvas::kWorldSpace);

    EmitCanvasGeometrySystem();
    EXPECT_EQ(EmittedWithSource(), (std::vector<std::string>{"World Target 1", "World Screen 1"}));

    EmittedWithSource().clear();
    GetGlobalCallbacks().beforeCameraCulling.Invoke(screen);
    // The hook runs once before and once after this change. Only one entry is expected, so a
    // camera of this type is skipped.
    screen.SetCameraType(kCameraTypeNoGlobalPreCull);
    GetGlobalCallbacks().beforeCameraCulling.Invoke(screen);
    EXPECT_EQ(EmittedWithSource(), (std::vector<std::string>{"World Screen 0"}));
    screen.SetCameraType(kCameraTypeGame);
}

// The draw override notes how many device calls exist when a canvas is drawn, which turns the
// order of device work and canvas drawing into plain numbers.
TEST_F(CanvasManagerTest, TheDisplayIsClearedAndSizedBeforeItsFirstOverlayCanvas)
{
    Seam<CanvasServices>::ScopedOverride canvasServicesSeam;
    InitBuiltinShaderParamNames();
    CreateGlobalShaderPassContext();
    // The override has no captures, so the device and the result list are passed through statics.
    // Both must be set before the hook runs.
    static RecordingGfxDevice* s_Device = nullptr;
    static std::vector<size_t>* s_CallsAtDraw = nullptr;
    std::vector<size_t> callsAtDraw;
    s_Device = &m_Device;
    s_CallsAtDraw = &callsAtDraw;
    canvasServicesSeam->drawOverlay = [](Canvas&) { s_CallsAtDraw->push_back(s_Device->GetCallCount()); };
    MakeCanvas("First");
    MakeCanvas("Second");
    m_Device.ClearLog();
    CallDrawOverlayHook(0);

    ASSERT_EQ(callsAtDraw.size(), 2u);
    EXPECT_GT(callsAtDraw[0], 0u);
    // Equal counts mean that nothing was sent to the device between the two canvases, so the
    // preparation isn't repeated.
    EXPECT_EQ(callsAtDraw[1], callsAtDraw[0]);
    ASSERT_GE(m_Device.GetCallCount(), 2u);
    const GfxRecordedCall& clear = m_Device.GetCall(0);
    ASSERT_EQ(clear.GetOperation(), kGfxOpClear);
    EXPECT_EQ(clear.Get<uint32_t>(0), 4u);
    const ColorRGBAf& color = clear.Get<const ColorRGBAf&>(1);
    EXPECT_EQ(color.r + color.g + color.b + color.a, 0.0f);
    EXPECT_EQ(clear.Get<float>(2), 1.0f);
    EXPECT_EQ(clear.Get<uint32_t>(3), 0u);
    const GfxRecordedCall& viewport = m_Device.GetCall(1);
    ASSERT_EQ(viewport.GetOperation(), kGfxOpSetViewport);
    const RectInt& rect = viewport.Get<const RectInt&>(0);
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.width, 1024);
    EXPECT_EQ(rect.height, 768);
    DestroyGlobalShaderPassContext();
}
} // namespace

namespace
{
// A canvas may target a display that the shell has no record of. It is still drawn, with a
// viewport of the screen's 1024 by 768.
TEST_F(CanvasManagerTest, ADisplayTheShellDoesNotHaveIsDrawnAtTheScreensSize)
{
    MakeCanvas("Second").SetTargetDisplay(3);
    m_Device.ClearLog();
    CallDrawOverlayHook(3);
    EXPECT_EQ(CanvasSeamJournal::With("overlay"), (std::vector<std::string>{"overlay Second"}));
    ASSERT_EQ(m_Device.CountCalls(kGfxOpSetViewport), 1);
    // Looks for the viewport call by its operation, so its place in the log doesn't matter. The
    // count asserted above guarantees that the checks in the loop run once.
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        if (call.GetOperation() != kGfxOpSetViewport)
            continue;
        const RectInt& rect = call.Get<const RectInt&>(0);
        EXPECT_EQ(rect.width, 1024);
        EXPECT_EQ(rect.height, 768);
    }
}
} // namespace
