/*
 * Keeps each canvas's instruction records in step with its renderers and hands them to the batch
 * build. CanvasUpdate sets the order: wait for the running build, refresh moved canvases, turn
 * transform changes into flags, gather again if the hierarchy changed, apply dirty renderers,
 * build if needed, then do the nested canvases. Renderers reach their records by index through
 * handles, so the record array can grow, while the slots point back at the handles so that
 * clearing can reset them. SyncRenderer copies only what the dirty flags name.
 */
#include "Runtime/UI/CanvasInstructions.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRegistration.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/CanvasServices.h"

namespace
{
Transform* InstructionsTransformAt(const TransformAccess& access)
{
    return access.hierarchy != nullptr ? access.hierarchy->mainThreadOnlyTransformPointers[access.index] : nullptr;
}

// Any missing link on the way, be it hierarchy, transform, game object or component, gives null,
// so callers need a single check.
template <class T> T* InstructionsComponentAt(const TransformAccess& access)
{
    Transform* transform = InstructionsTransformAt(access);
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->QueryComponent<T>() : nullptr;
}

bool InstructionsTransformMarked(Transform* transform, TransformChangeSystemHandle system)
{
    // A negative handle stands for a system that is not registered, and shifting by it would be
    // undefined.
    if (transform == nullptr || system < 0 || !transform->HasHierarchy())
        return false;
    TransformAccess access = transform->GetTransformAccess();
    // Each system owns one bit of the transform's mask: system 3 tests the value 8. This only
    // peeks at the mark and does not fetch the list of changes.
    return (access.hierarchy->systemChanged[access.index] & (uint64_t(1) << system)) != 0;
}

void InstructionsSetCanvasBounds(CanvasInstruction& record)
{
    // Reads the record's local bounds and matrix, so both must be up to date before this is
    // called.
    TransformMinMaxAABBCorners(record.localBounds, record.matrix, record.canvasBounds);
    const Vector3f& min = record.canvasBounds.m_Min;
    const Vector3f& max = record.canvasBounds.m_Max;
    // The maxima are negated so that overlap becomes one comparison in all four lanes: two
    // rectangles touch when the lowerRect of one is at most the upperRect of the other. A box from
    // (0, 0) to (10, 5) gives (0, 0, -10, -5) and (10, 5, 0, 0).
    record.lowerRect = Vector4f(min.x, min.y, -max.x, -max.y);
    record.upperRect = Vector4f(max.x, max.y, -min.x, -min.y);
    // Flat means that both depth limits lie within 0.001 of the canvas plane; a tilted or raised
    // element fails this.
    record.flat = std::fabs(min.z) <= 0.001f && std::fabs(max.z) <= 0.001f ? 1 : 0;
}

void InstructionsResetHandles(CanvasInstructionList& list)
{
    for (CanvasInstructionHandle* handle : list.slots)
        if (handle != nullptr && handle->list == &list)
            *handle = CanvasInstructionHandle();
}

// A record's mesh, which the canvas's build may still be reading: kept by
// the batch data until it is done
// (docs/decisions/runtime-ui.md#the-records-keep-their-meshes-for).
void InstructionsReleaseMesh(CanvasInstructionList& list, SharedMeshData* mesh)
{
    if (mesh == nullptr)
        return;
    if (list.canvas != nullptr)
        ReleaseCanvasRecordMesh(list.canvas->GetBatchData(), mesh);
    else
        mesh->Release();
}

void InstructionsReleaseMeshes(CanvasInstructionList& list)
{
    for (CanvasInstruction& record : list.instructions)
    {
        InstructionsReleaseMesh(list, record.meshData);
        // Cleared so that the same reference cannot be given back twice.
        record.meshData = nullptr;
    }
}

// This renderer's share of the canvas totals.
void InstructionsUpdateCounts(CanvasRenderer& renderer, CanvasInstructionList& list)
{
    if (renderer.GetCanvas() == nullptr)
        return;
    int32_t indices = 0;
    int32_t vertices = 0;
    SharedMeshData* mesh = renderer.GetMeshData();
    // A culled renderer or one without a mesh counts as zero, which takes its earlier share out of
    // the totals below.
    if (mesh != nullptr && !renderer.GetCull())
    {
        const size_t count = std::min<size_t>(mesh->m_SubMeshes.size(), kCanvasMaxSubMeshes);
        for (size_t i = 0; i < count; ++i)
        {
            indices += static_cast<int32_t>(mesh->m_SubMeshes[i].indexCount);
            vertices += static_cast<int32_t>(mesh->m_SubMeshes[i].vertexCount);
        }
    }
    // The pop instruction draws the same mesh a second time, so the share doubles.
    if (renderer.GetHasPopInstruction())
    {
        indices *= 2;
        vertices *= 2;
    }
    if (vertices != renderer.CountedVertices())
    {
        const uint32_t old = static_cast<uint32_t>(renderer.CountedVertices());
        // Replaces the old share with the new one: a total of 100 with 40 counted before and 60
        // now becomes 120. An old share larger than the total gives 0 instead of wrapping round.
        // Since the renderer remembers its share, a second call with nothing changed adds nothing.
        list.totalVertices = (list.totalVertices > old ? list.totalVertices - old : 0) + static_cast<uint32_t>(vertices);
        renderer.CountedVertices() = vertices;
    }
    if (indices != renderer.CountedIndices())
    {
        const uint32_t old = static_cast<uint32_t>(renderer.CountedIndices());
        list.totalIndices = (list.totalIndices > old ? list.totalIndices - old : 0) + static_cast<uint32_t>(indices);
        renderer.CountedIndices() = indices;
    }
}

void InstructionsAppendPlaceholder(CanvasInstructionList& list, Canvas& nested)
{
    CanvasInstruction& record = list.instructions.emplace_back();
    record.index = static_cast<int32_t>(list.instructions.size() - 1);
    record.nestedPlaceholder = 1;
    GameObject* gameObject = nested.GetGameObjectPtr();
    RectTransform* rect = gameObject != nullptr ? gameObject->QueryComponent<RectTransform>() : nullptr;
    if (rect != nullptr)
    {
        const Rectf r = rect->GetRect();
        // Sorts the corners, as a rectangle may have a negative size: x of 10 with a width of -4
        // spans 6 to 10.
        record.localBounds = MinMaxAABB(Vector3f(std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), 0),
                                        Vector3f(std::max(r.x, r.x + r.width), std::max(r.y, r.y + r.height), 0));
    }
    // Must come first, because the nested canvas's worldToLocal is read just below.
    nested.RefreshCachedMatrix();
    Transform* transform = nested.GetTransformPtr();
    record.matrix = transform != nullptr ? nested.GetInstructions().worldToLocal * transform->GetLocalToWorldMatrix()
                                         : nested.GetInstructions().worldToLocal;
    InstructionsSetCanvasBounds(record);
}

