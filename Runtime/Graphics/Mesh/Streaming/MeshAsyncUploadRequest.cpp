/*
 * Carries a streamed mesh's vertex bytes from its resource file into GPU buffers, using a pooled,
 * reference-counted request that several threads work on in turn. FillMeshAsyncUploadRequest
 * describes the mesh in the request and Start queues the read; OnReadDone checks the bytes and
 * hands them to RunJob, which converts them and creates the buffers. Upload then copies the bytes
 * in, while FinishMeshAsyncUpload waits on the status and installs the buffers. The status is the
 * hand-over point: whatever is written before SetStatus can be read by a thread that has seen the
 * new value. kDone means that the buffers exist, not that they are filled yet.
 */
#include "Runtime/Graphics/Mesh/Streaming/MeshAsyncUploadRequest.h"

#include <new>
#include <utility>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshHooks.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Graphics/Mesh/VertexFormatAdaptation.h"
#include "Runtime/Graphics/Texture/TextureUpload.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CappedSemaphore.h"

namespace
{
// The device copies the bytes when it records the update: the read's memory
// goes back to the manager's ring once the fill ends.
constexpr uint32_t kMeshStreamUploadByCopy = 0;
// The number made up front, not a limit: with 33 requests taken, the last comes from the heap, and
// after their release the pool holds 33.
constexpr int kMeshStreamPoolSize = 32;
// The settings a forced upload runs with when the quality settings give none.
constexpr AsyncUploadSettings kMeshStreamDefaultUploadSettings = {16, 1};

// Null before CreatePool and after DestroyPool; Take then allocates and the last Release frees.
AtomicStack* g_Pool = nullptr;
// Counts the requests that exist, pooled or in use; g_Pooled counts the idle ones. Both are plain
// counters that order no other memory, so relaxed access is enough.
std::atomic<int> g_Allocated{0};
std::atomic<int> g_Pooled{0};
// One semaphore for every request: the worker and the failed read signal it,
// the main thread waits on it and looks at the status again after each wake.
CappedSemaphore g_StatusSemaphore(1);

MeshAsyncUploadRequest* NewRequest()
{
    void* memory = AllocateMemory(sizeof(MeshAsyncUploadRequest), 16, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    g_Allocated.fetch_add(1, std::memory_order_relaxed);
    return new (memory) MeshAsyncUploadRequest();
}

// Undoes NewRequest: the memory came from AllocateMemory with placement new, so the destructor is
// called by hand and the block is freed under the same label.
void FreeRequest(MeshAsyncUploadRequest* request)
{
    request->~MeshAsyncUploadRequest();
    FreeMemory(request, kMemGfxDevice);
    g_Allocated.fetch_sub(1, std::memory_order_relaxed);
}

// Frees the index memory at once so that an idle request does not hold on to it. Most other fields
// keep their old values until Reset.
void ReturnToPool(MeshAsyncUploadRequest* request)
{
    request->indices.clear_dealloc();
    request->mesh = nullptr;
    request->collisionData = nullptr;
    if (g_Pool == nullptr)
    {
        FreeRequest(request);
        return;
    }
    // Counted before the push, so a Take that pops the node straight away subtracts from a count
    // that already includes it.
    g_Pooled.fetch_add(1, std::memory_order_relaxed);
    g_Pool->Push(request);
}

// The status is stored before the signal. The other way round, a waiter could wake, still read
// kPending, and go back to sleep with the signal used up.
void SetStatus(MeshAsyncUploadRequest& request, int32_t status)
{
    request.status.store(status, std::memory_order_release);
    g_StatusSemaphore.Signal(1);
}

void MeshUploadJob(void* userData)
{
    MeshAsyncUploadRequest::RunJob(*static_cast<MeshAsyncUploadRequest*>(userData));
}

GfxBuffer* CreateStreamBuffer(GfxDevice& device, const MeshAsyncUploadRequest& request, uint64_t size, uint32_t target, uint32_t stride)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.usage = request.usageHint;
    desc.secondHint = request.secondHint;
    desc.stride = stride;
    return device.CreateBuffer(desc);
}
} // namespace

