/*
 * Keeps one process-wide list of root canvases, plus a set of renderers with pending changes for
 * each canvas, and drives both through the frame. Free functions and registered hooks forward to
 * the single manager and do nothing while it does not exist. A frame places the camera-space
 * canvases, lets scripts react, updates each root, then emits geometry per camera. Overlay
 * canvases skip the camera path and are drawn per display from the overlay hook. Walks over the
 * roots use a copy of the list, so the list itself may change meanwhile.
 */
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasPlacement.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasServices.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Null before CreateCanvasManager and again from the start of DestroyCanvasManager, so each user
// tests it first.
CanvasManager* s_CanvasManager = nullptr;

void CanvasManagerSetZTestMode(float mode)
{
    static const FastPropertyName kZTestMode("velto_GUIZTestMode");
    if (ShaderPropertySheet* globals = GetGlobalShaderProperties())
        globals->SetFloat(kZTestMode, 0, mode);
}

void CanvasManagerOverlayHook(int displayIndex)
{
    if (s_CanvasManager != nullptr)
        s_CanvasManager->DrawOverlays(displayIndex);
}

// Updates before emitting, so the geometry handed to this camera reflects the latest canvas state.
// The whole update runs again for each camera that reaches this hook.
void CanvasManagerCameraHook(Camera& camera)
{
    if (s_CanvasManager == nullptr || camera.GetCameraType() == 4)
        return;
    s_CanvasManager->PlaceCameraCanvasesAndUpdate();
    s_CanvasManager->EmitForCamera(camera);
}

void CanvasManagerClearVRWarningHook()
{
    if (s_CanvasManager != nullptr)
        s_CanvasManager->ClearVRWarning();
}

void CanvasManagerPrepareDisplay(int displayIndex)
{
    GfxDevice& device = GetGfxDevice();
    device.Clear(4, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    // A display the shell has no record for is drawn at the screen's size.
    const Vector2f size = GetDisplaySize(displayIndex);
    // The cast drops fractions, so a width of 1279.9 becomes 1279, and the viewport and the shader
    // vector both use the same whole numbers.
    const int width = static_cast<int>(size.x);
    const int height = static_cast<int>(size.y);
    device.SetViewport(RoundRectToPixels(Rectf(0, 0, static_cast<float>(width), static_cast<float>(height))));
    int32_t screenParams = -1;
    // The size checks keep the two divisions below from dividing by zero; a display of zero size
    // leaves the vector as it was.
    if (FindBuiltinVector("_ScreenParams", &screenParams) && width > 0 && height > 0)
    {
        BuiltinShaderValues& builtins = device.GetBuiltinShaderValues();
        // The last two components are one plus the size of a pixel: for 1920 x 1080 the vector is
        // (1920, 1080, 1.00052, 1.00093).
        builtins.vectors[screenParams] =
            Vector4f(static_cast<float>(width), static_cast<float>(height), 1.0f + 1.0f / width, 1.0f + 1.0f / height);
        builtins.isDirty = true;
    }
    CanvasManagerSetZTestMode(8);
}
} // namespace

CanvasManager* GetCanvasManager()
{
    return s_CanvasManager;
}

void UpdateCanvasRectTransformsSystem()
{
    if (s_CanvasManager != nullptr)
        s_CanvasManager->UpdateRootRectTransforms();
}

void UpdateCanvasesSystem()
{
    if (s_CanvasManager != nullptr)
        s_CanvasManager->PlaceCameraCanvasesAndUpdate();
}

void EmitCanvasGeometrySystem()
{
    if (s_CanvasManager == nullptr)
        return;
    // Offscreen cameras are served first, then onscreen ones. Being separate calls, each starts
    // its own counter at 0.
    s_CanvasManager->EmitGeometry(2);
    s_CanvasManager->EmitGeometry(1);
}

void CreateCanvasManager()
{
    // A second call returns here, so the hooks are registered once per manager.
    if (s_CanvasManager != nullptr)
        return;
    // The object is built in place in memory from the engine allocator, so DestroyCanvasManager
    // must run the destructor by hand and free with the same kMemRenderer label.
    void* memory = AllocateMemory(sizeof(CanvasManager), alignof(CanvasManager), kMemRenderer, kAllocateOptionNone, __FILE__, __LINE__);
    s_CanvasManager = new (memory) CanvasManager();
    GetPlayerServices().drawOverlay = &CanvasManagerOverlayHook;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeCameraCulling.Register(&CanvasManagerCameraHook);
    callbacks.vrWarningClear.Register(&CanvasManagerClearVRWarningHook);
}

