#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Seam.h"

class BaseRenderer;
class GameObject;
class PagedBuffer;
class SafeReader;
class StreamBinaryWriter;
class RenderNodeQueue;
class ShaderPropertySheet;
class Transform;
struct LightProbeContext;
struct RendererLightingData;
struct RenderNode;

// A node's index in the renderer scene's arrays, kept by the renderer (-1
// while it is not in the scene). Named apart from the loaded scenes'
// SceneHandle, which is a 64-bit scene id.
using RendererSceneHandle = int32_t;
constexpr RendererSceneHandle kInvalidRendererSceneHandle = -1;

// Renderer type numbers, the low 6 bits of a renderer's flags.
enum RendererType : uint32_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 3,
    kRendererTilemap = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
    kRendererParticleSystem = 7,
    kRendererBillboard = 8,
    kRendererVFX = 9,
    kRendererSpriteMask = 10,
    kRendererSpriteShape = 11,
    kRendererIntermediate = 12,
    kRendererQuadTreeBatchedNode = 13,
    kRendererTypeCount = 14,
};
constexpr uint32_t kRendererTypeMask = 63;

// Where the renderer is and how big it is. Render nodes copy it as one block.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    // The world matrix of the frame before the last update (motion vectors);
    // equal to worldMatrix after the first update.
    Matrix4x4f prevWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    // ComputeTransformType of worldMatrix with tolerance 1e-5.
    uint32_t transformType;
    // The frame on which prevWorldMatrix was last rolled forward.
    uint32_t frameStamp;
};

// The renderer's sub-meshes inside a statically batched mesh; subMeshCount 0:
// not batched. Stored as "StaticBatchInfo": "firstSubMesh" and "subMeshCount"
// ("UInt16"), 4 bytes without alignment.
struct StaticBatchInfo
{
    uint16_t firstSubMesh;
    uint16_t subMeshCount;

    static const char* GetTypeString() { return "StaticBatchInfo"; }
    static constexpr size_t kSerializedMinimumSize = 4;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, SafeReader>)
            TransferSafeRead(*this, transfer);
        else if constexpr (std::is_same_v<TransferFunction, StreamBinaryWriter>)
            TransferWrite(*this, transfer);
        else
        {
            transfer.Transfer(firstSubMesh, "firstSubMesh");
            transfer.Transfer(subMeshCount, "subMeshCount");
        }
    }
    // Inside the entered "m_StaticBatchInfo": each field not stored keeps its
    // value; a stored one of another type goes through its converter.
    static void TransferSafeRead(StaticBatchInfo& info, SafeReader& transfer);
    // The two values at the writer's cursor, machine byte order, no padding.
    static void TransferWrite(const StaticBatchInfo& info, StreamBinaryWriter& transfer);
};

// The record every renderer carries. From staticBatchInfo to rendererPriority
// it is copied unchanged into the render nodes, so the order and types of
// these fields match the node's.
struct RendererData
{
    TransformInfo transformInfo;
    StaticBatchInfo staticBatchInfo;
    // See ComputeRendererSortingKey.
    uint32_t sortingKey;
    // Bits 12-31 the sorting group (kNoSortingGroup: none), bits 0-11 the
    // order inside it.
    uint32_t sortingGroup;
    Vector4f lightmapST;
    Vector4f dynamicLightmapST;
    uint16_t lightmapIndex;
    uint16_t dynamicLightmapIndex;
    // Bits 0-5 renderer type, 6-7 cast shadows, 8 receive shadows, 9 (0 here),
    // 10-11 motion vectors, 12 visible, 13-14 reflection-probe usage, 15-17
    // light-probe usage, 18 dynamic occludee.
    uint32_t flags;
    uint32_t renderingLayerMask;
    int32_t rendererPriority;
};

constexpr uint32_t kNoSortingGroup = 0xFFFFF;
constexpr uint32_t kRendererVisibleFlag = 1u << 12;
constexpr uint32_t kReflectionProbeUsageShift = 13;
constexpr uint32_t kReflectionProbeUsageMask = 3u << kReflectionProbeUsageShift;
constexpr uint32_t kLightProbeUsageShift = 15;
constexpr uint32_t kLightProbeUsageMask = 7u << kLightProbeUsageShift;
constexpr uint16_t kNoLightmapIndex = 0xFFFF;

// The sorting key: the sorting layer's value with its sign bit inverted in the
// high half, the order + 32768 in the low half, so that unsigned comparison
// sorts by layer, then order (layer 0, order 0: 0x80008000).
constexpr uint32_t ComputeRendererSortingKey(int16_t layerValue, int16_t sortingOrder)
{
    return ((static_cast<uint32_t>(static_cast<uint16_t>(layerValue)) ^ 0x8000u) << 16) |
           ((static_cast<uint32_t>(static_cast<uint16_t>(sortingOrder)) ^ 0x8000u) & 0xFFFFu);
}

// What a renderer's FillRenderNode gets from the node preparation: the fade
// of its LOD, the node to fill (an index into the queue), the queue's block
// allocator for the node's lists and the frame's lighting data, which the
// probe-data fill samples the light probes from (null: no light probes).
struct RenderNodeFillContext
{
    float lodFade = 0.0f;
    uint32_t nodeIndex = 0;
    PagedBuffer* allocator = nullptr;
    const RendererLightingData* lightingData = nullptr;
};

