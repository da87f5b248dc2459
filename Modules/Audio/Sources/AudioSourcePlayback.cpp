// The road from a play request to an audible kit channel and back: play with
// its checks and delay, stop, pausing, the manager's hooks and the
// operations scripts call.

#include <algorithm>
#include <cmath>

#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Effects/AudioCustomFilter.h"
#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/EngineCallbacks.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Path passed with every kit check and ReportKitError call below; the EmitLog calls pass __FILE__
// instead.
constexpr const char* kPlaybackPath = "./Modules/Audio/Public/AudioSource";

// The managed play notification, with the source's wrapper (made only when
// the managed side listens).
void NotifyScriptsOfPlay(AudioSource& source)
{
    const AudioScriptingClasses* classes = GetAudioScriptingClassesIfPresent();
    if (classes == nullptr || classes->audioSettingsInvokeOnAudioSourcePlay == nullptr)
        return;
    ScriptingObjectRef wrapper = GetOrCreateScriptingWrapper(&source);
    InvokeAudioSourcePlay(wrapper.Get());
}
} // namespace

// Runs before a channel is given its group, in Play and in the provider channel methods. Those
// callers read m_DryGroup straight afterwards and leave the channel's group alone when it is null.
void AudioSource::InitializeGroups()
{
    CreateEffectGroups();
}

// Starts the clip or, without one, the first custom filter found on the game object. A new channel
// is set up completely before ScheduleSource receives it with the delay, so the schedule never
// sees a half configured one. An existing channel is either resumed or stopped first, so m_Channel
// holds one playback at a time.
void AudioSource::Play(double delay)
{
    if (!IsAudioOn())
        return;
    // Rejected before anything changes: an existing channel, the stored position and the filter
    // links stay as they were.
    if (!IsAddedToManager())
    {
        EmitLog("Can not play a disabled audio source", kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
        return;
    }
    AudioClip* clip = m_AudioClip.Get();
    if (clip != nullptr && clip->IsAmbisonic() && m_Spatialize)
        EmitLog("Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance attenuation, and "
                "SetSpatializerFloat script calls may not work as expected.",
                kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
    InitializeGroups();
    // A clip that did not preload, or was unloaded, has no sound yet. The result is not looked at
    // here: if no sound can be opened, CreateChannel gives a null channel and the setup block
    // below is skipped.
    if (clip != nullptr && clip->GetSound().IsNull())
        clip->LoadSoundData();

    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        if (m_DryGroup != nullptr)
            channel->setChannelGroup(m_DryGroup);
        // Resuming returns early, so the delay is not used, the clip's play count does not rise
        // and scripts get no play notification.
        if (channel->m_Paused)
        {
            // Created by an earlier play and not started yet: it goes on.
            ApplySettings();
            ApplyCacheToChannel(m_Channel);
            // Takes the paused flag from the manager again, so the channel stays paused when the
            // player or the manager is still paused.
            UpdatePauseState();
            return;
        }
        // A running channel is restarted, not layered: the old one ends here and a new one is made
        // below.
        Stop(false);
    }

    if (clip != nullptr)
    {
        // The start time is 0 because the start is left to ScheduleSource, which gets the delay.
        m_Channel = clip->CreateChannel(true, 0);
        if (!m_Channel.IsNull())
            clip->IncrementPlayCount();
    }
    else if (!PlayCustomFilter())
        return;

    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        if (m_DryGroup != nullptr)
            channel->setChannelGroup(m_DryGroup);
        if (clip != nullptr && clip->IsAmbisonic())
            InitializeAmbisonicDecoder(m_Channel);
        ApplyFilters();
        ApplySettings();
        ApplyCacheToChannel(m_Channel);
        // Applies a position set while there was no channel. With a 44100 Hz clip,
        // SetSecPosition(1.5) before Play stores 66150, and the new channel begins at that sample.
        // Zero needs no seek, as a new channel starts there.
        if (m_SamplePosition != 0)
            channel->SetPositionPCM(m_SamplePosition);
        if (AudioManager* manager = GetAudioManager())
            manager->ScheduleSource(*this, delay);
    }
    NotifyScriptsOfPlay(*this);
}

