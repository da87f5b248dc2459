/*
 * Runs the GUI's sliders, scrollbars and scroll views in immediate mode: each call takes the
 * caller's value, handles the current event and returns the new value. The public slider and
 * scrollbar calls end in GUI::Slider, which builds a SliderHandler for that one call, and a
 * scrollbar adds two repeating arrow buttons around it. What must survive between events lives in
 * state objects looked up by control id (drag origin, scroll view geometry) and in shared GUI
 * statics (hot control, trough side, repeat times, last pressed scrollbar). Control ids depend on
 * the order of requests, so a scroll view takes the ids of its scrollbars even when it draws none.
 * BeginScrollView pushes a state and a clip that EndScrollView must pop, and a wheel scroll seen
 * at the end takes effect at the next begin.
 */
#include "ScriptingApi/IMGUI/GUISliders.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Type.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"

namespace VeltoEngine
{
namespace
{
using managed::Ref;

// Holding the trough or an arrow button steps at once, again after 250 ms, and then at most once
// every 30 ms. Both are in GUI clock ticks, so they can be added to GetGUIClockTicks() directly.
constexpr int64_t kFirstRepeatDelay = 250 * kGUITicksPerMillisecond;
constexpr int64_t kRepeatInterval = 30 * kGUITicksPerMillisecond;
// In units of the scrollbar's value, per arrow button step; Scroller flips its sign for a reversed
// range.
constexpr float kScrollStep = 10.0f;
// Content units per unit of wheel delta: a delta of 3 scrolls by 60.
constexpr float kWheelStep = 20.0f;

// Raises a null reference exception outside event handling, so callers can use the result without
// a check.
Ref<Event> TheEvent()
{
    Ref<Event> event = Event::get_current();
    if (!event)
        managed::RaiseNullReferenceException(nullptr);
    return event;
}

// Follows the current floating-point rounding mode, which by default sends ties to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
float RoundHalfEven(float value)
{
    return std::nearbyint(value);
}

// Finds a scrollbar part by naming convention: the scrollbar style's own name plus the suffix,
// looked up in the current skin. An unknown name yields the skin's error style, not null, so
// callers use the result unchecked.
Ref<GUIStyle> SuffixedStyle(GUIStyle* style, const char* suffix)
{
    std::string name = managed::String::ToUTF8(style->get_name().Get()).c_str();
    name += suffix;
    return GUI::get_skin()->GetStyle(managed::String::Create(name).Get());
}

// Takes the ids of one scrollbar without drawing it: one for the slider, then one for each arrow
// button. Keep the number and order in step with Scroller, or controls after a scroll view get
// different ids from one event to the next and lose their state.
void ReserveScrollbarIDs()
{
    const GUIStatics& statics = GetGUIStatics();
    GUIUtility::GetControlID(statics.s_SliderIdHint, FocusType::Passive);
    GUIUtility::GetControlID(statics.s_RepeatIdHint, FocusType::Passive);
    GUIUtility::GetControlID(statics.s_RepeatIdHint, FocusType::Passive);
}
} // namespace

// Registers the type's name, fields and constructor with the managed runtime; the strings are the
// names the runtime knows them by and need not follow a rename in C++.
void ScrollViewState::Describe(managed::ClassBuilder<ScrollViewState>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ScrollViewState", kIMGUIModuleAssembly);
    d.Field("position", &ScrollViewState::position, kFieldPublic);
    d.Field("visibleRect", &ScrollViewState::visibleRect, kFieldPublic);
    d.Field("viewRect", &ScrollViewState::viewRect, kFieldPublic);
    d.Field("scrollPosition", &ScrollViewState::scrollPosition, kFieldPublic);
    d.Field("apply", &ScrollViewState::apply, kFieldPublic);
    d.Method<&ScrollViewState::Construct>(".ctor", kMethodPublic);
}
MANAGED_CLASS_DEFINE(ScrollViewState)

void SliderState::Describe(managed::ClassBuilder<SliderState>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "SliderState", kIMGUIModuleAssembly);
    d.Field("dragStartPos", &SliderState::dragStartPos, kFieldAssembly);
    d.Field("dragStartValue", &SliderState::dragStartValue, kFieldAssembly);
    d.Field("isDragging", &SliderState::isDragging, kFieldAssembly);
    d.Method<&SliderState::Construct>(".ctor", kMethodPublic);
}
MANAGED_CLASS_DEFINE(SliderState)

