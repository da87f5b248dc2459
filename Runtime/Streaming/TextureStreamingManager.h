#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Streaming/TextureStreamingJob.h"

// Mipmap streaming: keeps only as many top mip levels of each streaming 2D
// texture in memory as the renderers that use it need, within the memory
// budget. The manager registers textures and renderers, refreshes one batch
// of renderers per frame, runs the mip selection job and asks the textures
// for the mips the job chose, a limited number per frame.
//
// The manager sees textures and renderers through the two client interfaces
// below; the engine's texture and renderer classes are adapted to them by
// the module that installs the manager.
//
// Threads: main thread. The job reads a reference of the data (copied before
// the main thread changes data the job still holds) and writes the results,
// which the main thread reads only after waiting for the job.

// A texture as streaming sees it.
class StreamingTextureClient
{
public:
    virtual ~StreamingTextureClient() = default;
    // "m_StreamingMipmaps" is set.
    virtual bool GetStreamingMipmaps() const = 0;
    // "m_StreamingMipmapsPriority", unclamped.
    virtual int GetStreamingMipmapsPriority() const = 0;
    virtual int GetMipCount() const = 0;
    virtual bool HasImageData() const = 0;
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual TextureFormat GetTextureFormat() const = 0;
    // Bytes the texture takes (what a non-streaming texture adds).
    virtual uint64_t GetMemorySize() const = 0;
    // Starts loading the texture with the given mip on top; false when the
    // texture refuses (it is asked again by a later frame).
    virtual bool RequestMipLevel(int mip) = 0;
    // The last requested mip has arrived.
    virtual bool IsMipRequestFinished() const = 0;

    // The index the manager gave the texture, -1 while not registered (for a
    // non-streaming texture its place in the non-streaming list).
    int32_t GetStreamingIndex() const { return m_StreamingIndex; }
    void SetStreamingIndex(int32_t index) { m_StreamingIndex = index; }

private:
    int32_t m_StreamingIndex = -1;
};

// One texture property of a renderer's materials, or one of its lightmaps.
struct StreamingTextureUse
{
    StreamingTextureClient* texture = nullptr;
    // 0 for material textures, 1 for lightmaps.
    int uvSet = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

// What a renderer's references are made from.
struct StreamingRendererTextures
{
    // Without a mesh the renderer keeps the references it had.
    bool hasMesh = false;
    // The mesh's texel-density metric of UV sets 0 and 1.
    float meshMetric[2] = {1.0f, 1.0f};
    // |column 0| x |column 1| x |column 2| of the local-to-world matrix.
    float matrixScale = 1.0f;
    // The material textures (when the mesh has a first UV channel) and the
    // lightmaps (when it has a first or second one and the lightmap index is
    // within the scene's lightmaps).
    std::vector<StreamingTextureUse> uses;
};

// A renderer as streaming sees it.
class StreamingRendererClient
{
public:
    virtual ~StreamingRendererClient() = default;
    // Its game object is active in the hierarchy and the renderer enabled.
    virtual bool IsActiveAndEnabled() const = 0;
    virtual AABB GetWorldBounds() const = 0;
    virtual void CollectStreamingTextures(StreamingRendererTextures& textures) const = 0;

    int32_t GetStreamingIndex() const { return m_StreamingIndex; }
    void SetStreamingIndex(int32_t index) { m_StreamingIndex = index; }

private:
    int32_t m_StreamingIndex = -1;
};

// What the manager reads of the engine each frame: device support, the
// quality level's limits, the global mip skip, the cameras, and the loaded
// objects to register when streaming switches on. Null entries: no device
// support, the built-in level's limits, no mip skip, no cameras, nothing
// loaded.
struct TextureStreamingEnvironment
{
    bool (*isMipStreamingSupported)() = nullptr;
    // "streamingMipmapsMaxLevelReduction", "streamingMipmapsMaxFileIORequests"
    // and "streamingMipmapsAddAllCameras".
    int (*maxLevelReduction)() = nullptr;
    int (*maxFileIORequests)() = nullptr;
    bool (*addAllCameras)() = nullptr;
    int (*globalMipSkip)() = nullptr;
    void (*collectCameras)(std::vector<StreamingCamera>& cameras) = nullptr;
    // Calls AddTexture for every loaded 2D texture (when textures is true)
    // and AddRenderer for every renderer in the renderer scene.
    void (*registerLoadedObjects)(class TextureStreamingManager& manager, bool textures) = nullptr;
};

// The data with its reference count: the manager holds one, a running job
// another.
struct SharedTextureStreamingData
{
    std::atomic<int> references{1};
    TextureStreamingData data;
};

struct TextureStreamingStatistics
{
    uint64_t nonStreamedMemory = 0;
    uint64_t budget = 0;
    // -1 while streaming is off.
    int64_t currentMemory = 0;
    uint64_t budgetedMemory = 0;
    uint64_t desiredMemory = 0;
    uint64_t fullResolutionMemory = 0;
    uint64_t requestsIssued = 0;
};

class TextureStreamingManager
{
public:
    static constexpr int kDefaultRenderersPerBatch = 512;

