/*
 * Wraps native audio effect definitions so that the kit can create them as DSP units, and keeps
 * the registry of those on offer. A definition holds its own copy of the native table plus a kit
 * description whose callbacks are the Forward functions here. CreateInstance allocates a unit
 * record and passes it to the kit as user data; each later callback finds the record again through
 * the unit and forwards to the effect with the record's state. Definitions are reference counted,
 * one reference for the handle and one for each unit, so a unit can outlive its registry entry.
 * GetAudioPluginDefinitions refreshes the registry on every call.
 */
#include "Modules/Audio/Effects/AudioPluginDefinition.h"

#include <cstring>
#include <new>

#include "Modules/Audio/Manager/AudioManager.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// The unit's state, then the engine's own reference to the definition and
// the spatializer record it made for the unit.
struct UnitRecord
{
    AudioEffectUnitState state;
    AudioPluginDefinition* definition;
    void* ownSpatializerData;
};
// Fails the build if padding ever separates the state from the definition pointer behind it.
static_assert(offsetof(UnitRecord, definition) == sizeof(AudioEffectUnitState));

// Objects made here live in the audio memory label and must go through DeleteAudio; a plain delete
// would hand them to the wrong allocator.
template <class T, class... A> T* NewAudio(A&&... args)
{
    void* memory = VELTO_MALLOC(kMemAudio, sizeof(T));
    return new (memory) T(static_cast<A&&>(args)...);
}

template <class T> void DeleteAudio(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    VELTO_FREE(kMemAudio, object);
}

// A definition callback's answer as the kit's: anything but 0 is the kit's
// unsupported-command code.
audiokit::Result AsKitResult(int32_t result)
{
    return result == 0 ? audiokit::kOk : audiokit::kErrUnsupported;
}

// The unit's record, through the unit's user data.
audiokit::Result UnitOf(audiokit::DSPState* kitState, UnitRecord*& unit)
{
    void* data = nullptr;
    const audiokit::Result result = kitState->instance->GetUserData(&data);
    if (result != audiokit::kOk)
        return result;
    unit = static_cast<UnitRecord*>(data);
    return unit != nullptr ? audiokit::kOk : audiokit::kErrInvalidHandle;
}

// Brings the host's clock and format into the state before the effect sees it. The low two flag
// bits come from the host and the others stay: state flags 6 with host flags 1 become 4 | 1 = 5.
// Without a host state the old values remain.
void RefreshFromHost(AudioEffectUnitState& state)
{
    const auto* host = static_cast<const AudioManager::HostState*>(state.hostState);
    if (host == nullptr)
        return;
    state.flags = (state.flags & ~3u) | (host->flags & 3u);
    state.currentDSPTick = host->dspClock.load(std::memory_order_relaxed);
    state.sampleRate = host->sampleRate;
    state.dspBufferLength = host->dspBufferLength;
}

// Runs inside the CreateDSP call of CreateInstance. On failure it frees nothing, because
// CreateInstance then frees the record and any spatializer data made here.
audiokit::Result ForwardCreate(audiokit::DSPState* kitState)
{
    // At creation the state comes with the description's user data.
    auto* unit = static_cast<UnitRecord*>(kitState->pluginData);
    if (unit == nullptr)
        return audiokit::kErrInvalidHandle;
    AudioEffectUnitState& state = unit->state;
    RefreshFromHost(state);
    const NativeAudioEffectDefinition& definition = unit->definition->GetDefinition();
    if ((definition.flags & kAudioEffectSpatializer) != 0)
    {
        // The block starts with two identity matrices of 16 floats, 64 bytes each, at offsets 0
        // and 64; the rest stays zero. The record keeps a second pointer to mark the block as its
        // own, since spatializerData may instead point at the manager's listener matrix.
        void* data = VELTO_MALLOC(kMemAudio, kAudioEffectSpatializerDataSize);
        std::memset(data, 0, kAudioEffectSpatializerDataSize);
        std::memcpy(data, Matrix4x4f::identity.GetPtr(), 64);
        std::memcpy(static_cast<uint8_t*>(data) + 64, Matrix4x4f::identity.GetPtr(), 64);
        unit->ownSpatializerData = data;
        state.spatializerData = data;
    }
    const audiokit::Result result = definition.create != nullptr ? AsKitResult(definition.create(&state)) : audiokit::kOk;
    if (result != audiokit::kOk)
        return result;
    kitState->pluginData = unit;
    // The other callbacks look the record up in the unit's user data, so it has to be stored there
    // before any of them can work.
    return kitState->instance->SetUserData(unit);
}

