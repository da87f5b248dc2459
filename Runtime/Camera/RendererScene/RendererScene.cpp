/*
 * Keeps nodes, boxes and visibility bytes in three parallel arrays indexed by a renderer's handle.
 * Additions append and removals move the last node into the gap, so handles stay dense but can
 * change. While the lock count is above zero both are queued instead, and
 * ApplyPendingAddRemoveNodes replays them. Culling results arrive through the sceneCulled callback
 * and set visibility bits, which EndFrameVisibility turns into became-invisible messages and then
 * ages for the next frame.
 */
#include "Runtime/Camera/RendererScene/RendererScene.h"

#include <algorithm>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<RendererScene> s_RendererScene(kMemRenderer, 16, "Renderer", "RendererScene", kRuntimeStaticCreateAtInitialize, 0);

// A renderer without a game object, such as one that keeps the base class defaults, gets the
// no-scene value.
int64_t LoadedSceneOf(const BaseRenderer& renderer)
{
    const GameObject* gameObject = renderer.GetRendererGameObject();
    return gameObject != nullptr ? gameObject->GetSceneHandle() : kSceneNodeNoLoadedScene;
}

void WriteLoadedSceneOfSubtree(RendererScene& scene, Transform& transform, int64_t loadedScene, FindRendererOfGameObject findRenderer)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        const BaseRenderer* renderer = findRenderer(*gameObject);
        const RendererSceneHandle handle = renderer != nullptr ? renderer->GetRendererSceneHandle() : kInvalidRendererSceneHandle;
        // The handle is checked against the node count before it indexes the array; a renderer
        // outside the scene is skipped, but its children are still visited.
        if (handle != kInvalidRendererSceneHandle && static_cast<size_t>(handle) < scene.GetNodeCount())
            scene.GetNodes()[handle].loadedScene = loadedScene;
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        WriteLoadedSceneOfSubtree(scene, transform.GetChild(i), loadedScene, findRenderer);
}

// Holds no state and looks the scene up on each call, so installing it does not require the scene
// to exist yet.
class RendererScenePlayerServices final : public IPlayerCameraServices
{
public:
    void NotifyInvisibleRenderers() override { GetRendererScene().EndFrameVisibility(); }
    void ClearOneFrameRenderers() override { GetRendererScene().ClearIntermediateRenderers(); }
};
RendererScenePlayerServices s_RendererScenePlayerServices;
} // namespace

RendererScene::RendererScene()
{
    GetGlobalCallbacks().sceneCulled.Register(&RendererScene::OnSceneCulled, this);
}

RendererScene::~RendererScene()
{
    m_IntermediateRenderers.Resize(0);
    ClearStaticRenderers();
    // Uses the same function and user data pair as the registration, so no culling callback
    // reaches a destroyed scene.
    GetGlobalCallbacks().sceneCulled.Unregister(&RendererScene::OnSceneCulled, this);
}

void RendererScene::OnSceneCulled(void* userData, const IndexList* visibleLists, const RendererCullData* sceneLists)
{
    (void)sceneLists;
    static_cast<RendererScene*>(userData)->NotifyVisible(visibleLists[kCullStaticRenderers], visibleLists[kCullDynamicRenderers]);
}

RendererSceneHandle RendererScene::AddRenderer(BaseRenderer* renderer)
{
    if (IsLocked())
    {
        DeferAddition(renderer);
        return kInvalidRendererSceneHandle;
    }
    SceneNode& node = m_Nodes.emplace_back();
    if (renderer != nullptr)
    {
        node.renderer = renderer;
        node.layer = renderer->GetLayer();
        node.loadedScene = LoadedSceneOf(*renderer);
    }
    // The box is left unset, so the owner has to write it through the returned handle before
    // culling reads it. All three arrays must grow here, or later handles would address mismatched
    // entries.
    m_Bounds.emplace_back_uninitialized();
    m_Visibility.push_back(0);
    return static_cast<RendererSceneHandle>(m_Nodes.size() - 1);
}

void RendererScene::DeferAddition(BaseRenderer* renderer)
{
    PendingAddition* entry = nullptr;
    for (PendingAddition& pending : m_PendingAdditions)
        if (pending.renderer == renderer)
            entry = &pending;
    // One entry per renderer: a repeated request reuses the entry and only recomputes its order.
    if (entry == nullptr)
        entry = &m_PendingAdditions.emplace_back();
    entry->renderer = renderer;
    entry->beforeRemovals = 1;
    // A renderer whose old node awaits removal must be added again after that removal. If node 5
    // is removed and its renderer added back under the same lock, the flag becomes 0 and the
    // replay drops node 5 first.
    for (RendererSceneHandle removed : m_PendingRemovals)
        if (m_Nodes[removed].renderer == renderer)
            entry->beforeRemovals = 0;
}

