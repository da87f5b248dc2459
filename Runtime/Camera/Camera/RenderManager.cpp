/*
 * Keeps cameras in two depth-sorted id lists, off-screen and on-screen, and draws a list when the
 * player asks for it. A draw either hands the resolved cameras to the scriptable render pipeline
 * or builds camera stacks and renders them one by one, publishing the current camera and stack
 * state for callbacks to read. Additions and removals made during a stack walk are queued and
 * applied right after it. The remaining functions and the player service object are reached by
 * other modules through installed hooks and work on one global manager, which may not exist at the
 * time.
 */
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/Camera/CameraStereo.h"

#include <algorithm>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture/CameraIntermediateRenderers.h"
#include "Runtime/Graphics/RenderTexture/RenderSurfaceOwners.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/RenderTexture/RenderTextureCameraServices.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Shaders/GrabPass/GrabPass.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Camera/Skybox/Skybox.h"

namespace
{
// Culling options of every camera the manager draws, and the occlusion bit.
constexpr uint32_t kRenderManagerCullOptions = 4 | 8;
constexpr uint32_t kRenderManagerCullOcclusion = 2;
constexpr uint32_t kRenderManagerRenderFlags = 4;

RenderManager* s_RenderManager = nullptr;
RuntimeStatic<dynamic_array<Camera*>> s_AllCameras(kMemRenderer, 16, "Managers", "AllCameras");

// The lists hold ids, not pointers, so a camera destroyed while still listed resolves to null here
// instead of dangling. Callers must test the answer.
Camera* ResolveCamera(InstanceID id)
{
    return PPtr<Camera>::FromInstanceID(id).Get();
}

// Takes out every match and keeps the order of the rest, which the depth-sorted lists rely on; an
// absent id changes nothing.
void EraseID(dynamic_array<InstanceID>& list, InstanceID id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

void ClearCameraIntermediateRenderers(InstanceID camera)
{
    if (CameraIntermediateRenderers* renderers = GetCameraIntermediateRenderers())
        renderers->ClearFrom(camera, 0);
}

// The base options are 4 | 8 = 12; a camera that uses occlusion culling gets 12 | 2 = 14.
uint32_t CullOptionsOf(const Camera& camera)
{
    return kRenderManagerCullOptions | (camera.GetUseOcclusionCulling() ? kRenderManagerCullOcclusion : 0u);
}

// Culls and renders one camera with fresh cull results, each step only while
// the camera is still enabled (its own callbacks may disable it).
void CullAndRenderCamera(Camera& camera, void (*afterFlares)())
{
    const CameraRenderServices& hooks = GetCameraRenderServices();
    CullResults* results = hooks.createCullResults != nullptr ? hooks.createCullResults() : nullptr;
    if (results != nullptr && camera.GetEnabled())
        camera.Cull(*results, CullOptionsOf(camera));
    if (results != nullptr && camera.GetEnabled())
    {
        camera.UpdateVelocity();
        camera.Render(*results, kRenderManagerRenderFlags, &DefaultPerformRenderFunction::Instance(), afterFlares);
    }
    // Reached even when the camera was disabled along the way, so results made above are handed
    // back on every path. Without a create hook there are no results and nothing is drawn.
    if (results != nullptr && hooks.destroyCullResults != nullptr)
        hooks.destroyCullResults(results);
}

// One renderer handed to the current camera's cull callbacks of its type.
void RenderManagerCurrentCameraTypeCallbacks(uint32_t rendererType, BaseRenderer* const* renderers, int count)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // The type indexes the array below, so a value at or past kRendererTypeCount has to stop here.
    if (camera == nullptr || rendererType >= kRendererTypeCount)
        return;
    // The callbacks take one list per renderer type; only the given type's list is filled and the
    // others stay empty.
    VisibleRendererList lists[kRendererTypeCount];
    lists[rendererType].assign(renderers, renderers + count);
    InvokeRendererTypeCallbacksForCull(lists, CullingCameraInfo::FromCamera(*camera, camera->GetWorldToCameraMatrix()));
}

void RenderManagerSurfaceGoesAway(RenderSurfaceBase* surface)
{
    // The surface's owning render texture is looked up here, so the cameras are told of both.
    Camera::OnRenderSurfaceDestroyed(surface, RenderSurfaceOwners::Find(surface));
}

void RenderManagerTargetTextureDestroyed(RenderTexture* texture)
{
    // Cameras are told even when there is no manager. The published stack state is a second holder
    // of the texture and is dealt with below.
    Camera::OnRenderSurfaceDestroyed(nullptr, texture);
    if (s_RenderManager == nullptr)
        return;
    CameraStackRenderingState* stack = s_RenderManager->GetCurrentCameraStack();
    if (stack == nullptr)
        return;
    if (stack->explicitTarget == texture)
        stack->SetTargetTexture(nullptr);
    // The state must not hand back a texture that no longer exists.
    for (RenderTexture*& temp : stack->builtinTemps)
        if (temp == texture)
            temp = nullptr;
    stack->stereoTexture.ForgetTexture(texture);
}

// The size of camera-relative temporaries (the stack's intermediate, the
// built-in temporaries): the current camera's pixel rectangle.
bool RenderManagerCurrentCameraTargetSize(int& width, int& height)
{
    Camera* camera = s_RenderManager != nullptr ? s_RenderManager->GetCurrentCamera() : nullptr;
    // On this path width and height keep whatever the caller had in them.
    if (camera == nullptr)
        return false;
    const RectInt rect = camera->GetPixelRectRounded();
    width = rect.width;
    height = rect.height;
    return true;
}

// What grab passes read of the camera being rendered.
Camera* GrabPassCurrentCamera()
{
    return s_RenderManager != nullptr ? s_RenderManager->GetCurrentCamera() : nullptr;
}

// Unrounded and with dynamic scaling: on a target 101 pixels wide, a viewport with x 0.5 and width
// 0.5 gives x 50.5 and width 50.5.
Rectf GrabPassPixelRect(Camera& camera)
{
    return camera.GetPixelRect(true);
}

// A camera without a target texture of its own answers null, whatever it is drawing into at that
// moment.
RenderTexture* GrabPassCurrentTargetTexture(Camera& camera)
{
    return camera.GetTargetTexture() != nullptr ? camera.GetCurrentTargetTexture() : nullptr;
}

int GrabPassDefaultTargetColorFormat(Camera& camera)
{
    return GetCameraTargetFormat(camera.GetAllowHDR(), 1, false);
}

bool GrabPassAllowsDynamicScale(Camera& camera)
{
    return camera.GetAllowDynamicResolution();
}

void RenderManagerResetScreenAspects()
{
    if (s_RenderManager != nullptr)
        s_RenderManager->ResetAspectOfOnscreenCameras();
}

// Links the caller's node itself, so the node must leave the list before it is destroyed. Without
// a manager it stays unlinked.
void RenderManagerJoinRenderObjectList(ListNode<MonoBehaviour>& node)
{
    if (s_RenderManager != nullptr)
        s_RenderManager->AddRenderObjectBehaviour(node);
}

// The player's frame steps over the manager, and the renderer scene's two
// steps it takes over.
class RenderManagerPlayerServices final : public IPlayerCameraServices
{
public:
    void RenderOffscreenCameras() override
    {
        if (s_RenderManager != nullptr)
            s_RenderManager->RenderOffscreenCameras();
    }
    void RenderOnscreenCameras(int displayIndex) override
    {
        if (s_RenderManager != nullptr)
            s_RenderManager->RenderCameras(displayIndex);
    }
    bool AnyCameraCountsFrame() override { return s_RenderManager != nullptr && s_RenderManager->AnyCameraUsesMotionVectors(); }
    void RunCameraFrameSteps() override
    {
        if (s_RenderManager != nullptr)
            s_RenderManager->UpdatePreviousMatrices();
    }
    bool IsScriptableRenderPipelineActive() override
    {
        bool (*active)() = GetCameraRenderServices().isScriptableRenderPipelineActive;
        return active != nullptr && active();
    }
    void NotifyInvisibleRenderers() override { GetRendererScene().EndFrameVisibility(); }
    void ClearOneFrameRenderers() override
    {
        // The scene's one-frame renderers and the cameras' intermediate renderers are separate
        // stores, so both have to be emptied.
        GetRendererScene().ClearIntermediateRenderers();
        if (CameraIntermediateRenderers* renderers = GetCameraIntermediateRenderers())
            renderers->ClearAll();
    }
};
RenderManagerPlayerServices s_RenderManagerPlayerServices;
} // namespace

