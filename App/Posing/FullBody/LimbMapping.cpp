/*
 * Carries a solved pose from the solver's nodes back onto the bones of a limb, or holds a single
 * bone near the rotation it was read with. OnInitiate ties the bone maps to their bones. For each
 * pose, ReadPose then records planes and rotations before the solve, and WritePose uses them
 * afterwards to turn the bones. StoreDefaultLocalState and FixTransforms pass the saving and
 * restoring of a default state on to the same maps.
 */
#include "App/Posing/FullBody/LimbMapping.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/FullBody/SetUpReports.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// The rotation that takes the bone's look along the limb (up opposite its
// bend axis) to the bone's own rotation.
Quaternion LimbBendFrame(Transform& from, Transform& to, Vector3 bendAxis)
{
    const Quaternion rotation = from.get_rotation();
    const Quaternion look = Quaternion::LookRotation(to.get_position() - from.get_position(), rotation * -bendAxis);
    // Equals Inverse(look) * rotation, so look times the result gives the bone's rotation back. A
    // turn of the whole limb in the world cancels out. The two bones must not share a position, or
    // the look has no direction.
    return Quaternion::Inverse(Quaternion::Inverse(rotation) * look);
}

void EnsureLimbMap(managed::Ref<BoneMap>& map)
{
    if (!map)
        map = managed::New<BoneMap>();
}
} // namespace

