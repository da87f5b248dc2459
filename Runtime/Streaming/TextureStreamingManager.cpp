/*
 * Keeps the registry of streaming textures and renderers and drives one mip selection job per
 * frame. Update waits for the previous job, takes over its results, issues mip requests to the
 * textures, refreshes one batch of renderers and schedules the next job on it. The streaming data
 * is reference counted and copied on write: the job holds a reference, so changes made meanwhile
 * go through UnshareStreamingData to a private copy. m_Results and m_JobData are not protected
 * that way and may be touched only after WaitForJob. While streaming is off, Update instead brings
 * textures back to the global mip skip.
 */
#include "Runtime/Streaming/TextureStreamingManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// The built-in quality level's limits, used while the environment names none.
constexpr int kDefaultMaxLevelReduction = 2;
// Also bounds the length of the job's request list, through MaxFileIORequests.
constexpr int kDefaultMaxFileIORequests = 1024;
constexpr float kCompactResultsThreshold = 0.1f;
// Guards both the division by the texture scale and the resulting density.
constexpr float kMinimumScale = 1e-6f;

TextureStreamingManager* s_Manager = nullptr;

// The memory comes from the engine allocator, so it must be given back by an explicit destructor
// call and FreeMemory, as ReleaseStreamingData does, and not by delete.
SharedTextureStreamingData* NewStreamingData()
{
    void* memory = AllocateMemory(sizeof(SharedTextureStreamingData), alignof(SharedTextureStreamingData), kMemTextureStreaming,
                                  kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) SharedTextureStreamingData();
}

// Adapts the job to the untyped callback of ScheduleJob. The pointer is the manager's own
// m_JobData, which therefore has to outlive the job.
void RunTextureStreamingJob(void* userData)
{
    TextureStreamingJob(*static_cast<TextureStreamingJobData*>(userData));
}

// Gives memory back once more than a tenth of the texture results' capacity is unused: 80 of 100
// shrinks, 95 of 100 does not. That one vector decides for the others too. Must not run beside the
// job, which writes these vectors.
void ShrinkToFit(TextureStreamingResults& results)
{
    const size_t capacity = results.textures.capacity();
    if (capacity == 0)
        return;
    const float unused = 1.0f - static_cast<float>(results.textures.size()) / static_cast<float>(capacity);
    if (unused <= kCompactResultsThreshold)
        return;
    results.textures.shrink_to_fit();
    results.sortedOrder.shrink_to_fit();
    for (std::vector<StreamingBatchEntry>& batch : results.batches)
        batch.shrink_to_fit();
}
} // namespace

// Sums from the smallest level up, so memory[k] holds levels k to 8 together and never grows with
// k. For 256 x 256 at 4 bytes a pixel, level 8 adds 4, level 7 adds 16 and level 6 adds 64, giving
// 4, 20 and 84.
void ComputeStreamingMemoryByTopMip(int width, int height, TextureFormat format, uint64_t (&memory)[kStreamingMemoryLevels])
{
    // Sizes are counted in the uncrunched format rather than the crunched one.
    const TextureFormat uncrunched = GetUncrunchedTextureFormat(format);
    uint64_t sum = 0;
    for (int level = kStreamingMemoryLevels - 1; level >= 0; --level)
    {
        const int levelWidth = std::max(1, width >> level);
        const int levelHeight = std::max(1, height >> level);
        sum += CalculateImageDataSize(levelWidth, levelHeight, uncrunched);
        memory[level] = sum;
    }
}

TextureStreamingManager::TextureStreamingManager(const TextureStreamingEnvironment& environment)
    : m_Environment(environment), m_Data(NewStreamingData())
{
    m_Data->data.renderersPerBatch = m_RenderersPerBatch;
}

// The job writes into members of this object, so it has to end first. The clients outlive their
// registration and get index -1, which lets them be added again later.
TextureStreamingManager::~TextureStreamingManager()
{
    WaitForJob();
    for (StreamingTextureClient* texture : m_Textures)
    {
        // Freed slots leave null entries in this list; the other two lists are kept dense.
        if (texture != nullptr)
            texture->SetStreamingIndex(-1);
    }
    for (StreamingTextureClient* texture : m_NonStreamingTextures)
        texture->SetStreamingIndex(-1);
    for (StreamingRendererClient* renderer : m_Renderers)
        renderer->SetStreamingIndex(-1);
    ReleaseStreamingData(m_Data);
    m_Data = nullptr;
}

