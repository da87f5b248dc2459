#include "ScriptingApi/Core/Input.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using StringPtr = managed::String*;

InternalCallSlot<bool(KeyCode)> s_InputGetKeyInt("VeltoEngine.Input::GetKeyInt(VeltoEngine.KeyCode)");
InternalCallSlot<bool(StringPtr)> s_InputGetKeyString("VeltoEngine.Input::GetKeyString(System.String)");
InternalCallSlot<bool(KeyCode)> s_InputGetKeyUpInt("VeltoEngine.Input::GetKeyUpInt(VeltoEngine.KeyCode)");
InternalCallSlot<bool(KeyCode)> s_InputGetKeyDownInt("VeltoEngine.Input::GetKeyDownInt(VeltoEngine.KeyCode)");
InternalCallSlot<bool(StringPtr)> s_InputGetKeyDownString("VeltoEngine.Input::GetKeyDownString(System.String)");
InternalCallSlot<bool(int32_t)> s_InputGetMouseButton("VeltoEngine.Input::GetMouseButton(System.Int32)");
InternalCallSlot<bool(int32_t)> s_InputGetMouseButtonDown("VeltoEngine.Input::GetMouseButtonDown(System.Int32)");
InternalCallSlot<bool(int32_t)> s_InputGetMouseButtonUp("VeltoEngine.Input::GetMouseButtonUp(System.Int32)");
InternalCallSlot<float(StringPtr)> s_InputGetAxis("VeltoEngine.Input::GetAxis(System.String)");
InternalCallSlot<float(StringPtr)> s_InputGetAxisRaw("VeltoEngine.Input::GetAxisRaw(System.String)");
InternalCallSlot<bool(StringPtr)> s_InputGetButton("VeltoEngine.Input::GetButton(System.String)");
InternalCallSlot<bool(StringPtr)> s_InputGetButtonDown("VeltoEngine.Input::GetButtonDown(System.String)");
InternalCallSlot<void(Vector3*)> s_InputGetMousePosition("VeltoEngine.Input::get_mousePosition_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(Vector2*)> s_InputGetMouseScrollDelta("VeltoEngine.Input::get_mouseScrollDelta_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<IMECompositionMode()> s_InputGetImeCompositionMode("VeltoEngine.Input::get_imeCompositionMode()");
InternalCallSlot<void(IMECompositionMode)> s_InputSetImeCompositionMode(
    "VeltoEngine.Input::set_imeCompositionMode(VeltoEngine.IMECompositionMode)");
InternalCallSlot<Ref<managed::String>()> s_InputGetCompositionString("VeltoEngine.Input::get_compositionString()");
InternalCallSlot<void(Vector2*)> s_InputGetCompositionCursorPos("VeltoEngine.Input::get_compositionCursorPos_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void(Vector2*)> s_InputSetCompositionCursorPos("VeltoEngine.Input::set_compositionCursorPos_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<bool()> s_InputGetMousePresent("VeltoEngine.Input::get_mousePresent()");
InternalCallSlot<bool()> s_InputGetTouchSupported("VeltoEngine.Input::get_touchSupported()");
InternalCallSlot<int32_t()> s_InputGetTouchCount("VeltoEngine.Input::get_touchCount()");
InternalCallSlot<void(int32_t, Touch*)> s_InputGetTouch("VeltoEngine.Input::GetTouch_Injected(System.Int32,VeltoEngine.Touch&)");
} // namespace

void Touch::Describe(managed::ClassBuilder<Touch>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Touch", "VeltoEngine.CoreModule.dll");
    d.Field("m_FingerId", &Touch::m_FingerId, kFieldPrivate);
    d.Field("m_Position", &Touch::m_Position, kFieldPrivate);
    d.Field("m_RawPosition", &Touch::m_RawPosition, kFieldPrivate);
    d.Field("m_PositionDelta", &Touch::m_PositionDelta, kFieldPrivate);
    d.Field("m_TimeDelta", &Touch::m_TimeDelta, kFieldPrivate);
    d.Field("m_TapCount", &Touch::m_TapCount, kFieldPrivate);
    d.Field("m_Phase", &Touch::m_Phase, kFieldPrivate);
    d.Field("m_Type", &Touch::m_Type, kFieldPrivate);
    d.Field("m_Pressure", &Touch::m_Pressure, kFieldPrivate);
    d.Field("m_MaximumPossiblePressure", &Touch::m_MaximumPossiblePressure, kFieldPrivate);
    d.Field("m_Radius", &Touch::m_Radius, kFieldPrivate);
    d.Field("m_RadiusVariance", &Touch::m_RadiusVariance, kFieldPrivate);
    d.Field("m_AltitudeAngle", &Touch::m_AltitudeAngle, kFieldPrivate);
    d.Field("m_AzimuthAngle", &Touch::m_AzimuthAngle, kFieldPrivate);
    d.Method<&Touch::get_position>("get_position");
    d.Method<&Touch::get_deltaPosition>("get_deltaPosition");
    d.Method<&Touch::get_phase>("get_phase");
    d.Method<&Touch::get_touchType>("get_touchType");
}
MANAGED_CLASS_DEFINE(Touch)

void Input::Describe(managed::ClassBuilder<Input>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "Input", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&Input::GetKeyInt>("GetKeyInt", kPrivateStatic).Params({"key"});
    d.Method<&Input::GetKeyString>("GetKeyString", kPrivateStatic).Params({"name"});
    d.Method<&Input::GetKeyUpInt>("GetKeyUpInt", kPrivateStatic).Params({"key"});
    d.Method<&Input::GetKeyDownInt>("GetKeyDownInt", kPrivateStatic).Params({"key"});
    d.Method<&Input::GetKeyDownString>("GetKeyDownString", kPrivateStatic).Params({"name"});
    d.Method<bool(KeyCode), &Input::GetKey>("GetKey", kStatic).Params({"key"});
    d.Method<bool(String*), &Input::GetKey>("GetKey", kStatic).Params({"name"});
    d.Method<&Input::GetKeyUp>("GetKeyUp", kStatic).Params({"key"});
    d.Method<bool(KeyCode), &Input::GetKeyDown>("GetKeyDown", kStatic).Params({"key"});
    d.Method<bool(String*), &Input::GetKeyDown>("GetKeyDown", kStatic).Params({"name"});
    d.Method<&Input::GetMouseButton>("GetMouseButton", kStatic).Params({"button"});
    d.Method<&Input::GetMouseButtonDown>("GetMouseButtonDown", kStatic).Params({"button"});
    d.Method<&Input::GetMouseButtonUp>("GetMouseButtonUp", kStatic).Params({"button"});
    d.Method<&Input::GetAxis>("GetAxis", kStatic).Params({"axisName"});
    d.Method<&Input::GetAxisRaw>("GetAxisRaw", kStatic).Params({"axisName"});
    d.Method<&Input::GetButton>("GetButton", kStatic).Params({"buttonName"});
    d.Method<&Input::GetButtonDown>("GetButtonDown", kStatic).Params({"buttonName"});
    d.Property<&Input::get_mousePosition>("mousePosition", kStatic);
    d.Property<&Input::get_mouseScrollDelta>("mouseScrollDelta", kStatic);
    d.Property<&Input::get_mousePresent>("mousePresent", kStatic);
    d.Property<&Input::get_imeCompositionMode, &Input::set_imeCompositionMode>("imeCompositionMode", kStatic);
    d.Property<&Input::get_compositionString>("compositionString", kStatic);
    d.Property<&Input::get_compositionCursorPos, &Input::set_compositionCursorPos>("compositionCursorPos", kStatic);
    d.Property<&Input::get_touchSupported>("touchSupported", kStatic);
    d.Property<&Input::get_touchCount>("touchCount", kStatic);
    d.Method<&Input::GetTouch>("GetTouch", kStatic).Params({"index"});
    d.Property<&Input::get_touches>("touches", kStatic);
}
MANAGED_CLASS_DEFINE(Input)

bool Input::GetKeyInt(KeyCode key)
{
    return s_InputGetKeyInt(key);
}

bool Input::GetKeyString(managed::String* name)
{
    return s_InputGetKeyString(name);
}

bool Input::GetKeyUpInt(KeyCode key)
{
    return s_InputGetKeyUpInt(key);
}

bool Input::GetKeyDownInt(KeyCode key)
{
    return s_InputGetKeyDownInt(key);
}

bool Input::GetKeyDownString(managed::String* name)
{
    return s_InputGetKeyDownString(name);
}

bool Input::GetMouseButton(int32_t button)
{
    return s_InputGetMouseButton(button);
}

bool Input::GetMouseButtonDown(int32_t button)
{
    return s_InputGetMouseButtonDown(button);
}

bool Input::GetMouseButtonUp(int32_t button)
{
    return s_InputGetMouseButtonUp(button);
}

float Input::GetAxis(managed::String* axisName)
{
    return s_InputGetAxis(axisName);
}

float Input::GetAxisRaw(managed::String* axisName)
{
    return s_InputGetAxisRaw(axisName);
}

bool Input::GetButton(managed::String* buttonName)
{
    return s_InputGetButton(buttonName);
}

bool Input::GetButtonDown(managed::String* buttonName)
{
    return s_InputGetButtonDown(buttonName);
}

Vector3 Input::get_mousePosition()
{
    Vector3 result{};
    s_InputGetMousePosition(&result);
    return result;
}

Vector2 Input::get_mouseScrollDelta()
{
    Vector2 result{};
    s_InputGetMouseScrollDelta(&result);
    return result;
}

bool Input::get_mousePresent()
{
    return s_InputGetMousePresent();
}

IMECompositionMode Input::get_imeCompositionMode()
{
    return s_InputGetImeCompositionMode();
}

void Input::set_imeCompositionMode(IMECompositionMode value)
{
    s_InputSetImeCompositionMode(value);
}

Ref<managed::String> Input::get_compositionString()
{
    return s_InputGetCompositionString();
}

Vector2 Input::get_compositionCursorPos()
{
    Vector2 result{};
    s_InputGetCompositionCursorPos(&result);
    return result;
}

void Input::set_compositionCursorPos(Vector2 value)
{
    s_InputSetCompositionCursorPos(&value);
}

bool Input::get_touchSupported()
{
    return s_InputGetTouchSupported();
}

int32_t Input::get_touchCount()
{
    return s_InputGetTouchCount();
}

Touch Input::GetTouch(int32_t index)
{
    Touch result{};
    s_InputGetTouch(index, &result);
    return result;
}

Ref<managed::Array<Touch>> Input::get_touches()
{
    const int32_t count = get_touchCount();
    Ref<managed::Array<Touch>> touches = managed::NewArray<Touch>(count);
    for (int32_t i = 0; i < count; ++i)
        (*touches)[i] = GetTouch(i);
    return touches;
}
} // namespace VeltoEngine

