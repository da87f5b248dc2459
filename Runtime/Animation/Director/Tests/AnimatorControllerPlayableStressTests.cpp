#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/Tests/LogCapture.h"

using namespace gestalo;
using namespace controllertest;

namespace controller_stress
{
constexpr int kAnimators = 16;
constexpr int kFrames = 90;
constexpr float kDeltaTime = 1.0f / 30.0f;

// One animator: a controller playable in a graph of its own over the shared
// controller, with its own evaluation state.
struct Animator
{
    Animator(DirectorManager& manager, AnimatorController& controller, const AnimationEvalConstant& constant) : constant(constant)
    {
        graph = manager.CreateGraph("Animator");
        playable = NewGraphPlayable<AnimatorControllerPlayable>(*graph, manager, manager);
        playable->SetAnimatorController(&controller);
        RefreshEvaluationMemory(*playable, constant);
        state = CreateAnimationEvalState(constant.valueLayout, false, false, allocator);
        mask = CreateValueArrayMask(constant.valueLayout, allocator);
        ValueArrayMaskSetAll(*mask, true);
        input.valueMask = mask;
        output.state = state;
    }
    ~Animator()
    {
        DestroyAnimationEvalState(state, allocator);
        DestroyValueArrayMask(mask, allocator);
    }

    // What the main thread does between frames.
    void SetParameters(int frame, int index)
    {
        playable->SetBool(kWaving, ((frame + 3 * index) / 17) % 2 == 1);
        playable->SetFloat(kSpeed, float((frame + index) % 10) / 9.0f);
        if ((frame + index) % 23 == 0)
            playable->SetTrigger(kJump);
    }

    // One frame of the animator's evaluation job: the state machines, then
    // both passes; the states and the first position, bit for bit.
    void Frame()
    {
        playable->UpdateStateMachines(kDeltaTime);
        RefreshEvaluationMemory(*playable, constant);
        playable->ProcessMotion(constant, input, output);
        playable->ProcessAnimation(constant, input, output);
        const StateMachineMemory& memory = *playable->GetControllerMemory()->m_StateMachineMemory[0];
        uint32_t words[6] = {memory.m_CurrentStateIndex, memory.m_NextStateIndex, memory.m_InTransition ? 1u : 0u};
        std::memcpy(&words[3], &memory.m_CurrentStatePreviousTime, 4);
        std::memcpy(&words[4], &memory.m_TransitionTime, 4);
        std::memcpy(&words[5], &state->values->m_PositionValues[0].x, 4);
        record.insert(record.end(), words, words + 6);
    }
    static void FrameJob(void* userData, unsigned i) { (*static_cast<std::vector<std::unique_ptr<Animator>>*>(userData))[i]->Frame(); }

    const AnimationEvalConstant& constant;
    memory::HeapAllocator allocator{kMemAnimation};
    PlayableGraph* graph = nullptr;
    AnimatorControllerPlayable* playable = nullptr;
    AnimationEvalState* state = nullptr;
    ValueArrayMask* mask = nullptr;
    AnimationEvalInput input;
    AnimationEvalOutput output;
    std::vector<uint32_t> record;
};

// Sixteen controller playables of one controller (its constant and clip set
// read by all) run their frames on parallel jobs, one playable per job, while
// this thread sets their parameters between frames; each plays as it does
// when the same animators run one after another on this thread.
TEST(AnimatorControllerPlayableStress, ParallelPlayablesOfOneControllerMatchASerialRun)
{
    EnsureAnimationClassesForTests();
    InitializeMuscleCurveTable();
    AnimationClip* a = MakeControllerClip(1.0f);
    AnimationClip* b = MakeControllerClip(-2.0f);
    AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
    FillController(*controller, {{1.0f}}, true);
    controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(a));
    controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(b));
    controller->AwakeAfterLoad(kAwakeLoadedFromDisk);
    memory::HeapAllocator allocator(kMemAnimation);
    const ClipSetBindings* bindings = controller->GetClipSetBindings();
    ASSERT_NE(bindings, nullptr);
    ValueArray* defaults = CreateValueArray(bindings->clipSet->m_Values, allocator);
    AnimationEvalConstant constant;
    constant.valueLayout = bindings->clipSet->m_Values;
    constant.defaultValues = defaults;
    constant.bindings = bindings;
    {
        // Destroying a graph without outputs says so; that is not the test's.
        LogCapture quiet;
        DirectorManager manager;
        std::vector<std::unique_ptr<Animator>> serial, parallel;
        for (int i = 0; i < kAnimators; ++i)
        {
            serial.push_back(std::make_unique<Animator>(manager, *controller, constant));
            parallel.push_back(std::make_unique<Animator>(manager, *controller, constant));
        }
        for (int f = 0; f < kFrames; ++f)
            for (int i = 0; i < kAnimators; ++i)
            {
                serial[i]->SetParameters(f, i);
                serial[i]->Frame();
            }

        CreateJobQueues(4);
        for (int f = 0; f < kFrames; ++f)
        {
            for (int i = 0; i < kAnimators; ++i)
                parallel[i]->SetParameters(f, i);
            JobFence fence;
            ScheduleJobForEach(fence, &Animator::FrameJob, &parallel, kAnimators, nullptr);
            SyncFence(fence);
        }
        ShutdownJobQueues();
        DestroyJobQueues();

        bool transitioned = false;
        for (int i = 0; i < kAnimators; ++i)
        {
            ASSERT_EQ(parallel[i]->record, serial[i]->record) << "animator " << i;
            for (size_t w = 0; w < serial[i]->record.size(); w += 6)
                transitioned |= serial[i]->record[w] == 1;
        }
        EXPECT_TRUE(transitioned) << "the schedule moves the state machines into the second state";
        manager.DestroyAllGraphs();
    }
    allocator.Deallocate(defaults);
    Object::DeleteInstance(controller);
    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
}
} // namespace controller_stress
