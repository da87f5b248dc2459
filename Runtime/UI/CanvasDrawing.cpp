/*
 * Both ways of drawing wait for the canvas's batches, then walk its draw groups, and each
 * placeholder group takes the next canvas of the nested list. The order of that list therefore has
 * to match the order of the placeholders. Recursion goes back through DrawOverlayCanvas and
 * EmitCanvas, which prefer a function set in the canvas services to the code here. A group names a
 * run of batches by first index and count, and each batch brings its own property sheet and buffer
 * range.
 */
#include "Runtime/UI/CanvasDrawing.h"

#include <limits>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchIntermediateRenderer.h"
#include "Runtime/UI/CanvasBatches.h"
#include "Runtime/UI/CanvasPlacement.h"
#include "Runtime/UI/CanvasServices.h"

namespace
{
// The top 20 bits are set and the low 44 are clear, so the 32 bits of layer and order can be or-ed
// in without touching the base.
constexpr uint64_t kCanvasSortValueBase = 0xFFFFF00000000000ull;

void DrawCanvasBatches(const CanvasBatchData& data, const CanvasDrawGroup& group, uint32_t passChannels)
{
    const CanvasGeometryBuffers* buffers = data.geometryBuffers;
    if (buffers == nullptr || buffers->vertexBuffer == nullptr || buffers->indexBuffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    uint32_t stride = 0;
    // Looked up for each pass, as the layout depends on the channels the pass reads as well as on
    // those the canvas holds. The stride is passed by reference, so the stream can only be built
    // afterwards.
    VertexDeclaration* declaration = GetCanvasVertexDeclaration(data.channelMask, passChannels, stride);
    const VertexStreamSource stream{buffers->vertexBuffer, stride};
    for (int32_t i = group.firstBatch; i < group.firstBatch + group.batchCount; ++i)
    {
        const CanvasBatchRecord& batch = data.batches[static_cast<size_t>(i)];
        // The sheet goes in before its own draw, because batches of one group may differ in
        // texture and clip rectangle.
        device.ApplyShaderProperties(batch.sheet);
        device.DrawBuffersWithIndexBuffer(buffers->indexBuffer, &stream, 1, &batch.range, 1, declaration);
    }
}

void DrawOverlayGroup(Canvas& canvas, const CanvasDrawGroup& group)
{
    Material* material = PPtr<Material>::FromInstanceID(group.materialID).Get();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (material == nullptr || context == nullptr)
        return;
    const bool clip = GroupUsesClipping(canvas, group);
    // The keyword is set before the first SetPass and put back after the last pass, because other
    // groups can name the same material.
    const bool had = BringCanvasClipKeyword(*material, clip);
    const CanvasBatchData& data = canvas.GetBatchData();
    const int32_t passCount = material->GetPassCount();
    for (int32_t pass = 0; pass < passCount; ++pass)
    {
        const uint32_t channels = material->SetPass(pass, *context);
        // This value marks a pass that gives no channels to draw with; the remaining passes are
        // still tried.
        if (channels == 0xFFFFFFFFu)
            continue;
        DrawCanvasBatches(data, group, channels);
    }
    RestoreCanvasClipKeyword(*material, had, clip);
}

void SetOverlayMatrices(Canvas& canvas)
{
    const Vector2f size = GetDisplaySize(canvas.GetOwnTargetDisplay());
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, size.x, 0.0f, size.y, -1000.0f, 1000.0f);
    GfxDevice& device = GetGfxDevice();
    // The root matrix is folded into the projection, so view and world stay identity. On a 1920 by
    // 1080 display the visible range is 0 to 1920 across and 0 to 1080 up.
    device.SetProjectionMatrix(projection * canvas.GetRootLocalToWorld());
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
}

void DrawOverlayNow(Canvas& canvas)
{
    const GameObject* gameObject = canvas.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->GetSceneHandle() != kDefaultCameraSceneHandle)
        return;
    WaitCanvasBatches(canvas);
    const CanvasBatchData& data = canvas.GetBatchData();
    const std::vector<Canvas*> nested = canvas.GetNestedCanvases();
    size_t nextNested = 0;
    // With no groups there are no placeholders to say where nested canvases belong, so they are
    // drawn in list order.
    if (data.groups.empty())
    {
        for (Canvas* child : nested)
            DrawOverlayCanvas(*child);
        return;
    }
    for (const CanvasDrawGroup& group : data.groups)
    {
        if (group.nestedCanvas != 0)
        {
            if (nextNested < nested.size())
                DrawOverlayCanvas(*nested[nextNested++]);
            continue;
        }
        // Set again for each group, since a nested canvas drawn in between sets matrices of its
        // own.
        SetOverlayMatrices(canvas);
        if (data.geometryBuffers != nullptr)
            DrawOverlayGroup(canvas, group);
    }
}

