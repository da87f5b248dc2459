/*
 * Manages the life of a collider's kit shape: where it is attached, how it is filtered, and when
 * it is moved, rebuilt or destroyed. Subclasses supply the geometry through Create, which leads to
 * CreateWithGeometry. The shape then joins the nearest active rigidbody up the hierarchy or, if
 * there is none, a static actor that the collider owns. A null userData on the actor marks the
 * second case, and much of the code branches on it. Transform changes arrive through
 * TransformChanged, for which interest is counted per game object.
 */
#include "Runtime/Dynamics/Collider.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsMessages.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr char kColliderActorError[] = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
constexpr char kColliderShapeError[] = "Could not create shape for collider. Maybe you are attaching too many shapes to rigidbody?";
constexpr char kColliderNonFiniteError[] =
    "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ";
// Starting flags only; CreateShapeOnActor replaces them with the result of ComputeShapeFlags
// before it returns.
constexpr uint32_t kColliderCreateShapeFlags = physkit::kShapeSimulation | physkit::kShapeSceneQuery | physkit::kShapeVisualization;

bool IsMeshGeometryType(physkit::GeometryType type)
{
    return type == physkit::kGeometryTriangleMesh || type == physkit::kGeometryHeightField;
}

// Stay asks for every report; enter or exit alone does without "persists".
uint32_t ContactReportBitsForMask(uint32_t mask)
{
    if ((mask & MessageMaskOf(kOnCollisionStay)) != 0)
        return kColliderReportStay;
    if ((mask & (MessageMaskOf(kOnCollisionEnter) | MessageMaskOf(kOnCollisionExit))) != 0)
        return kColliderReportEnterExit;
    return 0;
}

// A 64-bit address is split over two 32-bit filter words. For example, 0x00007FF612345678 gives
// 0x12345678 for word1 and 0x00007FF6 for word3, which FromFilterData joins again.
uint32_t ColliderAddressLow(const Collider* collider)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(collider));
}

uint32_t ColliderAddressHigh(const Collider* collider)
{
    // The value is widened to 64 bits before the shift, because shifting a 32-bit uintptr_t by 32
    // would be undefined.
    return static_cast<uint32_t>(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(collider)) >> 32);
}

bool IsFinitePose(const physkit::Pose& pose)
{
    return std::isfinite(pose.q.x) && std::isfinite(pose.q.y) && std::isfinite(pose.q.z) && std::isfinite(pose.q.w) && IsFinite(pose.p);
}

void OnColliderLayersChanged(void*, Object& receiver, int32_t, MessageData&)
{
    // The cast is unchecked and relies on InitializeClass registering the callback for the
    // Collider type.
    static_cast<Collider&>(receiver).UpdateLayer();
}

void OnForceRecreateCollider(void*, Object& receiver, int32_t, MessageData&)
{
    static_cast<Collider&>(receiver).ForceRecreate();
}
} // namespace

Collider::Collider(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_IgnoreList(kMemPhysics)
{
    // Without a manager the offset keeps its initial value, and CreateShapeOnActor decides whether
    // it can be used.
    if (const PhysicsManager* manager = GetPhysicsManager())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider() = default;

void Collider::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<Collider>(), kOnLayersChanged, &OnColliderLayersChanged);
    handler.RegisterMessageCallback(TypeOf<Collider>(), kForceRecreateCollider, &OnForceRecreateCollider);
}

void Collider::Reset()
{
    Super::Reset();
    m_IsTrigger = false;
}

// Each collider on the ignore list is told to forget this one, otherwise its own list would keep a
// dangling pointer. The loop can walk m_IgnoreList directly because SetIgnored changes the other
// collider's list, not this one.
void Collider::PrepareForDestruction()
{
    for (Collider* other : m_IgnoreList)
        other->SetIgnored(this, false);
    m_IgnoreList.clear_dealloc();
    // Destruction normally deactivates first; a shape left over would keep
    // this collider's address in the kit scene.
    if (m_Shape != nullptr)
        DestroyShape();
    Super::PrepareForDestruction();
}