// Walks the hierarchy depth first, so records end up in drawing order: a renderer, then what lies
// below it, then its pop instruction. A nested canvas leaves one placeholder and its renderers are
// left to its own gather.
void InstructionsGather(Canvas& canvas, Transform& transform, int& counter)
{
    GameObject& gameObject = transform.GetGameObject();
    CanvasRenderer* renderer = gameObject.QueryComponent<CanvasRenderer>();
    bool attached = false;
    if (renderer != nullptr && gameObject.IsActive())
    {
        Canvas* found = static_cast<Canvas*>(GetComponentInParents(gameObject, TypeOf<Canvas>()));
        if (found == &canvas)
        {
            // The main record is added before the children are visited, which puts it beneath
            // them.
            renderer->AttachToCanvas(canvas, false);
            attached = true;
        }
        else if (found != nullptr)
        {
            Canvas* nested = found;
            // The canvas found may lie several levels down; this climbs to the one directly below
            // the canvas being gathered.
            while (nested->GetParentCanvas() != nullptr && nested->GetParentCanvas() != &canvas)
                nested = nested->GetParentCanvas();
            // Only a canvas of this one's nested list stands here; one that
            // left it (disabled, or sorting on its own) may still carry the
            // unvisited order of an earlier gather.
            const bool listed = nested->GetParentCanvas() == &canvas && !nested->GetOverrideSorting();
            // An order of -1 means not yet met in this gather. A nested canvas with renderers in
            // three branches is met three times, but only the first adds a placeholder.
            if (listed && nested->GetNestedOrder() == -1)
            {
                InstructionsAppendPlaceholder(canvas.GetInstructions(), *nested);
                nested->SetNestedOrder(static_cast<float>(counter++));
            }
            // Going further down would only meet elements that belong to the nested canvas or to
            // canvases inside it.
            return;
        }
    }
    for (Transform* child : transform.GetChildren())
        InstructionsGather(canvas, *child, counter);
    // Added after the whole sub-tree, so the pop instruction comes after all the children.
    if (attached && renderer->GetHasPopInstruction() && gameObject.IsActive())
        renderer->AttachToCanvas(canvas, true);
}

