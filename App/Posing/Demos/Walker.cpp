/*
 * Walks a figure over the ground: the feet's IK targets carry the body, and the body's position
 * and ray settings decide where the feet step next. WalkerBody tilts and lifts itself from its
 * legs' foot positions, while each WalkerLeg casts rays from the body's frame and runs a coroutine
 * that carries its foot target to the ground found. WalkerController moves and turns its own
 * transform from the input axes, and WalkerThrusterEffect turns the same input into emission and
 * alpha. A leg's StartEntry must run before its foot position is read, because it fetches the IK
 * component that holds the target.
 */
#include "App/Posing/Demos/Walker.h"

#include <cmath>

#include "App/Posing/Components/IkSolverComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Random.h"
#include "ScriptingApi/ParticleSystem/ParticleSystem.h"

namespace Posing
{
using VeltoEngine::Mathf;
using VeltoEngine::Physics;
using VeltoEngine::Quaternion;
using VeltoEngine::RaycastHit;
using VeltoEngine::Time;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
constexpr float kFullTurn = 6.2831855f;

Vector3 WalkerAdd(Vector3 a, Vector3 b)
{
    return a + b;
}
Vector3 WalkerSub(Vector3 a, Vector3 b)
{
    return a - b;
}
Vector3 WalkerScale(Vector3 a, float d)
{
    return a * d;
}
// The walker's particle questions answered by the particle system module.
class ModuleWalkerParticles final : public WalkerParticles
{
public:
    managed::Ref<VeltoEngine::Component> FindParticleSystem(VeltoEngine::Component* where) override
    {
        // The module's image is looked up before its ParticleSystem class is used, so while the
        // module is not loaded the search simply ends with null.
        if (where == nullptr || managed::FindImage(VeltoEngine::kParticleSystemModuleAssembly) == nullptr)
            return nullptr;
        return where->GetComponent<VeltoEngine::ParticleSystem>();
    }
    void Emit(VeltoEngine::Component* system, int32_t count) override
    {
        // The interface deals in plain components, so each call casts back to ParticleSystem and
        // skips a component of another type.
        if (managed::Ref<VeltoEngine::ParticleSystem> found = managed::As<VeltoEngine::ParticleSystem>(system))
            found->Emit(count);
    }
    void SetEmissionRate(VeltoEngine::Component* system, float rate) override
    {
        if (managed::Ref<VeltoEngine::ParticleSystem> found = managed::As<VeltoEngine::ParticleSystem>(system))
            found->set_emissionRate(rate);
    }
    VeltoEngine::Color GetStartColor(VeltoEngine::Component* system) override
    {
        managed::Ref<VeltoEngine::ParticleSystem> found = managed::As<VeltoEngine::ParticleSystem>(system);
        // A component that is no particle system reads as the base's opaque white, so callers can
        // change one channel and write the colour back without a check.
        return found ? found->get_startColor() : WalkerParticles::GetStartColor(system);
    }
    void SetStartColor(VeltoEngine::Component* system, VeltoEngine::Color color) override
    {
        if (managed::Ref<VeltoEngine::ParticleSystem> found = managed::As<VeltoEngine::ParticleSystem>(system))
            found->set_startColor(color);
    }
};

// Holds no fields, so this one object can serve the legs and the thrusters alike.
ModuleWalkerParticles s_ModuleWalkerParticles;
} // namespace

