/*
 * Connects the streaming manager to textures, renderers, materials, quality settings and cameras.
 * Each texture or renderer gets a small client object through which the manager reads it, and two
 * maps own those clients. StartTextureStreaming makes the maps, then the manager, then fills the
 * service seams, through which the engine reports objects coming, going and changing. The manager
 * calls back through the environment's functions for settings, cameras and objects that were
 * loaded earlier. StopTextureStreaming undoes this in reverse, and the free functions check for
 * null maps or a null manager, so that calls outside that span do nothing.
 */
#include "Runtime/Streaming/Engine/TextureStreamingModule.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Streaming/TextureStreamingManager.h"

namespace
{
// A 2D texture as the manager sees it.
class Texture2DStreamingClient final : public StreamingTextureClient
{
public:
    // The client only refers to the texture, so it must be dropped through RemoveStreamingTexture
    // before the texture goes away.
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
        // Both values are clamped before the cast to unsigned, where a negative one would turn
        // into a huge size. A size of 1000 with a stored count of 0 gives 1000 x 1 = 1000 bytes,
        // and a size of -1 gives 0. The product is made in 64 bits, so many large images do not
        // overflow an int.
        const int images = std::max(m_Texture.GetStoredImageCount(), 1);
        return static_cast<uint64_t>(std::max(m_Texture.GetCompleteImageSize(), 0)) * static_cast<uint64_t>(images);
    }
    // Only a texture whose pixels lie in a resource file can load other mips.
    bool RequestMipLevel(int mip) override
    {
        // False tells the caller that nothing was requested, so there is no upload to wait for.
        if (m_Texture.GetStreamData().path.empty())
            return false;
        m_Texture.RequestStreamedMips(mip);
        return true;
    }
    // The request is asynchronous; its end is seen by polling the texture's upload state.
    bool IsMipRequestFinished() const override { return m_Texture.IsAsyncUploadComplete(); }

private:
    Texture2D& m_Texture;
};

// Owns the texture clients; null means the module is not running. The manager is handed references
// to the clients, and as separate heap objects they keep their address when the map grows.
std::unordered_map<Texture*, std::unique_ptr<Texture2DStreamingClient>>* s_Clients = nullptr;

// The mesh whose texel density the renderer's references are measured by:
// its game object's mesh filter's, or a skinned renderer's own.
Mesh* StreamingMeshOf(const Renderer& renderer)
{
    // Tested first, because a skinned renderer may sit beside a mesh filter that shows another
    // mesh. Its own mesh is returned even when null, without falling back to the filter.
    if (const SkinnedMeshRenderer* skinned = dynamic_cast<const SkinnedMeshRenderer*>(&renderer))
        return skinned->GetMesh();
    const GameObject* gameObject = renderer.GetGameObjectPtr();
    const MeshFilter* filter = gameObject != nullptr ? gameObject->QueryComponent<MeshFilter>() : nullptr;
    return filter != nullptr ? PPtr<Mesh>::FromInstanceID(filter->GetMeshReference()).Get() : nullptr;
}

// The length of one of the first three columns is the scale along that axis, whatever the
// rotation: a column of (0, 2, 0) gives 2, and so does (2, 0, 0). The fourth row is left out, as
// it holds no scale.
float ColumnLength(const Matrix4x4f& matrix, int column)
{
    const float x = matrix.Get(0, column);
    const float y = matrix.Get(1, column);
    const float z = matrix.Get(2, column);
    return std::sqrt(x * x + y * y + z * z);
}

// Drops null textures and those that are not 2D, for which there is no client. A 2D texture seen
// for the first time gets its client here. Uses are not merged: a texture named twice is added
// twice, each with its own scale.
void AddTextureUse(StreamingRendererTextures& textures, Texture* texture, int uvSet, float scaleX, float scaleY)
{
    if (texture == nullptr)
        return;
    if (StreamingTextureClient* client = GetStreamingTextureClient(*texture))
        textures.uses.push_back(StreamingTextureUse{client, uvSet, scaleX, scaleY});
}

