/*
 * Carries a clip's sound from opening to release. A preloaded clip's sound is opened on the
 * loading thread into m_PendingSound, then moved into m_Sound on the main thread; other paths open
 * it through LoadSound, which drops the previous sound first. Run-time clips also hold
 * m_LegacyData, which changes where length and frequency come from.
 */
#include "Modules/Audio/Clips/AudioClip.h"

#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Modules/Audio/Manager/AudioScriptBuffers.h"
#include "Modules/Audio/Clips/WWWStream.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Utilities/StringFormat.h"

VELTO_IMPLEMENT_OBJECT_CLASS(AudioClip, AudioClip::kPersistentTypeID, "")
VELTO_IMPLEMENT_OBJECT_TRANSFER(AudioClip)

AudioClip::AudioClip(MemLabelId label, ObjectCreationMode mode) : SampleClip(label, mode) {}

AudioClip::~AudioClip()
{
    // PrepareForDestruction nulls what it frees, so after it these checks find no pending sound or
    // stream and nothing is released twice.
    if (m_PendingSound != nullptr)
        DeleteAudioObject(m_PendingSound);
    if (m_LegacyData != nullptr)
    {
        ClearScriptCallbacks();
        if (m_LegacyData->stream != nullptr)
            m_LegacyData->stream->Release();
        delete m_LegacyData;
    }
}

void AudioClip::PrepareForDestruction()
{
    Cleanup();
    // A clip read on the loading thread and destroyed before its awake.
    if (m_PendingSound != nullptr)
    {
        DeleteAudioObject(m_PendingSound);
        m_PendingSound = nullptr;
    }
    if (m_LegacyData != nullptr)
    {
        // A sound still streaming reaches the clip no more.
        ClearScriptCallbacks();
        if (m_LegacyData->stream != nullptr)
        {
            m_LegacyData->stream->Release();
            m_LegacyData->stream = nullptr;
        }
    }
    SampleClip::PrepareForDestruction();
}

void AudioClip::AwakeFromLoadThreaded()
{
    SampleClip::AwakeFromLoadThreaded();
    // The manager's own accessor: GetSoundManager belongs to the main thread.
    AudioManager* manager = GetAudioManager();
    SoundManager* sounds = manager != nullptr ? manager->GetSoundManager() : nullptr;
    // A clip skipped here keeps m_PendingSound null, which AwakeAfterLoad takes as nothing to
    // integrate.
    if (!IsAudioOn() || sounds == nullptr || !m_PreloadAudioData || m_LoadType == kStreaming || m_Resource.m_Source.empty())
        return;
    if (!IsKitAddressableResource(m_Resource))
    {
        ErrorStringObject(Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", m_Resource.m_Source.c_str(),
                                 KitErrorText(audiokit::kErrFileEOF))
                              .c_str(),
                          GetInstanceID());
        return;
    }
    sounds->CreateKitSound(&m_PendingSound, m_Resource.m_Source.c_str(), CalculateFMODMode(), this, static_cast<uint32_t>(m_Resource.m_Size),
                           static_cast<uint32_t>(m_Resource.m_Offset), nullptr);
}

void AudioClip::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    SampleClip::AwakeAfterLoad(mode);
    if (!IsAudioOn())
        return;
    // A threaded load ends in this branch whether or not a sound is pending; it never falls
    // through to LoadSound.
    if ((mode & kAwakeLoadedThreaded) != 0)
    {
        if (m_PendingSound == nullptr)
            return;
        SoundHandle::Instance* pending = m_PendingSound;
        // Ownership leaves the member before the sound is integrated or deleted, so the destructor
        // cannot free it again.
        m_PendingSound = nullptr;
        SoundManager* sounds = GetSoundManager();
        if (sounds == nullptr)
        {
            DeleteAudioObject(pending);
            return;
        }
        m_Sound = sounds->IntegrateFMODSound(pending, m_Resource, GetStreamingFlags(), m_SubsoundIndex, SoundHandle::kLoadStateOpening);
        return;
    }
    if (m_PreloadAudioData && m_LoadType != kStreaming)
        LoadSound();
}

void AudioClip::Cleanup()
{
    if (!IsAudioOn())
        return;
    m_Sound.Release();
    if (!m_Resource.m_Source.empty())
        if (SoundManager* sounds = GetSoundManager())
            sounds->UnloadClip(*this);
    if (m_LegacyData != nullptr)
    {
        // Script callbacks run on the kit's stream thread under this lock, so the domain is not
        // cleared in the middle of a read. Without buffers there is no lock to take.
        AudioScriptBuffers* buffers = GetAudioManager()->GetScriptBuffersIfPresent();
        if (buffers != nullptr)
            buffers->GetReadLock().Lock();
        m_LegacyData->domain = nullptr;
        if (buffers != nullptr)
            buffers->GetReadLock().Unlock();
    }
}

bool AudioClip::LoadSound()
{
    if (!IsAudioOn())
        return false;
    Cleanup();
    m_Sound = CreateSound();
    if (m_Sound.IsNull())
        return false;
    // The state drops to 0 only after a sound exists; a failed open returns earlier and leaves it
    // as it was.
    if (m_LegacyData != nullptr)
        m_LegacyData->openState = 0;
    return true;
}

void AudioClip::RestoreAfterPlayMode()
{
    if (m_PreloadAudioData)
        ReloadFromDisk();
    else
        UnloadSoundData();
}

void AudioClip::ReloadFromDisk()
{
    GetModifiedClipNode().RemoveFromList();
    // A clip that is not persistent has no file to read again and only leaves the modified list.
    if (IsPersistent())
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->ReloadFromDisk(*this);
}

int AudioClip::GetFrequency() const
{
    // The stored rate answers until a run-time clip has a sound.
    if (!IsAudioOn() || m_LegacyData == nullptr || m_Sound.IsNull())
        return m_Frequency;
    return static_cast<int>(static_cast<uint32_t>(m_Sound->GetFrequency()));
}

float AudioClip::GetLengthSec() const
{
    if (!IsAudioOn() || m_LegacyData == nullptr)
        return m_Length;
    // Unlike GetFrequency, a run-time clip without a sound answers 0, not the stored value.
    // Milliseconds become seconds: 2500 gives 2.5.
    return m_Sound.IsNull() ? 0.0f : m_Sound->GetLengthMS() / 1000.0f;
}
