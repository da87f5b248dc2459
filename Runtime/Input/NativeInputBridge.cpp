/*
 * Registers input devices and carries their binary events from the threads that produce them to
 * the one drain. Queuing picks a path by thread: the main thread appends to a plain buffer, other
 * threads write to the ring, and both draw event ids from one shared counter. The drain empties
 * the buffer first and the ring second, so the order of visits can differ from the order of ids. A
 * read-write lock guards the device and update lists; the polling thread and device commands hold
 * it for reading while they call into a device, and registration and removal take it for writing.
 */
#include "Runtime/Input/NativeInputBridge.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Serialize/Json/JsonTransferWriter.h"
#include "Runtime/Threads/Time.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr double kPollingInterval = 1.0 / 60.0;

// The next multiple of 4: 21 gives 24, and 24 stays 24. Writing and draining the main-thread
// buffer both use it, so they agree on where each event starts.
uint32_t RoundUp4(uint32_t value)
{
    return (value + 3u) & ~3u;
}

// The first call fixes the origin and so returns a time close to 0; the static is initialised once
// even if several threads arrive together.
double MonotonicSecondsSinceFirstUse()
{
    static const uint64_t s_Start = GetTimeStampTicks();
    return TicksToSeconds(static_cast<int64_t>(GetTimeStampTicks() - s_Start));
}

RuntimeStatic<NativeInputBridge> s_Bridge(kMemInput, 64, "Input", "NativeInputBridge");
} // namespace

core::string InputDeviceDescriptionToJson(const InputDeviceDescription& description, const core::string& capabilities)
{
    JsonTransferWriter writer;
    // Members appear in the text in the order of these calls.
    writer.Transfer(description.interfaceName, "interface");
    writer.Transfer(description.type, "type");
    writer.Transfer(description.product, "product");
    writer.Transfer(description.manufacturer, "manufacturer");
    writer.Transfer(description.serial, "serial");
    writer.Transfer(description.version, "version");
    if (!capabilities.empty())
        writer.Transfer(capabilities, "capabilities");
    core::string text;
    writer.OutputToString(text, 0);
    return text;
}

// Only the buffer being filled gets its size here; the drain buffer starts empty and is sized
// after the first swap.
NativeInputBridge::NativeInputBridge()
    : m_MainBuffer(kMemInput), m_DrainBuffer(kMemInput), m_Ring(kMemInput, kBackgroundRingSize)
{
    m_MainBuffer.resize_uninitialized(kMainThreadBufferInitialSize);
    m_PollingThread.SetName(kPollingThreadName);
}

NativeInputBridge::~NativeInputBridge()
{
    // Also fine after an explicit Shutdown, since the thread is waited for only if it still runs.
    Shutdown();
}

void NativeInputBridge::Initialize()
{
    PrintConsole("New input system (experimental) initialized\n");
    m_Stopped.store(false, std::memory_order_release);
}

void NativeInputBridge::Shutdown()
{
    m_Stopped.store(true, std::memory_order_release);
    if (m_PollingThread.IsRunning())
        m_PollingThread.WaitForExit(true);
    // Cleared only once the thread has ended, so that a registration racing
    // with the shut-down never starts a thread that is still running.
    m_PollingStarted.store(false, std::memory_order_release);
}

int32_t NativeInputBridge::RegisterDeviceDescription(const InputDeviceDescription& description, NativeInputDeviceCallbacks* callbacks)
{
    return RegisterDevice(InputDeviceDescriptionToJson(description), callbacks);
}

int32_t NativeInputBridge::RegisterDevice(const core::string& json, NativeInputDeviceCallbacks* callbacks)
{
    WriteLockScope lock(m_Lock);
    // Relaxed is enough, because ids are only handed out under the write lock held here.
    const int32_t last = m_LastDeviceId.load(std::memory_order_relaxed);
    // Ids travel in the 16-bit deviceId of the event header, so 65535 is the last one that fits.
    if (last >= kMaxDeviceRegistrations)
    {
        PrintConsole("Couldn't register input device (%s); exceeded maximum number of device registrations (65535)\n", json.c_str());
        return 0;
    }
    const int32_t deviceId = last + 1;
    m_Devices.push_back(DeviceRecord{deviceId, json, callbacks});
    if (callbacks != nullptr)
    {
        const bool background = callbacks->NeedsBackgroundUpdate();
        m_Updates.push_back(UpdateRecord{deviceId, callbacks, background});
        // The new thread's first pass needs the read lock, so it cannot look at the update list
        // before this registration has released the write lock.
        if (background)
            StartPollingThread();
    }
    // Published last: a header event for this id is accepted from now on.
    m_LastDeviceId.store(deviceId, std::memory_order_release);
    return deviceId;
}

void NativeInputBridge::RemoveDevice(int32_t deviceId, double time)
{
    QueueHeaderEvent(kInputEventDeviceRemoved, deviceId, time);
    // Taking the write lock waits for a polling pass or device command in progress. Once this
    // returns, the bridge no longer calls the device's callbacks, and their owner may destroy
    // them.
    WriteLockScope lock(m_Lock);
    auto found = std::find_if(m_Updates.begin(), m_Updates.end(), [deviceId](const UpdateRecord& record) { return record.deviceId == deviceId; });
    if (found != m_Updates.end())
        m_Updates.erase(found);
}

