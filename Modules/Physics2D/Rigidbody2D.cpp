/*
 * Ties a game object to a solver body and keeps the two in line: constraints, velocities waiting
 * to be applied, poses for smoothing and the link to the nearest rigid body above.
 * AttachRigidbody2D and DetachRigidbody2D are the ways in and out; they keep the manager's map,
 * the parent links, the depth buckets and the collider shapes consistent, and their order of steps
 * matters. The map, keyed by the game object's instance id, is what FindRigidbody2D and the parent
 * search rely on. The solver body may be null, and the methods that use it check for that.
 */
#include "Modules/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DHooks.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Solver/r2Joint.h"
#include "Modules/Physics2D/Solver/r2World.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kFreezeDampingRatio = 0.7f;

// Appends depth first, without clearing the list, and doesn't stop at a descendant that has a
// rigid body of its own.
void CollectColliders(Transform& transform, dynamic_array<Collider2D*>& out)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Component& component = gameObject->GetComponentAtIndex(i);
            if (component.IsDerivedFrom<Collider2D>())
                out.push_back(static_cast<Collider2D*>(&component));
        }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectColliders(transform.GetChild(i), out);
}

// A rigid body coming or going may be the nearest one above others.
void RefreshParentRigidbodies(PhysicsManager2D& manager)
{
    // FindParentRigidbody searches through the manager's map, so the map must be updated before
    // this call: a body just inserted is found, one just erased no longer is.
    for (auto& entry : manager.GetRigidbodies())
        entry.value->FindParentRigidbody();
}
} // namespace

