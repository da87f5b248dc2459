#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Host/iOS/MotionManager.h"
#include "Host/iOS/Object.h"

namespace ios
{

// One control of a gamepad: its analog value (0 to 1) and whether it counts
// as pressed.
struct ControllerButton
{
    float value = 0.0f;
    bool pressed = false;
};

struct ControllerStick
{
    float x = 0.0f;
    float y = 0.0f;
};

struct ControllerDirectionPad
{
    float x = 0.0f;
    float y = 0.0f;
    ControllerButton up, right, down, left;
};

// The elements of a controller; y axes point up. An extended gamepad has all
// of them; a (basic) gamepad the directional pad, A, B, X, Y and the two
// shoulders; a micro gamepad only the directional pad and buttons A and X.
struct GamepadState
{
    ControllerStick leftThumbstick, rightThumbstick;
    ControllerDirectionPad dpad;
    ControllerButton leftShoulder, rightShoulder, leftTrigger, rightTrigger;
    ControllerButton buttonY, buttonB, buttonA, buttonX;
};

// The identity of one input element of a gamepad profile, as its
// value-changed handler names it (the directional pad is one element).
enum class GamepadElement : int
{
    kButtonA,
    kButtonB,
    kButtonX,
    kButtonY,
    kLeftShoulder,
    kRightShoulder,
    kLeftTrigger,
    kRightTrigger,
    kDirectionPad,
    kLeftThumbstick,
    kRightThumbstick,
};

// Posted on the default notification center, with the controller as the
// object, after a controller joined the list and after one left it.
extern const char* const kGCControllerDidConnectNotification;
extern const char* const kGCControllerDidDisconnectNotification;

// The motion a controller reports (controllers with motion sensors).
struct ControllerMotion
{
    bool reportsAttitudeAndRotationRate = false;
    MotionVector gravity;
    MotionVector userAcceleration;
    MotionVector rotationRate;
    MotionQuaternion attitude;
};

// A game controller. The list holds SDL2's game controllers (extended
// profile; wired; pause = the start button) and the scripted controllers of
// the feed and of tests, in the order they connected; connections and
// disconnections are posted (SDL2's once its poll is over). Main thread.
class GCController : public Object
{
public:
    enum Profile : int
    {
        kExtendedGamepad,
        kMicroGamepad,
        kGamepad,
    };
    using ValueChangedHandler = std::function<void(GCController*, GamepadElement)>;

    // The connected controllers; polls SDL2's first (connects, disconnects,
    // values and pause presses).
    static std::vector<Ref<GCController>> Controllers();

    bool HasExtendedGamepad() const { return m_Profile == kExtendedGamepad; }
    bool HasMicroGamepad() const { return m_Profile == kMicroGamepad; }
    // The basic gamepad profile, which an extended gamepad also offers.
    bool HasGamepad() const { return m_Profile == kGamepad || m_Profile == kExtendedGamepad; }
    const GamepadState& Gamepad() const { return m_State; }
    // Null without motion sensors.
    const ControllerMotion* Motion() const { return m_HasMotion ? &m_Motion : nullptr; }
    const std::string& VendorName() const { return m_VendorName; }
    bool IsAttachedToDevice() const { return m_Attached; }
    int PlayerIndex() const { return m_PlayerIndex; }
    void SetPlayerIndex(int index) { m_PlayerIndex = index; }
    // Called with the controller on every press of its pause button.
    const std::function<void(GCController*)>& ControllerPausedHandler() const { return m_PausedHandler; }
    void SetControllerPausedHandler(std::function<void(GCController*)> handler) { m_PausedHandler = std::move(handler); }
    // Called with the element after each change of one of its values (a
    // scripted element set, or SDL2's poll finding a new value).
    const ValueChangedHandler& GetValueChangedHandler() const { return m_ValueChangedHandler; }
    void SetValueChangedHandler(ValueChangedHandler handler) { m_ValueChangedHandler = std::move(handler); }

    // Scripted controllers: connect under an id of the script (a second
    // connect of one id replaces it), disconnect, and find by id.
    static Ref<GCController> ConnectScripted(int id, Profile profile, const std::string& vendorName, bool attached);
    static void DisconnectScripted(int id);
    static GCController* Scripted(int id);
    // Sets one element by its script name: "leftx", "lefty", "rightx",
    // "righty" (-1 to 1), "up", "right", "down", "left", "l1", "r1", "l2",
    // "r2", "a", "b", "x", "y" (0 to 1, pressed above 0.5), or "pause"
    // (a press; the value is ignored). False for a name the profile lacks.
    // Tells the value-changed handler.
    bool SetElement(const std::string& name, float value);
    void SetMotion(const ControllerMotion& motion);
    void PressPause();
    // Tests: every scripted controller gone, SDL2's closed.
    static void Reset();

private:
    friend struct ControllerList;
    Profile m_Profile = kExtendedGamepad;
    GamepadState m_State;
    ControllerMotion m_Motion;
    bool m_HasMotion = false;
    std::string m_VendorName;
    bool m_Attached = true;
    int m_PlayerIndex = -1;
    int m_ScriptId = 0;
    std::function<void(GCController*)> m_PausedHandler;
    ValueChangedHandler m_ValueChangedHandler;

    void ValueChanged(GamepadElement element);
};

} // namespace ios