// Drops one reference and destroys the data with the last one. Either the manager or the job may
// be that last holder, on different threads, hence the acquire-release decrement: the destroying
// thread sees all earlier use as finished.
void TextureStreamingManager::ReleaseStreamingData(void* holder)
{
    SharedTextureStreamingData* shared = static_cast<SharedTextureStreamingData*>(holder);
    if (shared == nullptr || shared->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    shared->~SharedTextureStreamingData();
    FreeMemory(shared, kMemTextureStreaming);
}

// Returns data that may be written. If the job still holds a reference, the manager moves to a
// copy and the job keeps reading the old one, which is freed when the job lets go. References
// taken from m_Data before this call may be stale afterwards and have to be fetched again.
TextureStreamingData& TextureStreamingManager::UnshareStreamingData()
{
    if (m_Data->references.load(std::memory_order_acquire) > 1)
    {
        SharedTextureStreamingData* copy = NewStreamingData();
        copy->data = m_Data->data;
        ReleaseStreamingData(m_Data);
        m_Data = copy;
    }
    return m_Data->data;
}

// After this returns, the job no longer uses m_Results or m_JobData and has given up its reference
// to the data. Calling it with no job running does nothing.
void TextureStreamingManager::WaitForJob()
{
    if (!m_JobRunning)
        return;
    SyncFence(m_JobFence);
    m_JobRunning = false;
}

int TextureStreamingManager::GlobalMipSkip() const
{
    return m_Environment.globalMipSkip != nullptr ? std::max(m_Environment.globalMipSkip(), 0) : 0;
}

int TextureStreamingManager::MaxFileIORequests() const
{
    return m_Environment.maxFileIORequests != nullptr ? std::max(m_Environment.maxFileIORequests(), 0) : kDefaultMaxFileIORequests;
}

// Never below the global skip, which keeps the job's minimum and maximum in order: a reduction of
// 2 with a skip of 3 gives 3.
int TextureStreamingManager::GetStreamingMaxMipReduction() const
{
    const int reduction = m_Environment.maxLevelReduction != nullptr ? m_Environment.maxLevelReduction() : kDefaultMaxLevelReduction;
    return std::max(reduction, GlobalMipSkip());
}

// A missing support callback counts as unsupported, and a budget of 0 turns streaming off as well.
bool TextureStreamingManager::IsStreamingEnabled() const
{
    const bool supported = m_Environment.isMipStreamingSupported != nullptr && m_Environment.isMipStreamingSupported();
    return supported && m_Active && m_MemoryBudget != 0;
}

int TextureStreamingManager::GetLoadedMip(int streamingIndex) const
{
    const TextureStreamingData& data = m_Data->data;
    if (streamingIndex < 0 || static_cast<size_t>(streamingIndex) >= data.textures.size() || m_Textures[streamingIndex] == nullptr)
        return 0;
    return data.textures[static_cast<size_t>(streamingIndex)].loadedMip;
}

// The order matters: results can be read only after the wait, finished requests are counted before
// new ones are issued so that their places are free, and m_JobData is read for statistics before
// PrepareJob overwrites it. Does nothing until the manager has been activated once.
void TextureStreamingManager::Update()
{
    if (!m_Initialised)
        return;
    WaitForJob();
    if (m_PendingRequests > 0)
        CountPendingRequests();
    if (IsStreamingEnabled())
    {
        CollectResults();
        // Applies a changed batch size and the current renderer count before the cursor is checked
        // against the batch count.
        SetRenderersPerBatch(m_RenderersPerBatch);
        m_Statistics.budget = m_MemoryBudget;
        m_Statistics.nonStreamedMemory = m_NonStreamedMemory;
        IssueMipRequests();
        ShrinkToFit(m_Results);
        // Wraps here rather than after the increment, because removed renderers can lower the
        // batch count between frames.
        if (m_BatchCursor >= m_BatchCount)
            m_BatchCursor = 0;
        // The batch refreshed here is the one the job evaluates, so its bounds and references are
        // current.
        UpdateRendererBatch(m_BatchCursor);
        const int maximumMip = GetStreamingMaxMipReduction();
        const int minimumMip = GlobalMipSkip();
        if (PrepareJob(m_BatchCursor, minimumMip, maximumMip))
        {
            ScheduleJob(m_JobFence, &RunTextureStreamingJob, &m_JobData);
            m_JobRunning = true;
        }
        ++m_BatchCursor;
        m_StatisticsDirty = true;
        return;
    }
    if (m_RestorePending)
    {
        RestoreFullResolution();
        // Stays pending over several frames, since the request limit may not let all textures be
        // asked at once and loads take time.
        m_RestorePending = CountTexturesOffTarget() != 0;
    }
    if (m_StatisticsDirty)
        RefreshDisabledStatistics();
}

// Reports every active texture at mip 0, as nothing is reduced by a budget now. Current memory is
// set to -1 because loaded mips are not summed here. Clearing the flag avoids repeating the sum
// each frame.
void TextureStreamingManager::RefreshDisabledStatistics()
{
    uint64_t full = m_NonStreamedMemory;
    for (const StreamingTexture& texture : m_Data->data.textures)
    {
        if (texture.active)
            full += texture.Memory(0);
    }
    m_Statistics.budget = m_MemoryBudget;
    m_Statistics.nonStreamedMemory = m_NonStreamedMemory;
    m_Statistics.currentMemory = -1;
    m_Statistics.budgetedMemory = full;
    m_Statistics.desiredMemory = full;
    m_Statistics.fullResolutionMemory = full;
    m_StatisticsDirty = false;
}

// Counts outstanding requests afresh, which also corrects m_PendingRequests. A finished request is
// recorded by making loadedMip equal to requestedMip, the state the rest of the code reads as
// nothing outstanding.
void TextureStreamingManager::CountPendingRequests()
{
    int pending = 0;
    for (size_t i = 0; i < m_Data->data.textures.size(); ++i)
    {
        // Read through m_Data each time: unsharing may replace it.
        const StreamingTexture& texture = m_Data->data.textures[i];
        if (!texture.active || texture.requestedMip == texture.loadedMip)
            continue;
        if (m_Textures[i] != nullptr && m_Textures[i]->IsMipRequestFinished())
        {
            // Fetched anew for writing, since unsharing may have left the reference above pointing
            // at the old copy.
            StreamingTexture& changed = UnshareStreamingData().textures[i];
            changed.loadedMip = changed.requestedMip;
        }
        else
        {
            ++pending;
        }
    }
    m_PendingRequests = pending;
}

// Copies the job's output into the manager's own vectors, so it survives the next job writing
// m_Results. Before the first job the results are empty and so are the copies.
void TextureStreamingManager::CollectResults()
{
    const size_t count = m_Results.textures.size();
    m_DesiredMips.resize(count);
    m_BudgetedMips.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        m_DesiredMips[i] = m_Results.textures[i].desiredMip;
        m_BudgetedMips[i] = m_Results.textures[i].budgetedMip;
    }
    // Only the first requestCount entries are real; the rest of the list is filled with -1.
    m_Requests.assign(m_Results.requests.begin(), m_Results.requests.begin() + std::min<size_t>(m_Results.requests.size(),
                                                                                                static_cast<size_t>(std::max(m_Results.requestCount, 0))));
    m_RequestCount = static_cast<int>(m_Requests.size());
}

