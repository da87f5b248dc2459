/*
 * Sets a source's defaults, keeps its settings in range and converts settings stored by older
 * versions. The constructor and Reset give different defaults on purpose: the first stands in for
 * values that old data lacks, the second describes a fresh source. Transfer marks old data and
 * calls the two curve converters at the bottom; CheckConsistency later reads that mark, so it has
 * to run after the transfer. The distance curves run over distance / MaxDistance, so a key at time
 * 1 lies at the maximum distance.
 */
#include "Modules/Audio/Sources/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Modules/Audio/Clips/AudioClip.h"
#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Transform/Transform.h"

VELTO_IMPLEMENT_OBJECT_CLASS(AudioSource, AudioSource::kPersistentTypeID, "")

void RegisterClass_AudioBehaviour(const char* moduleName)
{
    TypeRegistrationDesc desc;
    desc.type = MutableTypeOf<AudioBehaviour>();
    desc.init.base = TypeOf<Behaviour>();
    desc.init.className = "AudioBehaviour";
    desc.init.classNamespace = "";
    desc.init.moduleName = moduleName;
    // Written out here because AudioBehaviour, unlike the source and the listener, declares no
    // kPersistentTypeID constant.
    desc.init.persistentTypeID = 180;
    desc.init.size = sizeof(AudioBehaviour);
    RegisterEngineType(desc);
}
VELTO_IMPLEMENT_OBJECT_TRANSFER(AudioSource)
VELTO_IMPLEMENT_OBJECT_JSON_READ(AudioSource)

namespace
{
// Pre- and post-infinity mode of the distance curves.
constexpr int kCurveClamp = 2;
// Upper limit for a single reverb zone mix key; the other three curves stop at 1.
constexpr float kReverbZoneMixMaximum = 1.1f;

// Replaces all keys and clamps both ends, so distances outside the keys hold the nearest key's
// value. An empty list leaves the curve without keys.
void ResetCurve(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    curve.SetKeys(keys.begin(), keys.size());
    curve.SetPreInfinity(kCurveClamp);
    curve.SetPostInfinity(kCurveClamp);
    curve.SetRotationOrder(4);
}

// An empty curve gets its default keys; a single key's value is kept in range.
void CheckCurve(AnimationCurve& curve, std::initializer_list<Keyframe> defaults, float maximum)
{
    if (curve.GetKeyCount() == 0)
        curve.SetKeys(defaults.begin(), defaults.size());
    else if (curve.GetKeyCount() == 1)
    {
        // The key is edited in place behind the curve's back, so the cache must be invalidated or
        // evaluation could go on using the old value. With a maximum of 1, a value of 1.7 becomes
        // 1. Curves of two or more keys are left as they are.
        Keyframe& key = curve.GetKey(0);
        key.value = std::clamp(key.value, 0.0f, maximum);
        curve.InvalidateCache();
    }
}
} // namespace

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_RolloffCustomCurve(label), m_PanLevelCustomCurve(label), m_SpreadCustomCurve(label),
      m_ReverbZoneMixCustomCurve(label)
{
    // Data written before the spatial blend existed plays fully 3D; an empty
    // rolloff curve is filled by CheckConsistency.
    ResetCurve(m_RolloffCustomCurve, {});
    ResetCurve(m_PanLevelCustomCurve, {Keyframe(0.0f, 1.0f)});
    ResetCurve(m_SpreadCustomCurve, {Keyframe(0.0f, 0.0f)});
    ResetCurve(m_ReverbZoneMixCustomCurve, {Keyframe(0.0f, 1.0f)});
}

AudioSource::~AudioSource() = default;

void AudioSource::Reset()
{
    AudioBehaviour::Reset();
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = false;
    m_Mute = false;
    m_Spatialize = false;
    m_SpatializePostEffects = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = false;
    m_BypassListenerEffects = false;
    m_BypassReverbZones = false;
    ResetCurve(m_RolloffCustomCurve, {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)});
    // A reset source is 2D, unlike a newly constructed one. Keep the two apart: version 1 data
    // stores no blend curve, so loading it relies on the constructor's key.
    ResetCurve(m_PanLevelCustomCurve, {Keyframe(0.0f, 0.0f)});
    ResetCurve(m_SpreadCustomCurve, {Keyframe(0.0f, 0.0f)});
    ResetCurve(m_ReverbZoneMixCustomCurve, {Keyframe(0.0f, 1.0f)});
    m_Cache = AudioSourceCache();
    m_ExtensionProperties.clear();
}

