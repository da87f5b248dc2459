/*
 * Turns iOS touches, stylus, keys, text, game controllers and motion sensors into input events
 * queued on a NativeInputBridge. Initialize starts the bridge, then registers devices and prepares
 * event buffers, whose headers carry the device ids, so it must run before events are fed in.
 * Keyboard, pen, controller and sensor buffers are kept between events and updated in place, while
 * each touch gets a fresh one. Controllers are matched against the system's list on every connect
 * or disconnect notification, and their handlers look up the entry again on each call. Sensor
 * devices share one motion manager and must be destroyed before it.
 */
#include "PlatformDependent/rUderaVazuda/NewInput/IOSInputBackend.h"

#include <cmath>
#include <cstring>

#include "Host/iOS/Clock.h"
#include "Host/iOS/NotificationCenter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr uint8_t kPhaseBegan = 1;
constexpr uint8_t kPhaseMoved = 2;
constexpr uint8_t kPhaseEnded = 3;
constexpr uint8_t kPhaseCancelled = 4;

// Copies bytes rather than writing through a cast pointer, so the offset needs no alignment for T.
// Nothing checks bounds: offset + sizeof(T) must fit the buffer.
template <class T> void Put(uint8_t* event, size_t offset, T value)
{
    std::memcpy(event + offset, &value, sizeof(T));
}

template <class T> T Get(const uint8_t* event, size_t offset)
{
    T value;
    std::memcpy(&value, event + offset, sizeof(T));
    return value;
}

// A 'STAT' event of the size and format, every state byte zero.
void PrepareStateEvent(uint8_t* event, uint32_t size, uint32_t format, int32_t deviceId)
{
    // Clears the whole buffer first, so any state field that a caller leaves unwritten is sent as
    // zero.
    std::memset(event, 0, size);
    InputEventHeader header = {};
    header.type = kInputEventState;
    // The header keeps the size and the device id in 16 bits, so larger values would be truncated.
    header.sizeInBytes = static_cast<uint16_t>(size);
    header.deviceId = static_cast<uint16_t>(deviceId);
    std::memcpy(event, &header, sizeof(header));
    // The format code follows the header directly; the state fields written elsewhere start at
    // byte 24.
    Put<uint32_t>(event, sizeof(InputEventHeader), format);
}

void SetTime(uint8_t* event, double time)
{
    Put<double>(event, offsetof(InputEventHeader, time), time);
}

const InputEventHeader* AsEvent(const uint8_t* event)
{
    return reinterpret_cast<const InputEventHeader*>(event);
}

InputDeviceDescription IOSDescription(const char* type)
{
    InputDeviceDescription description;
    description.interfaceName = "iOS";
    description.type = type;
    return description;
}

// The UTF-16 units of UTF-8 text; a malformed byte stands for itself.
std::vector<uint16_t> Utf16Units(const std::string& text)
{
    std::vector<uint16_t> units;
    for (size_t i = 0; i < text.size();)
    {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        // The lead byte's top bits give the sequence length: 0xxxxxxx is 1, 110xxxxx is 2,
        // 1110xxxx is 3 and 11110xxx is 4. Anything else, such as a stray continuation byte, gives
        // 0 and is treated as malformed.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // A sequence cut off by the end of the text is refused here, before the loop could read
        // past it.
        bool valid = length != 0 && i + length <= text.size();
        uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        for (size_t k = 1; valid && k < length; ++k)
        {
            const uint8_t next = static_cast<uint8_t>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid)
        {
            // Only the lead byte is consumed, so decoding resumes at the very next byte: 0xC3
            // followed by 'A' yields 0xC3 and then 'A'.
            units.push_back(lead);
            ++i;
            continue;
        }
        if (code >= 0x10000)
        {
            // Codes beyond 16 bits become a surrogate pair. For U+1F600 the remainder is 0xF600;
            // its upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
            code -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
        {
            units.push_back(static_cast<uint16_t>(code));
        }
        i += length;
    }
    return units;
}
} // namespace

