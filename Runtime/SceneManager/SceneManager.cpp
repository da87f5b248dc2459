/*
 * Keeps the running application's scenes as reference-counted records and carries them from load
 * request to unload. LoadSceneAsync lists a new record at once and queues its operation;
 * BeginSceneIntegration and SceneLoaded then bring the record to the loaded state, and SceneLoaded
 * makes it active if no scene was made active before. Unloading hands the active role on, destroys
 * the roots, tells the listeners and drops the list's reference. A transform's scene pointer and
 * the scene's root list mirror each other, so they have to change together. The object model
 * reaches the manager through a table of hooks, which is installed after the manager is made and
 * taken out before it is destroyed.
 */
#include "Runtime/SceneManager/SceneManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/AssetBundleInterface.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/UnusedAssetCollector.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneLoadServices.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/RemapFunctors.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
RuntimeSceneManager* s_SceneManager = nullptr;

// The manager's own entries in the engine callback lists.
void SceneManagerMarkLevelManagers(UnusedAssetCollectorContext& context)
{
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    if (manager == nullptr)
        return;
    // Scene records hold their level managers by id, so they are reported here as roots of the
    // unused-asset collection. Scenes still loading are in this list too; their unfilled slots are
    // skipped.
    for (size_t i = 0; i < manager->GetSceneCount(); ++i)
        for (InstanceID id : manager->GetSceneAt(i)->levelManagers)
            if (id != kInstanceIDNone)
                GarbageCollectorMarkReachable(id, context);
}

void SceneManagerTellManagedUnloaded(SceneHandle scene)
{
    if (const auto hook = GetSceneLoadServices().managedSceneUnloaded)
        hook(scene);
}

void SceneManagerTellManagedActiveChanged(SceneHandle previous, SceneHandle active)
{
    if (const auto hook = GetSceneLoadServices().managedActiveSceneChanged)
        hook(previous, active);
}

// Takes the text between the last slash and the last dot after it: "Assets/Levels.v2/Intro.unity"
// gives "Intro". The dot is searched for behind the slash, so the one in the folder name does not
// cut the result. A path without either is returned whole, and an empty path gives an empty name.
core::string SceneNameFromPath(const core::string& path)
{
    const char* text = path.c_str();
    const char* slash = std::strrchr(text, '/');
    const char* last = slash != nullptr ? slash + 1 : text;
    const char* dot = std::strrchr(last, '.');
    core::string name;
    name.append(last, dot != nullptr ? static_cast<size_t>(dot - last) : std::strlen(last));
    return name;
}

void SceneHookAddRoot(Scene& scene, Transform& root)
{
    GetSceneManager().AddRootToScene(scene, root);
}

void SceneHookRemoveRoot(Scene&, Transform& root)
{
    GetSceneManager().RemoveRootFromScene(root);
}

void SceneHookChangedScene(GameObject& gameObject, Scene* newScene, Scene* oldScene)
{
    GetSceneManager().OnGameObjectChangedScene(gameObject, newScene, oldScene);
}

// The scene value the object model reports for the game objects of a scene
// is the scene's mask (the top bit alone), which culling, light culling and
// the overlay canvases test against the cameras' default scene mask: the
// scene's handle is no mask (any negative handle shares the top bit by
// chance, and no handle equals the mask itself).
SceneHandle SceneHookHandle(const Scene& scene)
{
    return static_cast<SceneHandle>(scene.GetSceneMask());
}

// Follows GetActiveScene, so while no scene is explicitly active it reports the scene being
// integrated, and 0 when there is none either.
SceneHandle SceneHookActiveHandle()
{
    Scene* active = GetSceneManager().GetActiveScene();
    return active != nullptr ? static_cast<SceneHandle>(active->GetSceneMask()) : 0;
}

SceneServices MakeSceneManagerHooks()
{
    SceneServices hooks;
    hooks.addRootToScene = &SceneHookAddRoot;
    hooks.removeRootFromScene = &SceneHookRemoveRoot;
    hooks.onGameObjectChangedScene = &SceneHookChangedScene;
    hooks.getSceneHandle = &SceneHookHandle;
    hooks.getActiveSceneHandle = &SceneHookActiveHandle;
    return hooks;
}
// The hooks are installed by address, so the table lives at namespace scope and outlasts every
// manager that InitSceneManager makes.
const SceneServices s_SceneManagerHooks = MakeSceneManagerHooks();
} // namespace

