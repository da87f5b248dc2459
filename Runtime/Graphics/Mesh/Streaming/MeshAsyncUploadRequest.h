#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Texture/AsyncUploadManager.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxBuffer;
class GfxDevice;
class Mesh;
struct MeshCollisionData;

// A streamed mesh's vertex data on its way to the device: the bytes are read
// from the mesh's resource file by the upload manager, converted to the
// device's formats and given their GPU buffers on a job worker, copied into
// the buffers on the device's thread, and the buffers are installed in the
// mesh on the main thread. Pooled; reference counted (the mesh holds one
// reference from the take until the finish, the read one from the start until
// the read fails or the device's fill ends).
struct MeshAsyncUploadRequest : AtomicNode
{
    enum Status : int32_t
    {
        kPending = 0,
        kDone = 1,
        kFailed = 2,
    };

    MeshAsyncUploadRequest();
    ~MeshAsyncUploadRequest();
    MeshAsyncUploadRequest(const MeshAsyncUploadRequest&) = delete;
    MeshAsyncUploadRequest& operator=(const MeshAsyncUploadRequest&) = delete;

    // Every field back to its first value.
    void Reset();

    StreamingInfo streamData;
    // The layout of the bytes in the file, and the layout the buffers are
    // made with; neither holds a data block.
    VertexData storedLayout;
    VertexData adaptedLayout;
    const uint8_t* indexData = nullptr;
    uint32_t indexSize = 2;
    uint32_t indexCount = 0;
    uint32_t usageHint = 0;
    uint32_t secondHint = 0;
    MeshCollisionData* collisionData = nullptr;
    Mesh* mesh = nullptr;
    core::string name;
    bool freeIndices = false;
    GfxBuffer* vertexBuffers[kMaxVertexStreams] = {};
    GfxBuffer* indexBuffer = nullptr;
    bool conversionNeeded = false;
    uint8_t* loadedData = nullptr;
    uint8_t* convertedData = nullptr;
    std::atomic<int32_t> status{kPending};
    AsyncUploadHandle handle;
    std::atomic<int32_t> refCount{0};
    // Takes over the mesh's CPU indices when the mesh does not keep them.
    dynamic_array<uint8_t> indices;

    // A request from the pool (or the heap when the pool is empty) with one
    // reference.
    static MeshAsyncUploadRequest* Take();
    // Schedules the read.
    static void Start(MeshAsyncUploadRequest& request);
    // Until the request is no longer pending; its status.
    static int32_t Wait(MeshAsyncUploadRequest& request);
    // Drops a reference; the last returns the request to the pool.
    static void Release(MeshAsyncUploadRequest& request);

    // The pool of 32 requests, made at the module's start-up and freed at its
    // shut-down; requests taken beyond it join it when released.
    static void CreatePool();
    static void DestroyPool();
    static int GetAllocatedCount();
    static int GetPooledCount();

    // The read's callbacks (the manager's thread, a job worker, the device's
    // thread).
    static JobFence OnReadDone(bool success, uint8_t* data, uint64_t size, uint64_t extraSize, void* userData);
    static void RunJob(MeshAsyncUploadRequest& request);
    static void Upload(GfxDevice& device, uint8_t* data, uint64_t size, void* userData);
    static void Cancel(void* userData);
};

// Fills a request from a streamed mesh (its stream data, stored and adapted
// layouts, indices, name and collision data) and gives the mesh the adapted
// layout without data.
void FillMeshAsyncUploadRequest(Mesh& mesh, MeshAsyncUploadRequest& request);
// Waits for the mesh's request and installs its buffers; "Failed loading
// async data for mesh" when it failed. Drops the mesh's reference.
void FinishMeshAsyncUpload(Mesh& mesh, MeshAsyncUploadRequest& request);