void LimbMapping::Describe(managed::ClassBuilder<LimbMapping>& d)
{
    using namespace managed;
    const uint32_t kRuntime = kFieldPrivate | kFieldNotSerialized;
    d.Name(kPosingNamespace, "LimbMapping", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("parentBone", &LimbMapping::parentBone, kFieldPublic);
    d.Field("bone1", &LimbMapping::bone1, kFieldPublic);
    d.Field("bone2", &LimbMapping::bone2, kFieldPublic);
    d.Field("bone3", &LimbMapping::bone3, kFieldPublic);
    d.Field("maintainRotationWeight", &LimbMapping::maintainRotationWeight, kFieldPublic);
    d.Field("weight", &LimbMapping::weight, kFieldPublic);
    d.Field("parentMap", &LimbMapping::parentMap, kRuntime);
    d.Field("boneMap1", &LimbMapping::boneMap1, kRuntime);
    d.Field("boneMap2", &LimbMapping::boneMap2, kRuntime);
    d.Field("boneMap3", &LimbMapping::boneMap3, kRuntime);
    d.Method<&LimbMapping::SetBones>("SetBones").Params({"bone1", "bone2", "bone3", "parentBone"});
    d.Method<&LimbMapping::CheckValid>("CheckValid", kMethodPublic | kMethodVirtual).Params({"solver", "warning"});
    d.Method<&LimbMapping::OnInitiate>("OnInitiate", kMethodFamily | kMethodVirtual);
    d.Method<&LimbMapping::StoreDefaultLocalState>("StoreDefaultLocalState");
    d.Method<&LimbMapping::FixTransforms>("FixTransforms");
    d.Method<&LimbMapping::SetLimbOrientation>("SetLimbOrientation").Params({"upper", "lower"});
    d.Method<&LimbMapping::GetBoneMap>("GetBoneMap").Params({"kind"});
    d.Method<&LimbMapping::ReadPose>("ReadPose");
    d.Method<&LimbMapping::WritePose>("WritePose").Params({"fullBody"});
}
MANAGED_CLASS_DEFINE(LimbMapping)

LimbMapping::LimbMapping()
    : parentMap(managed::New<BoneMap>()), boneMap1(managed::New<BoneMap>()), boneMap2(managed::New<BoneMap>()), boneMap3(managed::New<BoneMap>())
{
}

LimbMapping::LimbMapping(Transform* upper, Transform* middle, Transform* end, Transform* parent) : LimbMapping()
{
    SetBones(upper, middle, end, parent);
}

// The maps keep the bones they were initiated with; a change made here reaches them through
// OnInitiate.
void LimbMapping::SetBones(Transform* upper, Transform* middle, Transform* end, Transform* parent)
{
    bone1 = upper;
    bone2 = middle;
    bone3 = end;
    parentBone = parent;
}

bool LimbMapping::HasParentBone() const
{
    // Tested at each use rather than stored. After a parent bone is assigned, OnInitiate has to
    // run before the other methods, because they then start to use parentMap.
    return IsPresent(parentBone.Get());
}

bool LimbMapping::CheckValid(IkSolverBase* owner, IkLogCallback* warning)
{
    // Stops at the first bone that fails. The parent bone is not tested, as a limb may do without
    // one.
    return BoneIsValid(bone1.Get(), owner, warning) && BoneIsValid(bone2.Get(), owner, warning) && BoneIsValid(bone3.Get(), owner, warning);
}

void LimbMapping::StoreDefaultLocalState()
{
    // Without a parent bone OnInitiate leaves parentMap uninitiated, so it is skipped here.
    if (HasParentBone())
        parentMap->StoreDefaultLocalState();
    boneMap1->StoreDefaultLocalState();
    boneMap2->StoreDefaultLocalState();
    boneMap3->StoreDefaultLocalState();
}

void LimbMapping::FixTransforms()
{
    // A limb without a bone above it has no parent map to restore.
    if (HasParentBone())
        parentMap->FixTransform(false);
    // Only the upper map is given true; its bone is also the one that WritePose can move to a
    // node, while the others just turn.
    boneMap1->FixTransform(true);
    boneMap2->FixTransform(false);
    boneMap3->FixTransform(false);
}

void LimbMapping::OnInitiate()
{
    EnsureLimbMap(parentMap);
    EnsureLimbMap(boneMap1);
    EnsureLimbMap(boneMap2);
    EnsureLimbMap(boneMap3);
    if (HasParentBone())
        parentMap->Initiate(parentBone.Get(), solver.Get());
    boneMap1->Initiate(bone1.Get(), solver.Get());
    boneMap2->Initiate(bone2.Get(), solver.Get());
    boneMap3->Initiate(bone3.Get(), solver.Get());
    // All maps are initiated first because each plane needs the nodes of three of them. A map's
    // own node comes first and the next one in the cycle second: 1, 2, 3 for the upper map and 2,
    // 3, 1 for the middle one.
    boneMap1->SetPlane(boneMap1->node.Get(), boneMap2->node.Get(), boneMap3->node.Get());
    boneMap2->SetPlane(boneMap2->node.Get(), boneMap3->node.Get(), boneMap1->node.Get());
    if (HasParentBone())
        parentMap->SetLocalSwingAxis(boneMap1.Get());
}

void LimbMapping::SetLimbOrientation(Vector3 upperBendAxis, Vector3 lowerBendAxis)
{
    boneMap1->defaultLocalTargetRotation = LimbBendFrame(*bone1, *bone2, upperBendAxis);
    boneMap2->defaultLocalTargetRotation = LimbBendFrame(*bone2, *bone3, lowerBendAxis);
}

managed::Ref<BoneMap> LimbMapping::GetBoneMap(int32_t kind)
{
    switch (kind)
    {
        case 0:
            // The warning does not change the result: the caller still gets parentMap, which
            // OnInitiate ties to no bone in this case.
            if (!HasParentBone() && !IkLog::get_warningShown())
                IkLog::Warn(managed::String::Create(KitTexts::kLimbMappingNoParentBone).Get(), bone1.Get(), false);
            return parentMap;
        case 1:
            return boneMap1;
        case 2:
            return boneMap2;
        default:
            return boneMap3;
    }
}

void LimbMapping::ReadPose()
{
    boneMap1->UpdatePlane(true, true);
    boneMap2->UpdatePlane(true, false);
    // Clamped in the public field itself, so the WritePose that follows works with the clamped
    // value.
    weight = IkSolverBase::ClampWeight(weight);
    // RotateToMaintain turns the end bone back toward this rotation, so it has to be taken before
    // the limb is turned.
    boneMap3->StoreRotation();
}

void LimbMapping::WritePose(bool fullBody)
{
    // The negated test also returns for a NaN weight, which a test for weight <= 0 would let
    // through.
    if (!(weight > 0.0f))
        return;
    if (fullBody)
    {
        // The parent swings first, as its turn carries the upper bone along, and FixToNode then
        // places that bone. In the other order the swing would take it off its node again.
        if (HasParentBone())
            parentMap->Swing(boneMap1->node->workPosition, weight);
        boneMap1->FixToNode(boneMap1->node.Get(), weight);
    }
    // The limb is turned from the top down, since each turn moves the bones below it.
    boneMap1->RotateToPlane(weight);
    boneMap2->RotateToPlane(weight);
    // The weights multiply: 0.5 x 0.8 x 1 gives 0.4. The effector's rotation comes last and so
    // acts on top of the kept one.
    boneMap3->RotateToMaintain(maintainRotationWeight * weight * solver->targetWeight);
    boneMap3->RotateToEffector(weight);
}

void BoneMapping::Describe(managed::ClassBuilder<BoneMapping>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BoneMapping", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("bone", &BoneMapping::bone, kFieldPublic);
    d.Field("maintainRotationWeight", &BoneMapping::maintainRotationWeight, kFieldPublic);
    d.Field("boneMap", &BoneMapping::boneMap, kFieldPrivate | kFieldNotSerialized);
    d.Method<&BoneMapping::CheckValid>("CheckValid", kMethodPublic | kMethodVirtual).Params({"solver", "warning"});
    d.Method<&BoneMapping::OnInitiate>("OnInitiate", kMethodFamily | kMethodVirtual);
    d.Method<&BoneMapping::StoreDefaultLocalState>("StoreDefaultLocalState");
    d.Method<&BoneMapping::FixTransforms>("FixTransforms");
    d.Method<&BoneMapping::ReadPose>("ReadPose");
    d.Method<&BoneMapping::WritePose>("WritePose");
}
MANAGED_CLASS_DEFINE(BoneMapping)

BoneMapping::BoneMapping() : boneMap(managed::New<BoneMap>()) {}

BoneMapping::BoneMapping(Transform* mappedBone) : BoneMapping()
{
    bone = mappedBone;
}

bool BoneMapping::CheckValid(IkSolverBase*, IkLogCallback* warning)
{
    if (!IsPresent(bone.Get()))
        return SetUpReports::Fail(warning, KitTexts::kBoneMappingMissingBone);
    return true;
}

void BoneMapping::StoreDefaultLocalState()
{
    boneMap->StoreDefaultLocalState();
}

void BoneMapping::FixTransforms()
{
    boneMap->FixTransform(false);
}

void BoneMapping::OnInitiate()
{
    if (!boneMap)
        boneMap = managed::New<BoneMap>();
    boneMap->Initiate(bone.Get(), solver.Get());
}

void BoneMapping::ReadPose()
{
    boneMap->StoreRotation();
}

// Needs the rotation stored by ReadPose for this pose. Unlike in LimbMapping, no weight is clamped
// here: a target weight of 0.5 and a maintain weight of 1 pass on 0.5.
void BoneMapping::WritePose()
{
    boneMap->RotateToMaintain(solver->targetWeight * maintainRotationWeight);
}
} // namespace Posing
