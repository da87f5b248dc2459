#pragma once

#include <cstdint>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

// A canvas's instruction list: one record per canvas renderer below it (two
// for a renderer with a pop instruction) in hierarchy order, and one
// placeholder where a nested canvas begins. Rebuilt when the hierarchy
// changes, patched in place when a renderer's dirty bits are applied; read by
// the batch jobs, so every change first waits for the canvas's batch fence.
//
// Threads: main thread.

class Canvas;
class CanvasRenderer;
class Transform;
struct JobFence;
struct CanvasInstructionList;

constexpr int kCanvasMaxSubMeshes = 8;

// List flags.
enum : uint16_t
{
    kCanvasBatchesDirty = 2,
    kCanvasRegather = 4,
    kCanvasDirty = kCanvasBatchesDirty | kCanvasRegather,
};

// A renderer's place in a list; {null, -1, -1, -1} without one.
struct CanvasInstructionHandle
{
    CanvasInstructionList* list = nullptr;
    int32_t instruction = -1;
    int32_t slot = -1;
    int32_t absoluteDepth = -1;
};

struct CanvasInstruction
{
    int32_t materials[kCanvasMaxSubMeshes] = {};
    SubMesh subMeshes[kCanvasMaxSubMeshes] = {};
    int32_t subMeshCount = 0;
    int32_t textureID = 0;
    int32_t alphaTextureID = 0;
    float texelInfo[4] = {};
    SharedMeshData* meshData = nullptr;
    int32_t index = 0;
    Matrix4x4f matrix = Matrix4x4f::identity;
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    Vector4f lowerRect = Vector4f(0, 0, 0, 0);
    Vector4f upperRect = Vector4f(0, 0, 0, 0);
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    float inheritedAlpha = 1;
    float clipRect[4] = {};
    uint8_t alphaOnly = 0;
    uint8_t clipEnabled = 0;
    uint8_t nestedPlaceholder = 0;
    uint8_t flat = 1;
    uint8_t cull = 0;
    uint8_t cullTransparentMesh = 0;
};

struct CanvasInstructionList
{
    // The canvas that owns the list (its batch fence guards the records).
    Canvas* canvas = nullptr;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    dynamic_array<CanvasInstructionHandle*> slots;
    dynamic_array<CanvasInstruction> instructions;
    uint32_t totalVertices = 0;
    uint32_t totalIndices = 0;
    uint16_t flags = 0;
};

void AttachInstruction(CanvasInstructionList& list, CanvasInstructionHandle& handle);
void ReleaseInstruction(CanvasInstructionHandle& handle, CanvasInstructionList* list);
// Waits for the canvas's batch fence, then empties the list; every handle
// still pointing into it is reset to {null, -1, -1, -1}.
void ClearInstructions(Canvas& canvas, CanvasInstructionList& list);
// The same, freeing both arrays and leaving totals and flags.
void FreeInstructions(Canvas& canvas, CanvasInstructionList& list);

// The per-canvas update of one frame ("resize" from a resize request).
void CanvasUpdate(Canvas& canvas, bool resize);
// Applies a renderer's dirty bits to its records.
void SyncRenderer(CanvasRenderer& renderer);
// The pending sibling and transform changes of every canvas renderer: a
// re-ordered renderer's list is marked for re-gathering, a moved renderer
// is marked moved and queued.
void ProcessCanvasRendererTransformChanges();

// Canvas-group products.
float GetCanvasAlpha(Canvas& canvas);
float GetInheritedAlpha(Transform& transform, Transform* stop, float start = 1.0f);

int32_t GetSortingCellSize(Canvas& canvas);
