/*
 * Turns a mixer's constant description into a graph of kit channel groups and DSP units, then
 * drives that graph from snapshot values. CreateMemory builds the working memory and the graph and
 * ends with a first Update. Later Updates blend the values towards a snapshot or explicit targets
 * and hand on just the ones that changed. The fader and effect records are shared with the units:
 * Update writes gains and levels into them, and reads back the master fader's detector power and
 * countdown to decide on suspending. Array lengths are taken from the constant, so each call needs
 * the one the memory was made from, and DestroyMemory releases the units before it frees the
 * records they point to.
 */
#include "Modules/Audio/Mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>
#include <utility>

#include "Modules/Audio/Effects/AudioPluginDefinition.h"
#include "Modules/Audio/Manager/AudioKitCheck.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Minus infinity has two uses: in the exposed overrides it means "not overridden", and in the
// previous values it differs from every finite value, so the first Update sees such values as
// changed.
constexpr float kNone = -std::numeric_limits<float>::infinity();
// Preset before the kit is asked for its format, so the build still has usable numbers if that
// query fails without writing them.
constexpr int kDefaultSampleRate = 48000;
constexpr int kDefaultOutputChannels = 8;
// The muted flag of a plug-in unit's state.
constexpr uint32_t kUnitStateMuted = 1u << 4;

// The runtime's kit failures go to the console, not the engine log.
int Check(int result, int line)
{
    // A failure is printed and handed back, never thrown, so a caller that depends on the call
    // must test the result itself. The line argument is just a label for the message.
    if (result != 0)
        PrintConsole("FMOD error in %s line %d: code=%s (%d)\n", AudioMixerRuntime::kPath, line, KitErrorText(result), result);
    return result;
}

// Returns null both for a count of 0 and for a failed allocation, so a caller that must tell them
// apart has to look at the count. No constructors run, which limits T to plain data.
template <class T> T* AllocateArray(AudioMixerAllocator& allocator, size_t count, T fill)
{
    if (count == 0)
        return nullptr;
    T* block = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    if (block != nullptr)
        std::fill(block, block + count, fill);
    return block;
}

// Zero bytes are the starting state the build relies on: null units, null side-chain buffers, no
// fader flags, no muted groups. A type whose empty state is not all zeros needs AllocateArray with
// a fill value.
template <class T> T* AllocateZeroed(AudioMixerAllocator& allocator, size_t count)
{
    if (count == 0)
        return nullptr;
    T* block = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    if (block != nullptr)
        std::memset(static_cast<void*>(block), 0, sizeof(T) * count);
    return block;
}

// Takes null because empty arrays are stored as null pointers.
void FreeBlock(AudioMixerAllocator& allocator, void* block)
{
    if (block != nullptr)
        allocator.Free(block);
}

// These kinds own a side-chain buffer without asking a plug-in definition. CreateMemory also uses
// the test to leave them without wet and dry connections.
bool IsOwnSideChainTarget(int32_t type)
{
    return type == kMixerEffectDuckVolume || type == kMixerEffectReceive;
}

// A plain range test, so it holds only while the engine's own kinds lie together between these two
// values.
bool IsEngineEffect(int32_t type)
{
    return type >= kMixerEffectDuckVolume && type <= kMixerEffectEmbeddedFader;
}

// The bypass rule: plug-ins and kit effects, and a send whose level is 0, go
// out of the chain when their level is 0, their group bypasses its effects
// or they are marked bypassed.
bool ShouldBypass(const AudioMixerConstant& constant, const AudioMixerEffectConstant& effect, float wetLevel)
{
    // A negative type other than a send ends here with false, whatever its level. A send at level
    // 0 goes on and is bypassed, but a send at 0.5 stays in the chain even when its group bypasses
    // its effects.
    const bool rule = effect.type >= 0 || (effect.type == kMixerEffectSend && wetLevel == 0.0f);
    if (!rule)
        return false;
    const bool groupBypasses = effect.groupIndex < constant.groupCount && constant.groups[effect.groupIndex].bypassEffects != 0;
    return wetLevel == 0.0f || groupBypasses || effect.bypass != 0;
}

void ApplyBypass(audiokit::DSP* dsp, bool bypass)
{
    // The present state is read first so that the unit is written to only on a real change. If the
    // read fails, the unit is left as it is.
    bool current = false;
    if (Check(dsp->GetBypass(&current), 745) != 0)
        return;
    if (current != bypass)
        Check(dsp->SetBypass(bypass), 747);
}

void ReportEffectNotFound(const char* name)
{
    ErrorString(Format("Audio effect %s could not be found. Check that the project contains the correct native audio plugin libraries and that "
                       "the importer settings are set up correctly.",
                       name)
                    .c_str());
}