void DestroyCanvasManager()
{
    if (s_CanvasManager == nullptr)
        return;
    CanvasManager* manager = s_CanvasManager;
    // Cleared before the destructor runs, so a hook called during teardown finds null instead of a
    // half-destroyed manager.
    s_CanvasManager = nullptr;
    manager->~CanvasManager();
    FreeMemory(manager, kMemRenderer, __FILE__, __LINE__);
    PlayerServices& hooks = GetPlayerServices();
    // The overlay slot holds a single function, so it is cleared only if it still holds ours;
    // another owner's hook stays in place.
    if (hooks.drawOverlay == &CanvasManagerOverlayHook)
        hooks.drawOverlay = nullptr;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.beforeCameraCulling.Unregister(&CanvasManagerCameraHook);
    callbacks.vrWarningClear.Unregister(&CanvasManagerClearVRWarningHook);
}

void SendWillRenderCanvases()
{
    UIScriptingClasses* classes = GetUIScriptingClassesIfPresent();
    if (classes == nullptr)
        classes = &GetUIScriptingClasses();
    if (classes->canvasSendWillRenderCanvases == nullptr)
        return;
    ScriptingMethodCall call(classes->canvasSendWillRenderCanvases);
    call.Invoke();
}

CanvasManager::CanvasManager() = default;

CanvasManager::~CanvasManager() = default;

// The root list.

bool CanvasManager::CanvasOrderLess(Canvas* a, Canvas* b)
{
    // Compares by render mode first. Among camera-space canvases the larger plane distance comes
    // first, so 100 sorts before 10; among overlays the lower sorting order comes first. The
    // instance ID settles remaining ties, which gives distinct canvases a fixed order even though
    // std::sort is not stable.
    const int32_t modeA = a->GetRenderMode();
    const int32_t modeB = b->GetRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    if (modeA == Canvas::kScreenSpaceCamera && a->GetPlaneDistance() != b->GetPlaneDistance())
        return a->GetPlaneDistance() > b->GetPlaneDistance();
    if (modeA == Canvas::kScreenSpaceOverlay && a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    return a->GetInstanceID() < b->GetInstanceID();
}

void CanvasManager::AddCanvas(Canvas& canvas)
{
    // Adding a canvas twice is harmless: the second call leaves its position alone.
    if (std::find(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas) != m_RootCanvases.end())
        return;
    if (canvas.GetRenderMode() != Canvas::kScreenSpaceOverlay)
    {
        // Appended without regard to plane distance; that ordering is applied by SortCanvases.
        m_RootCanvases.push_back(&canvas);
        return;
    }
    // Inserted before the first entry with a greater sorting order, so equals keep arrival order:
    // adding 5 to 0, 5, 9 gives 0, 5, 5, 9, with the new one third.
    const int16_t order = canvas.GetSortingOrder();
    auto position =
        std::find_if(m_RootCanvases.begin(), m_RootCanvases.end(), [order](Canvas* other) { return other->GetSortingOrder() > order; });
    m_RootCanvases.insert(position, &canvas);
}

void CanvasManager::RemoveCanvas(Canvas& canvas)
{
    m_RootCanvases.erase(std::remove(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas), m_RootCanvases.end());
    // Pending changes go too, so the map keeps no key for a canvas that has left.
    m_DirtyRenderers.erase(&canvas);
}

void CanvasManager::SortCanvases()
{
    std::sort(m_RootCanvases.begin(), m_RootCanvases.end(), &CanvasOrderLess);
}

int32_t CanvasManager::GetRenderOrder(const Canvas& canvas) const
{
    // The result is the position in the list, so it shifts as canvases come and go. A canvas that
    // is not in the list gets the list's size, one past the last valid index.
    auto found = std::find(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas);
    return static_cast<int32_t>(found - m_RootCanvases.begin());
}

// The renderers waiting for their changes.

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr)
        return;
    // Renderers under an inactive canvas object are dropped, not queued for later.
    GameObject* gameObject = canvas->GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // Creates the canvas's set on first use; queuing the same renderer again has no effect.
    m_DirtyRenderers[canvas].insert(&renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr)
        return;
    auto found = m_DirtyRenderers.find(canvas);
    if (found != m_DirtyRenderers.end())
        found->second.erase(&renderer);
}

bool CanvasManager::IsDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer) const
{
    // Uses find so that asking never creates an entry. A null canvas yields false, since
    // AddDirtyRenderer refuses null keys.
    auto found = m_DirtyRenderers.find(canvas);
    return found != m_DirtyRenderers.end() && found->second.count(&renderer) != 0;
}

void CanvasManager::ForgetCanvas(Canvas& canvas)
{
    // Discards the pending changes without applying them and, unlike RemoveCanvas, leaves the root
    // list alone.
    m_DirtyRenderers.erase(&canvas);
}

void CanvasManager::ApplyDirtyRenderers(Canvas& canvas, JobFence& fence)
{
    (void)fence;
    auto found = m_DirtyRenderers.find(&canvas);
    if (found == m_DirtyRenderers.end())
        return;
    std::set<CanvasRenderer*> renderers;
    // The set is emptied before any renderer is synced, so one queued again during the loop lands
    // in the map's set for the next call and does not disturb this iteration.
    renderers.swap(found->second);
    for (CanvasRenderer* renderer : renderers)
        SyncRenderer(*renderer);
}

