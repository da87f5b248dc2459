#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceIDMap.h"

class Camera;
class PerformRenderFunction;
class PerformEyeRenderFunction;
struct CameraRenderLoopState;
struct CameraStack;
struct CullResults;
struct ShadowCache;

// What cameras and the render manager call in the culling, render-loop,
// camera-stack, reflection-probe and scriptable-pipeline code, which is not
// in the engine yet. Each entry may be null: the camera then culls and draws
// nothing, stacks do no work of their own, no probe ticks and no pipeline is
// active. The code that builds each part installs its entries
// (InstallRenderManagerHooks installs the culling module's cull results).
//
// Threads: main thread; installed at start-up.
struct CameraRenderHooks
{
    // The cull results of one camera render.
    CullResults* (*createCullResults)() = nullptr;
    void (*destroyCullResults)(CullResults* results) = nullptr;
    // The bodies of Camera::Cull and Camera::Render.
    void (*cull)(Camera& camera, CullResults& results, uint32_t options) = nullptr;
    void (*render)(Camera& camera, CullResults& results, uint32_t renderFlags, PerformRenderFunction* renderFunction,
                   void (*afterFlares)()) = nullptr;
    // The stereo render of one camera with the eye render function.
    void (*renderStereo)(Camera& camera, PerformEyeRenderFunction& eyeRender) = nullptr;
    // The camera's render loop (the default render function's body).
    void (*runRenderLoop)(Camera& camera, CameraRenderLoopState& loop, uint32_t renderFlags, CullResults& results,
                          ShadowCache* shadowCache) = nullptr;

    // Camera stacks: set-up (first stack of the walk or not), the end of a
    // stack (the XR end-of-stack work, then its temporary textures).
    void (*setUpStack)(CameraStack& stack, bool first) = nullptr;
    void (*endStack)(CameraStack& stack) = nullptr;

    // The reflection probes' per-frame update.
    void (*tickRealtimeProbes)() = nullptr;

    // The scriptable render pipeline: active, and its render of a camera list.
    bool (*isScriptableRenderPipelineActive)() = nullptr;
    void (*renderWithScriptableRenderPipeline)(Camera* const* cameras, int count) = nullptr;

    // What goes with a camera's destruction: its command buffers and its
    // cross-fade entry of the LOD groups.
    void (*removeCommandBuffers)(Camera& camera) = nullptr;
    void (*removeLODCrossFade)(InstanceID camera) = nullptr;
};

CameraRenderHooks& GetCameraRenderHooks();
