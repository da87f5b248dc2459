#include "Runtime/ParticleSystem/Renderer/MeshParticleGeometry.h"

#include <cmath>
#include <cstring>

#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleIndices.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleLimits.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleVertexMath.h"

size_t MeshParticleVertexLayout::VertexSize() const
{
    size_t size = 12;
    size += normal ? 12 : 0;
    size += tangent ? 16 : 0;
    size += color ? 4 : 0;
    size += static_cast<size_t>(uvSets) * 8;
    size += uvSets > 1 ? 8 : 0;
    return size;
}

namespace
{
// A channel walked by pointer and stride; a missing one reads its default
// with stride 0.
struct ChannelReader
{
    const uint8_t* data;
    uint32_t stride;
};

const float kZeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const uint32_t kWhite = 0xFFFFFFFFu;

ChannelReader Channel(const MeshParticleSource& mesh, int channel, const void* fallback)
{
    const MeshParticleSource::Channel& c = mesh.channels[channel];
    if (c.data != nullptr)
        return ChannelReader{c.data, c.stride};
    return ChannelReader{static_cast<const uint8_t*>(fallback), 0};
}

// UV set k: the set itself, else the nearest present set below it, else (0, 0).
ChannelReader UVChannel(const MeshParticleSource& mesh, int set)
{
    for (int k = set; k >= 0; --k)
        if (mesh.channels[4 + k].data != nullptr)
            return ChannelReader{mesh.channels[4 + k].data, mesh.channels[4 + k].stride};
    return ChannelReader{reinterpret_cast<const uint8_t*>(kZeros), 0};
}

Vector3f ReadVector3(const uint8_t* p)
{
    float v[3];
    std::memcpy(v, p, sizeof(v));
    return Vector3f(v[0], v[1], v[2]);
}

template <class T> void Put(uint8_t*& out, const T& value)
{
    std::memcpy(out, &value, sizeof(T));
    out += sizeof(T);
}

void PutVector3(uint8_t*& out, const Vector3f& v)
{
    const float f[3] = {v.x, v.y, v.z};
    Put(out, f);
}

struct SheetFrame
{
    const MeshParticleSheet* sheet;
    float frameValue;
};

Vector2f RemapUV(const Vector2f& uv, int set, const SheetFrame& frame)
{
    const MeshParticleSheet& sheet = *frame.sheet;
    const uint32_t i = MeshParticleSheetFrame(frame.frameValue, set);
    if (sheet.sprites)
        return RemapMeshParticleSpriteUV(uv, i, sheet.frameCount, sheet.spriteTable);
    return RemapMeshParticleGridUV(uv, i, sheet.tilesX, sheet.tilesY);
}

template <bool kNormal, bool kTangent, bool kColor>
void WriteVertices(const MeshParticleSource& mesh, int uvSets, uint32_t particleColor, const MeshParticleTransform& transform,
                   const SheetFrame* frame, uint8_t*& output)
{
    const Vector4f& c0 = transform.full[0];
    const Vector4f& c1 = transform.full[1];
    const Vector4f& c2 = transform.full[2];
    const Vector4f& t = transform.full[3];
    const MeshParticleNormalMatrix normals = ComputeMeshParticleNormalMatrix(c0, c1, c2);

    ChannelReader position = Channel(mesh, 0, kZeros);
    ChannelReader normal = Channel(mesh, 1, kZeros);
    ChannelReader tangent = Channel(mesh, 2, kZeros);
    ChannelReader color = Channel(mesh, 3, &kWhite);
    ChannelReader uv[MeshParticleSource::kMaxUVSets];
    const int sets = uvSets < MeshParticleSource::kMaxUVSets ? (uvSets > 0 ? uvSets : 0) : MeshParticleSource::kMaxUVSets;
    for (int k = 0; k < sets; ++k)
        uv[k] = UVChannel(mesh, k);

    // The two floats after UV set 1: (fraction, frame) when set 1 is remapped.
    float setOneTail[2] = {0.0f, 0.0f};
    if (frame != nullptr && (frame->sheet->uvMask & 2u) != 0)
    {
        setOneTail[0] = frame->frameValue - std::trunc(frame->frameValue);
        setOneTail[1] = frame->frameValue;
    }

    uint8_t* out = output;
    for (uint32_t j = 0; j < mesh.vertexCount; ++j)
    {
        const Vector3f p = ReadVector3(position.data + static_cast<size_t>(j) * position.stride);
        PutVector3(out, Vector3f(t.x + c0.x * p.x + c1.x * p.y + c2.x * p.z, t.y + c0.y * p.x + c1.y * p.y + c2.y * p.z,
                                 t.z + c0.z * p.x + c1.z * p.y + c2.z * p.z));
        if constexpr (kNormal)
            PutVector3(out, TransformMeshParticleNormal(normals, ReadVector3(normal.data + static_cast<size_t>(j) * normal.stride)));
        if constexpr (kTangent)
        {
            float tangentValue[4];
            std::memcpy(tangentValue, tangent.data + static_cast<size_t>(j) * tangent.stride, sizeof(tangentValue));
            PutVector3(out, TransformMeshParticleNormal(normals, Vector3f(tangentValue[0], tangentValue[1], tangentValue[2])));
            Put(out, tangentValue[3]);
        }
        if constexpr (kColor)
        {
            uint32_t meshColor;
            std::memcpy(&meshColor, color.data + static_cast<size_t>(j) * color.stride, sizeof(meshColor));
            Put(out, MultiplyMeshParticleColor(meshColor, particleColor));
        }
        for (int k = 0; k < sets; ++k)
        {
            float value[2];
            std::memcpy(value, uv[k].data + static_cast<size_t>(j) * uv[k].stride, sizeof(value));
            Vector2f coordinate(value[0], value[1]);
            if (frame != nullptr && (frame->sheet->uvMask & (1u << k)) != 0)
                coordinate = RemapUV(coordinate, k, *frame);
            const float pair[2] = {coordinate.x, coordinate.y};
            Put(out, pair);
            if (k == 1)
                Put(out, setOneTail);
        }
    }
    output = out;
}

using VertexWriter = void (*)(const MeshParticleSource&, int, uint32_t, const MeshParticleTransform&, const SheetFrame*, uint8_t*&);

VertexWriter ChooseVertexWriter(const MeshParticleVertexLayout& layout)
{
    static const VertexWriter kWriters[8] = {
        WriteVertices<false, false, false>, WriteVertices<false, false, true>, WriteVertices<false, true, false>,
        WriteVertices<false, true, true>,   WriteVertices<true, false, false>, WriteVertices<true, false, true>,
        WriteVertices<true, true, false>,   WriteVertices<true, true, true>,
    };
    return kWriters[(layout.normal ? 4 : 0) | (layout.tangent ? 2 : 0) | (layout.color ? 1 : 0)];
}

template <int kAlignment>
void Transform(MeshParticleTransform& out, const MeshParticleGeometryJob& job, const Vector3f basis[3], size_t index,
               const ParticleSystemParticles& particles)
{
    if constexpr (kAlignment == 3)
        CalculateMeshParticleTransformFacing(out, job.values, index, particles, particles.size, job.camera);
    else if constexpr (kAlignment == 4)
        CalculateMeshParticleTransformVelocity(out, job.values, index, particles, particles.size);
    else
        CalculateMeshParticleTransform(out, job.values, index, particles, particles.size, basis);
}

uint8_t* CopyIndices(uint8_t* destination, int32_t destinationFormat, const MeshParticleSource& mesh, uint32_t baseVertex)
{
    const size_t count = mesh.indexCount > 0 ? static_cast<size_t>(mesh.indexCount) : 0;
    if (count == 0 || mesh.indexData == nullptr)
        return destination;
    if (mesh.indexFormat == 1)
    {
        const uint32_t* source = static_cast<const uint32_t*>(mesh.indexData);
        return destinationFormat == 1
                   ? reinterpret_cast<uint8_t*>(CopyMeshIndices32To32(reinterpret_cast<uint32_t*>(destination), source, count, baseVertex))
                   : reinterpret_cast<uint8_t*>(CopyMeshIndices32To16(reinterpret_cast<uint16_t*>(destination), source, count, baseVertex));
    }
    const uint16_t* source = static_cast<const uint16_t*>(mesh.indexData);
    return destinationFormat == 1
               ? reinterpret_cast<uint8_t*>(CopyMeshIndices16To32(reinterpret_cast<uint32_t*>(destination), source, count, baseVertex))
               : reinterpret_cast<uint8_t*>(CopyMeshIndices16To16(reinterpret_cast<uint16_t*>(destination), source, count, baseVertex));
}

template <int kAlignment, bool kSeveral>
size_t WriteMembers(const MeshParticleGeometryJob& job, const ParticleSystemParticles& particles, const ParticleGeometryScratch& scratch,
                    uint8_t* vertexOutput, uint8_t* indexOutput)
{
    Vector3f basis[3];
    if constexpr (kAlignment == 0)
        MeshParticleViewBasis(job.camera, basis);
    else if constexpr (kAlignment == 1)
    {
        basis[0] = Vector3f(1, 0, 0);
        basis[1] = Vector3f(0, 1, 0);
        basis[2] = Vector3f(0, 0, 1);
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            basis[i] = job.localBasis[i];
    }

    const size_t count = particles.GetParticleCount();
    const float frameCount = job.sheet != nullptr ? job.sheet->frameCount : 0.0f;
    MeshParticleTransform transform;

    if (job.instanced)
    {
        uint32_t next[4] = {0, 0, 0, 0};
        for (int m = 1; m < job.meshCount && m < 4; ++m)
            next[m] = next[m - 1] + static_cast<uint32_t>(job.meshes[m - 1] != nullptr && job.meshes[m - 1]->instanceCount > 0
                                                              ? job.meshes[m - 1]->instanceCount
                                                              : 0);
        for (size_t i = 0; i < count; ++i)
        {
            const size_t p = scratch.order != nullptr ? scratch.order[i].index : i;
            Transform<kAlignment>(transform, job, basis, p, particles);
            const int mesh = kSeveral ? ChooseParticleMesh(job.meshCount, particles, p) : 0;
            const uint32_t slot = next[mesh]++;
            uint8_t* record = vertexOutput + static_cast<size_t>(slot) * job.instanceStride;
            float words[12];
            for (int c = 0; c < 4; ++c)
            {
                words[c * 3 + 0] = transform.full[c].x;
                words[c * 3 + 1] = transform.full[c].y;
                words[c * 3 + 2] = transform.full[c].z;
            }
            std::memcpy(record, words, sizeof(words));
            const uint32_t color = scratch.colors != nullptr ? scratch.colors[p] : kWhite;
            std::memcpy(record + 48, &color, 4);
            const float frame = scratch.sheetPositions != nullptr ? scratch.sheetPositions[p] * frameCount : 0.0f;
            std::memcpy(record + 52, &frame, 4);
        }
        return count;
    }

    const uint64_t limit = job.device32BitIndices ? 4294967295ull : 65535ull;
    uint64_t base = 0;
    uint64_t indicesWritten = 0;
    uint8_t* vertices = vertexOutput;
    uint8_t* indices = indexOutput;
    const VertexWriter writer = ChooseVertexWriter(job.layout);
    for (size_t i = 0; i < count; ++i)
    {
        const size_t p = scratch.order != nullptr ? scratch.order[i].index : i;
        const uint32_t color = scratch.colors != nullptr ? scratch.colors[p] : kWhite;
        Transform<kAlignment>(transform, job, basis, p, particles);
        const int meshIndex = kSeveral ? ChooseParticleMesh(job.meshCount, particles, p) : 0;
        const MeshParticleSource* mesh = job.meshes[meshIndex];
        if (mesh == nullptr)
            continue;
        const uint64_t meshIndices = mesh->indexCount > 0 ? static_cast<uint64_t>(mesh->indexCount) : 0;
        if (base + mesh->vertexCount >= limit || base + mesh->vertexCount > job.vertexBudget || indicesWritten + meshIndices > job.indexBudget)
            return i;
        if (job.sheet != nullptr)
        {
            const float position = scratch.sheetPositions != nullptr ? scratch.sheetPositions[p] : 0.0f;
            const SheetFrame frame{job.sheet, job.sheet->frameCount * position};
            writer(*mesh, job.layout.uvSets, color, transform, &frame, vertices);
        }
        else
            writer(*mesh, job.layout.uvSets, color, transform, nullptr, vertices);
        indices = CopyIndices(indices, job.indexFormat, *mesh, static_cast<uint32_t>(base));
        base += mesh->vertexCount;
        indicesWritten += meshIndices;
    }
    return count;
}

template <bool kSeveral>
size_t WriteByAlignment(const MeshParticleGeometryJob& job, const ParticleSystemParticles& particles,
                        const ParticleGeometryScratch& scratch, uint8_t* vertexOutput, uint8_t* indexOutput)
{
    switch (job.alignment)
    {
    case 1:
        return WriteMembers<1, kSeveral>(job, particles, scratch, vertexOutput, indexOutput);
    case 2:
        return WriteMembers<2, kSeveral>(job, particles, scratch, vertexOutput, indexOutput);
    case 3:
        return WriteMembers<3, kSeveral>(job, particles, scratch, vertexOutput, indexOutput);
    case 4:
        return WriteMembers<4, kSeveral>(job, particles, scratch, vertexOutput, indexOutput);
    default:
        return WriteMembers<0, kSeveral>(job, particles, scratch, vertexOutput, indexOutput);
    }
}
} // namespace