// Builds one effect's unit; null when there is none (reported as the Part
// of each kind says).
audiokit::DSP* CreateEffectDSP(const AudioMixerConstant& constant, AudioMixerMemory& memory, audiokit::System* system, uint32_t index,
                               float sampleRate, bool& reportFailure)
{
    const AudioMixerEffectConstant& effect = constant.effects[index];
    AudioMixerEffectState& state = memory.effects[index];
    audiokit::ChannelGroup* group = memory.groupChannelGroups[effect.groupIndex];
    // Tells the caller whether to add its general message when null comes back. It is cleared
    // where the cause has been reported by name already, and for a send without a usable target,
    // which is left out silently.
    reportFailure = true;
    audiokit::DSP* dsp = nullptr;
    // The unit is bypassed before it joins the group, so it does not process while the graph is
    // half built; CreateMemory lifts the bypass once all units are in place. The two numbers are
    // labels for Check's message.
    const auto bypassAndAdd = [&](int bypassLine, int addLine)
    {
        if (dsp == nullptr)
            return;
        Check(dsp->SetBypass(true), bypassLine);
        if (group != nullptr)
            Check(group->AddDSP(dsp), addLine);
    };
    switch (effect.type)
    {
        case kMixerEffectDuckVolume:
            dsp = GetDuckVolumeDefinition().CreateInstance(system, &state, state.sideChainBuffer, nullptr, nullptr);
            bypassAndAdd(342, 344);
            return dsp;
        case kMixerEffectReceive:
            dsp = GetReceiveDefinition().CreateInstance(system, &state, state.sideChainBuffer, nullptr, nullptr);
            bypassAndAdd(301, 303);
            return dsp;
        case kMixerEffectSend:
        {
            // The target must already have its buffer, which is why CreateMemory hands out all
            // buffers before it makes the first unit. That way a send may come before its target
            // in effect order.
            const uint32_t target = effect.sendTargetEffectIndex;
            if (target == kMixerNoIndex || target >= constant.effectCount || memory.effects[target].sideChainBuffer == nullptr)
            {
                reportFailure = false;
                return nullptr;
            }
            // The send shares the target's buffer and does not own it, so nothing may free it
            // through this record.
            state.sideChainBuffer = memory.effects[target].sideChainBuffer;
            // The unit is given the address of this effect's record, and a wet level stored there
            // by Update reaches it with no further call. The effects array must therefore stay in
            // place as long as the unit lives.
            dsp = GetSendDefinition().CreateInstance(system, &state, state.sideChainBuffer, nullptr, nullptr);
            bypassAndAdd(278, 280);
            return dsp;
        }
        case kMixerEffectEmbeddedFader:
        {
            AudioMixerFaderRecord& fader = memory.embeddedFaders[effect.groupIndex];
            dsp = GetEmbeddedFaderDefinition().CreateInstance(system, &fader, nullptr, nullptr, nullptr);
            // Leaving before the flags are touched keeps the volume on the group's own fader when
            // the embedded one cannot be made.
            if (dsp == nullptr)
                return nullptr;
            // Exactly one of the group's two faders carries its volume.
            AudioMixerRuntime::InitMeter(fader, sampleRate);
            fader.flags |= kMixerFaderApplyGain;
            // This also decides whether the group gets a VUFader unit later. A group other than 0
            // is left with neither gain nor metering and gets none; group 0 still has its metering
            // flag and keeps its unit.
            memory.groupFaders[effect.groupIndex].flags &= ~kMixerFaderApplyGain;
            bypassAndAdd(367, 369);
            return dsp;
        }
        default:
            break;
    }
    // Types from 1 up to the first plug-in number are passed on as the kit's own type numbers, and
    // the default kind becomes type 1.
    if (effect.type == kMixerEffectKitDefault || (effect.type >= 1 && effect.type < kMixerEffectFirstPlugin))
    {
        const int kitType = effect.type == kMixerEffectKitDefault ? 1 : effect.type;
        if (system->CreateDSPByType(kitType, &dsp) != audiokit::kOk || dsp == nullptr)
        {
            ErrorString("Could not initialise internal audio effect");
            return nullptr;
        }
        if (group != nullptr)
            Check(group->AddDSP(dsp), 393);
        return dsp;
    }
    if (effect.type < kMixerEffectFirstPlugin)
    {
        // Type 0 (or one below the engine's own) names neither a kit effect
        // nor a plug-in.
        char name[16];
        // Sixteen characters hold any 32-bit value: the longest, -2147483648, takes eleven and the
        // terminator.
        std::snprintf(name, sizeof(name), "%d", effect.type);
        ReportEffectNotFound(name);
        reportFailure = false;
        return nullptr;
    }
    AudioPluginDefinitionHandle* definition = AudioMixerRuntime::FindPluginDefinition(constant, effect.type);
    if (definition == nullptr)
    {
        // The distance from the first plug-in type is the effect's place in the name list: the
        // first plug-in type reads name 0, the next one name 1.
        const char* name = AudioMixerNameAt(constant.pluginEffectNames.Get(), static_cast<uint32_t>(effect.type - kMixerEffectFirstPlugin),
                                            std::numeric_limits<uint32_t>::max());
        ReportEffectNotFound(name != nullptr ? name : "");
        reportFailure = false;
        return nullptr;
    }
    // Plug-ins get no effect data from the mixer. The buffer is null unless the definition is
    // flagged as a side-chain target and a buffer was left for it.
    dsp = definition->CreateInstance(system, nullptr, state.sideChainBuffer, nullptr, nullptr);
    if (dsp == nullptr)
    {
        ReportEffectNotFound(definition->GetDefinition().name);
        return nullptr;
    }
    if (group != nullptr)
        Check(group->AddDSP(dsp), 383);
    return dsp;
}

