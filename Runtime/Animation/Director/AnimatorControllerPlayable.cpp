/*
 * Runs an animator controller inside a playable graph: it owns the parameter values and state
 * machine memory, and builds one layer mixer with a state mixer per layer below it. Each frame
 * PrepareFrame evaluates the state machines, which drive blend tree weights and clip times through
 * ControllerStateMixers, and then passes layer weights to the layer mixer. ProcessMotion and
 * ProcessAnimation evaluate that subgraph, exchanging curve-driven parameters with the bound float
 * values. Controller memory must exist before the graph is built, and the graph before the
 * machines start, because the slots point into that memory and the machines write to the mixers.
 */
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Data/StateMachineEvaluation.h"
#include "Runtime/Animation/Controller/RuntimeAnimatorController.h"
#include "Runtime/Animation/Binding/GenericBinding.h"
#include "Runtime/Animation/Clip/ClipBuilder.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Utilities/StringFormat.h"

using namespace gestalo;

namespace
{
// These two bits tell the behaviour service whether a state machine was entered or exited.
constexpr uint32_t kStateMachineEnteredBit = 32;
constexpr uint32_t kStateMachineExitedBit = 64;
// Used within CollectAnimationEvents to mark that a clip's state was entered or left during this
// evaluation.
constexpr uint32_t kStateEnterBit = 1;
constexpr uint32_t kStateExitBit = 2;

// Returns null both for a count of zero and for a failed allocation, so callers pair the result
// with a count they set to 0 on null. The elements are constructed in place and value-initialised,
// which leaves numbers and pointers zero.
template <class T> T* AllocateZeroed(memory::RuntimeBaseAllocator& allocator, uint32_t count)
{
    if (count == 0)
        return nullptr;
    T* array = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    for (uint32_t i = 0; array != nullptr && i < count; ++i)
        new (&array[i]) T();
    return array;
}

void LogWarning(const core::string& message, int32_t instanceID)
{
    EmitLog(message.c_str(), kLogModeScriptingWarning, __FILE__, __LINE__, instanceID);
}

// The index ~0u, which stands for no state machine, fails the range test and gives null like any
// other bad index.
const StateMachineConstant* MachineOf(const ControllerConstant& constant, uint32_t index)
{
    if (index >= constant.m_StateMachineCount || constant.m_StateMachineArray[index].IsNull())
        return nullptr;
    return constant.m_StateMachineArray[index].Get();
}

const StateMachineMemory* MachineMemoryOf(const ControllerMemory& memory, uint32_t index)
{
    if (index >= memory.m_StateMachineCount || memory.m_StateMachineMemory[index].IsNull())
        return nullptr;
    return memory.m_StateMachineMemory[index].Get();
}

// Callers may name a state by full path, path or short name, so a hash that equals any of the
// three is accepted.
bool StateMatches(const StateConstant& state, uint32_t hash)
{
    return state.m_FullPathID == hash || state.m_PathID == hash || state.m_NameID == hash;
}

AnimationPosePlayable* PoseAt(const Playable& playable, int input)
{
    if (input < 0 || input >= playable.GetInputCount())
        return nullptr;
    return dynamic_cast<AnimationPosePlayable*>(playable.GetInput(input).playable);
}

// Clears the clip inputs only; the pose input that follows them keeps its weight.
void EmptyTree(AnimationBlendTreePlayable& tree)
{
    const int clips = tree.GetClipInputCount();
    for (int k = 0; k < clips; ++k)
    {
        tree.SetInputWeight(k, 0.0f);
        if (AnimationClipPlayable* clip = tree.GetClipInput(k))
            BlendTreeSetClip(*clip, nullptr);
    }
}
} // namespace

// The state mixers of one state machine.

AnimationBlendTreePlayable* ControllerStateMixers::Tree(uint32_t motionSet, bool current) const
{
    // Input 0 of a state mixer holds the current state's tree and input 1 the next state's. After
    // an interruption input 0 can hold a pose instead, so callers have to expect null.
    AnimationStateMachineMixerPlayable* mixer = GetMixer(motionSet);
    return mixer != nullptr ? mixer->GetTreeInput(current ? 0 : 1) : nullptr;
}

void ControllerStateMixers::ConnectBlendTree(uint32_t motionSet, bool current, const BlendTreeConstant* tree, const StateConstant& state)
{
    AnimationBlendTreePlayable* playable = Tree(motionSet, current);
    if (playable == nullptr || tree == nullptr)
        return;
    // The tree's existing clip playables are given the state's clips; no playables are created
    // here, so a state change leaves the graph's size alone.
    BlendTreeAssignLeaves(*playable, tree, &state, clips);
    playable->SetStateMachineMemory(memory);
}

// Runs over all inputs, so the pose input behind the clips is silenced along with them.
void ControllerStateMixers::ClearStateWeights(uint32_t motionSet, bool current)
{
    if (AnimationBlendTreePlayable* playable = Tree(motionSet, current))
        for (int k = 0; k < playable->GetInputCount(); ++k)
            playable->SetInputWeight(k, 0.0f);
}

void ControllerStateMixers::EvaluateBlendTree(uint32_t motionSet, bool current, const BlendTreeConstant& tree, const StateConstant& state,
                                              const ValueArrayConstant& parameters, const ValueArray& values, BlendTreeMemory&,
                                              BlendTreeOutput& output, BlendTreeWorkspace& workspace, bool mirror, float cycleOffset)
{
    // Weights go straight to the tree's clip inputs, with the clip constants of the whole clip set
    // at hand for the calculation.
    if (AnimationBlendTreePlayable* playable = Tree(motionSet, current))
        BlendTreeSetLeafWeights(*playable, tree, state, parameters, values, output, workspace, clipConstants, mirror, cycleOffset);
}

// Returns false when the tree is missing, so the caller can tell that no times were set.
bool ControllerStateMixers::SetClipTimes(uint32_t motionSet, bool current, float duration, float speedModifier, bool hasTimeParameter,
                                         float clipTime, float time, float previousTime)
{
    AnimationBlendTreePlayable* playable = Tree(motionSet, current);
    return playable != nullptr && BlendTreeSetLeafTimes(*playable, duration, speedModifier, hasTimeParameter, clipTime, time, previousTime);
}

// Switches the pose input of the tree, the one connected after its clip inputs.
void ControllerStateMixers::SetFallbackInput(uint32_t motionSet, bool current, bool on)
{
    if (AnimationBlendTreePlayable* playable = Tree(motionSet, current))
        BlendTreeSetPoseInput(*playable, on);
}

// Counts inputs that hold a clip whatever their weight, so a clip faded to zero still counts.
uint32_t ControllerStateMixers::CountConnectedClips(uint32_t motionSet, bool current) const
{
    const AnimationBlendTreePlayable* playable = Tree(motionSet, current);
    if (playable == nullptr)
        return 0;
    uint32_t connected = 0;
    const int inputs = playable->GetClipInputCount();
    for (int k = 0; k < inputs; ++k)
        if (const AnimationClipPlayable* clip = playable->GetClipInput(k); clip != nullptr && clip->GetClip() != nullptr)
            ++connected;
    return connected;
}

void ControllerStateMixers::Reset(uint32_t motionSet)
{
    AnimationStateMachineMixerPlayable* mixer = GetMixer(motionSet);
    if (mixer == nullptr)
        return;
    // The transition has to be completed first: it exchanges the trees, and only then is the
    // former current tree found on the next side to be emptied.
    mixer->CompleteTransition();
    // After an interrupted transition the tree that was current comes back
    // as the next state's; it starts empty as after any other transition.
    if (AnimationBlendTreePlayable* former = Tree(motionSet, false))
        EmptyTree(*former);
    keptWithoutCurrent[motionSet] = 0;
}

// Freezes the pose of an interrupted transition and remembers whether the current state had
// nothing to play, which KeptPoseWithoutCurrentClips reports until Reset clears it.
void ControllerStateMixers::KeepInterruptedPose(uint32_t motionSet, bool ikOnFeet, bool currentEmpty)
{
    AnimationStateMachineMixerPlayable* mixer = GetMixer(motionSet);
    if (mixer == nullptr)
        return;
    mixer->Interrupt(ikOnFeet);
    keptWithoutCurrent[motionSet] = currentEmpty ? 1 : 0;
}

