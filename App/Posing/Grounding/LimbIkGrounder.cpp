/*
 * Grounds a character whose legs each have their own IK solver component. Update clamps the
 * weight, clears the per-frame flag, sets up once when the components allow it and then tilts the
 * character root. Initialize hooks each leg solver, after which the solvers drive the work: the
 * first GroundBeforeSolve of a frame runs the grounding solver, hands out foot targets and moves
 * the pelvis. RotateFeetAfterSolve counts the finished legs and turns the feet once the count
 * reaches the number of feet. The arrays feet, animatedFootRotations and legComponents share one
 * index per leg.
 */
#include "App/Posing/Grounding/LimbIkGrounder.h"

#include "App/Posing/Components/FabrikRootComponent.h"
#include "App/Posing/Components/LookAtIkComponent.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/Grounding/GrounderMath.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
using namespace grounder_math;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace grounder_legs
{
// A missing component is refused silently, while an unsuitable kind may also log a reason.
// CanInitialize stops at the first refusal, so one bad entry keeps the whole grounder from being
// set up.
bool CanServeAsLeg(GrounderBase& grounder, IkSolverComponent* component)
{
    if (!IsPresent(component))
        return false;
    const char* refusal = nullptr;
    if (managed::IsInstanceOf<FullBodyBipedIkComponent>(component))
        refusal = KitTexts::kGrounderLegIsFullBody;
    else if (managed::IsInstanceOf<FabrikRootComponent>(component))
        refusal = KitTexts::kGrounderLegIsFabrikRoot;
    else if (managed::IsInstanceOf<LookAtIkComponent>(component))
        refusal = KitTexts::kGrounderLegIsLookAt;
    if (refusal == nullptr)
        return true;
    // Update retries the set-up every frame while it fails, so the shared flag keeps the log from
    // filling. The refusal itself does not depend on whether a warning was printed.
    if (!IkLog::get_warningShown())
        IkLog::Warn(managed::String::Create(refusal).Get(), TransformOf(&grounder).Get(), false);
    return false;
}

IkSolverBase& SolverOf(IkSolverComponent& component)
{
    return Existing(component.GetSolver());
}

// The points must run from the root of the limb to its end, because the last one is taken: with
// three points the foot is the transform at index 2.
managed::Ref<Transform> FootOf(IkSolverComponent& component)
{
    managed::Ref<PointBaseArray> points = SolverOf(component).CollectPoints();
    if (!points)
        managed::RaiseNullReferenceException();
    // A solver without points has no foot: the index failure, as for any
    // empty array.
    return Existing((*points)[points->GetLength() - 1]).transform;
}
} // namespace grounder_legs

