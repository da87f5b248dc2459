#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Data/OffsetPtr.h"

// The read-only, relocatable description of one audio mixer that the mixer
// runtime builds its kit graph from: groups in a tree (group 0 the master),
// effects per group, snapshots with one value per mixer parameter, and the
// exposed parameters. Only the fields the runtime reads are named; the
// bytes between them belong to the mixer asset and are left alone.

using gestalo::OffsetPtr;

// 16 bytes.
struct AudioMixerGroupConstant
{
    int32_t parentIndex; // -1 for the master
    uint32_t volumeIndex;
    uint32_t pitchIndex;
    uint8_t mute;
    uint8_t solo;
    uint8_t bypassEffects;
    uint8_t spare;
};
static_assert(sizeof(AudioMixerGroupConstant) == 16);

// Effect types below 1: the engine's own effects and the kit's type 1.
enum AudioMixerEffectType : int32_t
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectEmbeddedFader = -2,
    kMixerEffectKitDefault = -1,
    kMixerEffectFirstPlugin = 1000,
};
constexpr uint32_t kMixerNoIndex = 0xFFFFFFFFu;

// 40 bytes.
struct AudioMixerEffectConstant
{
    int32_t type;
    uint32_t groupIndex;
    uint32_t sendTargetEffectIndex; // kMixerNoIndex: none
    uint32_t wetMixLevelIndex;      // kMixerNoIndex: none
    uint32_t prevEffectIndex;       // kMixerNoIndex: none
    uint8_t bypass;
    uint8_t spare[3];
    uint32_t parameterCount;
    uint32_t spare2;
    OffsetPtr<uint32_t> parameterIndices;
};
static_assert(sizeof(AudioMixerEffectConstant) == 40 && offsetof(AudioMixerEffectConstant, parameterIndices) == 32);

// 40 bytes.
struct AudioMixerSnapshotConstant
{
    uint32_t nameHash;
    uint32_t valueCount;
    OffsetPtr<float> values;
    int32_t transitionType;
    uint32_t overrideCount;
    OffsetPtr<int32_t> transitionTypes;
    OffsetPtr<uint32_t> transitionIndices;
};
static_assert(sizeof(AudioMixerSnapshotConstant) == 40 && offsetof(AudioMixerSnapshotConstant, transitionIndices) == 32);

// A group's GUID, compared as four words.
struct AudioMixerGUID
{
    uint32_t data[4];
    bool operator==(const AudioMixerGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] && data[3] == other.data[3];
    }
};
static_assert(sizeof(AudioMixerGUID) == 16);

struct AudioMixerConstant
{
    uint32_t groupCount;
    OffsetPtr<AudioMixerGroupConstant> groups;
    OffsetPtr<AudioMixerGUID> groupGUIDs;
    uint32_t effectCount;
    OffsetPtr<AudioMixerEffectConstant> effects;
    uint8_t unread40[8];
    uint32_t sideChainBufferCount;
    uint32_t unread52;
    uint32_t snapshotCount;
    OffsetPtr<AudioMixerSnapshotConstant> snapshots;
    uint8_t unread72[16];
    // Every group's name, NUL-terminated, one after the other in group order.
    OffsetPtr<char> groupNames;
    uint8_t unread96[24];
    // Plug-in names, NUL-terminated one after the other: effect type
    // 1000 + n names entry n.
    OffsetPtr<char> pluginEffectNames;
    uint32_t exposedParameterCount;
    uint8_t unread132[12];
    OffsetPtr<uint32_t> exposedParameterIndices;
};
static_assert(offsetof(AudioMixerConstant, groups) == 8 && offsetof(AudioMixerConstant, groupGUIDs) == 16);
static_assert(offsetof(AudioMixerConstant, effectCount) == 24 && offsetof(AudioMixerConstant, effects) == 32);
static_assert(offsetof(AudioMixerConstant, sideChainBufferCount) == 48 && offsetof(AudioMixerConstant, snapshotCount) == 56);
static_assert(offsetof(AudioMixerConstant, snapshots) == 64 && offsetof(AudioMixerConstant, groupNames) == 88);
static_assert(offsetof(AudioMixerConstant, pluginEffectNames) == 120 && offsetof(AudioMixerConstant, exposedParameterCount) == 128);
static_assert(offsetof(AudioMixerConstant, exposedParameterIndices) == 144);

// Entry index of a list of NUL-terminated names laid one after the other,
// or null past its end (count names at most).
inline const char* AudioMixerNameAt(const char* names, uint32_t index, uint32_t count)
{
    if (names == nullptr || index >= count)
        return nullptr;
    for (uint32_t i = 0; i < index; ++i)
        while (*names++ != '\0')
        {
        }
    return names;
}
