/*
 * Turns both cameras back to a named view in steps over several frames, and lets a drag on a view
 * object rotate two objects. TurnBack takes over the rig's yaw, pitch and radius, switches both
 * orbit cameras off and starts the TurnBackStep coroutine. That measures the remaining angles on
 * the main camera and calls CommonStep once per frame until both are small, when the state goes
 * back to the orbit cameras. Distances and steps are in degrees, while yaw and pitch are kept in
 * radians. ViewDragRotator shares only the helpers and the view names.
 */
#include "App/Screens/ViewTurnBack.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/ConfigurableOrbitCamera.h"
#include "App/Screens/OrbitCameras.h"
#include "App/Screens/PinchPanCamera.h"
#include "App/Screens/ScreensKit.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Input.h"

namespace Screens
{
using managed::Ref;
using VeltoEngine::Vector3;

namespace
{
constexpr float kTurnDegToRad = 0.017453292f;
constexpr float kTurnHalfPi = 1.5707964f;
// In degrees, for yaw and pitch alike. The window reaches 0.2 to either side of the target, so it
// is 0.4 wide and the finest step of 0.33 can't jump over it.
constexpr double kTurnCloseEnough = 0.2;
constexpr float kTurnSecondRadius = 4.0f;
constexpr float kTurnRadiusInset = 0.2f;
// Seconds a press must last before a drag turns anything, so that a short tap leaves the objects
// still.
constexpr float kViewDragPressDelay = 0.2f;
constexpr float kViewDragGain = 0.85f;

Ref<managed::String> TurnText(const char* text)
{
    return managed::String::Create(text);
}

void TurnLog(const std::string& text)
{
    VeltoEngine::Debug::Log(TurnText(text.c_str()).Get());
}

// Goes through the managed formatter, so logged numbers have its form and not that of
// std::to_string.
std::string TurnNumber(float value)
{
    return managed::String::ToUTF8(managed::Strings::Format(TurnText("{0}").Get(), value).Get()).c_str();
}

template <class T> T* TurnRequired(const Ref<T>& reference)
{
    if (!Posing::IsPresent(reference.Get()))
        managed::RaiseNullReferenceException();
    return reference.Get();
}

Ref<VeltoEngine::GameObject> TurnTagged(const char* tag)
{
    Ref<VeltoEngine::GameObject> found = VeltoEngine::GameObject::FindWithTag(TurnText(tag).Get());
    TurnRequired(found);
    return found;
}

// Raises if the holder or the component is missing, so callers can use the result straight away.
template <class T> Ref<T> TurnComponent(VeltoEngine::Component* holder)
{
    Ref<T> component = TurnRequired(Ref<VeltoEngine::Component>(holder))->GetComponent<T>();
    TurnRequired(component);
    return component;
}

// The view's index 1 to 6 from the object's name; 0 for any other name.
int ViewNumberOf(VeltoEngine::Object* named)
{
    const std::string name = managed::String::ToUTF8(named->get_name().Get()).c_str();
    // The array counts from 0 and the views from 1, which leaves 0 free to mean that no name
    // matched.
    for (int i = 0; i < 6; ++i)
        if (name == ContentNames::kViewObjectNames[i])
            return i + 1;
    return 0;
}
} // namespace

// ---- ViewTurnBack ----

void ViewTurnBack::Describe(managed::ClassBuilder<ViewTurnBack>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "ViewTurnBack", kAppAssembly).Flags(kTypeSealed);
    d.Field("targetYaw", &ViewTurnBack::targetYaw, kFieldPublic);
    d.Field("targetPitch", &ViewTurnBack::targetPitch, kFieldPublic);
    d.Field("pivot", &ViewTurnBack::pivot, kFieldPrivate);
    d.Field("lastStep", &ViewTurnBack::lastStep, kFieldPrivate);
    d.Field("cameraOffset", &ViewTurnBack::cameraOffset, kFieldPrivate);
    d.Field("radius", &ViewTurnBack::radius, kFieldPrivate);
    d.Field("yaw", &ViewTurnBack::yaw, kFieldPrivate);
    d.Field("pitch", &ViewTurnBack::pitch, kFieldPrivate);
    d.Field("mainCamera", &ViewTurnBack::mainCamera, kFieldPrivate);
    d.Field("secondCamera", &ViewTurnBack::secondCamera, kFieldPrivate);
    d.Field("secondPivot", &ViewTurnBack::secondPivot, kFieldPrivate);
    d.Field("snapYaw", &ViewTurnBack::snapYaw, kFieldPrivate);
    d.Field("yawDirection", &ViewTurnBack::yawDirection, kFieldPrivate);
    d.Field("pitchDirection", &ViewTurnBack::pitchDirection, kFieldPrivate);
    d.Method<&ViewTurnBack::Start>("Start", kMethodPrivate);
    d.Method<&ViewTurnBack::TurnBack>("TurnBack");
    // A tap is one release of the cursor over the view object.
    d.Method<&ViewTurnBack::TurnBack>("OnCursorRelease", kMethodPrivate);
    d.Method<&ViewTurnBack::TurnBackStep>("TurnBackStep", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ViewTurnBack)

float ViewTurnBack::AngularDistance(float a, float b)
{
    // Takes the shorter way round the circle: 350 and 10 differ by 340, so the result is 20. It
    // holds for angles that are at most 360 apart.
    const float difference = std::fabs(a - b);
    return std::min(difference, 360.0f - difference);
}

float ViewTurnBack::PitchDistance(float e, float m)
{
    // Expects Euler pitches, which lie in 0 to 90 on one side of level and in 270 to 360 on the
    // other. On the same side the plain difference is the distance.
    if ((e >= 270.0f && m >= 270.0f) || (e <= 90.0f && m <= 90.0f))
        return std::fabs(e - m);
    // On opposite sides the way leads through level: from 10 to 279 it is 10 + 81 = 91, and from
    // 300 to 80 it is 60 + 80 = 140.
    if (m >= 270.0f)
        return e + (360.0f - m);
    return (360.0f - e) + m;
}

float ViewTurnBack::StepSize(float remaining)
{
    // The nearer the target, the smaller the step, so the turn slows down as it arrives. Each
    // limit belongs to the smaller step.
    if (remaining <= 3.0f)
        return 0.33f;
    if (remaining <= 7.0f)
        return 0.44f;
    if (remaining <= 11.0f)
        return 2.44f;
    if (remaining <= 35.0f)
        return 5.44f;
    return 9.54f;
}

float ViewTurnBack::NearestQuarterTurn(float f)
{
    // The <= in each quarter sends a tie to the lower side, so 45 gives 0 and 135 gives 90.
    if (f < 90.0f)
        return f <= 90.0f - f ? 0.0f : 90.0f;
    if (f < 180.0f)
        return f - 90.0f <= 180.0f - f ? 90.0f : 180.0f;
    if (f < 270.0f)
        return f - 180.0f <= 270.0f - f ? 180.0f : 270.0f;
    // The last quarter wraps to 0 and not to 360, so the targets stay at 0, 90, 180 and 270.
    return f - 270.0f <= 360.0f - f ? 270.0f : 0.0f;
}

void ViewTurnBack::Start()
{
    secondPivot = TurnTagged(ContentNames::kSecondPivotTag);
    pivot = managed::As<VeltoEngine::Transform>(TurnTagged(ContentNames::kFigurePivotTag)->get_transform().Get());
    mainCamera = TurnTagged(ContentNames::kMainCameraTag)->GetComponent<VeltoEngine::Camera>();
    secondCamera = TurnTagged(ContentNames::kSecondCameraTag)->GetComponent<VeltoEngine::Camera>();
    switch (ViewNumberOf(this))
    {
    // The first four views set just a yaw and leave the target pitch at its initial value.
    case 1: targetYaw = 0.0f; break;
    case 2: targetYaw = 270.0f; break;
    case 3: targetYaw = 180.0f; break;
    case 4: targetYaw = 90.0f; break;
    case 5:
        // A view with a steep pitch has no yaw of its own; TurnBackStep picks the quarter turn
        // nearest to the camera.
        snapYaw = true;
        targetPitch = 80.0f;
        pitchDirection = 1;
        break;
    case 6:
        snapYaw = true;
        // 279 is 81 degrees on the other side of level from 0, hence the opposite direction to
        // view 5.
        targetPitch = 279.0f;
        pitchDirection = -1;
        break;
    default: snapYaw = true; break;
    }
    // The orbit cameras must be on for a tap to work, since TurnBack returns when the rig is
    // disabled. The other two camera behaviours go off so that they don't move the same cameras.
    TurnComponent<CameraRig>(TurnRequired(mainCamera))->set_enabled(true);
    TurnComponent<TouchOrbitCamera>(TurnRequired(secondCamera))->set_enabled(true);
    TurnComponent<ConfigurableOrbitCamera>(mainCamera.Get())->set_enabled(false);
    TurnComponent<PinchPanCamera>(secondCamera.Get())->set_enabled(false);
}

void ViewTurnBack::TurnBack()
{
    TurnLog(ScreensTexts::kTurnBackTapped);
    Ref<CameraRig> rig = TurnComponent<CameraRig>(TurnRequired(mainCamera));
    // A running turn keeps the rig disabled, so a second tap is logged but doesn't start another
    // coroutine on the same state.
    if (!rig->get_enabled())
        return;
    yaw = rig->shownYaw;
    pitch = rig->shownPitch;
    radius = rig->GetRadius() - kTurnRadiusInset;
    // Both orbit cameras go off before the coroutine starts, so nothing else here places the
    // cameras during the turn.
    rig->set_enabled(false);
    TurnComponent<TouchOrbitCamera>(TurnRequired(secondCamera))->set_enabled(false);
    // The coroutine runs up to its first yield inside this call, so the first step, or the end of
    // a turn already at its target, happens at once.
    StartCoroutine(TurnBackStep().Get());
}

// Takes the remaining yaw and pitch distances in degrees. Returns true once both are within the
// tolerance and the orbit cameras are back on; otherwise it moves both cameras by one step.
bool ViewTurnBack::CommonStep(float d, float t)
{
    if (static_cast<double>(d) <= kTurnCloseEnough && static_cast<double>(t) <= kTurnCloseEnough)
    {
        TurnLog(ScreensTexts::kTurnBackDone);
        Ref<CameraRig> rig = TurnComponent<CameraRig>(TurnRequired(mainCamera));
        // The rigs get the angles reached before they are enabled, so they go on from here and
        // don't jump back to where the turn began.
        rig->shownYaw = yaw;
        rig->shownPitch = pitch;
        rig->orbitVelocity = lastStep;
        rig->set_enabled(true);
        Ref<TouchOrbitCamera> second = TurnComponent<TouchOrbitCamera>(TurnRequired(secondCamera));
        second->shownYaw = yaw;
        second->shownPitch = pitch;
        second->set_enabled(true);
        return true;
    }
    VeltoEngine::Transform& main = *Posing::TransformOf(mainCamera.Get());
    TurnLog(std::string(ScreensTexts::kTurnBackYawLine) + TurnNumber(main.get_eulerAngles().y) + ScreensTexts::kTurnBackTarget + TurnNumber(targetYaw) +
        ScreensTexts::kTurnBackDistance + TurnNumber(d));
    TurnLog(std::string(ScreensTexts::kTurnBackPitchLine) + TurnNumber(main.get_eulerAngles().x) + ScreensTexts::kTurnBackTarget + TurnNumber(targetPitch) +
        ScreensTexts::kTurnBackDistance + TurnNumber(t));
    // An axis that has arrived stands still while the other one goes on.
    const float yawStep = d > 0.2f ? static_cast<float>(yawDirection) * StepSize(d) : 0.0f;
    const float pitchStep = t > 0.2f ? static_cast<float>(pitchDirection) * StepSize(t) : 0.0f;
    lastStep = Vector3(yawStep, pitchStep, 0.0f);
    yaw += yawStep * kTurnDegToRad;
    // The pitch kept here runs against the Euler pitch: at -30 degrees the second camera stands 4
    // cos(60) = 2 above its pivot and looks down. Hence the subtraction.
    pitch -= pitchStep * kTurnDegToRad;
    // Angle from the vertical. At pitch 0 its sine is 1, and the whole radius lies in the
    // horizontal plane.
    const float b = pitch + kTurnHalfPi;
    cameraOffset = Vector3(radius * std::sin(yaw) * std::sin(b), -radius * std::cos(b), radius * std::cos(yaw) * std::sin(b));
    const Vector3 pivotPosition = TurnRequired(pivot)->get_position();
    main.set_position(cameraOffset);
    // The offset counts from the world origin, so the pivot's position is added before the camera
    // looks at it.
    main.set_position(main.get_position() + pivotPosition);
    // Also sets the Euler angles from which TurnBackStep measures the next distance; without it
    // the turn would never see itself arrive.
    main.LookAt(pivotPosition, Vector3::get_up());
    // The same formula with -4 in place of the radius, so the second camera follows the same yaw
    // and pitch around its own pivot.
    cameraOffset = Vector3(-kTurnSecondRadius * std::sin(yaw) * std::sin(b), kTurnSecondRadius * std::cos(b), -kTurnSecondRadius * std::cos(yaw) * std::sin(b));
    VeltoEngine::Transform& second = *Posing::TransformOf(TurnRequired(secondCamera));
    const Vector3 secondPivotPosition = Posing::TransformOf(TurnRequired(secondPivot)->get_transform().Get())->get_position();
    second.set_position(cameraOffset + secondPivotPosition);
    second.LookAt(secondPivotPosition, Vector3::get_up());
    return false;
}

Ref<managed::IEnumerator> ViewTurnBack::TurnBackStep()
{
    VeltoEngine::Transform* main = Posing::TransformOf(TurnRequired(mainCamera)).Get();
    const float f = main->get_eulerAngles().y;
    // Chosen once per turn from the starting yaw, so the target can't change on the way.
    if (snapYaw)
        targetYaw = NearestQuarterTurn(f);
    // Tries 10 degrees each way and turns to the side that comes nearer. The sum isn't wrapped:
    // from 355 to 0 it gives -5 against 15 for the other side, which still picks the right way. A
    // tie, as from 180 to 0, goes to +1.
    const float plus = AngularDistance(f + 10.0f, targetYaw);
    const float minus = AngularDistance(f - 10.0f, targetYaw);
    yawDirection = minus < plus ? -1 : 1;
    TurnLog(std::string(ScreensTexts::kTurnBackYawChoice) + TurnNumber(plus) + ScreensTexts::kTurnBackYawChoiceMinus + TurnNumber(minus) +
        ScreensTexts::kTurnBackYawDirection + std::to_string(yawDirection));
    float d = AngularDistance(f, targetYaw);
    const float e = main->get_eulerAngles().x;
    float t = PitchDistance(e, targetPitch);
    // A level target can lie on either side, so the direction comes from where the camera is: 30
    // gives -1 and 330 gives 1. Other targets keep the direction set in Start.
    if (targetPitch == 0.0f && e < 90.0f)
        pitchDirection = -1;
    else if (targetPitch == 0.0f && e > 270.0f)
        pitchDirection = 1;
    TurnLog(std::string(ScreensTexts::kTurnBackPitchDirection) + std::to_string(pitchDirection));
    // The step comes before the yield, so a camera already at its target ends the turn without
    // waiting a frame.
    while (!CommonStep(d, t))
    {
        co_yield Ref<managed::Object>();
        // Fetched and checked again after each wait, since the camera may have gone in the
        // meantime.
        main = Posing::TransformOf(TurnRequired(mainCamera)).Get();
        d = AngularDistance(main->get_eulerAngles().y, targetYaw);
        t = PitchDistance(main->get_eulerAngles().x, targetPitch);
    }
}

// ---- ViewDragRotator ----

void ViewDragRotator::Describe(managed::ClassBuilder<ViewDragRotator>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "ViewDragRotator", kAppAssembly).Flags(kTypeSealed);
    d.Field("pivotObject", &ViewDragRotator::pivotObject, kFieldPublic);
    d.Field("pivotPosition", &ViewDragRotator::pivotPosition, kFieldPrivate);
    d.Field("rotatedObject", &ViewDragRotator::rotatedObject, kFieldPublic);
    d.Field("secondRotatedObject", &ViewDragRotator::secondRotatedObject, kFieldPublic);
    d.Field("viewAngle", &ViewDragRotator::viewAngle, kFieldPrivate);
    d.Field("pressTime", &ViewDragRotator::pressTime, kFieldPrivate);
    d.Field("dragging", &ViewDragRotator::dragging, kFieldPrivate);
    d.Method<&ViewDragRotator::Start>("Start", kMethodPrivate);
    d.Method<&ViewDragRotator::Press>("OnCursorPress", kMethodPrivate);
    d.Method<&ViewDragRotator::Drag>("OnCursorDrag", kMethodPrivate);
    d.Method<&ViewDragRotator::Release>("OnCursorRelease", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ViewDragRotator)

void ViewDragRotator::Start()
{
    // Kept as a point, so a pivot that moves after Start isn't followed.
    pivotPosition = Posing::TransformOf(TurnRequired(pivotObject)->get_transform().Get())->get_position();
    // Indexed by the view number from 1 to 6. The entry at 0 is never read, because an unknown
    // name skips the assignment and keeps the initial angle.
    static constexpr float kViewAngles[] = {-1.0f, 0.0f, 90.0f, 180.0f, 270.0f, 270.0f, 90.0f};
    if (const int view = ViewNumberOf(this); view != 0)
        viewAngle = kViewAngles[view];
    pivotPosition = Posing::TransformOf(pivotObject->get_transform().Get())->get_position();
}

void ViewDragRotator::Press()
{
    TurnLog(ScreensTexts::kViewDragPressed + TurnNumber(viewAngle));
    // The press is logged in any case, but a second finger keeps it from starting a drag.
    if (VeltoEngine::Input::get_touchCount() > 1)
        return;
    pressTime = VeltoEngine::Time::get_time();
    dragging = true;
}

void ViewDragRotator::Drag()
{
    if (VeltoEngine::Input::get_touchCount() > 1)
    {
        // A second finger ends the drag for good; going back to one finger doesn't resume it
        // without a new press.
        dragging = false;
        return;
    }
    // The delay must be exceeded: 0.1875 s after the press nothing moves, and 0.25 s after it the
    // drag turns.
    if (!dragging || !(VeltoEngine::Time::get_time() - pressTime > kViewDragPressDelay))
        return;
    const float a = VeltoEngine::Input::GetAxis(TurnText(ContentNames::kDragHorizontalAxis).Get());
    const float b = VeltoEngine::Input::GetAxis(TurnText(ContentNames::kDragVerticalAxis).Get());
    VeltoEngine::Transform& rotated = *Posing::TransformOf(TurnRequired(rotatedObject)->get_transform().Get());
    // The world axis is converted into the object's own space before each turn, so the second call
    // works from the attitude the first one left. The squared gain makes an axis value of 10 turn
    // by 7.225 degrees.
    rotated.RotateAround(pivotPosition, rotated.InverseTransformDirection(Vector3::get_up()), a * kViewDragGain * kViewDragGain);
    rotated.RotateAround(pivotPosition, rotated.InverseTransformDirection(Vector3::get_right()), b * kViewDragGain * -kViewDragGain);
    VeltoEngine::Transform& second = *Posing::TransformOf(TurnRequired(secondRotatedObject)->get_transform().Get());
    // Turns in place about its own axes, with both signs opposite to those used above: where the
    // first object turns by 7.225 about up, this one turns by -7.225.
    second.RotateEulerInSpace(Vector3(b * kViewDragGain * kViewDragGain, a * kViewDragGain * -kViewDragGain, 0.0f), VeltoEngine::Space::Self);
}

void ViewDragRotator::Release()
{
    TurnLog(ScreensTexts::kViewDragReleased);
    // Clears the flag whatever the number of fingers, so a release always ends the drag.
    dragging = false;
}
} // namespace Screens