// Plays a script's filter DSP as a sound of its own and wraps the kit channel in m_Channel, so the
// rest of Play treats it like a clip's. Returns false only when the kit refuses to play the DSP;
// having no filter, game object or kit system returns true with m_Channel still null.
bool AudioSource::PlayCustomFilter()
{
    GameObject* gameObject = GetGameObjectPtr();
    AudioManager* manager = GetAudioManager();
    audiokit::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (gameObject == nullptr || system == nullptr)
        return true;
    // Component order decides: the first script with a custom filter is used and the loop ends
    // there.
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& component = gameObject->GetComponentAtIndex(i);
        if (!component.IsDerivedFrom<MonoBehaviour>())
            continue;
        auto* dsp = static_cast<audiokit::DSP*>(static_cast<MonoBehaviour&>(component).GetOrCreateAudioFilter());
        AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp);
        if (filter == nullptr)
            continue;
        // Source and filter now point at each other. Stop has to clear both sides, or the filter
        // would keep a pointer to a source that no longer plays it.
        m_CustomFilterSource = filter;
        filter->SetPlayingSource(this);
        // The DSP is detached from any chain it is in before it becomes the head of its own
        // channel.
        VELTO_AUDIO_CHECK(kPlaybackPath, dsp->Remove(), "dsp->remove()");
        audiokit::Channel* fmodChannel = nullptr;
        // -1 leaves the choice of channel to the kit, and true starts it paused, so nothing is
        // heard until mode, rate and settings are in place.
        if (const audiokit::Result result = system->PlayDSP(-1, dsp, true, &fmodChannel); result != audiokit::kOk)
        {
            if (result == audiokit::kErrChannelAlloc)
                EmitLog("Ran out of virtual channels. Sound will not be played.", kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
            else
                EmitLog(Format("Sound could not be played. FMOD Error: %s", KitErrorText(result)).c_str(), kLogModeScriptingError, __FILE__,
                        __LINE__, GetInstanceID());
            return false;
        }
        VELTO_AUDIO_CHECK(kPlaybackPath, fmodChannel->SetMode(0x52), "fmodChannel->setMode(mode)");
        int sampleRate = 0;
        // A filter has no clip to give it a sample rate, so the channel runs at the mixer's own
        // output rate. If that rate can't be read, the channel's frequency is left alone rather
        // than set to 0.
        if (VELTO_AUDIO_CHECK(kPlaybackPath, system->GetSoftwareFormat(&sampleRate, nullptr, nullptr, nullptr, nullptr, nullptr),
                              "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)") == 0)
            VELTO_AUDIO_CHECK(kPlaybackPath, fmodChannel->SetFrequency(static_cast<float>(sampleRate)), "fmodChannel->setFrequency(samplerate)");
        // The sound handle is empty because no clip stands behind this channel.
        m_Channel = SoundChannel::Create(SoundHandle(), true);
        if (SoundChannelInstance* channel = m_Channel.GetInstance())
            channel->SetFMODChannel(fmodChannel);
        return true;
    }
    return true;
}

// Brings the source back to idle. A null channel and a null filter are both accepted, so Play and
// Cleanup can call it without checking the state first.
void AudioSource::Stop(bool stopAll)
{
    (void)stopAll;
    // Without this, a play put off by AddToManager would still start at the next Update.
    m_PendingPlay = false;
    // The start time belonged to the old channel; with the flag left set, a later resume would try
    // to shift it on a new one.
    m_HasScheduledStartDelay = false;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->Stop();
    m_Channel = SoundChannel();
    if (m_CustomFilterSource != nullptr)
    {
        // Asks only for a DSP that already exists, so that stopping does not create one.
        if (audiokit::DSP* dsp = m_CustomFilterSource->GetExistingDSP())
            VELTO_AUDIO_CHECK(kPlaybackPath, dsp->Remove(), "dsp->remove()");
        m_CustomFilterSource->SetPlayingSource(nullptr);
        m_CustomFilterSource = nullptr;
    }
    ReleaseIdleFilterDSPs(false);
    // Provider channels also depend on the schedule entry, so it stays while there are some.
    // IsPlaying then still returns true after Stop.
    if (m_ProviderChannels.empty())
        scheduleNode.RemoveFromList();
}

