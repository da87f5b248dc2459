/*
 * Checks two lookup tables: muscle curve names to curve indices by hash, and human bone numbers to
 * internal numbers and skeleton nodes. Each test initializes its table first, probes known entries
 * and values out of range, then releases the table and checks what a lookup still answers.
 */
#include <cstdint>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "Runtime/Animation/Data/Tests/BlobTestSupport.h"
#include "Runtime/Animation/Humanoid/HumanBoneOrder.h"
#include "Runtime/Animation/Humanoid/MuscleCurveNames.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/Utilities/Crc32.h"

using namespace gestalo;

namespace
{
// Hashes the characters without the terminating zero, as the loop over the names does with each
// string's size.
int32_t CurveIndexOf(const char* name)
{
    return GetMuscleCurveIndexFromHash(ComputeCrc32(name, std::strlen(name)));
}
} // namespace

TEST(MuscleCurveNames, EveryNameMapsBackToItsOwnIndex)
{
    InitializeMuscleCurveTable();
    const dynamic_array<core::string>& names = GetMuscleCurveNames();
    ASSERT_EQ(names.size(), 200u);
    // A collision would let two curves share one hash, and the set would end up smaller than 200.
    std::set<uint32_t> hashes;
    for (uint32_t i = 0; i < 200; ++i)
    {
        const uint32_t hash = ComputeCrc32(names[i].c_str(), names[i].size());
        hashes.insert(hash);
        EXPECT_EQ(GetMuscleCurveIndexFromHash(hash), static_cast<int32_t>(i)) << names[i].c_str();
    }
    EXPECT_EQ(hashes.size(), 200u) << "all hashes distinct";
    // Pins the hash function itself: the round trip above would still pass if table and test both
    // moved to another one.
    EXPECT_EQ(ComputeCrc32("MotionT.x", 9), 0x0934FEA1u);

    struct Checkpoint
    {
        const char* name;
        int32_t index;
    };
    // The pairs 13/14, 41/42, 96/97 and 136/137 stand on either side of a change in the name
    // pattern, so a name too many or too few in one block shows in the next. Wrong case and
    // partial names give -1.
    for (const Checkpoint& c :
         {Checkpoint{"MotionT.x", 0}, Checkpoint{"RootQ.w", 13}, Checkpoint{"LeftFootT.x", 14}, Checkpoint{"RightHandQ.w", 41},
          Checkpoint{"Spine Front-Back", 42}, Checkpoint{"Right Hand In-Out", 96}, Checkpoint{"LeftHand.Thumb.1 Stretched", 97},
          Checkpoint{"RightHand.Little.3 Stretched", 136}, Checkpoint{"SpineTDOF.x", 137}, Checkpoint{"RightHandTDOF.z", 199},
          Checkpoint{"motionT.x", -1}, Checkpoint{"Spine", -1}, Checkpoint{"LeftHand.Thumb.Proximal", -1}})
        EXPECT_EQ(CurveIndexOf(c.name), c.index) << c.name;

    ReleaseMuscleCurveTable();
    EXPECT_EQ(GetMuscleCurveNames().size(), 0u);
    EXPECT_EQ(CurveIndexOf("RootQ.w"), 13) << "the hash table outlives the names";
}

TEST(HumanBoneOrder, PublicAndInternalNumbersAndBoneNodes)
{
    InitializeHumanBoneOrder();
    struct Case
    {
        int32_t publicBone, internalBone;
    };
    // Public 9 to 53 sit one higher internally, because the last public bone, 54, takes internal
    // place 9. Numbers outside 0 to 54 give -1.
    for (const Case& c : {Case{0, 0}, Case{8, 8}, Case{9, 10}, Case{53, 54}, Case{54, 9}, Case{-1, -1}, Case{55, -1}})
        EXPECT_EQ(GetBoneIndexFromMono(c.publicBone), c.internalBone) << c.publicBone;

    blobtest::CountingAllocator allocator;
    Human* human = NewBlobRecord<Human>(allocator);
    human->m_Skeleton.Set(CreateSkeleton(3, 0, allocator));
    human->m_HumanBoneIndex[10] = 2;
    human->m_LeftHand.Set(NewBlobRecord<Hand>(allocator));
    // Internal bone 26 reads entry 1 of the left hand, so that hand begins at internal bone 25.
    human->m_LeftHand->m_HandBoneIndex[1] = 1;
    AvatarConstant* constant =
        CreateAvatarConstant(CreateSkeleton(3, 0, allocator), nullptr, nullptr, human, nullptr, -1, xform(), allocator);
    EXPECT_EQ(GetAvatarSkeletonNodeForBone(constant, 10), 2);
    EXPECT_EQ(GetAvatarSkeletonNodeForBone(constant, 9), -1);
    EXPECT_EQ(GetAvatarSkeletonNodeForBone(constant, 26), -1) << "no hands on this avatar";
    // Hand data alone is not enough, the flag has to be set too. The change reaches the finished
    // constant because it refers to this human and holds no copy.
    human->m_HasLeftHand = true;
    EXPECT_EQ(GetAvatarSkeletonNodeForBone(constant, 26), 1);
    EXPECT_EQ(GetAvatarSkeletonNodeForBone(constant, 41), -1);
    EXPECT_EQ(GetAvatarSkeletonNodeForBone(constant, 55), -1);
    EXPECT_EQ(GetAvatarSkeletonNodeForBone(constant, -1), -1);
    EXPECT_EQ(GetAvatarSkeletonNodeForBone(nullptr, 10), -1);
    ReleaseHumanBoneOrder();
    // Unlike the muscle hashes, this table is gone after its release, so even a valid bone gives
    // -1.
    EXPECT_EQ(GetBoneIndexFromMono(9), -1);
}
