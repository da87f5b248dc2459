/*
 * Brings motion readings from a script or from SDL2's sensors to the managers, by handler or by
 * polling. One sensor state and one subscriber list serve all managers. A pushed sample is queued,
 * then handed to subscribed managers whose updates of that kind are active. A poll empties the
 * shared queue and keeps the newest sample, so another manager's poll no longer finds it; an
 * unscripted accelerometer or gyroscope is read from SDL2 instead. SDL2's sensors open on an
 * availability question, which starting updates asks, so that must come before the first poll.
 */
#include "Host/iOS/MotionManager.h"

#include <algorithm>
#include <vector>

#include <SDL2/SDL.h>

#include "Host/iOS/Clock.h"

namespace ios
{
namespace
{
struct SensorState
{
    // Once on, a scripted flag stays on until Reset.
    bool scriptedAccelerometer = false;
    bool scriptedGyro = false;
    bool scriptedMotion = false;
    std::deque<AccelerometerData> accelerometer;
    std::deque<GyroData> gyro;
    std::deque<DeviceMotion> motion;
    // SDL2's sensors, opened on the first question when nothing is scripted.
    bool sdlTried = false;
    // Kept apart from sdlTried so that Reset quits the subsystem only when its start succeeded.
    bool sdlInitialised = false;
    SDL_Sensor* sdlAccelerometer = nullptr;
    SDL_Sensor* sdlGyro = nullptr;
};

SensorState& State()
{
    static SensorState state;
    return state;
}

// The managers with a handler set, in the order they subscribed.
std::vector<MotionManager*>& Subscribers()
{
    static std::vector<MotionManager*> managers;
    return managers;
}

// Testing for equality is enough because samples are added only here, one at a time: with 120
// queued, the oldest goes and 120 remain.
template <class T> void PushBounded(std::deque<T>& queue, const T& sample)
{
    if (queue.size() == MotionSensors::kSampleQueueCapacity)
        queue.pop_front();
    queue.push_back(sample);
}

// With three samples queued, the third is returned and the other two are dropped. On an empty
// queue the output is untouched, so a manager keeps its previous reading.
template <class T> bool TakeLatest(std::deque<T>& queue, T* latest)
{
    if (queue.empty())
        return false;
    *latest = queue.back();
    queue.clear();
    return true;
}

void OpenSDLSensors()
{
    SensorState& state = State();
    if (state.sdlTried)
        return;
    // Set before the attempt, so a failed start is not repeated at every availability question.
    state.sdlTried = true;
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0)
        return;
    state.sdlInitialised = true;
    // The first sensor of each kind is taken; later ones stay closed.
    for (int i = 0; i < SDL_NumSensors(); ++i)
    {
        const SDL_SensorType type = SDL_SensorGetDeviceType(i);
        if (type == SDL_SENSOR_ACCEL && state.sdlAccelerometer == nullptr)
            state.sdlAccelerometer = SDL_SensorOpen(i);
        else if (type == SDL_SENSOR_GYRO && state.sdlGyro == nullptr)
            state.sdlGyro = SDL_SensorOpen(i);
    }
}

bool ReadSDLSensor(SDL_Sensor* sensor, double scale, MotionVector* vector)
{
    float data[3] = {};
    // SDL_SensorGetData copies what SDL2 last recorded, so the record is refreshed first.
    SDL_SensorUpdate();
    if (sensor == nullptr || SDL_SensorGetData(sensor, data, 3) != 0)
        return false;
    *vector = {data[0] * scale, data[1] * scale, data[2] * scale};
    return true;
}
} // namespace

// Flags are only added: a later call with false does not withdraw a sensor declared earlier.
void MotionSensors::DeclareScripted(bool accelerometer, bool gyroscope, bool deviceMotion)
{
    SensorState& state = State();
    state.scriptedAccelerometer = state.scriptedAccelerometer || accelerometer;
    state.scriptedGyro = state.scriptedGyro || gyroscope;
    state.scriptedMotion = state.scriptedMotion || deviceMotion;
}

