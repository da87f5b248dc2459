#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Camera/Camera/CameraStack.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Misc/ModuleRegistration.h"

class Camera;
class MonoBehaviour;

// Keeps every enabled camera in drawing order (ascending depth, equal depths
// in the order they were added), knows which camera is being drawn, and draws
// them once a frame: first the off-screen cameras (those with a target
// texture), then the on-screen cameras of display 0, each list in camera
// stacks (BuildCameraStacks) whose rendering state it publishes while the
// stack draws. While it walks its lists
// additions and removals wait in pending lists until the walk is over.
//
// One instance, made and destroyed by the graphics settings' class hooks.
//
// Threads: main thread.
class RenderManager
{
public:
    RenderManager();
    ~RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void ApplyPendingChanges();

    // Null when no camera is being drawn (or it no longer exists).
    Camera* GetCurrentCamera() const;
    InstanceID GetCurrentCameraID() const { return m_CurrentCamera; }
    // The published state of the stack being drawn, or null.
    CameraStackRenderingState* GetCurrentCameraStack() const { return m_CurrentCameraStack; }
    void SetCurrentCameraAndStack(Camera* camera, CameraStackRenderingState* stack);

    void RenderOffscreenCameras();
    void RenderCameras(int displayIndex, void (*afterFlares)() = nullptr);
    // False when no scriptable render pipeline is active.
    bool RenderCamerasWithScriptableRenderPipeline(int displayIndex);

    // Calls "OnRenderObject" on each listed script behaviour whose game
    // object is active; a behaviour may leave the list from its call.
    void InvokeOnRenderObjectCallbacks();
    void AddRenderObjectBehaviour(ListNode<MonoBehaviour>& node) { m_RenderObjectBehaviours.push_back(node); }

    bool AnyCameraUsesMotionVectors() const;
    void UpdatePreviousMatrices();
    void ResetAspectOfOnscreenCameras();
    void EndOfFrameCleanup();

    // Enabled cameras only: those of both lists.
    int GetAllCamerasCount() const;
    // Writes the on-screen then the off-screen cameras that resolve, at most
    // capacity of them; answers how many were written.
    int GetAllCameras(Camera** out, int capacity) const;

    const dynamic_array<InstanceID>& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const dynamic_array<InstanceID>& GetOffscreenCameras() const { return m_OffscreenCameras; }
    size_t GetPendingAdditionCount() const { return m_PendingAdditions.size(); }
    size_t GetPendingRemovalCount() const { return m_PendingRemovals.size(); }
    bool IsIterating() const { return m_InsideRenderOrCull; }
    // The set other modules keep with the manager: (key, object) pairs in
    // key order, equal keys by instance id (the enabled projectors).
    using OrderedSet = std::set<std::pair<int32_t, InstanceID>>;
    OrderedSet& GetOrderedSet() { return m_OrderedSet; }

private:
    void RemoveFromLists(InstanceID camera);
    static void InsertByDepth(dynamic_array<InstanceID>& list, Camera& camera);
    // On-screen stereo cameras draw through the stereo render.
    void DrawStackCamera(Camera& camera, bool onScreen, void (*afterFlares)());
    // Builds the list's stacks and draws each with a published state.
    void DrawStacks(const dynamic_array<InstanceID>& cameras, bool onScreen, int displayIndex, void (*afterFlares)());

    InstanceID m_CurrentCamera = kInstanceIDNone;
    CameraStackRenderingState* m_CurrentCameraStack = nullptr;
    dynamic_array<InstanceID> m_OnscreenCameras{kMemRenderer};
    dynamic_array<InstanceID> m_OffscreenCameras{kMemRenderer};
    dynamic_array<InstanceID> m_PendingAdditions{kMemRenderer};
    dynamic_array<InstanceID> m_PendingRemovals{kMemRenderer};
    bool m_InsideRenderOrCull = false;
    OrderedSet m_OrderedSet;
    List<ListNode<MonoBehaviour>> m_RenderObjectBehaviours;
};

// The manager; only between CreateRenderManager and DestroyRenderManager.
RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();
void CreateRenderManager();
void DestroyRenderManager();

// Installs the manager's creation and destruction in the graphics settings'
// class hooks, its aspect reset in the screen manager, its list in the script
// behaviours' render-object slot, the cameras' image effects in the script
// behaviours' image-effect slots, the camera's notifications in the render
// textures, and the player's camera steps (the off-screen and display walks,
// the previous matrices when a camera uses motion vectors, and the renderer
// scene's end-of-frame visibility and one-frame renderers), the cull results
// each camera render culls into, the current camera's per-type cull
// callbacks for a single renderer, and what grab passes read of the camera
// being rendered (the current camera, its pixel rectangle, its current target
// when it renders into a texture, its default target format and whether it
// allows dynamic resolution).
void InstallRenderManagerHooks();

// The module's start-up parts (its descriptor's STARTUP): it fills the render
// manager's hooks and camera services (InstallRenderManagerHooks) when the
// player starts, before the engine (FillSeamAtPlayerStart); it comes after
// the renderer scene in the composition (this module depends on that one), so
// its camera services replace the scene's.
void RegisterCameraModule(ModuleRegistration& registration);

// Every camera object, enabled or not, in the order made (a destroyed
// camera's place goes to the last entry).
dynamic_array<Camera*>& GetAllCamerasList();
