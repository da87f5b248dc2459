#pragma once

#include <cstring>
#include <map>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClientRecords.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

class GfxDeviceWorker;
class ThreadedDisplayList;

// Every operation of the device, performed on the back end: at once while the
// calling thread may use it (no render thread, or inside a thread-access
// round trip), otherwise inside one (the render thread gives the back end up
// for the call). GfxDeviceClient replaces this for the operations that have
// a command of their own or answer from the client's state.
class GfxDeviceClientForwarding : public GfxDevice
{
public:
#define VELTO_GFX_DECLARE_FORWARDED_OPERATION(slot, name, returnType, parameters, behaviour, detail, threaded)                             \
    returnType name VELTO_GFX_PARAMETERS parameters override;
    VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_DECLARE_FORWARDED_OPERATION)
#undef VELTO_GFX_DECLARE_FORWARDED_OPERATION

    GfxDevice* GetRealGfxDevice() const
    {
        return m_Backend;
    }
    bool IsThreaded() const
    {
        return m_Threaded;
    }
    bool IsRecordingCommands() const
    {
        return m_Recording;
    }

protected:
    explicit GfxDeviceClientForwarding(MemLabelId label) : GfxDevice(label) {}

    // The back end may be used by the calling thread for the scope's length.
    // Unless the operation is one that always goes to the back end at once
    // (aheadOfRecording), BeforeBackendAccess runs first.
    class BackendAccess
    {
    public:
        explicit BackendAccess(GfxDeviceClientForwarding& client, bool aheadOfRecording = false);
        ~BackendAccess();
        BackendAccess(const BackendAccess&) = delete;
        BackendAccess& operator=(const BackendAccess&) = delete;

    private:
        GfxDeviceClientForwarding& m_Client;
        bool m_RoundTrip;
    };

    // Before an operation without a command of its own uses the back end.
    virtual void BeforeBackendAccess() {}

    GfxDevice* m_Backend = nullptr;
    bool m_Threaded = false;
    bool m_Recording = false;
};

// The device the main thread talks to in threading modes 1 to 4: records the
// operations into a command stream that GfxDeviceWorker performs on the back
// end on the render thread, or (mode 1, and while the calling thread has the
// device) performs them on the back end itself. Answers matrices, viewport,
// scissor, state objects and flags from its own copy of the state.
class GfxDeviceClient : public GfxDeviceClientForwarding
{
public:
    // Bit 0 of the creation flags: never wait for the worker's replies.
    static constexpr uint32_t kCreationFlagNoWait = 1;
    static constexpr uint32_t kDefaultLiveRingSize = 8u << 20;

    GfxDeviceClient(MemLabelId label, uint32_t creationFlags, uint32_t liveRingSize, GfxDeviceWorker* worker);
    ~GfxDeviceClient() override;

    // Links the client to its back end: renderer, device parameter, back-end
    // frame value, back-buffer surfaces and default vertex streams.
    void SetRealGfxDevice(GfxDevice* device);
    // Takes the device back from the render thread for good.
    void StopRenderThread();
    // A data block of a command: by pointer, in place up to the stream's block
    // limit, streamed in chunks beyond it.
    void WriteDataBlock(const void* data, uint64_t length, bool byPointer);
    // ThreadedDynamicVBO's commands: a chunk with its bytes streamed, the
    // draw of the last chunk, the release of the back end's retired buffers.
    void WriteDynamicVBOChunk(const DynamicVBOChunkRecord& chunk, const void* vertices, const void* indices);
    void WriteDynamicVBODrawChunk(VertexDeclaration* vertexDecl);
    void WriteDynamicVBOReleaseRetiredBuffers();

    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    ThreadedStreamBuffer* GetCurrentStream() const { return m_CurrentStream; }
    ThreadedStreamBuffer* GetLiveStream() const { return m_LiveStream; }