// Maps engine key codes to bit numbers in the keyboard state. The explicit entries cover scattered
// keys, and the loops cover runs in which both sides increase together.
void FillKeyTranslationTable(uint8_t (&table)[kKeyTranslationTableSize])
{
    std::memset(table, 0, sizeof(table));
    static const struct
    {
        int key;
        uint8_t bit;
    } kEntries[] = {
        {8, 65},   {9, 3},    {13, 2},   {27, 60},  {32, 1},   {39, 5},   {44, 8},   {45, 13},  {47, 9},   {48, 50},  {59, 6},
        {61, 14},  {91, 12},  {92, 10},  {93, 11},  {96, 4},   {266, 82}, {267, 78}, {268, 79}, {269, 81}, {270, 80}, {271, 77},
        {272, 83}, {273, 63}, {274, 64}, {275, 62}, {276, 61}, {301, 72}, {304, 51}, {306, 55}, {308, 53}, {310, 57},
    };
    for (const auto& entry : kEntries)
        table[entry.key] = entry.bit;
    // Keys 49 to 57 become bits 41 to 49. Key 48 is listed above instead, because its bit, 50,
    // comes after this run rather than before it.
    for (int i = 0; i < 9; ++i)
        table[49 + i] = static_cast<uint8_t>(41 + i);
    // Keys 97 to 122 become bits 15 to 40.
    for (int i = 0; i < 26; ++i)
        table[97 + i] = static_cast<uint8_t>(15 + i);
    for (int i = 0; i < 10; ++i)
        table[256 + i] = static_cast<uint8_t>(84 + i);
}

