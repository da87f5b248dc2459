/*
 * Loads one scene in two stages. Perform reads the preload objects, the shared assets and the
 * scene file, and sorts the scene's own objects into m_SceneAwakeQueue. IntegrateMainThread then
 * registers those objects, links the root transforms and awakes them, after first clearing away
 * the loaded scenes unless the mode is additive. The queue carries the objects from one stage to
 * the other and is emptied only at the end of the second. LoadSceneAsyncByNameOrIndex is the entry
 * that resolves a name or index and hands the load to the scene manager.
 */
#include "Runtime/SceneManager/LoadSceneOperation.h"

#include <set>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/AssetBundleInterface.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneLoadServices.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Threads/Time.h"
#include "Runtime/Transform/Transform.h"

LoadSceneOperation::LoadSceneOperation(MemLabelId label, Scene& scene, const char* sceneFile, Mode mode, bool mustCompleteNextFrame)
    : LoadOperation(label), m_Scene(&scene), m_SceneFile(sceneFile), m_SceneAwakeQueue(label), m_Mode(mode),
      m_MustCompleteNextFrame(mustCompleteNextFrame)
{
    // The operation holds a reference until its destructor releases it, so the scene stays alive
    // for as long as the load does.
    m_Scene->Retain();
}

LoadSceneOperation::~LoadSceneOperation()
{
    m_Scene->Release();
}

namespace
{
// Perform uses this to keep assets stored in the scene file out of the scene's awake queue. Types
// are looked up by name, so a name with no registered type is skipped.
bool IsSceneAssetType(const Type* type)
{
    static const char* const kAssetTypeNames[] = {"Material", "Sprite", "AnimationClip", "Texture", "AudioClip", "Mesh"};
    for (const char* name : kAssetTypeNames)
    {
        const Type* asset = FindTypeByName(name);
        if (asset != nullptr && type->IsDerivedFrom(asset))
            return true;
    }
    return false;
}
} // namespace

// Appends the objects to load ahead of the scene, taken from the PreloadData at local ID 1 of the
// shared assets file. The list is left as it was if there is no such file or the object is of
// another type.
void LoadSceneOperation::CollectPreloadList(dynamic_array<InstanceID>& preload)
{
    PersistentManager& manager = GetPersistentManager();
    const core::string& sharedAssets = m_Scene->GetSharedAssetsFile();
    if (sharedAssets.empty() || manager.GetSerializedFile(sharedAssets.c_str(), kLockFlagNone) == nullptr)
        return;
    const InstanceID id = manager.InstanceIDForPathAndLocalID(sharedAssets.c_str(), 1);
    Object* object = nullptr;
    {
        // The registry lock covers only the lookup and is released before the load below.
        ObjectRegistryLock lock;
        object = InstanceIDToObjectIfLoaded(id);
    }
    if (object == nullptr)
        object = manager.LoadObjectLocked(id, kLockFlagNone);
    if (object == nullptr || !object->IsDerivedFrom(TypeOf<PreloadData>()))
        return;
    const PreloadData& data = static_cast<const PreloadData&>(*object);
    for (const PPtr<Object>& asset : data.m_Assets)
        preload.push_back(asset.GetInstanceID());
    if (IAssetBundle* bundles = GetAssetBundleInterface())
        bundles->CollectPreloadDependencies(data.m_Dependencies, preload, false);
}

