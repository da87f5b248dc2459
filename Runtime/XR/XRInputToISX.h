#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Input/NativeInputBridge.h"
#include "Runtime/XR/XRInputSubsystem.h"

constexpr uint32_t kXRStateFormat = InputFourCC("XRS0");
constexpr uint32_t kXRCommandSync = InputFourCC("SYNC");
constexpr uint32_t kXRCommandQueryRibbon = InputFourCC("QRIB");

// One XR device as a device of the new input system: registered with an
// "XRInputV1" description whose capabilities carry the whole device record,
// its raw state sent as 'STAT' 'XRS0' events whenever the bytes change.
class XRToISXDevice : public NativeInputDeviceCallbacks
{
public:
    XRToISXDevice(NativeInputBridge& bridge, XRInputDeviceRecord* device);
    // Removes the device from the bridge.
    ~XRToISXDevice() override;

    int64_t DeviceCommand(uint32_t code, void* buffer, uint32_t bufferSize) override;
    // Queues the state when the record's bytes differ from the last sent.
    void SendStateIfChanged();

    bool Matches(const XRInputDeviceRecord& device) const;
    int32_t GetBridgeDeviceId() const { return m_BridgeDeviceId; }
    const std::vector<uint8_t>& GetStateEvent() const { return m_StateEvent; }

private:
    NativeInputBridge& m_Bridge;
    int32_t m_BridgeDeviceId = 0;
    uint64_t m_XRDeviceId;
    XRInputDeviceRecord* m_Device;
    std::vector<uint8_t> m_StateEvent;
    core::string m_DeviceName;
};

// The capabilities text: the device record as compact JSON.
core::string XRDeviceCapabilitiesJson(const XRInputDeviceRecord& device);

// The listener that publishes every connected XR device to the new input
// system, while the player setting "enableNativePlatformBackendsForNewInputSystem"
// is on.
class XRInputToISX : public IXRInputSubsystemListener
{
public:
    using EnabledQuery = bool (*)();
    // The player setting, off without player settings.
    static bool NativeBackendsEnabled();

    explicit XRInputToISX(NativeInputBridge& bridge, EnabledQuery enabled = &NativeBackendsEnabled);
    ~XRInputToISX() override;

    void Reset() override {}
    void OnDeviceConnected(XRInputDeviceRecord* device) override;
    void OnDeviceDisconnected(XRInputDeviceRecord* device) override;
    void OnUpdate(uint32_t pass) override;

    const std::vector<std::unique_ptr<XRToISXDevice>>& GetDevices() const { return m_Devices; }

private:
    NativeInputBridge& m_Bridge;
    EnabledQuery m_Enabled;
    std::vector<std::unique_ptr<XRToISXDevice>> m_Devices;
};
