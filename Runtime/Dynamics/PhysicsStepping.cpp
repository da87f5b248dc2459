/*
 * Moves poses both ways between transforms and the physics kit around each simulation step.
 * Simulate pushes changed transforms into the kit, has a job save the poses before the step, steps
 * the scene, writes the results back and delivers the reports. Between steps,
 * InterpolateTransforms shows in-between poses on the transforms, and
 * ResetInterpolatedTransformPositions puts the actors' own poses back when a fixed step is due.
 * Each path sends pending transform changes to the kit before it overwrites transforms, and clears
 * the change records afterwards so that its own writes are not read back as moves.
 */
#include <algorithm>
#include <cmath>
#include <thread>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsMessages.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

// Stepping the physics scenes and keeping the kit and the transforms in
// agreement.

namespace
{
constexpr int kMinimumInterpolationNodesPerJob = 256;
// Up to 124 nodes are sorted in a stack array; the 125th sends them all to a temporary heap array.
constexpr int kInterpolationNodesOnStack = 124;
constexpr float kExtrapolationRotationEpsilon = 0.00001f;

// A negative handle gives an empty mask, so that system adds nothing to a query and every test
// against it fails. Handle 3 gives 8. Handles must stay below 64.
uint64_t SystemBit(int32_t system)
{
    return system >= 0 ? uint64_t(1) << system : 0;
}

// The previous-pose job's data: the ranges and the list, one temporary
// allocation freed by the combine step.
struct PreviousPoseJobData
{
    JobRange ranges[kMaxJobRanges];
    // Borrowed from the scene. The list must not gain or lose nodes until the job's fence is
    // synced, because the ranges were cut from its length.
    List<RigidbodyInterpolationInfo>* list;
};

// Handles one range. The list has no random access, so each call walks to its start first: a range
// starting at 256 steps over 256 nodes before its work begins.
void StorePreviousPosesJob(void* userData, unsigned index)
{
    PreviousPoseJobData& data = *static_cast<PreviousPoseJobData*>(userData);
    const JobRange& range = data.ranges[index];
    auto it = data.list->begin();
    for (int i = 0; i < range.start; ++i)
        ++it;
    for (int i = 0; i < range.count; ++i, ++it)
    {
        RigidbodyInterpolationInfo& node = *it;
        // Cleared for every node, even those passed over below, so a skip mark holds back
        // InterpolateNode only until the next step that runs this job.
        node.skip = false;
        // Only mode 1 blends from the previous pose; mode 2 extrapolates from the current one and
        // needs nothing saved.
        if (node.body->GetInterpolation() != 1 || node.body->GetActor() == nullptr)
            continue;
        const physkit::Pose pose = node.body->GetActor()->GetGlobalPose();
        node.previousPosition = pose.p;
        node.previousRotation = pose.q;
    }
}

void FreePreviousPoseJobData(void* userData)
{
    // Only the memory is released and no destructor runs, so PreviousPoseJobData must not gain
    // members that need one. The label has to match the one used for the allocation.
    FreeMemory(userData, kMemTempJobAlloc);
}

void SchedulePreviousPoseJob(PhysicsSceneData& scene, JobFence& fence)
{
    void* memory = AllocateMemory(sizeof(PreviousPoseJobData), alignof(PreviousPoseJobData), kMemTempJobAlloc, kAllocateOptionNone,
                                  __FILE__, __LINE__);
    PreviousPoseJobData* data = new (memory) PreviousPoseJobData();
    data->list = &scene.m_InterpolatedBodies;
    SplitIntoJobRanges(data->ranges, static_cast<int>(scene.m_InterpolatedBodies.size_slow()), kMinimumInterpolationNodesPerJob);
    ScheduleJobForEach(fence, &StorePreviousPosesJob, data, data->ranges, &FreePreviousPoseJobData);
}

void WaitForCompletion(const CompletionTask& task)
{
    // The waiting thread runs queued jobs itself, which may include the work it waits for, and
    // yields only when there is none to take.
    while (!task.IsDone())
    {
        if (!ExecuteOnePendingJob())
            std::this_thread::yield();
    }
}

// The actor must not be null; WriteBackBody tests that first. A sleeping body under an awake
// parent still needs its pose written, because moving the parent's transform drags the child's
// along. A parent without an actor counts as asleep.
bool BodySleepsWithItsParent(const Rigidbody& body)
{
    if (!body.GetActor()->IsSleeping())
        return false;
    const Rigidbody* parent = body.GetParentBody();
    return parent == nullptr || parent->GetActor() == nullptr || parent->GetActor()->IsSleeping();
}

void WriteBackBody(Rigidbody& body)
{
    physkit::RigidDynamic* actor = body.GetActor();
    Transform* transform = body.GetTransformPtr();
    if (actor == nullptr || transform == nullptr || BodySleepsWithItsParent(body))
        return;
    // Here the pose goes the other way: the body takes it from the transform, and the actor's pose
    // is not written over it.
    if (body.GetIsKinematic() && body.IsKinematicTargetPending())
    {
        body.TransformChanged(true);
        return;
    }
    // Has to come before the pose is read, so that the transform receives whatever the constraints
    // leave in the actor.
    if (body.GetConstraints() != 0)
        body.ApplyConstraints();
    const physkit::Pose pose = actor->GetGlobalPose();
    transform->SetPositionAndRotation(pose.p, pose.q);
    GameObject* gameObject = body.GetGameObjectPtr();
    if (gameObject != nullptr && (gameObject->GetSupportedMessages() & MessageMaskOf(kOnDidVelocityChange)) != 0)
    {
        // The message carries a pointer to this local, so a receiver must copy the value and not
        // keep the pointer.
        Vector3f velocity = actor->GetLinearVelocity();
        MessageData data = MessageData::Pointer(TypeOf<Vector3f>(), &velocity);
        gameObject->SendMessage(kOnDidVelocityChange, data);
    }
}

void WriteBackScene(PhysicsSceneData& scene)
{
    for (auto& bucket : scene.m_DepthBuckets)
    {
        // WriteBackBody can send messages, and a receiver may take bodies out of the bucket during
        // the walk.
        SafeIterator<ListNode<Rigidbody>> it(bucket);
        while (it.Next())
            WriteBackBody(*it->GetData());
    }
}

template <class T> void ForEachComponentOf(GameObject& gameObject, void (*visit)(T&, void*), void* userData)
{
    // The count is read again on each pass, so the index stays in range if a visit removes
    // components.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (component.IsDerivedFrom<T>())
            visit(static_cast<T&>(component), userData);
    }
}

