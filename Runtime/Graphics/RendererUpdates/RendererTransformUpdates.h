#pragma once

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
// over the absolute values of the matrix's 3x3 part.
AABB TransformRendererBounds(const AABB& local, const Matrix4x4f& matrix);

// The update's frame (the context's value) in the renderer's transform data:
// on the frame's first update the previous matrix becomes the old world
// matrix (the new one for a renderer new to the scene, last frame -1) and the
// frame is stamped; then the world matrix is stored. Answers the renderer's
// last-update frame from now on.
int32_t ApplyRendererWorldMatrix(const RendererTypeUpdateContext& context, TransformInfo& info, int32_t lastFrame,
                                 const Matrix4x4f& world);

// The renderer's world box into the scene's boxes (when it is in the scene
// and the context has them).
void StoreRendererSceneBounds(const RendererTypeUpdateContext& context, const BaseRenderer& renderer);
