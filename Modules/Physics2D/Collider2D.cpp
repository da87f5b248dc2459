/*
 * Connects a collider component to the physics solver: it finds the body that carries the
 * collider, asks the subclass for shapes through PrepareShapes and keeps the resulting fixtures.
 * The fixtures all sit on one body, either that of the nearest usable rigid body or the scene's
 * ground body. Enabling, loading, moving the offset and changing parent lead to CreateShapes or
 * RecreateShapes, while disabling and deactivation lead to DestroyShapes. AddToManager has to set
 * the scene before shapes can land on the ground body, and contact records must be settled
 * whenever fixtures go away.
 */
#include "Modules/Physics2D/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Shapes.h"
#include "Modules/Physics2D/Solver/r2World.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr float kMaximumDensity = 1000000.0f;
constexpr float kDefaultFriction = 0.4f;
constexpr float kDefaultBounciness = 0.0f;

void OnCollider2DLayersChanged(void*, Object& receiver, int32_t, MessageData&)
{
    // The callback is registered for Collider2D, which is what makes this downcast valid.
    static_cast<Collider2D&>(receiver).RefreshFilterAndMaterial();
}

bool IsFinite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The rigid body of the game object when it may carry the collider's
// fixtures: not the ignored one, on an active game object, with a body.
Rigidbody2D* UsableRigidbody(const GameObject& gameObject, const Rigidbody2D* ignore)
{
    Rigidbody2D* rigidbody = FindRigidbody2D(gameObject);
    if (rigidbody == nullptr || rigidbody == ignore || !gameObject.IsActive() || rigidbody->GetBody() == nullptr)
        return nullptr;
    return rigidbody;
}

// The first usable rigid body of the game object, else of its ancestors,
// parent first.
Rigidbody2D* FindHierarchyRigidbody(const GameObject& gameObject, const Rigidbody2D* ignore)
{
    if (Rigidbody2D* own = UsableRigidbody(gameObject, ignore))
        return own;
    Transform* transform = gameObject.GetTransformPtr();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
    {
        GameObject* ancestor = parent->GetGameObjectPtr();
        // A parent without a game object is passed over, and the search goes on above it.
        if (ancestor == nullptr)
            continue;
        if (Rigidbody2D* found = UsableRigidbody(*ancestor, ignore))
            return found;
    }
    return nullptr;
}

// The angle about z, exact for a rotation about z alone. A quaternion and its negative mean the
// same rotation, so w is made non-negative first to keep the result between -pi and pi. For a
// quarter turn z and w are both 0.7071, atan2 gives pi/4 and doubling gives pi/2; with both signs
// flipped the raw result would be -3pi/2.
float PlanarAngle(Quaternionf rotation)
{
    if (rotation.w < 0.0f)
        rotation = Quaternionf{-rotation.x, -rotation.y, -rotation.z, -rotation.w};
    return 2.0f * std::atan2(rotation.z, rotation.w);
}
} // namespace

Collider2D::Collider2D(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Offset(0.0f, 0.0f), m_Density(1.0f), m_IsTrigger(false), m_UsedByEffector(false), m_UsedByComposite(false),
      m_Fixtures(kMemPhysics2D), m_BodyScale(0.0f, 0.0f, 0.0f)
{
    m_ShapeMatrix.SetIdentity();
}

Collider2D::~Collider2D() = default;

VELTO_IMPLEMENT_OBJECT_TRANSFER(Collider2D)

void Collider2D::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(TypeOf<Collider2D>(), kOnLayersChanged, &OnCollider2DLayersChanged);
}

void Collider2D::Reset()
{
    Super::Reset();
    m_Density = 1.0f;
    m_Material = PPtr<Object>();
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_UsedByComposite = false;
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0.
    // An infinite density is cut to the maximum below.
    if (!(m_Density >= 0.0f))
        m_Density = 0.0f;
    m_Density = std::min(m_Density, kMaximumDensity);
    if (!IsFinite(m_Offset))
        m_Offset = Vector2f(0.0f, 0.0f);
    // A collider type that reports no composite capability cannot keep the flag, whatever was
    // loaded.
    if (GetCompositeCapability() == 0)
        m_UsedByComposite = false;
}

