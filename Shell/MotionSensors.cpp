/*
 * Carries motion and game controller readings from the iOS objects to the engine's input
 * functions. InstallMotionSensorCallbacks hands the entry points to the engine, and
 * StartMotionSensors has to create the manager before the push functions have readings to pass on.
 * A push takes the latest reading, turns it to an orientation and reports it, while
 * PollGameControllers walks the controller list and writes buttons and axes under joystick numbers
 * taken from list positions. The manager, pause flags, key codes and gravity trackers share one
 * static state that has no lock, so calls belong on one thread.
 */
#include "Shell/MotionSensors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "Host/iOS/Clock.h"
#include "Host/iOS/OperationQueue.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/VeltoAppController.h"

namespace
{
constexpr int kAnyJoystickButtons = 17;
constexpr int kPausedControllers = 4;

struct SensorShellState
{
    // Read only by StartMotionSensors; the push functions do not look at it.
    bool motionSensorsEnabled = true;
    // When false, both Oriented overloads return the reading unturned.
    bool orientSensors = true;
    // Null until StartMotionSensors runs and again after StopMotionSensors; the push functions
    // test it before reading.
    ios::Ref<ios::MotionManager> manager;
    ios::Ref<ios::OperationQueue> queue;
    // Controllers.
    bool controllersStarted = false;
    // Indexed by position in the controller list, not by controller. The pause handler changes a
    // flag between polls, and the poll that reports it clears it.
    std::array<bool, kPausedControllers> paused = {};
    // Key codes of "joystick button 0" to "joystick button 16", looked up once on the first poll.
    std::array<int, kAnyJoystickButtons> anyJoystickKeys = {};
    // True where at least one controller holds the button in the current poll.
    std::array<bool, kAnyJoystickButtons> anyJoystickPressed = {};
    // The gravity-derived attitude, per controller object.
    std::vector<std::pair<const ios::GCController*, GravityAttitudeTracker>> trackers;
};

SensorShellState& Sensors()
{
    // Built on first use, so it is ready even for a call made during static initialisation.
    static SensorShellState state;
    return state;
}

ios::MotionVector Oriented(int orientation, const ios::MotionVector& v)
{
    return Sensors().orientSensors ? OrientSensorVector(orientation, v) : v;
}

ios::MotionQuaternion Oriented(int orientation, const ios::MotionQuaternion& q)
{
    return Sensors().orientSensors ? OrientAttitude(orientation, q) : q;
}

// The Hamilton product q * r: as a rotation it applies r first, then q, so the arguments cannot be
// swapped.
ios::MotionQuaternion Multiply(const ios::MotionQuaternion& q, const ios::MotionQuaternion& r)
{
    return {q.w * r.x + q.x * r.w + q.y * r.z - q.z * r.y, q.w * r.y - q.x * r.z + q.y * r.w + q.z * r.x,
            q.w * r.z + q.x * r.y - q.y * r.x + q.z * r.w, q.w * r.w - q.x * r.x - q.y * r.y - q.z * r.z};
}

ios::MotionQuaternion Normalised(const ios::MotionQuaternion& q)
{
    const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A quaternion of length 0 has no direction, and dividing by its length would give NaN.
    if (length <= 0.0)
        return {};
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

int JoystickKey(int joystick, int button)
{
    // Joystick 2 and button 14 give "joystick 2 button 14"; the engine's key code is found by that
    // name.
    char name[48];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    return VeltoKeyCodeFromName(name);
}

// One button element: its pressed state as a key of joystick N and as an
// any-joystick flag, its analog value as axis B.
void ReportButton(int joystick, int button, const ios::ControllerButton& element)
{
    VeltoSetButtonState(JoystickKey(joystick, button), element.pressed);
    // Flags are only ever set here, so a later controller with the button up cannot undo an
    // earlier one that holds it. PollGameControllers clears them before each round.
    if (element.pressed && button < kAnyJoystickButtons)
        Sensors().anyJoystickPressed[static_cast<size_t>(button)] = true;
    VeltoSetJoystickAxis(joystick, button, element.value);
}

// Fills three axes in a row: first = 18 writes x, y and z to axes 18, 19 and 20.
void ReportAxes(int joystick, int first, const ios::MotionVector& v)
{
    VeltoSetJoystickAxis(joystick, first, static_cast<float>(v.x));
    VeltoSetJoystickAxis(joystick, first + 1, static_cast<float>(v.y));
    VeltoSetJoystickAxis(joystick, first + 2, static_cast<float>(v.z));
}

// Finds the tracker by the controller's address, or adds an empty one. The reference points into a
// vector, so it holds only until the next controller is added; use it at once and do not store it.
GravityAttitudeTracker& TrackerFor(const ios::GCController* controller)
{
    std::vector<std::pair<const ios::GCController*, GravityAttitudeTracker>>& trackers = Sensors().trackers;
    for (auto& entry : trackers)
        if (entry.first == controller)
            return entry.second;
    trackers.emplace_back(controller, GravityAttitudeTracker());
    return trackers.back().second;
}

void InstallPauseHandler(ios::GCController* controller)
{
    // PollController calls this on every poll; the test keeps the handler from being installed
    // again and leaves an existing one in place.
    if (controller->ControllerPausedHandler())
        return;
    controller->SetControllerPausedHandler(
        [](ios::GCController* paused)
        {
            // The position is looked up when the button is pressed, because the list may have
            // changed since the handler was installed.
            const std::vector<ios::Ref<ios::GCController>> list = ios::GCController::Controllers();
            for (size_t i = 0; i < list.size() && i < kPausedControllers; ++i)
                if (list[i].Get() == paused)
                    Sensors().paused[i] = !Sensors().paused[i];
        });
}

void PollController(ios::GCController* controller, size_t position)
{
    // Joystick numbers start at 1, so the controller at position 0 is joystick 1.
    const int n = static_cast<int>(position) + 1;
    InstallPauseHandler(controller);
    const ios::GamepadState& pad = controller->Gamepad();
    if (controller->HasExtendedGamepad())
    {
        VeltoSetJoystickAxis(n, 0, pad.leftThumbstick.x);
        // The sign of y is flipped, so a stick pushed to y = 1 reports -1; the right stick and the
        // pad below follow the same rule.
        VeltoSetJoystickAxis(n, 1, -pad.leftThumbstick.y);
        VeltoSetJoystickAxis(n, 2, pad.rightThumbstick.x);
        VeltoSetJoystickAxis(n, 3, -pad.rightThumbstick.y);
    }
    else
    {
        // Without sticks, the directional pad takes over axes 0 and 1; axes 2 and 3 are not
        // written.
        VeltoSetJoystickAxis(n, 0, pad.dpad.x);
        VeltoSetJoystickAxis(n, 1, -pad.dpad.y);
    }
    ReportButton(n, 4, pad.dpad.up);
    ReportButton(n, 5, pad.dpad.right);
    ReportButton(n, 6, pad.dpad.down);
    ReportButton(n, 7, pad.dpad.left);
    if (controller->HasExtendedGamepad())
    {
        ReportButton(n, 8, pad.leftShoulder);
        ReportButton(n, 9, pad.rightShoulder);
        ReportButton(n, 10, pad.leftTrigger);
        ReportButton(n, 11, pad.rightTrigger);
        ReportButton(n, 12, pad.buttonY);
        ReportButton(n, 13, pad.buttonB);
    }
    // A micro gamepad has only A and X of the face buttons.
    ReportButton(n, 14, pad.buttonA);
    ReportButton(n, 15, pad.buttonX);

    // A controller without motion data skips this block, and the motion axes are not written for
    // it in this poll.
    if (const ios::ControllerMotion* motion = controller->Motion())
    {
        // Copies, so that values derived from gravity can replace them without touching the
        // controller's own data.
        ios::MotionQuaternion attitude = motion->attitude;
        ios::MotionVector rate = motion->rotationRate;
        // The tracker keeps the last attitude of this controller, so two controllers never mix
        // their rates.
        if (!motion->reportsAttitudeAndRotationRate)
            AttitudeFromGravity(motion->gravity, ios::Clock::Main().Now(), &TrackerFor(controller), &attitude, &rate);
        ReportAxes(n, 15, motion->gravity);
        ReportAxes(n, 18, motion->userAcceleration);
        ReportAxes(n, 21, rate);
        VeltoSetJoystickAxis(n, 24, static_cast<float>(attitude.x));
        VeltoSetJoystickAxis(n, 25, static_cast<float>(attitude.y));
        VeltoSetJoystickAxis(n, 26, static_cast<float>(attitude.z));
        VeltoSetJoystickAxis(n, 27, static_cast<float>(attitude.w));
    }

    bool paused = false;
    if (position < kPausedControllers)
    {
        // Reading the flag also clears it: a pause shows as button 0 held for one poll and
        // released by the next. Positions from 4 up have no flag and report button 0 as released.
        paused = Sensors().paused[position];
        Sensors().paused[position] = false;
    }
    VeltoSetButtonState(JoystickKey(n, 0), paused);
}
} // namespace

// Takes effect at the next StartMotionSensors; updates already running go on.
void SetMotionSensorsEnabled(bool enabled)
{
    Sensors().motionSensorsEnabled = enabled;
}

int AccelerometerQueueCapacity()
{
    return static_cast<int>(kVeltoMaxQueuedAccelerations);
}

void StartMotionSensors()
{
    SensorShellState& state = Sensors();
    // Separates the call that makes the manager from repeated calls, which start the gyroscope and
    // device motion again but leave the accelerometer alone.
    bool created = false;
    if (!state.manager)
    {
        state.queue = ios::MakeRef<ios::OperationQueue>("MotionQueue");
        state.manager = ios::MakeRef<ios::MotionManager>();
        created = true;
    }
    ios::MotionManager& manager = *state.manager;
    if (state.motionSensorsEnabled && manager.IsGyroAvailable())
    {
        manager.StartGyroUpdates();
        manager.SetGyroUpdateInterval(0.0);
    }
    if (state.motionSensorsEnabled && manager.IsDeviceMotionAvailable())
    {
        manager.StartDeviceMotionUpdates();
        manager.SetDeviceMotionUpdateInterval(0.0);
    }
    if (created && manager.IsAccelerometerAvailable())
    {
        const int frequency = VeltoAccelerometerFrequency();
        // Also keeps the division below away from 0. A frequency of 60 gives an interval of 1/60,
        // about 0.0167 seconds.
        if (frequency >= 1)
        {
            manager.SetAccelerometerUpdateInterval(1.0 / frequency);
            manager.StartAccelerometerUpdates();
        }
    }
}

void StopMotionSensors()
{
    SensorShellState& state = Sensors();
    // Updates are stopped while the manager is still held; stopping twice, or before any start,
    // does nothing.
    if (state.manager)
    {
        state.manager->StopGyroUpdates();
        state.manager->StopDeviceMotionUpdates();
        state.manager->StopAccelerometerUpdates();
    }
    // With no manager left, the next StartMotionSensors makes a new one and so starts the
    // accelerometer again.
    state.manager = nullptr;
    state.queue = nullptr;
}

// False before StartMotionSensors and after StopMotionSensors, whatever the device has.
bool IsGyroAvailable()
{
    return Sensors().manager && Sensors().manager->IsGyroAvailable();
}

void PushAccelerometer()
{
    PushAccelerometerInOrientation(VeltoCurrentOrientation());
}

void PushAccelerometerInOrientation(int orientation)
{
    ios::MotionManager* manager = Sensors().manager.Get();
    const ios::AccelerometerData* data = manager != nullptr ? manager->Accelerometer() : nullptr;
    // No event is sent at all, unlike PushGyroAndMotionInOrientation, which reports default values
    // when a sensor is missing.
    if (data == nullptr)
        return;
    const ios::MotionVector v = Oriented(orientation, data->acceleration);
    VeltoReportAcceleration(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z), data->timestamp);
}

