#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/PropertyName.h"

// The managed audio classes: clips (with the clips whose samples a script
// supplies), sources, the listener and the project-wide audio queries. The
// shells hold no native state: their members call the engine through one
// internal call each, which raises System.NullReferenceException for a
// shell whose native object is gone.
namespace VeltoEngine
{
class AudioClip;
class AudioSettings;
class AudioSourcePlugin;
class AudioListenerPlugin;
namespace delegate_tags
{
struct SampleReadCallbackTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
struct SamplePositionCallbackTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
struct ConfigurationChangedHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

class AudioClip final : public Object
{
    MANAGED_CLASS(AudioClip, Object)

public:
    // Fills the interleaved samples in place; the array is reused by the
    // next request and must not be kept.
    using SampleReadCallback = managed::DelegateOf<delegate_tags::SampleReadCallbackTag, void(managed::Array<float>*)>;
    // The new read position in sample frames.
    using SamplePositionCallback = managed::DelegateOf<delegate_tags::SamplePositionCallbackTag, void(int32_t)>;

    void Construct();

    float get_length();
    bool get_isReadyToPlay();
    bool get_ambisonic();

    // A clip whose samples come from the callbacks (either may be null).
    // The checks run in this order: a null name raises
    // System.NullReferenceException; a length, then a channel count, then a
    // frequency of 0 or less raises System.ArgumentException.
    static managed::Ref<AudioClip> CreateUserClip(managed::String* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream,
                                                  SampleReadCallback* pcmreadercallback, SamplePositionCallback* pcmsetpositioncallback);

    // Each an atomic exchange loop on its field.
    void add_m_PCMReaderCallback(SampleReadCallback* value);
    void remove_m_PCMReaderCallback(SampleReadCallback* value);
    void add_m_PCMSetPositionCallback(SamplePositionCallback* value);
    void remove_m_PCMSetPositionCallback(SamplePositionCallback* value);

    // Called by the engine: the read on the audio kit's thread with the
    // shared sample array, the position where the kit seeks.
    void InvokePCMReaderCallback_Internal(managed::Array<float>* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);

    managed::Ref<SampleReadCallback> m_PCMReaderCallback;
    managed::Ref<SamplePositionCallback> m_PCMSetPositionCallback;

private:
    static managed::Ref<AudioClip> Construct_Internal();
    void Init_Internal(managed::String* name, int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream);
};

class AudioBehaviour : public Behaviour
{
    MANAGED_CLASS(AudioBehaviour, Behaviour)
};

class AudioSource final : public AudioBehaviour
{
    MANAGED_CLASS(AudioSource, AudioBehaviour)

public:
    void set_volume(float value);
    float get_time();
    void set_time(float value);
    void set_timeSamples(int32_t value);
    managed::Ref<AudioClip> get_clip();
    void set_clip(AudioClip* value);
    // A delay in samples of the output rate; the engine warns about a
    // non-zero one (the delayed form is deprecated).
    void Play(uint64_t delay);
    // Play without a delay: never the deprecation warning.
    void PlayImmediately() { Play(0); }
    void Stop();
    bool get_isPlaying();
    void set_loop(bool value);
    void set_playOnAwake(bool value);
    bool get_spatialize() { return get_spatializeInternal(); }
    bool get_mute();
    void set_mute(bool value);
    int32_t GetNumExtensionProperties();
    float ReadExtensionPropertyValue(int32_t index);
    PropertyName ReadExtensionName(int32_t sourceIndex);
    PropertyName ReadExtensionPropertyName(int32_t sourceIndex);
    void ClearExtensionProperties(PropertyName extensionName);
    // The source's extension of the type: the one it has when live, else a
    // new scriptable object of the type when that is a source extension
    // (null otherwise), kept in its field.
    managed::Ref<AudioSourcePlugin> AddSpatializerPlugin(managed::Type* pluginType);
    managed::Ref<AudioSourcePlugin> AddAmbisonicPlugin(managed::Type* pluginType);

    managed::Ref<AudioSourcePlugin> spatializerExtension;
    managed::Ref<AudioSourcePlugin> ambisonicExtension;

private:
    bool get_spatializeInternal();
};

class AudioListener final : public AudioBehaviour
{
    MANAGED_CLASS(AudioListener, AudioBehaviour)

public:
    int32_t GetNumExtensionProperties();
    float ReadExtensionPropertyValue(int32_t index);
    PropertyName ReadExtensionName(int32_t listenerIndex);
    PropertyName ReadExtensionPropertyName(int32_t listenerIndex);
    void ClearExtensionProperties(PropertyName extensionName);
    managed::Ref<AudioListenerPlugin> AddPlugin(managed::Type* pluginType);

    managed::Ref<AudioListenerPlugin> spatializerExtension;
};

// The static audio queries and the configuration-changed event.
class AudioSettings final : public managed::Object
{
    MANAGED_CLASS(AudioSettings, managed::Object)

public:
    using ConfigurationChangedHandler = managed::DelegateOf<delegate_tags::ConfigurationChangedHandlerTag, void(bool)>;

    static int32_t get_speakerMode();
    static int32_t get_outputSampleRate();
    static void GetDSPBufferSize(int32_t* bufferLength, int32_t* numBuffers);
    static managed::Ref<managed::String> GetSpatializerPluginName();
    static managed::Ref<managed::String> GetAmbisonicDecoderPluginName();

    static void add_OnAudioConfigurationChanged(ConfigurationChangedHandler* value);
    static void remove_OnAudioConfigurationChanged(ConfigurationChangedHandler* value);
    // Called by the audio manager from its update.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
    // Called by the audio manager at the end of each update: the extension
    // manager's pass.
    static void InvokeOnAudioManagerUpdate();
    // Called by a source as it starts playing: its spatializer, and its
    // ambisonic decoder for an ambisonic clip, made ready to play.
    static void InvokeOnAudioSourcePlay(AudioSource* source);

private:
    AudioSettings() = default;
};

class AudioSettingsStatics final : public managed::Object
{
    MANAGED_CLASS(AudioSettingsStatics, managed::Object)

public:
    managed::Ref<AudioSettings::ConfigurationChangedHandler> OnAudioConfigurationChanged;
};

template <class R, class... A, class Builder> void delegate_tags::SampleReadCallbackTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "SampleReadCallback", "VeltoEngine.AudioModule.dll").template NestedIn<AudioClip>();
}
template <class R, class... A, class Builder> void delegate_tags::SamplePositionCallbackTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "SamplePositionCallback", "VeltoEngine.AudioModule.dll").template NestedIn<AudioClip>();
}
template <class R, class... A, class Builder> void delegate_tags::ConfigurationChangedHandlerTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "ConfigurationChangedHandler", "VeltoEngine.AudioModule.dll").template NestedIn<AudioSettings>();
}
} // namespace VeltoEngine
