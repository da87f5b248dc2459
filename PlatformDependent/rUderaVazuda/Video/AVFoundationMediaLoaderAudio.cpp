// The media loader's audio: at output configuration each audio track either
// plays directly (with a volume and mute of its own) or, when the owner has a
// consumer for it, is diverted through a processing tap whose process call
// (on the platform's audio rendering thread) interleaves the decoded samples
// into the track's sample provider and leaves silence to the player.
//
// The tap's storage is the only state the rendering thread writes. Its lock
// covers the part of a process call that reaches the owner and the provider,
// so that StopOutput, which marks every storage stopped under that lock,
// returns only once no process call touches them any more.

#include <algorithm>

#include "Modules/Audio/Providers/AudioSampleProvider.h"
#include "PlatformDependent/rUderaVazuda/Video/AVFoundationMediaLoader.h"
#include "Runtime/Threads/SimpleLock.h"

namespace
{
// One per tap: TapInit allocates it, the tap carries the pointer, and TapFinalize deletes it. The
// other callbacks and the loader reach it through StorageOf.
struct AudioTapStorage
{
    PlayerPriv* clientInfo = nullptr;
    // Interleaved scratch samples, sized by TapPrepare. While it is empty, TapProcess clamps its
    // frame count to 0 and queues nothing.
    std::vector<float> buffer;
    uint16_t trackIndex = 0;
    // Set by StopAudioTaps and not cleared again, so a stopped tap stays stopped until it is
    // finalized.
    bool stopped = false;
    // Holds a reference taken in ConfigureAudioOutput and given back in TapFinalize; null until
    // then, which is why its users check it.
    AudioSampleProvider* provider = nullptr;
    SimpleLock lock;
};

AudioTapStorage* StorageOf(ios::MTAudioProcessingTap* tap)
{
    return static_cast<AudioTapStorage*>(tap->Storage());
}

// Runs inside the tap's creation, so only the client pointer is known here; ConfigureAudioOutput
// fills in the track index and provider once creation has returned.
void TapInit(ios::MTAudioProcessingTap*, void* clientInfo, void** storageOut)
{
    AudioTapStorage* storage = new AudioTapStorage();
    storage->clientInfo = static_cast<PlayerPriv*>(clientInfo);
    *storageOut = storage;
}

void TapFinalize(ios::MTAudioProcessingTap* tap)
{
    AudioTapStorage* storage = StorageOf(tap);
    if (storage == nullptr)
        return;
    if (storage->provider != nullptr)
        storage->provider->Release();
    delete storage;
}

void TapPrepare(ios::MTAudioProcessingTap* tap, int64_t maxFrames, const ios::AudioStreamBasicDescription* format)
{
    AudioTapStorage* storage = StorageOf(tap);
    const int64_t channels = format != nullptr ? format->channelsPerFrame : 0;
    // Room for the largest call: 4096 frames of 2 channels give 8192 floats. A null format counts
    // as 0 channels and leaves the buffer empty.
    storage->buffer.assign(static_cast<size_t>(std::max<int64_t>(0, maxFrames * channels)), 0.0f);
}

void TapUnprepare(ios::MTAudioProcessingTap*)
{
}

bool IsQueueableRange(const ios::CMTimeRange& range)
{
    // The two tests on the value together demand a duration strictly above zero, so an empty range
    // is refused like an invalid one.
    return ios::CMTimeIsValid(range.start) && ios::CMTimeIsValid(range.duration) && range.duration.epoch == 0 && range.duration.value >= 0 &&
           range.duration.value != 0;
}

// The frame count reported back stays 0 on every path, so the player gets nothing to play from a
// diverted track whether or not its samples reach the provider.
void TapProcess(ios::MTAudioProcessingTap* tap, int64_t numberFrames, uint32_t, ios::AudioBufferList* buffers, int64_t* framesOut,
                uint32_t* flagsOut)
{
    *framesOut = 0;
    AudioTapStorage* storage = StorageOf(tap);
    ios::CMTimeRange range;
    int64_t obtained = 0;
    if (ios::MTAudioProcessingTapGetSourceAudio(tap, numberFrames, buffers, flagsOut, &range, &obtained) != 0)
        return;
    const size_t channels = buffers->buffers.size();
    if (channels == 0)
        return;
    // Keeps the copy inside the buffer TapPrepare sized: with 8192 floats and 2 channels, at most
    // 4096 frames are taken, and with 4 channels at most 2048.
    obtained = std::min<int64_t>(obtained, static_cast<int64_t>(storage->buffer.size() / channels));
    for (size_t i = 0; i < channels; ++i)
    {
        const float* samples = buffers->buffers[i].data;
        // Each platform buffer holds one channel, and sample j of channel i lands at j * channels
        // + i: in stereo, frame 3 of the second channel goes to index 7.
        for (int64_t j = 0; j < obtained; ++j)
            storage->buffer[static_cast<size_t>(j) * channels + i] = samples[j];
    }
    for (ios::AudioBuffer& buffer : buffers->buffers)
        buffer.dataByteSize = 0;

    SimpleLock::AutoLock guard(storage->lock);
    VideoPlaybackAudioTracks* owner = storage->clientInfo != nullptr ? storage->clientInfo->playback : nullptr;
    // The stopped flag has to be read under the lock: if it were tested earlier, StopAudioTaps
    // could return between the test and the queueing below. A missing owner counts as enabled,
    // while a disabled track's samples are dropped.
    if (storage->stopped || (owner != nullptr && !owner->IsAudioTrackEnabled(storage->trackIndex)))
        return;
    if (IsQueueableRange(range))
    {
        // The frames obtained, not the frames asked for: the rest of the
        // buffer holds samples of an earlier call.
        if (storage->provider != nullptr && obtained > 0)
            storage->provider->QueueSampleFrames(storage->buffer.data(), static_cast<uint32_t>(obtained));
    }
    else if (owner != nullptr)
        owner->RefreshAudioTrackBuffers();
}
} // namespace