// Ten renderers at four per batch give three batches, and no renderers still give one. The job
// derives its own count by the same formula, so the two must stay alike.
void TextureStreamingManager::SetRenderersPerBatch(int renderers)
{
    m_RenderersPerBatch = std::max(renderers, 1);
    // Written only on a difference, as unsharing may copy all the data.
    if (m_Data->data.renderersPerBatch != m_RenderersPerBatch)
        UnshareStreamingData().renderersPerBatch = m_RenderersPerBatch;
    const size_t count = m_Renderers.size();
    const size_t perBatch = static_cast<size_t>(m_RenderersPerBatch);
    m_BatchCount = std::max(1, static_cast<int>((count + perBatch - 1) / perBatch));
}

// Returns true only if a request was started, in which case requestedMip now differs from
// loadedMip and the pending count has grown. The mip is limited to what the texture has: mip 5 of
// a texture with 3 mips becomes 2.
bool TextureStreamingManager::AskForMip(int index, int mip)
{
    StreamingTextureClient* client = m_Textures[static_cast<size_t>(index)];
    if (client == nullptr)
        return false;
    const int clamped = std::clamp(mip, 0, std::max(client->GetMipCount() - 1, 0));
    // Asking for the loaded mip would count as pending although requestedMip would show nothing
    // outstanding.
    if (clamped == m_Data->data.textures[static_cast<size_t>(index)].loadedMip)
        return false;
    if (!client->RequestMipLevel(clamped))
        return false;
    UnshareStreamingData().textures[static_cast<size_t>(index)].requestedMip = static_cast<uint8_t>(clamped);
    ++m_PendingRequests;
    return true;
}

