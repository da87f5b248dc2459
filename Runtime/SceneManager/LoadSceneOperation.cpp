#include "Runtime/SceneManager/LoadSceneOperation.h"

#include <set>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/RemapFunctors.h"
#include "Runtime/Transform/Transform.h"

LoadSceneOperation::LoadSceneOperation(MemLabelId label, Scene& scene, const char* sceneFile, Mode mode, bool mustCompleteNextFrame)
    : LoadOperation(label), m_Scene(&scene), m_SceneFile(sceneFile), m_SceneAwakeQueue(label), m_Mode(mode),
      m_MustCompleteNextFrame(mustCompleteNextFrame)
{
    m_Scene->Retain();
}

LoadSceneOperation::~LoadSceneOperation()
{
    m_Scene->Release();
}

void LoadSceneOperation::Perform()
{
    PersistentManager& manager = GetPersistentManager();
    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    dynamic_array<const Type*> types(kMemTempAlloc);
    manager.GetLoadableObjectsInFile(m_SceneFile.c_str(), pathIDs, &types);
    dynamic_array<int64_t> sceneList(kMemTempAlloc);
    dynamic_array<size_t> ownedList(kMemTempAlloc);
    for (size_t i = 0; i < pathIDs.size(); ++i)
    {
        if (types[i]->IsDerivedFrom(TypeOf<GlobalGameManager>()))
            continue;
        if (!types[i]->IsDerivedFrom(TypeOf<GameObject>()) && !types[i]->IsDerivedFrom(TypeOf<Component>()) &&
            !types[i]->IsDerivedFrom(TypeOf<LevelGameManager>()))
            ownedList.push_back(sceneList.size());
        sceneList.push_back(pathIDs[i]);
    }
    LoadProgress progress;
    float progressValue = 0.0f;
    InitLoadProgress(progress, progressValue, sceneList.size());
    const core::string sharedAssets = m_Scene->GetSharedAssetsFile();
    if (!sharedAssets.empty() && manager.GetSerializedFile(sharedAssets.c_str(), kLockFlagNone) != nullptr)
        manager.LoadFileCompletelyThreaded(sharedAssets.c_str(), nullptr, nullptr, -1, 0, progress, kLockFlagNone);
    dynamic_array<InstanceID> instanceIDs(sceneList.size(), kMemTempAlloc);
    manager.LoadFileCompletelyThreaded(m_SceneFile.c_str(), sceneList.data(), instanceIDs.data(), static_cast<int32_t>(sceneList.size()),
                                       kLoadFileReserveInstanceIDs, progress, kLockFlagNone);
    m_Scene->GetOwnedObjects().clear();
    for (size_t index : ownedList)
        m_Scene->GetOwnedObjects().push_back(instanceIDs[index]);
    manager.ExtractQueuedObjects(instanceIDs.data(), instanceIDs.size(), m_SceneAwakeQueue, kLockFlagNone);
    CollectQueuedIntoAwakeQueue(nullptr, 0);
    manager.UnloadStream(m_SceneFile.c_str(), true);
    if (!sharedAssets.empty())
        manager.UnloadStream(sharedAssets.c_str(), true);
    SetProgress(0.9f);
}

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
    GetGlobalCallbacks().sceneObjectsAboutToAwaken.Invoke(m_Scene->GetHandle(), m_SceneAwakeQueue, m_Mode);
    m_SceneAwakeQueue.AwakeAll();
    GetGlobalCallbacks().sceneObjectsAwakened.Invoke(m_Scene->GetHandle(), m_SceneAwakeQueue, m_Mode);
}

