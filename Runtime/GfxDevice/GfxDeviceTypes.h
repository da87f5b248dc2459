#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/SharedObject.h"
#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Rect.h"

// The value types that travel through the graphics device's operations. Records
// that other modules own (render surfaces, GPU programs, property sheets, ...)
// are only declared here; their modules define them.

class GfxDevice;
class GfxBuffer;
class GpuProgram;
class GpuProgramParameters;
struct GpuProgramCreationRecord;
class ShaderPropertySheet;
class VertexDeclaration;
class DynamicVBO;
class FrameTimingManager;
class GfxAsyncReadbackData;
class GPUSkinPoseBuffer;
struct ImageView;
class IVRDevice;
struct RenderSurfaceBase;
struct RenderPassSetup;
class SharedMeshData;
struct SharedTextureData;
struct SkinPoseData;
struct GPUFence;
struct AsyncReadbackRequestDesc;
struct AsyncUploadRequest;
struct ComputeShaderKernel;
struct ComputeShaderConstantBuffers;
struct ComputeShaderUniforms;
struct ComputeShaderUniform;
struct GfxShaderStageEntry;
struct StereoDrawArguments;
struct BuiltinShaderValues;

// Texture dimensions, as texture bindings and texture properties record them.
enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    // Expected by a texture property that accepts every dimension.
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};

// Renderer ids of the device record.
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

// A texture as the device knows it. 0 is no texture.
struct TextureID
{
    uint32_t m_ID = 0;

    TextureID() = default;
    constexpr explicit TextureID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    friend bool operator==(TextureID a, TextureID b) { return a.m_ID == b.m_ID; }
    friend bool operator!=(TextureID a, TextureID b) { return a.m_ID != b.m_ID; }
};

// The id under which compute work names a buffer. 0 is none.
struct ComputeBufferID
{
    uint32_t m_ID = 0;

    ComputeBufferID() = default;
    constexpr explicit ComputeBufferID(uint32_t id) : m_ID(id) {}
    bool IsValid() const { return m_ID != 0; }
    friend bool operator==(ComputeBufferID a, ComputeBufferID b) { return a.m_ID == b.m_ID; }
    friend bool operator!=(ComputeBufferID a, ComputeBufferID b) { return a.m_ID != b.m_ID; }
};

// Compute programs and constant buffers are handles the device gives out.
struct GfxComputeProgram;
struct GfxConstantBuffer;
using ComputeProgramHandle = GfxComputeProgram*;
using ConstantBufferHandle = GfxConstantBuffer*;

// Buffer target bits of GfxBufferDesc::target.
enum GfxBufferTarget : uint32_t
{
    kGfxBufferTargetVertex = 1 << 0,
    kGfxBufferTargetIndex = 1 << 1,
    kGfxBufferTargetComputeWritable = 1 << 2,
    kGfxBufferTargetComputeReadable = 1 << 4,
};

// The description a buffer is created from (32 bytes).
struct GfxBufferDesc
{
    uint64_t size = 0;
    uint32_t target = 0;
    uint32_t usage = 0; // 0 static
    uint32_t secondHint = 0;
    uint32_t stride = 0;
    ComputeBufferID computeBufferID;
    uint32_t reserved = 0;
};
static_assert(sizeof(GfxBufferDesc) == 32);

// One range of UpdateBufferRanges: size bytes at data go to offset (from the
// start of the buffer).
struct GfxBufferRange
{
    uint32_t offset;
    uint32_t size;
    const void* data;
};

// A vertex stream of a draw: the buffer and its stride in bytes.
struct VertexStreamSource
{
    GfxBuffer* buffer;
    uint32_t stride;
};

// One shader input of a transform-feedback skinning request (16 bytes, as the
// request keeps it): the buffer and its vertex stride, then where the input
// lies inside each vertex and its vertex format. The skinning shader declares
// every input as floats, so integer formats are converted to float values.
// Several inputs may read one interleaved buffer at different offsets.
struct SkinInputStream
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t reserved[2] = {};
};
static_assert(sizeof(SkinInputStream) == 16);

