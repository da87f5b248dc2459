// The Metal device's program binding, shader values, built-in per-draw
// matrices and draws.
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"
#include "Runtime/GfxDevice/Metal/MetalPreparedBatch.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// These stage numbers serve as array indices and as bit positions. The program arrays and
// m_StageParameters are indexed by them, and stageMask in a BuiltinMatrixBinding holds 1 << stage,
// so the vertex stage is 2, the fragment stage 4 and both together 6. Index 0 stays null in the
// program arrays here, while BindBuffer takes stage 0 for the tessellation kernel's compute work.
constexpr int kVertexStage = 1;
constexpr int kFragmentStage = 2;

// The cast is unchecked, so a GfxBuffer handed to this device must be a BufferMetal. A null
// pointer stays null through the cast.
BufferMetal* AsMetalBuffer(GfxBuffer* buffer)
{
    return static_cast<BufferMetal*>(buffer);
}
} // namespace

// Maps the engine's topology number, 0 to 5, to a Metal primitive by table position. Topology 2
// gives plain triangles because Metal has no quad primitive; GetMetalPrimitiveCount counts the
// same topology as two triangles per four vertices.
mtl::PrimitiveType GetMetalPrimitiveType(int topology)
{
    static const mtl::PrimitiveType kTypes[6] = {mtl::PrimitiveType::Triangle, mtl::PrimitiveType::TriangleStrip,
                                                 mtl::PrimitiveType::Triangle, mtl::PrimitiveType::Line,
                                                 mtl::PrimitiveType::LineStrip, mtl::PrimitiveType::Point};
    // The range test comes before the table access. An unknown topology is drawn as triangles,
    // although GetMetalPrimitiveCount reports zero primitives for it.
    return topology >= 0 && topology < 6 ? kTypes[topology] : mtl::PrimitiveType::Triangle;
}

// Turns a vertex or index count into the primitive count that CountDraw adds to the statistics.
// Leftover elements that complete no primitive are dropped: 10 elements make 3 triangles as a
// list, 8 as a strip, 4 as quads, 5 lines, or 9 lines as a strip.
uint32_t GetMetalPrimitiveCount(int topology, uint32_t count)
{
    switch (topology)
    {
    case 0:
        return count / 3;
    case 1:
        // The guard keeps the unsigned subtraction from wrapping to a huge count when there are 0
        // or 1 vertices. Topology 4 has the same guard for zero.
        return count < 2 ? 0 : count - 2;
    case 2:
        // The division must come before the doubling so that an incomplete quad is dropped whole:
        // 10 / 4 is 2, which gives 4 triangles.
        return (count / 4) * 2;
    case 3:
        return count / 2;
    case 4:
        return count == 0 ? 0 : count - 1;
    case 5:
        return count;
    default:
        return 0;
    }
}

// Binds a vertex and fragment program pair and rebuilds what depends on it: the constant buffer
// records, the per-stage parameters and the table that WriteBuiltinMatrix reads. The three arrays
// are indexed by stage number, so entries 1 and 2 are read; a null array counts as null for both
// stages.
void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const* programs, GpuProgramParameters* const* parameters, const uint8_t* const* values)
{
    EnsureRenderEncoding();
    // The records belong to the programs being replaced. Record numbers found earlier are stale
    // from here on, which is why the built-in matrix table is also rebuilt below.
    m_ConstantBuffers->ResetRecords();
    const MetalGpuProgramServices& services = GetMetalGpuProgramServices();
    // The buffers the device fills itself, known by name once names exist.
    if (!m_ConstantBuffers->HasSpecialNames() && services.propertyNameId != nullptr)
        m_ConstantBuffers->SetSpecialNames(services.propertyNameId("VeltoDrawCallInfo"), services.propertyNameId("VeltoStereoGlobals"),
                                           services.propertyNameId("VeltoStereoEyeIndex"));
    GpuProgram* vertex = programs != nullptr ? programs[kVertexStage] : nullptr;
    GpuProgram* fragment = programs != nullptr ? programs[kFragmentStage] : nullptr;
    GpuProgramParameters* vertexParameters = parameters != nullptr ? parameters[kVertexStage] : nullptr;
    GpuProgramParameters* fragmentParameters = parameters != nullptr ? parameters[kFragmentStage] : nullptr;
    m_StageParameters[kVertexStage] = vertexParameters;
    m_StageParameters[kFragmentStage] = fragmentParameters;
    // The first vertex buffer index comes from the vertex parameters and becomes the base to which
    // the draw methods add a stream's number. Without parameters or the service it is 0.
    const uint16_t firstVertexBuffer =
        vertexParameters != nullptr && services.firstVertexBufferIndex != nullptr ? services.firstVertexBufferIndex(vertexParameters) : 0;
    const bool tessellated = vertex != nullptr && services.isTessellated != nullptr && services.isTessellated(vertex);
    SetBoundPrograms(vertex, fragment, firstVertexBuffer, tessellated);
    for (int stage = kVertexStage; stage <= kFragmentStage; ++stage)
    {
        GpuProgram* program = stage == kVertexStage ? vertex : fragment;
        GpuProgramParameters* stageParameters = m_StageParameters[stage];
        // A stage needs both its program and its parameters; with either missing it registers no
        // constant buffers and receives no values.
        if (program == nullptr || stageParameters == nullptr)
            continue;
        // Registration comes before the values are applied and before the matrix lookup further
        // down, because FindConstantBuffer can only resolve buffers that have a record.
        if (services.registerConstantBuffers != nullptr)
            services.registerConstantBuffers(*this, stageParameters, stage);
        // Values are optional. ClearWithDraw passes none and restores the constant blocks from a
        // snapshot instead.
        const uint8_t* stageValues = values != nullptr ? values[stage] : nullptr;
        if (stageValues != nullptr && services.applyValues != nullptr)
            services.applyValues(*this, program, stageParameters, stageValues);
    }
    // The built-in matrices: which stages use each, where, in which record.
    for (BuiltinMatrixBinding& binding : m_BuiltinMatrices)
        binding = BuiltinMatrixBinding();
    // The table was cleared just above, so without this service the stage masks are zero and
    // WriteBuiltinMatrix writes nothing, rather than writing through the old program's offsets.
    if (services.builtinMatrix == nullptr)
        return;
    // For each matrix slot and stage, the service gives the matrix's byte offset and the key of
    // the constant buffer holding it, and the key is then resolved to a record. A negative offset
    // or record leaves that stage out of the slot's mask.
    for (int slot = 0; slot < kBuiltinMatrixSlots; ++slot)
    {
        BuiltinMatrixBinding& binding = m_BuiltinMatrices[slot];
        for (int stage = kVertexStage; stage <= kFragmentStage; ++stage)
        {
            if (m_StageParameters[stage] == nullptr)
                continue;
            uint64_t key = 0;
            const int32_t offset = services.builtinMatrix(m_StageParameters[stage], slot, &key);
            if (offset < 0)
                continue;
            const int record = m_ConstantBuffers->FindConstantBuffer(key);
            if (record < 0)
                continue;
            // The bit is set together with the offset and record, so a set bit vouches for both. A
            // matrix used by both stages ends with the mask 2 | 4 = 6 and may have a different
            // offset and record in each.
            binding.stageMask |= static_cast<uint8_t>(1u << stage);
            binding.offset[stage] = static_cast<uint32_t>(offset);
            binding.record[stage] = record;
        }
    }
}