BaseRenderer* RendererScene::RemoveRenderer(RendererSceneHandle handle)
{
    if (handle < 0 || static_cast<size_t>(handle) >= m_Nodes.size())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    BaseRenderer* renderer = m_Nodes[handle].renderer;
    if (IsLocked())
        DeferRemoval(handle);
    else
        RemoveNow(handle);
    return renderer;
}

void RendererScene::DeferRemoval(RendererSceneHandle handle)
{
    for (PendingAddition& pending : m_PendingAdditions)
    {
        if (pending.renderer != nullptr && pending.renderer->GetRendererSceneHandle() == handle)
        {
            // Cleared rather than erased; ReplayAdditions skips null entries.
            pending.renderer = nullptr;
            break;
        }
    }
    m_Nodes[handle].flags |= kSceneNodeRemovalPending;
    // A handle listed twice would be removed twice, and the second pass would hit whichever node
    // had moved into the slot.
    if (std::find(m_PendingRemovals.begin(), m_PendingRemovals.end(), handle) == m_PendingRemovals.end())
        m_PendingRemovals.push_back(handle);
}

void RendererScene::RemoveNow(RendererSceneHandle handle)
{
    const size_t removed = static_cast<size_t>(handle);
    // Nodes in the static prefix are emptied in place, so the indices of the others, and the start
    // of the dynamic part, do not shift.
    if (removed < m_StaticNodeCount)
    {
        m_Visibility[removed] = 0;
        m_Nodes[removed].renderer = nullptr;
        return;
    }
    // The last node always takes the freed slot, with or without a renderer:
    // moving it only when it had one would leave the removed renderer's node
    // in place and drop the last one.
    const size_t last = m_Nodes.size() - 1;
    // With five nodes, removing 1 copies node 4 into slot 1 and tells its renderer that its handle
    // is now 1. Without that call the renderer would keep pointing past the end.
    if (removed != last)
    {
        m_Nodes[removed] = m_Nodes[last];
        m_Bounds[removed] = m_Bounds[last];
        m_Visibility[removed] = m_Visibility[last];
        if (BaseRenderer* moved = m_Nodes[removed].renderer)
            moved->SetRendererSceneHandle(handle);
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

void RendererScene::RemoveRendererFromPendingNodes(BaseRenderer* renderer)
{
    for (PendingAddition& pending : m_PendingAdditions)
        if (pending.renderer == renderer)
            pending.renderer = nullptr;
}

void RendererScene::SetPreventAddRemoveRenderer(bool prevent)
{
    const int32_t delta = prevent ? 1 : -1;
    // Both counts move together, so transient renderers are refused in the same periods in which
    // scene changes are deferred.
    m_LockCount += delta;
    m_IntermediateRenderers.AddLock(delta);
    DebugAssertMsg(m_LockCount >= 0, "the renderer scene was unlocked more often than locked");
}

void RendererScene::ReplayAdditions(const dynamic_array<PendingAddition>& additions, uint8_t beforeRemovals)
{
    // Nothing is added directly: the renderer decides again from its present state, so one
    // disabled since the request need not come back.
    for (const PendingAddition& pending : additions)
        if (pending.beforeRemovals == beforeRemovals && pending.renderer != nullptr)
            pending.renderer->UpdateSceneMembership();
}

void RendererScene::ApplyPendingAddRemoveNodes()
{
    // Taken out first: a renderer re-evaluated here may defer again when the
    // scene is still locked, and must not land in the list being replayed.
    dynamic_array<PendingAddition> additions(std::move(m_PendingAdditions));
    dynamic_array<RendererSceneHandle> removals(std::move(m_PendingRemovals));

    ReplayAdditions(additions, 1);
    // Highest first, so that no removal moves a node still to be removed.
    std::sort(removals.begin(), removals.end());
    // With five nodes and removals 2 and 4, node 4 is popped first, then node 3 fills slot 2. In
    // the opposite order node 4 would move into slot 2, and handle 4 would then fail the range
    // check and leave it in the scene.
    for (size_t i = removals.size(); i-- > 0;)
        if (static_cast<size_t>(removals[i]) < m_Nodes.size())
            RemoveNow(removals[i]);
    ReplayAdditions(additions, 0);
}

void RendererScene::BeginCameraRender()
{
    ApplyPendingAddRemoveNodes();
    // Reloading would refill the static prefix from bound occlusion data;
    // none is ever bound.
    m_ReloadStaticRenderers = false;
}

void RendererScene::EndCameraRender()
{
    ApplyPendingAddRemoveNodes();
}

void RendererScene::NotifyVisible(const IndexList& visibleStatic, const IndexList& visibleDynamic)
{
    const size_t nodeCount = m_Nodes.size();
    for (int32_t i = 0; i < visibleStatic.size; ++i)
    {
        const size_t index = static_cast<size_t>(visibleStatic.indices[i]);
        if (index < m_StaticNodeCount)
            m_Visibility[index] |= kVisibleThisFrame;
    }
    for (int32_t i = 0; i < visibleDynamic.size; ++i)
    {
        // Dynamic indices count from the end of the static prefix: with 10 static nodes, dynamic
        // index 3 is node 13.
        const size_t index = static_cast<size_t>(visibleDynamic.indices[i]) + m_StaticNodeCount;
        if (index < nodeCount)
            m_Visibility[index] |= kVisibleThisFrame;
    }

    // The handlers may add or remove renderers; the lock defers that, so the arrays and nodeCount
    // hold for the whole loop.
    SetPreventAddRemoveRenderer(true);
    for (size_t i = 0; i < nodeCount; ++i)
    {
        // Only a byte of exactly 1 is newly visible. A node also seen last frame holds 3, and one
        // already notified by an earlier camera this frame holds 5, so neither gets a second
        // message.
        if (m_Visibility[i] != kVisibleThisFrame)
            continue;
        if (BaseRenderer* renderer = m_Nodes[i].renderer)
            renderer->BecameVisible();
        m_Visibility[i] |= kBecameVisibleSent;
    }
    SetPreventAddRemoveRenderer(false);
}

void RendererScene::EndFrameVisibility()
{
    SetPreventAddRemoveRenderer(true);
    const size_t nodeCount = m_Nodes.size();
    for (size_t i = 0; i < nodeCount; ++i)
    {
        // Exactly 2 means seen last frame but by no camera in this one.
        if (m_Visibility[i] != kVisibleLastFrame)
            continue;
        if (BaseRenderer* renderer = m_Nodes[i].renderer)
            renderer->BecameInvisible();
    }
    // This frame's bit becomes last frame's and the rest is dropped: 5 and 3 become 2, while 2
    // becomes 0. Run before the messages, this would make nodes seen this frame look as if they
    // had just vanished.
    for (size_t i = 0; i < nodeCount; ++i)
        m_Visibility[i] = static_cast<uint8_t>((m_Visibility[i] & kVisibleThisFrame) << 1);
    SetPreventAddRemoveRenderer(false);
    // Has to follow the unlock, otherwise the replayed additions would be deferred again.
    ApplyPendingAddRemoveNodes();
}

void RendererScene::ClearStaticRenderers()
{
    if (m_StaticVisibility != nullptr)
    {
        VELTO_FREE(kMemCulling, m_StaticVisibility);
        m_StaticVisibility = nullptr;
    }
    m_OcclusionData = nullptr;
    m_StaticNodeCount = 0;
    // Compacts in place, keeping the order. The write index never passes the read index, so no
    // node is overwritten before it has been copied.
    size_t kept = 0;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        if (m_Nodes[i].renderer == nullptr)
            continue;
        m_Nodes[kept] = m_Nodes[i];
        m_Nodes[kept].staticIndex = -1;
        m_Bounds[kept] = m_Bounds[i];
        m_Visibility[kept] = m_Visibility[i];
        ++kept;
    }
    m_Nodes.resize_uninitialized(kept);
    m_Bounds.resize_uninitialized(kept);
    m_Visibility.resize_uninitialized(kept);
}

RendererScene& GetRendererScene()
{
    // Dereferenced without a check, so callers must stay between the creation and the destruction
    // of the scene.
    return *s_RendererScene.Get();
}

void InvokeOnWillRenderObject(BaseRenderer* const* renderers, size_t count)
{
    RendererScene& scene = GetRendererScene();
    // Scripts run inside the loop, so their scene changes are queued. Unlocking does not replay
    // them; they wait for the next ApplyPendingAddRemoveNodes.
    scene.SetPreventAddRemoveRenderer(true);
    for (size_t i = 0; i < count; ++i)
        if (GameObject* gameObject = renderers[i]->GetRendererGameObject())
            gameObject->SendMessage(kOnWillRenderObject);
    scene.SetPreventAddRemoveRenderer(false);
}

void WriteLoadedSceneOfHierarchy(GameObject& gameObject, FindRendererOfGameObject findRenderer)
{
    WriteLoadedSceneOfSubtree(GetRendererScene(), gameObject.GetTransform(), gameObject.GetSceneHandle(), findRenderer);
}

void InstallRendererScenePlayerServices()
{
    Seam<IPlayerCameraServices>::Install(&s_RendererScenePlayerServices);
}

void RegisterRendererSceneModule(ModuleRegistration& registration)
{
    registration.FillSeamAtPlayerStart(&InstallRendererScenePlayerServices);
}
