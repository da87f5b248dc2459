/*
 * Reads and writes a render record through one Transfer template, instantiated below for each kind
 * of transfer. Binary streams and the type tree follow one plain field order, SafeReader also
 * accepts older layouts and foreign byte order, and reference remapping stops after the textures
 * and the vertex data. Except for the type tree, a private mesh is taken first, so loading does
 * not change a mesh that another record shares. DropInconsistentMesh is a separate check that
 * Transfer does not run itself.
 */
#include <cstring>
#include <type_traits>

#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexDataTransfer.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// A vertex of the first stored layout, which kept vertices and indices as
// plain arrays.
struct StoredSpriteVertex
{
    Vector3f pos{0, 0, 0};
    Vector2f uv{0, 0};

    static const char* GetTypeString() { return "SpriteVertex"; }
    // Three four-byte floats of pos; uv is not counted because only version 1 stores it.
    static constexpr size_t kSerializedMinimumSize = 12;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos");
        if (transfer.IsStoredVersion(1))
            transfer.Transfer(uv, "uv");
    }
};

// Builds the mesh from plain vertex and index arrays. If either is empty the mesh is left as it
// was, without a new sub-mesh.
void ReadFirstLayoutMesh(SafeReader& transfer, SharedMeshData& mesh)
{
    dynamic_array<StoredSpriteVertex> vertices(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(indices, "indices");
    if (vertices.empty() || indices.empty())
        return;
    const uint32_t vertexCount = static_cast<uint32_t>(vertices.size());
    const uint32_t indexCount = static_cast<uint32_t>(indices.size());
    ResizeSpriteMeshIndices(mesh, indexCount);
    ResizeSpriteMeshVertices(mesh, vertexCount);
    std::memcpy(mesh.m_IndexBuffer.data(), indices.data(), size_t{indexCount} * 2);
    VertexData& data = mesh.m_VertexData;
    uint8_t* position = data.GetChannelData(kVertexChannelPosition);
    uint8_t* uv = data.GetChannelData(kVertexChannelTexCoord0);
    // One stride steps both channels, so this relies on ResizeSpriteMeshVertices placing position
    // and first texture coordinate in stream 0.
    const uint32_t stride = data.GetStream(0).stride;
    if (position != nullptr && uv != nullptr)
    {
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            std::memcpy(position + size_t{i} * stride, &vertices[i].pos, sizeof(Vector3f));
            std::memcpy(uv + size_t{i} * stride, &vertices[i].uv, sizeof(Vector2f));
        }
    }
    SetSpriteMeshSingleSubMesh(mesh, indexCount, vertexCount);
}
} // namespace

