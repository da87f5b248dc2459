/*
 * Adapts the engine's blits and GUI texture drawing to the signatures of the scripts' drawing
 * table and installs them there. A script's blit arrives through the table, picks up the global
 * pass context and goes on to the engine's blit; a GUI draw is unpacked into separate arguments.
 * Each installer changes its own entries in a copy of the current table, so neither undoes the
 * other's work.
 */
#include "Runtime/Camera/Blit/Blit.h"
#include "Runtime/GfxDevice/Scripting/Graphics.bindings.h"
#include "Runtime/Graphics/GUITexture/GUITextureDrawing.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
int32_t BlitFlagsForScript(bool setRT)
{
    return setRT ? kBlitSetRenderTarget : 0;
}

void ScriptBlit(Texture* source, RenderTexture* dest, int32_t depthSlice, bool setRT)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    // Without a pass context the blit is dropped and nothing is logged.
    if (context == nullptr)
        return;
    BlitTexture(*context, source, dest, depthSlice, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), BlitFlagsForScript(setRT));
}

void ScriptBlitWithMaterial(Texture* source, RenderTexture* dest, int32_t depthSlice, Material* material, int32_t pass, bool setRT,
                            Vector2f scale, Vector2f offset)
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    // The material is dereferenced below, so a null one has to stop here.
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
    // Starting from the current table keeps a drawTexture entry that is already installed.
    ScriptingDrawingServices services = GetScriptingDrawingServices();
    services.blit = &ScriptBlit;
    services.blitWithMaterial = &ScriptBlitWithMaterial;
    Seam<ScriptingDrawingServices>::Install(&services);
}

void InstallPlayerGUITextureServices()
{
    // Runs before the entry is installed, so that a draw coming through the table finds its state
    // ready.
    InitializeGUITextureDrawing();
    ScriptingDrawingServices services = GetScriptingDrawingServices();
    services.drawTexture = &ScriptDrawGUITexture;
    Seam<ScriptingDrawingServices>::Install(&services);
}
