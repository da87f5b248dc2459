#pragma once

// Every text the posing kit writes to the log or hands to the system, in one
// place: the messages its checks report and the addresses of its
// documentation pages.
namespace Posing::KitTexts
{
// AncestorSearch's reports: warnings, except the null element, which is a
// plain message with the element's index between the two parts.
inline constexpr const char* kNullCandidate = "AncestorSearch: the candidate transform is null.";
inline constexpr const char* kNullTransformArray = "AncestorSearch: the transforms array is null.";
inline constexpr const char* kEmptyTransformArray = "AncestorSearch: the transforms array is empty.";
inline constexpr const char* kNullElementBefore = "AncestorSearch: transforms[";
inline constexpr const char* kNullElementAfter = "] is null.";

// A rotation limit set up with a zero main axis (an error, no context).
inline constexpr const char* kZeroMainAxis = "Rotation limit's main axis is zero: it needs a direction to measure swing and twist from.";

// The polygonal limit's warnings. An invalid edge names its two corners:
// before, first corner, between, second corner, after.
inline constexpr const char* kTooFewLimitPoints = "Polygonal rotation limit needs at least three limit points.";
inline constexpr const char* kInvalidEdgeBefore = "Polygonal rotation limit: the edge from limit point ";
inline constexpr const char* kInvalidEdgeBetween = " to limit point ";
inline constexpr const char* kInvalidEdgeAfter =
    " is invalid: the points must run counter-clockwise around the main axis, each edge spanning less than 180 degrees.";
inline constexpr const char* kInvalidSmoothedSector = "Polygonal rotation limit: the smoothed polygon has an invalid sector.";
inline constexpr const char* kNoSectorFound = "Polygonal rotation limit: no sector contains the swing direction.";

// The solvers' reports: a set-up with no root (an error), an update of a
// solver never set up, and goals that are not finite numbers (the update is
// skipped).
inline constexpr const char* kSolverMissingRoot = "IK solver set up with no root transform: set-up goes on and its check will fail.";
inline constexpr const char* kSolverUpdatedBeforeSetUp =
    "IK solver updated before it was set up: call Initialize with a root transform first.";
inline constexpr const char* kSolverGoalNotFinite =
    "IK solver skipped an update: a target position, rotation or bend goal is not a finite number (NaN or infinity).";

// The three-bone solver's checks and its solve. A bone used twice is named:
// before, the bone's name, after.
inline constexpr const char* kThreeBoneMissingBone = "Three-bone solver: a bone is missing.";
inline constexpr const char* kThreeBoneFirstPairCoincide = "Three-bone solver: the first and second bones are at the same position.";
inline constexpr const char* kThreeBoneSecondPairCoincide = "Three-bone solver: the second and third bones are at the same position.";
inline constexpr const char* kThreeBoneDuplicateBefore = "Three-bone solver: the bone \"";
inline constexpr const char* kThreeBoneDuplicateAfter = "\" is used more than once.";
inline constexpr const char* kThreeBoneZeroBendNormal = "Three-bone solver: the bend normal is zero, so the bend plane is undefined.";

// The limb solver's bend rules: the axis table asked of a foot (it is the
// hands' table), and the bend-goal rule with no bend goal. Both keep the
// current bend normal.
inline constexpr const char* kLimbAxisTableOnFoot =
    "Limb solver: the axis-table bend rule works only for a hand (goal 2 or 3); the bend normal is kept.";
inline constexpr const char* kLimbMissingBendGoal = "Limb solver: the bend-goal rule needs a bend goal transform; the bend normal is kept.";

// The bone-chain solvers' checks. The minimum count, a bone used twice and
// two bones at one place are written in parts: before, the number or name,
// after.
inline constexpr const char* kChainNoBones = "Bone-chain solver: the chain has no bones.";
inline constexpr const char* kChainTooFewBefore = "Bone-chain solver: the chain needs at least ";
inline constexpr const char* kChainTooFewAfter = " bones.";
inline constexpr const char* kChainMissingBone = "Bone-chain solver: a bone of the chain is missing.";
inline constexpr const char* kChainNotParentChain =
    "Bone-chain solver: the bones do not form a parent chain: each bone must be below the one before it.";
inline constexpr const char* kChainDuplicateAfter = " is used more than once in the bone chain.";
inline constexpr const char* kChainSamePlaceBefore = "Bone-chain solver: bone ";
inline constexpr const char* kChainSamePlaceAfter = " and the bone after it are at the same position.";

// A forward or backward pass of the reaching solver on a solver that is not
// set up (nothing is changed).
inline constexpr const char* kFabrikPassBeforeSetUp =
    "FABRIK solver: a forward or backward pass was called before the solver was set up: call Initialize or SetBones first.";

// The aim solver's reports, each stopping an update with the pose as it was.
inline constexpr const char* kAimZeroAimAxis = "Aim solver: the aim axis is zero, so there is no direction to aim.";
inline constexpr const char* kAimZeroPoleAxis = "Aim solver: the pole axis is zero while the pole weight is above zero.";
inline constexpr const char* kAimMissingAimTransform =
    "Aim solver: the aim transform is missing: set it to a bone of the chain or a transform below them.";

// The look-at solver's checks. A bone used twice is named: before, the
// bone's name, then the text of the group it is repeated in.
inline constexpr const char* kLookAtMissingSpineBone = "Look-at solver: a spine bone is missing.";
inline constexpr const char* kLookAtMissingHead = "Look-at solver: the head bone record is missing.";
inline constexpr const char* kLookAtMissingEyeBone = "Look-at solver: an eye bone is missing.";
inline constexpr const char* kLookAtNoBones =
    "Look-at solver: it has no bones: the spine and the eyes are empty and the head has no transform.";
inline constexpr const char* kLookAtDuplicateBefore = "Look-at solver: the bone \"";
inline constexpr const char* kLookAtDuplicateInSpine = "\" is used more than once in the spine.";
inline constexpr const char* kLookAtDuplicateInEyes = "\" is used more than once among the eyes.";

// The biped bone set's reports. Messages with parts are written in the
// order shown: a repeated bone is its name then kBipedBoneRepeated; a limb
// that is not a chain is kBipedLimbNotAChain then the three names with the
// separator; missing spine and eye elements and a spine bone on the one
// below carry the element's index between their two texts; a straight limb
// names its first and second bones.
inline constexpr const char* kBipedIncomplete =
    "Biped bone set is incomplete: the root, the pelvis and the three bones of each arm and leg are needed.";
inline constexpr const char* kBipedLimbFirstMissing = "Biped bone set: a limb's first bone is missing.";
inline constexpr const char* kBipedLimbSecondMissing = "Biped bone set: a limb's second bone is missing.";
inline constexpr const char* kBipedLimbThirdMissing = "Biped bone set: a limb's third bone is missing.";
inline constexpr const char* kBipedLimbSecondOnFirst = "Biped bone set: a limb's second bone is at the position of its first.";
inline constexpr const char* kBipedLimbThirdOnSecond = "Biped bone set: a limb's third bone is at the position of its second.";
inline constexpr const char* kBipedBoneRepeated = " is used more than once in the biped bone set.";
inline constexpr const char* kBipedLimbNotAChain = "Biped bone set: a limb's bones are not parent and child in order: ";
inline constexpr const char* kBipedNameSeparator = ", ";
inline constexpr const char* kBipedSpineMissingBefore = "Biped bone set: spine bone ";
inline constexpr const char* kBipedEyeMissingBefore = "Biped bone set: eye bone ";
inline constexpr const char* kBipedMissingAfter = " is missing.";
inline constexpr const char* kBipedSpineNotAChain = "Biped bone set: each spine bone must be below the one before it.";
inline constexpr const char* kBipedSpineOnBelowBefore = "Biped bone set: spine bone ";
inline constexpr const char* kBipedSpineOnBelowAfter = " is at the position of the bone below it.";
inline constexpr const char* kBipedStraightLimbBefore = "Biped bone set: the limb of ";
inline constexpr const char* kBipedStraightLimbBetween = " and ";
inline constexpr const char* kBipedStraightLimbAfter = " is straight, so it has no bend direction: bend it a little in the rest pose.";
inline constexpr const char* kBipedRootTooHigh = "Biped bone set: the root is far above the feet; it should be at the height of the feet.";
inline constexpr const char* kBipedSidesSwapped = "Biped bone set: left and right are swapped, or the root faces the wrong way.";

// The pelvis record of the biped IK component skips an application whose
// offsets or pulling targets are not finite numbers.
inline constexpr const char* kPoseOffsetNotFinite =
    "Pose offset skipped: an offset or target of the pelvis record is not a finite number (NaN or infinity); the bone is left as it is.";

// The full-body effector's checks (a bone that is not the solver's is
// named: before, the bone's name, after), its plane warning, and the errors
// of its offset and target, which are logged and used all the same.
inline constexpr const char* kEffectorMissingBone = "Full-body effector: its bone is missing.";
inline constexpr const char* kEffectorMissingChildBone = "Full-body effector: one of its child bones is missing.";
inline constexpr const char* kEffectorBoneNotInSolverBefore = "Full-body effector: the bone \"";
inline constexpr const char* kEffectorBoneNotInSolverAfter = "\" is not a bone of the solver.";
inline constexpr const char* kEffectorPlaneNodesCoincide =
    "Full-body effector: the first two nodes of its plane are at the same position, so the plane does not turn.";
inline constexpr const char* kEffectorOffsetInfinite = "Full-body effector: the position offset is infinite.";
inline constexpr const char* kEffectorOffsetNaN = "Full-body effector: the position offset is NaN.";
inline constexpr const char* kEffectorOffsetHuge = "Full-body effector: the position offset is too large (its squared length is above 1e10).";
inline constexpr const char* kEffectorPositionInfinite = "Full-body effector: the target position is infinite.";

// The pose mappings' checks. A bone that is not the solver's is named:
// before, the bone's name, after.
inline constexpr const char* kMappingMissingBone = "Pose mapping: one of its bones is missing.";
inline constexpr const char* kMappingBoneNotInSolverBefore = "Pose mapping: the bone \"";
inline constexpr const char* kMappingBoneNotInSolverAfter = "\" is not a bone of the solver.";
inline constexpr const char* kSpineMissingBone = "Spine mapping: a spine bone is missing.";
inline constexpr const char* kSpineNoSolverBone = "Spine mapping: none of the spine bones is a bone of the solver.";
inline constexpr const char* kSpineMissingLeftUpperArm = "Spine mapping: the left upper arm is missing.";
inline constexpr const char* kSpineMissingRightUpperArm = "Spine mapping: the right upper arm is missing.";
inline constexpr const char* kSpineMissingLeftUpperLeg = "Spine mapping: the left upper leg is missing.";
inline constexpr const char* kSpineMissingRightUpperLeg = "Spine mapping: the right upper leg is missing.";
inline constexpr const char* kSpineLeftUpperArmNotInSolver = "Spine mapping: the left upper arm is not a bone of the solver.";
inline constexpr const char* kSpineRightUpperArmNotInSolver = "Spine mapping: the right upper arm is not a bone of the solver.";
inline constexpr const char* kSpineLeftUpperLegNotInSolver = "Spine mapping: the left upper leg is not a bone of the solver.";
inline constexpr const char* kSpineRightUpperLegNotInSolver = "Spine mapping: the right upper leg is not a bone of the solver.";
inline constexpr const char* kLimbMappingNoParentBone =
    "Limb mapping: the limb has no parent bone; the parent map returned has no bone.";
inline constexpr const char* kBoneMappingMissingBone = "Bone mapping: its bone is missing.";

// The grounding solver's reports: four set-up checks (the solver stays
// unset) and the warning of an update with no ground layer.
inline constexpr const char* kGroundingMissingRoot = "Grounding solver: the root transform is not assigned.";
inline constexpr const char* kGroundingMissingLegs = "Grounding solver: the legs are missing.";
inline constexpr const char* kGroundingMissingPelvis = "Grounding solver: the pelvis is missing.";
inline constexpr const char* kGroundingNoLegs = "Grounding solver: there are no legs: give it at least one foot.";
inline constexpr const char* kGroundingNoGroundLayers =
    "Grounding solver: no ground layer is set, so the ground probes hit nothing: set groundLayers to the layers of the ground.";

// The limb bend constraint's checks: a bone missing, and a bone that is no
// point of the solver (before, the bone's name, after). A zero orientation
// axis is an error and is used anyway.
inline constexpr const char* kBendMissingBone = "Limb bend constraint: a bone of the limb is missing.";
inline constexpr const char* kBendBoneNotInSolverBefore = "Limb bend constraint: the bone \"";
inline constexpr const char* kBendBoneNotInSolverAfter = "\" is not part of the solver: it must be a node of one of its chains.";
inline constexpr const char* kBendZeroOrientationAxis =
    "Limb bend constraint: an orientation axis is zero: each axis needs a direction in its bone's local space.";

// The body chain's checks, and two neighbouring nodes' bones at one place
// (before, the first bone's name, between, the second's name, after), which
// leaves the rest of that read's lengths as they were.
inline constexpr const char* kBodyChainNoNodes = "Body chain: the chain has no nodes.";
inline constexpr const char* kBodyChainMissingBone = "Body chain: the bone of a chain node is missing.";
inline constexpr const char* kBodyChainSamePlaceBefore = "Body chain: the bones \"";
inline constexpr const char* kBodyChainSamePlaceBetween = "\" and \"";
inline constexpr const char* kBodyChainSamePlaceAfter = "\" are at the same position: a chain's nodes must be apart.";

// The kit's documentation, opened by every component's "User Manual" and
// "Scrpt Reference" commands.
inline constexpr const char* kUserManualUrl = "https://velto.dev/manual/posing/";
inline constexpr const char* kScriptReferenceUrl = "https://velto.dev/reference/posing/";
// "Trigonometric IK"'s own pages.
inline constexpr const char* kTrigonometricIkManualUrl = "https://velto.dev/manual/posing/trigonometric-ik";
inline constexpr const char* kTrigonometricIkReferenceUrl = "https://velto.dev/reference/posing/TrigonometricIkComponent";
// "Look At IK"'s own pages.
inline constexpr const char* kLookAtIkManualUrl = "https://velto.dev/manual/posing/look-at-ik";
inline constexpr const char* kLookAtIkReferenceUrl = "https://velto.dev/reference/posing/LookAtIkComponent";
// "Limb IK"'s own pages.
inline constexpr const char* kLimbIkManualUrl = "https://velto.dev/manual/posing/limb-ik";
inline constexpr const char* kLimbIkReferenceUrl = "https://velto.dev/reference/posing/LimbIkComponent";
// "Biped IK"'s own pages.
inline constexpr const char* kBipedIkManualUrl = "https://velto.dev/manual/posing/biped-ik";
inline constexpr const char* kBipedIkReferenceUrl = "https://velto.dev/reference/posing/BipedIkComponent";

// The FABRIK root solver's checks and its chains'. Messages with parts are
// written in the order shown: a component used twice is its name then
// kRootComponentTwice; a bad child index is the chain's component name,
// kRootChainBefore, the chain's index, then the text of the fault; two
// chains that are each other's children are kRootMutualBefore, one name,
// kRootMutualBetween, the other, kRootMutualAfter; a child listed twice is
// kRootChildTwiceBefore, the index, kRootChildTwiceAfter, the name; a loop is
// kRootLoopBefore, the name of a chain on it, kRootLoopAfter.
inline constexpr const char* kRootNoChains = "FABRIK root solver: it has no chains.";
inline constexpr const char* kRootComponentTwice = " is used by more than one chain of the FABRIK root solver.";
inline constexpr const char* kRootChainBefore = " (chain ";
inline constexpr const char* kRootChildNegative = ") has a negative child index.";
inline constexpr const char* kRootChildSelf = ") lists itself as its own child.";
inline constexpr const char* kRootChildOutOfRange = ") has a child index beyond the last chain.";
inline constexpr const char* kRootMutualBefore = "FABRIK root solver: the chains of ";
inline constexpr const char* kRootMutualBetween = " and ";
inline constexpr const char* kRootMutualAfter = " are each other's children.";
inline constexpr const char* kRootChildTwiceBefore = "FABRIK root solver: child index ";
inline constexpr const char* kRootChildTwiceAfter = " is listed more than once by the chain of ";
inline constexpr const char* kRootLoopBefore = "FABRIK root solver: the child indices form a loop through the chain of ";
inline constexpr const char* kRootLoopAfter = ": a chain cannot continue itself.";
inline constexpr const char* kRootChainNoComponent = "FABRIK root solver: a chain has no FABRIK component.";
// "Aim IK"'s, "CCD IK"'s, "FABRIK"'s and "FABRIK Root"'s own pages.
inline constexpr const char* kAimIkManualUrl = "https://velto.dev/manual/posing/aim-ik";
inline constexpr const char* kAimIkReferenceUrl = "https://velto.dev/reference/posing/AimIkComponent";
inline constexpr const char* kCcdIkManualUrl = "https://velto.dev/manual/posing/ccd-ik";
inline constexpr const char* kCcdIkReferenceUrl = "https://velto.dev/reference/posing/CcdIkComponent";
inline constexpr const char* kFabrikManualUrl = "https://velto.dev/manual/posing/fabrik";
inline constexpr const char* kFabrikReferenceUrl = "https://velto.dev/reference/posing/FabrikComponent";
inline constexpr const char* kFabrikRootManualUrl = "https://velto.dev/manual/posing/fabrik-root";
inline constexpr const char* kFabrikRootReferenceUrl = "https://velto.dev/reference/posing/FabrikRootComponent";
// The full-body solver's checks: no chain array, an empty one, a child index
// that names no chain and a loop in the tree of chains; the biped solver's
// missing root node and a set-up of another shape.
inline constexpr const char* kFullBodyNoChainArray = "Full-body solver: it has no chain array: set the solver up from the figure's bones.";
inline constexpr const char* kFullBodyNoChains = "Full-body solver: it has no chains: set the solver up from the figure's bones.";
inline constexpr const char* kFullBodyChildOutOfRange = "Full-body solver: a chain has a child index that names no chain.";
inline constexpr const char* kFullBodyChainLoop = "Full-body solver: the chains' child indices form a loop: a chain cannot contain itself.";
inline constexpr const char* kFullBodyMissingRootNode =
    "Full-body biped solver: the root node bone is missing: give the spine bone that stands for the body, or set the solver up from the "
    "bone references.";
inline constexpr const char* kFullBodyNotBiped =
    "Full-body biped solver: the solver is not set up for a biped: set it up from the bone references.";
// "Full Body Biped IK"'s own pages.
inline constexpr const char* kFullBodyBipedIkManualUrl = "https://velto.dev/manual/posing/full-body-biped-ik";
inline constexpr const char* kFullBodyBipedIkReferenceUrl = "https://velto.dev/reference/posing/FullBodyBipedIkComponent";
// The direction pose ranges' pages and the range pose driver's set-up
// warnings; a clip the animation lacks is kRangeDriverNoClipBefore, the clip
// name, kRangeDriverNoClipAfter.
inline constexpr const char* kPoseRangeSelectorManualUrl = "https://velto.dev/manual/posing/pose-range-selector";
inline constexpr const char* kPoseRangeSelectorReferenceUrl = "https://velto.dev/reference/posing/PoseRangeSelector";
inline constexpr const char* kRangePoseDriverManualUrl = "https://velto.dev/manual/posing/range-pose-driver";
inline constexpr const char* kRangePoseDriverReferenceUrl = "https://velto.dev/reference/posing/RangePoseDriver";
inline constexpr const char* kRangeDriverNoSelector = "Range pose driver: it has no pose range selector.";
inline constexpr const char* kRangeDriverNoIk = "Range pose driver: it needs two IK components, each with its solver.";
inline constexpr const char* kRangeDriverNotChain = "Range pose driver: the first IK component's solver is not a bone-chain solver.";
inline constexpr const char* kRangeDriverNoFirstBone = "Range pose driver: the first IK component's chain has no first bone.";
inline constexpr const char* kRangeDriverNoAnimation =
    "Range pose driver: the figure has no legacy animation, so no range's clip is played.";
inline constexpr const char* kRangeDriverNoClipBefore = "Range pose driver: the legacy animation has no clip named \"";
inline constexpr const char* kRangeDriverNoClipAfter = "\", so that range plays nothing.";

// The interaction components' pages (one user manual for the target, object,
// trigger and system components), the object's two multiplier warnings
// (before, the kind's name, after), the trigger's two warnings and the
// system's.
inline constexpr const char* kInteractionManualUrl = "https://velto.dev/manual/posing/interaction";
inline constexpr const char* kInteractionTargetReferenceUrl = "https://velto.dev/reference/posing/InteractionTargetComponent";
inline constexpr const char* kInteractionObjectReferenceUrl = "https://velto.dev/reference/posing/InteractionObjectComponent";
inline constexpr const char* kInteractionTriggerReferenceUrl = "https://velto.dev/reference/posing/InteractionTriggerComponent";
inline constexpr const char* kInteractionSystemReferenceUrl = "https://velto.dev/reference/posing/InteractionSystemComponent";
inline constexpr const char* kInteractionSelfMultiplierBefore = "Interaction object: a multiplier drives its own kind (";
inline constexpr const char* kInteractionSelfMultiplierAfter = "): it scales its source curve's effect instead of driving a second kind.";
inline constexpr const char* kInteractionNoSourceCurveBefore = "Interaction object: a multiplier's source kind (";
inline constexpr const char* kInteractionNoSourceCurveAfter = ") has no weight curve on this object, so the multiplier is skipped.";
inline constexpr const char* kTriggerNoCollider = "Interaction trigger: its game object needs a collider for the figure to touch.";
inline constexpr const char* kTriggerNoTarget = "Interaction trigger: it has no face target.";
inline constexpr const char* kSystemNoFullBodyIk = "Interaction system: the figure has no full-body IK component next to it.";
inline constexpr const char* kSystemNotSetUp = "Interaction system: it has not been set up yet.";
inline constexpr const char* kSystemTriggerIndexOutOfRange = "Interaction system: the trigger index is out of range.";
inline constexpr const char* kSystemTriggerMissing = "Interaction system: the trigger at that index is missing.";
inline constexpr const char* kSystemTriggerNoTarget = "Interaction system: the trigger at that index has no face target.";

// The names of the interaction curve kinds, by value; "unknown" outside them.
inline const char* InteractionCurveKindName(int kind)
{
    constexpr const char* kNames[] = {"PositionWeight", "RotationWeight", "PositionOffsetX", "PositionOffsetY",
                                      "PositionOffsetZ", "ChainWeight1",   "ChainWeight4",    "BoneRotationWeight",
                                      "ChainWeight2",   "ChainWeight3",   "PoseFollowWeight"};
    return kind >= 0 && kind < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[kind] : "unknown";
}

// The grounders share one manual page and one reference page. A leg of a
// limb-IK or quadruped grounder must be one chain that ends in the foot:
// the components below are refused, each with its own warning.
inline constexpr const char* kGrounderManualUrl = "https://velto.dev/manual/posing/grounders";
inline constexpr const char* kGrounderReferenceUrl = "https://velto.dev/reference/posing/GrounderBase";
inline constexpr const char* kGrounderLegIsFullBody =
    "Grounder: a \"Full Body Biped IK\" component cannot be a leg; ground that figure with \"Grounder Full Body Biped\".";
inline constexpr const char* kGrounderLegIsFabrikRoot =
    "Grounder: a \"FABRIK Root\" component cannot be a leg; give each leg its own \"FABRIK\" component.";
inline constexpr const char* kGrounderLegIsLookAt =
    "Grounder: a \"Look At IK\" component cannot be a leg: it turns bones toward a target and reaches none.";
// The object a quadruped grounder creates as the root of its forelegs.
inline constexpr const char* kForefeetRootName = "Forefeet Root";
inline constexpr const char* kMotionOffsetManualUrl = "https://velto.dev/manual/posing/motion-offset-modifier";
inline constexpr const char* kMotionOffsetReferenceUrl = "https://velto.dev/reference/posing/MotionOffsetModifier";
// The motion offset modifier moves effectors by measured motion only when
// the IK restores the bones before each frame's animation.
inline constexpr const char* kMotionOffsetNeedsFixTransforms =
    "Motion offset modifier: the Full Body Biped IK component does not restore its bones each frame (restoreBonesEachFrame is "
    "off), so the measured motion would add up; switch it on.";
// The demo and tool behaviours' component menu entries.
inline constexpr const char* kSlowMotionKeyManualUrl = "https://velto.dev/manual/posing/slow-motion-key";
inline constexpr const char* kSlowMotionKeyReferenceUrl = "https://velto.dev/reference/posing/SlowMotionKey";
inline constexpr const char* kAimPointerManualUrl = "https://velto.dev/manual/posing/aim-pointer";
inline constexpr const char* kAimPointerReferenceUrl = "https://velto.dev/reference/posing/AimPointer";
inline constexpr const char* kGroundAimTargetManualUrl = "https://velto.dev/manual/posing/ground-aim-target";
inline constexpr const char* kGroundAimTargetReferenceUrl = "https://velto.dev/reference/posing/GroundAimTarget";
inline constexpr const char* kLimitedLookAtManualUrl = "https://velto.dev/manual/posing/limited-look-at";
inline constexpr const char* kLimitedLookAtReferenceUrl = "https://velto.dev/reference/posing/LimitedLookAt";
inline constexpr const char* kWanderingTargetManualUrl = "https://velto.dev/manual/posing/wandering-target";
inline constexpr const char* kWanderingTargetReferenceUrl = "https://velto.dev/reference/posing/WanderingTarget";
inline constexpr const char* kResetToStartPoseManualUrl = "https://velto.dev/manual/posing/reset-to-start-pose";
inline constexpr const char* kResetToStartPoseReferenceUrl = "https://velto.dev/reference/posing/ResetToStartPose";
inline constexpr const char* kPickUpPivotFacingManualUrl = "https://velto.dev/manual/posing/pick-up-pivot-facing";
inline constexpr const char* kPickUpPivotFacingReferenceUrl = "https://velto.dev/reference/posing/PickUpPivotFacing";
inline constexpr const char* kPickUpPivotTwoHandedManualUrl = "https://velto.dev/manual/posing/pick-up-pivot-two-handed";
inline constexpr const char* kPickUpPivotTwoHandedReferenceUrl = "https://velto.dev/reference/posing/PickUpPivotTwoHanded";
inline constexpr const char* kShoulderRotatorManualUrl = "https://velto.dev/manual/posing/shoulder-rotator";
inline constexpr const char* kShoulderRotatorReferenceUrl = "https://velto.dev/reference/posing/ShoulderRotator";
inline constexpr const char* kInteractionTouchDemoManualUrl = "https://velto.dev/manual/posing/interaction-touch-demo";
inline constexpr const char* kInteractionTouchDemoReferenceUrl = "https://velto.dev/reference/posing/InteractionTouchDemo";
inline constexpr const char* kDemoUserControlManualUrl = "https://velto.dev/manual/posing/demo-user-control";
inline constexpr const char* kDemoUserControlReferenceUrl = "https://velto.dev/reference/posing/DemoUserControl";
inline constexpr const char* kInteractionUserControlManualUrl = "https://velto.dev/manual/posing/interaction-user-control";
inline constexpr const char* kInteractionUserControlReferenceUrl = "https://velto.dev/reference/posing/InteractionUserControl";
// The two-handed pick-up demo's button, followed by the object's name.
inline constexpr const char* kPickUpDemoPickUpButton = "Pick Up ";
inline constexpr const char* kPickUpDemoDropButton = "Drop ";
// The three-bone bend goal's line about itself.
inline constexpr const char* kThreeBoneBendGoalAbout =
    "Three-bone bend goal: every frame the limb IK bends its middle bone toward this object's position, by the weight.";
// The full-body settings' line at its start and the limb bend goal's line
// about itself.
inline constexpr const char* kFullBodySettingsAbout =
    "Full body settings: the limb and body settings are written into the Full Body Biped IK solver.";
inline constexpr const char* kLimbBendGoalAbout =
    "Limb bend goal: every frame the limb's chain of the Full Body Biped IK bends toward this object, by the weight.";
// The animator state in which the animator curve effector reaches.
inline constexpr const char* kAnimatorCurveEffectorState = "Reach";
// The indexed pose follower's warning when the two hierarchies differ in
// size.
inline constexpr const char* kIndexedPoseFollowerSizes =
    "Indexed pose follower: the source hierarchy and this one have different numbers of bones, so no bone can be paired by its "
    "order; nothing is copied.";
// The object switcher's four buttons.
inline constexpr const char* kObjectSwitcherButtons[4] = {"Object 1", "Object 2", "Object 3", "Object 4"};
// The hit reaction's errors, and its demo's two labels (the second
// followed by the name of the collider hit last).
inline constexpr const char* kHitReactionNoIk = "Hit reaction: no Full Body Biped IK component is set, so the hit does nothing.";
inline constexpr const char* kHitPointNoLength =
    "Hit reaction: the hit point's curves have no keys after time 0, so the reaction would last no time; the hit does nothing.";
inline constexpr const char* kHitReactionDemoInstruction = "Click a part of the figure to hit it.";
inline constexpr const char* kHitReactionDemoLastHit = "Last hit: ";
// The interaction demo controls' buttons, toggle and log line; the object
// buttons are followed by the object's name.
inline constexpr const char* kSharedObjectDemoButton = "Reach Together";
inline constexpr const char* kInteractionButtonsInterrupt = "Interrupt";
inline constexpr const char* kInteractionButtons[5] = {"Right Hand: Object 1", "Left Hand: Object 4", "Right Hand: Object 4",
                                                       "Right Foot: Object 5", "Left Hand: Object 6"};
inline constexpr const char* kInteractionButtonsGroup = "Whole Body: Objects 2 and 3";
inline constexpr const char* kInteractionButtonsRelease = "Release";
inline constexpr const char* kObjectInteractionStart = "Interact with ";
inline constexpr const char* kObjectInteractionResume = "Resume ";
inline constexpr const char* kObjectInteractionNoKinds =
    "Object interaction buttons: no effector kinds are set, so the button starts nothing; add the kinds of the effectors that "
    "should interact.";
// The character drivers' animator parameters and the two states of
// grounded locomotion. The vertical speed shares its name with the user
// control's jump button.
inline constexpr const char* kCharacterForwardParameter = "Forward";
inline constexpr const char* kCharacterTurnParameter = "Turn";
inline constexpr const char* kCharacterRightParameter = "Right";
inline constexpr const char* kCharacterJumpLegParameter = "JumpLeg";
inline constexpr const char* kCharacterVerticalSpeedParameter = "Jump";
inline constexpr const char* kCharacterCrouchParameter = "Crouch";
inline constexpr const char* kCharacterOnGroundParameter = "OnGround";
inline constexpr const char* kCharacterStrafeParameter = "IsStrafing";
inline constexpr const char* kGroundedStateName = "Grounded";
inline constexpr const char* kGroundedStrafeStateName = "Grounded Strafe";
// The animator character's parameters (sideways and forward input, whether
// it is asked to move) and the two lines of instructions of its IK variant.
inline constexpr const char* kAnimatorCharacterRightParameter = "X";
inline constexpr const char* kAnimatorCharacterForwardParameter = "Z";
inline constexpr const char* kAnimatorCharacterMovingParameter = "IsMoving";
inline constexpr const char* kAnimatorCharacterIkInstruction = "Press F to switch the IK on and off.";
inline constexpr const char* kAnimatorCharacterCameraInstruction = "Press C to switch the head camera on and off.";
// The aim rig demo's label.
inline constexpr const char* kAimRigDemoInstruction = "Hold the right mouse button to aim down the sights.";
// The user control's jump button and the interaction user control's two
// hints (the key is E).
inline constexpr const char* kDemoUserControlJumpButton = "Jump";
inline constexpr const char* kInteractionUserControlResumeHint = "Press E to resume the interaction.";
inline constexpr const char* kInteractionUserControlTriggerHint = "Press E to interact.";
} // namespace Posing::KitTexts
