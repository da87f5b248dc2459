/*
 * Ties a sound to the kit channel that plays it. CreateChannel builds an instance, starts the kit
 * channel paused and hands it to SetFMODChannel, or parks the instance on the sound's pending list
 * when the kit cannot play it yet. Setters write their value into the parameter buffer first, then
 * either call the kit or mark the value pending; ApplyBufferedParameters later sends what is
 * pending along with volume, pitch and pause. An instance ends through Stop or through the kit's
 * end callback, and its destructor unlinks it from the lists and detaches the weak data that
 * handles read.
 */
#include "Modules/Audio/Sound/SoundChannel.h"

#include <algorithm>

#include "Modules/Audio/Effects/AudioPluginDefinition.h"
#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Passed to the kit checks here as the source path of a failed call.
const char* const kSoundChannelPath = "./Modules/Audio/Public/sound/SoundChannel";
}

// An explicit specialization has to stay above the first use that would instantiate the template
// for this type.
template <> const char* SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}

// Pairs with NewAudioObject in SoundChannel::Create, so an instance made there must end here and
// not through a plain delete.
void DeleteSoundChannelInstance(SoundChannelInstance* instance)
{
    DeleteAudioObject(instance);
}

// ---------------------------------------------------------------------------
// Handles

SoundChannel::SoundChannel(SoundChannelInstance* instance) : m_Weak(instance != nullptr ? instance->GetWeakSharedData() : nullptr) {}

// The returned handle is weak and owns nothing: dropping it leaves the instance alive until Stop
// or the end callback deletes it.
SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    return SoundChannel(NewAudioObject<SoundChannelInstance>(sound, paused));
}

// Gives null once the instance is gone, so a caller that may hold an ended channel has to test
// IsNull before calling through it.
SoundChannelInstance* SoundChannel::operator->() const
{
    AssertAudioMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    return m_Weak.Get();
}

// ---------------------------------------------------------------------------
// Instances

SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_Paused(paused), m_UserData(SoundUserDataGeneric::For(this)), m_SoundHandle(sound),
      m_WeakData(WeakPtr<SoundChannelInstance>::CreateSharedData(this))
{
    // Without a manager the instance is simply in no manager list; the destructor's RemoveFromList
    // calls therefore also run on nodes that were never linked.
    if (SoundManager* manager = GetSoundManager())
        manager->GetChannels().push_back(m_ManagerNode);
}

// The order matters: the nodes live inside the instance, so they leave their lists before the
// memory goes, and the sound handle is released last because the steps before it still use the
// sound.
SoundChannelInstance::~SoundChannelInstance()
{
    ReleasePluginDSP();
    m_SoundNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    SoundHandle::Instance* sound = m_SoundHandle.GetInstance();
    // For a streamed sound whose resource has a size, the clip is asked to let go of this sound.
    // The handle is the argument, so this has to come before it is released.
    if (sound != nullptr && (sound->m_Mode & kSoundModeStream) != 0 && sound->m_Resource.m_Size != 0)
        if (SampleClip* clip = sound->GetClip())
            clip->ReleaseSoundIfSame(m_SoundHandle);
    // From here on the weak handles of this channel read null, while the shared data itself can
    // outlive the instance.
    WeakPtr<SoundChannelInstance>::DetachSharedData(m_WeakData);
    m_SoundHandle.Release();
}

// May run twice: Stop calls it and the destructor calls it again. Resetting the pointer to null
// keeps the second run from releasing the unit a second time.
void SoundChannelInstance::ReleasePluginDSP()
{
    if (m_PluginDSP != nullptr)
        m_PluginDSP->Release();
    m_PluginDSP = nullptr;
}

