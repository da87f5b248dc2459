// The Metal device's program binding, shader values, built-in per-draw
// matrices and draws.
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"

namespace
{
constexpr int kVertexStage = 1;
constexpr int kFragmentStage = 2;

BufferMetal* AsMetalBuffer(GfxBuffer* buffer)
{
    return static_cast<BufferMetal*>(buffer);
}
} // namespace

mtl::PrimitiveType GetMetalPrimitiveType(int topology)
{
    static const mtl::PrimitiveType kTypes[6] = {mtl::PrimitiveType::Triangle, mtl::PrimitiveType::TriangleStrip,
                                                 mtl::PrimitiveType::Triangle, mtl::PrimitiveType::Line,
                                                 mtl::PrimitiveType::LineStrip, mtl::PrimitiveType::Point};
    return topology >= 0 && topology < 6 ? kTypes[topology] : mtl::PrimitiveType::Triangle;
}

uint32_t GetMetalPrimitiveCount(int topology, uint32_t count)
{
    switch (topology)
    {
    case 0:
        return count / 3;
    case 1:
        return count < 2 ? 0 : count - 2;
    case 2:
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

void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const* programs, GpuProgramParameters* const* parameters, const uint8_t* const* values)
{
    EnsureRenderEncoding();
    m_ConstantBuffers->ResetRecords();
    const MetalGpuProgramServices& services = GetMetalGpuProgramServices();
    GpuProgram* vertex = programs != nullptr ? programs[kVertexStage] : nullptr;
    GpuProgram* fragment = programs != nullptr ? programs[kFragmentStage] : nullptr;
    GpuProgramParameters* vertexParameters = parameters != nullptr ? parameters[kVertexStage] : nullptr;
    GpuProgramParameters* fragmentParameters = parameters != nullptr ? parameters[kFragmentStage] : nullptr;
    m_StageParameters[kVertexStage] = vertexParameters;
    m_StageParameters[kFragmentStage] = fragmentParameters;
    const uint16_t firstVertexBuffer =
        vertexParameters != nullptr && services.firstVertexBufferIndex != nullptr ? services.firstVertexBufferIndex(vertexParameters) : 0;
    const bool tessellated = vertex != nullptr && services.isTessellated != nullptr && services.isTessellated(vertex);
    SetBoundPrograms(vertex, fragment, firstVertexBuffer, tessellated);
    for (int stage = kVertexStage; stage <= kFragmentStage; ++stage)
    {
        GpuProgram* program = stage == kVertexStage ? vertex : fragment;
        GpuProgramParameters* stageParameters = m_StageParameters[stage];
        if (program == nullptr || stageParameters == nullptr)
            continue;
        if (services.registerConstantBuffers != nullptr)
            services.registerConstantBuffers(*this, stageParameters, stage);
        const uint8_t* stageValues = values != nullptr ? values[stage] : nullptr;
        if (stageValues != nullptr && services.applyValues != nullptr)
            services.applyValues(*this, program, stageParameters, stageValues);
    }
    // The built-in matrices: which stages use each, where, in which record.
    for (BuiltinMatrixBinding& binding : m_BuiltinMatrices)
        binding = BuiltinMatrixBinding();
    if (services.builtinMatrix == nullptr)
        return;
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
            binding.stageMask |= static_cast<uint8_t>(1u << stage);
            binding.offset[stage] = static_cast<uint32_t>(offset);
            binding.record[stage] = record;
        }
    }
}

void GfxDeviceMetal::ApplyShaderProperties(const ShaderPropertySheet* properties)
{
    const MetalGpuProgramServices& services = GetMetalGpuProgramServices();
    if (properties == nullptr || services.applyProperties == nullptr)
        return;
    EnsureRenderEncoding();
    GpuProgram* programs[3] = {nullptr, VertexProgram(), FragmentProgram()};
    for (int stage = kVertexStage; stage <= kFragmentStage; ++stage)
        if (programs[stage] != nullptr && m_StageParameters[stage] != nullptr)
            services.applyProperties(*this, programs[stage], m_StageParameters[stage], properties);
}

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

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (program != nullptr && (program == VertexProgram() || program == FragmentProgram()))
    {
        GpuProgram* vertex = program == VertexProgram() ? nullptr : VertexProgram();
        GpuProgram* fragment = program == FragmentProgram() ? nullptr : FragmentProgram();
        if (vertex == nullptr)
            m_StageParameters[kVertexStage] = nullptr;
        if (fragment == nullptr)
            m_StageParameters[kFragmentStage] = nullptr;
        SetBoundPrograms(vertex, fragment, FirstVertexBufferIndex(), vertex != nullptr && TessellatedPrograms());
    }
    GfxDeviceMetalBase::DestroyGpuProgram(program);
}

