#pragma once

#include <cstdint>

#include "Modules/Audio/Public/SampleClip.h"

// The audio clip asset as the data holds it: its stored form, the sound
// opened on the loading thread right after the clip was read (integrated into
// the sound manager on the main thread), or on load, or on first demand.
//
// Threads: main thread; AwakeFromLoadThreaded on the loading thread.
class AudioClip : public SampleClip
{
    VELTO_DECLARE_OBJECT_CLASS(AudioClip, SampleClip)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 83;

    AudioClip(MemLabelId label, ObjectCreationMode mode);
    ~AudioClip() override;

    void PrepareForDestruction() override;
    void AwakeFromLoadThreaded() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // Releases the clip's sound and unloads what it opened from its resource.
    void Cleanup();
    // Opens the clip's sound again; false without audio or when none opened.
    bool LoadSound();
    // The restore step after play mode: preloading clips read themselves
    // again from their file, the others drop what they loaded.
    void RestoreAfterPlayMode() override;
    void ReloadFromDisk();
    float GetLengthSec() const { return m_Length; }
    // True once the clip's sound is ready.
    bool IsReadyToPlay() const;
    // The sound opened on the loading thread and not yet integrated.
    bool HasPendingSound() const { return m_PendingSound != nullptr; }

private:
    SoundHandle::Instance* m_PendingSound = nullptr;
};

void RegisterClass_AudioClip(const char* moduleName);

namespace audioclip_detail
{
// "m_Resource" as the clip stores it: its three fields carry meta flag 1.
struct StoredResource
{
    StreamedResource& resource;
    static const char* GetTypeString() { return "StreamedResource"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(resource.m_Source, "m_Source", kHideInEditor);
        transfer.Align();
        transfer.Transfer(resource.m_Offset, "m_Offset", kHideInEditor);
        transfer.Transfer(resource.m_Size, "m_Size", kHideInEditor);
    }
};
} // namespace audioclip_detail

template <class TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_LoadType);
    TRANSFER(m_Channels);
    TRANSFER(m_Frequency);
    TRANSFER(m_BitsPerSample);
    TRANSFER(m_Length);
    TRANSFER(m_IsTrackerFormat);
    TRANSFER(m_Ambisonic);
    transfer.Align();
    TRANSFER(m_SubsoundIndex);
    TRANSFER(m_PreloadAudioData);
    TRANSFER(m_LoadInBackground);
    TRANSFER(m_Legacy3D);
    transfer.Align();
    audioclip_detail::StoredResource resource{m_Resource};
    transfer.Transfer(resource, "m_Resource");
    TRANSFER(m_CompressionFormat);
    transfer.Align();
}
