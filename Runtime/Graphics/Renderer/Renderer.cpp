#include "Runtime/Graphics/Renderer/Renderer.h"

#include <algorithm>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RenderNodeFill/RenderNodeFill.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

MessageIdentifier kOnBecameVisible("OnBecameVisible", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", MessageIdentifier::kSendToScripts);

namespace
{
// Event codes the renderer's event listeners get.
constexpr int32_t kRendererBecameVisibleEvent = 0;
constexpr int32_t kRendererBecameInvisibleEvent = 1;
constexpr uint32_t kRendererMotionVectorsShift = 10;
} // namespace

VELTO_IMPLEMENT_OBJECT_TRANSFER(Renderer)

void RegisterClass_Renderer(const char* moduleName)
{
    TypeRegistrationDesc desc;
    desc.type = MutableTypeOf<Renderer>();
    desc.init.base = TypeOf<Component>();
    desc.init.className = "Renderer";
    desc.init.classNamespace = "";
    desc.init.moduleName = moduleName;
    desc.init.persistentTypeID = 25;
    desc.init.size = sizeof(Renderer);
    RegisterEngineType(desc);
}

Renderer::Renderer(uint32_t rendererType, MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), BaseRenderer(rendererType), m_Materials(label), m_PerMaterialSheets(label)
{
    m_RendererData.flags |= (1u << kRendererMotionVectorsShift) | (1u << kReflectionProbeUsageShift) | (1u << kLightProbeUsageShift);
}

Renderer::~Renderer()
{
    // Destruction deactivates first; a renderer still in the scene here
    // leaves it quietly rather than leave the scene pointing at freed memory.
    if (IsInScene())
    {
        GetRendererTypeUpdates().RemoveRenderer(*this);
        GetRendererScene().RemoveRenderer(m_SceneHandle);
        m_SceneHandle = kInvalidRendererSceneHandle;
    }
    ClearPropertySheets();
}

void Renderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    RefreshSceneState();
}

void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    StaticBatchInfo& batch = m_RendererData.staticBatchInfo;
    batch.subMeshCount = static_cast<uint16_t>(std::min<size_t>(batch.subMeshCount, m_Materials.size()));
}

void Renderer::Deactivate(DeactivateOperation operation)
{
    if (IsInScene())
        RemoveFromScene();
    else
        GetRendererScene().RemoveRendererFromPendingNodes(this);
    Component::Deactivate(operation);
}

uint8_t Renderer::GetFlagsByte(uint32_t shift, uint32_t bitCount) const
{
    return static_cast<uint8_t>((m_RendererData.flags >> shift) & ((1u << bitCount) - 1u));
}

void Renderer::SetFlagsByte(uint32_t shift, uint32_t bitCount, uint8_t value)
{
    const uint32_t mask = ((1u << bitCount) - 1u) << shift;
    m_RendererData.flags = (m_RendererData.flags & ~mask) | ((static_cast<uint32_t>(value) << shift) & mask);
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled ? 1 : 0;
    UpdateSceneMembership();
}

void Renderer::SetVisibleFlag(bool visible)
{
    m_VisibleFlag = visible ? 1 : 0;
    UpdateSceneMembership();
}

void Renderer::BecameVisible()
{
    m_RendererData.flags |= kRendererVisibleFlag;
    InvokeEventListeners(kRendererBecameVisibleEvent);
    SendMessage(kOnBecameVisible);
}

void Renderer::BecameInvisible()
{
    m_RendererData.flags &= ~kRendererVisibleFlag;
    SendMessage(kOnBecameInvisible);
    InvokeEventListeners(kRendererBecameInvisibleEvent);
}

int32_t Renderer::GetLayer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetLayer() : 0;
}

InstanceID Renderer::GetMaterial(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
        return kInstanceIDNone;
    return m_Materials[static_cast<size_t>(index)].GetInstanceID();
}

void Renderer::SetMaterial(InstanceID material, int32_t index)
{
    CheckOrReturn(index >= 0 && static_cast<size_t>(index) < m_Materials.size(), "Material index out of range of the renderer's materials");
    m_Materials[static_cast<size_t>(index)] = PPtr<Material>::FromInstanceID(material);
}

void Renderer::SetMaterialCount(int32_t count)
{
    CheckOrReturn(count >= 0, "A renderer's material count cannot be negative");
    const size_t newCount = static_cast<size_t>(count);
    if (newCount == m_Materials.size())
        return;
    m_Materials.resize_initialized(newCount, PPtr<Material>());
    if (!m_PerMaterialSheets.empty() && m_PerMaterialSheets.size() != newCount)
    {
        for (size_t i = newCount; i < m_PerMaterialSheets.size(); ++i)
            if (ShaderPropertySheet* sheet = m_PerMaterialSheets[i])
            {
                sheet->Release();
                m_PerMaterialSheets[i] = nullptr;
            }
        m_PerMaterialSheets.resize_initialized(newCount, nullptr);
    }
    StaticBatchInfo& batch = m_RendererData.staticBatchInfo;
    batch.subMeshCount = static_cast<uint16_t>(std::min<size_t>(batch.subMeshCount, newCount));
    if (IsInScene())
        BoundsChanged();
}

void Renderer::BoundsChanged()
{
    if (IsInScene())
        GetRendererTypeUpdates().MarkRendererDirty(*this);
}

void Renderer::ClearStaticBatchInfo()
{
    m_RendererData.staticBatchInfo = StaticBatchInfo{0, 0};
    BoundsChanged();
}

