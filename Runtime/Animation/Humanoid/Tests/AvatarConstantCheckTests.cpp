/*
 * Builds a small consistent avatar constant, breaks it one field at a time, and expects
 * CheckAvatarConstant to answer null for the sound form and a reason text for a broken one.
 * CheckedAvatar holds the sound constant together with the allocator of its records, and the table
 * test builds a fresh one per row so that damage never adds up. The repair function is run on a
 * human map of the wrong length and on constants it must leave alone. The last test damages the
 * stored bytes word by word, reads them back through two readers and passes what the check accepts
 * to WalkSkeleton.
 */
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Humanoid/AvatarConstantCheck.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/Logging/Tests/LogCapture.h"

using namespace gestalo;
using namespace gestalo::blobtest;

namespace
{
// A sound human avatar: a four-node chain with one axes record, a human of
// three of its nodes with a left hand, poses for every skeleton.
struct CheckedAvatar
{
    // The records behind the constant are allocated here, so the raw pointer below is only good
    // while this struct lives.
    CountingAllocator allocator;
    AvatarConstant* constant = nullptr;

    CheckedAvatar()
    {
        Skeleton* avatar = CreateSkeleton(4, 1, allocator);
        Skeleton* humanSkeleton = CreateSkeleton(3, 0, allocator);
        for (uint32_t i = 0; i < 4; ++i)
        {
            // Gives parents -1, 0, 1, 2: node 0 is the root and every parent comes before its
            // child, the order the check demands.
            avatar->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
            avatar->m_ID[i] = 100 + i;
        }
        // The skeleton was created with one axes record, so 0 is the only index in range.
        avatar->m_Node[2].m_AxesId = 0;
        for (uint32_t i = 0; i < 3; ++i)
        {
            humanSkeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
            // Ids 101 to 103 are those of avatar nodes 1 to 3, so the sound human map is {1, 2,
            // 3}.
            humanSkeleton->m_ID[i] = 101 + i;
        }
        Human* human = NewBlobRecord<Human>(allocator);
        human->m_Skeleton.Set(humanSkeleton);
        human->m_SkeletonPose.Set(CreateSkeletonPose(*humanSkeleton, allocator));
        human->m_HumanBoneIndex[0] = 0;
        // Human and hand bones index the three-node human skeleton, not the avatar's, so 2 is the
        // highest valid entry.
        human->m_HumanBoneIndex[7] = 2;
        human->m_LeftHand.Set(NewBlobRecord<Hand>(allocator));
        human->m_LeftHand->m_HandBoneIndex[0] = 1;
        human->m_HasLeftHand = true;
        constant = CreateAvatarConstant(avatar, CreateSkeletonPose(*avatar, allocator), CreateSkeletonPose(*avatar, allocator), human,
                                        nullptr, -1, xform(), allocator);
    }
};
} // namespace

TEST(AvatarConstantCheck, SoundConstantsPass)
{
    CheckedAvatar avatar;
    EXPECT_EQ(CheckAvatarConstant(*avatar.constant), nullptr);

    CountingAllocator allocator;
    AvatarConstant* bare = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
    EXPECT_EQ(CheckAvatarConstant(*bare), nullptr) << "the constant of an animator without avatar";
    AvatarConstant emptyHuman;
    emptyHuman.m_Human.Set(NewBlobRecord<Human>(allocator));
    EXPECT_EQ(CheckAvatarConstant(emptyHuman), nullptr) << "a human with an empty skeleton";
}

