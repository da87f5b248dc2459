/*
 * Prepares what the mesh particle writers read. A slot first acquires the mesh's draw data, a
 * source is then built as a set of pointers into that slot, and the job finally gathers the
 * sources with the camera, renderer settings and texture sheet. Vertex and index data are not
 * copied on the way, except for a triangle list made from a strip. The slots, sources, settings
 * and sheet must therefore outlive the job that points at them.
 */
#include "Runtime/ParticleSystem/Renderer/MeshParticleJob.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/ParticleSystem/Geometry/ParticleQuadWriters.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"

namespace
{
// The format must match exactly, while the dimension is a minimum: a four-float normal passes a
// request for three, and the stride steps over the extra float.
bool ChannelIs(const VertexData& vertices, int channel, int format, int dimension)
{
    if (!vertices.HasChannel(channel))
        return false;
    const ChannelInfo& info = vertices.GetChannel(channel);
    return info.format == format && GetChannelDimension(info) >= dimension;
}

// A refused channel comes back with null data and stride 0, which the writers take as missing, so
// an unsuitable format is never read as floats.
MeshParticleSource::Channel ReadableChannel(const VertexData& vertices, int channel, bool readable)
{
    MeshParticleSource::Channel out;
    if (!readable)
        return out;
    const StridedVertexChannel strided = VertexChannelStrided(vertices, channel, 0);
    out.data = strided.data;
    out.stride = strided.data != nullptr ? strided.stride : 0;
    return out;
}
} // namespace

// Position is the one channel a mesh cannot do without; the others may be missing and the mesh
// still counts as drawable.
bool HasMeshParticleVertexData(const VertexData& vertices)
{
    return vertices.GetVertexCount() > 0 && ChannelIs(vertices, kVertexChannelPosition, kVertexFormatFloat, 3) &&
           VertexChannelStrided(vertices, kVertexChannelPosition, 0).data != nullptr;
}

// Looks at the first sub-mesh only. Topology, base vertex and index width are filled in even when
// the range is unusable, so test data or count before reading indices.
MeshParticleSubMeshIndices GetMeshParticleSubMeshIndices(const SharedMeshData& shared)
{
    MeshParticleSubMeshIndices out;
    if (shared.m_SubMeshes.empty())
        return out;
    const SubMesh& subMesh = shared.m_SubMeshes[0];
    const uint32_t size = shared.GetIndexSize();
    const size_t bufferSize = shared.m_IndexBuffer.size();
    out.topology = subMesh.topology;
    out.baseVertex = subMesh.baseVertex;
    out.indices32 = shared.m_IndexFormat == kIndexFormatUInt32;
    // Rejecting a start at or past the end also keeps the unsigned subtraction below from
    // wrapping. A start that is not a multiple of the index size would split indices.
    if (subMesh.firstByte >= bufferSize || subMesh.firstByte % size != 0)
        return out;
    out.data = shared.m_IndexBuffer.data() + subMesh.firstByte;
    // The count is cut to what the buffer holds: with 100 bytes, a start at 40 and 2-byte indices,
    // a sub-mesh claiming 36 indices gets 30.
    out.count = static_cast<uint32_t>(std::min<size_t>(subMesh.indexCount, (bufferSize - subMesh.firstByte) / size));
    if (out.count == 0)
        out.data = nullptr;
    return out;
}

bool IsMeshParticleTopology(int32_t topology)
{
    return topology == kPrimitiveTriangles || topology == kPrimitiveTriangleStrip;
}

// Any topology but a triangle list yields no indices here, strips included; a strip reaches the
// writers through the slot's own triangle list instead.
MeshParticleSubMeshIndices GetMeshParticleTriangleIndices(const SharedMeshData& shared)
{
    MeshParticleSubMeshIndices out = GetMeshParticleSubMeshIndices(shared);
    out.count = out.topology == kPrimitiveTriangles ? WholeTriangleIndexCount(out.count) : 0;
    if (out.count == 0)
        out.data = nullptr;
    return out;
}

// Takes a private copy of the strip's triangles, so the caller's list need not live on. The slot
// must not still own a list, because its pointer is overwritten. Without strip triangles the
// pointer stays null, which sends BuildMeshParticleSource to the mesh's own indices.
void AcquireParticleMeshSlot(ParticleMeshSlot& slot, Mesh& mesh, const uint32_t* stripTriangles, uint32_t stripIndexCount)
{
    Mesh::AcquireDrawData(slot.data, mesh, nullptr, nullptr, nullptr);
    slot.triangles = nullptr;
    slot.triangleIndexCount = 0;
    if (stripTriangles != nullptr && stripIndexCount > 0)
    {
        slot.triangles = static_cast<uint32_t*>(VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(uint32_t) * stripIndexCount, 16));
        std::memcpy(slot.triangles, stripTriangles, sizeof(uint32_t) * stripIndexCount);
        slot.triangleIndexCount = stripIndexCount;
    }
}