// An existing unit is reused as it is, so kind and parameters count only on the call that creates
// it. The result is null when there is no audio manager, no definition, or the definition creates
// nothing.
audiokit::DSP* SoundChannelInstance::AttachPluginDSP(uint32_t kind, void* parameters)
{
    AudioManager* manager = GetAudioManager();
    if (m_PluginDSP == nullptr && manager != nullptr)
    {
        // Every kind other than kAmbisonicDecoder takes the spatializer.
        AudioPluginDefinitionHandle* definition =
            kind == AudioPluginRegistry::kAmbisonicDecoder ? manager->GetAmbisonicDecoderDefinition(kind) : manager->GetSpatializerDefinition();
        if (definition != nullptr)
            m_PluginDSP = definition->CreateInstance(manager->GetFMODSystem(), nullptr, nullptr, parameters, nullptr);
    }
    if (m_PluginDSP == nullptr)
        return nullptr;
    // With no kit channel yet the unit just waits in m_PluginDSP, and SetFMODChannel adds it when
    // the channel arrives.
    if (m_FMODChannel != nullptr)
        m_FMODChannel->AddDSP(m_PluginDSP);
    return m_PluginDSP;
}

// Binds the kit channel and brings it up to date. Null only clears the pointer, after which the
// setters go back to buffering.
void SoundChannelInstance::SetFMODChannel(audiokit::Channel* channel)
{
    AssertAudioMainThread("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    m_FMODChannel = channel;
    if (channel == nullptr)
        return;
    if (m_PluginDSP != nullptr)
        channel->AddDSP(m_PluginDSP);
    // The kit keeps the address of a member, so the instance must stay where it is in memory for
    // as long as the user data is set. It is set before the callback because the callback finds
    // its owner through it.
    VELTO_AUDIO_CHECK(kSoundChannelPath, channel->SetUserData(&m_UserData), "fmodchannel->setUserData(&m_UserData)");
    VELTO_AUDIO_CHECK(kSoundChannelPath, channel->SetCallback(&FMODChannelCallback), "fmodchannel->setCallback(FMODChannelCallback)");
    // Has to be read before the parameters are applied: UpdatePitch multiplies by this value, and
    // after that call the channel's frequency is already a scaled one.
    VELTO_AUDIO_CHECK(kSoundChannelPath, channel->GetFrequency(&m_BaseFrequency), "fmodchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

// Volume, pitch and pause have no bits in the buffer, so they are sent on each call even when
// nothing is pending. Pause comes last, so a channel started paused begins to sound with its other
// settings in place.
void SoundChannelInstance::ApplyBufferedParameters()
{
    AssertAudioMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_FMODChannel == nullptr)
        return;
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

void SoundChannelInstance::UpdateVolume()
{
    AssertAudioMainThread("void SoundChannelInstance::UpdateVolume()");
    if (m_FMODChannel == nullptr)
        return;
    // Distance and source volume are plain factors: 0.5 from distance and 0.8 from the source give
    // 0.4.
    const float mixVolume = m_DistanceVolume * m_SourceVolume;
    VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->SetVolume(mixVolume), "m_FMODChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch()
{
    AssertAudioMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_FMODChannel == nullptr)
        return;
    // Both pitches scale the frequency the channel had when it was bound: a base of 44100 with
    // pitch 1.5 and doppler pitch 1 gives 66150. Starting from the base each time keeps repeated
    // calls from compounding.
    VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->SetFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency),
                      "m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency)");
}

// Pushes m_Paused to the kit. Whoever changes the flag calls this to make it take effect; with no
// kit channel the flag waits for ApplyBufferedParameters.
void SoundChannelInstance::UpdatePauseState()
{
    AssertAudioMainThread("void SoundChannelInstance::UpdatePauseState()");
    if (m_FMODChannel == nullptr)
        return;
    const bool paused = m_Paused;
    VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->SetPaused(paused), "m_FMODChannel->setPaused(paused)");
}

void SoundChannelInstance::Stop()
{
    AssertAudioMainThread("void SoundChannelInstance::Stop()");
    ReleasePluginDSP();
    if (m_FMODChannel == nullptr)
    {
        // No kit channel means no end callback will come, so the instance must be deleted here. No
        // member may be touched after this call.
        DeleteSoundChannelInstance(this);
        return;
    }
    // The end callback can delete this instance inside the call, so nothing after it may use a
    // member.
    VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->Stop(), "m_FMODChannel->stop()");
}

