/*
 * Connects a VR plug-in's devices to the XR input registry, carries out haptics and recentre
 * commands, and keeps the descriptors plug-ins register. Commands arrive at DeviceCommand as a
 * code and a raw buffer; it checks the exact size, finds the haptics device by the low half of the
 * device id and works on the plug-in's tables. An impulse goes to the plug-in's own function or
 * becomes a buffer of equal samples. Descriptors take a separate path, from the plug-in
 * interface's entry function to the registry, which filters them by the build's enabled devices.
 */
#include "Runtime/XR/VRInputSubsystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/PluginInterface.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr int kRecenterEventNumber = 15;
// Two uint32 values, channel and length, followed by the 1024 sample bytes: 8 + 1024 = 1032.
constexpr uint32_t kHapticBufferCommandSize = 1032;
constexpr uint32_t kHapticBufferMaxSamples = 1024;
// The longest impulse a buffer is made for: an hour at 300 Hz is about a
// megabyte (docs/decisions/runtime-xr.md#a-haptic-impulse-buffer-is-bounded).
constexpr uint32_t kMaxImpulseSamples = 1u << 20;

RuntimeStatic<VRDeviceDescriptorRegistry> s_Descriptors(kMemVR, 16, "XR", "VRDeviceDescriptorRegistry", kRuntimeStaticCreateAtInitialize, 0);

// Command buffers are plain bytes with no promised alignment, hence the copy instead of a pointer
// cast. The offset is in bytes and is not checked here; callers test the buffer size first.
template <class T> T ReadAt(const void* buffer, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(buffer) + offset, sizeof(T));
    return value;
}

template <class T> void WriteAt(void* buffer, size_t offset, T value)
{
    std::memcpy(static_cast<uint8_t*>(buffer) + offset, &value, sizeof(T));
}

// Takes an explicit length, so the text needs no terminator. Bytes outside A to Z stay as they
// are.
core::string LowerAscii(const char* text, size_t length)
{
    core::string lower(text, length);
    for (size_t i = 0; i < lower.size(); ++i)
        if (lower[i] >= 'A' && lower[i] <= 'Z')
            lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
    return lower;
}

// The descriptor's leading text, never past the record.
core::string DescriptorName(const VRDeviceDescriptor& descriptor)
{
    // The search is bounded because a plug-in may fill all 856 bytes without a terminator; the
    // whole array is then the name.
    const void* end = std::memchr(descriptor.bytes, '\0', sizeof(descriptor.bytes));
    const size_t length = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - descriptor.bytes) : sizeof(descriptor.bytes);
    return LowerAscii(descriptor.bytes, length);
}

void RegisterVRDeviceEntry(const VRDeviceDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return;
    // Without build settings no device counts as enabled, so the empty list makes the registry
    // turn the descriptor away.
    static const std::vector<core::string> s_None;
    const BuildSettings* settings = GetBuildSettings();
    VRDeviceDescriptorRegistry::Get().RegisterVRDevice(*descriptor, settings != nullptr ? settings->GetEnabledVRDevices() : s_None);
}

int32_t QueryDeviceEntry()
{
    IVRDevice* device = GetVRDeviceInterface();
    return device != nullptr && device->IsActive() ? 1 : 0;
}

void PassToDeviceEntry(void*)
{
    // The VR device interface has no operation taking a pointer
    // (docs/decisions/runtime-xr.md#the-vr-device-plug-ins-second).
}

void RegisterVRDevicePluginInterface(void*)
{
    // The registry is handed this table's address, so the table is static and outlives the call.
    static IVeltoVRDevice s_Interface = {&RegisterVRDeviceEntry, &QueryDeviceEntry, &PassToDeviceEntry};
    IVeltoInterfaces* registry = GetPluginInterfaceRegistry();
    if (registry != nullptr && registry->AddInterfaceByHalves != nullptr)
        registry->AddInterfaceByHalves(kVeltoVRDeviceInterfaceHigh, kVeltoVRDeviceInterfaceLow, &s_Interface);
}

InitCleanupRegistration s_PluginInterfaceRecord;
InitCleanupAutoRegistration s_PluginInterfaceRegistration(s_PluginInterfaceRecord, &RegisterVRDevicePluginInterface, nullptr, 0);
} // namespace

// Acts on a change of the running flag, not on its level: going from running to stopped and back
// gives each device one disconnect and one connect, however many passes lie between.
void VRInputSubsystem::Update(uint32_t)
{
    XRInputSubsystemRegistry& registry = XRInputSubsystemRegistry::Get();
    const uint8_t running = registry.IsRunning() ? 1 : 0;
    if (running == m_Connected)
        return;
    for (VRInputDevice* device : m_Devices)
    {
        if (running != 0)
            registry.ConnectDevice(&device->record);
        else
            registry.DisconnectDevice(&device->record);
    }
    m_Connected = running;
}

