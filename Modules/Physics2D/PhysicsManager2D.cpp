/*
 * Runs the 2D physics worlds and keeps their bodies and the transforms of game objects in step.
 * Two entry functions, set as hooks by Initialize, drive the fixed step and the per-frame
 * interpolation. A step pulls moved transforms into the bodies, steps the world, writes the poses
 * back, drops the change records its own writes left, and then lets listeners, joints and contacts
 * report. That order matters: a discard before a sync would lose moves made by others. Scenes are
 * owned by the manager in a map and reached through integer handles.
 */
#include "Modules/Physics2D/PhysicsManager2D.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/ParticleCollisions2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/r2World.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
// Largest difference at which SyncTransforms still treats a collider's stored shape matrix as
// current.
constexpr float kMatrixTolerance = 0.00001f;
// Compared with the squared length of the scale difference, so 1e-10 stands for a change of
// 0.00001 in length.
constexpr float kScaleToleranceSquared = 1e-10f;
// How far an interpolating body's transform may be from the pose last
// written into it before a move counts as a teleport.
constexpr float kTeleportTolerance = 0.0001f;
// These two iteration counts apply just when no settings object exists; otherwise Simulate takes
// the counts from the settings.
constexpr int32_t kDefaultVelocityIterations = 8;
constexpr int32_t kDefaultPositionIterations = 3;

PhysicsManager2D* s_Manager = nullptr;
bool s_ManagerCreated = false;
// Both hooks are null until Initialize runs, and the system functions at the end do nothing until
// then. Cleanup leaves them set, so the entry functions check for a missing interface or manager
// themselves.
void (*s_FixedUpdateHook)() = nullptr;
void (*s_UpdateHook)() = nullptr;

// Reads the hierarchy's main-thread pointer table, so it must not be called from a job. The
// callers handle a null result before they ask for the game object.
Transform* TransformAt(const TransformAccess& access)
{
    return access.hierarchy->mainThreadOnlyTransformPointers[access.index];
}

// While the world plays this takes a simulation step. Otherwise it just syncs transforms, so
// bodies and colliders follow edited objects without being simulated.
void FixedUpdateEntry()
{
    IPhysics2D* physics = GetPhysics2DInterface();
    if (physics == nullptr)
        return;
    if (GetCachedWorldPlayingFlag())
        physics->FixedUpdate();
    else if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->SyncTransforms();
}

// Interpolation is a matter of play mode alone: when the world is not playing, the transforms are
// left as they were set.
void UpdateEntry()
{
    if (!GetCachedWorldPlayingFlag())
        return;
    if (IPhysics2D* physics = GetPhysics2DInterface())
        physics->DynamicUpdate();
}

void ReleaseScriptingObjects()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->ReleaseCollisionObjects();
}

// The untyped argument must point to a CollisionRecord2D, since the cast has no check. A null
// record or a missing manager gives an empty reference.
ScriptingObjectRef CollisionArgument(void* record)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr || record == nullptr)
        return ScriptingObjectRef();
    return manager->CreateCollision2D(*static_cast<const CollisionRecord2D*>(record));
}

// Turns a system handle into its mask bit: handle 3 gives 8, and a negative handle, meaning not
// registered, gives 0. Callers can therefore combine bits without testing each handle, and a mask
// of 0 means that no system is there. Handles have to stay below 64.
uint64_t SystemBit(int32_t system)
{
    return system >= 0 ? uint64_t(1) << system : 0;
}
} // namespace

PhysicsManager2D::PhysicsManager2D() : m_ColliderTransforms(kMemPhysics2D), m_Scenes(kMemPhysics2D), m_Rigidbodies(kMemPhysics2D) {}

// Deletes the scenes still in the map. Cleanup destroys the default scene alone, so scenes made by
// other CreateScene calls and never destroyed end here.
PhysicsManager2D::~PhysicsManager2D()
{
    for (auto& entry : m_Scenes)
        delete entry.value;
    m_Scenes.ClearDealloc();
    m_ColliderTransforms.ClearDealloc();
}

// Returns the game object of the collider that was hit, which need not be the one holding its
// rigidbody. The hit carries a reference that may resolve to nothing or to another type, and both
// cases count as no hit.
GameObject* PhysicsManager2D::Raycast(GameObject& origin, const Ray& ray, float distance, int32_t layerMask)
{
    RaycastHit2D hit{};
    if (!GetRayIntersection(GetSceneHandle(origin), ray, layerMask, hit, distance))
        return nullptr;
    Object* collider = PPtrBase::Resolve(hit.collider);
    if (collider == nullptr || !collider->IsDerivedFrom<Collider2D>())
        return nullptr;
    return static_cast<Collider2D*>(collider)->GetGameObjectPtr();
}

// The capacity is 1, so hit receives at most one result and the function is true exactly when one
// was written.
bool PhysicsManager2D::GetRayIntersection(int32_t sceneHandle, const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance)
{
    return GetRayIntersectionCapped(GetScene(sceneHandle), ray.origin, ray.direction, layerMask, nullptr, &hit, 1, distance) == 1;
}

