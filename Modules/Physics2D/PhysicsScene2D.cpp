/*
 * Builds and tears down one solver world with the objects its callbacks need, and keeps the lists
 * of joints, listeners and bodies that surround a step. CreateWorld has to run before a step has
 * any effect: until then StepWorld returns at once and IsEmpty answers true. StepWorld drives
 * contacts into the store through the listener, and CheckJointBreaks afterwards reads the
 * reactions that step left in the joints. Bodies are filed by transform depth in fixed buckets,
 * apart from the world itself. The listed joints, listeners and bodies are plain pointers that are
 * not deleted here.
 */
#include "Modules/Physics2D/PhysicsScene2D.h"

#include <cmath>
#include <limits>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DHooks.h"
#include "Modules/Physics2D/Physics2DMessages.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/r2World.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr uint32_t kJointBreakGuard = 0x1;
// A limit of infinity switches its check off, so CheckJointBreaks doesn't even compute the
// reaction for it.
constexpr float kUnbreakable = std::numeric_limits<float>::infinity();
} // namespace

PhysicsScene2D::PhysicsScene2D(MemLabelId label, int32_t handle)
    : m_Label(label), m_Handle(handle), m_StepListeners(label), m_Joints(label), m_IgnoredPairs(label), m_InterpolationList(label)
{
}

PhysicsScene2D::~PhysicsScene2D()
{
    DestroyWorld();
}

// Does nothing when a world exists, so a change of the gravity setting doesn't reach a live world
// through here.
void PhysicsScene2D::CreateWorld()
{
    if (m_World != nullptr)
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const Vector2f gravity = settings != nullptr ? settings->GetGravity() : Vector2f(0.0f, 0.0f);
    m_World = new r2World(r2Vec2(gravity.x, gravity.y));
    // The store comes before the listener, which keeps a reference to it.
    m_Contacts = new PhysicsContacts2D(m_Label);
    m_Listener = new WorldContactListener2D(*m_Contacts);
    m_World->SetContactListener(m_Listener);
    m_Filter = new WorldContactFilter2D(*this);
    m_World->SetContactFilter(m_Filter);

    r2BodyDef ground;
    ground.type = r2_staticBody;
    ground.allowSleep = true;
    ground.awake = false;
    // Null user data sets the ground apart from the bodies of Rigidbody2D, which store their owner
    // there.
    ground.userData = nullptr;
    ground.gravityScale = 1.0f;
    m_GroundBody = m_World->CreateBody(&ground);
}

// May be called repeatedly, since a null world ends it; the destructor relies on that. A
// Rigidbody2D reaches the world through its body when it is deleted, so rigid bodies have to go
// before this runs.
void PhysicsScene2D::DestroyWorld()
{
    if (m_World == nullptr)
        return;
    // The world lets go of the listener and the filter before they are deleted, so destroying the
    // ground body below can't call into freed objects.
    m_World->SetContactListener(nullptr);
    delete m_Listener;
    m_Listener = nullptr;
    m_World->SetContactFilter(nullptr);
    delete m_Filter;
    m_Filter = nullptr;
    delete m_Contacts;
    m_Contacts = nullptr;
    m_World->DestroyBody(m_GroundBody);
    m_GroundBody = nullptr;
    delete m_World;
    m_World = nullptr;
    m_IgnoredPairs.ClearDealloc();
}

bool PhysicsScene2D::IsEmpty() const
{
    if (m_World == nullptr)
        return true;
    if (m_World->GetBodyCount() != 1 || m_World->GetJointCount() != 0)
        return false;
    // With a body count of 1 the head of the list is the ground body. Its fixtures count as
    // content, so a scene holding nothing but static colliders is not empty.
    const r2Body* ground = m_World->GetBodyList();
    return ground->GetFixtureList() == nullptr && ground->GetJointList() == nullptr;
}

void PhysicsScene2D::StepWorld(int32_t velocityIterations, int32_t positionIterations, float timeStep)
{
    if (m_World == nullptr)
        return;
    // Advanced before the step, so contact callbacks raised during it find the new count.
    m_Contacts->IncrementStepCounter();
    m_World->Step(velocityIterations, positionIterations, timeStep);
}

void PhysicsScene2D::StepListeners(float timeStep)
{
    // A listener may leave the list while it steps: the next entry is read
    // after the call.
    for (size_t i = 0; i < m_StepListeners.size(); ++i)
    {
        IStepListener2D* listener = m_StepListeners[i];
        if (listener != nullptr && listener->IsAttached())
            listener->Step(timeStep);
    }
}

