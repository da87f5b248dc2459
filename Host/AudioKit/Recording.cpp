/*
 * Lists the recording drivers and runs recordings that write mono samples into a sound opened for
 * user data. A driver index is looked up in a freshly built list on each call, so it means
 * something only while that list stays the same. RecordStart puts a Recording into the system's
 * recordings list, and WriteRecorded then fills its sound; synthetic entries are driven from
 * AdvanceSyntheticRecordings as output frames pass. The recordings list and its counters are
 * shared state under the system lock, which the two writing functions leave to their caller.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Host/AudioKit/KitInternal.h"

// The recording drivers. SDL2's capture devices are the real ones; where SDL
// lists none (or the host setting asks for it) one synthetic driver stands
// in, which records a known signal as fast as the output mixes, so that a
// recording runs in step with the kit's clock on every output (on request
// with the memory output, in real time on the others).
namespace audiokit
{
namespace
{
constexpr uint32_t kRecordCaps = kRecordCapsPCM16 | kRecordCapsPCMFloat;
// GetRecordDriverCaps reports this range for every driver, real or synthetic.
constexpr int kMinRecordFrequency = 8000;
constexpr int kMaxRecordFrequency = 192000;
constexpr double kTwoPi = 6.283185307179586;

enum class RecordDriverChoice
{
    kAuto,
    kSDL,
    kSynthetic,
};

// VELTO_RECORD_DRIVER: "sdl" lists SDL's capture devices only, "synthetic"
// the synthetic driver only; anything else (or nothing) SDL's when it lists
// any, else the synthetic driver.
RecordDriverChoice HostRecordDriverChoice()
{
    // Read again on every call, and matched exactly: "SDL" in capitals counts as no choice and
    // gives kAuto.
    const char* setting = std::getenv("VELTO_RECORD_DRIVER");
    if (setting == nullptr)
        return RecordDriverChoice::kAuto;
    if (std::strcmp(setting, "sdl") == 0)
        return RecordDriverChoice::kSDL;
    if (std::strcmp(setting, "synthetic") == 0)
        return RecordDriverChoice::kSynthetic;
    return RecordDriverChoice::kAuto;
}

std::vector<RecordDriverEntry> SDLRecordDrivers()
{
    std::vector<RecordDriverEntry> drivers;
    const int count = CountRecordDrivers();
    for (int i = 0; i < count; ++i)
    {
        // A device whose name cannot be read still gets an entry, so that positions in the list
        // keep matching the index i.
        char name[512] = {};
        // SDL converts to what is asked: 16-bit and float samples at any rate.
        drivers.push_back({RecordDriverName(i, name, sizeof(name)) ? name : "", kRecordCaps, false});
    }
    return drivers;
}

// The driver's entry, or false for an index outside the list.
bool FindRecordDriver(SystemImpl& system, int driver, RecordDriverEntry* entry)
{
    // The list is built anew here, and the entry is left untouched when the index is refused.
    if (driver < 0)
        return false;
    const std::vector<RecordDriverEntry> drivers = ListRecordDrivers(system);
    if (driver >= static_cast<int>(drivers.size()))
        return false;
    *entry = drivers[static_cast<size_t>(driver)];
    return true;
}
} // namespace

// A 440 Hz sine at half of full scale, computed from the frame number alone, so equal frames give
// equal samples. At 44000 Hz, frame 25 gives step 11000, a quarter period and thus the peak 0.5;
// frame 100 gives step 0 and starts the next period.
float SyntheticRecordSample(uint64_t frame, int frequency)
{
    if (frequency <= 0)
        return 0.0f;
    // The phase in whole steps of the period keeps a long recording exact.
    const uint64_t step = frame * 440u % static_cast<uint64_t>(frequency);
    return static_cast<float>(0.5 * std::sin(kTwoPi * static_cast<double>(step) / frequency));
}

// A list set through SetSyntheticRecordDrivers wins over the host setting, even when it is empty.
// The lock covers only that stored list and is released before SDL is asked for its devices.
std::vector<RecordDriverEntry> ListRecordDrivers(SystemImpl& system)
{
    {
        std::lock_guard<std::recursive_mutex> guard(system.lock);
        if (system.recordDriversSet)
        {
            std::vector<RecordDriverEntry> drivers;
            for (const auto& [name, caps] : system.syntheticRecordDrivers)
                drivers.push_back({name, caps, true});
            return drivers;
        }
    }
    const RecordDriverChoice choice = HostRecordDriverChoice();
    std::vector<RecordDriverEntry> drivers;
    if (choice != RecordDriverChoice::kSynthetic)
        drivers = SDLRecordDrivers();
    // Under kSDL an empty list stays empty; only kAuto falls back to the synthetic driver.
    if (choice == RecordDriverChoice::kSynthetic || (choice == RecordDriverChoice::kAuto && drivers.empty()))
        drivers.push_back({kSyntheticRecordDriverName, kRecordCaps, true});
    return drivers;
}

// Appends samples at the recording's position; the caller holds the system lock. One sample is
// stored per frame, which is why RecordStart accepts only mono sounds.
void WriteRecorded(SystemImpl::Recording& recording, const float* samples, size_t count)
{
    SoundImpl* sound = recording.sound;
    if (!recording.active || sound == nullptr || sound->frames == 0 || sound->samples.Data() == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        // Without loop, samples past the end of the sound are dropped.
        if (!recording.loop && recording.written >= sound->frames)
            break;
        // The written count keeps growing and only the index wraps: with 100 frames and 250
        // written, a looping recording stores at frame 50.
        sound->samples.Data()[recording.written % sound->frames * static_cast<size_t>(sound->channels)] = samples[i];
        ++recording.written;
    }
    // A full one-shot recording turns inactive but stays in the list until RecordStop takes it
    // out, so its position can still be asked for.
    if (!recording.loop && recording.written >= sound->frames)
        recording.active = false;
}

void SystemImpl::AdvanceSyntheticRecordings(uint32_t frames)
{
    if (sampleRate <= 0)
        return;
    for (const std::unique_ptr<Recording>& recording : recordings)
    {
        if (!recording->synthetic || !recording->active)
            continue;
        const int frequency = static_cast<int>(recording->sound->defaultFrequency);
        // The due count comes from the running total, not from this block, so rounding never adds
        // up. For a 44100 Hz sound on a 48000 Hz output, 512 frames make 470 samples due (470.4),
        // and after 1024 frames 940 are due in total (940.8).
        recording->outputFrames += frames;
        const uint64_t due = recording->outputFrames * static_cast<uint64_t>(std::max(frequency, 0)) / static_cast<uint64_t>(sampleRate);
        while (recording->active && recording->written < due)
        {
            const float sample = SyntheticRecordSample(recording->written, frequency);
            WriteRecorded(*recording, &sample, 1);
        }
    }
}

// A count of -1 drops the set list and goes back to the host's choice, while 0 sets a list with no
// drivers at all. Every argument is checked before the lock is taken, so a refused call leaves the
// former list in place.
Result System::SetSyntheticRecordDrivers(int count, const char* const* names, const uint32_t* caps)
{
    if (count < -1 || (count > 0 && (names == nullptr || caps == nullptr)))
        return kErrInvalidParam;
    for (int i = 0; i < count; ++i)
        if (names[i] == nullptr)
            return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->recordDriversSet = count >= 0;
    self->syntheticRecordDrivers.clear();
    for (int i = 0; i < count; ++i)
        self->syntheticRecordDrivers.emplace_back(names[i], caps[i]);
    return kOk;
}

Result System::GetRecordNumDrivers(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    *count = static_cast<int>(ListRecordDrivers(*Impl(this)).size());
    return kOk;
}

Result System::GetRecordDriverInfo(int driver, char* name, int nameLength, uint8_t guid[16])
{
    RecordDriverEntry entry;
    if (!FindRecordDriver(*Impl(this), driver, &entry))
        return kErrInvalidParam;
    // snprintf cuts a long name to fit and still ends it with a zero.
    if (name != nullptr && nameLength > 0)
        std::snprintf(name, static_cast<size_t>(nameLength), "%s", entry.name.c_str());
    if (guid != nullptr)
        GuidOfName(entry.name.c_str(), driver, guid);
    return kOk;
}

Result System::GetRecordDriverCaps(int driver, uint32_t* caps, int* minFrequency, int* maxFrequency)
{
    RecordDriverEntry entry;
    if (!FindRecordDriver(*Impl(this), driver, &entry))
        return kErrInvalidParam;
    if (caps != nullptr)
        *caps = entry.caps;
    if (minFrequency != nullptr)
        *minFrequency = kMinRecordFrequency;
    if (maxFrequency != nullptr)
        *maxFrequency = kMaxRecordFrequency;
    return kOk;
}

// Starts one recording on the driver. The lock is taken in two stretches so that a real device is
// opened without it, and the recording joins the list only after the open succeeds.
Result System::RecordStart(int driver, Sound* sound, bool loop)
{
    if (sound == nullptr || driver < 0)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    SoundImpl* target = Impl(sound);
    RecordDriverEntry entry;
    if (!FindRecordDriver(*self, driver, &entry))
        return kErrInvalidParam;
    // The driver's former recording ends here, before the sound is checked, so it is gone even if
    // the new one is then refused.
    RecordStop(driver);
    std::unique_ptr<SystemImpl::Recording> recording;
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        if (!self->initialized)
            return kErrUninitialized;
        // The sound must be ready, held in memory, mono and not empty: the write index is taken
        // modulo its frame count, which therefore cannot be zero.
        if ((target->mode & kModeOpenUser) == 0 || target->streaming || target->channels != 1 || target->frames == 0 ||
            target->openState != kOpenReady)
            return kErrInvalidParam;
        recording.reset(new SystemImpl::Recording{driver, 0, target, loop, true, 0});
        recording->synthetic = entry.synthetic;
        // No device is needed here; samples come with the next call of AdvanceSyntheticRecordings.
        if (entry.synthetic)
        {
            self->recordings.push_back(std::move(recording));
            return kOk;
        }
    }
    if (!OpenRecordDevice(*self, *recording))
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->recordings.push_back(std::move(recording));
    return kOk;
}

// Succeeds also when the driver is not recording, which lets RecordStart call it unconditionally.
Result System::RecordStop(int driver)
{
    SystemImpl* self = Impl(this);
    std::unique_ptr<SystemImpl::Recording> stopped;
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        for (auto it = self->recordings.begin(); it != self->recordings.end(); ++it)
            if ((*it)->driver == driver)
            {
                // Ownership moves out of the list first, so the recording outlives its entry and
                // can be closed after the lock is released.
                stopped = std::move(*it);
                self->recordings.erase(it);
                break;
            }
    }
    // Closed without the lock: the device's thread takes it to write.
    if (stopped != nullptr)
        CloseRecordDevice(*stopped);
    return kOk;
}

Result System::IsRecording(int driver, bool* recording)
{
    if (recording == nullptr)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    *recording = false;
    // A one-shot recording that has filled its sound reads as false here, just as a driver without
    // a recording does.
    for (const std::unique_ptr<SystemImpl::Recording>& running : self->recordings)
        if (running->driver == driver)
            *recording = running->active;
    return kOk;
}

Result System::GetRecordPosition(int driver, uint32_t* position)
{
    if (position == nullptr)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    *position = 0;
    // The position is the next frame to be written, wrapped to the sound: 2500 written into 1000
    // frames gives 500. A one-shot recording that is full gives 0.
    for (const std::unique_ptr<SystemImpl::Recording>& running : self->recordings)
        if (running->driver == driver && running->sound->frames > 0)
            *position = static_cast<uint32_t>(running->written % running->sound->frames);
    return kOk;
}
} // namespace audiokit