namespace iphone
{
namespace NewInput
{
// Runs after the derived destructor, which has already stopped the updates, so no callback can
// queue an event for a device removed here. The base cannot call Stop itself, as the derived
// override is gone by this point.
SensorDevice::~SensorDevice()
{
    for (int32_t id : m_DeviceIds)
        m_Bridge.RemoveDevice(id, -1.0);
}

// Handles commands sent to a sensor device: 1 means done, -1 means an unknown code or an unusable
// buffer. The derived classes supply Start, Stop, IsActive and SetInterval for their own kind of
// update.
int64_t SensorDevice::DeviceCommand(uint32_t code, void* buffer, uint32_t bufferSize)
{
    if (code == kSensorCommandEnable)
    {
        Start();
        return 1;
    }
    if (code == kSensorCommandDisable)
    {
        Stop();
        return 1;
    }
    if (code == kSensorCommandQueryEnabled)
    {
        if (buffer == nullptr || bufferSize != 1)
            return -1;
        *static_cast<uint8_t*>(buffer) = IsActive() ? 1 : 0;
        return 1;
    }
    if (code == kSensorCommandSamplingFrequency)
    {
        if (buffer == nullptr || bufferSize != 4)
            return -1;
        float frequency = 0.0f;
        std::memcpy(&frequency, buffer, sizeof(frequency));
        // An interval only exists for a positive, finite rate.
        if (!(frequency > 0.0f) || !std::isfinite(frequency))
            return -1;
        // The manager takes an interval in seconds, not a rate: 50 Hz becomes 0.02. The check
        // above also refuses NaN, since NaN > 0 is false.
        SetInterval(1.0 / static_cast<double>(frequency));
        return 1;
    }
    return -1;
}

AccelerometerDevice::AccelerometerDevice(NativeInputBridge& bridge, ios::MotionManager* manager) : SensorDevice(bridge, manager)
{
    // The device registers itself as the command target, so it must stay at this address while
    // registered. The returned id goes into the event header and is what the base destructor
    // removes.
    m_DeviceIds.push_back(m_Bridge.RegisterDeviceDescription(IOSDescription("Accelerometer"), this));
    PrepareStateEvent(m_Event, sizeof(m_Event), kInputFormatAccelerometer, m_DeviceIds[0]);
}

AccelerometerDevice::~AccelerometerDevice()
{
    // The update callback captures this and writes to m_Event, so updates have to end while the
    // members still exist.
    Stop();
}

// Each sample overwrites the time and the three axes in the kept event; the header fields and the
// format set in the constructor are reused.
void AccelerometerDevice::Start()
{
    m_Manager->StartAccelerometerUpdates(
        [this](const ios::AccelerometerData& data)
        {
            SetTime(m_Event, IOSInputBackend::PlatformTimeToEventTimeOf(data.timestamp));
            Put<float>(m_Event, 24, static_cast<float>(data.acceleration.x));
            Put<float>(m_Event, 28, static_cast<float>(data.acceleration.y));
            Put<float>(m_Event, 32, static_cast<float>(data.acceleration.z));
            m_Bridge.QueueEvent(AsEvent(m_Event));
        });
}

void AccelerometerDevice::Stop()
{
    m_Manager->StopAccelerometerUpdates();
}

bool AccelerometerDevice::IsActive() const
{
    return m_Manager->IsAccelerometerActive();
}

void AccelerometerDevice::SetInterval(double seconds)
{
    m_Manager->SetAccelerometerUpdateInterval(seconds);
}

// Works like AccelerometerDevice, but reports rotation rates under the gyroscope format.
GyroscopeDevice::GyroscopeDevice(NativeInputBridge& bridge, ios::MotionManager* manager) : SensorDevice(bridge, manager)
{
    m_DeviceIds.push_back(m_Bridge.RegisterDeviceDescription(IOSDescription("Gyroscope"), this));
    PrepareStateEvent(m_Event, sizeof(m_Event), kInputFormatGyroscope, m_DeviceIds[0]);
}

GyroscopeDevice::~GyroscopeDevice()
{
    Stop();
}

void GyroscopeDevice::Start()
{
    m_Manager->StartGyroUpdates(
        [this](const ios::GyroData& data)
        {
            SetTime(m_Event, IOSInputBackend::PlatformTimeToEventTimeOf(data.timestamp));
            Put<float>(m_Event, 24, static_cast<float>(data.rotationRate.x));
            Put<float>(m_Event, 28, static_cast<float>(data.rotationRate.y));
            Put<float>(m_Event, 32, static_cast<float>(data.rotationRate.z));
            m_Bridge.QueueEvent(AsEvent(m_Event));
        });
}

void GyroscopeDevice::Stop()
{
    m_Manager->StopGyroUpdates();
}

bool GyroscopeDevice::IsActive() const
{
    return m_Manager->IsGyroActive();
}

void GyroscopeDevice::SetInterval(double seconds)
{
    m_Manager->SetGyroUpdateInterval(seconds);
}

// One stream of motion samples feeds three registered devices. The order of registration matters:
// ids 0, 1 and 2 belong to gravity, attitude and linear acceleration, and each event below is
// prepared with the matching id.
MotionDevice::MotionDevice(NativeInputBridge& bridge, ios::MotionManager* manager) : SensorDevice(bridge, manager)
{
    m_DeviceIds.push_back(m_Bridge.RegisterDeviceDescription(IOSDescription("Gravity"), this));
    m_DeviceIds.push_back(m_Bridge.RegisterDeviceDescription(IOSDescription("Attitude"), this));
    m_DeviceIds.push_back(m_Bridge.RegisterDeviceDescription(IOSDescription("LinearAcceleration"), this));
    PrepareStateEvent(m_Gravity, sizeof(m_Gravity), kInputFormatGravity, m_DeviceIds[0]);
    PrepareStateEvent(m_Attitude, sizeof(m_Attitude), kInputFormatAttitude, m_DeviceIds[1]);
    PrepareStateEvent(m_LinearAcceleration, sizeof(m_LinearAcceleration), kInputFormatLinearAcceleration, m_DeviceIds[2]);
}

MotionDevice::~MotionDevice()
{
    Stop();
}

void MotionDevice::Start()
{
    m_Manager->StartDeviceMotionUpdates(
        [this](const ios::DeviceMotion& motion)
        {
            // Converted once, so the three events of one sample carry exactly the same time.
            const double time = IOSInputBackend::PlatformTimeToEventTimeOf(motion.timestamp);
            SetTime(m_LinearAcceleration, time);
            Put<float>(m_LinearAcceleration, 24, static_cast<float>(motion.userAcceleration.x));
            Put<float>(m_LinearAcceleration, 28, static_cast<float>(motion.userAcceleration.y));
            Put<float>(m_LinearAcceleration, 32, static_cast<float>(motion.userAcceleration.z));
            SetTime(m_Attitude, time);
            Put<float>(m_Attitude, 24, static_cast<float>(motion.attitude.x));
            Put<float>(m_Attitude, 28, static_cast<float>(motion.attitude.y));
            Put<float>(m_Attitude, 32, static_cast<float>(motion.attitude.z));
            // Attitude is a quaternion and needs a fourth float, so its state runs to byte 40
            // while the other two end at byte 36.
            Put<float>(m_Attitude, 36, static_cast<float>(motion.attitude.w));
            SetTime(m_Gravity, time);
            Put<float>(m_Gravity, 24, static_cast<float>(motion.gravity.x));
            Put<float>(m_Gravity, 28, static_cast<float>(motion.gravity.y));
            Put<float>(m_Gravity, 32, static_cast<float>(motion.gravity.z));
            m_Bridge.QueueEvent(AsEvent(m_LinearAcceleration));
            m_Bridge.QueueEvent(AsEvent(m_Attitude));
            m_Bridge.QueueEvent(AsEvent(m_Gravity));
        });
}

void MotionDevice::Stop()
{
    m_Manager->StopDeviceMotionUpdates();
}

bool MotionDevice::IsActive() const
{
    return m_Manager->IsDeviceMotionActive();
}

void MotionDevice::SetInterval(double seconds)
{
    m_Manager->SetDeviceMotionUpdateInterval(seconds);
}
} // namespace NewInput
} // namespace iphone