void Collider2D::AddToManager()
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager == nullptr)
        return;
    m_Scene = manager->GetColliderScene(GetGameObjectPtr());
    manager->RegisterColliderTransform(*this);
}

void Collider2D::RemoveFromManager()
{
    // The scene pointer is left alone here; Deactivate clears it when the deactivation is not a
    // normal one.
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->UnregisterColliderTransform(*this);
}

void Collider2D::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    if (enabled)
    {
        // The flag has to be set first, because CreateShapes returns early while GetEnabled is
        // false.
        Behaviour::SetEnabled(true);
        if (IsActive())
            CreateShapes(nullptr);
        return;
    }
    // The shapes go while the collider still counts as enabled, so the contact update inside runs
    // before the base class turns it off.
    DestroyShapes(kDisabling, true);
    Behaviour::SetEnabled(false);
}

void Collider2D::Deactivate(DeactivateOperation operation)
{
    if (m_Scene != nullptr)
        m_Scene->ForgetIgnoredPairs(*this);
    // This must come before the scene pointer is cleared below, since DestroyShapes reaches the
    // contacts through it. Callbacks are held back when the whole game object is about to be
    // destroyed.
    DestroyShapes(kDeactivation, operation != kWillDestroyGameObjectDeactivate);
    Behaviour::Deactivate(operation);
    if (operation != kNormalDeactivate)
        m_Scene = nullptr;
}

void Collider2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    if (GetGameObjectPtr() == nullptr || !IsActive())
        return;
    if ((mode & (kAwakeCreatedFromCode | kAwakeActivationChanged)) != 0 || (mode & kAwakeLoadedByPersistentManager) != 0)
    {
        // Clearing first matters because CreateShapes appends to the fixture list without emptying
        // it. For a disabled collider the create step does nothing.
        DestroyShapes(kRebuildOnSameBody, true);
        CreateShapes(nullptr);
    }
    if (mode == kAwakeCreated || (mode & kAwakeAnimationWrite) != 0)
    {
        if (GetEnabled())
            RecreateShapes(nullptr);
        else
            DestroyShapes(kDisabling, true);
    }
}

// Picks the body for the fixtures and the matrix from collider space into that body's frame. Null
// means there is nothing to attach to, and the matrix is then not set.
r2Body* Collider2D::FindBodyAndShapeMatrix(Rigidbody2D* ignore, Matrix4x4f& shapeMatrix) const
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return nullptr;
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    if (Rigidbody2D* rigidbody = FindHierarchyRigidbody(GetGameObject(), ignore))
    {
        // Into the body's frame: its translation and its rotation about z.
        Transform& bodyTransform = *rigidbody->GetGameObject().GetTransformPtr();
        const float angle = PlanarAngle(bodyTransform.GetRotation());
        const Vector3f position = bodyTransform.GetPosition();
        Matrix4x4f inverseRotation;
        inverseRotation.SetIdentity();
        const float c = std::cos(-angle), s = std::sin(-angle);
        inverseRotation.Get(0, 0) = c;
        inverseRotation.Get(0, 1) = -s;
        inverseRotation.Get(1, 0) = s;
        inverseRotation.Get(1, 1) = c;
        Matrix4x4f inverseTranslation;
        inverseTranslation.SetTranslate(Vector3f(-position.x, -position.y, -position.z));
        // Read from right to left: collider to world, then the body's position removed, then its
        // turn undone. The body's scale is not divided out, so it stays in the shapes. With the
        // body at (3,0) turned 90 degrees, the world point (3,2) becomes (0,2) and then (2,0).
        shapeMatrix = inverseRotation * inverseTranslation * localToWorld;
        return rigidbody->GetBody();
    }
    if (m_Scene == nullptr)
        return nullptr;
    // With no rigid body the shapes are placed on the ground body straight in world space.
    shapeMatrix = localToWorld;
    return m_Scene->GetGroundBody();
}

Rigidbody2D* Collider2D::FindAttachedRigidbody(bool searchWhenUnattached) const
{
    // Existing fixtures decide the answer, even when the search is allowed: on the ground body,
    // which carries no rigid body, the result is null.
    if (r2Body* body = GetFixtureBody())
        return static_cast<Rigidbody2D*>(body->GetUserData());
    if (!searchWhenUnattached || GetGameObjectPtr() == nullptr)
        return nullptr;
    return FindHierarchyRigidbody(GetGameObject(), nullptr);
}