// Applies a property sheet to the programs already bound, using the parameters
// SetShadersThreadable stored. It therefore has to run after the programs are set, and it skips a
// stage that lacks a program or parameters.
void GfxDeviceMetal::ApplyShaderProperties(const ShaderPropertySheet* properties)
{
    const MetalGpuProgramServices& services = GetMetalGpuProgramServices();
    if (properties == nullptr || services.applyProperties == nullptr)
        return;
    EnsureRenderEncoding();
    // The empty first entry lets the stage number index the array directly.
    GpuProgram* programs[3] = {nullptr, VertexProgram(), FragmentProgram()};
    for (int stage = kVertexStage; stage <= kFragmentStage; ++stage)
        if (programs[stage] != nullptr && m_StageParameters[stage] != nullptr)
            services.applyProperties(*this, programs[stage], m_StageParameters[stage], properties);
}

// Answers from the bound programs. Stages 4 and 5 have no program pointer of their own here and
// follow the tessellated flag that was set along with the vertex program; other stage numbers are
// reported inactive.
bool GfxDeviceMetal::IsShaderStageActive(int stage)
{
    if (stage == 4 || stage == 5)
        return TessellatedPrograms();
    if (stage == kVertexStage)
        return VertexProgram() != nullptr;
    if (stage == kFragmentStage)
        return FragmentProgram() != nullptr;
    return false;
}

// Unbinds the program before the base class destroys it, so that the device does not keep a
// pointer to a destroyed program. A program that is not bound, or a null one, goes straight to the
// base class.
void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (program != nullptr && (program == VertexProgram() || program == FragmentProgram()))
    {
        // The two stages are tested separately, so a program bound to both is removed from both,
        // while the other stage's program otherwise stays bound.
        GpuProgram* vertex = program == VertexProgram() ? nullptr : VertexProgram();
        GpuProgram* fragment = program == FragmentProgram() ? nullptr : FragmentProgram();
        if (vertex == nullptr)
            m_StageParameters[kVertexStage] = nullptr;
        if (fragment == nullptr)
            m_StageParameters[kFragmentStage] = nullptr;
        // The surviving program is bound again with the same first buffer index. The tessellated
        // flag describes the vertex program, so it is dropped when that program goes.
        SetBoundPrograms(vertex, fragment, FirstVertexBufferIndex(), vertex != nullptr && TessellatedPrograms());
    }
    GfxDeviceMetalBase::DestroyGpuProgram(program);
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    const MetalGpuProgramServices& services = GetMetalGpuProgramServices();
    if (program != nullptr && services.setName != nullptr)
        services.setName(program, name);
}

// Writes new contents from the start of the constant buffer registered under this handle. The
// handle's value is itself the lookup key, and a handle without a record is ignored.
void GfxDeviceMetal::UpdateConstantBuffer(ConstantBufferHandle buffer, const void* data, uint64_t size)
{
    if (data == nullptr)
        return;
    const int record = m_ConstantBuffers->FindConstantBuffer(reinterpret_cast<uint64_t>(buffer));
    // The 64-bit size is capped before the cast. Without the cap a size of 4 GiB plus 16 bytes
    // would turn into 16.
    if (record >= 0)
        m_ConstantBuffers->WriteConstants(record, 0, data, static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)));
}

// Passes on the size of each constant buffer, which is packed in the upper 32 bits of its binding
// value: a binding of 0x0000010000000003 gives a size of 256. The lower half and the last
// parameter are not used.
void GfxDeviceMetal::SetConstantBuffers(const ConstantBufferHandle* buffers, const uint64_t* bindings, int count, uint32_t)
{
    if (buffers == nullptr || bindings == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        m_ConstantBuffers->SetConstantBufferSize(reinterpret_cast<uint64_t>(buffers[i]), static_cast<uint32_t>(bindings[i] >> 32));
}

// Writes one matrix to the stages that use it, through the table filled by SetShadersThreadable.
// For a matrix neither stage uses, the mask is zero and the call does nothing, so callers need not
// check.
void GfxDeviceMetal::WriteBuiltinMatrix(int slot, const Matrix4x4f& matrix)
{
    const BuiltinMatrixBinding& binding = m_BuiltinMatrices[slot];
    for (int stage = kVertexStage; stage <= kFragmentStage; ++stage)
        if ((binding.stageMask & (1u << stage)) != 0)
            m_ConstantBuffers->WriteConstants(binding.record[stage], binding.offset[stage], matrix.GetPtr(), sizeof(Matrix4x4f));
}

// Brings the built-in matrices, the stereo constants and the random-write targets up to date for a
// draw, then binds and flushes. The constant writes come first because BindConstantBuffers near
// the end has to see the finished contents.
void GfxDeviceMetal::SetBuiltinPerDrawConstants()
{
    // The product is computed lazily, so several changes of the world or view matrix between two
    // draws cost one multiplication.
    if (m_WorldViewMatrixStale)
    {
        m_WorldViewMatrix = m_BuiltinValues.GetMatrix(kShaderMatView) * m_WorldMatrix;
        m_WorldViewMatrixStale = false;
    }
    EnsureRenderEncoding();
    // The object matrix and its inverse, slots 0 and 1, are written on every call; the camera
    // matrices in slots 2 to 5 are written only when a change bit is set.
    WriteBuiltinMatrix(0, m_WorldMatrix);
    Matrix4x4f worldToObject;
    Matrix4x4f::InvertAffine(m_WorldMatrix, worldToObject);
    WriteBuiltinMatrix(1, worldToObject);
    if (m_MatrixChangeBits != 0)
    {
        if ((m_MatrixChangeBits & kGfxMatrixChangeView) != 0)
        {
            WriteBuiltinMatrix(2, m_BuiltinValues.GetMatrix(kShaderMatView));
            WriteBuiltinMatrix(3, m_BuiltinValues.GetMatrix(kShaderMatInverseView));
        }
        if ((m_MatrixChangeBits & kGfxMatrixChangeProjection) != 0)
            WriteBuiltinMatrix(4, m_BuiltinValues.GetMatrix(kShaderMatProjection));
        // View-projection depends on both matrices, so it is written for any change bit, whether
        // the view or the projection moved.
        WriteBuiltinMatrix(5, m_BuiltinValues.GetMatrix(kShaderMatViewProjection));
        // The bits are cleared only after the writes that depend on them, so the next call skips
        // the camera matrices until something changes again.
        m_MatrixChangeBits = 0;
    }
    // The single-pass stereo state's per-draw constants.
    m_StereoState.BeforeDraw();
    // Random-write targets of the fragment stage.
    for (int index = 0; index <= HighestRandomWriteTarget(); ++index)
    {
        // A texture takes precedence over a buffer at the same index, and an index with neither is
        // skipped. The index is also the binding slot. The loop includes the highest target, so a
        // highest index of -1 means no targets.
        if (RandomWriteTexture(index).m_ID != 0)
        {
            GfxTextureParam texture = {index, -1, 0, RandomWriteTexture(index)};
            SetTextures(kFragmentStage, 1, &texture);
        }
        else if (RandomWriteBuffer(index).m_ID != 0)
        {
            BindRandomWriteBuffer(RandomWriteBuffer(index), index, kFragmentStage);
        }
    }
    // Binding selects the blocks and the flush hands the pending bindings of both stages to the
    // encoder, so this order has to stay.
    BindConstantBuffers();
    FlushBufferBindings(kVertexStage, kFragmentStage);
}

// Binds a compute buffer that graphics shaders may write. An unknown id, a buffer without storage
// or a stage other than vertex or fragment is ignored.
void GfxDeviceMetal::BindRandomWriteBuffer(ComputeBufferID id, int slot, int stage)
{
    BufferMetal* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || !buffer->Storage().buffer || (stage != kVertexStage && stage != kFragmentStage))
        return;
    buffer->StampSlice();
    // The offset is that of the slice itself, without the counter header size that the vertex
    // stream bindings add.
    BindBuffer(stage, slot, buffer->Storage().buffer.get(), buffer->Storage().offset, false);
    mtl::CommandBuffer* current = m_Context.MainCommandBuffer();
    // The buffer remembers the command buffer that writes it. Its counter is tracked separately,
    // and only when the buffer has a counter header.
    buffer->SetLastGpuWrite(current);
    if (buffer->CounterHeaderSize() != 0)
        buffer->SetLastCounterUse(current);
}

