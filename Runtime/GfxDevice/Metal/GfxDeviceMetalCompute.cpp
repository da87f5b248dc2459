// The Metal device's compute work: random-write targets, compute programs,
// their resources and dispatches.

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"
#include "Runtime/GfxDevice/Metal/MetalLibrary.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kComputeStage = 0;
constexpr int kRandomWriteSlots = 8;
// The shader requirement bit of compute shaders in the caps' shader bits.
constexpr uint32_t kShaderCapsComputeBit = 1u << 14;

// What a ComputeProgramHandle points to. It owns the kernel function but only borrows the pipeline
// state, which DestroyComputeProgram must therefore drop from the cache instead of releasing.
struct MetalComputeProgram
{
    mtl::Ref<mtl::Function> kernel;
    mtl::ComputePipelineState* state = nullptr; // the device's cache holds it
    // Threads per threadgroup in x, y and z, read from the end of the program's code.
    uint32_t threads[3] = {1, 1, 1};
};

MetalComputeProgram* AsProgram(ComputeProgramHandle handle)
{
    return reinterpret_cast<MetalComputeProgram*>(handle);
}

mtl::Size ThreadsOf(const MetalComputeProgram& program)
{
    return {program.threads[0], program.threads[1], program.threads[2]};
}
} // namespace

void GfxDeviceMetalBase::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    // The unsigned cast lets one comparison reject negative indices too: -1 becomes 4294967295.
    if (static_cast<uint32_t>(index) >= kRandomWriteSlots)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // Only rises as targets are set; ClearRandomWriteTargets is what brings it back to -1.
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
    m_RandomWriteTextures[index] = texture;
    // A slot holds either a texture or a buffer, so setting one resets the other.
    // SetRandomWriteTargetBuffer does the same the other way round.
    m_RandomWriteBuffers[index] = ComputeBufferID();
}

void GfxDeviceMetalBase::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (static_cast<uint32_t>(index) >= kRandomWriteSlots)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteTextures[index] = TextureID();
}

void GfxDeviceMetalBase::ClearRandomWriteTargets()
{
    for (int i = 0; i < kRandomWriteSlots; ++i)
    {
        m_RandomWriteTextures[i] = TextureID();
        m_RandomWriteBuffers[i] = ComputeBufferID();
    }
    m_HighestRandomWrite = -1;
}