MeshAsyncUploadRequest::MeshAsyncUploadRequest() : indices(kMemGfxDevice) {}

MeshAsyncUploadRequest::~MeshAsyncUploadRequest() = default;

// Leaves refCount alone, because FillMeshAsyncUploadRequest calls this on a request that its taker
// already holds.
void MeshAsyncUploadRequest::Reset()
{
    streamData = StreamingInfo();
    storedLayout.SetChannels(VertexChannelsInfo{}, 0);
    adaptedLayout.SetChannels(VertexChannelsInfo{}, 0);
    indexData = nullptr;
    indexSize = 2;
    indexCount = 0;
    usageHint = 0;
    secondHint = 0;
    collisionData = nullptr;
    mesh = nullptr;
    name.clear();
    freeIndices = false;
    // Only forgets the pointers and releases no buffer: after a finished upload they belong to the
    // mesh.
    for (GfxBuffer*& buffer : vertexBuffers)
        buffer = nullptr;
    indexBuffer = nullptr;
    conversionNeeded = false;
    loadedData = nullptr;
    convertedData = nullptr;
    status.store(kPending, std::memory_order_relaxed);
    handle = AsyncUploadHandle();
    indices.clear_dealloc();
}

// A pooled request still carries values from its last use, so it has to be filled before Start.
MeshAsyncUploadRequest* MeshAsyncUploadRequest::Take()
{
    MeshAsyncUploadRequest* request = nullptr;
    if (g_Pool != nullptr)
    {
        if (AtomicNode* node = g_Pool->Pop())
        {
            g_Pooled.fetch_sub(1, std::memory_order_relaxed);
            request = static_cast<MeshAsyncUploadRequest*>(node);
        }
    }
    if (request == nullptr)
        request = NewRequest();
    request->refCount.store(1, std::memory_order_release);
    return request;
}