IOSInputBackend::IOSInputBackend(NativeInputBridge& bridge, const IOSInputBackendPlatform& platform) : m_Bridge(bridge), m_Platform(platform)
{
}

// Leaves the bridge running; only Shutdown stops that. After Shutdown, both calls find nothing
// left to release.
IOSInputBackend::~IOSInputBackend()
{
    ShutdownMotionSensors();
    ShutdownGameControllers();
}

bool IOSInputBackend::Initialize()
{
    // The bridge comes first because all the steps below register devices with it.
    m_Bridge.Initialize();
    InitializeGameControllers();
    InitializeMotionSensors();

    FillKeyTranslationTable(m_KeyTable);
    m_KeyboardDeviceId = m_Bridge.RegisterDeviceDescription(IOSDescription("Keyboard"), nullptr);
    PrepareStateEvent(m_KeyboardEvent, kKeyboardStateEventSize, kInputFormatKeyboard, m_KeyboardDeviceId);

    m_TouchscreenDeviceId = m_Bridge.RegisterDeviceDescription(IOSDescription("Touchscreen"), nullptr);
    m_NextTouchId = 0;

    // Without stylus support no pen is registered and its event stays unprepared, which
    // ProcessStylusTouch relies on.
    if (m_Platform.stylusSupported)
    {
        m_PenDeviceId = m_Bridge.RegisterDeviceDescription(IOSDescription("Pen"), nullptr);
        PrepareStateEvent(m_PenEvent, kPenStateEventSize, kInputFormatPen, m_PenDeviceId);
    }
    return true;
}

void IOSInputBackend::Shutdown()
{
    // Sensors go before the bridge because their destructors still call RemoveDevice on it.
    ShutdownMotionSensors();
    ShutdownGameControllers();
    m_Bridge.Shutdown();
}

// Carries a sample's age over from the system clock to the input clock. With the input time at
// 100.0, the system clock at 50.0 and a timestamp of 49.98, the sample is 0.02 s old and gets
// 99.98.
double IOSInputBackend::PlatformTimeToEventTimeOf(double timestamp)
{
    return NativeInputBridge::GetCurrentTime() - (ios::Clock::Main().Now() - timestamp);
}

double IOSInputBackend::PlatformTimeToEventTime(double timestamp) const
{
    return PlatformTimeToEventTimeOf(timestamp);
}

// Ids are keyed by the address of the touch object, so one contact must be reported through the
// same object from begin to end. A second allocation fails and leaves id untouched.
bool IOSInputBackend::AllocateTouchId(const ios::Touch* touch, int32_t& id)
{
    if (m_TouchIds.count(touch) != 0)
    {
        ErrorString("Touch was already allocated");
        return false;
    }
    // Counting starts from 0, so the first touch gets 1. Stepping from -1 straight to 1 keeps 0
    // from being handed out.
    m_NextTouchId = m_NextTouchId == -1 ? 1 : m_NextTouchId + 1;
    id = m_NextTouchId;
    m_TouchIds.emplace(touch, TouchIdEntry{ios::Ref<ios::Touch>(const_cast<ios::Touch*>(touch)), id});
    return true;
}

// Hands back the id before forgetting it, because the final ended or cancelled event still has to
// carry it.
bool IOSInputBackend::ReleaseTouchId(const ios::Touch* touch, int32_t& id)
{
    auto found = m_TouchIds.find(touch);
    if (found == m_TouchIds.end())
    {
        ErrorString("Touch was already deallocated");
        return false;
    }
    id = found->second.id;
    m_TouchIds.erase(found);
    return true;
}

