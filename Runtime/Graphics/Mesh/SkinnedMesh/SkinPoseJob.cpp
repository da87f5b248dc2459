/*
 * Deforms a mesh's vertices on the CPU, blend shapes first and bones second, from one
 * reference-counted job record. Create places the record, its skin matrices and its blend weights
 * in a single block, which the caller then fills. The geometry callback picks the output memory,
 * runs DeformSkinnedMesh and, if the record says so, drops a reference. Where skinning cannot run,
 * the vertices are copied through so that the output is still written.
 */
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinPoseJob.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/SkinVertices.h"

namespace
{
// Applies to the block and, through the rounded header size, to the matrices behind the header.
constexpr size_t kSkinPoseAlignment = 64;

size_t SkinPoseHeaderSize()
{
    // Rounds up to the next multiple of 64: a 200-byte record would take 256 bytes.
    return (sizeof(SkinPoseJob) + kSkinPoseAlignment - 1) / kSkinPoseAlignment * kSkinPoseAlignment;
}

// Position (12 bytes) and tangent (16 bytes) without a normal: the core's
// loops have no such layout.
constexpr uint32_t kPositionTangentStride = 28;

void ReadFloats(const uint8_t* source, float* out, int count)
{
    // memcpy reads floats from a byte pointer without relying on its alignment or breaking
    // aliasing rules.
    std::memcpy(out, source, sizeof(float) * static_cast<size_t>(count));
}

void WriteFloats(uint8_t* target, const float* values, int count)
{
    std::memcpy(target, values, sizeof(float) * static_cast<size_t>(count));
}

// The weighted sum of the influencing matrices of one vertex.
void BlendVertexMatrix(const Matrix4x4f* matrices, const void* influences, int bonesPerVertex, uint32_t vertex, Matrix4x4f& out)
{
    // One-bone influences are bare matrix indices without weights, so the matrix is taken whole.
    if (bonesPerVertex == 1)
    {
        out = matrices[static_cast<const int32_t*>(influences)[vertex]];
        return;
    }
    // Any count other than 1 or 2 is read as four influences, so the array must then hold
    // BoneWeights4 records.
    const int count = bonesPerVertex == 2 ? 2 : 4;
    const float* weights;
    const int32_t* indices;
    if (count == 2)
    {
        const BoneWeights2& record = static_cast<const BoneWeights2*>(influences)[vertex];
        weights = record.weight;
        indices = record.boneIndex;
    }
    else
    {
        const BoneWeights4& record = static_cast<const BoneWeights4*>(influences)[vertex];
        weights = record.weight;
        indices = record.boneIndex;
    }
    // The first bone assigns, so out needs no clearing. Weights are used as given, not normalised:
    // elements 4 and 8 at 0.75 and 0.25 give 3 + 2 = 5.
    for (int e = 0; e < 16; ++e)
        out.m_Data[e] = matrices[indices[0]].m_Data[e] * weights[0];
    for (int k = 1; k < count; ++k)
        for (int e = 0; e < 16; ++e)
            out.m_Data[e] += matrices[indices[k]].m_Data[e] * weights[k];
}

// The portable form for position and tangent without normal.
void SkinPositionTangent(const SkinPoseJob& job, const uint8_t* source, uint8_t* output)
{
    for (uint32_t v = 0; v < job.vertexCount; ++v)
    {
        Matrix4x4f matrix;
        BlendVertexMatrix(job.skinMatrices, job.boneInfluences, job.bonesPerVertex, v, matrix);
        const uint8_t* in = source + size_t{v} * kPositionTangentStride;
        uint8_t* out = output + size_t{v} * kPositionTangentStride;
        float values[7];
        ReadFloats(in, values, 7);
        const Vector3f position = matrix.MultiplyPoint3(Vector3f(values[0], values[1], values[2]));
        const Vector3f tangent = matrix.MultiplyVector3(Vector3f(values[3], values[4], values[5]));
        // The tangent's fourth float, values[6], is passed through and not transformed.
        const float result[7] = {position.x, position.y, position.z, tangent.x, tangent.y, tangent.z, values[6]};
        WriteFloats(out, result, 7);
    }
}

// False means nothing has been written, which lets the caller fall back to a plain copy.
bool SkinVerticesOfJob(const SkinPoseJob& job, const void* source, void* output)
{
    const bool normals = job.hasNormals != 0;
    const bool tangents = job.hasTangents != 0;
    // The loops read packed skinning vertices only.
    if (job.vertexStride != 12u + (normals ? 12u : 0u) + (tangents ? 16u : 0u))
        return false;
    // This case has to be taken before the layout is chosen: without normals the choice below is
    // kSkinPosition, which does not describe 28-byte vertices.
    if (!normals && tangents)
    {
        SkinPositionTangent(job, static_cast<const uint8_t*>(source), static_cast<uint8_t*>(output));
        return true;
    }
    const SkinVertexLayout layout = !normals ? kSkinPosition : (tangents ? kSkinPositionNormalTangent : kSkinPositionNormal);
    const SkinVerticesFunc kernel = GetSkinVerticesKernels().Get(job.bonesPerVertex, layout);
    if (kernel == nullptr)
        return false;
    const uint8_t* begin = static_cast<const uint8_t*>(source);
    const uint8_t* end = begin + size_t{job.vertexCount} * static_cast<size_t>(GetSkinVertexStride(layout));
    kernel(job.skinMatrices, begin, end, job.boneInfluences, output);
    return true;
}
} // namespace

