#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/AsyncReadbackDesc.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramPatchList.h"
#include "Runtime/GfxDevice/RenderSurface.h"

#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxBuffer;
class ThreadedStreamBuffer;

// The client-side objects that stand for back-end objects, and the payload
// records the client and the worker share. A client state record's address is
// the handle the client hands out; the worker stores the back end's state into
// it before any later command of the stream runs.

struct ClientBlendState
{
    GfxBlendState descriptor;
    const DeviceBlendState* backend = nullptr;
};

struct ClientDepthState
{
    GfxDepthState descriptor;
    const DeviceDepthState* backend = nullptr;
};

struct ClientStencilState
{
    GfxStencilState descriptor;
    const DeviceStencilState* backend = nullptr;
};

struct ClientRasterState
{
    GfxRasterState descriptor;
    const DeviceRasterState* backend = nullptr;
};

// Handles are the client records themselves; null stays null.
inline const ClientBlendState* ClientRecordOf(const DeviceBlendState* state)
{
    return reinterpret_cast<const ClientBlendState*>(state);
}
inline const ClientDepthState* ClientRecordOf(const DeviceDepthState* state)
{
    return reinterpret_cast<const ClientDepthState*>(state);
}
inline const ClientStencilState* ClientRecordOf(const DeviceStencilState* state)
{
    return reinterpret_cast<const ClientStencilState*>(state);
}
inline const ClientRasterState* ClientRecordOf(const DeviceRasterState* state)
{
    return reinterpret_cast<const ClientRasterState*>(state);
}
template <class Record> auto BackendStateOf(const Record* record) -> decltype(record->backend)
{
    return record != nullptr ? record->backend : nullptr;
}

// The client's record of a render surface: the description the engine sees
// (its proxy flag set), the back end's own record behind it (null until the
// thread performing the back end has made it), the back end's setting value
// and the load state.
struct ClientRenderSurface : ProxyRenderSurface
{
    uint32_t setting;
    uint32_t loadState;
};

// Load states of a client surface record, kept while the frame timing is
// open: nothing known, cleared, drawn to, left with contents after being a
// target.
enum ClientSurfaceLoadState : uint32_t
{
    kClientSurfaceLoadNone = 0,
    kClientSurfaceLoadCleared = 1,
    kClientSurfaceLoadDrawn = 2,
    kClientSurfaceLoadLeft = 3,
};

// The client record a surface pointer stands for, or null for null and for
// a record that is not one (a back end's own, passed on as it is).
inline ClientRenderSurface* ClientSurfaceOf(RenderSurfaceBase* surface)
{
    return surface != nullptr && surface->isProxy ? static_cast<ClientRenderSurface*>(surface) : nullptr;
}
inline const ClientRenderSurface* ClientSurfaceOf(const RenderSurfaceBase* surface)
{
    return surface != nullptr && surface->isProxy ? static_cast<const ClientRenderSurface*>(surface) : nullptr;
}
// The back end's record for a surface pointer: a client record's back-end
// record, any other record itself, null for null.
inline RenderSurfaceBase* BackendSurfaceOf(RenderSurfaceBase* surface)
{
    return ResolveRenderSurfaceProxy(surface);
}
inline RenderSurfaceBase* BackendSurfaceOf(const RenderSurfaceBase* surface)
{
    return ResolveRenderSurfaceProxy(const_cast<RenderSurfaceBase*>(surface));
}
// A new client record: zero except sample count 1, mip count 1, dimension 2,
// the colour flag and the proxy flag.
void InitClientRenderSurface(ClientRenderSurface& surface, bool color);
// Gives a client record's back-end record the description (the client
// record's as it was when the operation was called: the stream carries a
// copy, as the main thread goes on changing the record), the proxy flag
// cleared and the resolve target the back end's record of the client's;
// nothing for other records or without a back-end record.
void CopySurfaceDescriptionToBackend(RenderSurfaceBase* surface, const RenderSurfaceBase& description);
static_assert(sizeof(RenderSurfaceBase) == 40);
// The back end's record of a surface as a target: its resolve target set to
// the back end's record of the client's resolve target.
RenderSurfaceBase* BackendTargetOf(RenderSurfaceBase* surface);

