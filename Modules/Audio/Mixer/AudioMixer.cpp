/*
 * Runs a mixer asset's live side: it builds the runtime on demand, routes its output, applies mute
 * and solo, and attaches capture sinks to groups. Almost every operation passes through
 * EnsureStarted, which builds m_Memory from m_Constant once and then wires everything up. Routing
 * spreads between mixers, since a start or a routing change makes the active sources and the
 * mixers that feed this one connect again. Sink units point at their records in m_Sinks, so a unit
 * has to be released before its record moves or goes away. Release undoes a start, and a later
 * call may start the mixer again.
 */
#include "Modules/Audio/Mixer/AudioMixer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Modules/Audio/Effects/AudioPluginDefinition.h"
#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr const char* kPath = "./Modules/Audio/Public/mixer/AudioMixer";
constexpr const char* kNotInitialized = "Mixer is not initialized";

audiokit::System* KitSystem()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

// Clearing the pointer makes a second call harmless and marks the record as needing a new unit at
// the next RefreshSinks.
void ReleaseSinkUnit(AudioMixerSink& sink)
{
    if (sink.dsp == nullptr)
        return;
    VELTO_AUDIO_CHECK(kPath, sink.dsp->Release(), "sink->m_DSP->release()");
    sink.dsp = nullptr;
}
} // namespace

// Captures the block first and then writes the output, so a muted sink still records the signal,
// even when input and output are the same buffer. Blocks are measured by the input channels, and a
// negative count is taken as 0.
int32_t ProcessMixerSink(AudioEffectUnitState* state, float* input, float* output, uint32_t length, int32_t inChannels, int32_t outChannels)
{
    (void)outChannels;
    const size_t samples = static_cast<size_t>(length) * static_cast<size_t>(std::max(inChannels, 0));
    auto* sink = state != nullptr ? static_cast<AudioMixerSink*>(state->effectData) : nullptr;
    if (sink != nullptr && sink->captureTarget != nullptr && sink->capturedCount < sink->captureCapacity)
    {
        // The test above keeps this subtraction from wrapping. With room for 3000 samples and 2048
        // captured, a block of 1024 frames in stereo copies only 952, and later blocks copy none.
        const size_t copied = std::min<size_t>(samples, sink->captureCapacity - sink->capturedCount);
        std::memcpy(sink->captureTarget + sink->capturedCount, input, copied * sizeof(float));
        sink->capturedCount += static_cast<uint32_t>(copied);
    }
    if (sink != nullptr && sink->muteOutput)
        std::memset(output, 0, samples * sizeof(float));
    else if (output != input)
        std::memcpy(output, input, samples * sizeof(float));
    return 0;
}

AudioPluginDefinitionHandle& GetMixerSinkDefinition()
{
    // Built once on the first call and never destroyed here, so the reference stays valid for
    // units made at any time.
    static AudioPluginDefinitionHandle& handle = []() -> AudioPluginDefinitionHandle&
    {
        NativeAudioEffectDefinition definition{};
        definition.structSize = sizeof(NativeAudioEffectDefinition);
        definition.parameterStructSize = 64;
        std::strncpy(definition.name, "Mixer", sizeof(definition.name) - 1);
        definition.process = &ProcessMixerSink;
        void* memory = VELTO_MALLOC(kMemAudio, sizeof(AudioPluginDefinitionHandle));
        return *new (memory) AudioPluginDefinitionHandle(definition);
    }();
    return handle;
}

AudioMixer::AudioMixer(const char* name) : m_Name(name != nullptr ? name : ""), m_Sinks(kMemAudioMixer) {}

AudioMixer::~AudioMixer()
{
    // Leaving the manager's list first means that a walk over the listed mixers cannot meet this
    // one while it is being taken down.
    node.RemoveFromList();
    if (m_Memory != nullptr && KitSystem() != nullptr)
        Release();
}

void* AudioMixer::Allocate(size_t size, size_t alignment)
{
    return VELTO_MALLOC_ALIGNED(kMemAudioMixer, size, alignment);
}

void AudioMixer::Free(void* block)
{
    VELTO_FREE(kMemAudioMixer, block);
}

// Turns decibels into a power ratio, 10^(dB / 10), written as a power of two because the factor is
// about log2 of 10. The default of -80 dB gives an exponent near -26.6, a ratio of about 1e-8.
float AudioMixer::GetSuspendThresholdRatio() const
{
    return enableSuspend ? MixerFastExp2(3.322996f * (0.1f * suspendThreshold)) : 0.0f;
}

