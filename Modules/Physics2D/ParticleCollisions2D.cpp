/*
 * Finds where moving particles, treated as circles, first touch 2D colliders, and which particle
 * paths meet given colliders. Run boxes the whole batch, lets the world's query hand nearby
 * proxies to ReportProxy, and passes the accepted candidates to SweepGroups, which appends
 * collision and force records. Settings, particle count and candidates are members shared by those
 * steps, so Run prepares them before the query. QueryParticleTriggers2D uses none of that state
 * and tests each path as a thin ray.
 */
#include "Modules/Physics2D/ParticleCollisions2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/r2BlockAllocator.h"
#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Collision.h"
#include "Modules/Physics2D/Solver/r2Contact.h"
#include "Modules/Physics2D/Solver/r2Settings.h"
#include "Modules/Physics2D/Solver/r2Shapes.h"
#include "Modules/Physics2D/Solver/r2World.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/WorldPlaying.h"

static_assert(sizeof(ParticleCandidate2D) == 48, "a particle candidate is 48 bytes");
static_assert(sizeof(ParticleCollisionRecord) == 60, "a particle collision record is 15 values");

namespace
{
constexpr float kBoxMargin = 0.00001f;
constexpr float kMinimumRadius = 0.0001f;
constexpr float kMinimumMove = 0.00001f;
constexpr float kPi = 3.14159265358979f;

float LargestRadius(const ParticleSweepBlock& block)
{
    return std::max(std::max(block.radius[0], block.radius[1]), std::max(block.radius[2], block.radius[3]));
}
} // namespace

FindParticleCollisions::FindParticleCollisions() : m_Candidates(kMemTempAlloc) {}

FindParticleCollisions::~FindParticleCollisions() = default;

// Grows one box around the start and end of every lane by the largest radius found. Paths spanning
// x = 0 to x = 2 with a largest radius of 0.5 give -0.50001 to 2.50001. With no blocks the bounds
// would come out inverted, which Run prevents by returning early.
r2AABB FindParticleCollisions::ComputeParticlesAABB(const ParticleSweepBlock* blocks, int32_t blockCount)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    r2Vec2 lower(kLargest, kLargest), upper(-kLargest, -kLargest);
    float radius = 0.0f;
    for (int32_t b = 0; b < blockCount; ++b)
    {
        const ParticleSweepBlock& block = blocks[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            lower.x = std::min(lower.x, std::min(block.startX[lane], block.endX[lane]));
            lower.y = std::min(lower.y, std::min(block.startY[lane], block.endY[lane]));
            upper.x = std::max(upper.x, std::max(block.startX[lane], block.endX[lane]));
            upper.y = std::max(upper.y, std::max(block.startY[lane], block.endY[lane]));
            radius = std::max(radius, block.radius[lane]);
        }
    }
    const float margin = radius + kBoxMargin;
    r2AABB box;
    box.lowerBound = r2Vec2(lower.x - margin, lower.y - margin);
    box.upperBound = r2Vec2(upper.x + margin, upper.y + margin);
    return box;
}

// Called by the world's query for each proxy found in the particle box. Skipped proxies do not use
// up the budget; the result turns false once maxCollisionShapes candidates are stored, which ends
// the query, so the query's order decides which colliders a full list leaves out.
bool FindParticleCollisions::ReportProxy(r2FixtureProxy* proxy)
{
    r2Fixture* fixture = proxy->fixture;
    const Collider2D* collider = static_cast<const Collider2D*>(fixture->GetUserData());
    // The null tests come before the layer test because that one dereferences the collider and its
    // game object. A collider on layer 3 passes when the mask contains the value 8.
    const bool skipped = (fixture->GetBody()->GetType() == r2_dynamicBody && !m_Settings.collidesWithDynamic) || fixture->IsSensor() ||
                         collider == nullptr || collider->GetGameObjectPtr() == nullptr ||
                         (m_Settings.layerMask & (1 << collider->GetGameObject().GetLayer())) == 0;
    if (!skipped)
    {
        ParticleCandidate2D candidate{};
        candidate.box = proxy->aabb;
        candidate.fixture = fixture;
        candidate.childIndex = proxy->childIndex;
        m_Candidates.push_back(candidate);
    }
    return static_cast<int32_t>(m_Candidates.size()) < m_Settings.maxCollisionShapes;
}

