#include "App/Screens/PinchPanCamera.h"

#include <string>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/ConfigurableOrbitCamera.h"
#include "App/Screens/ScreensKit.h"
#include "App/Screens/ScreensTexts.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Transform.h"

namespace Screens
{
using VeltoEngine::Input;
using VeltoEngine::Space;
using VeltoEngine::Touch;
using VeltoEngine::TouchPhase;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
void PinchPanLog(const std::string& text)
{
    VeltoEngine::Debug::Log(managed::String::Create(text.c_str()).Get());
}

// Along the transform's own right axis by -dx and its own up axis by -dy,
// each times the speed. Both axes are world directions already, so both
// moves are made in world axes: a world right vector applied in the
// transform's own axes would be turned twice, and a turned camera would pan
// along its view instead of across it.
void PanTransformBy(VeltoEngine::Transform& transform, float dx, float dy, float speed)
{
    transform.Translate(transform.get_right() * -dx * speed, Space::World);
    transform.Translate(transform.get_up() * -dy * speed, Space::World);
}

managed::Ref<VeltoEngine::Camera> PinchCameraOf(VeltoEngine::Component* holder)
{
    if (!Posing::IsPresent(holder))
        managed::RaiseNullReferenceException();
    return holder->GetComponent<VeltoEngine::Camera>();
}
} // namespace

void PinchPanCamera::Describe(managed::ClassBuilder<PinchPanCamera>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "PinchPanCamera", kAppAssembly).Flags(kTypeSealed);
    d.Field("zoomSpeed", &PinchPanCamera::zoomSpeed, kFieldPublic);
    d.Field("panSpeed", &PinchPanCamera::panSpeed, kFieldPublic);
    d.Field("pendingCapture", &PinchPanCamera::pendingCapture, kFieldPublic);
    d.Field("mainCamera", &PinchPanCamera::mainCamera, kFieldPublic);
    d.Field("childCamera", &PinchPanCamera::childCamera, kFieldPublic);
    d.Method<&PinchPanCamera::Start>("Start", kMethodPrivate);
    d.Method<&PinchPanCamera::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PinchPanCamera)

void PinchPanCamera::Start()
{
    managed::Ref<VeltoEngine::GameObject> tagged = VeltoEngine::GameObject::FindWithTag(managed::String::Create(ScreensTexts::kPinchCameraTag).Get());
    if (!Posing::IsPresent(tagged.Get()))
        managed::RaiseNullReferenceException();
    mainCamera = tagged->GetComponent<VeltoEngine::Camera>();
    if (!Posing::IsPresent(mainCamera.Get()))
        managed::RaiseNullReferenceException();
    managed::Ref<VeltoEngine::Transform> child = Posing::TransformOf(mainCamera.Get())->GetChild(0);
    childCamera = child->GetComponent<VeltoEngine::Camera>();
}

void PinchPanCamera::HandOverOffset()
{
    managed::Ref<ConfigurableOrbitCamera> orbit = PinchCameraOf(this)->GetComponent<ConfigurableOrbitCamera>();
    if (!Posing::IsPresent(orbit.Get()))
        managed::RaiseNullReferenceException();
    orbit->CaptureOffset(Posing::TransformOf(this)->get_position());
}

void PinchPanCamera::Update()
{
    if (pendingCapture && Input::GetMouseButtonDown(0))
    {
        HandOverOffset();
        pendingCapture = false;
    }
    if (Input::get_touchCount() != 2)
        return;
    const Touch t0 = Input::GetTouch(0);
    const Touch t1 = Input::GetTouch(1);
    if (t0.get_phase() == TouchPhase::Moved || t1.get_phase() == TouchPhase::Moved)
    {
        const Vector2 d0 = t0.get_deltaPosition();
        const Vector2 d1 = t1.get_deltaPosition();
        const float previous = (t0.get_position() - d0 - (t1.get_position() - d1)).get_magnitude();
        const float current = (t0.get_position() - t1.get_position()).get_magnitude();
        if (Vector2::Angle(d1, d0) <= 22.0f)
        {
            PinchPanLog(ScreensTexts::kPinchPanPan);
            pendingCapture = true;
            PinchPanLog(std::string(ScreensTexts::kPinchPanDeltas) + managed::String::ToUTF8(Vector2::op_ImplicitToVector3(d0).ToString().Get()).c_str() + " " +
                        managed::String::ToUTF8(Vector2::op_ImplicitToVector3(d1).ToString().Get()).c_str());
            managed::Ref<VeltoEngine::Camera> main = VeltoEngine::Camera::get_main();
            if (!Posing::IsPresent(main.Get()))
                managed::RaiseNullReferenceException();
            const Vector3 v = main->ScreenToViewportPoint(Vector3(d0.x, d0.y, 100.0f));
            PanTransformBy(*Posing::TransformOf(this), v.x, v.y, panSpeed);
        }
        else
        {
            if (!Posing::IsPresent(mainCamera.Get()) || !Posing::IsPresent(childCamera.Get()))
                managed::RaiseNullReferenceException();
            const float change = (previous - current) * zoomSpeed;
            mainCamera->set_fieldOfView(mainCamera->get_fieldOfView() + change);
            childCamera->set_fieldOfView(childCamera->get_fieldOfView() + change);
            mainCamera->set_fieldOfView(VeltoEngine::Mathf::Clamp(mainCamera->get_fieldOfView(), 0.1f, 169.9f));
            childCamera->set_fieldOfView(mainCamera->get_fieldOfView());
        }
    }
    if (t0.get_phase() == TouchPhase::Ended || t1.get_phase() == TouchPhase::Ended)
    {
        if (pendingCapture)
            HandOverOffset();
        pendingCapture = false;
    }
}

void MouseDragCamera::Describe(managed::ClassBuilder<MouseDragCamera>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "MouseDragCamera", kAppAssembly).Flags(kTypeSealed);
    d.Field("panSpeed", &MouseDragCamera::panSpeed, kFieldPublic);
    d.Field("pressPosition", &MouseDragCamera::pressPosition, kFieldPrivate);
    d.Field("dragging", &MouseDragCamera::dragging, kFieldPrivate);
    d.Method<&MouseDragCamera::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(MouseDragCamera)

void MouseDragCamera::Update()
{
    if (Input::GetMouseButtonDown(0))
    {
        pressPosition = Input::get_mousePosition();
        dragging = true;
    }
    if (!Input::GetMouseButton(0))
    {
        dragging = false;
        return;
    }
    if (!dragging)
        return;
    const Vector3 pointer = Input::get_mousePosition();
    const float dx = pointer.x - pressPosition.x;
    const float dy = pointer.y - pressPosition.y;
    pressPosition = pointer;
    PinchPanLog(ScreensTexts::kMouseDragPan);
    PanTransformBy(*Posing::TransformOf(this), dx, dy, panSpeed);
}
} // namespace Screens
