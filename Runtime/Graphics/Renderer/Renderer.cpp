/*
 * Keeps a renderer component and its node in the renderer scene in step. UpdateSceneMembership
 * decides whether the renderer belongs there, from its own two switches and its game object's
 * active state, and AddToScene and RemoveFromScene carry that out. Entering the scene takes out a
 * count per game object and a probe anchor use, which leaving must give back exactly once.
 * m_SceneHandle tells whether the renderer is in the scene, and node writes depend on it being
 * valid. Material slots, per-slot property sheets and the static batch record are kept to matching
 * sizes, while bounds are brought up to date when asked for.
 */
#include "Runtime/Graphics/Renderer/Renderer.h"

#include <algorithm>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderNodeFill/RenderNodeFill.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Graphics/Renderer/RendererAnimationBindings.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/RuntimeStatic.h"

MessageIdentifier kOnBecameVisible("OnBecameVisible", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", MessageIdentifier::kSendToScripts);

namespace
{
// Event codes the renderer's event listeners get.
constexpr int32_t kRendererBecameVisibleEvent = 0;
constexpr int32_t kRendererBecameInvisibleEvent = 1;
constexpr uint32_t kRendererMotionVectorsShift = 10;
constexpr HideFlags kRendererIdentityTransformHideFlags = 125;

// Negative until InitializeClass registers the system; interest changes are ignored while it is.
TransformHierarchyChangeSystemHandle s_RendererParentHierarchySystem = -1;
// The hidden game object whose transform statically batched renderers use
// while their batch root is not loaded.
InstanceID s_RendererIdentityGameObject = kInstanceIDNone;
// Renderers in the scene per game object (by instance id): the game object's
// transform is of interest to the parent-hierarchy system while this is
// above 0.
RuntimeStatic<HashMap32<int32_t>> s_RendererGameObjectCounts(kMemRenderer, 16, "Renderer", "RendererGameObjectCounts",
                                                             kRuntimeStaticCreateOnFirstUse, 0);

// The probe anchor callbacks are optional: while none is installed, adding or removing a use does
// nothing.
void RendererAddAnchorUse(InstanceID anchor)
{
    if (const auto add = GetReflectionProbeAnchorUses().addAnchor)
        add(anchor);
}

void RendererRemoveAnchorUse(InstanceID anchor)
{
    if (const auto remove = GetReflectionProbeAnchorUses().removeAnchor)
        remove(anchor);
}

void RendererSetParentHierarchyInterest(Transform* transform, bool interested)
{
    if (transform != nullptr && s_RendererParentHierarchySystem >= 0)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(transform->GetTransformAccess(), s_RendererParentHierarchySystem,
                                                                  interested);
}

// The callback is registered for the Renderer type, which is what the cast relies on. Outside the
// scene there is no node to write, so the message is dropped.
void RendererOnLayersChanged(void*, Object& receiver, int32_t, MessageData&)
{
    Renderer& renderer = static_cast<Renderer&>(receiver);
    if (!renderer.IsInScene())
        return;
    GetRendererScene().GetNodes()[renderer.GetRendererSceneHandle()].layer = renderer.GetLayer();
}

// A re-parented transform's renderers look for their sorting group again.
void RendererOnParentHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // A transform access names a hierarchy and an index into it; the transform itself comes
        // from that hierarchy's main-thread pointer table and may be null.
        Transform* transform = transforms[i].hierarchy->mainThreadOnlyTransformPointers[transforms[i].index];
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        for (size_t c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            Component& component = gameObject->GetComponentAtIndex(c);
            if (!component.IsDerivedFrom<Renderer>())
                continue;
            Renderer& renderer = static_cast<Renderer&>(component);
            // Every sorting entry is reset, not just entry 0, which is the one UpdateSortingData
            // reads its group from.
            for (int32_t entry = 0; entry < renderer.GetSortingEntryCount(); ++entry)
                renderer.SetSortingGroupID(kNoSortingGroup, entry);
        }
    }
}

