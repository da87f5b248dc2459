#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/UI/CanvasBatches.h"
#include "Runtime/UI/CanvasInstructions.h"
#include "Runtime/Utilities/LinkedList.h"

// The behaviour that turns the canvas renderers below it into batched UI
// geometry. A root canvas is drawn on its own; a nested canvas inherits most
// settings from the canvas above it. Settings that are inherited are found
// by walking the parent links at each query.
//
// Threads: main thread.

class Camera;
class Material;

// What is told when its canvas goes away before it (the intermediate
// renderers made from a canvas for one frame).
class CanvasListener
{
public:
    virtual void CanvasDestroyed() = 0;
    virtual void Unused() {}

protected:
    ~CanvasListener() = default;
};

class Canvas : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(Canvas, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()
public:
    enum RenderMode : int32_t
    {
        kScreenSpaceOverlay = 0,
        kScreenSpaceCamera = 1,
        kWorldSpace = 2,
    };
    enum AdditionalShaderChannels : int32_t
    {
        kChannelTexCoord1 = 1,
        kChannelTexCoord2 = 2,
        kChannelTexCoord3 = 4,
        kChannelNormal = 8,
        kChannelTangent = 16,
    };

    Canvas(MemLabelId label, ObjectCreationMode mode);
    ~Canvas() override;

    static void InitializeClass();
    static void CleanupClass();

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void WillDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Frees the batch data and marks the canvas dirty.
    virtual void ClearBatchData();

    // Links.
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Canvas& GetRootCanvas();
    Canvas& GetSortingCanvas();
    Canvas& GetPixelPerfectCanvas();
    const std::vector<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    std::vector<Canvas*>& GetNestedCanvasesForUpdate() { return m_NestedCanvases; }
    bool IsActiveAndEnabled() const { return IsActive() && GetEnabled(); }
    bool IsBeingDestroyedCanvas() const { return m_BeingDestroyed != 0; }

    // Queries (each on the canvas that holds the setting).
    int32_t GetRenderMode();
    Camera* GetCamera();
    float GetScaleFactor();
    float GetReferencePixelsPerUnit();
    int32_t GetTargetDisplay();
    int32_t GetSortingLayerID();
    int16_t GetSortingOrder();
    int16_t GetSortingLayerValue();
    bool GetPixelPerfect();
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    int32_t GetAdditionalShaderChannels() const { return m_AdditionalShaderChannelsFlag; }
    Matrix4x4f GetRootWorldToLocal();
    Matrix4x4f GetRootLocalToWorld();

    // The native side of the scripting operations.
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    int32_t GetRenderOrder();
    void SetOverrideSorting(bool value);
    void SetSortingOrder(int32_t value);
    void SetSortingLayerID(int32_t value);

    // Own fields (no inheritance), for loading, tests and the batch code.
    int32_t GetOwnRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode);
    void SetCamera(Camera* camera);
    void SetPlaneDistance(float distance);
    void SetPixelPerfect(bool value);
    void SetOverridePixelPerfect(bool value) { m_OverridePixelPerfect = value; }
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = static_cast<int8_t>(display); }
    void SetSortingBucketNormalizedSize(float size) { m_SortingBucketNormalizedSize = size; }
    void SetAdditionalShaderChannels(int32_t flags) { m_AdditionalShaderChannelsFlag = flags; }
    void SetReceivesEvents(bool value) { m_ReceivesEvents = value; }
    float GetOwnScaleFactor() const { return m_ScaleFactor; }
    int16_t GetOwnSortingOrder() const { return m_SortingOrder; }
    int32_t GetOwnSortingLayerID() const { return m_SortingLayerID; }
    int32_t GetOwnTargetDisplay() const { return m_TargetDisplay; }

    // The hierarchy: finds the nearest enabled ancestor canvas and moves the
    // canvas between the nested list and the manager's root list.
    void FindParentCanvas();
    void RelinkAfterOverrideSortingChange();
    // Sets re-gather and batches dirty.
    void MarkDirty() { m_Instructions.flags |= kCanvasDirty; }
    void MarkBoundsDirtyWithAncestors();
    void RefreshCachedMatrix() { m_Instructions.worldToLocal = GetRootWorldToLocal(); }
    void RefreshSortingLayerValue();

    CanvasInstructionList& GetInstructions() { return m_Instructions; }
    CanvasBatchData& GetBatchData() { return m_BatchData; }
    JobFence& GetBatchJobFence() { return m_BatchData.batchJobFence; }
    float GetNestedOrder() const { return m_NestedOrder; }
    void SetNestedOrder(float order) { m_NestedOrder = order; }
    bool IsBoundsDirty() const { return m_BoundsDirty != 0; }
    void SetBoundsDirty(bool dirty) { m_BoundsDirty = dirty ? 1 : 0; }
    MinMaxAABB& GetGeometryBounds() { return m_GeometryBounds; }
    int32_t GetGeometryFenceNumber() const { return m_BatchData.geometryFenceNumber; }
    void SetGeometryFenceNumber(int32_t number) { m_BatchData.geometryFenceNumber = number; }
    Matrix4x4f& GetOverlayProjection() { return m_OverlayProjection; }

    // The intermediate renderers made from this canvas this frame.
    void AddListener(ListNode<CanvasListener>& node) { m_Listeners.push_back(node); }

    static constexpr float kMinimumScale = 0.0001f;

