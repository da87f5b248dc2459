#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// What the five guided sequences share besides their coroutines: the screen
// shape, the cover's smooth step and the aim at a screen point in the
// pointer's 1024 x 768 reference space.
namespace Screens
{
using GameObjectArray = managed::Array<managed::Ref<VeltoEngine::GameObject>>;

// The method name Begin starts the script by.
inline constexpr const char* kRunScriptMethod = "RunScript";
// The tag of the camera sequence 4 aims through.
inline constexpr const char* kSequenceCameraTag = "MainCamera";

// One glide frame's points: the pointer now and a frame ago, and the trailing
// point now and a frame ago (the pointer's own where a member keeps none).
struct GlidePoints
{
    VeltoEngine::Vector2 current;
    VeltoEngine::Vector2 previous;
    VeltoEngine::Vector2 trail;
    VeltoEngine::Vector2 previousTrail;
};

// 1.33, 1.5, 1.6, 1.66, 1.77.
managed::Ref<managed::Array<float>> NewAspectRatios();
// The index of the ratio nearest width / height; a tie keeps the lower index.
int32_t AspectIndexFor(const managed::Array<float>& ratios, float width, float height);
// from + (to - from) by the weight 3t^2 - 2t^3 of t clamped to 0..1.
float SmoothStepFloat(float from, float to, float t);
// The anchored position that puts the pointer over the screen point s (pixels)
// with the per-aspect offset k (viewport units).
VeltoEngine::Vector2 AimAt(VeltoEngine::Vector3 screenPoint, VeltoEngine::RectTransform& pointer, VeltoEngine::Vector2 k);
// The transform as a rect transform (the null-reference failure when it is
// none).
managed::Ref<VeltoEngine::RectTransform> RectOf(VeltoEngine::Component* transform);
} // namespace Screens
