/*
 * Connects script blits, script texture drawing and GUI style drawing to the engine's renderer.
 * Small adapters turn the script-side arguments into engine calls, and the install functions place
 * those adapters in the service slots. The two script installers change the same
 * ScriptingDrawingServices set, while GUI styles have a slot of their own.
 */
#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/Export/Graphics.bindings.h"
#include "Runtime/Graphics/GUITexture/GUITextureDrawing.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
int32_t BlitFlagsForScript(bool setRT)
{
    return setRT ? kBlitSetRenderTarget : 0;
}

// Draws with scale (1, 1) and offset (0, 0), so the source is neither resized nor shifted. Without
// a global pass context the blit is silently dropped.
void ScriptBlit(Texture* source, RenderTexture* dest, int32_t depthSlice, bool setRT)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    BlitTexture(*context, source, dest, depthSlice, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), BlitFlagsForScript(setRT));
}

void ScriptBlitWithMaterial(Texture* source, RenderTexture* dest, int32_t depthSlice, Material* material, int32_t pass, bool setRT,
                            Vector2f scale, Vector2f offset)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    // The material is passed on by reference, so null has to be turned away here.
    if (context == nullptr || material == nullptr)
        return;
    BlitTextureWithMaterial(*context, source, dest, depthSlice, *material, pass, BlitFlagsForScript(setRT), -1, scale, offset);
}

void ScriptDrawGUITexture(const DrawTextureArguments& arguments, ColorRGBA32 color)
{
    DrawGUITexture(arguments.screenRect, arguments.texture, arguments.sourceRect, arguments.leftBorder, arguments.rightBorder,
                   arguments.topBorder, arguments.bottomBorder, color, arguments.borderWidths, arguments.cornerRadiuses, arguments.material,
                   arguments.pass);
}
} // namespace

void InstallPlayerBlitServices()
{
    // Starts from a copy of the current set and replaces only its own two slots. Installing a
    // fresh set would wipe the drawTexture entry made by InstallPlayerGUITextureServices, so the
    // two installers can run in either order.
    ScriptingDrawingServices services = GetScriptingDrawingServices();
    services.blit = &ScriptBlit;
    services.blitWithMaterial = &ScriptBlitWithMaterial;
    Seam<ScriptingDrawingServices>::Install(&services);
}

void InstallPlayerGUITextureServices()
{
    // Drawing is initialised before its function is published, so no caller reaches it through the
    // slot too early.
    InitializeGUITextureDrawing();
    ScriptingDrawingServices services = GetScriptingDrawingServices();
    services.drawTexture = &ScriptDrawGUITexture;
    Seam<ScriptingDrawingServices>::Install(&services);
}

namespace
{
// GUI styles draw their quads through the engine's one screen-space texture
// drawing, the same the scripts' texture drawing takes.
void DrawGUIStyleTexture(const Rectf& rect, Texture* texture, const RectOffset& borders, ColorRGBA32 color, Material* material, int32_t pass)
{
    DrawTextureArguments arguments;
    arguments.screenRect = rect;
    // The source rectangle covers the whole texture in 0 to 1 coordinates; the borders come from
    // the style.
    arguments.sourceRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    arguments.leftBorder = borders.left;
    arguments.rightBorder = borders.right;
    arguments.topBorder = borders.top;
    arguments.bottomBorder = borders.bottom;
    // Bytes become floats by dividing by 255, so 51 gives 0.2 and 255 gives 1. The original bytes
    // also go to DrawTexture as its second argument.
    arguments.color = ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    arguments.pass = pass;
    arguments.texture = texture;
    arguments.material = material;
    DrawTexture(arguments, color);
}
} // namespace

void InstallGUIStyleTextureDrawing()
{
    GetGUIStyleDrawingServices().drawTexture = &DrawGUIStyleTexture;
}

void RemoveGUIStyleTextureDrawing()
{
    GetGUIStyleDrawingServices().drawTexture = nullptr;
}