RenderManager::RenderManager() = default;

RenderManager::~RenderManager()
{
    // The nodes belong to others, so they are unlinked, not deleted. Each unlinking takes the
    // front off the list, which is what ends the loop.
    while (!m_RenderObjectBehaviours.empty())
        m_RenderObjectBehaviours.front().RemoveFromList();
}

void RenderManager::RemoveFromLists(InstanceID camera)
{
    EraseID(m_OnscreenCameras, camera);
    EraseID(m_OffscreenCameras, camera);
}

void RenderManager::InsertByDepth(dynamic_array<InstanceID>& list, Camera& camera)
{
    const float depth = camera.GetDepth();
    // The end is the answer for an empty list or one with no greater depth. The strict comparison
    // puts a newcomer after its equals: adding depth 1 to depths 0, 1, 2 stops at index 2 and
    // gives 0, 1, 1, 2.
    size_t position = list.size();
    for (size_t i = 0; i < list.size(); ++i)
    {
        // An id that no longer resolves has no depth to compare; it is passed over and keeps its
        // place.
        const Camera* other = ResolveCamera(list[i]);
        if (other != nullptr && other->GetDepth() > depth)
        {
            position = i;
            break;
        }
    }
    list.insert(list.begin() + position, camera.GetInstanceID());
}