// Brings the kit side into line with the loaded fields. An inactive or disabled collider loses its
// shape; an existing shape is refreshed in place; a missing one is created. The mass comes last,
// when the shape is final.
void Collider::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (GetGameObjectPtr() == nullptr || !IsActive() || !m_Enabled)
    {
        DestroyShape();
        return;
    }
    if (!m_Registered)
        SetTransformInterest(true);
    if (m_Shape != nullptr)
    {
        // Setting the stored id again resolves the material anew, so the shape picks up a
        // reference that loading has changed.
        if (SupportsMaterial())
            SetMaterial(m_Material.GetInstanceID());
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
    UpdateAttachedBodyMass();
}

// m_Registered makes each collider add to and take from the game object's count once. Calling this
// twice with the same value would unbalance the count for other colliders on the object.
void Collider::SetTransformInterest(bool on)
{
    if (GetGameObjectPtr() != nullptr)
        SetColliderTransformInterest(*this, on);
    m_Registered = on;
}

void Collider::Deactivate(DeactivateOperation operation)
{
    if (m_Registered)
        SetTransformInterest(false);
    // Has to come before DestroyShape, which clears m_PhysicsScene.
    if (m_PhysicsScene != nullptr)
        ForgetTriggerPairsOfCollider(*m_PhysicsScene, *this);
    DestroyShape();
    Super::Deactivate(operation);
}

// Equal values return early, so the shape is rebuilt only on a real change. The new value is
// stored before CreateIfNeeded reads it, which is why the last two calls serve both directions: on
// disabling, the shape is destroyed and none is created.
void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    SyncPendingPhysicsJobs();
    m_Enabled = enabled;
    if (enabled && !m_Registered && GetGameObjectPtr() != nullptr && IsActive())
        SetTransformInterest(true);
    if (!enabled)
    {
        if (m_Registered)
            SetTransformInterest(false);
        if (m_PhysicsScene != nullptr)
            ForgetTriggerPairsOfCollider(*m_PhysicsScene, *this);
    }
    DestroyShape();
    CreateIfNeeded();
}

// Prefers the assigned material and falls back to the first one the kit lists. The result is null
// if there is no kit or it has no materials; shape creation then fails with an error, while
// SetMaterial leaves the shape as it was.
physkit::Material* Collider::ResolveKitMaterial() const
{
    if (PhysicMaterial* material = m_Material.Get(); material != nullptr && material->GetKitMaterial() != nullptr)
        return material->GetKitMaterial();
    physkit::Material* first = nullptr;
    if (physkit::Physics* physics = GetKitPhysics())
        physics->GetMaterials(&first, 1);
    return first;
}

// A trigger only answers queries and reports overlaps. A mesh on a body that
// is not kinematic cannot simulate, so it only answers queries.
uint32_t Collider::ComputeShapeFlags(uint32_t current, physkit::GeometryType geometry, physkit::Actor& actor) const
{
    // Simulation is cleared as the trigger bit is set, and the last return clears the trigger bit,
    // so the two are never set together.
    if (m_IsTrigger)
        return (current & ~uint32_t(physkit::kShapeSimulation)) | physkit::kShapeSceneQuery | physkit::kShapeTrigger;
    bool queryOnly = false;
    // On a static actor this is null, so queryOnly stays false and a mesh there does simulate.
    if (physkit::RigidDynamic* dynamic = actor.IsRigidDynamic())
        queryOnly = (dynamic->GetRigidBodyFlags() & physkit::kRigidBodyKinematic) == 0 && IsMeshGeometryType(geometry);
    uint32_t flags = queryOnly ? current & ~uint32_t(physkit::kShapeSimulation) : current | physkit::kShapeSimulation;
    return (flags | physkit::kShapeSceneQuery) & ~uint32_t(physkit::kShapeTrigger);
}