// Gives the shader the base instance and instance count of the next draw. Programs without this
// block have a negative record, and the call then does nothing.
void GfxDeviceMetal::SetDrawCallInfo(uint32_t baseInstance, uint32_t instanceCount)
{
    const int record = m_ConstantBuffers->DrawCallInfoRecord();
    if (record < 0)
        return;
    // A count of zero means a non-instanced draw and is stored as 1, matching what DrawSubMeshes
    // submits. The two zeros fill the block up to 16 bytes.
    const uint32_t info[4] = {baseInstance, instanceCount != 0 ? instanceCount : 1, 0, 0};
    m_ConstantBuffers->WriteConstants(record, 0, info, sizeof(info));
    BindDrawCallInfoBlock();
}

void GfxDeviceMetal::BindDrawCallInfoBlock()
{
    // The lambda captures nothing; the device travels as the void pointer given after it and is
    // cast back inside.
    m_ConstantBuffers->BindDrawCallInfoBlock([](void* device, int stage, int slot, mtl::Buffer* buffer, uint64_t offset)
                                             { static_cast<GfxDeviceMetal*>(device)->BindBuffer(stage, slot, buffer, offset, false); },
                                             this);
}

// Points the shader constants at one eye, or at both. The eye index is written in either mode, but
// bindOnly stops after rebinding the draw-info block, while the full path also replaces the stereo
// globals and rebinds the constant buffers.
void GfxDeviceMetal::StereoSetActiveEye(int eye, bool bindOnly)
{
    const int eyeRecord = m_ConstantBuffers->StereoEyeIndexRecord();
    if (eyeRecord >= 0)
    {
        // With both eyes active there is no single index, so 0 is stored. The test also keeps
        // kStereoEyeBoth itself from reaching the shader as an index.
        const uint32_t index = eye == kStereoEyeBoth ? 0u : static_cast<uint32_t>(eye);
        m_ConstantBuffers->WriteConstants(eyeRecord, 0, &index, sizeof(index));
    }
    if (bindOnly)
    {
        BindDrawCallInfoBlock();
        return;
    }
    const int globals = m_ConstantBuffers->StereoGlobalsRecord();
    // The stereo state keeps separate constant blocks: number 0 is used when both eyes are drawn
    // together and number 1 for a single eye, whichever eye it is.
    if (globals >= 0)
        m_ConstantBuffers->WriteConstants(globals, 0, m_StereoState.GetConstantBlock(eye == kStereoEyeBoth ? 0 : 1), kStereoConstantBlockSize);
    BindConstantBuffers();
}

// Draws the sub-meshes described by the arguments DrawBuffers packed. The pipeline must be applied
// first, since the key it fills in tells DrawSubMeshes where the vertex buffers start and whether
// the draw is tessellated.
void GfxDeviceMetal::StereoDrawSubMeshes(const StereoDrawArguments& arguments, bool)
{
    if (arguments.vertexDecl == nullptr)
        return;
    metal::PipeKey key;
    if (!ApplyPipelineAndState(arguments.vertexDecl, arguments.streams, arguments.streamCount, true, &key))
        return;
    // Stereo instancing draws every instance once per eye.
    DrawSubMeshes(key, arguments.indexBuffer, arguments.indexStride, arguments.streams, arguments.streamCount, arguments.ranges,
                  arguments.rangeCount, GetSinglePassStereo() == 2 ? 1 : 0);
}

// Adds one submitted draw to the frame statistics. Callers pass newBatch for the first range or
// eye, so a call that draws three ranges adds three draws but a single draw operation.
void GfxDeviceMetal::CountDraw(int topology, uint32_t count, uint32_t vertices, uint32_t instances, bool newBatch)
{
    ++m_Stats.draws;
    // The widening to 64 bits comes before the multiplication; 100,000 instances of 50,000
    // triangles would not fit in 32 bits.
    const int64_t primitives = static_cast<int64_t>(instances) * GetMetalPrimitiveCount(topology, count);
    m_Stats.primitives += primitives;
    m_Stats.primitivesSent += primitives;
    m_Stats.vertices += static_cast<int64_t>(instances) * vertices;
    if (newBatch)
        ++m_Stats.drawOperations;
}

// Encodes one draw per range with a pipeline that has already been applied. instanceShift
// multiplies the instances by a power of two: with a shift of 1, 5 instances become 10, two for
// each original one.
void GfxDeviceMetal::DrawSubMeshes(const metal::PipeKey& key, GfxBuffer* indexBuffer, uint32_t indexSize, const VertexStreamSource* streams,
                                   int streamCount, const DrawBuffersRange* ranges, int rangeCount, uint32_t instanceShift)
{
    // Tessellated programs need a compute pass and a patch draw, so they leave this path before a
    // render encoder is fetched.
    if (key.tessellation != 0)
    {
        DrawTessellated(key, indexBuffer, indexSize, streams, streamCount, ranges, rangeCount, instanceShift);
        return;
    }
    mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder();
    if (encoder == nullptr)
        return;
    BufferMetal* indices = indexBuffer != nullptr ? AsMetalBuffer(indexBuffer) : nullptr;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        // The shader is told the count before the shift, that is, the number of instances per eye
        // and not the doubled number submitted below.
        SetDrawCallInfo(range.baseInstance, range.instanceCount);
        bool streamsBound = true;
        for (int s = 0; s < streamCount; ++s)
        {
            BufferMetal* stream = streams[s].buffer != nullptr ? AsMetalBuffer(streams[s].buffer) : nullptr;
            if (stream == nullptr || !stream->Storage().buffer)
            {
                streamsBound = false;
                break;
            }
            stream->StampSlice();
            // The base vertex is folded into the buffer offset because the draw calls below take
            // no base vertex. With a stride of 32, a base vertex of 100 moves the binding 3200
            // bytes. Streams are therefore bound again for every range, and a negative base vertex
            // counts as 0.
            const uint64_t offset = stream->CounterHeaderSize() + static_cast<uint64_t>(std::max(range.baseVertex, 0)) * streams[s].stride +
                                    stream->Storage().offset;
            BindBuffer(kVertexStage, key.firstVertexBufferIndex + s, stream->Storage().buffer.get(), offset, false);
        }
        // Every stream must have its buffer: a draw missing one is skipped.
        if (!streamsBound)
            continue;
        // The flush must follow the stream and draw-info bindings of this range and come before
        // its draw call.
        FlushBufferBindings(kVertexStage, kFragmentStage);
        const uint32_t instances = (range.instanceCount != 0 ? range.instanceCount : 1) << instanceShift;
        const mtl::PrimitiveType type = GetMetalPrimitiveType(range.topology);
        if (indices != nullptr && indices->Storage().buffer)
        {
            indices->StampSlice();
            // firstIndexByte is already a byte offset, so it is added without scaling by the index
            // size.
            const uint64_t offset = indices->CounterHeaderSize() + static_cast<uint64_t>(std::max(range.firstIndexByte, 0)) +
                                    indices->Storage().offset;
            encoder->drawIndexedPrimitives(type, static_cast<uint32_t>(range.indexCount), indexSize == 4 ? mtl::IndexType::UInt32 : mtl::IndexType::UInt16,
                                           indices->Storage().buffer.get(), offset, instances);
            CountDraw(range.topology, static_cast<uint32_t>(range.indexCount), static_cast<uint32_t>(range.vertexCount), instances, i == 0);
        }
        else
        {
            // Without usable indices the range is drawn from firstVertex and vertexCount, and the
            // index fields are ignored.
            encoder->drawPrimitives(type, static_cast<uint32_t>(range.firstVertex), static_cast<uint32_t>(range.vertexCount), instances);
            CountDraw(range.topology, static_cast<uint32_t>(range.vertexCount), static_cast<uint32_t>(range.vertexCount), instances, i == 0);
        }
    }
}

