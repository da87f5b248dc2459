#pragma once

#include <cstdint>

#include "Modules/Audio/Sound/SoundUserData.h"
#include "Modules/Audio/Sound/StreamedResource.h"
#include "Modules/Audio/Sound/WeakPtr.h"
#include "Runtime/Utilities/LinkedList.h"

namespace audiokit
{
class Sound;
}
class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundHandleAPI;

// A weak, counted handle of one sound instance; it never keeps the instance
// alive. Dropping the last handle of a ready or failed sound queues it for
// disposal. Main thread only.
class SoundHandle
{
public:
    enum LoadState : int
    {
        kLoadStateNone = 0,
        kLoadStateOpening = 1,
        kLoadStateOpeningSubSound = 2,
        kLoadStateReady = 3,
        kLoadStateFailed = 4,
    };
    class Instance;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    ~SoundHandle();
    SoundHandle& operator=(const SoundHandle& other);

    void Release();
    // The instance's query interface, or null.
    SoundHandleAPI* operator->() const;
    // The instance, or null (no assertion: for the layer's own use).
    Instance* GetInstance() const { return m_Weak.Get(); }
    bool IsNull() const { return m_Weak.Get() == nullptr; }
    // The sound's load state; 0 for a null handle.
    LoadState GetLoadState() const;
    // A null channel for a null handle or a failed sound.
    SoundChannel CreateChannel(bool paused);
    bool operator==(const SoundHandle& other) const { return m_Weak == other.m_Weak; }

private:
    WeakPtr<Instance> m_Weak;
};

// What a handle's holder may ask of its sound (through a handle that is not
// null).
class SoundHandleAPI
{
public:
    SoundHandle::LoadState GetLoadState() const;
    // 0 unless ready; else the kit's length in milliseconds.
    float GetLengthMS() const;
    // 0 unless ready; else the sound's default frequency.
    float GetFrequency() const;

protected:
    SoundHandleAPI() = default;
    ~SoundHandleAPI() = default;
};

// The owner of one opened kit sound and its load state.
class SoundHandle::Instance : public SoundHandleAPI
{
public:
    Instance();
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Polls the kit's open state (states 1 and 2).
    void UpdateLoadState();
    // The clip, or null when the reference is empty or the clip is gone.
    SampleClip* GetClip() const { return m_Clip.Get(); }
    // Queues the instance for disposal when only its own reference is left
    // and it is ready or failed.
    void ReleaseIfNotReferenced();
    // Stops its channels, detaches every handle, leaves its sibling ring and
    // queues it for disposal.
    void Dispose();
    // A channel of this sound (Part of the channels' creation).
    static SoundChannel CreateChannel(Instance* instance, SoundHandle& handle, bool paused);

    WeakPtr<Instance>::SharedData* GetWeakSharedData() const { return m_WeakData; }
    void DetachHandles();
    void UnlinkSiblings();
    // Inserts other into this instance's sibling ring right after it.
    void LinkSiblingAfter(Instance* other);

    ListNode<Instance> m_ManagerNode{this};
    SoundUserDataGeneric m_UserData;
    int m_SubSoundIndex = -1;
    List<ListNode<SoundChannelInstance>> m_Channels;
    audiokit::Sound* m_FSB = nullptr;
    audiokit::Sound* m_Sound = nullptr;
    SoundHandle::LoadState m_LoadState = SoundHandle::kLoadStateNone;
    uint32_t m_Mode = 0;
    WeakPtr<SampleClip> m_Clip;
    uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    List<ListNode<SoundChannelInstance>> m_PendingChannels;
    Instance* m_PreviousSibling = this;
    Instance* m_NextSibling = this;
    int m_PollCount = 0;
    bool m_Disposed = false;

private:
    WeakPtr<Instance>::SharedData* m_WeakData;
};

// Flags bit 0: one channel per instance.
constexpr uint32_t kSoundFlagOneChannelPerInstance = 1;
// Kit mode bits the layer tests.
constexpr uint32_t kSoundModeNonBlocking = 0x10000;
constexpr uint32_t kSoundModeStream = 0x80;
