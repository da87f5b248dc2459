#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// The largest difference between two vertex buffers, float by float (a
// colour word compared as a float too): what a benchmark prints to show its
// two loops write the same vertices.
inline double LargestVertexDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double largest = 0.0;
    const size_t size = std::min(a.size(), b.size());
    for (size_t i = 0; i + 4 <= size; i += 4)
    {
        float x, y;
        std::memcpy(&x, a.data() + i, 4);
        std::memcpy(&y, b.data() + i, 4);
        largest = std::max(largest, static_cast<double>(std::fabs(x - y)));
    }
    return largest;
}
