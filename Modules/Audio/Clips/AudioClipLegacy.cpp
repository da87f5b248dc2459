// The clips made at run time: script clips, whose samples the managed clip's
// read callback supplies, and web clips, read from a download while it
// arrives.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <thread>

#include "Host/AudioKit/AudioKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Clips/WWWStream.h"
#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Manager/AudioScriptBuffers.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char* kLegacyClipPath = "./Modules/Audio/Public/AudioClip";
// The kit's codes these callbacks answer besides its named ones.
constexpr int kKitCannotSeek = 20;
constexpr int kKitTimeout = 30;
// Written to info.size wherever a CreateSoundInfo is filled here, so the kit knows how large a
// struct it was handed.
constexpr uint32_t kCreateSoundInfoSize = sizeof(audiokit::CreateSoundInfo);
// The longest StreamOpenCallback holds up the thread that opens a download before it gives up with
// kKitTimeout.
constexpr double kOpenWaitSeconds = 5.0;

// Where the kit reads a download: the stream, the next byte and the size
// the stream gave at the open.
struct StreamFile
{
    // StreamFile takes no reference of its own, so the stream has to outlive the kit's open file.
    // The reference InitFromStream adds is the one the clip holds.
    IWWWStream* stream;
    // Moved only by StreamReadCallback and StreamSeekCallback, and neither sets it beyond the
    // bytes downloaded at that moment.
    uint32_t position;
    uint32_t size;
};

// The sound instance a kit sound of a script clip belongs to; null when the
// sound's user data is not one. Asked before the read lock is taken (the
// kit takes its own lock for it); the instance outlives the kit sound.
const SoundHandle::Instance* InstanceOfSound(audiokit::Sound* sound)
{
    void* data = nullptr;
    if (sound == nullptr || sound->GetUserData(&data) != audiokit::kOk || data == nullptr)
        return nullptr;
    // The cast is unchecked: any non-null user data on a kit sound that reaches these callbacks
    // must be a SoundUserDataGeneric.
    return static_cast<const SoundUserDataGeneric*>(data)->OwnerAs<SoundHandle::Instance>();
}

// The instance's clip; null when it is gone. Read under the script buffers'
// read lock, which the clip holds while it lets go.
AudioClip* ClipOfInstance(const SoundHandle::Instance* instance)
{
    // The dynamic_cast also yields null for a clip that is not an AudioClip, so the callers need
    // only one null test.
    return instance != nullptr ? dynamic_cast<AudioClip*>(instance->GetClip()) : nullptr;
}

// Only the difference between two calls means anything, because the fallback clock counts from an
// arbitrary starting point.
double RealtimeSeconds()
{
    if (const TimeManager* time = GetTimeManager())
        return time->GetRealtimeSinceStartup();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// InitFromStream uses this to refuse these formats when the clip is to play during its download.
bool IsTrackerType(int32_t type)
{
    return type == audiokit::kSoundIT || type == audiokit::kSoundMOD || type == audiokit::kSoundS3M || type == audiokit::kSoundXM;
}
} // namespace

// A non-null m_LegacyData is what marks a clip as made at run time: CreateSound, IsReadyToPlay and
// both script callbacks branch on it. Calling this on an asset clip therefore changes how all of
// them treat it.
LegacyClipData& AudioClip::EnsureLegacyData()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = new LegacyClipData();
    return *m_LegacyData;
}

void AudioClip::ClearScriptCallbacks()
{
    // The kit's threads find the clip through its weak data under the read
    // lock: once detached under it, no callback reaches this clip again.
    AudioManager* manager = GetAudioManager();
    // Without buffers both script callbacks return before they look for a clip, so there is
    // nothing to lock against.
    AudioScriptBuffers* buffers = manager != nullptr ? manager->GetScriptBuffersIfPresent() : nullptr;
    if (buffers != nullptr)
        buffers->GetReadLock().Lock();
    // Detaching and clearing the domain happen under one hold of the lock. A callback already
    // running script code holds the same lock, so this waits for it to finish.
    DetachWeakData();
    if (m_LegacyData != nullptr)
        m_LegacyData->domain = nullptr;
    if (buffers != nullptr)
        buffers->GetReadLock().Unlock();
}

