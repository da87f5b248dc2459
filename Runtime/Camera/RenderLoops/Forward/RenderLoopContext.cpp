/*
 * Takes one camera from its culled nodes to its drawn transparent objects. A reference-counted
 * context is created for the camera's loop; DoRenderLoop fills it with camera data, splits the
 * scene's nodes into an opaque and a transparent list, then draws opaque objects, sky, motion
 * vectors, halos, opaque image effects and transparent objects in that order. Steps owned by the
 * camera or by other passes are reached through tables of function pointers, and the loop skips a
 * step whose entry is null. The installers at the end fill those tables, so they have to run
 * before the first camera renders. Without a context the loop does nothing.
 */
#include "Runtime/Camera/RenderLoops/Forward/MotionVectorPass.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"

#include <cmath>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
constexpr int32_t kKeywordStereoCubemapRender = 31;
// A two-bit field at bits 6 and 7. Both bits must be set to match, so the test compares with the
// whole mask: 0xC0 matches, 0x40 alone does not.
constexpr uint32_t kRendererShadowsOnly = 3u << 6;
// Command-buffer events of the camera.
constexpr int32_t kEventBeforeImageEffectsOpaque = 12;
constexpr int32_t kEventAfterImageEffectsOpaque = 13;
constexpr int32_t kEventBeforeSkybox = 14;
constexpr int32_t kEventAfterSkybox = 15;
constexpr uint32_t kRenderSetupFlagsAfterPass = 4;
constexpr uint32_t kRenderSetupFlagsKeepTargets = 32;

// Indexed directly by rendering path. Only the two deferred paths are ever written or read; the
// other slots stay null.
DeferredRenderLoopFunction s_DeferredLoops[4] = {};

// The table is read at each call, and with no function installed the event is dropped silently.
void InvokeEvent(Camera& camera, int32_t event, RenderNodeQueue& queue)
{
    if (GetRenderLoopCameraSteps().invokeCommandBuffers != nullptr)
        GetRenderLoopCameraSteps().invokeCommandBuffers(camera, event, queue);
}

void RerunRenderSetup(Camera& camera, uint32_t flags)
{
    if (GetRenderLoopCameraSteps().renderSetup != nullptr)
        GetRenderLoopCameraSteps().renderSetup(camera, flags);
}

// A node keeps either one word for all its material slots or, when the list flag is set, a list
// with one sheet per slot. A missing list or a slot past the material count gives 0.
uint32_t NodeSheetWord(const RenderNode& node, int32_t slot)
{
    if ((node.propertySheetInfo & kRenderNodePropertySheetList) == 0)
        return node.propertySheetInfo;
    if (node.propertySheets == nullptr || slot >= node.materialCount)
        return 0;
    return static_cast<const RenderNodePropertySheet*>(node.propertySheets)[slot].hash;
}

// Material slots beyond the batch's sub-meshes reuse the last one. With first sub-mesh 4 and count
// 2, slots 0, 1 and 2 give 4, 5 and 5. A count of 0 means no clamping, so slot 2 would give 6.
uint16_t ClampSubMeshIndex(const RenderNode& node, int32_t slot)
{
    const int32_t count = node.staticBatchSubMeshCount;
    const int32_t index = count > 0 && slot >= count ? node.staticBatchFirstSubMesh + count - 1 : node.staticBatchFirstSubMesh + slot;
    return static_cast<uint16_t>(index);
}

// Restores the device's wireframe state on every way out of a render.
class WireframeOffScope
{
public:
    explicit WireframeOffScope(GfxDevice* device) : m_Device(device)
    {
        if (m_Device != nullptr)
        {
            // The state has to be read before it is switched off, or the destructor would put back
            // false.
            m_Saved = m_Device->GetWireframe();
            m_Device->SetWireframe(false);
        }
    }
    ~WireframeOffScope()
    {
        if (m_Device != nullptr)
            m_Device->SetWireframe(m_Saved);
    }
    // A copy would restore the saved state a second time, at the end of its own life.
    WireframeOffScope(const WireframeOffScope&) = delete;
    WireframeOffScope& operator=(const WireframeOffScope&) = delete;

private:
    // Not owned. Null turns both the constructor and the destructor into no-ops.
    GfxDevice* m_Device;
    bool m_Saved = false;
};
} // namespace