Transform* TransformAt(const TransformAccess& access)
{
    return access.hierarchy->mainThreadOnlyTransformPointers[access.index];
}

// Turns the change bits into one call on the body. Only an animated change of a kinematic body is
// passed on as a movement; everything else teleports. With bits 1, 2 and 4 for translation,
// rotation and animation, a mask of 4 on a kinematic body ends in TransformChanged(false), while a
// mask of 1 ends in SetPosition with teleport true.
void SyncBodyFromTransform(Rigidbody& body, Transform& transform, uint64_t changed)
{
    const PhysicsTransformSystems& systems = GetPhysicsTransformSystems();
    const bool byAnimation = (changed & SystemBit(systems.bodyAnimation)) != 0;
    const bool teleport = !(byAnimation && body.GetIsKinematic());
    bool position = (changed & SystemBit(systems.bodyT)) != 0;
    bool rotation = (changed & SystemBit(systems.bodyR)) != 0;
    // The animation bit alone does not tell which part moved, so both are taken as changed.
    if (byAnimation && !position && !rotation)
        position = rotation = true;
    if (position && rotation)
        body.TransformChanged(teleport);
    else if (position)
        body.SetPosition(transform.GetPosition(), teleport, true);
    else if (rotation)
        body.SetRotation(transform.GetRotation(), teleport, true);
}

// The change of a transform as the synchronisation reads it.
struct TransformChangeFlags
{
    bool pose;
    bool scale;
};

void CallColliderTransformChanged(Collider& collider, void* userData)
{
    const TransformChangeFlags& flags = *static_cast<const TransformChangeFlags*>(userData);
    collider.TransformChanged(flags.pose, flags.scale, false);
}

