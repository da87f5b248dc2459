/*
 * Drives one biped with four limb solvers, a reaching spine solver, an aim solver, a look-at
 * solver and a pelvis offset, bound to a single bone set. Set-up checks the bones, hands them to
 * the solvers, initializes these and notes where the goals stand. A solve first compares the goals
 * with those notes: a goal that was not moved is put back onto its end bone, and a moved one makes
 * its solver run. Goals are numbered 0 to 3 for left foot, right foot, left hand and right hand, 4
 * for the spine and 5 for the pelvis, and the same numbers are the bit positions of the moved
 * mask.
 */
#include "App/Posing/Components/BipedIkComponent.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
// A solver the component cannot do without: a caller that cleared one gets
// the null-reference failure.
template <class T> T& BipedRequired(const Ref<T>& solver)
{
    if (!solver)
        managed::RaiseNullReferenceException();
    return *solver;
}

// The goal's end bone in the order of the component's notes: the limbs' end
// bones, the spine's last bone, the pelvis; null where the solver holds
// none.
Ref<VeltoEngine::Transform> CarriedGoalEnd(BipedIkSolverSet& set, int32_t goal)
{
    switch (goal)
    {
    case 0:
    case 1:
    case 2:
    case 3:
    {
        // The order is the goal numbering GetLimbSolver uses; the goal indexes the array directly.
        const Ref<LimbSolver> limbs[] = {set.leftFoot, set.rightFoot, set.leftHand, set.rightHand};
        const Ref<LimbSolver>& limb = limbs[goal];
        return limb && limb->get_IsInitialized() && limb->bone3 ? limb->bone3->transform : Ref<VeltoEngine::Transform>();
    }
    case 4:
    {
        FabrikSolver* spine = set.spine.Get();
        // A spine that was not initialized, or has fewer than two bones, has no end to carry. Its
        // goal then counts as moved, and OnSolve's own bone count test decides whether the solver
        // runs.
        if (spine == nullptr || !spine->get_IsInitialized() || !spine->bones || spine->bones->GetLength() < 2)
            return Ref<VeltoEngine::Transform>();
        const Ref<IkPoint>& last = (*spine->bones)[spine->bones->GetLength() - 1];
        return last ? last->transform : Ref<VeltoEngine::Transform>();
    }
    default:
        return set.pelvis ? set.pelvis->bone : Ref<VeltoEngine::Transform>();
    }
}

