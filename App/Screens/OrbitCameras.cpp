/*
 * Turns touch, mouse and wheel input into orbit, pan and zoom round a pivot for three camera
 * components, and keeps a flag for a press that landed on a collider. Each camera's update runs in
 * the same order: gates that may hold it still, then the gesture read into a velocity and a pan,
 * then the angles integrated, then the camera placed by OrbitPlace. The start methods look up the
 * objects these steps dereference, so they must run first; a missing object raises a null
 * reference exception when it is needed. The reset methods change stored state and leave moving
 * the camera to the next update that passes the gates.
 */
#include "App/Screens/OrbitCameras.h"

#include <cmath>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FramesTexts.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/ScreensKit.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"

namespace Screens
{
using managed::Ref;
using VeltoEngine::Input;
using VeltoEngine::Touch;
using VeltoEngine::TouchPhase;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
constexpr float kOrbitDegToRad = 0.017453292f;
constexpr float kOrbitRadToDeg = 57.29578f;
constexpr float kOrbitHalfPi = 1.5707964f;
// In radians, about 83 degrees. Both pitch limits stay short of a quarter turn (1.5708), where the
// view direction would line up with the world up axis that OrbitPlace hands to LookAt and the
// camera's roll would be undefined.
constexpr float kOrbitTouchPitchLimit = 1.45f;
constexpr float kOrbitMousePitchLimit = 1.41f;
constexpr float kOrbitMaximumFieldOfView = 74.9f;
// Radius units per unit of the wheel's axis.
constexpr float kOrbitWheelGain = 3.2f;
// Two finger deltas at most this many degrees apart move together (a pan).
constexpr float kOrbitPanAngle = 22.0f;
// Share of the screen height, measured from the bottom: on a screen 1000 pixels high the margin is
// the lowest 240.
constexpr float kOrbitBottomMarginShare = 0.24f;
constexpr float kOrbitPickDistance = 200.0f;
// The app mode that opens on its own stored angles; the other modes go back to zero angles in
// ApplyStoredView.
constexpr int32_t kOrbitStoredViewMode = 3;
constexpr float kOrbitStoredViewYaw = 1.6065f;
constexpr float kOrbitStartPitchOfStoredViewMode = -0.008736f;
constexpr float kOrbitStoredViewPitch = -0.00873f;

// Answers for the gate while no other one is installed: nothing pending and nothing blocked, so
// the rig runs freely.
class NoOrbitModeSwitch final : public ModeSwitchGate
{
public:
    bool IsPending() override { return false; }
    bool IsCameraBlocked() override { return false; }
};
class NoOrbitHotControl final : public GuiHotControl
{
public:
    // Zero stands for no control in use; the cameras compare the answer with zero and hold still
    // on any other value.
    int32_t HotControl() override { return 0; }
};
NoOrbitModeSwitch s_NoOrbitModeSwitch;
NoOrbitHotControl s_NoOrbitHotControl;

Ref<managed::String> OrbitText(const char* text)
{
    return managed::String::Create(text);
}

// Gives the raw pointer behind a reference, or raises when the object is not present, so callers
// can dereference the result without a check of their own. The presence test is Posing's, not a
// plain comparison with null.
template <class T> T* OrbitRequired(const Ref<T>& reference)
{
    if (!Posing::IsPresent(reference.Get()))
        managed::RaiseNullReferenceException();
    return reference.Get();
}

Ref<VeltoEngine::GameObject> OrbitTaggedObject(const char* tag)
{
    Ref<VeltoEngine::GameObject> found = VeltoEngine::GameObject::FindWithTag(OrbitText(tag).Get());
    OrbitRequired(found);
    return found;
}

// The camera must be a component of the holder itself; the holder is dereferenced unchecked, so
// callers pass an object they have already required.
Ref<VeltoEngine::Camera> OrbitCameraOf(VeltoEngine::GameObject* holder)
{
    Ref<VeltoEngine::Camera> camera = holder->GetComponent<VeltoEngine::Camera>();
    OrbitRequired(camera);
    return camera;
}

// Read from the preferences at each call, so ApplyStoredView follows a mode stored after Start
// ran.
int32_t OrbitStoredAppMode()
{
    return VeltoEngine::PlayerPrefs::GetIntOrZero(OrbitText(ContentNames::kAppModeKey).Get());
}

// The frame-strip swipe flag of the active scene's frame editor.
bool OrbitStripSwiped(VeltoEngine::GameObject* editorObject)
{
    // Checked before the scene is asked which of the two editor types it uses, since both branches
    // fetch their component from this object.
    OrbitRequired(Ref<VeltoEngine::GameObject>(editorObject));
    if (Frames::FrameEditorA::IsActiveSceneFirstEditors())
        return OrbitRequired(editorObject->GetComponent<Frames::FrameEditorA>())->scrubMode;
    return OrbitRequired(editorObject->GetComponent<Frames::FrameEditorB>())->scrubbing;
}

// The picker has to sit on the same object as the holder. Callers differ in what they pass: the
// rig passes itself, the other two cameras pass the main camera.
bool OrbitPickerHolds(VeltoEngine::Component* holder)
{
    return OrbitRequired(OrbitRequired(Ref<VeltoEngine::Component>(holder))->GetComponent<PointerPicker>())->hit;
}

// The touch and mouse orbit cameras' shared gate before any movement: a
// release of button 0 is remembered; the picker's hit on the main camera, a
// frame-strip swipe, disabled input, a fresh press in the bottom margin and a
// GUI control in use each hold the camera still this frame.
bool OrbitInputHeld(bool& released, VeltoEngine::GameObject* editorObject, const Ref<VeltoEngine::Camera>& mainCamera, bool inputEnabled,
                    float bottomMargin)
{
    // Comes before every return, so a release is remembered even in a frame in which something
    // else holds the camera.
    if (Input::GetMouseButtonUp(0))
        released = true;
    // Taken ahead of the combined test, so the editor is looked up in each call and its absence is
    // noticed even when the input is disabled.
    const bool swiped = OrbitStripSwiped(editorObject);
    if (OrbitPickerHolds(OrbitRequired(mainCamera)) || swiped || !inputEnabled)
        return true;
    // Both halves matter. A gesture clears `released` when it starts, so a drag begun above the
    // margin carries on when the pointer slides down into it, while a press that starts inside the
    // margin finds `released` still true and is ignored.
    if (Input::get_mousePosition().y <= bottomMargin && released)
        return true;
    return GetGuiHotControl().HotControl() != 0;
}

float OrbitAxisValue(const char* name)
{
    return Input::GetAxis(OrbitText(name).Get());
}

bool OrbitModifierHeld()
{
    return Input::GetKey(OrbitText(ContentNames::kOrbitModifierKey).Get());
}

// The angle shown: the nearest quarter turn when the angle lies within the
// window around it (halves of a step to the even one), else the angle.
float OrbitSnappedAngle(float angle, float& step, float window)
{
    // Example with a window of 10: 1.5 rad is 85.9 degrees, the step is 1, and 90 lies 4.1 degrees
    // away, so the result is a quarter turn, 1.5708. At 0.5 rad (28.6 degrees) the step is 0 and
    // the distance 28.6, so the angle comes back as it was. The step is written in both cases.
    step = std::nearbyint(angle * kOrbitRadToDeg / 90.0f);
    return std::fabs(step * 90.0f - angle * kOrbitRadToDeg) < window ? step * 90.0f * kOrbitDegToRad : angle;
}

// The pitch takes the frame's step only while it stays inside the limit.
void OrbitIntegrate(const Vector3& velocity, float& yaw, float& pitch, float limit)
{
    // The velocity is in degrees per update and is not scaled by the frame time. Yaw has no limit
    // and may grow past a full turn; the sines and cosines in OrbitPlace take care of the wrap.
    yaw += velocity.x * kOrbitDegToRad;
    // A step beyond the limit is dropped whole, not cut to fit: from a pitch of 1.44 with a limit
    // of 1.45, a velocity.y of -2 gives 1.475 and the pitch stays at 1.44.
    const float candidate = pitch - velocity.y * kOrbitDegToRad;
    if (std::fabs(candidate) < limit)
        pitch = candidate;
}

// Camera at the orbit offset round the target, the target panned along the
// camera's right and up axes first; the camera then looks at the target.
Vector3 OrbitPlace(VeltoEngine::Transform& camera, VeltoEngine::Transform* target, float radius, float a, float pitch, float panX,
                   float panY)
{
    // The added quarter turn makes pitch 0 the horizon: sin(b) is the cosine of the pitch and
    // -cos(b) its sine. With radius -18 and both angles 0 the offset is (0, 0, -18), so a negative
    // radius puts the camera on the negative z side of the pivot.
    const float b = pitch + kOrbitHalfPi;
    const Vector3 offset(radius * std::sin(a) * std::sin(b), -radius * std::cos(b), radius * std::cos(a) * std::sin(b));
    camera.set_position(offset);
    OrbitRequired(Ref<VeltoEngine::Transform>(target));
    // Changing the position leaves the rotation alone, so these axes are still those of the
    // previous orientation; LookAt below turns the camera only after the pan is done.
    const Vector3 pan = camera.get_up() * panY + camera.get_right() * panX;
    // The up and right axes are already in world space, so the move must be too. It shifts the
    // target object itself, which means a pan lasts after the gesture ends.
    target->Translate(pan, VeltoEngine::Space::World);
    // Read after the translation, so that the camera and its look direction include this frame's
    // pan.
    const Vector3 pivot = target->get_position();
    camera.set_position(offset + pivot);
    camera.LookAt(pivot, Vector3::get_up());
    return offset;
}

// The two-finger deltas are at most kOrbitPanAngle apart.
bool OrbitFingersMoveTogether(const Touch& t0, const Touch& t1)
{
    // The angle compares directions, not lengths: deltas (10, 0) and (10, 2) are about 11 degrees
    // apart and count as a pan, while opposite deltas are 180 degrees apart and do not.
    return Vector2::Angle(t0.get_deltaPosition(), t1.get_deltaPosition()) <= kOrbitPanAngle;
}

bool OrbitMoved(const Touch& touch)
{
    // A finger that has just landed, rests or lifts is in another phase and does not count.
    return touch.get_phase() == TouchPhase::Moved;
}

// The rig's gesture lines, one a gesture: a line when the gesture starts or
// changes kind, none while it goes on (`logged` holds the kind last logged,
// 0 once the fingers have lifted).
constexpr int32_t kLoggedOrbit = 1;
constexpr int32_t kLoggedPinch = 2;

// The string is created only when a line is due. Orbit, pinch, orbit without lifting gives three
// lines; pans do not call this, so orbit, pan, orbit gives one.
void RigLog(const char* text, int32_t kind, int32_t& logged)
{
    if (logged == kind)
        return;
    logged = kind;
    VeltoEngine::Debug::Log(OrbitText(text).Get());
}
} // namespace