// A renderer in the renderer scene as the manager sees it.
class RendererStreamingClient final : public StreamingRendererClient
{
public:
    explicit RendererStreamingClient(Renderer& renderer) : m_Renderer(renderer) {}

    bool IsActiveAndEnabled() const override
    {
        // Being active is separate from being registered: a renderer in the scene keeps its record
        // and only reports here whether it counts at the moment.
        const GameObject* gameObject = m_Renderer.GetGameObjectPtr();
        return gameObject != nullptr && gameObject->IsActive() && m_Renderer.GetEnabled();
    }
    AABB GetWorldBounds() const override { return m_Renderer.GetWorldAABB(); }
    void CollectStreamingTextures(StreamingRendererTextures& textures) const override
    {
        Mesh* mesh = StreamingMeshOf(m_Renderer);
        if (mesh == nullptr)
            return;
        // Set only once a mesh is found. Without one the method has returned and the output is
        // left as the caller passed it in.
        textures.hasMesh = true;
        // A density is copied only for a UV channel the mesh really has; for a missing channel the
        // value already in textures stays.
        const bool hasUV0 = mesh->GetVertexData().HasChannel(kVertexChannelTexCoord0);
        const bool hasUV1 = mesh->GetVertexData().HasChannel(kVertexChannelTexCoord1);
        if (hasUV0)
            textures.meshMetric[0] = mesh->GetMeshMetric(0);
        if (hasUV1)
            textures.meshMetric[1] = mesh->GetMeshMetric(1);
        const Matrix4x4f matrix = m_Renderer.GetLocalToWorldMatrix();
        // The three axis scales are multiplied into one factor: a uniform scale of 2 gives 8, and
        // scales of 1, 2 and 3 give 6.
        textures.matrixScale = ColumnLength(matrix, 0) * ColumnLength(matrix, 1) * ColumnLength(matrix, 2);
        // Material textures are all recorded against UV set 0, so without that channel there is
        // nothing to measure them by.
        if (hasUV0)
        {
            for (int32_t i = 0; i < m_Renderer.GetMaterialCount(); ++i)
            {
                const Material* material = PPtr<Material>::FromInstanceID(m_Renderer.GetMaterial(i)).Get();
                if (material == nullptr)
                    continue;
                // Each saved texture property counts, whatever its name, with its own tiling
                // scale.
                for (const auto& [name, env] : material->GetSavedProperties().m_TexEnvs)
                    AddTextureUse(textures, env.m_Texture.Get(), 0, env.m_Scale.x, env.m_Scale.y);
            }
        }
        const RendererData& data = m_Renderer.GetRendererData();
        const LightmapSettings* lightmaps = GetLightmapSettings();
        // The bound check also covers renderers without a lightmap: an index at or past the end of
        // the list, such as 0 with an empty list, adds nothing. One UV channel of the two is
        // enough, though the use is recorded as set 1.
        if ((hasUV0 || hasUV1) && lightmaps != nullptr && data.lightmapIndex < lightmaps->GetLightmaps().size())
        {
            const LightmapData& lightmap = lightmaps->GetLightmaps()[data.lightmapIndex];
            // Only the scale half of lightmapST matters for density; the offset in z and w does
            // not change it. A missing directional lightmap is null and is dropped by
            // AddTextureUse.
            AddTextureUse(textures, lightmap.m_Lightmap.Get(), 1, data.lightmapST.x, data.lightmapST.y);
            AddTextureUse(textures, lightmap.m_DirLightmap.Get(), 1, data.lightmapST.x, data.lightmapST.y);
        }
    }

private:
    Renderer& m_Renderer;
};

// Owns the renderer clients. Unlike the texture map, it gains entries only through
// AddStreamingRenderer, so an entry means that the renderer was registered.
std::unordered_map<Renderer*, std::unique_ptr<RendererStreamingClient>>* s_Renderers = nullptr;