r2Body* Collider2D::GetFixtureBody() const
{
    // CreateShapes puts each fixture on the same body, so the first one speaks for the rest.
    return m_Fixtures.empty() ? nullptr : m_Fixtures[0]->GetBody();
}

void Collider2D::GetFrictionAndBounciness(Rigidbody2D* rigidbody, float& friction, float& bounciness) const
{
    // No 2D physics material class is registered: neither the collider's, the
    // rigid body's nor the settings' default material resolves.
    (void)rigidbody;
    friction = kDefaultFriction;
    bounciness = kDefaultBounciness;
}

// Builds fixtures from the subclass's shapes and returns whether shapes were prepared. It expects
// an empty fixture list, so callers run DestroyShapes first where fixtures may exist. The ignored
// rigid body is skipped in the search, which lets a collider leave a body that is still there.
bool Collider2D::CreateShapes(Rigidbody2D* ignore)
{
    m_NoShapes = false;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive() || !GetEnabled() || !IsAddedToManager())
        return false;
    Matrix4x4f shapeMatrix;
    r2Body* body = FindBodyAndShapeMatrix(ignore, shapeMatrix);
    if (body == nullptr)
        return false;
    Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(body->GetUserData());

    dynamic_array<r2Shape*> shapes(kMemTempAlloc);
    const bool prepared = PrepareShapes(shapes, shapeMatrix);
    r2BlockAllocator& allocator = body->GetWorld()->GetBlockAllocator();
    if (prepared)
    {
        float friction = 0.0f, bounciness = 0.0f;
        GetFrictionAndBounciness(rigidbody, friction, bounciness);
        // The collider's own density counts only on a dynamic body with automatic mass; otherwise
        // the fixtures get a density of 1.
        const bool ownDensity = rigidbody != nullptr && rigidbody->GetUseAutoMass() && rigidbody->GetBodyType() == r2_dynamicBody;
        m_Fixtures.reserve(shapes.size());
        for (r2Shape* shape : shapes)
        {
            r2FixtureDef def;
            def.shape = shape;
            def.userData = this;
            def.friction = friction;
            def.restitution = bounciness;
            def.density = ownDensity ? m_Density : 1.0f;
            def.isSensor = m_IsTrigger;
            if (r2Fixture* fixture = body->CreateFixture(&def, false))
                m_Fixtures.push_back(fixture);
        }
        // Mass is worked out once, after the last fixture is on the body.
        body->ResetMassData();
    }
    // The prepared shapes are temporary and are released on failure too. Free is given the size of
    // r2PolygonShape, so a subclass must allocate its shapes with that size from this world's
    // allocator.
    for (r2Shape* shape : shapes)
    {
        shape->~r2Shape();
        allocator.Free(shape, sizeof(r2PolygonShape));
    }
    if (!prepared)
        return false;
    m_ShapeMatrix = shapeMatrix;
    if (rigidbody != nullptr)
        m_BodyScale = rigidbody->GetGameObject().GetTransformPtr()->GetLocalScale();
    else
        m_BodyScale = Vector3f(1.0f, 1.0f, 1.0f);
    return true;
}

// Removes the fixtures and settles the contact records according to the reason. It can be called
// without fixtures: the record handling and the reset of the matrix still run.
void Collider2D::DestroyShapes(DestroyMode mode, bool sendCallbacks)
{
    PhysicsContacts2D* contacts = m_Scene != nullptr ? m_Scene->GetContacts() : nullptr;
    if (!m_Fixtures.empty())
    {
        // A rebuild on the same body reads as continued contact.
        if (mode == kRebuildOnSameBody && contacts != nullptr)
            contacts->SuspendRecordsOf(*this);
        // The body is fetched before the list is emptied, because it is reachable only through a
        // fixture.
        r2Body* body = m_Fixtures[0]->GetBody();
        for (size_t i = m_Fixtures.size(); i-- > 0;)
            body->DestroyFixture(m_Fixtures[i], false);
        body->ResetMassData();
        m_Fixtures.clear();
        if (m_Scene != nullptr)
            if (PhysicsManager2D* manager = GetPhysicsManager2D())
                manager->ResetSceneContacts(m_Scene->GetHandle());
    }
    // A rebuild on the same body keeps its records for the new fixtures. Disabling goes through a
    // contact update only if the settings ask for callbacks on disable, and the remaining modes
    // drop the records.
    if (mode != kRebuildOnSameBody && contacts != nullptr)
    {
        if (mode == kDisabling)
        {
            const Physics2DSettings* settings = GetPhysics2DSettings();
            if (settings != nullptr && settings->GetCallbacksOnDisable())
                contacts->Update(this, sendCallbacks);
        }
        else
        {
            contacts->RemoveRecordsOf(*this);
        }
    }
    m_NoShapes = false;
    m_ShapeMatrix.SetIdentity();
}