bool ControllerStateMixers::KeptPoseWithoutCurrentClips(uint32_t motionSet) const
{
    // The range test covers slots whose arrays could not be allocated, as their count is 0.
    return motionSet < count && keptWithoutCurrent[motionSet] != 0;
}

void ControllerStateMixers::HoldActiveInput(uint32_t motionSet)
{
    AnimationStateMachineMixerPlayable* mixer = GetMixer(motionSet);
    if (mixer == nullptr)
        return;
    // The kept pose stands at input 0 and takes the layer's pose of the
    // evaluation that ends next.
    if (AnimationPosePlayable* pose = PoseAt(*mixer, 0))
        pose->SetCaptureRequested(true);
}

void ControllerStateMixers::SetInputWeight(uint32_t motionSet, uint32_t input, float weight)
{
    // Inputs beyond the mixer's count are ignored rather than added.
    if (AnimationStateMachineMixerPlayable* mixer = GetMixer(motionSet); mixer != nullptr && int(input) < mixer->GetInputCount())
        mixer->SetInputWeight(int(input), weight);
}

// The playable.

AnimatorControllerPlayable::AnimatorControllerPlayable(DirectorManager& manager) : m_Manager(manager) {}

// Releases just the id array. The subgraph, the behaviour instances and the controller memory are
// given up in Destroy.
AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    m_BehaviourIDs.clear_dealloc();
}

// The subgraph goes before the controller memory, because the slots and blend trees hold pointers
// into the state machine memory.
void AnimatorControllerPlayable::Destroy()
{
    DestroyStateMachineGraph();
    DestroyStateMachineBehaviours();
    FreeControllerMemory();
    AnimationPlayable::Destroy();
}

void AnimatorControllerPlayable::SetAnimatorController(RuntimeAnimatorController* controller)
{
    // Assigning the same controller does nothing; RebuildController is the way to start over with
    // the controller already set.
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    // The order matters: the graph needs the constant, memory and workspace, and behaviours are
    // created only for a valid controller. The old slots still point into freed memory until
    // CreateStateMachineGraph replaces them, so nothing may evaluate in between.
    CreateControllerMemory();
    CreateStateMachineGraph();
    CreateStateMachineBehaviours();
    MarkBindingsDirty(*this);
    // The graph is checked again only when the flag really changes. A playable without a graph
    // still stores the new value.
    const bool multiThreaded = controller != nullptr && controller->GetMultiThreadedStateMachine();
    if (multiThreaded != m_MultiThreaded)
    {
        m_MultiThreaded = multiThreaded;
        if (PlayableGraph* graph = GetGraph())
            m_Manager.RequestNativeRecheck(*graph);
    }
}

// Repeats the build steps of SetAnimatorController for the same controller, without marking
// bindings dirty or looking at the threading flag.
void AnimatorControllerPlayable::RebuildController()
{
    CreateControllerMemory();
    CreateStateMachineGraph();
    CreateStateMachineBehaviours();
}

void AnimatorControllerPlayable::CreateControllerMemory()
{
    if (m_Controller == nullptr)
        return;
    // Everything built for the earlier constant is dropped first, since its sizes and indices need
    // not fit the new one.
    FreeControllerMemory();
    m_Constant = m_Controller->GetControllerConstant(true);
    if (m_Constant == nullptr)
    {
        LogWarning(Format(kControllerNotValidMessage, m_Controller->GetName()), m_Controller->GetInstanceID());
        return;
    }
    m_PlayState = CreateControllerPlayState(*m_Constant, m_Allocator);
    m_Memory = gestalo::CreateControllerMemory(*m_Constant, m_Allocator);
    m_Workspace = CreateControllerWorkspace(*m_Constant, m_Allocator);
    // A partial result is not kept: if one of the three allocations fails all are freed, and the
    // playable is left without a constant as well.
    if (m_PlayState == nullptr || m_Memory == nullptr || m_Workspace == nullptr)
        FreeControllerMemory();
}

void AnimatorControllerPlayable::FreeControllerMemory()
{
    DestroyControllerPlayState(m_PlayState, m_Allocator);
    DestroyControllerMemory(m_Memory, m_Allocator);
    DestroyControllerWorkspace(m_Workspace, m_Allocator);
    m_PlayState = nullptr;
    m_Memory = nullptr;
    m_Workspace = nullptr;
    // The constant comes from the controller and is not allocated here, so the pointer is merely
    // dropped.
    m_Constant = nullptr;
}

// Gives null for a missing constant, a negative or too large index, or an empty entry. Callers
// lean on this in place of their own range checks.
const LayerConstant* AnimatorControllerPlayable::Layer(int32_t index) const
{
    if (m_Constant == nullptr || index < 0 || uint32_t(index) >= m_Constant->m_LayerCount || m_Constant->m_LayerArray[index].IsNull())
        return nullptr;
    return m_Constant->m_LayerArray[index].Get();
}