void PhysicsScene2D::CheckJointBreaks(float timeStep)
{
    if (m_Joints.empty())
        return;
    // A breaking joint leaves the list when its component goes.
    dynamic_array<IJoint2D*> joints(m_Joints, kMemTempAlloc);
    for (IJoint2D* joint : joints)
    {
        bool breaks = false;
        if (joint->GetBreakForce() != kUnbreakable)
            breaks = GetJointReactionForce2D(*joint, timeStep).Length() > joint->GetBreakForce();
        if (!breaks && joint->GetBreakTorque() != kUnbreakable)
            breaks = GetJointReactionTorque2D(*joint, timeStep) > joint->GetBreakTorque();
        if (!breaks)
            continue;

        Component* component = joint->GetComponent();
        // The id is taken before the message goes out, because a handler may destroy the component
        // and leave the pointer dangling.
        const InstanceID id = component != nullptr ? component->GetInstanceID() : kInstanceIDNone;
        // The guard bit is added for the send alone; putting the saved flags back keeps a bit that
        // was already set by an outer call.
        const uint32_t savedFlags = SetMessageGuardFlags(GetMessageGuardFlags() | kJointBreakGuard);
        if (GameObject* gameObject = joint->GetGameObject())
        {
            MessageData argument = MessageData::Pointer(TypeOf<Component>(), component);
            gameObject->SendMessage(kOnJointBreak2D, argument);
        }
        SetMessageGuardFlags(savedFlags);
        // Looked up again by id: a component that the handler destroyed, or one without a game
        // object, is not destroyed a second time.
        Object* still = id != kInstanceIDNone ? InstanceIDToObjectIfLoaded(id) : nullptr;
        if (still != nullptr && still->IsDerivedFrom<Component>() && static_cast<Component*>(still)->GetGameObjectPtr() != nullptr)
            DestroyObjectChecked(still);
    }
}

bool PhysicsScene2D::IsCollisionIgnored(const Collider2D* a, const Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b || m_IgnoredPairs.empty())
        return false;
    const Collider2D* first = a;
    const Collider2D* second = b;
    // Pairs are keyed with the lower instance id first, so both argument orders reach one entry:
    // ids 20 and 12 are looked up as (12, 20).
    if (second->GetInstanceID() < first->GetInstanceID())
        std::swap(first, second);
    return m_IgnoredPairs.Find(first, second, PhysicsContacts2D::PairHash(*first, *second)) != m_IgnoredPairs.end();
}

void PhysicsScene2D::ForgetIgnoredPairs(const Collider2D& collider)
{
    if (m_IgnoredPairs.empty())
        return;
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
    {
        // The iterator moves on before the erase, which would invalidate the entry it stood on.
        auto current = it++;
        if (current->key.first == &collider || current->key.second == &collider)
            m_IgnoredPairs.Erase(current);
    }
}

dynamic_array<Rigidbody2D*>& PhysicsScene2D::GetDepthBucket(int depth)
{
    if (depth >= kDepthBucketCount)
    {
        ErrorString("Rigidbody2D hierarchy too deep to perform ordering.  Nested Rigidbody2D might not update in the correct order.");
        return m_DepthBuckets[kDepthBucketCount - 1];
    }
    return m_DepthBuckets[depth < 0 ? 0 : depth];
}

// Clamps without logging, unlike GetDepthBucket: a body at depth 70 goes quietly into bucket 63. A
// missing transform counts as depth 0. The body must not be in a bucket already, as duplicates
// aren't checked.
void PhysicsScene2D::AddToDepthBucket(Rigidbody2D& rigidbody)
{
    Transform* transform = rigidbody.GetGameObject().GetTransformPtr();
    int depth = transform != nullptr ? transform->GetDepth() : 0;
    depth = depth < 0 ? 0 : (depth >= kDepthBucketCount ? kDepthBucketCount - 1 : depth);
    m_DepthBuckets[depth].push_back(&rigidbody);
    m_OrderChanged = true;
}

void PhysicsScene2D::RemoveFromDepthBucket(Rigidbody2D& rigidbody)
{
    // Searches every bucket, since the transform's depth may have changed since the body was
    // filed.
    for (dynamic_array<Rigidbody2D*>& bucket : m_DepthBuckets)
        for (size_t i = 0; i < bucket.size(); ++i)
            if (bucket[i] == &rigidbody)
            {
                bucket.erase(bucket.begin() + i);
                break;
            }
    const int32_t index = rigidbody.GetInterpolationIndex();
    // The slot is nulled rather than erased, so the indices held by other bodies stay valid.
    // Whoever walks the interpolation list must skip nulls.
    if (index >= 0 && static_cast<size_t>(index) < m_InterpolationList.size())
        m_InterpolationList[index] = nullptr;
    rigidbody.SetInterpolationIndex(-1);
    m_OrderChanged = true;
}
