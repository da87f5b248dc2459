/*
 * Opens kit sounds, follows each instance from opening to ready or failed, and destroys instances
 * through a queue instead of on the spot. An instance has a single manager node, which sits in the
 * loading, loaded or disposal list, so pushing it onto the next list is the whole of a move.
 * Update drives this: it polls loading sounds, starts the channels that waited for them, then
 * deletes queued instances the kit has finished opening. Handles only count references; dropping
 * the last one feeds the same queue. m_FSB holds a container and m_Sound what is played, and the
 * destructor releases just one of the two.
 */
#include "Modules/Audio/Sound/SoundManager.h"

#include <cstring>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
const char* const kSoundManagerPath = "./Modules/Audio/Public/sound/SoundManager";
// Not owned: SetSoundManager only stores the pointer. The static callbacks at the end read it
// directly and do nothing while it is null.
SoundManager* s_SoundManager = nullptr;

// Iterates a list of nodes taking the next one before the current one is
// worked on (which may unlink it).
template <class T, class F> void ForEachSafe(List<ListNode<T>>& list, F&& work)
{
    // The iterator already stands on the following node when work runs, so work may unlink, move
    // or delete the current node but must leave the following one in this list.
    auto it = list.begin();
    while (it != list.end())
    {
        ListNode<T>& node = *it;
        ++it;
        work(*node.GetData());
    }
}
} // namespace

template <> const char* SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}

SoundManager* GetSoundManager()
{
    AssertAudioMainThread("SoundManager *GetSoundManager()");
    return s_SoundManager;
}

void SetSoundManager(SoundManager* manager)
{
    s_SoundManager = manager;
}

int StartRecordingIntoSound(audiokit::System* system, int driver, SoundHandle::Instance* instance, bool loop)
{
    if (system == nullptr || instance == nullptr)
        return audiokit::kErrInvalidParam;
    // A sound without a container has m_FSB null and lives in m_Sound, so this picks the sound the
    // instance owns, in the same order the destructor uses to release it.
    audiokit::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    return system->RecordStart(driver, sound, loop);
}

// ---------------------------------------------------------------------------
// Handles

SoundHandle::SoundHandle(Instance* instance) : m_Weak(instance != nullptr ? instance->GetWeakSharedData() : nullptr) {}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Weak(other.m_Weak) {}

SoundHandle::~SoundHandle()
{
    // The target is read first because the handle is empty after Reset, and it is asked to release
    // only after Reset, when this handle no longer counts. With one handle left the count goes
    // from 2 to 1, and 1 is what ReleaseIfNotReferenced looks for.
    Instance* target = m_Weak.Get();
    m_Weak.Reset();
    if (target != nullptr)
        target->ReleaseIfNotReferenced();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // Equal weak pointers mean the count would not change, so self-assignment and handles of the
    // same instance stop here without a release check.
    if (other.m_Weak == m_Weak)
        return *this;
    // The old instance is remembered before the overwrite and checked after it, once this handle
    // has stopped counting towards it.
    Instance* previous = m_Weak.Get();
    m_Weak = other.m_Weak;
    if (previous != nullptr)
        previous->ReleaseIfNotReferenced();
    return *this;
}

// Assigning a null handle reuses the release check of operator=. The handle stays usable and may
// be assigned again.
void SoundHandle::Release()
{
    *this = SoundHandle();
}

SoundHandleAPI* SoundHandle::operator->() const
{
    AssertAudioMainThread("SoundHandleAPI *SoundHandle::operator->() const");
    return m_Weak.Get();
}

SoundHandle::LoadState SoundHandle::GetLoadState() const
{
    const SoundHandleAPI* api = operator->();
    return api != nullptr ? api->GetLoadState() : kLoadStateNone;
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    // A sound that is still opening is let through; only null and failed ones are turned away.
    // Channels that wait in m_PendingChannels are started by StartPendingChannels once the sound
    // is ready.
    Instance* instance = m_Weak.Get();
    if (instance == nullptr || instance->m_LoadState == kLoadStateFailed)
        return SoundChannel();
    return Instance::CreateChannel(instance, *this, paused);
}

SoundHandle::LoadState SoundHandleAPI::GetLoadState() const
{
    AssertAudioMainThread("SoundHandle::LoadState SoundHandleAPI::GetLoadState() const");
    // The downcast holds because the protected constructor keeps a bare SoundHandleAPI from being
    // created and Instance is the class built on it.
    return static_cast<const SoundHandle::Instance*>(this)->m_LoadState;
}