// Picks the renderer that stands for a game object in WriteLoadedSceneOfHierarchy: the first one
// in component order that is in the scene, or null.
BaseRenderer* RendererFirstInScene(GameObject& gameObject)
{
    for (size_t c = 0; c < gameObject.GetComponentCount(); ++c)
    {
        Component& component = gameObject.GetComponentAtIndex(c);
        // The cast goes through Renderer because Component and BaseRenderer are separate bases;
        // going by way of the derived class yields the right BaseRenderer address.
        if (component.IsDerivedFrom<Renderer>() && static_cast<Renderer&>(component).IsInScene())
            return static_cast<Renderer*>(&component);
    }
    return nullptr;
}
} // namespace

int32_t GetRendererParentHierarchySystem()
{
    return s_RendererParentHierarchySystem;
}

// Keeps the loaded scene held in the nodes current after a move; AddToScene writes it only on
// entry. The handle passed in is not used.
void Renderer::OnGameObjectSceneChanged(GameObject* gameObject, SceneHandle)
{
    if (gameObject != nullptr)
        WriteLoadedSceneOfHierarchy(*gameObject, &RendererFirstInScene);
}

void Renderer::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<Renderer>(), kOnLayersChanged, &RendererOnLayersChanged);
    GetGlobalCallbacks().gameObjectChangedScene.Register(&Renderer::OnGameObjectSceneChanged);
    // The guard keeps a repeated call from registering a second system and losing the first
    // handle.
    if (s_RendererParentHierarchySystem < 0)
        s_RendererParentHierarchySystem = GetTransformHierarchyChangeDispatch().RegisterSystem(
            "Renderer::kSystemParentHierarchy", kHierarchyChangeParent, &RendererOnParentHierarchyChanged);
    RendererAnimationBindings::Initialize();
}

// Creates the object on first need and finds it by instance id afterwards. Holding an id and not a
// pointer means that if the object is destroyed elsewhere, the next call makes a new one.
Transform& Renderer::GetIdentityTransform()
{
    if (Object* identity = InstanceIDToObjectIfLoaded(s_RendererIdentityGameObject))
        return *static_cast<GameObject*>(identity)->GetTransformPtr();
    GameObject* gameObject =
        CreateGameObjectWithHideFlags("InternalIdentityTransform", false, kRendererIdentityTransformHideFlags, nullptr);
    Transform* transform = CreateObjectFromCode<Transform>();
    gameObject->AddComponentInternal(transform);
    // Again, for the transform added after the flags were set.
    gameObject->SetHideFlags(kRendererIdentityTransformHideFlags);
    gameObject->Activate();
    // Recorded last, once the object has its transform, because the lookup above dereferences that
    // transform without a check.
    s_RendererIdentityGameObject = gameObject->GetInstanceID();
    return *transform;
}

void Renderer::CleanupClass()
{
    // Objects may have been destroyed wholesale before the class clean-up;
    // the identity game object is destroyed here only when it still exists.
    if (Object* identity = InstanceIDToObjectIfLoaded(s_RendererIdentityGameObject))
        DestroyObjectImmediate(identity);
    // With the id cleared, a later GetIdentityTransform starts from a new object.
    s_RendererIdentityGameObject = kInstanceIDNone;
    GetTransformHierarchyChangeDispatch().UnregisterSystem(&s_RendererParentHierarchySystem);
    GetGlobalCallbacks().gameObjectChangedScene.Unregister(&Renderer::OnGameObjectSceneChanged);
    s_RendererGameObjectCounts.Destroy();
    RendererAnimationBindings::Cleanup();
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Renderer)

void RegisterClass_Renderer(const char* moduleName)
{
    // Ties the class set-up and clean-up to the type, so InitializeClass and CleanupClass run as
    // its callbacks.
    TypeRegistrationDesc desc;
    desc.type = MutableTypeOf<Renderer>();
    desc.init.base = TypeOf<Component>();
    desc.init.className = "Renderer";
    desc.init.classNamespace = "";
    desc.init.moduleName = moduleName;
    desc.init.persistentTypeID = 25;
    desc.init.size = sizeof(Renderer);
    desc.initCallback = &Renderer::InitializeClass;
    desc.cleanupCallback = &Renderer::CleanupClass;
    RegisterEngineType(desc);
}