void SliderHandler::Describe(managed::ClassBuilder<SliderHandler>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "SliderHandler", kIMGUIModuleAssembly);
    d.Field("position", &SliderHandler::position, kFieldPrivate | kFieldInitOnly);
    d.Field("currentValue", &SliderHandler::currentValue, kFieldPrivate | kFieldInitOnly);
    d.Field("size", &SliderHandler::size, kFieldPrivate | kFieldInitOnly);
    d.Field("start", &SliderHandler::start, kFieldPrivate | kFieldInitOnly);
    d.Field("end", &SliderHandler::end, kFieldPrivate | kFieldInitOnly);
    d.Field("slider", &SliderHandler::slider, kFieldPrivate | kFieldInitOnly);
    d.Field("thumb", &SliderHandler::thumb, kFieldPrivate | kFieldInitOnly);
    d.Field("horizontal", &SliderHandler::horizontal, kFieldPrivate | kFieldInitOnly);
    d.Field("id", &SliderHandler::id, kFieldPrivate | kFieldInitOnly);
    d.Method<&SliderHandler::Handle>("Handle", kMethodPublic);
}
MANAGED_CLASS_DEFINE(SliderHandler)

SliderHandler::SliderHandler(Rect position_, float currentValue_, float size_, float start_, float end_, GUIStyle* slider_,
                             GUIStyle* thumb_, bool horizontal_, int32_t id_)
    : position(position_), currentValue(currentValue_), size(size_), start(start_), end(end_), slider(slider_), thumb(thumb_),
      horizontal(horizontal_), id(id_)
{
}

// Dispatches on the event type as seen by this control's id. With either style missing the control
// is inert: nothing is drawn, no event is used and the value comes back as it was.
float SliderHandler::Handle()
{
    if (!slider || !thumb)
        return currentValue;
    switch (ControlEventType())
    {
    case EventType::MouseDown:
        return OnMouseDown();
    case EventType::MouseUp:
        return OnMouseUp();
    case EventType::MouseDrag:
        return OnMouseDrag();
    case EventType::Repaint:
        return OnRepaint();
    default:
        return currentValue;
    }
}

// A press has three outcomes: on the thumb it starts a drag, in a paging trough it moves one page,
// and in any other trough it jumps to the pointer and starts a drag there.
float SliderHandler::OnMouseDown()
{
    Ref<Event> event = CurrentEvent();
    // A press outside, or on an empty range, stays unused for other controls. The range test also
    // protects the divisions by the range further down.
    if (!position.Contains(event->get_mousePosition()) || HasNoRange())
        return currentValue;
    // Side 0 means no paging. OnRepaint relies on it to tell a thumb drag, which keeps the hot
    // control, from a page press, which gives it up once the thumb reaches the pointer.
    GUI::set_scrollTroughSide(0);
    GUIUtility::set_hotControl(id);
    event->Use();
    if (ThumbHitRect().Contains(event->get_mousePosition()))
    {
        // The drag starts from the clamped value, so a value outside the range does not make the
        // thumb lag behind the pointer. The press itself returns the value untouched and does not
        // mark the GUI as changed.
        BeginThumbDrag(ClampedValue());
        return currentValue;
    }
    GUI::set_changed(true);
    if (AllowsPageJumps())
    {
        // OnMouseUp leaves isDragging set, so an earlier drag on this id must be cancelled here;
        // otherwise the next MouseDrag would move the thumb from the old origin while paging.
        GetSliderState()->isDragging = false;
        GUI::set_nextScrollStepTime(GetGUIClockTicks() + kFirstRepeatDelay);
        GUI::set_scrollTroughSide(CurrentPagePressSide());
        return PageJumpAmount();
    }
    const float value = ValueUnderPointer();
    // The drag keeps the unclamped value as its origin while the caller gets the clamped one.
    // After a press beyond the end, the pointer must first travel back over the excess before the
    // value moves.
    BeginThumbDrag(value);
    return Clamp(value);
}