template <class TransferFunction> void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    // Runs before the mesh reference below is taken, since unsharing may replace m_Mesh. Building
    // a type tree needs no private copy.
    if constexpr (!TransferFunction::kIsBuildingTypeTree)
        UnshareMeshData();
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    SharedMeshData& mesh = *m_Mesh;

    if constexpr (TransferFunction::kIsRemappingPPtrs)
    {
        // Vertex data holds no references; it is visited as hidden data.
        transfer.Transfer(mesh.m_VertexData, "m_VertexData", kHideInEditor);
        return;
    }
    else if constexpr (std::is_same_v<TransferFunction, SafeReader>)
    {
        transfer.Transfer(mesh.m_SubMeshes, "m_SubMeshes");
        const bool hasSubMeshes = transfer.DidReadLastField();
        // Version 1 data may come in either layout, so the presence of m_SubMeshes decides.
        // Version 1 without that field goes to ReadFirstLayoutMesh; version 2 and later take this
        // branch even when the field is absent.
        if (!transfer.IsStoredVersionAtMost(1) || hasSubMeshes)
        {
            transfer.Transfer(mesh.m_IndexBuffer, "m_IndexBuffer");
            // Bytes are swapped only when the field was really read; what the mesh held before is
            // already in native order.
            if (transfer.DidReadLastField() && transfer.ConvertEndianess())
                SwapStoredIndexBytes(mesh.m_IndexBuffer, kIndexFormatUInt16);
            transfer.Transfer(mesh.m_VertexData, "m_VertexData");
            if (transfer.DidReadLastField() && transfer.ConvertEndianess())
                mesh.m_VertexData.SwapEndianness();
            transfer.Transfer(mesh.m_BindPose, "m_Bindpose");
            // Up to version 2 the bone weights are a separate array and are moved into the blend
            // channels here. An empty array ends as count 0, which removes those channels. The
            // mesh has a single holder by now, so the unshare inside SetBoneWeights keeps the mesh
            // reference above valid.
            if (transfer.IsStoredVersionAtMost(2))
            {
                dynamic_array<StoredBoneWeights4> skin(kMemDynamicArray);
                transfer.Transfer(skin, "m_SourceSkin");
                dynamic_array<BoneWeights4> weights(kMemDynamicArray);
                weights.resize_uninitialized(skin.size());
                for (size_t i = 0; i < skin.size(); ++i)
                    weights[i] = skin[i].value;
                SetBoneWeights(weights.data(), static_cast<int>(weights.size()));
            }
        }
        else
        {
            ReadFirstLayoutMesh(transfer, mesh);
        }
    }
    else
    {
        // The writer and the binary reader run this same sequence, so moving a field or an Align
        // changes the stored layout for both.
        transfer.Transfer(mesh.m_SubMeshes, "m_SubMeshes");
        transfer.Align();
        transfer.Transfer(mesh.m_IndexBuffer, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(mesh.m_VertexData, "m_VertexData");
        transfer.Transfer(mesh.m_BindPose, "m_Bindpose");
        transfer.Align();
    }
    transfer.Align();
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(atlasRectOffset, "atlasRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
    transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
}

template void SpriteRenderData::Transfer(StreamBinaryWriter&);
template void SpriteRenderData::Transfer(StreamBinaryReader&);
template void SpriteRenderData::Transfer(PPtrRemapTransfer&);
template void SpriteRenderData::Transfer(TypeTreeBuilder&);
template void SpriteRenderData::Transfer(SafeReader&);

bool SpriteRenderData::DropInconsistentMesh()
{
    SharedMeshData& mesh = *m_Mesh;
    const uint64_t indexBytes = mesh.m_IndexBuffer.size();
    const uint32_t vertexCount = mesh.m_VertexData.GetVertexCount();
    bool sound = true;
    for (const SubMesh& subMesh : mesh.m_SubMeshes)
    {
        // Added in 64 bits so that large stored values cannot wrap around. For example, first byte
        // 4 with 6 indices ends at 16, which is outside a 12-byte buffer.
        const uint64_t end = uint64_t{subMesh.firstByte} + uint64_t{subMesh.indexCount} * 2;
        if (end > indexBytes)
        {
            sound = false;
            break;
        }
        for (uint64_t at = subMesh.firstByte; at < end; at += 2)
        {
            uint16_t index;
            std::memcpy(&index, mesh.m_IndexBuffer.data() + at, 2);
            // The base vertex counts too: with 4 vertices and base 2, index 1 reaches vertex 3 and
            // passes, while index 2 reaches 4 and fails.
            if (uint64_t{index} + subMesh.baseVertex >= vertexCount)
            {
                sound = false;
                break;
            }
        }
    }
    // Also covers indices that no sub-mesh uses, without a base vertex. The loop stops at the
    // first bad one, and a single odd byte at the end is not read.
    for (uint64_t at = 0; sound && at + 2 <= indexBytes; at += 2)
    {
        uint16_t index;
        std::memcpy(&index, mesh.m_IndexBuffer.data() + at, 2);
        sound = index < vertexCount;
    }
    if (sound)
        return false;
    // The checks only read, so the private copy is made just when the mesh has to change. The mesh
    // reference from above must not be used after this.
    UnshareMeshData();
    m_Mesh->m_SubMeshes.clear();
    m_Mesh->m_IndexBuffer.clear();
    SetDirty();
    return true;
}
