/*
 * Checks that an avatar survives being written and read, and how it treats data that is damaged or
 * inconsistent. The tests build a source avatar, write it to bytes, sometimes alter the constant
 * beforehand or the bytes afterwards, and read them into a fresh avatar through the binary or the
 * type-converting reader. The last tests follow the messages that an avatar sends to the users in
 * its list. The fixture owns the objects it makes, and the message journal is shared between
 * tests, so it is emptied before each one.
 */
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

using namespace gestalo;

namespace
{
// A sound human avatar built in the avatar's own allocator: a four-node chain
// (ids 100 to 103) with one axes record, a human of three of its nodes (ids 101
// to 103) with poses for both skeletons.
void FillHumanAvatar(Avatar& avatar)
{
    memory::ChainedAllocator& allocator = avatar.GetAllocator();
    Skeleton* skeleton = CreateSkeleton(4, 1, allocator);
    Skeleton* humanSkeleton = CreateSkeleton(3, 0, allocator);
    for (uint32_t i = 0; i < 4; ++i)
    {
        // Node 0 gets parent -1 and is the root; nodes 1 to 3 get parents 0 to 2. A parent thus
        // stands before its child, which is the order a read insists on.
        skeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
        skeleton->m_ID[i] = 100 + i;
    }
    skeleton->m_Node[2].m_AxesId = 0;
    for (uint32_t i = 0; i < 3; ++i)
    {
        humanSkeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
        // The ids start one higher than in the avatar skeleton, so human nodes 0, 1 and 2 match
        // avatar nodes 1, 2 and 3. The tests expect the index map {1, 2, 3} from this.
        humanSkeleton->m_ID[i] = 101 + i;
    }
    Human* human = NewBlobRecord<Human>(allocator);
    InitHuman(*human);
    human->m_Skeleton.Set(humanSkeleton);
    human->m_SkeletonPose.Set(CreateSkeletonPose(*humanSkeleton, allocator));
    human->m_HumanBoneIndex[0] = 0;
    // Bone indices point into the human skeleton, not the avatar's, so 2 is the last valid value
    // here.
    human->m_HumanBoneIndex[7] = 2;
    AvatarConstant* constant = CreateAvatarConstant(skeleton, CreateSkeletonPose(*skeleton, allocator),
                                                    CreateSkeletonPose(*skeleton, allocator), human, nullptr, -1, xform(), allocator);
    // A recognisable value in the last node, so that the round trip shows the pose was read to its
    // end; its z of 3 is checked there.
    constant->m_DefaultPose->m_X[3].t = float3(1, 2, 3);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteBlobImage(*constant, image);
    // The image is made only to learn its length, which becomes the stored avatar size. The
    // constant itself stays in the avatar's allocator.
    avatar.SetConstant(constant, static_cast<uint32_t>(image.size()));
}

class AvatarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        // The journal outlives a test, so entries left by an earlier one would spoil the
        // comparisons.
        AnimationTestJournal().clear();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
    }

    template <class T> T& Make(const char* name)
    {
        T* object = CreateObjectFromCode<T>();
        object->SetName(name);
        // Inserted in front, so TearDown deletes the newest object first. Users made after their
        // avatar are therefore gone before it is deleted.
        m_Objects.insert(m_Objects.begin(), object);
        return *object;
    }
    // Links the user's slot into the avatar's list. Messages go from the last slot to the first,
    // so the order of these calls matters to the tests.
    AnimationTestUser& NewUser(Avatar& avatar, const char* name)
    {
        AnimationTestUser& user = Make<AnimationTestUser>(name);
        avatar.GetUserList().AddSlot(user.slot);
        return user;
    }
    // Needed before a test deletes an object itself; otherwise TearDown would delete it a second
    // time.
    void Forget(Object* object) { std::erase(m_Objects, object); }

    static std::vector<uint8_t> Write(Avatar& avatar)
    {
        return WriteBinaryWith([&avatar](StreamBinaryWriter& writer) { avatar.DispatchTransferWrite(writer); });
    }
    // Reads the bytes into a new avatar, by the type-converting reader under
    // the tree when one is given, else by the binary reader.
    Avatar& Read(const std::vector<uint8_t>& bytes, const TypeTree* tree = nullptr)
    {
        // The name is left empty, so a name found after the read can only have come from the
        // bytes.
        Avatar& avatar = Make<Avatar>("");
        BytesCache cache(bytes);
        if (tree != nullptr)
        {
            SafeReader reader(kNoTransferFlags, kMemDefault, tree->Root(), 0, bytes.size());
            reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
            avatar.DispatchTransferSafeRead(reader);
            // The reader must stop exactly at the end: a field skipped or read with the wrong size
            // would leave it elsewhere, even if the values looked right.
            EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
        }
        else
        {
            StreamBinaryReader reader;
            reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
            avatar.DispatchTransferRead(reader);
            EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
        }
        return avatar;
    }

    // Owned by the fixture, newest first.
    std::vector<Object*> m_Objects;
};

