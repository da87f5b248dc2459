/*
 * Checks how a FrameSnapshot is built, copied and stored. Most tests start from PosedSnapshot,
 * which writes a seed and the index into each array element, so a value read later tells which
 * snapshot and which place it came from. The copies are checked both for equal values and for
 * separate arrays, with Same comparing components exactly. The last test sends the arrays through
 * PrefsStore and PlayerPrefs and checks the size of the stored text.
 */
#include <gtest/gtest.h>

#include <string>

#include "App/Frames/FrameSnapshot.h"
#include "App/Frames/PrefsStore.h"
#include "App/Frames/Tests/FramesTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Convert.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/PlayerPrefs.h"

namespace
{
using Frames::FrameSnapshot;
using Frames::PrefsStore;
using framestest::RaisedClass;
using framestest::Text;
using managed::Array;
using managed::New;
using managed::Ref;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// Adds nothing to FramesTest, whose SetUp these tests need: it starts the managed runtime that New
// relies on and empties the user defaults before each test.
class FrameSnapshotTest : public framestest::FramesTest
{
};

// Exact comparison with no tolerance. That fits here because the values are only copied or stored,
// not computed, so a difference in the last bit is already an error.
bool Same(Quaternion a, Quaternion b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

bool Same(Vector3 a, Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Every element different, so that a copy in the wrong place shows.
Ref<FrameSnapshot> PosedSnapshot(float seed)
{
    Ref<FrameSnapshot> snapshot = New<FrameSnapshot>();
    // The cast drops any fraction. Seeds should differ from 1 where a test checks that the count
    // was copied, since 1 is also the count of a fresh snapshot.
    snapshot->frameCount = static_cast<int32_t>(seed);
    // x is the seed, y the index and z a number for the array: 1 and 2 for the parts, 3 and 4 for
    // the bones. PosedSnapshot(7.0f) thus has (7, 49, 1) as its last part position.
    for (int32_t i = 0; i < FrameSnapshot::kPartCapacity; ++i)
    {
        (*snapshot->partPositions)[i] = Vector3(seed, static_cast<float>(i), 1.0f);
        (*snapshot->partRotations)[i] = Quaternion(seed, static_cast<float>(i), 2.0f, 0.5f);
    }
    for (int32_t i = 0; i < FrameSnapshot::kBoneCapacity; ++i)
    {
        (*snapshot->bonePositions)[i] = Vector3(seed, static_cast<float>(i), 3.0f);
        (*snapshot->boneRotations)[i] = Quaternion(seed, static_cast<float>(i), 4.0f, 0.25f);
    }
    snapshot->referenceRotation = Quaternion(seed, 0.5f, 0.5f, 0.5f);
    // The opposite of the default, so a copy that misses the flag is noticed.
    snapshot->edited = true;
    return snapshot;
}

TEST_F(FrameSnapshotTest, AFreshSnapshotHoldsTheDefaults)
{
    Ref<FrameSnapshot> snapshot = New<FrameSnapshot>();
    EXPECT_EQ(snapshot->frameCount, 1);
    EXPECT_FALSE(snapshot->edited);
    ASSERT_EQ(snapshot->partPositions->GetLength(), 50);
    ASSERT_EQ(snapshot->partRotations->GetLength(), 50);
    ASSERT_EQ(snapshot->bonePositions->GetLength(), 100);
    ASSERT_EQ(snapshot->boneRotations->GetLength(), 100);
    for (const Quaternion& rotation : *snapshot->partRotations)
        EXPECT_TRUE(Same(rotation, Quaternion(0.0f, 0.0f, 0.0f, 1.0f)));
    // The bone rotations start with all components 0, unlike the part rotations above, which start
    // as the identity with w = 1.
    for (const Quaternion& rotation : *snapshot->boneRotations)
        EXPECT_TRUE(Same(rotation, Quaternion(0.0f, 0.0f, 0.0f, 0.0f)));
    for (const Vector3& position : *snapshot->bonePositions)
        EXPECT_TRUE(Same(position, Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Same(snapshot->referenceRotation, Quaternion(0.0f, 0.0f, 0.0f, 0.0f)));

    // The constructor that takes a reference rotation leaves the part rotations at zero, where the
    // one without arguments fills them with the identity. Code that swaps one constructor for the
    // other changes the starting pose.
    Ref<FrameSnapshot> referenced = New<FrameSnapshot>(Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Same(referenced->referenceRotation, Quaternion(0.0f, 1.0f, 0.0f, 0.0f)));
    EXPECT_EQ(referenced->frameCount, 1);
    EXPECT_FALSE(referenced->edited);
    // ASSERT ends the test on a wrong length, so element 49 below is read only when it exists.
    ASSERT_EQ(referenced->partRotations->GetLength(), 50);
    EXPECT_TRUE(Same((*referenced->partRotations)[49], Quaternion(0.0f, 0.0f, 0.0f, 0.0f))) << "every component 0, not the identity";
    EXPECT_EQ(referenced->boneRotations->GetLength(), 100);
}

TEST_F(FrameSnapshotTest, CopiesHaveArraysOfTheirOwn)
{
    Ref<FrameSnapshot> source = PosedSnapshot(7.0f);
    Ref<FrameSnapshot> copy = New<FrameSnapshot>(source.Get());
    Ref<FrameSnapshot> target = New<FrameSnapshot>();
    source->CopyTo(target.Get());
    // The copy constructor and CopyTo into a fresh snapshot must give the same result, so both go
    // through the same checks.
    for (FrameSnapshot* made : {copy.Get(), target.Get()})
    {
        EXPECT_EQ(made->frameCount, 7);
        EXPECT_TRUE(made->edited);
        EXPECT_TRUE(Same(made->referenceRotation, source->referenceRotation));
        EXPECT_TRUE(Same((*made->partPositions)[49], Vector3(7.0f, 49.0f, 1.0f)));
        EXPECT_TRUE(Same((*made->partRotations)[3], Quaternion(7.0f, 3.0f, 2.0f, 0.5f)));
        EXPECT_TRUE(Same((*made->bonePositions)[99], Vector3(7.0f, 99.0f, 3.0f)));
        EXPECT_TRUE(Same((*made->boneRotations)[0], Quaternion(7.0f, 0.0f, 4.0f, 0.25f)));
        EXPECT_NE(made->partPositions.Get(), source->partPositions.Get());
        EXPECT_NE(made->boneRotations.Get(), source->boneRotations.Get());
    }

    (*source->partPositions)[0] = Vector3(-1.0f, -1.0f, -1.0f);
    (*source->boneRotations)[0] = Quaternion(-1.0f, -1.0f, -1.0f, -1.0f);
    // The source has just been changed to -1 in these places. A copy that shared an array with it
    // would now read -1 too.
    EXPECT_TRUE(Same((*copy->partPositions)[0], Vector3(7.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(Same((*target->boneRotations)[0], Quaternion(7.0f, 0.0f, 4.0f, 0.25f)));
    // The cast gives the null a type, so that New picks the constructor that takes a snapshot.
    EXPECT_EQ(RaisedClass([] { New<FrameSnapshot>(static_cast<FrameSnapshot*>(nullptr)); }), "System.ArgumentNullException");
}

TEST_F(FrameSnapshotTest, CopyPoseToLeavesTheBonesAndCopyToOverwritesThem)
{
    Ref<FrameSnapshot> source = PosedSnapshot(2.0f);
    Ref<FrameSnapshot> target = PosedSnapshot(5.0f);
    // Kept to show later that the target still has the same array object, not merely equal
    // contents.
    Array<Vector3>* targetBonePositions = target->bonePositions.Get();
    source->CopyPoseTo(target.Get());
    EXPECT_EQ(target->frameCount, 2);
    EXPECT_TRUE(Same((*target->partRotations)[10], Quaternion(2.0f, 10.0f, 2.0f, 0.5f)));
    EXPECT_TRUE(Same(target->referenceRotation, source->referenceRotation));
    EXPECT_EQ(target->bonePositions.Get(), targetBonePositions);
    // x is still the target's seed 5 and not the source's 2, so no bone element was touched.
    for (int32_t i = 0; i < FrameSnapshot::kBoneCapacity; ++i)
    {
        EXPECT_TRUE(Same((*target->bonePositions)[i], Vector3(5.0f, static_cast<float>(i), 3.0f)));
        EXPECT_TRUE(Same((*target->boneRotations)[i], Quaternion(5.0f, static_cast<float>(i), 4.0f, 0.25f)));
    }

    source->CopyTo(target.Get());
    EXPECT_EQ(target->bonePositions.Get(), targetBonePositions) << "copied into, never replaced";
    EXPECT_TRUE(Same((*target->bonePositions)[42], Vector3(2.0f, 42.0f, 3.0f)));
    EXPECT_TRUE(Same((*target->boneRotations)[42], Quaternion(2.0f, 42.0f, 4.0f, 0.25f)));
}

TEST_F(FrameSnapshotTest, ShorterSourcesCopyWhatTheyHoldAndLongerOnesStopAtTheTarget)
{
    Ref<FrameSnapshot> source = PosedSnapshot(3.0f);
    // With an empty source array there is nothing to copy: the target keeps its 50 positions with
    // x = 8, and the arrays after it are still copied, with x = 3.
    source->partPositions = managed::NewArray<Vector3>(0);
    Ref<FrameSnapshot> target = PosedSnapshot(8.0f);
    source->CopyTo(target.Get());
    ASSERT_EQ(target->partPositions->GetLength(), 50);
    for (int32_t i = 0; i < FrameSnapshot::kPartCapacity; ++i)
        EXPECT_TRUE(Same((*target->partPositions)[i], Vector3(8.0f, static_cast<float>(i), 1.0f)));
    EXPECT_TRUE(Same((*target->partRotations)[0], Quaternion(3.0f, 0.0f, 2.0f, 0.5f)));

    // One element more than the target's 100. Elements 0 to 99 are copied and index 100 raises the
    // exception, so a failed CopyTo leaves the target partly overwritten. Element 99 gets values
    // of its own to show that the last one that fits arrived.
    source->boneRotations = managed::NewArray<Quaternion>(101);
    (*source->boneRotations)[99] = Quaternion(1.0f, 2.0f, 3.0f, 4.0f);
    // The first CopyTo set the flag to true. Cleared here, it shows whether the second call got as
    // far as copying it.
    target->edited = false;
    EXPECT_EQ(RaisedClass([&] { source->CopyTo(target.Get()); }), "System.IndexOutOfRangeException");
    EXPECT_TRUE(Same((*target->boneRotations)[99], Quaternion(1.0f, 2.0f, 3.0f, 4.0f))) << "the elements that fit are copied";
    EXPECT_FALSE(target->edited) << "the copy stops there";
}

TEST_F(FrameSnapshotTest, APoseLibraryEntryHasTheStoredSizes)
{
    Ref<FrameSnapshot> pose = PosedSnapshot(1.0f);
    struct Entry
    {
        const char* key;
        bool stored;
        int32_t bytes;
        int32_t characters;
    };
    // The Set calls run while this table is built, so all the entries are stored before the loop
    // reads any. The bytes are four per float and one more: 50 * 12 + 1 = 601 for the part
    // positions. Base64 turns each started group of 3 bytes into 4 characters, so 601 bytes make
    // 201 groups and 804 characters.
    const Entry entries[] = {
        {"positions", PrefsStore::SetVector3Array(Text("positions").Get(), pose->partPositions.Get()), 601, 804},
        {"rotations", PrefsStore::SetQuaternionArray(Text("rotations").Get(), pose->partRotations.Get()), 801, 1068},
        {"bonePositions", PrefsStore::SetVector3Array(Text("bonePositions").Get(), pose->bonePositions.Get()), 1201, 1604},
        {"boneRotations", PrefsStore::SetQuaternionArray(Text("boneRotations").Get(), pose->boneRotations.Get()), 1601, 2136},
        {"reference", PrefsStore::SetQuaternion(Text("reference").Get(), pose->referenceRotation), 17, 24},
    };
    for (const Entry& entry : entries)
    {
        SCOPED_TRACE(entry.key);
        EXPECT_TRUE(entry.stored);
        Ref<managed::String> text = VeltoEngine::PlayerPrefs::GetString(Text(entry.key).Get());
        EXPECT_EQ(text->GetLength(), entry.characters);
        EXPECT_EQ(managed::Convert::FromBase64String(text.Get())->GetLength(), entry.bytes);
    }
    // Sizes alone would not show a wrong order of elements or components, so one array is read
    // back and an element from its middle compared.
    Ref<Array<Quaternion>> read = PrefsStore::GetQuaternionArray(Text("boneRotations").Get());
    ASSERT_EQ(read->GetLength(), 100);
    EXPECT_TRUE(Same((*read)[77], Quaternion(1.0f, 77.0f, 4.0f, 0.25f)));
}
} // namespace
