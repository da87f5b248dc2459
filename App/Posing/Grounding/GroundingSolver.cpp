/*
 * Turns probes of the ground into smoothed foot targets, foot tilts and a pelvis offset, without
 * moving a bone itself. Initialize binds a root and its feet, and each Update then clamps the
 * settings, probes below the root, steps the legs in array order and steps the pelvis last. That
 * order matters: the legs read the root probe's result, and the pelvis move is built from the
 * legs' new offsets. Legs and pelvis reach the shared settings, up axis and height measure through
 * their owner. Positive foot offsets point down, while pelvis heights point up, which is why signs
 * flip between the two.
 */
#include "App/Posing/Grounding/GroundingSolver.h"

#include <limits>

#include "App/Posing/Kit/Easing.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Kit/RotationHelpers.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"

void managed::ClassOf<Posing::GroundProbeMode>::Describe(ClassBuilder<Posing::GroundProbeMode>& d)
{
    d.Name(Posing::kPosingNamespace, "GroundProbeMode", Posing::kAppAssembly).Defines(0, 2);
}
MANAGED_ENUM_DEFINE(Posing::GroundProbeMode)

namespace Posing
{
using VeltoEngine::Mathf;
using VeltoEngine::Physics;
using VeltoEngine::Quaternion;
using VeltoEngine::RaycastHit;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
constexpr float kGroundingDegreesToRadians = 0.017453292f;
// The root probe reaches this many step heights below its start, plus one.
constexpr float kGroundingRootProbeReach = 10.0f;

Vector3 Add(Vector3 a, Vector3 b)
{
    return a + b;
}

Vector3 Sub(Vector3 a, Vector3 b)
{
    return a - b;
}

Vector3 Scaled(Vector3 v, float s)
{
    return v * s;
}

// The settings that are kept at least some value clamp from that value to
// themselves, as the engine's clamp does (a NaN stays NaN).
float AtLeast(float value, float minimum)
{
    // The upper bound is the value itself, so only the lower one can act: Clamp(-1, 0, -1) gives 0
    // because the minimum is tested first, and Clamp(3, 0, 3) gives 3.
    return Mathf::Clamp(value, minimum, value);
}

// The engine's queries clear the record before they cast, so a miss is
// answered here by the caller's record, which stands for "nothing within
// reach", rather than by a hit at the world origin.
void KeepOnHit(bool hit, const RaycastHit& cast, RaycastHit& result)
{
    if (hit)
        result = cast;
}

// A missing reference raises the null-reference failure, as reading through
// it would in managed code (a destroyed transform raises in its own calls).
// The lift the pelvis takes on top of the lowering. Both moves measure the
// feet's ground: when every foot must go up (or down), the lowering already
// follows the nearest of those grounds and the lift the furthest, so their
// sum would move the pelvis past every foot. The sum is kept between 0, the
// two moves themselves and the moves that follow the lowest and the highest
// ground fully; feet on both sides of the root's ground keep the plain sum.
float PelvisLiftWithin(float lowerOffset, float liftOffset, float highest, float lowest)
{
    // Example with both weights at 1 and feet going down 0.3 and 0.1: the moves are -0.3 and -0.1,
    // their sum -0.4 lies under the bottom of -0.3, so the lift becomes 0 and the pelvis goes down
    // 0.3. With feet going up 0.1 and 0.3 the sum 0.4 is cut to 0.3, which leaves a lift of 0.2.
    const float sum = lowerOffset + liftOffset;
    const float bottom = Mathf::Min(Mathf::Min(0.0f, -highest), Mathf::Min(lowerOffset, liftOffset));
    const float top = Mathf::Max(Mathf::Max(0.0f, -lowest), Mathf::Max(lowerOffset, liftOffset));
    // The caller adds the lowering again, so the returned value is the bound minus the lowering,
    // not the bound itself.
    if (sum < bottom)
        return bottom - lowerOffset;
    if (sum > top)
        return top - lowerOffset;
    return liftOffset;
}

template <class T> T& Present(const managed::Ref<T>& reference)
{
    if (!reference)
        managed::RaiseNullReferenceException();
    return *reference;
}

Transform& PresentTransform(const managed::Ref<Transform>& transform)
{
    return Present(transform);
}
} // namespace

// --- GroundingLeg ---

