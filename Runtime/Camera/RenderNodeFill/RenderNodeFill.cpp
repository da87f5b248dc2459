/*
 * Fills render nodes from renderers: base record, property sheets, probe data and materials.
 * FillRenderNodeBase goes first, because it resets fields the other steps write and copies in the
 * bounds and flags that the probe step reads. Lists with several sheets, and all material lists,
 * live in the paged allocator handed in. Materials have two paths: one that may load and build,
 * and one for jobs that looks only at loaded materials, with AreMaterialsReady telling beforehand
 * whether a renderer suits the second.
 */
#include "Runtime/Camera/RenderNodeFill/RenderNodeFill.h"

#include <cstddef>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Allocator/ScopedAllocation.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"

// The node copies the transform block and the record's tail byte for byte.
static_assert(offsetof(RenderNode, transformFrame) - offsetof(RenderNode, worldBounds) ==
                  offsetof(TransformInfo, frameStamp) - offsetof(TransformInfo, worldAABB),
              "the node's bounds block must match TransformInfo");
static_assert(offsetof(RenderNode, rendererPriority) - offsetof(RenderNode, staticBatchFirstSubMesh) ==
                  offsetof(RendererData, rendererPriority) - offsetof(RendererData, staticBatchInfo),
              "the node's record tail must match RendererData");

namespace
{

// The assert compares where the last member starts, so that member's own size is added here to
// copy it too. Members between the two ends must keep the same order and types in both structs.
constexpr size_t kRenderNodeBoundsBlockSize =
    offsetof(TransformInfo, frameStamp) + sizeof(uint32_t) - offsetof(TransformInfo, worldAABB);
constexpr size_t kRenderNodeRecordTailSize =
    offsetof(RendererData, rendererPriority) + sizeof(int32_t) - offsetof(RendererData, staticBatchInfo);

void FillNodeMaterialSlot(RenderNodeMaterial& slot, Material* material)
{
    if (material != nullptr)
    {
        slot.sharedMaterialData = material->AcquireSharedMaterialDataBuilt();
        slot.customRenderQueue = material->GetCustomRenderQueue();
        return;
    }
    // An empty slot borrows the missing material's data, so no slot of the list is left unwritten.
    slot.sharedMaterialData = Material::GetMissingMaterial()->AcquireSharedMaterialDataBuilt();
    slot.customRenderQueue = -1;
}

// The node's material list of the renderer's count; null with count 0 (also
// when the page allocator is exhausted, so that nothing reads past it).
RenderNodeMaterial* BeginNodeMaterials(const BaseRenderer& renderer, PagedBuffer& allocator, RenderNode& node)
{
    const int32_t count = renderer.GetMaterialCount();
    // The count is raised only once the memory exists. Callers loop up to node.materialCount, not
    // the renderer's count, so after an early return their loops run zero times and never touch
    // the null pointer.
    node.materialCount = 0;
    node.materials = nullptr;
    if (count <= 0)
        return nullptr;
    auto* materials = static_cast<RenderNodeMaterial*>(allocator.Allocate(sizeof(RenderNodeMaterial) * static_cast<size_t>(count)));
    CheckOrReturnValue(materials != nullptr, nullptr, "Render node materials could not be allocated");
    node.materialCount = count;
    node.materials = materials;
    return materials;
}

void SampleNodeLightProbes(Object* anchor, int32_t& lightProbeHint, const LightProbeContext* lightProbes, RenderNode& node)
{
    // The default lookup answers the origin for any anchor, so the anchor's position is asked for
    // only when a lookup is installed.
    const Vector3f position = anchor != nullptr && Seam<ReflectionProbeAnchorLookup>::IsInstalled()
                                  ? GetReflectionProbeAnchorLookup().GetAnchorPosition(*anchor)
                                  : node.worldBounds.m_Center;
    if (lightProbes == nullptr)
        node.lightProbeTetrahedron = -1;
    else
        lightProbes->Sample(position, lightProbeHint, node.lightProbeWeights, node.lightProbeTetrahedron, node.lightProbeWeightsValid);
    // The hint carries the result to the next call, whose search then starts at the tetrahedron
    // found here. Without light probes it becomes -1.
    lightProbeHint = node.lightProbeTetrahedron;
}
} // namespace