// The unnamed pointer is never read; its type selects the overload for this interface. The object
// returned has static storage, so the reference stays valid while the program runs.
ModeSwitchGate& SeamDefault(const ModeSwitchGate*)
{
    return s_NoOrbitModeSwitch;
}

GuiHotControl& SeamDefault(const GuiHotControl*)
{
    return s_NoOrbitHotControl;
}

// ---- PointerPicker ----

void PointerPicker::Describe(managed::ClassBuilder<PointerPicker>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "PointerPicker", kAppAssembly).Flags(kTypeSealed);
    d.Field("hit", &PointerPicker::hit, kFieldPublic);
    d.Method<&PointerPicker::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PointerPicker)

void PointerPicker::Update()
{
    // The ray is cast only in the frame of the press. The result then stands for the whole drag,
    // so moving on or off a collider later does not change it.
    if (Input::GetMouseButtonDown(0))
    {
        // The first touch is mouse button 0; without touches the pointer
        // stands where it would be.
        const Vector3 pointer =
            Input::get_touchCount() > 0 ? Vector2::op_ImplicitToVector3(Input::GetTouch(0).get_position()) : Input::get_mousePosition();
        // Needs a camera on the picker's own object, since the pointer is turned into a ray
        // through that camera.
        const VeltoEngine::Ray ray = OrbitCameraOf(get_gameObject().Get())->ScreenPointToRay(pointer);
        VeltoEngine::RaycastHit found{};
        // Only whether something was struck within the distance is kept; a press that strikes
        // nothing also clears an earlier hit. The details in `found` are dropped.
        hit = VeltoEngine::Physics::RaycastRayHitMask(ray, found, kOrbitPickDistance, VeltoEngine::Physics::kDefaultRaycastLayers);
    }
    // Tested after the press, so a press and release within one frame leave the flag false.
    if (Input::GetMouseButtonUp(0))
        hit = false;
}

