// The source's per-update 3D step: where it is relative to the listener,
// the distance model, the curves, Doppler, and the values pushed to each of
// its channels.

#include <algorithm>
#include <cmath>

#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/Dynamics/Public/PhysicsInterface.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr const char* kSpatialPath = "./Modules/Audio/Public/AudioSource";
constexpr float kSpeedOfSound = 340.0f;

// A curve's value at d: evaluated when there is a distance to scale by and
// the curve has more than one key, else its first key's value.
float CurveValue(const AnimationCurve& curve, float maxDistance, float d)
{
    // A maximum of 0 or less leaves d without a meaningful scale, so the first key stands for the
    // whole curve; with no keys there, the value is 0.
    if (maxDistance > 0.0f && curve.GetKeyCount() != 1)
        return curve.Evaluate(d);
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

int SpeakerChannelsOf(int speakerMode)
{
    // Indexed by speakerMode - 1: mode 1 gives 1 channel, mode 4 gives 5, mode 6 gives 8. A mode
    // outside 1 to 6 falls back to stereo, which also keeps the index inside the table.
    static const int kChannels[] = {1, 2, 4, 5, 6, 8};
    return speakerMode >= 1 && speakerMode <= 6 ? kChannels[speakerMode - 1] : 2;
}

// The listener registered last, when the manager has one.
AudioListenerLink* ActiveListener()
{
    // The result is null both without a manager and without a listener, so callers need just one
    // check.
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetActiveListener() : nullptr;
}
} // namespace

int GetAudioUpdateMode(const Component& component)
{
    // Rigid bodies move in the fixed step: a component on one (or under one)
    // follows them there.
    const Type* body = FindTypeByName("Rigidbody");
    // The walk starts at the component's own transform and climbs to the root, stopping at the
    // first body found. If the Rigidbody type isn't registered, body is null, the loop never runs
    // and the result is 2.
    for (Transform* transform = component.GetTransformPtr(); transform != nullptr && body != nullptr; transform = transform->GetParent())
        if (GameObject* gameObject = transform->GetGameObjectPtr(); gameObject != nullptr && gameObject->QueryComponentByType(body) != nullptr)
            return 1;
    return 2;
}

int AudioSource::GetUpdateMode() const
{
    return GetAudioUpdateMode(*this);
}

// Gathers the source's own channel and its provider channels, refreshes the cache once, then
// pushes that one snapshot to each of them. UpdateCache has to come first, because
// ApplyCacheToChannel reads the spatial values from m_Cache and doesn't measure anything itself.
void AudioSource::UpdatePlayingChannels()
{
    if (!IsAddedToManager())
        return;
    std::vector<SoundChannel> channels;
    if (!m_Channel.IsNull())
        channels.push_back(m_Channel);
    else
    {
        // With no channel of its own, the source has no scheduled start left to wait for, so the
        // delay flag and the list entry are dropped together. Provider channels don't count here.
        m_HasScheduledStartDelay = false;
        scheduleNode.RemoveFromList();
    }
    for (const SoundChannel& channel : m_ProviderChannels)
        if (!channel.IsNull())
            channels.push_back(channel);
    // With nothing playing, the cache and the spatializer's active state stay as they were.
    if (channels.empty())
        return;
    UpdateCache();
    bool allVirtual = true;
    for (const SoundChannel& channel : channels)
        allVirtual = ApplyCacheToChannel(channel) && allVirtual;
    // Effects of a source heard on no real channel may rest.
    const AudioManager* manager = GetAudioManager();
    // Without a manager, or with effect virtualization turned off, this becomes false, so the
    // spatializer is kept active even if each channel is virtual.
    allVirtual = allVirtual && manager != nullptr && manager->GetVirtualizeEffects();
    // The DSP is touched only when the state flips. The flag is stored even when there is no
    // spatializer, and ApplyFilters replays it to one that is connected later.
    if (allVirtual != m_SpatializerInactive)
    {
        SetSpatializerActive(!allVirtual);
        m_SpatializerInactive = allVirtual;
    }
    UpdateAmbisonicData();
}

