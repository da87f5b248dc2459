#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GLConstantBufferList.h"
#include "Runtime/GfxDevice/opengles/GLContextTable.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

// The display name of a context level (" <OpenGL ES 3.0>"), with
// " (no extensions)" inside the brackets under "force-clamped".
core::string GetContextLevelName(int level);
// The level a renderer asks for: 8 -> 1, 17 -> 12, 11 -> from the shell's
// rendering API (2..5 -> api - 1, anything else 4), others 0.
int GetRequestedGLContextLevel(int renderer, int shellApi);
// The renderer of a level: 1 -> 8, 2..4 -> 11, 5..12 -> 17, else unchanged.
int GetRendererForGLContextLevel(int level, int current);

class GfxDeviceGLES;
class ShaderPropertySheet;

// What the device needs of the GPU-program modules (the shaders module's
// GpuProgram and the GLSL programs above this layer). Each null entry has the
// fallback stated beside it.
struct GLProgramServices
{
    // Whether the program is a GLSL program (kind 6). Null: never.
    bool (*isGLSLProgram)(GpuProgram* program) = nullptr;
    // Fills a compute kernel's lists from its program's reflection. Null:
    // the lists stay as they are.
    void (*resolveComputeResources)(GLApi& api, GLuint program, ComputeShaderKernel* kernel, ComputeShaderConstantBuffers* constantBuffers,
                                    ComputeShaderUniforms* uniforms, bool updateOnly) = nullptr;
    // The counter (binding point low, byte offset high) of each buffer
    // parameter up to capacity; the number of buffer parameters. Null: none.
    int (*bufferCounters)(GpuProgramParameters* parameters, uint64_t* counters, int capacity) = nullptr;
    // Makes the program current with its parameters and the program counter.
    void (*applyProgram)(GpuProgram* program, GpuProgramParameters* parameters, uint64_t counter) = nullptr;
    // Whether the program has the stage. Null: no stage.
    bool (*hasStage)(GpuProgram* program, int stage) = nullptr;
    // The parameter block's buffer-binding record of a stage and whether its
    // binding index is not negative. Null: no stage present.
    const void* (*stageBindings)(GpuProgramParameters* parameters, int stage, bool* present) = nullptr;
    // Destroys and frees a parameter block. Null: it is left alone.
    void (*destroyParameters)(GpuProgramParameters* parameters) = nullptr;
    // Hands a debug name to the program, which labels its GL program when it
    // accepts the name. Null: no name is given.
    void (*setName)(GpuProgram* program, const char* name) = nullptr;
    // Writes a value buffer of the engine's layout into the program's uniform
    // cache and the device's constant buffers (bound when asked) under the
    // serial, and binds its textures and buffers. Null: values are dropped.
    void (*applyValues)(GfxDeviceGLES& device, GpuProgram* program, GpuProgramParameters* parameters, const uint8_t* values,
                        uint32_t serial, bool bindConstantBuffers) = nullptr;
    // The same for the values a property sheet holds for the program's
    // parameters; false when nothing was applied. Null: nothing is applied.
    bool (*applyProperties)(GfxDeviceGLES& device, GpuProgram* program, GpuProgramParameters* parameters, const ShaderPropertySheet* sheet,
                            uint32_t serial) = nullptr;
    // Before a draw: the program's variant current, changed values and
    // changed built-in matrices sent. Null: nothing is sent.
    void (*prepareDraw)(GfxDeviceGLES& device, GpuProgram* program) = nullptr;
    // The vertex channels the program reads (0 without a program). Null: 0.
    uint32_t (*vertexChannelMask)(GpuProgram* program) = nullptr;
    // The engine topology a geometry stage takes, -1 without one. Null: -1.
    int (*geometryInputTopology)(GpuProgram* program) = nullptr;
};
VELTO_SEAM(GLProgramServices, GetGLProgramServices, "")

