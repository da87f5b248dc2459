#pragma once

#include <cstdint>

#include "Modules/Audio/Clips/SampleClip.h"
#include "Modules/Audio/Sound/SoundChannel.h"
#include "Modules/Audio/Sound/SoundHandle.h"

namespace audiokit
{
class System;
struct CreateSoundInfo;
} // namespace audiokit

// Creates sound instances and their kit sounds, shares loaded sounds between
// clips that name the same resource, polls sounds that open in the
// background, starts the channels that waited for them and destroys
// instances through its disposal queue. Main thread only.
class SoundManager
{
public:
    explicit SoundManager(audiokit::System* system);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    audiokit::System* GetSystem() const { return m_System; }

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, uint32_t mode, uint32_t flags, SampleClip* clip,
                          bool forceNew);
    // Opens a sound from a name or data with the caller's record; the output
    // handle takes it (null on failure). Answers the kit's code.
    int CreateSoundInternal(const char* nameOrData, uint32_t mode, audiokit::CreateSoundInfo* info, SoundHandle& output, uint32_t flags,
                            SampleClip* clip);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int subSoundIndex,
                                   SoundHandle::LoadState loadState);
    // The creation routine: a new instance and its kit sound; the kit's code.
    int CreateKitSound(SoundHandle::Instance** instance, const char* nameOrData, uint32_t mode, SampleClip* clip, uint32_t length,
                       uint32_t fileOffset, audiokit::CreateSoundInfo* info);
    void DisposeSound(SoundHandle::Instance* instance);
    void Update();
    void UpdateChannels();
    void FlushDisposedSounds();
    void RegisterModifiedClip(SampleClip& clip);
    void UnloadClip(SampleClip& clip);

    // The update's figures: loading entries visited, loaded instances,
    // disposal entries visited, disposal entries still opening.
    int GetLoadingVisited() const { return m_LoadingVisited; }
    int GetLoadedCount() const { return m_LoadedCount; }
    int GetDisposalVisited() const { return m_DisposalVisited; }
    int GetDisposalOpening() const { return m_DisposalOpening; }

    List<ListNode<SoundChannelInstance>>& GetChannels() { return m_Channels; }
    List<ListNode<SoundHandle::Instance>>& GetLoading() { return m_Loading; }
    List<ListNode<SoundHandle::Instance>>& GetLoaded() { return m_Loaded; }
    List<ListNode<SoundHandle::Instance>>& GetDisposal() { return m_Disposal; }

    static void OnExitPlayModeStatic();
    static void OnBeforeDomainUnloadStatic();

private:
    // Starts the pending channels of a sound that became ready.
    void StartPendingChannels(SoundHandle::Instance& instance);

    audiokit::System* m_System;
    List<ListNode<SoundChannelInstance>> m_Channels;
    List<ListNode<SoundHandle::Instance>> m_Loading;
    List<ListNode<SoundHandle::Instance>> m_Loaded;
    List<ListNode<SoundHandle::Instance>> m_Disposal;
    int m_LoadingVisited = 0;
    int m_LoadedCount = 0;
    int m_DisposalVisited = 0;
    int m_DisposalOpening = 0;
    List<ListNode<SampleClip>> m_ModifiedClips;
};

// Starts the kit's recording on a driver into the instance's sound (its
// container when it has one); the kit's code.
int StartRecordingIntoSound(audiokit::System* system, int driver, SoundHandle::Instance* instance, bool loop);

// The audio manager's sound manager; null while audio is off. Until the
// audio manager exists its owner installs it here.
SoundManager* GetSoundManager();
void SetSoundManager(SoundManager* manager);
