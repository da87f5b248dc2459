/*
 * Connects the probes manager, the anchor manager and the scripted reflection system to the
 * function tables and seams through which the rest of the engine calls them. The small forwarding
 * functions look their manager up at each call, so the installed pointers stay callable before
 * start-up and after shut-down and then do nothing or give a fallback. A camera-side tick goes to
 * the scripted system, whose built-in form comes back through updateProbes to the manager's
 * Update. Registration only hands over the class, the installer and the start-up and shut-down
 * pair.
 */
#include "Runtime/Camera/ReflectionProbes/ReflectionProbesModule.h"

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Light/ObjectLightClassification.h"
#include "Runtime/Camera/ReflectionProbes/CubemapFiltering.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeBlending.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Camera/ReflectionProbes/RuntimeReflectionSystem.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderNodeFill/RenderNodeFill.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/ScriptingApiServices.h"

namespace
{
bool UpdateProbes()
{
    // Without a manager the answer is false, the same as for an update in which no finish ran.
    ReflectionProbes* manager = GetReflectionProbesPtr();
    return manager != nullptr && manager->Update();
}

void TickRealtimeProbes()
{
    // The tick's result is dropped here: false only says that there was no settings instance or
    // what the scripted system answered.
    RuntimeReflectionSystem::TickRealtimeProbes();
}

void SetDefaultReflection(Texture* cubemap, float intensity)
{
    // A null cubemap is passed on as kInstanceIDNone, which clears the texture while the intensity
    // is still set.
    if (ReflectionProbes* manager = GetReflectionProbesPtr())
        manager->SetDefaultReflection(cubemap != nullptr ? cubemap->GetInstanceID() : kInstanceIDNone, intensity);
}

// A new active scene keeps no idle probe textures of the old one.
void OnActiveSceneChanged(SceneHandle, SceneHandle)
{
    // Only free entries go. A pair held by a probe between its first render stage and its finish
    // stays, so a render under way across the scene change keeps its textures.
    if (ReflectionProbes* manager = GetReflectionProbesPtr())
        manager->ReleasePool(true);
}

void AddAnchorUse(InstanceID transform)
{
    if (ReflectionProbeAnchorManager* anchors = ReflectionProbeAnchorManager::Get())
        anchors->AddAnchor(transform);
}

void RemoveAnchorUse(InstanceID transform)
{
    if (ReflectionProbeAnchorManager* anchors = ReflectionProbeAnchorManager::Get())
        anchors->RemoveAnchor(transform);
}

void UpdateAnchors()
{
    if (ReflectionProbeAnchorManager* anchors = ReflectionProbeAnchorManager::Get())
        anchors->Update();
}

// The node filling's view of the anchors.
class AnchorLookup : public ReflectionProbeAnchorLookup
{
public:
    // The anchor may be null or an object of another class; both reach the manager as a null
    // transform. With no manager the base class answers, called by its qualified name so that the
    // call does not come back to this override.
    void GetAnchorBounds(Object* anchor, const AABB& worldBounds, AABB& anchorBounds, int16_t& probeIndex,
                         int16_t& probeImportance) const override
    {
        const ReflectionProbeAnchorManager* anchors = ReflectionProbeAnchorManager::Get();
        const Transform* transform = anchor != nullptr && anchor->IsDerivedFrom<Transform>() ? static_cast<Transform*>(anchor) : nullptr;
        if (anchors == nullptr)
            ReflectionProbeAnchorLookup::GetAnchorBounds(anchor, worldBounds, anchorBounds, probeIndex, probeImportance);
        else
            anchors->GetAnchorBounds(transform, worldBounds, anchorBounds, probeIndex, probeImportance);
    }
    Vector3f GetAnchorPosition(Object& anchor) const override
    {
        // Three answers in order: the zero vector without a manager or for an object that is no
        // Transform, the manager's stored position for a registered anchor, and the transform's
        // own current position for one not registered.
        const ReflectionProbeAnchorManager* anchors = ReflectionProbeAnchorManager::Get();
        if (anchors == nullptr || !anchor.IsDerivedFrom<Transform>())
            return Vector3f(0.0f, 0.0f, 0.0f);
        const Transform& transform = static_cast<Transform&>(anchor);
        return anchors->IsAnchor(transform) ? anchors->GetAnchorPosition(transform) : const_cast<Transform&>(transform).GetPosition();
    }
};
// The seam keeps this object's address, so it needs static lifetime.
AnchorLookup s_AnchorLookup;

// Stores pointers only and touches no manager, so it does not depend on
// ReflectionProbesStaticInitialize having run.
void InstallReflectionProbesServices()
{
    GetReflectionProbeAnchorUses().addAnchor = &AddAnchorUse;
    GetReflectionProbeAnchorUses().removeAnchor = &RemoveAnchorUse;
    GetPrepareRenderNodesServices().updateReflectionProbeAnchors = &UpdateAnchors;
    Seam<ReflectionProbeAnchorLookup>::Install(&s_AnchorLookup);
    ReflectionSystemServices& reflection = GetReflectionSystemServices();
    reflection.updateProbes = &UpdateProbes;
    reflection.markSettingsDirty = &RuntimeReflectionSystem::MarkSettingsDirty;
    GetCameraRenderServices().tickRealtimeProbes = &TickRealtimeProbes;
    GetRenderSettingsServices().setDefaultReflection = &SetDefaultReflection;
    GetObjectReflectionProbeServices().computeRendererReflectionData = &ComputeRendererReflectionData;
}
} // namespace

void ReflectionProbesStaticInitialize()
{
    // The callback is registered last, once both managers exist. ReflectionProbesStaticDestroy
    // goes the opposite way: the callback first, so that no scene change arrives during the
    // teardown, then the probes manager before the anchor manager.
    ReflectionProbeAnchorManager::Create();
    CreateReflectionProbes();
    ActiveSceneChangedCallbacks::Register(&OnActiveSceneChanged);
}

void ReflectionProbesStaticDestroy()
{
    ActiveSceneChangedCallbacks::Unregister(&OnActiveSceneChanged);
    RuntimeReflectionSystem::Release();
    DestroyReflectionProbes();
    ReflectionProbeAnchorManager::Destroy();
    ClearCubemapFilterMaterials();
}

void RegisterReflectionProbesModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", &ReflectionProbesStaticInitialize, &ReflectionProbesStaticDestroy);
    registration.AddClass(VELTO_MODULE_CLASS(ReflectionProbe));
    registration.FillSeam(&InstallReflectionProbesServices);
}