// Publishes the last job's statistics, then works through its request list as far as the limit
// allows.
void TextureStreamingManager::IssueMipRequests()
{
    m_Statistics.nonStreamedMemory = m_JobData.statNonStreamedMemory;
    m_Statistics.budget = m_JobData.statBudget;
    m_Statistics.currentMemory = static_cast<int64_t>(m_JobData.statCurrentMemory);
    m_Statistics.budgetedMemory = m_JobData.statBudgetedMemory;
    m_Statistics.desiredMemory = m_JobData.statDesiredMemory;
    m_Statistics.fullResolutionMemory = m_JobData.statFullMemory;
    // With a limit of 4, 3 pending and 10 listed, one is taken. A limit lowered below the pending
    // count gives 0 instead of a negative number.
    const int count = std::clamp(MaxFileIORequests() - m_PendingRequests, 0, m_RequestCount);
    const std::vector<int> requests(m_Requests.begin(), m_Requests.begin() + count);
    int issued = 0;
    for (int index : requests)
    {
        // Fetched on each round because AskForMip may replace m_Data.
        const TextureStreamingData& data = m_Data->data;
        // The list comes from an earlier state of the data, so each entry is checked again: the
        // texture may since have been removed or have a request outstanding.
        if (index < 0 || static_cast<size_t>(index) >= data.textures.size() || static_cast<size_t>(index) >= m_BudgetedMips.size())
            continue;
        const StreamingTexture& texture = data.textures[static_cast<size_t>(index)];
        if (!texture.active || texture.requestedMip != texture.loadedMip)
            continue;
        const int budgeted = m_BudgetedMips[static_cast<size_t>(index)];
        if (budgeted != texture.loadedMip && AskForMip(index, budgeted))
            ++issued;
    }
    m_Statistics.requestsIssued += static_cast<uint64_t>(issued);
}

// Marks the references for collection when the renderer becomes active or when forced. The flag is
// only ever set here; UpdateRendererBatch clears it after collecting.
void TextureStreamingManager::UpdateStreamingRendererRecord(StreamingRendererClient& renderer, StreamingRenderer& record, bool force)
{
    const bool active = renderer.IsActiveAndEnabled();
    if ((active && !record.active) || force)
        record.refsDirty = true;
    record.active = active;
}

