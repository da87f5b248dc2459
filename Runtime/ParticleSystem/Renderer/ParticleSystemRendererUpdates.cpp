// The transform update of renderer type 7: each changed transform's particle
// renderer gets its world matrix, previous matrix, transform type and the
// boxes of its system's particles (on job workers, one batch of hierarchies
// each), the renderers handed over by the change walk; a change the particle
// system itself watches marks the system's transform changed for its next
// update.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/RendererUpdates/RendererTransformUpdates.h"
#include "Runtime/ParticleSystem/Component/ParticleSystem.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Renderer/ParticleRendererBounds.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRendererModule.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
AABB ToAABB(const ParticleBoundsBox& box)
{
    return AABB(box.center, box.extent);
}

// A changed transform without a registered renderer or system (interest set
// by other means) finds them through its game object.
GameObject* GameObjectOfTransform(const TransformAccess& access)
{
    const Transform* transform = access.hierarchy->mainThreadOnlyTransformPointers[access.index];
    return transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
}

// The change walk hands over each changed transform's registered renderer;
// the system comes from its own listener column.
void UpdateParticleRendererTransforms(RendererTypeUpdateContext* context, const TransformAccess* transforms, void* const* registered,
                                      size_t count, uint64_t changedBits)
{
    const uint64_t systemBit = ParticleSystem::GetTRSInterestMask();
    const TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const TransformChangeSystemHandle systemListeners = ParticleSystem::GetTRSSystem();
    for (size_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = transforms[i];
        ParticleSystemRenderer* renderer = ListenedRenderer<ParticleSystemRenderer>(registered[i]);
        if (renderer == nullptr)
            if (GameObject* gameObject = GameObjectOfTransform(access))
                renderer = gameObject->QueryComponent<ParticleSystemRenderer>();
        if (renderer == nullptr)
            continue;
        if ((changedBits & systemBit) != 0)
        {
            ParticleSystem* system = static_cast<ParticleSystem*>(dispatch.GetSystemListener(access, systemListeners));
            if (system == nullptr)
                if (GameObject* gameObject = GameObjectOfTransform(access))
                    system = gameObject->QueryComponent<ParticleSystem>();
            if (system != nullptr)
                system->GetState().transformChanged = true;
        }
        const Matrix4x4f world = CalculateGlobalMatrix(*access.hierarchy, access.index);
        renderer->UpdateBoundsFromSystem(world);
        StoreRendererSceneBounds(*context, *renderer);
        TransformInfo& info = renderer->GetRendererData().transformInfo;
        info.transformType = TransformHierarchyOps::GetWorldTransformType(*access.hierarchy, access.index);
        renderer->SetLastTransformUpdateFrame(ApplyRendererWorldMatrix(*context, info, renderer->GetLastTransformUpdateFrame(), world));
    }
}
} // namespace

void ParticleSystemRenderer::UpdateBoundsFromSystem(const Matrix4x4f& world)
{
    TransformInfo& info = m_RendererData.transformInfo;
    const ParticleSystem* system = GetParticleSystem();
    const ParticleSystemState* state = system != nullptr ? &system->GetState() : nullptr;
    // Without a system, or before its first particles, the renderer is a
    // point at its position.
    if (state == nullptr ||
        !(state->boundsMin.x <= state->boundsMax.x && state->boundsMin.y <= state->boundsMax.y && state->boundsMin.z <= state->boundsMax.z))
    {
        info.worldAABB = AABB(world.GetPosition(), Vector3f::zero);
        info.localAABB = AABB::zero;
        return;
    }
    const bool worldSimulation = system->GetReadOnlyState().moveWithTransform == kParticleSpaceWorld;
    const ParticleRendererBounds bounds =
        ComputeParticleRendererBounds(state->boundsMin, state->boundsMax, worldSimulation, state->localToWorld, state->worldToLocal,
                                      state->emitterScale, m_RenderAlignment == kParticleAlignView);
    info.worldAABB = ToAABB(bounds.world);
    info.localAABB = ToAABB(bounds.local);
}

void RegisterParticleRendererTypeUpdates()
{
    RendererTypeUpdates& updates = GetRendererTypeUpdates();
    updates.RegisterRendererType(kRendererParticleSystem, ParticleSystem::GetTRSInterestMask(), nullptr, &CreatePlainRendererUpdateContext,
                                 &CreatePlainSingleRendererUpdateContext, &FinishPlainRendererUpdateContext);
    updates.SetListenerScanCallback(kRendererParticleSystem, &UpdateParticleRendererTransforms);
}

void UnregisterParticleRendererTypeUpdates()
{
    GetRendererTypeUpdates().UnregisterRendererType(kRendererParticleSystem);
}