Renderer::Renderer(uint32_t rendererType, MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), BaseRenderer(rendererType), m_Materials(label), m_PerMaterialSheets(label)
{
    // Motion vectors, reflection probe usage and light probe usage each start at value 1 in their
    // own bit field; for motion vectors that is 1 << 10, or 0x400.
    m_RendererData.flags |= (1u << kRendererMotionVectorsShift) | (1u << kReflectionProbeUsageShift) | (1u << kLightProbeUsageShift);
}

Renderer::~Renderer()
{
    // Destruction deactivates first; a renderer still in the scene here
    // leaves it quietly rather than leave the scene pointing at freed memory.
    if (IsInScene())
    {
        // Same order as RemoveFromScene, where the type updates let go while the scene handle is
        // still valid. BecameInvisible is left out, so no listener or script is called on an
        // object being destroyed.
        GetRendererTypeUpdates().RemoveRenderer(*this);
        GetRendererScene().RemoveRenderer(m_SceneHandle);
        m_SceneHandle = kInvalidRendererSceneHandle;
        ReleaseSceneInterests();
    }
    // Stands outside the scene test, so the streaming side is told even about a renderer that was
    // not in the scene.
    if (GetRendererStreamingServices().removeRenderer != nullptr)
        GetRendererStreamingServices().removeRenderer(*this);
    ClearPropertySheets();
}

// Leaves the LOD group before the component is torn down, so the group does not keep a renderer
// that is going away.
void Renderer::PrepareForDestruction()
{
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveRenderer(*this);
    Component::PrepareForDestruction();
}

void Renderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    // In the scene before this load: the anchor use follows the anchor read.
    if (IsInScene())
    {
        // The use to give back belongs to the anchor held before the load, while m_ProbeAnchor
        // already holds the one just read. This has to run before RefreshSceneState: a renderer
        // that enters the scene there registers its anchor in AddToScene, and testing afterwards
        // would count it twice.
        RendererRemoveAnchorUse(m_PreviousProbeAnchor.GetInstanceID());
        RendererAddAnchorUse(m_ProbeAnchor.GetInstanceID());
        m_PreviousProbeAnchor = PPtr<Transform>();
    }
    RefreshSceneState();
}

// The mask is only passed on; WriteWillRenderObjectBit reads the game object's supported messages
// afresh.
void Renderer::SupportedMessagesDidChange(uint32_t mask)
{
    Component::SupportedMessagesDidChange(mask);
    if (IsInScene())
        WriteWillRenderObjectBit();
}

// Uses are counted by the anchor's current id. While the renderer is in the scene, a change of
// m_ProbeAnchor therefore needs UnregisterProbeAnchor before it and this call after it.
void Renderer::RegisterProbeAnchor()
{
    RendererAddAnchorUse(m_ProbeAnchor.GetInstanceID());
}

void Renderer::UnregisterProbeAnchor()
{
    RendererRemoveAnchorUse(m_ProbeAnchor.GetInstanceID());
}

// Stored data can claim more batched submeshes than there are materials. A record of 5 over 2
// materials is cut to 2, and with no materials it becomes 0, which means not batched.
void Renderer::CheckConsistency()
{
    Component::CheckConsistency();
    StaticBatchInfo& batch = m_RendererData.staticBatchInfo;
    batch.subMeshCount = static_cast<uint16_t>(std::min<size_t>(batch.subMeshCount, m_Materials.size()));
}

void Renderer::Deactivate(DeactivateOperation operation)
{
    // A renderer that is not in the scene may still be waiting among the pending nodes, so it is
    // taken out of there instead.
    if (IsInScene())
        RemoveFromScene();
    else
        GetRendererScene().RemoveRendererFromPendingNodes(this);
    Component::Deactivate(operation);
}

// Reads a bit field out of the packed flags: with flags 0xC00, shift 10 and bitCount 2 the result
// is 3. The result is a byte, so a field may be at most 8 bits wide.
uint8_t Renderer::GetFlagsByte(uint32_t shift, uint32_t bitCount) const
{
    return static_cast<uint8_t>((m_RendererData.flags >> shift) & ((1u << bitCount) - 1u));
}

// Bits of the value beyond the field are dropped, so neighbouring fields keep their values: 5
// written to a 2-bit field stores 1. Only the stored flags change; the scene node's copy of bit 18
// is rewritten by AddToScene and RefreshSceneState.
void Renderer::SetFlagsByte(uint32_t shift, uint32_t bitCount, uint8_t value)
{
    const uint32_t mask = ((1u << bitCount) - 1u) << shift;
    m_RendererData.flags = (m_RendererData.flags & ~mask) | ((static_cast<uint32_t>(value) << shift) & mask);
}