// Collects the renderer's textures with their texel densities and replaces the old list in one
// move. Without a mesh the old references stay. It writes through m_Data directly, so the caller
// must have unshared the data first.
void TextureStreamingManager::RebuildRendererTextureRefs(StreamingRendererClient& renderer, StreamingRenderer& record)
{
    StreamingRendererTextures textures;
    renderer.CollectStreamingTextures(textures);
    if (!textures.hasMesh)
        return;
    TextureStreamingData& data = m_Data->data;
    std::vector<StreamingTextureRef> refs;
    for (const StreamingTextureUse& use : textures.uses)
    {
        if (use.texture == nullptr)
            continue;
        const int index = use.texture->GetStreamingIndex();
        // Streaming and non-streaming textures number their slots separately, so an index alone is
        // ambiguous; the pointer comparison proves that this one is a streaming slot.
        if (index < 0 || static_cast<size_t>(index) >= m_Textures.size() || m_Textures[static_cast<size_t>(index)] != use.texture)
            continue;
        if (use.texture->GetMipCount() <= 1 || !use.texture->HasImageData())
            continue;
        float metric = 1.0f;
        const float scale = use.scaleX * use.scaleY;
        // A mesh metric of 8, a matrix scale of 1 and texture scales of 2 by 2 give 8 / 4 = 2. If
        // the scale or the density is too small, the metric falls back to 1, which keeps zero out
        // of the mip formula's divisor.
        if (scale > kMinimumScale)
        {
            const int uvSet = use.uvSet == 1 ? 1 : 0;
            const float density = textures.meshMetric[uvSet] * textures.matrixScale / scale;
            metric = density < kMinimumScale ? 1.0f : density;
        }
        data.textures[static_cast<size_t>(index)].referenced = true;
        refs.push_back(StreamingTextureRef{index, metric});
    }
    record.textures = std::move(refs);
}

// Bounds are read again every time, as renderers move, while texture references are collected only
// when marked dirty. This spreads the work over as many frames as there are batches.
void TextureStreamingManager::UpdateRendererBatch(int batch)
{
    const size_t perBatch = static_cast<size_t>(m_RenderersPerBatch);
    const size_t first = static_cast<size_t>(batch) * perBatch;
    const size_t last = std::min(first + perBatch, m_Renderers.size());
    // Leaves before unsharing, so an empty batch costs no copy.
    if (first >= last)
        return;
    TextureStreamingData& data = UnshareStreamingData();
    for (size_t i = first; i < last; ++i)
    {
        StreamingRendererClient& renderer = *m_Renderers[i];
        StreamingRenderer& record = data.renderers[i];
        UpdateStreamingRendererRecord(renderer, record, false);
        if (record.refsDirty)
        {
            RebuildRendererTextureRefs(renderer, record);
            record.refsDirty = false;
        }
        record.bounds = renderer.GetWorldBounds();
    }
}

// Fills m_JobData and takes the job's reference to the data. After true the job must be scheduled,
// since only the job gives that reference back. With no textures or no renderers it returns false
// and takes nothing.
bool TextureStreamingManager::PrepareJob(int batch, int minimumMip, int maximumMip)
{
    const TextureStreamingData& data = m_Data->data;
    if (data.liveTextureCount == 0 || m_Renderers.empty())
        return false;
    m_JobData.batch = batch < m_BatchCount ? batch : 0;
    m_JobData.budget = m_MemoryBudget;
    m_JobData.nonStreamedMemory = m_NonStreamedMemory;
    m_JobData.minimumMip = minimumMip;
    m_JobData.maximumMip = maximumMip;
    m_JobData.requestCapacity = MaxFileIORequests();
    m_JobData.cameras.clear();
    const bool addAllCameras = m_Environment.addAllCameras == nullptr || m_Environment.addAllCameras();
    if (addAllCameras && m_Environment.collectCameras != nullptr)
        m_Environment.collectCameras(m_JobData.cameras);
    // Relaxed order is enough, because the manager already holds a reference and the count cannot
    // reach zero meanwhile.
    m_Data->references.fetch_add(1, std::memory_order_relaxed);
    m_JobData.data = &m_Data->data;
    m_JobData.dataHolder = m_Data;
    m_JobData.releaseData = &TextureStreamingManager::ReleaseStreamingData;
    m_JobData.results = &m_Results;
    return true;
}

// Either has the environment register its loaded objects, or discards the results. The callback's
// second argument is true only on the first registration. The results are cleared after waiting
// because a running job would still write to them.
void TextureStreamingManager::Reinitialise()
{
    const bool supported = m_Environment.isMipStreamingSupported != nullptr && m_Environment.isMipStreamingSupported();
    if (supported && m_Active)
    {
        if (m_Environment.registerLoadedObjects != nullptr)
            m_Environment.registerLoadedObjects(*this, !m_TexturesRegistered);
        m_TexturesRegistered = true;
        return;
    }
    WaitForJob();
    m_Results = TextureStreamingResults();
}

