// The frame's published touches and the input manager's mouse emulated from
// them: buttons 0 to 2 follow the number of fingers down, the position is the
// touches' mean, and pointer events go to the GUI event queue.

#include <cfloat>

#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/InputEventData.h"

namespace
{
constexpr int32_t kEmulatedButtonCount = 3;
// The button count whose changes post down and up events.
constexpr int32_t kEventButtonCount = 2;
// Where a cancelled touch puts the emulated mouse, and the position of the
// extra event that follows each mouse up: far outside every screen.
constexpr float kOffScreen = FLT_MAX;
constexpr float kMinimumMovementSquared = 0.000001f;

bool IsFingerDown(const Touch& touch)
{
    return touch.phase != Touch::kPhaseEnded && touch.phase != Touch::kPhaseCanceled && touch.type != Touch::kTypeIndirect;
}
} // namespace

void InputManager::SetTouches(const Touch* touches, size_t count)
{
    if (touches == nullptr)
        count = 0;
    count = count < kMaxPublishedTouches ? count : kMaxPublishedTouches;
    m_Touches.assign(touches, touches + count);
}

bool InputManager::GetTouch(size_t index, Touch& touch) const
{
    if (index >= m_Touches.size())
        return false;
    touch = m_Touches[index];
    return true;
}

size_t InputManager::GetActiveTouchCount() const
{
    size_t active = 0;
    for (const Touch& touch : m_Touches)
        active += IsFingerDown(touch) ? 1 : 0;
    return active;
}

void InputManager::EmulateMouseFromTouches(const Touch* touches, size_t count, float screenHeight)
{
    if (touches == nullptr)
        count = 0;
    // One walk of the records: the fingers down, the positions' sum in
    // record order up to the first cancelled touch, and the largest tap
    // count (of all records: when every record is a finger down, as it
    // mostly is, that is the largest of the first fingersDown).
    size_t fingersDown = 0;
    Vector2f sum(0.0f, 0.0f);
    bool cancelled = false;
    int32_t largestTapCount = 1;
    for (size_t i = 0; i < count; ++i)
    {
        const Touch& touch = touches[i];
        fingersDown += IsFingerDown(touch) ? 1 : 0;
        largestTapCount = touch.tapCount > largestTapCount ? touch.tapCount : largestTapCount;
        if (cancelled)
            continue;
        if (touch.phase == Touch::kPhaseCanceled)
            cancelled = true;
        else if (touch.type != Touch::kTypeIndirect)
            sum += Vector2f(touch.positionX, touch.positionY);
    }
    if (cancelled)
        sum = Vector2f(kOffScreen, kOffScreen);

    bool down[kEmulatedButtonCount];
    for (int32_t button = 0; button < kEmulatedButtonCount; ++button)
    {
        down[button] = static_cast<size_t>(button) < fingersDown;
        if (m_SimulateMouseWithTouches && (down[button] || m_EmulatedButtonDown[button]))
            SetKeyPressed(kKeyMouse0 + button, down[button]);
    }

    if (count > 0)
    {
        const Vector2f position(sum.x / static_cast<float>(count), sum.y / static_cast<float>(count));
        m_MousePosition = position;
        m_MouseDelta = Vector2f(position.x - m_EmulatedMousePosition.x, position.y - m_EmulatedMousePosition.y);
        m_ScrollDelta = Vector2f(0.0f, 0.0f);
        m_EmulatedMousePosition = position;
    }

    int32_t clickCount = largestTapCount;
    if (fingersDown < count)
    {
        clickCount = 1;
        for (size_t i = 0; i < fingersDown; ++i)
            clickCount = touches[i].tapCount > clickCount ? touches[i].tapCount : clickCount;
    }
    const Vector2f eventPosition(m_MousePosition.x, screenHeight - m_MousePosition.y);

    const float movementX = m_MouseDelta.x + m_ScrollDelta.x;
    const float movementY = m_MouseDelta.y + m_ScrollDelta.y;
    if (movementX * movementX + movementY * movementY > kMinimumMovementSquared)
    {
        int32_t type = InputEventData::kMouseMove;
        int32_t button = 0;
        for (int32_t b = 0; b < kEventButtonCount; ++b)
        {
            if (m_EmulatedButtonDown[b] && down[b])
            {
                type = InputEventData::kMouseDrag;
                button = b;
            }
        }
        PostPointerEvent(type, button, eventPosition, clickCount);
    }

    for (int32_t button = 0; button < kEventButtonCount; ++button)
    {
        if (down[button] == m_EmulatedButtonDown[button])
            continue;
        PostPointerEvent(down[button] ? InputEventData::kMouseDown : InputEventData::kMouseUp, button, eventPosition, clickCount);
        if (!down[button])
            PostPointerEvent(InputEventData::kMouseUp, button, Vector2f(kOffScreen, kOffScreen), clickCount);
    }

    for (int32_t button = 0; button < kEmulatedButtonCount; ++button)
        m_EmulatedButtonDown[button] = down[button];
}

void InputManager::PostPointerEvent(int32_t type, int32_t button, const Vector2f& position, int32_t clickCount)
{
    InputEventData event(0);
    event.type = type;
    event.button = button;
    event.mousePosition[0] = position.x;
    event.mousePosition[1] = position.y;
    event.delta[0] = m_MouseDelta.x;
    event.delta[1] = m_MouseDelta.y;
    event.pressure = 1.0f;
    event.clickCount = clickCount;
    const int32_t shift = (GetKey(kKeyRightShift) || GetKey(kKeyLeftShift)) ? 1 : 0;
    const int32_t control = (GetKey(kKeyRightControl) || GetKey(kKeyLeftControl)) ? 2 : 0;
    const int32_t alt = (GetKey(kKeyRightAlt) || GetKey(kKeyLeftAlt)) ? 4 : 0;
    const int32_t command = (GetKey(kKeyRightCommand) || GetKey(kKeyLeftCommand)) ? 8 : 0;
    event.modifiers = shift | control | alt | command;
    GetGUIEventManager().QueueEvent(event);
}
