// Fuzz target of the animation clip reads (binary and type-converting), with
// the decompression of the compressed rotation curves and the check of the
// compiled data they run, followed by what playback does with a loaded clip:
// its range, every rotation curve's keys, and a walk of an accepted muscle
// clip's streamed key blocks by their curve indices, its dense samples, its
// constant values and its generic index table.
//
// Input: a clip stored with its tree (TreeAndBytesInput.h's form). Seeds: the
// tests' clips (plain, compressed, with a muscle clip, events and curves of
// every kind). VELTO_FUZZ_WRITE_SEEDS=<folder> writes them there and exits.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

using namespace gestalo;

namespace
{
// Writes the clip in the binary form, which has to match the type tree stored beside it in a seed.
std::vector<uint8_t> ClipBytes(AnimationClip& clip)
{
    return WriteBinaryWith([&clip](StreamBinaryWriter& writer) { clip.DispatchTransferWrite(writer); });
}

// Three identity keys, at 0, 0.5 and 1 second, are enough for a curve that can also be stored
// compressed.
AnimationCurveQuaternion SeedRotationCurve()
{
    AnimationCurveQuaternion curve;
    for (float time : {0.0f, 0.5f, 1.0f})
    {
        KeyframeQuaternion key;
        key.time = time;
        key.value = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        curve.AddKey(key);
    }
    return curve;
}

// One streamed curve, two dense frames of one curve, one constant value.
void FillSeedMuscleClip(AnimationClip& clip)
{
    memory::ChainedAllocator& allocator = clip.GetClipAllocator();
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(allocator);
    Clip* compiled = NewBlobRecord<Clip>(allocator);
    constant->m_Clip.Set(compiled);
    const float zero = 0.0f, end = 1e30f;
    // Two blocks: a time and a key count, then five words per key. Words 0 to 6 are time 0 with
    // one key for curve 0, and words 7 and 8 are time 1e30 with no keys.
    uint32_t words[2 + 5 + 2] = {};
    std::memcpy(&words[0], &zero, 4);
    words[1] = 1;
    std::memcpy(&words[7], &end, 4);
    // Nine words, the size of the array copied in below.
    BlobArrayResize4(compiled->m_StreamedClip.data, compiled->m_StreamedClip.dataSize, allocator, 9);
    std::memcpy(compiled->m_StreamedClip.data.Get(), words, sizeof(words));
    compiled->m_StreamedClip.curveCount = 1;
    compiled->m_DenseClip.m_FrameCount = 2;
    compiled->m_DenseClip.m_CurveCount = 1;
    // Two frames of one curve make two samples.
    BlobArrayResize4(compiled->m_DenseClip.m_SampleArray, compiled->m_DenseClip.m_SampleArraySize, allocator, 2);
    BlobArrayResize4(compiled->m_ConstantClip.data, compiled->m_ConstantClip.curveCount, allocator, 1);
    // Points three entries at values 0, 1 and 2: the streamed, the dense and the constant one. The
    // deltas and the generic bindings below are sized to the same three values.
    for (int32_t k = 0; k < 3; ++k)
        constant->m_IndexArray[20 + k] = k;
    BlobArrayResize(constant->m_ValueArrayDelta, constant->m_ValueArrayCount, allocator, 3);
    clip.SetMuscleClip(constant, 2400);
    clip.GetBindingConstant().genericBindings.resize_initialized(3);
}

// Kind 0 is a plain clip, 1 a compressed one, and 2 adds the muscle clip, a float curve, an object
// curve and an event. Each kind is written in two forms, which makes six seeds.
void WriteClipReadSeeds(const char* folder)
{
    for (int kind = 0; kind < 3; ++kind)
    {
        AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
        clip->SetName("Seed");
        clip->SetCompressed(kind != 0);
        clip->AddRotationCurve(SeedRotationCurve(), "Hips");
        if (kind == 2)
        {
            FillSeedMuscleClip(*clip);
            AnimationCurve floats;
            floats.AddKey(Keyframe(0.0f, 1.0f));
            clip->AddFloatCurve(floats, "", TypeOf<Animator>(), "MotionT.x", 0);
            dynamic_array<PPtrKeyframe> keys(kMemTempAlloc);
            keys.push_back({0.0f, PPtr<Object>()});
            clip->AddPPtrCurve(keys, "", nullptr, "m_Sprite", 0);
            clip->GetEvents().emplace_back().functionName = "Step";
        }
        TypeTree tree;
        // Generated after the clip is filled and from the same object as the bytes, so the tree
        // describes what the seed holds.
        GenerateTypeTree(*clip, tree, kNoTransferFlags);
        const std::vector<uint8_t> bytes = ClipBytes(*clip);
        const std::string name = std::string("clip-") + std::to_string(kind);
        WriteFuzzSeed(folder, name, MakeTreeAndBytesSeed(0, tree, bytes));
        WriteFuzzSeed(folder, name + "-swapped", MakeTreeAndBytesSeed(1, tree, bytes));
        Object::DeleteInstance(clip);
    }
}

// Volatile, so the compiler has to keep the reads whose results end here.
volatile float s_Sink;

// What sampling reads of an accepted constant.
void WalkMuscleClip(const ClipMuscleConstant& constant)
{
    // Uses counts and indices as they stand in the constant, with no range tests of its own. It
    // relies on the load having accepted only values that fit their arrays.
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return;
    std::vector<float> cache(clip->m_StreamedClip.curveCount);
    const uint32_t* words = clip->m_StreamedClip.data.Get();
    // Goes from block to block while a two-word header still fits. With the seed's nine words it
    // reads headers at 0 and 7, then stops at 9.
    for (uint32_t position = 0; words != nullptr && position + 2 <= clip->m_StreamedClip.dataSize;)
    {
        int32_t keys = 0;
        std::memcpy(&keys, &words[position + 1], 4);
        position += 2;
        // A count of zero or below reads no keys, and the walk goes on with the next header.
        for (int32_t k = 0; k < keys; ++k, position += 5)
        {
            int32_t curve = 0;
            std::memcpy(&curve, &words[position], 4);
            std::memcpy(&cache[size_t(curve)], &words[position + 4], 4);
        }
    }
    const DenseClip& dense = clip->m_DenseClip;
    // The last sample of the last frame, the highest index playback can reach: (2 - 1) x 1 + 1 - 1
    // = 1 in the seed.
    if (dense.m_CurveCount != 0)
        s_Sink = dense.m_SampleArray[size_t(dense.m_FrameCount - 1) * dense.m_CurveCount + dense.m_CurveCount - 1];
    // Values lie in the order streamed, dense, constant. The constants are copied behind the other
    // two kinds, at slot 2 in the seed, and the slots before them stay 0.
    std::vector<float> values(clip->GetTotalValueCount());
    if (clip->m_ConstantClip.curveCount != 0)
        BlobArrayCopyOut4(clip->m_ConstantClip.data, clip->m_ConstantClip.curveCount,
                          values.data() + clip->m_StreamedClip.curveCount + dense.m_CurveCount);
    // An entry of -1 has no value behind it and is skipped.
    for (int32_t index : constant.m_IndexArray)
        if (index != -1)
            s_Sink = values[size_t(index)];
    // A null array counts as empty, whatever its count field says.
    const uint32_t deltas = constant.m_ValueArrayDelta.IsNull() ? 0 : constant.m_ValueArrayCount;
    for (uint32_t i = 0; i < deltas; ++i)
        s_Sink = constant.m_ValueArrayDelta[i].m_Stop;
}

// Wakes the clip before asking it anything, as for one loaded from disk. A clip without a runtime
// muscle clip skips the walk but still answers the other queries.
void UseReadClip(AnimationClip& clip)
{
    clip.AwakeAfterLoad(kAwakeLoadedFromDisk);
    s_Sink = clip.GetRange().second;
    for (const QuaternionCurve& curve : clip.GetRotationCurves())
        for (int k = 0; k < curve.curve.GetKeyCount(); ++k)
            s_Sink = curve.curve.GetKey(k).value.w;
    if (const ClipMuscleConstant* constant = clip.GetRuntimeMuscleClip())
        WalkMuscleClip(*constant);
    s_Sink = clip.GetAverageDuration();
    s_Sink = clip.IsHumanMotion() ? 1.0f : 0.0f;
}
} // namespace

// libFuzzer calls this once before the first input. The classes must be set up first because
// writing the seeds creates clips. The console is silenced afterwards, so messages from a seed run
// still show.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureAnimationClassesForTests();
    WriteFuzzSeedsAndExitWhenAsked(&WriteClipReadSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The two callbacks do the same with a different reader: the first converts types by the
    // stored tree, the second reads the plain binary form. Both create and delete their own clip,
    // so no clip carries over to the next input.
    ReadTreeAndBytesWith(
        data, size, false,
        [](SafeReader& reader)
        {
            AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
            clip->DispatchTransferSafeRead(reader);
            UseReadClip(*clip);
            Object::DeleteInstance(clip);
        },
        [](StreamBinaryReader& binary)
        {
            AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
            clip->DispatchTransferRead(binary);
            UseReadClip(*clip);
            Object::DeleteInstance(clip);
        });
    return 0;
}