void EmitGroup(Canvas& canvas, const CanvasDrawGroup& group, Camera& camera, uint16_t counter, int32_t layer, const Matrix4x4f& matrix)
{
    const MinMaxAABB& bounds = GetCanvasGeometryBounds(canvas.GetSortingCanvas());
    const float inf = std::numeric_limits<float>::infinity();
    // A minimum still at plus infinity or a maximum still at minus infinity means that no point
    // was ever added, and a centre computed from it would be useless.
    if ((bounds.m_Min.x == inf && bounds.m_Min.y == inf && bounds.m_Min.z == inf) ||
        (bounds.m_Max.x == -inf && bounds.m_Max.y == -inf && bounds.m_Max.z == -inf))
        return;
    CanvasBatchData& data = canvas.GetBatchData();
    // The box is given as centre and half size: corners (0, 0, 0) and (200, 100, 0) give (100, 50,
    // 0) for both.
    const AABB box((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(
        &canvas, data.geometryBuffers, data.channelMask, matrix, static_cast<int16_t>(counter), box, group.materialID,
        static_cast<uint32_t>(layer), &camera, GroupUsesClipping(canvas, group));
    if (renderer == nullptr)
        return;
    Canvas& sorting = canvas.GetSortingCanvas();
    // Flipping the top bit makes signed layers compare correctly as unsigned numbers: layer -1
    // gives 0x7FFF0000 and layer 0 gives 0x80000000. The order is shifted by 0x8000 for the same
    // reason, so layer 1 with order 5 gives 0x80018005.
    const uint32_t layerPart = static_cast<uint32_t>(static_cast<int32_t>(sorting.GetSortingLayerValue()) * 65536) ^ 0x80000000u;
    const uint32_t orderPart = static_cast<uint32_t>(static_cast<int32_t>(sorting.GetSortingOrder()) + 0x8000);
    renderer->SetSortingData(kCanvasSortValueBase | (layerPart | orderPart));
    for (int32_t i = group.firstBatch; i < group.firstBatch + group.batchCount; ++i)
    {
        const CanvasBatchRecord& batch = data.batches[static_cast<size_t>(i)];
        renderer->AddEntry(batch.range, batch.sheet);
    }
}

void EmitNow(Canvas& canvas, Camera& camera, uint16_t& counter, bool fromPlayerLoop)
{
    // The wait comes before the camera test, so the batches are finished even when nothing is
    // emitted.
    WaitCanvasBatches(canvas);
    if (fromPlayerLoop && !(camera.IsActive() && camera.GetEnabled()))
        return;
    const GameObject* gameObject = canvas.GetGameObjectPtr();
    const int32_t layer = gameObject != nullptr ? static_cast<int32_t>(gameObject->GetLayer()) : 0;
    const Matrix4x4f matrix = canvas.GetRootLocalToWorld();
    const CanvasBatchData& data = canvas.GetBatchData();
    const std::vector<Canvas*> nested = canvas.GetNestedCanvases();
    if (data.groups.empty())
    {
        for (Canvas* child : nested)
            EmitCanvas(*child, camera, counter, fromPlayerLoop);
        return;
    }
    size_t nextNested = 0;
    for (const CanvasDrawGroup& group : data.groups)
    {
        if (group.nestedCanvas != 0)
        {
            if (nextNested < nested.size())
                EmitCanvas(*nested[nextNested++], camera, counter, fromPlayerLoop);
            continue;
        }
        // Shared by reference with nested canvases, so numbering runs on through the whole tree in
        // draw order. A group that EmitGroup drops still uses up its number.
        ++counter;
        EmitGroup(canvas, group, camera, counter, layer, matrix);
    }
}
} // namespace

bool GroupUsesClipping(Canvas& canvas, const CanvasDrawGroup& group)
{
    const CanvasBatchData& data = canvas.GetBatchData();
    static const FastPropertyName useClipRect("_UseClipRect");
    for (int32_t i = group.firstBatch; i < group.firstBatch + group.batchCount; ++i)
    {
        if (i < 0 || static_cast<size_t>(i) >= data.batches.size())
            continue;
        const ShaderPropertySheet* sheet = data.batches[static_cast<size_t>(i)].sheet;
        if (sheet == nullptr)
            continue;
        const int32_t index = sheet->FindFloatPropertyIndex(useClipRect);
        // One clipping batch is enough to decide for the whole group, since the answer is used
        // once per group and not per batch.
        if (index >= 0 && sheet->GetFloat(index) != 0.0f)
            return true;
    }
    return false;
}

void DrawOverlayCanvas(Canvas& canvas)
{
    const CanvasServices& seams = GetCanvasServices();
    if (seams.drawOverlay != nullptr)
    {
        seams.drawOverlay(canvas);
        return;
    }
    DrawOverlayNow(canvas);
}

void EmitCanvas(Canvas& canvas, Camera& camera, uint16_t& counter, bool fromPlayerLoop)
{
    const CanvasServices& seams = GetCanvasServices();
    if (seams.emit != nullptr)
    {
        seams.emit(canvas, camera, counter, fromPlayerLoop);
        return;
    }
    EmitNow(canvas, camera, counter, fromPlayerLoop);
}