// Can run again without a Cleanup between: callbacks are tested before they are registered,
// systems are registered while their handle is negative, and the default scene is created while it
// has none.
void PhysicsManager2D::Initialize()
{
    s_FixedUpdateHook = &FixedUpdateEntry;
    s_UpdateHook = &UpdateEntry;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.afterSceneUnload.IsRegistered(&RecreateEmptyWorlds))
        callbacks.afterSceneUnload.Register(&RecreateEmptyWorlds);
    if (!callbacks.beforeDomainUnload.IsRegistered(&ReleaseScriptingObjects))
        callbacks.beforeDomainUnload.Register(&ReleaseScriptingObjects);
    GetScriptComponentModules().collision2DToManaged = &CollisionArgument;

    // A second run without a clean-up between keeps the systems of the
    // first: registering again would take new bits and leave the old ones
    // registered for good.
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    const auto registerOnce = [&changes](int32_t& handle, const char* name, uint32_t kinds)
    {
        if (handle < 0)
            handle = changes.RegisterSystem(name, kinds);
    };
    // Rigidbodies get one system for each kind of change because the sync treats position,
    // rotation, scale and animation differently and tells them apart by bit.
    registerOnce(m_RigidbodyPositionSystem, "m_RigidbodyTransformChangeSystemHandle_T", kTransformChangePosition);
    registerOnce(m_RigidbodyRotationSystem, "m_RigidbodyTransformChangeSystemHandle_R", kTransformChangeRotation);
    registerOnce(m_RigidbodyScaleSystem, "m_RigidbodyTransformChangeSystemHandle_S", kTransformChangeScale);
    registerOnce(m_RigidbodyAnimatedSystem, "m_RigidbodyTransformChangeSystemHandle_Anim", kTransformChangeByAnimation);
    // Colliders need a single system for all three kinds: the sync compares matrices and scale, so
    // it does not matter which kind of change led there.
    registerOnce(m_ColliderSystem, "m_ColliderTransformChangeSystemHandle_TRS",
                 kTransformChangePosition | kTransformChangeRotation | kTransformChangeScale);
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    if (m_RigidbodyHierarchySystem < 0)
        m_RigidbodyHierarchySystem =
            hierarchy.RegisterSystem("m_RigidbodyTransformChangeParentHierarchy", kHierarchyChangeParent, &OnRigidbodyParentChanged);
    if (m_ColliderHierarchySystem < 0)
        m_ColliderHierarchySystem =
            hierarchy.RegisterSystem("m_ColliderTransformChangeParentHierarchy", kHierarchyChangeParent, &OnColliderParentChanged);

    if (m_DefaultScene < 0)
        m_DefaultScene = CreateScene();
}

// Undoes Initialize: scripting link, change systems, callbacks, then the default scene. The handle
// is set back to -1 so that a later Initialize creates a new scene.
void PhysicsManager2D::Cleanup()
{
    // The converter is cleared just when it is still this one, so a converter installed by someone
    // else survives.
    if (GetScriptComponentModules().collision2DToManaged == &CollisionArgument)
        GetScriptComponentModules().collision2DToManaged = nullptr;
    m_Collision.Release();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    changes.UnregisterSystem(&m_RigidbodyPositionSystem);
    changes.UnregisterSystem(&m_RigidbodyRotationSystem);
    changes.UnregisterSystem(&m_RigidbodyScaleSystem);
    changes.UnregisterSystem(&m_RigidbodyAnimatedSystem);
    changes.UnregisterSystem(&m_ColliderSystem);
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    hierarchy.UnregisterSystem(&m_RigidbodyHierarchySystem);
    hierarchy.UnregisterSystem(&m_ColliderHierarchySystem);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.afterSceneUnload.Unregister(&RecreateEmptyWorlds);
    callbacks.beforeDomainUnload.Unregister(&ReleaseScriptingObjects);
    if (m_DefaultScene >= 0)
        DestroyScene(m_DefaultScene);
    m_DefaultScene = -1;
}

// The handle comes from a counter that is never stepped back here, so a destroyed scene's number
// is not handed out again by this path. The world is created before the scene enters the map, so a
// lookup finds it with its world already set up.
int32_t PhysicsManager2D::CreateScene()
{
    const int32_t handle = static_cast<int32_t>(m_NextSceneHandle++);
    PhysicsScene2D* scene = new PhysicsScene2D(kMemPhysics2D, handle);
    scene->CreateWorld();
    m_Scenes.Insert(handle, scene);
    return handle;
}

// An unknown handle is ignored, which makes a second call with the same handle harmless.
void PhysicsManager2D::DestroyScene(int32_t handle)
{
    auto found = m_Scenes.Find(handle);
    if (found == m_Scenes.end())
        return;
    // The pointer is taken before the erase because the iterator no longer holds afterwards.
    // Erasing first also means that a lookup made while the world is torn down gets null instead
    // of a half-destroyed scene.
    PhysicsScene2D* scene = found->value;
    m_Scenes.Erase(found);
    scene->DestroyWorld();
    delete scene;
}

// Null for an unknown handle; Simulate and the other users of the result rely on that to do
// nothing.
PhysicsScene2D* PhysicsManager2D::GetScene(int32_t handle) const
{
    auto found = m_Scenes.Find(handle);
    return found != m_Scenes.end() ? found->value : nullptr;
}

// Falls back to handle 0 when the object has no transform or its transform belongs to no scene.
int32_t PhysicsManager2D::GetSceneHandle(GameObject& gameObject) const
{
    Transform* transform = gameObject.GetTransformPtr();
    Scene* scene = transform != nullptr ? transform->GetScene() : nullptr;
    return scene != nullptr ? scene->GetPhysics2DSceneHandle() : 0;
}

// With an unknown or empty scene the two output arrays are left untouched, not cleared, so a
// caller sees whatever they held before.
void PhysicsManager2D::QueryParticleCollisions(int32_t scene, const float timeStep[4], const ParticleSweepBlock* blocks, int32_t blockCount,
                                               int32_t particleCount, const ParticleCollisionSettings& settings,
                                               dynamic_array<ParticleCollisionRecord, 4>& collisions,
                                               dynamic_array<ParticleForceRecord, 8>& forces)
{
    const PhysicsScene2D* physicsScene = GetScene(scene);
    if (physicsScene == nullptr || physicsScene->IsEmpty())
        return;
    FindParticleCollisions query;
    query.Run(physicsScene, timeStep, blocks, blockCount, particleCount, settings, collisions, forces);
}

