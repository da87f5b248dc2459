/*
 * Tests a range of particles against up to six colliders and ignores, kills or lists each one
 * according to whether it is inside, outside, newly entered or just left. Update resolves the
 * collider references, sweeps each particle from its previous position to its current one in
 * blocks of four lanes, and packs one inside bit per particle. Separate passes then apply the
 * actions, with Report appending to lists and firing sub-emitters. Enter and exit depend on the
 * inside bits that the previous update left in the particle storage, so the passes reading those
 * bits must run before the one that overwrites them.
 */
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/ParticleSystem/Modules/ParticleContactValues.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// The actions and radiusScale have no initialisers, so ResetDefaults gives them their first
// values. Called from a constructor, it runs this class's own override.
TriggerModule::TriggerModule()
{
    enabled = false;
    ResetDefaults();
}

void TriggerModule::ResetDefaults()
{
    enabled = false;
    // Only the inside action is active by default. It needs no history, so Update keeps no trigger
    // bits until enter is set to callback or exit to something other than ignore.
    inside = kTriggerActionKill;
    outside = kTriggerActionIgnore;
    enter = kTriggerActionIgnore;
    exit = kTriggerActionIgnore;
    radiusScale = 1.0f;
}

// Must be called after a kill has set agePercent, because the age passed to the sub-emitters is
// read from the particle here.
void TriggerModule::Report(int list, size_t particle, ParticleSystemUpdateData& updateData, ParticleSystemParticles& particles)
{
    // A negative list skips the append but still fires the sub-emitters, which is how the kill
    // passes use it.
    if (list >= 0)
        particles.triggerParticleLists[list].push_back(static_cast<uint32_t>(particle));
    const int count = updateData.GetSubEmitterCount(kParticleSubEmitterTrigger);
    if (updateData.emitSubEmitter.emit == nullptr || count == 0)
        return;
    const float a = std::clamp(particles.agePercent[particle] * 0.01f, 0.0f, 1.0f);
    // Age in seconds is the age fraction over the reciprocal lifetime: 50 percent with
    // invStartLifetime 0.25 gives 0.5 / 0.25 = 2 seconds of a 4 second life. A killed particle has
    // a = 1 and so passes its whole lifetime.
    const float seconds = a / particles.invStartLifetime[particle];
    for (int k = 0; k < count; ++k)
    {
        // A fresh emission state for each sub-emitter, so nothing accumulates from one k to the
        // next.
        ParticleSystemEmissionState emission;
        emission.Reset(particles.randomSeed[particle] + updateData.state.emissionState.random.GetState().x);
        updateData.emitSubEmitter.emit(updateData.emitSubEmitter.userData, emission, updateData, particles, kParticleSubEmitterTrigger, k,
                                       particle, 0.0f, seconds, a, a, 0.0f);
    }
}

namespace
{
// Negative, so that Report takes it as no list; the kill passes use it.
constexpr int kNoTriggerList = -1;

// The first collider among the components of the referenced component's
// game object, a 2D one when it comes first; looked up without loading.
void FindTriggerCollider(const PPtr<Component>& reference, IPhysics2D* physics2D, Collider*& collider3D, Collider2D*& collider2D)
{
    collider3D = nullptr;
    collider2D = nullptr;
    // The reference may name a component of another kind than a collider; it only leads to the
    // game object whose components are searched. An unset, unloaded or non-component reference
    // leaves both outputs null.
    Object* object = InstanceIDToObjectIfLoaded(reference.GetInstanceID());
    if (object == nullptr || !object->IsDerivedFrom<Component>())
        return;
    GameObject* gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& component = gameObject->GetComponentAtIndex(i);
        if (component.IsDerivedFrom<Collider>())
        {
            collider3D = static_cast<Collider*>(&component);
            return;
        }
        // The assignment is part of the test: a component that is no 2D collider leaves collider2D
        // null and the search goes on. Without a 2D physics interface only 3D colliders can be
        // found.
        if (physics2D != nullptr && (collider2D = physics2D->AsCollider2D(component)) != nullptr)
            return;
    }
}
} // namespace