void LoadSceneOperation::Perform()
{
    const SceneLoadServices& hooks = GetSceneLoadServices();
    if (hooks.beforeSceneLoad != nullptr)
        hooks.beforeSceneLoad();
    PersistentManager& manager = GetPersistentManager();
    dynamic_array<InstanceID> preload(kMemTempAlloc);
    CollectPreloadList(preload);

    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    dynamic_array<const Type*> types(kMemTempAlloc);
    // The two arrays run in parallel: types[i] is the type of pathIDs[i].
    manager.GetLoadableObjectsInFile(m_SceneFile.c_str(), pathIDs, &types);
    dynamic_array<int64_t> sceneList(kMemTempAlloc);
    dynamic_array<size_t> awakeList(kMemTempAlloc);
    dynamic_array<size_t> ownedList(kMemTempAlloc);
    for (size_t i = 0; i < pathIDs.size(); ++i)
    {
        // Global managers are not loaded with a scene, so they enter none of the three lists.
        if (types[i]->IsDerivedFrom(TypeOf<GlobalGameManager>()))
            continue;
        // Stores a position in sceneList, not an ID, and so must come before the push at the end
        // of the loop. For a file holding a global manager, a GameObject and a Texture, sceneList
        // gets two entries, awakeList is {0} and ownedList is {1}.
        if (!IsSceneAssetType(types[i]))
            awakeList.push_back(sceneList.size());
        // What is neither a GameObject, a component nor a level manager is noted as owned by the
        // scene itself, since no object in the hierarchy stands for it.
        if (!types[i]->IsDerivedFrom(TypeOf<GameObject>()) && !types[i]->IsDerivedFrom(TypeOf<Component>()) &&
            !types[i]->IsDerivedFrom(TypeOf<LevelGameManager>()))
            ownedList.push_back(sceneList.size());
        sceneList.push_back(pathIDs[i]);
    }

    LoadProgress progress;
    float progressValue = 0.0f;
    InitLoadProgress(progress, progressValue, sceneList.size() + preload.size());
    manager.LoadObjects(preload.data(), preload.size(), progress, false, kLockFlagNone);
    preload.clear_dealloc();
    const core::string sharedAssets = m_Scene->GetSharedAssetsFile();
    if (!sharedAssets.empty() && manager.GetSerializedFile(sharedAssets.c_str(), kLockFlagNone) != nullptr)
        manager.LoadFileCompletelyThreaded(sharedAssets.c_str(), nullptr, nullptr, -1, 0, progress, kLockFlagNone);
    SetProgress(progressValue);
    // Only preload and shared asset objects have been loaded by this method so far. They are
    // collected now, before the scene's own objects are read.
    CollectQueuedIntoAwakeQueue();

    // From here to the end no dereference on the main thread may integrate
    // one of the scene's objects before it has moved into the scene's queue.
    Mutex::AutoUnlock loading(manager.LoadingLock());
    // Filled slot for slot with sceneList, which is why the positions saved above can index it
    // directly.
    dynamic_array<InstanceID> instanceIDs(sceneList.size(), kMemTempAlloc);
    manager.LoadFileCompletelyThreaded(m_SceneFile.c_str(), sceneList.data(), instanceIDs.data(), static_cast<int32_t>(sceneList.size()),
                                       kLoadFileReserveInstanceIDs, progress, kHaveLoadingLock);
    SetProgress(progressValue);
    // Cleared first so that the list holds just this load's objects. AddScriptOwnedBehaviours
    // appends to it further down, so it has to run later.
    m_Scene->GetOwnedObjects().clear();
    for (size_t index : ownedList)
        m_Scene->GetOwnedObjects().push_back(instanceIDs[index]);
    dynamic_array<InstanceID> awakeIDs(kMemTempAlloc);
    for (size_t index : awakeList)
        awakeIDs.push_back(instanceIDs[index]);
    // The scene's objects are taken out by ID before the general collection on the next line. The
    // other way round, they would land in the operation's common queue and miss the scene's steps.
    // Assets left out of awakeIDs, such as a Texture, go the common way.
    manager.ExtractQueuedObjects(awakeIDs.data(), awakeIDs.size(), m_SceneAwakeQueue, kHaveLoadingLock);
    CollectQueuedIntoAwakeQueue(kHaveLoadingLock);
    AddScriptOwnedBehaviours(hooks);
    HandLightmapsToGI(hooks);
    manager.UnloadStream(m_SceneFile.c_str(), true);
    if (!sharedAssets.empty())
        manager.UnloadStream(sharedAssets.c_str(), true);
    // The last tenth is reported when IntegrateMainThread finishes.
    SetProgress(0.9f);
}

// Reads the scene's awake queue, so it works only after Perform has filled it. Just the last rank
// is searched, and only behaviours whose script kind is 1 or 2 join the owned objects.
void LoadSceneOperation::AddScriptOwnedBehaviours(const SceneLoadServices& hooks)
{
    const Type* behaviour = FindTypeByName("MonoBehaviour");
    if (behaviour == nullptr || hooks.scriptKindOf == nullptr)
        return;
    for (const AwakeQueueItem& item : m_SceneAwakeQueue.GetList(kAwakeQueueRankCount - 1))
    {
        if (item.object == nullptr || item.type == nullptr || !item.type->IsDerivedFrom(behaviour))
            continue;
        const int kind = hooks.scriptKindOf(*item.object);
        if (kind == 1 || kind == 2)
            m_Scene->GetOwnedObjects().push_back(item.instanceID);
    }
}