Collider2D* PhysicsManager2D::AsCollider2D(Component& component)
{
    return component.IsDerivedFrom<Collider2D>() ? static_cast<Collider2D*>(&component) : nullptr;
}

void PhysicsManager2D::QueryParticleTriggers(ParticleTriggerBlock* blocks, int32_t blockCount, Collider2D* const* colliders,
                                             int32_t colliderCount)
{
    QueryParticleTriggers2D(blocks, blockCount, colliders, colliderCount);
}

// Adds each force to the body's accumulators, which the next world step uses. Forces are applied
// in two dimensions: the z parts of force and position are dropped.
void PhysicsManager2D::ApplyParticleForces(const dynamic_array<ParticleForceRecord, 8>& forces)
{
    if (forces.empty())
        return;
    // Must come before the loop, since the torque is measured from the body's world centre and a
    // pending transform change could still move it.
    AutoSyncTransforms();
    for (const ParticleForceRecord& force : forces)
    {
        // The 2D pass puts its own rigid-body records in the body slot.
        const Rigidbody2D* rigidbody = reinterpret_cast<const Rigidbody2D*>(force.body);
        r2Body* body = rigidbody != nullptr ? rigidbody->GetBody() : nullptr;
        if (body == nullptr || body->GetType() != r2_dynamicBody)
            continue;
        const r2Vec2 f(force.force.x, force.force.y);
        // One NaN or infinity added to the accumulators would stay in the sum and spread into the
        // body's velocity and pose.
        if (!std::isfinite(f.x) || !std::isfinite(f.y))
            continue;
        if (!body->IsAwake())
            body->SetAwake(true);
        body->m_Force += f;
        // The torque is the cross product of the arm and the force: an arm of (2, 0) and a force
        // of (0, 3) add 2 * 3 - 0 * 0 = 6, a counter-clockwise turn.
        body->m_Torque += r2Cross(r2Vec2(force.position.x, force.position.y) - body->GetWorldCenter(), f);
    }
}

PhysicsScene2D* PhysicsManager2D::GetColliderScene(GameObject* gameObject) const
{
    return gameObject != nullptr ? GetScene(GetSceneHandle(*gameObject)) : nullptr;
}

// Steps just the default scene; other scenes move when Simulate is called for them. A missing
// settings object counts as automatic simulation being on.
void PhysicsManager2D::FixedUpdate()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings != nullptr && !settings->GetAutoSimulation())
        return;
    const TimeManager* time = GetTimeManager();
    Simulate(GetScene(m_DefaultScene), time != nullptr ? time->GetFixedTimestep() : TimeManager::kDefaultFixedTimestep);
}

// Moves interpolating bodies to a pose for the current frame, between fixed steps. The step time
// is tested against the float epsilon because the fraction divides by it; a scene that has not
// been stepped with a positive time is left alone.
void PhysicsManager2D::DynamicUpdate()
{
    PhysicsScene2D* scene = GetScene(m_DefaultScene);
    if (scene == nullptr || scene->IsEmpty() || scene->GetStepTime() < 1.1920929e-7f || scene->GetInterpolationList().empty())
        return;
    // Picks up moves made by others before the interpolated poses overwrite the transforms. The
    // discard below would otherwise drop those moves unseen.
    SyncTransforms();
    const TimeManager* timeManager = GetTimeManager();
    const double now = timeManager != nullptr ? timeManager->GetCurTime() : scene->GetSimulationTime();
    // Unlike the fraction, this is not clamped: it is the time since the last step and may exceed
    // the step time. Each body receives both values.
    const double elapsed = now - scene->GetSimulationTime();
    InterpolatePoses(*scene, InterpolationFraction(now, scene->GetSimulationTime(), scene->GetStepTime()), elapsed);
    WriteInterpolatedPoses(*scene);
    // The writes just made raise change records like any other move. Left in place, the next sync
    // would read them as moves by the user and push them into the bodies.
    DiscardTransformChanges();
}

namespace
{
// One for-each job group over the interpolation list, at most 16 ranges.
struct PoseJobs
{
    // Borrowed from the scene's interpolation list, which must not grow, shrink or be cleared
    // until the jobs have finished.
    Rigidbody2D* const* records;
    JobRange ranges[kMaxJobRanges];
    // The fraction lies between 0 and 1. The job that stores previous poses reads neither this nor
    // the elapsed time, so StorePreviousPoses leaves both unset.
    float t;
    double elapsed;
};

// Fills the ranges for count bodies and returns what SplitJobRanges gives. The job count is capped
// at the size of the ranges array, so a long list gets larger ranges rather than more of them.
int SplitPoseJobs(PoseJobs& jobs, int count)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const int perJob = settings != nullptr ? settings->GetJobOptions().m_InterpolationPosesPerJob : 100;
    return SplitJobRanges(jobs.ranges, count, std::min(CalculateJobCount(count, perJob), kMaxJobRanges));
}

// Each index works on its own range, so two jobs do not touch the same list entry. Empty list
// slots and bodies that are not simulated are passed over.
void StorePreviousPosesJob(void* userData, unsigned index)
{
    const PoseJobs& jobs = *static_cast<const PoseJobs*>(userData);
    const JobRange& range = jobs.ranges[index];
    for (int i = range.start; i < range.start + range.count; ++i)
        if (Rigidbody2D* rigidbody = jobs.records[i]; rigidbody != nullptr && rigidbody->GetSimulated())
            rigidbody->StorePreviousPose();
}

