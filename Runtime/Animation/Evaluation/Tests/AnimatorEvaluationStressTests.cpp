#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/Tests/LogCapture.h"

// Sixty-four Animators evaluated frame after frame with the job system's
// workers while this thread changes their parameters and switches some off
// and on between frames: on sixteen hierarchies, four figures under each
// hierarchy's root, and each on a hierarchy of its own (where each figure's
// write follows its pose in the same job). Under the thread checker this
// shows that the jobs of one phase share nothing but the hierarchies and
// that each hierarchy is written by one job at a time.
namespace animator_evaluation_stress
{
using namespace controllertest;

constexpr int kFrames = 40;

// `hierarchies` roots, each holding `perHierarchy` figures (the roots
// themselves the figures when perHierarchy is 0: one on each).
void RunAnimatorsWithWorkers(int hierarchies, int perHierarchy)
{
    EnsureAnimationClassesForTests();
    InitializeMuscleCurveTable();
    if (GetDirectorManagerPtr() == nullptr)
        CreateDirectorManager();
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    AnimationClip* a = MakeControllerClip(1.0f);
    AnimationClip* b = MakeControllerClip(-2.0f);
    AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
    FillController(*controller, {{1.0f}}, true);
    controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(a));
    controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(b));
    controller->AwakeAfterLoad(kAwakeLoadedFromDisk);

    std::vector<GameObject*> roots;
    std::vector<Animator*> animators;
    for (int h = 0; h < hierarchies; ++h)
    {
        GameObject& root = MakeTestGameObject("Crowd", false);
        roots.push_back(&root);
        for (int f = 0; f < std::max(perHierarchy, 1); ++f)
        {
            GameObject& figure = perHierarchy == 0 ? root : MakeTestChild(root, "Figure");
            for (int bone = 0; bone < 4; ++bone)
            {
                core::string name = "Bone";
                name += char('0' + bone);
                MakeTestChild(figure, name.c_str());
            }
            Animator* animator = CreateObjectFromCode<Animator>();
            animator->SetControllerReference(PPtr<RuntimeAnimatorController>(controller));
            figure.AddComponentInternal(animator);
            animators.push_back(animator);
        }
        root.Activate();
    }

    CreateJobQueues(4);
    DirectorManager& manager = *GetDirectorManagerPtr();
    for (int frame = 0; frame < kFrames; ++frame)
    {
        for (size_t i = 0; i < animators.size(); ++i)
        {
            Animator& animator = *animators[i];
            if (i % 7 == size_t(frame % 7))
                animator.SetEnabled(!animator.GetEnabled());
            if (AnimatorControllerPlayable* playable = animator.GetControllerPlayable())
            {
                playable->SetFloat(kSpeed, float((frame + int(i)) % 10) / 9.0f);
                playable->SetBool(kWaving, ((frame + int(i)) / 11) % 2 == 1);
            }
        }
        manager.SampleTime({1.0f, 1.0f / 30.0f, 1.0f / 30.0f, 0.02f});
        manager.RunPhase(kDirectorUpdateAnimationBegin);
        manager.RunPhase(kDirectorUpdateAnimationEnd);
    }
    ShutdownJobQueues();
    DestroyJobQueues();

    int written = 0;
    for (Animator* animator : animators)
        if (animator->GetGameObject().GetTransform().GetChild(1).GetLocalPosition() != Vector3f::zero)
            ++written;
    EXPECT_EQ(written, int(animators.size())) << "every figure was posed while it was enabled";

    {
        LogCapture quiet;
        for (GameObject* root : roots)
            DestroyObjectChecked(root);
        manager.FlushCommands();
    }
    Object::DeleteInstance(controller);
    Object::DeleteInstance(a);
    Object::DeleteInstance(b);
    SetIsWorldPlaying(wasPlaying);
}

TEST(AnimatorEvaluationStress, SixtyFourAnimatorsOnSixteenHierarchiesRunWithWorkers)
{
    RunAnimatorsWithWorkers(16, 4);
}

TEST(AnimatorEvaluationStress, SixtyFourAnimatorsOnHierarchiesOfTheirOwnRunWithWorkers)
{
    RunAnimatorsWithWorkers(64, 0);
}
} // namespace animator_evaluation_stress