void BaseRenderer::FillRenderNodeBase(const BaseRenderer& renderer, RenderNode& node, float lodFade)
{
    const RendererData& data = renderer.m_RendererData;
    node.nodeKind = kRenderNodeRenderer;
    node.geometryID = 0;
    node.lodMask = 0;
    node.sortingOffset = 0.0f;
    node.lightProbeProxyVolumeIndex = -1;
    node.orderValue = 0;
    node.reflectionProbeIndices[0] = -1;
    node.reflectionProbeIndices[1] = -1;
    node.drawFlags = 0;
    node.batchKey = 0;
    // Until the later fills write them, the node owns no references.
    node.materialCount = 0;
    node.materials = nullptr;
    node.propertySheets = nullptr;
    node.propertySheetInfo = 0;
    node.propertySheetValue = 0;

    node.worldMatrix = data.transformInfo.worldMatrix;
    node.previousWorldMatrix = data.transformInfo.prevWorldMatrix;
    std::memcpy(&node.worldBounds, &data.transformInfo.worldAABB, kRenderNodeBoundsBlockSize);
    std::memcpy(&node.staticBatchFirstSubMesh, &data.staticBatchInfo, kRenderNodeRecordTailSize);
    node.lodFade = lodFade;
    node.layer = renderer.GetLayer();
    // A plain pointer with no reference taken, so the renderer has to outlive the node's use of
    // it.
    node.renderer = const_cast<BaseRenderer*>(&renderer);
}

// Stores the sheets in one of three forms: nothing, a single sheet pointed to directly, or an
// allocated list. propertySheetInfo tells a reader how to take the untyped pointer: a single sheet
// stores its hash shifted left by one, which leaves bit 0 clear (hash 5 gives 10), and a list
// stores the list constant.
void BaseRenderer::FillRenderNodeCustomProperties(ShaderPropertySheet* const* sheets, int32_t count, PagedBuffer& allocator, RenderNode& node)
{
    node.propertySheets = nullptr;
    node.propertySheetInfo = 0;
    node.propertySheetValue = 0;
    if (count <= 0)
        return;
    if (count == 1)
    {
        ShaderPropertySheet* sheet = sheets[0];
        if (sheet == nullptr)
            return;
        sheet->AddRef();
        node.propertySheets = sheet;
        node.propertySheetInfo = sheet->GetHash() << 1;
        node.propertySheetValue = sheet->GetLayoutHash();
        return;
    }
    auto* entries = static_cast<RenderNodePropertySheet*>(allocator.Allocate(sizeof(RenderNodePropertySheet) * static_cast<size_t>(count)));
    // No reference has been taken yet, so on failure the node simply keeps the empty state set
    // above.
    CheckOrReturn(entries != nullptr, "Render node property blocks could not be allocated");
    for (int32_t i = 0; i < count; ++i)
    {
        ShaderPropertySheet* sheet = sheets[i];
        // Null sheets keep their entry, with zero hashes, so that entry i still belongs to
        // material slot i.
        entries[i].sheet = sheet;
        entries[i].hash = sheet != nullptr ? sheet->GetHash() << 1 : 0;
        entries[i].layoutHash = sheet != nullptr ? sheet->GetLayoutHash() : 0;
        if (sheet != nullptr)
            sheet->AddRef();
    }
    node.propertySheets = entries;
    node.propertySheetInfo = kRenderNodePropertySheetList;
    node.propertySheetValue = 0;
}

void FillRenderNodePropertyBlocks(const BaseRenderer& renderer, ShaderPropertySheet* const* perMaterialSheets, int32_t perMaterialCount,
                                  PagedBuffer& allocator, RenderNode& node)
{
    const int32_t count = renderer.GetMaterialCount();
    ShaderPropertySheet* stackSheets[kRenderNodeFillStackSheets] = {};
    ScopedAllocation heapSheets;
    ShaderPropertySheet** sheets = stackSheets;
    // 249 materials still fit the stack array; 250 go to the heap, which heapSheets holds until
    // the function returns.
    if (count > kRenderNodeFillStackSheets)
    {
        heapSheets.label = kMemTempAlloc;
        heapSheets.pointer = VELTO_MALLOC(kMemTempAlloc, sizeof(ShaderPropertySheet*) * static_cast<size_t>(count));
        sheets = static_cast<ShaderPropertySheet**>(heapSheets.pointer);
        CheckOrReturn(sheets != nullptr, "Render node property blocks could not be collected");
    }
    for (int32_t i = 0; i < count; ++i)
    {
        // With three materials and a per-material count of 1, slot 0 may use its own sheet while
        // slots 1 and 2 take the custom one, which may itself be null.
        ShaderPropertySheet* own = i < perMaterialCount && perMaterialSheets != nullptr ? perMaterialSheets[i] : nullptr;
        sheets[i] = own != nullptr ? own : renderer.GetCustomProperties();
    }
    // This array is only scratch: the callee copies the pointers and takes the references, and for
    // one material it uses the single-sheet form.
    BaseRenderer::FillRenderNodeCustomProperties(sheets, count, allocator, node);
}

