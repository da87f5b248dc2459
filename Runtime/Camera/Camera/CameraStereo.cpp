/*
 * Renders one camera for a VR device's two eyes. Camera::StereoRender saves the camera's matrices
 * and viewport, culls once for both eyes or once per target eye, hands the results to the eyes
 * callback, then restores the camera. When one render covers both eyes, it adds a mode flag to the
 * render flags; SetupCameraStereo turns that flag into a shader keyword, a device mode and per-eye
 * matrices and viewports, and EndCameraStereo undoes the keyword and mode when given the same
 * flags. The camera services reach this code through the hooks set at the end.
 */
#include "Runtime/Camera/Camera/CameraStereo.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Light/ShadowCache.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/GfxDevice/DeviceStereoState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Keyword slots in the pass context. SetupCameraStereo enables at most one of them per call.
constexpr int32_t kKeywordSinglePassStereo = 27;
constexpr int32_t kKeywordStereoInstancing = 29;
constexpr int32_t kKeywordStereoMultiview = 30;

// Pixel size of the active render texture, or of the screen when none is active. Without a screen
// manager the size is 0 by 0, which caps the eye viewports to nothing.
void ActiveTargetSize(float& width, float& height)
{
    if (RenderTexture* active = RenderTexture::GetActive(0))
    {
        width = static_cast<float>(active->GetDataWidth());
        height = static_cast<float>(active->GetDataHeight());
        return;
    }
    const ScreenManager* screen = GetScreenManager();
    width = screen != nullptr ? static_cast<float>(const_cast<ScreenManager*>(screen)->GetWidth()) : 0.0f;
    height = screen != nullptr ? static_cast<float>(const_cast<ScreenManager*>(screen)->GetHeight()) : 0.0f;
}

// Option bits for Cull: separate eye culls pass 12, or 14 with occlusion culling; the shared cull
// adds 16, giving 28 or 30.
constexpr uint32_t kStereoCullOptions = 4 | 8;
constexpr uint32_t kStereoCullOcclusion = 2;
constexpr uint32_t kStereoCullShared = 16;
constexpr uint32_t kStereoRenderManagerFlags = 4;

// Both eye views agree with the device's centre eye: the same rotation
// (within 0.001 per element) and translations apart by at most half the eye
// separation (in the transform's scale) plus 0.001.
bool EyesAgreeWithCentre(Camera& camera, IVRDevice& vr)
{
    Matrix4x4f centre;
    // Index 2 asks for the centre eye; 0 and 1 are the eyes themselves. Without a centre view
    // there is nothing to compare, so the view matrix mode stays as it is.
    if (!vr.GetEyeViewMatrix(2, centre))
        return false;
    const float separation = vr.HasEyeSeparation() ? vr.GetEyeSeparation() : camera.GetStereoSeparationField();
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (GameObject* gameObject = camera.GetGameObjectPtr())
        scale = gameObject->GetTransform().GetWorldScaleLossy();
    // A separation of 0.064 gives a limit of 0.033, so an eye 0.032 from the centre passes.
    const float limit = separation * 0.5f + 0.001f;
    for (int eye = 0; eye < 2; ++eye)
    {
        const Matrix4x4f& view = camera.GetStereoViewMatrix(eye);
        // The negated test also rejects NaN elements, which would slip through a plain "greater or
        // equal" check.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                if (!(std::fabs(view.Get(row, column) - centre.Get(row, column)) < 0.001f))
                    return false;
        Vector3f delta(view.Get(0, 3) - centre.Get(0, 3), view.Get(1, 3) - centre.Get(1, 3), view.Get(2, 3) - centre.Get(2, 3));
        // Dividing by the world scale brings the offset into the separation's units: with scale 2,
        // an offset of 0.064 counts as 0.032. An axis of zero scale is left undivided.
        delta = Vector3f(scale.x != 0.0f ? delta.x / scale.x : delta.x, scale.y != 0.0f ? delta.y / scale.y : delta.y,
                         scale.z != 0.0f ? delta.z / scale.z : delta.z);
        if (!(SqrMagnitude(delta) <= limit * limit))
            return false;
    }
    return true;
}

