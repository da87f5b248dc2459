#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/Seam.h"

struct RenderSurfaceBase;
class RenderTexture;

// What render textures, the active target and the temporary pool need of the
// cameras, installed by the camera module; each entry may be null (no camera
// system: nothing to notify, no current camera).
struct RenderTextureCameraServices
{
    // Every camera forgets a surface that goes away.
    void (*surfaceGoesAway)(RenderSurfaceBase* surface) = nullptr;
    // A texture is released: cameras that draw into it go back to the screen.
    void (*textureReleased)(RenderTexture* texture) = nullptr;
    // Every camera that renders into the texture stops doing so; the current
    // camera stack drops it as its target.
    void (*targetTextureDestroyed)(RenderTexture* texture) = nullptr;
    // The current camera's stereo state: 0 none, 1 multi-pass, 2 single-pass.
    int (*currentCameraStereoState)() = nullptr;
    // With a current camera that is set up for rendering: its viewport in
    // pixels for the target (null: the back buffer), given the target size.
    bool (*currentCameraViewport)(const RenderTexture* target, int targetWidth, int targetHeight, Rectf& outViewport) = nullptr;
    // The current camera's target size in pixels; false without a camera.
    bool (*currentCameraTargetSize)(int& outWidth, int& outHeight) = nullptr;
};

VELTO_SEAM(RenderTextureCameraServices, GetRenderTextureCameraServices, "")
