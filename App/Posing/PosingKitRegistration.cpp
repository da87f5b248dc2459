/*
 * Hands the kit's managed classes to an image, one Register call per type, and publishes that
 * function as an assembly registration. Defining kPosingKitAssembly registers nothing by itself:
 * it holds the assembly's name and the function's address, and the list runs when the function is
 * called with an image. The order of the calls is the order in which the image receives the
 * classes, so it matters as much as the types do. Names and members are told by a class's own
 * Describe, as in AimSolver, and not here.
 */
#include "App/Posing/Components/AimIkComponent.h"
#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Posing/Components/BipedIkSolverSet.h"
#include "App/Posing/Components/BoneNameClassifier.h"
#include "App/Posing/Components/CcdIkComponent.h"
#include "App/Posing/Components/FabrikComponent.h"
#include "App/Posing/Components/FabrikRootChain.h"
#include "App/Posing/Components/FabrikRootComponent.h"
#include "App/Posing/Components/IkComponentRoot.h"
#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Components/LimbIkComponent.h"
#include "App/Posing/Components/LookAtIkComponent.h"
#include "App/Posing/Components/PoseFollowerBase.h"
#include "App/Posing/Components/PoseOffsetBone.h"
#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/FullBody/LimbBendConstraint.h"
#include "App/Posing/Grounding/BipedGrounder.h"
#include "App/Posing/Grounding/FullBodyBipedGrounder.h"
#include "App/Posing/Grounding/GrounderBase.h"
#include "App/Posing/Grounding/GroundingSolver.h"
#include "App/Posing/Grounding/LimbIkGrounder.h"
#include "App/Posing/Grounding/QuadrupedGrounder.h"
#include "App/Posing/Interaction/EffectorLookup.h"
#include "App/Posing/Interaction/InteractionEffectorState.h"
#include "App/Posing/Interaction/InteractionEvents.h"
#include "App/Posing/Interaction/InteractionGaze.h"
#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Interaction/InteractionTargetComponent.h"
#include "App/Posing/Interaction/InteractionTriggerComponent.h"
#include "App/Posing/Kit/Easing.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/RotationHelpers.h"
#include "App/Posing/Limits/AngleRotationLimit.h"
#include "App/Posing/Limits/HingeRotationLimit.h"
#include "App/Posing/Limits/PolygonRotationLimit.h"
#include "App/Posing/Limits/RotationLimitBase.h"
#include "App/Posing/Limits/SplineRotationLimit.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "App/Posing/Solvers/BoneChainSolver.h"
#include "App/Posing/Solvers/CcdSolver.h"
#include "App/Posing/Solvers/FabrikRootSolver.h"
#include "App/Posing/Solvers/FabrikSolver.h"
#include "App/Posing/FullBody/BoneMap.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/FullBody/FullBodySolverBase.h"
#include "App/Posing/FullBody/LimbMapping.h"
#include "App/Posing/FullBody/SpineMapping.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "App/Posing/Solvers/LimbSolver.h"
#include "App/Posing/Solvers/LookAtSolver.h"
#include "App/Posing/Solvers/ThreeBoneSolver.h"
#include "App/Posing/Tools/DemoToolBehaviours.h"
#include "App/Posing/Tools/EffectTools.h"
#include "App/Posing/Tools/EffectorAnchorModifier.h"
#include "App/Posing/Tools/IkSettingsTools.h"
#include "App/Posing/Tools/MotionOffsetModifier.h"
#include "App/Posing/Tools/OffsetEffects.h"
#include "App/Posing/Tools/OffsetModifierRecords.h"
#include "App/Posing/Tools/PoseFollowers.h"
#include "App/Posing/Tools/WeightedBehaviourBase.h"
#include "App/Posing/Tools/PoseRangeSelector.h"
#include "App/Posing/Tools/RangePoseDriver.h"
#include "App/Posing/Tools/WeightedBoneModifiers.h"
#include "App/Posing/Tools/HandHoldingTools.h"
#include "App/Posing/Tools/HitReaction.h"
#include "App/Posing/Demos/DemoUserControl.h"
#include "App/Posing/Demos/InteractionTouchDemo.h"
#include "App/Posing/Demos/HitReactionDemo.h"
#include "App/Posing/Demos/InteractionDemoControls.h"
#include "App/Posing/Demos/MutualIkDemo.h"
#include "App/Posing/Demos/EffectorFadeDemos.h"
#include "App/Posing/Demos/AimRig.h"
#include "App/Posing/Demos/AnimatorCharacter.h"
#include "App/Posing/Demos/CharacterAnimation.h"
#include "App/Posing/Demos/DemoCharacter.h"
#include "App/Posing/Demos/LinkageRig.h"
#include "App/Posing/Demos/OrbitCamera.h"
#include "App/Posing/Demos/StateLocomotion.h"
#include "App/Posing/Demos/Walker.h"
#include "Host/ManagedRuntime/Image.h"

