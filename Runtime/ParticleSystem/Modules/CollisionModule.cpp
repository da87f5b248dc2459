/*
 * Finds particle contacts with planes or with scene colliders and bounces the particles off them.
 * BuildPlanes gathers world-space planes, PlanesToSimulationSpace converts them once if needed,
 * Update reads them and ReleasePlanes frees them. Update first collects candidate records from
 * planes, physics sweeps or a voxel cache of earlier hits, then resolves them into new positions,
 * velocities and ages, sub-emitter calls and collision events. Raycast start and budget live in
 * the system state and carry over between updates, while GrantParticleRaycastBudgets divides a
 * global budget among systems.
 */
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/Modules/CollisionVoxelCache.h"
#include "Runtime/ParticleSystem/Modules/ParticleContactValues.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemUpdateData.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

static_assert(alignof(ParticleCollisionRecord) == 4 && alignof(ParticleForceRecord) == 8,
              "the 2D physics interface names the particle record arrays with these alignments");

// enabled is cleared here and not in ResetDefaults, so a later reset leaves the module switched on
// or off as it was.
CollisionModule::CollisionModule(MemLabelId label) : m_Dampen(label), m_Bounce(label), m_EnergyLossOnCollision(label)
{
    enabled = false;
    ResetDefaults();
}

CollisionModule::~CollisionModule()
{
    // BuildPlanes creates the cache with placement new in kMemParticles memory, so it takes an
    // explicit destructor call and a free under the same label.
    if (voxelCache != nullptr)
    {
        voxelCache->~CollisionVoxelCache();
        VELTO_FREE(kMemParticles, voxelCache);
        voxelCache = nullptr;
    }
}

// Leaves the plane list, the random state and an existing voxel cache alone.
void CollisionModule::ResetDefaults()
{
    type = kCollisionTypePlanes;
    collisionMode = kCollisionMode3D;
    colliderForce = 0.0f;
    multiplyColliderForceByCollisionAngle = true;
    multiplyColliderForceByParticleSpeed = false;
    multiplyColliderForceByParticleSize = false;
    // Dampen 0, bounce 1 and loss 0 give a perfect mirror bounce: ResolveCandidates then works
    // with keepMotion 1 and keepNormal 0.
    m_Dampen.Reset(kMinMaxCurveScalar, 0.0f);
    m_Bounce.Reset(kMinMaxCurveScalar, 1.0f);
    m_EnergyLossOnCollision.Reset(kMinMaxCurveScalar, 0.0f);
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWithDynamic = true;
    maxCollisionShapes = 256;
    interiorCollisions = false;
    collidesWith.m_Bits = 0xFFFFFFFFu;
    quality = kCollisionQualityHigh;
    voxelSize = 0.5f;
    collisionMessages = false;
}

// ResolveCandidates draws from this generator, so reseeding with the same seed restarts the same
// sequence of bounce, loss and dampen draws.
void CollisionModule::SeedRandom(const ParticleSystemReadOnlyState& readOnlyState)
{
    random.SetSeed(readOnlyState.randomSeed);
}

