#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Host/Metal/MetalTypes.h"

// The memory-backed Metal device (namespace mtl): one class per Metal object
// the engine's Metal device uses, with the framework's selectors as method
// names (the first part of the selector). Buffers and textures own host
// memory; CPU writes, blit copies, clear load actions, multisample resolves
// (sample 0) and mipmap generation (box filter) give real bytes, while draws
// and dispatches are only recorded. Every encoder call is appended to its
// command buffer's log as its selector text and arguments; its effect on
// memory runs when the command buffer executes, in commit order. Misuse the
// platform would reject is reported to the device's validation log (tests
// assert it stays empty) and the call is dropped.
//
// Lifetime follows the platform's reference counting: retain / release, with
// new* results handed over with one reference (Ref adopts it). Objects a
// command buffer uses are retained until it completes. At the device's
// destruction every object of it still alive is a leak (LeakReport).
namespace mtl
{
struct DeviceCore;

class Object
{
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain();
    // Drops one reference; the last one destroys the object. A release past
    // zero is a validation error.
    void release();
    int32_t retainCount() const { return m_References.load(std::memory_order_acquire); }
    // "Buffer", "Texture", ... and the device-wide serial number, as the log
    // names the object ("Buffer#12"; its label when it has one).
    const char* kind() const { return m_Kind; }
    uint64_t serial() const { return m_Serial; }
    std::string name() const;
    const std::string& label() const { return m_Label; }
    void setLabel(const std::string& label) { m_Label = label; }

protected:
    Object(std::shared_ptr<DeviceCore> core, const char* kind);
    virtual ~Object();
    DeviceCore& core() const { return *m_Core; }
    const std::shared_ptr<DeviceCore>& sharedCore() const { return m_Core; }

private:
    std::shared_ptr<DeviceCore> m_Core;
    const char* m_Kind;
    uint64_t m_Serial;
    std::string m_Label;
    std::atomic<int32_t> m_References{1};
};

// One strong reference. Adopt takes over a reference already owned (what
// new* calls return); Retain adds one.
template <class T>
class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    static Ref Adopt(T* object) { Ref r; r.m_Object = object; return r; }
    static Ref Retain(T* object) { if (object) object->retain(); return Adopt(object); }
    Ref(const Ref& other) : m_Object(other.m_Object) { if (m_Object) m_Object->retain(); }
    Ref(Ref&& other) noexcept : m_Object(other.m_Object) { other.m_Object = nullptr; }
    template <class U>
    Ref(const Ref<U>& other) : m_Object(other.get()) { if (m_Object) m_Object->retain(); }
    Ref& operator=(Ref other) noexcept { std::swap(m_Object, other.m_Object); return *this; }
    ~Ref() { if (m_Object) m_Object->release(); }
    T* get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    // Hands the reference to the caller (who releases it).
    T* detach() { T* object = m_Object; m_Object = nullptr; return object; }
    void reset() { *this = Ref(); }

private:
    T* m_Object = nullptr;
};

// Points a raw strong slot at another object: the new one is retained
// before the old one is released, so handing in the object the slot already
// holds keeps it alive. A null object empties the slot.
template <class T>
void RetainInto(T*& slot, std::type_identity_t<T>* object)
{
    if (object != nullptr)
        object->retain();
    if (slot != nullptr)
        slot->release();
    slot = object;
}

// What the device answers to the probes of the engine's device creation.
// The defaults describe a recent device with every feature present.
struct DeviceProfile
{
    std::string name = "Velto Memory GPU";
    // The thread limit of every compute pipeline state.
    uint32_t maxTotalThreadsPerThreadgroup = 512;
    bool gpuFamily1v3 = true;
    bool gpuFamily2v1 = true;
    bool gpuFamily3v1 = true;
    bool gpuFamily3v2 = true;
    // major x 10000 + minor x 100 + patch.
    uint32_t osVersion = 120000;
    bool hasSetBufferOffset = true;
    bool textureViews = true;
    bool heaps = true;
    bool memoryless = true;
    // Extended-range (wide colour) layer formats.
    bool wideColor = true;
    // Bit n set: sample count n is supported (1, 2, 4 and 8 by default).
    uint32_t sampleCounts = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8);
    // The GPU time a command buffer reports (GPUEndTime - GPUStartTime), in
    // seconds; 0 reports the time its execution took.
    double commandBufferGPUSeconds = 0.0;
};

