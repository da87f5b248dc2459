#pragma once

#include <cstdint>

#include "ScriptingApi/Core/EngineClasses.h"

namespace Media
{
// Which mouse axes turn the object.
enum class MouseLookAxes : int32_t
{
    MouseXAndY = 0,
    MouseX = 1,
    MouseY = 2,
};
} // namespace Media

MANAGED_ENUM(Media::MouseLookAxes)

namespace Media
{

// "Camera-Control/Mouse Look": every frame the pointer's horizontal axis
// yaws the object about its up axis and the vertical axis pitches it within
// limits; the axis values are per-frame movements (no smoothing, no time
// scaling). The pitch is the component's own accumulator.
class MouseLookController final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MouseLookController, VeltoEngine::MonoBehaviour)

public:
    // A rigid body on the object gets its rotation frozen.
    void Start();
    void Update();

    MouseLookAxes axes = MouseLookAxes::MouseXAndY;
    float sensitivityX = 15.0f;
    float sensitivityY = 15.0f;
    // Kept with the settings; the update reads neither.
    float minimumX = -360.0f;
    float maximumX = 360.0f;
    float minimumY = -60.0f;
    float maximumY = 60.0f;
    float rotationY = 0.0f;
};

void RegisterMouseLookClasses(managed::Image& image);
} // namespace Media