// Returns true at once when already running. A failed attempt leaves m_Memory null, so the next
// call tries again, reusing the constant if it was already made.
bool AudioMixer::EnsureStarted()
{
    if (!IsAudioOn())
        return false;
    if (m_Memory != nullptr)
        return true;
    if (m_Constant == nullptr)
        m_Constant = BuildRuntimeConstant();
    if (m_Constant == nullptr)
        return false;
    // m_Memory must be set before the steps below, because they call EnsureStarted again and would
    // otherwise start the mixer without end. It also ends the recursion when mixers' outputs form
    // a loop.
    m_Memory = AudioMixerRuntime::CreateMemory(*m_Constant, KitSystem(), *this, GetStartSnapshotIndex(), enableSuspend);
    if (m_Memory == nullptr)
        return false;
    RefreshSinks();
    OnStarted();
    ApplyMuteAndSolo();
    // The mixer downstream is started and routed before this one attaches to it.
    if (outputGroup.mixer != nullptr && outputGroup.mixer != this)
        outputGroup.mixer->ApplyRouting();
    ApplyRouting();
    RerouteDependents(this);
    AudioMixerRuntime::UpdateBypass(*m_Constant, *m_Memory);
    return true;
}

// Needs both the constant and the runtime, so it runs only within a start. Once any group is
// soloed the mute flags are no longer read. With groups 1 and 2 directly under group 0 and only 2
// soloed, group 1 finds no solo on its way up and is muted, while group 2 and its descendants stay
// audible.
void AudioMixer::ApplyMuteAndSolo()
{
    const AudioMixerConstant& constant = *m_Constant;
    bool anySolo = false;
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        anySolo = anySolo || constant.groups[g].solo != 0;
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        // The group or one of its ancestors decides: soloed (with any solo
        // in the mixer) or muted (without). The walk stops at the root or at
        // a bad parent index, and never runs longer than the tree is deep.
        bool found = false;
        uint32_t index = g;
        for (uint32_t depth = 0; depth <= constant.groupCount && index < constant.groupCount; ++depth)
        {
            const AudioMixerGroupConstant& group = constant.groups[index];
            if ((anySolo ? group.solo : group.mute) != 0)
            {
                found = true;
                break;
            }
            if (group.parentIndex < 0)
                break;
            index = static_cast<uint32_t>(group.parentIndex);
        }
        const bool muted = anySolo ? !found : found;
        AudioMixerRuntime::SetMutedGroup(constant, *m_Memory, g, muted);
    }
}

// Connects this mixer's output, then whatever feeds into it. Does nothing silently while audio is
// off, but logs an error when the mixer cannot start.
void AudioMixer::ApplyRouting()
{
    if (!IsAudioOn())
        return;
    if (!EnsureStarted())
    {
        ErrorString(kNotInitialized);
        return;
    }
    RouteOutput();
    RerouteDependents(this);
}

void AudioMixer::RouteOutput()
{
    AudioManager* manager = GetAudioManager();
    if (!IsAudioOn())
        return;
    if (!EnsureStarted())
    {
        ErrorString(kNotInitialized);
        return;
    }
    audiokit::ChannelGroup* target = manager->GetChannelGroup_FX_UseVolume();
    if (outputGroup.mixer != nullptr)
    {
        // The lookup starts the other mixer if needed. When it finds no group, the target stays
        // the manager's default group, so the mixer is still connected.
        if (audiokit::ChannelGroup* found = outputGroup.mixer->GetGroupChannelGroup(outputGroup.guid))
            target = found;
        else
            ErrorString(Format("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", m_Name.c_str()).c_str());
    }
    AudioMixerRuntime::AttachOutput(*m_Memory, target);
}

void AudioMixer::RerouteDependents(AudioMixer* mixer)
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    // Every active source is set up again, whichever mixer it plays into.
    for (ListNode<AudioSourceLink>& source : manager->GetActiveSources())
        source.GetData()->SetupGroups();
    for (ListNode<AudioMixer>& listed : manager->GetMixers())
    {
        AudioMixer* dependent = listed.GetData();
        // RouteOutput is used rather than ApplyRouting so that a running dependent reconnects only
        // itself and does not pass the rerouting on to its own dependents.
        if (dependent != mixer && (mixer == nullptr || dependent->outputGroup.mixer == mixer))
            dependent->RouteOutput();
    }
}

