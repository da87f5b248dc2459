/*
 * The kit callbacks only copy what they are told into the scene's buffers; DeliverReports later
 * sends messages in a fixed order: trigger enters and exits, trigger stays, collisions, then
 * broken joints. Trigger pairs outlive a step in two sets, one for pairs that want stay messages
 * and one for the rest, with each pair's key also listed under its colliders. Handlers can change
 * the sets while they are being walked, so an entry is first marked and queued, and the queued
 * entries are erased at the end of the delivery.
 */
#include <new>

#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsJointServices.h"
#include "Runtime/Dynamics/PhysicsMessages.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"

// The kit's contact, trigger and joint-break reports of a step, buffered in
// the scene and delivered as script messages after the write-back.

namespace
{
constexpr uint32_t kTriggerStatusFound = physkit::kEventTouchFound;
constexpr uint32_t kTriggerStatusLost = physkit::kEventTouchLost;
constexpr uint32_t kContactsOnStack = 64;

Rigidbody* BodyOfActor(physkit::Actor* actor)
{
    return actor != nullptr && actor->IsRigidDynamic() != nullptr ? static_cast<Rigidbody*>(actor->userData) : nullptr;
}

// Anything but a dynamic actor counts as standing still: a body moving at (0, -5, 0) against a
// static actor gives a relative velocity of (0, -5, 0) as actor 0 and (0, 5, 0) as actor 1.
Vector3f LinearVelocityOf(physkit::Actor* actor)
{
    physkit::RigidDynamic* dynamic = actor != nullptr ? actor->IsRigidDynamic() : nullptr;
    return dynamic != nullptr ? dynamic->GetLinearVelocity() : Vector3f::zero;
}

GameObject* GameObjectOf(const Component* component)
{
    return component != nullptr ? component->GetGameObjectPtr() : nullptr;
}

void SendToGameObject(GameObject* gameObject, const MessageIdentifier& message, MessageData data)
{
    if (gameObject != nullptr)
        gameObject->SendMessage(message, data);
}

MessageData ColliderArgument(Collider& collider)
{
    return MessageData::Pointer(TypeOf<Collider>(), &collider);
}

// Reads the message mask as it is now. A tracked pair is not asked again, so an object that gains
// the handler later needs TrackTriggerStayForCollider or TrackTriggerStayForRigidbody.
bool CanReceiveTriggerStay(const Component* component)
{
    const GameObject* gameObject = GameObjectOf(component);
    return gameObject != nullptr && (gameObject->GetSupportedMessages() & MessageMaskOf(kOnTriggerStay)) != 0;
}

// Keys are appended without a search for duplicates and stay listed after their pair is erased, so
// readers of the list must expect repeated keys and keys with no entry.
void AppendKeyOfCollider(PhysicsTriggerPairSet& set, const Collider* collider, const PhysicsTriggerPairKey& key)
{
    if (collider == nullptr)
        return;
    auto found = set.keysByCollider.Find(collider);
    if (found == set.keysByCollider.end())
        found = set.keysByCollider.Insert(collider, PhysicsTriggerPairSet::KeyList(kMemPhysics)).first;
    found->value.push_back(key);
}

// Marks the entry and queues it for removal when it is present unmarked;
// answers whether it was.
bool MarkForRemoval(PhysicsTriggerPairSet& set, const PhysicsTriggerPairKey& key, PhysicsTrackedTriggerPair* taken = nullptr)
{
    auto it = set.pairs.find(key);
    if (it == set.pairs.end() || it->second.removed)
        return false;
    if (taken != nullptr)
        *taken = it->second;
    it->second.removed = true;
    set.pendingRemovals.push_back(key);
    return true;
}

// Inserts or finds the entry, clears its mark and sets its colliders. While
// the stay messages walk the stay set, a new stay entry waits for the walk's
// end.
void TrackPair(PhysicsSceneData& scene, PhysicsTriggerPairSet& set, const PhysicsTriggerPairKey& key, Collider* a, Collider* b)
{
    auto it = set.pairs.find(key);
    if (it != set.pairs.end())
    {
        // Overwriting clears the mark. The key may still be queued from an earlier removal;
        // ErasePendingRemovals checks the mark again and keeps the entry.
        it->second = PhysicsTrackedTriggerPair{false, a, b};
    }
    else if (&set == &scene.m_TriggerStayPairs && scene.m_SendingTriggerStay)
    {
        // Inserting into a std::map leaves the running walk valid, but whether the walk still
        // reached the new pair would depend on how its shape addresses sort.
        scene.m_DeferredStayInserts.push_back({key, PhysicsTrackedTriggerPair{false, a, b}});
    }
    else
    {
        set.pairs.emplace(key, PhysicsTrackedTriggerPair{false, a, b});
    }
    AppendKeyOfCollider(set, a, key);
    AppendKeyOfCollider(set, b, key);
}

// Marks the pairs the collider takes part in without sending an exit message. The other collider's
// list keeps the key, so forgetting that one later meets an entry that is marked or gone.
void ForgetPairsInSet(PhysicsSceneData& scene, PhysicsTriggerPairSet& set, Collider& collider)
{
    auto found = set.keysByCollider.Find(&collider);
    if (found == set.keysByCollider.end())
        return;
    for (const PhysicsTriggerPairKey& key : found->value)
    {
        auto it = set.pairs.find(key);
        if (it != set.pairs.end())
        {
            if (it->second.removed)
                continue;
            it->second.removed = true;
        }
        else if (&set == &scene.m_TriggerStayPairs && scene.m_SendingTriggerStay)
        {
            scene.m_DeferredStayInserts.push_back({key, PhysicsTrackedTriggerPair{true, nullptr, nullptr}});
        }
        else
        {
            // The pair was erased earlier and only its key was left in the list. The marked
            // placeholder gets no stay message and goes with the queued removals.
            set.pairs.emplace(key, PhysicsTrackedTriggerPair{true, nullptr, nullptr});
        }
        set.pendingRemovals.push_back(key);
    }
    set.keysByCollider.Erase(found);
}

// Compares shape addresses without reading through the key, whose shapes may be released already.
// A collider that has since been given another shape fails the test.
bool OwnsShapesOfKey(const PhysicsTrackedTriggerPair& pair, const PhysicsTriggerPairKey& key)
{
    return pair.trigger != nullptr && pair.other != nullptr && pair.trigger->GetShape() == key.trigger &&
           pair.other->GetShape() == key.other;
}

void DeliverTriggerRecords(PhysicsSceneData& scene)
{
    for (const PhysicsTriggerRecord& record : scene.m_TriggerRecords)
    {
        Collider* a = record.trigger;
        Collider* b = record.other;
        if (a == nullptr || b == nullptr || a->GetShape() == nullptr || b->GetShape() == nullptr)
            continue;
        const PhysicsTriggerPairKey key{a->GetShape(), b->GetShape()};
        if (record.status == kTriggerStatusLost)
        {
            // Both sets are tried because TrackStayWhere can put a pair of the exit set into the
            // stay set too. The results are ignored: OnTrigger has already marked the pair when a
            // shape was removed, and the exit message is still due.
            MarkForRemoval(scene.m_TriggerStayPairs, key);
            MarkForRemoval(scene.m_TriggerExitPairs, key);
            SendPairMessage(*a, *b, kOnTriggerExit);
        }
        else if (record.status == kTriggerStatusFound)
        {
            const bool wantsStay = CanReceiveTriggerStay(a) || CanReceiveTriggerStay(b) || CanReceiveTriggerStay(b->GetAttachedRigidbody()) ||
                                   CanReceiveTriggerStay(a->GetAttachedRigidbody());
            // Tracked before the enter message, so a handler that makes the pair go away finds an
            // entry to mark. The stay walk follows in the same delivery, so a pair can get enter
            // and its first stay in one step.
            TrackPair(scene, wantsStay ? scene.m_TriggerStayPairs : scene.m_TriggerExitPairs, key, a, b);
            SendPairMessage(*a, *b, kOnTriggerEnter);
        }
    }
    scene.m_TriggerRecords.clear_dealloc();
}

void DeliverTriggerStay(PhysicsSceneData& scene)
{
    PhysicsTriggerPairSet& set = scene.m_TriggerStayPairs;
    scene.m_SendingTriggerStay = true;
    for (auto& [key, pair] : set.pairs)
    {
        if (pair.removed)
            continue;
        if (OwnsShapesOfKey(pair, key))
        {
            SendPairMessage(*pair.trigger, *pair.other, kOnTriggerStay);
            continue;
        }
        // One side's shape has changed since the pair was tracked. The entry is marked rather than
        // erased because the loop stands on it.
        pair.removed = true;
        set.pendingRemovals.push_back(key);
    }
    scene.m_SendingTriggerStay = false;
    for (auto& [key, pair] : scene.m_DeferredStayInserts)
    {
        auto it = set.pairs.find(key);
        if (it == set.pairs.end())
            set.pairs.emplace(key, pair);
        else if (!pair.removed)
            it->second = pair;
    }
    scene.m_DeferredStayInserts.clear_dealloc();
}

// Both sides receive the same record, so the flag is set anew before each send: 0 while side 0 is
// addressed, 1 for side 1. A body's game object takes precedence over the collider's.
void SendCollisionToSide(PhysicsCollisionRecord& record, int side, const MessageIdentifier& message)
{
    record.flipped = side == 1 ? 1 : 0;
    Component* receiver = record.bodies[side] != nullptr ? static_cast<Component*>(record.bodies[side]) : record.colliders[side];
    SendToGameObject(GameObjectOf(receiver), message, MessageData::Pointer(TypeOf<Collision>(), &record));
}

void DeliverCollisionRecords(PhysicsSceneData& scene)
{
    // Table order is send order when a record has several event bits: found and persists together
    // send enter to both sides, then stay to both sides.
    static const struct
    {
        uint32_t event;
        const MessageIdentifier* message;
    } kCollisionEvents[] = {
        {physkit::kEventTouchFound, &kOnCollisionEnter},
        {physkit::kEventTouchLost, &kOnCollisionExit},
        {physkit::kEventTouchPersists, &kOnCollisionStay},
    };
    for (PhysicsCollisionRecord& record : scene.m_CollisionRecords)
    {
        for (const auto& entry : kCollisionEvents)
        {
            if ((record.events & entry.event) == 0)
                continue;
            SendCollisionToSide(record, 0, *entry.message);
            SendCollisionToSide(record, 1, *entry.message);
        }
    }
    scene.m_CollisionRecords.clear_dealloc();
}

// Joints are held as instance ids and resolved again before use, because a handler or an earlier
// destruction may have taken one away in the meantime.
void DeliverBrokenJoints(PhysicsSceneData& scene)
{
    PhysicsJointServices& joints = GetPhysicsJointServices();
    dynamic_array<float> forces(kMemTempAlloc);
    forces.resize_initialized(scene.m_BrokenJoints.size(), 0.0f);
    // The forces are read before the first message or destruction can alter a joint. A joint on an
    // inactive object keeps 0 and gets no message, but is still destroyed below.
    for (size_t i = 0; i < scene.m_BrokenJoints.size(); ++i)
    {
        const InstanceID id = scene.m_BrokenJoints[i];
        GameObject* gameObject = joints.Resolves(id) ? joints.GetGameObject(id) : nullptr;
        if (gameObject != nullptr && gameObject->IsActive())
            forces[i] = joints.GetLastConstraintForceMagnitude(id);
    }
    for (size_t i = 0; i < scene.m_BrokenJoints.size(); ++i)
    {
        const InstanceID id = scene.m_BrokenJoints[i];
        if (!joints.Resolves(id))
            continue;
        GameObject* gameObject = joints.GetGameObject(id);
        if (gameObject != nullptr && gameObject->IsActive())
        {
            ExecutionRestrictionsScope restricted(kDisallowImmediateDestruction);
            MessageData force = MessageData::Float(forces[i]);
            gameObject->SendMessage(kOnJointBreak, force);
        }
        if (joints.Resolves(id) && joints.GetGameObject(id) != nullptr)
            joints.DestroyImmediate(id);
    }
    scene.m_BrokenJoints.clear_dealloc();
}

void ErasePendingRemovals(PhysicsTriggerPairSet& set)
{
    for (const PhysicsTriggerPairKey& key : set.pendingRemovals)
    {
        // A pair tracked again after its removal was queued is unmarked and stays; a key queued
        // twice finds nothing the second time.
        auto it = set.pairs.find(key);
        if (it != set.pairs.end() && it->second.removed)
            set.pairs.erase(it);
    }
    set.pendingRemovals.clear_dealloc();
}

// The keys of the exit set's unmarked entries that `matches` accepts, tracked
// in the stay set too.
template <class Match> void TrackStayWhere(PhysicsSceneData& scene, Match matches)
{
    dynamic_array<std::pair<PhysicsTriggerPairKey, PhysicsTrackedTriggerPair>> found(kMemTempAlloc);
    for (const auto& [key, pair] : scene.m_TriggerExitPairs.pairs)
        if (!pair.removed && matches(pair))
            found.push_back({key, pair});
    for (const auto& [key, pair] : found)
        TrackPair(scene, scene.m_TriggerStayPairs, key, pair.trigger, pair.other);
}
} // namespace