// ---- Scene records ---------------------------------------------------------------

Scene::Scene(MemLabelId label, const char* path, const char* sharedAssetsFile, int32_t buildIndex)
    : m_Label(label), m_Handle(NextLowestInstanceID()), m_Path(path), m_Name(SceneNameFromPath(m_Path)), m_SharedAssetsFile(sharedAssetsFile),
      m_BuildIndex(buildIndex)
{
}

void Scene::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes writes done by other threads before their own Release
    // visible to the destruction below.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // A 2D physics scene of the scene's own goes with it; the default one
    // (and none) stays.
    IPhysics2D* physics2D = GetPhysics2DInterface();
    if (physics2D != nullptr && m_Physics2DScene != -1 && !physics2D->IsDefaultScene(m_Physics2DScene))
    {
        physics2D->DestroyScene(m_Physics2DScene);
        m_Physics2DScene = -1;
    }
    // The label is a member, so it is copied out before the destructor ends the record's life; the
    // memory has to be freed under the label it was allocated with.
    const MemLabelId label = m_Label;
    this->~Scene();
    VELTO_FREE(label, this);
}

namespace
{
// The record starts with a count of 1, which belongs to the caller. It is built by placement new
// in labelled memory, so it must end through Release and not through delete.
Scene* NewScene(MemLabelId label, const char* path, const char* sharedAssetsFile, int32_t buildIndex)
{
    void* memory = VELTO_MALLOC_ALIGNED(label, sizeof(Scene), alignof(Scene));
    return new (memory) Scene(label, path, sharedAssetsFile, buildIndex);
}
} // namespace

// ---- Build scenes ----------------------------------------------------------------

bool GetSceneFileNames(const char* name, int32_t buildIndex, BuildSceneFiles& files)
{
    // Clears what the caller passed in, so a failed lookup leaves empty names and build index -1.
    files = BuildSceneFiles();
    // A scene of a loaded bundle, when the bundle's files are held in memory.
    if (buildIndex < 0 && name != nullptr && name[0] != '\0')
        if (IAssetBundle* bundles = GetAssetBundleInterface())
        {
            BuildSceneFiles inBundle;
            PersistentManager& manager = GetPersistentManager();
            // Both files have to be resident in memory; if one is missing, the name is looked up
            // in the build list instead.
            if (bundles->GetScenePaths(name, inBundle.path, inBundle.sceneFile, inBundle.sharedAssetsFile) &&
                manager.IsMemoryResident(inBundle.sceneFile.c_str()) && manager.IsMemoryResident(inBundle.sharedAssetsFile.c_str()))
            {
                // The build index stays -1 here, which tells a bundle's scene from a build scene.
                files = inBundle;
                return true;
            }
        }
    const BuildSceneList& list = GetBuildSceneList();
    const int32_t count = list.getSceneCount != nullptr ? list.getSceneCount() : 0;
    // A non-negative index wins and the name is then ignored. Without a lookup function or a name
    // the index becomes -1 and is rejected below.
    if (buildIndex < 0)
        buildIndex = list.getSceneIndex != nullptr && name != nullptr ? list.getSceneIndex(name) : -1;
    // With a count of 3, index 2 passes and gives "level2" and "sharedassets2.assets", while index
    // 3 fails. Without a count function the count is 0, so no index passes.
    if (buildIndex < 0 || buildIndex >= count)
        return false;
    const char* path = list.getScenePath != nullptr ? list.getScenePath(buildIndex) : nullptr;
    files.path = path != nullptr ? path : "";
    files.sceneFile = Format("level%d", buildIndex);
    files.sharedAssetsFile = Format("sharedassets%d.assets", buildIndex);
    files.buildIndex = buildIndex;
    return true;
}