void SoundChannelInstance::Update()
{
    AssertAudioMainThread("void SoundChannelInstance::Update()");
    // Looks at the position bit alone; the other pending parameters wait for
    // ApplyBufferedParameters.
    if (m_FMODChannel == nullptr || (m_Buffer.pending & kPositionPCM) == 0)
        return;
    // Any nonzero result leaves the bit set, so the next update tries the same position again.
    if (m_FMODChannel->SetPosition(m_Buffer.positionPCM, audiokit::kTimePCM) == 0)
        m_Buffer.pending &= ~static_cast<uint32_t>(kPositionPCM);
}

int SoundChannelInstance::isPlaying(bool* playing)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    // A channel still waiting for its kit channel counts as not playing, and this is a success,
    // not an error. Callers that look for finished channels have to tell the two cases apart.
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return 0;
    }
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->IsPlaying(playing), "m_FMODChannel->isPlaying(playing)");
}

int SoundChannelInstance::isVirtual(bool* isVirtual)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
    // With no kit channel nothing can be heard, so the channel counts as virtual.
    if (m_FMODChannel == nullptr)
    {
        *isVirtual = true;
        return 0;
    }
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->IsVirtual(isVirtual), "m_FMODChannel->isVirtual(isVirtual)");
}

// Static because the kit calls it through a plain function pointer; the instance is recovered from
// the channel's user data.
audiokit::Result SoundChannelInstance::FMODChannelCallback(audiokit::Channel* channel, audiokit::ChannelCallbackType type, void*, void*)
{
    AssertAudioMainThread(
        "static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
    void* data = nullptr;
    VELTO_AUDIO_CHECK(kSoundChannelPath, channel->GetUserData(&data), "fmodchannel->getUserData((void**)&userData)");
    // The cast must match the type whose address SetFMODChannel stored, since a void pointer
    // carries no type to check.
    const SoundUserDataGeneric* userData = static_cast<const SoundUserDataGeneric*>(data);
    // Events other than the end, and channels whose user data has been cleared, are accepted and
    // ignored.
    if (userData == nullptr || type != audiokit::kChannelCallbackEnd)
        return audiokit::kOk;
    SoundChannelInstance* owner = userData->OwnerAs<SoundChannelInstance>();
    if (owner == nullptr)
        return audiokit::kOk;
    // The user data points into the owner, so it is cleared while the owner still exists;
    // otherwise the kit would hold a dangling pointer after the delete.
    VELTO_AUDIO_CHECK(kSoundChannelPath, channel->SetUserData(nullptr), "fmodchannel->setUserData(NULL)");
    DeleteSoundChannelInstance(owner);
    return audiokit::kOk;
}

// ---------------------------------------------------------------------------
// Creating a channel for a sound

SoundChannel SoundHandle::Instance::CreateChannel(Instance* instance, SoundHandle& handle, bool paused)
{
    // Returns a null channel when the sound cannot be played. A sound that is still loading gives
    // a valid channel that has no kit channel yet.
    AssertAudioMainThread("static SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle::Instance *, SoundHandle &, bool)");
    // A second pass happens only after a busy sound has been swapped for a ready new instance,
    // which then goes through the same checks.
    for (;;)
    {
        if (instance == nullptr || instance->m_LoadState == SoundHandle::kLoadStateFailed)
            return SoundChannel();
        if (instance->m_Disposed)
        {
            ErrorString("Error: Trying to play disposed sound!\n");
            return SoundChannel();
        }
        SoundManager* manager = GetSoundManager();
        if (manager == nullptr)
            return SoundChannel();
        // Such a sound can feed one channel at a time. If it already has one, a further play needs
        // its own sound instance, made from the same resource, sub-sound, mode, flags and clip.
        if ((instance->m_Flags & kSoundFlagOneChannelPerInstance) != 0 && !instance->m_Channels.empty())
        {
            SoundHandle fresh = manager->GetHandle(instance->m_Resource, instance->m_SubSoundIndex, instance->m_Mode, instance->m_Flags,
                                                   instance->GetClip(), true);
            Instance* other = fresh.GetInstance();
            if (other == nullptr)
                return SoundChannel();
            instance->LinkSiblingAfter(other);
            if (other->m_LoadState == SoundHandle::kLoadStateFailed)
            {
                // The new instance was requested just for this play, so it is disposed of when its
                // load has failed.
                manager->DisposeSound(other);
                return SoundChannel();
            }
            // The handle is the caller's, passed by reference, so from here the caller refers to
            // the new instance too. The channel is created from this handle and must hold the
            // sound it will really play.
            handle = fresh;
            if (other->m_LoadState == SoundHandle::kLoadStateReady)
            {
                instance = other;
                continue;
            }
            // The new sound is still loading, so the channel goes on two lists: the pending one,
            // where it waits for its kit channel, and the sound's channel list, which makes the
            // one-channel test above see the sound as busy.
            SoundChannel channel = SoundChannel::Create(handle, paused);
            other->m_PendingChannels.push_back(channel.GetInstance()->m_PendingNode);
            other->m_Channels.push_back(channel.GetInstance()->m_SoundNode);
            return channel;
        }
        SoundChannel channel = SoundChannel::Create(handle, paused);
        SoundChannelInstance* created = channel.GetInstance();
        // A sound that is not ready gets no kit call. Parameters set on the returned channel
        // meanwhile collect in its buffer.
        if (instance->m_LoadState != SoundHandle::kLoadStateReady)
        {
            instance->m_PendingChannels.push_back(created->m_PendingNode);
            instance->m_Channels.push_back(created->m_SoundNode);
            return channel;
        }
        audiokit::Channel* kitChannel = nullptr;
        audiokit::System* system = manager->GetSystem();
        // Started paused, whatever the caller asked for, so nothing is heard before SetFMODChannel
        // has applied volume, pitch and the buffer; the wanted pause state is set at the end of
        // that. A missing system becomes an error code and takes the failure path below.
        const int result =
            system != nullptr ? system->PlaySound(-1, instance->m_Sound, true, &kitChannel) : static_cast<int>(audiokit::kErrUninitialized);
        SampleClip* clip = instance->GetClip();
        // Links the log messages below to the clip; 0 stands for no clip.
        const int32_t objectID = clip != nullptr ? clip->GetInstanceID() : 0;
        if (result == 0 && kitChannel != nullptr)
        {
            created->SetFMODChannel(kitChannel);
            instance->m_Channels.push_back(created->m_SoundNode);
            return channel;
        }
        // Not a failure for the caller: the channel is kept and queued like one whose sound is
        // still loading, with just a warning logged.
        if (result == audiokit::kErrNotReady)
        {
            EmitLog(Format("Streaming system overload -- deferring playback. FMOD Error: %s", KitErrorText(result)).c_str(),
                    kLogModeScriptingWarning, __FILE__, __LINE__, objectID);
            instance->m_PendingChannels.push_back(created->m_PendingNode);
            instance->m_Channels.push_back(created->m_SoundNode);
            return channel;
        }
        if (result == audiokit::kErrChannelAlloc)
            EmitLog("Ran out of virtual channels. Sound will not be played.", kLogModeScriptingWarning, __FILE__, __LINE__, objectID);
        else
            EmitLog(Format("Sound could not be played. FMOD Error: %s", KitErrorText(result)).c_str(), kLogModeError, __FILE__, __LINE__,
                    objectID);
        // The instance has no kit channel at this point, so Stop deletes it at once; created and
        // the local handle's target are gone afterwards.
        created->Stop();
        return SoundChannel();
    }
}

// ---------------------------------------------------------------------------
// The parameter buffer

bool SoundChannelInstance::Pending(uint32_t bits)
{
    // Setters store their value in the buffer before asking here. True means the value has been
    // left for later and the setter returns 0 without calling the kit.
    if (m_FMODChannel == nullptr)
    {
        // The dirty bit is what lets Apply run at all. A pan set early leaves kPan | kDirty, which
        // is 0x4100000.
        m_Buffer.pending |= bits | kDirty;
        return true;
    }
    // The caller is about to send a newer value directly, so an older request must not stay
    // marked. A new PCM position, for example, replaces one still waiting for a retry.
    m_Buffer.pending &= ~bits;
    return false;
}

int SoundChannelInstance::set3DAttributes(const audiokit::Vector* position, const audiokit::Vector* velocity)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    // A null vector leaves its buffered value and its bit as they were, so position and velocity
    // can be set separately.
    uint32_t bits = 0;
    if (position != nullptr)
    {
        m_Buffer.position = *position;
        bits |= kPosition;
    }
    if (velocity != nullptr)
    {
        m_Buffer.velocity = *velocity;
        bits |= kVelocity;
    }
    if (Pending(bits))
        return 0;
    const audiokit::Vector* pos = position;
    const audiokit::Vector* vel = velocity;
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->Set3DAttributes(pos, vel), "m_FMODChannel->set3DAttributes(pos, vel)");
}

int SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_Buffer.minDistance = minDistance;
    m_Buffer.maxDistance = maxDistance;
    // The buffer holds the distances as given; the limits below belong to the direct kit call.
    if (Pending(kMinDistance | kMaxDistance))
        return 0;
    const float minDist = std::max(minDistance, 0.0f);
    // Compared with the limited minimum, not the raw one, so the range never turns inside out: (5,
    // 3) is sent as (5, 5), and (-2, -1) as (0, 0).
    const float maxDist = std::max(maxDistance, minDist);
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->Set3DMinMaxDistance(minDist, maxDist),
                             "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)");
}

int SoundChannelInstance::set3DPanLevel(float level)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    m_Buffer.panLevel = level;
    if (Pending(kPanLevel))
        return 0;
    // Kept within 0 to 1, so 1.5 is sent as 1.
    const float panlevel = std::clamp(level, 0.0f, 1.0f);
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->Set3DPanLevel(panlevel), "m_FMODChannel->set3DPanLevel(panlevel)");
}

int SoundChannelInstance::set3DSpread(float degrees)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    m_Buffer.spread = degrees;
    if (Pending(kSpread))
        return 0;
    // Kept within one full circle: 400 is sent as 360 and -10 as 0.
    const float spread = std::clamp(degrees, 0.0f, 360.0f);
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->Set3DSpread(spread), "m_FMODChannel->set3DSpread(spread)");
}

