/*
 * Steps Animators through whole frames on small scenes built in code and checks what reaches
 * transforms, component fields, script receivers and skin matrices. The base fixture makes a
 * controller over two clips, builds figures of four bones, and advances the director by a time
 * sample followed by the begin and end animation phases. Derived fixtures add a walking clip, a
 * human avatar, and an avatar with no transforms below its root. A test builds a figure, adds its
 * receivers, activates it and then steps frames, so components and scene values are in place
 * before the first evaluation. Assets and root objects are handed to the fixture, which frees them
 * after the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Component/AnimatorOperations.h"
#include "Runtime/Animation/Data/AvatarEvaluation.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Animation/Evaluation/AnimatorEvaluation.h"
#include "Runtime/Animation/Evaluation/AnimatorSkinning.h"
#include "Runtime/Animation/GestaloAnimation.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Tests/AnimatorTestWorld.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshAnimation.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/Tests/LogCapture.h"

// Animators updated through the director's two animation phases, frame by
// frame on a clock the tests step themselves.
namespace animator_evaluation_tests
{
using namespace controllertest;

// Seconds per step. The walking clip moves one unit per second, so this is also the distance
// expected of one frame of root motion.
constexpr float kFrame = 0.1f;

// Owns what the tests create: root game objects in one list, controllers, clips and other assets
// in another. A derived fixture runs this SetUp first, since its own assets go into the same
// lists.
class AnimatorEvaluationTest : public testing::Test
{
protected:
    // The world is set to playing because an Unscaled Animator takes the unscaled delta only then;
    // the previous state is kept so that TearDown can put it back.
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        InitializeMuscleCurveTable();
        // The manager is made once if there is none and is not destroyed in TearDown, so later
        // tests in the process find it and share it.
        if (GetDirectorManagerPtr() == nullptr)
            CreateDirectorManager();
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_Clips[0] = MakeControllerClip(1.0f);
        m_Clips[1] = MakeControllerClip(-2.0f);
        m_Controller = MakeClipController(m_Clips[0], m_Clips[1]);
    }
    void TearDown() override
    {
        // Stays in scope for the whole teardown, so what destruction logs is captured.
        LogCapture quiet;
        // Figures go first, then the director's pending commands, and the controllers and clips
        // last, because the Animators refer to those assets until they are destroyed.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        GetDirectorManagerPtr()->FlushCommands();
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        SetIsWorldPlaying(m_WasPlaying);
    }

    // Builds a one-layer controller whose states play the two clips and hands all three objects to
    // the fixture. The caller must not register or delete the clips again. The same clip may be
    // passed twice, which gives a controller whose blend of both equals that clip.
    AnimatorController* MakeClipController(AnimationClip* a, AnimationClip* b)
    {
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        controller->SetName("Figure");
        FillController(*controller, {{1.0f}}, true);
        controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(a));
        controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(b));
        // Runs after the constant and the clip list are both filled, as it would for an asset read
        // from disk with its data complete.
        controller->AwakeAfterLoad(kAwakeLoadedFromDisk);
        m_Objects.push_back(controller);
        m_Objects.push_back(a);
        // Registering one clip twice would delete it twice in TearDown.
        if (b != a)
            m_Objects.push_back(b);
        return controller;
    }

    // A figure of four bones below its root; the Animator is added before
    // the game object becomes active (under parent, when given).
    Animator& MakeFigure(const char* name, AnimatorCullingMode culling = kAnimatorCullNone, AnimatorUpdateMode mode = kAnimatorUpdateScaled,
                         GameObject* parent = nullptr, RuntimeAnimatorController* controller = nullptr)
    {
        // Made inactive, so the caller can still add receivers and set scene values on the bones
        // before activating it.
        GameObject& root = MakeTestGameObject(name, false);
        // A figure below a parent is destroyed together with that parent, so only roots are
        // recorded. The parent's own bones exist by then, which puts the new figure at child index
        // 4 and leaves indices 0 to 3 to the bones.
        if (parent != nullptr)
            root.GetTransform().SetParent(&parent->GetTransform(), kLocalPositionStays);
        else
            m_GameObjects.push_back(&root);
        // Creation order makes the child index equal to the number in the name, which BonePosition
        // relies on. The name is built from a single digit, so this scheme holds for at most ten
        // bones.
        for (int b = 0; b < 4; ++b)
        {
            core::string bone = "Bone";
            bone += char('0' + b);
            MakeTestChild(root, bone.c_str(), true);
        }
        Animator* animator = CreateObjectFromCode<Animator>();
        // The reference and both modes are set before the component joins the object. Without a
        // controller argument the fixture's default one is used, which all such figures share.
        animator->SetControllerReference(PPtr<RuntimeAnimatorController>(controller != nullptr ? controller : m_Controller));
        animator->SetCullingModeField(culling);
        animator->SetUpdateModeField(mode);
        root.AddComponentInternal(animator);
        return *animator;
    }
    static Vector3f BonePosition(Animator& animator, int bone)
    {
        // Reads the local position, so the place of the root does not matter. Bones start at the
        // origin, so a zero result tells the tests that no position was written.
        return animator.GetGameObject().GetTransform().GetChild(size_t(bone)).GetLocalPosition();
    }
    // One frame: the time sample, then the two animation phases.
    static void Frame(float dt, float unscaledDt = -1.0f, float timeScale = 1.0f)
    {
        DirectorManager& manager = *GetDirectorManagerPtr();
        // A negative unscaled delta means the same as dt. Frame(0.1f) samples 0.1 for both deltas
        // at scale 1, while Frame(0.05f, 0.1f, 0.5f) samples 0.05 scaled and 0.1 unscaled at scale
        // 0.5.
        manager.SampleTime({timeScale, dt, unscaledDt < 0.0f ? dt : unscaledDt, 0.02f});
        // The sample comes before both phases because they take their delta from it. The begin
        // phase does root motion and its scripts, the end phase writes the pose, so swapping them
        // would write before the frame's motion step.
        manager.RunPhase(kDirectorUpdateAnimationBegin);
        manager.RunPhase(kDirectorUpdateAnimationEnd);
    }

    // Both are also in m_Objects through MakeClipController, so these pointers do not own the
    // clips.
    AnimationClip* m_Clips[2] = {};
    AnimatorController* m_Controller = nullptr;
    // Roots only; children are destroyed with their root. A test that destroys roots itself must
    // also take them out of this list.
    std::vector<GameObject*> m_GameObjects;
    // Deleted in the order they were added, after all the game objects are gone.
    std::vector<Object*> m_Objects;
    bool m_WasPlaying = false;
};

// The basic path: activation alone leaves the bones untouched, the first frame binds and writes,
// and the next frame moves on. The later tests take this much for granted.
TEST_F(AnimatorEvaluationTest, AFigureIsPosedByItsControllerEveryFrame)
{
    Animator& animator = MakeFigure("Posed");
    animator.GetGameObject().Activate();
    ASSERT_EQ(BonePosition(animator, 1), Vector3f::zero);
    Frame(kFrame);
    ASSERT_TRUE(animator.IsBound());
    const Vector3f first = BonePosition(animator, 1);
    EXPECT_NE(first, Vector3f::zero) << "the pose was written";
    // Both clips hold this bone at the same z, so the value stays 1.0 whatever the blend weights
    // are and can be compared directly, unlike the components that change with time.
    EXPECT_FLOAT_EQ(first.z, 1.0f) << "the clips' constant third component";
    Frame(kFrame);
    EXPECT_NE(BonePosition(animator, 1), first) << "and moves on with time";
    EXPECT_FALSE(animator.IsFullEvaluationRequested()) << "a frame with time met the request";
}

// Without a renderer an Animator that culls is never visible: with culling
// mode 1 its first phase (root motion and the scripts of it) runs every frame
// and its pose is never written; with mode 2 the first phase runs only while
// the new avatar output's full-evaluation request stands, which the first
// frame with time clears.
TEST_F(AnimatorEvaluationTest, CulledAnimatorsWithoutRenderersRunTheirFirstPhaseByCullingMode)
{
    struct Case
    {
        AnimatorCullingMode mode;
        // Running totals of receiver calls after the first, second and third frame, not calls per
        // frame.
        int movesAfterFrames[3];
    };
    // The last row traces as follows: the frame without time runs the first phase and leaves the
    // request standing (1), the frame with time runs it once more and clears the request (2), and
    // the third frame finds neither a request nor visibility, so the total stays at 2.
    const Case cases[] = {{kAnimatorCullNone, {1, 2, 3}}, {kAnimatorCullPoseWrite, {1, 2, 3}}, {kAnimatorCullAll, {1, 2, 2}}};
    for (const Case& c : cases)
    {
        // The figures of earlier cases stay alive and go on being evaluated. That does not disturb
        // the counts, because each figure has its own receiver.
        Animator& animator = MakeFigure("Culled", c.mode);
        AnimatorMoveTestReceiver& receiver = AddTestComponent<AnimatorMoveTestReceiver>(animator.GetGameObject());
        animator.GetGameObject().Activate();
        EXPECT_EQ(animator.IsVisible(), c.mode == kAnimatorCullNone);

        // A zero delta separates the two effects of a frame: the first phase does run, but the
        // request is not met until time passes.
        Frame(0.0f);
        EXPECT_EQ(receiver.calls, c.movesAfterFrames[0]) << c.mode;
        EXPECT_TRUE(animator.IsFullEvaluationRequested()) << "a frame without time leaves the request";
        Frame(kFrame);
        EXPECT_EQ(receiver.calls, c.movesAfterFrames[1]) << c.mode;
        EXPECT_FALSE(animator.IsFullEvaluationRequested()) << c.mode;
        Frame(kFrame);
        EXPECT_EQ(receiver.calls, c.movesAfterFrames[2]) << c.mode;
        // Checked after three frames, two of them with time, so a pose that stays at zero comes
        // from culling and not from a missing step.
        const bool written = BonePosition(animator, 1) != Vector3f::zero;
        EXPECT_EQ(written, c.mode == kAnimatorCullNone) << "only a visible Animator writes its pose; mode " << c.mode;
    }
}

// An Animator updated with physics runs both steps in the fixed-update
// phases, once per fixed step, and not in the animation phases.
TEST_F(AnimatorEvaluationTest, APhysicsAnimatorRunsInTheFixedUpdatePhases)
{
    Animator& animator = MakeFigure("Physics", kAnimatorCullNone, kAnimatorUpdatePhysics);
    AnimatorMoveTestReceiver& receiver = AddTestComponent<AnimatorMoveTestReceiver>(animator.GetGameObject());
    animator.GetGameObject().Activate();
    // The Animator is active here and the clock moves, so its update mode is what keeps it out of
    // these two phases.
    Frame(kFrame);
    EXPECT_EQ(receiver.calls, 0) << "nothing in the animation phases";
    EXPECT_EQ(BonePosition(animator, 1), Vector3f::zero);

    DirectorManager& manager = *GetDirectorManagerPtr();
    // Fixed steps have a time sample of their own. Without it the fixed phases would not get the
    // 0.02 delta that is checked at the end.
    manager.FixedSampleTime({1.0f, 0.02f, 0.02f, 0.02f});
    // The two phases are run apart so the state between them can be seen: the script has been
    // called but the bone is still at zero.
    manager.RunPhase(kDirectorFixedUpdate);
    EXPECT_EQ(receiver.calls, 1) << "the first step in FixedUpdate";
    EXPECT_EQ(BonePosition(animator, 1), Vector3f::zero) << "the pose waits for the second";
    manager.RunPhase(kDirectorFixedUpdatePostPhysics);
    EXPECT_NE(BonePosition(animator, 1), Vector3f::zero);
    ASSERT_NE(animator.GetAvatarInput(), nullptr);
    EXPECT_FLOAT_EQ(animator.GetAvatarInput()->m_DeltaTime, 0.02f) << "the fixed step";
}

// The first output's graph gives the phase's delta time; an Unscaled Animator
// takes the unscaled delta instead while the world plays.
TEST_F(AnimatorEvaluationTest, AnUnscaledAnimatorUsesTheUnscaledDeltaWhilePlaying)
{
    Animator& scaled = MakeFigure("Scaled");
    scaled.GetGameObject().Activate();
    Animator& unscaled = MakeFigure("Unscaled", kAnimatorCullNone, kAnimatorUpdateUnscaled);
    unscaled.GetGameObject().Activate();
    // At half speed an unscaled step of 0.1 becomes 0.05 scaled. The two deltas differ, so each
    // assertion shows which of them the Animator took.
    Frame(0.05f, 0.1f, 0.5f);
    ASSERT_NE(scaled.GetAvatarInput(), nullptr);
    ASSERT_NE(unscaled.GetAvatarInput(), nullptr);
    EXPECT_FLOAT_EQ(scaled.GetAvatarInput()->m_DeltaTime, 0.05f);
    EXPECT_FLOAT_EQ(unscaled.GetAvatarInput()->m_DeltaTime, 0.1f);

    // Same time sample, only the playing state changes, so the drop from 0.1 to 0.05 can come from
    // nothing else. TearDown puts the original state back.
    SetIsWorldPlaying(false);
    Frame(0.05f, 0.1f, 0.5f);
    EXPECT_FLOAT_EQ(unscaled.GetAvatarInput()->m_DeltaTime, 0.05f) << "not playing: the graph's delta";
}

// Grouping by hierarchy is what lets pose writes run in parallel: one group is one job, so two
// Animators under the same root must land in the same group.
TEST_F(AnimatorEvaluationTest, RecordsOfOneHierarchyFormOneWriteGroup)
{
    Animator& outer = MakeFigure("Outer");
    Animator& inner = MakeFigure("Inner", kAnimatorCullNone, kAnimatorUpdateScaled, &outer.GetGameObject());
    Animator& apart = MakeFigure("Apart");
    outer.GetGameObject().Activate();
    inner.GetGameObject().Activate();
    apart.GetGameObject().Activate();
    AnimatorJobRecord records[3];
    // The two records of the shared hierarchy are kept apart by the one in the middle, so a
    // grouping that merged only neighbours would give three groups and fail.
    Animator* animators[3] = {&outer, &apart, &inner};
    std::vector<AnimatorJobRecord*> list;
    for (int i = 0; i < 3; ++i)
    {
        records[i].animator = animators[i];
        // The access is filled in by hand because the records are built here and not by the
        // evaluation. Grouping reads the hierarchy from it.
        records[i].access = animators[i]->GetGameObject().GetTransform().GetTransformAccess();
        list.push_back(&records[i]);
    }
    ASSERT_EQ(records[0].access.hierarchy, records[2].access.hierarchy);
    const std::vector<std::vector<AnimatorJobRecord*>> groups = AnimatorEvaluation::GroupByHierarchy(list);
    ASSERT_EQ(groups.size(), 2u);
    for (const std::vector<AnimatorJobRecord*>& group : groups)
    {
        // The order of the groups is not checked. Each group is recognised by its hierarchy: outer
        // and inner give a size of 2, apart a size of 1.
        const bool shared = group.front()->access.hierarchy == records[0].access.hierarchy;
        EXPECT_EQ(group.size(), shared ? 2u : 1u);
        for (const AnimatorJobRecord* record : group)
            EXPECT_EQ(record->access.hierarchy, group.front()->access.hierarchy);
    }

    // With workers, both Animators of the shared hierarchy are written.
    CreateJobQueues(3);
    Frame(kFrame);
    Frame(kFrame);
    // The queues are shut down and destroyed before the bones are read, and so that following
    // tests do not inherit the workers.
    ShutdownJobQueues();
    DestroyJobQueues();
    for (Animator* animator : animators)
        EXPECT_NE(BonePosition(*animator, 2), Vector3f::zero) << animator->GetGameObject().GetName();
}

// A second graph's output over a clip that holds Bone3 still: the Animator
// evaluates its own controller playable first and blends the other source
// over it by that output's weight.
TEST_F(AnimatorEvaluationTest, TheSourcesOfAllOutputsAreMergedByTheirWeights)
{
    AnimationClip* hold = CreateObjectFromCode<AnimationClip>();
    // This clip does not go through MakeClipController, so it has to be registered here to be
    // freed.
    m_Objects.push_back(hold);
    AnimationCurveVector3 curve;
    KeyframeVector3 key;
    // The same value is added at the default time and again at 1.0, which makes the curve
    // constant. The held value therefore does not depend on when the clip is sampled.
    key.value = Vector3f(5.0f, 5.0f, 5.0f);
    curve.AddKey(key);
    key.time = 1.0f;
    curve.AddKey(key);
    hold->AddPositionCurve(curve, "Bone3");
    hold->GenerateMuscleClip();

    Animator& animator = MakeFigure("Merged");
    animator.GetGameObject().Activate();
    Frame(kFrame);
    // The position from the controller alone, used as the reference for what the second source
    // changes.
    const Vector3f alone = BonePosition(animator, 3);
    ASSERT_NE(alone, Vector3f::zero);

    DirectorManager& manager = *GetDirectorManagerPtr();
    PlayableGraph* graph = manager.CreateGraph("Other");
    AnimationClipPlayable* clip = NewGraphPlayable<AnimationClipPlayable>(*graph, manager);
    clip->SetClip(hold);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*graph, "Other");
    output->SetSourcePlayable(clip);
    // At weight 0.5 the result is half the controller's value plus half of 5. A controller y of 0
    // would give 2.5.
    output->SetWeight(0.5f);
    output->SetTarget(&animator);
    manager.PlayGraph(*graph);
    // Setting the target added the second output. The position in this list matters, since the
    // first source is the base that later ones are blended over.
    ASSERT_EQ(animator.GetOutputs().size(), 2u);
    EXPECT_EQ(animator.GetOutputs()[0].source.Get(), static_cast<Playable*>(animator.GetControllerPlayable())) << "its own first";

    Frame(kFrame);
    ASSERT_TRUE(animator.IsBound());
    const Vector3f merged = BonePosition(animator, 3);
    EXPECT_NE(merged, alone);
    // The controller's clips have moved on a frame since the reference was taken, so bounds are
    // used and not an exact value. Half of 5 is 2.5, which leaves room for a controller y down to
    // -1.
    EXPECT_GT(merged.y, 2.0f) << "half way to the held value";
    EXPECT_LT(merged.y, 5.0f);
    // The Animator is detached from the output before the graph that owns the output is destroyed,
    // so it does not keep a source from a destroyed graph.
    output->SetTarget(nullptr);
    manager.DestroyGraph(graph->GetGraphHandle());
}

// The write sets only the channels the clips animate: a bone with a rotation
// curve keeps its scene position and scale, a bone with a position curve its
// scene rotation and scale, while the animated channel moves frame by frame.
TEST_F(AnimatorEvaluationTest, AWrittenBoneKeepsTheSceneValuesOfTheChannelsNoClipAnimates)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    AnimationCurveQuaternion turn;
    AnimationCurveVector3 move;
    for (int k = 0; k <= 4; ++k)
    {
        KeyframeQuaternion rotation;
        rotation.time = 0.25f * float(k);
        // Radians about x, growing by 0.3 per key, so the rotation reaches 1.2 at time 1.0. The
        // quaternion takes half the angle, as usual.
        const float angle = 0.3f * float(k);
        rotation.value = Quaternionf(std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f));
        turn.AddKey(rotation);
        KeyframeVector3 position;
        position.time = rotation.time;
        position.value = Vector3f(float(k), 0.5f * float(k), -float(k));
        move.AddKey(position);
    }
    clip->AddRotationCurve(turn, "Bone0");
    clip->AddPositionCurve(move, "Bone1");
    AnimationClipSettings settings;
    settings.m_LoopTime = true;
    clip->SetAnimationClipSettings(settings);
    clip->GenerateMuscleClip();
    // One clip in both slots, so blending cannot hide which channels it animates.
    AnimatorController* controller = MakeClipController(clip, clip);

    Animator& animator = MakeFigure("Channels", kAnimatorCullNone, kAnimatorUpdateScaled, nullptr, controller);
    Transform& turned = animator.GetGameObject().GetTransform().GetChild(0);
    Transform& moved = animator.GetGameObject().GetTransform().GetChild(1);
    const Vector3f scenePosition(7.0f, 8.0f, 9.0f), sceneScale(2.0f, 3.0f, 4.0f);
    // Scene values are set while the figure is inactive, ahead of its first evaluation. Distinct
    // nonzero numbers per component make a reset to zero or one, or a swapped component, show up.
    turned.SetLocalPosition(scenePosition);
    turned.SetLocalScale(sceneScale);
    moved.SetLocalRotation(Quaternionf(0.0f, std::sin(0.4f), 0.0f, std::cos(0.4f)));
    moved.SetLocalScale(sceneScale);
    // Read back from the transform, so the exact comparisons below use the value as it is stored
    // and not the quaternion passed in.
    const Quaternionf sceneRotation = moved.GetLocalRotation();
    animator.GetGameObject().Activate();
    // Seeded with the scene values, so even the first frame has to change the animated channel.
    // Four frames cover 0.4 s, well inside the clip's one second.
    Quaternionf lastTurn = turned.GetLocalRotation();
    Vector3f lastMove = moved.GetLocalPosition();
    for (int frame = 0; frame < 4; ++frame)
    {
        Frame(kFrame);
        ASSERT_TRUE(animator.IsBound());
        EXPECT_EQ(turned.GetLocalPosition(), scenePosition) << "frame " << frame;
        EXPECT_EQ(turned.GetLocalScale(), sceneScale) << "frame " << frame;
        EXPECT_NE(turned.GetLocalRotation(), lastTurn) << "the rotation plays, frame " << frame;
        EXPECT_EQ(moved.GetLocalRotation(), sceneRotation) << "frame " << frame;
        EXPECT_EQ(moved.GetLocalScale(), sceneScale) << "frame " << frame;
        EXPECT_NE(moved.GetLocalPosition(), lastMove) << "the position plays, frame " << frame;
        lastTurn = turned.GetLocalRotation();
        lastMove = moved.GetLocalPosition();
    }
}

// A bone that only some of the controller's clips animate takes its scene
// value where the playing clips leave it out: blended with it by the
// clips' weights while one of two clips animates it, all of it once the
// state that plays only the other clip is reached, frame after frame.
TEST_F(AnimatorEvaluationTest, ABoneThePlayingClipsLeaveOutTakesItsSceneValue)
{
    // The second clip animates every bone but the last.
    AnimationClip* without = CreateObjectFromCode<AnimationClip>();
    // Stops at Bone2 on purpose. Bone3 is bound because the other clip animates it, yet this clip
    // has no value for it.
    for (int b = 0; b < 3; ++b)
    {
        AnimationCurveVector3 curve;
        KeyframeVector3 key;
        key.value = Vector3f(-1.0f, -2.0f, -3.0f);
        curve.AddKey(key);
        key.time = 1.0f;
        curve.AddKey(key);
        core::string path = "Bone";
        path += char('0' + b);
        without->AddPositionCurve(curve, path);
    }
    AnimationClipSettings settings;
    settings.m_LoopTime = true;
    without->SetAnimationClipSettings(settings);
    without->GenerateMuscleClip();
    AnimationClip* every = MakeControllerClip(1.0f);
    AnimatorController* controller = MakeClipController(every, without);

    Animator& animator = MakeFigure("LeftOut", kAnimatorCullNone, kAnimatorUpdateScaled, nullptr, controller);
    // Differs from what both clips give, so a bone left at zero or holding an old pose cannot pass
    // for one with its scene value.
    const Vector3f scene(7.0f, 8.0f, 9.0f);
    animator.GetGameObject().GetTransform().GetChild(3).SetLocalPosition(scene);
    animator.GetGameObject().Activate();
    // The first state blends both clips half and half ("Speed" 0.5).
    Frame(kFrame);
    ASSERT_TRUE(animator.IsBound());
    const Vector3f blended = BonePosition(animator, 3);
    // With z of 3 in the clip and 9 in the scene this is 1.5 + 4.5 = 6. If the missing clip
    // counted as zero the result would be 1.5, and if the weights were rescaled to the clip that
    // is there it would be 3.
    EXPECT_FLOAT_EQ(blended.z, 0.5f * 3.0f + 0.5f * scene.z) << "half the first clip's value, half the scene's";
    // 0.5 * 0 + 0.5 * -3 = -1.5, with no share for the scene value.
    EXPECT_FLOAT_EQ(BonePosition(animator, 0).z, 0.5f * 0.0f + 0.5f * -3.0f) << "a bone both clips animate";

    // "Waving" moves to the state of the second clip alone.
    ASSERT_EQ(AnimatorOperations::SetBoolID(animator, static_cast<int32_t>(kWaving), true), 1u);
    // These 0.6 s let the move to the other state finish. The values in between are mixtures of
    // both states and are not checked.
    for (int frame = 0; frame < 6; ++frame)
        Frame(kFrame);
    // Repeated frames show that the scene value is written anew and does not drift or fall back to
    // the last blended pose. Bone1 shows that the second clip alone is playing.
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(kFrame);
        EXPECT_EQ(BonePosition(animator, 3), scene) << "frame " << frame;
        EXPECT_EQ(BonePosition(animator, 1), Vector3f(-1.0f, -2.0f, -3.0f)) << "frame " << frame;
    }

    // A controller whose states play nothing: every bone its clips bind
    // keeps its scene value.
    AnimatorController* still = CreateObjectFromCode<AnimatorController>();
    still->SetName("Still");
    FillController(*still, {{1.0f}}, false);
    still->GetAnimationClipList().push_back(PPtr<AnimationClip>(every));
    still->AwakeAfterLoad(kAwakeLoadedFromDisk);
    // Only the controller is registered. Its clip already belongs to the fixture through the call
    // that made the first controller, and a second entry would delete it twice.
    m_Objects.push_back(still);
    Animator& idle = MakeFigure("Still", kAnimatorCullNone, kAnimatorUpdateScaled, nullptr, still);
    idle.GetGameObject().GetTransform().GetChild(2).SetLocalPosition(scene);
    idle.GetGameObject().Activate();
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame(kFrame);
        ASSERT_TRUE(idle.IsBound());
        EXPECT_EQ(BonePosition(idle, 2), scene) << "frame " << frame;
    }
}

// With job workers every figure is posed and written exactly once a frame:
// forty figures on four threads (six record ranges, so threads run more than
// one), each with a hierarchy of its own (each figure's write follows its
// pose in the same job), then with a second figure inside one of them (the
// writes follow all poses, one job per hierarchy). All figures started
// together, so each frame every one holds the same pose, a new one: a figure
// not written keeps the last frame's pose, one evaluated twice is ahead.
TEST_F(AnimatorEvaluationTest, WithWorkersEveryFigureIsPosedOnceAFrame)
{
    // Three workers plus the calling thread make the four threads. The queues stay up for both
    // rounds.
    CreateJobQueues(3);
    for (const bool shared : {false, true})
    {
        // Marks where this round's roots begin, so the cleanup at the end of the round leaves
        // earlier entries alone.
        const size_t firstRoot = m_GameObjects.size();
        std::vector<Animator*> figures;
        for (int i = 0; i < 40; ++i)
            figures.push_back(&MakeFigure("Crowd"));
        // The extra figure is the fifth child of figure 7, behind its bones, so reading bone 1 of
        // either figure still finds the right transform.
        if (shared)
            figures.push_back(&MakeFigure("Inner", kAnimatorCullNone, kAnimatorUpdateScaled, &figures[7]->GetGameObject()));
        // All figures are made before the first is activated, and no frame runs in between, so
        // they start at the same clip time and must agree from then on.
        for (Animator* figure : figures)
            figure->GetGameObject().Activate();
        Vector3f last = BonePosition(*figures[0], 1);
        for (int frame = 0; frame < 12; ++frame)
        {
            Frame(kFrame);
            // Figure 0 is the reference: it must differ from its own last pose, and all others
            // must equal it exactly. Exact comparison is possible because they evaluate the same
            // clips at the same times.
            const Vector3f pose = BonePosition(*figures[0], 1);
            EXPECT_NE(pose, last) << (shared ? "shared" : "apart") << ", frame " << frame;
            last = pose;
            int behind = 0;
            for (size_t f = 1; f < figures.size(); ++f)
                if (BonePosition(*figures[f], 1) != pose)
                    ++behind;
            EXPECT_EQ(behind, 0) << (shared ? "shared" : "apart") << ", frame " << frame;
        }
        LogCapture quiet;
        // Destroys this round's roots now so that the second round runs with its own figures
        // alone. The inner figure goes with the root it sits under.
        for (size_t r = firstRoot; r < m_GameObjects.size(); ++r)
            DestroyObjectChecked(m_GameObjects[r]);
        // Drops the destroyed roots from the list; TearDown would otherwise destroy them a second
        // time.
        m_GameObjects.resize(firstRoot);
        GetDirectorManagerPtr()->FlushCommands();
    }
    ShutdownJobQueues();
    DestroyJobQueues();
}

// The batch size is the square root rounded up, which keeps the number of jobs and the records in
// each about equal. Forty records give 7 per job and so six ranges.
TEST_F(AnimatorEvaluationTest, TheJobRangesHoldAboutTheSquareRootOfTheRecords)
{
    // The pairs sit on and just past perfect squares: 4 gives 2 but 5 gives 3, and 64 gives 8 but
    // 65 gives 9. No records give a size of 0.
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {64, 8}, {65, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(AnimatorEvaluation::MinimumRecordsPerJob(c[0]), c[1]) << c[0];
}

// A generic clip animates every kind of value through the two phases: a
// bone's position, rotation and scale, and a component's float, nested float,
// boolean (|value| > 0.001) and integer (floor(value + 0.5)) fields; the
// values follow the clip from frame to frame.
TEST_F(AnimatorEvaluationTest, AGenericClipAnimatesTransformsAndComponentValues)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    // Makes a straight line over two seconds. The slope is the whole change divided by 2, so from
    // 1 to 3 the value at time t is 1 + t. Without matching slopes the curve would ease and the
    // linear relation checked below would not hold.
    const auto vectorCurve = [](Vector3f from, Vector3f to)
    {
        AnimationCurveVector3 curve;
        KeyframeVector3 key;
        key.value = from;
        key.inSlope = key.outSlope = (to - from) * 0.5f;
        curve.AddKey(key);
        key.time = 2.0f;
        key.value = to;
        curve.AddKey(key);
        return curve;
    };
    // The same line for a single float: from 0 to 4 the value at time t is 2t.
    const auto floatCurve = [](float from, float to)
    {
        AnimationCurve curve;
        Keyframe key;
        key.value = from;
        key.inSlope = key.outSlope = (to - from) * 0.5f;
        curve.AddKey(key);
        key.time = 2.0f;
        key.value = to;
        curve.AddKey(key);
        return curve;
    };
    clip->AddPositionCurve(vectorCurve(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(3.0f, 2.0f, 3.0f)), "Bone0");
    AnimationCurveQuaternion turn;
    KeyframeQuaternion key;
    // Sine and cosine of 45 degrees, so the quaternion is a quarter turn about y. Both keys hold
    // it, which keeps the rotation constant.
    const float half = std::sqrt(0.5f);
    key.value = Quaternionf(0.0f, half, 0.0f, half);
    turn.AddKey(key);
    key.time = 2.0f;
    turn.AddKey(key);
    clip->AddRotationCurve(turn, "Bone1");
    clip->AddScaleCurve(vectorCurve(Vector3f(2.0f, 2.0f, 2.0f), Vector3f(2.0f, 2.0f, 2.0f)), "Bone2");
    const Type* type = TypeOf<AnimatorWriteTestComponent>();
    clip->AddFloatCurve(floatCurve(0.0f, 4.0f), "Bone3", type, "m_Speed", 0);
    clip->AddFloatCurve(floatCurve(0.75f, 0.75f), "Bone3", type, "m_Tint.g", 0);
    clip->AddFloatCurve(floatCurve(1.0f, 1.0f), "Bone3", type, "m_Visible", 0);
    // 2.6 tells rounding from truncation: floor(2.6 + 0.5) is 3, while cutting off the fraction
    // would give 2.
    clip->AddFloatCurve(floatCurve(2.6f, 2.6f), "Bone3", type, "m_Count", 0);
    clip->GenerateMuscleClip();
    AnimatorController* controller = MakeClipController(clip, clip);

    // Component fields bind through the binding cache the module creates.
    const bool ownsCache = GetAnimationBindingCache() == nullptr;
    // Created only when there is none yet, and ownership is remembered so that a cache made
    // elsewhere is left in place.
    if (ownsCache)
        CreateAnimationBindingCache();
    // A destructor does the cleanup because a failed ASSERT returns from the test early, and the
    // cache must be dropped on that path too.
    struct DropCache
    {
        bool owns;
        ~DropCache()
        {
            if (owns)
                DestroyAnimationBindingCache();
        }
    } dropCache{ownsCache};
    Animator& animator = MakeFigure("Generic", kAnimatorCullNone, kAnimatorUpdateScaled, nullptr, controller);
    Transform& root = animator.GetGameObject().GetTransform();
    // The component sits on the object the curves name as Bone3, and is added before activation so
    // that it is there when the curves are bound.
    AnimatorWriteTestComponent& values = AddTestComponent<AnimatorWriteTestComponent>(root.GetChild(3).GetGameObject());
    animator.GetGameObject().Activate();
    Frame(kFrame);
    ASSERT_TRUE(animator.IsBound());
    // x is 1 + t, so this also tells the clip time reached. The range allows for up to 0.3 s after
    // one frame.
    const float firstX = root.GetChild(0).GetLocalPosition().x;
    EXPECT_GE(firstX, 1.0f);
    EXPECT_LT(firstX, 1.3f);
    EXPECT_FLOAT_EQ(root.GetChild(0).GetLocalPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(root.GetChild(0).GetLocalPosition().z, 3.0f);
    const Quaternionf q = root.GetChild(1).GetLocalRotation();
    // Absolute values, because a quaternion and its negative are the same rotation and the
    // evaluation may give either.
    EXPECT_NEAR(std::fabs(q.y), half, 1e-4f);
    EXPECT_NEAR(std::fabs(q.w), half, 1e-4f);
    EXPECT_NEAR(root.GetChild(2).GetLocalScale().x, 2.0f, 1e-5f);
    // With x = 1 + t and the speed 2t, the speed is 2x - 2. Checking that relation proves both
    // curves were sampled at one time without needing to know that time.
    EXPECT_NEAR(values.m_Speed, 2.0f * firstX - 2.0f, 1e-4f) << "the float follows the same clip time";
    EXPECT_FLOAT_EQ(values.m_Tint.g, 0.75f);
    EXPECT_TRUE(values.m_Visible);
    EXPECT_EQ(values.m_Count, 3);

    for (int frame = 0; frame < 5; ++frame)
        Frame(kFrame);
    // Five frames of 0.1 s move x by 0.5. The threshold of 0.4 leaves some slack.
    EXPECT_GT(root.GetChild(0).GetLocalPosition().x, firstX + 0.4f) << "the position follows the clip";
    EXPECT_NEAR(values.m_Speed, 2.0f * root.GetChild(0).GetLocalPosition().x - 2.0f, 1e-4f);
    EXPECT_EQ(values.m_Count, 3);
}

// A script that unbinds its Animator (as changing its controller does) in
// "OnAnimatorMove" stops that Animator's later steps of the frame; another
// Animator goes on.
TEST_F(AnimatorEvaluationTest, AScriptThatUnbindsItsAnimatorStopsItsLaterSteps)
{
    Animator& stopped = MakeFigure("Stopped");
    AnimatorMoveTestReceiver& receiver = AddTestComponent<AnimatorMoveTestReceiver>(stopped.GetGameObject());
    // Runs inside the begin phase, while the evaluation is still working with this Animator's
    // record. The end phase that follows has to notice the lost binding and skip the write.
    receiver.hook = [](AnimatorMoveTestReceiver& self) { self.GetGameObject().QueryComponent<Animator>()->OnControllerModified(); };
    stopped.GetGameObject().Activate();
    // Evaluated in the same phases as the stopped one, so a bone that moved shows that the rest of
    // the batch was not abandoned.
    Animator& other = MakeFigure("Other");
    other.GetGameObject().Activate();
    Frame(kFrame);
    EXPECT_EQ(receiver.calls, 1);
    EXPECT_FALSE(stopped.IsBound());
    EXPECT_EQ(BonePosition(stopped, 1), Vector3f::zero) << "nothing written after the script";
    EXPECT_NE(BonePosition(other, 1), Vector3f::zero);
}

// The root-motion step: scripts first, else a body that takes the motion,
// else the transform.
class AnimatorRootMotionStepTest : public AnimatorEvaluationTest
{
protected:
    // The base SetUp goes first, since it registers the classes and makes the lists this one adds
    // to.
    void SetUp() override
    {
        AnimatorEvaluationTest::SetUp();
        // The root walks one unit along x per second.
        AnimationClip* walk = CreateObjectFromCode<AnimationClip>();
        AnimationCurveVector3 curve;
        for (int k = 0; k <= 2; ++k)
        {
            KeyframeVector3 key;
            key.time = float(k);
            key.value = Vector3f(float(k), 0.0f, 0.0f);
            // A slope equal to the rise between neighbouring keys makes x equal to the time all
            // along the clip, so a frame's motion is the same wherever in the clip it falls.
            key.inSlope = key.outSlope = Vector3f(1.0f, 0.0f, 0.0f);
            curve.AddKey(key);
        }
        walk->AddPositionCurve(curve, "");
        walk->GenerateMuscleClip();
        m_Walk = MakeClipController(walk, walk);
    }
    // A figure with the walking controller. The flag asks for built-in root motion; who takes the
    // motion still depends on the receivers a test adds.
    Animator& MakeWalker(const char* name, bool applyRootMotion)
    {
        Animator& animator = MakeFigure(name, kAnimatorCullNone, kAnimatorUpdateScaled, nullptr, m_Walk);
        animator.SetApplyRootMotion(applyRootMotion);
        return animator;
    }
    // World x, which for a walker without a parent is also its local x. It stays 0 as long as
    // nothing moves the transform.
    static float X(Animator& animator) { return animator.GetGameObject().GetTransform().GetPosition().x; }

    AnimatorController* m_Walk = nullptr;
};

// The clip does move the root here, so a zero delta and an identity rotation mean the motion step
// was skipped, not that there was nothing to compute.
TEST_F(AnimatorRootMotionStepTest, WithoutRootMotionOrAReceiverNoDeltaIsComputed)
{
    Animator& animator = MakeWalker("Still", false);
    animator.GetGameObject().Activate();
    Frame(kFrame);
    Frame(kFrame);
    EXPECT_EQ(animator.GetRootMotion().deltaPosition, Vector3f::zero);
    const Quaternionf q = animator.GetRootMotion().deltaRotation;
    EXPECT_EQ(q, Quaternionf::identity());
}

TEST_F(AnimatorRootMotionStepTest, BuiltInRootMotionMovesTheTransformUnscaledForAGenericFigure)
{
    Animator& animator = MakeWalker("Walker", true);
    animator.GetGameObject().Activate();
    Frame(kFrame);
    Frame(kFrame);
    const float delta = animator.GetRootMotion().deltaPosition.x;
    // One unit per second over 0.1 s gives 0.1.
    EXPECT_NEAR(delta, kFrame, 1e-4f) << "the clip's own step: a generic avatar has no human scale";
    EXPECT_GT(X(animator), 0.0f) << "the transform took the motion";
    // The difference over one more frame is compared with the delta reported for that frame, so
    // motion applied twice or a frame late with a changed value would show.
    const float before = X(animator);
    Frame(kFrame);
    EXPECT_NEAR(X(animator) - before, animator.GetRootMotion().deltaPosition.x, 1e-4f);
}

TEST_F(AnimatorRootMotionStepTest, AScriptReceiverOrABodyTakesTheMotionInsteadOfTheTransform)
{
    Animator& scripted = MakeWalker("Scripted", true);
    AnimatorMoveTestReceiver& script = AddTestComponent<AnimatorMoveTestReceiver>(scripted.GetGameObject());
    // A body on the same object as the script receiver checks the precedence: it would take the
    // motion if the script were not there.
    AnimatorBodyTestReceiver& ignored = AddTestComponent<AnimatorBodyTestReceiver>(scripted.GetGameObject());
    scripted.GetGameObject().Activate();
    Animator& carried = MakeWalker("Carried", true);
    AnimatorBodyTestReceiver& body = AddTestComponent<AnimatorBodyTestReceiver>(carried.GetGameObject());
    carried.GetGameObject().Activate();
    for (int f = 0; f < 3; ++f)
        Frame(kFrame);

    // One call per frame over three frames, even though built-in root motion is switched on for
    // this figure.
    EXPECT_EQ(script.calls, 3);
    EXPECT_GT(scripted.GetRootMotion().deltaPosition.x, 0.0f) << "the script reads the motion";
    EXPECT_EQ(ignored.calls, 0) << "a script receiver suppresses the built-in motion";
    EXPECT_FLOAT_EQ(X(scripted), 0.0f);

    EXPECT_EQ(body.calls, 3);
    EXPECT_GT(body.moved.x, 0.0f) << "the body moved";
    // The receiver only notes the motion it is given, so a transform still at 0 shows that the
    // Animator did not apply the motion as well.
    EXPECT_FLOAT_EQ(X(carried), 0.0f) << "and the transform was left to it";
}
} // namespace animator_evaluation_tests

namespace animator_evaluation_tests
{
// A human figure: "Rig" over "Hips" over "Spine", the avatar's skeleton a root
// over the two, the hips and the spine its human's first two bones; a
// controller of three layers, the middle one without the IK pass.
class HumanoidEvaluationTest : public AnimatorEvaluationTest
{
protected:
    // Fills the avatar's constant by hand. Its records come from the avatar's own allocator and
    // are not registered separately; only the avatar itself goes into m_Objects.
    void SetUp() override
    {
        AnimatorEvaluationTest::SetUp();
        m_Avatar = CreateObjectFromCode<Avatar>();
        m_Objects.push_back(m_Avatar);
        memory::ChainedAllocator& allocator = m_Avatar->GetAllocator();
        AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
        Skeleton* skeleton = animatortest::MakeHipsSpineSkeleton(allocator);
        uint32_t ids = 0;
        avatar->m_AvatarSkeleton.Set(skeleton);
        Human* human = NewBlobRecord<Human>(allocator);
        Skeleton* humanSkeleton = NewBlobRecord<Skeleton>(allocator);
        BlobArrayResize(humanSkeleton->m_Node, humanSkeleton->m_Count, allocator, 2);
        BlobArrayResize4(humanSkeleton->m_ID, ids, allocator, 2);
        humanSkeleton->m_Node[1].m_ParentId = 0;
        human->m_Skeleton.Set(humanSkeleton);
        human->m_HumanBoneIndex[0] = 0;
        human->m_HumanBoneIndex[1] = 1;
        avatar->m_Human.Set(human);
        // Maps the human skeleton's nodes to the avatar's: node 0 to 1 and node 1 to 2. The shift
        // by one comes from the avatar's extra root in front of the hips.
        BlobArrayResize4(avatar->m_HumanSkeletonIndexArray, avatar->m_HumanSkeletonIndexCount, allocator, 2);
        avatar->m_HumanSkeletonIndexArray[0] = 1;
        avatar->m_HumanSkeletonIndexArray[1] = 2;
        m_Avatar->SetConstant(avatar, 0);

        m_Layered = CreateObjectFromCode<AnimatorController>();
        m_Layered->SetName("Layered");
        FillController(*m_Layered, {{1.0f}, {1.0f}, {1.0f}});
        // The getter gives a const view, so the cast is needed to switch the flag off. It is done
        // before AwakeAfterLoad and before an Animator uses the controller.
        ControllerConstant* constant = const_cast<ControllerConstant*>(m_Layered->GetControllerConstant(false));
        ASSERT_NE(constant, nullptr);
        constant->m_LayerArray[1]->m_IKPass = false;
        // This clip is already registered by the base fixture, so only the controller is added to
        // the list below.
        m_Layered->GetAnimationClipList().push_back(PPtr<AnimationClip>(m_Clips[0]));
        m_Layered->AwakeAfterLoad(kAwakeLoadedFromDisk);
        m_Objects.push_back(m_Layered);
    }

    // Like MakeFigure, but with an avatar and nested transforms whose names follow the avatar's
    // skeleton. The result is inactive until the test activates it.
    Animator& MakeHuman(const char* name)
    {
        GameObject& root = MakeTestGameObject(name, false);
        m_GameObjects.push_back(&root);
        GameObject& rig = MakeTestChild(root, "Rig");
        GameObject& hips = MakeTestChild(rig, "Hips");
        MakeTestChild(hips, "Spine");
        Animator* animator = CreateObjectFromCode<Animator>();
        animator->SetControllerReference(PPtr<RuntimeAnimatorController>(m_Layered));
        animator->SetAvatarReference(PPtr<Avatar>(m_Avatar));
        root.AddComponentInternal(animator);
        return *animator;
    }

    Avatar* m_Avatar = nullptr;
    AnimatorController* m_Layered = nullptr;
};

// The hook records what it sees in every pass, and the test compares that over two frames: first
// which layers call it, then what is left of a goal set from outside.
TEST_F(HumanoidEvaluationTest, TheIKPassRunsForEachLayerWithTheFlagAndSeesOnlyGoalsSetDuringIt)
{
    Animator& animator = MakeHuman("Human");
    AnimatorIKTestReceiver& receiver = AddTestComponent<AnimatorIKTestReceiver>(animator.GetGameObject());
    // Statics let the hook report without capturing anything. They outlive the test body, so the
    // recorded weights are cleared before use.
    static bool s_InPass = false;
    static std::vector<float> s_SeenWeights;
    s_SeenWeights.clear();
    receiver.hook = [](AnimatorIKTestReceiver& self, int32_t)
    {
        Animator& owner = *self.GetGameObject().QueryComponent<Animator>();
        // Sampled from inside the callback, since the flag is set only for the length of the pass;
        // after the frame it must be off again.
        s_InPass = (owner.GetBusyFlags() & kAnimatorBusyIKPass) != 0;
        HumanPose& goals = *owner.GetAvatarOutput()->m_HumanPoseGoal;
        // The hook reads goal 0 but writes goal 1, so a nonzero weight seen here could come only
        // from outside the pass.
        s_SeenWeights.push_back(goals.m_GoalArray[0].m_WeightT);
        // Set during the pass: the next pass of the frame solves it.
        goals.m_GoalArray[1].m_WeightT = 1.0f;
    };
    animator.GetGameObject().Activate();
    ASSERT_TRUE(animator.GetAvatarBindings() != nullptr && animator.GetAvatarConstant()->IsHuman());

    Frame(kFrame);
    ASSERT_TRUE(animator.IsBound());
    ASSERT_EQ(animator.GetMaxLayerCount(), 3);
    // Layer 1 has its flag switched off in SetUp, which leaves 0 and 2.
    EXPECT_EQ(receiver.layers, (std::vector<int32_t>{0, 2})) << "the layers with the IK pass, in order";
    EXPECT_TRUE(s_InPass);
    EXPECT_EQ(animator.GetBusyFlags() & kAnimatorBusyIKPass, 0u);

    // A goal weight set between frames is gone when the pass runs.
    receiver.layers.clear();
    s_SeenWeights.clear();
    animator.GetAvatarOutput()->m_HumanPoseGoal->m_GoalArray[0].m_WeightT = 1.0f;
    Frame(kFrame);
    EXPECT_EQ(receiver.layers, (std::vector<int32_t>{0, 2})) << "twice every frame";
    ASSERT_EQ(s_SeenWeights.size(), 2u);
    // The test set this weight to 1 just before the frame. Reading 0 already in the first pass
    // shows the clearing happens ahead of the passes and not between them.
    EXPECT_EQ(s_SeenWeights[0], 0.0f) << "the retarget step cleared it";
    EXPECT_EQ(s_SeenWeights[1], 0.0f);
}
} // namespace animator_evaluation_tests

namespace animator_evaluation_tests
{
// A generic figure without a transform hierarchy at (10, 0, 0): its
// avatar's skeleton is the root, "Hips" (1 above it) and "Hips/Spine" (0.5
// above that); its clip moves the hips to (2, 1, 0).
class AnimatorFlatFigureTest : public AnimatorEvaluationTest
{
protected:
    // Builds the avatar, clip and controller, then binds at once so that tests can query the pose
    // before a frame has run. The figure is returned active.
    Animator* MakeFlatFigure()
    {
        Avatar* asset = CreateObjectFromCode<Avatar>();
        m_Objects.push_back(asset);
        memory::ChainedAllocator& allocator = asset->GetAllocator();
        AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
        m_Avatar = avatar;
        Skeleton* skeleton = NewBlobRecord<Skeleton>(allocator);
        BlobArrayResize(skeleton->m_Node, skeleton->m_Count, allocator, 3);
        uint32_t ids = 0;
        BlobArrayResize4(skeleton->m_ID, ids, allocator, 3);
        skeleton->m_ID[0] = 0;
        // The ids are hashes of the paths below the root. They must match the clip's path and the
        // mesh's bone hashes, because without transforms nothing else ties those to the skeleton's
        // nodes.
        skeleton->m_ID[1] = controllertest::Hash("Hips");
        skeleton->m_ID[2] = controllertest::Hash("Hips/Spine");
        // Parents come before their children, and -1 marks the root as having none.
        skeleton->m_Node[0].m_ParentId = -1;
        skeleton->m_Node[1].m_ParentId = 0;
        skeleton->m_Node[2].m_ParentId = 1;
        avatar->m_AvatarSkeleton.Set(skeleton);
        SkeletonPose* pose = NewBlobRecord<SkeletonPose>(allocator);
        BlobArrayResize(pose->m_X, pose->m_Count, allocator, 3);
        for (uint32_t n = 0; n < 3; ++n)
            pose->m_X[n] = xform();
        // Positions are relative to the parent, so in the figure's space the spine is at 1 + 0.5 =
        // 1.5.
        pose->m_X[1].t = float3(0.0f, 1.0f, 0.0f);
        pose->m_X[2].t = float3(0.0f, 0.5f, 0.0f);
        avatar->m_AvatarSkeletonPose.Set(pose);
        avatar->m_RootMotionBoneIndex = -1;
        asset->SetConstant(avatar, 0);

        AnimationClip* move = CreateObjectFromCode<AnimationClip>();
        AnimationCurveVector3 curve;
        KeyframeVector3 key;
        // Keeps the default height of 1 and changes x alone, so an x of 2 marks the evaluated pose
        // and an x of 0 the default one.
        key.value = Vector3f(2.0f, 1.0f, 0.0f);
        curve.AddKey(key);
        key.time = 1.0f;
        curve.AddKey(key);
        move->AddPositionCurve(curve, "Hips");
        move->GenerateMuscleClip();
        AnimatorController* controller = MakeClipController(move, move);

        GameObject& root = MakeTestGameObject("Flat", false);
        m_GameObjects.push_back(&root);
        // Off the origin on purpose: a result in world space would be 10 or 12 in x where the
        // tests expect 0 or 2.
        root.GetTransform().SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
        Animator* animator = CreateObjectFromCode<Animator>();
        animator->SetControllerReference(PPtr<RuntimeAnimatorController>(controller));
        animator->SetAvatarReference(PPtr<Avatar>(asset));
        // Set before the component is added, so the Animator binds to the avatar's skeleton and
        // does not look for child transforms.
        animator->SetHasTransformHierarchy(false);
        root.AddComponentInternal(animator);
        root.Activate();
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // The tests assert the binding themselves after the call.
        EXPECT_TRUE(animator->EnsureBound());
        animator->RefreshEvaluationConstant();
        return animator;
    }
    // Points into the avatar asset's allocator and lives as long as that asset. Tests use it to
    // set the default pose later, since MakeFlatFigure leaves that unset.
    gestalo::AvatarConstant* m_Avatar = nullptr;
};

// A skinned mesh on the figure, with no bone transforms, is skinned from the
// pose the Animator's write step computed, by a job after the Animator's
// evaluation whose fence the Animator then holds.
TEST_F(AnimatorFlatFigureTest, ASkinnedFigureFollowsItsAnimatorsEvaluatedPoseThroughAJobAfterTheAnimator)
{
    // Declared ahead of everything else, so these overrides cover the installs below and end only
    // after the test body has taken them down.
    Seam<SkinnedMeshAnimation>::ScopedOverride keepSkinning;
    Seam<SkinnedMeshDeformation>::ScopedOverride keepDeformation;
    Seam<IAnimationInterface>::ScopedOverride keepInterface;
    Seam<GestaloAnimation>::ScopedOverride keepModule(nullptr);
    CreateAnimationInterface();
    InstallAnimatorSkinning();
    Animator* animator = MakeFlatFigure();
    ASSERT_TRUE(animator->IsBound());
    // Before any evaluation the skinning reads the avatar's default pose.
    m_Avatar->m_DefaultPose.Set(m_Avatar->m_AvatarSkeletonPose.Get());

    Mesh* mesh = CreateObjectFromCode<Mesh>();
    m_Objects.push_back(mesh);
    // Mesh bone 0 is the hips and bone 1 the spine, nodes 1 and 2 of the skeleton. The link is
    // made by hash and not by position.
    const uint32_t hashes[2] = {controllertest::Hash("Hips"), controllertest::Hash("Hips/Spine")};
    mesh->SetBoneNameHashes(hashes, 2);
    Matrix4x4f binds[2];
    // With identity bind poses a skin matrix is just the bone's matrix in the figure's space, so
    // bone positions can be read from it directly.
    binds[0].SetIdentity();
    binds[1].SetIdentity();
    mesh->SetBindPoses(binds, 2);
    SkinnedMeshRenderer& renderer = AddTestComponent<SkinnedMeshRenderer>(animator->GetGameObject());
    renderer.SetMesh(mesh);
    ASSERT_TRUE(renderer.GetBones().empty());

    alignas(16) Matrix4x4f skin[2];
    // Schedules the skinning, checks that the Animator holds the same fence, then waits. The
    // matrices may be read only after the wait, and the fence is compared before it. A failed
    // ASSERT leaves only this lambda, not the test.
    const auto skinNow = [&](const char* when)
    {
        JobFence fence;
        ASSERT_TRUE(SkinnedMeshRenderer::CalculateSkinMatrices(renderer, fence, skin, 2, nullptr)) << when;
        EXPECT_EQ(animator->GetEvaluationFence(), fence) << when << ": the Animator holds the skinning's fence";
        SyncFence(fence);
    };
    skinNow("at rest");
    EXPECT_EQ(renderer.GetAnimatorRootIndex(), 0) << "the renderer on the Animator's own object";
    // 0 and not 10: the place of the figure in the world is left out.
    EXPECT_NEAR(skin[0].GetPosition().x, 0.0f, 1e-5f);
    EXPECT_NEAR(skin[0].GetPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(skin[1].GetPosition().y, 1.5f, 1e-5f);

    // A second round covers a frame that starts while the Animator still holds the fence of the
    // skinning before it.
    for (int frame = 0; frame < 2; ++frame)
    {
        // The next frame's first phase waits for the skinning before the
        // pose changes.
        Frame(kFrame);
        ASSERT_TRUE(animator->IsPoseWritten());
        skinNow("evaluated");
        EXPECT_NEAR(skin[0].GetPosition().x, 2.0f, 1e-5f) << "the clip's hips in the figure's space";
        EXPECT_NEAR(skin[0].GetPosition().y, 1.0f, 1e-5f);
        // The clip does not animate the spine. It takes x from its parent and keeps its own
        // offset, so y is 1 + 0.5.
        EXPECT_NEAR(skin[1].GetPosition().x, 2.0f, 1e-5f) << "the spine follows its hips";
        EXPECT_NEAR(skin[1].GetPosition().y, 1.5f, 1e-5f);
    }
    // One reference is the mesh's own. A higher count would mean that a finished job still held
    // the shared data.
    EXPECT_EQ(mesh->GetSharedMeshData().GetRefCount(), 1) << "each job dropped its reference";

    // Taken down in reverse: the renderer lets go of the Animator first, then the skinning is
    // removed, then the interface goes.
    renderer.UnbindAnimator();
    RemoveAnimatorSkinning();
    DestroyAnimationInterface();
}

// The pose skinned meshes read is in the Animator's space: the avatar's
// default pose before anything is written (the transform's place left out),
// then the pose this frame's write step computed, relative to its root.
TEST_F(AnimatorFlatFigureTest, TheSkinningPoseIsTheWrittenPoseOrTheDefaultPoseInTheAnimatorsSpace)
{
    Animator* animator = MakeFlatFigure();
    ASSERT_TRUE(animator->IsBound());
    GameObject& root = animator->GetGameObject();
    const TransformAccess access = root.GetTransform().GetTransformAccess();
    Animator::SkinningPose none;
    // MakeFlatFigure sets no default pose and no frame has run, so there is no source for a pose.
    // The failed call leaves no temporary memory to release.
    EXPECT_FALSE(animator->GetSkinningPose(2, access, none)) << "no default pose and nothing written";
    EXPECT_EQ(none.temporary, nullptr);

    m_Avatar->m_DefaultPose.Set(m_Avatar->m_AvatarSkeletonPose.Get());
    Animator::SkinningPose before;
    ASSERT_TRUE(animator->GetSkinningPose(2, access, before));
    // A successful call hands temporary memory to the caller, to be released with
    // DestroySkinningPose once the matrices have been read.
    ASSERT_NE(before.temporary, nullptr);
    // One matrix per skeleton node, the root included, so index 1 is the hips and index 2 the
    // spine.
    ASSERT_EQ(before.count, 3u);
    EXPECT_FLOAT_EQ(before.matrices[2].GetPosition().x, 0.0f) << "nothing written yet: the default pose";
    EXPECT_FLOAT_EQ(before.matrices[2].GetPosition().y, 1.5f);
    // Also clears both pointers, so the struct does not go on naming released memory.
    Animator::DestroySkinningPose(before);
    EXPECT_EQ(before.temporary, nullptr);
    EXPECT_EQ(before.matrices, nullptr);

    Frame(kFrame);
    ASSERT_TRUE(animator->IsPoseWritten());
    Animator::SkinningPose written;
    ASSERT_TRUE(animator->GetSkinningPose(2, access, written));
    ASSERT_EQ(written.count, 3u);
    // The same query now takes its other source. The default pose is still set but gives way to
    // the pose written this frame: x is 2 and not 0.
    EXPECT_FLOAT_EQ(written.matrices[1].GetPosition().x, 2.0f) << "the write step's pose: the clip's hips in the figure's space";
    EXPECT_FLOAT_EQ(written.matrices[2].GetPosition().y, 1.5f);
    // A w of 1 is the identity rotation, as the figure's root was never turned.
    EXPECT_FLOAT_EQ(written.rootRotation.w, 1.0f);
    Animator::DestroySkinningPose(written);
    EXPECT_EQ(written.temporary, nullptr);
}
} // namespace animator_evaluation_tests