// Computes output poses without touching transforms, which WriteInterpolatedPoses does afterwards
// on the calling thread. A body without a valid previous pose, for instance one just teleported,
// has nothing to interpolate from and is skipped.
void InterpolatePosesJob(void* userData, unsigned index)
{
    const PoseJobs& jobs = *static_cast<const PoseJobs*>(userData);
    const JobRange& range = jobs.ranges[index];
    for (int i = range.start; i < range.start + range.count; ++i)
    {
        Rigidbody2D* rigidbody = jobs.records[i];
        if (rigidbody != nullptr && rigidbody->GetSimulated() && rigidbody->GetInterpolation() != Rigidbody2D::kInterpolateNone &&
            rigidbody->GetPreviousPoseValid() && !rigidbody->IsSleeping())
            rigidbody->InterpolatePose(jobs.t, jobs.elapsed);
    }
}

// The previous-pose jobs run while the world steps; their arguments live
// until the fence is waited for.
PoseJobs s_StoreJobs;
} // namespace

// Schedules the jobs and returns without waiting. The arguments are shared static storage, so a
// second call must not come before the first fence is waited for. For an empty list the fence is
// returned with nothing scheduled on it.
JobFence PhysicsManager2D::StorePreviousPoses(PhysicsScene2D& scene)
{
    JobFence fence;
    const dynamic_array<Rigidbody2D*>& list = scene.GetInterpolationList();
    if (list.empty())
        return fence;
    s_StoreJobs.records = list.data();
    SplitPoseJobs(s_StoreJobs, static_cast<int>(list.size()));
    ScheduleJobForEach(fence, &StorePreviousPosesJob, &s_StoreJobs, s_StoreJobs.ranges, nullptr);
    return fence;
}

// The arguments live on this stack frame, so the function has to wait for the fence before it
// returns.
void PhysicsManager2D::InterpolatePoses(PhysicsScene2D& scene, float t, double elapsed)
{
    const dynamic_array<Rigidbody2D*>& list = scene.GetInterpolationList();
    if (list.empty())
        return;
    PoseJobs jobs;
    jobs.records = list.data();
    jobs.t = t;
    jobs.elapsed = elapsed;
    SplitPoseJobs(jobs, static_cast<int>(list.size()));
    JobFence fence;
    ScheduleJobForEach(fence, &InterpolatePosesJob, &jobs, jobs.ranges, nullptr);
    SyncFence(fence);
}

// Tests the same conditions as InterpolatePosesJob, and the two must be changed together: a body
// that passes here but not there would have an old output pose written into its transform.
void PhysicsManager2D::WriteInterpolatedPoses(PhysicsScene2D& scene)
{
    for (Rigidbody2D* rigidbody : scene.GetInterpolationList())
        if (rigidbody != nullptr && rigidbody->GetPreviousPoseValid() && rigidbody->GetInterpolation() != Rigidbody2D::kInterpolateNone &&
            !rigidbody->IsSleeping() && rigidbody->GetSimulated())
            rigidbody->GetGameObject().GetTransform().SetPositionAndRotation(rigidbody->GetOutputPosition(),
                                                                             rigidbody->GetOutputRotation());
}

// Gives how far the present lies between the last step and the next. With the last step at 2.0 and
// a step of 0.02, a time of 2.015 gives 0.75, and 2.03 gives 1.5, which is clamped to 1.
float PhysicsManager2D::InterpolationFraction(double now, double lastSimulationTime, float stepTime)
{
    // Written as a negation so that a NaN step time also ends here, as well as zero and negative
    // ones.
    if (!(stepTime > 0.0f))
        return 0.0f;
    const double t = (now - lastSimulationTime) / stepTime;
    return static_cast<float>(t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t));
}

// Runs one step of a scene. A null or empty scene counts as success; false means that the call was
// refused, for a negative time or because the scene is already being simulated. A time of zero is
// accepted.
bool PhysicsManager2D::Simulate(PhysicsScene2D* scene, float time)
{
    if (scene == nullptr || scene->IsEmpty())
        return true;
    if (time < 0.0f)
    {
        WarningString(
            "2D Physics Simulate(...) was called with a negative time.  This is not supported therefore the simulation was not run.");
        return false;
    }
    if (scene->IsSimulating())
    {
        WarningString("2D Physics Simulate(...) was called from a physics callback.  This is not supported as it can cause many side "
                      "effects therefore the simulation was not run.");
        return false;
    }
    // Stays set until the contacts have sent their messages, so a script that calls Simulate on
    // this scene from a callback meets the check above instead of stepping a world in use.
    scene->SetSimulating(true);
    SyncTransforms();
    const TimeManager* timeManager = GetTimeManager();
    // DynamicUpdate measures its interpolation from this time and the step time set next, so both
    // belong to the step about to run.
    scene->SetSimulationTime(timeManager != nullptr ? timeManager->GetFixedTime() : 0.0);
    scene->SetStepTime(time);
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Runs beside the world step. That works because the jobs deal with the poses kept on the
    // rigidbodies, which WriteBackPoses changes later.
    JobFence previousPoses = StorePreviousPoses(*scene);
    scene->StepWorld(settings != nullptr ? settings->GetVelocityIterations() : kDefaultVelocityIterations,
                     settings != nullptr ? settings->GetPositionIterations() : kDefaultPositionIterations, time);
    // Has to come before the write-back, which sets new current poses and may free and rebuild the
    // very list the jobs are reading.
    SyncFence(previousPoses);
    WriteBackPoses(*scene);
    DiscardTransformChanges();
    scene->StepListeners(time);
    scene->CheckJointBreaks(time);
    // Comes after the write-back, so scripts see the transforms of the finished step. A null
    // collider updates the whole store; when the world is not playing the records still advance
    // but no messages are sent.
    if (PhysicsContacts2D* contacts = scene->GetContacts())
        contacts->Update(nullptr, IsWorldPlaying());
    scene->SetSimulating(false);
    return true;
}

