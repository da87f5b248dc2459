/*
 * Sweeps blocks of four particles as spheres against nearby physics shapes and serves the engine's
 * raycast interface. A collision call bounds the whole batch, collects a limited number of
 * candidate shapes with one overlap query, then narrows by box before the exact sweeps. It only
 * gathers forces; they take effect in ApplyParticleForces. The trigger test takes its candidates
 * from a collider list instead of a scene query and writes 0 or 1 per particle. One PhysXRaycast,
 * held in a static pointer, is installed as the IRaycast seam.
 */
#include "Runtime/Dynamics/PhysicsRaycast.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/Dynamics/Rigidbody.h"

namespace
{
// Added to half extents so that a flat shape, whose bounds have no thickness on one axis, still
// gives a box with some volume.
constexpr float kBoundsSlack = 1e-5f;
// A fraction of the particle radius: SweepParticle shrinks the sphere by it and lengthens the
// sweep by the same amount. For radius 1 that is a sphere of 0.849 swept 0.151 further than the
// particle moves.
constexpr float kParticleSkin = 0.151f;
constexpr float kSphereVolumeFactor = 4.18879f;
constexpr uint16_t kParticleSweepFlags = physkit::kHitNormal | physkit::kHitDistance | physkit::kHitMtd;

PhysXRaycast* s_RaycastInterface = nullptr;

// A candidate shape of a particle query with its world pose and bounds.
struct ParticleCandidate
{
    const physkit::Actor* actor = nullptr;
    const physkit::Shape* shape = nullptr;
    int32_t unused = -1;
    // The pose and box hold defaults until ComputeShapeBounds fills them, so it has to run before
    // any box test or sweep.
    physkit::Pose pose;
    Vector3f center = Vector3f::zero;
    Vector3f halfExtents = Vector3f::zero;
};

// Needs actor and shape set, as both are dereferenced. The shape's pose is local to its actor,
// hence the order of the product. The result is a snapshot and does not follow an actor that moves
// later.
void ComputeShapeBounds(ParticleCandidate& candidate)
{
    candidate.pose = candidate.actor->GetGlobalPose() * candidate.shape->GetLocalPose();
    const physkit::Bounds bounds = physkit::GeometryQuery::GetWorldBounds(candidate.shape->GetGeometry(), candidate.pose, 1.0f);
    candidate.center = (bounds.minimum + bounds.maximum) * 0.5f;
    const float slack = kBoundsSlack;
    candidate.halfExtents = (bounds.maximum - bounds.minimum) * 0.5f + Vector3f(slack, slack, slack);
}

// Contact counts as touching: centres 3 apart with half extents 1 and 2 give 3 > 3, which is
// false, so that axis does not separate the boxes. A NaN also fails the comparison and so counts
// as touching.
bool BoxesTouch(const Vector3f& centerA, const Vector3f& halfA, const Vector3f& centerB, const Vector3f& halfB)
{
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(centerA[axis] - centerB[axis]) > halfA[axis] + halfB[axis])
            return false;
    return true;
}

// Mere contact is not enough here: 3 against 1 + 2 fails. The negated form also makes a NaN count
// as no overlap, the opposite of BoxesTouch.
bool BoxesOverlapStrictly(const Vector3f& centerA, const Vector3f& halfA, const Vector3f& centerB, const Vector3f& halfB)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(std::fabs(centerA[axis] - centerB[axis]) < halfA[axis] + halfB[axis]))
            return false;
    return true;
}

// One column of a particle block: where it goes and the box it sweeps.
struct ParticleMotion
{
    Vector3f start;
    Vector3f displacement;
    Vector3f boxCenter;
    Vector3f boxHalfExtents;
    Vector3f direction;
    float length;
    float radius;
};

