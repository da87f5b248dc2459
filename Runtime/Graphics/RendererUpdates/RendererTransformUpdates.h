#pragma once

#include <cmath>
#include <cstdint>

#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

// What the transform jobs of the scene renderer types share.

// A context of the common header alone ("TempJobAlloc") with the renderer
// scene's boxes: the create and single-renderer create of a type that keeps
// no state of its own, and its finish.
RendererTypeUpdateContext* CreatePlainRendererUpdateContext(void* frameContext);
RendererTypeUpdateContext* CreatePlainSingleRendererUpdateContext(void* frameContext, BaseRenderer& renderer);
void FinishPlainRendererUpdateContext(RendererTypeUpdateContext* context);

// The renderer a listener scan is handed for a transform (registered as its
// BaseRenderer), as its own type; null where none is registered.
template <class RendererType> RendererType* ListenedRenderer(void* listener)
{
    return listener != nullptr ? static_cast<RendererType*>(static_cast<BaseRenderer*>(listener)) : nullptr;
}

// A local box through a matrix: the centre transformed, the extents spread
// over the absolute values of the matrix's 3x3 part. Inline: the update
// loops use the box in registers.
inline AABB TransformRendererBounds(const AABB& local, const Matrix4x4f& matrix)
{
    const Vector3f& extent = local.GetExtent();
    Vector3f worldExtent;
    for (int row = 0; row < 3; ++row)
        worldExtent[row] = std::fabs(matrix(row, 0)) * extent.x + std::fabs(matrix(row, 1)) * extent.y + std::fabs(matrix(row, 2)) * extent.z;
    return AABB(matrix.MultiplyPoint3(local.GetCenter()), worldExtent);
}

// The update's frame (the context's value) in the renderer's transform data:
// on the frame's first update the previous matrix becomes the old world
// matrix (the new one for a renderer new to the scene, last frame -1) and the
// frame is stamped; then the world matrix is stored. Answers the renderer's
// last-update frame from now on.
inline int32_t ApplyRendererWorldMatrix(const RendererTypeUpdateContext& context, TransformInfo& info, int32_t lastFrame,
                                        const Matrix4x4f& world)
{
    const int32_t frame = static_cast<int32_t>(context.value);
    if (frame != lastFrame)
    {
        // A renderer new to the scene has no earlier matrix of its own.
        info.prevWorldMatrix = lastFrame == -1 ? world : info.worldMatrix;
        info.frameStamp = context.value;
    }
    info.worldMatrix = world;
    return frame;
}

// ApplyRendererWorldMatrix with the new world matrix written straight into
// the record by writeWorld(Matrix4x4f&), after the old one was kept: no
// matrix just written is copied again.
template <class WriteWorld>
inline int32_t ApplyRendererWorldMatrixInPlace(const RendererTypeUpdateContext& context, TransformInfo& info, int32_t lastFrame,
                                               WriteWorld writeWorld)
{
    const int32_t frame = static_cast<int32_t>(context.value);
    const bool firstThisFrame = frame != lastFrame;
    if (firstThisFrame && lastFrame != -1)
        info.prevWorldMatrix = info.worldMatrix;
    writeWorld(info.worldMatrix);
    if (firstThisFrame)
    {
        // A renderer new to the scene has no earlier matrix of its own.
        if (lastFrame == -1)
            info.prevWorldMatrix = info.worldMatrix;
        info.frameStamp = context.value;
    }
    return frame;
}

// A local box through a matrix (as TransformRendererBounds) stored float by
// float into the record's box and, when given, the scene's: a box copied
// whole right after it was written in parts would wait for the writes.
inline void StoreTransformedRendererBounds(const AABB& local, const Matrix4x4f& matrix, AABB& box, AABB* sceneBox)
{
    const Vector3f& extent = local.GetExtent();
    const Vector3f center = matrix.MultiplyPoint3(local.GetCenter());
    float worldExtent[3];
    for (int row = 0; row < 3; ++row)
        worldExtent[row] = std::fabs(matrix(row, 0)) * extent.x + std::fabs(matrix(row, 1)) * extent.y + std::fabs(matrix(row, 2)) * extent.z;
    AABB* const boxes[2] = {&box, sceneBox};
    for (AABB* out : boxes)
    {
        if (out == nullptr)
            continue;
        out->GetCenter().x = center.x;
        out->GetCenter().y = center.y;
        out->GetCenter().z = center.z;
        out->GetExtent().x = worldExtent[0];
        out->GetExtent().y = worldExtent[1];
        out->GetExtent().z = worldExtent[2];
    }
}

// The renderer's world box into the scene's boxes (when it is in the scene
// and the context has them).
void StoreRendererSceneBounds(const RendererTypeUpdateContext& context, const BaseRenderer& renderer);
