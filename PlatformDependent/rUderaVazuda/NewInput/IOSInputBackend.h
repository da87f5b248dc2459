#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Host/iOS/GameController.h"
#include "Host/iOS/KeyCommand.h"
#include "Host/iOS/MotionManager.h"
#include "Host/iOS/Responder.h"
#include "Host/iOS/Touch.h"
#include "Runtime/Input/NativeInputBridge.h"

// The iOS back end of the new input system: it registers the touchscreen,
// the pen (where a stylus is supported), the hardware keyboard, the game
// controllers and the motion sensors with the native input bridge and turns
// UIKit touches, stylus samples, key presses, key commands, controller
// changes and Core Motion samples into the bridge's events. Main thread only.

constexpr uint32_t kInputFormatTouch = InputFourCC("TOUC");
constexpr uint32_t kInputFormatPen = InputFourCC("PEN ");
constexpr uint32_t kInputFormatKeyboard = InputFourCC("KEYS");
constexpr uint32_t kInputFormatGameController = InputFourCC("IGC ");
constexpr uint32_t kInputFormatAccelerometer = InputFourCC("ACCL");
constexpr uint32_t kInputFormatGyroscope = InputFourCC("GYRO");
constexpr uint32_t kInputFormatGravity = InputFourCC("GRV ");
constexpr uint32_t kInputFormatAttitude = InputFourCC("ATTD");
constexpr uint32_t kInputFormatLinearAcceleration = InputFourCC("LACC");

constexpr uint32_t kSensorCommandEnable = InputFourCC("ENBL");
constexpr uint32_t kSensorCommandDisable = InputFourCC("DSBL");
constexpr uint32_t kSensorCommandQueryEnabled = InputFourCC("QENB");
constexpr uint32_t kSensorCommandSamplingFrequency = InputFourCC("SMPL");

constexpr uint32_t kTouchStateEventSize = 60;
constexpr uint32_t kPenStateEventSize = 60;
constexpr uint32_t kKeyboardStateEventSize = 40;
constexpr uint32_t kGameControllerStateEventSize = 108;
constexpr int kKeyTranslationTableSize = 311;
constexpr int kGameControllerPauseButton = 14;

// What the back end asks of the platform layer around it.
struct IOSInputBackendPlatform
{
    // The touch's location in engine-screen pixels (origin bottom left),
    // measured in the engine's main view.
    void (*touchPosition)(const ios::Touch& touch, float& x, float& y) = nullptr;
    bool stylusSupported = false;
    bool forceTouchAvailable = false;
};

// The bit of the keyboard state each engine key code 0 to 310 sets (0 for
// keys without an entry).
void FillKeyTranslationTable(uint8_t (&table)[kKeyTranslationTableSize]);

namespace iphone
{
namespace NewInput
{
// A motion sensor of the bridge: idle until 'ENBL', then every Core Motion
// sample is queued as the state of its device(s).
class SensorDevice : public NativeInputDeviceCallbacks
{
public:
    SensorDevice(NativeInputBridge& bridge, ios::MotionManager* manager) : m_Bridge(bridge), m_Manager(manager) {}
    // Queues 'DREM' for each of its ids and stops the updates.
    ~SensorDevice() override;
    int64_t DeviceCommand(uint32_t code, void* buffer, uint32_t bufferSize) override;

protected:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual void SetInterval(double seconds) = 0;

    NativeInputBridge& m_Bridge;
    ios::Ref<ios::MotionManager> m_Manager;
    std::vector<int32_t> m_DeviceIds;
};

class AccelerometerDevice : public SensorDevice
{
public:
    AccelerometerDevice(NativeInputBridge& bridge, ios::MotionManager* manager);
    ~AccelerometerDevice() override;
    int32_t GetDeviceId() const { return m_DeviceIds[0]; }

private:
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    void SetInterval(double seconds) override;
    uint8_t m_Event[36] = {};
};

class GyroscopeDevice : public SensorDevice
{
public:
    GyroscopeDevice(NativeInputBridge& bridge, ios::MotionManager* manager);
    ~GyroscopeDevice() override;
    int32_t GetDeviceId() const { return m_DeviceIds[0]; }

private:
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    void SetInterval(double seconds) override;
    uint8_t m_Event[36] = {};
};

// Device motion as three devices: gravity, attitude, linear acceleration.
class MotionDevice : public SensorDevice
{
public:
    MotionDevice(NativeInputBridge& bridge, ios::MotionManager* manager);
    ~MotionDevice() override;
    int32_t GetGravityDeviceId() const { return m_DeviceIds[0]; }
    int32_t GetAttitudeDeviceId() const { return m_DeviceIds[1]; }
    int32_t GetLinearAccelerationDeviceId() const { return m_DeviceIds[2]; }

private:
    void Start() override;
    void Stop() override;
    bool IsActive() const override;
    void SetInterval(double seconds) override;
    uint8_t m_Gravity[36] = {};
    uint8_t m_Attitude[40] = {};
    uint8_t m_LinearAcceleration[36] = {};
};
} // namespace NewInput
} // namespace iphone

