#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class Material;
class PagedBuffer;
class ShaderPropertySheet;
class Transform;
struct RenderNode;

// The component base of every scene renderer: a Component with the
// BaseRenderer part, the material list and per-material property sheets, and
// the membership in the renderer scene while it is enabled, its visible flag
// is set and its game object is active in the hierarchy. Only subclasses are
// created; the subclass gives the renderer type.
//
// Threads: main thread, but FillRenderNode, which only reads the renderer and
// writes its node (and the light-probe search hint).
class Renderer : public Component, public BaseRenderer
{
    VELTO_DECLARE_OBJECT_CLASS(Renderer, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    Renderer(uint32_t rendererType, MemLabelId label, ObjectCreationMode mode);
    ~Renderer() override;

    // Component operations.
    // Joins or leaves the scene by the state just loaded or activated.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Deactivate(DeactivateOperation operation) override;
    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    // The renderer's own operations.
    void BecameVisible() override;
    void BecameInvisible() override;
    uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) override;
    int32_t GetLayer() const override;
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(m_Materials.size()); }
    InstanceID GetMaterialInstanceID(int32_t index) const override { return GetMaterial(index); }
    // Outside the list: no material (0).
    virtual InstanceID GetMaterial(int32_t index) const;
    virtual void SetVisibleFlag(bool visible);
    // Outside the list: refused with an error.
    virtual void SetMaterial(InstanceID material, int32_t index);
    virtual void UpdateSortingData();

    // The scene side of BaseRenderer.
    GameObject* GetRendererGameObject() const override { return GetGameObjectPtr(); }
    Transform* GetRendererTransform() const override { return GetTransformPtr(); }
    RendererSceneHandle GetRendererSceneHandle() const override { return m_SceneHandle; }
    void SetRendererSceneHandle(RendererSceneHandle handle) override { m_SceneHandle = handle; }
    void UpdateSceneMembership() override;

    bool IsInScene() const { return m_SceneHandle != kInvalidRendererSceneHandle; }
    bool GetVisibleFlag() const { return m_VisibleFlag != 0; }
    // New slots hold no material; the sub-mesh count of the static batch
    // information is kept within the count.
    void SetMaterialCount(int32_t count);
    void AddToScene();
    void RemoveFromScene();
    void RefreshSceneState();
    // The renderer's world data must be recomputed before the next culling.
    void BoundsChanged();
    void ClearStaticBatchInfo();

    // The custom property sheet for writing: a private one (a copy when it is
    // shared, a new empty one when there was none).
    ShaderPropertySheet* GetWritablePropertySheet();
    void ClearPropertySheets();
    const dynamic_array<ShaderPropertySheet*>& GetPerMaterialPropertySheets() const { return m_PerMaterialSheets; }

    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order);
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    // The layer's position in the sorting-layer order.
    void SetSortingLayer(int16_t layer);
    int32_t GetLastTransformUpdateFrame() const { return m_LastTransformUpdateFrame; }
    void SetLastTransformUpdateFrame(int32_t frame) { m_LastTransformUpdateFrame = frame; }
    int32_t& GetLightProbeSearchHint() { return m_LightProbeSearchHint; }

    // The scene renderer's fills (the node filling's operations over this
    // renderer's per-material sheets).
    static void FillRenderNodePropertyBlocks(const Renderer& renderer, PagedBuffer& allocator, RenderNode& node);
    static bool AreMaterialsReady(const Renderer& renderer);
    static void FillSharedMaterials(const Renderer& renderer, PagedBuffer& allocator, RenderNode& node);