// Gives the direct children as "name:type" in stored order, without descending into them, so one
// comparison covers names, types and sequence.
std::vector<std::string> ChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(std::string(child.Name()) + ":" + child.Type());
    return names;
}
} // namespace

TEST_F(AvatarTest, IsRegisteredUnderItsIdWithAFactoryAndStartsEmpty)
{
    const Type* type = FindTypeByPersistentTypeID(90);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, TypeOf<Avatar>());
    EXPECT_STREQ(type->GetName(), "Avatar");
    EXPECT_EQ(type->GetBaseClass(), TypeOf<NamedObject>());
    Avatar& avatar = Make<Avatar>("New");
    EXPECT_EQ(avatar.GetConstant(), nullptr);
    EXPECT_FALSE(avatar.IsHuman());
    EXPECT_EQ(avatar.GetAvatarSize(), 0u);
    EXPECT_TRUE(avatar.GetTOS().empty());
    EXPECT_EQ(avatar.GetUserList().GetSize(), 0);
}

TEST_F(AvatarTest, StoresItsSizeThenTheConstantThenTheNameTable)
{
    Avatar& avatar = Make<Avatar>("Stored");
    TypeTree tree;
    GenerateTypeTree(avatar, tree, kNoTransferFlags);
    EXPECT_EQ(ChildNames(tree.Root()),
              (std::vector<std::string>{"m_Name:string", "m_AvatarSize:unsigned int", "m_Avatar:AvatarConstant", "m_TOS:map"}));
    // The third child, after the name and the size, is the constant.
    TypeTreeIterator constant = tree.Root().FirstChild().Next().Next();
    EXPECT_EQ(ChildNames(constant).front(), "m_AvatarSkeleton:OffsetPtr");
}

TEST_F(AvatarTest, RoundTripsThroughBothReadersWhateverItsStoredSize)
{
    Avatar& source = Make<Avatar>("Figure");
    FillHumanAvatar(source);
    // Key 5 goes in before key 3, so that the comparison of the written bytes below also covers
    // the order of the table.
    source.GetTOS()[5] = "Hips";
    source.GetTOS()[3] = "Spine";
    TypeTree tree;
    GenerateTypeTree(source, tree, kNoTransferFlags);
    const uint32_t imageSize = source.GetAvatarSize();
    // 0: the whole constant still reads, in further blocks; a damaged size
    // far beyond the stored bytes reserves no more than they can fill.
    for (uint32_t storedSize : {imageSize, 0u, 0xFFFFFFF0u})
    {
        // The constant is the same one in each pass; only the size stored in front of it changes.
        source.SetConstant(const_cast<AvatarConstant*>(source.GetConstant()), storedSize);
        const std::vector<uint8_t> bytes = Write(source);
        for (const TypeTree* reader : {static_cast<const TypeTree*>(nullptr), static_cast<const TypeTree*>(&tree)})
        {
            // Taken before the new avatar exists, so the difference covers the avatar and what the
            // read keeps. Reserving the largest stored size as given would need almost 4 GiB, far
            // over the 64 KiB limit.
            const int64_t before = GetMemoryManager().GetAllocatedBytes(kMemBaseObject);
            Avatar& read = Read(bytes, reader);
            EXPECT_LT(GetMemoryManager().GetAllocatedBytes(kMemBaseObject) - before, 64 * 1024) << storedSize;
            const std::string how = std::to_string(storedSize) + (reader != nullptr ? " type-converting" : " binary");
            EXPECT_STREQ(read.GetName(), "Figure") << how;
            // The size is kept as it was stored, even when it does not fit the constant. Without
            // that, the rewritten bytes could not equal the source.
            EXPECT_EQ(read.GetAvatarSize(), storedSize) << how;
            ASSERT_NE(read.GetConstant(), nullptr) << how;
            EXPECT_TRUE(read.IsHuman()) << how;
            const AvatarConstant& constant = *read.GetConstant();
            ASSERT_EQ(constant.m_AvatarSkeleton->m_Count, 4u) << how;
            EXPECT_EQ(constant.m_AvatarSkeleton->m_ID[3], 103u) << how;
            EXPECT_EQ(constant.m_DefaultPose->m_X[3].t.z, 3.0f) << how;
            // Human ids 101, 102 and 103 are found at avatar nodes 1, 2 and 3.
            EXPECT_EQ(std::vector<int32_t>(constant.m_HumanSkeletonIndexArray.Get(), constant.m_HumanSkeletonIndexArray.Get() + 3),
                      (std::vector<int32_t>{1, 2, 3}))
                << how;
            if (storedSize == imageSize)
            {
                // With the exact size one block holds the whole constant. The other two sizes make
                // no promise about the block count.
                EXPECT_EQ(read.GetAllocator().GetBlockCount(), 1u) << how;
            }
            // Written back in ascending key order, as stored.
            EXPECT_EQ(Write(read), bytes) << how;
        }
    }
}