    explicit TextureStreamingManager(const TextureStreamingEnvironment& environment = TextureStreamingEnvironment());
    ~TextureStreamingManager();
    TextureStreamingManager(const TextureStreamingManager&) = delete;
    TextureStreamingManager& operator=(const TextureStreamingManager&) = delete;

    // Once per frame on the main thread.
    void Update();

    // From the quality level.
    void SetActive(bool active);
    void SetMemoryBudget(float megabytes);
    void SetMemoryBudgetBytes(uint64_t bytes);
    void SetRenderersPerFrame(int renderers);

    // From textures: on load or a data change; on destruction or reload.
    void AddTexture(StreamingTextureClient& texture);
    void RemoveTexture(StreamingTextureClient& texture);
    // The loaded mip of a streaming index, 0 when not streaming.
    int GetLoadedMip(int streamingIndex) const;
    // max("streamingMipmapsMaxLevelReduction", global mip skip).
    int GetStreamingMaxMipReduction() const;

    // From renderers entering and leaving the scene.
    void AddRenderer(StreamingRendererClient& renderer);
    void RemoveRenderer(StreamingRendererClient& renderer);
    // A material of the renderer had a texture set.
    void OnMaterialTextureChanged(StreamingRendererClient& renderer);

    // The device supports mip streaming, streaming is active and the budget
    // is not zero.
    bool IsStreamingEnabled() const;
    bool IsActive() const { return m_Active; }
    bool IsInitialised() const { return m_Initialised; }
    uint64_t GetMemoryBudget() const { return m_MemoryBudget; }
    int GetRenderersPerBatch() const { return m_RenderersPerBatch; }
    int GetBatchCount() const { return m_BatchCount; }
    int GetPendingRequestCount() const { return m_PendingRequests; }
    uint64_t GetNonStreamedMemory() const { return m_NonStreamedMemory; }
    const TextureStreamingStatistics& GetStatistics() const { return m_Statistics; }
    const TextureStreamingData& GetData() const { return m_Data->data; }
    const TextureStreamingResults& GetResults() const { return m_Results; }
    size_t GetNonStreamingTextureCount() const { return m_NonStreamingTextures.size(); }
    bool IsRestorePending() const { return m_RestorePending; }

    // Waits for the running job, if any.
    void WaitForJob();

private:
    void Reinitialise();
    void CountPendingRequests();
    void CollectResults();
    void SetRenderersPerBatch(int renderers);
    void IssueMipRequests();
    void UpdateRendererBatch(int batch);
    bool PrepareJob(int batch, int minimumMip, int maximumMip);
    void RestoreFullResolution();
    int CountTexturesOffTarget() const;
    void ResetTargets();
    void RefreshDisabledStatistics();
    bool AskForMip(int index, int mip);

    // Copies the data first when the job still holds it.
    TextureStreamingData& UnshareStreamingData();
    static void ReleaseStreamingData(void* holder);
    void UpdateStreamingRendererRecord(StreamingRendererClient& renderer, StreamingRenderer& record, bool force);
    void RebuildRendererTextureRefs(StreamingRendererClient& renderer, StreamingRenderer& record);
    int AddStreamingTexture(int width, int height, TextureFormat format, int priority, int initialMip);

    int GlobalMipSkip() const;
    int MaxFileIORequests() const;

    TextureStreamingEnvironment m_Environment;
    SharedTextureStreamingData* m_Data = nullptr;
    TextureStreamingResults m_Results;
    std::vector<StreamingTextureClient*> m_Textures;
    std::vector<StreamingTextureClient*> m_NonStreamingTextures;
    uint64_t m_NonStreamedMemory = 0;
    std::vector<StreamingRendererClient*> m_Renderers;
    std::vector<uint8_t> m_DesiredMips;
    std::vector<uint8_t> m_BudgetedMips;
    std::vector<int> m_Requests;
    int m_RequestCount = 0;
    uint64_t m_MemoryBudget = 0;
    int m_RenderersPerBatch = kDefaultRenderersPerBatch;
    int m_BatchCount = 1;
    int m_BatchCursor = 0;
    int m_PendingRequests = 0;
    bool m_Active = false;
    bool m_Initialised = false;
    bool m_TexturesRegistered = false;
    bool m_RestorePending = false;
    bool m_StatisticsDirty = true;
    bool m_JobRunning = false;
    JobFence m_JobFence;
    TextureStreamingJobData m_JobData;
    TextureStreamingStatistics m_Statistics;
};

// The memory of levels k to 8 for k = 0..8 of a chain of the size in the
// uncrunched format (each level at least 1 x 1).
void ComputeStreamingMemoryByTopMip(int width, int height, TextureFormat format, uint64_t (&memory)[kStreamingMemoryLevels]);

// The engine-wide manager: made and destroyed by the streaming module's
// start-up and shut-down; null outside them.
void CreateTextureStreamingManager(const TextureStreamingEnvironment& environment);
void DestroyTextureStreamingManager();
TextureStreamingManager* GetTextureStreamingManager();