// Enabling alone does not put the renderer in the scene; UpdateSceneMembership also wants the
// visible switch and an active game object.
void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled ? 1 : 0;
    UpdateSceneMembership();
}

// This switch governs scene membership. It is separate from kRendererVisibleFlag, which
// BecameVisible and BecameInvisible maintain.
void Renderer::SetVisibleFlag(bool visible)
{
    m_VisibleFlag = visible ? 1 : 0;
    UpdateSceneMembership();
}

void Renderer::BecameVisible()
{
    // The flag is set before anyone is told, so listeners and scripts already find the renderer
    // visible. Listeners hear first here and last in BecameInvisible.
    m_RendererData.flags |= kRendererVisibleFlag;
    InvokeEventListeners(kRendererBecameVisibleEvent);
    SendMessage(kOnBecameVisible);
}

void Renderer::BecameInvisible()
{
    // Cleared before the calls out, so RemoveFromScene, which tests this flag, does not report the
    // same disappearance again.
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
    // An index outside the list is an ordinary question here and reads as an empty slot, whereas
    // SetMaterial treats it as an error.
    if (index < 0 || static_cast<size_t>(index) >= m_Materials.size())
        return kInstanceIDNone;
    return m_Materials[static_cast<size_t>(index)].GetInstanceID();
}

// Writes an existing slot and does not grow the list; callers set the count first.
void Renderer::SetMaterial(InstanceID material, int32_t index)
{
    CheckOrReturn(index >= 0 && static_cast<size_t>(index) < m_Materials.size(), "Material index out of range of the renderer's materials");
    m_Materials[static_cast<size_t>(index)] = PPtr<Material>::FromInstanceID(material);
}

// Resizes the slots and everything that is sized by them. New slots start empty; a negative count
// is refused.
void Renderer::SetMaterialCount(int32_t count)
{
    CheckOrReturn(count >= 0, "A renderer's material count cannot be negative");
    const size_t newCount = static_cast<size_t>(count);
    if (newCount == m_Materials.size())
        return;
    m_Materials.resize_initialized(newCount, PPtr<Material>());
    // The sheet list is either empty, meaning no per-slot sheets, or holds one entry per slot, so
    // an empty list stays empty.
    if (!m_PerMaterialSheets.empty() && m_PerMaterialSheets.size() != newCount)
    {
        // References past the new end are released before the resize drops their pointers, or they
        // would leak. Going from 4 slots to 2 releases entries 2 and 3; when growing, the loop
        // does not run.
        for (size_t i = newCount; i < m_PerMaterialSheets.size(); ++i)
            if (ShaderPropertySheet* sheet = m_PerMaterialSheets[i])
            {
                sheet->Release();
                m_PerMaterialSheets[i] = nullptr;
            }
        m_PerMaterialSheets.resize_initialized(newCount, nullptr);
    }
    StaticBatchInfo& batch = m_RendererData.staticBatchInfo;
    // The batch may not cover more submeshes than there are slots. A count of 2 becomes 1 with one
    // slot left, and 0 with none, after which GetTransform returns the renderer's own transform.
    batch.subMeshCount = static_cast<uint16_t>(std::min<size_t>(batch.subMeshCount, newCount));
    if (IsInScene())
        BoundsChanged();
}

// Only marks the renderer for the type updates; nothing is recomputed here. Outside the scene the
// call does nothing.
void Renderer::BoundsChanged()
{
    if (IsInScene())
        GetRendererTypeUpdates().MarkRendererDirty(*this);
}

void Renderer::ClearStaticBatchInfo()
{
    // A submesh count of 0 is what marks a renderer as not batched. GetTransform then switches
    // from the batch root to the renderer's own transform, so the bounds must be marked as
    // changed.
    m_RendererData.staticBatchInfo = StaticBatchInfo{0, 0};
    BoundsChanged();
}