void LoadSceneOperation::IntegrateSingle()
{
    RuntimeSceneManager& sceneManager = GetSceneManager();
    // Whatever the DontDestroyOnLoad roots reach survives the world's end.
    std::set<InstanceID> protectedIDs;
    for (Transform* root : sceneManager.GetDontDestroyOnLoadScene().GetRoots())
        if (GameObject* gameObject = root->GetGameObjectPtr())
            CollectReferencedInstanceIDs(*gameObject, protectedIDs);
    dynamic_array<Object*> flagged(kMemTempAlloc);
    for (InstanceID id : protectedIDs)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            if ((object->GetHideFlags() & kHideFlagsKeepOnSceneLoad) == 0)
            {
                object->SetHideFlags(object->GetHideFlags() | kHideFlagsKeepOnSceneLoad);
                flagged.push_back(object);
            }
    GetGlobalCallbacks().loadingUpdate.Invoke(true);
    dynamic_array<Scene*> loaded(kMemTempAlloc);
    sceneManager.GetLoadedScenes(loaded);
    dynamic_array<InstanceID> doomed(kMemTempAlloc);
    for (Scene* scene : loaded)
    {
        if (scene == m_Scene)
            continue;
        scene->SetLoadState(Scene::kUnloading);
        for (Transform* root : scene->GetRoots())
            if (GameObject* gameObject = root->GetGameObjectPtr())
                if ((gameObject->GetHideFlags() & kHideFlagsKeepOnSceneLoad) == 0)
                    doomed.push_back(gameObject->GetInstanceID());
    }
    for (InstanceID id : doomed)
        if (Object* object = InstanceIDToObjectIfLoaded(id))
            DestroyObjectImmediate(object);
    for (Scene* scene : loaded)
        if (scene != m_Scene)
            sceneManager.ClearSceneRoots(*scene);
    sceneManager.RemoveUnloadedScenes();
    for (Object* object : flagged)
    {
        if (protectedIDs.count(object->GetInstanceID()) != 0 && InstanceIDToObjectIfLoaded(object->GetInstanceID()) == object)
            object->SetHideFlags(object->GetHideFlags() & ~kHideFlagsKeepOnSceneLoad);
    }
    m_SceneAwakeQueue.RegisterInstanceIDs();
    LinkSceneRoots();
    AwakeSceneObjects();
    GetGlobalCallbacks().loadingUpdate.Invoke(true);
    if (m_Mode == kSingle)
    {
        MessageData data = MessageData::Int(m_Scene->GetBuildIndex());
        SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, data);
    }
    GetGlobalCallbacks().sceneLoaded.Invoke(m_Scene->GetHandle());
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager& sceneManager = GetSceneManager();
    sceneManager.BeginSceneIntegration(*m_Scene);
    FreeIntegrationQueues();
    // Objects nobody handed over (no queued-id collector) are integrated now.
    if (GetPersistentManager().GetQueuedObjectCount() != 0)
        GetPersistentManager().IntegrateAllQueuedObjects();
    GetGlobalCallbacks().loadingUpdate.Invoke(true);
    if (m_Mode == kAdditive)
    {
        m_SceneAwakeQueue.RegisterInstanceIDs();
        LinkSceneRoots();
        AwakeSceneObjects();
    }
    else
        IntegrateSingle();
    GetGlobalCallbacks().loadingUpdate.Invoke(true);
    sceneManager.SceneLoaded(*m_Scene, m_Mode);
    m_SceneAwakeQueue.Clear();
    SetProgress(1.0f);
}

LoadSceneOperation* LoadSceneAsyncByNameOrIndex(const char* name, int32_t buildIndex, LoadSceneOperation::Mode mode, bool mustCompleteNextFrame)
{
    BuildSceneFiles files;
    if (!ResolveSceneToLoad(name, buildIndex, files))
        return nullptr;
    Scene* scene = GetSceneManager().CreateSceneRecordForLoad(files);
    LoadSceneOperation* operation =
        NewAsyncOperation<LoadSceneOperation>(kMemFile, *scene, files.sceneFile.c_str(), mode, mustCompleteNextFrame);
    GetPreloadManager().AddToQueue(operation);
    if (mode == LoadSceneOperation::kSingle)
        CreateUnloadUnusedAssetsOperation(true, false)->Release();
    return operation;
}