TEST(AvatarConstantCheck, DamagedConstantsAreRefusedWithTheirReason)
{
    // The reason is only searched for inside the error text, so the wording around it may change
    // without breaking a row.
    struct Case
    {
        const char* what;
        std::function<void(AvatarConstant&)> damage;
        const char* reason;
    };
    // Several rows sit exactly one past a limit: 4 for a map onto four avatar nodes, 3 for a
    // reference into three human nodes, axes index 1 with one record. Parent -5 is refused
    // although the -1 of a root passes, so not every negative number means "no parent".
    const std::vector<Case> cases = {
        {"parent after its child", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[1].m_ParentId = 3; }, "parent does not precede"},
        {"parent beyond the count", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[3].m_ParentId = 40; }, "parent does not precede"},
        {"node its own parent", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[2].m_ParentId = 2; }, "parent does not precede"},
        {"negative parent", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[2].m_ParentId = -5; }, "parent does not precede"},
        {"axes beyond the array", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[1].m_AxesId = 1; }, "axes index"},
        {"human parent after child", [](AvatarConstant& c) { c.m_Human->m_Skeleton->m_Node[0].m_ParentId = 1; }, "human skeleton node"},
        {"map entry beyond the avatar skeleton", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[1] = 4; }, "human map entry"},
        {"reverse entry beyond the human skeleton", [](AvatarConstant& c) { c.m_HumanSkeletonReverseIndexArray[0] = 3; },
         "reverse human map entry"},
        {"map of the wrong length", [](AvatarConstant& c) { c.m_HumanSkeletonIndexCount = 2; }, "human map whose length"},
        {"human bone beyond the human skeleton", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[11] = 3; }, "human bone"},
        {"hand bone beyond the human skeleton", [](AvatarConstant& c) { c.m_Human->m_LeftHand->m_HandBoneIndex[4] = 9; }, "hand bone"},
        {"root-motion bone beyond the skeleton", [](AvatarConstant& c) { c.m_RootMotionBoneIndex = 4; }, "root-motion bone"},
        {"pose shorter than its skeleton", [](AvatarConstant& c) { c.m_DefaultPose->m_Count = 3; }, "avatar pose"},
    };
    for (const Case& c : cases)
    {
        CheckedAvatar avatar;
        c.damage(*avatar.constant);
        const char* error = CheckAvatarConstant(*avatar.constant);
        // Must stop the test on null, because the next line builds a std::string from the pointer.
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(AvatarConstantCheck, RootMotionMapsAreChecked)
{
    CountingAllocator allocator;
    Skeleton* avatar = CreateSkeleton(3, 0, allocator);
    Skeleton* rootMotion = CreateSkeleton(2, 0, allocator);
    for (uint32_t i = 0; i < 3; ++i)
        avatar->m_ID[i] = 7 + i;
    // Ids 7 and 9 match avatar nodes 0 and 2, so the map skips a node.
    rootMotion->m_ID[0] = 7;
    rootMotion->m_ID[1] = 9;
    rootMotion->m_Node[1].m_ParentId = 0;
    // Bone index 2 passes although the root-motion skeleton has two nodes: it counts avatar nodes.
    AvatarConstant* constant = CreateAvatarConstant(avatar, nullptr, nullptr, nullptr, rootMotion, 2, xform(), allocator);
    EXPECT_EQ(CheckAvatarConstant(*constant), nullptr);
    // One past the last avatar node, which is 2.
    constant->m_RootMotionSkeletonIndexArray[1] = 3;
    ASSERT_NE(CheckAvatarConstant(*constant), nullptr);
    EXPECT_NE(std::string(CheckAvatarConstant(*constant)).find("root-motion map entry"), std::string::npos);
}

TEST(AvatarConstantCheck, WrongLengthHumanMapsAreRepaired)
{
    CheckedAvatar avatar;
    AvatarConstant& constant = *avatar.constant;
    EXPECT_FALSE(RepairHumanSkeletonIndexArray(constant, avatar.allocator)) << "a sound map stays";
    // Only the count is changed. The repair has to notice that 1 differs from the three human
    // nodes and rebuild the map from the ids.
    constant.m_HumanSkeletonIndexCount = 1;
    ASSERT_TRUE(RepairHumanSkeletonIndexArray(constant, avatar.allocator));
    // Asserted before three entries are read through the raw pointer below.
    ASSERT_EQ(constant.m_HumanSkeletonIndexCount, 3u);
    EXPECT_EQ(std::vector<int32_t>(constant.m_HumanSkeletonIndexArray.Get(), constant.m_HumanSkeletonIndexArray.Get() + 3),
              (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(CheckAvatarConstant(constant), nullptr);

    CountingAllocator allocator;
    AvatarConstant generic;
    // A map of length 2 that matches nothing, so the two refusals below come from the missing or
    // empty human and not from a fitting length.
    BlobArrayResize(generic.m_HumanSkeletonIndexArray, generic.m_HumanSkeletonIndexCount, allocator, 2);
    EXPECT_FALSE(RepairHumanSkeletonIndexArray(generic, allocator)) << "no human";
    generic.m_Human.Set(NewBlobRecord<Human>(allocator));
    generic.m_Human->m_Skeleton.Set(CreateSkeleton(0, 0, allocator));
    EXPECT_FALSE(RepairHumanSkeletonIndexArray(generic, allocator)) << "an empty human skeleton";
    EXPECT_EQ(generic.m_HumanSkeletonIndexCount, 2u);
}

namespace
{
// The local-to-global walk of a skeleton with its pose, as an animator runs it
// on a loaded avatar.
void WalkSkeleton(const Skeleton* skeleton, const SkeletonPose* pose, memory::RuntimeBaseAllocator& allocator)
{
    // The walk pairs pose entries with nodes by index, so a missing half or differing counts end
    // it here.
    if (skeleton == nullptr || pose == nullptr || pose->m_Count != skeleton->m_Count)
        return;
    // Scratch output sized for the skeleton, taken from the caller's allocator.
    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPoseComputeGlobal(*skeleton, *pose, *global);
}
} // namespace

// Every 4-byte word of a sound avatar's stored form overwritten in turn with
// values a damaged file holds, read by the binary and the type-converting
// readers: the reads stay inside the bytes, and whatever the check lets
// through is walked without leaving the arrays (the sanitizers catch the rest).
// Counts far beyond the bytes must not turn into allocations of their size.
TEST(AvatarConstantCheck, DamagedStoredWordsAreRefusedOrWalkSafely)
{
    CheckedAvatar avatar;
    const std::vector<uint8_t> sound = WriteBlobBinary(*avatar.constant, &avatar.allocator);
    // A remainder would leave tail bytes that the word loop never damages.
    ASSERT_EQ(sound.size() % 4, 0u);
    TypeTree tree;
    // The tree comes from the sound constant and serves every damaged copy, so the type
    // description stays right and only the data is wrong.
    BuildBlobTree(*avatar.constant, tree);
    // The small values lie around the avatar's counts of 3 and 4. 0xFFFFFFFF reads as -1 in a
    // signed field, and 0x40000000 elements of 4 bytes make 2^32, which wraps to 0 in 32 bits.
    const uint32_t values[] = {0xFFFFFFFFu, 0u, 2u, 3u, 4u, 9u, 0x101u, 0x40000000u, 0x7FFFFFFFu};
    size_t refused = 0;
    size_t walked = 0;
    LogCapture log; // reads that run past the bytes report it
    for (bool typeConverting : {false, true})
        for (size_t word = 0; word < sound.size() / 4; ++word)
            for (uint32_t value : values)
            {
                // A new copy each round keeps exactly one word overwritten at a time.
                std::vector<uint8_t> bytes = sound;
                std::memcpy(bytes.data() + word * 4, &value, 4);
                // A new allocator per read, so its byte count below covers this read alone.
                CountingAllocator allocator;
                AvatarConstant* read = NewBlobRecord<AvatarConstant>(allocator);
                if (typeConverting)
                    SafeReadBlob(bytes, tree, *read, allocator);
                else
                    ReadBlobBinary(bytes, *read, allocator);
                // The limit is 1 MiB. A believed count of 0x40000000 would pass it even at one
                // byte per element.
                ASSERT_LT(allocator.bytes, size_t{1} << 20) << "word " << word << " set to " << value;
                if (CheckAvatarConstant(*read) != nullptr)
                {
                    ++refused;
                    continue;
                }
                ++walked;
                WalkSkeleton(read->m_AvatarSkeleton.Get(), read->m_DefaultPose.Get(), allocator);
                WalkSkeleton(read->m_AvatarSkeleton.Get(), read->m_AvatarSkeletonPose.Get(), allocator);
                if (!read->m_Human.IsNull())
                    WalkSkeleton(read->m_Human->m_Skeleton.Get(), read->m_Human->m_SkeletonPose.Get(), allocator);
                WalkSkeleton(read->m_RootMotionSkeleton.Get(), read->m_RootMotionSkeletonPose.Get(), allocator);
            }
    // Both outcomes must occur: without a refusal the damage did nothing, and without a walk the
    // accepted constants were never exercised.
    EXPECT_GT(refused, 0u);
    EXPECT_GT(walked, 0u);
}
