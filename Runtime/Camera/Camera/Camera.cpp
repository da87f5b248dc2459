/*
 * Keeps a camera's settings, its targets and its place in the engine's lists. Construction puts
 * the camera in the all-cameras list and makes its render loop and shadow cache; AddToManager and
 * RemoveFromManager enter it in and take it out of the render manager as it is enabled and
 * disabled. Setters store a value and mark the projections dirty or recompute the lens values that
 * depend on it, while CheckConsistency applies the limits. A change of target goes through
 * SetTargetBuffers, which also keeps the render manager in step. The static release handlers walk
 * the all-cameras list to drop surfaces and textures that are going away, and the function objects
 * at the end start the actual render.
 */
#include "Runtime/Camera/Camera/Camera.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/CameraRenderLoop.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/ShadowCache.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture/CameraIntermediateRenderers.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Camera, Camera::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(Camera)
VELTO_IMPLEMENT_OBJECT_JSON_READ(Camera)

namespace
{
// The smallest near plane of a perspective camera; an orthographic one is not held to it.
constexpr float kCameraMinNearClip = 0.01f;
// The least distance kept between the near and the far plane.
constexpr float kCameraMinClipRange = 0.01f;
constexpr float kCameraMinSensorSize = 0.1f;
constexpr float kCameraMinFieldOfView = 0.00001f;
constexpr float kCameraMaxFieldOfView = 179.0f;

// Without graphics settings both arguments keep their values, so a new camera stays with its
// member defaults, mode 0 and axis (0, 0, 1).
void CameraCopySortSettings(int32_t& mode, Vector3f& axis)
{
    if (const GraphicsSettings* settings = GetGraphicsSettings())
    {
        mode = settings->GetTransparencySortMode();
        axis = settings->GetTransparencySortAxis();
    }
}

// Every temporary texture a camera holds goes back to the pool.
void CameraReleaseTemporary(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    if (RenderBufferManager* buffers = GetRenderBufferManager())
        buffers->ReleaseTempBuffer(texture);
    // Cleared through the reference, so the camera's own field becomes null and a second release
    // does nothing.
    texture = nullptr;
}
} // namespace

Camera::Camera(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_RenderCallbacks(label)
{
    CameraCopySortSettings(m_TransparencySortMode, m_TransparencySortAxis);
    m_RenderLoop = CreateCameraRenderLoop();
    // From here on the static handlers can reach this camera, even if it is never enabled.
    GetAllCamerasList().push_back(this);
    m_ShadowCache = CreateShadowCache();
    // Until the screen-point memo is first made it holds a count of taken
    // pose changes that the count never reaches: the single conversion's
    // first test then turns it down.
    m_ScreenPointMemo.poseChangesTaken = UINT64_MAX;
}

Camera::~Camera()
{
    DestroyCameraRenderLoop(m_RenderLoop);
    DestroyShadowCache(m_ShadowCache);
    m_ShadowCache = nullptr;
    // The lists belong to the command-buffer code, so they go back through its service, and only
    // if one was ever made and the service is installed.
    if (m_CommandBuffers != nullptr)
        if (auto destroy = GetCameraCommandBufferServices().destroyLists)
            destroy(m_CommandBuffers);
    m_CommandBuffers = nullptr;
    // A camera destroyed without its preparation (an object made but never
    // registered) still leaves the list.
    dynamic_array<Camera*>& cameras = GetAllCamerasList();
    // Finds nothing when PrepareForDestruction has already taken the camera out. The last entry
    // fills the gap, so removal does not keep the list's order.
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        if (cameras[i] != this)
            continue;
        cameras[i] = cameras.back();
        cameras.pop_back();
        break;
    }
}

void Camera::InitializeClass()
{
    RegisterFieldRenaming("Camera", "is ortho graphic", "orthographic");
    InitializeAnimatedProperties();
}

void Camera::CleanupClass()
{
    CleanupAnimatedProperties();
}

