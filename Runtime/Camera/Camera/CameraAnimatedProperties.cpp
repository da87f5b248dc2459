#include <cmath>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Animation/Binding/GenericPropertyBinding.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Math/MathConstants.h"

// The camera's table of animatable properties (binding kind 37): its field
// of view and focal length, registered only when the animation module is
// there.
namespace
{
constexpr int32_t kCameraAnimationBindingKind = 37;

GenericPropertyBindingT* s_Binding = nullptr;

Camera& AsCamera(Object& target)
{
    return static_cast<Camera&>(target);
}

// In physical mode the angle the lens gives the sensor's height.
float FieldOfView(Object& target)
{
    Camera& camera = AsCamera(target);
    if (!camera.GetUsePhysicalProperties())
        return camera.GetFieldOfView();
    return Rad2Deg(2.0f * std::atan(camera.GetSensorSize().y * 0.5f / camera.GetFocalLength()));
}

// In physical mode the lens sets the angle; the curve is ignored.
void SetFieldOfView(Object& target, float value)
{
    Camera& camera = AsCamera(target);
    if (!camera.GetUsePhysicalProperties())
        camera.SetFieldOfView(value);
}

float FocalLength(Object& target)
{
    return AsCamera(target).GetFocalLength();
}

void SetFocalLength(Object& target, float value)
{
    AsCamera(target).SetFocalLength(value);
}
} // namespace

void Camera::InitializeAnimatedProperties()
{
    IAnimationInterface* animation = GetAnimationInterface();
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = new (VELTO_MALLOC_ALIGNED(kMemAnimation, sizeof(GenericPropertyBindingT), 8)) GenericPropertyBindingT();
    s_Binding->Register("field of view", AnimationValueType::Float(), &FieldOfView, &::SetFieldOfView, 0);
    s_Binding->Register("m_FocalLength", AnimationValueType::Float(), &FocalLength, &::SetFocalLength, 0);
    animation->RegisterBinding(TypeOf<Camera>(), kCameraAnimationBindingKind, s_Binding);
}

void Camera::CleanupAnimatedProperties()
{
    if (s_Binding == nullptr)
        return;
    s_Binding->~GenericPropertyBindingT();
    VELTO_FREE(kMemAnimation, s_Binding);
    s_Binding = nullptr;
}