// Packs its parameters for the stereo state, which decides how often StereoDrawSubMeshes runs. A
// missing declaration, null ranges or a range count below 1 draws nothing.
void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexStride, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* vertexDecl)
{
    if (vertexDecl == nullptr || ranges == nullptr || rangeCount <= 0)
        return;
    // The stereo state draws the sub-meshes once, or once per eye in
    // alternating single-pass stereo; then the eyes' built-ins are restored.
    StereoDrawArguments arguments;
    arguments.indexBuffer = indexBuffer;
    arguments.indexStride = indexStride;
    arguments.streams = streams;
    arguments.streamCount = streamCount;
    arguments.ranges = ranges;
    arguments.rangeCount = rangeCount;
    arguments.vertexDecl = vertexDecl;
    m_StereoState.Draw(arguments);
    SetStereoBuiltins();
}

// Runs the draw callback as often as the stereo mode needs. Mode 1 visits the eyes in turn. Mode 2
// normally needs one call, because the caller has doubled the instance count; callers that cannot
// do so pass perEyeWhenInstanced to get one call per eye.
void GfxDeviceMetal::DrawForStereoEyes(bool perEyeWhenInstanced, const std::function<void()>& draw)
{
    const int mode = GetSinglePassStereo();
    if (mode != 1 && !(mode == 2 && perEyeWhenInstanced))
    {
        draw();
        return;
    }
    const int mask = GetStereoEyeMask();
    // Eye 0 has mask bit 1 and eye 1 has bit 2. Drawing starts with the active eye, which saves a
    // switch. With eye 1 active and mask 3, eye 1 is drawn first, then 3 ^ 2 = 1 selects eye 0.
    const int bit = m_StereoState.GetActiveEye() == 1 ? 2 : 1;
    if ((mask & bit) != 0)
        draw();
    if ((mask & (3 ^ bit)) != 0)
    {
        // The switch happens only if the other eye is in the mask, and the flush comes after it so
        // that bindings changed by the switch reach the second draw.
        m_StereoState.NextEye();
        FlushBufferBindings(kVertexStage, kFragmentStage);
        draw();
    }
}

// Draws without vertex streams or a vertex declaration, so the shader has to produce its vertices
// itself.
void GfxDeviceMetal::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    metal::PipeKey key;
    if (!ApplyPipelineAndState(nullptr, nullptr, 0, true, &key))
        return;
    mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder();
    if (encoder == nullptr)
        return;
    // A post-tessellation program draws its vertices as patches.
    if (key.tessellation != 0)
    {
        // A single range stands in for the call's parameters so that DrawTessellated can be
        // shared. Negative counts become 0, and an instance count of 0 is later drawn as 1.
        const DrawBuffersRange range = {topology, 0, 0, 0, 0, std::max(vertexCount, 0), static_cast<uint32_t>(std::max(instanceCount, 0)), 0};
        DrawTessellated(key, nullptr, 2, nullptr, 0, &range, 1, 0);
        return;
    }
    // In stereo mode 2 the instance count is doubled here, which is why DrawForStereoEyes is told
    // false below: 3 instances are submitted as 6 in a single call.
    const uint32_t instances = static_cast<uint32_t>(instanceCount > 0 ? instanceCount : 1) * (GetSinglePassStereo() == 2 ? 2u : 1u);
    const uint32_t vertices = static_cast<uint32_t>(std::max(vertexCount, 0));
    bool first = true;
    DrawForStereoEyes(false,
                      [&]
                      {
                          // The encoder is fetched again in each run instead of being captured,
                          // since an eye switch can lie between two runs.
                          if (mtl::RenderCommandEncoder* current = m_Context.RenderEncoder())
                              current->drawPrimitives(GetMetalPrimitiveType(topology), 0, vertices, instances);
                          CountDraw(topology, vertices, vertices, instances, first);
                          // Both eyes belong to one draw operation, so the flag is cleared after
                          // the first run.
                          first = false;
                      });
    SetStereoBuiltins();
}

// The indexed form of DrawNullGeometry. The index buffer and its storage are checked before the
// pipeline is applied, so a call without indices leaves the pipeline untouched.
void GfxDeviceMetal::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex)
{
    BufferMetal* indices = indexBuffer != nullptr ? AsMetalBuffer(indexBuffer) : nullptr;
    if (indices == nullptr || !indices->Storage().buffer)
        return;
    metal::PipeKey key;
    if (!ApplyPipelineAndState(nullptr, nullptr, 0, true, &key))
        return;
    mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder();
    if (encoder == nullptr)
        return;
    // A stride of 4 means 32-bit indices; other strides are read as 16-bit.
    const uint32_t indexSize = indices->GetDesc().stride == 4 ? 4 : 2;
    if (key.tessellation != 0)
    {
        // The range wants a byte offset, so firstIndex is scaled by the index size: index 6 in a
        // 16-bit buffer becomes byte 12.
        const DrawBuffersRange range = {topology, static_cast<int32_t>(indexSize * static_cast<uint32_t>(std::max(firstIndex, 0))),
                                        std::max(indexCount, 0), 0, 0, 0, static_cast<uint32_t>(std::max(instanceCount, 0)), 0};
        DrawTessellated(key, indexBuffer, indexSize, nullptr, 0, &range, 1, 0);
        return;
    }
    const uint32_t instances = static_cast<uint32_t>(instanceCount > 0 ? instanceCount : 1) * (GetSinglePassStereo() == 2 ? 2u : 1u);
    const uint32_t count = static_cast<uint32_t>(std::max(indexCount, 0));
    indices->StampSlice();
    bool first = true;
    DrawForStereoEyes(false,
                      [&]
                      {
                          if (mtl::RenderCommandEncoder* current = m_Context.RenderEncoder())
                              current->drawIndexedPrimitives(
                                  GetMetalPrimitiveType(topology), count, indexSize == 4 ? mtl::IndexType::UInt32 : mtl::IndexType::UInt16,
                                  indices->Storage().buffer.get(),
                                  indices->Storage().offset + static_cast<uint64_t>(indexSize) * static_cast<uint32_t>(std::max(firstIndex, 0)),
                                  instances);
                          CountDraw(topology, count, count, instances, first);
                          first = false;
                      });
    SetStereoBuiltins();
}

