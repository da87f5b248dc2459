/*
 * Holds what the grounders have in common: the weight, the grounding solver, the events around a
 * grounding pass and the attachment to an IK solver's update. A subclass calls HookSolver during
 * its set-up, after which the IK solver's own update drives GroundBeforeSolve and, where asked
 * for, RotateFeetAfterSolve. The spine bend is summed from the legs' distances to their foot
 * targets, scaled by the weight and smoothed over time. The hand-over helpers tell a freshly
 * animated bone from one still holding the last solved pose, so that corrections do not pile up.
 */
#include "App/Posing/Grounding/GrounderBase.h"

#include "App/Posing/Grounding/GrounderMath.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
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

void GrounderBase::Describe(managed::ClassBuilder<GrounderBase>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "GrounderBase", kAppAssembly).Flags(kTypeAbstract);
    d.Field("weight", &GrounderBase::weight, kFieldPublic);
    d.Field("solver", &GrounderBase::solver, kFieldPublic);
    d.Field("beforeGrounding", &GrounderBase::beforeGrounding, kFieldPublic | kFieldNotSerialized);
    d.Field("afterGrounding", &GrounderBase::afterGrounding, kFieldPublic | kFieldNotSerialized);
    d.Field("isInitialized", &GrounderBase::isInitialized, kFieldFamily | kFieldNotSerialized);
    // These three are abstract and every concrete grounder supplies them; RotateFeetAfterSolve and
    // ReleaseFeet are not, so a grounder that works only before the solve can leave them alone.
    d.Method<&GrounderBase::CanInitialize>("CanInitialize", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&GrounderBase::Initialize>("Initialize", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&GrounderBase::GroundBeforeSolve>("GroundBeforeSolve", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&GrounderBase::RotateFeetAfterSolve>("RotateFeetAfterSolve", kMethodPublic | kMethodVirtual);
    d.Method<&GrounderBase::ReleaseFeet>("ReleaseFeet", kMethodPublic | kMethodVirtual);
    d.Method<&GrounderBase::ComputeSpineBendTarget>("ComputeSpineBendTarget", kMethodFamily);
    d.Method<&GrounderBase::LegBendContribution>("LegBendContribution", kMethodFamily).Params({"leg"});
    d.Method<&GrounderBase::LegHorizontalDirection>("LegHorizontalDirection", kMethodFamily).Params({"leg"});
    d.Method<&GrounderBase::Warn>("Warn", kMethodFamily).Params({"text"});
    d.Method<&GrounderBase::OpenUserManual>("OpenUserManual", kMethodFamily).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&GrounderBase::OpenScriptReference>("OpenScriptReference", kMethodFamily)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(GrounderBase)

GrounderBase::GrounderBase() : solver(managed::New<GroundingSolver>()) {}

Vector3 GrounderBase::ComputeSpineBendTarget()
{
    GroundingSolver& grounding = *solver;
    if (!grounding.legs)
        managed::RaiseNullReferenceException();
    Vector3 sum = Vector3::get_zero();
    for (int32_t i = 0; i < grounding.legs->GetLength(); ++i)
        sum = Plus(sum, LegBendContribution((*grounding.legs)[i].Get()));
    return sum;
}

// A leg pulls the bend toward its foot, in proportion to how far the foot is from its target; a
// foot already there adds nothing.
Vector3 GrounderBase::LegBendContribution(GroundingLeg* leg)
{
    if (leg == nullptr)
        managed::RaiseNullReferenceException();
    const Vector3 toFoot = LegHorizontalDirection(leg);
    Transform& root = Existing(solver->root);
    // Maps the dot product from -1..1 to 0..1: a foot straight ahead counts in full, one to the
    // side by half, one straight behind not at all.
    const float front = (Vector3::Dot(root.get_forward(), Vector3::Normalize(toFoot)) + 1.0f) * 0.5f;
    const float reach = Vector3::Magnitude(Minus(leg->footTarget, Existing(leg->foot).get_position()));
    // A foot 0.2 straight ahead and 0.1 from its target adds 0.2 * 0.1 * 1 = 0.02 forward.
    return Times(toFoot, reach * front);
}

Vector3 GrounderBase::LegHorizontalDirection(GroundingLeg* leg)
{
    if (leg == nullptr)
        managed::RaiseNullReferenceException();
    Transform& root = Existing(solver->root);
    Vector3 toFoot = Minus(Existing(leg->foot).get_position(), root.get_position());
    Vector3 up = root.get_up();
    // Dropping y gives the horizontal part only while up is the world's up; for a tilted root that
    // is followed, the direction is made perpendicular to the root's own up instead.
    if (solver->followRootUp && up != Vector3::get_up())
    {
        Vector3::OrthoNormalize(up, toFoot);
        return toFoot;
    }
    return Vector3(toFoot.x, 0.0f, toFoot.z);
}

void GrounderBase::Warn(managed::String* text)
{
    IkLog::Warn(text, TransformOf(this).Get(), false);
}

void GrounderBase::WarnText(const char* text)
{
    // Tested before the string is created, so nothing is allocated once a warning has been shown.
    if (!IkLog::get_warningShown())
        Warn(managed::String::Create(text).Get());
}

Quaternion GrounderBase::TiltedRotation(GroundingLeg* leg, Quaternion animated)
{
    if (leg == nullptr)
        managed::RaiseNullReferenceException();
    // Keep the order of the factors: quaternion products do not commute, and the tilt goes on top
    // of the animated rotation.
    return Times(PartOf(leg->footTilt, weight), animated);
}

Vector3 GrounderBase::SmoothSpineBend(Vector3 current, float amount, float& speed)
{
    // Written back to the caller's field. A negative speed becomes zero, which holds the bend
    // where it is.
    speed = VeltoEngine::Mathf::Max(speed, 0.0f);
    const Vector3 target = Times(ComputeSpineBendTarget(), weight * amount);
    // The step depends on frame time: at 0.02 seconds and speed 3 the bend covers 6 percent of the
    // remaining way. The weight is part of the target, so the bend eases out as the weight falls.
    return Vector3::Lerp(current, target, VeltoEngine::Time::get_deltaTime() * speed);
}

// Gives the leg itself, not a copy, and raises a null reference when the legs or the entry are
// missing, which is the case until the solver has been set up.
GroundingLeg& GrounderBase::Leg(int32_t index)
{
    GroundingSolver& grounding = *solver;
    if (!grounding.legs)
        managed::RaiseNullReferenceException();
    managed::Ref<GroundingLeg> leg = (*grounding.legs)[index];
    if (!leg)
        managed::RaiseNullReferenceException();
    return *leg;
}

// Lets one extra pass through when the weight drops to zero. For weights 0.5, 0, 0 on successive
// calls it returns true, then true after releasing the feet, then false.
bool GrounderBase::WeightAllowsGrounding(float& lastWeight)
{
    if (!get_enabled())
        return false;
    if (weight <= 0.0f)
    {
        if (lastWeight <= 0.0f)
            return false;
        ReleaseFeet();
    }
    lastWeight = weight;
    return true;
}

void GrounderBase::LetGoOfFeet(float& lastWeight)
{
    ReleaseFeet();
    // After this, WeightAllowsGrounding refuses at weight zero without releasing the feet a second
    // time.
    lastWeight = 0.0f;
}

bool GrounderBase::SolverIsSetUp()
{
    return solver && solver->isInitialized;
}

void GrounderBase::HookSolver(IkSolverBase* ikSolver, bool before, bool after)
{
    if (ikSolver == nullptr)
        managed::RaiseNullReferenceException();
    // Combine keeps the handlers already on the solver. The handlers name the base methods, which
    // are virtual, so the subclass's override is what runs.
    if (before)
        ikSolver->beforeUpdate = SolverUpdateHandler::Combine(ikSolver->beforeUpdate.Get(),
                                                              SolverUpdateHandler::Create(this, &GrounderBase::GroundBeforeSolve).Get());
    if (after)
        ikSolver->afterUpdate = SolverUpdateHandler::Combine(ikSolver->afterUpdate.Get(),
                                                             SolverUpdateHandler::Create(this, &GrounderBase::RotateFeetAfterSolve).Get());
}

// Takes off what HookSolver added, given the same flags. The handler passed to Remove is newly
// made, so the match rests on the same target and method, not on the same handler object.
void GrounderBase::UnhookSolver(IkSolverBase* ikSolver, bool before, bool after)
{
    if (ikSolver == nullptr)
        return;
    if (before)
        ikSolver->beforeUpdate = SolverUpdateHandler::Remove(ikSolver->beforeUpdate.Get(),
                                                             SolverUpdateHandler::Create(this, &GrounderBase::GroundBeforeSolve).Get());
    if (after)
        ikSolver->afterUpdate = SolverUpdateHandler::Remove(ikSolver->afterUpdate.Get(),
                                                            SolverUpdateHandler::Create(this, &GrounderBase::RotateFeetAfterSolve).Get());
}

// Run before a correction is added. If the bone was animated to height 1.0 and solved to 0.9,
// finding 0.9 again means no animation wrote it, and it goes back to 1.0; any other value is taken
// as the new animated position.
void GrounderBase::HandOverPosition(Transform& bone, Vector3 solved, Vector3& animated)
{
    const Vector3 current = bone.get_localPosition();
    if (current != solved)
        animated = current;
    else
        bone.set_localPosition(animated);
}

// Same test as HandOverPosition, on the local rotation: a changed value is stored as animated, an
// unchanged one is replaced by the stored one.
void GrounderBase::HandOverRotation(Transform& bone, Quaternion solved, Quaternion& animated)
{
    const Quaternion current = bone.get_localRotation();
    if (current != solved)
        animated = current;
    else
        bone.set_localRotation(animated);
}

void GrounderBase::Raise(managed::Ref<GrounderEventHandler> handler)
{
    // Held by value: a target may replace the field while it runs.
    if (handler)
        handler->Invoke();
}

void GrounderBase::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kGrounderManualUrl).Get());
}

void GrounderBase::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kGrounderReferenceUrl).Get());
}
} // namespace Posing