// The order of the tests matters. A source on the schedule list counts as playing before its
// channel is looked at, even if that channel is paused. Without a channel, a play waiting for
// Update counts as well.
bool AudioSource::IsPlaying() const
{
    if (scheduleNode.IsInList())
        return true;
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (channel == nullptr)
        return m_PendingPlay;
    if (channel->m_Paused)
        return false;
    bool playing = false;
    // A kit error is treated like "not playing", which leaves the answer to the channel's own
    // pending node.
    if (channel->isPlaying(&playing) == 0 && playing)
        return true;
    return channel->m_PendingNode.IsInList();
}

// Stores the volume only; unlike SetPitch, it does not touch a playing channel here. 1.7 becomes 1
// and -0.2 becomes 0.
void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
}

// A rejected value is logged and leaves both the stored pitch and the channel as they were.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        EmitLog("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", kLogModeScriptingWarning, __FILE__, __LINE__,
                GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        EmitLog("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", kLogModeScriptingWarning, __FILE__, __LINE__,
                GetInstanceID());
        return;
    }
    // Playing backwards is refused only if the clip is both encoded and not decoded on load.
    // Format 1 with load type 0 may have a negative pitch, and so may format 0 with any load type.
    // Without a clip every finite pitch is accepted.
    if (AudioClip* clip = m_AudioClip.Get(); clip != nullptr && pitch < 0.0f && clip->GetCompressionFormat() != 0 && clip->GetLoadType() != 0)
    {
        EmitLog("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for AudioClips which are "
                "stored in an uncompressed format or will be decompressed at load time.",
                kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
        return;
    }
    m_Pitch = pitch;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        channel->m_Pitch = pitch;
        channel->UpdatePitch();
    }
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->SetLoop(loop);
}

// Without a clip, a channel or a frequency the answer is 0; the frequency test also keeps the
// division below from dividing by zero.
float AudioSource::GetSecPosition() const
{
    AudioClip* clip = m_AudioClip.Get();
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (clip == nullptr || clip->GetFrequency() == 0 || channel == nullptr)
        return 0.0f;
    uint32_t samples = 0;
    // If the kit can't tell the position, the last one set through SetSamplePosition stands in.
    if (channel->GetPositionPCM(&samples) != 0)
        samples = m_SamplePosition;
    return static_cast<float>(samples) / static_cast<float>(clip->GetFrequency());
}

void AudioSource::SetSecPosition(float seconds)
{
    AudioClip* clip = m_AudioClip.Get();
    // Seconds can't become samples without a clip's rate, so the stored position goes back to the
    // start.
    if (clip == nullptr)
    {
        m_SamplePosition = 0;
        return;
    }
    // Computed in double and clamped before the cast, since casting an out-of-range value to
    // uint32_t is undefined. At 44100 Hz, 0.5 s gives 22050; negative and NaN input fail the
    // comparison and give 0.
    const double samples = static_cast<double>(clip->GetFrequency()) * seconds;
    SetSamplePosition(samples > 0.0 ? static_cast<uint32_t>(std::min(samples, 4294967295.0)) : 0u);
}

void AudioSource::SetSamplePosition(uint32_t samples)
{
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->SetPositionPCM(samples);
    // Kept besides moving the channel, because the next Play starts from this value.
    m_SamplePosition = samples;
}