void AddStreamingRenderer(Renderer& renderer)
{
    TextureStreamingManager* manager = GetTextureStreamingManager();
    if (manager == nullptr || s_Renderers == nullptr)
        return;
    // The index operator makes an empty entry for a new renderer, which is filled just below. A
    // renderer that is already known keeps its client, so the manager sees the same object on a
    // repeated call.
    std::unique_ptr<RendererStreamingClient>& client = (*s_Renderers)[&renderer];
    if (client == nullptr)
        client = std::make_unique<RendererStreamingClient>(renderer);
    manager->AddRenderer(*client);
}

void RemoveStreamingRenderer(Renderer& renderer)
{
    if (s_Renderers == nullptr)
        return;
    auto found = s_Renderers->find(&renderer);
    if (found == s_Renderers->end())
        return;
    // The manager has to let go of the client before erase destroys it.
    if (TextureStreamingManager* manager = GetTextureStreamingManager())
        manager->RemoveRenderer(*found->second);
    s_Renderers->erase(found);
}

// A material's texture changed: its owner renderer's references are rebuilt.
void MaterialTextureChanged(Material& material)
{
    TextureStreamingManager* manager = GetTextureStreamingManager();
    // A shared material has no owner and stops here, so a change to it does not rebuild the
    // references of the renderers that use it.
    if (manager == nullptr || s_Renderers == nullptr || material.GetOwnerRendererID() == kInstanceIDNone)
        return;
    Renderer* owner = PPtr<Renderer>::FromInstanceID(material.GetOwnerRendererID()).Get();
    // An owner that no longer exists and one that is not registered both end up as end(), so the
    // single check below covers them.
    auto found = owner != nullptr ? s_Renderers->find(owner) : s_Renderers->end();
    if (found != s_Renderers->end())
        manager->OnMaterialTextureChanged(*found->second);
}

// Null when there are no quality settings or no levels. Callers must handle that, and each has its
// own fallback value: 2 levels, 1024 requests and all cameras.
const QualitySetting* CurrentLevel()
{
    const QualitySettings* settings = GetQualitySettings();
    return settings != nullptr && !settings->GetLevels().empty() ? &settings->GetCurrent() : nullptr;
}

bool IsMipStreamingSupported()
{
    // Read afresh on each call, so a change of the capability after the start is seen at the next
    // check.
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
    // The null test comes first and guards the read of the level; with no level all cameras are
    // added.
    return level == nullptr || level->streamingMipmapsAddAllCameras;
}

int GlobalMipSkip()
{
    return Texture::GetGlobalMipSkip();
}