// ---- CameraRig ----

CameraRig::CameraRig()
    : screenWidth(static_cast<float>(VeltoEngine::Screen::get_width())), screenHeight(static_cast<float>(VeltoEngine::Screen::get_height()))
{
}

void CameraRig::Describe(managed::ClassBuilder<CameraRig>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "CameraRig", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &CameraRig::target, kFieldPublic);
    d.Field("orbitVelocity", &CameraRig::orbitVelocity, kFieldPublic);
    d.Field("offset", &CameraRig::offset, kFieldPrivate);
    d.Field("pinchSpeed", &CameraRig::pinchSpeed, kFieldPublic);
    d.Field("radius", &CameraRig::radius, kFieldPublic);
    d.Field("shownYaw", &CameraRig::shownYaw, kFieldPublic);
    d.Field("shownPitch", &CameraRig::shownPitch, kFieldPublic);
    d.Field("panX", &CameraRig::panX, kFieldPrivate);
    d.Field("panY", &CameraRig::panY, kFieldPrivate);
    d.Field("panGain", &CameraRig::panGain, kFieldPublic);
    d.Field("storedPivotPosition", &CameraRig::storedPivotPosition, kFieldPrivate);
    d.Field("storedFieldOfView", &CameraRig::storedFieldOfView, kFieldPrivate);
    d.Field("mainCamera", &CameraRig::mainCamera, kFieldPrivate);
    d.Field("companionObject", &CameraRig::companionObject, kFieldPrivate);
    d.Field("editorObject", &CameraRig::editorObject, kFieldPrivate);
    d.Field("secondCamera", &CameraRig::secondCamera, kFieldPrivate);
    d.Field("inActiveArea", &CameraRig::inActiveArea, kFieldPrivate);
    d.Field("inputEnabled", &CameraRig::inputEnabled, kFieldPublic);
    d.Field("screenWidth", &CameraRig::screenWidth, kFieldPrivate);
    d.Field("screenHeight", &CameraRig::screenHeight, kFieldPrivate);
    d.Field("bottomMargin", &CameraRig::bottomMargin, kFieldPrivate);
    d.Field("released", &CameraRig::released, kFieldPrivate);
    d.Field("minimumFieldOfView", &CameraRig::minimumFieldOfView, kFieldPrivate);
    d.Field("modeSwitchRecord", &CameraRig::modeSwitchRecord, kFieldPrivate);
    d.Field("yawStep", &CameraRig::yawStep, kFieldPrivate);
    d.Field("pitchStep", &CameraRig::pitchStep, kFieldPrivate);
    d.Field("yaw", &CameraRig::yaw, kFieldPrivate);
    d.Field("pitch", &CameraRig::pitch, kFieldPrivate);
    d.Field("snapDegrees", &CameraRig::snapDegrees, kFieldPublic);
    // This field and the next are working state kept out of serialized data: the first returns to
    // 0 whenever no finger is down, the second is chosen from the app mode in Start.
    d.Field("loggedGesture", &CameraRig::loggedGesture, kFieldPrivate | kFieldNotSerialized);
    d.Field("wheelRadiusLimit", &CameraRig::wheelRadiusLimit, kFieldPrivate | kFieldNotSerialized);
    d.Method<&CameraRig::Start>("Start", kMethodPrivate);
    d.Method<&CameraRig::Update>("Update", kMethodPrivate);
    d.Method<&CameraRig::GetRadius>("GetRadius");
    d.Method<&CameraRig::ApplyStoredView>("ApplyStoredView");
}
MANAGED_CLASS_DEFINE(CameraRig)