// Sets the clip up as float samples supplied by script, then opens the kit sound. The result tells
// only whether audio is on: true is returned even when CreateSound failed and left the handle
// empty.
bool AudioClip::CreateUserSound(const core::string& name, int32_t frames, int16_t channels, int32_t frequency, bool stream)
{
    if (!IsAudioOn())
        return false;
    // A request for 800 Hz is logged and then goes on at 1000 Hz; it does not fail.
    if (frequency < 1000)
    {
        ErrorStringObject(
            Format("Cannot create an AudioClip with a sample frequency less than 1000 Hz (input: %d); frequency capped to 1000 Hz", frequency)
                .c_str(),
            GetInstanceID());
        frequency = 1000;
    }
    EnsureLegacyData();
    // The old state goes before the new fields are written, otherwise it would wipe them. Both
    // calls must leave m_LegacyData allocated, since the lines below write through it unchecked.
    Reset();
    Cleanup();
    m_Frequency = frequency;
    m_Channels = channels;
    m_BitsPerSample = 32;
    m_LegacyData->userPCM = true;
    m_LegacyData->lengthInFrames = frames;
    m_LegacyData->createAsStream = stream;
    m_LegacyData->sampleFormat = audiokit::kFormatPCMFloat;
    SetName(name.c_str());
    // Has to come before CreateSound: while the domain is null the callbacks answer kOk without
    // calling the script, so a read made during creation would bring no samples.
    InitScriptCallbacks();
    m_Sound = CreateSound();
    return true;
}

// Stores what the kit's threads need to call into script: the domain and the two managed methods.
// The methods are looked up before the lock is taken, so the lock covers only the field writes.
void AudioClip::InitScriptCallbacks()
{
    if (!IsAudioOn())
        return;
    EnsureLegacyData();
    // Made here, on the main thread, before a kit thread asks for it.
    AudioScriptBuffers& buffers = GetAudioManager()->GetScriptBuffers();
    ScriptingMethod read = nullptr;
    ScriptingMethod setPosition = nullptr;
    // The wrapper is created here because the callbacks only look it up by handle and skip the
    // script call when there is none.
    if (GetOrCreateScriptingWrapper(this) != nullptr)
    {
        const AudioScriptingClasses& classes = GetAudioScriptingClasses();
        read = classes.audioClipInvokePCMReaderCallbackInternal;
        setPosition = classes.audioClipInvokePCMSetPositionCallbackInternal;
    }
    Mutex::AutoUnlock guard(buffers.GetReadLock());
    m_LegacyData->domain = GetScriptingDomain();
    // When neither method was found, the ones stored earlier stay in place; the domain is renewed
    // either way.
    if (read != nullptr || setPosition != nullptr)
    {
        m_LegacyData->readMethod = read;
        m_LegacyData->setPositionMethod = setPosition;
    }
}