// One sub-mesh draw of DrawBuffers (32 bytes). The instance fields are the
// 64-bit value the batching code leaves at 0.
struct DrawBuffersRange
{
    int32_t topology;
    int32_t firstIndexByte;
    int32_t indexCount;
    int32_t baseVertex;
    int32_t firstVertex;
    int32_t vertexCount;
    uint32_t instanceCount;
    uint32_t baseInstance;
};
static_assert(sizeof(DrawBuffersRange) == 32);

// A vertex channel of a layout: stream, byte offset, format, dimension.
struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;
};

constexpr int kShaderChannelCount = 14;

// A vertex layout: the key by which vertex declarations are found.
struct VertexChannelsInfo
{
    ChannelInfo channels[kShaderChannelCount];
};
static_assert(sizeof(VertexChannelsInfo) == 56);

// The channel masks of up to four vertex streams.
struct VertexStreamsLayout
{
    uint32_t channelMasks[4];
};

// Immutable state descriptions; the device turns each distinct description into
// a state object once (CreateBlendState and the others).
struct GfxBlendTargetState
{
    uint8_t writeMask; // red 8, green 4, blue 2, alpha 1
    uint8_t srcBlend;
    uint8_t dstBlend;
    uint8_t srcBlendAlpha;
    uint8_t dstBlendAlpha;
    uint8_t blendOp;
    uint8_t blendOpAlpha;
    uint8_t reserved;
};

struct GfxBlendState
{
    GfxBlendTargetState renderTargets[8];
    uint8_t separateMRTBlend;
    uint8_t alphaToMask;
    uint8_t reserved[2];
};
static_assert(sizeof(GfxBlendState) == 68);

// Compare functions: 0 disabled, 1 never, 2 less, 3 equal, 4 less-equal,
// 5 greater, 6 not-equal, 7 greater-equal, 8 always.
struct GfxDepthState
{
    uint8_t depthWrite;
    uint8_t depthFunc;
};

struct GfxStencilState
{
    uint8_t stencilEnable;
    uint8_t readMask;
    uint8_t writeMask;
    uint8_t reserved;
    uint8_t stencilFuncFront;
    uint8_t stencilPassOpFront;
    uint8_t stencilFailOpFront;
    uint8_t stencilZFailOpFront;
    uint8_t stencilFuncBack;
    uint8_t stencilPassOpBack;
    uint8_t stencilFailOpBack;
    uint8_t stencilZFailOpBack;
};
static_assert(sizeof(GfxStencilState) == 12);

struct GfxRasterState
{
    int32_t cullMode; // 0 off, 1 front, 2 back
    int32_t depthBias;
    float slopeScaledDepthBias;
    uint8_t depthClip;
    uint8_t reserved[3];
};
static_assert(sizeof(GfxRasterState) == 16);

// State objects: a back end derives its own from these; two objects are the
// same state exactly when their addresses are equal.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// A texture binding of one shader stage (16 bytes).
struct GfxTextureParam
{
    int32_t textureSlot;
    int32_t samplerSlot; // -1 none
    int32_t reserved;
    TextureID textureID;
};

// A sampler binding of SetTextureSamplers (8 bytes).
struct GfxSamplerParam
{
    int32_t samplerSlot;
    int32_t value;
};

// The sampler settings of one texture (40 bytes).
struct TextureSamplerState
{
    TextureDimension dimension;
    int32_t filterMode;
    int32_t wrapU;
    int32_t wrapV;
    int32_t wrapW;
    int32_t anisoLevel;
    float mipBias;
    uint8_t hasMipMaps;
    int32_t colorSpace; // 0 linear sampling, 1 sRGB sampling
    int32_t shadowSamplingMode;
};
static_assert(sizeof(TextureSamplerState) == 40);

