/*
 * Feeds small curves to a ClipBuilder and checks the streamed, dense or constant group each lands
 * in, then the clip made from them. Control runs in a fixed order: the Add functions fill the
 * builder's groups, ComputeClipLayout sets the counts and value indices, and AssembleClip writes
 * the clip, the bindings and the object list. Values and bindings come out in group order,
 * streamed, dense, constant, and not in the order of adding. Several tests rest on this, since
 * they look up results by position.
 */
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clip/ClipBuilder.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/Crc32.h"

using namespace gestalo;

namespace
{
// Sets only time and value, so the slopes keep the defaults of Keyframe. A test that needs another
// slope writes it through GetKey before the curve is added.
AnimationCurve FloatKeys(std::initializer_list<std::pair<float, float>> keys)
{
    AnimationCurve curve;
    for (const auto& [time, value] : keys)
    {
        Keyframe key;
        key.time = time;
        key.value = value;
        curve.AddKey(key);
    }
    return curve;
}

AnimationCurveVector3 PositionKeys(std::initializer_list<std::pair<float, Vector3f>> keys)
{
    AnimationCurveVector3 curve;
    for (const auto& [time, value] : keys)
    {
        KeyframeVector3 key;
        key.time = time;
        key.value = value;
        curve.AddKey(key);
    }
    return curve;
}

// The path is the same for every binding made here, so attribute is what tells two of them apart
// after assembly.
GenericBinding FloatBinding(int32_t typeID, uint32_t attribute, uint8_t customType = 0)
{
    GenericBinding binding;
    binding.path = 7;
    binding.attribute = attribute;
    binding.typeID = typeID;
    binding.customType = customType;
    return binding;
}

// Float curves on this type are accepted, while those on the Transform type are dropped with a
// warning.
constexpr int32_t kSomeComponentTypeID = 23;

// The group that received the one curve the builder holds, -1 for none.
int GroupHolding(const ClipBuilder& builder)
{
    // The lowest group wins, so the answer says nothing about further curves. A dropped curve
    // leaves no binding in any group, which gives -1.
    for (int g = 0; g < kClipGroupCount; ++g)
        if (!builder.groups[g].bindings.empty())
            return g;
    return -1;
}

// Streamed data mixes floats and integers in one array of 32-bit words. Copying the bytes reads a
// float's bit pattern without breaking the aliasing rules that a pointer cast would.
float Word(const uint32_t* words, size_t index)
{
    float value = 0.0f;
    std::memcpy(&value, &words[index], 4);
    return value;
}
} // namespace