void managed::ClassOf<VeltoEngine::TouchPhase>::Describe(ClassBuilder<VeltoEngine::TouchPhase>& d)
{
    d.Name("VeltoEngine", "TouchPhase", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::TouchPhase)

void managed::ClassOf<VeltoEngine::TouchType>::Describe(ClassBuilder<VeltoEngine::TouchType>& d)
{
    d.Name("VeltoEngine", "TouchType", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::TouchType)

void managed::ClassOf<VeltoEngine::IMECompositionMode>::Describe(ClassBuilder<VeltoEngine::IMECompositionMode>& d)
{
    d.Name("VeltoEngine", "IMECompositionMode", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::IMECompositionMode)

void managed::ClassOf<VeltoEngine::KeyCode>::Describe(ClassBuilder<VeltoEngine::KeyCode>& d)
{
    d.Name("VeltoEngine", "KeyCode", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::KeyCode)

namespace VeltoEngine
{
namespace
{
struct KeyCodeIdentifier
{
    const char* name;
    int32_t value;
};
constexpr KeyCodeIdentifier kKeyCodeIdentifiers[] = {
#define VELTO_KEY_CODE_IDENTIFIER(name, value) {#name, value},
    VELTO_KEY_CODES(VELTO_KEY_CODE_IDENTIFIER)
#undef VELTO_KEY_CODE_IDENTIFIER
};

char16_t LowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool EqualsIgnoringCase(std::u16string_view text, const char* name)
{
    size_t i = 0;
    for (; name[i] != '\0'; ++i)
    {
        if (i >= text.size() || LowerAscii(text[i]) != LowerAscii(static_cast<char16_t>(name[i])))
            return false;
    }
    return i == text.size();
}
} // namespace

bool TryParseKeyCode(std::u16string_view text, KeyCode& outKey)
{
    if (text.empty())
        return false;
    const bool negative = text[0] == u'-';
    if (negative || (text[0] >= u'0' && text[0] <= u'9'))
    {
        std::u16string_view digits = negative ? text.substr(1) : text;
        if (digits.empty() || digits.size() > 10)
            return false;
        int64_t value = 0;
        for (char16_t c : digits)
        {
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        value = negative ? -value : value;
        if (value < INT32_MIN || value > INT32_MAX)
            return false;
        outKey = static_cast<KeyCode>(value);
        return true;
    }
    for (const KeyCodeIdentifier& identifier : kKeyCodeIdentifiers)
    {
        if (EqualsIgnoringCase(text, identifier.name))
        {
            outKey = static_cast<KeyCode>(identifier.value);
            return true;
        }
    }
    return false;
}
} // namespace VeltoEngine