// Every transform with a game object that one of the mask's systems saw
// change, with its listener of listenerSystem (null where none is registered)
// and the systems that saw it.
void ForEachChangedTransform(TransformChangeDispatch& changes, uint64_t mask, TransformChangeSystemHandle listenerSystem,
                             void (*visit)(Transform& transform, void* listener, uint64_t changed))
{
    if (mask == 0)
        return;
    // Parallel arrays: entry i of each belongs to the same transform. They are filled before the
    // first visit, so a visit that moves transforms does not disturb the loop.
    dynamic_array<TransformAccess> transforms(kMemTempAlloc);
    dynamic_array<void*> listeners(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    changes.GetChangedListeners(mask, listenerSystem, transforms, listeners, &masks);
    for (size_t i = 0; i < transforms.size(); ++i)
    {
        Transform* transform = TransformAt(transforms[i]);
        if (transform != nullptr && transform->GetGameObjectPtr() != nullptr)
            visit(*transform, listeners[i], masks[i]);
    }
}

// A body is its transform's listener of the translation system; a transform
// without one (interest set by other means) asks its game object.
void SyncChangedBodies(TransformChangeDispatch& changes)
{
    const PhysicsTransformSystems& systems = GetPhysicsTransformSystems();
    // The listener is cast to Rigidbody without a check, so whatever registers with bodyT must
    // register the body itself.
    ForEachChangedTransform(changes, SystemBit(systems.bodyT) | SystemBit(systems.bodyR) | SystemBit(systems.bodyAnimation), systems.bodyT,
                            [](Transform& transform, void* listener, uint64_t changed)
                            {
                                Rigidbody* body = listener != nullptr ? static_cast<Rigidbody*>(listener)
                                                                      : transform.GetGameObject().QueryComponent<Rigidbody>();
                                if (body != nullptr)
                                    SyncBodyFromTransform(*body, transform, changed);
                            });
}

// A game object may hold several colliders: the object is the listener and
// each of its colliders hears the change.
void SyncChangedColliders(TransformChangeDispatch& changes)
{
    const PhysicsTransformSystems& systems = GetPhysicsTransformSystems();
    ForEachChangedTransform(changes, SystemBit(systems.colliderTR) | SystemBit(systems.colliderScale), systems.colliderTR,
                            [](Transform& transform, void* listener, uint64_t changed)
                            {
                                // The lambda is passed as a plain function pointer and cannot
                                // capture, so the systems are fetched again.
                                const PhysicsTransformSystems& bits = GetPhysicsTransformSystems();
                                TransformChangeFlags flags{(changed & SystemBit(bits.colliderTR)) != 0, (changed & SystemBit(bits.colliderScale)) != 0};
                                GameObject& gameObject =
                                    listener != nullptr ? *static_cast<GameObject*>(listener) : transform.GetGameObject();
                                ForEachComponentOf<Collider>(gameObject, &CallColliderTransformChanged, &flags);
                            });
}

// The rotation about the angular velocity's axis by |w| x seconds; the
// identity for a tiny turn or a degenerate quaternion.
Quaternionf ExtrapolatedTurn(const Vector3f& angularVelocity, float seconds)
{
    const float speed = Magnitude(angularVelocity);
    // Also keeps the division by speed below away from zero.
    if (speed <= kExtrapolationRotationEpsilon)
        return Quaternionf::identity();
    // A quaternion holds half the turn's angle. An angular velocity of (0, 2, 0) over 0.5 seconds
    // turns 1 radian, so halfAngle is 0.5 and the result is about (0, 0.479, 0, 0.878).
    const float halfAngle = 0.5f * speed * seconds;
    const Vector3f axis = angularVelocity / speed * std::sin(halfAngle);
    const Quaternionf turn(axis.x, axis.y, axis.z, std::cos(halfAngle));
    if (Magnitude(turn) < kExtrapolationRotationEpsilon)
        return Quaternionf::identity();
    return Normalize(turn);
}

struct DepthOrderedNode
{
    int depth;
    RigidbodyInterpolationInfo* node;
};

// Writes the displayed pose to the transform and leaves the actor alone. Mode 1 uses only t, mode
// 2 only elapsed.
void InterpolateNode(RigidbodyInterpolationInfo& node, float t, float elapsed)
{
    physkit::RigidDynamic* actor = node.body->GetActor();
    Transform* transform = node.body->GetTransformPtr();
    if (node.skip || actor == nullptr || transform == nullptr || actor->IsSleeping())
        return;
    const physkit::Pose pose = actor->GetGlobalPose();
    switch (node.body->GetInterpolation())
    {
        // Blends from the pose before the last step to the one after it: from x = 2 to x = 4, a t
        // of 0.25 shows 2.5.
        case 1:
            transform->SetPositionAndRotation(node.previousPosition + (pose.p - node.previousPosition) * t,
                                              Slerp(node.previousRotation, pose.q, t));
            break;
        // Carries the current pose forward at its present velocity: x = 4 at speed 3 shows 4.03
        // after 0.01 seconds. The turn multiplies from the left because the angular velocity is in
        // world space.
        case 2:
            transform->SetPositionAndRotation(pose.p + actor->GetLinearVelocity() * elapsed,
                                              ExtrapolatedTurn(actor->GetAngularVelocity(), elapsed) * pose.q);
            break;
        default:
            break;
    }
}

PhysicsSceneData* DefaultPhysicsScene()
{
    const PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? GetPhysicsSceneData(manager->GetDefaultPhysicsScene()) : nullptr;
}
} // namespace

