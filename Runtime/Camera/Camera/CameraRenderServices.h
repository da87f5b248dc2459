#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Seam.h"

class Camera;
class PerformRenderFunction;
class PerformEyeRenderFunction;
class RenderNodeQueue;
class RenderTexture;
class ShaderPassContext;
struct CameraCommandBufferLists;
struct CameraRenderLoop;
struct CameraStack;
struct CullResults;
struct CullingParameters;
struct LODParameters;
struct ShadowCache;
struct SharedRendererScene;

// What cameras and the render manager call in the culling, render-loop,
// reflection-probe and scriptable-pipeline code, which is not in the engine
// yet. Each entry may be null: the camera then culls and draws nothing,
// nobody watches the stacks, no probe ticks and no pipeline is
// active. The code that builds each part installs its entries
// (InstallRenderManagerHooks installs the culling module's cull results).
//
// Threads: main thread; installed at start-up.
struct CameraRenderServices
{
    // The cull results of one camera render.
    CullResults* (*createCullResults)() = nullptr;
    void (*destroyCullResults)(CullResults* results) = nullptr;
    // Stand-ins for the whole of Camera::Cull and Camera::Render (tests of
    // the render manager's walk); null runs the camera's own code.
    void (*cull)(Camera& camera, CullResults& results, uint32_t options) = nullptr;
    void (*render)(Camera& camera, CullResults& results, uint32_t renderFlags, PerformRenderFunction* renderFunction,
                   void (*afterFlares)()) = nullptr;
    // The stereo render of one camera with the eye render function.
    void (*renderStereo)(Camera& camera, PerformEyeRenderFunction& eyeRender) = nullptr;
    // The render loop code (installed by the forward loop): the frame's
    // context made over the shared scene and dropped again, the loop itself
    // (the default render function's body) and the final image effects
    // with their events. Null: no context, nothing drawn, no effects.
    void (*prepareRenderLoop)(Camera& camera, CameraRenderLoop& loop, SharedRendererScene& scene) = nullptr;
    void (*releaseRenderLoop)(CameraRenderLoop& loop) = nullptr;
    void (*runRenderLoop)(Camera& camera, CameraRenderLoop& loop, int32_t renderingPath, CullResults& results, ShadowCache* shadowCache) = nullptr;
    void (*renderFinalImageEffects)(CameraRenderLoop& loop) = nullptr;
    // A plain copy of one texture into another through the default blit
    // material (installed with the image effects); the previous target's
    // content of another format reaches the stack's intermediate texture
    // through it. Null: that content is not copied.
    void (*blitTexture)(RenderTexture* source, RenderTexture* destination) = nullptr;
    // The same copy into mip 0 of one face of a cube render texture (a
    // camera's cube render). Null: the face is not filled.
    void (*blitTextureIntoCubeFace)(RenderTexture* source, RenderTexture* destination, int face) = nullptr;

    // Observers of the walk's stacks, after the published state is set up
    // (first stack of the walk or not) and before its temporaries go back.
    void (*setUpStack)(CameraStack& stack, bool first) = nullptr;
    void (*endStack)(CameraStack& stack) = nullptr;

    // The reflection probes' per-frame update.
    void (*tickRealtimeProbes)() = nullptr;
    // The light-probe proxy volumes' refresh before a camera renders.
    void (*updateLightProbeProxyVolumes)() = nullptr;

    // The scriptable render pipeline: active, and its render of a camera list.
    bool (*isScriptableRenderPipelineActive)() = nullptr;
    void (*renderWithScriptableRenderPipeline)(Camera* const* cameras, int count) = nullptr;

    // What goes with a camera's destruction: its command buffers and its
    // cross-fade entry of the LOD groups.
    void (*removeCommandBuffers)(Camera& camera) = nullptr;
    void (*removeLODCrossFade)(InstanceID camera) = nullptr;
};

VELTO_SEAM(CameraRenderServices, GetCameraRenderServices, "")

