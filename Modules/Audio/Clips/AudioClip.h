#pragma once

#include <cstdint>

#include "Modules/Audio/Clips/SampleClip.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class AudioScriptBuffers;
class IWWWStream;
namespace audiokit
{
class Sound;
}

// What a clip made at run time keeps besides its stored form: a clip whose
// samples a script supplies through its managed callbacks, or a clip read
// from a web download while it arrives. Made on first need, freed with the
// clip.
struct LegacyClipData
{
    // The kit's sound type when a stream opens (0: detected).
    int32_t soundType = 0;
    // The kit's sample format of script samples (5, 32-bit float).
    int32_t sampleFormat = 0;
    bool userPCM = false;
    int32_t lengthInFrames = 0;
    // A script clip opens as a stream (samples asked for while it plays)
    // rather than as a sample (all asked for at creation).
    bool createAsStream = true;
    // The download, holding one reference.
    IWWWStream* stream = nullptr;
    bool streamAttached = false;
    // 3 until a web clip's sound exists, then 0.
    int32_t openState = 3;
    // The managed domain the callbacks attach to and the clip's two
    // managed entry points.
    ScriptingDomain domain = nullptr;
    ScriptingMethod readMethod = nullptr;
    ScriptingMethod setPositionMethod = nullptr;
    bool streamWhileDownloading = false;
    bool compressed = false;
};

// The audio clip asset as the data holds it: its stored form, the sound
// opened on the loading thread right after the clip was read (integrated into
// the sound manager on the main thread), or on load, or on first demand.
//
// Clips made at run time keep their extra state in LegacyClipData: script
// clips (CreateUserSound) pull their samples through the managed clip's
// entry points on the kit's stream thread, under the script buffers' read
// lock with the thread attached to the managed domain; web clips
// (InitFromStream) read their download through the kit's file callbacks.
//
// Threads: main thread; AwakeFromLoadThreaded on the loading thread; the
// kit callbacks below on the kit's stream and file threads.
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
    // A run-time clip answers its sound's length and rate.
    float GetLengthSec() const;
    int GetFrequency() const override;
    // True once the clip's sound is ready; a web clip whose sound does not
    // exist yet tries to open it first.
    bool IsReadyToPlay();
    // The sound opened on the loading thread and not yet integrated.
    bool HasPendingSound() const { return m_PendingSound != nullptr; }

    // Run-time clips.
    LegacyClipData& EnsureLegacyData();
    LegacyClipData* GetLegacyData() const { return m_LegacyData; }
    // A clip of frames x channels 32-bit float samples the managed clip's
    // read callback supplies; a frequency below 1000 Hz is capped (logged).
    // False with audio disabled.
    bool CreateUserSound(const core::string& name, int32_t frames, int16_t channels, int32_t frequency, bool stream);
    // A clip read from a download; false (logged) when its type cannot be
    // told from the URL or a tracker module asks to stream.
    bool InitFromStream(IWWWStream* stream, const char* url, bool streamWhileDownloading, bool compressed, int32_t soundType);
    void InitScriptCallbacks();
    SoundHandle CreateSound();
    // A sound a recording device fills; false with audio disabled.
    bool AttachRecordingSound(SoundHandle::Instance* instance);

    // The kit's callbacks of script clips (kit result codes).
    static int ScriptPCMReadCallback(audiokit::Sound* sound, void* data, uint32_t length);
    static int ScriptPCMSetPositionCallback(audiokit::Sound* sound, int subSound, uint32_t position, uint32_t unit);
    // The kit's file callbacks of web clips over their download.
    static int StreamOpenCallback(const char* name, uint32_t* fileSize, void** handle, void* userData);
    static int StreamCloseCallback(void* handle, void* userData);
    static int StreamReadCallback(void* handle, void* buffer, uint32_t count, uint32_t* read, void* userData);
    static int StreamSeekCallback(void* handle, uint32_t position, void* userData);

    // The kit's sound type of a URL's extension (the text after the last
    // '.' of the last path element, any case); 0 when unknown.
    static int32_t SoundTypeFromURL(const char* url);

private:
    // Each request is served from the managed read array in pieces of at
    // most its room.
    void ReadScriptSamples(AudioScriptBuffers& buffers, float* output, uint32_t sampleCount);
    void ClearScriptCallbacks();

    SoundHandle::Instance* m_PendingSound = nullptr;
    LegacyClipData* m_LegacyData = nullptr;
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