bool InstructionsNestedOrderLess(Canvas* a, Canvas* b)
{
    Canvas& sortingA = a->GetSortingCanvas();
    Canvas& sortingB = b->GetSortingCanvas();
    // Layers are compared only where the canvas is not a screen-space overlay; overlays go
    // straight on to the sorting order.
    if (a->GetRenderMode() != Canvas::kScreenSpaceOverlay && sortingA.GetSortingLayerValue() != sortingB.GetSortingLayerValue())
        return sortingA.GetSortingLayerValue() < sortingB.GetSortingLayerValue();
    if (sortingA.GetSortingOrder() != sortingB.GetSortingOrder())
        return sortingA.GetSortingOrder() < sortingB.GetSortingOrder();
    // Where layer and order tie, the order of the gather decides, which is also the order of the
    // placeholders. Canvases that were not met go last, and two of them compare equal, so the
    // stable sort leaves them as they were.
    return a->GetNestedOrder() != -1 && (b->GetNestedOrder() == -1 || a->GetNestedOrder() < b->GetNestedOrder());
}

// Gives renderers one running depth across a canvas and its nested canvases. With a renderer, a
// placeholder and another renderer, where the nested canvas has two renderers, the first gets 0,
// the nested ones 1 and 2, and the last 3.
void InstructionsNumberDepths(Canvas& canvas, int32_t& counter)
{
    CanvasInstructionList& list = canvas.GetInstructions();
    const std::vector<Canvas*>& nested = canvas.GetNestedCanvases();
    size_t nextNested = 0;
    int32_t passed = 0;
    for (CanvasInstructionHandle* handle : list.slots)
    {
        if (handle == nullptr)
            continue;
        // Placeholders have a record but no slot, so the records between two handles are searched
        // for them, and each one found numbers the next nested canvas.
        for (; passed < handle->instruction; ++passed)
            if (list.instructions[static_cast<size_t>(passed)].nestedPlaceholder != 0 && nextNested < nested.size())
                InstructionsNumberDepths(*nested[nextNested++], counter);
        handle->absoluteDepth = counter++;
        passed = std::max(passed, handle->instruction + 1);
    }
    // Takes the nested canvases whose placeholder follows the last handle, or that have none.
    while (nextNested < nested.size())
        InstructionsNumberDepths(*nested[nextNested++], counter);
}

void InstructionsRegather(Canvas& canvas)
{
    CanvasInstructionList& list = canvas.GetInstructions();
    const TransformChangeSystemHandle sibling = GetCanvasChangeSystems().siblingHierarchy;
    if (sibling != -1)
    {
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        GetTransformChangeDispatch().GetChangedTransforms(sibling, changed);
        for (const TransformAccess& access : changed)
        {
            Canvas* moved = InstructionsComponentAt<Canvas>(access);
            // The list of changes is not limited to this canvas, so the mark goes to whichever
            // parent is concerned. It is the parent that gathers again, because the moved canvas's
            // placeholder stands in the parent's list.
            if (moved != nullptr && moved->GetParentCanvas() != nullptr)
                moved->GetParentCanvas()->GetInstructions().flags |= kCanvasRegather;
        }
    }
    if ((list.flags & kCanvasRegather) == 0)
        return;
    ClearInstructions(canvas, list);
    // The gather recognises canvases it has not met by this value, so it has to be reset first.
    for (Canvas* nested : canvas.GetNestedCanvases())
        nested->SetNestedOrder(-1);
    if (Transform* transform = canvas.GetTransformPtr())
    {
        int counter = 0;
        InstructionsGather(canvas, *transform, counter);
    }
    std::vector<Canvas*>& nested = canvas.GetNestedCanvasesForUpdate();
    // Must follow the gather, which hands out the orders compared here, and come before the
    // numbering, which takes nested canvases in list order.
    std::stable_sort(nested.begin(), nested.end(), InstructionsNestedOrderLess);
    int32_t depth = 0;
    // Numbering starts again from the sorting canvas, since a changed record count here shifts the
    // depths of everything that follows in the tree.
    InstructionsNumberDepths(canvas.GetSortingCanvas(), depth);
    // Clearing the list wiped the flags, and attaching records has set some since. Those are kept,
    // the request to gather is dropped and a build is asked for.
    list.flags = static_cast<uint16_t>((list.flags & ~kCanvasRegather) | kCanvasBatchesDirty);
}

