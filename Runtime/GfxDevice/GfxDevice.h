#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/DeviceStereoState.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"
#include "Runtime/GfxDevice/GfxFrameStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/VertexDeclarationMRUCache.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ImmediateModeState;
template <class T> class List;
class ComputeBuffer;

// A job of ScheduleComputeGeometryJobs: with a compute buffer, the job writes
// size bytes into a temporary block that completion copies into the buffer.
struct ComputeGeometryJobEntry
{
    int32_t jobIndex;
    void* jobData;
    ComputeBuffer* buffer;
    uint32_t size;
};

// The dynamic-batching state of a device (between BeginDynamicBatching and
// EndDynamicBatching).
struct DynamicBatchState
{
    bool active = false;
    uint64_t startTicks = 0;
    uint32_t availableChannels = 0;
    uint32_t channels = 0;
    uint32_t vertexCapacity = 0;
    uint32_t indexCapacity = 0;
    uint32_t verticesWritten = 0;
    uint32_t indicesWritten = 0;
    uint32_t meshesBatched = 0;
    int32_t topology = 0;
    uint32_t stride = 0;
    uint8_t* vertexWrite = nullptr;
    uint16_t* indexWrite = nullptr;
    VertexDeclaration* vertexDecl = nullptr;
};

// The render state a device caches, as SaveCachedState and RestoreCachedState
// move it between devices.
struct GfxDeviceCachedState
{
    BuiltinShaderValues builtins;
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix; // as set, before the device's conversion
    Matrix4x4f worldViewMatrix;
    bool worldViewMatrixStale;
    bool insideFrame;
    int32_t activeRenderTargetSelection[4];
    int32_t singlePassStereo;
    int32_t stereoEyeMask;
    bool invertProjectionMatrix;
    bool projectionFlipped;
    int32_t forcedCullMode;
    float depthBias;
    float slopeDepthBias;
    bool stateDirty;
};

// Bits of the matrix change bits that the back ends read and clear when they
// upload the per-draw built-ins.
enum GfxMatrixChange : uint32_t
{
    kGfxMatrixChangeView = 1 << 0,
    kGfxMatrixChangeProjection = 1 << 1,
};

// Default vertex stream kinds (GetDefaultVertexStream).
enum GfxDefaultVertexStream
{
    kGfxDefaultStreamColor = 0, // 16 bytes an element
    kGfxDefaultStreamNormalTangent = 1, // 28 bytes an element
    kGfxDefaultStreamCount = 2,
};

#define VELTO_GFX_PURE_NONE = 0
#define VELTO_GFX_PURE_BASE
#define VELTO_GFX_PURE_NOTHING
#define VELTO_GFX_PURE_RETURNS
#define VELTO_GFX_PURE_WAITS

// The graphics device every rendering module talks to. Its virtual operations
// are those of GfxDeviceOperations.h, in slot order; this base keeps the state
// every device shares and the base behaviour of every operation that has one.
class GfxDevice
{
public:
    explicit GfxDevice(MemLabelId label);
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

#define VELTO_GFX_DECLARE_OPERATION(slot, name, returnType, parameters, behaviour, detail, threaded)                                       \
    virtual returnType name VELTO_GFX_PARAMETERS parameters VELTO_GFX_PURE_##behaviour;
    VELTO_GFX_DEVICE_OPERATIONS(VELTO_GFX_DECLARE_OPERATION)
#undef VELTO_GFX_DECLARE_OPERATION

    // False when a step of the construction could not get its memory; the
    // device is then empty and its maker destroys it again.
    bool IsConstructed() const { return m_Constructed; }