void WalkerBody::Describe(managed::ClassBuilder<WalkerBody>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "WalkerBody", kAppAssembly).Flags(kTypeSealed);
    d.Field("groundLayers", &WalkerBody::groundLayers, kFieldPublic);
    d.Field("bobPart", &WalkerBody::bobPart, kFieldPublic);
    d.Field("legs", &WalkerBody::legs, kFieldPublic);
    d.Field("legTiltWeight", &WalkerBody::legTiltWeight, kFieldPublic);
    d.Field("heightSpeed", &WalkerBody::heightSpeed, kFieldPublic);
    d.Field("tiltSpeed", &WalkerBody::tiltSpeed, kFieldPublic);
    d.Field("bobSpeed", &WalkerBody::bobSpeed, kFieldPublic);
    d.Field("bobAmplitude", &WalkerBody::bobAmplitude, kFieldPublic);
    d.Field("bodyHeight", &WalkerBody::bodyHeight, kFieldPublic);
    d.Field("groundClearance", &WalkerBody::groundClearance, kFieldPublic);
    d.Field("raycastHeight", &WalkerBody::raycastHeight, kFieldPublic);
    d.Field("raycastDepth", &WalkerBody::raycastDepth, kFieldPublic);
    // The phase and the last ground hit are run-time state that FrameEntry rewrites, so they are
    // registered but kept out of the saved settings.
    d.Field("bobPhase", &WalkerBody::bobPhase, kFieldPrivate | kFieldNotSerialized);
    d.Field("groundHit", &WalkerBody::groundHit, kFieldPrivate | kFieldNotSerialized);
    d.Method<&WalkerBody::FrameEntry>("FrameEntry");
    d.Method<&WalkerBody::GetLegsUp>("GetLegsUp");
    d.Method<&WalkerBody::GetLegsCentroid>("GetLegsCentroid");
    d.Method<&WalkerBody::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(WalkerBody)

WalkerLegArray& WalkerBody::Legs()
{
    // Raises for a missing array or a missing leg, so callers can index and dereference what this
    // returns without checks of their own. An empty array passes, and callers have to cope with a
    // length of zero.
    if (!legs)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < legs->GetLength(); ++i)
        if (!IsPresent((*legs)[i].Get()))
            managed::RaiseNullReferenceException();
    return *legs;
}

Vector3 WalkerBody::GetLegsCentroid()
{
    WalkerLegArray& all = Legs();
    // Without legs there are no feet to stand on: the body keeps its height.
    if (all.GetLength() == 0)
    {
        // This is the exact inverse of the offset FrameEntry adds: it puts bodyHeight back along
        // the same up, gets the body's own position and so a height error of zero. Returning early
        // also avoids dividing by a count of zero below.
        Transform& own = *TransformOf(this);
        return WalkerSub(own.get_position(), WalkerScale(own.get_up(), bodyHeight));
    }
    Vector3 sum(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < all.GetLength(); ++i)
        sum = WalkerAdd(sum, all[i]->get_FootPosition());
    return WalkerScale(sum, 1.0f / static_cast<float>(all.GetLength()));
}

// Starts from the body's own up and turns it once per leg, by the angle at which that foot lies
// above or below the level expected of it. The turns are applied one after another, so their order
// in the array has a slight effect.
Vector3 WalkerBody::GetLegsUp()
{
    Transform& own = *TransformOf(this);
    const Vector3 up = own.get_up();
    Vector3 n = up;
    if (legTiltWeight <= 0.0f)
        return n;
    WalkerLegArray& all = Legs();
    // The share of each foot's turn that is applied: a weight of 1 gives the full turn per leg,
    // and a weight near 0 gives about one part in the number of legs. Four legs at weight 0.5 give
    // 1 / Lerp(4, 1, 0.5) = 1 / 2.5 = 0.4.
    const float w = 1.0f / Mathf::Lerp(static_cast<float>(all.GetLength()), 1.0f, legTiltWeight);
    // The point bodyHeight below the body, where the feet's plane should be. Feet level with it
    // cause no tilt.
    const Vector3 hip = WalkerSub(own.get_position(), WalkerScale(up, bodyHeight));
    for (int32_t i = 0; i < all.GetLength(); ++i)
    {
        const Vector3 v = WalkerSub(all[i]->get_FootPosition(), hip);
        Vector3 normal = up;
        Vector3 t = v;
        // Leaves t as the level direction toward the foot, at a right angle to up. Both arguments
        // are changed in place, hence the copies of up and v.
        Vector3::OrthoNormalize(normal, t);
        // The turn from the level direction to the real one. A foot 1 out and 1 below the expected
        // level gives 45 degrees, of which a share of 0.4 applies about 18.
        const Quaternion r = Quaternion::Lerp(Quaternion::get_identity(), Quaternion::FromToRotation(t, v), w);
        n = r * n;
    }
    return n;
}

