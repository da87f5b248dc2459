/*
 * Plays one controller twice through a real playable graph, first with its state machines on the
 * main thread and then multithreaded, and compares what the playable reports about itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace controller_behaviour_message_tests
{
using namespace controllertest;

// A controller with one behaviour reference, played by a controller playable:
// its state machines hand sub-state machine messages to the behaviours only
// when they run on the main thread.
TEST(ControllerBehaviourMessages, AMultithreadedControllerSendsNoSubStateMachineMessages)
{
    EnsureAnimationClassesForTests();
    for (const bool multithreaded : {false, true})
    {
        DirectorManager manager;
        PlayableGraph* graph = manager.CreateGraph("Messages");
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        FillController(*controller, {{1.0f}});
        // Nothing is created with this ID. The playable goes by the presence of a reference, not
        // by whether it resolves.
        controller->GetStateMachineBehaviourList().push_back(PPtr<MonoBehaviour>::FromInstanceID(4242));
        // Set before the controller is handed to the playable, whose answers below depend on it.
        controller->SetMultiThreadedStateMachine(multithreaded);
        AnimatorControllerPlayable* playable = NewGraphPlayable<AnimatorControllerPlayable>(*graph, manager, manager);
        playable->SetAnimatorController(controller);
        ASSERT_TRUE(playable->IsValid());
        EXPECT_TRUE(playable->HasStateMachineBehaviours()) << "an unresolved reference stays recorded";
        // The two answers are opposites: multithreaded gives native and no messages, main thread
        // gives messages and not native.
        EXPECT_EQ(playable->IsNative(), multithreaded);
        EXPECT_EQ(playable->SendsStateMachineMessages(), !multithreaded) << multithreaded;
        LogCapture quiet;
        // The graph goes first, since its playable still refers to the controller.
        manager.DestroyAllGraphs();
        Object::DeleteInstance(controller);
    }
}
} // namespace controller_behaviour_message_tests