namespace Posing
{
// A straight run of calls without conditions, so the image gets the same types in the same order
// on every call. A line put in the middle moves the position of each type after it; sorting by
// name or folder would change the result. The includes above follow another order:
// AimIkComponent.h comes first there, while AimIkComponent is registered after AimSolver and
// LookAtSolver. A type left out of the list still compiles, but it is not handed to the image.
void RegisterPosingKitClasses(managed::Image& image)
{
    image.Register<IkLogCallback>();
    image.Register<IkLog>();
    image.Register<BoneChain>();
    image.Register<HierarchyUtility>();
    image.Register<AncestorSearch>();
    image.Register<Easing>();
    image.Register<QuaternionUtility>();
    image.Register<VectorUtility>();
    // ClampRelativeRotation is pure virtual, so no object of exactly this type can exist. It is
    // registered all the same, as the type that others refer to: AimSolver asks for
    // GetComponent<RotationLimitBase>() and then works through Apply and Disable without naming
    // the kind of limit.
    image.Register<RotationLimitBase>();
    image.Register<AngleRotationLimit>();
    image.Register<HingeRotationLimit>();
    image.Register<PolygonLimitPoint>();
    image.Register<PolygonSector>();
    image.Register<PolygonRotationLimit>();
    // Its base, RotationLimitBase, has already been passed to the image at this point. Moving this
    // line above the base would break the order of base first and derived later, which
    // BoneChainSolver and AimSolver keep too.
    image.Register<SplineRotationLimit>();
    image.Register<SolverUpdateHandler>();
    // The type of AimSolver::beforeIteration, which OnUpdate invokes with the index of the coming
    // pass, starting at 0. It is registered ahead of the solver that has a field of it.
    image.Register<SolverIterationHandler>();
    image.Register<IkPointBase>();
    // The element type of the bones array that AimSolver walks; the solver reads a transform, a
    // weight and a rotation limit from each element.
    image.Register<IkPoint>();
    image.Register<IkNode>();
    image.Register<IkSolverBase>();
    image.Register<ThreeBoneSolverBone>();
    image.Register<ThreeBoneSolver>();
    image.Register<LimbBendRule>();
    image.Register<AxisPair>();
    image.Register<LimbSolver>();
    // The base of AimSolver, so it stands ahead of it. Other types lie between the two: only their
    // relative order counts for base before derived, not that they are neighbours.
    image.Register<BoneChainSolver>();
    image.Register<CcdSolver>();
    image.Register<IkComponentRoot>();
    image.Register<IkSolverComponent>();
    image.Register<TrigonometricIkComponent>();
    image.Register<LimbIkComponent>();
    image.Register<PoseFollowerBase>();
    image.Register<BoneNameKind>();
    image.Register<BoneNameSide>();
    image.Register<BoneNameClassifier>();
    image.Register<BipedDetectOptions>();
    image.Register<BipedBoneSet>();
    // By now the image has been given BoneChainSolver, the base, and SolverIterationHandler and
    // RotationLimitBase, which are types of the solver's fields. When the solver gains a field of
    // another kit type, compare that type's place in the list with this one.
    image.Register<AimSolver>();
    image.Register<LookAtSolverBone>();
    image.Register<LookAtSolver>();
    image.Register<LookAtIkComponent>();
    image.Register<FabrikSolver>();
    image.Register<PoseOffsetBone>();
    image.Register<BipedIkSolverSet>();
    image.Register<IkGoalNote>();
    image.Register<BipedIkComponent>();
    image.Register<AimIkComponent>();
    image.Register<CcdIkComponent>();
    image.Register<FabrikComponent>();
    image.Register<FabrikRootChain>();
    image.Register<FabrikRootSolver>();
    image.Register<FabrikRootComponent>();
    image.Register<GroundProbeMode>();
    image.Register<GroundingSolver>();
    image.Register<GroundingLeg>();
    image.Register<GroundingPelvis>();
    image.Register<WeightedBoneModifier>();
    image.Register<BonePositionTarget>();
    image.Register<BonePositionOffset>();
    image.Register<BoneRotationTarget>();
    image.Register<BoneRotationTargetLocal>();
    image.Register<LimbBendConstraint>();
    image.Register<ResponseCurve>();
    image.Register<IBodyChainLookup>();
    image.Register<ChainDistanceConstraint>();
    image.Register<BodyChain>();
    image.Register<FullBodyEffector>();
    image.Register<PoseMapping>();
    // Unqualified, so inside this namespace the name means Posing::BoneMap.
    // NamedPoseFollower::BoneMap is a different type with its own call further down; dropping
    // either as a duplicate would lose a class.
    image.Register<BoneMap>();
    image.Register<SpineMapping>();
    image.Register<LimbMapping>();
    image.Register<BoneMapping>();
    image.Register<FullBodySolverBase>();
    image.Register<EffectorKind>();
    image.Register<LimbOrientation>();
    image.Register<LimbOrientations>();
    image.Register<FullBodySolver>();
    image.Register<FullBodyBipedIkComponent>();
    image.Register<PoseRange>();
    image.Register<PoseRangeSelector>();
    image.Register<RangePoseDriver>();
    image.Register<IEffectorLookup>();
    image.Register<InteractionCurveKind>();
    image.Register<InteractionTargetMultiplier>();
    image.Register<InteractionTargetComponent>();
    image.Register<InteractionWeightCurve>();
    image.Register<InteractionMultiplier>();
    image.Register<InteractionAnimationAction>();
    image.Register<InteractionMessage>();
    image.Register<InteractionTimedEvent>();
    image.Register<InteractionObjectComponent>();
    image.Register<TriggerRangeInteraction>();
    image.Register<TriggerRange>();
    image.Register<InteractionTriggerComponent>();
    image.Register<InteractionGaze>();
    image.Register<InteractionEventHandler>();
    image.Register<InteractionTimedEventHandler>();
    image.Register<InteractionEffectorState>();
    image.Register<InteractionSystemComponent>();
    image.Register<GrounderEventHandler>();
    image.Register<GrounderBase>();
    image.Register<BipedGrounder>();
    image.Register<FullBodyBipedGrounder>();
    image.Register<SpineEffectorWeight>();
    image.Register<LimbIkGrounder>();
    image.Register<QuadrupedGrounder>();
    image.Register<QuadrupedFoot>();
    image.Register<WeightedBehaviourBase>();
    // The EffectorLink at namespace level. InertiaBody::EffectorLink, registered below, shares
    // only the short name with it.
    image.Register<EffectorLink>();
    image.Register<MotionOffsetBody>();
    image.Register<MotionOffsetModifier>();
    // The demo and tool behaviours.
    image.Register<AimPointer>();
    image.Register<SlowMotionKey>();
    image.Register<GroundAimTarget>();
    image.Register<LimitedLookAtBone>();
    image.Register<LimitedLookAt>();
    image.Register<WanderingTarget>();
    image.Register<ResetToStartPose>();
    image.Register<TwoHandPickUpDemo>();
    image.Register<PickUpPivotFacing>();
    image.Register<PickUpPivotTwoHanded>();
    image.Register<ShoulderRotator>();
    // The effector offset tools.
    image.Register<OffsetLimits>();
    image.Register<EffectorAnchor>();
    image.Register<EffectorAnchorModifier>();
    image.Register<InertiaBody>();
    // A nested type takes a call of its own, since the line before names only InertiaBody as the
    // template argument. The qualified name needs the complete definition of InertiaBody, so a
    // forward declaration in place of its header would not compile. The enclosing class comes
    // first and the nested one directly after it.
    image.Register<InertiaBody::EffectorLink>();
    image.Register<OffsetPoseEntry>();
    image.Register<OffsetPose>();
    image.Register<BodyTiltEffect>();
    image.Register<InertiaModifier>();
    image.Register<EffectorOffsetsEffect>();
    image.Register<BlastEffect>();
    image.Register<ThreeBoneBendGoal>();
    image.Register<TargetPositionFeeder>();
    image.Register<TripleFloatSettings>();
    image.Register<EmptySettings>();
    image.Register<LimbSettings>();
    image.Register<FullBodySettings>();
    image.Register<LimbBendGoal>();
    image.Register<AnimatorCurveEffector>();
    image.Register<IkUpdateSequence>();
    image.Register<NamedPoseFollower>();
    // The enclosing class again comes before its nested type. Without the prefix this line would
    // still compile, but it would pass Posing::BoneMap a second time and leave the nested type
    // out.
    image.Register<NamedPoseFollower::BoneMap>();
    image.Register<IndexedPoseFollower>();
    image.Register<ObjectSwitcherGui>();
    image.Register<HitPoint>();
    image.Register<HitBoneLink>();
    image.Register<BoneHitPoint>();
    image.Register<HitEffectorLink>();
    image.Register<EffectorHitPoint>();
    image.Register<HitReaction>();
    image.Register<HitReactionDemo>();
    image.Register<AnimatorIkComparison>();
    image.Register<HandTargetsFollower>();
    image.Register<TwoHandGrip>();
    image.Register<SharedCarriedObject>();
    image.Register<HandPoseAttacher>();
    image.Register<SharedObjectDemo>();
    image.Register<InteractionButtonsDemo>();
    image.Register<ObjectInteractionButtons>();
    image.Register<MutualIkFigure>();
    image.Register<MutualIkDemo>();
    image.Register<FadeItem>();
    image.Register<EffectorPoseFade>();
    image.Register<AnimatedWeightDemo>();
    image.Register<CharacterUserState>();
    image.Register<CharacterAnimState>();
    image.Register<MovementStyle>();
    image.Register<DemoCharacterTuning>();
    image.Register<RigidbodyCharacterBase>();
    image.Register<DemoCharacter>();
    image.Register<CharacterAnimationBase>();
    image.Register<CameraUpdateMode>();
    image.Register<TargetOrbitCamera>();
    image.Register<PointerLookRotator>();
    image.Register<AnimatorCharacterAnimation>();
    image.Register<LegacyCharacterAnimation>();
    image.Register<PassThroughCharacterAnimation>();
    image.Register<AnimatorCharacter>();
    image.Register<AnimatorCharacterWithIk>();
    image.Register<ThirdPersonInput>();
    image.Register<LocomotionTurnMode>();
    image.Register<LocomotionState>();
    image.Register<LocomotionInput>();
    image.Register<StateLocomotion>();
    image.Register<AnimatedStateLocomotion>();
    image.Register<FirstPersonAimRig>();
    image.Register<AimRigDemo>();
    image.Register<WalkerBody>();
    image.Register<WalkerLeg>();
    image.Register<WalkerController>();
    image.Register<WalkerThrusterEffect>();
    image.Register<LinkageRigDemo>();
    image.Register<TouchProbe>();
    image.Register<InteractionTouchDemo>();
    image.Register<DemoUserControl>();
    // A type added after this line leaves the positions of all the earlier ones unchanged.
    image.Register<InteractionUserControl>();
}

// The extern declaration in PosingKit.h gives this constant external linkage. A const at namespace
// scope is otherwise local to its translation unit, so without that include other users of the
// header would fail to link. The name is the same kAppAssembly that AimSolver and
// SplineRotationLimit pass to Name in their descriptions, which keeps the two in step. Taking the
// function's address does not run it.
const managed::AssemblyRegistration kPosingKitAssembly = {kAppAssembly, &RegisterPosingKitClasses};
} // namespace Posing
