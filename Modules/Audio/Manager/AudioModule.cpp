/*
 * Connects audio to the rest of the engine through one interface object, three player-loop
 * callbacks, and the installed pause/quit and clock services. Registration names Create and
 * Destroy as the engine module's entries; between them the interface and the callbacks exist, and
 * outside them the loop systems find null and do nothing. Control runs from a loop system to its
 * stored callback, then to the interface, and from there to the managers or the video texture
 * list. A pause requested on another thread waits in an atomic until the next main-thread update
 * picks it up.
 */
#include "Modules/Audio/Manager/AudioModule.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <new>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Effects/AudioCustomFilter.h"
#include "Modules/Audio/Sources/AudioListener.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Providers/AudioSampleProvider.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerPauseServices.h"

namespace
{
// Has no fields of its own: forwarding calls look the manager up each time, so they work whether
// or not one exists at that moment. Queries for numbers answer 0 without a manager.
class AudioModuleInterface final : public IAudio
{
    // The list's entries are null until something fills them in, so each is tested before the
    // call.
    static void Run(void (*entry)())
    {
        if (entry != nullptr)
            entry();
    }

public:
    void SetPause(bool paused) override
    {
        if (AudioManager* manager = GetAudioManager())
            manager->SetPause(paused);
    }
    void SetPausedByPlayer(bool paused) override
    {
        if (AudioManager* manager = GetAudioManager())
            manager->SetPausedByPlayer(paused);
    }
    void FixedUpdate() override
    {
        if (AudioManager* manager = GetAudioManager())
            manager->FixedUpdate();
    }
    // The two managers are tested separately, so a missing audio manager does not keep the sound
    // manager from updating. The audio manager goes first.
    void Update() override
    {
        if (AudioManager* manager = GetAudioManager())
            manager->Update();
        if (SoundManager* sounds = GetSoundManager())
            sounds->Update();
    }
    uint64_t GetDSPClock() override
    {
        AudioManager* manager = GetAudioManager();
        return manager != nullptr ? manager->GetDSPClock() : 0;
    }
    int GetOutputSampleRate() override
    {
        AudioManager* manager = GetAudioManager();
        return manager != nullptr ? manager->GetOutputSampleRate() : 0;
    }
    int GetDSPBufferLength() override
    {
        AudioManager* manager = GetAudioManager();
        return manager != nullptr ? manager->GetDSPBufferLength() : 0;
    }
    // The video textures' list, through the video module's entries.
    void StopVideoTextures() override { Run(GetVideoTextureListServices().stopAll); }
    void UpdateVideoTextures() override { Run(GetVideoTextureListServices().updateAll); }
    void PauseVideoTextures() override { Run(GetVideoTextureListServices().pauseAll); }
    void VideoTextureHookA() override { Run(GetVideoTextureListServices().hookA); }
    void VideoTextureHookB() override { Run(GetVideoTextureListServices().hookB); }
    // Returns a clip the caller can use, or null when the stream cannot be opened as one. The
    // legacy data and the reset come before InitFromStream, which works on the prepared object. On
    // failure the half-made clip is deleted here, so the caller has nothing to clean up.
    AudioClip* CreateAudioClipFromStream(IWWWStream* stream, const char* url, bool streamWhileDownloading, bool compressed,
                                         int soundType) override
    {
        AudioClip* clip = CreateObjectFromCode<AudioClip>(kMemBaseObject);
        clip->EnsureLegacyData();
        clip->Reset();
        if (!clip->InitFromStream(stream, url, streamWhileDownloading, compressed, soundType))
        {
            Object::DeleteInstance(clip);
            return nullptr;
        }
        return clip;
    }
    // Compares without regard to case against a fixed list of short names, with no leading dot.
    // "OGG" is lowered to "ogg" and matches; ".ogg" does not, and neither does null or an empty
    // text.
    bool IsAudioTypeKnown(const char* text) override
    {
        if (text == nullptr)
            return false;
        char lower[8] = {};
        const size_t length = std::strlen(text);
        // The buffer holds seven characters and the terminator. Longer texts cannot match a listed
        // name, so they are turned away before the copy, and the zeroed buffer keeps the copy
        // terminated.
        if (length >= sizeof(lower))
            return false;
        // The cast to unsigned char matters: tolower is undefined for negative values, which a
        // plain char can hold for non-ASCII bytes.
        for (size_t i = 0; i < length; ++i)
            lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        for (const char* known : {"ogg", "wav", "it", "xm", "s3m", "mod"})
            if (std::strcmp(lower, known) == 0)
                return true;
        return false;
    }
    // Script filters: the filter's unit, made on demand or not.
    audiokit::DSP* GetFilterDSP(void* filter) override { return filter != nullptr ? static_cast<AudioCustomFilter*>(filter)->GetDSP() : nullptr; }
    // The filter travels as an untyped pointer, and the casts here do no checking. The argument
    // must be a MonoBehaviour pointer, and the result must go back only to the filter entries of
    // this interface. The caller owns it until DeleteCustomFilter, which accepts null.
    void* CreateCustomFilter(void* behaviour) override { return new AudioCustomFilter(static_cast<MonoBehaviour*>(behaviour)); }
    void DeleteCustomFilter(void* filter) override { delete static_cast<AudioCustomFilter*>(filter); }
    audiokit::DSP* GetExistingFilterDSP(void* filter) override
    {
        return filter != nullptr ? static_cast<AudioCustomFilter*>(filter)->GetExistingDSP() : nullptr;
    }
    void SetFilterBypass(audiokit::DSP* dsp, bool bypass) override
    {
        if (dsp != nullptr)
            dsp->SetBypass(bypass);
    }
    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    void ApplyManagerSettings(int loadMode) override
    {
        if (AudioManager* manager = GetAudioManager())
            manager->AwakeAfterLoad(static_cast<AwakeFromLoadMode>(loadMode));
    }
    bool SelectOutputDevice(const uint8_t*) override { return false; }
    void SetInputDevice(const uint8_t*) override {}
    int GetOutputDriverCount() override
    {
        AudioManager* manager = GetAudioManager();
        return manager != nullptr ? manager->GetDriverCount() : 0;
    }
    // Without a manager the answer is true, so callers treat absent audio like disabled audio.
    bool IsAudioDisabled() override
    {
        AudioManager* manager = GetAudioManager();
        return manager == nullptr || manager->IsAudioDisabled();
    }
};

bool s_Created = false;
// Kept as the concrete type because IAudio's destructor is protected and not virtual; Destroy
// could not destroy the object through the base.
AudioModuleInterface* s_Interface = nullptr;
AudioModule::Callback s_FixedUpdate = nullptr;
AudioModule::Callback s_Update = nullptr;
AudioModule::Callback s_VideoTextures = nullptr;

// Fixed updates reach audio only while the world is playing; UpdateCallback has no such condition.
void FixedUpdateCallback()
{
    if (GetCachedWorldPlayingFlag())
        if (IAudio* audio = GetAudioInterface())
            audio->FixedUpdate();
}

// A player pause change made off the main thread (the shell's pause entries
// only warn there and go on), handed to audio at its next main-thread update:
// audio belongs to the main thread and stops the process on any other.
// -1 when none is pending, else 0 or 1.
std::atomic<int> s_PendingPlayerPause{-1};

void ApplyPendingPlayerPause(IAudio& audio)
{
    // The exchange reads and clears in one step, so a request stored by another thread meanwhile
    // is either taken now or left for the next update, never wiped unseen. If 1 and then 0 are
    // stored between two updates, only the 0 is applied.
    const int pending = s_PendingPlayerPause.exchange(-1);
    if (pending >= 0)
        audio.SetPausedByPlayer(pending != 0);
}

void UpdateCallback()
{
    if (IAudio* audio = GetAudioInterface())
    {
        // Applied first, so that this update already runs in the requested pause state.
        ApplyPendingPlayerPause(*audio);
        audio->Update();
    }
}

void VideoTexturesCallback()
{
    if (IsFrameRenderingEnabled())
        if (IAudio* audio = GetAudioInterface())
            audio->UpdateVideoTextures();
}

// The player-loop systems run the stored callbacks.
void AudioFixedUpdateSystem()
{
    if (s_FixedUpdate != nullptr)
        s_FixedUpdate();
}

void UpdateAudioSystem()
{
    if (s_Update != nullptr)
        s_Update();
}

void UpdateVideoTexturesSystem()
{
    if (s_VideoTextures != nullptr)
        s_VideoTextures();
}

// The player's pause and quit.
class PlayerAudio final : public IPlayerAudio
{
public:
    // On the main thread the change takes effect at once; on another it is only recorded. Without
    // an audio interface the request is dropped, not kept for later.
    void SetPaused(bool paused) override
    {
        IAudio* audio = GetAudioInterface();
        if (audio == nullptr)
            return;
        if (!CurrentThreadIsMainThread())
        {
            s_PendingPlayerPause.store(paused ? 1 : 0);
            return;
        }
        // Drops an older request from another thread, which would otherwise undo this newer one at
        // the next update. With 1 pending and false passed here, the pending value becomes -1 and
        // audio stays unpaused.
        s_PendingPlayerPause.store(-1);
        audio->SetPausedByPlayer(paused);
    }
    void OnPlayerQuit() override
    {
        if (IAudio* audio = GetAudioInterface())
            audio->StopVideoTextures();
    }
};
// Static, so the address given to the seam stays valid after InstallPlayerAudio returns.
PlayerAudio s_PlayerAudio;

void InstallPlayerAudio()
{
    Seam<IPlayerAudio>::Install(&s_PlayerAudio);
}

// The clock of the audio output that playable graphs following the audio
// clock read: the manager's kit output (0 while no kit is open).
class AudioOutputClock final : public IDirectorAudioClock
{
public:
    uint32_t GetOutputSampleRate() override
    {
        AudioManager* manager = GetAudioManager();
        return manager != nullptr ? static_cast<uint32_t>(manager->GetOutputSampleRate()) : 0u;
    }
    uint32_t GetBufferLength() override
    {
        AudioManager* manager = GetAudioManager();
        return manager != nullptr ? static_cast<uint32_t>(manager->GetDSPBufferLength()) : 0u;
    }
    uint64_t GetOutputClock() override
    {
        AudioManager* manager = GetAudioManager();
        return manager != nullptr ? manager->GetDSPClock() : 0u;
    }
};
AudioOutputClock s_AudioOutputClock;

void InstallAudioOutputClock()
{
    Seam<IDirectorAudioClock>::Install(&s_AudioOutputClock);
}

// Run at shut-down, so that graphs no longer find this clock once the audio module goes.
void RemoveAudioOutputClock()
{
    Seam<IDirectorAudioClock>::Install(nullptr);
}
} // namespace