float SoundHandleAPI::GetLengthMS() const
{
    AssertAudioMainThread("float SoundHandleAPI::GetLengthMS() const");
    const SoundHandle::Instance* instance = static_cast<const SoundHandle::Instance*>(this);
    // The state has to be tested as well as the pointer: m_Sound is already set in
    // kLoadStateOpeningSubSound, while the kit is still opening the sub-sound.
    if (instance->m_LoadState != SoundHandle::kLoadStateReady || instance->m_Sound == nullptr)
        return 0.0f;
    uint32_t length = 0;
    if (VELTO_AUDIO_CHECK(kSoundManagerPath, instance->m_Sound->GetLength(&length, audiokit::kTimeMS),
                          "instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS)") != 0)
        return 0.0f;
    return static_cast<float>(length);
}

float SoundHandleAPI::GetFrequency() const
{
    AssertAudioMainThread("float SoundHandleAPI::GetFrequency() const");
    const SoundHandle::Instance* instance = static_cast<const SoundHandle::Instance*>(this);
    if (instance->m_LoadState != SoundHandle::kLoadStateReady || instance->m_Sound == nullptr)
        return 0.0f;
    // The result of the query is not tested; the starting 0 is what the caller gets if the kit
    // leaves the value unwritten.
    float frequency = 0.0f;
    VELTO_AUDIO_CHECK(kSoundManagerPath, instance->m_Sound->GetDefaults(&frequency, nullptr, nullptr, nullptr),
                      "instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL)");
    return frequency;
}

// ---------------------------------------------------------------------------
// Instances

SoundHandle::Instance::Instance() : m_UserData(SoundUserDataGeneric::For(this)), m_WeakData(WeakPtr<Instance>::CreateSharedData(this)) {}

SoundHandle::Instance::~Instance()
{
    // A creation that failed on the loading thread deletes its instance
    // there: the manager never took it and no channel plays it.
    if (m_ManagerNode.IsInList() || !m_Channels.empty() || !m_PendingChannels.empty())
        AssertAudioMainThread("SoundHandle::Instance::~Instance()");
    // Each stop takes the channel out of the list (deleted at once, or by the
    // end callback the kit's stop delivers).
    while (!m_Channels.empty())
    {
        // The channel is read before its node leaves the list, as front() then names another one.
        // Unlinking before Stop makes the loop advance whatever Stop does with the list.
        SoundChannelInstance* channel = m_Channels.front().GetData();
        m_Channels.front().RemoveFromList();
        channel->Stop();
    }
    DetachHandles();
    UnlinkSiblings();
    // With a container, m_Sound is one of its sub-sounds and goes with it, so only the container
    // is released. Without one, m_Sound is the opened sound itself. Releasing both would free the
    // sub-sound twice.
    if (m_FSB != nullptr)
        VELTO_AUDIO_CHECK(kSoundManagerPath, m_FSB->Release(), "m_FSB->release()");
    else if (m_Sound != nullptr)
        VELTO_AUDIO_CHECK(kSoundManagerPath, m_Sound->Release(), "m_Sound->release()");
    m_FSB = nullptr;
    m_Sound = nullptr;
    m_ManagerNode.RemoveFromList();
    m_Channels.clear();
    m_PendingChannels.clear();
    m_Clip.Reset();
}

void SoundHandle::Instance::DetachHandles()
{
    // Runs twice for an instance that went through Dispose, once there and once in the destructor,
    // so a second call has to be harmless.
    WeakPtr<Instance>::DetachSharedData(m_WeakData);
}

void SoundHandle::Instance::UnlinkSiblings()
{
    // An instance without siblings points at itself both ways, so these writes need no null checks
    // and a repeated call changes nothing. The last two lines restore that state for the instance
    // that left the ring.
    m_PreviousSibling->m_NextSibling = m_NextSibling;
    m_NextSibling->m_PreviousSibling = m_PreviousSibling;
    m_PreviousSibling = this;
    m_NextSibling = this;
}

