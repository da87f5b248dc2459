#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2Contact.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/PairHashMap.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider2D;
class MessageIdentifier;
class PhysicsContacts2D;
class PhysicsScene2D;
class Rigidbody2D;
struct CollisionRecordBlock2D;

// One tracked solver contact of a pair of colliders.
struct CollisionRecordEntry2D
{
    uint8_t enabled = 0;
    r2Contact* contact = nullptr;
    r2Fixture* firstFixture = nullptr;
    r2Fixture* secondFixture = nullptr;
    int32_t firstChildIndex = 0;
    int32_t secondChildIndex = 0;
    int32_t velocityStamp = 0;
    int32_t pointCount = 0;
    // From the second collider toward the first.
    r2Vec2 normal;
    r2Vec2 points[2];
    // The second collider's body minus the first's, at each point.
    r2Vec2 relativeVelocities[2];
    float separations[2] = {0.0f, 0.0f};
    float normalImpulses[2] = {0.0f, 0.0f};
    float tangentImpulses[2] = {0.0f, 0.0f};
};

// Every contact of one pair of colliders, the first with the smaller instance
// id, and the state the next update reports.
struct CollisionRecord2D
{
    enum State : int32_t
    {
        kEnter = 1,
        kExit = 2,
        kEnteredAndExited = 3,
        kStay = 4,
    };
    static constexpr int32_t kMaxEntries = 32;

    CollisionRecordEntry2D entries[kMaxEntries];
    int32_t entryCount = 0;
    int32_t state = kEnter;
    int32_t touchCount = 0;
    Collider2D* firstCollider = nullptr;
    Collider2D* secondCollider = nullptr;
    Rigidbody2D* firstRigidbody = nullptr;
    Rigidbody2D* secondRigidbody = nullptr;
    // The collider whose game object hears the current message.
    Collider2D* currentCollider = nullptr;
    Collider2D* keyFirst = nullptr;
    Collider2D* keySecond = nullptr;
    uint8_t enabled = 1;
    uint8_t trigger = 0;
    uint8_t suspended = 0;
    uint8_t swapped = 0;
};

// Records come from blocks of 255 that live until the pool goes.
class CollisionRecordPool2D
{
public:
    static constexpr int kRecordsPerBlock = 255;

    explicit CollisionRecordPool2D(MemLabelId label) : m_Label(label) {}
    ~CollisionRecordPool2D();
    CollisionRecordPool2D(const CollisionRecordPool2D&) = delete;
    CollisionRecordPool2D& operator=(const CollisionRecordPool2D&) = delete;

    CollisionRecord2D* Allocate();
    void Release(CollisionRecord2D* record);

private:
    CollisionRecordBlock2D* NewBlock();

    CollisionRecordBlock2D* m_First = nullptr;
    CollisionRecordBlock2D* m_Allocation = nullptr;
    CollisionRecordBlock2D* m_Release = nullptr;
    MemLabelId m_Label;
};

// Which fixture pairs of a scene's world may collide.
class WorldContactFilter2D : public r2ContactFilter
{
public:
    explicit WorldContactFilter2D(PhysicsScene2D& scene) : m_Scene(&scene) {}
    bool ShouldCollide(r2Fixture* fixtureA, r2Fixture* fixtureB) override;

private:
    PhysicsScene2D* m_Scene;
};

// Hands the world's contact events to the scene's contacts store.
class WorldContactListener2D : public r2ContactListener
{
public:
    explicit WorldContactListener2D(PhysicsContacts2D& contacts) : m_Contacts(&contacts) {}
    void BeginContact(r2Contact* contact) override;
    void EndContact(r2Contact* contact) override;
    void PreSolve(r2Contact* contact, const r2Manifold* oldManifold) override;
    void PostSolve(r2Contact* contact, const r2ContactImpulse* impulse) override;

private:
    PhysicsContacts2D* m_Contacts;
};