// Callers have to destroy an earlier shape first, since m_Shape is overwritten. The excluded body
// is passed over in the search, so the shape can go to a body further up or to a static actor.
void Collider::CreateWithGeometry(const physkit::Geometry& geometry, Rigidbody* excluded)
{
    if (GetGameObjectPtr() == nullptr)
        return;
    m_PhysicsScene = GetPhysicsSceneDataForGameObject(GetGameObject());
    physkit::Physics* physics = GetKitPhysics();
    physkit::Scene* kitScene = m_PhysicsScene != nullptr ? m_PhysicsScene->GetKitScene() : nullptr;
    if (physics == nullptr || kitScene == nullptr)
    {
        // Without a shape in it, the scene must not stay recorded, because other methods take a
        // set m_PhysicsScene as one to clean up in.
        m_PhysicsScene = nullptr;
        return;
    }

    if (Rigidbody* body = FindAttachedBody(excluded))
    {
        CreateOnBody(geometry, *body);
        return;
    }

    physkit::RigidStatic* actor = physics->CreateRigidStatic(physkit::Pose());
    if (actor == nullptr)
    {
        ErrorStringObject(kColliderActorError, GetInstanceID());
        m_PhysicsScene = nullptr;
        return;
    }
    // This null is what marks the actor as the collider's own. GetAttachedRigidbody then reports
    // no body, and DestroyShape releases the whole actor.
    actor->userData = nullptr;
    CreateShapeOnActor(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // The actor was made just for this shape and nothing else refers to it, so it would leak
        // if it were not released here.
        actor->Release();
        m_PhysicsScene = nullptr;
        return;
    }
    // The pose is set before the actor joins the scene, so the scene does not receive it at the
    // default pose.
    UpdateStaticPose();
    kitScene->AddActor(*actor);
    // Besides the report bits already set, this starts trigger stay tracking when the game
    // object's messages ask for it.
    SupportedMessagesChanged(GetGameObject().GetSupportedMessages());
}

// Attaches the shape to the body's actor and expresses its pose relative to the body. If that pose
// is not finite, the error is logged and the shape keeps the local pose it was created with.
void Collider::CreateOnBody(const physkit::Geometry& geometry, Rigidbody& body)
{
    body.Create(true);
    physkit::RigidDynamic* actor = body.GetActor();
    if (actor == nullptr)
    {
        ErrorStringObject(kColliderActorError, GetInstanceID());
        return;
    }
    CreateShapeOnActor(geometry, *actor, body.GetCollisionDetectionMode(), !body.GetDetectCollisions());
    if (m_Shape == nullptr)
        return;
    Matrix4x4f relative;
    if (body.GetTransformPtr() != nullptr && ComputeRelativeMatrix(*body.GetTransformPtr(), relative))
        m_Shape->SetLocalPose(physkit::Pose(MatrixToQuaternion(Matrix3x3f::FromMatrix4x4(relative)), relative.GetPosition()));
    // Runs after the local pose is set, because a shape's place on the body affects the centre of
    // mass and the inertia.
    body.UpdateMassAndInertia();
}