// A handler may stop updates or start those of another manager: it runs
// over a copy of the list, skipping managers that left it meanwhile.
template <class Deliver> void DeliverToSubscribers(Deliver deliver)
{
    const std::vector<MotionManager*> managers = Subscribers();
    for (MotionManager* manager : managers)
    {
        // Looked up afresh for each manager, because a handler may have destroyed one and its
        // destructor takes it off the list. The pointer is compared before it is used.
        const std::vector<MotionManager*>& now = Subscribers();
        if (std::find(now.begin(), now.end(), manager) != now.end())
            deliver(*manager);
    }
}

// The sample is queued even when a handler receives it. Polls read that queue only once the sensor
// is declared scripted.
void MotionSensors::PushAccelerometer(const AccelerometerData& sample)
{
    PushBounded(State().accelerometer, sample);
    DeliverToSubscribers([&sample](MotionManager& manager) {
        // Calls a copy of the handler: it may stop its own updates, which clears the member while
        // the call is still running. The active flag is tested because the list also holds
        // managers subscribed for other sensors.
        if (manager.m_AccelerometerActive && manager.m_AccelerometerHandler)
            MotionManager::AccelerometerHandler(manager.m_AccelerometerHandler)(sample);
    });
}

void MotionSensors::PushGyro(const GyroData& sample)
{
    PushBounded(State().gyro, sample);
    DeliverToSubscribers([&sample](MotionManager& manager) {
        if (manager.m_GyroActive && manager.m_GyroHandler)
            MotionManager::GyroHandler(manager.m_GyroHandler)(sample);
    });
}

void MotionSensors::PushDeviceMotion(const DeviceMotion& sample)
{
    PushBounded(State().motion, sample);
    DeliverToSubscribers([&sample](MotionManager& manager) {
        if (manager.m_DeviceMotionActive && manager.m_DeviceMotionHandler)
            MotionManager::DeviceMotionHandler(manager.m_DeviceMotionHandler)(sample);
    });
}

// Closes the sensors before quitting their subsystem. The fresh state also clears sdlTried, so the
// next availability question opens SDL2 again; the subscriber list and the managers' own flags are
// left alone.
void MotionSensors::Reset()
{
    SensorState& state = State();
    if (state.sdlAccelerometer != nullptr)
        SDL_SensorClose(state.sdlAccelerometer);
    if (state.sdlGyro != nullptr)
        SDL_SensorClose(state.sdlGyro);
    if (state.sdlInitialised)
        SDL_QuitSubSystem(SDL_INIT_SENSOR);
    state = SensorState();
}

bool MotionSensors::AccelerometerAvailable()
{
    SensorState& state = State();
    // Answered before SDL2 is touched, so a scripted accelerometer does not start its sensor
    // subsystem here.
    if (state.scriptedAccelerometer)
        return true;
    OpenSDLSensors();
    return state.sdlAccelerometer != nullptr;
}

bool MotionSensors::GyroAvailable()
{
    SensorState& state = State();
    if (state.scriptedGyro)
        return true;
    OpenSDLSensors();
    return state.sdlGyro != nullptr;
}

bool MotionSensors::DeviceMotionAvailable()
{
    return State().scriptedMotion;
}

bool MotionSensors::TakeAccelerometer(AccelerometerData* latest)
{
    SensorState& state = State();
    if (state.scriptedAccelerometer)
        return TakeLatest(state.accelerometer, latest);
    // SDL2 reports metres per second squared; the platform reports g.
    if (!ReadSDLSensor(state.sdlAccelerometer, 1.0 / SDL_STANDARD_GRAVITY, &latest->acceleration))
        return false;
    // Only SDL2 readings are stamped here; a scripted sample brings its own time.
    latest->timestamp = Clock::Main().Now();
    return true;
}