// Builds the playables in layer order, so input i of the layer mixer is layer i. Each layer gets a
// state mixer with two blend trees and a pose, and each tree gets enough clip playables for its
// machine's largest state. The machines are started last, once the slots can route their output to
// the mixers.
void AnimatorControllerPlayable::CreateStateMachineGraph()
{
    DestroyStateMachineGraph();
    PlayableGraph* graph = GetGraph();
    if (m_Controller == nullptr || m_Constant == nullptr || m_Memory == nullptr || m_Workspace == nullptr || graph == nullptr)
        return;

    m_LayerMixer = NewGraphPlayable<AnimationLayerMixerPlayable>(*graph, m_Manager);
    m_LayerMixerHandle = m_LayerMixer->GetPlayableHandle();
    // The first build appends an input for the layer mixer; a rebuild reuses input 0, so the layer
    // mixer stays where the other methods look for it.
    ConnectAnimationPlayables(m_LayerMixer, this, 0, GetInputCount() == 0 ? -1 : 0);

    const ClipSetBindings* bindings = m_Controller->GetClipSetBindings();
    const ClipSet* clips = bindings != nullptr ? bindings->clipSet : nullptr;
    if (clips != nullptr && clips->m_ClipCount != 0)
    {
        // This table runs parallel to the clip set: entry c belongs to clip c and is null when
        // that clip is missing.
        m_ClipConstants = AllocateZeroed<const ClipMuscleConstant*>(m_Allocator, clips->m_ClipCount);
        for (uint32_t c = 0; m_ClipConstants != nullptr && c < clips->m_ClipCount; ++c)
            m_ClipConstants[c] = clips->m_Entries[c].m_Clip != nullptr ? clips->m_Entries[c].m_Clip->GetRuntimeMuscleClip() : nullptr;
    }

    m_SlotCount = m_Constant->m_StateMachineCount;
    m_Slots = AllocateZeroed<ControllerStateMixers>(m_Allocator, m_SlotCount);
    // With no slots the count must be 0 too, because the loops below and DestroyStateMachineGraph
    // trust it.
    if (m_Slots == nullptr)
        m_SlotCount = 0;
    for (uint32_t j = 0; j < m_SlotCount; ++j)
    {
        ControllerStateMixers& slot = m_Slots[j];
        const StateMachineConstant* machine = MachineOf(*m_Constant, j);
        // One state machine can drive several layers. Each of them is a motion set with its own
        // mixer, and the slot has a place for each.
        slot.count = machine != nullptr ? machine->m_SynchronizedLayerCount : 0;
        slot.mixers = AllocateZeroed<AnimationStateMachineMixerPlayable*>(m_Allocator, slot.count);
        slot.keptWithoutCurrent = AllocateZeroed<uint8_t>(m_Allocator, slot.count);
        // Lookups are disabled if either array is missing. An array that was allocated is still
        // freed later, since the release tests the pointers and not this count.
        if (slot.mixers == nullptr || slot.keptWithoutCurrent == nullptr)
            slot.count = 0;
        slot.clips = clips;
        slot.clipConstants.constants = m_ClipConstants;
        // A non-null table implies a non-null clip set, so the clip count can be read here.
        slot.clipConstants.count = m_ClipConstants != nullptr ? clips->m_ClipCount : 0;
        slot.memory = MachineMemoryOf(*m_Memory, j);
    }

    for (uint32_t i = 0; i < m_Constant->m_LayerCount; ++i)
    {
        const LayerConstant* layer = Layer(int32_t(i));
        // A missing layer gets ~0u, which fails each of the index tests below. Its playables are
        // still created, so that later layers keep their input numbers.
        const uint32_t j = layer != nullptr ? layer->m_StateMachineIndex : ~0u;
        if (j < m_Memory->m_StateMachineCount && !m_Memory->m_StateMachineMemory[j].IsNull())
            m_Memory->m_StateMachineMemory[j]->m_KeepInterruptedPose = false;
        AnimationStateMachineMixerPlayable* mixer = NewGraphPlayable<AnimationStateMachineMixerPlayable>(*graph, m_Manager);
        ConnectAnimationPlayables(mixer, m_LayerMixer, 0, -1);
        // The first layer is the base and has full weight whatever is stored for it. These weights
        // are provisional; ApplyLayerWeights sets the final ones after the machines have started.
        m_LayerMixer->SetInputWeight(int(i), i == 0 ? 1.0f : m_Memory->m_LayerWeights[i]);
        AnimationBlendTreePlayable* currentTree = NewGraphPlayable<AnimationBlendTreePlayable>(*graph, m_Manager);
        AnimationBlendTreePlayable* nextTree = NewGraphPlayable<AnimationBlendTreePlayable>(*graph, m_Manager);
        AnimationPosePlayable* pose = NewGraphPlayable<AnimationPosePlayable>(*graph, m_Manager);
        // The connection order fixes the input numbers: current tree 0, next tree 1, kept pose 2.
        // Tree, RefreshClips and CollectAnimationEvents rely on the first two.
        ConnectAnimationPlayables(currentTree, mixer, 0, -1);
        ConnectAnimationPlayables(nextTree, mixer, 0, -1);
        ConnectAnimationPlayables(pose, mixer, 0, -1);
        // Any mode but 0 lets input 0 count as the current state's tree; RefreshClips and
        // CollectAnimationEvents skip that input in mode 0.
        mixer->SetMode(2);
        mixer->SetInputWeight(0, 1.0f);
        mixer->SetInputWeight(1, 0.0f);
        mixer->SetInputWeight(2, 0.0f);
        // Sized for the machine's largest blend tree, so the same clip playables serve each of its
        // states. A layer without a workspace gets trees with no clips.
        const int leaves = j < m_SlotCount && m_Workspace->m_StateMachineWorkspaces[j] != nullptr
                               ? int(m_Workspace->m_StateMachineWorkspaces[j]->m_MaxLeafCount)
                               : 0;
        for (AnimationBlendTreePlayable* tree : {currentTree, nextTree})
        {
            CreateClipPlayablesForBlendTree(*tree, *graph, m_Manager, leaves);
            AnimationPosePlayable* trailing = NewGraphPlayable<AnimationPosePlayable>(*graph, m_Manager);
            // The extra pose lands right behind the clips: with 4 leaves the clips are inputs 0 to
            // 3 and the pose is input 4, which is why its weight is set at index leaves.
            ConnectAnimationPlayables(trailing, tree, 0, -1);
            tree->SetInputWeight(leaves, 0.0f);
            tree->SetStateMachineMemory(j < m_SlotCount ? m_Slots[j].memory : nullptr);
        }
        mixer->SetConnectionsChanged(false);
        // Passing the slot test implies a non-null layer, because a missing one has index ~0u.
        if (j < m_SlotCount && layer->m_StateMachineSynchronizedLayerIndex < m_Slots[j].count)
            m_Slots[j].mixers[layer->m_StateMachineSynchronizedLayerIndex] = mixer;
    }

    for (uint32_t j = 0; j < m_SlotCount; ++j)
    {
        const StateMachineConstant* machine = MachineOf(*m_Constant, j);
        StateMachineMemory* memory = m_Memory->m_StateMachineMemory[j].Get();
        if (machine == nullptr || memory == nullptr)
            continue;
        StateMachineInput input;
        // The machine starts with no elapsed time at normal speed. This call also hooks the slot
        // into the machine's output, so the first state can fill its blend tree.
        FillStateMachineInput(j, 0.0f, 1.0f, input);
        StartStateMachine(*machine, input, *m_Workspace->m_StateMachineOutputs[j], *memory, *m_Workspace->m_StateMachineWorkspaces[j]);
    }
    // The machines have now set their automatic layer weights, which this step multiplies in.
    ApplyLayerWeights();
}

// Works from the slot count rather than the constant, because during a rebuild the constant and
// memory have already been replaced. It leaves all members empty, so calling it again does
// nothing.
void AnimatorControllerPlayable::DestroyStateMachineGraph()
{
    if (m_LayerMixer != nullptr)
    {
        // Gone already when the graph destroyed it before this playable.
        if (Playable* mixer = m_LayerMixerHandle.Get(); mixer != nullptr && mixer->GetGraph() != nullptr)
            m_Manager.DestroySubgraph(*mixer->GetGraph(), m_LayerMixerHandle);
        // The raw pointer is cleared even when the handle no longer resolves, as it would
        // otherwise point to a playable that is gone.
        m_LayerMixer = nullptr;
        m_LayerMixerHandle = HPlayable();
    }
    for (uint32_t j = 0; j < m_SlotCount; ++j)
    {
        if (m_Slots[j].mixers != nullptr)
            m_Allocator.Deallocate(m_Slots[j].mixers);
        if (m_Slots[j].keptWithoutCurrent != nullptr)
            m_Allocator.Deallocate(m_Slots[j].keptWithoutCurrent);
        // The slots were constructed in place inside one raw block, so each is destroyed by hand
        // before the block is released.
        m_Slots[j].~ControllerStateMixers();
    }
    if (m_Slots != nullptr)
        m_Allocator.Deallocate(m_Slots);
    m_Slots = nullptr;
    m_SlotCount = 0;
    if (m_ClipConstants != nullptr)
        m_Allocator.Deallocate(m_ClipConstants);
    m_ClipConstants = nullptr;
}

// Sends two weights for each layer: the input weight, scaled by the automatic weight from the
// state machine, and the plain layer weight. CollectAnimationEvents uses the plain one.
void AnimatorControllerPlayable::ApplyLayerWeights()
{
    if (m_Constant == nullptr || m_Memory == nullptr || GetInputCount() == 0 || GetInput(0).playable == nullptr || m_LayerMixer == nullptr)
        return;
    for (uint32_t i = 0; i < m_Constant->m_LayerCount; ++i)
    {
        const LayerConstant* layer = Layer(int32_t(i));
        if (layer == nullptr || int(i) >= m_LayerMixer->GetInputCount())
            continue;
        const float w = m_Memory->m_LayerWeights[i];
        // Stays 0 if the machine memory or the motion set is missing, which mutes any layer but
        // the first.
        float a = 0.0f;
        if (const StateMachineMemory* memory = MachineMemoryOf(*m_Memory, layer->m_StateMachineIndex);
            memory != nullptr && layer->m_StateMachineSynchronizedLayerIndex < memory->m_SynchronizedLayerCount)
            a = memory->m_SynchronizedLayerAutoWeightArray[layer->m_StateMachineSynchronizedLayerIndex];
        // A layer of weight 0.5 with an automatic weight of 0.8 gets input weight 0.4 but keeps
        // layer weight 0.5. The base layer is fixed at 1 for both.
        m_LayerMixer->SetInputWeight(int(i), i == 0 ? 1.0f : w * a);
        m_LayerMixer->SetLayerWeight(int(i), i == 0 ? 1.0f : w);
        m_LayerMixer->SetLayerAdditive(int(i), layer->m_LayerBlendingMode == 1);
    }
}