void RenderManager::AddCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const InstanceID id = camera->GetInstanceID();
    if (m_InsideRenderOrCull)
    {
        // The lists must not move under a running walk. Dropping a queued removal lets the latest
        // request win, and a repeated id in the queue does no harm because the later AddCamera
        // takes the camera out before inserting it.
        EraseID(m_PendingRemovals, id);
        m_PendingAdditions.push_back(id);
        return;
    }
    EraseID(m_PendingAdditions, id);
    EraseID(m_PendingRemovals, id);
    // Removing first means a second call moves the camera instead of listing it twice, so adding
    // it again after its depth or target texture changed puts it in the right list and place.
    RemoveFromLists(id);
    InsertByDepth(camera->GetTargetTexture() != nullptr ? m_OffscreenCameras : m_OnscreenCameras, *camera);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const InstanceID id = camera->GetInstanceID();
    // Clearing both queues cancels an addition not yet applied and keeps a camera from being
    // queued for removal twice.
    EraseID(m_PendingAdditions, id);
    EraseID(m_PendingRemovals, id);
    if (m_InsideRenderOrCull)
    {
        m_PendingRemovals.push_back(id);
        return;
    }
    RemoveFromLists(id);
    // The current camera must not name one that has left. The first on-screen camera, the one of
    // lowest depth, takes over, or none when that list is empty.
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnscreenCameras.empty() ? kInstanceIDNone : m_OnscreenCameras.front();
}

void RenderManager::ApplyPendingChanges()
{
    // The walk flag must already be off here, or AddCamera would queue each id again instead of
    // listing it.
    for (InstanceID id : m_PendingRemovals)
        RemoveFromLists(id);
    m_PendingRemovals.clear();
    // AddCamera erases from m_PendingAdditions, which would upset a loop over that same array, so
    // the ids move to a local one first. A camera destroyed in the meantime resolves to null and
    // AddCamera ignores it.
    dynamic_array<InstanceID> additions(std::move(m_PendingAdditions));
    m_PendingAdditions.clear();
    for (InstanceID id : additions)
        AddCamera(ResolveCamera(id));
}

Camera* RenderManager::GetCurrentCamera() const
{
    return m_CurrentCamera != kInstanceIDNone ? ResolveCamera(m_CurrentCamera) : nullptr;
}

// The stack pointer is kept as given, not copied, so the caller has to replace it before the
// state's lifetime ends.
void RenderManager::SetCurrentCameraAndStack(Camera* camera, CameraStackRenderingState* stack)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : kInstanceIDNone;
    m_CurrentCameraStack = stack;
}