XRInputDeviceRecord* VRInputSubsystem::GetDevice(uint64_t deviceId)
{
    // The high half of the id is ignored. The signed device number is compared as unsigned, so -1
    // would match 0xFFFFFFFF.
    const uint32_t number = static_cast<uint32_t>(deviceId & 0xFFFFFFFFu);
    for (VRInputDevice* device : m_Devices)
        if (static_cast<uint32_t>(device->deviceNumber) == number)
            return &device->record;
    return nullptr;
}

// Null stands for both a missing table and an unknown number, so a non-null result also proves
// that m_Haptics is set. The pointer leads into the plug-in's map, so writes through it change the
// plug-in's data.
VRHapticsDevice* VRInputSubsystem::FindHapticsDevice(uint32_t deviceNumber)
{
    if (m_Haptics == nullptr)
        return nullptr;
    auto found = m_Haptics->devices.find(deviceNumber);
    return found != m_Haptics->devices.end() ? &found->second : nullptr;
}

int64_t VRInputSubsystem::DeviceCommand(uint32_t code, uint64_t deviceId, void* buffer, uint32_t bufferSize)
{
    const uint32_t number = static_cast<uint32_t>(deviceId & 0xFFFFFFFFu);
    switch (code)
    {
        case kVRCommandHapticCapabilities:
        {
            VRHapticsDevice* device = FindHapticsDevice(number);
            if (bufferSize != 20 || buffer == nullptr || device == nullptr)
                return 0;
            // The size test above matches the 20 bytes of the capabilities array, so the copy
            // fills the buffer exactly.
            std::memcpy(buffer, device->capabilities, sizeof(device->capabilities));
            return 1;
        }
        case kVRCommandHapticImpulse:
        {
            if (bufferSize != 12 || buffer == nullptr || m_Haptics == nullptr)
                return 0;
            // The buffer holds the channel at byte 0, the amplitude at 4 and the duration at 8.
            // The answer is 1 for a well-formed command even if the device is unknown, has no
            // impulse support or SendImpulse returns 0.
            VRHapticsDevice* device = FindHapticsDevice(number);
            if (device != nullptr && device->capabilities[4] != 0)
                SendImpulse(*device, ReadAt<uint32_t>(buffer, 0), ReadAt<float>(buffer, 4), ReadAt<float>(buffer, 8));
            return 1;
        }
        case kVRCommandHapticState:
        {
            VRHapticsDevice* device = FindHapticsDevice(number);
            if (bufferSize != 12 || buffer == nullptr || device == nullptr)
                return 0;
            // The channel is read from byte 0 and the results go into the same buffer at bytes 4
            // and 8.
            const uint32_t channel = ReadAt<uint32_t>(buffer, 0);
            if (channel >= device->channels.size())
                return 0;
            WriteAt<uint32_t>(buffer, 4, device->channels[channel].playPosition);
            // Reports the size of the sample storage, not queuedLength. Storage never shrinks
            // here, so after 500 samples and then 100 it still reports 500.
            WriteAt<uint32_t>(buffer, 8, static_cast<uint32_t>(device->channels[channel].samples.size()));
            return 1;
        }
        case kVRCommandStopHaptics:
            if (m_Haptics == nullptr)
                return 0;
            // A device number missing from the table is ignored, and the command still counts as
            // handled.
            StopHaptics(number);
            return 1;
        case kVRCommandHapticBuffer:
        {
            VRHapticsDevice* device = FindHapticsDevice(number);
            if (bufferSize != kHapticBufferCommandSize || buffer == nullptr || device == nullptr || device->capabilities[5] == 0)
                return 0;
            const uint32_t channel = ReadAt<uint32_t>(buffer, 0);
            const uint32_t length = ReadAt<uint32_t>(buffer, 4);
            // The command carries at most 1024 sample bytes.
            if (length == 0 || length > kHapticBufferMaxSamples || channel >= device->channels.size())
                return 0;
            VRHapticsChannel& target = device->channels[channel];
            // Storage only grows, so bytes past the new length may be left from an earlier buffer.
            // queuedLength marks where the valid samples end.
            if (target.samples.size() < length)
                target.samples.resize(length);
            std::memcpy(target.samples.data(), static_cast<const uint8_t*>(buffer) + 8, length);
            target.queuedLength = length;
            // Back to the start, since the old position belonged to the samples just overwritten.
            target.playPosition = 0;
            return 1;
        }
        case kVRCommandRecenter:
            // The callback is optional; the command is answered with 1 without it too.
            if (m_DeviceCallbacks != nullptr && m_DeviceCallbacks->recenter != nullptr)
                m_DeviceCallbacks->recenter(kRecenterEventNumber, number);
            return 1;
        default:
            return 0;
    }
}