// The box encloses the sphere along its whole path. From (0, 0, 0) to (4, 0, 0) with radius 1, its
// centre is (2, 0, 0) and its half extents are (3, 1, 1), while length is 4 and direction (1, 0,
// 0).
template <class Block> ParticleMotion MotionOf(const Block& block, int column, const Vector3f& restingDirection)
{
    ParticleMotion motion;
    motion.start = Vector3f(block.startX[column], block.startY[column], block.startZ[column]);
    const Vector3f end(block.endX[column], block.endY[column], block.endZ[column]);
    motion.radius = block.radius[column];
    motion.displacement = end - motion.start;
    const Vector3f half = motion.displacement * 0.5f;
    motion.boxCenter = motion.start + half;
    motion.boxHalfExtents = Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) + Vector3f(motion.radius, motion.radius, motion.radius);
    motion.length = Magnitude(motion.displacement);
    // A move of 1e-6 or less is not normalised, as that would divide by a length at or near zero;
    // the caller's resting direction is used instead.
    motion.direction = motion.length > 1e-6f ? motion.displacement / motion.length : restingDirection;
    return motion;
}

// The bounds of every column's start and end, grown by the largest radius.
template <class Block> void BatchBounds(const Block* blocks, int32_t blockCount, Vector3f& center, Vector3f& halfExtents)
{
    // Starting from an inverted box, the first column replaces both corners. With no blocks the
    // box would stay inverted, so both callers return early when blockCount is 0 or less.
    Vector3f low(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    Vector3f high = -low;
    float largestRadius = 0.0f;
    for (int32_t b = 0; b < blockCount; ++b)
    {
        for (int c = 0; c < 4; ++c)
        {
            const Vector3f start(blocks[b].startX[c], blocks[b].startY[c], blocks[b].startZ[c]);
            const Vector3f end(blocks[b].endX[c], blocks[b].endY[c], blocks[b].endZ[c]);
            low = Min(low, Min(start, end));
            high = Max(high, Max(start, end));
            largestRadius = std::max(largestRadius, blocks[b].radius[c]);
        }
    }
    const float grow = largestRadius + kBoundsSlack;
    center = (low + high) * 0.5f;
    halfExtents = (high - low) * 0.5f + Vector3f(grow, grow, grow);
}

// The broad-phase collection: every overlapping shape the cast filter
// accepts goes to the height-field list or the caller's buffer while each has
// room; the kit records nothing.
class CollectBroadphaseTerrain final : public CastFilter
{
public:
    CollectBroadphaseTerrain(int32_t layerMask, ParticleCandidate* buffer, int32_t limit)
        : CastFilter(physkit::kQueryHitTouch, layerMask, QueryHitsTriggers(kQueryTriggerUseGlobal)), m_Others(buffer), m_Limit(limit)
    {
        m_HeightFields.reserve(static_cast<size_t>(limit));
    }

    physkit::QueryHitType PreFilter(const physkit::FilterData& filterData, const physkit::Shape* shape, const physkit::Actor* actor,
                                    uint16_t& hitFlags) override
    {
        // The base filter decides first, so a shape refused for its layer or as a trigger takes no
        // room in either list.
        if (CastFilter::PreFilter(filterData, shape, actor, hitFlags) == physkit::kQueryHitNone)
            return physkit::kQueryHitNone;
        ParticleCandidate entry;
        entry.actor = actor;
        entry.shape = shape;
        if (shape->GetGeometryType() == physkit::kGeometryHeightField)
        {
            if (static_cast<int32_t>(m_HeightFields.size()) < m_Limit)
                m_HeightFields.push_back(entry);
        }
        else if (m_OtherCount < m_Limit)
            m_Others[m_OtherCount++] = entry;
        // An accepted shape is answered with none as well, so the hit buffer in CollectCandidates
        // stays empty and the two lists are the only result.
        return physkit::kQueryHitNone;
    }

    // Height fields overwrite the last other shapes when the buffer is full.
    int32_t Finish()
    {
        const int32_t heightFields = static_cast<int32_t>(m_HeightFields.size());
        const int32_t count = std::min(heightFields + m_OtherCount, m_Limit);
        const int32_t copied = std::min(heightFields, m_Limit);
        // Filled from the back, so height fields keep their place when room is short. With limit
        // 5, 4 other shapes and 3 height fields, count is 5: the height fields land in slots 4, 3
        // and 2, and others 0 and 1 survive.
        for (int32_t i = 0; i < copied; ++i)
            m_Others[count - 1 - i] = m_HeightFields[static_cast<size_t>(i)];
        return count;
    }

private:
    dynamic_array<ParticleCandidate> m_HeightFields{kMemTempAlloc};
    ParticleCandidate* m_Others;
    int32_t m_Limit;
    int32_t m_OtherCount = 0;
};

int32_t CollectCandidates(physkit::Scene& kitScene, const Vector3f& center, const Vector3f& halfExtents, const ParticleCollisionSettings& settings,
                          ParticleCandidate* buffer)
{
    CollectBroadphaseTerrain collector(settings.layerMask, buffer, settings.maxCollisionShapes);
    physkit::HitBuffer<physkit::OverlapHit> none;
    // Both flag sets keep the pre-filter on, because the collector does its work in PreFilter.
    // Dynamic bodies are searched only when the settings ask for them.
    const uint16_t flags = settings.collidesWithDynamic ? uint16_t(physkit::kQueryStatic | physkit::kQueryDynamic | physkit::kQueryPreFilter)
                                                        : uint16_t(physkit::kQueryStatic | physkit::kQueryPreFilter);
    kitScene.Overlap(physkit::Geometry::Box(halfExtents), physkit::Pose(center), none, physkit::QueryFilterData(physkit::FilterData(), flags),
                     &collector);
    // Until Finish runs, the height fields are missing from the buffer, so it has to come before
    // the bounds are computed.
    const int32_t count = collector.Finish();
    for (int32_t i = 0; i < count; ++i)
        ComputeShapeBounds(buffer[i]);
    return count;
}

int32_t BodyOrColliderInstanceID(const Collider& collider)
{
    const Rigidbody* body = collider.GetAttachedRigidbody();
    return body != nullptr ? body->GetInstanceID() : collider.GetInstanceID();
}

// One particle swept against the touching candidates: the collider it meets
// first, with the record filled, or none.
Collider* SweepParticle(const ParticleMotion& motion, const ParticleCandidate* candidates, int32_t count, ParticleCollisionRecord& record)
{
    const float skin = kParticleSkin * motion.radius;
    const physkit::Geometry sphere = physkit::Geometry::Sphere(std::max(motion.radius - skin, 1e-6f));
    const physkit::Pose from(motion.start);
    const float distance = motion.length + skin;
    float best = std::numeric_limits<float>::infinity();
    Collider* result = nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const ParticleCandidate& candidate = candidates[i];
        if (!BoxesTouch(motion.boxCenter, motion.boxHalfExtents, candidate.center, candidate.halfExtents))
            continue;
        physkit::SweepHit hit;
        if (!physkit::GeometryQuery::Sweep(motion.direction, distance, sphere, from, candidate.shape->GetGeometry(), candidate.pose, hit,
                                           kParticleSweepFlags))
            continue;
        Vector3f normal = hit.normal;
        // Without a finite normal, the direction from the centre of the candidate's bounds to the
        // hit is used, or +z when the two points nearly coincide. A NaN hit position also ends at
        // +z, because its length fails the comparison.
        if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z))
        {
            const Vector3f away = hit.position - candidate.center;
            const float length = Magnitude(away);
            normal = length > 1e-5f ? away / length : Vector3f(0.0f, 0.0f, 1.0f);
        }
        // Takes the extra reach off again, which gives the travel of the full-size particle in a
        // head-on hit: radius 1 and a hit at 0.5 give 0.349. A hit nearer than the skin gives a
        // negative value and a contact behind the start.
        const float d = hit.distance - skin;
        // Ties keep the earlier candidate, and a NaN distance is dropped.
        if (!(d < best))
            continue;
        Collider* collider = static_cast<Collider*>(candidate.shape->userData);
        // Triggers can pass the broad phase under the global trigger setting. They are skipped
        // before best is updated, so a trigger in front does not hide the solid collider behind
        // it.
        if (collider == nullptr || collider->GetIsTrigger())
            continue;
        record.colliderInstanceID = collider->GetInstanceID();
        record.bodyOrColliderInstanceID = BodyOrColliderInstanceID(*collider);
        record.startPosition = motion.start;
        record.direction = motion.direction;
        record.normal = normal;
        if (hit.distance > 0.0f)
        {
            record.contactPosition = motion.start + motion.direction * d;
            best = d;
            result = collider;
            continue;
        }
        if (hit.distance < 0.0f)
        {
            record.contactPosition = motion.start - normal * d;
            record.normal = -normal;
            return collider;
        }
        return nullptr;
    }
    return result;
}