protected:
    // A bit field of the flags word as the byte it is stored in.
    uint8_t GetFlagsByte(uint32_t shift, uint32_t bitCount) const;
    void SetFlagsByte(uint32_t shift, uint32_t bitCount, uint8_t value);

    dynamic_array<PPtr<Material>> m_Materials;
    RendererSceneHandle m_SceneHandle = kInvalidRendererSceneHandle;
    // Empty, or one entry (possibly null) per material slot.
    dynamic_array<ShaderPropertySheet*> m_PerMaterialSheets;
    PPtr<Transform> m_StaticBatchRoot;
    int32_t m_LightProbeSearchHint = -1;
    PPtr<Transform> m_ProbeAnchor;
    PPtr<Transform> m_PreviousProbeAnchor;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    int32_t m_TextureStreamingIndex = -1;
    uint8_t m_Enabled = 1;
    uint8_t m_VisibleFlag = 1;
    int32_t m_LastTransformUpdateFrame = -1;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
};

// The renderer's fields after the component's; subclasses add theirs after
// these. The six bit fields of the flags word travel as whole bytes (the
// readers keep the field's low bits); "m_Materials" and "m_StaticBatchInfo"
// have reads of their own in the type-converting reader. Both readers move
// the probe anchor to the previous anchor before reading the new one.
template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    // The flags the lightmap and sorting-layer-id fields are stored with.
    constexpr FieldMetaFlags kRendererHiddenFieldFlags = 0x800001;
    struct FlagsByteField
    {
        const char* name;
        uint32_t shift;
        uint32_t bitCount;
        FieldMetaFlags metaFlags;
    };
    static constexpr FlagsByteField kFlagsByteFields[] = {
        {"m_CastShadows", 6, 2, kNoFieldMetaFlags},
        {"m_ReceiveShadows", 8, 1, kTreatIntegerValueAsBoolean},
        {"m_DynamicOccludee", 18, 1, kTreatIntegerValueAsBoolean},
        {"m_MotionVectors", 10, 2, kNoFieldMetaFlags},
        {"m_LightProbeUsage", 15, 3, kNoFieldMetaFlags},
        {"m_ReflectionProbeUsage", 13, 2, kNoFieldMetaFlags},
    };

    Super::Transfer(transfer);
    bool enabled = m_Enabled != 0;
    transfer.Transfer(enabled, "m_Enabled", kHideInEditor);
    if constexpr (TransferFunction::kIsReading)
        m_Enabled = enabled ? 1 : 0;
    for (const FlagsByteField& field : kFlagsByteFields)
    {
        uint8_t value = GetFlagsByte(field.shift, field.bitCount);
        transfer.Transfer(value, field.name, field.metaFlags);
        if constexpr (TransferFunction::kIsReading)
            SetFlagsByte(field.shift, field.bitCount, value);
    }
    transfer.Align();

    transfer.Transfer(m_RendererData.renderingLayerMask, "m_RenderingLayerMask");
    transfer.Transfer(m_RendererData.rendererPriority, "m_RendererPriority");
    transfer.Transfer(m_RendererData.lightmapIndex, "m_LightmapIndex", kRendererHiddenFieldFlags);
    transfer.Transfer(m_RendererData.dynamicLightmapIndex, "m_LightmapIndexDynamic", kRendererHiddenFieldFlags);
    transfer.Transfer(m_RendererData.lightmapST, "m_LightmapTilingOffset", kRendererHiddenFieldFlags);
    transfer.Transfer(m_RendererData.dynamicLightmapST, "m_LightmapTilingOffsetDynamic", kRendererHiddenFieldFlags);
    if constexpr (std::is_same_v<TransferFunction, SafeReader>)
    {
        const int found = SafeReadEnterField(transfer, "m_Materials", "vector");
        if (found > 0)
            transfer.TransferArrayOfPPtr(m_Materials);
        if (found != kSafeReadNotFound)
            SafeReadLeaveField(transfer);
    }
    else
        transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_RendererData.staticBatchInfo, "m_StaticBatchInfo", kHideInEditor);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHideInEditor);
    if constexpr (TransferFunction::kIsReading)
        m_PreviousProbeAnchor = m_ProbeAnchor;
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();

    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kRendererHiddenFieldFlags);
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", kHideInEditor);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHideInEditor);
    transfer.Align();
}

// Registers the abstract class (no factory).
void RegisterClass_Renderer(const char* moduleName);
