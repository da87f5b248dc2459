/*
 * Turns an object by pointer motion, sideways, up and down, or both, depending on the axes
 * setting. Start keeps physics from rotating the object, and Update then applies the motion on
 * each call. Yaw is held by the transform itself, while pitch is accumulated in the rotationY
 * field, where it can be limited.
 */
#include "App/Media/Utilities/MouseLookController.h"

#include <algorithm>

#include "App/Media/Utilities/SceneUtilityTexts.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

void managed::ClassOf<Media::MouseLookAxes>::Describe(ClassBuilder<Media::MouseLookAxes>& d)
{
    d.Name(Media::Texts::kNamespace, "MouseLookAxes", Media::Texts::kAssembly).Defines(0, 2);
}
MANAGED_ENUM_DEFINE(Media::MouseLookAxes)

namespace Media
{
namespace
{
// The pointer-motion axes, as the orbit cameras read them.
float Axis(const char* name)
{
    return VeltoEngine::Input::GetAxis(managed::String::Create(name).Get());
}
} // namespace

void MouseLookController::Start()
{
    // The body is optional. When there is one, its rotation is frozen so that the simulation does
    // not work against the angles set in Update.
    managed::Ref<VeltoEngine::Rigidbody> body = GetComponent<VeltoEngine::Rigidbody>();
    if (VeltoEngine::Object::op_Implicit(body.Get()))
        body->set_freezeRotation(true);
}

void MouseLookController::Update()
{
    managed::Ref<VeltoEngine::Transform> transform = managed::Cast<VeltoEngine::Transform>(get_transform().Get());
    const float h = Axis(ContentNames::kDragHorizontalAxis);
    const float v = Axis(ContentNames::kDragVerticalAxis);
    if (axes == MouseLookAxes::MouseX)
    {
        // Yaw alone is a relative turn about the object's own y axis. It leaves rotationY alone
        // and has no limit.
        transform->Rotate(0.0f, h * sensitivityX, 0.0f, VeltoEngine::Space::Self);
        return;
    }
    // Starting from the current yaw keeps the heading unchanged in the mode that only pitches.
    float yaw = transform->get_localEulerAngles().y;
    if (axes == MouseLookAxes::MouseXAndY)
        yaw += h * sensitivityX;
    // The clamped sum is stored, so motion past a limit is not saved up. With rotationY 50, motion
    // 2, sensitivity 10 and a maximum of 60, the sum 70 is stored as 60, and motion the other way
    // takes effect at once. std::clamp requires that minimumY is not greater than maximumY.
    rotationY = std::clamp(rotationY + v * sensitivityY, minimumY, maximumY);
    // Pitch is negated, so a growing rotationY lowers the x angle. Roll is set to 0 each time,
    // which removes any tilt.
    transform->set_localEulerAngles(VeltoEngine::Vector3(-rotationY, yaw, 0.0f));
}

void MouseLookController::Describe(managed::ClassBuilder<MouseLookController>& d)
{
    using namespace managed;
    d.Name(Texts::kNamespace, "MouseLookController", Texts::kAssembly)
        .Flags(kTypeSealed)
        .Attribute<VeltoEngine::AddComponentMenu>(Texts::kMouseLookMenuPath);
    d.Field("axes", &MouseLookController::axes, kFieldPublic);
    d.Field("sensitivityX", &MouseLookController::sensitivityX, kFieldPublic);
    d.Field("sensitivityY", &MouseLookController::sensitivityY, kFieldPublic);
    d.Field("minimumX", &MouseLookController::minimumX, kFieldPublic);
    d.Field("maximumX", &MouseLookController::maximumX, kFieldPublic);
    d.Field("minimumY", &MouseLookController::minimumY, kFieldPublic);
    d.Field("maximumY", &MouseLookController::maximumY, kFieldPublic);
    // The accumulated pitch is a described public field too, so a value set beforehand is where
    // the pitch starts.
    d.Field("rotationY", &MouseLookController::rotationY, kFieldPublic);
    d.Method<&MouseLookController::Start>("Start", kMethodPrivate);
    d.Method<&MouseLookController::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(MouseLookController)

void RegisterMouseLookClasses(managed::Image& image)
{
    image.Register<MouseLookAxes>();
    image.Register<MouseLookController>();
}
} // namespace Media
