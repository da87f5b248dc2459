/*
 * Puts skinning into the player: registration adds the renderer class and a step late in the loop,
 * and that step passes the frame's work to the renderers' manager.
 */
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshModule.h"

#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRendererManager.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerGfxDevice.h"

void UpdateAllSkinnedMeshesSystem()
{
    // Looked up on each pass instead of being kept, since the class's clean-up destroys the
    // manager.
    SkinnedMeshRendererManager* manager = GetSkinnedMeshRendererManager();
    if (manager != nullptr && IsFrameRenderingEnabled() && GetPlayerGfxDevice().IsValidState())
        manager->UpdateAllSkinnedMeshes(1, nullptr);
}

void RegisterSkinnedMeshModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(SkinnedMeshRenderer));
    registration.JoinPlayerLoopSystem("PostLateUpdate/UpdateAllSkinnedMeshes", &UpdateAllSkinnedMeshesSystem);
}
