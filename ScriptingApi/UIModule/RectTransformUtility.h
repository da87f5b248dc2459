#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/UIModule/Canvas.h"

// Geometry of rect transforms against the screen: pixel snapping and the
// point test in the engine, the screen-point conversions and the layout
// flips here.
namespace VeltoEngine
{
class RectTransformUtility final : public managed::Object
{
    MANAGED_CLASS(RectTransformUtility, managed::Object)

public:
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas);
    // All zero for a null rect transform.
    static Rect PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
    // False for a null rect transform.
    static bool PointInRectangle(Vector2 screenPoint, RectTransform* rect, Camera* cam);
    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam);

    // Through a live camera its screen-point ray at depth 0; without one the
    // ray from (x, y, -100) along +z.
    static Ray ScreenPointToRay(Camera* cam, Vector2 screenPos);
    // False, with the origin, when the ray misses the rectangle's plane.
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector3& worldPoint);
    // False, with (0, 0), when the ray misses the rectangle's plane.
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector2& localPoint);

    // Mirrors the layout on one axis (0 or 1; any other index raises
    // System.IndexOutOfRangeException); children first when recursive, which
    // flips them without keeping their positioning.
    static void FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive);
    // Swaps the layout's axes.
    static void FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);
    static Vector2 GetTransposed(Vector2 input) { return Vector2(input.y, input.x); }
};

// The UI profiler's hooks; nothing is recorded.
class UISystemProfilerApi final : public managed::Object
{
    MANAGED_CLASS(UISystemProfilerApi, managed::Object)

public:
    enum class SampleType : int32_t
    {
        Layout = 0,
        Render = 1,
    };
    static void BeginSample(SampleType type);
    static void EndSample(SampleType type);
    static void AddMarker(managed::String* name, Object* obj);
};
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::UISystemProfilerApi::SampleType)