// On false, `out` holds its defaults. True promises readable positions but not indices: an
// unsupported topology still succeeds with an index count of 0.
bool BuildMeshParticleSource(const ParticleMeshSlot& slot, MeshParticleSource& out)
{
    out = MeshParticleSource();
    const SharedMeshData* shared = slot.data.sharedData;
    if (shared == nullptr || !HasMeshParticleVertexData(shared->m_VertexData))
        return false;
    const VertexData& vertices = shared->m_VertexData;
    out.vertexCount = vertices.GetVertexCount();
    out.instanceCount = slot.instanceCount;
    out.channels[0] = ReadableChannel(vertices, kVertexChannelPosition, true);
    out.channels[1] = ReadableChannel(vertices, kVertexChannelNormal, ChannelIs(vertices, kVertexChannelNormal, kVertexFormatFloat, 3));
    out.channels[2] = ReadableChannel(vertices, kVertexChannelTangent, ChannelIs(vertices, kVertexChannelTangent, kVertexFormatFloat, 4));
    // Two stored formats are accepted for colour, so the check runs once for each; both need four
    // components.
    const bool color =
        ChannelIs(vertices, kVertexChannelColor, kVertexFormatColor, 4) || ChannelIs(vertices, kVertexChannelColor, kVertexFormatUNorm8, 4);
    out.channels[3] = ReadableChannel(vertices, kVertexChannelColor, color);
    for (int k = 0; k < MeshParticleSource::kMaxUVSets; ++k)
        out.channels[4 + k] =
            ReadableChannel(vertices, kVertexChannelTexCoord0 + k, ChannelIs(vertices, kVertexChannelTexCoord0 + k, kVertexFormatFloat, 2));

    if (slot.triangles != nullptr)
    {
        // The base vertex keeps its default of 0 on this path, so the slot's list must already
        // hold final vertex numbers.
        out.indexFormat = 1;
        out.indexData = slot.triangles;
        out.indexCount = static_cast<int32_t>(WholeTriangleIndexCount(slot.triangleIndexCount));
    }
    else
    {
        const MeshParticleSubMeshIndices indices = GetMeshParticleTriangleIndices(*shared);
        out.indexFormat = indices.indices32 ? 1 : 0;
        out.indexData = indices.data;
        out.indexCount = static_cast<int32_t>(indices.count);
        out.baseVertex = indices.baseVertex;
    }
    return true;
}

