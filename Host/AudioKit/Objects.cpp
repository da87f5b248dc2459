#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Host/AudioKit/KitInternal.h"

namespace audiokit
{
namespace
{
using Guard = std::lock_guard<std::recursive_mutex>;

// How long a file read through hooks waits for bytes that are not there yet.
constexpr std::chrono::seconds kNotReadyWait{5};

bool Finite(float value)
{
    return std::isfinite(value);
}

// A file read whole through the creation record's hooks, the system's, or
// the standard library's: from offset, length bytes (0: to the end).
Result ReadFile(SystemImpl& system, const char* name, const CreateSoundInfo* info, std::vector<uint8_t>& bytes)
{
    FileOpenHook open = system.fileOpen;
    FileCloseHook close = system.fileClose;
    FileReadHook read = system.fileRead;
    FileSeekHook seek = system.fileSeek;
    void* userData = system.fileUserData;
    if (info != nullptr && info->fileOpen != nullptr && info->fileClose != nullptr && info->fileRead != nullptr &&
        info->fileSeek != nullptr)
    {
        open = info->fileOpen;
        close = info->fileClose;
        read = info->fileRead;
        seek = info->fileSeek;
        userData = info->fileUserData;
    }
    const uint32_t offset = info != nullptr ? info->fileOffset : 0;
    const uint32_t wanted = info != nullptr ? info->length : 0;
    if (open != nullptr)
    {
        uint32_t size = 0;
        void* handle = nullptr;
        Result result = open(name, &size, &handle, userData);
        if (result != kOk)
            return result;
        // A range reaching past the file is refused, not cut short.
        if (offset > size || wanted > size - offset)
        {
            close(handle, userData);
            return kErrFileEOF;
        }
        const uint32_t count = wanted != 0 ? wanted : size - offset;
        result = seek(handle, offset, userData);
        if (result == kOk)
        {
            bytes.resize(count);
            uint32_t got = 0;
            // A hook answering "not ready" (a file still arriving) is asked
            // again each millisecond, for as long as it keeps giving bytes
            // within the wait; past it the open answers not ready.
            auto lastBytes = std::chrono::steady_clock::now();
            while (result == kOk && got < count)
            {
                uint32_t read_now = 0;
                result = read(handle, bytes.data() + got, count - got, &read_now, userData);
                got += read_now;
                if (read_now > 0)
                    lastBytes = std::chrono::steady_clock::now();
                if (result == kErrNotReady && std::chrono::steady_clock::now() - lastBytes < kNotReadyWait)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    result = kOk;
                    continue;
                }
                if (read_now == 0 && result == kOk)
                    result = kErrFileEOF;
            }
            if (result == kErrFileEOF && got == count)
                result = kOk;
        }
        close(handle, userData);
        return result;
    }
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return kErrFileNotFound;
    Result result = kOk;
    if (std::fseek(file, 0, SEEK_END) != 0)
        result = kErrFileBad;
    const long end = result == kOk ? std::ftell(file) : -1;
    if (end < 0 || static_cast<unsigned long>(end) < offset || static_cast<unsigned long>(end) - offset < wanted ||
        std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        result = end < 0 ? kErrFileBad : kErrFileEOF;
    if (result == kOk)
    {
        const size_t available = static_cast<size_t>(end) - offset;
        const size_t count = wanted != 0 ? wanted : available;
        bytes.resize(count);
        if (count > 0 && std::fread(bytes.data(), 1, count, file) != count)
            result = kErrFileBad;
    }
    std::fclose(file);
    return result;
}

void RemoveFrom(std::vector<ChannelImpl*>& list, ChannelImpl* channel)
{
    list.erase(std::remove(list.begin(), list.end(), channel), list.end());
}

// A channel's sound-relative position in PCM frames from a time unit.
bool ToFrames(const ChannelImpl& channel, uint32_t position, uint32_t unit, double& frames)
{
    const SoundImpl* sound = channel.sound;
    if (sound == nullptr)
        return false;
    switch (unit)
    {
    case kTimePCM:
        frames = position;
        return true;
    case kTimeMS:
        frames = static_cast<double>(position) * sound->defaultFrequency / 1000.0;
        return true;
    case kTimePCMBytes:
    {
        const int frameBytes = BytesPerSample(sound->format) * sound->channels;
        if (frameBytes <= 0)
            return false;
        frames = static_cast<double>(position / static_cast<uint32_t>(frameBytes));
        return true;
    }
    default:
        return false;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Sounds

Result SystemImpl::OpenSound(SoundImpl& sound, const char* nameOrData, uint32_t mode, const CreateSoundInfo* info)
{
    // The sound's mode was stored when it was made (readers may ask for it
    // while the opener runs).
    if ((mode & kModeOpenUser) != 0)
    {
        if (info == nullptr || info->numChannels < 1 || info->numChannels > maxInputChannels || info->defaultFrequency <= 0 ||
            BytesPerSample(info->format) == 0)
            return kErrInvalidParam;
        const uint32_t frameBytes = static_cast<uint32_t>(BytesPerSample(info->format) * info->numChannels);
        const uint32_t length = info->length - info->length % frameBytes;
        if ((mode & kModeCreateStream) != 0 && info->pcmReadCallback != nullptr)
        {
            // Read while it plays, by the stream thread.
            if (length == 0)
                return kErrInvalidParam;
            sound.streaming = true;
            sound.frameBytes = frameBytes;
            sound.channels = info->numChannels;
            sound.format = info->format;
            sound.bits = BytesPerSample(info->format) * 8;
            sound.frames = length / frameBytes;
            const uint32_t chunk = info->decodeBufferSize != 0 ? info->decodeBufferSize : 16384;
            sound.chunkFrames = std::max<uint32_t>(chunk / frameBytes, 64);
            sound.ringCapacity = std::max<uint32_t>(4 * bufferLength, 2 * sound.chunkFrames);
            if (!sound.ring.Resize(static_cast<size_t>(sound.ringCapacity) * static_cast<size_t>(sound.channels)))
                return kErrMemory;
            sound.type = kSoundUser;
            sound.defaultFrequency = static_cast<float>(info->defaultFrequency);
            sound.loopStart = 0;
            sound.loopEnd = sound.frames - 1;
            return kOk;
        }
        std::vector<uint8_t> bytes(length, 0);
        if (info->pcmReadCallback != nullptr)
        {
            if (info->pcmSetPositionCallback != nullptr)
                info->pcmSetPositionCallback(&sound, 0, 0, kTimePCM);
            const uint32_t chunk = info->decodeBufferSize != 0 ? info->decodeBufferSize : 16384;
            for (uint32_t done = 0; done < length;)
            {
                const uint32_t count = std::min(chunk - chunk % frameBytes != 0 ? chunk - chunk % frameBytes : frameBytes, length - done);
                const Result result = info->pcmReadCallback(&sound, bytes.data() + done, count);
                if (result != kOk && result != kErrFileEOF)
                    return result;
                done += count;
                if (result == kErrFileEOF)
                    break;
            }
        }
        const Result result = ConvertRawSamples(sound, bytes.data(), bytes.size(), info->format, info->numChannels);
        if (result != kOk)
            return result;
        sound.type = kSoundUser;
        sound.defaultFrequency = static_cast<float>(info->defaultFrequency);
    }
    else
    {
        std::vector<uint8_t> fileBytes;
        const uint8_t* data = nullptr;
        size_t size = 0;
        if ((mode & kModeOpenMemory) != 0)
        {
            if (nameOrData == nullptr || info == nullptr || info->length == 0)
                return kErrInvalidParam;
            data = reinterpret_cast<const uint8_t*>(nameOrData);
            size = info->length;
        }
        else
        {
            if (nameOrData == nullptr || nameOrData[0] == '\0')
                return kErrInvalidParam;
            const Result result = ReadFile(*this, nameOrData, info, fileBytes);
            if (result != kOk)
                return result;
            data = fileBytes.data();
            size = fileBytes.size();
        }
        if ((mode & kModeOpenRaw) != 0)
        {
            if (info == nullptr || info->numChannels < 1 || info->numChannels > maxInputChannels || info->defaultFrequency <= 0 ||
                BytesPerSample(info->format) == 0)
                return kErrInvalidParam;
            const Result result = ConvertRawSamples(sound, data, size, info->format, info->numChannels);
            if (result != kOk)
                return result;
            sound.type = kSoundRaw;
            sound.defaultFrequency = static_cast<float>(info->defaultFrequency);
        }
        else if ((mode & kModeCreateStream) != 0)
        {
            // Kept encoded and decoded by the stream thread while it plays.
            if (!sound.encoded.Assign(data, size))
                return kErrMemory;
            const Result result = OpenEncodedStream(sound, info != nullptr ? info->suggestedSoundType : kSoundUnknown);
            if (result != kOk)
                return result;
            if (sound.decoder != nullptr)
            {
                if (sound.channels > maxInputChannels)
                    return kErrFormat;
                sound.streaming = true;
                sound.chunkFrames = 4096;
                sound.ringCapacity = std::max<uint32_t>(4 * bufferLength, 2 * sound.chunkFrames);
                if (!sound.ring.Resize(static_cast<size_t>(sound.ringCapacity) * static_cast<size_t>(sound.channels)))
                    return kErrMemory;
            }
        }
        else
        {
            const Result result = DecodeSoundData(sound, data, size, info != nullptr ? info->suggestedSoundType : kSoundUnknown);
            if (result != kOk)
                return result;
        }
    }
    if (sound.channels > maxInputChannels)
        return kErrFormat;
    sound.loopStart = 0;
    sound.loopEnd = sound.frames > 0 ? sound.frames - 1 : 0;
    return kOk;
}

Result System::CreateSound(const char* nameOrData, uint32_t mode, CreateSoundInfo* info, Sound** sound)
{
    if (sound == nullptr)
        return kErrInvalidParam;
    *sound = nullptr;
    if (info != nullptr && info->size != static_cast<int>(sizeof(CreateSoundInfo)))
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    {
        Guard guard(self->lock);
        if (!self->initialized)
            return kErrUninitialized;
    }
    SoundImpl* created = new SoundImpl();
    if (created == nullptr)
        return kErrMemory;
    created->system = self;
    created->mode = mode;
    if (info != nullptr)
    {
        created->info = *info;
        created->hasInfo = true;
        created->userData = info->userData;
    }
    if ((mode & kModeNonBlocking) != 0)
    {
        // The open runs on the opener thread over a copy of what it reads.
        if ((mode & kModeOpenMemory) != 0)
        {
            if (nameOrData == nullptr || info == nullptr || info->length == 0)
            {
                delete created;
                return kErrInvalidParam;
            }
            created->pendingData.assign(reinterpret_cast<const uint8_t*>(nameOrData),
                                        reinterpret_cast<const uint8_t*>(nameOrData) + info->length);
        }
        else if ((mode & kModeOpenUser) == 0)
        {
            if (nameOrData == nullptr)
            {
                delete created;
                return kErrInvalidParam;
            }
            created->pendingName = nameOrData;
        }
        created->openState = kOpenLoading;
        {
            Guard guard(self->lock);
            self->sounds.push_back(created);
        }
        {
            std::lock_guard<std::mutex> guard(self->openerLock);
            self->openQueue.push_back(created);
        }
        self->openerWake.notify_all();
        *sound = created;
        return kOk;
    }
    const Result result = self->OpenSound(*created, nameOrData, mode, info);
    if (result != kOk)
    {
        delete created;
        return result;
    }
    Guard guard(self->lock);
    self->sounds.push_back(created);
    *sound = created;
    return kOk;
}

Result System::CreateStream(const char* nameOrData, uint32_t mode, CreateSoundInfo* info, Sound** sound)
{
    return CreateSound(nameOrData, mode | kModeCreateStream, info, sound);
}

void SystemImpl::DetachSound(SoundImpl* sound)
{
    for (ChannelImpl* channel : std::vector<ChannelImpl*>(playing))
    {
        if (channel->sound != sound)
            continue;
        channel->live = false;
        channel->endPending = true;
        channel->sound = nullptr;
        RemoveFrom(playing, channel);
    }
    for (const std::unique_ptr<ChannelImpl>& channel : channelPool)
        if (channel->sound == sound)
            channel->sound = nullptr;
}

Result Sound::Release()
{
    SoundImpl* self = Impl(this);
    SystemImpl* system = self->system;
    if (self->parent != nullptr)
        return kErrUnsupported;
    // A recording into the sound ends with it.
    for (;;)
    {
        int driver = -1;
        {
            Guard guard(system->lock);
            for (const std::unique_ptr<SystemImpl::Recording>& recording : system->recordings)
                if (recording->sound == self)
                    driver = recording->driver;
        }
        if (driver < 0)
            break;
        system->RecordStop(driver);
    }
    {
        // A sound being opened is released once its open has finished.
        std::unique_lock<std::mutex> guard(system->openerLock);
        system->openerWake.wait(guard, [&]
                                { return std::find(system->openQueue.begin(), system->openQueue.end(), self) == system->openQueue.end(); });
    }
    std::unique_lock<std::recursive_mutex> guard(system->lock);
    // Not while the stream thread is inside one of its callbacks.
    system->streamIdle.wait(guard, [&] { return !self->streamBusy; });
    for (SoundImpl* sub : self->subSounds)
    {
        system->DetachSound(sub);
        delete sub;
    }
    self->subSounds.clear();
    system->DetachSound(self);
    system->sounds.erase(std::remove(system->sounds.begin(), system->sounds.end(), self), system->sounds.end());
    delete self;
    return kOk;
}

namespace
{
// kOk when the sound's facts can be read: opened, not failed.
Result Readable(const SoundImpl& sound)
{
    if (sound.openState == kOpenLoading)
        return kErrNotReady;
    if (sound.openState == kOpenError)
        return sound.openResult != kOk ? sound.openResult : kErrFormat;
    return kOk;
}
} // namespace

Result Sound::GetLength(uint32_t* length, uint32_t unit)
{
    if (length == nullptr)
        return kErrInvalidParam;
    SoundImpl* self = Impl(this);
    Guard guard(self->system->lock);
    *length = 0;
    if (const Result result = Readable(*self); result != kOk)
        return result;
    switch (unit)
    {
    case kTimePCM:
        *length = self->frames;
        return kOk;
    case kTimeMS:
        *length =
            self->defaultFrequency > 0.0f ? static_cast<uint32_t>(static_cast<double>(self->frames) * 1000.0 / self->defaultFrequency) : 0;
        return kOk;
    case kTimePCMBytes:
        *length = self->frames * static_cast<uint32_t>(BytesPerSample(self->format) * self->channels);
        return kOk;
    default:
        return kErrInvalidParam;
    }
}

Result Sound::GetDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    SoundImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (const Result result = Readable(*self); result != kOk)
        return result;
    if (frequency != nullptr)
        *frequency = self->defaultFrequency;
    if (volume != nullptr)
        *volume = self->defaultVolume;
    if (pan != nullptr)
        *pan = self->defaultPan;
    if (priority != nullptr)
        *priority = self->defaultPriority;
    return kOk;
}

Result Sound::SetDefaults(float frequency, float volume, float pan, int priority)
{
    if (!Finite(frequency) || !Finite(volume) || !Finite(pan))
        return kErrInvalidFloat;
    if (frequency <= 0.0f || priority < 0 || priority > 256)
        return kErrInvalidParam;
    SoundImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (const Result result = Readable(*self); result != kOk)
        return result;
    self->defaultFrequency = frequency;
    self->defaultVolume = std::clamp(volume, 0.0f, 1.0f);
    self->defaultPan = std::clamp(pan, -1.0f, 1.0f);
    self->defaultPriority = priority;
    return kOk;
}

Result Sound::GetFormat(SoundType* type, SampleFormat* format, int* channels, int* bits)
{
    SoundImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (const Result result = Readable(*self); result != kOk)
        return result;
    if (type != nullptr)
        *type = self->type;
    if (format != nullptr)
        *format = self->format;
    if (channels != nullptr)
        *channels = self->channels;
    if (bits != nullptr)
        *bits = self->bits;
    return kOk;
}

Result Sound::GetNumSubSounds(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    SoundImpl* self = Impl(this);
    Guard guard(self->system->lock);
    *count = 0;
    if (const Result result = Readable(*self); result != kOk)
        return result;
    *count = static_cast<int>(self->subSounds.size());
    return kOk;
}

Result Sound::GetSubSound(int index, Sound** subSound)
{
    if (subSound == nullptr)
        return kErrInvalidParam;
    *subSound = nullptr;
    SoundImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (const Result result = Readable(*self); result != kOk)
        return result;
    if (index < 0 || index >= static_cast<int>(self->subSounds.size()))
        return kErrInvalidParam;
    *subSound = self->subSounds[static_cast<size_t>(index)];
    return kOk;
}

Result Sound::GetOpenState(OpenState* state, uint32_t* percentBuffered, bool* starving)
{
    SoundImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (state != nullptr)
        *state = self->openState;
    if (percentBuffered != nullptr)
        *percentBuffered = self->openState == kOpenReady ? 100 : 0;
    if (starving != nullptr)
        *starving = false;
    // A playing stream: how full its ring is, and whether fewer than two
    // blocks are read ahead while more is to come.
    if (self->openState == kOpenReady && self->streaming && self->streamChannel != nullptr && self->streamChannel->live &&
        self->streamChannel->sound == self)
    {
        const bool more = (self->streamChannel->mode & kModeLoopNormal) != 0 || self->readFrame < self->frames;
        if (percentBuffered != nullptr)
            *percentBuffered = self->ringCount * 100u / std::max<uint32_t>(self->ringCapacity, 1);
        if (starving != nullptr)
            *starving = more && self->ringCount < 2 * self->system->bufferLength;
    }
    return self->openState == kOpenError ? self->openResult : kOk;
}

Result Sound::SetUserData(void* userData)
{
    return LockedSet(Impl(this), &SoundImpl::userData, userData);
}

Result Sound::GetUserData(void** userData)
{
    return LockedGet(Impl(this), userData, &SoundImpl::userData);
}

Result Sound::SetLoopPoints(uint32_t start, uint32_t startUnit, uint32_t end, uint32_t endUnit)
{
    SoundImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (const Result result = Readable(*self); result != kOk)
        return result;
    auto toFrames = [&](uint32_t value, uint32_t unit, uint32_t& out)
    {
        if (unit == kTimePCM)
            out = value;
        else if (unit == kTimeMS)
            out = static_cast<uint32_t>(static_cast<double>(value) * self->defaultFrequency / 1000.0);
        else if (unit == kTimePCMBytes && self->channels > 0)
            out = value / static_cast<uint32_t>(BytesPerSample(self->format) * self->channels);
        else
            return false;
        return true;
    };
    uint32_t first = 0;
    uint32_t last = 0;
    if (!toFrames(start, startUnit, first) || !toFrames(end, endUnit, last) || first > last || last >= self->frames)
        return kErrInvalidParam;
    self->loopStart = first;
    self->loopEnd = last;
    return kOk;
}

Result Sound::GetLoopPoints(uint32_t* start, uint32_t startUnit, uint32_t* end, uint32_t endUnit)
{
    SoundImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (const Result result = Readable(*self); result != kOk)
        return result;
    if (startUnit != kTimePCM || endUnit != kTimePCM)
        return kErrInvalidParam;
    if (start != nullptr)
        *start = self->loopStart;
    if (end != nullptr)
        *end = self->loopEnd;
    return kOk;
}

Result Sound::SetMode(uint32_t mode)
{
    SoundImpl* self = Impl(this);
    Guard guard(self->system->lock);
    const uint32_t changeable = kModeLoopOff | kModeLoopNormal | kMode3D;
    self->mode = (self->mode & ~changeable) | (mode & changeable);
    return kOk;
}

Result Sound::GetMode(uint32_t* mode)
{
    return LockedGet(Impl(this), mode, &SoundImpl::mode);
}

Result Sound::GetSystemObject(System** system)
{
    return LockedGet(Impl(this), system, &SoundImpl::system);
}

// ---------------------------------------------------------------------------
// Channels

namespace
{
// A channel that plays, or whose end is being delivered.
#define VELTO_KIT_CHANNEL                                                                                                                  \
    ChannelImpl* self = Impl(this);                                                                                                        \
    Guard guard(self->system->lock);                                                                                                       \
    if (!self->live && !self->endPending)                                                                                                  \
        return kErrInvalidHandle;
} // namespace

Result ChannelImpl::Stop()
{
    ChannelImpl* self = Impl(this);
    SystemImpl* system = self->system;
    {
        Guard guard(system->lock);
        if (!self->live && !self->endPending)
            return kErrInvalidHandle;
        if (self->live)
        {
            self->live = false;
            self->endPending = true;
            RemoveFrom(system->playing, self);
        }
    }
    system->DeliverEnd(self);
    return kOk;
}

Result ChannelImpl::SetPaused(bool paused)
{
    return LockedSet(Impl(this), &ChannelImpl::paused, paused);
}

Result ChannelImpl::GetPaused(bool* paused)
{
    return LockedGet(Impl(this), paused, &ChannelImpl::paused);
}

Result ChannelImpl::SetVolume(float volume)
{
    if (!Finite(volume))
        return kErrInvalidFloat;
    return LockedSet(Impl(this), &ChannelImpl::volume, std::max(volume, 0.0f));
}

Result ChannelImpl::GetVolume(float* volume)
{
    return LockedGet(Impl(this), volume, &ChannelImpl::volume);
}

Result ChannelImpl::SetFrequency(float frequency)
{
    if (!Finite(frequency))
        return kErrInvalidFloat;
    VELTO_KIT_CHANNEL
    // Negative frequencies (playing backwards) are not mixed: held at 0.
    self->frequency = std::clamp(frequency, 0.0f, 1536000.0f);
    return kOk;
}

Result ChannelImpl::GetFrequency(float* frequency)
{
    return LockedGet(Impl(this), frequency, &ChannelImpl::frequency);
}

Result ChannelImpl::SetPan(float pan)
{
    if (!Finite(pan))
        return kErrInvalidFloat;
    return LockedSet(Impl(this), &ChannelImpl::pan, std::clamp(pan, -1.0f, 1.0f));
}

Result ChannelImpl::SetMute(bool mute)
{
    return LockedSet(Impl(this), &ChannelImpl::mute, mute);
}

Result ChannelImpl::GetMute(bool* mute)
{
    return LockedGet(Impl(this), mute, &ChannelImpl::mute);
}

Result ChannelImpl::SetPriority(int priority)
{
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    return LockedSet(Impl(this), &ChannelImpl::priority, priority);
}

Result ChannelImpl::GetPriority(int* priority)
{
    return LockedGet(Impl(this), priority, &ChannelImpl::priority);
}

Result ChannelImpl::SetMode(uint32_t mode)
{
    VELTO_KIT_CHANNEL
    if ((mode & kModeLoopNormal) != 0)
        self->mode = (self->mode & ~static_cast<uint32_t>(kModeLoopOff)) | kModeLoopNormal;
    else if ((mode & kModeLoopOff) != 0)
        self->mode = (self->mode & ~static_cast<uint32_t>(kModeLoopNormal)) | kModeLoopOff;
    return kOk;
}

Result ChannelImpl::GetMode(uint32_t* mode)
{
    return LockedGet(Impl(this), mode, &ChannelImpl::mode);
}

Result ChannelImpl::SetPosition(uint32_t position, uint32_t unit)
{
    VELTO_KIT_CHANNEL
    double frames = 0.0;
    if (self->sound == nullptr)
        return self->generator != nullptr ? kErrUnsupported : kErrInvalidHandle;
    if (!ToFrames(*self, position, unit, frames))
        return kErrInvalidParam;
    if (frames >= self->sound->frames && self->sound->frames > 0)
        return kErrInvalidPosition;
    self->position = frames;
    if (self->sound->streaming)
        self->sound->RestartStream(static_cast<uint64_t>(frames));
    for (DSPImpl* dsp : self->dsps)
        if (dsp->description.setPosition != nullptr)
            dsp->description.setPosition(&dsp->state, static_cast<uint32_t>(frames));
    return kOk;
}

Result ChannelImpl::GetPosition(uint32_t* position, uint32_t unit)
{
    if (position == nullptr)
        return kErrInvalidParam;
    VELTO_KIT_CHANNEL
    *position = 0;
    const SoundImpl* sound = self->sound;
    if (sound == nullptr)
        return self->generator != nullptr ? kErrUnsupported : kOk;
    const uint32_t frames = sound->streaming && sound->frames > 0
                                ? static_cast<uint32_t>(static_cast<uint64_t>(self->position) % sound->frames)
                                : static_cast<uint32_t>(self->position);
    switch (unit)
    {
    case kTimePCM:
        *position = frames;
        return kOk;
    case kTimeMS:
        *position =
            sound->defaultFrequency > 0.0f ? static_cast<uint32_t>(static_cast<double>(frames) * 1000.0 / sound->defaultFrequency) : 0;
        return kOk;
    case kTimePCMBytes:
        *position = frames * static_cast<uint32_t>(BytesPerSample(sound->format) * sound->channels);
        return kOk;
    default:
        return kErrInvalidParam;
    }
}

Result ChannelImpl::SetDelay(int kind, uint32_t high, uint32_t low)
{
    if (kind < 0 || kind >= kDelayKindCount)
        return kErrInvalidParam;
    VELTO_KIT_CHANNEL
    if (kind == kDelayFrames)
    {
        // A delay in output frames counts from now: a start at that clock.
        const uint64_t start = self->system->clock + ((static_cast<uint64_t>(high) << 32) | low);
        self->delayHigh[kDelayFrames] = high;
        self->delayLow[kDelayFrames] = low;
        self->delayHigh[kDelayDSPClockStart] = static_cast<uint32_t>(start >> 32);
        self->delayLow[kDelayDSPClockStart] = static_cast<uint32_t>(start);
        return kOk;
    }
    self->delayHigh[kind] = high;
    self->delayLow[kind] = low;
    return kOk;
}

Result ChannelImpl::GetDelay(int kind, uint32_t* high, uint32_t* low)
{
    if (kind < 0 || kind >= kDelayKindCount || high == nullptr || low == nullptr)
        return kErrInvalidParam;
    VELTO_KIT_CHANNEL
    *high = self->delayHigh[kind];
    *low = self->delayLow[kind];
    return kOk;
}

Result ChannelImpl::Set3DAttributes(const Vector* position, const Vector* velocity)
{
    if ((position != nullptr && (!Finite(position->x) || !Finite(position->y) || !Finite(position->z))) ||
        (velocity != nullptr && (!Finite(velocity->x) || !Finite(velocity->y) || !Finite(velocity->z))))
        return kErrInvalidFloat;
    VELTO_KIT_CHANNEL
    if (position != nullptr)
        self->position3D = *position;
    if (velocity != nullptr)
        self->velocity3D = *velocity;
    return kOk;
}

Result ChannelImpl::Get3DAttributes(Vector* position, Vector* velocity)
{
    VELTO_KIT_CHANNEL
    if (position != nullptr)
        *position = self->position3D;
    if (velocity != nullptr)
        *velocity = self->velocity3D;
    return kOk;
}

Result ChannelImpl::Set3DMinMaxDistance(float minDistance, float maxDistance)
{
    if (!Finite(minDistance) || !Finite(maxDistance))
        return kErrInvalidFloat;
    if (minDistance < 0.0f || maxDistance < minDistance)
        return kErrInvalidParam;
    VELTO_KIT_CHANNEL
    self->minDistance = minDistance;
    self->maxDistance = maxDistance;
    return kOk;
}

Result ChannelImpl::Get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    VELTO_KIT_CHANNEL
    if (minDistance != nullptr)
        *minDistance = self->minDistance;
    if (maxDistance != nullptr)
        *maxDistance = self->maxDistance;
    return kOk;
}

Result ChannelImpl::Set3DPanLevel(float level)
{
    if (!Finite(level))
        return kErrInvalidFloat;
    if (level < 0.0f || level > 1.0f)
        return kErrInvalidParam;
    return LockedSet(Impl(this), &ChannelImpl::panLevel, level);
}

Result ChannelImpl::Set3DSpread(float degrees)
{
    if (!Finite(degrees))
        return kErrInvalidFloat;
    if (degrees < 0.0f || degrees > 360.0f)
        return kErrInvalidParam;
    return LockedSet(Impl(this), &ChannelImpl::spread, degrees);
}

Result ChannelImpl::SetReverbProperties(const ReverbChannelProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    return LockedSet(Impl(this), &ChannelImpl::reverb, *properties);
}

Result ChannelImpl::GetReverbProperties(ReverbChannelProperties* properties)
{
    return LockedGet(Impl(this), properties, &ChannelImpl::reverb);
}

Result ChannelImpl::SetChannelGroup(ChannelGroup* group)
{
    return LockedSet(Impl(this), &ChannelImpl::group, group != nullptr ? Impl(group) : system->master);
}

Result ChannelImpl::GetChannelGroup(ChannelGroup** group)
{
    return LockedGet(Impl(this), group, &ChannelImpl::group);
}

Result ChannelImpl::SetUserData(void* userData)
{
    return LockedSet(Impl(this), &ChannelImpl::userData, userData);
}

Result ChannelImpl::GetUserData(void** userData)
{
    return LockedGet(Impl(this), userData, &ChannelImpl::userData);
}

Result ChannelImpl::SetCallback(ChannelCallback callback)
{
    return LockedSet(Impl(this), &ChannelImpl::callback, callback);
}

Result ChannelImpl::IsPlaying(bool* playing)
{
    return LockedGet(Impl(this), playing, &ChannelImpl::live);
}

Result ChannelImpl::IsVirtual(bool* isVirtual)
{
    return LockedGet(Impl(this), isVirtual, &ChannelImpl::isVirtual);
}

Result ChannelImpl::GetCurrentSound(Sound** sound)
{
    return LockedGet(Impl(this), sound, &ChannelImpl::sound);
}

Result ChannelImpl::GetIndex(int* index)
{
    return LockedGet(Impl(this), index, &ChannelImpl::index);
}

Result ChannelImpl::AddDSP(DSP* dsp)
{
    if (dsp == nullptr)
        return kErrInvalidParam;
    VELTO_KIT_CHANNEL
    if (std::find(self->dsps.begin(), self->dsps.end(), Impl(dsp)) == self->dsps.end())
        self->dsps.push_back(Impl(dsp));
    return kOk;
}

#undef VELTO_KIT_CHANNEL

// ---------------------------------------------------------------------------
// Channel groups

Result System::CreateChannelGroup(const char* name, ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    *group = nullptr;
    SystemImpl* self = Impl(this);
    Guard guard(self->lock);
    if (!self->initialized)
        return kErrUninitialized;
    ChannelGroupImpl* created = new ChannelGroupImpl();
    if (created == nullptr)
        return kErrMemory;
    created->system = self;
    created->name = name != nullptr ? name : "";
    created->parent = self->master;
    self->master->children.push_back(created);
    self->groups.push_back(created);
    *group = created;
    return kOk;
}

Result System::GetMasterChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    Guard guard(self->lock);
    if (!self->initialized)
        return kErrUninitialized;
    *group = self->master;
    return kOk;
}

void SystemImpl::ReleaseGroup(ChannelGroupImpl* group)
{
    // Children and channels move to the master group.
    for (ChannelGroupImpl* child : group->children)
    {
        child->parent = master;
        master->children.push_back(child);
    }
    group->children.clear();
    if (group->parent != nullptr)
        group->parent->children.erase(std::remove(group->parent->children.begin(), group->parent->children.end(), group),
                                      group->parent->children.end());
    for (const std::unique_ptr<ChannelImpl>& channel : channelPool)
        if (channel->group == group)
            channel->group = master;
    for (DSPImpl* dsp : group->dsps)
        dsp->group = nullptr;
    if (group->head != nullptr)
    {
        group->head->DisconnectAll(true, true);
        dspUnits.erase(std::remove(dspUnits.begin(), dspUnits.end(), group->head), dspUnits.end());
        delete group->head;
    }
    groups.erase(std::remove(groups.begin(), groups.end(), group), groups.end());
    delete group;
}

Result ChannelGroup::Release()
{
    ChannelGroupImpl* self = Impl(this);
    SystemImpl* system = self->system;
    Guard guard(system->lock);
    if (self == system->master)
        return kErrInvalidParam;
    system->ReleaseGroup(self);
    return kOk;
}

Result ChannelGroup::AddGroup(ChannelGroup* child)
{
    if (child == nullptr || child == this)
        return kErrInvalidParam;
    ChannelGroupImpl* self = Impl(this);
    ChannelGroupImpl* added = Impl(child);
    Guard guard(self->system->lock);
    if (added == self->system->master)
        return kErrInvalidParam;
    for (ChannelGroupImpl* up = self; up != nullptr; up = up->parent)
        if (up == added)
            return kErrInvalidParam; // would make a loop
    if (added->parent != nullptr)
        added->parent->children.erase(std::remove(added->parent->children.begin(), added->parent->children.end(), added),
                                      added->parent->children.end());
    added->parent = self;
    self->children.push_back(added);
    return kOk;
}

Result ChannelGroup::GetParentGroup(ChannelGroup** parent)
{
    return LockedGet(Impl(this), parent, &ChannelGroupImpl::parent);
}

Result ChannelGroup::GetNumGroups(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    ChannelGroupImpl* self = Impl(this);
    Guard guard(self->system->lock);
    *count = static_cast<int>(self->children.size());
    return kOk;
}

Result ChannelGroup::GetGroup(int index, ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    ChannelGroupImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (index < 0 || index >= static_cast<int>(self->children.size()))
        return kErrInvalidParam;
    *group = self->children[static_cast<size_t>(index)];
    return kOk;
}

Result ChannelGroup::SetVolume(float volume)
{
    if (!Finite(volume))
        return kErrInvalidFloat;
    return LockedSet(Impl(this), &ChannelGroupImpl::volume, std::max(volume, 0.0f));
}

Result ChannelGroup::GetVolume(float* volume)
{
    return LockedGet(Impl(this), volume, &ChannelGroupImpl::volume);
}

Result ChannelGroup::SetPitch(float pitch)
{
    if (!Finite(pitch))
        return kErrInvalidFloat;
    return LockedSet(Impl(this), &ChannelGroupImpl::pitch, std::clamp(pitch, 0.0f, 10.0f));
}

Result ChannelGroup::GetPitch(float* pitch)
{
    return LockedGet(Impl(this), pitch, &ChannelGroupImpl::pitch);
}

Result ChannelGroup::SetMute(bool mute)
{
    return LockedSet(Impl(this), &ChannelGroupImpl::mute, mute);
}

Result ChannelGroup::GetMute(bool* mute)
{
    return LockedGet(Impl(this), mute, &ChannelGroupImpl::mute);
}

Result ChannelGroup::SetPaused(bool paused)
{
    return LockedSet(Impl(this), &ChannelGroupImpl::paused, paused);
}

Result ChannelGroup::GetPaused(bool* paused)
{
    return LockedGet(Impl(this), paused, &ChannelGroupImpl::paused);
}

Result ChannelGroup::Stop()
{
    ChannelGroupImpl* self = Impl(this);
    SystemImpl* system = self->system;
    std::vector<ChannelImpl*> stopped;
    {
        Guard guard(system->lock);
        for (ChannelImpl* channel : system->playing)
            for (const ChannelGroupImpl* up = channel->group; up != nullptr; up = up->parent)
                if (up == self)
                {
                    stopped.push_back(channel);
                    break;
                }
    }
    for (ChannelImpl* channel : stopped)
        channel->Stop();
    return kOk;
}

Result ChannelGroup::AddDSP(DSP* dsp)
{
    if (dsp == nullptr)
        return kErrInvalidParam;
    ChannelGroupImpl* self = Impl(this);
    DSPImpl* added = Impl(dsp);
    Guard guard(self->system->lock);
    if (added->group != nullptr)
        added->group->dsps.erase(std::remove(added->group->dsps.begin(), added->group->dsps.end(), added), added->group->dsps.end());
    added->group = self;
    self->dsps.push_back(added);
    return kOk;
}

Result ChannelGroup::GetDSPHead(DSP** head)
{
    if (head == nullptr)
        return kErrInvalidParam;
    ChannelGroupImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (self->head == nullptr)
    {
        self->head = new DSPImpl();
        if (self->head == nullptr)
            return kErrMemory;
        self->head->system = self->system;
        std::snprintf(self->head->description.name, sizeof(self->head->description.name), "%s", "ChannelGroup");
        self->head->state.instance = self->head;
        self->head->group = self;
        self->system->dspUnits.push_back(self->head);
    }
    *head = self->head;
    return kOk;
}

Result ChannelGroup::GetNumChannels(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    ChannelGroupImpl* self = Impl(this);
    Guard guard(self->system->lock);
    *count = static_cast<int>(std::count_if(self->system->playing.begin(), self->system->playing.end(),
                                            [&](const ChannelImpl* channel) { return channel->group == self; }));
    return kOk;
}

Result ChannelGroup::GetAudibility(float* audibility)
{
    if (audibility == nullptr)
        return kErrInvalidParam;
    ChannelGroupImpl* self = Impl(this);
    Guard guard(self->system->lock);
    float value = 1.0f;
    for (const ChannelGroupImpl* up = self; up != nullptr; up = up->parent)
        value *= up->mute ? 0.0f : up->volume * up->audibilityFactor;
    *audibility = value;
    return kOk;
}

Result ChannelGroup::SetAudibilityFactor(float factor)
{
    if (!Finite(factor))
        return kErrInvalidFloat;
    return LockedSet(Impl(this), &ChannelGroupImpl::audibilityFactor, std::max(factor, 0.0f));
}

Result ChannelGroup::GetName(char* name, int length)
{
    if (name == nullptr || length <= 0)
        return kErrInvalidParam;
    ChannelGroupImpl* self = Impl(this);
    Guard guard(self->system->lock);
    std::snprintf(name, static_cast<size_t>(length), "%s", self->name.c_str());
    return kOk;
}

Result ChannelGroup::SetUserData(void* userData)
{
    return LockedSet(Impl(this), &ChannelGroupImpl::userData, userData);
}

Result ChannelGroup::GetUserData(void** userData)
{
    return LockedGet(Impl(this), userData, &ChannelGroupImpl::userData);
}

// ---------------------------------------------------------------------------
// DSP units

Result System::CreateDSP(const DSPDescription* description, DSP** dsp)
{
    if (description == nullptr || dsp == nullptr)
        return kErrInvalidParam;
    *dsp = nullptr;
    if (description->channels < 0 || description->channels > 8)
        return kErrInvalidParam;
    SystemImpl* self = Impl(this);
    DSPImpl* created = new DSPImpl();
    if (created == nullptr)
        return kErrMemory;
    created->system = self;
    created->description = *description;
    created->description.name[sizeof(created->description.name) - 1] = '\0';
    created->state.instance = created;
    created->state.pluginData = description->userData;
    if (description->create != nullptr)
    {
        const Result result = description->create(&created->state);
        if (result != kOk)
        {
            delete created;
            return result;
        }
    }
    Guard guard(self->lock);
    self->dspUnits.push_back(created);
    *dsp = created;
    return kOk;
}

Result System::CreateDSPByType(int type, DSP** dsp)
{
    if (dsp == nullptr)
        return kErrInvalidParam;
    *dsp = nullptr;
    if (type != 1)
        return kErrUnsupported;
    DSPDescription description{};
    std::snprintf(description.name, sizeof(description.name), "%s", "Unit");
    return CreateDSP(&description, dsp);
}

Result DSP::Release()
{
    DSPImpl* self = Impl(this);
    SystemImpl* system = self->system;
    std::vector<ChannelImpl*> generated;
    {
        Guard guard(system->lock);
        for (ChannelGroupImpl* group : system->groups)
            if (group->head == self)
                return kErrInvalidParam; // a group's head goes with its group
        for (ChannelImpl* channel : system->playing)
            if (channel->generator == self)
                generated.push_back(channel);
    }
    for (ChannelImpl* channel : generated)
        channel->Stop();
    Guard guard(system->lock);
    if (self->group != nullptr)
        self->group->dsps.erase(std::remove(self->group->dsps.begin(), self->group->dsps.end(), self), self->group->dsps.end());
    for (const std::unique_ptr<ChannelImpl>& channel : system->channelPool)
        channel->dsps.erase(std::remove(channel->dsps.begin(), channel->dsps.end(), self), channel->dsps.end());
    self->DisconnectAll(true, true);
    if (self->description.release != nullptr)
        self->description.release(&self->state);
    system->dspUnits.erase(std::remove(system->dspUnits.begin(), system->dspUnits.end(), self), system->dspUnits.end());
    delete self;
    return kOk;
}

Result DSP::SetBypass(bool bypass)
{
    return LockedSet(Impl(this), &DSPImpl::bypass, bypass);
}

Result DSP::GetBypass(bool* bypass)
{
    return LockedGet(Impl(this), bypass, &DSPImpl::bypass);
}

Result DSP::SetActive(bool active)
{
    return LockedSet(Impl(this), &DSPImpl::active, active);
}

Result DSP::GetActive(bool* active)
{
    return LockedGet(Impl(this), active, &DSPImpl::active);
}

Result DSP::GetInfo(char* name, uint32_t* version, int* channels)
{
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (name != nullptr)
        std::memcpy(name, self->description.name, sizeof(self->description.name));
    if (version != nullptr)
        *version = self->description.version;
    if (channels != nullptr)
        *channels = self->description.channels;
    return kOk;
}

namespace
{
bool Feeds(const DSPImpl* from, const DSPImpl* to)
{
    if (from == to)
        return true;
    for (const DSPImpl* output : from->outputs)
        if (Feeds(output, to))
            return true;
    return false;
}

void Disconnect(DSPImpl* output, DSPImpl* input)
{
    output->inputs.erase(
        std::remove_if(output->inputs.begin(), output->inputs.end(), [&](const DSPImpl::Connection& c) { return c.unit == input; }),
        output->inputs.end());
    input->outputs.erase(std::remove(input->outputs.begin(), input->outputs.end(), output), input->outputs.end());
}
} // namespace

Result DSP::AddInput(DSP* input, float mix)
{
    if (input == nullptr || !Finite(mix))
        return input == nullptr ? kErrInvalidParam : kErrInvalidFloat;
    DSPImpl* self = Impl(this);
    DSPImpl* added = Impl(input);
    Guard guard(self->system->lock);
    // self -> ... -> added would close a loop.
    if (Feeds(self, added))
        return kErrInvalidParam;
    self->inputs.push_back({added, mix});
    added->outputs.push_back(self);
    return kOk;
}

Result DSP::GetNumInputs(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    *count = static_cast<int>(self->inputs.size());
    return kOk;
}

Result DSP::GetInput(int index, DSP** input, float* mix)
{
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    // Past the last input: no unit (the graph's walkers stop there).
    if (index < 0)
        return kErrInvalidParam;
    if (index >= static_cast<int>(self->inputs.size()))
    {
        if (input != nullptr)
            *input = nullptr;
        return kOk;
    }
    if (input != nullptr)
        *input = self->inputs[static_cast<size_t>(index)].unit;
    if (mix != nullptr)
        *mix = self->inputs[static_cast<size_t>(index)].mix;
    return kOk;
}

Result DSP::SetInputMix(int index, float mix)
{
    if (!Finite(mix))
        return kErrInvalidFloat;
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (index < 0 || index >= static_cast<int>(self->inputs.size()))
        return kErrInvalidParam;
    self->inputs[static_cast<size_t>(index)].mix = mix;
    return kOk;
}

Result DSP::GetNumOutputs(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    *count = static_cast<int>(self->outputs.size());
    return kOk;
}

Result DSP::GetOutput(int index, DSP** output)
{
    if (output == nullptr)
        return kErrInvalidParam;
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (index < 0)
        return kErrInvalidParam;
    *output = index < static_cast<int>(self->outputs.size()) ? self->outputs[static_cast<size_t>(index)] : nullptr;
    return kOk;
}

Result DSP::DisconnectFrom(DSP* other)
{
    if (other == nullptr)
        return kErrInvalidParam;
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    Disconnect(self, Impl(other));
    Disconnect(Impl(other), self);
    return kOk;
}

Result DSP::DisconnectAll(bool inputs, bool outputs)
{
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (inputs)
        while (!self->inputs.empty())
            Disconnect(self, self->inputs.back().unit);
    if (outputs)
        while (!self->outputs.empty())
            Disconnect(self->outputs.back(), self);
    return kOk;
}

Result DSP::Remove()
{
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (self->group != nullptr && self->group->head != self)
    {
        self->group->dsps.erase(std::remove(self->group->dsps.begin(), self->group->dsps.end(), self), self->group->dsps.end());
        self->group = nullptr;
    }
    return kOk;
}

Result DSP::GetNumParameters(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    *count = self->description.parameterDescs != nullptr ? std::max(self->description.numParameters, 0) : 0;
    return kOk;
}

Result DSP::GetParameterInfo(int index, DSPParameterDesc* description)
{
    if (description == nullptr)
        return kErrInvalidParam;
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (self->description.parameterDescs == nullptr || index < 0 || index >= self->description.numParameters)
        return kErrInvalidParam;
    *description = self->description.parameterDescs[index];
    return kOk;
}

Result DSP::SetParameter(int index, float value)
{
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (index < 0 || index >= self->description.numParameters)
        return kErrInvalidParam;
    if (self->description.setParameter == nullptr)
        return kErrUnsupported;
    return self->description.setParameter(&self->state, index, value);
}

Result DSP::GetParameter(int index, float* value, char* valueText, int textLength)
{
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (index < 0 || index >= self->description.numParameters || (valueText != nullptr && textLength < 1))
        return kErrInvalidParam;
    if (self->description.getParameter == nullptr)
        return kErrUnsupported;
    float read = 0.0f;
    char text[16] = {};
    const Result result = self->description.getParameter(&self->state, index, &read, text);
    if (result != kOk)
        return result;
    if (value != nullptr)
        *value = read;
    if (valueText != nullptr)
    {
        const size_t length = std::min(static_cast<size_t>(textLength - 1), strnlen(text, sizeof(text)));
        std::memcpy(valueText, text, length);
        valueText[length] = '\0';
    }
    return kOk;
}

Result DSP::GetChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    *group = self->group;
    return kOk;
}

