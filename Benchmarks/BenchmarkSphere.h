#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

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
