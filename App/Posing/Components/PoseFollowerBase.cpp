/*
 * Registers the abstract base of the pose followers with the managed runtime: the source
 * hierarchy, the three weights and the mapping step that concrete followers supply.
 */
#include "App/Posing/Components/PoseFollowerBase.h"

#include "App/Posing/PosingKit.h"

namespace Posing
{
void PoseFollowerBase::Describe(managed::ClassBuilder<PoseFollowerBase>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "PoseFollowerBase", kAppAssembly).Flags(kTypeAbstract);
    d.Field("sourceRoot", &PoseFollowerBase::sourceRoot, kFieldPublic);
    d.Field("weight", &PoseFollowerBase::weight, kFieldPublic);
    d.Field("rotationWeight", &PoseFollowerBase::rotationWeight, kFieldPublic);
    d.Field("positionWeight", &PoseFollowerBase::positionWeight, kFieldPublic);
    // Abstract here to match the pure virtual declaration, so a concrete follower has to bring its
    // own pairing of bones.
    d.Method<&PoseFollowerBase::BuildMapping>("BuildMapping", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(PoseFollowerBase)
} // namespace Posing
