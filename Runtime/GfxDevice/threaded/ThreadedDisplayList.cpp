/*
 * Keeps a recorded stream of device commands together with the places in it whose values change
 * from call to call, and plays it back through the threaded client. A call takes values from a
 * property sheet or from the built-in shader values. If the client is recording, the call is
 * written into that recording; otherwise the values are laid out in a temporary block, copied over
 * the stored stream, and the stream is handed to the worker. Sizing, writing and applying a block
 * walk the same entries in the same order with the same byte counts, so the block needs no
 * headers. Both paths end by passing the recorded stage and stencil state to the client.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Indexed directly by patch kind, so only float, vector and matrix entries may reach it;
// EntryBytes deals with textures and buffers before looking here.
constexpr uint32_t kValueElementSizes[3] = {4, 16, 64};
constexpr uint32_t kTextureBindingSize = 16;
constexpr uint32_t kIntegerSize = 4;
// Bits 30-31 of a source's low word: 0 no built-in, 1 vector, 2 matrix, 3
// texture entry; bits 0-29 its index.
constexpr uint32_t kBuiltinKindShift = 30;
constexpr uint32_t kBuiltinIndexMask = 0x3FFFFFFFu;

uint32_t BuiltinKindOf(int32_t nameID)
{
    // -1 has every bit set and would read as kind 3, so it is taken out first and counts as no
    // built-in. The unsigned cast makes the shift bring in zeros: 0x40000005 gives kind 1, and the
    // mask leaves index 5.
    return nameID == -1 ? 0u : static_cast<uint32_t>(nameID) >> kBuiltinKindShift;
}

// The bytes of built-in kind `kind` from its index on, and how many there are.
const uint8_t* BuiltinBytes(const BuiltinShaderValues& builtins, uint32_t kind, uint32_t index, size_t& outAvailable)
{
    outAvailable = 0;
    switch (kind)
    {
    case 1:
        if (index >= static_cast<uint32_t>(kBuiltinShaderVectorCount))
            return nullptr;
        // The count runs to the end of the array, not just over one element, so an entry that
        // declares several elements can read consecutive built-ins.
        outAvailable = (kBuiltinShaderVectorCount - index) * sizeof(Vector4f);
        return reinterpret_cast<const uint8_t*>(&builtins.vectors[index]);
    case 2:
        if (index >= static_cast<uint32_t>(kBuiltinShaderMatrixCount))
            return nullptr;
        outAvailable = (kBuiltinShaderMatrixCount - index) * sizeof(Matrix4x4f);
        return reinterpret_cast<const uint8_t*>(&builtins.matrices[index]);
    case 3:
        if (index >= static_cast<uint32_t>(kBuiltinShaderTextureCount))
            return nullptr;
        outAvailable = (kBuiltinShaderTextureCount - index) * sizeof(BuiltinShaderTexture);
        return reinterpret_cast<const uint8_t*>(&builtins.textures[index]);
    default:
        return nullptr;
    }
}

// The sheet's value bytes from offset on (null when the offset is outside them).
const uint8_t* SheetBytesAt(const ShaderPropertySheet* properties, int64_t offset, size_t& outAvailable)
{
    outAvailable = 0;
    const GfxDeviceServices& services = GetGfxDeviceServices();
    if (properties == nullptr || services.shaderSheetValueBytes == nullptr || offset < 0)
        return nullptr;
    size_t size = 0;
    const uint8_t* bytes = services.shaderSheetValueBytes(properties, &size);
    // An offset equal to the size is refused too, so a non-null result has at least one byte
    // behind it.
    if (bytes == nullptr || static_cast<uint64_t>(offset) >= size)
        return nullptr;
    outAvailable = size - static_cast<size_t>(offset);
    return bytes + offset;
}

bool FindSheetProperty(const ShaderPropertySheet* properties, int32_t kind, int32_t nameID, int32_t& outOffset, int32_t& outArraySize)
{
    // On false the out values may not have been set, so callers must test the result before using
    // them.
    const GfxDeviceServices& services = GetGfxDeviceServices();
    return properties != nullptr && services.findShaderSheetProperty != nullptr &&
           services.findShaderSheetProperty(properties, kind, nameID, &outOffset, &outArraySize);
}

// Values of one float, vector or matrix entry: count elements.
void WriteValueEntry(int kind, const GpuProgramPatchEntry& entry, const ShaderPropertySheet* properties,
                     const BuiltinShaderValues& builtins, uint8_t* destination)
{
    const uint32_t elementSize = kValueElementSizes[kind];
    const uint32_t count = entry.declaredCount;
    uint32_t copied = 0;
    const uint32_t builtinKind = BuiltinKindOf(entry.nameID);
    if (builtinKind != 0)
    {
        size_t available = 0;
        const uint8_t* source = BuiltinBytes(builtins, builtinKind, static_cast<uint32_t>(entry.nameID) & kBuiltinIndexMask, available);
        // The division drops a partial element and the minimum keeps the read inside the array.
        // With three vectors declared and two left from the index, 32 / 16 gives 2, and the third
        // is filled by the loop at the end. A null source comes with 0 available bytes, so nothing
        // is copied from it.
        copied = std::min<uint32_t>(count, static_cast<uint32_t>(available / elementSize));
        if (copied > 0)
            std::memcpy(destination, source, static_cast<size_t>(copied) * elementSize);
    }
    else
    {
        // A source position of zero or more is used as the sheet offset directly; a negative one
        // means the property is looked up by name on each call.
        int32_t offset = entry.sourcePosition;
        int32_t arraySize = entry.availableCount;
        bool found = true;
        if (entry.sourcePosition < 0)
            found = FindSheetProperty(properties, kind, entry.nameID, offset, arraySize);
        size_t available = 0;
        const uint8_t* source = found ? SheetBytesAt(properties, offset, available) : nullptr;
        if (source != nullptr)
        {
            // A negative array size is raised to 0 first, since as unsigned it would become a huge
            // count. For example, 4 vectors declared, an array size of 3 and 40 bytes left give
            // min(4, 3, 40 / 16) = 2 copied.
            copied = std::min<uint32_t>(std::min<uint32_t>(count, static_cast<uint32_t>(std::max(arraySize, 0))),
                                        static_cast<uint32_t>(available / elementSize));
            if (copied > 0)
                std::memcpy(destination, source, static_cast<size_t>(copied) * elementSize);
        }
    }
    // Elements without a source still get defined contents, identity for matrices and zero for the
    // rest, so no bytes of an earlier call show through.
    for (uint32_t i = copied; i < count; ++i)
    {
        uint8_t* element = destination + static_cast<size_t>(i) * elementSize;
        if (kind == kGpuPatchMatrices)
            std::memcpy(element, &Matrix4x4f::identity, sizeof(Matrix4x4f));
        else
            std::memset(element, 0, elementSize);
    }
}

void WriteTextureEntry(const GpuProgramPatchEntry& entry, const ShaderPropertySheet* properties, const BuiltinShaderValues& builtins,
                       uint8_t* destination)
{
    // Cleared first so that each early return leaves an all-zero binding instead of uninitialized
    // block memory.
    std::memset(destination, 0, kTextureBindingSize);
    const uint8_t* texture = nullptr;
    size_t available = 0;
    if (BuiltinKindOf(entry.nameID) != 0)
        texture = BuiltinBytes(builtins, 3, static_cast<uint32_t>(entry.nameID) & kBuiltinIndexMask, available);
    else if (entry.sourcePosition >= 0)
        texture = SheetBytesAt(properties, entry.sourcePosition, available);
    if (texture == nullptr || available < sizeof(BuiltinShaderTexture))
        return;
    BuiltinShaderTexture value;
    // Copied into a local because the source is a plain byte pointer with no promise of alignment.
    std::memcpy(&value, texture, sizeof(value));
    if (const GfxDeviceServices& services = GetGfxDeviceServices(); services.buildShaderTextureBinding != nullptr)
    {
        services.buildShaderTextureBinding(&value, entry.parameterIndex, entry.samplerIndex, destination);
        return;
    }
    // Four 32-bit values fill exactly the 16 bytes of kTextureBindingSize; this layout is used
    // only when no service builds the binding.
    const int32_t binding[4] = {entry.parameterIndex, entry.samplerIndex, value.multisampled, value.textureID};
    std::memcpy(destination, binding, sizeof(binding));
}

void WriteIntegerEntry(const GpuProgramPatchEntry& entry, const ShaderPropertySheet* properties, uint8_t* destination)
{
    std::memset(destination, 0, kIntegerSize);
    int32_t offset = entry.sourcePosition;
    int32_t arraySize = 1;
    // The lookup runs only for a negative position. If it fails, the zero written above stays as
    // the value.
    if (offset < 0 && !FindSheetProperty(properties, kGpuPatchBuffers, entry.nameID, offset, arraySize))
        return;
    size_t available = 0;
    const uint8_t* source = SheetBytesAt(properties, offset, available);
    if (source != nullptr && available >= kIntegerSize)
        std::memcpy(destination, source, kIntegerSize);
}

// The bytes one entry's values take in the data and in a call's block.
size_t EntryBytes(int kind, const GpuProgramPatchEntry& entry)
{
    // Textures and buffers have a fixed size whatever their declared count. A vector entry with a
    // count of 3 takes 3 * 16 = 48 bytes.
    if (kind == kGpuPatchTextures)
        return kTextureBindingSize;
    if (kind == kGpuPatchBuffers)
        return kIntegerSize;
    return static_cast<size_t>(entry.declaredCount) * kValueElementSizes[kind];
}
} // namespace

ThreadedDisplayList::ThreadedDisplayList(MemLabelId label, const void* data, uint32_t size, const RecordingContext& context)
    : m_MemoryLabel(label)
{
    // The list keeps its own copy of the stream, because ApplyPatchValues later overwrites parts
    // of it. The copy is skipped for size 0, so data may then be null.
    m_Data.resize_uninitialized(size);
    if (size > 0)
        std::memcpy(m_Data.data(), data, size);
    for (int kind = 0; kind < kGpuPatchKindCount; ++kind)
    {
        const dynamic_array<GpuProgramPatchEntry>& source = context.patches.entries[kind];
        m_Patches.entries[kind] = dynamic_array<GpuProgramPatchEntry>(source.get_memory_label());
        m_Patches.entries[kind].assign(source.begin(), source.end());
        m_Patches.totals[kind] = context.patches.totals[kind];
    }
    // CallThrough hands these values back to the client after each call.
    m_ShadersSet = context.shadersSet;
    std::copy(context.stageActive, context.stageActive + kGfxShaderStageCount, m_StageActive);
    m_StencilRef = context.stencilRef;
}

ThreadedDisplayList::~ThreadedDisplayList() = default;

ThreadedDisplayList* ThreadedDisplayList::Create(MemLabelId label, const void* data, uint32_t size, const RecordingContext& context)
{
    // Allocated by label and built with placement new, so the object must be ended through
    // Release, which destroys and frees it in the matching way, and not with delete.
    void* memory =
        AllocateMemory(sizeof(ThreadedDisplayList), alignof(ThreadedDisplayList), label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) ThreadedDisplayList(label, data, size, context);
}

void ThreadedDisplayList::Release()
{
    // fetch_sub returns the count before the decrement, so 1 marks the last reference. The
    // acquire-release order makes other threads' earlier writes to the list visible before it is
    // destroyed.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out before the destructor runs, as the member cannot be read afterwards and
    // FreeMemory still needs it.
    const MemLabelId label = m_MemoryLabel;
    std::destroy_at(this);
    FreeMemory(this, label);
}

size_t ThreadedDisplayList::GetPatchBlockSize(int kind) const
{
    // 0 means there is nothing to patch for this kind, and CallThrough then skips it.
    if (kind < 0 || kind >= kGpuPatchKindCount || m_Patches.entries[kind].empty())
        return 0;
    size_t size = 0;
    for (const GpuProgramPatchEntry& entry : m_Patches.entries[kind])
        size += EntryBytes(kind, entry);
    return size;
}

// The kind must be in range and the block must hold at least GetPatchBlockSize(kind) bytes. Each
// byte of those is written, so the block can start uninitialized.
void ThreadedDisplayList::WritePatchValues(int kind, const ShaderPropertySheet* properties, const BuiltinShaderValues& builtins,
                                           uint8_t* block) const
{
    for (const GpuProgramPatchEntry& entry : m_Patches.entries[kind])
    {
        if (kind == kGpuPatchTextures)
            WriteTextureEntry(entry, properties, builtins, block);
        else if (kind == kGpuPatchBuffers)
            WriteIntegerEntry(entry, properties, block);
        else
            WriteValueEntry(kind, entry, properties, builtins, block);
        block += EntryBytes(kind, entry);
    }
}

// Expects a block filled by WritePatchValues for the same kind. The stored stream is changed in
// place, and the values stay there until a later call overwrites them.
void ThreadedDisplayList::ApplyPatchValues(int kind, const uint8_t* block)
{
    for (const GpuProgramPatchEntry& entry : m_Patches.entries[kind])
    {
        const size_t bytes = EntryBytes(kind, entry);
        // A place outside the recorded bytes is left alone.
        if (entry.position <= m_Data.size() && bytes <= m_Data.size() - entry.position)
            std::memcpy(m_Data.data() + entry.position, block, bytes);
        // Advances even when the entry was skipped, so the next one still reads its own values.
        // With 100 recorded bytes, 16 bytes at position 90 are skipped because only 10 remain.
        block += bytes;
    }
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* properties)
{
    // With any other device nothing is replayed and no client state changes; only the error is
    // logged.
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&GetGfxDevice());
    if (client == nullptr)
    {
        ErrorString("A display list can only be called through the threaded device client");
        return;
    }
    CallThrough(*client, properties);
}

void ThreadedDisplayList::CallThrough(GfxDeviceClient& client, const ShaderPropertySheet* properties)
{
    const BuiltinShaderValues& builtins = client.GetBuiltinShaderValues();
    if (client.IsRecordingCommands())
    {
        // The stored stream is not patched on this path; the sheet goes along with the call.
        client.WriteDisplayListCall(*this, properties);
    }
    else
    {
        // One temporary block serves all kinds in turn, which works because each kind is applied
        // before the next one resizes it.
        dynamic_array<uint8_t> block(kMemTempAlloc);
        for (int kind = 0; kind < kGpuPatchKindCount; ++kind)
        {
            const size_t size = GetPatchBlockSize(kind);
            if (size == 0)
                continue;
            block.resize_uninitialized(size);
            WritePatchValues(kind, properties, builtins, block.data());
            ApplyPatchValues(kind, block.data());
        }
        // Replay has to come after the loop, once the values of all kinds are in the stream.
        if (GfxDeviceWorker* worker = client.GetWorker())
            worker->ReplayStream(m_Data.data(), m_Data.size());
    }
    // If the recording set no shaders, the client's active stages are left as they were before the
    // call; the stencil reference below is stored in either case.
    if (m_ShadersSet)
        client.RestoreActiveShaderStages(m_StageActive);
    client.StoreStencilRef(m_StencilRef);
}