TEST(ClipBuilder, ClassifiesEachCurveIntoItsGroup)
{
    // A float curve of 31 keys on the 30 fps grid over 1 s.
    auto gridCurve = [](float shiftOfKey5)
    {
        AnimationCurve curve;
        for (int i = 0; i <= 30; ++i)
        {
            Keyframe key;
            // The shift moves key 5 alone. With 0.5 / 30 it lands at 5.5 / 30, still before key 6,
            // so the keys stay in order and only the grid is missed.
            key.time = float(i) / 30.0f + (i == 5 ? shiftOfKey5 : 0.0f);
            // The values run 0, 1, 2, 0 and so on, which keeps the curve out of the constant
            // group.
            key.value = float(i % 3);
            curve.AddKey(key);
        }
        return curve;
    };
    struct Case
    {
        const char* name;
        // Each case stores its curve in one of the vectors passed in, so that the curve outlives
        // the call that adds it to the builder.
        std::function<void(ClipBuilder&, std::vector<AnimationCurve>&, std::vector<AnimationCurveVector3>&,
                           std::vector<AnimationCurveQuaternion>&)>
            add;
        int group;
    };
    const Case cases[] = {
        {"floats 1.0 and 1.0000005 are one value", [](ClipBuilder& b, auto& floats, auto&, auto&)
         {
             // The keys differ by about 5e-7 here and by 1e-5 in the next case, so the tolerance
             // for one value lies between the two.
             floats.push_back(FloatKeys({{0.0f, 1.0f}, {1.0f, 1.0000005f}}));
             AddFloatCurve(floats.back(), FloatBinding(kSomeComponentTypeID, 1), b, false);
         },
         kClipGroupConstant},
        {"floats 1.0 and 1.00001 are not", [](ClipBuilder& b, auto& floats, auto&, auto&)
         {
             floats.push_back(FloatKeys({{0.0f, 1.0f}, {1.0f, 1.00001f}}));
             AddFloatCurve(floats.back(), FloatBinding(kSomeComponentTypeID, 1), b, false);
         },
         kClipGroupStreamed},
        {"two position keys over 1 s are smaller streamed", [](ClipBuilder& b, auto&, auto& vectors, auto&)
         {
             // Streamed, 2 keys of 3 components at 5 words each take 30 words plus the block
             // heads. Dense, 31 frames of 3 components would take 93 floats.
             vectors.push_back(PositionKeys({{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(1, 2, 3)}}));
             AddPositionCurve(vectors.back(), "Hips", b, false);
         },
         kClipGroupStreamed},
        {"many keys on the sample grid are dense", [gridCurve](ClipBuilder& b, auto& floats, auto&, auto&)
         {
             // Here the sizes turn round: 31 streamed keys would take 155 words, against 31 dense
             // samples.
             floats.push_back(gridCurve(0.0f));
             AddFloatCurve(floats.back(), FloatBinding(kSomeComponentTypeID, 1), b, false);
         },
         kClipGroupDense},
        {"one key half an interval off the grid is streamed", [gridCurve](ClipBuilder& b, auto& floats, auto&, auto&)
         {
             // Samples at 5 / 30 and 6 / 30 would both miss the key between them, so dense storage
             // would change the curve although it is smaller.
             floats.push_back(gridCurve(0.5f / 30.0f));
             AddFloatCurve(floats.back(), FloatBinding(kSomeComponentTypeID, 1), b, false);
         },
         kClipGroupStreamed},
        {"grid keys forced streamed", [gridCurve](ClipBuilder& b, auto& floats, auto&, auto&)
         {
             // The same curve as in the dense case; only the last argument differs, and it
             // overrides the choice by size.
             floats.push_back(gridCurve(0.0f));
             AddFloatCurve(floats.back(), FloatBinding(kSomeComponentTypeID, 1), b, true);
         },
         kClipGroupStreamed},
        {"a rotation alternating q and -q is constant", [](ClipBuilder& b, auto&, auto&, auto& rotations)
         {
             const Quaternionf q(0.0f, 0.7071068f, 0.0f, 0.7071068f);
             AnimationCurveQuaternion curve;
             for (int i = 0; i < 4; ++i)
             {
                 KeyframeQuaternion key;
                 key.time = float(i);
                 // Both signs stand for the same rotation, yet y and w jump between 0.7071068 and
                 // -0.7071068. A plain comparison of components would call this curve changing.
                 key.value = i % 2 == 0 ? q : -q;
                 curve.AddKey(key);
             }
             rotations.push_back(curve);
             AddRotationCurve(rotations.back(), "Hips", b, false);
         },
         kClipGroupConstant},
        {"an infinite first slope is streamed", [](ClipBuilder& b, auto& floats, auto&, auto&)
         {
             floats.push_back(FloatKeys({{0.0f, 0.0f}, {0.5f, 1.0f}}));
             // GetKey gives access to the stored key, so this must come before the curve is added.
             // An infinite slope makes the value hold at 0 and jump to 1 at 0.5, which
             // interpolation between dense frames would smear.
             floats.back().GetKey(0).outSlope = INFINITY;
             AddFloatCurve(floats.back(), FloatBinding(kSomeComponentTypeID, 1), b, false);
         },
         kClipGroupStreamed},
        {"a curve without keys is dropped", [](ClipBuilder& b, auto&, auto& vectors, auto&)
         {
             vectors.push_back(AnimationCurveVector3());
             AddScaleCurve(vectors.back(), "Hips", b, false);
         },
         -1},
        {"a curve with an infinite key time is dropped", [](ClipBuilder& b, auto& floats, auto&, auto&)
         {
             floats.push_back(FloatKeys({{0.0f, 0.0f}, {INFINITY, 1.0f}}));
             AddFloatCurve(floats.back(), FloatBinding(kSomeComponentTypeID, 1), b, false);
         },
         -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<AnimationCurve> floats;
        std::vector<AnimationCurveVector3> vectors;
        std::vector<AnimationCurveQuaternion> rotations;
        // Keeps the vectors from reallocating while a case pushes its curves, so references handed
        // to the Add functions stay valid. The vectors are also declared before the builder and so
        // are destroyed after it.
        floats.reserve(4), vectors.reserve(4), rotations.reserve(4);
        ClipBuilder builder;
        c.add(builder, floats, vectors, rotations);
        EXPECT_EQ(GroupHolding(builder), c.group);
    }
}

TEST(ClipBuilder, TransformCurvesAreBoundByPathHashAndChannel)
{
    const AnimationCurveVector3 curve = PositionKeys({{0.0f, Vector3f(1, 2, 3)}});
    const core::string path = "Root/Hips";
    ClipBuilder builder;
    // A single key cannot change, so the curve is looked up in the constant group below.
    AddEulerCurve(curve, path, builder, false);
    ASSERT_EQ(builder.groups[kClipGroupConstant].bindings.size(), 1u);
    const GenericBinding& binding = builder.groups[kClipGroupConstant].bindings[0];
    // The hash covers the whole path string, slash included.
    EXPECT_EQ(binding.path, ComputeCrc32(path.c_str(), path.size()));
    EXPECT_EQ(binding.attribute, uint32_t(kBindTransformEuler));
    EXPECT_EQ(binding.typeID, kTransformPersistentTypeID);
    EXPECT_EQ(binding.customType, 0);
}

TEST(ClipBuilder, AFloatCurveOnATransformIsDroppedWithAWarning)
{
    const AnimationCurve curve = FloatKeys({{0.0f, 0.0f}, {1.0f, 1.0f}});
    ClipBuilder builder;
    LogCapture capture;
    // The two keys differ, so the curve itself would be kept; the type in the binding alone causes
    // the drop.
    AddFloatCurve(curve, FloatBinding(kTransformPersistentTypeID, 1), builder, false);
    EXPECT_EQ(GroupHolding(builder), -1);
    // Stops the test if nothing was logged, as the next check reads the first message.
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0],
              "Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported.");
}

