#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class Material;
class PagedBuffer;
class Renderer;
class ShaderPropertySheet;
class Transform;
struct RenderNode;

// What a renderer asks of the LOD group that lists it. The LOD group sets and
// clears a renderer's group (SetLODGroup); a renderer without one is in no
// group.
class RendererLODGroup
{
public:
    virtual ~RendererLODGroup() = default;
    // The group's index, the low 28 bits of the scene node's word.
    virtual uint32_t GetLODGroupIndex() const = 0;
    // Bit n: LOD level n lists the renderer. Also asked by node filling in
    // jobs, while the main thread waits.
    virtual uint8_t GetLODMask(InstanceID renderer) const = 0;
    // The renderer is being destroyed: it leaves the group's list of renderers.
    virtual void RemoveRenderer(Renderer& renderer) = 0;
};

// The use counts of reflection-probe anchors (transform instance ids; 0 is no
// anchor): a renderer in the scene holds one on its anchor. Installed by the
// reflection-probe module; without it nothing is counted.
struct ReflectionProbeAnchorUses
{
    void (*addAnchor)(InstanceID transform) = nullptr;
    void (*removeAnchor)(InstanceID transform) = nullptr;
};
VELTO_SEAM(ReflectionProbeAnchorUses, GetReflectionProbeAnchorUses, "")

// Re-sorts a sorting group after a member's sorting changed. Installed by the
// sorting-group module; without it nothing happens.
using SortingGroupResort = void (*)(uint32_t sortingGroupID);

struct SortingGroupResortServices
{
    SortingGroupResort resort = nullptr;
};
VELTO_SEAM(SortingGroupResortServices, GetSortingGroupResortServices, "")

// Texture streaming hears of renderers entering and leaving the renderer
// scene (and of a renderer destroyed while it still counts as there).
// Installed by the texture streaming module; without it nobody is told.
struct RendererStreamingServices
{
    void (*addRenderer)(Renderer& renderer) = nullptr;
    void (*removeRenderer)(Renderer& renderer) = nullptr;
};
VELTO_SEAM(RendererStreamingServices, GetRendererStreamingServices, "")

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

    // Class hooks: the "OnLayersChanged" callback, the scene-changed walk and
    // the parent-hierarchy system; clean-up undoes them and destroys the
    // identity transform.
    static void InitializeClass();
    static void CleanupClass();
    // The transform of a hidden game object, "InternalIdentityTransform",
    // made on first use. Main thread.
    static Transform& GetIdentityTransform();
    // On the scene-changed list: the moved game object's renderers, and its
    // descendants', get the new scene in their scene nodes.
    static void OnGameObjectSceneChanged(GameObject* gameObject, SceneHandle oldScene);

    // Component operations.
    // Leaves its LOD group.
    void PrepareForDestruction() override;
    // A renderer in the scene moves its anchor use to the anchor just read,
    // then joins or leaves the scene by the state just loaded or activated.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Rewrites the scene node's "OnWillRenderObject" bit.
    void SupportedMessagesDidChange(uint32_t mask) override;
    void CheckConsistency() override;
    // The second reset stage (a renderer added to a game object): its
    // materials reset.
    void ResetExtra() override { ResetMaterials(); }
    // Down (or up) to one material slot.
    virtual void ResetMaterials() { SetMaterialCount(1); }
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
    // A use of m_ProbeAnchor in the anchor manager.
    virtual void RegisterProbeAnchor();
    virtual void UnregisterProbeAnchor();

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
    // While in the scene: the node's LOD group index and mask.
    void UpdateLODData();
    RendererLODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(RendererLODGroup* group) { m_LODGroup = group; }

    // The material at the index made this renderer's own (a copy owned by it,
    // made once); past the end of the list the list grows to hold it. Null for
    // a negative index, with an error.
    Material* GetInstantiatedMaterial(int32_t index, uint32_t flags);

    // The transform the renderer's geometry is in: a statically batched
    // renderer's batch root when it is loaded (else the identity transform),
    // otherwise its game object's.
    Transform& GetTransform() const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    // Brings the transform data up to date through the renderer type updates
    // first. (BaseRenderer's const GetTransformInfo reads it as it is.)
    void UpdateTransformInfo();
    const TransformInfo& GetTransformInfo();
    const AABB& GetWorldAABB();
    // The game object whose light-probe proxy volume lights this renderer
    // when its own has none.
    const PPtr<GameObject>& GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride; }
    const AABB& GetLocalAABB();
    // The renderer's world data must be recomputed before the next culling.
    void BoundsChanged();
    void ClearStaticBatchInfo();

    // The custom property sheet for writing: a private one (a copy when it is
    // shared, a new empty one when there was none).
    ShaderPropertySheet* GetWritablePropertySheet();
    void ClearPropertySheets();
    // Lets go of the custom property sheet (the one animated material
    // properties are written into); a holder sharing it keeps it. The
    // per-material sheets stay.
    void ReleaseCustomProperties();
    const dynamic_array<ShaderPropertySheet*>& GetPerMaterialPropertySheets() const { return m_PerMaterialSheets; }

    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order);
    // Bit 8 of the flags ("m_ReceiveShadows").
    bool GetReceiveShadows() const { return GetFlagsByte(8, 1) != 0; }
    void SetReceiveShadows(bool receive) { SetFlagsByte(8, 1, receive ? 1 : 0); }
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    // The layer's position in the sorting-layer order.
    void SetSortingLayer(int16_t layer);
    // The unique id of the sorting layer at the layer value (0 outside the
    // list or without the tag manager).
    uint32_t GetSortingLayerID() const;
    int32_t GetLastTransformUpdateFrame() const { return m_LastTransformUpdateFrame; }
    void SetLastTransformUpdateFrame(int32_t frame) { m_LastTransformUpdateFrame = frame; }
    // Asks for the fields a transform update reads and writes beside the
    // transform record (the scene place, the last update's frame) ahead of
    // the update.
    void PrefetchTransformUpdateFields() const
    {
        __builtin_prefetch(&m_SceneHandle);
        __builtin_prefetch(&m_LastTransformUpdateFrame, 1);
    }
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
    // Leaving the scene: what AddToScene did after the node, undone.
    void ReleaseSceneInterests();
    void WriteWillRenderObjectBit();

    dynamic_array<PPtr<Material>> m_Materials;
    RendererSceneHandle m_SceneHandle = kInvalidRendererSceneHandle;
    // Empty, or one entry (possibly null) per material slot.
    dynamic_array<ShaderPropertySheet*> m_PerMaterialSheets;
    PPtr<Transform> m_StaticBatchRoot;
    int32_t m_LightProbeSearchHint = -1;
    PPtr<Transform> m_ProbeAnchor;
    PPtr<Transform> m_PreviousProbeAnchor;
    PPtr<GameObject> m_LightProbeVolumeOverride;
    RendererLODGroup* m_LODGroup = nullptr;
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

// Registers the abstract class (no factory) with its class hooks.
void RegisterClass_Renderer(const char* moduleName);

// The hierarchy-change system renderers register their game objects'
// transforms with (-1 before the class initialisation).
int32_t GetRendererParentHierarchySystem();