// Must run before UpdateCache overwrites m_Cache.position, which still holds the position of the
// previous refresh. Moving 0.5 units with an inverse delta time of 50 gives 25 units per second.
// Without a time manager the result is zero.
Vector3f AudioSource::MeasureVelocity(const Vector3f& position) const
{
    // A rigid body on the source's own game object knows its velocity; one
    // further up (or no physics module) leaves the position deltas.
    if (IPhysics* physics = GetPhysicsInterface())
        if (Rigidbody* body = QueryComponent<Rigidbody>())
            return physics->GetBodyVelocity(*body);
    const TimeManager* time = GetTimeManager();
    return (position - m_Cache.position) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
}

// Takes a snapshot of everything ApplyCacheToChannel and UpdateAmbisonicData need, so that all
// channels of the source get the same values. The order matters: velocity needs the old cached
// position, and the Doppler pitch needs the blend level computed above it.
void AudioSource::UpdateCache()
{
    AudioManager* manager = GetAudioManager();
    Transform* transform = GetTransformPtr();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : m_Cache.position;
    const Vector3f velocity = MeasureVelocity(position);
    AudioListenerLink* listener = ActiveListener();
    // These defaults stand when there is no listener: distance 0 and no relative motion, which
    // makes the Doppler shift below come out as 1.
    Vector3f relativePosition(0.0f, 0.0f, 1.0f);
    Vector3f relativeVelocity = Vector3f::zero;
    float distance = 0.0f;
    if (listener != nullptr)
    {
        // Points from the listener to the source, so a positive projection of the relative
        // velocity onto it means the two are moving apart.
        relativePosition = position - listener->GetPosition();
        distance = Magnitude(relativePosition);
        relativeVelocity = velocity - listener->GetVelocity();
    }
    m_Cache.position = position;
    m_Cache.velocity = velocity;
    m_Cache.distance = distance;

    // The curves are keyed by the fraction of the maximum distance: 25 of 100 looks up 0.25. It
    // isn't clamped, so a source beyond the maximum looks up past 1.
    const float d = m_MaxDistance > 0.0f ? distance / m_MaxDistance : 0.0f;
    m_Cache.spatialBlendLevel = std::clamp(CurveValue(m_PanLevelCustomCurve, m_MaxDistance, d), 0.0f, 1.0f);
    const float spread = CurveValue(m_SpreadCustomCurve, m_MaxDistance, d);
    // The curve's 0 to 1 becomes an angle of 0 to 360 degrees; 0.5 gives 180.
    m_Cache.spread = spread < 0.0f ? 0.0f : std::min(spread, 1.0f) * 360.0f;
    m_Cache.stereoPan = std::clamp(m_Pan2D, -1.0f, 1.0f);
    m_Cache.minDistance = m_MinDistance;
    m_Cache.maxDistance = m_MaxDistance;

    // The mix may go slightly above 1, up to 1.1, and that extra range becomes a boost in the
    // level below.
    const float mix = m_BypassReverbZones ? 0.0f : std::min(std::max(CurveValue(m_ReverbZoneMixCustomCurve, m_MaxDistance, d), 0.0f), 1.1f);
    m_Cache.reverbZoneMix = mix;
    // Converts the mix to hundredths of a decibel. A mix of 0.5 gives about -602, 1 gives 0, and
    // 1.1 gives about 1000 through the linear branch. Zero is handled apart because its logarithm
    // is minus infinity, which couldn't be cast to an integer.
    const float level = mix > 1.0f ? (mix - 1.0f) * 10000.0f : mix > 0.0f ? std::log10(mix) * 2000.0f : -10000.0f;
    m_Cache.reverbLevel = static_cast<int32_t>(level);

    m_Cache.dopplerPitch = 1.0f;
    if (m_DopplerLevel > 0.0f && m_Cache.spatialBlendLevel > 0.0f)
    {
        const float length = Magnitude(relativePosition);
        // The speed along the line between listener and source; sideways motion contributes
        // nothing. A source exactly at the listener has no direction, so the division is skipped
        // and the result is 0.
        const float radial = length > 0.0f ? Dot(relativeVelocity, relativePosition) / length : 0.0f;
        const float factor = manager != nullptr ? manager->GetDopplerFactor() : 1.0f;
        // Moving apart at 34 with factor and level 1 gives (340 - 34) / 340 = 0.9, a lower pitch.
        // The floor keeps the pitch positive when the two separate at the speed of sound or
        // faster.
        const float shift = std::max((kSpeedOfSound - factor * m_Cache.dopplerLevel * radial) / kSpeedOfSound, 0.000001f);
        // Blends between no shift and the full shift: a shift of 0.9 at blend 0.5 gives 0.95, so a
        // fully 2D source is never shifted.
        m_Cache.dopplerPitch = 1.0f - m_Cache.spatialBlendLevel + m_Cache.spatialBlendLevel * shift;
    }
    m_Cache.dopplerLevel = m_DopplerLevel;

    m_Cache.sourceMatrix = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    m_Cache.listenerMatrix = listener != nullptr ? listener->GetWorldToLocalMatrix() : m_Cache.sourceMatrix;
    int speakerMode = 0;
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        m_Cache.speakerChannels = 2;
    else if (manager->GetFMODSystem()->GetSpeakerMode(&speakerMode) == 0)
        m_Cache.speakerChannels = SpeakerChannelsOf(speakerMode);
    m_Cache.distanceAttenuation = CalculateRolloff(distance);
    m_Cache.volume = m_Volume;
    m_Cache.mute = m_Mute;
    m_Cache.priority = m_Priority;
}

