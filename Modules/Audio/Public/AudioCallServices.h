#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

// What the internal calls of AudioSettings, AudioExtensionManager, AudioClip,
// AudioListener, AudioSource, Microphone and AudioSampleProvider need of the
// native audio module: the audio manager, clips, sources, listeners,
// recording devices and sample providers. The
// native objects are those the managed objects' cached pointers hold. The null
// default is "no audio system": queries answer 0, empty names and null, and
// changes do nothing. The audio module installs the audio manager's part
// (Modules/Audio/Public/AudioCalls.h).
class AudioCallServices
{
public:
    // One extension property of a listener or a source.
    struct ExtensionProperty
    {
        int32_t extensionName = 0;
        int32_t propertyName = 0;
        float value = 0.0f;
    };

    virtual ~AudioCallServices() = default;

    // The audio manager.
    virtual bool HasAudioSystem() { return false; }
    // Audio is switched off in the project's audio settings.
    virtual bool IsAudioDisabled() { return false; }
    virtual int32_t SpeakerMode() { return 0; }
    virtual int32_t OutputSampleRate() { return 0; }
    // The audio kit's result (0 success) and its error text.
    virtual int GetDSPBufferSize(uint32_t* bufferLength, int32_t* numBuffers)
    {
        (void)bufferLength;
        (void)numBuffers;
        return 0;
    }
    virtual const char* ErrorText(int result)
    {
        (void)result;
        return "Unknown error.";
    }
    virtual core::string SpatializerPluginName() { return core::string(); }
    virtual core::string AmbisonicDecoderPluginName() { return core::string(); }
    virtual Object* ActiveListener() { return nullptr; }

    // Clips.
    virtual float ClipLength(Object* clip)
    {
        (void)clip;
        return 0.0f;
    }
    virtual bool ClipIsReadyToPlay(Object* clip)
    {
        (void)clip;
        return false;
    }
    virtual bool ClipIsAmbisonic(Object* clip)
    {
        (void)clip;
        return false;
    }
    // A new native clip with a new instance id.
    virtual Object* CreateClip() { return nullptr; }
    virtual void CreateUserSound(Object* clip, const core::string& name, int32_t lengthSamples, int16_t channels, int32_t frequency,
                                 bool stream)
    {
        (void)clip;
        (void)name;
        (void)lengthSamples;
        (void)channels;
        (void)frequency;
        (void)stream;
    }

    // The extension properties of a listener or a source; null for none.
    virtual dynamic_array<ExtensionProperty>* ExtensionProperties(Object* listenerOrSource)
    {
        (void)listenerOrSource;
        return nullptr;
    }

    // Sources.
    virtual void SetVolume(Object* source, float volume)
    {
        (void)source;
        (void)volume;
    }
    virtual float Time(Object* source)
    {
        (void)source;
        return 0.0f;
    }
    virtual void SetTime(Object* source, float seconds)
    {
        (void)source;
        (void)seconds;
    }
    virtual void SetTimeSamples(Object* source, int32_t samples)
    {
        (void)source;
        (void)samples;
    }
    virtual Object* Clip(Object* source)
    {
        (void)source;
        return nullptr;
    }
    // Stops the main channel (one-shots keep playing); then SetClip.
    virtual void StopMainChannel(Object* source) { (void)source; }
    virtual void SetClip(Object* source, Object* clip)
    {
        (void)source;
        (void)clip;
    }
    // A negative time plays after minus that many seconds.
    virtual void Play(Object* source, double time)
    {
        (void)source;
        (void)time;
    }
    // Stops the source and its one-shots.
    virtual void Stop(Object* source) { (void)source; }
    virtual bool IsPlaying(Object* source)
    {
        (void)source;
        return false;
    }
    // The source, its playing channel; one-shots never loop.
    virtual void SetLoop(Object* source, bool loop)
    {
        (void)source;
        (void)loop;
    }
    virtual void SetPlayOnAwake(Object* source, bool playOnAwake)
    {
        (void)source;
        (void)playOnAwake;
    }
    virtual bool Spatialize(Object* source)
    {
        (void)source;
        return false;
    }
    virtual bool Mute(Object* source)
    {
        (void)source;
        return false;
    }
    virtual void SetMute(Object* source, bool mute)
    {
        (void)source;
        (void)mute;
    }

    // Recording devices: the id of a device by name (false: none such),
    // recording into a new clip (its instance id, 0 when none started), and
    // the recording position in samples.
    virtual bool FindRecordingDevice(const core::string& name, int32_t* deviceID)
    {
        (void)name;
        (void)deviceID;
        return false;
    }
    virtual int32_t StartRecording(int32_t deviceID, bool loop, int32_t lengthSeconds, int32_t frequency)
    {
        (void)deviceID;
        (void)loop;
        (void)lengthSeconds;
        (void)frequency;
        return 0;
    }
    virtual int32_t RecordPosition(int32_t deviceID)
    {
        (void)deviceID;
        return 0;
    }

    // Sample providers: the managed counterpart of the provider of that id
    // (null: none).
    virtual void SetSampleProviderScriptingObject(uint32_t providerId, ScriptingObjectPtr object)
    {
        (void)providerId;
        (void)object;
    }
};
VELTO_SEAM(AudioCallServices, GetAudioCallServices, "")
