#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/XR/XRInputSubsystem.h"

// The listener that makes XR devices legacy joysticks: at connection each
// device's features are mapped through the usage vocabulary to joystick
// buttons and axes; every early-update pass copies their values into the
// input manager, and the any-joystick key of each button follows the
// combined state of all devices, changing only when that changes.
class XRInputManager : public IXRInputSubsystemListener
{
public:
    static constexpr int kButtonCount = 20;
    static constexpr uint8_t kNotReported = 0xFF;

    struct Mapping
    {
        int32_t feature;
        int32_t featureType;
        int32_t firstTarget;
        int32_t secondTarget;
        uint8_t invertY;
        bool operator==(const Mapping&) const = default;
    };
    struct Device
    {
        int64_t deviceId = -1;
        XRInputDeviceRecord* record = nullptr;
        std::vector<Mapping> mappings;
    };

    XRInputManager();
    ~XRInputManager() override = default;

    void Reset() override;
    void OnDeviceConnected(XRInputDeviceRecord* device) override;
    void OnDeviceDisconnected(XRInputDeviceRecord* device) override;
    void OnUpdate(uint32_t pass) override;

    const std::vector<Device>& GetDevices() const { return m_Devices; }
    uint8_t GetButtonState(int button, int column) const { return m_ButtonStates[button * 2 + column]; }
    uint8_t GetCurrentColumn() const { return m_CurrentColumn; }

private:
    std::vector<Device> m_Devices;
    uint8_t m_ButtonStates[kButtonCount * 2];
    uint8_t m_CurrentColumn = 0;
};
