#pragma once

#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/UI/CanvasBatches.h"
#include "Runtime/UI/CanvasServices.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

// The batch sheets' property names need the name registry.
inline const bool g_CanvasBatchPropertyNamesReady = []
{
    if (!AreShaderPropertyNamesInitialized())
        InitializeShaderPropertyNames();
    return true;
}();

// A device whose buffers are plain memory: CreateBuffer allocates the bytes,
// BeginBufferWrite maps them, DeleteBuffer frees them. Only the main thread
// calls it; the counts are atomic so that stress tests may read them.
class CanvasMemoryDevice : public NullGfxDevice
{
public:
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        GfxBuffer* buffer = new GfxBuffer(desc);
        buffer->SetClientData(new uint8_t[desc.size]());
        created.fetch_add(1);
        return buffer;
    }
    void UpdateBuffer(GfxBuffer*, const void*, uint32_t) override {}
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t) override
    {
        mapped.fetch_add(1);
        return static_cast<uint8_t*>(buffer->GetClientData()) + offset;
    }
    void EndBufferWrite(GfxBuffer*, uint64_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        delete[] static_cast<uint8_t*>(buffer->GetClientData());
        delete buffer;
        deleted.fetch_add(1);
    }

    std::atomic<int> created{0};
    std::atomic<int> mapped{0};
    std::atomic<int> deleted{0};
};

// Installs the memory device for one test and clears the batch seams, so that
// the batch build itself runs.
class ScopedCanvasMemoryDevice
{
    Seam<CanvasServices>::ScopedOverride m_CanvasServicesSeam;

public:
    ScopedCanvasMemoryDevice()
    {
        m_Previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&device);
        GetGeometryJobTable().TakeJobCount();
        CanvasServices& seams = *m_CanvasServicesSeam;
        seams.buildBatches = nullptr;
        seams.releaseBatches = nullptr;
        seams.waitBatches = nullptr;
    }
    ~ScopedCanvasMemoryDevice()
    {
        device.WaitAllGeometryJobs(GetGeometryJobTable().TakeJobCount());
        SetGfxDevice(m_Previous);
    }
    ScopedCanvasMemoryDevice(const ScopedCanvasMemoryDevice&) = delete;
    ScopedCanvasMemoryDevice& operator=(const ScopedCanvasMemoryDevice&) = delete;

    CanvasMemoryDevice device;

private:
    GfxDevice* m_Previous = nullptr;
};

inline const uint8_t* CanvasBufferBytes(const GfxBuffer* buffer)
{
    return static_cast<const uint8_t*>(buffer->GetClientData());
}

// What a test mesh holds besides positions.
struct CanvasTestMeshOptions
{
    bool normals = false;
    bool tangents = false;
    int colorFormat = -1; // -1 none, kVertexFormatColor or kVertexFormatFloat
    bool uv0 = true;
    bool indices32 = false;
};

