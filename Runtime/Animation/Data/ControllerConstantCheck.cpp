/*
 * Walks a loaded controller from its parameters through its layers and state machines down to
 * blend tree leaves, and hands back the first problem found as a fixed message, or null when there
 * is none. Each level tests that a table and its entries are set before it dereferences them, so
 * the order of the tests matters as much as the tests. Layers are held against the state machines
 * they name; states, transitions and blend trees are held against the machine that contains them,
 * with the clip count passed down to the leaves. Nothing is allocated or changed.
 */
#include "Runtime/Animation/Data/ControllerConstantCheck.h"

namespace gestalo
{
namespace
{
// An empty table passes even with a null pointer. Otherwise the table itself is tested before its
// entries are read. Callers dereference entries without further tests once this returns true.
template <class R> bool EveryEntrySet(const OffsetPtr<OffsetPtr<R>>& table, uint32_t count)
{
    if (count != 0 && table.IsNull())
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (table[i].IsNull())
            return false;
    return true;
}

// The values of each kind group a value array holds, in the order of its
// arrays (bools and triggers share one).
struct GroupCounts
{
    // Two floats, a bool and a trigger count as {0, 0, 0, 2, 0, 2}, so the bool and the trigger
    // may use indices 0 and 1 of the shared last group.
    uint32_t counts[6] = {};
};

// The returned numbers must keep step with the order of the stored counts in CheckValues. Kinds
// not listed give -1, which the callers leave out of both the counting and the index test.
int GroupOf(uint32_t kind)
{
    switch (kind)
    {
    case kPositionValue:
        return 0;
    case kRotationValue:
        return 1;
    case kScaleValue:
        return 2;
    case kFloatValue:
        return 3;
    case kIntValue:
        return 4;
    case kBoolValue:
    case kTriggerValue:
        return 5;
    default:
        return -1;
    }
}

const char* CheckValues(const ControllerConstant& constant)
{
    if (constant.m_Values.IsNull() || constant.m_DefaultValues.IsNull())
        return "parameters without their default values";
    const ValueArrayConstant& values = *constant.m_Values;
    if (values.m_Count != 0 && values.m_ValueArray.IsNull())
        return "a parameter list without its entries";
    // Counting is a pass of its own because an index can only be judged once its whole group is
    // counted: the first float in the list may hold index 1 if a second float follows.
    GroupCounts groups;
    for (uint32_t i = 0; i < values.m_Count; ++i)
    {
        const int group = GroupOf(values.m_ValueArray[i].m_Type);
        if (group >= 0)
            ++groups.counts[group];
    }
    for (uint32_t i = 0; i < values.m_Count; ++i)
    {
        const int group = GroupOf(values.m_ValueArray[i].m_Type);
        if (group >= 0 && values.m_ValueArray[i].m_Index >= groups.counts[group])
            return "a parameter whose index is outside the values of its kind";
    }
    const ValueArray& defaults = *constant.m_DefaultValues;
    const uint32_t stored[6] = {defaults.m_PositionCount, defaults.m_QuaternionCount, defaults.m_ScaleCount,
                                defaults.m_FloatCount,    defaults.m_IntCount,        defaults.m_BoolCount};
    // Equal counts, together with the index test above, put each parameter of a known kind inside
    // the default array of its kind. A surplus of defaults is refused as well as a shortage.
    for (int group = 0; group < 6; ++group)
        if (stored[group] != groups.counts[group])
            return "default values laid out otherwise than the parameters";
    return nullptr;
}

// Destinations share one number range: below kSelectorStateBase they are state indices, from there
// on selector states counted from 0. With 3 selector states, kSelectorStateBase + 2 passes and
// kSelectorStateBase + 3 does not. The marker for no destination is tested first, so it is never
// measured as an index, and the subtraction is reached only by values that cannot wrap.
bool DestinationInside(uint32_t destination, const StateMachineConstant& machine)
{
    if (destination == kNoDestination)
        return true;
    if (destination < kSelectorStateBase)
        return destination < machine.m_StateCount;
    return destination - kSelectorStateBase < machine.m_SelectorStateCount;
}

template <class Transition> bool ConditionsSet(const Transition& transition)
{
    return EveryEntrySet(transition.m_ConditionConstantArray, transition.m_ConditionCount);
}

// The count must match exactly, not merely suffice. The wanted number is 64 bits wide so that a
// product of child counts can be compared with a 32-bit count without being cut.
template <class E> bool HasEntries(const OffsetPtr<E>& data, uint32_t count, uint64_t wanted)
{
    return count == wanted && (count == 0 || !data.IsNull());
}

// What a node needs depends on its blend type, so only the data block of that type is looked at. A
// node without children blends nothing and passes whatever its type; types outside 0 to 4 pass
// without any demand on their data.
const char* CheckBlendNodeData(const BlendTreeNodeConstant& node)
{
    const uint32_t n = node.m_ChildCount;
    if (n == 0)
        return nullptr;
    const char* missing = "a blend node whose blending data lacks an entry per child";
    switch (node.m_BlendType)
    {
    case 0:
        if (node.m_Blend1dData.IsNull() || !HasEntries(node.m_Blend1dData->m_ChildThresholdArray, node.m_Blend1dData->m_ChildCount, n))
            return missing;
        return nullptr;
    case 1:
    case 2:
    case 3:
    {
        if (node.m_Blend2dData.IsNull())
            return missing;
        const Blend2dDataConstant& plane = *node.m_Blend2dData;
        if (!HasEntries(plane.m_ChildPositionArray, plane.m_ChildPositionCount, n))
            return missing;
        // Type 1 needs the child positions alone. Types 2 and 3 go on to the magnitudes, pair
        // tables and neighbour lists.
        if (node.m_BlendType == 1)
            return nullptr;
        // Widened before multiplying: 70000 children make 4900000000 pairs, which in 32 bits would
        // wrap to 605032704 and could match a stored count far too small.
        const uint64_t pairs = static_cast<uint64_t>(n) * n;
        if (!HasEntries(plane.m_ChildMagnitudeArray, plane.m_ChildMagnitudeCount, n) ||
            !HasEntries(plane.m_ChildPairVectorArray, plane.m_ChildPairVectorCount, pairs) ||
            !HasEntries(plane.m_ChildPairAvgMagInvArray, plane.m_ChildPairAvgMagInvCount, pairs) ||
            !HasEntries(plane.m_ChildNeighborListArray, plane.m_ChildNeighborListCount, n))
            return missing;
        // The list array is known to hold n records here. Each list may be empty, but its
        // neighbours are child positions within this node, not node indices of the tree, hence the
        // bound n.
        for (uint32_t i = 0; i < n; ++i)
        {
            const MotionNeighborList& list = plane.m_ChildNeighborListArray[i];
            if (list.m_Count != 0 && list.m_NeighborArray.IsNull())
                return missing;
            for (uint32_t k = 0; k < list.m_Count; ++k)
                if (list.m_NeighborArray[k] >= n)
                    return "a blend neighbour outside its node's children";
        }
        return nullptr;
    }
    case 4:
        if (node.m_BlendDirectData.IsNull() ||
            !HasEntries(node.m_BlendDirectData->m_ChildBlendEventIDArray, node.m_BlendDirectData->m_ChildBlendEventIDCount, n))
            return missing;
        return nullptr;
    default:
        return nullptr;
    }
}

const char* CheckBlendTree(const BlendTreeConstant& tree, uint32_t clipCount)
{
    if (!EveryEntrySet(tree.m_NodeArray, tree.m_NodeCount))
        return "a blend tree with a missing node";
    // For node 2 of a 5-node tree only children 3 and 4 pass. Each step down raises the index, so
    // no path can return to a node it has left. The clip test covers inner nodes too, which pass
    // by holding kNone.
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        if (node.m_ChildCount != 0 && node.m_ChildIndices.IsNull())
            return "a blend node without its child list";
        // Children after their node keep the walk from node 0 finite.
        for (uint32_t k = 0; k < node.m_ChildCount; ++k)
            if (node.m_ChildIndices[k] <= i || node.m_ChildIndices[k] >= tree.m_NodeCount)
                return "a blend child that does not come after its node inside the tree";
        if (const char* error = CheckBlendNodeData(node))
            return error;
        if (node.m_ClipID != BlendTreeNodeConstant::kNone && node.m_ClipID >= clipCount)
            return "a blend leaf whose clip is outside the controller's clips";
    }
    return nullptr;
}

// The state is tested against its own machine, which supplies the range for destinations and the
// number of synchronized layers.
const char* CheckState(const StateConstant& state, const StateMachineConstant& machine, uint32_t clipCount)
{
    if (!EveryEntrySet(state.m_TransitionConstantArray, state.m_TransitionCount))
        return "a state with a missing transition";
    for (uint32_t t = 0; t < state.m_TransitionCount; ++t)
    {
        const TransitionConstant& transition = *state.m_TransitionConstantArray[t];
        if (!ConditionsSet(transition))
            return "a transition with a missing condition";
        if (!DestinationInside(transition.m_DestinationState, machine))
            return "a transition whose destination is outside its state machine";
    }
    if (!EveryEntrySet(state.m_BlendTreeConstantArray, state.m_BlendTreeCount))
        return "a state with a missing blend tree";
    // Each synchronized layer of the machine needs its own index entry. With 3 such layers, 2
    // entries are refused and 4 are accepted; the extra entry is still range-checked below.
    if (state.m_BlendTreeConstantIndexCount < machine.m_SynchronizedLayerCount ||
        (state.m_BlendTreeConstantIndexCount != 0 && state.m_BlendTreeConstantIndexArray.IsNull()))
        return "a state with fewer blend tree indices than synchronized layers";
    for (uint32_t i = 0; i < state.m_BlendTreeConstantIndexCount; ++i)
    {
        const int32_t index = state.m_BlendTreeConstantIndexArray[i];
        // An entry of -1 stands for no blend tree. Other negative values are turned away before
        // the cast, which would make them large unsigned numbers.
        if (index != -1 && (index < 0 || static_cast<uint32_t>(index) >= state.m_BlendTreeCount))
            return "a state's blend tree index outside its blend trees";
    }
    for (uint32_t b = 0; b < state.m_BlendTreeCount; ++b)
        if (const char* error = CheckBlendTree(*state.m_BlendTreeConstantArray[b], clipCount))
            return error;
    return nullptr;
}

const char* CheckStateMachine(const StateMachineConstant& machine, uint32_t clipCount)
{
    if (!EveryEntrySet(machine.m_StateConstantArray, machine.m_StateCount) ||
        !EveryEntrySet(machine.m_AnyStateTransitionConstantArray, machine.m_AnyStateTransitionCount) ||
        !EveryEntrySet(machine.m_SelectorStateConstantArray, machine.m_SelectorStateCount))
        return "a state machine with a missing state or transition";
    // This also refuses a machine without states, since no index is below a count of 0.
    if (machine.m_DefaultState >= machine.m_StateCount)
        return "a state machine whose default state is not one of its states";
    for (uint32_t s = 0; s < machine.m_StateCount; ++s)
        if (const char* error = CheckState(*machine.m_StateConstantArray[s], machine, clipCount))
            return error;
    for (uint32_t t = 0; t < machine.m_AnyStateTransitionCount; ++t)
    {
        const TransitionConstant& transition = *machine.m_AnyStateTransitionConstantArray[t];
        if (!ConditionsSet(transition))
            return "a transition with a missing condition";
        if (!DestinationInside(transition.m_DestinationState, machine))
            return "a transition whose destination is outside its state machine";
    }
    // Selector transitions are a type of their own with a differently named destination, but the
    // same rule holds: a selector may lead on to a state or to another selector state.
    for (uint32_t s = 0; s < machine.m_SelectorStateCount; ++s)
    {
        const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[s];
        if (!EveryEntrySet(selector.m_TransitionConstantArray, selector.m_TransitionCount))
            return "a selector state with a missing transition";
        for (uint32_t t = 0; t < selector.m_TransitionCount; ++t)
        {
            const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[t];
            if (!ConditionsSet(transition))
                return "a transition with a missing condition";
            if (!DestinationInside(transition.m_Destination, machine))
                return "a selector transition whose destination is outside its state machine";
        }
    }
    return nullptr;
}
} // namespace

