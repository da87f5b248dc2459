/*
 * Creates and destroys joints through a table of functions indexed by joint type, so no concrete
 * joint class is named here. Both directions check the type first, because it is used directly as
 * an array index.
 */
#include "Modules/Physics2D/Solver/r2Joint.h"

#include "Modules/Physics2D/Solver/r2Body.h"

namespace
{
bool IsSupportedType(int32_t type)
{
    return type > e_unknownJoint && type < e_jointTypeCount && type != e_reservedJoint;
}
} // namespace

r2Joint* r2Joint::Create(const r2JointDef* def, r2BlockAllocator* allocator)
{
    if (def == nullptr || !IsSupportedType(def->type))
        return nullptr;
    r2JointCreateFcn* create = GetJointKinds().create[def->type];
    if (create == nullptr)
        return nullptr;
    return create(def, allocator);
}

void r2Joint::Destroy(r2Joint* joint, r2BlockAllocator* allocator)
{
    if (joint == nullptr || !IsSupportedType(joint->m_Type))
        return;
    r2JointDestroyFcn* destroy = GetJointKinds().destroy[joint->m_Type];
    if (destroy != nullptr)
        destroy(joint, allocator);
}

void r2WheelJointDef::Initialize(r2Body* bA, r2Body* bB, const r2Vec2& anchor, const r2Vec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    // Anchors are points and go through the whole transform; the axis is a direction, so it is
    // only rotated.
    localAnchorA = r2MulT(bodyA->GetTransform(), anchor);
    localAnchorB = r2MulT(bodyB->GetTransform(), anchor);
    localAxisA = r2MulT(bodyA->GetTransform().q, axis);
}