// Needs the base fill's bounds and flags in the node. The hint is read and updated by the usages
// that sample, so the caller should keep it between fills.
void BaseRenderer::FillRenderNodeProbeData(InstanceID probeAnchor, int32_t& lightProbeHint, uint16_t proxyVolumeIndex,
                                           const LightProbeContext* lightProbes, RenderNode& node)
{
    Object* anchor = probeAnchor != kInstanceIDNone ? InstanceIDToObjectIfLoaded(probeAnchor) : nullptr;
    GetReflectionProbeAnchorLookup().GetAnchorBounds(anchor, node.worldBounds, node.reflectionProbeBounds, node.reflectionProbeIndices[0],
                                                     node.reflectionProbeIndices[1]);
    // 0xFFFF turns into -1 here, the same value the base fill uses for no volume.
    node.lightProbeProxyVolumeIndex = static_cast<int16_t>(proxyVolumeIndex);

    const uint32_t usage = (node.rendererFlags & kLightProbeUsageMask) >> kLightProbeUsageShift;
    switch (usage)
    {
    case 2:
        // Usage 2 without a proxy volume is lowered to 1, in the node's flags only; the renderer's
        // record keeps 2. Probes are sampled in both cases.
        if (proxyVolumeIndex == 0xFFFF)
            node.rendererFlags = (node.rendererFlags & ~kLightProbeUsageMask) | (1u << kLightProbeUsageShift);
        SampleNodeLightProbes(anchor, lightProbeHint, lightProbes, node);
        break;
    case 1:
    case 4:
        SampleNodeLightProbes(anchor, lightProbeHint, lightProbes, node);
        break;
    case 3:
        // Usage 3 samples nothing: the weights are zero and marked not valid, and the incoming
        // hint is passed on as the tetrahedron index.
        node.lightProbeWeights = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        node.lightProbeTetrahedron = lightProbeHint;
        node.lightProbeWeightsValid = 0;
        break;
    default:
        break;
    }
}

// Get may load a material and the slot fill may build its shared data, so this belongs on the main
// thread; jobs use FillSharedMaterials.
void BaseRenderer::FillRenderNodeMaterials(const BaseRenderer& renderer, PagedBuffer& allocator, RenderNode& node)
{
    RenderNodeMaterial* materials = BeginNodeMaterials(renderer, allocator, node);
    for (int32_t i = 0; i < node.materialCount; ++i)
        FillNodeMaterialSlot(materials[i], PPtr<Material>::FromInstanceID(renderer.GetMaterialInstanceID(i)).Get());
}

bool AreMaterialsReady(const BaseRenderer& renderer)
{
    const int32_t count = renderer.GetMaterialCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const InstanceID id = renderer.GetMaterialInstanceID(i);
        // An empty slot counts as ready because its fill uses the missing material and has nothing
        // to load.
        if (id == kInstanceIDNone)
            continue;
        const Material* material = PPtr<Material>::FromInstanceID(id).GetIfLoaded();
        if (material == nullptr || !material->IsSharedMaterialDataReady())
            return false;
    }
    return true;
}

void FillSharedMaterials(const BaseRenderer& renderer, PagedBuffer& allocator, RenderNode& node)
{
    RenderNodeMaterial* materials = BeginNodeMaterials(renderer, allocator, node);
    for (int32_t i = 0; i < node.materialCount; ++i)
    {
        const Material* material = PPtr<Material>::FromInstanceID(renderer.GetMaterialInstanceID(i)).GetIfLoaded();
        // A material that is not loaded, or has no shared data to hand out, is treated like an
        // empty slot instead of being loaded here.
        SharedMaterialData* data = material != nullptr ? material->AcquireSharedMaterialData() : nullptr;
        if (data != nullptr)
        {
            materials[i].sharedMaterialData = data;
            materials[i].customRenderQueue = material->GetCustomRenderQueue();
        }
        else
            FillNodeMaterialSlot(materials[i], nullptr);
    }
}

// Edits the node's copy of the flags, so it must run after the base fill, which would bring the
// usage bits back. The renderer's own record is untouched.
void BaseRenderer::ClearProbeUsage(RenderNode& node)
{
    node.rendererFlags &= ~(kReflectionProbeUsageMask | kLightProbeUsageMask);
    node.lightProbeProxyVolumeIndex = -1;
    node.reflectionProbeIndices[0] = -1;
}

// The base fill does not reset the callbacks or type data, so a node filled without this call
// keeps what its memory held before. Call it before setting callbacks, since it wipes them.
void ClearRenderNodeCustomDraw(RenderNode& node)
{
    node.typeData = nullptr;
    node.drawCallback = nullptr;
    node.secondDrawCallback = nullptr;
    node.multiDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
    node.drawFlags = 0;
    node.batchKey = 0;
}
