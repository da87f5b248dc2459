/*
 * Issues draws that have no vertex buffer, after checking that the device can perform them. A
 * direct draw goes straight to the device or, for quads without native support, through a shared
 * index buffer; an indirect draw takes its arguments from a GPU buffer. Refused draws return
 * before the frame statistics are touched.
 */
#include "Runtime/Graphics/GraphicsHelper/ProceduralDraws.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
// Errors of the procedural draws carry no file name.
void ReportProceduralDrawError(const char* message)
{
    LogRecord record;
    record.message = message;
    record.mode = kLogModeError;
    EmitLogRecord(record);
}

bool IsTessellationActive(GfxDevice& device)
{
    return device.IsShaderStageActive(4) || device.IsShaderStageActive(5);
}

// The same figure goes into the primitive and vertex counters. Direct draws pass instances times
// vertices; indirect draws pass 1, as their real counts sit in a GPU buffer.
void CountProceduralDraw(GfxDevice& device, int64_t geometry)
{
    GfxFrameStats& counters = device.GetFrameStats();
    ++counters.draws;
    ++counters.drawOperations;
    // The geometry counters: primitives and vertices.
    counters.primitives += geometry;
    counters.primitivesSent += geometry;
    counters.vertices += geometry;
}
} // namespace

void DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Counts of 0 and 1 need no instancing support and pass.
    if (instanceCount >= 2 && (caps.shaderCaps & kShaderCapsInstancing) == 0)
    {
        ReportProceduralDrawError("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // Quads also go to the device unchanged while a tessellation stage is active, even without
    // native quad support.
    if (topology != kProceduralTopologyQuads || caps.hasNativeQuad || IsTessellationActive(device))
    {
        device.DrawNullGeometry(topology, vertexCount, instanceCount);
    }
    else
    {
        if (vertexCount < 4)
            return;
        // Whole quads only: 10 vertices give 2 quads and 12 indices, two triangles each, and the
        // last two vertices are not indexed.
        const int quadCount = vertexCount / 4;
        // Quad counts above the 16-bit limit need 32-bit indices, so this is settled before a
        // buffer is requested.
        if (quadCount > GfxDevice::kQuadIndexBuffer16Quads && !caps.has32BitIndexBuffer)
        {
            ReportProceduralDrawError("Too much quads for DrawProcedural (platform does not support 32bits index buffer)");
            return;
        }
        GfxBuffer* indices = device.GetQuadIndexBuffer(quadCount);
        if (indices == nullptr)
        {
            ReportProceduralDrawError("Unable to create ProceduralQuad Index Buffer");
            return;
        }
        device.DrawIndexedNullGeometry(0, indices, quadCount * 6, instanceCount, 0);
    }
    // Widened before multiplying: 100000 instances of 100000 vertices would overflow 32 bits.
    CountProceduralDraw(device, static_cast<int64_t>(instanceCount) * vertexCount);
}

void DrawProceduralIndirect(int topology, uint32_t argsBuffer, uint32_t argsOffset)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Compared with the whole mask because both bits are required; a plain non-zero test would
    // accept either one.
    if ((caps.shaderCaps & kShaderCapsIndirectDraws) != kShaderCapsIndirectDraws)
    {
        ReportProceduralDrawError("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argsBuffer == 0)
    {
        ReportProceduralDrawError("Graphics.DrawProceduralIndirect with invalid buffer");
        return;
    }
    // Emulation needs the vertex count on the CPU to size the index buffer, and here it is in the
    // argument buffer.
    if (topology == kProceduralTopologyQuads && !caps.hasNativeQuad)
    {
        ReportProceduralDrawError("DrawProceduralIndirect can't draw quads if platform does not support quad topology");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, ComputeBufferID(argsBuffer), argsOffset);
    CountProceduralDraw(device, 1);
}