void SimulationCallbackReceiver::OnConstraintBreak(physkit::ConstraintInfo* constraints, uint32_t count)
{
    PhysicsJointServices& joints = GetPhysicsJointServices();
    for (uint32_t i = 0; i < count; ++i)
    {
        // Only the id is buffered here; DeliverBrokenJoints sends the message and destroys the
        // joint. A kit joint that resolves to no joint is dropped.
        const InstanceID id = joints.JointOfKitJoint(constraints[i].externalReference);
        if (id != kInstanceIDNone && joints.Resolves(id))
            m_Scene.m_BrokenJoints.push_back(id);
    }
}

void SimulationCallbackReceiver::OnWake(physkit::Actor**, uint32_t) {}
void SimulationCallbackReceiver::OnSleep(physkit::Actor**, uint32_t) {}
void SimulationCallbackReceiver::OnAdvance() {}

void SimulationCallbackReceiver::OnContact(const physkit::ContactPairHeader& header, const physkit::ContactPair* pairs, uint32_t count)
{
    // Once an actor is removed, its user data and velocity may no longer be read, so the whole
    // report is dropped first.
    if ((header.flags & (physkit::kPairHeaderRemovedActor0 | physkit::kPairHeaderRemovedActor1)) != 0)
        return;
    const Vector3f relativeVelocity = LinearVelocityOf(header.actors[0]) - LinearVelocityOf(header.actors[1]);
    physkit::ContactPairPoint onStack[kContactsOnStack];
    dynamic_array<physkit::ContactPairPoint> onHeap(kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        const physkit::ContactPair& pair = pairs[i];
        if ((pair.flags & (physkit::kContactPairRemovedShape0 | physkit::kContactPairRemovedShape1)) != 0)
            continue;
        // A pair without contact points still gets its record, and its messages, with an empty
        // contact list.
        PhysicsCollisionRecord& record = m_Scene.m_CollisionRecords.emplace_back();
        record.events = pair.events;
        record.bodies[0] = BodyOfActor(header.actors[0]);
        record.bodies[1] = BodyOfActor(header.actors[1]);
        record.colliders[0] = static_cast<Collider*>(pair.shapes[0]->userData);
        record.colliders[1] = static_cast<Collider*>(pair.shapes[1]->userData);
        record.relativeVelocity = relativeVelocity;
        if (pair.contactCount == 0)
            continue;
        physkit::ContactPairPoint* points = onStack;
        if (pair.contactCount > kContactsOnStack)
        {
            onHeap.resize_uninitialized(pair.contactCount);
            points = onHeap.data();
        }
        const uint32_t extracted = pair.ExtractContacts(points, pair.contactCount);
        const bool hasImpulses = (pair.flags & physkit::kContactPairHasImpulses) != 0;
        record.contacts.reserve(extracted);
        for (uint32_t p = 0; p < extracted; ++p)
        {
            PhysicsContactRecord& contact = record.contacts.emplace_back();
            contact.colliders[0] = record.colliders[0];
            contact.colliders[1] = record.colliders[1];
            contact.point = points[p].position;
            contact.normal = points[p].normal;
            contact.separation = points[p].separation;
            // The total is the vector sum over the points: impulses (0, 3, 0) and (0, 5, 0) give
            // (0, 8, 0). Without the flag it stays zero.
            if (hasImpulses)
                record.totalImpulse += points[p].impulse;
        }
    }
}