void LoadSceneOperation::HandLightmapsToGI(const SceneLoadServices& hooks)
{
    if (hooks.sceneLightmapsLoaded == nullptr)
        return;
    const Type* settings = GetManagerSlotType(kLightmapSettingsSlot);
    if (settings == nullptr)
        return;
    for (const AwakeQueueItem& item : m_SceneAwakeQueue.GetList(0))
    {
        // The type must match exactly, and the first match ends the search, so the hook runs at
        // most once per load.
        if (item.type != settings || item.object == nullptr)
            continue;
        hooks.sceneLightmapsLoaded(m_Scene->GetHandle(), *item.object);
        if (hooks.isRealtimeGIEnabled != nullptr && hooks.isRealtimeGIEnabled() && hooks.updateRealtimeGI != nullptr)
            hooks.updateRealtimeGI();
        return;
    }
}

// Holds back the first "done" seen in the performed state. If the base class answers true twice in
// a row, the caller gets false and then true, which gives the queues one more round before the
// scene is integrated.
bool LoadSceneOperation::IntegrateTimeSliced(int budgetMs)
{
    const bool done = LoadOperation::IntegrateTimeSliced(budgetMs);
    if (done && GetState() == kPerformed && !m_QueuesDrainedOnce)
    {
        m_QueuesDrainedOnce = true;
        return false;
    }
    return done;
}

// Makes each transform without a parent a root of the scene. It finds objects by instance ID, so
// the queue's IDs must be registered first, as RegisterAndAwakeSceneObjects does.
void LoadSceneOperation::LinkSceneRoots()
{
    RuntimeSceneManager& sceneManager = GetSceneManager();
    for (int rank = 0; rank < kAwakeQueueRankCount; ++rank)
        for (const AwakeQueueItem& item : m_SceneAwakeQueue.GetList(rank))
            if (item.type != nullptr && item.type->IsDerivedFrom(TypeOf<Transform>()))
            {
                Transform* transform = static_cast<Transform*>(InstanceIDToObjectIfLoaded(item.instanceID));
                if (transform != nullptr && transform->GetParent() == nullptr)
                    sceneManager.AddRootToScene(*m_Scene, *transform);
            }
}

void LoadSceneOperation::AwakeSceneObjects()
{
    RuntimeSceneManager& sceneManager = GetSceneManager();
    sceneManager.AddLevelManagers(*m_Scene, m_SceneAwakeQueue);
    // An additive scene adds its level managers but does not install them, so those of the scenes
    // already loaded stay in force.
    if (m_Mode == kSingle || m_Mode == kFirstScene)
        sceneManager.InstallLevelManagers(*m_Scene);
    GetGlobalCallbacks().sceneObjectsAboutToAwaken.Invoke(m_Scene->GetHandle(), m_SceneAwakeQueue, m_Mode);
    m_SceneAwakeQueue.AwakeAll();
    GetGlobalCallbacks().sceneObjectsAwakened.Invoke(m_Scene->GetHandle(), m_SceneAwakeQueue, m_Mode);
}

void LoadSceneOperation::RegisterAndAwakeSceneObjects()
{
    m_SceneAwakeQueue.RegisterInstanceIDs();
    LinkSceneRoots();
    AwakeSceneObjects();
}

// Ends the loaded scenes but spares root objects that are persistent or carry the keep flag.
// Scenes in any other load state are passed over.
void LoadSceneOperation::DestroyLoadedScenes()
{
    const uint64_t start = GetTimeStampTicks();
    RuntimeSceneManager& sceneManager = GetSceneManager();
    dynamic_array<Scene*> loaded(kMemTempAlloc);
    sceneManager.GetLoadedScenes(loaded);
    dynamic_array<InstanceID> doomed(kMemTempAlloc);
    for (Scene* scene : loaded)
    {
        if (scene->GetLoadState() != Scene::kLoaded)
            continue;
        scene->SetLoadState(Scene::kUnloading);
        for (Transform* root : scene->GetRoots())
            if (GameObject* gameObject = root->GetGameObjectPtr())
                if (!gameObject->IsPersistent() && (gameObject->GetHideFlags() & kHideFlagsKeepOnSceneLoad) == 0)
                    doomed.push_back(gameObject->GetInstanceID());
    }
    // Destroying waits until the walk over the roots is over, because it can change the lists
    // being walked. Each ID is looked up again, since an earlier destruction may have taken that
    // object along.
    for (InstanceID id : doomed)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            DestroyObjectImmediate(object);
    sceneManager.RemoveUnloadedScenes();
    // Seconds times 1000 gives milliseconds, so a quarter of a second prints as 250.
    PrintConsole("UnloadTime: %f ms\n", TicksToSeconds(static_cast<int64_t>(GetTimeStampTicks() - start)) * 1000.0);
}