void PushGyroAndMotion()
{
    PushGyroAndMotionInOrientation(VeltoCurrentOrientation());
}

void PushGyroAndMotionInOrientation(int orientation)
{
    ios::MotionManager* manager = Sensors().manager.Get();
    // Keeps its default when there is no manager or no gyroscope reading, and is still reported
    // below.
    ios::MotionVector gyroRate;
    if (const ios::GyroData* gyro = manager != nullptr ? manager->Gyro() : nullptr)
        gyroRate = gyro->rotationRate;
    // A copy of the whole sample, so the rate, accelerations and attitude below belong to the same
    // moment.
    ios::DeviceMotion motion;
    if (const ios::DeviceMotion* current = manager != nullptr ? manager->Motion() : nullptr)
        motion = *current;
    gyroRate = Oriented(orientation, gyroRate);
    const ios::MotionVector rate = Oriented(orientation, motion.rotationRate);
    const ios::MotionVector user = Oriented(orientation, motion.userAcceleration);
    const ios::MotionVector gravity = Oriented(orientation, motion.gravity);
    const ios::MotionQuaternion attitude = Oriented(orientation, motion.attitude);
    VeltoReportGyroRate(static_cast<float>(gyroRate.x), static_cast<float>(gyroRate.y), static_cast<float>(gyroRate.z));
    VeltoReportUnbiasedRotationRate(static_cast<float>(rate.x), static_cast<float>(rate.y), static_cast<float>(rate.z));
    VeltoReportUserAcceleration(static_cast<float>(user.x), static_cast<float>(user.y), static_cast<float>(user.z));
    VeltoReportGravity(static_cast<float>(gravity.x), static_cast<float>(gravity.y), static_cast<float>(gravity.z));
    VeltoReportAttitude(static_cast<float>(attitude.x), static_cast<float>(attitude.y), static_cast<float>(attitude.z),
                        static_cast<float>(attitude.w));
}