// Without a world or a transform the object stays without a solver body.
Rigidbody2D::Rigidbody2D(GameObject& gameObject, PhysicsScene2D& scene, r2BodyType type)
    : m_GameObject(&gameObject), m_Scene(&scene), m_Type(type)
{
    r2World* world = scene.GetWorld();
    Transform* transform = gameObject.GetTransformPtr();
    if (world == nullptr || transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    Quaternionf rotation = transform->GetRotation();
    // A quaternion and its negative are the same rotation. Making w non-negative keeps the angle
    // below within -pi to pi: a turn of 270 degrees has z 0.707 and w -0.707, is flipped to -0.707
    // and 0.707, and gives -90 degrees.
    if (rotation.w < 0.0f)
        rotation = Quaternionf{-rotation.x, -rotation.y, -rotation.z, -rotation.w};
    r2BodyDef def;
    def.type = type;
    def.position = r2Vec2(position.x, position.y);
    // Takes just the turn about z; a tilt about x or y has no place in the 2D world.
    def.angle = 2.0f * std::atan2(rotation.z, rotation.w);
    def.userData = this;
    m_MassSettings.reapplyConstraints = &ReapplyConstraints;
    m_MassSettings.owner = this;
    m_Body = world->CreateBody(&def);
    // The body keeps the address of a member whose owner is this object, so a Rigidbody2D must not
    // move in memory while its body lives.
    if (m_Body != nullptr)
        m_Body->SetMassSettings(&m_MassSettings);
}

Rigidbody2D::~Rigidbody2D()
{
    if (m_Body == nullptr)
        return;
    // The freeze joints go while their body still exists. The mass settings are detached next, so
    // the body can't call back into an object being destroyed.
    UpdateConstraints(true);
    m_Body->SetMassSettings(nullptr);
    m_Body->GetWorld()->DestroyBody(m_Body);
    m_Body = nullptr;
}

void Rigidbody2D::SetConstraints(uint32_t constraints)
{
    m_Constraints = constraints;
    UpdateConstraints(false);
}

void Rigidbody2D::SetSleepState(bool sleep)
{
    if (m_Body != nullptr)
        m_Body->SetAwake(!sleep);
}

void Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& out) const
{
    out.clear();
    if (m_Body == nullptr)
        return;
    for (r2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
        if (Collider2D* collider = static_cast<Collider2D*>(fixture->GetUserData()))
            out.push_back(collider);
    // A collider with several fixtures shows up once for each, so the list is sorted and made
    // unique: A, B, A becomes A, B. The resulting order is by address and says nothing about
    // creation.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// Entry point for the body's mass computation. The freeze joints are anchored at the centre of
// mass, so they have to be rebuilt when that changes.
void Rigidbody2D::ReapplyConstraints(void* owner)
{
    static_cast<Rigidbody2D*>(owner)->UpdateConstraints(false);
}

// Rebuilds from scratch: both freeze joints are destroyed, then those asked for are created at the
// body's present place. With removeOnly none come back, which the destructor uses.
void Rigidbody2D::UpdateConstraints(bool removeOnly)
{
    // The mass computation of SetFixedRotation comes back here.
    if (m_Body == nullptr || m_ApplyingConstraints)
        return;
    m_ApplyingConstraints = true;
    r2World* world = m_Body->GetWorld();
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
    for (r2Joint*& joint : m_FreezeJoints)
        if (joint != nullptr)
        {
            world->DestroyJoint(joint);
            // Cleared at once, because the next call would otherwise destroy the same joint twice.
            joint = nullptr;
        }
    if (!removeOnly && m_Body->GetType() != r2_staticBody && m_Scene->GetGroundBody() != nullptr)
    {
        // A wheel joint leaves movement along its axis free and holds the body across it. Bit 0
        // therefore takes the y axis to freeze x, and bit 1 takes the x axis to freeze y; rotation
        // is handled by the fixed-rotation flag above.
        const r2Vec2 axes[2] = {r2Vec2(0.0f, 1.0f), r2Vec2(1.0f, 0.0f)};
        for (int axis = 0; axis < 2; ++axis)
        {
            if ((m_Constraints & (1u << axis)) == 0)
                continue;
            r2WheelJointDef def;
            // Anchored to the ground body at the current centre of mass, so the body is held on
            // the line it is on now.
            def.Initialize(m_Scene->GetGroundBody(), m_Body, m_Body->GetWorldCenter(), axes[axis]);
            def.frequencyHz = 0.0f;
            def.dampingRatio = kFreezeDampingRatio;
            def.enableMotor = false;
            def.collideConnected = true;
            m_FreezeJoints[axis] = world->CreateJoint(&def);
        }
    }
    m_ApplyingConstraints = false;
}

// Needed after the transform's depth changes. The removal also drops the body's interpolation slot
// and sets its index to -1.
void Rigidbody2D::UpdateDepthBucket()
{
    m_Scene->RemoveFromDepthBucket(*this);
    m_Scene->AddToDepthBucket(*this);
}

// Starts at the parent, so a body never finds itself, and stops at the nearest one. The stored
// pointer is cleared first, so a static body or one with nothing above it ends with null.
Rigidbody2D* Rigidbody2D::FindParentRigidbody()
{
    m_ParentRigidbody = nullptr;
    if (GetBodyType() == r2_staticBody)
        return nullptr;
    for (Transform* parent = m_GameObject->GetTransform().GetParent(); parent != nullptr; parent = parent->GetParent())
        if (GameObject* gameObject = parent->GetGameObjectPtr())
            if (Rigidbody2D* found = FindRigidbody2D(*gameObject))
            {
                m_ParentRigidbody = found;
                return found;
            }
    return nullptr;
}

void Rigidbody2D::RecreateJoints()
{
    if (m_Body == nullptr)
        return;
    // Recreating takes the joint out of the body's list.
    dynamic_array<IJoint2D*> joints(kMemTempAlloc);
    for (r2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
        if (IJoint2D* joint = static_cast<IJoint2D*>(edge->joint->GetUserData()))
            joints.push_back(joint);
    const bool worldNotPlaying = !IsWorldPlaying();
    for (IJoint2D* joint : joints)
        RecreateJoint2D(*joint, worldNotPlaying);
}

// Puts the body at the origin at rest, then rebuilds its joints against the new pose. A static
// body has no velocity to clear, and with fixed rotation the angular one is left alone.
void Rigidbody2D::ResetInvalidPose()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(r2Vec2(0.0f, 0.0f), 0.0f);
    if (m_Body->GetType() == r2_staticBody)
    {
        RecreateJoints();
        return;
    }
    m_Body->SetLinearVelocity(r2Vec2(0.0f, 0.0f));
    if (!m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(0.0f);
    RecreateJoints();
}

Vector2f Rigidbody2D::GetVelocity() const
{
    // Synced first, since pushing transform changes may alter the body.
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->AutoSyncTransforms();
    if (m_Body == nullptr || m_Body->GetType() == r2_staticBody)
        return Vector2f(0.0f, 0.0f);
    // A velocity still waiting to be applied wins over the body's, so a caller reads back what was
    // last set.
    if (m_HasPendingLinear)
        return m_PendingLinear;
    return Vector2f(m_Body->GetLinearVelocity().x, m_Body->GetLinearVelocity().y);
}

float Rigidbody2D::GetAngularVelocity() const
{
    if (m_Body == nullptr || m_Body->GetType() == r2_staticBody)
        return 0.0f;
    // The body and the pending value are both in radians per second; the factor is 180 / pi, so
    // 3.14159 comes out as about 180 degrees.
    return (m_HasPendingAngular ? m_PendingAngular : m_Body->GetAngularVelocity()) * 57.29578f;
}

void Rigidbody2D::RefreshAttachedColliders()
{
    if (m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
    {
        // Colliders that are disabled, driven by an effector or without fixtures are left as they
        // are.
        if (!collider->GetEnabled() || collider->GetUsedByEffector() || collider->GetFixtures().empty())
            continue;
        collider->RefreshFilterAndMaterial();
        // On a static body the bodies resting against it are woken too, so that they react to the
        // changed filter or material.
        if (m_Body->GetType() == r2_staticBody)
            collider->WakeTouchingBodies();
    }
    m_Body->SetAwake(true);
}

void Rigidbody2D::ApplyPendingLinearVelocity()
{
    if (!m_HasPendingLinear)
        return;
    // The flag drops even when there is no body, so a pending value is used at most once.
    m_HasPendingLinear = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetType() != r2_staticBody)
    {
        // A pending velocity of zero doesn't wake a sleeping body.
        if (m_PendingLinear.x != 0.0f || m_PendingLinear.y != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetLinearVelocity(r2Vec2(m_PendingLinear.x, m_PendingLinear.y));
    }
    // The damping is written along with a pending velocity; with none pending the early return
    // leaves it untouched.
    m_Body->m_LinearDamping = m_LinearDrag;
}

void Rigidbody2D::ApplyPendingAngularVelocity()
{
    if (!m_HasPendingAngular)
        return;
    m_HasPendingAngular = false;
    if (m_Body == nullptr)
        return;
    // With fixed rotation the pending turn is discarded, though the damping is still copied.
    if (m_Body->GetType() != r2_staticBody && !m_Body->IsFixedRotation())
    {
        if (m_PendingAngular != 0.0f)
            m_Body->SetAwake(true);
        m_Body->SetAngularVelocity(m_PendingAngular);
    }
    m_Body->m_AngularDamping = m_AngularDrag;
}

// Has to run before the current pose is overwritten by the next step, or both poses would be equal
// and nothing would be blended.
void Rigidbody2D::StorePreviousPose()
{
    if (m_Interpolation == kInterpolateNone)
    {
        m_PreviousPoseValid = false;
        return;
    }
    m_PreviousPosition = m_CurrentPosition;
    m_PreviousRotation = m_CurrentRotation;
    m_PreviousPoseValid = true;
}

// Blends between the last two poses or projects ahead of the current one. With interpolation off
// just the output z is written.
void Rigidbody2D::InterpolatePose(float t, double elapsed)
{
    if (m_Interpolation == kInterpolate)
    {
        // At t 0 this is the previous pose, at t 1 the current one: from x 2 to x 6 with t 0.25 it
        // gives 1.5 + 1.5 = 3.
        m_OutputPosition.x = t * m_CurrentPosition.x + (1.0f - t) * m_PreviousPosition.x;
        m_OutputPosition.y = t * m_CurrentPosition.y + (1.0f - t) * m_PreviousPosition.y;
        m_OutputRotation = Slerp(m_PreviousRotation, m_CurrentRotation, t);
    }
    else if (m_Interpolation == kExtrapolate)
    {
        r2Vec2 velocity(0.0f, 0.0f);
        float angularVelocity = 0.0f;
        if (m_Body != nullptr && m_Body->GetType() != r2_staticBody)
        {
            // Pending velocities come first, as they are what the body will be given.
            velocity = m_HasPendingLinear ? r2Vec2(m_PendingLinear.x, m_PendingLinear.y) : m_Body->GetLinearVelocity();
            angularVelocity = m_HasPendingAngular ? m_PendingAngular : m_Body->GetAngularVelocity();
        }
        const float seconds = static_cast<float>(elapsed);
        // From x 5 at a velocity of 3, an elapsed time of 0.02 seconds gives 5.06.
        m_OutputPosition.x = m_CurrentPosition.x + seconds * velocity.x;
        m_OutputPosition.y = m_CurrentPosition.y + seconds * velocity.y;
        // The turn since the last step, about z, in front of its rotation.
        const float half = 0.5f * seconds * angularVelocity;
        // A quaternion holds half the angle: 0.5 seconds at 2 radians per second give half = 0.5,
        // a turn of 1 radian.
        m_OutputRotation = Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * m_CurrentRotation;
    }
    // The simulation doesn't move z, so it is carried over from the stored previous pose in both
    // modes.
    m_OutputPosition.z = m_PreviousPosition.z;
}

Rigidbody2D* FindRigidbody2D(const GameObject& gameObject)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return nullptr;
    auto found = manager->GetRigidbodies().Find(gameObject.GetInstanceID());
    return found != manager->GetRigidbodies().end() ? found->value : nullptr;
}

// Returns null when the object already has a rigid body, or when there is no manager or no scene
// with a world. The caller chooses the body type here.
Rigidbody2D* AttachRigidbody2D(GameObject& gameObject, r2BodyType type)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr || FindRigidbody2D(gameObject) != nullptr)
        return nullptr;
    PhysicsScene2D* scene = manager->GetColliderScene(&gameObject);
    if (scene == nullptr || scene->GetWorld() == nullptr)
        return nullptr;
    Rigidbody2D* rigidbody = new Rigidbody2D(gameObject, *scene, type);
    // Inserted before the parent links are refreshed and the shapes rebuilt, so that lookups made
    // during those steps already find the new body.
    manager->GetRigidbodies().Insert(gameObject.GetInstanceID(), rigidbody);
    RefreshParentRigidbodies(*manager);
    scene->AddToDepthBucket(*rigidbody);
    manager->SetRigidbodyTransformInterest(gameObject, true, rigidbody);
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    if (Transform* transform = gameObject.GetTransformPtr())
        CollectColliders(*transform, colliders);
    // Colliders below the object may have had their shapes on another body, so those known to the
    // manager are rebuilt. The rest have no turn here.
    for (Collider2D* collider : colliders)
        if (collider->IsAddedToManager())
            collider->RecreateShapes(nullptr);
    return rigidbody;
}

// Takes the body out of all lookups first and deletes it last. The pointer is invalid afterwards.
void DetachRigidbody2D(Rigidbody2D* rigidbody)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (rigidbody == nullptr || manager == nullptr)
        return;
    manager->GetRigidbodies().Erase(rigidbody->GetGameObject().GetInstanceID());
    // Other bodies may hold this one as their parent; the refresh replaces those pointers before
    // the delete makes them dangle.
    RefreshParentRigidbodies(*manager);
    manager->SetRigidbodyTransformInterest(rigidbody->GetGameObject(), false);
    rigidbody->GetScene().RemoveFromDepthBucket(*rigidbody);
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    // Gathered from the fixtures, not from the hierarchy, so these are exactly the colliders whose
    // shapes sit on this body. They are rebuilt while it is still alive, since it is passed along.
    rigidbody->GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->RecreateShapes(rigidbody);
    delete rigidbody;
}
