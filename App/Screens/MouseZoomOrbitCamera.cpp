/*
 * Keeps a camera on a sphere round a pivot, steered by mouse drags and the wheel, with angles that
 * snap near quarter turns. Start looks up the pivot and the editor object and picks the radius
 * limit, so it has to run before Update. Update passes a series of gates, applies the wheel
 * partway through them, and then turns drags into angles, angles into an offset and the offset
 * into a position. The raw yaw and pitch accumulate the drag, while shownYaw and shownPitch are
 * derived from them and place the camera. ResetView sets the raw angles and the radius, and the
 * camera itself moves in the next Update that gets past the gates.
 */
#include "App/Screens/MouseZoomOrbitCamera.h"

#include <cmath>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/OrbitCameras.h"
#include "App/Screens/SceneScriptsTexts.h"
#include "App/Screens/ScreensKit.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Screen.h"

namespace Screens
{
using managed::Ref;
using VeltoEngine::Input;
using VeltoEngine::Vector3;

namespace
{
constexpr float kZoomDegToRad = 0.017453292f;
constexpr float kZoomRadToDeg = 57.29578f;
constexpr float kZoomHalfPi = 1.5707964f;
// Bounds the raw pitch, at about 80.8 degrees. The shown pitch can still reach 90, since the gap
// of 9.2 degrees lies within the default snap window of 10.
constexpr float kZoomPitchLimit = 1.41f;
constexpr float kZoomWheelGain = 3.2f;
constexpr float kZoomBottomShare = 0.24f;
constexpr int32_t kZoomStoredViewMode = 3;
constexpr float kZoomStoredViewYaw = 1.6065f;
constexpr float kZoomStartPitch = -0.008736f;
constexpr float kZoomResetPitch = -0.00873f;

Ref<managed::String> ZoomText(const char* text)
{
    return managed::String::Create(text);
}

// Raises for a missing object and otherwise hands back the pointer, so the check can sit inside
// the expression that uses it.
template <class T> T* ZoomRequired(const Ref<T>& reference)
{
    if (!Posing::IsPresent(reference.Get()))
        managed::RaiseNullReferenceException();
    return reference.Get();
}

Ref<VeltoEngine::GameObject> ZoomTagged(const char* tag)
{
    Ref<VeltoEngine::GameObject> found = VeltoEngine::GameObject::FindWithTag(ZoomText(tag).Get());
    ZoomRequired(found);
    return found;
}

int32_t ZoomAppMode()
{
    return VeltoEngine::PlayerPrefs::GetIntOrZero(ZoomText(ContentNames::kAppModeKey).Get());
}

float ZoomAxis(const char* name)
{
    return Input::GetAxis(ZoomText(name).Get());
}

// The nearest quarter turn within the window (halves to the even step), else
// the angle itself.
float ZoomSnapped(float angle, float& step, float window)
{
    // With a window of 10, 84 degrees gives step 1, is 6 degrees off and becomes 90; 75 degrees
    // also gives step 1 but is 15 off and passes through unchanged. The step is written in both
    // cases, so it does not tell whether the angle snapped.
    step = std::nearbyint(angle * kZoomRadToDeg / 90.0f);
    return std::fabs(step * 90.0f - angle * kZoomRadToDeg) < window ? step * 90.0f * kZoomDegToRad : angle;
}
} // namespace

// Neither size is refreshed later in this class, so the screen shares in Start and Update refer to
// the size at construction.
MouseZoomOrbitCamera::MouseZoomOrbitCamera()
    : screenWidth(static_cast<float>(VeltoEngine::Screen::get_width())), screenHeight(static_cast<float>(VeltoEngine::Screen::get_height()))
{
}

void MouseZoomOrbitCamera::Describe(managed::ClassBuilder<MouseZoomOrbitCamera>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "MouseZoomOrbitCamera", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &MouseZoomOrbitCamera::target, kFieldPublic);
    d.Field("snapDegrees", &MouseZoomOrbitCamera::snapDegrees, kFieldPublic);
    d.Field("orbitVelocity", &MouseZoomOrbitCamera::orbitVelocity, kFieldPrivate);
    d.Field("offset", &MouseZoomOrbitCamera::offset, kFieldPrivate);
    d.Field("radius", &MouseZoomOrbitCamera::radius, kFieldPublic);
    d.Field("shownYaw", &MouseZoomOrbitCamera::shownYaw, kFieldPublic);
    d.Field("shownPitch", &MouseZoomOrbitCamera::shownPitch, kFieldPublic);
    d.Field("panX", &MouseZoomOrbitCamera::panX, kFieldPrivate);
    d.Field("panY", &MouseZoomOrbitCamera::panY, kFieldPrivate);
    d.Field("panGain", &MouseZoomOrbitCamera::panGain, kFieldPublic);
    d.Field("storedPivotPosition", &MouseZoomOrbitCamera::storedPivotPosition, kFieldPrivate);
    d.Field("companionObject", &MouseZoomOrbitCamera::companionObject, kFieldPrivate);
    d.Field("editorObject", &MouseZoomOrbitCamera::editorObject, kFieldPrivate);
    d.Field("inActiveArea", &MouseZoomOrbitCamera::inActiveArea, kFieldPrivate);
    d.Field("screenWidth", &MouseZoomOrbitCamera::screenWidth, kFieldPrivate);
    d.Field("screenHeight", &MouseZoomOrbitCamera::screenHeight, kFieldPrivate);
    d.Field("inputEnabled", &MouseZoomOrbitCamera::inputEnabled, kFieldPublic);
    d.Field("bottomMargin", &MouseZoomOrbitCamera::bottomMargin, kFieldPrivate);
    d.Field("released", &MouseZoomOrbitCamera::released, kFieldPrivate);
    d.Field("radiusLimit", &MouseZoomOrbitCamera::radiusLimit, kFieldPublic);
    d.Field("startDistance", &MouseZoomOrbitCamera::startDistance, kFieldPrivate);
    d.Field("yawStep", &MouseZoomOrbitCamera::yawStep, kFieldPrivate);
    d.Field("pitchStep", &MouseZoomOrbitCamera::pitchStep, kFieldPrivate);
    d.Field("blockerA", &MouseZoomOrbitCamera::blockerA, kFieldPublic);
    d.Field("blockerB", &MouseZoomOrbitCamera::blockerB, kFieldPublic);
    d.Field("yaw", &MouseZoomOrbitCamera::yaw, kFieldPrivate);
    d.Field("pitch", &MouseZoomOrbitCamera::pitch, kFieldPrivate);
    d.Method<&MouseZoomOrbitCamera::Start>("Start", kMethodPrivate);
    d.Method<&MouseZoomOrbitCamera::Update>("Update", kMethodPrivate);
    d.Method<&MouseZoomOrbitCamera::ResetView>("ResetView");
    d.Method<&MouseZoomOrbitCamera::Distance>("Distance");
    d.Method<&MouseZoomOrbitCamera::ShortWait>("ShortWait");
}
MANAGED_CLASS_DEFINE(MouseZoomOrbitCamera)