// The kit type number an effect's failed instantiation is reported with.
int ReportedKitType(int32_t type)
{
    // Used for the message text only: plug-ins give 0, the engine's effects and the default kind
    // give 1, and a kit effect gives its own number.
    if (type >= kMixerEffectFirstPlugin)
        return 0;
    if (IsEngineEffect(type) || type == kMixerEffectKitDefault)
        return 1;
    return type;
}
} // namespace

float AudioMixerRuntime::DbToGain(float decibels)
{
    // The floor gives exactly 0, not a tiny gain, and ShouldBypass compares with exactly 0 to take
    // a unit out of the chain. It also catches minus infinity.
    if (decibels <= -80.0f)
        return 0.0f;
    // A gain is 10^(dB/20), written here as a power of two: the long factor is about log2(10). For
    // -6 dB the exponent is -6 * 0.05 * 3.322996 = -0.997, so the gain is about 0.5.
    return MixerFastExp2(decibels * 0.05f * 3.322996f);
}

float AudioMixerRuntime::BlendTransition(int32_t type, float start, float target, float t)
{
    // Equal ends return before the type is looked at, so they hold even for an unknown type. It
    // also covers two equal infinities, whose difference would be NaN.
    if (start == target)
        return target;
    const float delta = target - start;
    switch (type)
    {
        case 0:
            return start + t * delta;
        case 1:
        {
            const float c = std::clamp(t, 0.0f, 1.0f);
            // An S-curve with flat ends: at t = 0.25 it has covered 0.1875 - 0.03125 = 0.156 of
            // the way, at 0.5 exactly half.
            return start + (3.0f * c * c - 2.0f * c * c * c) * delta;
        }
        case 2:
            // Starts slowly: at t = 0.5 a quarter of the way is done. The square root in the next
            // case starts fast and has done about 0.71 by then.
            return start + t * t * delta;
        case 3:
            return start + std::sqrt(t) * delta;
        case 4:
            // Jumps to the target as soon as any progress is made, while the next case holds the
            // start until the transition is complete. Both give the target at t = 1.
            return t > 1e-9f ? target : start;
        case 5:
            return t < 1.0f ? start : target;
        default:
            // An unknown type gives 0, neither the start nor the target.
            return 0.0f;
    }
}

uint32_t AudioMixerRuntime::FindGroupIndex(const AudioMixerConstant& constant, const AudioMixerGUID& guid)
{
    // A linear search that returns the first match. Missing GUIDs and an unknown GUID both give
    // kMixerNoIndex, which callers must test before indexing.
    const AudioMixerGUID* guids = constant.groupGUIDs.Get();
    if (guids == nullptr)
        return kMixerNoIndex;
    for (uint32_t i = 0; i < constant.groupCount; ++i)
        if (guids[i] == guid)
            return i;
    return kMixerNoIndex;
}

audiokit::ChannelGroup* AudioMixerRuntime::GetGroupChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory,
                                                               const AudioMixerGUID& guid)
{
    const uint32_t index = FindGroupIndex(constant, guid);
    if (index == kMixerNoIndex)
        return nullptr;
    // For a muted group the caller is given the shared mute group, so what it plays there is
    // silent. Channels already in the group's own channel group are not moved by this.
    return memory.groupMuted[index] != 0 ? memory.muteGroup : memory.groupChannelGroups[index];
}

void AudioMixerRuntime::AttachOutput(AudioMixerMemory& memory, audiokit::ChannelGroup* parent)
{
    // Group 0 is the root of the mixer's groups. CreateMemory hangs it under the mute group, so
    // the mixer is silent until this call gives it another parent.
    if (parent == nullptr || memory.groupChannelGroups == nullptr || memory.groupChannelGroups[0] == nullptr)
        return;
    Check(parent->AddGroup(memory.groupChannelGroups[0]), 1024);
}

