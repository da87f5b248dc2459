/*
 * Holds recorded rendering commands and plays them back. A buffer is a packed byte stream plus
 * side tables of instance IDs, draw entries, property sheets and fences. For a run, Prepare
 * resolves those tables into a CommandBufferState, ExecuteRenderingCommands walks the stream
 * against it between saving and restoring device state, and Destroy gives back what Prepare
 * acquired. CommandBufferEventLists keeps counted references to buffers by event, each with a
 * mask, and ExecuteCommandBuffers plays those whose mask matches.
 */
#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "Host/ManagedRuntime/GCHandle.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Camera/CommandBuffer/RenderingCommandHandlers.h"
#include "Runtime/GfxDevice/GPUFencePool.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// Alignment, fixed argument bytes and async marks of the 50 commands.
constexpr RenderCommandLayout kLayouts[kRenderCommandCount] = {
    {4, 12, false},  {4, 80, false},  {4, 88, false},  {4, 88, false}, {4, 16, false}, {4, 24, false}, {4, 12, true},
    {4, 28, true},   {4, 16, true},   {4, 28, true},   {8, 24, true},  {4, 28, false}, {4, 144, false}, {4, 16, false},
    {8, 16, false},  {4, 0, false},   {4, 16, false},  {4, 16, false}, {4, 0, false},  {4, 68, true},  {4, 16, false},
    {4, 48, false},  {4, 28, false},  {4, 56, false},  {4, 4, false},  {4, 8, false},  {4, 20, false}, {4, 68, false},
    {4, 16, false},  {4, 8, false},   {4, 8, false},   {4, 8, false},  {4, 8, false},  {4, 8, false},  {4, 132, false},
    {4, 8, false},   {4, 16, false},  {8, 16, true},   {8, 8, true},   {8, 8, true},   {8, 16, true},  {8, 16, true},
    {4, 4, false},   {4, 8, false},   {8, 24, false},  {8, 48, false}, {8, 24, false}, {4, 1, false},  {8, 24, false},
    {8, 48, false},
};

// The attribute lets the compiler check the arguments from the fifth on against the format string,
// the fourth parameter.
void LogFormatted(uint32_t mode, bool once, int32_t instanceID, const char* format, ...) __attribute__((format(printf, 4, 5)));
void LogFormatted(uint32_t mode, bool once, int32_t instanceID, const char* format, ...)
{
    // Longer messages are cut to 1023 characters and the terminator.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (once)
        LogMessageOnce(text, mode, instanceID);
    else
        EmitLog(text, mode, __FILE__, __LINE__, instanceID);
}

// The alignment must be a power of two, since the mask relies on it: 13 aligned to 8 gives 20 with
// the low three bits cleared, which is 16.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