void WriteMeshParticleVertices(const MeshParticleSource& mesh, const MeshParticleVertexLayout& layout, uint32_t particleColor,
                               const MeshParticleTransform& transform, uint8_t*& output)
{
    ChooseVertexWriter(layout)(mesh, layout.uvSets, particleColor, transform, nullptr, output);
}

void WriteMeshParticleVerticesAnimatedUV(const MeshParticleSource& mesh, const MeshParticleVertexLayout& layout, uint32_t particleColor,
                                         const MeshParticleTransform& transform, float sheetPosition, const MeshParticleSheet& sheet,
                                         uint8_t*& output)
{
    const SheetFrame frame{&sheet, sheet.frameCount * sheetPosition};
    ChooseVertexWriter(layout)(mesh, layout.uvSets, particleColor, transform, &frame, output);
}

size_t WriteMeshParticleGeometry(const MeshParticleGeometryJob& job, const ParticleSystemParticles& particles,
                                 const ParticleGeometryScratch& scratch, uint8_t* vertexOutput, uint8_t* indexOutput)
{
    if (job.meshCount <= 0 || job.meshCount > 4 || job.meshes[0] == nullptr)
        return 0;
    return job.meshCount > 1 ? WriteByAlignment<true>(job, particles, scratch, vertexOutput, indexOutput)
                             : WriteByAlignment<false>(job, particles, scratch, vertexOutput, indexOutput);
}