void RenderManager::DrawStackCamera(Camera& camera, bool onScreen, void (*afterFlares)())
{
    RendererScene& scene = GetRendererScene();
    // This pairs with EndCameraRender below; the branches between must reach the common tail, so
    // an early return here would leave the scene's camera render open.
    scene.BeginCameraRender();
    m_CurrentCamera = camera.GetInstanceID();
    // Off-screen cameras take the ordinary route even with stereo on. The stereo hook culls and
    // renders by itself and is not given afterFlares.
    if (onScreen && camera.GetStereoEnabled())
    {
        IVRDevice* device = GetVRDeviceInterface();
        const CameraRenderServices& hooks = GetCameraRenderServices();
        if (device != nullptr && device->MayRender() && hooks.renderStereo != nullptr)
            hooks.renderStereo(camera, DefaultPerformEyeRenderFunction::Instance());
    }
    else
    {
        CullAndRenderCamera(camera, afterFlares);
    }
    ClearCameraIntermediateRenderers(camera.GetInstanceID());
    scene.EndCameraRender();
    // Set to none, not back to an earlier camera, so hooks that ask for the current camera between
    // two draws get null.
    m_CurrentCamera = kInstanceIDNone;
}

void RenderManager::DrawStacks(const dynamic_array<InstanceID>& cameras, bool onScreen, int displayIndex, void (*afterFlares)())
{
    const CameraRenderServices& hooks = GetCameraRenderServices();
    dynamic_array<CameraStack> stacks(kMemTempAlloc);
    BuildCameraStacks(cameras, stacks);
    // One state serves all the stacks and is published by address. It is reset for each stack, and
    // the pointer must be cleared before this function returns or it would point at a dead local.
    CameraStackRenderingState state;
    for (size_t index = 0; index < stacks.size(); ++index)
    {
        CameraStack& stack = stacks[index];
        state.Reset();
        m_CurrentCameraStack = &state;
        state.InitFromStack(stack, index == 0);
        if (hooks.setUpStack != nullptr)
            hooks.setUpStack(stack, index == 0);
        for (InstanceID id : stack.cameras)
        {
            // Resolved only when its turn comes, because the callbacks of a camera drawn earlier
            // may have destroyed or disabled this one.
            Camera* camera = ResolveCamera(id);
            state.SetCurrentCamera(camera);
            // Display 0 is the only display the platform reports active.
            if (camera != nullptr && (!onScreen || displayIndex == 0) && camera->GetEnabled())
                DrawStackCamera(*camera, onScreen, afterFlares);
        }
        // The state stays published through these end steps, so a texture destroyed during them
        // can still be cleared from it by RenderManagerTargetTextureDestroyed.
        EndStereoCameraStack(state);
        if (hooks.endStack != nullptr)
            hooks.endStack(stack);
        ReleaseBuiltinTempTextures(state);
        m_CurrentCameraStack = nullptr;
    }
}

void RenderManager::RenderOffscreenCameras()
{
    const CameraRenderServices& hooks = GetCameraRenderServices();
    if (hooks.isScriptableRenderPipelineActive != nullptr && hooks.isScriptableRenderPipelineActive())
    {
        dynamic_array<Camera*> cameras(kMemTempAlloc);
        for (InstanceID id : m_OffscreenCameras)
            if (Camera* camera = ResolveCamera(id))
                cameras.push_back(camera);
        // Here the probes tick before the cameras, and they do so even with no off-screen camera;
        // the stack route below ticks them after its cameras.
        if (hooks.tickRealtimeProbes != nullptr)
            hooks.tickRealtimeProbes();
        if (!cameras.empty() && hooks.renderWithScriptableRenderPipeline != nullptr)
        {
            GetRendererScene().BeginCameraRender();
            hooks.renderWithScriptableRenderPipeline(cameras.data(), static_cast<int>(cameras.size()));
            GetRendererScene().EndCameraRender();
        }
        return;
    }

    m_InsideRenderOrCull = true;
    DrawStacks(m_OffscreenCameras, false, 0, nullptr);
    // Ticked while the walk flag is still set, so cameras added or removed by the probes also wait
    // for ApplyPendingChanges.
    if (hooks.tickRealtimeProbes != nullptr)
        hooks.tickRealtimeProbes();
    m_InsideRenderOrCull = false;
    ApplyPendingChanges();
}

