/*
 * Builds binding sets from small hand-made clips and checks the merged result: which properties
 * share a slot, which count as animated, which are kept as default values, and how each clip's own
 * curves map to the shared slots. The functions at the top make still and moving curves, and the
 * fixture bakes the clips, builds a set from them and frees it again. Some tests call the create
 * functions directly, for null entries, instance ids, large clip counts and a counting allocator,
 * and the last one also reaches the same record through an AnimatorController. The expected
 * numbers follow from the curves each test adds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Animation/Clip/ClipBuilder.h"
#include "Runtime/Animation/Clip/ClipSetBindingServices.h"
#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Utilities/Crc32.h"

using namespace gestalo;

namespace clip_set_tests
{
// One key makes the curve constant, since there is no second value to differ from. The key keeps
// its default time.
AnimationCurveVector3 StillVector(const Vector3f& value)
{
    AnimationCurveVector3 curve;
    KeyframeVector3 key;
    key.value = value;
    curve.AddKey(key);
    return curve;
}

// All three components differ between the two keys, so none of them can pass for a constant.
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

// Goes from the identity to a quarter turn about y: 0.7071068 is both the sine and the cosine of
// 45 degrees, half the angle turned.
AnimationCurveQuaternion MovingRotation()
{
    AnimationCurveQuaternion curve;
    KeyframeQuaternion key;
    key.value = Quaternionf(0, 0, 0, 1);
    curve.AddKey(key);
    key.time = 1.0f;
    key.value = Quaternionf(0, 0.7071068f, 0, 0.7071068f);
    curve.AddKey(key);
    return curve;
}

// The first key stays as constructed, so the curve moves as long as a default Keyframe's value is
// not 1.
AnimationCurve MovingFloat()
{
    AnimationCurve curve;
    Keyframe key;
    curve.AddKey(key);
    key.time = 1.0f;
    key.value = 1.0f;
    curve.AddKey(key);
    return curve;
}

// Hashes the characters without the terminating zero. The tests compare it with transform paths
// such as "Hips" and with property names such as "Speed" alike.
uint32_t PathHash(const char* path)
{
    return ComputeCrc32(path, std::strlen(path));
}

// Copies the stored bits into a float instead of converting the element's value. The index counts
// elements, so a vector that comes first fills words 0 to 2.
float Word(const ClipSetBindings& bindings, uint64_t i)
{
    float value;
    std::memcpy(&value, &bindings.defaultValues.data[i], sizeof(value));
    return value;
}

// Owns every object the tests put into m_Clips and at most one set at a time. Sets that a test
// creates beside m_Bindings have to be destroyed by that test.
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
        // The set goes before the clips because its entries hold pointers to them. The pointer is
        // still null in a test that never filled it, which the destroy function accepts.
        DestroyClipSetBindings(m_Bindings, m_Allocator);
        for (Object* clip : m_Clips)
            Object::DeleteInstance(clip);
    }
    // The clip is deleted in TearDown, so the reference holds for the whole test and the caller
    // must not delete it.
    AnimationClip& MakeClip()
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        m_Clips.push_back(clip);
        return *clip;
    }
    // Bakes each clip, then replaces the fixture's set. A reference returned by an earlier call,
    // and all pointers taken from it, are dead after the next call. Clips must have all their
    // curves before they come here.
    const ClipSetBindings& Build(std::vector<Object*> clips)
    {
        dynamic_array<Object*> list(kMemTempAlloc);
        for (Object* clip : clips)
        {
            // The cast gives null for a null entry or an object of another class. Such an entry is
            // not baked but still goes into the list, so the positions in the list stay those of
            // the argument.
            if (AnimationClip* animation = dynamic_cast<AnimationClip*>(clip))
                animation->GenerateMuscleClip();
            list.push_back(clip);
        }
        DestroyClipSetBindings(m_Bindings, m_Allocator);
        m_Bindings = CreateClipSetBindingsForClips(list, m_Allocator);
        return *m_Bindings;
    }

    // Sets are created from and given back to this same heap. As a member of the fixture it
    // outlives TearDown, which still needs it.
    memory::HeapAllocator m_Allocator{kMemAnimation};
    ClipSetBindings* m_Bindings = nullptr;
    // Holds plain objects, not just clips: tests add a controller and an object of another class
    // here so that TearDown deletes them as well.
    std::vector<Object*> m_Clips;
};

// Each clip taken alone is constant; what counts is whether the clips agree. In the first case the
// x values differ by about 0.0000005 and the property keeps three default floats. In the second
// they differ by 0.1, so it becomes animated and stores no defaults.
TEST_F(ClipSetBindingsTest, EqualConstantsWithinTheToleranceStayDefaultsAndOthersBecomeAnimated)
{
    struct Case
    {
        float second;
        bool constant;
    };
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
        ASSERT_EQ(set.defaultValues.count, c.constant ? 3u : 0u) << c.second;
        if (c.constant)
        {
            // The comparison is exact, and 1.0000005 is a different float from 1.0, so this also
            // shows that the value kept is the first clip's.
            EXPECT_EQ(Word(set, 0), 1.0f);
            EXPECT_EQ(Word(set, 2), 3.0f);
        }
        // Both clips read their own curve into the one slot.
        for (uint32_t i = 0; i < 2; ++i)
        {
            const ClipSetEntry& entry = set.clipSet->m_Entries[i];
            ASSERT_NE(entry.m_Bindings.positionIndex, nullptr);
            // The table is indexed by slot and holds the number of the clip's own first curve for
            // it. Each clip has a single position, which starts at its curve 0.
            EXPECT_EQ(entry.m_Bindings.positionIndex[0], 0);
        }
    }
}

// One moving clip is enough to make the shared position animated, even though the other clip holds
// it still. The scale is bound by one clip alone and remains a default.
TEST_F(ClipSetBindingsTest, APropertyConstantInOneClipAndAnimatedInAnotherIsAnimated)
{
    AnimationClip& still = MakeClip();
    AnimationClip& moving = MakeClip();
    still.AddPositionCurve(StillVector(Vector3f(1, 2, 3)), "Arm");
    still.AddScaleCurve(StillVector(Vector3f(1, 1, 1)), "Arm");
    moving.AddPositionCurve(MovingVector(), "Arm");
    const ClipSetBindings& set = Build({&still, &moving});
    ASSERT_EQ(set.transformBindings.count, 2u);
    // The animated position comes first; the scale is constant in every clip
    // that has it.
    EXPECT_EQ(set.transformBindings.data[0].attribute, uint32_t(kBindTransformPosition));
    EXPECT_EQ(set.transformBindings.data[1].attribute, uint32_t(kBindTransformScale));
    EXPECT_EQ(set.animatedTransformCount, 1u);
    // Three floats are the scale's alone. The still clip's position (1, 2, 3) leaves no default
    // behind, because that property is animated in the set.
    ASSERT_EQ(set.defaultValues.count, 3u);
    EXPECT_EQ(Word(set, 0), 1.0f);

    const ValueArrayConstant& layout = *set.clipSet->m_Values;
    ASSERT_EQ(layout.m_Count, 2u);
    EXPECT_EQ(layout.m_ValueArray[0].m_Type, uint32_t(kPositionValue));
    EXPECT_EQ(layout.m_ValueArray[1].m_Type, uint32_t(kScaleValue));
    // The index counts within the value's own type: the scale is second in the layout but the
    // first scale, hence 0.
    EXPECT_EQ(layout.m_ValueArray[1].m_Index, 0u);
    // The moving clip samples its one curve; the still one only constants.
    EXPECT_EQ(set.clipSet->m_Entries[1].m_CurveCount, 3u);
    // A slot that the clip does not bind holds -1. The moving clip has no scale curve, yet the set
    // has a scale slot for the other clip.
    EXPECT_EQ(set.clipSet->m_Entries[1].m_Bindings.scaleIndex[0], -1);
}

// The two forms of rotation merge into one binding and one rotation value. What differs is the
// table through which each clip fills the slot.
TEST_F(ClipSetBindingsTest, AQuaternionAndAnEulerRotationOfOnePathShareOneSlot)
{
    AnimationClip& quaternion = MakeClip();
    AnimationClip& euler = MakeClip();
    quaternion.AddRotationCurve(MovingRotation(), "Arm");
    // The curve is created inside the clip's own Euler list and filled through the reference, so
    // its path and keys must be set before Build bakes the clip.
    Vector3Curve& angles = euler.GetEulerCurves().emplace_back();
    angles.path = "Arm";
    angles.curve = MovingVector();
    const ClipSetBindings& set = Build({&quaternion, &euler});
    ASSERT_EQ(set.transformBindings.count, 1u);
    const ValueArrayConstant& layout = *set.clipSet->m_Values;
    ASSERT_EQ(layout.m_Count, 1u);
    EXPECT_EQ(layout.m_ValueArray[0].m_Type, uint32_t(kRotationValue));
    EXPECT_EQ(layout.m_ValueArray[0].m_ID, PathHash("Arm"));

    const ClipValueBindings& q = set.clipSet->m_Entries[0].m_Bindings;
    const ClipValueBindings& e = set.clipSet->m_Entries[1].m_Bindings;
    ASSERT_NE(q.quaternionIndex, nullptr);
    ASSERT_NE(e.eulerIndex, nullptr);
    EXPECT_EQ(q.quaternionIndex[0], 0);
    // Both tables have an entry for the shared slot, and the form a clip does not use is marked
    // -1. A reader can tell from this which of the two to sample.
    EXPECT_EQ(q.eulerIndex[0], -1);
    EXPECT_EQ(e.eulerIndex[0], 0);
    EXPECT_EQ(e.quaternionIndex[0], -1);
    // The rotation order comes from the custom type of the clip's own binding. Index 0 is the
    // right one because this clip has a single curve.
    EXPECT_EQ(e.rotationOrder[0], int16_t(euler.GetBindingConstant().genericBindings[0].customType));
}

// The position is added first but ends up last in the layout: Speed is value 0, Sprite is value 1
// and the position is value 2. The second half adds a clip with a GravityWeight float and expects
// its slot to be found.
TEST_F(ClipSetBindingsTest, FloatsIntegersAndObjectReferencesComeBeforeTransformsAndTheGravityWeightIsFound)
{
    AnimationClip& clip = MakeClip();
    clip.AddPositionCurve(MovingVector(), "");
    clip.AddFloatCurve(MovingFloat(), "", TypeOf<Animator>(), "Speed", 0);
    dynamic_array<PPtrKeyframe> keys(kMemTempAlloc);
    // The key refers to the clip itself. Any live object with an instance id would do, since the
    // test just looks for that id in the lookup table.
    keys.emplace_back().value = PPtr<Object>::FromInstanceID(clip.GetInstanceID());
    clip.AddPPtrCurve(keys, "Body", TypeOf<Animator>(), "Sprite", 0);

    const ClipSetBindings& withoutGravity = Build({&clip});
    EXPECT_EQ(withoutGravity.clipSet->m_GravityWeightIndex, -1);
    EXPECT_EQ(withoutGravity.clipSet->m_ClipSetMode, 4);
    ASSERT_EQ(withoutGravity.floatBindings.count, 1u);
    ASSERT_EQ(withoutGravity.objectReferenceBindings.count, 1u);
    const ValueArrayConstant& layout = *withoutGravity.clipSet->m_Values;
    ASSERT_EQ(layout.m_Count, 3u);
    EXPECT_EQ(layout.m_ValueArray[0].m_ID, PathHash("Speed"));
    EXPECT_EQ(layout.m_ValueArray[0].m_Type, uint32_t(kFloatValue));
    EXPECT_EQ(layout.m_ValueArray[1].m_ID, PathHash("Sprite"));
    EXPECT_EQ(layout.m_ValueArray[1].m_Type, uint32_t(kIntValue));
    EXPECT_EQ(layout.m_ValueArray[2].m_Type, uint32_t(kPositionValue));
    const ClipSetEntry& entry = withoutGravity.clipSet->m_Entries[0];
    ASSERT_NE(entry.m_Bindings.intLookupFlag, nullptr);
    // Indexed among the integer values alone: the object reference is value 1 of the layout but
    // integer 0.
    EXPECT_EQ(entry.m_Bindings.intLookupFlag[0], 1u);
    ASSERT_EQ(entry.m_ObjectReferenceCount, 1u);
    int32_t id;
    // Reads the first bytes of the table as an instance id, which must be the one put into the
    // single key above.
    std::memcpy(&id, entry.m_Bindings.lookupTable, sizeof(id));
    EXPECT_EQ(id, clip.GetInstanceID());

    AnimationClip& gravity = MakeClip();
    gravity.AddFloatCurve(MovingFloat(), "", TypeOf<Animator>(), "GravityWeight", 0);
    // This destroys the first set, so withoutGravity, layout and entry must not be used from here
    // on.
    const ClipSetBindings& withGravity = Build({&clip, &gravity});
    ASSERT_EQ(withGravity.floatBindings.count, 2u);
    // The test does not assume how the two floats are ordered. It looks at which one came first
    // and derives the index: 0 if that is GravityWeight, otherwise 1.
    const int32_t expected = withGravity.floatBindings.data[0].attribute == PathHash("GravityWeight") ? 0 : 1;
    EXPECT_EQ(withGravity.clipSet->m_GravityWeightIndex, expected);
}

// The entries follow the list position by position: a null, a baked clip, an object that is no
// clip, and a clip that was never baked. None is dropped, so an index into the list is also an
// index into the entries.
TEST_F(ClipSetBindingsTest, MissingClipsAndClipsWithoutDataGetEntriesWithoutTables)
{
    AnimationClip& clip = MakeClip();
    clip.AddPositionCurve(MovingVector(), "Hips");
    AnimationClip& empty = MakeClip();
    AnimationTestClip* notAClip = CreateObjectFromCode<AnimationTestClip>();
    m_Clips.push_back(notAClip);
    dynamic_array<Object*> list(kMemTempAlloc);
    // Only this clip is baked. The list is filled by hand because Build would bake the empty clip
    // too.
    clip.GenerateMuscleClip();
    list.push_back(nullptr);
    list.push_back(&clip);
    list.push_back(notAClip);
    list.push_back(&empty);
    // Build was not called, so m_Bindings is still null and no earlier set is lost. TearDown frees
    // this one.
    m_Bindings = CreateClipSetBindingsForClips(list, m_Allocator);
    const ClipSet& set = *m_Bindings->clipSet;
    ASSERT_EQ(set.m_ClipCount, 4u);
    EXPECT_EQ(set.m_Entries[0].m_Clip, nullptr);
    EXPECT_EQ(set.m_Entries[2].m_Clip, nullptr);
    EXPECT_EQ(set.m_Entries[3].m_Clip, &empty);

    const ClipSetBindingServices& services = GetClipSetBindingServices();
    ASSERT_NE(services.getClipValueBindings, nullptr);
    // The lookup gives null in three cases checked here: index 0 has no clip, index 3 has a clip
    // without data, and index 4 is one past the end of the four entries.
    EXPECT_EQ(services.getClipValueBindings(*m_Bindings, 0), nullptr);
    // The result points into the set itself, so it lives no longer than the set does.
    EXPECT_EQ(services.getClipValueBindings(*m_Bindings, 1), &set.m_Entries[1].m_Bindings);
    EXPECT_EQ(services.getClipValueBindings(*m_Bindings, 3), nullptr);
    EXPECT_EQ(services.getClipValueBindings(*m_Bindings, 4), nullptr);
    EXPECT_EQ(services.getValueLayout(*m_Bindings), set.m_Values);

    // The id form resolves the ids it is given; an unknown id is a missing clip.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.push_back(clip.GetInstanceID());
    // This must not be the id of a live object, or the entry would not come out empty.
    ids.push_back(987654);
    ClipSetBindings* byID = CreateClipSetBindings(ids, m_Allocator);
    EXPECT_EQ(byID->clipSet->m_Entries[0].m_Clip, &clip);
    EXPECT_EQ(byID->clipSet->m_Entries[1].m_Clip, nullptr);
    EXPECT_EQ(byID->transformBindings.count, 1u);
    DestroyClipSetBindings(byID, m_Allocator);
    // Null is accepted, which TearDown and the first Build of each test rely on.
    DestroyClipSetBindings(nullptr, m_Allocator);
}

// Builds one set on each side of the 250-clip count from the same two clips in turn. Apart from
// the number of entries, the two sets must agree.
TEST_F(ClipSetBindingsTest, TwoHundredFiftyClipsGiveTheSameSetAsTheStackHolds)
{
    AnimationClip& a = MakeClip();
    AnimationClip& b = MakeClip();
    a.AddPositionCurve(MovingVector(), "Hips");
    a.AddScaleCurve(StillVector(Vector3f(2, 2, 2)), "Hips");
    b.AddRotationCurve(MovingRotation(), "Arm");
    b.AddScaleCurve(StillVector(Vector3f(2, 2, 2)), "Hips");
    a.GenerateMuscleClip();
    b.GenerateMuscleClip();
    // Even positions get a and odd ones get b, so entry n of either set is the same clip as entry
    // n % 2.
    auto build = [&](uint32_t count) {
        dynamic_array<Object*> list(kMemTempAlloc);
        for (uint32_t i = 0; i < count; ++i)
            list.push_back(i % 2 == 0 ? static_cast<Object*>(&a) : &b);
        return CreateClipSetBindingsForClips(list, m_Allocator);
    };
    ClipSetBindings* small = build(249);
    ClipSetBindings* large = build(250);
    ASSERT_EQ(large->clipSet->m_ClipCount, 250u);
    ASSERT_EQ(small->transformBindings.count, large->transformBindings.count);
    for (uint64_t i = 0; i < small->transformBindings.count; ++i)
    {
        EXPECT_EQ(small->transformBindings.data[i].path, large->transformBindings.data[i].path);
        EXPECT_EQ(small->transformBindings.data[i].attribute, large->transformBindings.data[i].attribute);
    }
    EXPECT_EQ(small->animatedTransformCount, large->animatedTransformCount);
    ASSERT_EQ(small->defaultValues.count, large->defaultValues.count);
    // Compares the bytes, four for each default value.
    EXPECT_EQ(std::memcmp(small->defaultValues.data, large->defaultValues.data, small->defaultValues.count * 4), 0);
    // Entries 248 and 249 are the last two of the large set. The small one ends at 248, so they
    // are compared with its entries 0 and 1, which hold the same clips: 248 % 2 is 0, clip a, and
    // 249 % 2 is 1, clip b.
    for (uint32_t clip = 248; clip < 250; ++clip)
    {
        const ClipSetEntry& s = small->clipSet->m_Entries[clip % 2];
        const ClipSetEntry& l = large->clipSet->m_Entries[clip];
        EXPECT_EQ(s.m_CurveCount, l.m_CurveCount);
        EXPECT_EQ(s.m_Bindings.positionIndex[0], l.m_Bindings.positionIndex[0]);
        EXPECT_EQ(s.m_Bindings.quaternionIndex[0], l.m_Bindings.quaternionIndex[0]);
        EXPECT_EQ(s.m_Bindings.scaleIndex[0], l.m_Bindings.scaleIndex[0]);
    }
    // The two animated properties are the position of Hips and the rotation of Arm. The scale of
    // Hips is (2, 2, 2) in both clips and makes up the three default floats.
    EXPECT_EQ(large->animatedTransformCount, 2u);
    EXPECT_EQ(large->defaultValues.count, 3u);
    DestroyClipSetBindings(small, m_Allocator);
    DestroyClipSetBindings(large, m_Allocator);
}

TEST_F(ClipSetBindingsTest, EachClipsVectorTablesAreSummarisedAndEqualTablesLinkedToTheFirst)
{
    // a and c bind the same positions and scales; b misses a position, so
    // its scale lies elsewhere in its curves.
    AnimationClip& a = MakeClip();
    AnimationClip& b = MakeClip();
    AnimationClip& c = MakeClip();
    for (AnimationClip* clip : {&a, &c})
    {
        clip->AddPositionCurve(MovingVector(), "Hips");
        clip->AddPositionCurve(MovingVector(), "Arm");
        clip->AddScaleCurve(MovingVector(), "Arm");
    }
    b.AddScaleCurve(MovingVector(), "Arm");
    b.AddPositionCurve(MovingVector(), "Hips");
    const ClipSetBindings& bindings = Build({&a, &b, &c});
    const ClipSet& set = *bindings.clipSet;
    // The three values are the positions of Hips and Arm and the scale of Arm.
    ASSERT_EQ(set.m_Values->m_Count, 3u);
    const auto summaryOf = [&](uint32_t clip, bool scale) -> const ClipVectorTableSummary& {
        return scale ? set.m_Entries[clip].m_Bindings.scaleSummary : set.m_Entries[clip].m_Bindings.positionSummary;
    };
    const auto tableOf = [&](uint32_t clip, bool scale) {
        return scale ? set.m_Entries[clip].m_Bindings.scaleIndex : set.m_Entries[clip].m_Bindings.positionIndex;
    };
    for (bool scale : {false, true})
    {
        SCOPED_TRACE(scale ? "scales" : "positions");
        const uint32_t slots = scale ? 1u : 2u;
        for (uint32_t clip = 0; clip < 3; ++clip)
        {
            const ClipVectorTableSummary& summary = summaryOf(clip, scale);
            const int16_t* table = tableOf(clip, scale);
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(summary.table, table);
            EXPECT_EQ(summary.count, slots);
            // Works out the expected summary from the table itself. With entries -1 and 0, for
            // example, the highest is 0 and everySlot is false.
            int16_t high = table[0];
            bool every = true;
            for (uint32_t i = 0; i < slots; ++i)
            {
                high = std::max(high, table[i]);
                every = every && table[i] >= 0;
            }
            EXPECT_EQ(summary.high, high);
            EXPECT_EQ(summary.everySlot, every);
        }
        // c's tables are a's: linked to a's; b's differ and stay its own.
        EXPECT_EQ(std::memcmp(tableOf(0, scale), tableOf(2, scale), slots * sizeof(int16_t)), 0);
        EXPECT_NE(std::memcmp(tableOf(0, scale), tableOf(1, scale), slots * sizeof(int16_t)), 0);
        // A table with no equal one before it names itself. Two clips with the same sameAs pointer
        // therefore have equal tables, with no need to compare the contents.
        EXPECT_EQ(summaryOf(0, scale).sameAs, tableOf(0, scale));
        EXPECT_EQ(summaryOf(1, scale).sameAs, tableOf(1, scale));
        EXPECT_EQ(summaryOf(2, scale).sameAs, tableOf(0, scale));
    }
    EXPECT_TRUE(summaryOf(0, false).everySlot);
    // Clip b binds Hips but not Arm, so one of its two position slots holds -1.
    EXPECT_FALSE(summaryOf(1, false).everySlot);
}

// Counts pieces so that a release can be shown to give back everything.
class CountingHeap : public memory::RuntimeBaseAllocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        // Counts calls, not bytes, and goes up before the heap is asked, so a failed allocation
        // would be counted too.
        ++live;
        return m_Heap.Allocate(size, alignment);
    }
    void Deallocate(void* pointer) override
    {
        // A null pointer lowers the count as well, so the balance holds only if the caller
        // releases exactly what it was given.
        --live;
        m_Heap.Deallocate(pointer);
    }
    int live = 0;

private:
    memory::HeapAllocator m_Heap{kMemAnimation};
};

// Checks the record that a controller builds when it wakes, then builds a set from the same list
// of clips through a counting heap to see that releasing it returns every piece.
TEST_F(ClipSetBindingsTest, AControllersBindingSetEndsWithItsClipBindingsRecord)
{
    AnimationClip& moving = MakeClip();
    moving.AddPositionCurve(MovingVector(), "Hips");
    moving.AddFloatCurve(MovingFloat(), "", TypeOf<Animator>(), "Speed", 0);
    AnimationClip& referencing = MakeClip();
    dynamic_array<PPtrKeyframe> keys(kMemTempAlloc);
    keys.emplace_back().value = PPtr<Object>::FromInstanceID(moving.GetInstanceID());
    referencing.AddPPtrCurve(keys, "Body", TypeOf<Animator>(), "Sprite", 0);
    // Both clips are baked by hand, as Build is not used here.
    moving.GenerateMuscleClip();
    referencing.GenerateMuscleClip();

    AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
    // TearDown deletes the controller along with the clips, after the two it refers to.
    m_Clips.push_back(controller);
    FillTestController(*controller);
    controller->GetAnimationClipList().push_back(PPtr<AnimationClip>::FromInstanceID(moving.GetInstanceID()));
    // An empty reference in the middle must keep its place: it becomes entry 1 without a clip or
    // tables, and the referencing clip stays at index 2.
    controller->GetAnimationClipList().push_back(PPtr<AnimationClip>());
    controller->GetAnimationClipList().push_back(PPtr<AnimationClip>::FromInstanceID(referencing.GetInstanceID()));
    controller->AwakeAfterLoad(kAwakeLoadedFromDisk);

    // Through the default binding services the controller's set carries the
    // clip table: each clip with its tables, the bound layout, the gravity
    // weight index, the mode and the root-motion flag.
    const ClipSetBindings* set = controller->GetClipSetBindings();
    ASSERT_NE(set, nullptr);
    const ControllerClipBindings& record = *set->clipSet;
    ASSERT_EQ(record.m_ClipCount, 3u);
    EXPECT_EQ(record.m_Entries[0].m_Clip, &moving);
    EXPECT_TRUE(record.m_Entries[0].m_HasTables);
    EXPECT_EQ(record.m_Entries[0].m_CurveCount, 4u) << "three position curves and one float";
    ASSERT_NE(record.m_Entries[0].m_Bindings.floatIndex, nullptr);
    // The position takes the clip's curves 0 to 2, so the float is curve 3.
    EXPECT_EQ(record.m_Entries[0].m_Bindings.floatIndex[0], 3);
    EXPECT_EQ(record.m_Entries[1].m_Clip, nullptr);
    EXPECT_FALSE(record.m_Entries[1].m_HasTables);
    EXPECT_EQ(record.m_Entries[1].m_Bindings.positionIndex, nullptr);
    EXPECT_EQ(record.m_Entries[2].m_Clip, &referencing);
    EXPECT_EQ(record.m_Entries[2].m_ObjectReferenceCount, 1u);
    ASSERT_NE(record.m_Values, nullptr);
    EXPECT_EQ(record.m_Values->m_Count, 3u) << "the float, the object reference and the position";
    EXPECT_EQ(record.m_Values->m_ValueArray[0].m_ID, PathHash("Speed"));
    EXPECT_EQ(record.m_Values->m_ValueArray[1].m_ID, PathHash("Sprite"));
    EXPECT_EQ(record.m_Values->m_ValueArray[2].m_ID, PathHash("Hips"));
    // No clip here has a GravityWeight curve, and -1 says so.
    EXPECT_EQ(record.m_GravityWeightIndex, -1);
    EXPECT_EQ(record.m_ClipSetMode, 4);
    EXPECT_EQ(record.m_HasRootMotion, 0u);

    // The builder's release gives back every piece, the lookup copies it
    // made among them.
    CountingHeap heap;
    dynamic_array<Object*> clips(kMemTempAlloc);
    clips.push_back(&moving);
    clips.push_back(nullptr);
    clips.push_back(&referencing);
    ClipSetBindings* counted = CreateClipSetBindingsForClips(clips, heap);
    ASSERT_NE(counted, nullptr);
    // Shows that the pieces really came from this heap; without it, the zero below would prove
    // nothing.
    EXPECT_GT(heap.live, 0);
    // The set has to go back to the heap it came from, or the count could not return to zero.
    DestroyClipSetBindings(counted, heap);
    EXPECT_EQ(heap.live, 0);
}
} // namespace clip_set_tests