namespace
{
bool CollisionSimulatesInWorld(const ParticleSystemReadOnlyState& readOnlyState)
{
    return readOnlyState.moveWithTransform == kParticleSpaceWorld;
}

// Components at most 1e-5 dropped, then (n, d) divided by |n|; a zero normal
// gives (0, 1, 0) and 0.
void NormalizeCollisionPlane(Vector3f& n, float& d)
{
    for (float* c : {&n.x, &n.y, &n.z})
        if (std::fabs(*c) <= 1e-5f)
            *c = 0.0f;
    const float length = Magnitude(n);
    if (length == 0.0f)
    {
        n = Vector3f(0.0f, 1.0f, 0.0f);
        d = 0.0f;
        return;
    }
    // Dividing both parts keeps the plane where it is: n = (0, 2, 0) with d = -4 and n = (0, 1, 0)
    // with d = -2 both describe y = 2.
    n = n / length;
    d = d / length;
}

Vector3f CollisionLoad(const ParticleChannel3& channel, size_t i)
{
    return Vector3f(channel.x[i], channel.y[i], channel.z[i]);
}

void CollisionStore(ParticleChannel3& channel, size_t i, const Vector3f& v)
{
    channel.x[i] = v.x;
    channel.y[i] = v.y;
    channel.z[i] = v.z;
}

// The velocity that actually moves the particle. ResolveCandidates has to undo these steps in
// reverse, dividing by the modifier and then subtracting animatedVelocity, before it stores
// velocity.
Vector3f CollisionTotalVelocity(const ParticleSystemParticles& particles, size_t i)
{
    Vector3f v = CollisionLoad(particles.velocity, i) + CollisionLoad(particles.animatedVelocity, i);
    if (particles.usesSpeedModifier)
        v = v * particles.speedModifier[i];
    return v;
}

// A float scratch array: on the stack up to 1984 bytes, else "TempAlloc".
class CollisionScratch
{
public:
    // The stack array holds 496 floats. Contents start uninitialized on both paths, so a slot must
    // be written before it is read.
    explicit CollisionScratch(size_t count)
    {
        if (count * sizeof(float) <= sizeof(m_Stack))
            m_Data = m_Stack;
        else
        {
            m_Heap = static_cast<float*>(VELTO_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(float), 16));
            m_Data = m_Heap;
        }
    }
    ~CollisionScratch()
    {
        if (m_Heap != nullptr)
            VELTO_FREE(kMemTempAlloc, m_Heap);
    }
    // m_Data may point into the object's own m_Stack and m_Heap is freed by the destructor, so a
    // member-wise copy would dangle or free twice.
    CollisionScratch(const CollisionScratch&) = delete;
    CollisionScratch& operator=(const CollisionScratch&) = delete;
    float& operator[](size_t i) { return m_Data[i]; }

private:
    alignas(16) float m_Stack[1984 / sizeof(float)];
    float* m_Heap = nullptr;
    float* m_Data = nullptr;
};

using CollisionCandidateArray = dynamic_array<ParticleCollisionRecord>;

// What one pass reads of the settings and the installed queries.
struct CollisionParameters
{
    const MinMaxCurve* bounce;
    const MinMaxCurve* lifetimeLoss;
    const MinMaxCurve* dampen;
    // Kill speeds are kept squared so they can be compared with a squared speed, without a square
    // root per contact.
    float minKillSpeedSquared;
    float maxKillSpeedSquared;
    float halfRadiusScale;
    // Null means that every particle in the range is swept and nothing is cached.
    CollisionVoxelCache* voxelCache;
    IRaycast* query3D;
    PhysicsSceneHandle scene3D;
    IPhysics2D* query2D;
    int32_t scene2D;
    // Used with a cache: how many particles, beginning at index start, get a real sweep in this
    // pass.
    int32_t budget;
    int32_t start;
    float voxelSize;
    // True when colliding with the scene rather than with planes. It does not tell whether the
    // simulation runs in world space; CollisionSimulatesInWorld does.
    bool world;
    ParticleCollisionSettings querySettings;
};

// Adds at most one record per particle: the first plane in list order that it touches while moving
// across it. Planes and particles must already be in the same space.
void FindPlaneCandidates(const ParticleSystemUpdateData& updateData, const CollisionParameters& parameters,
                         const ParticleSystemParticles& particles, size_t first, size_t end, CollisionCandidateArray& candidates)
{
    const CollisionPlane* planes = updateData.collisionPlanes;
    const int planeCount = updateData.collisionPlaneCount;
    for (size_t i = first; i < end; ++i)
    {
        const Vector3f p = CollisionLoad(particles.position, i);
        const Vector3f v = CollisionTotalVelocity(particles, i);
        const float r = ParticleContactRadius(particles, i, parameters.halfRadiusScale);
        for (int k = 0; k < planeCount; ++k)
        {
            const CollisionPlane& plane = planes[k];
            const float dist = Dot(plane.normal, p) + plane.distance;
            // A NaN distance counts as a contact.
            if (dist > r)
                continue;
            // A particle moving exactly along the plane has no crossing time, and the division
            // below would fail, so the next plane is tried.
            const float vn = Dot(v, plane.normal);
            if (vn == 0.0f)
                continue;
            // Time from the current position to where the particle's surface meets the plane,
            // negative when that lies in the past. With dist 0.1, r 0.5 and vn -2, t is -0.2, so
            // the contact point is the position 0.2 s ago.
            const float t = -(dist - r) / vn;
            ParticleCollisionRecord& c = candidates.emplace_back();
            c.particleIndex = static_cast<int32_t>(i);
            c.startPosition = p;
            c.direction = v;
            c.normal = plane.normal;
            c.contactPosition = p + v * t;
            c.colliderInstanceID = plane.instanceID;
            c.bodyOrColliderInstanceID = plane.instanceID;
            break;
        }
    }
}