// Command buffers complete on the device's "GPU" thread, in commit order
// (Asynchronous), or inside commit on the committing thread (Synchronous,
// for unit tests).
enum class CompletionMode { Synchronous, Asynchronous };

class Device;
class CommandQueue;
class CommandBuffer;
class Buffer;
class Texture;
class Heap;
class Library;
class Function;
class RenderPipelineState;
class ComputePipelineState;
class DepthStencilState;
class SamplerState;
class Drawable;

struct TextureDescriptor
{
    TextureType textureType = TextureType::Type2D;
    PixelFormat pixelFormat = PixelFormat::RGBA8Unorm;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t arrayLength = 1;
    uint32_t sampleCount = 1;
    TextureUsage usage = kTextureUsageShaderRead;
    StorageMode storageMode = StorageMode::Shared;
    // A layer's framebuffer-only drawable: rendered to and presented, never
    // read.
    bool framebufferOnly = false;
};

struct HeapDescriptor
{
    size_t size = 0;
    StorageMode storageMode = StorageMode::Private;
};

struct RenderPassColorAttachment
{
    Ref<Texture> texture;
    uint32_t level = 0, slice = 0, depthPlane = 0;
    LoadAction loadAction = LoadAction::DontCare;
    StoreAction storeAction = StoreAction::Store;
    ClearColor clearColor{0, 0, 0, 1};
    Ref<Texture> resolveTexture;
    uint32_t resolveLevel = 0, resolveSlice = 0;
};

struct RenderPassDepthStencilAttachment
{
    Ref<Texture> texture;
    uint32_t level = 0, slice = 0;
    LoadAction loadAction = LoadAction::DontCare;
    StoreAction storeAction = StoreAction::DontCare;
    Ref<Texture> resolveTexture;
    double clearDepth = 1.0;
    uint32_t clearStencil = 0;
};

constexpr int kMaxColorAttachments = 8;
constexpr uint32_t kMaxBufferArguments = 31;
constexpr uint32_t kMaxTextureArguments = 31;
constexpr uint32_t kMaxSamplerArguments = 16;

struct RenderPassDescriptor
{
    std::array<RenderPassColorAttachment, kMaxColorAttachments> colorAttachments;
    RenderPassDepthStencilAttachment depthAttachment;
    RenderPassDepthStencilAttachment stencilAttachment;
};

struct RenderPipelineColorAttachment
{
    PixelFormat pixelFormat = PixelFormat::Invalid;
    bool blendingEnabled = false;
    BlendFactor sourceRGBBlendFactor = BlendFactor::One, destinationRGBBlendFactor = BlendFactor::Zero;
    BlendOperation rgbBlendOperation = BlendOperation::Add;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::One, destinationAlphaBlendFactor = BlendFactor::Zero;
    BlendOperation alphaBlendOperation = BlendOperation::Add;
    ColorWriteMask writeMask = kColorWriteMaskAll;
};

struct VertexAttribute { VertexFormat format = VertexFormat::Invalid; uint32_t offset = 0, bufferIndex = 0; };
struct VertexBufferLayout
{
    uint32_t stride = 0;
    VertexStepFunction stepFunction = VertexStepFunction::PerVertex;
    uint32_t stepRate = 1;
};
struct VertexDescriptor
{
    std::array<VertexAttribute, 31> attributes;
    std::array<VertexBufferLayout, 31> layouts;
};

struct AttributeDescriptor
{
    AttributeFormat format = AttributeFormat::Invalid;
    uint32_t offset = 0, bufferIndex = 0;
};
struct BufferLayoutDescriptor
{
    uint32_t stride = 0;
    StepFunction stepFunction = StepFunction::PerVertex;
    uint32_t stepRate = 1;
};
// What a kernel reads per thread from its buffers (the index buffer at
// `indexBufferIndex` for the indexed step functions).
struct StageInputOutputDescriptor
{
    std::array<AttributeDescriptor, 31> attributes;
    std::array<BufferLayoutDescriptor, 31> layouts;
    IndexType indexType = IndexType::UInt16;
    uint32_t indexBufferIndex = 0;
};
struct ComputePipelineDescriptor
{
    Ref<Function> computeFunction;
    std::string label;
    StageInputOutputDescriptor stageInputDescriptor;
};