// Reports failure by leaving m_Shape null, which both callers test. On success the shape gets its
// back pointer, filter words, flags and offsets.
void Collider::CreateShapeOnActor(const physkit::Geometry& geometry, physkit::Actor& actor, int collisionDetectionMode, bool collisionsOff)
{
    physkit::Material* material = ResolveKitMaterial();
    physkit::Shape* shape = material != nullptr ? actor.CreateShape(geometry, &material, 1, kColliderCreateShapeFlags) : nullptr;
    if (shape == nullptr)
    {
        ErrorStringObject(kColliderShapeError, GetInstanceID());
        return;
    }
    m_Shape = shape;
    // Lets code that starts from a kit shape find its collider.
    shape->userData = this;

    const uint32_t flags = ComputeShapeFlags(shape->GetFlags(), geometry.type, actor);
    // The body's game object counts too: if the body's object handles collision messages and this
    // one, a child, does not, the shape still has to report contacts.
    uint32_t messages = GetGameObject().GetSupportedMessages();
    if (const Rigidbody* body = static_cast<const Rigidbody*>(actor.userData); body != nullptr && body->GetGameObjectPtr() != nullptr)
        messages |= body->GetGameObject().GetSupportedMessages();
    // The layer fills the low bits and the report bits lie outside kColliderLayerMask, which lets
    // UpdateLayer and SupportedMessagesChanged each replace one part and keep the other.
    const uint32_t word0 = uint32_t(GetGameObject().GetLayer()) | ContactReportBitsForMask(messages);
    const bool dynamic = actor.GetConcreteType() == physkit::kConcreteRigidDynamic;
    physkit::FilterData simulation;
    simulation.word0 = word0;
    simulation.word1 = ColliderAddressLow(this);
    simulation.word2 = (dynamic ? kPhysicsFilterDynamicActor : kPhysicsFilterStaticActor) |
                       (IsMeshGeometryType(geometry.type) ? kPhysicsFilterSkipPairsWithSame : 0u);
    simulation.word3 = ColliderAddressHigh(this);
    physkit::FilterData query = simulation;
    // Queries share the layer and the address, but the word2 bits describe how pairs are
    // simulated.
    query.word2 = 0;
    shape->SetSimulationFilterData(simulation);
    shape->SetQueryFilterData(query);
    shape->SetFlags(flags);
    shape->SetRestOffset(0.0f);
    // The kit keeps its own offset rather than take one that is not above
    // the rest offset (a collider made while no manager existed has 0).
    if (m_ContactOffset > 0.0f && std::isfinite(m_ContactOffset))
        shape->SetContactOffset(m_ContactOffset);

    // Both calls read the simulation data back from the shape and edit word2, so they have to
    // follow SetSimulationFilterData above or their bits would be overwritten.
    SetDetectCollisionsBit(collisionsOff);
    SetCollisionDetectionBits(collisionDetectionMode);
}

// The walk starts at the collider's own transform, so a body on the same game object wins over one
// on a parent. Excluded and inactive bodies do not end it: if the parent holds the excluded body
// and the grandparent an active one, the grandparent's is returned.
Rigidbody* Collider::FindAttachedBody(Rigidbody* excluded) const
{
    for (const Transform* transform = GetTransformPtr(); transform != nullptr; transform = transform->GetParent())
    {
        Rigidbody* body = transform->QueryComponent<Rigidbody>();
        if (body != nullptr && body != excluded && body->GetGameObject().IsActive())
            return body;
    }
    return nullptr;
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    if (m_Shape == nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->GetActor()->userData);
}

// Mode 1 sets the static bit alone, modes 2 and 3 set both bits, and other values clear both. Mode
// 1 also clears the dynamic bit, so going from 2 to 1 leaves nothing behind.
void Collider::SetCollisionDetectionBits(int mode)
{
    if (m_Shape == nullptr)
        return;
    physkit::FilterData data = m_Shape->GetSimulationFilterData();
    if (mode == 1)
        data.word2 = (data.word2 | kPhysicsFilterContinuousStatic) & ~uint32_t(kPhysicsFilterContinuousDynamic);
    else if (mode == 2 || mode == 3)
        data.word2 |= kPhysicsFilterContinuousStatic | kPhysicsFilterContinuousDynamic;
    else
        data.word2 &= ~uint32_t(kPhysicsFilterContinuousStatic | kPhysicsFilterContinuousDynamic);
    m_Shape->SetSimulationFilterData(data);
}

void Collider::SetDetectCollisionsBit(bool collisionsOff)
{
    if (m_Shape == nullptr)
        return;
    physkit::FilterData data = m_Shape->GetSimulationFilterData();
    if (collisionsOff)
        data.word2 |= kPhysicsFilterCollidesWithNothing;
    else
        data.word2 &= ~uint32_t(kPhysicsFilterCollidesWithNothing);
    m_Shape->SetSimulationFilterData(data);
}