// Paths other than the two deferred ones are ignored, which also keeps the index inside the array.
// Registering again replaces the function, and registering null sends that path back to the
// forward loop.
void RegisterDeferredRenderLoop(int32_t renderingPath, DeferredRenderLoopFunction function)
{
    if (renderingPath == kRenderingPathDeferredLighting || renderingPath == kRenderingPathDeferredShading)
        s_DeferredLoops[renderingPath] = function;
}

// Null is the answer for a forward path as well as for a deferred path nobody registered;
// DoRenderLoop then draws the opaque list forward.
DeferredRenderLoopFunction GetDeferredRenderLoop(int32_t renderingPath)
{
    if (renderingPath == kRenderingPathDeferredLighting || renderingPath == kRenderingPathDeferredShading)
        return s_DeferredLoops[renderingPath];
    return nullptr;
}

ShaderPassContext& GetSharedShaderPassContext()
{
    return GetDefaultPassContext();
}

namespace
{
void ForwardPrepareRenderLoop(Camera& camera, CameraRenderLoop& loop, SharedRendererScene& scene)
{
    // Creating a context overwrites the loop's pointer, so the old reference is given up first.
    // This also leaves the pointer null if the allocation then fails, and the loop's functions
    // return early on null.
    ReleaseRenderLoopContext(loop);
    CreateRenderLoopContext(camera, scene, loop);
}

void ForwardRunRenderLoop(Camera&, CameraRenderLoop& loop, int32_t renderingPath, CullResults& results, ShadowCache* shadowCache)
{
    DoRenderLoop(loop, renderingPath, results, shadowCache);
}

void ForwardFinalImageEffects(CameraRenderLoop& loop)
{
    RenderOpaqueImageEffectsWithEvents(loop, false);
}

void CameraStepClear(Camera& camera)
{
    camera.Clear(false);
}

void CameraStepClearColor(Camera& camera)
{
    camera.Clear(true);
}

void CameraStepRenderSetup(Camera& camera, uint32_t flags)
{
    camera.SetupRenderWithCurrentMatrices(GetDefaultPassContext(), flags);
}

void CameraStepEvent(Camera& camera, int32_t event, RenderNodeQueue& queue)
{
    camera.FireCameraEvent(event, GetDefaultPassContext(), queue);
}

// Asked before the sky events are fired, so a camera without a sky material gets neither the
// events nor the sky.
bool CameraStepHasSky(Camera& camera)
{
    return camera.GetSkyboxMaterial() != nullptr;
}

// The loop fires the events around the sky itself.
void CameraStepDrawSky(Camera& camera)
{
    RenderSkybox(camera.GetSkyboxMaterial(), camera);
}
} // namespace

// Fills the tables of both directions: the services through which the camera prepares, runs and
// releases its loop, and the steps through which the loop calls back into the camera.
void InstallForwardRenderLoopHooks()
{
    CameraRenderServices& hooks = GetCameraRenderServices();
    hooks.prepareRenderLoop = &ForwardPrepareRenderLoop;
    hooks.releaseRenderLoop = &ReleaseRenderLoopContext;
    hooks.runRenderLoop = &ForwardRunRenderLoop;
    hooks.renderFinalImageEffects = &ForwardFinalImageEffects;
    RenderLoopCameraSteps& steps = GetRenderLoopCameraSteps();
    steps.clear = &CameraStepClear;
    steps.clearColor = &CameraStepClearColor;
    steps.renderSetup = &CameraStepRenderSetup;
    steps.invokeCommandBuffers = &CameraStepEvent;
    steps.hasSkyMaterial = &CameraStepHasSky;
    steps.drawSky = &CameraStepDrawSky;
    InstallForwardShadowServices();
    InstallForwardDepthPassServices();
}