TEST(ClipBuilder, HumanoidCurvesRecordTheirValueIndices)
{
    // 20 and 50 are constant, 45 streamed: value order streamed then constant.
    const AnimationCurve flat = FloatKeys({{0.0f, 0.25f}, {1.0f, 0.25f}});
    const AnimationCurve moving = FloatKeys({{0.0f, 0.0f}, {1.0f, 1.0f}});
    ClipBuilder builder;
    AddFloatCurve(flat, FloatBinding(kAnimatorPersistentTypeID, 20, kBindAnimatorHumanoidCurve), builder, false);
    // For humanoid curves the attribute, here 45, is also the entry of muscleIndex that receives
    // the value index.
    AddFloatCurve(moving, FloatBinding(kAnimatorPersistentTypeID, 45, kBindAnimatorHumanoidCurve), builder, false);
    AddFloatCurve(flat, FloatBinding(kAnimatorPersistentTypeID, 50, kBindAnimatorHumanoidCurve), builder, false);
    ASSERT_TRUE(ComputeClipLayout(builder));
    EXPECT_EQ(builder.valueCount, 3);
    EXPECT_EQ(builder.bindingCount, 3);
    for (uint32_t i = 0; i < kClipIndexArraySize; ++i)
    {
        // The streamed 45 takes value 0 although it was added second. The constant curves follow
        // in the order of adding, 20 as value 1 and 50 as value 2. Entries without a curve must
        // hold -1, since 0 is a real index.
        const int32_t expected = i == 45 ? 0 : i == 20 ? 1 : i == 50 ? 2 : -1;
        EXPECT_EQ(builder.muscleIndex[i], expected) << "entry " << i;
    }
    // The assembled clip is built from this allocator, so it must outlive each use of the returned
    // pointer.
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    dynamic_array<GenericBinding> bindings(kMemTempAlloc);
    dynamic_array<PPtr<Object>> objects(kMemTempAlloc);
    const ClipMuscleConstant* constant = AssembleClip(builder, bindings, objects, allocator);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->m_IndexArray[45], 0);
    EXPECT_EQ(constant->m_IndexArray[50], 2);
    ASSERT_EQ(bindings.size(), 3u);
    // Bindings follow the same order as the values, so a reader can walk both together.
    EXPECT_EQ(bindings[0].attribute, 45u);
    EXPECT_EQ(bindings[1].attribute, 20u);
}

TEST(ClipBuilder, AnEmptyBuilderBuildsNothingUnlessItHasExtraContent)
{
    ClipBuilder builder;
    // With no curves the layout is refused, and extra content alone is enough to have it accepted.
    EXPECT_FALSE(ComputeClipLayout(builder));
    builder.hasExtraContent = true;
    EXPECT_TRUE(ComputeClipLayout(builder));
}

