/*
 * Grounds a four-legged body with two grounding solvers, one for the hind legs rooted at the
 * grounder's transform and one for the forelegs rooted at a helper object placed near the
 * forefeet. Initialize gathers both leg sets into one feet array, hind legs first, and hooks every
 * leg solver. The first GroundBeforeSolve of a frame captures the pose, updates both solvers,
 * moves and turns the pelvis and sets the foot targets. RotateFeetAfterSolve waits for the last
 * leg, then turns the feet, steadies the head and stores the solved pose. PitchBody separately
 * leans the character root using the hits of an earlier grounding.
 */
#include "App/Posing/Grounding/QuadrupedGrounder.h"

#include "App/Posing/Grounding/GrounderMath.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
using namespace grounder_math;
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
constexpr float kQuadrupedRadiansToDegrees = 57.29578f;
} // namespace

// The record is registered as a nested type named Foot, so its runtime name differs from the C++
// name.
void QuadrupedFoot::Describe(managed::ClassBuilder<QuadrupedFoot>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "Foot", kAppAssembly).NestedIn<QuadrupedGrounder>();
    d.Field("solver", &QuadrupedFoot::solver, kFieldPublic);
    d.Field("transform", &QuadrupedFoot::transform, kFieldPublic);
    d.Field("rotation", &QuadrupedFoot::rotation, kFieldPublic);
    d.Field("leg", &QuadrupedFoot::leg, kFieldPublic);
}
MANAGED_CLASS_DEFINE(QuadrupedFoot)

QuadrupedFoot QuadrupedFoot::Make(IkSolverBase* legSolver, Transform* footTransform)
{
    QuadrupedFoot foot;
    foot.solver = legSolver;
    foot.transform = footTransform;
    // The transform is checked before its rotation is read, so a leg without a foot raises the
    // managed failure. The leg field is left unset here; Initialize fills it once the grounding
    // solvers have built their legs.
    if (footTransform == nullptr)
        managed::RaiseNullReferenceException();
    foot.rotation = footTransform->get_rotation();
    return foot;
}