int SoundChannelInstance::setChannelGroup(audiokit::ChannelGroup* group)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    // A raw pointer is kept, not a reference count, so a group set early must still exist when the
    // buffer is applied.
    m_Buffer.group = group;
    if (Pending(kChannelGroup))
        return 0;
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->SetChannelGroup(group), "m_FMODChannel->setChannelGroup(group)");
}

int SoundChannelInstance::setDelay(int kind, uint32_t high, uint32_t low)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    // The limit matches the four entries of the delay arrays. It also keeps the shifts below
    // inside their bit ranges, 12 to 15 for the high words and 16 to 19 for the low ones.
    if (kind < 0 || kind > 3)
        return audiokit::kErrInvalidParam;
    m_Buffer.delayHigh[kind] = high;
    m_Buffer.delayLow[kind] = low;
    // One kind marks two bits, one for each half of the value: kind 2 gives bits 14 and 18.
    if (Pending((1u << (kDelayHighFirst + kind)) | (1u << (kDelayLowFirst + kind))))
        return 0;
    const int delaytype = kind;
    const uint32_t delayhi = high;
    const uint32_t delaylo = low;
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->SetDelay(delaytype, delayhi, delaylo),
                             "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
}

// Answers from the buffer even when there is a kit channel, so it gives back the last values
// passed to setDelay, or 0 when there were none.
int SoundChannelInstance::getDelay(int kind, uint32_t* high, uint32_t* low)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
    if (kind < 0 || kind > 3)
        return audiokit::kErrInvalidParam;
    // Either output may be null when the caller wants just the other half.
    if (high != nullptr)
        *high = m_Buffer.delayHigh[kind];
    if (low != nullptr)
        *low = m_Buffer.delayLow[kind];
    return 0;
}

int SoundChannelInstance::setMute(bool mute)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    m_Buffer.mute = mute;
    if (Pending(kMute))
        return 0;
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->SetMute(mute), "m_FMODChannel->setMute(mute)");
}