void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    // The minimum is settled first because the maximum is measured against it: -2 and -5 become 0
    // and 0.000001, which leaves no zero maximum to divide by.
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    if (m_MaxDistance < m_MinDistance + 0.000001f)
        m_MaxDistance = m_MinDistance + 0.000001f;
    CheckCurve(m_RolloffCustomCurve, {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)}, 1.0f);
    CheckCurve(m_PanLevelCustomCurve, {Keyframe(0.0f, 0.0f)}, 1.0f);
    CheckCurve(m_SpreadCustomCurve, {Keyframe(0.0f, 0.0f)}, 1.0f);
    CheckCurve(m_ReverbZoneMixCustomCurve, {Keyframe(0.0f, 1.0f)}, kReverbZoneMixMaximum);

    // A source that played a 2D clip in old data stays 2D and sends nothing
    // to reverb zones.
    if (!m_LoadedFromOldVersion || m_PanLevelCustomCurve.GetKeyCount() != 1)
        return;
    // Without a clip there is nothing to tell 2D from 3D, so the loaded blend stays.
    AudioClip* clip = m_AudioClip.Get();
    if (clip == nullptr || clip->IsLegacy3D())
        return;
    m_PanLevelCustomCurve.GetKey(0).value = 0.0f;
    m_PanLevelCustomCurve.InvalidateCache();
    if (m_ReverbZoneMixCustomCurve.GetKeyCount() > 0)
    {
        m_ReverbZoneMixCustomCurve.GetKey(0).value = 0.0f;
        m_ReverbZoneMixCustomCurve.InvalidateCache();
    }
}

void AudioSource::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // A source that was already playing measures its first velocity from
    // where it is now, not from where it was stored.
    constexpr uint32_t kRefreshPositionModes = kAwakeLoadedFromDisk | kAwakeCreatedFromCode | kAwakeActivationChanged;
    if (IsAddedToManager())
    {
        // For a source already in the manager, a mode with none of these bits leaves both the
        // cached position and the applied settings alone.
        if ((mode & kRefreshPositionModes) != 0)
        {
            if (Transform* transform = GetTransformPtr())
                m_Cache.position = transform->GetPosition();
            ApplySettings();
        }
    }
    else if (GetTransformPtr() != nullptr)
        UpdateCache();
    AudioBehaviour::AwakeAfterLoad(mode);
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_AudioClip.Get();
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Compares instance IDs, not resolved pointers, so a reference that currently resolves to no
    // clip still differs from null and can be cleared.
    if (m_AudioClip.GetInstanceID() == (clip != nullptr ? clip->GetInstanceID() : kInstanceIDNone))
        return;
    // Stopping comes first, while m_AudioClip still names the clip being played.
    Stop(false);
    m_AudioClip = clip;
}

// Samples the old gain formula at 0, at distances doubling from 0.1 and at the maximum, then
// scales time to 0..1. For a maximum of 500 the keys lie at 0, 0.1, 0.2 and so on to 409.6, then
// 500. Version 1 data holds no maximum distance, so the object's present value is used; m_Volume
// must already have been read.
void AudioSource::BuildLegacyRolloffCurve(float minVolume, float maxVolume, float rolloffFactor)
{
    const float volume = m_Volume;
    auto gain = [&](float d)
    {
        // With a factor of 1, x equals the distance: volume 1 at distance 4 gives 0.25. With a
        // factor of 2, distance 0 gives x = -1, where the formula has no usable value and the gain
        // falls back to the volume.
        const float x = (d - 1.0f) * rolloffFactor + 1.0f;
        float g = volume * (x > 0.0f ? 1.0f / x : 1.0f);
        // The upper bound goes first, so the lower one wins if the two cross.
        g = std::min(g, maxVolume);
        return std::max(g, minVolume);
    };
    const float maxDistance = m_MaxDistance;
    m_RolloffCustomCurve.SetKeys(nullptr, 0);
    m_RolloffCustomCurve.AddKey(Keyframe(0.0f, gain(0.0f)));
    for (float d = 0.1f; d < maxDistance; d *= 2.0f)
    {
        Keyframe key(d, gain(d));
        // Slopes are one-sided differences over a tenth of the distance, kept separate so that a
        // bend where a volume bound takes over is not smoothed away. The step cannot be 0, as d
        // starts at 0.1.
        const float step = d / 10.0f;
        key.inSlope = (gain(d) - gain(d - step)) / step;
        key.outSlope = (gain(d + step) - gain(d)) / step;
        m_RolloffCustomCurve.AddKey(key);
    }
    m_RolloffCustomCurve.AddKey(Keyframe(maxDistance, gain(maxDistance)));
    if (maxDistance > 0.0f && std::isfinite(maxDistance))
        m_RolloffCustomCurve.ScaleTime(1.0f / maxDistance);
}

void AudioSource::ScaleDistanceCurvesToMaxDistance()
{
    // A stored distance that is no length leaves the curves as they were.
    if (!(m_MaxDistance > 0.0f) || !std::isfinite(1.0f / m_MaxDistance))
        return;
    // With a maximum of 500, a key stored at distance 250 moves to 0.5. Both the maximum and the
    // curves must have been read before this runs, which is why Transfer calls it last.
    const float factor = 1.0f / m_MaxDistance;
    m_RolloffCustomCurve.ScaleTime(factor);
    m_PanLevelCustomCurve.ScaleTime(factor);
    m_SpreadCustomCurve.ScaleTime(factor);
}