void GfxDeviceMetal::UpdateConstantBuffer(ConstantBufferHandle buffer, const void* data, uint64_t size)
{
    if (data == nullptr)
        return;
    const int record = m_ConstantBuffers->FindConstantBuffer(reinterpret_cast<uint64_t>(buffer));
    if (record >= 0)
        m_ConstantBuffers->WriteConstants(record, 0, data, static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)));
}

void GfxDeviceMetal::SetConstantBuffers(const ConstantBufferHandle* buffers, const uint64_t* bindings, int count, uint32_t)
{
    if (buffers == nullptr || bindings == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        m_ConstantBuffers->SetConstantBufferSize(reinterpret_cast<uint64_t>(buffers[i]), static_cast<uint32_t>(bindings[i] >> 32));
}

void GfxDeviceMetal::WriteBuiltinMatrix(int slot, const Matrix4x4f& matrix)
{
    const BuiltinMatrixBinding& binding = m_BuiltinMatrices[slot];
    for (int stage = kVertexStage; stage <= kFragmentStage; ++stage)
        if ((binding.stageMask & (1u << stage)) != 0)
            m_ConstantBuffers->WriteConstants(binding.record[stage], binding.offset[stage], matrix.GetPtr(), sizeof(Matrix4x4f));
}

void GfxDeviceMetal::SetBuiltinPerDrawConstants()
{
    if (m_WorldViewMatrixStale)
    {
        m_WorldViewMatrix = m_BuiltinValues.GetMatrix(kShaderMatView) * m_WorldMatrix;
        m_WorldViewMatrixStale = false;
    }
    EnsureRenderEncoding();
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
        WriteBuiltinMatrix(5, m_BuiltinValues.GetMatrix(kShaderMatViewProjection));
        m_MatrixChangeBits = 0;
    }
    // Random-write targets of the fragment stage.
    for (int index = 0; index <= HighestRandomWriteTarget(); ++index)
    {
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
    BindConstantBuffers();
    FlushBufferBindings(kVertexStage, kFragmentStage);
}

void GfxDeviceMetal::BindRandomWriteBuffer(ComputeBufferID id, int slot, int stage)
{
    BufferMetal* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || !buffer->Storage().buffer || (stage != kVertexStage && stage != kFragmentStage))
        return;
    buffer->StampSlice();
    BindBuffer(stage, slot, buffer->Storage().buffer.get(), buffer->Storage().offset, false);
    mtl::CommandBuffer* current = m_Context.MainCommandBuffer();
    buffer->SetLastGpuWrite(current);
    if (buffer->CounterHeaderSize() != 0)
        buffer->SetLastCounterUse(current);
}

void GfxDeviceMetal::SetDrawCallInfo(uint32_t baseInstance, uint32_t instanceCount)
{
    const int record = m_ConstantBuffers->DrawCallInfoRecord();
    if (record < 0)
        return;
    const uint32_t info[4] = {baseInstance, instanceCount != 0 ? instanceCount : 1, 0, 0};
    m_ConstantBuffers->WriteConstants(record, 0, info, sizeof(info));
    BindConstantBuffers();
}

void GfxDeviceMetal::CountDraw(int topology, uint32_t count, uint32_t vertices, uint32_t instances, bool newBatch)
{
    ++m_Stats.draw.drawCalls;
    m_Stats.draw.primitives += static_cast<int64_t>(instances) * GetMetalPrimitiveCount(topology, count);
    m_Stats.draw.vertices += static_cast<int64_t>(instances) * vertices;
    if (newBatch)
        ++m_Stats.draw.batches;
}