// The pairs of colliders that touch in one world, turned into the collision
// and trigger messages once per step.
//
// Threads: the contact events run on the stepping thread, updates and
// dispatch on the main thread (an update's jobs touch only the records of
// their own range).
class PhysicsContacts2D
{
public:
    explicit PhysicsContacts2D(MemLabelId label);
    virtual ~PhysicsContacts2D();
    PhysicsContacts2D(const PhysicsContacts2D&) = delete;
    PhysicsContacts2D& operator=(const PhysicsContacts2D&) = delete;

    void BeginContact(r2Contact& contact);
    void EndContact(r2Contact& contact);
    void PreSolve(r2Contact& contact);
    void PostSolve(r2Contact& contact, const r2ContactImpulse& impulse);

    // Moves every record (or only those of the collider) on by one update
    // and, when sending, queues and dispatches their messages. With the
    // settings' "useMultithreading" a whole-store update runs as jobs over
    // ranges of records (at least 100 each, at most 16 jobs); the main thread
    // then compacts and removes records and dispatches each job's messages in
    // job order.
    void Update(const Collider2D* only, bool sendCallbacks);
    // Drops the collider's records without messages.
    void RemoveRecordsOf(const Collider2D& collider);
    // Holds the collider's records at stay while it rebuilds its shapes.
    void SuspendRecordsOf(const Collider2D& collider);

    void IncrementStepCounter() { ++m_StepCounter; }
    int32_t GetStepCounter() const { return m_StepCounter; }
    bool IsDispatching() const { return m_Dispatching; }
    size_t GetRecordCount() const { return m_Records.size(); }
    const CollisionRecord2D* GetRecord(size_t index) const { return m_Records[index]; }
    const CollisionRecord2D* FindRecord(const Collider2D& a, const Collider2D& b) const;

    // The pair hash of the records' map (and of the scene's ignored pairs).
    static uint32_t PairHash(const Collider2D& first, const Collider2D& second);

private:
    // A message waiting for dispatch; collision messages own a snapshot of
    // their record as it was when queued.
    struct QueuedMessage
    {
        const MessageIdentifier* message = nullptr;
        Collider2D* firstCollider = nullptr;
        Collider2D* secondCollider = nullptr;
        Rigidbody2D* firstRigidbody = nullptr;
        Rigidbody2D* secondRigidbody = nullptr;
        CollisionRecord2D* snapshot = nullptr;
    };
    // The messages of one update (or of one of its jobs) and the records it
    // leaves to the main thread to compact and remove.
    struct UpdateQueue
    {
        explicit UpdateQueue(MemLabelId label = kMemTempJobAlloc) : triggers(label), collisions(label), compact(label), remove(label) {}
        ~UpdateQueue();
        UpdateQueue(const UpdateQueue&) = delete;
        UpdateQueue& operator=(const UpdateQueue&) = delete;
        dynamic_array<QueuedMessage> triggers;
        dynamic_array<QueuedMessage> collisions;
        dynamic_array<CollisionRecord2D*> compact;
        dynamic_array<CollisionRecord2D*> remove;
    };
    // One record moved on by an update: lifts its suspension, queues its
    // messages when sending and advances its state; whether its entries need
    // compacting and whether it goes is put in the queue's lists.
    static void StepRecord(CollisionRecord2D& record, bool sendCallbacks, UpdateQueue& queue);
    struct UpdateJobData;
    static void StepRecordsJob(void* userData, unsigned index);
    void UpdateSerial(const Collider2D* only, bool sendCallbacks);
    void UpdateJobs(bool sendCallbacks);
    size_t IndexOf(const CollisionRecord2D& record) const;
    void RemoveRecordAt(size_t index);
    void CompactEntries(CollisionRecord2D& record);
    void Dispatch(dynamic_array<QueuedMessage>& messages);

    PairHashMap m_PairMap;
    dynamic_array<CollisionRecord2D*> m_Records;
    CollisionRecordPool2D* m_Pool = nullptr;
    int32_t m_StepCounter = 0;
    bool m_Dispatching = false;
    MemLabelId m_Label;
};
