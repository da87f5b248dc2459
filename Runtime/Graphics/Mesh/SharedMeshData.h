#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SkinVertices.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SharedString.h"
#include "Runtime/Serialize/SharedStringTraits.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxBuffer;
class GfxDevice;
class MeshVertexFormat;

enum MeshTopology
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

enum IndexFormat
{
    kIndexFormatUInt16 = 0,
    kIndexFormatUInt32 = 1,
};

inline uint32_t GetIndexFormatSize(int format)
{
    return format == kIndexFormatUInt32 ? 4 : 2;
}

// A range of the shared index buffer drawn with one topology. Sub-meshes lie
// back to back: each starts where the previous one's indices end.
struct SubMesh
{
    // Where the upload put a triangle list for a Quads or strip sub-mesh; not
    // stored.
    uint32_t triangulatedFirstByte = 0;
    uint32_t triangulatedIndexCount = 0;
    AABB localAABB = AABB::zero;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0; // smallest index, base vertex not added
    uint32_t vertexCount = 0; // largest - smallest + 1; 0 without indices

    static const char* GetTypeString() { return "SubMesh"; }
    static constexpr size_t kSerializedMinimumSize = 48;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(baseVertex, "baseVertex");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        // Version 1 kept a strip flag where the topology now is.
        if (transfer.IsStoredVersion(1))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        }
    }
};

// Bone influences (BoneWeights2, BoneWeights4) come from SkinVertices.h;
// BoneWeights4 is also the element of the four-bone GPU skin buffer.

// An element of the skin weights older meshes and sprites stored beside their
// vertices.
struct StoredBoneWeights4
{
    BoneWeights4 value{};

    static const char* GetTypeString() { return "BoneWeights4"; }
    static constexpr size_t kSerializedMinimumSize = 32;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.weight[0], "weight[0]");
        transfer.Transfer(value.weight[1], "weight[1]");
        transfer.Transfer(value.weight[2], "weight[2]");
        transfer.Transfer(value.weight[3], "weight[3]");
        transfer.Transfer(value.boneIndex[0], "boneIndex[0]");
        transfer.Transfer(value.boneIndex[1], "boneIndex[1]");
        transfer.Transfer(value.boneIndex[2], "boneIndex[2]");
        transfer.Transfer(value.boneIndex[3], "boneIndex[3]");
    }
};

// Data of the other byte order holds each index at its stored width.
void SwapStoredIndexBytes(dynamic_array<uint8_t>& indices, int indexFormat);

// A mesh's geometry, shared by reference with draw records, uploads and the
// render thread. Only the mesh writes it, and only while it holds the sole
// reference (copy-on-write); other holders add and drop references from any
// thread.
class SharedMeshData
{
public:
    // Reference count 1.
    static SharedMeshData* Create(MemLabelId label);
    // A copy under the source's label with count 1.
    static SharedMeshData* CreateCopy(const SharedMeshData& source);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // The holder that brings the count to 0 frees the record.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_seq_cst); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    uint32_t GetIndexSize() const { return GetIndexFormatSize(m_IndexFormat); }
    // Clears the derived one- and two-bone skin arrays.
    void ClearSkinCaches();

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<int32_t> m_OneBoneWeights;
    dynamic_array<BoneWeights2> m_TwoBoneWeights;
    dynamic_array<BoneWeights4> m_FourBoneWeights;
    int32_t m_IndexFormat;

private:
    explicit SharedMeshData(MemLabelId label);
    SharedMeshData(const SharedMeshData& source);
    ~SharedMeshData() = default;
};

// The GPU buffers of a mesh's last upload, shared by reference with draw
// records. Its operations belong to the mesh's upload.
class MeshBuffers
{
public:
    struct Stream
    {
        GfxBuffer* buffer;
        uint32_t stride;
    };

    static MeshBuffers* Create(MemLabelId label);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_seq_cst); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // The device side (MeshGpuUpload.cpp). Releases delete the buffer and
    // null its slot; ReleaseBuffers also forgets the vertex format.
    void ReleaseIndexBuffer(GfxDevice& device);
    void ReleaseVertexBuffer(GfxDevice& device, int stream);
    void ReleaseBuffers(GfxDevice& device);
    // The buffer gets size bytes of data: updated in place when its size and
    // element size are those asked for, else made anew (the bytes are copied
    // by the device). False when the device gives no buffer.
    bool SetIndexData(GfxDevice& device, const void* data, uint64_t size, uint32_t indexSize);
    bool SetVertexData(GfxDevice& device, int stream, const void* data, uint64_t size, uint32_t stride);

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
    GfxBuffer* m_IndexBuffer = nullptr;
    Stream m_VertexStreams[kMaxVertexStreams] = {};
    MeshVertexFormat* m_VertexFormat = nullptr;

private:
    explicit MeshBuffers(MemLabelId label) : m_Label(label), m_RefCount(1) {}
    ~MeshBuffers() = default;
};

// One displaced vertex of a blend-shape frame (40 bytes, also the element of
// the GPU blend-shape buffer).
struct BlendShapeVertex
{
    uint32_t index;
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    static constexpr size_t kSerializedMinimumSize = 40;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(vertex);
        TRANSFER(normal);
        TRANSFER(tangent);
        TRANSFER(index);
    }
};
static_assert(sizeof(BlendShapeVertex) == 40);

// A frame: its run of the vertex list.
struct MeshBlendShape
{
    uint32_t firstVertex;
    uint32_t vertexCount;
    bool hasNormals;
    bool hasTangents;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    static constexpr size_t kSerializedMinimumSize = 12;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(firstVertex);
        TRANSFER(vertexCount);
        TRANSFER(hasNormals);
        TRANSFER(hasTangents);
        transfer.Align();
    }
};

// A channel: its run of frames (and of their full weights).
struct MeshBlendShapeChannel
{
    SharedString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    static constexpr size_t kSerializedMinimumSize = 16;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(name);
        TRANSFER(nameHash);
        TRANSFER(frameIndex);
        TRANSFER(frameCount);
    }
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{kMemMesh};
    dynamic_array<MeshBlendShape> shapes{kMemMesh};
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights{kMemMesh};

    // Frees the vertices and frames, releases every channel name and frees
    // the full weights.
    void Clear();

    // Each array is followed by an alignment point.
    static const char* GetTypeString() { return "BlendShapeData"; }
    static constexpr size_t kSerializedMinimumSize = 16;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(vertices);
        transfer.Align();
        TRANSFER(shapes);
        transfer.Align();
        TRANSFER(channels);
        transfer.Align();
        TRANSFER(fullWeights);
        transfer.Align();
    }
};
