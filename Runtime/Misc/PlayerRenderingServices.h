#pragma once

#include "Runtime/Utilities/Seam.h"

// What the player's start-up, frame, scene-reset and shut-down steps need of
// the rendering modules that are not in the engine yet, one small interface
// per module. Each module installs its implementation when it lands; the null
// defaults do nothing and answer "nothing there" (no scriptable pipeline, no
// camera asks for the frame, no render buffers released).
//
// Threads: main thread only; installed at start-up, removed at shut-down.

class Object;

// Temporary render buffers and the per-frame overlay of the image layer.
class IPlayerImageServices
{
public:
    virtual ~IPlayerImageServices() = default;
    virtual void CreateRenderBufferManager() {}
    virtual void DeleteRenderBufferManager() {}
    // Releases pool entries idle for more than the given number of frames
    // (0 releases every idle entry); answers how many were released.
    virtual int ReleaseRenderBuffers(int idleFrames)
    {
        (void)idleFrames;
        return 0;
    }
    // The splash screen while it shows.
    virtual void DrawFrameOverlay(int displayIndex) { (void)displayIndex; }
};

// The global shader property sheet, the cached built-in shaders and the
// per-material shader state.
class IPlayerShaderServices
{
public:
    virtual ~IPlayerShaderServices() = default;
    virtual void CreateGlobalPropertySheet() {}
    virtual void DeleteGlobalPropertySheet() {}
    virtual void ForgetCachedShaders() {}
    virtual void ClearMaterialShaderState(Object& material) { (void)material; }
    // Time in seconds, or -1 for the time manager's current time.
    virtual void SetShaderTimeValues(float time) { (void)time; }
    virtual void ReportShaderErrors() {}
};

// The engine's statically declared vertex layouts as shared vertex formats.
class IPlayerMeshServices
{
public:
    virtual ~IPlayerMeshServices() = default;
    virtual void ResolveVertexFormats() {}
    virtual void ClearVertexFormats() {}
};

// Cameras, the renderer scene, light-probe proxy volumes and the quality
// settings' device-dependent step.
class IPlayerCameraServices
{
public:
    virtual ~IPlayerCameraServices() = default;
    virtual void RenderOffscreenCameras() {}
    virtual void RenderOnscreenCameras(int displayIndex) { (void)displayIndex; }
    // Whether any enabled camera asks for the frame to be counted; then each
    // camera's per-frame step.
    virtual bool AnyCameraCountsFrame() { return false; }
    virtual void RunCameraFrameSteps() {}
    virtual bool IsScriptableRenderPipelineActive() { return false; }
    virtual void RunCameraCallbackLists() {}

    virtual void NotifyInvisibleRenderers() {}
    virtual void ClearOneFrameRenderers() {}
    virtual void RunRendererTypeUpdates() {}
    virtual void UpdateRendererBounds() {}
    virtual void ResetLightProbeProxyVolumes() {}

    virtual void ReapplyQualityLevel() {}
};

// The back buffer as render target, render textures and texture uploads.
class IPlayerTextureServices
{
public:
    virtual ~IPlayerTextureServices() = default;
    // Makes the back buffer the active render target.
    virtual void SetBackBufferActive() {}
    // The two objects held for immediate drawing, then the render textures
    // whose release was deferred.
    virtual void ReleaseImmediateDrawObjects() {}
    virtual void ReleaseDeferredRenderTextures() {}
    virtual void RunTimeSlicedAsyncUpload() {}
    virtual void UpdateTextureStreaming() {}
    virtual void UpdateCustomRenderTextures() {}
};

// Each getter answers the installed implementation or the null default;
// Seam<T>::Install(nullptr) puts the default back.
VELTO_SEAM(IPlayerImageServices, GetPlayerImageServices, "")
VELTO_SEAM(IPlayerShaderServices, GetPlayerShaderServices, "")
VELTO_SEAM(IPlayerMeshServices, GetPlayerMeshServices, "")
VELTO_SEAM(IPlayerCameraServices, GetPlayerCameraServices, "")
VELTO_SEAM(IPlayerTextureServices, GetPlayerTextureServices, "VeltoCustomRenderTexture")