// Takes a slot from the free list if there is one, else appends to data.textures and m_Textures
// together, as both are indexed by the same slot. The caller sets the client pointer, which is
// still null on return.
int TextureStreamingManager::AddStreamingTexture(int width, int height, TextureFormat format, int priority, int initialMip)
{
    TextureStreamingData& data = UnshareStreamingData();
    int index = data.freeTextureSlot;
    if (index >= 0)
    {
        // The link has to be read before the slot is reset below, or the rest of the free list
        // would be lost.
        data.freeTextureSlot = data.textures[static_cast<size_t>(index)].nextFreeSlot;
        --data.freeTextureSlotCount;
    }
    else
    {
        index = static_cast<int>(data.textures.size());
        if (data.textures.size() == data.textures.capacity())
            data.textures.reserve(std::max<size_t>(100, data.textures.capacity() * 2));
        data.textures.emplace_back();
        m_Textures.push_back(nullptr);
    }
    StreamingTexture& texture = data.textures[static_cast<size_t>(index)];
    texture = StreamingTexture();
    texture.active = true;
    texture.texelCount = static_cast<float>(width) * static_cast<float>(height);
    // Keeps the priority within int8_t, which the sort key relies on for its top byte.
    texture.priority = static_cast<int8_t>(std::clamp(priority, -128, 127));
    // Stops at 126, since 127 stands for no mip. Loaded and requested start equal, so nothing is
    // outstanding.
    const uint8_t mip = static_cast<uint8_t>(std::clamp(initialMip, 0, static_cast<int>(kStreamingNoMip) - 1));
    texture.loadedMip = mip;
    texture.requestedMip = mip;
    ComputeStreamingMemoryByTopMip(width, height, format, texture.memoryByTopMip);
    ++data.liveTextureCount;
    return index;
}

// A texture that is already registered is ignored. One that cannot stream still adds its size to
// the non-streamed memory, which the job counts against the same budget.
void TextureStreamingManager::AddTexture(StreamingTextureClient& texture)
{
    if (texture.GetStreamingIndex() >= 0)
        return;
    if (texture.GetStreamingMipmaps() && texture.GetMipCount() > 1 && texture.HasImageData())
    {
        // With streaming running, a new texture is recorded at the coarsest permitted mip and the
        // job decides whether to refine it; otherwise it is recorded at mip 0.
        const int initialMip = IsStreamingEnabled() && m_Initialised ? GetStreamingMaxMipReduction() : 0;
        const int index = AddStreamingTexture(texture.GetDataWidth(), texture.GetDataHeight(), texture.GetTextureFormat(),
                                              texture.GetStreamingMipmapsPriority(), initialMip);
        m_Textures[static_cast<size_t>(index)] = &texture;
        texture.SetStreamingIndex(index);
        m_StatisticsDirty = true;
        return;
    }
    texture.SetStreamingIndex(static_cast<int32_t>(m_NonStreamingTextures.size()));
    m_NonStreamingTextures.push_back(&texture);
    m_NonStreamedMemory += texture.GetMemorySize();
    m_StatisticsDirty = true;
}

void TextureStreamingManager::RemoveTexture(StreamingTextureClient& texture)
{
    const int index = texture.GetStreamingIndex();
    if (index < 0)
        return;
    // A finished job has released its reference, so the unsharing below need not copy on its
    // account.
    WaitForJob();
    const size_t slot = static_cast<size_t>(index);
    if (slot < m_Textures.size() && m_Textures[slot] == &texture)
    {
        TextureStreamingData& data = UnshareStreamingData();
        StreamingTexture& record = data.textures[slot];
        const bool outstanding = record.requestedMip != record.loadedMip;
        // Resetting makes the slot inactive, which the job checks, so references renderers still
        // hold to it are skipped. The slot then becomes the head of the free list.
        record = StreamingTexture();
        record.texelCount = -1.0f;
        record.nextFreeSlot = data.freeTextureSlot;
        data.freeTextureSlot = index;
        ++data.freeTextureSlotCount;
        --data.liveTextureCount;
        m_Textures[slot] = nullptr;
        if (outstanding && m_PendingRequests > 0)
            --m_PendingRequests;
    }
    else if (slot < m_NonStreamingTextures.size() && m_NonStreamingTextures[slot] == &texture)
    {
        const uint64_t size = texture.GetMemorySize();
        // The size may differ from the one added at registration, so the subtraction is limited to
        // avoid wrapping below zero.
        m_NonStreamedMemory -= std::min(size, m_NonStreamedMemory);
        m_NonStreamingTextures[slot] = m_NonStreamingTextures.back();
        // If the removed texture was itself the last entry, this sets its own index, which is why
        // the reset to -1 has to come afterwards.
        m_NonStreamingTextures[slot]->SetStreamingIndex(index);
        m_NonStreamingTextures.pop_back();
    }
    texture.SetStreamingIndex(-1);
    m_StatisticsDirty = true;
}