audiokit::ChannelGroup* AudioMixer::GetGroupChannelGroup(const AudioMixerGUID& group)
{
    if (!IsAudioOn())
        return nullptr;
    if (!EnsureStarted())
    {
        ErrorString(kNotInitialized);
        return nullptr;
    }
    return AudioMixerRuntime::GetGroupChannelGroup(*m_Constant, *m_Memory, group);
}

void AudioMixer::Step(float timeStep)
{
    if (!IsAudioOn())
        return;
    if (!EnsureStarted())
    {
        ErrorString(kNotInitialized);
        return;
    }
    // The threshold is worked out at each step, so a changed suspendThreshold counts from the next
    // one.
    AudioMixerRuntime::Update(*m_Constant, *m_Memory, KitSystem(), timeStep, GetSuspendThresholdRatio());
}

void AudioMixer::Resume()
{
    // Each mixer once: a chain of outputs that comes back to a mixer already
    // woken stops there.
    std::vector<AudioMixer*> woken;
    // If A outputs to B and B back to A, both are woken and the walk ends on meeting A again. A
    // mixer that cannot start ends it too, leaving those before it awake.
    for (AudioMixer* mixer = this; mixer != nullptr; mixer = mixer->outputGroup.mixer)
    {
        if (!IsAudioOn() || std::find(woken.begin(), woken.end(), mixer) != woken.end())
            return;
        if (!mixer->EnsureStarted())
        {
            ErrorString(kNotInitialized);
            return;
        }
        AudioMixerRuntime::SetSuspended(*mixer->m_Memory, false);
        woken.push_back(mixer);
    }
}

void AudioMixer::AddSink(const AudioMixerSink& sink)
{
    // Growing moves every record, and a unit's data is its record's address.
    if (m_Sinks.size() == m_Sinks.capacity())
        for (AudioMixerSink& existing : m_Sinks)
            ReleaseSinkUnit(existing);
    AudioMixerSink added = sink;
    // The copy must not share a unit with the caller's record. No unit is made here; RefreshSinks
    // does that for each record whose dsp is null.
    added.dsp = nullptr;
    m_Sinks.push_back(added);
}

// Works in two passes: first it drops sinks without a capture target, then it makes units for the
// remaining sinks that have none.
void AudioMixer::RefreshSinks()
{
    if (!EnsureStarted())
    {
        ErrorString(kNotInitialized);
        return;
    }
    // A dropped record is replaced by the last one, and the index stays put so that the newcomer
    // is tested too. From A, X, B with X dropped, B moves to place 1 and is checked next. The
    // order of sinks is therefore not kept.
    for (size_t i = 0; i < m_Sinks.size();)
    {
        if (m_Sinks[i].captureTarget != nullptr)
        {
            ++i;
            continue;
        }
        ReleaseSinkUnit(m_Sinks[i]);
        if (i + 1 < m_Sinks.size())
        {
            // The moved record gets a unit of its own address below.
            ReleaseSinkUnit(m_Sinks.back());
            m_Sinks[i] = m_Sinks.back();
        }
        m_Sinks.pop_back();
    }
    audiokit::System* system = KitSystem();
    for (AudioMixerSink& sink : m_Sinks)
    {
        if (sink.dsp != nullptr)
            continue;
        // This local is the group the sink listens to and hides the member of the same name, the
        // mixer's own output. A sink whose group is not found stays without a unit and is tried
        // again at the next refresh.
        audiokit::ChannelGroup* outputGroup = sink.group.mixer != nullptr ? sink.group.mixer->GetGroupChannelGroup(sink.group.guid) : nullptr;
        if (outputGroup == nullptr)
            continue;
        sink.dsp = GetMixerSinkDefinition().CreateInstance(system, &sink, nullptr, nullptr, nullptr);
        if (sink.dsp != nullptr)
            VELTO_AUDIO_CHECK(kPath, outputGroup->AddDSP(sink.dsp), "outputGroup->addDSP(sink->m_DSP, NULL)");
    }
}

void AudioMixer::ReleaseSinks()
{
    // The units go first because they still point into the records freed below.
    for (AudioMixerSink& sink : m_Sinks)
        ReleaseSinkUnit(sink);
    m_Sinks.clear_dealloc();
}

// The constant is still read while the runtime is destroyed, and is kept for a later start. The
// sinks are not: after a restart they have to be added again.
void AudioMixer::Release()
{
    if (m_Memory == nullptr)
        return;
    ReleaseSinks();
    AudioMixerRuntime::DestroyMemory(m_Memory, *m_Constant, KitSystem(), *this);
    m_Memory = nullptr;
}
