#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleTransform.h"

class ParticleSystemParticles;
struct ParticleSortPair;
struct SpriteFrameData;

// One mesh as the mesh particle writers read it: its triangle-list indices
// (format 1: 32-bit, else 16-bit), the particles that copy it when records
// are instanced, and its vertices by channel: 0 position (3 floats), 1 normal
// (3 floats), 2 tangent (4 floats), 3 colour (4 bytes), 4 + k UV set k
// (2 floats). A channel without data is missing.
struct MeshParticleSource
{
    static constexpr int kMaxUVSets = 8;
    static constexpr int kChannelCount = 4 + kMaxUVSets;

    struct Channel
    {
        const uint8_t* data = nullptr;
        uint32_t stride = 0;
    };

    int32_t indexFormat = 0;
    int32_t indexCount = 0;
    const void* indexData = nullptr;
    int32_t instanceCount = 0;
    uint32_t vertexCount = 0;
    // Added to every index (the sub-mesh's base vertex).
    uint32_t baseVertex = 0;
    Channel channels[kChannelCount];
};

// What a written vertex holds: position always, then normal, tangent
// (direction and sign) and colour as listed, then `uvSets` UV sets of two
// floats, set 1 followed by two more floats. With custom streams the UV sets
// go into the particle's stream block, which ends every vertex
// (`blockBytes` of it) in their place.
struct MeshParticleVertexLayout
{
    bool normal = false;
    bool tangent = false;
    bool color = false;
    int uvSets = 0;
    bool customStreams = false;
    uint32_t blockBytes = 0;

    size_t VertexSize() const;
};

// The layout of a custom stream list: normal, tangent and colour as listed,
// as many UV sets as UV streams are listed, the block of `blockBytes`.
MeshParticleVertexLayout MeshParticleLayoutFromStreams(const uint8_t* streams, uint32_t blockBytes);

// A job's custom streams once evaluated: every particle's block (particle P's
// at base + P x bytes) and the slots by stream id (null unless listed; for
// the streams the writers fill, the entry's address in particle 0's block).
struct MeshParticleStreamBlocks
{
    uint8_t* base = nullptr;
    uint32_t bytes = 0;
    uint8_t* slots[45] = {};
};

// The bytes of one particle's block that EvaluateParticleVertexStreams fills
// for `streams` (UV streams take none when instanced).
uint32_t MeshParticleStreamBlockBytes(const uint8_t* streams, bool instanced);

// Fills the blocks of every particle from `streams` (ids above the end id
// logged and skipped): UV streams take room unless instanced, the centre,
// velocity, speed and vertex index take room for the writers, every other
// stream is written for each particle. The sheet frame streams read the
// scratch's sheet positions times `frameCount`.
void EvaluateParticleVertexStreams(const uint8_t* streams, uint8_t* blockBase, uint32_t blockBytes, bool threeAngles, float frameCount,
                                   const ParticleSystemParticles& particles, const float* sheetPositions, MeshParticleStreamBlocks& out,
                                   bool instanced);

// The texture sheet as the animated kernel reads it: the UV sets to remap
// (bit k: set k), the frame count, and grid tiles or the sprite table.
struct MeshParticleSheet
{
    uint32_t uvMask = 0;
    float frameCount = 1.0f;
    bool sprites = false;
    uint32_t tilesX = 1;
    uint32_t tilesY = 1;
    const SpriteFrameData* spriteTable = nullptr;
};

// One particle's copy of `mesh` at `transform`, its colour times each mesh
// vertex colour; `output` moves past the written vertices. The animated
// form remaps the sheet's UV sets to the frame of `sheetPosition` (0..1)
// and writes (fraction, frame) after UV set 1 when that set is remapped.
void WriteMeshParticleVertices(const MeshParticleSource& mesh, const MeshParticleVertexLayout& layout, uint32_t particleColor,
                               const MeshParticleTransform& transform, uint8_t*& output);
void WriteMeshParticleVerticesAnimatedUV(const MeshParticleSource& mesh, const MeshParticleVertexLayout& layout, uint32_t particleColor,
                                         const MeshParticleTransform& transform, float sheetPosition, const MeshParticleSheet& sheet,
                                         uint8_t*& output);
// With custom streams: the particle's block gets its velocity (rotated,
// with the speed multiplier), speed and centre once, then each vertex its UV
// sets and its number before the block is appended. `sheet` is null for the
// plain kernel.
void WriteMeshParticleVerticesWithStreams(const MeshParticleSource& mesh, const MeshParticleVertexLayout& layout, uint32_t particleColor,
                                          const MeshParticleTransform& transform, const ParticleSystemParticles& particles, size_t index,
                                          const MeshParticleStreamBlocks& blocks, float sheetPosition, const MeshParticleSheet* sheet,
                                          uint8_t*& output);

// Per-job scratch of the geometry job: packed colours, texture-sheet
// positions (null without the sheet) and the sorted order (null unsorted).
struct ParticleGeometryScratch
{
    const uint32_t* colors = nullptr;
    const float* sheetPositions = nullptr;
    const ParticleSortPair* order = nullptr;
};

// One mesh-mode job: up to four meshes, the alignment (0 view, 1 world,
// 2 local, 3 facing, 4 velocity; any other value as view), the camera
// matrix, the local basis, the job's shared transform values (their roll
// already the camera's unless roll is allowed), the vertex layout, the
// sheet (null when not animated), the output index format, whether the
// device has 32-bit indices, and instancing with its record stride.
struct MeshParticleGeometryJob
{
    const MeshParticleSource* meshes[4] = {nullptr, nullptr, nullptr, nullptr};
    int meshCount = 0;
    int32_t alignment = 0;
    Matrix4x4f camera = Matrix4x4f::identity;
    Vector3f localBasis[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    MeshParticleJobValues values{};
    MeshParticleVertexLayout layout;
    const MeshParticleSheet* sheet = nullptr;
    int32_t indexFormat = 0;
    bool device32BitIndices = false;
    bool instanced = false;
    uint32_t instanceStride = 56;
    // The room the set-up reserved for the copies: they stop before the
    // first particle whose vertices or indices would not fit.
    uint64_t vertexBudget = ~0ull;
    uint64_t indexBudget = ~0ull;
    // Custom streams: the active list (null without them) and the bytes of
    // one particle's block (the instance record's custom block when
    // instanced). The sheet frame streams use the sheet's frame count.
    const uint8_t* customStreams = nullptr;
    uint32_t customBlockBytes = 0;
};

// Writes every particle in visiting order: instanced, one record each
// (12 transform words, the packed colour, the sheet frame; with custom
// streams the colour only when listed, then the particle's block with its
// velocity, speed and centre), grouped by mesh
// in the order of the meshes' instance counts; else the mesh copies and
// their indices, stopping at the first particle whose vertices would reach
// the vertex limit (65535 without 32-bit indices) or leave the budget.
// Nothing is written when the custom block is smaller than its list fills
// or a record does not fit the instance stride.
// Returns the particles written.
size_t WriteMeshParticleGeometry(const MeshParticleGeometryJob& job, const ParticleSystemParticles& particles,
                                 const ParticleGeometryScratch& scratch, uint8_t* vertexOutput, uint8_t* indexOutput);