void SoundHandle::Instance::LinkSiblingAfter(Instance* other)
{
    // The other instance leaves its old ring first, since it may already be a neighbour here and
    // m_NextSibling must be read after that. In a ring A, B, linking C after A gives C the
    // neighbours A and B, then B and A are pointed at C: A, C, B. Writing m_NextSibling last
    // matters because the lines before still need the old neighbour.
    other->UnlinkSiblings();
    other->m_NextSibling = m_NextSibling;
    other->m_PreviousSibling = this;
    m_NextSibling->m_PreviousSibling = other;
    m_NextSibling = other;
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    AssertAudioMainThread("void SoundHandle::Instance::ReleaseIfNotReferenced()");
    // The instance holds one reference to its own shared data, so a count of 1 means no handle is
    // left. A null pointer means there is no shared data to count.
    if (m_WeakData == nullptr || m_WeakData->GetRefCount() != 1)
        return;
    // Sounds in the two opening states are not queued from here, even with no handle left.
    if (m_LoadState != SoundHandle::kLoadStateReady && m_LoadState != SoundHandle::kLoadStateFailed)
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    AssertAudioMainThread("void SoundHandle::Instance::Dispose()");
    // This extra handle keeps the count above 1 while the channels stop, so handles dropped on the
    // way do not start a release of their own in the middle of the disposal.
    SoundHandle self(this);
    ForEachSafe(m_Channels, [](SoundChannelInstance& channel) { channel.Stop(); });
    DetachHandles();
    UnlinkSiblings();
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
    // The temporary handle's shared data was detached: dropping it releases
    // nothing more.
}

void SoundHandle::Instance::UpdateLoadState()
{
    AssertAudioMainThread("void SoundHandle::Instance::UpdateLoadState()");
    // Each call takes at most one step. A container with a matching sub-sound needs two polls: the
    // first finds the container open and moves to this state, the second finds the sub-sound open
    // and makes it ready. A sound played whole is ready after the first.
    if (m_LoadState == SoundHandle::kLoadStateOpeningSubSound)
    {
        audiokit::OpenState state = audiokit::kOpenLoading;
        if (m_Sound == nullptr || VELTO_AUDIO_CHECK(kSoundManagerPath, m_Sound->GetOpenState(&state, nullptr, nullptr),
                                                    "m_Sound->getOpenState(&openstate, NULL, NULL, NULL)") != 0)
        {
            // A failed query alone does not fail the sound. Unless the kit also reports the error
            // state, the load state stays as it is and the next poll asks again.
            if (state == audiokit::kOpenError)
                m_LoadState = SoundHandle::kLoadStateFailed;
            return;
        }
        if (state == audiokit::kOpenReady)
        {
            // The creation record gave the user data to the container only, so the sub-sound gets
            // it here, before the state says ready.
            VELTO_AUDIO_CHECK(kSoundManagerPath, m_Sound->SetUserData(&m_UserData), "m_Sound->setUserData(&m_UserData)");
            m_LoadState = SoundHandle::kLoadStateReady;
        }
        else if (state == audiokit::kOpenError)
            m_LoadState = SoundHandle::kLoadStateFailed;
        return;
    }
    if (m_LoadState == SoundHandle::kLoadStateOpening)
    {
        audiokit::OpenState state = audiokit::kOpenLoading;
        const int result = m_FSB != nullptr ? m_FSB->GetOpenState(&state, nullptr, nullptr) : static_cast<int>(audiokit::kErrInvalidHandle);
        // A query that fails without the error state is reported and tried again at the next poll.
        // With the error state it falls through and the sound becomes failed.
        if (result != 0 && state != audiokit::kOpenError)
        {
            ReportKitError(kSoundManagerPath, __LINE__, "m_FSB->getOpenState(&openstate, NULL, NULL, NULL)", result);
            return;
        }
        if (state == audiokit::kOpenReady)
        {
            audiokit::Sound* sub = nullptr;
            int count = 0;
            VELTO_AUDIO_CHECK(kSoundManagerPath, m_FSB->GetNumSubSounds(&count), "sound->getNumSubSounds(&numSubSounds)");
            // The index is used only when the container has sub-sounds. A refused index is treated
            // like an empty container, and the opened sound is then played whole.
            if (count > 0 && m_FSB->GetSubSound(m_SubSoundIndex, &sub) != 0)
                sub = nullptr;
            if (sub != nullptr)
            {
                m_Sound = sub;
                m_LoadState = SoundHandle::kLoadStateOpeningSubSound;
            }
            else
            {
                // Ownership moves from m_FSB to m_Sound. Leaving both set would make the instance
                // look like a container with a sub-sound.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = SoundHandle::kLoadStateReady;
            }
        }
        else if (state == audiokit::kOpenError)
            m_LoadState = SoundHandle::kLoadStateFailed;
    }
}

