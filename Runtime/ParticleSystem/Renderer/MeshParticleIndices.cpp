/*
 * Copies index lists while adding a vertex offset to each index, with one template doing the work
 * behind four entry points that fix the source and destination widths.
 */
#include "Runtime/ParticleSystem/Renderer/MeshParticleIndices.h"

namespace
{
// Whole triangles three at a time, then the indices of a partial one, so
// that every slot the destination moves past is written.
template <class Out, class In> Out* CopyIndices(Out* destination, const In* source, size_t count, uint32_t baseVertex)
{
    size_t i = 0;
    for (; i + 3 <= count; i += 3)
    {
        // The sum is formed in 32 bits and then cast. A 16-bit output keeps the low half, so 65530
        // + 10 is stored as 4; the caller must keep sums within 65535.
        destination[i] = static_cast<Out>(source[i] + baseVertex);
        destination[i + 1] = static_cast<Out>(source[i + 1] + baseVertex);
        destination[i + 2] = static_cast<Out>(source[i + 2] + baseVertex);
    }
    // With a count of 7, the loop above writes slots 0 to 5 and this one writes slot 6.
    for (; i < count; ++i)
        destination[i] = static_cast<Out>(source[i] + baseVertex);
    return destination + count;
}
} // namespace

uint32_t* CopyMeshIndices32To32(uint32_t* destination, const uint32_t* source, size_t count, uint32_t baseVertex)
{
    return CopyIndices(destination, source, count, baseVertex);
}

uint16_t* CopyMeshIndices32To16(uint16_t* destination, const uint32_t* source, size_t count, uint32_t baseVertex)
{
    return CopyIndices(destination, source, count, baseVertex);
}

uint32_t* CopyMeshIndices16To32(uint32_t* destination, const uint16_t* source, size_t count, uint32_t baseVertex)
{
    return CopyIndices(destination, source, count, baseVertex);
}

uint16_t* CopyMeshIndices16To16(uint16_t* destination, const uint16_t* source, size_t count, uint32_t baseVertex)
{
    return CopyIndices(destination, source, count, baseVertex);
}