int32_t ReadInt(const uint8_t* bytes)
{
    int32_t value;
    // Copying the bytes avoids reading an int32_t through a pointer that may not suit its
    // alignment or type.
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// The byte count of the arguments of the command at its argument offset,
// or -1 when they do not fit into the bytes left.
int64_t ArgumentBytes(int32_t id, const uint8_t* arguments, size_t available)
{
    // The id indexes the table unchecked; the caller has to reject ids outside the range first.
    const RenderCommandLayout& layout = kLayouts[id];
    if (layout.fixedBytes > available)
        return -1;
    int64_t elementBytes = 0;
    // The three array commands keep their element count 4 bytes into the arguments, the compute
    // value command 8 bytes in.
    size_t countOffset = 4;
    switch (id)
    {
    case kRenderCommandSetComputeValueParam:
        elementBytes = 1;
        countOffset = 8;
        break;
    case kRenderCommandSetGlobalFloatArray:
        elementBytes = 4;
        break;
    case kRenderCommandSetGlobalVectorArray:
        elementBytes = 16;
        break;
    case kRenderCommandSetGlobalMatrixArray:
        elementBytes = 64;
        break;
    default:
        return layout.fixedBytes;
    }
    const int32_t count = ReadInt(arguments + countOffset);
    if (count < 0)
        return -1;
    // The sum is done in 64 bits, so even the largest count cannot wrap past the check below.
    // Three vectors, for example, add 48 bytes to the fixed part, three matrices 192.
    const int64_t total = layout.fixedBytes + elementBytes * count;
    return total <= static_cast<int64_t>(available) ? total : -1;
}

void ReleaseFence(GPUFence* fence)
{
    if (fence != nullptr)
        fence->Release();
}

// The clean-up of a node made from a mesh entry.
void ReleaseMeshEntryRecord(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    // The record is null if the node was never given one. Its bytes came from the queue's page
    // allocator and are not freed here.
    if (MeshDrawData* record = static_cast<MeshDrawData*>(queue.GetNode(nodeIndex).typeData))
        record->Release();
}

// A node drawing the mesh with the draw command's own matrix; -1 when the
// record cannot be had.
int32_t FillMeshEntryNode(RenderNodeQueue& queue, PagedBuffer& allocator, uint32_t nodeIndex, Mesh& mesh)
{
    // Pending mesh changes are uploaded first, so the draw data is taken from the mesh after the
    // upload.
    if (mesh.GetDirtyFlags() != 0)
        mesh.UploadMeshData();
    void* memory = allocator.Allocate(sizeof(MeshDrawData));
    if (memory == nullptr)
        return -1;
    MeshDrawData* record = new (memory) MeshDrawData();
    Mesh::AcquireDrawData(*record, mesh, nullptr, nullptr, nullptr);
    RenderNode& node = queue.GetNode(nodeIndex);
    node.geometryID = static_cast<int32_t>(mesh.GetMeshId());
    node.typeData = record;
    // Set only once the record is filled; when the allocation fails, the node is left without a
    // callback to run.
    node.cleanupCallback = &ReleaseMeshEntryRecord;
    return static_cast<int32_t>(nodeIndex);
}

// Appends one node per draw entry to the queue: filled by the renderer, or
// from the mesh, or left clear (index -1) when neither can draw.
void FillDrawEntryNodes(CommandBufferState& state, const RenderingCommandBuffer& buffer, RenderNodeQueue& queue)
{
    const size_t first = queue.GetNodeCount();
    const size_t count = buffer.drawEntries.size();
    // All nodes are appended in one step, so entry i owns node first + i. With 5 nodes queued and
    // 3 entries, the entries get nodes 5, 6 and 7. An entry that cannot draw still keeps its clear
    // node, while its slot in nodeIndices stays -1.
    queue.GetNodes().resize_initialized(first + count, RenderNode());
    state.nodeIndices.resize_initialized(count, -1);
    PagedBuffer allocator(queue.GetPageAllocator());
    for (size_t i = 0; i < count; ++i)
    {
        const RenderCommandDrawEntry& entry = buffer.drawEntries[i];
        const uint32_t nodeIndex = static_cast<uint32_t>(first + i);
        // An index that is negative or past the material table gives a null material, and the
        // entry then draws nothing.
        const bool listed = entry.materialIndex >= 0 && static_cast<size_t>(entry.materialIndex) < state.materials.size();
        Material* material = listed ? state.materials[entry.materialIndex] : nullptr;
        Renderer* renderer = entry.rendererID != 0 ? PPtr<Renderer>::FromInstanceID(entry.rendererID).Get() : nullptr;
        Mesh* mesh = entry.meshID != 0 ? PPtr<Mesh>::FromInstanceID(entry.meshID).Get() : nullptr;
        // The renderer wins when an entry's renderer and mesh both resolve.
        if (material != nullptr && renderer != nullptr)
        {
            renderer->UpdateTransformInfo();
            const RenderNodeFillContext fill{0.0f, nodeIndex, &allocator, nullptr};
            const uint32_t filled = renderer->FillRenderNode(queue, fill);
            // The renderer reports failure with all bits set, which becomes the -1 used for
            // entries without a node.
            state.nodeIndices[i] = filled == 0xFFFFFFFFu ? -1 : static_cast<int32_t>(filled);
            continue;
        }
        if (material != nullptr && mesh != nullptr)
        {
            // Bit 0 of the flags marks an instanced draw. Without instancing on the material the
            // entry is dropped with an error, logged through the once path so that repeated runs
            // do not flood the log.
            if ((entry.flags & 1u) != 0 && !material->GetEnableInstancingVariants())
            {
                LogFormatted(kLogModeError, true, material->GetInstanceID(),
                             "CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it doesn't enable instancing.",
                             material->GetName());
                continue;
            }
            state.nodeIndices[i] = FillMeshEntryNode(queue, allocator, nodeIndex, *mesh);
        }
    }
}

void ReleaseSheets(dynamic_array<ShaderPropertySheet*>& sheets)
{
    // Each filled slot stands for one reference, so a sheet listed twice is released twice. Null
    // slots are allowed.
    for (ShaderPropertySheet* sheet : sheets)
        if (sheet != nullptr)
            sheet->Release();
    sheets.clear_dealloc();
}
} // namespace

