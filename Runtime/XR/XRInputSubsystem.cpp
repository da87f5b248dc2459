/*
 * Passes device connections, frame passes and resets on to XR input listeners, and finds the
 * subsystem behind a device id. The frame callbacks call Update twice per frame, once per pass,
 * and subsystems run before listeners, so a listener sees what they have just produced. Connected
 * ids are kept as plain numbers and turned back into records through the owning subsystem. The
 * loops that call out walk a copy of their list, because the code they call may change the list
 * itself.
 */
#include "Runtime/XR/XRInputSubsystem.h"

#include <algorithm>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/XR/XRFrameCallbacks.h"

namespace
{
RuntimeStatic<XRInputSubsystemRegistry> s_Registry(kMemVR, 16, "XR", "XRInputSubsystemRegistry", kRuntimeStaticCreateAtInitialize, -1);

void EarlyUpdatePass()
{
    XRInputSubsystemRegistry::Get().Update(kXRInputUpdateEarly);
}

void BeforeRenderPass()
{
    XRInputSubsystemRegistry::Get().Update(kXRInputUpdateBeforeRender);
}

// The two engine notifications that reset the listeners: a scene's objects
// awakened after its load, and the managed domain about to unload
// (docs/decisions/runtime-xr.md#xr-listeners-reset-on-scene-load).
void ResetAfterSceneLoad(SceneHandle, AwakeQueue&, int)
{
    // The load mode is ignored, so a reset follows each scene load whatever its mode; the handler
    // of the same callback in XRInputTracking does look at it.
    XRInputSubsystemRegistry::Get().ResetListeners();
}

void ResetBeforeDomainUnload()
{
    XRInputSubsystemRegistry::Get().ResetListeners();
}
} // namespace

XRInputSubsystemRegistry& XRInputSubsystemRegistry::Get()
{
    return *s_Registry.Get();
}

XRInputSubsystemRegistry* XRInputSubsystemRegistry::GetIfCreated()
{
    // Asks before fetching, so a caller that runs after the registry's end gets null instead of a
    // registry.
    return s_Registry.IsCreated() ? s_Registry.Get() : nullptr;
}

XRInputSubsystemRegistry::XRInputSubsystemRegistry()
{
    // The four callbacks are free functions that go through Get(), not through this object. The
    // checks keep each function registered once even if another registry instance is constructed.
    XRFrameCallbacks& frame = XRFrameCallbacks::Get();
    if (!frame.update.IsRegistered(&EarlyUpdatePass))
        frame.update.Register(&EarlyUpdatePass);
    if (!frame.beforeRender.IsRegistered(&BeforeRenderPass))
        frame.beforeRender.Register(&BeforeRenderPass);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.sceneObjectsAwakened.IsRegistered(&ResetAfterSceneLoad))
        callbacks.sceneObjectsAwakened.Register(&ResetAfterSceneLoad);
    if (!callbacks.beforeDomainUnload.IsRegistered(&ResetBeforeDomainUnload))
        callbacks.beforeDomainUnload.Register(&ResetBeforeDomainUnload);
}

XRInputSubsystemRegistry::~XRInputSubsystemRegistry()
{
    // Takes back all four registrations, because those functions reach for the registry and would
    // otherwise be called after its destruction.
    XRFrameCallbacks& frame = XRFrameCallbacks::Get();
    frame.update.Unregister(&EarlyUpdatePass);
    frame.beforeRender.Unregister(&BeforeRenderPass);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneObjectsAwakened.Unregister(&ResetAfterSceneLoad);
    callbacks.beforeDomainUnload.Unregister(&ResetBeforeDomainUnload);
}

void XRInputSubsystemRegistry::ConnectDevice(XRInputDeviceRecord* device)
{
    if (device == nullptr)
        return;
    // The id alone decides identity: another record with an id already listed is ignored.
    const uint64_t id = device->deviceId;
    if (std::find(m_ConnectedDevices.begin(), m_ConnectedDevices.end(), id) != m_ConnectedDevices.end())
        return;
    // Listed before anyone is told, so a listener constructed inside a callback finds the device
    // through ConnectExistingDevices, and a nested connect of the same id returns early.
    m_ConnectedDevices.push_back(id);
    // A listener may come or go while the others hear of the device.
    const std::vector<IXRInputSubsystemListener*> listeners = m_Listeners;
    for (IXRInputSubsystemListener* listener : listeners)
        listener->OnDeviceConnected(device);
}

