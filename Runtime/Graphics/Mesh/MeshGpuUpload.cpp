#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// UpdateBuffer's last argument: the device may keep the pointer until the
// matching ReleaseSharedMeshData (1) or copies the bytes when it records the
// call (0).
constexpr uint32_t kMeshUploadByReference = 1;
constexpr uint32_t kMeshUploadByCopy = 0;

constexpr uint32_t kMeshComputeSkinnedChannels = 1u << kVertexChannelPosition | 1u << kVertexChannelNormal |
                                                 1u << kVertexChannelTangent | 1u << kVertexChannelBlendWeights |
                                                 1u << kVertexChannelBlendIndices;
constexpr uint32_t kMeshBlendShapeChannels = 1u << kVertexChannelPosition | 1u << kVertexChannelNormal | 1u << kVertexChannelTangent;

template <class Index> void TriangulateMeshIndicesForUpload(dynamic_array<SubMesh>& subMeshes, dynamic_array<Index>& indices)
{
    // Sub-meshes point into the stored part only, never into what is appended.
    const size_t storedCount = indices.size();
    for (SubMesh& subMesh : subMeshes)
    {
        if (subMesh.topology != kPrimitiveQuads && subMesh.topology != kPrimitiveTriangleStrip)
            continue;
        const size_t oldEnd = indices.size();
        subMesh.triangulatedFirstByte = static_cast<uint32_t>(oldEnd * sizeof(Index));
        subMesh.triangulatedIndexCount = 0;
        const size_t start = subMesh.firstByte / sizeof(Index);
        const size_t count = subMesh.indexCount;
        // A range outside the buffer (damaged data) gets no triangles rather
        // than reading past the array.
        if (subMesh.firstByte % sizeof(Index) != 0 || start > storedCount || count > storedCount - start)
            continue;
        if (subMesh.topology == kPrimitiveQuads)
        {
            if (count < 4)
                continue;
            const size_t quads = count / 4;
            indices.resize_uninitialized(oldEnd + 6 * quads);
            Index* out = indices.data() + oldEnd;
            const Index* in = indices.data() + start;
            for (size_t q = 0; q < quads; ++q, in += 4, out += 6)
            {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = in[0];
                out[4] = in[2];
                out[5] = in[3];
            }
            subMesh.triangulatedIndexCount = static_cast<uint32_t>(6 * quads);
            continue;
        }
        if (count < 3)
            continue;
        indices.reserve(oldEnd + 3 * (count - 2));
        for (size_t j = 0; j + 2 < count; ++j)
        {
            const Index i0 = indices[start + j], i1 = indices[start + j + 1], i2 = indices[start + j + 2];
            if (i0 == i1 || i1 == i2 || i0 == i2)
                continue;
            // Every other window is wound the other way round.
            const bool odd = (j & 1) != 0;
            indices.push_back(odd ? i1 : i0);
            indices.push_back(odd ? i0 : i1);
            indices.push_back(i2);
        }
        subMesh.triangulatedIndexCount = static_cast<uint32_t>(indices.size() - oldEnd);
    }
}

bool MeshHasQuadsOrStrips(const dynamic_array<SubMesh>& subMeshes)
{
    for (const SubMesh& subMesh : subMeshes)
        if (subMesh.topology == kPrimitiveQuads || subMesh.topology == kPrimitiveTriangleStrip)
            return true;
    return false;
}

// A copy of the index buffer with the triangle lists appended, in bytes.
struct MeshTriangulatedIndices
{
    dynamic_array<uint16_t> shortIndices{kMemTempAlloc};
    dynamic_array<uint32_t> longIndices{kMemTempAlloc};
    bool used = false;

    const void* GetData() const { return shortIndices.empty() ? static_cast<const void*>(longIndices.data()) : shortIndices.data(); }
    size_t GetIndexCount() const { return shortIndices.empty() ? longIndices.size() : shortIndices.size(); }
};

void TriangulateMeshForUpload(SharedMeshData& shared, MeshTriangulatedIndices& out)
{
    const dynamic_array<uint8_t>& bytes = shared.m_IndexBuffer;
    out.used = true;
    if (shared.GetIndexSize() == 4)
    {
        out.longIndices.resize_uninitialized(bytes.size() / 4);
        std::memcpy(out.longIndices.data(), bytes.data(), out.longIndices.size() * 4);
        TriangulateSubMeshesForUpload(shared.m_SubMeshes, out.longIndices);
    }
    else
    {
        out.shortIndices.resize_uninitialized(bytes.size() / 2);
        std::memcpy(out.shortIndices.data(), bytes.data(), out.shortIndices.size() * 2);
        TriangulateSubMeshesForUpload(shared.m_SubMeshes, out.shortIndices);
    }
}

void UploadMeshForHooks(Mesh& mesh)
{
    mesh.UploadMeshData();
}

void ReleaseMeshGpuResourcesForHooks(Mesh& mesh)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    mesh.UnshareMeshBuffers();
    mesh.GetMeshBuffers().ReleaseBuffers(device);
    mesh.ReleaseBlendShapeBuffer();
    mesh.ReleaseSkinBuffers();
}

