#pragma once

#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Seam.h"

class ParticleSystem;
class ParticleSystemModules;
class ParticleSystemParticles;

// The geometry of one visible particle system per frame: a job turns the live
// particles into vertices (and, for meshes, indices) in its region of a
// shared mapped vertex and index buffer. The main thread prepares a batch of
// records; the graphics device places the regions and runs the jobs on
// workers. One more job of each batch writes the quad index list that every
// quad-mode system of the batch draws with.

// What the device places and the job writes into: the write pointers (filled
// by the device, null for a zero count), the counts, the vertex stride and
// the index size (2 or 4) in bytes. The device's dynamic geometry entry.
using GeometryJobDescriptor = DynamicVBOGeometryJobEntry;

// Bits of ParticleSystemRenderData::flags.
enum ParticleRenderDataFlags : uint32_t
{
    kParticleRenderTilesXMask = 0x3FFu,        // bits 0-9: texture-sheet tiles in x
    kParticleRenderTilesYShift = 10,           // bits 10-18: tiles in y
    kParticleRenderUVChannelShift = 19,        // bits 19-24: the sheet's UV channel mask
    kParticleRenderSheetOn = 1u << 25,         // texture-sheet animation in effect
    kParticleRenderFlipInUse = 1u << 26,       // "m_Flip" is not the zero vector
    kParticleRenderLinearColors = 1u << 27,    // colours converted to linear space
    kParticleRenderShadowCaster = 1u << 28,    // rendered from a light, not a camera
    kParticleRenderLocalFromMatrix = 1u << 29, // local alignment takes the matrix's axes
    kParticleRenderOrthographic = 1u << 30,    // orthographic camera
    kParticleRenderNegateRotation = 1u << 31,  // 3D rotations negated (shape aligned to direction)
};

// The view the renderer's preparation fills for one job each frame; the
// writers read it. Four-vectors are four floats; matrices column-major.
struct alignas(16) ParticleSystemRenderData
{
    // World-to-camera rotation (three rows) and translation.
    float worldToCamera[3][4];
    float worldToCameraTranslation[4];
    // The camera basis in world space and the camera position.
    float cameraRight[4];
    float cameraUp[4];
    float cameraForward[4];
    float cameraPosition[4];
    // Stored particle positions to world space.
    Matrix4x4f simulationToWorld;
    // Quaternions (x, y, z, w): the camera's and the system's world rotation.
    float cameraRotation[4];
    float systemRotation[4];
    // Depth of a stored position p: a p.x + b p.y + c p.z + d.
    float depthPlane[4];
    // Camera space: the camera velocity, and the right and up axes of
    // horizontal and vertical billboards.
    Vector3f cameraVelocity;
    Vector3f billboardRight;
    Vector3f billboardUp;
    // The particle scale the corner axes are multiplied by.
    Vector3f scale;
    // The size bounds at depth d: lo = d minSizeSlope + minSizeOffset, hi =
    // d maxSizeSlope + maxSizeOffset.
    float minSizeSlope;
    float maxSizeSlope;
    float minSizeOffset;
    float maxSizeOffset;
    // For the renderer's orthographic sorting only.
    float cameraDistance;
    uint32_t sheetFrameCount;
    float normalBendWeight;
    uint32_t flags;
};

// The job's copy of the renderer's stored settings, in their stored order.
struct ParticleRendererSettings
{
    static constexpr int kMaxVertexStreams = 45;

    uint16_t m_RenderMode;
    uint16_t m_SortMode;
    float m_MinParticleSize;
    float m_MaxParticleSize;
    float m_CameraVelocityScale;
    float m_VelocityScale;
    float m_LengthScale;
    float m_SortingFudge;
    float m_NormalDirection;
    float m_ShadowBias;
    // 0 view, 1 world, 2 local, 3 facing, 4 velocity.
    int32_t m_RenderAlignment;
    Vector3f m_Pivot;
    Vector3f m_Flip;
    uint8_t m_UseCustomVertexStreams;
    uint8_t m_EnableGPUInstancing;
    uint8_t m_ApplyActiveColorSpace;
    uint8_t m_AllowRoll;
    // Stream ids, ended by id 45 (kMaxVertexStreams).
    uint8_t m_VertexStreams[kMaxVertexStreams + 1];
    // Bytes of one custom stream record.
    uint16_t customStreamStride;
    // The renderer's vertex stride and the UV sets its layout carries.
    uint16_t vertexStride;
    uint16_t uvCount;
    // The union of the local boxes of the renderer's meshes (mesh mode).
    Vector3f meshBoundsMin;
    Vector3f meshBoundsMax;
};

