/*
 * Registers two installers, blits first, that each fill their own entries of the scripts' drawing
 * table.
 */
#include "Runtime/GfxDevice/Scripting/GfxDeviceScriptingModule.h"

#include "Runtime/GfxDevice/Scripting/Graphics.bindings.h"

void RegisterGfxDeviceScriptingModule(ModuleRegistration& registration)
{
    registration.FillSeamAtPlayerStart(&InstallPlayerBlitServices);
    registration.FillSeamAtPlayerStart(&InstallPlayerGUITextureServices);
}