audiokit::Result ForwardRelease(audiokit::DSPState* kitState)
{
    UnitRecord* unit = nullptr;
    const audiokit::Result found = UnitOf(kitState, unit);
    if (found != audiokit::kOk)
        return found;
    // Cleared first, so a lookup through UnitOf from here on gets the invalid-handle code and not
    // a record about to be freed.
    kitState->instance->SetUserData(nullptr);
    const NativeAudioEffectDefinition& definition = unit->definition->GetDefinition();
    // The effect's own release runs while its state, spatializer data and definition still exist.
    const audiokit::Result result = definition.release != nullptr ? AsKitResult(definition.release(&unit->state)) : audiokit::kOk;
    if (unit->ownSpatializerData != nullptr)
        VELTO_FREE(kMemAudio, unit->ownSpatializerData);
    // May destroy the definition when its handle is already gone, so it follows the last use of
    // the callback table. The record goes last because it holds the pointer.
    unit->definition->Release();
    VELTO_FREE(kMemAudio, unit);
    return result;
}

// An effect that leaves a callback out counts as having succeeded; the process, position and
// parameter forwards follow the same rule.
audiokit::Result ForwardReset(audiokit::DSPState* kitState)
{
    UnitRecord* unit = nullptr;
    const audiokit::Result found = UnitOf(kitState, unit);
    if (found != audiokit::kOk)
        return found;
    const NativeAudioEffectDefinition& definition = unit->definition->GetDefinition();
    return definition.reset != nullptr ? AsKitResult(definition.reset(&unit->state)) : audiokit::kOk;
}

audiokit::Result ForwardRead(audiokit::DSPState* kitState, float* input, float* output, uint32_t length, int inChannels, int outChannels)
{
    UnitRecord* unit = nullptr;
    const audiokit::Result found = UnitOf(kitState, unit);
    if (found != audiokit::kOk)
        return found;
    AudioEffectUnitState& state = unit->state;
    RefreshFromHost(state);
    // Needs both a buffer and the flag CreateInstance sets from the definition.
    const bool sideChain = state.sideChainBuffer != nullptr && (state.flags & kAudioEffectStateSideChainTarget) != 0;
    const size_t sideChainBytes = size_t(length) * size_t(inChannels > 0 ? inChannels : 0) * sizeof(float);
    // A unit that missed blocks would read what its source wrote long ago.
    const bool missedBlocks = state.currentDSPTick > state.previousDSPTick && length < state.currentDSPTick - state.previousDSPTick;
    // The side-chain buffer is cleared once per read, and the timing decides when. After a gap it
    // is emptied before the effect runs, so stale samples are not heard; otherwise the effect
    // reads it first and it is emptied afterwards for the next block.
    if (sideChain && missedBlocks)
        std::memset(state.sideChainBuffer, 0, sideChainBytes);
    const NativeAudioEffectDefinition& definition = unit->definition->GetDefinition();
    const audiokit::Result result =
        definition.process != nullptr ? AsKitResult(definition.process(&state, input, output, length, inChannels, outChannels)) : audiokit::kOk;
    if (sideChain && !missedBlocks)
        std::memset(state.sideChainBuffer, 0, sideChainBytes);
    // Stored even when the effect reported an error, so a failed block does not count as a missed
    // one.
    state.previousDSPTick = state.currentDSPTick;
    return result;
}