// Picks the way to open by the clip's kind: an asset clip through its resource, a web clip through
// its stream, a script clip through the PCM callbacks. Legacy data with neither stream nor script
// samples falls back to the resource.
SoundHandle AudioClip::CreateSound()
{
    if (!IsAudioOn())
        return SoundHandle();
    if (m_LegacyData == nullptr)
    {
        AcquireSoundHandle();
        return m_Sound;
    }
    SoundManager* sounds = GetSoundManager();
    if (m_LegacyData->streamAttached)
    {
        if (m_LegacyData->stream == nullptr)
            return m_Sound;
        // A clip that is not played during its download opens only once every byte is there. Until
        // then the caller gets an empty handle and may try again.
        if (!m_LegacyData->streamWhileDownloading && !m_LegacyData->stream->IsDone())
            return SoundHandle();
        SoundHandle::Instance* instance = GetAudioManager()->CreateFMODSoundFromWWW(
            m_LegacyData->stream, m_LegacyData->soundType, m_LegacyData->sampleFormat, m_Frequency, m_Channels,
            m_LegacyData->streamWhileDownloading, m_LegacyData->compressed, this);
        return instance != nullptr && sounds != nullptr ? sounds->GetHandleFromFMODSound(instance, 0, this) : SoundHandle();
    }
    if (m_LegacyData->userPCM)
    {
        audiokit::CreateSoundInfo info{};
        info.size = static_cast<int>(kCreateSoundInfoSize);
        // Length in bytes, four for each float sample: 2 channels and 44100 frames give 2 * 4 *
        // 44100 = 352800. The 4 matches the float format CreateUserSound sets, so the two must
        // change together.
        info.length = static_cast<uint32_t>(m_Channels) * 4u * static_cast<uint32_t>(m_LegacyData->lengthInFrames);
        info.numChannels = m_Channels;
        info.defaultFrequency = m_Frequency;
        info.format = static_cast<audiokit::SampleFormat>(m_LegacyData->sampleFormat);
        info.suggestedSoundType = static_cast<audiokit::SoundType>(m_LegacyData->soundType);
        // A lambda without captures converts to the plain function pointer the kit takes. The clip
        // is therefore found through the sound's user data rather than through a captured pointer.
        info.pcmReadCallback = [](audiokit::Sound* sound, void* data, uint32_t length)
        { return static_cast<audiokit::Result>(ScriptPCMReadCallback(sound, data, length)); };
        info.pcmSetPositionCallback = [](audiokit::Sound* sound, int subSound, uint32_t position, uint32_t unit)
        { return static_cast<audiokit::Result>(ScriptPCMSetPositionCallback(sound, subSound, position, unit)); };
        // The two modes share 0x452 and differ in one bit, which by SampleClip's constants is 0x80
        // to create a stream or 0x100 to create a sample.
        const uint32_t mode = m_LegacyData->createAsStream ? 0x4D2u : 0x552u;
        // The new sound is put straight into m_Sound, so after an error the return below hands
        // back whatever this call left there.
        const int result = sounds != nullptr ? sounds->CreateSoundInternal(GetName(), mode, &info, m_Sound, 0, this)
                                             : static_cast<int>(audiokit::kErrUninitialized);
        if (result != 0)
            ReportKitError(kLegacyClipPath, 912, "GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this)", result);
        return m_Sound;
    }
    AcquireSoundHandle();
    return m_Sound;
}

// Fills output through a shared managed array, so the caller must hold the read lock and have its
// thread attached to the domain. With room for 4096, a request of 10000 samples becomes calls of
// 4096, 4096 and 1808. On an early return the rest of output is not written.
void AudioClip::ReadScriptSamples(AudioScriptBuffers& buffers, float* output, uint32_t sampleCount)
{
    ScriptingObjectRef wrapper = GetScriptingObjectFromHandle(GetScriptingObjectHandle());
    const uint32_t room = static_cast<uint32_t>(std::max(buffers.GetReadCapacity(), 0));
    if (wrapper == nullptr || m_LegacyData->readMethod == nullptr || room == 0)
        return;
    // A request above the array's room is served by several calls, each of
    // at most its room, in order; an exception ends the request there.
    for (uint32_t done = 0; done < sampleCount;)
    {
        const uint32_t count = std::min(room, sampleCount - done);
        managed::Array<float>* samples = buffers.GetReadArray(static_cast<int32_t>(count));
        if (samples == nullptr)
            return;
        ScriptingMethodCall call(wrapper.Get(), m_LegacyData->readMethod);
        call.AddArray(samples);
        call.instanceID = GetInstanceID();
        ScriptingExceptionRef exception;
        call.Invoke(&exception);
        if (exception != nullptr)
            return;
        // Copied before the next turn, because GetReadArray may hand out the same array again for
        // the following part.
        std::memcpy(output + done, samples->GetData(), size_t(count) * sizeof(float));
        done += count;
    }
}