// Render modes and alignments of the settings.
enum ParticleRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretched = 1,
    kParticleRenderHorizontal = 2,
    kParticleRenderVertical = 3,
    kParticleRenderMesh = 4,
    kParticleRenderNone = 5,
};
enum ParticleRenderAlignment : int32_t
{
    kParticleAlignView = 0,
    kParticleAlignWorld = 1,
    kParticleAlignLocal = 2,
    kParticleAlignFacing = 3,
    kParticleAlignVelocity = 4,
};

// A mesh slot: the mesh library's draw record, which holds a reference on
// the mesh's shared geometry and one on its buffers (Mesh::AcquireDrawData),
// so that a mesh changed or destroyed on the main thread leaves the job's
// geometry as it was.
using MeshRenderingData = MeshDrawData;

// One mesh of a mesh-mode job: its references, the triangle list of a strip
// mesh (the job's own copy, "TempJobAlloc"; null for a triangle list mesh)
// and the particles that copy it when records are instanced.
struct ParticleMeshSlot
{
    MeshRenderingData data;
    uint32_t* triangles = nullptr;
    uint32_t triangleIndexCount = 0;
    int32_t instanceCount = 0;
};

// The meshes of the mesh render mode (mesh count 0 in the quad modes): up to
// four mesh slots, the totals the mesh writers emit, the index format (1:
// 32-bit), whether per-instance data is written instead, and for instanced
// draws the record's stride in bytes, the UV shift data (UV set 0 animated,
// tiles x, 1 / tiles x, 1 / tiles y) and whether the first mesh has colours.
struct ParticleMeshBlock
{
    int32_t meshCount = 0;
    ParticleMeshSlot meshes[4];
    uint32_t totalVertexCount = 0;
    uint32_t totalIndexCount = 0;
    int32_t indexFormat = 0;
    uint8_t instanced = 0;
    uint32_t instanceStride = 0;
    float uvShift[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    uint8_t meshColors = 0;
};
// Drops the references and frees the strip copies of the first mesh-count
// slots; the block keeps its counts.
void ReleaseParticleMeshSlots(ParticleMeshBlock& block);
// The block without the slots' references (what a frame's draw keeps).
ParticleMeshBlock CopyParticleMeshBlockForDraw(const ParticleMeshBlock& block);

// Per-job scratch arrays, one "TempJobAlloc" block (16-byte aligned), each
// array sized for the particle count rounded up to 4: colours, then the
// texture-sheet frames (when the sheet is in effect), then the sort pairs
// (when the renderer sorts). No particles: nothing allocated, all null.
struct ParticleSortPair
{
    uint32_t index;
    float key;
};
class ParticleRenderArrays
{
public:
    ParticleRenderArrays() = default;
    ~ParticleRenderArrays();
    ParticleRenderArrays(const ParticleRenderArrays&) = delete;
    ParticleRenderArrays& operator=(const ParticleRenderArrays&) = delete;

    void Allocate(size_t particleCount, bool withFrames, bool withSortPairs);

    ColorRGBA32* colors = nullptr;
    float* frames = nullptr;
    ParticleSortPair* sortPairs = nullptr;
    // The rounded count each array holds.
    size_t capacity = 0;

private:
    void* m_Block = nullptr;
};

// The writer a job calls. Quad modes: the row (billboard for view, world and
// local alignment; facing; velocity; stretched; horizontal; vertical), the
// three-angle form (billboard rows with 3D rotation) and the general path
// (pivot, 3D sizes or sprite frames) or the fast one. Mesh mode: one or
// several meshes and the alignment variant.
enum ParticleQuadRow : uint8_t
{
    kParticleQuadBillboard = 0,
    kParticleQuadFacing = 1,
    kParticleQuadVelocity = 2,
    kParticleQuadStretched = 3,
    kParticleQuadHorizontal = 4,
    kParticleQuadVertical = 5,
};
enum ParticleMeshVariant : uint8_t
{
    kParticleMeshCommon = 0,
    kParticleMeshWorld = 1,
    kParticleMeshLocal = 2,
    kParticleMeshFacing = 3,
    kParticleMeshVelocity = 4,
};
struct ParticleGeometryWriterChoice
{
    static constexpr int kQuadMemberCount = 18;

    int32_t meshCount = 0;
    uint8_t quadRow = kParticleQuadBillboard;
    uint8_t meshVariant = kParticleMeshCommon;
    bool threeAngles = false;
    bool general = false;