// The result is null when no create hook is installed. The caller owns it and hands it to
// DestroyStereoCullResults.
CullResults* CreateStereoCullResults()
{
    const CameraRenderServices& hooks = GetCameraRenderServices();
    return hooks.createCullResults != nullptr ? hooks.createCullResults() : nullptr;
}

// Accepts null, so StereoRender can pass all three of its pointers whichever way it culled.
void DestroyStereoCullResults(CullResults* results)
{
    const CameraRenderServices& hooks = GetCameraRenderServices();
    if (results != nullptr && hooks.destroyCullResults != nullptr)
        hooks.destroyCullResults(results);
}

// The single-pass mode the camera renders with: the caps' value for the
// player's stereo rendering path 1, instancing (2) for path 2 when the caps
// allow it, else none.
int32_t StereoSinglePassMode()
{
    const PlayerSettings* player = GetPlayerSettings();
    const int path = player != nullptr ? player->GetStereoRenderingPath() : 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The caps' value goes out unchanged; if it is 0, StereoRender draws the eyes one after the
    // other.
    if (path == 1)
        return caps.singlePassStereoSupport;
    if (path == 2 && caps.hasStereoInstancing)
        return 2;
    return 0;
}

// Pixel rectangle of one eye in the active target. The device's normalized rectangle is multiplied
// by the target size: x 0.5 and width 0.5 in a target 2000 wide give x 1000 and width 1000.
// Without a VR device or a rectangle from it, the graphics device's current viewport is used.
RectInt EyeViewport(Camera& camera, GfxDevice& device, int eye, bool scaled)
{
    IVRDevice* vr = GetVRDeviceInterface();
    Rectf normalized;
    const Rectf cameraViewport = camera.GetNormalizedViewportRect(camera.GetCurrentTargetTexture(), true);
    if (vr == nullptr || !vr->GetStereoEyeViewport(eye, device.GetSinglePassStereo(), cameraViewport, normalized))
        return device.GetViewport();
    float targetWidth = 0.0f;
    float targetHeight = 0.0f;
    ActiveTargetSize(targetWidth, targetHeight);
    Rectf rect(normalized.x * targetWidth, normalized.y * targetHeight, normalized.width * targetWidth, normalized.height * targetHeight);
    if (scaled)
    {
        // Only the size shrinks; the rectangle's position stays. A divisor of zero or less is
        // ignored.
        const float divisor = vr->GetRenderViewportScaleDivisor();
        if (divisor > 0.0f)
        {
            rect.width /= divisor;
            rect.height /= divisor;
        }
    }
    // Rounding up keeps partly covered pixels, and the cap stops it from exceeding the target
    // size: 700.2 becomes 701, but 1000.4 in a target 1000 wide becomes 1000.
    rect.width = std::min(std::ceil(rect.width), targetWidth);
    rect.height = std::min(std::ceil(rect.height), targetHeight);
    return RoundRectToPixels(rect);
}
} // namespace