// Puts the clip set's present clips back into the trees of the states now playing, without
// evaluating the machines. Weights and times are left as they are.
void AnimatorControllerPlayable::RefreshClips()
{
    if (!IsValid())
        return;
    for (uint32_t j = 0; j < m_SlotCount; ++j)
    {
        const StateMachineConstant* machine = MachineOf(*m_Constant, j);
        const StateMachineMemory* memory = MachineMemoryOf(*m_Memory, j);
        if (machine == nullptr || memory == nullptr)
            continue;
        ControllerStateMixers& slot = m_Slots[j];
        for (uint32_t m = 0; m < slot.count; ++m)
        {
            AnimationStateMachineMixerPlayable* mixer = slot.mixers[m];
            if (mixer == nullptr)
                continue;
            for (int input : {1, 0})
            {
                // In mode 0 input 0 does not stand for the current state, so its clips must not be
                // overwritten with that state's.
                if (input == 0 && mixer->GetMode() == 0)
                    continue;
                const uint32_t stateIndex = input == 1 ? memory->m_NextStateIndex : memory->m_CurrentStateIndex;
                AnimationBlendTreePlayable* tree =
                    input < mixer->GetInputCount() ? dynamic_cast<AnimationBlendTreePlayable*>(mixer->GetInput(input).playable) : nullptr;
                if (tree == nullptr || stateIndex >= machine->m_StateCount || machine->m_StateConstantArray[stateIndex].IsNull())
                    continue;
                const BlendTreeConstant* constant = GetStateBlendTree(*machine->m_StateConstantArray[stateIndex], m);
                if (constant == nullptr)
                    continue;
                // Leaves are numbered in node order, counting only childless nodes that name a
                // clip. For a root with children holding clip 7, no clip and clip 3, clip playable
                // 0 gets clip 7 and playable 1 gets clip 3.
                int leaf = 0;
                for (uint32_t n = 0; n < constant->m_NodeCount; ++n)
                {
                    const BlendTreeNodeConstant& node = *constant->m_NodeArray[n];
                    if (node.m_ChildCount != 0 || node.m_ClipID == BlendTreeNodeConstant::kNone)
                        continue;
                    // The leaf number advances even when the tree has no such input, which keeps
                    // later leaves in step. A clip id outside the set empties the playable.
                    if (AnimationClipPlayable* clip = tree->GetClipInput(leaf++))
                        BlendTreeSetClip(*clip, slot.clips != nullptr && node.m_ClipID < slot.clips->m_ClipCount
                                                    ? slot.clips->m_Entries[node.m_ClipID].m_Clip
                                                    : nullptr);
                }
            }
        }
    }
}

// Takes the second step of the first-evaluation counter: PrepareFrame moves it from 0 to 1 on the
// first frame with elapsed time, and this moves it from 1 to 2. Any other value stays.
void AnimatorControllerPlayable::AdvanceFirstEvaluation()
{
    if (IsValid() && m_Memory->m_FirstEval == 1)
        m_Memory->m_FirstEval = 2;
}

// Behaviours.

bool AnimatorControllerPlayable::CreateStateMachineBehaviours()
{
    // Existing ids are kept, so DestroyStateMachineBehaviours has to run before a new set can be
    // made. This early return gives true, also for an invalid playable.
    if (!IsValid() || !m_BehaviourIDs.empty())
        return true;
    const StateMachineBehaviourServices& services = GetStateMachineBehaviourServices();
    m_BehaviourIDs.reserve(m_Controller->GetStateMachineBehaviours().size());
    core::string className;
    // The list is read from the controller again on each pass, because it may be emptied while the
    // services run; the check after the loop deals with that case.
    for (size_t i = 0; i < m_Controller->GetStateMachineBehaviours().size(); ++i)
    {
        const int32_t id = m_Controller->GetStateMachineBehaviours()[i].GetInstanceID();
        core::string name;
        bool shared = false;
        if (services.describeBehaviour == nullptr || !services.describeBehaviour(id, name, shared))
        {
            // A behaviour the service cannot describe keeps its own id, so ids stay in the same
            // positions as the controller's list.
            m_BehaviourIDs.push_back(id);
            continue;
        }
        className = name;
        // A shared behaviour is used directly, while others are cloned so that each playable has
        // its own instance. Without a clone service the entry becomes 0 and still holds its place.
        if (shared)
        {
            m_BehaviourIDs.push_back(id);
            continue;
        }
        m_BehaviourIDs.push_back(services.cloneBehaviour != nullptr ? services.cloneBehaviour(id) : 0);
    }
    // An empty list alongside collected ids means the controller was reset during creation. The
    // ids no longer match anything, so they and the controller memory are dropped, and the error
    // names the last behaviour described.
    if (m_Controller->GetStateMachineBehaviours().empty() && !m_BehaviourIDs.empty())
    {
        m_BehaviourIDs.clear();
        FreeControllerMemory();
        ErrorStringObject(Format(kAnimatorResetDuringAwakeMessage, className.c_str()).c_str(), m_Controller->GetInstanceID());
    }
    return !m_BehaviourIDs.empty();
}

void AnimatorControllerPlayable::DestroyStateMachineBehaviours()
{
    const StateMachineBehaviourServices& services = GetStateMachineBehaviourServices();
    if (services.destroyBehaviourInstance != nullptr)
        for (int32_t id : m_BehaviourIDs)
            services.destroyBehaviourInstance(id);
    // The list has to end up empty, since CreateStateMachineBehaviours does nothing while it holds
    // ids.
    m_BehaviourIDs.clear_dealloc();
}

// A controller with multithreaded state machines sends no messages, even if it has behaviours.
bool AnimatorControllerPlayable::SendsStateMachineMessages() const
{
    return IsValid() && HasStateMachineBehaviours() && !m_MultiThreaded;
}

// Does nothing when no message service is registered. The machine is identified by its full path
// hash.
void AnimatorControllerPlayable::StateMachineEntered(int32_t layerIndex, uint32_t fullPathID)
{
    if (const StateMachineBehaviourServices& services = GetStateMachineBehaviourServices(); services.sendStateMachineMessage != nullptr)
        services.sendStateMachineMessage(*this, fullPathID, layerIndex, kStateMachineEnteredBit);
}

void AnimatorControllerPlayable::StateMachineExited(int32_t layerIndex, uint32_t fullPathID)
{
    if (const StateMachineBehaviourServices& services = GetStateMachineBehaviourServices(); services.sendStateMachineMessage != nullptr)
        services.sendStateMachineMessage(*this, fullPathID, layerIndex, kStateMachineExitedBit);
}

// Evaluation memory.

void AnimatorControllerPlayable::AllocateEvaluationMemory(const AnimationEvalConstant& constant)
{
    // Runs once per allocation; ReleaseEvaluationMemory has to come before a new layout can take
    // effect.
    if (m_MemoryAllocated || m_Controller == nullptr || !IsValid())
        return;
    const ValueArrayConstant* parameters = m_Constant->m_Values.Get();
    m_ParameterCount = parameters != nullptr ? parameters->m_Count : 0;
    // Maps each parameter to the float binding whose curve drives it, with -1 for none. If the
    // table cannot be allocated, the curve handling elsewhere is skipped.
    m_ParameterCurves = AllocateZeroed<int32_t>(m_Allocator, m_ParameterCount);
    for (uint32_t p = 0; m_ParameterCurves != nullptr && p < m_ParameterCount; ++p)
        m_ParameterCurves[p] = -1;
    if (m_ParameterCurves != nullptr && constant.bindings != nullptr)
    {
        const ClipSetList<GenericBinding>& bindings = constant.bindings->floatBindings;
        for (uint64_t i = 0; i < bindings.count; ++i)
        {
            const GenericBinding& binding = bindings.data[i];
            // A curve drives a parameter when it animates the Animator itself at the root path and
            // its attribute equals the parameter's id. If parameter 2 has the id found at float
            // binding 5, entry 2 becomes 5. Of several matching bindings the last one counts.
            if (binding.typeID != kAnimatorPersistentTypeID || binding.path != 0)
                continue;
            const int32_t p = FindValueIndex(parameters, binding.attribute);
            if (p >= 0)
                m_ParameterCurves[p] = int32_t(i);
        }
    }
    // Masks are set here because the layer mixer outlives single evaluations while its layers'
    // masks come from the controller constant.
    for (uint32_t i = 0; m_LayerMixer != nullptr && i < m_Constant->m_LayerCount; ++i)
        if (const LayerConstant* layer = Layer(int32_t(i)); layer != nullptr && int(i) < m_LayerMixer->GetLayerCount())
            m_LayerMixer->SetLayerMask(int(i), layer->m_BodyMask, layer->m_SkeletonMask.Get());
    m_BoundLayout = constant.valueLayout;
    if (m_BoundLayout != nullptr)
    {
        // The defaults are copied first and the parameters second, so a curve-driven slot holds
        // the parameter's present value and not the bound default.
        m_BoundValues = CreateValueArray(m_BoundLayout, m_Allocator);
        if (m_BoundValues != nullptr && constant.defaultValues != nullptr)
            ValueArrayCopy(*constant.defaultValues, *m_BoundValues);
        CopyCurveParametersToBound();
    }
    AnimationPlayable::AllocateEvaluationMemory(constant);
}

