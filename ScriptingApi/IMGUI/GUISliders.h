#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/IMGUI/Event.h"

// The state sliders and scroll views keep between events (state objects of
// their control ids), and the slider's logic for one call: trough, thumb,
// dragging, and paging by 90% of the thumb on a timer while the pointer is
// held in the trough.
namespace VeltoEngine
{
class GUIStyle;

class ScrollViewState final : public managed::Object
{
    MANAGED_CLASS(ScrollViewState, managed::Object)

public:
    void Construct() {}

    Rect position{0, 0, 0, 0};
    Rect visibleRect{0, 0, 0, 0};
    Rect viewRect{0, 0, 0, 0};
    Vector2 scrollPosition{0, 0};
    bool apply = false;
};

class SliderState final : public managed::Object
{
    MANAGED_CLASS(SliderState, managed::Object)

public:
    void Construct() {}

    float dragStartPos = 0.0f;
    float dragStartValue = 0.0f;
    bool isDragging = false;
};

struct SliderHandler
{
    MANAGED_STRUCT(SliderHandler)

    SliderHandler() = default;
    SliderHandler(Rect position, float currentValue, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb, bool horizontal,
                  int32_t id);

    float Handle();
    float OnMouseDown();
    float OnMouseDrag();
    float OnMouseUp();
    float OnRepaint();

    EventType ControlEventType();
    int32_t CurrentPagePressSide();
    bool HasNoRange() const { return start == end; }
    bool AllowsPageJumps();
    float PageJumpAmount();
    float PageJumpThreshold();
    managed::Ref<Event> CurrentEvent();
    float ValueUnderPointer();
    float Clamp(float value) const;
    float ClampedValue() const { return Clamp(currentValue); }
    float MousePosition();
    float PixelsPerUnitValue();
    float ThumbSize();
    float MaxValue() const;
    float MinValue() const;
    Rect ThumbRect();
    Rect ThumbRectHorizontal();
    Rect ThumbRectVertical();
    Rect ThumbHitRect();
    managed::Ref<SliderState> GetSliderState();
    void BeginThumbDrag(float value);

    Rect position{0, 0, 0, 0};
    float currentValue = 0.0f;
    float size = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
    managed::Ref<GUIStyle> slider;
    managed::Ref<GUIStyle> thumb;
    bool horizontal = false;
    int32_t id = 0;
};
} // namespace VeltoEngine