void AudioMixerRuntime::SetMutedGroup(const AudioMixerConstant& constant, AudioMixerMemory& memory, uint32_t groupIndex, bool muted)
{
    if (groupIndex >= constant.groupCount)
        return;
    // Read by GetGroupChannelGroup the next time a channel group is asked for. Only this group is
    // marked; its child groups keep their own state.
    memory.groupMuted[groupIndex] = muted ? 1 : 0;
    for (uint32_t i = 0; i < constant.effectCount; ++i)
    {
        const AudioMixerEffectConstant& effect = constant.effects[i];
        audiokit::DSP* dsp = memory.effects[i].dsp;
        if (effect.groupIndex != groupIndex || effect.type < 0 || dsp == nullptr)
            continue;
        void* data = nullptr;
        // A kit effect passes the type test above, but nothing here gives it user data, so the
        // null test is what keeps it from being read as a plug-in.
        if (dsp->GetUserData(&data) != audiokit::kOk || data == nullptr)
            continue;
        // A plug-in unit's user data begins with its state record.
        auto* state = static_cast<AudioEffectUnitState*>(data);
        state->flags = muted ? (state->flags | kUnitStateMuted) : (state->flags & ~kUnitStateMuted);
    }
}

void AudioMixerRuntime::UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory)
{
    // Goes over every unit with its stored wet level. Update applies the rule only where a wet
    // level changed, so a change to a group's or an effect's bypass mark takes effect through this
    // call.
    for (uint32_t i = 0; i < constant.effectCount; ++i)
    {
        audiokit::DSP* dsp = memory.effects[i].dsp;
        if (dsp == nullptr)
            continue;
        const bool bypass = ShouldBypass(constant, constant.effects[i], memory.effects[i].wetLevel);
        bool current = false;
        if (Check(dsp->GetBypass(&current), 1106) != 0)
            continue;
        if (current != bypass)
            Check(dsp->SetBypass(bypass), 1108);
    }
}

AudioPluginDefinitionHandle* AudioMixerRuntime::FindPluginDefinition(const AudioMixerConstant& constant, int32_t type)
{
    if (type < kMixerEffectFirstPlugin)
        return nullptr;
    const char* name = AudioMixerNameAt(constant.pluginEffectNames.Get(), static_cast<uint32_t>(type - kMixerEffectFirstPlugin),
                                        std::numeric_limits<uint32_t>::max());
    if (name == nullptr)
        return nullptr;
    uint32_t count = 0;
    AudioPluginDefinitionHandle** definitions = GetAudioPluginDefinitions(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* candidate = definitions[i]->GetDefinition().name;
        // The compare is bounded by the size of the name field, so two names that agree over the
        // whole field would look equal. The length test turns down a name too long to fit, which
        // could match only by its beginning.
        if (std::strncmp(candidate, name, sizeof(NativeAudioEffectDefinition::name)) == 0 && std::strlen(name) < sizeof(NativeAudioEffectDefinition::name))
            return definitions[i];
    }
    return nullptr;
}

