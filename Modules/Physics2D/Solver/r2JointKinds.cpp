/*
 * Builds the default joint table by instantiating one create and one destroy function for each
 * pair of joint class and definition record. r2Joint::Create and r2Joint::Destroy pick the entry
 * by type, so a joint must keep the type it was created with: that entry alone knows its class and
 * block size.
 */
#include <new>

#include "Modules/Physics2D/Solver/r2BlockAllocator.h"
#include "Modules/Physics2D/Solver/r2DistanceJoints.h"
#include "Modules/Physics2D/Solver/r2FrictionJoint.h"
#include "Modules/Physics2D/Solver/r2MotorJoint.h"
#include "Modules/Physics2D/Solver/r2MouseJoint.h"
#include "Modules/Physics2D/Solver/r2PrismaticJoint.h"
#include "Modules/Physics2D/Solver/r2RevoluteJoint.h"
#include "Modules/Physics2D/Solver/r2WeldJoint.h"
#include "Modules/Physics2D/Solver/r2WheelJoint.h"

namespace
{
// Every kind is made from its own definition record in a block of its size.
template <class Joint, class Def>
r2Joint* CreateKind(const r2JointDef* def, r2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(int32_t(sizeof(Joint)));
    // The cast is unchecked: def->type has to name the record's real class, as the definition
    // constructors arrange.
    return new (memory) Joint(static_cast<const Def*>(def));
}

template <class Joint>
void DestroyKind(r2Joint* joint, r2BlockAllocator* allocator)
{
    // Placement new leaves destruction to the caller, so the destructor runs before the block is
    // returned under the size it was allocated with.
    static_cast<Joint*>(joint)->~Joint();
    allocator->Free(joint, int32_t(sizeof(Joint)));
}

template <class Joint, class Def>
void Fill(r2JointKinds& kinds, r2JointType type)
{
    kinds.create[type] = &CreateKind<Joint, Def>;
    kinds.destroy[type] = &DestroyKind<Joint>;
}
} // namespace

r2JointKinds SeamDefault(const r2JointKinds*)
{
    // Both arrays start out null, so the unknown and reserved types keep empty entries.
    r2JointKinds kinds;
    Fill<r2RevoluteJoint, r2RevoluteJointDef>(kinds, e_revoluteJoint);
    Fill<r2PrismaticJoint, r2PrismaticJointDef>(kinds, e_prismaticJoint);
    Fill<r2DistanceJoint, r2DistanceJointDef>(kinds, e_distanceJoint);
    Fill<r2PulleyJoint, r2PulleyJointDef>(kinds, e_pulleyJoint);
    Fill<r2MouseJoint, r2MouseJointDef>(kinds, e_mouseJoint);
    Fill<r2WheelJoint, r2WheelJointDef>(kinds, e_wheelJoint);
    Fill<r2WeldJoint, r2WeldJointDef>(kinds, e_weldJoint);
    Fill<r2FrictionJoint, r2FrictionJointDef>(kinds, e_frictionJoint);
    Fill<r2RopeJoint, r2RopeJointDef>(kinds, e_ropeJoint);
    Fill<r2MotorJoint, r2MotorJointDef>(kinds, e_motorJoint);
    return kinds;
}