// Queues one event per finger touch, while stylus touches take their own path. A null, unknown or
// inconsistent touch is skipped without stopping the rest of the set.
void IOSInputBackend::ProcessTouches(const ios::TouchSet& touches)
{
    for (const ios::Ref<ios::Touch>& ref : touches)
    {
        const ios::Touch* touch = ref.Get();
        if (touch == nullptr)
            continue;
        if (touch->Type() == ios::TouchType::kStylus)
        {
            ProcessStylusTouch(*touch);
            continue;
        }
        const int phase = static_cast<int>(touch->Phase());
        if (phase > 4 || phase < 0)
        {
            ErrorString(Format("Unknown touch event: %d", phase).c_str());
            continue;
        }
        int32_t id = 0;
        uint8_t phaseCode = 0;
        if (phase == 0)
        {
            if (!AllocateTouchId(touch, id))
                continue;
            phaseCode = kPhaseBegan;
        }
        else if (phase == 3 || phase == 4)
        {
            if (!ReleaseTouchId(touch, id))
                continue;
            phaseCode = phase == 3 ? kPhaseEnded : kPhaseCancelled;
        }
        else if (auto found = m_TouchIds.find(touch); found != m_TouchIds.end())
        {
            id = found->second.id;
            phaseCode = kPhaseMoved;
        }
        else
        {
            // A touch first seen in mid-contact is given an id and reported as begun, so consumers
            // never get a move for an id they have not seen start.
            if (!AllocateTouchId(touch, id))
                continue;
            phaseCode = kPhaseBegan;
        }

        uint8_t event[kTouchStateEventSize];
        PrepareStateEvent(event, kTouchStateEventSize, kInputFormatTouch, m_TouchscreenDeviceId);
        SetTime(event, PlatformTimeToEventTime(touch->Timestamp()));
        float x = 0.0f;
        float y = 0.0f;
        if (m_Platform.touchPosition != nullptr)
            m_Platform.touchPosition(*touch, x, y);
        const bool measuresForce = touch->Type() == ios::TouchType::kStylus || m_Platform.forceTouchAvailable;
        const float radius = static_cast<float>(touch->MajorRadius());
        Put<int32_t>(event, 24, id);
        Put<float>(event, 28, x);
        Put<float>(event, 32, y);
        // Screens that cannot measure force report a full 1.0, so a plain touch does not look like
        // one without pressure.
        Put<float>(event, 44, measuresForce ? static_cast<float>(touch->Force()) : 1.0f);
        // Only one radius is known, so it fills both radius fields.
        Put<float>(event, 48, radius);
        Put<float>(event, 52, radius);
        event[56] = phaseCode;
        event[59] = touch->Type() == ios::TouchType::kIndirect ? 1 : 0;
        m_Bridge.QueueEvent(AsEvent(event));
    }
}

// Updates the one kept pen event. There is no id table as for fingers, so the button state must
// survive from call to call.
void IOSInputBackend::ProcessStylusTouch(const ios::Touch& touch)
{
    const int phase = static_cast<int>(touch.Phase());
    uint16_t buttons = Get<uint16_t>(m_PenEvent, 56);
    // Bit 0 is set while the pen is in contact and cleared when it ends or is cancelled; the other
    // bits are kept. An unknown phase is logged and leaves the buttons alone, but the event is
    // still sent.
    if (phase >= 0 && phase <= 2)
        buttons |= 1;
    else if (phase == 3 || phase == 4)
        buttons &= static_cast<uint16_t>(~1u);
    else
        ErrorString(Format("Unknown stylus event: %d", phase).c_str());
    float x = 0.0f;
    float y = 0.0f;
    if (m_Platform.touchPosition != nullptr)
        m_Platform.touchPosition(touch, x, y);
    const double altitude = touch.AltitudeAngle();
    const double azimuth = touch.AzimuthAngle();
    const double maximumForce = touch.MaximumPossibleForce();
    Put<float>(m_PenEvent, 24, x);
    Put<float>(m_PenEvent, 28, y);
    // Projects the pen's direction onto the screen plane. An upright pen has an altitude of 90
    // degrees and gives about (0, 0); one lying flat with azimuth 0 gives (1, 0).
    Put<float>(m_PenEvent, 40, static_cast<float>(std::cos(altitude) * std::cos(azimuth)));
    Put<float>(m_PenEvent, 44, static_cast<float>(std::cos(altitude) * std::sin(azimuth)));
    // Pressure is a fraction of the maximum, so a force of 2 out of 4 gives 0.5. A maximum of 0
    // would divide by zero and is reported as 0.
    Put<float>(m_PenEvent, 48, maximumForce > 0.0 ? static_cast<float>(touch.Force() / maximumForce) : 0.0f);
    Put<uint16_t>(m_PenEvent, 56, buttons);
    SetTime(m_PenEvent, PlatformTimeToEventTime(touch.Timestamp()));
    // Without a pen device the kept event was never prepared: its size is 0
    // and the bridge refuses it.
    m_Bridge.QueueEvent(AsEvent(m_PenEvent));
}