// Appends to collisions and forces without clearing them, and leaves both untouched when there is
// no world, no block or no room for a candidate.
void FindParticleCollisions::Run(const PhysicsScene2D* scene, const float timeStep[4], const ParticleSweepBlock* blocks, int32_t blockCount,
                                 int32_t particleCount, const ParticleCollisionSettings& settings,
                                 dynamic_array<ParticleCollisionRecord, 4>& collisions, dynamic_array<ParticleForceRecord, 8>& forces)
{
    if (scene == nullptr || scene->GetWorld() == nullptr || settings.maxCollisionShapes < 1 || blockCount <= 0)
        return;
    m_Settings = settings;
    m_ParticleCount = particleCount;
    m_Candidates.clear();
    m_Candidates.reserve(static_cast<size_t>(settings.maxCollisionShapes));
    m_ParticlesBox = ComputeParticlesAABB(blocks, blockCount);
    scene->GetWorld()->QueryProxyAABB(this, m_ParticlesBox);
    if (!m_Candidates.empty())
        SweepGroups(timeStep, blocks, blockCount, collisions, forces);
}

// Narrows the work per particle: box overlap, then earliest time of impact, then a contact
// evaluated at that moment for normal and depth. At most one collision is recorded per particle,
// with the collider it reaches first.
void FindParticleCollisions::SweepGroups(const float timeStep[4], const ParticleSweepBlock* blocks, int32_t blockCount,
                                         dynamic_array<ParticleCollisionRecord, 4>& collisions,
                                         dynamic_array<ParticleForceRecord, 8>& forces)
{
    r2BlockAllocator allocator(kMemPhysics2D);
    r2CircleShape circle;
    circle.m_P.SetZero();
    r2FixtureDef def;
    def.shape = &circle;
    r2Fixture particleFixture;
    // One circle fixture without a body stands in for every particle, because r2Contact needs a
    // fixture on both sides. It and the contacts come from this function's own allocator, not the
    // world's.
    particleFixture.Create(&allocator, nullptr, &def);
    r2Shape* particleShape = particleFixture.GetShape();

    const float dt = timeStep[0];
    const float inverseDt = 1.0f / dt;
    // A paused pass (no time step) makes no force: the velocity would be
    // infinite and the direction undefined.
    const bool forcesAllowed = dt > 0.0f && std::isfinite(inverseDt) && m_Settings.colliderForce > 0.0f && IsWorldPlaying();
    const r2SolverSettings& solverSettings = r2GetSolverSettings();

    for (int32_t b = 0; b < blockCount; ++b)
    {
        const ParticleSweepBlock& block = blocks[b];
        // All four boxes use the block's largest radius, so a small particle may get extra
        // candidates; the impact test below settles which ones it really meets.
        const float reach = LargestRadius(block);
        r2AABB swept[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            swept[lane].lowerBound =
                r2Vec2(std::min(block.startX[lane], block.endX[lane]) - reach, std::min(block.startY[lane], block.endY[lane]) - reach);
            swept[lane].upperBound =
                r2Vec2(std::max(block.startX[lane], block.endX[lane]) + reach, std::max(block.startY[lane], block.endY[lane]) + reach);
        }
        bool groupMask[4] = {false, false, false, false};
        for (ParticleCandidate2D& candidate : m_Candidates)
            for (int lane = 0; lane < 4; ++lane)
            {
                candidate.laneMask[lane] = r2TestOverlap(swept[lane], candidate.box) ? -1 : 0;
                groupMask[lane] = groupMask[lane] || candidate.laneMask[lane] != 0;
            }

        for (int lane = 0; lane < 4; ++lane)
        {
            const float radius = block.radius[lane];
            // With 6 particles, lanes with index 6 or 7 are skipped. The negated comparison also
            // rejects a radius that is not a number.
            if (block.index[lane] >= m_ParticleCount || !groupMask[lane] || !(radius > kMinimumRadius))
                continue;
            const r2Vec2 start(block.startX[lane], block.startY[lane]);
            const r2Vec2 end(block.endX[lane], block.endY[lane]);
            // The shape is shared by all lanes, so this radius has to be in place before the proxy
            // and the contact use it.
            particleShape->m_Radius = radius;

            r2TOIInput input;
            input.proxyA.Set(particleShape, 0);
            input.sweepA.localCenter.SetZero();
            // The circle moves from start to end without turning, while the collider side is held
            // at its current pose by equal first and last values. An impact time is thus a
            // fraction of the particle's path.
            input.sweepA.c0 = start;
            input.sweepA.c = end;
            input.sweepA.a0 = input.sweepA.a = 0.0f;
            input.sweepA.alpha0 = 0.0f;
            input.tMax = 1.0f;

            const ParticleCandidate2D* best = nullptr;
            float bestTime = 1.0f;
            for (const ParticleCandidate2D& candidate : m_Candidates)
            {
                if (candidate.laneMask[lane] == 0)
                    continue;
                const r2Body* body = candidate.fixture->GetBody();
                input.proxyB.Set(candidate.fixture->GetShape(), candidate.childIndex);
                input.sweepB.localCenter = body->GetLocalCenter();
                input.sweepB.c0 = input.sweepB.c = body->GetWorldCenter();
                input.sweepB.a0 = input.sweepB.a = body->GetAngle();
                input.sweepB.alpha0 = 0.0f;
                r2TOIOutput output;
                r2TimeOfImpact(&output, &input);
                // A path that starts overlapped counts as a hit too. Since bestTime begins at 1
                // and equality passes, a touch at the very end is kept, and of two candidates hit
                // at the same time the later in the list wins.
                if ((output.state == e_toiOverlapped || output.state == e_toiTouching) && output.t <= bestTime)
                {
                    best = &candidate;
                    bestTime = output.t;
                }
            }
            if (best == nullptr)
                continue;

            const r2Vec2 centre = (1.0f - bestTime) * start + bestTime * end;
            r2Contact* contact = r2Contact::Create(&particleFixture, 0, best->fixture, best->childIndex, &allocator);
            if (contact == nullptr)
                continue;
            const r2Transform particleTransform(centre, r2Rot(0.0f));
            const r2Transform& bodyTransform = best->fixture->GetBody()->GetTransform();
            // Create may swap the two fixtures to suit their shape types, so the transforms are
            // assigned by checking which side the particle ended up on.
            const bool particleFirst = contact->GetFixtureA() == &particleFixture;
            const r2Transform& xfA = particleFirst ? particleTransform : bodyTransform;
            const r2Transform& xfB = particleFirst ? bodyTransform : particleTransform;
            r2Manifold* manifold = contact->GetManifold();
            contact->Evaluate(manifold, xfA, xfB);
            if (manifold->pointCount > 0)
            {
                r2WorldManifold world;
                const float radiusA = contact->GetFixtureA()->GetShape()->m_Radius;
                const float radiusB = contact->GetFixtureB()->GetShape()->m_Radius;
                world.Initialize(manifold, xfA, radiusA, xfB, radiusB);
                // The world normal points from fixture A to fixture B; its sign is changed when
                // the particle is A, so that normal leads from the collider to the particle.
                const r2Vec2 normal = particleFirst ? -world.normal : world.normal;
                const float separation = world.separations[0];
                r2Vec2 corrected = centre;
                if (separation < 1.1920929e-6f)
                {
                    // The push is zero or negative, so subtracting it moves the centre out along
                    // the normal. With a separation of -0.105 and a baumgarte of 0.2 it is -0.02,
                    // unless maxLinearCorrection is smaller; depths up to 0.005 are left
                    // uncorrected.
                    const float push =
                        std::max(std::min((separation + 0.005f) * solverSettings.baumgarte, 0.0f), -solverSettings.maxLinearCorrection);
                    corrected = centre - push * normal;
                }

                const Collider2D* collider = static_cast<const Collider2D*>(best->fixture->GetUserData());
                // A collider whose fixtures sit on the ground body has no rigid body here; its own
                // id then fills bodyOrColliderInstanceID and no force is recorded.
                Rigidbody2D* rigidbody = collider->FindAttachedRigidbody(false);
                const r2Vec2 move = end - start;
                const float moveLength = move.Length();
                const float z = block.startZ[lane];
                ParticleCollisionRecord record;
                record.particleIndex = block.index[lane];
                record.startPosition = Vector3f(start.x, start.y, z);
                record.direction =
                    moveLength > kMinimumMove ? Vector3f(move.x / moveLength, move.y / moveLength, 0.0f) : Vector3f(0.0f, 0.0f, 0.0f);
                record.normal = Vector3f(normal.x, normal.y, 0.0f);
                record.contactPosition = Vector3f(corrected.x, corrected.y, z);
                record.colliderInstanceID = collider->GetInstanceID();
                record.bodyOrColliderInstanceID = rigidbody != nullptr ? rigidbody->GetInstanceID() : collider->GetInstanceID();
                collisions.push_back(record);

                if (forcesAllowed && rigidbody != nullptr && rigidbody->GetBodyType() == r2_dynamicBody)
                {
                    const r2Vec2 velocity = inverseDt * move;
                    const float speed = velocity.Length();
                    const r2Vec2 unit = speed > 0.0f ? (1.0f / speed) * velocity : r2Vec2(0.0f, 0.0f);
                    float magnitude = m_Settings.colliderForce;
                    // A head-on hit keeps the full force, one at 60 degrees to the normal keeps
                    // half, and a particle moving away gives none. Enabled factors multiply: a
                    // colliderForce of 2 at 60 degrees and speed 3 gives 3.
                    if (m_Settings.multiplyByCollisionAngle)
                        magnitude *= std::max(-r2Dot(unit, normal), 0.0f);
                    if (m_Settings.multiplyByParticleSpeed)
                        magnitude *= speed;
                    if (m_Settings.multiplyByParticleSize)
                        magnitude *= kPi * radius * radius;
                    // The force acts at the circle's edge facing the collider, measured from the
                    // centre at impact and not from the corrected position.
                    const r2Vec2 point = centre - radius * normal;
                    ParticleForceRecord force;
                    force.force = Vector3f(unit.x * magnitude, unit.y * magnitude, 0.0f);
                    force.position = Vector3f(point.x, point.y, 0.0f);
                    // The 2D pass's records carry the 2D rigid-body record;
                    // only ApplyParticleForces of this module reads them.
                    force.body = reinterpret_cast<Rigidbody*>(rigidbody);
                    forces.push_back(force);
                }
            }
            // The points are cleared first because destroying a contact that still has points
            // wakes the bodies of both fixtures, and the particle fixture was created with a null
            // body.
            manifold->pointCount = 0;
            r2Contact::Destroy(contact, &allocator);
        }
    }
    particleFixture.Destroy(&allocator);
}