// The last 12 bytes of the code are three 32-bit thread counts and the rest is the library. With a
// codeSize of 1012, the library takes 1000 bytes and the counts start at byte 1000. The minimum of
// 12 keeps the subtraction from wrapping.
ComputeProgramHandle GfxDeviceMetal::CreateComputeProgram(const uint8_t* code, uint64_t codeSize, const char* name)
{
    // Devices without compute shaders get no compute programs.
    if (code == nullptr || codeSize < 12 || (GetGraphicsCaps().shaderCaps & kShaderCapsComputeBit) == 0)
        return nullptr;
    mtl::Ref<mtl::Library> library =
        CompileMetalLibrary(*MetalDevice(), reinterpret_cast<const char*>(code), static_cast<size_t>(codeSize - 12), kMetalNoFragmentRemap);
    if (!library)
    {
        PrintConsole("Metal: Failed to create compute library\n");
        return nullptr;
    }
    mtl::Ref<mtl::Function> kernel = library->newFunction("computeMain");
    if (!kernel)
    {
        PrintConsole("Metal: Failed to get shader entry point\n");
        return nullptr;
    }
    if (name != nullptr && GetGraphicsCaps().metal.hasFunctionLabels)
        kernel->setLabel(name);
    ComputePipelineKey key;
    // Clears the whole key, padding included, so that keys made here differ only in their kernel.
    std::memset(&key, 0, sizeof(key));
    key.kernel = kernel.get();
    mtl::ComputePipelineState* state = GetComputePipelineState(key);
    if (state == nullptr)
        return nullptr;
    void* memory = AllocateMemory(sizeof(MetalComputeProgram), 8, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    MetalComputeProgram* program = new (memory) MetalComputeProgram();
    // The key held a bare pointer to the function. The reference moves into the program only once
    // the state exists; on the earlier returns it is released with the local variable.
    program->kernel = std::move(kernel);
    program->state = state;
    // Copied bytewise because the counts may start at an address that is not aligned for uint32_t.
    std::memcpy(program->threads, code + codeSize - 12, 12);
    const uint32_t total = program->threads[0] * program->threads[1] * program->threads[2];
    // Counts of 8, 8 and 1 make 64 threads. A total over the pipeline's limit is only logged, and
    // the program is still returned.
    if (total > state->maxTotalThreadsPerThreadgroup())
        PrintConsole("Metal: Compute shader (%s) has %d threads in a threadgroup which is more than the supported max of %d in this device\n",
                     name != nullptr ? name : "", static_cast<int>(total), static_cast<int>(state->maxTotalThreadsPerThreadgroup()));
    return reinterpret_cast<ComputeProgramHandle>(program);
}

// Takes the handle by reference so that the caller's copy becomes null; a second call with it then
// does nothing.
void GfxDeviceMetal::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    MetalComputeProgram* program = AsProgram(handle);
    if (program == nullptr)
        return;
    ForgetComputePipelineState(program->state);
    // The device's remembered program and pipeline state are dropped with it. Left in place,
    // m_ComputeProgram would dangle, and a new state at the same address would look already set to
    // UpdateComputeResources.
    if (m_ComputeProgram == handle)
        m_ComputeProgram = nullptr;
    if (m_LastComputeState == program->state)
        m_LastComputeState = nullptr;
    program->~MetalComputeProgram();
    FreeMemory(program, kMemGfxDevice);
    handle = nullptr;
}

// Starts a fresh compute encoder for the program, to be followed by UpdateComputeResources and a
// dispatch. A null program is ignored and leaves the current one in place.
void GfxDeviceMetal::SetComputeProgram(ComputeProgramHandle program)
{
    if (program == nullptr)
        return;
    // Render and compute encoders cannot be open together on one command buffer, so both kinds are
    // ended before the new one begins.
    EndRenderEncoding(true);
    m_Context.EndComputeEncoder();
    m_Context.EnsureCommandBuffer();
    m_Context.BeginMainComputeEncoder();
    InvalidateState();
    m_ComputeProgram = program;
    // A pipeline state belongs to the encoder it was set on, so the new encoder must get it again
    // even if the program is unchanged.
    m_LastComputeState = nullptr;
}

void GfxDeviceMetal::BindComputeBuffer(ComputeBufferID id, int index, bool writable)
{
    BufferMetal* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || !buffer->Storage().buffer)
        return;
    buffer->StampSlice();
    // Binds the start of the slice, counter header included, so the shader finds the data after
    // the header.
    BindBuffer(kComputeStage, index, buffer->Storage().buffer.get(), buffer->Storage().offset, false);
    mtl::CommandBuffer* current =
        m_Context.MainCommandBuffer() != nullptr ? m_Context.MainCommandBuffer() : m_Context.SecondaryCommandBuffer();
    // Notes the command buffer so that SubmitHeldWrites can submit it before the CPU reads or
    // changes the data.
    if (writable)
        buffer->SetLastGpuWrite(current);
    // Recorded for read-only bindings as well: changing the counter from the CPU has to take any
    // use of it into account.
    if (buffer->CounterHeaderSize() != 0)
        buffer->SetLastCounterUse(current);
}

// Unlike BindComputeBuffer, this records neither a GPU write nor a counter use. A negative bind
// point means the program doesn't use the buffer.
void GfxDeviceMetal::BindProgramBuffer(int stage, int bindPoint, ComputeBufferID id)
{
    BufferMetal* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || !buffer->Storage().buffer || bindPoint < 0)
        return;
    buffer->StampSlice();
    BindBuffer(stage, bindPoint, buffer->Storage().buffer.get(), buffer->Storage().offset, false);
}