// The non-jittered matrices start as copies of the ordinary projections with their flag at 0, so a
// reader that checks the flag gets the plain projection until something sets it.
void CopyCullingCameraData(Camera& camera, RenderLoopCameraData& data)
{
    data.worldToCamera = camera.GetWorldToCameraMatrix();
    data.projection = camera.GetProjectionMatrix();
    data.nonJitteredProjection = data.projection;
    data.hasNonJitteredProjection = 0;
    // The eye matrices are written for stereo cameras only; otherwise the arrays keep what they
    // held.
    if (camera.GetStereoEnabled())
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            data.stereoView[eye] = camera.GetStereoViewMatrix(eye);
            data.stereoProjection[eye] = camera.GetStereoProjectionMatrix(eye);
            data.stereoNonJitteredProjection[eye] = data.stereoProjection[eye];
        }
    }
    data.nearClip = camera.GetNear();
    data.farClip = camera.GetFar();
    data.shadowDistance = GetCurrentShadowDistance();
    data.orthographic = camera.GetOrthographic() ? 1 : 0;
}

// Returns the number of the first difference found, or 0 when the keys match. The order of the
// tests decides which one is reported: keys that differ in both material and lightmap pair give 3,
// not 14.
int32_t ComparePassStateKeys(const PassStateKey& key, const PassStateKey& last)
{
    if (key.materialData != last.materialData)
        return 3;
    if (key.pass != last.pass)
        return 4;
    // XOR leaves just the flags that changed, so the tests below ask whether a flag differs, not
    // whether it is set.
    const uint32_t flags = key.flags ^ last.flags;
    if ((flags & kPassStateOddNegativeScale) != 0)
        return 5;
    if ((flags & kPassStateReceiveShadows) != 0)
        return 6;
    if (flags != 0)
        return 1;
    if (key.lightmapPair != last.lightmapPair)
        return 14;
    return 0;
}

// The stencil reference counts only when everything else matches. A change in its low four bits
// gives 8, a change confined to the higher bits gives 1: 0x12 against 0x13 gives 8, 0x10 against
// 0x20 gives 1.
int32_t ComparePassStateKeysWithStencil(const PassStateKey& key, const PassStateKey& last)
{
    const int32_t reason = ComparePassStateKeys(key, last);
    if (reason != 0)
        return reason;
    const uint32_t stencil = key.stencilRef ^ last.stencilRef;
    if (stencil == 0)
        return 0;
    return (stencil & 0xFu) != 0 ? 8 : 1;
}

// The node pointer is taken from the queue's array here and not refreshed, so that array must not
// be reallocated while the context is in use. The added reference keeps the scene alive until the
// destructor.
RenderLoopContext::RenderLoopContext(MemLabelId label, Camera& camera_, SharedRendererScene& scene)
    : memoryLabel(label), camera(&camera_), sceneData(&scene), nodeQueue(&scene.nodeQueue), nodes(scene.nodeQueue.GetNodes().data()),
      owner(nullptr)
{
    scene.AddRef();
}

RenderLoopContext::~RenderLoopContext()
{
    if (sceneData != nullptr)
        sceneData->Release();
}

void RenderLoopContext::Release()
{
    // fetch_sub returns the count before the decrement, so exactly one caller sees 1 and destroys
    // the context. The acquire-release order makes the other holders' writes visible to that
    // caller first.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The label is a member of the object, so it is copied out before the destructor runs.
    const MemLabelId label = memoryLabel;
    this->~RenderLoopContext();
    VELTO_FREE(label, this);
}

// Returns null when the allocation fails and then leaves the owner untouched. The label given to
// the constructor must be the one used for the allocation, because Release frees with it.
RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererScene& scene, CameraRenderLoop& owner)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RenderLoopContext), alignof(RenderLoopContext));
    if (memory == nullptr)
        return nullptr;
    RenderLoopContext* context = new (memory) RenderLoopContext(kMemTempJobAlloc, camera, scene);
    context->owner = &owner;
    context->targetMode = 0;
    owner.context = context;
    return context;
}

// Gives up the loop's own reference only; another holder can keep the context alive after this. A
// loop without a context is fine.
void ReleaseRenderLoopContext(CameraRenderLoop& loop)
{
    RenderLoopContext* context = loop.context;
    loop.context = nullptr;
    if (context != nullptr)
        context->Release();
}