void AudioSource::ApplySettings()
{
    SetupGroups();
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    SetPitch(m_Pitch);
    m_Priority = std::clamp(m_Priority, 0, 256);
    // The minimum is fitted to the maximum first, so a minimum of 10 with a maximum of 5 becomes 5
    // and 5. A negative minimum becomes 0, and the next line then lifts a negative maximum to 0 as
    // well.
    m_MinDistance = m_MinDistance < 0.0f ? 0.0f : std::min(m_MinDistance, m_MaxDistance);
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Pan2D = std::clamp(m_Pan2D, -1.0f, 1.0f);
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    SetLoop(m_Loop);
    SetSpatialize(m_Spatialize);
    UpdateCache();
}

// Pushes the cached values to one channel and returns whether that channel is virtual, which
// UpdatePlayingChannels combines over all channels.
bool AudioSource::ApplyCacheToChannel(const SoundChannel& handle)
{
    SoundChannelInstance* channel = handle.GetInstance();
    // A handle without an instance makes no sound, so it counts as virtual and doesn't keep the
    // spatializer awake.
    if (channel == nullptr)
        return true;
    // A decoder on the channel attenuates by itself.
    const bool decoded = channel->m_PluginDSP != nullptr && m_AmbisonicData != nullptr;
    // Attenuation fades in with the blend: a rolloff of 0.5 at blend 0.8 gives 0.4 + 0.2 = 0.6.
    // With a spatializer that has data, or with a decoder, the factor is 1, so that distance isn't
    // applied a second time.
    channel->m_DistanceVolume = (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr) || decoded
                                    ? 1.0f
                                    : m_Cache.distanceAttenuation * m_Cache.spatialBlendLevel + (1.0f - m_Cache.spatialBlendLevel);
    channel->UpdateVolume();
    const audiokit::Vector position{m_Cache.position.x, m_Cache.position.y, m_Cache.position.z};
    const audiokit::Vector velocity{m_Cache.velocity.x, m_Cache.velocity.y, m_Cache.velocity.z};
    channel->set3DAttributes(&position, &velocity);
    if (m_SpatializerDSP != nullptr || channel->m_PluginDSP != nullptr)
    {
        // The plug-in pans.
        if (const int result = channel->set3DPanLevel(0.0f); result != 0)
            ReportKitError(kSpatialPath, __LINE__, "channel.set3DPanLevel(0.0f)", result);
        if (const int result = channel->setPan(0.0f); result != 0)
            ReportKitError(kSpatialPath, __LINE__, "channel.setPan(0.0f)", result);
    }
    else
    {
        if (const int result = channel->set3DPanLevel(m_Cache.spatialBlendLevel); result != 0)
            ReportKitError(kSpatialPath, __LINE__, "channel.set3DPanLevel(cache.spatialBlendLevel)", result);
        if (const int result = channel->set3DSpread(m_Cache.spread); result != 0)
            ReportKitError(kSpatialPath, __LINE__, "channel.set3DSpread(cache.spread)", result);
        if (const int result = channel->setPan(m_Cache.stereoPan); result != 0)
            ReportKitError(kSpatialPath, __LINE__, "channel.setPan(cache.stereoPan)", result);
    }
    // This data is held once per source, so all its channels write the same cached values into it.
    if (m_AmbisonicData != nullptr)
    {
        m_AmbisonicData->spatialBlend = m_Cache.spatialBlendLevel;
        m_AmbisonicData->spread = m_Cache.spread;
        m_AmbisonicData->stereoPan = m_Cache.stereoPan;
    }
    if (const int result = channel->set3DMinMaxDistance(m_Cache.minDistance, m_Cache.maxDistance); result != 0)
        ReportKitError(kSpatialPath, __LINE__, "channel.set3DMinMaxDistance(cache.minDistance, cache.maxDistance)", result);
    audiokit::ReverbChannelProperties properties{};
    // Read, change one field, write back: the channel's other reverb properties are kept.
    if (const int result = channel->getReverbProperties(&properties); result != 0)
        ReportKitError(kSpatialPath, __LINE__, "channel.getReverbProperties(&props)", result);
    properties.room = m_Cache.reverbLevel;
    if (const int result = channel->setReverbProperties(&properties); result != 0)
        ReportKitError(kSpatialPath, __LINE__, "channel.setReverbProperties(&props)", result);
    channel->m_DopplerPitch = m_Cache.dopplerPitch;
    channel->UpdatePitch();
    channel->m_SourceVolume = decoded ? m_Cache.volume * channel->m_SourceGain : m_Cache.volume;
    // The decoder gets its volume through the shared data, so mute has to reach it as a volume of
    // 0.
    if (decoded)
        m_AmbisonicData->volume = m_Cache.mute ? 0.0f : m_Cache.volume;
    // Runs again because m_SourceVolume has changed since the first call.
    channel->UpdateVolume();
    channel->setMute(m_Cache.mute);
    if (const int result = channel->setPriority(m_Cache.priority); result != 0)
        ReportKitError(kSpatialPath, __LINE__, "channel.setPriority(cache.priority)", result);
    // Bit 1 tells the channel that the source's spatializer is active.
    if (m_SpatializerDSP != nullptr)
        channel->m_ChannelFlags |= 2u;
    else
        channel->m_ChannelFlags &= ~2u;
    // Starts as true, so a failed query that leaves it untouched counts as virtual.
    bool isVirtual = true;
    if (const int result = channel->isVirtual(&isVirtual); result != 0)
        ReportKitError(kSpatialPath, __LINE__, "channel->isVirtual(&isVirtual)", result);
    return isVirtual;
}

