/*
 * Steps Animators through the director's phases on a hand-driven clock and checks what comes out:
 * bone positions, root motion, IK passes, merged sources and the pose for skinning. A test builds
 * an inactive figure, adds message receivers, activates it and then runs frames. In a frame the
 * begin phase does the root motion with its messages and the end phase writes the pose, so a
 * counter can rise while the bones stay put. Derived fixtures add a walking clip or a human avatar
 * to the base fixture's clips and controller. Teardown removes the figures first and the assets
 * they use afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorEvaluation.h"
#include "Runtime/Animation/Data/AvatarEvaluation.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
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

// Animators updated through the director's two animation phases, frame by
// frame on a clock the tests step themselves.
namespace animator_evaluation_tests
{
using namespace controllertest;

// In seconds. Zero is passed instead where a test needs a frame in which no time passes.
constexpr float kFrame = 0.1f;

// Keeps two lists for cleanup: top-level game objects, and the assets they refer to. Whatever a
// test creates has to end up in just one of them, or below a listed game object.
class AnimatorEvaluationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        // Done before any clip or controller is made, so the muscle names are ready for whatever
        // looks them up.
        InitializeMuscleCurveTable();
        // The manager outlives the test: it is created once and teardown leaves it in place for
        // the next.
        if (GetDirectorManagerPtr() == nullptr)
            CreateDirectorManager();
        // A process-wide state that one of the tests switches off, so the old value is kept for
        // teardown.
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        m_Clips[0] = MakeControllerClip(1.0f);
        m_Clips[1] = MakeControllerClip(-2.0f);
        m_Controller = MakeClipController(m_Clips[0], m_Clips[1]);
    }
    void TearDown() override
    {
        // Captures what is logged while the objects are taken apart, until the end of this
        // function.
        LogCapture quiet;
        // The list holds only top-level objects; bones and nested figures go with their parents.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        // Lets queued director commands finish before the clips and controllers are deleted.
        GetDirectorManagerPtr()->FlushCommands();
        // Runs after the figures are gone, so no Animator is left that refers to one of these.
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        SetIsWorldPlaying(m_WasPlaying);
    }

    // Takes over both clips: they join m_Objects and teardown deletes them, so a caller must not
    // list them again. Passing one clip for both slots is allowed.
    AnimatorController* MakeClipController(AnimationClip* a, AnimationClip* b)
    {
        AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
        controller->SetName("Figure");
        // One inner list makes one layer; the three lists in HumanoidEvaluationTest make three.
        FillController(*controller, {{1.0f}}, true);
        controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(a));
        controller->GetAnimationClipList().push_back(PPtr<AnimationClip>(b));
        // Waits until the constant and the clip list are both filled, since this is where the
        // controller takes them up.
        controller->AwakeAfterLoad(kAwakeLoadedFromDisk);
        m_Objects.push_back(controller);
        m_Objects.push_back(a);
        // The walking controller passes the same clip twice; listing it twice would delete it
        // twice.
        if (b != a)
            m_Objects.push_back(b);
        return controller;
    }

    // A figure of four bones below its root; the Animator is added before
    // the game object becomes active (under parent, when given).
    Animator& MakeFigure(const char* name, AnimatorCullingMode culling = kAnimatorCullNone, AnimatorUpdateMode mode = kAnimatorUpdateScaled,
                         GameObject* parent = nullptr, RuntimeAnimatorController* controller = nullptr)
    {
        // Created inactive, so receivers can still be added; the test calls Activate when the
        // figure is complete.
        GameObject& root = MakeTestGameObject(name, false);
        // A nested figure is not listed for cleanup because destroying its parent takes it along.
        if (parent != nullptr)
            root.GetTransform().SetParent(&parent->GetTransform(), kLocalPositionStays);
        else
            m_GameObjects.push_back(&root);
        for (int b = 0; b < 4; ++b)
        {
            core::string bone = "Bone";
            // Gives "Bone0" to "Bone3", the names that clip curves use as paths.
            bone += char('0' + b);
            MakeTestChild(root, bone.c_str(), true);
        }
        Animator* animator = CreateObjectFromCode<Animator>();
        animator->SetControllerReference(PPtr<RuntimeAnimatorController>(controller != nullptr ? controller : m_Controller));
        animator->SetCullingModeField(culling);
        animator->SetUpdateModeField(mode);
        // Attached only after controller, culling and update mode are set, so it never stands on
        // the game object half configured.
        root.AddComponentInternal(animator);
        return *animator;
    }
    // Child index and bone number agree because the bones are the first children added; a nested
    // figure is appended after them.
    static Vector3f BonePosition(Animator& animator, int bone)
    {
        return animator.GetGameObject().GetTransform().GetChild(size_t(bone)).GetLocalPosition();
    }
    // One frame: the time sample, then the two animation phases.
    static void Frame(float dt, float unscaledDt = -1.0f, float timeScale = 1.0f)
    {
        DirectorManager& manager = *GetDirectorManagerPtr();
        // The default of -1 stands for "the same as dt". Time must be sampled before the phases
        // run, for they work with the deltas taken here.
        manager.SampleTime({timeScale, dt, unscaledDt < 0.0f ? dt : unscaledDt, 0.02f});
        // The order matters: the end phase writes the pose from what the begin phase evaluated.
        manager.RunPhase(kDirectorUpdateAnimationBegin);
        manager.RunPhase(kDirectorUpdateAnimationEnd);
    }

    AnimationClip* m_Clips[2] = {};
    AnimatorController* m_Controller = nullptr;
    // Top-level figures only.
    std::vector<GameObject*> m_GameObjects;
    // Clips, controllers and avatars, deleted after the game objects.
    std::vector<Object*> m_Objects;
    bool m_WasPlaying = false;
};

TEST_F(AnimatorEvaluationTest, AFigureIsPosedByItsControllerEveryFrame)
{
    Animator& animator = MakeFigure("Posed");
    animator.GetGameObject().Activate();
    // Activation alone writes nothing, so a later non-zero position must come from a frame.
    ASSERT_EQ(BonePosition(animator, 1), Vector3f::zero);
    Frame(kFrame);
    ASSERT_TRUE(animator.IsBound());
    const Vector3f first = BonePosition(animator, 1);
    EXPECT_NE(first, Vector3f::zero) << "the pose was written";
    EXPECT_FLOAT_EQ(first.z, 1.0f) << "the clips' constant third component";
    // A second frame with the same step separates a pose that follows time from one that was
    // written once.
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
        int movesAfterFrames[3];
    };
    // Counts after three frames of 0, 0.1 and 0.1 seconds. In the last row the frame without time
    // leaves the request standing, so the second frame still calls the script. That frame clears
    // the request, and the third adds nothing: 1, 2, 2.
    const Case cases[] = {{kAnimatorCullNone, {1, 2, 3}}, {kAnimatorCullPoseWrite, {1, 2, 3}}, {kAnimatorCullAll, {1, 2, 2}}};
    for (const Case& c : cases)
    {
        // Figures of earlier rows stay alive and go on being updated, but each has a receiver of
        // its own, so the counts do not mix.
        Animator& animator = MakeFigure("Culled", c.mode);
        AnimatorMoveTestReceiver& receiver = AddTestComponent<AnimatorMoveTestReceiver>(animator.GetGameObject());
        animator.GetGameObject().Activate();
        EXPECT_EQ(animator.IsVisible(), c.mode == kAnimatorCullNone);

        // A step of zero seconds still runs the first phase, but does not count as the full
        // evaluation that was asked for.
        Frame(0.0f);
        EXPECT_EQ(receiver.calls, c.movesAfterFrames[0]) << c.mode;
        EXPECT_TRUE(animator.IsFullEvaluationRequested()) << "a frame without time leaves the request";
        Frame(kFrame);
        EXPECT_EQ(receiver.calls, c.movesAfterFrames[1]) << c.mode;
        EXPECT_FALSE(animator.IsFullEvaluationRequested()) << c.mode;
        Frame(kFrame);
        EXPECT_EQ(receiver.calls, c.movesAfterFrames[2]) << c.mode;
        // Read after all three frames, so a single pose write in any of them would show.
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
    // Runs the two animation phases only, which a physics Animator must sit out.
    Frame(kFrame);
    EXPECT_EQ(receiver.calls, 0) << "nothing in the animation phases";
    EXPECT_EQ(BonePosition(animator, 1), Vector3f::zero);

    DirectorManager& manager = *GetDirectorManagerPtr();
    // The fixed phases have a time sample of their own; it replaces the 0.1 second step of the
    // frame before.
    manager.FixedSampleTime({1.0f, 0.02f, 0.02f, 0.02f});
    manager.RunPhase(kDirectorFixedUpdate);
    EXPECT_EQ(receiver.calls, 1) << "the first step in FixedUpdate";
    EXPECT_EQ(BonePosition(animator, 1), Vector3f::zero) << "the pose waits for the second";
    // The pose is written only here, after the point where physics would have run.
    manager.RunPhase(kDirectorFixedUpdatePostPhysics);
    EXPECT_NE(BonePosition(animator, 1), Vector3f::zero);
    ASSERT_NE(animator.GetAvatarInput(), nullptr);
    // Not the 0.1 of the earlier frame, which shows that the delta came from the fixed sample.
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
    // The three numbers fit together: 0.1 seconds of real time at half speed is 0.05 seconds of
    // scaled time. The deltas differ, so it is plain which of them each Animator took.
    Frame(0.05f, 0.1f, 0.5f);
    ASSERT_NE(scaled.GetAvatarInput(), nullptr);
    ASSERT_NE(unscaled.GetAvatarInput(), nullptr);
    EXPECT_FLOAT_EQ(scaled.GetAvatarInput()->m_DeltaTime, 0.05f);
    EXPECT_FLOAT_EQ(unscaled.GetAvatarInput()->m_DeltaTime, 0.1f);

    // The setting is process-wide; teardown puts the old value back.
    SetIsWorldPlaying(false);
    Frame(0.05f, 0.1f, 0.5f);
    EXPECT_FLOAT_EQ(unscaled.GetAvatarInput()->m_DeltaTime, 0.05f) << "not playing: the graph's delta";
}

// Transforms of one hierarchy share their storage, so two Animators in it must be written by the
// same job and not side by side.
TEST_F(AnimatorEvaluationTest, RecordsOfOneHierarchyFormOneWriteGroup)
{
    Animator& outer = MakeFigure("Outer");
    Animator& inner = MakeFigure("Inner", kAnimatorCullNone, kAnimatorUpdateScaled, &outer.GetGameObject());
    Animator& apart = MakeFigure("Apart");
    outer.GetGameObject().Activate();
    inner.GetGameObject().Activate();
    apart.GetGameObject().Activate();
    AnimatorJobRecord records[3];
    // The two figures of the shared hierarchy are kept apart in the list, so grouping only
    // neighbours would give three groups and fail.
    Animator* animators[3] = {&outer, &apart, &inner};
    std::vector<AnimatorJobRecord*> list;
    for (int i = 0; i < 3; ++i)
    {
        records[i].animator = animators[i];
        // Taken after the figures are parented and active, because parenting decides which
        // hierarchy a transform belongs to.
        records[i].access = animators[i]->GetGameObject().GetTransform().GetTransformAccess();
        list.push_back(&records[i]);
    }
    // The premise of the test: the nested figure really shares the outer one's hierarchy.
    ASSERT_EQ(records[0].access.hierarchy, records[2].access.hierarchy);
    const std::vector<std::vector<AnimatorJobRecord*>> groups = AnimatorEvaluation::GroupByHierarchy(list);
    ASSERT_EQ(groups.size(), 2u);
    for (const std::vector<AnimatorJobRecord*>& group : groups)
    {
        // The order of the groups is left open, so each is recognized by its hierarchy: two
        // records in the shared one, one in the other.
        const bool shared = group.front()->access.hierarchy == records[0].access.hierarchy;
        EXPECT_EQ(group.size(), shared ? 2u : 1u);
        for (const AnimatorJobRecord* record : group)
            EXPECT_EQ(record->access.hierarchy, group.front()->access.hierarchy);
    }

    // With workers, both Animators of the shared hierarchy are written.
    CreateJobQueues(3);
    Frame(kFrame);
    Frame(kFrame);
    // The workers end before the bones are read and do not stay on for later tests.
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
    // Made by hand and not through MakeClipController, so it has to be listed for cleanup here.
    AnimationClip* hold = CreateObjectFromCode<AnimationClip>();
    m_Objects.push_back(hold);
    AnimationCurveVector3 curve;
    KeyframeVector3 key;
    key.value = Vector3f(5.0f, 5.0f, 5.0f);
    curve.AddKey(key);
    // Repeats the first key's value one second on, so the curve is flat and the bone is held at
    // (5, 5, 5) whenever it is sampled.
    key.time = 1.0f;
    curve.AddKey(key);
    hold->AddPositionCurve(curve, "Bone3");
    // Comes after the curve is added, since the data that is played is built from the curves
    // present at this point.
    hold->GenerateMuscleClip();

    Animator& animator = MakeFigure("Merged");
    animator.GetGameObject().Activate();
    Frame(kFrame);
    // The position from the figure's own controller alone, to compare the merged one with.
    const Vector3f alone = BonePosition(animator, 3);
    ASSERT_NE(alone, Vector3f::zero);

    DirectorManager& manager = *GetDirectorManagerPtr();
    PlayableGraph* graph = manager.CreateGraph("Other");
    AnimationClipPlayable* clip = NewGraphPlayable<AnimationClipPlayable>(*graph, manager);
    clip->SetClip(hold);
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*graph, "Other");
    output->SetSourcePlayable(clip);
    output->SetWeight(0.5f);
    // Naming the Animator as target enters this output in its list, which then holds two.
    output->SetTarget(&animator);
    manager.PlayGraph(*graph);
    ASSERT_EQ(animator.GetOutputs().size(), 2u);
    EXPECT_EQ(animator.GetOutputs()[0].source.Get(), static_cast<Playable*>(animator.GetControllerPlayable())) << "its own first";

    Frame(kFrame);
    ASSERT_TRUE(animator.IsBound());
    const Vector3f merged = BonePosition(animator, 3);
    EXPECT_NE(merged, alone);
    // With weight 0.5 the result is half the figure's own y plus 2.5. An own y between -1 and 5
    // therefore lands between these bounds, while the held value alone would give 5.
    EXPECT_GT(merged.y, 2.0f) << "half way to the held value";
    EXPECT_LT(merged.y, 5.0f);
    // The output lets go of the Animator before its graph is destroyed, so the Animator keeps no
    // source from a graph that is gone.
    output->SetTarget(nullptr);
    manager.DestroyGraph(graph->GetGraphHandle());
}

// The root is rounded up: 5 records give 2.24 and so 3, 64 give exactly 8, and one more gives 9.
// No records give 0.
TEST_F(AnimatorEvaluationTest, TheJobRangesHoldAboutTheSquareRootOfTheRecords)
{
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {64, 8}, {65, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(AnimatorEvaluation::MinimumRecordsPerJob(c[0]), c[1]) << c[0];
}

// A script that unbinds its Animator (as changing its controller does) in
// "OnAnimatorMove" stops that Animator's later steps of the frame; another
// Animator goes on.
TEST_F(AnimatorEvaluationTest, AScriptThatUnbindsItsAnimatorStopsItsLaterSteps)
{
    Animator& stopped = MakeFigure("Stopped");
    AnimatorMoveTestReceiver& receiver = AddTestComponent<AnimatorMoveTestReceiver>(stopped.GetGameObject());
    // Runs in the middle of the begin phase. The Animator is looked up through the game object
    // because a hook cannot capture it.
    receiver.hook = [](AnimatorMoveTestReceiver& self) { self.GetGameObject().QueryComponent<Animator>()->OnControllerModified(); };
    stopped.GetGameObject().Activate();
    Animator& other = MakeFigure("Other");
    other.GetGameObject().Activate();
    // One frame is enough: the script unbinds in the first phase, and the pose would be written in
    // the second.
    Frame(kFrame);
    EXPECT_EQ(receiver.calls, 1);
    // Still unbound at the end of the frame, so nothing later in it binds the Animator again.
    EXPECT_FALSE(stopped.IsBound());
    EXPECT_EQ(BonePosition(stopped, 1), Vector3f::zero) << "nothing written after the script";
    // The second figure has the same controller and ran in the same phases, so the stop is
    // confined to the one that was unbound.
    EXPECT_NE(BonePosition(other, 1), Vector3f::zero);
}

// The root-motion step: scripts first, else a body that takes the motion,
// else the transform.
class AnimatorRootMotionStepTest : public AnimatorEvaluationTest
{
protected:
    void SetUp() override
    {
        // The base comes first: it registers the classes that the next lines create.
        AnimatorEvaluationTest::SetUp();
        // The root walks one unit along x per second.
        AnimationClip* walk = CreateObjectFromCode<AnimationClip>();
        AnimationCurveVector3 curve;
        for (int k = 0; k <= 2; ++k)
        {
            KeyframeVector3 key;
            key.time = float(k);
            key.value = Vector3f(float(k), 0.0f, 0.0f);
            // The slopes match the straight line through the keys, so the speed is one unit per
            // second between them too, and a 0.1 second frame moves 0.1.
            key.inSlope = key.outSlope = Vector3f(1.0f, 0.0f, 0.0f);
            curve.AddKey(key);
        }
        walk->AddPositionCurve(curve, "");
        walk->GenerateMuscleClip();
        // With the same clip in both slots any blend of the two walks at the same pace.
        m_Walk = MakeClipController(walk, walk);
    }
    Animator& MakeWalker(const char* name, bool applyRootMotion)
    {
        Animator& animator = MakeFigure(name, kAnimatorCullNone, kAnimatorUpdateScaled, nullptr, m_Walk);
        // Set while the figure is still inactive, so it holds from the first frame.
        animator.SetApplyRootMotion(applyRootMotion);
        return animator;
    }
    // Figures are created at the origin, so this is the whole distance walked.
    static float X(Animator& animator) { return animator.GetGameObject().GetTransform().GetPosition().x; }

    AnimatorController* m_Walk = nullptr;
};

// With the setting off and nobody listening for the move message, nothing needs the delta, so it
// stays at zero although the clip walks.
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
    // The delta of the latest frame only, not a total, which is why it is near 0.1 after two
    // frames.
    const float delta = animator.GetRootMotion().deltaPosition.x;
    EXPECT_NEAR(delta, kFrame, 1e-4f) << "the clip's own step: a generic avatar has no human scale";
    EXPECT_GT(X(animator), 0.0f) << "the transform took the motion";
    const float before = X(animator);
    Frame(kFrame);
    // Compares the distance covered in this one frame with the delta of the same frame: all of the
    // motion reaches the transform, and only once.
    EXPECT_NEAR(X(animator) - before, animator.GetRootMotion().deltaPosition.x, 1e-4f);
}

TEST_F(AnimatorRootMotionStepTest, AScriptReceiverOrABodyTakesTheMotionInsteadOfTheTransform)
{
    Animator& scripted = MakeWalker("Scripted", true);
    AnimatorMoveTestReceiver& script = AddTestComponent<AnimatorMoveTestReceiver>(scripted.GetGameObject());
    // Sits beside the script on the same game object to show that it is passed over when a script
    // listens.
    AnimatorBodyTestReceiver& ignored = AddTestComponent<AnimatorBodyTestReceiver>(scripted.GetGameObject());
    scripted.GetGameObject().Activate();
    Animator& carried = MakeWalker("Carried", true);
    // The only receiver on its figure, so the built-in motion is offered to it.
    AnimatorBodyTestReceiver& body = AddTestComponent<AnimatorBodyTestReceiver>(carried.GetGameObject());
    carried.GetGameObject().Activate();
    for (int f = 0; f < 3; ++f)
        Frame(kFrame);

    // Once a frame, the first frame included.
    EXPECT_EQ(script.calls, 3);
    EXPECT_GT(scripted.GetRootMotion().deltaPosition.x, 0.0f) << "the script reads the motion";
    EXPECT_EQ(ignored.calls, 0) << "a script receiver suppresses the built-in motion";
    EXPECT_FLOAT_EQ(X(scripted), 0.0f);

    EXPECT_EQ(body.calls, 3);
    EXPECT_GT(body.moved.x, 0.0f) << "the body moved";
    // The body marked the motion as handled, and that keeps the transform still.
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
    // Builds the avatar and the controller by hand, each in its own allocator and handed over when
    // complete.
    void SetUp() override
    {
        AnimatorEvaluationTest::SetUp();
        m_Avatar = CreateObjectFromCode<Avatar>();
        m_Objects.push_back(m_Avatar);
        memory::ChainedAllocator& allocator = m_Avatar->GetAllocator();
        AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
        Skeleton* skeleton = NewBlobRecord<Skeleton>(allocator);
        BlobArrayResize(skeleton->m_Node, skeleton->m_Count, allocator, 3);
        // Only takes the length that the resize call writes. The ID arrays run parallel to the
        // nodes, so the node count speaks for them.
        uint32_t ids = 0;
        BlobArrayResize4(skeleton->m_ID, ids, allocator, 3);
        skeleton->m_ID[0] = 0;
        // The path starts at the hips and leaves out "Rig", although the figure has that object
        // between its root and the hips.
        skeleton->m_ID[1] = controllertest::Hash("Hips");
        skeleton->m_ID[2] = controllertest::Hash("Hips/Spine");
        skeleton->m_Node[1].m_ParentId = 0;
        skeleton->m_Node[2].m_ParentId = 1;
        avatar->m_AvatarSkeleton.Set(skeleton);
        Human* human = NewBlobRecord<Human>(allocator);
        Skeleton* humanSkeleton = NewBlobRecord<Skeleton>(allocator);
        BlobArrayResize(humanSkeleton->m_Node, humanSkeleton->m_Count, allocator, 2);
        BlobArrayResize4(humanSkeleton->m_ID, ids, allocator, 2);
        humanSkeleton->m_Node[1].m_ParentId = 0;
        human->m_Skeleton.Set(humanSkeleton);
        // Human bones are looked up in two steps. Bone 1 is node 1 of the human skeleton, and the
        // index array below leads from there to node 2 of the avatar's skeleton, "Hips/Spine".
        human->m_HumanBoneIndex[0] = 0;
        human->m_HumanBoneIndex[1] = 1;
        avatar->m_Human.Set(human);
        BlobArrayResize4(avatar->m_HumanSkeletonIndexArray, avatar->m_HumanSkeletonIndexCount, allocator, 2);
        // Node 0 of the avatar's skeleton is the root above the hips, so both human nodes are
        // shifted by one.
        avatar->m_HumanSkeletonIndexArray[0] = 1;
        avatar->m_HumanSkeletonIndexArray[1] = 2;
        m_Avatar->SetConstant(avatar, 0);

        m_Layered = CreateObjectFromCode<AnimatorController>();
        m_Layered->SetName("Layered");
        FillController(*m_Layered, {{1.0f}, {1.0f}, {1.0f}});
        // The built data is changed in place, and this has to happen before AwakeAfterLoad takes
        // it up.
        ControllerConstant* constant = const_cast<ControllerConstant*>(m_Layered->GetControllerConstant(false));
        ASSERT_NE(constant, nullptr);
        // A gap in the middle shows that layers are chosen by the flag and not by a count: 0 and 2
        // are called.
        constant->m_LayerArray[1]->m_IKPass = false;
        m_Layered->GetAnimationClipList().push_back(PPtr<AnimationClip>(m_Clips[0]));
        m_Layered->AwakeAfterLoad(kAwakeLoadedFromDisk);
        m_Objects.push_back(m_Layered);
    }

    // Lists only the root for cleanup, and leaves it inactive so that the test can add its
    // receiver first.
    Animator& MakeHuman(const char* name)
    {
        GameObject& root = MakeTestGameObject(name, false);
        m_GameObjects.push_back(&root);
        GameObject& rig = MakeTestChild(root, "Rig");
        GameObject& hips = MakeTestChild(rig, "Hips");
        MakeTestChild(hips, "Spine");
        Animator* animator = CreateObjectFromCode<Animator>();
        animator->SetControllerReference(PPtr<RuntimeAnimatorController>(m_Layered));
        // Set before the Animator is attached, like the controller, so it starts with both.
        animator->SetAvatarReference(PPtr<Avatar>(m_Avatar));
        root.AddComponentInternal(animator);
        return *animator;
    }

    Avatar* m_Avatar = nullptr;
    AnimatorController* m_Layered = nullptr;
};

TEST_F(HumanoidEvaluationTest, TheIKPassRunsForEachLayerWithTheFlagAndSeesOnlyGoalsSetDuringIt)
{
    Animator& animator = MakeHuman("Human");
    AnimatorIKTestReceiver& receiver = AddTestComponent<AnimatorIKTestReceiver>(animator.GetGameObject());
    // The hook cannot capture, so what it sees goes into statics. They outlast the test, hence the
    // clearing before use.
    static bool s_InPass = false;
    static std::vector<float> s_SeenWeights;
    s_SeenWeights.clear();
    receiver.hook = [](AnimatorIKTestReceiver& self, int32_t)
    {
        Animator& owner = *self.GetGameObject().QueryComponent<Animator>();
        // Overwritten by every pass, so the test reads what the last pass of the frame saw.
        s_InPass = (owner.GetBusyFlags() & kAnimatorBusyIKPass) != 0;
        HumanPose& goals = *owner.GetAvatarOutput()->m_HumanPoseGoal;
        // Reads goal 0 but sets goal 1 below, so what one pass sets cannot disturb what the next
        // one reads.
        s_SeenWeights.push_back(goals.m_GoalArray[0].m_WeightT);
        // Set during the pass: the next pass of the frame solves it.
        goals.m_GoalArray[1].m_WeightT = 1.0f;
    };
    animator.GetGameObject().Activate();
    // Without a human avatar there would be no goals to look at, so the test stops here.
    ASSERT_TRUE(animator.GetAvatarBindings() != nullptr && animator.GetAvatarConstant()->IsHuman());

    Frame(kFrame);
    ASSERT_TRUE(animator.IsBound());
    ASSERT_EQ(animator.GetMaxLayerCount(), 3);
    EXPECT_EQ(receiver.layers, (std::vector<int32_t>{0, 2})) << "the layers with the IK pass, in order";
    EXPECT_TRUE(s_InPass);
    // The flag is up only during the pass; the frame leaves it cleared.
    EXPECT_EQ(animator.GetBusyFlags() & kAnimatorBusyIKPass, 0u);

    // A goal weight set between frames is gone when the pass runs.
    receiver.layers.clear();
    s_SeenWeights.clear();
    // Set outside a pass, on the very goal that the hook reads.
    animator.GetAvatarOutput()->m_HumanPoseGoal->m_GoalArray[0].m_WeightT = 1.0f;
    Frame(kFrame);
    EXPECT_EQ(receiver.layers, (std::vector<int32_t>{0, 2})) << "twice every frame";
    // One entry for each of the two layers with the pass; the indexing below depends on it.
    ASSERT_EQ(s_SeenWeights.size(), 2u);
    EXPECT_EQ(s_SeenWeights[0], 0.0f) << "the retarget step cleared it";
    EXPECT_EQ(s_SeenWeights[1], 0.0f);
}
} // namespace animator_evaluation_tests

namespace animator_evaluation_tests
{
// A figure without a transform hierarchy over a generic avatar of a root,
// "Hips" (1 above it) and "Hips/Spine" (0.5 above that); its clip moves the
// hips to (2, 1, 0).
TEST_F(AnimatorEvaluationTest, TheSkinningPoseIsTheWrittenGlobalPoseOrTheDefaultPoseUnderTheTransform)
{
    // Built in the test itself because this avatar is generic: it has a default pose but no human
    // part.
    Avatar* asset = CreateObjectFromCode<Avatar>();
    m_Objects.push_back(asset);
    memory::ChainedAllocator& allocator = asset->GetAllocator();
    AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
    Skeleton* skeleton = NewBlobRecord<Skeleton>(allocator);
    BlobArrayResize(skeleton->m_Node, skeleton->m_Count, allocator, 3);
    uint32_t ids = 0;
    BlobArrayResize4(skeleton->m_ID, ids, allocator, 3);
    skeleton->m_ID[0] = 0;
    skeleton->m_ID[1] = controllertest::Hash("Hips");
    skeleton->m_ID[2] = controllertest::Hash("Hips/Spine");
    skeleton->m_Node[0].m_ParentId = -1;
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_Node[2].m_ParentId = 1;
    avatar->m_AvatarSkeleton.Set(skeleton);
    SkeletonPose* pose = NewBlobRecord<SkeletonPose>(allocator);
    BlobArrayResize(pose->m_X, pose->m_Count, allocator, 3);
    // Every node starts from the identity, so only the two translations below shape the default
    // pose.
    for (uint32_t n = 0; n < 3; ++n)
        pose->m_X[n] = xform();
    // Positions are relative to the parent: 1 for the hips plus 0.5 for the spine puts the spine
    // 1.5 above the root.
    pose->m_X[1].t = float3(0.0f, 1.0f, 0.0f);
    pose->m_X[2].t = float3(0.0f, 0.5f, 0.0f);
    avatar->m_AvatarSkeletonPose.Set(pose);
    avatar->m_RootMotionBoneIndex = -1;
    asset->SetConstant(avatar, 0);

    AnimationClip* move = CreateObjectFromCode<AnimationClip>();
    AnimationCurveVector3 curve;
    KeyframeVector3 key;
    // Keeps the default height of 1 and adds 2 along x, so the clip shows in x alone and the
    // heights stay comparable.
    key.value = Vector3f(2.0f, 1.0f, 0.0f);
    curve.AddKey(key);
    key.time = 1.0f;
    curve.AddKey(key);
    move->AddPositionCurve(curve, "Hips");
    move->GenerateMuscleClip();
    // From here on the fixture owns the clip as well as the controller.
    AnimatorController* controller = MakeClipController(move, move);

    GameObject& root = MakeTestGameObject("Flat", false);
    m_GameObjects.push_back(&root);
    // Away from the origin, so a pose that left out the figure's own transform would show in x.
    root.GetTransform().SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    Animator* animator = CreateObjectFromCode<Animator>();
    animator->SetControllerReference(PPtr<RuntimeAnimatorController>(controller));
    animator->SetAvatarReference(PPtr<Avatar>(asset));
    // The figure has no child objects at all; its bones exist only in the evaluated pose.
    animator->SetHasTransformHierarchy(false);
    root.AddComponentInternal(animator);
    root.Activate();
    // The pose is asked for before any frame has run, so binding cannot be left to the first
    // phase.
    ASSERT_TRUE(animator->EnsureBound());
    animator->RefreshEvaluationConstant();

    // The default pose is built from this allocator, so the release has to be given the same one.
    memory::HeapAllocator temporary(kMemTempJobAlloc);
    const TransformAccess access = root.GetTransform().GetTransformAccess();
    Animator::EvaluatedSkinningPose before;
    ASSERT_TRUE(animator->GetEvaluatedSkinningPose(2, access, temporary, before));
    ASSERT_NE(before.temporary, nullptr) << "nothing written yet: the default pose under the transform";
    // The root's 10 plus nothing from hips or spine; in height 0 + 1 + 0.5 gives the 1.5 below.
    EXPECT_FLOAT_EQ(before.globalPose->m_X[2].t.x, 10.0f);
    EXPECT_FLOAT_EQ(before.globalPose->m_X[2].t.y, 1.5f);
    // Frees the temporary pose and clears the pointer, so the result must not be read after this.
    Animator::ReleaseEvaluatedSkinningPose(before, temporary);
    EXPECT_EQ(before.temporary, nullptr);

    Frame(kFrame);
    ASSERT_TRUE(animator->IsPoseWritten());
    Animator::EvaluatedSkinningPose written;
    ASSERT_TRUE(animator->GetEvaluatedSkinningPose(2, access, temporary, written));
    // No temporary means that the pose is borrowed from the Animator and was not copied for the
    // caller.
    EXPECT_EQ(written.temporary, nullptr) << "the write step's own pose";
    // 10 from the figure's transform plus 2 from the clip. The default pose would have given 10.
    EXPECT_FLOAT_EQ(written.globalPose->m_X[1].t.x, 12.0f) << "the clip's hips under the figure's root";
    // The spine has no curve and keeps its default offset: 1 from the clip's hips plus 0.5.
    EXPECT_FLOAT_EQ(written.globalPose->m_X[2].t.y, 1.5f);
    EXPECT_FLOAT_EQ(written.rootRotation.w, 1.0f);
    // Called for a borrowed pose too, so a caller can release either kind in the same way.
    Animator::ReleaseEvaluatedSkinningPose(written, temporary);
}
} // namespace animator_evaluation_tests