// The force a particle hands the body it hit, while the world plays; none for
// a kinematic body, a force of 0 or less, or a delta time not above 0 (the
// velocity it divides by would be infinite or NaN).
void AddParticleForce(const ParticleCollisionSettings& settings, const ParticleMotion& motion, const ParticleCollisionRecord& record,
                      Collider& collider, float deltaTime, dynamic_array<ParticleForceRecord>& forces)
{
    Rigidbody* body = collider.GetAttachedRigidbody();
    if (!IsWorldPlaying() || body == nullptr || body->GetIsKinematic() || !(settings.colliderForce > 0.0f) || !(deltaTime > 0.0f))
        return;
    const Vector3f velocity = motion.displacement / deltaTime;
    const float speed = Magnitude(velocity);
    const Vector3f direction = speed > 0.0f ? velocity / speed : Vector3f::zero;
    // Each enabled factor multiplies the result so far. With force 10, a speed of 5 straight into
    // the surface and radius 0.5, the angle factor is 1, speed makes it 50, and size, 4.18879 *
    // 0.125 or about 0.524, brings it to about 26.2.
    float magnitude = settings.colliderForce;
    // The clamp gives a particle moving along or away from the surface a force of 0 instead of a
    // pull.
    if (settings.multiplyByCollisionAngle)
        magnitude *= std::max(0.0f, -Dot(direction, record.normal));
    if (settings.multiplyByParticleSpeed)
        magnitude *= speed;
    if (settings.multiplyByParticleSize)
        magnitude *= kSphereVolumeFactor * motion.radius * motion.radius * motion.radius;
    forces.push_back({direction * magnitude, record.contactPosition, body});
}
} // namespace