    // Display lists (the client's own two operations after the device's).
    // BeginRecording: what follows is recorded into the display-list stream
    // (depth 1), also in mode 1; true. EndRecording: ends the list, makes a
    // ThreadedDisplayList of it and calls it once with the sheet (recorded,
    // or performed at once without a render thread); when a recorded command
    // cannot be replayed the list is dropped, *outList is null and the
    // answer false (after a wait for the render thread inside the recording
    // nothing is left to perform); otherwise *outList holds the creator's
    // reference.
    virtual bool BeginRecording();
    virtual bool EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* properties);
    int GetRecordingDepth() const { return m_RecordingDepth; }
    const RecordingContext& GetCurrentRecordingContext() const { return *m_CurrentContext; }
    // The stage flags a called display list ended with become the current
    // context's.
    void RestoreActiveShaderStages(const bool stageActive[kGfxShaderStageCount]);
    // A display list's call: CallDisplayList, the list (with a reference the
    // worker drops after replaying it) and one block of values per patch kind
    // with entries; published.
    void WriteDisplayListCall(ThreadedDisplayList& list, const ShaderPropertySheet* properties);
    bool IsNoWait() const { return m_NoWait; }
    int GetThreadAccessNesting() const { return m_ThreadAccessNesting; }
    bool IsPresentPending() const { return m_PresentPending; }
    uint32_t GetLastCPUFence() const { return m_LastCPUFence; }
    // For tests: the next fence handed out follows this one (the worker's
    // counter is set to it too; no fence may be outstanding).
    void SetLastCPUFenceForTests(uint32_t fence);
    size_t GetBlendStateCount() const { return m_BlendStates.size(); }
    size_t GetDepthStateCount() const { return m_DepthStates.size(); }
    size_t GetStencilStateCount() const { return m_StencilStates.size(); }
    size_t GetRasterStateCount() const { return m_RasterStates.size(); }

    void EndPluginEvent() override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    bool GetWireframe() override { return m_Wireframe; }
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType) override;
    void GetStereoMatrix(int eye, int kind, Matrix4x4f& outMatrix) override;
    void LinkObjectsByID(uint32_t idA, uint32_t idB, uint32_t idC, uint64_t kind) override;
    void SetStereoEyeMask(int eyeMask) override;
    const Matrix4x4f& GetWorldViewMatrix() override { return GfxDevice::GetWorldViewMatrix(); }
    const Matrix4x4f& GetWorldMatrix() override { return GfxDevice::GetWorldMatrix(); }
    const Matrix4x4f& GetViewMatrix() override { return GfxDevice::GetViewMatrix(); }
    const Matrix4x4f& GetProjectionMatrix() override { return GfxDevice::GetProjectionMatrix(); }
    const Matrix4x4f& GetDeviceProjectionMatrix() override { return GfxDevice::GetDeviceProjectionMatrix(); }
    void CalculateDeviceProjection(Matrix4x4f& matrix, bool openGLConventions, bool invertProjection) override;
    RectInt GetViewportCopy() override { return GfxDevice::GetViewportCopy(); }
    void BeginPluginEvent() override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void StoreStencilRef(int stencilRef) override;
    RectInt GetViewport() override;
    bool IsScissorEnabled() override;
    RectInt GetScissorRect() override;
    void SetTextures(int shaderStage, int count, const GfxTextureParam* textures) override;
    void SetTextureSamplers(int shaderStage, int count, const GfxSamplerParam* samplers) override;
    // A sheet without properties does nothing; a recorded one is copied
    // into the stream in its flat form, so the caller may change it at once.
    void ApplyShaderProperties(const ShaderPropertySheet* properties) override;
    // A sheet has no reference the render thread could hold: recorded, it
    // travels in its flat form, as ApplyShaderProperties sends it (which is
    // what the back end's SetShaderProperties performs).
    void SetShaderProperties(const ShaderPropertySheet* properties) override;
    // Records the programs and parameter blocks of the stages with their
    // values (written on this thread from the sheets); the back end takes
    // them as its SetShadersThreadable.
    void SetShadersMainThread(const GfxShaderStageEntry* stages, const ShaderPropertySheet* properties,
                              const BuiltinShaderValues* builtins) override;
    // Answered from the stages the last SetShadersMainThread set.
    bool IsShaderStageActive(int stage) override;
    void UpdateConstantBuffer(ConstantBufferHandle buffer, const void* data, uint64_t size) override;
    void SetConstantBuffers(const ConstantBufferHandle* buffers, const uint64_t* bindings, int count, uint32_t flags) override;
    // While recording the blocks are the client's (the base device's
    // allocation); the render thread frees them after the upload.
    void AllocConstantBufferMemory(void** outBlocks, const uint64_t* sizes, int count) override;
    // The caller's fence travels to the render thread, which waits for it;
    // the caller's copy is cleared.
    void UpdateConstantBuffers(JobFence& fence, int count, void* const* blocks, const ConstantBufferHandle* buffers,
                               const uint64_t* sizes) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UploadBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    // Draws record while the render thread holds the back end, and forward
    // otherwise.
    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexStride, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* vertexDecl) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, VertexDeclaration* vertexDecl,
                             int topology, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    void AcquireGeometryMemory(uint32_t kind, uint64_t count, uint64_t stride) override;
    void DrawBuffersFromGeometryJob(const GeometryBufferReference& vertexChunk, uint64_t vertexStride,
                                    const GeometryBufferReference& indexChunk, uint64_t indexStride, int jobIndex,
                                    const DrawBuffersRange* ranges, uint64_t rangeCount, uint64_t drawInfo) override;
    void ScheduleGeometryJobs(GeometryJobFunction function, const GeometryJobEntry* entries, int count) override;
    // Recorded (answering true) when a chunk is given that is not mapped yet,
    // so the render thread maps it; otherwise the back end schedules the jobs
    // and answers.
    bool ScheduleDynamicVBOGeometryJobs(int jobIndex, GeometryJobForEachFunction jobFunction, GeometryJobCombineFunction combineFunction,
                                        GeometryJobFenceCallback fenceCallback, DynamicVBOGeometryJobEntry* entries, int count,
                                        GeometryBufferReference* vertexChunk, GeometryBufferReference* indexChunk) override;
    void BeginDynamicBatching(uint32_t availableChannels, uint32_t channels, uint32_t stride, VertexDeclaration* vertexDecl,
                              uint64_t vertexCapacity, uint64_t indexCapacity, int topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const uint8_t* vertices, uint32_t firstVertex, uint32_t vertexCount,
                          const uint16_t* indices, uint32_t indexCount, const VertexStreamsLayout& layout) override;
    void WaitGeometryJob(int& jobIndex) override;
    void SkinWithTransformFeedback(const SkinInputStream* streams, uint32_t streamCount, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* source,
                                   uint32_t firstVertex, uint32_t bonesPerVertex, GfxBuffer* destination, uint32_t flags,
                                   bool runNow) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    // Geometry buffers and skin pose buffers always go to the back end (in a
    // thread-access round trip while the render thread holds it), also while
    // a display list is recorded, which they leave replayable: they make or
    // map a buffer of their own that no recorded command has touched yet.
    GfxBuffer* CreateGeometryBuffer(GeometryScratch** outScratch, uint32_t size, uint32_t kind, uint32_t mode) override;
    void PrepareGeometryScratch(GeometryScratch* scratch) override;
    void* BeginGeometryBufferWrite(GfxBuffer* buffer) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    // The job split's answers come from the back end at once, also while
    // recording: they describe the device, not its state.
    int GetRenderJobCount(int itemCount) override;
    int GetRenderJobBatchSize() override;
    // From the back end at once, also while recording: its declaration store
    // answers any thread in the threaded modes it was made in.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    // The base behaviour on the client: its own pending job fences, then the
    // GPU fence poll.
    void WaitForPendingJobs() override;
    // The base behaviour on the client: each chunk is run with the client as
    // its device, so that what it draws is recorded in order with the rest
    // of the frame.
    void ExecuteAsyncCommands(int count, GfxAsyncCommandFunction function, GfxDeviceAsyncCommand::ArgScratch** commands,
                              const GfxDeviceAsyncCommand::Arg* argument, const JobFence& fence) override;
    // Keeps the targets as the active ones (answered here), logs colour and
    // depth surfaces of different sizes, then records the set-up; the back
    // end binds its back-buffer surfaces for null entries and the back-end
    // records of the others.
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    // Render surfaces are the client's records (ClientRenderSurface): made,
    // configured and bound here at once; the back end's record behind each is
    // made by the thread performing the back end, and every command carries
    // the client record, whose back-end record the worker reads when it
    // performs the command.
    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                TextureDimension dimension, GraphicsFormat format, uint32_t flags) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int depth,
                                                TextureDimension dimension, GraphicsFormat format, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override;
    size_t GetRenderSurfaceSize(bool color) override;
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format) override;
    bool CreateDepthSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format) override;
    void CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    // Texture ids come from the process's pool on the calling thread, which
    // may be a loading thread: nothing goes to the back end.
    TextureID CreateTextureID() override;
    void FreeTextureID(TextureID texture) override;
    // Nothing on the client (the client's resource creation asks the back
    // end).
    void EnsureSurfaceTextureID(RenderSurfaceBase* surface, GraphicsFormat format) override;
    void DiscardSurfaceContents(RenderSurfaceBase*& surface) override;
    void ClearLoadFlagOfActiveTargets() override;
    void ClearLoadFlagOfSurface(RenderSurfaceBase* surface) override;
    int GetActiveRenderColorSurfaces(RenderSurfaceBase** outColors, RenderSurfaceBase*& outDepth) override;
    // The first active colour surface's size (its back-end record's when the
    // client record has none), scaled up by dynamic resolution when the
    // surface follows it.
    int GetActiveRenderTargetWidth() override;
    int GetActiveRenderTargetHeight() override;
    bool IsActiveRenderTargetBackBuffer() override;
    // The client's two back-buffer records.
    RenderSurfaceBase* GetBackBufferColorSurface() override;
    RenderSurfaceBase* GetBackBufferDepthSurface() override;
    void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void OnBackBufferSurfacesChanged(void* platformSurface) override;
    int QueryBackBufferState(int displayIndex) override;
    RenderSurfaceBase* CreateResourceProxy() override;
    void CopyResourceProxy(RenderSurfaceBase*& target, RenderSurfaceBase* source, uint32_t value) override;
    void ReleaseResourceProxy(RenderSurfaceBase*& proxy) override;
    // While the frame timing is open: the active targets are marked drawn to.
    void SetBuiltinPerDrawConstants() override;
    // Surface operations: recorded with the client record, or performed at
    // once on its back-end record while this thread holds the device.
    void SetRenderSurfaceTextureID(RenderSurfaceBase* surface, TextureID texture) override;
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface, int x, int y, int width,
                               int height) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    // Without native render passes the passes run on the client (its base
    // behaviour binds their targets through SetRenderTargets).
    void BeginRenderPassImpl(const RenderPassSetup* setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl(int flags) override;
    // Compute programs and constant buffers are the client's boxes
    // (ClientComputeProgram, ClientComputeConstantBuffer), whose back-end
    // handles the thread performing the back end fills and reads.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, uint64_t codeSize, const char* name) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeShaderKernel* kernel,
                                        ComputeShaderConstantBuffers* constantBuffers, ComputeShaderUniforms* uniforms,
                                        bool updateOnly) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(int count, ConstantBufferHandle* buffers) override;
    // Nothing, as on the base device.
    void SetComputeUniform(ComputeProgramHandle program, const ComputeShaderUniform* uniform, uint32_t byteCount,
                           const void* data) override;
    void UpdateComputeConstantBuffers(int count, const ConstantBufferHandle* buffers, uint32_t dirtyMask, uint64_t dataSize,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int32_t* bindIndices) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t threadGroupsX, uint32_t threadGroupsY,
                                uint32_t threadGroupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID argsBuffer, uint32_t argsOffset) override;
    // The data is copied into the stream (a size of 0 carries the pointer);
    // the back end always receives a size of 0.
    void IssuePluginEventAndData(GfxPluginEventAndDataFunction function, int eventID, void* data, uint32_t dataSize) override;
    void IssuePluginDataEvent(GfxPluginEventAndDataFunction function, void* data) override;
    void IssuePluginCustomTextureUpdate(GfxPluginEventAndDataFunction function, void* updateParams) override;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint64_t size, uint64_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, uint64_t size, uint64_t offset) override;
    // Answered from the targets set and the capabilities.
    bool HasRandomWriteTargets() override;
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    // The fence goes to the render thread with a reference of its own, which
    // the render thread drops after the call.
    void WaitOnGPUFence(GPUFence* fence, int stage) override;
    void InsertGPUFence(GPUFence* fence, int stage) override;
    // On the render thread (a fence's last reference dropped there) the back
    // end releases the fence's object at once.
    void ReleaseGPUFence(GPUFence* fence) override;
    void SetSinglePassStereo(int mode) override;
    void AsyncResourceUpload(AsyncUploadRequest* request, void* context, const AsyncUploadSettings& settings) override;
    // Asynchronous readback through ThreadedAsyncReadbackData records: the
    // status is 1 from a request until an update sees the render thread's
    // handling of it.
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequestDesc* request) override;
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture, TextureDimension dimension) override;
    // Texture data is copied into the stream, or (bit 0 of the upload flags)
    // passed by pointer: then the caller keeps it until the render thread
    // has uploaded it.
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, uint32_t dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags, int usageMode) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, uint32_t dataSize, int mipLevel, int x, int y, int width,
                                int height, GraphicsFormat format, uint32_t uploadFlags) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, uint32_t dataSize, uint32_t faceDataSize, int size,
                           GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, uint32_t dataSize, int width, int height, int depth, GraphicsFormat format,
                         int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, uint64_t elementSize, int width, int height, int elementCount,
                              GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, uint64_t faceDataSize, int size, int cubeCount,
                                GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    // Waits for the main-thread device's pending jobs first, also when
    // forwarding.
    void DeleteTexture(TextureID texture) override;
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, GraphicsFormat format, int mipCount) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel, const uint8_t* data, uint32_t dataSize,
                                 int rowPitch) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                            int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    // Readbacks wait for the worker's answer.
    bool ReadbackImage(int x, int y, int width, int height, uint8_t* rgba32Pixels) override;
    bool ReadPixels(ImageView* destination, int sourceX, int sourceY, int width, int height, int destinationX, int destinationY) override;
    // Names travel with their terminating zero (none for a null name).
    void SetTextureName(TextureID texture, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    // Answered by the client: the back end's streams when it keeps its own
    // dynamic buffers, else streams the client made through itself.
    GfxBuffer* GetDefaultVertexStream(int kind, uint32_t vertexCount, uint32_t& outStride) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int rangeCount, uint64_t rangeStart, uint64_t rangeEnd,
                            uint32_t flags) override;
    GpuProgram* CreateGpuProgram(int programType, const uint8_t* source, uint32_t sourceSize, GpuProgramCreationRecord* record) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void BeginThreadAccess() override;
    void EndThreadAccess() override;
    uint32_t GetBackendFrameValue() override { return m_AsyncUploadFence; }
    bool IsValidFrame() override;
    bool IsDeviceUsable() override;
    bool RecoverUnusableDevice() override;
    void BeginFrame() override;
    void EndFrame() override;
    void ExecuteOnRenderThread(GfxRenderThreadFunction function) override;
    void FinishRendering() override;
    void FinishRenderingFrame(int value) override;
    void FlushCommands() override;
    void FinishCommands() override;
    uint32_t InsertCPUFence() override;
    bool HasCPUFencePassed(uint32_t fence) override;
    void WaitOnCPUFence(uint32_t fence) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    void BeginFrameStatsTimer() override;
    void EndFrameStatsTimer() override;
    void SynchronizeFrameStats() override;
    void GetDepthBias(float& outBias, float& outSlopeBias) override;
    void RunFrameCallbacks() override;
    void CopyStateFrom(GfxDevice* other) override;
    // The operations whose row has a threaded command: recorded with their
    // parameters as they stand (GfxDeviceOperations.h).
