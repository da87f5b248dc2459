#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/XR/XRInputDevice.h"

// The XR input subsystems (providers of tracked devices), the ids of the
// devices they connected, and the listeners that turn those devices into
// joysticks, tracking nodes and new-input-system devices.
//
// A device id is 64 bits: the high 32 bits index the owning subsystem in the
// registry's list, the low 32 bits are the subsystem's own number for it.
//
// Threads: main thread only (device commands excepted: they run on the
// caller's thread); nothing is locked.

// Passes of Update: early in the frame, and before rendering.
enum XRInputUpdatePass : uint32_t
{
    kXRInputUpdateEarly = 0,
    kXRInputUpdateBeforeRender = 1,
};

class IXRInputSubsystem
{
public:
    virtual void Update(uint32_t pass) = 0;
    // Non-zero when handled.
    virtual int64_t DeviceCommand(uint32_t code, uint64_t deviceId, void* buffer, uint32_t bufferSize) = 0;
    XRInputDeviceRecord* LookupDevice(uint64_t deviceId) { return GetDevice(deviceId); }
    virtual XRInputDeviceRecord* GetDevice(uint64_t deviceId) = 0;
    virtual ~IXRInputSubsystem() = default;
};

// The base of every consumer of XR devices: constructing one adds it to the
// registry, destroying it removes it. A subclass calls ConnectExistingDevices
// at the end of its constructor so that it sees the devices connected before
// it existed.
class IXRInputSubsystemListener
{
public:
    virtual ~IXRInputSubsystemListener();
    virtual void Reset() = 0;
    virtual void OnDeviceConnected(XRInputDeviceRecord* device) = 0;
    virtual void OnDeviceDisconnected(XRInputDeviceRecord* device) = 0;
    virtual void OnUpdate(uint32_t pass) = 0;

protected:
    IXRInputSubsystemListener();
    void ConnectExistingDevices();
};

class XRInputSubsystemRegistry
{
public:
    // The process's registry, built by start-up (or on first use).
    static XRInputSubsystemRegistry& Get();
    static XRInputSubsystemRegistry* GetIfCreated();

    XRInputSubsystemRegistry();
    ~XRInputSubsystemRegistry();
    XRInputSubsystemRegistry(const XRInputSubsystemRegistry&) = delete;
    XRInputSubsystemRegistry& operator=(const XRInputSubsystemRegistry&) = delete;

    // Once per id: a new id is listed, then every listener hears of it.
    void ConnectDevice(XRInputDeviceRecord* device);
    // A listed id: every listener hears of it, then it leaves the list.
    void DisconnectDevice(XRInputDeviceRecord* device);
    void AddListener(IXRInputSubsystemListener* listener);
    void RemoveListener(IXRInputSubsystemListener* listener);
    // By the id's high word; null past the list or for an empty slot.
    XRInputDeviceRecord* GetDevice(uint64_t deviceId);
    // 0 without a subsystem for the id.
    int64_t SendDeviceCommand(uint32_t code, uint64_t deviceId, void* buffer, uint32_t bufferSize);
    // Every subsystem, then every listener, in list order.
    void Update(uint32_t pass);
    void ResetListeners();

    // Nothing in the engine adds an input subsystem; tests do. A subsystem
    // is added at the end of the list (its index is its devices' high word);
    // removing one empties its slot so that the other indices stay.
    uint32_t AddSubsystem(IXRInputSubsystem* subsystem);
    void RemoveSubsystem(IXRInputSubsystem* subsystem);

    const std::vector<uint64_t>& GetConnectedDevices() const { return m_ConnectedDevices; }
    const std::vector<IXRInputSubsystemListener*>& GetListeners() const { return m_Listeners; }
    bool IsRunning() const { return m_Running != 0; }

private:
    IXRInputSubsystem* SubsystemOf(uint64_t deviceId) const;

    std::vector<IXRInputSubsystem*> m_Subsystems;
    std::vector<uint64_t> m_ConnectedDevices;
    std::vector<IXRInputSubsystemListener*> m_Listeners;
    uint8_t m_Running = 1;
};