// Encodes one indirect draw, indexed when indices is not null. Callers apply the pipeline first
// and make sure that the arguments have storage, because the buffer is used here without a check.
void GfxDeviceMetal::DrawIndirectArguments(mtl::RenderCommandEncoder& encoder, int topology, BufferMetal* indices, BufferMetal& arguments,
                                           uint32_t argumentsOffset)
{
    arguments.StampSlice();
    if (indices != nullptr)
        indices->StampSlice();
    const mtl::PrimitiveType type = GetMetalPrimitiveType(topology);
    const mtl::IndexType indexType =
        indices != nullptr && indices->GetDesc().stride == 4 ? mtl::IndexType::UInt32 : mtl::IndexType::UInt16;
    // The arguments (and indices) are read where this buffer's slice of its
    // Metal buffer starts, past its counter header.
    const uint64_t at = static_cast<uint64_t>(arguments.Storage().offset) + arguments.CounterHeaderSize() + argumentsOffset;
    // On this path the GPU reads the counts itself when the command runs, so the CPU does not know
    // them and nothing is added to the draw statistics.
    if (GetGraphicsCaps().metal.hasIndirectDraw)
    {
        if (indices != nullptr)
            encoder.drawIndexedPrimitivesIndirect(type, indexType, indices->Storage().buffer.get(), indices->Storage().offset,
                                                  arguments.Storage().buffer.get(), at);
        else
            encoder.drawPrimitivesIndirect(type, arguments.Storage().buffer.get(), at);
        return;
    }
    // Without indirect draws the arguments are read on the CPU.
    const uint8_t* contents = arguments.Storage().contents;
    // The indexed fallback uses two 32-bit values, the index and instance counts. The other form
    // also needs the third value, the first vertex, hence 12 bytes.
    const uint64_t needed = indices != nullptr ? 8 : 12;
    // The position is counted from the start of the whole Metal buffer, so it is compared with
    // that buffer's full length. Contents the CPU cannot reach, or arguments running past the end,
    // draw nothing.
    if (contents == nullptr || at + needed > arguments.Storage().buffer->length())
        return;
    uint32_t values[3] = {0, 0, 0};
    // The values are copied when the draw is encoded, so the draw uses what memory holds at that
    // moment.
    std::memcpy(values, contents + at, static_cast<size_t>(needed));
    if (indices != nullptr)
        encoder.drawIndexedPrimitives(type, values[0], indexType, indices->Storage().buffer.get(), indices->Storage().offset, values[1]);
    else
        encoder.drawPrimitives(type, values[2], values[0], values[1]);
}

// Draws vertex streams with counts taken from an argument buffer. One stream without storage
// abandons the call, since there is a single draw and no other range to go on with.
void GfxDeviceMetal::DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, VertexDeclaration* vertexDecl,
                                         int topology, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    BufferMetal* arguments = FindComputeBuffer(argsBuffer);
    if (arguments == nullptr || !arguments->Storage().buffer)
        return;
    metal::PipeKey key;
    if (!ApplyPipelineAndState(vertexDecl, streams, streamCount, true, &key))
        return;
    mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder();
    if (encoder == nullptr)
        return;
    for (int s = 0; s < streamCount; ++s)
    {
        BufferMetal* stream = streams[s].buffer != nullptr ? AsMetalBuffer(streams[s].buffer) : nullptr;
        if (stream == nullptr || !stream->Storage().buffer)
            return;
        stream->StampSlice();
        // Streams are bound at the start of their data, with no base vertex added, because this
        // call is given no vertex range.
        BindBuffer(kVertexStage, key.firstVertexBufferIndex + s, stream->Storage().buffer.get(),
                   stream->Storage().offset + stream->CounterHeaderSize(), false);
    }
    // The real instance count lies in the argument buffer, so the shader's block gets the
    // defaults: base instance 0 and a count of 1.
    SetDrawCallInfo(0, 0);
    FlushBufferBindings(kVertexStage, kFragmentStage);
    BufferMetal* indices = indexBuffer != nullptr ? AsMetalBuffer(indexBuffer) : nullptr;
    // True asks for one draw per eye even in stereo mode 2, because the instance count is in the
    // argument buffer and cannot be doubled here.
    DrawForStereoEyes(true,
                      [&]
                      {
                          if (mtl::RenderCommandEncoder* current = m_Context.RenderEncoder())
                              DrawIndirectArguments(*current, topology, indices != nullptr && indices->Storage().buffer ? indices : nullptr,
                                                    *arguments, argsOffset);
                      });
    SetStereoBuiltins();
}

void GfxDeviceMetal::DrawNullGeometryIndirect(int topology, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    BufferMetal* arguments = FindComputeBuffer(argsBuffer);
    if (arguments == nullptr || !arguments->Storage().buffer)
        return;
    if (!ApplyPipelineAndState(nullptr, nullptr, 0, true))
        return;
    DrawForStereoEyes(true,
                      [&]
                      {
                          if (mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder())
                              DrawIndirectArguments(*encoder, topology, nullptr, *arguments, argsOffset);
                      });
    SetStereoBuiltins();
}

// The arguments and the indices must both have storage before any state is applied, which lets the
// callback pass them on unchecked.
void GfxDeviceMetal::DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID argsBuffer, uint32_t argsOffset)
{
    BufferMetal* arguments = FindComputeBuffer(argsBuffer);
    BufferMetal* indices = indexBuffer != nullptr ? AsMetalBuffer(indexBuffer) : nullptr;
    if (arguments == nullptr || !arguments->Storage().buffer || indices == nullptr || !indices->Storage().buffer)
        return;
    if (!ApplyPipelineAndState(nullptr, nullptr, 0, true))
        return;
    DrawForStereoEyes(true,
                      [&]
                      {
                          if (mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder())
                              DrawIndirectArguments(*encoder, topology, indices, *arguments, argsOffset);
                      });
    SetStereoBuiltins();
}

// Computes the scratch size for a batch when each command's slot must hold the larger of the two
// sizes, rounded up to 64 bytes. Sizes of 80 and 200 give a slot of 256, so 10 commands need 2560
// bytes. Zero is returned when the total exceeds 32 bits, and the caller treats that as failure.
uint32_t GetMetalBatchReservation(uint32_t commandCount, uint32_t perDrawSize, uint32_t secondarySize)
{
    const uint64_t slot = (static_cast<uint64_t>(std::max(perDrawSize, secondarySize)) + 63) / 64 * 64;
    const uint64_t size = slot * commandCount;
    return size > UINT32_MAX ? 0u : static_cast<uint32_t>(size);
}

// Binds one block of external storage to the stages named in the mask and returns whether it bound
// anything, so the caller knows if BindConstantBuffers is needed.
bool GfxDeviceMetal::BindBatchBlock(uint32_t mask, int block, uint32_t size, const MetalBufferStorage& storage, uint32_t offset)
{
    bool bound = false;
    if ((mask & kMetalBatchVertexStageBit) != 0)
    {
        // The mask carries the slots beside the stage bits: bits 4 to 7 for the vertex stage and
        // bits 8 to 11 for the fragment stage. A mask with 0x320 set in those bits puts the block
        // in vertex slot 2 and fragment slot 3.
        m_ConstantBuffers->BindExternalConstantBuffer(kVertexStage, static_cast<int>((mask >> 4) & 0xF), block, size, storage, offset);
        bound = true;
    }
    if ((mask & kMetalBatchFragmentStageBit) != 0)
    {
        m_ConstantBuffers->BindExternalConstantBuffer(kFragmentStage, static_cast<int>((mask >> 8) & 0xF), block, size, storage, offset);
        bound = true;
    }
    return bound;
}