AudioMixerMemory* AudioMixerRuntime::CreateMemory(const AudioMixerConstant& constant, audiokit::System* system, AudioMixerAllocator& allocator,
                                                  int32_t startSnapshot, bool enableSuspend)
{
    if (system == nullptr)
        return nullptr;
    const uint32_t snapshots = constant.snapshotCount;
    // Brings the start into range: with 3 snapshots, 7 becomes 2 and -1 becomes 0. The work is
    // done in 64 bits so that a large count does not turn negative.
    const uint32_t start = snapshots == 0 ? 0 : static_cast<uint32_t>(std::clamp<int64_t>(startSnapshot, 0, int64_t(snapshots) - 1));
    // The first snapshot sets the length of all value arrays. Update copes with a later snapshot
    // that has fewer values.
    const size_t P = snapshots == 0 ? 0 : constant.snapshots[0].valueCount;
    const uint32_t groups = constant.groupCount;
    const uint32_t effects = constant.effectCount;

    auto* memory = AllocateZeroed<AudioMixerMemory>(allocator, 1);
    if (memory == nullptr)
        return nullptr;
    memory->embeddedFaders = AllocateZeroed<AudioMixerFaderRecord>(allocator, groups);
    memory->groupFaders = AllocateZeroed<AudioMixerFaderRecord>(allocator, groups);
    memory->groupChannelGroups = AllocateZeroed<audiokit::ChannelGroup*>(allocator, groups);
    memory->groupFaderDSPs = AllocateZeroed<audiokit::DSP*>(allocator, groups);
    memory->effects = AllocateZeroed<AudioMixerEffectState>(allocator, effects);
    memory->groupMuted = AllocateZeroed<uint8_t>(allocator, groups);
    // Kept as a pointer, so the constant must outlive this memory.
    memory->constant = &constant;

    // Made before the other groups because group 0 is hung under it below. The mute is set once
    // and not lifted in this code.
    if (Check(system->CreateChannelGroup("MuteGroup", &memory->muteGroup), 186) == 0)
        Check(memory->muteGroup->SetMute(true), 187);

    int sampleRate = kDefaultSampleRate;
    int outputChannels = kDefaultOutputChannels;
    Check(system->GetSoftwareFormat(&sampleRate, nullptr, &outputChannels, nullptr, nullptr, nullptr), 191);
    uint32_t bufferLength = 0;
    Check(system->GetDSPBufferSize(&bufferLength, nullptr), 194);
    const float rate = static_cast<float>(sampleRate);

    const char* names = constant.groupNames.Get();
    for (uint32_t g = 0; g < groups; ++g)
    {
        if (g == 0)
        {
            // Only the master group is metered. Its detector power is also what Update compares
            // with the suspend threshold.
            InitMeter(memory->groupFaders[0], rate);
            memory->groupFaders[0].flags |= kMixerFaderMetering;
        }
        // Each group starts with the volume on its own fader; making an embedded fader moves it
        // there, so these flags must be set before the effects are made.
        memory->groupFaders[g].flags |= kMixerFaderApplyGain;
        const char* name = AudioMixerNameAt(names, g, groups);
        Check(system->CreateChannelGroup(name != nullptr ? name : "", &memory->groupChannelGroups[g]), 213);
    }
    // Parenting needs a second pass because a parent may have a higher index than its child. A
    // parent that is negative, out of range or the group itself leaves the group where the kit
    // created it.
    for (uint32_t g = 0; g < groups; ++g)
    {
        audiokit::ChannelGroup* group = memory->groupChannelGroups[g];
        if (group == nullptr)
            continue;
        if (g == 0)
        {
            if (memory->muteGroup != nullptr)
                Check(memory->muteGroup->AddGroup(group), 219);
            continue;
        }
        const int32_t parent = constant.groups[g].parentIndex;
        if (parent >= 0 && static_cast<uint32_t>(parent) < groups && static_cast<uint32_t>(parent) != g && memory->groupChannelGroups[parent] != nullptr)
            Check(memory->groupChannelGroups[parent]->AddGroup(group), 225);
    }

    // Side-chain buffers: one block of the kit's length per target, in effect
    // order.
    const size_t blockFloats = static_cast<size_t>(bufferLength) * static_cast<size_t>(std::max(outputChannels, 0));
    const size_t buffers = constant.sideChainBufferCount;
    // One block serves all targets. With 1024 samples and 2 channels a buffer is 2048 floats, so
    // the second target starts at float 2048. The block is null when no buffers are counted, and
    // the loop below then does nothing.
    memory->sideChainMemory = AllocateArray<float>(allocator, blockFloats * buffers, 0.0f);
    size_t taken = 0;
    for (uint32_t i = 0; i < effects && memory->sideChainMemory != nullptr; ++i)
    {
        const int32_t type = constant.effects[i].type;
        bool target = IsOwnSideChainTarget(type);
        if (!target && type >= kMixerEffectFirstPlugin)
            if (AudioPluginDefinitionHandle* definition = FindPluginDefinition(constant, type))
                target = (definition->GetDefinition().flags & kAudioEffectSideChainTarget) != 0;
        // The count moves on only when a buffer is handed out. Targets beyond the constant's count
        // keep a null buffer, and a send aimed at one of them gets no unit.
        if (target && taken < buffers)
            memory->effects[i].sideChainBuffer = memory->sideChainMemory + blockFloats * taken++;
    }

    for (uint32_t i = 0; i < effects; ++i)
    {
        const AudioMixerEffectConstant& effect = constant.effects[i];
        // CreateEffectDSP indexes the group arrays without a test, so an effect with a bad group
        // index is dropped here and its unit stays null.
        if (effect.groupIndex >= groups)
            continue;
        bool reportFailure = true;
        memory->effects[i].dsp = CreateEffectDSP(constant, *memory, system, i, rate, reportFailure);
        if (memory->effects[i].dsp == nullptr && reportFailure)
            ErrorString(Format("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to support it.\n",
                               ReportedKitType(effect.type))
                            .c_str());
    }

    // Runs after the effects because making an embedded fader may have cleared a group's gain
    // flag. The unit works on the record in groupFaders directly, so that array must outlive it.
    for (uint32_t g = 0; g < groups; ++g)
    {
        AudioMixerFaderRecord& fader = memory->groupFaders[g];
        if ((fader.flags & (kMixerFaderApplyGain | kMixerFaderMetering)) == 0)
            continue;
        audiokit::DSP* dsp = GetVUFaderDefinition().CreateInstance(system, &fader, nullptr, nullptr, nullptr);
        memory->groupFaderDSPs[g] = dsp;
        if (dsp == nullptr)
            continue;
        Check(dsp->SetBypass(true), 426);
        if (memory->groupChannelGroups[g] != nullptr)
            Check(memory->groupChannelGroups[g]->AddDSP(dsp), 428);
    }

    // Comes after the last unit was added, so the connections are taken from the finished chain.
    for (uint32_t i = 0; i < effects; ++i)
    {
        AudioMixerEffectState& state = memory->effects[i];
        const AudioMixerEffectConstant& effect = constant.effects[i];
        state.wetConnection = nullptr;
        state.dryConnection = nullptr;
        state.wetLevel = state.dsp != nullptr ? 1.0f : 0.0f;
        // A send is left out because its wet level is the amount it sends, read by its own unit,
        // not a mix on its output.
        if (state.dsp == nullptr || effect.wetMixLevelIndex == kMixerNoIndex || IsOwnSideChainTarget(effect.type) || effect.type == kMixerEffectSend)
            continue;
        // The wet level scales the unit's output; the dry connection carries
        // what the unit is given around it.
        if (Check(state.dsp->GetOutputConnection(&state.wetConnection), 451) != 0)
            continue;
        Check(state.dsp->AddDryConnection(&state.dryConnection), 452);
    }

    memory->parameterCount = P;
    memory->currentSnapshot = start;
    // Minus infinity in previousValues makes the Update at the end push every finite value to the
    // new units.
    memory->startValues = AllocateArray<float>(allocator, P, kNone);
    memory->currentValues = AllocateArray<float>(allocator, P, kNone);
    memory->previousValues = AllocateArray<float>(allocator, P, kNone);
    memory->explicitTargets = AllocateArray<float>(allocator, P, 0.0f);
    memory->changed = AllocateArray<uint8_t>(allocator, P, 0);
    memory->exposedOverrides = AllocateArray<float>(allocator, constant.exposedParameterCount, kNone);
    // The mixer starts as if a transition had just ended: at progress 1 the known blend types land
    // on the target, so the chosen snapshot applies at once although the start values come from
    // snapshot 0.
    memory->transitionProgress = 1.0f;
    memory->transitionDuration = 0.0f;
    memory->useExplicitTargets = false;
    if (P > 0 && memory->startValues != nullptr)
        std::copy(constant.snapshots[0].values.Get(), constant.snapshots[0].values.Get() + P, memory->startValues);

    // Lifted only now that groups, buffers, faders and connections are in place. The Update below
    // may bypass some units again under the bypass rule, so it has to come after this.
    for (uint32_t i = 0; i < effects; ++i)
        if (memory->effects[i].dsp != nullptr)
            Check(memory->effects[i].dsp->SetBypass(false), 482);
    for (uint32_t g = 0; g < groups; ++g)
        if (memory->groupFaderDSPs[g] != nullptr)
            Check(memory->groupFaderDSPs[g]->SetBypass(false), 486);

    // Set on the master alone, the one fader Update looks at when it decides to suspend.
    if (enableSuspend && groups > 0)
        memory->groupFaders[0].flags |= kMixerFaderSuspendDetection;

    Update(constant, *memory, system, 0.0f, kBuildSuspendThreshold);
    return memory;
}

