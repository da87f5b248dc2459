#pragma once

#include <atomic>
#include <cstdint>

#include "Modules/Audio/Sound/SoundChannel.h"
#include "Modules/Audio/Sound/SoundHandle.h"
#include "Modules/Audio/Sound/StreamedResource.h"
#include "Modules/Audio/Sound/WeakPtr.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/LinkedList.h"

// The base of the audio clip asset: the clip's sample format, length, load
// type and the slice of a resource file holding its encoded data, and the
// kit sound that plays it (opened on load or on demand, shared through the
// sound manager). The sound layer reaches the clip through its weak shared
// data and the hooks below.
//
// Threads: main thread (the asset's threaded read excepted, AudioClip.h).
class SampleClip : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(SampleClip, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int32_t kPersistentTypeID = 271;

    enum LoadType : int32_t
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2,
    };
    // Kit mode bits the clip's mode is made of.
    static constexpr uint32_t kModeLoopNormal = 0x2;
    static constexpr uint32_t kMode3D = 0x10;
    static constexpr uint32_t kModeHardware = 0x20;
    static constexpr uint32_t kModeSoftware = 0x40;
    static constexpr uint32_t kModeCreateStream = 0x80;
    static constexpr uint32_t kModeCreateSample = 0x100;
    static constexpr uint32_t kModeCreateCompressedSample = 0x200;
    static constexpr uint32_t kModeAccurateTime = 0x4000;
    static constexpr uint32_t kModeNonBlocking = 0x10000;

    SampleClip(MemLabelId label, ObjectCreationMode mode);
    ~SampleClip() override;
    SampleClip(const SampleClip&) = delete;
    SampleClip& operator=(const SampleClip&) = delete;

    void PrepareForDestruction() override;

    // The sound layer's view.
    WeakPtr<SampleClip>::SharedData* GetWeakSharedData() const { return m_WeakData; }
    ListNode<SampleClip>& GetModifiedClipNode() { return m_ModifiedNode; }
    // "m_CompressionFormat" (7 is AAC), the length in seconds and the rate.
    virtual int GetCompressionFormat() const { return m_CompressionFormat; }
    virtual float GetLengthSeconds() const { return m_Length; }
    virtual int GetFrequency() const { return m_Frequency; }
    virtual const StreamedResource& GetResource() const { return m_Resource; }
    // Leaving play mode: the clip takes back what scripts changed.
    virtual void RestoreAfterPlayMode() {}
    // Before the scripting domain unloads.
    virtual void OnBeforeDomainUnload() {}
    // A streamed channel of the clip ends: drops the clip's own handle when it
    // refers to that same sound.
    virtual void ReleaseSoundIfSame(const SoundHandle& sound);
    virtual int GetLoadState() const;

    // The kit mode the clip's data opens with; logs the tracker message when
    // a tracker module asks to load in the background.
    uint32_t CalculateFMODMode() const;
    // 1 (one channel per sound instance) for a stream or a tracker module
    // kept compressed; else 0.
    uint32_t GetStreamingFlags() const;
    void AcquireSoundHandle();
    bool LoadSoundData();
    bool UnloadSoundData();
    // A channel of the clip's sound (opened first when it has none), started
    // at startTime on the DSP clock when that is not 0.
    SoundChannel CreateChannel(bool paused, uint64_t startTime);
    const SoundHandle& GetSound() const { return m_Sound; }
    // An audio source got a live channel of the clip.
    void IncrementPlayCount() { m_PlayCount.fetch_add(1, std::memory_order_relaxed); }
    uint64_t GetPlayCount() const { return m_PlayCount.load(std::memory_order_relaxed); }

    // Stored fields.
    int32_t GetChannels() const { return m_Channels; }
    int32_t GetBitsPerSample() const { return m_BitsPerSample; }
    bool IsTrackerFormat() const { return m_IsTrackerFormat; }
    bool IsAmbisonic() const { return m_Ambisonic; }
    int32_t GetLoadType() const { return m_LoadType; }
    int32_t GetSubsoundIndex() const { return m_SubsoundIndex; }
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    bool GetLoadInBackground() const { return m_LoadInBackground; }
    bool IsLegacy3D() const { return m_Legacy3D; }

    // What the asset writer (and tests) fill in.
    struct Settings
    {
        int32_t frequency = 0;
        int32_t channels = 0;
        int32_t bitsPerSample = 0;
        bool isTrackerFormat = false;
        bool ambisonic = false;
        float length = 0.0f;
        int32_t loadType = kDecompressOnLoad;
        int32_t subsoundIndex = 0;
        bool preloadAudioData = true;
        bool loadInBackground = false;
        bool legacy3D = false;
        StreamedResource resource;
        int32_t compressionFormat = 0;
    };
    void SetSettings(const Settings& settings);
    // The resource as a data writer fills it in once it placed the bytes.
    StreamedResource& GetResourceForWriting() { return m_Resource; }

protected:
    // The sound layer's references read null from now on.
    void DetachWeakData();

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    bool m_Ambisonic = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = kDecompressOnLoad;
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;

private:
    WeakPtr<SampleClip>::SharedData* m_WeakData;
    ListNode<SampleClip> m_ModifiedNode{this};
    std::atomic<uint64_t> m_PlayCount{0};
};

// Whether a clip's resource range can be handed to the kit (offset and size
// within its 32-bit file positions).
bool IsKitAddressableResource(const StreamedResource& resource);

void RegisterClass_SampleClip(const char* moduleName);

template <class TransferFunction> void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