audiokit::Result ForwardSetPosition(audiokit::DSPState* kitState, uint32_t position)
{
    UnitRecord* unit = nullptr;
    const audiokit::Result found = UnitOf(kitState, unit);
    if (found != audiokit::kOk)
        return found;
    const NativeAudioEffectDefinition& definition = unit->definition->GetDefinition();
    return definition.setPosition != nullptr ? AsKitResult(definition.setPosition(&unit->state, position)) : audiokit::kOk;
}

audiokit::Result ForwardSetParameter(audiokit::DSPState* kitState, int index, float value)
{
    UnitRecord* unit = nullptr;
    const audiokit::Result found = UnitOf(kitState, unit);
    if (found != audiokit::kOk)
        return found;
    const NativeAudioEffectDefinition& definition = unit->definition->GetDefinition();
    return definition.setFloatParameter != nullptr ? AsKitResult(definition.setFloatParameter(&unit->state, index, value)) : audiokit::kOk;
}

audiokit::Result ForwardGetParameter(audiokit::DSPState* kitState, int index, float* value, char* valueText)
{
    UnitRecord* unit = nullptr;
    const audiokit::Result found = UnitOf(kitState, unit);
    if (found != audiokit::kOk)
        return found;
    const NativeAudioEffectDefinition& definition = unit->definition->GetDefinition();
    return definition.getFloatParameter != nullptr ? AsKitResult(definition.getFloatParameter(&unit->state, index, value, valueText))
                                                   : audiokit::kOk;
}

// A function-local static, so the array is built on first use.
dynamic_array<AudioPluginDefinitionHandle*>& Registry()
{
    static dynamic_array<AudioPluginDefinitionHandle*> registry(kMemAudio);
    return registry;
}

bool SameName(const NativeAudioEffectDefinition& a, const NativeAudioEffectDefinition& b)
{
    return std::strncmp(a.name, b.name, sizeof(a.name)) == 0;
}
} // namespace

AudioPluginDefinition::AudioPluginDefinition(const NativeAudioEffectDefinition& definition)
    : m_Parameters(kMemAudio), m_KitParameters(kMemAudio)
{
    // A shallow copy: the callbacks still point into the plugin, so its code must stay loaded
    // while the definition is used. The parameter table is copied separately and the pointer
    // turned to that copy.
    m_Definition = definition;
    m_Definition.name[sizeof(m_Definition.name) - 1] = '\0';
    if (definition.parameters != nullptr && definition.parameterCount > 0)
        m_Parameters.assign(definition.parameters, definition.parameters + definition.parameterCount);
    m_Definition.parameters = m_Parameters.empty() ? nullptr : m_Parameters.data();
    // The kit's name field may be shorter than the effect's, so the name is cut to leave room for
    // the terminator.
    const size_t nameLength = strnlen(m_Definition.name, sizeof(m_Description.name) - 1);
    std::memcpy(m_Description.name, m_Definition.name, nameLength);
    m_Description.name[nameLength] = '\0';
    m_Description.create = &ForwardCreate;
    m_Description.release = &ForwardRelease;
    m_Description.reset = &ForwardReset;
    m_Description.read = &ForwardRead;
    m_Description.setPosition = &ForwardSetPosition;
    m_Description.setParameter = &ForwardSetParameter;
    m_Description.getParameter = &ForwardGetParameter;
    // The kit's parameter records, each with its own copy of the text.
    m_KitParameters.resize_initialized(m_Parameters.size());
    for (size_t i = 0; i < m_Parameters.size(); ++i)
    {
        const AudioEffectParameterDefinition& parameter = m_Parameters[i];
        audiokit::DSPParameterDesc& kit = m_KitParameters[i];
        kit.minimum = parameter.min;
        kit.maximum = parameter.max;
        kit.defaultValue = parameter.defaultValue;
        std::memcpy(kit.name, parameter.name, sizeof(kit.name));
        kit.name[sizeof(kit.name) - 1] = '\0';
        std::memcpy(kit.label, parameter.unit, sizeof(kit.label));
        kit.label[sizeof(kit.label) - 1] = '\0';
        kit.description = nullptr;
        if (parameter.description != nullptr)
        {
            const size_t length = std::strlen(parameter.description);
            // The text is allocated by hand and belongs to this definition, whose destructor frees
            // it. The copy includes the terminator.
            auto* text = static_cast<char*>(VELTO_MALLOC(kMemAudio, length + 1));
            std::memcpy(text, parameter.description, length + 1);
            kit.description = text;
        }
    }
    m_Description.numParameters = static_cast<int>(m_KitParameters.size());
    // The description points into the array's storage, so m_KitParameters must not be resized
    // after this.
    m_Description.parameterDescs = m_KitParameters.empty() ? nullptr : m_KitParameters.data();
}