void AnimatorControllerPlayable::ReleaseEvaluationMemory()
{
    // Tests the flag, not the pointers, so the arrays are freed just for an allocation that was
    // completed.
    if (m_MemoryAllocated)
    {
        if (m_ParameterCurves != nullptr)
            m_Allocator.Deallocate(m_ParameterCurves);
        if (m_BoundValues != nullptr)
            m_Allocator.Deallocate(m_BoundValues);
        m_ParameterCurves = nullptr;
        m_BoundValues = nullptr;
        m_BoundLayout = nullptr;
        m_ParameterCount = 0;
    }
    m_MemoryAllocated = false;
}

namespace
{
// The bound float slot of binding i: the layout lists its floats first, in
// binding order.
bool BoundFloat(const ValueArrayConstant* layout, const ValueArray* values, int32_t binding, uint32_t& index)
{
    // Fails for a parameter without a curve, whose binding is -1, and for a binding beyond the
    // layout. Callers then skip the parameter.
    if (layout == nullptr || values == nullptr || binding < 0 || uint32_t(binding) >= layout->m_Count)
        return false;
    const ValueConstant& slot = layout->m_ValueArray[binding];
    if (slot.m_Type != kFloatValue || slot.m_Index >= values->m_FloatCount)
        return false;
    index = slot.m_Index;
    return true;
}
} // namespace

// Writes the current values of curve-driven float parameters into the bound values, which stand in
// for the defaults during evaluation. Parameters of other types are passed over.
void AnimatorControllerPlayable::CopyCurveParametersToBound()
{
    if (m_ParameterCurves == nullptr || m_BoundValues == nullptr || !IsValid())
        return;
    const ValueArrayConstant& parameters = *m_Constant->m_Values;
    const ValueArray& values = *m_Memory->m_Values;
    for (uint32_t p = 0; p < m_ParameterCount; ++p)
    {
        uint32_t slot = 0;
        const ValueConstant& parameter = parameters.m_ValueArray[p];
        if (parameter.m_Type == kFloatValue && parameter.m_Index < values.m_FloatCount &&
            BoundFloat(m_BoundLayout, m_BoundValues, m_ParameterCurves[p], slot))
            m_BoundValues->m_FloatValues[slot] = values.m_FloatValues[parameter.m_Index];
    }
}

void AnimatorControllerPlayable::CopyDefaultsAtCurveBindings(const AnimationEvalConstant& constant, AnimationEvalOutput& output) const
{
    // Reads the constant without a check, so the caller must have found the playable valid, as
    // ProcessMotion does.
    const ValueArray* defaults = m_Constant->m_DefaultValues.Get();
    if (output.state == nullptr || output.state->values == nullptr || defaults == nullptr)
        return;
    const ValueArrayConstant& parameters = *m_Constant->m_Values;
    for (uint32_t p = 0; p < m_ParameterCount; ++p)
    {
        uint32_t slot = 0;
        const ValueConstant& parameter = parameters.m_ValueArray[p];
        // The output starts from the controller's default for each driven parameter, so a
        // parameter no active clip animates falls back to that default rather than to a leftover
        // value.
        if (parameter.m_Type == kFloatValue && parameter.m_Index < defaults->m_FloatCount &&
            BoundFloat(constant.valueLayout, output.state->values, m_ParameterCurves[p], slot))
            output.state->values->m_FloatValues[slot] = defaults->m_FloatValues[parameter.m_Index];
    }
}

// The reverse of CopyDefaultsAtCurveBindings: after evaluation the curve results become the
// parameter values, which GetFloat and the next state machine update then read.
void AnimatorControllerPlayable::CopyCurveParametersBack(const AnimationEvalConstant& constant, const AnimationEvalOutput& output)
{
    if (output.state == nullptr || output.state->values == nullptr)
        return;
    const ValueArrayConstant& parameters = *m_Constant->m_Values;
    ValueArray& values = *m_Memory->m_Values;
    for (uint32_t p = 0; p < m_ParameterCount; ++p)
    {
        uint32_t slot = 0;
        const ValueConstant& parameter = parameters.m_ValueArray[p];
        if (parameter.m_Type == kFloatValue && parameter.m_Index < values.m_FloatCount &&
            BoundFloat(constant.valueLayout, output.state->values, m_ParameterCurves[p], slot))
            values.m_FloatValues[parameter.m_Index] = output.state->values->m_FloatValues[slot];
    }
}

// Parameters.

AnimatorControllerPlayable::ParameterSlot AnimatorControllerPlayable::FindParameter(uint32_t id, bool setter) const
{
    // Finds a parameter by a linear search over ids. An unknown id returns with the slot's initial
    // status, which the accessors pass on unchanged.
    ParameterSlot slot;
    if (!IsValid())
    {
        slot.status = kParameterInvalidPlayable;
        return slot;
    }
    const ValueArrayConstant* parameters = m_Constant->m_Values.Get();
    for (uint32_t p = 0; parameters != nullptr && p < parameters->m_Count; ++p)
        if (parameters->m_ValueArray[p].m_ID == id)
        {
            slot.parameter = int32_t(p);
            break;
        }
    if (slot.parameter < 0)
        return slot;
    // Writes to a curve-driven parameter are refused, since CopyCurveParametersBack would
    // overwrite them at the next evaluation. Reads of the same parameter succeed.
    slot.status = setter && m_ParameterCurves != nullptr && uint32_t(slot.parameter) < m_ParameterCount && m_ParameterCurves[slot.parameter] >= 0
                      ? kParameterDrivenByCurve
                      : kParameterDone;
    return slot;
}

namespace
{
// Triggers are stored in the bool array, so the bool accessors serve both kinds.
bool IsBoolKind(uint32_t type)
{
    return type == kBoolValue || type == kTriggerValue;
}
} // namespace

uint32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    // Set before the lookup, so the caller gets 0 on each failure and never an uninitialised
    // value.
    value = 0.0f;
    const ParameterSlot slot = FindParameter(id, false);
    if (slot.status != kParameterDone)
        return slot.status;
    const ValueConstant& parameter = m_Constant->m_Values->m_ValueArray[slot.parameter];
    // A stored index outside the float array is reported as a type mismatch as well, which guards
    // the read below.
    if (parameter.m_Type != kFloatValue || parameter.m_Index >= m_Memory->m_Values->m_FloatCount)
        return kParameterTypeMismatch;
    value = m_Memory->m_Values->m_FloatValues[parameter.m_Index];
    return kParameterDone;
}