// The kept event holds the state of the whole keyboard, so a change to one key still sends all the
// others as they were.
void IOSInputBackend::KeyEvent(int key, bool down)
{
    if (key < 0 || key >= kKeyTranslationTableSize)
        return;
    SetTime(m_KeyboardEvent, NativeInputBridge::GetCurrentTime());
    const uint32_t bit = m_KeyTable[key];
    if (bit < 128)
    {
        // Key 97 translates to bit 15, which is byte 24 + 1 = 25 with mask 0x80.
        uint8_t& byte = m_KeyboardEvent[24 + bit / 8];
        const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
        byte = down ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    }
    m_Bridge.QueueEvent(AsEvent(m_KeyboardEvent));
}

// Queues one text event per UTF-16 unit, so a character beyond 16 bits arrives as two events, high
// surrogate first. Empty input queues nothing.
void IOSInputBackend::TextInput(const ios::KeyCommand& command)
{
    for (uint16_t unit : Utf16Units(command.Input()))
        m_Bridge.QueueIntEvent(kInputEventText, m_KeyboardDeviceId, unit, NativeInputBridge::GetCurrentTime());
}

void IOSInputBackend::InitializeGameControllers()
{
    // The stand-in's controller class is always there, so the framework is
    // never missing and the class never null.
    SynchronizeGameControllers();
    // The synchronization above runs on every call and picks up controllers that are already
    // connected; this guard only keeps the observers from being added twice.
    if (m_ControllersObserved)
        return;
    m_ControllersObserved = true;
    ios::NotificationCenter& center = ios::NotificationCenter::Default();
    center.AddObserver(this, ios::kGCControllerDidConnectNotification, nullptr, [this](const ios::Notification&) { SynchronizeGameControllers(); });
    center.AddObserver(this, ios::kGCControllerDidDisconnectNotification, nullptr,
                       [this](const ios::Notification&) { SynchronizeGameControllers(); });
}

void IOSInputBackend::ShutdownGameControllers()
{
    if (!m_ControllersObserved)
        return;
    m_ControllersObserved = false;
    // The observer blocks capture this, so they must be gone before the backend is destroyed. Both
    // were added with this as the observer, so one call covers them.
    ios::NotificationCenter::Default().RemoveObserver(this);
}

// Searches linearly because the map is keyed by device id. The result points into the map and is
// valid only until that entry is erased.
IOSInputBackend::ControllerEntry* IOSInputBackend::FindController(const ios::GCController* controller)
{
    for (auto& [id, entry] : m_Controllers)
    {
        (void)id;
        if (entry.controller.Get() == controller)
            return &entry;
    }
    return nullptr;
}

int32_t IOSInputBackend::GetControllerDeviceId(const ios::GCController* controller) const
{
    for (const auto& [id, entry] : m_Controllers)
        if (entry.controller.Get() == controller)
            return id;
    // 0 can stand for "not found" because a controller whose registration returned 0 is never
    // stored.
    return 0;
}

