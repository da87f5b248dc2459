/*
 * Fits a chain of spine bones between a pelvis and a chest target taken from the solved nodes.
 * OnInitiate makes one map per spine bone, plus four for the upper arms and legs, whose nodes span
 * the chest and pelvis planes. ReadPose measures the planes, lengths and axes of the current pose,
 * and after the solve WritePose works out each map's ikPosition and has MapToSolverPositions move
 * and turn the bones. The ikPosition and length of the maps are the state these steps share.
 */
#include "App/Posing/FullBody/SpineMapping.h"

#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/FullBody/SetUpReports.h"
#include "Host/ManagedRuntime/New.h"

namespace Posing
{
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// The reaching step: a at the given distance from b, along b to a.
Vector3 SpineJointStep(Vector3 position, Vector3 anchor, float length)
{
    // With anchor (0,1,0), position (0,5,0) and length 2 the result is (0,3,0). A position equal
    // to the anchor normalises to zero and gives the anchor itself.
    return anchor + Vector3::Normalize(position - anchor) * length;
}

Vector3 SpineBonePosition(BoneMap& map)
{
    return map.transform->get_position();
}
} // namespace

void SpineMapping::Describe(managed::ClassBuilder<SpineMapping>& d)
{
    using namespace managed;
    const uint32_t kRuntime = kFieldPrivate | kFieldNotSerialized;
    d.Name(kPosingNamespace, "SpineMapping", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("spineBones", &SpineMapping::spineBones, kFieldPublic);
    d.Field("leftUpperArm", &SpineMapping::leftUpperArm, kFieldPublic);
    d.Field("rightUpperArm", &SpineMapping::rightUpperArm, kFieldPublic);
    d.Field("leftUpperLeg", &SpineMapping::leftUpperLeg, kFieldPublic);
    d.Field("rightUpperLeg", &SpineMapping::rightUpperLeg, kFieldPublic);
    d.Field("iterations", &SpineMapping::iterations, kFieldPublic);
    d.Field("twistWeight", &SpineMapping::twistWeight, kFieldPublic);
    d.Field("rootNodeIndex", &SpineMapping::rootNodeIndex, kRuntime);
    d.Field("spineMaps", &SpineMapping::spineMaps, kRuntime);
    d.Field("leftUpperArmMap", &SpineMapping::leftUpperArmMap, kRuntime);
    d.Field("rightUpperArmMap", &SpineMapping::rightUpperArmMap, kRuntime);
    d.Field("leftUpperLegMap", &SpineMapping::leftUpperLegMap, kRuntime);
    d.Field("rightUpperLegMap", &SpineMapping::rightUpperLegMap, kRuntime);
    d.Field("useFabrik", &SpineMapping::useFabrik, kRuntime);
    d.Method<&SpineMapping::SetBones>("SetBones").Params({"spineBones", "leftUpperArm", "rightUpperArm", "leftUpperLeg", "rightUpperLeg"});
    d.Method<&SpineMapping::CheckValid>("CheckValid", kMethodPublic | kMethodVirtual).Params({"solver", "warning"});
    d.Method<&SpineMapping::OnInitiate>("OnInitiate", kMethodFamily | kMethodVirtual);
    d.Method<&SpineMapping::StoreDefaultLocalState>("StoreDefaultLocalState");
    d.Method<&SpineMapping::FixTransforms>("FixTransforms");
    d.Method<&SpineMapping::ReadPose>("ReadPose");
    d.Method<&SpineMapping::WritePose>("WritePose");
    d.Method<&SpineMapping::UseFabrik>("UseFabrik");
    d.Method<&SpineMapping::ForwardReach>("ForwardReach", kMethodAssembly).Params({"position"});
    d.Method<&SpineMapping::BackwardReach>("BackwardReach", kMethodAssembly).Params({"position"});
    d.Method<&SpineMapping::MapToSolverPositions>("MapToSolverPositions", kMethodAssembly);
}
MANAGED_CLASS_DEFINE(SpineMapping)

SpineMapping::SpineMapping()
    : spineBones(managed::NewArray<managed::Ref<Transform>>(0)),
      spineMaps(managed::NewArray<managed::Ref<BoneMap>>(0)),
      leftUpperArmMap(managed::New<BoneMap>()),
      rightUpperArmMap(managed::New<BoneMap>()),
      leftUpperLegMap(managed::New<BoneMap>()),
      rightUpperLegMap(managed::New<BoneMap>())
{
}

SpineMapping::SpineMapping(TransformArray* spine, Transform* leftArm, Transform* rightArm, Transform* leftLeg, Transform* rightLeg)
    : SpineMapping()
{
    SetBones(spine, leftArm, rightArm, leftLeg, rightLeg);
}

void SpineMapping::SetBones(TransformArray* spine, Transform* leftArm, Transform* rightArm, Transform* leftLeg, Transform* rightLeg)
{
    // The array is held by reference, so later changes to its elements show here too. The maps
    // follow when OnInitiate runs.
    spineBones = spine;
    leftUpperArm = leftArm;
    rightUpperArm = rightArm;
    leftUpperLeg = leftLeg;
    rightUpperLeg = rightLeg;
}

int32_t SpineMapping::SpineCount() const
{
    return spineBones ? spineBones->GetLength() : 0;
}

bool SpineMapping::CheckValid(IkSolverBase* owner, IkLogCallback* warning)
{
    const int32_t count = SpineCount();
    for (int32_t i = 0; i < count; ++i)
        if (!IsPresent((*spineBones)[i].Get()))
            return SetUpReports::Fail(warning, KitTexts::kSpineMissingBone);
    bool anyInSolver = false;
    // One spine bone known to the solver is enough, since the reaching passes find places for the
    // others.
    for (int32_t i = 0; i < count && !anyInSolver; ++i)
        anyInSolver = static_cast<bool>(owner->FindPoint((*spineBones)[i].Get()));
    // An empty spine also ends here. OnInitiate relies on that, as it uses the first and last maps
    // without testing the count.
    if (!anyInSolver)
        return SetUpReports::Fail(warning, KitTexts::kSpineNoSolverBone);

    struct PlaneBone
    {
        Transform* bone;
        const char* missing;
        const char* notInSolver;
    };
    const PlaneBone planeBones[] = {
        {leftUpperArm.Get(), KitTexts::kSpineMissingLeftUpperArm, KitTexts::kSpineLeftUpperArmNotInSolver},
        {rightUpperArm.Get(), KitTexts::kSpineMissingRightUpperArm, KitTexts::kSpineRightUpperArmNotInSolver},
        {leftUpperLeg.Get(), KitTexts::kSpineMissingLeftUpperLeg, KitTexts::kSpineLeftUpperLegNotInSolver},
        {rightUpperLeg.Get(), KitTexts::kSpineMissingRightUpperLeg, KitTexts::kSpineRightUpperLegNotInSolver},
    };
    for (const PlaneBone& planeBone : planeBones)
        if (!IsPresent(planeBone.bone))
            return SetUpReports::Fail(warning, planeBone.missing);
    // A separate loop, so a missing bone is reported ahead of one outside the solver: if the
    // solver does not know the left arm and the right leg is missing, the report is about the leg.
    for (const PlaneBone& planeBone : planeBones)
        if (!owner->FindPoint(planeBone.bone))
            return SetUpReports::Fail(warning, planeBone.notInSolver);
    return true;
}

void SpineMapping::StoreDefaultLocalState()
{
    for (const managed::Ref<BoneMap>& map : *spineMaps)
        map->StoreDefaultLocalState();
}

void SpineMapping::FixTransforms()
{
    const int32_t last = spineMaps->GetLength() - 1;
    // The two end maps are given true; theirs are also the bones that MapToSolverPositions places,
    // while those between just turn.
    for (int32_t i = 0; i <= last; ++i)
        SpineMap(i).FixTransform(i == 0 || i == last);
}

void SpineMapping::OnInitiate()
{
    if (iterations <= 0)
        iterations = 3;
    const int32_t count = SpineCount();
    // The array is reused when its length fits. A spine grown from 4 to 5 bones gets a new, empty
    // one, which the next loop fills.
    if (!spineMaps || spineMaps->GetLength() != count)
        spineMaps = managed::NewArray<managed::Ref<BoneMap>>(count);
    for (managed::Ref<BoneMap>& map : *spineMaps)
        if (!map)
            map = managed::New<BoneMap>();

    // The last node bone wins: if bones 1 and 2 are both node bones, the index ends as 2. It stays
    // -1 when there is none.
    rootNodeIndex = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        SpineMap(i).Initiate((*spineBones)[i].Get(), solver.Get());
        if (SpineMap(i).IsNodeBone())
            rootNodeIndex = i;
    }

    const struct
    {
        // A reference to the member, so a map created in the loop below lands in the field and not
        // in a copy.
        managed::Ref<BoneMap>& map;
        Transform* bone;
    } planeMaps[] = {
        {leftUpperArmMap, leftUpperArm.Get()},
        {rightUpperArmMap, rightUpperArm.Get()},
        {leftUpperLegMap, leftUpperLeg.Get()},
        {rightUpperLegMap, rightUpperLeg.Get()},
    };
    for (const auto& planeMap : planeMaps)
    {
        if (!planeMap.map)
            planeMap.map = managed::New<BoneMap>();
        planeMap.map->Initiate(planeMap.bone, solver.Get());
    }

    for (const managed::Ref<BoneMap>& map : *spineMaps)
        map->SetIKPosition();
    // The leg nodes steer the pelvis plane and the arm nodes the chest plane, so all maps have to
    // be initiated before this point.
    SpineMap(0).SetPlane(RootNodeMap().node.Get(), leftUpperLegMap->node.Get(), rightUpperLegMap->node.Get());
    ReadSpineAxes();
    BoneMap& lastMap = SpineMap(count - 1);
    lastMap.SetPlane(RootNodeMap().node.Get(), leftUpperArmMap->node.Get(), rightUpperArmMap->node.Get());
    lastMap.SetLocalSwingAxis(leftUpperArmMap.Get(), rightUpperArmMap.Get());
    useFabrik = UseFabrik();
}

