/*
 * Checks how a clip is written, read back and upgraded, and whom it tells when it changes. Bytes
 * from Write go through the plain binary reader or, given a type tree, the type-converting one,
 * and several tests require the same result from both. The Stored structs write older layouts for
 * the converting reader. FillMuscleClip builds a small consistent runtime constant by hand, which
 * one test then damages field by field. Notifications land in a shared journal, cleared by SetUp,
 * or in static variables, which each test resets before use.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clip/AnimationClip.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

using namespace gestalo;

namespace
{
// Every key is the identity, since its users look only at key times, key counts and stored bytes.
AnimationCurveQuaternion RotationCurve(std::initializer_list<float> times)
{
    AnimationCurveQuaternion curve;
    for (float time : times)
    {
        KeyframeQuaternion key;
        key.time = time;
        key.value = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        curve.AddKey(key);
    }
    return curve;
}

// The value is twice the time, so each key has a value of its own that follows from its time.
AnimationCurve FloatCurveOf(std::initializer_list<float> times)
{
    AnimationCurve curve;
    for (float time : times)
    {
        Keyframe key;
        key.time = time;
        key.value = time * 2.0f;
        curve.AddKey(key);
    }
    return curve;
}

// Fills the clip's muscle clip: one streamed curve (a block at 0 and the
// closing block), a dense clip of two frames of one curve and one constant
// value, three values bound by three bindings and index entries 0 to 2.
void FillMuscleClip(AnimationClip& clip)
{
    // Everything is taken from the clip's own allocator, so the blocks go away with the constant;
    // a later test counts zero blocks after ClearCurves.
    memory::ChainedAllocator& allocator = clip.GetClipAllocator();
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(allocator);
    Clip* compiled = NewBlobRecord<Clip>(allocator);
    constant->m_Clip.Set(compiled);
    const float zero = 0.0f, end = 1e30f;
    // Nine words: a block header (time, key count), one key of five words that begins with its
    // curve index, and the header of the closing block, at time 1e30 and with no keys.
    uint32_t words[2 + 5 + 2] = {};
    // Times are floats kept in integer words, so their bits are copied and not converted.
    std::memcpy(&words[0], &zero, 4);
    words[1] = 1;
    words[2] = 0;
    std::memcpy(&words[7], &end, 4);
    BlobArrayResize4(compiled->m_StreamedClip.data, compiled->m_StreamedClip.dataSize, allocator, 9);
    std::memcpy(compiled->m_StreamedClip.data.Get(), words, sizeof(words));
    compiled->m_StreamedClip.curveCount = 1;
    compiled->m_DenseClip.m_FrameCount = 2;
    compiled->m_DenseClip.m_CurveCount = 1;
    compiled->m_DenseClip.m_SampleRate = 30.0f;
    // Two frames of one curve need two floats; the damage test below lowers this count to 1.
    BlobArrayResize4(compiled->m_DenseClip.m_SampleArray, compiled->m_DenseClip.m_SampleArraySize, allocator, 2);
    BlobArrayResize4(compiled->m_ConstantClip.data, compiled->m_ConstantClip.curveCount, allocator, 1);
    // This range differs from the default 0 to 1, so the range test can tell that it came from
    // here.
    constant->m_StartTime = 0.5f;
    constant->m_StopTime = 3.0f;
    // One streamed, one dense and one constant curve give three values, so 0 to 2 are the valid
    // entries of the index array.
    for (int32_t k = 0; k < 3; ++k)
        constant->m_IndexArray[20 + k] = k;
    // The size must not be 0, or GetRuntimeMuscleClip would report no constant.
    clip.SetMuscleClip(constant, 2400);
    // The bindings must cover exactly the three values; with two the clip is refused when read.
    clip.GetBindingConstant().genericBindings.resize_initialized(3);
}

class AnimationClipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        // The journal is shared by all tests, so entries of an earlier one must not be left in it.
        AnimationTestJournal().clear();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
    }
    // Creates a named object that the fixture owns: TearDown deletes it, so a test must not. The
    // reference stays good until then.
    template <class T> T& Make(const char* name)
    {
        T* object = CreateObjectFromCode<T>();
        object->SetName(name);
        // Inserting at the front makes TearDown delete the newest object first, so a user made
        // after a clip goes before that clip.
        m_Objects.insert(m_Objects.begin(), object);
        return *object;
    }

    static std::vector<uint8_t> Write(AnimationClip& clip, TransferFlags flags = kNoTransferFlags)
    {
        return WriteBinaryWith([&clip](StreamBinaryWriter& writer) { clip.DispatchTransferWrite(writer); }, flags);
    }
    // Reads into the clip with the binary reader, or the type-converting one
    // under tree.
    static void ReadInto(AnimationClip& clip, const std::vector<uint8_t>& bytes, const TypeTree* tree,
                         TransferFlags flags = kNoTransferFlags)
    {
        // Declared before the readers, which take their bytes through it.
        BytesCache cache(bytes);
        if (tree != nullptr)
        {
            SafeReader reader(flags, kMemDefault, tree->Root(), 0, bytes.size());
            reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
            clip.DispatchTransferSafeRead(reader);
            // Reading has to finish at the last stored byte, which catches a field that is skipped
            // or read with the wrong width.
            EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
        }
        else
        {
            StreamBinaryReader reader(flags);
            reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
            clip.DispatchTransferRead(reader);
            EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
        }
    }
    AnimationClip& Read(const std::vector<uint8_t>& bytes, const TypeTree* tree, TransferFlags flags = kNoTransferFlags)
    {
        AnimationClip& clip = Make<AnimationClip>("");
        ReadInto(clip, bytes, tree, flags);
        return clip;
    }
    // The flags must be those the bytes were written with, since they can remove fields from the
    // layout.
    static TypeTree TreeOf(AnimationClip& clip, TransferFlags flags = kNoTransferFlags)
    {
        TypeTree tree;
        GenerateTypeTree(clip, tree, flags);
        return tree;
    }

    std::vector<Object*> m_Objects;
};

// A clip as an older version stored it.
struct StoredClip
{
    // A member and not a constant, so that one struct can pose as version 4, 5 or 6.
    int version = 4;
    core::string m_Name;
    bool m_UseCompression = false;
    dynamic_array<FloatCurve> m_FloatCurves{kMemAnimation};
    // Says whether the animation type is written at all; a field left out is missing from the type
    // tree too.
    bool hasAnimationType = false;
    int32_t m_AnimationType = 0;
    bool m_Legacy = false;
    bool hasLegacy = false;

    // The real class's name, under which the reader meets these bytes.
    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        TRANSFER(m_Name);
        transfer.Align();
        if (hasLegacy)
            TRANSFER(m_Legacy);
        TRANSFER(m_UseCompression);
        transfer.Align();
        TRANSFER(m_FloatCurves);
        if (hasAnimationType)
            TRANSFER(m_AnimationType);
    }
};

// Records the references a remap visits.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags metaFlags) override
    {
        // Notes the reference and returns the same ID, so that the remap leaves the clip
        // unchanged.
        visited.push_back(instanceID);
        flags.push_back(metaFlags);
        return instanceID;
    }
    std::vector<int32_t> visited;
    std::vector<FieldMetaFlags> flags;
};
} // namespace

// Covers a clip that was neither loaded nor filled. Duration and range are both 0 at this point;
// other tests show them change once a constant exists or the clip has been loaded.
TEST_F(AnimationClipTest, ANewClipHasItsDefaultsAndNoMuscleClip)
{
    AnimationClip& clip = Make<AnimationClip>("Walk");
    EXPECT_EQ(60.0f, clip.GetSampleRate());
    EXPECT_FALSE(clip.GetCompressed());
    EXPECT_TRUE(clip.GetUseHighQualityCurve());
    EXPECT_FALSE(clip.GetLegacy());
    EXPECT_EQ(nullptr, clip.GetRuntimeMuscleClip());
    EXPECT_FALSE(clip.IsMuscleClipValid());
    EXPECT_EQ(0.0f, clip.GetAverageDuration());
    EXPECT_FALSE(clip.IsLooping());
    // Never loaded nor modified: the range is (0, 0).
    EXPECT_EQ(std::make_pair(0.0f, 0.0f), clip.GetRange());
    EXPECT_EQ(TypeOf<AnimationClip>(), clip.GetType());
    EXPECT_EQ(74, TypeOf<AnimationClip>()->GetPersistentTypeID());
    const dynamic_array<int32_t> clips = clip.CollectAnimationClips();
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ(clip.GetInstanceID(), clips[0]);
}

// Writes a curve record, reads the type ID out of the bytes, then reads the record back. No type
// object exists for the unregistered ID, so that row writes none and has the ID patched into the
// bytes.
TEST_F(AnimationClipTest, FloatCurveTypesWriteTheirIdAndReadBackAsTypes)
{
    // -1 for none; a registered id reads back as its type, an unregistered one
    // as the registry's placeholder.
    struct Case
    {
        const Type* type;
        int32_t stored;
    };
    const Case cases[] = {{nullptr, -1}, {TypeOf<Animator>(), 95}, {nullptr, 777001}};
    for (const Case& c : cases)
    {
        FloatCurve record;
        record.classID = c.type;
        std::vector<uint8_t> bytes = WriteBinary(record);
        // The id sits before the script reference (12 bytes).
        int32_t written = 0;
        // The record ends with 4 bytes of ID and 12 of script reference, so the ID starts 16 bytes
        // before the end.
        std::memcpy(&written, &bytes[bytes.size() - 16], 4);
        if (c.stored != 777001)
            EXPECT_EQ(c.stored, written);
        else
            std::memcpy(&bytes[bytes.size() - 16], &c.stored, 4);
        FloatCurve back;
        // Set to another type first, so that a null afterwards must come from the stored -1.
        back.classID = TypeOf<AnimationClip>();
        ReadBinary(bytes, back);
        if (c.stored == -1)
            EXPECT_EQ(nullptr, back.classID);
        else
        {
            ASSERT_NE(nullptr, back.classID);
            // The placeholder reports the stored ID, so a type this program does not know keeps
            // its number.
            EXPECT_EQ(c.stored, back.classID->GetPersistentTypeID());
        }
    }
}

namespace
{
// A key and curve as version 2 stored them: no weights.
struct StoredKey
{
    float time = 0.5f;
    Vector3f value{1.0f, 2.0f, 3.0f};
    Vector3f inSlope{0.5f, 0.5f, 0.5f};
    Vector3f outSlope{0.25f, 0.25f, 0.25f};
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version marks keys without weights; the members below are all that such a key
        // stores.
        transfer.SetVersion(2);
        TRANSFER(time);
        TRANSFER(value);
        TRANSFER(inSlope);
        TRANSFER(outSlope);
    }
};
struct StoredCurve
{
    dynamic_array<StoredKey> m_Curve{kMemAnimation};
    int32_t m_PreInfinity = 1;
    int32_t m_PostInfinity = 0;
    int32_t m_RotationOrder = 4;
    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TRANSFER(m_Curve);
        transfer.Align();
        TRANSFER(m_PreInfinity);
        TRANSFER(m_PostInfinity);
        TRANSFER(m_RotationOrder);
    }
};
struct StoredVector3Curve
{
    StoredCurve curve;
    core::string path = "Hips";
    static const char* GetTypeString() { return "Vector3Curve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(curve);
        TRANSFER(path);
    }
};
} // namespace

// The tree is built from the old structs and the result is read into the current type. Stored
// fields must arrive unchanged, and weights, which the old layout lacks, must take their defaults.
TEST_F(AnimationClipTest, KeysStoredWithoutWeightsReadWithTheDefaultWeights)
{
    StoredVector3Curve stored;
    // Both keys take the values given in StoredKey, which the loop below expects.
    stored.curve.m_Curve.resize_initialized(2);
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    Vector3Curve back;
    SafeReadValue(bytes, tree, back);
    ASSERT_EQ(2, back.curve.GetKeyCount());
    EXPECT_EQ("Hips", back.path);
    EXPECT_EQ(1, back.curve.GetPreInfinity());
    for (int i = 0; i < 2; ++i)
    {
        const KeyframeVector3& key = back.curve.GetKey(i);
        // Looks at a different component of each field, so a mix-up of y and z or of the two
        // slopes would show.
        EXPECT_EQ(2.0f, key.value.y);
        EXPECT_EQ(0.25f, key.outSlope.z);
        EXPECT_EQ(0, key.weightedMode);
        EXPECT_EQ(kDefaultKeyframeWeight, key.inWeight.x);
        EXPECT_EQ(kDefaultKeyframeWeight, key.outWeight.z);
    }
}

namespace
{
// A binding as version 1 stored it: "classID" in place of "typeID", and no
// custom type.
struct StoredBindingV1
{
    uint32_t path = 11;
    uint32_t attribute = 22;
    PPtr<Object> script;
    const Type* classID = nullptr;
    uint8_t isPPtrCurve = 1;
    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        TRANSFER(path);
        TRANSFER(attribute);
        TRANSFER(script);
        TRANSFER(classID);
        TRANSFER(isPPtrCurve);
        // The flag is a single byte, so the stream is padded before the next binding.
        transfer.Align();
    }
};
struct StoredBindingsV1
{
    dynamic_array<StoredBindingV1> genericBindings{kMemAnimation};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemAnimation};
    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(genericBindings);
        transfer.Align();
        TRANSFER(pptrCurveMapping);
        transfer.Align();
    }
};
} // namespace

// The old layout stores a class where the new one stores a type ID. Three bindings cover a class
// looked up by its ID, no class, which becomes -1, and a registered class.
TEST_F(AnimationClipTest, OlderBindingsTakeTheirTypeIdFromTheirClassAndCustomTypeZero)
{
    StoredBindingsV1 stored;
    stored.genericBindings.resize_initialized(3);
    // Gives a type for ID 4 whether or not a class with that ID is registered here.
    stored.genericBindings[0].classID = LookupOrPlaceholderTypeByID(4);
    stored.genericBindings[1].classID = nullptr;
    stored.genericBindings[2].classID = TypeOf<Animator>();
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    AnimationClipBindingConstant back;
    SafeReadValue(bytes, tree, back);
    ASSERT_EQ(3u, back.genericBindings.size());
    const int32_t expected[] = {4, -1, 95};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expected[i], back.genericBindings[i].typeID) << i;
        EXPECT_EQ(0, back.genericBindings[i].customType) << i;
        EXPECT_EQ(11u, back.genericBindings[i].path) << i;
        EXPECT_EQ(1, back.genericBindings[i].isPPtrCurve) << i;
    }

    // Empty lists are two zero sizes, and a binding is 28 bytes.
    AnimationClipBindingConstant empty;
    // Each list writes a 4 byte count, so two empty lists are 8 zero bytes.
    EXPECT_EQ(std::vector<uint8_t>(8, 0), WriteBinary(empty));
    empty.genericBindings.resize_initialized(1);
    // Path, attribute and type ID take 12 bytes and the script reference 12 more, which leaves 4
    // for the small fields and their padding.
    EXPECT_EQ(8u + 28u, WriteBinary(empty).size());
}

// Packing happens only in the stream: the clip keeps its rotation curves, while the bytes hold
// them in the packed list and leave the plain list empty. Both readers have to unpack them into
// ordinary curves again.
TEST_F(AnimationClipTest, ACompressedClipStoresItsRotationCurvesPacked)
{
    AnimationClip& clip = Make<AnimationClip>("Turn");
    clip.SetCompressed(true);
    for (const char* path : {"A", "B", "C"})
        clip.AddRotationCurve(RotationCurve({0.0f, 0.5f, 1.0f}), path);
    const std::vector<uint8_t> bytes = Write(clip);
    // The name, three flags and padding, then an empty plain list and three
    // packed curves.
    uint32_t plainCount = 0, packedCount = 0;
    // "Turn" takes 4 bytes of length and 4 of text, and the flags with padding take 4 more, so the
    // plain count is at byte 12 and the packed count at 16. Another name length would move both.
    std::memcpy(&plainCount, &bytes[8 + 4], 4);
    std::memcpy(&packedCount, &bytes[8 + 8], 4);
    EXPECT_EQ(0u, plainCount);
    EXPECT_EQ(3u, packedCount);
    EXPECT_EQ(3u, clip.GetRotationCurves().size());

    const TypeTree tree = TreeOf(clip);
    // A null tree picks the plain binary reader, the other one the converting reader; both get the
    // same bytes.
    for (const TypeTree* stored : {static_cast<const TypeTree*>(nullptr), &tree})
    {
        AnimationClip& back = Read(bytes, stored);
        ASSERT_EQ(3u, back.GetRotationCurves().size());
        EXPECT_EQ("C", back.GetRotationCurves()[2].path);
        ASSERT_EQ(3, back.GetRotationCurves()[1].curve.GetKeyCount());
        // Compared with a float tolerance, since the time has been through packing into a few
        // bits.
        EXPECT_FLOAT_EQ(1.0f, back.GetRotationCurves()[1].curve.GetKey(2).time);
    }

    // With the option on both sides: no rotation data at all.
    const TransferFlags without = AnimationClip::kTransferWithoutCompressedRotationCurves;
    const std::vector<uint8_t> bare = Write(clip, without);
    AnimationClip& none = Make<AnimationClip>("Turn");
    none.SetCompressed(true);
    // Without the option an empty packed list still writes its 4 byte count. With it that count is
    // gone as well, which accounts for the difference.
    EXPECT_EQ(Write(none).size() - 4u, bare.size());
    const TypeTree bareTree = TreeOf(clip, without);
    for (const TypeTree* stored : {static_cast<const TypeTree*>(nullptr), &bareTree})
    {
        AnimationClip& back = Read(bare, stored, without);
        EXPECT_TRUE(back.GetCompressed());
        EXPECT_TRUE(back.GetRotationCurves().empty());
    }
}

// Two curves with an early key still give one message per write. A time of -0.000005 is close
// enough to zero to pass without one.
TEST_F(AnimationClipTest, NegativeKeyTimesAreReportedOncePerCompressedWrite)
{
    struct Case
    {
        float firstTime;
        size_t messages;
    };
    for (const Case& c : {Case{-1.0f, 1}, Case{-0.000005f, 0}})
    {
        AnimationClip& clip = Make<AnimationClip>("Early");
        clip.SetCompressed(true);
        clip.AddRotationCurve(RotationCurve({c.firstTime, 1.0f}), "A");
        clip.AddRotationCurve(RotationCurve({c.firstTime, 2.0f}), "B");
        // Writes twice to show that the message comes with each write and not just once in a
        // clip's life.
        for (int write = 0; write < 2; ++write)
        {
            LogCapture capture;
            Write(clip);
            ASSERT_EQ(c.messages, capture.Count()) << c.firstTime;
            if (c.messages != 0)
            {
                EXPECT_EQ(kLogTypeLog, capture.Records()[0].type);
                EXPECT_EQ(clip.GetInstanceID(), capture.Records()[0].instanceID);
                EXPECT_EQ("Animation Clip Early contains negative time keys. This may cause your animation to look wrong, as negative time "
                          "keys are not supported in compressed animation clips!",
                          capture.Records()[0].message);
            }
        }
    }
}

// Version 4 renames the animator's "MotionQ.w" to "RootQ.w" but leaves other classes alone, and
// version 5 no longer renames. Version 4 clips become legacy, version 5 clips do unless their
// animation type is 2, and version 6 takes its own stored flag.
TEST_F(AnimationClipTest, OlderClipsAreUpgradedWhenRead)
{
    struct Case
    {
        const char* what;
        int version;
        const Type* type;
        bool hasAnimationType;
        int32_t animationType;
        const char* attribute; // expected
        bool legacy;           // expected
    };
    const Case cases[] = {
        {"version 4, animator curve", 4, TypeOf<Animator>(), false, 0, "RootQ.w", true},
        {"version 4, other class", 4, TypeOf<AnimationClip>(), false, 0, "MotionQ.w", true},
        {"version 5, animator curve", 5, TypeOf<Animator>(), false, 0, "MotionQ.w", true},
        {"version 5, type 2", 5, nullptr, true, 2, "MotionQ.w", false},
        {"version 5, type 1", 5, nullptr, true, 1, "MotionQ.w", true},
        {"version 6, type 1 not read", 6, nullptr, true, 1, "MotionQ.w", false},
    };
    for (const Case& c : cases)
    {
        StoredClip stored;
        stored.version = c.version;
        stored.m_Name = "Old";
        stored.m_UseCompression = true;
        stored.hasAnimationType = c.hasAnimationType;
        stored.m_AnimationType = c.animationType;
        // Only version 6 stores the flag, and here it is false. Its animation type of 1 would have
        // made the clip legacy under version 5, so the false result shows that the type was
        // ignored.
        stored.hasLegacy = c.version == 6;
        FloatCurve& curve = stored.m_FloatCurves.emplace_back();
        curve.attribute = "MotionQ.w";
        curve.classID = c.type;
        AnimationClip& clip = Make<AnimationClip>("");
        // Goes through the converting reader with the tree of the old struct, since the stored
        // layout is not the current one.
        SafeReadInto(stored, clip);
        ASSERT_EQ(1u, clip.GetFloatCurves().size()) << c.what;
        EXPECT_EQ(c.attribute, clip.GetFloatCurves()[0].attribute) << c.what;
        EXPECT_EQ(c.legacy, clip.GetLegacy()) << c.what;
        // The old name of the compression flag.
        EXPECT_TRUE(clip.GetCompressed()) << c.what;
        EXPECT_EQ("Old", std::string(clip.GetName())) << c.what;
    }
}

// Writing changes the clip: it gains a default constant of size 0. The runtime getter still
// reports none, but the average duration goes from 0 to 1.
TEST_F(AnimationClipTest, AClipWithoutAMuscleClipWritesADefaultOneAndKeepsIt)
{
    AnimationClip& clip = Make<AnimationClip>("Plain");
    ASSERT_EQ(nullptr, clip.GetMuscleClip());
    const std::vector<uint8_t> bytes = Write(clip);
    ASSERT_NE(nullptr, clip.GetMuscleClip());
    EXPECT_EQ(0u, clip.GetMuscleClipSize());
    EXPECT_EQ(1.0f, clip.GetMuscleClip()->m_StopTime);
    EXPECT_EQ(nullptr, clip.GetRuntimeMuscleClip());
    // The motion queries read whatever constant there is.
    EXPECT_EQ(1.0f, clip.GetAverageDuration());
    // A second write must match the first even though the clip had no constant then and has one
    // now.
    EXPECT_EQ(bytes, Write(clip));
    // The stored size is the clip's, constant or not.
    AnimationClip& sized = Make<AnimationClip>("Plain");
    // A size without a constant: the 77 is stored as given, while the write still makes a default
    // constant.
    sized.SetMuscleClip(nullptr, 77);
    EXPECT_EQ(77u, Read(Write(sized), nullptr).GetMuscleClipSize());
    EXPECT_NE(nullptr, sized.GetMuscleClip());
}

// The range is recomputed after loading or modification, from whatever the clip holds. A loaded
// clip with no content gets 0 to 1.
TEST_F(AnimationClipTest, TheRangeComesFromTheCurvesEventsAndMuscleClip)
{
    AnimationClip& empty = Make<AnimationClip>("Empty");
    empty.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), empty.GetRange());

    AnimationClip& objects = Make<AnimationClip>("Objects");
    dynamic_array<PPtrKeyframe> keys(kMemTempAlloc);
    keys.push_back({0.0f, PPtr<Object>()});
    keys.push_back({2.0f, PPtr<Object>()});
    objects.AddPPtrCurve(keys, "", nullptr, "m_Sprite", 0);
    objects.AwakeAfterLoad(kAwakeLoadedFromDisk);
    // An object key holds for a frame, so the end is the last key at 2 plus one frame at the
    // default rate of 60.
    EXPECT_EQ(std::make_pair(0.0f, 2.0f + 1.0f / 60.0f), objects.GetRange());

    // The muscle clip's range (0.5, 3) widened by a curve and an event; a
    // legacy clip ignores the muscle clip.
    AnimationClip& mixed = Make<AnimationClip>("Mixed");
    FillMuscleClip(mixed);
    mixed.AddFloatCurve(FloatCurveOf({1.0f, 2.0f}), "", nullptr, "m_Alpha", 0);
    mixed.GetEvents().emplace_back().time = 4.0f;
    // An event at infinity must not stretch the range; the one at 4 still does.
    mixed.GetEvents().emplace_back().time = INFINITY;
    mixed.ClipWasModified(false);
    // The start is the smaller of 0.5 and the curve's 1, the end the largest of 3, 2 and 4.
    EXPECT_EQ(std::make_pair(0.5f, 4.0f), mixed.GetRange());
    mixed.SetLegacy(true);
    mixed.ClipWasModified(false);
    // Without the constant the start moves to the curve's first key at 1; the event still gives
    // the end.
    EXPECT_EQ(std::make_pair(1.0f, 4.0f), mixed.GetRange());
}

TEST_F(AnimationClipTest, RenamingTellsUsersOnlyOfARealChangeAndResetTouchesOnlyTheWrapMode)
{
    AnimationClip& clip = Make<AnimationClip>("Run");
    AnimationTestUser& user = Make<AnimationTestUser>("user");
    clip.GetUserList().AddSlot(user.slot);
    // The same name again: nothing changed, so the journal stays empty.
    clip.SetName("Run");
    EXPECT_TRUE(AnimationTestJournal().empty());
    clip.SetName("Sprint");
    EXPECT_EQ(std::vector<std::string>{"OnDidModifyMotion@user"}, AnimationTestJournal());

    clip.SetWrapMode(2);
    clip.SetSampleRate(24.0f);
    clip.SetCompressed(true);
    clip.AddFloatCurve(FloatCurveOf({0.0f}), "", nullptr, "m_Alpha", 0);
    // Taken with wrap mode 2. After Reset the mode is set back to 2, and equal bytes then show
    // that Reset changed no other stored field.
    const std::vector<uint8_t> before = Write(clip);
    clip.Reset();
    EXPECT_EQ(0, clip.GetWrapMode());
    clip.SetWrapMode(2);
    EXPECT_EQ(before, Write(clip));
}

// ClearCurves drops curves, constant and bindings but not events. Callbacks run while the constant
// is still there, so a listener can let go of it in time.
TEST_F(AnimationClipTest, DroppingTheMuscleClipTellsCallbacksFirstAndClearCurvesKeepsEvents)
{
    AnimationClip& clip = Make<AnimationClip>("Built");
    FillMuscleClip(clip);
    static std::vector<std::string> heard;
    heard.clear();
    // The callback is a function pointer and can capture nothing, so it reaches the clip and its
    // list through statics.
    static AnimationClip* observed = nullptr;
    observed = &clip;
    clip.GetChangeCallbacks().Register(
        [](void*, int code) { heard.push_back(std::to_string(code) + (observed->GetMuscleClip() != nullptr ? " with" : " without")); },
        nullptr);
    clip.AddFloatCurve(FloatCurveOf({0.0f, 1.0f}), "", nullptr, "m_Alpha", 0);
    clip.AddRotationCurve(RotationCurve({0.0f}), "A");
    clip.GetEvents().emplace_back().time = 0.5f;
    ASSERT_NE(nullptr, clip.GetRuntimeMuscleClip());
    clip.ClearCurves();
    // Code 0 announces that the constant goes away, and it comes once even though several curve
    // lists were cleared.
    EXPECT_EQ(std::vector<std::string>{"0 with"}, heard);
    EXPECT_EQ(nullptr, clip.GetMuscleClip());
    EXPECT_TRUE(clip.GetBindingConstant().genericBindings.empty());
    EXPECT_TRUE(clip.GetFloatCurves().empty());
    EXPECT_TRUE(clip.GetRotationCurves().empty());
    EXPECT_EQ(1u, clip.GetEvents().size());
    // The allocator has given back all its blocks, not just forgotten the pointer to the constant.
    EXPECT_EQ(0u, clip.GetClipAllocator().GetBlockCount());
}

TEST_F(AnimationClipTest, DestructionTellsUsersAndCallbacksInOrder)
{
    // Not made with Make, because the test deletes it itself and TearDown would delete it a second
    // time.
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    FillMuscleClip(*clip);
    AnimationTestUser& user = Make<AnimationTestUser>("user");
    clip->GetUserList().AddSlot(user.slot);
    static std::vector<int> codes;
    codes.clear();
    clip->GetChangeCallbacks().Register([](void*, int code) { codes.push_back(code); }, nullptr);
    Object::DeleteInstance(clip);
    EXPECT_EQ(std::vector<std::string>{"OnDidDeleteMotion@user"}, AnimationTestJournal());
    // Code 1 means that the clip itself is going. No separate code 0 arrives for the constant it
    // still held.
    EXPECT_EQ(std::vector<int>{1}, codes);
    // The slot was taken out of the clip's list, so the user, which lives longer, has no link to a
    // deleted clip.
    EXPECT_EQ(nullptr, user.slot.GetList());
}

TEST_F(AnimationClipTest, AReadBringsTheEventListToTheStoredCount)
{
    AnimationClip& three = Make<AnimationClip>("Three");
    for (int i = 0; i < 3; ++i)
        three.GetEvents().emplace_back().functionName = "Step";
    const std::vector<uint8_t> bytes = Write(three);
    AnimationClip& five = Make<AnimationClip>("Five");
    // More events than the stored three: the read must shrink the list, not append to it or
    // overwrite only its front.
    five.GetEvents().resize_initialized(5);
    ReadInto(five, bytes, nullptr);
    ASSERT_EQ(3u, five.GetEvents().size());
    EXPECT_EQ("Step", five.GetEvents()[2].functionName);
}

// Each reference has its own number, so the visited list shows the order exactly: scripts of the
// float curves, keys of the object curve before its own script, bindings, the mapping, then
// events.
TEST_F(AnimationClipTest, TheRemapVisitsScriptsAndKeysInFieldOrder)
{
    AnimationClip& clip = Make<AnimationClip>("Refs");
    clip.AddFloatCurve(FloatCurveOf({0.0f}), "", nullptr, "a", 101);
    clip.AddFloatCurve(FloatCurveOf({0.0f}), "", nullptr, "b", 102);
    dynamic_array<PPtrKeyframe> keys(kMemTempAlloc);
    keys.push_back({0.0f, PPtr<Object>::FromInstanceID(201)});
    keys.push_back({1.0f, PPtr<Object>::FromInstanceID(202)});
    clip.AddPPtrCurve(keys, "", nullptr, "m_Sprite", 203);
    clip.GetBindingConstant().genericBindings.emplace_back().script = PPtr<Object>::FromInstanceID(301);
    clip.GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>::FromInstanceID(302));
    clip.GetEvents().emplace_back().objectReferenceParameter = PPtr<Object>::FromInstanceID(401);

    RecordingFunctor functor;
    PPtrRemapTransfer transfer(kNoTransferFlags, true);
    transfer.SetGenerateIDFunctor(&functor);
    clip.DispatchTransferRemapPPtrs(transfer);
    EXPECT_EQ((std::vector<int32_t>{101, 102, 201, 202, 203, 301, 302, 401}), functor.visited);
    // Positions 5 and 6 are 301 and 302, the references of the binding constant. They are the only
    // ones visited without the lowest flag bit.
    for (size_t i = 0; i < functor.flags.size(); ++i)
        EXPECT_EQ(i == 5 || i == 6 ? 0u : 1u, functor.flags[i] & 1u) << i;
}

// Puts something in each curve list, the events, the bounds and the constant, then requires that
// reading and writing again gives identical bytes under both readers.
TEST_F(AnimationClipTest, AClipReadBackWritesTheSameBytes)
{
    AnimationClip& clip = Make<AnimationClip>("Full");
    FillMuscleClip(clip);
    clip.SetCompressed(true);
    clip.AddRotationCurve(RotationCurve({0.0f, 0.25f}), "Hips");
    AnimationCurveVector3 positions;
    KeyframeVector3 key;
    key.value = Vector3f(1.0f, 2.0f, 3.0f);
    positions.AddKey(key);
    clip.AddPositionCurve(positions, "");
    clip.AddScaleCurve(positions, "Hips/Leg");
    // A curve with a path and no keys, so an empty curve has to come through as well.
    clip.GetEulerCurves().emplace_back().path = "Arm";
    clip.AddFloatCurve(FloatCurveOf({0.0f, 1.0f}), "Hips", TypeOf<Animator>(), "m_Speed", 0);
    dynamic_array<PPtrKeyframe> keys(kMemTempAlloc);
    keys.push_back({0.5f, PPtr<Object>()});
    clip.AddPPtrCurve(keys, "", nullptr, "m_Sprite", 0);
    clip.GetEvents().emplace_back().functionName = "Footstep";
    clip.SetBounds(AABB(Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.5f)));
    clip.SetWrapMode(2);

    // The first write settles the compressed rotation curves.
    const std::vector<uint8_t> first = Write(Read(Write(clip), nullptr));
    // The tree describes the layout and not the contents, so the one from the original clip also
    // fits the bytes of its copy.
    const TypeTree tree = TreeOf(clip);
    for (const TypeTree* stored : {static_cast<const TypeTree*>(nullptr), &tree})
    {
        AnimationClip& back = Read(first, stored);
        EXPECT_NE(nullptr, back.GetRuntimeMuscleClip());
        EXPECT_EQ(first, Write(back)) << (stored != nullptr);
    }
}

// Damages the packed times of two curves in different ways. Both curves must stay in place with
// their paths but without keys, and the clip gives one warning for the two.
TEST_F(AnimationClipTest, APackedVectorThatDoesNotHoldItsItemsReadsWithoutKeys)
{
    AnimationClip& clip = Make<AnimationClip>("Packed");
    clip.SetCompressed(true);
    clip.AddRotationCurve(RotationCurve({0.0f, 0.5f}), "A");
    clip.AddRotationCurve(RotationCurve({0.0f, 0.5f}), "B");
    const std::vector<uint8_t> sound = Write(clip);
    // The bytes must read well before they are changed, or missing keys later would prove nothing.
    ASSERT_EQ(2, Read(sound, nullptr).GetRotationCurves()[1].curve.GetKeyCount());
    // Curve A claims 200 times of 6 bits, B its 2 times at 32 bits: both
    // beyond their 2 bytes. Each packed curve starts with its path ("A",
    // "B"), then the time count, 4 bytes of size, 2 of data, padding, the bit
    // size.
    std::vector<uint8_t> bytes = sound;
    size_t found = 0;
    for (const char letter : {'A', 'B'})
    {
        // A path is stored as 4 bytes of length, the letter and 3 bytes of padding. From there the
        // count is at 8, the data size at 12, the data at 16 and the bit size at 20.
        const uint8_t path[8] = {1, 0, 0, 0, uint8_t(letter), 0, 0, 0};
        // Steps by 4 because the records are aligned, and stops while a whole path and count still
        // fit.
        for (size_t at = 0; at + 12 <= bytes.size(); at += 4)
            if (std::memcmp(&bytes[at], path, 8) == 0)
            {
                // Confirms the offset before patching: two times of 6 bits are 12 bits, which fill
                // the 2 data bytes.
                ASSERT_EQ(6, bytes[at + 20]);
                if (letter == 'A')
                    bytes[at + 8] = 200;
                else
                    bytes[at + 20] = 32;
                ++found;
                break;
            }
    }
    ASSERT_EQ(2u, found);
    for (bool safeRead : {false, true})
    {
        LogCapture capture;
        const TypeTree tree = TreeOf(clip);
        AnimationClip& back = Read(bytes, safeRead ? &tree : nullptr);
        ASSERT_EQ(2u, back.GetRotationCurves().size());
        EXPECT_EQ(0, back.GetRotationCurves()[0].curve.GetKeyCount());
        EXPECT_EQ(0, back.GetRotationCurves()[1].curve.GetKeyCount());
        EXPECT_EQ("B", back.GetRotationCurves()[1].path);
        ASSERT_EQ(1u, capture.Count()) << safeRead;
        EXPECT_EQ(kLogTypeWarning, capture.Records()[0].type);
        EXPECT_NE(std::string::npos, capture.Records()[0].message.find("'Packed'"));
    }
}

// Each row breaks one rule of the constant. The read must drop the constant, tell the callbacks
// once, log an error with the clip's name and keep the float curve, so that the clip can still be
// generated from it.
TEST_F(AnimationClipTest, ADamagedMuscleClipIsReleasedAndTheCurvesStay)
{
    struct Case
    {
        const char* what;
        void (*damage)(AnimationClip& clip);
    };
    // Against FillMuscleClip the rows exceed their limits by the smallest step: curve index 1 of 1
    // curve, index entry 3 of 3 values, one float or one binding missing. Two keys would take 12
    // words where 9 are stored.
    const Case cases[] = {
        {"a key of curve index equal to the curve count", [](AnimationClip& c) { c.GetMuscleClip()->m_Clip->m_StreamedClip.data[2] = 1; }},
        {"a block running past the data", [](AnimationClip& c) { c.GetMuscleClip()->m_Clip->m_StreamedClip.data[1] = 2; }},
        {"a dense array one float short", [](AnimationClip& c) { c.GetMuscleClip()->m_Clip->m_DenseClip.m_SampleArraySize = 1; }},
        {"an index entry equal to the value count", [](AnimationClip& c) { c.GetMuscleClip()->m_IndexArray[30] = 3; }},
        {"a binding short", [](AnimationClip& c) { c.GetBindingConstant().genericBindings.resize_uninitialized(2); }},
    };
    for (const Case& c : cases)
    {
        AnimationClip& clip = Make<AnimationClip>("Hurt");
        FillMuscleClip(clip);
        clip.AddFloatCurve(FloatCurveOf({0.0f, 1.0f}), "", nullptr, "m_Alpha", 0);
        c.damage(clip);
        // Writing does not check the constant, so the damage reaches the bytes and the read has to
        // find it.
        const std::vector<uint8_t> bytes = Write(clip);
        const TypeTree tree = TreeOf(clip);
        for (const TypeTree* stored : {static_cast<const TypeTree*>(nullptr), &tree})
        {
            AnimationClip& back = Make<AnimationClip>("Hurt");
            static int released = 0;
            released = 0;
            // Any code but 0 adds 100, so a total of 1 means exactly one release and no other
            // notification.
            back.GetChangeCallbacks().Register([](void*, int code) { released += code == 0 ? 1 : 100; }, nullptr);
            LogCapture capture;
            ReadInto(back, bytes, stored);
            EXPECT_EQ(nullptr, back.GetRuntimeMuscleClip()) << c.what;
            EXPECT_FALSE(back.IsMuscleClipValid()) << c.what;
            EXPECT_EQ(1, released) << c.what;
            ASSERT_EQ(1u, back.GetFloatCurves().size()) << c.what;
            EXPECT_EQ(2, back.GetFloatCurves()[0].curve.GetKeyCount()) << c.what;
            ASSERT_EQ(1u, capture.Count(kLogTypeError)) << c.what;
            EXPECT_NE(std::string::npos, capture.Records()[0].message.find("'Hurt'")) << c.what;
            // Detached here so that deleting the clip in TearDown no longer calls into this test.
            back.GetChangeCallbacks().DetachAll();
        }
    }
    // A sound one reads as it was.
    AnimationClip& clip = Make<AnimationClip>("Sound");
    FillMuscleClip(clip);
    LogCapture capture;
    AnimationClip& back = Read(Write(clip), nullptr);
    EXPECT_NE(nullptr, back.GetRuntimeMuscleClip());
    EXPECT_EQ(0u, capture.Count());
}

// An empty record is the smallest that can be written, so its size has to equal the stated
// minimum. A field added to a record changes the left or right side alone until its constant is
// brought in line.
TEST_F(AnimationClipTest, EmptyRecordsTakeTheirStatedMinimumSizes)
{
    // What the binary reader holds a stored list count against.
    Vector3Curve vector3;
    FloatCurve floats;
    PPtrKeyframe key;
    PPtrCurve objects;
    GenericBinding binding;
    AnimationEvent event;
    QuaternionCurve rotation;
    CompressedAnimationCurve compressed;
    EXPECT_EQ(Vector3Curve::kSerializedMinimumSize, WriteBinary(vector3).size());
    EXPECT_EQ(FloatCurve::kSerializedMinimumSize, WriteBinary(floats).size());
    EXPECT_EQ(PPtrKeyframe::kSerializedMinimumSize, WriteBinary(key).size());
    EXPECT_EQ(PPtrCurve::kSerializedMinimumSize, WriteBinary(objects).size());
    EXPECT_EQ(GenericBinding::kSerializedMinimumSize, WriteBinary(binding).size());
    EXPECT_EQ(AnimationEvent::kSerializedMinimumSize, WriteBinary(event).size());
    EXPECT_EQ(QuaternionCurve::kSerializedMinimumSize, WriteBinary(rotation).size());
    EXPECT_EQ(CompressedAnimationCurve::kSerializedMinimumSize, WriteBinary(compressed).size());
}

// The hook is told after a load, after a modification and when the clip is destroyed. In the last
// call the clip argument is null, but the list of states is still filled.
TEST_F(AnimationClipTest, TheLegacyHookHearsChangesAndTheClipGoingAway)
{
    static std::vector<std::string> heard;
    heard.clear();
    AnimationClipLegacyServices services;
    services.clipChanged = [](AnimationClip* clip, AnimationClip::AnimationStateList& states)
    { heard.push_back(std::string(clip != nullptr ? clip->GetName() : "none") + (states.empty() ? " empty" : " playing")); };
    // In force until the end of the test, so it also covers the deletion below.
    Seam<AnimationClipLegacyServices>::ScopedOverride legacy(services);

    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    clip->SetName("Idle");
    // A local node that the clip does not own; the clip has to unlink it when it dies, or the node
    // would stay tied to a list that is gone.
    ListNode<AnimationState> state;
    clip->GetAnimationStates().push_back(state);
    clip->AwakeAfterLoad(kAwakeLoadedFromDisk);
    FillMuscleClip(*clip);
    clip->ClipWasModified(false);
    // A modification recomputes the range and calls the hook but leaves the constant in place.
    EXPECT_NE(nullptr, clip->GetRuntimeMuscleClip());
    Object::DeleteInstance(clip);
    EXPECT_EQ((std::vector<std::string>{"Idle playing", "Idle playing", "none playing"}), heard);
    // Destruction unlinked the state.
    EXPECT_FALSE(state.IsInList());
}