struct RenderPipelineDescriptor
{
    Ref<Function> vertexFunction;
    Ref<Function> fragmentFunction;
    VertexDescriptor vertexDescriptor;
    std::array<RenderPipelineColorAttachment, kMaxColorAttachments> colorAttachments;
    PixelFormat depthAttachmentPixelFormat = PixelFormat::Invalid;
    PixelFormat stencilAttachmentPixelFormat = PixelFormat::Invalid;
    uint32_t sampleCount = 1;
    bool alphaToCoverageEnabled = false;
    std::string label;
    // Post-tessellation vertex functions.
    TessellationPartitionMode tessellationPartitionMode = TessellationPartitionMode::Pow2;
    Winding tessellationOutputWindingOrder = Winding::Clockwise;
    uint32_t maxTessellationFactor = 16;
    bool tessellationFactorScaleEnabled = false;
    TessellationFactorFormat tessellationFactorFormat = TessellationFactorFormat::Half;
    TessellationControlPointIndexType tessellationControlPointIndexType = TessellationControlPointIndexType::None;
    TessellationFactorStepFunction tessellationFactorStepFunction = TessellationFactorStepFunction::Constant;
};

struct StencilDescriptor
{
    CompareFunction stencilCompareFunction = CompareFunction::Always;
    StencilOperation stencilFailureOperation = StencilOperation::Keep;
    StencilOperation depthFailureOperation = StencilOperation::Keep;
    StencilOperation depthStencilPassOperation = StencilOperation::Keep;
    uint32_t readMask = 0xFF, writeMask = 0xFF;
};

struct DepthStencilDescriptor
{
    CompareFunction depthCompareFunction = CompareFunction::Always;
    bool depthWriteEnabled = false;
    StencilDescriptor frontFaceStencil, backFaceStencil;
    bool stencilEnabled = false;
};

struct SamplerDescriptor
{
    SamplerMinMagFilter minFilter = SamplerMinMagFilter::Nearest, magFilter = SamplerMinMagFilter::Nearest;
    SamplerMipFilter mipFilter = SamplerMipFilter::NotMipmapped;
    uint32_t maxAnisotropy = 1;
    SamplerAddressMode sAddressMode = SamplerAddressMode::ClampToEdge;
    SamplerAddressMode tAddressMode = SamplerAddressMode::ClampToEdge;
    SamplerAddressMode rAddressMode = SamplerAddressMode::ClampToEdge;
    CompareFunction compareFunction = CompareFunction::Never;
    float lodMinClamp = 0, lodMaxClamp = 3.402823466e38f;
    std::string label;
};

struct CompileOptions
{
    bool fastMathEnabled = true;
};

// One library compilation as the device saw it.
struct LibraryCompilation
{
    std::string source;
    CompileOptions options;
    bool succeeded = false;
};

class Device : public Object
{
public:
    // A new device with one reference.
    static Ref<Device> Create(const DeviceProfile& profile = {}, CompletionMode mode = CompletionMode::Synchronous);

    const std::string& deviceName() const;
    const DeviceProfile& profile() const;
    bool supportsFeatureSet(FeatureSet set) const;
    bool supportsTextureSampleCount(uint32_t count) const;
    // Memoryless texture storage and the extended-range colour formats (the
    // profile's settings).
    bool supportsMemorylessStorage() const;
    bool supportsWideColor() const;

    Ref<CommandQueue> newCommandQueue();
    // Memory of the given length, zero-filled (null and a validation error
    // for length 0, as the platform gives none).
    Ref<Buffer> newBuffer(size_t length, ResourceOptions options);
    Ref<Buffer> newBuffer(const void* bytes, size_t length, ResourceOptions options);
    Ref<Texture> newTexture(const TextureDescriptor& descriptor);
    // Null when the profile has no heaps.
    Ref<Heap> newHeap(const HeapDescriptor& descriptor);
    // What a buffer of that length takes in a heap: the length rounded up
    // to 256, aligned to 256.
    struct SizeAndAlign { size_t size, align; };
    SizeAndAlign heapBufferSizeAndAlign(size_t length, ResourceOptions options) const;
    // Compiles by text (Library); null with the message in `error` on failure.
    // Warnings ("#warning" lines) leave a library and fill `error` too.
    // Every compilation is recorded (compiledLibraries).
    Ref<Library> newLibrary(const std::string& source, std::string* error);
    Ref<Library> newLibrary(const std::string& source, const CompileOptions& options, std::string* error);
    // The compilations so far, oldest first.
    std::vector<LibraryCompilation> compiledLibraries() const;
    Ref<RenderPipelineState> newRenderPipelineState(const RenderPipelineDescriptor& descriptor, std::string* error);
    Ref<ComputePipelineState> newComputePipelineState(Function* function, std::string* error);
    Ref<ComputePipelineState> newComputePipelineState(const ComputePipelineDescriptor& descriptor, std::string* error);
    Ref<DepthStencilState> newDepthStencilState(const DepthStencilDescriptor& descriptor);
    Ref<SamplerState> newSamplerState(const SamplerDescriptor& descriptor);
    // What a layer's nextDrawable gives: a drawable over a new render-target
    // texture of that size and format.
    Ref<Drawable> newDrawable(uint32_t width, uint32_t height, PixelFormat format = PixelFormat::BGRA8Unorm,
                              bool framebufferOnly = false);