// Works in a fixed order: tilt, then height, then the ground check, then the bobbing part. Each
// stage reads the transform as the one before left it.
void WalkerBody::FrameEntry()
{
    Transform& own = *TransformOf(this);
    const float dt = Time::get_deltaTime();

    const Vector3 legsUp = GetLegsUp();
    const Quaternion rotation = own.get_rotation();
    // The turn from the present up to the wanted up is put in front of the current rotation, so
    // the heading is kept as far as the tilt allows. Slerp covers only dt * tiltSpeed of the way
    // in a frame.
    own.set_rotation(Quaternion::Slerp(rotation, Quaternion::FromToRotation(own.get_up(), legsUp) * rotation, dt * tiltSpeed));

    // Read again after the tilt, so that height is measured along the new up.
    const Vector3 up = own.get_up();
    const Vector3 standing = WalkerAdd(GetLegsCentroid(), WalkerScale(up, bodyHeight));
    // Only the part of the error along up is used. Without the projection the body would also be
    // dragged sideways toward the middle of its feet.
    const Vector3 heightError = Vector3::Project(WalkerSub(standing, own.get_position()), up);
    own.set_position(WalkerAdd(own.get_position(), WalkerScale(heightError, dt * heightSpeed)));

    const Vector3 position = own.get_position();
    RaycastHit hit;
    // The ray starts raycastHeight above the body, so ground that has risen above the body is
    // still found, and it reaches raycastDepth below it. With 10 and 5 it is 15 long.
    if (Physics::RaycastWithMask(WalkerAdd(position, WalkerScale(up, raycastHeight)), -up, hit, raycastHeight + raycastDepth, groundLayers))
    {
        // Turns the ray's length into the clearance left over the 2 units. With raycastHeight 10,
        // a hit at 11 means the ground is 1 below the body and gives 11 - 12 = -1, so the body is
        // eased up by 1. The stored hit carries this changed distance, not the ray's own.
        hit.set_distance(hit.get_distance() - (raycastHeight + 2.0f));
        groundHit = hit;
        if (hit.get_distance() < 0.0f)
            own.set_position(Vector3::Lerp(position, WalkerSub(position, WalkerScale(up, hit.get_distance())), dt * heightSpeed));
    }
    else
    {
        // Stored on a miss too, so the field does not go on showing the ground of an earlier
        // frame.
        groundHit = hit;
    }

    bobPhase += dt * bobSpeed;
    // Keeps the phase small, since sin loses precision as a float grows. Subtracting the turn,
    // rather than resetting to zero, keeps the bob free of a jump.
    if (bobPhase >= kFullTurn)
        bobPhase -= kFullTurn;
    if (!IsPresent(bobPart.Get()))
        managed::RaiseNullReferenceException();
    // The position is read afresh here because the ground check may have moved the body after the
    // local copy was taken.
    TransformOf(bobPart.Get())->set_position(WalkerAdd(own.get_position(), WalkerScale(own.get_up(), std::sin(bobPhase) * bobAmplitude)));
}