void RenderManager::RenderCameras(int displayIndex, void (*afterFlares)())
{
    if (RenderCamerasWithScriptableRenderPipeline(displayIndex))
        return;
    m_InsideRenderOrCull = true;
    DrawStacks(m_OnscreenCameras, true, displayIndex, afterFlares);
    m_InsideRenderOrCull = false;
    ApplyPendingChanges();
}

bool RenderManager::RenderCamerasWithScriptableRenderPipeline(int displayIndex)
{
    const CameraRenderServices& hooks = GetCameraRenderServices();
    if (hooks.isScriptableRenderPipelineActive == nullptr || !hooks.isScriptableRenderPipelineActive())
        return false;
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    // Any index but 0 and -1 gathers no cameras, yet the pipeline is still called, with a count of
    // zero, and the answer is still true, so RenderCameras does not fall back to the stack walk.
    if (displayIndex == 0 || displayIndex == -1)
    {
        for (InstanceID id : m_OnscreenCameras)
            if (Camera* camera = ResolveCamera(id))
                cameras.push_back(camera);
    }
    GetRendererScene().BeginCameraRender();
    if (hooks.renderWithScriptableRenderPipeline != nullptr)
        hooks.renderWithScriptableRenderPipeline(cameras.data(), static_cast<int>(cameras.size()));
    GetRendererScene().EndCameraRender();
    return true;
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    SafeIterator<ListNode<MonoBehaviour>> it(m_RenderObjectBehaviours);
    while (it.Next())
    {
        MonoBehaviour* behaviour = (*it).GetData();
        if (behaviour != nullptr && behaviour->IsActive())
            behaviour->CallOnRenderObject();
    }
}

bool RenderManager::AnyCameraUsesMotionVectors() const
{
    for (const dynamic_array<InstanceID>* list : {&m_OnscreenCameras, &m_OffscreenCameras})
    {
        for (InstanceID id : *list)
        {
            const Camera* camera = ResolveCamera(id);
            // One enabled camera in either list is enough. The mode is a bit mask, so other depth
            // texture bits may be set beside this one.
            if (camera != nullptr && camera->GetEnabled() && (camera->GetDepthTextureMode() & kDepthTexMotionVectorsBit) != 0)
                return true;
        }
    }
    return false;
}

// Copies for every listed camera that resolves, not only those using motion vectors. A second call
// before the matrices change would leave previous and current equal, which reads as no motion.
void RenderManager::UpdatePreviousMatrices()
{
    for (const dynamic_array<InstanceID>* list : {&m_OnscreenCameras, &m_OffscreenCameras})
        for (InstanceID id : *list)
            if (Camera* camera = ResolveCamera(id))
                camera->CopyCurrentToPreviousViewProjection();
}

void RenderManager::ResetAspectOfOnscreenCameras()
{
    for (InstanceID id : m_OnscreenCameras)
    {
        Camera* camera = ResolveCamera(id);
        // An aspect that was set explicitly is kept; only cameras with an implicit one are reset.
        // Off-screen cameras are not visited, since their size comes from their texture and not
        // the screen.
        if (camera != nullptr && camera->GetImplicitAspect())
            camera->ResetAspect();
    }
}

void RenderManager::EndOfFrameCleanup()
{
    if (CameraIntermediateRenderers* renderers = GetCameraIntermediateRenderers())
        renderers->ClearAll();
    // The cleanup can run without a graphics device, in which case there is nothing to wait for.
    if (HasGfxDevice())
        GetGfxDevice().SyncAtWaitPoint(0);
}

int RenderManager::GetAllCamerasCount() const
{
    // Counts ids, including any that no longer resolve, so it can exceed what GetAllCameras
    // writes. It suits sizing an array, but the written count says how much of it is filled.
    return static_cast<int>(m_OnscreenCameras.size() + m_OffscreenCameras.size());
}