// Works on the program last given to SetComputeProgram. It sets the pipeline state, then the
// textures, then the buffers, on the encoder the next dispatch will use.
void GfxDeviceMetal::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    MetalComputeProgram* program = AsProgram(m_ComputeProgram);
    if (program == nullptr)
        return;
    m_Context.EnsureCommandBuffer();
    mtl::ComputeCommandEncoder* encoder = m_Context.GetComputeEncoder();
    if (encoder == nullptr)
        return;
    // Skips the call when this encoder already has the state; SetComputeProgram resets the
    // remembered one for each new encoder.
    if (program->state != m_LastComputeState)
    {
        encoder->setComputePipelineState(program->state);
        m_LastComputeState = program->state;
    }
    MetalTextureState& textures = TextureState();
    // Textures set for an earlier dispatch would otherwise remain on slots this program doesn't
    // name.
    textures.ClearStage(kComputeStage);
    for (int i = 0; i < bindings.textureCount; ++i)
        if (bindings.textureIDs[i].m_ID != 0)
            textures.SetMetalTexture(kComputeStage, bindings.textureBindings[i], bindings.textureSamplers[i], -1, bindings.textureIDs[i]);
    for (int i = 0; i < bindings.randomWriteCount; ++i)
    {
        const uint32_t binding = bindings.randomWriteBindings[i];
        // The top bit tells the kinds apart: 0x80000003 is a texture at slot 3, while 0x00000003
        // is a buffer at index 3. This loop takes the textures, and the later one takes the
        // buffers.
        if ((binding & 0x80000000u) != 0)
            textures.SetMetalTexture(kComputeStage, static_cast<int>(binding & 0x7FFFFFFFu), -1,
                                     bindings.randomWriteMipLevels != nullptr ? bindings.randomWriteMipLevels[i] : 0,
                                     bindings.randomWriteTextureIDs[i]);
    }
    textures.ApplyTextureBindings(kComputeStage, 0, nullptr, encoder, MetalTextureState::kAllBound);
    for (int i = 0; i < bindings.bufferCount; ++i)
        BindComputeBuffer(bindings.bufferIDs[i], bindings.bufferBindings[i], false);
    for (int i = 0; i < bindings.randomWriteCount; ++i)
    {
        const uint32_t binding = bindings.randomWriteBindings[i];
        if ((binding & 0x80000000u) == 0)
            BindComputeBuffer(bindings.randomWriteBufferIDs[i], static_cast<int>(binding), true);
    }
    // Comes after both buffer loops so that read-only and writable bindings are flushed together.
    FlushBufferBindings(kComputeStage, kComputeStage);
}

// Works in two passes over the same entries: the first registers each usable constant buffer, the
// second looks it up again and writes its bytes. Binding follows once all of them are filled.
void GfxDeviceMetal::UpdateComputeConstantBuffers(int count, const ConstantBufferHandle*, uint32_t, uint64_t dataSize, const uint8_t* data,
                                                  const uint32_t* sizes, const uint32_t* offsets, const int32_t* bindIndices)
{
    if (data == nullptr || sizes == nullptr || offsets == nullptr || bindIndices == nullptr)
        return;
    MetalConstantBufferState& constants = ConstantBuffers();
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (bindIndices[i] < 0)
            continue;
        // The sum is made in 64 bits: an offset of 0xFFFFFFF0 plus a size of 32 would wrap to 16
        // in 32 bits and pass the check.
        if (static_cast<uint64_t>(offsets[i]) + sizes[i] > dataSize)
        {
            ErrorString(("Metal: compute constant buffer " + std::to_string(i) + " lies outside the " + std::to_string(dataSize) +
                         " bytes of constant data; it was skipped")
                            .c_str());
            continue;
        }
        // Old records are reset at the first usable entry, so a call with none leaves them as they
        // were.
        if (!any)
            constants.ResetRecords();
        any = true;
        // The key joins size and index: 256 bytes at index 2 give 0x0000010000000002. The index
        // keeps buffers of equal size apart.
        constants.RegisterConstantBuffer((static_cast<uint64_t>(sizes[i]) << 32) | static_cast<uint32_t>(i), sizes[i], false,
                                         kComputeStage, bindIndices[i]);
    }
    if (!any)
        return;
    for (int i = 0; i < count; ++i)
    {
        // Must match the first pass's conditions, or the lookup below would ask for a key that was
        // never registered.
        if (bindIndices[i] < 0 || static_cast<uint64_t>(offsets[i]) + sizes[i] > dataSize)
            continue;
        const int record = constants.FindConstantBuffer((static_cast<uint64_t>(sizes[i]) << 32) | static_cast<uint32_t>(i));
        constants.WriteConstants(record, 0, data + offsets[i], sizes[i]);
    }
    // The lambda captures nothing; the device travels through the void pointer and is cast back
    // inside.
    constants.BindConstantBuffersForCompute(kComputeStage, [](void* device, int stage, int slot, mtl::Buffer* buffer, uint64_t offset)
                                            { static_cast<GfxDeviceMetal*>(device)->BindBuffer(stage, slot, buffer, offset, false); },
                                            this);
}

