#include "Runtime/Streaming/Engine/TextureStreamingModule.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Streaming/TextureStreamingManager.h"

namespace
{
// A 2D texture as the manager sees it.
class Texture2DStreamingClient final : public StreamingTextureClient
{
public:
    explicit Texture2DStreamingClient(Texture2D& texture) : m_Texture(texture) {}

    bool GetStreamingMipmaps() const override { return m_Texture.GetStreamingMipmaps(); }
    int GetStreamingMipmapsPriority() const override { return m_Texture.GetStreamingMipmapsPriority(); }
    int GetMipCount() const override { return m_Texture.CountMipmaps(); }
    // CPU pixels, or pixels in a resource file.
    bool HasImageData() const override
    {
        const SharedTextureData* data = m_Texture.GetSharedTextureData();
        return (data != nullptr && data->HasData()) || !m_Texture.GetStreamData().path.empty();
    }
    int GetDataWidth() const override { return m_Texture.GetDataWidth(); }
    int GetDataHeight() const override { return m_Texture.GetDataHeight(); }
    TextureFormat GetTextureFormat() const override { return m_Texture.GetDataFormat(); }
    uint64_t GetMemorySize() const override
    {
        const int images = std::max(m_Texture.GetStoredImageCount(), 1);
        return static_cast<uint64_t>(std::max(m_Texture.GetCompleteImageSize(), 0)) * static_cast<uint64_t>(images);
    }
    // Only a texture whose pixels lie in a resource file can load other mips.
    bool RequestMipLevel(int mip) override
    {
        if (m_Texture.GetStreamData().path.empty())
            return false;
        m_Texture.RequestStreamedMips(mip);
        return true;
    }
    bool IsMipRequestFinished() const override { return m_Texture.IsAsyncUploadComplete(); }

private:
    Texture2D& m_Texture;
};

std::unordered_map<Texture*, std::unique_ptr<Texture2DStreamingClient>>* s_Clients = nullptr;

const QualitySetting* CurrentLevel()
{
    const QualitySettings* settings = GetQualitySettings();
    return settings != nullptr && !settings->GetLevels().empty() ? &settings->GetCurrent() : nullptr;
}

bool IsMipStreamingSupported()
{
    return GetGraphicsCaps().hasMipStreaming;
}

int MaxLevelReduction()
{
    const QualitySetting* level = CurrentLevel();
    return level != nullptr ? level->streamingMipmapsMaxLevelReduction : 2;
}

int MaxFileIORequests()
{
    const QualitySetting* level = CurrentLevel();
    return level != nullptr ? level->streamingMipmapsMaxFileIORequests : 1024;
}

bool AddAllCameras()
{
    const QualitySetting* level = CurrentLevel();
    return level == nullptr || level->streamingMipmapsAddAllCameras;
}

int GlobalMipSkip()
{
    return Texture::GetGlobalMipSkip();
}

void CollectCameras(std::vector<StreamingCamera>& cameras)
{
    RenderManager& renderManager = GetRenderManager();
    std::vector<Camera*> all(static_cast<size_t>(renderManager.GetAllCamerasCount()));
    const int count = renderManager.GetAllCameras(all.data(), static_cast<int>(all.size()));
    for (int i = 0; i < count; ++i)
    {
        Camera* camera = all[static_cast<size_t>(i)];
        if (camera == nullptr)
            continue;
        StreamingCamera streaming;
        streaming.orthographic = camera->GetOrthographic();
        streaming.position = camera->GetPosition();
        streaming.fieldOfView = camera->GetFieldOfView();
        streaming.orthographicSize = camera->GetOrthographicSize();
        streaming.pixelHeight = camera->GetPixelRect(false).height;
        streaming.mipBias = 0.0f;
        cameras.push_back(streaming);
    }
}

void RegisterLoadedObjects(TextureStreamingManager& manager, bool textures)
{
    if (!textures)
        return;
    dynamic_array<Object*> loaded;
    Object::FindAllObjectsOfType(TypeOf<Texture2D>(), loaded, true);
    for (Object* object : loaded)
    {
        if (StreamingTextureClient* client = GetStreamingTextureClient(*static_cast<Texture2D*>(object)))
            manager.AddTexture(*client);
    }
}

void AddStreamingTexture(Texture& texture)
{
    TextureStreamingManager* manager = GetTextureStreamingManager();
    StreamingTextureClient* client = GetStreamingTextureClient(texture);
    if (manager != nullptr && client != nullptr)
        manager->AddTexture(*client);
}

void RemoveStreamingTexture(Texture& texture)
{
    if (s_Clients == nullptr)
        return;
    auto found = s_Clients->find(&texture);
    if (found == s_Clients->end())
        return;
    if (TextureStreamingManager* manager = GetTextureStreamingManager())
        manager->RemoveTexture(*found->second);
    s_Clients->erase(found);
}

// A streamed texture loading skips the top mips streaming would drop.
int StreamingMipsToSkip()
{
    TextureStreamingManager* manager = GetTextureStreamingManager();
    if (manager == nullptr || !manager->IsStreamingEnabled() || !manager->IsInitialised())
        return 0;
    return manager->GetStreamingMaxMipReduction();
}

// The texture uploaded its own pixels: it is registered again from them.
void StreamingTextureUploaded(Texture& texture)
{
    TextureStreamingManager* manager = GetTextureStreamingManager();
    StreamingTextureClient* client = GetStreamingTextureClient(texture);
    if (manager == nullptr || client == nullptr || client->GetStreamingIndex() < 0)
        return;
    manager->RemoveTexture(*client);
    manager->AddTexture(*client);
}

void ApplyStreamingSettings(bool active, uint64_t memoryBudgetBytes, int renderersPerFrame)
{
    TextureStreamingManager* manager = GetTextureStreamingManager();
    if (manager == nullptr)
        return;
    manager->SetActive(active);
    manager->SetMemoryBudgetBytes(memoryBudgetBytes);
    if (renderersPerFrame != manager->GetRenderersPerBatch())
        manager->SetRenderersPerFrame(renderersPerFrame);
}
} // namespace