void CollectCameras(std::vector<StreamingCamera>& cameras)
{
    // Before the render manager is made (or after it went) there are none.
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    RenderManager& renderManager = *manager;
    // Sized from the current count. Only the first count entries, as returned by the second call,
    // are read, so a lower number leaves unused slots and not stale cameras.
    std::vector<Camera*> all(static_cast<size_t>(renderManager.GetAllCamerasCount()));
    const int count = renderManager.GetAllCameras(all.data(), static_cast<int>(all.size()));
    for (int i = 0; i < count; ++i)
    {
        Camera* camera = all[static_cast<size_t>(i)];
        if (camera == nullptr)
            continue;
        // The values are copied out, and the camera pointer itself is not passed on.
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

// The flag decides only about the textures; the renderers of the scene are registered in either
// case.
void RegisterLoadedObjects(TextureStreamingManager& manager, bool textures)
{
    if (textures)
    {
        dynamic_array<Object*> loaded;
        Object::FindAllObjectsOfType(TypeOf<Texture2D>(), loaded, true);
        for (Object* object : loaded)
        {
            // The cast is unchecked because the search above returned only objects of type
            // Texture2D. The lookup also makes clients for textures loaded before the module
            // started.
            if (StreamingTextureClient* client = GetStreamingTextureClient(*static_cast<Texture2D*>(object)))
                manager.AddTexture(*client);
        }
    }
    // Every renderer in the renderer scene (registering twice does nothing).
    RendererScene& scene = GetRendererScene();
    SceneNode* nodes = scene.GetNodes();
    for (size_t i = 0; i < scene.GetNodeCount(); ++i)
    {
        // The cast gives null for an empty node and for a node whose renderer is of another kind,
        // and both are passed over.
        if (Renderer* renderer = dynamic_cast<Renderer*>(nodes[i].renderer))
            AddStreamingRenderer(*renderer);
    }
}

void AddStreamingTexture(Texture& texture)
{
    TextureStreamingManager* manager = GetTextureStreamingManager();
    StreamingTextureClient* client = GetStreamingTextureClient(texture);
    // The client is null for a texture that is not 2D and when the module is stopped.
    if (manager != nullptr && client != nullptr)
        manager->AddTexture(*client);
}

void RemoveStreamingTexture(Texture& texture)
{
    if (s_Clients == nullptr)
        return;
    // Searched directly and not through GetStreamingTextureClient, which would make a client for a
    // texture that never had one just to remove it.
    auto found = s_Clients->find(&texture);
    if (found == s_Clients->end())
        return;
    // The manager drops its reference first, as the client dies with the erase.
    if (TextureStreamingManager* manager = GetTextureStreamingManager())
        manager->RemoveTexture(*found->second);
    s_Clients->erase(found);
}

// A streamed texture loading skips the top mips streaming would drop.
int StreamingMipsToSkip()
{
    TextureStreamingManager* manager = GetTextureStreamingManager();
    // Without running streaming the answer is 0 and textures load in full. With a reduction of 2,
    // a texture 256 wide would load from its 64 wide mip on.
    if (manager == nullptr || !manager->IsStreamingEnabled() || !manager->IsInitialised())
        return 0;
    return manager->GetStreamingMaxMipReduction();
}

// The texture uploaded its own pixels: it is registered again from them.
void StreamingTextureUploaded(Texture& texture)
{
    TextureStreamingManager* manager = GetTextureStreamingManager();
    StreamingTextureClient* client = GetStreamingTextureClient(texture);
    // A negative index means that the texture is not registered. It is left alone here, so an
    // upload by itself does not make it join.
    if (manager == nullptr || client == nullptr || client->GetStreamingIndex() < 0)
        return;
    // Removing first makes the manager read size and format from the client anew, since adding is
    // what takes them in. The client object is kept, but its index may change.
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
    // An unchanged count is not passed on, so applying the same quality level again leaves the
    // batching as it is.
    if (renderersPerFrame != manager->GetRenderersPerBatch())
        manager->SetRenderersPerFrame(renderersPerFrame);
}
} // namespace

StreamingTextureClient* GetStreamingTextureClient(Texture& texture)
{
    Texture2D* texture2D = dynamic_cast<Texture2D*>(&texture);
    if (texture2D == nullptr || s_Clients == nullptr)
        return nullptr;
    // Made on first use, so asking for a 2D texture's client never fails while the module runs.
    // The map keeps ownership: the returned pointer is valid until RemoveStreamingTexture or
    // StopTextureStreaming.
    std::unique_ptr<Texture2DStreamingClient>& client = (*s_Clients)[&texture];
    if (client == nullptr)
        client = std::make_unique<Texture2DStreamingClient>(*texture2D);
    return client.get();
}

StreamingRendererClient* GetStreamingRendererClient(Renderer& renderer)
{
    if (s_Renderers == nullptr)
        return nullptr;
    // Only looks up. Null means that the renderer is not registered, which the tests rely on.
    auto found = s_Renderers->find(&renderer);
    return found != s_Renderers->end() ? found->second.get() : nullptr;
}

void StartTextureStreaming()
{
    // The maps come first, because the functions hooked up below return early while they are null.
    // Existing maps are kept if the module is started twice.
    if (s_Clients == nullptr)
        s_Clients = new std::unordered_map<Texture*, std::unique_ptr<Texture2DStreamingClient>>();
    if (s_Renderers == nullptr)
        s_Renderers = new std::unordered_map<Renderer*, std::unique_ptr<RendererStreamingClient>>();
    // The callbacks are plain functions without state; they fetch settings, cameras and scene from
    // the engine's globals when called, so nothing is captured here.
    TextureStreamingEnvironment environment;
    environment.isMipStreamingSupported = &IsMipStreamingSupported;
    environment.maxLevelReduction = &MaxLevelReduction;
    environment.maxFileIORequests = &MaxFileIORequests;
    environment.addAllCameras = &AddAllCameras;
    environment.globalMipSkip = &GlobalMipSkip;
    environment.collectCameras = &CollectCameras;
    environment.registerLoadedObjects = &RegisterLoadedObjects;
    CreateTextureStreamingManager(environment);

    // The seams are filled only after the manager exists, so a call that arrives through them
    // finds it.
    TextureServices& textures = GetTextureServices();
    textures.addStreamingTexture = &AddStreamingTexture;
    textures.removeStreamingTexture = &RemoveStreamingTexture;
    textures.streamingMipsToSkip = &StreamingMipsToSkip;
    textures.streamingTextureUploaded = &StreamingTextureUploaded;
    GetQualitySettingsServices().applyStreamingSettings = &ApplyStreamingSettings;
    GetRendererStreamingServices().addRenderer = &AddStreamingRenderer;
    GetRendererStreamingServices().removeRenderer = &RemoveStreamingRenderer;
    GetMaterialServices().notifyTextureStreaming = &MaterialTextureChanged;
}

void StopTextureStreaming()
{
    TextureServices& textures = GetTextureServices();
    // A seam is cleared only while it still holds this module's function, so a replacement set by
    // someone else survives. One pointer stands for its whole group, since Start sets them
    // together.
    if (textures.addStreamingTexture == &AddStreamingTexture)
    {
        textures.addStreamingTexture = nullptr;
        textures.removeStreamingTexture = nullptr;
        textures.streamingMipsToSkip = nullptr;
        textures.streamingTextureUploaded = nullptr;
    }
    if (GetQualitySettingsServices().applyStreamingSettings == &ApplyStreamingSettings)
        GetQualitySettingsServices().applyStreamingSettings = nullptr;
    if (GetRendererStreamingServices().addRenderer == &AddStreamingRenderer)
    {
        GetRendererStreamingServices().addRenderer = nullptr;
        GetRendererStreamingServices().removeRenderer = nullptr;
    }
    if (GetMaterialServices().notifyTextureStreaming == &MaterialTextureChanged)
        GetMaterialServices().notifyTextureStreaming = nullptr;
    // The manager goes before the maps, because it was given references to the clients they own.
    // The seams are already empty, so no new registration arrives in between.
    DestroyTextureStreamingManager();
    delete s_Clients;
    // Null marks the module as stopped for the functions above and lets a later start make new
    // maps.
    s_Clients = nullptr;
    delete s_Renderers;
    s_Renderers = nullptr;
}

void UpdateTextureStreamingManager()
{
    if (TextureStreamingManager* manager = GetTextureStreamingManager())
        manager->Update();
}

void RegisterTextureStreamingModule(ModuleRegistration& registration)
{
    // Start and stop are tied to the engine module's life, so the manager exists before the player
    // loop entry below has work to do.
    registration.AddEngineModuleWork("Core", &StartTextureStreaming, &StopTextureStreaming);
    registration.JoinPlayerLoopSystem("EarlyUpdate/UpdateTextureStreamingManager", &UpdateTextureStreamingManager);
}
