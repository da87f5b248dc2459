#pragma once

#include <cmath>
#include <cstdint>

#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The update of a renderer whose transform is a hierarchy's root: its world
// matrix is the root's own translation x rotation x scale (the bits SetTRS
// and CalculateGlobalMatrix give), applied as ApplyRendererWorldMatrix
// applies one, and its box stored as StoreTransformedRendererBounds stores
// it. The matrix's columns and the box stay in registers from first to last
// and are stored whole: a matrix read back right after it was stored in
// parts waits for the stores. Answers the renderer's last-update frame.
inline int32_t ApplyRootRendererTransform(const RendererTypeUpdateContext& context, TransformInfo& info, int32_t lastFrame,
                                          const Vector4f& position, const Quaternionf& rotation, const Vector4f& scale, AABB* sceneBox)
{
    float r[9];
    QuaternionRotationColumns(rotation, r);
#if defined(__SSE2__)
    // Each lane the scalar form's product or sum, in the same order; the
    // fourth row's zeros are set, not multiplied (a zero times a negative or
    // infinite scale is not +0).
    const __m128 column0 = _mm_mul_ps(_mm_setr_ps(r[0], r[1], r[2], 0.0f), _mm_setr_ps(scale.x, scale.x, scale.x, 0.0f));
    const __m128 column1 = _mm_mul_ps(_mm_setr_ps(r[3], r[4], r[5], 0.0f), _mm_setr_ps(scale.y, scale.y, scale.y, 0.0f));
    const __m128 column2 = _mm_mul_ps(_mm_setr_ps(r[6], r[7], r[8], 0.0f), _mm_setr_ps(scale.z, scale.z, scale.z, 0.0f));
    const __m128 column3 = _mm_setr_ps(position.x, position.y, position.z, 1.0f);
    const int32_t frame = static_cast<int32_t>(context.value);
    float* const world = info.worldMatrix.m_Data;
    if (frame != lastFrame)
    {
        // A renderer new to the scene has no earlier matrix of its own.
        float* const previous = info.prevWorldMatrix.m_Data;
        if (lastFrame == -1)
        {
            _mm_storeu_ps(previous, column0);
            _mm_storeu_ps(previous + 4, column1);
            _mm_storeu_ps(previous + 8, column2);
            _mm_storeu_ps(previous + 12, column3);
        }
        else
        {
            _mm_storeu_ps(previous, _mm_loadu_ps(world));
            _mm_storeu_ps(previous + 4, _mm_loadu_ps(world + 4));
            _mm_storeu_ps(previous + 8, _mm_loadu_ps(world + 8));
            _mm_storeu_ps(previous + 12, _mm_loadu_ps(world + 12));
        }
        info.frameStamp = context.value;
    }
    _mm_storeu_ps(world, column0);
    _mm_storeu_ps(world + 4, column1);
    _mm_storeu_ps(world + 8, column2);
    _mm_storeu_ps(world + 12, column3);

    // The box: the centre through the matrix, the extents over the absolute
    // values of its 3x3 part (rows in lanes).
    const Vector3f& localCenter = info.localAABB.GetCenter();
    const Vector3f& localExtent = info.localAABB.GetExtent();
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 center = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(column0, _mm_set1_ps(localCenter.x)),
                                                           _mm_mul_ps(column1, _mm_set1_ps(localCenter.y))),
                                                _mm_mul_ps(column2, _mm_set1_ps(localCenter.z))),
                                     column3);
    const __m128 extent = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_and_ps(column0, magnitude), _mm_set1_ps(localExtent.x)),
                                                _mm_mul_ps(_mm_and_ps(column1, magnitude), _mm_set1_ps(localExtent.y))),
                                     _mm_mul_ps(_mm_and_ps(column2, magnitude), _mm_set1_ps(localExtent.z)));
    // (centre x, y, z, extent x) and (extent y, z): the box's 24 bytes.
    const __m128 zAndX = _mm_shuffle_ps(center, extent, _MM_SHUFFLE(0, 0, 2, 2));
    const __m128 low = _mm_shuffle_ps(center, zAndX, _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 high = _mm_shuffle_ps(extent, extent, _MM_SHUFFLE(2, 2, 2, 1));
    AABB* const boxes[2] = {&info.worldAABB, sceneBox};
    for (AABB* out : boxes)
    {
        if (out == nullptr)
            continue;
        float* const floats = &out->GetCenter().x;
        _mm_storeu_ps(floats, low);
        _mm_storel_pi(reinterpret_cast<__m64*>(floats + 4), high);
    }
    return frame;
#else
    Matrix4x4f world;
    ComposeTRSMatrix(world, Vector3f(position.x, position.y, position.z), r, Vector3f(scale.x, scale.y, scale.z));
    const int32_t frame = ApplyRendererWorldMatrix(context, info, lastFrame, world);
    StoreTransformedRendererBounds(info.localAABB, world, info.worldAABB, sceneBox);
    return frame;
#endif
}

// The renderer's world box into the scene's boxes (when it is in the scene
// and the context has them).
void StoreRendererSceneBounds(const RendererTypeUpdateContext& context, const BaseRenderer& renderer);