AudioPluginDefinition::~AudioPluginDefinition()
{
    for (audiokit::DSPParameterDesc& kit : m_KitParameters)
        if (kit.description != nullptr)
            VELTO_FREE(kMemAudio, const_cast<char*>(kit.description));
}

// fetch_sub returns the count before the subtraction, so 1 means this was the last reference. The
// object deletes itself with DeleteAudio and must therefore come from NewAudio.
void AudioPluginDefinition::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteAudio(this);
}

AudioPluginDefinitionHandle::AudioPluginDefinitionHandle(const NativeAudioEffectDefinition& definition)
    : m_Definition(NewAudio<AudioPluginDefinition>(definition))
{
}

// Gives up the handle's reference only; units still playing hold their own and keep the definition
// alive.
AudioPluginDefinitionHandle::~AudioPluginDefinitionHandle()
{
    m_Definition->Release();
}

// Returns null without a kit system or when the kit cannot create the unit. The optional
// spatializerData is written on success only, and the block it gets still belongs to the unit or
// the manager.
audiokit::DSP* AudioPluginDefinitionHandle::CreateInstance(audiokit::System* system, void* effectData, float* sideChainBuffer, void* ambisonicData,
                                                           void** spatializerData)
{
    if (system == nullptr)
        return nullptr;
    auto* unit = static_cast<UnitRecord*>(VELTO_MALLOC(kMemAudio, sizeof(UnitRecord)));
    std::memset(unit, 0, sizeof(UnitRecord));
    AudioEffectUnitState& state = unit->state;
    state.structSize = sizeof(AudioEffectUnitState);
    state.effectData = effectData;
    state.sideChainBuffer = sideChainBuffer;
    state.ambisonicData = ambisonicData;
    state.hostVersion = kAudioEffectHostVersion;
    if ((GetDefinition().flags & kAudioEffectSideChainTarget) != 0)
        state.flags |= kAudioEffectStateSideChainTarget;
    AudioManager* manager = GetAudioManager();
    state.hostState = manager != nullptr ? &manager->GetHostState() : nullptr;
    // The unit's own reference, given back by ForwardRelease, or below when creation fails.
    m_Definition->Retain();
    unit->definition = m_Definition;

    // The description is shared by all units of this definition, so its user data has to be set to
    // this record right before each CreateDSP.
    m_Definition->GetDescription().userData = unit;
    audiokit::DSP* dsp = nullptr;
    if (system->CreateDSP(&m_Definition->GetDescription(), &dsp) == audiokit::kOk && dsp != nullptr)
    {
        // ForwardCreate has run by now, so a null pointer means the unit got no block of its own.
        // The listener matrix is borrowed: ownSpatializerData stays null and the release does not
        // free it.
        if (state.spatializerData == nullptr && (GetDefinition().flags & kAudioEffectUsesListenerData) != 0 && manager != nullptr)
            state.spatializerData = const_cast<Matrix4x4f*>(&manager->GetListenerMatrix());
        if (spatializerData != nullptr)
            *spatializerData = state.spatializerData;
        return dsp;
    }
    if (unit->ownSpatializerData != nullptr)
        VELTO_FREE(kMemAudio, unit->ownSpatializerData);
    m_Definition->Release();
    VELTO_FREE(kMemAudio, unit);
    return nullptr;
}

