#pragma once

#include <cstdint>

#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"

namespace Posing
{
// How the grounding solver probes the ground below each foot.
enum class GroundProbeMode : int32_t
{
    // One ray straight down from the foot.
    SingleRay = 0,
    // A heel ray and two more, ahead and to the side, spanning the ground
    // plane.
    ThreeRays = 1,
    // A capsule swept down ahead of the foot and a heel ray; the root is
    // probed with a sphere instead of a ray.
    CapsuleAndRay = 2,
};
} // namespace Posing

MANAGED_ENUM(Posing::GroundProbeMode)

namespace Posing
{
class GroundingSolver;

// One foot of a grounded figure: where the ground lies under it, the
// smoothed distance it is moved down to reach it, and the smoothed tilt
// that lays its sole on the slope.
class GroundingLeg final : public managed::Object
{
    MANAGED_CLASS(GroundingLeg, managed::Object)

public:
    GroundingLeg() = default;

    // Binds the foot; the target starts at the foot, the tilts at identity.
    void Initialize(GroundingSolver* solver, VeltoEngine::Transform* footTransform);
    // Takes the foot's position as the last one; the time stamp becomes the
    // frame's delta time, so the first step after it smooths over about the
    // whole running time and arrives at its targets at once.
    void Reset();
    // One probe and smoothing step; does nothing when not set up, with no
    // step height, or twice at one engine time.
    void Step();

    bool isGrounded = false;
    VeltoEngine::Vector3 footTarget{0.0f, 0.0f, 0.0f};
    // All zero until the leg is bound.
    VeltoEngine::Quaternion footTilt{0.0f, 0.0f, 0.0f, 0.0f};
    bool isInitialized = false;
    // Of the lowered root point above the ground point.
    float heightAboveGround = 0.0f;
    // Horizontal foot velocity.
    VeltoEngine::Vector3 velocity{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Transform> foot;
    // Positive moves the foot down along up, negative up.
    float footOffset = 0.0f;
    managed::Ref<GroundingSolver> owner;
    float lastTime = 0.0f;
    float stepTime = 0.0f;
    VeltoEngine::Vector3 lastPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion groundTilt{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion smoothedTilt{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::RaycastHit heelHit;
    VeltoEngine::Vector3 up{0.0f, 1.0f, 0.0f};

private:
    // A miss leaves the record that stands for the ground two step heights
    // below the probe, facing up.
    VeltoEngine::RaycastHit CastRay(VeltoEngine::Vector3 offset);
    VeltoEngine::RaycastHit CastCapsule(VeltoEngine::Vector3 offset);
    void SetFootToPoint(VeltoEngine::Vector3 normal, VeltoEngine::Vector3 point);
    void SetFootToPlane(VeltoEngine::Vector3 normal, VeltoEngine::Vector3 point, VeltoEngine::Vector3 heelPoint);
    VeltoEngine::Vector3 LimitNormal(VeltoEngine::Vector3 normal);
    float HeightAbove(VeltoEngine::Vector3 point);
    float RootHeightOffset();
    // heightAboveGround within one step height either way.
    float ClampedHeight();
    VeltoEngine::Quaternion TiltTarget();
    void SmoothTilt();

    VeltoEngine::Transform& Foot();
};

using GroundingLegArray = managed::Array<managed::Ref<GroundingLeg>>;

// The pelvis of a grounded figure: one smoothed height offset along up.
class GroundingPelvis final : public managed::Object
{
    MANAGED_CLASS(GroundingPelvis, managed::Object)

public:
    GroundingPelvis() = default;

    void Initialize(GroundingSolver* solver);
    void Reset();
    // lowerOffset and liftOffset are the pelvis moves asked by the foot that
    // goes down furthest and by the one that goes up furthest (the solver
    // passes a lift that keeps their sum within the feet's ground); grounded
    // tells whether any leg found ground.
    void Step(float lowerOffset, float liftOffset, bool grounded);

    VeltoEngine::Vector3 get_Offset() const { return offset; }
    float get_Height() const { return height; }

    // Up times height.
    VeltoEngine::Vector3 offset{0.0f, 0.0f, 0.0f};
    float height = 0.0f;
    managed::Ref<GroundingSolver> owner;
    VeltoEngine::Vector3 lastRootPosition{0.0f, 0.0f, 0.0f};
    // Rises while a leg is grounded, falls while none is.
    float dampingFactor = 0.0f;
    bool isInitialized = false;
    float lastTime = 0.0f;
};

// Fits a standing figure to uneven ground: at each update it probes the
// ground under the root and under each foot and works out, per foot, a
// target position and a tilt, and one pelvis offset along up, all smoothed
// over time. It moves no bone: the grounders call Update from inside their
// IK solver's update and hand the results to the IK.
class GroundingSolver final : public managed::Object
{
    MANAGED_CLASS(GroundingSolver, managed::Object)

public:
    GroundingSolver() = default;

    // Binds the root and the feet, one leg record per foot (records already
    // there are kept when the count is the same); sets up only in play and
    // only when the check passes.
    void Initialize(VeltoEngine::Transform* rootTransform, TransformArray* feet);
    // One grounding step: settings clamped, the root probe, every leg, the
    // pelvis. Nothing before a successful Initialize.
    void Update();
    // The root probe, reaching lengthFactor + 1 step heights down from one
    // step height above the root. A miss (or no step height) leaves the
    // record of the probe's full reach.
    VeltoEngine::RaycastHit CastGround(float lengthFactor);

    VeltoEngine::RaycastHit get_LastHit() const { return rootHit; }
    void set_LastHit(VeltoEngine::RaycastHit value) { rootHit = value; }
    // The root probe found ground within two step heights of its start.
    bool get_RootGrounded() const;
    VeltoEngine::Vector3 get_Up();
    bool FollowsRootUp();
    // The height of a above b along up.
    float VerticalOffset(VeltoEngine::Vector3 a, VeltoEngine::Vector3 b);
    // v without its component along up.
    VeltoEngine::Vector3 Flatten(VeltoEngine::Vector3 v);
    // Up tilted by every foot target's height difference from the root
    // plane; world up before set-up.
    VeltoEngine::Vector3 LegsPlaneNormal();
    bool CheckValid(bool log);
    // With the root as context, shown only while playing.
    void Warn(managed::String* text);

    int32_t groundLayers = 0;
    float stepHeight = 0.5f;
    float rootHeightOffset = 0.0f;
    float footHeightSpeed = 2.5f;
    float footProbeRadius = 0.15f;
    float velocityLookAhead = 0.05f;
    float footTiltWeight = 1.0f;
    float footTiltSpeed = 7.0f;
    // Degrees.
    float footTiltLimit = 45.0f;
    bool followRootUp = false;
    float pelvisHeightSpeed = 5.0f;
    float pelvisMotionDamping = 0.0f;
    float pelvisLowerWeight = 1.0f;
    float pelvisLiftWeight = 0.0f;
    float rootProbeRadius = 0.1f;
    GroundProbeMode probeMode = GroundProbeMode::CapsuleAndRay;
    managed::Ref<GroundingLegArray> legs;
    managed::Ref<GroundingPelvis> pelvis;
    bool anyLegGrounded = false;
    managed::Ref<VeltoEngine::Transform> root;
    VeltoEngine::RaycastHit rootHit;
    bool isInitialized = false;

private:
    void ClampSettings();
    // A warning composed only while none was shown yet.
    void WarnText(const char* text);
    bool FailCheck(bool log, const char* text);
};
} // namespace Posing
