/*
 * Turns the solver's contact callbacks into one record per pair of touching colliders, and the
 * records into enter, stay and exit messages. The listener forwards each callback here; begin and
 * end callbacks count touches and move a record's state, pre- and post-solve fill in points,
 * velocities and impulses. Update then steps the records, queues messages, compacts or removes
 * records, and dispatches last. The record array, the pair map's indices and the back pointers in
 * the contacts describe the same links, so a change to one must be carried into the others.
 * Records live in pool blocks, so their addresses stay put while their array indices change.
 */
#include "Modules/Physics2D/PhysicsContacts2D.h"

#include <new>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DHooks.h"
#include "Modules/Physics2D/Physics2DMessages.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Collision.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Added to the message guard flags while contact messages are being sent; Dispatch puts the
// earlier flags back afterwards.
constexpr uint32_t kContactCallbackGuard = 0x1;
// Marks a contact that began when its pair's entries were full. It differs from -1, which a
// counted trigger contact carries, because an untracked contact never raised the touch count and
// must not lower it.
constexpr int32_t kUntracked = -2;
// Ends a block's free list. Links are one byte wide, so this value must never be a real record
// index.
constexpr uint8_t kNoFreeRecord = 0xFF;

Collider2D* ColliderOf(const r2Fixture* fixture)
{
    return fixture != nullptr ? static_cast<Collider2D*>(fixture->GetUserData()) : nullptr;
}

Rigidbody2D* RigidbodyOf(const Collider2D& collider)
{
    const r2Body* body = collider.GetFixtureBody();
    return body != nullptr ? static_cast<Rigidbody2D*>(body->GetUserData()) : nullptr;
}

// A rigid body without a body counts as awake.
bool IsAwake(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr && (rigidbody->GetBody() == nullptr || rigidbody->GetBody()->IsAwake());
}

// So that no game object hears a message twice.
Rigidbody2D* OtherGameObjectsRigidbody(Rigidbody2D* rigidbody, const Collider2D* collider)
{
    // With either side missing there is nothing to compare and the rigid body is kept. A collider
    // on a child object therefore gives two receivers, the child and the rigid body's object,
    // while a shared object gives null here and one message.
    if (rigidbody == nullptr || collider == nullptr)
        return rigidbody;
    return &rigidbody->GetGameObject() == collider->GetGameObjectPtr() ? nullptr : rigidbody;
}

void FillEntryGeometry(CollisionRecordEntry2D& entry, const r2Contact& contact, bool swapped)
{
    r2WorldManifold world;
    contact.GetWorldManifold(&world);
    // The sign keeps the normal's direction tied to the record's order, not the solver's. With a
    // solver normal from fixture A to B, unswapped (first is A) it is negated and swapped (first
    // is B) it is kept; both run from the second collider to the first.
    entry.normal = swapped ? world.normal : -world.normal;
    entry.pointCount = contact.GetManifold()->pointCount;
    for (int32_t i = 0; i < entry.pointCount && i < 2; ++i)
    {
        entry.points[i] = world.points[i];
        entry.separations[i] = world.separations[i];
    }
}

// Linear velocity plus the part due to spin about the centre of mass. A body that only spins at 2
// rad/s moves a point 3 units to the right of its centre at (0, 6).
r2Vec2 PointVelocity(const r2Body& body, const r2Vec2& point)
{
    return body.GetLinearVelocity() + r2Cross(body.GetAngularVelocity(), point - body.GetWorldCenter());
}

void SendTo(GameObject* gameObject, const MessageIdentifier& message, MessageData data)
{
    // Null is accepted so that Dispatch can pass absent rigid bodies without testing them.
    if (gameObject != nullptr)
        gameObject->SendMessage(message, data);
}

GameObject* GameObjectOf(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr ? &rigidbody->GetGameObject() : nullptr;
}
} // namespace

// Records, then the chain and the free list; one allocation.
struct CollisionRecordBlock2D
{
    CollisionRecord2D records[CollisionRecordPool2D::kRecordsPerBlock];
    CollisionRecordBlock2D* next = nullptr;
    uint8_t firstFree = 0;
    // Tells whether the block is full; firstFree is a usable index only while this is above zero.
    uint8_t freeCount = 0;

    bool Holds(const CollisionRecord2D* record) const
    {
        return record >= records && record < records + CollisionRecordPool2D::kRecordsPerBlock;
    }
};

