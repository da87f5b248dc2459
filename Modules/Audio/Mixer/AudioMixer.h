#pragma once

#include <cstdint>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Mixer/AudioMixerRuntime.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioMixer;

// A mixer group as the mixer objects reach it: the mixer that holds it (none:
// the reference does not resolve) and its identity within that mixer.
struct AudioMixerGroupRef
{
    AudioMixer* mixer = nullptr;
    AudioMixerGUID guid{};
};

// What a source's output mixer group reference stands for: the mixer
// holding that group and the group's identity, or none. The mixer group
// class is the mixer asset's, outside this system; by default no reference
// names a mixer group.
class AudioMixerGroupResolver
{
public:
    virtual ~AudioMixerGroupResolver() = default;
    virtual AudioMixerGroupRef Resolve(const PPtr<Object>& group)
    {
        (void)group;
        return {};
    }
};
VELTO_SEAM(AudioMixerGroupResolver, GetAudioMixerGroupResolver, "(tests)")

// A capture sink on a mixer group: while it has a capture target, the
// samples that pass the group are appended there up to its capacity; its
// output is the group's signal, or silence with the mute-output flag.
struct AudioMixerSink
{
    AudioMixerGroupRef group;
    float* captureTarget = nullptr;
    uint32_t captureCapacity = 0; // samples
    uint32_t capturedCount = 0;   // samples
    audiokit::DSP* dsp = nullptr;
    bool muteOutput = false;
};

// The engine's side of a mixer asset: its runtime is built the first time
// anything needs it, its output is routed into a group of another mixer or
// into the audio manager's "FX_UseVol", mute and solo are applied down its
// group tree, sinks listen to its groups, the manager steps it every frame
// and releases it when the kit closes. The asset's stored form, its group
// and snapshot classes are its owner's: the owner supplies the runtime
// constant (BuildRuntimeConstant) and the settings below.
//
// Threads: main thread. Sink units run on the kit's mixer thread and write
// only their sink's captured samples, its count and the output block.
class AudioMixer : public AudioMixerAllocator
{
public:
    explicit AudioMixer(const char* name);
    ~AudioMixer() override;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // The mixer's constant, made the first time it is needed; null when it
    // cannot be made. It lives as long as the mixer's owner does: an owner
    // that holds it calls Release in its own destructor.
    virtual const AudioMixerConstant* BuildRuntimeConstant() { return nullptr; }
    // The start snapshot index the runtime is created with.
    virtual int32_t GetStartSnapshotIndex() const { return 0; }
    // Runs after each start, before mute, solo and routing.
    virtual void OnStarted() {}

    bool EnsureStarted();
    void Step(float timeStep);
    void ApplyRouting();
    void RouteOutput();
    // Re-routes the active sources and the listed mixers whose output group
    // belongs to mixer (every listed mixer with none).
    static void RerouteDependents(AudioMixer* mixer);
    audiokit::ChannelGroup* GetGroupChannelGroup(const AudioMixerGUID& group);
    // Wakes this mixer and every mixer downstream of it.
    void Resume();
    void RefreshSinks();
    void ReleaseSinks();
    void Release();
    // Adds a sink; units of sinks whose records move are made again.
    void AddSink(const AudioMixerSink& sink);

    const core::string& GetName() const { return m_Name; }
    const AudioMixerConstant* GetRuntimeConstant() const { return m_Constant; }
    AudioMixerMemory* GetRuntimeInstance() const { return m_Memory; }
    dynamic_array<AudioMixerSink>& GetSinks() { return m_Sinks; }
    // The suspend threshold as the power ratio the runtime compares with
    // (0 with suspend off).
    float GetSuspendThresholdRatio() const;

    // Settings, from the mixer's owner.
    AudioMixerGroupRef outputGroup;
    float suspendThreshold = -80.0f; // decibels
    bool enableSuspend = true;
    int32_t updateMode = 0; // 0 scaled game time, else real time

    ListNode<AudioMixer> node{this};

    // AudioMixerAllocator: the runtime's memory under "AudioMixer".
    void* Allocate(size_t size, size_t alignment) override;
    void Free(void* block) override;

private:
    void ApplyMuteAndSolo();

    core::string m_Name;
    const AudioMixerConstant* m_Constant = nullptr;
    AudioMixerMemory* m_Memory = nullptr;
    dynamic_array<AudioMixerSink> m_Sinks;
};

// The "Mixer" definition sink units are made from, and its process.
AudioPluginDefinitionHandle& GetMixerSinkDefinition();
int32_t ProcessMixerSink(AudioEffectUnitState* state, float* input, float* output, uint32_t length, int32_t inChannels, int32_t outChannels);