// Replays a recorded batch. It copies the per-draw data into scratch memory, then walks the
// commands while separate cursors move through the shared mesh, sub-mesh and texture arrays. The
// built-in constants are set once, before the loop, for the whole batch.
void GfxDeviceMetal::DrawPreparedBatch(const GfxPreparedBatch& record)
{
    MetalPreparedBatch batch;
    std::memcpy(&batch, &record, sizeof(batch));
    SetInvertProjectionMatrix(GetInvertProjectionMatrix());
    SetBuiltinPerDrawConstants();

    // Each draw's per-draw data in a slot of its size rounded up to 64.
    const uint32_t count = batch.commands != nullptr ? batch.commandCount : 0;
    const uint32_t perDrawSize = batch.perDrawData != nullptr ? batch.perDrawSize : 0;
    const uint64_t slot = (static_cast<uint64_t>(perDrawSize) + 63) / 64 * 64;
    MetalBufferStorage perDraw;
    bool drawable = true;
    if (perDrawSize > 0 && count > 0)
    {
        uint8_t* copies = nullptr;
        // The product is tested in 64 bits before it is narrowed; a batch too large for 32 bits
        // leaves copies null and ends in the error below.
        if (slot * count <= UINT32_MAX)
        {
            const uint32_t size = static_cast<uint32_t>(slot * count);
            copies = m_GeneralScratch->Allocate(size, &perDraw, 64);
            // Without room for the secondary size past the copies, a second
            // region is taken, large enough for the copies whichever size is
            // larger.
            if (copies != nullptr && perDraw.buffer &&
                perDraw.buffer->length() < static_cast<uint64_t>(perDraw.offset) + size + batch.secondarySize)
            {
                const uint32_t reservation = GetMetalBatchReservation(count, perDrawSize, batch.secondarySize);
                copies = reservation != 0 ? m_GeneralScratch->Allocate(reservation, &perDraw, 64) : nullptr;
            }
        }
        if (copies == nullptr)
        {
            ErrorString("Metal: No scratch memory for the per-draw data of a prepared batch; the batch is not drawn");
            drawable = false;
        }
        else
        {
            // The source is tightly packed while the copies sit at slot distance. With 80 bytes
            // per draw, draw 2 is read at 160 and written at 256, since its slot is 128 bytes.
            for (uint32_t i = 0; i < count; ++i)
                std::memcpy(copies + i * slot, batch.perDrawData + static_cast<size_t>(i) * perDrawSize, perDrawSize);
        }
    }

    const MetalBatchMesh* mesh = nullptr;
    // A command does not store its position in the arrays; it follows from the commands before it.
    // The cursors must therefore advance even for a command that ends up drawing nothing, or the
    // later ones would read the wrong entries.
    size_t nextMesh = 0, nextSubMesh = 0, nextTexture = 0;
    for (uint32_t i = 0; drawable && i < count; ++i)
    {
        const MetalBatchDrawCommand& command = batch.commands[i];
        const bool inverted = (command.flags & kMetalBatchInvertedWinding) != 0;
        // The winding is set only when it differs from the current one, so runs of commands with
        // equal winding cause no state change.
        if (inverted != InvertedWinding())
            SetInvertedWinding(inverted);
        if (command.perDrawTextureCount != 0 && batch.textures != nullptr)
            SetTextures(kFragmentStage, command.perDrawTextureCount, batch.textures + nextTexture);
        nextTexture += command.perDrawTextureCount;
        // The mesh stays current until a later command carries the flag, so commands sharing a
        // mesh need only one entry.
        if ((command.flags & kMetalBatchNextMesh) != 0 && batch.meshes != nullptr)
            mesh = &batch.meshes[nextMesh++];
        const DrawBuffersRange* ranges = batch.subMeshes != nullptr ? batch.subMeshes + nextSubMesh : nullptr;
        nextSubMesh += command.subMeshCount;
        // The pointer is taken after the per-draw textures and before the material's are skipped.
        // With 1 per-draw, 2 vertex and 3 fragment textures, a command that changes material uses
        // 6 entries: the first per draw, the next two for the vertex stage, the last three for the
        // fragment stage.
        const GfxTextureParam* materialTextures = batch.textures != nullptr ? batch.textures + nextTexture : nullptr;
        const bool materialChanged = (command.flags & kMetalBatchMaterialChanged) != 0;
        if (materialChanged)
            nextTexture += static_cast<size_t>(command.vertexTextureCount) + command.fragmentTextureCount;
        // This test comes after the cursor updates on purpose, so skipping a command keeps the
        // following ones aligned.
        if (mesh == nullptr || ranges == nullptr || mesh->declaration == nullptr)
            continue;
        // At most four streams of a mesh are used, whatever count it states.
        const int streamCount = static_cast<int>(std::min<uint32_t>(mesh->streamCount, 4));
        metal::PipeKey key;
        if (!ApplyPipelineAndState(mesh->declaration, mesh->streams, streamCount, false, &key))
            continue;
        bool bound = false;
        // Block 2 moves to this command's own slot in the scratch copies, so it is bound again for
        // each command that gets this far.
        if (perDrawSize > 0)
            bound = BindBatchBlock(batch.perDrawMask, 2, perDrawSize, perDraw, static_cast<uint32_t>(perDraw.offset + i * slot));
        if (materialChanged)
        {
            BufferMetal* material = command.material != nullptr ? AsMetalBuffer(command.material) : nullptr;
            if (material != nullptr && material->Storage().buffer)
            {
                material->StampSlice();
                const MetalBufferStorage& storage = material->Storage();
                // The call stands on the left of the || so that it runs even when the per-draw
                // block was already bound; the other way round, short-circuiting would skip the
                // material.
                bound = BindBatchBlock(batch.materialMask, 3, static_cast<uint32_t>(material->GetDesc().size), storage,
                                       storage.offset + material->CounterHeaderSize()) ||
                        bound;
            }
            if (materialTextures != nullptr)
            {
                if (command.vertexTextureCount != 0)
                    SetTextures(kVertexStage, command.vertexTextureCount, materialTextures);
                if (command.fragmentTextureCount != 0)
                    SetTextures(kFragmentStage, command.fragmentTextureCount, materialTextures + command.vertexTextureCount);
            }
        }
        // The constant buffers are bound once after both blocks have been updated, and not at all
        // when neither changed. DrawSubMeshes then flushes them.
        if (bound)
            BindConstantBuffers();
        BufferMetal* indices = mesh->indexBuffer != nullptr ? AsMetalBuffer(mesh->indexBuffer) : nullptr;
        const uint32_t indexSize = indices != nullptr && indices->GetDesc().stride == 4 ? 4 : 2;
        DrawSubMeshes(key, mesh->indexBuffer, indexSize, mesh->streams, streamCount, ranges, command.subMeshCount, 0);
    }
    // The command array stays the caller's: a display list hands the same
    // record to the device at each of its replays.
    SetStereoBuiltins();
}

// Returns the bytes of tessellation factors for one patch. Each factor takes 2 bytes, so 6 factors
// make 12 and 4 make 8; a patch type other than 2 is sized as a triangle.
uint32_t GetMetalTessellationFactorSize(uint64_t patchType)
{
    // Half-precision factors: quads 4 edge + 2 inside, triangles 3 + 1.
    return patchType == 2 ? 12u : 8u;
}

