#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/KeyCode.h"
#include "ScriptingApi/Core/Vector.h"

// Keys, mouse buttons, named axes and buttons, the pointer, the text
// composition state and the touches of the current frame. Everything is read
// from the engine's input state of the frame through internal calls; nothing
// is kept on this side, so all reads within one frame agree.
namespace VeltoEngine
{
enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

enum class TouchType : int32_t
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

// One touch of the frame: the engine's touch record, copied as a block.
// Positions are screen pixels from the lower left (the raw position is in
// the touched view's own units); the finger id, not the index, follows a
// finger across frames.
struct Touch
{
    MANAGED_STRUCT(Touch)
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    TouchPhase m_Phase;
    TouchType m_Type;
    float m_Pressure;
    float m_MaximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    Vector2 get_position() const { return m_Position; }
    Vector2 get_deltaPosition() const { return m_PositionDelta; }
    TouchPhase get_phase() const { return m_Phase; }
    TouchType get_touchType() const { return m_Type; }
};
static_assert(sizeof(Touch) == 68, "the touch record is 17 fields of 32 bits");

// Invalid key codes (outside 1 to 669; 0 answers false), unknown key names,
// mouse buttons outside 0 to 6 and touch indices outside the frame's count
// raise System.ArgumentException from the engine.
class Input final : public managed::Object
{
    MANAGED_CLASS(Input, managed::Object)

public:
    static bool GetKeyInt(KeyCode key);
    static bool GetKeyString(managed::String* name);
    static bool GetKeyUpInt(KeyCode key);
    static bool GetKeyDownInt(KeyCode key);
    static bool GetKeyDownString(managed::String* name);
    static bool GetKey(KeyCode key) { return GetKeyInt(key); }
    static bool GetKey(managed::String* name) { return GetKeyString(name); }
    static bool GetKeyUp(KeyCode key) { return GetKeyUpInt(key); }
    static bool GetKeyDown(KeyCode key) { return GetKeyDownInt(key); }
    static bool GetKeyDown(managed::String* name) { return GetKeyDownString(name); }

    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);

    // 0 or false for a name no axis has.
    static float GetAxis(managed::String* axisName);
    static float GetAxisRaw(managed::String* axisName);
    static bool GetButton(managed::String* buttonName);
    static bool GetButtonDown(managed::String* buttonName);

    // z is always 0.
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();

    static IMECompositionMode get_imeCompositionMode();
    static void set_imeCompositionMode(IMECompositionMode value);
    static managed::Ref<managed::String> get_compositionString();
    static Vector2 get_compositionCursorPos();
    static void set_compositionCursorPos(Vector2 value);

    static bool get_touchSupported();
    static int32_t get_touchCount();
    static Touch GetTouch(int32_t index);
    // A new array of the frame's touches, in index order.
    static managed::Ref<managed::Array<Touch>> get_touches();

private:
    Input() = default;
};
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::TouchPhase)
MANAGED_ENUM(VeltoEngine::TouchType)
MANAGED_ENUM(VeltoEngine::IMECompositionMode)