bool MotionSensors::TakeGyro(GyroData* latest)
{
    SensorState& state = State();
    if (state.scriptedGyro)
        return TakeLatest(state.gyro, latest);
    // SDL2 already reports radians per second, hence the factor of 1.
    if (!ReadSDLSensor(state.sdlGyro, 1.0, &latest->rotationRate))
        return false;
    latest->timestamp = Clock::Main().Now();
    return true;
}

bool MotionSensors::TakeDeviceMotion(DeviceMotion* latest)
{
    SensorState& state = State();
    return state.scriptedMotion && TakeLatest(state.motion, latest);
}

size_t MotionSensors::QueuedAccelerometerSamples()
{
    return State().accelerometer.size();
}

// The list holds plain pointers, so a manager must leave it before its memory goes.
MotionManager::~MotionManager()
{
    std::vector<MotionManager*>& managers = Subscribers();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

// A manager is listed once however many handlers it has; a second entry would deliver each sample
// to it twice.
void MotionManager::Subscribe()
{
    std::vector<MotionManager*>& managers = Subscribers();
    if (std::find(managers.begin(), managers.end(), this) == managers.end())
        managers.push_back(this);
}

// Stays subscribed while any of the three handlers is left, as they share one entry.
void MotionManager::UnsubscribeIfIdle()
{
    if (m_AccelerometerHandler || m_GyroHandler || m_DeviceMotionHandler)
        return;
    std::vector<MotionManager*>& managers = Subscribers();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

// The overload without arguments turns updates on only if the sensor is available now. Otherwise
// the handler is kept but pushes skip it, and declaring the sensor later does not activate it:
// updates must be started again.
void MotionManager::StartAccelerometerUpdates(AccelerometerHandler handler)
{
    m_AccelerometerHandler = std::move(handler);
    StartAccelerometerUpdates();
    Subscribe();
}

void MotionManager::StartGyroUpdates(GyroHandler handler)
{
    m_GyroHandler = std::move(handler);
    StartGyroUpdates();
    Subscribe();
}

void MotionManager::StartDeviceMotionUpdates(DeviceMotionHandler handler)
{
    m_DeviceMotionHandler = std::move(handler);
    StartDeviceMotionUpdates();
    Subscribe();
}

void MotionManager::StopAccelerometerUpdates()
{
    m_AccelerometerActive = false;
    // Forgets the old reading, so after a restart the accessor returns null until a new one
    // arrives.
    m_HasAccelerometer = false;
    // Cleared before UnsubscribeIfIdle, which decides by the handlers still set.
    m_AccelerometerHandler = nullptr;
    UnsubscribeIfIdle();
}

void MotionManager::StopGyroUpdates()
{
    m_GyroActive = false;
    m_HasGyro = false;
    m_GyroHandler = nullptr;
    UnsubscribeIfIdle();
}

void MotionManager::StopDeviceMotionUpdates()
{
    m_DeviceMotionActive = false;
    m_HasMotion = false;
    m_DeviceMotionHandler = nullptr;
    UnsubscribeIfIdle();
}

// Each call polls. When nothing new came, the previous reading is returned again. The pointer is
// to the manager's own member, so the next poll may overwrite what it shows.
const AccelerometerData* MotionManager::Accelerometer()
{
    if (!m_AccelerometerActive)
        return nullptr;
    if (MotionSensors::TakeAccelerometer(&m_Accelerometer))
        m_HasAccelerometer = true;
    return m_HasAccelerometer ? &m_Accelerometer : nullptr;
}

const GyroData* MotionManager::Gyro()
{
    if (!m_GyroActive)
        return nullptr;
    if (MotionSensors::TakeGyro(&m_Gyro))
        m_HasGyro = true;
    return m_HasGyro ? &m_Gyro : nullptr;
}

const DeviceMotion* MotionManager::Motion()
{
    if (!m_DeviceMotionActive)
        return nullptr;
    // Needs a scripted sample, since device motion has no SDL2 source.
    if (MotionSensors::TakeDeviceMotion(&m_Motion))
        m_HasMotion = true;
    return m_HasMotion ? &m_Motion : nullptr;
}

} // namespace ios
