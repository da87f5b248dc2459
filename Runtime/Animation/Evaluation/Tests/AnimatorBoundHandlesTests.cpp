/*
 * Tests how an Animator's bound handles find their data. The StreamBindingTest fixture builds a
 * small avatar and binding set by hand, and its tests pass handle records through
 * ResolveStreamBinding, comparing the indices and the logged warnings with tables of cases. The
 * other tests use AnimatorBoundHandles directly: one follows the clip made from the stream handles
 * through a change of the list, the other checks that scene handles let go of a destroyed
 * Transform.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Director/AnimationEvaluation.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Evaluation/AnimatorBoundHandles.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace animator_bound_handles_tests
{
using namespace gestalo;

// Hashes the characters without the terminating zero. Skeleton IDs, bindings and handles in these
// tests all go through it, so equal paths match.
uint32_t Hash(const char* text)
{
    return ComputeCrc32(text, std::strlen(text));
}

// A constant over a skeleton of a root, "Hips" and "Hips/Spine", each node
// with channels of its own, and one float, one integer and one
// object-reference binding.
class StreamBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        // The root has the ID 0 here instead of the hash of a name; the other nodes are known by
        // their path below it.
        m_IDs[0] = 0;
        m_IDs[1] = Hash("Hips");
        m_IDs[2] = Hash("Hips/Spine");
        m_Skeleton.m_Count = 3;
        m_Skeleton.m_ID.Set(m_IDs);
        m_Avatar.m_AvatarSkeleton.Set(&m_Skeleton);
        m_Channels[0] = {0, 0, -1};
        m_Channels[1] = {1, 1, 0};
        // The third channel differs from the first two, so a lookup that picks the wrong one shows
        // up as 2 instead of 1.
        m_Channels[2] = {2, 2, 1};
        m_Constant.avatar = &m_Avatar;
        m_Constant.skeletonChannels = m_Channels;
        m_Constant.skeletonChannelCount = 3;

        // All the bindings share the attribute 7, so the path alone decides. "Tail" is at index 1
        // among the floats but at 0 in the other two lists, and "Arm" is a float only; the index
        // found therefore tells whether the float list was searched.
        m_Floats[0].path = Hash("Arm");
        m_Floats[0].attribute = 7;
        m_Floats[1].path = Hash("Tail");
        m_Floats[1].attribute = 7;
        m_Ints[0].path = Hash("Tail");
        m_Ints[0].attribute = 7;
        m_Objects[0].path = Hash("Tail");
        m_Objects[0].attribute = 7;
        m_Set.floatBindings = {2, m_Floats};
        m_Set.intBindings = {1, m_Ints};
        m_Set.objectReferenceBindings = {1, m_Objects};
        m_Constant.bindings = &m_Set;
    }

    // The Transform type ID marks the record as one to be looked up in the skeleton; the property
    // name is there for the warning text.
    static StreamHandleRecord TransformHandle(const char* path, uint32_t attribute)
    {
        StreamHandleRecord record;
        record.path = path;
        record.pathHash = Hash(path);
        record.attribute = attribute;
        record.typeID = TypeOf<Transform>()->GetPersistentTypeID();
        record.propertyName = "m_Property";
        return record;
    }
    // Keeps the record's default type ID, so the binding kind decides where the lookup goes.
    static StreamHandleRecord PropertyHandle(const char* path, int32_t kind)
    {
        StreamHandleRecord record;
        record.path = path;
        record.pathHash = Hash(path);
        record.attribute = 7;
        record.bindingKind = kind;
        return record;
    }

    // The constant and the avatar point into these members, so a test can change one, such as the
    // skeleton pointer, and the next lookup sees it.
    uint32_t m_IDs[3] = {};
    Skeleton m_Skeleton;
    AvatarConstant m_Avatar;
    AnimationSkeletonChannels m_Channels[3];
    GenericBinding m_Floats[2], m_Ints[1], m_Objects[1];
    ClipSetBindings m_Set;
    AnimationEvalConstant m_Constant;
};

TEST_F(StreamBindingTest, TransformHandlesTakeTheirNodesChannelByAttribute)
{
    struct Case
    {
        const char* path;
        uint32_t attribute;
        int32_t transformIndex, bindingIndex;
        const char* warning;
    };
    // Attribute 3 on "Hips/Spine" gives 1, the third channel of node 2, while attribute 4 gives 2.
    // "Hips" with attribute 6 finds its node but no channel, so only the binding index stays -1.
    // "Hips/Tail" matches no skeleton ID, so both do.
    const Case cases[] = {
        {"Hips", 1, 1, 1, nullptr},
        {"Hips", 2, 1, 1, nullptr},
        {"Hips/Spine", 4, 2, 2, nullptr},
        {"Hips/Spine", 3, 2, 1, nullptr},
        {"Hips", 6, 1, -1, "Could not resolve 'Hips' for property m_Property"},
        {"Hips/Tail", 1, -1, -1, "Could not resolve 'Hips/Tail' because it is not a child Transform in the Animator hierarchy."},
    };
    for (const Case& c : cases)
    {
        StreamHandleRecord record = TransformHandle(c.path, c.attribute);
        // Made anew for each case, so the messages counted below come from this lookup alone.
        LogCapture log;
        AnimationPlayableOutput::ResolveStreamBinding(record, m_Constant);
        EXPECT_EQ(record.transformIndex, c.transformIndex) << c.path << " " << c.attribute;
        EXPECT_EQ(record.bindingIndex, c.bindingIndex) << c.path << " " << c.attribute;
        const std::vector<std::string> messages = log.Messages();
        if (c.warning == nullptr)
            EXPECT_TRUE(messages.empty()) << c.path << " " << c.attribute;
        else
        {
            // Asserted rather than expected, because messages[0] is read next.
            ASSERT_EQ(messages.size(), 1u) << c.path;
            EXPECT_EQ(messages[0], c.warning);
        }
    }

    // Without a skeleton the avatar is invalid.
    m_Avatar.m_AvatarSkeleton.Set(nullptr);
    // The same handle resolved to node 1 in the table above, so the missing skeleton is the only
    // reason for the failure.
    StreamHandleRecord record = TransformHandle("Hips", 1);
    LogCapture log;
    AnimationPlayableOutput::ResolveStreamBinding(record, m_Constant);
    EXPECT_EQ(record.transformIndex, -1);
    EXPECT_EQ(record.bindingIndex, -1);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "Could not resolve 'Hips' because the avatar is invalid. Please assign a valid Avatar or create one with AvatarBuilder.");
}

TEST_F(StreamBindingTest, PropertyHandlesSearchTheListOfTheirKindSilently)
{
    struct Case
    {
        const char* path;
        int32_t kind;
        int32_t bindingIndex;
    };
    // "Tail" at 1 and "Arm" at 0 can only come from the float list, which shows that bools,
    // integers and the active state are looked up there too. A script enum finds "Tail" at 0 but
    // no "Arm", so it uses another list. The last two kinds find nothing although "Tail" is in all
    // three lists.
    const Case cases[] = {
        {"Tail", kBoundFloat, 1},
        {"Tail", kBoundBool, 1},
        {"Arm", kBoundGameObjectActive, 0},
        {"Arm", kBoundInt, 0},
        {"Tail", kBoundScriptEnum, 0},
        {"Tail", kBoundScriptObjectReference, 0},
        {"Arm", kBoundScriptEnum, -1},
        {"Tail", 8, -1},
        {"Tail", kBoundMaterialReference, -1},
    };
    // One capture spans the whole loop, so the final count also covers the cases that find
    // nothing.
    LogCapture log;
    for (const Case& c : cases)
    {
        StreamHandleRecord record = PropertyHandle(c.path, c.kind);
        AnimationPlayableOutput::ResolveStreamBinding(record, m_Constant);
        EXPECT_EQ(record.bindingIndex, c.bindingIndex) << c.path << " " << c.kind;
        // Property handles leave the skeleton alone.
        EXPECT_EQ(record.transformIndex, -1);
    }
    EXPECT_EQ(log.Count(), 0u);
}

TEST(AnimatorBoundHandles, TheBindingsClipIsMadeOnlyForStreamHandles)
{
    EnsureAnimationClassesForTests();
    AnimatorBoundHandles handles;
    EXPECT_EQ(handles.GetBindingsClip(), nullptr);
    handles.MarkStreamHandlesChanged();
    EXPECT_EQ(handles.GetBindingsClip(), nullptr) << "no stream handle, no clip";

    StreamHandleRecord position;
    position.path = "Hips";
    position.pathHash = Hash("Hips");
    position.attribute = 1;
    position.typeID = TypeOf<Transform>()->GetPersistentTypeID();
    // Copied from the position handle with only the attribute changed, so a missing rotation curve
    // can be put down to the attribute.
    StreamHandleRecord euler = position;
    euler.attribute = 4;
    StreamHandleRecord speed;
    speed.path = "Tail";
    // Any ID other than the Transform's will do to make this a property handle.
    speed.typeID = TypeOf<Transform>()->GetPersistentTypeID() + 1;
    speed.propertyName = "m_Speed";
    speed.bindingKind = kBoundFloat;
    handles.GetStreamHandles().push_back(position);
    handles.GetStreamHandles().push_back(euler);
    handles.GetStreamHandles().push_back(speed);
    handles.MarkStreamHandlesChanged();
    AnimationClip* clip = handles.GetBindingsClip();
    // The checks below go through the pointer, so the test has to stop here if there is no clip.
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetHideFlags(), 61u);
    ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
    EXPECT_EQ(clip->GetPositionCurves()[0].path, "Hips");
    EXPECT_TRUE(clip->GetRotationCurves().empty()) << "an Euler handle adds no curve";
    // This one comes from the speed handle.
    EXPECT_EQ(clip->GetFloatCurves().size(), 1u);

    // Unchanged handles keep the clip as it is; a change rebuilds it.
    EXPECT_EQ(handles.GetBindingsClip(), clip);
    // Index 2 is the speed handle; the position and Euler handles stay.
    handles.GetStreamHandles().erase(handles.GetStreamHandles().begin() + 2);
    handles.MarkStreamHandlesChanged();
    // The rebuild refills the same clip object, so a pointer taken earlier remains usable.
    EXPECT_EQ(handles.GetBindingsClip(), clip);
    EXPECT_TRUE(clip->GetFloatCurves().empty());
    EXPECT_EQ(clip->GetPositionCurves().size(), 1u);
}

TEST(AnimatorBoundHandles, DestroyingABoundTransformEmptiesItsSceneHandle)
{
    EnsureAnimationClassesForTests();
    GameObject& hand = MakeTestGameObject("Hand", true);
    AnimatorBoundHandles handles;
    // Added without a hierarchy, so the check after the refresh proves that the refresh filled it
    // in.
    handles.GetSceneTransforms().push_back({&hand.GetTransform(), nullptr, 0});
    handles.WatchTransform(hand.GetTransform());
    // A property handle that never bound is neither read nor written.
    ScenePropertyHandle property;
    // A value and a dirty flag set by hand: a read that did not skip the handle could replace the
    // 3, and a write could clear the flag.
    property.value.floatValue = 3.0f;
    property.dirty = 1;
    handles.GetSceneProperties().push_back(property);

    handles.RefreshSceneTransforms();
    EXPECT_NE(handles.GetSceneTransforms()[0].hierarchy, nullptr);
    handles.ReadSceneProperties();
    handles.WriteSceneProperties();
    EXPECT_EQ(handles.GetSceneProperties()[0].value.floatValue, 3.0f);
    EXPECT_EQ(handles.GetSceneProperties()[0].dirty, 1);

    // Destroying the GameObject takes its Transform with it. The handle must be empty right away,
    // before another refresh; hand is not to be used after this.
    DestroyObjectChecked(&hand);
    EXPECT_EQ(handles.GetSceneTransforms()[0].transform, nullptr);
    EXPECT_EQ(handles.GetSceneTransforms()[0].hierarchy, nullptr);
    // A refresh has to pass over the emptied entry and not fill it again.
    handles.RefreshSceneTransforms();
    EXPECT_EQ(handles.GetSceneTransforms()[0].hierarchy, nullptr);
}
} // namespace animator_bound_handles_tests