#define VELTO_GFX_THREADED_COMMAND(id, when, then, name, returnType, parameters) returnType name VELTO_GFX_PARAMETERS parameters override;
    VELTO_GFX_THREADED_COMMANDS
#undef VELTO_GFX_THREADED_COMMAND

private:
    // What the client keeps of a REMEMBERED operation's call (the state it
    // answers from), before the call is recorded or performed.
#define VELTO_GFX_THREADED_REMEMBER_RECORDING(name, parameters)
#define VELTO_GFX_THREADED_REMEMBER_AFTER_BASE(name, parameters)
#define VELTO_GFX_THREADED_REMEMBER_RENDER_THREAD(name, parameters)
#define VELTO_GFX_THREADED_REMEMBER_REMEMBERED(name, parameters) void Remember##name VELTO_GFX_PARAMETERS parameters;
#define VELTO_GFX_THREADED_COMMAND(id, when, then, name, returnType, parameters) VELTO_GFX_THREADED_REMEMBER_##when(name, parameters)
    VELTO_GFX_THREADED_COMMANDS
#undef VELTO_GFX_THREADED_COMMAND
#undef VELTO_GFX_THREADED_REMEMBER_RECORDING
#undef VELTO_GFX_THREADED_REMEMBER_AFTER_BASE
#undef VELTO_GFX_THREADED_REMEMBER_RENDER_THREAD
#undef VELTO_GFX_THREADED_REMEMBER_REMEMBERED

    // InvokeDeviceCallback's phase 1, recorded as a one-callback frame-callback
    // command while the client records.
    static bool ForwardDeviceCallback(GfxDevice& device, GfxDeviceCallback callback);

    template <class Descriptor> struct DescriptorLess
    {
        bool operator()(const Descriptor& a, const Descriptor& b) const { return std::memcmp(&a, &b, sizeof(Descriptor)) < 0; }
    };
    template <class Descriptor, class Record> using StateCache = std::map<Descriptor, Record*, DescriptorLess<Descriptor>>;

    void WriteCommand(GfxCommand command)
    {
        PublishBeforeWaiting(sizeof(uint32_t));
        m_CurrentStream->WriteValueType<uint32_t>(command, 4);
    }
    template <class T> void WriteValue(const T& value)
    {
        PublishBeforeWaiting(sizeof(T));
        m_CurrentStream->WriteValueType<T>(value, alignof(T) >= 8 ? 8 : 4);
    }
    // A threaded command's arguments in the fields GfxThreadedPayloadField
    // gives them: a bool as a 32-bit flag, everything else as it stands.
    template <class... T> void WriteThreadedValues(const T&... values)
    {
        (WriteThreadedValue(values), ...);
    }
    template <class T> void WriteThreadedValue(const T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            WriteValue<uint32_t>(value ? 1 : 0);
        else
            WriteValue(value);
    }
    // A write that passes the room the stream last knew of may wait for the
    // worker; it must see everything written before, or neither side moves.
    void PublishBeforeWaiting(size_t size)
    {
        if (m_CurrentStream->GetWritePosition() + size + 8 > m_CurrentStream->GetWriteLimit())
            Submit();
    }
    // An array after a command's values: its bytes copied at the alignment,
    // the stream advanced by them rounded up to 4.
    void WriteArray(const void* data, size_t bytes, uint32_t alignment = 4)
    {
        PublishBeforeWaiting(bytes + alignment);
        void* at = m_CurrentStream->GetWriteDataPointer(static_cast<uint32_t>((bytes + 3) & ~size_t(3)), alignment);
        if (at != nullptr && bytes > 0)
            std::memcpy(at, data, bytes);
    }
    // A recorded command whose effect a display list cannot replay. Among
    // them every command that frees or releases an object (a texture, a
    // buffer, a surface, a compute program or constant buffer, shared data,
    // a skin pose buffer, the blocks of a constant-buffer upload, the
    // reference a fence or a called list carries): replayed, it would free
    // the object again. So is every command that makes an object of the back
    // end into a client record (a state object, a surface or its resources,
    // a re-allocation, a native texture's registration, compute constant
    // buffers, a compute program): replayed, it would make a second object
    // over the same record.
    void MarkNotReplayable()
    {
        if (m_Recording)
            m_CurrentContext->notReplayable = true;
    }
    // An operation whose answer or wait comes from the render thread (a
    // readback, a query that waits for its reply, a CPU fence, the present
    // signal, the status exchange of an asynchronous readback) while a display
    // list is recorded: in the list it would reach the render thread only
    // when the list is called, and the caller would wait for ever. The list
    // cannot replay it: what was recorded so far is sent to the live ring
    // first (SendRecordingLive), so that the operation meets what the
    // commands before it made. For the scope's length the live ring is the
    // current stream, so the command is performed at once (forwarded when no
    // render thread exists).
    class LiveCommandScope
    {
    public:
        explicit LiveCommandScope(GfxDeviceClient& client);
        ~LiveCommandScope() { m_Client.m_CurrentStream = m_Stream; }
        LiveCommandScope(const LiveCommandScope&) = delete;
        LiveCommandScope& operator=(const LiveCommandScope&) = delete;
        // Whether the command is written for the render thread; otherwise
        // the call goes to the back end.
        bool Records() const { return m_Records; }

    private:
        GfxDeviceClient& m_Client;
        ThreadedStreamBuffer* m_Stream = nullptr;
        bool m_Records = false;
    };
    // A recording that cannot be replayed, before an operation that waits
    // for the render thread: its commands so far are performed once, in
    // order, with the values they were recorded with (through the live ring,
    // or at once without a render thread), and the rest of the recording
    // goes live as if none were open; EndRecording then has nothing left and
    // gives no list.
    void SendRecordingLive();
    // An operation performed at once while a display list is recorded (and
    // this thread does not hold the device): the recording cannot be
    // replayed, and what it holds so far goes ahead (SendRecordingLive).
    void LeaveRecordingForLiveOperation();
    // An operation without a command of its own, on the back end at once or
    // inside a thread-access round trip: it is in no list, and performed
    // ahead of the list it would meet the objects of the commands before it
    // as they were before them, so it leaves the recording as a wait does.
    void BeforeBackendAccess() override;
    // Whether draws and jobs go to the render thread: one exists and holds
    // the back end. While this thread holds it (thread access) they are
    // performed here at once: the render thread would otherwise draw on a
    // device this thread is using.
    bool RecordsForRenderThread() const
    {
        return m_Threaded && m_Recording;
    }
    // A debug name: n (its length + 1, 0 for null), then its n bytes padded
    // to 4.
    void WriteName(const char* name)
    {
        const uint32_t n = name != nullptr ? static_cast<uint32_t>(std::strlen(name)) + 1 : 0;
        WriteValue<uint32_t>(n);
        WriteArray(name, n);
    }
    // Forwards to the back end (forward) unless the draws go to the render
    // thread; otherwise writes the command with its payload values,
    // unpublished.
    template <class Forward, class... Values> void ForwardOrRecordThreaded(GfxCommand command, Forward forward, const Values&... values)
    {
        if (!RecordsForRenderThread())
        {
            forward(*m_Backend);
            return;
        }
        WriteCommand(command);
        (WriteValue(values), ...);
    }
    // Forwards to the back end (forward) when the calling thread has it;
    // otherwise writes the command with its payload values, unpublished.
    template <class Forward, class... Values> void ForwardOrRecord(GfxCommand command, Forward forward, const Values&... values)
    {
        if (!m_Recording)
        {
            forward(*m_Backend);
            return;
        }
        WriteCommand(command);
        (WriteValue(values), ...);
    }
    // A GPU fence command: the fence with a reference for the render thread,
    // and the stage; published.
    void WriteGPUFenceCommand(GfxCommand command, GPUFence* fence, int stage);
    // World, view and projection (as set and on the device) back to identity.
    void ResetMatrices();
    // Publishes the write position and wakes a sleeping worker.
    void Submit();
    // Before a frame: the "wait-for-present" wait point, then the present
    // signal of the last finished frame when one is pending.
    void WaitForPresentDone();
    // Submits, then waits for the worker's reply unless no-wait is set.
    void SubmitAndWait();
    template <class Handle, class Descriptor, class Record, class Create>
    const Handle* FindOrCreateState(StateCache<Descriptor, Record>& cache, const Descriptor& descriptor, GfxCommand command, Create create);

    GfxDeviceWorker* m_Worker = nullptr;
    bool m_NoWait = false;
    ThreadedStreamBuffer* m_LiveStream = nullptr;
    ThreadedStreamBuffer* m_CurrentStream = nullptr;
    StateCache<GfxBlendState, ClientBlendState> m_BlendStates;
    StateCache<GfxDepthState, ClientDepthState> m_DepthStates;
    StateCache<GfxStencilState, ClientStencilState> m_StencilStates;
    StateCache<GfxRasterState, ClientRasterState> m_RasterStates;
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_ScissorRect{0, 0, 0, 0};
    int m_ScissorState = -1;
    int m_ThreadAccessNesting = 0;
    uint32_t m_LastCPUFence = 0;
    int32_t m_FinishCount = 0;
    bool m_PresentPending = false;
    uint32_t m_AsyncUploadFence = 0;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    // Recording depth 0 writes to the live ring, 1 to the display-list
    // stream (growable, made at the first BeginRecording).
    int m_RecordingDepth = 0;
    // The open recording was sent to the live ring (SendRecordingLive).
    bool m_RecordingSentLive = false;
    RecordingContext m_Contexts[2];
    RecordingContext* m_CurrentContext = &m_Contexts[0];
    ThreadedStreamBuffer* m_DisplayListStream = nullptr;
    bool m_RandomWriteTargets = false;
    // While the frame timing is open: the load state of a present record.
    static void MarkLoadState(RenderSurfaceBase* surface, uint32_t state);
    // The back end's EnsureSurfaceTextureID before a surface's resources are
    // made.
    void EnsureBackendSurfaceTextureID(RenderSurfaceBase* surface, GraphicsFormat format);
    void MarkActiveTargets(uint32_t state);
    void ResetBackBufferLoadStates();

    ClientRenderSurface* m_ClientBackBuffer[2] = {};
    RenderSurfaceBase* m_ActiveColorSurfaces[8] = {};
    RenderSurfaceBase* m_ActiveDepthSurface = nullptr;
    int m_ActiveColorCount = 0;
};