// Puts back the values a fresh camera starts with. Fields not named here, such as the culling
// mask, the gate fit and the target texture, keep what they hold.
void Camera::ResetDefaultFields()
{
    m_SensorSize = Vector2f(36.0f, 24.0f);
    m_LensShift = Vector2f(0.0f, 0.0f);
    m_FocalLength = 50.0f;
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_ProjectionMatrixMode = kProjectionModeImplicit;
    m_BackGroundColor = ColorRGBAf(0.19215687f, 0.3019608f, 0.4745098f, 0.0f);
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = -1;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = true;
    m_AllowMSAA = true;
    m_ForceIntoRT = false;
    // Takes the project's present sort settings, which may differ from those copied at
    // construction.
    CameraCopySortSettings(m_TransparencySortMode, m_TransparencySortAxis);
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_SavedFieldOfView = 0.0f;
    m_ClearFlags = kCameraClearSkybox;
    // The projection inputs above were written directly, past the setters, so the cached matrices
    // have to be marked by hand.
    MarkProjectionsDirty();
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_Scene = kSceneHandleNone;
}

void Camera::Reset()
{
    Super::Reset();
    ResetDefaultFields();
}

// Brings fields that were written without the setters into range. The order matters: the near
// plane is settled before the far plane is measured against it, and the projection mode before the
// physical values are derived.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 3);
    // Orthographic cameras may have a near plane at zero or behind them, so only perspective is
    // limited.
    if (!m_Orthographic && m_NearClip < kCameraMinNearClip)
        m_NearClip = kCameraMinNearClip;
    // Uses the near plane as just corrected: perspective values near 0.001 and far 0.005 become
    // 0.01 and 0.02.
    if (m_FarClip < m_NearClip + kCameraMinClipRange)
        m_FarClip = m_NearClip + kCameraMinClipRange;
    // Orthographic excludes the custom and physical modes. Setting the mode here also makes the
    // physical block below pass over the camera.
    if (m_Orthographic)
    {
        m_ProjectionMatrixMode = kProjectionModeImplicit;
        m_ImplicitSkyboxProjectionMatrix = true;
    }
    if (m_ProjectionMatrixMode == kProjectionModePhysical)
    {
        // A sensor side of zero or less is raised to 0.1 before the field of view is worked out
        // from it.
        m_SensorSize.x = std::max(m_SensorSize.x, kCameraMinSensorSize);
        m_SensorSize.y = std::max(m_SensorSize.y, kCameraMinSensorSize);
        if (m_ImplicitAspect)
            ResetAspect();
        ComputeFieldOfViewFromFocalLength();
    }
    // An explicit skybox matrix survives only beside a custom projection.
    if (m_ProjectionMatrixMode != kProjectionModeCustom)
        m_ImplicitSkyboxProjectionMatrix = true;
    // Comes last so that it also limits a field of view just derived from the focal length.
    m_FieldOfView = std::clamp(m_FieldOfView, kCameraMinFieldOfView, kCameraMaxFieldOfView);
}

void Camera::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Fields changed on a camera already in use: the render manager orders cameras when they are
    // added, so a new depth counts only after removing and adding again. The first load from disk
    // skips this.
    if ((mode & kAwakeLoadedFromDisk) == 0 && IsAddedToManager())
    {
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
    }
    // Behaviours that were enabled before this camera existed had no camera to join with their
    // image effects, so a camera added by code asks them to register now.
    if ((mode & kAwakeCreatedFromCode) != 0)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
        {
            for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
            {
                Component& component = gameObject->GetComponentAtIndex(i);
                if (!component.IsDerivedFrom<MonoBehaviour>())
                    continue;
                // The IsDerivedFrom test above is what makes this static_cast valid.
                MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
                if (behaviour.GetEnabled() && behaviour.IsAddedToManager())
                    behaviour.RegisterImageEffect();
            }
        }
    }
    if (IVRDevice* device = GetVRDeviceInterface())
    {
        if (GetStereoEnabled())
            device->NotifyCamera(*this, false);
    }
    // Loading writes the fields directly, so nothing has marked the matrices yet.
    MarkProjectionsDirty();
    if (m_ImplicitAspect)
        ResetAspect();
}

// Runs when the camera comes into use; RemoveFromManager undoes the registration.
void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();
    // Position, velocity and previous view-projection start afresh here, so movement made while
    // the camera was out of use is not taken for motion in its first frame.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    InitPreviousViewProjection();
}