void SetupRenderLoopCameraData(RenderLoopContext& context, bool replacementShader)
{
    Camera& camera = *context.camera;
    context.worldToCamera = camera.GetWorldToCameraMatrix();
    context.cameraPosition = camera.GetPosition();
    context.cameraPixelRect = camera.GetPixelRect(true);
    context.sortMode = camera.GetTransparencySortMode();
    context.sortAxis = camera.GetTransparencySortAxis();
    // Mode 0 leaves the choice to the projection: 2 for an orthographic camera, 1 for a
    // perspective one. The distance calculation has no case for 0, so it must be resolved here.
    if (context.sortMode == 0)
        context.sortMode = camera.GetOrthographic() ? 2 : 1;
    context.replacement = replacementShader ? 1 : 0;
}

// In every mode a positive sorting offset lowers the distance value. An unknown mode leaves the
// distance as the caller set it, while the view-space z is written regardless.
void CalculateObjectSortDistance(const RenderLoopContext& context, const Vector3f& center, float sortingOffset, float& distance, float& viewZ)
{
    const Matrix4x4f& m = context.worldToCamera;
    viewZ = m.Get(2, 0) * center.x + m.Get(2, 1) * center.y + m.Get(2, 2) * center.z + m.Get(2, 3);
    switch (context.sortMode)
    {
    case 1:
    {
        const Vector3f d = center - context.cameraPosition;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        // Without an offset the squared distance orders objects just as well, which saves the
        // square root: 3 units away gives -9, 2 units away gives -4.
        if (sortingOffset == 0.0f)
            distance = -d2;
        else
        {
            // The offset is in units of distance, so it has to be added before squaring. The sign
            // is then carried by hand to keep the order: at 3 units, an offset of 1 gives -16,
            // while an offset of -5 gives h = -2 and a result of +4, above any object with
            // positive h.
            const float h = std::sqrt(d2) + sortingOffset;
            distance = h >= 0.0f ? -(h * h) : h * h;
        }
        break;
    }
    case 2:
        distance = viewZ - sortingOffset;
        break;
    case 3:
        distance = -(center.x * context.sortAxis.x + center.y * context.sortAxis.y + center.z * context.sortAxis.z + sortingOffset);
        break;
    default:
        break;
    }
}

// Adds one object per material slot, so a node with three materials gives up to three, all with
// the same distance. The lists are appended to, not cleared: a second call on the same context
// would add the objects again.
void BuildRenderObjectLists(RenderLoopContext& context, Shader* replacement, int32_t replacementTag)
{
    const dynamic_array<RenderNode>& nodes = context.nodeQueue->GetNodes();
    const dynamic_array<SortingGroupRecord>& groups = context.sceneData->sortingGroups;
    // A positive prepared count limits the walk to the first nodes; otherwise the whole array is
    // used. The loop also checks the array's size, so a larger count cannot read past its end.
    const size_t count = context.nodeQueue->preparedCount > 0 ? static_cast<size_t>(context.nodeQueue->preparedCount) : nodes.size();
    for (size_t i = 0; i < count && i < nodes.size(); ++i)
    {
        const RenderNode& node = nodes[i];
        if ((node.rendererFlags & kRendererShadowsOnly) == kRendererShadowsOnly)
            continue;
        Vector3f center = node.worldBounds.GetCenter();
        uint32_t sortingKey = node.sortingKey;
        // The group's index sits above the low 12 bits: 0x3005 means group 3. Members take the
        // group's centre and key, so they sort together apart from their own offsets. An index out
        // of range falls back to the node's values.
        const uint32_t group = node.sortingGroup >> 12;
        if (group != kNoSortingGroup && group < groups.size())
        {
            center = groups[group].bounds.GetCenter();
            sortingKey = groups[group].sortingKey;
        }
        float distance = 0.0f;
        float viewZ = 0.0f;
        CalculateObjectSortDistance(context, center, node.sortingOffset, distance, viewZ);
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            const RenderNodeMaterial& material = node.materials[slot];
            const SharedMaterialData* data = material.sharedMaterialData;
            Shader* shader = data != nullptr ? data->shader : nullptr;
            int32_t subShader = -1;
            int32_t queue = material.customRenderQueue;
            if (replacement != nullptr)
            {
                if (shader == nullptr)
                    continue;
                // With a replacement shader, a slot is drawn only if its own shader finds a
                // matching sub-shader in the replacement; the others are left out of both lists.
                subShader = FindReplacementSubShader(shader, replacement, replacementTag, data->tagOverrides);
                if (subShader < 0)
                    continue;
                // A custom queue on the material wins even under replacement; only a negative one
                // is looked up.
                if (queue < 0)
                    queue = replacement->GetParsedShader()->GetSubShaderRenderQueue(subShader);
                shader = replacement;
            }
            else if (queue < 0)
                queue = shader != nullptr && shader->GetParsedShader() != nullptr ? shader->GetParsedShader()->GetRenderQueue() : 2000;
            RenderObjectData object;
            object.shader = shader;
            // Drops the lowest bit and keeps the next 20, so a sheet word of 0x7 becomes 3.
            object.sortWord = (NodeSheetWord(node, slot) >> 1) & 0xFFFFFu;
            // An index into the node array, not a pointer, so it is valid only as long as the
            // array keeps its order.
            object.nodeIndex = static_cast<uint32_t>(i);
            object.queue = static_cast<int16_t>(queue);
            object.subMeshIndex = ClampSubMeshIndex(node, slot);
            object.subShaderIndex = static_cast<int16_t>(subShader);
            object.rendererPriority = node.rendererPriority;
            // Bit 0 is left clear for the flag: slot 3 is stored as 6.
            object.slotAndFlag = static_cast<uint16_t>(slot << 1);
            object.distance = distance;
            object.depth = -viewZ;
            object.batchWord = 0;
            object.sortingKey = sortingKey;
            object.sortingGroupWord = node.sortingGroup;
            (queue <= kLastOpaqueQueue ? context.opaqueObjects : context.transparentObjects).push_back(object);
        }
    }
}