// The compute boxes on the back end: creates the buffers of the boxes (their
// sizes in, their handles out), or destroys them and frees the boxes; any
// count. Frees a program box.
void CreateComputeConstantBuffersOnBackend(GfxDevice& backend, int count, ConstantBufferHandle const* boxes);
void DestroyComputeConstantBuffersOnBackend(GfxDevice& backend, int count, ConstantBufferHandle const* boxes);
void FreeClientComputeProgram(ClientComputeProgram* box);

// A set-up as the back end binds it: entries become their back-end records
// (resolve targets mirrored), null colour entries (below the count) and
// entries without a back-end record its back-buffer surfaces; then validated
// and bound.
void BindRenderTargetsOnBackend(GfxDevice& backend, const RenderTargetSetup& setup);
// A native render pass on the back end's records of its attachments.
void BeginRenderPassOnBackend(GfxDevice& backend, const RenderPassSetup& setup);
// The surface operations the forwarding and the recorded forms share: the
// back end's record takes the client record's description at the call
// first; a failed creation marks the back end's record.
bool CreateSurfaceResourcesOnBackend(GfxDevice& backend, bool color, RenderSurfaceBase* surface, GraphicsFormat format,
                                     const RenderSurfaceBase& description);
void SetRenderSurfaceTextureIDOnBackend(GfxDevice& backend, RenderSurfaceBase* surface, TextureID texture,
                                        const RenderSurfaceBase& description);
