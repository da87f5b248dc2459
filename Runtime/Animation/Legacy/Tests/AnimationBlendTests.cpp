/*
 * Tests how legacy animation states blend, bind and update on a small hierarchy of real objects.
 * The fixture builds a figure with a bone and a tip below it; tests add clips with known values,
 * enable states and read the resulting local positions or rotation. Blending tests set the states
 * directly and call SampleAndBlend, while playback tests go through Play with UpdateAnimation or
 * the manager. Tests that need a playing world change global state and put it back at their end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
TEST(LegacyLayerWeightsTest, LayersTakeWhatTheLayersAboveLeave)
{
    struct Case
    {
        std::vector<std::pair<int32_t, float>> states; // layer, weight; highest layer first
        std::vector<float> weights;
    };
    // A single state in the lowest layer fills the whole weight even at 0.5. An upper layer at
    // 0.25 leaves 0.75 for the layer below, and one at 1 leaves nothing. Two equal states of one
    // layer get a half each, and 0.00005 is too small to take part.
    const Case cases[] = {
        {{{0, 0.5f}}, {1.0f}},
        {{{1, 1.0f}, {0, 1.0f}}, {1.0f, 0.0f}},
        {{{1, 0.25f}, {0, 1.0f}}, {0.25f, 0.75f}},
        {{{0, 1.0f}, {0, 1.0f}}, {0.5f, 0.5f}},
        {{{0, 0.00005f}}, {0.0f}},
    };
    for (const Case& c : cases)
    {
        // Created at full size first, because pointers to the elements are collected below and
        // growth would move them.
        std::vector<AnimationState> states(c.states.size());
        std::vector<AnimationState*> pointers;
        // Eight slots bound the number of states a case may list.
        bool takesPart[8] = {};
        for (size_t i = 0; i < c.states.size(); ++i)
        {
            states[i].SetLayer(c.states[i].first);
            states[i].SetWeight(c.states[i].second);
            pointers.push_back(&states[i]);
            takesPart[i] = true;
        }
        float weights[8] = {};
        LegacyLayerWeights(pointers.data(), int32_t(pointers.size()), takesPart, weights);
        for (size_t i = 0; i < c.weights.size(); ++i)
            EXPECT_FLOAT_EQ(weights[i], c.weights[i]) << "case with " << c.states.size() << " states, state " << i;
    }
}

// Curve paths are relative to the figure that carries the component, so "Bone" and "Bone/Tip" name
// its two descendants. Clips made through Clip() belong to the fixture.
class AnimationBlendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        // The cache exists before the component is made and is destroyed after the component and
        // the clips are gone.
        CreateAnimationBindingCache();
        m_Object = CreateGameObject("Figure", "Transform", nullptr);
        m_Bone = CreateGameObject("Bone", "Transform", nullptr);
        m_Bone->GetTransform().SetParent(&m_Object->GetTransform());
        m_Tip = CreateGameObject("Tip", "Transform", nullptr);
        m_Tip->GetTransform().SetParent(&m_Bone->GetTransform());
        m_Animation = CreateObjectFromCode<Animation>();
        m_Object->AddComponentInternal(m_Animation);
    }
    void TearDown() override
    {
        // The component goes before the clips it lists.
        DestroyObjectImmediate(m_Object);
        for (AnimationClip* clip : m_Clips)
            DestroyObjectImmediate(clip);
        DestroyAnimationBindingCache();
    }

    // A clip holding the bone's position at (x, 0, 0) over [0, 1].
    AnimationClip& Clip(const char* name)
    {
        // The clip has no curves yet; tests add them afterwards. Recording it in m_Clips is what
        // gets it destroyed in TearDown.
        auto* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName(name);
        clip->SetLegacy(true);
        m_Clips.push_back(clip);
        m_Animation->AddClipToList(clip);
        return *clip;
    }
    // Both keys hold the same value, so the sampled pose does not depend on the state's time and
    // the tests can compute blends from the weights alone.
    static void AddPosition(AnimationClip& clip, const char* path, float x)
    {
        Vector3Curve& curve = clip.GetPositionCurves().emplace_back();
        curve.path = path;
        curve.curve.AddKey(KeyframeVector3(0.0f, Vector3f(x, 0.0f, 0.0f)));
        curve.curve.AddKey(KeyframeVector3(1.0f, Vector3f(x, 0.0f, 0.0f)));
        // The curve list was edited in place, so the clip has to be told about the change.
        clip.ClipWasModified(false);
    }
    static void AddRotation(AnimationClip& clip, const char* path, const Quaternionf& q)
    {
        QuaternionCurve& curve = clip.GetRotationCurves().emplace_back();
        curve.path = path;
        curve.curve.AddKey(KeyframeQuaternion(0.0f, q));
        curve.curve.AddKey(KeyframeQuaternion(1.0f, q));
        clip.ClipWasModified(false);
    }
    // Enables a state without Play, so weight and layer are exactly those given. The clip must
    // have been added first, because the looked-up state is dereferenced without a test.
    AnimationState& Playing(const char* name, float weight, int32_t layer = 0)
    {
        AnimationState& state = *m_Animation->GetState(core::string(name));
        state.SetEnabled(true);
        state.SetWeight(weight);
        state.SetLayer(layer);
        // The layer was changed on the state itself, so the component is told to sort its states
        // again.
        m_Animation->SetDirty(Animation::kDirtySort);
        return state;
    }
    float BoneX() { return m_Bone->GetTransform().GetLocalPosition().x; }

    GameObject* m_Object = nullptr;
    GameObject* m_Bone = nullptr;
    GameObject* m_Tip = nullptr;
    Animation* m_Animation = nullptr;
    std::vector<AnimationClip*> m_Clips;
};

// Walks one pair of clips, at 4 and 8, through the weight rules. Alone at weight 0.5 the low one
// shows 4; a full upper layer shows 8; an upper weight of 0.25 gives 2 + 3 = 5; in one layer at
// equal weight they average to 6.
TEST_F(AnimationBlendTest, WeightsBlendByLayerAndAlonePoseIsWhole)
{
    AddPosition(Clip("Low"), "Bone", 4.0f);
    AddPosition(Clip("High"), "Bone", 8.0f);
    Playing("Low", 0.5f);
    m_Animation->SampleAndBlend();
    EXPECT_FLOAT_EQ(BoneX(), 4.0f) << "one state alone shows its full pose";
    ASSERT_EQ(m_Animation->GetAnimatedTransforms().size(), 1u);

    Playing("Low", 1.0f);
    Playing("High", 1.0f, 1);
    m_Animation->SampleAndBlend();
    EXPECT_FLOAT_EQ(BoneX(), 8.0f);
    Playing("High", 0.25f, 1);
    m_Animation->SampleAndBlend();
    EXPECT_FLOAT_EQ(BoneX(), 0.25f * 8.0f + 0.75f * 4.0f);
    Playing("High", 1.0f, 0);
    m_Animation->SampleAndBlend();
    EXPECT_FLOAT_EQ(BoneX(), 6.0f);
}

// The bound targets are checked again whenever an object came or went: a
// destroyed bone drops the bindings and the rebind binds the bone that now
// stands at its path; objects that come and go elsewhere change nothing.
TEST_F(AnimationBlendTest, ABoneReplacedAtItsPathIsBoundAfresh)
{
    AddPosition(Clip("Move"), "Bone/Tip", 3.0f);
    Playing("Move", 1.0f);
    m_Animation->SampleAndBlend();
    ASSERT_EQ(m_Animation->GetBoundProperties().size(), 1u);
    EXPECT_EQ(m_Animation->GetBoundProperties()[0].target, &m_Tip->GetTransform());

    // An unrelated object comes and goes, which must leave the binding on the same tip.
    GameObject* passing = CreateGameObject("Passing", "Transform", nullptr);
    DestroyObjectImmediate(passing);
    m_Animation->SampleAndBlend();
    EXPECT_EQ(m_Animation->GetBoundProperties()[0].target, &m_Tip->GetTransform());

    DestroyObjectImmediate(m_Tip);
    // The new tip has the old one's name and parent, so the curve path leads to it. Reusing m_Tip
    // makes the checks below compare with the new object.
    m_Tip = CreateGameObject("Tip", "Transform", nullptr);
    m_Tip->GetTransform().SetParent(&m_Bone->GetTransform());
    m_Animation->SampleAndBlend();
    ASSERT_EQ(m_Animation->GetBoundProperties().size(), 1u);
    EXPECT_EQ(m_Animation->GetBoundProperties()[0].target, &m_Tip->GetTransform());
    EXPECT_FLOAT_EQ(m_Tip->GetTransform().GetLocalPosition().x, 3.0f);
}

// The upper layer has full weight but no curve for the bone. Layer weights therefore have to be
// worked out per property; one weight for the whole state would leave the bone nothing from the
// lower layer.
TEST_F(AnimationBlendTest, APropertyOnlyALowerLayerAnimatesGetsItsFullValue)
{
    AddPosition(Clip("Low"), "Bone", 4.0f);
    AddPosition(Clip("High"), "Bone/Tip", 1.0f);
    Playing("Low", 1.0f);
    Playing("High", 1.0f, 1);
    m_Animation->SampleAndBlend();
    EXPECT_FLOAT_EQ(BoneX(), 4.0f);
    EXPECT_FLOAT_EQ(m_Tip->GetTransform().GetLocalPosition().x, 1.0f);
}

TEST_F(AnimationBlendTest, OppositeQuaternionsBlendOnOneHemisphere)
{
    // A turn of 45 degrees about y. Its negation is the same rotation, yet adding the two at equal
    // weights would cancel to zero unless one is flipped first.
    const Quaternionf q = Normalize(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.9238795f));
    AddRotation(Clip("A"), "Bone", q);
    AddRotation(Clip("B"), "Bone", Quaternionf(-q.x, -q.y, -q.z, -q.w));
    Playing("A", 1.0f);
    Playing("B", 1.0f);
    m_Animation->SampleAndBlend();
    const Quaternionf r = m_Bone->GetTransform().GetLocalRotation();
    // The absolute value accepts either sign of the result, as both mean the same rotation.
    EXPECT_NEAR(std::fabs(Dot(r, q)), 1.0f, 1e-5f);
}

TEST_F(AnimationBlendTest, StatesAtOrBelowTheWeightFloorAreNotSampled)
{
    AddPosition(Clip("A"), "Bone", 4.0f);
    // A position that the clip does not hold shows whether sampling wrote the bone.
    m_Bone->GetTransform().SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    Playing("A", 0.0001f);
    m_Animation->SampleAndBlend();
    EXPECT_FLOAT_EQ(BoneX(), 1.0f);
    // Just above the floor of 0.0001 the state takes part, and being alone it gives its full 4
    // instead of a tiny share.
    Playing("A", 0.0001001f);
    m_Animation->SampleAndBlend();
    EXPECT_FLOAT_EQ(BoneX(), 4.0f);
}

// Both states first drive the tip at equal weight, giving (2 + 6) / 2 = 4. Once A is limited to
// the bone, B alone sets the tip to 6 while A still holds the bone at 4.
TEST_F(AnimationBlendTest, AMixingTransformLimitsAStateAfterTheRebind)
{
    AnimationClip& a = Clip("A");
    AddPosition(a, "Bone", 4.0f);
    AddPosition(a, "Bone/Tip", 2.0f);
    AddPosition(Clip("B"), "Bone/Tip", 6.0f);
    Playing("A", 1.0f);
    Playing("B", 1.0f);
    m_Animation->SampleAndBlend();
    EXPECT_FLOAT_EQ(m_Tip->GetTransform().GetLocalPosition().x, 4.0f);
    AnimationState& state = *m_Animation->GetState(core::string("A"));
    // Not recursive, so the tip below the bone is excluded for this state.
    state.AddMixingTransform(m_Bone->GetTransform(), false);
    // The transform was added on the state directly, so the test itself asks for the rebind that
    // applies it.
    m_Animation->SetDirty(Animation::kDirtyRebind);
    m_Animation->SampleAndBlend();
    EXPECT_FLOAT_EQ(m_Tip->GetTransform().GetLocalPosition().x, 6.0f) << "A no longer writes the tip";
    EXPECT_FLOAT_EQ(BoneX(), 4.0f);
}

// One state more than the 32 bits of a bound property's stateMask. The average of 0 to 32 is 16;
// without S0 the average of 1 to 32 is 16.5, so both counts are checked against a known pose.
TEST_F(AnimationBlendTest, ThirtyThreeActiveStatesGiveTheSamePose)
{
    for (int i = 0; i < 33; ++i)
    {
        const std::string name = std::string("S").append(std::to_string(i));
        AddPosition(Clip(name.c_str()), "Bone", float(i));
    }
    for (int i = 0; i < 33; ++i)
        Playing(std::string("S").append(std::to_string(i)).c_str(), 1.0f);
    m_Animation->SampleAndBlend();
    EXPECT_NEAR(BoneX(), 16.0f, 1e-4f);
    // Zero weight lies below the floor and takes S0 out, which leaves 32 states.
    Playing("S0", 0.0f);
    m_Animation->SampleAndBlend();
    EXPECT_NEAR(BoneX(), 16.5f, 1e-4f) << "32 states take the mask path";
}
} // namespace

namespace
{
TEST_F(AnimationBlendTest, PhysicsAnimationWritesCarryTheAnimationChangeKind)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // The system listens for changes marked as made by animation, so the count tells which kind a
    // sample wrote.
    TransformChangeSystemHandle system = dispatch.RegisterSystem("gLegacyAnimationTest", kTransformChangeByAnimation);
    ASSERT_GE(system, 0);
    dispatch.SetSystemInterested(m_Bone->GetTransform().GetTransformAccess(), system, true);
    AddPosition(Clip("A"), "Bone", 4.0f);
    Playing("A", 1.0f);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    m_Animation->SampleAndBlend();
    // Without animate-physics the bone is written, but not under this change kind.
    EXPECT_EQ(dispatch.GetChangedTransforms(system, changed), 0u);
    m_Animation->SetAnimatePhysics(true);
    // Moves the bone away so that the next sample really changes it. The query and the clear after
    // it discard what was recorded before that sample.
    m_Bone->GetTransform().SetLocalPosition(Vector3f::zero);
    dispatch.GetChangedTransforms(system, changed);
    changed.clear();
    m_Animation->SampleAndBlend();
    EXPECT_EQ(dispatch.GetChangedTransforms(system, changed), 1u);
    dispatch.UnregisterSystem(&system);
}

// The float curve and the position curve have the same path, type and attribute, so they share one
// key and one bound property. The bone must show the position curve's 4 and not the float curve's
// 9.
TEST_F(AnimationBlendTest, AFloatCurveNamedLikeAChannelIsNotReadAsAVectorCurve)
{
    AnimationClip& clip = Clip("A");
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 9.0f));
    curve.AddKey(Keyframe(1.0f, 9.0f));
    clip.AddFloatCurve(curve, "Bone", TypeOf<Transform>(), "m_LocalPosition", 0);
    AddPosition(clip, "Bone", 4.0f);
    Playing("A", 1.0f);
    m_Animation->SampleAndBlend();
    EXPECT_FLOAT_EQ(BoneX(), 4.0f);
    ASSERT_EQ(m_Animation->GetBoundProperties().size(), 1u);
}
} // namespace

namespace
{
// The clip rests at 0 until second 1 and reaches 5 at second 2. The update at 2.5 ends the state,
// which is disabled with weight 0, but its final pose must still be written.
TEST_F(AnimationBlendTest, AOnceStateWritesItsLastPoseTheFrameItStops)
{
    AnimationClip& clip = Clip("Wave");
    clip.SetWrapMode(kLegacyWrapOnce);
    Vector3Curve& curve = clip.GetPositionCurves().emplace_back();
    curve.path = "Bone";
    curve.curve.AddKey(KeyframeVector3(0.0f, Vector3f(0.0f, 0.0f, 0.0f)));
    curve.curve.AddKey(KeyframeVector3(1.0f, Vector3f(0.0f, 0.0f, 0.0f)));
    curve.curve.AddKey(KeyframeVector3(2.0f, Vector3f(5.0f, 0.0f, 0.0f)));
    clip.ClipWasModified(false);
    m_Animation->Play(core::string("Wave"), Animation::kStopSameLayer);
    m_Animation->UpdateAnimation(0.5);
    EXPECT_FLOAT_EQ(BoneX(), 0.0f);
    m_Animation->UpdateAnimation(2.5);
    AnimationState& state = *m_Animation->GetState(core::string("Wave"));
    EXPECT_FALSE(state.IsEnabled());
    EXPECT_FLOAT_EQ(BoneX(), 5.0f) << "the last frame's pose";
    EXPECT_EQ(state.GetWeight(), 0.0f);
    // Moves the bone off the last pose, so a further write at 3.0 would show.
    m_Bone->GetTransform().SetLocalPosition(Vector3f::zero);
    m_Animation->UpdateAnimation(3.0);
    EXPECT_FLOAT_EQ(BoneX(), 0.0f) << "nothing to sample afterwards";
}

TEST_F(AnimationBlendTest, DeactivationStopsEveryStateAndEmptiesTheQueueKeepingWeights)
{
    AddPosition(Clip("A"), "Bone", 4.0f);
    AddPosition(Clip("B"), "Bone", 2.0f);
    m_Animation->Play(core::string("A"), Animation::kStopSameLayer);
    m_Animation->Play(core::string("B"), Animation::kQueued);
    // The clip lasts one second, so at 0.25 A is still playing and B is still waiting in the
    // queue.
    m_Animation->UpdateAnimation(0.25);
    ASSERT_EQ(m_Animation->GetQueue().size(), 1u);
    // Deactivation disables the state but leaves its weight at 1, and it drops the bound
    // properties too.
    m_Object->Deactivate(kNormalDeactivate);
    EXPECT_TRUE(m_Animation->GetQueue().empty());
    EXPECT_FALSE(m_Animation->GetState(core::string("A"))->IsEnabled());
    EXPECT_EQ(m_Animation->GetState(core::string("A"))->GetWeight(), 1.0f);
    EXPECT_TRUE(m_Animation->GetBoundProperties().empty());
}
} // namespace

namespace
{
TEST_F(AnimationBlendTest, TheManagerListsPlayingComponentsByPhysicsAndVisibility)
{
    // World state and manager are global, so their earlier values are noted here and restored at
    // the end.
    const bool wasPlaying = IsWorldPlaying();
    const bool hadManager = GetLegacyAnimationManager() != nullptr;
    CreateLegacyAnimationManager();
    SetIsWorldPlaying(true);
    LegacyAnimationManager& manager = *GetLegacyAnimationManager();
    AddPosition(Clip("A"), "Bone", 4.0f);
    m_Animation->Play(core::string("A"), Animation::kStopSameLayer);
    EXPECT_TRUE(m_Animation->IsInManagerList());
    EXPECT_EQ(manager.GetList(false).size_slow(), 1u);
    manager.UpdateAll();
    EXPECT_FLOAT_EQ(BoneX(), 4.0f) << "the regular list ran";

    // Changing the flag is followed by AddToManager, which moves the component from the regular
    // list to the physics list and must not leave it in both.
    m_Animation->SetAnimatePhysics(true);
    m_Animation->AddToManager();
    EXPECT_TRUE(manager.GetList(false).empty());
    EXPECT_EQ(manager.GetList(true).size_slow(), 1u);

    m_Animation->SetCullingType(1);
    m_Animation->AddToManager();
    EXPECT_FALSE(m_Animation->IsInManagerList()) << "culled while no renderer is visible";
    // Sets the component's own flag directly; no renderer takes part in this test.
    m_Animation->SetVisibleFlag(true);
    m_Animation->AddToManager();
    EXPECT_TRUE(m_Animation->IsInManagerList());
    m_Object->Deactivate(kNormalDeactivate);
    EXPECT_FALSE(m_Animation->IsInManagerList());

    SetIsWorldPlaying(wasPlaying);
    if (!hadManager)
        DestroyLegacyAnimationManager();
}
} // namespace

namespace
{
// A component animating physics updates in the fixed steps only, with the
// fixed clock: its state's time is the fixed time after every step, and the
// frame's own update leaves it alone.
TEST_F(AnimationBlendTest, APhysicsComponentUpdatesInEachFixedStepWithTheFixedTime)
{
    const bool wasPlaying = IsWorldPlaying();
    const bool hadManager = GetLegacyAnimationManager() != nullptr;
    CreateLegacyAnimationManager();
    SetIsWorldPlaying(true);
    TimeManager* time = CreateObjectFromCode<TimeManager>();
    time->Reset();
    time->ResetTime();
    // Ten frames per second make each frame 0.1 s, which holds five fixed steps of 0.02 s. Three
    // frames therefore bring the state to 0.3 s.
    time->SetCaptureFrameRate(10);
    time->SetFixedTimestep(0.02f);
    ASSERT_EQ(GetTimeManager(), time);
    LegacyAnimationManager& manager = *GetLegacyAnimationManager();

    // The bone's x follows the clip's time: x = t over [0, 10].
    AnimationClip& clip = Clip("Walk");
    Vector3Curve& curve = clip.GetPositionCurves().emplace_back();
    curve.path = "Bone";
    for (float t : {0.0f, 10.0f})
    {
        KeyframeVector3 key(t, Vector3f(t, 0.0f, 0.0f));
        // Slopes of 1 at both keys make the curve a straight line, so the bone's x can be compared
        // with the time itself.
        key.inSlope = key.outSlope = Vector3f(1.0f, 0.0f, 0.0f);
        curve.curve.AddKey(key);
    }
    clip.ClipWasModified(false);
    m_Animation->SetAnimatePhysics(true);
    m_Animation->Play(core::string("Walk"), Animation::kStopSameLayer);
    AnimationState& walk = *m_Animation->GetState(core::string("Walk"));
    ASSERT_EQ(manager.GetList(true).size_slow(), 1u);

    for (int frame = 0; frame < 3; ++frame)
    {
        time->Update();
        const double frameStart = walk.GetTime();
        // Called outside a fixed step, this must leave the physics component's time alone.
        manager.UpdateAll();
        EXPECT_EQ(walk.GetTime(), frameStart) << "the frame's update runs the regular list only";
        int steps = 0;
        // Each pass is one fixed step. The same UpdateAll call now reaches the physics list, and
        // state time and bone must both match the fixed clock.
        while (time->StepFixedTime() == 1)
        {
            manager.UpdateAll();
            ++steps;
            EXPECT_NEAR(walk.GetTime(), time->GetFixedTime(), 1e-5);
            EXPECT_NEAR(BoneX(), time->GetFixedTime(), 1e-4);
        }
        // At least five, so a frame that holds one more step passes too.
        EXPECT_GE(steps, 5) << "a tenth of a second holds five steps of 0.02 s";
    }
    EXPECT_NEAR(walk.GetTime(), 0.3, 1e-4);

    Object::DeleteInstance(time);
    SetIsWorldPlaying(wasPlaying);
    if (!hadManager)
        DestroyLegacyAnimationManager();
}

TEST_F(AnimationBlendTest, AnAwakeInAPlayingWorldPlaysTheDefaultClipWhenItIsListed)
{
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    AnimationClip& walk = Clip("Walk");
    AddPosition(walk, "Bone", 4.0f);
    // Made without Clip() so that it is not in the component's list. It still goes into m_Clips so
    // that TearDown destroys it.
    auto* outside = CreateObjectFromCode<AnimationClip>();
    m_Clips.push_back(outside);
    {
        // The inner block limits the capture to the awake with the unlisted clip, which must log
        // one message and start nothing.
        LogCapture capture;
        m_Animation->SetClip(outside);
        m_Animation->AwakeAfterLoad(kAwakeLoadedFromDisk);
        EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"Default clip could not be found in attached animations list."}));
        EXPECT_FALSE(m_Animation->GetState(core::string("Walk"))->IsEnabled());
    }
    m_Animation->SetClip(&walk);
    m_Animation->AwakeAfterLoad(kAwakeAnimationWrite);
    EXPECT_FALSE(m_Animation->GetState(core::string("Walk"))->IsEnabled()) << "an animation write plays nothing";
    // The same listed clip starts with this awake mode, so the mode alone made the difference.
    m_Animation->AwakeAfterLoad(kAwakeCreatedFromCode);
    EXPECT_TRUE(m_Animation->GetState(core::string("Walk"))->IsEnabled());
    SetIsWorldPlaying(wasPlaying);
}
} // namespace

namespace
{
TEST_F(AnimationBlendTest, ACulledComponentCatchesUpWhenARendererBecomesVisible)
{
    const bool wasPlaying = IsWorldPlaying();
    const bool hadManager = GetLegacyAnimationManager() != nullptr;
    CreateLegacyAnimationManager();
    SetIsWorldPlaying(true);
    // The renderer sits on the tip, two levels below the component, so visibility has to be
    // gathered from the hierarchy. It is hidden before Play so that the component starts out
    // culled.
    auto* renderer = CreateObjectFromCode<AnimatorTestRenderer>();
    m_Tip->AddComponentInternal(renderer);
    renderer->SetVisibleFlag(false);
    m_Animation->SetCullingType(1);
    AddPosition(Clip("A"), "Bone", 4.0f);
    m_Animation->Play(core::string("A"), Animation::kStopSameLayer);
    EXPECT_FALSE(m_Animation->IsVisible());
    EXPECT_FALSE(m_Animation->IsInManagerList());
    EXPECT_FLOAT_EQ(BoneX(), 0.0f);
    renderer->SetVisibleFlag(true);
    // The event is sent by hand after the flag is set. No UpdateAll follows, so a bone at 4 shows
    // that the callback itself brought the pose up to date.
    renderer->InvokeEventCallbacks(0);
    EXPECT_TRUE(m_Animation->IsInManagerList());
    EXPECT_FLOAT_EQ(BoneX(), 4.0f) << "updated at once";
    renderer->SetVisibleFlag(false);
    // The opposite event must take the component off the manager's list again.
    renderer->InvokeEventCallbacks(1);
    EXPECT_FALSE(m_Animation->IsInManagerList()) << "invisible again";
    SetIsWorldPlaying(wasPlaying);
    if (!hadManager)
        DestroyLegacyAnimationManager();
}
} // namespace