// Needs the asset and the player item in place. A clip without audio succeeds at once; false means
// the owner refused a track or a tap could not be made, and then the item's mix is not touched.
bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    const std::vector<ios::AVAssetTrack> tracks = m_Asset->AudioTracks();
    if (tracks.empty())
        return true;
    // One slot per asset track, so that positions match the owner's track numbers; the slots of
    // disabled and directly played tracks stay null.
    m_AudioTaps.assign(tracks.size(), nullptr);
    PlayerPriv* priv = m_PlayerPriv.load(std::memory_order_acquire);
    VideoPlaybackAudioTracks* owner = priv != nullptr ? priv->playback : nullptr;
    std::vector<ios::Ref<ios::AVAudioMixInputParameters>> parameters;
    bool directTrack = false;
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const uint16_t index = static_cast<uint16_t>(i);
        const ios::AVAssetTrack& track = tracks[i];
        const bool enabled = owner == nullptr || owner->IsAudioTrackEnabled(index);
        // Item tracks are matched by track ID and not by position, since the item's list can hold
        // other kinds of track too. The loop variable is a reference so that the flag is written
        // to the item's own entry.
        for (ios::AVPlayerItem::Track& itemTrack : m_PlayerItem->Tracks())
        {
            if (itemTrack.assetTrack.isAudio && itemTrack.assetTrack.trackID == track.trackID)
            {
                itemTrack.enabled = enabled;
                break;
            }
        }
        if (!enabled)
            continue;
        if (owner == nullptr || !owner->AudioTrackHasConsumer(index))
        {
            directTrack = true;
            continue;
        }
        // Without a format description both figures are 0, which the owner accepts without
        // configuring anything.
        const uint16_t channels = track.hasFormatDescription ? static_cast<uint16_t>(track.channelsPerFrame) : 0;
        const uint32_t sampleRate = track.hasFormatDescription ? static_cast<uint32_t>(track.sampleRate) : 0;
        if (!owner->ConfigureAudioTrack(index, channels, sampleRate))
            return false;
        ios::MTAudioProcessingTapCallbacks callbacks;
        callbacks.version = 0;
        callbacks.clientInfo = priv;
        callbacks.init = &TapInit;
        callbacks.finalize = &TapFinalize;
        callbacks.prepare = &TapPrepare;
        callbacks.unprepare = &TapUnprepare;
        callbacks.process = &TapProcess;
        ios::Ref<ios::MTAudioProcessingTap> tap = ios::MTAudioProcessingTap::Create(callbacks, ios::kMTAudioProcessingTapCreationFlagPostEffects);
        if (tap.Get() == nullptr || tap->Storage() == nullptr)
            return false;
        AudioTapStorage* storage = StorageOf(tap.Get());
        // Index and provider are set before the mix is handed to the item at the end, so the tap
        // is not yet part of playback while they change.
        storage->trackIndex = index;
        AudioSampleProvider::Acquire(owner->GetAudioTrackSampleProviderId(index), storage->provider);
        // This reference keeps the tap within reach of StopAudioTaps even after a direct volume
        // change has replaced the mix that carried it.
        m_AudioTaps[i] = tap;
        ios::Ref<ios::AVAudioMixInputParameters> input(new ios::AVAudioMixInputParameters(track.trackID));
        input->SetAudioTapProcessor(tap.Get());
        parameters.push_back(input);
    }
    // One direct track is enough to give every track an entry, which keeps the index equal to the
    // track number. With none the list stays empty, and the volume and mute setters do nothing.
    if (directTrack)
        m_DirectAudioInfos.assign(tracks.size(), DirectAudioInfo{1.0f, 0.0f});
    m_PlayerItem->SetAudioMix(ios::Ref<ios::AVAudioMix>(new ios::AVAudioMix(std::move(parameters))));
    return true;
}