// Runs on the kit's threads, so it only uses script buffers that already exist;
// InitScriptCallbacks creates them. An end of file is reported when there is no clip to ask, while
// a clip without a domain gets kOk and no script call.
int AudioClip::ScriptPCMReadCallback(audiokit::Sound* sound, void* data, uint32_t length)
{
    AudioManager* manager = GetAudioManager();
    AudioScriptBuffers* buffers = manager != nullptr ? manager->GetScriptBuffersIfPresent() : nullptr;
    if (buffers == nullptr)
        return audiokit::kErrFileEOF;
    const SoundHandle::Instance* instance = InstanceOfSound(sound);
    // Held until the script call returns, so ClearScriptCallbacks cannot detach the clip in the
    // middle of a read.
    Mutex::AutoUnlock guard(buffers->GetReadLock());
    AudioClip* clip = ClipOfInstance(instance);
    if (clip == nullptr)
        return audiokit::kErrFileEOF;
    if (clip->m_LegacyData == nullptr)
    {
        ErrorStringObject(Format("Trying to call %s on non-legacy AudioClip!",
                                 "static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)")
                              .c_str(),
                          clip->GetInstanceID());
        return audiokit::kErrFileEOF;
    }
    if (clip->m_LegacyData->domain == nullptr)
        return audiokit::kOk;
    ScriptingThreadAttachScope attach(clip->m_LegacyData->domain);
    // The kit counts in bytes and the script in samples over all channels: 8192 bytes are 2048
    // floats.
    clip->ReadScriptSamples(*buffers, static_cast<float*>(data), length / sizeof(float));
    return audiokit::kOk;
}

// Follows the same steps and lock order as ScriptPCMReadCallback, but answers kKitCannotSeek when
// no clip is found. The position goes to the script as the kit gave it, without a look at its
// unit.
int AudioClip::ScriptPCMSetPositionCallback(audiokit::Sound* sound, int, uint32_t position, uint32_t)
{
    AudioManager* manager = GetAudioManager();
    AudioScriptBuffers* buffers = manager != nullptr ? manager->GetScriptBuffersIfPresent() : nullptr;
    if (buffers == nullptr)
        return kKitCannotSeek;
    const SoundHandle::Instance* instance = InstanceOfSound(sound);
    Mutex::AutoUnlock guard(buffers->GetReadLock());
    AudioClip* clip = ClipOfInstance(instance);
    if (clip == nullptr)
        return kKitCannotSeek;
    if (clip->m_LegacyData == nullptr)
    {
        ErrorStringObject(Format("Trying to call %s on non-legacy AudioClip!",
                                 "static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, FMOD_TIMEUNIT)")
                              .c_str(),
                          clip->GetInstanceID());
        return kKitCannotSeek;
    }
    LegacyClipData& legacy = *clip->m_LegacyData;
    if (legacy.domain == nullptr || legacy.setPositionMethod == nullptr)
        return audiokit::kOk;
    ScriptingThreadAttachScope attach(legacy.domain);
    ScriptingObjectRef wrapper = GetScriptingObjectFromHandle(clip->GetScriptingObjectHandle());
    if (wrapper == nullptr)
        return audiokit::kOk;
    ScriptingMethodCall call(wrapper.Get(), legacy.setPositionMethod);
    call.AddInt(static_cast<int32_t>(position));
    call.instanceID = clip->GetInstanceID();
    // An exception from the script stays in this local and does not fail the seek.
    ScriptingExceptionRef exception;
    call.Invoke(&exception);
    return audiokit::kOk;
}

