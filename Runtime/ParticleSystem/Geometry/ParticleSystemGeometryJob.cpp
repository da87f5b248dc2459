/*
 * Turns one system's live particles into quad or mesh geometry inside a job. Execute finds a
 * record by index in its batch and hands it the device's pointers; WriteGeometry then allocates
 * scratch arrays, lets the renderer's service fill them, picks a writer and calls it. A batch is
 * one allocation of header, descriptors and records, so the descriptor pointer is enough to find
 * it. Release has to follow the writing and come before the block is freed.
 */
#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr size_t RoundUpTo4(size_t n)
{
    return (n + 3) & ~size_t(3);
}

constexpr size_t RoundUpTo16(size_t n)
{
    return (n + 15) & ~size_t(15);
}

// atan on [0, inf): the odd polynomial on [0, 1], pi/2 - atan(1/x) above.
float TwistArcTangent(float x)
{
    // Inverting above 1 keeps the polynomial's argument in [0, 1], and x = 0 never reaches the
    // division. For x = 2, t is 0.5 and the result is about 1.107.
    const bool inverted = x > 1.0f;
    const float t = inverted ? 1.0f / x : x;
    const float t2 = t * t;
    float p = 0.007862508f;
    p = p * t2 - 0.037013143f;
    p = p * t2 + 0.08387136f;
    p = p * t2 - 0.13487266f;
    p = p * t2 + 0.19881524f;
    p = p * t2 - 0.3332646f;
    p = p * t2 + 0.99999946f;
    const float a = p * t;
    return inverted ? 1.5707964f - a : a;
}
} // namespace

// ---------------------------------------------------------------------------
// Scratch arrays

ParticleRenderArrays::~ParticleRenderArrays()
{
    if (m_Block != nullptr)
        VELTO_FREE(kMemTempJobAlloc, m_Block);
}

// Can be called again: the earlier block is freed and the members reset first. The new memory is
// not cleared, so the arrays must be filled before a writer reads them.
void ParticleRenderArrays::Allocate(size_t particleCount, bool withFrames, bool withSortPairs)
{
    if (m_Block != nullptr)
        VELTO_FREE(kMemTempJobAlloc, m_Block);
    m_Block = nullptr;
    colors = nullptr;
    frames = nullptr;
    sortPairs = nullptr;
    capacity = 0;
    if (particleCount == 0)
        return;
    // Five particles give a capacity of 8: 32 bytes of colours, 32 of frames, 64 of sort pairs.
    // Each array therefore starts on a 16-byte boundary, whichever optional ones are present.
    capacity = RoundUpTo4(particleCount);
    // Four particles of each array fill whole 16-byte steps.
    const size_t colorBytes = capacity * sizeof(ColorRGBA32);
    const size_t frameBytes = withFrames ? capacity * sizeof(float) : 0;
    const size_t sortBytes = withSortPairs ? capacity * sizeof(ParticleSortPair) : 0;
    uint8_t* block = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, colorBytes + frameBytes + sortBytes, 16));
    m_Block = block;
    colors = reinterpret_cast<ColorRGBA32*>(block);
    if (withFrames)
        frames = reinterpret_cast<float*>(block + colorBytes);
    if (withSortPairs)
        sortPairs = reinterpret_cast<ParticleSortPair*>(block + colorBytes + frameBytes);
}

// ---------------------------------------------------------------------------
// Writer choice

int ParticleGeometryWriterChoice::QuadMember() const
{
    // The first three rows take four numbers each, 0 to 11; the others ignore threeAngles and take
    // two each from 12. Facing with three angles on the general path is (1 * 2 + 1) * 2 + 1 = 7.
    if (quadRow <= kParticleQuadVelocity)
        return (quadRow * 2 + (threeAngles ? 1 : 0)) * 2 + (general ? 1 : 0);
    return 12 + (quadRow - kParticleQuadStretched) * 2 + (general ? 1 : 0);
}

