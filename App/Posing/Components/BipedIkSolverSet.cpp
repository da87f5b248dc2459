/*
 * Builds the solver objects of one biped figure, caches them in two arrays and hands them the
 * bones of a bone set. The constructor makes the solvers, so AssignBones only binds objects that
 * already exist and creates none. The arrays hold the same objects as the fields and are made on
 * first request, which lets them be asked for before or after binding.
 */
#include "App/Posing/Components/BipedIkSolverSet.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"

namespace Posing
{
void BipedIkSolverSet::Describe(managed::ClassBuilder<BipedIkSolverSet>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BipedIkSolverSet", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("leftFoot", &BipedIkSolverSet::leftFoot, kFieldPublic);
    d.Field("rightFoot", &BipedIkSolverSet::rightFoot, kFieldPublic);
    d.Field("leftHand", &BipedIkSolverSet::leftHand, kFieldPublic);
    d.Field("rightHand", &BipedIkSolverSet::rightHand, kFieldPublic);
    d.Field("spine", &BipedIkSolverSet::spine, kFieldPublic);
    d.Field("lookAt", &BipedIkSolverSet::lookAt, kFieldPublic);
    d.Field("aim", &BipedIkSolverSet::aim, kFieldPublic);
    d.Field("pelvis", &BipedIkSolverSet::pelvis, kFieldPublic);
    // Both arrays only repeat the solver fields, so they are kept out of the stored data and made
    // again on demand by their getters.
    d.Field("limbSolvers", &BipedIkSolverSet::limbSolvers, kFieldPrivate | kFieldNotSerialized);
    d.Field("allSolvers", &BipedIkSolverSet::allSolvers, kFieldPrivate | kFieldNotSerialized);
    d.Method<&BipedIkSolverSet::GetLimbSolvers>("GetLimbSolvers");
    d.Method<&BipedIkSolverSet::GetAllSolvers>("GetAllSolvers");
    d.Method<&BipedIkSolverSet::AssignBones>("AssignBones").Params({"set"});
}
MANAGED_CLASS_DEFINE(BipedIkSolverSet)

BipedIkSolverSet::BipedIkSolverSet()
    : leftFoot(managed::New<LimbSolver>(0)), rightFoot(managed::New<LimbSolver>(1)), leftHand(managed::New<LimbSolver>(2)),
      rightHand(managed::New<LimbSolver>(3)), spine(managed::New<FabrikSolver>()), lookAt(managed::New<LookAtSolver>()),
      aim(managed::New<AimSolver>()), pelvis(managed::New<PoseOffsetBone>())
{
}

managed::Ref<LimbSolverArray> BipedIkSolverSet::GetLimbSolvers()
{
    // Only the length is tested, not the entries: once built, the array keeps its solvers even if
    // a field such as leftFoot is given another object. Code that swaps a solver must clear
    // limbSolvers for the array to follow.
    if (!limbSolvers || limbSolvers->GetLength() != 4)
    {
        limbSolvers = managed::NewArray<managed::Ref<LimbSolver>>(4);
        (*limbSolvers)[0] = leftFoot;
        (*limbSolvers)[1] = rightFoot;
        (*limbSolvers)[2] = leftHand;
        (*limbSolvers)[3] = rightHand;
    }
    return limbSolvers;
}

managed::Ref<SolverArray> BipedIkSolverSet::GetAllSolvers()
{
    if (!allSolvers || allSolvers->GetLength() != 7)
    {
        // The first four places match the goal numbers, so index 2 is the left hand here as in
        // GetLimbSolvers. The pelvis record is left out because it is no IkSolverBase.
        allSolvers = managed::NewArray<managed::Ref<IkSolverBase>>(7);
        (*allSolvers)[0] = leftFoot;
        (*allSolvers)[1] = rightFoot;
        (*allSolvers)[2] = leftHand;
        (*allSolvers)[3] = rightHand;
        (*allSolvers)[4] = spine;
        (*allSolvers)[5] = lookAt;
        (*allSolvers)[6] = aim;
    }
    return allSolvers;
}

void BipedIkSolverSet::AssignBones(BipedBoneSet* set)
{
    // The whole set is tested before the first SetBones, so a missing solver leaves no limb half
    // bound. The pelvis record is not tested, as nothing here uses it.
    if (set == nullptr || !leftFoot || !rightFoot || !leftHand || !rightHand || !spine || !lookAt || !aim)
        managed::RaiseNullReferenceException();
    VeltoEngine::Transform* root = set->root.Get();
    leftHand->SetBones(set->leftUpperArm.Get(), set->leftLowerArm.Get(), set->leftHand.Get(), root);
    rightHand->SetBones(set->rightUpperArm.Get(), set->rightLowerArm.Get(), set->rightHand.Get(), root);
    leftFoot->SetBones(set->leftUpperLeg.Get(), set->leftLowerLeg.Get(), set->leftFoot.Get(), root);
    rightFoot->SetBones(set->rightUpperLeg.Get(), set->rightLowerLeg.Get(), set->rightFoot.Get(), root);
    // A set stored without a spine array has no spine, as one without eyes
    // has no eyes: the chain solvers' own checks then refuse it.
    managed::Ref<TransformArray> spineBones = set->spine ? set->spine : managed::NewArray<managed::Ref<VeltoEngine::Transform>>(0);
    // The spine, look-at and aim solvers are all given this one array, so they work on the same
    // bones in the same order.
    spine->SetBones(spineBones.Get(), root);
    lookAt->SetChain(spineBones.Get(), set->head.Get(), set->eyes.Get(), root);
    aim->SetBones(spineBones.Get(), root);
    leftFoot->goal = 0;
    rightFoot->goal = 1;
    leftHand->goal = 2;
    rightHand->goal = 3;
}
} // namespace Posing
