/*
 * Turns triangle strips into lists in two passes over the same windows of three indices. The first
 * counts the triangles to keep, so that the output grows once to its exact size, and the second
 * fills it. The 16 and 32 bit entry points share these templates, and both append 32-bit indices.
 */
#include "Runtime/Graphics/Mesh/TriangleStrips.h"

namespace
{
template <class Index> bool IsDegenerateStripTriangle(const Index* s)
{
    return s[0] == s[1] || s[1] == s[2] || s[0] == s[2];
}

template <class Index> int CountStripTriangles(const Index* indices, int count)
{
    int triangles = 0;
    for (int i = 0; i + 2 < count; ++i)
        if (!IsDegenerateStripTriangle(indices + i))
            ++triangles;
    return triangles;
}

template <class Index> void AppendStripAsTriangles(const Index* indices, int count, dynamic_array<uint32_t>& output)
{
    const int triangles = CountStripTriangles(indices, count);
    if (triangles == 0)
        return;
    size_t at = output.size();
    // Growing may move the storage, so the strip must not lie inside the output.
    output.resize_initialized(at + static_cast<size_t>(triangles) * 3, 0u);
    for (int i = 0; i + 2 < count; ++i)
    {
        const Index* s = indices + i;
        if (IsDegenerateStripTriangle(s))
            continue;
        // Parity comes from the position in the strip, so skipped triangles count: 0 1 2 2 3 4
        // keeps (0, 1, 2) and, at i = 3, (3, 2, 4).
        const bool odd = (i & 1) != 0;
        output[at++] = odd ? s[1] : s[0];
        output[at++] = odd ? s[0] : s[1];
        output[at++] = s[2];
    }
}
} // namespace

int CountStripTriangles16(const uint16_t* indices, int count)
{
    return CountStripTriangles(indices, count);
}

int CountStripTriangles32(const uint32_t* indices, int count)
{
    return CountStripTriangles(indices, count);
}

void AppendStripAsTriangles16(const uint16_t* indices, int count, dynamic_array<uint32_t>& output)
{
    AppendStripAsTriangles(indices, count, output);
}

void AppendStripAsTriangles32(const uint32_t* indices, int count, dynamic_array<uint32_t>& output)
{
    AppendStripAsTriangles(indices, count, output);
}