// Draws ranges through a tessellating vertex program in two passes: a compute kernel writes
// control points, patch data and factors to scratch buffers, then the render encoder draws the
// patches from them. Instances are unrolled, so the buffers hold patches times instances entries.
void GfxDeviceMetal::DrawTessellated(const metal::PipeKey& key, GfxBuffer* indexBuffer, uint32_t indexSize, const VertexStreamSource* streams,
                                     int streamCount, const DrawBuffersRange* ranges, int rangeCount, uint32_t instanceShift)
{
    const MetalGpuProgramServices& services = GetMetalGpuProgramServices();
    MetalTessellationInfo info;
    // A positive control point count is required because it divides the element count below.
    if (services.tessellationInfo == nullptr || !services.tessellationInfo(VertexProgram(), &info) || info.controlPointsPerPatch <= 0)
        return;
    // Rounds up to the next multiple of 64: 100 becomes 128, and 128 stays as it is.
    const auto round64 = [](uint64_t size) { return static_cast<uint32_t>((size + 63) & ~uint64_t(63)); };
    BufferMetal* indices = indexBuffer != nullptr ? AsMetalBuffer(indexBuffer) : nullptr;
    if (indices != nullptr && !indices->Storage().buffer)
        indices = nullptr;
    // (1) The patch kernel's pipeline.
    mtl::ComputePipelineState* pipeline = nullptr;
    if (info.patchKernel != nullptr)
    {
        ComputePipelineKey computeKey;
        // Clearing the whole key also zeroes its padding, so two keys built from the same values
        // are equal byte for byte.
        std::memset(&computeKey, 0, sizeof(computeKey));
        computeKey.kernel = info.patchKernel;
        computeKey.vertexProgram = VertexProgram();
        computeKey.vertexDeclaration = key.vertexDeclaration;
        // The index type is part of the kernel's pipeline: 0 for no indices, otherwise the index
        // size in bytes.
        computeKey.indexType = indices == nullptr ? 0 : indexSize == 4 ? 4 : 2;
        computeKey.firstBufferIndex = key.firstVertexBufferIndex;
        std::memcpy(computeKey.streamStrides, key.streamStrides, sizeof(computeKey.streamStrides));
        pipeline = GetComputePipelineState(computeKey);
    }
    // The kernel's outputs start at the program's own buffer base if it names one, otherwise at
    // the first vertex buffer index.
    const uint32_t base = info.bufferBase != 0 ? info.bufferBase : key.firstVertexBufferIndex;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        SetDrawCallInfo(range.baseInstance, range.instanceCount);
        const uint32_t instances = (range.instanceCount != 0 ? range.instanceCount : 1) << instanceShift;
        const uint32_t elements = indices != nullptr ? static_cast<uint32_t>(std::max(range.indexCount, 0))
                                                     : static_cast<uint32_t>(std::max(range.vertexCount - range.firstVertex, 0));
        // Elements that do not fill a patch are dropped: 10 elements with 3 control points make 3
        // patches. A range without a full patch is skipped.
        const uint32_t patches = elements / static_cast<uint32_t>(info.controlPointsPerPatch);
        if (patches == 0)
            continue;
        // For 10 patches and 2 instances the total is 20. With 3 control points of 32 bytes that
        // takes 1920 bytes, and triangle factors take 160, rounded up to 192.
        const uint64_t total = static_cast<uint64_t>(patches) * instances;
        // (2) Outputs from the heap scratch (the general one when the heap
        // has none).
        auto take = [this](uint32_t size, MetalBufferStorage& storage)
        {
            if (HeapScratch() != nullptr && HeapScratch()->Allocate(size, &storage, 64) != nullptr)
                return true;
            return GeneralScratch()->Allocate(size, &storage, 64) != nullptr;
        };
        MetalBufferStorage controlPoints, patchData, factors;
        // An output with a stride of zero is not produced by the program. Its storage stays empty,
        // and the later steps test the buffer before binding it. A failed allocation skips just
        // this range.
        if (info.controlPointStride != 0 &&
            !take(round64(total * static_cast<uint64_t>(info.controlPointsPerPatch) * info.controlPointStride), controlPoints))
            continue;
        if (info.patchStride != 0 && !take(round64(total * info.patchStride), patchData))
            continue;
        uint32_t factorSize = 0;
        if (info.factorStepFunction != 0)
        {
            // What the kernel writes per patch: 12 bytes for quads, 8 for
            // triangles.
            factorSize = round64(total * GetMetalTessellationFactorSize(info.patchType));
            if (!take(factorSize, factors))
                continue;
        }
        else
        {
            factorSize = 64;
            // With a step function of 0 one set of factors serves the whole draw. It comes from
            // the general scratch directly because the CPU fills it in.
            uint8_t* constant = GeneralScratch()->Allocate(64, &factors, 64);
            if (constant == nullptr)
                continue;
            // Private storage cannot be written by the CPU, so the factors are filled in only for
            // other storage modes.
            if (factors.storageMode != mtl::StorageMode::Private)
            {
                // This is 1.0 as a half-precision number, written to all 6 factors of a quad or
                // all 4 of a triangle.
                const uint16_t one = 0x3C00;
                const int count = info.patchType == 2 ? 6 : 4;
                for (int f = 0; f < count; ++f)
                    std::memcpy(constant + 2 * f, &one, 2);
            }
        }
        // (3) The kernel writes the factors and outputs.
        if (pipeline != nullptr)
        {
            if (mtl::ComputeCommandEncoder* compute = m_Context.GetComputeEncoder())
            {
                compute->setComputePipelineState(pipeline);
                // The kernel runs in place of the vertex stage, so that stage's constant buffers
                // are bound for it. The lambda ignores the stage it is given and binds to stage 0.
                m_ConstantBuffers->BindConstantBuffersForCompute(
                    kVertexStage, [](void* device, int, int slot, mtl::Buffer* buffer, uint64_t offset)
                    { static_cast<GfxDeviceMetal*>(device)->BindBuffer(0, slot, buffer, offset, false); },
                    this);
                // Slots are handed out in order, and an absent output takes none, so this sequence
                // must match the kernel's. With a base of 10 and no patch data, the control points
                // get 10, the factors 11, the patch info 12 and the indices 13.
                uint32_t slot = base;
                if (controlPoints.buffer)
                    BindBuffer(0, static_cast<int>(slot++), controlPoints.buffer.get(), controlPoints.offset, false);
                if (patchData.buffer)
                    BindBuffer(0, static_cast<int>(slot++), patchData.buffer.get(), patchData.offset, false);
                BindBuffer(0, static_cast<int>(slot++), factors.buffer.get(), factors.offset, false);
                MetalBufferStorage patchInfo;
                if (uint8_t* infoBytes = GeneralScratch()->Allocate(64, &patchInfo, 64))
                {
                    const uint32_t count = patches;
                    const uint16_t points = static_cast<uint16_t>(info.controlPointsPerPatch);
                    // The layout is a 32-bit patch count followed directly by a 16-bit control
                    // point count.
                    std::memcpy(infoBytes, &count, 4);
                    std::memcpy(infoBytes + 4, &points, 2);
                    BindBuffer(0, static_cast<int>(slot++), patchInfo.buffer.get(), patchInfo.offset, false);
                }
                if (indices != nullptr)
                {
                    indices->StampSlice();
                    BindBuffer(0, static_cast<int>(slot++), indices->Storage().buffer.get(), indices->Storage().offset, false);
                }
                for (int s = 0; s < streamCount; ++s)
                {
                    BufferMetal* stream = streams[s].buffer != nullptr ? AsMetalBuffer(streams[s].buffer) : nullptr;
                    if (stream == nullptr || !stream->Storage().buffer)
                        continue;
                    stream->StampSlice();
                    BindBuffer(0, key.firstVertexBufferIndex + s, stream->Storage().buffer.get(),
                               stream->Storage().offset + stream->CounterHeaderSize(), false);
                }
                FlushBufferBindings(0, 0);
                const uint32_t perGroup = static_cast<uint32_t>(info.patchesPerThreadGroup > 0 ? info.patchesPerThreadGroup : 32);
                // The kernel fetches its control points over every patch's
                // points of every instance (docs/decisions/runtime-gfxdevice-metal.md#the-patch-kernels-stage-input-region).
                compute->setStageInRegion({{0, 0, 0}, {patches * static_cast<uint32_t>(info.controlPointsPerPatch), instances, 1}});
                // The group count is rounded up so that a partial group still runs: 100 patches in
                // groups of 32 need (100 + 31) / 32 = 4 groups. The second dimension has one row
                // per instance.
                compute->dispatchThreadgroups({(patches + perGroup - 1) / perGroup, instances, 1}, {perGroup, 1, 1});
            }
        }
        // (4) The patches drawn on the render encoder.
        mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder();
        // The encoder is fetched after the kernel has been encoded, because a Metal command buffer
        // has one open encoder at a time. The bindings below then go to the render side.
        if (encoder == nullptr)
            return;
        if (controlPoints.buffer)
            BindBuffer(kVertexStage, key.firstVertexBufferIndex, controlPoints.buffer.get(), controlPoints.offset, false);
        if (patchData.buffer)
            BindBuffer(kVertexStage, key.firstVertexBufferIndex + 1, patchData.buffer.get(), patchData.offset, false);
        const bool perInstance = info.factorStepFunction == 2 || info.factorStepFunction == 3;
        // The instance stride matters only for the per-instance step functions, 2 and 3; for the
        // others it is 0.
        encoder->setTessellationFactorBuffer(factors.buffer.get(), factors.offset, perInstance ? factorSize : 0);
        FlushBufferBindings(0, kFragmentStage);
        encoder->setTessellationFactorScale(1.0f);
        // The instances were unrolled into patches, so one instance of all the patches is drawn:
        // 10 patches for 2 instances become 20 patches.
        encoder->drawPatches(static_cast<uint32_t>(info.controlPointsPerPatch), 0, static_cast<uint32_t>(total), nullptr, 0, 1, 0);
        CountDraw(range.topology, elements, elements, instances, i == 0);
    }
}

