#include <algorithm>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"

namespace
{
constexpr int kMeshHullShaderStage = 4;
constexpr int kMeshDomainShaderStage = 5;

VertexChannelsInfo MakeExtraStreamChannels()
{
    VertexChannelsInfo channels{};
    channels.channels[kVertexChannelTexCoord4] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    return channels;
}

const StaticVertexFormatHandle* const s_ExtraStreamVertexFormat = DeclareStaticVertexFormatFromChannels(MakeExtraStreamChannels());

void AppendMeshStreams(MeshVertexStreams& out, const MeshBuffers& buffers, uint32_t& appended)
{
    appended = 0;
    for (const MeshBuffers::Stream& stream : buffers.m_VertexStreams)
    {
        if (stream.buffer == nullptr || out.streamCount >= kMaxVertexStreams)
            return;
        out.streams[out.streamCount++] = VertexStreamSource{stream.buffer, stream.stride};
        ++appended;
    }
}

SubMeshDrawRange MakeSubMeshDrawRange(const SubMesh& subMesh, bool quadsAllowed)
{
    SubMeshDrawRange range{};
    range.topology = subMesh.topology;
    range.firstIndexByte = static_cast<int32_t>(subMesh.firstByte);
    range.indexCount = static_cast<int32_t>(subMesh.indexCount);
    range.baseVertex = static_cast<int32_t>(subMesh.baseVertex);
    range.firstVertex = static_cast<int32_t>(subMesh.firstVertex);
    range.vertexCount = static_cast<int32_t>(subMesh.vertexCount);
    const bool quadsAsTriangles = subMesh.topology == kPrimitiveQuads && !quadsAllowed;
    const bool stripAsTriangles = subMesh.topology == kPrimitiveTriangleStrip && quadsAllowed;
    if (quadsAsTriangles || stripAsTriangles)
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = static_cast<int32_t>(subMesh.triangulatedFirstByte);
        range.indexCount = static_cast<int32_t>(subMesh.triangulatedIndexCount);
    }
    return range;
}

// The size of one skin element by bones per vertex, and the slot of
// m_SkinBuffers it lives in (four bones first); 0 for another count.
uint32_t GetMeshSkinElementSize(int bonesPerVertex, int& slot)
{
    switch (bonesPerVertex)
    {
    case 4: slot = 0; return sizeof(BoneWeights4);
    case 2: slot = 1; return sizeof(BoneWeights2);
    case 1: slot = 2; return sizeof(int32_t);
    default: slot = -1; return 0;
    }
}
} // namespace

const MeshVertexFormat* GetExtraStreamVertexFormat()
{
    if (s_ExtraStreamVertexFormat == nullptr)
        return nullptr;
    if (const MeshVertexFormat* format = s_ExtraStreamVertexFormat->GetFormat())
        return format;
    // Before graphics start resolved the static formats.
    return GetMeshVertexFormatManager().GetMeshVertexFormat(s_ExtraStreamVertexFormat->channels);
}