// Returns a sheet that only this renderer refers to: a new one when there is none, and a copy when
// the current one is shared. The pointer can differ from an earlier one, so fetch it again before
// each round of writes.
ShaderPropertySheet* Renderer::GetWritablePropertySheet()
{
    ShaderPropertySheet* sheet = m_CustomProperties;
    if (sheet == nullptr)
        m_CustomProperties = ShaderPropertySheet::Create(GetMemoryLabel());
    else if (sheet->GetRefCount() != 1)
    {
        ShaderPropertySheet* copy = ShaderPropertySheet::Create(GetMemoryLabel());
        copy->CopyFrom(*sheet);
        // Released after the copy, because this reference is what guarantees that the source stays
        // alive while it is read.
        sheet->Release();
        m_CustomProperties = copy;
    }
    return m_CustomProperties;
}

void Renderer::ReleaseCustomProperties()
{
    if (m_CustomProperties == nullptr)
        return;
    m_CustomProperties->Release();
    // Clearing the pointer makes a second call return early instead of releasing the same
    // reference twice.
    m_CustomProperties = nullptr;
}

// Drops the sheets but keeps the per-slot list at its length with null entries, so FillRenderNode
// still takes its per-slot branch afterwards.
void Renderer::ClearPropertySheets()
{
    ReleaseCustomProperties();
    for (ShaderPropertySheet*& sheet : m_PerMaterialSheets)
        if (sheet != nullptr)
        {
            sheet->Release();
            sheet = nullptr;
        }
}

// Recomputes the key from layer and order together, so it has to run after either one changes. A
// renderer in a sorting group also asks for that group to be sorted again, provided the service is
// installed.
void Renderer::UpdateSortingData()
{
    m_RendererData.sortingKey = ComputeRendererSortingKey(m_SortingLayer, m_SortingOrder);
    const uint32_t group = GetSortingGroupID(0);
    if (group != kNoSortingGroup && GetSortingGroupResortServices().resort != nullptr)
        GetSortingGroupResortServices().resort(group);
}

// The renderer stores the layer's value, not its id, so the id is looked up on each call.
uint32_t Renderer::GetSortingLayerID() const
{
    const TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerIDFromValue(m_SortingLayer) : 0u;
}

// The index may lie past the end, in which case the stored material counts as null. With no slots
// and index 0, a new instance grows the list to 1 and goes into slot 0. If the stored material
// comes back, or null, the list stays as it was.
Material* Renderer::GetInstantiatedMaterial(int32_t index, uint32_t flags)
{
    CheckOrReturnValue(index >= 0, nullptr, "Material index out of range of the renderer's materials");
    const size_t slot = static_cast<size_t>(index);
    Material* stored = slot < m_Materials.size() ? m_Materials[slot].Get() : nullptr;
    Material* instance = Material::GetInstantiatedMaterial(stored, *this, flags);
    if (instance != stored && instance != nullptr)
    {
        // The growth waits until there is an instance to store, so a failed request adds no empty
        // slots.
        if (slot >= m_Materials.size())
            SetMaterialCount(index + 1);
        m_Materials[slot] = PPtr<Material>(instance);
    }
    return instance;
}

// A batched renderer is placed by its batch root, not by its own transform. The identity transform
// stands in while the root is not loaded and may be created by this very call. An unbatched
// renderer must have a transform of its own.
Transform& Renderer::GetTransform() const
{
    if (m_RendererData.staticBatchInfo.subMeshCount != 0)
    {
        if (Transform* root = m_StaticBatchRoot.GetIfLoaded())
            return *root;
        return GetIdentityTransform();
    }
    return *GetTransformPtr();
}

Matrix4x4f Renderer::GetLocalToWorldMatrix() const
{
    return GetTransform().GetLocalToWorldMatrix();
}

void Renderer::UpdateTransformInfo()
{
    GetRendererTypeUpdates().UpdateRenderer(*this, nullptr);
}

// Updates first, then returns a reference into the renderer's own data. A later update overwrites
// it, so copy the value to keep it. GetWorldAABB and GetLocalAABB come through here, and each call
// runs an update.
const TransformInfo& Renderer::GetTransformInfo()
{
    UpdateTransformInfo();
    return m_RendererData.transformInfo;
}

const AABB& Renderer::GetWorldAABB()
{
    return GetTransformInfo().worldAABB;
}

