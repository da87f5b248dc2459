/*
 * Mirrors connected XR devices into the new input system through the bridge. XRInputToISX owns one
 * XRToISXDevice per device, and that object's lifetime is the device's registration with the
 * bridge. Each object keeps a single prebuilt state event that is both the send buffer and the
 * memory of the last state sent, so a pass compares, copies and queues without building a new
 * event. Commands travel the other way: two are answered here, the rest go to the subsystem that
 * owns the device.
 */
#include "Runtime/XR/XRInputToISX.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"

namespace
{
constexpr size_t kStateHeaderSize = kStateEventHeaderSize;
// An event's size is 16 bits: a larger state cannot be sent.
constexpr size_t kMaxStateEventBytes = 0xFFFF;

void WriteFeature(JsonTransferWriter& writer, const XRInputFeature& feature)
{
    writer.Transfer(feature.name, "name");
    writer.TransferArrayWith("usageHints", kNoFieldMetaFlags, [&] {
        for (const XRUsageHint& hint : feature.usageHints)
            writer.TransferWith("data", kNoFieldMetaFlags, [&] {
                // A null hint text is written as an empty string, so the hint keeps its place in
                // the array along with its id.
                writer.Transfer(core::string(hint.content != nullptr ? hint.content : ""), "content");
                writer.Transfer(hint.id, "id");
            });
    });
    writer.Transfer(feature.featureType, "featureType");
    writer.Transfer(feature.customSize, "customSize");
}
} // namespace

// Called once per device, at registration, so the text is a snapshot: later changes to the record
// do not reach the bridge.
core::string XRDeviceCapabilitiesJson(const XRInputDeviceRecord& device)
{
    JsonTransferWriter writer;
    writer.Transfer(device.deviceName, "deviceName");
    writer.Transfer(device.manufacturer, "manufacturer");
    writer.Transfer(device.serialNumber, "serialNumber");
    writer.Transfer(device.deviceRole, "deviceRole");
    writer.Transfer(device.deviceId, "deviceId");
    writer.TransferArrayWith("inputFeatures", kNoFieldMetaFlags, [&] {
        for (const XRInputFeature& feature : device.inputFeatures)
            writer.TransferWith("data", kNoFieldMetaFlags, [&] { WriteFeature(writer, feature); });
    });
    core::string text;
    writer.OutputToString(text, 0);
    return text;
}

XRToISXDevice::XRToISXDevice(NativeInputBridge& bridge, XRInputDeviceRecord* device)
    : m_Bridge(bridge), m_XRDeviceId(device->deviceId), m_Device(device), m_DeviceName(device->deviceName)
{
    // A negative size counts as 0. The state bytes start as zeros, and SendStateIfChanged compares
    // against them, so a device whose first state is all zeros sends nothing until a byte changes.
    const int32_t stateSize = std::max(device->stateSize, 0);
    m_StateEvent.assign(kStateHeaderSize + static_cast<size_t>(stateSize), 0);
    InputEventHeader header = {};
    header.type = kInputEventState;
    // The field holds 16 bits: a total of 70000 bytes would be stored as 4464. Both places that
    // queue the event check kMaxStateEventBytes first, so an event with a wrapped size is not
    // sent.
    header.sizeInBytes = static_cast<uint16_t>(m_StateEvent.size());
    std::memcpy(m_StateEvent.data(), &header, sizeof(header));
    // The format code sits right behind the common header; the raw state starts at
    // kStateHeaderSize.
    std::memcpy(m_StateEvent.data() + sizeof(header), &kXRStateFormat, sizeof(kXRStateFormat));

    InputDeviceDescription description;
    description.interfaceName = "XRInputV1";
    description.product = device->deviceName;
    description.manufacturer = device->manufacturer;
    description.serial = device->serialNumber;
    // The bridge id is known only once registration returns, so it is patched into the finished
    // header afterwards. The full value is kept for RemoveDevice.
    m_BridgeDeviceId = m_Bridge.RegisterDevice(InputDeviceDescriptionToJson(description, XRDeviceCapabilitiesJson(*device)), this);
    const uint16_t deviceId = static_cast<uint16_t>(m_BridgeDeviceId);
    std::memcpy(m_StateEvent.data() + offsetof(InputEventHeader, deviceId), &deviceId, sizeof(deviceId));
}

XRToISXDevice::~XRToISXDevice()
{
    m_Bridge.RemoveDevice(m_BridgeDeviceId, -1.0);
}