int32_t CollectParticleCandidateShapes(PhysicsSceneHandle scene, const Vector3f& center, const Vector3f& halfExtents,
                                       const ParticleCollisionSettings& settings, dynamic_array<const physkit::Shape*>& shapes)
{
    shapes.clear();
    PhysicsSceneData* sceneData = GetPhysicsSceneData(scene);
    if (sceneData == nullptr || sceneData->GetKitScene() == nullptr || settings.maxCollisionShapes < 1)
        return 0;
    dynamic_array<ParticleCandidate> candidates(kMemTempAlloc);
    // The check above has to come first: a negative maximum cast to size_t would become a huge
    // size.
    candidates.resize_initialized(static_cast<size_t>(settings.maxCollisionShapes));
    const int32_t count = CollectCandidates(*sceneData->GetKitScene(), center, halfExtents, settings, candidates.data());
    for (int32_t i = 0; i < count; ++i)
        shapes.push_back(candidates[i].shape);
    return count;
}

void PhysXRaycast::CollideParticles(PhysicsSceneHandle scene, const float timeStep[4], const ParticleSweepBlock* blocks, int32_t blockCount,
                                    int32_t particleCount, const ParticleCollisionSettings& settings,
                                    dynamic_array<ParticleCollisionRecord>& collisions, dynamic_array<ParticleForceRecord>& forces)
{
    PhysicsSceneData* sceneData = GetPhysicsSceneData(scene);
    if (sceneData == nullptr || sceneData->GetKitScene() == nullptr || settings.maxCollisionShapes < 1 || blockCount <= 0)
        return;
    Vector3f center, halfExtents;
    BatchBounds(blocks, blockCount, center, halfExtents);
    dynamic_array<ParticleCandidate> candidates(kMemTempAlloc);
    candidates.resize_initialized(static_cast<size_t>(settings.maxCollisionShapes));
    const int32_t count = CollectCandidates(*sceneData->GetKitScene(), center, halfExtents, settings, candidates.data());
    for (int32_t b = 0; b < blockCount; ++b)
    {
        ParticleMotion motions[4];
        bool touches = false;
        // The sweeps below need the motion of all four columns, so this loop does not stop at the
        // first touch; only the box tests do.
        for (int c = 0; c < 4; ++c)
        {
            motions[c] = MotionOf(blocks[b], c, Vector3f::zero);
            for (int32_t i = 0; i < count && !touches; ++i)
                touches = BoxesTouch(motions[c].boxCenter, motions[c].boxHalfExtents, candidates[i].center, candidates[i].halfExtents);
        }
        if (!touches)
            continue;
        for (int c = 0; c < 4; ++c)
        {
            if (blocks[b].index[c] >= particleCount)
                continue;
            ParticleCollisionRecord record{};
            Collider* collider = SweepParticle(motions[c], candidates.data(), count, record);
            if (collider == nullptr)
                continue;
            record.particleIndex = blocks[b].index[c];
            collisions.push_back(record);
            AddParticleForce(settings, motions[c], record, *collider, timeStep[0], forces);
        }
    }
}