void Collider::LogNonFiniteTransform() const
{
    core::string message = kColliderNonFiniteError;
    message += GetHierarchyPathDescription(this);
    ErrorStringObject(message.c_str(), GetInstanceID());
}

// Gives the shape's pose in the body's space: with no rotation, a body at x = 10 and a shape at x
// = 12 give x = 2. The body's scale is left out because a kit pose holds just a rotation and a
// position. The output is written even when the result is false, so callers must check before
// using it.
bool Collider::ComputeRelativeMatrix(Transform& bodyTransform, Matrix4x4f& out)
{
    const Matrix4x4f world = GetShapeWorldMatrix(*GetTransformPtr());
    out = bodyTransform.GetWorldToLocalMatrixNoScale() * world;
    bool finite = true;
    for (int row = 0; row < 4; ++row)
    {
        // Checks the translation column in all four rows, and the inner loop checks the 3x3
        // rotation part.
        finite = finite && std::isfinite(out.Get(row, 3));
        for (int column = 0; column < 3 && row < 3; ++column)
            finite = finite && std::isfinite(out.Get(row, column));
    }
    if (!finite)
        LogNonFiniteTransform();
    return finite;
}

void Collider::SetLocalPoseAndWake(physkit::Shape& shape, physkit::Actor& actor, const Matrix4x4f& matrix)
{
    shape.SetLocalPose(physkit::Pose(MatrixToQuaternion(Matrix3x3f::FromMatrix4x4(matrix)), matrix.GetPosition()));
    // A sleeping body would not react to its shape having moved, so it is woken. Kinematic bodies
    // and bodies outside a scene are left alone.
    physkit::RigidDynamic* dynamic = actor.IsRigidDynamic();
    if (dynamic != nullptr && dynamic->GetScene() != nullptr && (dynamic->GetRigidBodyFlags() & physkit::kRigidBodyKinematic) == 0)
        dynamic->WakeUp();
}

// Shapes on a static actor carry no mass.
void Collider::UpdateAttachedBodyMass()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassAndInertia();
}

void Collider::UpdatePoseOnBody(Rigidbody& body, bool forceMassUpdate)
{
    Matrix4x4f relative;
    if (body.GetTransformPtr() != nullptr && ComputeRelativeMatrix(*body.GetTransformPtr(), relative))
        SetLocalPoseAndWake(*m_Shape, *m_Shape->GetActor(), relative);
    // When body and collider share a game object they move together, so a transform move leaves
    // the relative pose and the mass as they were. A changed centre or direction does alter them,
    // and those callers pass true.
    if (body.GetGameObjectPtr() != GetGameObjectPtr() || forceMassUpdate)
        UpdateAttachedBodyMass();
}

// Can be called with no shape, in which case it just drops the scene and its trigger pairs. The
// pairs go first, while both the scene and the shape are still known.
void Collider::DestroyShape()
{
    if (m_PhysicsScene != nullptr)
        ForgetTriggerPairsOfCollider(*m_PhysicsScene, *this);
    if (m_Shape != nullptr)
    {
        SyncPendingPhysicsJobs();
        physkit::Actor* actor = m_Shape->GetActor();
        // A static actor is the collider's own; its shape goes with it.
        if (actor->userData != nullptr)
            actor->DetachShape(*m_Shape, true);
        else
            actor->Release();
        m_Shape = nullptr;
    }
    m_PhysicsScene = nullptr;
}

// Does nothing without a shape, unlike ForceRecreate, which also builds one that is missing.
void Collider::Recreate()
{
    if (m_Shape == nullptr)
        return;
    DestroyShape();
    Create(nullptr);
}

