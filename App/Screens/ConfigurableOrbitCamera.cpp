/*
 * Turns its own transform each frame by a yaw and a pitch velocity and places it around a target
 * while a finger or the primary button is down. Start seeds the angles, signs and offsets; Update
 * then feeds the velocities from automatic rotation, a one-finger drag and the spin mode, cuts
 * them at the limits, applies them and damps them last, so the turning coasts on after the finger
 * lifts. The velocities are fields and carry over from frame to frame. The pinch distance and the
 * sphere cast update fields of their own, while the placement reads the target, the press offset
 * and the rotation.
 */
#include "App/Screens/ConfigurableOrbitCamera.h"

#include <algorithm>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/PinchPanCamera.h"
#include "App/Screens/ScreensKit.h"
#include "App/Screens/ScreensTexts.h"
#include "Host/ManagedRuntime/Box.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"

namespace Screens
{
using VeltoEngine::Input;
using VeltoEngine::Quaternion;
using VeltoEngine::Space;
using VeltoEngine::Vector3;

namespace
{
int32_t OrbitSign(bool inverted)
{
    return inverted ? -1 : 1;
}

void OrbitLog(const char* text)
{
    VeltoEngine::Debug::Log(managed::String::Create(text).Get());
}

// The velocity cut so that angle + velocity stays within
// [offset + minimum, offset + maximum].
float OrbitLimitedVelocity(float angle, float velocity, float minimum, float maximum, float offset)
{
    // An angle of -58 with velocity -5 and a minimum of -60 would reach -63, so -2 comes back and
    // the turn ends exactly on the limit.
    if (angle + velocity < minimum + offset)
        return minimum + offset - angle;
    // An angle already past the limit yields a velocity that brings it back in one step: 70 with
    // velocity 0 and a maximum of 60 gives -10.
    if (angle + velocity > offset + maximum)
        return offset + maximum - angle;
    return velocity;
}
} // namespace

void ConfigurableOrbitCamera::Describe(managed::ClassBuilder<ConfigurableOrbitCamera>& d)
{
    using namespace managed;
    using C = ConfigurableOrbitCamera;
    d.Name(kScreensNamespace, "ConfigurableOrbitCamera", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &C::target, kFieldPublic);
    d.Field("distance", &C::distance, kFieldPublic);
    d.Field("maxDistance", &C::maxDistance, kFieldPublic);
    d.Field("minDistance", &C::minDistance, kFieldPublic);
    d.Field("spinPermitA", &C::spinPermitA, kFieldPublic);
    d.Field("spinPermitC", &C::spinPermitC, kFieldPublic);
    d.Field("initialYaw", &C::initialYaw, kFieldPublic);
    d.Field("initialPitch", &C::initialPitch, kFieldPublic);
    d.Field("invertX", &C::invertX, kFieldPublic);
    d.Field("invertY", &C::invertY, kFieldPublic);
    d.Field("invertZoom", &C::invertZoom, kFieldPublic);
    d.Field("xSpeed", &C::xSpeed, kFieldPublic);
    d.Field("ySpeed", &C::ySpeed, kFieldPublic);
    d.Field("zoomSpeed", &C::zoomSpeed, kFieldPublic);
    d.Field("xDamping", &C::xDamping, kFieldPublic);
    d.Field("yDamping", &C::yDamping, kFieldPublic);
    d.Field("panelValue", &C::panelValue, kFieldPublic);
    d.Field("pitchLimitOn", &C::pitchLimitOn, kFieldPublic);
    d.Field("pitchMin", &C::pitchMin, kFieldPublic);
    d.Field("pitchMax", &C::pitchMax, kFieldPublic);
    d.Field("pitchOffset", &C::pitchOffset, kFieldPublic);
    d.Field("yawLimitOn", &C::yawLimitOn, kFieldPublic);
    d.Field("yawMin", &C::yawMin, kFieldPublic);
    d.Field("yawMax", &C::yawMax, kFieldPublic);
    d.Field("yawOffset", &C::yawOffset, kFieldPublic);
    d.Field("spinPermitB", &C::spinPermitB, kFieldPublic);
    d.Field("panelToggleD", &C::panelToggleD, kFieldPublic);
    d.Field("panelToggleE", &C::panelToggleE, kFieldPublic);
    d.Field("autoRotate", &C::autoRotate, kFieldPublic);
    d.Field("invertAutoRotate", &C::invertAutoRotate, kFieldPublic);
    d.Field("autoRotateSpeed", &C::autoRotateSpeed, kFieldPublic);
    d.Field("holdToSpin", &C::holdToSpin, kFieldPublic);
    d.Field("spinByAxis", &C::spinByAxis, kFieldPublic);
    d.Field("spinKey", &C::spinKey, kFieldPublic);
    d.Field("spinAxis", &C::spinAxis, kFieldPublic);
    d.Field("spinSpeedCap", &C::spinSpeedCap, kFieldPublic);
    d.Field("collisionOn", &C::collisionOn, kFieldPublic);
    d.Field("collisionRadius", &C::collisionRadius, kFieldPublic);
    // From here on the fields are run-time state, flagged as not serialized; Start sets up the
    // angles, signs and offsets again from the settings above.
    d.Field("spinLatched", &C::spinLatched, kFieldPrivate | kFieldNotSerialized);
    d.Field("spinVelocity", &C::spinVelocity, kFieldPrivate | kFieldNotSerialized);
    d.Field("yawVelocity", &C::yawVelocity, kFieldPrivate | kFieldNotSerialized);
    d.Field("pitchVelocity", &C::pitchVelocity, kFieldPrivate | kFieldNotSerialized);
    d.Field("yaw", &C::yaw, kFieldPrivate | kFieldNotSerialized);
    d.Field("pitch", &C::pitch, kFieldPrivate | kFieldNotSerialized);
    d.Field("position", &C::position, kFieldPrivate | kFieldNotSerialized);
    // The signs are derived from the invert flags, so they are public but not stored with the
    // scene.
    d.Field("xSign", &C::xSign, kFieldPublic | kFieldNotSerialized);
    d.Field("ySign", &C::ySign, kFieldPublic | kFieldNotSerialized);
    d.Field("zoomSign", &C::zoomSign, kFieldPublic | kFieldNotSerialized);
    d.Field("autoRotateSign", &C::autoRotateSign, kFieldPublic | kFieldNotSerialized);
    d.Field("startOffset", &C::startOffset, kFieldPrivate | kFieldNotSerialized);
    d.Field("pressOffset", &C::pressOffset, kFieldPrivate | kFieldNotSerialized);
    d.Field("ownTransform", &C::ownTransform, kFieldPrivate | kFieldNotSerialized);
    d.Field("currentDistance", &C::currentDistance, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastPinchSpan", &C::lastPinchSpan, kFieldPrivate | kFieldNotSerialized);
    d.Method<&C::Start>("Start", kMethodPrivate);
    d.Method<&C::Update>("Update", kMethodPrivate);
    d.Method<&C::CaptureOffset>("CaptureOffset").Params({"cameraPosition"});
    d.Method<&C::RefreshSigns>("RefreshSigns", kMethodAssembly);
}
MANAGED_CLASS_DEFINE(ConfigurableOrbitCamera)

void ConfigurableOrbitCamera::RefreshSigns()
{
    // Update multiplies by the signs and does not look at the invert flags, so a flag changed
    // while running has no effect until this is called again.
    xSign = OrbitSign(invertX);
    ySign = OrbitSign(invertY);
    zoomSign = OrbitSign(invertZoom);
    autoRotateSign = OrbitSign(invertAutoRotate);
}

void ConfigurableOrbitCamera::Start()
{
    currentDistance = distance;
    RefreshSigns();
    ownTransform = Posing::TransformOf(this);
    // The body is optional. Where there is one, freezing its rotation keeps the physics from
    // turning an object whose rotation is driven here.
    if (managed::Ref<VeltoEngine::Rigidbody> body = GetComponent<VeltoEngine::Rigidbody>(); Posing::IsPresent(body.Get()))
        body->set_freezeRotation(true);
    // These two track the angles that the limits are tested against. They start from the settings,
    // so a rotation the object already has in the scene is not counted.
    yaw = initialYaw;
    pitch = initialPitch;
    // Yaw turns about the world's vertical axis and pitch about the camera's own x axis. Update
    // uses the same pair of spaces, which adds no roll; yaw in the camera's own space would tilt
    // the horizon once it is pitched.
    ownTransform->RotateEulerInSpace(Vector3(0.0f, initialYaw, 0.0f), Space::World);
    ownTransform->RotateEulerInSpace(Vector3(initialPitch, 0.0f, 0.0f), Space::Self);
    // Without a target every frame only warns; there is no offset to take.
    if (!Posing::IsPresent(target.Get()))
        return;
    startOffset = ownTransform->get_position() - target->get_position();
    // A finger already down when the camera starts is never seen pressing;
    // the start offset keeps the camera off the target until a press.
    pressOffset = startOffset;
    // Only the field is set here; the transform is not moved until Update places it.
    position = ownTransform->get_rotation() * startOffset + target->get_position();
}

void ConfigurableOrbitCamera::CaptureOffset(Vector3 cameraPosition)
{
    if (!Posing::IsPresent(target.Get()))
        return;
    startOffset = cameraPosition - target->get_position();
}

bool ConfigurableOrbitCamera::PanInProgress()
{
    // The camera component is required and its absence raises the null-reference failure, while a
    // camera without a pan component just counts as not panning.
    managed::Ref<VeltoEngine::Camera> camera = GetComponent<VeltoEngine::Camera>();
    if (!Posing::IsPresent(camera.Get()))
        managed::RaiseNullReferenceException();
    managed::Ref<PinchPanCamera> pan = camera->GetComponent<PinchPanCamera>();
    return Posing::IsPresent(pan.Get()) && pan->pendingCapture;
}

void ConfigurableOrbitCamera::Update()
{
    managed::Ref<VeltoEngine::Transform> own = Posing::TransformOf(this);
    const bool hasTarget = Posing::IsPresent(target.Get());
    if (hasTarget)
    {
        const Vector3 offset = own->get_position() - target->get_position();
        VeltoEngine::Debug::Log(managed::Box(offset).Get());
        // The press is recorded before the pan check below, so a press made during a held frame
        // still renews the offset.
        if (Input::GetMouseButtonDown(0))
        {
            pressOffset = offset;
            OrbitLog(ScreensTexts::kOrbitPressed);
        }
    }
    // Testing the target first means PanInProgress, with its need for a camera component, is not
    // reached without one. A held frame returns before the damping, so the velocities keep their
    // values and resume when the hold ends.
    if (!hasTarget || PanInProgress())
    {
        VeltoEngine::Debug::LogWarning(managed::String::Create(ScreensTexts::kOrbitHeld).Get());
        return;
    }

    // This adds to the velocity, not to the angle. At 0.02 seconds a frame a speed of 0.1 adds
    // 0.002; with a damping of 0.9 and no other input the turn settles at ten times that, 0.02
    // degrees a frame.
    if (autoRotate)
        yawVelocity += VeltoEngine::Time::get_deltaTime() * autoRotateSpeed * static_cast<float>(autoRotateSign);
    const int32_t touchCount = Input::get_touchCount();
    // Exactly one touch turns the camera; two belong to the pinch. A drag of 10 pixels at speed 1
    // adds 10 * 1 * 0.2 = 2 degrees a frame of yaw velocity.
    if (touchCount == 1)
    {
        const VeltoEngine::Vector2 delta = Input::GetTouch(0).get_deltaPosition();
        yawVelocity += delta.x * xSpeed * static_cast<float>(xSign) * 0.2f;
        pitchVelocity -= delta.y * ySpeed * static_cast<float>(ySign) * 0.2f;
    }

    // Permits A and B count only together, while C is enough alone.
    if (holdToSpin && ((spinPermitA && spinPermitB) || spinPermitC))
    {
        const bool fired = spinByAxis ? Input::GetAxis(spinAxis.Get()) != 0.0f : Input::GetKey(spinKey);
        if (fired)
        {
            spinLatched = true;
            // The latch takes the velocity after this frame's drag and automatic rotation were
            // added: 5 with a cap of 3 latches 3.
            spinVelocity = std::min(yawVelocity, spinSpeedCap);
        }
        // Once latched, the stored value replaces whatever the input added this frame, unless the
        // spin input fires again and stores a new one.
        if (spinLatched)
            yawVelocity = spinVelocity;
    }

    // The limits come after every source of velocity, so a latched spin or automatic rotation
    // stops at them too.
    if (yawLimitOn)
    {
        yawVelocity = OrbitLimitedVelocity(yaw, yawVelocity, yawMin, yawMax, yawOffset);
        // The tracked angle grows by the cut velocity, the same amount the transform turns below,
        // so the two stay in step while the limit is on.
        yaw += yawVelocity;
    }
    own->RotateEulerInSpace(Vector3(0.0f, yawVelocity, 0.0f), Space::World);
    // The offset shifts the whole range: limits of -60 and 60 with an offset of 10 allow -50 to
    // 70.
    if (pitchLimitOn)
    {
        pitchVelocity = OrbitLimitedVelocity(pitch, pitchVelocity, pitchMin, pitchMax, pitchOffset);
        pitch += pitchVelocity;
    }
    own->RotateEulerInSpace(Vector3(pitchVelocity, 0.0f, 0.0f), Space::Self);

    UpdatePinchDistance();
    if (collisionOn)
        UpdateCollisionDistance();

    // The rotation is read after this frame's turns, so the place fits the new view. Rescaling to
    // the length of the press offset keeps the distance: (0, 0, -10) turned half round gives (0,
    // 0, 10).
    const Vector3 turned = own->get_rotation() * pressOffset;
    position = target->get_position() + turned.get_normalized() * pressOffset.get_magnitude();
    if (touchCount == 1 || Input::GetMouseButton(0))
    {
        own->set_position(position);
        OrbitLog(ScreensTexts::kOrbitPlaced);
    }

    // Damping works per frame, not per second: 0.9 takes 10 to 9, then 8.1, so the coasting lasts
    // longer at a lower frame rate. A latched spin is exempt and keeps its speed.
    if (!(holdToSpin && spinLatched))
        yawVelocity *= xDamping;
    pitchVelocity *= yDamping;
}

void ConfigurableOrbitCamera::UpdatePinchDistance()
{
    if (Input::get_touchCount() == 2)
    {
        const float span = VeltoEngine::Vector2::Distance(Input::GetTouch(0).get_position(), Input::GetTouch(1).get_position());
        // The first frame of a pinch has no earlier span to compare with, so it only records one
        // and the distance does not jump.
        if (lastPinchSpan != 0.0f)
        {
            // Fingers closing from 300 to 200 pixels at zoom speed 5 add 5 * (100 * 0.01) = 5, so
            // 10 becomes 15; spreading them shortens the distance.
            currentDistance += zoomSpeed * ((lastPinchSpan - span) * 0.01f) * static_cast<float>(zoomSign);
            currentDistance = VeltoEngine::Mathf::Clamp(currentDistance, minDistance, maxDistance);
        }
        lastPinchSpan = span;
    }
    else
    {
        // Forgetting the span makes the next pinch start afresh instead of measuring against the
        // old one.
        lastPinchSpan = 0.0f;
    }
    // This clamp also runs without a pinch, so a start distance outside the limits, or limits
    // changed while running, take effect at the next update.
    currentDistance = VeltoEngine::Mathf::Clamp(currentDistance, minDistance, maxDistance);
}

void ConfigurableOrbitCamera::UpdateCollisionDistance()
{
    // The cast goes from the target outwards, so it reports the obstacle nearest to the target
    // within the set distance.
    const Vector3 from = target->get_position();
    const Vector3 direction = (Posing::TransformOf(this)->get_position() - from).get_normalized();
    VeltoEngine::RaycastHit hit{};
    if (VeltoEngine::Physics::SphereCastDistance(from, collisionRadius, direction, hit, distance))
        distance = hit.get_distance();
}
} // namespace Screens