namespace
{
// The sub-sound of a container at an index; null without one.
audiokit::Sound* ResolveSubSound(audiokit::Sound* container, int index)
{
    // Does at once, for blocking opens, what UpdateLoadState does over several polls. Null tells
    // the caller to use the container itself as the sound.
    int count = 0;
    VELTO_AUDIO_CHECK(kSoundManagerPath, container->GetNumSubSounds(&count), "sound->getNumSubSounds(&numSubSounds)");
    if (count <= 0)
        return nullptr;
    audiokit::Sound* sub = nullptr;
    if (container->GetSubSound(index, &sub) != 0)
        return nullptr;
    return sub;
}
} // namespace

// ---------------------------------------------------------------------------
// The manager

SoundManager::SoundManager(audiokit::System* system) : m_System(system)
{
    // The callbacks carry no manager pointer; they find it through s_SoundManager, so registering
    // here has no effect until SetSoundManager has installed a manager.
    GetGlobalCallbacks().exitPlayMode.Register(&SoundManager::OnExitPlayModeStatic);
    GetGlobalCallbacks().beforeDomainUnload.Register(&SoundManager::OnBeforeDomainUnloadStatic);
}

SoundManager::~SoundManager()
{
    GetGlobalCallbacks().exitPlayMode.Unregister(&SoundManager::OnExitPlayModeStatic);
    GetGlobalCallbacks().beforeDomainUnload.Unregister(&SoundManager::OnBeforeDomainUnloadStatic);
    // Loading sounds must finish first, since an instance the kit is still opening cannot be
    // released. The kit's own update runs between polls, and each sound ends up loaded or queued
    // for disposal.
    while (!m_Loading.empty())
    {
        Update();
        if (m_System != nullptr)
            m_System->Update();
        if (!m_Loading.empty())
            Thread::Sleep(0.001);
    }
    // DisposeSound is called directly, not through GetSoundManager, so this works even if the
    // global pointer has been cleared already. The flush then deletes what was queued before the
    // lists are emptied.
    ForEachSafe(m_Loaded, [&](SoundHandle::Instance& instance) { DisposeSound(&instance); });
    FlushDisposedSounds();
    m_Channels.clear();
    m_ModifiedClips.clear();
}