void LoadSceneOperation::IntegrateSingle()
{
    const SceneLoadServices& hooks = GetSceneLoadServices();
    if (hooks.textInputLostFocus != nullptr)
        hooks.textInputLostFocus();
    // Whatever the DontDestroyOnLoad roots reach survives the world's end.
    std::set<InstanceID> protectedIDs;
    GetSceneManager().CollectDontDestroyOnLoadReferences(protectedIDs);
    dynamic_array<InstanceID> flagged(kMemTempAlloc);
    // Only objects that lack the flag get it and are remembered. Those that already had it are not
    // in the list, so the pass after the destruction leaves their flag alone.
    for (InstanceID id : protectedIDs)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            if ((object->GetHideFlags() & kHideFlagsKeepOnSceneLoad) == 0)
            {
                object->SetHideFlags(object->GetHideFlags() | kHideFlagsKeepOnSceneLoad);
                flagged.push_back(id);
            }
    GetGlobalCallbacks().loadingUpdate.Invoke(true);
    if (hooks.audioSceneChanging != nullptr)
        hooks.audioSceneChanging();
    DestroyLoadedScenes();
    for (InstanceID id : flagged)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            object->SetHideFlags(object->GetHideFlags() & ~kHideFlagsKeepOnSceneLoad);
    if (hooks.resetInputTouches != nullptr)
        hooks.resetInputTouches();
    // Runs after the old scenes are gone, so the new objects awake without them.
    RegisterAndAwakeSceneObjects();
    if (hooks.postLoadSceneReset != nullptr)
        hooks.postLoadSceneReset();
    GetGlobalCallbacks().loadingUpdate.Invoke(true);
    // This method also serves the first scene, which does not send the message.
    if (m_Mode == kSingle)
    {
        MessageData data = MessageData::Int(m_Scene->GetBuildIndex());
        SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, data);
    }
    GetGlobalCallbacks().sceneLoaded.Invoke(m_Scene->GetHandle());
    if (TimeManager* time = GetTimeManager())
        time->DidFinishLoadingLevel();
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager& sceneManager = GetSceneManager();
    sceneManager.BeginSceneIntegration(*m_Scene);
    FreeIntegrationQueues();
    GetGlobalCallbacks().loadingUpdate.Invoke(true);
    // Additive loading skips IntegrateSingle, so nothing already loaded is destroyed.
    if (m_Mode == kAdditive)
    {
        RegisterAndAwakeSceneObjects();
        GetGlobalCallbacks().loadingUpdate.Invoke(true);
    }
    else
    {
        IntegrateSingle();
        if (m_Mode == kFirstScene)
        {
            GetGlobalCallbacks().loadingUpdate.Invoke(true);
            // Only the first scene awakes the physics manager here, once the scene's objects are
            // awake.
            if (Object* physics = GetManagerFromSlot(kPhysicsManagerSlot))
                physics->AwakeAfterLoad(kAwakeCreated);
        }
    }
    GetGlobalCallbacks().loadingUpdate.Invoke(true);
    sceneManager.SceneLoaded(*m_Scene, m_Mode);
    if (m_Mode == kFirstScene)
        if (const auto hook = GetSceneLoadServices().afterFirstSceneLoaded)
            hook();
    if (const auto hook = GetSceneLoadServices().sceneLoadCompleted)
        hook();
    // The awake callbacks receive this queue, so it is emptied only after they and the completion
    // hooks have run.
    m_SceneAwakeQueue.Clear();
    SetProgress(1.0f);
}

// Returns null when the name or index resolves to no scene. The path pointers passed on belong to
// a local struct and are valid only until this function returns.
LoadSceneOperation* LoadSceneAsyncByNameOrIndex(const char* name, int32_t buildIndex, LoadSceneOperation::Mode mode, bool mustCompleteNextFrame)
{
    BuildSceneFiles files;
    if (!ResolveSceneToLoad(name, buildIndex, files))
        return nullptr;
    LoadSceneParameters parameters;
    parameters.mode = mode;
    parameters.mustCompleteNextFrame = mustCompleteNextFrame;
    return GetSceneManager().LoadSceneAsync(files.path.c_str(), files.sceneFile.c_str(), files.sharedAssetsFile.c_str(), nullptr,
                                            files.buildIndex, parameters);
}