StreamingTextureClient* GetStreamingTextureClient(Texture& texture)
{
    Texture2D* texture2D = dynamic_cast<Texture2D*>(&texture);
    if (texture2D == nullptr || s_Clients == nullptr)
        return nullptr;
    std::unique_ptr<Texture2DStreamingClient>& client = (*s_Clients)[&texture];
    if (client == nullptr)
        client = std::make_unique<Texture2DStreamingClient>(*texture2D);
    return client.get();
}

void StartTextureStreaming()
{
    if (s_Clients == nullptr)
        s_Clients = new std::unordered_map<Texture*, std::unique_ptr<Texture2DStreamingClient>>();
    TextureStreamingEnvironment environment;
    environment.isMipStreamingSupported = &IsMipStreamingSupported;
    environment.maxLevelReduction = &MaxLevelReduction;
    environment.maxFileIORequests = &MaxFileIORequests;
    environment.addAllCameras = &AddAllCameras;
    environment.globalMipSkip = &GlobalMipSkip;
    environment.collectCameras = &CollectCameras;
    environment.registerLoadedObjects = &RegisterLoadedObjects;
    CreateTextureStreamingManager(environment);

    TextureServices& textures = GetTextureServices();
    textures.addStreamingTexture = &AddStreamingTexture;
    textures.removeStreamingTexture = &RemoveStreamingTexture;
    textures.streamingMipsToSkip = &StreamingMipsToSkip;
    textures.streamingTextureUploaded = &StreamingTextureUploaded;
    GetQualitySettingsServices().applyStreamingSettings = &ApplyStreamingSettings;
}

void StopTextureStreaming()
{
    TextureServices& textures = GetTextureServices();
    if (textures.addStreamingTexture == &AddStreamingTexture)
    {
        textures.addStreamingTexture = nullptr;
        textures.removeStreamingTexture = nullptr;
        textures.streamingMipsToSkip = nullptr;
        textures.streamingTextureUploaded = nullptr;
    }
    if (GetQualitySettingsServices().applyStreamingSettings == &ApplyStreamingSettings)
        GetQualitySettingsServices().applyStreamingSettings = nullptr;
    DestroyTextureStreamingManager();
    delete s_Clients;
    s_Clients = nullptr;
}

void UpdateTextureStreamingManager()
{
    if (TextureStreamingManager* manager = GetTextureStreamingManager())
        manager->Update();
}

void RegisterTextureStreamingModule(ModuleRegistration& registration)
{
    registration.AddEngineModuleWork("Core", &StartTextureStreaming, &StopTextureStreaming);
    registration.JoinPlayerLoopSystem("EarlyUpdate/UpdateTextureStreamingManager", &UpdateTextureStreamingManager);
}