float SliderHandler::OnMouseDrag()
{
    if (GUIUtility::get_hotControl() != id)
        return currentValue;
    Ref<SliderState> state = GetSliderState();
    if (!state->isDragging)
        return currentValue;
    // A range that became empty during the drag has no value per pixel: the
    // value stays.
    if (HasNoRange())
    {
        CurrentEvent()->Use();
        return currentValue;
    }
    GUI::set_changed(true);
    CurrentEvent()->Use();
    // Computed from the drag's origin rather than added to the last value, so rounding does not
    // build up and the thumb rejoins the pointer after running past an end. At 2 pixels per unit,
    // a start value of 30 and a move of 20 pixels give 40.
    return Clamp(state->dragStartValue + (MousePosition() - state->dragStartPos) / PixelsPerUnitValue());
}

// Releases the hot control only if this slider holds it; a release that belongs to another control
// is left unused.
float SliderHandler::OnMouseUp()
{
    if (GUIUtility::get_hotControl() == id)
    {
        CurrentEvent()->Use();
        GUIUtility::set_hotControl(0);
    }
    return currentValue;
}

// Besides drawing, this drives the paging repeat: a held pointer that does not move sends no mouse
// events, so the timer is checked on repaints.
float SliderHandler::OnRepaint()
{
    slider->Draw(position, GUIContent::get_none().Get(), id);
    // A value outside the range hides the thumb but not the trough.
    if (!HasNoRange() && currentValue >= MinValue() && currentValue <= MaxValue())
        thumb->Draw(ThumbRect(), GUIContent::get_none().Get(), id);
    Ref<Event> event = CurrentEvent();
    if (GUIUtility::get_hotControl() != id || !position.Contains(event->get_mousePosition()) || HasNoRange())
        return currentValue;
    if (ThumbRect().Contains(event->get_mousePosition()))
    {
        // A nonzero side means the press was paging and the thumb has now arrived under the
        // pointer, so paging ends for this press. During a thumb drag the side is 0 and the hot
        // control stays.
        if (GUI::get_scrollTroughSide() != 0)
            GUIUtility::set_hotControl(0);
        return currentValue;
    }
    // Requests another repaint before the timer test, so the timer is looked at again even when
    // this pass is too early to step.
    GUI::InternalRepaintEditorWindow();
    const int64_t now = GetGUIClockTicks();
    if (now < GUI::get_nextScrollStepTime())
        return currentValue;
    // Pages only toward the side first pressed, so a thumb that has jumped past the pointer does
    // not swing back and forth. A side of 0 never matches, since CurrentPagePressSide gives only 1
    // or -1.
    if (CurrentPagePressSide() != GUI::get_scrollTroughSide())
        return currentValue;
    GUI::set_nextScrollStepTime(now + kRepeatInterval);
    if (AllowsPageJumps())
    {
        GetSliderState()->isDragging = false;
        GUI::set_changed(true);
        return PageJumpAmount();
    }
    return ClampedValue();
}

EventType SliderHandler::ControlEventType()
{
    return CurrentEvent()->GetTypeForControl(id);
}

// 1 when the pointer is beyond the thumb's left or top edge, -1 otherwise. It is meaningful for a
// pointer off the thumb and needs a range that is not empty.
int32_t SliderHandler::CurrentPagePressSide()
{
    const Vector2 mouse = CurrentEvent()->get_mousePosition();
    const Rect thumbRect = ThumbRect();
    return (horizontal ? mouse.x > thumbRect.get_x() : mouse.y > thumbRect.get_y()) ? 1 : -1;
}

// Plain sliders pass size 0 and so never page; a scrollbar pages only while the GUI's paging
// setting is on.
bool SliderHandler::AllowsPageJumps()
{
    return size != 0.0f && GUI::get_usePageScrollbars();
}