void Collider::CreateIfNeeded()
{
    if (m_Shape == nullptr && GetGameObjectPtr() != nullptr && IsActive() && m_Enabled)
        Create(nullptr);
}

// The old shape is not destroyed here; that is left to Create, which the box and capsule versions
// do first. An override that skipped it would lose the existing shape.
void Collider::RecreateExcluding(Rigidbody* body)
{
    if (GetGameObjectPtr() != nullptr && IsActive() && m_Enabled)
        Create(body);
}

void Collider::ForceRecreate()
{
    if (GetGameObjectPtr() != nullptr && IsActive() && m_Enabled)
        Create(nullptr);
}

// Compares the body that holds the shape with the one the hierarchy would give now. For a shape on
// its own static actor with no body above, both are null and nothing is rebuilt. Returns true only
// when a rebuild was started.
bool Collider::RecreateIfBodyChanged()
{
    if (m_Shape == nullptr || GetAttachedRigidbody() == FindAttachedBody(nullptr))
        return false;
    Recreate();
    return true;
}

// The value is kept even without a shape, and CreateShapeOnActor applies it later through
// ComputeShapeFlags.
void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetFlags(ComputeShapeFlags(m_Shape->GetFlags(), m_Shape->GetGeometryType(), *m_Shape->GetActor()));
    UpdateAttachedBodyMass();
}

void Collider::SetMaterial(InstanceID materialID)
{
    if (!SupportsMaterial())
        ErrorStringObject(Format("Setting the Material property is not supported for Colliders of type %s.", GetType()->GetName()).c_str(),
                          GetInstanceID());
    m_Material = PPtr<PhysicMaterial>::FromInstanceID(materialID);
    if (m_Shape == nullptr)
        return;
    SyncPendingPhysicsJobs();
    // If no kit material can be found, the shape keeps the one it has.
    if (physkit::Material* material = ResolveKitMaterial())
        m_Shape->SetMaterials(&material, 1);
}

// Only the layer bits of word0 are replaced, so moving from layer 3 to layer 5 leaves the report
// bits intact. The address words are written again as well, and the query data receives the same
// word0.
void Collider::UpdateLayer()
{
    if (m_Shape == nullptr || GetGameObjectPtr() == nullptr)
        return;
    physkit::FilterData simulation = m_Shape->GetSimulationFilterData();
    physkit::FilterData query = m_Shape->GetQueryFilterData();
    simulation.word0 = (simulation.word0 & ~uint32_t(kColliderLayerMask)) | (uint32_t(GetGameObject().GetLayer()) & kColliderLayerMask);
    simulation.word1 = query.word1 = ColliderAddressLow(this);
    simulation.word3 = query.word3 = ColliderAddressHigh(this);
    query.word0 = simulation.word0;
    m_Shape->SetSimulationFilterData(simulation);
    m_Shape->SetQueryFilterData(query);
}

// A body sets the report bits of all of its shapes itself; only a shape on
// the collider's own static actor follows its game object's mask here.
void Collider::SupportedMessagesChanged(uint32_t mask)
{
    if (m_Shape == nullptr || m_Shape->GetActor()->userData != nullptr)
        return;
    // Tracking needs both a shape and a scene, so a mask that arrives earlier has no effect;
    // CreateWithGeometry calls this again once the static actor is in place.
    if ((mask & MessageMaskOf(kOnTriggerStay)) != 0 && m_PhysicsScene != nullptr)
        TrackTriggerStayForCollider(*m_PhysicsScene, *this);
    physkit::FilterData simulation = m_Shape->GetSimulationFilterData();
    // The mirror of UpdateLayer: the layer bits stay and the report bits are replaced.
    simulation.word0 = (simulation.word0 & kColliderLayerMask) | ContactReportBitsForMask(mask);
    m_Shape->SetSimulationFilterData(simulation);
}