void PollGameControllers()
{
    SensorShellState& state = Sensors();
    if (!state.controllersStarted)
    {
        // The names never change, so the lookups are done once; ResetMotionSensorsForTesting makes
        // the next poll repeat them.
        state.controllersStarted = true;
        for (int b = 0; b < kAnyJoystickButtons; ++b)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "joystick button %d", b);
            state.anyJoystickKeys[static_cast<size_t>(b)] = VeltoKeyCodeFromName(name);
        }
    }
    // Must come before the controllers are polled, since ReportButton never clears a flag. With no
    // controller connected, all any-joystick buttons are then reported as released.
    state.anyJoystickPressed.fill(false);
    const std::vector<ios::Ref<ios::GCController>> controllers = ios::GCController::Controllers();
    for (size_t i = 0; i < controllers.size(); ++i)
        PollController(controllers[i].Get(), i);
    // docs/decisions/shell.md#the-any-joystick-buttons-are-reported
    VeltoSetButtonStates(state.anyJoystickKeys.data(), state.anyJoystickPressed.data(), kAnyJoystickButtons);
}

std::string GameControllerName(ios::GCController* controller, int index)
{
    if (controller == nullptr)
        return "unknown";
    const std::string& vendor = controller->VendorName();
    // The vendor test comes first, so a name containing "Forwarded" gives "unknown" even for an
    // attached controller.
    const char* connection = vendor.find("Forwarded") != std::string::npos ? "unknown"
                             : controller->IsAttachedToDevice()            ? "wired"
                                                                           : "wireless";
    char text[512];
    // A name too long for the buffer is cut off, still terminated. Index 0 with an extended,
    // unattached controller gives "[extended,wireless] joystick 1 by " and the vendor.
    std::snprintf(text, sizeof(text), "[%s,%s] joystick %d by %s", controller->HasExtendedGamepad() ? "extended" : "basic", connection,
                  index + 1, vendor.c_str());
    return text;
}