void CameraRig::Start()
{
    target = managed::As<VeltoEngine::Transform>(OrbitTaggedObject(ContentNames::kFigurePivotTag)->get_transform().Get());
    // Covers the cast as well as the lookup: a transform that is not of the expected type stops
    // start-up here rather than in the first placement.
    OrbitRequired(target);
    editorObject = OrbitTaggedObject(Frames::FramesTexts::kFrameEditorTag);
    mainCamera = OrbitCameraOf(OrbitTaggedObject(ContentNames::kMainCameraTag).Get());
    // Not required at this point, so the rig starts without a companion; its absence raises only
    // when ApplyStoredView is called.
    companionObject = VeltoEngine::GameObject::Find(OrbitText(ContentNames::kCameraCompanionObjectName).Get());
    // Taken before any pan can move the pivot, so that ApplyStoredView can put it back.
    storedPivotPosition = target->get_position();
    storedFieldOfView = OrbitCameraOf(get_gameObject().Get())->get_fieldOfView();
    // The main camera's first child must exist and carry a camera of its own; pinching keeps its
    // field of view equal to the main one's.
    Ref<VeltoEngine::Transform> firstChild = Posing::TransformOf(mainCamera.Get())->GetChild(0);
    secondCamera = OrbitCameraOf(OrbitRequired(firstChild)->get_gameObject().Get());
    inputEnabled = true;
    bottomMargin = screenHeight * kOrbitBottomMarginShare;
    // Starts as if a release had been seen, so a first press in the bottom margin is ignored.
    released = true;
    inActiveArea = false;
    yaw = shownYaw;
    pitch = shownPitch;
    // Indexed by app mode, with a filler at 0. Mode 2 lets a pinch narrow the view to 3.9 degrees;
    // a mode outside 1 to 5 keeps the field's present value, which the range check also needs to
    // stay inside the table.
    static constexpr float kMinimumFieldOfViewByMode[] = {0.0f, 19.9f, 3.9f, 2.9f, 2.5f, 0.9f};
    const int32_t mode = OrbitStoredAppMode();
    if (mode >= 1 && mode <= 5)
        minimumFieldOfView = kMinimumFieldOfViewByMode[mode];
    // Only the size counts, as Update takes the absolute value: mode 2 stops the wheel at a
    // distance of 2.5.
    static constexpr float kWheelRadiusLimitByMode[] = {0.0f, -4.5f, -2.5f, -2.5f, -2.5f, -0.9f};
    if (mode >= 1 && mode <= 5)
        wheelRadiusLimit = kWheelRadiusLimitByMode[mode];
    if (mode == kOrbitStoredViewMode)
    {
        shownYaw = kOrbitStoredViewYaw;
        shownPitch = kOrbitStartPitchOfStoredViewMode;
    }
}