void WalkerLeg::Describe(managed::ClassBuilder<WalkerLeg>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "WalkerLeg", kAppAssembly).Flags(kTypeSealed);
    d.Field("body", &WalkerLeg::body, kFieldPublic);
    d.Field("partnerLeg", &WalkerLeg::partnerLeg, kFieldPublic);
    d.Field("rayOffset", &WalkerLeg::rayOffset, kFieldPublic);
    d.Field("minStepInterval", &WalkerLeg::minStepInterval, kFieldPublic);
    d.Field("stepDistance", &WalkerLeg::stepDistance, kFieldPublic);
    d.Field("stepSpeed", &WalkerLeg::stepSpeed, kFieldPublic);
    d.Field("footHeight", &WalkerLeg::footHeight, kFieldPublic);
    d.Field("predictionFactor", &WalkerLeg::predictionFactor, kFieldPublic);
    d.Field("rayTilt", &WalkerLeg::rayTilt, kFieldPublic);
    d.Field("liftCurve", &WalkerLeg::liftCurve, kFieldPublic);
    d.Field("landingEffect", &WalkerLeg::landingEffect, kFieldPublic);
    // From here on the fields are run-time state, set up in StartEntry or while stepping, and are
    // not saved with the settings above.
    d.Field("legIk", &WalkerLeg::legIk, kFieldPrivate | kFieldNotSerialized);
    d.Field("stepProgress", &WalkerLeg::stepProgress, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastStepTime", &WalkerLeg::lastStepTime, kFieldPrivate | kFieldNotSerialized);
    d.Field("restOffset", &WalkerLeg::restOffset, kFieldPrivate | kFieldNotSerialized);
    d.Field("groundHit", &WalkerLeg::groundHit, kFieldPrivate | kFieldNotSerialized);
    d.Field("stepRoutine", &WalkerLeg::stepRoutine, kFieldPrivate | kFieldNotSerialized);
    d.Property<&WalkerLeg::get_FootPosition, &WalkerLeg::set_FootPosition>("FootPosition");
    d.Property<&WalkerLeg::get_IsStepping>("IsStepping");
    d.Method<&WalkerLeg::StartEntry>("StartEntry");
    d.Method<&WalkerLeg::GetStepTarget>("GetStepTarget").Params({"found", "tilt", "extraDepth"});
    d.Method<&WalkerLeg::FrameEntry>("FrameEntry");
    d.Method<&WalkerLeg::Step>("Step", kMethodPrivate).Params({"from", "to"});
    d.Method<&WalkerLeg::Start>("Start", kMethodPrivate);
    d.Method<&WalkerLeg::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(WalkerLeg)

WalkerBody& WalkerLeg::Body()
{
    // Checked at each use, so a body that is gone raises here instead of being dereferenced.
    if (!IsPresent(body.Get()))
        managed::RaiseNullReferenceException();
    return *body;
}

IkSolverComponent& WalkerLeg::LegIk()
{
    if (!IsPresent(legIk.Get()))
        managed::RaiseNullReferenceException();
    return *legIk;
}

Vector3 WalkerLeg::get_FootPosition()
{
    // The foot has no position of its own: it is the target of the leg's IK solver, so reading or
    // writing it goes straight to that solver.
    managed::Ref<IkSolverBase> solver = LegIk().GetSolver();
    if (!solver)
        managed::RaiseNullReferenceException();
    return solver->get_TargetPosition();
}

void WalkerLeg::set_FootPosition(Vector3 value)
{
    managed::Ref<IkSolverBase> solver = LegIk().GetSolver();
    if (!solver)
        managed::RaiseNullReferenceException();
    solver->set_TargetPosition(value);
}

void WalkerLeg::StartEntry()
{
    // Has to come first: get_FootPosition below reaches the solver through this field and raises
    // while it is empty.
    legIk = GetComponent<IkSolverComponent>();
    stepProgress = 1.0f;
    groundHit = RaycastHit();
    const Vector3 foot = get_FootPosition();
    // With the ground point equal to the foot, the first prediction in GetStepTarget adds nothing.
    groundHit.set_point(foot);
    Transform& bodyTransform = *TransformOf(&Body());
    // Kept in the body's own frame, so that the rest point turns with it.
    restOffset = bodyTransform.InverseTransformDirection(WalkerSub(WalkerAdd(foot, rayOffset), bodyTransform.get_position()));
}

// Casts a ray through a point near the foot's rest place and remembers the hit in groundHit, which
// also feeds the next call's prediction. On a miss groundHit stays as it was, so the returned
// point is the old one and only found tells the two apart.
Vector3 WalkerLeg::GetStepTarget(bool& found, float tilt, float extraDepth)
{
    found = false;
    WalkerBody& walker = Body();
    Transform& bodyTransform = *TransformOf(&walker);
    const Vector3 up = bodyTransform.get_up();
    const Vector3 foot = get_FootPosition();
    const Vector3 rest = WalkerAdd(bodyTransform.get_position(), bodyTransform.TransformDirection(restOffset));
    // Leads the rest point by part of the way from the foot to the last ground point, so a foot
    // left behind by a moving body aims further ahead. With a factor of 0.2 and a ground point 0.5
    // ahead of the foot, the ray shifts by 0.1.
    const Vector3 predicted = WalkerAdd(rest, WalkerScale(WalkerSub(groundHit.get_point(), foot), predictionFactor));
    if (!IsPresent(walker.bobPart.Get()))
        managed::RaiseNullReferenceException();
    // The tilt axis is at right angles to up and to the line from foot to bobPart, so the ray
    // leans toward or away from that part, depending on the sign of the tilt.
    const Vector3 axis = Vector3::Cross(up, WalkerSub(TransformOf(walker.bobPart.Get())->get_position(), foot));
    const Vector3 direction = Quaternion::AngleAxis(tilt, axis) * up;
    RaycastHit hit;
    // Starting along the tilted direction and casting back against it makes the ray pass through
    // the predicted point at any tilt.
    found = Physics::RaycastWithMask(WalkerAdd(predicted, WalkerScale(direction, walker.raycastHeight)), -direction, hit,
                                     walker.raycastHeight + extraDepth, walker.groundLayers);
    if (found)
        groundHit = hit;
    return WalkerAdd(groundHit.get_point(), WalkerScale(up, footHeight));
}

// Passes a row of cheap checks before casting rays, and starts at most one step. The target is
// fixed when the step begins, so the foot does not follow the body while in the air.
void WalkerLeg::FrameEntry()
{
    if (get_IsStepping())
        return;
    if (Time::get_time() < lastStepTime + minStepInterval)
        return;
    // Keeps the two legs of a pair from being in the air together. A leg without a partner skips
    // this check.
    if (IsPresent(partnerLeg.Get()) && partnerLeg->get_IsStepping())
        return;
    bool found = false;
    Vector3 target = GetStepTarget(found, rayTilt, Body().raycastDepth);
    // The second try leans the other way and reaches three times as deep: with raycastHeight 10
    // and raycastDepth 5 the ray grows from 15 to 25.
    if (!found)
        target = GetStepTarget(found, -rayTilt, Body().raycastDepth * 3.0f);
    if (!found)
        return;
    const Vector3 foot = get_FootPosition();
    // The threshold is drawn anew at each check, so legs with equal settings do not fall into
    // step. A stepDistance of 1 gives a limit between 0.9 and 1.2.
    if (Vector3::Distance(foot, target) < stepDistance * VeltoEngine::Random::Range(0.9f, 1.2f))
        return;
    // The field still holds the last step's routine, which has its landing part left to run for
    // one resume after progress has reached 1. Stopping it keeps two routines from working on the
    // same foot.
    if (stepRoutine)
        StopCoroutineByEnumerator(stepRoutine.Get());
    stepRoutine = Step(foot, target);
    StartCoroutine(stepRoutine.Get());
}

// Runs as a coroutine, one move of the foot per resume. Progress grows by dt * stepSpeed, so a
// speed of 5 takes about 0.2 seconds whatever the distance.
managed::Ref<managed::IEnumerator> WalkerLeg::Step(Vector3 from, Vector3 to)
{
    stepProgress = 0.0f;
    while (stepProgress < 1.0f)
    {
        stepProgress += Time::get_deltaTime() * stepSpeed;
        if (!liftCurve)
            managed::RaiseNullReferenceException();
        const Vector3 up = TransformOf(&Body())->get_up();
        // Progress may pass 1 on the last move; Lerp clamps it, so the foot's path ends at the
        // target. Up is read on every pass because the body may tilt meanwhile.
        set_FootPosition(WalkerAdd(Vector3::Lerp(from, to, stepProgress), WalkerScale(up, liftCurve->Evaluate(stepProgress))));
        co_yield nullptr;
    }
    if (IsPresent(landingEffect.Get()))
    {
        const Vector3 up = TransformOf(&Body())->get_up();
        // The foot target sits footHeight above the ground, so the effect is lowered by that much
        // to the ground itself.
        TransformOf(landingEffect.Get())->set_position(WalkerSub(get_FootPosition(), WalkerScale(up, footHeight)));
        GetWalkerParticles().Emit(landingEffect.Get(), 20);
    }
    // Set at landing, so minStepInterval counts from the end of a step, not from its start.
    lastStepTime = Time::get_time();
}

void WalkerController::Describe(managed::ClassBuilder<WalkerController>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "WalkerController", kAppAssembly).Flags(kTypeSealed);
    d.Field("cameraTransform", &WalkerController::cameraTransform, kFieldPublic);
    d.Field("moveSpeed", &WalkerController::moveSpeed, kFieldPublic);
    d.Field("turnSpeed", &WalkerController::turnSpeed, kFieldPublic);
    d.Property<&WalkerController::get_InputVector>("InputVector");
    d.Method<&WalkerController::FrameEntry>("FrameEntry");
    d.Method<&WalkerController::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(WalkerController)

Vector3 WalkerController::get_InputVector()
{
    // Sideways input goes to x and forward input to z, with y left at zero. The vector is not
    // normalized, so its length can serve as the strength of the input.
    return Vector3(VeltoEngine::Input::GetAxis(managed::String::Create(ContentNames::kHorizontalMoveAxis).Get()), 0.0f,
                   VeltoEngine::Input::GetAxis(managed::String::Create(ContentNames::kVerticalMoveAxis).Get()));
}

void WalkerController::FrameEntry()
{
    if (!IsPresent(cameraTransform.Get()))
        managed::RaiseNullReferenceException();
    Transform& own = *TransformOf(this);
    Vector3 up = own.get_up();
    Vector3 forward = cameraTransform->get_forward();
    // Flattens the camera's forward into the plane at right angles to the body's up, so looking up
    // or down does not push the body off its plane.
    Vector3::OrthoNormalize(up, forward);
    const Quaternion look = Quaternion::LookRotation(forward, up);
    const float dt = Time::get_deltaTime();
    // Normalizing keeps diagonal movement from being faster, and also makes a half-pressed axis
    // move at full speed. No input gives no movement.
    const Vector3 move = look * Vector3::Normalize(get_InputVector());
    own.Translate(WalkerScale(move, dt * moveSpeed), VeltoEngine::Space::World);
    // Turns toward the camera's heading even without input, by at most dt * turnSpeed degrees a
    // frame.
    own.set_rotation(Quaternion::RotateTowards(own.get_rotation(), look, dt * turnSpeed));
}

void WalkerThrusterEffect::Describe(managed::ClassBuilder<WalkerThrusterEffect>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "WalkerThrusterEffect", kAppAssembly).Flags(kTypeSealed);
    d.Field("controller", &WalkerThrusterEffect::controller, kFieldPublic);
    d.Field("particles", &WalkerThrusterEffect::particles, kFieldPrivate | kFieldNotSerialized);
    d.Method<&WalkerThrusterEffect::StartEntry>("StartEntry");
    d.Method<&WalkerThrusterEffect::FrameEntry>("FrameEntry");
    d.Method<&WalkerThrusterEffect::Start>("Start", kMethodPrivate);
    d.Method<&WalkerThrusterEffect::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(WalkerThrusterEffect)

void WalkerThrusterEffect::StartEntry()
{
    // Looked up once and kept; the result may be null when the object has no particle system or
    // the module is not loaded.
    particles = GetWalkerParticles().FindParticleSystem(this);
}

void WalkerThrusterEffect::FrameEntry()
{
    if (!IsPresent(controller.Get()))
        managed::RaiseNullReferenceException();
    const float m = controller->get_InputVector().get_magnitude();
    WalkerParticles& system = GetWalkerParticles();
    // Input of length 0.8 gives a rate of 40, and anything below 0.6 stays at 30.
    system.SetEmissionRate(particles.Get(), Mathf::Clamp(m * 50.0f, 30.0f, 50.0f));
    // The start colour is read back first so that only its alpha changes.
    VeltoEngine::Color color = system.GetStartColor(particles.Get());
    color.a = Mathf::Clamp(m, 0.4f, 1.0f);
    system.SetStartColor(particles.Get(), color);
}
WalkerParticles& SeamDefault(const WalkerParticles*)
{
    // The pointer parameter is unnamed and never read; its type alone selects this overload. The
    // object is static, so the reference stays valid after the call.
    return s_ModuleWalkerParticles;
}
} // namespace Posing
