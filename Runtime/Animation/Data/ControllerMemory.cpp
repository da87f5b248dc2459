/*
 * Allocates and frees the working storage of a controller: its values and state machine memories,
 * play requests, evaluation workspaces and clip binding tables. Sizes come from the controller
 * constant or from counts given by the caller. A create function returns a whole object or null,
 * and after a failure gives back what it had already taken, often by calling the matching destroy
 * function on the half-built object. That works because pointers start out null and a count that
 * destruction walks by is set once its arrays exist. Destruction must use the allocator that was
 * used for creation.
 */
#include "Runtime/Animation/Data/ControllerMemory.h"

#include <algorithm>
#include <new>

#include "Runtime/Animation/Data/StateMachineEvaluation.h"

namespace gestalo
{
namespace
{
// Zeroed (value-initialised) elements; null for a count of 0 or a failed
// allocation.
template <class T> T* NewZeroed(RuntimeBaseAllocator& allocator, uint32_t count)
{
    if (count == 0)
        return nullptr;
    T* array = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    // For pointer types T() is null, so slots that a later failure leaves unfilled can be told
    // from filled ones during cleanup.
    if (array != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            new (&array[i]) T();
    return array;
}

// Applies the measure to the blend tree of each state for each synchronized layer and keeps the
// maximum, so one buffer can serve whichever state is active. Trees measuring 3, 7 and 5 give 7; a
// machine without trees gives 0. Null states and absent trees are skipped.
template <class Measure> uint32_t LargestOverTrees(const StateMachineConstant& machine, Measure measure)
{
    uint32_t largest = 0;
    for (uint32_t s = 0; s < machine.m_StateCount; ++s)
    {
        if (machine.m_StateConstantArray[s].IsNull())
            continue;
        for (uint32_t m = 0; m < machine.m_SynchronizedLayerCount; ++m)
            if (const BlendTreeConstant* tree = GetStateBlendTree(*machine.m_StateConstantArray[s], m))
                largest = std::max(largest, measure(*tree));
    }
    return largest;
}

// Gives null for an empty entry; the index must be below m_StateMachineCount, as it is not tested
// here.
const StateMachineConstant* MachineAt(const ControllerConstant& constant, uint32_t index)
{
    return constant.m_StateMachineArray[index].Get();
}
} // namespace

// Holds one automatic weight per synchronized layer and starts in the machine's default state. The
// constant is only read during the call, which lets a caller pass a short-lived one.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, RuntimeBaseAllocator& allocator)
{
    StateMachineMemory* memory = NewBlobRecord<StateMachineMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    const uint32_t motionSets = constant.m_SynchronizedLayerCount;
    BlobArrayResize4(memory->m_SynchronizedLayerAutoWeightArray, memory->m_SynchronizedLayerCount, allocator, motionSets);
    // The count left in the record tells whether the resize succeeded. On failure only the record
    // is released, since this was its only array.
    if (memory->m_SynchronizedLayerCount != motionSets)
    {
        allocator.Deallocate(memory);
        return nullptr;
    }
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    return memory;
}

// The weight array goes first because its pointer is stored in the record.
void DestroyStateMachineMemory(StateMachineMemory* memory, RuntimeBaseAllocator& allocator)
{
    if (memory == nullptr)
        return;
    DeallocateIfSet(allocator, memory->m_SynchronizedLayerAutoWeightArray.Get());
    allocator.Deallocate(memory);
}

// Builds the persistent memory in two stages: first the arrays, then their contents once all of
// them are known to exist. The caller owns the result and releases it with
// DestroyControllerMemory.
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, RuntimeBaseAllocator& allocator)
{
    ControllerMemory* memory = NewBlobRecord<ControllerMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    BlobArrayResize8(memory->m_StateMachineMemory, memory->m_StateMachineCount, allocator, constant.m_StateMachineCount);
    BlobArrayResize4(memory->m_LayerWeights, memory->m_LayerCount, allocator, constant.m_LayerCount);
    const ValueArrayConstant* values = constant.m_Values.Get();
    memory->m_Values.Set(CreateValueArray(values, allocator));
    // The three allocations are judged together after all were tried, so a failure of any one
    // takes the single cleanup path below.
    bool complete = memory->m_StateMachineCount == constant.m_StateMachineCount && memory->m_LayerCount == constant.m_LayerCount &&
                    !memory->m_Values.IsNull();
    if (complete)
    {
        // The new value array is laid out from the parameter list, and the defaults are copied
        // over it. Their layouts have to agree, which the controller's check establishes
        // beforehand.
        if (!constant.m_DefaultValues.IsNull())
            ValueArrayCopy(*constant.m_DefaultValues, *memory->m_Values);
        // A missing layer gets weight 0, while a present one starts at its stored default weight.
        for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
            memory->m_LayerWeights[i] = constant.m_LayerArray[i].IsNull() ? 0.0f : constant.m_LayerArray[i]->m_DefaultWeight;
        for (uint32_t i = 0; i < constant.m_StateMachineCount && complete; ++i)
        {
            // The controller's check refuses a null state machine; an empty
            // one stands in for it all the same.
            const StateMachineConstant empty;
            const StateMachineConstant& machine =
                constant.m_StateMachineArray[i].IsNull() ? empty : *constant.m_StateMachineArray[i];
            StateMachineMemory* machineMemory = CreateStateMachineMemory(machine, allocator);
            // Stored before the result is tested, so the cleanup finds every machine memory made
            // so far through the table. The loop then ends at the first failure.
            memory->m_StateMachineMemory[i].Set(machineMemory);
            complete = machineMemory != nullptr;
        }
    }
    if (!complete)
    {
        DestroyControllerMemory(memory, allocator);
        return nullptr;
    }
    return memory;
}

// Releases from the inside out: the machine memories, then the arrays, including the table that
// held their pointers, and the record last. It also receives half-built memory from
// CreateControllerMemory, so it must cope with members that were never set.
void DestroyControllerMemory(ControllerMemory* memory, RuntimeBaseAllocator& allocator)
{
    if (memory == nullptr)
        return;
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(memory->m_StateMachineMemory[i].Get(), allocator);
    // The value array is one block with its record.
    DeallocateIfSet(allocator, memory->m_Values.Get());
    DeallocateIfSet(allocator, memory->m_LayerWeights.Get());
    DeallocateIfSet(allocator, memory->m_StateMachineMemory.Get());
    allocator.Deallocate(memory);
}

// Makes one default request per layer. A controller without layers still gets a play state, with
// no request array.
ControllerPlayState* CreateControllerPlayState(const ControllerConstant& constant, RuntimeBaseAllocator& allocator)
{
    void* record = allocator.Allocate(sizeof(ControllerPlayState), alignof(ControllerPlayState));
    if (record == nullptr)
        return nullptr;
    ControllerPlayState* state = new (record) ControllerPlayState();
    if (constant.m_LayerCount != 0)
    {
        void* requests = allocator.Allocate(sizeof(StateRequest) * constant.m_LayerCount, alignof(StateRequest));
        if (requests == nullptr)
        {
            allocator.Deallocate(state);
            return nullptr;
        }
        state->m_Requests = static_cast<StateRequest*>(requests);
        for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
            new (&state->m_Requests[i]) StateRequest();
        // The layer count is set only after all requests are constructed, so a nonzero count
        // always has an array behind it.
        state->m_LayerCount = constant.m_LayerCount;
    }
    return state;
}

// Memory is returned without running destructors, so a StateRequest that came to own something
// would need its own release here.
void DestroyControllerPlayState(ControllerPlayState* state, RuntimeBaseAllocator& allocator)
{
    if (state == nullptr)
        return;
    DeallocateIfSet(allocator, state->m_Requests);
    allocator.Deallocate(state);
}
} // namespace gestalo

