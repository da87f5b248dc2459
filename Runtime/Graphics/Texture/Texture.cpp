#include "Runtime/Graphics/Texture/Texture.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIDPool.h"
#include "Runtime/Graphics/Image/TextureDecodeValues.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Graphics/Texture/TextureSheetView.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"
#include "Runtime/Threads/CappedSemaphore.h"
#include "Runtime/Utilities/stl_allocator.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Texture, Texture::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(Texture)

namespace
{
using TextureIdMap = std::map<uint32_t, Texture*, std::less<uint32_t>, stl_allocator<std::pair<const uint32_t, Texture*>, kMemTextureId>>;

TextureIdMap* s_TextureIdMap = nullptr;
int s_GlobalMipSkip = 0;
int s_AnisotropicFilteringMode = 1;

// Every texture alive, so that a change that concerns all textures (the
// anisotropic filtering mode) visits the textures only, not every object of
// the process. Textures are made and destroyed on the loading thread too.
struct LiveTextures
{
    std::mutex lock;
    std::unordered_set<Texture*> textures;
};

LiveTextures& GetLiveTextures()
{
    static LiveTextures* s_Live = new LiveTextures();
    return *s_Live;
}

// Built-in quality level values, used until the quality settings answer.
constexpr AsyncUploadSettings kDefaultTextureUploadSettings = {16, 1};

bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

void ReloadTexturesForDevice()
{
    Texture::ReloadAll(true, true, false);
}

void RefreshSprites()
{
    if (GetTextureServices().refreshSpriteRenderData != nullptr)
        GetTextureServices().refreshSpriteRenderData();
}

// A packed field of the upload request's settings word.
uint32_t PackUploadBits(int32_t value, int shift, int bits)
{
    return (static_cast<uint32_t>(value) & ((1u << bits) - 1)) << shift;
}

// The device's frame-buffer inputs reach shaders through the global sheet;
// nothing while graphics are not up.
void SetGlobalShaderTextureForDevice(int32_t propertyID, Texture* texture, uint32_t)
{
    ShaderPropertySheet* sheet = GetGlobalShaderProperties();
    if (sheet == nullptr)
        return;
    FastPropertyName name;
    name.index = propertyID;
    if (texture == nullptr)
    {
        sheet->SetTexture(TexturePropertyNames(name), nullptr);
        return;
    }
    const TextureSheetView view(*texture);
    sheet->SetTexture(TexturePropertyNames(name), &view);
}
} // namespace

CappedSemaphore& GetTextureUploadSemaphore()
{
    static CappedSemaphore s_Semaphore(1);
    return s_Semaphore;
}

Texture::Texture(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_TexID = NewTextureID();
    LiveTextures& live = GetLiveTextures();
    const std::lock_guard<std::mutex> guard(live.lock);
    live.textures.insert(this);
}

TextureID Texture::NewTextureID()
{
    return HasGfxDevice() ? GetGfxDevice().CreateTextureID() : GetTextureIDPool().Create();
}

void Texture::FreeTextureIDOfTexture(TextureID id)
{
    if (HasGfxDevice())
        GetGfxDevice().FreeTextureID(id);
    else
        GetTextureIDPool().Free(id);
}

Texture::~Texture()
{
    LiveTextures& live = GetLiveTextures();
    const std::lock_guard<std::mutex> guard(live.lock);
    live.textures.erase(this);
}

void Texture::InitializeClass()
{
    if (s_TextureIdMap == nullptr)
        s_TextureIdMap =
            new (AllocateMemory(sizeof(TextureIdMap), alignof(TextureIdMap), kMemTexture, 0, __FILE__, __LINE__)) TextureIdMap();
    GetGfxDeviceServices().reloadTextures = &ReloadTexturesForDevice;
    GetGfxDeviceServices().findTextureByID = &Texture::FindTextureByID;
    GetGfxDeviceServices().setGlobalShaderTexture = &SetGlobalShaderTextureForDevice;
}

void Texture::CleanupClass()
{
    GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.reloadTextures == &ReloadTexturesForDevice)
        services.reloadTextures = nullptr;
    if (services.findTextureByID == &Texture::FindTextureByID)
        services.findTextureByID = nullptr;
    if (services.setGlobalShaderTexture == &SetGlobalShaderTextureForDevice)
        services.setGlobalShaderTexture = nullptr;
    if (s_TextureIdMap == nullptr)
        return;
    s_TextureIdMap->~TextureIdMap();
    FreeMemory(s_TextureIdMap, kMemTexture, __FILE__, __LINE__);
    s_TextureIdMap = nullptr;
}