ParticleGeometryWriterChoice ChooseParticleGeometryWriter(int32_t meshCount, const ParticleRendererSettings& settings, uint32_t renderFlags,
                                                          bool uses3DRotation, bool uses3DSize, bool spriteSheet)
{
    ParticleGeometryWriterChoice choice;
    choice.meshCount = meshCount;
    const int32_t alignment = settings.m_RenderAlignment;
    const bool shadowPass = (renderFlags & kParticleRenderShadowCaster) != 0;
    // A light's view has no camera to face: facing draws as view alignment.
    const bool facing = alignment == kParticleAlignFacing && !shadowPass;
    if (meshCount > 0)
    {
        // The cast relies on world, local and velocity having the same values (1, 2 and 4) in both
        // enums. Facing in a shadow pass falls through to the common variant.
        if (alignment == kParticleAlignWorld || alignment == kParticleAlignLocal || alignment == kParticleAlignVelocity)
            choice.meshVariant = static_cast<uint8_t>(alignment);
        else if (facing)
            choice.meshVariant = kParticleMeshFacing;
        else
            choice.meshVariant = kParticleMeshCommon;
        return choice;
    }
    const Vector3f& pivot = settings.m_Pivot;
    // The limit is on the squared length, so it stands for a pivot about 0.0032 long: 0.01 in x
    // gives 1e-4 and counts, 0.001 gives 1e-6 and does not.
    choice.general = pivot.x * pivot.x + pivot.y * pivot.y + pivot.z * pivot.z > 1e-5f || uses3DSize || spriteSheet;
    switch (settings.m_RenderMode)
    {
    case kParticleRenderStretched:
        choice.quadRow = kParticleQuadStretched;
        break;
    case kParticleRenderHorizontal:
        choice.quadRow = kParticleQuadHorizontal;
        break;
    case kParticleRenderVertical:
        choice.quadRow = kParticleQuadVertical;
        break;
    default:
        // Velocity is tested first and, unlike facing, also holds in shadow passes. World and
        // local alignment share the billboard row.
        choice.quadRow = alignment == kParticleAlignVelocity ? kParticleQuadVelocity : facing ? kParticleQuadFacing : kParticleQuadBillboard;
        choice.threeAngles = uses3DRotation;
        break;
    }
    return choice;
}

// ---------------------------------------------------------------------------
// The job

void ParticleSystemGeometryJob::Init(ParticleSystem& system)
{
    memLabel = system.GetMemoryLabel();
    particles = &system.GetParticles();
    modules = &system.GetModules();
    meshBlock = ParticleMeshBlock{};
}

void ParticleSystemGeometryJob::WriteGeometry(uint8_t* vertexOutput, uint8_t* indexOutput)
{
    const UVModule& sheet = modules->uv;
    const bool sheetInEffect = sheet.enabled && (sheet.tilesX >= 2 || sheet.tilesY >= 2 || sheet.mode == kUVModeSprites);
    ParticleRenderArrays arrays;
    arrays.Allocate(particles->GetParticleCount(), sheetInEffect, settings.m_SortMode != 0);

    // Preparation comes before the writer choice because it may change renderData, whose flags the
    // choice reads. Without the service the arrays are zeroed, since Allocate leaves them
    // uninitialised.
    const ParticleRendererJobServices& renderer = GetParticleRendererJobServices();
    if (renderer.prepareJob != nullptr)
        renderer.prepareJob(*modules, arrays, *particles, renderData, settings);
    else if (arrays.capacity != 0)
    {
        std::memset(arrays.colors, 0, arrays.capacity * sizeof(ColorRGBA32));
        if (arrays.frames != nullptr)
            std::memset(arrays.frames, 0, arrays.capacity * sizeof(float));
        if (arrays.sortPairs != nullptr)
            std::memset(arrays.sortPairs, 0, arrays.capacity * sizeof(ParticleSortPair));
    }

    const ParticleGeometryWriterChoice choice =
        ChooseParticleGeometryWriter(meshBlock.meshCount, settings, renderData.flags, particles->uses3DRotation, particles->uses3DSize,
                                     sheet.enabled && sheet.mode == kUVModeSprites);
    // Quad writers get no index pointer, as quads draw with the batch's shared index list. The
    // scratch block is freed when arrays goes out of scope, so a writer must not keep pointers
    // into it.
    if (choice.meshCount > 0)
    {
        if (renderer.writeMeshParticles != nullptr)
            renderer.writeMeshParticles(*this, choice, vertexOutput, indexOutput, arrays);
    }
    else if (ParticleQuadWriterFunction writer = GetParticleQuadWriter(choice.QuadMember()))
        writer(vertexOutput, renderData, settings, *modules, *particles, arrays);
}