// Looks up earlier hits for particles that get no sweep in this pass. A hit is a record for the
// voxel key, not proof of contact, so ResolveCandidates tests it against the particle's path.
void FindCachedCandidates(const ParticleSystemState& state, bool world, const CollisionParameters& parameters,
                          const ParticleSystemParticles& particles, size_t first, size_t end, const float deltaTime[4], size_t groupBase,
                          CollisionCandidateArray& candidates)
{
    for (size_t i = first; i < end; ++i)
    {
        const Vector3f p = CollisionLoad(particles.position, i);
        // The position is already advanced, so stepping back by one time step gives the start of
        // the path. Lanes count from groupBase: with base 8, particle 13 uses deltaTime[1].
        Vector3f from = p - CollisionTotalVelocity(particles, i) * deltaTime[(i - groupBase) & 3];
        Vector3f to = p;
        if (!world)
        {
            from = state.localToWorld.MultiplyPoint3(from);
            to = state.localToWorld.MultiplyPoint3(to);
        }
        const Vector3f displacement = to - from;
        const CollisionVoxelHit* hit = parameters.voxelCache->Find(CollisionVoxelCache::Key(from, displacement, parameters.voxelSize));
        if (hit == nullptr)
            continue;
        ParticleCollisionRecord& c = candidates.emplace_back();
        c.particleIndex = static_cast<int32_t>(i);
        c.startPosition = from;
        c.direction = displacement;
        // Normal and hit point were cached in simulation space, so unlike the start and
        // displacement they need no conversion.
        c.normal = hit->normal;
        c.contactPosition = hit->hitPoint;
        c.colliderInstanceID = hit->colliderInstanceID;
        c.bodyOrColliderInstanceID = hit->bodyInstanceID;
    }
}