// The entries flagged as not serialized are working state: Initialize and the hooks rebuild them
// at run time, so they are not settings to be stored.
void LimbIkGrounder::Describe(managed::ClassBuilder<LimbIkGrounder>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LimbIkGrounder", kAppAssembly).Flags(kTypeSealed).Attribute<VeltoEngine::AddComponentMenu>("Grounder IK");
    d.Field("legComponents", &LimbIkGrounder::legComponents, kFieldPublic);
    d.Field("pelvis", &LimbIkGrounder::pelvis, kFieldPublic);
    d.Field("characterRoot", &LimbIkGrounder::characterRoot, kFieldPublic);
    d.Field("rootTiltWeight", &LimbIkGrounder::rootTiltWeight, kFieldPublic);
    d.Field("rootTiltSpeed", &LimbIkGrounder::rootTiltSpeed, kFieldPublic);
    d.Field("rootTiltLimit", &LimbIkGrounder::rootTiltLimit, kFieldPublic);
    d.Field("feet", &LimbIkGrounder::feet, kFieldPrivate | kFieldNotSerialized);
    d.Field("animatedFootRotations", &LimbIkGrounder::animatedFootRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("animatedPelvisPosition", &LimbIkGrounder::animatedPelvisPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("solvedPelvisPosition", &LimbIkGrounder::solvedPelvisPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("solvedLegCount", &LimbIkGrounder::solvedLegCount, kFieldPrivate | kFieldNotSerialized);
    d.Field("groundedThisFrame", &LimbIkGrounder::groundedThisFrame, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastWeight", &LimbIkGrounder::lastWeight, kFieldPrivate | kFieldNotSerialized);
    d.Method<&LimbIkGrounder::CanInitialize>("CanInitialize", kMethodPublic | kMethodVirtual);
    d.Method<&LimbIkGrounder::Initialize>("Initialize", kMethodPublic | kMethodVirtual);
    d.Method<&LimbIkGrounder::GroundBeforeSolve>("GroundBeforeSolve", kMethodPublic | kMethodVirtual);
    d.Method<&LimbIkGrounder::RotateFeetAfterSolve>("RotateFeetAfterSolve", kMethodPublic | kMethodVirtual);
    d.Method<&LimbIkGrounder::ReleaseFeet>("ReleaseFeet", kMethodPublic | kMethodVirtual);
    d.Method<&LimbIkGrounder::ApplyLegTarget>("ApplyLegTarget").Params({"i"});
    d.Method<&LimbIkGrounder::Update>("Update", kMethodPrivate);
    d.Method<&LimbIkGrounder::OnDisable>("OnDisable", kMethodPrivate);
    d.Method<&LimbIkGrounder::OnDestroy>("OnDestroy", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(LimbIkGrounder)

LimbIkGrounder::LimbIkGrounder()
    : feet(managed::NewArray<managed::Ref<Transform>>(0)), animatedFootRotations(managed::NewArray<Quaternion>(0))
{
}

void LimbIkGrounder::Update()
{
    weight = IkSolverBase::ClampWeight(weight);
    if (weight <= 0.0f)
        return;
    // Cleared once per frame so that the next leg solver to start will ground again. It must come
    // before the set-up check, which can leave the method early.
    groundedThisFrame = false;
    if (!isInitialized)
    {
        if (CanInitialize())
            Initialize();
        // The frame that sets up does not tilt the root, since no grounding has yet run to give a
        // plane of the feet.
        return;
    }
    rootTiltWeight = IkSolverBase::ClampWeight(rootTiltWeight);
    // A negative speed becomes zero, and zero switches the tilt off in the test below.
    rootTiltSpeed = VeltoEngine::Mathf::Max(rootTiltSpeed, 0.0f);
    if (IsPresent(characterRoot.Get()) && rootTiltSpeed > 0.0f && rootTiltWeight > 0.0f)
        TiltRoot();
}

// Builds two versions of the root's rotation, one that brings the grounder's up axis to world up
// and one that brings it to the plane's normal, then eases the root toward the second within a
// limit.
void LimbIkGrounder::TiltRoot()
{
    Vector3 normal = Existing(solver).LegsPlaneNormal();
    // A partial weight leans the normal back toward world up: at 0.5 a slope of 30 degrees counts
    // as 15.
    if (rootTiltWeight < 1.0f)
        normal = Vector3::Slerp(Vector3::get_up(), normal, rootTiltWeight);
    Transform& root = *characterRoot;
    const Vector3 ownUp = TransformOf(this)->get_up();
    const Quaternion rotation = root.get_rotation();
    const Quaternion upright = Times(Quaternion::FromToRotation(ownUp, Vector3::get_up()), rotation);
    const Quaternion tilted = Times(Quaternion::FromToRotation(ownUp, normal), rotation);
    // The limit is measured from upright, not from the current pose: with a limit of 45, a 60
    // degree slope yields a goal 45 degrees from upright. The root then covers only a share of the
    // way, 0.1 for a 0.02 second frame at speed 5.
    root.set_rotation(Quaternion::Lerp(rotation, Quaternion::RotateTowards(upright, tilted, rootTiltLimit),
                                       VeltoEngine::Time::get_deltaTime() * rootTiltSpeed));
}

bool LimbIkGrounder::CanInitialize()
{
    if (!IsPresent(pelvis.Get()) || !legComponents || legComponents->GetLength() == 0)
        return false;
    for (int32_t i = 0; i < legComponents->GetLength(); ++i)
        if (!grounder_legs::CanServeAsLeg(*this, (*legComponents)[i].Get()))
            return false;
    return true;
}

// Relies on CanInitialize having accepted the legs and pelvis; a missing entry raises here. The
// flag is set last, so the hooks find no finished set-up while the arrays are still being filled.
void LimbIkGrounder::Initialize()
{
    const int32_t count = Existing(legComponents).GetLength();
    feet = managed::NewArray<managed::Ref<Transform>>(count);
    animatedFootRotations = managed::NewArray<Quaternion>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        IkSolverComponent& component = Existing((*legComponents)[i]);
        (*animatedFootRotations)[i] = Quaternion::get_identity();
        (*feet)[i] = grounder_legs::FootOf(component);
        HookSolver(&grounder_legs::SolverOf(component), true, true);
    }
    animatedPelvisPosition = Existing(pelvis).get_localPosition();
    // The feet must be collected first, because the grounding solver builds its legs from this
    // array and Leg(i) is later matched to feet[i].
    Existing(solver).Initialize(TransformOf(this).Get(), feet.Get());
    isInitialized = true;
}

void LimbIkGrounder::GroundBeforeSolve()
{
    if (!WeightAllowsGrounding(lastWeight))
        return;
    // All leg solvers call this hook, but the pelvis offset is added to the current position, so a
    // second pass in one frame would shift the pelvis twice.
    if (groundedThisFrame)
        return;
    // Outside play, or after a failed set-up, the legs carry no targets.
    if (!SolverIsSetUp())
        return;

    Raise(beforeGrounding);
    Transform& pelvisBone = Existing(pelvis);
    // Done before the grounding update so that the solver measures the feet with the pelvis
    // already handed over.
    HandOverPosition(pelvisBone, solvedPelvisPosition, animatedPelvisPosition);
    GroundingSolver& grounding = *solver;
    grounding.Update();
    for (int32_t i = 0; i < feet->GetLength(); ++i)
        ApplyLegTarget(i);
    // The offset is scaled by the weight: an offset of -0.2 at weight 0.5 lowers the pelvis by
    // 0.1.
    pelvisBone.set_position(Plus(pelvisBone.get_position(), Times(Existing(grounding.pelvis).offset, weight)));
    groundedThisFrame = true;
    // Restarts the count that RotateFeetAfterSolve uses to recognise the last leg of this frame.
    solvedLegCount = 0;
    Raise(afterGrounding);
}

// Stores the foot's rotation before the leg solver changes it; RotateFeetAfterSolve later applies
// the ground tilt to this stored value, not to the solved one.
void LimbIkGrounder::ApplyLegTarget(int32_t index)
{
    (*animatedFootRotations)[index] = Existing((*feet)[index]).get_rotation();
    IkSolverBase& legSolver = grounder_legs::SolverOf(Existing((*legComponents)[index]));
    legSolver.set_TargetPosition(Leg(index).footTarget);
    legSolver.set_TargetWeight(weight);
}

void LimbIkGrounder::RotateFeetAfterSolve()
{
    if (weight <= 0.0f || !get_enabled() || !SolverIsSetUp())
        return;
    ++solvedLegCount;
    // Feet wait for the last leg: with three legs the first two finishes return here and the third
    // turns all the feet.
    if (solvedLegCount < feet->GetLength())
        return;
    for (int32_t i = 0; i < feet->GetLength(); ++i)
        Existing((*feet)[i]).set_rotation(TiltedRotation(&Leg(i), (*animatedFootRotations)[i]));
    // Kept in local space, like animatedPelvisPosition, because the two are handed over together
    // at the next grounding.
    solvedPelvisPosition = Existing(pelvis).get_localPosition();
}

// Only the target weight is dropped; the hooks stay in place, so grounding can resume without a
// new set-up. Missing components or solvers are skipped, not raised.
void LimbIkGrounder::ReleaseFeet()
{
    if (!isInitialized || !legComponents)
        return;
    for (int32_t i = 0; i < legComponents->GetLength(); ++i)
    {
        IkSolverComponent* component = (*legComponents)[i].Get();
        if (IsPresent(component) && component->GetSolver())
            component->GetSolver()->set_TargetWeight(0.0f);
    }
}

void LimbIkGrounder::OnDisable()
{
    LetGoOfFeet(lastWeight);
}

// Undoes the hooks made in Initialize, with the same two flags. Without a finished set-up it does
// nothing.
void LimbIkGrounder::OnDestroy()
{
    if (!isInitialized || !legComponents)
        return;
    for (int32_t i = 0; i < legComponents->GetLength(); ++i)
    {
        IkSolverComponent* component = (*legComponents)[i].Get();
        if (IsPresent(component))
            UnhookSolver(component->GetSolver().Get(), true, true);
    }
}
} // namespace Posing