// The id must lie between 0 and kRenderCommandCount - 1; it is not checked here.
const RenderCommandLayout& GetRenderCommandLayout(int32_t id)
{
    return kLayouts[id];
}

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label) : m_Label(label) {}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    Clear();
}

// The label is stored in the buffer as well, because Release needs it to free the memory.
RenderingCommandBuffer* RenderingCommandBuffer::Create(MemLabelId label)
{
    void* memory = VELTO_MALLOC_ALIGNED(label, sizeof(RenderingCommandBuffer), alignof(RenderingCommandBuffer));
    return new (memory) RenderingCommandBuffer(label);
}

RenderingCommandBuffer* RenderingCommandBuffer::CreateCopy(const RenderingCommandBuffer& source, MemLabelId label)
{
    RenderingCommandBuffer* copy = Create(label);
    copy->stream = source.stream;
    copy->drawEntries = source.drawEntries;
    copy->sourceTextures = source.sourceTextures;
    copy->materials = source.materials;
    copy->targetTextures = source.targetTextures;
    copy->cleared = source.cleared;
    copy->name = source.name;
    copy->propertySheets = source.propertySheets;
    // The array copy above duplicated bare pointers. Each buffer releases its sheets once per slot
    // in Clear, so the copy needs references of its own; the fences below follow the same rule.
    // Callback handles are left with the source, as two buffers holding the same handle would both
    // free it.
    for (ShaderPropertySheet* sheet : copy->propertySheets)
        if (sheet != nullptr)
            sheet->AddRef();
    copy->fences = source.fences;
    for (GPUFence* fence : copy->fences)
        if (fence != nullptr)
            fence->AddRef();
    return copy;
}

void RenderingCommandBuffer::Release() const
{
    // Full ordering: every write a holder made happens before the free.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) != 1)
        return;
    RenderingCommandBuffer* self = const_cast<RenderingCommandBuffer*>(this);
    // Read before the destructor runs, because the member is gone by the time the memory is freed.
    const MemLabelId label = m_Label;
    self->~RenderingCommandBuffer();
    FreeMemory(self, label);
}

// Drops all recorded content and the references, fences and managed handles that go with it, but
// leaves the name alone. The destructor relies on this to release what the buffer holds, so a new
// owning table has to be emptied here too.
void RenderingCommandBuffer::Clear()
{
    stream.clear();
    drawEntries.clear();
    ReleaseSheets(propertySheets);
    sourceTextures.clear_dealloc();
    materials.clear_dealloc();
    targetTextures.clear_dealloc();
    for (GPUFence* fence : fences)
        ReleaseFence(fence);
    fences.clear_dealloc();
    // A handle of -1 marks a slot with nothing to free.
    for (RenderCommandCallbackHandle& handle : callbackHandles)
        if (handle.gcHandle != -1)
            managed::FreeGCHandle(static_cast<managed::GCHandle>(handle.gcHandle));
    callbackHandles.clear_dealloc();
    cleared = 1;
}

