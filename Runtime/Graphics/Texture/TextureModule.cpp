#include "Runtime/Graphics/Texture/TextureModule.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture/AsyncTextureUpload.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/LowerResBlitTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
// Until the quality settings say otherwise: the built-in level's values.
constexpr int kDefaultUploadTimeSliceMS = 2;
constexpr AsyncUploadSettings kDefaultUploadSettings = {16, 1};

void StartAsyncUploads()
{
    AsyncTextureUpload::CreateRecordPool();
    CreateAsyncUploadManager();
    AsyncTextureUpload::InstallServices();
}

void StopAsyncUploads()
{
    AsyncTextureUpload::RemoveServices();
    DestroyAsyncUploadManager();
    AsyncTextureUpload::DestroyRecordPool();
}

// The per-frame time slice of uploads, run by the device's thread.
void RunTimeSlicedAsyncUpload()
{
    if (!HasGfxDevice())
        return;
    const TextureServices& services = GetTextureServices();
    const int timeSlice = services.currentUploadTimeSlice != nullptr ? services.currentUploadTimeSlice() : kDefaultUploadTimeSliceMS;
    const AsyncUploadSettings settings = services.currentUploadSettings != nullptr ? services.currentUploadSettings() : kDefaultUploadSettings;
    GetGfxDevice().ConfigureAsyncUpload(timeSlice, settings);
}
} // namespace

void RegisterTextureModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", &StartAsyncUploads, &StopAsyncUploads);
    registration.JoinPlayerLoopSystem("Initialization/AsyncUploadTimeSlicedUpdate", &RunTimeSlicedAsyncUpload);
    registration.AddClass(&RegisterClass_Texture);
    registration.AddClass(&RegisterClass_Texture2D);
    registration.AddClass(&RegisterClass_Cubemap);
    registration.AddClass(&RegisterClass_LowerResBlitTexture);
}