void Camera::RemoveFromManager()
{
    // Only clears the entry, since the camera may be enabled again; PrepareForDestruction removes
    // it for good.
    if (CameraIntermediateRenderers* renderers = GetCameraIntermediateRenderers())
        renderers->ClearFrom(GetInstanceID(), 0);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

// Gives up what outside systems hold for this camera while its instance ID still identifies it,
// and calls the base class last. The hooks may be null, each being tested before its call.
void Camera::PrepareForDestruction()
{
    const CameraRenderServices& hooks = GetCameraRenderServices();
    if (hooks.removeCommandBuffers != nullptr)
        hooks.removeCommandBuffers(*this);
    ReleaseTemporaryTextures();
    if (hooks.removeLODCrossFade != nullptr)
        hooks.removeLODCrossFade(GetInstanceID());
    // Leaves the list here rather than in the destructor, so the static handlers no longer meet a
    // camera that is being taken down.
    dynamic_array<Camera*>& cameras = GetAllCamerasList();
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        if (cameras[i] != this)
            continue;
        cameras[i] = cameras.back();
        cameras.pop_back();
        break;
    }
    // A camera without an ID has no entry that could be looked up.
    if (GetInstanceID() != kInstanceIDNone)
    {
        if (CameraIntermediateRenderers* renderers = GetCameraIntermediateRenderers())
            renderers->Remove(GetInstanceID());
    }
    Super::PrepareForDestruction();
}

void Camera::ReleaseTemporaryTextures()
{
    CameraReleaseTemporary(m_DepthTexture);
    CameraReleaseTemporary(m_DepthNormalsTexture);
    CameraReleaseTemporary(m_ODSWorldTexture);
}

// Outside physical mode the size is only stored; SetUsePhysicalProperties(true) derives the field
// of view from it later.
void Camera::SetSensorSize(const Vector2f& size)
{
    m_SensorSize = size;
    if (m_ProjectionMatrixMode == kProjectionModePhysical)
        ComputeFieldOfViewFromFocalLength();
}

// The projections are marked in any mode, but the lens values are refreshed only in physical mode.
void Camera::SetLensShift(const Vector2f& shift)
{
    m_LensShift = shift;
    MarkProjectionsDirty();
    if (m_ProjectionMatrixMode == kProjectionModePhysical)
        UpdatePhysicalProperties();
}

void Camera::SetGateFitMode(int32_t mode)
{
    m_GateFitMode = mode;
    MarkProjectionsDirty();
    if (m_ProjectionMatrixMode == kProjectionModePhysical)
        UpdatePhysicalProperties();
}

void Camera::SetUsePhysicalProperties(bool use)
{
    if (use)
    {
        m_ProjectionMatrixMode = kProjectionModePhysical;
        ComputeFieldOfViewFromFocalLength();
    }
    else if (m_ProjectionMatrixMode == kProjectionModePhysical)
    {
        m_ProjectionMatrixMode = kProjectionModeImplicit;
    }
    MarkProjectionsDirty();
}

// The viewport's shape feeds the automatic aspect, so that is renewed first and the physical field
// of view after it. An aspect set by script is left alone.
void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
    if (m_ProjectionMatrixMode == kProjectionModePhysical)
        ComputeFieldOfViewFromFocalLength();
}

// Stores the value unchecked; the limits against zero and the far plane are applied by
// CheckConsistency.
void Camera::SetNear(float value)
{
    m_NearClip = value;
    MarkProjectionsDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionsDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    MarkProjectionsDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    // Setting the value already held must change nothing, because going on would drop a custom or
    // physical projection to implicit mode.
    if (m_Orthographic == orthographic)
        return;
    m_Orthographic = orthographic;
    m_ProjectionMatrixMode = kProjectionModeImplicit;
    MarkProjectionsDirty();
}

// The caller must supply 32 floats, one per layer; no length is passed or checked.
void Camera::SetLayerCullDistances(const float* distances)
{
    std::copy(distances, distances + kLayerCount, m_LayerCullDistances);
}

void Camera::SetReplacementShader(InstanceID shader, const char* tag)
{
    m_ReplacementShader = PPtr<Shader>::FromInstanceID(shader);
    // A null tag is stored as an empty string, since a string cannot be assigned from a null
    // pointer.
    m_ReplacementTag = tag != nullptr ? tag : "";
}

void Camera::ResetReplacementShader()
{
    m_ReplacementShader = PPtr<Shader>();
    m_ReplacementTag.clear();
}