void ReleaseTempRTPairs(TempRTPairs& pairs)
{
    // Without a manager the textures cannot be handed back, and the pairs are just forgotten.
    RenderBufferManager* manager = GetRenderBufferManager();
    if (manager != nullptr)
        for (const TempRTPair& pair : pairs)
            manager->ReleaseTempBuffer(pair.texture);
    pairs.clear();
}

// Resolves the buffer's instance IDs once, keeping each object at the index its ID had, so that
// commands can refer to objects by index. An ID that no longer resolves leaves null in its slot.
// The result has to be passed to Destroy, which releases the material data and frees the state.
CommandBufferState* CommandBufferState::Prepare(const RenderingCommandBuffer& buffer, RenderNodeQueue& nodeQueue, TempRTPairs* outerTempRTs,
                                                RenderTexture* cameraTarget)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempAlloc, sizeof(CommandBufferState), alignof(CommandBufferState));
    CommandBufferState* state = new (memory) CommandBufferState();
    state->buffer = &buffer;

    state->targets.resize_initialized(buffer.targetTextures.size());
    for (size_t i = 0; i < buffer.targetTextures.size(); ++i)
        state->targets[i] = PPtr<RenderTexture>::FromInstanceID(buffer.targetTextures[i]).Get();
    state->sources.resize_initialized(buffer.sourceTextures.size());
    for (size_t i = 0; i < buffer.sourceTextures.size(); ++i)
        state->sources[i] = PPtr<Texture>::FromInstanceID(buffer.sourceTextures[i]).Get();
    const size_t materialCount = buffer.materials.size();
    state->materials.resize_initialized(materialCount);
    state->shaders.resize_initialized(materialCount);
    state->materialData.resize_initialized(materialCount);
    for (size_t i = 0; i < materialCount; ++i)
    {
        Material* material = PPtr<Material>::FromInstanceID(buffer.materials[i]).Get();
        state->materials[i] = material;
        state->shaders[i] = material != nullptr ? material->GetShader() : nullptr;
        // Holds a reference to the material's built data for the whole run; Destroy releases it.
        state->materialData[i] = material != nullptr ? material->AcquireSharedMaterialDataBuilt() : nullptr;
    }

    // Given an outer list, the run works on that list and its textures outlive the state.
    // Otherwise the state's own list is used, and Destroy returns whatever is still in it.
    state->tempRTs = outerTempRTs != nullptr ? outerTempRTs : &state->ownTempRTs;

    // Built-in textures are looked up now from the current camera, if there is one. Type 1 is left
    // out because GetAndCheckRT answers it with the render texture active at the time of the call,
    // which may change during the run.
    RenderManager* manager = GetRenderManagerPtr();
    if (Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
        for (int type = 0; type < kCommandBufferBuiltinTextureCount; ++type)
            if (type != 1)
                state->builtinTextures[type] = camera->GetBuiltinRenderTexture(type);
    // A target passed by the caller replaces the camera's own entry for type 2, so this must
    // follow the loop.
    if (cameraTarget != nullptr)
        state->builtinTextures[2] = cameraTarget;

    // Has to come after the materials are resolved, since the nodes are filled from
    // state->materials.
    if (!buffer.drawEntries.empty())
        FillDrawEntryNodes(*state, buffer, nodeQueue);

    // Set last: GetAndCheckRT and FindTempRTPair refuse to work while this is 0.
    state->setUp = 1;
    return state;
}

void CommandBufferState::Destroy(CommandBufferState* state)
{
    if (state == nullptr)
        return;
    // Only the state's own list is released. An outer list belongs to the caller, who may still
    // need its textures.
    ReleaseTempRTPairs(state->ownTempRTs);
    for (SharedMaterialData* data : state->materialData)
        if (data != nullptr)
            data->Release();
    state->~CommandBufferState();
    FreeMemory(state, kMemTempAlloc);
}