    // The validation errors reported so far, and forgetting them (here and
    // in AllValidationErrors).
    std::vector<std::string> validationErrors() const;
    void clearValidationErrors();
    // The objects of this device alive now ("Buffer#12 (2 references)"),
    // the device itself excepted.
    std::vector<std::string> liveObjects() const;
    // Asynchronous mode: while paused, committed command buffers wait on the
    // GPU thread (tests use it to keep frames in flight).
    void pauseExecution();
    void resumeExecution();
    // Waits until every committed command buffer has completed.
    void waitUntilIdle();
    // Called with every command buffer of this device as it is committed
    // (on the committing thread, before it executes), so a test can follow
    // a frame across its command buffers; an empty function stops it.
    void setCommitObserver(std::function<void(CommandBuffer*)> observer);

private:
    friend class Object;
    explicit Device(std::shared_ptr<DeviceCore> core);
    ~Device() override;
};

// What the device's destructions reported: one line per object alive when
// its device went away, for every device destroyed so far in the process.
std::vector<std::string> LeakReport();
// The validation errors of every device, including destroyed ones.
std::vector<std::string> AllValidationErrors();
void ClearReports();

class CommandQueue : public Object
{
public:
    Ref<CommandBuffer> commandBuffer();

private:
    friend class Device;
    explicit CommandQueue(std::shared_ptr<DeviceCore> core);
};

class CommandEncoder;
class RenderCommandEncoder;
class ComputeCommandEncoder;
class BlitCommandEncoder;

class CommandBuffer : public Object
{
public:
    using Handler = std::function<void(CommandBuffer*)>;

    // At most one encoder is open; the result stays valid (retained by the
    // command buffer) until it completes.
    RenderCommandEncoder* renderCommandEncoder(const RenderPassDescriptor& descriptor);
    ComputeCommandEncoder* computeCommandEncoder();
    BlitCommandEncoder* blitCommandEncoder();
    void presentDrawable(Drawable* drawable);
    // Reserves the buffer's place in its queue (status Enqueued); commit
    // follows.
    void enqueue();
    void addScheduledHandler(Handler handler);
    void addCompletedHandler(Handler handler);
    void commit();
    void waitUntilScheduled();
    void waitUntilCompleted();
    CommandBufferStatus status() const;
    // Seconds on the host's monotonic clock when execution began and ended
    // (0 before completion).
    double GPUStartTime() const;
    double GPUEndTime() const;
    // Every encoder call so far, "selector args", in order.
    std::vector<std::string> log() const;

    // For the encoders: appends a call and its effect on memory (run when the
    // buffer executes), keeping `resources` alive until completion.
    void record(std::string call, std::function<void()> effect = {}, std::vector<Ref<Object>> resources = {});
    void reportError(const std::string& message) const;
    bool committed() const;

private:
    friend class CommandQueue;
    friend class CommandEncoder;
    friend struct DeviceCore;
    struct State;
    explicit CommandBuffer(std::shared_ptr<DeviceCore> core);
    ~CommandBuffer() override;
    bool canEncode(const char* what);
    void encoderEnded(CommandEncoder* encoder);
    void execute();
    std::unique_ptr<State> m_State;
};

class CommandEncoder : public Object
{
public:
    void endEncoding();
    bool ended() const { return m_Ended; }

protected:
    CommandEncoder(std::shared_ptr<DeviceCore> core, const char* kind, CommandBuffer* buffer);
    // False (with a validation error) once the encoding has ended.
    bool usable(const char* selector);
    void record(std::string call, std::function<void()> effect = {}, std::vector<Ref<Object>> resources = {});
    void error(const std::string& message) const;
    CommandBuffer* m_Buffer;
    bool m_Ended = false;
    virtual void onEnd() {}
};