void PhysXRaycast::ApplyParticleForces(const dynamic_array<ParticleForceRecord>& forces)
{
    if (forces.empty())
        return;
    // The sync runs once, ahead of the first force, so that pending transform changes can reach
    // the kit before any body is pushed.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AutoSyncTransforms();
    for (const ParticleForceRecord& force : forces)
        if (force.body != nullptr)
            force.body->AddForceAtPosition(force.force, force.position, 0);
}

void PhysXRaycast::TestParticlesAgainstColliders(ParticleTriggerBlock* blocks, int32_t blockCount, Collider* const* colliders,
                                                 int32_t colliderCount)
{
    if (blockCount <= 0 || colliderCount <= 0)
        return;
    Vector3f center, halfExtents;
    BatchBounds(blocks, blockCount, center, halfExtents);
    dynamic_array<ParticleCandidate> candidates(kMemTempAlloc);
    candidates.reserve(static_cast<size_t>(colliderCount));
    for (int32_t i = 0; i < colliderCount; ++i)
    {
        const Collider* collider = colliders[i];
        // No layer or trigger filter applies on this path: the given colliders are tested as they
        // are, less those dropped here or by the bounds test below.
        if (collider == nullptr || collider->GetShape() == nullptr || !collider->GetGameObject().IsActive())
            continue;
        ParticleCandidate candidate;
        candidate.shape = collider->GetShape();
        candidate.actor = candidate.shape->GetActor();
        ComputeShapeBounds(candidate);
        if (BoxesOverlapStrictly(center, halfExtents, candidate.center, candidate.halfExtents))
            candidates.push_back(candidate);
    }
    for (int32_t b = 0; b < blockCount; ++b)
    {
        ParticleMotion motions[4];
        // Holds pointers into candidates, which stay valid because that array is complete by now
        // and no longer grows.
        dynamic_array<const ParticleCandidate*> touched(kMemTempAlloc);
        // A resting particle gets an upward unit direction with its near-zero length, so its sweep
        // amounts to an overlap test at the start position.
        for (int c = 0; c < 4; ++c)
            motions[c] = MotionOf(blocks[b], c, Vector3f(0.0f, 1.0f, 0.0f));
        for (const ParticleCandidate& candidate : candidates)
            for (int c = 0; c < 4; ++c)
                if (BoxesTouch(motions[c].boxCenter, motions[c].boxHalfExtents, candidate.center, candidate.halfExtents))
                {
                    touched.push_back(&candidate);
                    break;
                }
        // A block that touches no candidate is left alone: its result values stay as the caller
        // set them and are not reset to 0.
        if (touched.empty())
            continue;
        for (int c = 0; c < 4; ++c)
        {
            const physkit::Geometry sphere = physkit::Geometry::Sphere(motions[c].radius);
            int32_t result = 0;
            for (const ParticleCandidate* candidate : touched)
            {
                physkit::SweepHit hit;
                if (physkit::GeometryQuery::Sweep(motions[c].direction, motions[c].length, sphere, physkit::Pose(motions[c].start),
                                                  candidate->shape->GetGeometry(), candidate->pose, hit, 0))
                {
                    result = 1;
                    break;
                }
            }
            blocks[b].result[c] = result;
        }
    }
}

