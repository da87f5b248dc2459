#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;
class Texture;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class ShaderPassContext;
class ShaderPropertySheet;
class SharedMaterialData;
struct GPUFence;

// The ids of the recorded commands. The stream holds each as a 32-bit
// little-endian id at a 4-byte-aligned offset, its arguments after it (at the
// next 8-byte-aligned offset for the commands that carry native pointers).
enum RenderCommandId : int32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandDrawMeshInstanced = 4,
    kRenderCommandDrawMeshInstancedIndirect = 5,
    kRenderCommandSetComputeValueParam = 6,
    kRenderCommandSetComputeTextureParam = 7,
    kRenderCommandSetComputeBufferParam = 8,
    kRenderCommandDispatchCompute = 9,
    kRenderCommandCopyCounterValue = 10,
    kRenderCommandSetRenderTarget = 11,
    kRenderCommandSetRenderTargetMultiple = 12,
    kRenderCommandSetRandomWriteTarget = 13,
    kRenderCommandSetRandomWriteTargetBuffer = 14,
    kRenderCommandClearRandomWriteTargets = 15,
    kRenderCommandSetViewport = 16,
    kRenderCommandEnableScissorRect = 17,
    kRenderCommandDisableScissorRect = 18,
    kRenderCommandCopyTexture = 19,
    kRenderCommandConvertTexture = 20,
    kRenderCommandBlit = 21,
    kRenderCommandClearRenderTarget = 22,
    kRenderCommandGetTemporaryRT = 23,
    kRenderCommandReleaseTemporaryRT = 24,
    kRenderCommandSetGlobalFloat = 25,
    kRenderCommandSetGlobalVector = 26,
    kRenderCommandSetGlobalMatrix = 27,
    kRenderCommandSetGlobalTexture = 28,
    kRenderCommandSetGlobalInt = 29,
    kRenderCommandSetGlobalFloatArray = 30,
    kRenderCommandSetGlobalVectorArray = 31,
    kRenderCommandSetGlobalMatrixArray = 32,
    kRenderCommandSetShaderKeyword = 33,
    kRenderCommandSetViewProjectionMatrices = 34,
    kRenderCommandSetGlobalDepthBias = 35,
    kRenderCommandSetShadowSamplingMode = 36,
    kRenderCommandIssuePluginEvent = 37,
    kRenderCommandReserved38 = 38,
    kRenderCommandReserved39 = 39,
    kRenderCommandCreateGpuFence = 40,
    kRenderCommandWaitOnGpuFence = 41,
    kRenderCommandGenerateMips = 42,
    kRenderCommandResolveAntiAliasedSurface = 43,
    kRenderCommandIssuePluginEventAndData = 44,
    kRenderCommandIssuePluginCustomBlit = 45,
    kRenderCommandIssuePluginCustomTextureUpdate = 46,
    kRenderCommandSetInvertCulling = 47,
    kRenderCommandRequestAsyncReadbackBuffer = 48,
    kRenderCommandRequestAsyncReadbackTexture = 49,
    kRenderCommandCount = 50,
};

// The queue of ordinary graphics work; any other names an asynchronous
// compute queue.
constexpr int32_t kRenderCommandGraphicsQueue = 3;

// Where a command's arguments start (4 or 8) and how many bytes they take;
// for the commands of variable size the fixed part (the count follows in the
// arguments). Async: the command may run on an asynchronous compute queue.
struct RenderCommandLayout
{
    uint8_t alignment;
    uint16_t fixedBytes;
    bool async;
};
const RenderCommandLayout& GetRenderCommandLayout(int32_t id);

// One recorded draw: the renderer or the mesh it draws, the material (an
// index into the buffer's material list) and bit 0 for an instanced draw.
struct RenderCommandDrawEntry
{
    int32_t rendererID = 0;
    int32_t meshID = 0;
    int32_t materialIndex = 0;
    uint8_t flags = 0;
};

// Keeps the callback of a readback command alive; -1: no handle.
struct RenderCommandCallbackHandle
{
    int32_t gcHandle = -1;
};

// A recorded list of rendering commands with the objects its commands name
// by index. Reference-counted; the last Release clears it and frees it under
// the label it was made with.
//
// Threads: made and executed on the thread that renders; the count may be
// changed from any thread.
class RenderingCommandBuffer
{
public:
    // An empty buffer: count 1, queue 3.
    static RenderingCommandBuffer* Create(MemLabelId label);
    // A copy under the label: the stream, draw entries, id lists, the cleared
    // flag and the name copied; property sheets and fences shared; no
    // callback handles; count 1, queue 3, flags 0.
    static RenderingCommandBuffer* CreateCopy(const RenderingCommandBuffer& source, MemLabelId label);