class RenderCommandEncoder : public CommandEncoder
{
public:
    void setRenderPipelineState(RenderPipelineState* state);
    void setDepthStencilState(DepthStencilState* state);
    void setStencilReferenceValue(uint32_t value);
    void setCullMode(CullMode mode);
    void setFrontFacingWinding(Winding winding);
    void setTriangleFillMode(TriangleFillMode mode);
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setBlendColor(float red, float green, float blue, float alpha);
    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);
    void setVertexBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void setVertexBufferOffset(size_t offset, uint32_t index);
    void setVertexBuffers(const Buffer* const* buffers, const size_t* offsets, Range range);
    void setVertexBytes(const void* bytes, size_t length, uint32_t index);
    void setFragmentBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void setFragmentBufferOffset(size_t offset, uint32_t index);
    void setFragmentBuffers(const Buffer* const* buffers, const size_t* offsets, Range range);
    void setFragmentBytes(const void* bytes, size_t length, uint32_t index);
    void setVertexTexture(Texture* texture, uint32_t index);
    void setVertexTextures(Texture* const* textures, Range range);
    void setFragmentTexture(Texture* texture, uint32_t index);
    void setFragmentTextures(Texture* const* textures, Range range);
    void setVertexSamplerState(SamplerState* sampler, uint32_t index);
    void setVertexSamplerStates(SamplerState* const* samplers, Range range);
    void setFragmentSamplerState(SamplerState* sampler, uint32_t index);
    void setFragmentSamplerStates(SamplerState* const* samplers, Range range);
    void drawPrimitives(PrimitiveType type, uint32_t vertexStart, uint32_t vertexCount, uint32_t instanceCount = 1);
    // Indirect draws (the selectors with indirectBuffer:): the arguments (vertex count, instance count, first
    // vertex, base instance; indexed: index count, instance count, first
    // index, base vertex, base instance) are read by the GPU at the offset.
    void drawPrimitivesIndirect(PrimitiveType type, Buffer* indirectBuffer, size_t indirectBufferOffset);
    void drawIndexedPrimitivesIndirect(PrimitiveType type, IndexType indexType, Buffer* indexBuffer, size_t indexBufferOffset,
                                       Buffer* indirectBuffer, size_t indirectBufferOffset);
    void drawIndexedPrimitives(PrimitiveType type, uint32_t indexCount, IndexType indexType, Buffer* indexBuffer,
                               size_t indexBufferOffset, uint32_t instanceCount = 1);

    // Tessellation: the factor buffer (half-precision factors per patch: 4
    // edge and 2 inside for quad patches, 3 and 1 for triangles) and the
    // patch draw; a draw whose factors would be read past the buffer is
    // refused.
    void setTessellationFactorBuffer(Buffer* buffer, size_t offset, size_t instanceStride);
    void setTessellationFactorScale(float scale);
    void drawPatches(uint32_t controlPoints, uint32_t patchStart, uint32_t patchCount, Buffer* patchIndexBuffer,
                     size_t patchIndexBufferOffset, uint32_t instanceCount, uint32_t baseInstance);

    // Deferred store actions: an attachment whose store action is Unknown
    // gets its real one before endEncoding.
    void setColorStoreAction(StoreAction action, uint32_t index);
    void setDepthStoreAction(StoreAction action);
    void setStencilStoreAction(StoreAction action);

    uint32_t attachmentWidth() const { return m_Width; }
    uint32_t attachmentHeight() const { return m_Height; }

private:
    friend class CommandBuffer;
    RenderCommandEncoder(std::shared_ptr<DeviceCore> core, CommandBuffer* buffer, const RenderPassDescriptor& pass);
    void onEnd() override;
    bool checkBuffer(const char* selector, const Buffer* buffer, size_t offset, uint32_t index);
    void setBufferAt(int stage, const char* selector, Buffer* buffer, size_t offset, uint32_t index);
    void setBufferOffsetAt(int stage, const char* selector, size_t offset, uint32_t index);
    void setBuffersAt(int stage, const char* selector, const Buffer* const* buffers, const size_t* offsets, Range range);
    void setBytesAt(const char* selector, const void* bytes, size_t length, uint32_t index);
    void setTexturesAt(const char* selector, Texture* const* textures, Range range);
    void setSamplersAt(const char* selector, SamplerState* const* samplers, Range range);
    bool readyToDraw(const char* selector);
    RenderPassDescriptor m_Pass;
    uint32_t m_Width = 0, m_Height = 0;
    Ref<RenderPipelineState> m_Pipeline;
    std::array<std::array<Ref<Buffer>, kMaxBufferArguments>, 2> m_Buffers;
    Ref<Buffer> m_FactorBuffer;
    size_t m_FactorOffset = 0;
    size_t m_FactorInstanceStride = 0;
};