// Draws what a deferred loop left over. Only the deferred shading path fetches the settings, so
// only there is fog switched off for the forward draw and then put back to its earlier value.
void RenderLeftoversForward(int32_t renderingPath, RenderLoopContext& context, CullResults& results, bool separateDepthHolder, void* depthHolder,
                            void* depthNormals, dynamic_array<RenderObjectData>& leftovers)
{
    if (leftovers.empty())
        return;
    RenderSettings* settings = renderingPath == kRenderingPathDeferredShading ? GetRenderSettings() : nullptr;
    const bool fog = settings != nullptr && settings->GetUseFog();
    if (settings != nullptr)
        settings->SetUseFog(false);
    DoForwardShaderRenderLoop(context, leftovers, results, true, true, false, 128);
    // Depth is skipped for leftovers, so this can only add them to the depth-normals texture.
    RenderLateDepthTextures(context, depthHolder, depthNormals, leftovers, separateDepthHolder, true, true, &GetSharedShaderPassContext().properties);
    if (settings != nullptr)
        settings->SetUseFog(fog);
}

// Does nothing without a depth holder, even when only depth-normals are wanted. The camera's
// set-up is run again after each pass that was drawn, so later drawing does not depend on the
// state the pass left.
void RenderLateDepthTextures(RenderLoopContext& context, void* depthHolder, void* depthNormals, dynamic_array<RenderObjectData>& objects,
                             bool separateDepthHolder, bool skipDepth, bool forLeftovers, const void*)
{
    if (depthHolder == nullptr || objects.empty())
        return;
    Camera& camera = *context.camera;
    // Gives 4 for leftovers and 4 | 32 = 36 otherwise.
    const uint32_t setupFlags = kRenderSetupFlagsAfterPass | (forLeftovers ? 0u : kRenderSetupFlagsKeepTargets);
    const bool supportsDepth = GetRenderLoopPassServices().supportsDepthTextures != nullptr && GetRenderLoopPassServices().supportsDepthTextures();
    // Bit 0 of the mode asks for depth and bit 1, tested further down, for depth-normals; a mode
    // of 3 asks for both.
    if (!skipDepth && supportsDepth && (camera.GetDepthTextureMode() & 1u) != 0 && GetRenderLoopPassServices().renderDepthPass != nullptr)
    {
        GetRenderLoopPassServices().renderDepthPass(context, objects, depthHolder, separateDepthHolder);
        RerunRenderSetup(camera, setupFlags);
    }
    GraphicsSettings* graphics = GetGraphicsSettings();
    if (depthNormals != nullptr && (camera.GetDepthTextureMode() & 2u) != 0 && graphics != nullptr && GetRenderLoopPassServices().renderDepthNormalsPass != nullptr)
    {
        GetRenderLoopPassServices().renderDepthNormalsPass(context, objects, depthNormals);
        RerunRenderSetup(camera, setupFlags);
    }
}