void TriggerModule::Update(ParticleSystemUpdateData& updateData, ParticleSystemParticles& particles, size_t first, size_t end,
                           const float deltaTime[4]) const
{
    // Cleared before the early return, so a call with nothing to do leaves no stale entries. The
    // enter and exit lists are not cleared here and keep their entries across calls.
    particles.triggerParticleLists[kTriggerListInside].clear();
    particles.triggerParticleLists[kTriggerListOutside].clear();
    if (first == end || (inside == kTriggerActionIgnore && outside == kTriggerActionIgnore && enter == kTriggerActionIgnore &&
                         exit == kTriggerActionIgnore))
        return;
    // The bits are needed to report an entry or to notice an exit. Enter set to kill does without
    // them, as it kills whatever is inside.
    const bool keepFlags = enter == kTriggerActionCallback || exit != kTriggerActionIgnore;
    particles.SetUsesTriggerBits(keepFlags);

    // Each reference adds at most one entry to one of the two arrays, so kMaxCollisionShapes slots
    // are enough for either.
    Collider* colliders[kMaxCollisionShapes];
    Collider2D* colliders2D[kMaxCollisionShapes];
    int colliderCount = 0;
    int collider2DCount = 0;
    IPhysics2D* physics2D = GetPhysics2DInterface();
    for (const PPtr<Component>& reference : collisionShapes)
    {
        Collider* collider = nullptr;
        Collider2D* collider2D = nullptr;
        FindTriggerCollider(reference, physics2D, collider, collider2D);
        if (collider != nullptr)
            colliders[colliderCount++] = collider;
        else if (collider2D != nullptr)
            colliders2D[collider2DCount++] = collider2D;
    }
    IRaycast* query = colliderCount != 0 ? GetRaycastInterface() : nullptr;

    if ((colliderCount == 0 || query == nullptr) && collider2DCount == 0)
    {
        // Nothing to be inside of: every flagged particle has left.
        if (particles.usesTriggerBits)
        {
            ParticleBitSet& flags = particles.triggerBits;
            // The bit set and the particle range can differ in length, so the smaller bounds the
            // walk. It starts at 0, not at first, and all bits are cleared afterwards so that the
            // same exit is not seen again next time. This path does not go through Report, so no
            // sub-emitters fire.
            const size_t count = std::min(end, flags.GetBitCount());
            for (size_t k = 0; k < count; ++k)
            {
                if (!flags.Get(k))
                    continue;
                if (exit == kTriggerActionCallback)
                    particles.triggerParticleLists[kTriggerListExit].push_back(static_cast<uint32_t>(k));
                else if (exit == kTriggerActionKill)
                    particles.agePercent[k] = 100.0f;
            }
            for (size_t k = 0; k < flags.GetBitCount(); ++k)
                flags.Set(k, false);
        }
        return;
    }

    const bool world = updateData.readOnlyState.moveWithTransform == kParticleSpaceWorld;
    const Matrix4x4f& toWorld = updateData.state.localToWorld;
    const float halfRadiusScale = radiusScale * 0.5f;
    // Rounded up: 6 particles take 2 blocks, the second with two unused lanes. Each block
    // therefore has a real particle in lane 0.
    const size_t blockCount = (end - first + 3) / 4;
    dynamic_array<ParticleTriggerBlock> blocks(kMemTempAlloc);
    blocks.resize_uninitialized(blockCount);
    for (size_t b = 0; b < blockCount; ++b)
    {
        ParticleTriggerBlock& block = blocks[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            // The storage is uninitialised and the same blocks may go through both the 3D and the
            // 2D query, so the result must start at 0.
            block.result[lane] = 0;
            const size_t i = first + b * 4 + static_cast<size_t>(lane);
            if (i >= end)
            {
                // An unused lane repeats lane 0, giving the queries valid coordinates, and carries
                // end as an index that belongs to no particle of the range. Its result is not read
                // back.
                block.index[lane] = static_cast<int32_t>(end);
                block.startX[lane] = block.startX[0], block.startY[lane] = block.startY[0], block.startZ[lane] = block.startZ[0];
                block.endX[lane] = block.endX[0], block.endY[lane] = block.endY[0], block.endZ[lane] = block.endZ[0];
                block.radius[lane] = block.radius[0];
                continue;
            }
            const Vector3f p(particles.position.x[i], particles.position.y[i], particles.position.z[i]);
            const Vector3f v(particles.velocity.x[i] + particles.animatedVelocity.x[i],
                             particles.velocity.y[i] + particles.animatedVelocity.y[i],
                             particles.velocity.z[i] + particles.animatedVelocity.z[i]);
            // The swept segment runs back along the total velocity by the lane's time step: at x =
            // 5 with velocity 10 and a step of 0.1 it goes from 4 to 5.
            Vector3f from = p - v * deltaTime[lane];
            Vector3f to = p;
            if (!world)
            {
                // Particles simulated outside world space are moved into it, since the blocks hold
                // world positions for the colliders.
                from = toWorld.MultiplyPoint3(from);
                to = toWorld.MultiplyPoint3(to);
            }
            block.index[lane] = static_cast<int32_t>(i);
            block.startX[lane] = from.x, block.startY[lane] = from.y, block.startZ[lane] = from.z;
            block.endX[lane] = to.x, block.endY[lane] = to.y, block.endZ[lane] = to.z;
            block.radius[lane] = ParticleContactRadius(particles, i, halfRadiusScale);
        }
    }
    if (query != nullptr)
        query->TestParticlesAgainstColliders(blocks.data(), static_cast<int32_t>(blockCount), colliders, colliderCount);
    if (collider2DCount != 0)
        physics2D->QueryParticleTriggers(blocks.data(), static_cast<int32_t>(blockCount), colliders2D, collider2DCount);

    // One word per particle: index x 2 + the inside bit.
    dynamic_array<uint32_t> results(kMemTempAlloc);
    results.resize_uninitialized(end - first);
    for (size_t i = first; i < end; ++i)
    {
        const size_t offset = i - first;
        // Particle 5 inside gives 5 x 2 + 1 = 11, which unpacks as 11 >> 1 = 5 and 11 & 1 = 1. The
        // index must fit in 31 bits.
        results[offset] = static_cast<uint32_t>(i) * 2u + (static_cast<uint32_t>(blocks[offset / 4].result[offset % 4]) & 1u);
    }
    auto each = [&](auto&& action)
    {
        for (const uint32_t word : results)
            action(static_cast<size_t>(word >> 1), (word & 1u) != 0);
    };
    ParticleBitSet& flags = particles.triggerBits;
    // Answers from the previous update until the keepFlags pass below rewrites the bits. A
    // particle beyond the end of the bit set counts as having been outside.
    auto wasInside = [&](size_t p) { return particles.usesTriggerBits && p < flags.GetBitCount() && flags.Get(p); };

    // All callback passes come before the kill passes, so a listed particle's sub-emitters get its
    // age from before a kill in the same update.
    if (inside == kTriggerActionCallback)
        each(
            [&](size_t p, bool in)
            {
                if (in)
                    Report(kTriggerListInside, p, updateData, particles);
            });
    if (outside == kTriggerActionCallback)
        each(
            [&](size_t p, bool in)
            {
                if (!in)
                    Report(kTriggerListOutside, p, updateData, particles);
            });
    if (enter == kTriggerActionCallback)
        each(
            [&](size_t p, bool in)
            {
                if (in && !wasInside(p))
                    Report(kTriggerListEnter, p, updateData, particles);
            });
    if (exit == kTriggerActionCallback)
        each(
            [&](size_t p, bool in)
            {
                if (!in && wasInside(p))
                    Report(kTriggerListExit, p, updateData, particles);
            });
    if (exit == kTriggerActionKill)
        each(
            [&](size_t p, bool in)
            {
                if (!in && wasInside(p))
                {
                    particles.agePercent[p] = 100.0f;
                    Report(kNoTriggerList, p, updateData, particles);
                }
            });
    // Must follow the enter and exit passes: with the new bits already stored, no particle would
    // seem to have changed sides.
    if (keepFlags)
        each(
            [&](size_t p, bool in)
            {
                if (p < flags.GetBitCount())
                    flags.Set(p, in);
            });
    // One pass serves both actions, so a particle inside is killed and reported once even when
    // both are set to kill.
    if (inside == kTriggerActionKill || enter == kTriggerActionKill)
        each(
            [&](size_t p, bool in)
            {
                if (in)
                {
                    particles.agePercent[p] = 100.0f;
                    Report(kNoTriggerList, p, updateData, particles);
                }
            });
    if (outside == kTriggerActionKill)
        each(
            [&](size_t p, bool in)
            {
                if (!in)
                {
                    particles.agePercent[p] = 100.0f;
                    Report(kNoTriggerList, p, updateData, particles);
                }
            });
}
