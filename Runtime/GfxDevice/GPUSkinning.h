#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

// A back end's store of one skinned renderer's bone matrices on the GPU
// (CreateGPUSkinPoseBuffer); the back end derives its own.
class GPUSkinPoseBuffer
{
public:
    GPUSkinPoseBuffer() = default;
    virtual ~GPUSkinPoseBuffer() = default;
    GPUSkinPoseBuffer(const GPUSkinPoseBuffer&) = delete;
    GPUSkinPoseBuffer& operator=(const GPUSkinPoseBuffer&) = delete;
};

// The bone matrices of one pose, shared between the job that computes them
// and the device that uploads them: the device waits for the fence, reads the
// matrices and drops its reference (the last one frees the record under its
// label).
struct SkinPoseData : GfxThreadSharedObject
{
    explicit SkinPoseData(MemLabelId label) : GfxThreadSharedObject(label), bones(label) {}

    JobFence fence;
    dynamic_array<Matrix4x4f> bones;
};