bool FillMeshVertexStreams(MeshVertexStreams& out, const SharedMeshData& data, const SharedMeshData* additionalData,
                           const MeshBuffers& buffers, const MeshBuffers* additionalBuffers, uint32_t requiredChannels,
                           GfxBuffer* extraStream, uint32_t flags)
{
    MeshVertexFormat* format = buffers.m_VertexFormat;
    const uint32_t vertexCount = data.m_VertexData.GetVertexCount();
    if (format == nullptr || vertexCount == 0)
    {
        out = MeshVertexStreams();
        return false;
    }
    if (flags == 0)
    {
        out.indexBuffer = buffers.m_IndexBuffer;
        out.streamCount = 0;
    }
    uint32_t appended = 0;
    AppendMeshStreams(out, buffers, appended);

    uint32_t availableChannels = format->GetChannelMask();
    const MeshVertexFormat* secondary = nullptr;
    if (additionalBuffers != nullptr && additionalData != nullptr)
    {
        out.streamCount = static_cast<uint32_t>(format->GetStreamCount(requiredChannels));
        if (out.streamCount <= 3)
        {
            AppendMeshStreams(out, *additionalBuffers, appended);
            if (appended != 0 && additionalBuffers->m_VertexFormat != nullptr)
            {
                availableChannels |= additionalBuffers->m_VertexFormat->GetChannelMask();
                secondary = additionalBuffers->m_VertexFormat;
            }
        }
    }
    if (extraStream != nullptr)
    {
        out.streamCount = static_cast<uint32_t>(format->GetStreamCount(requiredChannels));
        if (out.streamCount <= 3)
        {
            out.streams[out.streamCount] = VertexStreamSource{extraStream, out.streams[0].stride};
            ++out.streamCount;
            requiredChannels |= 1u << kVertexChannelTexCoord4;
            availableChannels |= 1u << kVertexChannelTexCoord4;
            secondary = GetExtraStreamVertexFormat();
        }
    }

    if (!(flags & kMeshStreamsNoDeclaration) && HasGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        // Four streams leave no room for a default one; the declaration then
        // leaves the missing channels out as well.
        if (out.streamCount < kMaxVertexStreams)
            AddDefaultVertexStream(device, out.streams, out.streamCount, vertexCount, requiredChannels, availableChannels);
        out.vertexDecl = format->GetVertexDeclaration(device, requiredChannels, secondary);
    }
    return out.indexBuffer != nullptr || out.streamCount != 0;
}

void MeshDrawData::Release()
{
    if (sharedData != nullptr)
        sharedData->Release();
    if (additionalSharedData != nullptr)
        additionalSharedData->Release();
    if (buffers != nullptr)
        buffers->Release();
    if (additionalBuffers != nullptr)
        additionalBuffers->Release();
    *this = MeshDrawData();
}

bool MeshDrawData::SetupVertexStreams(MeshVertexStreams& out, uint32_t requiredChannels, uint32_t flags, bool useExtraStream) const
{
    if (sharedData == nullptr || buffers == nullptr)
    {
        out = MeshVertexStreams();
        return false;
    }
    const bool filled = FillMeshVertexStreams(out, *sharedData, additionalSharedData, *buffers, additionalBuffers, requiredChannels,
                                              useExtraStream ? extraStream : nullptr, flags);
    if (stream0Replacement != nullptr)
    {
        out.streams[0].buffer = stream0Replacement;
        out.streamCount = std::max(out.streamCount, 1u);
    }
    return filled;
}

bool Mesh::SetupVertexStreams(MeshVertexStreams& out, uint32_t requiredChannels, Mesh* additionalMesh, uint32_t flags)
{
    if ((m_IsReadable || m_KeepVertices) && m_DirtyFlags != 0)
        UploadMeshData();
    const SharedMeshData* additionalData = additionalMesh != nullptr ? additionalMesh->m_SharedMeshData : nullptr;
    const MeshBuffers* additionalBuffers = additionalMesh != nullptr ? additionalMesh->m_MeshBuffers : nullptr;
    return FillMeshVertexStreams(out, *m_SharedMeshData, additionalData, *m_MeshBuffers, additionalBuffers, requiredChannels, nullptr, flags);
}

void Mesh::AcquireDrawData(MeshDrawData& out, Mesh& mesh, Mesh* additionalMesh, GfxBuffer* stream0Replacement, GfxBuffer* extraStream)
{
    out.sharedData = mesh.AcquireSharedMeshData();
    out.buffers = mesh.m_MeshBuffers;
    out.buffers->AddRef();
    out.additionalSharedData = nullptr;
    out.additionalBuffers = nullptr;
    if (additionalMesh != nullptr)
    {
        out.additionalSharedData = additionalMesh->AcquireSharedMeshData();
        out.additionalBuffers = additionalMesh->m_MeshBuffers;
        out.additionalBuffers->AddRef();
    }
    out.stream0Replacement = stream0Replacement;
    out.extraStream = extraStream;
}