// Turns a type and name ID into a render texture. Type 1 is the active one, types 2 to 19 come
// from the table filled by Prepare, and other types are looked up by name among the temporary
// textures. The result is false, with a log entry, when nothing is found; a true result can still
// come with a null texture.
bool GetAndCheckRT(CommandBufferState& state, int32_t type, int32_t nameID, const char* context, RenderTexture*& inOutTexture)
{
    const char* bufferName = state.buffer != nullptr ? state.buffer->GetName() : "";
    if (state.setUp == 0)
    {
        LogFormatted(kLogModeError, false, 0, "CommandBufferState %s GetAndCheckRT called while command buffer is not setup for execution",
                     bufferName);
        return false;
    }
    if (type == 1)
    {
        inOutTexture = RenderTexture::GetActive(0);
        return true;
    }
    if (type >= 2 && type <= 19)
    {
        inOutTexture = state.builtinTextures[type];
        // Type 2 may be null and still succeeds; for the other built-in types null counts as not
        // found.
        if (type == 2 || inOutTexture != nullptr)
            return true;
        LogFormatted(kLogModeScriptingWarning, true, 0, "CommandBuffer: built-in render texture type %i not found while executing %s (%s)", type,
                     bufferName, context);
        return false;
    }
    // Without a name the texture passed in is left untouched and counts as the answer, so callers
    // must initialise it.
    if (nameID == -1)
        return true;
    TempRTPair* pair = FindTempRTPair(state, nameID);
    inOutTexture = pair != nullptr ? pair->texture : nullptr;
    if (inOutTexture != nullptr)
        return true;
    FastPropertyName name;
    name.index = nameID;
    LogFormatted(kLogModeScriptingWarning, true, 0, "CommandBuffer: temporary render texture %s not found while executing %s (%s)", name.GetName(),
                 bufferName, context);
    return false;
}

// The reference holds type, name ID and instance ID, in that order. A non-zero instance ID decides
// alone: {0, 57, 0} searches the temporary textures for name 57, while {0, 57, 12} resolves object
// 12 and ignores the name.
Texture* CommandBufferState::ResolvePluginTexture(CommandBufferState& state, const int32_t (&reference)[3], const char* context)
{
    if (reference[2] != 0)
        return PPtr<Texture>::FromInstanceID(reference[2]).Get();
    RenderTexture* texture = nullptr;
    if (!GetAndCheckRT(state, reference[0], reference[1], context, texture))
        return nullptr;
    return texture;
}

TempRTPair* FindTempRTPair(CommandBufferState& state, int32_t nameID)
{
    if (state.setUp == 0)
    {
        FastPropertyName name;
        name.index = nameID;
        LogFormatted(kLogModeError, false, 0, "CommandBufferState %s FindTempRTPair %s called while command buffer is not setup for execution",
                     state.buffer != nullptr ? state.buffer->GetName() : "", name.GetName());
        return nullptr;
    }
    // The first pair with the name wins. The returned pointer leads into the list itself, so it
    // must not be kept across changes to that list.
    for (TempRTPair& pair : *state.tempRTs)
        if (pair.nameID == nameID)
            return &pair;
    return nullptr;
}

// Runs a buffer from start to finish with a state of its own. A stream that stops early at a bad
// command returns normally, so the state is destroyed in that case too.
void ExecuteRenderingCommandBuffer(const RenderingCommandBuffer& buffer, ShaderPassContext& passContext, RenderNodeQueue& nodeQueue,
                                   uint32_t flags, TempRTPairs* outerTempRTs, int32_t queue, RenderTexture* cameraTarget)
{
    CommandBufferState* state = CommandBufferState::Prepare(buffer, nodeQueue, outerTempRTs, cameraTarget);
    ExecuteRenderingCommands(buffer, passContext, nodeQueue, *state, flags, queue);
    CommandBufferState::Destroy(state);
}