// Fills in the velocity and pan that Update applies straight afterwards; a pinch is the exception,
// as it writes the fields of view here and leaves nothing to apply.
void CameraRig::Gesture()
{
    const int32_t touches = Input::get_touchCount();
    if (touches == 1 && OrbitMoved(Input::GetTouch(0)))
    {
        RigLog(ScreensTexts::kRigOrbit, kLoggedOrbit, loggedGesture);
        // Marks the drag as under way, which keeps the bottom margin test from stopping it.
        released = false;
        const float ax = OrbitAxisValue(ContentNames::kDragHorizontalAxis);
        const float ay = OrbitAxisValue(ContentNames::kDragVerticalAxis);
        // OrbitIntegrate subtracts y, so the minus sign here makes an upward axis value raise the
        // pitch: axes 1.5 and 0.5 give (3, -1), which adds 3 degrees of yaw and 1 degree of pitch.
        orbitVelocity = Vector3(2.0f * ax, -2.0f * ay, 0.0f);
        if (OrbitModifierHeld())
        {
            // With the modifier held the same drag pans instead, by the bare axis values without
            // panGain, and the velocity is cleared so the view does not turn as well.
            panX = -ax;
            panY = -ay;
            orbitVelocity = Vector3(0.0f, 0.0f, 0.0f);
        }
        return;
    }
    if (touches == 2)
    {
        released = false;
        const Touch t0 = Input::GetTouch(0);
        const Touch t1 = Input::GetTouch(1);
        // Resting fingers move nothing: the last pan would otherwise be
        // applied again every frame.
        if (!OrbitMoved(t0) && !OrbitMoved(t1))
        {
            orbitVelocity = Vector3(0.0f, 0.0f, 0.0f);
            panX = panY = 0.0f;
            return;
        }
        if (OrbitFingersMoveTogether(t0, t1))
        {
            // The pivot moves against the drag, so the picture appears to follow the fingers.
            panX = -OrbitAxisValue(ContentNames::kDragHorizontalAxis) * panGain;
            panY = -OrbitAxisValue(ContentNames::kDragVerticalAxis) * panGain;
            return;
        }
        const Vector2 p0 = t0.get_position();
        const Vector2 p1 = t1.get_position();
        // Position minus delta is where each finger was before. Fingers now at x 100 and 300 with
        // deltas -10 and 10 were at 110 and 290: previous 180, current 200, and with a pinchSpeed
        // of 0.072 the change is -1.44 degrees. Spreading the fingers therefore narrows the view
        // and zooms in.
        const float previous = (p0 - t0.get_deltaPosition() - (p1 - t1.get_deltaPosition())).get_magnitude();
        const float current = (p0 - p1).get_magnitude();
        RigLog(ScreensTexts::kRigPinch, kLoggedPinch, loggedGesture);
        const float change = (previous - current) * pinchSpeed;
        VeltoEngine::Camera& main = *OrbitRequired(mainCamera);
        VeltoEngine::Camera& second = *OrbitRequired(secondCamera);
        main.set_fieldOfView(main.get_fieldOfView() + change);
        second.set_fieldOfView(second.get_fieldOfView() + change);
        main.set_fieldOfView(VeltoEngine::Mathf::Clamp(main.get_fieldOfView(), minimumFieldOfView, kOrbitMaximumFieldOfView));
        // Takes the main camera's value, not its own, so the two end up equal even if they
        // differed before the pinch.
        second.set_fieldOfView(VeltoEngine::Mathf::Clamp(main.get_fieldOfView(), minimumFieldOfView, kOrbitMaximumFieldOfView));
        orbitVelocity = Vector3(0.0f, 0.0f, 0.0f);
        panX = panY = 0.0f;
        return;
    }
    orbitVelocity = Vector3(0.0f, 0.0f, 0.0f);
    panX = panY = 0.0f;
}