// Clear's payload: flags, colour, depth, stencil (28 bytes).
struct ClearCommandRecord
{
    uint32_t flags;
    ColorRGBAf color;
    float depth;
    int32_t stencil;
};
static_assert(sizeof(ClearCommandRecord) == 28);

// What the client keeps per buffer it created (the buffer's client-data
// pointer): the memory of an open write, and its range.
struct BufferWriteRecord
{
    void* memory = nullptr;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// FinishRenderingFrame's payload: bit 0 of signal asks for the present
// signal; parameter -1 means FinishRendering.
struct FinishRenderingFrameRecord
{
    uint8_t signal;
    uint8_t padding[3];
    int32_t parameter;
    int32_t finishCount;
};
static_assert(sizeof(FinishRenderingFrameRecord) == 12);

// LinkObjectsByID's payload (24 bytes at 8-byte alignment).
struct LinkObjectsRecord
{
    uint32_t idA;
    uint32_t idB;
    uint32_t idC;
    uint32_t padding;
    uint64_t kind;
};
static_assert(sizeof(LinkObjectsRecord) == 24);

// UpdateBufferRanges' payload (32 bytes at 8-byte alignment); bit 0 of flags
// passes the caller's ranges by pointer.
struct UpdateBufferRangesRecord
{
    GfxBuffer* buffer;
    uint32_t flags;
    uint32_t count;
    uint64_t rangeStart;
    uint64_t rangeEnd;
};
static_assert(sizeof(UpdateBufferRangesRecord) == 32);
// The ranges the worker rebuilds from a copied block fit its stack area up to
// this count; more take a temporary block.
constexpr size_t kBufferRangeStackBytes = 2000;
constexpr int kBufferRangeStackCount = static_cast<int>(kBufferRangeStackBytes / 16);

constexpr int kGfxShaderStageCount = 6;

// SetShadersThreadable's payload (96 bytes at 8-byte alignment): the
// programs of the six stages, then their parameter blocks; each stage with a
// program follows with its values' size and the values.
struct ShaderStagesRecord
{
    GpuProgram* programs[kGfxShaderStageCount];
    GpuProgramParameters* parameters[kGfxShaderStageCount];
};
static_assert(sizeof(ShaderStagesRecord) == 96);

// What the client keeps per recording depth (0 the live stream, 1 a display
// list being recorded): the stream it writes to, the patch lists the writing
// of program values fills while a display list is recorded, whether a
// recorded command cannot be replayed, the stages the last
// SetShadersMainThread made active (and whether one was recorded) and the
// stencil reference last stored.
struct RecordingContext
{
    ThreadedStreamBuffer* stream = nullptr;
    GpuProgramPatchList patches;
    bool notReplayable = false;
    bool shadersSet = false;
    bool stageActive[kGfxShaderStageCount] = {};
    int32_t stencilRef = 0;