namespace
{
// The device state a buffer may change, as it was before the buffer.
struct SavedDeviceState
{
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    bool scissorEnabled = false;
    RectInt scissor{};
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
    int targetCount = 0;
    RenderSurfaceBase* colors[8] = {};
    RenderSurfaceBase* depth = nullptr;
    RenderTexture* activeTextures[8] = {};
    int cubeFace = -1;
    uint8_t passContextFlag = 1;
};

void SaveDeviceState(GfxDevice& device, const ShaderPassContext& passContext, SavedDeviceState& saved)
{
    device.GetDepthBias(saved.depthBias, saved.slopeDepthBias);
    saved.scissorEnabled = device.IsScissorEnabled();
    saved.scissor = device.GetScissorRect();
    saved.world = device.GetWorldMatrix();
    saved.view = device.GetViewMatrix();
    saved.projection = device.GetProjectionMatrix();
    saved.targetCount = device.GetActiveRenderColorSurfaces(saved.colors, saved.depth);
    // A count that does not fit the eight slots is treated as no targets, and RestoreDeviceState
    // then leaves the targets as they are.
    if (saved.targetCount < 0 || saved.targetCount > 8)
        saved.targetCount = 0;
    for (int i = 0; i < saved.targetCount; ++i)
        saved.activeTextures[i] = RenderTexture::GetActive(i);
    saved.cubeFace = device.GetActiveRenderTargetSelection(0);
    saved.passContextFlag = passContext.applyStencil;
}

void RestoreDeviceState(GfxDevice& device, ShaderPassContext& passContext, const CommandBufferState& state, const SavedDeviceState& saved)
{
    // Commands may leave a texture in shadow sampling mode; it gets mode 0 and its remembered
    // filter mode back.
    if (RenderTexture* texture = state.shadowSamplingTexture)
    {
        texture->SetShadowSamplingMode(0);
        texture->SetFilterMode(state.shadowSamplingFilterMode);
    }
    // Targets are bound again only if a command changed them and at least one colour target was
    // saved. This comes before the matrices are set, so the saved matrices have the last word.
    if (state.targetsChanged && saved.targetCount > 0)
        RenderTexture::SetActiveMultiple(saved.targetCount, saved.colors, saved.depth, saved.activeTextures[0], 0, saved.cubeFace, 0, 0);
    passContext.applyStencil = saved.passContextFlag;
    device.SetDepthBias(saved.depthBias, saved.slopeDepthBias);
    // An untouched scissor is skipped; a touched one returns to its saved rectangle or is switched
    // off, as it was before.
    if (state.scissorTouched)
    {
        if (saved.scissorEnabled)
            device.SetScissorRect(saved.scissor);
        else
            device.DisableScissor();
    }
    device.SetProjectionMatrix(saved.projection);
    device.SetViewMatrix(saved.view);
    device.SetWorldMatrix(saved.world);
    // The combined matrix is refreshed only after view and projection are both back, or it would
    // mix old and new values.
    device.UpdateViewProjectionMatrix();
}
} // namespace