void XRInputSubsystemRegistry::DisconnectDevice(XRInputDeviceRecord* device)
{
    if (device == nullptr)
        return;
    const uint64_t id = device->deviceId;
    if (std::find(m_ConnectedDevices.begin(), m_ConnectedDevices.end(), id) == m_ConnectedDevices.end())
        return;
    // The id is still listed during these callbacks, so a listener that asks for the connected
    // devices sees it until the loop ends.
    const std::vector<IXRInputSubsystemListener*> listeners = m_Listeners;
    for (IXRInputSubsystemListener* listener : listeners)
        listener->OnDeviceDisconnected(device);
    // Searched afresh because a callback may have changed the list, which invalidates older
    // iterators. If a nested call already removed the id, nothing is erased.
    auto found = std::find(m_ConnectedDevices.begin(), m_ConnectedDevices.end(), id);
    if (found != m_ConnectedDevices.end())
        m_ConnectedDevices.erase(found);
}

void XRInputSubsystemRegistry::AddListener(IXRInputSubsystemListener* listener)
{
    // A second add of the same listener does nothing, so it hears each event once.
    if (listener != nullptr && std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void XRInputSubsystemRegistry::RemoveListener(IXRInputSubsystemListener* listener)
{
    auto found = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (found != m_Listeners.end())
        m_Listeners.erase(found);
}

IXRInputSubsystem* XRInputSubsystemRegistry::SubsystemOf(uint64_t deviceId) const
{
    // Example: id 0x0000000200000005 gives index 2, the third slot. With two subsystems listed, 2
    // < 2 fails and the result is null, the same as for an emptied slot.
    const uint64_t index = deviceId >> 32;
    return index < m_Subsystems.size() ? m_Subsystems[index] : nullptr;
}

XRInputDeviceRecord* XRInputSubsystemRegistry::GetDevice(uint64_t deviceId)
{
    IXRInputSubsystem* subsystem = SubsystemOf(deviceId);
    return subsystem != nullptr ? subsystem->GetDevice(deviceId) : nullptr;
}

int64_t XRInputSubsystemRegistry::SendDeviceCommand(uint32_t code, uint64_t deviceId, void* buffer, uint32_t bufferSize)
{
    IXRInputSubsystem* subsystem = SubsystemOf(deviceId);
    return subsystem != nullptr ? subsystem->DeviceCommand(code, deviceId, buffer, bufferSize) : 0;
}

void XRInputSubsystemRegistry::Update(uint32_t pass)
{
    // Emptied slots stay in the list as null, hence the check in the loop.
    const std::vector<IXRInputSubsystem*> subsystems = m_Subsystems;
    for (IXRInputSubsystem* subsystem : subsystems)
        if (subsystem != nullptr)
            subsystem->Update(pass);
    // Copied after the subsystems have run, so a listener added during their update already takes
    // part in this pass.
    const std::vector<IXRInputSubsystemListener*> listeners = m_Listeners;
    for (IXRInputSubsystemListener* listener : listeners)
        listener->OnUpdate(pass);
}

void XRInputSubsystemRegistry::ResetListeners()
{
    const std::vector<IXRInputSubsystemListener*> listeners = m_Listeners;
    for (IXRInputSubsystemListener* listener : listeners)
        listener->Reset();
}

uint32_t XRInputSubsystemRegistry::AddSubsystem(IXRInputSubsystem* subsystem)
{
    m_Subsystems.push_back(subsystem);
    // The index of the slot just filled; it must form the high word of the ids this subsystem
    // gives its devices, or lookups go elsewhere.
    return static_cast<uint32_t>(m_Subsystems.size() - 1);
}

void XRInputSubsystemRegistry::RemoveSubsystem(IXRInputSubsystem* subsystem)
{
    // Example: removing B from A, B, C leaves A, null, C, and C keeps index 2. Removing C next
    // trims both trailing slots, so the next subsystem added gets index 1.
    std::replace(m_Subsystems.begin(), m_Subsystems.end(), subsystem, static_cast<IXRInputSubsystem*>(nullptr));
    while (!m_Subsystems.empty() && m_Subsystems.back() == nullptr)
        m_Subsystems.pop_back();
}

IXRInputSubsystemListener::IXRInputSubsystemListener()
{
    // The subclass is not constructed yet and its overrides cannot be reached from here, so
    // existing devices are announced by its own later call.
    XRInputSubsystemRegistry::Get().AddListener(this);
}

IXRInputSubsystemListener::~IXRInputSubsystemListener()
{
    // At process exit the registry may be gone already.
    if (XRInputSubsystemRegistry* registry = XRInputSubsystemRegistry::GetIfCreated())
        registry->RemoveListener(this);
}

void IXRInputSubsystemListener::ConnectExistingDevices()
{
    XRInputSubsystemRegistry& registry = XRInputSubsystemRegistry::Get();
    // Calls this listener's OnDeviceConnected directly, so the others do not hear of the devices
    // again. Ids whose subsystem or record cannot be found are skipped.
    const std::vector<uint64_t> connected = registry.GetConnectedDevices();
    for (uint64_t id : connected)
        if (XRInputDeviceRecord* device = registry.GetDevice(id))
            OnDeviceConnected(device);
}
