#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Seam.h"
#include "Modules/Audio/Sources/ReverbZone.h"
#include "Modules/Audio/Sound/SoundHandle.h"

class SoundManager;
class AudioPluginDefinitionHandle;
class AudioScriptBuffers;
class AudioClip;
class AudioPlayableOutput;
class AudioMixer;
class IWWWStream;

// What the manager asks of an audio source on its lists; the source
// component owns one and answers for itself. The defaults stand for a source
// with no channel.
class AudioSourceLink
{
public:
    virtual ~AudioSourceLink() = default;
    // Whether the source's kit channel exists.
    virtual bool HasChannel() const { return false; }
    // The DSP-clock start of the source's channel (through its wrapper).
    virtual void SetChannelStartDelay(uint32_t high, uint32_t low)
    {
        (void)high;
        (void)low;
    }
    virtual void SetHasScheduledStart(bool scheduled) { (void)scheduled; }
    virtual void UpdatePauseState() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    // Places the source's groups under its output again (a mixer it plays
    // into was started or re-routed).
    virtual void SetupGroups() {}

    ListNode<AudioSourceLink> activeNode{this};
    ListNode<AudioSourceLink> scheduleNode{this};
    // Seconds: > 0 an absolute start on the clock without paused time, < 0
    // that many seconds after now, 0 at once.
    double scheduledDelay = 0.0;
};

// The same for a listener: its per-frame and fixed-step operations.
class AudioListenerLink
{
public:
    virtual ~AudioListenerLink() = default;
    virtual void Update() {}
    virtual void FixedUpdate() {}
    // The listener's world-to-local matrix.
    virtual Matrix4x4f GetWorldToLocalMatrix() const { return Matrix4x4f::identity; }
    // Where the listener was at its last update, and how fast it moved.
    virtual Vector3f GetPosition() const { return Vector3f::zero; }
    virtual Vector3f GetVelocity() const { return Vector3f::zero; }

    ListNode<AudioListenerLink> node{this};
};

// Which kit output the manager's output type 0 ("let the kit choose")
// opens. With the boot option "audio-wav-output" (a file path) the kit's WAV
// file output, writing what it mixes there; else in a windowed run the kit's
// device output; otherwise no device at all, so that a start falls back to
// the no-sound output. Tests put the memory output (and its stand-in
// device's refusals) in its place.
class AudioOutputServices
{
public:
    static constexpr int kNoDevice = -1;
    virtual ~AudioOutputServices() = default;
    virtual int DefaultOutput();
    // Called on every kit system the manager has just created.
    virtual void PrepareSystem(audiokit::System& system);
};
VELTO_SEAM(AudioOutputServices, GetAudioOutputServices, "(tests)")

// The effect plug-in definitions the manager picks its spatializer and
// ambisonic decoder from, by name. The default answers the registry of the
// statically linked plug-ins' definitions (AudioPluginDefinition.h).
class AudioPluginRegistry
{
public:
    // Kind flags of a definition: bit 1 spatializer, bit 2 ambisonic decoder.
    static constexpr uint32_t kSpatializer = 2;
    static constexpr uint32_t kAmbisonicDecoder = 4;
    virtual ~AudioPluginRegistry() = default;
    // Appends every definition whose kind flags share a bit with flags.
    virtual void GetDefinitionsWithFlags(std::vector<AudioPluginDefinitionHandle*>& out, uint32_t flags)
    {
        (void)out;
        (void)flags;
    }
    // The definition's name (NUL-terminated).
    virtual const char* GetDefinitionName(const AudioPluginDefinitionHandle& definition)
    {
        (void)definition;
        return "";
    }
};
VELTO_SEAM_DEFAULT(AudioPluginRegistry, GetAudioPluginRegistry, "(tests)")

