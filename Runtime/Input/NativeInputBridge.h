#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Threads/AtomicCircularBuffer.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

// The engine side of the new input system: a registry of input devices (each
// described by a JSON text) and the queue of binary input events that the
// platform back ends fill and the managed input system drains.
//
// Events queued on the main thread go to a growable buffer that only the main
// thread touches; events from any other thread go to a fixed 8 KB lock-free
// ring, so no lock is taken on the way in. Devices that ask for background
// updates are polled at 60 Hz by one thread, started by the first of them.

// A four-character code: c0 << 24 | c1 << 16 | c2 << 8 | c3 ('STAT' is
// 0x53544154); a trailing space belongs to the code ("IGC ").
constexpr uint32_t InputFourCC(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

constexpr uint32_t kInputEventState = InputFourCC("STAT");
constexpr uint32_t kInputEventDeltaState = InputFourCC("DLTA");
constexpr uint32_t kInputEventDeviceRemoved = InputFourCC("DREM");
constexpr uint32_t kInputEventText = InputFourCC("TEXT");

// The header every event starts with: 20 bytes, packed, little-endian.
#pragma pack(push, 1)
struct InputEventHeader
{
    uint32_t type;
    uint16_t sizeInBytes;
    uint16_t deviceId;
    uint32_t eventId;
    double time;
};
#pragma pack(pop)
static_assert(sizeof(InputEventHeader) == 20, "the input event header is 20 bytes");

// The bounds of one queued event, and the state bytes a 'DLTA' piece carries
// (1024 less the header, the state format and the offset).
constexpr uint32_t kMinInputEventSize = 8;
constexpr uint32_t kMaxInputEventSize = 1024;
constexpr uint32_t kStateEventHeaderSize = sizeof(InputEventHeader) + 4;
constexpr uint32_t kDeltaStateEventHeaderSize = sizeof(InputEventHeader) + 8;
constexpr uint32_t kMaxDeltaStatePiece = kMaxInputEventSize - kDeltaStateEventHeaderSize;

struct InputDeviceDescription
{
    core::string interfaceName;
    core::string type;
    core::string product;
    core::string manufacturer;
    core::string serial;
    core::string version;
};

// The description as the bridge registers it: compact JSON with the six
// members in order, and "capabilities" last when the text is not empty.
core::string InputDeviceDescriptionToJson(const InputDeviceDescription& description, const core::string& capabilities = core::string());

// What a device may register with the bridge. DeviceCommand answers 1 when
// handled and -1 when the code or the buffer size is not accepted; it runs on
// the thread of whoever sends the command. Update runs on the polling thread,
// only for devices whose NeedsBackgroundUpdate (asked once, at registration)
// answered true.
class NativeInputDeviceCallbacks
{
public:
    virtual int64_t DeviceCommand(uint32_t code, void* buffer, uint32_t bufferSize) = 0;
    virtual void Update() {}
    virtual bool NeedsBackgroundUpdate() { return false; }
    virtual ~NativeInputDeviceCallbacks() = default;
};

// The bridge's clock, the time of every event: the platform's time since
// start-up, installed by the platform layer at start-up. Null: seconds of the
// monotonic clock since the bridge first asked. Read from any thread.
struct NativeInputClockServices
{
    double (*timeSinceStartup)() = nullptr;
};
VELTO_SEAM_SHARED(NativeInputClockServices, GetNativeInputClockServices, "")

// One registration as the drain sees it.
struct NativeInputDeviceEntry
{
    int32_t deviceId;
    core::string description;
    bool hasCallbacks;
};

class NativeInputBridge
{
public:
    static constexpr int32_t kMaxDeviceRegistrations = 65535;
    static constexpr uint32_t kMainThreadBufferInitialSize = 8192;
    static constexpr uint32_t kMainThreadBufferGrowth = 1024;
    static constexpr uint32_t kBackgroundRingSize = 8192;
    static constexpr const char* kPollingThreadName = "NewInputPolling";

    NativeInputBridge();
    // Stops the polling thread.
    ~NativeInputBridge();
    NativeInputBridge(const NativeInputBridge&) = delete;
    NativeInputBridge& operator=(const NativeInputBridge&) = delete;

    // Prints "New input system (experimental) initialized\n" and clears the
    // stopped flag. Shutdown sets it and stops the polling thread.
    void Initialize();
    void Shutdown();
    bool IsStopped() const { return m_Stopped.load(std::memory_order_acquire); }

    // The device id (from 1, never reused), or 0 past the 65,535th
    // registration (logged). Callbacks may be null; with callbacks the device
    // joins the update list and may start the polling thread.
    int32_t RegisterDeviceDescription(const InputDeviceDescription& description, NativeInputDeviceCallbacks* callbacks);
    int32_t RegisterDevice(const core::string& json, NativeInputDeviceCallbacks* callbacks);
    // Queues 'DREM' for the device (negative time: now) and takes it off the
    // update list; its description stays in the device list.
    void RemoveDevice(int32_t deviceId, double time);

    // Copies a complete event (its header's size) into the queue and stamps
    // its event id. A 'STAT' event above 1024 bytes is sent as 'DLTA' pieces;
    // any other event outside 8 to 1024 bytes is refused, as is one from
    // another thread while the ring is full.
    bool QueueEvent(const InputEventHeader* event);
    // A header-only event; ignored for a device id below 1 or never given.
    // A negative time means now.
    void QueueHeaderEvent(uint32_t type, int32_t deviceId, double time);
    // A 24-byte event carrying the value.
    void QueueIntEvent(uint32_t type, int32_t deviceId, uint32_t value, double time);

    static double GetCurrentTime();

    // The drain, main thread only (the managed input update and the tests):
    // every queued event in queue order (the main-thread buffer first, then
    // the ring), each visited once; the queues are empty afterwards, but for
    // the events the visitor queued, which wait for the next drain. Returns
    // how many were visited.
    using EventVisitor = void (*)(const InputEventHeader& event, void* userData);
    uint32_t DrainEvents(EventVisitor visitor, void* userData);
    // Every registration so far, removed devices included, by id.
    std::vector<NativeInputDeviceEntry> GetDevices() const;
    // The command through the device's callbacks while it is registered and
    // not removed; -1 otherwise.
    int64_t SendDeviceCommand(int32_t deviceId, uint32_t code, void* buffer, uint32_t bufferSize);
    int32_t GetLastDeviceId() const { return m_LastDeviceId.load(std::memory_order_acquire); }
    // Bytes the main-thread buffer holds for the next drain; main thread.
    uint32_t GetMainThreadQueuedBytes() const { return m_MainWriteOffset; }
    bool IsPollingThreadRunning() const { return m_PollingStarted.load(std::memory_order_acquire); }

private:
    struct DeviceRecord
    {
        int32_t deviceId;
        core::string description;
        NativeInputDeviceCallbacks* callbacks;
    };
    struct UpdateRecord
    {
        int32_t deviceId;
        NativeInputDeviceCallbacks* callbacks;
        bool needsBackgroundUpdate;
    };

    bool QueueSplitStateEvent(const InputEventHeader* event);
    void QueueOnMainThread(const InputEventHeader* event, uint32_t size);
    bool QueueFromOtherThread(const InputEventHeader* event, uint32_t size);
    void StartPollingThread();
    static void* PollDevicesEntry(void* bridge);
    void PollDevices();

    std::atomic<uint64_t> m_NextEventId{1};
    dynamic_array<uint8_t> m_MainBuffer;
    // The main-thread buffer of the drain under way (the two swap each drain).
    dynamic_array<uint8_t> m_DrainBuffer;
    uint32_t m_MainWriteOffset = 0;
    uint32_t m_MainEventCount = 0;
    AtomicCircularBuffer m_Ring;
    std::atomic<uint32_t> m_RingEventCount{0};
    std::atomic<bool> m_Stopped{false};

    mutable ReadWriteLock m_Lock;
    std::vector<DeviceRecord> m_Devices;
    std::vector<UpdateRecord> m_Updates;
    std::atomic<int32_t> m_LastDeviceId{0};

    Thread m_PollingThread;
    std::atomic<bool> m_PollingStarted{false};
};

// The process's bridge, created on first use.
NativeInputBridge& GetNativeInputBridge();