// A set of render targets to make current (112 bytes).
struct RenderTargetSetup
{
    RenderSurfaceBase* color[8];
    RenderSurfaceBase* depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubemapFace; // -1 none
    int32_t depthSlice;
    int32_t flags;
    uint8_t colorLoadAction[8];
    uint8_t colorStoreAction[8];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;
};
static_assert(sizeof(RenderTargetSetup) == 112);

// A pooled geometry buffer reference (32 bytes): a buffer, or, with flag 0
// and a kind, the shared geometry buffer of that kind.
struct GeometryBufferReference
{
    GfxBuffer* buffer;
    uint8_t flag;
    int32_t kind;
    uint64_t offset;
    void* mappedData;
};
static_assert(sizeof(GeometryBufferReference) == 32);

// The flag of a thread-buffer reference acquired through a device that
// records for a render thread: the render thread reserves the chunk in its
// own buffer, so the reference names that thread's current chunk of its kind
// and holds a marker (GetRenderThreadGeometryMarker) in place of the buffer.
// The render thread's replay resolves it before the back end sees it.
constexpr uint8_t kGeometryReferenceRenderThread = 2;
// The marker's address: never a buffer, never dereferenced.
GfxBuffer* GetRenderThreadGeometryMarker();

// Kinds of geometry buffers (CreateGeometryBuffer, AcquireGeometryMemory).
enum GeometryBufferKind : uint32_t
{
    kGeometryBufferVertex = 1,
    kGeometryBufferIndex = 2,
};

// How the storage of a geometry buffer is renewed. In both modes chunks
// follow one another and start over at 0 when the next no longer fits; in
// orphan mode the buffer is a stream buffer whose storage is renewed
// (orphaned) at each start from 0, or for every chunk on back ends with
// scratch storage; in append mode the storage is kept.
enum GeometryBufferMode : uint32_t
{
    kGeometryBufferOrphan = 1,
    kGeometryBufferAppend = 2,
};
// The buffer usages geometry buffers are made with (GfxBufferDesc::usage).
constexpr uint32_t kGeometryBufferDynamicUsage = 1;
constexpr uint32_t kGeometryBufferStreamUsage = 2;

// A job of ScheduleGeometryJobs (48 bytes): its table index, its data (which
// starts with the vertex and index write pointers and byte counts) and the
// two buffer ranges it writes.
struct GeometryJobEntry
{
    int32_t jobIndex;
    void* jobData;
    GfxBuffer* vertexBuffer;
    uint32_t vertexOffset;
    uint32_t vertexBytes;
    GfxBuffer* indexBuffer;
    uint32_t indexOffset;
    uint32_t indexBytes;
};
static_assert(sizeof(GeometryJobEntry) == 48);

// A piece of geometry of ScheduleDynamicVBOGeometryJobs; the write pointers
// are filled by the device.
struct DynamicVBOGeometryJobEntry
{
    void* vertexData;
    void* indexData;
    int32_t vertexCount;
    int32_t indexCount;
    int32_t vertexStride;
    int32_t indexStride;
};

using GeometryJobFunction = void (*)(void* jobData);
using GeometryJobForEachFunction = void (*)(DynamicVBOGeometryJobEntry* entries, uint32_t index);
using GeometryJobCombineFunction = void (*)(DynamicVBOGeometryJobEntry* entries);
using GeometryJobFenceCallback = void (*)(const JobFence& fence);

// A pooled geometry buffer's scratch object.
class GeometryScratch
{
public:
    virtual ~GeometryScratch() = default;
    virtual void Prepare() = 0;
};

// The two buffers compute skinning reads: source vertices and bone weights.
struct GfxSkinningSources
{
    GfxBuffer* vertexBuffer;
    GfxBuffer* skinBuffer;
};

// Tile size of a sparse texture.
struct SparseTextureInfo
{
    int32_t tileWidth;
    int32_t tileHeight;
};

// Settings of the asynchronous upload manager (8 bytes).
struct AsyncUploadSettings
{
    int32_t bufferSizeMB;
    int32_t persistentBuffer;
};