int SoundChannelInstance::setPan(float pan)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setPan(float)");
    m_Buffer.pan = pan;
    if (Pending(kPan))
        return 0;
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->SetPan(pan), "m_FMODChannel->setPan(pan)");
}

int SoundChannelInstance::setPriority(int priority)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    m_Buffer.priority = priority;
    if (Pending(kPriority))
        return 0;
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->SetPriority(priority), "m_FMODChannel->setPriority(priority)");
}

int SoundChannelInstance::setReverbProperties(const audiokit::ReverbChannelProperties* properties)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES *)");
    // Null is passed straight on and leaves the buffered record and its bit alone; without a kit
    // channel it does nothing.
    if (properties == nullptr)
        return m_FMODChannel != nullptr ? VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->SetReverbProperties(nullptr),
                                                            "m_FMODChannel->setReverbProperties(reverbproperties)")
                                        : 0;
    // Copied, so the caller's record need not outlive the call even if it is sent later.
    m_Buffer.reverb = *properties;
    if (Pending(kReverb))
        return 0;
    const audiokit::ReverbChannelProperties* reverbproperties = properties;
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->SetReverbProperties(reverbproperties),
                             "m_FMODChannel->setReverbProperties(reverbproperties)");
}

int SoundChannelInstance::getReverbProperties(audiokit::ReverbChannelProperties* properties)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    // This copy is the whole answer while there is no kit channel; with one, the same record then
    // goes to the kit's getter.
    if (properties != nullptr)
        *properties = m_Buffer.reverb;
    if (m_FMODChannel == nullptr)
        return 0;
    audiokit::ReverbChannelProperties* reverbproperties = properties;
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->GetReverbProperties(reverbproperties),
                             "m_FMODChannel->getReverbProperties(reverbproperties)");
}

int SoundChannelInstance::SetPositionPCM(uint32_t samples)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::SetPositionPCM(UInt32)");
    m_Buffer.positionPCM = samples;
    if (Pending(kPositionPCM))
        return 0;
    const int result = m_FMODChannel->SetPosition(samples, audiokit::kTimePCM);
    // Not ready is expected here and not reported. Pending has just cleared the position bit, so
    // it is set again and Update resends the value from the buffer.
    if (result == audiokit::kErrNotReady)
    {
        m_Buffer.pending |= kPositionPCM | kDirty;
        return 0;
    }
    ReportKitError(kSoundChannelPath, __LINE__, "result", result);
    // Callers see 0 for every outcome; other kit errors show up only through the report above.
    return 0;
}

int SoundChannelInstance::GetPositionPCM(uint32_t* samples)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::GetPositionPCM(UInt32 *)");
    // Before the kit channel exists, the position is the one playback has been asked to start
    // from, 0 if none was set.
    if (m_FMODChannel == nullptr)
    {
        *samples = m_Buffer.positionPCM;
        return 0;
    }
    uint32_t* position_pcm = samples;
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->GetPosition(position_pcm, audiokit::kTimePCM),
                             "m_FMODChannel->getPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
}