// Walks the stream command by command: a 4-byte id, padding up to the command's alignment, then
// its arguments. Each command is checked against the bytes left before it runs. An unknown id or
// arguments that do not fit end the walk, since the start of the next command can no longer be
// found; the commands before it have taken effect, and the restore step still applies.
void ExecuteRenderingCommands(const RenderingCommandBuffer& buffer, ShaderPassContext& passContext, RenderNodeQueue& nodeQueue,
                              CommandBufferState& state, uint32_t flags, int32_t queue)
{
    const size_t size = buffer.stream.size();
    if (size == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    SavedDeviceState saved;
    SaveDeviceState(device, passContext, saved);
    // The flag is forced on for the commands and put back by the restore step, so with
    // kCommandBufferExecuteNoRestore it stays on.
    passContext.applyStencil = 1;
    // The device's queue switch does nothing on this system's back ends.

    RenderCommandContext context{state, passContext, nodeQueue, device};
    const uint8_t* bytes = buffer.stream.data();
    // One past the last valid id, meaning that no command has run yet.
    int32_t previous = kRenderCommandCount;
    size_t offset = 0;
    while (offset < size)
    {
        offset = AlignUp(offset, 4);
        // Fewer than 4 bytes cannot hold an id, so such a tail ends the walk without a message.
        if (offset + 4 > size)
            break;
        const int32_t id = ReadInt(bytes + offset);
        if (id < 0 || id >= kRenderCommandCount)
        {
            LogFormatted(kLogModeError, true, 0, "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", id, previous,
                         buffer.GetName());
            break;
        }
        // For an id at offset 0 and alignment 8, the arguments start at 8 instead of 4; with 24
        // argument bytes the next command is sought at 32.
        const size_t argumentOffset = AlignUp(offset + 4, kLayouts[id].alignment);
        // Padding can push the argument offset past the end. The subtraction is unsigned and would
        // wrap to a huge size, so the offset is compared first.
        const int64_t argumentBytes = argumentOffset <= size ? ArgumentBytes(id, bytes + argumentOffset, size - argumentOffset) : -1;
        if (argumentBytes < 0)
        {
            // The command's arguments run past the stream: the buffer stops
            // as at an unknown id.
            LogFormatted(kLogModeError, true, 0, "RenderingCommandBuffer command %d (previous command: %d) runs past the end of %s", id,
                         previous, buffer.GetName());
            break;
        }
        RunRenderCommand(context, id, bytes + argumentOffset);
        // This only reports: the command has already run, and the walk goes on.
        if (queue != kRenderCommandGraphicsQueue && !kLayouts[id].async)
            LogFormatted(kLogModeError, true, 0,
                         "Command buffer %s contains at least one command (command type: %d) that is not suitable to be executed in async "
                         "compute: (previous command: %d)",
                         buffer.GetName(), id, previous);
        previous = id;
        offset = argumentOffset + static_cast<size_t>(argumentBytes);
    }

    if ((flags & kCommandBufferExecuteNoRestore) == 0)
        RestoreDeviceState(device, passContext, state, saved);
}

// A negative event count becomes 0, and such a set allocates no arrays at all.
CommandBufferEventLists::CommandBufferEventLists(int32_t eventCount, MemLabelId label) : m_Label(label), m_EventCount(eventCount > 0 ? eventCount : 0)
{
    if (m_EventCount == 0)
        return;
    m_Buffers = static_cast<dynamic_array<RenderingCommandBuffer*>*>(
        VELTO_MALLOC_ALIGNED(label, sizeof(dynamic_array<RenderingCommandBuffer*>) * m_EventCount, alignof(dynamic_array<RenderingCommandBuffer*>)));
    m_Masks = static_cast<dynamic_array<uint32_t>*>(
        VELTO_MALLOC_ALIGNED(label, sizeof(dynamic_array<uint32_t>) * m_EventCount, alignof(dynamic_array<uint32_t>)));
    for (int32_t i = 0; i < m_EventCount; ++i)
    {
        // The memory is raw, so each array is constructed in place; the destructor ends them one
        // by one in the same way.
        new (&m_Buffers[i]) dynamic_array<RenderingCommandBuffer*>(label);
        new (&m_Masks[i]) dynamic_array<uint32_t>(label);
    }
}

// The new lists take over the source's buffer pointers together with the references behind them,
// and each source slot is refilled with a fresh copy. A source holding A ends up with a copy of A,
// while the new lists hold A itself. Each side then owns one reference per slot, which is why no
// AddRef is needed.
CommandBufferEventLists::CommandBufferEventLists(CommandBufferEventLists& source) : CommandBufferEventLists(source.m_EventCount, source.m_Label)
{
    for (int32_t event = 0; event < m_EventCount; ++event)
    {
        m_Masks[event] = source.m_Masks[event];
        m_Buffers[event] = source.m_Buffers[event];
        for (RenderingCommandBuffer*& held : source.m_Buffers[event])
            held = RenderingCommandBuffer::CreateCopy(*held, held->GetMemoryLabel());
    }
}

CommandBufferEventLists::~CommandBufferEventLists()
{
    // References are dropped while the arrays still exist; destroying the arrays alone would not
    // release the buffers they point to.
    ClearAll();
    for (int32_t i = 0; i < m_EventCount; ++i)
    {
        m_Buffers[i].~dynamic_array();
        m_Masks[i].~dynamic_array();
    }
    if (m_Buffers != nullptr)
        FreeMemory(m_Buffers, m_Label);
    if (m_Masks != nullptr)
        FreeMemory(m_Masks, m_Label);
}

// Takes a reference for each slot, so a buffer added twice to an event is held twice and runs
// twice. An event out of range or a null buffer is ignored, which lets the other methods use the
// stored pointers without a null check.
void CommandBufferEventLists::Add(int32_t event, RenderingCommandBuffer* buffer, uint32_t mask)
{
    if (event < 0 || event >= m_EventCount || buffer == nullptr)
        return;
    buffer->AddRef();
    // Buffer and mask share an index, so both arrays must grow and shrink together.
    m_Buffers[event].push_back(buffer);
    m_Masks[event].push_back(mask);
}

void CommandBufferEventLists::ClearEvent(int32_t event)
{
    if (event < 0 || event >= m_EventCount)
        return;
    // One release per slot, matching the AddRef in Add.
    for (RenderingCommandBuffer* buffer : m_Buffers[event])
        buffer->Release();
    m_Buffers[event].clear();
    m_Masks[event].clear();
}

void CommandBufferEventLists::ClearAll()
{
    for (int32_t event = 0; event < m_EventCount; ++event)
        ClearEvent(event);
}

// Counts slots, not distinct buffers: one buffer attached to two events counts as two.
int32_t CommandBufferEventLists::CountBuffers() const
{
    int32_t count = 0;
    for (int32_t event = 0; event < m_EventCount; ++event)
        count += static_cast<int32_t>(m_Buffers[event].size());
    return count;
}

// True as soon as one attached buffer has bit 0 of its flags set.
bool CommandBufferEventLists::AnyFlagged() const
{
    for (int32_t event = 0; event < m_EventCount; ++event)
        for (const RenderingCommandBuffer* buffer : m_Buffers[event])
            if ((buffer->GetFlags() & 1u) != 0)
                return true;
    return false;
}

// Plays an event's buffers in the order they were added. An event out of range does nothing.
void ExecuteCommandBuffers(const CommandBufferEventLists& lists, int32_t event, uint32_t mask, ShaderPassContext& passContext,
                           RenderNodeQueue& nodeQueue)
{
    if (event < 0 || event >= lists.GetEventCount())
        return;
    const dynamic_array<RenderingCommandBuffer*>& buffers = lists.GetEvent(event);
    const dynamic_array<uint32_t>& masks = lists.GetMasks(event);
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        // One shared bit is enough: a buffer added with mask 6 runs for mask 2 but not for mask 8.
        if ((masks[i] & mask) == 0)
            continue;
        const RenderingCommandBuffer& buffer = *buffers[i];
        GPUFencePool* pool = GPUFencePool::Get();
        if (buffer.queue != kRenderCommandGraphicsQueue && pool != nullptr)
        {
            // The pool holds the fence until it passes.
            GfxDevice& device = GetGfxDevice();
            // For a buffer meant for another queue, a fence is inserted and waited on before its
            // commands, so the order of these calls matters.
            GPUFence* fence = pool->Acquire();
            device.InsertGPUFence(fence, 1);
            // The device's queue switch does nothing on this system's back ends.
            device.WaitOnGPUFence(fence, 0);
        }
        // Flags of 0 make each buffer restore the device state before the next one starts. With no
        // outer list, temporary textures are not shared between buffers, and with no target given,
        // type 2 comes from the current camera.
        ExecuteRenderingCommandBuffer(buffer, passContext, nodeQueue, 0, nullptr, buffer.queue, nullptr);
    }
}
