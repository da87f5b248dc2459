#include "App/Manipulation/Camera/OrbitCameraRig.h"

#include <cmath>

#include "App/Frames/EditorSceneServices.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Transform.h"

namespace Manipulation
{
namespace
{
using managed::Ref;
using VeltoEngine::Camera;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

Transform& OrbitTransformOf(VeltoEngine::Component& component)
{
    return *managed::Cast<Transform>(component.get_transform().Get());
}

Ref<GameObject> OrbitFindWithTag(const char* tag)
{
    return GameObject::FindWithTag(managed::String::Create(tag).Get());
}

float OrbitClampFieldOfView(float degrees, float minimum)
{
    return VeltoEngine::Mathf::Clamp(degrees, minimum, OrbitCameraRig::kMaxFieldOfView);
}
} // namespace

void OrbitCameraRig::Describe(managed::ClassBuilder<OrbitCameraRig>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "OrbitCameraRig", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &OrbitCameraRig::target, kFieldPrivate | kFieldNotSerialized);
    d.Field("orbitStep", &OrbitCameraRig::orbitStep, kFieldPrivate | kFieldNotSerialized);
    d.Field("offsetFromTarget", &OrbitCameraRig::offsetFromTarget, kFieldPrivate | kFieldNotSerialized);
    d.Field("zoomSpeed", &OrbitCameraRig::zoomSpeed, kFieldPublic);
    d.Field("distance", &OrbitCameraRig::distance, kFieldPublic);
    d.Field("yaw", &OrbitCameraRig::yaw, kFieldPrivate | kFieldNotSerialized);
    d.Field("pitch", &OrbitCameraRig::pitch, kFieldPrivate | kFieldNotSerialized);
    d.Field("panStep", &OrbitCameraRig::panStep, kFieldPrivate | kFieldNotSerialized);
    d.Field("panGain", &OrbitCameraRig::panGain, kFieldPublic);
    d.Field("initialTargetPosition", &OrbitCameraRig::initialTargetPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("initialFieldOfView", &OrbitCameraRig::initialFieldOfView, kFieldPrivate | kFieldNotSerialized);
    d.Field("viewCamera", &OrbitCameraRig::viewCamera, kFieldPrivate | kFieldNotSerialized);
    d.Field("companionObject", &OrbitCameraRig::companionObject, kFieldPrivate | kFieldNotSerialized);
    d.Field("childCamera", &OrbitCameraRig::childCamera, kFieldPrivate | kFieldNotSerialized);
    d.Field("minFieldOfView", &OrbitCameraRig::minFieldOfView, kFieldPrivate | kFieldNotSerialized);
    d.Method<&OrbitCameraRig::Start>("Start", kMethodPrivate);
    d.Method<&OrbitCameraRig::OrbitBy>("OrbitBy").Params({"dx", "dy"});
    d.Method<&OrbitCameraRig::PanBy>("PanBy").Params({"dx", "dy"});
    d.Method<&OrbitCameraRig::ZoomBy>("ZoomBy").Params({"amount"});
    d.Method<&OrbitCameraRig::ApplyPreset>("ApplyPreset").Params({"preset"});
}
MANAGED_CLASS_DEFINE(OrbitCameraRig)

float OrbitCameraRig::MinimumFieldOfView(int32_t appMode)
{
    switch (appMode)
    {
    case 1:
        return 19.9f;
    case 2:
        return 3.9f;
    case 3:
        return 2.9f;
    case 4:
        return 2.5f;
    case 5:
        return 0.9f;
    default:
        return 0.0f;
    }
}

void OrbitCameraRig::Start()
{
    target = managed::Cast<Transform>(RequirePresent(OrbitFindWithTag(ContentNames::kFigurePivotTag)).get_transform().Get());
    viewCamera = RequirePresent(OrbitFindWithTag(ContentNames::kMainCameraTag)).GetComponent<Camera>();
    companionObject = GameObject::Find(managed::String::Create(ContentNames::kCameraCompanionObjectName).Get());
    initialTargetPosition = RequirePresent(target).get_position();
    initialFieldOfView = RequirePresent(GetComponent<Camera>()).get_fieldOfView();
    Ref<Transform> firstChild = OrbitTransformOf(RequirePresent(viewCamera)).GetChild(0);
    childCamera = RequirePresent(firstChild).GetComponent<Camera>();
    const int32_t mode = VeltoEngine::PlayerPrefs::GetIntOrZero(managed::String::Create(ContentNames::kAppModeKey).Get());
    if (mode >= 1 && mode <= 5)
        minFieldOfView = MinimumFieldOfView(mode);
}

void OrbitCameraRig::PitchRule(float stepY)
{
    const float next = pitch - stepY * kDegreesToRadians;
    if (std::fabs(next) < kPitchLimit)
        pitch = next;
}

void OrbitCameraRig::Place()
{
    const float lifted = pitch + kHalfPi;
    offsetFromTarget = Vector3(distance * std::sin(yaw) * std::sin(lifted), -distance * std::cos(lifted), distance * std::cos(yaw) * std::sin(lifted));
    Transform& rig = OrbitTransformOf(*this);
    rig.set_position(offsetFromTarget);
    Transform& aim = RequirePresent(target);
    const Vector3 pan = rig.get_up() * panStep.y + rig.get_right() * panStep.x;
    aim.set_position(aim.get_position() + pan);
    rig.set_position(rig.get_position() + aim.get_position());
    rig.LookAt(aim.get_position(), Vector3::get_up());
}

void OrbitCameraRig::OrbitBy(float dx, float dy)
{
    orbitStep = Vector3(dx * 0.5f, dy * -0.5f, 0.0f);
    yaw += orbitStep.x * kDegreesToRadians;
    PitchRule(orbitStep.y);
    Place();
}

void OrbitCameraRig::PanBy(float dx, float dy)
{
    panStep = VeltoEngine::Vector2(-dx * panGain, -dy * panGain);
    PitchRule(orbitStep.y);
    Place();
}

void OrbitCameraRig::ZoomBy(float amount)
{
    Camera& view = RequirePresent(viewCamera);
    Camera& child = RequirePresent(childCamera);
    view.set_fieldOfView(view.get_fieldOfView() + zoomSpeed * amount);
    child.set_fieldOfView(child.get_fieldOfView() + zoomSpeed * amount);
    view.set_fieldOfView(OrbitClampFieldOfView(view.get_fieldOfView(), minFieldOfView));
    child.set_fieldOfView(OrbitClampFieldOfView(view.get_fieldOfView(), minFieldOfView));
    orbitStep = Vector3(0.0f, 0.0f, 0.0f);
    panStep = VeltoEngine::Vector2(0.0f, 0.0f);
    yaw += 0.0f;
    PitchRule(0.0f);
    Place();
}

void OrbitCameraRig::SetBothFieldsOfView(float degrees)
{
    const float clamped = OrbitClampFieldOfView(degrees, minFieldOfView);
    RequirePresent(viewCamera).set_fieldOfView(clamped);
    RequirePresent(childCamera).set_fieldOfView(clamped);
}

void OrbitCameraRig::ApplyPreset(int32_t preset)
{
    yaw = 0.0f;
    pitch = 0.0f;
    RequirePresent(target).set_position(initialTargetPosition);
    Frames::EditorCameraRig& companion = Frames::GetEditorService<Frames::EditorCameraRig>();
    companion.SetYaw(companionObject.Get(), yaw);
    companion.SetPitch(companionObject.Get(), pitch);
    RequirePresent(GetComponent<Camera>()).set_fieldOfView(initialFieldOfView);
    RequirePresent(childCamera).set_fieldOfView(initialFieldOfView);
    Place();
    switch (preset)
    {
    case 1:
        yaw = -0.546f;
        pitch = -0.41f;
        orbitStep = Vector3(-0.454f, 0.34f, 0.0f);
        yaw += -0.454f * kDegreesToRadians;
        PitchRule(0.34f);
        Place();
        break;
    case 2:
    case 3:
    case 4:
        yaw = -1.53f;
        pitch = -0.0872f;
        orbitStep = Vector3(0.0f, 0.0f, 0.0f);
        PitchRule(0.0f);
        Place();
        SetBothFieldsOfView(preset == 3 ? 45.0f : 35.0f);
        break;
    default:
        break;
    }
}
} // namespace Manipulation