void ReleaseParticleMeshSlots(ParticleMeshBlock& block)
{
    // Clamped to the four slots that exist. Nulling the pointer after the free keeps a repeated
    // call from freeing the same list twice.
    const int32_t meshes = std::min(std::max(block.meshCount, 0), 4);
    for (int32_t i = 0; i < meshes; ++i)
    {
        ParticleMeshSlot& slot = block.meshes[i];
        slot.data.Release();
        if (slot.triangles != nullptr)
            VELTO_FREE(kMemTempJobAlloc, slot.triangles);
        slot.triangles = nullptr;
        slot.triangleIndexCount = 0;
    }
}

ParticleMeshBlock CopyParticleMeshBlockForDraw(const ParticleMeshBlock& block)
{
    // The copy briefly shares the triangles pointers with its source. Clearing all four slots
    // leaves the source as the one that frees them; instanceCount and the totals survive for the
    // draw.
    ParticleMeshBlock copy = block;
    for (ParticleMeshSlot& slot : copy.meshes)
    {
        slot.data = MeshRenderingData();
        slot.triangles = nullptr;
        slot.triangleIndexCount = 0;
    }
    return copy;
}

void ParticleSystemGeometryJob::Release()
{
    if (particles == nullptr)
        return;
    ReleaseParticleMeshSlots(meshBlock);
    // The last holder (the component destroyed meanwhile) frees both blocks
    // under the component's label.
    ParticleSystem::ReleaseParticleData(particles, modules);
    particles = nullptr;
    modules = nullptr;
}

void ParticleSystemGeometryJob::Execute(ParticleGeometryJobBatch& batch, uint32_t index)
{
    GeometryJobDescriptor& descriptor = batch.descriptors[index];
    ParticleSystemGeometryJob& record = batch.records[index];
    // A pointer of a zero count is no pointer (the device may place one).
    uint8_t* vertices = descriptor.vertexCount > 0 ? static_cast<uint8_t*>(descriptor.vertexData) : nullptr;
    uint8_t* indices = descriptor.indexCount > 0 ? static_cast<uint8_t*>(descriptor.indexData) : nullptr;
    // An index pointer without a vertex pointer marks the quad index job. Release stands outside
    // the branches so that the storage reference is dropped even when the device supplied no
    // memory.
    if (vertices == nullptr && indices != nullptr)
        WriteParticleQuadIndices(reinterpret_cast<uint16_t*>(indices), static_cast<uint32_t>(descriptor.indexCount));
    else if ((vertices != nullptr || indices != nullptr) && record.particles != nullptr)
        record.WriteGeometry(vertices, indices);
    record.Release();
}

void ParticleSystemGeometryJob::ExecuteInstanced(ParticleInstancedGeometryBlock& block)
{
    if (block.output.vertexData != nullptr && block.record.particles != nullptr)
        block.record.WriteGeometry(static_cast<uint8_t*>(block.output.vertexData), nullptr);
    // Release reads the record inside the block, so it must precede the free. The caller's
    // reference is dangling once this function returns.
    block.record.Release();
    FreeInstancedGeometryBlock(&block);
}

ParticleInstancedGeometryBlock* AllocateInstancedGeometryBlock()
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ParticleInstancedGeometryBlock), 16);
    ParticleInstancedGeometryBlock* block = new (memory) ParticleInstancedGeometryBlock{};
    block->record.meshBlock.instanced = 1;
    return block;
}

void FreeInstancedGeometryBlock(ParticleInstancedGeometryBlock* block)
{
    if (block == nullptr)
        return;
    block->~ParticleInstancedGeometryBlock();
    VELTO_FREE(kMemTempJobAlloc, block);
}

namespace
{
// Used both to place the descriptors and to step back from them, so the two offsets stay equal.
// With 8-byte pointers the batch takes 24 bytes and the descriptors start at 32.
constexpr size_t kBatchHeaderBytes = RoundUpTo16(sizeof(ParticleGeometryJobBatch));
} // namespace

ParticleGeometryJobBatch* GeometryJobBatchFromDescriptors(GeometryJobDescriptor* descriptors)
{
    return reinterpret_cast<ParticleGeometryJobBatch*>(reinterpret_cast<uint8_t*>(descriptors) - kBatchHeaderBytes);
}