void InstructionsRefreshMovedCanvases(Canvas& canvas)
{
    const TransformChangeSystemHandle system = GetCanvasChangeSystems().transformGlobalTRS;
    // A cheap test of this canvas's own mark avoids fetching the list when it has not moved.
    if (!InstructionsTransformMarked(canvas.GetTransformPtr(), system))
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    GetTransformChangeDispatch().GetChangedTransforms(system, changed);
    for (const TransformAccess& access : changed)
    {
        if (Canvas* moved = InstructionsComponentAt<Canvas>(access))
        {
            // The list may name other canvases as well, so each one gets its new matrix here and
            // not just the canvas being updated.
            moved->RefreshCachedMatrix();
            moved->MarkDirty();
        }
    }
}
} // namespace

// The list.

void AttachInstruction(CanvasInstructionList& list, CanvasInstructionHandle& handle)
{
    handle.list = &list;
    // Both indices are the sizes before growth. They can differ, as placeholders take a record but
    // no slot: with two renderers and one placeholder present, the new handle gets instruction 3
    // and slot 2.
    handle.instruction = static_cast<int32_t>(list.instructions.size());
    handle.slot = static_cast<int32_t>(list.slots.size());
    list.instructions.emplace_back();
    // The list keeps the handle's address, so the handle must not move or die while attached.
    list.slots.push_back(&handle);
    list.flags |= kCanvasDirty;
}

void ReleaseInstruction(CanvasInstructionHandle& handle, CanvasInstructionList* list)
{
    if (handle.list == nullptr)
        return;
    // The handle's own list is used, whatever the caller passed in.
    list = handle.list;
    CanvasInstruction& record = list->instructions[static_cast<size_t>(handle.instruction)];
    InstructionsReleaseMesh(*list, record.meshData);
    record.meshData = nullptr;
    // The slot is emptied and the record left in place, not erased, because other handles hold
    // indices into both arrays. The gaps go away when the list is next cleared.
    list->slots[static_cast<size_t>(handle.slot)] = nullptr;
    handle = CanvasInstructionHandle();
    list->flags |= kCanvasDirty;
}

void ClearInstructions(Canvas& canvas, CanvasInstructionList& list)
{
    // The build is given a pointer to these records, so it has to finish before they are cleared.
    SyncCanvasBatchFence(canvas);
    // All four fields: a renderer left out of the next gather must answer
    // no depth rather than its old one.
    InstructionsResetHandles(list);
    InstructionsReleaseMeshes(list);
    list.slots.clear();
    list.instructions.clear();
    list.totalVertices = 0;
    list.totalIndices = 0;
    // Also drops any pending request to gather or build; a caller that still needs one sets it
    // afterwards.
    list.flags = 0;
}

void FreeInstructions(Canvas& canvas, CanvasInstructionList& list)
{
    SyncCanvasBatchFence(canvas);
    InstructionsResetHandles(list);
    InstructionsReleaseMeshes(list);
    // Unlike ClearInstructions, this gives the arrays' memory back and leaves totals and flags
    // alone.
    list.slots.clear_dealloc();
    list.instructions.clear_dealloc();
}

// Renderer changes.