CollisionRecordPool2D::~CollisionRecordPool2D()
{
    for (CollisionRecordBlock2D* block = m_First; block != nullptr;)
    {
        // The link is read before the block that holds it is destroyed. Records still in use go
        // with their blocks.
        CollisionRecordBlock2D* next = block->next;
        block->~CollisionRecordBlock2D();
        VELTO_FREE(m_Label, block);
        block = next;
    }
}

CollisionRecordBlock2D* CollisionRecordPool2D::NewBlock()
{
    // Placement new into raw memory is why the pool's destructor calls the block's destructor by
    // hand before freeing.
    void* memory = VELTO_MALLOC_ALIGNED(m_Label, sizeof(CollisionRecordBlock2D), 16);
    CollisionRecordBlock2D* block = new (memory) CollisionRecordBlock2D();
    // While a record is free, the enabled byte of its first entry holds the index of the next free
    // record: record 0 holds 1, record 1 holds 2, and the last holds the end mark.
    for (int i = 0; i < kRecordsPerBlock; ++i)
        block->records[i].entries[0].enabled = uint8_t(i + 1 < kRecordsPerBlock ? i + 1 : kNoFreeRecord);
    block->firstFree = 0;
    block->freeCount = kRecordsPerBlock;
    // New blocks go to the end of the chain, so the search in Allocate reaches older blocks first.
    CollisionRecordBlock2D** tail = &m_First;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = block;
    m_Allocation = block;
    m_Release = block;
    return block;
}

CollisionRecord2D* CollisionRecordPool2D::Allocate()
{
    // The block that served the last allocation is tried first, then the chain from its start, and
    // a new block is made only when all are full.
    CollisionRecordBlock2D* block = m_Allocation;
    if (block == nullptr || block->freeCount == 0)
    {
        block = m_First;
        while (block != nullptr && block->freeCount == 0)
            block = block->next;
        if (block == nullptr)
            block = NewBlock();
        m_Allocation = block;
    }
    CollisionRecord2D* record = &block->records[block->firstFree];
    // The link must be taken before the record is reset below, because the reset overwrites the
    // byte that holds it.
    block->firstFree = record->entries[0].enabled;
    --block->freeCount;
    *record = CollisionRecord2D();
    return record;
}

void CollisionRecordPool2D::Release(CollisionRecord2D* record)
{
    // Starts with the block of the last release, since a run of releases often hits the same one.
    // A pointer that lies in no block is ignored.
    CollisionRecordBlock2D* block = m_Release;
    if (block == nullptr || !block->Holds(record))
    {
        block = m_First;
        while (block != nullptr && !block->Holds(record))
            block = block->next;
        if (block == nullptr)
            return;
        m_Release = block;
    }
    // Pushes the record on the front of the free list. If record 5 is released while firstFree is
    // 2, record 5 links to 2 and firstFree becomes 5, so this block hands out record 5 next.
    record->entries[0].enabled = block->firstFree;
    block->firstFree = uint8_t(record - block->records);
    ++block->freeCount;
}

// The tests run from the cheapest to the most specific, and the first that settles the pair
// returns. Missing or disabled colliders never collide.
bool WorldContactFilter2D::ShouldCollide(r2Fixture* fixtureA, r2Fixture* fixtureB)
{
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    if (a == nullptr || b == nullptr || !a->GetEnabled() || !b->GetEnabled())
        return false;
    const r2Body* bodyA = fixtureA->GetBody();
    const r2Body* bodyB = fixtureB->GetBody();
    // Without a dynamic body, a pair counts only if a kinematic body asks for full contacts or a
    // fixture is a sensor. Two plain kinematic bodies with solid fixtures give false; make one
    // fixture a sensor and the answer is true.
    if (bodyA->GetType() != r2_dynamicBody && bodyB->GetType() != r2_dynamicBody)
    {
        auto fullKinematic = [](const r2Body* body)
        {
            const Rigidbody2D* rigidbody = static_cast<const Rigidbody2D*>(body->GetUserData());
            return body->GetType() == r2_kinematicBody && rigidbody != nullptr && rigidbody->GetUseFullKinematicContacts();
        };
        return fullKinematic(bodyA) || fullKinematic(bodyB) || fixtureA->IsSensor() || fixtureB->IsSensor();
    }
    // When an effector claims the decision its answer is final, and the layer matrix below is not
    // consulted.
    if (EffectorDecidesCollision(*a, *b))
        return EffectorsAllowCollision(*a, *b);
    // The settings are null until the global managers are loaded; the layer test is then skipped.
    if (const Physics2DSettings* settings = GetPhysics2DSettings())
    {
        const GameObject* gameObjectA = a->GetGameObjectPtr();
        const GameObject* gameObjectB = b->GetGameObjectPtr();
        if (gameObjectA != nullptr && gameObjectB != nullptr &&
            settings->GetIgnoreLayerCollision(gameObjectA->GetLayer(), gameObjectB->GetLayer()))
            return false;
    }
    return !m_Scene->IsCollisionIgnored(a, b);
}