namespace gestalo
{
// Gives each motion set its own blend tree memory, output and workspace, held in three parallel
// arrays. Outputs are sized by the leaf count and workspaces by the node count, so both maxima
// must cover the largest tree the set will be used with.
BlendWorkspaceSet* CreateBlendWorkspaceSet(uint32_t motionSets, uint32_t maxNodeCount, uint32_t maxLeafCount, RuntimeBaseAllocator& allocator)
{
    BlendWorkspaceSet* set = NewZeroed<BlendWorkspaceSet>(allocator, 1);
    // Zero motion sets is a valid set with null arrays. It has to return here, because NewZeroed
    // gives null for a count of 0 and the test below would take that for a failure.
    if (set == nullptr || motionSets == 0)
        return set;
    set->m_Memories = NewZeroed<BlendTreeMemory*>(allocator, motionSets);
    set->m_Outputs = NewZeroed<BlendTreeOutput*>(allocator, motionSets);
    set->m_Workspaces = NewZeroed<BlendTreeWorkspace*>(allocator, motionSets);
    bool complete = set->m_Memories != nullptr && set->m_Outputs != nullptr && set->m_Workspaces != nullptr;
    if (complete)
    {
        // Set only when all three arrays exist, because destruction indexes all three up to this
        // count. Were it set earlier, a failed array would be read through null.
        set->m_Count = motionSets;
        for (uint32_t m = 0; m < motionSets && complete; ++m)
        {
            set->m_Memories[m] = CreateBlendTreeMemory(allocator);
            set->m_Outputs[m] = CreateBlendTreeOutput(maxLeafCount, allocator);
            set->m_Workspaces[m] = CreateBlendTreeWorkspace(maxNodeCount, allocator);
            // All three results are stored before the test, so a partly made trio is still
            // released. Later slots stay null and are handed to the destroy functions as such.
            complete = set->m_Memories[m] != nullptr && set->m_Outputs[m] != nullptr && set->m_Workspaces[m] != nullptr;
        }
    }
    if (!complete)
    {
        DestroyBlendWorkspaceSet(set, allocator);
        return nullptr;
    }
    return set;
}

void DestroyBlendWorkspaceSet(BlendWorkspaceSet* set, RuntimeBaseAllocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t m = 0; m < set->m_Count; ++m)
    {
        DestroyBlendTreeMemory(set->m_Memories[m], allocator);
        DestroyBlendTreeOutput(set->m_Outputs[m], allocator);
        DestroyBlendTreeWorkspace(set->m_Workspaces[m], allocator);
    }
    DeallocateIfSet(allocator, set->m_Memories);
    DeallocateIfSet(allocator, set->m_Outputs);
    DeallocateIfSet(allocator, set->m_Workspaces);
    allocator.Deallocate(set);
}