bool PhysXRaycast::Raycast(PhysicsSceneHandle scene, const Ray& ray, int32_t layerMask, QueryTriggerInteraction interaction, RaycastHit& hit,
                           float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->GetPhysicsQuery().Raycast(scene, ray, hit, layerMask, interaction, maxDistance);
}

void PhysXRaycast::RaycastAll(PhysicsSceneHandle scene, const Ray& ray, int32_t layerMask, QueryTriggerInteraction interaction,
                              dynamic_array<RaycastHit>& hits, float maxDistance)
{
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    // The hits are appended, so what the caller's array already holds stays in front.
    const dynamic_array<RaycastHit> found = manager->GetPhysicsQuery().RaycastAll(scene, ray, layerMask, interaction, maxDistance);
    hits.insert(hits.end(), found.begin(), found.end());
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit)
{
    // The hit carries an instance ID, so a collider that is no longer loaded gives null. The type
    // check has to precede the cast, as the lookup returns a plain Object. The attached body's
    // game object wins over the collider's own, so colliders sharing a body report the same
    // object.
    Object* object = InstanceIDToObjectIfLoaded(hit.collider);
    if (object == nullptr || !object->IsDerivedFrom<Collider>())
        return nullptr;
    Collider& collider = static_cast<Collider&>(*object);
    Rigidbody* body = collider.GetAttachedRigidbody();
    return body != nullptr ? body->GetGameObjectPtr() : collider.GetGameObjectPtr();
}

PhysicsSceneHandle PhysXRaycast::GetGameObjectPhysicsScene(GameObject& gameObject)
{
    const PhysicsSceneData* scene = GetPhysicsSceneDataForGameObject(gameObject);
    return scene != nullptr ? scene->GetHandle() : kInvalidPhysicsSceneHandle;
}

void CreatePhysicsRaycastInterface()
{
    if (s_RaycastInterface != nullptr)
        return;
    // Built in place in memory taken under the physics label, so teardown is an explicit
    // destructor call and FreeMemory with the same label, not delete.
    void* memory = AllocateMemory(sizeof(PhysXRaycast), alignof(PhysXRaycast), kMemPhysics, kAllocateOptionNone, __FILE__, __LINE__);
    s_RaycastInterface = new (memory) PhysXRaycast();
    Seam<IRaycast>::Install(s_RaycastInterface);
}

void DestroyPhysicsRaycastInterface()
{
    // Uninstalled first, so that the seam does not lead to an object being destroyed. This happens
    // even when no instance was created.
    Seam<IRaycast>::Install(nullptr);
    if (s_RaycastInterface == nullptr)
        return;
    s_RaycastInterface->~PhysXRaycast();
    FreeMemory(s_RaycastInterface, kMemPhysics);
    // Clearing the pointer lets CreatePhysicsRaycastInterface build a new instance later.
    s_RaycastInterface = nullptr;
}