// Without a cache all of [first, end) is swept. With one, only the window from start is swept, and
// the particles on either side of it use cached hits, so repeated updates move the window through
// the range.
void FindWorldCandidates(ParticleSystemUpdateData& updateData, const CollisionParameters& parameters,
                         const ParticleSystemParticles& particles, size_t first, size_t end, const float deltaTime[4],
                         CollisionCandidateArray& candidates)
{
    ParticleSystemState& state = updateData.state;
    const bool world = CollisionSimulatesInWorld(updateData.readOnlyState);
    const bool cached = parameters.voxelCache != nullptr;
    const size_t start = cached ? static_cast<size_t>(parameters.start) : first;
    // For range 0 to 100, start 40 and budget 32, particles 40 to 71 are swept, and 0 to 39 and 72
    // to 99 use the cache. Clamping a negative budget to 0 keeps the cast to size_t from becoming
    // huge.
    const size_t sweepEnd = cached ? std::min(end, start + static_cast<size_t>(std::max(parameters.budget, 0))) : end;
    // May run past end: start 80 with budget 32 stores 112, which Update finds out of range for 0
    // to 100 and replaces with first.
    state.raycastStart = parameters.start + parameters.budget;
    const int32_t left = std::max(0, parameters.budget - static_cast<int32_t>(sweepEnd - start));
    // The unused budget is rounded up to whole groups of four, so 5 left becomes 8.
    state.raycastBudget = (left + 3) / 4 * 4;

    if (sweepEnd > start)
    {
        // Rounds up to whole blocks: 10 particles need 3 blocks, the last with two padding lanes.
        const size_t blockCount = (sweepEnd - start + 3) / 4;
        dynamic_array<ParticleSweepBlock> blocks(kMemTempAlloc);
        blocks.resize_uninitialized(blockCount);
        for (size_t b = 0; b < blockCount; ++b)
        {
            ParticleSweepBlock& block = blocks[b];
            for (int lane = 0; lane < 4; ++lane)
            {
                const size_t i = start + b * 4 + static_cast<size_t>(lane);
                // Lane 0 of a block is always a real particle, since blocks are only counted for
                // particles that exist, so the padding below has valid values to copy.
                if (i >= sweepEnd)
                {
                    // Repeats the block's first ray, with an index the query skips.
                    block.index[lane] = static_cast<int32_t>(sweepEnd);
                    block.startX[lane] = block.startX[0];
                    block.startY[lane] = block.startY[0];
                    block.startZ[lane] = block.startZ[0];
                    block.endX[lane] = block.endX[0];
                    block.endY[lane] = block.endY[0];
                    block.endZ[lane] = block.endZ[0];
                    block.radius[lane] = block.radius[0];
                    continue;
                }
                const Vector3f p = CollisionLoad(particles.position, i);
                Vector3f from = p - CollisionTotalVelocity(particles, i) * deltaTime[(i - first) & 3];
                Vector3f to = p;
                // The cached sweep looks ahead four voxels from the path's start instead of
                // stopping at the particle, so a surface can be stored before it is reached. With
                // voxelSize 0.5 the ray is 2 units long. A particle that did not move gets a ray
                // of zero length.
                if (cached)
                {
                    const Vector3f travel = p - from;
                    const float lengthSquared = SqrMagnitude(travel);
                    const Vector3f direction = lengthSquared <= 1e-30f ? Vector3f::zero : travel / std::sqrt(lengthSquared);
                    to = from + direction * (4.0f * parameters.voxelSize);
                }
                // Physics queries work in world space, so local simulations convert both ends of
                // the ray here and the results back again below.
                if (!world)
                {
                    from = state.localToWorld.MultiplyPoint3(from);
                    to = state.localToWorld.MultiplyPoint3(to);
                }
                block.index[lane] = static_cast<int32_t>(i);
                block.startX[lane] = from.x;
                block.startY[lane] = from.y;
                block.startZ[lane] = from.z;
                block.endX[lane] = to.x;
                block.endY[lane] = to.y;
                block.endZ[lane] = to.z;
                block.radius[lane] = ParticleContactRadius(particles, i, parameters.halfRadiusScale);
            }
        }

        // The query appends to candidates, so only records from this index on are converted and
        // cached.
        const size_t found = candidates.size();
        if (parameters.query3D != nullptr)
            parameters.query3D->CollideParticles(parameters.scene3D, deltaTime, blocks.data(), static_cast<int32_t>(blockCount),
                                                 static_cast<int32_t>(sweepEnd), parameters.querySettings, candidates,
                                                 state.collisionQueryData.forces);
        else
            parameters.query2D->QueryParticleCollisions(parameters.scene2D, deltaTime, blocks.data(), static_cast<int32_t>(blockCount),
                                                        static_cast<int32_t>(sweepEnd), parameters.querySettings, candidates,
                                                        state.collisionQueryData.forces);
        if (!state.collisionQueryData.forces.empty())
            state.collisionQueryData.pending = true;
        for (size_t c = found; c < candidates.size(); ++c)
        {
            ParticleCollisionRecord& candidate = candidates[c];
            if (!world)
            {
                candidate.contactPosition = state.worldToLocal.MultiplyPoint3(candidate.contactPosition);
                const Vector3f n = state.worldToLocal.MultiplyVector3(candidate.normal);
                // A scaled matrix changes the normal's length, so it is made a unit vector again.
                // A normal that collapses to almost nothing falls back to +z instead of dividing
                // by zero.
                const float q = SqrMagnitude(n);
                candidate.normal = q > 1e-30f ? n * (1.0f / std::sqrt(q)) : Vector3f(0.0f, 0.0f, 1.0f);
            }
            // Inserted after the conversion above, so FindCachedCandidates gets simulation-space
            // values. The key is built from the record's start and direction, which are not
            // converted.
            if (cached)
                parameters.voxelCache->Insert(CollisionVoxelCache::Key(candidate.startPosition, candidate.direction, parameters.voxelSize),
                                              CollisionVoxelHit{candidate.normal, candidate.contactPosition, candidate.colliderInstanceID,
                                                                candidate.bodyOrColliderInstanceID});
        }
    }

    if (cached)
    {
        // Both calls pass first as the group base, so each particle keeps its own deltaTime lane
        // on either side of the window.
        if (start != first)
            FindCachedCandidates(state, world, parameters, particles, first, start, deltaTime, first, candidates);
        if (sweepEnd != end)
            FindCachedCandidates(state, world, parameters, particles, sweepEnd, end, deltaTime, first, candidates);
    }
}

