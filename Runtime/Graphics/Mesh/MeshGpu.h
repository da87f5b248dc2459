#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class Mesh;
class MeshVertexFormat;

// Bits of GraphicsCaps::gpuSkinningCaps the upload reads: vertex streams
// skinned by compute work, blend shapes applied by compute work.
constexpr uint32_t kSkinningCapsComputeSkinning = 0x10;
constexpr uint32_t kSkinningCapsGpuBlendShapes = 0x40;

// The buffers, strides and declaration a draw binds. Streams are filled in
// order; the first streamCount entries are valid.
struct MeshVertexStreams
{
    GfxBuffer* indexBuffer = nullptr;
    uint32_t streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams] = {};
    VertexDeclaration* vertexDecl = nullptr;
};

// What a renderer keeps for a draw: one reference to each of the first four,
// so the geometry and buffers stay as they were when the record was taken
// while the mesh changes. Released with Release.
struct MeshDrawData
{
    SharedMeshData* sharedData = nullptr;
    SharedMeshData* additionalSharedData = nullptr;
    MeshBuffers* buffers = nullptr;
    MeshBuffers* additionalBuffers = nullptr;
    // The skinned or blended vertices that replace stream 0 (not held).
    GfxBuffer* stream0Replacement = nullptr;
    // A further stream a second pass may read as TexCoord4 (not held).
    GfxBuffer* extraStream = nullptr;

    // Drops the four references and empties the record.
    void Release();
    // FillMeshVertexStreams with the record's members, the extra stream only
    // when asked; stream 0 then becomes the replacement when there is one.
    bool SetupVertexStreams(MeshVertexStreams& out, uint32_t requiredChannels, uint32_t flags, bool useExtraStream) const;
};

// One sub-mesh draw, as the device takes it; the instance fields stay 0.
using SubMeshDrawRange = DrawBuffersRange;

// FillMeshVertexStreams flags: bit 0 leaves out the default stream and the
// declaration (the caller binds its own); any non-zero flags append to what
// out already holds instead of starting afresh.
enum MeshVertexStreamsFlags : uint32_t
{
    kMeshStreamsNoDeclaration = 1 << 0,
};

// Fills out from a holder and its shared data, with the additional mesh's
// streams and an extra stream after them when they fit. False when there is
// nothing to draw.
bool FillMeshVertexStreams(MeshVertexStreams& out, const SharedMeshData& data, const SharedMeshData* additionalData,
                           const MeshBuffers& buffers, const MeshBuffers* additionalBuffers, uint32_t requiredChannels,
                           GfxBuffer* extraStream, uint32_t flags);

// Appends a triangle list for every Quads and TriangleStrip sub-mesh to
// indices (a copy of the index buffer, in the index size of the form) and
// records where each went in the sub-mesh's triangulated fields.
void TriangulateSubMeshesForUpload(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint16_t>& indices);
void TriangulateSubMeshesForUpload(dynamic_array<SubMesh>& subMeshes, dynamic_array<uint32_t>& indices);

// The static format an extra stream is read through: TexCoord4 as Float x 3
// at offset 0 of stream 0. Resolved with the other static formats.
const MeshVertexFormat* GetExtraStreamVertexFormat();

// Deletes a buffer and hands back the compute-buffer id it carried; nulls it.
void ReleaseMeshGpuBuffer(GfxDevice& device, GfxBuffer*& buffer);

// Makes meshes upload to and release from the graphics device, and lets the
// device drop the shared data it was given. The mesh class installs them when
// the engine starts; tests install them around their work.
void InstallMeshGpuUpload();
void UninstallMeshGpuUpload();
