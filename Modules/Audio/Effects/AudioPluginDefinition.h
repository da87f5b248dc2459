#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Host/AudioKit/AudioKit.h"
#include "Runtime/Utilities/dynamic_array.h"

// Effect plug-in definitions: a record of callbacks and parameters in the
// layout of the engine's native audio plug-in interface, turned into a kit
// DSP description whose callbacks forward to the definition's. Units made
// from a definition carry an 80-byte state record; the registry keeps one
// handle per definition name offered by the statically linked plug-ins.
//
// Threads: discovery, handles and unit creation on the main thread; the
// forwarding callbacks run on the kit's mixer thread.

struct AudioEffectUnitState;
struct AudioEffectParameterDefinition;

using AudioEffectCallback = int32_t (*)(AudioEffectUnitState* state);
using AudioEffectProcessCallback = int32_t (*)(AudioEffectUnitState* state, float* input, float* output, uint32_t length, int32_t inChannels,
                                               int32_t outChannels);
using AudioEffectSetPositionCallback = int32_t (*)(AudioEffectUnitState* state, uint32_t position);
using AudioEffectSetFloatParameterCallback = int32_t (*)(AudioEffectUnitState* state, int32_t index, float value);
using AudioEffectGetFloatParameterCallback = int32_t (*)(AudioEffectUnitState* state, int32_t index, float* value, char* valueText);
using AudioEffectGetFloatBufferCallback = int32_t (*)(AudioEffectUnitState* state, const char* name, float* buffer, int32_t sampleCount);

// A definition's flag bits.
enum AudioEffectDefinitionFlags : uint64_t
{
    kAudioEffectSideChainTarget = 1u << 0,
    kAudioEffectSpatializer = 1u << 1,
    kAudioEffectAmbisonicDecoder = 1u << 2,
    kAudioEffectUsesListenerData = 1u << 4,
};

// 64 bytes; past the default nothing is read.
struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    uint8_t unread[12];
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64, "the plug-in interface's parameter record is 64 bytes");

// 136 bytes. The sizes and versions at the start are not read.
struct NativeAudioEffectDefinition
{
    uint32_t structSize;
    uint32_t parameterStructSize;
    uint32_t apiVersion;
    uint32_t pluginVersion;
    uint32_t channels;
    uint32_t parameterCount;
    uint64_t flags;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameters;
    AudioEffectSetFloatParameterCallback setFloatParameter;
    AudioEffectGetFloatParameterCallback getFloatParameter;
    AudioEffectGetFloatBufferCallback getFloatBuffer;
};
static_assert(sizeof(NativeAudioEffectDefinition) == 136, "the plug-in interface's effect record is 136 bytes");
static_assert(offsetof(NativeAudioEffectDefinition, create) == 64 && offsetof(NativeAudioEffectDefinition, parameters) == 104);

// The unit state's flag bits (bits 0 and 1 mirror the host state's).
constexpr uint32_t kAudioEffectStateSideChainTarget = 1u << 3;
constexpr uint32_t kAudioEffectHostVersion = 0x010402;

// 80 bytes, one per unit.
struct AudioEffectUnitState
{
    uint32_t structSize;
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t padding;
    const void* hostState;
    void* spatializerData;
    uint32_t dspBufferLength;
    uint32_t hostVersion;
    void* ambisonicData;
};
static_assert(sizeof(AudioEffectUnitState) == 80, "the plug-in interface's unit state is 80 bytes");
static_assert(offsetof(AudioEffectUnitState, hostState) == 48 && offsetof(AudioEffectUnitState, ambisonicData) == 72);

// The spatializer data a spatializer unit gets: the listener and the source
// matrices (identity at the start), then what the plug-in reads of the
// source; 160 bytes.
constexpr size_t kAudioEffectSpatializerDataSize = 160;

// The kit description and the copied definition, shared by the handle and
// every unit made from it.
class AudioPluginDefinition
{
public:
    explicit AudioPluginDefinition(const NativeAudioEffectDefinition& definition);
    ~AudioPluginDefinition();
    AudioPluginDefinition(const AudioPluginDefinition&) = delete;
    AudioPluginDefinition& operator=(const AudioPluginDefinition&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    const NativeAudioEffectDefinition& GetDefinition() const { return m_Definition; }
    audiokit::DSPDescription& GetDescription() { return m_Description; }
    const audiokit::DSPDescription& GetDescription() const { return m_Description; }

private:
    audiokit::DSPDescription m_Description{};
    NativeAudioEffectDefinition m_Definition{};
    dynamic_array<AudioEffectParameterDefinition> m_Parameters;
    dynamic_array<audiokit::DSPParameterDesc> m_KitParameters;
    std::atomic<int32_t> m_RefCount{1};
};

class AudioPluginDefinitionHandle
{
public:
    explicit AudioPluginDefinitionHandle(const NativeAudioEffectDefinition& definition);
    ~AudioPluginDefinitionHandle();
    AudioPluginDefinitionHandle(const AudioPluginDefinitionHandle&) = delete;
    AudioPluginDefinitionHandle& operator=(const AudioPluginDefinitionHandle&) = delete;

    // A unit made from the definition, or null (the kit's code is the
    // caller's to log). spatializerData, when given, receives the unit's.
    audiokit::DSP* CreateInstance(audiokit::System* system, void* effectData, float* sideChainBuffer, void* ambisonicData,
                                  void** spatializerData);

    const NativeAudioEffectDefinition& GetDefinition() const { return m_Definition->GetDefinition(); }
    // The forwarding callbacks units are made with.
    const audiokit::DSPDescription& GetKitDescription() const { return m_Definition->GetDescription(); }
    bool IsAlive() const { return m_Alive; }
    void SetAlive(bool alive) { m_Alive = alive; }
    uint32_t GetKitPluginHandle() const { return m_KitPluginHandle; }

private:
    AudioPluginDefinition* m_Definition;
    bool m_Error = false;
    bool m_Alive = true;
    uint32_t m_KitPluginHandle = 0;
};

// The registry brought up to date with the static plug-in table: one handle
// per definition name, handles no longer offered destroyed. Null and 0 with
// audio disabled or without a kit system, or when there are none.
AudioPluginDefinitionHandle** GetAudioPluginDefinitions(uint32_t& count);
// Appends every registered handle whose definition's flags share a bit with
// flags.
void GetAudioPluginDefinitionsWithFlags(dynamic_array<AudioPluginDefinitionHandle*>& out, uint64_t flags);
// Destroys every handle (the manager's destruction).
void DestroyAudioPluginDefinitions();