// Marks the lanes whose path starts in or crosses one of the colliders, ignoring particle radius.
// A lane's result is only ever set to 1, so the caller has to clear it beforehand.
void QueryParticleTriggers2D(ParticleTriggerBlock* blocks, int32_t blockCount, Collider2D* const* colliders, int32_t colliderCount)
{
    for (int32_t b = 0; b < blockCount; ++b)
    {
        ParticleTriggerBlock& block = blocks[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            r2RayCastInput input;
            input.p1 = r2Vec2(block.startX[lane], block.startY[lane]);
            input.p2 = r2Vec2(block.endX[lane], block.endY[lane]);
            input.maxFraction = 1.0f;
            for (int32_t c = 0; c < colliderCount; ++c)
            {
                const Collider2D* collider = colliders[c];
                if (collider == nullptr || collider->GetIsTrigger())
                    continue;
                bool inside = false;
                for (const r2Fixture* fixture : collider->GetFixtures())
                {
                    const r2Transform& xf = fixture->GetBody()->GetTransform();
                    r2RayCastOutput output;
                    // The point test is needed because a ray that starts inside a solid shape
                    // reports no hit on it.
                    if (fixture->GetShape()->TestPoint(xf, input.p1) || fixture->GetShape()->RayCast(&output, input, xf, 0))
                    {
                        inside = true;
                        break;
                    }
                }
                if (inside)
                {
                    block.result[lane] = 1;
                    break;
                }
            }
        }
    }
}