void MouseZoomOrbitCamera::Start()
{
    target = managed::As<VeltoEngine::Transform>(ZoomTagged(ContentNames::kFigurePivotTag)->get_transform().Get());
    ZoomRequired(target);
    // Kept positive, whereas radius is negative; ResetView turns the sign when it restores the
    // distance.
    startDistance = Vector3::Distance(target->get_position(), Posing::TransformOf(this)->get_position());
    storedPivotPosition = target->get_position();
    editorObject = ZoomTagged(ContentNames::kFrameEditorTag);
    companionObject = VeltoEngine::GameObject::Find(ZoomText(ContentNames::kCameraCompanionObjectName).Get());
    inputEnabled = true;
    bottomMargin = screenHeight * kZoomBottomShare;
    released = true;
    inActiveArea = false;
    yaw = shownYaw;
    pitch = shownPitch;
    switch (ZoomAppMode())
    {
    // The limits are negative like the radius: at -4.5 the wheel brings the camera no nearer than
    // 4.5 units. A mode without a case keeps the limit the field already holds.
    case 1: radiusLimit = -4.5f; break;
    case 2:
    case 4: radiusLimit = -2.5f; break;
    case kZoomStoredViewMode:
        radiusLimit = -2.5f;
        shownYaw = kZoomStoredViewYaw;
        shownPitch = kZoomStartPitch;
        break;
    case 5: radiusLimit = -0.9f; break;
    default: break;
    }
}

// A true result stops Update after the wheel was applied, so a changed radius is kept but moves
// the camera only once a later update gets through.
bool MouseZoomOrbitCamera::Held()
{
    bool swiped = false;
    // Which editor component carries the strip's flag depends on the active scene; if the expected
    // one is not on the object, this raises.
    Ref<VeltoEngine::GameObject> editor(ZoomRequired(editorObject));
    if (Frames::FrameEditorA::IsActiveSceneFirstEditors())
        swiped = ZoomRequired(editor->GetComponent<Frames::FrameEditorA>())->scrubMode;
    else
        swiped = ZoomRequired(editor->GetComponent<Frames::FrameEditorB>())->scrubbing;
    if (ZoomRequired(GetComponent<PointerPicker>())->hit || swiped || !inputEnabled)
        return true;
    if (Input::get_mousePosition().y <= bottomMargin && released)
        return true;
    return GetGuiHotControl().HotControl() != 0;
}

