#pragma once

#include <cstdint>

#include <vector>

#include "Modules/Audio/Sources/AudioBehaviour.h"
#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sound/SoundChannel.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioClip;
class AudioCustomFilter;


// The values the source computes for its channels on each update; zeroed by
// construction and Reset.
struct AudioSourceCache
{
    // World position at the last update (velocities are measured from it).
    Vector3f position = Vector3f::zero;
    Vector3f velocity = Vector3f::zero;
    float distance = 0.0f;
    float spatialBlendLevel = 0.0f;
    float spread = 0.0f;
    float stereoPan = 0.0f;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float reverbZoneMix = 0.0f;
    int32_t reverbLevel = 0;
    float dopplerPitch = 1.0f;
    float dopplerLevel = 0.0f;
    Matrix4x4f sourceMatrix = Matrix4x4f::identity;
    Matrix4x4f listenerMatrix = Matrix4x4f::identity;
    int32_t speakerChannels = 2;
    float distanceAttenuation = 0.0f;
    float volume = 0.0f;
    bool mute = false;
    int32_t priority = 0;
};

// An extension property of a source or a listener (12 bytes): extension
// and property name ids and the value.
struct AudioExtensionProperty
{
    int32_t extensionName = 0;
    int32_t propertyName = 0;
    float value = 0.0f;
};
static_assert(sizeof(AudioExtensionProperty) == 12, "extension properties are three 4-byte fields");

// The component that plays a clip in the scene: its playback settings, its
// distance model (three rolloff modes and the four distance curves, kept
// over distance / MaxDistance) and its stored form with the conversion of
// older data.
//
// Threads: main thread.
class AudioSource : public AudioBehaviour, public AudioSourceLink
{
    VELTO_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 82;
    static constexpr int kStoredVersion = 4;

