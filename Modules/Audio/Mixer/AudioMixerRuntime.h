#pragma once

#include <cstddef>
#include <cstdint>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Mixer/AudioMixerConstant.h"
#include "Modules/Audio/Mixer/AudioMixerEffects.h"

class AudioPluginDefinitionHandle;

// The mixer runtime: one AudioMixerConstant turned into live kit objects (a
// channel group per mixer group under a muted "MuteGroup", a unit per
// effect, a fader-and-meter unit per group, wet and dry connections,
// side-chain buffers) and the AudioMixerMemory whose parameter vector the
// per-frame update blends towards a snapshot or explicit targets and pushes
// to the kit where it changed.
//
// Threads: main thread. The units run on the kit's mixer thread and read the
// fader records, send levels and parameters the main thread writes between
// blocks.

// Where the memory's blocks come from: the mixer object gives its own.
class AudioMixerAllocator
{
public:
    virtual ~AudioMixerAllocator() = default;
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Free(void* block) = 0;
};

struct AudioMixerMemory
{
    audiokit::ChannelGroup** groupChannelGroups;
    audiokit::DSP** groupFaderDSPs;
    AudioMixerFaderRecord* embeddedFaders;
    AudioMixerFaderRecord* groupFaders;
    AudioMixerEffectState* effects;
    uint64_t parameterCount;
    float* startValues;
    float* currentValues;
    float* previousValues;
    uint8_t* changed;
    // One per exposed parameter; negative infinity: none.
    float* exposedOverrides;
    float transitionProgress;
    float transitionDuration;
    float* explicitTargets;
    bool useExplicitTargets;
    uint32_t currentSnapshot;
    uint8_t* groupMuted;
    audiokit::ChannelGroup* muteGroup;
    float* sideChainMemory;
    const AudioMixerConstant* constant;
};

namespace AudioMixerRuntime
{
// The unit path the runtime's kit failures are printed with.
inline constexpr const char* kPath = "./Modules/Audio/Public/mixer/audiomixerruntime";
// The threshold the first update after building suspends below.
inline constexpr float kBuildSuspendThreshold = 10000.0f;

AudioMixerMemory* CreateMemory(const AudioMixerConstant& constant, audiokit::System* system, AudioMixerAllocator& allocator,
                               int32_t startSnapshot, bool enableSuspend);
void DestroyMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, audiokit::System* system, AudioMixerAllocator& allocator);

// The group with that GUID, or kMixerNoIndex.
uint32_t FindGroupIndex(const AudioMixerConstant& constant, const AudioMixerGUID& guid);
// The kit group sources route into for that GUID: null for no such group,
// the mute group while the group is muted, else the group's own.
audiokit::ChannelGroup* GetGroupChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const AudioMixerGUID& guid);
// Moves the master group from under "MuteGroup" to under parent.
void AttachOutput(AudioMixerMemory& memory, audiokit::ChannelGroup* parent);
void SetMutedGroup(const AudioMixerConstant& constant, AudioMixerMemory& memory, uint32_t groupIndex, bool muted);
// The bypass rule applied to every effect with a unit, at its stored wet level.
void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory);
// The registered plug-in definition an effect type of 1000 and above names.
AudioPluginDefinitionHandle* FindPluginDefinition(const AudioMixerConstant& constant, int32_t type);

// The per-frame update (deltaTime in seconds; threshold a power, 0: never
// suspend).
void Update(const AudioMixerConstant& constant, AudioMixerMemory& memory, audiokit::System* system, float deltaTime, float suspendThreshold);
bool IsAnyChannelPlaying(audiokit::ChannelGroup* group);
void SetSuspended(AudioMixerMemory& memory, bool suspend);

// Decibels to a linear gain: 0 at or below -80, else the fast exponential.
float DbToGain(float decibels);
// A parameter's value along a transition of that type at progress t.
float BlendTransition(int32_t type, float start, float target, float t);
} // namespace AudioMixerRuntime