// Works on the text after the last dot, in lower case: "song.OGG" gives the Ogg Vorbis type. 0
// means undetermined, and InitFromStream turns that into an error. Anything after the extension,
// as in "song.ogg?x=1", also gives 0.
int32_t AudioClip::SoundTypeFromURL(const char* url)
{
    if (url == nullptr)
        return 0;
    const char* dot = std::strrchr(url, '.');
    // A slash after the last dot means the dot belongs to a folder, as in "v1.2/track", and the
    // file itself has no extension.
    if (dot == nullptr || std::strchr(dot, '/') != nullptr)
        return 0;
    core::string extension(dot + 1);
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast to unsigned char first.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const struct
    {
        const char* extension;
        int32_t type;
    } kTypes[] = {
        {"ogg", audiokit::kSoundOggVorbis}, {"mp2", audiokit::kSoundMPEG}, {"mp3", audiokit::kSoundMPEG}, {"wav", audiokit::kSoundWAV},
        {"it", audiokit::kSoundIT},         {"xm", audiokit::kSoundXM},    {"s3m", audiokit::kSoundS3M},  {"mod", audiokit::kSoundMOD},
    };
    for (const auto& known : kTypes)
        if (extension == known.extension)
            return known.type;
    return 0;
}

// Attaches a download to the clip and tries to open it. False is returned only for a type that
// cannot be determined or cannot be streamed; the outcome of LoadSound is not passed on. On those
// failures the sound type is already overwritten, but a stream attached earlier stays.
bool AudioClip::InitFromStream(IWWWStream* stream, const char* url, bool streamWhileDownloading, bool compressed, int32_t soundType)
{
    LegacyClipData& legacy = EnsureLegacyData();
    if (stream == nullptr)
        return true;
    if (soundType == 0)
    {
        soundType = SoundTypeFromURL(url);
        legacy.soundType = soundType;
        if (soundType == 0)
        {
            ErrorStringObject(
                Format("Unable to determine the audio type from the URL (%s). Please specify the type.", url != nullptr ? url : "").c_str(),
                GetInstanceID());
            return false;
        }
    }
    else
        legacy.soundType = soundType;
    if (streamWhileDownloading && IsTrackerType(soundType))
    {
        ErrorStringObject("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.",
                          GetInstanceID());
        return false;
    }
    // Taken before the old reference is dropped, so that attaching the same stream again cannot
    // bring its count to zero in between.
    stream->AddRef();
    if (legacy.stream != nullptr)
        legacy.stream->Release();
    legacy.stream = stream;
    legacy.streamAttached = true;
    legacy.streamWhileDownloading = streamWhileDownloading;
    legacy.compressed = compressed;
    LoadSound();
    return true;
}

// Meant to be polled: while openState is not 0, each call on a web clip tries LoadSound again. The
// first success sets openState to 0, and later calls return true without another attempt. Script
// clips count as ready at once.
bool AudioClip::IsReadyToPlay()
{
    if (!IsAudioOn())
        return false;
    if (m_LegacyData == nullptr)
        return !m_Sound.IsNull() && m_Sound.GetLoadState() == SoundHandle::kLoadStateReady;
    if (m_LegacyData->stream == nullptr || m_LegacyData->userPCM || m_LegacyData->openState == 0)
        return true;
    if (LoadSound())
    {
        m_LegacyData->openState = 0;
        return true;
    }
    m_LegacyData->openState = 3;
    return false;
}

// Makes the clip play a kit sound that already exists, and marks it ready by setting openState to
// 0. Cleanup comes first so that it acts on the old sound and not on the one attached below.
bool AudioClip::AttachRecordingSound(SoundHandle::Instance* instance)
{
    if (!IsAudioOn())
        return false;
    EnsureLegacyData();
    Cleanup();
    InitScriptCallbacks();
    if (SoundManager* sounds = GetSoundManager())
        m_Sound = sounds->GetHandleFromFMODSound(instance, 0, this);
    m_LegacyData->openState = 0;
    return true;
}