    // 0 to 17: the billboard rows by row, angles and path, then the
    // stretched, horizontal and vertical rows by path.
    int QuadMember() const;
};

// What the choice reads: the mesh count, the settings' mode, alignment and
// pivot, the shadow-caster flag, the storage's 3D flags and whether the
// texture sheet runs in sprite mode.
ParticleGeometryWriterChoice ChooseParticleGeometryWriter(int32_t meshCount, const ParticleRendererSettings& settings, uint32_t renderFlags,
                                                          bool uses3DRotation, bool uses3DSize, bool spriteSheet);

// One system's geometry job. A record of a batch block (or of an instanced
// block); it lives one frame.
struct alignas(16) ParticleSystemGeometryJob
{
    // Sets the label, the storage and the module block from the component
    // and empties the mesh block; the scheduler adds the storage reference.
    void Init(ParticleSystem& system);
    // Writes the system's geometry: the arrays, the renderer's preparation,
    // the writer the choice names.
    void WriteGeometry(uint8_t* vertexOutput, uint8_t* indexOutput);
    // Drops the mesh references and the storage reference; the holder that
    // drops the last frees the storage and the module block.
    void Release();

    // Descriptor and record `index` of the batch: the quad index list (no
    // vertex pointer, an index pointer), nothing (no pointers) or the
    // geometry; the record is released in every case.
    static void Execute(struct ParticleGeometryJobBatch& batch, uint32_t index);
    // The instanced mesh path: writes into the block's output (no indices),
    // releases the record and frees the block.
    static void ExecuteInstanced(struct ParticleInstancedGeometryBlock& block);

    MemLabelId memLabel;
    ParticleSystemRenderData renderData;
    ParticleMeshBlock meshBlock;
    ParticleRendererSettings settings;
    ParticleSystemParticles* particles = nullptr;
    ParticleSystemModules* modules = nullptr;
};

// A batch block: its descriptors and records, `count` of each (the last
// descriptor is the quad index job's, with a record that holds no storage).
struct ParticleGeometryJobBatch
{
    GeometryJobDescriptor* descriptors;
    ParticleSystemGeometryJob* records;
    uint32_t count;
};
// One "TempJobAlloc" block: the batch, its descriptors, its records
// (constructed empty).
ParticleGeometryJobBatch* AllocateGeometryJobBatch(uint32_t count);
// The device's free callback after the batch's last job.
void FreeGeometryJobBatch(ParticleGeometryJobBatch* batch);
// The batch whose descriptor array this is (the device hands the jobs the
// descriptors; the block starts with the batch just before them).
ParticleGeometryJobBatch* GeometryJobBatchFromDescriptors(GeometryJobDescriptor* descriptors);

// The instanced block: the output the device allocates (its header is the
// device's compute job data: the block and its size), then the record.
struct alignas(16) ParticleInstancedGeometryBlock
{
    GeometryJobData output;
    ParticleSystemGeometryJob record;
};
// One "TempJobAlloc" block (16-byte aligned), no output yet, an empty
// record marked instanced; freed by ExecuteInstanced, or by
// FreeInstancedGeometryBlock when it is not scheduled.
ParticleInstancedGeometryBlock* AllocateInstancedGeometryBlock();
void FreeInstancedGeometryBlock(ParticleInstancedGeometryBlock* block);

// The quad index list: 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3 for each whole quad of
// `indexCount` indices.
void WriteParticleQuadIndices(uint16_t* out, uint32_t indexCount);

// The roll of a unit rotation (x, y, z, w) about its own forward axis, in
// [-pi, pi], in all four lanes.
__m128 QuaternionTwistAngle(__m128 rotation);

// A quad writer: vertex destination, the view, the settings, the modules,
// the storage and the prepared arrays.
using ParticleQuadWriterFunction = void (*)(uint8_t* destination, const ParticleSystemRenderData& renderData,
                                            const ParticleRendererSettings& settings, const ParticleSystemModules& modules,
                                            const ParticleSystemParticles& particles, const ParticleRenderArrays& arrays);
// The writer of a quad member (0 to 17), null outside them.
ParticleQuadWriterFunction GetParticleQuadWriter(int member);

// What a geometry job asks of the particle renderer.
struct ParticleRendererJobServices
{
    // The per-job preparation: completes the view vectors, fills and sorts
    // the sort pairs, fills the colours and the sheet frames. Without it the
    // arrays are zero.
    void (*prepareJob)(const ParticleSystemModules& modules, ParticleRenderArrays& arrays, const ParticleSystemParticles& particles,
                       ParticleSystemRenderData& renderData, const ParticleRendererSettings& settings) = nullptr;
    // The mesh-particle writers of one variant (one mesh or several).
    void (*writeMeshParticles)(const ParticleSystemGeometryJob& job, const ParticleGeometryWriterChoice& choice, uint8_t* vertexOutput,
                               uint8_t* indexOutput, const ParticleRenderArrays& arrays) = nullptr;
};
VELTO_SEAM(ParticleRendererJobServices, GetParticleRendererJobServices, "VeltoParticleSystemRenderer")
