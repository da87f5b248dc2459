/*
 * Checks how the properties animated by several clips are merged into one set of bindings with
 * shared value slots. Clips are filled with still or moving curves, turned into muscle clips and
 * handed to the builder; the tests then compare the merged bindings, the default values, the value
 * layout and the index tables of the single clips. Animated transform properties come before the
 * constant ones, and the defaults hold the values of the constant ones. A set is built with the
 * fixture's allocator and must be destroyed with it too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/ClipBuilder.h"
#include "Runtime/Animation/ClipSetBindingServices.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Utilities/Crc32.h"

using namespace gestalo;

namespace clip_set_tests
{
// One key means the value never changes, so the clip builder can treat the curve as a constant.
AnimationCurveVector3 StillVector(const Vector3f& value)
{
    AnimationCurveVector3 curve;
    KeyframeVector3 key;
    key.value = value;
    curve.AddKey(key);
    return curve;
}

// The second key differs in all three components, so none of them can pass for constant. The key
// object is reused, and what is not set again carries over.
AnimationCurveVector3 MovingVector()
{
    AnimationCurveVector3 curve;
    KeyframeVector3 key;
    key.value = Vector3f(0, 0, 0);
    curve.AddKey(key);
    key.time = 1.0f;
    key.value = Vector3f(1, 2, 3);
    curve.AddKey(key);
    return curve;
}

AnimationCurveQuaternion MovingRotation()
{
    AnimationCurveQuaternion curve;
    KeyframeQuaternion key;
    key.value = Quaternionf(0, 0, 0, 1);
    curve.AddKey(key);
    key.time = 1.0f;
    // A quarter turn about y: 0.7071068 is both the sine and the cosine of half of 90 degrees.
    key.value = Quaternionf(0, 0.7071068f, 0, 0.7071068f);
    curve.AddKey(key);
    return curve;
}

AnimationCurve MovingFloat()
{
    AnimationCurve curve;
    Keyframe key;
    // The first key keeps its default time and value; the second makes the curve rise to 1 at time
    // 1.
    curve.AddKey(key);
    key.time = 1.0f;
    key.value = 1.0f;
    curve.AddKey(key);
    return curve;
}

// Hashes the characters without the terminating zero. It serves for attribute names as well as for
// paths, as both are compared by hash.
uint32_t PathHash(const char* path)
{
    return ComputeCrc32(path, std::strlen(path));
}

// Reads one 32-bit word of the defaults as a float. The index counts words, not properties: a
// position or scale takes three in a row, so word 2 is the z of the first one.
float Word(const ClipSetBindings& bindings, uint64_t i)
{
    float value;
    std::memcpy(&value, &bindings.defaultValues.data[i], sizeof(value));
    return value;
}

class ClipSetBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        InitializeMuscleCurveTable();
    }
    void TearDown() override
    {
        // The set goes before the clips, as its entries point to them. It may still be null here,
        // when a test kept its sets in local variables.
        DestroyClipSetBindings(m_Bindings, m_Allocator);
        for (Object* clip : m_Clips)
            Object::DeleteInstance(clip);
    }
    AnimationClip& MakeClip()
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        m_Clips.push_back(clip);
        return *clip;
    }
    // Replaces the set held by the fixture, so a reference returned by an earlier call is no
    // longer valid afterwards. Tests that build twice finish with the first result before the
    // second call.
    const ClipSetBindings& Build(std::vector<Object*> clips)
    {
        dynamic_array<Object*> list(kMemTempAlloc);
        for (Object* clip : clips)
        {
            // Curves alone are not enough: the muscle clip has to be generated from them before
            // the set is built. Null or objects of another type are passed on as they are.
            if (AnimationClip* animation = dynamic_cast<AnimationClip*>(clip))
                animation->GenerateMuscleClip();
            list.push_back(clip);
        }
        DestroyClipSetBindings(m_Bindings, m_Allocator);
        m_Bindings = CreateClipSetBindingsForClips(list, m_Allocator);
        return *m_Bindings;
    }

    memory::HeapAllocator m_Allocator{kMemAnimation};
    ClipSetBindings* m_Bindings = nullptr;
    std::vector<Object*> m_Clips;
};

TEST_F(ClipSetBindingsTest, EqualConstantsWithinTheToleranceStayDefaultsAndOthersBecomeAnimated)
{
    struct Case
    {
        float second;
        bool constant;
    };
    // The first pair differs by about 0.0000005 in x, which counts as equal; the second differs by
    // 0.1, which does not, so the property becomes animated though neither clip moves it.
    for (const Case& c : {Case{1.0000005f, true}, Case{1.1f, false}})
    {
        AnimationClip& a = MakeClip();
        AnimationClip& b = MakeClip();
        a.AddPositionCurve(StillVector(Vector3f(1.0f, 2, 3)), "Hips");
        b.AddPositionCurve(StillVector(Vector3f(c.second, 2, 3)), "Hips");
        const ClipSetBindings& set = Build({&a, &b});
        ASSERT_EQ(set.transformBindings.count, 1u) << c.second;
        EXPECT_EQ(set.transformBindings.data[0].path, PathHash("Hips"));
        EXPECT_EQ(set.transformBindings.data[0].attribute, uint32_t(kBindTransformPosition));
        EXPECT_EQ(set.animatedTransformCount, c.constant ? 0u : 1u) << c.second;
        // One constant position gives three words. As an animated property it gives none.
        ASSERT_EQ(set.defaultValues.count, c.constant ? 3u : 0u) << c.second;
        if (c.constant)
        {
            // The exact comparison matters: the default is the first clip's 1.0, not the slightly
            // larger x of the second.
            EXPECT_EQ(Word(set, 0), 1.0f);
            EXPECT_EQ(Word(set, 2), 3.0f);
        }
        // Both clips read their own curve into the one slot.
        for (uint32_t i = 0; i < 2; ++i)
        {
            const ClipSetEntry& entry = set.clipSet->entries[i];
            ASSERT_NE(entry.bindings.positionIndex, nullptr);
            EXPECT_EQ(entry.bindings.positionIndex[0], 0);
        }
    }
}

TEST_F(ClipSetBindingsTest, APropertyConstantInOneClipAndAnimatedInAnotherIsAnimated)
{
    AnimationClip& still = MakeClip();
    AnimationClip& moving = MakeClip();
    still.AddPositionCurve(StillVector(Vector3f(1, 2, 3)), "Arm");
    // Scale exists in this clip alone. A clip without the property does not stop it from being
    // constant.
    still.AddScaleCurve(StillVector(Vector3f(1, 1, 1)), "Arm");
    moving.AddPositionCurve(MovingVector(), "Arm");
    const ClipSetBindings& set = Build({&still, &moving});
    ASSERT_EQ(set.transformBindings.count, 2u);
    // The animated position comes first; the scale is constant in every clip
    // that has it.
    EXPECT_EQ(set.transformBindings.data[0].attribute, uint32_t(kBindTransformPosition));
    EXPECT_EQ(set.transformBindings.data[1].attribute, uint32_t(kBindTransformScale));
    EXPECT_EQ(set.animatedTransformCount, 1u);
    // Three words, not six: the still clip's position is left out, because the other clip animates
    // that property.
    ASSERT_EQ(set.defaultValues.count, 3u);
    EXPECT_EQ(Word(set, 0), 1.0f);

    const ValueArrayConstant& layout = *set.clipSet->valueArray;
    ASSERT_EQ(layout.m_Count, 2u);
    EXPECT_EQ(layout.m_ValueArray[0].m_Type, uint32_t(kPositionValue));
    EXPECT_EQ(layout.m_ValueArray[1].m_Type, uint32_t(kScaleValue));
    // Scale is second in the layout yet has index 0, so this index does not follow the place in
    // the layout.
    EXPECT_EQ(layout.m_ValueArray[1].m_Index, 0u);
    // The moving clip samples its one curve; the still one only constants.
    EXPECT_EQ(set.clipSet->entries[1].curveCount, 3);
    // The moving clip has no scale, and -1 marks a slot for which a clip has nothing to offer.
    EXPECT_EQ(set.clipSet->entries[1].bindings.scaleIndex[0], -1);
}

TEST_F(ClipSetBindingsTest, AQuaternionAndAnEulerRotationOfOnePathShareOneSlot)
{
    AnimationClip& quaternion = MakeClip();
    AnimationClip& euler = MakeClip();
    quaternion.AddRotationCurve(MovingRotation(), "Arm");
    Vector3Curve& angles = euler.GetEulerCurves().emplace_back();
    angles.path = "Arm";
    angles.curve = MovingVector();
    // One clip turns "Arm" by a quaternion and the other by angles. Both describe the same
    // rotation of the same path, so they must merge into one binding.
    const ClipSetBindings& set = Build({&quaternion, &euler});
    ASSERT_EQ(set.transformBindings.count, 1u);
    const ValueArrayConstant& layout = *set.clipSet->valueArray;
    ASSERT_EQ(layout.m_Count, 1u);
    EXPECT_EQ(layout.m_ValueArray[0].m_Type, uint32_t(kRotationValue));
    EXPECT_EQ(layout.m_ValueArray[0].m_ID, PathHash("Arm"));

    const ClipValueBindings& q = set.clipSet->entries[0].bindings;
    const ClipValueBindings& e = set.clipSet->entries[1].bindings;
    ASSERT_NE(q.quaternionIndex, nullptr);
    ASSERT_NE(e.eulerIndex, nullptr);
    EXPECT_EQ(q.quaternionIndex[0], 0);
    // The slot is shared, but each clip fills it through the table of its own form; the table of
    // the other form says -1.
    EXPECT_EQ(q.eulerIndex[0], -1);
    EXPECT_EQ(e.eulerIndex[0], 0);
    EXPECT_EQ(e.quaternionIndex[0], -1);
    // Angles mean nothing without their order, so it is carried over from the clip's own binding
    // for use with this slot.
    EXPECT_EQ(e.rotationOrder[0], int16_t(euler.GetBindingConstant().genericBindings[0].customType));
}

TEST_F(ClipSetBindingsTest, FloatsIntegersAndObjectReferencesComeBeforeTransformsAndTheGravityWeightIsFound)
{
    AnimationClip& clip = MakeClip();
    clip.AddPositionCurve(MovingVector(), "");
    clip.AddFloatCurve(MovingFloat(), "", TypeOf<Animator>(), "Speed", 0);
    dynamic_array<PPtrKeyframe> keys(kMemTempAlloc);
    // The clip refers to itself, simply to have a live object whose instance id can be looked for
    // in the table below.
    keys.emplace_back().value = PPtr<Object>::FromInstanceID(clip.GetInstanceID());
    clip.AddPPtrCurve(keys, "Body", TypeOf<Animator>(), "Sprite", 0);

    const ClipSetBindings& withoutGravity = Build({&clip});
    EXPECT_EQ(withoutGravity.clipSet->gravityWeightIndex, -1);
    EXPECT_EQ(withoutGravity.clipSet->mode, 4);
    ASSERT_EQ(withoutGravity.floatBindings.count, 1u);
    ASSERT_EQ(withoutGravity.objectReferenceBindings.count, 1u);
    const ValueArrayConstant& layout = *withoutGravity.clipSet->valueArray;
    ASSERT_EQ(layout.m_Count, 3u);
    // Floats and object references are identified by the hash of their attribute, while the
    // rotation in the test above has the hash of its path.
    EXPECT_EQ(layout.m_ValueArray[0].m_ID, PathHash("Speed"));
    EXPECT_EQ(layout.m_ValueArray[0].m_Type, uint32_t(kFloatValue));
    EXPECT_EQ(layout.m_ValueArray[1].m_ID, PathHash("Sprite"));
    EXPECT_EQ(layout.m_ValueArray[1].m_Type, uint32_t(kIntValue));
    EXPECT_EQ(layout.m_ValueArray[2].m_Type, uint32_t(kPositionValue));
    const ClipSetEntry& entry = withoutGravity.clipSet->entries[0];
    ASSERT_NE(entry.bindings.intLookupFlag, nullptr);
    // An object reference is held as an integer slot. The flag is set here, and the entry's lookup
    // table supplies the instance id.
    EXPECT_EQ(entry.bindings.intLookupFlag[0], 1u);
    ASSERT_EQ(entry.objectReferenceCount, 1u);
    int32_t id;
    std::memcpy(&id, entry.bindings.lookupTable, sizeof(id));
    EXPECT_EQ(id, clip.GetInstanceID());

    AnimationClip& gravity = MakeClip();
    gravity.AddFloatCurve(MovingFloat(), "", TypeOf<Animator>(), "GravityWeight", 0);
    const ClipSetBindings& withGravity = Build({&clip, &gravity});
    ASSERT_EQ(withGravity.floatBindings.count, 2u);
    // The order of the two floats is not taken for granted. If the hash of "GravityWeight" stands
    // in binding 0 the index must be 0, otherwise it must be 1.
    const int32_t expected = withGravity.floatBindings.data[0].attribute == PathHash("GravityWeight") ? 0 : 1;
    EXPECT_EQ(withGravity.clipSet->gravityWeightIndex, expected);
}

TEST_F(ClipSetBindingsTest, MissingClipsAndClipsWithoutDataGetEntriesWithoutTables)
{
    AnimationClip& clip = MakeClip();
    clip.AddPositionCurve(MovingVector(), "Hips");
    AnimationClip& empty = MakeClip();
    AnimationTestClip* notAClip = CreateObjectFromCode<AnimationTestClip>();
    m_Clips.push_back(notAClip);
    // The list is made by hand, since Build would also generate a muscle clip for the empty one,
    // which has to stay without data.
    dynamic_array<Object*> list(kMemTempAlloc);
    clip.GenerateMuscleClip();
    list.push_back(nullptr);
    list.push_back(&clip);
    list.push_back(notAClip);
    list.push_back(&empty);
    m_Bindings = CreateClipSetBindingsForClips(list, m_Allocator);
    const ClipSet& set = *m_Bindings->clipSet;
    ASSERT_EQ(set.clipCount, 4u);
    EXPECT_EQ(set.entries[0].clip, nullptr);
    EXPECT_EQ(set.entries[2].clip, nullptr);
    // The empty clip keeps its pointer, unlike the null and the object of another type. It still
    // has no tables, as the lookup at index 3 shows.
    EXPECT_EQ(set.entries[3].clip, &empty);

    const ClipSetBindingServices& services = GetClipSetBindingServices();
    ASSERT_NE(services.getClipValueBindings, nullptr);
    EXPECT_EQ(services.getClipValueBindings(*m_Bindings, 0), nullptr);
    EXPECT_EQ(services.getClipValueBindings(*m_Bindings, 1), &set.entries[1].bindings);
    EXPECT_EQ(services.getClipValueBindings(*m_Bindings, 3), nullptr);
    // There are four entries, so 4 is the first index out of range; it gives null like an entry
    // without tables.
    EXPECT_EQ(services.getClipValueBindings(*m_Bindings, 4), nullptr);
    EXPECT_EQ(services.getValueLayout(*m_Bindings), set.valueArray);

    // The id form resolves the ids it is given; an unknown id is a missing clip.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.push_back(clip.GetInstanceID());
    ids.push_back(987654);
    // Held apart from the fixture's set, so it has to be destroyed in the test itself.
    ClipSetBindings* byID = CreateClipSetBindings(ids, m_Allocator);
    EXPECT_EQ(byID->clipSet->entries[0].clip, &clip);
    EXPECT_EQ(byID->clipSet->entries[1].clip, nullptr);
    EXPECT_EQ(byID->transformBindings.count, 1u);
    DestroyClipSetBindings(byID, m_Allocator);
    DestroyClipSetBindings(nullptr, m_Allocator);
}

TEST_F(ClipSetBindingsTest, TwoHundredFiftyClipsGiveTheSameSetAsTheStackHolds)
{
    AnimationClip& a = MakeClip();
    AnimationClip& b = MakeClip();
    a.AddPositionCurve(MovingVector(), "Hips");
    a.AddScaleCurve(StillVector(Vector3f(2, 2, 2)), "Hips");
    b.AddRotationCurve(MovingRotation(), "Arm");
    b.AddScaleCurve(StillVector(Vector3f(2, 2, 2)), "Hips");
    // Generated once, before either set is built, so both sets start from the same clip data.
    a.GenerateMuscleClip();
    b.GenerateMuscleClip();
    // Alternates the two clips, a at even and b at odd places. More entries add no new properties,
    // so the merged result may not depend on the count.
    auto build = [&](uint32_t count) {
        dynamic_array<Object*> list(kMemTempAlloc);
        for (uint32_t i = 0; i < count; ++i)
            list.push_back(i % 2 == 0 ? static_cast<Object*>(&a) : &b);
        return CreateClipSetBindingsForClips(list, m_Allocator);
    };
    ClipSetBindings* small = build(249);
    ClipSetBindings* large = build(250);
    ASSERT_EQ(large->clipSet->clipCount, 250u);
    ASSERT_EQ(small->transformBindings.count, large->transformBindings.count);
    for (uint64_t i = 0; i < small->transformBindings.count; ++i)
    {
        EXPECT_EQ(small->transformBindings.data[i].path, large->transformBindings.data[i].path);
        EXPECT_EQ(small->transformBindings.data[i].attribute, large->transformBindings.data[i].attribute);
    }
    EXPECT_EQ(small->animatedTransformCount, large->animatedTransformCount);
    ASSERT_EQ(small->defaultValues.count, large->defaultValues.count);
    // The defaults are 32-bit words, hence the count times 4 bytes. The counts were matched first,
    // so the comparison stays within both arrays.
    EXPECT_EQ(std::memcmp(small->defaultValues.data, large->defaultValues.data, small->defaultValues.count * 4), 0);
    for (uint32_t clip = 248; clip < 250; ++clip)
    {
        // Entries 248 and 249 of the large set hold a and b, the same clips as entries 0 and 1 of
        // the small one. This covers the far end of the large set.
        const ClipSetEntry& s = small->clipSet->entries[clip % 2];
        const ClipSetEntry& l = large->clipSet->entries[clip];
        EXPECT_EQ(s.curveCount, l.curveCount);
        EXPECT_EQ(s.bindings.positionIndex[0], l.bindings.positionIndex[0]);
        EXPECT_EQ(s.bindings.quaternionIndex[0], l.bindings.quaternionIndex[0]);
        EXPECT_EQ(s.bindings.scaleIndex[0], l.bindings.scaleIndex[0]);
    }
    // The position of "Hips" and the rotation of "Arm" move. The scale of "Hips" is 2, 2, 2 in
    // both clips, so it stays constant and gives the three default words.
    EXPECT_EQ(large->animatedTransformCount, 2u);
    EXPECT_EQ(large->defaultValues.count, 3u);
    DestroyClipSetBindings(small, m_Allocator);
    DestroyClipSetBindings(large, m_Allocator);
}
} // namespace clip_set_tests