// Sets the turn about the z axis to the given angle and keeps the tilt of a rotation that is not
// purely 2D. It multiplies from the left by a z rotation that makes up the difference to the
// present angle. For the identity and an angle of pi/2, the twist is 0, half is pi/4, and the
// result is about (0, 0, 0.7071, 0.7071).
Quaternionf PhysicsManager2D::ReplaceTwistAngle(const Quaternionf& rotation, float angle)
{
    // A quaternion and its negative are the same rotation. Choosing the one with w not negative
    // keeps the twist between -pi and pi; (0, 0, 0, -1) would otherwise read as a full turn
    // instead of none.
    const Quaternionf q = rotation.w < 0.0f ? Quaternionf(-rotation.x, -rotation.y, -rotation.z, -rotation.w) : rotation;
    const float twist = 2.0f * std::atan2(q.z, q.w);
    const float half = 0.5f * (angle - twist);
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * q;
}

namespace
{
// Must measure the angle as ReplaceTwistAngle does, since one reads what the other writes. With z
// at 0.7071 and w at -0.7071 the sign flips both and the result is -pi/2, not 3 * pi/2.
float TwistAngleOf(const Quaternionf& q)
{
    const float s = q.w < 0.0f ? -1.0f : 1.0f;
    return 2.0f * std::atan2(s * q.z, s * q.w);
}
} // namespace

// Carries the stepped poses from the bodies to the transforms and rebuilds the interpolation list
// when the body order has changed. Buckets are taken from depth 0 upward because moving a
// transform carries its children along: a child body's own pose has to be written after its
// parent's.
void PhysicsManager2D::WriteBackPoses(PhysicsScene2D& scene)
{
    const bool rebuild = scene.IsOrderChanged();
    dynamic_array<Rigidbody2D*>& list = scene.GetInterpolationList();
    if (rebuild)
    {
        list.clear_dealloc();
        const int32_t bodies = scene.GetWorld() != nullptr ? scene.GetWorld()->GetBodyCount() - 1 : 0;
        // This just reserves space. The list still grows as needed and usually ends up shorter, as
        // bodies that do not interpolate are left out.
        if (bodies > 0)
            list.reserve(static_cast<size_t>(bodies));
    }
    for (int depth = 0; depth < PhysicsScene2D::kDepthBucketCount; ++depth)
    {
        for (Rigidbody2D* rigidbody : scene.GetDepthBucket(depth))
        {
            if (rebuild && rigidbody->GetInterpolation() != Rigidbody2D::kInterpolateNone)
            {
                // Taken before the push, so the index is the slot the body is about to fill: 0 for
                // the first one.
                rigidbody->SetInterpolationIndex(static_cast<int32_t>(list.size()));
                list.push_back(rigidbody);
            }
            // Whatever is written back, velocities set since the last step
            // reach the body now.
            struct ApplyPending
            {
                Rigidbody2D& rigidbody;
                // A destructor is used so that this happens on each way out of the iteration, the
                // continues included, and after the pose has been handled.
                ~ApplyPending()
                {
                    rigidbody.ApplyPendingLinearVelocity();
                    rigidbody.ApplyPendingAngularVelocity();
                }
            } applyPending{*rigidbody};
            r2Body* body = rigidbody->GetBody();
            if (!rigidbody->GetSimulated() || body == nullptr)
                continue;
            const Rigidbody2D* parent = rigidbody->GetParentRigidbody();
            // A sleeping body without a parent has not moved, so its transform is left alone. A
            // body with a parent is visited even when asleep, because the parent's transform may
            // have dragged its own along; the same goes for a static body below depth 0.
            const bool visited = parent != nullptr || (depth > 0 && body->GetType() == r2_staticBody) || !rigidbody->IsSleeping();
            if (!visited)
                continue;
            Transform& transform = rigidbody->GetGameObject().GetTransform();
            // Here the flow is reversed: a kinematic body under an awake parent follows it. The
            // parent's transform has already been written, so the child's transform holds the new
            // pose and the body is moved to it.
            if (body->GetType() == r2_kinematicBody && parent != nullptr && !parent->IsSleeping())
            {
                const Vector3f position = transform.GetPosition();
                const Quaternionf rotation = transform.GetRotation();
                body->SetTransform(r2Vec2(position.x, position.y), TwistAngleOf(rotation));
                body->SetAwake(true);
                rigidbody->SetOutputPose(position, rotation);
                rigidbody->SetCurrentPose(position, rotation);
                continue;
            }
            const r2Vec2& p = body->GetPosition();
            // A pose with NaN or infinity must not reach the transform. After the reset, the
            // position and angle are read from the body again below.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(body->GetAngle()))
                rigidbody->ResetInvalidPose();
            // Starts from the transform's own position so that z, which the solver does not know,
            // is kept; the rotation keeps its tilt in the same way.
            Vector3f position = transform.GetPosition();
            position.x = body->GetPosition().x;
            position.y = body->GetPosition().y;
            const Quaternionf rotation = ReplaceTwistAngle(transform.GetRotation(), body->GetAngle());
            transform.SetPositionAndRotation(position, rotation);
            // Right after a step the output and current poses are equal. Interpolation later moves
            // the output pose, and the sync compares transforms with it.
            rigidbody->SetOutputPose(position, rotation);
            rigidbody->SetCurrentPose(position, rotation);
        }
    }
    // Without this the list would be freed and rebuilt on each step.
    scene.SetOrderChanged(false);
}

