#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class AwakeQueue;
class GameObject;
class LoadSceneOperation;
class Object;
class Transform;

// A scene of the running application: a reference-counted record whose root
// transforms belong to it. Its handle comes from the counter of run-time
// instance ids (negative, even), so it never equals an object's id.
class Scene
{
public:
    enum LoadState : int32_t
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };
    static constexpr int kLevelManagerCount = 4;

    Scene(MemLabelId label, const char* path, const char* sharedAssetsFile, int32_t buildIndex);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the record under its label with the last reference.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    SceneHandle GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsFile() const { return m_SharedAssetsFile; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    LoadState GetLoadState() const { return m_LoadState; }
    void SetLoadState(LoadState state) { m_LoadState = state; }
    uint64_t GetSceneMask() const { return m_SceneMask; }
    int32_t GetPhysicsSceneHandle() const { return m_PhysicsScene; }
    int32_t GetPhysics2DSceneHandle() const { return m_Physics2DScene; }
    void SetPhysicsSceneHandles(int32_t physics, int32_t physics2D)
    {
        m_PhysicsScene = physics;
        m_Physics2DScene = physics2D;
    }

    const uint8_t* GetGuid() const { return m_Guid; }
    const std::vector<Transform*>& GetRoots() const { return m_Roots; }
    dynamic_array<InstanceID>& GetOwnedObjects() { return m_OwnedObjects; }
    InstanceID levelManagers[kLevelManagerCount] = {};

private:
    friend class RuntimeSceneManager;
    ~Scene() = default;

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    SceneHandle m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsFile;
    uint8_t m_Guid[16] = {};
    int32_t m_BuildIndex;
    LoadState m_LoadState = kNotLoaded;
    std::vector<Transform*> m_Roots;
    uint64_t m_SceneMask = 0x8000000000000000ull;
    int32_t m_PhysicsScene = 0;
    int32_t m_Physics2DScene = 0;
    dynamic_array<InstanceID> m_OwnedObjects{kMemDynamicArray};
};
using SceneRecord = Scene;

// The scenes the build holds, from the build settings (filled by start-up);
// without them no build scene is known.
struct BuildSceneList
{
    int32_t (*getSceneIndex)(const char* name) = nullptr;
    int32_t (*getSceneCount)() = nullptr;
    const char* (*getScenePath)(int32_t index) = nullptr;
};
// Installed by pointer (the list outlives its installation); read on the
// preload thread too.
VELTO_SEAM_SHARED(BuildSceneList, GetBuildSceneList, "")

// A build scene's files: "level%d" and "sharedassets%d.assets".
struct BuildSceneFiles
{
    core::string path;
    core::string sceneFile;
    core::string sharedAssetsFile;
    int32_t buildIndex = -1;
};
// By name (build index -1) or by index; false when the build has no such scene.
bool GetSceneFileNames(const char* name, int32_t buildIndex, BuildSceneFiles& files);
// The same, logging why a scene cannot be loaded.
bool ResolveSceneToLoad(const char* name, int32_t buildIndex, BuildSceneFiles& files);

// How a scene is loaded: the load mode (0 single, 1 additive, 2 the
// application's first scene), bit 0 of the local physics flags asks for the
// scene's own 2D physics scene and bit 1 for its own 3D physics scene, and a
// load that must complete makes the next preload update finish every
// operation.
struct LoadSceneParameters
{
    int32_t mode = 0;
    uint32_t localPhysicsFlags = 0;
    bool mustCompleteNextFrame = false;
};

// The scenes of the running application: the loaded ones in request order,
// the active one, and the "DontDestroyOnLoad" scene whose roots survive a
// single-mode load. Main thread only. Installs the object model's scene
// hooks while it lives.
class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    virtual Scene* GetSceneByHandle(SceneHandle handle);
    virtual void MergeScenes(Scene& source, Scene& destination);

    Scene* GetActiveScene();
    void GetLoadedScenes(dynamic_array<Scene*>& out);
    size_t GetSceneCount() const { return m_Loaded.size(); }
    Scene* GetSceneAt(size_t index) const { return index < m_Loaded.size() ? m_Loaded[index] : nullptr; }
    Scene& GetDontDestroyOnLoadScene() { return *m_DontDestroyOnLoad; }

    // The object of a scene's level manager for manager slot 20 to 23,
    // loaded if need be; null when it has none.
    Object* GetLevelManager(Scene& scene, int slot);

    Scene* CreateScene(uint32_t localPhysicsFlags);
    Scene* CreateEmptyActiveScene();
    bool SetActiveScene(Scene* scene);
    bool UnloadScene(Scene& scene, bool destroyOwnedObjects);
    void RemoveUnloadedScenes();
    void ClearSceneRoots(Scene& scene);

    bool DontDestroyOnLoad(Object& object);
    void AddRootToScene(Scene& scene, Transform& root);
    void RemoveRootFromScene(Transform& root);
    void OnGameObjectChangedScene(GameObject& gameObject, Scene* newScene, Scene* oldScene);
    // The DontDestroyOnLoad roots' game objects and everything they reach
    // through persistent pointers (the set is emptied first).
    void CollectDontDestroyOnLoadReferences(std::set<InstanceID>& instanceIDs);

    // Loading. LoadSceneAsync makes the scene record (listed as loading at
    // once) and queues its operation; the caller holds one reference on the
    // operation. LoadScene loads to the end before it returns.
    LoadSceneOperation* LoadSceneAsync(const char* path, const char* sceneFile, const char* sharedAssetsFile, const uint8_t* guid,
                                       int32_t buildIndex, const LoadSceneParameters& parameters);
    Scene* LoadScene(const char* path, const char* sceneFile, const char* sharedAssetsFile, const uint8_t* guid, int32_t buildIndex,
                     const LoadSceneParameters& parameters);
    LoadSceneOperation* CreateLoadSceneOperation(Scene& scene, const char* sceneFile, const LoadSceneParameters& parameters);
    // At shut-down: scenes still loading are unloaded (their owned objects
    // kept) and dropped.
    void UnloadAllLoadingScenes();

    // The loading side (scene load operations).
    void BeginSceneIntegration(Scene& scene);
    void SceneLoaded(Scene& scene, int mode);
    // Fills the scene's level-manager slots from the rank-0 objects of the
    // queue, creating the managers it lacks; the scene's managers become the
    // engine's current ones.
    void AddLevelManagers(Scene& scene, AwakeQueue& queue);
    void InstallLevelManagers(Scene& scene);

private:
    void UnloadSceneInternal(Scene& scene, bool destroyOwnedObjects);
    void RemoveFromLoaded(Scene& scene);
    void DestroyLevelManagers(Scene& scene);
    void CreateLocalPhysicsScenes(Scene& scene, uint32_t localPhysicsFlags);

    dynamic_array<Scene*> m_Loaded{kMemDynamicArray};
    dynamic_array<Scene*> m_Loading{kMemDynamicArray};
    Scene* m_ExplicitActive = nullptr;
    dynamic_array<Scene*> m_Integrating{kMemDynamicArray};
    Scene* m_DontDestroyOnLoad;
};

RuntimeSceneManager* GetSceneManagerPtr();
RuntimeSceneManager& GetSceneManager();
void InitSceneManager();
void CleanupSceneManager();