class IOSInputBackend
{
public:
    IOSInputBackend(NativeInputBridge& bridge, const IOSInputBackendPlatform& platform);
    ~IOSInputBackend();
    IOSInputBackend(const IOSInputBackend&) = delete;
    IOSInputBackend& operator=(const IOSInputBackend&) = delete;

    bool Initialize();
    void Shutdown();

    void ProcessTouches(const ios::TouchSet& touches);
    void ProcessStylusTouch(const ios::Touch& touch);
    void KeyEvent(int key, bool down);
    void TextInput(const ios::KeyCommand& command);
    // A platform time stamp (seconds of the platform clock) on the bridge's
    // clock.
    double PlatformTimeToEventTime(double timestamp) const;
    static double PlatformTimeToEventTimeOf(double timestamp);

    void InitializeGameControllers();
    void SynchronizeGameControllers();
    void ShutdownGameControllers();
    void InitializeMotionSensors();
    void ShutdownMotionSensors();

    int32_t GetTouchscreenDeviceId() const { return m_TouchscreenDeviceId; }
    int32_t GetPenDeviceId() const { return m_PenDeviceId; }
    int32_t GetKeyboardDeviceId() const { return m_KeyboardDeviceId; }
    // The device of a connected controller, 0 when it has none.
    int32_t GetControllerDeviceId(const ios::GCController* controller) const;
    iphone::NewInput::AccelerometerDevice* GetAccelerometer() const { return m_Accelerometer.get(); }
    iphone::NewInput::GyroscopeDevice* GetGyroscope() const { return m_Gyroscope.get(); }
    iphone::NewInput::MotionDevice* GetMotion() const { return m_Motion.get(); }
    ios::MotionManager* GetMotionManager() const { return m_MotionManager.Get(); }

private:
    enum class ElementKind
    {
        kButton,
        kPad,
        kStick,
    };
    struct ElementMapping
    {
        ElementKind kind;
        int index;
    };
    struct ControllerEntry
    {
        ios::Ref<ios::GCController> controller;
        bool seen = false;
        uint8_t state[kGameControllerStateEventSize] = {};
        std::unordered_map<int, ElementMapping> elements;
        std::function<void(ios::GCController*)> previousPauseHandler;
    };

    bool AllocateTouchId(const ios::Touch* touch, int32_t& id);
    bool ReleaseTouchId(const ios::Touch* touch, int32_t& id);
    void InstallControllerHandlers(int32_t deviceId, ControllerEntry& entry);
    ControllerEntry* FindController(const ios::GCController* controller);
    void ControllerPaused(ios::GCController* controller);
    void ControllerValueChanged(ios::GCController* controller, ios::GamepadElement element);

    NativeInputBridge& m_Bridge;
    IOSInputBackendPlatform m_Platform;
    int32_t m_NextTouchId = 0;
    int32_t m_TouchscreenDeviceId = 0;
    int32_t m_PenDeviceId = 0;
    int32_t m_KeyboardDeviceId = 0;
    // Keyed by the touch object's identity; the entry keeps the object alive
    // so that its address is not reused while it holds an id.
    struct TouchIdEntry
    {
        ios::Ref<ios::Touch> touch;
        int32_t id;
    };
    std::unordered_map<const ios::Touch*, TouchIdEntry> m_TouchIds;
    uint8_t m_PenEvent[kPenStateEventSize] = {};
    uint8_t m_KeyboardEvent[kKeyboardStateEventSize] = {};
    uint8_t m_KeyTable[kKeyTranslationTableSize] = {};

    bool m_ControllersObserved = false;
    std::unordered_map<int32_t, ControllerEntry> m_Controllers;
    ios::Ref<ios::MotionManager> m_MotionManager;
    std::unique_ptr<iphone::NewInput::AccelerometerDevice> m_Accelerometer;
    std::unique_ptr<iphone::NewInput::GyroscopeDevice> m_Gyroscope;
    std::unique_ptr<iphone::NewInput::MotionDevice> m_Motion;
};