// Changes this collider's list alone, so a pair known to both sides takes a call on each. Ignoring
// a collider twice, or dropping one that is not listed, leaves the list unchanged.
void Collider::SetIgnored(Collider* other, bool ignore)
{
    if (other == nullptr || other == this)
        return;
    // Setting the record again has the kit filter the shape's pairs anew.
    if (m_Shape != nullptr)
        m_Shape->SetSimulationFilterData(m_Shape->GetSimulationFilterData());
    // The list is kept sorted by address, which IsIgnoring's binary search depends on. std::less
    // is used because plain < on unrelated pointers has no guaranteed order.
    auto position = std::lower_bound(m_IgnoreList.begin(), m_IgnoreList.end(), other, std::less<Collider*>());
    const bool present = position != m_IgnoreList.end() && *position == other;
    if (ignore && !present)
        m_IgnoreList.insert(position, other);
    else if (!ignore && present)
        m_IgnoreList.erase(position);
}

bool Collider::IsIgnoring(const Collider* other) const
{
    // The const_cast only matches the list's element type; nothing is written through the pointer.
    return std::binary_search(m_IgnoreList.begin(), m_IgnoreList.end(), const_cast<Collider*>(other), std::less<Collider*>());
}

// The inverse of ColliderAddressLow and ColliderAddressHigh. word3 is widened before the shift so
// its bits are not lost, and two zero words give null.
Collider* Collider::FromFilterData(uint32_t word1, uint32_t word3)
{
    return reinterpret_cast<Collider*>(static_cast<uintptr_t>((static_cast<uint64_t>(word3) << 32) | word1));
}

// The pose is handled before the scale, and either part is skipped when it did not change. The
// forced mass update applies to the pose part; the box and capsule refresh the mass themselves on
// a scale change.
void Collider::TransformChanged(bool poseChanged, bool scaleChanged, bool forceMassUpdate)
{
    if (poseChanged)
        PoseChanged(forceMassUpdate);
    if (scaleChanged)
        ScaleChanged();
}

// The default has no local centre and no axis rotation. A subclass that has them must override
// this, because ComputeRelativeMatrix places shapes on bodies with it.
Matrix4x4f Collider::GetShapeWorldMatrix(Transform& transform)
{
    Matrix4x4f matrix;
    matrix.SetTranslateRotate(transform.GetPosition(), transform.GetRotation());
    return matrix;
}

void Collider::SetStaticActorPose(const physkit::Pose& pose)
{
    if (m_Shape == nullptr)
        return;
    // A bad pose is logged and dropped, so the actor stays at its last valid one.
    if (!IsFinitePose(pose))
    {
        LogNonFiniteTransform();
        return;
    }
    m_Shape->GetActor()->SetGlobalPose(pose, true);
}

void Collider::UpdateStaticPose()
{
    if (Transform* transform = GetTransformPtr())
        SetStaticActorPose(physkit::Pose(transform->GetRotation(), transform->GetPosition()));
}

AABB Collider::ComputeShapeBounds(const Quaternionf& rotation, const Vector3f& position) const
{
    if (m_Shape == nullptr)
        return AABB(position, Vector3f::zero);
    const physkit::Bounds bounds = physkit::GeometryQuery::GetWorldBounds(m_Shape->GetGeometry(), physkit::Pose(rotation, position), 1.0f);
    // Turns corners into centre and half size: a minimum of 1 and a maximum of 5 on an axis give
    // centre 3 and extent 2.
    return AABB((bounds.minimum + bounds.maximum) * 0.5f, (bounds.maximum - bounds.minimum) * 0.5f);
}

// Measures the shape at the transform's position and then moves the result to the real centre.
// This holds for shapes that are symmetric about their own origin, such as the box and the
// capsule, since moving them does not change the extents.
AABB Collider::ComputeCenteredBounds(Transform& transform, const Quaternionf& axisRotation, const Vector3f& center) const
{
    if (m_Shape == nullptr)
        return AABB(transform.GetPosition(), Vector3f::zero);
    AABB bounds = ComputeShapeBounds(transform.GetRotation() * axisRotation, transform.GetPosition());
    bounds.GetCenter() = transform.GetLocalToWorldMatrix().MultiplyPoint3(center);
    return bounds;
}

