/*
 * Keeps actors and shapes in step with the Bullet objects that stand for them. A dynamic actor has
 * one btRigidBody placed at its centre of mass, and its simulating convex shapes are children of
 * that body's compound; other shapes get a btCollisionObject of their own, which the actor moves
 * along by hand. A new set of shapes, new flags, new geometry or a kinematic switch goes through
 * RebuildBulletObjects(), which leaves the world, makes the objects anew and enters again. Setters
 * that refuse a value report it before they change anything. User index and user pointer lead from
 * a Bullet object back to its shape or actor.
 */
#include <algorithm>
#include <cmath>

#include "Host/PhysicsKit/KitInternal.h"
#include "Host/PhysicsKit/SceneInternal.h"

namespace physkit
{
namespace
{
bool IsMeshOrHeightField(GeometryType type)
{
    return type == kGeometryTriangleMesh || type == kGeometryHeightField;
}

// Shapes that a dynamic, non-kinematic actor cannot simulate.
bool ShapeNeedsKinematic(GeometryType type, uint32_t flags)
{
    return IsMeshOrHeightField(type) && (flags & kShapeSimulation) != 0;
}

// Tests flags before they are stored, for CreateShape() and SetFlags(). The answer depends on
// whether the actor is kinematic at that moment, so SetRigidBodyFlag() has to repeat the mesh test
// when an actor stops being kinematic.
bool CheckShapeFlags(const ActorCore& actor, GeometryType type, uint32_t flags, const char* operation)
{
    if ((flags & kShapeSimulation) != 0 && (flags & kShapeTrigger) != 0)
    {
        KIT_REPORT(kErrorInvalidParameter, "%s: a shape cannot both simulate and be a trigger", operation);
        return false;
    }
    if (actor.m_Dynamic && !actor.IsKinematic() && ShapeNeedsKinematic(type, flags))
    {
        KIT_REPORT(kErrorInvalidParameter, "%s: a triangle mesh or height field simulates only on a static or kinematic actor", operation);
        return false;
    }
    return true;
}

// Decides where a shape lives: true makes it a compound child, false gives it an object of its
// own. A kinematic actor counts as dynamic here, so its simulating convex shapes stay in the
// compound, while triggers and non-simulating shapes stay out.
bool IsCompoundChild(const ActorCore& actor, const ShapeImpl& shape)
{
    return actor.m_Dynamic && shape.Simulates() && !shape.IsTrigger() && IsConvexGeometry(shape.m_Geometry.type);
}
} // namespace

// The user pointer is untyped, so the user index must be tested before the cast; null means the
// object is not tagged as a shape.
ShapeImpl* ShapeOfObject(const btCollisionObject* object)
{
    return object->getUserIndex() == kBulletObjectShape ? static_cast<ShapeImpl*>(object->getUserPointer()) : nullptr;
}

ActorCore* BodyOfObject(const btCollisionObject* object)
{
    return object->getUserIndex() == kBulletObjectBody ? static_cast<ActorCore*>(object->getUserPointer()) : nullptr;
}

// An object made for one shape answers at once and ignores childIndex. For a body the index picks
// the compound child, whose user pointer names the shape. An index of -1, or any index while the
// compound is empty, gives null.
ShapeImpl* ShapeOfPart(const btCollisionObject* object, int childIndex)
{
    if (ShapeImpl* shape = ShapeOfObject(object))
        return shape;
    ActorCore* body = BodyOfObject(object);
    if (body == nullptr || childIndex < 0 || childIndex >= body->m_Compound->getNumChildShapes())
        return nullptr;
    return static_cast<ShapeImpl*>(body->m_Compound->getChildShape(childIndex)->getUserPointer());
}

// Whatever is not kConcreteRigidDynamic is cast to StaticActor, so a further actor type would need
// its own case here.
ActorCore& CoreOf(Actor& actor)
{
    if (actor.GetConcreteType() == kConcreteRigidDynamic)
        return static_cast<DynamicActor&>(actor).m_Core;
    return static_cast<StaticActor&>(actor).m_Core;
}

const ActorCore& CoreOf(const Actor& actor)
{
    return CoreOf(const_cast<Actor&>(actor));
}

// ---- shapes

ShapeImpl::ShapeImpl(ActorCore& actor, const Geometry& geometry, MaterialImpl* material, uint32_t flags)
    : m_Id(actor.m_Physics.NextShapeId()), m_Actor(&actor), m_Geometry(geometry), m_Material(material), m_Flags(flags)
{
    // The default follows the length scale: a scale of 1 gives 0.02, a scale of 100 gives 2.
    m_ContactOffset = 0.02f * actor.m_Physics.m_Scale.length;
    AcquireGeometryObjects(geometry);
    // Held until the destructor or SetMaterials() gives it back. There is no null test here,
    // because CreateShape() has already made it.
    material->AcquireReference();
    m_BulletShape = CreateBulletShape(geometry, m_GeometryOffset);
    // ShapeOfPart() reads this pointer from compound children, so a Bullet shape made later, as in
    // SetGeometry(), must get it too.
    m_BulletShape->setUserPointer(this);
}

ShapeImpl::~ShapeImpl()
{
    // The object points at m_BulletShape and so goes first; the geometry's objects are released
    // only after the Bullet shape made from them. m_Object must be out of the world by now, since
    // nothing here removes it.
    delete m_Object;
    DestroyBulletShape(m_BulletShape);
    ReleaseGeometryObjects(m_Geometry);
    m_Material->Unreference();
}

// Null once DetachShape() has run, although a shape queued in the scene still exists for a while.
Actor* ShapeImpl::GetActor() const
{
    return m_Actor != nullptr ? &m_Actor->m_Self : nullptr;
}

SceneImpl* ShapeImpl::Scene() const
{
    return m_Actor != nullptr ? m_Actor->m_Scene : nullptr;
}

// Without an actor there is nothing to be relative to, so the local pose is returned as it is.
Pose ShapeImpl::WorldPose() const
{
    return m_Actor != nullptr ? m_Actor->GlobalPose() * m_LocalPose : m_LocalPose;
}

btTransform ShapeImpl::BulletWorldTransform() const
{
    // The offset goes with the Bullet shape and not with the pose callers see. It stands on the
    // right, so it acts in the shape's own frame.
    return ToBt(WorldPose()) * m_GeometryOffset;
}

void ShapeImpl::SetGeometry(const Geometry& geometry)
{
    if (geometry.type != m_Geometry.type)
        return KIT_REPORT(kErrorInvalidParameter, "Shape::SetGeometry: the geometry type cannot change");
    if (!CheckGeometry(geometry, "Shape::SetGeometry"))
        return;
    // Acquire before release: when old and new geometry share an object, its count does not drop
    // to zero in between.
    AcquireGeometryObjects(geometry);
    ReleaseGeometryObjects(m_Geometry);
    m_Geometry = geometry;
    // The old Bullet shape must outlive the rebuild, because the compound or m_Object points at it
    // until RebuildBulletObjects() has replaced those links.
    btCollisionShape* old = m_BulletShape;
    m_BulletShape = CreateBulletShape(geometry, m_GeometryOffset);
    m_BulletShape->setUserPointer(this);
    if (m_Actor != nullptr)
        m_Actor->RebuildBulletObjects();
    DestroyBulletShape(old);
}

void ShapeImpl::SetLocalPose(const Pose& pose)
{
    if (!IsValidPose(pose))
        return KIT_REPORT(kErrorInvalidParameter, "Shape::SetLocalPose: the pose is not finite or its rotation not of unit length");
    m_LocalPose = NormalizedPose(pose);
    if (m_Actor == nullptr)
        return;
    if (m_ChildIndex >= 0)
    {
        // Child transforms are relative to the centre of mass. With the centre at x = 1 and the
        // local pose at x = 3, unrotated, the child sits at x = 2.
        m_Actor->m_Compound->updateChildTransform(m_ChildIndex, ToBt(InversePose(m_Actor->m_CMassPose) * m_LocalPose), true);
        // Gives the broad phase the compound's new bounds at once, so that queries before the next
        // step can find the shape.
        if (m_Actor->m_InWorld)
            m_Actor->m_Scene->m_World->updateSingleAabb(m_Actor->m_Body);
        m_Actor->ApplyCcd();
    }
    else
        m_Actor->UpdateShapeObjects();
}

// The flags decide between compound child and own object, so a change rebuilds all Bullet objects
// of the actor. Setting the same flags again returns early, which spares the rebuild and leaves
// m_FilterGeneration alone.
void ShapeImpl::SetFlags(uint32_t flags)
{
    if (m_Actor != nullptr && !CheckShapeFlags(*m_Actor, m_Geometry.type, flags, "Shape::SetFlags"))
        return;
    if (flags == m_Flags)
        return;
    m_Flags = flags;
    ++m_FilterGeneration;
    if (m_Actor != nullptr)
        m_Actor->RebuildBulletObjects();
}

// With flags 5, clearing 4 gives 1 and setting 2 gives 7. The result passes through the checks of
// SetFlags(), so to turn a simulating shape into a trigger, clear kShapeSimulation first: setting
// kShapeTrigger while it is on is refused.
void ShapeImpl::SetFlag(uint32_t flag, bool value)
{
    SetFlags(value ? (m_Flags | flag) : (m_Flags & ~flag));
}

void ShapeImpl::SetSimulationFilterData(const FilterData& data)
{
    m_SimulationFilter = data;
    ++m_FilterGeneration;
}

// The contact offset must stay above the rest offset, and both setters test against the other's
// current value, so order matters. With a contact offset of 0.02, a rest offset of 0.05 is refused
// until the contact offset has been raised above 0.05.
void ShapeImpl::SetContactOffset(float offset)
{
    if (!std::isfinite(offset) || offset < 0.0f || offset <= m_RestOffset)
        return KIT_REPORT(kErrorInvalidParameter, "Shape::SetContactOffset: the offset must be finite, not negative and above the rest offset");
    m_ContactOffset = offset;
}

void ShapeImpl::SetRestOffset(float offset)
{
    // No lower bound: a negative rest offset is accepted.
    if (!std::isfinite(offset) || offset >= m_ContactOffset)
        return KIT_REPORT(kErrorInvalidParameter, "Shape::SetRestOffset: the offset must be finite and below the contact offset");
    m_RestOffset = offset;
}

void ShapeImpl::SetMaterials(Material* const* materials, uint16_t count)
{
    if (materials == nullptr || count == 0 || materials[0] == nullptr)
        return KIT_REPORT(kErrorInvalidParameter, "Shape::SetMaterials: one material is needed");
    // Only the first material is used, whatever the count. The new reference is taken before the
    // old one is dropped, so that setting the same material again cannot free it.
    MaterialImpl* material = static_cast<MaterialImpl*>(materials[0]);
    material->AcquireReference();
    m_Material->Unreference();
    m_Material = material;
}

uint32_t ShapeImpl::GetMaterials(Material** buffer, uint32_t size) const
{
    if (size == 0 || buffer == nullptr)
        return 0;
    // Hands out the pointer without adding a reference; the shape's own one keeps the material
    // alive.
    buffer[0] = m_Material;
    return 1;
}

// ---- actors

ActorCore::ActorCore(Actor& self, PhysicsImpl& physics, bool dynamic, const Pose& pose)
    : m_Self(self), m_Physics(physics), m_Dynamic(dynamic), m_Pose(pose)
{
    // A static actor has no body and no compound, so methods test m_Dynamic before they use
    // either.
    if (!dynamic)
        return;
    m_Compound = new btCompoundShape();
    m_EmptyShape = new btEmptyShape();
    // With no motion state the body's own transform is the only source of the pose. It starts on
    // the empty shape because there are no children yet.
    btRigidBody::btRigidBodyConstructionInfo info(m_Mass, nullptr, m_EmptyShape, ToBt(m_Inertia));
    m_Body = new btRigidBody(info);
    m_Body->setUserPointer(this);
    m_Body->setUserIndex(kBulletObjectBody);
    // Bullet calls its contact-added callback only for contacts in which an object carries this
    // flag.
    m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    m_Body->setDamping(0.0f, 0.0f);
    // Solves v * v / 2 = threshold for the speed: a threshold of 0.02 gives 0.2. The same number
    // serves as linear and as angular limit.
    const float sleepVelocity = std::sqrt(2.0f * m_SleepThreshold);
    m_Body->setSleepingThresholds(sleepVelocity, sleepVelocity);
    m_Body->setCenterOfMassTransform(ToBt(pose * m_CMassPose));
}

ActorCore::~ActorCore()
{
    // Leave the world first, or it would keep pointers to the objects deleted below. The shapes
    // delete their own Bullet shapes; btCompoundShape does not own its children, so nothing is
    // freed twice.
    if (m_InWorld)
        RemoveFromWorld();
    for (ShapeImpl* shape : m_Shapes)
        KitDelete(shape);
    delete m_Body;
    delete m_Compound;
    delete m_EmptyShape;
}

Pose ActorCore::GlobalPose() const
{
    if (!m_Dynamic)
        return m_Pose;
    // Undoes the centre-of-mass pose that was multiplied in when the body was placed. Unrotated,
    // an actor at x = 5 with its centre at x = 1 has its body at x = 6, and 6 - 1 gives 5 again.
    return NormalizedPose(FromBt(m_Body->getWorldTransform()) * InversePose(m_CMassPose));
}

void ActorCore::SetGlobalPose(const Pose& pose, bool wake)
{
    if (!IsValidPose(pose))
        return KIT_REPORT(kErrorInvalidParameter, "Actor::SetGlobalPose: the pose is not finite or its rotation not of unit length");
    const Pose clean = NormalizedPose(pose);
    if (m_Dynamic)
    {
        m_Body->setCenterOfMassTransform(ToBt(clean * m_CMassPose));
        if (m_InWorld)
            m_Scene->m_World->updateSingleAabb(m_Body);
        if (wake && m_InWorld && !IsKinematic())
            WakeUp();
    }
    else
        m_Pose = clean;
    // Bullet does not tie these objects to the body, so they must be moved after each change of
    // the actor's pose.
    UpdateShapeObjects();
    if (!m_Dynamic && wake && m_InWorld)
    {
        // Runs after the move, so the test sees the new transforms. Shapes of a static actor are
        // never compound children, hence m_Object is set for each of them.
        for (ShapeImpl* shape : m_Shapes)
            m_Scene->WakeObjectsTouching(shape->m_Object);
    }
}

// All checks come before the allocation, so a refused call leaves the actor as it was and returns
// null. The actor owns the new shape and frees it in its destructor unless it is detached earlier.
Shape* ActorCore::CreateShape(const Geometry& geometry, Material* const* materials, uint16_t count, uint32_t flags)
{
    if (!CheckGeometry(geometry, "Actor::CreateShape"))
        return nullptr;
    if (materials == nullptr || count == 0 || materials[0] == nullptr)
    {
        KIT_REPORT(kErrorInvalidParameter, "Actor::CreateShape: one material is needed");
        return nullptr;
    }
    if (!CheckShapeFlags(*this, geometry.type, flags, "Actor::CreateShape"))
        return nullptr;
    ShapeImpl* shape = KitNew<ShapeImpl>(*this, geometry, static_cast<MaterialImpl*>(materials[0]), flags);
    m_Shapes.push_back(shape);
    // Until this call the shape has neither a compound slot nor an object, so it cannot collide.
    RebuildBulletObjects();
    return shape;
}

void ActorCore::DetachShape(ShapeImpl& shape, bool wake)
{
    auto it = std::find(m_Shapes.begin(), m_Shapes.end(), &shape);
    if (it == m_Shapes.end())
        return KIT_REPORT(kErrorInvalidParameter, "Actor::DetachShape: the shape is not the actor's");
    // Null for an actor outside the world. It also decides below whether the shape is queued or
    // freed at once.
    SceneImpl* scene = m_InWorld ? m_Scene : nullptr;
    if (scene != nullptr)
        scene->ShapeRemoved(shape, wake, false);
    // A shape with an object of its own (a static actor's, or one a moving
    // actor cannot hold in its compound) leaves the world with it now: the
    // rebuild below sees only the shapes that stay, and the dead shape is
    // freed at the step's end while the world would still hold its object.
    if (shape.m_Object != nullptr)
    {
        if (scene != nullptr)
            scene->m_World->removeCollisionObject(shape.m_Object);
        delete shape.m_Object;
        shape.m_Object = nullptr;
    }
    m_Shapes.erase(it);
    RebuildBulletObjects();
    // From here on the shape answers null for its actor and scene and WorldPose() falls back to
    // the local pose.
    shape.m_Actor = nullptr;
    if (scene != nullptr)
        scene->QueueDeadShape(&shape);
    else
        KitDelete(&shape);
}

// The order matters: the old objects leave the world before they are deleted, the compound is
// filled before the loop that skips its children, and transforms are set before the world takes
// the new objects in. An actor that was in no world stays out of it.
void ActorCore::RebuildBulletObjects()
{
    const bool wasInWorld = m_InWorld;
    if (wasInWorld)
        RemoveFromWorld();
    for (ShapeImpl* shape : m_Shapes)
    {
        delete shape->m_Object;
        shape->m_Object = nullptr;
    }
    if (m_Dynamic)
        UpdateCompoundChildren();
    for (ShapeImpl* shape : m_Shapes)
    {
        // Already part of the body through the compound.
        if (shape->m_ChildIndex >= 0)
            continue;
        btCollisionObject* object = new btCollisionObject();
        object->setCollisionShape(shape->m_BulletShape);
        object->setUserPointer(shape);
        object->setUserIndex(kBulletObjectShape);
        int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        // A moving actor's extra shapes are kinematic in Bullet even when the actor itself is not:
        // they go where UpdateShapeObjects() puts them and are not pushed.
        flags |= m_Dynamic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        // Contacts are still found for such a shape, but the solver does not push anything apart.
        if (!shape->Simulates())
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        object->setCollisionFlags(flags);
        // Shapes of moving actors follow their actor and stay awake; static
        // ones sleep so that sleeping bodies on them are left alone.
        object->forceActivationState(m_Dynamic ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        shape->m_Object = object;
    }
    // m_InWorld is false at this point, so this only sets transforms; Bullet works out the bounds
    // when the objects are added.
    UpdateShapeObjects();
    if (wasInWorld)
        AddToWorld();
}

// Fills the compound afresh, so that m_ChildIndex equals the child's position in it. With a box, a
// trigger and a sphere in m_Shapes the indices become 0, -1 and 1.
void ActorCore::UpdateCompoundChildren()
{
    // Taken from the back, because Bullet fills a gap by swapping in the last child.
    while (m_Compound->getNumChildShapes() > 0)
        m_Compound->removeChildShapeByIndex(m_Compound->getNumChildShapes() - 1);
    const Pose toBody = InversePose(m_CMassPose);
    for (ShapeImpl* shape : m_Shapes)
    {
        shape->m_ChildIndex = -1;
        if (!IsCompoundChild(*this, *shape))
            continue;
        shape->m_ChildIndex = m_Compound->getNumChildShapes();
        m_Compound->addChildShape(ToBt(toBody * shape->m_LocalPose), shape->m_BulletShape);
    }
    // A body needs a shape at all times; the empty one stands in, without contacts, while there
    // are no children.
    m_Body->setCollisionShape(m_Compound->getNumChildShapes() > 0 ? static_cast<btCollisionShape*>(m_Compound) : m_EmptyShape);
    ApplyCcd();
}

// Brings shapes with an object of their own to the actor's current pose. Compound children have
// none and are skipped, as they move with the body.
void ActorCore::UpdateShapeObjects()
{
    for (ShapeImpl* shape : m_Shapes)
    {
        if (shape->m_Object == nullptr)
            continue;
        const btTransform transform = shape->BulletWorldTransform();
        shape->m_Object->setWorldTransform(transform);
        // The interpolation transform is set as well, so that it does not lag behind at the old
        // place.
        shape->m_Object->setInterpolationWorldTransform(transform);
        if (m_InWorld)
            m_Scene->m_World->updateSingleAabb(shape->m_Object);
    }
}

// Needs m_Scene to be set and the actor to be outside the world; otherwise objects would be added
// twice.
void ActorCore::AddToWorld()
{
    btDiscreteDynamicsWorld* world = m_Scene->m_World;
    if (m_Dynamic)
    {
        // Group 1 with mask -1 rules out no pair among these objects, and the explicit values keep
        // Bullet from choosing groups by static or dynamic state.
        world->addRigidBody(m_Body, 1, -1);
        // Must follow addRigidBody(), which may give the body the world's gravity.
        ApplyGravityFlag();
    }
    for (ShapeImpl* shape : m_Shapes)
    {
        if (shape->m_Object != nullptr)
            world->addCollisionObject(shape->m_Object, 1, -1);
    }
    m_InWorld = true;
}

// The counterpart of AddToWorld(). m_Scene must still point at the world's scene, so clear it only
// afterwards.
void ActorCore::RemoveFromWorld()
{
    btDiscreteDynamicsWorld* world = m_Scene->m_World;
    for (ShapeImpl* shape : m_Shapes)
    {
        if (shape->m_Object != nullptr)
            world->removeCollisionObject(shape->m_Object);
    }
    if (m_Dynamic)
        world->removeRigidBody(m_Body);
    m_InWorld = false;
}

// Passes m_Mass and m_Inertia on to Bullet, or zeros while the actor is kinematic. The core keeps
// the real values, so they come back when the actor stops being kinematic. For dynamic actors
// only, as m_Body is used untested.
void ActorCore::ApplyMassProperties()
{
    if (IsKinematic())
    {
        m_Body->setMassProps(0.0f, btVector3(0, 0, 0));
        // setMassProps() with zero mass marks the body static, so that flag is exchanged for the
        // kinematic one.
        m_Body->setCollisionFlags((m_Body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                  btCollisionObject::CF_KINEMATIC_OBJECT);
        m_Body->forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        m_Body->setMassProps(m_Mass, ToBt(m_Inertia));
        // A zero mass is an infinite one: the body stays dynamic.
        m_Body->setCollisionFlags(m_Body->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
        // Only the state left by the kinematic branch is replaced, so a sleeping body is not woken
        // by a new mass. It takes force, because setActivationState() does not leave
        // DISABLE_DEACTIVATION.
        if (m_Body->getActivationState() == DISABLE_DEACTIVATION)
            m_Body->forceActivationState(ACTIVE_TAG);
    }
    // The inverse inertia in world space is kept separately in Bullet and is not refreshed by
    // setMassProps().
    m_Body->updateInertiaTensor();
    ApplyGravityFlag();
}

void ActorCore::ApplyGravityFlag()
{
    if (!m_Dynamic)
        return;
    if ((m_ActorFlags & kActorDisableGravity) != 0)
    {
        // The flag stops addRigidBody() from handing out the world's gravity again; setGravity()
        // clears what the body already has.
        m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(btVector3(0, 0, 0));
    }
    else
    {
        m_Body->setFlags(m_Body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        // An actor without a scene gets zero here, and AddToWorld() calls this again once there is
        // a scene.
        m_Body->setGravity(m_Scene != nullptr ? ToBt(m_Scene->m_Gravity) : btVector3(0, 0, 0));
    }
}

// Derives one radius for Bullet's continuous detection from the thinnest compound child. A lone
// child with bounds of 2 x 1 x 4 has half sizes 1, 0.5 and 2, so the radius is 0.5. It must be
// worked out again when the children or the CCD flags change.
void ActorCore::ApplyCcd()
{
    if (!m_Dynamic)
        return;
    // A motion threshold of zero turns continuous detection off in Bullet, which is the result
    // without a CCD flag or without children.
    float radius = 0.0f;
    if ((m_RigidBodyFlags & (kRigidBodyEnableCcd | kRigidBodyEnableSpeculativeCcd)) != 0 && m_Compound->getNumChildShapes() > 0)
    {
        // Near the largest float, so that the first child always replaces it.
        radius = 3.4e38f;
        for (int i = 0; i < m_Compound->getNumChildShapes(); ++i)
        {
            btVector3 minimum, maximum;
            m_Compound->getChildShape(i)->getAabb(btTransform::getIdentity(), minimum, maximum);
            const btVector3 half = (maximum - minimum) * 0.5f;
            radius = std::min(radius, std::min(half.x(), std::min(half.y(), half.z())));
        }
    }
    m_Body->setCcdMotionThreshold(radius);
    m_Body->setCcdSweptSphereRadius(radius);
}

void ActorCore::WakeUp()
{
    // A kinematic body already stays active through DISABLE_DEACTIVATION, which must not be
    // replaced.
    if (m_Dynamic && !IsKinematic())
        m_Body->activate(true);
}

// Static actors answer false, and so do kinematic ones held at DISABLE_DEACTIVATION.
bool ActorCore::IsSleeping() const
{
    return m_Dynamic && m_Body->getActivationState() == ISLAND_SLEEPING;
}

// ---- forwarding

template <class Base> Scene* ActorForwarder<Base>::GetScene() const
{
    return m_Core.m_Scene;
}

template <class Base> void ActorForwarder<Base>::SetActorFlag(uint32_t flag, bool value)
{
    m_Core.m_ActorFlags = value ? (m_Core.m_ActorFlags | flag) : (m_Core.m_ActorFlags & ~flag);
    // Only the gravity flag needs action at once; other flags are just stored.
    if (flag == kActorDisableGravity)
    {
        m_Core.ApplyGravityFlag();
        // A sleeping body would otherwise hang in place after its gravity returns.
        if (!value && m_Core.m_InWorld)
            m_Core.WakeUp();
    }
}

template <class Base> void ActorForwarder<Base>::DetachShape(Shape& shape, bool wake)
{
    m_Core.DetachShape(static_cast<ShapeImpl&>(shape), wake);
}

// Copies one page of shapes and returns its length. With five shapes, start 4 and size 2 write one
// entry; a start at or past the end writes none.
template <class Base> uint32_t ActorForwarder<Base>::GetShapes(Shape** buffer, uint32_t size, uint32_t start) const
{
    uint32_t written = 0;
    for (uint32_t i = start; i < m_Core.m_Shapes.size() && written < size; ++i)
        buffer[written++] = m_Core.m_Shapes[i];
    return written;
}

// Leaves the scene, then the physics object's list, and only then frees the actor or hands it to a
// scene to free later. The caller must not use the pointer afterwards in either case.
template <class Base> void ActorForwarder<Base>::Release()
{
    SceneImpl* scene = m_Core.m_Scene;
    if (scene != nullptr)
        scene->RemoveActor(*this, true);
    m_Core.m_Physics.ForgetActor(&m_Core);
    // Reports of the actor's lost pairs still name it until the next fetch.
    for (SceneImpl* other : m_Core.m_Physics.m_Scenes)
    {
        if (std::find(other->m_RemovedActors.begin(), other->m_RemovedActors.end(), &m_Core) != other->m_RemovedActors.end())
        {
            other->QueueDeadActor(this);
            return;
        }
    }
    KitDelete(this);
}

// The member templates are defined in this source file, so each base in use must be instantiated
// here for other sources to link.
template class ActorForwarder<RigidStatic>;
template class ActorForwarder<RigidDynamic>;

// ---- dynamic actors

void DynamicActor::SetMass(float mass)
{
    if (!std::isfinite(mass) || mass < 0.0f)
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetMass: the mass must be finite and not negative");
    // Stored even while kinematic; ApplyMassProperties() then still gives Bullet zero until the
    // body is dynamic again.
    m_Core.m_Mass = mass;
    m_Core.ApplyMassProperties();
}

void DynamicActor::SetMassSpaceInertiaTensor(const Vector3f& inertia)
{
    if (!IsFinite(inertia) || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f)
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetMassSpaceInertiaTensor: the inertia must be finite and not negative");
    m_Core.m_Inertia = inertia;
    m_Core.ApplyMassProperties();
}

void DynamicActor::SetCMassLocalPose(const Pose& pose)
{
    if (!IsValidPose(pose))
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetCMassLocalPose: the pose is not finite or its rotation not of unit length");
    // Read before m_CMassPose changes, because GlobalPose() computes with it and the actor must
    // not appear to move.
    const Pose actorPose = m_Core.GlobalPose();
    const btVector3 linear = m_Core.m_Body->getLinearVelocity();
    const btVector3 angular = m_Core.m_Body->getAngularVelocity();
    m_Core.m_CMassPose = NormalizedPose(pose);
    m_Core.m_Body->setCenterOfMassTransform(ToBt(actorPose * m_Core.m_CMassPose));
    // The same velocity values now hold at the new centre of mass; nothing is added for the spin
    // about the old one.
    m_Core.m_Body->setLinearVelocity(linear);
    m_Core.m_Body->setAngularVelocity(angular);
    const Pose toBody = InversePose(m_Core.m_CMassPose);
    for (ShapeImpl* shape : m_Core.m_Shapes)
    {
        // False puts off the compound's bounds, which are then worked out once after the loop
        // instead of once per child.
        if (shape->m_ChildIndex >= 0)
            m_Core.m_Compound->updateChildTransform(shape->m_ChildIndex, ToBt(toBody * shape->m_LocalPose), false);
    }
    m_Core.m_Compound->recalculateLocalAabb();
    if (m_Core.m_InWorld)
        m_Core.m_Scene->m_World->updateSingleAabb(m_Core.m_Body);
    m_Core.UpdateShapeObjects();
}

void DynamicActor::SetLinearVelocity(const Vector3f& velocity, bool wake)
{
    if (!IsFinite(velocity))
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetLinearVelocity: the velocity is not finite");
    // Reported as an error here, while AddForce() quietly ignores a kinematic body.
    if (m_Core.IsKinematic())
        return KIT_REPORT(kErrorInvalidOperation, "RigidDynamic::SetLinearVelocity: a kinematic body moves by targets only");
    m_Core.m_Body->setLinearVelocity(ToBt(velocity));
    if (wake && m_Core.m_InWorld)
        m_Core.WakeUp();
}

Vector3f DynamicActor::GetLinearVelocity() const
{
    return FromBt(m_Core.m_Body->getLinearVelocity());
}

void DynamicActor::SetAngularVelocity(const Vector3f& velocity, bool wake)
{
    if (!IsFinite(velocity))
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetAngularVelocity: the velocity is not finite");
    if (m_Core.IsKinematic())
        return KIT_REPORT(kErrorInvalidOperation, "RigidDynamic::SetAngularVelocity: a kinematic body moves by targets only");
    m_Core.m_Body->setAngularVelocity(ToBt(velocity));
    if (wake && m_Core.m_InWorld)
        m_Core.WakeUp();
}

Vector3f DynamicActor::GetAngularVelocity() const
{
    return FromBt(m_Core.m_Body->getAngularVelocity());
}

// Impulse and velocity change act on the velocity at once; the two force modes add to the forces
// Bullet applies in the next step. With mass 0 only the velocity change has an effect, since
// Bullet's inverse mass is then zero.
void DynamicActor::AddForce(const Vector3f& force, ForceMode mode, bool wake)
{
    if (!IsFinite(force))
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::AddForce: the force is not finite");
    if (!m_Core.m_InWorld)
        return KIT_REPORT(kErrorInvalidOperation, "RigidDynamic::AddForce: the body is in no scene");
    if (m_Core.IsKinematic())
        return;
    btRigidBody* body = m_Core.m_Body;
    switch (mode)
    {
    case kForceModeImpulse:
        body->applyCentralImpulse(ToBt(force));
        break;
    case kForceModeVelocityChange:
        body->setLinearVelocity(body->getLinearVelocity() + ToBt(force));
        break;
    case kForceModeAcceleration:
        // Bullet divides forces by the mass, so it is multiplied in first: an acceleration of 3 on
        // a mass of 2 becomes a force of 6.
        body->applyCentralForce(ToBt(force) * m_Core.m_Mass);
        break;
    default:
        body->applyCentralForce(ToBt(force));
        break;
    }
    if (wake)
        m_Core.WakeUp();
}

// Works out the new flags without storing them, so a refused switch leaves the body unchanged.
// Only the way from kinematic to dynamic can be refused.
void DynamicActor::SetRigidBodyFlag(uint32_t flag, bool value)
{
    const uint32_t flags = value ? (m_Core.m_RigidBodyFlags | flag) : (m_Core.m_RigidBodyFlags & ~flag);
    const bool wasKinematic = m_Core.IsKinematic();
    const bool kinematic = (flags & kRigidBodyKinematic) != 0;
    if (wasKinematic && !kinematic)
    {
        for (ShapeImpl* shape : m_Core.m_Shapes)
        {
            if (ShapeNeedsKinematic(shape->m_Geometry.type, shape->m_Flags))
                return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetRigidBodyFlag: a body that simulates a triangle mesh or "
                                                          "height field must stay kinematic");
        }
    }
    // Stored before the calls below, which ask IsKinematic() and must see the new state.
    m_Core.m_RigidBodyFlags = flags;
    if (wasKinematic != kinematic)
    {
        // A target belongs to one kinematic phase and does not survive the switch in either
        // direction.
        m_Core.m_HasTarget = false;
        m_Core.ApplyMassProperties();
        // Kinematic pairs are filtered in the broad phase: start them afresh.
        m_Core.RebuildBulletObjects();
        for (ShapeImpl* shape : m_Core.m_Shapes)
            ++shape->m_FilterGeneration;
        if (!kinematic && m_Core.m_InWorld)
            m_Core.WakeUp();
    }
    // Runs without a kinematic switch too, since the flag may be one of the CCD flags.
    m_Core.ApplyCcd();
}

void DynamicActor::SetLinearDamping(float damping)
{
    if (!std::isfinite(damping) || damping < 0.0f)
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetLinearDamping: the damping must be finite and not negative");
    // Only kept in the core: this call leaves the damping of m_Body, set to zero in the ActorCore
    // constructor, untouched.
    m_Core.m_LinearDamping = damping;
}

void DynamicActor::SetAngularDamping(float damping)
{
    if (!std::isfinite(damping) || damping < 0.0f)
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetAngularDamping: the damping must be finite and not negative");
    m_Core.m_AngularDamping = damping;
}

void DynamicActor::SetSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations)
{
    // One count out of range refuses both, so the pair is never half updated.
    if (positionIterations < 1 || positionIterations > 255 || velocityIterations > 255)
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetSolverIterationCounts: position counts are 1..255, velocity counts 0..255");
    m_Core.m_PositionIterations = positionIterations;
    m_Core.m_VelocityIterations = velocityIterations;
}

void DynamicActor::GetSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const
{
    positionIterations = m_Core.m_PositionIterations;
    velocityIterations = m_Core.m_VelocityIterations;
}

void DynamicActor::SetSleepThreshold(float threshold)
{
    if (!std::isfinite(threshold) || threshold < 0.0f)
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetSleepThreshold: the threshold must be finite and not negative");
    m_Core.m_SleepThreshold = threshold;
    // The same conversion as in the ActorCore constructor; the two must agree.
    const float velocity = std::sqrt(2.0f * threshold);
    m_Core.m_Body->setSleepingThresholds(velocity, velocity);
}

void DynamicActor::SetMaxAngularVelocity(float velocity)
{
    if (!std::isfinite(velocity) || velocity < 0.0f)
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetMaxAngularVelocity: the velocity must be finite and not negative");
    m_Core.m_MaxAngularVelocity = velocity;
}

void DynamicActor::SetMaxDepenetrationVelocity(float velocity)
{
    // Zero is refused here, although the maximum angular velocity may be zero.
    if (!std::isfinite(velocity) || velocity <= 0.0f)
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetMaxDepenetrationVelocity: the velocity must be finite and positive");
    m_Core.m_MaxDepenetrationVelocity = velocity;
}

// Only records where the body is to go; the body does not move in this call. A second call before
// the target is used replaces the first.
void DynamicActor::SetKinematicTarget(const Pose& target)
{
    if (!IsValidPose(target))
        return KIT_REPORT(kErrorInvalidParameter, "RigidDynamic::SetKinematicTarget: the pose is not finite or its rotation not of unit length");
    if (!m_Core.IsKinematic() || !m_Core.m_InWorld)
        return KIT_REPORT(kErrorInvalidOperation, "RigidDynamic::SetKinematicTarget: only a kinematic body in a scene has a target");
    m_Core.m_Target = NormalizedPose(target);
    m_Core.m_HasTarget = true;
}

// When false is returned, target keeps what the caller had in it.
bool DynamicActor::GetKinematicTarget(Pose& target) const
{
    if (!m_Core.m_HasTarget)
        return false;
    target = m_Core.m_Target;
    return true;
}

void DynamicActor::PutToSleep()
{
    if (m_Core.IsKinematic())
        return;
    // Velocities are cleared first, so that the body does not resume its old motion when something
    // wakes it.
    m_Core.m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Core.m_Body->setAngularVelocity(btVector3(0, 0, 0));
    m_Core.m_Body->forceActivationState(ISLAND_SLEEPING);
}
} // namespace physkit
