/*
 * Keeps the per-track audio state of a playing video and connects each track to the place its
 * samples go. ConfigureAudioTrack creates a sample provider for a track, then an output channel on
 * it where one is needed, and the id query answers for a track only once that has succeeded.
 * Release undoes both but keeps the track records with their targets and enabled flags, so they
 * can be configured again.
 */
#include "PlatformDependent/rUderaVazuda/Video/VideoAudioTracks.h"

#include "Modules/Audio/Providers/AudioSampleProvider.h"
#include "Modules/Audio/Providers/AudioSampleProviderChannel.h"
#include "Runtime/Logging/LogAssert.h"

VideoAudioTrackList::~VideoAudioTrackList()
{
    Release();
}

void VideoAudioTrackList::Release()
{
    for (Track& track : m_Tracks)
    {
        // The output goes before the provider whose id it was created from.
        if (track.output != nullptr)
            AudioSampleProviderChannel::Destroy(track.output);
        track.output = nullptr;
        if (track.sampleProvider != nullptr)
        {
            // The id is read while the reference is still held, since Destroy needs it after
            // Release has given the pointer up.
            const uint32_t id = track.sampleProvider->GetId();
            track.sampleProvider->Release();
            AudioSampleProvider::Destroy(id);
        }
        track.sampleProvider = nullptr;
        track.configured = false;
    }
}

bool VideoAudioTrackList::IsAudioTrackEnabled(uint16_t track) const
{
    return track < m_Tracks.size() && m_Tracks[track].enabled;
}

bool VideoAudioTrackList::AudioTrackHasConsumer(uint16_t track) const
{
    if (track >= m_Tracks.size())
        return false;
    const Track& record = m_Tracks[track];
    return record.samplesConsumedByScript || record.targetAudioSource.Get() != nullptr;
}

bool VideoAudioTrackList::ConfigureAudioTrack(uint16_t track, uint16_t channelCount, uint32_t sampleRate)
{
    // Tested before the track index, so an empty format answers true even for a track that does
    // not exist.
    if (channelCount == 0 || sampleRate == 0)
        return true;
    if (track >= m_Tracks.size() || !m_Tracks[track].enabled)
        return false;
    Track& record = m_Tracks[track];
    const uint32_t id = AudioSampleProvider::Create(channelCount, sampleRate);
    AudioSampleProvider* provider = nullptr;
    // The new provider is acquired before the old one is let go, so a failure here leaves the
    // track's earlier provider in place.
    if (!AudioSampleProvider::Acquire(id, provider))
        return false;
    if (record.sampleProvider != nullptr)
    {
        const uint32_t old = record.sampleProvider->GetId();
        record.sampleProvider->Release();
        AudioSampleProvider::Destroy(old);
    }
    record.sampleProvider = provider;

    bool configured = false;
    // Routing wins over script: a routed track with no live source stays unconfigured even if
    // script consumes its samples.
    if (record.routeToAudioSource)
    {
        AudioSource* source = record.targetAudioSource.Get();
        if (source != nullptr && source->IsPersistent())
            WarningString("Invalid AudioSource for VideoPlayback. Use an instance of an AudioSource in the scene.");
        else if (source != nullptr)
        {
            record.output = AudioSampleProviderChannel::Create(id);
            if (record.output != nullptr)
                source->AddProviderChannel(record.output->GetChannel());
            configured = record.output != nullptr;
        }
    }
    else if (record.samplesConsumedByScript)
        configured = true;
    else
    {
        record.output = AudioSampleProviderChannel::Create(id);
        configured = record.output != nullptr;
    }
    // A track that fails here keeps its new provider, but GetAudioTrackSampleProviderId answers 0
    // for it because the flag is false.
    record.configured = configured;
    return configured;
}

uint32_t VideoAudioTrackList::GetAudioTrackSampleProviderId(uint16_t track) const
{
    if (track >= m_Tracks.size() || !m_Tracks[track].configured || m_Tracks[track].sampleProvider == nullptr)
        return 0;
    return m_Tracks[track].sampleProvider->GetId();
}

void VideoAudioTrackList::RefreshAudioTrackBuffers()
{
    for (Track& track : m_Tracks)
        if (track.sampleProvider != nullptr)
            track.sampleProvider->ClearQueue();
}