void ReleaseMeshSkinBuffersForHooks(Mesh& mesh)
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Four bones, two, then one.
    GfxBuffer** slots = mesh.GetSkinBufferSlots();
    for (int i = 0; i < 3; ++i)
        ReleaseMeshGpuBuffer(device, slots[i]);
}

void ReleaseSharedMeshDataForDevice(SharedMeshData* data)
{
    data->Release();
}

const MeshGpuServices kMeshGpuUploadHooks = {&UploadMeshForHooks, &ReleaseMeshGpuResourcesForHooks, &ReleaseMeshSkinBuffersForHooks};
} // namespace

void TriangulateSubMeshesForUpload(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices)
{
    TriangulateMeshIndicesForUpload(subMeshes, indices);
}

void TriangulateSubMeshesForUpload(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint32_t>& indices)
{
    TriangulateMeshIndicesForUpload(subMeshes, indices);
}

void ReleaseMeshGpuBuffer(GfxDevice& device, GfxBuffer*& buffer)
{
    if (buffer == nullptr)
        return;
    const ComputeBufferID id = buffer->GetDesc().computeBufferID;
    device.DeleteBuffer(buffer);
    buffer = nullptr;
    if (id.IsValid())
        device.FreeComputeBufferID(id);
}

void MeshBuffers::ReleaseIndexBuffer(GfxDevice& device)
{
    ReleaseMeshGpuBuffer(device, m_IndexBuffer);
}

void MeshBuffers::ReleaseVertexBuffer(GfxDevice& device, int stream)
{
    ReleaseMeshGpuBuffer(device, m_VertexStreams[stream].buffer);
}

void MeshBuffers::ReleaseBuffers(GfxDevice& device)
{
    ReleaseIndexBuffer(device);
    for (int i = 0; i < kMaxVertexStreams; ++i)
        ReleaseVertexBuffer(device, i);
    m_VertexFormat = nullptr;
}

namespace
{
bool SetMeshBufferData(GfxDevice& device, GfxBuffer*& buffer, uint32_t target, const void* data, uint64_t size, uint32_t stride)
{
    if (buffer != nullptr && (buffer->GetBufferSize() != size || buffer->GetDesc().stride != stride))
        ReleaseMeshGpuBuffer(device, buffer);
    if (buffer == nullptr)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.stride = stride;
        buffer = device.CreateBuffer(desc);
        if (buffer == nullptr)
            return false;
    }
    device.UpdateBuffer(buffer, data, kMeshUploadByCopy);
    return true;
}
} // namespace

bool MeshBuffers::SetIndexData(GfxDevice& device, const void* data, uint64_t size, uint32_t indexSize)
{
    return SetMeshBufferData(device, m_IndexBuffer, kGfxBufferTargetIndex, data, size, indexSize);
}

bool MeshBuffers::SetVertexData(GfxDevice& device, int stream, const void* data, uint64_t size, uint32_t stride)
{
    m_VertexStreams[stream].stride = stride;
    return SetMeshBufferData(device, m_VertexStreams[stream].buffer, kGfxBufferTargetVertex, data, size, stride);
}

void InstallMeshGpuUpload()
{
    Seam<MeshGpuServices>::Install(kMeshGpuUploadHooks);
    GetGfxDeviceServices().releaseSharedMeshData = &ReleaseSharedMeshDataForDevice;
    InstallTransformBatchVertexData();
}

void UninstallMeshGpuUpload()
{
    MeshGpuServices& hooks = GetMeshGpuServices();
    if (hooks.upload == kMeshGpuUploadHooks.upload)
        Seam<MeshGpuServices>::Install(nullptr);
    GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.releaseSharedMeshData == &ReleaseSharedMeshDataForDevice)
        services.releaseSharedMeshData = nullptr;
    UninstallTransformBatchVertexData();
}

void Mesh::InitializeClass()
{
    InstallMeshGpuUpload();
    InstallDynamicGeometry();
}

void Mesh::CleanupClass()
{
    UninstallMeshGpuUpload();
    UninstallDynamicGeometry();
}

void Mesh::UnshareMeshBuffers()
{
    if (m_MeshBuffers->GetRefCount() == 1)
        return;
    MeshBuffers* copy = MeshBuffers::Create(m_MeshBuffers->GetMemoryLabel());
    copy->m_IndexBuffer = m_MeshBuffers->m_IndexBuffer;
    for (int i = 0; i < kMaxVertexStreams; ++i)
        copy->m_VertexStreams[i] = m_MeshBuffers->m_VertexStreams[i];
    copy->m_VertexFormat = m_MeshBuffers->m_VertexFormat;
    m_MeshBuffers->Release();
    m_MeshBuffers = copy;
}

void Mesh::ReleaseBlendShapeBuffer()
{
    if (m_BlendShapeBuffer != nullptr && HasGfxDevice())
        ReleaseMeshGpuBuffer(GetGfxDevice(), m_BlendShapeBuffer);
}