void CameraRig::Update()
{
    // Done ahead of the gates, so lifting the fingers while the rig is blocked still lets the next
    // gesture write its line.
    if (Input::get_touchCount() == 0)
        loggedGesture = 0;
    ModeSwitchGate& gate = GetModeSwitchGate();
    if (gate.IsPending() || gate.IsCameraBlocked())
        return;
    // Placed before the active area test, so a release outside the area is remembered too.
    if (Input::GetMouseButtonUp(0))
        released = true;
    const Vector3 pointer = Input::get_mousePosition();
    // On a screen of 1000 by 500 pixels the area runs from x 60 to 945 and y 120 to 487.5. Outside
    // it the rig returns at once, so a drag that leaves the area stops until the pointer comes
    // back.
    inActiveArea = pointer.x >= 0.06f * screenWidth && pointer.x <= 0.945f * screenWidth && pointer.y >= 0.24f * screenHeight &&
                   pointer.y <= 0.975f * screenHeight;
    if (!inActiveArea)
        return;
    // The desktop's wheel, above the bottom margin and before the other
    // gates, as the wheel camera has it: a step away from the user brings the
    // camera nearer the pivot along its radius, never nearer than the mode's
    // limit, and a step towards the user takes it away without a bound; the
    // next update that passes the gates places it. The radius keeps its sign
    // (the side of the pivot the camera stands on).
    if (const float wheel = OrbitAxisValue(ContentNames::kScrollWheelAxis);
        wheel != 0.0f && pointer.x >= -1.0f && pointer.x <= screenWidth && pointer.y >= bottomMargin && pointer.y <= screenHeight)
    {
        const float side = radius < 0.0f ? -1.0f : 1.0f;
        const float nearest = std::fabs(wheelRadiusLimit);
        const float length = std::fabs(radius);
        // With radius -18 and a wheel value of 0.5 the length drops by 1.6 and the radius becomes
        // -16.4. With a limit of 2.5, a length of 3 would fall to 1.4 and is held at 2.5. A length
        // already at or inside the limit takes the second branch, where fmin discards inward steps
        // and only outward ones count.
        radius = side * (length > nearest ? std::fmax(length - wheel * kOrbitWheelGain, nearest) : length - std::fmin(wheel, 0.0f) * kOrbitWheelGain);
    }
    const bool swiped = OrbitStripSwiped(editorObject.Get());
    if (OrbitPickerHolds(this) || swiped || !inputEnabled)
        return;
    if (pointer.y <= bottomMargin && released)
        return;
    if (GetGuiHotControl().HotControl() != 0)
        return;
    // Must come before the integration and placement, which consume the velocity and pan it sets
    // for this frame.
    Gesture();
    OrbitIntegrate(orbitVelocity, yaw, pitch, kOrbitTouchPitchLimit);
    // The raw yaw is kept apart from the shown one. With a window of 10, raw 85 degrees shows as
    // 90 and raw 79 shows as 79; were the snapped value written back, a slow drag could never
    // leave the window.
    shownYaw = OrbitSnappedAngle(yaw, yawStep, snapDegrees);
    shownPitch = OrbitSnappedAngle(pitch, pitchStep, snapDegrees);
    offset = OrbitPlace(*Posing::TransformOf(this), target.Get(), radius, shownYaw, shownPitch, panX, panY);
}

void CameraRig::ApplyStoredView()
{
    const bool storedViewMode = OrbitStoredAppMode() == kOrbitStoredViewMode;
    // Raw angles, which the next active update snaps: 1.6065 rad is 92.05 degrees and, with the
    // default window of 10, shows as exactly 90, while the pitch of about -0.5 degrees shows as 0.
    yaw = storedViewMode ? kOrbitStoredViewYaw : 0.0f;
    pitch = storedViewMode ? kOrbitStoredViewPitch : 0.0f;
    // Undoes all panning at once. The radius is not touched, so a distance set with the wheel
    // remains.
    OrbitRequired(target)->set_position(storedPivotPosition);
    Ref<TouchOrbitCamera> companion = OrbitRequired(companionObject)->GetComponent<TouchOrbitCamera>();
    OrbitRequired(companion);
    companion->shownYaw = shownYaw;
    companion->shownPitch = shownPitch;
    // The camera on this object, the same one Start read the stored value from; the second camera
    // gets the same value.
    OrbitCameraOf(get_gameObject().Get())->set_fieldOfView(storedFieldOfView);
    OrbitRequired(secondCamera)->set_fieldOfView(storedFieldOfView);
}

// ---- TouchOrbitCamera ----