void ProcessCanvasRendererTransformChanges()
{
    const CanvasChangeSystems& systems = GetCanvasChangeSystems();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    if (systems.rendererSiblingHierarchy != -1)
    {
        dispatch.GetChangedTransforms(systems.rendererSiblingHierarchy, changed);
        for (const TransformAccess& access : changed)
        {
            CanvasRenderer* renderer = InstructionsComponentAt<CanvasRenderer>(access);
            // Only marks the list; the gather itself happens later in the canvas's update, so this
            // function has to run before it.
            if (renderer != nullptr && renderer->GetInstructionHandle().list != nullptr)
                renderer->GetInstructionHandle().list->flags |= kCanvasRegather;
        }
    }
    changed.clear();
    if (systems.rendererTransformGlobalTRS != -1)
    {
        dispatch.GetChangedTransforms(systems.rendererTransformGlobalTRS, changed);
        for (const TransformAccess& access : changed)
        {
            CanvasRenderer* renderer = InstructionsComponentAt<CanvasRenderer>(access);
            if (renderer == nullptr)
                continue;
            Canvas* canvas = renderer->GetCanvas();
            // On a pixel-perfect canvas in screen space, geometry depends on where the element
            // lands on the pixel grid, so a mere move is reported like a change of size.
            if (canvas != nullptr && canvas->GetRenderMode() != Canvas::kWorldSpace && canvas->GetPixelPerfect())
                renderer->SendMessage(kOnRectTransformDimensionsChange);
            renderer->SetDirty(kRendererDirtyMoved);
        }
    }
}