std::vector<std::string> GameControllerNames()
{
    std::vector<std::string> names;
    const std::vector<ios::Ref<ios::GCController>> controllers = ios::GCController::Controllers();
    for (size_t i = 0; i < controllers.size(); ++i)
        names.push_back(GameControllerName(controllers[i].Get(), static_cast<int>(i)));
    return names;
}

void InstallMotionSensorCallbacks()
{
    ShellServices& callbacks = GetShellServices();
    callbacks.gameControllerNames = &GameControllerNames;
    callbacks.startMotionSensors = &StartMotionSensors;
    callbacks.pushGyroAndMotion = &PushGyroAndMotion;
    callbacks.pushAccelerometer = &PushAccelerometer;
    callbacks.pollGameControllers = &PollGameControllers;
}

void ResetMotionSensorsForTesting()
{
    // Stops the sensors while their manager still exists; the assignment then clears everything
    // else, the settings included.
    StopMotionSensors();
    Sensors() = SensorShellState();
}

// Turns about z only, so z passes through. For (1, 0, 0), orientation 2 gives (-1, 0, 0), 3 gives
// (0, 1, 0) and 4 gives (0, -1, 0).
ios::MotionVector OrientSensorVector(int orientation, const ios::MotionVector& v)
{
    switch (orientation)
    {
    case 1:
        return v;
    case 2:
        return {-v.x, -v.y, v.z};
    case 3:
        return {-v.y, v.x, v.z};
    case 4:
        return {v.y, -v.x, v.z};
    default:
        return v;
    }
}