// Prefers the plug-in's direct impulse function. Otherwise it fills the channel with equal
// samples, replacing what was queued: at 320 Hz, 0.5 seconds and amplitude 0.5 make 160 samples of
// value 127.
int64_t VRInputSubsystem::SendImpulse(VRHapticsDevice& device, uint32_t channel, float amplitude, float duration)
{
    if (channel >= device.channels.size())
        return 0;
    const VRHapticsFunctions* functions = m_Haptics != nullptr ? m_Haptics->functions : nullptr;
    if (functions == nullptr)
        return 0;
    if (functions->sendImpulse != nullptr)
        return functions->sendImpulse(device.deviceNumber, channel, amplitude, duration) ? 1 : 0;
    if (!functions->buffersSupported || functions->getBufferFormat == nullptr)
        return 0;
    // Zeroed so that a plug-in that leaves the rate unset yields rate 0, and with it an empty
    // queue instead of a random length.
    uint8_t format[20] = {};
    if (!functions->getBufferFormat(device.deviceNumber, format))
        return 0;
    const float sampleRate = static_cast<float>(ReadAt<uint32_t>(format, 8));
    const float length = sampleRate * duration;
    // The samples come from a command's duration: a negative, non-finite or
    // huge one makes no buffer.
    if (!(length >= 0.0f) || length > static_cast<float>(kMaxImpulseSamples))
        return 0;
    // The range test has to come before this cast, because converting a NaN, negative or too large
    // float to an unsigned integer is undefined. A duration of 0 gives 0 samples and still returns
    // 1.
    const uint32_t samples = static_cast<uint32_t>(length);
    VRHapticsChannel& target = device.channels[channel];
    if (target.samples.size() < samples)
        target.samples.resize(samples);
    // A NaN would pass through clamp and make the byte cast undefined, so non-finite amplitudes
    // become 0. That includes infinity, which gives silence and not full strength.
    const float level = std::clamp(std::isfinite(amplitude) ? amplitude : 0.0f, 0.0f, 1.0f);
    // Fills just the new length; 1.0 maps to 255 and fractions are cut off, so 127.5 becomes 127.
    std::fill(target.samples.begin(), target.samples.begin() + samples, static_cast<uint8_t>(level * 255.0f));
    target.queuedLength = samples;
    target.playPosition = 0;
    return 1;
}

void VRInputSubsystem::StopHaptics(uint32_t deviceNumber)
{
    VRHapticsDevice* device = FindHapticsDevice(deviceNumber);
    if (device == nullptr)
        return;
    // Queues are emptied just for a playing device with buffer support. The sample storage is kept
    // for reuse.
    if (device->capabilities[5] != 0 && device->playing != 0 && !device->channels.empty())
    {
        for (VRHapticsChannel& channel : device->channels)
        {
            channel.queuedLength = 0;
            channel.playPosition = 0;
        }
    }
    device->playing = 0;
    // Needs no null test on m_Haptics, because the device was found through it. The plug-in's stop
    // function is called whether or not a queue was cleared.
    const VRHapticsFunctions* functions = m_Haptics->functions;
    if (functions != nullptr && functions->stop != nullptr)
        functions->stop(deviceNumber);
}

VRDeviceDescriptorRegistry& VRDeviceDescriptorRegistry::Get()
{
    return *s_Descriptors.Get();
}

// Keeps at most one descriptor per name, compared in lower case on both sides: a descriptor named
// "HeadSet" passes for an enabled entry "headset" and replaces a stored "HEADSET".
void VRDeviceDescriptorRegistry::RegisterVRDevice(const VRDeviceDescriptor& descriptor, const std::vector<core::string>& enabledDevices)
{
    const core::string name = DescriptorName(descriptor);
    const bool enabled = std::any_of(enabledDevices.begin(), enabledDevices.end(),
                                     [&name](const core::string& entry) { return LowerAscii(entry.c_str(), entry.size()) == name; });
    if (!enabled)
        return;
    auto same = std::find_if(m_Descriptors.begin(), m_Descriptors.end(),
                             [&name](const VRDeviceDescriptor& existing) { return DescriptorName(existing) == name; });
    // Erasing before the append moves a re-registered device to the end instead of keeping its old
    // place.
    if (same != m_Descriptors.end())
        m_Descriptors.erase(same);
    m_Descriptors.push_back(descriptor);
}