class ComputeCommandEncoder : public CommandEncoder
{
public:
    void setComputePipelineState(ComputePipelineState* state);
    void setBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void setBufferOffset(size_t offset, uint32_t index);
    void setBytes(const void* bytes, size_t length, uint32_t index);
    void setTexture(Texture* texture, uint32_t index);
    void setTextures(Texture* const* textures, Range range);
    void setSamplerState(SamplerState* sampler, uint32_t index);
    void setSamplerStates(SamplerState* const* samplers, Range range);
    void dispatchThreadgroups(Size threadgroups, Size threadsPerThreadgroup);
    // The grid over which a kernel with a stage input fetches it.
    void setStageInRegion(Region region);
    // The three group counts are read from the buffer at the offset when
    // the GPU runs it (12 bytes, 4-aligned, inside the buffer).
    void dispatchThreadgroupsWithIndirectBuffer(Buffer* indirectBuffer, size_t indirectBufferOffset, Size threadsPerThreadgroup);

private:
    friend class CommandBuffer;
    bool readyToDispatch(const char* selector, Size threadsPerThreadgroup);
    ComputeCommandEncoder(std::shared_ptr<DeviceCore> core, CommandBuffer* buffer);
    Ref<ComputePipelineState> m_Pipeline;
    std::array<Ref<Buffer>, kMaxBufferArguments> m_Buffers;
    std::array<Ref<Texture>, kMaxTextureArguments> m_Textures;
};

class BlitCommandEncoder : public CommandEncoder
{
public:
    void copyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination, size_t destinationOffset, size_t size);
    void copyFromBuffer(Buffer* source, size_t sourceOffset, size_t sourceBytesPerRow, size_t sourceBytesPerImage,
                        Size sourceSize, Texture* destination, uint32_t destinationSlice, uint32_t destinationLevel,
                        Origin destinationOrigin);
    void copyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel, Origin sourceOrigin, Size sourceSize,
                         Buffer* destination, size_t destinationOffset, size_t destinationBytesPerRow,
                         size_t destinationBytesPerImage);
    void copyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel, Origin sourceOrigin, Size sourceSize,
                         Texture* destination, uint32_t destinationSlice, uint32_t destinationLevel,
                         Origin destinationOrigin);
    void fillBuffer(Buffer* buffer, Range range, uint8_t value);
    void generateMipmaps(Texture* texture);
    void synchronizeResource(Object* resource);

private:
    friend class CommandBuffer;
    BlitCommandEncoder(std::shared_ptr<DeviceCore> core, CommandBuffer* buffer);
};

class Buffer : public Object
{
public:
    size_t length() const { return m_Bytes->size(); }
    StorageMode storageMode() const { return m_StorageMode; }
    ResourceOptions resourceOptions() const { return m_Options; }
    // The memory, for CPU access: null with a validation error for private
    // storage.
    void* contents();
    void didModifyRange(Range range);
    // The memory whatever the storage (what the "GPU" sees).
    uint8_t* gpuBytes() const { return m_Bytes->data(); }
    Heap* heap() const { return m_Heap; }
    // Heap buffers: the memory may be reused by later heap allocations.
    void makeAliasable() { m_Aliasable = true; }
    bool isAliasable() const { return m_Aliasable; }

private:
    friend class Device;
    friend class Heap;
    Buffer(std::shared_ptr<DeviceCore> core, size_t length, ResourceOptions options, Heap* heap);
    ~Buffer() override;
    std::shared_ptr<std::vector<uint8_t>> m_Bytes;
    ResourceOptions m_Options;
    StorageMode m_StorageMode;
    Heap* m_Heap;
    bool m_Aliasable = false;
};

