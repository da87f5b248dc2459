#pragma once

#include <cstdint>
#include <map>

#include "Host/PhysicsKit/PhysicsKit.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Dynamics/PhysicsKitCallbacks.h"
#include "Runtime/Dynamics/Public/PhysicsSceneHandle.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/stl_allocator.h"

class Collider;
class MessageIdentifier;
class Rigidbody;
class PhysicsSceneData;

// Word 2 of a shape's simulation filter data.
enum : uint32_t
{
    kPhysicsFilterStaticActor = 0x1,
    kPhysicsFilterDynamicActor = 0x2,
    kPhysicsFilterContinuousStatic = 0x4,
    kPhysicsFilterContinuousDynamic = 0x8,
    kPhysicsFilterContinuousMask = 0x3FF3,
    kPhysicsFilterCollidesWithNothing = 0x10,
    kPhysicsFilterSkipPairsWithSame = 0x20,
};

// The kit's simulation events of one scene; the contact and trigger reports
// fill the scene's buffers from them.
class SimulationCallbackReceiver final : public physkit::SimulationEventCallback
{
public:
    explicit SimulationCallbackReceiver(PhysicsSceneData& scene) : m_Scene(scene) {}

    void OnConstraintBreak(physkit::ConstraintInfo* constraints, uint32_t count) override;
    void OnWake(physkit::Actor** actors, uint32_t count) override;
    void OnSleep(physkit::Actor** actors, uint32_t count) override;
    void OnContact(const physkit::ContactPairHeader& header, const physkit::ContactPair* pairs, uint32_t count) override;
    void OnTrigger(physkit::TriggerPair* pairs, uint32_t count) override;
    void OnAdvance() override;

    PhysicsSceneData& GetScene() const { return m_Scene; }

private:
    PhysicsSceneData& m_Scene;
};

// Report buffers, filled during a step and emptied by the delivery.
struct PhysicsTriggerRecord
{
    uint32_t status = 0; // 4 found, 16 lost
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

struct PhysicsContactRecord
{
    Collider* colliders[2] = {nullptr, nullptr};
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    float separation = 0.0f;
};

struct PhysicsCollisionRecord
{
    uint32_t events = 0;
    uint8_t flipped = 0;
    Rigidbody* bodies[2] = {nullptr, nullptr};
    Collider* colliders[2] = {nullptr, nullptr};
    Vector3f totalImpulse = Vector3f::zero;
    Vector3f relativeVelocity = Vector3f::zero;
    dynamic_array<PhysicsContactRecord> contacts{kMemPhysics};
};

// A tracked trigger pair, keyed by its two kit shapes (trigger, other).
struct PhysicsTriggerPairKey
{
    const physkit::Shape* trigger = nullptr;
    const physkit::Shape* other = nullptr;

    friend bool operator<(const PhysicsTriggerPairKey& a, const PhysicsTriggerPairKey& b)
    {
        return a.trigger != b.trigger ? a.trigger < b.trigger : a.other < b.other;
    }
};
static_assert(sizeof(PhysicsTriggerPairKey) == 16, "trigger pair keys are 16 bytes");

struct PhysicsTrackedTriggerPair
{
    bool removed = false;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

// One of the two sets of tracked trigger pairs: the pairs, the keys waiting for
// removal and, per collider, the keys of its pairs.
struct PhysicsTriggerPairSet
{
    using PairMap = std::map<PhysicsTriggerPairKey, PhysicsTrackedTriggerPair, std::less<PhysicsTriggerPairKey>,
                             stl_allocator<std::pair<const PhysicsTriggerPairKey, PhysicsTrackedTriggerPair>, kMemPhysicsId>>;
    using KeyList = dynamic_array<PhysicsTriggerPairKey>;

    PairMap pairs;
    KeyList pendingRemovals{kMemPhysics};
    PointerHashMap<const Collider*, KeyList> keysByCollider{kMemPhysics};

    void Clear()
    {
        pairs.clear();
        pendingRemovals.clear_dealloc();
        keysByCollider.ClearDealloc();
    }
};

// The interpolation record of a rigid body whose interpolation is on; owned by
// the body, linked into its scene's list.
struct RigidbodyInterpolationInfo : ListElement
{
    Vector3f previousPosition = Vector3f::zero;
    Quaternionf previousRotation = Quaternionf::identity();
    Rigidbody* body = nullptr;
    bool skip = false;
};

// The native record of one physics scene: its kit scene and companions, the
// report buffers, the broad-phase regions, the rigid bodies by hierarchy depth
// and the interpolated bodies, and the last step's time.
class PhysicsSceneData
{
public:
    static constexpr int kDepthBucketCount = 64;

    PhysicsSceneData(MemLabelId label, PhysicsSceneHandle handle);
    ~PhysicsSceneData();
    PhysicsSceneData(const PhysicsSceneData&) = delete;
    PhysicsSceneData& operator=(const PhysicsSceneData&) = delete;

