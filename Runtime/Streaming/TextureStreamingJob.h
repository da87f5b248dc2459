#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"

// The mip selection of texture streaming: for one batch of renderers, the
// mip every streaming texture needs for the cameras; the batches merged into
// one target per texture; the targets fitted into the memory budget by
// priority and distance; the ordered list of textures whose mips are to be
// loaded or dropped. Runs as one job per frame: it reads the data and writes
// only the results and the statistics of its job data.

constexpr uint8_t kStreamingNoMip = 127;
constexpr int kStreamingMemoryLevels = 9;

struct StreamingCamera
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float pixelHeight = 0.0f;
    // Degrees, vertical.
    float fieldOfView = 60.0f;
    float mipBias = 0.0f;
    // Carried, not used: every camera counts as a perspective one.
    bool orthographic = false;
    float orthographicSize = 0.0f;
};

struct StreamingTexture
{
    bool active = false;
    int8_t priority = 0;
    float texelCount = 0.0f;
    // Bytes with level k on top, k = 0..8.
    uint64_t memoryByTopMip[kStreamingMemoryLevels] = {};
    uint8_t loadedMip = 0;
    // Equal to the loaded mip while no request is outstanding.
    uint8_t requestedMip = 0;
    // Some renderer's references name the texture.
    bool referenced = false;
    // A free slot (texel count -1, inactive): the next free slot, -1 none.
    int32_t nextFreeSlot = -1;

    uint64_t Memory(int mip) const { return mip >= 0 && mip < kStreamingMemoryLevels ? memoryByTopMip[mip] : 0; }
};

struct StreamingTextureRef
{
    int texture = 0;
    // Texel density of the renderer's use of the texture.
    float metric = 1.0f;
};

struct StreamingRenderer
{
    // Empty at the origin until the renderer's batch is first refreshed.
    AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    std::vector<StreamingTextureRef> textures;
    // Its game object is active in the hierarchy and it is enabled.
    bool active = false;
    // The references are to be collected again.
    bool refsDirty = false;
};

struct TextureStreamingData
{
    std::vector<StreamingTexture> textures;
    std::vector<StreamingRenderer> renderers;
    int renderersPerBatch = 1;
    // The free texture slots, linked through StreamingTexture::nextFreeSlot.
    int32_t freeTextureSlot = -1;
    int liveTextureCount = 0;
    int freeTextureSlotCount = 0;
};

struct StreamingBatchEntry
{
    float distance = 0.0f;
    uint8_t mip = kStreamingNoMip;
};

struct StreamingTextureResult
{
    float distance = 0.0f;
    uint8_t desiredMip = kStreamingNoMip;
    uint8_t budgetedMip = kStreamingNoMip;
    uint32_t sortKey = 0;
};

struct TextureStreamingResults
{
    std::vector<StreamingTextureResult> textures;
    // One entry per texture per batch; batches not evaluated this frame keep
    // their entries from earlier frames.
    std::vector<std::vector<StreamingBatchEntry>> batches;
    // Texture indices by ascending sort key.
    std::vector<int> sortedOrder;
    std::vector<int> requests;
    int requestCount = 0;
};

struct TextureStreamingJobData
{
    int batch = 0;
    std::vector<StreamingCamera> cameras;
    uint64_t budget = 0;
    uint64_t nonStreamedMemory = 0;
    int maximumMip = 0;
    int minimumMip = 0;
    // The file request limit: the longest request list.
    int requestCapacity = 16;
    const TextureStreamingData* data = nullptr;
    TextureStreamingResults* results = nullptr;
    // The job's reference of the data, released (and both cleared) when the
    // job ends; null when the caller keeps the data alive itself.
    void (*releaseData)(void* holder) = nullptr;
    void* dataHolder = nullptr;

    // Statistics written by the job.
    uint64_t statNonStreamedMemory = 0;
    uint64_t statBudget = 0;
    uint64_t statCurrentMemory = 0;
    uint64_t statBudgetedMemory = 0;
    uint64_t statDesiredMemory = 0;
    uint64_t statFullMemory = 0;
};

// The mip one renderer needs of a texture: 0 within 1e-6 squared units of the
// box, else floor(0.5 log2(d² texels / (F metric)) + bias), within [minimum,
// maximum]; F = (pixel height / 2 / tan(fov / 2))².
int ComputeRendererTextureMip(float squaredDistance, float texelCount, float cameraFactor, float metric, float mipBias, int minimumMip,
                              int maximumMip);
float ComputeStreamingCameraFactor(const StreamingCamera& camera);
// ((127 - priority) << 24) | min(distance, 16777215).
uint32_t MakeStreamingSortKey(int8_t priority, float squaredDistance);

void TextureStreamingJob(TextureStreamingJobData& job);
void MergeBatchMips(TextureStreamingJobData& job);
void ApplyMemoryBudget(TextureStreamingJobData& job);
void BuildMipRequestList(TextureStreamingJobData& job);
