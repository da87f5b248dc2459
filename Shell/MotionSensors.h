#pragma once

#include <string>
#include <vector>

#include "Host/iOS/GameController.h"
#include "Host/iOS/MotionManager.h"

// The device's motion sensors and game controllers, handed to the engine once
// per input frame (VeltoPollInput runs the gyroscope and device motion, the
// accelerometer, the touches, then the controllers). Main thread.

// The switch for gyroscope and device-motion updates (the process entry
// turns it off, so only the accelerometer runs).
void SetMotionSensorsEnabled(bool enabled);
// The most accelerometer events the engine queues within one input frame.
int AccelerometerQueueCapacity();
// Creates the motion manager when absent and starts the sensors that exist:
// gyroscope and device motion when the switch is on (interval 0); the
// accelerometer only when this call made the manager, at 1 / F seconds for
// the player's accelerometer frequency F of at least 1 (0 leaves it off).
void StartMotionSensors();
void StopMotionSensors();
bool IsGyroAvailable();
// The accelerometer reading turned to the content orientation, to
// VeltoReportAcceleration (nothing without a reading).
void PushAccelerometer();
void PushAccelerometerInOrientation(int orientation);
// Gyroscope rate, device-motion rate, user acceleration, gravity and attitude
// turned to the content orientation, to the engine (zero vectors and the
// identity attitude for missing sensors).
void PushGyroAndMotion();
void PushGyroAndMotionInOrientation(int orientation);
// Controller values to joystick axes and buttons of the input manager.
void PollGameControllers();
// "[extended|basic,wired|wireless|unknown] joystick N by VENDOR", or
// "unknown" for a missing controller; all of them in list order.
std::string GameControllerName(ios::GCController* controller, int index);
std::vector<std::string> GameControllerNames();
// Installs the functions above in the engine's shell callbacks.
void InstallMotionSensorCallbacks();
// Tests: the manager, the pause flags, the previous gravity attitude and the
// key codes forgotten.
void ResetMotionSensorsForTesting();

// The turns of sensor values by a content orientation (1 to 4; any other value
// leaves them unchanged).
ios::MotionVector OrientSensorVector(int orientation, const ios::MotionVector& v);
ios::MotionQuaternion OrientAttitude(int orientation, const ios::MotionQuaternion& q);
// A controller's attitude and rotation rate from its gravity: the attitude
// that turns -z onto gravity, and the rate of the change since the previous
// one (given, updated) over the time since then; rate 0 for the first sample
// and for an interval of 0.
struct GravityAttitudeTracker
{
    bool hasPrevious = false;
    ios::MotionQuaternion previous;
    double previousTime = 0.0;
};
void AttitudeFromGravity(const ios::MotionVector& gravity, double now, GravityAttitudeTracker* tracker, ios::MotionQuaternion* attitude,
                         ios::MotionVector* rotationRate);