void GroundingLeg::Describe(managed::ClassBuilder<GroundingLeg>& d)
{
    using namespace managed;
    // The strings are the names the managed side sees and are separate from the C++ identifiers.
    // Every field here is kFieldNotSerialized because it is run-time state that Initialize and
    // Step rebuild.
    d.Name(kPosingNamespace, "GroundingLeg", kAppAssembly).NestedIn<GroundingSolver>().Flags(kTypeSealed);
    d.Field("isGrounded", &GroundingLeg::isGrounded, kFieldPublic | kFieldNotSerialized);
    d.Field("footTarget", &GroundingLeg::footTarget, kFieldPublic | kFieldNotSerialized);
    d.Field("footTilt", &GroundingLeg::footTilt, kFieldPublic | kFieldNotSerialized);
    d.Field("isInitialized", &GroundingLeg::isInitialized, kFieldPublic | kFieldNotSerialized);
    d.Field("heightAboveGround", &GroundingLeg::heightAboveGround, kFieldPublic | kFieldNotSerialized);
    d.Field("velocity", &GroundingLeg::velocity, kFieldPublic | kFieldNotSerialized);
    d.Field("foot", &GroundingLeg::foot, kFieldPublic | kFieldNotSerialized);
    d.Field("footOffset", &GroundingLeg::footOffset, kFieldPublic | kFieldNotSerialized);
    d.Field("owner", &GroundingLeg::owner, kFieldPublic | kFieldNotSerialized);
    d.Field("lastTime", &GroundingLeg::lastTime, kFieldPublic | kFieldNotSerialized);
    d.Field("stepTime", &GroundingLeg::stepTime, kFieldPublic | kFieldNotSerialized);
    d.Field("lastPosition", &GroundingLeg::lastPosition, kFieldPublic | kFieldNotSerialized);
    d.Field("groundTilt", &GroundingLeg::groundTilt, kFieldPublic | kFieldNotSerialized);
    d.Field("smoothedTilt", &GroundingLeg::smoothedTilt, kFieldPublic | kFieldNotSerialized);
    d.Field("heelHit", &GroundingLeg::heelHit, kFieldPublic | kFieldNotSerialized);
    d.Field("up", &GroundingLeg::up, kFieldPublic | kFieldNotSerialized);
    d.Method<&GroundingLeg::Initialize>("Initialize").Params({"owner", "foot"});
    d.Method<&GroundingLeg::Reset>("Reset");
    d.Method<&GroundingLeg::Step>("Step");
    d.Method<&GroundingLeg::CastRay>("CastRay", kMethodPrivate).Params({"offset"});
    d.Method<&GroundingLeg::CastCapsule>("CastCapsule", kMethodPrivate).Params({"offset"});
    d.Method<&GroundingLeg::SetFootToPoint>("SetFootToPoint", kMethodPrivate).Params({"normal", "point"});
    d.Method<&GroundingLeg::SetFootToPlane>("SetFootToPlane", kMethodPrivate).Params({"normal", "point", "heelPoint"});
    d.Method<&GroundingLeg::LimitNormal>("LimitNormal", kMethodPrivate).Params({"normal"});
    d.Method<&GroundingLeg::HeightAbove>("HeightAbove", kMethodPrivate).Params({"point"});
    d.Method<&GroundingLeg::RootHeightOffset>("RootHeightOffset", kMethodPrivate);
    d.Method<&GroundingLeg::ClampedHeight>("ClampedHeight", kMethodPrivate);
    d.Method<&GroundingLeg::TiltTarget>("TiltTarget", kMethodPrivate);
    d.Method<&GroundingLeg::SmoothTilt>("SmoothTilt", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(GroundingLeg)

Transform& GroundingLeg::Foot()
{
    return PresentTransform(foot);
}

// Binding again is allowed. The flag is dropped first and must be back up before Reset, which
// returns at once on an unbound leg and would leave lastPosition, and with it the first
// footTarget, stale.
void GroundingLeg::Initialize(GroundingSolver* solver, Transform* footTransform)
{
    isInitialized = false;
    owner = solver;
    foot = footTransform;
    up = Vector3::get_up();
    isInitialized = true;
    Reset();
    // Until its first step (which a first frame without elapsed time or a
    // step height of 0 puts off) a bound leg asks for the foot where it is,
    // untilted, rather than for the world origin and a zero rotation.
    footTarget = lastPosition;
    footTilt = Quaternion::get_identity();
    smoothedTilt = footTilt;
}

// Also keeps the next step from reading a jump of the foot as velocity, since that velocity is
// measured from lastPosition. Offset and tilt are left as they are.
void GroundingLeg::Reset()
{
    if (!isInitialized)
        return;
    lastPosition = Foot().get_position();
    lastTime = VeltoEngine::Time::get_deltaTime();
}

void GroundingLeg::Step()
{
    if (!isInitialized || owner->stepHeight <= 0.0f)
        return;
    const float now = VeltoEngine::Time::get_time();
    stepTime = now - lastTime;
    lastTime = now;
    // The velocity below divides by stepTime, so a second call at the same engine time has to stop
    // here and keeps the previous results.
    if (stepTime == 0.0f)
        return;

    GroundingSolver& solver = *owner;
    // Refreshed before anything else, because the probes, the normal limit and the height helpers
    // read this member instead of asking the solver again.
    up = solver.get_Up();
    heightAboveGround = std::numeric_limits<float>::infinity();

    const Vector3 footPosition = Foot().get_position();
    // Only horizontal motion counts, so raising or lowering the foot does not shift the probes. At
    // 2 units per second and a velocityLookAhead of 0.05 they look 0.1 units ahead.
    velocity = solver.Flatten(Sub(footPosition, lastPosition) / stepTime);
    lastPosition = footPosition;
    const Vector3 lookAhead = Scaled(velocity, solver.velocityLookAhead);

    // This writes the solver's own setting, so the change also holds for the legs after this one
    // and for later root probes.
    if (solver.footProbeRadius <= 0.0f)
        solver.probeMode = GroundProbeMode::SingleRay;

    switch (solver.probeMode)
    {
    case GroundProbeMode::SingleRay:
    {
        const RaycastHit hit = CastRay(lookAhead);
        SetFootToPoint(hit.m_Normal, hit.m_Point);
        break;
    }
    case GroundProbeMode::ThreeRays:
    {
        Transform& rootTransform = PresentTransform(solver.root);
        heelHit = CastRay(Vector3::get_zero());
        const RaycastHit ahead = CastRay(Add(Scaled(rootTransform.get_forward(), solver.footProbeRadius), lookAhead));
        const RaycastHit side = CastRay(Scaled(rootTransform.get_right(), solver.footProbeRadius * 0.5f));
        Vector3 normal = Vector3::Normalize(Vector3::Cross(Sub(ahead.m_Point, heelHit.m_Point), Sub(side.m_Point, heelHit.m_Point)));
        // Forward crossed with right points up, but a look-ahead going backward by more than the
        // probe radius puts the ahead point behind the heel and turns the cross product over.
        // Without the flip the foot would be tilted toward a downward normal.
        if (Vector3::Dot(normal, up) < 0.0f)
            normal = -normal;
        SetFootToPlane(normal, heelHit.m_Point, heelHit.m_Point);
        break;
    }
    case GroundProbeMode::CapsuleAndRay:
    default:
    {
        // The heel ray guards the ground right under the foot, which the capsule, placed ahead of
        // it, may not touch. Values outside the enum end up here too.
        heelHit = CastRay(Vector3::get_zero());
        const RaycastHit capsule = CastCapsule(lookAhead);
        SetFootToPlane(capsule.m_Normal, capsule.m_Point, heelHit.m_Point);
        break;
    }
    }

    const float reach = solver.stepHeight;
    // Tested on the unclamped height, since the clamped one could not tell a miss from ground at
    // full reach. With a step height of 0.5 and the foot level with the root, a miss gives 1.0 and
    // is not grounded; ground above the root gives a negative height and is.
    isGrounded = heightAboveGround < reach;

    // A foot without ground, under a root that has some, therefore reaches down by one full step
    // height. When the root has none either, the target falls to 0 and the foot eases back to its
    // animated position.
    float target = ClampedHeight();
    if (!solver.get_RootGrounded())
        target = 0.0f;
    footOffset = Easing::StepTowards(footOffset, target, solver.footHeightSpeed, solver.footHeightSpeed);
    // The product is the share of the remaining gap closed in this step: 0.02 seconds at a speed
    // of 2.5 closes 5 percent.
    footOffset = Mathf::Lerp(footOffset, target, stepTime * solver.footHeightSpeed);

    // A foot is never lifted above one step height over the root.
    const float legHeight = solver.VerticalOffset(footPosition, PresentTransform(solver.root).get_position());
    // Example: with a step height of 0.5 and the foot animated 0.3 above the root, the ceiling is
    // 0.2, so an offset of -0.4 becomes -0.2. It is applied after the smoothing so that it holds
    // at once.
    const float ceiling = Mathf::Clamp(reach - legHeight, 0.0f, reach);
    footOffset = Mathf::Max(footOffset, -ceiling);

    SmoothTilt();
    // The offset is added to the animated position, not put in its place, so the foot's own lift
    // within a stride is kept: a foot at height 0.1 with an offset of 0.2 gets a target at -0.1.
    footTarget = Sub(footPosition, Scaled(up, footOffset));
    footTilt = solver.footTiltWeight >= 1.0f ? smoothedTilt : Quaternion::Slerp(Quaternion::get_identity(), smoothedTilt, solver.footTiltWeight);
}

RaycastHit GroundingLeg::CastRay(Vector3 offset)
{
    const GroundingSolver& solver = *owner;
    const Vector3 origin = Add(Foot().get_position(), offset);
    RaycastHit result;
    result.m_Point = Sub(origin, Scaled(up, solver.stepHeight * 2.0f));
    result.m_Normal = up;
    if (solver.stepHeight <= 0.0f)
        return result;
    RaycastHit cast;
    const bool hit =
        Physics::RaycastWithMask(Add(origin, Scaled(up, solver.stepHeight)), -up, cast, solver.stepHeight * 3.0f, solver.groundLayers);
    KeepOnHit(hit, cast, result);
    return result;
}

RaycastHit GroundingLeg::CastCapsule(Vector3 offset)
{
    const GroundingSolver& solver = *owner;
    // Placed one probe radius in front of the foot, along the root's forward axis. The capsule
    // stretches from here by the look-ahead; while the foot stands still both ends coincide and it
    // is a sphere. Its vertical reach is that of CastRay.
    const Vector3 base = Add(Foot().get_position(), Scaled(PresentTransform(solver.root).get_forward(), solver.footProbeRadius));
    RaycastHit result;
    result.m_Point = Sub(base, Scaled(up, solver.stepHeight * 2.0f));
    result.m_Normal = up;
    const Vector3 first = Add(base, Scaled(up, solver.stepHeight));
    const Vector3 second = Add(first, offset);
    RaycastHit cast;
    const bool hit =
        Physics::CapsuleCastMask(first, second, solver.footProbeRadius, -up, cast, solver.stepHeight * 3.0f, solver.groundLayers);
    KeepOnHit(hit, cast, result);
    return result;
}

// The vector RotateTowards takes its angle in radians, unlike the quaternion one in TiltTarget,
// which takes degrees. In capsule mode the normal passes unchanged and the tilt is bounded only in
// TiltTarget.
Vector3 GroundingLeg::LimitNormal(Vector3 normal)
{
    const GroundingSolver& solver = *owner;
    if (solver.probeMode == GroundProbeMode::CapsuleAndRay)
        return normal;
    return Vector3::RotateTowards(up, normal, solver.footTiltLimit * kGroundingDegreesToRadians, stepTime);
}

void GroundingLeg::SetFootToPoint(Vector3 normal, Vector3 point)
{
    groundTilt = Quaternion::FromToRotation(up, LimitNormal(normal));
    heightAboveGround = HeightAbove(point);
}

// The plane is met on the vertical line through the foot, so the contact point, which may lie
// ahead, yields the height under the foot itself. The smaller of the two heights means the higher
// ground: 0.2 on the plane and 0.05 at the heel give 0.05, which keeps the heel from being pushed
// below its own ground.
void GroundingLeg::SetFootToPlane(Vector3 normal, Vector3 point, Vector3 heelPoint)
{
    const Vector3 limited = LimitNormal(normal);
    groundTilt = Quaternion::FromToRotation(up, limited);
    const Vector3 lineOrigin = Add(Foot().get_position(), Scaled(up, owner->stepHeight));
    const Vector3 onPlane = VectorUtility::LinePlaneIntersection(lineOrigin, -up, limited, point);
    heightAboveGround = Mathf::Min(HeightAbove(onPlane), HeightAbove(heelPoint));
}

// The foot's height cancels out: (foot - point) - (foot - lowered root) is the lowered root above
// the point. With the root at 0, no rootHeightOffset and ground at -0.2 the result is 0.2, however
// high the animation holds the foot.
float GroundingLeg::HeightAbove(Vector3 point)
{
    return owner->VerticalOffset(Foot().get_position(), point) - RootHeightOffset();
}

float GroundingLeg::RootHeightOffset()
{
    GroundingSolver& solver = *owner;
    const Vector3 lowered = Sub(PresentTransform(solver.root).get_position(), Scaled(up, solver.rootHeightOffset));
    return solver.VerticalOffset(Foot().get_position(), lowered);
}

float GroundingLeg::ClampedHeight()
{
    const float reach = owner->stepHeight;
    return Mathf::Clamp(heightAboveGround, -reach, reach);
}

// Limits the angle of the whole rotation, so a slope of 60 degrees under a limit of 45 tilts the
// foot 45 degrees in the same direction. A limit of 0 leaves the foot as animated.
Quaternion GroundingLeg::TiltTarget()
{
    const float limit = owner->footTiltLimit;
    if (limit <= 0.0f)
        return Quaternion::get_identity();
    if (limit >= 180.0f)
        return groundTilt;
    return Quaternion::RotateTowards(Quaternion::get_identity(), groundTilt, limit);
}

void GroundingLeg::SmoothTilt()
{
    // The clamp stops a long step at the target: 0.02 seconds at a speed of 7 turns 14 percent of
    // the way, while the first step after Reset usually covers all of it.
    smoothedTilt = Quaternion::Slerp(smoothedTilt, TiltTarget(), Mathf::Clamp01(stepTime * owner->footTiltSpeed));
}

// --- GroundingPelvis ---

void GroundingPelvis::Describe(managed::ClassBuilder<GroundingPelvis>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "GroundingPelvis", kAppAssembly).NestedIn<GroundingSolver>().Flags(kTypeSealed);
    d.Field("offset", &GroundingPelvis::offset, kFieldPublic | kFieldNotSerialized);
    d.Field("height", &GroundingPelvis::height, kFieldPublic | kFieldNotSerialized);
    d.Field("owner", &GroundingPelvis::owner, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastRootPosition", &GroundingPelvis::lastRootPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("dampingFactor", &GroundingPelvis::dampingFactor, kFieldPrivate | kFieldNotSerialized);
    d.Field("isInitialized", &GroundingPelvis::isInitialized, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastTime", &GroundingPelvis::lastTime, kFieldPrivate | kFieldNotSerialized);
    d.Method<&GroundingPelvis::Initialize>("Initialize").Params({"owner"});
    d.Method<&GroundingPelvis::Reset>("Reset");
    d.Method<&GroundingPelvis::Step>("Step").Params({"lowerOffset", "liftOffset", "grounded"});
    d.Property<&GroundingPelvis::get_Offset>("Offset");
    d.Property<&GroundingPelvis::get_Height>("Height");
}
MANAGED_CLASS_DEFINE(GroundingPelvis)

void GroundingPelvis::Initialize(GroundingSolver* solver)
{
    owner = solver;
    isInitialized = true;
    Reset();
}

// Like the leg's Reset, it stamps the frame's delta time and not the current time, so the next
// step spans about the whole running time and the height reaches its target at once. Taking the
// root position here keeps a teleport before the reset out of the motion damping.
void GroundingPelvis::Reset()
{
    if (!isInitialized)
        return;
    lastRootPosition = PresentTransform(owner->root).get_position();
    lastTime = VeltoEngine::Time::get_deltaTime();
}

void GroundingPelvis::Step(float lowerOffset, float liftOffset, bool grounded)
{
    if (!isInitialized)
        return;
    const float now = VeltoEngine::Time::get_time();
    const float dt = now - lastTime;
    lastTime = now;
    // Returning before lastRootPosition is updated keeps root motion made within the same engine
    // time for the next step.
    if (dt <= 0.0f)
        return;

    GroundingSolver& solver = *owner;
    // Without ground under the root the pelvis eases back to its animated height instead of
    // following the feet.
    const float target = solver.get_RootGrounded() ? lowerOffset + liftOffset : 0.0f;
    height = Mathf::Lerp(height, target, dt * solver.pelvisHeightSpeed);

    const Vector3 rootPosition = PresentTransform(solver.root).get_position();
    const Vector3 rootDelta = Sub(rootPosition, lastRootPosition);
    lastRootPosition = rootPosition;
    dampingFactor = Easing::StepTowards(dampingFactor, grounded ? 1.0f : 0.0f, 1.0f, 10.0f);
    // Takes back part of the root's own vertical motion. If the root climbs 0.1 with a damping of
    // 0.5 and a factor of 1, the height drops by 0.05 and the pelvis rises only half as fast. The
    // fading factor keeps this from switching on or off abruptly as the feet find or lose ground.
    height -= solver.VerticalOffset(rootDelta, Vector3::get_zero()) * solver.pelvisMotionDamping * dampingFactor;
    offset = Scaled(solver.get_Up(), height);
}

// --- GroundingSolver ---

void GroundingSolver::Describe(managed::ClassBuilder<GroundingSolver>& d)
{
    using namespace managed;
    // The fields from groundLayers to probeMode are the stored settings; those from legs on are
    // marked not serialized and exist only at run time.
    d.Name(kPosingNamespace, "GroundingSolver", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("groundLayers", &GroundingSolver::groundLayers, kFieldPublic);
    d.Field("stepHeight", &GroundingSolver::stepHeight, kFieldPublic);
    d.Field("rootHeightOffset", &GroundingSolver::rootHeightOffset, kFieldPublic);
    d.Field("footHeightSpeed", &GroundingSolver::footHeightSpeed, kFieldPublic);
    d.Field("footProbeRadius", &GroundingSolver::footProbeRadius, kFieldPublic);
    d.Field("velocityLookAhead", &GroundingSolver::velocityLookAhead, kFieldPublic);
    d.Field("footTiltWeight", &GroundingSolver::footTiltWeight, kFieldPublic);
    d.Field("footTiltSpeed", &GroundingSolver::footTiltSpeed, kFieldPublic);
    d.Field("footTiltLimit", &GroundingSolver::footTiltLimit, kFieldPublic);
    d.Field("followRootUp", &GroundingSolver::followRootUp, kFieldPublic);
    d.Field("pelvisHeightSpeed", &GroundingSolver::pelvisHeightSpeed, kFieldPublic);
    d.Field("pelvisMotionDamping", &GroundingSolver::pelvisMotionDamping, kFieldPublic);
    d.Field("pelvisLowerWeight", &GroundingSolver::pelvisLowerWeight, kFieldPublic);
    d.Field("pelvisLiftWeight", &GroundingSolver::pelvisLiftWeight, kFieldPublic);
    d.Field("rootProbeRadius", &GroundingSolver::rootProbeRadius, kFieldPublic);
    d.Field("probeMode", &GroundingSolver::probeMode, kFieldPublic);
    d.Field("legs", &GroundingSolver::legs, kFieldPublic | kFieldNotSerialized);
    d.Field("pelvis", &GroundingSolver::pelvis, kFieldPublic | kFieldNotSerialized);
    d.Field("anyLegGrounded", &GroundingSolver::anyLegGrounded, kFieldPublic | kFieldNotSerialized);
    d.Field("root", &GroundingSolver::root, kFieldPublic | kFieldNotSerialized);
    d.Field("rootHit", &GroundingSolver::rootHit, kFieldPrivate | kFieldNotSerialized);
    d.Field("isInitialized", &GroundingSolver::isInitialized, kFieldPrivate | kFieldNotSerialized);
    d.Method<&GroundingSolver::Initialize>("Initialize").Params({"root", "feet"});
    d.Method<&GroundingSolver::Update>("Update");
    d.Method<&GroundingSolver::CastGround>("CastGround").Params({"lengthFactor"});
    d.Property<&GroundingSolver::get_LastHit, &GroundingSolver::set_LastHit>("LastHit");
    d.Property<&GroundingSolver::get_RootGrounded>("RootGrounded");
    d.Property<&GroundingSolver::get_Up>("Up");
    d.Method<&GroundingSolver::FollowsRootUp>("FollowsRootUp");
    d.Method<&GroundingSolver::VerticalOffset>("VerticalOffset").Params({"a", "b"});
    d.Method<&GroundingSolver::Flatten>("Flatten").Params({"v"});
    d.Method<&GroundingSolver::LegsPlaneNormal>("LegsPlaneNormal");
    d.Method<&GroundingSolver::CheckValid>("CheckValid").Params({"log"});
    d.Method<&GroundingSolver::Warn>("Warn").Params({"message"});
}
MANAGED_CLASS_DEFINE(GroundingSolver)

void GroundingSolver::Initialize(Transform* rootTransform, TransformArray* feet)
{
    root = rootTransform;
    // Cleared first and set again only at the very end, so a failed check, or a null foot that
    // raises while its leg is bound, leaves Update switched off.
    isInitialized = false;
    rootHit = RaycastHit();
    if (feet == nullptr)
        managed::RaiseNullReferenceException();

    const int32_t count = feet->GetLength();
    // The records are made before the check, so at that point only a missing root or an empty feet
    // array can still fail it. They also exist outside play, but stay unbound there.
    if (!legs || legs->GetLength() != count)
        legs = managed::NewArray<managed::Ref<GroundingLeg>>(count);
    for (int32_t i = 0; i < count; ++i)
        if (!(*legs)[i])
            (*legs)[i] = managed::New<GroundingLeg>();
    if (!pelvis)
        pelvis = managed::New<GroundingPelvis>();

    if (!CheckValid(true))
        return;
    // Grounding is a play-time behaviour: outside play the figure keeps its
    // pose and the solver stays unset.
    if (!VeltoEngine::Application::get_isPlaying())
        return;

    for (int32_t i = 0; i < count; ++i)
        (*legs)[i]->Initialize(this, (*feet)[i].Get());
    pelvis->Initialize(this);
    isInitialized = true;
}

bool GroundingSolver::CheckValid(bool log)
{
    if (!IsPresent(root.Get()))
        return FailCheck(log, KitTexts::kGroundingMissingRoot);
    if (!legs)
        return FailCheck(log, KitTexts::kGroundingMissingLegs);
    if (!pelvis)
        return FailCheck(log, KitTexts::kGroundingMissingPelvis);
    if (legs->GetLength() == 0)
        return FailCheck(log, KitTexts::kGroundingNoLegs);
    return true;
}

bool GroundingSolver::FailCheck(bool log, const char* text)
{
    if (log)
        WarnText(text);
    return false;
}

void GroundingSolver::Warn(managed::String* text)
{
    IkLog::Warn(text, root.Get(), false);
}

void GroundingSolver::WarnText(const char* text)
{
    if (!IkLog::get_warningShown())
        Warn(managed::String::Create(text).Get());
}

// The results are written back into the settings. stepHeight goes first because it bounds
// footProbeRadius: lowering it to 0.1 shrinks a radius of 0.15 to 0.1, and raising it again later
// does not restore the radius.
void GroundingSolver::ClampSettings()
{
    stepHeight = AtLeast(stepHeight, 0.0f);
    footProbeRadius = Mathf::Clamp(footProbeRadius, 0.0001f, stepHeight);
    pelvisMotionDamping = Mathf::Clamp01(pelvisMotionDamping);
    rootProbeRadius = AtLeast(rootProbeRadius, 0.0001f);
    footTiltLimit = Mathf::Clamp(footTiltLimit, 0.0f, 90.0f);
    velocityLookAhead = AtLeast(velocityLookAhead, 0.0f);
    footHeightSpeed = AtLeast(footHeightSpeed, 0.0f);
}

void GroundingSolver::Update()
{
    if (!isInitialized)
        return;
    // Only warns and goes on. With no layers every probe misses, so the root counts as not
    // grounded and feet and pelvis settle at their animated heights.
    if (groundLayers == 0)
        WarnText(KitTexts::kGroundingNoGroundLayers);
    ClampSettings();

    // Has to come before the legs, whose Step asks get_RootGrounded and would otherwise act on the
    // previous update's ground.
    rootHit = CastGround(kGroundingRootProbeReach);

    anyLegGrounded = false;
    // Both start at infinities that the first leg replaces. CheckValid refuses an empty leg array
    // at set-up; without any leg an infinity times a weight of 0 would make the pelvis height NaN.
    float highest = -std::numeric_limits<float>::infinity();
    float lowest = std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < legs->GetLength(); ++i)
    {
        GroundingLeg& leg = Present((*legs)[i]);
        leg.Step();
        highest = Mathf::Max(highest, leg.footOffset);
        lowest = Mathf::Min(lowest, leg.footOffset);
        if (leg.isGrounded)
            anyLegGrounded = true;
    }
    // highest belongs to the foot that goes down furthest, and the sign turns its downward offset
    // into a pelvis move along up. Offsets of 0.2 and -0.1 at weights of 1 give a lowering of -0.2
    // and a lift of 0.1, so the pelvis goes down 0.1.
    const float lowerOffset = -highest * pelvisLowerWeight;
    pelvis->Step(lowerOffset, PelvisLiftWithin(lowerOffset, -lowest * pelvisLiftWeight, highest, lowest), anyLegGrounded);
}

RaycastHit GroundingSolver::CastGround(float lengthFactor)
{
    const Vector3 upAxis = get_Up();
    const Vector3 rootPosition = PresentTransform(root).get_position();
    // A miss reports this length as its distance. lengthFactor must be at least 1 if the record is
    // stored as LastHit, or the miss would be shorter than two step heights and read as grounded.
    // Update's factor of 10 gives 5.5 for a step height of 0.5, well past the limit of 1.0.
    const float length = (lengthFactor + 1.0f) * stepHeight;
    RaycastHit result;
    result.m_Point = Sub(rootPosition, Scaled(upAxis, stepHeight * kGroundingRootProbeReach));
    result.m_Distance = length;
    if (stepHeight <= 0.0f)
        return result;

    const Vector3 origin = Add(rootPosition, Scaled(upAxis, stepHeight));
    const Vector3 down = -upAxis;
    RaycastHit cast;
    const bool hit = probeMode == GroundProbeMode::CapsuleAndRay
                         ? Physics::SphereCastMask(origin, rootProbeRadius, down, cast, length, groundLayers)
                         : Physics::RaycastWithMask(origin, down, cast, length, groundLayers);
    KeepOnHit(hit, cast, result);
    return result;
}

bool GroundingSolver::get_RootGrounded() const
{
    // The probe starts one step height above the root, so this means ground less than one step
    // height below the root. With a step height of 0 it is false for any distance of 0 or more.
    return rootHit.m_Distance < stepHeight * 2.0f;
}

Vector3 GroundingSolver::get_Up()
{
    return FollowsRootUp() ? root->get_up() : Vector3::get_up();
}

// An upright root counts as not following, so the simpler world-axis branches below are taken. The
// root is looked up only when followRootUp is set, and a missing one raises here, before the
// callers read through it.
bool GroundingSolver::FollowsRootUp()
{
    return followRootUp && PresentTransform(root).get_up() != Vector3::get_up();
}

float GroundingSolver::VerticalOffset(Vector3 a, Vector3 b)
{
    if (!FollowsRootUp())
        return a.y - b.y;
    // Turning the difference into the root's space makes its y the part along the root's up. For a
    // root whose up points along world x, a difference of (2, 5, 0) gives 2.
    return (Quaternion::Inverse(root->get_rotation()) * Sub(a, b)).y;
}

Vector3 GroundingSolver::Flatten(Vector3 v)
{
    if (!FollowsRootUp())
        return Vector3(v.x, 0.0f, v.z);
    // OrthoNormalize changes both arguments, hence the copies. It leaves in tangent the unit
    // direction of v within the ground plane, and projecting v on it restores the length. In the
    // upright case (1, 2, 3) simply becomes (1, 0, 3).
    Vector3 normal = root->get_up();
    Vector3 tangent = v;
    Vector3::OrthoNormalize(normal, tangent);
    return Vector3::Project(v, tangent);
}

Vector3 GroundingSolver::LegsPlaneNormal()
{
    if (!isInitialized)
        return Vector3::get_up();
    const Vector3 upAxis = get_Up();
    const Vector3 rootPosition = PresentTransform(root).get_position();
    Vector3 normal = upAxis;
    for (int32_t i = 0; i < legs->GetLength(); ++i)
    {
        const Vector3 toFoot = Sub(Present((*legs)[i]).footTarget, rootPosition);
        Vector3 flat = toFoot;
        Vector3 axis = upAxis;
        Vector3::OrthoNormalize(axis, flat);
        // Each foot adds the rotation from its level direction to its real one. A foot 1 ahead and
        // 0.1 above the root plane tilts the normal back by about 5.7 degrees; another 1 behind at
        // the same height cancels that, while one 0.1 below adds the same again. The tilts are
        // summed, not averaged.
        normal = Quaternion::FromToRotation(flat, toFoot) * normal;
    }
    return normal;
}
} // namespace Posing
