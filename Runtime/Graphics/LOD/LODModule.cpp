/*
 * Connects the LOD selection manager to culling, rendering and quality settings through function
 * pointers in four service tables. A cull brings the manager up to date, computes the camera's
 * masks and fades and stores pointers to them in the cull results; node preparation reads such
 * arrays to get a node's fade. The manager is created before the pointers are set and destroyed
 * after they are cleared, and the callbacks that use it also accept that there is none.
 */
#include "Runtime/Graphics/LOD/LODModule.h"

#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Graphics/LOD/LODFade.h"
#include "Runtime/Graphics/LOD/LODGroup.h"
#include "Runtime/Graphics/LOD/LODSelectionManager.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
// The levels of every group for the camera, at the time manager's current
// time; the results keep pointers to the camera's state, which stays as it
// is until that camera culls again.
void CalculateCameraLODsForCull(InstanceID camera, const LODParameters& lod, CullResults& results)
{
    LODSelectionManager* manager = GetLODSelectionManager();
    // Cleared before the early return, so that results used for an earlier cull do not keep its
    // pointers when there is no manager.
    results.lodData.activeMasks.clear();
    results.lodData.fades.clear();
    results.parameters.lodMasks = nullptr;
    if (manager == nullptr)
        return;
    const TimeManager* time = GetTimeManager();
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Groups that moved or changed scale must be brought up to date before their distances are
    // measured. Expiry also comes before the calculation, so a camera that has not culled for a
    // while starts with a fresh state instead of resuming an old transition.
    manager->Update();
    manager->ExpireCameraStates(now);
    CameraLODParameters parameters;
    parameters.orthographic = lod.isOrthographic != 0;
    parameters.position = lod.cameraPosition;
    parameters.fieldOfView = lod.fieldOfView;
    parameters.orthographicSize = lod.orthoSize;
    const LODCameraResult result = manager->CalculateCameraLODs(camera, parameters, deltaTime, now);
    results.lodData.activeMasks.push_back(result.masks);
    results.lodData.fades.push_back(result.fades);
    results.parameters.lodMasks = results.lodData.GetMasks();
}

void RemoveCameraLODState(InstanceID camera)
{
    if (LODSelectionManager* manager = GetLODSelectionManager())
        manager->RemoveCamera(camera);
}

// A scene node's fade from its group's mask and fade in the preparation's
// LOD data; 0 without them.
float FadeOfSceneNode(const PrepareRenderNodesData& data, const SceneNode& node)
{
    const CullingLODData* lodData = data.lodData;
    if (lodData == nullptr || node.lodDataIndex >= lodData->activeMasks.size() || node.lodDataIndex >= lodData->fades.size())
        return 0.0f;
    const uint8_t* masks = lodData->activeMasks[node.lodDataIndex];
    const float* fades = lodData->fades[node.lodDataIndex];
    if (masks == nullptr || fades == nullptr)
        return 0.0f;
    // The masked flags are the group index and are used unshifted in both arrays. Entry 0 belongs
    // to no group and its mask and fade stay 0, so a node without a group gets fade 0.
    const uint32_t group = node.flags & kSceneNodeLODGroupMask;
    return CalculateLODFade(node.lodMask, masks[group], fades[group]);
}

void ApplyLODSettings(float lodBias, int maximumLODLevel)
{
    if (LODSelectionManager* manager = GetLODSelectionManager())
    {
        manager->SetLODBias(lodBias);
        // Negative limits become 0 before the cast; -1 would otherwise turn into 4294967295 and
        // put the limit past the last level of every group.
        manager->SetMaximumLODLevel(maximumLODLevel > 0 ? static_cast<uint32_t>(maximumLODLevel) : 0u);
    }
}
} // namespace

void InstallLODServices()
{
    CreateLODSelectionManager();
    GetCameraLODServices().calculateCameraLODs = &CalculateCameraLODsForCull;
    GetCameraRenderServices().removeLODCrossFade = &RemoveCameraLODState;
    GetSceneNodeLODFadeServices().lodFade = &FadeOfSceneNode;
    GetQualitySettingsServices().applyLODSettings = &ApplyLODSettings;
}

void ShutdownLODServices()
{
    GetCameraLODServices().calculateCameraLODs = nullptr;
    GetCameraRenderServices().removeLODCrossFade = nullptr;
    GetSceneNodeLODFadeServices().lodFade = nullptr;
    GetQualitySettingsServices().applyLODSettings = nullptr;
    DestroyLODSelectionManager();
}

void RegisterLODModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(LODGroup));
    registration.FillSeam(&InstallLODServices);
    registration.AtShutdown(&ShutdownLODServices);
}
