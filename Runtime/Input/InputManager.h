#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Input/InputAxis.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The project's named input axes and buttons (manager slot 1, type 13) with
// the live state of every key, mouse button and joystick button, the
// positions of 16 joysticks, the mouse emulated from touches, the text typed
// during the frame, the text-input state and the application's quit request.
//
// The platform writes raw input (SetKeyPressed, SetJoystickAxisValue, the
// frame's touches with SetTouches); the player loop updates the
// axes early in the frame ("EarlyUpdate/UpdateInputManager") and clears the
// per-frame state at its end ("PostLateUpdate/InputEndFrame"); scripts read
// it through the internal calls.
//
// Threads: main thread only; no locks.
class InputManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kJoystickAxisCount = 28;
    static constexpr size_t kDefaultAxisCount = 18;
    // The last three default axes, which older data lacks.
    static constexpr size_t kSubmitAndCancelAxisCount = 3;

    InputManager(MemLabelId label, ObjectCreationMode mode);

    // The key-name map is built at class initialise and freed at clean-up.
    static void InitializeClass();
    static void CleanupClass();

    // Clears the live input (ClearLiveInput).
    void CheckConsistency() override;
    // The default axes in place of every axis; the composition string emptied.
    void Reset() override;

    const dynamic_array<InputAxis>& GetAxes() const { return m_Axes; }
    dynamic_array<InputAxis>& GetAxes() { return m_Axes; }

    // Raw input. A key press sets its went-down bit when it was not held and
    // its held bit; a release of a held key sets its went-up bit and clears
    // the held bit. Codes outside 0..669 are refused.
    void SetKeyPressed(int32_t code, bool pressed);
    // Ignored outside rows 0..16 and axes 0..27.
    void SetJoystickAxisValue(int32_t row, int32_t axis, float value);
    // 0 outside the rows and axes.
    float GetJoystickAxisValue(int32_t row, int32_t axis) const;

    // The three bit sets; a key is held when its held bit or its went-down
    // bit is set. Codes outside 0..669 answer false.
    bool GetKey(int32_t code) const;
    bool GetKeyDown(int32_t code) const;
    bool GetKeyUp(int32_t code) const;

    // By axis name; unknown names answer 0 or false.
    // The value of largest magnitude among the axes of that name (the first
    // wins a tie).
    float AxisValue(const char* name) const;
    // The same over the raw values of key axes and the values of the others.
    float AxisRawValue(const char* name) const;
    // Any of the four keys of any axis of that name held.
    bool ButtonHeld(const char* name) const;
    // Any of the four keys of any key axis of that name went down this frame.
    bool ButtonPressedThisFrame(const char* name) const;

    // The joysticks known by name (the XR devices): a name takes the next of
    // the 16 numbers (0 to 15, for rows 1 to 16) the first time it is asked
    // for and keeps it; -1 once all are taken. A name is connected from
    // SetJoystickConnected until it is marked disconnected.
    static constexpr int32_t kNamedJoystickCount = kJoystickRowCount - 1;
    int32_t GetJoystickNumberByName(const char* name);
    void SetJoystickConnected(const char* name, bool connected);
    bool IsJoystickConnected(const char* name) const;
    // Every joystick row's axes to 0.
    void ClearJoystickAxes();

    // Once a frame while the world plays: rebuilds the joystick aggregate row,
    // then updates every axis with the time manager's frame delta time (0
    // without one), or with the given one.
    void UpdateAxes();
    void UpdateAxes(float deltaTime);
    // End of every frame: went-down and went-up sets, mouse and scroll
    // deltas, input string.
    void ClearFrameInput();
    // Every axis value, the three bit sets, the joystick positions, the mouse
    // and scroll deltas.
    void ClearLiveInput();

    // "PreUpdate/CheckTexFieldInput" stores the text-field flag;
    // "PostLateUpdate/ResetInputAxis" clears the live input when the flag is
    // set now and was clear when stored, so that the key that focused a text
    // field does not reach the axes.
    void StoreTextFieldInputForFrame() { m_TextFieldInputAtFrameStart = m_TextFieldInput; }
    void ResetInputAxisIfTextFieldStarted();

    // The frame's touches: the platform layer publishes them once a frame,
    // in its order (then emulates the mouse from them), and scripts read
    // them here: the one store of the frame's touches. A count above
    // kMaxPublishedTouches keeps the first ones.
    static constexpr size_t kMaxPublishedTouches = 128;
    void SetTouches(const Touch* touches, size_t count);
    // The same store for the platform layer to write in place: sets the count
    // (held to kMaxPublishedTouches) and returns the records, which keep what
    // they held up to the old count and are undefined past it.
    Touch* ResizeTouches(size_t count)
    {
        m_Touches.resize_uninitialized(count < kMaxPublishedTouches ? count : kMaxPublishedTouches);
        return m_Touches.data();
    }
    size_t GetTouchCount() const { return m_Touches.size(); }
    // False outside 0..count-1.
    bool GetTouch(size_t index, Touch& touch) const;
    // The published touches still down (not ended or cancelled) that are not
    // indirect.
    size_t GetActiveTouchCount() const;

    // After each touch publication: the emulated mouse buttons, position and
    // pointer events from the published touches, in their published order.
    // Pointer events measure y from the top of a screen this high (pixels).
    void EmulateMouseFromTouches(const Touch* touches, size_t count, float screenHeight);

    Vector2f GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    Vector2f GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    // (horizontal, vertical).
    Vector2f GetScrollDelta() const { return m_ScrollDelta; }
    void SetScrollDelta(const Vector2f& delta) { m_ScrollDelta = delta; }

    const core::string& GetInputString() const { return m_InputString; }
    void AppendInputCharacter(char character) { m_InputString.append(&character, 1); }
    const core::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const char* text) { m_CompositionString = text; }
    Vector2f GetCompositionCursorPosition() const { return m_CompositionCursorPosition; }
    void SetCompositionCursorPosition(const Vector2f& position) { m_CompositionCursorPosition = position; }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool on) { m_TextFieldInput = on; }

    // The quit request: both flags set and cleared together. The frame entry
    // quits after the frame when the first is set; with only the second set
    // it quits and asks the application to terminate (docs/decisions/runtime-input.md#the-second-quit-flag).
    void SetQuitRequested(bool requested) { m_ShouldQuit = m_ShouldQuitAndTerminate = requested; }
    bool GetShouldQuit() const { return m_ShouldQuit; }
    bool GetShouldQuitAndTerminate() const { return m_ShouldQuitAndTerminate; }
    int32_t GetExitCode() const { return m_ExitCode; }
    void SetExitCode(int32_t code) { m_ExitCode = code; }

    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool on) { m_SimulateMouseWithTouches = on; }