// Moves by 90% of the visible size, leaving a tenth of the old page in view. With range 0 to 100,
// size 20 and value 40, a press past the thumb gives 58 and one before it gives 22. In a reversed
// range a greater pixel position means a smaller value, hence the flipped sign.
float SliderHandler::PageJumpAmount()
{
    float s = size;
    if (start > end)
        s = -s;
    const float value = MousePosition() > PageJumpThreshold() ? currentValue + 0.9f * s : currentValue - 0.9f * s;
    return Clamp(value);
}

// The thumb's far edge, measured from the control's origin to match MousePosition.
float SliderHandler::PageJumpThreshold()
{
    const Rect thumbRect = ThumbRect();
    return horizontal ? thumbRect.get_xMax() - position.get_x() : thumbRect.get_yMax() - position.get_y();
}

Ref<Event> SliderHandler::CurrentEvent()
{
    return TheEvent();
}

// The value that puts the middle of the thumb under the pointer. For a plain slider from 0 to 100
// with 2 pixels per unit and a 10 pixel thumb, a pointer at 105 gives (105 - 5) / 2 = 50. The
// result is not clamped.
float SliderHandler::ValueUnderPointer()
{
    const Rect thumbRect = ThumbRect();
    const float half = horizontal ? thumbRect.get_width() / 2.0f : thumbRect.get_height() / 2.0f;
    return (MousePosition() - half) / PixelsPerUnitValue() + start - size / 2.0f;
}

// std::clamp needs its lower bound not to exceed the upper one. With range 0 to 10 and size 20,
// MaxValue is -10, so the upper bound is raised to 0 and every value becomes 0.
float SliderHandler::Clamp(float value) const
{
    return std::clamp(value, MinValue(), std::max(MinValue(), MaxValue()));
}

float SliderHandler::MousePosition()
{
    const Vector2 mouse = CurrentEvent()->get_mousePosition();
    return horizontal ? mouse.x - position.get_x() : mouse.y - position.get_y();
}

// The thumb's own minimum length is taken off the track, so the thumb stays inside at both ends. A
// 210 pixel track without padding and a 10 pixel thumb over 0 to 100 give 2; over 100 to 0 they
// give -2, and the sign carries the direction. Callers must rule out HasNoRange first, as the
// range is the divisor.
float SliderHandler::PixelsPerUnitValue()
{
    Ref<RectOffset> padding = slider->get_padding();
    if (horizontal)
        return (position.get_width() - static_cast<float>(padding->get_horizontal()) - ThumbSize()) / (end - start);
    return (position.get_height() - static_cast<float>(padding->get_vertical()) - ThumbSize()) / (end - start);
}

// The thumb's length at size 0: its style's fixed size or, when that is 0, its padding. A
// scrollbar's thumb grows from this by its size in pixels.
float SliderHandler::ThumbSize()
{
    if (horizontal)
        return thumb->get_fixedWidth() != 0.0f ? thumb->get_fixedWidth() : static_cast<float>(thumb->get_padding()->get_horizontal());
    return thumb->get_fixedHeight() != 0.0f ? thumb->get_fixedHeight() : static_cast<float>(thumb->get_padding()->get_vertical());
}

// The value marks the start of the visible span, so the largest one leaves room for size: range 0
// to 100 with size 20 ends at 80.
float SliderHandler::MaxValue() const
{
    return std::max(start, end) - size;
}

float SliderHandler::MinValue() const
{
    return std::min(start, end);
}

Rect SliderHandler::ThumbRect()
{
    return horizontal ? ThumbRectHorizontal() : ThumbRectVertical();
}

Rect SliderHandler::ThumbRectHorizontal()
{
    const float v = PixelsPerUnitValue();
    const float c = ClampedValue();
    Ref<RectOffset> p = slider->get_padding();
    if (start < end)
        return Rect((c - start) * v + position.get_x() + p->get_left(), position.get_y() + p->get_top(), size * v + ThumbSize(),
                    position.get_height() - static_cast<float>(p->get_vertical()));
    // In a reversed range v is negative, so the thumb's left edge belongs to the high end of its
    // span, c + size. With range 100 to 0, v = -2, size 20, value 30 and thumb size 10, the offset
    // is (50 - 100) * -2 = 100 and the width 10 + 40 = 50.
    return Rect((c + size - start) * v + position.get_x() + p->get_left(), position.get_y(), ThumbSize() - size * v, position.get_height());
}