// Switches a transform's rigidbody change tracking on or off. With interest off, or without a
// listener, the position system is handled like the other three.
void PhysicsManager2D::SetRigidbodyTransformInterest(GameObject& gameObject, bool interested, Rigidbody2D* listener)
{
    Transform* transform = gameObject.GetTransformPtr();
    if (transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    // The body is the listener of the position system, which the sync reads
    // for all four.
    for (int32_t system : {m_RigidbodyPositionSystem, m_RigidbodyRotationSystem, m_RigidbodyScaleSystem, m_RigidbodyAnimatedSystem})
    {
        if (system < 0)
            continue;
        if (interested && listener != nullptr && system == m_RigidbodyPositionSystem)
            changes.SetSystemListener(access, system, static_cast<void*>(listener));
        else
            changes.SetSystemInterested(access, system, interested);
    }
    if (m_RigidbodyHierarchySystem >= 0)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(access, m_RigidbodyHierarchySystem, interested);
}

// Pushes transform changes made outside the simulation into the bodies. Several changes to one
// transform arrive as a single entry whose bits tell which systems saw them.
void PhysicsManager2D::SyncRigidbodyTransforms()
{
    const uint64_t positionBit = SystemBit(m_RigidbodyPositionSystem), rotationBit = SystemBit(m_RigidbodyRotationSystem);
    const uint64_t scaleBit = SystemBit(m_RigidbodyScaleSystem), animatedBit = SystemBit(m_RigidbodyAnimatedSystem);
    const uint64_t mask = positionBit | rotationBit | scaleBit | animatedBit;
    if (mask == 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<void*> listeners(kMemTempAlloc);
    dynamic_array<uint64_t> bits(kMemTempAlloc);
    GetTransformChangeDispatch().GetChangedListeners(mask, m_RigidbodyPositionSystem, changed, listeners, &bits);
    for (size_t i = 0; i < changed.size(); ++i)
    {
        Transform* transform = TransformAt(changed[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        // The body comes with its transform; one without a listener
        // (interest set by other means) is looked up.
        Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(listeners[i]);
        if (rigidbody == nullptr && gameObject != nullptr)
            rigidbody = FindRigidbody2D(*gameObject);
        r2Body* body = rigidbody != nullptr ? rigidbody->GetBody() : nullptr;
        if (body == nullptr)
            continue;
        const bool positionChanged = (bits[i] & positionBit) != 0, rotationChanged = (bits[i] & rotationBit) != 0;
        // The animation bit is ignored for static bodies, which then go through the full teleport
        // path below.
        const bool animated = (bits[i] & animatedBit) != 0 && body->GetType() != r2_staticBody;
        bool teleported = false;
        if (positionChanged || rotationChanged)
        {
            const Vector3f position = transform->GetPosition();
            const Quaternionf rotation = transform->GetRotation();
            bool moved = positionChanged;
            // For an interpolating body the transform may just hold the pose last written to it.
            // With 1.0 written, an x of 1.00005 is within the tolerance and no move, while 1.001
            // is one. Rotation has no such test: a rotation change always sets the body.
            if (positionChanged && rigidbody->GetPreviousPoseValid() && rigidbody->GetInterpolation() == Rigidbody2D::kInterpolate)
            {
                const Vector3f& written = rigidbody->GetOutputPosition();
                moved = std::fabs(position.x - written.x) > kTeleportTolerance || std::fabs(position.y - written.y) > kTeleportTolerance;
            }
            // Has to follow the comparison above, since written refers to the very output position
            // that this call replaces.
            rigidbody->SetOutputPose(position, rotation);
            // Starts from the body's own pose and replaces just the part that changed. Turning an
            // interpolating object without moving it therefore leaves the body at its simulated
            // position, not at the interpolated one that is on show.
            r2Vec2 target = body->GetPosition();
            float angle = body->GetAngle();
            if (positionChanged)
                target = r2Vec2(position.x, position.y);
            if (rotationChanged)
                angle = TwistAngleOf(rotation);
            if (rotationChanged || moved)
            {
                body->SetTransform(target, angle);
                rigidbody->RefreshAttachedColliders();
                rigidbody->UpdateConstraints(false);
                teleported = true;
            }
        }
        // An animated move teleports the body and is otherwise left alone:
        // its previous pose, pending velocities and joints stay.
        if (animated)
            continue;
        if (teleported)
        {
            // Makes the current pose the new one before storing it as the previous pose, then
            // marks the previous pose invalid. Interpolation so does not sweep the object from the
            // old place to the new one.
            rigidbody->SetCurrentPose(rigidbody->GetOutputPosition(), rigidbody->GetOutputRotation());
            rigidbody->StorePreviousPose();
            rigidbody->SetPreviousPoseValid(false);
        }
        if (positionChanged)
            rigidbody->ApplyPendingLinearVelocity();
        if (rotationChanged)
            rigidbody->ApplyPendingAngularVelocity();
        // A change of scale alone skips the teleport but still rebuilds the joints.
        if ((bits[i] & (positionBit | rotationBit | scaleBit)) != 0)
            rigidbody->RecreateJoints();
    }
}

// Rigidbodies go first because the colliders are then compared with bodies that already have their
// new poses. The collider part rebuilds shapes and is skipped while its system is not registered.
void PhysicsManager2D::SyncTransforms()
{
    SyncRigidbodyTransforms();
    if (m_ColliderSystem < 0)
        return;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<void*> listeners(kMemTempAlloc);
    GetTransformChangeDispatch().GetChangedListeners(SystemBit(m_ColliderSystem), m_ColliderSystem, changed, listeners);
    for (size_t c = 0; c < changed.size(); ++c)
    {
        // The game object, which may hold several colliders, is the listener.
        Transform* transform = TransformAt(changed[c]);
        GameObject* gameObject = static_cast<GameObject*>(listeners[c]);
        // The listener is the pointer that RegisterColliderTransform stored; the transform's own
        // game object is the fallback when there is none.
        if (gameObject == nullptr)
            gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component& component = gameObject->GetComponentAtIndex(i);
            if (!component.IsDerivedFrom<Collider2D>() || !component.GetEnabled())
                continue;
            Collider2D& collider = static_cast<Collider2D&>(component);
            Matrix4x4f shapeMatrix;
            r2Body* body = collider.FindBodyAndShapeMatrix(nullptr, shapeMatrix);
            if (body == nullptr)
                continue;
            const Rigidbody2D* rigidbody = static_cast<const Rigidbody2D*>(body->GetUserData());
            // A body without a rigidbody as its user data counts as having a scale of one.
            const Vector3f scale =
                rigidbody != nullptr ? rigidbody->GetGameObject().GetTransformPtr()->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
            const Vector3f delta = scale - collider.GetBodyScale();
            const float scaleChange = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
            // Rebuilding shapes is costly, so it happens just when the body's scale or the shape
            // matrix really differs. A scale going from (1, 1, 1) to (1, 2, 1) gives a squared
            // difference of 1 and rebuilds; a change that leaves both alike costs no more than the
            // comparison.
            if (scaleChange > kScaleToleranceSquared ||
                !Matrix4x4f::ApproximatelyEqual(shapeMatrix, collider.GetShapeMatrix(), kMatrixTolerance))
                collider.RecreateShapes(nullptr);
        }
    }
}

void PhysicsManager2D::AutoSyncTransforms()
{
    if (GetAutoSyncTransforms())
        SyncTransforms();
}

void PhysicsManager2D::SetAutoSyncTransforms(bool value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetAutoSyncTransforms(value);
}

// A missing settings object means no automatic sync, whereas automatic simulation counts as on in
// that case.
bool PhysicsManager2D::GetAutoSyncTransforms() const
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->GetAutoSyncTransforms();
}

// The results of HasChanges are dropped on purpose: the calls are made for their effect on the
// pending changes. Call this only after a sync and one's own transform writes, because changes by
// others made since that sync are dropped as well.
void PhysicsManager2D::DiscardTransformChanges()
{
    const uint64_t mask = SystemBit(m_RigidbodyPositionSystem) | SystemBit(m_RigidbodyRotationSystem) | SystemBit(m_RigidbodyScaleSystem) |
                          SystemBit(m_RigidbodyAnimatedSystem);
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    if (mask != 0)
        changes.HasChanges(mask);
    if (m_ColliderSystem >= 0)
        changes.HasChanges(SystemBit(m_ColliderSystem));
}

// Counts the colliders per game object, since they share one transform. With three colliders the
// count goes to 3 but the interest is set once, by the first. Each call needs a matching
// UnregisterColliderTransform.
void PhysicsManager2D::RegisterColliderTransform(Collider2D& collider)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    const InstanceID key = gameObject != nullptr ? gameObject->GetInstanceID() : kInstanceIDNone;
    auto found = m_ColliderTransforms.Find(key);
    if (found != m_ColliderTransforms.end())
    {
        ++found->value;
        return;
    }
    m_ColliderTransforms.Insert(key, 1);
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    // SyncTransforms casts this pointer back to a GameObject, so no other type may be stored as
    // the listener of this system.
    if (m_ColliderSystem >= 0)
        GetTransformChangeDispatch().SetSystemListener(access, m_ColliderSystem, static_cast<void*>(gameObject));
    if (m_ColliderHierarchySystem >= 0)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(access, m_ColliderHierarchySystem, true);
}

// Interest goes away with the last collider: a count of 2 drops to 1 and returns, the next call
// reaches 0 and clears it. The collider must still belong to the game object it was registered
// with, as the key is that object's id.
void PhysicsManager2D::UnregisterColliderTransform(Collider2D& collider)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    const InstanceID key = gameObject != nullptr ? gameObject->GetInstanceID() : kInstanceIDNone;
    auto found = m_ColliderTransforms.Find(key);
    if (found == m_ColliderTransforms.end())
        return;
    if (--found->value > 0)
        return;
    m_ColliderTransforms.Erase(found);
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (m_ColliderSystem >= 0)
        GetTransformChangeDispatch().SetSystemInterested(access, m_ColliderSystem, false);
    if (m_ColliderHierarchySystem >= 0)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(access, m_ColliderHierarchySystem, false);
}