// Without the passes, WritePose sets targets for the first bone, the root node bone and the last.
// With three bones and root index 1 that covers all of them; a fourth bone, or a root index of 0,
// would leave one between without a target. Needs rootNodeIndex, so OnInitiate calls it last.
bool SpineMapping::UseFabrik()
{
    return SpineCount() > 3 || rootNodeIndex != 1;
}

void SpineMapping::ReadSpineAxes()
{
    const Vector3 shoulderLine = leftUpperArmMap->transform->get_position() - rightUpperArmMap->transform->get_position();
    // Stops one short of the end because each map is measured against the next one. The last map
    // gets its swing axis from the arms instead.
    for (int32_t i = 0; i + 1 < spineMaps->GetLength(); ++i)
    {
        BoneMap& map = SpineMap(i);
        BoneMap& next = SpineMap(i + 1);
        map.SetLength(&next);
        map.SetLocalSwingAxis(&next);
        map.SetLocalTwistAxis(shoulderLine, SpineBonePosition(next) - SpineBonePosition(map));
    }
}

void SpineMapping::ReadPose()
{
    SpineMap(0).UpdatePlane(true, true);
    ReadSpineAxes();
    BoneMap& lastMap = SpineMap(spineMaps->GetLength() - 1);
    lastMap.UpdatePlane(true, true);
    lastMap.SetLocalSwingAxis(leftUpperArmMap.Get(), rightUpperArmMap.Get());
}