    // Callbacks that RunFrameCallbacks calls with phase 0 and then 1.
    void AddDeviceCallback(GfxDeviceCallback callback);
    // Runs one callback as RunFrameCallbacks runs its list: phase 0 now and
    // phase 1 on the render thread (now as well on a device without one).
    void InvokeDeviceCallback(GfxDeviceCallback callback);
    // The device's dynamic vertex and index buffer, made on first use; null
    // while no maker of dynamic buffers is installed.
    DynamicVBO* GetDynamicVBO();
    // Frees the dynamic buffer through the installed maker's release (the
    // next use makes a new one); a maker being uninstalled calls it first.
    void ReleaseDynamicVBO();
    // CreateTextureID, freed again when the device is destroyed.
    TextureID CreateTrackedTextureID();
    FrameTimingManager* GetFrameTimingManager() const { return m_FrameTimingManager; }
    // Whether the device's own view and projection changes go to both eyes.
    void SetStereoActive(bool active);
    // Eye 0 or 1; another eye is refused with an error and gives an empty rectangle.
    RectInt GetStereoEyeViewport(int eye) const;
    // True unless the stereo mode is 1; in mode 1, whether the eye mask holds the
    // eye's bit (exchanged when swapping). Eye 0 or 1.
    bool IsEyeRendered(int eye, int eyeMask, bool swapEyes) const;
    // The declaration through the most-recently-used cache of that number (0 to 3).
    VertexDeclaration* FindVertexDeclaration(const VertexChannelsInfo& channels, int cacheIndex);
    // Makes the two default vertex streams with one element each; back ends call
    // it at the end of their initialisation.
    void CreateCommonResources();
    // Deletes the default streams and quad index buffers and frees the
    // immediate-mode state; back ends call it when they are destroyed.
    void ReleaseCommonResources();
    // Remembered for WaitForPendingJobs.
    void AddPendingJobFence(const JobFence& fence);

    // Render targets and passes. ValidateRenderTargets refuses a depth surface
    // as colour and the reverse, then stores the selection and calls
    // SetRenderTargets. The pass operations refuse a bad description or a call
    // outside a pass with an error and change nothing.
    void ValidateRenderTargets(const RenderTargetSetup& setup);
    void BeginRenderPass(const RenderPassSetup& setup);
    void NextSubPass();
    void EndRenderPass(int flags);
    // A second record with the surface's description and native texture under
    // another texture id.
    RenderSurfaceBase* CreateRenderSurfaceAlias(TextureID texture, const RenderSurfaceBase& surface);
    int GetCurrentSubPassIndex() const { return m_CurrentSubPassIndex; }
    int GetDepthAttachmentIndex() const { return m_DepthAttachmentIndex; }
    const RenderPassSetup& GetRenderPass() const { return m_RenderPass; }
    const dynamic_array<SubPassActions>& GetSubPassActions() const { return m_SubPassActions; }
    int GetActiveRenderTargetSelection(int index) const { return m_ActiveRenderTargetSelection[index]; }

    // Geometry made at run time.
    // False when it refuses (no entries or function, a negative job index):
    // then no job is scheduled and the caller keeps the entries' job data.
    bool ScheduleComputeGeometryJobs(GeometryJobFunction function, GeometryJobFenceCallback fenceCallback,
                                     const ComputeGeometryJobEntry* entries, int count);
    // DrawBuffers with the index buffer's stride (2 without one).
    void DrawBuffersWithIndexBuffer(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                    const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* vertexDecl);
    // The shared 16-bit buffer up to 16,384 quads; above that a 32-bit buffer,
    // or null without 32-bit index support.
    GfxBuffer* GetQuadIndexBuffer(int quadCount);
    const DynamicBatchState& GetDynamicBatchState() const { return m_DynamicBatch; }

    static constexpr int kQuadIndexBuffer16Quads = 16384;

    // The frame wait point of the main-thread device: point 4, or the
    // device's own point, waits for its jobs and geometry jobs, runs the
    // device callbacks, inserts a CPU fence and polls the GPU fences.
    static void SyncAtWaitPoint(int point);
    // The same work on one device without the point test, the pending-job
    // wait and the fence poll (the threaded client's part).
    static void SyncFrameWork(GfxDevice& device);