// Turns a distance into a gain from 0 to 1 by the source's rolloff mode. It reads the source's own
// settings, not the cached copies; an unknown mode gives 1.
float AudioSource::CalculateRolloff(float distance) const
{
    float gain = 1.0f;
    switch (m_RolloffMode)
    {
    case kRolloffLogarithmic:
    {
        const AudioManager* manager = GetAudioManager();
        const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
        float x = distance;
        // The scale stretches just the part beyond the minimum distance. With minimum 1, distance
        // 10 and scale 2, x is 1 + 2 * 9 = 19 and the gain about 0.053; with scale 1 it is 0.1.
        if (scale != 1.0f && m_MinDistance < x)
            x = m_MinDistance + scale * (x - m_MinDistance);
        // The floor avoids dividing by zero at the listener. Closer than the minimum the ratio
        // exceeds 1, and the final clamp brings it back to full gain.
        gain = m_MinDistance / std::max(x, 0.000001f);
        break;
    }
    case kRolloffLinear:
        // With minimum 1 and maximum 5, distance 2 gives 3 / 4 = 0.75. An empty range has no slope
        // to divide by, so it gives full gain.
        gain = m_MaxDistance - m_MinDistance > 0.0f ? (m_MaxDistance - distance) / (m_MaxDistance - m_MinDistance) : 1.0f;
        break;
    case kRolloffCustom:
        gain = m_MaxDistance > 0.0f ? m_RolloffCustomCurve.Evaluate(distance / m_MaxDistance) : 1.0f;
        break;
    default:
        break;
    }
    return std::clamp(gain, 0.0f, 1.0f);
}