bool NativeInputBridge::QueueEvent(const InputEventHeader* event)
{
    if (event == nullptr)
        return false;
    const uint32_t size = event->sizeInBytes;
    // Has to come before the size check below, which would refuse the oversized event outright.
    if (event->type == kInputEventState && size > kMaxInputEventSize)
        return QueueSplitStateEvent(event);
    if (size < kMinInputEventSize || size > kMaxInputEventSize)
        return false;
    if (CurrentThreadIsMainThread())
    {
        QueueOnMainThread(event, size);
        return true;
    }
    return QueueFromOtherThread(event, size);
}

bool NativeInputBridge::QueueSplitStateEvent(const InputEventHeader* event)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(event);
    uint32_t format = 0;
    std::memcpy(&format, bytes + sizeof(InputEventHeader), sizeof(format));
    const uint32_t stateSize = event->sizeInBytes - kStateEventHeaderSize;
    uint8_t piece[kMaxInputEventSize];
    // Each piece carries up to 996 state bytes (1024 - 28) and the offset where they belong. A
    // 2024-byte event holds 2000 state bytes and becomes pieces at offsets 0, 996 and 1992, with
    // 996, 996 and 8 bytes.
    for (uint32_t offset = 0; offset < stateSize; offset += kMaxDeltaStatePiece)
    {
        const uint32_t length = std::min(kMaxDeltaStatePiece, stateSize - offset);
        // Device id and time are copied from the whole event; the event id is replaced when the
        // piece is queued, so each piece gets its own.
        InputEventHeader header = *event;
        header.type = kInputEventDeltaState;
        header.sizeInBytes = static_cast<uint16_t>(kDeltaStateEventHeaderSize + length);
        std::memcpy(piece, &header, sizeof(header));
        std::memcpy(piece + sizeof(header), &format, sizeof(format));
        std::memcpy(piece + sizeof(header) + 4, &offset, sizeof(offset));
        std::memcpy(piece + kDeltaStateEventHeaderSize, bytes + kStateEventHeaderSize + offset, length);
        QueueEvent(reinterpret_cast<const InputEventHeader*>(piece));
    }
    return true;
}

void NativeInputBridge::QueueOnMainThread(const InputEventHeader* event, uint32_t size)
{
    const uint32_t position = RoundUp4(m_MainWriteOffset);
    // One step of growth is enough, as size is at most 1024 here. With 8192 bytes, an event of 300
    // at position 8000 would end at 8300, so the buffer grows to 9216.
    if (position + size > m_MainBuffer.size())
        m_MainBuffer.resize_uninitialized(m_MainBuffer.size() + std::max(kMainThreadBufferGrowth, RoundUp4(size)));
    uint8_t* destination = m_MainBuffer.data() + position;
    std::memcpy(destination, event, size);
    const uint32_t eventId = static_cast<uint32_t>(m_NextEventId.fetch_add(1, std::memory_order_relaxed));
    std::memcpy(destination + offsetof(InputEventHeader, eventId), &eventId, sizeof(eventId));
    m_MainWriteOffset = position + size;
    ++m_MainEventCount;
}

bool NativeInputBridge::QueueFromOtherThread(const InputEventHeader* event, uint32_t size)
{
    const uint32_t eventId = static_cast<uint32_t>(m_NextEventId.fetch_add(1, std::memory_order_relaxed));
    void* record = m_Ring.Reserve(size);
    if (record == nullptr)
        return false;
    uint8_t copy[kMaxInputEventSize];
    std::memcpy(copy, event, size);
    std::memcpy(copy + offsetof(InputEventHeader, eventId), &eventId, sizeof(eventId));
    m_Ring.Write(record, copy);
    m_Ring.Commit(record);
    // Counted only after the commit, so that the drain does not expect a record that cannot be
    // read yet.
    m_RingEventCount.fetch_add(1, std::memory_order_release);
    return true;
}

void NativeInputBridge::QueueHeaderEvent(uint32_t type, int32_t deviceId, double time)
{
    // The upper bound also ensures that the id survives the cast to 16 bits below.
    if (deviceId < 1 || deviceId > m_LastDeviceId.load(std::memory_order_acquire))
        return;
    InputEventHeader header = {};
    header.type = type;
    header.sizeInBytes = sizeof(InputEventHeader);
    header.deviceId = static_cast<uint16_t>(deviceId);
    header.time = time < 0.0 ? GetCurrentTime() : time;
    QueueEvent(&header);
}

// Unlike QueueHeaderEvent, this passes the device id and the time on as given; a negative time is
// not replaced.
void NativeInputBridge::QueueIntEvent(uint32_t type, int32_t deviceId, uint32_t value, double time)
{
    uint8_t bytes[sizeof(InputEventHeader) + 4];
    InputEventHeader header = {};
    header.type = type;
    header.sizeInBytes = sizeof(bytes);
    header.deviceId = static_cast<uint16_t>(deviceId);
    header.time = time;
    std::memcpy(bytes, &header, sizeof(header));
    std::memcpy(bytes + sizeof(header), &value, sizeof(value));
    QueueEvent(reinterpret_cast<const InputEventHeader*>(bytes));
}