// Memory-barrier kinds (indices of the device state's last-barrier stamps)
// and their GL bits.
constexpr int kGLBarrierTextureFetch = 3;
constexpr int kGLBarrierShaderImageAccess = 4;
constexpr int kGLBarrierCommand = 5;
constexpr int kGLBarrierPixelBuffer = 6;
constexpr int kGLBarrierTextureUpdate = 7;
constexpr int kGLBarrierBufferUpdate = 8;
constexpr int kGLBarrierFramebuffer = 9;
constexpr int kGLBarrierAtomicCounter = 11;
constexpr int kGLBarrierShaderStorage = 12;
// The kinds a dispatch needs: uniform, texture fetch, shader image access,
// transform feedback, atomic counter, shader storage.
constexpr uint32_t kGLBarrierKindsForDispatch = 0x382C;
constexpr uint32_t kGLBarrierKindBits[13] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};

// The OpenGL ES back end of the graphics device (renderers 8, 11 and 17). All
// of its GL work runs on the thread that owns the current context and goes
// through the GL layer.
class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    explicit GfxDeviceGLES(MemLabelId label);
    ~GfxDeviceGLES() override;

    // The master context, the GL API and caps, the context entry and default
    // state; false when no context could be made current or the GL layer
    // could not bind to it (the device is then destroyed by its maker).
    bool InitDevice(int level);
    void SyncWithNativeContext(uintptr_t handle);
    GfxDeviceGLES* AsThreadableDevice() { return this; }

    // Frames and contexts.
    void InvalidateState() override;
    void BeginPluginEvent() override;
    void EndPluginEvent() override;
    int GetBackendLevel() override;
    bool IsValidFrame() override { return true; }
    void PresentFrame() override;
    void BeginFrame() override;
    void EndFrame() override;
    void FinishRendering() override {}
    bool RecoverUnusableDevice() override;
    void FlushCommands() override;
    void FinishCommands() override;
    void BeginThreadAccess() override;
    void EndThreadAccess() override;

    // Render state.
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    void ClearWithMasks(bool clearColor, bool clearDepth, bool clearStencil, const ColorRGBAf& color, float depth, int stencil);
    // Whether a clear now reaches every pixel of the bound depth surface
    // (no scissor, or one over all of it).
    bool ClearCoversDepthSurface();
    void SetInvertProjectionMatrix(bool) override {}
    void FlushDeviceState() override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetProjectionFlipped(bool flipped) override;
    void SetForcedCullMode(int cullMode) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateStereoMatrices(int eye) override;
    void SetInvertedWinding(bool inverted) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override;
    RectInt GetScissorRect() override;

    // Textures. Uploads get or create the id's record (1x1 GL_TEXTURE_2D
    // defaults) and give it a GL name with the operation's target.
    void SetTextures(int shaderStage, int count, const GfxTextureParam* textures) override;
    // For dimensions 2 to 6 and only for a texture that has a record.
    void SetTextureParams(TextureID texture, const TextureSamplerState& state) override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture, TextureDimension dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, uint32_t dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags, int usageMode) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, uint32_t dataSize, int mipLevel, int x, int y, int width, int height,
                                GraphicsFormat format, uint32_t uploadFlags) override;
    // Face after face, each with its mip chain (faceDataSize bytes apart).
    void UploadTextureCube(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t faceDataSize, int size, GraphicsFormat format,
                           int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, uint32_t dataSize, int width, int height, int depth, GraphicsFormat format,
                         int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, uint64_t elementSize, int width, int height, int elementCount,
                              GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, uint64_t faceDataSize, int size, int cubeCount, GraphicsFormat format,
                                int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    // glGenerateMipmap with the record's target (external images skipped).
    void GenerateTextureMips(TextureID texture);
    void GenerateMips(RenderSurfaceBase* surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                            int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    // The three copy errors; true when both records have GL names and the
    // formats' block sizes are equal.
    static bool ValidateCopyTexture(const TextureRecordGLES* source, const TextureRecordGLES* destination);
    // A 1x1 tile when the sparse storage cannot be made.
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, GraphicsFormat format, int mipCount) override;
    // Without data the tile's page is decommitted and nothing is uploaded.
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, uint32_t dataSize,
                                 int rowPitch) override;
    // updateParams: a GfxPluginTextureUpdateParams.
    void IssuePluginCustomTextureUpdate(GfxPluginEventAndDataFunction function, void* updateParams) override;
    // GL object labels (only with debug-label support).
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    // Programs. Every application of values (SetShadersThreadable,
    // ApplyShaderProperties) stores changes under the property serial and
    // then advances it; a draw sends each variant what changed since its own
    // last upload.
    void ApplyShaderProperties(const ShaderPropertySheet* properties) override;
    bool IsShaderStageActive(int stage) override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetShadersThreadable(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                              const uint8_t* const* values) override;
    // Before every draw: pending load actions, the program's variant and
    // values, built-in matrices, stereo constants, random-write targets and
    // pending memory barriers.
    void SetBuiltinPerDrawConstants() override;
    uint32_t GetPropertySerial() const { return m_PropertySerial; }
    // World, view and projection: each grows when its matrix changes.
    const uint64_t* GetMatrixGenerations() const { return m_MatrixGenerations; }
    // The instancing array size whose program variant draws use (set by
    // SetConstantBuffers).
    int GetInstanceArraySize() const { return m_InstanceArraySize; }
    void SetInstanceArraySize(int size) { m_InstanceArraySize = size; }

    // Draws. A declaration per distinct layout, owned by the device.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    // Points one attribute location per set bit of the mask (in channel
    // order) at the channel's stream: a stream index equal to the count is
    // the device's default stream (only with a non-zero default count); past
    // the attribute limit a warning is printed. Locations from 1 that were
    // not bound are disabled. True when what it did follows from its
    // arguments alone (no default stream read, no warning printed).
    bool BindVertexInputs(uint32_t channelMask, const ChannelInfo* channels, const VertexStreamSource* streams, int streamCount, int firstVertex,
                          uint32_t defaultVertexCount);
    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexStride, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* vertexDecl) override;
    // Nothing without a declaration or an argument buffer with GL storage.
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, VertexDeclaration* vertexDecl, int topology,
                             ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(int topology, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex) override;
    void DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    // The stereo draw buffer: the right eye's back buffer when set, else the left's.
    void DiscardBackBuffer(int rightEye) override;
    // Discards the depth and stencil attachments of the active framebuffer.
    void ResolveBackBuffer(int value) override;

    // Compute (shader caps bit 0x4000: levels 3 and 4, desktop 10 to 12).
    // Programs are compiled from one GLSL text; values reach them as program
    // uniforms, constant buffers as uniform buffers, buffers as storage
    // buffers (with append counters in one shared counter buffer), texture
    // buffers or images; memory barriers are issued only for reads of what
    // the GPU wrote after the last barrier of that kind.
    bool HasCompute() const;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, uint64_t codeSize, const char* name) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    // The kernel's lists from the program's reflection (through
    // GLProgramServices::resolveComputeResources); in update-only mode existing
    // entries get their new bindings.
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel* kernel, ComputeShaderConstantBuffers* constantBuffers,
                                        ComputeShaderUniforms* uniforms, bool updateOnly) override;
    // Warns about excess data and sets; refuses too little with an error.
    void SetComputeUniform(ComputeProgramHandle program, const ComputeShaderUniform* uniform, uint32_t byteCount, const void* data) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(int count, ConstantBufferHandle* buffers) override;
    // A range outside the data is refused with an error (nothing uploaded).
    void UpdateComputeConstantBuffers(int count, const ConstantBufferHandle* buffers, uint32_t dirtyMask, uint64_t dataSize, const uint8_t* data,
                                      const uint32_t* sizes, const uint32_t* offsets, const int32_t* bindIndices) override;
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t threadGroupsX, uint32_t threadGroupsY, uint32_t threadGroupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    // Size 0: from the offset to the end. A range outside the buffer is
    // refused with an error.
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint64_t size, uint64_t offset) override;
    // A range outside the buffer, or a map that fails, copies nothing and
    // logs an error.
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, uint64_t size, uint64_t offset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t destinationOffset) override;
    void CopyBuffer(GfxBuffer* source, GfxBuffer* destination) override;
    // Slots 0 to 7; others log "Random write target index out of bounds".
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() override;

    // Binds a texture level as an image (sRGB storage through its linear
    // view); id 0 does nothing.
    void BindImage(TextureID texture, int unit, int mipLevel);
    // Binds a compute buffer: bits 31 and 30 of the binding clear, a storage
    // buffer at that binding; bit 31, a sampled texture buffer at the unit in
    // the low 16 bits; bit 30 alone, an image at the unit in the low 30 bits;
    // 0x7FFFFFFF binds nothing. counter: the append counter's binding point
    // (low 32 bits) and byte offset (high 32 bits), ignored when either is
    // negative. Unknown ids do nothing.
    void BindComputeBuffer(ComputeBufferID id, int32_t binding, uint64_t counter, bool markUsed, bool markWritten);
    // Compute's part of the draw path. A shader's buffer binding (the buffer
    // id, the binding with its form bits, the counter's binding point and
    // byte offset); the memory barriers the next operation needs (0x3C2F
    // for draws, 0x3C6F for indirect ones, 0x382C for dispatches) and their
    // issue point; the random-write targets bound before a draw; the compute
    // buffer of an id (null when there is none with GL storage).
    void BindProgramBuffer(uint32_t bufferID, int32_t binding, int32_t counterBinding, int32_t counterOffset);
    void SetRelevantBarriers(uint32_t bits) { m_State.relevantBarriers = bits; }
    void IssuePendingBarriers();
    void BindRandomWriteTargets();
    BufferGLES* FindComputeBuffer(ComputeBufferID id);
    // Issues one barrier kind at once.
    void IssueMemoryBarrierNow(int barrierKind);
    GLuint GetSharedCounterBuffer() const { return m_SharedCounterBuffer; }

    // Transform-feedback skinning (OpenGL ES 3 and desktop levels): pose
    // buffers hold the bone matrices, requests queue per program and run
    // together with rasterization off.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    // The bone poses are uploaded by UpdateSkinBonePoses; this one has no
    // effect.
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer*) override {}
    // Waits for the pose's job, uploads its matrices and drops the
    // reference.
    void UpdateSkinBonePoses(GPUSkinPoseBuffer* buffer, SkinPoseData* poseData) override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void SkinWithTransformFeedback(const SkinInputStream* streams, uint32_t streamCount, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* source,
                                   uint32_t firstVertex, uint32_t bonesPerVertex, GfxBuffer* destination, uint32_t flags, bool runNow) override;

    // Buffers.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UploadBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    // Maps the range (by usage) or opens the CPU copy at offset; size 0 means
    // up to the end. Null for a usage that cannot be mapped and, with an
    // error, for a range that does not lie inside the buffer.
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) override;
    // More bytes than were opened are refused with an error (the opened range
    // is written).
    void EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    // Adds the vertex or index upload to the frame statistics by kind flags.
    void CountBufferUpload(uint32_t kinds, uint64_t bytes);

    // Constant buffers are keyed by name id and size; on this device a
    // constant buffer's handle is its name id.
    static uint32_t ConstantBufferIDOf(ConstantBufferHandle buffer)
    {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(buffer));
    }
    static ConstantBufferHandle ConstantBufferHandleOf(uint32_t id)
    {
        return reinterpret_cast<ConstantBufferHandle>(static_cast<uintptr_t>(id));
    }
    // Finds or creates the buffer of (id, size), copying data into it when
    // given; its index in the constant-buffer list.
    int CreateConstantBuffer(uint32_t id, const void* data, uint32_t size);
    // The handle is the name id; data may be null (registration only).
    void UpdateConstantBuffer(ConstantBufferHandle buffer, const void* data, uint64_t size) override;
    // For each position, the binding point of the old key's buffer (or of
    // the buffer of its name a rebinding gave the point to) goes to the new
    // key's buffer, created empty when absent; equal keys with no point held
    // are left alone. The state value becomes the instance-array size of the
    // programs' variants (0: their own).
    void RebindConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int count, uint32_t state);
    // buffers: the old keys (size << 32 | id) as handles, or bare name ids
    // for the buffers of the new keys' sizes; bindings: the new keys. The
    // instance count is recorded for the draws that follow (count 0: only
    // that).
    void SetConstantBuffers(const ConstantBufferHandle* buffers, const uint64_t* bindings, int count, uint32_t instanceCount) override;
    GLConstantBufferList& GetConstantBuffers() { return m_ConstantBuffers; }
    uint32_t GetConstantBufferState() const { return static_cast<uint32_t>(m_InstanceArraySize); }

    // Render surfaces.
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardSurfaceContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    size_t GetRenderSurfaceSize(bool) override { return kRenderSurfaceGLESSize; }
    bool CreateColorSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format) override;
    bool CreateDepthSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format) override;
    void DestroySurfaceResources(RenderSurfaceBase* surface) override;
    void SetRenderSurfaceTextureID(RenderSurfaceBase* surface, TextureID texture) override;
    void EnsureSurfaceTextureID(RenderSurfaceBase* surface, GraphicsFormat format) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;

    // Readback of the bound colour target, rows bottom first. A rectangle that
    // does not fit the destination image is refused (false, an error).
    bool ReadbackImage(int x, int y, int width, int height, uint8_t* rgba32Pixels) override;
    bool ReadPixels(ImageView* destination, int sourceX, int sourceY, int width, int height, int destinationX, int destinationY) override;
    // Asynchronous texture readback: the region is read into a pixel buffer
    // behind a fence; the data arrives when an update finds the fence
    // passed. Buffers have no GPU copy here: such requests fail.
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequestDesc* request) override;
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override;
    // A compute buffer's byte range into a buffer of the request's own, then a fence.
    void RequestBufferReadback(GfxAsyncReadbackData& data, const AsyncReadbackRequestDesc& desc);
    // Copies the rectangle of the colour target bound for drawing into level 0
    // of the surface's texture at (0, 0).
    void GrabIntoRenderTexture(RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface, int x, int y, int width, int height) override;

    // The single-pass stereo implementation's operations (the stereo state
    // reaches them through StereoImplementation()).
    void ApplyViewport(const RectInt& rect);
    void EnableStereoScissor();
    void ApplyScissor(const RectInt& rect);
    // Uploads the changed constant buffers and binds every bound one (for
    // eye 0 or 1 its eye's variant; with skipEqual leaving a buffer whose
    // two variants are one alone); every draw runs it.
    void BindConstantBuffer(int eye, bool skipEqual);
    // Keeps the slot's CPU copy and makes the device's constant buffer of the
    // name's id and the size, which the slot's updates then change too.
    void CreateStereoConstantBuffer(int index, const char* name, uint32_t size, const void* data);
    // Sets the combined buffer's two eye variants (the stereo constant data:
    // first eye, second eye, both eyes, size).
    void LinkObjectsByID(uint32_t idA, uint32_t idB, uint32_t idC, uint64_t size) override;
    // The stereo implementation's per-slot upload shares its name with the
    // device's two-eye vector operation, which stays callable here.
    using GfxThreadableDevice::SetStereoConstants;
    void SetStereoConstants(int index, const void* data);
    void SetStereoMatrixConstant(int index, uint32_t offset, const Matrix4x4f& matrix);
    void SetStereoVectorConstant(int index, uint32_t offset, const Vector4f& vector);
    void DrawPrimitives(const StereoDrawArguments& arguments, bool singleEye);
    ISinglePassStereoImpl& StereoImplementation() { return m_StereoImpl; }
    const dynamic_array<uint8_t>& GetStereoConstantBuffer(int index) const { return m_StereoBuffers[index & 3]; }
    // The primitive draw's statistics: one draw call per range and one batch
    // for the first, primitives and vertices by topology times the instances
    // (at least 1).
    void CountDrawStatistics(int topology, int count, int instances, bool firstRange);

    // Display surfaces (the platform's shell surfaces).
    FramebufferCacheGLES* GetCurrentFramebufferCache();
    // A display's surface over a shell texture or renderbuffer; an existing
    // record is re-initialised and keeps its resource id (a renderbuffer's
    // id gets a record of the format and size without a GL texture).
    RenderSurfaceBase* InitRenderSurfaceGLES(RenderSurfaceBase* existing, bool color, GLuint texture, GLuint renderbuffer,
                                             GraphicsFormat format, int width, int height, int samples);
    RenderSurfaceBase* InitProxyRenderSurface(RenderSurfaceBase* existing, bool color, int width, int height);
    void RegisterDisplayTexture(RenderSurfaceBase* surface, GLuint texture);
    // Releases a display surface, returns its resource id and frees its
    // record (display proxies carry the back-buffer flag, which
    // DestroyRenderSurface leaves alone).
    void DestroyDisplaySurface(RenderSurfaceBase* surface);
    // The shell's framebuffer object becomes the one the pair is drawn through.
    void AttachDisplaySurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth, GLuint framebuffer);

    // Per-operation helpers shared by the device's files.
    // Applies the wanted sRGB-write state; force: also when it seems applied.
    void ApplySRGBWrite(bool force = false);
    void ApplyFrontFace();
    void QueueMipGeneration(TextureID texture) { m_PendingMipGeneration.push_back(texture); }
    void GenerateQueuedMips();
    void ReleaseSurfaceGLObjects(RenderSurfaceGLES& surface);
    void CountRenderTargetChange() { ++m_Stats.renderTargetSwitches; }

    GLApi& GetApi() { return m_Api; }
    DeviceStateRecordGLES& GetState() { return m_State; }
    GLContextTable* GetContextTable() { return m_Contexts.get(); }

