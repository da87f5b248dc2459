/*
 * Takes one camera through its frame: it culls the scene, draws what is left, sends the script
 * callbacks around both and puts the render state back. StandaloneRender is the self-contained
 * path: it saves the state, opens a device frame if none is open, then runs Cull and Render on one
 * CullResults or hands the camera to a scriptable pipeline. Cull marks the results as culled, and
 * Render refuses results without that mark. Many steps go through tables of function pointers,
 * where a null entry skips the step or, for cull and render, leaves the code here in charge. Flags
 * on the camera stop callbacks from re-entering a cull or render in progress.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Allocator/Memory.h"

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/OcclusionInterface.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Camera/CameraRenderLoop.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingCameraInfo.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/ShadowCache.h"
#include "Runtime/Camera/Light/ShadowCasterCulling.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/CameraIntermediateRenderers.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

// Sent to the camera's game object around its render (to enabled scripts).
MessageIdentifier kOnPreCull("OnPreCull", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
// Sent after culling, so a handler can no longer change which renderers were found visible. It may
// still change the camera's target texture, which Render checks for.
MessageIdentifier kOnPreRender("OnPreRender", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);
// Goes out once the render function has run, but before the flares and the final image effects are
// drawn.
MessageIdentifier kOnPostRender("OnPostRender", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled);

namespace
{
// Fired last, after the GUI layer, by both the built-in render and the scriptable pipeline path.
constexpr int32_t kCameraEventAfterEverything = 20;
// This event and the next one bracket the flare step. RenderFlares fires both even when the camera
// has no enabled flare layer.
constexpr int32_t kCameraEventBeforeFlares = 23;
constexpr int32_t kCameraEventAfterFlares = 24;
constexpr int32_t kCameraKeywordStereoCubemapRender = 31;
// Tested with a bitwise and, so one of the three bits is enough to send flares and the GUI layer
// down their per-eye paths.
constexpr uint32_t kSinglePassStereoFlags = kRenderFlagSinglePassStereo | kRenderFlagStereoInstancing | kRenderFlagStereoMultiview;
constexpr HideFlags kHideFlagsDuringPreRender = 0x40;

// The texture entries a standalone render keeps for its caller.
const FastPropertyName& CameraDepthTextureName()
{
    // A function-local static is built on the first call, so the name does not depend on the
    // initialisation order of globals in other source files.
    static const FastPropertyName s_Name("_CameraDepthTexture");
    return s_Name;
}
const FastPropertyName& CameraDepthNormalsTextureName()
{
    static const FastPropertyName s_Name("_CameraDepthNormalsTexture");
    return s_Name;
}

// The camera property names the shaders read, registered with the camera
// code.
const FastPropertyName s_CameraPropertyNames[] = {
    FastPropertyName("_CameraDepthTexture"),     FastPropertyName("_CameraDepthNormalsTexture"), FastPropertyName("_CameraODSWorldTexture"),
    FastPropertyName("_LastCameraDepthTexture"), FastPropertyName("_LastCameraDepthNormalsTexture"), FastPropertyName("_Reflection"),
};

// Takes a finished message and ties it to the camera's instance ID. The file and line reported are
// those of this helper, not of the caller.
void CameraWarning(const char* message, InstanceID camera)
{
    EmitLog(message, kLogModeScriptingWarning, __FILE__, __LINE__, camera);
}

const char* CameraName(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// The camera class's static managed callback with the camera's managed
// object; nothing while the scripting runtime has no core classes.
void InvokeManagedCameraCallback(ScriptingMethod CoreScriptingClasses::*method, Camera& camera)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    // The method is picked by a pointer to member, so one helper serves the pre-cull, pre-render
    // and post-render callbacks. A callback the managed side does not have is skipped without a
    // message.
    if (core == nullptr || core->*method == nullptr)
        return;
    ScriptingObjectRef wrapper = GetOrCreateScriptingWrapper(&camera);
    if (wrapper == nullptr)
        return;
    ScriptingMethodCall call(core->*method);
    call.AddObject(wrapper.Get());
    call.Invoke();
}

void SendCameraMessage(Camera& camera, const MessageIdentifier& message)
{
    if (GameObject* gameObject = camera.GetGameObjectPtr())
        gameObject->SendMessage(message);
}

void SetupStereo(Camera& camera, ShaderPassContext& passContext, uint32_t renderFlags)
{
    // The service entry is optional: without it, set-up and end are both no-ops. Callers pair each
    // SetupStereo with an EndStereo that gets the same flags.
    if (auto setup = GetCameraDepthStereoServices().setupStereo)
        setup(camera, passContext, renderFlags, false);
}

void EndStereo(Camera& camera, ShaderPassContext& passContext, uint32_t renderFlags)
{
    if (auto end = GetCameraDepthStereoServices().endStereo)
        end(camera, passContext, renderFlags);
}

void FireCameraEventWithFreshQueue(Camera& camera, int32_t event, ShaderPassContext& passContext)
{
    // For events fired outside the render function, where there is no node queue to share. The
    // queue lives in temporary job memory and is gone when the call returns, so an event handler
    // must not keep a reference to it.
    RenderNodeQueue queue(kMemTempJobAlloc);
    camera.FireCameraEvent(event, passContext, queue);
}

// Whether the camera's game object still wants the camera's render: it
// exists, is active and the camera is enabled.
bool CameraIsActiveAndEnabled(Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() && camera.GetEnabled();
}

} // namespace

// The caller owns the loop and gives it back through DestroyCameraRenderLoop, which also accepts
// null because it is a plain delete.
CameraRenderLoop* CreateCameraRenderLoop()
{
    return new CameraRenderLoop();
}

void DestroyCameraRenderLoop(CameraRenderLoop* loop)
{
    delete loop;
}

// ---- Culling ----

namespace
{
// One occlusion job. It reads the shared parameters and writes the result slot of its own index,
// so the jobs need no lock between them. If there is no occlusion module the slot keeps the 0 set
// at scheduling, which counts as success.
void RunOcclusionQueryJob(void* userData, unsigned index)
{
    CullResults& results = *static_cast<CullResults*>(userData);
    if (IOcclusion* occlusion = GetOcclusionInterface())
        results.occlusionQueryResults[index] = occlusion->RunVisibilityQuery(results.occlusionQueries[index], results.parameters,
                                                                             static_cast<int32_t>(index), results.occlusionQueryJobCount);
}

// Runs after the query jobs and merges their partial answers into the one visibility handle. It
// works on the same CullResults as the jobs, so those results must stay alive until the occlusion
// fence has been synced.
void CombineOcclusionQueryJobs(void* userData)
{
    CullResults& results = *static_cast<CullResults*>(userData);
    IOcclusion* occlusion = GetOcclusionInterface();
    if (occlusion == nullptr)
        return;
    bool failed = false;
    for (int job = 0; job < results.occlusionQueryJobCount; ++job)
        failed = failed || results.occlusionQueryResults[job] != 0;
    // One failed job is enough to drop occlusion for this cull, since a partial answer could hide
    // visible objects. With results 0, 0, 5, 0 the flag is cleared and nothing is merged.
    if (failed)
        results.useOcclusionCulling = 0;
    else
        occlusion->CombineVisibilityQueries(results.occlusionVisibility, results.parameters.occlusionData, results.occlusionQueries,
                                            results.occlusionQueryJobCount);
    // Starts at 1 on purpose: query 0 is kept in the results, and ScheduleCameraOcclusionQuery
    // releases it when the same results are used again. The other slots are nulled so that no
    // released query stays reachable.
    for (int job = 1; job < results.occlusionQueryJobCount; ++job)
    {
        if (results.occlusionQueries[job] != nullptr)
            occlusion->ReleaseQuery(results.occlusionQueries[job]);
        results.occlusionQueries[job] = nullptr;
    }
}
// The camera's values a cull's shadow side starts from (one view, no
// stereo), with the planes of its culling parameters.
void FillScriptableCullingParameters(Camera& camera, const CullingParameters& culling, ScriptableCullingParameters& out)
{
    out.worldToClipMatrix = camera.GetCullingMatrix();
    // The inverse is taken from the culling matrix, not from the projection and view matrices, so
    // it stays right for a camera whose culling matrix was set apart from its view.
    Matrix4x4f::InvertFull(out.worldToClipMatrix, out.clipToWorldMatrix);
    out.worldToCameraMatrix = camera.GetWorldToCameraMatrix();
    out.cameraToWorldMatrix = camera.GetCameraToWorldMatrix();
    out.projectionMatrix = camera.GetProjectionMatrix();
    out.cullingViewMatrix = out.worldToCameraMatrix;
    out.position = camera.GetPosition();
    // The camera looks down its negative z axis, so the view direction is the third column of
    // camera-to-world, negated. An identity matrix gives (0, 0, -1).
    out.viewDirection = Vector3f(-out.cameraToWorldMatrix.Get(0, 2), -out.cameraToWorldMatrix.Get(1, 2), -out.cameraToWorldMatrix.Get(2, 2));
    out.velocity = camera.GetVelocity();
    // The angles come out in radians and are turned into degrees here. Without a transform the
    // field keeps its initial value.
    if (Transform* transform = camera.GetGameObject().QueryComponent<Transform>())
        out.eulerAngles = QuaternionToEuler(transform->GetRotation(), kOrderZXY) * (180.0f / 3.14159265f);
    out.orthographic = camera.GetOrthographic() ? 1 : 0;
    out.orthographicSize = camera.GetOrthographicSize();
    out.fieldOfView = camera.GetFieldOfView();
    out.aspect = camera.GetAspect();
    out.nearClip = camera.GetNear();
    out.farClip = camera.GetFar();
    out.farPlaneWidth = camera.GetFrustumWidthAtFarPlane();
    const Rectf pixels = camera.GetPixelRect(true);
    // The cast cuts off the fraction: a rectangle 1279.6 wide counts as 1279 pixels.
    out.pixelWidth = static_cast<int32_t>(pixels.width);
    out.pixelHeight = static_cast<int32_t>(pixels.height);
    out.cullingMask = camera.GetCullingMask();
    out.stereo = 0;
    // Shadow culling starts from the same planes as the camera. The loop relies on the culling
    // parameters having been filled by CalculateCullingParameters first.
    for (int i = 0; i < kCameraCullingPlaneCount; ++i)
    {
        out.cullingPlanes[i] = culling.cullingPlanes[i];
        out.shadowCullingPlanes[i] = culling.cullingPlanes[i];
    }
    // The offset to which a far distance is added to get a far plane distance. If the far plane's
    // d is 1010 and the far clip is 1000, the base is 10, and a layer limit of 50 becomes a plane
    // at 60.
    out.baseFarDistance = culling.cullingPlanes[kCullingPlaneFar].d - camera.GetFar();
    if (const QualitySettings* quality = GetQualitySettings())
    {
        const QualitySetting& level = quality->GetCurrent();
        out.cascades.cascadeCount = level.shadowCascades;
        out.cascades.cascade2Split = level.shadowCascade2Split;
        out.cascades.cascade4Split = level.shadowCascade4Split;
    }
}
} // namespace

// Shorthand for callers that have flags alone. The other options keep their defaults, so whether a
// replacement shader applies is decided by the full overload.
void Camera::Cull(CullResults& results, uint32_t options)
{
    CameraCullingOptions cullingOptions;
    cullingOptions.flags = options;
    Cull(results, cullingOptions);
}

// Gives scripts their last chance to change the camera before it is culled. Returns false when the
// cull should be dropped because a callback destroyed, disabled or deactivated the camera, unless
// the caller forces the cull.
bool Camera::SendPreCullCallbacks(uint32_t options)
{
    RenderManager* manager = GetRenderManagerPtr();
    // A callback may render another camera and so change the manager's current one. The ID and
    // stack are noted here and put back below if the current camera is no longer the same.
    const InstanceID rememberedCamera = manager != nullptr ? manager->GetCurrentCameraID() : kInstanceIDNone;
    CameraStackRenderingState* rememberedStack = manager != nullptr ? manager->GetCurrentCameraStack() : nullptr;
    // Held up for the length of the callbacks so that a script calling Cull on this camera from
    // within them is turned away. m_IsCulling cannot do this, as it is not set until the callbacks
    // are over.
    m_IsSendingPreCull = true;
    SendCameraMessage(*this, kOnPreCull);
    InvokeManagedCameraCallback(&CoreScriptingClasses::cameraFireOnPreCull, *this);
    m_IsSendingPreCull = false;
    if (!CameraIsActiveAndEnabled(*this) && (options & kCullFlagForceEvenIfCameraIsNotActive) == 0)
        return false;
    if (manager != nullptr && manager->GetCurrentCameraID() != rememberedCamera)
    {
        // The camera is looked up again by ID instead of through a kept pointer, because a
        // callback may have destroyed it in the meantime.
        PPtr<Camera> camera = PPtr<Camera>::FromInstanceID(rememberedCamera);
        manager->SetCurrentCameraAndStack(camera.Get(), rememberedStack);
    }
    return true;
}

// Fills the results for one view of this camera. Parameters come first, then the occlusion jobs,
// the renderer lists, LODs and shadow data, and last the scene cull that reads them all. On an
// early return the results are not marked as culled, and Render then leaves them alone.
void Camera::Cull(CullResults& results, const CameraCullingOptions& options)
{
    // A registered cull service replaces the whole method, including the pre-cull callbacks. It
    // receives the flags but not the replacement shader and tag held in the options.
    if (void (*cull)(Camera&, CullResults&, uint32_t) = GetCameraRenderServices().cull)
    {
        cull(*this, results, options.flags);
        return;
    }
    if (m_IsCulling || m_IsSendingPreCull)
    {
        ErrorStringObject(Format("Recursive culling with the same camera is not possible for camera with name '%s'.", CameraName(*this)).c_str(),
                          GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    if (!SendPreCullCallbacks(options.flags))
        return;
    m_IsCulling = true;

    RendererScene& scene = GetRendererScene();
    // Without bound occlusion data or an occlusion module the visibility
    // handle stays null and the cull runs by the planes alone.
    const OcclusionCullingData* occlusionData = (options.flags & kCullFlagOcclusionCull) != 0 ? scene.GetOcclusionData() : nullptr;
    // Has to come before the parameters are completed: whether the handle exists decides both
    // parameters.occlusionData and useOcclusionCulling, so the two agree.
    results.CreateOcclusionVisibility(occlusionData);
    CullingParameters& parameters = results.parameters;
    CalculateCullingParameters(parameters);
    parameters.occlusionData = results.occlusionVisibility != nullptr ? occlusionData : nullptr;
    parameters.cullLights = (options.flags & kCullFlagNeedsLighting) != 0 ? 1 : 0;
    parameters.cullReflectionProbes = (options.flags & kCullFlagNeedsReflectionProbes) != 0 ? 1 : 0;
    parameters.stereo = (options.flags & kCullFlagStereo) != 0 ? 1 : 0;
    parameters.cameraFlag = 0;
    parameters.renderingPath = GetRenderingPath();
    results.useOcclusionCulling = results.occlusionVisibility != nullptr ? 1 : 0;

    // Started early so the queries can run on worker threads while this thread gathers renderers
    // and LODs. Until the fence is synced below, the combine step may still change
    // results.useOcclusionCulling.
    ScheduleCameraOcclusionQuery(results, options.singleJob != 0);
    if (auto evaluate = GetCameraCullingGroupServices().evaluateCullingGroups)
        evaluate(parameters, GetInstanceID(), results);
    // Pending renderer changes are applied before the node arrays and bounds are taken below.
    // Swapping the two would cull against the bounds of objects as they were before they moved.
    GetRendererTypeUpdates().UpdateAll(nullptr);
    if (void (*updateAnchors)() = GetPrepareRenderNodesServices().updateReflectionProbeAnchors)
        updateAnchors();

    // The static, dynamic and this frame's transient renderers.
    parameters.renderers[kCullStaticRenderers] = RendererCullData{scene.GetBounds(), scene.GetNodes(), scene.GetStaticNodeCount()};
    parameters.renderers[kCullDynamicRenderers] = RendererCullData{scene.GetDynamicBounds(), scene.GetDynamicNodes(), scene.GetDynamicNodeCount()};
    parameters.renderers[kCullSceneIntermediateRenderers] = scene.GetIntermediateRenderers().GetCullData();
    size_t sizes[kRendererCullListCount] = {};
    // The visibility lists are sized by the renderer counts, so each list has room for the case
    // where nothing is culled. Renderers must not be added between here and the end of the cull.
    for (int list = 0; list < kRendererCullListCount; ++list)
        sizes[list] = parameters.renderers[list].rendererCount;
    results.AllocateVisibilityLists(sizes);
    if (auto lods = GetCameraLODServices().calculateCameraLODs)
        lods(GetInstanceID(), parameters.lodParameters, results);

    // The order of preference is the shader passed in the options, then the one set on the camera,
    // then none. Shader and tag are taken from the same source, so a passed shader never ends up
    // with the camera's own tag.
    if (options.replacementShader != kInstanceIDNone)
    {
        results.replacementShader = options.replacementShader;
        results.replacementTag = options.replacementTag;
    }
    else if (m_ReplacementShader.GetInstanceID() != kInstanceIDNone)
    {
        results.replacementShader = m_ReplacementShader.GetInstanceID();
        // A tag ID of 0 stands for no tag. The name is turned into an ID once here, so later
        // comparisons are between integers.
        results.replacementTag = m_ReplacementTag.empty() ? 0 : ShaderPropertyIdFromName(m_ReplacementTag.c_str());
    }
    else
    {
        results.replacementShader = kInstanceIDNone;
        results.replacementTag = 0;
    }

    if ((options.flags & kCullFlagNeedsLighting) != 0)
    {
        ScriptableCullingParameters cameraValues;
        FillScriptableCullingParameters(*this, parameters, cameraValues);
        // The shadow data goes into temporary job memory and is built in place, with its pointer
        // kept in the results. If the allocation fails the cull goes on and that pointer is left
        // as it was.
        void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullData), alignof(ShadowCullData));
        if (memory != nullptr)
        {
            ShadowCullData* block = new (memory) ShadowCullData();
            const QualitySettings* quality = GetQualitySettings();
            const bool stableFit = quality != nullptr && quality->GetCurrent().shadowProjection == 1;
            // Shadows are set up no further than the camera can see. With a far clip of 50 and a
            // shadow distance of 150, 50 is used.
            SetupShadowCullData(cameraValues, results.replacementShader, results.replacementTag, &parameters, stableFit, *block,
                                std::min(m_FarClip, GetCurrentShadowDistance()));
            results.shadowCullData = block;
        }
    }

    // Renderer culling reads the static list the visibility query fills.
    SyncFence(results.occlusionCullingFence);
    CullScene(results);
    // Set last, since Render takes this mark to mean that the visibility lists are complete.
    results.isCulled = 1;
    m_IsCulling = false;
}

// Splits the static visibility query over jobs and returns at once. The caller must sync
// occlusionCullingFence before it reads the visibility or the occlusion flag. When occlusion is
// off nothing is scheduled.
void ScheduleCameraOcclusionQuery(CullResults& results, bool singleJob)
{
    IOcclusion* occlusion = GetOcclusionInterface();
    if (results.useOcclusionCulling == 0 || occlusion == nullptr)
        return;
    // With one or two workers, or when the caller asks for it, a single job does the whole query.
    // Otherwise the work is cut into the fixed maximum number of parts.
    const int jobCount = GetJobWorkerThreadCount() < 3 || singleJob ? 1 : CullResults::kMaxOcclusionQueryJobs;
    results.occlusionQueryJobCount = jobCount;
    for (int job = 0; job < jobCount; ++job)
    {
        // Query 0 outlives the combine step, so one left from an earlier cull into the same
        // results is released before its slot is filled again.
        if (job == 0 && results.occlusionQueries[0] != nullptr)
            occlusion->ReleaseQuery(results.occlusionQueries[0]);
        results.occlusionQueries[job] = occlusion->CreateVisibilityQuery(results.parameters.occlusionData, 2);
        results.occlusionQueryResults[job] = 0;
    }
    ScheduleJobForEach(results.occlusionCullingFence, &RunOcclusionQueryJob, &results, jobCount, &CombineOcclusionQueryJobs);
}

// Derives the culling planes, LOD input and per-layer far distances from the camera's present
// matrices. It changes only the parameters, so it can be called again after the camera has moved.
void Camera::CalculateCullingParameters(CullingParameters& parameters)
{
    const Matrix4x4f& culling = GetCullingMatrix();
    const Vector3f position = GetPosition();
    FrustumPlane frustum[kFrustumPlaneCount];
    ExtractProjectionPlanes(culling, frustum);
    Plane planes[kCameraCullingPlaneCount];
    for (int i = 0; i < kCameraCullingPlaneCount; ++i)
        planes[i] = Plane{frustum[i].normal, frustum[i].distance};

    // For a camera with its own view matrix the far plane comes from the culling matrix. Taking
    // the far clip off here and adding it back for layers without a distance gives exactly that
    // plane again.
    float baseFarDistance = planes[kCullingPlaneFar].d - m_FarClip;
    // Near and far are rebuilt from the position and clip distances, while the side planes stay as
    // extracted from the matrix.
    if (m_ImplicitWorldToCameraMatrix)
    {
        const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
        Vector3f forward(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
        const float length = Magnitude(forward);
        // A matrix with a collapsed z axis yields a zero vector, which avoids a division by zero.
        forward = length > 0.00001f ? forward / length : Vector3f(0.0f, 0.0f, 0.0f);
        const float along = Dot(forward, position);
        // A point is inside when dot(normal, point) + d is positive. With the camera 10 units
        // along its forward axis, near 0.3 and far 1000, the near d is -10.3 and the far d is
        // 1010. A point at 11 gives 0.7 and 999, so it passes both.
        planes[kCullingPlaneNear] = Plane{forward, -along - m_NearClip};
        baseFarDistance = along;
        planes[kCullingPlaneFar] = Plane{-forward, along + m_FarClip};
    }

    LODParameters lod;
    lod.isOrthographic = m_Orthographic ? 1 : 0;
    lod.cameraPosition = position;
    lod.fieldOfView = GetFieldOfView();
    lod.orthoSize = m_OrthographicSize;
    lod.cameraPixelHeight = static_cast<int32_t>(GetPixelRect(false).height);
    parameters.SetCameraData(lod, m_CullingMask.m_Bits, 0x8000000000000000ull, planes, kCameraCullingPlaneCount);
    parameters.worldToClipMatrix = culling;
    parameters.position = position;

    if (m_LayerCullSpherical)
    {
        // Spherical limits are plain distances from the camera, so they are copied with no plane
        // offset. A 0 is copied as it is, unlike in the planar case below.
        for (int layer = 0; layer < kLayerCount; ++layer)
            parameters.layerFarCullDistances[layer] = m_LayerCullDistances[layer];
        parameters.layerCull = kLayerCullSpherical;
        return;
    }
    // Planar limits are far plane distances, so the base offset is added. With a base of 10, a
    // layer distance of 50 gives 60, and a layer at 0 falls back to the far clip: 10 + 1000 =
    // 1010.
    for (int layer = 0; layer < kLayerCount; ++layer)
        parameters.layerFarCullDistances[layer] = baseFarDistance + (m_LayerCullDistances[layer] != 0.0f ? m_LayerCullDistances[layer] : m_FarClip);
    parameters.layerCull = kLayerCullPlanar;
}

// Resolves the path the camera can really use. -1 means the path of the graphics tier, or 1 when
// there are no settings. Paths 2 and 3 fall back to 1 if the device lacks them or the projection
// does not suit them.
int32_t Camera::GetRenderingPath()
{
    int32_t path = m_RenderingPath;
    if (path == -1)
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        path = settings != nullptr ? settings->GetTierSettings().renderingPath : 1;
    }
    if (path != 2 && path != 3)
        return path;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool supported = path == 2 ? caps.hasPrePassRenderLoop : caps.hasDeferredRenderLoop;
    const Matrix4x4f& projection = GetProjectionMatrix();
    // Non-zero x or y terms in the projection's depth row mean a tilted near plane. Such a
    // projection is refused for paths 2 and 3, as is an orthographic one.
    const bool oblique = projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f;
    if (!supported || m_Orthographic || oblique)
        return 1;
    return path;
}

// ---- Rendering ----

void Camera::PreRenderUpdates()
{
    // The pre-update callbacks come first because they may cause more renderer changes, which the
    // update on the next line then picks up.
    GetRendererTypeUpdates().RunPreUpdateCallbacks(nullptr);
    GetRendererTypeUpdates().UpdateAll(nullptr);
    if (LightManager* lights = GetLightManager())
        lights->ProcessTransformChanges();
    if (void (*updateVolumes)() = GetCameraRenderServices().updateLightProbeProxyVolumes)
        updateVolumes();
}

void Camera::StandaloneRender(uint32_t renderFlags, InstanceID replacementShader, const char* replacementTag, PerformRenderFunction* renderFunction)
{
    // Stops a callback of this camera's standalone render from starting another one on the same
    // camera. The inner call returns without drawing.
    if (m_IsStandaloneRender)
        return;
    m_IsStandaloneRender = true;
    PreRenderUpdates();
    if (m_CameraType != kCameraTypeNoGlobalPreCull)
        GetGlobalCallbacks().beforeCameraCulling.Invoke(*this);

    ShaderPassContext& passContext = GetDefaultPassContext();
    CameraRenderState state;
    const bool keepState = (renderFlags & kRenderFlagDontRestoreRenderState) == 0;
    // Saved before the stack scope below publishes this camera. Saved any later, the state would
    // name this camera as the current one instead of the caller's.
    if (keepState)
        state.Save(passContext);
    // Published for the render; the manager's camera and stack come back
    // when it closes.
    SingleCameraStackScope stackScope(*this);

    if (m_ImplicitAspect)
        ResetAspect();
    GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    bool begunFrame = false;
    // A frame is begun here only if the caller has none open, and begunFrame makes sure that only
    // such a frame is ended here. A render from inside a running frame leaves that frame open.
    if (device != nullptr && !device->IsInsideFrame())
    {
        device->BeginFrame();
        begunFrame = true;
        if (!device->IsValidFrame())
        {
            m_IsStandaloneRender = false;
            device->EndFrame();
            return;
        }
    }
    UpdateVelocity();

    const CameraRenderServices& hooks = GetCameraRenderServices();
    if (hooks.isScriptableRenderPipelineActive != nullptr && hooks.isScriptableRenderPipelineActive())
        RenderWithScriptableRenderPipeline(passContext, renderFlags | kRenderFlagStandalone, nullptr, nullptr);
    else
    {
        // The results are created and destroyed through services, and this method owns them in
        // between. If none can be created, nothing is culled or drawn, but the state is still
        // restored.
        CullResults* results = hooks.createCullResults != nullptr ? hooks.createCullResults() : nullptr;
        if (results != nullptr)
        {
            CameraCullingOptions options;
            // Culling is forced because a standalone render is an explicit request, which also
            // holds for a disabled camera. Render has the matching rule: the standalone flag lets
            // it draw flares and final effects when the camera is not enabled.
            options.flags = kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsLighting | kCullFlagNeedsReflectionProbes |
                            (m_OcclusionCulling ? kCullFlagOcclusionCull : 0u);
            if (replacementShader != kInstanceIDNone)
            {
                options.replacementShader = replacementShader;
                options.replacementTag = replacementTag != nullptr && replacementTag[0] != '\0' ? ShaderPropertyIdFromName(replacementTag) : 0;
            }
            Cull(*results, options);
            // A render with a replacement shader passed in also turns off the pre-render and
            // post-render callbacks and the GUI layer. The pre-cull callbacks have already gone
            // out from Cull by then.
            const uint32_t flags = renderFlags | (replacementShader != kInstanceIDNone ? kRenderFlagStandalone | kRenderFlagDontSendCallbacks
                                                                                       : kRenderFlagStandalone);
            Render(*results, flags, renderFunction != nullptr ? renderFunction : &DefaultPerformRenderFunction::Instance());
            // Renderers queued for this camera alone are dropped once they are drawn, so they do
            // not show up again in its next render.
            if (CameraIntermediateRenderers* renderers = GetCameraIntermediateRenderers())
                renderers->ClearFrom(GetInstanceID(), 0);
            if (hooks.destroyCullResults != nullptr)
                hooks.destroyCullResults(results);
        }
    }

    if (keepState)
        state.Restore(passContext);
    if (begunFrame && device != nullptr)
        device->EndFrame();
    m_IsStandaloneRender = false;
}

// Draws results that Cull has filled. The steps are the pre-render callbacks, depth textures, the
// render function, the post-render callbacks, flares, final image effects and the GUI layer.
// m_IsRendering is up from the first callback until the final effects are done. The afterFlares
// function is not called when a replacement shader is in use.
void Camera::Render(CullResults& results, uint32_t renderFlags, PerformRenderFunction* renderFunction, void (*afterFlares)())
{
    if (auto render = GetCameraRenderServices().render)
    {
        render(*this, results, renderFlags, renderFunction, afterFlares);
        return;
    }
    if (!IsValidToRender() || results.isCulled == 0)
        return;
    if (m_IsRendering)
    {
        CameraWarning(Format("Attempting to render from camera '%s' that is currently being used to render. Create a copy of the camera "
                                   "(Camera.CopyFrom) if you wish to do this.",
                                   CameraName(*this))
                                .c_str(),
                            GetInstanceID());
        return;
    }
    GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    if (device != nullptr && !device->IsInsideFrame())
        device->BeginFrame();
    m_IsRendering = true;
    GetGlobalCallbacks().beforeCameraRender.Invoke(*this);
    ShaderPassContext& passContext = GetDefaultPassContext();

    if ((renderFlags & kRenderFlagDontSendCallbacks) == 0)
    {
        RendererScene& scene = GetRendererScene();
        // The cull results refer to renderers of the scene, so scripts must not add or remove any
        // while OnPreRender runs. The block is lifted as soon as the callbacks are over.
        scene.SetPreventAddRemoveRenderer(true);
        const HideFlags hideFlags = GetHideFlags();
        // The bit is taken away again below only if it was not set before. The flags are read
        // afresh at that point, so other bits changed by a callback are kept.
        SetHideFlags(hideFlags | kHideFlagsDuringPreRender);
        RenderTexture* targetBefore = m_CurrentTargetTexture;
        SendCameraMessage(*this, kOnPreRender);
        // A script may have given the camera another target in OnPreRender. The viewport then has
        // to be set up anew, since it was made for the old target.
        if (m_CurrentTargetTexture != targetBefore)
            SetupViewport();
        InvokeManagedCameraCallback(&CoreScriptingClasses::cameraFireOnPreRender, *this);
        if ((hideFlags & kHideFlagsDuringPreRender) == 0)
            SetHideFlags(GetHideFlags() & ~kHideFlagsDuringPreRender);
        scene.SetPreventAddRemoveRenderer(false);
    }
    // Asked a second time because the callbacks can change the camera so that it can no longer
    // render, for instance through its viewport or projection.
    if (!IsValidToRender())
    {
        CameraWarning(
            Format("After executing OnPreRender callback, Camera '%s' is no longer valid to use for rendering.", CameraName(*this)).c_str(),
            GetInstanceID());
        m_IsRendering = false;
        return;
    }

    // Read after the callbacks, so a camera moved in OnPreRender is drawn from its new place. The
    // visible set is still the one culled from the old place.
    const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
    InvokeRendererTypeCallbacksForCull(results.visibleRenderersByType, CullingCameraInfo::FromCamera(*this, worldToCamera));
    PreRenderUpdates();
    RenderManager* manager = GetRenderManagerPtr();
    CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStack() : nullptr;
    // The cameras of a stack draw into its target texture; the final image
    // effects of the last one bring a texture of the stack's own to its
    // destination.
    RenderTexture* stackTarget = stack != nullptr ? GetStackTargetTexture(*stack) : nullptr;
    // From here to the end of the final image effects the camera draws into the stack's texture,
    // if there is one. The camera's own target is put back afterwards.
    m_CurrentTargetTexture = stackTarget != nullptr ? stackTarget : GetTargetTexture();
    SharedRendererScene& sharedScene = results.GetOrCreateSharedRendererScene();
    CameraDepthStereoServices& stereo = GetCameraDepthStereoServices();
    if (stereo.renderDepthTextures != nullptr)
        stereo.renderDepthTextures(*this, results, passContext);
    if (passContext.keywords.IsEnabled(kCameraKeywordStereoCubemapRender) && stereo.renderODSWorldTexture != nullptr)
        stereo.renderODSWorldTexture(*this, results, passContext);
    // The stack's target (or the camera's own) and viewport are made active
    // here, unless the set-up does it.
    if ((renderFlags & kRenderFlagSetRenderTarget) == 0)
        SetupViewport();
    SetupRenderWithCurrentMatrices(passContext, renderFlags);

    const CameraRenderServices& hooks = GetCameraRenderServices();
    if (IsValidToRender())
    {
        if (hooks.prepareRenderLoop != nullptr && m_RenderLoop != nullptr)
            hooks.prepareRenderLoop(*this, *m_RenderLoop, sharedScene);
        SetupStereo(*this, passContext, renderFlags);
        // The first camera of a stack drawing through an intermediate
        // texture that does not clear colour draws over what its
        // destination already shows.
        if (stack != nullptr && StackTargetNeedsInitialization(*stack))
            CopyTargetIntoIntermediate();
        // Without a render function the scene itself is not drawn, but callbacks, flares and image
        // effects still run. StandaloneRender passes the default function when its caller gives
        // none.
        if (renderFunction != nullptr)
            (*renderFunction)(*this, GetRenderingPath(), &results);
        SendPostRenderCallbacks(renderFlags);
        // What draws over the camera's scene before its image effects (the
        // GI system visualisation).
        GetGlobalCallbacks().afterCameraRender.Invoke(*this);
        EndStereo(*this, passContext, renderFlags);
        // Undone here so that a reversed winding left by the scene pass does not flip face culling
        // for the flares and image effects.
        if (device != nullptr)
            device->SetInvertedWinding(false);
    }

    // A callback may have disabled the camera halfway through. The rest is then skipped, unless
    // this is a standalone render, which does not depend on the enabled state.
    const bool drawAnyway = (renderFlags & kRenderFlagStandalone) != 0 || GetEnabled();
    if (drawAnyway)
    {
        SetupStereo(*this, passContext, renderFlags);
        if (results.replacementShader == kInstanceIDNone)
            RenderFlares(passContext, renderFlags, afterFlares);
        // The mode is 0 without stereo, 2 when the device draws both eyes in a single pass and 1
        // for other stereo rendering.
        if (void (*setMode)(int32_t) = stereo.setBufferStereoMode)
            setMode(!GetStereoEnabled() ? 0 : (device != nullptr && device->GetSinglePassStereo() != 0 ? 2 : 1));
        if (hooks.renderFinalImageEffects != nullptr && m_RenderLoop != nullptr)
            hooks.renderFinalImageEffects(*m_RenderLoop);
        EndStereo(*this, passContext, renderFlags);
    }
    if (hooks.releaseRenderLoop != nullptr && m_RenderLoop != nullptr)
        hooks.releaseRenderLoop(*m_RenderLoop);

    // While a stereo render is under way the target is left as it is, so that the next eye still
    // finds it.
    if (!m_IsRenderingStereo)
        m_CurrentTargetTexture = GetTargetTexture();
    m_IsRendering = false;

    if (drawAnyway)
    {
        if ((renderFlags & kRenderFlagDontSendCallbacks) == 0)
        {
            SetupStereo(*this, passContext, renderFlags);
            RenderGUILayer(passContext, renderFlags);
            EndStereo(*this, passContext, renderFlags);
        }
        FireCameraEventWithFreshQueue(*this, kCameraEventAfterEverything, passContext);
    }
    // Waits for jobs that still use the results, because the caller may free them as soon as this
    // returns, as StandaloneRender does.
    results.SyncFences();
    ReleaseTemporaryTextures();
    // The frame's shadow maps go back to the pool (a stereo camera keeps
    // them for its other eye): the next render draws them anew from the
    // lights and casters as they are then.
    if (!GetStereoEnabled() && m_ShadowCache != nullptr)
        m_ShadowCache->Clear();
}

// Counterpart of Render for a scriptable pipeline. It is given just the camera, with no cull
// results, and a pipeline function passed in takes precedence over the registered service. The
// re-entry check, the second validity check and the closing steps follow those of Render.
void Camera::RenderWithScriptableRenderPipeline(ShaderPassContext& passContext, uint32_t renderFlags,
                                                void (*pipeline)(Camera* const*, int, void*), void* userData)
{
    (void)renderFlags;
    if (!IsValidToRender())
        return;
    if (m_IsRendering)
    {
        CameraWarning(Format("Attempting to render from camera '%s' that is current being used for rendering. Create a copy of the camera "
                                   "(Camera.CopyFrom) if you wish to do this.",
                                   CameraName(*this))
                                .c_str(),
                            GetInstanceID());
        return;
    }
    if (HasGfxDevice() && !GetGfxDevice().IsInsideFrame())
        GetGfxDevice().BeginFrame();
    m_IsRendering = true;
    GetGlobalCallbacks().beforeCameraRender.Invoke(*this);
    if (!IsValidToRender())
    {
        CameraWarning(
            Format("After executing OnPreRender callback, camera '%s' is no longer valid to use for rendering.", CameraName(*this)).c_str(),
            GetInstanceID());
        m_IsRendering = false;
        return;
    }
    PreRenderUpdates();
    // Pipelines take an array of cameras, so a single one is wrapped in an array on the stack. The
    // pointer is good for the length of the call and must not be kept.
    Camera* cameras[1] = {this};
    if (pipeline != nullptr)
        pipeline(cameras, 1, userData);
    else if (auto render = GetCameraRenderServices().renderWithScriptableRenderPipeline)
        render(cameras, 1);
    if (!m_IsRenderingStereo)
        m_CurrentTargetTexture = GetTargetTexture();
    m_IsRendering = false;
    SetupStereo(*this, passContext, renderFlags);
    RenderGUILayer(passContext, renderFlags);
    EndStereo(*this, passContext, renderFlags);
    FireCameraEventWithFreshQueue(*this, kCameraEventAfterEverything, passContext);
}

void Camera::SendPostRenderCallbacks(uint32_t renderFlags)
{
    if ((renderFlags & kRenderFlagDontSendCallbacks) != 0)
        return;
    SendCameraMessage(*this, kOnPostRender);
    InvokeManagedCameraCallback(&CoreScriptingClasses::cameraFireOnPostRender, *this);
}

// Runs the camera's native callbacks for an event first and its command buffers second. Only
// events 10, 16 and 17 have a native stage (1, 0 and 2); other events go straight to the command
// buffers.
void Camera::FireCameraEvent(int32_t event, ShaderPassContext& passContext, RenderNodeQueue& queue)
{
    int32_t stage = -1;
    if (event == 10)
        stage = 1;
    else if (event == 16)
        stage = 0;
    else if (event == 17)
        stage = 2;
    if (stage >= 0)
    {
        for (size_t i = 0; i < m_RenderCallbacks.size(); ++i)
        {
            // The entry is copied and the size is read again on each pass, so a callback that adds
            // to the list does not leave the loop with a dangling reference.
            const CameraNativeRenderCallback callback = m_RenderCallbacks[i];
            if (callback.stage == static_cast<uint32_t>(stage) && callback.function != nullptr)
                callback.function(*this, callback.userData);
        }
    }
    if (auto execute = GetCameraCommandBufferServices().executeEvent)
        execute(*this, event, passContext, queue);
}

bool Camera::AnyCommandBufferFlagged()
{
    bool (*flagged)(Camera&) = GetCameraCommandBufferServices().anyFlagged;
    return flagged != nullptr && flagged(*this);
}

void Camera::RenderFlares(ShaderPassContext& passContext, uint32_t renderFlags, void (*afterFlares)())
{
    // Both events, the afterFlares function and the render-object callbacks run whether or not
    // flares are drawn. Code that hooks in at this point does not need a flare layer on the
    // camera.
    FireCameraEventWithFreshQueue(*this, kCameraEventBeforeFlares, passContext);
    CameraFlareServices& flares = GetCameraFlareServices();
    if (flares.hasEnabledFlareLayer != nullptr && flares.hasEnabledFlareLayer(*this) && flares.renderFlares != nullptr)
    {
        GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
        if ((renderFlags & kSinglePassStereoFlags) != 0 && device != nullptr)
        {
            // In single-pass stereo the flares are drawn once per eye with that eye's view matrix.
            // The mask is 1 for eye 0 and 2 for eye 1, and the earlier mask is put back so that
            // later draws reach the same eyes as before.
            const int32_t saved = device->GetStereoEyeMask();
            for (int eye = 0; eye < 2; ++eye)
            {
                device->SetStereoEyeMask(1 << eye);
                flares.renderFlares(*this, GetStereoViewMatrix(eye));
            }
            device->SetStereoEyeMask(saved);
        }
        else
            flares.renderFlares(*this, GetWorldToCameraMatrix());
    }
    if (afterFlares != nullptr)
        afterFlares();
    FireCameraEventWithFreshQueue(*this, kCameraEventAfterFlares, passContext);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->InvokeOnRenderObjectCallbacks();
}

void Camera::RenderGUILayer(ShaderPassContext& passContext, uint32_t renderFlags)
{
    (void)passContext;
    CameraGUILayerServices& gui = GetCameraGUILayerServices();
    if (gui.hasEnabledGUILayer == nullptr || !gui.hasEnabledGUILayer(*this) || gui.renderGUILayer == nullptr)
        return;
    GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    // In single-pass stereo the layer is drawn twice, each time into the viewport the device
    // reports for that eye. Otherwise it is drawn once into the camera's pixel rectangle.
    if ((renderFlags & kSinglePassStereoFlags) != 0 && device != nullptr)
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            const RectInt viewport = device->GetStereoEyeViewport(eye);
            gui.renderGUILayer(*this, m_CullingMask.m_Bits,
                               Rectf(static_cast<float>(viewport.x), static_cast<float>(viewport.y), static_cast<float>(viewport.width),
                                     static_cast<float>(viewport.height)));
        }
        return;
    }
    gui.renderGUILayer(*this, m_CullingMask.m_Bits, GetPixelRect(true));
}

// ---- Image effects ----

void Camera::AddImageEffect(const ImageFilter& filter)
{
    if (m_RenderLoop == nullptr)
        return;
    // Removing first makes adding repeatable: a component registered again, perhaps with another
    // stage, ends up with one entry instead of two.
    RemoveImageEffect(filter.component);
    m_RenderLoop->GetImageFilters().AddImageFilter(filter);
}

void Camera::RemoveImageEffect(Object* component)
{
    if (m_RenderLoop == nullptr)
        return;
    ImageFilters& filters = m_RenderLoop->GetImageFilters();
    // Both lists are searched, since the stage the component was registered with is not known
    // here. Going from the end keeps the indices still to be visited valid when an entry is
    // erased.
    for (dynamic_array<ImageFilter>* list : {&filters.opaqueFilters, &filters.filters})
        for (size_t i = list->size(); i-- > 0;)
            if ((*list)[i].component == component)
                list->erase(list->begin() + i);
}

bool Camera::HasImageEffects() const
{
    return m_RenderLoop != nullptr && m_RenderLoop->imageFilters.HasImageFilters();
}

// ---- Image filter lists ----

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    dynamic_array<ImageFilter>& list = filter.kind == kImageFilterOpaque ? opaqueFilters : filters;
    // From the end: after the first entry of a smaller kind, or of the same
    // kind and a component index not above the new one's.
    size_t position = list.size();
    // Keeps the list sorted by kind, then by component index, with equal entries in the order they
    // were added. For one kind with indices 2, 4, 6, a new 4 steps past the 6, stops at the old 4
    // and goes in between them.
    while (position > 0)
    {
        const ImageFilter& existing = list[position - 1];
        if (existing.kind < filter.kind || (existing.kind == filter.kind && existing.componentIndex <= filter.componentIndex))
            break;
        --position;
    }
    list.insert(list.begin() + position, filter);
}

// Takes out the first entry where component and callback both match, looking at the opaque list
// first. Returns false if there is none. Camera::RemoveImageEffect goes by the component alone and
// removes all its entries.
bool ImageFilters::RemoveImageFilter(Object* component, ImageFilter::Callback callback)
{
    for (dynamic_array<ImageFilter>* list : {&opaqueFilters, &filters})
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].component == component && (*list)[i].callback == callback)
            {
                list->erase(list->begin() + i);
                return true;
            }
    return false;
}

namespace
{
Camera* CameraOfBehaviour(MonoBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
}

ScriptingObjectRef ManagedTexture(RenderTexture* texture)
{
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : ScriptingObjectRef();
}

// The callback of a behaviour's effect: "OnRenderImage" with the managed
// textures (null for the back buffer).
void CallBehaviourOnRenderImage(Object* component, RenderTexture* source, RenderTexture* destination)
{
    ScriptingObjectRef managedSource = ManagedTexture(source);
    ScriptingObjectRef managedDestination = ManagedTexture(destination);
    // The cast is valid because RegisterCameraImageEffect, which installs this callback, sets the
    // component to a MonoBehaviour. The two references are held in locals so the managed textures
    // stay referenced during the call.
    static_cast<MonoBehaviour*>(component)->CallOnRenderImage(managedSource.Get(), managedDestination.Get());
}

// Finds the component's place on its game object by comparing addresses. This index orders effects
// of the same kind, so they follow the order of the components. -1 means not found and sorts ahead
// of real indices.
int32_t ComponentIndexOf(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        return -1;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        if (&gameObject->GetComponentAtIndex(i) == &component)
            return static_cast<int32_t>(i);
    return -1;
}
} // namespace

void RegisterCameraImageEffect(MonoBehaviour& behaviour, bool transformsToLDR, int32_t stage)
{
    Camera* camera = CameraOfBehaviour(behaviour);
    // A behaviour on an object without a camera is left out quietly, as it has nothing to filter.
    if (camera == nullptr)
        return;
    ImageFilter filter;
    filter.component = &behaviour;
    filter.callback = &CallBehaviourOnRenderImage;
    filter.transformsToLDR = transformsToLDR;
    filter.kind = stage;
    filter.componentIndex = ComponentIndexOf(behaviour);
    camera->AddImageEffect(filter);
}

void RemoveCameraImageEffect(MonoBehaviour& behaviour)
{
    if (Camera* camera = CameraOfBehaviour(behaviour))
        camera->RemoveImageEffect(&behaviour);
}

// ---- Render state ----

namespace
{
// Notes whether the sheet has the texture and, if so, its ID and dimension. When it is absent the
// two values are left untouched, and RestoreTextureEntry does not use them then.
void SaveTextureEntry(const ShaderPropertySheet& sheet, const FastPropertyName& name, bool& present, int32_t& textureID, int32_t& dimension)
{
    const int32_t offset = sheet.FindTextureProperty(name);
    present = offset >= 0;
    if (!present)
        return;
    const TextureBindingRecord& record = sheet.GetTextureRecordAtOffset(offset);
    textureID = record.textureID;
    dimension = record.dimension;
}

void RestoreTextureEntry(ShaderPropertySheet& sheet, const FastPropertyName& name, bool present, int32_t textureID, int32_t dimension)
{
    // An entry that came into being during the render is not removed but set to texture 0, so the
    // caller's shaders no longer see this camera's depth texture. If it was absent before and
    // still is, nothing is written.
    if (present)
        sheet.SetTextureID(name, textureID, dimension, 0);
    else if (sheet.FindTextureProperty(name) >= 0)
        sheet.SetTextureID(name, 0, 0, 0);
}
} // namespace

// Notes the caller's device state, current camera and the two depth texture entries. Without a
// device the device fields keep their initial values, and Restore skips them under the same check.
void CameraRenderState::Save(ShaderPassContext& passContext)
{
    if (HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        m_Viewport = device.GetViewport();
        m_Scissor = device.GetScissorRect();
        m_ScissorEnabled = device.IsScissorEnabled();
        m_SRGBWrite = device.GetSRGBWrite();
        m_View = device.GetViewMatrix();
        m_World = device.GetWorldMatrix();
        m_Projection = device.GetProjectionMatrix();
    }
    RenderTexture* active = RenderTexture::GetActive(0);
    // Texture and camera are stored as instance IDs, not pointers, because either may be destroyed
    // before Restore looks them up.
    m_ActiveTexture = active != nullptr ? active->GetInstanceID() : kInstanceIDNone;
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        m_CurrentCamera = manager->GetCurrentCameraID();
        m_CurrentStack = manager->GetCurrentCameraStack();
    }
    SaveTextureEntry(passContext.properties, CameraDepthTextureName(), m_DepthTexture.present, m_DepthTexture.textureID,
                     m_DepthTexture.dimension);
    SaveTextureEntry(passContext.properties, CameraDepthNormalsTextureName(), m_DepthNormalsTexture.present,
                     m_DepthNormalsTexture.textureID, m_DepthNormalsTexture.dimension);
}

// Puts back what Save noted, in an order that matters. The camera's set-up runs first, and the
// saved device values and texture entries are written over whatever it changed.
void CameraRenderState::Restore(ShaderPassContext& passContext)
{
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        Camera* camera = PPtr<Camera>::FromInstanceID(m_CurrentCamera).Get();
        manager->SetCurrentCameraAndStack(camera, m_CurrentStack);
        if (camera != nullptr)
            camera->SetupRenderWithCurrentMatrices(passContext, 0);
    }
    if (HasGfxDevice())
    {
        // The target is set before the viewport and scissor, so the saved rectangles have the last
        // word if switching targets changes them.
        RenderTexture::SetActive(PPtr<RenderTexture>::FromInstanceID(m_ActiveTexture).Get());
        GfxDevice& device = GetGfxDevice();
        device.SetSRGBWrite(m_SRGBWrite);
        device.SetViewport(m_Viewport);
        if (m_ScissorEnabled)
            device.SetScissorRect(m_Scissor);
        else
            device.DisableScissor();
        device.SetViewMatrix(m_View);
        device.SetWorldMatrix(m_World);
        device.SetProjectionMatrix(m_Projection);
    }
    RestoreTextureEntry(passContext.properties, CameraDepthTextureName(), m_DepthTexture.present, m_DepthTexture.textureID,
                        m_DepthTexture.dimension);
    RestoreTextureEntry(passContext.properties, CameraDepthNormalsTextureName(), m_DepthNormalsTexture.present,
                        m_DepthNormalsTexture.textureID, m_DepthNormalsTexture.dimension);
}
