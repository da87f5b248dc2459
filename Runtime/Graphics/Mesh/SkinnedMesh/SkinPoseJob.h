#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"

class SharedMeshData;
struct BlendShapeData;

// The skin record of one skinned mesh renderer: what one CPU deformation of
// its mesh reads and where it writes. One block from "TempJobAlloc", aligned
// to 64 bytes: this header, then max(bone count, 1) skin matrices, then one
// float per active blend shape. It starts with the geometry job's header, so
// that the device's skin callback finds the mapped output there.
//
// Threads: made on the main thread; the device's geometry job deforms and
// releases it; any holder may drop the last reference.
struct SkinPoseJob
{
    GeometryJobData deviceOutput;
    const void* sourceVertices;
    void* outputVertices;
    uint32_t vertexStride;
    const void* boneInfluences;
    int32_t bonesPerVertex;
    int32_t boneCount;
    uint32_t vertexCount;
    uint8_t hasNormals;
    uint8_t hasTangents;
    Matrix4x4f* skinMatrices;
    float* blendWeights;
    uint32_t blendShapeCount;
    const BlendShapeData* blendShapes;
    float minBlendWeight;
    float maxBlendWeight;
    JobFence fence;
    SharedMeshData* sharedMeshData;
    std::atomic<int32_t> refCount;
    uint8_t releaseAfterRun;
    // Names the mesh in the message broken blend-shape data gives.
    const char* meshName;
    int32_t meshInstanceID;

    // A zeroed record with room for the matrices and weights; reference
    // count 1, release-after-run set.
    static SkinPoseJob* Create(int32_t boneCount, uint32_t blendShapeCount);
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one waits on the fence, drops the shared
    // mesh data and frees the block. A null record is accepted.
    static void Release(SkinPoseJob* job);
};

// The record's deformation: the source copied to the output without bones
// and blend shapes; blend shapes first into a temporary copy; then the
// vertices skinned by their influences. Nothing without an output.
void DeformSkinnedMesh(SkinPoseJob& job);

// The device's skin callback (a geometry job function): the mapped output
// becomes the record's, the record is deformed and released.
void SkinPoseJobGeometryCallback(void* jobData);
