#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"

class ModuleRegistration;
class AudioClip;
class IWWWStream;
namespace audiokit
{
class DSP;
}

// The audio module's interface object: what core code asks of audio
// (GetAudioInterface; absent while the module is not created). It forwards
// to the audio manager and the sound manager, and its video texture entries
// to the video module's list (VideoTextureListServices).
//
// Threads: main thread.
class IAudio
{
public:
    virtual void SetPause(bool paused) = 0;
    virtual void SetPausedByPlayer(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual uint64_t GetDSPClock() = 0;
    virtual int GetOutputSampleRate() = 0;
    virtual int GetDSPBufferLength() = 0;
    virtual void StopVideoTextures() = 0;
    virtual void UpdateVideoTextures() = 0;
    virtual void PauseVideoTextures() = 0;
    virtual void VideoTextureHookA() = 0;
    virtual void VideoTextureHookB() = 0;
    virtual AudioClip* CreateAudioClipFromStream(IWWWStream* stream, const char* url, bool streamWhileDownloading, bool compressed,
                                                 int soundType) = 0;
    virtual bool IsAudioTypeKnown(const char* text) = 0;
    virtual audiokit::DSP* GetFilterDSP(void* filter) = 0;
    virtual void* CreateCustomFilter(void* behaviour) = 0;
    virtual void DeleteCustomFilter(void* filter) = 0;
    virtual audiokit::DSP* GetExistingFilterDSP(void* filter) = 0;
    virtual void SetFilterBypass(audiokit::DSP* dsp, bool bypass) = 0;
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual void ApplyManagerSettings(int loadMode) = 0;
    virtual bool SelectOutputDevice(const uint8_t* guid) = 0;
    virtual void SetInputDevice(const uint8_t* guid) = 0;
    virtual int GetOutputDriverCount() = 0;
    virtual bool IsAudioDisabled() = 0;

protected:
    ~IAudio() = default;
};
// The interface while the module is created, else null.
IAudio* GetAudioInterface();

// The engine's list of video textures, as the interface's video texture
// entries walk it (filled by the video module; null entries do nothing):
// the per-frame update, the pause of a scene load that replaces the loaded
// scenes, the stop of the quit sequence and the two spare hooks.
struct VideoTextureListServices
{
    void (*updateAll)() = nullptr;
    void (*pauseAll)() = nullptr;
    void (*stopAll)() = nullptr;
    void (*hookA)() = nullptr;
    void (*hookB)() = nullptr;
};
VELTO_SEAM(VideoTextureListServices, GetVideoTextureListServices, "")

// Made once by the engine's initialisation (Create), removed at shut-down
// (Destroy); stores the three player-loop callbacks while it exists.
namespace AudioModule
{
void Create();
void Destroy();
// The player-loop callbacks in effect (null outside Create .. Destroy).
using Callback = void (*)();
Callback GetFixedUpdateCallback();
Callback GetUpdateCallback();
Callback GetVideoTexturesCallback();
} // namespace AudioModule

// The module's start-up parts (its descriptor's STARTUP): the audio manager
// class, the interface's creation and removal in the engine module "Audio",
// the player-loop systems "FixedUpdate/AudioFixedUpdate",
// "PostLateUpdate/UpdateAudio" and "PostLateUpdate/UpdateVideoTextures", and
// the player's pause and quit (IPlayerAudio). The internal calls act on the
// manager and the components themselves (the *.bindings units).
void RegisterAudioModule(ModuleRegistration& registration);
