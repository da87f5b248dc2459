/*
 * Runs a recording IK component through simulated frames and checks when its setup, restore and
 * solve hooks are called, and in what order. Each test builds game objects, adds the component and
 * sometimes an animator or legacy animation, then advances frames or calls the component directly.
 * The hooks append to one shared event list, so a count covers everything since the test began or
 * since the list was last cleared. Some tests call Disable instead of running a frame, because it
 * sets the component up at once and the animation it found can then be read.
 */
#include <string>
#include <vector>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Components/IkComponentRoot.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "ScriptingApi/Core/Application.h"

namespace posingtest
{
namespace
{
using Posing::IkComponentRoot;
using Strings = std::vector<std::string>;

class IkComponentRootTest : public ComponentTest
{
protected:
    managed::Ref<RecordingIkComponent> MakeComponent(GameObject& gameObject) { return AddKitComponent<RecordingIkComponent>(gameObject); }

    // Counts calls, not frames: two restores in one frame add two here but give a single entry in
    // FramesOf.
    int Count(const char* hook) const
    {
        int count = 0;
        for (const HookEvent& event : HookEvents())
            count += event.hook == hook ? 1 : 0;
        return count;
    }
    // The frames in which the hook ran, each once.
    std::vector<int> FramesOf(const char* hook) const
    {
        std::vector<int> frames;
        // Comparing with the last entry alone removes repeats because the events stand in frame
        // order: restores in frames 1, 1 and 3 give {1, 3}.
        for (const HookEvent& event : HookEvents())
            if (event.hook == hook && (frames.empty() || frames.back() != event.frame))
                frames.push_back(event.frame);
        return frames;
    }
};

TEST_F(IkComponentRootTest, WithoutAnIntervalEachLateUpdateSolvesAfterTheFramesRestore)
{
    GameObject& figure = MakeGameObject("Figure");
    managed::Ref<RecordingIkComponent> component = MakeComponent(figure);
    EXPECT_EQ(component->updateInterval, 0.0f);
    EXPECT_TRUE(component->restoreBonesEachFrame);

    Frames(3);
    // Setup runs once, ahead of the first restore, and does not come back in the later frames.
    EXPECT_EQ(HookNames(), (Strings{"setup", "restore", "solve", "restore", "solve", "restore", "solve"}));
    EXPECT_TRUE(component->isSetUp);

    HookEvents().clear();
    component->restoreBonesEachFrame = false;
    Frames(2);
    EXPECT_EQ(HookNames(), (Strings{"solve", "solve"})) << "no restore asked for";
}

TEST_F(IkComponentRootTest, APositiveIntervalSolvesOncePerIntervalOfGameTime)
{
    GameObject& figure = MakeGameObject("Figure");
    managed::Ref<RecordingIkComponent> component = MakeComponent(figure);
    component->updateInterval = 0.5f;

    float previousFrameTime = 0.0f;
    int firstSolveFrame = 0;
    // The limit of 180 frames ends the search if no solve ever comes, and the ASSERT_NE below then
    // fails because firstSolveFrame is still 0.
    for (int i = 0; i < 180 && firstSolveFrame == 0; ++i)
    {
        // Read before the frame runs, so after the loop it holds the game time of the frame just
        // before the first solve.
        previousFrameTime = VeltoEngine::Time::get_time();
        Frame();
        if (Count("solve") > 0)
            firstSolveFrame = FrameNumber();
    }
    ASSERT_NE(firstSolveFrame, 0);
    EXPECT_LT(previousFrameTime, 0.5f);
    EXPECT_GE(HookEvents().back().time, 0.5f) << "the first solve waits for the game time to reach the interval";
    // At 60 frames per second frame 30 is at 30 / 60 = 0.5 s, the first frame to reach the
    // interval.
    EXPECT_EQ(firstSolveFrame, 30);

    // Tops the run up to 180 frames in total, not 180 more. The solves then fall on frames 30, 60,
    // 90, 120, 150 and 180, which makes six.
    Frames(180 - FrameNumber());
    const std::vector<int> solves = FramesOf("solve");
    EXPECT_EQ(solves.size(), 6u) << "three seconds at 60 frames per second";
    for (size_t i = 1; i < solves.size(); ++i)
        EXPECT_EQ(solves[i] - solves[i - 1], 30) << "about one solve per 30 frames";
    EXPECT_EQ(Count("restore"), 180) << "the bones are still restored every frame";
}

TEST_F(IkComponentRootTest, AnAnimatorInThePhysicsStepMovesTheRestoreThereAndGatesTheSolve)
{
    GameObject& figure = MakeGameObject("Figure");
    AddKitComponent<TestAnimator>(figure)->updateMode = Posing::FigureAnimation::kUpdateModePhysics;
    managed::Ref<RecordingIkComponent> component = MakeComponent(figure);

    Frames(60);
    ASSERT_TRUE(component->get_AnimatesOnPhysics());
    // At 60 frames per second and steps of 0.02 s some frames have no step.
    const std::vector<int> restoreFrames = FramesOf("restore");
    const std::vector<int> solveFrames = FramesOf("solve");
    // Sixty frames last about one second, which holds about 50 steps of 0.02 s, so some ten frames
    // pass without a step and must show no restore.
    EXPECT_LT(restoreFrames.size(), 60u);
    EXPECT_EQ(solveFrames, restoreFrames) << "a solve only in the frames that had a physics step";
    // Starts at 1 because each solve is compared with the event before it.
    for (size_t i = 1; i < HookEvents().size(); ++i)
    {
        if (HookEvents()[i].hook == "solve")
        {
            EXPECT_EQ(HookEvents()[i - 1].hook, "restore") << "each solve follows the step's restore";
        }
    }

    HookEvents().clear();
    // A frame of about 0.0167 s now holds at least two steps of 0.008 s. Restores follow the
    // steps, so ten frames give 20 or more, while solves stay at one per frame.
    m_Time->SetFixedTimestep(0.008f);
    Frames(10);
    EXPECT_EQ(Count("solve"), 10);
    EXPECT_GE(Count("restore"), 20) << "two or more steps in every frame, one solve each";
}

TEST_F(IkComponentRootTest, DisableSetsUpOnceAndLeavesTheSolvingToTheCaller)
{
    GameObject& figure = MakeGameObject("Figure");
    managed::Ref<RecordingIkComponent> component = MakeComponent(figure);
    component->Disable();
    // The second call shows that a component already set up is not set up again by Disable.
    component->Disable();
    EXPECT_EQ(HookNames(), (Strings{"setup"}));
    EXPECT_TRUE(component->isSetUp);
    EXPECT_FALSE(component->get_enabled());

    Frames(3);
    EXPECT_EQ(HookNames(), (Strings{"setup"})) << "nothing restores or solves by itself";

    component->UpdateSolver();
    component->FixTransforms();
    // Unlike Disable, InitializeSolver runs the setup hook even when the component is already set
    // up, hence the second "setup" in the list.
    component->InitializeSolver();
    EXPECT_EQ(HookNames(), (Strings{"setup", "solve", "restore", "setup"})) << "the app's entries call the hooks";
}

TEST_F(IkComponentRootTest, TheAnimationSearchGoesUpFromTheComponentAndDownOnlyAtItsStart)
{
    struct Case
    {
        const char* name;
        bool onParent, onOwnChild, onInactiveOwnChild, onParentsOtherChild;
        bool found;
    } cases[] = {
        {"on a parent", true, false, false, false, true},
        {"on an active child", false, true, false, false, true},
        {"on an inactive child", false, false, true, false, false},
        {"on a child of a parent", false, false, false, true, false},
    };
    for (const Case& c : cases)
    {
        GameObject& top = MakeGameObject("Top");
        GameObject& figure = MakeGameObject("Figure", &top);
        GameObject& child = MakeGameObject("Child", &figure);
        GameObject& sibling = MakeGameObject("Sibling", &top);
        // A row with none of the first three flags set puts the animator on the sibling, which the
        // search from the figure must not reach.
        GameObject* animated = c.onParent ? &top : c.onOwnChild || c.onInactiveOwnChild ? &child : &sibling;
        managed::Ref<TestAnimator> animator = AddKitComponent<TestAnimator>(*animated);
        // The child is switched off before Disable starts the search, so the search meets it
        // already inactive.
        if (c.onInactiveOwnChild)
            child.SetActive(false);
        managed::Ref<RecordingIkComponent> component = MakeComponent(figure);
        component->Disable();
        EXPECT_EQ(component->HasAnimator(), c.found) << c.name;
        if (c.found)
        {
            EXPECT_EQ(component->animator.Get(), animator.Get()) << c.name;
        }
        // Takes the whole hierarchy away, so the next row's search cannot meet this row's
        // animator.
        DestroyObjectImmediate(&top);
    }
}

TEST_F(IkComponentRootTest, AnAnimatorDecidesBeforeALegacyAnimation)
{
    GameObject& figure = MakeGameObject("Figure");
    managed::Ref<TestLegacyAnimation> legacy = AddKitComponent<TestLegacyAnimation>(figure);
    legacy->animatePhysics = true;
    managed::Ref<RecordingIkComponent> component = MakeComponent(figure);
    component->Disable();
    EXPECT_TRUE(component->get_AnimatesOnPhysics()) << "the legacy animation's flag alone";

    GameObject& other = MakeGameObject("Other");
    AddKitComponent<TestAnimator>(other);
    AddKitComponent<TestLegacyAnimation>(other)->animatePhysics = true;
    managed::Ref<RecordingIkComponent> both = MakeComponent(other);
    // Both references get filled in, so the search does not stop at the animator. Only the choice
    // of update mode ignores the legacy flag.
    both->Disable();
    EXPECT_NE(both->animator.Get(), nullptr);
    EXPECT_NE(both->legacyAnimation.Get(), nullptr);
    EXPECT_FALSE(both->get_AnimatesOnPhysics()) << "the animator's normal mode wins";
}

TEST_F(IkComponentRootTest, WithNoAnimationAnywhereTheDefaultSolvesEveryFrame)
{
    // A null override selects the default FigureAnimation instead of the test's own for the rest
    // of this test.
    Seam<Posing::FigureAnimation>::ScopedOverride figureAnimationSeam(nullptr);
    GameObject& top = MakeGameObject("Top");
    GameObject& figure = MakeGameObject("Figure", &top);
    // The test's own search would find this physics animator on the parent. Solving in all five
    // frames therefore shows that the default did not see it.
    AddKitComponent<TestAnimator>(top)->updateMode = Posing::FigureAnimation::kUpdateModePhysics;
    managed::Ref<RecordingIkComponent> component = MakeComponent(figure);

    Frames(5);
    EXPECT_FALSE(component->HasAnimator()) << "the default finds no animation";
    EXPECT_FALSE(component->get_AnimatesOnPhysics());
    EXPECT_EQ(Count("restore"), 5);
    EXPECT_EQ(Count("solve"), 5);
    EXPECT_EQ(RaisedClass([&] { component->FindAnimatorUpwards(nullptr, true); }), "System.NullReferenceException");
}
} // namespace
} // namespace posingtest