TEST(ClipBuilder, AssemblesTheThreeParts)
{
    // Streamed: a two-key position curve; dense: grid float keys; constant: a
    // scale; an object-reference curve of two keys.
    const AnimationCurveVector3 position = PositionKeys({{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(1, 2, 3)}});
    const AnimationCurveVector3 scale = PositionKeys({{0.0f, Vector3f(2, 2, 2)}});
    AnimationCurve dense;
    for (int i = 0; i <= 30; ++i)
    {
        Keyframe key;
        key.time = float(i) / 30.0f;
        key.value = float(i);
        dense.AddKey(key);
    }
    dynamic_array<PPtrKeyframe> references(kMemTempAlloc);
    // Only the times are set below, so both keys keep the same default reference.
    references.resize_initialized(2);
    references[0].time = 0.0f;
    references[1].time = 0.5f;

    ClipBuilder builder;
    builder.startTime = 0.0f;
    builder.stopTime = 1.0f;
    AddPositionCurve(position, "A", builder, false);
    AddScaleCurve(scale, "A", builder, false);
    // Added after the scale, yet its binding comes before it in the result, because dense precedes
    // constant.
    AddFloatCurve(dense, FloatBinding(kSomeComponentTypeID, 9), builder, false);
    GenericBinding referenceBinding = FloatBinding(kSomeComponentTypeID, 10);
    referenceBinding.isPPtrCurve = 1;
    AddObjectReferenceCurve(references, referenceBinding, builder);
    ASSERT_TRUE(ComputeClipLayout(builder));
    // Counted in components: position 3, reference 1, dense float 1, scale 3.
    EXPECT_EQ(builder.valueCount, 3 + 1 + 1 + 3);
    // Keys are counted per component too: two position keys make 6, and the reference adds 2.
    EXPECT_EQ(builder.groups[kClipGroupStreamed].keyCount, 3 * 2 + 2);

    memory::ChainedAllocator allocator(4096, kMemAnimation);
    dynamic_array<GenericBinding> bindings(kMemTempAlloc);
    dynamic_array<PPtr<Object>> objects(kMemTempAlloc);
    ClipMuscleConstant* constant = AssembleClip(builder, bindings, objects, allocator);
    ASSERT_NE(constant, nullptr);
    // A null result means that the check found nothing to report.
    EXPECT_EQ(CheckClipMuscleConstant(*constant), nullptr);
    const Clip& clip = *constant->m_Clip;
    EXPECT_EQ(clip.GetTotalValueCount(), 8u);
    EXPECT_EQ(constant->m_ValueArrayCount, 8u);
    ASSERT_EQ(bindings.size(), 4u);
    EXPECT_EQ(bindings[0].attribute, uint32_t(kBindTransformPosition));
    EXPECT_EQ(bindings[1].attribute, 10u);
    EXPECT_EQ(bindings[2].attribute, 9u);
    EXPECT_EQ(bindings[3].attribute, uint32_t(kBindTransformScale));
    // The two equal references are not merged: each key gets its own entry.
    EXPECT_EQ(objects.size(), 2u);

    // Streamed: a lead block of the 4 values, the block at 0 (3 segments),
    // the one at 0.5 (the second reference), the one at 1 (3 closing keys),
    // the end block.
    const StreamedClip& streamed = clip.m_StreamedClip;
    EXPECT_EQ(streamed.curveCount, 4u);
    const uint32_t* words = streamed.data.Get();
    // Each of the 5 blocks has a head of 2 words, time and key count. Each key has 5 words, the
    // curve index and four cubic coefficients. The blocks hold 4 + 3 + 1 + 3 + 0 = 11 keys, so the
    // size is 10 + 55 = 65 words.
    ASSERT_EQ(streamed.dataSize, 5u * 2 + 11u * 5);
    // The lead block starts at the lowest finite float, so a time before the first key still finds
    // a value for every streamed curve.
    EXPECT_EQ(Word(words, 0), -FLT_MAX);
    EXPECT_EQ(words[1], 4u);
    // The reference keys are stepped and hold the indices into the objects.
    EXPECT_EQ(words[2 + 3 * 5], 3u);
    // The last of the five words is the constant coefficient, which for a stepped key is the whole
    // value: object index 0, stored as a float.
    EXPECT_EQ(Word(words, 2 + 3 * 5 + 4), 0.0f);
    size_t block2 = 2 + 4 * 5;
    EXPECT_EQ(Word(words, block2), 0.0f);
    // Only the position components appear. The reference already has its value from the lead block
    // and does not change at 0.
    EXPECT_EQ(words[block2 + 1], 3u);
    // x of the segment 0 -> 1 with zero slopes: a = -2, b = 3, c = 0, d = 0.
    EXPECT_FLOAT_EQ(Word(words, block2 + 2 + 1), -2.0f);
    // At the end of the segment, -2 * 1 + 3 * 1 = 1, the x of the second key.
    EXPECT_FLOAT_EQ(Word(words, block2 + 2 + 2), 3.0f);
    size_t block3 = block2 + 2 + 3 * 5;
    EXPECT_EQ(Word(words, block3), 0.5f);
    // Curve 3 is the reference, which follows position components 0 to 2.
    EXPECT_EQ(words[block3 + 2], 3u);
    EXPECT_EQ(Word(words, block3 + 2 + 4), 1.0f);
    size_t block4 = block3 + 2 + 5;
    EXPECT_EQ(Word(words, block4), 1.0f);
    EXPECT_EQ(words[block4 + 1], 3u);
    // Skips two keys of 5 words to reach the constant coefficient of the third, the closing z of
    // 3.
    EXPECT_EQ(Word(words, block4 + 2 + 4 + 5 * 2), 3.0f);
    // The end block has an infinite time and no keys, so a search for the next block always meets
    // a later time before the data runs out. Its head fills words 63 and 64, the last two of the
    // 65.
    EXPECT_EQ(Word(words, block4 + 2 + 3 * 5), INFINITY);
    EXPECT_EQ(words[block4 + 3 + 3 * 5], 0u);

    // Dense: 31 frames of the grid curve.
    const DenseClip& denseClip = clip.m_DenseClip;
    // One second at 30 frames per second is 30 intervals, and the frame at the stop time makes 31.
    EXPECT_EQ(denseClip.m_FrameCount, 31);
    EXPECT_EQ(denseClip.m_CurveCount, 1u);
    EXPECT_EQ(denseClip.m_SampleRate, 30.0f);
    // With one curve per frame the sample index is the frame number, and key 7 has the value 7.
    EXPECT_FLOAT_EQ(denseClip.m_SampleArray[7], 7.0f);

    // Constant: the scale.
    ASSERT_EQ(clip.m_ConstantClip.curveCount, 3u);
    EXPECT_EQ(clip.m_ConstantClip.data[0], 2.0f);
}

