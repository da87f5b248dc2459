#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Misc/ModuleRegistration.h"

class RenderTexture;

// What the render loops call in code that lands with other modules. Every
// entry may be null; the loops then do what the comment says.
//
// Threads: installed at start-up; called on the main thread.

// The camera's own steps.
struct RenderLoopCameraSteps
{
    // Clears the camera's target (null: nothing is cleared).
    void (*clear)(Camera& camera) = nullptr;
    // Clears only the colour of the camera's target, by its clear flags
    // (null: nothing is cleared).
    void (*clearColor)(Camera& camera) = nullptr;
    // Re-runs the camera's render set-up with the flags (null: nothing).
    void (*renderSetup)(Camera& camera, uint32_t flags) = nullptr;
    // The camera's command buffers and callbacks of one event (null: none).
    void (*invokeCommandBuffers)(Camera& camera, int32_t event, RenderNodeQueue& queue) = nullptr;
    // The sky: whether the camera has a sky material, and its drawing (null:
    // no sky).
    bool (*hasSkyMaterial)(Camera& camera) = nullptr;
    void (*drawSky)(Camera& camera) = nullptr;
};
VELTO_SEAM(RenderLoopCameraSteps, GetRenderLoopCameraSteps, "")

// Fills the camera's render-loop hooks (context, loop, final image effects)
// and the camera steps above with the camera's own clear, set-up, events and
// sky; start-up calls it once.
void InstallForwardRenderLoopHooks();

// The module's start-up parts (its descriptor's STARTUP): it fills the render-
// loop hooks (InstallForwardRenderLoopHooks), then the motion-vector pass
// (InstallMotionVectorPassServices, MotionVectorPass.h) when the player
// starts, before the engine (FillSeamAtPlayerStart).
void RegisterForwardRenderLoopModule(ModuleRegistration& registration);

// The deferred paths' loops, each registered by its own code. Without one
// the path runs as forward. A loop fills its leftover list and answers the
// depth holder, the depth-normals texture and whether the holder is a
// separate texture.
struct DeferredLoopResult
{
    void* depthHolder = nullptr;
    void* depthNormals = nullptr;
    bool separateDepthHolder = false;
};
using DeferredRenderLoopFunction = DeferredLoopResult (*)(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                                                          dynamic_array<RenderObjectData>& leftovers, CullResults& results);
void RegisterDeferredRenderLoop(int32_t renderingPath, DeferredRenderLoopFunction function);
DeferredRenderLoopFunction GetDeferredRenderLoop(int32_t renderingPath);

// The passes of their own issues (null: nothing to do).
struct RenderLoopPassServices
{
    void (*renderCameraMotionVectors)(RenderLoopContext& context, CullResults& results) = nullptr;
    bool (*hasHalosFor)(const CullResults& results) = nullptr;
    void (*renderHalos)(const CullResults& results, const Matrix4x4f& worldToCamera) = nullptr;
    // Opaque image effects (or, opaque clear, the final ones) on the
    // camera's current target; answers the texture the camera continues
    // with, which becomes its current target.
    RenderTexture* (*renderImageEffects)(Camera& camera, bool opaque) = nullptr;
    bool (*supportsDepthTextures)() = nullptr;
    void (*renderDepthPass)(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, void* depthHolder, bool separate) = nullptr;
    void (*renderDepthNormalsPass)(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, void* depthNormals) = nullptr;
    // The temporary textures' stereo mode (0 none, 1 multi-pass, 2
    // single-pass).
    void (*setBufferStereoMode)(int32_t mode) = nullptr;
};
VELTO_SEAM(RenderLoopPassServices, GetRenderLoopPassServices, "")
// Fills the depth-texture entries with the render loops' depth pass and the
// depth-normals entry with their replacement pass (start-up, with the loop's
// hooks; ForwardDepthPasses.cpp).
void InstallForwardDepthPassServices();
