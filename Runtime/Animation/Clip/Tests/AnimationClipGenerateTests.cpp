/*
 * Drives the step that turns a clip's editable curves, events and settings into its runtime
 * constant, and checks what comes out. The fixture makes a new clip named "Walk" for each of its
 * tests; a test adds curves, calls GenerateMuscleClip and then reads the constant, the summary
 * flags or the bindings. GetMuscleClip gives back whatever constant exists, while
 * GetRuntimeMuscleClip gives null for one of size zero, so the two answers can differ. Reference
 * poses are computed both on hand-built constants and through replaced clip set services. The
 * binding cache is global, so the test that needs it creates and destroys it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBindingCache.h"
#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Clip/ClipBuilder.h"
#include "Runtime/Animation/Clip/ClipSetBindingServices.h"
#include "Runtime/Animation/Humanoid/ClipMuscleValues.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Utilities/Crc32.h"

using namespace gestalo;

namespace
{
// Moves 1 along x over one second, with y and z at zero. Position and scale cases share it, since
// both take a vector curve.
AnimationCurveVector3 TwoVectorKeys()
{
    AnimationCurveVector3 curve;
    KeyframeVector3 key;
    key.time = 0.0f;
    key.value = Vector3f(0, 0, 0);
    curve.AddKey(key);
    key.time = 1.0f;
    key.value = Vector3f(1, 0, 0);
    curve.AddKey(key);
    return curve;
}

// Goes from the identity to 90 degrees about y in one second. A quaternion stores the half angle,
// so y and w both end at 0.7071068, the sine and cosine of 45 degrees.
AnimationCurveQuaternion TwoRotationKeys()
{
    AnimationCurveQuaternion curve;
    KeyframeQuaternion key;
    key.time = 0.0f;
    key.value = Quaternionf(0, 0, 0, 1);
    curve.AddKey(key);
    key.time = 1.0f;
    key.value = Quaternionf(0, 0.7071068f, 0, 0.7071068f);
    curve.AddKey(key);
    return curve;
}

// Rises from 0 to 1 in one second. With weighted set, only the outgoing side of the first key
// carries a weight, which is enough to make generation resample the curve.
AnimationCurve TwoFloatKeys(bool weighted = false)
{
    AnimationCurve curve;
    Keyframe key;
    key.time = 0.0f;
    key.value = 0.0f;
    if (weighted)
    {
        key.weightedMode = kKeyframeWeightedOut;
        key.outWeight = 0.8f;
    }
    curve.AddKey(key);
    // Starts from a default key again; otherwise the weighted mode and weight of the first key
    // would carry over to the second.
    key = Keyframe();
    key.time = 1.0f;
    key.value = 1.0f;
    curve.AddKey(key);
    return curve;
}

class AnimationClipGenerateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        // The tests index GetMuscleCurveNames() directly, so the name table is filled before any
        // of them runs.
        InitializeMuscleCurveTable();
        m_Clip = CreateObjectFromCode<AnimationClip>();
        m_Clip->SetName("Walk");
    }
    void TearDown() override { Object::DeleteInstance(m_Clip); }

    AnimationClip& Clip() { return *m_Clip; }

private:
    AnimationClip* m_Clip = nullptr;
};
} // namespace

// Generates twice, first as a normal clip and then as a legacy one. The second pass leaves no
// constant, yet the root flag still reads true, so a set flag does not imply that a constant
// exists.
TEST_F(AnimationClipGenerateTest, ALegacyClipGetsNoConstantAndKeepsItsFlags)
{
    Clip().AddRotationCurve(TwoRotationKeys(), "");
    Clip().GenerateMuscleClip();
    // Shows that the normal pass set the flag, so the last expectation starts from a known true
    // value.
    ASSERT_TRUE(Clip().GetHasGenericRootTransform());
    Clip().SetLegacy(true);
    Clip().GenerateMuscleClip();
    EXPECT_EQ(Clip().GetMuscleClip(), nullptr);
    EXPECT_TRUE(Clip().GetHasGenericRootTransform());
}

// An empty path marks a generic root only for rotation and position, not for scale. Motion floats
// are the first seven animator names: the rows test both ends of that range (0 and 6) and of the
// root values that follow it (7 and 13).
TEST_F(AnimationClipGenerateTest, SummaryFlagsFollowTheCurves)
{
    struct Case
    {
        const char* name;
        // A plain function pointer: the lambdas in the table capture nothing and get the clip as
        // their argument.
        void (*add)(AnimationClip&);
        bool genericRoot;
        bool motionFloats;
    };
    const Case cases[] = {
        {"an empty-path rotation", [](AnimationClip& c) { c.AddRotationCurve(TwoRotationKeys(), ""); }, true, false},
        {"an empty-path position", [](AnimationClip& c) { c.AddPositionCurve(TwoVectorKeys(), ""); }, true, false},
        {"a rotation with a path", [](AnimationClip& c) { c.AddRotationCurve(TwoRotationKeys(), "Hips"); }, false, false},
        {"an empty-path scale", [](AnimationClip& c) { c.AddScaleCurve(TwoVectorKeys(), ""); }, false, false},
        {"an animator motion value (index 0)",
         [](AnimationClip& c) { c.AddFloatCurve(TwoFloatKeys(), "", TypeOf<Animator>(), GetMuscleCurveNames()[0], 0); }, false, true},
        {"an animator motion value (index 6)",
         [](AnimationClip& c) { c.AddFloatCurve(TwoFloatKeys(), "", TypeOf<Animator>(), GetMuscleCurveNames()[6], 0); }, false, true},
        {"an animator root value (index 7)",
         [](AnimationClip& c) { c.AddFloatCurve(TwoFloatKeys(), "", TypeOf<Animator>(), GetMuscleCurveNames()[7], 0); }, false, false},
        {"an animator root value (index 13)",
         [](AnimationClip& c) { c.AddFloatCurve(TwoFloatKeys(), "", TypeOf<Animator>(), GetMuscleCurveNames()[13], 0); }, false, false},
        {"an animator name outside the table",
         [](AnimationClip& c) { c.AddFloatCurve(TwoFloatKeys(), "", TypeOf<Animator>(), "NotACurve", 0); }, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows share one clip. Without this the empty-path rotation of the first row would
        // still be there for the "Hips" row, which expects no generic root.
        Clip().ClearCurves();
        c.add(Clip());
        Clip().GenerateMuscleClip();
        EXPECT_EQ(Clip().GetHasGenericRootTransform(), c.genericRoot);
        EXPECT_EQ(Clip().GetHasMotionFloatCurves(), c.motionFloats);
        // Every row leaves a usable constant, even the animator curve whose name is not in the
        // table: it only sets no flag.
        EXPECT_NE(Clip().GetRuntimeMuscleClip(), nullptr);
    }
}

// Each curve without a type is skipped with its own message, float curves before object curves and
// each kind in the order added. The texts are compared character by character, so the path in
// brackets and the two spaces in the last message count as well.
TEST_F(AnimationClipGenerateTest, CurvesWithoutATypeAreReportedExactly)
{
    dynamic_array<PPtrKeyframe> keys(kMemTempAlloc);
    keys.resize_initialized(1);
    Clip().AddFloatCurve(TwoFloatKeys(), "Body/Arm", nullptr, "m_Alpha", 0);
    Clip().AddFloatCurve(TwoFloatKeys(), "", nullptr, "m_Beta", 0);
    Clip().AddPPtrCurve(keys, "Body", nullptr, "m_Sprite", 0);
    Clip().AddPPtrCurve(keys, "", nullptr, "m_Image", 0);
    // Capturing starts after the curves were added, so the list holds just what generation itself
    // reports.
    LogCapture capture;
    Clip().GenerateMuscleClip();
    const std::vector<std::string> expected = {
        "Can't use curve 'm_Alpha' (Body/Arm) in clip 'Walk', because curve type is invalid.",
        "Can't use curve 'm_Beta' in clip 'Walk', because curve type is invalid.",
        "Can't use curve 'm_Sprite' (Body) in clip 'Walk', because curve type is invalid.",
        "Can't use curve 'm_Image'  in clip 'Walk', because curve type is invalid.",
    };
    EXPECT_EQ(capture.Messages(), expected);
    // Nothing usable was left: the empty constant reads as none.
    EXPECT_EQ(Clip().GetRuntimeMuscleClip(), nullptr);
}

// A clip without curves but with an event is not empty: it gets a constant with a size above zero,
// so the runtime getter returns it.
TEST_F(AnimationClipGenerateTest, EventsAloneStillGiveAConstant)
{
    AnimationEvent event;
    event.time = 0.5f;
    event.functionName = "Step";
    Clip().GetEvents().push_back(event);
    Clip().GenerateMuscleClip();
    ASSERT_NE(Clip().GetRuntimeMuscleClip(), nullptr);
    EXPECT_GT(Clip().GetMuscleClipSize(), 0u);
    // Null is the passing answer of this check, unlike the pointer checks above it.
    EXPECT_EQ(CheckClipMuscleConstant(*Clip().GetMuscleClip()), nullptr);
}

// With neither curves nor events a constant is still made, but its size is 0 and the runtime
// getter reports none. The average duration of 1 comes from the default range, stop 1 minus start
// 0.
TEST_F(AnimationClipGenerateTest, AnEmptyClipGetsAConstantOfSizeZero)
{
    Clip().GenerateMuscleClip();
    ASSERT_NE(Clip().GetMuscleClip(), nullptr);
    EXPECT_EQ(Clip().GetMuscleClipSize(), 0u);
    EXPECT_EQ(Clip().GetRuntimeMuscleClip(), nullptr);
    EXPECT_EQ(Clip().GetAverageDuration(), 1.0f);
    // A clip that has one is left as it is.
    gestalo::ClipMuscleConstant* before = Clip().GetMuscleClip();
    Clip().EnsureMuscleClip();
    EXPECT_EQ(Clip().GetMuscleClip(), before);
}

// Uses the size of the streamed data as the measure of resampling: the weighted curve becomes more
// keys than the two it was given, so its data is larger. The clip's own curve must come through
// with its two keys and its weight.
TEST_F(AnimationClipGenerateTest, AWeightedCurveIsResampledWithoutTouchingTheClips)
{
    // Returns a number and not a pointer into the constant, because the next call clears the clip
    // and builds another constant.
    auto streamedWords = [this](bool weighted)
    {
        Clip().ClearCurves();
        Clip().AddFloatCurve(TwoFloatKeys(weighted), "", TypeOf<MonoBehaviour>(), "m_Value", 0);
        Clip().GenerateMuscleClip();
        return Clip().GetRuntimeMuscleClip()->m_Clip->m_StreamedClip.dataSize;
    };
    const uint32_t plain = streamedWords(false);
    const uint32_t resampled = streamedWords(true);
    EXPECT_GT(resampled, plain);
    // The weighted call ran last, so the curve now on the clip is the weighted one.
    const AnimationCurve& own = Clip().GetFloatCurves()[0].curve;
    ASSERT_EQ(own.GetKeyCount(), 2);
    EXPECT_EQ(own.GetKey(0).weightedMode, kKeyframeWeightedOut);
}

// First pins the defaults of a settings object and their values in the constant, then changes four
// of them and generates again. A setting reaches the checked constant through GenerateMuscleClip,
// so each change is followed by a new generation.
TEST_F(AnimationClipGenerateTest, DefaultSettingsGoToTheConstant)
{
    const AnimationClipSettings defaults;
    EXPECT_EQ(defaults.m_StartTime, 0.0f);
    EXPECT_EQ(defaults.m_StopTime, 1.0f);
    EXPECT_FALSE(defaults.m_LoopTime);
    EXPECT_FALSE(defaults.m_HasReferencePose);
    Clip().AddPositionCurve(TwoVectorKeys(), "Hips");
    Clip().GenerateMuscleClip();
    const ClipMuscleConstant* constant = Clip().GetRuntimeMuscleClip();
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->m_StartTime, 0.0f);
    EXPECT_EQ(constant->m_StopTime, 1.0f);
    EXPECT_FALSE(constant->m_LoopTime);
    EXPECT_TRUE(constant->m_KeepOriginalPositionY);
    EXPECT_TRUE(constant->m_StartAtOrigin);
    EXPECT_EQ(constant->m_ValueArrayReferencePoseCount, 0u);

    AnimationClipSettings settings;
    settings.m_StopTime = 0.75f;
    settings.m_LoopTime = true;
    settings.m_Mirror = true;
    settings.m_CycleOffset = 0.25f;
    Clip().SetAnimationClipSettings(settings);
    Clip().GenerateMuscleClip();
    // Fetched again after the second generation; the pointer from the first one is not used any
    // more.
    constant = Clip().GetRuntimeMuscleClip();
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->m_StopTime, 0.75f);
    EXPECT_TRUE(constant->m_LoopTime);
    EXPECT_TRUE(constant->m_Mirror);
    EXPECT_EQ(constant->m_CycleOffset, 0.25f);
    // A position curve is one binding although it stands for three values.
    ASSERT_EQ(Clip().GetBindingConstant().genericBindings.size(), 1u);
}

// Writes a generated clip to bytes and reads them into a second clip, which must then have a
// usable constant without generating one itself.
TEST_F(AnimationClipGenerateTest, AGeneratedClipReadsBackWithItsConstant)
{
    // One binding each for three position values and four rotation values.
    Clip().AddPositionCurve(TwoVectorKeys(), "Hips");
    Clip().AddRotationCurve(TwoRotationKeys(), "Hips");
    Clip().AddFloatCurve(TwoFloatKeys(), "", TypeOf<MonoBehaviour>(), "m_Value", 0);
    Clip().GenerateMuscleClip();
    ASSERT_EQ(Clip().GetBindingConstant().genericBindings.size(), 3u);
    const std::vector<uint8_t> bytes = WriteBinaryWith([this](StreamBinaryWriter& writer) { Clip().DispatchTransferWrite(writer); });

    AnimationClip* copy = CreateObjectFromCode<AnimationClip>();
    LogCapture capture;
    // The reader below takes its bytes through this cache, so the cache is declared first and
    // outlives it.
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    copy->DispatchTransferRead(reader);
    EXPECT_TRUE(capture.Messages().empty());
    ASSERT_NE(copy->GetRuntimeMuscleClip(), nullptr);
    // Values are counted per component and not per binding: 3 for the position, 4 for the rotation
    // and 1 for the float make 8, from three bindings.
    EXPECT_EQ(copy->GetRuntimeMuscleClip()->m_Clip->GetTotalValueCount(), 8u);
    Object::DeleteInstance(copy);
}

TEST_F(AnimationClipGenerateTest, ARootTurnGivesTheAverageSpeeds)
{
    // Root curves: RootQ.y and RootQ.w turn 90 degrees about y over 1 s, RootT.x
    // moves 1.
    auto rootCurve = [this](int slot, float from, float to)
    {
        AnimationCurve curve;
        Keyframe key;
        key.value = from;
        curve.AddKey(key);
        key.time = 1.0f;
        key.value = to;
        curve.AddKey(key);
        Clip().AddFloatCurve(curve, "", TypeOf<Animator>(), GetMuscleCurveNames()[slot], 0);
    };
    // Rebuilds the one clip from nothing. ClearCurves drops the earlier constant, so values of a
    // returned constant must be read or copied before the next call.
    auto measure = [&](bool mirror, bool keepOrientation = false)
    {
        Clip().ClearCurves();
        rootCurve(7, 0.0f, 1.0f);
        // Together with the next curve this is the turn: y goes from 0 to the sine of 45 degrees
        // while w goes from 1 to its cosine, which makes 90 degrees.
        rootCurve(11, 0.0f, 0.7071068f);
        rootCurve(13, 1.0f, 0.7071068f);
        AnimationClipSettings settings;
        settings.m_Mirror = mirror;
        settings.m_LoopBlendOrientation = keepOrientation;
        Clip().SetAnimationClipSettings(settings);
        Clip().GenerateMuscleClip();
        return Clip().GetRuntimeMuscleClip();
    };
    const ClipMuscleConstant* plain = measure(false);
    ASSERT_NE(plain, nullptr);
    // 90 degrees in one second is pi / 2 radians per second, about 1.5708.
    EXPECT_NEAR(plain->m_AverageAngularSpeed, 3.14159265f / 2.0f, 1e-4f);
    // Copied out because the mirrored measurement below replaces the constant. Only its sign and
    // size relative to that one matter, not an exact value.
    const float speedX = plain->m_AverageSpeed.x;
    EXPECT_NE(speedX, 0.0f);
    // Value 0 is the x movement, the only one of the three curves that ends at 1.
    EXPECT_EQ(plain->m_ValueArrayDelta[0].m_Stop, 1.0f);
    EXPECT_NEAR(plain->m_StopX.q.y, 0.7071068f, 1e-6f);
    const ClipMuscleConstant* mirrored = measure(true);
    ASSERT_NE(mirrored, nullptr);
    // Mirroring turns the other way about y and moves the other way along x, so both speeds change
    // sign and keep their size.
    EXPECT_NEAR(mirrored->m_AverageAngularSpeed, -3.14159265f / 2.0f, 1e-4f);
    EXPECT_NEAR(mirrored->m_AverageSpeed.x, -speedX, 1e-6f);
    // Keeping the start's orientation, every sample turns alike: no angular
    // speed.
    const ClipMuscleConstant* kept = measure(false, true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_AverageAngularSpeed, 0.0f);
    // Only the turn drops out; the movement along x still gives a speed.
    EXPECT_NE(kept->m_AverageSpeed.x, 0.0f);
}

namespace
{
// A clip of constant values and a constant for it, both in the allocator.
ClipMuscleConstant* ConstantValuesClip(memory::RuntimeBaseAllocator& allocator, const std::vector<float>& values)
{
    gestalo::Clip* clip = NewBlobRecord<gestalo::Clip>(allocator);
    // The array and its count are set by the same call. The count passed in is the clip's
    // curveCount, so each value is one constant curve.
    BlobArrayResize4(clip->m_ConstantClip.data, clip->m_ConstantClip.curveCount, allocator, uint32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        clip->m_ConstantClip.data[i] = values[i];
    return CreateClipMuscleConstant(clip, allocator);
}

// A layout of the value kinds in order, each counting from 0.
ValueArrayConstant* Layout(memory::RuntimeBaseAllocator& allocator, const std::vector<uint32_t>& kinds)
{
    ValueArrayConstant* layout = CreateValueArrayConstant(kFloatValue, uint32_t(kinds.size()), allocator);
    // One running index per kind, so the kinds must be below 16. Rotation, rotation, position
    // gives the indices 0, 1 and 0.
    uint32_t next[16] = {};
    for (size_t i = 0; i < kinds.size(); ++i)
        layout->m_ValueArray[i] = ValueConstant{0, kinds[i], next[kinds[i]]++};
    return layout;
}
} // namespace

// The two constants order their values differently, and the tables below say where each finds a
// rotation, position or float. The pose is written in the order of the first constant, so a value
// moves from the other's index to its own and changes form where the two sides differ.
TEST(AnimationClipReferencePose, RotationsConvertAcrossTheirFormsAndBothFormBindingsStayZero)
{
    memory::ChainedAllocator allocator(16384, kMemAnimation);
    // The reference values: a quaternion, Euler (180, 0, 0), a quaternion, a
    // quaternion, a position, a float and a humanoid value.
    const std::vector<float> sampled = {0.7071068f, 0, 0, 0.7071068f, 180, 0, 0, 0.1f, 0.2f, 0.3f, 0.9f, 0, 0, 0, 1, 2, 3, 0.5f, 0.25f};
    ClipMuscleConstant* reference = ConstantValuesClip(allocator, sampled);
    // Humanoid values are found through the index array and not through the tables. Entry 42
    // points at value 18 here and at value 22 in the other constant, so 0.25 has to arrive in
    // pose[22].
    reference->m_IndexArray[42] = 18;
    ClipMuscleConstant* constant = ConstantValuesClip(allocator, std::vector<float>(23, 0.0f));
    constant->m_IndexArray[42] = 22;
    const ValueArrayConstant* layout =
        Layout(allocator, {kRotationValue, kRotationValue, kRotationValue, kRotationValue, kPositionValue, kFloatValue});
    // Rotation 0: Euler here (order 0), quaternion there; 1: quaternion here,
    // Euler there; 2: both forms here; 3: quaternions on both sides.
    const int16_t selfQuaternions[] = {-1, 3, 7, 14}, selfEulers[] = {0, -1, 11, -1}, selfOrders[] = {0, 0, 0, 0};
    const int16_t otherQuaternions[] = {0, -1, 7, 10}, otherEulers[] = {-1, 4, -1, -1}, otherOrders[] = {0, 0, 0, 0};
    const int16_t selfPositions[] = {18}, otherPositions[] = {14}, selfFloats[] = {21}, otherFloats[] = {17};
    ClipValueBindings self, other;
    self.quaternionIndex = selfQuaternions;
    self.eulerIndex = selfEulers;
    self.rotationOrder = selfOrders;
    self.positionIndex = selfPositions;
    self.floatIndex = selfFloats;
    other.quaternionIndex = otherQuaternions;
    other.eulerIndex = otherEulers;
    other.rotationOrder = otherOrders;
    other.positionIndex = otherPositions;
    other.floatIndex = otherFloats;

    AnimationClip::ComputeReferencePose(*constant, *reference, *layout, self, other, allocator, 0.0f);
    ASSERT_EQ(constant->m_ValueArrayReferencePoseCount, 23u);
    const float* pose = constant->m_ValueArrayReferencePose.Get();
    // The quaternion (0.7071068, 0, 0, 0.7071068) is 90 degrees about x, so it lands as Euler (90,
    // 0, 0) in values 0 to 2.
    EXPECT_NEAR(pose[0], 90.0f, 1e-3f);
    EXPECT_NEAR(pose[1], 0.0f, 1e-4f);
    EXPECT_NEAR(pose[2], 0.0f, 1e-4f);
    // Euler 180 about x becomes a quaternion with x = sin 90 = 1 and w = cos 90 = 0.
    EXPECT_NEAR(pose[3], 1.0f, 1e-6f);
    EXPECT_NEAR(pose[4], 0.0f, 1e-6f);
    EXPECT_NEAR(pose[6], 0.0f, 1e-6f);
    // Rotation 2 has both forms on this side, so its four quaternion and three Euler values stay
    // 0, although the reference holds 0.1 to 0.9 for it.
    for (int i = 7; i < 14; ++i)
        EXPECT_EQ(pose[i], 0.0f) << i;
    // Same form on both sides, so the value is copied exactly: index 10 of the reference goes to
    // index 14 here.
    EXPECT_EQ(pose[14], 0.9f);
    EXPECT_EQ(pose[18], 1.0f);
    EXPECT_EQ(pose[20], 3.0f);
    EXPECT_EQ(pose[21], 0.5f);
    EXPECT_EQ(pose[22], 0.25f);

    // Euler (0, 0, 0) gives the identity.
    std::vector<float> zero = sampled;
    zero[4] = 0.0f;
    ClipMuscleConstant* still = ConstantValuesClip(allocator, zero);
    AnimationClip::ComputeReferencePose(*constant, *still, *layout, self, other, allocator, 0.0f);
    // Fetched again, since the second computation may have given the constant another array.
    pose = constant->m_ValueArrayReferencePose.Get();
    EXPECT_NEAR(pose[3], 0.0f, 1e-6f);
    EXPECT_NEAR(pose[6], 1.0f, 1e-6f);

    // A constant without deltas gets no reference pose.
    ClipMuscleConstant* empty = ConstantValuesClip(allocator, {});
    AnimationClip::ComputeReferencePose(*empty, *reference, *layout, self, other, allocator, 0.0f);
    EXPECT_EQ(empty->m_ValueArrayReferencePoseCount, 0u);
    EXPECT_TRUE(empty->m_ValueArrayReferencePose.IsNull());
}

namespace
{
// The services are plain function pointers and carry no state, so the counters and the layout live
// at namespace scope. The test resets the counters before use.
int s_ReferenceSetsMade = 0;
int s_ReferenceSetsDestroyed = 0;
// Only its address is used, as a stand-alone handle for the set; nothing reads it as a
// ClipSetBindings.
int s_ReferenceSetToken = 0;
const int16_t kReferencePositionTable[] = {0};
ValueArrayConstant* s_ReferenceLayout = nullptr;

ClipSetBindings* MakeReferenceSet(const dynamic_array<Object*>& clips, memory::RuntimeBaseAllocator&)
{
    ++s_ReferenceSetsMade;
    // The set must cover both the clip being generated and its reference clip.
    EXPECT_EQ(clips.size(), 2u);
    return reinterpret_cast<ClipSetBindings*>(&s_ReferenceSetToken);
}
void DestroyReferenceSet(ClipSetBindings* set, memory::RuntimeBaseAllocator&)
{
    EXPECT_EQ(set, reinterpret_cast<ClipSetBindings*>(&s_ReferenceSetToken));
    ++s_ReferenceSetsDestroyed;
}
const ValueArrayConstant* ReferenceLayout(const ClipSetBindings&)
{
    return s_ReferenceLayout;
}
// Both clips hold their one position curve at values 0 to 2.
const ClipValueBindings* ReferenceTables(const ClipSetBindings&, uint32_t)
{
    // Static because its address is returned and is read after this function has ended.
    static ClipValueBindings tables;
    tables.positionIndex = kReferencePositionTable;
    return &tables;
}
} // namespace

TEST_F(AnimationClipGenerateTest, TheSettingsReferenceClipGivesTheReferencePose)
{
    memory::ChainedAllocator allocator(1024, kMemAnimation);
    // Memory of the test's own allocator, so the global layout pointer is valid only while this
    // test runs.
    s_ReferenceLayout = Layout(allocator, {kPositionValue});
    s_ReferenceSetsMade = s_ReferenceSetsDestroyed = 0;
    AnimationClip* reference = CreateObjectFromCode<AnimationClip>();
    AnimationCurveVector3 still;
    KeyframeVector3 key;
    key.value = Vector3f(1, 2, 3);
    still.AddKey(key);
    reference->AddPositionCurve(still, "Hips");

    Clip().AddPositionCurve(TwoVectorKeys(), "Hips");
    AnimationClipSettings settings;
    settings.m_HasReferencePose = true;
    // The settings name the reference clip by instance ID, so that clip must exist during each
    // generation that uses it; it is deleted at the very end.
    settings.m_ReferencePoseClip = PPtr<AnimationClip>::FromInstanceID(reference->GetInstanceID());
    Clip().SetAnimationClipSettings(settings);

    // Through the clip set bindings of the two clips the reference clip
    // (generated on the way) gives its still position.
    Clip().GenerateMuscleClip();
    ASSERT_NE(Clip().GetRuntimeMuscleClip(), nullptr);
    EXPECT_NE(reference->GetRuntimeMuscleClip(), nullptr);
    {
        const ClipMuscleConstant* real = Clip().GetRuntimeMuscleClip();
        ASSERT_EQ(real->m_ValueArrayReferencePoseCount, 3u);
        EXPECT_EQ(real->m_ValueArrayReferencePose[0], 1.0f);
        EXPECT_EQ(real->m_ValueArrayReferencePose[1], 2.0f);
        EXPECT_EQ(real->m_ValueArrayReferencePose[2], 3.0f);
    }

    ClipSetBindingServices services;
    services.createClipSetBindings = &MakeReferenceSet;
    services.destroyClipSetBindings = &DestroyReferenceSet;
    services.getValueLayout = &ReferenceLayout;
    services.getClipValueBindings = &ReferenceTables;
    // Replaces the services until the end of the test, so the last generation below also runs with
    // the counting functions.
    Seam<ClipSetBindingServices>::ScopedOverride bindings(services);
    Clip().GenerateMuscleClip();
    const ClipMuscleConstant* constant = Clip().GetRuntimeMuscleClip();
    ASSERT_NE(constant, nullptr);
    ASSERT_EQ(constant->m_ValueArrayReferencePoseCount, 3u);
    EXPECT_EQ(constant->m_ValueArrayReferencePose[0], 1.0f);
    EXPECT_EQ(constant->m_ValueArrayReferencePose[2], 3.0f);
    // One generation makes one set and gives it back. The generation before the override went
    // through the real services and is not counted.
    EXPECT_EQ(s_ReferenceSetsMade, 1);
    EXPECT_EQ(s_ReferenceSetsDestroyed, 1);

    // Without the flag the reference clip is not consulted.
    settings.m_HasReferencePose = false;
    Clip().SetAnimationClipSettings(settings);
    Clip().GenerateMuscleClip();
    EXPECT_EQ(Clip().GetRuntimeMuscleClip()->m_ValueArrayReferencePoseCount, 0u);
    // Still 1 after another generation: with the flag off not even a set is made, although the
    // settings still name the reference clip.
    EXPECT_EQ(s_ReferenceSetsMade, 1);
    Object::DeleteInstance(reference);
}

namespace
{
struct CustomOffer
{
    std::string attribute;
    bool isObjectReference;
};

// Takes "blendShape.Smile" with its own key 99, and writes down every offer.
class OfferedTestBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return kInstanceIDNone; }
    bool GenerateBinding(const core::string& attribute, bool isReference, GenericBinding& outBinding) const override
    {
        // Noted before the decision, so refused offers are recorded too.
        offers.push_back({std::string(attribute.c_str(), attribute.size()), isReference});
        // A refusal leaves the curve to the default binding, which keeps custom type 0.
        if (attribute != "blendShape.Smile")
            return false;
        outBinding.attribute = 99;
        return true;
    }
    AnimationValueType GetBindingValueType(Object*, const GenericBinding&, int32_t&) const override { return AnimationValueType(); }

    // Mutable because GenerateBinding is const and still has to record.
    mutable std::vector<CustomOffer> offers;
};
} // namespace

TEST_F(AnimationClipGenerateTest, CurvesOfOtherTypesAreOfferedToTheCustomBindings)
{
    // Without the binding cache no curve binds through a custom binding.
    const Type* behaviour = TypeOf<MonoBehaviour>();
    // The cache is global, so this holds only if no earlier test has left one behind.
    ASSERT_EQ(GetAnimationBindingCache(), nullptr);
    const GenericBinding plain = CreateGenericBinding("Face", behaviour, PPtr<Object>(), "blendShape.Smile", false);
    EXPECT_EQ(plain.customType, 0);
    // Without a custom binding the attribute is the checksum of the name; 16 is the length of
    // "blendShape.Smile".
    EXPECT_EQ(plain.attribute, ComputeCrc32("blendShape.Smile", 16));

    CreateAnimationBindingCache();
    OfferedTestBinding custom;
    // The cache gets the address of a local object, so it must be destroyed before that object
    // goes out of scope.
    RegisterAnimationBinding(*GetAnimationBindingCache(), behaviour, 20, &custom);
    const GenericBinding taken = CreateGenericBinding("Face", behaviour, PPtr<Object>(), "blendShape.Smile", false);
    EXPECT_EQ(taken.customType, 20);
    // The custom key replaces the checksum in the attribute only; the path is still hashed, over
    // the 4 characters of "Face".
    EXPECT_EQ(taken.attribute, 99u);
    EXPECT_EQ(taken.path, ComputeCrc32("Face", 4));
    const GenericBinding refused = CreateGenericBinding("Face", behaviour, PPtr<Object>(), "m_Sprite", true);
    EXPECT_EQ(refused.customType, 0);
    EXPECT_EQ(refused.isPPtrCurve, 1);
    // The taken and the refused curve. The first binding was made before the cache existed and was
    // not offered.
    ASSERT_EQ(custom.offers.size(), 2u);
    EXPECT_EQ(custom.offers[0].attribute, "blendShape.Smile");
    EXPECT_EQ(custom.offers[1].attribute, "m_Sprite");
    EXPECT_TRUE(custom.offers[1].isObjectReference);

    // A humanoid curve of the animator and a curve without a type are not
    // offered.
    const GenericBinding muscle = CreateGenericBinding("", TypeOf<Animator>(), PPtr<Object>(), GetMuscleCurveNames()[3], false);
    EXPECT_EQ(muscle.customType, kBindAnimatorHumanoidCurve);
    // A humanoid curve stores its index in the name table as the attribute, not a checksum.
    EXPECT_EQ(muscle.attribute, 3u);
    CreateGenericBinding("Face", nullptr, PPtr<Object>(), "blendShape.Smile", false);
    EXPECT_EQ(custom.offers.size(), 2u);
    DestroyAnimationBindingCache();
}