// Clears by drawing a quad over the viewport: it saves the current state, binds the clear programs
// and states, draws, and puts everything back. Bits 1, 2 and 4 of clearFlags select colour, depth
// and stencil, so 3 clears the first two. False means that the programs could not be had and
// nothing was drawn.
bool GfxDeviceMetal::ClearWithDraw(uint32_t clearFlags, const ColorRGBAf& color, float depth)
{
    const MetalGpuProgramServices& services = GetMetalGpuProgramServices();
    if (m_ClearPrograms[0] == nullptr)
    {
        // Failure is remembered, so later calls return at once instead of trying to build the
        // programs again.
        if (m_ClearProgramsFailed || services.makeClearPrograms == nullptr)
            return false;
        if (!services.makeClearPrograms(&m_ClearPrograms[0], &m_ClearPrograms[1], &m_ClearParameters[0], &m_ClearParameters[1]))
        {
            m_ClearProgramsFailed = true;
            // Both pointers are reset because a null first entry is what marks the programs as not
            // yet made.
            m_ClearPrograms[0] = m_ClearPrograms[1] = nullptr;
            return false;
        }
    }
    // (1) What the clear replaces.
    const DeviceBlendState* blend = CurrentBlendState();
    const DeviceRasterState* raster = CurrentRasterState();
    const DeviceDepthState* depthState = CurrentDepthState();
    const DeviceStencilState* stencilState = CurrentStencilState();
    const int32_t stencilReference = CurrentStencilReference();
    // The snapshot must be taken before the clear programs are bound, since SetShadersThreadable
    // resets the constant buffer records.
    const MetalConstantBufferState::Snapshot snapshot = m_ConstantBuffers->SnapshotBlocks();
    // The arrays are indexed by stage, so the vertex entry is at 1 and the fragment entry at 2.
    GpuProgram* programs[6] = {nullptr, VertexProgram(), FragmentProgram(), nullptr, nullptr, nullptr};
    GpuProgramParameters* parameters[6] = {nullptr, m_StageParameters[kVertexStage], m_StageParameters[kFragmentStage], nullptr, nullptr, nullptr};
    // (3) The clear programs.
    GpuProgram* clearPrograms[6] = {nullptr, m_ClearPrograms[0], m_ClearPrograms[1], nullptr, nullptr, nullptr};
    GpuProgramParameters* clearParameters[6] = {nullptr, m_ClearParameters[0], m_ClearParameters[1], nullptr, nullptr, nullptr};
    SetShadersThreadable(clearPrograms, clearParameters, nullptr);
    // (4) States: colour written only when cleared, depth always passing and
    // written only when cleared, stencil set to zero when cleared.
    GfxBlendState blendDescription = {};
    for (GfxBlendTargetState& target : blendDescription.renderTargets)
    {
        target.writeMask = (clearFlags & 1) != 0 ? 15 : 0;
        target.srcBlend = target.srcBlendAlpha = 1;
        target.dstBlend = target.dstBlendAlpha = 0;
    }
    GfxDepthState depthDescription = {};
    depthDescription.depthWrite = (clearFlags & 2) != 0 ? 1 : 0;
    depthDescription.depthFunc = 8;
    GfxStencilState stencilDescription = {};
    // The enable flag and the pass operation both depend on this, so without the stencil bit the
    // draw leaves the stencil alone.
    const bool clearStencil = (clearFlags & 4) != 0;
    stencilDescription.stencilEnable = clearStencil ? 1 : 0;
    stencilDescription.readMask = stencilDescription.writeMask = 255;
    stencilDescription.stencilFuncFront = stencilDescription.stencilFuncBack = 8;
    stencilDescription.stencilPassOpFront = stencilDescription.stencilPassOpBack = clearStencil ? 1 : 0;
    GfxRasterState rasterDescription = {};
    rasterDescription.depthClip = 1;
    SetBlendState(CreateBlendState(blendDescription));
    SetDepthState(CreateDepthState(depthDescription));
    SetStencilState(CreateStencilState(stencilDescription), 0);
    SetRasterState(CreateRasterState(rasterDescription));
    const bool wireframe = GetWireframe();
    // Wireframe has to be off, or the quad would be drawn as outlines and leave its inside
    // uncleared.
    SetWireframe(false);
    // (5) A full-screen quad at the far end of an orthographic projection.
    const Matrix4x4f world = GetWorldMatrix();
    // The matrices are held as copies, because the setters below replace the device's own.
    const Matrix4x4f view = GetViewMatrix();
    const Matrix4x4f projection = GetProjectionMatrix();
    Matrix4x4f ortho;
    // With x and y running from 0 to 1, the quad's corners at 0 and 1 land exactly on the
    // viewport's edges. The far distance of 100 matches the vertices' z of -100, since the view
    // looks down the negative z axis.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    SetWorldMatrix(Matrix4x4f::identity);
    SetProjectionMatrix(ortho);
    SetViewMatrix(Matrix4x4f::identity);
    (void)depth;
    ImmediateBegin(2, 9);
    ImmediateColor(color.r, color.g, color.b, color.a);
    ImmediateVertex(0.0f, 0.0f, -100.0f);
    ImmediateVertex(0.0f, 1.0f, -100.0f);
    ImmediateVertex(1.0f, 1.0f, -100.0f);
    ImmediateVertex(1.0f, 0.0f, -100.0f);
    ImmediateEnd();
    // (6) Everything back.
    SetWireframe(wireframe);
    // No values are passed, so the old programs come back without their constants. Those are
    // restored from the snapshot next, which must come second because this call resets the
    // records.
    SetShadersThreadable(programs, parameters, nullptr);
    m_ConstantBuffers->RestoreBlocks(snapshot);
    SetBlendState(blend);
    SetDepthState(depthState);
    SetStencilState(stencilState, stencilReference);
    SetRasterState(raster);
    SetProjectionMatrix(projection);
    SetViewMatrix(view);
    SetWorldMatrix(world);
    return true;
}