// Copies the manager's pause state to the channel and moves a scheduled start by the time spent
// paused. m_PauseDSPClock holds the clock at which the pause began, with 0 meaning not paused.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    const bool paused = manager->IsPausedByPlayer() || manager->IsPaused();
    if (paused)
    {
        // Only the first call in a pause records the clock; later calls must not shorten the
        // measured pause.
        if (m_PauseDSPClock == 0)
            m_PauseDSPClock = manager->GetDSPClock();
    }
    else if (m_PauseDSPClock != 0)
    {
        // Paused at clock 48000 and resumed at 72000, a start planned for 96000 moves by 24000 to
        // 120000, so the remaining wait is unchanged. This comes before the channel is resumed
        // below.
        if (m_HasScheduledStartDelay)
            CorrectScheduledTime(manager->GetDSPClock() - m_PauseDSPClock);
        m_PauseDSPClock = 0;
    }
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        channel->m_Paused = paused;
        channel->UpdatePauseState();
    }
}

void AudioSource::CorrectScheduledTime(uint64_t clocks)
{
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (channel == nullptr || !m_HasScheduledStartDelay)
        return;
    uint32_t high = 0, low = 0;
    channel->getDelay(1, &high, &low);
    // The halves are joined to 64 bits before adding, so a carry reaches the high word: high 0,
    // low 0xFFFFFFF0 plus 0x20 gives high 1, low 0x10.
    const uint64_t start = ((static_cast<uint64_t>(high) << 32) | low) + clocks;
    channel->setDelay(1, static_cast<uint32_t>(start >> 32), static_cast<uint32_t>(start));
}

// high and low are the two halves of the 64-bit DSP clock at which the channel starts. Without a
// channel the call does nothing.
void AudioSource::SetChannelStartDelay(uint32_t high, uint32_t low)
{
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        if (const int result = channel->setDelay(1, high, low); result != 0)
            ReportKitError(kPlaybackPath, __LINE__, "m_Channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, hiclock, loclock)", result);
}

void AudioSource::AddToManager()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    // Must come before Play, which turns away a source that is not with the manager.
    manager->AddActiveSource(*this);
    if (m_PlayOnAwake && IsWorldPlaying())
    {
        if (manager->GetActiveListener() != nullptr)
        {
            m_PendingPlay = false;
            Play(0.0);
        }
        else
        {
            // With no listener yet, the play waits for the next Update, and the clip's data is
            // requested now so that less loading is left by then.
            m_PendingPlay = true;
            if (AudioClip* clip = m_AudioClip.Get())
                clip->LoadSoundData();
        }
    }
    ReattachProviderChannels();
}

void AudioSource::RemoveFromManager()
{
    // Channels, filter and effect groups are let go before the source leaves the manager's lists.
    // Without a manager the two list nodes are unlinked by hand.
    Cleanup();
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveSource(*this);
    else
    {
        scheduleNode.RemoveFromList();
        activeNode.RemoveFromList();
    }
}

void AudioSource::Update()
{
    if (m_PendingPlay)
    {
        // Cleared before Play so that the postponed start happens once. UpdateCache comes first
        // because Play copies the cached values to the new channel.
        m_PendingPlay = false;
        UpdateCache();
        Play(0.0);
    }
    // 0 means not decided yet, and whichever update runs first settles it. Mode 2 is served here
    // and mode 1 in FixedUpdate, so the channels are not advanced by both.
    if (m_UpdateMode == 0)
        m_UpdateMode = GetUpdateMode();
    if (m_UpdateMode == 2)
        UpdatePlayingChannels();
}

void AudioSource::FixedUpdate()
{
    if (m_UpdateMode == 0)
        m_UpdateMode = GetUpdateMode();
    if (m_UpdateMode == 1)
        UpdatePlayingChannels();
}