void WorldContactListener2D::BeginContact(r2Contact* contact)
{
    m_Contacts->BeginContact(*contact);
}

void WorldContactListener2D::EndContact(r2Contact* contact)
{
    m_Contacts->EndContact(*contact);
}

void WorldContactListener2D::PreSolve(r2Contact* contact, const r2Manifold*)
{
    m_Contacts->PreSolve(*contact);
}

void WorldContactListener2D::PostSolve(r2Contact* contact, const r2ContactImpulse* impulse)
{
    m_Contacts->PostSolve(*contact, *impulse);
}

PhysicsContacts2D::PhysicsContacts2D(MemLabelId label) : m_PairMap(label), m_Records(label), m_Label(label) {}

PhysicsContacts2D::~PhysicsContacts2D()
{
    // Contacts referenced by entries must not keep pointers into the pool deleted below, so their
    // back links are cleared first.
    for (CollisionRecord2D* record : m_Records)
        for (int32_t i = 0; i < record->entryCount; ++i)
            if (r2Contact* contact = record->entries[i].contact)
            {
                contact->m_EngineRecord = nullptr;
                contact->m_EngineRecordIndex = -1;
            }
    delete m_Pool;
}

// The hash depends on argument order, so callers must pass the pair in the record's key order,
// lower instance id first. The unsigned sums may wrap, which is harmless for a hash.
uint32_t PhysicsContacts2D::PairHash(const Collider2D& first, const Collider2D& second)
{
    const uint32_t a = static_cast<uint32_t>(first.GetInstanceID());
    const uint32_t b = static_cast<uint32_t>(second.GetInstanceID());
    uint32_t h = (a + 0x7ED55D16u) + (a << 12);
    h = (h ^ b ^ 0xC761C23Cu) ^ (h >> 19);
    h = (h + 0x165667B1u) + (h << 5);
    h = (h + 0xD3A2646Cu) ^ (h << 9);
    return h;
}

// Accepts the colliders in either order and returns null when the pair has no record. For ids 20
// and 8, the one with id 8 becomes the first key, matching the order BeginContact stores.
const CollisionRecord2D* PhysicsContacts2D::FindRecord(const Collider2D& a, const Collider2D& b) const
{
    const Collider2D* first = a.GetInstanceID() <= b.GetInstanceID() ? &a : &b;
    const Collider2D* second = first == &a ? &b : &a;
    auto found = m_PairMap.Find(first, second, PairHash(*first, *second));
    return found != m_PairMap.end() ? m_Records[found->value] : nullptr;
}

