/*
 * Checks how an Animator binds clip channels, component properties and avatar skeleton nodes to
 * scene objects, and what it then writes through those bindings. A fixture builds a small figure,
 * MakeSet fills a clip set that points into the fixture's own vectors, and Bind hands that set to
 * the Animator. Tests then change plain arrays that a ValueArray or SkeletonPose refers to, call a
 * write method, and compare both the scene and the returned flag, which tells whether anything
 * changed. Defaults are read from the scene when binding happens, so scene edits meant to count as
 * defaults have to come before it. Skeleton tests build their avatar records by hand, either in a
 * local allocator or in an Avatar asset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/Human.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Tests/AnimatorTestWorld.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/Crc32.h"

namespace animator_binding_tests
{
using namespace gestalo;

// Hashes the bytes of a path or attribute name without the terminator. Paths run from below the
// root with '/' between names, as in "Arm/Hand"; tests write 0 directly for the root itself.
uint32_t Hash(const char* text)
{
    return ComputeCrc32(text, std::strlen(text));
}

// Evaluated values of one position, one rotation and one scale channel,
// laid out as the value memory holds them.
struct TestValues
{
    // Set makes the record refer to the member arrays instead of taking a snapshot, so a test can
    // assign positions[0] after construction and the next write sees the new number.
    TestValues()
    {
        values.m_PositionCount = 2;
        values.m_PositionValues.Set(positions);
        values.m_QuaternionCount = 1;
        values.m_QuaternionValues.Set(rotations);
        values.m_ScaleCount = 1;
        values.m_ScaleValues.Set(scales);
    }
    float3 positions[2] = {float3(0.0f, 0.0f, 0.0f), float3(0.0f, 0.0f, 0.0f)};
    float4 rotations[1] = {float4(0.0f, 0.0f, 0.0f, 1.0f)};
    float3 scales[1] = {float3(1.0f, 1.0f, 1.0f)};
    ValueArray values;
};

// A figure "Figure" (with the Animator) over "Arm" (over "Hand"), a second
// "Arm" and "Tail".
class AnimatorBindingTest : public testing::Test
{
protected:
    // The world has to exist before any object is made. Activation comes last, so the children and
    // the Animator are already in place when the figure becomes active.
    void SetUp() override
    {
        m_World.SetUp();
        m_Figure = &MakeTestGameObject("Figure", false);
        m_Arm = &MakeTestChild(*m_Figure, "Arm").GetTransform();
        m_Hand = &MakeTestChild(m_Arm->GetGameObject(), "Hand").GetTransform();
        m_SecondArm = &MakeTestChild(*m_Figure, "Arm").GetTransform();
        m_Tail = &MakeTestChild(*m_Figure, "Tail").GetTransform();
        m_Animator = &AddTestComponent<Animator>(*m_Figure);
        m_Figure->Activate();
    }
    // Undoes SetUp in reverse: the dispatch systems go first, then the figure, and the world last,
    // after the director's commands are flushed. A test that destroys the figure itself must set
    // m_Figure to null, or it would be destroyed twice here.
    void TearDown() override
    {
        LogCapture quiet;
        for (TransformChangeSystemHandle& system : m_Systems)
            GetTransformChangeDispatch().UnregisterSystem(&system);
        if (m_Figure != nullptr)
            DestroyObjectChecked(m_Figure);
        GetDirectorManagerPtr()->FlushCommands();
        m_World.TearDown();
    }
    Transform& Root() const { return m_Figure->GetTransform(); }

    // The clip set of the bindings given: the first `animated` are animated,
    // the others constant with the values given in order.
    void MakeSet(std::vector<ClipSetTransformBinding> bindings, uint64_t animated, std::vector<float> constants = {})
    {
        // The vectors are kept as members because m_Set holds raw pointers into them; they stay
        // good until the next MakeSet. Float and int property bindings are not touched here, so
        // tests that need them assign them to m_Set afterwards.
        m_Bindings = std::move(bindings);
        // Constants are stored as 32-bit words, so the floats go in bit for bit rather than by
        // numeric conversion. The copy is skipped for an empty list, whose data pointer may be
        // null.
        m_Constants.resize(constants.size());
        if (!constants.empty())
            std::memcpy(m_Constants.data(), constants.data(), constants.size() * sizeof(float));
        m_Set.transformBindings = {m_Bindings.size(), m_Bindings.data()};
        m_Set.animatedTransformCount = animated;
        m_Set.defaultValues = {m_Constants.size(), m_Constants.data()};
    }
    void Bind(bool allowConstantOptimisation = false)
    {
        // Binding needs the Animator's avatar constant. A fatal assertion in a helper ends the
        // helper alone, so the calling test still runs on after a failure here.
        ASSERT_NE(m_Animator->GetAvatarConstant(), nullptr);
        m_Animator->CreateGenericBindings(&m_Set, Root(), *m_Animator->GetAvatarConstant(), allowConstantOptimisation, true);
    }

    GameObject* m_Figure = nullptr;
    Transform* m_Arm = nullptr;
    Transform* m_Hand = nullptr;
    Transform* m_SecondArm = nullptr;
    Transform* m_Tail = nullptr;
    Animator* m_Animator = nullptr;
    std::vector<ClipSetTransformBinding> m_Bindings;
    std::vector<uint32_t> m_Constants;
    ClipSetBindings m_Set;
    // Handles are kept in the fixture rather than in the test body so that TearDown unregisters
    // them even when an assertion leaves the test early.
    std::vector<TransformChangeSystemHandle> m_Systems;
    animatortest::AnimatorTestWorld m_World;
};

TEST_F(AnimatorBindingTest, TheWalkGivesEveryTransformItsPathBelowTheRoot)
{
    dynamic_array<AnimatorWalkEntry> walk(kMemTempAlloc);
    m_Animator->WalkHierarchy(Root(), false, walk);
    ASSERT_EQ(walk.size(), 5u);
    // Depth first, parents before children and siblings in their order: Hand comes before the
    // second Arm because the first Arm's subtree is finished first. The two Arms share one hash,
    // which is why later tests check which of them a path picks.
    const Transform* order[] = {&Root(), m_Arm, m_Hand, m_SecondArm, m_Tail};
    const uint32_t hashes[] = {0u, Hash("Arm"), Hash("Arm/Hand"), Hash("Arm"), Hash("Tail")};
    for (size_t i = 0; i < walk.size(); ++i)
    {
        EXPECT_EQ(walk[i].transform, order[i]) << i;
        EXPECT_EQ(walk[i].pathHash, hashes[i]) << i;
        EXPECT_EQ(walk[i].index, -1) << "the default avatar has no names";
    }
}

TEST_F(AnimatorBindingTest, TransformBindingsTakeTheFirstTransformOfTheirPathAndWriteOnlyChanges)
{
    // Channels are numbered per kind, not per binding. Arm takes position 0, Hand takes rotation
    // 0, and Tail takes position 1 although it is the third binding.
    MakeSet({{Hash("Arm"), kAnimatorBindPosition},
             {Hash("Arm/Hand"), kAnimatorBindRotation},
             {Hash("Tail"), kAnimatorBindPosition},
             {0, kAnimatorBindScale},
             {Hash("Missing"), kAnimatorBindPosition}},
            5);
    Bind();
    const AnimatorGenericBindings& bindings = m_Animator->GetGenericBindings();
    ASSERT_EQ(bindings.transforms.size(), 5u);
    EXPECT_EQ(bindings.transforms[0].transform, m_Arm) << "the first of two siblings named alike";
    EXPECT_EQ(bindings.transforms[1].transform, m_Hand);
    EXPECT_EQ(bindings.transforms[2].channel, 1);
    EXPECT_EQ(bindings.transforms[3].transform, &Root());
    EXPECT_EQ(bindings.transforms[4].transform, nullptr);
    // This is the root's channel among the scales, 0, not its place in the binding list, 3. A
    // value of -1 means that the root has no such channel.
    EXPECT_EQ(bindings.rootScale, 0);
    EXPECT_EQ(bindings.rootPosition, -1);
    EXPECT_FALSE(bindings.constantChannelsSkipped);

    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    m_Systems.push_back(dispatch.RegisterSystem("gAnimatorWriteSystem", kTransformChangeTRS));
    const TransformChangeSystemHandle system = m_Systems.back();
    for (Transform* t : {m_Arm, m_Hand, m_SecondArm, m_Tail, &Root()})
        dispatch.SetSystemInterested(t->GetTransformAccess(), system, true);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    // Drains whatever building the figure and registering the interest have raised, so that the
    // counts below come from the Animator's writes alone.
    dispatch.GetChangedTransforms(system, changed);
    changed.clear();

    TestValues values;
    // The rotation has length 2 and normalises to (0, 0, 0, 1), which the hand already holds. The
    // scale of 2 belongs to the root binding, which this write leaves alone, so neither counts as
    // a change.
    values.rotations[0] = float4(0.0f, 0.0f, 0.0f, 2.0f);
    values.scales[0] = float3(2.0f, 2.0f, 2.0f);
    EXPECT_FALSE(m_Animator->WriteGenericTransforms(values.values)) << "the rotation normalises to the identity it holds";
    EXPECT_EQ(dispatch.GetChangedTransforms(system, changed), 0u);
    // Channel 0 is Arm's position and Hand's rotation. Tail's position, channel 1, stays at zero.
    values.positions[0] = float3(1.0f, 2.0f, 3.0f);
    values.rotations[0] = float4(0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(m_Animator->WriteGenericTransforms(values.values));
    EXPECT_EQ(m_Arm->GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(m_SecondArm->GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Hand->GetLocalRotation(), Quaternionf(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(Root().GetLocalScale(), Vector3f(1.0f, 1.0f, 1.0f)) << "the root's channels are written apart";
    EXPECT_GT(dispatch.GetChangedTransforms(system, changed), 0u);
    changed.clear();

    // The same values again raise nothing.
    EXPECT_FALSE(m_Animator->WriteGenericTransforms(values.values));
    EXPECT_EQ(dispatch.GetChangedTransforms(system, changed), 0u);

    // The scene's values at bind time go back.
    m_Animator->WriteDefaultValues();
    EXPECT_EQ(m_Arm->GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Hand->GetLocalRotation(), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    // The defaults moved the arm and the hand away from these values, so the same input counts as
    // a change again.
    EXPECT_TRUE(m_Animator->WriteGenericTransforms(values.values));

    // Scale is the one root channel bound here. The second call, with the flag off, returns false
    // because the root already has the scale of 2.
    EXPECT_TRUE(m_Animator->WriteRootChannels(values.values, true));
    EXPECT_EQ(Root().GetLocalScale(), Vector3f(2.0f, 2.0f, 2.0f)) << "the scale is written with root motion too";
    EXPECT_FALSE(m_Animator->WriteRootChannels(values.values, false));
}

TEST_F(AnimatorBindingTest, DestroyingABoundTransformStopsOnlyItsWrites)
{
    MakeSet({{Hash("Arm"), kAnimatorBindPosition}, {Hash("Tail"), kAnimatorBindPosition}}, 2);
    Bind();
    DestroyObjectChecked(&m_Arm->GetGameObject());
    // The entry is emptied but keeps its place, so Tail still reads position channel 1 without a
    // new bind. The 5 in channel 0 goes nowhere.
    EXPECT_EQ(m_Animator->GetGenericBindings().transforms[0].transform, nullptr);
    TestValues values;
    values.positions[0] = float3(5.0f, 0.0f, 0.0f);
    values.positions[1] = float3(0.0f, 7.0f, 0.0f);
    EXPECT_TRUE(m_Animator->WriteGenericTransforms(values.values));
    EXPECT_EQ(m_Tail->GetLocalPosition(), Vector3f(0.0f, 7.0f, 0.0f));
}

TEST_F(AnimatorBindingTest, ConstantBindingsThatEqualTheSceneAreLeftOut)
{
    // Must precede Bind, which compares the constants with the scene. The constant's y of 1.000001
    // differs from this 1 by about a millionth and still counts as equal.
    m_Hand->SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
    // Arm's position animated; Hand's position and Tail's scale constant.
    MakeSet({{Hash("Arm"), kAnimatorBindPosition}, {Hash("Arm/Hand"), kAnimatorBindPosition}, {Hash("Tail"), kAnimatorBindScale}}, 1,
            {0.0f, 1.000001f, 0.0f, 1.0f, 1.0f, 1.0f});
    // Each constant takes three floats in binding order: (0, 1.000001, 0) for Hand's position and
    // (1, 1, 1) for Tail's scale. Both match the scene, so Arm's animated binding alone remains.
    Bind(true);
    EXPECT_TRUE(m_Animator->GetGenericBindings().constantChannelsSkipped);
    EXPECT_EQ(m_Animator->GetGenericBindings().transforms.size(), 1u);
    EXPECT_EQ(m_Animator->GetGenericBindings().defaultPositions.size(), 1u);

    // The hand moved in the scene: the bindings up to it are kept.
    m_Hand->SetLocalPosition(Vector3f(0.0f, 2.0f, 0.0f));
    Bind(true);
    // Hand now differs, 2 against 1.000001, and is kept with Arm. Tail's scale after it still
    // matches and is dropped, giving 2 bindings, yet the flag is false because a constant binding
    // remains.
    EXPECT_FALSE(m_Animator->GetGenericBindings().constantChannelsSkipped);
    ASSERT_EQ(m_Animator->GetGenericBindings().transforms.size(), 2u);
    EXPECT_EQ(m_Animator->GetGenericBindings().defaultPositions[1].y, 2.0f) << "the scene's value at bind time";

    Bind(false);
    EXPECT_EQ(m_Animator->GetGenericBindings().transforms.size(), 3u) << "without the optimisation every binding is kept";
}

TEST_F(AnimatorBindingTest, WithoutAHierarchyOnlyDirectChildrenAreExposed)
{
    // The avatar record and its names live in this local allocator, so the skeleton is unbound
    // before the test ends and the allocator goes.
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
    BlobArrayResize4(avatar->m_SkeletonNameIDArray, avatar->m_SkeletonNameIDCount, allocator, 3);
    // The names are deliberately not in hierarchy order: Tail is node 0, Arm/Hand node 1 and Arm
    // node 2. The exposed list follows the hierarchy and carries the avatar's node number, so both
    // arms appear first with node 2.
    avatar->m_SkeletonNameIDArray[0] = Hash("Tail");
    avatar->m_SkeletonNameIDArray[1] = Hash("Arm/Hand");
    avatar->m_SkeletonNameIDArray[2] = Hash("Arm");
    m_Animator->BindSkeleton(Root(), *avatar, false);
    const AnimatorSkeletonBindings& skeleton = m_Animator->GetSkeletonBindings();
    ASSERT_EQ(skeleton.exposed.size(), 3u) << "the deeper hand is not exposed";
    EXPECT_EQ(skeleton.exposed[0].transform, m_Arm);
    EXPECT_EQ(skeleton.exposed[0].node, 2);
    EXPECT_EQ(skeleton.exposed[1].transform, m_SecondArm);
    EXPECT_EQ(skeleton.exposed[2].transform, m_Tail);
    EXPECT_EQ(skeleton.exposed[2].node, 0);

    // The global pose in the Animator's space, written under the root.
    Root().SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    // Indexed by avatar node, not by exposed entry. Both arms read pose[2], Tail reads pose[0],
    // and pose[1] belongs to the hand, which is not exposed. The root standing at x = 10 must not
    // shift the local positions.
    xform pose[3];
    pose[0].t = float3(0.0f, 0.0f, 3.0f);
    pose[2].t = float3(1.0f, 2.0f, 0.0f);
    pose[2].s = float3(2.0f, 2.0f, 2.0f);
    SkeletonPose global;
    global.m_Count = 3;
    global.m_X.Set(pose);
    EXPECT_TRUE(m_Animator->WriteExposedTransforms(global));
    EXPECT_EQ(m_Arm->GetLocalPosition(), Vector3f(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(m_Tail->GetLocalPosition(), Vector3f(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(m_Arm->GetLocalScale(), Vector3f(1.0f, 1.0f, 1.0f)) << "no animated scale";
    EXPECT_FALSE(m_Animator->WriteExposedTransforms(global));

    DestroyObjectChecked(&m_Tail->GetGameObject());
    // The reference sees the emptied entry without a new bind. The next write returns false
    // because both arms already hold their pose.
    EXPECT_EQ(skeleton.exposed[2].transform, nullptr);
    EXPECT_FALSE(m_Animator->WriteExposedTransforms(global));
    m_Animator->UnbindSkeleton();
}
TEST_F(AnimatorBindingTest, ASkinnedMeshExposesItsTransformAsTheBoneItsMeshNamesAsRoot)
{
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
    BlobArrayResize4(avatar->m_SkeletonNameIDArray, avatar->m_SkeletonNameIDCount, allocator, 3);
    // Nodes are Tail 0, Hips 1 and Spine 2. Tail's own name would give node 0, so finding it at
    // node 2 below proves that the mesh's root bone takes precedence over the name.
    avatar->m_SkeletonNameIDArray[0] = Hash("Tail");
    avatar->m_SkeletonNameIDArray[1] = Hash("Hips");
    avatar->m_SkeletonNameIDArray[2] = Hash("Spine");
    // "Arm" has no name in the avatar but carries a skin rooted at "Hips";
    // "Tail" has its own name but its skin's mesh names "Spine"; the second
    // arm's skin has no mesh and the hand's skin is not directly below.
    Mesh* hips = CreateObjectFromCode<Mesh>();
    hips->SetRootBoneNameHash(Hash("Hips"));
    Mesh* spine = CreateObjectFromCode<Mesh>();
    spine->SetRootBoneNameHash(Hash("Spine"));
    AddTestComponent<SkinnedMeshRenderer>(m_Arm->GetGameObject()).SetMesh(hips);
    AddTestComponent<SkinnedMeshRenderer>(m_Tail->GetGameObject()).SetMesh(spine);
    // Without a mesh this arm falls back on its own name, which the avatar does not list, so it is
    // left out.
    AddTestComponent<SkinnedMeshRenderer>(m_SecondArm->GetGameObject());
    AddTestComponent<SkinnedMeshRenderer>(m_Hand->GetGameObject()).SetMesh(hips);

    m_Animator->BindSkeleton(Root(), *avatar, false);
    const AnimatorSkeletonBindings& skeleton = m_Animator->GetSkeletonBindings();
    ASSERT_EQ(skeleton.exposed.size(), 2u);
    EXPECT_EQ(skeleton.exposed[0].transform, m_Arm);
    EXPECT_EQ(skeleton.exposed[0].node, 1);
    EXPECT_EQ(skeleton.exposed[1].transform, m_Tail);
    EXPECT_EQ(skeleton.exposed[1].node, 2) << "the skin's root bone stands for the transform";

    // A root-bone name the avatar does not know leaves the transform out.
    spine->SetRootBoneNameHash(Hash("Neck"));
    // Binding again reads the mesh's hash afresh and replaces the earlier list. Tail is dropped
    // although its own name is node 0: an unknown root bone does not fall back on the name.
    m_Animator->BindSkeleton(Root(), *avatar, false);
    ASSERT_EQ(skeleton.exposed.size(), 1u);
    EXPECT_EQ(skeleton.exposed[0].transform, m_Arm);
    m_Animator->UnbindSkeleton();
    // The figure goes before the meshes because its renderers refer to them. The pointer is then
    // cleared so that TearDown does not destroy the figure again.
    DestroyObjectChecked(m_Figure);
    m_Figure = nullptr;
    DestroyObjectChecked(hips);
    DestroyObjectChecked(spine);
}

// Builds a property binding from hashed path and attribute names, aimed at
// AnimationBindingTestComponent. For another component type, the caller replaces typeID.
GenericBinding FieldBinding(const char* path, const char* attribute)
{
    GenericBinding binding;
    binding.path = Hash(path);
    binding.attribute = Hash(attribute);
    binding.typeID = TypeOf<AnimationBindingTestComponent>()->GetPersistentTypeID();
    return binding;
}

TEST_F(AnimatorBindingTest, PropertiesBindOnTheirPathsReadTheirDefaultsAndWriteByTheValueRules)
{
    AnimationBindingTestComponent& arm = AddTestComponent<AnimationBindingTestComponent>(m_Arm->GetGameObject());
    AnimationBindingTestComponent& tail = AddTestComponent<AnimationBindingTestComponent>(m_Tail->GetGameObject());
    // Set before Bind so that these become the defaults that WriteDefaultValues puts back later.
    arm.m_Speed = 0.25f;
    tail.m_Count = 3;
    GenericBinding floats[] = {FieldBinding("Arm", "m_Speed"), FieldBinding("Arm", "m_Visible"), FieldBinding("Missing", "m_Speed")};
    GenericBinding ints[] = {FieldBinding("Tail", "m_Count")};
    // Clears the transform bindings. The property arrays are locals that m_Set points to, so they
    // have to outlive the bind.
    MakeSet({}, 0);
    m_Set.floatBindings = {3, floats};
    m_Set.intBindings = {1, ints};
    Bind();
    const AnimatorGenericBindings& bindings = m_Animator->GetGenericBindings();
    ASSERT_EQ(bindings.floats.size(), 3u);
    EXPECT_EQ(bindings.floats[0].target, &arm) << "the first of the two arms";
    EXPECT_EQ(bindings.floats[1].kind, kBoundBool);
    // A path that is not found keeps its slot, unbound, so the channel numbers still line up and
    // the 7 in channel 2 is ignored.
    EXPECT_FALSE(bindings.floats[2].IsBound());
    ASSERT_EQ(bindings.ints.size(), 1u);
    EXPECT_EQ(bindings.defaultFloats[0], 0.25f);
    EXPECT_EQ(bindings.defaultInts[0], 3);

    float floatValues[3] = {2.5f, 0.0005f, 7.0f};
    int32_t intValues[1] = {-2};
    ValueArray values;
    values.m_FloatCount = 3;
    values.m_FloatValues.Set(floatValues);
    values.m_IntCount = 1;
    values.m_IntValues.Set(intValues);
    // Starts as true so that the write of 0.0005 has something to turn off.
    arm.m_Visible = true;
    m_Animator->WriteFloatProperties(values);
    m_Animator->WriteIntProperties(values);
    EXPECT_EQ(arm.m_Speed, 2.5f);
    EXPECT_FALSE(arm.m_Visible) << "0.0005 is within the dead band";
    EXPECT_EQ(tail.m_Count, -2);
    // The size decides, not the sign: -0.002 lies outside the dead band around zero and reads as
    // true.
    floatValues[1] = -0.002f;
    m_Animator->WriteFloatProperties(values);
    EXPECT_TRUE(arm.m_Visible);
    m_Animator->WriteDefaultValues();
    EXPECT_EQ(arm.m_Speed, 0.25f);
    EXPECT_EQ(tail.m_Count, 3);
    // Puts the speed back to 2.5 after the defaults, so the 4 written below is a fresh change.
    m_Animator->WriteFloatProperties(values);

    // A destroyed target leaves its binding empty; the others still write.
    DestroyObjectChecked(&m_Tail->GetGameObject());
    // The int binding stays in the list but has no target, so the int write below does nothing.
    // From here on the test must not touch tail or m_Tail.
    EXPECT_FALSE(m_Animator->GetGenericBindings().ints[0].IsBound());
    m_Animator->WriteIntProperties(values);
    floatValues[0] = 4.0f;
    m_Animator->WriteFloatProperties(values);
    EXPECT_EQ(arm.m_Speed, 4.0f);
}

TEST_F(AnimatorBindingTest, ATargetHearsOneAwakePerRunOfChangingWrites)
{
    AnimatorWriteTestComponent& arm = AddTestComponent<AnimatorWriteTestComponent>(m_Arm->GetGameObject());
    AnimatorWriteTestComponent& tail = AddTestComponent<AnimatorWriteTestComponent>(m_Tail->GetGameObject());
    auto binding = [](const char* path, const char* attribute)
    {
        GenericBinding b = FieldBinding(path, attribute);
        // The type has to match the component added above, as FieldBinding fills in a different
        // one.
        b.typeID = TypeOf<AnimatorWriteTestComponent>()->GetPersistentTypeID();
        return b;
    };
    // The order matters. m_Tint.r comes after Tail's binding, which splits Arm's bindings into two
    // runs; next to the other two it would be part of the first run.
    GenericBinding floats[] = {binding("Arm", "m_Speed"), binding("Arm", "m_Tint.g"), binding("Tail", "m_Speed"),
                               binding("Arm", "m_Tint.r")};
    MakeSet({}, 0);
    m_Set.floatBindings = {4, floats};
    Bind();
    float floatValues[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    ValueArray values;
    values.m_FloatCount = 4;
    values.m_FloatValues.Set(floatValues);
    // The awake counts are running totals. In the second step only channel 2 changes, from 3 to 5,
    // so tail goes from 1 to 2 while arm stays at 2.
    struct Step
    {
        float values[4];
        int armAwakes, tailAwakes;
    };
    // Arm, arm, tail, arm: the arm hears twice, the tail once; then only the
    // tail changes; then nothing does.
    const Step steps[] = {{{1.0f, 2.0f, 3.0f, 4.0f}, 2, 1}, {{1.0f, 2.0f, 5.0f, 4.0f}, 2, 2}, {{1.0f, 2.0f, 5.0f, 4.0f}, 2, 2}};
    for (const Step& step : steps)
    {
        // Copies into the array that the ValueArray refers to; the record itself needs no update.
        std::memcpy(floatValues, step.values, sizeof(floatValues));
        m_Animator->WriteFloatProperties(values);
        EXPECT_EQ(arm.writeAwakes, step.armAwakes);
        EXPECT_EQ(tail.writeAwakes, step.tailAwakes);
    }
}

// An avatar whose skeleton is a root over "Hips" over "Hips/Spine"; with a
// human, the hips and the spine are its first two bones.
AvatarConstant* MakeSkeletonAvatar(Avatar& asset, bool human)
{
    // Everything is allocated from the asset's own allocator, so the records belong to the asset
    // and must not be used after it is deleted.
    memory::ChainedAllocator& allocator = asset.GetAllocator();
    AvatarConstant* avatar = NewBlobRecord<AvatarConstant>(allocator);
    Skeleton* skeleton = NewBlobRecord<Skeleton>(allocator);
    BlobArrayResize(skeleton->m_Node, skeleton->m_Count, allocator, 3);
    // Receives the length the resize call reports for the ID arrays. The skeleton's own count
    // comes from its nodes, so both arrays must be given the same length.
    uint32_t ids = 0;
    BlobArrayResize4(skeleton->m_ID, ids, allocator, 3);
    skeleton->m_ID[0] = 0;
    skeleton->m_ID[1] = Hash("Hips");
    skeleton->m_ID[2] = Hash("Hips/Spine");
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_Node[2].m_ParentId = 1;
    avatar->m_AvatarSkeleton.Set(skeleton);
    if (human)
    {
        Human* record = NewBlobRecord<Human>(allocator);
        Skeleton* humanSkeleton = NewBlobRecord<Skeleton>(allocator);
        BlobArrayResize(humanSkeleton->m_Node, humanSkeleton->m_Count, allocator, 2);
        BlobArrayResize4(humanSkeleton->m_ID, ids, allocator, 2);
        record->m_Skeleton.Set(humanSkeleton);
        // Two steps lead from a human bone to the avatar: bone 0 is human skeleton node 0, which
        // maps to avatar node 1, Hips; bone 1 is node 1, which maps to avatar node 2, Spine.
        record->m_HumanBoneIndex[0] = 0;
        record->m_HumanBoneIndex[1] = 1;
        avatar->m_Human.Set(record);
        BlobArrayResize4(avatar->m_HumanSkeletonIndexArray, avatar->m_HumanSkeletonIndexCount, allocator, 2);
        avatar->m_HumanSkeletonIndexArray[0] = 1;
        avatar->m_HumanSkeletonIndexArray[1] = 2;
    }
    asset.SetConstant(avatar, 0);
    return avatar;
}

TEST_F(AnimatorBindingTest, TheAvatarRootIsTheTransformMatchingMostOfTheSkeleton)
{
    Transform& rig = MakeTestChild(*m_Figure, "Rig").GetTransform();
    Transform& hips = MakeTestChild(rig.GetGameObject(), "Hips").GetTransform();
    Transform& spine = MakeTestChild(hips.GetGameObject(), "Spine").GetTransform();
    // Shows up later as the y of defaultPose[1], which proves that the default pose is read from
    // the scene.
    hips.SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
    for (const bool human : {false, true})
    {
        Avatar* asset = CreateObjectFromCode<Avatar>();
        MakeSkeletonAvatar(*asset, human);
        m_Animator->SetAvatarReference(PPtr<Avatar>(asset));
        m_Animator->BindAll();
        // Seen from Rig, the paths "Hips" and "Hips/Spine" both match the skeleton. Seen from
        // Figure they begin with "Rig/" and match nothing.
        EXPECT_EQ(m_Animator->FindAvatarRoot(), &rig) << human;
        EXPECT_FALSE(m_Animator->OwnsDefaultAvatarConstant());
        const AnimatorSkeletonBindings& skeleton = m_Animator->GetSkeletonBindings();
        // There is one slot per avatar node in both cases; what differs is whether the slots are
        // filled.
        ASSERT_EQ(skeleton.slots.size(), 3u);
        if (!human)
        {
            for (Transform* slot : skeleton.slots)
                EXPECT_EQ(slot, nullptr) << "a generic avatar binds no skeleton transforms";
        }
        else
        {
            EXPECT_EQ(skeleton.slots[0], &rig) << "the first bone's ancestor";
            EXPECT_EQ(skeleton.slots[1], &hips);
            EXPECT_EQ(skeleton.slots[2], &spine);
            EXPECT_EQ(skeleton.defaultPose[1].t.y, 1.0f);

            // A human bone is the humanoid system's, the root is not.
            MakeSet({{Hash("Hips"), kAnimatorBindPosition}, {0, kAnimatorBindPosition}}, 2);
            // Called directly because Bind would resolve paths from Figure, where "Hips" does not
            // exist. With Rig as the root, Hips is found but left unbound as a human bone, and the
            // root's position is the second position channel, 1.
            m_Animator->CreateGenericBindings(&m_Set, rig, *m_Animator->GetAvatarConstant(), false, true);
            EXPECT_EQ(m_Animator->GetGenericBindings().transforms[0].transform, nullptr);
            EXPECT_EQ(m_Animator->GetGenericBindings().transforms[1].transform, &rig);
            EXPECT_EQ(m_Animator->GetGenericBindings().rootPosition, 1);
        }
        // Unbinding and clearing the reference come before the deletion because the Animator has
        // been using the constant held in the asset's memory. This also gives the next round a
        // fresh start.
        m_Animator->UnbindAll();
        m_Animator->SetAvatarReference(PPtr<Avatar>());
        Object::DeleteInstance(asset);
    }
}
} // namespace animator_binding_tests
