// Fuzz target of the animator controller reads, followed by what the
// evaluation does with a loaded controller: every layer's state machine, its
// default state, every transition's destination (states and selectors), every
// state's blend trees by its index array and every blend tree from its root
// through its child indices, the clip of each leaf.
//
// Input: a controller stored with its tree (TreeAndBytesInput.h's form). A
// tree that is read drives the type-converting reader; the bytes are also
// read by the binary reader. Seeds: the tests' controllers, with and without a
// blend tree. VELTO_FUZZ_WRITE_SEEDS=<folder> writes them there and exits.

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

using namespace gestalo;

namespace
{
std::vector<uint8_t> ControllerBytes(AnimatorController& controller)
{
    return WriteBinaryWith([&controller](StreamBinaryWriter& writer) { controller.DispatchTransferWrite(writer); });
}

void WriteControllerReadSeeds(const char* folder)
{
    for (bool withBlendTree : {false, true})
    {
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        controller->SetName("Seed");
        FillTestController(*controller, withBlendTree);
        for (int clip = 0; clip < 2; ++clip)
            controller->GetAnimationClipList().push_back(PPtr<AnimationClip>());
        controller->GetTOS()[5] = "Speed";
        TypeTree tree;
        GenerateTypeTree(*controller, tree, kNoTransferFlags);
        const std::vector<uint8_t> bytes = ControllerBytes(*controller);
        const char* name = withBlendTree ? "controller-blend-tree" : "controller";
        WriteFuzzSeed(folder, name, MakeTreeAndBytesSeed(0, tree, bytes));
        WriteFuzzSeed(folder, std::string(name) + "-swapped", MakeTreeAndBytesSeed(1, tree, bytes));
        Object::DeleteInstance(controller);
    }
}

volatile uint32_t s_Sink;

void WalkBlendTree(const BlendTreeConstant& tree, uint32_t node)
{
    const BlendTreeNodeConstant& record = *tree.m_NodeArray[node];
    s_Sink = record.m_ClipID;
    for (uint32_t k = 0; k < record.m_ChildCount; ++k)
        WalkBlendTree(tree, record.m_ChildIndices[k]);
}

void WalkDestination(const StateMachineConstant& machine, uint32_t destination)
{
    if (destination == kNoDestination)
        return;
    if (destination < kSelectorStateBase)
        s_Sink = machine.m_StateConstantArray[destination]->m_NameID;
    else
        s_Sink = machine.m_SelectorStateConstantArray[destination - kSelectorStateBase]->m_FullPathID;
}

void WalkController(const ControllerConstant& constant)
{
    for (uint32_t l = 0; l < constant.m_LayerCount; ++l)
    {
        const LayerConstant& layer = *constant.m_LayerArray[l];
        const StateMachineConstant& machine = *constant.m_StateMachineArray[layer.m_StateMachineIndex];
        s_Sink = machine.m_StateConstantArray[machine.m_DefaultState]->m_NameID;
        for (uint32_t s = 0; s < machine.m_StateCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s];
            for (uint32_t t = 0; t < state.m_TransitionCount; ++t)
                WalkDestination(machine, state.m_TransitionConstantArray[t]->m_DestinationState);
            const int32_t tree = state.m_BlendTreeConstantIndexArray[layer.m_StateMachineSynchronizedLayerIndex];
            if (tree >= 0 && state.m_BlendTreeConstantArray[tree]->m_NodeCount != 0)
                WalkBlendTree(*state.m_BlendTreeConstantArray[tree], 0);
        }
        for (uint32_t t = 0; t < machine.m_AnyStateTransitionCount; ++t)
            WalkDestination(machine, machine.m_AnyStateTransitionConstantArray[t]->m_DestinationState);
        for (uint32_t s = 0; s < machine.m_SelectorStateCount; ++s)
        {
            const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[s];
            for (uint32_t t = 0; t < selector.m_TransitionCount; ++t)
                WalkDestination(machine, selector.m_TransitionConstantArray[t]->m_Destination);
        }
    }
}

void UseReadController(AnimatorController& controller)
{
    if (const ControllerConstant* constant = controller.GetControllerConstant(true))
        WalkController(*constant);
    (void)controller.LookupTOS(5);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureAnimationClassesForTests();
    WriteFuzzSeedsAndExitWhenAsked(&WriteControllerReadSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadTreeAndBytesWith(
        data, size, false,
        [](SafeReader& reader)
        {
            AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
            controller->DispatchTransferSafeRead(reader);
            UseReadController(*controller);
            Object::DeleteInstance(controller);
        },
        [](StreamBinaryReader& binary)
        {
            AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
            controller->DispatchTransferRead(binary);
            UseReadController(*controller);
            Object::DeleteInstance(controller);
        });
    return 0;
}
