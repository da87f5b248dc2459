/*
 * Connects the clip stack's device services to the graphics device, the screen size sources and
 * the GUI pixel snapping. The table built at the end hands out the functions above it. Setting a
 * device transform also stores the screen size and matrices for pixel snapping, so it has to come
 * before rects or points are aligned for that pass.
 */
#include "Modules/IMGUI/GUIClip.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GUITexture/GUITextureDrawing.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Misc/PlayerServices.h"

// The device side of a Repaint: where the clip state's transforms and clip
// rectangles reach the graphics device and the GUI texture drawing.
namespace
{
// The active render texture's size, else the display's: the main display
// from the screen manager, another one from the shell's display list.
Vector2f EngineGUIScreenSize(int32_t displayIndex)
{
    // An active render texture wins over the display, so displayIndex matters only when none is
    // active.
    if (const RenderTexture* active = RenderTexture::GetActive(0))
        return Vector2f(static_cast<float>(active->GetDataWidth()), static_cast<float>(active->GetDataHeight()));
    if (displayIndex > 0)
    {
        const PlayerShellServices& shell = GetPlayerShellServices();
        int32_t width = 0;
        int32_t height = 0;
        if (shell.displaySize != nullptr && shell.displaySize(displayIndex, &width, &height))
            return Vector2f(static_cast<float>(width), static_cast<float>(height));
        // An unknown secondary display yields 0 x 0 and does not fall back to the main display's
        // size.
        return Vector2f(0.0f, 0.0f);
    }
    ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return Vector2f(0.0f, 0.0f);
    const ScreenSize size = screen->GetDisplaySize(0);
    return Vector2f(static_cast<float>(size.width), static_cast<float>(size.height));
}

void EngineSetGUIDeviceTransform(const GUIDeviceTransform& transform)
{
    Matrix4x4f inverse;
    // A projection that cannot be inverted, for instance one with a zero scale, is paired with the
    // identity.
    if (!Matrix4x4f::InvertFull(transform.projection, inverse))
        inverse = Matrix4x4f::identity;
    // These two calls stand before the device check, so the snapping values are updated even when
    // no device exists.
    SetGUIScreenSize(transform.screenSize.x, transform.screenSize.y);
    SetGUIMatrices(transform.projection, inverse);
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RoundRectToPixels(transform.viewport));
    device.SetProjectionMatrix(transform.projection);
    // With an identity view, the projection alone maps GUI coordinates to the target.
    device.SetViewMatrix(Matrix4x4f::identity);
}

void EngineClearGUIScreenSize()
{
    SetGUIScreenSize(0.0f, 0.0f);
}

void EngineSetGUIClipTextureMatrix(const Matrix4x4f& matrix)
{
    int32_t index = -1;
    // The index is looked up by name on each call and checked against the table size, because it
    // is used below to write straight into the matrix array.
    if (!HasGfxDevice() || !FindBuiltinMatrix("velto_GUIClipTextureMatrix", &index) || index < 0 || index >= kBuiltinShaderMatrixCount)
        return;
    BuiltinShaderValues& builtins = GetGfxDevice().GetBuiltinShaderValues();
    builtins.matrices[index] = matrix;
    builtins.isDirty = true;
}

Rectf EngineAlignGUIRectToDevice(const Rectf& rect, Rectf& pixelRect)
{
    return SnapGUIRectToPixels(rect, &pixelRect);
}

Vector2f EngineAlignGUIPointToDevice(const Vector2f& point)
{
    return SnapGUIPointToPixels(point, nullptr);
}
} // namespace

GUIClipDeviceServices MakeEngineGUIClipDeviceServices()
{
    GUIClipDeviceServices services;
    services.screenSize = &EngineGUIScreenSize;
    services.setDeviceTransform = &EngineSetGUIDeviceTransform;
    services.clearScreenSize = &EngineClearGUIScreenSize;
    services.setClipTextureMatrix = &EngineSetGUIClipTextureMatrix;
    services.alignRectToDevice = &EngineAlignGUIRectToDevice;
    services.alignPointToDevice = &EngineAlignGUIPointToDevice;
    return services;
}