// Turns each record into a bounce. The random factors are drawn up front for all candidates,
// including those dropped later, so the number of draws depends only on the candidate count.
void ResolveCandidates(CollisionModule& module, ParticleSystemUpdateData& updateData, const CollisionParameters& parameters,
                       ParticleSystemParticles& particles, const CollisionCandidateArray& candidates, const float deltaTime[4])
{
    const size_t n = candidates.size();
    // Random numbers come in fours, so the arrays have room for a full last group: 5 candidates
    // use 8 slots.
    const size_t rounded = (n + 3) & ~size_t(3);
    CollisionScratch keepNormal(rounded), lifetimeLoss(rounded), keepMotion(rounded);
    for (size_t j = 0; j < rounded; j += 4)
    {
        uint32_t bits[3][4];
        // The draw order is fixed as bounce, lifetime loss, dampen; changing it changes the
        // outcome for a given seed.
        module.random.Get(bits[0]);
        module.random.Get(bits[1]);
        module.random.Get(bits[2]);
        for (size_t lane = 0; lane < 4; ++lane)
        {
            // The stored value is the share of the normal component to remove: bounce 0.25 gives
            // 0.75.
            keepNormal[j + lane] = 1.0f - EvaluateMinMaxCurveAtZero(*parameters.bounce, RandomBitsToFloat(bits[0][lane]));
            lifetimeLoss[j + lane] = EvaluateMinMaxCurveAtZero(*parameters.lifetimeLoss, RandomBitsToFloat(bits[1][lane]));
            keepMotion[j + lane] = 1.0f - EvaluateMinMaxCurveAtZero(*parameters.dampen, RandomBitsToFloat(bits[2][lane]));
        }
    }

    const ParticleSystemState& state = updateData.state;
    const bool world = CollisionSimulatesInWorld(updateData.readOnlyState);
    const size_t countBefore = particles.GetParticleCount();
    const int collisionSubEmitters = updateData.GetSubEmitterCount(kParticleSubEmitterCollision);
    for (size_t c = n; c-- > 0;)
    {
        const ParticleCollisionRecord& candidate = candidates[c];
        const size_t p = static_cast<size_t>(candidate.particleIndex);
        const Vector3f normal = candidate.normal;
        Vector3f hit = candidate.contactPosition;
        const Vector3f position = CollisionLoad(particles.position, p);
        const Vector3f velocity = CollisionTotalVelocity(particles, p);
        const Vector3f animated = CollisionLoad(particles.animatedVelocity, p);

        if (parameters.voxelCache != nullptr)
        {
            // The stored hit need not lie on this step's path: cross the
            // path with the plane through it, or drop the contact.
            const Vector3f motion = velocity * deltaTime[0];
            // Negative when the particle moves against the normal. Motion that leaves the surface
            // or runs almost parallel to it is dropped, which also keeps the division below away
            // from zero.
            const float nm = Dot(normal, motion);
            if (nm >= 0.0f || std::fabs(nm) < 1.1920929e-7f)
                continue;
            const Vector3f start = position - motion;
            // With the plane at height 0, a current height of -0.2 and a motion of -1, the start
            // is at 0.8 and t is 0.8. Outside 0 to 1 the path does not cross the plane in this
            // step.
            const float t = -(Dot(normal, start) - Dot(normal, hit)) / nm;
            if (t < 0.0f || t > 1.0f)
                continue;
            hit = start + motion * t;
        }

        const float age0 = particles.agePercent[p];
        // Age is a percentage and the loss a fraction of the lifetime: age 50 with loss 0.25
        // becomes 75. Going over 100, or a speed outside the kill limits, marks the particle dead.
        float age = age0 + lifetimeLoss[c] * 100.0f;
        const float speedSquared = SqrMagnitude(velocity);
        if (age > 100.0f || speedSquared < parameters.minKillSpeedSquared || speedSquared > parameters.maxKillSpeedSquared)
            age = kParticleDeadAgePercent;
        particles.agePercent[p] = age;

        const float k = keepNormal[c];
        const float j = keepMotion[c];
        // r is the offset from the contact to the current position, that is, the travel past the
        // hit. It is mirrored, damped and reduced along the normal just like the velocity, so
        // position and motion stay consistent.
        Vector3f r = position - hit;
        r = r + normal * (-2.0f * Dot(r, normal));
        r = r * j;
        r = r - normal * (k * Dot(normal, r));
        CollisionStore(particles.position, p, hit + r);

        // Dampen scales the whole vector, bounce only its normal part. Velocity (3, -4) on a floor
        // with both at 0.5 mirrors to (3, 4), is damped to (1.5, 2) and ends as (1.5, 1).
        Vector3f u = velocity + normal * (-2.0f * Dot(velocity, normal));
        u = u * j;
        u = u - normal * (k * Dot(normal, u));
        // Reverses CollisionTotalVelocity, so the next total computed from the stored velocity is
        // u again.
        if (particles.usesSpeedModifier)
            u = u / particles.speedModifier[p];
        CollisionStore(particles.velocity, p, u - animated);

        // Tests the age before this contact. Particles that were already dead stay silent, while
        // one killed by this very contact still emits and reports its event.
        if (age0 > 100.0f)
            continue;
        const float a = std::clamp(age * 0.01f, 0.0f, 1.0f);
        // Elapsed life in seconds: a fraction of 0.5 with invStartLifetime 0.5, a two-second life,
        // gives 1.
        const float seconds = a / particles.invStartLifetime[p];
        if (updateData.emitSubEmitter.emit != nullptr)
            for (int s = 0; s < collisionSubEmitters; ++s)
            {
                ParticleSystemEmissionState emission;
                // Mixing in the particle's own seed lets particles with different seeds start
                // their emissions differently.
                emission.Reset(particles.randomSeed[p] + state.emissionState.random.GetState().x);
                updateData.emitSubEmitter.emit(updateData.emitSubEmitter.userData, emission, updateData, particles,
                                               kParticleSubEmitterCollision, s, p, 0.0f, seconds, a, a, 0.0f);
            }
        if (particles.collisionEventsEnabled && candidate.colliderInstanceID != 0)
        {
            // The event carries the incoming velocity, from before the bounce, and is converted
            // below so that listeners get world space in either simulation mode.
            ParticleCollisionEvent event{hit, normal, velocity, candidate.colliderInstanceID, candidate.bodyOrColliderInstanceID};
            if (!world)
            {
                event.intersection = state.localToWorld.MultiplyPoint3(hit);
                event.normal = state.localToWorld.MultiplyVector3(normal);
                event.velocity = state.localToWorld.MultiplyVector3(velocity);
            }
            particles.collisionEvents.push_back(event);
        }
    }
    // The emit callback receives this particle set; whatever it does to the count, the set leaves
    // here with the size it came with.
    if (particles.GetParticleCount() != countBefore)
        particles.Resize(countBefore);
}
} // namespace