const char* CheckControllerConstant(const ControllerConstant& constant, uint32_t clipCount)
{
    if (const char* error = CheckValues(constant))
        return error;
    // Both tables are tested before the layer loop, because a layer is judged by dereferencing the
    // state machine it names.
    if (!EveryEntrySet(constant.m_LayerArray, constant.m_LayerCount) ||
        !EveryEntrySet(constant.m_StateMachineArray, constant.m_StateMachineCount))
        return "a missing layer or state machine";
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
            return "a layer whose state machine is outside the state machines";
        // Reading the machine is valid only after the index test above. A layer also cannot use a
        // machine with no synchronized layers, as even index 0 is then out of range.
        if (layer.m_StateMachineSynchronizedLayerIndex >= constant.m_StateMachineArray[layer.m_StateMachineIndex]->m_SynchronizedLayerCount)
            return "a layer whose synchronized layer index is outside its state machine's";
        // A layer may have no mask, or a mask with no entries; only a count without data is
        // refused.
        if (!layer.m_SkeletonMask.IsNull() && layer.m_SkeletonMask->m_Count != 0 && layer.m_SkeletonMask->m_Data.IsNull())
            return "a skeleton mask without its entries";
    }
    // Machines are walked from the table rather than through the layers, so one that no layer
    // names is checked too, and one shared by several layers is checked once.
    for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m)
        if (const char* error = CheckStateMachine(*constant.m_StateMachineArray[m], clipCount))
            return error;
    return nullptr;
}
} // namespace gestalo
