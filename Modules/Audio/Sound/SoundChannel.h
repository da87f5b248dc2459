#pragma once

#include <cstdint>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Sound/SoundHandle.h"

// A weak handle of one channel instance: reads null once the channel has
// ended. Main thread only.
class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    // A new channel instance of the sound (under "Audio").
    static SoundChannel Create(const SoundHandle& sound, bool paused);
    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const { return m_Weak.Get(); }
    bool IsNull() const { return m_Weak.Get() == nullptr; }
    bool operator==(const SoundChannel& other) const { return m_Weak == other.m_Weak; }

private:
    WeakPtr<SoundChannelInstance> m_Weak;
};

// The engine's twin of one kit channel: it exists before its kit channel
// does, keeps every parameter set on it in its buffer and hands the pending
// ones to the kit channel when it arrives. The kit's end callback deletes it.
class SoundChannelInstance
{
public:
    // Bits of the buffer's pending flags.
    enum ParameterBit : uint32_t
    {
        kPosition = 1u << 0,
        kVelocity = 1u << 1,
        kMinDistance = 1u << 6,
        kMaxDistance = 1u << 7,
        kPanLevel = 1u << 8,
        kSpread = 1u << 9,
        kChannelGroup = 1u << 11,
        kDelayHighFirst = 12,
        kDelayLowFirst = 16,
        kPan = 1u << 20,
        kPositionPCM = 1u << 21,
        kPriority = 1u << 22,
        kReverb = 1u << 23,
        kMute = 1u << 24,
        kLoop = 1u << 25,
        kDirty = 1u << 26,
    };

    struct ParameterBuffer
    {
        audiokit::Vector position{};
        audiokit::Vector velocity{};
        float minDistance = 0.0f;
        float maxDistance = 0.0f;
        float panLevel = 0.0f;
        float spread = 0.0f;
        audiokit::ChannelGroup* group = nullptr;
        uint32_t delayHigh[4] = {};
        uint32_t delayLow[4] = {};
        float pan = 0.0f;
        uint32_t positionPCM = 0;
        int priority = 0;
        audiokit::ReverbChannelProperties reverb{};
        bool mute = false;
        bool loop = false;
        uint32_t pending = 0;

        // Sends the pending parameters to the kit channel in the fixed order.
        void Apply(audiokit::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    void SetFMODChannel(audiokit::Channel* channel);
    audiokit::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    // Without a kit channel deletes the instance at once; with one, the
    // kit's stop delivers the end, which deletes it before this returns.
    void Stop();
    // Every frame: resends a PCM position the kit refused as not ready.
    void Update();
    int isPlaying(bool* playing);
    int isVirtual(bool* isVirtual);

    int set3DAttributes(const audiokit::Vector* position, const audiokit::Vector* velocity);
    int set3DMinMaxDistance(float minDistance, float maxDistance);
    int set3DPanLevel(float level);
    int set3DSpread(float degrees);
    int setChannelGroup(audiokit::ChannelGroup* group);
    int setDelay(int kind, uint32_t high, uint32_t low);
    int getDelay(int kind, uint32_t* high, uint32_t* low);
    int setMute(bool mute);
    int setPan(float pan);
    int setPriority(int priority);
    int setReverbProperties(const audiokit::ReverbChannelProperties* properties);
    int getReverbProperties(audiokit::ReverbChannelProperties* properties);
    int SetPositionPCM(uint32_t samples);
    int GetPositionPCM(uint32_t* samples);
    int SetLoop(bool loop);
    // The effect of that kind the audio manager is set to use, made for this
    // channel with the parameter record when the channel has no plug-in
    // unit yet, and added to the kit channel; the channel's plug-in unit or
    // null.
    audiokit::DSP* AttachPluginDSP(uint32_t kind, void* parameters);

    // The kit's channel callback: the end of the channel deletes its owner.
    static audiokit::Result FMODChannelCallback(audiokit::Channel* channel, audiokit::ChannelCallbackType type, void* data1, void* data2);

    const ParameterBuffer& GetParameterBuffer() const { return m_Buffer; }
    const SoundHandle& GetSound() const { return m_SoundHandle; }
    WeakPtr<SoundChannelInstance>::SharedData* GetWeakSharedData() const { return m_WeakData; }

    ListNode<SoundChannelInstance> m_SoundNode{this};
    ListNode<SoundChannelInstance> m_PendingNode{this};
    ListNode<SoundChannelInstance> m_ManagerNode{this};
    float m_SourceVolume = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    float m_DistanceVolume = 1.0f;
    bool m_Paused = false;
    audiokit::DSP* m_PluginDSP = nullptr;
    float m_SourceGain = 1.0f;
    uint32_t m_ChannelFlags = 0;

private:
    void ReleasePluginDSP();
    // The common rule of the setters: with a kit channel the bits are cleared
    // and the kit is called; without, the bits and the dirty bit are set.
    bool Pending(uint32_t bits);

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    audiokit::Channel* m_FMODChannel = nullptr;
    SoundHandle m_SoundHandle;
    WeakPtr<SoundChannelInstance>::SharedData* m_WeakData;
};

// Deletes a channel instance (its destructor, then the block under "Audio").
void DeleteSoundChannelInstance(SoundChannelInstance* instance);