void TouchOrbitCamera::Describe(managed::ClassBuilder<TouchOrbitCamera>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "TouchOrbitCamera", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &TouchOrbitCamera::target, kFieldPublic);
    d.Field("orbitVelocity", &TouchOrbitCamera::orbitVelocity, kFieldPublic);
    d.Field("offset", &TouchOrbitCamera::offset, kFieldPrivate);
    d.Field("radius", &TouchOrbitCamera::radius, kFieldPublic);
    d.Field("shownYaw", &TouchOrbitCamera::shownYaw, kFieldPublic);
    d.Field("shownPitch", &TouchOrbitCamera::shownPitch, kFieldPublic);
    d.Field("panX", &TouchOrbitCamera::panX, kFieldPrivate);
    d.Field("panY", &TouchOrbitCamera::panY, kFieldPrivate);
    d.Field("panGain", &TouchOrbitCamera::panGain, kFieldPublic);
    d.Field("startPosition", &TouchOrbitCamera::startPosition, kFieldPrivate);
    d.Field("mainCamera", &TouchOrbitCamera::mainCamera, kFieldPrivate);
    d.Field("editorObject", &TouchOrbitCamera::editorObject, kFieldPrivate);
    d.Field("inputEnabled", &TouchOrbitCamera::inputEnabled, kFieldPublic);
    d.Field("bottomMargin", &TouchOrbitCamera::bottomMargin, kFieldPrivate);
    d.Field("released", &TouchOrbitCamera::released, kFieldPrivate);
    d.Field("yawStep", &TouchOrbitCamera::yawStep, kFieldPrivate);
    d.Field("pitchStep", &TouchOrbitCamera::pitchStep, kFieldPrivate);
    d.Field("yaw", &TouchOrbitCamera::yaw, kFieldPrivate);
    d.Field("pitch", &TouchOrbitCamera::pitch, kFieldPrivate);
    d.Field("snapDegrees", &TouchOrbitCamera::snapDegrees, kFieldPublic);
    d.Field("loggedGesture", &TouchOrbitCamera::loggedGesture, kFieldPrivate | kFieldNotSerialized);
    d.Method<&TouchOrbitCamera::Start>("Start", kMethodPrivate);
    d.Method<&TouchOrbitCamera::Update>("Update", kMethodPrivate);
    d.Method<&TouchOrbitCamera::ResetView>("ResetView");
}
MANAGED_CLASS_DEFINE(TouchOrbitCamera)

void TouchOrbitCamera::Start()
{
    // The target is not looked up here as the rig does: it has to be assigned before the first
    // update that passes the gates, or OrbitPlace raises.
    mainCamera = OrbitCameraOf(OrbitTaggedObject(ContentNames::kMainCameraTag).Get());
    startPosition = Posing::TransformOf(this)->get_position();
    editorObject = OrbitTaggedObject(Frames::FramesTexts::kFrameEditorTag);
    // Measured once, so a later change of the screen height does not move the margin.
    bottomMargin = static_cast<float>(VeltoEngine::Screen::get_height()) * kOrbitBottomMarginShare;
    released = true;
    yaw = shownYaw;
    pitch = shownPitch;
}

void TouchOrbitCamera::Update()
{
    if (Input::get_touchCount() == 0)
        loggedGesture = 0;
    // `released` goes in by reference, because the gate itself records the button's release in it.
    if (OrbitInputHeld(released, editorObject.Get(), mainCamera, inputEnabled, bottomMargin))
        return;
    const int32_t touches = Input::get_touchCount();
    if (touches == 1 && OrbitMoved(Input::GetTouch(0)))
    {
        RigLog(ScreensTexts::kRigOrbit, kLoggedOrbit, loggedGesture);
        released = false;
        const float ax = OrbitAxisValue(ContentNames::kDragHorizontalAxis);
        const float ay = OrbitAxisValue(ContentNames::kDragVerticalAxis);
        orbitVelocity = Vector3(2.0f * ax, -2.0f * ay, 0.0f);
        if (OrbitModifierHeld())
        {
            // As in the rig, the modifier turns the drag into a pan without panGain.
            panX = -ax;
            panY = -ay;
            orbitVelocity = Vector3(0.0f, 0.0f, 0.0f);
        }
    }
    else if (touches == 2)
    {
        released = false;
        const Touch t0 = Input::GetTouch(0);
        const Touch t1 = Input::GetTouch(1);
        // Resting fingers move nothing (see CameraRig); apart, they stop.
        if ((OrbitMoved(t0) || OrbitMoved(t1)) && OrbitFingersMoveTogether(t0, t1))
        {
            panX = -OrbitAxisValue(ContentNames::kDragHorizontalAxis) * panGain;
            panY = -OrbitAxisValue(ContentNames::kDragVerticalAxis) * panGain;
        }
        else
        {
            // Also reached when moving fingers diverge: this camera has no zoom, so a pinch simply
            // holds it still.
            orbitVelocity = Vector3(0.0f, 0.0f, 0.0f);
            panX = panY = 0.0f;
        }
    }
    else
    {
        orbitVelocity = Vector3(0.0f, 0.0f, 0.0f);
        panX = panY = 0.0f;
    }
    OrbitIntegrate(orbitVelocity, yaw, pitch, kOrbitTouchPitchLimit);
    shownYaw = OrbitSnappedAngle(yaw, yawStep, snapDegrees);
    shownPitch = OrbitSnappedAngle(pitch, pitchStep, snapDegrees);
    // Places with the snapped angles, while yaw and pitch go on accumulating unsnapped.
    offset = OrbitPlace(*Posing::TransformOf(this), target.Get(), radius, shownYaw, shownPitch, panX, panY);
}