bool Mesh::PrepareSubMeshDraw(MeshVertexStreams& outStreams, DrawBuffersRange& outRange, GfxDevice& device, const MeshDrawData& data,
                              uint32_t requiredChannels, uint32_t subMesh, uint32_t flags)
{
    if (!data.SetupVertexStreams(outStreams, requiredChannels, flags, false))
        return false;
    const dynamic_array<SubMesh>& subMeshes = data.sharedData->m_SubMeshes;
    if (subMeshes.empty())
        return false;
    subMesh = std::min<uint32_t>(subMesh, static_cast<uint32_t>(subMeshes.size() - 1));
    const bool quadsAllowed = device.IsShaderStageActive(kMeshHullShaderStage) || device.IsShaderStageActive(kMeshDomainShaderStage);
    outRange = MakeSubMeshDrawRange(subMeshes[subMesh], quadsAllowed);
    return true;
}

DrawBuffersRange Mesh::GetSubMeshDrawRange(uint32_t subMesh, bool quadsAllowed) const
{
    const dynamic_array<SubMesh>& subMeshes = m_SharedMeshData->m_SubMeshes;
    if (subMeshes.empty())
        return SubMeshDrawRange{};
    return MakeSubMeshDrawRange(subMeshes[std::min<uint32_t>(subMesh, static_cast<uint32_t>(subMeshes.size() - 1))], quadsAllowed);
}

GfxBuffer* Mesh::GetBlendShapeBuffer()
{
    if (m_Shapes.vertices.empty() || !HasGfxDevice())
        return nullptr;
    if (m_BlendShapeBuffer != nullptr)
        return m_BlendShapeBuffer;
    GfxDevice& device = GetGfxDevice();
    GfxBufferDesc desc;
    desc.computeBufferID = device.NextComputeBufferID();
    desc.size = uint64_t{m_Shapes.vertices.size()} * sizeof(BlendShapeVertex);
    desc.target = kGfxBufferTargetComputeReadable;
    desc.stride = sizeof(BlendShapeVertex);
    m_BlendShapeBuffer = device.CreateBuffer(desc);
    if (m_BlendShapeBuffer == nullptr)
    {
        device.FreeComputeBufferID(desc.computeBufferID);
        return nullptr;
    }
    device.UpdateBuffer(m_BlendShapeBuffer, m_Shapes.vertices.data(), 0);
    return m_BlendShapeBuffer;
}

GfxBuffer* Mesh::GetSkinBuffer(int bonesPerVertex)
{
    int slot = -1;
    const uint32_t elementSize = GetMeshSkinElementSize(bonesPerVertex, slot);
    if (slot < 0 || !HasGfxDevice())
        return nullptr;
    if (m_SkinBuffers[slot] != nullptr)
        return m_SkinBuffers[slot];
    const void* influences = GetBoneInfluences(bonesPerVertex);
    const uint32_t vertexCount = GetVertexCount();
    if (influences == nullptr || vertexCount == 0)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    GfxBufferDesc desc;
    desc.size = uint64_t{elementSize} * vertexCount;
    desc.target = kGfxBufferTargetVertex;
    desc.stride = elementSize;
    if (GetGraphicsCaps().gpuSkinningCaps & kSkinningCapsComputeSkinning)
    {
        desc.target |= kGfxBufferTargetComputeReadable;
        desc.computeBufferID = device.NextComputeBufferID();
    }
    m_SkinBuffers[slot] = device.CreateBuffer(desc);
    if (m_SkinBuffers[slot] == nullptr)
    {
        if (desc.computeBufferID.IsValid())
            device.FreeComputeBufferID(desc.computeBufferID);
        return nullptr;
    }
    device.UpdateBuffer(m_SkinBuffers[slot], influences, 0);
    return m_SkinBuffers[slot];
}