// Sets the gravity of each existing world. Sleeping bodies would not notice a new gravity, so
// those it acts on are woken; zero gravity wakes none, and neither does it wake bodies whose
// gravity scale is zero.
void PhysicsManager2D::SetGravity(const Vector2f& gravity)
{
    const bool wakes = gravity.x != 0.0f || gravity.y != 0.0f;
    for (auto& entry : m_Scenes)
    {
        r2World* world = entry.value->GetWorld();
        if (world == nullptr)
            continue;
        world->m_Gravity = r2Vec2(gravity.x, gravity.y);
        if (!wakes)
            continue;
        for (r2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
            if (body->GetType() == r2_dynamicBody && body->m_GravityScale != 0.0f)
                body->SetAwake(true);
    }
}

// Applies just outside play mode and while automatic simulation is on, which a missing settings
// object counts as. A locked world is in the middle of a step and still using its contacts, so it
// is left alone.
void PhysicsManager2D::ResetSceneContacts(int32_t handle)
{
    if (IsWorldPlaying())
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if (settings != nullptr && !settings->GetAutoSimulation())
        return;
    PhysicsScene2D* scene = GetScene(handle);
    if (scene != nullptr && scene->GetWorld() != nullptr && !scene->GetWorld()->IsLocked())
        scene->GetWorld()->GetContactManager().DestroyAllContacts();
}

// Messages go to the rigidbody's game object when the collider is attached to one, otherwise to
// the collider's own. An id that is not loaded or is not a collider gives null; nothing is loaded
// for it.
GameObject* PhysicsManager2D::GetColliderEventTarget(InstanceID colliderID) const
{
    Object* object = InstanceIDToObjectIfLoaded(colliderID);
    if (object == nullptr || !object->IsDerivedFrom<Collider2D>())
        return nullptr;
    Collider2D& collider = static_cast<Collider2D&>(*object);
    if (Rigidbody2D* rigidbody = collider.FindAttachedRigidbody(false))
        return &rigidbody->GetGameObject();
    return collider.GetGameObjectPtr();
}

ScriptingObjectRef PhysicsManager2D::CreateCollision2D(const CollisionRecord2D& record)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return m_Collision.Create(record, settings != nullptr && settings->GetReuseCollisionCallbacks());
}

