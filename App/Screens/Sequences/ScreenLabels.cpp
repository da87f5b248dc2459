/*
 * Implements three behaviours that follow other objects: one projects a target's position into
 * viewport coordinates, one faces away from its target and shows a number, and one looks at its
 * target with a chosen up axis. Each class describes its fields and methods to the managed runtime
 * by name and reads the target's position anew in its per-frame method. The viewport label alone
 * keeps references between frames: Start fills them and LateUpdate relies on them.
 */
#include "App/Screens/Sequences/ScreenLabels.h"

#include <algorithm>
#include <string>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Screens/ScreensKit.h"
#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/TextRendering/TextComponents.h"

namespace Screens
{
using VeltoEngine::Vector3;

void ViewportLabel::Describe(managed::ClassBuilder<ViewportLabel>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "ViewportLabel", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &ViewportLabel::target, kFieldPublic);
    d.Field("offset", &ViewportLabel::offset, kFieldPublic);
    d.Field("clampToScreen", &ViewportLabel::clampToScreen, kFieldPublic);
    d.Field("clampBorder", &ViewportLabel::clampBorder, kFieldPublic);
    d.Field("useMainCamera", &ViewportLabel::useMainCamera, kFieldPublic);
    d.Field("cameraToUse", &ViewportLabel::cameraToUse, kFieldPublic);
    // Start fills these three references at run time, so they are kept out of the serialized data,
    // unlike the public fields above.
    d.Field("activeCamera", &ViewportLabel::activeCamera, kFieldPrivate | kFieldNotSerialized);
    d.Field("ownTransform", &ViewportLabel::ownTransform, kFieldPrivate | kFieldNotSerialized);
    d.Field("cameraTransform", &ViewportLabel::cameraTransform, kFieldPrivate | kFieldNotSerialized);
    d.Method<&ViewportLabel::Start>("Start", kMethodPrivate);
    d.Method<&ViewportLabel::LateUpdate>("LateUpdate", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ViewportLabel)

void ViewportLabel::Start()
{
    ownTransform = Posing::TransformOf(this);
    // The choice is made once; changing useMainCamera or cameraToUse after Start has no effect on
    // the camera in use.
    activeCamera = useMainCamera ? VeltoEngine::Camera::get_main() : cameraToUse;
    cameraTransform = Posing::TransformOf(&*activeCamera);
}

void ViewportLabel::LateUpdate()
{
    if (clampToScreen)
    {
        Vector3 relative = cameraTransform->InverseTransformPoint(target->get_position());
        // Works in camera space, where z is the distance in front of the camera. A target 5 units
        // behind gives z = -5 and is raised to 1, because a point behind the camera would project
        // mirrored.
        relative.z = std::max(relative.z, 1.0f);
        // The offset is added along the camera's axes here, while the unclamped path below adds it
        // along the world's axes.
        const Vector3 p = activeCamera->WorldToViewportPoint(cameraTransform->TransformPoint(relative + offset));
        ownTransform->set_position(p);
        ownTransform->set_position(
            Vector3(std::clamp(p.x, clampBorder, 1.0f - clampBorder), std::clamp(p.y, clampBorder, 1.0f - clampBorder), p.z));
        return;
    }
    const Vector3 p = activeCamera->WorldToViewportPoint(target->get_position() + offset);
    ownTransform->set_position(p);
    // The depth is flattened to 0 on this path, whereas the clamped one keeps the projected p.z.
    ownTransform->set_position(Vector3(p.x, p.y, 0.0f));
}

void CounterLabel::Describe(managed::ClassBuilder<CounterLabel>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "CounterLabel", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &CounterLabel::target, kFieldPublic);
    d.Method<&CounterLabel::Start>("Start", kMethodPrivate);
    d.Method<&CounterLabel::Update>("Update", kMethodPrivate);
    d.Method<&CounterLabel::SetNumber>("SetNumber", kMethodPublic).Params({"number"});
}
MANAGED_CLASS_DEFINE(CounterLabel)

void CounterLabel::Start()
{
    managed::Ref<VeltoEngine::Renderer> renderer = GetComponent<VeltoEngine::Renderer>();
    managed::Ref<VeltoEngine::Material> material = renderer->get_material();
    const VeltoEngine::Color colour = material->get_color();
    // Red, green and blue are written back as read, so the material's tint survives and its alpha
    // alone is replaced.
    material->set_color(VeltoEngine::Color(colour.r, colour.g, colour.b, kAlpha));
}

void CounterLabel::Update()
{
    managed::Ref<VeltoEngine::Transform> own = Posing::TransformOf(this);
    // Own position minus target position points away from the target: a label at (0, 0, 3) with
    // its target at the origin gets the forward direction (0, 0, 1).
    own->set_forward(Vector3::Normalize(own->get_position() - target->get_position()));
}

void CounterLabel::SetNumber(int32_t number)
{
    managed::Ref<VeltoEngine::TextMesh> text = GetComponent<VeltoEngine::TextMesh>();
    text->set_text(managed::String::Create(std::to_string(number)).Get());
}

void AxisLookAt::Describe(managed::ClassBuilder<AxisLookAt>& d)
{
    using namespace managed;
    d.Name(kScreensNamespace, "AxisLookAt", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &AxisLookAt::target, kFieldPublic);
    d.Field("axisStart", &AxisLookAt::axisStart, kFieldPublic);
    d.Field("axisEnd", &AxisLookAt::axisEnd, kFieldPublic);
    d.Method<&AxisLookAt::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(AxisLookAt)

void AxisLookAt::Update()
{
    // Both ends are read every frame, so the axis may move. From (0, 0, 0) to (0, 2, 0) the up
    // direction is (0, 1, 0); swapping the ends turns the object upside down.
    const Vector3 up = Vector3::Normalize(axisEnd->get_position() - axisStart->get_position());
    Posing::TransformOf(this)->LookAt(target->get_position(), up);
}
} // namespace Screens