double NativeInputBridge::GetCurrentTime()
{
    const NativeInputClockServices& clock = GetNativeInputClockServices();
    return clock.timeSinceStartup != nullptr ? clock.timeSinceStartup() : MonotonicSecondsSinceFirstUse();
}

uint32_t NativeInputBridge::DrainEvents(EventVisitor visitor, void* userData)
{
    // The visitor may queue events itself (a device command answered with
    // state): the buffer being read is set aside, and what comes in meanwhile
    // goes to the other one, for the next drain.
    std::swap(m_MainBuffer, m_DrainBuffer);
    // After the swap this is the buffer of the previous drain, or the still empty one on the first
    // drain.
    if (m_MainBuffer.size() < kMainThreadBufferInitialSize)
        m_MainBuffer.resize_uninitialized(kMainThreadBufferInitialSize);
    const uint32_t mainEvents = m_MainEventCount;
    m_MainWriteOffset = 0;
    m_MainEventCount = 0;
    uint32_t visited = 0;
    uint32_t offset = 0;
    for (uint32_t i = 0; i < mainEvents; ++i)
    {
        offset = RoundUp4(offset);
        const InputEventHeader* event = reinterpret_cast<const InputEventHeader*>(m_DrainBuffer.data() + offset);
        // The event is only valid during the call, as the storage is reused. The visitor must not
        // drain in turn: that would swap the buffer being read here.
        visitor(*event, userData);
        offset += event->sizeInBytes;
        ++visited;
    }

    // The count says how many records are committed; a record committed after
    // it was read waits for the next drain.
    const uint32_t ringEvents = m_RingEventCount.load(std::memory_order_acquire);
    alignas(8) uint8_t event[kMaxInputEventSize];
    uint32_t taken = 0;
    uint32_t size = 0;
    while (taken < ringEvents && m_Ring.Read(event, sizeof(event), size))
    {
        visitor(*reinterpret_cast<const InputEventHeader*>(event), userData);
        ++taken;
        ++visited;
    }
    // Subtracts what was taken instead of storing 0, because other threads may have counted new
    // records during the loop.
    m_RingEventCount.fetch_sub(taken, std::memory_order_acq_rel);
    return visited;
}

std::vector<NativeInputDeviceEntry> NativeInputBridge::GetDevices() const
{
    ReadLockScope lock(m_Lock);
    std::vector<NativeInputDeviceEntry> devices;
    devices.reserve(m_Devices.size());
    // The callbacks pointer is only compared with null, never followed: a removed device keeps its
    // record, and its callbacks may be gone.
    for (const DeviceRecord& record : m_Devices)
        devices.push_back(NativeInputDeviceEntry{record.deviceId, record.description, record.callbacks != nullptr});
    return devices;
}

int64_t NativeInputBridge::SendDeviceCommand(int32_t deviceId, uint32_t code, void* buffer, uint32_t bufferSize)
{
    // The update list holds exactly the devices whose callbacks are alive.
    ReadLockScope lock(m_Lock);
    // The lock is held through the call, so the device cannot be removed in the middle of a
    // command. As it is a read lock, a command may run at the same time as the device's Update on
    // the polling thread.
    for (const UpdateRecord& record : m_Updates)
    {
        if (record.deviceId == deviceId)
            return record.callbacks->DeviceCommand(code, buffer, bufferSize);
    }
    return -1;
}

void NativeInputBridge::StartPollingThread()
{
    bool expected = false;
    // Only the caller that turns the flag from false to true starts the thread; later background
    // devices find it set and join the running loop through the update list.
    if (!m_PollingStarted.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return;
    m_PollingThread.Run(&NativeInputBridge::PollDevicesEntry, this);
}

void* NativeInputBridge::PollDevicesEntry(void* bridge)
{
    static_cast<NativeInputBridge*>(bridge)->PollDevices();
    return nullptr;
}

void NativeInputBridge::PollDevices()
{
    while (!m_PollingThread.IsQuitSignaled())
    {
        const uint64_t start = GetTimeStampTicks();
        {
            // Held for the pass but released before the sleep, so registration and removal wait
            // for the updates at most, not for the whole interval.
            ReadLockScope lock(m_Lock);
            for (const UpdateRecord& record : m_Updates)
            {
                if (record.needsBackgroundUpdate)
                    record.callbacks->Update();
            }
        }
        const double spent = TicksToSeconds(static_cast<int64_t>(GetTimeStampTicks() - start));
        // Sleeps for the rest of the interval: after 4 ms of updates, about 12.7 ms. A pass that
        // took longer is followed by the next one at once.
        if (spent < kPollingInterval)
            Thread::Sleep(kPollingInterval - spent);
    }
}

NativeInputBridge& GetNativeInputBridge()
{
    return *s_Bridge.Get();
}
