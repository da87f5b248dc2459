/*
 * Steers a look-at solver by hand in three ordered calls per frame: Tick fades and glides the
 * look, SolveSpine runs before the full-body solve and SolveHead after it. Look only sets the
 * target and the stop time. activeThisFrame ties the calls together: Tick sets it and SolveHead
 * clears it, so without a fresh Tick neither solve does anything.
 */
#include "App/Posing/Interaction/InteractionGaze.h"

#include "App/Posing/Kit/Easing.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
using VeltoEngine::Mathf;
using VeltoEngine::Time;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// The quintic smooth step, 6w^5 - 15w^4 + 10w^3, eases the look in and out.
constexpr EaseKind kLookEase = 2;
} // namespace

void InteractionGaze::Describe(managed::ClassBuilder<InteractionGaze>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionGaze", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("lookAtComponent", &InteractionGaze::lookAtComponent, kFieldPublic);
    d.Field("glideSpeed", &InteractionGaze::glideSpeed, kFieldPublic);
    d.Field("fadeSpeed", &InteractionGaze::fadeSpeed, kFieldPublic);
    // From here on the fields are run-time state and not serialized; the three above are the
    // settings.
    d.Field("lookTarget", &InteractionGaze::lookTarget, kFieldPrivate | kFieldNotSerialized);
    d.Field("stopTime", &InteractionGaze::stopTime, kFieldPrivate | kFieldNotSerialized);
    d.Field("weight", &InteractionGaze::weight, kFieldPrivate | kFieldNotSerialized);
    d.Field("activeThisFrame", &InteractionGaze::activeThisFrame, kFieldPrivate | kFieldNotSerialized);
    d.Method<&InteractionGaze::Look>("Look").Params({"target", "stopTime"});
    d.Method<&InteractionGaze::Tick>("Tick");
    d.Method<&InteractionGaze::SolveSpine>("SolveSpine");
    d.Method<&InteractionGaze::SolveHead>("SolveHead");
}
MANAGED_CLASS_DEFINE(InteractionGaze)

LookAtSolver* InteractionGaze::Solver() const
{
    return IsPresent(lookAtComponent.Get()) ? lookAtComponent->solver.Get() : nullptr;
}

void InteractionGaze::Look(Transform* target, float newStopTime)
{
    LookAtSolver* solver = Solver();
    if (solver == nullptr)
        return;
    const managed::Ref<Transform> root = solver->get_RootOwner();
    // Only a fully faded look is moved to a point 3 units ahead of the root. One that is still
    // visible keeps its position, so switching targets glides instead of jumping.
    if (solver->targetWeight <= 0.0f && IsPresent(root.Get()))
        solver->targetPosition = root->get_position() + root->get_forward() * 3.0f;
    lookTarget = target;
    stopTime = newStopTime;
}

void InteractionGaze::Tick()
{
    LookAtSolver* solver = Solver();
    if (solver == nullptr)
        return;
    // Checked every frame, so a component that gets enabled again does not solve on its own beside
    // the two manual passes.
    if (lookAtComponent->get_enabled())
        lookAtComponent->Disable();
    if (!IsPresent(lookTarget.Get()))
        return;
    const float deltaTime = Time::get_deltaTime();
    const float change = Time::get_time() < stopTime ? fadeSpeed : -fadeSpeed;
    // The weight moves linearly, by 0.02 in a 0.02 s frame at speed 1, and only the solver
    // receives the eased value. Keeping the linear one lets a fade reverse midway without a jump.
    weight = Mathf::Clamp01(weight + change * deltaTime);
    solver->set_TargetWeight(Easing::Evaluate(kLookEase, weight));
    // Covers a share of the remaining distance: speed 5 and a 0.02 s frame give a tenth. The clamp
    // makes frames of 0.2 s or longer land on the target instead of passing it.
    solver->targetPosition = Vector3::Lerp(solver->targetPosition, lookTarget->get_position(), Mathf::Clamp01(glideSpeed * deltaTime));
    // Later Ticks return early until Look is called again. The flag is still set this time, so the
    // solver also runs once at zero weight.
    if (weight <= 0.0f)
        lookTarget = nullptr;
    activeThisFrame = true;
}

void InteractionGaze::SolveSpine()
{
    LookAtSolver* solver = Solver();
    if (solver == nullptr || !activeThisFrame)
        return;
    // The weights are put back after the pass because SolveHead needs them in the same frame and
    // they are the solver's own settings.
    const float head = solver->headWeight;
    const float eyes = solver->eyesWeight;
    solver->headWeight = 0.0f;
    solver->eyesWeight = 0.0f;
    solver->Update();
    solver->headWeight = head;
    solver->eyesWeight = eyes;
}

void InteractionGaze::SolveHead()
{
    LookAtSolver* solver = Solver();
    if (solver == nullptr || !activeThisFrame)
        return;
    const float body = solver->bodyWeight;
    solver->bodyWeight = 0.0f;
    solver->Update();
    solver->bodyWeight = body;
    // Ends the frame's look, so a further solve before the next Tick leaves the bones alone.
    activeThisFrame = false;
}
} // namespace Posing
