/*
 * Forwards immediate-mode, plugin-event and viewport calls from scripts to the graphics device,
 * after checking that one exists. Nothing here tracks whether vertices and colours come between a
 * begin and an end; the device receives the calls in the order the script made them. Two calls use
 * more than their arguments: beginning a primitive reads the channel mask of the last scripted
 * pass, and the pixel matrix reads the current camera.
 */
#include "Runtime/GfxDevice/Scripting/GL.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Shaders/ScriptingSetPassRecord.h"

namespace
{
// GL.Begin's modes as the device's immediate primitives; -1 for a mode GL
// does not define.
int ImmediatePrimitiveOfGLMode(int32_t mode)
{
    // The two numberings differ: mode 7 becomes 2, while mode 3 has no case and gives -1.
    switch (mode)
    {
    case 1:
        return 3; // lines
    case 2:
        return 4; // line strip
    case 4:
        return 0; // triangles
    case 5:
        return 1; // triangle strip
    case 7:
        return 2; // quads
    default:
        return -1;
    }
}
} // namespace

void GL_Vertex3(float x, float y, float z)
{
    if (HasGfxDevice())
        GetGfxDevice().ImmediateVertex(x, y, z);
}

void GL_ImmediateColor(float r, float g, float b, float a)
{
    if (HasGfxDevice())
        GetGfxDevice().ImmediateColor(r, g, b, a);
}

void GL_LoadPixelMatrix()
{
    RenderManager* renderManager = GetRenderManagerPtr();
    // There may be no manager, or a manager with no current camera; both end as a null camera and
    // leave the matrices alone.
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr || !HasGfxDevice())
        return;
    LoadPixelMatrix(camera->GetPixelRect(true), GetGfxDevice(), true);
}

void GL_GLIssuePluginEvent(void* callback, int32_t eventID)
{
    if (HasGfxDevice())
        GetGfxDevice().IssuePluginEvent(reinterpret_cast<GfxPluginEventFunction>(callback), eventID);
}

void GL_Begin(int32_t mode)
{
    const int primitive = ImmediatePrimitiveOfGLMode(mode);
    if (primitive < 0)
    {
        ScriptingExceptionRef exception = CreateArgumentException("Invalid mode for GL.Begin: %i", mode);
        RaiseManagedException(exception.Get());
    }
    if (HasGfxDevice())
        GetGfxDevice().ImmediateBegin(primitive, static_cast<uint32_t>(GetScriptingSetPassRecord().channelMask));
}

void GL_End()
{
    if (HasGfxDevice())
        GetGfxDevice().ImmediateEnd();
}

void GL_Viewport_Injected(const Rectf* pixelRect)
{
    // The rectangle is read without a null test, so the caller must pass one.
    if (HasGfxDevice())
        GetGfxDevice().SetViewport(RoundRectToPixels(*pixelRect));
}