Rect SliderHandler::ThumbRectVertical()
{
    const float v = PixelsPerUnitValue();
    const float c = ClampedValue();
    Ref<RectOffset> p = slider->get_padding();
    if (start < end)
        return Rect(position.get_x() + p->get_left(), (c - start) * v + position.get_y() + p->get_top(),
                    position.get_width() - static_cast<float>(p->get_horizontal()), size * v + ThumbSize());
    return Rect(position.get_x() + p->get_left(), (c + size - start) * v + position.get_y() + p->get_top(),
                position.get_width() - static_cast<float>(p->get_horizontal()), ThumbSize() - size * v);
}

// Widens a small thumb to 12 pixels around its centre, for presses only: a thumb 4 wide at x 50 is
// hit from 46 to 58. Drawing and paging use the real rectangle.
Rect SliderHandler::ThumbHitRect()
{
    Rect rect = ThumbRect();
    if (rect.get_width() < 12.0f)
    {
        rect.set_x(rect.get_x() - (12.0f - rect.get_width()) / 2.0f);
        rect.set_width(12.0f);
    }
    if (rect.get_height() < 12.0f)
    {
        rect.set_y(rect.get_y() - (12.0f - rect.get_height()) / 2.0f);
        rect.set_height(12.0f);
    }
    return rect;
}

// The handler lives for one call, so drag data is kept by control id. The unchecked cast relies on
// the type requested here being the one returned.
Ref<SliderState> SliderHandler::GetSliderState()
{
    Ref<managed::Object> state = GUIUtility::GetStateObject(managed::Type::Of(managed::ClassOf<SliderState>::Get()).Get(), id);
    return Ref<SliderState>(static_cast<SliderState*>(state.Get()));
}

void SliderHandler::BeginThumbDrag(float value)
{
    Ref<SliderState> state = GetSliderState();
    state->dragStartPos = MousePosition();
    state->dragStartValue = value;
    state->isDragging = true;
}

// ---- The GUI's sliders ----

float GUI::HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
{
    Ref<GUISkin> skin = get_skin();
    return HorizontalSlider(position, value, leftValue, rightValue, skin->get_horizontalSlider().Get(),
                            skin->get_horizontalSliderThumb().Get());
}

float GUI::HorizontalSlider(Rect position, float value, float leftValue, float rightValue, GUIStyle* sliderStyle, GUIStyle* thumbStyle)
{
    return Slider(position, value, 0.0f, leftValue, rightValue, sliderStyle, thumbStyle, true, 0);
}

float GUI::VerticalSlider(Rect position, float value, float topValue, float bottomValue)
{
    Ref<GUISkin> skin = get_skin();
    return VerticalSlider(position, value, topValue, bottomValue, skin->get_verticalSlider().Get(), skin->get_verticalSliderThumb().Get());
}

float GUI::VerticalSlider(Rect position, float value, float topValue, float bottomValue, GUIStyle* sliderStyle, GUIStyle* thumbStyle)
{
    return Slider(position, value, 0.0f, topValue, bottomValue, sliderStyle, thumbStyle, false, 0);
}

// Id 0 asks for a new control id; Scroller passes its own, because its arrow buttons need the same
// id to track the press.
float GUI::Slider(Rect position, float value, float size, float start, float end, GUIStyle* sliderStyle, GUIStyle* thumbStyle, bool horiz,
                  int32_t id)
{
    GUIUtility::RequireGUIPass();
    if (id == 0)
        id = GUIUtility::GetControlID(GetGUIStatics().s_SliderIdHint, FocusType::Passive, position);
    SliderHandler handler(position, value, size, start, end, sliderStyle, thumbStyle, horiz, id);
    return handler.Handle();
}

