#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include "Host/iOS/Object.h"

namespace ios
{

struct MotionVector
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct MotionQuaternion
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

// One accelerometer reading in g (gravity included), one gyroscope reading in
// radians per second, one device-motion reading (fused: attitude, rotation
// rate, user acceleration and gravity); times in seconds of the main clock.
struct AccelerometerData
{
    MotionVector acceleration;
    double timestamp = 0.0;
};
struct GyroData
{
    MotionVector rotationRate;
    double timestamp = 0.0;
};
struct DeviceMotion
{
    MotionQuaternion attitude;
    MotionVector rotationRate;
    MotionVector userAcceleration;
    MotionVector gravity;
    double timestamp = 0.0;
};

// The device's motion sensors. A sensor exists when a script declares it
// (the feed's sensor lines, or tests) or, without a script, when SDL2 lists a
// sensor of that kind (accelerometer and gyroscope only; SDL2 fuses no device
// motion). Scripted samples wait in a queue of at most kSampleQueueCapacity
// per sensor (the oldest is dropped) until a manager takes them. Main thread.
class MotionSensors
{
public:
    static constexpr size_t kSampleQueueCapacity = 120;

    // Declares which sensors the script feeds (each from now on available and
    // no longer read from SDL2).
    static void DeclareScripted(bool accelerometer, bool gyroscope, bool deviceMotion);
    static void PushAccelerometer(const AccelerometerData& sample);
    static void PushGyro(const GyroData& sample);
    static void PushDeviceMotion(const DeviceMotion& sample);
    // Tests: no sensor, nothing queued, SDL2's sensors closed.
    static void Reset();

    static bool AccelerometerAvailable();
    static bool GyroAvailable();
    static bool DeviceMotionAvailable();
    // The latest reading of a sensor since the last call, taking every queued
    // one (scripted) or reading SDL2's sensor; false when nothing new came.
    static bool TakeAccelerometer(AccelerometerData* latest);
    static bool TakeGyro(GyroData* latest);
    static bool TakeDeviceMotion(DeviceMotion* latest);
    static size_t QueuedAccelerometerSamples();
};

// The shell's handle on the sensors: availability, update intervals, updates
// started and stopped, and the latest data while updates run (polled). Data
// appears with the first reading after updates start and stays until they
// stop.
//
// Updates may instead be started with a handler: every scripted sample pushed
// while they run is handed to it at once, on the pushing thread (the feed's,
// the main thread, as the main operation queue would deliver it). SDL2's
// sensors are only polled.
class MotionManager : public Object
{
public:
    using AccelerometerHandler = std::function<void(const AccelerometerData&)>;
    using GyroHandler = std::function<void(const GyroData&)>;
    using DeviceMotionHandler = std::function<void(const DeviceMotion&)>;

    MotionManager() = default;
    ~MotionManager() override;
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    void StartAccelerometerUpdates(AccelerometerHandler handler);
    void StartGyroUpdates(GyroHandler handler);
    void StartDeviceMotionUpdates(DeviceMotionHandler handler);
    // Whichever way updates started.
    bool IsAccelerometerHandlerSet() const { return static_cast<bool>(m_AccelerometerHandler); }

    bool IsAccelerometerAvailable() const { return MotionSensors::AccelerometerAvailable(); }
    bool IsGyroAvailable() const { return MotionSensors::GyroAvailable(); }
    bool IsDeviceMotionAvailable() const { return MotionSensors::DeviceMotionAvailable(); }

    void SetAccelerometerUpdateInterval(double seconds) { m_AccelerometerInterval = seconds; }
    double AccelerometerUpdateInterval() const { return m_AccelerometerInterval; }
    void SetGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    double GyroUpdateInterval() const { return m_GyroInterval; }
    void SetDeviceMotionUpdateInterval(double seconds) { m_DeviceMotionInterval = seconds; }
    double DeviceMotionUpdateInterval() const { return m_DeviceMotionInterval; }

    void StartAccelerometerUpdates() { m_AccelerometerActive = IsAccelerometerAvailable(); }
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const { return m_AccelerometerActive; }
    void StartGyroUpdates() { m_GyroActive = IsGyroAvailable(); }
    void StopGyroUpdates();
    bool IsGyroActive() const { return m_GyroActive; }
    void StartDeviceMotionUpdates() { m_DeviceMotionActive = IsDeviceMotionAvailable(); }
    void StopDeviceMotionUpdates();
    bool IsDeviceMotionActive() const { return m_DeviceMotionActive; }

    // Null while updates are off or before the first reading.
    const AccelerometerData* Accelerometer();
    const GyroData* Gyro();
    const DeviceMotion* Motion();

private:
    friend class MotionSensors;
    void Subscribe();
    void UnsubscribeIfIdle();

    AccelerometerHandler m_AccelerometerHandler;
    GyroHandler m_GyroHandler;
    DeviceMotionHandler m_DeviceMotionHandler;
    double m_AccelerometerInterval = 0.01;
    double m_GyroInterval = 0.01;
    double m_DeviceMotionInterval = 0.01;
    bool m_AccelerometerActive = false;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
    bool m_HasAccelerometer = false;
    bool m_HasGyro = false;
    bool m_HasMotion = false;
    AccelerometerData m_Accelerometer;
    GyroData m_Gyro;
    DeviceMotion m_Motion;
};

} // namespace ios