// Collects the planes in world space; for a local simulation PlanesToSimulationSpace must follow
// before Update reads them. It also creates the voxel cache on first need, which then stays until
// the module is destroyed.
void CollisionModule::BuildPlanes(ParticleSystemUpdateData& updateData)
{
    if (voxelCache == nullptr && type == kCollisionTypeWorld && quality >= kCollisionQualityMedium)
        voxelCache =
            new (VELTO_MALLOC_ALIGNED(kMemParticles, sizeof(CollisionVoxelCache), alignof(CollisionVoxelCache))) CollisionVoxelCache();
    if (type != kCollisionTypePlanes)
        return;
    // Frees the array of an earlier build first, so calling this repeatedly does not leak, and
    // leaves the count at 0 if no plane resolves.
    ReleasePlanes(updateData);
    Transform* transforms[kMaxPlanes];
    // References that resolve to no transform are skipped, so the result has no gaps. The planes
    // list must not hold more than kMaxPlanes entries, the size of this array.
    int count = 0;
    for (const PPtr<Transform>& plane : planes)
        if (Transform* transform = plane.Get())
            transforms[count++] = transform;
    if (count == 0)
        return;
    CollisionPlane* array =
        static_cast<CollisionPlane*>(VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CollisionPlane) * static_cast<size_t>(count), 16));
    for (int i = 0; i < count; ++i)
    {
        Vector3f position;
        Quaternionf rotation;
        transforms[i]->GetPositionAndRotation(position, rotation);
        // The plane faces along the transform's local up axis. For an unrotated transform at
        // height 2, d is -2, so a point at height 3 has distance 1.
        Vector3f n = RotateVectorByQuat(rotation, Vector3f(0.0f, 1.0f, 0.0f));
        float d = -Dot(n, position);
        NormalizeCollisionPlane(n, d);
        array[i] = CollisionPlane{n, d, transforms[i]->GetInstanceID()};
    }
    updateData.collisionPlanes = array;
    updateData.collisionPlaneCount = count;
}

