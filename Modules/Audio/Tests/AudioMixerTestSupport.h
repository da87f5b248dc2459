/*
 * Turns a hand-filled mixer description into one contiguous block that can be read as an
 * AudioMixerConstant, and supplies an allocator that counts live blocks. A MixerBlueprint is
 * filled with groups, effects, snapshots and names; MixerConstantBlob's constructor then measures
 * the arrays, allocates once and writes records that refer to places inside that allocation. The
 * strings and arrays are copied, so the blueprint may be destroyed once the blob exists. The blob
 * itself must outlive whoever reads its constant.
 */
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Modules/Audio/Mixer/AudioMixerRuntime.h"

// A mixer constant laid out in code, the way the mixer asset would hand it
// over: the description below written into one 8-aligned blob.
struct MixerBlueprint
{
    // volume and pitch are positions in a snapshot's values, not levels: a group with volume 2 and
    // pitch 3 takes them from values[2] and values[3]. These indices are copied into the blob
    // unchecked, so whoever fills the blueprint keeps them below the number of values.
    struct Group
    {
        Group(std::string name_, int32_t parent_, uint32_t volume_, uint32_t pitch_)
            : name(std::move(name_)), parent(parent_), volume(volume_), pitch(pitch_)
        {
        }
        std::string name;
        int32_t parent = 0;
        uint32_t volume = kMixerNoIndex;
        uint32_t pitch = kMixerNoIndex;
        uint8_t mute = 0;
        uint8_t solo = 0;
        uint8_t bypassEffects = 0;
    };
    struct Effect
    {
        // previous and bypass are no constructor arguments; a test that needs them sets them on
        // the object afterwards.
        Effect(int32_t type_, uint32_t group_, uint32_t sendTarget_ = kMixerNoIndex, uint32_t wetMix_ = kMixerNoIndex,
               std::vector<uint32_t> parameters_ = {})
            : type(type_), group(group_), sendTarget(sendTarget_), wetMix(wetMix_), parameters(std::move(parameters_))
        {
        }
        int32_t type = kMixerEffectKitDefault;
        uint32_t group = 0;
        uint32_t sendTarget = kMixerNoIndex;
        uint32_t wetMix = kMixerNoIndex;
        uint32_t previous = kMixerNoIndex;
        uint8_t bypass = 0;
        std::vector<uint32_t> parameters;
    };
    struct Snapshot
    {
        // Overrides start out empty and are added to the object after construction.
        Snapshot(std::vector<float> values_, int32_t type_ = 0) : values(std::move(values_)), type(type_) {}
        std::vector<float> values;
        int32_t type = 0;
        // Parameter index and transition type.
        std::vector<std::pair<uint32_t, int32_t>> overrides;
    };
    std::vector<Group> groups;
    std::vector<Effect> effects;
    std::vector<Snapshot> snapshots;
    uint32_t sideChainBuffers = 0;
    std::vector<std::string> pluginNames;
    std::vector<uint32_t> exposed;

    // Group i's GUID: {i + 1, 0x5EED, 0, 0}.
    static AudioMixerGUID GuidOf(uint32_t group) { return AudioMixerGUID{{group + 1, 0x5EED, 0, 0}}; }
};