// Runs the current camera's per-type callbacks for a list of renderers of one
// type (nothing without a current camera). The camera module installs it;
// without one, InvokeRendererTypeCallbacks does nothing.
using CurrentCameraRendererTypeCallbacks = void (*)(uint32_t rendererType, BaseRenderer* const* renderers, int count);

struct RendererTypeCallbackServices
{
    CurrentCameraRendererTypeCallbacks currentCamera = nullptr;
};
VELTO_SEAM(RendererTypeCallbackServices, GetRendererTypeCallbackServices, "")

// What every drawable shares and what the renderer scene and the renderer
// type updates ask of it. Scene nodes, culling lists and render nodes point
// at this part. The Renderer component answers the scene side (its game
// object and transform, its scene handle, re-evaluating its membership, the
// visibility messages); a transient renderer keeps the defaults, which answer
// "not a scene renderer" and do nothing.
//
// The node filling operations (the static members below) are built with the
// materials, in Runtime/Camera/RenderNodeFill.
class BaseRenderer
{
public:
    // Flags start as the type with the defaults of a new renderer: casts
    // shadows, receives shadows, per-object motion, dynamic occludee.
    static constexpr uint32_t kInitialFlags = 0x40540;

    // Sets every field but the matrices and bounds, which the owner writes
    // before the first culling.
    explicit BaseRenderer(uint32_t rendererType);
    virtual ~BaseRenderer() = default;
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Fills the node at the context's index; returns that index, or
    // 0xFFFFFFFF when the renderer gives no node.
    virtual uint32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context) = 0;
    // Hands this renderer alone to the current camera's callbacks of its type.
    virtual void InvokeRendererTypeCallbacks();
    virtual int32_t GetLayer() const = 0;
    virtual int32_t GetMaterialCount() const = 0;
    virtual InstanceID GetMaterialInstanceID(int32_t index) const = 0;
    virtual InstanceID GetStaticBatchMeshInstanceID() const { return kInstanceIDNone; }
    // The sorting operations act on the one sorting-group word whatever the
    // entry.
    virtual int32_t GetSortingEntryCount() const { return 1; }
    virtual uint32_t GetSortingGroupID(int32_t entry) const;
    virtual void SetSortingGroupID(uint32_t id, int32_t entry);
    virtual uint32_t GetSortingGroupOrder(int32_t entry) const;
    virtual void SetSortingGroupOrder(uint32_t order, int32_t entry);
    // The sorting key in the low half, the sorting-group word in the high half.
    virtual uint64_t GetSortingData() const;
    virtual void SetSortingData(uint64_t data);

    // The scene side.
    virtual GameObject* GetRendererGameObject() const { return nullptr; }
    // The transform whose changes the type updates follow; null for none.
    virtual Transform* GetRendererTransform() const { return nullptr; }
    virtual RendererSceneHandle GetRendererSceneHandle() const { return kInvalidRendererSceneHandle; }
    virtual void SetRendererSceneHandle(RendererSceneHandle handle) { (void)handle; }
    // Adds the renderer to the scene or removes it, by its enabled and active
    // state (replays a deferred addition).
    virtual void UpdateSceneMembership() {}
    // "OnBecameVisible" and "OnBecameInvisible" to its scripts.
    virtual void BecameVisible() {}
    virtual void BecameInvisible() {}

    uint32_t GetRendererType() const { return m_RendererData.flags & kRendererTypeMask; }
    uint32_t GetFlags() const { return m_RendererData.flags; }
    // Bits 6-7: the shadow casting mode.
    uint32_t GetShadowCastingMode() const { return (m_RendererData.flags >> 6) & 3; }
    RendererData& GetRendererData() { return m_RendererData; }
    const RendererData& GetRendererData() const { return m_RendererData; }
    TransformInfo& GetTransformInfo() { return m_RendererData.transformInfo; }
    const TransformInfo& GetTransformInfo() const { return m_RendererData.transformInfo; }
    ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }

    // Node filling, in the order every renderer kind calls them: base data,
    // property blocks, probe data (or ClearProbeUsage), materials.
    static void FillRenderNodeBase(const BaseRenderer& renderer, RenderNode& node, float lodFade);
    // Count 0: no reference; 1: the one sheet (may be null); more: a list of
    // count references from the allocator. Each non-null sheet gains a
    // reference, which the queue's Clear releases.
    static void FillRenderNodeCustomProperties(ShaderPropertySheet* const* sheets, int32_t count, PagedBuffer& allocator, RenderNode& node);
    // The anchor is looked up only among loaded objects; lightProbeHint is
    // where the tetrahedron search starts and receives where it ended.
    static void FillRenderNodeProbeData(InstanceID probeAnchor, int32_t& lightProbeHint, uint16_t proxyVolumeIndex,
                                        const LightProbeContext* lightProbes, RenderNode& node);
    // Resolves (and may load) each slot's material; a slot without one draws
    // with the missing material and render queue -1. Main thread.
    static void FillRenderNodeMaterials(const BaseRenderer& renderer, PagedBuffer& allocator, RenderNode& node);
    static void ClearProbeUsage(RenderNode& node);

protected:
    RendererData m_RendererData;
    // Shared by all materials of the renderer; one reference held, or null.
    ShaderPropertySheet* m_CustomProperties = nullptr;
};
