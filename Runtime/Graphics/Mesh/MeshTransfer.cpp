/*
 * Reads and writes the stored form of a mesh, which holds its geometry either as plain index and
 * vertex bytes or in one compressed block. Transfer visits the fields in a fixed order that
 * doubles as the storage layout. The geometry goes through TransferGeometry, except under
 * SafeReader, which takes a converting path that also handles older versions and the other byte
 * order. A read ends by building collision meshes from stored bytes and by checking that indices,
 * submeshes and blend shapes stay in range; a mesh that fails is cleared.
 */
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshReadLimits.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SwapEndian.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Copies at most the channel's vertex count of elements into one channel.
template <class Element> void FillStoredMeshChannel(VertexData& data, int channel, const std::vector<Element>& elements)
{
    uint8_t* out = data.GetChannelData(channel);
    // A layout without this channel has nowhere to put the elements, so they are dropped.
    if (out == nullptr)
        return;
    // Channels of one stream are interleaved, so the step from vertex to vertex is the stream's
    // stride, not the size of the element.
    const uint32_t stride = data.GetStream(data.GetChannel(channel).stream).stride;
    const size_t count = std::min<size_t>(elements.size(), data.GetVertexCount());
    for (size_t i = 0; i < count; ++i)
        std::memcpy(out + i * stride, &elements[i], sizeof(Element));
}

// Checks that each submesh's index range ends within the index buffer. With 2-byte indices, a
// submesh at byte 12 with 6 indices ends at byte 24, so it passes with a 24-byte buffer and fails
// with a 22-byte one.
bool AreStoredSubMeshesSound(const SharedMeshData& shared)
{
    // The format comes first because the index size derived from it is the divisor below.
    if (shared.m_IndexFormat != kIndexFormatUInt16 && shared.m_IndexFormat != kIndexFormatUInt32)
        return false;
    const uint64_t indexSize = shared.GetIndexSize();
    const uint64_t bufferSize = shared.m_IndexBuffer.size();
    if (bufferSize % indexSize != 0)
        return false;
    // The sums are done in 64 bits, since stored 32-bit values near the top of their range could
    // wrap around and look small.
    for (const SubMesh& subMesh : shared.m_SubMeshes)
        if (uint64_t{subMesh.firstByte} + uint64_t{subMesh.indexCount} * indexSize > bufferSize)
            return false;
    return true;
}

// Follows the blend shape data level by level: vertices must point into the mesh, frames into the
// vertex list, and channels into the frame list.
bool AreStoredBlendShapesSound(const BlendShapeData& shapes, uint32_t vertexCount)
{
    for (const BlendShapeVertex& vertex : shapes.vertices)
        if (vertex.index >= vertexCount)
            return false;
    for (const MeshBlendShape& frame : shapes.shapes)
        if (uint64_t{frame.firstVertex} + frame.vertexCount > shapes.vertices.size())
            return false;
    // A channel's frames index both the frames and their full weights.
    for (const MeshBlendShapeChannel& channel : shapes.channels)
    {
        // The fields are signed, and the end check alone would let a negative start through: index
        // -2 with 3 frames ends at 1.
        if (channel.frameIndex < 0 || channel.frameCount < 0)
            return false;
        const int64_t end = int64_t{channel.frameIndex} + channel.frameCount;
        if (end > static_cast<int64_t>(shapes.shapes.size()) || end > static_cast<int64_t>(shapes.fullWeights.size()))
            return false;
    }
    return true;
}
} // namespace

bool Mesh::UsesCompressedForm(TransferFlags flags) const
{
    // Only the levels that have bit sizes compress; any other level would
    // pack every value at no bits, so writer and reader both keep it plain.
    return GetMeshCompressionBits(m_MeshCompression).positions > 0 && (flags & kTransferMeshesPlain) == 0;
}