    // After a display list took the recording: lists emptied (their storage
    // kept), flags and the stencil reference cleared. The stream is its
    // owner's to empty.
    void Reset()
    {
        patches.Clear();
        notReplayable = shadersSet = false;
        for (bool& active : stageActive)
            active = false;
        stencilRef = 0;
    }
};

// UpdateConstantBuffer's payload (16 bytes at 8-byte alignment); size is 0
// without data, else the data block follows.
struct ConstantBufferUpdateRecord
{
    ConstantBufferHandle buffer;
    uint64_t size;
};
static_assert(sizeof(ConstantBufferUpdateRecord) == 16);

// UploadBuffer's payload (16 bytes at 8-byte alignment); with data the
// buffer's whole size follows as a data block (by pointer with flags bit 0).
struct UploadBufferRecord
{
    GfxBuffer* buffer;
    uint32_t flags;
    uint32_t hasData;
};
static_assert(sizeof(UploadBufferRecord) == 16);

// DrawBuffers' payload (32 bytes at 8-byte alignment), followed by the
// streams (16 bytes each, at 8-byte alignment) and the draw ranges (32 bytes
// each).
struct DrawBuffersRecord
{
    GfxBuffer* indexBuffer;
    uint32_t indexStride;
    uint32_t streamCount;
    uint32_t rangeCount;
    uint32_t padding;
    VertexDeclaration* vertexDecl;
};
static_assert(sizeof(DrawBuffersRecord) == 32);

// SkinWithTransformFeedback's payload (48 bytes at 8-byte alignment),
// followed by the input streams (16 bytes each, at 8-byte alignment).
struct SkinWithTransformFeedbackRecord
{
    uint32_t streamCount;
    uint32_t padding0;
    GPUSkinPoseBuffer* poseBuffer;
    GfxBuffer* source;
    uint32_t firstVertex;
    uint32_t bonesPerVertex;
    GfxBuffer* destination;
    uint32_t flags;
    uint8_t runNow;
    uint8_t padding1[3];
};
static_assert(sizeof(SkinWithTransformFeedbackRecord) == 48);

// The 2D texture upload's payload (36 bytes): id, dimension, data size,
// width, height, format, mip count, upload flags, usage mode.
struct UploadTexture2DRecord
{
    uint32_t texture;
    int32_t dimension;
    uint32_t dataSize;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    int32_t usageMode;
};
static_assert(sizeof(UploadTexture2DRecord) == 36);

struct UploadTextureSubData2DRecord
{
    uint32_t texture;
    uint32_t dataSize;
    int32_t mipLevel;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t format;
    uint32_t uploadFlags;
};
static_assert(sizeof(UploadTextureSubData2DRecord) == 36);

struct UploadTextureCubeRecord
{
    uint32_t texture;
    uint32_t dataSize;
    uint32_t faceDataSize;
    int32_t size;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
};
static_assert(sizeof(UploadTextureCubeRecord) == 28);

struct UploadTexture3DRecord
{
    uint32_t texture;
    uint32_t dataSize;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
};
static_assert(sizeof(UploadTexture3DRecord) == 32);

// The array uploads (40 bytes at 8-byte alignment): the block is the element
// size times the count, or the face size times the cube count times 6.
struct UploadTexture2DArrayRecord
{
    uint32_t texture;
    uint32_t padding;
    uint64_t elementSize;
    int32_t width;
    int32_t height;
    int32_t elementCount;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
};
static_assert(sizeof(UploadTexture2DArrayRecord) == 40);

struct UploadTextureCubeArrayRecord
{
    uint32_t texture;
    uint32_t padding0;
    uint64_t faceDataSize;
    int32_t size;
    int32_t cubeCount;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    uint32_t padding1;
};
static_assert(sizeof(UploadTextureCubeArrayRecord) == 40);

// RegisterNativeTexture's payload (24 bytes at 8-byte alignment).
struct RegisterNativeTextureRecord
{
    uint32_t texture;
    uint32_t padding0;
    void* nativeTexture;
    int32_t dimension;
    uint32_t padding1;
};
static_assert(sizeof(RegisterNativeTextureRecord) == 24);

// CreateSparseTexture's payload (32 bytes at 8-byte alignment): the five
// arguments, then where the worker stores the back end's answer.
struct CreateSparseTextureRecord
{
    uint32_t texture;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t mipCount;
    uint32_t padding;
    SparseTextureInfo* result;
};
static_assert(sizeof(CreateSparseTextureRecord) == 32);

// UploadSparseTextureTile's payload (24 bytes); a data block follows when
// the size is not 0.
struct UploadSparseTextureTileRecord
{
    uint32_t texture;
    int32_t tileX;
    int32_t tileY;
    int32_t mipLevel;
    uint32_t dataSize;
    int32_t rowPitch;
};
static_assert(sizeof(UploadSparseTextureTileRecord) == 24);

// ReadbackImage's payload (32 bytes at 8-byte alignment).
struct ReadbackImageRecord
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    uint8_t* pixels;
    uint8_t* result;
};
static_assert(sizeof(ReadbackImageRecord) == 32);

// ReadPixels' payload (40 bytes at 8-byte alignment).
struct ReadPixelsRecord
{
    ImageView* destination;
    int32_t sourceX;
    int32_t sourceY;
    int32_t width;
    int32_t height;
    int32_t destinationX;
    int32_t destinationY;
    uint8_t* result;
};
static_assert(sizeof(ReadPixelsRecord) == 40);

// The name commands of objects by pointer (16 bytes at 8-byte alignment);
// the name's n bytes follow.
struct ObjectNameRecord
{
    const void* object;
    uint32_t length;
    uint32_t padding;
};
static_assert(sizeof(ObjectNameRecord) == 16);

