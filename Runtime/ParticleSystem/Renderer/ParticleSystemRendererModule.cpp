/*
 * Lets the particle system and its geometry preparation reach the ParticleSystemRenderer on a game
 * object through two tables of function pointers. InstallParticleSystemRendererServices fills both
 * tables, and RegisterParticleSystemRendererModule hands that installer to the module registration
 * along with the class. The functions that take a game object look the renderer up on every call
 * and keep no pointer between calls, so an object without a renderer gets a neutral answer. Most
 * of them forward one question or setting, while SetUpMeshes runs the renderer's mesh steps in a
 * fixed order and writes their results into the geometry job.
 */
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRendererModule.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Component/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryPreparation.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRenderer.h"

namespace
{
ParticleSystemRenderer* RendererOf(GameObject& gameObject)
{
    return gameObject.QueryComponent<ParticleSystemRenderer>();
}

bool HasSceneNode(GameObject& gameObject)
{
    const ParticleSystemRenderer* renderer = RendererOf(gameObject);
    return renderer != nullptr && renderer->IsInScene();
}

bool IsVisible(GameObject& gameObject)
{
    const ParticleSystemRenderer* renderer = RendererOf(gameObject);
    return renderer != nullptr && renderer->GetVisibleFlag();
}

void SetVisibleFlag(GameObject& gameObject, bool visible)
{
    if (ParticleSystemRenderer* renderer = RendererOf(gameObject))
        renderer->SetVisibleFlag(visible);
}

// Returns false and leaves the output untouched when there is no renderer, so the result must be
// checked before the settings are read.
bool GetBoundsSettings(GameObject& gameObject, ParticleRendererBoundsSettings& out)
{
    const ParticleSystemRenderer* renderer = RendererOf(gameObject);
    if (renderer == nullptr)
        return false;
    out.renderMode = renderer->GetRenderMode();
    out.velocityScale = renderer->GetVelocityScale();
    out.lengthScale = renderer->GetLengthScale();
    out.pivot = renderer->GetPivot();
    out.hasMeshBounds = renderer->HasMeshBounds();
    // The box is written only when the mesh has bounds; otherwise it keeps what the caller put
    // there.
    if (out.hasMeshBounds)
    {
        const Vector3f& lo = renderer->GetMeshBoundsMin();
        const Vector3f& hi = renderer->GetMeshBoundsMax();
        // Corners become centre and half size: from (-1, 0, 0) and (3, 2, 2) come centre (1, 1, 1)
        // and extent (2, 1, 1).
        out.meshBounds = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }
    return true;
}

int32_t RenderMode(GameObject& gameObject)
{
    const ParticleSystemRenderer* renderer = RendererOf(gameObject);
    return renderer != nullptr ? renderer->GetRenderMode() : int32_t{kParticleRenderBillboard};
}

// The listed streams: the custom list when it is in use, else the built
// layout's.
bool HasVertexStreamIn(GameObject& gameObject, int32_t lowest, int32_t highest)
{
    const ParticleSystemRenderer* renderer = RendererOf(gameObject);
    if (renderer == nullptr)
        return false;
    const uint8_t* ids = renderer->GetUseCustomVertexStreams() ? renderer->GetVertexStreams() : renderer->GetLayout().activeStreams;
    // The index is tested before the entry is read, because a list that uses all
    // kParticleVertexStreamCount entries has no end marker. Both ends of the asked range are
    // included.
    for (int i = 0; i < kParticleVertexStreamCount && ids[i] != kParticleStreamListEnd; ++i)
        if (ids[i] >= lowest && ids[i] <= highest)
            return true;
    return false;
}

// Gives out the address of the renderer's own block, not a copy, so writes reach the renderer and
// the pointer must not outlive it.
ParticleSystemGeometryBlock* GeometryBlock(GameObject& gameObject)
{
    ParticleSystemRenderer* renderer = RendererOf(gameObject);
    return renderer != nullptr ? &renderer->GetGeometryBlock() : nullptr;
}

uint32_t RefreshVertexLayout(GameObject& gameObject, bool hasParticles)
{
    ParticleSystemRenderer* renderer = RendererOf(gameObject);
    if (renderer == nullptr)
        return 0;
    // Without particles the layout is built only while its hash is still zero, so an idle system
    // gets a stride once and skips the work afterwards.
    if (hasParticles || renderer->GetStreamLayoutHash() == 0)
        renderer->UpdateVertexStreamLayout(false);
    return renderer->GetLayout().stride;
}

void RefreshBounds(GameObject& gameObject)
{
    if (ParticleSystemRenderer* renderer = RendererOf(gameObject))
        renderer->RequestBoundsUpdate();
}

// Takes no game object: the update covers the particle renderer type as a whole.
void UpdateChangedTransforms()
{
    GetRendererTypeUpdates().UpdateType(nullptr, kRendererParticleSystem);
}

bool SetUpMeshes(GameObject& gameObject, ParticleSystemGeometryJob& job)
{
    ParticleSystemRenderer* renderer = RendererOf(gameObject);
    // With nothing to set up the answer is true, the same as for meshes that fit.
    if (renderer == nullptr || job.particles == nullptr)
        return true;
    const bool fits = renderer->PrepareMeshDraw(job.meshBlock, *job.particles, GetGraphicsCaps().has32BitIndexBuffer);
    renderer->AcquireMeshSlots(job.meshBlock);
    // Cleared before the instancing test, so a job that is not instanced this time does not keep
    // the buffer of an earlier one. PrepareMeshInstancing sets it again.
    renderer->GetGeometryBlock().instanceDataBuffer = nullptr;
    ParticleSystem* system = gameObject.QueryComponent<ParticleSystem>();
    // Runs after PrepareMeshDraw because it reads the mesh block that was passed to it, and it
    // needs the particle system for the state of its UV module.
    if (job.meshBlock.instanced != 0 && job.meshBlock.meshCount > 0 && system != nullptr)
        renderer->PrepareMeshInstancing(job.meshBlock, *system, *job.particles, job.renderData, job.settings);
    return fits;
}

// Both conditions must hold; in the other render modes the instancing check is not even asked.
bool UsesInstancing(GameObject& gameObject)
{
    const ParticleSystemRenderer* renderer = RendererOf(gameObject);
    return renderer != nullptr && renderer->GetRenderMode() == kParticleRenderMesh && renderer->CanUseProceduralInstancing();
}

void SetTrailDrawKey(GameObject& gameObject, uint32_t word)
{
    if (ParticleSystemRenderer* renderer = RendererOf(gameObject))
        renderer->SetTrailBatchingWord(word);
}
} // namespace

void InstallParticleSystemRendererServices()
{
    ParticleSystemRendererServices& system = GetParticleSystemRendererServices();
    system.hasSceneNode = &HasSceneNode;
    system.isVisible = &IsVisible;
    system.setVisibleFlag = &SetVisibleFlag;
    system.getBoundsSettings = &GetBoundsSettings;
    system.renderMode = &RenderMode;
    system.hasVertexStreamIn = &HasVertexStreamIn;
    system.refreshBounds = &RefreshBounds;
    system.updateChangedTransforms = &UpdateChangedTransforms;

    ParticleRendererPreparationServices& preparation = GetParticleRendererPreparationServices();
    preparation.geometryBlock = &GeometryBlock;
    preparation.refreshVertexLayout = &RefreshVertexLayout;
    preparation.setTrailDrawKey = &SetTrailDrawKey;
    preparation.setUpMeshes = &SetUpMeshes;
    preparation.usesInstancing = &UsesInstancing;
    InstallParticleRendererJobFill();
}

void RegisterParticleSystemRendererModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("ParticleSystem", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(ParticleSystemRenderer));
    registration.FillSeam(&InstallParticleSystemRendererServices);
}