// The new value is seen by the next state machine update; nothing is evaluated here.
uint32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    const ParameterSlot slot = FindParameter(id, true);
    if (slot.status != kParameterDone)
        return slot.status;
    const ValueConstant& parameter = m_Constant->m_Values->m_ValueArray[slot.parameter];
    if (parameter.m_Type != kFloatValue || parameter.m_Index >= m_Memory->m_Values->m_FloatCount)
        return kParameterTypeMismatch;
    m_Memory->m_Values->m_FloatValues[parameter.m_Index] = value;
    return kParameterDone;
}

// Does not convert: asking for a float or bool parameter as an integer gives a type mismatch and
// the value 0.
uint32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    value = 0;
    const ParameterSlot slot = FindParameter(id, false);
    if (slot.status != kParameterDone)
        return slot.status;
    const ValueConstant& parameter = m_Constant->m_Values->m_ValueArray[slot.parameter];
    if (parameter.m_Type != kIntValue || parameter.m_Index >= m_Memory->m_Values->m_IntCount)
        return kParameterTypeMismatch;
    value = m_Memory->m_Values->m_IntValues[parameter.m_Index];
    return kParameterDone;
}

// Like SetFloat, but for integer parameters; a parameter with a curve is refused before its type
// is looked at.
uint32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    const ParameterSlot slot = FindParameter(id, true);
    if (slot.status != kParameterDone)
        return slot.status;
    const ValueConstant& parameter = m_Constant->m_Values->m_ValueArray[slot.parameter];
    if (parameter.m_Type != kIntValue || parameter.m_Index >= m_Memory->m_Values->m_IntCount)
        return kParameterTypeMismatch;
    m_Memory->m_Values->m_IntValues[parameter.m_Index] = value;
    return kParameterDone;
}

// Reads triggers too, which show true from being set until a transition consumes them or they are
// reset.
uint32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& value) const
{
    value = false;
    const ParameterSlot slot = FindParameter(id, false);
    if (slot.status != kParameterDone)
        return slot.status;
    const ValueConstant& parameter = m_Constant->m_Values->m_ValueArray[slot.parameter];
    if (!IsBoolKind(parameter.m_Type) || parameter.m_Index >= m_Memory->m_Values->m_BoolCount)
        return kParameterTypeMismatch;
    value = m_Memory->m_Values->m_BoolValues[parameter.m_Index];
    return kParameterDone;
}

// Accepts triggers as well as bools; SetTrigger and ResetTrigger rest on that.
uint32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    const ParameterSlot slot = FindParameter(id, true);
    if (slot.status != kParameterDone)
        return slot.status;
    const ValueConstant& parameter = m_Constant->m_Values->m_ValueArray[slot.parameter];
    if (!IsBoolKind(parameter.m_Type) || parameter.m_Index >= m_Memory->m_Values->m_BoolCount)
        return kParameterTypeMismatch;
    m_Memory->m_Values->m_BoolValues[parameter.m_Index] = value;
    return kParameterDone;
}

// Goes through SetBool without a check for the trigger type, so a plain bool can be cleared this
// way too.
uint32_t AnimatorControllerPlayable::ResetTrigger(uint32_t id)
{
    return SetBool(id, false);
}

// The trigger stays set until a state machine consumes it, when UpdateStateMachines clears it, or
// until it is reset.
uint32_t AnimatorControllerPlayable::SetTrigger(uint32_t id)
{
    return SetBool(id, true);
}

// Layers and states.

bool AnimatorControllerPlayable::ValidateLayerIndex(int32_t layer) const
{
    // An invalid playable fails silently, while a bad index on a valid one logs a warning.
    if (!IsValid())
        return false;
    if (layer >= 0 && uint32_t(layer) < m_Constant->m_LayerCount)
        return true;
    LogWarning(Format("Invalid Layer Index '%d'", layer), m_Controller != nullptr ? m_Controller->GetInstanceID() : 0);
    return false;
}

uint32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsValid() ? m_Constant->m_LayerCount : 0;
}

// A bad layer index gives false with no warning, unlike GetAnimatorStateInfo. All layers on one
// state machine give the same answer.
bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    const LayerConstant* constant = Layer(layer);
    const StateMachineMemory* memory = constant != nullptr && m_Memory != nullptr ? MachineMemoryOf(*m_Memory, constant->m_StateMachineIndex) : nullptr;
    return memory != nullptr && memory->m_InTransition;
}

// Fills the record from two sources: hashes, speed and looping from the state's constant, and
// time, length and multiplier from the machine's memory. The record is written only after all
// checks pass, so a false result leaves it as it was.
bool AnimatorControllerPlayable::GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfoRecord& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const LayerConstant* constant = Layer(layer);
    if (constant == nullptr)
        return false;
    const StateMachineConstant* machine = MachineOf(*m_Constant, constant->m_StateMachineIndex);
    const StateMachineMemory* memory = MachineMemoryOf(*m_Memory, constant->m_StateMachineIndex);
    if (machine == nullptr || memory == nullptr)
        return false;
    uint32_t index = 0;
    float time = 0.0f, length = 0.0f, multiplier = 0.0f;
    switch (which)
    {
    case kCurrentStateSlot:
        index = memory->m_CurrentStateIndex;
        time = memory->m_CurrentStatePreviousTime;
        length = memory->m_CurrentStateDuration;
        multiplier = memory->m_CurrentStateSpeedModifier;
        break;
    case kNextStateSlot:
        // Outside a transition there is no next state to report. The other slots are returned
        // whenever their state index is valid.
        if (!memory->m_InTransition)
            return false;
        index = memory->m_NextStateIndex;
        time = memory->m_NextStatePreviousTime;
        length = memory->m_NextStateDuration;
        multiplier = memory->m_NextStateSpeedModifier;
        break;
    case kExitStateSlot:
        index = memory->m_ExitStateIndex;
        time = memory->m_ExitStatePreviousTime;
        length = memory->m_ExitStateDuration;
        multiplier = memory->m_ExitStateSpeedModifier;
        break;
    case kInterruptedStateSlot:
        index = memory->m_InterruptedStateIndex;
        time = memory->m_InterruptedStatePreviousTime;
        length = memory->m_InterruptedStateDuration;
        multiplier = memory->m_InterruptedStateSpeedModifier;
        break;
    default: return false;
    }
    if (index >= machine->m_StateCount || machine->m_StateConstantArray[index].IsNull())
        return false;
    const StateConstant& state = *machine->m_StateConstantArray[index];
    info.nameHash = state.m_NameID;
    info.pathHash = state.m_PathID;
    info.fullPathHash = state.m_FullPathID;
    info.normalizedTime = time;
    info.length = length;
    info.speed = state.m_Speed;
    info.speedMultiplier = multiplier;
    info.tagHash = state.m_TagID;
    info.loop = state.m_Loop ? 1 : 0;
    return true;
}

// Checks a state request and may rewrite the layer: -1 asks for the first layer that has the
// state. Apart from that search, the state itself is not looked up, so an unknown hash on an
// explicit layer passes here.
bool AnimatorControllerPlayable::ValidateGotoState(int32_t& layer, uint32_t stateHash) const
{
    if (!IsValid())
        return false;
    const int32_t instance = m_Controller != nullptr ? m_Controller->GetInstanceID() : 0;
    if (layer == -1)
    {
        // A hash of 0 names no state, so there is nothing to search for and the base layer is
        // used.
        if (stateHash == 0)
            layer = 0;
        for (uint32_t i = 0; layer == -1 && i < m_Constant->m_LayerCount; ++i)
        {
            const LayerConstant* candidate = Layer(int32_t(i));
            // Synchronised layers follow another layer's machine and cannot be targets, so the
            // search passes over them.
            if (candidate == nullptr || candidate->m_StateMachineSynchronizedLayerIndex != 0)
                continue;
            const StateMachineConstant* machine = MachineOf(*m_Constant, candidate->m_StateMachineIndex);
            for (uint32_t s = 0; machine != nullptr && s < machine->m_StateCount && layer == -1; ++s)
                if (!machine->m_StateConstantArray[s].IsNull() && StateMatches(*machine->m_StateConstantArray[s], stateHash))
                    layer = int32_t(i);
        }
        // The layer remains -1, so the index check below fails and logs its own warning as well.
        if (layer == -1)
            LogWarning("Animator.GotoState: State could not be found", instance);
    }
    if (!ValidateLayerIndex(layer))
        return false;
    const LayerConstant* constant = Layer(layer);
    // A layer with no state machine is refused without a warning, unlike one whose index is out of
    // range.
    if (constant == nullptr || constant->m_StateMachineIndex == ~0u)
        return false;
    if (constant->m_StateMachineIndex >= m_Constant->m_StateMachineCount)
    {
        LogWarning("Animator.GotoState: Cannot find statemachine", instance);
        return false;
    }
    // Its states follow motion set 0, so a request has to be made on the layer that owns that set.
    if (constant->m_StateMachineSynchronizedLayerIndex != 0)
    {
        LogWarning("Calling Animator.GotoState on Synchronize layer", instance);
        return false;
    }
    return true;
}