// A batch of draw commands prepared by a back end (64 bytes, its layout the
// back end's).
struct GfxPreparedBatch
{
    uint64_t words[8];
};

// The bindings of a compute dispatch: four groups (textures, samplers,
// buffers, random-write targets), each a count and its arrays.
struct ComputeResourceBindings
{
    int32_t textureCount;
    const TextureID* textureIDs;
    const int32_t* textureSecondary;
    const int32_t* textureBindings;
    const int32_t* textureSamplers;
    int32_t samplerCount;
    const uint32_t* samplerStates;
    const int32_t* samplerBindings;
    int32_t bufferCount;
    const ComputeBufferID* bufferIDs;
    const int32_t* bufferBindings;
    const uint64_t* bufferCounterData;
    int32_t randomWriteCount;
    const ComputeBufferID* randomWriteBufferIDs;
    const TextureID* randomWriteTextureIDs;
    const int32_t* randomWriteSecondary;
    const uint8_t* randomWriteMipLevels;
    const uint32_t* randomWriteBindings; // bit 31: a texture target
    const uint64_t* randomWriteCounterData;
};

// The kept frame record of dynamic resolution that the device is handed.
struct DynamicResolutionFrameData
{
    float widthScale;
    float heightScale;
    int32_t qualityLevelValue;
};

// Reference-counted data shared between the main thread, jobs and the render
// thread; the last reference destroys it through its virtual destructor and
// frees it under the label it was made with.
class GfxThreadSharedObject : public ThreadSharedObject<GfxThreadSharedObject>
{
public:
    explicit GfxThreadSharedObject(MemLabelId label) : ThreadSharedObject<GfxThreadSharedObject>(label) {}
    virtual ~GfxThreadSharedObject() = default;
};

// Asynchronous device commands: a shared argument, and one scratch record per
// chunk of work that the device runs (ExecuteAsyncCommands).
struct GfxDeviceAsyncCommand
{
    class Arg : public GfxThreadSharedObject
    {
    public:
        explicit Arg(MemLabelId label) : GfxThreadSharedObject(label) {}
    };

    class ArgScratch : public GfxThreadSharedObject
    {
    public:
        explicit ArgScratch(MemLabelId label) : GfxThreadSharedObject(label) {}
        // Runs once the chunk is done: lets go of what the scratch holds of the
        // shared argument.
        virtual void ThreadedCleanup() = 0;

        GfxDevice* device = nullptr;
    };
};

using GfxAsyncCommandFunction = void (*)(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* arg);

// Called on the device with a phase, 0 then 1 (RunFrameCallbacks).
using GfxDeviceCallback = void (*)(GfxDevice& device, int phase);
// Called with the device and whether it runs on the thread that owns the back end.
using GfxRenderThreadFunction = void (*)(GfxDevice& device, bool onRenderThread);

// Native plug-in callbacks.
using GfxPluginEventFunction = void (*)(int eventID);
using GfxPluginEventAndDataFunction = void (*)(int eventID, void* data);

// What a plug-in's custom texture update receives (IssuePluginCustomTextureUpdate):
// the device fills format, size and bytes per pixel from the texture and clears
// data before the begin event; the plug-in may point data at the new level-0
// pixels, which the device uploads before the end event.
struct GfxPluginTextureUpdateParams
{
    int32_t secondForm; // not 0: the begin/end events 9 and 10 instead of 7 and 8
    TextureID texture;
    int32_t format; // GraphicsFormat
    uint32_t width;
    uint32_t height;
    uint32_t bytesPerPixel;
    void* userData;
    const void* data;
};
enum GfxPluginTextureUpdateEvent : int32_t
{
    kGfxPluginEventTextureUpdateBegin = 7,
    kGfxPluginEventTextureUpdateEnd = 8,
    kGfxPluginEventTextureUpdateBeginV2 = 9,
    kGfxPluginEventTextureUpdateEndV2 = 10,
};