void AudioMixerRuntime::DestroyMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, audiokit::System* system,
                                      AudioMixerAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // Units go first because they hold pointers into the records and buffers freed below. Each
    // pointer is cleared as it is taken, so nothing is released twice.
    for (uint32_t i = 0; i < constant.effectCount; ++i)
        if (audiokit::DSP* dsp = std::exchange(memory->effects[i].dsp, nullptr))
            Check(dsp->Release(), 503);
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        if (audiokit::DSP* dsp = std::exchange(memory->groupFaderDSPs[g], nullptr))
            Check(dsp->Release(), 508);
        if (audiokit::ChannelGroup* group = std::exchange(memory->groupChannelGroups[g], nullptr))
            Check(group->Release(), 509);
    }
    if (audiokit::ChannelGroup* group = std::exchange(memory->muteGroup, nullptr))
        Check(group->Release(), 512);
    // The kit gets an update after the releases and while the blocks still exist; freeing them
    // earlier could leave a unit reading freed memory.
    if (system != nullptr)
        Check(system->Update(), 514);
    FreeBlock(allocator, memory->groupMuted);
    FreeBlock(allocator, memory->groupFaders);
    FreeBlock(allocator, memory->embeddedFaders);
    FreeBlock(allocator, memory->groupChannelGroups);
    FreeBlock(allocator, memory->groupFaderDSPs);
    FreeBlock(allocator, memory->effects);
    FreeBlock(allocator, memory->startValues);
    FreeBlock(allocator, memory->currentValues);
    FreeBlock(allocator, memory->previousValues);
    FreeBlock(allocator, memory->changed);
    FreeBlock(allocator, memory->explicitTargets);
    FreeBlock(allocator, memory->exposedOverrides);
    // The one block behind all side-chain buffers. The pointers in the effect records only point
    // into it and are not freed on their own. The memory record goes last, since the other
    // pointers are read from it.
    FreeBlock(allocator, memory->sideChainMemory);
    FreeBlock(allocator, memory);
}