// The flag picks the pair of events fired around the effects, and is passed on to the effects
// themselves.
void RenderOpaqueImageEffectsWithEvents(CameraRenderLoop& loop, bool opaque)
{
    RenderLoopContext* context = loop.context;
    if (context == nullptr)
        return;
    Camera& camera = *context->camera;
    ShaderPassContext& shared = GetSharedShaderPassContext();
    // The keyword is off for the events as well as the effects, and is switched on again at the
    // end only if it was on before.
    const bool stereoCubemap = shared.keywords.IsEnabled(kKeywordStereoCubemapRender);
    shared.keywords.Disable(kKeywordStereoCubemapRender);
    RenderNodeQueue queue(kMemTempJobAlloc);
    InvokeEvent(camera, opaque ? kEventBeforeImageEffectsOpaque : 18, queue);
    // The effects return the target that now holds the image. It becomes the camera's current one
    // before the set-up and the second event run.
    if (GetRenderLoopPassServices().renderImageEffects != nullptr)
        camera.SetCurrentTargetTexture(GetRenderLoopPassServices().renderImageEffects(camera, opaque));
    RerunRenderSetup(camera, kRenderSetupFlagsAfterPass);
    InvokeEvent(camera, opaque ? kEventAfterImageEffectsOpaque : 19, queue);
    if (stereoCubemap)
        shared.keywords.Enable(kKeywordStereoCubemapRender);
}

void RenderCameraHalos(CullResults& results, Camera&, const RenderLoopContext& context)
{
    if (GetRenderLoopPassServices().hasHalosFor == nullptr || !GetRenderLoopPassServices().hasHalosFor(results) || GetRenderLoopPassServices().renderHalos == nullptr)
        return;
    GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    if (device != nullptr && device->GetSinglePassStereo() != 0)
    {
        // Halos are drawn once per eye here, with masks 1 and 2 and that eye's view matrix. The
        // device's mask is put back because later draws use it too.
        const int32_t saved = device->GetStereoEyeMask();
        for (int eye = 0; eye < 2; ++eye)
        {
            device->SetStereoEyeMask(1 << eye);
            GetRenderLoopPassServices().renderHalos(results, context.cameraData.stereoView[eye]);
        }
        device->SetStereoEyeMask(saved);
        return;
    }
    GetRenderLoopPassServices().renderHalos(results, context.worldToCamera);
}

// In single-pass stereo the eye matrices are chosen by the argument alone. Otherwise the
// non-jittered projection is used only if its flag is set, so asking for no jitter can still load
// the plain projection.
void LoadCameraMatricesToDevice(const RenderLoopContext& context, bool jittered)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const RenderLoopCameraData& data = context.cameraData;
    if (device.GetSinglePassStereo() != 0)
    {
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, kStereoMatrixProjection,
                                   jittered ? data.stereoProjection[eye] : data.stereoNonJitteredProjection[eye]);
            device.SetStereoMatrix(eye, kStereoMatrixView, data.stereoView[eye]);
        }
        return;
    }
    device.SetProjectionMatrix(jittered || data.hasNonJitteredProjection == 0 ? data.projection : data.nonJitteredProjection);
    device.SetViewMatrix(context.worldToCamera);
}