private:
    struct TextureLevelsUpload
    {
        const uint8_t* data;
        uint64_t dataSize;
        uint64_t sliceStride; // bytes from one face or element to the next
        int width, height, depth;
        int slices; // faces or elements, each with its mip chain
        GraphicsFormat format;
        int mipCount;
    };
    TextureRecordGLES* PrepareTextureUpload(TextureID texture, GLenum target, bool* fresh);
    // Deletes the record's image view (its second name), if it made one.
    void DeleteImageView(TextureRecordGLES& record);
    void UploadTextureLevels(TextureRecordGLES& record, bool fresh, const TextureLevelsUpload& upload);
    // A compressed format the device cannot sample: every level of every
    // face or element decoded on the CPU into RGBA8 (its sRGB form for an sRGB
    // format) and uploaded in that layout, the warning printed once for the
    // texture. A level that cannot be decoded leaves the texture without data.
    void UploadDecompressedTextureLevels(TextureRecordGLES& record, bool fresh, const TextureLevelsUpload& upload);
    void FinishBeforeFirstUpload(GLuint name);
    // Adds the kind's bit to the pending barriers when compute wrote the
    // texture after that kind's last barrier.
    void AddBarrierIfWritten(const TextureRecordGLES& record, int barrierKind);
    // The same, issued at once.
    void IssueTextureBarrier(TextureRecordGLES& record, int barrierKind);
    GraphicsFormat BoundColorTargetFormat();
    // While it lives, the read framebuffer is a single-sampled copy of the
    // bound colour target when that target is multisampled (otherwise it
    // does nothing); the copy goes and the read binding comes back with it.
    class MultisampleReadResolve
    {
    public:
        MultisampleReadResolve(GfxDeviceGLES& device, FramebufferCacheGLES& cache);
        ~MultisampleReadResolve();
        MultisampleReadResolve(const MultisampleReadResolve&) = delete;
        MultisampleReadResolve& operator=(const MultisampleReadResolve&) = delete;

    private:
        GfxDeviceGLES& m_Device;
        GLContextObject m_PreviousRead;
        RenderSurfaceBase* m_Resolved = nullptr;
    };
    void ForgetSparseTexture(TextureID texture);
    void ReapplyRasterState();
    const DeviceRasterStateGLES* DeriveRasterState(const DeviceRasterStateGLES* state);
    void BackSurfaceWithGL(RenderSurfaceGLES& surface, GraphicsFormat format, bool depth);
    RenderSurfaceGLES* ResetDisplaySurface(RenderSurfaceBase* existing, bool color, int width, int height);
    void ReleaseDisplaySurfaceObjects(RenderSurfaceGLES& surface);
    void ReleaseAllContextObjects();
    uint32_t ActiveProgramChannelMask() const;
    // BindVertexInputs with a declaration's descriptors for the draws,
    // skipped when it would make no GL call: the same declaration, mask,
    // streams (GL names and strides) and first vertex as a binding that
    // changed nothing in the GL layer's cache, whose vertex-input stamp has
    // not moved since.
    void BindDeclarationInputs(const VertexDeclaration* vertexDecl, uint32_t channelMask, const VertexStreamSource* streams, int streamCount,
                               int firstVertex, uint32_t defaultVertexCount);
    // Its binding, remembered when it changed nothing.
    void BindAndRememberDeclarationInputs(const VertexDeclaration* vertexDecl, uint32_t channelMask, const VertexStreamSource* streams,
                                          int streamCount, int firstVertex, uint32_t defaultVertexCount);
    struct VertexInputMemo
    {
        static constexpr int kStreams = 4;
        bool valid = false;
        uint64_t stamp = 0;
        uint64_t declaration = 0; // its serial
        uint32_t channelMask = 0;
        int streamCount = 0;
        int firstVertex = 0;
        int maxAttributes = 0;
        GLuint streamNames[kStreams] = {};
        uint32_t streamStrides[kStreams] = {};
    };
    VertexInputMemo m_VertexInputMemo;
    // Logs the geometry-stage topology mismatch once when the current
    // program's geometry stage takes another topology.
    void CheckGeometryTopology(int topology);
    void LogErrorOnce(const char* message);

    // Compute state.
    class ComputeRegistry : public GLComputeBufferRegistry
    {
    public:
        explicit ComputeRegistry(GfxDeviceGLES& device) : m_Device(device) {}
        void SetComputeBuffer(ComputeBufferID id, BufferGLES* buffer) override;
        void RemoveComputeBuffer(ComputeBufferID id) override;
        void ReleaseCounterSlot(int slot, BufferGLES* buffer) override;

    private:
        GfxDeviceGLES& m_Device;
    };
    struct RandomWriteTarget
    {
        TextureID texture;
        ComputeBufferID buffer;
    };
    static constexpr int kRandomWriteSlotCount = 8;
    static constexpr int kSharedCounterSlotCount = 256;
    void AddBarrierIfWrittenAfter(uint64_t writeStamp, int barrierKind);
    bool EnsureComputeStorage(BufferGLES& buffer);
    void BindCounter(BufferGLES& buffer, int bindingPoint, int offset);
    void ReleaseComputeObjects();
    ComputeRegistry m_ComputeRegistry{*this};
    std::map<uint32_t, BufferGLES*> m_ComputeBuffers;
    std::map<uint32_t, DataBufferGLES*> m_ComputeConstantBuffers;
    GLuint m_SharedCounterBuffer = 0;
    BufferGLES* m_CounterSlots[kSharedCounterSlotCount] = {};
    RandomWriteTarget m_RandomWriteTargets[kRandomWriteSlotCount] = {};
    int m_HighestRandomWriteTarget = -1;
    void ForgetComputeObjects();
    // The registered compute buffer of an id, with or without GL storage.
    BufferGLES* LookupComputeBuffer(ComputeBufferID id) const;
    std::unique_ptr<GLContextTable> m_Contexts;
    GLApi m_Api;
    DeviceStateRecordGLES m_State;
    bool m_SRGBWriteRequested = false;
    bool m_InvertedWinding = false;
    dynamic_array<TextureID> m_PendingMipGeneration{kMemDynamicArray};
    int m_Level = 0;
    uint64_t m_ProgramCounter = 0;
    uint32_t m_PropertySerial = 1;
    uint64_t m_MatrixGenerations[3] = {1, 1, 1};
    int m_InstanceArraySize = 0;
    VertexDeclarationCacheGLES m_VertexDeclarations;
    dynamic_array<const char*> m_LoggedOnce{kMemGfxDevice};
    GLConstantBufferList m_ConstantBuffers;
    bool m_FinishedBeforeUpload = false;
    const DeviceRasterStateGLES* m_RequestedRasterState = nullptr;
    class StereoImpl : public ISinglePassStereoImpl
    {
    public:
        explicit StereoImpl(GfxDeviceGLES& device) : m_Device(device) {}
        void SetViewport(const RectInt& rect) override { m_Device.ApplyViewport(rect); }
        void SetEyeScissorRects(const RectInt&, const RectInt&) override { m_Device.EnableStereoScissor(); }
        void SetScissorRect(const RectInt& rect) override { m_Device.ApplyScissor(rect); }
        void SetActiveEye(int eye, bool flag) override { m_Device.BindConstantBuffer(eye, flag); }
        void CreateConstantBlock(int block, const char* name, uint32_t size, const void* data, float, float) override
        {
            m_Device.CreateStereoConstantBuffer(block, name, size, data);
        }
        void UploadConstantBlock(int block, const void* data) override { m_Device.SetStereoConstants(block, data); }
        void SetConstantMatrix(int block, uint32_t offset, const Matrix4x4f& matrix) override
        {
            m_Device.SetStereoMatrixConstant(block, offset, matrix);
        }
        void SetConstantVector(int block, uint32_t offset, const Vector4f& vector) override
        {
            m_Device.SetStereoVectorConstant(block, offset, vector);
        }
        void Draw(const StereoDrawArguments& arguments, bool singleEye) override { m_Device.DrawPrimitives(arguments, singleEye); }

    private:
        GfxDeviceGLES& m_Device;
    };
    StereoImpl m_StereoImpl{*this};
    // The stereo constant buffers by slot: their names and CPU copies.
    const char* m_StereoBufferNames[4] = {};
    int m_StereoBufferIndices[4] = {-1, -1, -1, -1}; // in m_ConstantBuffers
    dynamic_array<uint8_t> m_StereoBuffers[4] = {dynamic_array<uint8_t>(kMemGfxDevice), dynamic_array<uint8_t>(kMemGfxDevice),
                                                 dynamic_array<uint8_t>(kMemGfxDevice), dynamic_array<uint8_t>(kMemGfxDevice)};
};