void Texture::WaitForPendingUpload()
{
    if (m_UploadHandle.command == nullptr)
        return;
    const TextureServices& services = GetTextureServices();
    if (services.isUploadDone != nullptr && !services.isUploadDone(m_UploadHandle) && HasGfxDevice())
    {
        const AsyncUploadSettings settings =
            services.currentUploadSettings != nullptr ? services.currentUploadSettings() : kDefaultTextureUploadSettings;
        GetGfxDevice().AsyncResourceUpload(m_UploadHandle.command, reinterpret_cast<void*>(static_cast<uintptr_t>(m_UploadHandle.version)),
                                           settings);
        // A device on another thread may still be running the upload.
        while (!services.isUploadDone(m_UploadHandle))
            std::this_thread::yield();
    }
    m_UploadHandle = TextureUploadHandle();
}

void Texture::PrepareForDestruction()
{
    Super::PrepareForDestruction();
    // A queued upload names this texture and its id: it finishes first.
    WaitForPendingUpload();
    if (s_TextureIdMap != nullptr)
        s_TextureIdMap->erase(m_TexID.m_ID);
    if (GetGfxDeviceServices().clearGlobalShaderTextureID != nullptr)
        GetGfxDeviceServices().clearGlobalShaderTextureID(m_TexID);
    FreeTextureIDOfTexture(m_TexID);
    m_TexID = TextureID();
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void Texture::SetName(const char* name)
{
    const char* newName = name != nullptr ? name : "";
    if (m_TexID.IsValid() && std::strcmp(newName, GetName()) != 0 && HasGfxDevice())
        GetGfxDevice().SetTextureName(m_TexID, newName);
    Super::SetName(newName);
}

int32_t Texture::GetSamplingColorSpace() const
{
    return GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    if (!HasGfxDevice())
        return;
    const bool isNonPowerOfTwo = !IsPowerOfTwoSize(GetGPUWidth()) || !IsPowerOfTwoSize(GetGPUHeight());
    m_TextureSettings.Apply(GetGfxDevice(), GetTextureID(), GetDimension(), HasMipMap(), GetSamplingColorSpace(), GetShadowSamplingMode(),
                            isNonPowerOfTwo);
}

void Texture::SetFilterMode(int32_t mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int32_t level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetLightmapFormat(int32_t format)
{
    if (m_LightmapFormat == format)
        return;
    m_LightmapFormat = format;
    ApplySettings();
}

void Texture::SetColorSpace(int32_t colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void Texture::SetWrapMode(int32_t mode)
{
    GLTextureSettings& settings = m_TextureSettings;
    if (settings.m_WrapU == mode && settings.m_WrapV == mode && settings.m_WrapW == mode)
        return;
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = mode;
    ApplySettings();
}

void* Texture::GetNativeTexturePtr()
{
    return HasGfxDevice() ? GetGfxDevice().GetNativeTexturePointer(m_TexID) : nullptr;
}

void Texture::SetTexelSizeYSign(bool positive)
{
    if (GetGraphicsCaps().usesOpenGLConventions)
        return;
    m_TexelSizeY = positive ? std::fabs(m_TexelSizeY) : -std::fabs(m_TexelSizeY);
}

void Texture::ReleaseShared()
{
    if (--m_SharedUseCount == 0)
        Object::DeleteInstance(this);
}

bool Texture::IsPersistentAndOnDisk() const
{
    if (!IsPersistent())
        return false;
    PersistentManager* manager = GetPersistentManagerPtr();
    return manager != nullptr && manager->IsObjectAvailable(GetInstanceID());
}

bool Texture::ReloadFromDiskKeepingSettings(const void* pixelData, bool readable)
{
    if (pixelData != nullptr || readable)
        return false;
    const GLTextureSettings saved = m_TextureSettings;
    if (IsPersistentAndOnDisk())
        GetPersistentManager().ReloadFromDisk(*this);
    m_TextureSettings = saved;
    ApplySettings();
    return true;
}

Texture* Texture::FindTextureByID(TextureID id)
{
    if (s_TextureIdMap == nullptr)
        return nullptr;
    const auto found = s_TextureIdMap->find(id.m_ID);
    return found != s_TextureIdMap->end() ? found->second : nullptr;
}

void Texture::EraseFromTextureIdMap(TextureID id)
{
    if (s_TextureIdMap != nullptr)
        s_TextureIdMap->erase(id.m_ID);
}

void Texture::InsertIntoTextureIdMap(TextureID id, Texture* texture)
{
    if (s_TextureIdMap != nullptr)
        s_TextureIdMap->emplace(id.m_ID, texture);
}

void FillTextureBindingFromTexture(ShaderTextureBinding& binding, const Texture* texture, bool useGPUSize)
{
    binding = ShaderTextureBinding();
    if (texture == nullptr)
        return;
    binding.textureID = static_cast<int32_t>((useGPUSize ? texture->Texture::GetTextureID() : texture->GetTextureID()).m_ID);
    binding.dimension = texture->GetDimension();
    binding.extraWord = texture->GetUsageWord();
    binding.multisampled = texture->IsMultisampleBound() ? 1 : 0;
    const Vector2f texel = texture->GetTexelSize();
    const int width = useGPUSize ? texture->GetGPUWidth() : texture->GetDataWidth();
    const int height = useGPUSize ? texture->GetGPUHeight() : texture->GetDataHeight();
    binding.texelSize = Vector4f(texel.x, texel.y, static_cast<float>(width), static_cast<float>(height));
    const bool linear = GetActiveColorSpace() == kLinearColorSpace && texture->GetStoredColorSpace() != 0;
    binding.decodeValues = GetTextureDecodeValues(texture->GetLightmapFormat(), linear);
}

int Texture::GetAnisotropicFilteringMode()
{
    return s_AnisotropicFilteringMode;
}

void Texture::SetAnisotropicFilteringMode(int mode, bool force)
{
    if (mode == s_AnisotropicFilteringMode && !force)
        return;
    s_AnisotropicFilteringMode = mode;
    if (mode == 0)
        SetAnisoLimits(1, 1);
    else if (mode == 2)
        SetAnisoLimits(kAnisotropicForcedMin, kAnisotropicMax);
    else
        SetAnisoLimits(1, kAnisotropicMax);
    // The registered textures: one still being made or loaded is not yet
    // one the engine draws with, and applies its settings when it is.
    dynamic_array<Texture*> textures(kMemTempAlloc);
    {
        LiveTextures& live = GetLiveTextures();
        const std::lock_guard<std::mutex> guard(live.lock);
        textures.reserve(live.textures.size());
        for (Texture* texture : live.textures)
            textures.push_back(texture);
    }
    for (Texture* texture : textures)
        if (InstanceIDToObjectIfLoaded(texture->GetInstanceID()) == texture)
            texture->ApplySettings();
}

int Texture::GetGlobalMipSkip()
{
    return s_GlobalMipSkip;
}

void Texture::SetGlobalMipSkip(int skip, bool reload)
{
    if (skip == s_GlobalMipSkip)
        return;
    s_GlobalMipSkip = skip;
    if (!reload)
        return;
    dynamic_array<Object*> live(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<Texture>(), live);
    dynamic_array<Texture*> kept(kMemTempAlloc);
    for (Object* object : live)
    {
        Texture* texture = static_cast<Texture*>(object);
        if (!texture->HasMipMap() || !texture->CanReloadFromDisk())
            continue;
        kept.push_back(texture);
        texture->UnloadFromGfxDevice(false);
    }
    if (HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        device.WaitOnCPUFence(device.InsertCPUFence());
    }
    for (Texture* texture : kept)
        texture->UploadToGfxDevice();
    RefreshSprites();
}

void Texture::ReloadAll(bool unload, bool upload, bool force)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    Object::FindAllObjectIDsOfType(TypeOf<Texture>(), ids, true);
    for (InstanceID id : ids)
    {
        // An earlier texture's unload may have destroyed this one.
        Texture* texture = static_cast<Texture*>(InstanceIDToObjectIfLoaded(id));
        if (texture == nullptr)
            continue;
        if (unload)
            texture->UnloadFromGfxDevice(force);
        if (upload)
            texture->UploadToGfxDevice();
    }
    RefreshSprites();
}

bool Texture::StartAsyncUpload(int mipCount, bool keepTexture)
{
    if (m_StreamData.path.empty())
        return false;
    const TextureServices& services = GetTextureServices();
    if (services.queueUpload == nullptr)
        return false;
    TextureUploadRequest request;
    FillAsyncUploadRequest(*this, request, mipCount, keepTexture);
    // Cleared before queueing: another thread may finish the upload before
    // the queue call returns.
    const int32_t wasFinished = m_UploadFinished.exchange(0, std::memory_order_acq_rel);
    const int32_t wasRead = m_AsyncReadDone.exchange(0, std::memory_order_acq_rel);
    const TextureUploadHandle handle = services.queueUpload(m_StreamData, request);
    if (handle.command == nullptr)
    {
        m_UploadFinished.store(wasFinished, std::memory_order_release);
        m_AsyncReadDone.store(wasRead, std::memory_order_release);
        return false;
    }
    m_UploadHandle = handle;
    m_UploadKeepsTexture = keepTexture;
    return true;
}

void Texture::FillAsyncUploadRequest(Texture& texture, TextureUploadRequest& request, int mipCount, bool keepTexture)
{
    const GLTextureSettings& settings = texture.m_TextureSettings;
    request.textureID = texture.m_TexID;
    request.cachedImages[0] = nullptr;
    request.cachedImages[1] = nullptr;
    request.name = texture.GetName();
    request.data = nullptr;
    request.forcedFallbackFormat = texture.m_ForcedFallbackFormat;
    request.flags = texture.m_DownscaleFallback ? kTextureUploadDownscaleFallbackFlag : 0;
    request.width = texture.GetDataWidth();
    request.height = texture.GetDataHeight();
    request.mipBias = settings.m_MipBias;
    request.packedSettings = PackUploadBits(mipCount, 0, 8) | PackUploadBits(settings.m_Aniso, 8, 6) |
                             PackUploadBits(texture.GetDimension(), 14, 4) | PackUploadBits(texture.m_LightmapFormat, 18, 4) |
                             PackUploadBits(settings.m_FilterMode, 22, 3) | PackUploadBits(settings.m_WrapU, 25, 2) |
                             PackUploadBits(settings.m_WrapV, 27, 2) | PackUploadBits(settings.m_WrapW, 29, 2);
    if (GetActiveColorSpace() == kLinearColorSpace)
        request.flags |= static_cast<uint32_t>(texture.m_ColorSpace) & 3u;
    request.mipCount = mipCount;
    request.texture = keepTexture ? &texture : nullptr;
    texture.AddToUploadRequest(request, mipCount);
}

void Texture::OnAsyncUploadFinished()
{
    m_UploadFinished.store(1, std::memory_order_release);
    GetTextureUploadSemaphore().Signal(1);
}

void Texture::MarkAsyncReadDone()
{
    m_AsyncReadDone.store(1, std::memory_order_release);
    if (AsyncUploadManager* manager = GetAsyncUploadManager())
        manager->WakeUp();
}

bool Texture::TryAsyncUpload()
{
    if (m_StreamData.path.empty())
        return false;
    InsertIntoTextureIdMap(m_TexID, this);
    if (m_UploadHandle.command == nullptr)
    {
        ErrorStringObject("No texture data available. Please mark the texture readable or don't instantiate it.", GetInstanceID());
        return false;
    }
    const TextureServices& services = GetTextureServices();
    if (services.isUploadDone == nullptr || services.isUploadDone(m_UploadHandle))
        return true;
    // Without a device nothing would ever run the upload this waits for.
    if (!HasGfxDevice())
        return false;
    const AsyncUploadSettings settings =
        services.currentUploadSettings != nullptr ? services.currentUploadSettings() : kDefaultTextureUploadSettings;
    GetGfxDevice().AsyncResourceUpload(m_UploadHandle.command, reinterpret_cast<void*>(static_cast<uintptr_t>(m_UploadHandle.version)),
                                       settings);
    // An upload that does not keep the texture never marks it finished.
    while (m_UploadKeepsTexture && m_UploadFinished.load(std::memory_order_acquire) == 0)
        GetTextureUploadSemaphore().Wait();
    return true;
}
