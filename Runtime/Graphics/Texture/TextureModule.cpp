/*
 * Hooks the texture code into the engine: RegisterTextureModule hands over start and stop
 * functions for asynchronous uploads, a per-frame upload step, the texture classes and the
 * functions that fill two service tables. The helpers are passed as pointers, so they run when the
 * engine calls them.
 */
#include "Runtime/Graphics/Texture/TextureModule.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture/AsyncTextureUpload.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/LowerResBlitTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
// Until the quality settings say otherwise: the built-in level's values.
constexpr int kDefaultUploadTimeSliceMS = 2;
constexpr AsyncUploadSettings kDefaultUploadSettings = {16, 1};

void StartAsyncUploads()
{
    // The services go in last, when the pool and the manager exist; StopAsyncUploads undoes the
    // steps in reverse.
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
    // Either hook may be null, and then the built-in value stands in: 2 for the slice, {16, 1} for
    // the settings.
    const int timeSlice = services.currentUploadTimeSlice != nullptr ? services.currentUploadTimeSlice() : kDefaultUploadTimeSliceMS;
    const AsyncUploadSettings settings = services.currentUploadSettings != nullptr ? services.currentUploadSettings() : kDefaultUploadSettings;
    GetGfxDevice().ConfigureAsyncUpload(timeSlice, settings);
}

// A loaded texture (or mesh) whose upload the manager has not finished: its
// request's version, which moves on when the upload is done. A load waits
// for it before integrating the object.
const std::atomic<uint32_t>* PendingUploadOf(Object& object, uint32_t& fence)
{
    const AsyncUploadHandle handle = AsyncUploadManager::GetUploadHandle(&object);
    if (AsyncUploadManager::IsUploadDone(handle))
        return nullptr;
    // The fence comes from the handle, not from the command's live version, so an upload that
    // finishes between the check above and the caller's first read still shows up as a difference.
    // It is left unwritten when null is returned.
    fence = handle.version;
    return &handle.command->version;
}

// Static storage, because the seam is given its address rather than a temporary.
const PendingAsyncUploadServices s_PendingUploads = {&PendingUploadOf};

void InstallPendingUploads()
{
    Seam<PendingAsyncUploadServices>::Install(&s_PendingUploads);
}

void RemovePendingUploads()
{
    Seam<PendingAsyncUploadServices>::Install(static_cast<const PendingAsyncUploadServices*>(nullptr));
}

bool IsMemorylessTexture(TextureID id)
{
    const Texture* texture = Texture::FindTextureByID(id);
    // An ID with no texture behind it counts as not memoryless.
    return texture != nullptr && texture->IsMemoryless();
}

void InstallComputeShaderTextureServices()
{
    GetComputeShaderTextureServices().isMemorylessTexture = &IsMemorylessTexture;
}
} // namespace

void RegisterTextureModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", &StartAsyncUploads, &StopAsyncUploads);
    registration.JoinPlayerLoopSystem("Initialization/AsyncUploadTimeSlicedUpdate", &RunTimeSlicedAsyncUpload);
    registration.AddClass(VELTO_MODULE_CLASS(Texture));
    registration.AddClass(VELTO_MODULE_CLASS(Texture2D));
    registration.AddClass(VELTO_MODULE_CLASS(Cubemap));
    registration.AddClass(VELTO_MODULE_CLASS(LowerResBlitTexture));
    registration.FillSeam(&InstallPendingUploads);
    registration.FillSeam(&InstallComputeShaderTextureServices);
    // Paired with InstallPendingUploads, so that the seam does not keep pointing at the table
    // after shutdown.
    registration.AtShutdown(&RemovePendingUploads);
}