bool Collider2D::RecreateShapes(Rigidbody2D* ignore)
{
    // The touching bodies are found through the current fixtures, so they have to be woken before
    // those are destroyed.
    WakeTouchingBodies();
    // A given rigid body to ignore means the collider is leaving it, so contact must not read as
    // continued.
    DestroyShapes(ignore != nullptr ? kRebuildOnOtherBody : kRebuildOnSameBody, true);
    const bool created = CreateShapes(ignore);
    // Records suspended for the rebuild have no new fixtures to go on with when creation fails, so
    // they are removed.
    if (!created && m_Scene != nullptr && m_Scene->GetContacts() != nullptr)
        m_Scene->GetContacts()->RemoveRecordsOf(*this);
    // The ground body has no user data and is not woken.
    if (r2Body* body = GetFixtureBody())
        if (body->GetUserData() != nullptr)
            body->SetAwake(true);
    return created;
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    const Vector2f delta = offset - m_Offset;
    // A move of 0.00001 or less is ignored and not stored, which avoids a costly rebuild for
    // rounding noise.
    if (delta.x * delta.x + delta.y * delta.y <= 1e-10f)
        return;
    m_Offset = offset;
    RecreateShapes(nullptr);
}

void Collider2D::WakeTouchingBodies()
{
    r2Body* body = GetFixtureBody();
    if (body == nullptr)
        return;
    // The list belongs to the body, so contacts of other colliders on the same body are woken as
    // well.
    for (r2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if ((edge->contact->m_Flags & r2Contact::e_keptDisabledFlag) != 0)
            continue;
        edge->contact->GetFixtureA()->GetBody()->SetAwake(true);
        edge->contact->GetFixtureB()->GetBody()->SetAwake(true);
    }
}

void Collider2D::RefreshFilterAndMaterial()
{
    r2Body* body = GetFixtureBody();
    if (body == nullptr)
        return;
    for (r2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    body->SetAwake(true);
    // Existing contacts carry friction and restitution already mixed from both fixtures, so they
    // are mixed again here. Friction is the geometric mean, so 0.4 and 0.9 give 0.6; restitution
    // is the larger of the two.
    for (r2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        r2Contact* contact = edge->contact;
        const float frictionA = contact->GetFixtureA()->GetFriction();
        const float frictionB = contact->GetFixtureB()->GetFriction();
        contact->m_Friction = std::sqrt(frictionA * frictionB);
        contact->m_Restitution = std::max(contact->GetFixtureA()->GetRestitution(), contact->GetFixtureB()->GetRestitution());
    }
}

bool Collider2D::OverlapPoint(const Vector2f& point)
{
    // Pending transform changes are synced first, so the test uses up-to-date body positions. A
    // collider without fixtures contains no point.
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->AutoSyncTransforms();
    for (r2Fixture* fixture : m_Fixtures)
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), r2Vec2(point.x, point.y)))
            return true;
    return false;
}

void Collider2D::ReattachAfterParentChange()
{
    Rigidbody2D* current = FindAttachedRigidbody(false);
    Rigidbody2D* found = GetGameObjectPtr() != nullptr ? FindHierarchyRigidbody(GetGameObject(), nullptr) : nullptr;
    // The old rigid body is passed as the one to ignore, so the new search cannot pick it again.
    // If the nearest body is unchanged, the fixtures and contacts stay as they are.
    if (current != found)
        RecreateShapes(current);
}