void SpineMapping::WritePose()
{
    BoneMap& first = SpineMap(0);
    BoneMap& last = SpineMap(spineMaps->GetLength() - 1);
    const Vector3 pelvisTarget = first.GetPlanePosition();
    const Vector3 rootSolved = RootNodeMap().node->workPosition;
    const Vector3 chestTarget = last.GetPlanePosition();

    if (useFabrik)
    {
        // Moves the whole spine along with its root bone as the starting shape for the passes. A
        // root bone at (0,1,0) solved to (0.2,1,0) shifts each bone by (0.2,0,0).
        const Vector3 shift = rootSolved - SpineBonePosition(RootNodeMap());
        for (const managed::Ref<BoneMap>& map : *spineMaps)
            map->ikPosition = SpineBonePosition(*map) + shift;
        for (int32_t pass = 0; pass < iterations; ++pass)
        {
            ForwardReach(chestTarget);
            BackwardReach(pelvisTarget);
            // Both passes may move the root bone, so it is put back on its node before the next
            // one starts.
            RootNodeMap().ikPosition = rootSolved;
        }
    }
    else
    {
        first.ikPosition = pelvisTarget;
        RootNodeMap().ikPosition = rootSolved;
    }
    // The backward pass can pull the chest off its target to keep the lengths. The target has the
    // last word, even if the top segment then differs from its measured length.
    last.ikPosition = chestTarget;
    MapToSolverPositions();
}

