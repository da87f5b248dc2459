/*
 * Tears down the engine's objects at shutdown and, separately, resets engine state between scenes.
 * Clean-up runs from the dependent to the depended-on: run-time hierarchies, script components,
 * other objects, managers, then whatever is left. Each deletion pass works from a list of ids and
 * looks every object up again, since an earlier deletion may have taken it. The scene reset
 * deletes no objects itself; it tells the modules and services to drop or refresh what they hold
 * for the old scene.
 */
#include <algorithm>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/Startup/ClassScriptingKinds.h"
#include "Runtime/Misc/Startup/EngineInitialization.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Ids first, objects looked up again at each step: destroying one object may
// take others with it.
void CollectObjectIDs(const Type* type, dynamic_array<InstanceID>& ids)
{
    ids.clear();
    Object::FindAllObjectIDsOfType(type, ids, true);
}

// A game object without a transform counts as a root, since no parent would take it along.
bool IsRuntimeRootGameObject(const GameObject& gameObject)
{
    const Transform* transform = gameObject.GetTransformPtr();
    return transform == nullptr || transform->GetParent() == nullptr;
}

// Roots of the run-time hierarchies go whole, with the destroy rules, so that
// children hear their parents go first.
void DestroyRuntimeRootGameObjects(bool skipBeingDestroyed)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    CollectObjectIDs(TypeOf<GameObject>(), ids);
    for (InstanceID id : ids)
    {
        GameObject* gameObject = static_cast<GameObject*>(InstanceIDToObjectIfLoaded(id));
        // Null when an earlier root in the list took this object with it. Persistent game objects
        // are left to the later passes.
        if (gameObject == nullptr || gameObject->IsPersistent())
            continue;
        if (skipBeingDestroyed && gameObject->IsDestroying())
            continue;
        if (IsRuntimeRootGameObject(*gameObject))
            DestroyObjectImmediate(gameObject);
    }
}

// Script components release their managed objects in scripting-kind order
// while every object they may reach still exists.
void CleanupScriptComponents()
{
    // Looked up by name, so the result is null when no such class is registered, and there is
    // nothing to clean up.
    const Type* monoBehaviour = FindTypeByName("MonoBehaviour");
    if (!ComposedModulesCleanUpScriptComponents() || monoBehaviour == nullptr)
        return;
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    CollectObjectIDs(monoBehaviour, ids);
    // Kind order needs the scripting-kind table to exist still. Without it every kind is 21 and
    // the loaded components sort by id alone.
    std::stable_sort(ids.begin(), ids.end(), &CompareByClassScriptingKind);
    for (InstanceID id : ids)
    {
        Object* behaviour = InstanceIDToObjectIfLoaded(id);
        // Components still added to their manager are passed over here.
        if (behaviour != nullptr && !static_cast<Behaviour*>(behaviour)->IsAddedToManager())
            CleanUpComposedScriptComponent(*behaviour);
    }
}

// Only game objects carry this mark; any other object answers false and is deleted in the first
// pass.
bool IsBeingDestroyed(const Object& object)
{
    return object.IsDerivedFrom<GameObject>() && static_cast<const GameObject&>(object).IsDestroying();
}

void DeleteObjectsOutsideManagerRange(bool skipBeingDestroyed)
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    CollectObjectIDs(TypeOf<Object>(), ids);
    for (InstanceID id : ids)
    {
        Object* object = InstanceIDToObjectIfLoaded(id);
        // Managers are spared here and deleted by slot afterwards, once the objects outside them
        // are gone.
        if (object == nullptr || object->IsDerivedFrom<GameManager>())
            continue;
        if (skipBeingDestroyed && IsBeingDestroyed(*object))
            continue;
        Object::DeleteInstance(object);
    }
}

void DeleteManagersFromSlots()
{
    // From the highest slot down to 1; slot 0 is not visited.
    for (int slot = kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerFromSlot(slot);
        if (manager == nullptr)
            continue;
        // Fetched again for each slot and allowed to be null, so the loop does not rely on the
        // persistent manager outliving the other managers. The link is cut before the deletion
        // because it needs the manager's id.
        if (PersistentManager* persistentManager = GetPersistentManagerPtr())
            persistentManager->MakeObjectUnpersistent(manager->GetInstanceID(), 0);
        Object::DeleteInstance(manager);
        // Emptied at once, so that code running during later deletions finds null here instead of
        // a deleted manager.
        SetManagerInSlot(slot, nullptr);
    }
}

// Takes what the earlier passes spared, such as a GameManager that sits in no visited slot.
void DeleteAllRemainingObjects()
{
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    CollectObjectIDs(TypeOf<Object>(), ids);
    for (InstanceID id : ids)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            Object::DeleteInstance(object);
}

void ClearMaterialShaderStates()
{
    const Type* material = FindTypeByName("Material");
    if (material == nullptr)
        return;
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindAllObjectsOfType(material, materials, true);
    for (Object* object : materials)
        GetPlayerShaderServices().ClearMaterialShaderState(*object);
}
} // namespace

void CleanupAllObjects()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Runs before anything is destroyed, so listeners can still reach every object.
    callbacks.beforeCleanup.Invoke();

    DestroyRuntimeRootGameObjects(true);
    // Game objects whose parent went in the first pass are roots now.
    DestroyRuntimeRootGameObjects(false);

    // Must come before the bulk deletion below, which goes through the objects in list order
    // without regard to scripting kind.
    CleanupScriptComponents();

    // Held until the material states are cleared. An early return added in between would have to
    // unlock as well.
    LockObjectRegistry();
    GetPlayerImageServices().ReleaseRenderBuffers(0);
    GetPlayerGfxDevice().ResetGlobalObjectList();

    // The first pass spares game objects marked as being destroyed. The callback runs between the
    // passes, and the second pass then takes those too.
    DeleteObjectsOutsideManagerRange(true);
    callbacks.objectsDeleted.Invoke();
    DeleteObjectsOutsideManagerRange(false);

    DeleteManagersFromSlots();
    DeleteAllRemainingObjects();

    ClearMaterialShaderStates();
    UnlockObjectRegistry();
    callbacks.cleanupFinished.Invoke();
}

// Expects the engine to keep running: managers stay in their slots. Listeners are told first,
// before the render buffers, the graphics device and the modules are reset.
void ResetEngineForNewScene()
{
    GetGlobalCallbacks().sceneReset.Invoke();
    GetPlayerImageServices().ReleaseRenderBuffers(0);
    GetPlayerGfxDevice().NewScene();
    // Garbage is collected only while the script manager's slot is filled; without that manager
    // the step is skipped.
    if (GetManagerFromSlot(kMonoManagerSlot) != nullptr)
        CollectScriptingGarbage();
    ResetComposedModulesForNewScene();
    GetPlayerCameraServices().RunRendererTypeUpdates();
    GetPlayerCameraServices().ResetLightProbeProxyVolumes();
    // Wakes the existing physics manager again as if newly created, instead of making another. An
    // empty slot is skipped.
    if (Object* physicsManager = GetManagerFromSlot(kPhysicsManagerSlot))
        physicsManager->AwakeAfterLoad(kAwakeCreated);
    if (DelayedCallManager* delayedCalls = GetDelayedCallManager())
        delayedCalls->ClearAll(DelayedCallManager::kClearOnSceneReset);
    GetPlayerCameraServices().ReapplyQualityLevel();
}