void PhysicsContacts2D::BeginContact(r2Contact& contact)
{
    NotifyEffectorsOfBeginContact(contact);
    if ((contact.m_Flags & r2Contact::e_keptDisabledFlag) != 0)
        contact.SetEnabled(false);
    // Sampled only after the effectors were told and the kept-disabled flag was applied, because
    // this value is stored in the record and its entry.
    const uint8_t enabled = contact.IsEnabled() ? 1 : 0;

    r2Fixture* fixtureA = contact.GetFixtureA();
    r2Fixture* fixtureB = contact.GetFixtureB();
    Collider2D* colliderA = ColliderOf(fixtureA);
    Collider2D* colliderB = ColliderOf(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    // Ordering by instance id gives a pair one key whichever fixture the solver calls A. With A's
    // id 30 and B's id 12, swapped is true and B's collider comes first.
    const bool swapped = colliderB->GetInstanceID() < colliderA->GetInstanceID();
    Collider2D* first = swapped ? colliderB : colliderA;
    Collider2D* second = swapped ? colliderA : colliderB;
    const bool trigger = fixtureA->IsSensor() || fixtureB->IsSensor();

    auto fillEntry = [&](CollisionRecordEntry2D& entry)
    {
        // Starting from a default entry keeps points, impulses and the velocity stamp of the
        // slot's earlier use out of the new contact.
        entry = CollisionRecordEntry2D();
        entry.enabled = enabled;
        entry.contact = &contact;
        entry.firstFixture = swapped ? fixtureB : fixtureA;
        entry.secondFixture = swapped ? fixtureA : fixtureB;
        entry.firstChildIndex = swapped ? contact.GetChildIndexB() : contact.GetChildIndexA();
        entry.secondChildIndex = swapped ? contact.GetChildIndexA() : contact.GetChildIndexB();
    };

    const uint32_t hash = PairHash(*first, *second);
    auto found = m_PairMap.Find(first, second, hash);
    if (found != m_PairMap.end())
    {
        CollisionRecord2D& record = *m_Records[found->value];
        if (trigger)
        {
            record.trigger = 1;
            ++record.touchCount;
            // A trigger contact is only counted; it has no entry, and -1 keeps the solve callbacks
            // and the entry removal in EndContact away from it.
            contact.m_EngineRecordIndex = -1;
        }
        else
        {
            // The contact is left out of touchCount as well, and EndContact returns early on the
            // mark, so the count stays balanced.
            if (record.entryCount == CollisionRecord2D::kMaxEntries)
            {
                contact.m_EngineRecordIndex = kUntracked;
                return;
            }
            record.trigger = 0;
            ++record.touchCount;
            fillEntry(record.entries[record.entryCount]);
            contact.m_EngineRecordIndex = record.entryCount;
            ++record.entryCount;
        }
        contact.m_EngineRecord = &record;
        // A suspended record keeps its state and its enabled value, and the new contact takes that
        // value over. If the record was disabled, the contact is disabled again and flagged to
        // stay so.
        if (record.suspended != 0)
        {
            if (record.enabled != 0)
            {
                contact.m_Flags &= ~uint32_t(r2Contact::e_keptDisabledFlag);
                contact.SetEnabled(true);
            }
            else
            {
                contact.m_Flags |= r2Contact::e_keptDisabledFlag;
                contact.SetEnabled(false);
            }
        }
        else
        {
            record.enabled = enabled;
            // A touch that returns before the next update cancels the pending exit. A staying pair
            // that ends and begins again goes from kStay to kExit and back, so neither an exit nor
            // an enter is sent.
            if (record.state == CollisionRecord2D::kExit)
                record.state = CollisionRecord2D::kStay;
            else if (record.state == CollisionRecord2D::kEnteredAndExited)
                record.state = CollisionRecord2D::kEnter;
        }
        return;
    }

    // The pool is created with the first record, so a scene without contacts allocates none.
    if (m_Pool == nullptr)
        m_Pool = new CollisionRecordPool2D(kMemPhysics2D);
    CollisionRecord2D* record = m_Pool->Allocate();
    record->keyFirst = first;
    record->keySecond = second;
    record->trigger = trigger ? 1 : 0;
    record->enabled = enabled;
    record->swapped = swapped ? 1 : 0;
    record->firstCollider = first;
    record->secondCollider = second;
    // The rigid bodies are looked up once, here, and later steps use the stored pointers. A
    // collider without a body gives null.
    record->firstRigidbody = RigidbodyOf(*first);
    record->secondRigidbody = RigidbodyOf(*second);
    record->state = CollisionRecord2D::kEnter;
    record->touchCount = 1;
    record->entryCount = 0;
    contact.m_EngineRecord = record;
    contact.m_EngineRecordIndex = -1;
    if (!trigger)
    {
        fillEntry(record->entries[0]);
        record->entryCount = 1;
        contact.m_EngineRecordIndex = 0;
    }
    // The map stores the index the record is about to get, so the insertion must come before the
    // push.
    m_PairMap.Insert(first, second, hash, int32_t(m_Records.size()));
    m_Records.push_back(record);
}

void PhysicsContacts2D::EndContact(r2Contact& contact)
{
    NotifyEffectorsOfEndContact(contact);
    // The contact goes back to enabled with the flag cleared, tracked or not, so a later touch
    // does not inherit this one's disabled state.
    contact.m_Flags &= ~uint32_t(r2Contact::e_keptDisabledFlag);
    contact.SetEnabled(true);
    if (contact.m_EngineRecordIndex == kUntracked)
        return;
    CollisionRecord2D* record = static_cast<CollisionRecord2D*>(contact.m_EngineRecord);
    if (record == nullptr)
        return;
    --record->touchCount;
    const int32_t index = contact.m_EngineRecordIndex;
    if (record->trigger == 0 && index >= 0 && index < record->entryCount)
    {
        if (record->state == CollisionRecord2D::kEnter || record->state == CollisionRecord2D::kEnteredAndExited)
        {
            // The enter message still carries the points.
            record->entries[index].contact = nullptr;
        }
        else
        {
            // The last entry fills the gap, and its contact must learn the new index. Ending the
            // first of entries a, b, c moves c to index 0 and leaves c, b.
            const int32_t last = record->entryCount - 1;
            if (index != last)
            {
                record->entries[index] = record->entries[last];
                if (r2Contact* moved = record->entries[index].contact)
                    moved->m_EngineRecordIndex = index;
            }
            --record->entryCount;
        }
    }
    contact.m_EngineRecordIndex = -1;
    contact.m_EngineRecord = nullptr;
    // The state changes only when the pair's last counted contact ends; with two shapes touching,
    // the first end leaves it alone. A suspended record is left for StepRecord to judge, since its
    // contacts may come back.
    if (record->touchCount == 0 && record->suspended == 0)
    {
        if (record->state == CollisionRecord2D::kStay)
            record->state = CollisionRecord2D::kExit;
        else if (record->state == CollisionRecord2D::kEnter)
            record->state = CollisionRecord2D::kEnteredAndExited;
    }
}

void PhysicsContacts2D::PreSolve(r2Contact& contact)
{
    const int32_t index = contact.m_EngineRecordIndex;
    CollisionRecord2D* record = static_cast<CollisionRecord2D*>(contact.m_EngineRecord);
    if (index == kUntracked || record == nullptr)
        return;
    record->enabled = contact.IsEnabled() ? 1 : 0;
    if (index < 0 || index >= record->entryCount)
        return;
    CollisionRecordEntry2D& entry = record->entries[index];
    FillEntryGeometry(entry, contact, record->swapped != 0);
    // Velocities are taken at the first pre-solve of a step, before the solver changes them.
    // Further calls with the same stamp refresh the geometry but keep the velocities and the
    // impulses gathered so far.
    if (entry.velocityStamp == m_StepCounter)
        return;
    const r2Body& firstBody = *entry.firstFixture->GetBody();
    const r2Body& secondBody = *entry.secondFixture->GetBody();
    for (int32_t i = 0; i < entry.pointCount && i < 2; ++i)
    {
        // Velocity of the second body as seen from the first. If the first moves at (3, 0) and the
        // second rests, the result is (-3, 0).
        entry.relativeVelocities[i] = PointVelocity(secondBody, entry.points[i]) - PointVelocity(firstBody, entry.points[i]);
        entry.normalImpulses[i] = 0.0f;
        entry.tangentImpulses[i] = 0.0f;
    }
    entry.velocityStamp = m_StepCounter;
}

void PhysicsContacts2D::PostSolve(r2Contact& contact, const r2ContactImpulse& impulse)
{
    const int32_t index = contact.m_EngineRecordIndex;
    CollisionRecord2D* record = static_cast<CollisionRecord2D*>(contact.m_EngineRecord);
    // Covers both negative marks, so untracked and trigger contacts stop here.
    if (index < 0 || record == nullptr || index >= record->entryCount)
        return;
    CollisionRecordEntry2D& entry = record->entries[index];
    FillEntryGeometry(entry, contact, record->swapped != 0);
    for (int32_t i = 0; i < impulse.count && i < 2; ++i)
    {
        // Impulses add up over the solves of one step, starting from the zeros PreSolve wrote: 2
        // and then 0.5 give 2.5.
        entry.normalImpulses[i] += impulse.normalImpulses[i];
        entry.tangentImpulses[i] += impulse.tangentImpulses[i];
    }
}

// Drops entries whose contact ended while their enter message was pending. The index stays put
// after a move because the moved entry may be empty too: from null, b, null the first pass moves a
// null into slot 0, the second moves b there, and one entry remains.
void PhysicsContacts2D::CompactEntries(CollisionRecord2D& record)
{
    for (int32_t i = 0; i < record.entryCount;)
    {
        if (record.entries[i].contact != nullptr)
        {
            ++i;
            continue;
        }
        const int32_t last = record.entryCount - 1;
        if (i != last)
        {
            record.entries[i] = record.entries[last];
            if (r2Contact* moved = record.entries[i].contact)
                moved->m_EngineRecordIndex = i;
        }
        --record.entryCount;
    }
}

// Both key colliders must still be alive, as hashing reads their instance ids. The last record
// takes the freed slot and its map value is corrected: removing index 1 of four moves record 3 to
// index 1. The pool gets the record back last because its fields are read until then.
void PhysicsContacts2D::RemoveRecordAt(size_t index)
{
    CollisionRecord2D* record = m_Records[index];
    for (int32_t i = 0; i < record->entryCount; ++i)
        if (r2Contact* contact = record->entries[i].contact)
        {
            contact->m_EngineRecord = nullptr;
            contact->m_EngineRecordIndex = -1;
        }
    m_PairMap.Erase(record->keyFirst, record->keySecond, PairHash(*record->keyFirst, *record->keySecond));
    const size_t last = m_Records.size() - 1;
    if (index != last)
    {
        CollisionRecord2D* moved = m_Records[last];
        m_Records[index] = moved;
        auto found = m_PairMap.Find(moved->keyFirst, moved->keySecond, PairHash(*moved->keyFirst, *moved->keySecond));
        if (found != m_PairMap.end())
            found->value = int32_t(index);
    }
    m_Records.pop_back();
    m_Pool->Release(record);
}

// Removes the records without queueing exit messages. The index is not advanced after a removal,
// since another record may have moved into the slot.
void PhysicsContacts2D::RemoveRecordsOf(const Collider2D& collider)
{
    for (size_t i = 0; i < m_Records.size();)
    {
        const CollisionRecord2D* record = m_Records[i];
        if (record->keyFirst == &collider || record->keySecond == &collider)
            RemoveRecordAt(i);
        else
            ++i;
    }
}

// Lets a collider's contacts be torn down and made again without an exit and an enter. While
// suspended, EndContact leaves the state alone and BeginContact restores the enabled value; the
// next StepRecord ends the suspension.
void PhysicsContacts2D::SuspendRecordsOf(const Collider2D& collider)
{
    for (CollisionRecord2D* record : m_Records)
        if (record->keyFirst == &collider || record->keySecond == &collider)
        {
            record->suspended = 1;
            record->state = CollisionRecord2D::kStay;
        }
}

PhysicsContacts2D::UpdateQueue::~UpdateQueue()
{
    // The queue owns the snapshots, so they are freed even when the messages were never
    // dispatched. Trigger messages have none.
    for (QueuedMessage& message : collisions)
        delete message.snapshot;
}

// Changes only the record and the queue it is given, which lets jobs run it side by side on
// different records. Compaction and removal touch shared structures or contacts, so they are
// merely queued for the caller.
void PhysicsContacts2D::StepRecord(CollisionRecord2D& record, bool sendCallbacks, UpdateQueue& queue)
{
    if (record.suspended != 0)
    {
        record.suspended = 0;
        // No contact came back during the suspension, so the pair now leaves for good.
        if (record.touchCount == 0)
            record.state = CollisionRecord2D::kExit;
    }

    const bool entered = record.state == CollisionRecord2D::kEnter || record.state == CollisionRecord2D::kEnteredAndExited;
    // Enter and exit are reported regardless of sleep, but stay only while at least one rigid body
    // is awake. A collider without a rigid body does not count as awake, so a sleeping body
    // resting on static ground sends nothing.
    const bool report = record.state != CollisionRecord2D::kStay || IsAwake(record.firstRigidbody) || IsAwake(record.secondRigidbody);
    if (sendCallbacks && report)
    {
        QueuedMessage message;
        message.firstCollider = record.firstCollider;
        message.secondCollider = record.secondCollider;
        message.firstRigidbody = OtherGameObjectsRigidbody(record.firstRigidbody, record.firstCollider);
        message.secondRigidbody = OtherGameObjectsRigidbody(record.secondRigidbody, record.secondCollider);
        if (record.trigger != 0)
        {
            message.message = entered                                    ? &kOnTriggerEnter2D
                              : record.state == CollisionRecord2D::kExit ? &kOnTriggerExit2D
                                                                         : &kOnTriggerStay2D;
            queue.triggers.push_back(message);
        }
        else
        {
            message.message = entered                                    ? &kOnCollisionEnter2D
                              : record.state == CollisionRecord2D::kExit ? &kOnCollisionExit2D
                                                                         : &kOnCollisionStay2D;
            // A copy is needed because the record may be compacted or released before the message
            // goes out. It is taken before compaction, so an enter message still has the points of
            // contacts that already ended.
            message.snapshot = new CollisionRecord2D(record);
            queue.collisions.push_back(message);
        }
    }

    // Finds entries kept after their contact ended: two contacts of which one ended before the
    // update give 1 touch and 2 entries. Trigger records differ as well, having no entries, and
    // compaction then does nothing.
    if (record.touchCount != record.entryCount)
        queue.compact.push_back(&record);

    if (record.state == CollisionRecord2D::kEnter)
    {
        record.state = CollisionRecord2D::kStay;
    }
    else if (record.state == CollisionRecord2D::kExit)
    {
        queue.remove.push_back(&record);
    }
    else if (record.state == CollisionRecord2D::kEnteredAndExited)
    {
        if (sendCallbacks)
        {
            if (record.trigger != 0)
            {
                // The back of the queue is this record's enter message, because a state other than
                // kStay is always reported. The exit is a copy of it with another identifier, so
                // enter goes out before exit.
                QueuedMessage exit = queue.triggers.back();
                exit.message = &kOnTriggerExit2D;
                queue.triggers.push_back(exit);
            }
            else
            {
                QueuedMessage exit = queue.collisions.back();
                queue.collisions.back().snapshot->state = CollisionRecord2D::kEnter;
                // The copied message still points to the enter's snapshot. It needs its own, or
                // the queue's destructor would delete the same one twice; the exit's copy is also
                // stripped of its entries.
                exit.snapshot = new CollisionRecord2D(*queue.collisions.back().snapshot);
                exit.snapshot->entryCount = 0;
                exit.snapshot->touchCount = 0;
                exit.snapshot->state = CollisionRecord2D::kExit;
                exit.message = &kOnCollisionExit2D;
                queue.collisions.push_back(exit);
            }
        }
        queue.remove.push_back(&record);
    }
}

size_t PhysicsContacts2D::IndexOf(const CollisionRecord2D& record) const
{
    auto found = m_PairMap.Find(record.keyFirst, record.keySecond, PairHash(*record.keyFirst, *record.keySecond));
    // The record count stands for "not found", so callers must compare against it before indexing.
    return found != m_PairMap.end() ? static_cast<size_t>(found->value) : m_Records.size();
}

void PhysicsContacts2D::Update(const Collider2D* only, bool sendCallbacks)
{
    if (m_Records.empty())
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Jobs are used only for an update of all records; one limited to a single collider runs
    // serially, as does one without settings.
    if (only == nullptr && settings != nullptr && settings->GetJobOptions().useMultithreading)
        UpdateJobs(sendCallbacks);
    else
        UpdateSerial(only, sendCallbacks);
}

void PhysicsContacts2D::UpdateSerial(const Collider2D* only, bool sendCallbacks)
{
    // Triggers first, then collisions, each in record order.
    UpdateQueue queue(kMemTempAlloc);
    for (size_t i = 0; i < m_Records.size();)
    {
        CollisionRecord2D& record = *m_Records[i];
        if (only != nullptr && record.keyFirst != only && record.keySecond != only)
        {
            ++i;
            continue;
        }
        // The queue's two work lists are reused for each record and so hold at most that one,
        // while the message lists keep growing over the loop.
        queue.compact.clear();
        queue.remove.clear();
        StepRecord(record, sendCallbacks, queue);
        // Compaction comes first, as removal hands the record back to the pool.
        if (!queue.compact.empty())
            CompactEntries(record);
        if (!queue.remove.empty())
        {
            // The last record moves into this slot and is visited next.
            RemoveRecordAt(i);
            continue;
        }
        ++i;
    }
    // Sending waits until the loop is over, so handlers that add or remove records cannot disturb
    // it. An update started from inside a handler steps its records but sends nothing.
    if (sendCallbacks && !m_Dispatching)
    {
        Dispatch(queue.triggers);
        Dispatch(queue.collisions);
    }
}

namespace
{
constexpr int kMinimumRecordsPerJob = 100;
} // namespace

// The records of an update split into job ranges, each job with a queue of
// its own.
struct PhysicsContacts2D::UpdateJobData
{
    // Points into the record array, which therefore must not grow, shrink or be reordered until
    // the jobs are done.
    CollisionRecord2D* const* records = nullptr;
    bool sendCallbacks = false;
    JobRange ranges[kMaxJobRanges];
    // One queue per job means that the jobs need no lock to append.
    UpdateQueue queues[kMaxJobRanges];
};

void PhysicsContacts2D::StepRecordsJob(void* userData, unsigned index)
{
    UpdateJobData& data = *static_cast<UpdateJobData*>(userData);
    const JobRange& range = data.ranges[index];
    for (int i = range.start; i < range.start + range.count; ++i)
        StepRecord(*data.records[i], data.sendCallbacks, data.queues[index]);
}

void PhysicsContacts2D::UpdateJobs(bool sendCallbacks)
{
    UpdateJobData data;
    data.records = m_Records.data();
    data.sendCallbacks = sendCallbacks;
    const int jobCount = SplitIntoJobRanges(data.ranges, static_cast<int>(m_Records.size()), kMinimumRecordsPerJob);
    JobFence fence;
    ScheduleJobForEach(fence, &StepRecordsJob, &data, data.ranges, nullptr);
    // The jobs use data from this stack frame, and the code below changes the records, so both
    // need the wait.
    SyncFence(fence);

    // Records move in the array as others go: each is found by its pair.
    for (int job = 0; job < jobCount; ++job)
    {
        UpdateQueue& queue = data.queues[job];
        for (CollisionRecord2D* record : queue.compact)
            CompactEntries(*record);
        for (CollisionRecord2D* record : queue.remove)
        {
            // Indices go stale with each removal. With ten records and removals of 2 and 9,
            // removing 2 moves record 9 into slot 2, where this lookup then finds it.
            const size_t at = IndexOf(*record);
            if (at < m_Records.size())
                RemoveRecordAt(at);
        }
    }
    if (!sendCallbacks || m_Dispatching)
        return;
    // Messages go out job by job, with the triggers of a job ahead of its collisions.
    for (int job = 0; job < jobCount; ++job)
    {
        Dispatch(data.queues[job].triggers);
        Dispatch(data.queues[job].collisions);
    }
}

void PhysicsContacts2D::Dispatch(dynamic_array<QueuedMessage>& messages)
{
    if (messages.empty() || m_Dispatching)
        return;
    // The old flags are saved and restored whole, so guards already set by a caller survive.
    const uint32_t savedFlags = SetMessageGuardFlags(GetMessageGuardFlags() | kContactCallbackGuard);
    m_Dispatching = true;
    for (QueuedMessage& message : messages)
    {
        // A missing snapshot marks a trigger message. Each side is handed the other side's
        // collider, and a rigid body sharing its collider's object was already nulled, so two to
        // four messages are attempted.
        if (message.snapshot == nullptr)
        {
            SendTo(message.firstCollider->GetGameObjectPtr(), *message.message,
                   MessageData::Pointer(TypeOf<Collider2D>(), message.secondCollider));
            SendTo(GameObjectOf(message.firstRigidbody), *message.message,
                   MessageData::Pointer(TypeOf<Collider2D>(), message.secondCollider));
            SendTo(message.secondCollider->GetGameObjectPtr(), *message.message,
                   MessageData::Pointer(TypeOf<Collider2D>(), message.firstCollider));
            SendTo(GameObjectOf(message.secondRigidbody), *message.message,
                   MessageData::Pointer(TypeOf<Collider2D>(), message.firstCollider));
            continue;
        }
        const MessageData argument = MessageData::Pointer(TypeOf<Collision2D>(), message.snapshot);
        // Both sides share one snapshot, so this must be set before each side's sends for a
        // receiver to tell which collider is its own. The snapshot is freed with the queue once
        // the update ends.
        message.snapshot->currentCollider = message.firstCollider;
        SendTo(message.firstCollider->GetGameObjectPtr(), *message.message, argument);
        SendTo(GameObjectOf(message.firstRigidbody), *message.message, argument);
        message.snapshot->currentCollider = message.secondCollider;
        SendTo(message.secondCollider->GetGameObjectPtr(), *message.message, argument);
        SendTo(GameObjectOf(message.secondRigidbody), *message.message, argument);
    }
    m_Dispatching = false;
    SetMessageGuardFlags(savedFlags);
}