bool XRToISXDevice::Matches(const XRInputDeviceRecord& device) const
{
    // Compares with the id and name kept at construction, so the same id under another name is a
    // different device. The lengths are compared first, which keeps memcmp within both strings.
    return device.deviceId == m_XRDeviceId && device.deviceName.size() == m_DeviceName.size() &&
           std::memcmp(device.deviceName.c_str(), m_DeviceName.c_str(), m_DeviceName.size()) == 0;
}

int64_t XRToISXDevice::DeviceCommand(uint32_t code, void* buffer, uint32_t bufferSize)
{
    if (code == kXRCommandQueryRibbon)
    {
        // The answer is one byte, so a buffer of another size is refused.
        if (buffer == nullptr || bufferSize != 1)
            return -1;
        *static_cast<uint8_t*>(buffer) = 1;
        return 1;
    }
    if (code == kXRCommandSync)
    {
        // Sends the last stored state again under a new time, without reading the record; before
        // the first change that state is all zeros.
        if (m_StateEvent.size() > kMaxStateEventBytes)
            return -1;
        const double now = NativeInputBridge::GetCurrentTime();
        std::memcpy(m_StateEvent.data() + offsetof(InputEventHeader, time), &now, sizeof(now));
        m_Bridge.QueueEvent(reinterpret_cast<const InputEventHeader*>(m_StateEvent.data()));
        return 1;
    }
    // The subsystem knows the device by its XR id, not by the bridge's. Its result is folded: 0,
    // meaning unhandled or no subsystem, becomes -1, and other values become 1.
    return XRInputSubsystemRegistry::Get().SendDeviceCommand(code, m_XRDeviceId, buffer, bufferSize) != 0 ? 1 : -1;
}

void XRToISXDevice::SendStateIfChanged()
{
    if (m_Device == nullptr || m_StateEvent.size() > kMaxStateEventBytes)
        return;
    const size_t payload = m_StateEvent.size() - kStateHeaderSize;
    // The event was sized at construction, so a record whose state size has since changed is not
    // sent. The sign is tested before the cast, which would turn -1 into a huge number.
    if (m_Device->stateSize < 0 || static_cast<size_t>(m_Device->stateSize) != payload || payload == 0 || m_Device->stateBuffer == nullptr)
        return;
    uint8_t* state = m_StateEvent.data() + kStateHeaderSize;
    if (std::memcmp(state, m_Device->stateBuffer, payload) == 0)
        return;
    const double now = NativeInputBridge::GetCurrentTime();
    std::memcpy(m_StateEvent.data() + offsetof(InputEventHeader, time), &now, sizeof(now));
    // From here the event holds the state being sent, which the next pass compares against.
    std::memcpy(state, m_Device->stateBuffer, payload);
    m_Bridge.QueueEvent(reinterpret_cast<const InputEventHeader*>(m_StateEvent.data()));
}

bool XRInputToISX::NativeBackendsEnabled()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetEnableNativePlatformBackendsForNewInputSystem();
}

XRInputToISX::XRInputToISX(NativeInputBridge& bridge, EnabledQuery enabled) : m_Bridge(bridge), m_Enabled(enabled)
{
    // Comes last because it calls OnDeviceConnected, which uses the bridge and the query set
    // above.
    ConnectExistingDevices();
}

XRInputToISX::~XRInputToISX()
{
    // Each device destroyed here calls RemoveDevice, so the bridge must outlive this listener.
    m_Devices.clear();
}

void XRInputToISX::OnDeviceConnected(XRInputDeviceRecord* device)
{
    // The setting is asked at connection time only: switching it later neither publishes devices
    // already connected nor withdraws published ones.
    if (device == nullptr || m_Enabled == nullptr || !m_Enabled())
        return;
    for (const std::unique_ptr<XRToISXDevice>& existing : m_Devices)
        if (existing->Matches(*device))
            return;
    // The new object keeps the record's pointer and reads through it on each pass, so the record
    // must stay valid until the disconnect.
    m_Devices.push_back(std::make_unique<XRToISXDevice>(m_Bridge, device));
}

void XRInputToISX::OnDeviceDisconnected(XRInputDeviceRecord* device)
{
    if (device == nullptr)
        return;
    auto found = std::find_if(m_Devices.begin(), m_Devices.end(),
                              [device](const std::unique_ptr<XRToISXDevice>& existing) { return existing->Matches(*device); });
    if (found != m_Devices.end())
        m_Devices.erase(found);
}

void XRInputToISX::OnUpdate(uint32_t)
{
    // Both passes come here, so a device whose state changes between them can send two events in
    // one frame.
    for (const std::unique_ptr<XRToISXDevice>& device : m_Devices)
        device->SendStateIfChanged();
}