int SoundChannelInstance::SetLoop(bool loop)
{
    AssertAudioMainThread("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    m_Buffer.loop = loop;
    if (Pending(kLoop))
        return 0;
    return VELTO_AUDIO_CHECK(kSoundChannelPath, m_FMODChannel->SetMode(loop ? audiokit::kModeLoopNormal : audiokit::kModeLoopOff),
                             "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
}

void SoundChannelInstance::ParameterBuffer::Apply(audiokit::Channel* channel)
{
    // With nothing set since the last run there is nothing to send. A position put back by
    // SetPositionPCM sets the dirty bit too, so it passes this test.
    if ((pending & kDirty) == 0)
        return;
    pending &= ~static_cast<uint32_t>(kDirty);
    // Tests and clears in one step, so a parameter goes out once per request even if the kit call
    // fails.
    auto take = [&](uint32_t bits)
    {
        const bool was = (pending & bits) != 0;
        pending &= ~bits;
        return was;
    };
    if (take(kMute))
        VELTO_AUDIO_CHECK(kSoundChannelPath, channel->SetMute(mute), "channel->setMute(mute)");
    if (take(kLoop))
        channel->SetMode(loop ? audiokit::kModeLoopNormal : audiokit::kModeLoopOff);
    // Does not use take, because the bit has to survive a not-ready answer for Update to find it.
    if ((pending & kPositionPCM) != 0)
    {
        // Not ready yet: the update resends it every frame.
        const uint32_t position_pcm = positionPCM;
        const int result = channel->SetPosition(position_pcm, audiokit::kTimePCM);
        if (result == audiokit::kErrNotReady)
            pending |= kPositionPCM;
        else
        {
            // Other errors are reported and dropped, since trying the same position again each
            // frame would just repeat them.
            pending &= ~static_cast<uint32_t>(kPositionPCM);
            ReportKitError(kSoundChannelPath, __LINE__, "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)", result);
        }
    }
    if (take(kChannelGroup))
        VELTO_AUDIO_CHECK(kSoundChannelPath, channel->SetChannelGroup(group), "channel->setChannelGroup(group)");
    if (take(kPriority))
        VELTO_AUDIO_CHECK(kSoundChannelPath, channel->SetPriority(priority), "channel->setPriority(priority)");
    if (take(kReverb))
        VELTO_AUDIO_CHECK(kSoundChannelPath, channel->SetReverbProperties(&reverb), "channel->setReverbProperties(&reverbproperties)");
    // setDelay marks both halves together, so testing the high bit covers the pair and the low one
    // is cleared by hand. For kind 1 these are bits 13 and 17.
    if (take(1u << (kDelayHighFirst + 1)))
    {
        pending &= ~(1u << (kDelayLowFirst + 1));
        VELTO_AUDIO_CHECK(kSoundChannelPath, channel->SetDelay(audiokit::kDelayDSPClockStart, delayHigh[1], delayLow[1]),
                          "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
                          "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])");
    }
    // The same pairing for kind 2, with bits 14 and 18.
    if (take(1u << (kDelayHighFirst + 2)))
    {
        pending &= ~(1u << (kDelayLowFirst + 2));
        VELTO_AUDIO_CHECK(
            kSoundChannelPath, channel->SetDelay(audiokit::kDelayDSPClockEnd, delayHigh[2], delayLow[2]),
            "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])");
    }
    // And for kind 3, with bits 15 and 19.
    if (take(1u << (kDelayHighFirst + 3)))
    {
        pending &= ~(1u << (kDelayLowFirst + 3));
        VELTO_AUDIO_CHECK(kSoundChannelPath, channel->SetDelay(audiokit::kDelayDSPClockPause, delayHigh[3], delayLow[3]),
                          "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
                          "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])");
    }
    if (take(kPan))
        VELTO_AUDIO_CHECK(kSoundChannelPath, channel->SetPan(pan), "channel->setPan(pan)");
    // One kit call carries both vectors, so the position bit triggers it and both bits are
    // cleared. If no velocity was ever set, the buffer's zero vector goes with the position.
    if ((pending & kPosition) != 0)
    {
        pending &= ~static_cast<uint32_t>(kPosition | kVelocity);
        VELTO_AUDIO_CHECK(kSoundChannelPath, channel->Set3DAttributes(&position, &velocity), "channel->set3DAttributes(&pos, &vel)");
    }
    // set3DMinMaxDistance marks both distances together, so the minimum's bit stands for the pair.
    if ((pending & kMinDistance) != 0)
    {
        pending &= ~static_cast<uint32_t>(kMinDistance | kMaxDistance);
        VELTO_AUDIO_CHECK(kSoundChannelPath, channel->Set3DMinMaxDistance(minDistance, maxDistance),
                          "channel->set3DMinMaxDistance(minDist, maxDist)");
    }
    if (take(kPanLevel))
        VELTO_AUDIO_CHECK(kSoundChannelPath, channel->Set3DPanLevel(panLevel), "channel->set3DPanLevel(panlevel)");
    if (take(kSpread))
        VELTO_AUDIO_CHECK(kSoundChannelPath, channel->Set3DSpread(spread), "channel->set3DSpread(spread)");
}
