/*
 * Ties the video textures into engine start-up. Registration puts both texture classes under one
 * engine module and passes on an installer, which fills a shared table of function pointers so
 * that callers reach the BaseVideoTexture walks without naming that class.
 */
#include "Modules/Video/VideoModule.h"

#include "Modules/Audio/Manager/AudioModule.h"
#include "Modules/Video/BaseVideoTexture.h"
#include "Modules/Video/WebCamTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
// Once per frame, while a graphics device is there to receive the frames.
void UpdateVideoTexturesWithDevice()
{
    if (HasGfxDevice())
        BaseVideoTexture::UpdateVideoTextures();
}

void InstallVideoTextureList()
{
    VideoTextureListServices& list = GetVideoTextureListServices();
    // The update alone goes through a wrapper, for its device check; the other four entries point
    // straight at BaseVideoTexture.
    list.updateAll = &UpdateVideoTexturesWithDevice;
    list.pauseAll = &BaseVideoTexture::PauseVideoTextures;
    list.stopAll = &BaseVideoTexture::StopVideoTextures;
    list.hookA = &BaseVideoTexture::HookAVideoTextures;
    list.hookB = &BaseVideoTexture::HookBVideoTextures;
}
} // namespace

void RegisterVideoModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Audio", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(BaseVideoTexture));
    registration.AddClass(VELTO_MODULE_CLASS(WebCamTexture));
    registration.FillSeam(&InstallVideoTextureList);
}