template <class TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    // A read writes straight into m_SharedMeshData, so the mesh must stop sharing it before the
    // reference to it is taken below.
    Unshare();
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    // A mesh holds no object references.
    if constexpr (TransferFunction::kIsRemappingPPtrs)
        return;

    SharedMeshData& shared = *m_SharedMeshData;
    transfer.Transfer(shared.m_SubMeshes, "m_SubMeshes");
    // The Align calls belong to the layout just as the fields do, because reading and writing run
    // through this same code. Dropping or adding one can shift the fields after it in data that is
    // already stored.
    transfer.Align();
    transfer.Transfer(m_Shapes, "m_Shapes");
    transfer.Transfer(shared.m_BindPose, "m_BindPose");
    transfer.Align();
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes");
    transfer.Align();
    TRANSFER(m_RootBoneNameHash);
    TRANSFER(m_MeshCompression);
    TRANSFER(m_IsReadable);
    TRANSFER(m_KeepVertices);
    TRANSFER(m_KeepIndices);
    transfer.Align();

    // Depends on m_MeshCompression, so it can be decided no earlier than after that field has been
    // transferred; in a read it would otherwise use the value from before.
    const bool compressed = UsesCompressedForm(transfer.GetFlags());
    if constexpr (std::is_same_v<TransferFunction, SafeReader>)
        ReadGeometryConverting(transfer, compressed);
    else
        TransferGeometry(transfer, compressed);

    TRANSFER(m_LocalAABB);
    TRANSFER(m_MeshUsageFlags);
    // Baked collision data is never kept at run time, so never written.
    dynamic_array<uint8_t> bakedConvex(kMemTempAlloc);
    dynamic_array<uint8_t> bakedTriangle(kMemTempAlloc);
    transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh");
    transfer.Align();
    transfer.Transfer(bakedTriangle, "m_BakedTriangleCollisionMesh");
    transfer.Align();
    transfer.Transfer(m_MeshMetrics[0], "m_MeshMetrics[0]");
    transfer.Transfer(m_MeshMetrics[1], "m_MeshMetrics[1]");
    transfer.Align();
    transfer.TransferStreamingInfo("m_StreamData", m_StreamData);

    if constexpr (TransferFunction::kIsReading)
    {
        // The two arrays hold anything only after a read. The check comes last because it needs
        // the index format, the buffers, the submeshes and the blend shapes all in place.
        CreateBakedCollision(bakedConvex, bakedTriangle);
        ValidateStoredGeometry();
    }
}

