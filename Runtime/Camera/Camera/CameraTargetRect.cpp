// The size of the camera's target and the pixel rectangle the camera covers
// in it; the conversions between spaces build on them.

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/GfxDevice/DynamicResolutionRegistry.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Misc/PlayerScreenManager.h"
#include "Runtime/Misc/VRDevice.h"

namespace
{
Rectf TargetRectOfSize(float width, float height)
{
    return Rectf(0.0f, 0.0f, width, height);
}
} // namespace

Rectf Camera::GetCameraTargetRect(bool useDynamicScaling)
{
    if (RenderTexture* texture = GetTargetTexture())
    {
        if (useDynamicScaling)
            return TargetRectOfSize(static_cast<float>(texture->GetScaledWidth()), static_cast<float>(texture->GetScaledHeight()));
        return TargetRectOfSize(static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight()));
    }
    const RenderSurfaceBase* color = m_TargetColorBuffers[0];
    if (color != nullptr && !color->isBackBuffer)
    {
        if (useDynamicScaling && (color->flags & kSurfaceDynamicallyScaled) != 0)
        {
            const DynamicResolutionRegistry& registry = GetDynamicResolutionRegistry();
            return TargetRectOfSize(std::ceil(color->width * registry.GetWidthScale()), std::ceil(color->height * registry.GetHeightScale()));
        }
        return TargetRectOfSize(color->width, color->height);
    }
    if (GetStereoEnabled())
    {
        IVRDevice* device = GetVRDeviceInterface();
        if (device != nullptr && device->IsActive())
        {
            int width = 0;
            int height = 0;
            device->GetEyeTextureSize(width, height);
            return TargetRectOfSize(static_cast<float>(width), static_cast<float>(height));
        }
    }
    if (color != nullptr)
        return TargetRectOfSize(color->width, color->height);
    // The screen's size is display 0's.
    if (IPlayerScreenManager* player = GetPlayerScreenManager())
        player->SelectDisplay(0);
    ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return TargetRectOfSize(0.0f, 0.0f);
    const ScreenSize size = screen->GetSize();
    return TargetRectOfSize(static_cast<float>(size.width), static_cast<float>(size.height));
}

Rectf Camera::GetPixelRect(bool useDynamicScaling)
{
    const Rectf target = GetCameraTargetRect(useDynamicScaling);
    const Rectf& viewport = m_NormalizedViewPortRect;
    float x = viewport.x * target.width;
    float y = viewport.y * target.height;
    float right = x + viewport.width * target.width;
    float top = y + viewport.height * target.height;
    x = std::max(x, 0.0f);
    y = std::max(y, 0.0f);
    right = std::min(right, target.width);
    top = std::min(top, target.height);
    return Rectf(x, y, std::max(right - x, 0.0f), std::max(top - y, 0.0f));
}

RectInt Camera::GetPixelRectRounded()
{
    return RoundRectToPixels(GetPixelRect(true));
}
