/*
 * Lets effectors filter and track contacts, and gives access to the solver joint behind a joint
 * component. The filter functions read the collider's effector flag, its effector and the
 * effector's mask. A beginning contact is offered to both colliders' effectors, which may store a
 * record of it, and an ending contact removes the record by its contact pointer. The joint helpers
 * read reactions from the solver joint or rebuild it.
 */
#include "Modules/Physics2D/Physics2DHooks.h"

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Contact.h"
#include "Modules/Physics2D/Solver/r2Joint.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
constexpr float kMinimumJointTimeStep = 0.0001f;

// The fixture's user data is taken to be its Collider2D. A null fixture or null user data gives
// null, which callers treat as having no effector to tell.
Collider2D* EffectorColliderOf(const r2Fixture* fixture)
{
    return fixture != nullptr ? static_cast<Collider2D*>(fixture->GetUserData()) : nullptr;
}

// Answers for one side only, so the caller asks twice with the colliders swapped. A collider not
// used by an effector accepts everything, but one marked as used without an effector present
// refuses the pair. Exclusion is tested only when the collider mask is in use.
bool EffectorAllowsCollision(const Collider2D& collider, const Collider2D& other)
{
    if (!collider.GetUsedByEffector())
        return true;
    const IEffector2D* effector = collider.GetEffector();
    if (effector == nullptr)
        return false;
    if (!effector->GetUseColliderMask())
        return true;
    if (effector->IsExcluded(other))
        return false;
    const GameObject* otherObject = other.GetGameObjectPtr();
    const int layer = otherObject != nullptr ? otherObject->GetLayer() : 0;
    // The other object's layer selects one mask bit: layer 3 tests 1 << 3 = 8, so a mask of 8
    // accepts it and a mask of 4 refuses it. Without a game object, layer 0 is used.
    return (effector->GetColliderMask() & (1 << layer)) != 0;
}

bool UsesEffectorMask(const Collider2D& collider)
{
    return collider.GetUsedByEffector() && collider.GetEffector() != nullptr && collider.GetEffector()->GetUseColliderMask();
}

void NotifyEffectorOfContact(int index, Collider2D& collider, Collider2D& other, r2Contact& contact)
{
    IEffector2D* effector = collider.GetEffector();
    if (!collider.GetUsedByEffector() || effector == nullptr)
        return;
    EffectorContactRecord record;
    record.colliderBody = collider.GetFixtureBody();
    record.collider = &collider;
    record.otherBody = other.GetFixtureBody();
    record.otherCollider = &other;
    record.contact = &contact;
    // Index 0 means the collider owns fixture A. Fixtures and child indices are swapped together,
    // so the collider fields describe the effector's own side whichever way round the contact
    // lists them.
    record.colliderIsFixtureA = index == 0;
    record.colliderFixture = record.colliderIsFixtureA ? contact.GetFixtureA() : contact.GetFixtureB();
    record.colliderChildIndex = record.colliderIsFixtureA ? contact.GetChildIndexA() : contact.GetChildIndexB();
    record.otherFixture = record.colliderIsFixtureA ? contact.GetFixtureB() : contact.GetFixtureA();
    record.otherChildIndex = record.colliderIsFixtureA ? contact.GetChildIndexB() : contact.GetChildIndexA();
    if (effector->ShouldRecordContact(index, collider, other, contact))
        effector->GetContactRecords().push_back(record);
    if (effector->GetEnabled())
        effector->OnContactRecorded(record);
}

void ForgetContact(Collider2D* collider, const r2Contact& contact)
{
    IEffector2D* effector = collider != nullptr ? collider->GetEffector() : nullptr;
    if (effector == nullptr)
        return;
    dynamic_array<EffectorContactRecord>& records = effector->GetContactRecords();
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].contact == &contact)
        {
            // Order in the list does not matter, so the last record fills the gap. At most one
            // record per contact is removed, matching the one added at its begin.
            records[i] = records.back();
            records.pop_back();
            return;
        }
}
} // namespace

bool EffectorDecidesCollision(const Collider2D& a, const Collider2D& b)
{
    return UsesEffectorMask(a) || UsesEffectorMask(b);
}

bool EffectorsAllowCollision(const Collider2D& a, const Collider2D& b)
{
    return a.GetEnabled() && b.GetEnabled() && EffectorAllowsCollision(a, b) && EffectorAllowsCollision(b, a);
}

void NotifyEffectorsOfBeginContact(r2Contact& contact)
{
    Collider2D* a = EffectorColliderOf(contact.GetFixtureA());
    Collider2D* b = EffectorColliderOf(contact.GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    NotifyEffectorOfContact(0, *a, *b, contact);
    NotifyEffectorOfContact(1, *b, *a, contact);
}

void NotifyEffectorsOfEndContact(r2Contact& contact)
{
    ForgetContact(EffectorColliderOf(contact.GetFixtureA()), contact);
    ForgetContact(EffectorColliderOf(contact.GetFixtureB()), contact);
}

r2Vec2 GetJointReactionForce2D(const IJoint2D& joint, float timeStep)
{
    const r2Joint* solverJoint = joint.GetSolverJoint();
    // Written as a negated comparison so that a NaN time step also gives zero. It also keeps the
    // division below bounded: the smallest accepted step, 0.0001, gives an inverse of about 10000.
    if (!(timeStep >= kMinimumJointTimeStep) || solverJoint == nullptr)
        return r2Vec2(0.0f, 0.0f);
    return solverJoint->GetReactionForce(1.0f / timeStep);
}

float GetJointReactionTorque2D(const IJoint2D& joint, float timeStep)
{
    const r2Joint* solverJoint = joint.GetSolverJoint();
    if (!(timeStep >= kMinimumJointTimeStep) || solverJoint == nullptr)
        return 0.0f;
    return solverJoint->GetReactionTorque(1.0f / timeStep);
}

void RecreateJoint2D(IJoint2D& joint, bool worldNotPlaying)
{
    // The old solver joint is destroyed first and unconditionally, so an inactive object or
    // disabled joint ends up with none.
    joint.DestroySolverJoint(worldNotPlaying);
    GameObject* gameObject = joint.GetGameObject();
    if (gameObject != nullptr && gameObject->IsActive() && joint.GetEnabled())
        joint.CreateSolverJoint();
}
