/*
 * Turns pointer and scroll readings into the pose of a camera that orbits a target, and into the
 * rotation of a first-person look. The orbit camera works in two halves: the input step only
 * changes yaw, pitch and the wanted distance, and the transform step turns those into a position
 * and rotation. Input is read in the late phase, while the transform step runs in the one phase
 * that updateMode selects. Both components take their starting angles from their own transform at
 * set-up, and share the same pointer lock, axis reading and angle maths.
 */
#include "App/Posing/Demos/OrbitCamera.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/SystemInfo.h"

// Registered under the name UpdateMode as a type nested in TargetOrbitCamera, although the C++
// enumeration stands at namespace level. The two numbers match its lowest and highest values, 0
// and 2.
void managed::ClassOf<Posing::CameraUpdateMode>::Describe(ClassBuilder<Posing::CameraUpdateMode>& d)
{
    d.Name(Posing::kPosingNamespace, "UpdateMode", Posing::kAppAssembly).NestedIn<Posing::TargetOrbitCamera>().Defines(0, 2);
}
MANAGED_ENUM_DEFINE(Posing::CameraUpdateMode)

namespace Posing
{
using VeltoEngine::Input;
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Time;
using VeltoEngine::Vector3;

namespace
{
float Axis(const char* name)
{
    // The temporary string reference lives until the end of the whole expression, so the raw
    // pointer stays valid during the GetAxis call.
    return Input::GetAxis(managed::String::Create(name).Get());
}

void LockPointer()
{
    VeltoEngine::Cursor::set_lockState(VeltoEngine::CursorLockMode::Locked);
    VeltoEngine::Cursor::set_visible(false);
}

// The right-hand factor acts first: pitch about the world right axis, then yaw about world up.
// Swapping the two would tilt the horizon once both angles are non-zero.
Quaternion YawPitch(float yaw, float pitch)
{
    return Quaternion::AngleAxis(yaw, Vector3::get_up()) * Quaternion::AngleAxis(pitch, Vector3::get_right());
}
} // namespace

void TargetOrbitCamera::Describe(managed::ClassBuilder<TargetOrbitCamera>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "TargetOrbitCamera", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &TargetOrbitCamera::target, kFieldPublic);
    d.Field("updateMode", &TargetOrbitCamera::updateMode, kFieldPublic);
    d.Field("lockCursor", &TargetOrbitCamera::lockCursor, kFieldPublic);
    d.Field("followSmoothly", &TargetOrbitCamera::followSmoothly, kFieldPublic);
    d.Field("followSpeed", &TargetOrbitCamera::followSpeed, kFieldPublic);
    d.Field("distance", &TargetOrbitCamera::distance, kFieldPublic);
    d.Field("minDistance", &TargetOrbitCamera::minDistance, kFieldPublic);
    d.Field("maxDistance", &TargetOrbitCamera::maxDistance, kFieldPublic);
    d.Field("zoomSpeed", &TargetOrbitCamera::zoomSpeed, kFieldPublic);
    d.Field("zoomStep", &TargetOrbitCamera::zoomStep, kFieldPublic);
    d.Field("rotationSensitivity", &TargetOrbitCamera::rotationSensitivity, kFieldPublic);
    d.Field("pitchMin", &TargetOrbitCamera::pitchMin, kFieldPublic);
    d.Field("pitchMax", &TargetOrbitCamera::pitchMax, kFieldPublic);
    d.Field("offset", &TargetOrbitCamera::offset, kFieldPublic);
    d.Field("rotateAlways", &TargetOrbitCamera::rotateAlways, kFieldPublic);
    d.Field("rotateOnLeftButton", &TargetOrbitCamera::rotateOnLeftButton, kFieldPublic);
    d.Field("rotateOnRightButton", &TargetOrbitCamera::rotateOnRightButton, kFieldPublic);
    d.Field("rotateOnMiddleButton", &TargetOrbitCamera::rotateOnMiddleButton, kFieldPublic);
    // The running state is public in C++ but registered as private and not serialized. SetUpEntry
    // gives yaw, pitch, targetDistance and followPosition their starting values.
    d.Field("yaw", &TargetOrbitCamera::yaw, kFieldPrivate | kFieldNotSerialized);
    d.Field("pitch", &TargetOrbitCamera::pitch, kFieldPrivate | kFieldNotSerialized);
    d.Field("targetDistance", &TargetOrbitCamera::targetDistance, kFieldPrivate | kFieldNotSerialized);
    d.Field("cameraPosition", &TargetOrbitCamera::cameraPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("cameraRotation", &TargetOrbitCamera::cameraRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("followPosition", &TargetOrbitCamera::followPosition, kFieldPrivate | kFieldNotSerialized);
    d.Method<&TargetOrbitCamera::SetUpEntry>("SetUpEntry");
    d.Method<&TargetOrbitCamera::FrameEntry>("FrameEntry");
    d.Method<&TargetOrbitCamera::PhysicsStepEntry>("PhysicsStepEntry");
    d.Method<&TargetOrbitCamera::LateEntry>("LateEntry");
    d.Method<&TargetOrbitCamera::UpdateInput>("UpdateInput");
    d.Method<&TargetOrbitCamera::UpdateTransform>("UpdateTransform");
    d.Method<&TargetOrbitCamera::ClampAngle>("ClampAngle", kMethodPublic | kMethodStatic).Params({"angle", "min", "max"});
    d.Property<&TargetOrbitCamera::get_yaw, &TargetOrbitCamera::set_yaw>("yaw");
    d.Property<&TargetOrbitCamera::get_pitch, &TargetOrbitCamera::set_pitch>("pitch");
    d.Property<&TargetOrbitCamera::get_targetDistance, &TargetOrbitCamera::set_targetDistance>("targetDistance");
    d.Method<&TargetOrbitCamera::Awake>("Awake", kMethodPrivate);
    d.Method<&TargetOrbitCamera::Update>("Update", kMethodPrivate);
    d.Method<&TargetOrbitCamera::FixedUpdate>("FixedUpdate", kMethodPrivate);
    d.Method<&TargetOrbitCamera::LateUpdate>("LateUpdate", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(TargetOrbitCamera)

float TargetOrbitCamera::ClampAngle(float angle, float min, float max)
{
    // One turn is added or taken off at most, so the input should be within two turns of zero.
    // With limits -20 and 80, 400 becomes 40 and stays, while -400 becomes -40 and ends at -20.
    if (angle < -360.0f)
        angle += 360.0f;
    if (angle > 360.0f)
        angle -= 360.0f;
    return Mathf::Clamp(angle, min, max);
}

void TargetOrbitCamera::SetUpEntry()
{
    VeltoEngine::Transform& own = *TransformOf(this);
    const Vector3 euler = own.get_eulerAngles();
    yaw = euler.y;
    pitch = euler.x;
    // Starting the wanted distance at the present one means there is no zoom left to catch up on,
    // and followPosition likewise starts smoothing from where the camera stands.
    targetDistance = distance;
    followPosition = own.get_position();
}

void TargetOrbitCamera::FrameEntry()
{
    // updateMode is tested on every call, so changing it while running moves the work to another
    // phase at once. In this mode the pose uses the angles left by the previous late step.
    if (updateMode == CameraUpdateMode::OnUpdate)
        UpdateTransform();
}

void TargetOrbitCamera::PhysicsStepEntry()
{
    if (updateMode == CameraUpdateMode::OnFixedUpdate)
        UpdateTransform();
}

void TargetOrbitCamera::LateEntry()
{
    // Input is handled here whatever the mode is. It comes first so that in late mode the pose
    // already contains this frame's motion.
    UpdateInput();
    if (updateMode == CameraUpdateMode::OnLateUpdate)
        UpdateTransform();
}

// Guards both halves of the step. Without a target or an enabled camera the pose, angles and zoom
// keep their last values, and the camera is looked up anew on each call.
bool TargetOrbitCamera::CanMove()
{
    if (!IsPresent(target.Get()))
        return false;
    managed::Ref<VeltoEngine::Camera> camera = GetComponent<VeltoEngine::Camera>();
    return IsPresent(camera.Get()) && camera->get_enabled();
}

void TargetOrbitCamera::UpdateInput()
{
    if (!CanMove())
        return;
    // Applied again on each input step, so a pointer released elsewhere is locked again while
    // lockCursor is set.
    if (lockCursor)
        LockPointer();
    // Buttons 0, 1 and 2 are left, right and middle. With rotateAlways set, the default, the
    // button options make no difference.
    const bool rotate = rotateAlways || (rotateOnLeftButton && Input::GetMouseButton(0)) || (rotateOnRightButton && Input::GetMouseButton(1)) ||
                        (rotateOnMiddleButton && Input::GetMouseButton(2));
    if (rotate)
    {
        // Yaw is left to grow without limit because a full turn gives the same rotation; only
        // pitch is clamped. The vertical reading is subtracted: at pitch 10 and sensitivity 3.5, a
        // reading of 2 gives 10 - 7 = 3.
        yaw += Axis(ContentNames::kDragHorizontalAxis) * rotationSensitivity;
        pitch = ClampAngle(pitch - Axis(ContentNames::kDragVerticalAxis) * rotationSensitivity, pitchMin, pitchMax);
    }
    const float scroll = Axis(ContentNames::kScrollWheelAxis);
    // Only the sign of the scroll counts, so a strong and a weak scroll in one frame both move the
    // wanted distance by one zoomStep. A positive reading brings the camera closer.
    const float zoom = scroll > 0.0f ? -zoomStep : (scroll < 0.0f ? zoomStep : 0.0f);
    // A value given through set_targetDistance is not limited there; it is brought into range here
    // at the next input step.
    targetDistance = Mathf::Clamp(targetDistance + zoom, minDistance, maxDistance);
}

void TargetOrbitCamera::UpdateTransform()
{
    if (!CanMove())
        return;
    const float dt = Time::get_deltaTime();
    // distance is both the configured start and the live value, so it changes while running. With
    // zoomSpeed 10 and a frame of 0.02 s it covers a fifth of the gap: from 10 towards 9 it goes
    // to 9.8.
    distance += (targetDistance - distance) * zoomSpeed * dt;
    cameraRotation = YawPitch(yaw, pitch);
    const Vector3 targetPosition = target->get_position();
    const Vector3 followed = followSmoothly ? Vector3::Lerp(followPosition, targetPosition, dt * followSpeed) : targetPosition;
    // Stored even when smoothing is off, so that switching followSmoothly on later starts from the
    // latest followed point and not from an old one.
    followPosition = followed;
    // The offset is added before the rotation, so it turns with the camera. With the defaults and
    // a distance of 10 this is (0, 1.5, -9.5): above and behind the followed point while yaw and
    // pitch are zero.
    const Vector3 back = offset - Vector3::get_forward() * distance;
    cameraPosition = followed + cameraRotation * back;
    VeltoEngine::Transform& own = *TransformOf(this);
    own.set_position(cameraPosition);
    own.set_rotation(cameraRotation);
}

void PointerLookRotator::Describe(managed::ClassBuilder<PointerLookRotator>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "PointerLookRotator", kAppAssembly).Flags(kTypeSealed);
    d.Field("sensitivity", &PointerLookRotator::sensitivity, kFieldPublic);
    d.Field("pitchMin", &PointerLookRotator::pitchMin, kFieldPublic);
    d.Field("pitchMax", &PointerLookRotator::pitchMax, kFieldPublic);
    d.Field("yaw", &PointerLookRotator::yaw, kFieldPrivate | kFieldNotSerialized);
    d.Field("pitch", &PointerLookRotator::pitch, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PointerLookRotator::SetUpEntry>("SetUpEntry");
    d.Method<&PointerLookRotator::UpdateRotation>("UpdateRotation");
    d.Method<&PointerLookRotator::ClampAngle>("ClampAngle", kMethodPublic | kMethodStatic).Params({"angle", "min", "max"});
    d.Method<&PointerLookRotator::Awake>("Awake", kMethodPrivate);
    d.Method<&PointerLookRotator::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PointerLookRotator)

void PointerLookRotator::SetUpEntry()
{
    const Vector3 euler = TransformOf(this)->get_eulerAngles();
    yaw = euler.y;
    pitch = euler.x;
}

// Unlike the orbit camera this has no guard and no lock option: each call locks the pointer and
// replaces the whole rotation. At pitch 88 and sensitivity 3, a vertical reading of -2 gives 94,
// which is held at 89.
void PointerLookRotator::UpdateRotation()
{
    LockPointer();
    yaw += Axis(ContentNames::kDragHorizontalAxis) * sensitivity;
    pitch = ClampAngle(pitch - Axis(ContentNames::kDragVerticalAxis) * sensitivity, pitchMin, pitchMax);
    TransformOf(this)->set_rotation(YawPitch(yaw, pitch));
}
} // namespace Posing