class Texture : public Object
{
public:
    TextureType textureType() const { return m_Descriptor.textureType; }
    PixelFormat pixelFormat() const { return m_Descriptor.pixelFormat; }
    uint32_t width() const { return m_Descriptor.width; }
    uint32_t height() const { return m_Descriptor.height; }
    uint32_t depth() const { return m_Descriptor.depth; }
    uint32_t mipmapLevelCount() const { return m_Descriptor.mipmapLevelCount; }
    uint32_t arrayLength() const { return m_Descriptor.arrayLength; }
    uint32_t sampleCount() const { return m_Descriptor.sampleCount; }
    TextureUsage usage() const { return m_Descriptor.usage; }
    StorageMode storageMode() const { return m_Descriptor.storageMode; }
    bool isFramebufferOnly() const { return m_Descriptor.framebufferOnly; }
    // Setting KeepCurrent only answers the state; the state set last is kept
    // (the memory stays: nothing here reclaims it).
    PurgeableState setPurgeableState(PurgeableState state);
    PurgeableState purgeableState() const { return m_Purgeable.load(); }
    const TextureDescriptor& descriptor() const { return m_Descriptor; }
    // Slices: array length, x 6 for cubes.
    uint32_t sliceCount() const;
    uint32_t levelWidth(uint32_t level) const;
    uint32_t levelHeight(uint32_t level) const;
    uint32_t levelDepth(uint32_t level) const;

    // CPU access (refused for private and memoryless storage). Rows of
    // `bytesPerRow`, images (3D depth) of `bytesPerImage`.
    void replaceRegion(Region region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                       size_t bytesPerImage = 0);
    void getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, Region region, uint32_t level,
                  uint32_t slice = 0);
    // A texture over the same memory seen in another format (null without
    // texture views in the profile).
    Ref<Texture> newTextureView(PixelFormat format);
    // A view of `levelCount` levels from `level` (all slices), in the format.
    Ref<Texture> newTextureView(PixelFormat format, uint32_t level, uint32_t levelCount = 1);
    // A 2D view of one slice (array element or cube face) and one level
    // (newTextureViewWithPixelFormat:textureType:levels:slices: with type 2D).
    Ref<Texture> newTextureView2D(PixelFormat format, uint32_t level, uint32_t slice);
    Texture* parentTexture() const { return m_Parent.get(); }

    // The memory of one slice and level (all samples, sample 0 first), for
    // the encoders' effects and the tests.
    std::vector<uint8_t>& image(uint32_t slice, uint32_t level);
    bool validSubresource(uint32_t slice, uint32_t level) const;

private:
    friend class Device;
    friend class Drawable;
    Texture(std::shared_ptr<DeviceCore> core, const TextureDescriptor& descriptor);
    ~Texture() override;
    bool checkRegion(const char* selector, Region region, uint32_t level, uint32_t slice) const;
    TextureDescriptor m_Descriptor;
    std::shared_ptr<std::vector<std::vector<uint8_t>>> m_Images;
    Ref<Texture> m_Parent;
    // Views of some levels: where this texture's level 0 lies in the images
    // and how many levels each slice has there.
    uint32_t m_LevelBase = 0;
    uint32_t m_StoredLevels = 0;
    uint32_t m_SliceBase = 0;
    std::atomic<PurgeableState> m_Purgeable{PurgeableState::NonVolatile};
};

class Heap : public Object
{
public:
    size_t size() const { return m_Size; }
    size_t usedSize() const { return m_Used; }
    StorageMode storageMode() const { return m_StorageMode; }
    size_t maxAvailableSize(size_t alignment) const;
    // Answers the previous state (1 keep current, 2 non-volatile, 3
    // volatile, 4 empty).
    uint32_t setPurgeableState(uint32_t state) { const uint32_t old = m_Purgeable; if (state != 1) m_Purgeable = state; return old; }
    // Null when the heap cannot hold the length (aligned to 256) any more;
    // the space returns when the buffer is destroyed.
    Ref<Buffer> newBuffer(size_t length, ResourceOptions options);

private:
    friend class Device;
    friend class Buffer;
    Heap(std::shared_ptr<DeviceCore> core, const HeapDescriptor& descriptor);
    void giveBack(size_t bytes) { m_Used -= bytes; }
    size_t m_Size;
    std::atomic<size_t> m_Used{0};
    StorageMode m_StorageMode;
    uint32_t m_Purgeable = 2;
};

enum class FunctionType : uint32_t { Vertex = 1, Fragment = 2, Kernel = 3 };
enum class PatchType : uint64_t { None = 0, Triangle = 1, Quad = 2 };

// A stage-input attribute of a function.
struct FunctionAttribute
{
    std::string name;
    uint32_t attributeIndex = 0;
    DataType attributeType = DataType::None;
    bool isPatchData = false;
    bool isPatchControlPointData = false;
};