// m_Renderers and data.renderers grow together and share the index. An active renderer is marked
// dirty here, since a new record starts inactive; its references are collected when its batch is
// next refreshed.
void TextureStreamingManager::AddRenderer(StreamingRendererClient& renderer)
{
    if (renderer.GetStreamingIndex() >= 0)
        return;
    TextureStreamingData& data = UnshareStreamingData();
    renderer.SetStreamingIndex(static_cast<int32_t>(m_Renderers.size()));
    m_Renderers.push_back(&renderer);
    data.renderers.emplace_back();
    UpdateStreamingRendererRecord(renderer, data.renderers.back(), false);
}

// Fills the gap with the last renderer in both lists, so they stay dense and parallel. It need not
// wait for the job, which keeps reading its own copy after unsharing.
void TextureStreamingManager::RemoveRenderer(StreamingRendererClient& renderer)
{
    const int index = renderer.GetStreamingIndex();
    if (index < 0 || static_cast<size_t>(index) >= m_Renderers.size() || m_Renderers[static_cast<size_t>(index)] != &renderer)
        return;
    TextureStreamingData& data = UnshareStreamingData();
    const size_t slot = static_cast<size_t>(index);
    data.renderers[slot] = std::move(data.renderers.back());
    data.renderers.pop_back();
    m_Renderers[slot] = m_Renderers.back();
    m_Renderers.pop_back();
    // Skipped when the last renderer was the one removed, as nothing has moved then.
    if (slot < m_Renderers.size())
        m_Renderers[slot]->SetStreamingIndex(index);
    renderer.SetStreamingIndex(-1);
}

void TextureStreamingManager::OnMaterialTextureChanged(StreamingRendererClient& renderer)
{
    const int index = renderer.GetStreamingIndex();
    if (!m_Initialised || index < 0 || static_cast<size_t>(index) >= m_Renderers.size() || m_Renderers[static_cast<size_t>(index)] != &renderer)
        return;
    StreamingRenderer& record = UnshareStreamingData().renderers[static_cast<size_t>(index)];
    // Cleared at once because RebuildRendererTextureRefs keeps the old list when it finds no mesh.
    // Otherwise the list is filled again before the job next evaluates this batch.
    record.textures.clear();
    UpdateStreamingRendererRecord(renderer, record, true);
}

// Points every active texture at the global mip skip and starts the restoring that Update carries
// out while streaming is off. It changes only the manager's own vectors, so a running job does not
// matter.
void TextureStreamingManager::ResetTargets()
{
    const uint8_t target = static_cast<uint8_t>(std::min(GlobalMipSkip(), static_cast<int>(kStreamingNoMip) - 1));
    const size_t count = m_Data->data.textures.size();
    m_DesiredMips.resize(count, target);
    m_BudgetedMips.resize(count, target);
    for (size_t i = 0; i < count; ++i)
    {
        if (!m_Data->data.textures[i].active)
            continue;
        m_DesiredMips[i] = target;
        m_BudgetedMips[i] = target;
    }
    m_RestorePending = true;
    m_StatisticsDirty = true;
}

// m_Active is set first because Reinitialise reads it. m_Initialised follows only after
// registration, so textures added during the first activation are recorded at mip 0. It stays set
// after deactivation, which lets Update go on restoring.
void TextureStreamingManager::SetActive(bool active)
{
    if (active == m_Active)
        return;
    m_Active = active;
    Reinitialise();
    if (active)
        m_Initialised = true;
    else
        ResetTargets();
}