    void AddRef() const { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const;
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Empties the stream and every list, releases the sheets and fences and
    // frees the callback handles; sets the cleared flag.
    void Clear();

    MemLabelId GetMemoryLabel() const { return m_Label; }
    uint32_t GetFlags() const { return flags; }
    const char* GetName() const { return name.c_str(); }

    dynamic_array<uint8_t> stream{kMemCommandBuffer};
    dynamic_array<ShaderPropertySheet*> propertySheets{kMemCommandBuffer};
    dynamic_array<RenderCommandDrawEntry> drawEntries{kMemCommandBuffer};
    dynamic_array<int32_t> sourceTextures{kMemCommandBuffer};
    dynamic_array<int32_t> materials{kMemCommandBuffer};
    dynamic_array<int32_t> targetTextures{kMemCommandBuffer};
    uint8_t cleared = 0;
    core::string name;
    dynamic_array<GPUFence*> fences{kMemCommandBuffer};
    dynamic_array<RenderCommandCallbackHandle> callbackHandles{kMemCommandBuffer};
    int32_t queue = kRenderCommandGraphicsQueue;
    uint32_t flags = 0;

private:
    explicit RenderingCommandBuffer(MemLabelId label);
    ~RenderingCommandBuffer();
    RenderingCommandBuffer(const RenderingCommandBuffer&) = delete;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    MemLabelId m_Label;
    mutable std::atomic<int32_t> m_RefCount{1};
};

// One temporary render texture of an execution, by the name it was got as.
struct TempRTPair
{
    int32_t nameID;
    RenderTexture* texture;
};
using TempRTPairs = dynamic_array<TempRTPair>;

// Returns every pair's texture to the pool and empties the list.
void ReleaseTempRTPairs(TempRTPairs& pairs);

constexpr int kCommandBufferBuiltinTextureCount = 20;

// The state of one execution of one buffer.
struct CommandBufferState
{
    const RenderingCommandBuffer* buffer = nullptr;
    uint8_t setUp = 0;
    TempRTPairs* tempRTs = nullptr;
    TempRTPairs ownTempRTs{kMemTempAlloc};
    RenderTexture* builtinTextures[kCommandBufferBuiltinTextureCount] = {};
    dynamic_array<RenderTexture*> targets{kMemTempAlloc};
    dynamic_array<Texture*> sources{kMemTempAlloc};
    dynamic_array<Material*> materials{kMemTempAlloc};
    dynamic_array<Shader*> shaders{kMemTempAlloc};
    dynamic_array<SharedMaterialData*> materialData{kMemTempAlloc};
    dynamic_array<int32_t> nodeIndices{kMemTempAlloc};

    // What the commands changed, for the restore.
    bool targetsChanged = false;
    bool scissorTouched = false;
    RenderTexture* shadowSamplingTexture = nullptr;
    int32_t shadowSamplingFilterMode = 0;

    // Resolves the buffer's lists, fills the built-in slots from the current
    // camera (cameraTarget, when given, as slot 2) and appends the draw
    // entries' nodes to the queue.
    static CommandBufferState* Prepare(const RenderingCommandBuffer& buffer, RenderNodeQueue& nodeQueue, TempRTPairs* outerTempRTs,
                                       RenderTexture* cameraTarget);
    // Releases the own temporaries and the held material data; frees the state.
    static void Destroy(CommandBufferState* state);
    // A plug-in texture reference (built-in type, temporary name id, texture
    // instance id): the texture of a non-zero instance id, else what
    // GetAndCheckRT finds for the type and name (context names the command in
    // its warning); null when there is none.
    static Texture* ResolvePluginTexture(CommandBufferState& state, const int32_t (&reference)[3], const char* context);
};

// Resolves a texture reference: type 1 the active target, 2..19 the built-in
// slots (2 may be null: the back buffer), other types the given texture when
// nameID is -1, else the temporary of that name. False (with the warning,
// once) when the texture cannot be had.
bool GetAndCheckRT(CommandBufferState& state, int32_t type, int32_t nameID, const char* context, RenderTexture*& inOutTexture);
// The first pair of that name in the list in use, or null.
TempRTPair* FindTempRTPair(CommandBufferState& state, int32_t nameID);

// Flags of RenderingCommandBuffer::Execute.
enum : uint32_t
{
    kCommandBufferExecuteNoRestore = 1 << 0,
};

// Prepare, ExecuteCommands, Destroy.
void ExecuteRenderingCommandBuffer(const RenderingCommandBuffer& buffer, ShaderPassContext& passContext, RenderNodeQueue& nodeQueue,
                                   uint32_t flags, TempRTPairs* outerTempRTs, int32_t queue, RenderTexture* cameraTarget);
// Runs the stream with the device state saved first and restored after
// (unless flags holds kCommandBufferExecuteNoRestore); nothing for an empty
// stream. An unknown id, or a command that would read past the end of the
// stream, ends the run.
void ExecuteRenderingCommands(const RenderingCommandBuffer& buffer, ShaderPassContext& passContext, RenderNodeQueue& nodeQueue,
                              CommandBufferState& state, uint32_t flags, int32_t queue);

// The buffers attached to a camera's (25) or a light's (6) events, each with
// the mask it was attached with. Each list holds one reference per buffer.
class CommandBufferEventLists
{
public:
    explicit CommandBufferEventLists(int32_t eventCount, MemLabelId label = kMemCommandBuffer);
    // Both end up with distinct buffers of equal contents: this takes the
    // source's buffers and the source gets fresh copies.
    CommandBufferEventLists(CommandBufferEventLists& source);
    ~CommandBufferEventLists();
    CommandBufferEventLists& operator=(const CommandBufferEventLists&) = delete;

    // Takes one reference.
    void Add(int32_t event, RenderingCommandBuffer* buffer, uint32_t mask);
    void ClearEvent(int32_t event);
    void ClearAll();
    int32_t GetEventCount() const { return m_EventCount; }
    const dynamic_array<RenderingCommandBuffer*>& GetEvent(int32_t event) const { return m_Buffers[event]; }
    const dynamic_array<uint32_t>& GetMasks(int32_t event) const { return m_Masks[event]; }
    int32_t CountBuffers() const;
    // Any buffer's flags has bit 0.
    bool AnyFlagged() const;

private:
    MemLabelId m_Label;
    int32_t m_EventCount = 0;
    dynamic_array<RenderingCommandBuffer*>* m_Buffers = nullptr;
    dynamic_array<uint32_t>* m_Masks = nullptr;
};

// Replays every buffer of the event whose mask shares a bit with mask, in
// list order; a buffer for another queue is fenced in and switched to first.
void ExecuteCommandBuffers(const CommandBufferEventLists& lists, int32_t event, uint32_t mask, ShaderPassContext& passContext,
                           RenderNodeQueue& nodeQueue);