class Function : public Object
{
public:
    const std::string& functionName() const { return m_Name; }
    FunctionType functionType() const { return m_Type; }
    // Kernels: the texture indices declared with write access.
    const std::vector<uint32_t>& writtenTextures() const { return m_WrittenTextures; }
    // Post-tessellation vertex functions ("[[patch(quad, 4)]] vertex ..."):
    // the patch type and its control points; None and 0 otherwise.
    PatchType patchType() const { return m_PatchType; }
    int64_t patchControlPointCount() const { return m_PatchControlPoints; }
    // Vertex functions: the attributes of their "[[stage_in]]" parameter,
    // the members declared "[[attribute(N)]]" of its struct; for a
    // post-tessellation function the members of its
    // "patch_control_point<T>" are control-point data, the others patch data.
    const std::vector<FunctionAttribute>& vertexAttributes() const { return m_Attributes; }
    const std::vector<FunctionAttribute>& stageInputAttributes() const { return m_Attributes; }

private:
    friend class Library;
    Function(std::shared_ptr<DeviceCore> core, std::string name, FunctionType type, std::vector<uint32_t> written);
    std::string m_Name;
    FunctionType m_Type;
    std::vector<uint32_t> m_WrittenTextures;
    PatchType m_PatchType = PatchType::None;
    int64_t m_PatchControlPoints = 0;
    std::vector<FunctionAttribute> m_Attributes;
};

// A library compiled from its text: its entry points are the declarations
// "vertex <type> <name>(", "fragment <type> <name>(" and "kernel <type>
// <name>(" (a vertex one preceded by "[[patch(quad|triangle, N)]]" is a
// post-tessellation function); a line starting with "#error" fails the
// compilation with the rest of that line as the message, one starting with
// "#warning" reports the rest as a warning.
class Library : public Object
{
public:
    // Null when the library has no such entry point.
    Ref<Function> newFunction(const std::string& name);
    std::vector<std::string> functionNames() const;

private:
    friend class Device;
    struct Entry
    {
        std::string name;
        FunctionType type;
        std::vector<uint32_t> written;
        PatchType patchType = PatchType::None;
        int64_t patchControlPoints = 0;
        std::vector<FunctionAttribute> attributes;
    };
    Library(std::shared_ptr<DeviceCore> core, std::vector<Entry> entries);
    std::vector<Entry> m_Entries;
};

class RenderPipelineState : public Object
{
public:
    const RenderPipelineDescriptor& descriptor() const { return m_Descriptor; }

private:
    friend class Device;
    RenderPipelineState(std::shared_ptr<DeviceCore> core, const RenderPipelineDescriptor& descriptor);
    RenderPipelineDescriptor m_Descriptor;
};

class ComputePipelineState : public Object
{
public:
    uint32_t maxTotalThreadsPerThreadgroup() const;
    uint32_t threadExecutionWidth() const { return 32; }
    Function* function() const { return m_Descriptor.computeFunction.get(); }
    // The descriptor it was made from (the function alone when made from it).
    const ComputePipelineDescriptor& descriptor() const { return m_Descriptor; }

private:
    friend class Device;
    ComputePipelineState(std::shared_ptr<DeviceCore> core, const ComputePipelineDescriptor& descriptor);
    ComputePipelineDescriptor m_Descriptor;
};

class DepthStencilState : public Object
{
public:
    const DepthStencilDescriptor& descriptor() const { return m_Descriptor; }

private:
    friend class Device;
    DepthStencilState(std::shared_ptr<DeviceCore> core, const DepthStencilDescriptor& descriptor);
    DepthStencilDescriptor m_Descriptor;
};

class SamplerState : public Object
{
public:
    const SamplerDescriptor& descriptor() const { return m_Descriptor; }

private:
    friend class Device;
    SamplerState(std::shared_ptr<DeviceCore> core, const SamplerDescriptor& descriptor);
    SamplerDescriptor m_Descriptor;
};

class Drawable : public Object
{
public:
    Texture* texture() const { return m_Texture.get(); }
    // How often a command buffer that presented it has completed.
    uint32_t presentedCount() const { return m_Presented.load(); }

private:
    friend class Device;
    friend class CommandBuffer;
    Drawable(std::shared_ptr<DeviceCore> core, Ref<Texture> texture);
    Ref<Texture> m_Texture;
    std::atomic<uint32_t> m_Presented{0};
    CommandBuffer* m_ScheduledOn = nullptr;
};
} // namespace mtl