void SyncRenderer(CanvasRenderer& renderer)
{
    CanvasInstructionHandle& main = renderer.GetInstructionHandle();
    const uint16_t flags = renderer.GetDirtyFlags();
    if (main.list == nullptr || flags == 0)
        return;
    // Returns with the flags still set, so the changes of an inactive renderer are not lost but
    // applied by a later call.
    if (!renderer.IsActive() && (flags & kRendererDirtyEvenInactive) == 0)
        return;
    CanvasInstructionList& list = *main.list;
    CanvasInstructionHandle& popHandle = renderer.GetPopInstructionHandle();
    // Plain pointers into the record array: nothing in this function may add records, or they
    // would dangle.
    CanvasInstruction* records[2] = {&list.instructions[static_cast<size_t>(main.instruction)], nullptr};
    if (popHandle.list == &list)
        records[1] = &list.instructions[static_cast<size_t>(popHandle.instruction)];
    // Changes of transform, canvas bounds and clip rectangle ask for a new build only when this
    // flag comes with them. The other changes ask for one regardless.
    const bool rebuild = (flags & kRendererDirtyBatches) != 0;
    bool batches = false;
    Transform* transform = renderer.GetTransformPtr();

    if ((flags & kRendererDirtyDepth) != 0)
    {
        records[0]->index = main.instruction;
        if (records[1] != nullptr)
            records[1]->index = popHandle.instruction;
        batches = true;
    }
    // Stands before the canvas bounds step, which computes from the matrix stored here.
    if ((flags & kRendererDirtyTransform) != 0)
    {
        const Matrix4x4f matrix = transform != nullptr ? list.worldToLocal * transform->GetLocalToWorldMatrix() : list.worldToLocal;
        for (CanvasInstruction* record : records)
            if (record != nullptr)
                record->matrix = matrix;
        batches |= rebuild;
    }
    if ((flags & kRendererDirtyCull) != 0)
    {
        InstructionsUpdateCounts(renderer, list);
        for (CanvasInstruction* record : records)
        {
            if (record == nullptr)
                continue;
            record->cull = renderer.GetCull() ? 1 : 0;
            record->cullTransparentMesh = renderer.GetCullTransparentMesh() ? 1 : 0;
        }
        batches = true;
    }
    if ((flags & kRendererDirtyMesh) != 0)
    {
        InstructionsUpdateCounts(renderer, list);
        SharedMeshData* mesh = renderer.GetMeshData();
        for (int i = 0; i < 2; ++i)
        {
            CanvasInstruction* record = records[i];
            if (record == nullptr)
                continue;
            // The new reference is taken before the old one is released, because both may be the
            // same mesh and its count could otherwise reach zero in between. Each record holds a
            // reference of its own.
            if (mesh != nullptr)
                mesh->AddRef();
            InstructionsReleaseMesh(list, record->meshData);
            record->meshData = mesh;
            record->subMeshCount = 0;
            if (mesh == nullptr)
                continue;
            const size_t copied = std::min<size_t>(mesh->m_SubMeshes.size(), kCanvasMaxSubMeshes);
            for (size_t s = 0; s < copied; ++s)
                record->subMeshes[s] = mesh->m_SubMeshes[s];
            const size_t materials = (i == 0 ? renderer.GetMaterials() : renderer.GetPopMaterials()).size();
            // A sub-mesh is drawn only if it has a material: three sub-meshes with two materials
            // give 2. The pop record counts its own materials.
            record->subMeshCount = static_cast<int32_t>(std::min(copied, materials));
        }
        batches = true;
    }
    if ((flags & kRendererDirtyLocalBounds) != 0)
    {
        for (CanvasInstruction* record : records)
            if (record != nullptr)
                record->localBounds = renderer.GetLocalBounds();
        batches = true;
    }
    if ((flags & kRendererDirtyCanvasBounds) != 0)
    {
        // Runs after the matrix and local bounds have been stored, so that a change to either in
        // the same call is included.
        for (CanvasInstruction* record : records)
            if (record != nullptr)
                InstructionsSetCanvasBounds(*record);
        batches |= rebuild;
    }
    if ((flags & kRendererDirtyClipRect) != 0)
    {
        for (CanvasInstruction* record : records)
        {
            if (record == nullptr)
                continue;
            record->clipEnabled = renderer.GetRectClipping() ? 1 : 0;
            std::copy(renderer.GetClipRect(), renderer.GetClipRect() + 4, record->clipRect);
        }
        batches |= rebuild;
    }
    if ((flags & kRendererDirtyColor) != 0)
    {
        for (CanvasInstruction* record : records)
            if (record != nullptr)
                record->color = renderer.GetColor();
        batches = true;
    }
    if ((flags & kRendererDirtyInheritedAlpha) != 0)
    {
        // With no stop given the walk reaches the root, so groups above the canvas count too.
        const float alpha = transform != nullptr ? GetInheritedAlpha(*transform, nullptr) : 1.0f;
        for (CanvasInstruction* record : records)
            if (record != nullptr)
                record->inheritedAlpha = alpha;
        batches = true;
    }
    if ((flags & kRendererDirtyMaterials) != 0)
    {
        SharedMeshData* mesh = renderer.GetMeshData();
        const size_t meshSubMeshes = mesh != nullptr ? mesh->m_SubMeshes.size() : 0;
        for (int i = 0; i < 2; ++i)
        {
            CanvasInstruction* record = records[i];
            if (record == nullptr)
                continue;
            const dynamic_array<int32_t>& materials = i == 0 ? renderer.GetMaterials() : renderer.GetPopMaterials();
            const size_t count = std::min<size_t>(materials.size(), kCanvasMaxSubMeshes);
            // Unused places are set to 0, so a shorter list leaves no material of the previous one
            // behind.
            for (size_t m = 0; m < kCanvasMaxSubMeshes; ++m)
                record->materials[m] = m < count ? materials[m] : 0;
            // Worked out here as well as in the mesh step, since either the mesh or the materials
            // can change alone.
            record->subMeshCount = static_cast<int32_t>(std::min<size_t>(std::min(meshSubMeshes, materials.size()), kCanvasMaxSubMeshes));
            record->textureID = renderer.GetTextureID();
            record->alphaTextureID = renderer.GetAlphaTextureID();
            std::copy(renderer.GetTexelInfo(), renderer.GetTexelInfo() + 4, record->texelInfo);
            record->alphaOnly = renderer.IsTextureAlphaOnly() ? 1 : 0;
        }
        batches = true;
    }
    // Drops all flags at once, so a new kind of change needs its own step above this line.
    renderer.ClearDirtyFlags();
    if (batches)
        list.flags |= kCanvasBatchesDirty;
}

// Alpha.