// The client's asynchronous readback record: the caller reads status; the
// back end's own record lives on the render thread, which publishes its
// status after each request or update it handled (published status first,
// then the request number, both with release order).
class ThreadedAsyncReadbackData : public GfxAsyncReadbackData
{
public:
    GfxAsyncReadbackData* backend = nullptr;
    // Requests the client has written.
    int32_t requestNumber = 0;
    // The request the render thread handled last, and the back end's status
    // after it.
    std::atomic<int32_t> completedRequest{-1};
    std::atomic<int32_t> publishedStatus{kStatusFailed};
};
static_assert(sizeof(AsyncReadbackRequestDesc) == 56);

// IssuePluginDataEvent's record (32 bytes), copied into its command.
constexpr uint32_t kPluginDataEventRecordSize = 32;
// The custom texture update's record in its command (48 bytes at 8-byte
// alignment): the parameters, then zeros.
struct PluginTextureUpdateRecord
{
    GfxPluginTextureUpdateParams params;
    uint8_t padding[48 - sizeof(GfxPluginTextureUpdateParams)];
};
static_assert(sizeof(PluginTextureUpdateRecord) == 48);

// A compute-buffer range of SetComputeBufferData and GetComputeBufferData.
struct ComputeBufferRangeRecord
{
    GfxBuffer* buffer;
    uint64_t size;
    uint64_t offset;
};
static_assert(sizeof(ComputeBufferRangeRecord) == 24);

// AsyncResourceUpload's two pointers (16 bytes at 8-byte alignment); the
// 8-byte settings follow.
struct AsyncResourceUploadRecord
{
    AsyncUploadRequest* request;
    void* context;
};
static_assert(sizeof(AsyncResourceUploadRecord) == 16);
static_assert(sizeof(AsyncUploadSettings) == 8);

// The client's compute program: the handle it gives out is this box's
// address; the back end's handle inside is null until the back end made it.
struct ClientComputeProgram
{
    ComputeProgramHandle backend = nullptr;
};
inline ClientComputeProgram* ClientRecordOf(ComputeProgramHandle program)
{
    return reinterpret_cast<ClientComputeProgram*>(program);
}
inline ComputeProgramHandle BackendHandleOf(ComputeProgramHandle program)
{
    return program != nullptr ? ClientRecordOf(program)->backend : nullptr;
}

// The client's compute constant buffer: the back end's handle and the size.
struct ClientComputeConstantBuffer
{
    ConstantBufferHandle backend = nullptr;
    uint32_t size = 0;
};
inline ClientComputeConstantBuffer* ClientRecordOf(ConstantBufferHandle buffer)
{
    return reinterpret_cast<ClientComputeConstantBuffer*>(buffer);
}
inline ConstantBufferHandle BackendHandleOf(ConstantBufferHandle buffer)
{
    return buffer != nullptr ? ClientRecordOf(buffer)->backend : nullptr;
}

// CreateComputeProgram's payload (24 bytes at 8-byte alignment); the name's
// n bytes and the code block follow.
struct CreateComputeProgramRecord
{
    ClientComputeProgram* program;
    uint64_t nameLength;
    uint64_t codeSize;
};
static_assert(sizeof(CreateComputeProgramRecord) == 24);

// ResolveComputeProgramResources' payload (40 bytes at 8-byte alignment).
struct ResolveComputeProgramRecord
{
    ClientComputeProgram* program;
    ComputeShaderKernel* kernel;
    ComputeShaderConstantBuffers* constantBuffers;
    ComputeShaderUniforms* uniforms;
    uint8_t updateOnly;
    uint8_t padding[7];
};
static_assert(sizeof(ResolveComputeProgramRecord) == 40);

// DrawBuffersIndirect's payload (40 bytes at 8-byte alignment); the streams
// follow at 8-byte alignment.
struct DrawBuffersIndirectRecord
{
    GfxBuffer* indexBuffer;
    uint32_t streamCount;
    uint32_t padding0;
    VertexDeclaration* vertexDecl;
    int32_t topology;
    uint32_t argsBuffer;
    uint32_t argsOffset;
    uint32_t padding1;
};
static_assert(sizeof(DrawBuffersIndirectRecord) == 40);

struct AcquireGeometryMemoryRecord
{
    uint32_t kind;
    uint32_t padding;
    uint64_t count;
    uint64_t stride;
};
static_assert(sizeof(AcquireGeometryMemoryRecord) == 24);