const AABB& Renderer::GetLocalAABB()
{
    return GetTransformInfo().localAABB;
}

void Renderer::SetSortingOrder(int16_t order)
{
    // An unchanged value returns early, which spares the sorting group a needless resort;
    // SetSortingLayer does the same.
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

// Brings the scene in line with the current state and may be called at any time, since it acts
// only on a difference. An enabled renderer on an inactive game object is taken out; one without a
// game object is too.
void Renderer::UpdateSceneMembership()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (m_Enabled != 0 && m_VisibleFlag != 0 && gameObject != nullptr)
    {
        const bool active = gameObject->IsActive();
        // Adding a renderer that is already in the scene would count its game object and its probe
        // anchor twice.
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

// Enters the scene and takes out what ReleaseSceneInterests later gives back. Call it only for a
// renderer that is not in the scene and has a game object.
void Renderer::AddToScene()
{
    RendererScene& scene = GetRendererScene();
    m_SceneHandle = scene.AddRenderer(this);
    // The scene may give no valid handle. Nothing has been registered at this point, so there is
    // nothing to undo.
    if (!IsInScene())
        return;

    SceneNode& node = scene.GetNodes()[m_SceneHandle];
    WriteWillRenderObjectBit();
    node.flags = (node.flags & ~kSceneNodeCastShadowsMask) | (GetShadowCastingMode() << kSceneNodeCastShadowsShift);
    // Bit 18 of the flags, stored in the node as 0 or 1.
    node.dynamicOccludee = static_cast<uint8_t>((m_RendererData.flags >> 18) & 1);
    UpdateLODData();
    m_LastTransformUpdateFrame = -1;
    GetRendererTypeUpdates().AddRenderer(*this);

    GameObject& gameObject = GetGameObject();
    HashMap32<int32_t>& counts = *s_RendererGameObjectCounts;
    auto [entry, added] = counts.Insert(gameObject.GetInstanceID(), 0);
    // The first renderer of a game object switches on interest in re-parenting. A second one only
    // raises the count from 1 to 2.
    if (entry->value++ == 0)
        RendererSetParentHierarchyInterest(gameObject.GetTransformPtr(), true);
    RegisterProbeAnchor();
    // The node is looked up again here, so this write does not rest on the reference taken before
    // the calls in between.
    GetRendererScene().GetNodes()[m_SceneHandle].loadedScene = gameObject.GetSceneHandle();
    if (GetRendererStreamingServices().addRenderer != nullptr)
        GetRendererStreamingServices().addRenderer(*this);
}

void Renderer::RemoveFromScene()
{
    // Runs while the scene handle is still valid; the handle is overwritten below.
    GetRendererTypeUpdates().RemoveRenderer(*this);
    // Remembered because IsInScene turns false once the handle is reset, and the later steps still
    // need the answer.
    const bool wasInScene = IsInScene();
    if (wasInScene)
        GetRendererScene().RemoveRenderer(m_SceneHandle);
    // Reset before BecameInvisible calls out. A listener or script that disables the renderer in
    // response then finds it already outside the scene, and the removal is not run twice.
    m_SceneHandle = kInvalidRendererSceneHandle;
    if (wasInScene && (m_RendererData.flags & kRendererVisibleFlag) != 0)
        BecameInvisible();
    if (wasInScene)
        ReleaseSceneInterests();
    if (GetRendererStreamingServices().removeRenderer != nullptr)
        GetRendererStreamingServices().removeRenderer(*this);
}

// Undoes the counting of AddToScene and must run once per entry. Without a game object the count
// is skipped, but the anchor use is still given back.
void Renderer::ReleaseSceneInterests()
{
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        HashMap32<int32_t>& counts = *s_RendererGameObjectCounts;
        auto entry = counts.Find(gameObject->GetInstanceID());
        // With two renderers on a game object, the first to leave takes the count from 2 to 1 and
        // interest stays. The second takes it to 0, which ends the interest and erases the entry.
        if (entry != counts.end() && --entry->value <= 0)
        {
            RendererSetParentHierarchyInterest(gameObject->GetTransformPtr(), false);
            counts.Erase(entry);
        }
    }
    UnregisterProbeAnchor();
}

// Needs a valid scene handle and a game object; both callers check the scene first.
void Renderer::WriteWillRenderObjectBit()
{
    SceneNode& node = GetRendererScene().GetNodes()[m_SceneHandle];
    const GameObject& gameObject = GetGameObject();
    // Two things must hold: the message goes by script interest at all, and this game object's
    // mask shows that something listens for it.
    const bool willRender = (kOnWillRenderObject.GetOptions() & MessageIdentifier::kUseScriptInterestMask) != 0 &&
                            (gameObject.GetSupportedMessages() & kOnWillRenderObject.GetMaskBit()) != 0;
    node.flags = (node.flags & ~kSceneNodeHasWillRenderObject) | (willRender ? kSceneNodeHasWillRenderObject : 0u);
}

// Copies the LOD group's index and this renderer's LOD mask into the node. Without a group both
// become 0. The mask keeps the index from spilling into the other node flags.
void Renderer::UpdateLODData()
{
    if (!IsInScene())
        return;
    SceneNode& node = GetRendererScene().GetNodes()[m_SceneHandle];
    const uint32_t groupIndex = m_LODGroup != nullptr ? m_LODGroup->GetLODGroupIndex() & kSceneNodeLODGroupMask : 0u;
    node.flags = (node.flags & ~kSceneNodeLODGroupMask) | groupIndex;
    node.lodMask = m_LODGroup != nullptr ? m_LODGroup->GetLODMask(GetInstanceID()) : 0;
    node.lodDataIndex = 0;
}

void Renderer::RefreshSceneState()
{
    // Membership comes first because the node writes below need its result. A renderer that was in
    // the scene all along does not pass through AddToScene, so its shadow and occludee values are
    // written again here.
    UpdateSceneMembership();
    UpdateSortingData();
    if (!IsInScene())
        return;
    SceneNode& node = GetRendererScene().GetNodes()[m_SceneHandle];
    node.flags = (node.flags & ~kSceneNodeCastShadowsMask) | (GetShadowCastingMode() << kSceneNodeCastShadowsShift);
    node.dynamicOccludee = static_cast<uint8_t>((m_RendererData.flags >> 18) & 1);
}

// Fills the queue node named by the context with this renderer's draw data and returns the same
// index. The node must already exist in the queue.
uint32_t Renderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillContext& context)
{
    RenderNode& node = queue.GetNode(context.nodeIndex);
    PagedBuffer& allocator = *context.allocator;
    const uint8_t lodMask = m_LODGroup != nullptr ? m_LODGroup->GetLODMask(GetInstanceID()) : 0;
    BaseRenderer::FillRenderNodeBase(*this, node, context.lodFade);
    if (!m_PerMaterialSheets.empty())
        FillRenderNodePropertyBlocks(*this, allocator, node);
    else
    {
        // The renderer-wide sheet is handed over as a list of one, whose entry is null when no
        // properties are set.
        ShaderPropertySheet* sheet = m_CustomProperties;
        BaseRenderer::FillRenderNodeCustomProperties(&sheet, 1, allocator, node);
    }
    node.lodMask = lodMask;
    node.instanceID = GetInstanceID();
    // No proxy volume until light-probe proxy volumes exist.
    BaseRenderer::FillRenderNodeProbeData(m_ProbeAnchor.GetInstanceID(), m_LightProbeSearchHint, 0xFFFF, context.lightingData, node);
    BaseRenderer::FillRenderNodeMaterials(*this, allocator, node);
    ClearRenderNodeCustomDraw(node);
    return context.nodeIndex;
}

void Renderer::FillRenderNodePropertyBlocks(const Renderer& renderer, PagedBuffer& allocator, RenderNode& node)
{
    ::FillRenderNodePropertyBlocks(renderer, renderer.m_PerMaterialSheets.data(), static_cast<int32_t>(renderer.m_PerMaterialSheets.size()),
                                   allocator, node);
}

bool Renderer::AreMaterialsReady(const Renderer& renderer)
{
    // The leading :: reaches the free function. Without it the name would find this member, which
    // would then call itself without end; the same holds for FillSharedMaterials.
    return ::AreMaterialsReady(renderer);
}

void Renderer::FillSharedMaterials(const Renderer& renderer, PagedBuffer& allocator, RenderNode& node)
{
    ::FillSharedMaterials(renderer, allocator, node);
}