void ClearPhysicsTransformChanges()
{
    const PhysicsTransformSystems& systems = GetPhysicsTransformSystems();
    const uint64_t mask =
        SystemBit(systems.colliderScale) | SystemBit(systems.colliderTR) | SystemBit(systems.bodyT) | SystemBit(systems.bodyR);
    // The answer is ignored; the call is made to use up the recorded changes. The mask leaves out
    // bodyAnimation.
    if (mask != 0)
        GetTransformChangeDispatch().HasChanges(mask);
}

void PhysicsManager::SyncTransforms()
{
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    SyncChangedBodies(changes);
    SyncChangedColliders(changes);
}

void PhysicsManager::AutoSyncTransforms()
{
    if (m_AutoSyncTransforms)
        SyncTransforms();
}

void PhysicsManager::Simulate(PhysicsSceneHandle handle, float step)
{
    PhysicsSceneData* scene = GetPhysicsSceneData(handle);
    if (scene == nullptr)
    {
        WarningString("Physics.Simulate(...) was called with an invalid scene handle therefore the simulation was not run.");
        return;
    }
    // A step of 0 shares the negative-time text; callers rely on that text.
    if (!(step > 0.0f))
    {
        // Written as a negated comparison, the test also turns away NaN, which step <= 0.0f would
        // let through.
        WarningString("Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run.");
        return;
    }
    if (scene->m_InStep)
    {
        WarningString("Physics.Simulate(...) was called from a physics callback. This is not supported as it can cause many side effects "
                      "therefore the simulation was not run.");
        return;
    }
    FlushPendingColliderWarnings();
    if (GetKitPhysics() == nullptr || scene->GetKitScene() == nullptr)
        return;
    // Moves made since the last step must reach the kit now. Otherwise the write-back would
    // replace them with the old poses and the clear would drop their records.
    SyncTransforms();
    SyncPendingJobs();

    physkit::Scene& kitScene = *scene->GetKitScene();
    physkit::SimulationStatistics statistics;
    kitScene.GetSimulationStatistics(statistics);
    // Leaves before m_StepTime and m_StepLength are set, so an empty scene keeps the values of its
    // last real step.
    if (statistics.nbStaticBodies == 0 && statistics.nbDynamicBodies == 0)
        return;

    JobFence previousPoses;
    if (!scene->m_InterpolatedBodies.empty())
        SchedulePreviousPoseJob(*scene, previousPoses);

    // Stays set until the reports are delivered, so a Simulate call on this scene from a callback
    // is refused above.
    scene->m_InStep = true;
    const TimeManager* time = GetTimeManager();
    // InterpolateTransforms measures its elapsed time from this moment and divides it by
    // m_StepLength.
    scene->m_StepTime = time != nullptr ? time->GetFixedTime() : 0.0;
    scene->m_StepLength = step;
    // The job reads actor poses, so it must finish before the kit starts to change them.
    SyncFence(previousPoses);

    PhysicsSceneRegistry& registry = GetPhysicsSceneRegistry();
    // The registry is the kit's completion task for this step. It is prepared before the kit
    // receives it, and the caller's reference is dropped before the wait, which could not end
    // while that reference was held.
    registry.Prepare(kitScene);
    kitScene.Simulate(step, &registry, nullptr, 0, true);
    registry.RemoveReference();
    WaitForCompletion(registry);
    kitScene.FetchResults(true);

    WriteBackScene(*scene);
    // Without this, the poses just written would go back to the kit as teleports at the next sync.
    // It comes before the reports so that transforms moved by report callbacks stay recorded for
    // that sync.
    ClearPhysicsTransformChanges();
    scene->DeliverReports();
    scene->m_InStep = false;
}