    enum RolloffMode : int32_t
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };

    AudioSource(MemLabelId label, ObjectCreationMode mode);
    ~AudioSource() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void PrepareForDestruction() override;

    // Playback.
    // 0 starts at the next manager update, a negative delay that many
    // seconds from now, a positive one at that time on the DSP clock.
    void Play(double delay);
    void Stop(bool stopAll);
    // Stops everything and releases what the source made on the kit (when
    // it is disabled, and when the kit shuts down).
    void Cleanup();
    bool IsPlaying() const;
    // A change that makes or drops the spatializer rebuilds the routing.
    void SetSpatialize(bool spatialize);
    float GetSecPosition() const;
    void SetSecPosition(float seconds);
    void SetSamplePosition(uint32_t samples);
    uint32_t GetSamplePosition() const { return m_SamplePosition; }
    const SoundChannel& GetChannel() const { return m_Channel; }
    bool IsPendingPlay() const { return m_PendingPlay; }
    bool HasScheduledStartDelay() const { return m_HasScheduledStartDelay; }
    void CorrectScheduledTime(uint64_t clocks);
    // Routes a sample provider's channel through this source.
    void AddProviderChannel(const SoundChannel& channel);
    const std::vector<SoundChannel>& GetProviderChannels() const { return m_ProviderChannels; }

    // Extension properties.
    int GetNumExtensionProperties() const { return static_cast<int>(m_ExtensionProperties.size()); }
    int32_t ReadExtensionName(int index) const;
    int32_t ReadExtensionPropertyName(int index) const;
    float ReadExtensionPropertyValue(int index) const;
    void ClearExtensionProperties(int32_t extensionName);
    void AppendExtensionProperty(const AudioExtensionProperty& property) { m_ExtensionProperties.push_back(property); }
    dynamic_array<AudioExtensionProperty>& GetExtensionProperties() { return m_ExtensionProperties; }

    // The manager's hooks.
    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void FixedUpdate() override;
    void UpdatePauseState() override;
    bool HasChannel() const override { return !m_Channel.IsNull(); }
    void SetChannelStartDelay(uint32_t high, uint32_t low) override;
    void SetHasScheduledStart(bool scheduled) override { m_HasScheduledStartDelay = scheduled; }

    // The 3D update.
    void UpdatePlayingChannels();
    int GetUpdateMode() const;
    void UpdateCache();
    // The source's world velocity at position: its own rigid body's, through
    // the physics module, else the delta from the cached position.
    Vector3f MeasureVelocity(const Vector3f& position) const;
    void ApplySettings();
    // Pushes the cache to one channel; whether it is virtual (true for a
    // dead channel).
    bool ApplyCacheToChannel(const SoundChannel& channel);
    float CalculateRolloff(float distance) const;

    // Settings.
    AudioClip* GetAudioClip() const;
    void SetAudioClip(AudioClip* clip);
    PPtr<Object> GetOutputAudioMixerGroup() const { return m_OutputAudioMixerGroup; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return m_Mute; }
    void SetMute(bool mute) { m_Mute = mute; }
    bool GetSpatialize() const { return m_Spatialize; }
    bool GetSpatializePostEffects() const { return m_SpatializePostEffects; }
    void SetSpatializePostEffects(bool post) { m_SpatializePostEffects = post; }
    int32_t GetPriority() const { return m_Priority; }
    void SetPriority(int32_t priority) { m_Priority = priority; }
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetDopplerLevel(float level) { m_DopplerLevel = level; }
    float GetMinDistance() const { return m_MinDistance; }
    void SetMinDistance(float distance) { m_MinDistance = distance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetMaxDistance(float distance) { m_MaxDistance = distance; }
    float GetPan2D() const { return m_Pan2D; }
    int32_t GetRolloffMode() const { return m_RolloffMode; }
    void SetRolloffMode(int32_t mode) { m_RolloffMode = mode; }
    bool GetBypassEffects() const { return m_BypassEffects; }
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassEffects(bool bypass) { m_BypassEffects = bypass; }
    void SetBypassListenerEffects(bool bypass) { m_BypassListenerEffects = bypass; }
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetPan2D(float pan) { m_Pan2D = pan; }
    AnimationCurve& GetRolloffCurve() { return m_RolloffCustomCurve; }
    AnimationCurve& GetSpatialBlendCurve() { return m_PanLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return m_SpreadCustomCurve; }
    AnimationCurve& GetReverbZoneMixCurve() { return m_ReverbZoneMixCustomCurve; }
    const AudioSourceCache& GetCache() const { return m_Cache; }
    bool IsLoadedFromOldVersion() const { return m_LoadedFromOldVersion; }

private:
    // The rolloff curve version 1 data describes with a factor and volume
    // bounds, kept over distance / MaxDistance.
    void BuildLegacyRolloffCurve(float minVolume, float maxVolume, float rolloffFactor);
    // Version 2 kept three curves over the absolute distance.
    void ScaleDistanceCurvesToMaxDistance();

    PPtr<Object> m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    bool m_SpatializePostEffects = false;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 500.0f;
    float m_Pan2D = 0.0f;
    int32_t m_RolloffMode = kRolloffLogarithmic;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;

    AudioSourceCache m_Cache;
    bool m_LoadedFromOldVersion = false;

    SoundChannel m_Channel;
    std::vector<SoundChannel> m_ProviderChannels;
    dynamic_array<AudioExtensionProperty> m_ExtensionProperties{kMemDynamicArray};
    audiokit::ChannelGroup* m_DryGroup = nullptr;
    bool m_PendingPlay = false;
    bool m_HasScheduledStartDelay = false;
    int32_t m_UpdateMode = 0;
    uint64_t m_PauseDSPClock = 0;
    uint32_t m_SamplePosition = 0;

    void InitializeGroups();
    void MuteProviderChannels();

public:
    // The effect routing: the dry group (m_DryGroup) under the wet group or
    // the output, the wet group with the game object's script filters, the
    // spatializer before or after them.
    audiokit::ChannelGroup* CreateEffectGroups();
    // A component added to the game object joins the chain ("OnDidAddComponent").
    static void InitializeClass();
    void SetupGroups() override;
    void ApplyFilters();
    void ReleaseEffectGroups();
    void ReleaseIdleFilterDSPs(bool force);
    // The script filters' units of the game object in component order
    // (made on demand with create); whether there is any.
    bool GetFilterDSPs(std::vector<audiokit::DSP*>& out, bool create) const;
    audiokit::ChannelGroup* GetDryGroup() const { return m_DryGroup; }
    audiokit::ChannelGroup* GetWetGroup() const { return m_WetGroup; }
    audiokit::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    // The script filter this source plays as its sound when it has no clip,
    // kept out of its chain.
    AudioCustomFilter* GetCustomFilterSource() const { return m_CustomFilterSource; }
    // Switches the spatializer on or off (off while every channel is virtual
    // and the manager lets effects be virtualized).
    void SetSpatializerActive(bool active);
    bool IsSpatializerInactive() const { return m_SpatializerInactive; }
    // An ambisonic clip's decoder on the channel, made from the manager's
    // decoder definition; without one the source warns and plays on.
    void InitializeAmbisonicDecoder(const SoundChannel& channel);
    // The decoder's data block: what the source writes for the decoder.
    struct AmbisonicData
    {
        Matrix4x4f listenerMatrix;
        Matrix4x4f sourceMatrix;
        float spatialBlend;
        float reverbZoneMix;
        float spread;
        float stereoPan;
        void* distanceAttenuationCallback;
        int32_t speakerChannels;
        float volume;
        // positive infinity: not read from the decoder yet.
        dynamic_array<float> parameters;
    };
    const AmbisonicData* GetAmbisonicData() const { return m_AmbisonicData; }
    void UpdateAmbisonicData();

private:
    audiokit::ChannelGroup* m_WetGroup = nullptr;
    audiokit::DSP* m_SpatializerDSP = nullptr;
    void* m_SpatializerData = nullptr;
    bool m_SpatializerInactive = false;
    AudioCustomFilter* m_CustomFilterSource = nullptr;
    AmbisonicData* m_AmbisonicData = nullptr;
    void ReattachProviderChannels();
    // Plays the first script filter of the game object as the sound; false
    // when the kit refused to play it.
    bool PlayCustomFilter();
    void ReleaseAmbisonicData();
};

void RegisterClass_AudioSource(const char* moduleName);

template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    if constexpr (TransferFunction::kIsReading)
        if (!transfer.IsCurrentVersion())
            m_LoadedFromOldVersion = true;
    if (transfer.IsStoredVersion(1))
    {
        float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
        transfer.Transfer(m_AudioClip, "m_audioClip");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(m_Loop, "Loop");
        BuildLegacyRolloffCurve(minVolume, maxVolume, rolloffFactor);
        m_RolloffMode = kRolloffCustom;
        return;
    }
    transfer.TransferWithTypeString(m_OutputAudioMixerGroup, "OutputAudioMixerGroup", "PPtr<AudioMixerGroup>");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if (transfer.IsStoredVersion(2))
        ScaleDistanceCurvesToMaxDistance();
}