// The frame's work.

void CanvasManager::UpdateRootRectTransforms()
{
    const std::vector<Canvas*> roots = m_RootCanvases;
    for (Canvas* canvas : roots)
        UpdateCanvasRectTransform(*canvas, false);
}

void CanvasManager::PlaceCameraCanvasesAndUpdate()
{
    std::vector<Canvas*> roots = m_RootCanvases;
    for (Canvas* canvas : roots)
        if (canvas->GetRenderMode() == Canvas::kScreenSpaceCamera)
            PlaceCanvasInFrontOfCamera(*canvas);
    SendWillRenderCanvases();
    // Copied again because the script callback may have added or removed roots; the first copy
    // could still hold a canvas that is gone.
    roots = m_RootCanvases;
    for (Canvas* canvas : roots)
        CanvasUpdate(*canvas, false);
}

// Bit 2 selects the offscreen cameras and bit 1 the onscreen ones; with 3, each canvas goes
// through the offscreen list first.
void CanvasManager::EmitGeometry(uint32_t cameraListBits)
{
    CanvasManagerSetZTestMode(4);
    uint16_t counter = 0;
    RenderManager* renderManager = GetRenderManagerPtr();
    if (renderManager == nullptr)
        return;
    const std::vector<Canvas*> roots = m_RootCanvases;
    for (Canvas* canvas : roots)
    {
        const int32_t mode = canvas->GetRenderMode();
        if (mode == Canvas::kScreenSpaceOverlay)
            continue;
        const dynamic_array<InstanceID>* lists[2] = {(cameraListBits & 2) != 0 ? &renderManager->GetOffscreenCameras() : nullptr,
                                                     (cameraListBits & 1) != 0 ? &renderManager->GetOnscreenCameras() : nullptr};
        for (const dynamic_array<InstanceID>* list : lists)
        {
            if (list == nullptr)
                continue;
            for (InstanceID id : *list)
            {
                // The lists hold instance IDs, so a camera that no longer resolves is skipped.
                Camera* camera = PPtr<Camera>::FromInstanceID(id).Get();
                if (camera == nullptr)
                    continue;
                // A world-space canvas is emitted for each listed camera, so two offscreen and one
                // onscreen camera with bits 3 give three emissions. A camera-space canvas is
                // emitted only for its own camera.
                if (mode == Canvas::kWorldSpace || canvas->GetCamera() == camera)
                    EmitCanvas(*canvas, *camera, counter, true);
            }
        }
    }
}

void CanvasManager::EmitForCamera(Camera& camera)
{
    CanvasManagerSetZTestMode(4);
    uint16_t counter = 0;
    const std::vector<Canvas*> roots = m_RootCanvases;
    for (Canvas* canvas : roots)
    {
        const int32_t mode = canvas->GetRenderMode();
        // Same choice as in EmitGeometry for a single camera, but EmitCanvas gets false as its
        // last argument.
        if (mode == Canvas::kWorldSpace || (mode == Canvas::kScreenSpaceCamera && canvas->GetCamera() == &camera))
            EmitCanvas(*canvas, camera, counter, false);
    }
}

void CanvasManager::DrawOverlays(int displayIndex)
{
    bool prepared = false;
    const std::vector<Canvas*> roots = m_RootCanvases;
    for (Canvas* canvas : roots)
    {
        if (canvas->GetTargetDisplay() != displayIndex || canvas->GetRenderMode() != Canvas::kScreenSpaceOverlay)
            continue;
        // Preparation waits for the first matching canvas, so a display without overlays is not
        // cleared and keeps its viewport.
        if (!prepared)
        {
            CanvasManagerPrepareDisplay(displayIndex);
            prepared = true;
        }
        IVRDevice* vr = GetVRDeviceInterface();
        // The flag makes one warning cover all later canvases and frames until it is reset. The
        // canvas is still drawn below.
        if (vr != nullptr && vr->IsActive() && !m_VRWarningShown)
        {
            GameObject* gameObject = canvas->GetGameObjectPtr();
            const char* name = gameObject != nullptr ? gameObject->GetName() : "";
            // A missing game object and an empty name both take the wording without a name.
            const core::string message =
                name[0] != '\0'
                    ? Format("A Canvas named \"%s\" with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. This "
                             "Canvas will continue to incur a rendering cost, but will not be visible while in VR. Is this intentional?",
                             name)
                    : core::string(
                          "A Canvas with a render mode of ScreenSpaceOverlay is being used while VR is also enabled. This Canvas will "
                          "continue to incur a rendering cost, but will not be visible while in VR. Is this intentional?");
            EmitLog(message.c_str(), kLogModeScriptingWarning, __FILE__, __LINE__, gameObject != nullptr ? gameObject->GetInstanceID() : 0);
            m_VRWarningShown = true;
        }
        DrawOverlayCanvas(*canvas);
    }
}
