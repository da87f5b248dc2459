#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"

// The lit-frame benchmarks' mesh: a unit sphere of segments rings and
// segments steps around, (segments + 1)^2 vertices of a position and a
// normal (both the unit vector), 2 * segments^2 triangles with 16-bit
// indices.
struct BenchmarkSphereVertex
{
    float position[3];
    float normal[3];
};

inline void BuildBenchmarkSphere(int segments, std::vector<BenchmarkSphereVertex>& vertices, std::vector<uint16_t>& indices)
{
    const int n = segments;
    for (int ring = 0; ring <= n; ++ring)
        for (int step = 0; step <= n; ++step)
        {
            const float theta = 3.14159265f * ring / n, phi = 2.0f * 3.14159265f * step / n;
            const float x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = std::sin(theta) * std::sin(phi);
            vertices.push_back({{x, y, z}, {x, y, z}});
        }
    for (int ring = 0; ring < n; ++ring)
        for (int step = 0; step < n; ++step)
        {
            const uint16_t a = static_cast<uint16_t>(ring * (n + 1) + step), b = static_cast<uint16_t>(a + n + 1);
            for (uint16_t index : {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(b + 1)})
                indices.push_back(index);
        }
}

// The sphere in the device's buffers: positions and normals in one stream,
// its vertex declaration and the counts a draw range takes.
struct BenchmarkSphereBuffers
{
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    int indexCount = 0;
    int vertexCount = 0;
    VertexDeclaration* declaration = nullptr;
};

inline BenchmarkSphereBuffers UploadBenchmarkSphere(GfxDevice& device, int segments)
{
    std::vector<BenchmarkSphereVertex> sphere;
    std::vector<uint16_t> triangles;
    BuildBenchmarkSphere(segments, sphere, triangles);
    BenchmarkSphereBuffers buffers;
    buffers.vertexCount = static_cast<int>(sphere.size());
    buffers.indexCount = static_cast<int>(triangles.size());
    GfxBufferDesc vertexDesc;
    vertexDesc.size = sphere.size() * sizeof(BenchmarkSphereVertex);
    vertexDesc.target = kGfxBufferTargetVertex;
    vertexDesc.stride = sizeof(BenchmarkSphereVertex);
    buffers.vertices = device.CreateBuffer(vertexDesc);
    device.UpdateBuffer(buffers.vertices, sphere.data(), 0);
    GfxBufferDesc indexDesc;
    indexDesc.size = triangles.size() * sizeof(uint16_t);
    indexDesc.target = kGfxBufferTargetIndex;
    indexDesc.stride = 2;
    buffers.indices = device.CreateBuffer(indexDesc);
    device.UpdateBuffer(buffers.indices, triangles.data(), 0);
    VertexChannelsInfo layout{};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    layout.channels[1] = ChannelInfo{0, 12, 0, 3};
    buffers.declaration = device.GetVertexDeclaration(layout);
    return buffers;
}
