#pragma once

#include "Runtime/Utilities/Seam.h"

// The virtual-reality device module's interface as the player uses it. This
// build has no such module: GetVRDeviceInterface answers null and the player
// takes its own path at every step below.
//
// Threads: main thread only.

class Camera;
class LoadSceneOperation;
class Matrix4x4f;
class RenderTexture;
struct Rectf;

class IVRDevice
{
public:
    virtual ~IVRDevice() = default;
    // May veto a pause change from one player pause state to another.
    virtual bool AcceptPauseChange(int fromState, int toState) = 0;
    virtual void SetPaused(bool paused) = 0;
    // True when the device starts the first scene load itself.
    virtual bool ClaimFirstSceneLoad() = 0;
    // True when the device presented the frame itself.
    virtual bool PresentFrame() = 0;
    virtual void OnPlayerQuit() = 0;
    virtual float GetDisplayRefreshRate() = 0;

    // What cameras ask; the defaults answer for a device that is not active.
    virtual bool IsActive() { return false; }
    // The size of one eye's texture.
    virtual void GetEyeTextureSize(int& width, int& height)
    {
        width = 0;
        height = 0;
    }
    // The part of the eye texture one eye covers; false when none.
    virtual bool GetEyeViewport(Rectf& viewport)
    {
        (void)viewport;
        return false;
    }
    // One eye's part of the target as the camera's stereo set-up asks for
    // it: the eye (0 left, 1 right), the device's single-pass stereo mode
    // and the camera's normalized viewport; false when the device has none.
    virtual bool GetStereoEyeViewport(int eye, int stereoMode, const Rectf& cameraViewport, Rectf& viewport)
    {
        (void)eye;
        (void)stereoMode;
        (void)cameraViewport;
        (void)viewport;
        return false;
    }
    // What scaled eye viewports are divided by (the device's render scale).
    virtual float GetRenderViewportScaleDivisor() { return 1.0f; }
    // What a camera's stereo render asks: whether one pass may draw both
    // eyes, the aspect of an eye's viewport, and the combined view and
    // projection one cull for both eyes uses (false: the device has none).
    virtual bool GrantsSinglePassRendering() { return false; }
    virtual bool GetEyeAspect(int eye, const Rectf& viewport, float& aspect)
    {
        (void)eye;
        (void)viewport;
        (void)aspect;
        return false;
    }
    virtual bool GetCullingMatrices(Matrix4x4f& view, Matrix4x4f& projection)
    {
        (void)view;
        (void)projection;
        return false;
    }
    // Around the eyes of a camera's stereo render: its eye textures for the
    // target eyes (bit 0 left, bit 1 right) before a single-pass render and
    // the end after it, or one eye's before and after that eye.
    virtual void PrepareStereoTextures(Camera& camera, int targetEyes)
    {
        (void)camera;
        (void)targetEyes;
    }
    virtual void FinishStereoRender(Camera& camera) { (void)camera; }
    virtual void PrepareEye(Camera& camera, int eye)
    {
        (void)camera;
        (void)eye;
    }
    virtual void FinishEye(Camera& camera, int eye)
    {
        (void)camera;
        (void)eye;
    }
    // Whether the texture is one the device renders an eye into, and
    // whether it holds both eyes side by side.
    virtual bool IsEyeTexture(const RenderTexture& texture)
    {
        (void)texture;
        return false;
    }
    virtual bool TextureHoldsBothEyes(const RenderTexture& texture)
    {
        (void)texture;
        return false;
    }
    // Eye 0 left, 1 right, 2 the centre eye; false leaves the matrix as it was.
    virtual bool GetEyeViewMatrix(int eye, Matrix4x4f& matrix)
    {
        (void)eye;
        (void)matrix;
        return false;
    }
    virtual bool GetEyeProjectionMatrix(int eye, Matrix4x4f& matrix)
    {
        (void)eye;
        (void)matrix;
        return false;
    }
    // The vertical field of view the device gives cameras (degrees).
    virtual float GetFieldOfView() { return 60.0f; }
    // Whether the device supplies the eye separation, and its value.
    virtual bool HasEyeSeparation() { return false; }
    virtual float GetEyeSeparation() { return 0.0f; }
    virtual bool IsStereoActive() { return false; }
    // Whether the device may render this frame.
    virtual bool MayRender() { return false; }
    // A stereo camera the device should know (one cull for both eyes or not).
    virtual void NotifyCamera(Camera& camera, bool sharedCull)
    {
        (void)camera;
        (void)sharedCull;
    }
    // The texture the device shows for an eye (0 left, 1 right), or null.
    virtual RenderTexture* GetEyeTexture(int eye)
    {
        (void)eye;
        return nullptr;
    }
    // Told once per camera stack whether its cameras render forward.
    virtual void SetStackRendersForward(bool forward) { (void)forward; }
    // A stereo camera stack has ended: the textures its cameras drew into
    // (right null when one texture holds both eyes), whether they are the
    // multisampled kind, and the stack's last drawn camera.
    virtual void OnCameraStackEnd(RenderTexture* left, RenderTexture* right, bool multisampled, Camera* camera)
    {
        (void)left;
        (void)right;
        (void)multisampled;
        (void)camera;
    }
};
VELTO_SEAM_OPTIONAL(IVRDevice, GetVRDeviceInterface, "VeltoVRDevice")