int SoundManager::CreateKitSound(SoundHandle::Instance** instance, const char* nameOrData, uint32_t mode, SampleClip* clip, uint32_t length,
                                 uint32_t fileOffset, audiokit::CreateSoundInfo* info)
{
    if (instance == nullptr)
        return audiokit::kErrInvalidParam;
    audiokit::CreateSoundInfo local{};
    audiokit::CreateSoundInfo* record = info;
    // A caller's record is used as it is: length and fileOffset then go unused, and only its
    // userData is overwritten below.
    if (record == nullptr)
    {
        local.size = sizeof(local);
        local.length = length;
        local.fileOffset = fileOffset;
        // The bank hint goes only with a blocking open, where a format mismatch comes back from
        // CreateSound itself and can be answered by the second try below.
        if ((mode & kSoundModeNonBlocking) == 0)
            local.suggestedSoundType = audiokit::kSoundBank;
        record = &local;
    }
    SoundHandle::Instance* created = NewAudioObject<SoundHandle::Instance>();
    // A provisional state; IntegrateFMODSound sets the lasting one when it puts the instance in a
    // list.
    created->m_LoadState = (mode & kSoundModeNonBlocking) != 0 ? SoundHandle::kLoadStateOpening : SoundHandle::kLoadStateOpeningSubSound;
    created->m_Mode = mode;
    if (clip != nullptr)
        created->m_Clip = WeakPtr<SampleClip>(clip->GetWeakSharedData());
    // The kit is given the address of a member, which is why the instance is created before the
    // sound and must stay at that address while the sound exists.
    record->userData = &created->m_UserData;
    audiokit::Sound* sound = nullptr;
    int result =
        m_System != nullptr ? m_System->CreateSound(nameOrData, mode, record, &sound) : static_cast<int>(audiokit::kErrUninitialized);
    // Only the local record is tried again, now without the bank hint; a caller's record is never
    // altered for a retry. m_System cannot be null here, as that case gives kErrUninitialized.
    if (result == audiokit::kErrFormat && record == &local)
    {
        local.suggestedSoundType = audiokit::kSoundUnknown;
        result = m_System->CreateSound(nameOrData, mode, record, &sound);
    }
    if (result != 0)
    {
        // In the memory and user modes the argument need not be a text, so it must not reach the
        // format string as a name.
        const char* name = (mode & (audiokit::kModeOpenMemory | audiokit::kModeOpenUser)) != 0 || nameOrData == nullptr ? "" : nameOrData;
        ErrorString(Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", name, KitErrorText(result)).c_str());
        DeleteAudioObject(created);
        *instance = nullptr;
        return result;
    }
    // The opened sound is first stored as a container. The integrating code decides later whether
    // a sub-sound or the sound itself is played.
    created->m_FSB = sound;
    created->m_Sound = nullptr;
    *instance = created;
    return 0;
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, uint32_t mode, uint32_t flags, SampleClip* clip,
                                    bool forceNew)
{
    AssertAudioMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, SampleClip *, bool)");
    if (!forceNew)
    {
        // Only loaded instances are shared, so a second request made while the first is still
        // opening creates its own instance. The clip is not compared: the handle may lead to an
        // instance created for another clip. The one-channel flag on either side rules out
        // sharing.
        for (ListNode<SoundHandle::Instance>& node : m_Loaded)
        {
            SoundHandle::Instance& instance = *node.GetData();
            if (instance.m_Resource == resource && instance.m_SubSoundIndex == subSoundIndex && instance.m_Mode == mode &&
                (instance.m_Flags & kSoundFlagOneChannelPerInstance) == 0 && (flags & kSoundFlagOneChannelPerInstance) == 0)
                return SoundHandle(&instance);
        }
    }
    SoundHandle::Instance* instance = nullptr;
    if (CreateKitSound(&instance, resource.m_Source.c_str(), mode, clip, static_cast<uint32_t>(resource.m_Size),
                       static_cast<uint32_t>(resource.m_Offset), nullptr) != 0)
        return SoundHandle();
    // The opening state is passed for blocking modes too; IntegrateFMODSound turns it into ready
    // when the mode lacks the non-blocking bit.
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandle::kLoadStateOpening);
}