IAudio* GetAudioInterface()
{
    return s_Interface;
}

namespace AudioModule
{
// A second call while created changes nothing, so the interface is neither replaced nor leaked.
void Create()
{
    if (s_Created)
        return;
    s_Created = true;
    void* memory = VELTO_MALLOC_ALIGNED(kMemAudio, sizeof(AudioModuleInterface), 16);
    // Built by placement new in memory from the audio label, which is why Destroy calls the
    // destructor itself and frees with the same label instead of using delete.
    s_Interface = new (memory) AudioModuleInterface();
    s_FixedUpdate = &FixedUpdateCallback;
    s_Update = &UpdateCallback;
    s_VideoTextures = &VideoTexturesCallback;
}

// Does nothing unless Create ran before. The callbacks are cleared ahead of the interface, and
// with the flag reset, Create can build everything anew.
void Destroy()
{
    if (!s_Created)
        return;
    s_Created = false;
    s_FixedUpdate = nullptr;
    s_Update = nullptr;
    s_VideoTextures = nullptr;
    s_Interface->~AudioModuleInterface();
    FreeMemory(s_Interface, kMemAudio);
    s_Interface = nullptr;
}

Callback GetFixedUpdateCallback()
{
    return s_FixedUpdate;
}
Callback GetUpdateCallback()
{
    return s_Update;
}
Callback GetVideoTexturesCallback()
{
    return s_VideoTextures;
}
} // namespace AudioModule

void RegisterAudioModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Audio", &AudioModule::Create, &AudioModule::Destroy);
    registration.AddClass(VELTO_MODULE_CLASS(AudioManager));
    registration.AddClass(VELTO_MODULE_CLASS(SampleClip));
    registration.AddClass(VELTO_MODULE_CLASS(AudioClip));
    registration.AddClass(VELTO_MODULE_CLASS(AudioBehaviour));
    registration.AddClass(VELTO_MODULE_CLASS(AudioSource));
    registration.AddClass(VELTO_MODULE_CLASS(AudioListener));
    // The loop gets the wrapper systems rather than the callbacks, because the callbacks come and
    // go with Create and Destroy while these functions stay valid.
    registration.JoinPlayerLoopSystem("FixedUpdate/AudioFixedUpdate", &AudioFixedUpdateSystem);
    registration.JoinPlayerLoopSystem("PostLateUpdate/UpdateAudio", &UpdateAudioSystem);
    registration.JoinPlayerLoopSystem("PostLateUpdate/UpdateVideoTextures", &UpdateVideoTexturesSystem);
    registration.FillSeamAtPlayerStart(&InstallPlayerAudio);
    registration.FillSeam(&InstallAudioFilterSlots);
    registration.AtShutdown(&AudioSampleProvider::ReleaseRegistry);
    registration.FillSeam(&InstallAudioOutputClock);
    registration.AtShutdown(&RemoveAudioOutputClock);
}