// A mesh of quads side by side, each (x, 0)-(x + 1, 1) for x = 0, 1, ...:
// four vertices and six indices a quad, one sub-mesh over all of them.
// Vertex colours are (10 q, 20, 30, alpha) for quad q; UVs (x, y).
inline SharedMeshData* MakeCanvasQuadMesh(int quads, const CanvasTestMeshOptions& options = {}, float alpha = 1.0f)
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemMesh);
    VertexFormatAndDimension formats[kVertexChannelCount] = {};
    uint32_t mask = 1u << kVertexChannelPosition;
    formats[kVertexChannelPosition] = {kVertexFormatFloat, 3};
    if (options.normals)
    {
        mask |= 1u << kVertexChannelNormal;
        formats[kVertexChannelNormal] = {kVertexFormatFloat, 3};
    }
    if (options.tangents)
    {
        mask |= 1u << kVertexChannelTangent;
        formats[kVertexChannelTangent] = {kVertexFormatFloat, 4};
    }
    if (options.colorFormat >= 0)
    {
        mask |= 1u << kVertexChannelColor;
        formats[kVertexChannelColor] = {static_cast<uint8_t>(options.colorFormat), 4};
    }
    if (options.uv0)
    {
        mask |= 1u << kVertexChannelTexCoord0;
        formats[kVertexChannelTexCoord0] = {kVertexFormatFloat, 2};
    }
    VertexChannelsInfo channels = {};
    BuildVertexChannels(channels, formats, mask, 0);
    const uint32_t vertexCount = static_cast<uint32_t>(quads) * 4;
    VertexData& data = mesh->m_VertexData;
    data.SetChannels(channels, vertexCount);
    data.AllocateBlock();
    const uint32_t stride = data.GetStream(0).stride;
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const uint32_t q = v / 4;
        const float corner[2] = {static_cast<float>(q + ((v % 4 == 1 || v % 4 == 2) ? 1 : 0)), static_cast<float>((v % 4 >= 2) ? 1 : 0)};
        const float position[3] = {corner[0], corner[1], 0};
        std::memcpy(data.GetChannelData(kVertexChannelPosition) + v * stride, position, sizeof(position));
        if (options.normals)
        {
            const float normal[3] = {0, 1, 0};
            std::memcpy(data.GetChannelData(kVertexChannelNormal) + v * stride, normal, sizeof(normal));
        }
        if (options.tangents)
        {
            const float tangent[4] = {0, 0, 1, 1};
            std::memcpy(data.GetChannelData(kVertexChannelTangent) + v * stride, tangent, sizeof(tangent));
        }
        if (options.colorFormat == kVertexFormatColor)
        {
            const uint8_t color[4] = {static_cast<uint8_t>(10 * q), 20, 30, static_cast<uint8_t>(alpha * 255.0f + 0.5f)};
            std::memcpy(data.GetChannelData(kVertexChannelColor) + v * stride, color, sizeof(color));
        }
        else if (options.colorFormat == kVertexFormatFloat)
        {
            const float color[4] = {10.0f * q / 255.0f, 20 / 255.0f, 30 / 255.0f, alpha};
            std::memcpy(data.GetChannelData(kVertexChannelColor) + v * stride, color, sizeof(color));
        }
        if (options.uv0)
            std::memcpy(data.GetChannelData(kVertexChannelTexCoord0) + v * stride, corner, sizeof(corner));
    }
    mesh->m_IndexFormat = options.indices32 ? kIndexFormatUInt32 : kIndexFormatUInt16;
    const uint32_t indexSize = mesh->GetIndexSize();
    mesh->m_IndexBuffer.resize_uninitialized(static_cast<size_t>(quads) * 6 * indexSize);
    for (uint32_t q = 0; q < static_cast<uint32_t>(quads); ++q)
    {
        const uint32_t quad[6] = {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3};
        for (int j = 0; j < 6; ++j)
        {
            uint8_t* at = mesh->m_IndexBuffer.data() + (6 * q + j) * indexSize;
            if (options.indices32)
                std::memcpy(at, &quad[j], 4);
            else
            {
                const uint16_t value = static_cast<uint16_t>(quad[j]);
                std::memcpy(at, &value, 2);
            }
        }
    }
    SubMesh subMesh;
    subMesh.indexCount = static_cast<uint32_t>(quads) * 6;
    subMesh.vertexCount = vertexCount;
    mesh->m_SubMeshes.push_back(subMesh);
    return mesh;
}

// The registered material every drawn test record uses unless told
// otherwise.
inline int32_t GetCanvasTestMaterialID(int which = 0)
{
    EnsureCanvasClassesForTests();
    static std::vector<int32_t> s_IDs;
    while (static_cast<int>(s_IDs.size()) <= which)
        s_IDs.push_back(CreateObjectFromCode<Material>()->GetInstanceID());
    return s_IDs[static_cast<size_t>(which)];
}

// A record drawing the mesh's first sub-mesh with canvas bounds (x0, y0) to
// (x1, y1); the record holds a reference to the mesh.
inline CanvasInstruction MakeCanvasTestRecord(SharedMeshData* mesh, int32_t materialID, float x0, float y0, float x1, float y1)
{
    CanvasInstruction record;
    record.materials[0] = materialID;
    if (mesh != nullptr)
    {
        mesh->AddRef();
        record.meshData = mesh;
        record.subMeshes[0] = mesh->m_SubMeshes[0];
        record.subMeshCount = 1;
    }
    record.textureID = 1;
    record.canvasBounds = MinMaxAABB(Vector3f(x0, y0, 0), Vector3f(x1, y1, 0));
    record.lowerRect = Vector4f(x0, y0, -x1, -y1);
    record.upperRect = Vector4f(x1, y1, -x0, -y0);
    return record;
}

inline void ReleaseCanvasTestRecords(std::vector<CanvasInstruction>& records)
{
    for (CanvasInstruction& record : records)
        if (record.meshData != nullptr)
            record.meshData->Release();
    records.clear();
}

// A flat entry with canvas bounds (x0, y0) to (x1, y1), as extraction makes
// them; index is its position.
inline CanvasSortEntry MakeCanvasTestEntry(int32_t index, float x0, float y0, float x1, float y1, int32_t material = 1, int32_t texture = 1)
{
    CanvasSortEntry entry;
    entry.index = index;
    entry.materialID = material;
    entry.textureID = texture;
    entry.canvasBounds = MinMaxAABB(Vector3f(x0, y0, 0), Vector3f(x1, y1, 0));
    entry.lowerRect = Vector4f(x0, y0, -x1, -y1);
    entry.upperRect = Vector4f(x1, y1, -x0, -y0);
    entry.flat = 1;
    entry.valid = 1;
    entry.vertexCount = 4;
    entry.indexCount = 6;
    return entry;
}
