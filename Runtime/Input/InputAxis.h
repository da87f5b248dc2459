#pragma once

#include <cstdint>

#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/CoreString.h"

// 32-bit FNV-1a over a name's bytes (offset basis 2166136261, prime 16777619).
uint32_t HashInputAxisName(const char* name);

// One named axis or button of the input manager: the managed and stored unit.
// Its name carries a 32-bit FNV-1a hash, kept in step with the name, so that
// lookups by name compare the hash before the text.
struct InputAxis
{
    enum AxisType : int32_t
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis() = default;
    explicit InputAxis(const char* name) { SetName(name); }

    const core::string& GetName() const { return m_Name; }
    uint32_t GetNameHash() const { return m_NameHash; }
    void SetName(const char* name);

    core::string m_DescriptiveName;
    core::string m_DescriptiveNegativeName;
    // Key codes (KeyCodes.h); 0 for none. Stored as key names.
    int32_t m_PositiveButton = kKeyNone;
    int32_t m_NegativeButton = kKeyNone;
    int32_t m_AltPositiveButton = kKeyNone;
    int32_t m_AltNegativeButton = kKeyNone;
    // 0: every joystick (the aggregate row); 1 to 16: one joystick.
    int32_t m_JoyNum = 0;
    int32_t m_Type = kKeyOrMouseButton;
    // The live results, not stored.
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
    // Mouse movement: 0 x, 1 y, 2 vertical scroll, 3 horizontal scroll (any
    // other reads the vertical scroll); joystick axis: its index 0 to 27.
    int32_t m_Axis = 0;
    float m_Gravity = 0.0f;
    float m_Dead = 0.001f;
    float m_Sensitivity = 0.1f;
    bool m_Snap = false;
    bool m_Invert = false;

    static const char* GetTypeString() { return "InputAxis"; }
    static constexpr bool kSerializedMightContainPPtr = false;
    // Seven empty strings, three floats, two bools aligned, three integers.
    static constexpr size_t kSerializedMinimumSize = 56;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    template <class TransferFunction> static void TransferKeyName(TransferFunction& transfer, int32_t& code, const char* name);

    core::string m_Name;
    uint32_t m_NameHash = 2166136261u; // the hash of the empty name
};

template <class TransferFunction> void InputAxis::TransferKeyName(TransferFunction& transfer, int32_t& code, const char* name)
{
    core::string text;
    if constexpr (!TransferFunction::kIsReading)
        text = KeyNameFromCode(code);
    transfer.Transfer(text, name);
    if constexpr (TransferFunction::kIsReading)
        if (transfer.DidReadLastField())
            code = KeyCodeFromName(text.c_str());
}

template <class TransferFunction> void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    if constexpr (TransferFunction::kIsReading)
        m_NameHash = HashInputAxisName(m_Name.c_str());
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferKeyName(transfer, m_NegativeButton, "negativeButton");
    TransferKeyName(transfer, m_PositiveButton, "positiveButton");
    TransferKeyName(transfer, m_AltNegativeButton, "altNegativeButton");
    TransferKeyName(transfer, m_AltPositiveButton, "altPositiveButton");
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity");
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    transfer.Align();
    transfer.Transfer(m_Type, "type");
    transfer.Transfer(m_Axis, "axis");
    transfer.Transfer(m_JoyNum, "joyNum");
}