// Prepares the device and keywords for drawing both eyes at once. The first matching mode flag
// wins; with none set, nothing changes. The device mode has to be set before the eye loop, because
// EyeViewport reads it back to ask for the eye's rectangle.
void SetupCameraStereo(Camera& camera, ShaderPassContext& passContext, uint32_t renderFlags, bool scaled)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const int32_t capsMode = GetGraphicsCaps().singlePassStereoSupport;
    if ((renderFlags & kRenderFlagSinglePassStereo) != 0)
    {
        passContext.keywords.Enable(kKeywordSinglePassStereo);
        device.SetSinglePassStereo(capsMode);
    }
    else if ((renderFlags & kRenderFlagStereoInstancing) != 0)
    {
        passContext.keywords.Enable(kKeywordStereoInstancing);
        device.SetSinglePassStereo(2);
    }
    else if ((renderFlags & kRenderFlagStereoMultiview) != 0)
    {
        passContext.keywords.Enable(kKeywordStereoMultiview);
        device.SetSinglePassStereo(capsMode);
    }
    else
        return;
    // Bit 0 selects eye 0 and bit 1 eye 1, so 3 means both.
    const int32_t targetEye = camera.GetTargetEye();
    for (int eye = 0; eye < 2; ++eye)
    {
        if ((targetEye & (1 << eye)) == 0)
            continue;
        // The projection goes first so that the view-projection, updated when the view is set, is
        // built from this eye's projection.
        device.SetStereoMatrix(eye, kStereoMatrixProjection, camera.GetStereoProjectionMatrix(eye));
        // The view's inverse and the view-projection follow the view.
        device.SetStereoMatrix(eye, kStereoMatrixView, camera.GetStereoViewMatrix(eye));
        device.SetStereoViewport(eye, EyeViewport(camera, device, eye, scaled));
    }
}

// A device mode of 0 means there is no stereo mode to end. Otherwise renderFlags must be the ones
// given to SetupCameraStereo, since they decide which keyword is disabled.
void EndCameraStereo(Camera&, ShaderPassContext& passContext, uint32_t renderFlags)
{
    if (!HasGfxDevice() || GetGfxDevice().GetSinglePassStereo() == 0)
        return;
    GetGfxDevice().SetSinglePassStereo(0);
    const int32_t keyword = (renderFlags & kRenderFlagStereoInstancing) != 0  ? kKeywordStereoInstancing
                            : (renderFlags & kRenderFlagStereoMultiview) != 0 ? kKeywordStereoMultiview
                                                                                 : kKeywordSinglePassStereo;
    passContext.keywords.Disable(keyword);
}

