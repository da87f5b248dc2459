#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/XR/XRInputSubsystem.h"

constexpr uint32_t kVRCommandHapticCapabilities = 0x58484330; // 'XHC0'
constexpr uint32_t kVRCommandHapticImpulse = 0x58484930;      // 'XHI0'
constexpr uint32_t kVRCommandHapticState = 0x58485330;        // 'XHS0'
constexpr uint32_t kVRCommandStopHaptics = 0x58485354;        // 'XHST'
constexpr uint32_t kVRCommandHapticBuffer = 0x58485530;       // 'XHU0'
constexpr uint32_t kVRCommandRecenter = 0x58524330;           // 'XRC0'

// The haptics functions a VR device plug-in gives; any may be null.
struct VRHapticsFunctions
{
    bool (*sendImpulse)(uint32_t deviceNumber, uint32_t channel, float amplitude, float duration) = nullptr;
    bool buffersSupported = false;
    // Fills a 20-byte format record (zeroed before the call); its uint32 at
    // byte 8 is the sample rate.
    bool (*getBufferFormat)(uint32_t deviceNumber, uint8_t (&format)[20]) = nullptr;
    void (*stop)(uint32_t deviceNumber) = nullptr;
};

struct VRHapticsChannel
{
    std::vector<uint8_t> samples;
    uint32_t queuedLength = 0;
    uint32_t playPosition = 0;
};

struct VRHapticsDevice
{
    uint32_t deviceNumber = 0;
    // Byte 4: impulses supported; byte 5: buffers supported.
    uint8_t capabilities[20] = {};
    std::vector<VRHapticsChannel> channels;
    int32_t playing = 0;
};

struct VRHapticsTable
{
    std::unordered_map<uint32_t, VRHapticsDevice> devices;
    const VRHapticsFunctions* functions = nullptr;
};

// The device plug-in's function table; only the recentre entry is used here.
struct VRDeviceCallbacks
{
    void (*recenter)(int eventNumber, uint32_t deviceNumber) = nullptr;
};

struct VRInputDevice
{
    int32_t deviceNumber = 0;
    XRInputDeviceRecord record;
};

// The input subsystem of a VR device plug-in: connects its tracked devices
// with the registry as the registry's running flag says, and answers the
// haptics and recentre commands through the plug-in's tables. Nothing adds
// it to the registry in this build.
class VRInputSubsystem : public IXRInputSubsystem
{
public:
    VRInputSubsystem() = default;
    ~VRInputSubsystem() override = default;

    void Update(uint32_t pass) override;
    // 1 when handled, else 0.
    int64_t DeviceCommand(uint32_t code, uint64_t deviceId, void* buffer, uint32_t bufferSize) override;
    XRInputDeviceRecord* GetDevice(uint64_t deviceId) override;

    // The plug-in's tables and devices (owned by the plug-in).
    void SetHapticsTable(VRHapticsTable* table) { m_Haptics = table; }
    void SetDeviceCallbacks(const VRDeviceCallbacks* callbacks) { m_DeviceCallbacks = callbacks; }
    void AddDevice(VRInputDevice* device) { m_Devices.push_back(device); }
    bool IsConnected() const { return m_Connected != 0; }

private:
    VRHapticsDevice* FindHapticsDevice(uint32_t deviceNumber);
    int64_t SendImpulse(VRHapticsDevice& device, uint32_t channel, float amplitude, float duration);
    void StopHaptics(uint32_t deviceNumber);

    uint8_t m_Connected = 1;
    int32_t m_Unused = -1;
    void* m_UnusedWord = nullptr;
    std::vector<VRInputDevice*> m_Devices;
    VRHapticsTable* m_Haptics = nullptr;
    const VRDeviceCallbacks* m_DeviceCallbacks = nullptr;
};

// A VR device plug-in's 856-byte descriptor: the device name as a
// NUL-terminated text first, the rest opaque.
struct VRDeviceDescriptor
{
    char bytes[856];
};

// The descriptors the plug-ins registered for devices the build enables.
class VRDeviceDescriptorRegistry
{
public:
    static VRDeviceDescriptorRegistry& Get();

    // Accepted only when the name equals an enabled device's (ASCII case
    // ignored); a descriptor of the same name is replaced, the new one
    // going to the end.
    void RegisterVRDevice(const VRDeviceDescriptor& descriptor, const std::vector<core::string>& enabledDevices);
    const std::vector<VRDeviceDescriptor>& GetDescriptors() const { return m_Descriptors; }

private:
    std::vector<VRDeviceDescriptor> m_Descriptors;
};

// The plug-in interface VR device plug-ins register their descriptors
// through, and its identifier.
struct IVeltoVRDevice
{
    void (*RegisterVRDevice)(const VRDeviceDescriptor* descriptor);
    int32_t (*QueryDevice)();
    void (*PassToDevice)(void* argument);
};
constexpr uint64_t kVeltoVRDeviceInterfaceHigh = 0x3C1FEEFF22F14E65ULL;
constexpr uint64_t kVeltoVRDeviceInterfaceLow = 0x80CCBA4F19682DF3ULL;