TEST_F(AvatarTest, TheNameTableKeepsTheFirstTextOfADuplicatedKey)
{
    Avatar& source = Make<Avatar>("Names");
    source.GetTOS()[7] = "first";
    std::vector<uint8_t> bytes = Write(source);
    // The table is last: one entry (key 7, length 5, "first", padding) becomes
    // two, the second with another text of the same length.
    const std::vector<uint8_t> entry(bytes.end() - 16, bytes.end());
    uint32_t count = 2;
    // An entry takes 16 bytes: key 4, length 4, text 5 and padding 3. The table's count is the 4
    // bytes before it, hence 20 from the end. It must be patched before the insert moves the end.
    std::memcpy(&bytes[bytes.size() - 20], &count, 4);
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    // In the appended entry the text follows 8 bytes of key and length, so it starts 16 - 8 = 8
    // bytes before the new end.
    std::memcpy(&bytes[bytes.size() - 8], "other", 5);
    Avatar& read = Read(bytes);
    ASSERT_EQ(read.GetTOS().size(), 1u);
    EXPECT_EQ(read.GetTOS().at(7), "first");
}

TEST_F(AvatarTest, AReadRepairsAHumanMapOfTheWrongLength)
{
    Avatar& source = Make<Avatar>("Short map");
    FillHumanAvatar(source);
    AvatarConstant& constant = *const_cast<AvatarConstant*>(source.GetConstant());
    // Only the count shrinks; the human skeleton still has three nodes, so map and skeleton
    // disagree when written.
    constant.m_HumanSkeletonIndexCount = 1;
    const std::vector<uint8_t> bytes = Write(source);
    LogCapture log;
    Avatar& read = Read(bytes);
    // The repair is silent, unlike the refusal of a damaged constant, which logs an error.
    EXPECT_TRUE(log.Records().empty());
    ASSERT_NE(read.GetConstant(), nullptr);
    ASSERT_EQ(read.GetConstant()->m_HumanSkeletonIndexCount, 3u);
    // The map is rebuilt from the ids rather than merely lengthened: the last human node, id 103,
    // is again node 3.
    EXPECT_EQ(read.GetConstant()->m_HumanSkeletonIndexArray[2], 3);

    // Without a human, or with an empty human skeleton, nothing changes.
    Avatar& generic = Make<Avatar>("Generic");
    AvatarConstant* bare = CreateAvatarConstant(CreateSkeleton(2, 0, generic.GetAllocator()), nullptr, nullptr, nullptr, nullptr, -1,
                                                xform(), generic.GetAllocator());
    // A map of two entries with no human to compare it with; both calls of CheckConsistency must
    // leave the count at 2.
    BlobArrayResize(bare->m_HumanSkeletonIndexArray, bare->m_HumanSkeletonIndexCount, generic.GetAllocator(), 2);
    generic.SetConstant(bare, 0);
    generic.CheckConsistency();
    EXPECT_EQ(bare->m_HumanSkeletonIndexCount, 2u);
    bare->m_Human.Set(NewBlobRecord<Human>(generic.GetAllocator()));
    bare->m_Human->m_Skeleton.Set(CreateSkeleton(0, 0, generic.GetAllocator()));
    generic.CheckConsistency();
    EXPECT_EQ(bare->m_HumanSkeletonIndexCount, 2u);
    // Having a human record is not enough: with an empty human skeleton the avatar does not count
    // as human.
    EXPECT_FALSE(generic.IsHuman());
}