void Camera::StereoRender(uint32_t renderFlags, PerformEyeRenderFunction& eyes)
{
    IVRDevice* vr = GetVRDeviceInterface();
    if (vr == nullptr)
        return;
    // 1.
    SetRenderingStereoTarget(true);
    // The culls and renders below overwrite the camera's view and projection, so they are kept
    // here for the end.
    MatrixState savedMatrices;
    SaveMatrixState(savedMatrices);
    const Rectf savedViewport = GetNormalizedViewportRectField();
    // 2. One shared cull is allowed when the eyes are the centre eye's.
    if (GetStereoViewMatrixMode() != 0 && EyesAgreeWithCentre(*this, *vr))
        SetStereoViewMatrixMode(2);
    // 3.
    const int32_t targetEye = GetTargetEye();
    // The aspect comes from the first eye drawn: a mask of 2 picks eye 1, while 1 or 3 picks eye
    // 0.
    const int firstEye = (targetEye & 1) != 0 ? 0 : 1;
    float aspect = 0.0f;
    if (vr->GetEyeAspect(firstEye, savedViewport, aspect) && aspect > 0.0f)
        SetAspect(aspect);
    // 4.
    const bool stereo = GetStereoEnabled();
    // One cull needs stereo enabled, a view matrix mode other than 1, implicit projections, and
    // either both eyes as targets or a device that grants single-pass rendering.
    const bool oneCull = stereo && GetStereoViewMatrixMode() != 1 && (targetEye == 3 || vr->GrantsSinglePassRendering()) &&
                         GetImplicitStereoProjectionMatrices();
    vr->NotifyCamera(*this, oneCull);
    // 5.
    const uint32_t options = kStereoCullOptions | (GetUseOcclusionCulling() ? kStereoCullOcclusion : 0u);
    // Only one of these two forms is filled. An eye outside the target mask keeps a null entry.
    CullResults* shared = nullptr;
    CullResults* perEye[2] = {nullptr, nullptr};
    if (oneCull)
    {
        Matrix4x4f view;
        Matrix4x4f projection;
        // The device may supply matrices for the shared cull; otherwise the camera culls with
        // those it has.
        if (vr->GetCullingMatrices(view, projection))
        {
            SetWorldToCameraMatrix(view);
            SetProjectionMatrix(projection);
        }
        // If this gives null, the single-pass branch is skipped and the callback runs per eye with
        // null results.
        shared = CreateStereoCullResults();
        if (shared != nullptr)
            Cull(*shared, options | kStereoCullShared);
    }
    else
    {
        SetRenderingStereoTarget(false);
        for (int eye = 0; eye < 2; ++eye)
        {
            if ((targetEye & (1 << eye)) == 0)
                continue;
            // Cull works from the camera's current matrices, so they are switched to this eye's
            // first.
            SetWorldToCameraMatrix(GetStereoViewMatrix(eye));
            SetProjectionMatrix(GetStereoProjectionMatrix(eye));
            perEye[eye] = CreateStereoCullResults();
            if (perEye[eye] != nullptr)
                Cull(*perEye[eye], options);
        }
    }
    UpdateVelocity();
    // 6. One render for both eyes.
    const int32_t singlePass = stereo && oneCull && vr->GrantsSinglePassRendering() ? StereoSinglePassMode() : 0;
    if (singlePass != 0 && shared != nullptr)
    {
        vr->PrepareStereoTextures(*this, targetEye);
        // The camera holds a single view and projection, so it gets eye 0's; SetupCameraStereo
        // reads both eyes' own matrices for the device.
        SetWorldToCameraMatrix(GetStereoViewMatrix(0));
        SetProjectionMatrix(GetStereoProjectionMatrix(0));
        // Mode 1 maps to single-pass, 2 to instancing and any other non-zero value to multiview.
        const uint32_t modeFlag = singlePass == 1 ? kRenderFlagSinglePassStereo : singlePass == 2 ? kRenderFlagStereoInstancing : kRenderFlagStereoMultiview;
        eyes(*this, renderFlags | modeFlag, shared, kStereoEyeBoth);
        vr->FinishStereoRender(*this);
    }
    else
    {
        // 7. Each target eye in turn.
        for (int eye = 0; eye < 2; ++eye)
        {
            if ((targetEye & (1 << eye)) == 0)
                continue;
            vr->PrepareEye(*this, eye);
            SetWorldToCameraMatrix(GetStereoViewMatrix(eye));
            SetProjectionMatrix(GetStereoProjectionMatrix(eye));
            // After a shared cull both eyes draw from the same results; otherwise the eye uses its
            // own.
            eyes(*this, renderFlags, shared != nullptr ? shared : perEye[eye], eye);
            vr->FinishEye(*this, eye);
            // The next eye starts from the camera's own viewport, even if this eye's render
            // changed it.
            SetNormalizedViewportRect(savedViewport);
        }
    }
    // The results are freed only now, because the eye renders above read them.
    DestroyStereoCullResults(shared);
    DestroyStereoCullResults(perEye[0]);
    DestroyStereoCullResults(perEye[1]);
    // 8. The camera's own target again; the eyes' shadow maps back in the
    // pool.
    SetRenderingStereoTarget(false);
    SetCurrentTargetTexture(GetTargetTexture());
    SetActiveTargets();
    if (ShadowCache* cache = GetShadowCache())
        cache->Clear();
    SetNormalizedViewportRect(savedViewport);
    RestoreMatrixState(savedMatrices);
    // Drops the aspect that may have been taken from the eye in step 3.
    ResetAspect();
}

void InstallCameraStereoServices()
{
    CameraDepthStereoServices& services = GetCameraDepthStereoServices();
    services.setupStereo = &SetupCameraStereo;
    services.endStereo = &EndCameraStereo;
    // Passes 4 as the base render flags; StereoRender adds a mode flag when it draws both eyes at
    // once.
    GetCameraRenderServices().renderStereo = [](Camera& camera, PerformEyeRenderFunction& eyes)
    { camera.StereoRender(kStereoRenderManagerFlags, eyes); };
}