// Multiplies on the right by the opposite of the turn OrientSensorVector makes, so the turned
// attitude applied to a turned vector gives the same result as the original pair.
ios::MotionQuaternion OrientAttitude(int orientation, const ios::MotionQuaternion& q)
{
    constexpr double kHalfRoot2 = 0.70710677;
    switch (orientation)
    {
    case 2:
        return Multiply(q, {0.0, 0.0, 1.0, 0.0});
    case 3:
        // A turn of -90 degrees about z. Both signs could be flipped without changing the
        // rotation, as q and -q mean the same one.
        return Multiply(q, {0.0, 0.0, kHalfRoot2, -kHalfRoot2});
    case 4:
        return Multiply(q, {0.0, 0.0, -kHalfRoot2, -kHalfRoot2});
    default:
        return q;
    }
}

void AttitudeFromGravity(const ios::MotionVector& gravity, double now, GravityAttitudeTracker* tracker, ios::MotionQuaternion* attitude,
                         ios::MotionVector* rotationRate)
{
    const double length = std::sqrt(gravity.x * gravity.x + gravity.y * gravity.y + gravity.z * gravity.z);
    ios::MotionQuaternion current;
    // Gravity too short to have a direction is not divided by its length; the attitude then stays
    // at its default.
    if (length >= 1.1920929e-7)
    {
        const ios::MotionVector g = {gravity.x / length, gravity.y / length, gravity.z / length};
        // The cosine of the angle between gravity and -z: 1 when they coincide, where the default
        // attitude is kept.
        const double d = -g.z;
        if (d < -0.999999)
            current = {0.0, 0.0, 1.0, 0.0};
        else if (d < 0.999999)
        {
            // Half-angle form, which needs no trigonometry: s / 2 is the cosine of half the angle.
            // Gravity (0, -1, 0) gives d = 0, s = 1.414 and (0.707, 0, 0, 0.707), a quarter turn
            // about x. The z part is 0 because gravity says nothing about heading.
            const double s = std::sqrt(2.0 * (1.0 + d));
            current = Normalised({-g.y / s, g.x / s, 0.0, s / 2.0});
        }
    }
    // The rate of the change from the previous attitude over the interval;
    // none for the first sample or an interval of 0 (the division would make
    // it infinite).
    ios::MotionVector rate;
    const double interval = tracker->previousTime - now;
    if (tracker->hasPrevious && interval != 0.0)
    {
        const ios::MotionQuaternion& p = tracker->previous;
        // The conjugate of a unit quaternion is its inverse, so D is the turn that leads from the
        // previous attitude to the current one.
        const ios::MotionQuaternion D = Multiply({-p.x, -p.y, -p.z, p.w}, current);
        const double a1 = std::atan2(2.0 * (D.w * D.y + D.x * D.z), 1.0 - 2.0 * (D.x * D.x + D.y * D.y));
        // Rounding can push the value just past 1 or -1, where asin would return NaN.
        const double a2 = std::asin(std::clamp(2.0 * (D.w * D.x - D.y * D.z), -1.0, 1.0));
        const double a3 = std::atan2(2.0 * (D.w * D.z + D.x * D.y), 1.0 - 2.0 * (D.x * D.x + D.z * D.z));
        rate = {a1 / interval, a2 / interval, a3 / interval};
    }
    // Stored on every call, even when no rate was computed, so the next call measures from this
    // sample.
    tracker->hasPrevious = true;
    tracker->previous = current;
    tracker->previousTime = now;
    *attitude = current;
    *rotationRate = rate;
}