void AudioMixerRuntime::Update(const AudioMixerConstant& constant, AudioMixerMemory& memory, audiokit::System* system, float deltaTime,
                               float suspendThreshold)
{
    (void)system;
    const size_t P = memory.parameterCount;
    float* current = memory.currentValues;
    const float* start = memory.startValues;

    // Without a duration the transition is complete at once, which also avoids a division by 0.
    // Otherwise progress grows by its share: a step of 0.5 in a duration of 2 adds 0.25, up to 1.
    if (memory.transitionDuration <= 0.0f)
        memory.transitionProgress = 1.0f;
    else
        memory.transitionProgress = std::min(1.0f, memory.transitionProgress + deltaTime / memory.transitionDuration);
    const float t = memory.transitionProgress;

    if (P > 0)
    {
        // Explicit targets take the place of the snapshot altogether and are blended linearly, so
        // the snapshot's transition types play no part.
        if (memory.useExplicitTargets)
            for (size_t i = 0; i < P; ++i)
                current[i] = BlendTransition(0, start[i], memory.explicitTargets[i], t);
        else if (memory.currentSnapshot < constant.snapshotCount)
        {
            const AudioMixerSnapshotConstant& snapshot = constant.snapshots[memory.currentSnapshot];
            const float* targets = snapshot.values.Get();
            // If the snapshot has fewer values than the mixer, or none, the remaining current
            // values stay as the last Update left them.
            const size_t count = std::min<size_t>(P, targets != nullptr ? snapshot.valueCount : 0);
            for (size_t i = 0; i < count; ++i)
                current[i] = BlendTransition(snapshot.transitionType, start[i], targets[i], t);
            const int32_t* types = snapshot.transitionTypes.Get();
            const uint32_t* indices = snapshot.transitionIndices.Get();
            // Single values may have their own curve. They are computed again from start and
            // target, so the first pass's result is replaced and not blended twice.
            for (uint32_t o = 0; o < snapshot.overrideCount && types != nullptr && indices != nullptr; ++o)
                if (indices[o] < count)
                    current[indices[o]] = BlendTransition(types[o], start[indices[o]], targets[indices[o]], t);
        }
        const uint32_t* exposed = constant.exposedParameterIndices.Get();
        // Runs after the blend so that an override wins over snapshot and explicit targets alike.
        // Once it is set back to kNone, the blended value returns on the next Update.
        for (uint32_t e = 0; e < constant.exposedParameterCount && exposed != nullptr; ++e)
            if (exposed[e] < P && memory.exposedOverrides[e] != kNone)
                current[exposed[e]] = memory.exposedOverrides[e];
        for (size_t i = 0; i < P; ++i)
            memory.changed[i] = current[i] != memory.previousValues[i] ? 1 : 0;
    }
    // An index outside the arrays counts as unchanged, so reading current[index] after a true
    // answer stays in range.
    const auto changed = [&](uint32_t index) { return index < P && memory.changed[index] != 0; };

    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        const AudioMixerGroupConstant& group = constant.groups[g];
        audiokit::ChannelGroup* kitGroup = memory.groupChannelGroups[g];
        if (changed(group.volumeIndex))
        {
            const float gain = DbToGain(current[group.volumeIndex]);
            // The target goes only to the fader that carries the group's volume; writing it into
            // the record is all it takes, as the fader's unit works on that same record.
            for (AudioMixerFaderRecord* fader : {&memory.embeddedFaders[g], &memory.groupFaders[g]})
                if ((fader->flags & kMixerFaderApplyGain) != 0)
                    fader->targetGain = gain;
            // The volume is applied inside the fader unit, not by a volume call on the group, so
            // the kit is told of the gain separately.
            if (kitGroup != nullptr)
                Check(kitGroup->SetAudibilityFactor(gain), 679);
        }
        if (changed(group.pitchIndex) && kitGroup != nullptr)
            Check(kitGroup->SetPitch(current[group.pitchIndex]), 686);
    }

    for (uint32_t i = 0; i < constant.effectCount; ++i)
    {
        const AudioMixerEffectConstant& effect = constant.effects[i];
        AudioMixerEffectState& state = memory.effects[i];
        if (state.dsp == nullptr)
            continue;
        if (effect.wetMixLevelIndex != kMixerNoIndex && changed(effect.wetMixLevelIndex))
        {
            const float wet = DbToGain(current[effect.wetMixLevelIndex]);
            // Stored for the bypass rule and for a send's unit, which has no wet connection and
            // takes its level from here.
            state.wetLevel = wet;
            if (state.wetConnection != nullptr)
            {
                Check(state.wetConnection->SetMix(wet), __LINE__);
                // The dry path carries what the wet one leaves out; the
                // previous effect's wet level is already linear, so the
                // dry factor stays 1 (docs/decisions/modules-audio.md#the-dry-mix-factor-is-1).
                if (state.dryConnection != nullptr)
                    Check(state.dryConnection->SetMix(1.0f - wet), __LINE__);
            }
            // At -80 dB or lower the wet level is exactly 0, so a plug-in or kit effect leaves the
            // chain; a higher level brings it back unless its group or its own mark bypasses it.
            ApplyBypass(state.dsp, ShouldBypass(constant, effect, wet));
        }
        const uint32_t* parameters = effect.parameterIndices.Get();
        for (uint32_t p = 0; p < effect.parameterCount && parameters != nullptr; ++p)
        {
            if (!changed(parameters[p]))
                continue;
            // The position in the effect's index list is the unit's parameter number, and the
            // entry there says which mixer value feeds it.
            const int result = state.dsp->SetParameter(static_cast<int>(p), current[parameters[p]]);
            if (result != audiokit::kErrInvalidFloat)
                Check(result, 757);
        }
    }

    // Must follow all uses of the changed flags. Values count as delivered even where a kit call
    // failed, so such a value is not sent again until it changes.
    if (P > 0)
        std::copy(current, current + P, memory.previousValues);

    if (constant.groupCount == 0)
        return;
    // A playing channel, not the level, is what wakes the mixer, and it keeps it awake through
    // silent passages. While one plays, the suspend test below is not reached.
    if (IsAnyChannelPlaying(memory.groupChannelGroups[0]))
    {
        SetSuspended(memory, false);
        return;
    }
    AudioMixerFaderRecord& master = memory.groupFaders[0];
    // Suspends only when no channel plays, the detector has fallen below the threshold and the
    // countdown has run out, which leaves effect tails time to fade. The -1 set below keeps later
    // Updates from suspending again.
    if ((master.flags & kMixerFaderSuspendDetection) != 0 && suspendThreshold > master.detectorPower && master.suspendCountdown == 0)
    {
        master.suspendCountdown = -1;
        SetSuspended(memory, true);
    }
}

