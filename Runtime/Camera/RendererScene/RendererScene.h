#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Misc/ModuleRegistration.h"

class GameObject;
struct OcclusionCullingData;

// Visibility byte of a node.
enum SceneNodeVisibility : uint8_t
{
    kVisibleThisFrame = 1,
    kVisibleLastFrame = 2,
    kBecameVisibleSent = 4,
};

// The one registry of everything culling can see: a node, a box and a
// visibility byte per renderer in the scene (addressed by the renderer's
// RendererSceneHandle), and this frame's transient renderers. While cameras
// walk the arrays (culling jobs, camera scripts) the scene is locked:
// additions and removals are recorded and replayed once it is unlocked. The
// became-visible and became-invisible messages are derived from the
// visible lists of every camera's culling.
//
// The first nodes would hold the static renderers of precomputed occlusion
// data; nothing binds such data, so the static part is an always-empty
// prefix that the accessors and the removal rule still respect.
//
// Threads: main thread. Culling jobs read the node, bounds and visibility
// arrays while the main thread waits for them.
class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The new node's handle, or -1 when the scene is locked and the addition
    // was deferred. A null renderer makes a node with no renderer.
    RendererSceneHandle AddRenderer(BaseRenderer* renderer);
    // The renderer that owned the node (null with the error "Invalid
    // SceneHandle" for a handle outside the nodes). The caller forgets its
    // handle; locked, the node stays, marked, until the lock is released.
    BaseRenderer* RemoveRenderer(RendererSceneHandle handle);
    // Forgets the renderer's deferred additions (a renderer without a node
    // leaving the scene, or being destroyed).
    void RemoveRendererFromPendingNodes(BaseRenderer* renderer);

    // Locks (true) or unlocks (false) the scene and the transient renderers;
    // locks nest.
    void SetPreventAddRemoveRenderer(bool prevent);
    bool IsLocked() const { return m_LockCount > 0; }
    void ApplyPendingAddRemoveNodes();

    // Around the cameras' rendering.
    void BeginCameraRender();
    void EndCameraRender();

    // After a camera's culling: the visible static and dynamic node indices.
    void NotifyVisible(const IndexList& visibleStatic, const IndexList& visibleDynamic);
    // Once a frame: the became-invisible messages, then the bytes age and the
    // deferred work runs.
    void EndFrameVisibility();
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Resize(0); }

    SceneNode* GetNodes() { return m_Nodes.data(); }
    AABB* GetBounds() { return m_Bounds.data(); }
    const uint8_t* GetVisibility() const { return m_Visibility.data(); }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    size_t GetStaticNodeCount() const { return m_StaticNodeCount; }
    SceneNode* GetDynamicNodes() { return m_Nodes.data() + m_StaticNodeCount; }
    AABB* GetDynamicBounds() { return m_Bounds.data() + m_StaticNodeCount; }
    size_t GetDynamicNodeCount() const { return m_Nodes.size() - m_StaticNodeCount; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    // The bound occlusion data (null while none is bound).
    const OcclusionCullingData* GetOcclusionData() const { return static_cast<const OcclusionCullingData*>(m_OcclusionData); }

    size_t GetPendingAdditionCount() const { return m_PendingAdditions.size(); }
    size_t GetPendingRemovalCount() const { return m_PendingRemovals.size(); }

private:
    struct PendingAddition
    {
        BaseRenderer* renderer;
        // 1: add before the removals; 0: re-add after them (the renderer's
        // old node is among the removals).
        uint8_t beforeRemovals;
    };

    void DeferAddition(BaseRenderer* renderer);
    void DeferRemoval(RendererSceneHandle handle);
    void RemoveNow(RendererSceneHandle handle);
    void ClearStaticRenderers();
    static void ReplayAdditions(const dynamic_array<PendingAddition>& additions, uint8_t beforeRemovals);
    static void OnSceneCulled(void* userData, const IndexList* visibleLists, const RendererCullData* sceneLists);

    IntermediateRenderers m_IntermediateRenderers;
    dynamic_array<PendingAddition> m_PendingAdditions{kMemDynamicArray};
    dynamic_array<RendererSceneHandle> m_PendingRemovals{kMemDynamicArray};
    dynamic_array<SceneNode> m_Nodes{kMemDynamicArray};
    dynamic_array<AABB> m_Bounds{kMemDynamicArray};
    dynamic_array<uint8_t> m_Visibility{kMemDynamicArray};
    // The occlusion module's static-visibility buffer and bound data; no
    // operation binds any, so both stay null and the static part empty.
    void* m_StaticVisibility = nullptr;
    const void* m_OcclusionData = nullptr;
    size_t m_StaticNodeCount = 0;
    int32_t m_LockCount = 0;
    bool m_ReloadStaticRenderers = false;
};

// Made by the start-up's initialise pass (order 0), destroyed by its clean-up.
RendererScene& GetRendererScene();

// Sends "OnWillRenderObject" to the game object of each renderer, with the
// scene locked around the whole loop.
void InvokeOnWillRenderObject(BaseRenderer* const* renderers, size_t count);

// After a game object moved to another loaded scene: writes that scene into
// the node of every renderer in its hierarchy (depth first, the object, then
// each child's subtree in order) that is in the renderer scene. findRenderer
// answers an object's first renderer, or null.
using FindRendererOfGameObject = BaseRenderer* (*)(GameObject& gameObject);
void WriteLoadedSceneOfHierarchy(GameObject& gameObject, FindRendererOfGameObject findRenderer);

// Installs the scene's part of the player's camera services (the frame's
// became-invisible step and the clearing of transient renderers).
void InstallRendererScenePlayerServices();

// The module's start-up parts (its descriptor's STARTUP): it fills the scene's
// camera services (InstallRendererScenePlayerServices), which the camera
// module's fill replaces with its own when the player starts, before the
// engine (FillSeamAtPlayerStart).
void RegisterRendererSceneModule(ModuleRegistration& registration);