void AudioSource::Cleanup()
{
    Stop(true);
    ReleaseEffectGroups();
    // Nulled along with the released groups, so that no later channel is attached to a group that
    // is gone.
    m_DryGroup = nullptr;
    // Provider channels are muted here, not stopped, and this must happen before the list is
    // cleared, as it walks that list.
    MuteProviderChannels();
    m_ProviderChannels.clear();
}

void AudioSource::MuteProviderChannels()
{
    if (m_ProviderChannels.empty())
        return;
    // Dead handles are dropped first; the loop below uses GetInstance without a null check.
    std::erase_if(m_ProviderChannels, [](const SoundChannel& channel) { return channel.IsNull(); });
    for (const SoundChannel& channel : m_ProviderChannels)
        channel.GetInstance()->setMute(true);
    ReleaseIdleFilterDSPs(true);
}

void AudioSource::ReattachProviderChannels()
{
    if (m_ProviderChannels.empty())
        return;
    InitializeGroups();
    std::erase_if(m_ProviderChannels, [](const SoundChannel& channel) { return channel.IsNull(); });
    for (const SoundChannel& channel : m_ProviderChannels)
    {
        if (m_DryGroup != nullptr)
            channel.GetInstance()->setChannelGroup(m_DryGroup);
        ApplyCacheToChannel(channel);
        // Restores the source's own mute setting, undoing the forced mute from
        // MuteProviderChannels.
        channel.GetInstance()->setMute(m_Mute);
    }
    ApplyFilters();
    ApplySettings();
}

// Routes a channel made elsewhere through this source's groups, filters and settings. The source
// joins the manager's active list even if it plays nothing itself. Null channels and disabled
// audio are ignored.
void AudioSource::AddProviderChannel(const SoundChannel& channel)
{
    SoundChannelInstance* instance = channel.GetInstance();
    if (!IsAudioOn() || instance == nullptr)
        return;
    InitializeGroups();
    if (m_DryGroup != nullptr)
        instance->setChannelGroup(m_DryGroup);
    ApplyFilters();
    ApplySettings();
    ApplyCacheToChannel(channel);
    if (AudioManager* manager = GetAudioManager())
        manager->AddActiveSource(*this);
    m_ProviderChannels.push_back(channel);
}

// Here provider channels are stopped outright, since no source will be left to control them.
// Handles whose instance is gone are skipped, and the base class runs last.
void AudioSource::PrepareForDestruction()
{
    for (const SoundChannel& channel : m_ProviderChannels)
        if (SoundChannelInstance* instance = channel.GetInstance())
        {
            instance->Stop();
        }
    m_ProviderChannels.clear();
    ReleaseIdleFilterDSPs(false);
    AudioBehaviour::PrepareForDestruction();
}

// This reader and the two below answer 0 for an index outside the list, negative ones included, so
// script input can't read past the vector.
int32_t AudioSource::ReadExtensionName(int index) const
{
    return index >= 0 && index < GetNumExtensionProperties() ? m_ExtensionProperties[static_cast<size_t>(index)].extensionName : 0;
}

int32_t AudioSource::ReadExtensionPropertyName(int index) const
{
    return index >= 0 && index < GetNumExtensionProperties() ? m_ExtensionProperties[static_cast<size_t>(index)].propertyName : 0;
}

float AudioSource::ReadExtensionPropertyValue(int index) const
{
    return index >= 0 && index < GetNumExtensionProperties() ? m_ExtensionProperties[static_cast<size_t>(index)].value : 0.0f;
}

// Removes by moving the last entry into the gap, so the order can change and indexes held by
// callers go stale. Clearing 5 from names 5, 7, 8 leaves 8, 7. Walking from the end means the
// entry moved in has already been checked.
void AudioSource::ClearExtensionProperties(int32_t extensionName)
{
    for (size_t i = m_ExtensionProperties.size(); i-- > 0;)
        if (m_ExtensionProperties[i].extensionName == extensionName)
        {
            m_ExtensionProperties[i] = m_ExtensionProperties.back();
            m_ExtensionProperties.pop_back();
        }
}