// Stores a request without changing state itself; the state machine picks it up at its next
// evaluation. A true result therefore means the request was accepted or not needed, not that the
// state is playing.
bool AnimatorControllerPlayable::GotoState(int32_t layer, uint32_t stateHash, bool fixedTime, float time, float transitionDuration,
                                           float transitionTime)
{
    if (!ValidateGotoState(layer, stateHash))
        return false;
    const LayerConstant& constant = *Layer(layer);
    StateMachineMemory* memory = m_Memory->m_StateMachineMemory[constant.m_StateMachineIndex].Get();
    const StateMachineConstant* machine = MachineOf(*m_Constant, constant.m_StateMachineIndex);
    if (memory == nullptr || machine == nullptr || m_PlayState == nullptr || uint32_t(layer) >= m_PlayState->m_LayerCount)
        return false;
    // Negative infinity means no particular start time. If the layer already rests in the
    // requested state it is left to play on; during a transition, or from another state, the state
    // starts at 0.
    if (std::isinf(time) && time < 0.0f)
    {
        if (!memory->m_InTransition && memory->m_CurrentStateIndex < machine->m_StateCount &&
            !machine->m_StateConstantArray[memory->m_CurrentStateIndex].IsNull() &&
            StateMatches(*machine->m_StateConstantArray[memory->m_CurrentStateIndex], stateHash))
            return true;
        time = 0.0f;
    }
    memory->m_PendingRequest = true;
    // There is one request per layer, so a second call before the next evaluation replaces the
    // first.
    StateRequest& request = m_PlayState->m_Requests[layer];
    request.m_StateID = stateHash;
    // Just one of the two offsets is used: a fixed time of 0.25 gives a seconds offset of 0.25 and
    // a time offset of 0, while a normalised 0.25 gives the reverse.
    request.m_TimeOffset = fixedTime ? 0.0f : time;
    request.m_SecondsOffset = fixedTime ? time : 0.0f;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
    request.m_FixedDuration = fixedTime;
    return true;
}

bool AnimatorControllerPlayable::CrossFade(int32_t layer, uint32_t stateHash, float normalizedTime, float transitionDuration,
                                           float transitionTime)
{
    // Always a normalised request, so both the start time and the transition duration are taken as
    // not fixed.
    return GotoState(layer, stateHash, false, normalizedTime, transitionDuration, transitionTime);
}

// The frame.

void AnimatorControllerPlayable::FillStateMachineInput(uint32_t machine, float deltaTime, float speed, StateMachineInput& input)
{
    input.deltaTime = deltaTime;
    input.speed = speed;
    input.values = m_Memory->m_Values.Get();
    // The timing weights live in one array shared by all machines. It holds the right values only
    // for the machine filled last, so this method has to be called directly before that machine is
    // started or evaluated.
    input.timingWeights = m_Workspace->m_TimingWeights;
    input.firstEvaluation = m_Memory->m_FirstEval;
    input.sender = this;
    input.request = nullptr;
    input.layerIndex = 0;
    // Cleared first, because a previous machine may have had more motion sets and its weights must
    // not carry over.
    for (uint32_t m = 0; m < m_Workspace->m_TimingWeightCount; ++m)
        m_Workspace->m_TimingWeights[m] = 0.0f;
    for (uint32_t i = 0; i < m_Constant->m_LayerCount; ++i)
    {
        const LayerConstant* layer = Layer(int32_t(i));
        if (layer == nullptr || layer->m_StateMachineIndex != machine)
            continue;
        const uint32_t motionSet = layer->m_StateMachineSynchronizedLayerIndex;
        float timing = 0.0f;
        // Motion set 0 is the layer that owns the machine: it supplies the state request and the
        // layer index for messages, and always counts fully for timing.
        if (motionSet == 0)
        {
            input.request = m_PlayState != nullptr && i < m_PlayState->m_LayerCount ? &m_PlayState->m_Requests[i] : nullptr;
            input.layerIndex = int32_t(i);
            timing = 1.0f;
        }
        else if (layer->m_SyncedLayerAffectsTiming)
            timing = m_Memory->m_LayerWeights[i];
        if (motionSet < m_Workspace->m_TimingWeightCount)
            m_Workspace->m_TimingWeights[motionSet] = timing;
    }
    if (machine < m_Workspace->m_StateMachineCount)
    {
        StateMachineWorkspace& workspace = *m_Workspace->m_StateMachineWorkspaces[machine];
        // Set anew on each call, because a rebuild replaces the constant, the workspace and the
        // slots these pointers lead to.
        workspace.m_Values = m_Constant->m_Values.Get();
        workspace.m_ConsumedTriggers = m_Workspace->m_ConsumedTriggers;
        workspace.m_ConsumedTriggerCount = m_Workspace->m_ConsumedTriggerCount;
        m_Workspace->m_StateMachineOutputs[machine]->m_Mixers = machine < m_SlotCount ? &m_Slots[machine] : nullptr;
    }
}

void AnimatorControllerPlayable::UpdateStateMachines(float deltaTime)
{
    m_StateChanged = false;
    if (!IsValid())
        return;
    // The marks are cleared once for the whole update and collected over all machines, not per
    // machine.
    for (uint32_t t = 0; t < m_Workspace->m_ConsumedTriggerCount; ++t)
        m_Workspace->m_ConsumedTriggers[t] = 0;
    for (uint32_t j = 0; j < m_Constant->m_StateMachineCount; ++j)
    {
        const StateMachineConstant* machine = MachineOf(*m_Constant, j);
        StateMachineMemory* memory = m_Memory->m_StateMachineMemory[j].Get();
        if (machine == nullptr || memory == nullptr)
            continue;
        StateMachineInput input;
        FillStateMachineInput(j, deltaTime, m_PlayState->m_Speed, input);
        StateMachineOutput& output = *m_Workspace->m_StateMachineOutputs[j];
        EvaluateStateMachine(*machine, input, output, *memory, *m_Workspace->m_StateMachineWorkspaces[j]);
        // Evaluation can call out to behaviours, which may reset the controller. The memory behind
        // the references taken above is then gone, so the update stops without touching it.
        if (!IsValid())
            return;
        // One machine that keeps an interrupted pose or has no motion is enough to mark the whole
        // controller as changed.
        m_StateChanged = m_StateChanged || memory->m_KeepInterruptedPose || output.m_NoMotion;
        memory->m_RebuildMotions = false;
    }
    // Consumed triggers are cleared after all machines have run, so a trigger used by one layer is
    // still seen by the others in the same update.
    ValueArray& values = *m_Memory->m_Values;
    for (uint32_t t = 0; t < m_Workspace->m_ConsumedTriggerCount && t < values.m_BoolCount; ++t)
        if (m_Workspace->m_ConsumedTriggers[t] != 0)
            values.m_BoolValues[t] = false;
    ApplyLayerWeights();
}

