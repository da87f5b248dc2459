#include "Runtime/Graphics/LineRenderer/LineGeometryLayout.h"

LineVertexCount ComputeLineVertexCount(uint32_t positionCount, bool loop, int32_t numCornerVertices, int32_t numCapVertices)
{
    if (positionCount < 2)
        return {0, positionCount};
    const uint64_t n = uint64_t(positionCount) + (loop ? 1 : 0);
    const uint64_t corners = numCornerVertices > 0 ? uint64_t(numCornerVertices) : 0;
    const uint64_t joins = n + (loop ? 1 : 0) - 2;
    uint64_t vertices = 2 * n + 2 * corners * joins;
    if (numCapVertices >= 1 && !loop)
        vertices += 4 * uint64_t(numCapVertices) + 8;
    return {vertices, static_cast<uint32_t>(n)};
}

uint64_t PlaceLineVertices(uint64_t& runningBytes, uint64_t vertexCount, uint32_t stride)
{
    const uint64_t first = (runningBytes + stride - 1) / stride * stride;
    runningBytes = first + vertexCount * stride;
    return first;
}