void GfxDeviceMetal::DispatchComputeProgram(ComputeProgramHandle handle, uint32_t x, uint32_t y, uint32_t z)
{
    MetalComputeProgram* program = AsProgram(handle);
    if (program == nullptr)
        return;
    // x, y and z count threadgroups, not threads: 4 x 2 x 1 groups of 8 x 8 x 1 threads run 512
    // threads. The group size comes from the handle, while the pipeline state is the one
    // UpdateComputeResources set, so both should belong to the same program.
    if (mtl::ComputeCommandEncoder* encoder = m_Context.GetComputeEncoder())
        encoder->dispatchThreadgroups({x, y, z}, ThreadsOf(*program));
    // The encoder serves one dispatch; SetComputeProgram opens the next.
    m_Context.EndComputeEncoder();
}

void GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    MetalComputeProgram* program = AsProgram(handle);
    if (program == nullptr)
        return;
    BufferMetal* buffer = FindComputeBuffer(argsBuffer);
    if (buffer != nullptr && buffer->Storage().buffer)
    {
        buffer->StampSlice();
        // The counts follow the counter header of the buffer's own slice.
        const uint64_t at = static_cast<uint64_t>(buffer->CounterHeaderSize()) + argsOffset;
        const MetalBufferStorage& storage = buffer->Storage();
        // Three 32-bit counts take 12 bytes. With a 16-byte header and an offset of 4 they start
        // at 20, so the slice must hold at least 32.
        if (at + 12 > storage.size)
            ErrorString("Metal: indirect dispatch arguments lie outside the buffer; nothing was dispatched");
        else if (GetGraphicsCaps().metal.hasIndirectDraw)
        {
            if (mtl::ComputeCommandEncoder* encoder = m_Context.GetComputeEncoder())
                encoder->dispatchThreadgroupsWithIndirectBuffer(storage.buffer.get(), storage.offset + at, ThreadsOf(*program));
        }
        else if (storage.contents != nullptr)
        {
            // Without indirect dispatch the CPU reads the counts.
            uint32_t groups[3] = {};
            // The contents pointer is the base of the whole Metal buffer, so the slice's offset is
            // added here just as in the indirect call.
            std::memcpy(groups, storage.contents + storage.offset + at, sizeof(groups));
            if (groups[0] != 0 || groups[1] != 0 || groups[2] != 0)
                if (mtl::ComputeCommandEncoder* encoder = m_Context.GetComputeEncoder())
                    encoder->dispatchThreadgroups({groups[0], groups[1], groups[2]}, ThreadsOf(*program));
        }
    }
    // Reached whether or not anything was dispatched, so a missing buffer or bad arguments still
    // end the encoder.
    m_Context.EndComputeEncoder();
}