// Node capacity is measured here from the machine's own trees, while leaf capacity comes from the
// caller and is recorded in the workspace. With trees of 3, 7 and 5 nodes, each motion set gets
// room for 7.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxLeafCount, RuntimeBaseAllocator& allocator)
{
    StateMachineWorkspace* workspace = NewZeroed<StateMachineWorkspace>(allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t maxNodeCount = LargestOverTrees(constant, [](const BlendTreeConstant& tree) { return tree.m_NodeCount; });
    workspace->m_BlendWorkspaces = CreateBlendWorkspaceSet(constant.m_SynchronizedLayerCount, maxNodeCount, maxLeafCount, allocator);
    workspace->m_MaxLeafCount = maxLeafCount;
    if (workspace->m_BlendWorkspaces == nullptr)
    {
        allocator.Deallocate(workspace);
        return nullptr;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyBlendWorkspaceSet(workspace->m_BlendWorkspaces, allocator);
    allocator.Deallocate(workspace);
}

// The output is a single block with no arrays of its own, and DestroyControllerWorkspace frees it
// with a plain deallocation. Giving it owned memory would mean changing that too.
StateMachineOutput* CreateStateMachineOutput(RuntimeBaseAllocator& allocator)
{
    return NewZeroed<StateMachineOutput>(allocator, 1);
}

// Builds the scratch storage for a whole controller: a workspace and an output per state machine,
// plus timing weights and trigger flags shared by all machines. Each stage is skipped once an
// earlier one has failed, and a single exit releases the partial result.
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, RuntimeBaseAllocator& allocator)
{
    ControllerWorkspace* workspace = NewZeroed<ControllerWorkspace>(allocator, 1);
    if (workspace == nullptr)
        return nullptr;
    const uint32_t machines = constant.m_StateMachineCount;
    workspace->m_StateMachineWorkspaces = NewZeroed<StateMachineWorkspace*>(allocator, machines);
    workspace->m_StateMachineOutputs = NewZeroed<StateMachineOutput*>(allocator, machines);
    // With no machines both tables are rightly null, so null counts as failure only when there was
    // something to allocate. The machine count stays 0 unless both tables exist, which keeps
    // destruction from indexing a missing one.
    bool complete = machines == 0 || (workspace->m_StateMachineWorkspaces != nullptr && workspace->m_StateMachineOutputs != nullptr);
    if (complete)
        workspace->m_StateMachineCount = machines;

    // The timing weights are one buffer for all machines, sized for the one with the most
    // synchronized layers: machines with 1, 3 and 2 layers give 3 floats.
    uint32_t motionSets = 0;
    for (uint32_t i = 0; i < machines; ++i)
        if (const StateMachineConstant* machine = MachineAt(constant, i))
            motionSets = std::max(motionSets, machine->m_SynchronizedLayerCount);
    if (complete && motionSets != 0)
    {
        workspace->m_TimingWeights = NewZeroed<float>(allocator, motionSets);
        workspace->m_TimingWeightCount = workspace->m_TimingWeights != nullptr ? motionSets : 0;
        complete = workspace->m_TimingWeights != nullptr;
    }

    for (uint32_t i = 0; i < workspace->m_StateMachineCount && complete; ++i)
    {
        const StateMachineConstant empty;
        const StateMachineConstant& machine = MachineAt(constant, i) != nullptr ? *MachineAt(constant, i) : empty;
        // Leaves are measured per machine, so a machine with small trees does not pay for the
        // largest tree of the controller.
        const uint32_t leaves = LargestOverTrees(machine, [](const BlendTreeConstant& tree) { return CountBlendTreeLeaves(tree); });
        workspace->m_StateMachineWorkspaces[i] = CreateStateMachineWorkspace(machine, leaves, allocator);
        workspace->m_StateMachineOutputs[i] = CreateStateMachineOutput(allocator);
        complete = workspace->m_StateMachineWorkspaces[i] != nullptr && workspace->m_StateMachineOutputs[i] != nullptr;
    }

    // Bools are counted along with triggers because the two share one index range. With 3 bools
    // and 2 triggers a trigger may hold index 4, so 5 bytes are needed, not 2.
    uint32_t flags = 0;
    if (const ValueArrayConstant* values = constant.m_Values.Get())
        for (uint32_t i = 0; i < values->m_Count; ++i)
            if (values->m_ValueArray[i].m_Type == kBoolValue || values->m_ValueArray[i].m_Type == kTriggerValue)
                ++flags;
    // No bools or triggers leaves the array null without counting as a failure.
    if (complete && flags != 0)
    {
        workspace->m_ConsumedTriggers = NewZeroed<uint8_t>(allocator, flags);
        workspace->m_ConsumedTriggerCount = workspace->m_ConsumedTriggers != nullptr ? flags : 0;
        complete = workspace->m_ConsumedTriggers != nullptr;
    }
    if (!complete)
    {
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

// Walks machines by the stored count, so after a failed table allocation the loop does nothing and
// whichever table was made is released below.
void DestroyControllerWorkspace(ControllerWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DeallocateIfSet(allocator, workspace->m_StateMachineOutputs[i]);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspaces[i], allocator);
    }
    DeallocateIfSet(allocator, workspace->m_TimingWeights);
    DeallocateIfSet(allocator, workspace->m_ConsumedTriggers);
    DeallocateIfSet(allocator, workspace->m_StateMachineWorkspaces);
    DeallocateIfSet(allocator, workspace->m_StateMachineOutputs);
    allocator.Deallocate(workspace);
}

// Creates the record and one default entry per clip; the index tables inside the entries are not
// allocated here. Zero clips gives a record without an entry array.
ControllerClipBindings* AllocateControllerClipBindings(uint32_t clipCount, RuntimeBaseAllocator& allocator)
{
    void* record = allocator.Allocate(sizeof(ControllerClipBindings), 8);
    if (record == nullptr)
        return nullptr;
    ControllerClipBindings* bindings = new (record) ControllerClipBindings();
    if (clipCount == 0)
        return bindings;
    void* entries = allocator.Allocate(sizeof(ControllerClipBindingEntry) * clipCount, 8);
    if (entries == nullptr)
    {
        allocator.Deallocate(bindings);
        return nullptr;
    }
    bindings->m_Entries = static_cast<ControllerClipBindingEntry*>(entries);
    for (uint32_t i = 0; i < clipCount; ++i)
        new (&bindings->m_Entries[i]) ControllerClipBindingEntry();
    // Set once the entries are constructed, since destruction reads the table pointers of every
    // entry up to this count.
    bindings->m_ClipCount = clipCount;
    return bindings;
}

void DestroyControllerClipBindings(ControllerClipBindings* bindings, RuntimeBaseAllocator& allocator)
{
    if (bindings == nullptr)
        return;
    for (uint32_t i = 0; i < bindings->m_ClipCount; ++i)
    {
        // The entry owns its eight index tables; the lookup table belongs to
        // the clip.
        ClipValueBindings& tables = bindings->m_Entries[i].m_Bindings;
        // An owned table added to ClipValueBindings has to be listed here as well, or it is not
        // freed. Tables that were not set are skipped, and the cast drops const only to hand the
        // block back.
        const void* owned[] = {tables.positionIndex, tables.quaternionIndex, tables.eulerIndex, tables.rotationOrder,
                               tables.scaleIndex,    tables.floatIndex,      tables.intIndex,   tables.intLookupFlag};
        for (const void* table : owned)
            DeallocateIfSet(allocator, const_cast<void*>(table));
    }
    // Has to follow the loop, which reads the table pointers out of these entries.
    DeallocateIfSet(allocator, bindings->m_Entries);
    if (bindings->m_Values != nullptr)
        DestroyRecordWithOnePointer(bindings->m_Values, allocator);
    allocator.Deallocate(bindings);
}
} // namespace gestalo