// Marks and sweeps: every known entry is first marked unseen, those still in the system list are
// marked seen, new controllers are added, and whatever remains unseen is removed.
void IOSInputBackend::SynchronizeGameControllers()
{
    for (auto& [id, entry] : m_Controllers)
    {
        (void)id;
        entry.seen = false;
    }
    for (const ios::Ref<ios::GCController>& controller : ios::GCController::Controllers())
    {
        if (ControllerEntry* entry = FindController(controller.Get()))
        {
            entry->seen = true;
            continue;
        }
        InputDeviceDescription description = IOSDescription("iOSGameController");
        description.product = controller->VendorName().empty() ? "Unknown" : controller->VendorName().c_str();
        const char* capabilities = controller->HasExtendedGamepad() ? "{\"controllerType\":1}" : "{\"controllerType\":0}";
        const int32_t deviceId = m_Bridge.RegisterDevice(InputDeviceDescriptionToJson(description, capabilities), nullptr);
        // A failed registration stores nothing, so the same controller is tried again at the next
        // synchronization.
        if (deviceId == 0)
            continue;
        ControllerEntry& entry = m_Controllers[deviceId];
        entry.controller = controller;
        entry.seen = true;
        // The state must be ready before the handlers are installed, since they fill this buffer
        // and queue it as it stands.
        PrepareStateEvent(entry.state, kGameControllerStateEventSize, kInputFormatGameController, deviceId);
        InstallControllerHandlers(deviceId, entry);
    }
    for (auto it = m_Controllers.begin(); it != m_Controllers.end();)
    {
        if (it->second.seen)
        {
            ++it;
            continue;
        }
        m_Bridge.RemoveDevice(it->first, NativeInputBridge::GetCurrentTime());
        // The handlers are taken off and the earlier pause handler restored before the erase,
        // because the entry holds both the controller reference and that handler.
        it->second.controller->SetValueChangedHandler(nullptr);
        it->second.controller->SetControllerPausedHandler(it->second.previousPauseHandler);
        it = m_Controllers.erase(it);
    }
}

// Records which state slot each gamepad element drives, then hooks the controller. The handlers
// capture the backend rather than the entry, so a call after removal simply finds no entry.
void IOSInputBackend::InstallControllerHandlers(int32_t deviceId, ControllerEntry& entry)
{
    (void)deviceId;
    ios::GCController* controller = entry.controller.Get();
    using Element = ios::GamepadElement;
    auto map = [&entry](Element element, ElementKind kind, int index) { entry.elements[static_cast<int>(element)] = {kind, index}; };
    if (controller->HasExtendedGamepad() || controller->HasGamepad())
    {
        map(Element::kButtonA, ElementKind::kButton, 12);
        map(Element::kButtonX, ElementKind::kButton, 10);
        map(Element::kButtonB, ElementKind::kButton, 13);
        map(Element::kButtonY, ElementKind::kButton, 11);
        map(Element::kLeftShoulder, ElementKind::kButton, 6);
        map(Element::kRightShoulder, ElementKind::kButton, 7);
        // The pad's index is not used; ControllerValueChanged writes its four directions to
        // buttons 0 to 3.
        map(Element::kDirectionPad, ElementKind::kPad, 0);
    }
    if (controller->HasExtendedGamepad())
    {
        map(Element::kLeftTrigger, ElementKind::kButton, 8);
        map(Element::kRightTrigger, ElementKind::kButton, 9);
        // For sticks, 4 and 5 only tell left from right when the axis offset is chosen; they are
        // not button slots.
        map(Element::kLeftThumbstick, ElementKind::kStick, 4);
        map(Element::kRightThumbstick, ElementKind::kStick, 5);
    }

    // The shell's own pause handler (the legacy input's) keeps running after ours.
    entry.previousPauseHandler = controller->ControllerPausedHandler();
    controller->SetControllerPausedHandler([this](ios::GCController* paused) { ControllerPaused(paused); });
    // A controller without either gamepad profile has no mapped elements and reports only its
    // pause button.
    if (controller->HasExtendedGamepad() || controller->HasGamepad())
        controller->SetValueChangedHandler([this](ios::GCController* changed, ios::GamepadElement element) { ControllerValueChanged(changed, element); });
}

// The pause callback brings no matching release, so a press and a release are queued back to back
// with the same time. Otherwise the button would stay down in the kept state.
void IOSInputBackend::ControllerPaused(ios::GCController* controller)
{
    ControllerEntry* entry = FindController(controller);
    if (entry == nullptr)
        return;
    // A copy, so that the call at the end does not depend on the entry still being in the map.
    const std::function<void(ios::GCController*)> previous = entry->previousPauseHandler;
    uint8_t* state = entry->state;
    const size_t valueOffset = 28 + 4 * kGameControllerPauseButton;
    SetTime(state, NativeInputBridge::GetCurrentTime());
    Put<uint32_t>(state, 24, Get<uint32_t>(state, 24) | (1u << kGameControllerPauseButton));
    Put<float>(state, valueOffset, 1.0f);
    m_Bridge.QueueEvent(AsEvent(state));
    Put<uint32_t>(state, 24, Get<uint32_t>(state, 24) & ~(1u << kGameControllerPauseButton));
    Put<float>(state, valueOffset, 0.0f);
    m_Bridge.QueueEvent(AsEvent(state));
    if (previous)
        previous(controller);
}