void BuildMeshParticleGeometryJob(const ParticleSystemGeometryJob& job, const ParticleGeometryWriterChoice& choice,
                                  const MeshParticleSource* sources, int sourceCount, const UVModule* uvModule, MeshParticleSheet& sheet,
                                  MeshParticleGeometryJob& out)
{
    out = MeshParticleGeometryJob();
    const ParticleSystemRenderData& view = job.renderData;
    const ParticleRendererSettings& settings = job.settings;
    // Matches the four mesh pointers in the job: a fifth source is ignored and a negative count
    // becomes none.
    out.meshCount = std::clamp(sourceCount, 0, 4);
    for (int k = 0; k < out.meshCount; ++k)
        out.meshes[k] = &sources[k];
    out.alignment = choice.meshVariant;

    // The axes get w = 0 and the position w = 1, making the columns an ordinary camera-to-world
    // matrix.
    out.camera.SetColumn(0, Vector4f(view.cameraRight[0], view.cameraRight[1], view.cameraRight[2], 0.0f));
    out.camera.SetColumn(1, Vector4f(view.cameraUp[0], view.cameraUp[1], view.cameraUp[2], 0.0f));
    out.camera.SetColumn(2, Vector4f(view.cameraForward[0], view.cameraForward[1], view.cameraForward[2], 0.0f));
    out.camera.SetColumn(3, Vector4f(view.cameraPosition[0], view.cameraPosition[1], view.cameraPosition[2], 1.0f));

    MeshParticleJobValues& values = out.values;
    values.scale = view.scale;
    if ((view.flags & kParticleRenderLocalFromMatrix) != 0)
    {
        // The axes come straight from the matrix here, and local alignment also resets the scale
        // to one, so `view.scale` has no effect there.
        out.localBasis[0] = view.simulationToWorld.GetAxisX();
        out.localBasis[1] = view.simulationToWorld.GetAxisY();
        out.localBasis[2] = view.simulationToWorld.GetAxisZ();
        if (out.alignment == kParticleMeshLocal)
            values.scale = Vector3f(1.0f, 1.0f, 1.0f);
    }
    else
    {
        // Expands the rotation quaternion, which must be of unit length, into its three rotated
        // axes. A quarter turn about z (z = w = 0.7071) gives (0, 1, 0) for the first and (-1, 0,
        // 0) for the second.
        const float x = view.systemRotation[0], y = view.systemRotation[1], z = view.systemRotation[2], w = view.systemRotation[3];
        out.localBasis[0] = Vector3f(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w);
        out.localBasis[1] = Vector3f(2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w);
        out.localBasis[2] = Vector3f(2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y);
    }
    // Bounds with min above max on x count as empty and give no pivot offset. Otherwise the pivot
    // is a fraction of the mesh size with z negated: pivot (0.5, 0, 0.5) on a 2 x 2 x 4 mesh gives
    // (1, 0, -2).
    const Vector3f extent =
        settings.meshBoundsMin.x <= settings.meshBoundsMax.x ? settings.meshBoundsMax - settings.meshBoundsMin : Vector3f::zero;
    values.pivotOffset = Vector3f(settings.m_Pivot.x * extent.x, settings.m_Pivot.y * extent.y, -settings.m_Pivot.z * extent.z);
    values.flip = settings.m_Flip;
    values.system = view.simulationToWorld;
    values.negate = (view.flags & kParticleRenderNegateRotation) != 0;
    values.roll = 0.0f;
    // Only these two alignments take the camera's twist, and only when roll is disallowed; in all
    // other cases the shared roll stays 0.
    if ((out.alignment == kParticleMeshCommon || out.alignment == kParticleMeshFacing) && settings.m_AllowRoll == 0)
    {
        alignas(16) float roll[4];
        _mm_store_ps(roll, QuaternionTwistAngle(_mm_loadu_ps(view.cameraRotation)));
        values.roll = roll[0];
    }

    // The active list: with custom streams the writers evaluate it into each
    // particle's block of the set-up's size (the layout's extra stream bytes,
    // or the instance record's custom block when instanced), which ends every
    // vertex or record.
    const ParticleMeshBlock& meshes = job.meshBlock;
    if (settings.m_UseCustomVertexStreams != 0)
    {
        out.customStreams = settings.m_VertexStreams;
        out.customBlockBytes = settings.customStreamStride;
        out.layout = MeshParticleLayoutFromStreams(settings.m_VertexStreams, out.customBlockBytes);
    }
    else
    {
        MeshParticleVertexLayout& layout = out.layout;
        // The list ends at its end id or at the array's limit. UV streams are counted, not
        // recorded by number, so listing sets 0 and 2 gives a layout with two UV sets.
        for (int i = 0; i < ParticleRendererSettings::kMaxVertexStreams; ++i)
        {
            const uint8_t id = settings.m_VertexStreams[i];
            if (id == kParticleStreamListEnd)
                break;
            layout.normal |= id == kParticleStreamNormal;
            layout.tangent |= id == kParticleStreamTangent;
            layout.color |= id == kParticleStreamColor;
            layout.uvSets += id >= kParticleStreamTexCoord0 && id <= kParticleStreamTexCoord3 ? 1 : 0;
        }
    }

    out.sheet = nullptr;
    if ((view.flags & kParticleRenderSheetOn) != 0 && uvModule != nullptr)
    {
        const UVModule& uv = *uvModule;
        // The sheet lives in the caller's storage and is left untouched when the sheet is off; a
        // null `out.sheet` is what marks the job as not animated.
        sheet = MeshParticleSheet();
        // Six bits are kept, so UV sets 0 to 5 can be remapped; a mask of 3 selects sets 0 and 1.
        sheet.uvMask = (view.flags >> kParticleRenderUVChannelShift) & 0x3Fu;
        sheet.frameCount = static_cast<float>(view.sheetFrameCount);
        sheet.sprites = uv.enabled && uv.mode == kUVModeSprites;
        // A tile count of 0 in the packed flags is raised to 1, so the grid always has at least
        // one tile each way.
        sheet.tilesX = std::max(view.flags & kParticleRenderTilesXMask, 1u);
        sheet.tilesY = std::max((view.flags >> kParticleRenderTilesYShift) & 0x1FFu, 1u);
        sheet.spriteTable = uv.GetSpriteFrames().empty() ? nullptr : uv.GetSpriteFrames().data();
        // Sprite mode without any frames falls back to the grid, so the sprite flag is never set
        // alongside a null table.
        if (sheet.sprites && sheet.spriteTable == nullptr)
            sheet.sprites = false;
        out.sheet = &sheet;
    }

    out.indexFormat = meshes.indexFormat;
    out.device32BitIndices = GetGraphicsCaps().has32BitIndexBuffer;
    out.instanced = meshes.instanced != 0;
    // The records go at the stride the instance buffer was made with (none
    // set: the writer refuses rather than assume one).
    if (out.instanced)
        out.instanceStride = meshes.instanceStride;
    // These totals replace the unlimited defaults, so they must cover every copy that is meant to
    // be written.
    out.vertexBudget = meshes.totalVertexCount;
    out.indexBudget = meshes.totalIndexCount;
}