TEST(ClipBuilder, AOneFrameClipStillGetsTwoDenseFrames)
{
    AnimationCurve curve = FloatKeys({{0.0f, 1.0f}});
    // With a flat slope a single key would count as constant. The slope of 1 moves it to the dense
    // group, which is the one under test here.
    curve.GetKey(0).outSlope = 1.0f;
    ClipBuilder builder;
    builder.startTime = 0.0f;
    builder.stopTime = 0.0f;
    AddFloatCurve(curve, FloatBinding(kSomeComponentTypeID, 1), builder, false);
    ASSERT_EQ(GroupHolding(builder), kClipGroupDense);
    ASSERT_TRUE(ComputeClipLayout(builder));
    memory::ChainedAllocator allocator(4096, kMemAnimation);
    dynamic_array<GenericBinding> bindings(kMemTempAlloc);
    dynamic_array<PPtr<Object>> objects(kMemTempAlloc);
    const ClipMuscleConstant* constant = AssembleClip(builder, bindings, objects, allocator);
    ASSERT_NE(constant, nullptr);
    const DenseClip& dense = constant->m_Clip->m_DenseClip;
    // Equal start and stop times would give 0 * 30 + 1 = 1 frame, so the count has a lower bound
    // of 2, which leaves a next frame to interpolate towards.
    EXPECT_EQ(dense.m_FrameCount, 2);
    ASSERT_EQ(dense.m_SampleArraySize, 2u);
    EXPECT_EQ(dense.m_SampleArray[0], 1.0f);
    // The second frame repeats the key's value. Following the slope for 1 / 30 s would give about
    // 1.033, so the curve is held after its last key.
    EXPECT_EQ(dense.m_SampleArray[1], 1.0f);
}