float GetInheritedAlpha(Transform& transform, Transform* stop, float start)
{
    float product = 1.0f;
    for (Transform* current = &transform; current != nullptr; current = current->GetParent())
    {
        GameObject* gameObject = current->GetGameObjectPtr();
        CanvasGroup* group = gameObject != nullptr ? gameObject->QueryComponent<CanvasGroup>() : nullptr;
        if (group != nullptr && group->GetEnabled())
        {
            // Groups multiply on the way up: 0.5 below 0.8 with a start of 1 gives 0.4. If the
            // lower group ignores its parents, the result is 0.5.
            product *= group->GetAlpha();
            // Leaves at once and without the start factor, which stands for alpha from further up.
            if (group->GetIgnoreParentGroups())
                return product;
        }
        if (current == stop)
            break;
    }
    return product * start;
}

float GetCanvasAlpha(Canvas& canvas)
{
    Transform* transform = canvas.GetTransformPtr();
    if (transform == nullptr)
        return 1.0f;
    Canvas* parent = canvas.GetParentCanvas();
    if (parent == nullptr)
        return GetInheritedAlpha(*transform, nullptr, 1.0f);
    return GetInheritedAlpha(*transform, parent->GetTransformPtr(), GetCanvasAlpha(*parent));
}

int32_t GetSortingCellSize(Canvas& canvas)
{
    GameObject* gameObject = canvas.GetGameObjectPtr();
    RectTransform* rect = gameObject != nullptr ? gameObject->QueryComponent<RectTransform>() : nullptr;
    if (rect == nullptr)
        return 120;
    const Rectf r = rect->GetRect();
    float bucket = canvas.GetRootCanvas().GetSortingBucketNormalizedSize();
    // Zero stands for the default of a tenth: a rectangle of 1920 by 1080 then gives cells of 192.
    if (bucket == 0)
        bucket = 0.1f;
    float size = std::max(std::fabs(r.width), std::fabs(r.height)) * bucket;
    // The largest float below 2 to the power of 31; anything above would make the conversion to
    // int32_t undefined.
    size = std::min(size, 2147483520.0f);
    const int32_t cell = static_cast<int32_t>(size);
    // A tiny or empty rectangle still gets a cell of 1, so the size is never zero.
    return cell < 2 ? 1 : cell;
}

// The per-canvas update.

void CanvasUpdate(Canvas& canvas, bool resize)
{
    // The records are about to change, so a build still reading them must end first.
    SyncCanvasBatchFence(canvas);
    if (resize)
        UpdateCanvasRectTransform(canvas, true);
    InstructionsRefreshMovedCanvases(canvas);
    const float alpha = GetCanvasAlpha(canvas);
    // Before the gather, which acts on the flags set here, and before dirty renderers are applied,
    // so that moves of this frame are included.
    ProcessCanvasRendererTransformChanges();
    InstructionsRegather(canvas);
    if (CanvasManager* manager = GetCanvasManager())
        manager->ApplyDirtyRenderers(canvas, canvas.GetBatchJobFence());

    CanvasInstructionList& list = canvas.GetInstructions();
    if ((list.flags & kCanvasBatchesDirty) != 0)
    {
        CanvasBatchSettings settings;
        settings.screenSpace = canvas.GetRenderMode() != Canvas::kWorldSpace;
        const float bucket = canvas.GetRootCanvas().GetSortingBucketNormalizedSize();
        settings.bucketSize = bucket == 0 ? 0.1f : bucket;
        settings.minimumCellSize = GetSortingCellSize(canvas);
        settings.extraChannels = canvas.GetAdditionalShaderChannels();
        // A fully transparent canvas is built from zero records while its list stays intact, so
        // nothing has to be gathered again when it reappears.
        const int32_t count = alpha > 0 ? static_cast<int32_t>(list.instructions.size()) : 0;
        BuildCanvasBatches(canvas, list.instructions.data(), count, list.totalVertices, list.totalIndices, settings);
        list.flags &= static_cast<uint16_t>(~kCanvasBatchesDirty);
        canvas.MarkBoundsDirtyWithAncestors();
    }
    // A nested canvas's update may re-link canvases: walk a copy.
    const std::vector<Canvas*> nested = canvas.GetNestedCanvases();
    for (Canvas* child : nested)
        CanvasUpdate(*child, resize);
}