// Converts the array in place, so it must run exactly once after each BuildPlanes; a second call
// would apply worldToLocal twice.
void CollisionModule::PlanesToSimulationSpace(ParticleSystemUpdateData& updateData) const
{
    if (type != kCollisionTypePlanes || CollisionSimulatesInWorld(updateData.readOnlyState) || updateData.collisionPlaneCount == 0)
        return;
    const Matrix4x4f& toLocal = updateData.state.worldToLocal;
    for (int i = 0; i < updateData.collisionPlaneCount; ++i)
    {
        CollisionPlane& plane = updateData.collisionPlanes[i];
        // normal * -distance is the point of the plane nearest the origin, (0, 2, 0) for an up
        // normal with distance -2. It is moved as a point and the normal as a direction, then the
        // distance is worked out afresh from both.
        const Vector3f point = toLocal.MultiplyPoint3(plane.normal * -plane.distance);
        Vector3f n = toLocal.MultiplyVector3(plane.normal);
        const float length = Magnitude(n);
        n = length > 1e-5f ? n / length : Vector3f(0.0f, 0.0f, 1.0f);
        float d = -Dot(n, point);
        NormalizeCollisionPlane(n, d);
        plane.normal = n;
        plane.distance = d;
    }
}

// Clearing the pointer and count makes a second call harmless. The label has to match the one
// BuildPlanes allocates with.
void CollisionModule::ReleasePlanes(ParticleSystemUpdateData& updateData)
{
    if (updateData.collisionPlanes != nullptr)
        VELTO_FREE(kMemTempJobAlloc, updateData.collisionPlanes);
    updateData.collisionPlanes = nullptr;
    updateData.collisionPlaneCount = 0;
}