void TextureStreamingManager::SetMemoryBudget(float megabytes)
{
    // Not a number or below zero reads as no budget: streaming off.
    const double bytes = std::isnan(megabytes) || megabytes <= 0.0f ? 0.0 : static_cast<double>(megabytes) * 1024.0 * 1024.0;
    // As a double the limit rounds to 2^64, the first value that does not fit, and converting it
    // would be undefined. 512 megabytes give 536870912 bytes.
    SetMemoryBudgetBytes(bytes >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(bytes));
}

void TextureStreamingManager::SetMemoryBudgetBytes(uint64_t budget)
{
    if (budget == m_MemoryBudget)
        return;
    m_MemoryBudget = budget;
    m_StatisticsDirty = true;
    // A zero budget switches streaming off, so textures have to be led back to full detail.
    if (budget == 0)
        ResetTargets();
}

void TextureStreamingManager::SetRenderersPerFrame(int renderers)
{
    const bool supported = m_Environment.isMipStreamingSupported != nullptr && m_Environment.isMipStreamingSupported();
    if (!supported || !m_Active)
        return;
    // Only stored here; the next Update with streaming enabled passes it to the data and
    // recomputes the batch count.
    m_RenderersPerBatch = std::max(renderers, 1);
}

// Requests the global mip skip for as many textures as the request limit leaves room for. The last
// job's order is used while it matches the texture count, so high priorities go first; after the
// results were cleared or textures were appended, slot order serves instead.
void TextureStreamingManager::RestoreFullResolution()
{
    const int target = GlobalMipSkip();
    int remaining = std::max(MaxFileIORequests() - m_PendingRequests, 0);
    const size_t count = m_Data->data.textures.size();
    const bool sorted = m_Results.sortedOrder.size() == count;
    for (size_t position = 0; position < count && remaining > 0; ++position)
    {
        const int index = sorted ? m_Results.sortedOrder[position] : static_cast<int>(position);
        const StreamingTexture& texture = m_Data->data.textures[static_cast<size_t>(index)];
        // Only textures with nothing outstanding that are not there yet: a
        // texture already at the target is not asked again every frame.
        if (!texture.active || texture.loadedMip == target || texture.requestedMip == target || texture.requestedMip != texture.loadedMip)
            continue;
        if (AskForMip(index, target))
            --remaining;
    }
}

// Compares the loaded mip, so a texture whose request is still running counts as off target.
// Textures added after the targets were set have no entry there and are measured against their own
// requested mip.
int TextureStreamingManager::CountTexturesOffTarget() const
{
    int count = 0;
    const std::vector<StreamingTexture>& textures = m_Data->data.textures;
    for (size_t i = 0; i < textures.size(); ++i)
    {
        const StreamingTexture& texture = textures[i];
        if (!texture.active)
            continue;
        const int target = i < m_BudgetedMips.size() ? m_BudgetedMips[i] : texture.requestedMip;
        if (texture.loadedMip != target)
            ++count;
    }
    return count;
}

// A second call keeps the existing manager and ignores the new environment.
void CreateTextureStreamingManager(const TextureStreamingEnvironment& environment)
{
    if (s_Manager != nullptr)
        return;
    void* memory = AllocateMemory(sizeof(TextureStreamingManager), alignof(TextureStreamingManager), kMemTextureStreaming,
                                  kAllocateOptionNone, __FILE__, __LINE__);
    s_Manager = new (memory) TextureStreamingManager(environment);
}

void DestroyTextureStreamingManager()
{
    if (s_Manager == nullptr)
        return;
    // Matches the placement new in CreateTextureStreamingManager. The pointer is cleared last, so
    // the manager can still be looked up while its destructor runs.
    s_Manager->~TextureStreamingManager();
    FreeMemory(s_Manager, kMemTextureStreaming);
    s_Manager = nullptr;
}

// Null before creation and after destruction.
TextureStreamingManager* GetTextureStreamingManager()
{
    return s_Manager;
}