// Updates the changed element in the controller's kept state and queues the complete state.
// Unknown controllers and unmapped elements are ignored without an event.
void IOSInputBackend::ControllerValueChanged(ios::GCController* controller, ios::GamepadElement element)
{
    ControllerEntry* entry = FindController(controller);
    if (entry == nullptr)
        return;
    auto found = entry->elements.find(static_cast<int>(element));
    if (found == entry->elements.end())
        return;
    uint8_t* state = entry->state;
    SetTime(state, NativeInputBridge::GetCurrentTime());
    const ios::GamepadState& pad = controller->Gamepad();
    // Keeps the pressed bit and the analogue value of a button together. Index 8, the left
    // trigger, is bit 0x100 in the word at byte 24 and the float at 28 + 4 x 8 = 60.
    auto setButton = [state](int index, const ios::ControllerButton& button) {
        uint32_t bits = Get<uint32_t>(state, 24);
        bits = button.pressed ? bits | (1u << index) : bits & ~(1u << index);
        Put<uint32_t>(state, 24, bits);
        Put<float>(state, 28 + 4 * static_cast<size_t>(index), button.value);
    };
    const ElementMapping mapping = found->second;
    switch (mapping.kind)
    {
        case ElementKind::kButton:
        {
            const ios::ControllerButton* button = nullptr;
            switch (element)
            {
                case ios::GamepadElement::kButtonA: button = &pad.buttonA; break;
                case ios::GamepadElement::kButtonB: button = &pad.buttonB; break;
                case ios::GamepadElement::kButtonX: button = &pad.buttonX; break;
                case ios::GamepadElement::kButtonY: button = &pad.buttonY; break;
                case ios::GamepadElement::kLeftShoulder: button = &pad.leftShoulder; break;
                case ios::GamepadElement::kRightShoulder: button = &pad.rightShoulder; break;
                case ios::GamepadElement::kLeftTrigger: button = &pad.leftTrigger; break;
                case ios::GamepadElement::kRightTrigger: button = &pad.rightTrigger; break;
                default: return;
            }
            setButton(mapping.index, *button);
            break;
        }
        // The pad is reported as a single element, so all four directions are rewritten; that way,
        // rolling from up to right clears one and sets the other in one event.
        case ElementKind::kPad:
            setButton(0, pad.dpad.up);
            setButton(1, pad.dpad.down);
            setButton(2, pad.dpad.left);
            setButton(3, pad.dpad.right);
            break;
        case ElementKind::kStick:
        {
            const ios::ControllerStick& stick = mapping.index == 4 ? pad.leftThumbstick : pad.rightThumbstick;
            // The axes follow the button values: the left stick uses bytes 92 and 96, the right
            // stick 100 and 104.
            const size_t axisOffset = mapping.index == 4 ? 92 : 100;
            Put<float>(state, axisOffset, stick.x);
            Put<float>(state, axisOffset + 4, stick.y);
            break;
        }
    }
    m_Bridge.QueueEvent(AsEvent(state));
}

// Creates devices only for sensors the hardware offers. The checks for existing objects make a
// repeated call harmless: it keeps the manager and registers no device twice.
void IOSInputBackend::InitializeMotionSensors()
{
    if (!m_MotionManager)
        m_MotionManager = ios::MakeRef<ios::MotionManager>();
    if (m_MotionManager->IsAccelerometerAvailable() && !m_Accelerometer)
        m_Accelerometer = std::make_unique<iphone::NewInput::AccelerometerDevice>(m_Bridge, m_MotionManager.Get());
    if (m_MotionManager->IsGyroAvailable() && !m_Gyroscope)
        m_Gyroscope = std::make_unique<iphone::NewInput::GyroscopeDevice>(m_Bridge, m_MotionManager.Get());
    if (m_MotionManager->IsDeviceMotionAvailable() && !m_Motion)
        m_Motion = std::make_unique<iphone::NewInput::MotionDevice>(m_Bridge, m_MotionManager.Get());
}

// The devices hold a plain pointer to the manager and call it from their destructors to stop
// updates, so the manager must be released last.
void IOSInputBackend::ShutdownMotionSensors()
{
    m_Accelerometer.reset();
    m_Gyroscope.reset();
    m_Motion.reset();
    m_MotionManager = nullptr;
}