// The message follows what the caller asked for: a non-negative index is reported first, then a
// non-empty name, then the case where neither was given.
bool ResolveSceneToLoad(const char* name, int32_t buildIndex, BuildSceneFiles& files)
{
    if (GetSceneFileNames(name, buildIndex, files))
        return true;
    if (buildIndex >= 0)
        ErrorString(Format("Scene with build index: %d couldn't be loaded because it has not been added to the build settings.\nTo add a "
                           "scene to the build settings use the menu File->Build Settings...",
                           buildIndex)
                        .c_str());
    else if (name != nullptr && name[0] != '\0')
        ErrorString(Format("Scene '%s' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not "
                           "been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...",
                           name)
                        .c_str());
    else
        ErrorString(Format("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex).c_str());
    return false;
}

// ---- The manager -------------------------------------------------------------------

RuntimeSceneManager::RuntimeSceneManager() : m_DontDestroyOnLoad(NewScene(kMemSceneManager, "DontDestroyOnLoad", "", -1))
{
    // This scene is never put in m_Loaded, so GetSceneCount and GetLoadedScenes leave it out, and
    // RemoveUnloadedScenes does not touch it.
    m_DontDestroyOnLoad->SetLoadState(Scene::kLoaded);
    m_DontDestroyOnLoad->m_Name = "DontDestroyOnLoad";
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.unusedAssetCollectionRoots.Register(&SceneManagerMarkLevelManagers);
    callbacks.sceneUnloaded.Register(&SceneManagerTellManagedUnloaded);
    callbacks.activeSceneChanged.Register(&SceneManagerTellManagedActiveChanged);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.unusedAssetCollectionRoots.Unregister(&SceneManagerMarkLevelManagers);
    callbacks.sceneUnloaded.Unregister(&SceneManagerTellManagedUnloaded);
    callbacks.activeSceneChanged.Unregister(&SceneManagerTellManagedActiveChanged);
    // m_Loading holds a reference of its own next to the one in m_Loaded, so a scene that is still
    // loading is released once in each loop.
    for (Scene* scene : m_Loading)
        scene->Release();
    for (Scene* scene : m_Loaded)
    {
        DestroyLevelManagers(*scene);
        // The game objects are not destroyed here; their roots only lose the pointer to a record
        // that may be freed on the next line.
        ClearSceneRoots(*scene);
        scene->Release();
    }
    ClearSceneRoots(*m_DontDestroyOnLoad);
    m_DontDestroyOnLoad->Release();
}

Scene* RuntimeSceneManager::GetSceneByHandle(SceneHandle handle)
{
    for (Scene* scene : m_Loaded)
        if (scene->GetHandle() == handle)
            return scene;
    return handle == m_DontDestroyOnLoad->GetHandle() ? m_DontDestroyOnLoad : nullptr;
}

// An explicitly active scene wins. Until there is one, the scene whose integration began last
// stands in, so code that runs during the first load already finds an active scene.
Scene* RuntimeSceneManager::GetActiveScene()
{
    if (m_ExplicitActive != nullptr)
        return m_ExplicitActive;
    return m_Integrating.empty() ? nullptr : m_Integrating.back();
}

void RuntimeSceneManager::GetLoadedScenes(dynamic_array<Scene*>& out)
{
    for (Scene* scene : m_Loaded)
        if (scene->GetLoadState() != Scene::kNotLoaded)
            out.push_back(scene);
}

Object* RuntimeSceneManager::GetLevelManager(Scene& scene, int slot)
{
    CheckOrReturnValue(slot >= kFirstLevelManagerSlot && slot < kManagerCount, nullptr, "GetLevelManager: not a level-manager slot");
    // The array is counted from the first level-manager slot: with slots 20 to 23, slot 22 reads
    // entry 2.
    const InstanceID id = scene.levelManagers[slot - kFirstLevelManagerSlot];
    return id != kInstanceIDNone ? InstanceIDToObjectUnchecked(id) : nullptr;
}

// Starts from the scene's present handles, so a flag that is not set, or a request nobody can
// serve, leaves that handle as it was. Flags of 2 ask for a 3D physics scene and keep the 2D
// handle.
void RuntimeSceneManager::CreateLocalPhysicsScenes(Scene& scene, uint32_t localPhysicsFlags)
{
    const SceneLoadServices& hooks = GetSceneLoadServices();
    int32_t physics = scene.GetPhysicsSceneHandle();
    int32_t physics2D = scene.GetPhysics2DSceneHandle();
    if ((localPhysicsFlags & 0x1) != 0)
    {
        // The installed service goes first and the 2D physics module is the fallback. The 3D
        // request below has no such fallback.
        if (hooks.createLocalPhysics2DScene != nullptr)
            physics2D = hooks.createLocalPhysics2DScene();
        else if (IPhysics2D* physics2DModule = GetPhysics2DInterface())
            physics2D = physics2DModule->CreateScene();
    }
    if ((localPhysicsFlags & 0x2) != 0 && hooks.createLocalPhysicsScene != nullptr)
        physics = hooks.createLocalPhysicsScene();
    scene.SetPhysicsSceneHandles(physics, physics2D);
}

Scene* RuntimeSceneManager::CreateScene(uint32_t localPhysicsFlags)
{
    Scene* scene = NewScene(kMemSceneManager, "", "", -1);
    m_Loaded.push_back(scene);
    CreateLocalPhysicsScenes(*scene, localPhysicsFlags);
    // With no loaded objects to match, AddLevelManagers creates a fresh manager for each slot that
    // has a type.
    AwakeQueue empty(kMemTempAlloc);
    AddLevelManagers(*scene, empty);
    scene->SetLoadState(Scene::kLoaded);
    return scene;
}

// Works in two passes: the first claims managers that came with the scene's objects, the second
// creates those still missing. Only the scene's record is filled; the managers become the engine's
// current ones when SetActiveScene calls InstallLevelManagers.
void RuntimeSceneManager::AddLevelManagers(Scene& scene, AwakeQueue& queue)
{
    for (InstanceID& id : scene.levelManagers)
        id = kInstanceIDNone;
    for (int i = 0; i < Scene::kLevelManagerCount; ++i)
    {
        const Type* type = GetManagerSlotType(kFirstLevelManagerSlot + i);
        if (type == nullptr)
            continue;
        for (const AwakeQueueItem& item : queue.GetList(0))
        {
            if (item.type != type)
                continue;
            // The first live manager of a type keeps the slot, and a later one is reported and
            // ignored. An id whose object is no longer in memory does not block the slot.
            if (scene.levelManagers[i] != kInstanceIDNone && InstanceIDToObjectNoLoad(scene.levelManagers[i]) != nullptr)
            {
                ErrorString(Format("Multiple managers are loaded of type: %s", type->className).c_str());
                continue;
            }
            // An object that is gone or is no level manager leaves the slot empty, so the second
            // pass creates one for it.
            const bool isLevelManager = item.object != nullptr && item.object->IsDerivedFrom(TypeOf<LevelGameManager>());
            scene.levelManagers[i] = isLevelManager ? item.instanceID : kInstanceIDNone;
        }
    }
    for (int i = 0; i < Scene::kLevelManagerCount; ++i)
    {
        const Type* type = GetManagerSlotType(kFirstLevelManagerSlot + i);
        if (type == nullptr || scene.levelManagers[i] != kInstanceIDNone)
            continue;
        Object* manager = Object::CreateInstanceOfType(TypeOf<Object>(), type, kInstanceIDNone, kMemBaseObject);
        if (manager == nullptr)
            continue;
        manager->Reset();
        manager->AwakeAfterLoad(kAwakeCreated);
        manager->SetName(type->className);
        scene.levelManagers[i] = manager->GetInstanceID();
    }
}

// Managers that are not in memory are not loaded for this; their engine slots keep the manager
// they had.
void RuntimeSceneManager::InstallLevelManagers(Scene& scene)
{
    for (int i = 0; i < Scene::kLevelManagerCount; ++i)
        if (Object* manager = InstanceIDToObjectIfLoaded(scene.levelManagers[i]))
            SetManagerInSlot(kFirstLevelManagerSlot + i, manager);
}

void RuntimeSceneManager::DestroyLevelManagers(Scene& scene)
{
    for (InstanceID& manager : scene.levelManagers)
    {
        if (Object* object = InstanceIDToObjectIfLoaded(manager))
            DestroyObjectImmediate(object);
        manager = kInstanceIDNone;
    }
}

Scene* RuntimeSceneManager::CreateEmptyActiveScene()
{
    Scene* scene = CreateScene(0);
    SetActiveScene(scene);
    return scene;
}

// Returns true only when the active scene really changes; null, a scene that is not fully loaded
// and the scene already active all give false.
bool RuntimeSceneManager::SetActiveScene(Scene* scene)
{
    if (scene == nullptr || scene->GetLoadState() != Scene::kLoaded || scene == m_ExplicitActive)
        return false;
    Scene* previous = m_ExplicitActive;
    m_ExplicitActive = scene;
    // The managers are in place before the callback, so listeners already work with the new
    // scene's settings.
    InstallLevelManagers(*scene);
    GetGlobalCallbacks().activeSceneChanged.Invoke(previous != nullptr ? previous->GetHandle() : 0, scene->GetHandle());
    return true;
}

void RuntimeSceneManager::RemoveFromLoaded(Scene& scene)
{
    for (size_t i = 0; i < m_Loaded.size(); ++i)
    {
        if (m_Loaded[i] != &scene)
            continue;
        m_Loaded.erase(m_Loaded.begin() + i);
        if (m_ExplicitActive == &scene)
            m_ExplicitActive = nullptr;
        // This drops the list's reference and may free the record. A caller that goes on using the
        // scene needs a reference of its own.
        scene.Release();
        return;
    }
}

bool RuntimeSceneManager::UnloadScene(Scene& scene, bool destroyOwnedObjects)
{
    if (std::find(m_Loaded.begin(), m_Loaded.end(), &scene) == m_Loaded.end())
        return false;
    if (scene.GetLoadState() == Scene::kLoading || scene.GetLoadState() == Scene::kUnloading)
        return false;
    if (scene.GetLoadState() == Scene::kLoaded)
    {
        size_t loaded = 0;
        // The count includes the scene itself, so 1 means that it is the only loaded one. Scenes
        // still loading do not count: with one loaded and one loading, the loaded one cannot be
        // unloaded yet.
        for (Scene* other : m_Loaded)
            loaded += other->GetLoadState() == Scene::kLoaded ? 1 : 0;
        if (loaded == 1)
        {
            EmitLog(Format("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                           "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                           scene.GetPath().c_str(), scene.GetBuildIndex())
                        .c_str(),
                    kLogModeAssert, __FILE__, __LINE__);
            return false;
        }
    }
    // Set before any object is destroyed, so a nested UnloadScene of the same scene made from a
    // callback returns false.
    scene.SetLoadState(Scene::kUnloading);
    UnloadSceneInternal(scene, destroyOwnedObjects);
    RemoveFromLoaded(scene);
    return true;
}

void RuntimeSceneManager::UnloadSceneInternal(Scene& scene, bool destroyOwnedObjects)
{
    // The active role moves on before anything is destroyed, to the first other loaded scene in
    // request order. If there is none the pointer stays, and RemoveFromLoaded clears it.
    if (m_ExplicitActive == &scene)
    {
        for (Scene* other : m_Loaded)
        {
            if (other != &scene && other->GetLoadState() == Scene::kLoaded)
            {
                SetActiveScene(other);
                break;
            }
        }
    }
    // Destroying one root can change the list in other places too, so the front is read afresh
    // each round instead of iterating. The size and front check below notices a root that stayed,
    // which would otherwise keep the loop running forever.
    while (!scene.m_Roots.empty())
    {
        Transform* root = scene.m_Roots.front();
        GameObject* gameObject = root->GetGameObjectPtr();
        const size_t before = scene.m_Roots.size();
        if (gameObject != nullptr)
            DestroyObjectImmediate(gameObject);
        if (scene.m_Roots.size() == before && !scene.m_Roots.empty() && scene.m_Roots.front() == root)
            RemoveRootFromScene(*root); // refused destruction: the root leaves the scene all the same
    }
    if (destroyOwnedObjects)
        for (InstanceID id : scene.m_OwnedObjects)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                Object::DeleteInstance(object);
    // Listeners are told after the scene's objects are gone but while its record and level
    // managers still exist.
    GetGlobalCallbacks().sceneUnloaded.Invoke(scene.GetHandle());
    DestroyLevelManagers(scene);
    scene.SetLoadState(Scene::kNotLoaded);
}

// Runs in two passes, so listeners hear of each ending scene before the first record is released.
// Game objects are not destroyed here: remaining roots are only unlinked.
void RuntimeSceneManager::RemoveUnloadedScenes()
{
    for (Scene* scene : m_Loaded)
    {
        if (scene->GetLoadState() == Scene::kLoaded || scene->GetLoadState() == Scene::kUnloading)
        {
            scene->SetLoadState(Scene::kUnloading);
            GetGlobalCallbacks().sceneUnloaded.Invoke(scene->GetHandle());
        }
    }
    dynamic_array<Scene*> keep(kMemDynamicArray);
    for (Scene* scene : m_Loaded)
    {
        // A scene that is being loaded is already listed, so it has to survive the clearing. With
        // A loaded and B loading, A is released and B stays as the only entry.
        if (scene->GetLoadState() == Scene::kLoading)
        {
            keep.push_back(scene);
            continue;
        }
        if (scene->GetLoadState() == Scene::kUnloading)
        {
            DestroyLevelManagers(*scene);
            ClearSceneRoots(*scene);
        }
        scene->Release();
    }
    m_Loaded.assign(keep.begin(), keep.end());
    // The old active scene may have been freed above. The null also lets SceneLoaded make the
    // incoming scene the active one.
    m_ExplicitActive = nullptr;
}

void RuntimeSceneManager::ClearSceneRoots(Scene& scene)
{
    for (Transform* root : scene.m_Roots)
        root->SetSceneOfRoot(nullptr);
    scene.m_Roots.clear();
}

void RuntimeSceneManager::MergeScenes(Scene& source, Scene& destination)
{
    if (source.GetHandle() == destination.GetHandle())
        return;
    std::vector<Transform*> moved;
    // The source's root list is emptied first, because the UnloadScene call at the end destroys
    // whatever roots it still finds there.
    moved.swap(source.m_Roots);
    for (Transform* root : moved)
    {
        root->SetSceneOfRoot(&destination);
        destination.m_Roots.push_back(root);
        if (GameObject* gameObject = root->GetGameObjectPtr())
            OnGameObjectChangedScene(*gameObject, &destination, &source);
    }
    GetGlobalCallbacks().scenesMerged.Invoke(source.GetHandle(), destination.GetHandle());
    // Objects the source owns are kept, since moved game objects may still use them. If the source
    // was active, the role goes to the first other loaded scene, which need not be the
    // destination.
    UnloadScene(source, false);
}

bool RuntimeSceneManager::DontDestroyOnLoad(Object& object)
{
    GameObject* gameObject = nullptr;
    if (object.IsDerivedFrom(TypeOf<GameObject>()))
        gameObject = static_cast<GameObject*>(&object);
    else if (object.IsDerivedFrom(TypeOf<Component>()))
        gameObject = static_cast<Component&>(object).GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    Transform* transform = gameObject->GetTransformPtr();
    if (transform == nullptr || transform->GetParent() != nullptr)
    {
        EmitLog("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", kLogModeAssert, __FILE__, __LINE__);
        return false;
    }
    Scene* oldScene = transform->GetScene();
    if (oldScene == m_DontDestroyOnLoad)
        return true;
    // The root has to leave its old scene first: AddRootToScene does nothing for a transform that
    // its current scene still lists.
    RemoveRootFromScene(*transform);
    AddRootToScene(*m_DontDestroyOnLoad, *transform);
    OnGameObjectChangedScene(*gameObject, m_DontDestroyOnLoad, oldScene);
    return true;
}

void RuntimeSceneManager::CollectDontDestroyOnLoadReferences(std::set<InstanceID>& instanceIDs)
{
    instanceIDs.clear();
    for (Transform* root : m_DontDestroyOnLoad->m_Roots)
        if (GameObject* gameObject = root->GetGameObjectPtr())
            CollectReferencedInstanceIDs(*gameObject, instanceIDs);
}

void RuntimeSceneManager::AddRootToScene(Scene& scene, Transform& root)
{
    // Prevents duplicate entries, and also means that this call alone never moves a listed root to
    // another scene. A transform that points to a scene but is missing from its list is still
    // added.
    if (root.GetScene() != nullptr && std::find(root.GetScene()->m_Roots.begin(), root.GetScene()->m_Roots.end(), &root) != root.GetScene()->m_Roots.end())
        return;
    scene.m_Roots.push_back(&root);
    root.SetSceneOfRoot(&scene);
}

void RuntimeSceneManager::RemoveRootFromScene(Transform& root)
{
    if (Scene* scene = root.GetScene())
    {
        auto found = std::find(scene->m_Roots.begin(), scene->m_Roots.end(), &root);
        if (found != scene->m_Roots.end())
            scene->m_Roots.erase(found);
    }
    root.SetSceneOfRoot(nullptr);
}

void RuntimeSceneManager::OnGameObjectChangedScene(GameObject& gameObject, Scene* newScene, Scene* oldScene)
{
    if (newScene == oldScene)
        return;
    GetGlobalCallbacks().gameObjectChangedScene.Invoke(&gameObject, oldScene != nullptr ? oldScene->GetHandle() : 0);
    if (!gameObject.IsActive())
        return;
    // Leaving for no scene, or for one with a different 2D or 3D physics handle, takes an active
    // object through a deactivate and activate cycle. Handles 0 and 0 on both sides skip it; a new
    // 2D handle of 3 against an old 0 does not. An object that had no scene before is not cycled
    // when it joins one.
    const bool movePhysics = newScene == nullptr ||
                             (oldScene != nullptr && (newScene->GetPhysicsSceneHandle() != oldScene->GetPhysicsSceneHandle() ||
                                                      newScene->GetPhysics2DSceneHandle() != oldScene->GetPhysics2DSceneHandle()));
    if (movePhysics)
    {
        gameObject.Deactivate();
        gameObject.Activate();
    }
}

// Integrations form a stack whose top serves as the active scene while none is set. Each call
// needs a matching SceneLoaded, which pops the entry.
void RuntimeSceneManager::BeginSceneIntegration(Scene& scene)
{
    m_Integrating.push_back(&scene);
}

void RuntimeSceneManager::SceneLoaded(Scene& scene, int mode)
{
    // The state has to be set before the SetActiveScene call below, which refuses a scene that is
    // not loaded.
    if (!m_Integrating.empty())
        m_Integrating.back()->SetLoadState(Scene::kLoaded);
    auto found = std::find(m_Loading.begin(), m_Loading.end(), &scene);
    if (found != m_Loading.end())
    {
        m_Loading.erase(found);
        // Gives back the reference taken in CreateLoadSceneOperation. The scene is still used
        // below, so the one held by m_Loaded has to keep it alive.
        scene.Release();
    }
    if (!m_Integrating.empty())
        m_Integrating.pop_back();
    // An additive load leaves an existing active scene alone. The managed side is told last, when
    // the active scene is already settled.
    if (m_ExplicitActive == nullptr)
        SetActiveScene(&scene);
    if (const auto hook = GetSceneLoadServices().managedSceneLoaded)
        hook(scene.GetHandle(), mode);
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const char* path, const char* sceneFile, const char* sharedAssetsFile, const uint8_t* guid,
                                                        int32_t buildIndex, const LoadSceneParameters& parameters)
{
    Scene* scene = NewScene(kMemSceneLoad, path != nullptr ? path : "", sharedAssetsFile != nullptr ? sharedAssetsFile : "", buildIndex);
    // A given guid must have 16 readable bytes; without one the record's guid stays all zero.
    if (guid != nullptr)
        std::memcpy(scene->m_Guid, guid, sizeof(scene->m_Guid));
    // The list takes over the reference from creation, so there is no Retain here.
    m_Loaded.push_back(scene);
    CreateLocalPhysicsScenes(*scene, parameters.localPhysicsFlags);
    return CreateLoadSceneOperation(*scene, sceneFile, parameters);
}

Scene* RuntimeSceneManager::LoadScene(const char* path, const char* sceneFile, const char* sharedAssetsFile, const uint8_t* guid, int32_t buildIndex,
                                      const LoadSceneParameters& parameters)
{
    LoadSceneParameters mustComplete = parameters;
    mustComplete.mustCompleteNextFrame = true;
    LoadSceneOperation* operation = LoadSceneAsync(path, sceneFile, sharedAssetsFile, guid, buildIndex, mustComplete);
    // Read before the operation is released, since that may free it. The returned scene carries no
    // extra reference for the caller: it lives as long as the manager lists it.
    Scene* scene = &operation->GetScene();
    // Waits for all queued operations, so loads requested earlier are finished here as well.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    operation->Release();
    return scene;
}

LoadSceneOperation* RuntimeSceneManager::CreateLoadSceneOperation(Scene& scene, const char* sceneFile, const LoadSceneParameters& parameters)
{
    LoadSceneOperation* operation = NewAsyncOperation<LoadSceneOperation>(
        kMemFile, scene, sceneFile, static_cast<LoadSceneOperation::Mode>(parameters.mode), parameters.mustCompleteNextFrame);
    // This reference belongs to m_Loading and is given back by SceneLoaded, UnloadAllLoadingScenes
    // or the destructor. List entry and state are set before the operation is queued, so the
    // record is ready when work on it starts.
    scene.Retain();
    m_Loading.push_back(&scene);
    scene.SetLoadState(Scene::kLoading);
    GetPreloadManager().AddToQueue(operation);
    if (parameters.mode == LoadSceneOperation::kSingle)
        CreateUnloadUnusedAssetsOperation(true, false)->Release();
    return operation;
}

void RuntimeSceneManager::UnloadAllLoadingScenes()
{
    dynamic_array<Scene*> loading(kMemTempAlloc);
    loading.assign(m_Loading.begin(), m_Loading.end());
    // The scenes are copied to a local list and the member is emptied first, so callbacks run by
    // the unloading cannot disturb the loop and no reference is released twice.
    m_Loading.clear_dealloc();
    for (Scene* scene : loading)
    {
        scene->SetLoadState(Scene::kUnloading);
        // UnloadScene refuses a scene that is still loading, so its steps are done here directly,
        // without the check for the last loaded scene.
        UnloadSceneInternal(*scene, false);
        RemoveFromLoaded(*scene);
        // The reference from m_Loading goes last; it kept the record alive through
        // RemoveFromLoaded.
        scene->Release();
    }
}

// ---- The engine's manager -------------------------------------------------------

RuntimeSceneManager* GetSceneManagerPtr()
{
    return s_SceneManager;
}

// Valid only between InitSceneManager and CleanupSceneManager. Code that may run outside that span
// should use GetSceneManagerPtr and test for null.
RuntimeSceneManager& GetSceneManager()
{
    DebugAssertMsg(s_SceneManager != nullptr, "the scene manager is made at start-up");
    return *s_SceneManager;
}

void InitSceneManager()
{
    if (s_SceneManager != nullptr)
        return;
    s_SceneManager = new (VELTO_MALLOC_ALIGNED(kMemSceneManager, sizeof(RuntimeSceneManager), alignof(RuntimeSceneManager))) RuntimeSceneManager();
    // The hooks call GetSceneManager, so they are installed only once the pointer is set.
    Seam<SceneServices>::Install(&s_SceneManagerHooks);
}

void CleanupSceneManager()
{
    if (s_SceneManager == nullptr)
        return;
    // Taken out first, so the object model no longer calls into the manager while its destructor
    // runs.
    Seam<SceneServices>::Install(nullptr);
    s_SceneManager->~RuntimeSceneManager();
    VELTO_FREE(kMemSceneManager, s_SceneManager);
    // Cleared after the destructor, which may run code that still asks for the manager; the null
    // lets InitSceneManager make a new one.
    s_SceneManager = nullptr;
}
