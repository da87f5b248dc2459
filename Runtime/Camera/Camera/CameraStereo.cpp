#include "Runtime/Camera/Camera/CameraStereo.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderHooks.h"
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
constexpr int32_t kKeywordSinglePassStereo = 27;
constexpr int32_t kKeywordStereoInstancing = 29;
constexpr int32_t kKeywordStereoMultiview = 30;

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
        const float divisor = vr->GetRenderViewportScaleDivisor();
        if (divisor > 0.0f)
        {
            rect.width /= divisor;
            rect.height /= divisor;
        }
    }
    rect.width = std::min(std::ceil(rect.width), targetWidth);
    rect.height = std::min(std::ceil(rect.height), targetHeight);
    return RoundRectToPixels(rect);
}
} // namespace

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
    const int32_t targetEye = camera.GetTargetEye();
    for (int eye = 0; eye < 2; ++eye)
    {
        if ((targetEye & (1 << eye)) == 0)
            continue;
        device.SetStereoMatrix(eye, kStereoMatrixProjection, camera.GetStereoProjectionMatrix(eye));
        // The view's inverse and the view-projection follow the view.
        device.SetStereoMatrix(eye, kStereoMatrixView, camera.GetStereoViewMatrix(eye));
        device.SetStereoViewport(eye, EyeViewport(camera, device, eye, scaled));
    }
}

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

void InstallCameraStereoServices()
{
    CameraDepthStereoServices& services = GetCameraDepthStereoServices();
    services.setupStereo = &SetupCameraStereo;
    services.endStereo = &EndCameraStereo;
}
