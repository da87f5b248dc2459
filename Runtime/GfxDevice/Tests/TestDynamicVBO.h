#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"

// A dynamic VBO in memory that keeps every chunk it draws: the vertex bytes
// and indices released, the topology and the declaration.
class TestDynamicVBO : public DynamicVBO
{
public:
    struct Draw
    {
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        uint32_t vertexCount;
        uint32_t indexCount;
        uint32_t vertexStride;
        int topology;
        VertexDeclaration* vertexDecl;
    };

    explicit TestDynamicVBO(GfxDevice& device) : DynamicVBO(device), m_Owner(device) { LiveOwners().push_back(&device); }
    ~TestDynamicVBO() override
    {
        std::vector<GfxDevice*>& owners = LiveOwners();
        for (size_t i = 0; i < owners.size(); ++i)
            if (owners[i] == &m_Owner)
            {
                owners.erase(owners.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }

    // The guard for a test that installs the maker: when its scope ends it
    // first frees the VBOs the maker made (while their release is still
    // installed), then puts the services back.
    class ScopedMaker : public Seam<GfxDeviceServices>::ScopedOverride
    {
    public:
        ScopedMaker() = default;
        ~ScopedMaker()
        {
            while (!LiveOwners().empty())
                LiveOwners().back()->ReleaseDynamicVBO();
        }
    };

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, int topology, void** outVertices,
                  void** outIndices) override
    {
        ++chunkRequests;
        if (failChunks)
            return false;
        m_Stride = vertexStride;
        m_Topology = topology;
        m_Vertices.assign(static_cast<size_t>(vertexStride) * vertexCount, 0xCD);
        m_Indices.assign(indexCount, 0xCDCD);
        *outVertices = m_Vertices.data();
        *outIndices = indexCount > 0 ? m_Indices.data() : nullptr;
        return true;
    }

    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        ++releases;
        m_Released = Draw{std::vector<uint8_t>(m_Vertices.begin(), m_Vertices.begin() + static_cast<std::ptrdiff_t>(verticesWritten * m_Stride)),
                          std::vector<uint16_t>(m_Indices.begin(), m_Indices.begin() + indicesWritten),
                          verticesWritten,
                          indicesWritten,
                          m_Stride,
                          m_Topology,
                          nullptr};
    }

    void DrawChunk(VertexDeclaration* vertexDecl) override
    {
        m_Released.vertexDecl = vertexDecl;
        draws.push_back(m_Released);
    }

    void ReleaseRetiredBuffers() override {}

    // Installs the maker through the test's guard: every device then draws
    // through a TestDynamicVBO until the guard's scope ends.
    static void Install(const Seam<GfxDeviceServices>::ScopedOverride& services)
    {
        services->createDynamicVBO = [](GfxDevice& device, MemLabelId) -> DynamicVBO* { return new TestDynamicVBO(device); };
        services->destroyDynamicVBO = [](DynamicVBO* vbo, MemLabelId) { delete vbo; };
    }
    static std::vector<GfxDevice*>& LiveOwners()
    {
        static std::vector<GfxDevice*> owners;
        return owners;
    }
    static TestDynamicVBO& Of(GfxDevice& device) { return *static_cast<TestDynamicVBO*>(device.GetDynamicVBO()); }

    std::vector<Draw> draws;
    int chunkRequests = 0;
    int releases = 0;
    bool failChunks = false;

private:
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    uint32_t m_Stride = 0;
    int m_Topology = 0;
    Draw m_Released{};
    GfxDevice& m_Owner;
};