// DrawBuffersFromGeometryJob's payload (104 bytes at 8-byte alignment); the
// draw ranges follow.
struct DrawBuffersFromGeometryJobRecord
{
    GeometryBufferReference vertexChunk;
    uint64_t vertexStride;
    GeometryBufferReference indexChunk;
    uint64_t indexStride;
    int32_t jobIndex;
    uint32_t padding;
    uint64_t rangeCount;
    uint64_t drawInfo;
};
static_assert(sizeof(DrawBuffersFromGeometryJobRecord) == 104);

// ScheduleDynamicVBOGeometryJobs' payload (112 bytes at 8-byte alignment):
// the job's table index, its functions, entries and count, then the vertex
// and the index chunk references (32 zero bytes for an absent one).
struct ScheduleDynamicVBOGeometryJobsRecord
{
    int32_t jobIndex;
    uint32_t padding0;
    GeometryJobForEachFunction jobFunction;
    GeometryJobCombineFunction combineFunction;
    GeometryJobFenceCallback fenceCallback;
    DynamicVBOGeometryJobEntry* entries;
    int32_t count;
    uint32_t padding1;
    GeometryBufferReference vertexChunk;
    GeometryBufferReference indexChunk;
};
static_assert(sizeof(ScheduleDynamicVBOGeometryJobsRecord) == 112);

// ScheduleGeometryJobs' payload (16 bytes at 8-byte alignment); the job
// records follow at 8-byte alignment.
struct ScheduleGeometryJobsRecord
{
    GeometryJobFunction function;
    int32_t count;
    uint32_t padding;
};
static_assert(sizeof(ScheduleGeometryJobsRecord) == 16);

struct BeginDynamicBatchingRecord
{
    uint32_t availableChannels;
    uint32_t channels;
    uint32_t stride;
    uint32_t padding0;
    VertexDeclaration* vertexDecl;
    uint64_t vertexCapacity;
    uint64_t indexCapacity;
    int32_t topology;
    uint32_t padding1;
};
static_assert(sizeof(BeginDynamicBatchingRecord) == 48);

// DynamicBatchMesh's payload (112 bytes at 8-byte alignment); the caller's
// vertices and indices travel by pointer.
struct DynamicBatchMeshRecord
{
    Matrix4x4f matrix;
    const uint8_t* vertices;
    uint32_t firstVertex;
    uint32_t vertexCount;
    const uint16_t* indices;
    uint32_t indexCount;
    VertexStreamsLayout layout;
    uint32_t padding;
};
static_assert(sizeof(DynamicBatchMeshRecord) == 112);

// The chunk a ThreadedDynamicVBO sends (32 bytes at 8-byte alignment): the
// vertex and index strides, the counts written, the topology (-1 no chunk)
// and the counts asked for; the vertex bytes and then the index bytes
// follow, streamed.
struct DynamicVBOChunkRecord
{
    uint32_t vertexStride;
    uint32_t indexStride;
    uint32_t vertexCount;
    uint32_t indexCount;
    int32_t topology;
    uint32_t maxVertices;
    uint32_t maxIndices;
    uint32_t padding;
};
static_assert(sizeof(DynamicVBOChunkRecord) == 32);

// UpdateConstantBuffers' payload (24 bytes at 8-byte alignment): the
// caller's fence and the count; the blocks, handles and sizes follow, each
// an array of 8-byte values.
struct ConstantBuffersUpdateRecord
{
    JobFence fence;
    uint64_t count;
};
static_assert(sizeof(ConstantBuffersUpdateRecord) == 24);

// GrabIntoRenderTexture's payload (32 bytes at 8-byte alignment).
struct GrabIntoRenderTextureRecord
{
    RenderSurfaceBase* colorSurface;
    RenderSurfaceBase* depthSurface;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
static_assert(sizeof(GrabIntoRenderTextureRecord) == 32);

// The surface-resource creations' payload (16 bytes at 8-byte alignment).
struct SurfaceResourcesRecord
{
    uint32_t format;
    uint32_t padding;
    RenderSurfaceBase* surface;
};
static_assert(sizeof(SurfaceResourcesRecord) == 16);

// The back-buffer commands' client records (16 bytes at 8-byte alignment):
// the worker stores the back end's back-buffer records into them.
struct BackBufferRecordsRecord
{
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
};
static_assert(sizeof(BackBufferRecordsRecord) == 16);