bool AudioMixerRuntime::IsAnyChannelPlaying(audiokit::ChannelGroup* group)
{
    // Searches the group and everything below it, depth first, and stops at the first channel
    // found. A null group or a failed query counts as nothing playing. Channels sent to the mute
    // group are not below group 0, so they do not keep the mixer awake.
    if (group == nullptr)
        return false;
    int channels = 0;
    if (group->GetNumChannels(&channels) == audiokit::kOk && channels > 0)
        return true;
    int groups = 0;
    if (group->GetNumGroups(&groups) != audiokit::kOk)
        return false;
    for (int i = 0; i < groups; ++i)
    {
        audiokit::ChannelGroup* child = nullptr;
        if (group->GetGroup(i, &child) == audiokit::kOk && IsAnyChannelPlaying(child))
            return true;
    }
    return false;
}

void AudioMixerRuntime::SetSuspended(AudioMixerMemory& memory, bool suspend)
{
    if (memory.groupChannelGroups == nullptr || memory.groupChannelGroups[0] == nullptr)
        return;
    audiokit::DSP* head = nullptr;
    // The head unit of group 0 stands for the whole mixer: switching it inactive stops the
    // processing of the chain behind it.
    if (memory.groupChannelGroups[0]->GetDSPHead(&head) != audiokit::kOk || head == nullptr)
        return;
    bool active = false;
    Check(head->GetActive(&active), __LINE__);
    // True on each Update that finds a channel playing while the head is active, so the countdown
    // restarts every time and in effect runs from the last of them. A failed query leaves active
    // false and the countdown as it was.
    if (active && !suspend)
    {
        // Playing again: the mixer may suspend no sooner than a second later.
        audiokit::System* system = nullptr;
        int sampleRate = 0;
        if (head->GetSystemObject(&system) == audiokit::kOk && system != nullptr &&
            Check(system->GetSoftwareFormat(&sampleRate, nullptr, nullptr, nullptr, nullptr, nullptr), __LINE__) == 0)
            memory.groupFaders[0].suspendCountdown = sampleRate;
    }
    Check(head->SetActive(!suspend), __LINE__);
}