void PhysicsManager::InterpolateTransforms()
{
    PhysicsSceneData* scene = DefaultPhysicsScene();
    if (!m_InterpolationEnabled || scene == nullptr || scene->m_InterpolatedBodies.empty())
        return;
    SyncTransforms();
    const TimeManager* time = GetTimeManager();
    // With a step at 1.00 of length 0.02 and the current time at 1.015, elapsed is 0.015 and t is
    // 0.75. Past the step's length t stays at 1, while elapsed keeps growing for mode 2. A step
    // length of 0 gives t = 1, the current pose.
    const float elapsed = time != nullptr ? static_cast<float>(time->GetCurTime() - scene->m_StepTime) : 0.0f;
    const float t = scene->m_StepLength > 0.0f ? std::clamp(elapsed / scene->m_StepLength, 0.0f, 1.0f) : 1.0f;

    const size_t count = scene->m_InterpolatedBodies.size_slow();
    DepthOrderedNode onStack[kInterpolationNodesOnStack];
    dynamic_array<DepthOrderedNode> onHeap(kMemTempAlloc);
    DepthOrderedNode* nodes = onStack;
    if (count > kInterpolationNodesOnStack)
    {
        // The elements start out uninitialised; the loop below fills one per list node before the
        // sort reads them.
        onHeap.resize_uninitialized(count);
        nodes = onHeap.data();
    }
    size_t used = 0;
    for (RigidbodyInterpolationInfo& node : scene->m_InterpolatedBodies)
    {
        const Transform* transform = node.body->GetTransformPtr();
        nodes[used++] = {transform != nullptr ? transform->GetDepth() : 0, &node};
    }
    // Parents go first: setting a parent's pose moves its children, so a child must be written
    // after it. Nodes of equal depth keep their list order.
    std::stable_sort(nodes, nodes + used, [](const DepthOrderedNode& a, const DepthOrderedNode& b) { return a.depth < b.depth; });
    for (size_t i = 0; i < used; ++i)
        InterpolateNode(*nodes[i].node, t, elapsed);
    // Displayed poses are not simulation input; left recorded, they would move the actors at the
    // next sync.
    ClearPhysicsTransformChanges();
}

void PhysicsManager::ResetInterpolatedTransformPositions()
{
    PhysicsSceneData* scene = DefaultPhysicsScene();
    if (scene == nullptr)
        return;
    // Pending moves reach the kit before the clear, interpolated bodies or
    // not: the clear is for the poses written below, and a collider a script
    // moved since the last step would otherwise stay where it was.
    SyncTransforms();
    for (RigidbodyInterpolationInfo& node : scene->m_InterpolatedBodies)
    {
        physkit::RigidDynamic* actor = node.body->GetActor();
        Transform* transform = node.body->GetTransformPtr();
        if (actor == nullptr || transform == nullptr || actor->IsSleeping())
            continue;
        const physkit::Pose pose = actor->GetGlobalPose();
        transform->SetPositionAndRotation(pose.p, pose.q);
    }
    ClearPhysicsTransformChanges();
}

void PhysicsFixedUpdateSystem()
{
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    // While the world is not playing, transform edits still reach the kit, so queries see them,
    // but nothing is stepped.
    if (!GetCachedWorldPlayingFlag())
    {
        manager->SyncTransforms();
        return;
    }
    if (!manager->GetAutoSimulation())
        return;
    const TimeManager* time = GetTimeManager();
    // Without a time manager the step is 0, which Simulate refuses with a warning.
    manager->Simulate(manager->GetDefaultPhysicsScene(), time != nullptr ? time->GetFixedTimestep() : 0.0f);
}

void PhysicsUpdateSystem()
{
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && GetCachedWorldPlayingFlag())
        manager->InterpolateTransforms();
}

void PhysicsResetInterpolatedTransformPositionSystem()
{
    PhysicsManager* manager = GetPhysicsManager();
    const TimeManager* time = GetTimeManager();
    // Frames with no fixed step due keep their interpolated poses; the others go back to the
    // actors' poses before the step.
    if (manager != nullptr && time != nullptr && GetCachedWorldPlayingFlag() && time->IsFixedStepDue())
        manager->ResetInterpolatedTransformPositions();
}