void SimulationCallbackReceiver::OnTrigger(physkit::TriggerPair* pairs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const physkit::TriggerPair& pair = pairs[i];
        if ((pair.flags & (physkit::kTriggerPairRemovedTrigger | physkit::kTriggerPairRemovedOther)) == 0)
        {
            m_Scene.m_TriggerRecords.push_back(
                {pair.status, static_cast<Collider*>(pair.triggerShape->userData), static_cast<Collider*>(pair.otherShape->userData)});
            continue;
        }
        // A removed shape serves only as an address: its user data is not read, and the colliders
        // come from the tracked entry. A pair that was not tracked, or was already forgotten,
        // leaves no record and so sends no exit message.
        const PhysicsTriggerPairKey key{pair.triggerShape, pair.otherShape};
        PhysicsTrackedTriggerPair taken;
        const bool inStay = MarkForRemoval(m_Scene.m_TriggerStayPairs, key, &taken);
        const bool inExit = MarkForRemoval(m_Scene.m_TriggerExitPairs, key, inStay ? nullptr : &taken);
        if (inStay || inExit)
            m_Scene.m_TriggerRecords.push_back({pair.status, taken.trigger, taken.other});
    }
}

void SendPairMessage(Collider& a, Collider& b, const MessageIdentifier& message)
{
    SendToGameObject(GameObjectOf(&a), message, ColliderArgument(b));
    Rigidbody* bodyOfB = b.GetAttachedRigidbody();
    GameObject* otherSide = bodyOfB != nullptr ? GameObjectOf(bodyOfB) : GameObjectOf(&b);
    SendToGameObject(otherSide, message, ColliderArgument(a));
    // In the reports above A is the pair's trigger, while B may be an ordinary collider, for which
    // the body's object alone is told. Kit scenes also report trigger against trigger, so B has to
    // be asked.
    if (otherSide != GameObjectOf(&b) && b.GetIsTrigger())
        SendToGameObject(GameObjectOf(&b), message, ColliderArgument(a));
    Rigidbody* bodyOfA = a.GetAttachedRigidbody();
    GameObject* ownSide = bodyOfA != nullptr ? GameObjectOf(bodyOfA) : GameObjectOf(&a);
    if (ownSide != GameObjectOf(&a))
        SendToGameObject(ownSide, message, ColliderArgument(b));
}