// Gathers taps from both the loader's list and the item's current mix. A tap found in both is
// merely marked twice, and the copied references keep each one alive during the loop.
void AVFoundationMediaLoader::StopAudioTaps()
{
    std::vector<ios::Ref<ios::MTAudioProcessingTap>> taps = m_AudioTaps;
    if (m_PlayerItem.Get() != nullptr)
    {
        ios::Ref<ios::AVAudioMix> mix = m_PlayerItem->AudioMix();
        if (mix.Get() != nullptr)
            for (const ios::Ref<ios::AVAudioMixInputParameters>& input : mix->InputParameters())
                if (input->AudioTapProcessor() != nullptr)
                    taps.push_back(ios::Ref<ios::MTAudioProcessingTap>(input->AudioTapProcessor()));
    }
    for (const ios::Ref<ios::MTAudioProcessingTap>& tap : taps)
    {
        if (tap.Get() == nullptr)
            continue;
        AudioTapStorage* storage = StorageOf(tap.Get());
        // Waits for a process call that already holds the lock; later calls see the flag and
        // return before queueing.
        SimpleLock::AutoLock guard(storage->lock);
        storage->stopped = true;
    }
}

namespace
{
// The result points into the caller's vector, so callers keep that vector in a local for as long
// as they use the track. An index past the end gives null.
const ios::AVAssetTrack* AudioTrackAt(const std::vector<ios::AVAssetTrack>& tracks, uint16_t index)
{
    return index < tracks.size() ? &tracks[index] : nullptr;
}
} // namespace

// Reads the tracks through the player item, so the text is empty until an item exists, as it is
// for an index past the last track.
core::string AVFoundationMediaLoader::GetAudioLanguageCode(uint16_t track) const
{
    if (m_PlayerItem.Get() == nullptr)
        return core::string();
    const std::vector<ios::AVAssetTrack> tracks = m_PlayerItem->Asset()->AudioTracks();
    const ios::AVAssetTrack* audio = AudioTrackAt(tracks, track);
    return audio != nullptr ? core::string(audio->languageCode.c_str()) : core::string();
}

uint16_t AVFoundationMediaLoader::GetAudioChannelCount(uint16_t track) const
{
    if (m_PlayerItem.Get() == nullptr)
        return 0;
    const std::vector<ios::AVAssetTrack> tracks = m_PlayerItem->Asset()->AudioTracks();
    const ios::AVAssetTrack* audio = AudioTrackAt(tracks, track);
    return audio != nullptr && audio->hasFormatDescription ? static_cast<uint16_t>(audio->channelsPerFrame) : 0;
}

uint32_t AVFoundationMediaLoader::GetAudioSampleRate(uint16_t track) const
{
    if (m_PlayerItem.Get() == nullptr)
        return 0;
    const std::vector<ios::AVAssetTrack> tracks = m_PlayerItem->Asset()->AudioTracks();
    const ios::AVAssetTrack* audio = AudioTrackAt(tracks, track);
    return audio != nullptr && audio->hasFormatDescription ? static_cast<uint32_t>(audio->sampleRate) : 0;
}

// Callers must have checked the track against m_DirectAudioInfos, which is indexed here without a
// test.
void AVFoundationMediaLoader::SetDirectAudioMix(uint16_t track)
{
    if (m_PlayerItem.Get() == nullptr)
        return;
    const std::vector<ios::AVAssetTrack> tracks = m_PlayerItem->Asset()->AudioTracks();
    const ios::AVAssetTrack* audio = AudioTrackAt(tracks, track);
    if (audio == nullptr)
        return;
    const DirectAudioInfo& info = m_DirectAudioInfos[track];
    ios::Ref<ios::AVAudioMixInputParameters> input(new ios::AVAudioMixInputParameters(audio->trackID));
    // Muting leaves the stored volume alone: at volume 0.4 the mix gets 0 while muted and 0.4
    // again afterwards.
    input->SetVolumeAtTimeZero(info.mute != 0.0f ? 0.0f : info.volume);
    m_PlayerItem->SetAudioMix(ios::Ref<ios::AVAudioMix>(new ios::AVAudioMix({input})));
}

void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, uint16_t track)
{
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].volume == volume)
        return;
    m_DirectAudioInfos[track].volume = volume;
    // While muted, the new volume is only stored; SetDirectAudioMute applies it when the mute is
    // lifted.
    if (m_DirectAudioInfos[track].mute == 0.0f)
        SetDirectAudioMix(track);
}

float AVFoundationMediaLoader::GetDirectAudioVolume(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() ? m_DirectAudioInfos[track].volume : 0.0f;
}

void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, uint16_t track)
{
    const float flag = mute ? 1.0f : 0.0f;
    // The flag is only ever stored as exactly 0 or 1, so the comparison is reliable and repeating
    // a setting does not rebuild the mix.
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].mute == flag)
        return;
    m_DirectAudioInfos[track].mute = flag;
    SetDirectAudioMix(track);
}

bool AVFoundationMediaLoader::GetDirectAudioMute(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() && m_DirectAudioInfos[track].mute != 0.0f;
}