private:
    void SendHierarchyChanged();
    void SendDimensionsChanged();
    void LeaveLists();
    void RegisterTransformInterest(bool interested);

    int32_t m_RenderMode = kWorldSpace;
    PPtr<Camera> m_Camera;
    Matrix4x4f m_OverlayProjection = Matrix4x4f::identity;
    CanvasInstructionList m_Instructions;
    // The sorted and merged batches, their buffers and the fences of the
    // jobs that build them.
    CanvasBatchData m_BatchData;
    Canvas* m_ParentCanvas = nullptr;
    float m_NestedOrder = 0;
    float m_ScaleFactor = 1;
    float m_ReferencePixelsPerUnit = 100;
    bool m_PixelPerfect = false;
    bool m_OverridePixelPerfect = false;
    bool m_ReceivesEvents = true;
    float m_PlaneDistance = 100;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;
    bool m_OverrideSorting = false;
    MinMaxAABB m_GeometryBounds;
    uint8_t m_BoundsDirty = 1;
    float m_SortingBucketNormalizedSize = 0;
    uint8_t m_BeingDestroyed = 0;
    int32_t m_AdditionalShaderChannelsFlag = 0;
    float m_AppliedPlaneDistance = 100;
    bool m_AppliedPixelPerfect = false;
    bool m_AppliedOverrideSorting = false;
    float m_AppliedBucketSize = 0;
    int16_t m_SortingLayerValue = 0;
    std::vector<Canvas*> m_NestedCanvases;
    List<ListNode<CanvasListener>> m_Listeners;
};

template <class TransferFunction> void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Transfer(m_AdditionalShaderChannelsFlag, "m_AdditionalShaderChannelsFlag");
    // Older data had no choice of channels: the second UV, normal and
    // tangent were always there. (Only the type-converting reader knows a
    // stored version.)
    if (transfer.IsStoredVersionAtMost(2))
        m_AdditionalShaderChannelsFlag = kChannelTexCoord1 | kChannelNormal | kChannelTangent;
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 0x800001u);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1u);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", 1u);
}

class Shader;

namespace UI
{
// The material every UI graphic without its own uses, made once and kept.
Material* GetDefaultUIMaterial();
Material* GetETC1SupportedCanvasMaterial();
// Forgets the two (class clean-up; the objects go with the object registry).
void ForgetDefaultUIMaterials();
} // namespace UI

void RegisterClass_Canvas(const char* moduleName);