// Exact comparison without a tolerance, so the smallest edit of a goal counts as a move. A NaN
// does not equal itself, so a goal holding one is reported as moved at each comparison.
bool SameGoalBits(Vector3 a, Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Compares components, not rotations: (0, 0, 0, 1) and (0, 0, 0, -1) are the same rotation but
// count as different here.
bool SameGoalBits(Quaternion a, Quaternion b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

void BipedRestoreIfSetUp(IkSolverBase& solver)
{
    // A solver never set up holds no default pose: writing its records back
    // would zero the bones' rotations.
    if (solver.get_IsInitialized())
        solver.FixTransforms();
}
} // namespace

void BipedIkComponent::Describe(managed::ClassBuilder<BipedIkComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BipedIkComponent", kAppAssembly).Flags(kTypeSealed).Attribute<VeltoEngine::AddComponentMenu>("Biped IK");
    d.Field("bones", &BipedIkComponent::bones, kFieldPublic);
    d.Field("solvers", &BipedIkComponent::solvers, kFieldPublic);
    d.Field("goalsFollowPose", &BipedIkComponent::goalsFollowPose, kFieldPublic);
    // Not serialized: the notes describe the last solve of this running instance. When they are
    // missing, CarryGoalsWithPose treats the goals as moved and everything is solved.
    d.Field("goalNotes", &BipedIkComponent::goalNotes, kFieldPrivate | kFieldNotSerialized);
    d.Method<&BipedIkComponent::GetLimbSolver>("GetLimbSolver").Params({"goal"});
    d.Method<&BipedIkComponent::GetLimbPositionWeight>("GetLimbPositionWeight").Params({"goal"});
    d.Method<&BipedIkComponent::SetLimbPositionWeight>("SetLimbPositionWeight").Params({"goal", "weight"});
    d.Method<&BipedIkComponent::GetLimbRotationWeight>("GetLimbRotationWeight").Params({"goal"});
    d.Method<&BipedIkComponent::SetLimbWeightClamped>("SetLimbWeightClamped").Params({"goal", "weight"});
    d.Method<&BipedIkComponent::GetLimbTargetPosition>("GetLimbTargetPosition").Params({"goal"});
    d.Method<&BipedIkComponent::SetLimbTargetPosition>("SetLimbTargetPosition").Params({"goal", "x", "y", "z"});
    d.Method<&BipedIkComponent::GetLimbTargetRotation>("GetLimbTargetRotation").Params({"goal"});
    d.Method<&BipedIkComponent::SetLimbTargetRotation>("SetLimbTargetRotation").Params({"goal", "x", "y", "z", "w"});
    d.Method<&BipedIkComponent::SetLookAtParameters>("SetLookAtParameters")
        .Params({"weight", "bodyWeight", "headWeight", "eyesWeight", "clampWeight", "clampWeightHead", "clampWeightEyes"});
    d.Method<&BipedIkComponent::SetLookAtPosition>("SetLookAtPosition").Params({"x", "y", "z"});
    d.Method<&BipedIkComponent::SetSpineTargetPosition>("SetSpineTargetPosition").Params({"x", "y", "z"});
    d.Method<&BipedIkComponent::SetSpineWeight>("SetSpineWeight").Params({"weight"});
    d.Method<&BipedIkComponent::InitializeNow>("InitializeNow");
    d.Method<&BipedIkComponent::SetToDefaults>("SetToDefaults");
    d.Method<&BipedIkComponent::LogWarning>("LogWarning").Params({"message"});
    d.Method<&BipedIkComponent::OnSetUpSolver>("OnSetUpSolver", kMethodFamily | kMethodVirtual);
    d.Method<&BipedIkComponent::OnSolve>("OnSolve", kMethodFamily | kMethodVirtual);
    d.Method<&BipedIkComponent::OnRestoreBones>("OnRestoreBones", kMethodFamily | kMethodVirtual);
    d.Method<&BipedIkComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&BipedIkComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(BipedIkComponent)

void IkGoalNote::Describe(managed::ClassBuilder<IkGoalNote>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "IkGoalNote", kAppAssembly);
    d.Field("target", &IkGoalNote::target, kFieldPublic);
    d.Field("rotationTarget", &IkGoalNote::rotationTarget, kFieldPublic);
    d.Field("endPosition", &IkGoalNote::endPosition, kFieldPublic);
    d.Field("endRotation", &IkGoalNote::endRotation, kFieldPublic);
    d.Field("noted", &IkGoalNote::noted, kFieldPublic);
}
MANAGED_CLASS_DEFINE(IkGoalNote)

BipedIkComponent::BipedIkComponent() : bones(managed::New<BipedBoneSet>()), solvers(managed::New<BipedIkSolverSet>()) {}

BipedIkSolverSet& BipedIkComponent::CheckedSolvers()
{
    return BipedRequired(solvers);
}

// Returns null both for a number outside 0 to 3 and for a solver that was cleared, so callers of
// this one must test the result.
Ref<LimbSolver> BipedIkComponent::GetLimbSolver(int32_t goal)
{
    BipedIkSolverSet& set = CheckedSolvers();
    switch (goal)
    {
    case 0:
        return set.leftFoot;
    case 1:
        return set.rightFoot;
    case 2:
        return set.leftHand;
    case 3:
        return set.rightHand;
    default:
        return nullptr;
    }
}

// Turns both null cases of GetLimbSolver into a null-reference failure: goal 7 fails just as a
// cleared left foot does.
Ref<LimbSolver> BipedIkComponent::CheckedLimbSolver(int32_t goal)
{
    Ref<LimbSolver> solver = GetLimbSolver(goal);
    if (!solver)
        managed::RaiseNullReferenceException();
    return solver;
}

float BipedIkComponent::GetLimbPositionWeight(int32_t goal)
{
    return CheckedLimbSolver(goal)->get_TargetWeight();
}

void BipedIkComponent::SetLimbPositionWeight(int32_t goal, float weight)
{
    CheckedLimbSolver(goal)->set_TargetWeight(weight);
}

float BipedIkComponent::GetLimbRotationWeight(int32_t goal)
{
    return CheckedLimbSolver(goal)->get_RotationTargetWeight();
}

// Writes the rotation weight, the one GetLimbRotationWeight reads back.
void BipedIkComponent::SetLimbWeightClamped(int32_t goal, float weight)
{
    CheckedLimbSolver(goal)->set_RotationTargetWeight(weight);
}

Vector3 BipedIkComponent::GetLimbTargetPosition(int32_t goal)
{
    return CheckedLimbSolver(goal)->get_TargetPosition();
}

void BipedIkComponent::SetLimbTargetPosition(int32_t goal, float x, float y, float z)
{
    CheckedLimbSolver(goal)->set_TargetPosition(Vector3(x, y, z));
}

Quaternion BipedIkComponent::GetLimbTargetRotation(int32_t goal)
{
    return CheckedLimbSolver(goal)->get_RotationTarget();
}

// The four components are passed on as given; no normalizing happens here.
void BipedIkComponent::SetLimbTargetRotation(int32_t goal, float x, float y, float z, float w)
{
    CheckedLimbSolver(goal)->set_RotationTarget(Quaternion(x, y, z, w));
}

void BipedIkComponent::SetLookAtParameters(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight,
                                           float clampWeightHead, float clampWeightEyes)
{
    BipedRequired(CheckedSolvers().lookAt)
        .SetLookAtWeights(weight, bodyWeight, headWeight, eyesWeight, clampWeight, clampWeightHead, clampWeightEyes);
}

void BipedIkComponent::SetLookAtPosition(float x, float y, float z)
{
    BipedRequired(CheckedSolvers().lookAt).set_TargetPosition(Vector3(x, y, z));
}

void BipedIkComponent::SetSpineTargetPosition(float x, float y, float z)
{
    BipedRequired(CheckedSolvers().spine).set_TargetPosition(Vector3(x, y, z));
}

void BipedIkComponent::SetSpineWeight(float weight)
{
    BipedRequired(CheckedSolvers().spine).set_TargetWeight(weight);
}

void BipedIkComponent::InitializeNow()
{
    InitializeSolver();
}

// Sets the solver weights to 0, so nothing pulls until a caller raises one. Targets and the pelvis
// record keep their values. A cleared solver raises where it is met, after those before it have
// already been reset.
void BipedIkComponent::SetToDefaults()
{
    BipedIkSolverSet& set = CheckedSolvers();
    for (const Ref<LimbSolver>& limb : *set.GetLimbSolvers())
    {
        LimbSolver& solver = BipedRequired(limb);
        solver.set_TargetWeight(0.0f);
        solver.set_RotationTargetWeight(0.0f);
        solver.bendRule = LimbBendRule::KeepAnimated;
        solver.bendRuleWeight = 1.0f;
    }
    // Set for the hands alone; the feet keep the value they have.
    BipedRequired(set.leftHand).keepEndRotationWeight = 0.0f;
    BipedRequired(set.rightHand).keepEndRotationWeight = 0.0f;

    FabrikSolver& spine = BipedRequired(set.spine);
    spine.set_TargetWeight(0.0f);
    spine.tolerance = 0.0f;
    spine.maxIterations = 2;
    spine.applyRotationLimits = false;

    AimSolver& aim = BipedRequired(set.aim);
    aim.set_TargetWeight(0.0f);
    aim.tolerance = 0.0f;
    aim.maxIterations = 2;

    // Read in parameter order: overall weight 0, body 0.5, head 1, eyes 1, then clamps of 0.5 for
    // the body, 0.7 for the head and 0.5 for the eyes. The shares are ready for use as soon as the
    // overall weight is raised.
    SetLookAtParameters(0.0f, 0.5f, 1.0f, 1.0f, 0.5f, 0.7f, 0.5f);
}

void BipedIkComponent::LogWarning(managed::String* message)
{
    IkLog::Warn(message, TransformOf(this).Get(), false);
}

void BipedIkComponent::OnSetUpSolver()
{
    BipedIkSolverSet& set = CheckedSolvers();
    // A set with errors stops here, before a solver is bound or a goal noted. The problem is
    // logged during play and passed over silently otherwise.
    if (!BipedBoneSet::CheckSetupErrors(bones.Get(), VeltoEngine::Application::get_isPlaying()))
        return;
    // Binding comes first, because the bone count tested below and the Initialize calls depend on
    // the bones assigned here.
    set.AssignBones(bones.Get());

    VeltoEngine::Transform* own = TransformOf(this).Get();
    // A spine of one bone keeps only the binding above: the reaching solver
    // needs two bones, the look-at and the aim decide for themselves.
    if (set.spine->bones->GetLength() >= 2)
        set.spine->Initialize(own);
    set.lookAt->Initialize(own);
    set.aim->Initialize(own);
    set.leftFoot->Initialize(own);
    set.rightFoot->Initialize(own);
    set.leftHand->Initialize(own);
    set.rightHand->Initialize(own);
    BipedRequired(set.pelvis).Capture(bones->pelvis.Get());
    // Comes last because CarriedGoalEnd finds no end bone for a limb or spine solver that is not
    // yet initialized, and such a goal would be left without a note.
    NoteGoals();
}

// Returns a mask with one bit per goal whose solver has work to do, and moves the remaining goals
// onto their end bones. It has to run before the solvers, while the bones still show the pose as
// it was given.
uint32_t BipedIkComponent::CarryGoalsWithPose()
{
    // The lowest kCarriedGoalCount bits set: for six goals, (1 << 6) - 1 = 63.
    constexpr uint32_t kAllGoals = (1u << kCarriedGoalCount) - 1u;
    if (!goalsFollowPose || !goalNotes)
        return kAllGoals;
    uint32_t moved = 0;
    BipedIkSolverSet& set = CheckedSolvers();
    for (int32_t goal = 0; goal < kCarriedGoalCount; ++goal)
    {
        const IkGoalNote& note = (*goalNotes)[goal];
        const Ref<VeltoEngine::Transform> end = CarriedGoalEnd(set, goal);
        // With no note to compare against, or no end bone to return to, the goal is reported as
        // moved, so its solver is not held back.
        if (!note.noted || !IsPresent(end.Get()))
        {
            moved |= 1u << goal;
            continue;
        }
        // A goal nobody moved goes back onto its end bone, as the pose now
        // holds it: one a limb could not reach is let go.
        const Vector3 endPosition = end->get_position();
        const Quaternion endRotation = end->get_rotation();
        if (goal < 4)
        {
            // Relies on GetLimbSolvers listing the limbs in goal order, as the notes do.
            LimbSolver& limb = *set.GetLimbSolvers()->Data()[goal];
            // A solver with a target object reads it at its update: the
            // object is what moves.
            if (VeltoEngine::Transform* marker = IsPresent(limb.targetTransform.Get()) ? limb.targetTransform.Get() : nullptr)
            {
                // Position and rotation are one goal: changing either marks the limb as moved and
                // leaves the marker where it was put.
                const bool still =
                    SameGoalBits(marker->get_position(), note.target) && SameGoalBits(marker->get_rotation(), note.rotationTarget);
                if (!still)
                    moved |= 1u << goal;
                else
                {
                    marker->set_position(endPosition);
                    marker->set_rotation(endRotation);
                }
                continue;
            }
            const bool still = SameGoalBits(limb.targetPosition, note.target) && SameGoalBits(limb.rotationTarget, note.rotationTarget);
            if (!still)
                moved |= 1u << goal;
            else
            {
                limb.targetPosition = endPosition;
                limb.rotationTarget = endRotation;
            }
        }
        else if (goal == 4)
        {
            FabrikSolver& spine = *set.spine;
            VeltoEngine::Transform* marker = IsPresent(spine.targetTransform.Get()) ? spine.targetTransform.Get() : nullptr;
            // The target object takes precedence over the stored position, matching what NoteGoals
            // recorded. The spine goal has no rotation to compare.
            const Vector3 target = marker != nullptr ? marker->get_position() : spine.targetPosition;
            if (!SameGoalBits(target, note.target))
                moved |= 1u << goal;
            else if (marker != nullptr)
                marker->set_position(endPosition);
            else
                spine.targetPosition = endPosition;
        }
        else
        {
            PoseOffsetBone& pelvis = *set.pelvis;
            // Converted from Euler angles the same way NoteGoals does it, so an untouched target
            // gives identical components.
            const Quaternion targetRotation = Quaternion::Euler(pelvis.targetRotation);
            // Only a target the record pulls toward is a goal: one at weight
            // 0 moves nothing, so writing it (a frame put back writes the
            // turn it was stored with) makes no limb reach again.
            const bool pulled = IkSolverBase::ClampWeight(pelvis.positionWeight) > 0.0f && !SameGoalBits(pelvis.targetPosition, note.target);
            const bool turned = IkSolverBase::ClampWeight(pelvis.rotationWeight) > 0.0f && !SameGoalBits(targetRotation, note.rotationTarget);
            if (pulled || turned)
                moved |= 1u << goal;
            else
            {
                // Also reached when the target was edited at weight 0: that edit is replaced by
                // the pelvis's present pose. Raising the weight afterwards therefore starts from
                // where the pelvis stands and causes no jump.
                pelvis.targetPosition = endPosition;
                pelvis.targetRotation = endRotation.get_eulerAngles();
            }
        }
    }
    return moved;
}

// Records what the next CarryGoalsWithPose compares against. With goalsFollowPose off it leaves
// the notes as they are.
void BipedIkComponent::NoteGoals()
{
    if (!goalsFollowPose)
        return;
    if (!goalNotes || goalNotes->GetLength() != kCarriedGoalCount)
        goalNotes = managed::NewArray<IkGoalNote>(kCarriedGoalCount);
    BipedIkSolverSet& set = CheckedSolvers();
    for (int32_t goal = 0; goal < kCarriedGoalCount; ++goal)
    {
        IkGoalNote& note = (*goalNotes)[goal];
        const Ref<VeltoEngine::Transform> end = CarriedGoalEnd(set, goal);
        // Written in both cases, so a goal that has lost its end bone does not keep an outdated
        // note that still looks valid.
        note.noted = IsPresent(end.Get());
        if (!note.noted)
            continue;
        note.endPosition = end->get_position();
        note.endRotation = end->get_rotation();
        if (goal < 4)
        {
            const LimbSolver& limb = *set.GetLimbSolvers()->Data()[goal];
            // Reads the target object when there is one and the solver's own fields otherwise, the
            // same choice CarryGoalsWithPose makes; a different choice would make still goals look
            // moved.
            const bool marked = IsPresent(limb.targetTransform.Get());
            note.target = marked ? limb.targetTransform->get_position() : limb.targetPosition;
            note.rotationTarget = marked ? limb.targetTransform->get_rotation() : limb.rotationTarget;
        }
        else if (goal == 4)
            note.target =
                IsPresent(set.spine->targetTransform.Get()) ? set.spine->targetTransform->get_position() : set.spine->targetPosition;
        else
        {
            note.target = set.pelvis->targetPosition;
            // Stored through the Euler conversion and not taken from the bone's rotation, because
            // the later comparison is exact and a rounding difference would count as a move.
            note.rotationTarget = Quaternion::Euler(set.pelvis->targetRotation);
        }
    }
}

void BipedIkComponent::OnSolve()
{
    BipedIkSolverSet& set = CheckedSolvers();
    // The limb, spine, aim and look-at solvers are checked before anything is written, so one that
    // was cleared fails with the goals and bones still untouched.
    LimbSolver* limbs[] = {&BipedRequired(set.leftFoot), &BipedRequired(set.rightFoot), &BipedRequired(set.leftHand),
                           &BipedRequired(set.rightHand)};
    FabrikSolver& spine = BipedRequired(set.spine);
    AimSolver& aim = BipedRequired(set.aim);
    LookAtSolver& lookAt = BipedRequired(set.lookAt);

    const uint32_t moved = CarryGoalsWithPose();
    constexpr uint32_t kSpineGoal = 1u << 4;
    constexpr uint32_t kPelvisGoal = 1u << 5;
    // Moving the pelvis or spine carries the limbs' roots along, so the limbs must reach again
    // even if their own goals stood still. A mask of 16 (spine) updates the spine and all four
    // limbs; a mask of 4 (left hand) updates that one limb.
    const bool trunkMoved = (moved & (kSpineGoal | kPelvisGoal)) != 0;
    // Kept before anything moves the limbs: the bend planes and end
    // rotations of the pose as it was given.
    for (LimbSolver* limb : limbs)
    {
        limb->KeepBendNormal();
        limb->KeepEndRotation();
    }
    // The pelvis goes first because the spine and legs hang from it; a later shift would drag
    // solved bones off their targets.
    if ((moved & kPelvisGoal) != 0)
        BipedRequired(set.pelvis).Apply();
    // Skips a spine of one bone, which OnSetUpSolver leaves uninitialized.
    if (spine.bones->GetLength() > 1 && (moved & kSpineGoal) != 0)
        spine.Update();
    // Aim and look-at have no bit in the mask and run at each solve. They come before the limbs,
    // so hands and feet reach from the trunk as these leave it.
    aim.Update();
    lookAt.Update();
    for (int32_t goal = 0; goal < 4; ++goal)
        if (trunkMoved || (moved & (1u << goal)) != 0)
            limbs[goal]->Update();
    // Taken from the finished pose, so the next solve can tell goals edited since from those left
    // alone.
    NoteGoals();
}

// Puts back the look-at and limb solvers' bones; the spine, the aim and the pelvis record are not
// restored here.
void BipedIkComponent::OnRestoreBones()
{
    BipedIkSolverSet& set = CheckedSolvers();
    BipedRestoreIfSetUp(BipedRequired(set.lookAt));
    BipedRestoreIfSetUp(BipedRequired(set.leftFoot));
    BipedRestoreIfSetUp(BipedRequired(set.rightFoot));
    BipedRestoreIfSetUp(BipedRequired(set.leftHand));
    BipedRestoreIfSetUp(BipedRequired(set.rightHand));
}

void BipedIkComponent::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kBipedIkManualUrl).Get());
}

void BipedIkComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kBipedIkReferenceUrl).Get());
}
} // namespace Posing