// Depth textures, the omni-directional stereo world texture and stereo
// rendering (null: no depth textures, no stereo set-up, the temporary
// textures' stereo mode unchanged, single-pass stereo mode 0).
struct CameraDepthStereoServices
{
    void (*renderDepthTextures)(Camera& camera, CullResults& results, ShaderPassContext& passContext) = nullptr;
    void (*renderODSWorldTexture)(Camera& camera, CullResults& results, ShaderPassContext& passContext) = nullptr;
    // scaled: the eye viewports are divided by the device's render scale
    // (the depth texture's set-up).
    void (*setupStereo)(Camera& camera, ShaderPassContext& passContext, uint32_t renderFlags, bool scaled) = nullptr;
    // renderFlags: the flags the set-up was given.
    void (*endStereo)(Camera& camera, ShaderPassContext& passContext, uint32_t renderFlags) = nullptr;
    // The camera's single-pass stereo mode (0 none, 1 double-wide, 2
    // instancing, 3 multiview).
    int32_t (*singlePassStereoMode)(Camera& camera) = nullptr;
    // The render-buffer manager's stereo mode: 0 none, 1 multi-pass, 2
    // single-pass.
    void (*setBufferStereoMode)(int32_t mode) = nullptr;
};
VELTO_SEAM(CameraDepthStereoServices, GetCameraDepthStereoServices, "")

// Flares (null: the camera has no flare layer).
struct CameraFlareServices
{
    bool (*hasEnabledFlareLayer)(Camera& camera) = nullptr;
    void (*renderFlares)(Camera& camera, const Matrix4x4f& worldToCamera) = nullptr;
};
VELTO_SEAM(CameraFlareServices, GetCameraFlareServices, "VeltoLensFlare")

// The legacy GUI layer (null: the camera has none).
struct CameraGUILayerServices
{
    bool (*hasEnabledGUILayer)(Camera& camera) = nullptr;
    void (*renderGUILayer)(Camera& camera, uint32_t cullingMask, const Rectf& pixelRect) = nullptr;
};
VELTO_SEAM(CameraGUILayerServices, GetCameraGUILayerServices, "VeltoGUILayer")

// The camera's 25 command-buffer lists (null: every list is empty).
struct CameraCommandBufferServices
{
    void (*executeEvent)(Camera& camera, int32_t event, ShaderPassContext& passContext, RenderNodeQueue& queue) = nullptr;
    // Any buffer of any list has its flag bit 0 set.
    bool (*anyFlagged)(Camera& camera) = nullptr;
    // At least one buffer is attached to any list.
    bool (*anyAttached)(Camera& camera) = nullptr;
    // Frees a camera's lists (Camera::GetCommandBufferLists) when it goes.
    void (*destroyLists)(CameraCommandBufferLists* lists) = nullptr;
};
VELTO_SEAM(CameraCommandBufferServices, GetCameraCommandBufferServices, "VeltoCommandBuffer")

// The billboard renderers' values for one camera: their face-camera-position
// keyword and the billboard vectors, from the camera's view matrix and
// position (null: no billboard renderers, nothing set).
struct CameraBillboardServices
{
    void (*setBillboardCameraParams)(ShaderPassContext& passContext, bool faceCameraPosition, const Matrix4x4f& worldToCamera,
                                     const Vector3f& position) = nullptr;
};
VELTO_SEAM(CameraBillboardServices, GetCameraBillboardServices, "VeltoBillboard")

// The culling groups a camera cull evaluates (null: no group exists). The
// reflection-probe anchors are brought up to date through the node
// preparation's services (PrepareRenderNodesServices).
struct CameraCullingGroupServices
{
    void (*evaluateCullingGroups)(const CullingParameters& parameters, InstanceID camera, CullResults& results) = nullptr;
};
VELTO_SEAM(CameraCullingGroupServices, GetCameraCullingGroupServices, "VeltoCullingGroup")

// The LOD groups' levels for a camera's cull, at the current time: the
// results' LOD data and the culling parameters' LOD tables (null: no LOD
// groups, every node in a group is culled by its empty table).
struct CameraLODServices
{
    void (*calculateCameraLODs)(InstanceID camera, const LODParameters& lod, CullResults& results) = nullptr;
};
VELTO_SEAM(CameraLODServices, GetCameraLODServices, "VeltoLOD")

// The occlusion query of a cull whose results use occlusion, as jobs into
// the results' occlusion fence: one job when the job queue has fewer than 3
// workers or singleJob is set, else six. Job 0 queries with a new object the
// results keep, each further job with its own; when any job answers
// non-zero the cull goes on without occlusion, else the objects are combined
// into the results' visibility; the further jobs' objects are released.
// Nothing without an occlusion module or without occlusion in use.
void ScheduleCameraOcclusionQuery(CullResults& results, bool singleJob);