void CollisionModule::Update(ParticleSystemUpdateData& updateData, ParticleSystemParticles& particles, size_t first, size_t end,
                             const float deltaTime[4])
{
    if (first == end)
        return;
    // Set on every non-empty update, so a change of collisionMessages takes effect in both
    // directions.
    particles.SetCollisionEventsEnabled(collisionMessages);

    ParticleSystemState& state = updateData.state;
    CollisionParameters parameters{};
    parameters.bounce = &m_Bounce;
    parameters.lifetimeLoss = &m_EnergyLossOnCollision;
    parameters.dampen = &m_Dampen;
    parameters.minKillSpeedSquared = minKillSpeed * minKillSpeed;
    parameters.maxKillSpeedSquared = maxKillSpeed * maxKillSpeed;
    parameters.halfRadiusScale = radiusScale * 0.5f;
    // An existing cache is passed on only while the type and quality call for it; otherwise it is
    // kept but not used.
    parameters.voxelCache = type == kCollisionTypeWorld && quality >= kCollisionQualityMedium ? voxelCache : nullptr;
    // The two queries depend on different modes, so at most one is set. If neither is available,
    // scene collision finds no candidates and the particles fly on.
    parameters.query3D = collisionMode == kCollisionMode3D ? GetRaycastInterface() : nullptr;
    parameters.scene3D = -1;
    if (parameters.query3D != nullptr && updateData.gameObject != nullptr)
        parameters.scene3D = parameters.query3D->GetGameObjectPhysicsScene(*updateData.gameObject);
    parameters.query2D = collisionMode == kCollisionMode2D ? GetPhysics2DInterface() : nullptr;
    parameters.scene2D = -1;
    if (parameters.query2D != nullptr && updateData.gameObject != nullptr)
        parameters.scene2D = parameters.query2D->GetSceneHandle(*updateData.gameObject);
    parameters.budget = state.raycastBudget;
    // The stored start may be stale, because the window ran past the end or the particle count
    // changed. In that case the sweep begins again at first.
    const bool startInRange = state.raycastStart >= static_cast<int32_t>(first) && state.raycastStart < static_cast<int32_t>(end);
    parameters.start = startInRange ? state.raycastStart : static_cast<int32_t>(first);
    parameters.voxelSize = voxelSize;
    parameters.world = type != kCollisionTypePlanes;
    // Dynamic colliders are included only at high quality, even when collidesWithDynamic is set.
    parameters.querySettings = ParticleCollisionSettings{static_cast<int32_t>(collidesWith.m_Bits),
                                                         maxCollisionShapes,
                                                         colliderForce,
                                                         quality == kCollisionQualityHigh && collidesWithDynamic,
                                                         multiplyColliderForceByParticleSize,
                                                         multiplyColliderForceByParticleSpeed,
                                                         multiplyColliderForceByCollisionAngle};

    CollisionCandidateArray candidates(kMemTempAlloc);
    candidates.reserve(std::min<size_t>(end - first, 32));
    if (!parameters.world)
        FindPlaneCandidates(updateData, parameters, particles, first, end, candidates);
    else if (parameters.query3D != nullptr || parameters.query2D != nullptr)
        FindWorldCandidates(updateData, parameters, particles, first, end, deltaTime, candidates);

    if (!candidates.empty())
    {
        ResolveCandidates(*this, updateData, parameters, particles, candidates, deltaTime);
        // Events are appended while candidates are walked from last to first, so sorting waits
        // until all of them are in.
        if (particles.collisionEventsEnabled)
            particles.SortCollisionEvents();
    }
}

// Grants each system the number of particles it may sweep. High quality gets its full count
// outside the budget; the others that are due share the budget evenly, and what small systems
// leave over goes to larger ones.
void GrantParticleRaycastBudgets(ParticleRaycastGrant* systems, size_t count, int32_t budget)
{
    dynamic_array<ParticleRaycastGrant*> shared(kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        ParticleRaycastGrant& system = systems[i];
        // A change of quality restarts the countdown. With interval 4 a low-quality system sits
        // out four calls and is served on the fifth; the others are due on every call.
        if (system.quality != system.lastQuality)
        {
            system.lastQuality = system.quality;
            system.skipInterval = system.countdown = system.quality == kCollisionQualityLow ? 4 : 0;
        }
        system.grant = 0;
        if (system.takesCollisions && system.countdown == 0 && system.active)
        {
            if (system.quality == kCollisionQualityHigh)
                system.grant = system.particleCount;
            else
                shared.push_back(&system);
        }
        // Counts down for inactive systems too, so their place in the cycle keeps moving.
        system.countdown = system.countdown == 0 ? system.skipInterval : system.countdown - 1;
    }
    // Also protects the division below from a count of zero.
    if (shared.empty())
        return;
    const int32_t share = std::max(0, budget / static_cast<int32_t>(shared.size()));
    int32_t remaining = budget;
    // With budget 100 and counts 10, 80 and 50, the share is 33 and the grants are 10, 33 and 33,
    // leaving 24.
    for (ParticleRaycastGrant* system : shared)
    {
        system->grant = std::min(share, system->particleCount);
        remaining = std::max(0, remaining - system->grant);
    }
    // Leftovers go out in list order: in that example the second system takes all 24 and ends at
    // 57, and the third stays at 33.
    for (ParticleRaycastGrant* system : shared)
    {
        const int32_t more = std::max(0, std::min(system->particleCount - system->grant, remaining));
        system->grant += more;
        remaining -= more;
    }
}