// Allocates and initialises the device for a renderer; null when
// initialisation fails (the half-made device is destroyed first).
GfxDevice* CreateGfxDeviceGLES(int renderer);
// The renderer of the shell's API through the setup services (the factory
// seam's form).
GfxDevice* CreateGfxDeviceGLESForSelectedAPI();
// Frees a display surface record and its resource id when the device is gone
// (its GL objects are the platform's).
void FreeDeviceSurfaceWithoutDevice(RenderSurfaceGLES* surface);
// An empty colour or depth surface record of the device, to be filled by
// GLESWrapRenderbuffer.
RenderSurfaceBase* GLESCreateRenderSurface(GfxDeviceGLES& device, bool color);
// Fills a surface record (empty, or one wrapped before, which is reset) over
// the shell's renderbuffer or texture: 2D, one level, the size, format and
// samples given, under a resource id (the one the surface holds, else a new
// one). The shell keeps owning the GL object. Null for a null surface.
RenderSurfaceBase* GLESWrapRenderbuffer(GfxDeviceGLES& device, RenderSurfaceBase* surface, GLuint texture, GLuint renderbuffer, int width,
                                        int height, GraphicsFormat format, int samples);
// Draws a texture over the whole of a colour surface (and its depth
// partner), which stay the render target afterwards: the pair is validated
// first, the texture scaled through the context's blit program. False, with
// nothing drawn, for an invalid pair or a texture id without a GL texture (an
// id above the resource table's range is logged).
bool GLESBlitTexture(GfxDeviceGLES& device, TextureID texture, RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The device that initialised last and still exists, or null.
GfxDeviceGLES* GetActiveGfxDeviceGLES();
// The level requested by the latest InitDevice.
int GetRequestedGLContextLevelOfLastInit();