void MouseZoomOrbitCamera::Update()
{
    // Returns before the button release is read, so letting go while a blocker is active leaves
    // released as it was.
    if (ZoomRequired(blockerA)->get_activeSelf() || ZoomRequired(blockerB)->get_activeSelf())
        return;
    // Read before the area test, so that a release outside the active area still counts.
    if (Input::GetMouseButtonUp(0))
        released = true;
    const Vector3 pointer = Input::get_mousePosition();
    // On a 1000 by 800 screen the area runs from 60 to 945 across and from 192 to 780 up.
    inActiveArea = pointer.x >= 0.06f * screenWidth && pointer.x <= 0.945f * screenWidth && pointer.y >= 0.24f * screenHeight &&
                   pointer.y <= 0.975f * screenHeight;
    if (!inActiveArea)
        return;
    // The smaller value is the one farther from the pivot. An axis of 0.1 takes -18 to -17.68;
    // from -2.6 with a limit of -2.5 it would give -2.28 and is held at -2.5.
    if (pointer.x >= -1.0f && pointer.x <= screenWidth && pointer.y >= bottomMargin && pointer.y <= screenHeight)
        radius = std::fmin(radius + ZoomAxis(SceneScriptsTexts::kWheelAxis) * kZoomWheelGain, radiusLimit);
    if (Held())
        return;

    const float ax = ZoomAxis(ContentNames::kDragHorizontalAxis);
    const float ay = ZoomAxis(ContentNames::kDragVerticalAxis);
    if (Input::GetMouseButton(0) && !Input::GetKey(ZoomText(ContentNames::kOrbitModifierKey).Get()))
    {
        released = false;
        // The vertical part is negated here and subtracted below, so an axis value of 1 raises the
        // pitch by 5 degrees.
        orbitVelocity = Vector3(5.0f * ax, -5.0f * ay, 0.0f);
    }
    else if (Input::GetMouseButton(1))
        released = false;
    else if (Input::GetMouseButton(2))
    {
        released = false;
        panX = -ax * panGain;
        panY = -ay * panGain;
    }
    else
    {
        // Of the four branches only this one clears the motion; what the others store carries over
        // until an update arrives here.
        orbitVelocity = Vector3(0.0f, 0.0f, 0.0f);
        panX = panY = 0.0f;
    }

    yaw += orbitVelocity.x * kZoomDegToRad;
    const float candidate = pitch - orbitVelocity.y * kZoomDegToRad;
    // A step past the limit is dropped whole, not clamped: from 1.38 a step of 0.05 is refused and
    // the pitch stays 1.38.
    if (std::fabs(candidate) < kZoomPitchLimit)
        pitch = candidate;
    // The snapped value is not fed back into the raw angle. Otherwise small drag steps would be
    // pulled back to the quarter turn and could not add up to leave the window.
    shownYaw = ZoomSnapped(yaw, yawStep, snapDegrees);
    shownPitch = ZoomSnapped(pitch, pitchStep, snapDegrees);

    VeltoEngine::Transform& camera = *Posing::TransformOf(this);
    const float a = shownYaw;
    const float b = shownPitch + kZoomHalfPi;
    // With radius -18 and both angles 0 this gives (0, 0, -18). The height works out as radius
    // times the sine of the pitch, so a positive pitch lowers the camera.
    offset = Vector3(radius * std::sin(a) * std::sin(b), -radius * std::cos(b), radius * std::cos(a) * std::sin(b));
    camera.set_position(offset);
    ZoomRequired(target);
    // LookAt comes later, so these axes belong to the rotation the camera had on entry, and the
    // pan follows the view last shown.
    const Vector3 pan = camera.get_up() * panY + camera.get_right() * panX;
    target->Translate(pan, VeltoEngine::Space::World);
    // Read after the pan, so the camera and its aim shift with the pivot in the same update.
    const Vector3 pivot = target->get_position();
    camera.set_position(offset + pivot);
    camera.LookAt(pivot, Vector3::get_up());
}

void MouseZoomOrbitCamera::ResetView()
{
    if (ZoomAppMode() == kZoomStoredViewMode)
    {
        yaw = kZoomStoredViewYaw;
        pitch = kZoomResetPitch;
    }
    else
        yaw = pitch = 0.0f;
    // The mode's limit is not applied here; the wheel line in Update does that, even when the
    // wheel is at rest.
    radius = -startDistance;
    ZoomRequired(target)->set_position(storedPivotPosition);
    Ref<TouchOrbitCamera> companion = ZoomRequired(companionObject)->GetComponent<TouchOrbitCamera>();
    ZoomRequired(companion);
    companion->shownYaw = shownYaw;
    companion->shownPitch = shownPitch;
}

Ref<managed::IEnumerator> MouseZoomOrbitCamera::ShortWait()
{
    co_yield managed::New<VeltoEngine::WaitForSeconds>(0.4f);
}
} // namespace Screens