// Marks, matches and sweeps the registry against the static plugins, then returns its storage
// directly. The array is good until the next call that changes the registry, and handles whose
// effect is no longer offered are deleted here, so callers should not hold on to either.
AudioPluginDefinitionHandle** GetAudioPluginDefinitions(uint32_t& count)
{
    count = 0;
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return nullptr;
    dynamic_array<AudioPluginDefinitionHandle*>& registry = Registry();
    if (registry.capacity() == 0)
        registry.reserve(1024);
    // Handles with a kit plugin handle stay alive by themselves; the others have to be found again
    // below.
    for (AudioPluginDefinitionHandle* handle : registry)
        handle->SetAlive(handle->GetKitPluginHandle() != 0);
    for (size_t plugin = 0, plugins = GetStaticPluginCount(); plugin < plugins; ++plugin)
    {
        NativeAudioEffectDefinition* definitions = nullptr;
        const int32_t offered = GetStaticPluginAudioEffects(plugin, &definitions);
        for (int32_t i = 0; i < offered && definitions != nullptr; ++i)
        {
            const NativeAudioEffectDefinition& definition = definitions[i];
            bool found = false;
            // The name is the identity: a known name keeps its existing handle and definition, and
            // two plugins offering the same name share the first one.
            for (AudioPluginDefinitionHandle* handle : registry)
                if (SameName(handle->GetDefinition(), definition))
                {
                    handle->SetAlive(true);
                    found = true;
                    break;
                }
            if (!found)
                registry.push_back(NewAudio<AudioPluginDefinitionHandle>(definition));
        }
    }
    // Going backwards lets the last entry fill the gap, since it has been checked already. With A,
    // B, C and B dead, C moves into slot 1, the array becomes A, C, and the loop goes on with A.
    for (size_t i = registry.size(); i-- > 0;)
        if (!registry[i]->IsAlive())
        {
            DeleteAudio(registry[i]);
            registry[i] = registry.back();
            registry.pop_back();
        }
    count = static_cast<uint32_t>(registry.size());
    return registry.empty() ? nullptr : registry.data();
}

// Appends to the array without clearing it. One shared bit is enough: flags 3 match a definition
// with flags 2, while flags 0 match nothing.
void GetAudioPluginDefinitionsWithFlags(dynamic_array<AudioPluginDefinitionHandle*>& out, uint64_t flags)
{
    uint32_t count = 0;
    AudioPluginDefinitionHandle** handles = GetAudioPluginDefinitions(count);
    for (uint32_t i = 0; i < count; ++i)
        if ((handles[i]->GetDefinition().flags & flags) != 0)
            out.push_back(handles[i]);
}

// Units that still exist keep their definitions through their own references; the last
// ForwardRelease destroys each one.
void DestroyAudioPluginDefinitions()
{
    for (AudioPluginDefinitionHandle* handle : Registry())
        DeleteAudio(handle);
    Registry().clear();
}

namespace
{
// The manager's view of the registry.
class StaticPluginDefinitions final : public AudioPluginRegistry
{
public:
    // Collects into a temporary engine array first, because the registry query fills that type
    // while the manager works with a standard vector.
    void GetDefinitionsWithFlags(std::vector<AudioPluginDefinitionHandle*>& out, uint32_t flags) override
    {
        dynamic_array<AudioPluginDefinitionHandle*> found(kMemTempAlloc);
        GetAudioPluginDefinitionsWithFlags(found, flags);
        out.insert(out.end(), found.begin(), found.end());
    }
    const char* GetDefinitionName(const AudioPluginDefinitionHandle& definition) override { return definition.GetDefinition().name; }
};
} // namespace

// The pointer argument is not read; its type alone selects this overload. The one instance is made
// on the first call.
AudioPluginRegistry& SeamDefault(const AudioPluginRegistry*)
{
    static StaticPluginDefinitions definitions;
    return definitions;
}
