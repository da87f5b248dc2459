/*
 * Works out how the programs' instancing buffers are laid out and how many instances fit, then
 * answers the size and compatibility questions of a draw. Build merges the stages' reflection data
 * into one property list, finds the property that ends last in each buffer, derives the maximum
 * instance count from it and records which names are read without instancing. The size methods
 * rest on those last properties, and CanInstance on the sorted name list, so Build has to run
 * first. PlanInstancedRuns stands apart and cuts a sorted or unsorted key list into runs that
 * respect the chunk size.
 */
#include "Runtime/Shaders/InstancingLayout.h"

#include <algorithm>

#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
const char* LayoutNameText(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

// Bits 4 to 10 of the builtin mask, the seven coefficient rows.
constexpr uint32_t kLayoutSHBits = 0x7F0u;
} // namespace

// A maximum of -1 means that no instanced array is known; the drawing code treats anything below 1
// as nothing to draw.
InstancingLayout::InstancingLayout()
    : m_UseConstantBuffers(false), m_MaxInstanceCount(-1), m_BuiltinMask(0), m_ContiguousGroupBits(0), m_Counter(0),
      m_PropertyKinds(kMemTempAlloc), m_ConstantBuffers(kMemTempAlloc), m_LastPropertyOfBuffer(kMemTempAlloc), m_Properties(kMemTempAlloc)
{
}

void InstancingLayout::Reset()
{
    // Starts from what the device mode permits; Build can only turn it off.
    m_UseConstantBuffers = (GetInstancingMode().mode & kInstancingConstantBuffers) != 0;
    m_MaxInstanceCount = -1;
    m_BuiltinMask = 0;
    m_ContiguousGroupBits = 0;
    m_Counter = 0;
    m_PropertyKinds.clear();
    m_ConstantBuffers.clear();
    m_LastPropertyOfBuffer.clear();
    m_Properties.clear();
}