SkinPoseJob* SkinPoseJob::Create(int32_t boneCount, uint32_t blendShapeCount)
{
    // One matrix slot is reserved even without bones, and the weights' offset counts it too. For 0
    // bones and 5 weights the block is the header + 64 + 20 bytes.
    const size_t matrices = static_cast<size_t>(std::max(boneCount, 1));
    const size_t size = SkinPoseHeaderSize() + matrices * sizeof(Matrix4x4f) + size_t{blendShapeCount} * sizeof(float);
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, size, kSkinPoseAlignment);
    if (memory == nullptr)
        return nullptr;
    if ((reinterpret_cast<uintptr_t>(memory) & (kSkinPoseAlignment - 1)) != 0)
        ErrorString("cachedPose should be cache line aligned");
    // The matrices and weights are written by whoever fills the record.
    std::memset(memory, 0, SkinPoseHeaderSize());
    SkinPoseJob* job = new (memory) SkinPoseJob();
    uint8_t* block = static_cast<uint8_t*>(memory);
    job->boneCount = boneCount;
    job->skinMatrices = boneCount > 0 ? reinterpret_cast<Matrix4x4f*>(block + SkinPoseHeaderSize()) : nullptr;
    job->blendShapeCount = blendShapeCount;
    job->blendWeights = blendShapeCount > 0 ? reinterpret_cast<float*>(block + SkinPoseHeaderSize() + matrices * sizeof(Matrix4x4f)) : nullptr;
    job->maxBlendWeight = 1.0f;
    // Relaxed order is enough, as no other thread knows the record yet.
    job->refCount.store(1, std::memory_order_relaxed);
    // By default the callback gives up this first reference, so a holder that needs the record
    // after the run clears the flag or holds another reference.
    job->releaseAfterRun = 1;
    job->meshName = "";
    return job;
}

void SkinPoseJob::Release(SkinPoseJob* job)
{
    if (job == nullptr || job->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Work behind the fence may still use the record or the mesh data, so it ends before either
    // goes. The fence must stand for earlier work, not for this job, because DeformSkinnedMesh
    // waits on it from inside the job.
    SyncFence(job->fence);
    // The record owns one reference to the mesh data and gives it back here.
    if (job->sharedMeshData != nullptr)
        job->sharedMeshData->Release();
    job->~SkinPoseJob();
    VELTO_FREE(kMemTempJobAlloc, job);
}

void DeformSkinnedMesh(SkinPoseJob& job)
{
    // The wait comes before the fields are looked at, so that inputs prepared by that work are
    // complete.
    WaitForJobGroup(job.fence);
    if (job.outputVertices == nullptr || job.sourceVertices == nullptr)
        return;
    const size_t bytes = size_t{job.vertexCount} * job.vertexStride;
    // Matrices, influences and a positive bone count are all needed; lacking one, the mesh is
    // treated as having no bones.
    const bool bones = job.skinMatrices != nullptr && job.boneInfluences != nullptr && job.bonesPerVertex > 0;
    const bool blendShapes = job.blendShapeCount > 0 && job.blendShapes != nullptr;
    if (!bones && !blendShapes)
    {
        std::memcpy(job.outputVertices, job.sourceVertices, bytes);
        return;
    }
    const void* source = job.sourceVertices;
    void* blended = nullptr;
    if (blendShapes)
    {
        BlendShapeDeformation deformation;
        deformation.sourceVertices = job.sourceVertices;
        deformation.vertexCount = job.vertexCount;
        deformation.stride = job.vertexStride;
        deformation.hasNormals = job.hasNormals != 0;
        deformation.hasTangents = job.hasTangents != 0;
        deformation.blendShapes = job.blendShapes;
        deformation.weights = job.blendWeights;
        deformation.weightCount = job.blendShapeCount;
        deformation.minWeight = job.minBlendWeight;
        deformation.maxWeight = job.maxBlendWeight;
        deformation.meshName = job.meshName;
        deformation.meshInstanceID = job.meshInstanceID;
        // With no skinning to follow, the shapes write straight to the output and need no
        // temporary buffer.
        if (!bones)
        {
            ApplyBlendShapes(deformation, job.outputVertices);
            return;
        }
        // Skinning reads the blended vertices from here. 100 vertices of 40 bytes take 4000; the
        // minimum of 16 avoids a request for zero bytes.
        blended = VELTO_MALLOC_ALIGNED(kMemTempAlloc, std::max<size_t>(bytes, 16), 16);
        ApplyBlendShapes(deformation, blended);
        source = blended;
    }
    // The fallback copies source, not job.sourceVertices, so blend shapes already applied are
    // kept.
    if (!SkinVerticesOfJob(job, source, job.outputVertices))
        std::memcpy(job.outputVertices, source, bytes);
    if (blended != nullptr)
        VELTO_FREE(kMemTempAlloc, blended);
}

void SkinPoseJobGeometryCallback(void* jobData)
{
    SkinPoseJob* job = static_cast<SkinPoseJob*>(jobData);
    if (job->deviceOutput.vertexData != nullptr)
        job->outputVertices = job->deviceOutput.vertexData;
    // A buffer smaller than the vertices takes nothing.
    if (job->deviceOutput.vertexData != nullptr && job->deviceOutput.vertexBytes < size_t{job->vertexCount} * job->vertexStride)
        job->outputVertices = nullptr;
    // A null output makes this return right after its wait. For 100 vertices of 40 bytes, a device
    // buffer of 3999 bytes is refused whole, not partly filled.
    DeformSkinnedMesh(*job);
    // This may free the record, so nothing reads job afterwards.
    if (job->releaseAfterRun != 0)
        SkinPoseJob::Release(job);
}