int SoundManager::CreateSoundInternal(const char* nameOrData, uint32_t mode, audiokit::CreateSoundInfo* info, SoundHandle& output,
                                      uint32_t flags, SampleClip* clip)
{
    AssertAudioMainThread("FMOD_RESULT SoundManager::CreateSoundInternal(const char *, FMOD_MODE, FMOD_CREATESOUNDEXINFO *, SoundHandle &, "
                          "UInt32, SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    const int result = CreateKitSound(&instance, nameOrData, mode, clip, 0, 0, info);
    if (result != 0)
    {
        output = SoundHandle();
        return result;
    }
    // The sound is played whole, so it moves to m_Sound before integration. Passing the ready
    // state then skips the search for a sub-sound, and the index stays -1.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    output = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateReady);
    return 0;
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip*)
{
    AssertAudioMainThread("SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance *, UInt32, SampleClip *)");
    if (instance == nullptr)
        return SoundHandle();
    audiokit::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    // If a ready instance already plays this kit sound, its handle is returned and the instance
    // passed in is not integrated.
    for (ListNode<SoundHandle::Instance>& node : m_Loaded)
    {
        SoundHandle::Instance& loaded = *node.GetData();
        if (&loaded != instance && loaded.m_LoadState == SoundHandle::kLoadStateReady && loaded.m_Sound == sound)
            return SoundHandle(&loaded);
    }
    // The sound goes back into the container slot because integration in the opening state looks
    // for it there.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateOpening);
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                             int subSoundIndex, SoundHandle::LoadState loadState)
{
    AssertAudioMainThread("SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const StreamedResource &, UInt32, int, "
                          "SoundHandle::LoadState)");
    // A blocking open has already finished, so the sub-sound is resolved now and the instance
    // becomes ready without polling. Mode 0x80 lacks bit 0x10000 and takes this path; mode 0x10080
    // has it, keeps the opening state and goes to m_Loading.
    if (loadState == SoundHandle::kLoadStateOpening && (instance->m_Mode & kSoundModeNonBlocking) == 0)
    {
        instance->m_Sound = instance->m_FSB != nullptr ? ResolveSubSound(instance->m_FSB, subSoundIndex) : nullptr;
        if (instance->m_Sound == nullptr)
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        loadState = SoundHandle::kLoadStateReady;
    }
    instance->m_Flags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = loadState;
    instance->m_Resource = resource;
    // While a sound is opening m_Sound is still null, and UpdateLoadState attaches the user data
    // to the sub-sound later.
    if (instance->m_Sound != nullptr)
        VELTO_AUDIO_CHECK(kSoundManagerPath, instance->m_Sound->SetUserData(&instance->m_UserData),
                          "instance->m_Sound->setUserData(&instance->m_UserData)");
    if (loadState == SoundHandle::kLoadStateReady)
        m_Loaded.push_back(instance->m_ManagerNode);
    else
        m_Loading.push_back(instance->m_ManagerNode);
    audiokit::Sound* kitSound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    SampleClip* clip = instance->GetClip();
    if (kitSound != nullptr && clip != nullptr && clip->GetCompressionFormat() == 7)
    {
        // Looping skips the 2112 samples of the encoder's delay.
        const uint32_t frames = static_cast<uint32_t>(clip->GetLengthSeconds() * static_cast<float>(clip->GetFrequency()));
        // Two seconds at 44100 frames a second give 88200 frames, so the loop runs from 2112 to
        // 90312. The cast to an integer drops any fraction of a frame.
        VELTO_AUDIO_CHECK(kSoundManagerPath, kitSound->SetLoopPoints(2112, audiokit::kTimePCM, 2112 + frames, audiokit::kTimePCM),
                          "sound->setLoopPoints(2112, FMOD_TIMEUNIT_PCM, 2112 + length, FMOD_TIMEUNIT_PCM)");
    }
    // This handle may be the only one. If the caller drops it while the sound is ready, the
    // instance is queued for disposal.
    return SoundHandle(instance);
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    AssertAudioMainThread("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    // Several paths can dispose of the same instance, such as a failed load and the drop of its
    // last handle. The flag makes the first one count and later ones do nothing.
    if (instance == nullptr || instance->m_Disposed)
        return;
    // Pushing the node takes the instance out of the loaded list, so GetHandle can no longer share
    // it. Nothing is deleted yet: the instance stays valid until Update walks the queue, so
    // callers may finish their work on it.
    m_Disposal.push_back(instance->m_ManagerNode);
    instance->m_Disposed = true;
}

void SoundManager::UpdateChannels()
{
    AssertAudioMainThread("void SoundManager::UpdateChannels()");
    ForEachSafe(m_Channels, [](SoundChannelInstance& channel) { channel.Update(); });
}

void SoundManager::StartPendingChannels(SoundHandle::Instance& instance)
{
    ForEachSafe(instance.m_PendingChannels,
                [&](SoundChannelInstance& channel)
                {
                    audiokit::Channel* kitChannel = nullptr;
                    // The channel starts paused so that nothing is heard before the buffered
                    // parameters and the volume are applied. UpdatePauseState comes last and sets
                    // the pause state the channel should have.
                    const int result = m_System != nullptr ? m_System->PlaySound(-1, instance.m_Sound, true, &kitChannel)
                                                           : static_cast<int>(audiokit::kErrUninitialized);
                    SampleClip* clip = instance.GetClip();
                    // Ties the log entry to the clip; 0 when the clip is gone.
                    const int32_t objectID = clip != nullptr ? clip->GetInstanceID() : 0;
                    if (result == 0 && kitChannel != nullptr)
                    {
                        channel.SetFMODChannel(kitChannel);
                        channel.ApplyBufferedParameters();
                        channel.UpdateVolume();
                        channel.UpdatePauseState();
                        channel.m_PendingNode.RemoveFromList();
                        return;
                    }
                    if (result == audiokit::kErrChannelAlloc)
                        EmitLog("Ran out of virtual channels. Sound will not be played.", kLogModeScriptingWarning, __FILE__, __LINE__,
                                objectID);
                    else if (result == audiokit::kErrNotReady)
                        EmitLog(Format("Streaming system overload -- deferring playback. FMOD Error: %s", KitErrorText(result)).c_str(),
                                kLogModeScriptingWarning, __FILE__, __LINE__, objectID);
                    else
                        EmitLog(Format("Sound could not be played. FMOD Error: %s", KitErrorText(result)).c_str(), kLogModeError, __FILE__,
                                __LINE__, objectID);
                });
}

void SoundManager::Update()
{
    AssertAudioMainThread("void SoundManager::Update()");
    UpdateChannels();
    int visited = 0;
    ForEachSafe(m_Loading,
                [&](SoundHandle::Instance& instance)
                {
                    ++visited;
                    ++instance.m_PollCount;
                    instance.UpdateLoadState();
                    if (instance.m_LoadState == SoundHandle::kLoadStateReady)
                    {
                        // The waiting channels start before the instance moves to the loaded list.
                        // A sound that fails instead goes to the disposal queue, which is walked
                        // below, so it is deleted within this same update.
                        StartPendingChannels(instance);
                        m_Loaded.push_back(instance.m_ManagerNode);
                    }
                    else if (instance.m_LoadState == SoundHandle::kLoadStateFailed)
                        DisposeSound(&instance);
                });
    int disposalVisited = 0;
    int disposalOpening = 0;
    ForEachSafe(m_Disposal,
                [&](SoundHandle::Instance& instance)
                {
                    ++disposalVisited;
                    if (instance.m_LoadState == SoundHandle::kLoadStateReady || instance.m_LoadState == SoundHandle::kLoadStateFailed)
                    {
                        // The destructor takes the node out of the queue, which the loop allows
                        // because it has already stepped on.
                        DeleteAudioObject(&instance);
                        return;
                    }
                    // A sound the kit is still opening is never released.
                    instance.UpdateLoadState();
                    // The state was tested before the poll, so a sound that has just become ready
                    // still counts as opening here and is deleted by the next update.
                    ++disposalOpening;
                });
    m_LoadingVisited = visited;
    m_LoadedCount = static_cast<int>(m_Loaded.size_slow());
    m_DisposalVisited = disposalVisited;
    m_DisposalOpening = disposalOpening;
}

void SoundManager::FlushDisposedSounds()
{
    AssertAudioMainThread("void SoundManager::FlushDisposedSounds()");
    if (m_Disposal.empty())
        return;
    // Blocks the main thread until the whole queue is empty, not just the caller's sounds, and
    // runs full updates meanwhile. If each poll finds the kit done, a queued container with a
    // sub-sound takes three passes: to the sub-sound state, to ready, then deleted. Pointers to
    // queued instances are dead afterwards.
    for (;;)
    {
        Update();
        if (m_System != nullptr)
            m_System->Update();
        if (m_Disposal.empty())
            return;
        Thread::Sleep(0.01);
    }
}

void SoundManager::RegisterModifiedClip(SampleClip& clip)
{
    AssertAudioMainThread("void SoundManager::RegisterModifiedClip(SampleClip *)");
    m_ModifiedClips.push_back(clip.GetModifiedClipNode());
}

void SoundManager::UnloadClip(SampleClip& clip)
{
    AssertAudioMainThread("void SoundManager::UnloadClip(const SampleClip *)");
    auto unload = [&](SoundHandle::Instance& instance)
    {
        SampleClip* owner = instance.GetClip();
        // An instance whose clip is gone is matched by its resource instead. One that belongs to
        // another living clip is left alone, even with the same resource.
        if (owner == &clip || (owner == nullptr && instance.m_Resource == clip.GetResource()))
            instance.Dispose();
    };
    ForEachSafe(m_Loading, unload);
    ForEachSafe(m_Loaded, unload);
    // Disposal only queues; the flush makes sure the matching instances and their kit sounds are
    // deleted before the clip's unloading goes on.
    FlushDisposedSounds();
    clip.GetModifiedClipNode().RemoveFromList();
}

void SoundManager::OnExitPlayModeStatic()
{
    SoundManager* manager = s_SoundManager;
    if (manager == nullptr)
        return;
    // The loop has stepped past a clip before restoring it, so a clip may leave the modified list
    // while it is restored.
    ForEachSafe(manager->m_ModifiedClips, [](SampleClip& clip) { clip.RestoreAfterPlayMode(); });
}

void SoundManager::OnBeforeDomainUnloadStatic()
{
    SoundManager* manager = s_SoundManager;
    if (manager == nullptr)
        return;
    // Only loaded instances are visited. A clip with several of them is told once for each, so its
    // handler has to bear repeated calls.
    ForEachSafe(manager->m_Loaded,
                [](SoundHandle::Instance& instance)
                {
                    if (SampleClip* clip = instance.GetClip())
                        clip->OnBeforeDomainUnload();
                });
}