// Can be called again on the same layout, as it starts with Reset. Null stages are skipped.
void InstancingLayout::Build(const GpuProgramParameters* const* stages, int32_t stageCount)
{
    Reset();
    const InstancingModeInfo& mode = GetInstancingMode();
    // Unsigned: all ones stands for "not limited yet".
    uint32_t maxInstances = 0xFFFFFFFFu;
    bool instanced = false;
    for (int32_t s = 0; s < stageCount; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuProgramParameters::ConstantBuffer& buffer : stages[s]->GetConstantBuffers())
        {
            if (buffer.kind != kGpuConstantBufferInstancing)
                continue;
            if (!buffer.values.empty())
            {
                WarningString(Format("Instancing: CB '%s' has non-struct arrays. Ignoring.", LayoutNameText(buffer.nameID)).c_str());
                continue;
            }
            if (buffer.structs.empty())
                continue;
            // One buffer of another form switches constant buffers off for the whole layout, and
            // the limit is then taken from the declared array sizes.
            if (m_UseConstantBuffers && !(buffer.structs.size() == 1 && buffer.structs[0].arraySize == 2))
                m_UseConstantBuffers = false;
            // Stages declaring a buffer with equal name and size share one index; the same name
            // with another size becomes a second buffer. The casts through uint32_t keep a
            // negative name ID from spreading its sign into the size half.
            const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(buffer.size)) << 32) | static_cast<uint32_t>(buffer.nameID);
            size_t index = std::find(m_ConstantBuffers.begin(), m_ConstantBuffers.end(), key) - m_ConstantBuffers.begin();
            if (index == m_ConstantBuffers.size())
                m_ConstantBuffers.push_back(key);
            for (const GpuProgramParameters::StructParameter& structure : buffer.structs)
            {
                if (structure.arraySize <= 0)
                {
                    WarningString(Format("Instancing: Ignore non-array property '%s' declared in CB '%s'.", LayoutNameText(structure.nameID),
                                         LayoutNameText(buffer.nameID))
                                      .c_str());
                    continue;
                }
                instanced = true;
                maxInstances = std::min(maxInstances, static_cast<uint32_t>(structure.arraySize));
                for (const GpuProgramParameters::StructMember& member : structure.members)
                {
                    // Added in 64 bits, so the sum cannot overflow and a negative result is caught
                    // before the cast to unsigned.
                    const int64_t offset = static_cast<int64_t>(structure.index) + member.index;
                    if (offset < 0 || structure.elementSize < 0)
                        continue;
                    const InstancedPropertyEntry* added =
                        InsertInstancedPropertyEntry(m_Properties, member.nameID, static_cast<uint32_t>(index), member.type, member.rowCount,
                                                     member.columnCount, static_cast<uint32_t>(structure.elementSize), static_cast<uint32_t>(offset));
                    if (added == nullptr)
                        continue;
                    // Builtins are noted only in the mask. Other members are listed with their
                    // shape, which CanInstance later compares with a block's property kinds.
                    if (added->builtinIndex < kBuiltinInstancedPropertyCount)
                        m_BuiltinMask |= 1u << added->builtinIndex;
                    else
                        m_PropertyKinds.push_back({added->name, added->GetShape()});
                }
            }
        }
    }
    // The maximum stays at -1 and the kind list empty, though buffer keys may already have been
    // stored.
    if (!instanced)
        return;

    // Runs after the stages have been merged, since a group's members may come from different
    // ones.
    if (m_BuiltinMask != 0)
        DetectInstancedBuiltinGroups(m_Properties.data(), m_Properties.size(), m_ContiguousGroupBits);

    m_LastPropertyOfBuffer.resize_initialized(m_ConstantBuffers.size(), -1);
    dynamic_array<uint32_t> ends(m_ConstantBuffers.size(), kMemTempAlloc);
    for (size_t i = 0; i < m_Properties.size(); ++i)
    {
        const InstancedPropertyEntry& entry = m_Properties[i];
        const uint32_t end = entry.offset + entry.componentCount * GetInstancedElementSize(entry.GetDataType());
        int32_t& last = m_LastPropertyOfBuffer[entry.bufferIndex];
        // ends is read only once last is set, so its initial contents do not matter. On equal ends
        // the earlier property is kept.
        if (last < 0 || end > ends[entry.bufferIndex])
        {
            last = static_cast<int32_t>(i);
            ends[entry.bufferIndex] = end;
        }
    }

    if (m_UseConstantBuffers)
    {
        // Replaces the count taken from the declared arrays; here the mode's element limit and the
        // buffer size decide.
        maxInstances = mode.maxInstanceArrayElements;
        for (int32_t last : m_LastPropertyOfBuffer)
        {
            // A buffer is listed before its structs are examined, so it can end up without a
            // property and then sets no limit.
            if (last < 0)
                continue;
            const InstancedPropertyEntry& entry = m_Properties[static_cast<size_t>(last)];
            // A property past the buffer limit leaves room for no instance.
            const uint32_t room = entry.offset < mode.maxInstancingBufferSize ? mode.maxInstancingBufferSize - entry.offset : 0;
            // With a limit of 65,536 bytes, offset 64 and stride 128, room is 65,472 and 511
            // instances fit. A stride of 0 gives 0 instances instead of a division by zero.
            maxInstances = std::min(maxInstances, entry.stride != 0 ? room / entry.stride : 0u);
        }
    }
    // Capped so that the conversion to a signed count cannot turn negative.
    m_MaxInstanceCount = static_cast<int32_t>(std::min<uint32_t>(maxInstances, 0x7FFFFFFFu));

    for (int32_t s = 0; s < stageCount; ++s)
    {
        if (stages[s] == nullptr)
            continue;
        for (const GpuProgramParameters::ValueParameter& value : stages[s]->GetValues())
            m_PropertyKinds.push_back({value.nameID, kKindNotInstanced});
        for (const GpuProgramParameters::ConstantBuffer& buffer : stages[s]->GetConstantBuffers())
        {
            if (buffer.kind == kGpuConstantBufferInstancing)
                continue;
            for (const GpuProgramParameters::ValueParameter& value : buffer.values)
                m_PropertyKinds.push_back({value.nameID, kKindNotInstanced});
            for (const GpuProgramParameters::StructParameter& structure : buffer.structs)
                for (const GpuProgramParameters::StructMember& member : structure.members)
                    m_PropertyKinds.push_back({member.nameID, kKindNotInstanced});
        }
    }
    auto less = [](const PropertyKind& a, const PropertyKind& b) { return a.nameID != b.nameID ? a.nameID < b.nameID : a.kind < b.kind; };
    // Sorted by name and then kind: std::unique needs equal pairs side by side, and CanInstance
    // does a binary search by name.
    std::sort(m_PropertyKinds.begin(), m_PropertyKinds.end(), less);
    auto same = [](const PropertyKind& a, const PropertyKind& b) { return a.nameID == b.nameID && a.kind == b.kind; };
    m_PropertyKinds.resize_uninitialized(static_cast<size_t>(std::unique(m_PropertyKinds.begin(), m_PropertyKinds.end(), same) - m_PropertyKinds.begin()));
}

// Tells whether a block's values can go into per-instance arrays: no textures or buffers, no
// arrays, and no conflict with a kind the programs expect. Names the programs do not list are no
// obstacle.
bool InstancingLayout::CanInstance(const ShaderPropertySheet& block) const
{
    // Property indices are grouped by kind, so the stretch from the first texture to the last
    // buffer is empty only when the block has neither.
    if (block.GetKindEnd(kShaderPropBuffer) != block.GetKindBegin(kShaderPropTexture))
        return false;
    for (int32_t kind = kShaderPropFloat; kind <= kShaderPropMatrix; ++kind)
    {
        for (int32_t i = block.GetKindBegin(static_cast<ShaderPropertyKind>(kind)); i < block.GetKindEnd(static_cast<ShaderPropertyKind>(kind)); ++i)
        {
            if (block.GetArraySize(i) != 1)
                return false;
            const int32_t name = block.GetName(i).index;
            const auto found = std::lower_bound(m_PropertyKinds.begin(), m_PropertyKinds.end(), name,
                                                [](const PropertyKind& entry, int32_t id) { return entry.nameID < id; });
            // Shapes and property kinds are compared as plain numbers, so the two enumerations
            // have to keep matching values.
            if (found != m_PropertyKinds.end() && found->nameID == name && found->kind != static_cast<uint32_t>(kind))
                return false;
        }
    }
    return true;
}

