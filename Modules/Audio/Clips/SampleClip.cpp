/*
 * Turns a clip's stored settings into a kit sound and keeps the handle to it in m_Sound. The load
 * type, channel count, length and compression format are folded into a mode word, which goes to
 * the sound manager with the resource range. The handle is acquired by an explicit load or by the
 * first channel request, and dropped by an unload or when the sound layer asks for it. Whatever
 * holds the weak data can outlive the clip, so it is detached before the clip goes away.
 */
#include "Modules/Audio/Clips/SampleClip.h"

#include <limits>

#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(SampleClip, SampleClip::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(SampleClip)

namespace
{
constexpr const char* kClipPath = "./Modules/Audio/Public/AudioClip";
// The kit's start kind for a delay on the DSP clock.
constexpr int kDelayDSPClockStart = 1;

} // namespace

// The offset is tested first so that the subtraction cannot wrap. With offset 0xFFFFFFF0 a size of
// 0x0F still fits and 0x10 does not.
bool IsKitAddressableResource(const StreamedResource& resource)
{
    constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
    return resource.m_Offset <= kLimit && resource.m_Size <= kLimit - resource.m_Offset;
}

SampleClip::SampleClip(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_WeakData(WeakPtr<SampleClip>::CreateSharedData(this))
{
}

// Repeats the steps of PrepareForDestruction for a clip that never went through it, so both steps
// must bear running twice.
SampleClip::~SampleClip()
{
    m_ModifiedNode.RemoveFromList();
    WeakPtr<SampleClip>::DetachSharedData(m_WeakData);
}

void SampleClip::PrepareForDestruction()
{
    NamedObject::PrepareForDestruction();
    m_ModifiedNode.RemoveFromList();
    WeakPtr<SampleClip>::DetachSharedData(m_WeakData);
}

void SampleClip::DetachWeakData()
{
    WeakPtr<SampleClip>::DetachSharedData(m_WeakData);
}

void SampleClip::SetSettings(const Settings& settings)
{
    m_Frequency = settings.frequency;
    m_Channels = settings.channels;
    m_BitsPerSample = settings.bitsPerSample;
    m_IsTrackerFormat = settings.isTrackerFormat;
    m_Ambisonic = settings.ambisonic;
    m_Length = settings.length;
    m_LoadType = settings.loadType;
    m_SubsoundIndex = settings.subsoundIndex;
    m_PreloadAudioData = settings.preloadAudioData;
    m_LoadInBackground = settings.loadInBackground;
    m_Legacy3D = settings.legacy3D;
    m_Resource = settings.resource;
    m_CompressionFormat = settings.compressionFormat;
}

// A stereo clip of 0.3 seconds set to stream, with format 0 and no background loading, starts at
// 0x40 | 0x10 | 0x2 = 0x52. It is too short to stream, so it becomes compressed in memory and ends
// as 0x252.
uint32_t SampleClip::CalculateFMODMode() const
{
    const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    uint32_t mode = (hardware ? kModeHardware : kModeSoftware) | kMode3D | kModeLoopNormal;
    if (m_IsTrackerFormat)
    {
        mode |= kModeAccurateTime;
        if (m_LoadInBackground)
            ErrorStringObject("At present background loading of tracked music files is not supported and will therefore block the system. "
                              "Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.",
                              GetInstanceID());
    }
    else if (m_LoadInBackground)
        mode |= kModeNonBlocking;

    int32_t loadType = m_LoadType;
    // The length rule applies only below three channels: a short clip with six channels that is
    // set to stream keeps streaming.
    if (m_Channels >= 3)
    {
        // Many channels kept encoded in memory would be decoded per voice.
        if (loadType == kCompressedInMemory && m_CompressionFormat != 0)
            loadType = kStreaming;
    }
    else if (loadType == kStreaming && m_Length < 0.5f)
        loadType = kCompressedInMemory;

    if (loadType == kStreaming)
        mode |= kModeCreateStream;
    else if (loadType == kCompressedInMemory)
        mode |= kModeCreateCompressedSample;
    else if (loadType == kDecompressOnLoad)
        mode |= kModeCreateSample;
    return mode;
}

// Goes by the computed mode and not by m_LoadType, so a short clip moved off streaming gets 0 and
// a clip with many channels moved onto it gets the flag.
uint32_t SampleClip::GetStreamingFlags() const
{
    const bool stream = (CalculateFMODMode() & kModeCreateStream) != 0;
    return stream || (m_IsTrackerFormat && m_LoadType == kCompressedInMemory) ? kSoundFlagOneChannelPerInstance : 0u;
}

void SampleClip::AcquireSoundHandle()
{
    SoundManager* sounds = GetSoundManager();
    if (!IsAudioOn() || sounds == nullptr || m_Resource.m_Source.empty())
        return;
    // Refused here because the kit's 32-bit positions could not reach the data. The handle is
    // emptied, whereas the early return above leaves it as it was.
    if (!IsKitAddressableResource(m_Resource))
    {
        ErrorStringObject(Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", m_Resource.m_Source.c_str(),
                                 KitErrorText(audiokit::kErrFileEOF))
                              .c_str(),
                          GetInstanceID());
        m_Sound = SoundHandle();
        return;
    }
    m_Sound = sounds->GetHandle(m_Resource, m_SubsoundIndex, CalculateFMODMode(), GetStreamingFlags(), this, false);
}