void Mesh::UploadMeshData()
{
    if (!HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();

    const Vector3f& center = m_LocalAABB.GetCenter();
    if (!std::isfinite(center.x * center.x + center.y * center.y + center.z * center.z))
    {
        const Vector3f min = m_LocalAABB.GetMin(), max = m_LocalAABB.GetMax();
        ErrorStringObject(Format("Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due "
                                 "to errors exporting.\nMesh bounds min=(%.2f, %.2f, %.2f), max=(%.2f, %.2f, %.2f). Please make "
                                 "sure the mesh is exported without any errors.",
                                 GetName(), min.x, min.y, min.z, max.x, max.y, max.z)
                              .c_str(),
                          GetInstanceID());
        m_LocalAABB = AABB::zero;
        Clear(true);
        return;
    }

    MeshTriangulatedIndices triangulated;
    if ((m_DirtyFlags & kDirtyIndexData) && !m_SharedMeshData->m_IndexBuffer.empty() && MeshHasQuadsOrStrips(m_SharedMeshData->m_SubMeshes))
    {
        Unshare();
        TriangulateMeshForUpload(*m_SharedMeshData, triangulated);
    }

    SharedMeshData* deviceReference = AcquireSharedMeshData();
    UnshareMeshBuffers();
    const SharedMeshData& shared = *m_SharedMeshData;
    MeshBuffers& buffers = *m_MeshBuffers;
    const char* name = GetName();

    // Without its bytes (a mesh that dropped its CPU copy) a stream keeps
    // what was uploaded before.
    const VertexData& vertexData = shared.m_VertexData;
    if ((m_DirtyFlags & kDirtyVertexData) && !(vertexData.GetVertexCount() != 0 && vertexData.GetData() == nullptr))
    {
        const uint32_t skinningCaps = GetGraphicsCaps().gpuSkinningCaps;
        const bool computeSkinned = HasBoneIndices() && (skinningCaps & kSkinningCapsComputeSkinning) != 0;
        const bool gpuBlendShapes = !m_Shapes.channels.empty() && !m_Shapes.vertices.empty() && (skinningCaps & kSkinningCapsGpuBlendShapes) != 0;
        const uint32_t vertexCount = vertexData.GetVertexCount();
        for (int i = 0; i < kMaxVertexStreams; ++i)
        {
            MeshBuffers::Stream& slot = buffers.m_VertexStreams[i];
            const StreamInfo& stream = vertexData.GetStream(i);
            if (stream.channelMask == 0 || vertexCount == 0)
            {
                ReleaseMeshGpuBuffer(device, slot.buffer);
                slot.stride = 0;
                continue;
            }
            GfxBufferDesc desc;
            desc.size = uint64_t{vertexCount} * stream.stride;
            desc.target = kGfxBufferTargetVertex;
            desc.stride = stream.stride;
            if (slot.buffer != nullptr && slot.buffer->GetDesc().computeBufferID.IsValid())
            {
                desc.target |= kGfxBufferTargetComputeReadable;
                desc.computeBufferID = slot.buffer->GetDesc().computeBufferID;
            }
            else if (computeSkinned && (stream.channelMask & kMeshComputeSkinnedChannels) != 0)
            {
                desc.target |= kGfxBufferTargetComputeReadable;
                desc.computeBufferID = device.NextComputeBufferID();
            }
            if (gpuBlendShapes && (stream.channelMask & kMeshBlendShapeChannels) != 0)
                desc.target |= kGfxBufferTargetComputeWritable;
            // The id moves to the new buffer, so the old one goes without it.
            if (slot.buffer != nullptr)
                device.DeleteBuffer(slot.buffer);
            slot.buffer = device.CreateBuffer(desc);
            slot.stride = stream.stride;
            if (slot.buffer == nullptr)
                continue;
            device.UpdateBuffer(slot.buffer, vertexData.GetData() + stream.offset, kMeshUploadByReference);
            device.SetBufferName(slot.buffer, name);
        }
        buffers.m_VertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(vertexData.GetChannels());
    }

    if (m_DirtyFlags & kDirtyIndexData)
    {
        const uint32_t indexSize = shared.GetIndexSize();
        const size_t indexCount = triangulated.used ? triangulated.GetIndexCount() : shared.m_IndexBuffer.size() / indexSize;
        ReleaseMeshGpuBuffer(device, buffers.m_IndexBuffer);
        if (indexCount != 0)
        {
            GfxBufferDesc desc;
            desc.size = uint64_t{indexCount} * indexSize;
            desc.target = kGfxBufferTargetIndex;
            desc.stride = indexSize;
            buffers.m_IndexBuffer = device.CreateBuffer(desc);
            if (buffers.m_IndexBuffer != nullptr)
            {
                if (triangulated.used)
                    device.UpdateBuffer(buffers.m_IndexBuffer, triangulated.GetData(), kMeshUploadByCopy);
                else
                    device.UpdateBuffer(buffers.m_IndexBuffer, shared.m_IndexBuffer.data(), kMeshUploadByReference);
                device.SetBufferName(buffers.m_IndexBuffer, name);
            }
        }
    }

    device.ReleaseSharedMeshData(deviceReference);
    ClearDirtyFlags(kDirtyVertexData | kDirtyIndexData);
    ReleaseSkinBuffers();
}