// Packs four separate bools into one word: a standalone render in progress gives 1 | 4 = 5.
uint32_t Camera::GetRenderingFlags() const
{
    return (m_IsRendering ? kCameraRenderingFlagRendering : 0u) | (m_IsRenderingStereo ? kCameraRenderingFlagStereoTarget : 0u) |
           (m_IsStandaloneRender ? kCameraRenderingFlagStandalone : 0u) | (m_IsCulling ? kCameraRenderingFlagCulling : 0u);
}

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture.Get();
}

// Looks at slot 0 only; textures behind further colour buffers do not count here or in IsOnScreen.
RenderTexture* Camera::GetTargetBuffersTexture() const
{
    return m_TargetBuffersOriginatingTextures[0].Get();
}

bool Camera::IsOnScreen() const
{
    return GetTargetTexture() == nullptr && GetTargetBuffersTexture() == nullptr;
}

// Turns a texture, or null for the back buffer, into surfaces and leaves the rest to
// SetTargetBuffers.
void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        // The texture is created first so that the surfaces fetched below exist.
        if (!texture->IsCreated())
            texture->Create();
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
    }
    else if (HasGfxDevice())
    {
        // Without a graphics device both surfaces stay null and the target is still changed.
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    RenderTexture* textures[1] = {texture};
    SetTargetBuffers(1, &color, depth, textures);
    // Set after the call, so it also holds when SetTargetBuffers returns early because nothing
    // changed.
    m_UseTargetBuffersDepth = false;
}