// The project's audio settings (manager slot 3) and the owner of the audio
// kit: its system, the master group, the four engine groups
// "FX_IgnoreVol", "FX_UseVol", "NoFX_IgnoreVol", "NoFX_UseVol", the
// "MasterDSP" unit and the sound manager. Starts the kit on load, runs every
// frame, keeps the pause clock and the registries of audio objects.
//
// Threads: main thread. The kit calls the memory and file hooks on its own
// threads; they touch no manager state.
class AudioManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 11;

    AudioManager(MemLabelId label, ObjectCreationMode mode);
    ~AudioManager() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void PrepareForDestruction() override;

    // Settings.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    void SetRolloffScale(float scale) { m_RolloffScale = scale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int32_t GetSpeakerModeSetting() const { return m_DefaultSpeakerMode; }
    void SetSpeakerModeSetting(int32_t mode) { m_DefaultSpeakerMode = mode; }
    int32_t GetSampleRateSetting() const { return m_SampleRate; }
    void SetSampleRateSetting(int32_t rate) { m_SampleRate = rate; }
    int32_t GetDSPBufferSize() const { return m_DSPBufferSize; }
    int32_t GetRequestedDSPBufferSize() const { return m_RequestedDSPBufferSize; }
    void SetRequestedDSPBufferSize(int32_t length) { m_RequestedDSPBufferSize = length; }
    int32_t GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    void SetVirtualVoiceCount(int32_t count) { m_VirtualVoiceCount = count; }
    int32_t GetRealVoiceCount() const { return m_RealVoiceCount; }
    void SetRealVoiceCount(int32_t count) { m_RealVoiceCount = count; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    void SetDisableAudio(bool disable) { m_DisableAudio = disable; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    const core::string& GetSpatializerPlugin() const { return m_SpatializerPlugin; }
    void SetSpatializerPlugin(const core::string& name) { m_SpatializerPlugin = name; }
    const core::string& GetAmbisonicDecoderPlugin() const { return m_AmbisonicDecoderPlugin; }
    void SetAmbisonicDecoderPlugin(const core::string& name) { m_AmbisonicDecoderPlugin = name; }

    // The kit and what the manager made on it (null without a system).
    audiokit::System* GetFMODSystem() const { return m_FMODSystem; }
    audiokit::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    audiokit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    audiokit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    audiokit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    audiokit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    audiokit::DSP* GetMasterDSP() const { return m_MasterDSP; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    bool IsEmulatedOutput() const { return m_IsEmulatedOutput; }
    uint32_t GetDefaultDSPBufferLength() const { return m_DefaultDSPBufferLength; }
    const core::string& GetLastErrorText() const { return m_LastErrorText; }
    int32_t GetLastErrorCode() const { return m_LastErrorCode; }

    // Start-up and shut-down of the kit.
    bool StartSoundSystem(int outputType);
    bool OpenOutput(bool forceDriverRate, int outputType);
    void CloseSoundSystem();
    void RerouteReverbDSPs();
    // True for result 0; otherwise records the failure and logs
    // "%s: \"%s\" (%d)" (message, error text, code).
    bool CheckFMODResult(int result, const char* message);

    // The frame.
    void Update();
    void FixedUpdate();
    void SetPause(bool paused);
    void SetPausedByPlayer(bool paused);
    bool IsPaused() const { return m_IsPaused; }
    bool IsPausedByPlayer() const { return m_IsPausedByPlayer; }
    void UpdatePauseState();
    void StartScheduledSources();
    void ScheduleSource(AudioSourceLink& source, double delay);
    void AddActiveSource(AudioSourceLink& source) { m_Sources.push_back(source.activeNode); }
    void RemoveSource(AudioSourceLink& source);
    void AddListener(AudioListenerLink& listener) { m_Listeners.push_back(listener.node); }
    void RemoveListener(AudioListenerLink& listener) { listener.node.RemoveFromList(); }
    // The reverb zones whose kit reverbs go with the kit's close and come
    // back with its restart.
    void AddReverbZone(ReverbZone& zone) { m_ReverbZones.push_back(zone.node); }
    void RemoveReverbZone(ReverbZone& zone) { zone.node.RemoveFromList(); }
    List<ListNode<ReverbZone>>& GetReverbZones() { return m_ReverbZones; }
    // The audio playable outputs whose trees give back their kit state when
    // the kit closes (Director/AudioPlayable.cpp).
    void AddPlayableOutput(AudioPlayableOutput& output);
    void RemovePlayableOutput(AudioPlayableOutput& output);
    List<ListNode<AudioPlayableOutput>>& GetPlayableOutputs() { return m_PlayableOutputs; }
    // The mixers stepped every frame and released when the kit closes.
    void AddMixer(AudioMixer& mixer);
    List<ListNode<AudioMixer>>& GetMixers() { return m_Mixers; }
    AudioListenerLink* GetActiveListener();
    // Kit listener 0 takes the attributes; the manager keeps the newest
    // listener's world-to-local matrix.
    void UpdateListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up, const Vector3f& forward);
    const Matrix4x4f& GetListenerMatrix() const { return m_ListenerMatrix; }
    uint64_t GetDSPClock() const;
    int GetOutputSampleRate() const;
    int GetDriverCount() const;
    int GetDSPBufferLength() const;
    uint64_t GetPausedClockTotal() const { return m_PausedClockTotal; }
    uint64_t GetPauseStartClock() const { return m_PauseStartClock; }
    List<ListNode<AudioSourceLink>>& GetActiveSources() { return m_Sources; }
    List<ListNode<AudioSourceLink>>& GetScheduledSources() { return m_ScheduledSources; }

    // The plug-in definitions named by the settings, or null; the names in
    // use (empty when none matches). A name once matched is answered from
    // its cache while the setting stays the same.
    AudioPluginDefinitionHandle* GetSpatializerDefinition();
    AudioPluginDefinitionHandle* GetAmbisonicDecoderDefinition(uint32_t kindFlags);
    core::string GetSpatializerName();
    core::string GetAmbisonicDecoderName(uint32_t kindFlags);

    // The host state record shared with effect units; "MasterDSP" moves its
    // clock on the kit's mixer thread.
    struct HostState
    {
        std::atomic<uint64_t> dspClock{0};
        uint32_t flags = 0;
        uint32_t sampleRate = 0;
        uint32_t dspBufferLength = 0;
    };
    const HostState& GetHostState() const { return m_HostState; }
    // The scripting sample buffers, made on first use and kept until
    // PrepareForDestruction.
    AudioScriptBuffers& GetScriptBuffers();
    // The buffers when made, else null: what the kit's threads and clean-up
    // ask (neither makes them).
    AudioScriptBuffers* GetScriptBuffersIfPresent() const { return m_ScriptBuffers; }
    // A kit sound reading a download through the clip's file callbacks;
    // none without a kit system or when the kit refuses it (its text and
    // code become the last error).
    SoundHandle::Instance* CreateFMODSoundFromWWW(IWWWStream* stream, int32_t soundType, int32_t sampleFormat, int32_t frequency,
                                                  int32_t channels, bool streamFlag, bool compressedFlag, AudioClip* clip);
    void AdvanceHostClock(uint32_t frames) { m_HostState.dspClock.fetch_add(frames, std::memory_order_relaxed); }

    // Device changes and the configuration notification.
    static audiokit::Result SystemCallback(audiokit::System* system, int type, void* data1, void* data2);
    // Makes the driver with that GUID (16 bytes; null or zero: driver 0) the
    // kit's output driver.
    bool SelectOutputDevice(const uint8_t* guid);
    void SetInputDevice(const uint8_t* guid);
    const uint8_t* GetOutputDeviceGUID() const { return m_OutputDeviceGUID; }
    const uint8_t* GetInputDeviceGUID() const { return m_InputDeviceGUID; }
    void ResetSoundSystem();
    void DispatchConfigurationChanged();
    bool StopAudioRender();
    void ApplyDeferredDeviceChange();
    bool IsResetRequested() const { return m_ResetRequested; }
    bool IsConfigurationChangePending() const { return m_ConfigurationChanged; }
    bool IsDeviceChangePending() const { return m_DeviceWasChanged; }

    // Whether the kit mixes the output (the memory output in tests mixes on
    // request).
    int GetOpenedOutput() const;

    // Recording devices (AudioRecordDevices.cpp): the names in driver order,
    // made unique with " 1", " 2" (the name map rebuilt); a name's driver (an
    // empty name: the input device's, else 0; -1 for none); a recording into
    // a new clip named "Microphone" (its instance id, 0 when none started)
    // and the recording's position in frames. EndMicrophone stops the
    // driver's recording, IsRecording tells whether it runs, GetDeviceCaps
    // gives the frequencies it takes (0 and 0 without it).
    std::vector<core::string> GetRecordDevices();
    int32_t GetRecordDeviceIndex(const core::string& name);
    SoundHandle::Instance* CreateRecordSound(int32_t driver, int32_t lengthSeconds, int32_t frequency, AudioClip* clip);
    int32_t StartMicrophone(int32_t driver, bool loop, int32_t lengthSeconds, int32_t frequency);
    uint32_t GetRecordPosition(int32_t driver);
    void EndMicrophone(int32_t driver);
    bool IsRecording(int32_t driver);
    void GetDeviceCaps(int32_t driver, int32_t* minFrequency, int32_t* maxFrequency);

private:
    void ApplyVolumeAndSettings();

    // Settings, in transfer order.
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_DopplerFactor = 1.0f;
    int32_t m_DefaultSpeakerMode = 2;
    int32_t m_SampleRate = 0;
    int32_t m_DSPBufferSize = 0;
    int32_t m_VirtualVoiceCount = 512;
    int32_t m_RealVoiceCount = 32;
    core::string m_SpatializerPlugin;
    core::string m_AmbisonicDecoderPlugin;
    core::string m_SpatializerNameCache;
    core::string m_AmbisonicDecoderNameCache;
    bool m_DisableAudio = false;
    bool m_VirtualizeEffects = true;
    int32_t m_RequestedDSPBufferSize = 0;

    // The kit.
    audiokit::System* m_FMODSystem = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    audiokit::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    audiokit::DSP* m_MasterDSP = nullptr;
    SoundManager* m_SoundManager = nullptr;
    int m_RendererOutputKind = 0;
    int m_OutputKind = 0;

    float m_VolumeApplied = 1.0f;
    bool m_IsPaused = false;
    bool m_IsPausedByPlayer = false;
    uint64_t m_PausedClockTotal = 0;
    uint64_t m_PauseStartClock = 0;
    uint32_t m_DriverCaps = 0;
    int32_t m_DriverSpeakerMode = 2;
    int32_t m_DriverSystemRate = 0;
    struct AudioOutputSettings
    {
        int32_t speakerMode = 2;
        int32_t sampleRate = 0;
        int32_t dspBufferLength = 0;
        int32_t virtualVoices = 512;
        int32_t realVoices = 32;
        int32_t requestedDSPBufferLength = 0;
    } m_Applied;
    uint32_t m_DefaultDSPBufferLength = 0;
    core::string m_LastErrorText;
    int32_t m_LastErrorCode = 0;
    bool m_IsEmulatedOutput = false;
    bool m_IsRecordingOutput = false;
    bool m_ResetRequested = false;
    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    int32_t m_ConfigurationCallbackDepth = 0;
    uint8_t m_OutputDeviceGUID[16] = {};
    uint8_t m_InputDeviceGUID[16] = {};
    bool m_DeferredDeviceChange = false;
    uint8_t m_DeferredDeviceGUID[16] = {};
    // The normal output to switch back to when a recording ends.
    int m_SavedOutputKind = 0;
    int m_SavedDriver = 0;
    HostState m_HostState;
    AudioScriptBuffers* m_ScriptBuffers = nullptr;
    Matrix4x4f m_ListenerMatrix = Matrix4x4f::identity;
    struct SessionRecord
    {
        int32_t category = 1;
        uint8_t forceSpeaker = 0;
        uint8_t mixWithOthers = 1;
    } m_Session;

    List<ListNode<AudioSourceLink>> m_Sources;
    List<ListNode<AudioListenerLink>> m_Listeners;
    List<ListNode<AudioSourceLink>> m_ScheduledSources;
    List<ListNode<ReverbZone>> m_ReverbZones;
    List<ListNode<AudioPlayableOutput>> m_PlayableOutputs;
    std::map<core::string, int32_t> m_RecordDevices;
    List<ListNode<AudioMixer>> m_Mixers;

public:
    const SessionRecord& GetSessionRecord() const { return m_Session; }
};

// The manager in slot 3, or null.
AudioManager* GetAudioManager();
// Whether the manager exists without "m_DisableAudio": what the audio
// objects check before they do anything.
bool IsAudioOn();

void RegisterClass_AudioManager(const char* moduleName);

template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Align();
    transfer.Transfer(m_AmbisonicDecoderPlugin, "m_AmbisonicDecoderPlugin");
    transfer.Align();
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
    transfer.Transfer(m_RequestedDSPBufferSize, "m_RequestedDSPBufferSize");
    // Version 1 kept only the length in effect: it was the one asked for.
    if (transfer.IsStoredVersionAtMost(1))
        m_RequestedDSPBufferSize = m_DSPBufferSize;
}