ShaderPropertySheet* Renderer::GetWritablePropertySheet()
{
    ShaderPropertySheet* sheet = m_CustomProperties;
    if (sheet == nullptr)
        m_CustomProperties = ShaderPropertySheet::Create(GetMemoryLabel());
    else if (sheet->GetRefCount() != 1)
    {
        ShaderPropertySheet* copy = ShaderPropertySheet::Create(GetMemoryLabel());
        copy->CopyFrom(*sheet);
        sheet->Release();
        m_CustomProperties = copy;
    }
    return m_CustomProperties;
}

void Renderer::ClearPropertySheets()
{
    if (m_CustomProperties != nullptr)
    {
        m_CustomProperties->Release();
        m_CustomProperties = nullptr;
    }
    for (ShaderPropertySheet*& sheet : m_PerMaterialSheets)
        if (sheet != nullptr)
        {
            sheet->Release();
            sheet = nullptr;
        }
}

void Renderer::UpdateSortingData()
{
    m_RendererData.sortingKey = ComputeRendererSortingKey(m_SortingLayer, m_SortingOrder);
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    UpdateSortingData();
}

void Renderer::SetSortingLayer(int16_t layer)
{
    if (layer == m_SortingLayer)
        return;
    m_SortingLayer = layer;
    UpdateSortingData();
}

void Renderer::UpdateSceneMembership()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (m_Enabled != 0 && m_VisibleFlag != 0 && gameObject != nullptr)
    {
        const bool active = gameObject->IsActive();
        if (active != IsInScene())
        {
            if (active)
                AddToScene();
            else
                RemoveFromScene();
        }
    }
    else if (IsInScene())
        RemoveFromScene();
}

void Renderer::AddToScene()
{
    RendererScene& scene = GetRendererScene();
    m_SceneHandle = scene.AddRenderer(this);
    if (!IsInScene())
        return;

    SceneNode& node = scene.GetNodes()[m_SceneHandle];
    const GameObject& gameObject = GetGameObject();
    const bool willRender = (kOnWillRenderObject.GetOptions() & MessageIdentifier::kUseScriptInterestMask) != 0 &&
                            (gameObject.GetSupportedMessages() & kOnWillRenderObject.GetMaskBit()) != 0;
    node.flags = (node.flags & ~(kSceneNodeHasWillRenderObject | kSceneNodeCastShadowsMask)) |
                 (willRender ? kSceneNodeHasWillRenderObject : 0u) | (GetShadowCastingMode() << kSceneNodeCastShadowsShift);
    node.dynamicOccludee = static_cast<uint8_t>((m_RendererData.flags >> 18) & 1);
    // Without a LOD group the node's LOD data is empty.
    node.flags &= ~kSceneNodeLODGroupMask;
    node.lodMask = 0;
    node.lodDataIndex = 0;
    m_LastTransformUpdateFrame = -1;
    GetRendererTypeUpdates().AddRenderer(*this);
    node.loadedScene = gameObject.GetSceneHandle();
}

void Renderer::RemoveFromScene()
{
    GetRendererTypeUpdates().RemoveRenderer(*this);
    const bool wasInScene = IsInScene();
    if (wasInScene)
        GetRendererScene().RemoveRenderer(m_SceneHandle);
    m_SceneHandle = kInvalidRendererSceneHandle;
    if (wasInScene && (m_RendererData.flags & kRendererVisibleFlag) != 0)
        BecameInvisible();
}

void Renderer::RefreshSceneState()
{
    UpdateSceneMembership();
    UpdateSortingData();
    if (!IsInScene())
        return;
    SceneNode& node = GetRendererScene().GetNodes()[m_SceneHandle];
    node.flags = (node.flags & ~kSceneNodeCastShadowsMask) | (GetShadowCastingMode() << kSceneNodeCastShadowsShift);
    node.dynamicOccludee = static_cast<uint8_t>((m_RendererData.flags >> 18) & 1);
}

uint32_t Renderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context)
{
    RenderNode& node = queue.GetNode(context.nodeIndex);
    PagedBuffer& allocator = *context.allocator;
    // Without a LOD group the LOD mask is 0.
    const uint8_t lodMask = 0;
    BaseRenderer::FillRenderNodeBase(*this, node, context.lodFade);
    if (!m_PerMaterialSheets.empty())
        FillRenderNodePropertyBlocks(*this, allocator, node);
    else
    {
        ShaderPropertySheet* sheet = m_CustomProperties;
        BaseRenderer::FillRenderNodeCustomProperties(&sheet, 1, allocator, node);
    }
    node.lodMask = lodMask;
    node.instanceID = GetInstanceID();
    // No proxy volume until light-probe proxy volumes exist.
    BaseRenderer::FillRenderNodeProbeData(m_ProbeAnchor.GetInstanceID(), m_LightProbeSearchHint, 0xFFFF, nullptr, node);
    BaseRenderer::FillRenderNodeMaterials(*this, allocator, node);
    node.typeData = nullptr;
    node.drawCallback = nullptr;
    node.secondDrawCallback = nullptr;
    node.multiDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
    node.drawFlags = 0;
    node.batchKey = 0;
    return context.nodeIndex;
}

void Renderer::FillRenderNodePropertyBlocks(const Renderer& renderer, PagedBuffer& allocator, RenderNode& node)
{
    ::FillRenderNodePropertyBlocks(renderer, renderer.m_PerMaterialSheets.data(), static_cast<int32_t>(renderer.m_PerMaterialSheets.size()),
                                   allocator, node);
}

bool Renderer::AreMaterialsReady(const Renderer& renderer)
{
    return ::AreMaterialsReady(renderer);
}

void Renderer::FillSharedMaterials(const Renderer& renderer, PagedBuffer& allocator, RenderNode& node)
{
    ::FillSharedMaterials(renderer, allocator, node);
}