void Camera::SetTargetBuffers(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* const* textures)
{
    // The count sizes copies into eight-entry arrays: outside 1..8 it is
    // refused rather than run past them.
    if (count < 1 || count > kMaxTargetColorBuffers)
    {
        ErrorStringObject(Format("Camera.SetTargetBuffers: the number of colour buffers must be between 1 and %d (got %d).",
                                 kMaxTargetColorBuffers, count)
                              .c_str(),
                          GetInstanceID());
        return;
    }
    // The first entry doubles as the camera's target texture; a null array means surfaces without
    // any texture.
    RenderTexture* texture = textures != nullptr ? textures[0] : nullptr;
    // Setting the same texture again returns at once. With no texture before or after, the
    // surfaces decide: going from two colour buffers to one differs in count and carries on.
    if (texture == GetTargetTexture())
    {
        bool unchanged = count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer;
        for (int i = 0; unchanged && i < count; ++i)
            unchanged = colors[i] == m_TargetColorBuffers[i];
        if (texture != nullptr || unchanged)
            return;
    }

    // A camera not in use has no place in the manager's lists, so a null manager here means only
    // the fields change. Both flags are read now because the assignments below alter what
    // IsOnScreen answers.
    RenderManager* manager = IsAddedToManager() ? GetRenderManagerPtr() : nullptr;
    bool wasCurrent = false;
    bool wasOnScreen = false;
    if (manager != nullptr)
    {
        wasCurrent = manager->GetCurrentCameraID() == GetInstanceID();
        wasOnScreen = IsOnScreen();
    }

    m_TargetTexture = PPtr<RenderTexture>(texture);
    m_CurrentTargetTexture = texture;
    // No screen-point memo is kept for target buffers; the single
    // conversion's first look does not ask.
    m_ScreenPointMemo.poseChangesTaken = UINT64_MAX;
    // Walks all eight slots, not just count, so no surface or texture of a longer earlier set
    // stays behind.
    for (int i = 0; i < kMaxTargetColorBuffers; ++i)
    {
        const bool used = i < count;
        m_TargetColorBuffers[i] = used ? colors[i] : nullptr;
        m_TargetBuffersOriginatingTextures[i] = PPtr<RenderTexture>(used && textures != nullptr ? textures[i] : nullptr);
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    if (m_ImplicitAspect)
        ResetAspect();

    if (manager == nullptr)
        return;
    const bool hasTexture = texture != nullptr || GetTargetBuffersTexture() != nullptr;
    CameraStackRenderingState* stack = manager->GetCurrentCameraStack();
    // A camera being drawn, or one already off screen, that still ends with a texture only
    // redirects the current stack and keeps its place in the lists. An idle on-screen camera given
    // its first texture fails the four tests and is added again below, as is one that loses its
    // texture.
    if ((m_IsRendering || wasCurrent || !wasOnScreen || m_IsStandaloneRender) && hasTexture && stack != nullptr)
    {
        stack->SetTargetTexture(texture != nullptr ? texture : GetTargetBuffersTexture());
        return;
    }
    manager->RemoveCamera(this);
    manager->AddCamera(this);
    // Moving between the lists is no removal: the camera being drawn stays
    // the current one, so what is sized by the current camera (the
    // temporaries asked for at the camera's size) still finds it.
    if (wasCurrent)
        manager->SetCurrentCameraAndStack(this, stack);
}

// Cameras hold plain surface pointers, so they must be dropped before the surface's memory goes.
// The walk covers disabled cameras too, which could otherwise be enabled later with a dangling
// pointer.
void Camera::OnRenderSurfaceDestroyed(RenderSurfaceBase* surface, RenderTexture* texture)
{
    for (Camera* camera : GetAllCamerasList())
    {
        bool bufferMatched = surface != nullptr && surface == camera->m_TargetDepthBuffer;
        for (int i = 0; !bufferMatched && surface != nullptr && i < camera->m_TargetColorBufferCount; ++i)
            bufferMatched = camera->m_TargetColorBuffers[i] == surface;
        // Compares IDs, so the stored reference need not be resolved to an object that is on its
        // way out.
        const bool textureMatched = texture != nullptr && camera->m_TargetTexture.GetInstanceID() == texture->GetInstanceID();
        if (bufferMatched || textureMatched)
        {
            // One matching buffer clears the whole set, and the count returns to 1, its value in a
            // new camera. The target texture reference itself is not touched here.
            std::fill(camera->m_TargetColorBuffers, camera->m_TargetColorBuffers + kMaxTargetColorBuffers, nullptr);
            camera->m_TargetDepthBuffer = nullptr;
            camera->m_TargetColorBufferCount = 1;
        }
        if (texture != nullptr && camera->m_CurrentTargetTexture == texture)
            camera->m_CurrentTargetTexture = nullptr;
        // The warning is for surfaces set directly on an enabled camera; one with a target texture
        // is reported by OnRenderTextureReleased.
        if (bufferMatched && camera->GetTargetTexture() == nullptr && camera->GetEnabled())
        {
            const core::string message = Format("Releasing a render texture which is being used as a camera target (via "
                                                "Camera.SetTargetBuffers) for camera with name '%s'.",
                                                camera->GetName());
            EmitLog(message.c_str(), kLogModeScriptingWarning, __FILE__, __LINE__, camera->GetInstanceID());
        }
    }
}

void Camera::OnRenderTextureReleased(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // Setting the target may re-add cameras, never create or destroy them;
    // still, walk a copy.
    dynamic_array<Camera*> cameras(GetAllCamerasList());
    for (Camera* camera : cameras)
    {
        // A camera with no target holds a different ID from the released texture, so it is passed
        // over.
        if (camera->m_TargetTexture.GetInstanceID() != texture->GetInstanceID())
            continue;
        // Sends the camera back to the back buffer, whether enabled or not; only an enabled one is
        // worth an error, as its output visibly moves.
        camera->SetTargetTexture(nullptr);
        if (camera->GetEnabled())
            ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", camera->GetInstanceID());
    }
}

void DefaultPerformRenderFunction::operator()(Camera& camera, int32_t renderingPath, CullResults* results)
{
    CameraRenderLoop* loop = camera.GetRenderLoop();
    auto run = GetCameraRenderServices().runRenderLoop;
    // The loop, the cull results and the installed service are all needed, and results is
    // dereferenced below, so without any one of them nothing is drawn.
    if (loop == nullptr || results == nullptr || run == nullptr)
        return;
    run(camera, *loop, renderingPath, *results, camera.GetShadowCache());
}

DefaultPerformRenderFunction& DefaultPerformRenderFunction::Instance()
{
    // A function-local static lives until the program ends; callers borrow its address and must
    // not delete it.
    static DefaultPerformRenderFunction s_Instance;
    return s_Instance;
}

void DefaultPerformEyeRenderFunction::operator()(Camera& camera, uint32_t renderFlags, CullResults* results, int eye)
{
    (void)eye;
    // Render takes the results by reference, so null has to be caught here. The eye index is not
    // passed on: both eyes make the same call.
    if (results != nullptr)
        camera.Render(*results, renderFlags, &DefaultPerformRenderFunction::Instance());
}

DefaultPerformEyeRenderFunction& DefaultPerformEyeRenderFunction::Instance()
{
    static DefaultPerformEyeRenderFunction s_Instance;
    return s_Instance;
}

