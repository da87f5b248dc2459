/*
 * Ties the one GI runtime manager to the engine: it installs the kit's allocator and log and the
 * light-probe services, owns the manager, and hooks small forwarding functions into scene loading,
 * camera rendering, light data, reflection probes and engine clean-up. Those functions all reach
 * the manager through s_Manager and do nothing, or give a neutral answer, while it is null. Init
 * puts the services in place before the manager and the hooks after it, and shut-down undoes this
 * from the hooks inwards. The remaining functions turn a scene's path into the folder its GI data
 * is read from.
 */
#include "Runtime/GI/GIRuntimeModule.h"

#include "Host/GIKit/GeoMemory.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbesServices.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GI/GIRealtimeLightProbes.h"
#include "Runtime/GI/GISystemVisualisation.h"
#include "Runtime/GI/LightmapSceneCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/PreloadManager/AssetBundleInterface.h"
#include "Runtime/SceneManager/SceneManager.h"

namespace
{
// The kit's memory, under the "GI" label.
class GIKitAllocator final : public Geo::GeoAllocator
{
public:
    void* AlignedAllocate(size_t size, size_t alignment, const char* file, int line, const char*) override
    {
        // Running out of memory comes back as null instead of ending the program, so code that
        // allocates through the kit has to check for it, as CreateVeltoGPUTexture does.
        return AllocateMemory(size, alignment, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, file, line);
    }
    void AlignedFree(void* memory, const char* file, int line, const char*) override { FreeMemory(memory, kMemGI, file, line); }
};

void LogKitMessage(int type, const char* text)
{
    // Only the kit's error type is raised as an error; all its other message types end up in the
    // plain log.
    if (type == Geo::kGeoLogError)
        ErrorString(text);
    else
        LogString(text);
}

bool HasRealtimeGI(const EnlightenSceneMapping& mapping)
{
    // Either list is enough: a scene with probe sets but no systems still counts as having
    // realtime GI.
    return !mapping.GetSystems().empty() || !mapping.GetProbesets().empty();
}

// Scene loads reach the manager: the scene's own GI data is read from its
// folder, then the kit follows the active mapping. A scene without GI data
// while nothing is registered costs nothing (no kit manager, no workers).
class SceneListener final : public IRealtimeGI
{
public:
    void OnSceneLoaded(SceneHandle scene, const EnlightenSceneMapping* sceneMapping) override
    {
        EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
        if (manager == nullptr)
            return;
        core::string folder;
        // The null test has to come first, since the mapping is dereferenced right after it.
        // GetSceneDataFolder comes last because it fills `folder`, which the load then uses.
        if (sceneMapping != nullptr && HasRealtimeGI(*sceneMapping) && GetSceneDataFolder(scene, folder))
            manager->LoadSceneData(scene, folder.c_str(), *sceneMapping);
        // Asked after the load, so that it takes in whatever the load has just registered.
        if (manager->HasWork())
            manager->SceneLoaded(scene);
    }
    void OnSceneDataRemoved(SceneHandle scene, const char* name, const EnlightenSceneMapping& mapping) override
    {
        // A mapping with realtime GI is synced even when the manager has no work; only when both
        // are empty is the call skipped.
        if (EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager())
            if (manager->HasWork() || HasRealtimeGI(mapping))
                manager->SyncSceneData(scene, name, mapping);
    }
};

GIKitAllocator* s_Allocator = nullptr;
const Geo::GeoLogServices s_Log{&LogKitMessage};
EnlightenRuntimeManager* s_Manager = nullptr;
SceneListener s_Listener;

// Each camera render shows the GI system visualisation when it exists.
void RenderSystemVisualisation(Camera&)
{
    GISystemVisualisation* visualisation = GISystemVisualisation::Find();
    const TimeManager* time = GetTimeManager();
    // The visualisation is looked up anew at each render, so it may come and go between frames.
    // Without a time manager it is drawn at time 0.
    if (visualisation != nullptr && s_Manager != nullptr)
        visualisation->Render(s_Manager, time != nullptr ? time->GetRealtimeSinceStartup() : 0.0);
}

// The render loop's active lights reach the runtime's reported set.
void ReportActiveLights(const SharedRendererScene& scene)
{
    if (s_Manager == nullptr)
        return;
    dynamic_array<const LightRenderData*> lights(kMemTempAlloc);
    // The list borrows the light data pointers of the scene's visible lights and owns none of
    // them. With no visible light an empty list is still passed on, so the manager hears that the
    // set is empty.
    lights.reserve(scene.visibleLights.size());
    for (const VisibleLight& light : scene.visibleLights)
        lights.push_back(light.lightData);
    s_Manager->UpdateLights(lights);
}

VeltoInputLightFalloffTable* SharedLightFalloffTable()
{
    return s_Manager != nullptr ? s_Manager->GetLightFalloffTable() : nullptr;
}

// The engine's clean-up deletes every object, the atlas textures whose
// pixels the kit's workers write each solve into among them: the workers stop
// first.
void StopGIWorkersBeforeCleanup()
{
    // Only the update manager goes here. The runtime manager itself stays until
    // GIRuntimeModuleShutdown, so the other hooks can still be called in between.
    if (s_Manager != nullptr)
        s_Manager->ReleaseUpdateManager();
}

// Reflection probes refreshed on awake wait for this answer.
bool IsRealtimeGIConvergedForProbes()
{
    // Without a manager nothing can still be converging, so the answer is true; false would keep
    // the waiting probes waiting.
    return s_Manager == nullptr || s_Manager->IsConverged();
}
} // namespace

