#pragma once

#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"
#include "Runtime/Utilities/CoreString.h"

class Scene;
struct SceneLoadServices;

// Loads one build scene: its shared assets and its objects are read on the
// preload thread (the scene's objects with one contiguous block of ids); on
// the main thread the world is replaced (single) or extended (additive), the
// scene's objects are registered, linked as roots and awakened in one batch,
// and the scene manager is told the scene is loaded.
class LoadSceneOperation : public LoadOperation
{
public:
    enum Mode : int32_t
    {
        kSingle = 0,
        kAdditive = 1,
        kFirstScene = 2,
    };

    LoadSceneOperation(MemLabelId label, Scene& scene, const char* sceneFile, Mode mode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }

    Scene& GetScene() { return *m_Scene; }

private:
    // The assets the shared-assets file's PreloadData lists (extended by the
    // bundles it names), empty without one.
    void CollectPreloadList(dynamic_array<InstanceID>& preload);
    void AddScriptOwnedBehaviours(const SceneLoadServices& hooks);
    void HandLightmapsToGI(const SceneLoadServices& hooks);
    void IntegrateSingle();
    // Every loaded scene ends: its non-persistent roots without the
    // keep-on-scene-load flag are destroyed and it leaves the scene manager.
    void DestroyLoadedScenes();
    void RegisterAndAwakeSceneObjects();
    void AwakeSceneObjects();
    void LinkSceneRoots();

    Scene* m_Scene;
    core::string m_SceneFile;
    AwakeQueue m_SceneAwakeQueue;
    Mode m_Mode;
    bool m_AllowSceneActivation = true;
    bool m_QueuesDrainedOnce = false;
    bool m_MustCompleteNextFrame;
};

// Queues the load of a build scene by name or index (errors logged, null when
// the build has no such scene); the caller holds one reference. A single-mode
// load also queues an unload of unused assets behind it.
LoadSceneOperation* LoadSceneAsyncByNameOrIndex(const char* name, int32_t buildIndex, LoadSceneOperation::Mode mode,
                                                bool mustCompleteNextFrame);