    // The kit scene from the physics manager's settings (defaults without a
    // manager), with its callback receiver, controller manager, scene material
    // and broad-phase regions.
    void CreateKitScene();
    void ReleaseKitScene();
    // A kit scene without static and dynamic actors; false without a kit scene.
    bool IsEmpty() const;
    // Turns the step's buffered reports into script messages, under the
    // physics-callback restriction, and empties the buffers.
    void DeliverReports();

    PhysicsSceneHandle GetHandle() const { return m_Handle; }
    physkit::Scene* GetKitScene() const { return m_KitScene; }
    physkit::ControllerManager* GetControllerManager() const { return m_ControllerManager; }
    physkit::Material* GetSceneMaterial() const { return m_SceneMaterial; }
    const dynamic_array<uint32_t>& GetBroadPhaseRegions() const { return m_BroadPhaseRegions; }

    MemLabelId m_Label;
    PhysicsSceneHandle m_Handle;
    physkit::Scene* m_KitScene = nullptr;
    physkit::ControllerManager* m_ControllerManager = nullptr;
    physkit::Material* m_SceneMaterial = nullptr;
    SimulationCallbackReceiver* m_CallbackReceiver = nullptr;

    dynamic_array<PhysicsTriggerRecord> m_TriggerRecords{kMemPhysics};
    dynamic_array<PhysicsCollisionRecord> m_CollisionRecords{kMemPhysics};
    dynamic_array<InstanceID> m_BrokenJoints{kMemPhysics};
    PhysicsTriggerPairSet m_TriggerStayPairs;
    PhysicsTriggerPairSet m_TriggerExitPairs;
    // While the stay messages walk the stay set, pairs that handlers add to it
    // wait here and join the set after the walk.
    bool m_SendingTriggerStay = false;
    dynamic_array<std::pair<PhysicsTriggerPairKey, PhysicsTrackedTriggerPair>> m_DeferredStayInserts{kMemPhysics};

    dynamic_array<uint32_t> m_BroadPhaseRegions{kMemPhysics};

    List<ListNode<Rigidbody>> m_DepthBuckets[kDepthBucketCount];
    List<RigidbodyInterpolationInfo> m_InterpolatedBodies;

    double m_StepTime = 0.0;
    float m_StepLength = 0.0f;
    bool m_InStep = false;
};

// The tracked trigger pairs of a collider whose shape goes away are
// forgotten (no exit message is sent for them), and a collider whose game
// object gained "OnTriggerStay" has its pairs tracked for stay messages.
void ForgetTriggerPairsOfCollider(PhysicsSceneData& scene, Collider& collider);
void TrackTriggerStayForCollider(PhysicsSceneData& scene, Collider& collider);
// The same for the collider of every shape of the body's actor, and for the
// pairs whose colliders the body is attached to.
void ForgetTriggerPairsOfRigidbody(PhysicsSceneData& scene, Rigidbody& body);
void TrackTriggerStayForRigidbody(PhysicsSceneData& scene, Rigidbody& body);

// Sends a trigger message to both sides of the pair: to A's game object and
// to the game object of B's attached body (or B), to B's own game object too
// when that differs and B is a trigger, and to the game object of A's attached
// body when that differs from A's.
void SendPairMessage(Collider& a, Collider& b, const MessageIdentifier& message);

// The kit's simulation filter shader: suppresses pairs that must never meet and
// gives the others their pair flags (see PhysicsScene.cpp).
uint32_t PhysicsFilterFunction(uint32_t attributes0, const physkit::FilterData& data0, uint32_t attributes1,
                               const physkit::FilterData& data1, uint32_t& pairFlags);

// The process-wide table of physics scenes. It is also the completion task
// that steps wait on.
class PhysicsSceneRegistry : public CompletionTask
{
public:
    PhysicsSceneRegistry() = default;

    HashMap32<PhysicsSceneData*> scenes{kMemPhysics};
    PhysicsSceneHandle defaultHandle = kInvalidPhysicsSceneHandle;
    PhysicsSceneHandle nextHandle = 0;
    bool initialized = false;
    // Colliders per game object (instance id) that watch its transform.
    HashMap32<int32_t> colliderInterestCounts{kMemPhysics};
    ScriptingObjectHandle cachedCollision;
    ScriptingObjectHandle cachedContacts;
};

// Created on first use under the "Physics" label, 16-byte aligned.
PhysicsSceneRegistry& GetPhysicsSceneRegistry();
// The class shut-down's last step: the next start-up numbers scenes from 0.
void DestroyPhysicsSceneRegistry();
// Takes the next handle, makes the record with its kit scene and enters it.
PhysicsSceneHandle AddPhysicsSceneToRegistry();
// Releases the record's kit scene and frees it; an unknown handle is ignored.
void RemovePhysicsSceneFromRegistry(PhysicsSceneHandle handle);