float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    // Checked before the style's name is read to find the thumb and button styles.
    if (style == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    Ref<GUIStyle> thumbStyle = SuffixedStyle(style, kGUIScrollbarThumbSuffix);
    Ref<GUIStyle> leftStyle = SuffixedStyle(style, kGUIScrollbarLeftButtonSuffix);
    Ref<GUIStyle> rightStyle = SuffixedStyle(style, kGUIScrollbarRightButtonSuffix);
    return Scroller(position, value, size, leftValue, rightValue, style, thumbStyle.Get(), leftStyle.Get(), rightStyle.Get(), true);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    if (style == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    Ref<GUIStyle> thumbStyle = SuffixedStyle(style, kGUIScrollbarThumbSuffix);
    Ref<GUIStyle> upStyle = SuffixedStyle(style, kGUIScrollbarUpButtonSuffix);
    Ref<GUIStyle> downStyle = SuffixedStyle(style, kGUIScrollbarDownButtonSuffix);
    return Scroller(position, value, size, topValue, bottomValue, style, thumbStyle.Get(), upStyle.Get(), downStyle.Get(), false);
}

// Lays out button, track and button along one axis, lets the slider handle the event first, then
// applies the arrow buttons to the slider's result. For vertical bars leftButton is the upper one
// and rightButton the lower.
float GUI::Scroller(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* sliderStyle, GUIStyle* thumbStyle,
                    GUIStyle* leftButton, GUIStyle* rightButton, bool horiz)
{
    GUIUtility::RequireGUIPass();
    const int32_t id = GUIUtility::GetControlID(GetGUIStatics().s_SliderIdHint, FocusType::Passive, position);
    Rect track;
    Rect minButton;
    Rect maxButton;
    if (horiz)
    {
        // The buttons' fixed widths come off the track: a bar 200 wide with two 15 wide buttons
        // leaves 170. A button style with no fixed width gets an empty rectangle.
        const float left = leftButton->get_fixedWidth();
        const float right = rightButton->get_fixedWidth();
        track = Rect(position.get_x() + left, position.get_y(), position.get_width() - left - right, position.get_height());
        minButton = Rect(position.get_x(), position.get_y(), left, position.get_height());
        maxButton = Rect(position.get_xMax() - right, position.get_y(), right, position.get_height());
    }
    else
    {
        const float top = leftButton->get_fixedHeight();
        const float bottom = rightButton->get_fixedHeight();
        track = Rect(position.get_x(), position.get_y() + top, position.get_width(), position.get_height() - top - bottom);
        minButton = Rect(position.get_x(), position.get_y(), position.get_width(), top);
        maxButton = Rect(position.get_x(), position.get_yMax() - bottom, position.get_width(), bottom);
    }
    value = Slider(track, value, size, leftValue, rightValue, sliderStyle, thumbStyle, horiz, id);

    Ref<Event> event = TheEvent();
    // Read after the slider but before the buttons. If a button then uses the release, the type
    // turns to Used, and clearing the last pressed id makes the next press count as a first click
    // again.
    const bool wasMouseUp = event->get_type() == EventType::MouseUp;
    const float step = leftValue < rightValue ? kScrollStep : -kScrollStep;
    if (ScrollerRepeatButton(id, minButton, leftButton))
        value -= step;
    if (ScrollerRepeatButton(id, maxButton, rightButton))
        value += step;
    if (wasMouseUp && event->get_type() == EventType::Used)
        GetGUIStatics().s_LastPressedScrollbarId = 0;
    // Limits the button steps and also a value the slider passed back untouched: with range 0 to
    // 100 and size 20, 75 plus a step of 10 gives 80, not 85.
    const float low = std::min(leftValue, rightValue);
    const float high = std::max(leftValue, rightValue) - size;
    return std::clamp(value, low, std::max(low, high));
}

// Turns a held button into timed steps. The first report after a release steps at once; later ones
// step only when the shared repeat time is due.
bool GUI::ScrollerRepeatButton(int32_t scrollerID, Rect rect, GUIStyle* style)
{
    if (!RepeatButtonControl(rect, GUIContent::get_none().Get(), style, FocusType::Passive))
        return false;
    GUIStatics& statics = GetGUIStatics();
    const bool firstClick = statics.s_LastPressedScrollbarId != scrollerID;
    statics.s_LastPressedScrollbarId = scrollerID;
    const int64_t now = GetGUIClockTicks();
    bool stepped = false;
    if (firstClick)
    {
        stepped = true;
        statics.s_NextRepeatTime = now + kFirstRepeatDelay;
    }
    else if (now >= statics.s_NextRepeatTime)
    {
        stepped = true;
        statics.s_NextRepeatTime = now + kRepeatInterval;
    }
    // Keeps repaints coming while the button is held, so the repeat time is checked again without
    // pointer movement.
    if (TheEvent()->get_type() == EventType::Repaint)
        InternalRepaintEditorWindow();
    return stepped;
}

// ---- Scroll views ----

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                             GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar, GUIStyle* background)
{
    // Works out which scrollbars are needed, runs them, and pushes a clip that shifts the content.
    // The state and the clip are pushed for every event type, so each call needs one
    // EndScrollView.
    GUIUtility::RequireGUIPass();
    GUIStatics& statics = GetGUIStatics();
    const int32_t id = GUIUtility::GetControlID(statics.s_ScrollAreaIdHint, FocusType::Passive);
    Ref<managed::Object> stateObject = GUIUtility::GetStateObject(managed::Type::Of(managed::ClassOf<ScrollViewState>::Get()).Get(), id);
    Ref<ScrollViewState> state(static_cast<ScrollViewState*>(stateObject.Get()));
    // A position set by the wheel in EndScrollView replaces the caller's once; the flag is cleared
    // so that the caller's own value counts again afterwards.
    if (state->apply)
    {
        scrollPosition = state->scrollPosition;
        state->apply = false;
    }
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    state->visibleRect = viewRect;
    state->visibleRect.set_width(position.get_width());
    state->visibleRect.set_height(position.get_height());
    statics.s_OpenScrollAreas->Push(state);

    Rect screenRect = position;
    Ref<Event> event = TheEvent();
    const EventType type = event->get_type();
    // Layout has no use for the scrollbars themselves but must take both sets of ids, horizontal
    // first, as the branch below does.
    if (type == EventType::Layout)
    {
        ReserveScrollbarIDs();
        ReserveScrollbarIDs();
    }
    else if (type != EventType::Used)
    {
        if (horizontalScrollbar == nullptr || verticalScrollbar == nullptr)
            managed::RaiseNullReferenceException(nullptr);
        bool needsHorizontal = alwaysShowHorizontal;
        bool needsVertical = alwaysShowVertical;
        // Two rectangles shrink for a bar: visibleRect, which later limits wheel scrolling, and
        // screenRect, which becomes the clip.
        const auto applyHorizontal = [&]
        {
            state->visibleRect.set_height(position.get_height() - horizontalScrollbar->get_fixedHeight() +
                                          static_cast<float>(horizontalScrollbar->get_margin()->get_top()));
            screenRect.set_height(screenRect.get_height() - horizontalScrollbar->get_fixedHeight() -
                                  static_cast<float>(horizontalScrollbar->get_margin()->get_top()));
        };
        if (needsHorizontal || viewRect.get_width() > screenRect.get_width())
        {
            needsHorizontal = true;
            applyHorizontal();
        }
        if (needsVertical || viewRect.get_height() > screenRect.get_height())
        {
            needsVertical = true;
            state->visibleRect.set_width(position.get_width() - verticalScrollbar->get_fixedWidth() +
                                         static_cast<float>(verticalScrollbar->get_margin()->get_left()));
            screenRect.set_width(screenRect.get_width() - verticalScrollbar->get_fixedWidth() -
                                 static_cast<float>(verticalScrollbar->get_margin()->get_left()));
            // The vertical bar narrows the view, which can make a horizontal one necessary. In a
            // 100 by 100 view, content of 95 by 150 fits in width until a 15 wide vertical bar
            // leaves 85.
            if (!needsHorizontal && viewRect.get_width() > screenRect.get_width())
            {
                needsHorizontal = true;
                applyHorizontal();
            }
        }
        if (type == EventType::Repaint && background != GUIStyle::get_none().Get())
        {
            if (background == nullptr)
                managed::RaiseNullReferenceException(nullptr);
            background->Draw(position, position.Contains(event->get_mousePosition()), false, needsHorizontal && needsVertical, false);
        }
        Ref<GUIStyle> none = GUIStyle::get_none();
        if (needsHorizontal && horizontalScrollbar != none.Get())
        {
            // The visible width, capped at the content width, is the bar's size, so its highest
            // value is content minus view and does not fall below 0.
            scrollPosition.x = HorizontalScrollbar(Rect(position.get_x(), position.get_yMax() - horizontalScrollbar->get_fixedHeight(),
                                                        screenRect.get_width(), horizontalScrollbar->get_fixedHeight()),
                                                   scrollPosition.x, std::min(screenRect.get_width(), viewRect.get_width()), 0.0f,
                                                   viewRect.get_width(), horizontalScrollbar);
        }
        else
        {
            // Without a bar its ids are still taken. The none style hides the bar but keeps
            // scrolling: content 300 wide in a 100 wide view may go from 0 to 200. With another
            // style, no bar means the content fits and the offset returns to 0.
            ReserveScrollbarIDs();
            scrollPosition.x = horizontalScrollbar == none.Get()
                                   ? std::clamp(scrollPosition.x, 0.0f, std::max(viewRect.get_width() - position.get_width(), 0.0f))
                                   : 0.0f;
        }
        if (needsVertical && verticalScrollbar != none.Get())
        {
            scrollPosition.y = VerticalScrollbar(
                Rect(screenRect.get_xMax() + static_cast<float>(verticalScrollbar->get_margin()->get_left()), screenRect.get_y(),
                     verticalScrollbar->get_fixedWidth(), screenRect.get_height()),
                scrollPosition.y, std::min(screenRect.get_height(), viewRect.get_height()), 0.0f, viewRect.get_height(), verticalScrollbar);
        }
        else
        {
            ReserveScrollbarIDs();
            scrollPosition.y = verticalScrollbar == none.Get()
                                   ? std::clamp(scrollPosition.y, 0.0f, std::max(viewRect.get_height() - position.get_height(), 0.0f))
                                   : 0.0f;
        }
    }
    // Only the clip's offset is rounded to whole units; the caller gets the exact position back,
    // so slow scrolling is not lost to rounding.
    GUIClip::Push(screenRect,
                  Vector2(RoundHalfEven(-scrollPosition.x - viewRect.get_x()), RoundHalfEven(-scrollPosition.y - viewRect.get_y())),
                  Vector2(0.0f, 0.0f), false);
    return scrollPosition;
}