void SpineMapping::ForwardReach(Vector3 position)
{
    const int32_t last = spineMaps->GetLength() - 1;
    SpineMap(last).ikPosition = position;
    for (int32_t i = last - 1; i >= 0; --i)
        SpineMap(i).ikPosition = SpineJointStep(SpineMap(i).ikPosition, SpineMap(i + 1).ikPosition, SpineMap(i).length);
}

void SpineMapping::BackwardReach(Vector3 position)
{
    SpineMap(0).ikPosition = position;
    // A length belongs to the lower bone of a pair, hence i - 1 here and i in ForwardReach. With
    // three bones, both ways use length 0 between bones 0 and 1 and length 1 between bones 1 and
    // 2.
    for (int32_t i = 1; i < spineMaps->GetLength(); ++i)
        SpineMap(i).ikPosition = SpineJointStep(SpineMap(i).ikPosition, SpineMap(i - 1).ikPosition, SpineMap(i - 1).length);
}

void SpineMapping::MapToSolverPositions()
{
    const int32_t count = spineMaps->GetLength();
    BoneMap& first = SpineMap(0);
    first.SetToIKPosition();
    first.RotateToPlane(1.0f);
    // Goes from the pelvis up, since each turn carries the bones above it. The bones between the
    // ends are swung toward the next target but not moved to their own.
    for (int32_t i = 1; i + 1 < count; ++i)
    {
        BoneMap& map = SpineMap(i);
        const Vector3 nextTarget = SpineMap(i + 1).ikPosition;
        map.Swing(nextTarget, 1.0f);
        if (twistWeight > 0.0f)
        {
            const Vector3 shoulderLine = leftUpperArmMap->node->workPosition - rightUpperArmMap->node->workPosition;
            // The twist grows toward the chest: with 5 bones and a twistWeight of 0.6, bones 1, 2
            // and 3 get 0.2, 0.4 and 0.6. The loop body needs at least 3 bones, so the divisor is
            // at least 1.
            const float weight = static_cast<float>(i) / static_cast<float>(count - 2) * twistWeight;
            map.Twist(shoulderLine, nextTarget - SpineBonePosition(map), weight);
        }
    }
    // Placed last, because the turns below have carried the chest along and would do so again
    // after an earlier placement.
    BoneMap& last = SpineMap(count - 1);
    last.SetToIKPosition();
    last.RotateToPlane(1.0f);
}
} // namespace Posing
