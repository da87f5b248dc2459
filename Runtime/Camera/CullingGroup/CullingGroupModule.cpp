/*
 * Plugs the culling groups into the camera code through one service pointer. The list exists
 * before the pointer is set and outlives it at shutdown, so a camera cull that finds the pointer
 * also finds the list.
 */
#include "Runtime/Camera/CullingGroup/CullingGroupModule.h"

#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/CullingGroup/CullingGroup.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
void EvaluateCullingGroupsForCamera(const CullingParameters& parameters, InstanceID camera, CullResults& results)
{
    // Without a list the cull results stay as they are.
    const dynamic_array<CullingGroup*>* groups = GetCullingGroupList();
    if (groups == nullptr)
        return;
    JobFence fence;
    EvaluateCullingGroups(*groups, parameters, camera, results, fence);
}

void InstallCullingGroups()
{
    CreateCullingGroupList();
    GetCameraCullingGroupServices().evaluateCullingGroups = &EvaluateCullingGroupsForCamera;
}

void RemoveCullingGroups()
{
    GetCameraCullingGroupServices().evaluateCullingGroups = nullptr;
    DestroyCullingGroupList();
}
} // namespace

void RegisterCullingGroupModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallCullingGroups);
    registration.AtShutdown(&RemoveCullingGroups);
}