private:
    void AddDefaultAxes();
    void AddSubmitAndCancelAxes();
    void UpdateJoystickAggregate();
    void UpdateAxis(InputAxis& axis, float deltaTime);
    float MouseComponent(int32_t axisIndex) const;
    // Held or went down; code 0 (no key) never is.
    bool IsKeyHeldOrDown(int32_t code) const;
    void PostPointerEvent(int32_t type, int32_t button, const Vector2f& position, int32_t clickCount);

    dynamic_array<InputAxis> m_Axes;
    std::bitset<kKeyCodeCount> m_KeysHeld;
    std::bitset<kKeyCodeCount> m_KeysDown;
    std::bitset<kKeyCodeCount> m_KeysUp;
    float m_JoystickPositions[kJoystickRowCount][kJoystickAxisCount] = {};
    std::vector<core::string> m_JoystickNames;
    std::vector<bool> m_JoystickConnected;
    Vector2f m_MouseDelta = Vector2f(0.0f, 0.0f);
    Vector2f m_ScrollDelta = Vector2f(0.0f, 0.0f);
    Vector2f m_MousePosition = Vector2f(0.0f, 0.0f);
    core::string m_InputString;
    core::string m_CompositionString;
    Vector2f m_CompositionCursorPosition = Vector2f(0.0f, 0.0f);
    int32_t m_IMECompositionMode = 0;
    bool m_TextFieldInput = false;
    bool m_TextFieldInputAtFrameStart = false;
    bool m_ShouldQuit = false;
    bool m_ShouldQuitAndTerminate = false;
    int32_t m_ExitCode = 0;
    bool m_SimulateMouseWithTouches = true;
    dynamic_array<Touch> m_Touches;
    // The mouse emulation's state at its previous call.
    bool m_EmulatedButtonDown[3] = {};
    Vector2f m_EmulatedMousePosition = Vector2f(0.0f, 0.0f);
};

template <class TransferFunction> void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes");
    if (transfer.IsStoredVersionAtMost(1))
        AddSubmitAndCancelAxes();
}

// The manager in slot 1 when it is an InputManager, else null.
InputManager* GetInputManager();

// The module's registration below adds it, called with the module name
// ("Core").
void RegisterClass_InputManager(const char* moduleName);

class ModuleRegistration;
// The module's start-up parts (its descriptor's STARTUP): the input manager's
// class under the engine module "Core", and the four input systems of the player loop, "EarlyUpdate/UpdateInputManager" (the axes,
// while the world plays), "PreUpdate/CheckTexFieldInput",
// "PostLateUpdate/InputEndFrame" and "PostLateUpdate/ResetInputAxis"; each
// does nothing without an input manager.
void RegisterInputModule(ModuleRegistration& registration);