// Translates a record into the view of the collider now being told about it. That one becomes the
// points' own collider and the other side becomes otherCollider. If the current collider is not
// the second one, the first one's view is used.
void PhysicsManager2D::FillContactPoints(const CollisionRecord2D& record, dynamic_array<ContactPoint2D>& out, Vector2f& relativeVelocity)
{
    const bool ownIsSecond = record.currentCollider == record.secondCollider;
    auto idOf = [](const Object* object) { return object != nullptr ? object->GetInstanceID() : kInstanceIDNone; };
    auto rigidbodyID = [](const Rigidbody2D* rigidbody) { return rigidbody != nullptr ? rigidbody->GetInstanceID() : kInstanceIDNone; };
    const InstanceID other = idOf(ownIsSecond ? record.firstCollider : record.secondCollider);
    const InstanceID own = idOf(ownIsSecond ? record.secondCollider : record.firstCollider);
    const InstanceID otherBody = rigidbodyID(ownIsSecond ? record.firstRigidbody : record.secondRigidbody);
    const InstanceID ownBody = rigidbodyID(ownIsSecond ? record.secondRigidbody : record.firstRigidbody);
    // Entries point from the second collider toward the first: the first
    // collider's view of them as they stand.
    const float sign = ownIsSecond ? -1.0f : 1.0f;
    // Stays zero for a record without entries; otherwise the first point of the first entry stands
    // for the whole collision.
    relativeVelocity = Vector2f(0.0f, 0.0f);
    if (record.entryCount > 0)
    {
        const r2Vec2& v = record.entries[0].relativeVelocities[0];
        relativeVelocity = Vector2f(v.x * sign, v.y * sign);
    }
    out.clear();
    for (int32_t e = 0; e < record.entryCount; ++e)
    {
        const CollisionRecordEntry2D& entry = record.entries[e];
        // The second test keeps the index inside the entry's two-element arrays, whatever the
        // point count says.
        for (int32_t i = 0; i < entry.pointCount && i < 2; ++i)
        {
            ContactPoint2D point;
            point.point = Vector2f(entry.points[i].x, entry.points[i].y);
            point.normal = Vector2f(entry.normal.x * sign, entry.normal.y * sign);
            point.relativeVelocity = Vector2f(entry.relativeVelocities[i].x * sign, entry.relativeVelocities[i].y * sign);
            point.separation = entry.separations[i];
            point.normalImpulse = entry.normalImpulses[i];
            point.tangentImpulse = entry.tangentImpulses[i];
            point.otherCollider = other;
            point.collider = own;
            point.otherRigidbody = otherBody;
            point.rigidbody = ownBody;
            // Taken from the whole record, so all points of one collision carry the same value and
            // an entry's own flag is not consulted.
            point.enabled = record.enabled;
            out.push_back(point);
        }
    }
}

// Gives each empty scene a new world after a scene unload. The scene object and its handle stay
// the same but its world pointer does not, so code should ask the scene for the world rather than
// keep it.
void PhysicsManager2D::RecreateEmptyWorlds()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return;
    for (auto& entry : manager->m_Scenes)
        if (entry.value->IsEmpty())
        {
            entry.value->DestroyWorld();
            entry.value->CreateWorld();
        }
}

// Called with the transforms whose parent changed. Colliders that are disabled or not added are
// passed over.
void PhysicsManager2D::OnColliderParentChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = TransformAt(transforms[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        for (size_t c = 0; c < gameObject->GetComponentCount(); ++c)
        {
            Component& component = gameObject->GetComponentAtIndex(c);
            if (!component.IsDerivedFrom<Collider2D>() || !component.GetEnabled())
                continue;
            Collider2D& collider = static_cast<Collider2D&>(component);
            if (!collider.IsAddedToManager())
                continue;
            collider.ReattachAfterParentChange();
            // One reattachment per game object: the search ends at the first collider that
            // qualifies.
            break;
        }
    }
}

void PhysicsManager2D::OnRigidbodyParentChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = TransformAt(transforms[i]);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        if (Rigidbody2D* rigidbody = FindRigidbody2D(*gameObject))
        {
            // The parent has to be found before the depth bucket is updated, as the bucket order
            // puts parents ahead of their children. The previous pose is then marked invalid so
            // that interpolation does not start from a pose taken under the old parent.
            rigidbody->FindParentRigidbody();
            rigidbody->UpdateDepthBucket();
            rigidbody->SetPreviousPoseValid(false);
        }
    }
}

PhysicsManager2D* GetPhysicsManager2D()
{
    return s_Manager;
}

// Creates the manager and installs it as the physics interface, but does not call Initialize;
// until that has run, the hooks and the default scene are not set up. A repeated call does
// nothing.
void CreatePhysicsManager2D()
{
    if (s_ManagerCreated)
        return;
    s_ManagerCreated = true;
    s_Manager = new PhysicsManager2D();
    Seam<IPhysics2D>::Install(s_Manager);
}

void DestroyPhysicsManager2D()
{
    if (!s_ManagerCreated)
        return;
    s_ManagerCreated = false;
    // The interface is withdrawn before the delete, so nobody can obtain a manager through it that
    // is being destroyed.
    Seam<IPhysics2D>::Install(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
}

// Does nothing until Initialize has set the hook, so it can be called from the first frame on.
void Physics2DFixedUpdateSystem()
{
    if (s_FixedUpdateHook != nullptr)
        s_FixedUpdateHook();
}

void Physics2DUpdateSystem()
{
    if (s_UpdateHook != nullptr)
        s_UpdateHook();
}