    MemLabelId GetMemoryLabel() const { return m_MemLabel; }
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool IsClient() const { return m_IsClient; }
    bool IsThreadable() const { return m_IsThreadable; }
    bool IsRecording() const { return m_IsRecording; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsStateDirty() const { return m_StateDirty; }
    void SetStateDirty(bool dirty) { m_StateDirty = dirty; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    bool GetProjectionFlipped() const { return m_ProjectionFlipped; }
    int GetForcedCullMode() const { return m_ForcedCullMode; }
    int GetStencilRef() const { return m_StencilRef; }
    int GetSinglePassStereo() const { return m_SinglePassStereo; }
    int GetStereoEyeMask() const { return m_StereoEyeMask; }
    int GetFramesInFlight() const { return m_FramesInFlight; }
    int GetDefaultDepthSetting() const { return m_DefaultDepthSetting; }
    uint32_t GetMatrixChangeBits() const { return m_MatrixChangeBits; }
    void ClearMatrixChangeBits() { m_MatrixChangeBits = 0; }
    int GetFrameWaitPoint() const { return m_FrameWaitPoint; }
    void SetFrameWaitPoint(int waitPoint) { m_FrameWaitPoint = waitPoint; }
    const BuiltinShaderValues& GetBuiltinShaderValues() const { return m_BuiltinValues; }
    BuiltinShaderValues& GetBuiltinShaderValues() { return m_BuiltinValues; }
    const GfxFrameStats& GetFrameStats() const { return m_Stats; }
    GfxFrameStats& GetFrameStats() { return m_Stats; }
    DeviceStereoState& GetStereoState() { return m_StereoState; }
    const DeviceStereoState& GetStereoState() const { return m_StereoState; }
    ImmediateModeState* GetImmediateModeState() const { return m_ImmediateMode; }
    List<GfxBuffer>& GetLiveBuffers() { return *m_LiveBuffers; }
    dynamic_array<uint8_t>& GetShaderPropertyScratch() { return m_ShaderPropertyScratch; }
    const dynamic_array<TextureID>& GetTrackedTextureIDs() const { return m_TrackedTextureIDs; }
    int32_t GetFrameBufferInputPropertyID(int index) const { return m_FrameBufferInputIDs[index]; }

    static constexpr int kFrameBufferInputCount = 8;
    static constexpr int kVertexDeclarationCacheCount = 4;

    // The back-end device's conversion of a projection to its clip space, with
    // the caps' conventions and this device's invert flag.
    void ConvertToDeviceProjection(Matrix4x4f& matrix);

protected:
    DeviceStereoState m_StereoState;
    MemLabelId m_MemLabel;
    BuiltinShaderValues m_BuiltinValues;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    Matrix4x4f m_WorldViewMatrix;
    bool m_WorldViewMatrixStale = true;
    bool m_InsideFrame = false;
    // Cube face, mip level, depth slice, and a value SetRenderTargets keeps.
    int32_t m_ActiveRenderTargetSelection[4] = {-1, 0, 0, 0};
    int32_t m_SinglePassStereo = 0;
    int32_t m_StereoEyeMask = 3;
    bool m_InvertProjectionMatrix = false;
    bool m_ProjectionFlipped = false;
    int32_t m_ForcedCullMode = -1;
    float m_DepthBias = 0.0f;
    float m_SlopeDepthBias = 0.0f;
    bool m_StateDirty = true;
    GfxFrameStats m_Stats;
    GfxFrameStats m_SavedStats;
    bool m_IsRecording = false;
    bool m_IsThreadable = false;
    GfxBuffer* m_DefaultVertexStreams[kGfxDefaultStreamCount] = {};
    GfxBuffer* m_QuadIndexBuffer16 = nullptr;
    GfxBuffer* m_QuadIndexBuffer32 = nullptr;
    int32_t m_QuadIndexBuffer32Capacity = 0;
    int32_t m_StencilRef = 0;
    uint32_t m_MatrixChangeBits = 0;
    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    bool m_IsClient = false;
    // Set by a device that records for a render thread (this object's own
    // hook, not a seam): sends phase 1 of InvokeDeviceCallback there and
    // answers true; false runs it at once.
    using DeviceCallbackForwarder = bool (*)(GfxDevice& device, GfxDeviceCallback callback);
    DeviceCallbackForwarder m_ForwardDeviceCallback = nullptr;
    int32_t m_FramesInFlight = 1;
    int32_t m_DefaultDepthSetting = 0;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    ImmediateModeState* m_ImmediateMode = nullptr;
    FrameTimingManager* m_FrameTimingManager = nullptr;
    dynamic_array<JobFence> m_PendingJobFences;
    // Render passes: the open subpass (-1 outside a pass), the device's copy of
    // the pass, its depth attachment and the emulated passes' actions.
    int32_t m_CurrentSubPassIndex = -1;
    int32_t m_DepthAttachmentIndex = -1;
    RenderPassSetup m_RenderPass;
    dynamic_array<SubPassActions> m_SubPassActions{kMemGfxDevice};
    DynamicBatchState m_DynamicBatch;
    // Back-buffer records the base made itself (SetBackBufferSurfaces).
    bool m_OwnsBackBufferRecords[2] = {};
    // Read without the creation lock by GetDynamicVBO's first check.
    std::atomic<DynamicVBO*> m_DynamicVBO{nullptr};
    dynamic_array<GfxDeviceCallback> m_DeviceCallbacks;
    dynamic_array<uint8_t> m_ShaderPropertyScratch;
    List<GfxBuffer>* m_LiveBuffers = nullptr;
    VertexDeclarationMRUCache m_VertexDeclarationCaches[kVertexDeclarationCacheCount];
    dynamic_array<TextureID> m_TrackedTextureIDs;
    int32_t m_FrameBufferInputIDs[kFrameBufferInputCount];
    int32_t m_FrameWaitPoint = 0;

private:
    void ReleaseConstructedParts();
    void FreeImmediateModeState();
    RenderSurfaceBase* CreateRenderSurface(bool color, TextureID texture, int width, int height, int samples, int depth,
                                           TextureDimension dimension, GraphicsFormat format, uint32_t flags);
    bool ValidateRenderPass(const RenderPassSetup& setup);
    void ComputeSubPassActions();
    void FreeOwnedBackBufferRecords();
    void DrawImmediateChunk();
    bool OpenImmediateChunk();

    bool m_Constructed = false;
};

// The base of every back end: it refuses shaders given from the main thread
// and takes them in their threadable form instead.
class GfxThreadableDevice : public GfxDevice
{
public:
    explicit GfxThreadableDevice(MemLabelId label);

    // Logs "Don't call SetShadersMainThread on threadable device! Use
    // GraphicsHelper instead" and does nothing else.
    void SetShadersMainThread(const GfxShaderStageEntry* stages, const ShaderPropertySheet* properties,
                              const BuiltinShaderValues* builtins) override;

#define VELTO_GFX_DECLARE_OPERATION(slot, name, returnType, parameters, behaviour, detail, threaded)                                       \
    virtual returnType name VELTO_GFX_PARAMETERS parameters;
    VELTO_GFX_THREADABLE_OPERATIONS(VELTO_GFX_DECLARE_OPERATION)
#undef VELTO_GFX_DECLARE_OPERATION
};

// Process-wide access to the device.

// Not a seam: the engine's current device, made by the device start-up.
// The device the main thread talks to: the back end, or the threaded client in
// front of it. GetGfxDevice requires one.
GfxDevice& GetGfxDevice();
bool HasGfxDevice();
void SetGfxDevice(GfxDevice* device);
// Not a seam either: the back end, also when a client stands in front of it.
GfxDevice* GetBackendGfxDevice();
void SetBackendGfxDevice(GfxDevice* device);
// Stores the thread that owns the back end and tells the back end.
void SetRenderThreadID(ThreadId thread);
ThreadId GetRenderThreadID();
bool IsRenderThread();
// 0 direct, 1 client without worker, 2 to 4 client with worker, 5 direct.
void SetThreadingMode(int mode);
int GetThreadingMode();
// Destroys and frees the back end (and forgets it as the main-thread device
// when it is that too).
void DestroyBackendGfxDevice();
// Destroys a device made under the "GfxDevice" label and frees it.
void DeleteGfxDevice(GfxDevice* device);

// The profiler marker of the render thread waiting for work.
struct ProfilerMarkerDesc;
const ProfilerMarkerDesc* GetRenderLoopDeviceIdleMarker();

// The shader level (20, 25, 30, 35, 40, 45, 46 or 50) of the caps' shader bits.
int GetGraphicsShaderLevel();
// After a lost context: bit 2 re-uploads the textures, bit 1 logs that shaders
// cannot be reloaded, bit 0 re-creates the render textures.
void ReloadDeviceResources(uint32_t flags);
// The depth-stencil format of a render texture's depth setting (0 none, 1, 2).
GraphicsFormat GetDepthStencilFormat(int depthSetting);
// The largest rectangle of the source's aspect ratio centred in the target.
RectInt CalculateAspectFitRect(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);