// The back end takes the given back-buffer surfaces (their back-end records);
// the records behind the client's back-buffer records take their
// descriptions.
void SetBackBufferSurfacesOnBackend(GfxDevice& backend, RenderSurfaceBase* color, RenderSurfaceBase* depth, RenderSurfaceBase* clientColor,
                                    RenderSurfaceBase* clientDepth);
// A plug-in data event's record: its second 8-byte field, a surface, becomes
// the back end's record of it.
void ResolvePluginDataEventSurface(uint8_t* record);
// The client's back-buffer records take the back end's back-buffer records.
void TakeBackBufferRecordsFromBackend(GfxDevice& backend, RenderSurfaceBase* clientColor, RenderSurfaceBase* clientDepth);
// The client's back-buffer records take the description of the back-end
// records behind them (size, samples, flags, pending actions), as the engine
// reads it from them; they stay the client's proxies of those records. Only
// where the main thread does not read them meanwhile: at the hand-over of
// the back end, on the thread holding it, or while the main thread waits.
void DescribeBackBufferRecordsFromBackend(RenderSurfaceBase* clientColor, RenderSurfaceBase* clientDepth);

// After the back end has let go of a parameter block the client was handed:
// deletes it through the shaders' release entry (nothing without one).
void ReleaseGpuProgramParametersBlock(GpuProgramParameters* parameters);

// The client factory's entries of GfxDeviceSetupServices: constructs a client
// (with its worker), attaches the back end (the worker's device, the client's
// facts, the render thread when threaded) and destroys a client.
GfxDevice* ConstructGfxDeviceClient(bool threaded);
void AttachBackendToGfxDeviceClient(GfxDevice& client, GfxDevice& backend, bool threaded);
void DestroyGfxDeviceClient(GfxDevice* client);
// Fills the three entries of the setup services with the functions above.
void InstallGfxDeviceClientFactory();