Result DSP::GetOutputConnection(DSPConnection** connection)
{
    if (connection == nullptr)
        return kErrInvalidParam;
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (self->group == nullptr || self->group->head == self)
        return kErrInvalidParam;
    self->wet.unit = self;
    *connection = &self->wet;
    return kOk;
}

Result DSP::AddDryConnection(DSPConnection** connection)
{
    if (connection == nullptr)
        return kErrInvalidParam;
    DSPImpl* self = Impl(this);
    Guard guard(self->system->lock);
    if (self->group == nullptr || self->group->head == self)
        return kErrInvalidParam;
    if (!self->hasDry)
    {
        self->dry.unit = self;
        self->dry.mix = 1.0f;
        self->hasDry = true;
    }
    *connection = &self->dry;
    return kOk;
}

Result DSP::GetSystemObject(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = Impl(this)->system;
    return kOk;
}

Result DSPConnection::SetMix(float mix)
{
    if (!Finite(mix))
        return kErrInvalidFloat;
    auto* self = static_cast<DSPConnectionImpl*>(this);
    if (self->unit == nullptr)
        return kErrInvalidHandle;
    Guard guard(self->unit->system->lock);
    self->mix = mix;
    return kOk;
}

Result DSPConnection::GetMix(float* mix)
{
    if (mix == nullptr)
        return kErrInvalidParam;
    auto* self = static_cast<DSPConnectionImpl*>(this);
    if (self->unit == nullptr)
        return kErrInvalidHandle;
    Guard guard(self->unit->system->lock);
    *mix = self->mix;
    return kOk;
}

Result DSP::SetUserData(void* userData)
{
    return LockedSet(Impl(this), &DSPImpl::userData, userData);
}

Result DSP::GetUserData(void** userData)
{
    return LockedGet(Impl(this), userData, &DSPImpl::userData);
}
} // namespace audiokit