void DoRenderLoop(CameraRenderLoop& loop, int32_t renderingPath, CullResults& results, ShadowCache* shadowCache)
{
    RenderLoopContext* context = loop.context;
    if (context == nullptr)
        return;
    Camera& camera = *context->camera;
    CopyCullingCameraData(camera, context->cameraData);
    context->shadowCache = shadowCache;
    context->rendererTypeUpdates = GetRendererTypeUpdates().GetContextValue();
    WireframeOffScope wireframe(HasGfxDevice() ? &GetGfxDevice() : nullptr);

    PPtr<Shader> replacementShader;
    replacementShader.SetInstanceID(results.replacementShader);
    Shader* replacement = replacementShader.Get();
    // Must come before the lists are built: the sort distances use the view matrix, camera
    // position and sort mode stored here.
    SetupRenderLoopCameraData(*context, replacement != nullptr);
    BuildRenderObjectLists(*context, replacement, results.replacementTag);

    // Keeps its defaults on the forward path. It lives outside the branch because the transparent
    // objects' late depth textures need it again at the end.
    DeferredLoopResult deferred;
    DeferredRenderLoopFunction deferredLoop = GetDeferredRenderLoop(renderingPath);
    if (deferredLoop != nullptr)
    {
        // Whatever the deferred function puts in this list is drawn forward right after it, before
        // the sky.
        dynamic_array<RenderObjectData> leftovers(renderingPath == kRenderingPathDeferredShading ? kMemTempJobAlloc : kMemTempAlloc);
        deferred = deferredLoop(*context, context->opaqueObjects, leftovers, results);
        RenderLeftoversForward(renderingPath, *context, results, deferred.separateDepthHolder, deferred.depthHolder, deferred.depthNormals,
                               leftovers);
    }
    else
        DoForwardShaderRenderLoop(*context, context->opaqueObjects, results, true, false, true, 0);

    if (camera.GetClearFlags() == kCameraClearSkybox && GetRenderLoopCameraSteps().hasSkyMaterial != nullptr && GetRenderLoopCameraSteps().hasSkyMaterial(camera))
    {
        RenderNodeQueue queue(kMemTempJobAlloc);
        InvokeEvent(camera, kEventBeforeSkybox, queue);
        if (GetRenderLoopCameraSteps().drawSky != nullptr)
            GetRenderLoopCameraSteps().drawSky(camera);
        InvokeEvent(camera, kEventAfterSkybox, queue);
    }
    // Comes before the opaque image effects, so the motion vector texture is ready when they run.
    if (GetRenderLoopPassServices().renderCameraMotionVectors != nullptr)
        GetRenderLoopPassServices().renderCameraMotionVectors(*context, results);
    RenderCameraHalos(results, camera, *context);

    GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    // 0 when the camera does not render to a stereo target, 2 for single-pass stereo and 1 for
    // other stereo. The mode is set only around the opaque image effects and goes back to 0 after
    // them.
    const int32_t stereoMode = !camera.IsRenderingStereoTarget() ? 0 : (device != nullptr && device->GetSinglePassStereo() != 0 ? 2 : 1);
    if (GetRenderLoopPassServices().setBufferStereoMode != nullptr)
        GetRenderLoopPassServices().setBufferStereoMode(stereoMode);
    RenderOpaqueImageEffectsWithEvents(loop, true);
    if (GetRenderLoopPassServices().setBufferStereoMode != nullptr)
        GetRenderLoopPassServices().setBufferStereoMode(0);

    // The camera keeps no jitter flag for transparent objects: they use the
    // matrices without jitter.
    LoadCameraMatricesToDevice(*context, false);
    DoForwardShaderRenderLoop(*context, context->transparentObjects, results, false, false, false, 0);
    RenderLateDepthTextures(*context, deferred.depthHolder, deferred.depthNormals, context->transparentObjects, deferred.separateDepthHolder, false,
                            false, &GetSharedShaderPassContext().properties);
    // Puts the jittered matrices back, so the device does not leave the loop with those loaded for
    // the transparent objects.
    LoadCameraMatricesToDevice(*context, true);
}

// Both installers are needed: without the second, the motion vector entry stays empty and
// DoRenderLoop passes over that step.
void RegisterForwardRenderLoopModule(ModuleRegistration& registration)
{
    registration.FillSeamAtPlayerStart(&InstallForwardRenderLoopHooks);
    registration.FillSeamAtPlayerStart(&InstallMotionVectorPassServices);
}