void GUI::EndScrollView(bool handleScrollWheel)
{
    GUIUtility::RequireGUIPass();
    GUIStatics& statics = GetGUIStatics();
    // The reference taken here keeps the state usable after the pop. The clip goes before the
    // pointer is tested, because position was recorded outside it.
    Ref<ScrollViewState> state = statics.s_OpenScrollAreas->Peek();
    GUIClip::Internal_Pop();
    statics.s_OpenScrollAreas->Pop();
    Ref<Event> event = TheEvent();
    if (!handleScrollWheel || event->get_type() != EventType::ScrollWheel || !state->position.Contains(event->get_mousePosition()))
        return;
    const Vector2 delta = event->get_delta();
    // Clamped into the content, and never below 0.
    float x = state->scrollPosition.x + delta.x * kWheelStep;
    float y = state->scrollPosition.y + delta.y * kWheelStep;
    // The lower limit is applied last: content 100 wide in a 200 wide view gives an upper limit of
    // -100, which must end as 0.
    x = std::min(x, state->viewRect.get_width() - state->visibleRect.get_width());
    y = std::min(y, state->viewRect.get_height() - state->visibleRect.get_height());
    state->scrollPosition.x = std::max(x, 0.0f);
    state->scrollPosition.y = std::max(y, 0.0f);
    // BeginScrollView has already returned this pass's position, so the new one waits in the state
    // for the next call. Using the event stops an enclosing scroll view, whose end comes later,
    // from scrolling too.
    state->apply = true;
    event->Use();
}
} // namespace VeltoEngine
