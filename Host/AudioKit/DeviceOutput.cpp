/*
 * Connects the kit to SDL2 audio in both directions. For output, opening registers a callback that
 * SDL runs on its own thread; it mixes blocks under the system's lock and carries leftover samples
 * in deviceFifo from one request to the next. For recording, a second callback hands captured
 * samples to WriteRecorded under that same lock. A successful open keeps one SDL_InitSubSystem
 * reference until the matching close, while the listing functions take and drop theirs within the
 * call.
 */
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "Host/AudioKit/KitInternal.h"

// The device output over SDL2 audio: SDL's audio thread asks for samples and
// the kit mixes blocks for it (SDL_AUDIODRIVER chooses the driver).
namespace audiokit
{
namespace
{
// A request and a mixed block need not be the same size, so the fifo bridges them. With requests
// of 1024 floats and blocks of 1536, the first call mixes one block and leaves 512, the second
// mixes one more and leaves 1024, and the third mixes nothing.
void FillDevice(void* userData, Uint8* stream, int length)
{
    SystemImpl& system = *static_cast<SystemImpl*>(userData);
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    const size_t wanted = static_cast<size_t>(length) / sizeof(float);
    std::vector<float>& fifo = system.deviceFifo;
    while (fifo.size() < wanted)
    {
        system.MixBlock();
        const float* block = system.lastBlock.Data();
        // Without a block the loop could not make progress; the samples already queued are still
        // played and the memset fills the rest with silence.
        if (block == nullptr)
            break;
        fifo.insert(fifo.end(), block, block + system.lastBlock.Size());
    }
    const size_t taken = std::min(wanted, fifo.size());
    std::memcpy(stream, fifo.data(), taken * sizeof(float));
    std::memset(stream + taken * sizeof(float), 0, static_cast<size_t>(length) - taken * sizeof(float));
    fifo.erase(fifo.begin(), fifo.begin() + static_cast<std::ptrdiff_t>(taken));
}
} // namespace

bool OpenDeviceOutput(SystemImpl& system)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec wanted{};
    wanted.freq = system.sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(system.OutputChannels());
    // The cap also keeps the cast within 16 bits: 70000 would otherwise wrap to 4464.
    wanted.samples = static_cast<Uint16>(std::min<uint32_t>(system.bufferLength, 8192));
    wanted.callback = &FillDevice;
    wanted.userdata = &system;
    SDL_AudioSpec obtained{};
    // Driver 0 is SDL's default device, another the device of that number.
    // No changes allowed: SDL converts to what the device takes.
    const char* name = system.driver > 0 ? SDL_GetAudioDeviceName(system.driver, 0) : nullptr;
    // A null name means the default device to SDL, so a numbered driver whose name is not found
    // must fail here rather than open another device. SDL returns 0 for failure too, which lets
    // one check cover both.
    const SDL_AudioDeviceID device = system.driver > 0 && name == nullptr ? 0 : SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
    if (device == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    system.device = device;
    return true;
}

void StartDeviceOutput(SystemImpl& system)
{
    // SDL opens devices paused, so FillDevice is not called until this unpauses the device.
    if (system.device != 0)
        SDL_PauseAudioDevice(system.device, 0);
}

// Do not call this while holding system.lock: closing waits for the audio thread, which may itself
// be waiting for that lock in FillDevice. The early return keeps a repeated close from dropping an
// SDL reference it does not own.
void CloseDeviceOutput(SystemImpl& system)
{
    if (system.device == 0)
        return;
    SDL_CloseAudioDevice(system.device);
    system.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Cleared only after the close, when no callback can still be using the fifo; a later open
    // then starts without old samples.
    system.deviceFifo.clear();
}

bool DeviceDriverName(int index, char* name, int length)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    const char* text = SDL_GetAudioDeviceName(index, 0);
    // Cuts a long name to fit and always terminates it: a length of 8 turns "Speakers" into
    // "Speaker". The result reports whether the index has a name, even when no buffer was given.
    if (text != nullptr && name != nullptr && length > 0)
        SDL_strlcpy(name, text, static_cast<size_t>(length));
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return text != nullptr;
}

int CountDeviceDrivers()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    // SDL gives -1 when it cannot list the devices explicitly; callers get 0 instead.
    const int count = std::max(SDL_GetNumAudioDevices(0), 0);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return count;
}
namespace
{
// Runs on SDL's capture thread. The format is mono float, so 2048 bytes arrive as 512 samples.
void TakeRecorded(void* userData, Uint8* stream, int length)
{
    SystemImpl::Recording& recording = *static_cast<SystemImpl::Recording*>(userData);
    SoundImpl* sound = recording.sound;
    if (sound == nullptr)
        return;
    SystemImpl& system = *sound->system;
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    WriteRecorded(recording, reinterpret_cast<const float*>(stream), static_cast<size_t>(length) / sizeof(float));
}
} // namespace

int CountRecordDrivers()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    const int count = std::max(SDL_GetNumAudioDevices(1), 0);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return count;
}

bool RecordDriverName(int index, char* name, int length)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    const char* text = SDL_GetAudioDeviceName(index, 1);
    if (text != nullptr && name != nullptr && length > 0)
        SDL_strlcpy(name, text, static_cast<size_t>(length));
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return text != nullptr;
}

// SDL keeps the address of recording for its callback, so the object must not move or be destroyed
// before CloseRecordDevice. Its sound must already be set, since the capture rate is read from it.
bool OpenRecordDevice(SystemImpl& system, SystemImpl::Recording& recording)
{
    (void)system;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    const char* name = SDL_GetAudioDeviceName(recording.driver, 1);
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(recording.sound->defaultFrequency);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = &TakeRecorded;
    wanted.userdata = &recording;
    SDL_AudioSpec obtained{};
    // Unlike output, there is no fallback to a default device: an index without a name fails.
    const SDL_AudioDeviceID device = name != nullptr ? SDL_OpenAudioDevice(name, 1, &wanted, &obtained, 0) : 0;
    if (device == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Stored before capture starts, so the first callback already finds the recording with its
    // device set. Capture begins at once, with no separate start call.
    recording.device = device;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

// As with the output, call this without holding the system's lock, because TakeRecorded takes it
// and the close waits for that callback to finish.
void CloseRecordDevice(SystemImpl::Recording& recording)
{
    if (recording.device == 0)
        return;
    SDL_CloseAudioDevice(recording.device);
    recording.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
} // namespace audiokit