int RenderManager::GetAllCameras(Camera** out, int capacity) const
{
    // A scripting array of any length arrives here: never write past it.
    int written = 0;
    for (const dynamic_array<InstanceID>* list : {&m_OnscreenCameras, &m_OffscreenCameras})
    {
        for (InstanceID id : *list)
        {
            // Tested before each write, so a capacity of zero leaves out untouched. With capacity
            // 3 and two cameras in each list, both on-screen cameras and the first off-screen one
            // are written.
            if (written >= capacity)
                return written;
            if (Camera* camera = ResolveCamera(id))
                out[written++] = camera;
        }
    }
    return written;
}

// Dereferences without a test; code that may run before creation or after destruction has to use
// GetRenderManagerPtr and check for null.
RenderManager& GetRenderManager()
{
    return *s_RenderManager;
}

RenderManager* GetRenderManagerPtr()
{
    return s_RenderManager;
}

void CreateRenderManager()
{
    // A second call keeps the existing manager and its lists.
    if (s_RenderManager != nullptr)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemRenderer, sizeof(RenderManager), alignof(RenderManager));
    s_RenderManager = new (memory) RenderManager();
}

void DestroyRenderManager()
{
    if (s_RenderManager == nullptr)
        return;
    // Placement new made the object, so its destructor is called by hand and the memory goes back
    // under the label it was allocated with. The global is cleared last and is still set while the
    // destructor runs.
    s_RenderManager->~RenderManager();
    VELTO_FREE(kMemRenderer, s_RenderManager);
    s_RenderManager = nullptr;
}

void InstallRenderManagerHooks()
{
    InstallCameraDepthTextureServices();
    InstallCameraStereoServices();
    GraphicsSettingsServices& graphics = GetGraphicsSettingsServices();
    // Only the functions are stored; the manager itself is made when the graphics settings call
    // this one. Until then the handlers installed below can already be called, which is why they
    // test for a manager.
    graphics.createRenderManager = &CreateRenderManager;
    graphics.destroyRenderManager = &DestroyRenderManager;
    GetScreenManagerServices().resetCameraAspects = &RenderManagerResetScreenAspects;
    GetScriptComponentModules().joinRenderObjectList = &RenderManagerJoinRenderObjectList;
    GetScriptComponentModules().registerImageEffect = &RegisterCameraImageEffect;
    GetScriptComponentModules().removeImageEffect = &RemoveCameraImageEffect;
    RenderTextureCameraServices& textures = GetRenderTextureCameraServices();
    textures.surfaceGoesAway = &RenderManagerSurfaceGoesAway;
    textures.textureReleased = &Camera::OnRenderTextureReleased;
    textures.targetTextureDestroyed = &RenderManagerTargetTextureDestroyed;
    textures.currentCameraTargetSize = &RenderManagerCurrentCameraTargetSize;
    Seam<IPlayerCameraServices>::Install(&s_RenderManagerPlayerServices);
    CameraRenderServices& hooks = GetCameraRenderServices();
    // CullAndRenderCamera draws nothing until the create hook is filled, and the destroy hook has
    // to match it.
    hooks.createCullResults = &CreateCullResults;
    hooks.destroyCullResults = &DestroyCullResults;
    InstallSceneCullingServices();
    GetRendererTypeCallbackServices().currentCamera = &RenderManagerCurrentCameraTypeCallbacks;
    GrabPassCameraServices& grabs = GetGrabPassCameraServices();
    grabs.currentCamera = &GrabPassCurrentCamera;
    grabs.pixelRect = &GrabPassPixelRect;
    grabs.currentTargetTexture = &GrabPassCurrentTargetTexture;
    grabs.defaultTargetColorFormat = &GrabPassDefaultTargetColorFormat;
    grabs.allowsDynamicScale = &GrabPassAllowsDynamicScale;
}

dynamic_array<Camera*>& GetAllCamerasList()
{
    return *s_AllCameras;
}

void RegisterCameraModule(ModuleRegistration& registration)
{
    // Registers the installer without running it, so the hooks stay unfilled until the player
    // starts.
    registration.FillSeamAtPlayerStart(&InstallRenderManagerHooks);
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Camera));
    registration.AddClass(VELTO_MODULE_CLASS(Skybox));
}