physkit::Pose Collider::ComputeCenteredPose(Transform& transform, const Quaternionf& axisRotation, const Vector3f& center) const
{
    return physkit::Pose(transform.GetRotation() * axisRotation, transform.TransformPoint(center));
}

// On a body the shape's local pose changes; on the collider's own static actor the whole actor
// moves and the shape's local pose is untouched.
void Collider::PlaceShapeAfterMove(bool forceMassUpdate)
{
    if (m_Shape == nullptr)
        return;
    if (Rigidbody* body = GetAttachedRigidbody())
        UpdatePoseOnBody(*body, forceMassUpdate);
    else
        UpdateStaticPose();
}

// Without a shape the result is an empty box at the transform's position, or at the origin if
// there is no transform.
AABB Collider::GetWorldBounds()
{
    Transform* transform = GetTransformPtr();
    if (m_Shape == nullptr)
        return AABB(transform != nullptr ? transform->GetPosition() : Vector3f::zero, Vector3f::zero);
    // Done before the actor's pose is read, so that whatever it applies is included in the bounds.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->AutoSyncTransforms();
    // Both poses are needed: on a body the offset is in the shape's local pose, while on a static
    // actor the placement is in the actor's pose. ComputeBoundsForTransform instead works from the
    // transform it is given.
    const physkit::Pose pose = m_Shape->GetActor()->GetGlobalPose() * m_Shape->GetLocalPose();
    return ComputeShapeBounds(pose.q, pose.p);
}

AABB Collider::ComputeBoundsForTransform(Transform& transform)
{
    return ComputeShapeBounds(transform.GetRotation(), transform.GetPosition());
}

// Counts interested colliders per game object and touches the dispatchers only when the count
// leaves or reaches zero. With two colliders, 0 to 1 turns interest on, 1 to 2 and 2 to 1 do
// nothing, and 1 to 0 turns it off. Without this, removing one collider would stop updates for the
// other.
void SetColliderTransformInterest(Collider& collider, bool on)
{
    GameObject* gameObject = collider.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    HashMap32<int32_t>& counts = GetPhysicsSceneRegistry().colliderInterestCounts;
    const InstanceID id = gameObject->GetInstanceID();
    auto found = counts.Find(id);
    const int32_t before = found != counts.end() ? found->value : 0;
    // Clamped at zero, so an extra removal cannot make the count negative and cancel a later
    // registration.
    const int32_t after = on ? before + 1 : std::max(before - 1, 0);
    // Entries at zero are erased, so the map holds only game objects with at least one interested
    // collider.
    if (after == 0)
    {
        if (found != counts.end())
            counts.Erase(found);
    }
    else if (found != counts.end())
        found->value = after;
    else
        counts.Insert(id, after);
    // The count is already stored here; the code below is reached only on a change between none
    // and some.
    if ((before == 0) == (after == 0))
        return;

    Transform* transform = gameObject->GetTransformPtr();
    if (transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (!access.IsValid())
        return;
    // A system with a negative index is skipped, each of the three on its own.
    const PhysicsTransformSystems& systems = GetPhysicsTransformSystems();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    // The game object is the listener: it may hold several colliders.
    if (systems.colliderTR >= 0)
    {
        if (on)
            changes.SetSystemListener(access, systems.colliderTR, static_cast<void*>(gameObject));
        else
            changes.SetSystemInterested(access, systems.colliderTR, false);
    }
    if (systems.colliderScale >= 0)
        changes.SetSystemInterested(access, systems.colliderScale, on);
    if (systems.colliderHierarchy >= 0)
        GetTransformHierarchyChangeDispatch().SetSystemInterested(access, systems.colliderHierarchy, on);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(Collider)
