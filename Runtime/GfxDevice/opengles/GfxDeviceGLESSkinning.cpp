/*
 * Creates, fills and deletes the bone pose buffers and hands skinning requests to the
 * transform-feedback queue. Requests can pile up there until one asks to run.
 */
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

// The device's skin pose buffers and transform-feedback skinning requests.

GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    if (!IsTransformFeedbackSkinningSupported(m_Api.GetCaps()))
        return nullptr;
    // Aligned allocation plus placement new: the buffer must be released through
    // DeleteGPUSkinPoseBuffer, not with delete.
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(TransformFeedbackSkinPoseBuffer), alignof(TransformFeedbackSkinPoseBuffer));
    return new (memory) TransformFeedbackSkinPoseBuffer();
}

void GfxDeviceGLES::UpdateSkinBonePoses(GPUSkinPoseBuffer* buffer, SkinPoseData* poseData)
{
    if (poseData == nullptr)
        return;
    // The fence is waited on before the bones are read, since jobs may still be writing them. The
    // pose data is released even when there is no buffer to fill, so the caller must not use it
    // afterwards.
    SyncFence(poseData->fence);
    if (buffer != nullptr)
        UpdateTransformFeedbackPoseBuffer(*static_cast<TransformFeedbackSkinPoseBuffer*>(buffer), poseData->bones.data(),
                                          static_cast<int>(poseData->bones.size()));
    poseData->Release();
}

void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Must come before the destructor, as queued skinning may still refer to this buffer.
    ForgetTransformFeedbackSkinning(buffer);
    buffer->~GPUSkinPoseBuffer();
    VELTO_FREE(kMemGfxDevice, buffer);
}

void GfxDeviceGLES::SkinWithTransformFeedback(const SkinInputStream* streams, uint32_t streamCount, GPUSkinPoseBuffer* poseBuffer,
                                              GfxBuffer* source, uint32_t firstVertex, uint32_t bonesPerVertex, GfxBuffer* destination,
                                              uint32_t flags, bool runNow)
{
    QueueTransformFeedbackSkinning(m_Api, streams, streamCount, static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer), source, firstVertex,
                                   bonesPerVertex, destination, flags);
    // Passing false lets requests gather: three calls with false, false and true queue three and
    // run them together.
    if (!runNow)
        return;
    // The draws need the bound framebuffer complete, rasterization off or not.
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->ApplyPendingLoadActions(false);
    RunTransformFeedbackSkinning(m_Api);
}
