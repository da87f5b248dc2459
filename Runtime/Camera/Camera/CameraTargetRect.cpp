// The size of the camera's target and the pixel rectangle the camera covers
// in it; the conversions between spaces build on them.

#include <algorithm>
#include <cmath>
#include <cstring>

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

// The part of the target the normalized viewport covers, clamped to it.
Rectf PixelRectInTarget(const Rectf& target, const Rectf& viewport)
{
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

// The rounded pixel rectangle is a pure function of the target's size and
// the normalized viewport; conversions over many points ask for the same one
// each time, so the last one is kept per thread with its inputs, compared bit
// for bit.
struct RoundedPixelRect
{
    float inputs[6] = {};
    RectInt rounded;
    bool valid = false;
};
thread_local RoundedPixelRect t_RoundedPixelRect;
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
    return PixelRectInTarget(GetCameraTargetRect(useDynamicScaling), m_NormalizedViewPortRect);
}

RectInt Camera::GetPixelRectRounded()
{
    const Rectf target = GetCameraTargetRect(true);
    const Rectf& viewport = m_NormalizedViewPortRect;
    const float inputs[6] = {target.width, target.height, viewport.x, viewport.y, viewport.width, viewport.height};
    RoundedPixelRect& last = t_RoundedPixelRect;
    if (last.valid && std::memcmp(last.inputs, inputs, sizeof(inputs)) == 0)
        return last.rounded;
    last.rounded = RoundRectToPixels(PixelRectInTarget(target, viewport));
    std::memcpy(last.inputs, inputs, sizeof(inputs));
    last.valid = true;
    return last.rounded;
}