// One slot is the base. A single coefficient row is charged as all seven, and either lightmap row
// as both: coefficients plus one lightmap give 1 + 7 + 2 = 10.
uint32_t InstancingLayout::GetSlotsPerInstance() const
{
    uint32_t slots = 1;
    if ((m_BuiltinMask & kLayoutSHBits) != 0)
        slots += 7;
    if ((m_BuiltinMask & (1u << kInstancedProbesOcclusion)) != 0)
        slots += 1;
    if ((m_BuiltinMask & ((1u << kInstancedLightmapST) | (1u << kInstancedDynamicLightmapST))) != 0)
        slots += 2;
    return slots;
}

uint64_t InstancingLayout::GetChunkDataSize(size_t buffer, uint32_t instances) const
{
    const int32_t last = buffer < m_LastPropertyOfBuffer.size() ? m_LastPropertyOfBuffer[buffer] : -1;
    if (last < 0 || instances == 0)
        return 0;
    const InstancedPropertyEntry& entry = m_Properties[static_cast<size_t>(last)];
    // Ends at the last property of the last instance, without trailing padding. Offset 64, stride
    // 96 and four floats give 9 * 96 + 64 + 16 = 944 bytes for 10 instances. Zero instances return
    // earlier, as instances - 1 would wrap.
    return static_cast<uint64_t>(instances - 1) * entry.stride + entry.offset + entry.componentCount * GetInstancedElementSize(entry.GetDataType());
}

uint64_t InstancingLayout::GetChunkBindingSize(size_t buffer, uint32_t instances, uint32_t mode, uint32_t& reservedInstances) const
{
    reservedInstances = instances;
    // In this mode the binding is the bare data size, neither padded nor rounded, and
    // reservedInstances stays at instances.
    if ((mode & kInstancingExactBindingSize) != 0)
        return GetChunkDataSize(buffer, instances);
    // Rounds up to a multiple of 32 but not past the maximum: 50 instances reserve 64, or 60 if
    // the maximum is 60. Callers pass at most the maximum, or the result would fall below their
    // count.
    if ((mode & kInstancingArrayElementLimit) != 0)
        reservedInstances = std::min<uint32_t>(static_cast<uint32_t>(std::max(m_MaxInstanceCount, 0)), (instances + 31u) & ~31u);
    // The program's array of the reserved elements ends with the last
    // element's padding: the binding covers it whole, or it could stop short
    // of the block the program declares when the data's own end falls on
    // a multiple of 2,048 bytes.
    const uint64_t size = std::max(GetChunkDataSize(buffer, reservedInstances), GetChunkElementsEnd(buffer, reservedInstances));
    // Rounds up to a multiple of 2,048: 960 becomes 2,048 and 2,049 becomes 4,096, while 2,048
    // stays.
    return (size + 2047u) & ~uint64_t{2047u};
}

uint64_t InstancingLayout::GetChunkElementsEnd(size_t buffer, uint32_t instances) const
{
    const int32_t last = buffer < m_LastPropertyOfBuffer.size() ? m_LastPropertyOfBuffer[buffer] : -1;
    if (last < 0 || instances == 0)
        return 0;
    const InstancedPropertyEntry& entry = m_Properties[static_cast<size_t>(last)];
    if (entry.stride == 0)
        return 0;
    // The last property's element starts at its offset rounded down to the
    // element size (the array begins the buffer, as instancing buffers
    // declare it).
    const uint64_t firstElement = entry.offset / entry.stride * static_cast<uint64_t>(entry.stride);
    return firstElement + static_cast<uint64_t>(instances) * entry.stride;
}

// Splits consecutive equal keys into runs, cutting them where a chunk fills up. A new key starts a
// run but not a chunk: keys A A A B B with a maximum of 2 give runs at 0, 2, 3 and 4 with counts
// 2, 1, 1, 1, and the run at 3 begins at place 1 of its chunk.
void PlanInstancedRuns(const uint64_t* keys, uint32_t count, uint32_t maxInstanceCount, dynamic_array<InstancedRun>& runs)
{
    runs.clear();
    if (count == 0 || maxInstanceCount == 0)
        return;
    uint32_t inChunk = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const bool chunkFull = inChunk == maxInstanceCount;
        if (chunkFull)
            inChunk = 0;
        // The test for i == 0 also guarantees a first run, so runs.back() below has an element.
        const bool keyChanged = i == 0 || keys[i] != keys[i - 1];
        // A run cut only by a full chunk is stored with keyChanged false, which tells it from one
        // that begins a new key.
        if (keyChanged || chunkFull)
            runs.push_back({i, 0, inChunk, keyChanged});
        ++runs.back().count;
        ++inChunk;
    }
}
