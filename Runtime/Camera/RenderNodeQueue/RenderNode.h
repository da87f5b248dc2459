#pragma once

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class BaseRenderer;
class RenderNodeQueue;
class ShaderPropertySheet;
class SharedMaterialData;
struct RenderNodeBatch;

// Draws one sub-mesh of the node.
using RenderNodeDrawCallback = void (*)(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subMeshIndex);
// Draws the nodes of one batch together (merged or instanced).
using RenderNodeMultiDrawCallback = void (*)(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask);
// Releases the node's type data when its queue is cleared.
using RenderNodeCleanupCallback = void (*)(RenderNodeQueue& queue, uint32_t nodeIndex);

// One material slot of a node: the material's render data (one reference
// held) and its "m_CustomRenderQueue" (-1: the shader's queue).
struct RenderNodeMaterial
{
    SharedMaterialData* sharedMaterialData;
    int32_t customRenderQueue;
};

// One entry of a node's per-material sheet list: the sheet (one reference
// held, or null) with its full hash << 1 and its layout hash (0 for null).
struct RenderNodePropertySheet
{
    ShaderPropertySheet* sheet;
    uint32_t hash;
    uint32_t layoutHash;
};

enum RenderNodeKind : int32_t
{
    kRenderNodeRenderer = 0,
    kRenderNodeProjector = 2,
};

// Bit 0 of propertySheetInfo: propertySheets points at a list of
// materialCount RenderNodePropertySheet entries.
constexpr uint32_t kRenderNodePropertySheetList = 1;

// One visible renderer (or projector) as a camera's passes draw it, with
// copies of everything the render loops read, so that they never touch the
// renderer again. The block from worldMatrix to rendererPriority is the
// renderer's per-draw record, copied byte for byte. Nodes are plain records
// moved by value; what they point to lives in their queue's pages.
struct RenderNode
{
    Matrix4x4f worldMatrix;
    Matrix4x4f previousWorldMatrix;
    AABB worldBounds;
    AABB localBounds;
    uint32_t transformType;
    int32_t transformFrame;
    uint16_t staticBatchFirstSubMesh;
    // 0: not statically batched (the lightmap scale-offset applies per object).
    uint16_t staticBatchSubMeshCount;
    // ((sorting layer + 0x8000) << 16) + (sorting order + 0x8000), each mod 2^16.
    uint32_t sortingKey;
    // Bits 12-31 the sorting group (0xFFFFF none), bits 0-11 the order in it.
    uint32_t sortingGroup;
    Vector4f lightmapScaleOffset;
    Vector4f dynamicLightmapScaleOffset;
    uint16_t lightmapIndex;
    uint16_t dynamicLightmapIndex;
    // Bits 0-5 renderer type, 6-7 cast shadows, 8 receive shadows, 9 last
    // frame's vertex positions, 10-11 motion vectors, 12 visible, 13-14
    // reflection-probe usage, 15-17 light-probe usage, 18 dynamic occludee.
    uint32_t rendererFlags;
    uint32_t renderingLayerMask;
    int32_t rendererPriority;

    int32_t nodeKind;
    int32_t layer;
    int32_t materialCount;
    int32_t geometryID;
    float lodFade;
    uint8_t lodMask;
    float sortingOffset;
    // One sheet, or a list of materialCount entries (bit 0 of the info set),
    // or null.
    void* propertySheets;
    uint32_t propertySheetInfo;
    uint32_t propertySheetValue;
    int16_t lightProbeProxyVolumeIndex;
    int16_t orderValue;
    int16_t reflectionProbeIndices[2];
    AABB reflectionProbeBounds;
    Vector4f lightProbeWeights;
    int32_t lightProbeTetrahedron;
    uint8_t lightProbeWeightsValid;
    RenderNodeMaterial* materials;
    void* typeData;
    RenderNodeDrawCallback drawCallback;
    RenderNodeDrawCallback secondDrawCallback;
    RenderNodeMultiDrawCallback multiDrawCallback;
    RenderNodeCleanupCallback cleanupCallback;
    uint32_t drawFlags;
    uint32_t batchKey;
    int32_t instanceID;
    BaseRenderer* renderer;
};