void TouchOrbitCamera::ResetView()
{
    // Clears the raw angles only. The shown angles follow at the next active update, which also
    // works out the offset anew from radius and angles; a panned target stays where it is.
    yaw = pitch = 0.0f;
    offset = startPosition;
}

// ---- MouseOrbitCamera ----

void MouseOrbitCamera::Describe(managed::ClassBuilder<MouseOrbitCamera>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "MouseOrbitCamera", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &MouseOrbitCamera::target, kFieldPublic);
    d.Field("orbitVelocity", &MouseOrbitCamera::orbitVelocity, kFieldPublic);
    d.Field("offset", &MouseOrbitCamera::offset, kFieldPrivate);
    d.Field("radius", &MouseOrbitCamera::radius, kFieldPublic);
    // This camera has no separate shown angles: yaw and pitch are public, go into the placement
    // unsnapped and can be set from outside.
    d.Field("yaw", &MouseOrbitCamera::yaw, kFieldPublic);
    d.Field("pitch", &MouseOrbitCamera::pitch, kFieldPublic);
    d.Field("panX", &MouseOrbitCamera::panX, kFieldPrivate);
    d.Field("panY", &MouseOrbitCamera::panY, kFieldPrivate);
    d.Field("panGain", &MouseOrbitCamera::panGain, kFieldPublic);
    d.Field("startPosition", &MouseOrbitCamera::startPosition, kFieldPrivate);
    d.Field("mainCamera", &MouseOrbitCamera::mainCamera, kFieldPrivate);
    d.Field("editorObject", &MouseOrbitCamera::editorObject, kFieldPrivate);
    d.Field("inputEnabled", &MouseOrbitCamera::inputEnabled, kFieldPublic);
    d.Field("bottomMargin", &MouseOrbitCamera::bottomMargin, kFieldPrivate);
    d.Field("released", &MouseOrbitCamera::released, kFieldPrivate);
    d.Method<&MouseOrbitCamera::Start>("Start", kMethodPrivate);
    d.Method<&MouseOrbitCamera::Update>("Update", kMethodPrivate);
    d.Method<&MouseOrbitCamera::ResetView>("ResetView");
}
MANAGED_CLASS_DEFINE(MouseOrbitCamera)

void MouseOrbitCamera::Start()
{
    startPosition = Posing::TransformOf(this)->get_position();
    editorObject = OrbitTaggedObject(Frames::FramesTexts::kFrameEditorTag);
    mainCamera = OrbitCameraOf(OrbitTaggedObject(ContentNames::kMainCameraTag).Get());
    bottomMargin = static_cast<float>(VeltoEngine::Screen::get_height()) * kOrbitBottomMarginShare;
    // The first press in the bottom margin is ignored, as with the touch cameras.
    released = true;
}

void MouseOrbitCamera::Update()
{
    if (OrbitInputHeld(released, editorObject.Get(), mainCamera, inputEnabled, bottomMargin))
        return;
    const float ax = OrbitAxisValue(ContentNames::kDragHorizontalAxis);
    const float ay = OrbitAxisValue(ContentNames::kDragVerticalAxis);
    const bool modifier = OrbitModifierHeld();
    // The left button orbits, but not with the modifier held. An axis value of 0.4 turns the view
    // by 2 degrees in one update.
    if (Input::GetMouseButton(0) && !modifier)
    {
        released = false;
        orbitVelocity = Vector3(5.0f * ax, -5.0f * ay, 0.0f);
    }
    else if (Input::GetMouseButton(1) && modifier)
        released = false;
    else if (Input::GetMouseButton(2))
    {
        released = false;
        // The middle button pans with or without the modifier, as long as neither branch above has
        // taken the frame.
        panX = -ax * panGain;
        panY = -ay * panGain;
    }
    else
    {
        // No button of interest is down, so the last drag's values must go, or the camera would
        // keep turning and sliding by itself.
        orbitVelocity = Vector3(0.0f, 0.0f, 0.0f);
        panX = panY = 0.0f;
    }
    // About 81 degrees, a little tighter than the touch cameras' limit.
    OrbitIntegrate(orbitVelocity, yaw, pitch, kOrbitMousePitchLimit);
    offset = OrbitPlace(*Posing::TransformOf(this), target.Get(), radius, yaw, pitch, panX, panY);
}

void MouseOrbitCamera::ResetView()
{
    // Takes effect on screen at the next update that passes the gates, where the camera is placed
    // at angles of zero round the target's current position.
    yaw = pitch = 0.0f;
    offset = startPosition;
}
} // namespace Screens