ParticleGeometryJobBatch* AllocateGeometryJobBatch(uint32_t count)
{
    const size_t headerBytes = kBatchHeaderBytes;
    // Rounded so that the records, which require 16-byte alignment, start on a boundary: 120 bytes
    // of descriptors would take 128.
    const size_t descriptorBytes = RoundUpTo16(sizeof(GeometryJobDescriptor) * count);
    const size_t recordBytes = sizeof(ParticleSystemGeometryJob) * count;
    uint8_t* block = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, headerBytes + descriptorBytes + recordBytes, 16));
    ParticleGeometryJobBatch* batch = new (block) ParticleGeometryJobBatch{};
    batch->count = count;
    batch->descriptors = reinterpret_cast<GeometryJobDescriptor*>(block + headerBytes);
    batch->records = reinterpret_cast<ParticleSystemGeometryJob*>(block + headerBytes + descriptorBytes);
    for (uint32_t i = 0; i < count; ++i)
    {
        new (&batch->descriptors[i]) GeometryJobDescriptor{};
        new (&batch->records[i]) ParticleSystemGeometryJob{};
    }
    return batch;
}

void FreeGeometryJobBatch(ParticleGeometryJobBatch* batch)
{
    if (batch == nullptr)
        return;
    for (uint32_t i = 0; i < batch->count; ++i)
        batch->records[i].~ParticleSystemGeometryJob();
    VELTO_FREE(kMemTempJobAlloc, batch);
}

void WriteParticleQuadIndices(uint16_t* out, uint32_t indexCount)
{
    // An incomplete quad is dropped: 14 indices give 2 quads and 12 entries. With 16-bit indices
    // the list reaches 16384 quads, the last using vertices 65532 to 65535.
    const uint32_t quads = indexCount / 6;
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint16_t base = static_cast<uint16_t>(q * 4);
        out[0] = base;
        out[1] = static_cast<uint16_t>(base + 1);
        out[2] = static_cast<uint16_t>(base + 2);
        out[3] = base;
        out[4] = static_cast<uint16_t>(base + 2);
        out[5] = static_cast<uint16_t>(base + 3);
        out += 6;
    }
}

// ---------------------------------------------------------------------------
// Twist

__m128 QuaternionTwistAngle(__m128 rotation)
{
    // The roll is the angle between two up axes: the one the full rotation gives and the one left
    // by the shortest turn to the same forward axis. The aligned store needs q on a 16-byte
    // boundary.
    alignas(16) float q[4];
    _mm_store_ps(q, rotation);
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // The rotated forward and up axes: the third and second columns.
    const Vector3f forward(2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y));
    const Vector3f up(2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x));
    // The shortest arc from (0, 0, 1) to the forward axis: (-F.y, F.x, 0, F.z + |F|).
    float sx = -forward.y;
    float sy = forward.x;
    float sw = forward.z + std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
    // For a unit forward axis this equals 2 + 2 * forward.z, so it nears zero only close to (0, 0,
    // -1), where normalising would divide by zero.
    const float lengthSquared = sx * sx + sy * sy + sw * sw;
    if (lengthSquared <= 1e-30f)
    {
        // Forward turned onto (0, 0, -1): the half turn about x.
        sx = 1.0f;
        sy = 0.0f;
        sw = 0.0f;
    }
    else
    {
        const float r = 1.0f / std::sqrt(lengthSquared);
        sx *= r;
        sy *= r;
        sw *= r;
    }
    // Where the up axis lands without a twist: s applied to (0, 1, 0).
    const Vector3f untwisted(2.0f * sx * sy, 1.0f - 2.0f * sx * sx, 2.0f * sw * sx);
    // Rounding can push the cosine slightly past 1, which would put a negative number under the
    // square root below.
    const float c = std::min(std::max(Dot(up, untwisted), -1.0f), 1.0f);
    float angle = 1.5707964f;
    // An arc cosine built from the arc tangent: c = -0.5 gives a ratio of 1.732, an arc tangent of
    // 1.047 and an angle of 2.094. At c = 0 the division is skipped and the preset pi/2 stands.
    if (c != 0.0f)
    {
        const float ratio = std::sqrt(1.0f - c * c) / std::fabs(c);
        angle = c < 0.0f ? 3.14159265f - TwistArcTangent(ratio) : TwistArcTangent(ratio);
    }
    // The cosine has no direction, so the cross product supplies the sign. A quarter turn about z
    // takes up to (-1, 0, 0); the product is (0, 0, 1) and the angle stays positive.
    if (Dot(forward, Cross(untwisted, up)) < 0.0f)
        angle = -angle;
    return _mm_set1_ps(angle);
}
