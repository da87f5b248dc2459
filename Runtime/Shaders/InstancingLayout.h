#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Shaders/InstancedProperties.h"
#include "Runtime/Utilities/dynamic_array.h"

class GpuProgramParameters;
class ShaderPropertySheet;

// The per-instance constant-buffer layout of one shader pass: which
// properties sit where in which instancing buffer, and how many instances
// fit one draw. Built from the parameter sets of the pass's stages.
//
// Threads: built and read on the thread that runs the render loops.
class InstancingLayout
{
public:
    static constexpr int32_t kStageCount = 6;
    // Kind of a propertyKinds pair: 0-2 the instanced property's shape, 3 a
    // property of the programs that is not instanced.
    static constexpr uint32_t kKindNotInstanced = 3;

    struct PropertyKind
    {
        int32_t nameID;
        uint32_t kind;
    };

    InstancingLayout();

    void Reset();
    // stages: up to kStageCount parameter sets, null for a missing stage.
    void Build(const GpuProgramParameters* const* stages, int32_t stageCount);
    // Whether a renderer's property block can ride along per instance:
    // numeric single values only, each of the kind the layout gives its name.
    bool CanInstance(const ShaderPropertySheet& block) const;

    bool UsesConstantBuffers() const { return m_UseConstantBuffers; }
    // Instances one draw may carry; -1 when nothing is instanced.
    int32_t GetMaxInstanceCount() const { return m_MaxInstanceCount; }
    uint32_t GetBuiltinMask() const { return m_BuiltinMask; }
    uint32_t GetContiguousGroupBits() const { return m_ContiguousGroupBits; }
    const InstancedPropertyEntries& GetProperties() const { return m_Properties; }
    const dynamic_array<PropertyKind>& GetPropertyKinds() const { return m_PropertyKinds; }
    // (buffer size << 32) | buffer name id, in the order first met.
    const dynamic_array<uint64_t>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const dynamic_array<int32_t>& GetLastPropertyOfBuffer() const { return m_LastPropertyOfBuffer; }
    // Slots per instance of a node batch: 1, + 7 with any coefficient row,
    // + 1 with probe occlusion, + 2 with either lightmap row.
    uint32_t GetSlotsPerInstance() const;

    // Bytes of buffer b's data for a chunk of `instances` instances.
    uint64_t GetChunkDataSize(size_t buffer, uint32_t instances) const;
    // The binding size of buffer b for a chunk of J instances (the data
    // size, or the reserved count C's data with its last element's padding
    // rounded up to 2,048 bytes) and C.
    uint64_t GetChunkBindingSize(size_t buffer, uint32_t instances, uint32_t mode, uint32_t& reservedInstances) const;
    // Where buffer b's array of `instances` elements ends, the last
    // element's padding included.
    uint64_t GetChunkElementsEnd(size_t buffer, uint32_t instances) const;

private:
    bool m_UseConstantBuffers;
    int32_t m_MaxInstanceCount;
    uint32_t m_BuiltinMask;
    uint32_t m_ContiguousGroupBits;
    uint32_t m_Counter;
    dynamic_array<PropertyKind> m_PropertyKinds;
    dynamic_array<uint64_t> m_ConstantBuffers;
    dynamic_array<int32_t> m_LastPropertyOfBuffer;
    InstancedPropertyEntries m_Properties;
};

// One run of an instanced draw of nodes: instances [first, first + count),
// drawn at `chunkOffset` within the current constant-buffer chunk (0 starts
// a new chunk); needsSetup when the node's key changed (or at the start).
struct InstancedRun
{
    uint32_t first;
    uint32_t count;
    uint32_t chunkOffset;
    bool needsSetup;
};

// Splits count instances into runs: a run ends where an instance's key (the
// node's batching value and the entry's second value) differs, or where the
// chunk holds maxInstanceCount instances (that run keeps the set-up).
void PlanInstancedRuns(const uint64_t* keys, uint32_t count, uint32_t maxInstanceCount, dynamic_array<InstancedRun>& runs);