void GIRuntimeModuleUpdate()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

void GIRuntimeModuleInit()
{
    // A second call must not get through: it would replace the live allocator and manager and
    // register the callbacks twice.
    if (s_Manager != nullptr)
        return;
    s_Allocator = new GIKitAllocator();
    Seam<Geo::GeoAllocator>::Install(s_Allocator);
    Seam<Geo::GeoLogServices>::Install(&s_Log);
    Seam<GILightProbeServices>::Install(&GetGILightProbeServicesOfLightingData());
    // s_Manager is still null while the constructor runs, so GetEnlightenRuntimeManager returns
    // null to anything called from there. The scene listener is installed only afterwards, when
    // there is a manager to forward to.
    s_Manager = new EnlightenRuntimeManager();
    Seam<IRealtimeGI>::Install(&s_Listener);
    GetLightRenderDataModules().getSharedFalloffTable = &SharedLightFalloffTable;
    GetSharedRendererSceneServices().reportActiveLights = &ReportActiveLights;
    GetReflectionProbesServices().isRealtimeGIConverged = &IsRealtimeGIConvergedForProbes;
    GetGlobalCallbacks().afterCameraRender.Register(&RenderSystemVisualisation);
    GetGlobalCallbacks().beforeCleanup.Register(&StopGIWorkersBeforeCleanup);
}

void GIRuntimeModuleShutdown()
{
    if (s_Manager == nullptr)
        return;
    // The ways in are closed first, so that no scene load, render or clean-up callback arrives
    // while the manager is being destroyed.
    Seam<IRealtimeGI>::Install(nullptr);
    GetLightRenderDataModules().getSharedFalloffTable = nullptr;
    GetSharedRendererSceneServices().reportActiveLights = nullptr;
    GetReflectionProbesServices().isRealtimeGIConverged = nullptr;
    GetGlobalCallbacks().afterCameraRender.Unregister(&RenderSystemVisualisation);
    GetGlobalCallbacks().beforeCleanup.Unregister(&StopGIWorkersBeforeCleanup);
    // Goes before the manager, which its Render is handed.
    GISystemVisualisation::Destroy();
    delete s_Manager;
    s_Manager = nullptr;
    Seam<GILightProbeServices>::Install(static_cast<const GILightProbeServices*>(nullptr));
    Seam<Geo::GeoLogServices>::Install(static_cast<const Geo::GeoLogServices*>(nullptr));
    // The allocator is taken out and deleted last, because memory the manager holds from the kit
    // has to be freed through the same allocator that gave it.
    Seam<Geo::GeoAllocator>::Install(nullptr);
    delete s_Allocator;
    s_Allocator = nullptr;
}

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return s_Manager;
}

// "Assets/Scenes/Main.unity" gives "Assets/Scenes/GI/Main", and a bare "Main.unity" gives
// "GI/Main". The extension is looked for in the file name alone, so a dot in a folder name does no
// harm, and only the last one counts: "A.b.unity" keeps "A.b".
core::string GetGISceneDataFolder(const core::string& scenePath)
{
    const size_t slash = scenePath.rfind("/");
    const core::string parent = slash == core::string::npos ? core::string() : scenePath.substr(0, slash);
    core::string name = slash == core::string::npos ? scenePath : scenePath.substr(slash + 1);
    const size_t dot = name.rfind(".");
    if (dot != core::string::npos)
        name.resize(dot);
    return (parent.empty() ? core::string() : parent + "/") + "GI/" + name;
}

bool GetSceneDataFolder(SceneHandle handle, core::string& folder)
{
    // `folder` is written only on success; an unknown handle or a missing scene manager leaves it
    // as it was.
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    const Scene* scene = scenes != nullptr ? scenes->GetSceneByHandle(handle) : nullptr;
    if (scene == nullptr)
        return false;
    folder = GetGISceneDataFolder(GetGIScenePath(scene->GetPath(), scene->GetBuildIndex()));
    return true;
}

core::string GetGIScenePath(const core::string& scenePath, int32_t buildIndex)
{
    // An index of 0 or more settles the matter here: the bundles are not asked, even when the
    // build settings have no path for it.
    if (buildIndex >= 0)
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        const core::string listed = settings != nullptr ? settings->GetScenePathAt(buildIndex) : core::string();
        return listed.empty() ? scenePath : listed;
    }
    IAssetBundle* bundles = GetAssetBundleInterface();
    core::string bundlePath, sceneFile, sharedAssets;
    // An empty scene file counts as not found, so the result falls back to the scene's own path.
    if (bundles != nullptr && bundles->GetScenePaths(scenePath.c_str(), bundlePath, sceneFile, sharedAssets) && !sceneFile.empty())
        return sceneFile;
    return scenePath;
}