void AnimatorControllerPlayable::PrepareFrame(PlayableTraversalContext& context)
{
    if (!IsValid() || GetInputCount() == 0 || GetInput(0).playable == nullptr)
        return;
    // Without frame information the step is 0: the machines are still evaluated, but the
    // first-evaluation counter does not start.
    const float dt = context.frameInfo != nullptr ? float(context.frameInfo->deltaTime) : 0.0f;
    if (dt != 0.0f && m_Memory->m_FirstEval == 0)
        m_Memory->m_FirstEval = 1;
    UpdateStateMachines(dt);
    // The search for the root starts from the playable the traversal came through, if there is
    // one, so the flags reach the tree being prepared.
    Playable* through = context.playable != nullptr ? context.playable : this;
    if (Playable* root = FindOutputRoot(*through, 0); root != nullptr && root->GetKind() == 0)
    {
        AnimationPlayable& top = static_cast<AnimationPlayable&>(*root);
        // Rebinding and state changes are handled at the root, so the needs of this controller are
        // passed up. The flags are only ever raised here, since another playable under the same
        // root may have set them.
        if (m_BindingsDirty || m_RootNeedsRebind || !m_MemoryAllocated)
            top.SetRootNeedsRebind(true);
        if (m_StateChanged)
            top.SetStateChanged(true);
    }
}

void AnimatorControllerPlayable::ProcessMotion(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                               AnimationEvalOutput& output)
{
    // A changed copy goes to the layers below, so the caller's input keeps its own settings, apart
    // from the mask, which is written through.
    AnimationEvalInput below = input;
    if (m_ParameterCurves != nullptr && IsValid())
    {
        if (input.valueMask != nullptr)
        {
            ValueArrayMask& mask = const_cast<ValueArrayMask&>(*input.valueMask);
            // Parameter curves are switched on in the mask for this pass, so their values are
            // evaluated before the parameters are read back. ProcessAnimation switches the same
            // entries off again.
            for (uint32_t p = 0; p < m_ParameterCount; ++p)
                if (m_ParameterCurves[p] >= 0 && uint32_t(m_ParameterCurves[p]) < mask.m_FloatCount)
                    mask.m_FloatValues[m_ParameterCurves[p]] = true;
        }
        below.floatValues = true;
        // Has to come before the base call, which evaluates the layers over these defaults.
        CopyDefaultsAtCurveBindings(constant, output);
    }
    if (m_BoundValues != nullptr)
        below.defaultValuesOverride = m_BoundValues;
    AnimationPlayable::ProcessMotion(constant, below, output);
    // Validity is tested again after the evaluation, since the copy reads the controller memory
    // directly.
    if (IsValid() && m_ParameterCurves != nullptr)
        CopyCurveParametersBack(constant, output);
}

void AnimatorControllerPlayable::ProcessAnimation(const AnimationEvalConstant& constant, const AnimationEvalInput& input,
                                                  AnimationEvalOutput& output)
{
    AnimationEvalInput below = input;
    if (m_ParameterCurves != nullptr && input.valueMask != nullptr)
    {
        ValueArrayMask& mask = const_cast<ValueArrayMask&>(*input.valueMask);
        // The curve values were already taken into the parameters by ProcessMotion, so these
        // floats are masked out of the second pass.
        for (uint32_t p = 0; p < m_ParameterCount; ++p)
            if (m_ParameterCurves[p] >= 0 && uint32_t(m_ParameterCurves[p]) < mask.m_FloatCount)
                mask.m_FloatValues[m_ParameterCurves[p]] = false;
        below.floatValues = true;
    }
    if (m_BoundValues != nullptr)
        below.defaultValuesOverride = m_BoundValues;
    AnimationPlayable::ProcessAnimation(constant, below, output);
}

// Walks layers, then current and next state, then clips, multiplying the weights on the way down.
// A weight of 1 through a layer at 0.5, a state at 0.5 and a clip at 0.5 gives events a weight of
// 0.125.
void AnimatorControllerPlayable::CollectAnimationEvents(dynamic_array<AnimationClipEventRange>& events, float weight)
{
    if (m_Constant == nullptr || m_Memory == nullptr || m_Workspace == nullptr || m_LayerMixer == nullptr)
        return;
    for (uint32_t i = 0; i < m_Constant->m_LayerCount && int(i) < m_LayerMixer->GetInputCount(); ++i)
    {
        const float w = m_LayerMixer->GetLayerWeight(int(i));
        const LayerConstant* layer = Layer(int32_t(i));
        if (w == 0.0f || layer == nullptr || layer->m_StateMachineIndex >= m_SlotCount)
            continue;
        const float lw = w * weight;
        AnimationStateMachineMixerPlayable* mixer = m_Slots[layer->m_StateMachineIndex].GetMixer(layer->m_StateMachineSynchronizedLayerIndex);
        const StateMachineOutput& output = *m_Workspace->m_StateMachineOutputs[layer->m_StateMachineIndex];
        if (mixer == nullptr)
            continue;
        for (int t = 0; t < 2 && t < mixer->GetInputCount(); ++t)
        {
            // Input 0 is not the current state's tree in mode 0, so it has no clips to collect
            // from.
            if (t == 0 && mixer->GetMode() == 0)
                continue;
            AnimationBlendTreePlayable* tree = mixer->GetTreeInput(t);
            if (tree == nullptr || tree->GetClipInputCount() == 0)
                continue;
            const uint32_t event = t == 0 ? output.m_CurrentStateEvent : output.m_NextStateEvent;
            // Other event values give no bits, and the clips are then judged by weight alone.
            const uint32_t bits = event == kStateEntered ? kStateEnterBit : (event == kStateLeft ? kStateExitBit : 0u);
            const float tw = lw * mixer->GetInputWeight(t);
            for (int k = 0; k < tree->GetClipInputCount(); ++k)
            {
                AnimationClipPlayable* clip = tree->GetClipInput(k);
                if (clip == nullptr)
                    continue;
                const float u = tree->GetInputWeight(k);
                // A clip with no share in its tree fires no events, but is still given the state's
                // weight while the state itself is audible in the mix.
                if (u == 0.0f)
                {
                    if (tw > 0.0f)
                        clip->SetEventWeight(tw);
                    continue;
                }
                const float v = tw * u;
                // A state being entered or left is collected even at weight 0, so events at the
                // edge of a transition are not lost.
                if (bits == 0 && v == 0.0f)
                    continue;
                // Clips of a state being left report weight 0, whatever their blend weight was.
                clip->CollectAnimationEvents(events, (bits & kStateExitBit) != 0 ? 0.0f : v);
            }
        }
    }
}

void AnimatorControllerPlayable::FinishEvaluation(const AnimationEvalConstant& constant, AnimationEvalState&)
{
    if (!IsValid() || GetInputCount() == 0 || m_LayerMixer == nullptr)
        return;
    // Each layer was evaluated into its own state, so that one is handed down in place of the
    // state passed in. Layers without a playable or state are skipped.
    for (int i = 0; i < m_LayerMixer->GetInputCount(); ++i)
    {
        AnimationPlayable* input = FindAnimationInput(*m_LayerMixer, i);
        AnimationEvalState* state = m_LayerMixer->GetLayerState(i);
        if (input != nullptr && state != nullptr)
            input->FinishEvaluation(constant, *state);
    }
    // The change has been dealt with by the end of an evaluation; the next UpdateStateMachines
    // works it out afresh.
    m_StateChanged = false;
}

void AnimatorControllerPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    if (!IsValid())
        return;
    // Lists the controller's clips whether or not they are playing. References that no longer
    // resolve are left out, and repeated clips are not filtered.
    for (const PPtr<AnimationClip>& reference : m_Controller->GetAnimationClips())
        if (AnimationClip* clip = reference.Get())
            clips.push_back(clip);
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    // Adds itself and does not descend into its inputs, which are the mixers and clips it built.
    playables.push_back(this);
}

void AnimatorControllerPlayable::LinkUserList(ObjectLinkList& list)
{
    // Joins the controller's user list, so this playable's list is linked to the controller as
    // well as to what the base class links.
    if (m_Controller != nullptr)
        list.AddList(m_Controller->GetUserList());
    AnimationPlayable::LinkUserList(list);
}

ScriptingClass AnimatorControllerPlayable::GetScriptingClass() const
{
    return GetAnimationScriptingClasses().animatorControllerPlayable;
}