// Both forms transfer the same four fields in the same order and leave the unused ones empty, so
// the sequence of fields does not depend on the compression setting.
template <class TransferFunction> void Mesh::TransferGeometry(TransferFunction& transfer, bool compressed)
{
    SharedMeshData& shared = *m_SharedMeshData;
    transfer.Transfer(shared.m_IndexFormat, "m_IndexFormat");
    if (!compressed)
    {
        transfer.Transfer(shared.m_IndexBuffer, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(shared.m_VertexData, "m_VertexData");
        transfer.Align();
        CompressedMesh empty;
        transfer.Transfer(empty, "m_CompressedMesh");
        return;
    }
    // The compressed form carries its geometry in the compressed block alone.
    dynamic_array<uint8_t> noIndices(kMemTempAlloc);
    VertexData noVertices(kMemTempAlloc);
    transfer.Transfer(noIndices, "m_IndexBuffer");
    transfer.Align();
    transfer.Transfer(noVertices, "m_VertexData");
    transfer.Align();
    CompressedMesh compressedMesh;
    // Packing happens before the block is transferred and unpacking after it. Transfer functions
    // other than the binary writer and reader pass over an empty block and leave the mesh's
    // geometry alone.
    if constexpr (std::is_same_v<TransferFunction, StreamBinaryWriter>)
        compressedMesh.Compress(*this, GetMeshCompressionBits(m_MeshCompression));
    transfer.Transfer(compressedMesh, "m_CompressedMesh");
    if constexpr (std::is_same_v<TransferFunction, StreamBinaryReader>)
        compressedMesh.Decompress(*this);
}

// Reads geometry whose stored layout may differ from the current one. Version checks choose which
// fields to ask for, and each byte swap depends on whether the field was really found.
void Mesh::ReadGeometryConverting(SafeReader& transfer, bool compressed)
{
    SharedMeshData& shared = *m_SharedMeshData;
    transfer.Transfer(shared.m_IndexFormat, "m_IndexFormat");
    dynamic_array<StoredBoneWeights4> skin(kMemTempAlloc);
    if (compressed)
    {
        dynamic_array<uint8_t> storedIndices(kMemTempAlloc);
        VertexData storedVertices(kMemTempAlloc);
        transfer.Transfer(storedIndices, "m_IndexBuffer");
        if (transfer.IsStoredVersionAtMost(8))
            transfer.Transfer(skin, "m_Skin");
        transfer.Transfer(storedVertices, "m_VertexData");
    }
    else
    {
        transfer.Transfer(shared.m_IndexBuffer, "m_IndexBuffer");
        // Swapping is limited to a buffer that was just read, since otherwise the bytes already
        // held would be reversed. The width to swap by comes from m_IndexFormat, which is why that
        // field is read first.
        if (transfer.DidReadLastField() && transfer.ConvertEndianess())
            SwapStoredIndexBytes(shared.m_IndexBuffer, shared.m_IndexFormat);
        if (transfer.IsStoredVersionAtMost(8))
            transfer.Transfer(skin, "m_Skin");
        // Up to version 5 each vertex attribute was stored as an array of its own instead of one
        // vertex block.
        if (transfer.IsStoredVersionAtMost(5))
        {
            ReadPerChannelArrays(transfer);
        }
        else
        {
            transfer.Transfer(shared.m_VertexData, "m_VertexData");
            if (transfer.DidReadLastField() && transfer.ConvertEndianess())
                shared.m_VertexData.SwapEndianness();
        }
        // Applied after the vertices, because the weights must match the vertex count and are
        // stored per vertex. On a mismatch an error is logged and the read goes on without them.
        if (!skin.empty())
        {
            if (skin.size() == GetVertexCount())
            {
                std::vector<BoneWeights4> weights(skin.size());
                for (size_t i = 0; i < skin.size(); ++i)
                    weights[i] = skin[i].value;
                SetBoneWeights(weights.data(), static_cast<uint32_t>(weights.size()));
            }
            else
            {
                ErrorStringObject("Serialized bone weights have unexpected size", GetInstanceID());
            }
        }
    }

    CompressedMesh compressedMesh;
    transfer.Transfer(compressedMesh, "m_CompressedMesh");
    // The block is read in either form but unpacked in the compressed one alone. If the field was
    // absent there is nothing to unpack, and the geometry stays as it is.
    if (!compressed || !transfer.DidReadLastField())
        return;
    // For versions up to 10, an index format that is neither 16 nor 32 bit is taken as 16 bit.
    // Left as it was, it could make the final check reject the mesh.
    if (transfer.IsStoredVersionAtMost(10) && shared.m_IndexFormat != kIndexFormatUInt16 && shared.m_IndexFormat != kIndexFormatUInt32)
        shared.m_IndexFormat = kIndexFormatUInt16;
    compressedMesh.Decompress(*this);
}

// Builds one vertex block from six separate attribute arrays. The positions set the vertex count,
// and an attribute with an empty array gets no channel.
void Mesh::ReadPerChannelArrays(SafeReader& transfer)
{
    std::vector<Vector3f> vertices;
    std::vector<Vector2f> uv;
    std::vector<Vector2f> uv1;
    std::vector<Vector4f> tangents;
    std::vector<Vector3f> normals;
    std::vector<ColorRGBA32> colors;
    transfer.Transfer(vertices, "m_Vertices");
    transfer.Transfer(uv, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");

    uint32_t channels = 0;
    // An attribute counts as present once it has one element, even if it is shorter than the
    // positions. With 10 positions and 4 texture coordinates the channel exists for all 10
    // vertices, and 4 of them are filled from the array.
    const std::pair<int, bool> present[] = {{kVertexChannelPosition, !vertices.empty()}, {kVertexChannelTexCoord0, !uv.empty()},
                                            {kVertexChannelTexCoord1, !uv1.empty()},     {kVertexChannelTangent, !tangents.empty()},
                                            {kVertexChannelNormal, !normals.empty()},    {kVertexChannelColor, !colors.empty()}};
    uint64_t vertexSize = 0;
    for (const auto& [channel, has] : present)
        if (has)
        {
            channels |= 1u << channel;
            vertexSize += static_cast<uint64_t>(GetVertexFormatComponentSize(kDefaultVertexChannelFormats[channel].format)) *
                          kDefaultVertexChannelFormats[channel].dimension;
        }
    const uint64_t count = vertices.size();
    // Tested before anything is allocated. If the size is out of bounds, the existing vertex data
    // is left untouched.
    if (!FitsStoredMeshArrayBound(count, vertexSize))
        return;

    // The old block moves into this local and goes away with it, so the resize starts from an
    // empty layout with the same memory label.
    VertexData empty(m_SharedMeshData->m_VertexData.GetMemoryLabel());
    m_SharedMeshData->m_VertexData.Swap(empty);
    ResizeVertices(static_cast<uint32_t>(count), channels);
    VertexData& data = m_SharedMeshData->m_VertexData;
    // The copies below need memory behind the channels; with a null block each of them would
    // return without doing anything.
    if (data.GetData() == nullptr)
        data.AllocateBlock();
    FillStoredMeshChannel(data, kVertexChannelPosition, vertices);
    FillStoredMeshChannel(data, kVertexChannelTexCoord0, uv);
    FillStoredMeshChannel(data, kVertexChannelTexCoord1, uv1);
    FillStoredMeshChannel(data, kVertexChannelTangent, tangents);
    FillStoredMeshChannel(data, kVertexChannelNormal, normals);
    FillStoredMeshChannel(data, kVertexChannelColor, colors);
}

void Mesh::CreateBakedCollision(const dynamic_array<uint8_t>& convex, const dynamic_array<uint8_t>& triangle)
{
    // Without stored bytes the mesh keeps the collision meshes it already has.
    if (convex.empty() && triangle.empty())
        return;
    // Released before the pointers are overwritten. This happens even if no creation function is
    // installed, in which case the mesh ends up without collision meshes.
    ReleaseCollisionMeshes();
    const MeshCollisionServices& hooks = GetMeshCollisionServices();
    if (hooks.createFromBytes == nullptr)
        return;
    if (!convex.empty())
        m_CollisionMesh.convexMesh = hooks.createFromBytes(*this, kMeshCollisionConvex, convex.data(), convex.size());
    if (!triangle.empty())
        m_CollisionMesh.triangleMesh = hooks.createFromBytes(*this, kMeshCollisionTriangle, triangle.data(), triangle.size());
}

bool Mesh::ValidateStoredGeometry()
{
    const SharedMeshData& shared = *m_SharedMeshData;
    const uint32_t vertexCount = shared.m_VertexData.GetVertexCount();
    // The order matters: the submesh check establishes a known index format and a whole number of
    // indices before the indices themselves are examined. With 4 vertices the highest valid index
    // is 3.
    if (AreStoredSubMeshesSound(shared) && CheckIndicesBelow(vertexCount) && AreStoredBlendShapesSound(m_Shapes, vertexCount))
        return true;
    ErrorStringObject(Format("Mesh '%s': corrupt geometry in stored data, the mesh was cleared", GetName()).c_str(), GetInstanceID());
    // The blend shapes are cleared separately, and an index format that is not 32 bit becomes 16
    // bit, so that a corrupt format value does not outlive the geometry it came with.
    Clear(false);
    m_Shapes.Clear();
    if (m_SharedMeshData->m_IndexFormat != kIndexFormatUInt32)
        m_SharedMeshData->m_IndexFormat = kIndexFormatUInt16;
    return false;
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Mesh)