// Owns the memory behind the constant. The reference from Get() and every array reached through it
// end with the blob.
class MixerConstantBlob
{
public:
    explicit MixerConstantBlob(const MixerBlueprint& blueprint)
    {
        // Pass one places every array after the header, pass two writes.
        size_t size = sizeof(AudioMixerConstant);
        // Hands out the current offset, then moves size on by the byte count rounded up to a
        // multiple of 8. An array of 20 bytes moves it by 24; an empty one moves it by 0 and so
        // shares its offset with whatever is placed next.
        const auto place = [&size](size_t bytes)
        {
            const size_t at = size;
            size += (bytes + 7) & ~size_t(7);
            return at;
        };
        const size_t groups = place(sizeof(AudioMixerGroupConstant) * blueprint.groups.size());
        const size_t guids = place(sizeof(AudioMixerGUID) * blueprint.groups.size());
        const size_t effects = place(sizeof(AudioMixerEffectConstant) * blueprint.effects.size());
        std::vector<size_t> effectParameters;
        // One offset is pushed for every effect, even one without parameters, so that
        // effectParameters[e] belongs to effect e in the writing pass.
        for (const MixerBlueprint::Effect& effect : blueprint.effects)
            effectParameters.push_back(place(sizeof(uint32_t) * effect.parameters.size()));
        const size_t snapshots = place(sizeof(AudioMixerSnapshotConstant) * blueprint.snapshots.size());
        std::vector<size_t> values, types, indices;
        for (const MixerBlueprint::Snapshot& snapshot : blueprint.snapshots)
        {
            // The three lists grow together, which lets snapshot s find its arrays at values[s],
            // types[s] and indices[s].
            values.push_back(place(sizeof(float) * snapshot.values.size()));
            types.push_back(place(sizeof(int32_t) * snapshot.overrides.size()));
            indices.push_back(place(sizeof(uint32_t) * snapshot.overrides.size()));
        }
        // Names are packed back to back, each with its terminating zero, in index order. "Master",
        // "A" and "B" make 7 + 2 + 2 = 11 bytes, for which place reserves 16.
        std::string groupNames, pluginNames;
        for (const MixerBlueprint::Group& group : blueprint.groups)
            groupNames += group.name + '\0';
        for (const std::string& name : blueprint.pluginNames)
            pluginNames += name + '\0';
        const size_t groupNamesAt = place(groupNames.size());
        const size_t pluginNamesAt = place(pluginNames.size());
        const size_t exposedAt = place(sizeof(uint32_t) * blueprint.exposed.size());

        // The total size is known only after the last place call, so no pointer can be formed
        // earlier. Elements of uint64_t give the block its 8-byte alignment, and the trailing ()
        // zeroes it, padding included.
        m_Words.reset(new uint64_t[size / 8]());
        uint8_t* base = reinterpret_cast<uint8_t*>(m_Words.get());
        // The header is constructed at offset 0, where size began counting. Fields not assigned
        // below keep the defaults of AudioMixerConstant.
        auto* constant = new (base) AudioMixerConstant{};
        const auto at = [base](size_t offset) { return base + offset; };
        constant->groupCount = static_cast<uint32_t>(blueprint.groups.size());
        constant->effectCount = static_cast<uint32_t>(blueprint.effects.size());
        constant->snapshotCount = static_cast<uint32_t>(blueprint.snapshots.size());
        constant->sideChainBufferCount = blueprint.sideChainBuffers;
        constant->exposedParameterCount = static_cast<uint32_t>(blueprint.exposed.size());
        // With no groups the references stay at their defaults and just the zero count describes
        // the array. The sections below treat their own empty arrays likewise.
        if (!blueprint.groups.empty())
        {
            auto* records = reinterpret_cast<AudioMixerGroupConstant*>(at(groups));
            auto* ids = reinterpret_cast<AudioMixerGUID*>(at(guids));
            for (size_t g = 0; g < blueprint.groups.size(); ++g)
            {
                const MixerBlueprint::Group& group = blueprint.groups[g];
                // Group 0 is the root and gets parent -1 whatever the blueprint says. The
                // initializers follow the declaration order of AudioMixerGroupConstant, so a
                // change to that struct must be mirrored here.
                records[g] = AudioMixerGroupConstant{g == 0 ? -1 : group.parent, group.volume, group.pitch, group.mute, group.solo, group.bypassEffects, 0};
                ids[g] = MixerBlueprint::GuidOf(static_cast<uint32_t>(g));
            }
            constant->groups.Set(records);
            constant->groupGUIDs.Set(ids);
            std::memcpy(at(groupNamesAt), groupNames.data(), groupNames.size());
            constant->groupNames.Set(reinterpret_cast<char*>(at(groupNamesAt)));
        }
        if (!blueprint.effects.empty())
        {
            auto* records = reinterpret_cast<AudioMixerEffectConstant*>(at(effects));
            for (size_t e = 0; e < blueprint.effects.size(); ++e)
            {
                const MixerBlueprint::Effect& effect = blueprint.effects[e];
                // Constructed in place first, so that fields without a counterpart in the
                // blueprint hold their defaults.
                AudioMixerEffectConstant& record = *new (&records[e]) AudioMixerEffectConstant{};
                record.type = effect.type;
                record.groupIndex = effect.group;
                record.sendTargetEffectIndex = effect.sendTarget;
                record.wetMixLevelIndex = effect.wetMix;
                record.prevEffectIndex = effect.previous;
                record.bypass = effect.bypass;
                record.parameterCount = static_cast<uint32_t>(effect.parameters.size());
                if (!effect.parameters.empty())
                {
                    auto* parameters = reinterpret_cast<uint32_t*>(at(effectParameters[e]));
                    std::memcpy(parameters, effect.parameters.data(), sizeof(uint32_t) * effect.parameters.size());
                    record.parameterIndices.Set(parameters);
                }
            }
            constant->effects.Set(records);
        }
        if (!blueprint.snapshots.empty())
        {
            auto* records = reinterpret_cast<AudioMixerSnapshotConstant*>(at(snapshots));
            for (size_t s = 0; s < blueprint.snapshots.size(); ++s)
            {
                const MixerBlueprint::Snapshot& snapshot = blueprint.snapshots[s];
                AudioMixerSnapshotConstant& record = *new (&records[s]) AudioMixerSnapshotConstant{};
                record.valueCount = static_cast<uint32_t>(snapshot.values.size());
                record.transitionType = snapshot.type;
                record.overrideCount = static_cast<uint32_t>(snapshot.overrides.size());
                auto* valueArray = reinterpret_cast<float*>(at(values[s]));
                std::memcpy(valueArray, snapshot.values.data(), sizeof(float) * snapshot.values.size());
                record.values.Set(valueArray);
                auto* typeArray = reinterpret_cast<int32_t*>(at(types[s]));
                auto* indexArray = reinterpret_cast<uint32_t*>(at(indices[s]));
                // Splits each pair into two parallel arrays: entry o of the indices belongs to
                // entry o of the types. The pair {3, 1} puts 3 into indexArray and 1 into
                // typeArray.
                for (size_t o = 0; o < snapshot.overrides.size(); ++o)
                {
                    indexArray[o] = snapshot.overrides[o].first;
                    typeArray[o] = snapshot.overrides[o].second;
                }
                if (!snapshot.overrides.empty())
                {
                    record.transitionTypes.Set(typeArray);
                    record.transitionIndices.Set(indexArray);
                }
            }
            constant->snapshots.Set(records);
        }
        if (!pluginNames.empty())
        {
            std::memcpy(at(pluginNamesAt), pluginNames.data(), pluginNames.size());
            constant->pluginEffectNames.Set(reinterpret_cast<char*>(at(pluginNamesAt)));
        }
        if (!blueprint.exposed.empty())
        {
            auto* exposed = reinterpret_cast<uint32_t*>(at(exposedAt));
            std::memcpy(exposed, blueprint.exposed.data(), sizeof(uint32_t) * blueprint.exposed.size());
            constant->exposedParameterIndices.Set(exposed);
        }
        m_Constant = constant;
    }
    // m_Constant points into m_Words, so a memberwise copy would refer to another blob's memory.
    // Declaring these also suppresses the implicit moves.
    MixerConstantBlob(const MixerConstantBlob&) = delete;
    MixerConstantBlob& operator=(const MixerConstantBlob&) = delete;

    const AudioMixerConstant& Get() const { return *m_Constant; }

private:
    // Released as plain words: the destructors of the records built inside do not run.
    std::unique_ptr<uint64_t[]> m_Words;
    const AudioMixerConstant* m_Constant = nullptr;
};

// The mixer's allocator in tests: counts what is still out.
class CountingMixerAllocator final : public AudioMixerAllocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        (void)alignment; // malloc's blocks suit every record of the memory
        ++outstanding;
        return std::malloc(size);
    }
    // Lowers the count on every call, null included, so it must be given just what Allocate
    // returned, once per block.
    void Free(void* block) override
    {
        --outstanding;
        std::free(block);
    }
    // Zero when every block has come back; below zero when there were more frees than allocations.
    int outstanding = 0;
};