bool SampleClip::LoadSoundData()
{
    if (!IsAudioOn())
        return true;
    AcquireSoundHandle();
    // The clip is registered as modified only when the call departs from its preload setting: here
    // a load of a clip that does not preload, in UnloadSoundData an unload of one that does.
    if (!m_PreloadAudioData)
        if (SoundManager* sounds = GetSoundManager())
            sounds->RegisterModifiedClip(*this);
    return true;
}

bool SampleClip::UnloadSoundData()
{
    if (!IsAudioOn())
        return true;
    // Unloading goes ahead in any state; one between none, ready and failed only adds the warning.
    const SoundHandle::LoadState state = m_Sound.GetLoadState();
    if (!m_Sound.IsNull() && state != SoundHandle::kLoadStateReady && state != SoundHandle::kLoadStateFailed)
        EmitLog("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts may be doing "
                "too many dynamic load/unload operations which will negatively affect performance.",
                kLogModeScriptingWarning, __FILE__, __LINE__, GetInstanceID());
    SoundManager* sounds = GetSoundManager();
    if (sounds == nullptr)
        return true;
    sounds->UnloadClip(*this);
    if (m_PreloadAudioData)
        sounds->RegisterModifiedClip(*this);
    return true;
}

int SampleClip::GetLoadState() const
{
    if (!IsAudioOn() || m_Sound.IsNull())
        return SoundHandle::kLoadStateNone;
    return m_Sound.GetLoadState();
}

SoundChannel SampleClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (!IsAudioOn())
        return SoundChannel();
    if (m_Sound.IsNull())
        AcquireSoundHandle();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (SoundChannelInstance* instance = channel.GetInstance(); instance != nullptr && startTime != 0)
    {
        // The kit takes the 64-bit clock as two halves, high first: 0x180000000 is passed as 1 and
        // 0x80000000. An error is reported, but the channel is still returned.
        const int result = instance->setDelay(kDelayDSPClockStart, static_cast<uint32_t>(startTime >> 32), static_cast<uint32_t>(startTime));
        if (result != 0)
            ReportKitError(kClipPath, 128,
                           "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, Velto_HiWord(startTime), Velto_LoWord(startTime))", result);
    }
    return channel;
}

void SampleClip::ReleaseSoundIfSame(const SoundHandle& sound)
{
    // The comparison keeps a channel that ends late from releasing a different sound the clip has
    // opened since.
    if (!m_Sound.IsNull() && m_Sound == sound)
        m_Sound.Release();
}
