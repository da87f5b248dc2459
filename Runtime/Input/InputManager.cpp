/*
 * Turns raw key bits, mouse deltas and joystick positions into named axis values that scripts
 * query. Writers set shared state as input arrives; UpdateAxes then derives a value and a raw
 * value per axis from it, and the name queries read those results or, for buttons, go straight to
 * the key bits. Several axes may share one name, so a query scans the list and merges the matches.
 * ClearFrameInput has to run after the frame's readers, since it drops the went-down and went-up
 * bits and the deltas they depend on.
 */
#include "Runtime/Input/InputManager.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/CommonStrings.h"

namespace
{
// One row of the default table, filled by position, so the field order must match the columns of
// kDefaultAxes. There is no joystick number column: default joystick axes keep m_JoyNum 0 and read
// the aggregate row.
struct DefaultAxis
{
    const char* name;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    int32_t type;
    int32_t axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

// The project's axes before any are loaded; the last three are the
// submit-and-cancel group that older data lacks.
const DefaultAxis kDefaultAxes[InputManager::kDefaultAxisCount] = {
    {"Horizontal", "right", "left", "d", "a", 0, 0, 3.0f, 0.001f, 3.0f, true, false},
    {"Vertical", "up", "down", "w", "s", 0, 0, 3.0f, 0.001f, 3.0f, true, false},
    {"Fire1", "left ctrl", "", "mouse 0", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire2", "left alt", "", "mouse 1", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire3", "left shift", "", "mouse 2", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Jump", "space", "", "", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Mouse X", "", "", "", "", 1, 0, 0.0f, 0.0f, 0.1f, false, false},
    {"Mouse Y", "", "", "", "", 1, 1, 0.0f, 0.0f, 0.1f, false, false},
    {"Mouse ScrollWheel", "", "", "", "", 1, 2, 0.0f, 0.0f, 0.1f, false, false},
    {"Horizontal", "", "", "", "", 2, 0, 0.0f, 0.19f, 1.0f, false, false},
    {"Vertical", "", "", "", "", 2, 1, 0.0f, 0.19f, 1.0f, false, true},
    {"Fire1", "joystick button 0", "", "", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire2", "joystick button 1", "", "", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Fire3", "joystick button 2", "", "", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Jump", "joystick button 3", "", "", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Submit", "return", "", "joystick button 0", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Submit", "enter", "", "space", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
    {"Cancel", "escape", "", "joystick button 1", "", 0, 0, 1000.0f, 0.001f, 1000.0f, false, false},
};

InputAxis MakeDefaultAxis(const DefaultAxis& entry)
{
    InputAxis axis(entry.name);
    axis.m_PositiveButton = KeyCodeFromName(entry.positive);
    axis.m_NegativeButton = KeyCodeFromName(entry.negative);
    axis.m_AltPositiveButton = KeyCodeFromName(entry.altPositive);
    axis.m_AltNegativeButton = KeyCodeFromName(entry.altNegative);
    axis.m_Type = entry.type;
    axis.m_Axis = entry.axis;
    axis.m_Gravity = entry.gravity;
    axis.m_Dead = entry.dead;
    axis.m_Sensitivity = entry.sensitivity;
    axis.m_Snap = entry.snap;
    axis.m_Invert = entry.invert;
    return axis;
}

// The hash rejects mismatches cheaply; the text comparison is still needed because two names can
// share a 32-bit hash.
bool AxisHasName(const InputAxis& axis, uint32_t hash, const char* name)
{
    return axis.GetNameHash() == hash && std::strcmp(axis.GetName().c_str(), name) == 0;
}

// Clamps to -1..1, flattens the dead zone to 0 and stretches the rest, so that output starts from
// 0 at the zone's edge instead of jumping. With dead 0.19, an input of 0.5 gives (0.5 - 0.19) /
// 0.81, about 0.38, and -0.5 gives about -0.38.
float DeadZoneValue(float scaled, float dead)
{
    if (scaled > 1.0f)
        return 1.0f;
    if (scaled < -1.0f)
        return -1.0f;
    if (scaled > -dead && scaled < dead)
        return 0.0f;
    const float magnitude = (std::fabs(scaled) - dead) / (1.0f - dead);
    return scaled < 0.0f ? -magnitude : magnitude;
}

// Gravity pulls the value toward 0, stopping there.
float FallTowardZero(float value, float step)
{
    if (value > 0.0f)
        return value - step < 0.0f ? 0.0f : value - step;
    if (value < 0.0f)
        return value + step > 0.0f ? 0.0f : value + step;
    return value;
}
} // namespace

uint32_t HashInputAxisName(const char* name)
{
    return HashCommonStringText(name);
}

void InputAxis::SetName(const char* name)
{
    m_Name = name;
    // Lookups compare the hash first, so a stale one would make a renamed axis impossible to find.
    m_NameHash = HashInputAxisName(m_Name.c_str());
}

InputManager* GetInputManager()
{
    return GetManagerFromSlotAs<InputManager>(kInputManagerSlot);
}

VELTO_IMPLEMENT_OBJECT_CLASS(InputManager, 13, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(InputManager)
VELTO_IMPLEMENT_OBJECT_JSON_READ(InputManager)

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode, kInputManagerSlot)
{
    AddDefaultAxes();
}

void InputManager::InitializeClass()
{
    BuildKeyNameMap();
}

void InputManager::CleanupClass()
{
    FreeKeyNameMap();
}

void InputManager::CheckConsistency()
{
    ClearLiveInput();
}

void InputManager::Reset()
{
    GlobalGameManager::Reset();
    // AddDefaultAxes appends, so without this clear the 18 defaults would land behind the old
    // axes.
    m_Axes.clear();
    m_CompositionString.clear();
    AddDefaultAxes();
}

void InputManager::AddDefaultAxes()
{
    for (const DefaultAxis& entry : kDefaultAxes)
        m_Axes.push_back(MakeDefaultAxis(entry));
}

// Appends table entries 15 to 17 (two Submit, one Cancel). Transfer calls it after m_Axes has been
// transferred, so stored axes keep their positions.
void InputManager::AddSubmitAndCancelAxes()
{
    for (size_t i = kDefaultAxisCount - kSubmitAndCancelAxisCount; i < kDefaultAxisCount; ++i)
        m_Axes.push_back(MakeDefaultAxis(kDefaultAxes[i]));
}

void InputManager::SetKeyPressed(int32_t code, bool pressed)
{
    CheckOrReturn(code >= 0 && code < kKeyCodeCount, "key code out of range");
    if (pressed)
    {
        // Repeated press reports for a key already held do not set the went-down bit again, so one
        // long press counts once.
        if (!m_KeysHeld[code])
            m_KeysDown[code] = true;
        m_KeysHeld[code] = true;
        return;
    }
    if (m_KeysHeld[code])
        m_KeysUp[code] = true;
    m_KeysHeld[code] = false;
}

// The went-down bit counts as held so that a key pressed and released within one frame, which
// leaves the held bit clear, still shows until ClearFrameInput. Such a tap answers true to GetKey,
// GetKeyDown and GetKeyUp alike.
bool InputManager::GetKey(int32_t code) const
{
    return code >= 0 && code < kKeyCodeCount && (m_KeysHeld[code] || m_KeysDown[code]);
}

bool InputManager::GetKeyDown(int32_t code) const
{
    return code >= 0 && code < kKeyCodeCount && m_KeysDown[code];
}

bool InputManager::GetKeyUp(int32_t code) const
{
    return code >= 0 && code < kKeyCodeCount && m_KeysUp[code];
}

// Code 0 marks an empty key slot but passes GetKey's range check. Without the exclusion, a press
// recorded under code 0 would drive any axis that has an empty slot.
bool InputManager::IsKeyHeldOrDown(int32_t code) const
{
    return code != kKeyNone && GetKey(code);
}

void InputManager::SetJoystickAxisValue(int32_t row, int32_t axis, float value)
{
    if (row < 0 || row >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    // A value written to row 0 lasts until the next UpdateAxes, which rebuilds that row from the
    // others.
    m_JoystickPositions[row][axis] = value;
}

float InputManager::GetJoystickAxisValue(int32_t row, int32_t axis) const
{
    if (row < 0 || row >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickPositions[row][axis];
}

// Compares magnitudes but returns the signed value: 0.5 from one axis and -0.8 from another give
// -0.8.
float InputManager::AxisValue(const char* name) const
{
    const uint32_t hash = HashInputAxisName(name);
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
        if (AxisHasName(axis, hash, name) && std::fabs(axis.m_Value) > std::fabs(best))
            best = axis.m_Value;
    return best;
}

float InputManager::AxisRawValue(const char* name) const
{
    const uint32_t hash = HashInputAxisName(name);
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (!AxisHasName(axis, hash, name))
            continue;
        // For mouse and joystick axes m_RawValue is the reading before sensitivity and dead zone,
        // so they answer with m_Value; key axes answer -1, 0 or 1 without the ramp.
        const float value = axis.m_Type == InputAxis::kKeyOrMouseButton ? axis.m_RawValue : axis.m_Value;
        if (std::fabs(value) > std::fabs(best))
            best = value;
    }
    return best;
}

// Reads the key bits, not m_Value, so the answer does not depend on UpdateAxes having run.
bool InputManager::ButtonHeld(const char* name) const
{
    const uint32_t hash = HashInputAxisName(name);
    for (const InputAxis& axis : m_Axes)
        if (AxisHasName(axis, hash, name) &&
            (IsKeyHeldOrDown(axis.m_PositiveButton) || IsKeyHeldOrDown(axis.m_NegativeButton) ||
             IsKeyHeldOrDown(axis.m_AltPositiveButton) || IsKeyHeldOrDown(axis.m_AltNegativeButton)))
            return true;
    return false;
}

bool InputManager::ButtonPressedThisFrame(const char* name) const
{
    const uint32_t hash = HashInputAxisName(name);
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Type != InputAxis::kKeyOrMouseButton || !AxisHasName(axis, hash, name))
            continue;
        for (int32_t code : {axis.m_PositiveButton, axis.m_NegativeButton, axis.m_AltPositiveButton, axis.m_AltNegativeButton})
            if (code != kKeyNone && GetKeyDown(code))
                return true;
    }
    return false;
}

void InputManager::UpdateAxes()
{
    const TimeManager* time = GetTimeManager();
    // With a delta of 0 key axes neither ramp nor fall, though snapping still works; mouse and
    // joystick axes do not use the delta.
    UpdateAxes(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::UpdateAxes(float deltaTime)
{
    // Must come first: axes with m_JoyNum 0 read row 0 and would otherwise see the previous
    // update's aggregate.
    UpdateJoystickAggregate();
    for (InputAxis& axis : m_Axes)
        UpdateAxis(axis, deltaTime);
}

// Row 0 gets, per axis index, the signed position of largest magnitude: 0.3 on one joystick and
// -0.7 on another give -0.7. It is zeroed first so that a stick back at centre does not leave its
// old extreme behind.
void InputManager::UpdateJoystickAggregate()
{
    float* aggregate = m_JoystickPositions[0];
    for (int32_t i = 0; i < kJoystickAxisCount; ++i)
        aggregate[i] = 0.0f;
    for (int32_t row = 1; row < kJoystickRowCount; ++row)
        for (int32_t i = 0; i < kJoystickAxisCount; ++i)
            if (std::fabs(m_JoystickPositions[row][i]) > std::fabs(aggregate[i]))
                aggregate[i] = m_JoystickPositions[row][i];
}

float InputManager::MouseComponent(int32_t axisIndex) const
{
    switch (axisIndex)
    {
    case 0:
        return m_MouseDelta.x;
    case 1:
        return m_MouseDelta.y;
    case 3:
        return m_ScrollDelta.x;
    default:
        return m_ScrollDelta.y;
    }
}

// Key axes ramp from the previous m_Value; joystick and mouse axes are computed afresh. The ramp
// works in the uninverted sense, hence one flip before it and one after. With sensitivity 3 and a
// delta of 0.02, a held key adds 0.06 per update and reaches 1 from 0 in 17 updates.
void InputManager::UpdateAxis(InputAxis& axis, float deltaTime)
{
    // An inverted axis keeps its value negated.
    if (axis.m_Invert)
        axis.m_Value = -axis.m_Value;

    if (axis.m_Type == InputAxis::kJoystickAxis)
    {
        const float position = GetJoystickAxisValue(axis.m_JoyNum, axis.m_Axis);
        axis.m_RawValue = position;
        axis.m_Value = DeadZoneValue(position * axis.m_Sensitivity, axis.m_Dead);
    }
    else if (axis.m_Type == InputAxis::kMouseMovement)
    {
        const float movement = MouseComponent(axis.m_Axis);
        axis.m_RawValue = movement;
        axis.m_Value = movement * axis.m_Sensitivity;
    }
    else if (axis.m_Type == InputAxis::kKeyOrMouseButton)
    {
        const bool positive = IsKeyHeldOrDown(axis.m_PositiveButton) || IsKeyHeldOrDown(axis.m_AltPositiveButton);
        const bool negative = IsKeyHeldOrDown(axis.m_NegativeButton) || IsKeyHeldOrDown(axis.m_AltNegativeButton);
        // Also the result when both directions are held: none of the branches below runs, so the
        // raw value is 0 while m_Value stays where it was.
        axis.m_RawValue = 0.0f;
        if (positive && !negative)
        {
            // Snap spends this update going to exactly 0; the ramp in the new direction starts on
            // the next one.
            if (axis.m_Snap && axis.m_Value < 0.0f)
            {
                axis.m_Value = 0.0f;
            }
            else
            {
                axis.m_Value += deltaTime * axis.m_Sensitivity;
                // Still on the far side of 0, gravity adds to sensitivity for a faster turn. From
                // -0.5, with both at 3 and a delta of 0.1, the value goes to -0.2 and then to 0.1
                // in one update.
                if (axis.m_Value < 0.0f)
                    axis.m_Value += deltaTime * axis.m_Gravity;
            }
            axis.m_Value = axis.m_Value > 1.0f ? 1.0f : axis.m_Value;
            axis.m_RawValue = 1.0f;
        }
        else if (negative && !positive)
        {
            if (axis.m_Snap && axis.m_Value > 0.0f)
            {
                axis.m_Value = 0.0f;
            }
            else
            {
                axis.m_Value -= deltaTime * axis.m_Sensitivity;
                if (axis.m_Value > 0.0f)
                    axis.m_Value -= deltaTime * axis.m_Gravity;
            }
            axis.m_Value = axis.m_Value < -1.0f ? -1.0f : axis.m_Value;
            axis.m_RawValue = -1.0f;
        }
        else if (!positive && !negative)
        {
            // The fall stops at 0, so a large gravity is harmless: 1000 with a delta of 0.02 is a
            // step of 20, which takes a released button from 1 to 0 at once.
            axis.m_Value = FallTowardZero(axis.m_Value, deltaTime * axis.m_Gravity);
        }
    }

    if (axis.m_Invert)
    {
        axis.m_Value = -axis.m_Value;
        axis.m_RawValue = -axis.m_RawValue;
    }
}

// Held bits, joystick positions and the mouse position are lasting states, not events, and carry
// over to the next frame.
void InputManager::ClearFrameInput()
{
    m_KeysDown.reset();
    m_KeysUp.reset();
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_ScrollDelta = Vector2f(0.0f, 0.0f);
    m_InputString.clear();
}

// The number indexes both m_JoystickNames and m_JoystickConnected, so the two must grow together.
// Null counts as the empty name.
int32_t InputManager::GetJoystickNumberByName(const char* name)
{
    const char* text = name != nullptr ? name : "";
    for (size_t i = 0; i < m_JoystickNames.size(); ++i)
        if (m_JoystickNames[i] == text)
            return static_cast<int32_t>(i);
    if (m_JoystickNames.size() >= static_cast<size_t>(kNamedJoystickCount))
        return -1;
    m_JoystickNames.emplace_back(text);
    m_JoystickConnected.push_back(false);
    return static_cast<int32_t>(m_JoystickNames.size() - 1);
}

void InputManager::SetJoystickConnected(const char* name, bool connected)
{
    // This lookup takes a number for a new name even when connected is false.
    const int32_t number = GetJoystickNumberByName(name);
    if (number >= 0)
        m_JoystickConnected[number] = connected;
}

// Searches on its own instead of calling GetJoystickNumberByName, so that asking about an unknown
// name uses up no number.
bool InputManager::IsJoystickConnected(const char* name) const
{
    const char* text = name != nullptr ? name : "";
    for (size_t i = 0; i < m_JoystickNames.size(); ++i)
        if (m_JoystickNames[i] == text)
            return m_JoystickConnected[i];
    return false;
}

void InputManager::ClearJoystickAxes()
{
    for (float(&row)[kJoystickAxisCount] : m_JoystickPositions)
        for (float& position : row)
            position = 0.0f;
}

// Resets the key bits directly, so keys that were held get no went-up bit. A key still physically
// down reads as up until SetKeyPressed reports it pressed again, which then counts as a new press.
void InputManager::ClearLiveInput()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.m_Value = 0.0f;
        axis.m_RawValue = 0.0f;
    }
    m_KeysHeld.reset();
    m_KeysDown.reset();
    m_KeysUp.reset();
    for (float(&row)[kJoystickAxisCount] : m_JoystickPositions)
        for (float& position : row)
            position = 0.0f;
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_ScrollDelta = Vector2f(0.0f, 0.0f);
}

void InputManager::ResetInputAxisIfTextFieldStarted()
{
    // A field already active when the flag was stored does not trigger this, so input is not wiped
    // on each frame of typing.
    if (m_TextFieldInput && !m_TextFieldInputAtFrameStart)
        ClearLiveInput();
}