// Settings and bone references are public. The feet, captured poses, counters and smoothed pitch
// are flagged as not serialized because set-up and grounding produce them.
void QuadrupedGrounder::Describe(managed::ClassBuilder<QuadrupedGrounder>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "QuadrupedGrounder", kAppAssembly)
        .Flags(kTypeSealed)
        .Attribute<VeltoEngine::AddComponentMenu>("Grounder Quadruped");
    d.Field("forelegSolver", &QuadrupedGrounder::forelegSolver, kFieldPublic);
    d.Field("bodyPitchWeight", &QuadrupedGrounder::bodyPitchWeight, kFieldPublic);
    d.Field("bodyPitchMin", &QuadrupedGrounder::bodyPitchMin, kFieldPublic);
    d.Field("bodyPitchMax", &QuadrupedGrounder::bodyPitchMax, kFieldPublic);
    d.Field("bodyPitchSpeed", &QuadrupedGrounder::bodyPitchSpeed, kFieldPublic);
    d.Field("hindFootReach", &QuadrupedGrounder::hindFootReach, kFieldPublic);
    d.Field("foreFootReach", &QuadrupedGrounder::foreFootReach, kFieldPublic);
    d.Field("headRotationKeep", &QuadrupedGrounder::headRotationKeep, kFieldPublic);
    d.Field("characterRoot", &QuadrupedGrounder::characterRoot, kFieldPublic);
    d.Field("pelvis", &QuadrupedGrounder::pelvis, kFieldPublic);
    d.Field("frontSpineBone", &QuadrupedGrounder::frontSpineBone, kFieldPublic);
    d.Field("head", &QuadrupedGrounder::head, kFieldPublic);
    d.Field("hindLegComponents", &QuadrupedGrounder::hindLegComponents, kFieldPublic);
    d.Field("foreLegComponents", &QuadrupedGrounder::foreLegComponents, kFieldPublic);
    d.Field("feet", &QuadrupedGrounder::feet, kFieldPrivate | kFieldNotSerialized);
    d.Field("animatedPelvisPosition", &QuadrupedGrounder::animatedPelvisPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("animatedPelvisRotation", &QuadrupedGrounder::animatedPelvisRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("animatedHeadLocalRotation", &QuadrupedGrounder::animatedHeadLocalRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("solvedPelvisPosition", &QuadrupedGrounder::solvedPelvisPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("solvedPelvisRotation", &QuadrupedGrounder::solvedPelvisRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("solvedHeadLocalRotation", &QuadrupedGrounder::solvedHeadLocalRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("solvedLegCount", &QuadrupedGrounder::solvedLegCount, kFieldPrivate | kFieldNotSerialized);
    d.Field("groundedThisFrame", &QuadrupedGrounder::groundedThisFrame, kFieldPrivate | kFieldNotSerialized);
    d.Field("bodyPitch", &QuadrupedGrounder::bodyPitch, kFieldPrivate | kFieldNotSerialized);
    d.Field("forefeetRoot", &QuadrupedGrounder::forefeetRoot, kFieldPrivate | kFieldNotSerialized);
    d.Field("animatedHeadRotation", &QuadrupedGrounder::animatedHeadRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastWeight", &QuadrupedGrounder::lastWeight, kFieldPrivate | kFieldNotSerialized);
    d.Method<&QuadrupedGrounder::CanInitialize>("CanInitialize", kMethodPublic | kMethodVirtual);
    d.Method<&QuadrupedGrounder::Initialize>("Initialize", kMethodPublic | kMethodVirtual);
    d.Method<&QuadrupedGrounder::GroundBeforeSolve>("GroundBeforeSolve", kMethodPublic | kMethodVirtual);
    d.Method<&QuadrupedGrounder::RotateFeetAfterSolve>("RotateFeetAfterSolve", kMethodPublic | kMethodVirtual);
    d.Method<&QuadrupedGrounder::ReleaseFeet>("ReleaseFeet", kMethodPublic | kMethodVirtual);
    d.Method<&QuadrupedGrounder::ClampSettings>("ClampSettings");
    d.Method<&QuadrupedGrounder::PitchBody>("PitchBody");
    d.Method<&QuadrupedGrounder::CreateFeet>("CreateFeet").Params({"components", "feet", "start"});
    d.Method<&QuadrupedGrounder::PlaceForefeetRoot>("PlaceForefeetRoot");
    d.Method<&QuadrupedGrounder::ApplyFootTarget>("ApplyFootTarget").Params({"foot", "reach"});
    d.Method<&QuadrupedGrounder::UnhookLegs>("UnhookLegs").Params({"components"});
    d.Method<&QuadrupedGrounder::CheckLegs>("CheckLegs").Params({"components"});
    d.Method<&QuadrupedGrounder::Update>("Update", kMethodPrivate);
    d.Method<&QuadrupedGrounder::LateUpdate>("LateUpdate", kMethodPrivate);
    d.Method<&QuadrupedGrounder::OnDisable>("OnDisable", kMethodPrivate);
    d.Method<&QuadrupedGrounder::OnDestroy>("OnDestroy", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(QuadrupedGrounder)

QuadrupedGrounder::QuadrupedGrounder() : forelegSolver(managed::New<GroundingSolver>()), feet(managed::NewArray<QuadrupedFoot>(0)) {}

// Reopens the once-per-frame gate for the leg solvers and retries the set-up until it succeeds. At
// zero weight it returns before either, so a grounder that starts at zero is set up only when its
// weight first rises.
void QuadrupedGrounder::Update()
{
    weight = IkSolverBase::ClampWeight(weight);
    if (weight <= 0.0f)
        return;
    groundedThisFrame = false;
    if (isInitialized)
        return;
    if (CanInitialize())
        Initialize();
}

// Brings the settings into range before PitchBody uses them. Nothing is clamped or pitched at zero
// weight.
void QuadrupedGrounder::ClampSettings()
{
    if (weight <= 0.0f)
        return;
    bodyPitchWeight = Mathf::Clamp01(bodyPitchWeight);
    // The minimum is held to the maximum first, and the maximum then to the new minimum, so
    // crossed limits meet: 20 and 10 become 10 and 10. A minimum of -120 with a maximum of 20
    // becomes -90.
    bodyPitchMin = Mathf::Clamp(bodyPitchMin, -90.0f, bodyPitchMax);
    bodyPitchMax = Mathf::Clamp(bodyPitchMax, bodyPitchMin, 90.0f);
    bodyPitchSpeed = Mathf::Max(bodyPitchSpeed, 0.0f);
    // A reach is used as a maximum length in ApplyFootTarget, so it must not be negative; zero
    // keeps the target at the foot's current position.
    hindFootReach = Mathf::Max(hindFootReach, 0.0f);
    foreFootReach = Mathf::Max(foreFootReach, 0.0f);
    headRotationKeep = Mathf::Clamp01(headRotationKeep);
    PitchBody();
}

// Both halves must be ready, since the hooks and PitchBody use the two solvers together. The null
// test on forelegSolver comes first because the field is public and can be emptied.
bool QuadrupedGrounder::SolversAreSetUp()
{
    return SolverIsSetUp() && forelegSolver && forelegSolver->isInitialized;
}

// Finds the slope between the ground hits under the two solver roots, turns it into a clamped
// angle, eases bodyPitch toward that angle and rotates the root from a level heading.
void QuadrupedGrounder::PitchBody()
{
    if (bodyPitchWeight <= 0.0f || bodyPitchSpeed <= 0.0f)
        return;
    // The root hits are those of a grounding: none before the first.
    if (!SolversAreSetUp())
        return;
    GroundingSolver& hind = *solver;
    GroundingSolver& fore = *forelegSolver;
    hind.followRootUp = true;
    fore.followRootUp = true;

    Transform& root = Existing(characterRoot);
    const Vector3 forward = root.get_forward();
    // Dropping the height of the forward axis leaves only the heading, so the pitch is applied to
    // a level pose and does not add up from frame to frame. This needs a root that does not point
    // straight up or down.
    const Quaternion flat = Quaternion::LookRotation(Vector3(forward.x, 0.0f, forward.z), Vector3::get_up());
    const Vector3 rise = Minus(fore.get_LastHit().get_point(), hind.get_LastHit().get_point());
    // In the level frame z is the distance ahead and y the height gained, so sideways offset
    // between the two hits does not enter the angle.
    const Vector3 local = Times(Quaternion::Inverse(flat), rise);
    // The weight scales the angle before the limits apply: a rise of 0.5 over a distance of 1 is
    // about 26.6 degrees, or 13.3 at a pitch weight of 0.5.
    const float target =
        Mathf::Clamp(Mathf::Atan2(local.y, local.z) * kQuadrupedRadiansToDegrees * bodyPitchWeight, bodyPitchMin, bodyPitchMax);
    // bodyPitch persists between frames and moves by a share of the gap: from 0 toward 20 at speed
    // 5, a 0.02 second frame gives 2.
    bodyPitch = Mathf::Lerp(bodyPitch, target, VeltoEngine::Time::get_deltaTime() * bodyPitchSpeed);
    // The angle is negated because a positive turn about the right axis lowers the front, while a
    // positive bodyPitch means the front stands higher.
    const Quaternion pitched = Times(Quaternion::AngleAxis(-bodyPitch, root.get_right()), flat);
    root.set_rotation(Quaternion::Slerp(root.get_rotation(), pitched, weight));
}

// The head is optional and is not tested here; pelvis, front spine bone, character root and at
// least one leg at each end are required. The later hooks use those references without testing
// them gently, so a missing one would raise.
bool QuadrupedGrounder::CanInitialize()
{
    if (!IsPresent(pelvis.Get()) || !IsPresent(frontSpineBone.Get()) || !IsPresent(characterRoot.Get()))
        return false;
    if (!hindLegComponents || hindLegComponents->GetLength() == 0 || !foreLegComponents || foreLegComponents->GetLength() == 0)
        return false;
    return CheckLegs(hindLegComponents.Get()) && CheckLegs(foreLegComponents.Get());
}

bool QuadrupedGrounder::CheckLegs(IkSolverComponentArray* components)
{
    if (components == nullptr)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < components->GetLength(); ++i)
        if (!grounder_legs::CanServeAsLeg(*this, (*components)[i].Get()))
            return false;
    return true;
}

// The order matters: feet are collected first, the helper root is made next, the two solvers are
// initialized with them, and only then can each foot record be given its leg.
void QuadrupedGrounder::Initialize()
{
    const int32_t hindCount = Existing(hindLegComponents).GetLength();
    const int32_t foreCount = Existing(foreLegComponents).GetLength();
    // One array holds both ends, with forelegs starting at hindCount: for two hind and two fore
    // legs the forelegs take indices 2 and 3.
    feet = managed::NewArray<QuadrupedFoot>(hindCount + foreCount);
    managed::Ref<TransformArray> hindFeet = CreateFeet(hindLegComponents.Get(), feet.Get(), 0);
    managed::Ref<TransformArray> foreFeet = CreateFeet(foreLegComponents.Get(), feet.Get(), hindCount);

    Transform& pelvisBone = Existing(pelvis);
    animatedPelvisPosition = pelvisBone.get_localPosition();
    animatedPelvisRotation = pelvisBone.get_localRotation();
    if (IsPresent(head.Get()))
        animatedHeadLocalRotation = head->get_localRotation();

    managed::Ref<Transform> own = TransformOf(this);
    managed::Ref<VeltoEngine::GameObject> rootObject =
        VeltoEngine::GameObject::Create(managed::String::Create(KitTexts::kForefeetRootName).Get());
    forefeetRoot = managed::Cast<Transform>(Existing(rootObject).get_transform().Get());
    // As a child of the grounder the helper follows its movement and up axis; PlaceForefeetRoot
    // then corrects its position before each grounding.
    Existing(forefeetRoot).SetParent(own.Get(), true);

    Existing(solver).Initialize(own.Get(), hindFeet.Get());
    Existing(forelegSolver).Initialize(forefeetRoot.Get(), foreFeet.Get());
    // Written straight into the array elements because the records are values, and changing a copy
    // would leave the stored foot without its leg.
    for (int32_t i = 0; i < hindCount; ++i)
        (*feet)[i].leg = solver->legs ? (*solver->legs)[i] : nullptr;
    for (int32_t j = 0; j < foreCount; ++j)
        (*feet)[hindCount + j].leg = forelegSolver->legs ? (*forelegSolver->legs)[j] : nullptr;
    // Set only when both solvers and all foot records are ready, since the hooks are already
    // attached by then and this flag helps hold them back.
    isInitialized = true;
}

// Does two jobs in one pass: it fills the shared records from start onward and returns the bare
// transforms that a grounding solver takes. It also hooks each leg solver, so it must run once per
// leg set.
managed::Ref<TransformArray> QuadrupedGrounder::CreateFeet(IkSolverComponentArray* components, QuadrupedFootArray* footRecords,
                                                           int32_t start)
{
    if (components == nullptr || footRecords == nullptr)
        managed::RaiseNullReferenceException();
    managed::Ref<TransformArray> result = managed::NewArray<managed::Ref<Transform>>(components->GetLength());
    for (int32_t i = 0; i < components->GetLength(); ++i)
    {
        IkSolverComponent& component = Existing((*components)[i]);
        IkSolverBase& legSolver = grounder_legs::SolverOf(component);
        managed::Ref<Transform> foot = grounder_legs::FootOf(component);
        (*footRecords)[start + i] = QuadrupedFoot::Make(&legSolver, foot.Get());
        (*result)[i] = foot;
        HookSolver(&legSolver, true, true);
    }
    return result;
}

// Runs as a fixed sequence: hand over the old pose, capture rotations, ground both ends, adjust
// the pelvis, then set the targets. Later steps read positions that earlier ones have changed.
void QuadrupedGrounder::GroundBeforeSolve()
{
    if (!WeightAllowsGrounding(lastWeight))
        return;
    if (groundedThisFrame)
        return;
    // Outside play, or after a failed set-up, the legs carry no targets.
    if (!SolversAreSetUp())
        return;

    Raise(beforeGrounding);

    Transform& pelvisBone = Existing(pelvis);
    // Pelvis and head are handed over before anything is measured, so that the captures and both
    // solver updates below work from the same starting pose.
    HandOverPosition(pelvisBone, solvedPelvisPosition, animatedPelvisPosition);
    HandOverRotation(pelvisBone, solvedPelvisRotation, animatedPelvisRotation);
    const bool hasHead = IsPresent(head.Get());
    if (hasHead)
        HandOverRotation(*head, solvedHeadLocalRotation, animatedHeadLocalRotation);

    // Captured before the pelvis turns, because turning it would carry its child bones along.
    // These world rotations are the base for the foot tilt after solving.
    for (int32_t i = 0; i < feet->GetLength(); ++i)
        (*feet)[i].rotation = Existing((*feet)[i].transform).get_rotation();
    // This is the world rotation, used to steady the head against the pelvis turn;
    // animatedHeadLocalRotation serves only the hand-over.
    if (hasHead)
        animatedHeadRotation = head->get_rotation();

    // The foreleg solver reads its root during Update, so the helper must be moved first.
    PlaceForefeetRoot();
    GroundingSolver& hind = *solver;
    GroundingSolver& fore = *forelegSolver;
    hind.Update();
    fore.Update();

    pelvisBone.set_position(Plus(pelvisBone.get_position(), Times(Existing(hind.pelvis).offset, weight)));

    // The spine turned at the pelvis toward the front's ground height; the
    // forelegs can only lower the front.
    Transform& front = Existing(frontSpineBone);
    // Measured after the pelvis has been shifted, so both directions start from its new position.
    const Vector3 before = Minus(front.get_position(), pelvisBone.get_position());
    // The front goes down by a negative fore height and against the hind height. With both up axes
    // vertical, a hind height of -0.2 and a fore height of 0.1, the fore part counts as 0 and the
    // target lies 0.2 above the front bone.
    const Vector3 target =
        Minus(Plus(front.get_position(), Times(Existing(fore.root).get_up(), Mathf::Min(Existing(fore.pelvis).height, 0.0f))),
              Times(Existing(hind.root).get_up(), Existing(hind.pelvis).height));
    const Vector3 after = Minus(target, pelvisBone.get_position());
    // The turn is multiplied on the left, so it acts in world space, the space in which before and
    // after were measured.
    pelvisBone.set_rotation(Times(PartOf(Quaternion::FromToRotation(before, after), weight), pelvisBone.get_rotation()));

    for (int32_t i = 0; i < feet->GetLength(); ++i)
        ApplyFootTarget((*feet)[i], i < 2 ? hindFootReach : foreFootReach);

    // Set after the targets are out, and together with the count, so that the remaining leg
    // solvers of this frame skip grounding and their finishes are counted from zero.
    groundedThisFrame = true;
    solvedLegCount = 0;
    Raise(afterGrounding);
}

// Puts the foreleg solver's root on the plane through the grounder's origin, in the direction of
// the forefeet's centre, instead of at the height of the feet.
void QuadrupedGrounder::PlaceForefeetRoot()
{
    GroundingSolver& fore = Existing(forelegSolver);
    const int32_t count = Existing(foreLegComponents).GetLength();
    Vector3 centre = Vector3::get_zero();
    if (fore.legs)
        for (int32_t i = 0; i < fore.legs->GetLength(); ++i)
            centre = Plus(centre, Existing(Existing((*fore.legs)[i]).foot).get_position());
    centre = centre / static_cast<float>(count);
    managed::Ref<Transform> own = TransformOf(this);
    const Vector3 origin = own->get_position();
    Vector3 up = own->get_up();
    const Vector3 toCentre = Minus(centre, origin);
    Vector3 across = toCentre;
    // OrthoNormalize changes both arguments: across loses its part along up and becomes a unit
    // vector. It is then scaled by the full distance, so a centre 3 ahead and 4 below gives a root
    // 5 ahead.
    Vector3::OrthoNormalize(up, across);
    Existing(forefeetRoot).set_position(Plus(origin, Times(across, Vector3::Magnitude(toCentre))));
}

// Called after the pelvis has moved and turned, so the reach is counted from where the foot bone
// is now.
void QuadrupedGrounder::ApplyFootTarget(QuadrupedFoot foot, float reach)
{
    Transform& footBone = Existing(foot.transform);
    IkSolverBase& legSolver = Existing(foot.solver);
    const Vector3 position = footBone.get_position();
    // Limits how far the foot may be pulled: a target 0.5 away with a reach of 0.3 is moved to 0.3
    // along the same line, while one 0.2 away is used as it is.
    legSolver.set_TargetPosition(Plus(position, Vector3::ClampMagnitude(Minus(Existing(foot.leg).footTarget, position), reach)));
    legSolver.set_TargetWeight(weight);
}

// Called at the finish of each leg solver. With four feet the first three calls only count,
// because later solvers could still change bones that the final rotations and stored pose depend
// on.
void QuadrupedGrounder::RotateFeetAfterSolve()
{
    if (weight <= 0.0f || !get_enabled() || !SolversAreSetUp())
        return;
    ++solvedLegCount;
    if (solvedLegCount < feet->GetLength())
        return;
    for (int32_t i = 0; i < feet->GetLength(); ++i)
    {
        const QuadrupedFoot& foot = (*feet)[i];
        Existing(foot.transform).set_rotation(TiltedRotation(foot.leg.Get(), foot.rotation));
    }
    const bool hasHead = IsPresent(head.Get());
    // The head is pulled back toward its captured world rotation by both factors: a keep of 0.5 at
    // weight 0.5 covers a quarter of the way.
    if (hasHead)
        head->set_rotation(Quaternion::Lerp(head->get_rotation(), animatedHeadRotation, headRotationKeep * weight));
    Transform& pelvisBone = Existing(pelvis);
    // Stored last and in local space, after the head has been turned, so the next grounding is
    // handed the pose this frame really ended with.
    solvedPelvisPosition = pelvisBone.get_localPosition();
    solvedPelvisRotation = pelvisBone.get_localRotation();
    if (hasHead)
        solvedHeadLocalRotation = head->get_localRotation();
}

// Uses the solvers kept in the foot records, not the component arrays, so it reaches the solvers
// that were hooked at set-up. Their hooks and target positions stay as they are.
void QuadrupedGrounder::ReleaseFeet()
{
    if (!isInitialized || !feet)
        return;
    for (int32_t i = 0; i < feet->GetLength(); ++i)
        if ((*feet)[i].solver)
            (*feet)[i].solver->set_TargetWeight(0.0f);
}

// Tolerates a missing array or component, unlike CheckLegs and CreateFeet, because components may
// already be gone during teardown.
void QuadrupedGrounder::UnhookLegs(IkSolverComponentArray* components)
{
    if (components == nullptr)
        return;
    for (int32_t i = 0; i < components->GetLength(); ++i)
    {
        IkSolverComponent* component = (*components)[i].Get();
        if (IsPresent(component))
            UnhookSolver(component->GetSolver().Get(), true, true);
    }
}

void QuadrupedGrounder::OnDisable()
{
    LetGoOfFeet(lastWeight);
}

// The hooks of both leg sets are removed with the same flags used in CreateFeet; an unfinished
// set-up returns early.
void QuadrupedGrounder::OnDestroy()
{
    if (!isInitialized)
        return;
    UnhookLegs(hindLegComponents.Get());
    UnhookLegs(foreLegComponents.Get());
}
} // namespace Posing