// ---- The kit's file callbacks over a download ----

int AudioClip::StreamOpenCallback(const char* name, uint32_t* fileSize, void** handle, void* userData)
{
    (void)userData;
    if (name == nullptr || fileSize == nullptr || handle == nullptr)
        return audiokit::kErrInvalidParam;
    void* address = nullptr;
    // The stream's address travels in the file name: CreateFMODSoundFromWWW passes the stream's
    // GetName(), which must therefore be "0x" followed by the pointer as %p reads it. Any other
    // name is refused here.
    if (std::sscanf(name, "0x%p", &address) != 1 || address == nullptr)
    {
        ErrorString(Format("Error obtaining IWWWStream from formatted string: %s", name).c_str());
        return audiokit::kErrInvalidParam;
    }
    IWWWStream* stream = static_cast<IWWWStream*>(address);
    if (stream->IsAborted())
        return audiokit::kErrFileEOF;
    if (!stream->IsReadyToOpen())
    {
        const double start = RealtimeSeconds();
        // Blocks the opening thread and polls about once a millisecond. An aborted download ends
        // the wait at once instead of using up the five seconds.
        while (!stream->IsReadyToOpen())
        {
            if (stream->IsAborted())
                return audiokit::kErrFileEOF;
            if (RealtimeSeconds() - start > kOpenWaitSeconds)
            {
                WarningString(Format("Playback of audio clip not yet possible; headers are %sdone, %d/? (%.2f%%) bytes downloaded but size is "
                                     "still not known",
                                     stream->AreHeadersDone() ? "" : "not ", static_cast<int>(stream->GetDownloadedBytes()),
                                     stream->GetProgress() * 100.0f)
                                  .c_str());
                return kKitTimeout;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The size is fixed here for the life of the handle; reads and seeks compare against this copy
    // and do not ask the stream again.
    stream->LockData();
    *fileSize = stream->GetTotalSize();
    *handle = new StreamFile{stream, 0, *fileSize};
    stream->UnlockData();
    return audiokit::kOk;
}

int AudioClip::StreamCloseCallback(void* handle, void*)
{
    if (handle == nullptr)
        return audiokit::kErrInvalidParam;
    // Frees only the reading position; the stream and its reference count are left alone.
    delete static_cast<StreamFile*>(handle);
    return audiokit::kOk;
}

// Hands out what has arrived, possibly less than asked. With size 1000, 600 bytes downloaded,
// position 500 and count 200, it copies 100 and moves to 600. The next call gives kErrNotReady
// while the download runs and kErrFileEOF once it is aborted.
int AudioClip::StreamReadCallback(void* handle, void* buffer, uint32_t count, uint32_t* read, void*)
{
    if (handle == nullptr || buffer == nullptr || read == nullptr)
        return audiokit::kErrInvalidParam;
    StreamFile& file = *static_cast<StreamFile*>(handle);
    *read = 0;
    if (file.position >= file.size)
        return audiokit::kErrFileEOF;
    // The byte count and the data pointer are read under one lock so that they belong together.
    // Nothing may return before UnlockData, which is why the outcome is kept in result.
    file.stream->LockData();
    const uint32_t downloaded = file.stream->GetDownloadedBytes();
    int result = audiokit::kOk;
    // At the edge of a download still running nothing has come yet: not
    // ready, rather than a read of no bytes, which tells the reader the file
    // ends there.
    if (downloaded < file.position || (downloaded == file.position && downloaded < file.size && !file.stream->IsDone()))
        result = file.stream->IsAborted() ? audiokit::kErrFileEOF : audiokit::kErrNotReady;
    else
    {
        // The branch above has ruled out downloaded < position, so this unsigned subtraction
        // cannot wrap.
        const uint32_t n = std::min(downloaded - file.position, count);
        if (n > 0)
            std::memcpy(buffer, file.stream->GetData() + file.position, n);
        file.position += n;
        *read = n;
    }
    file.stream->UnlockData();
    return result;
}

// With size 1000 and 600 bytes downloaded, a seek to 600 works and the next read waits for data,
// while 700 gives kKitCannotSeek. Once all 1000 are there, 1001 gives kErrFileEOF. A failed seek
// leaves the position as it was.
int AudioClip::StreamSeekCallback(void* handle, uint32_t position, void*)
{
    if (handle == nullptr)
        return audiokit::kErrInvalidParam;
    StreamFile& file = *static_cast<StreamFile*>(handle);
    file.stream->LockData();
    const uint32_t downloaded = file.stream->GetDownloadedBytes();
    int result = audiokit::kOk;
    // Inside what has arrived a seek works while the download runs; past
    // it the position cannot be reached yet (past the end of a complete
    // download it never can).
    if (position <= downloaded)
        file.position = position;
    else if (downloaded != file.size)
        result = kKitCannotSeek;
    else
        result = audiokit::kErrFileEOF;
    file.stream->UnlockData();
    return result;
}

// Opens a kit sound whose file access goes through the four Stream callbacks. It returns null on
// failure; a kit error is also kept in m_LastErrorText and m_LastErrorCode, whereas a missing
// system, manager or stream leaves those two untouched.
SoundHandle::Instance* AudioManager::CreateFMODSoundFromWWW(IWWWStream* stream, int32_t soundType, int32_t sampleFormat, int32_t frequency,
                                                          int32_t channels, bool streamFlag, bool compressedFlag, AudioClip* clip)
{
    SoundManager* sounds = GetSoundManager();
    if (m_FMODSystem == nullptr || sounds == nullptr || stream == nullptr)
        return nullptr;
    audiokit::CreateSoundInfo info{};
    info.size = static_cast<int>(kCreateSoundInfoSize);
    info.format = static_cast<audiokit::SampleFormat>(sampleFormat);
    info.decodeBufferSize = 16384;
    info.suggestedSoundType = static_cast<audiokit::SoundType>(soundType);
    info.numChannels = channels;
    info.defaultFrequency = frequency;
    info.fileOpen = [](const char* name, uint32_t* size, void** handle, void* userData)
    { return static_cast<audiokit::Result>(AudioClip::StreamOpenCallback(name, size, handle, userData)); };
    info.fileClose = [](void* handle, void* userData) { return static_cast<audiokit::Result>(AudioClip::StreamCloseCallback(handle, userData)); };
    info.fileRead = [](void* handle, void* buffer, uint32_t count, uint32_t* read, void* userData)
    { return static_cast<audiokit::Result>(AudioClip::StreamReadCallback(handle, buffer, count, read, userData)); };
    info.fileSeek = [](void* handle, uint32_t position, void* userData)
    { return static_cast<audiokit::Result>(AudioClip::StreamSeekCallback(handle, position, userData)); };
    info.fileUserData = stream;
    uint32_t mode = soundType == audiokit::kSoundMPEG ? 0x8051u : 0x2000051u;
    // Streaming wins when both flags are set, so exactly one of the three create bits is added.
    if (streamFlag)
        mode |= audiokit::kModeCreateStream;
    else if (compressedFlag)
        mode |= audiokit::kModeCreateCompressed;
    else
        mode |= audiokit::kModeCreateSample;
    if (soundType == audiokit::kSoundRaw)
        mode |= audiokit::kModeOpenRaw;
    SoundHandle::Instance* instance = nullptr;
    const int result = sounds->CreateKitSound(&instance, stream->GetName(), mode, clip, 0, 0, &info);
    if (result != 0)
    {
        m_LastErrorText = KitErrorText(result);
        m_LastErrorCode = result;
        return nullptr;
    }
    return instance;
}