void PhysicsSceneData::DeliverReports()
{
    {
        // The trigger and collision buffers hold plain pointers to colliders and bodies, so
        // handlers must not destroy objects on the spot while these are walked. Broken joints are
        // handled outside the scope because that step destroys them itself.
        ExecutionRestrictionsScope restricted(kDisallowImmediateDestruction);
        DeliverTriggerRecords(*this);
        DeliverTriggerStay(*this);
        DeliverCollisionRecords(*this);
    }
    DeliverBrokenJoints(*this);
    // Erasing comes last, as handlers in the steps above may still forget pairs and queue their
    // keys.
    ErasePendingRemovals(m_TriggerStayPairs);
    ErasePendingRemovals(m_TriggerExitPairs);
}

// Works at once even inside a stay walk, which skips marked entries; the entries themselves go at
// the end of the running or next delivery.
void ForgetTriggerPairsOfCollider(PhysicsSceneData& scene, Collider& collider)
{
    ForgetPairsInSet(scene, scene.m_TriggerExitPairs, collider);
    ForgetPairsInSet(scene, scene.m_TriggerStayPairs, collider);
}

void TrackTriggerStayForCollider(PhysicsSceneData& scene, Collider& collider)
{
    TrackStayWhere(scene, [&collider](const PhysicsTrackedTriggerPair& pair) { return pair.trigger == &collider || pair.other == &collider; });
}

// Trigger messages also go to the attached body's game object, so a handler gained there concerns
// the pairs of the colliders attached to the body.
void TrackTriggerStayForRigidbody(PhysicsSceneData& scene, Rigidbody& body)
{
    TrackStayWhere(scene, [&body](const PhysicsTrackedTriggerPair& pair)
                   { return (pair.trigger != nullptr && pair.trigger->GetAttachedRigidbody() == &body) ||
                            (pair.other != nullptr && pair.other->GetAttachedRigidbody() == &body); });
}
