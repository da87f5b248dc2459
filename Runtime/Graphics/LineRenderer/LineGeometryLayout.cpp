/*
 * Works out how many vertices each line's ribbon needs and packs the ribbons of one camera into a
 * single byte range. PlanCameraLineGeometry counts a line, checks its bytes against the limit and
 * only then advances the running total. A skipped or refused line therefore takes no space.
 */
#include "Runtime/Graphics/LineRenderer/LineGeometryLayout.h"

#include "Runtime/Logging/LogAssert.h"

LineVertexCount ComputeLineVertexCount(uint32_t positionCount, bool loop, int32_t numCornerVertices, int32_t numCapVertices)
{
    if (positionCount < 2)
        return {0, positionCount};
    const uint64_t n = uint64_t(positionCount) + (loop ? 1 : 0);
    const uint64_t corners = numCornerVertices > 0 ? uint64_t(numCornerVertices) : 0;
    // An open line joins at its n - 2 interior points. A loop of 4 points has n = 5 and joins at 5
    // + 1 - 2 = 4, its start included.
    const uint64_t joins = n + (loop ? 1 : 0) - 2;
    uint64_t vertices = 2 * n + 2 * corners * joins;
    if (numCapVertices >= 1 && !loop)
        vertices += 4 * uint64_t(numCapVertices) + 8;
    return {vertices, static_cast<uint32_t>(n)};
}

uint64_t PlaceLineVertices(uint64_t& runningBytes, uint64_t vertexCount, uint32_t stride)
{
    // Rounds up for strides that are not powers of two: 96 bytes at stride 52 give 147 / 52 = 2,
    // so first is 104.
    const uint64_t first = (runningBytes + stride - 1) / stride * stride;
    runningBytes = first + vertexCount * stride;
    return first;
}

uint64_t PlanCameraLineGeometry(const LineGeometryRequest* requests, uint32_t count, LineGeometryPlacement* placements)
{
    uint64_t running = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const LineGeometryRequest& request = requests[i];
        LineGeometryPlacement& placement = placements[i];
        const LineVertexCount lineCount =
            ComputeLineVertexCount(request.positionCount, request.loop, request.numCornerVertices, request.numCapVertices);
        // Filled in before the checks, so a line left out still reads as vertexCount 0.
        placement = {0, 0, lineCount.pointCount, LineVertexStride(request.generateLightingData)};
        if (lineCount.pointCount < 2)
            continue;
        if (!LineVertexBytesFit(lineCount.vertexCount, placement.stride))
        {
            EmitLog("Attempting to render too many vertices in a LineRenderer. Reduce position count, or corner vertex count.",
                    kLogModeScriptingWarning, __FILE__, __LINE__, request.instanceID);
            continue;
        }
        placement.firstByte = PlaceLineVertices(running, lineCount.vertexCount, placement.stride);
        placement.vertexCount = lineCount.vertexCount;
    }
    return running;
}