void GfxDeviceMetal::DrawSubMeshes(const metal::PipeKey& key, GfxBuffer* indexBuffer, uint32_t indexSize, const VertexStreamSource* streams,
                                   int streamCount, const DrawBuffersRange* ranges, int rangeCount, uint32_t instanceShift)
{
    mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder();
    if (encoder == nullptr)
        return;
    BufferMetal* indices = indexBuffer != nullptr ? AsMetalBuffer(indexBuffer) : nullptr;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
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
            const uint64_t offset = stream->CounterHeaderSize() + static_cast<uint64_t>(std::max(range.baseVertex, 0)) * streams[s].stride +
                                    stream->Storage().offset;
            BindBuffer(kVertexStage, key.firstVertexBufferIndex + s, stream->Storage().buffer.get(), offset, false);
        }
        // Every stream must have its buffer: a draw missing one is skipped.
        if (!streamsBound)
            continue;
        FlushBufferBindings(kVertexStage, kFragmentStage);
        const uint32_t instances = (range.instanceCount != 0 ? range.instanceCount : 1) << instanceShift;
        const mtl::PrimitiveType type = GetMetalPrimitiveType(range.topology);
        if (indices != nullptr && indices->Storage().buffer)
        {
            indices->StampSlice();
            const uint64_t offset = indices->CounterHeaderSize() + static_cast<uint64_t>(std::max(range.firstIndexByte, 0)) +
                                    indices->Storage().offset;
            encoder->drawIndexedPrimitives(type, static_cast<uint32_t>(range.indexCount), indexSize == 4 ? mtl::IndexType::UInt32 : mtl::IndexType::UInt16,
                                           indices->Storage().buffer.get(), offset, instances);
            CountDraw(range.topology, static_cast<uint32_t>(range.indexCount), static_cast<uint32_t>(range.vertexCount), instances, i == 0);
        }
        else
        {
            encoder->drawPrimitives(type, static_cast<uint32_t>(range.firstVertex), static_cast<uint32_t>(range.vertexCount), instances);
            CountDraw(range.topology, static_cast<uint32_t>(range.vertexCount), static_cast<uint32_t>(range.vertexCount), instances, i == 0);
        }
    }
}

void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexStride, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* vertexDecl)
{
    if (vertexDecl == nullptr || ranges == nullptr || rangeCount <= 0)
        return;
    metal::PipeKey key;
    if (!ApplyPipelineAndState(vertexDecl, streams, streamCount, true, &key))
        return;
    // Single-pass stereo draws the sub-meshes once per eye through the
    // stereo state; without it they are drawn once.
    DrawSubMeshes(key, indexBuffer, indexStride, streams, streamCount, ranges, rangeCount, GetSinglePassStereo() == 2 ? 1 : 0);
}

void GfxDeviceMetal::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    if (!ApplyPipelineAndState(nullptr, nullptr, 0, true))
        return;
    mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder();
    if (encoder == nullptr)
        return;
    const uint32_t instances = static_cast<uint32_t>(instanceCount > 0 ? instanceCount : 1) * (GetSinglePassStereo() == 2 ? 2u : 1u);
    const uint32_t vertices = static_cast<uint32_t>(std::max(vertexCount, 0));
    encoder->drawPrimitives(GetMetalPrimitiveType(topology), 0, vertices, instances);
    CountDraw(topology, vertices, vertices, instances, true);
}

void GfxDeviceMetal::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex)
{
    BufferMetal* indices = indexBuffer != nullptr ? AsMetalBuffer(indexBuffer) : nullptr;
    if (indices == nullptr || !indices->Storage().buffer)
        return;
    if (!ApplyPipelineAndState(nullptr, nullptr, 0, true))
        return;
    mtl::RenderCommandEncoder* encoder = m_Context.RenderEncoder();
    if (encoder == nullptr)
        return;
    const uint32_t indexSize = indices->GetDesc().stride == 4 ? 4 : 2;
    const uint32_t instances = static_cast<uint32_t>(instanceCount > 0 ? instanceCount : 1) * (GetSinglePassStereo() == 2 ? 2u : 1u);
    const uint32_t count = static_cast<uint32_t>(std::max(indexCount, 0));
    indices->StampSlice();
    encoder->drawIndexedPrimitives(GetMetalPrimitiveType(topology), count, indexSize == 4 ? mtl::IndexType::UInt32 : mtl::IndexType::UInt16,
                                   indices->Storage().buffer.get(),
                                   indices->Storage().offset + static_cast<uint64_t>(indexSize) * static_cast<uint32_t>(std::max(firstIndex, 0)),
                                   instances);
    CountDraw(topology, count, count, instances, true);
}