TEST_F(AvatarTest, DamagedConstantsAreRefusedWithOneErrorAndANullConstant)
{
    struct Case
    {
        const char* what;
        std::function<void(AvatarConstant&)> damage;
        const char* reason;
    };
    // Each damage breaks one rule for a skeleton of four nodes. Node 1 with parent 3 and node 3
    // with parent 40 both have a parent index that is not below their own, and map entry 4 lies
    // just past the last node, 3.
    const std::vector<Case> cases = {
        {"parent after its child", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[1].m_ParentId = 3; }, "parent does not precede"},
        {"parent beyond the count", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[3].m_ParentId = 40; }, "parent does not precede"},
        {"map entry beyond the skeleton", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[1] = 4; }, "human map entry"},
    };
    for (const Case& c : cases)
    {
        Avatar& source = Make<Avatar>("Damaged");
        FillHumanAvatar(source);
        c.damage(*const_cast<AvatarConstant*>(source.GetConstant()));
        TypeTree tree;
        GenerateTypeTree(source, tree, kNoTransferFlags);
        const std::vector<uint8_t> bytes = Write(source);
        for (const TypeTree* reader : {static_cast<const TypeTree*>(nullptr), static_cast<const TypeTree*>(&tree)})
        {
            // A new capture for each read, so the expected single record belongs to this reader
            // alone.
            LogCapture log;
            Avatar& read = Read(bytes, reader);
            EXPECT_EQ(read.GetConstant(), nullptr) << c.what;
            EXPECT_FALSE(read.IsHuman()) << c.what;
            ASSERT_EQ(log.Records().size(), 1u) << c.what;
            const std::string message = log.Records()[0].message;
            // The reading avatar began without a name, so the name in the message shows that it
            // was read before the constant was refused.
            EXPECT_NE(message.find("'Damaged'"), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_EQ(log.Records()[0].instanceID, read.GetInstanceID()) << c.what;
        }
    }
}

TEST_F(AvatarTest, UsersHearOfTheLoadAndTheDestructionLastToFirst)
{
    Avatar& avatar = Make<Avatar>("Used");
    FillHumanAvatar(avatar);
    NewUser(avatar, "A");
    AnimationTestUser& b = NewUser(avatar, "B");
    NewUser(avatar, "C");
    avatar.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(AnimationTestJournal(), (std::vector<std::string>{"OnDidModifyAvatar@C", "OnDidModifyAvatar@B", "OnDidModifyAvatar@A"}));

    // One that leaves while it hears it disturbs nothing.
    AnimationTestJournal().clear();
    // B is in the middle of the list and takes its slot out during its own call. A, which comes
    // after it, must still be told.
    b.leaveOnMessage = true;
    Forget(&avatar);
    Object::DeleteInstance(&avatar);
    EXPECT_EQ(AnimationTestJournal(), (std::vector<std::string>{"OnDidModifyAvatar@C", "OnDidModifyAvatar@B", "OnDidModifyAvatar@A"}));
    // The user outlives the avatar, so its slot must not be left pointing at a list that is gone.
    EXPECT_EQ(b.slot.GetList(), nullptr);
}

TEST_F(AvatarTest, WithoutUsersNothingIsSent)
{
    // This user exists but is in no avatar's list; a message sent to more than the listed users
    // would show up in the journal.
    Make<AnimationTestUser>("Bystander");
    Avatar& avatar = Make<Avatar>("Unused");
    avatar.AwakeAfterLoad(kAwakeLoadedFromDisk);
    Forget(&avatar);
    Object::DeleteInstance(&avatar);
    EXPECT_TRUE(AnimationTestJournal().empty());
}