void MeshAsyncUploadRequest::Release(MeshAsyncUploadRequest& request)
{
    // fetch_sub gives the count before the subtraction. With the mesh and the read both holding
    // on, the first release sees 2 and returns, the second sees 1 and recycles the request. Either
    // holder may be the last.
    if (request.refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The last holder's full fence before the request goes back to the pool.
    // ThreadSanitizer does not model fences; there a sequentially consistent
    // read-modify-write of the count stands in for it.
#if defined(__SANITIZE_THREAD__)
    request.refCount.fetch_add(0, std::memory_order_seq_cst);
#else
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
    ReturnToPool(&request);
}

// The read's reference is taken before anything is queued, since the callbacks drop it and may run
// on other threads.
void MeshAsyncUploadRequest::Start(MeshAsyncUploadRequest& request)
{
    // The read's reference.
    request.refCount.fetch_add(1, std::memory_order_acq_rel);
    request.status.store(kPending, std::memory_order_release);
    // Equal layouts mean the file's bytes can be uploaded as they are, with no scratch memory and
    // no conversion pass.
    request.conversionNeeded = !VertexLayoutsEqual(request.storedLayout, request.adaptedLayout);
    AsyncUploadManager* manager = GetAsyncUploadManager();
    if (manager == nullptr || request.streamData.path.empty())
    {
        // No read is queued here, so no callback will drop the read's reference; it is dropped on
        // the spot. The caller still holds its own and learns of the failure from Wait.
        SetStatus(request, kFailed);
        Release(request);
        return;
    }
    AsyncUploadCallbacks callbacks;
    callbacks.readDone = &OnReadDone;
    callbacks.upload = &Upload;
    callbacks.cancel = &Cancel;
    callbacks.userData = &request;
    const uint64_t scratch = request.conversionNeeded ? request.adaptedLayout.GetDataSize() : 0;
    const core::string path = ResolvePathThroughFileSystem(request.streamData.path.c_str());
    request.handle = manager->QueueUploadAsset(path.c_str(), request.streamData.offset, request.streamData.size, scratch, callbacks);
}

// A failed read gets no later fill, so its reference ends here. On the other paths Upload or
// Cancel drops it. The returned fence is that of the conversion job, or an empty one when no job
// was scheduled.
JobFence MeshAsyncUploadRequest::OnReadDone(bool success, uint8_t* data, uint64_t size, uint64_t extraSize, void* userData)
{
    MeshAsyncUploadRequest& request = *static_cast<MeshAsyncUploadRequest*>(userData);
    if (!success)
    {
        SetStatus(request, kFailed);
        Release(request);
        return JobFence();
    }
    // Bytes fewer than the stored layout describes (a damaged or cut file)
    // would be converted and uploaded from past the read: the request fails,
    // and the device's fill, which still comes, only lets it go.
    const uint64_t scratch = request.conversionNeeded ? request.adaptedLayout.GetDataSize() : 0;
    // Four vertices of 24 bytes need 96 bytes, so a 40-byte read fails here.
    if (data == nullptr || size < request.storedLayout.GetDataSize() || extraSize < scratch)
    {
        SetStatus(request, kFailed);
        return JobFence();
    }
    request.loadedData = data;
    // The scratch area begins right after the bytes read: with 72 bytes stored, the converted
    // vertices start at data + 72.
    request.convertedData = request.conversionNeeded ? data + size : data;
    // Without workers the job runs in place, and the status is settled before this returns.
    if (GetJobWorkerThreadCount() == 0)
    {
        RunJob(request);
        return JobFence();
    }
    JobFence fence;
    ScheduleJob(fence, &MeshUploadJob, &request);
    return fence;
}

// Works on the mesh itself as well as the request, so the mesh must stay alive and otherwise
// untouched until the status leaves kPending.
void MeshAsyncUploadRequest::RunJob(MeshAsyncUploadRequest& request)
{
    const VertexData& stored = request.storedLayout;
    const VertexData& adapted = request.adaptedLayout;
    const uint32_t vertexCount = adapted.GetVertexCount();
    // Only channels present in both layouts are converted.
    if (request.conversionNeeded)
        ConvertVertexData(vertexCount, stored.GetChannelMask() & adapted.GetChannelMask(), stored.GetStreams().streams,
                          stored.GetChannels().channels, request.loadedData, adapted.GetStreams().streams, adapted.GetChannels().channels,
                          request.convertedData);

    Mesh& mesh = *request.mesh;
    const int32_t usage = mesh.GetMeshUsageFlags();
    if ((usage & (Mesh::kUsageBuildTriangleCollision | Mesh::kUsageBuildConvexCollision)) != 0 &&
        GetMeshCollisionServices().build != nullptr)
    {
        // The collision meshes are built from the converted bytes, lent to
        // the mesh's vertex data for as long as that takes.
        VertexData& vertices = mesh.GetSharedMeshData().m_VertexData;
        uint8_t* held = vertices.ExchangeDataPointer(request.convertedData);
        if (usage & Mesh::kUsageBuildTriangleCollision)
            mesh.GetCollisionTriangleMesh();
        if (usage & Mesh::kUsageBuildConvexCollision)
            mesh.GetCollisionConvexMesh();
        // The old pointer has to go back before the job ends, or the mesh would keep pointing into
        // the read's memory after that is reused.
        vertices.ExchangeDataPointer(held);
    }

    // Without a device the buffer pointers stay null and the request still ends as kDone.
    if (HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        for (int i = 0; i < kMaxVertexStreams; ++i)
        {
            request.vertexBuffers[i] = nullptr;
            const StreamInfo& stream = adapted.GetStream(i);
            if (stream.channelMask == 0)
                continue;
            // Widened before multiplying: 100 million vertices of 48 bytes are 4.8 billion bytes,
            // which would wrap in 32 bits.
            request.vertexBuffers[i] =
                CreateStreamBuffer(device, request, uint64_t{vertexCount} * stream.stride, kGfxBufferTargetVertex, stream.stride);
        }
        // Every mesh gets an index buffer, an empty one without indices.
        request.indexBuffer = CreateStreamBuffer(device, request, uint64_t{request.indexCount} * request.indexSize, kGfxBufferTargetIndex,
                                                 request.indexSize);
    }
    if (request.freeIndices)
    {
        // The request owns the indices from here on; the device's fill reads
        // them through the same pointer and frees them.
        dynamic_array<uint8_t>& meshIndices = mesh.GetSharedMeshData().m_IndexBuffer;
        dynamic_array<uint8_t> taken(std::move(meshIndices));
        meshIndices = std::move(request.indices);
        request.indices = std::move(taken);
    }
    // Comes last, because the main thread may read the buffers and change the mesh as soon as it
    // sees kDone.
    SetStatus(request, kDone);
}

void MeshAsyncUploadRequest::Upload(GfxDevice& device, uint8_t* data, uint64_t size, void* userData)
{
    (void)data;
    (void)size;
    MeshAsyncUploadRequest& request = *static_cast<MeshAsyncUploadRequest*>(userData);
    // The acquire load pairs with the store in SetStatus and makes the job's buffers and data
    // pointers visible here. A failed request skips the copies and is only released.
    if (request.status.load(std::memory_order_acquire) == kDone)
    {
        for (int i = 0; i < kMaxVertexStreams; ++i)
        {
            GfxBuffer* buffer = request.vertexBuffers[i];
            if (buffer == nullptr)
                continue;
            // All streams share one converted block, so each buffer's bytes start at that stream's
            // offset in the adapted layout.
            device.UpdateBuffer(buffer, request.convertedData + request.adaptedLayout.GetStream(i).offset, kMeshStreamUploadByCopy);
            device.SetBufferName(buffer, request.name.c_str());
        }
        if (request.indexBuffer != nullptr)
        {
            device.UpdateBuffer(request.indexBuffer, request.indexData, kMeshStreamUploadByCopy);
            device.SetBufferName(request.indexBuffer, request.name.c_str());
        }
    }
    // Index memory taken from the mesh may go only now that the device has copied it. The array is
    // empty when the mesh keeps its indices.
    request.indices.clear_dealloc();
    Release(request);
}

void MeshAsyncUploadRequest::Cancel(void* userData)
{
    MeshAsyncUploadRequest& request = *static_cast<MeshAsyncUploadRequest*>(userData);
    // Only a pending request turns into a failed one, which wakes its waiter; a result already
    // published stays.
    if (request.status.load(std::memory_order_acquire) == kPending)
        SetStatus(request, kFailed);
    Release(request);
}

int32_t MeshAsyncUploadRequest::Wait(MeshAsyncUploadRequest& request)
{
    // Pushes this upload through the device now, before blocking on the status. Start leaves the
    // handle empty when it queued nothing, and this step is then skipped.
    if (request.handle.command != nullptr && !AsyncUploadManager::IsUploadDone(request.handle) && HasGfxDevice())
    {
        const TextureServices& services = GetTextureServices();
        const AsyncUploadSettings settings =
            services.currentUploadSettings != nullptr ? services.currentUploadSettings() : kMeshStreamDefaultUploadSettings;
        // The version travels as a number inside the pointer argument; it is not an address.
        GetGfxDevice().AsyncResourceUpload(request.handle.command, reinterpret_cast<void*>(static_cast<uintptr_t>(request.handle.version)),
                                           settings);
    }
    int32_t status = request.status.load(std::memory_order_acquire);
    while (status == kPending)
    {
        g_StatusSemaphore.Wait();
        status = request.status.load(std::memory_order_acquire);
    }
    return status;
}

void MeshAsyncUploadRequest::CreatePool()
{
    if (g_Pool != nullptr)
        return;
    void* memory = AllocateMemory(sizeof(AtomicStack), 16, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    g_Pool = new (memory) AtomicStack();
    for (int i = 0; i < kMeshStreamPoolSize; ++i)
    {
        g_Pool->Push(NewRequest());
        g_Pooled.fetch_add(1, std::memory_order_relaxed);
    }
}

// Frees the idle requests only. One still in use is freed by its last Release, which then finds no
// pool.
void MeshAsyncUploadRequest::DestroyPool()
{
    if (g_Pool == nullptr)
        return;
    for (AtomicNode* node = g_Pool->PopAll(); node != nullptr;)
    {
        // Read before FreeRequest, which destroys the node that holds the link.
        AtomicNode* next = node->Next();
        FreeRequest(static_cast<MeshAsyncUploadRequest*>(node));
        g_Pooled.fetch_sub(1, std::memory_order_relaxed);
        node = next;
    }
    g_Pool->~AtomicStack();
    FreeMemory(g_Pool, kMemGfxDevice);
    g_Pool = nullptr;
}

int MeshAsyncUploadRequest::GetAllocatedCount()
{
    return g_Allocated.load(std::memory_order_relaxed);
}

int MeshAsyncUploadRequest::GetPooledCount()
{
    return g_Pooled.load(std::memory_order_relaxed);
}

// Reads everything it needs from the mesh's stored layout before the final CopyFrom replaces that
// layout with the adapted one.
void FillMeshAsyncUploadRequest(Mesh& mesh, MeshAsyncUploadRequest& request)
{
    request.Reset();
    request.streamData = mesh.GetStreamData();
    request.usageHint = 0;
    request.secondHint = 0;
    SharedMeshData& shared = mesh.GetSharedMeshData();
    VertexData& vertices = shared.m_VertexData;
    request.storedLayout.SetChannels(vertices.GetChannels(), vertices.GetVertexCount());
    request.adaptedLayout.SetChannels(vertices.GetChannels(), vertices.GetVertexCount());
    VertexChannelFormats formats{};
    uint32_t changed = 0;
    // Marks in changed the channels that need another format. Half-float normals of 6 bytes become
    // 12-byte floats on a device without them, so with 12-byte positions the stride grows from 18
    // to 24.
    AdaptVertexFormatsToDevice(GetGraphicsCaps(), request.storedLayout, formats, changed);
    request.adaptedLayout.UpdateLayout(vertices.GetVertexCount(), changed, 0, mesh.GetStreamLayout(vertices.GetChannelMask()), formats);
    request.indexSize = shared.GetIndexSize();
    request.indexData = shared.m_IndexBuffer.data();
    // 12 bytes of 2-byte indices give 6; an index size of 0 gives 0 instead of dividing by it.
    request.indexCount = request.indexSize != 0 ? static_cast<uint32_t>(shared.m_IndexBuffer.size() / request.indexSize) : 0;
    request.freeIndices = !mesh.GetKeepIndices();
    request.name = mesh.GetName();
    request.collisionData = &mesh.GetCollisionData();
    request.mesh = &mesh;
    // The mesh describes the bytes its buffers will hold; it gets no block.
    vertices.CopyFrom(request.adaptedLayout);
}

void FinishMeshAsyncUpload(Mesh& mesh, MeshAsyncUploadRequest& request)
{
    const int32_t status = MeshAsyncUploadRequest::Wait(request);
    if (status == MeshAsyncUploadRequest::kDone)
    {
        MeshBuffers& buffers = mesh.GetMeshBuffers();
        // The mesh's earlier buffers are released before their pointers are overwritten below.
        if (HasGfxDevice())
            buffers.ReleaseBuffers(GetGfxDevice());
        // The mesh has had the adapted channels since the fill, so this format matches the new
        // buffers.
        buffers.m_VertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(mesh.GetVertexData().GetChannels());
        for (int i = 0; i < kMaxVertexStreams; ++i)
        {
            GfxBuffer* buffer = request.vertexBuffers[i];
            buffers.m_VertexStreams[i].buffer = buffer;
            buffers.m_VertexStreams[i].stride = buffer != nullptr ? buffer->GetDesc().stride : 0;
        }
        buffers.m_IndexBuffer = request.indexBuffer;
        // Cleared only on success; a failed mesh stays dirty.
        mesh.ClearDirtyFlags(Mesh::kDirtyVertexData | Mesh::kDirtyIndexData);
    }
    else
    {
        ErrorStringObject("Failed loading async data for mesh", mesh.GetInstanceID());
    }
    // Both outcomes drop the mesh's reference, so the caller must not use the request afterwards.
    // Upload may still be running on the read's reference.
    MeshAsyncUploadRequest::Release(request);
}
