/*
 * Checks how an AnimatorOverrideController replaces the clips of its base controller and passes on
 * the rest. The first test builds a chain of clips, a controller, an override and an override over
 * that one, then changes one link at a time and compares the effective clips and the journal of
 * messages; its steps build on each other, so their order matters. The second writes an override
 * controller and reads it back.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Controller/AnimatorOverrideController.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

using namespace gestalo;

namespace
{
class AnimatorOverrideControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        AnimationTestJournal().clear();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
    }
    // Puts the new object at the front, so TearDown deletes users before the controllers they
    // watch and controllers before their clips, provided a test makes them in the opposite order.
    template <class T> T& Make(const char* name)
    {
        T* object = CreateObjectFromCode<T>();
        object->SetName(name);
        m_Objects.insert(m_Objects.begin(), object);
        return *object;
    }
    // For an object that a test deletes itself; left in the list, it would be deleted a second
    // time by TearDown.
    void Forget(Object* object) { std::erase(m_Objects, object); }

    std::vector<Object*> m_Objects;
};

// Refers to the clip by instance ID, so a test clip can stand in a list of AnimationClip
// references.
PPtr<AnimationClip> ClipOf(const Object& clip)
{
    return PPtr<AnimationClip>::FromInstanceID(clip.GetInstanceID());
}

// Keeps order and duplicates, which the tests rely on when a clip is listed twice.
std::vector<InstanceID> Ids(const dynamic_array<PPtr<AnimationClip>>& clips)
{
    std::vector<InstanceID> ids;
    for (const PPtr<AnimationClip>& clip : clips)
        ids.push_back(clip.GetInstanceID());
    return ids;
}
} // namespace

// Clip, controller, override controllers and users over real objects.
TEST_F(AnimatorOverrideControllerTest, ChangesTravelFromClipsThroughControllersToUsers)
{
    AnimationTestClip& a = Make<AnimationTestClip>("A");
    AnimationTestClip& b = Make<AnimationTestClip>("B");
    // Held by pointer because the test deletes this clip partway through.
    AnimationTestClip* c = &Make<AnimationTestClip>("C");
    const InstanceID cID = c->GetInstanceID();
    AnimatorController& controller = Make<AnimatorController>("Base");
    FillTestController(controller);
    controller.GetTOS()[9] = "Run";
    for (const Object* clip : {static_cast<Object*>(&a), static_cast<Object*>(&b), static_cast<Object*>(&a)})
        controller.GetAnimationClipList().push_back(ClipOf(*clip));
    controller.AwakeAfterLoad(kAwakeLoadedFromDisk);

    AnimatorOverrideController& over = Make<AnimatorOverrideController>("Override");
    // Two entries for A: the first applies.
    over.GetClips().push_back({ClipOf(a), ClipOf(*c)});
    over.GetClips().push_back({ClipOf(a), ClipOf(b)});
    over.SetBaseController(&controller);
    // A listed twice keeps both positions, both overridden; the sorted
    // originals hold it once.
    EXPECT_EQ(Ids(over.GetAnimationClips()), (std::vector<InstanceID>{cID, b.GetInstanceID(), cID}));
    const std::vector<InstanceID> dependencies = Ids(over.GetDependencyClips());
    EXPECT_EQ(std::count(dependencies.begin(), dependencies.end(), a.GetInstanceID()), 1);
    // The same pointer, not an equal copy: the override has no constant of its own.
    EXPECT_EQ(over.GetControllerConstant(true), controller.GetControllerConstant(true));
    EXPECT_EQ(over.StringFromID(9), "Run");

    AnimationTestUser& first = Make<AnimationTestUser>("First");
    AnimationTestUser& leaving = Make<AnimationTestUser>("Leaving");
    AnimationTestUser& last = Make<AnimationTestUser>("Last");
    for (AnimationTestUser* user : {&first, &leaving, &last})
        over.GetUserList().AddSlot(user->slot);
    // This user removes itself from the list while the message is being sent. The others must
    // still be reached, and the journal shows the last added user served first.
    leaving.leaveOnMessage = true;
    AnimationTestJournal().clear();
    a.NotifyObjectUsers(kOnDidModifyMotion);
    EXPECT_EQ(AnimationTestJournal(),
              (std::vector<std::string>{"OnDidModifyAnimatorController@Last", "OnDidModifyAnimatorController@Leaving",
                                        "OnDidModifyAnimatorController@First"}));
    EXPECT_EQ(leaving.slot.GetList(), nullptr);

    // A deleted override clip: its last message drops the caches, and the
    // original plays again.
    AnimationTestJournal().clear();
    c->NotifyObjectUsers(kOnDidDeleteMotion);
    // Taken off the fixture's list before the deletion, since the pointer is of no use afterwards.
    Forget(c);
    Object::DeleteInstance(c);
    // Two messages, for First and Last; Leaving has been out of the list since the previous send.
    EXPECT_EQ(AnimationTestJournal().size(), 2u);
    // A goes back to itself and not to B: the first entry for A still decides, although its clip
    // is gone, and the second entry does not step in.
    EXPECT_EQ(Ids(over.GetAnimationClips()), (std::vector<InstanceID>{a.GetInstanceID(), b.GetInstanceID(), a.GetInstanceID()}));

    // An override over the override applies its own table to the inner
    // effective clips and forwards the constant and names.
    AnimatorOverrideController& outer = Make<AnimatorOverrideController>("Outer");
    // The inner effective clips are A, B, A at this point, so replacing B by A gives A three
    // times.
    outer.GetClips().push_back({ClipOf(b), ClipOf(a)});
    outer.SetBaseController(&over);
    EXPECT_EQ(Ids(outer.GetAnimationClips()), (std::vector<InstanceID>{a.GetInstanceID(), a.GetInstanceID(), a.GetInstanceID()}));
    EXPECT_EQ(outer.GetControllerConstant(true), controller.GetControllerConstant(true));
    EXPECT_EQ(outer.StringFromID(9), "Run");
    ASSERT_NE(outer.GetOverrideClips(), nullptr);
    EXPECT_EQ(controller.GetOverrideClips(), nullptr);

    // Without its base: no clips, no constant, the table emptied by the
    // build, the users told at the wake.
    AnimationTestJournal().clear();
    over.SetBaseController(nullptr);
    // One message for each remaining user, again in reverse order of joining.
    EXPECT_EQ(AnimationTestJournal(),
              (std::vector<std::string>{"OnDidModifyAnimatorController@Last", "OnDidModifyAnimatorController@First"}));
    EXPECT_EQ(over.GetControllerConstant(true), nullptr);
    EXPECT_TRUE(over.GetAnimationClips().empty());
    EXPECT_EQ(over.GetClipSetBindings(), nullptr);
    EXPECT_TRUE(over.GetClips().empty());
}

TEST_F(AnimatorOverrideControllerTest, StoresItsBaseAndTableAndReadsThemBack)
{
    AnimationTestClip& a = Make<AnimationTestClip>("A");
    AnimationTestClip& b = Make<AnimationTestClip>("B");
    AnimatorController& base = Make<AnimatorController>("Base");
    AnimatorOverrideController& over = Make<AnimatorOverrideController>("Stored");
    over.GetClips().push_back({ClipOf(a), ClipOf(b)});
    over.SetBaseController(&base);
    const std::vector<uint8_t> bytes = WriteBinaryWith([&over](StreamBinaryWriter& writer) { over.DispatchTransferWrite(writer); });
    // Name (length 6, "Stored" and padding), the base, the count, the entry.
    ASSERT_EQ(bytes.size(), 4u + 8 + 12 + 4 + 24);
    AnimatorOverrideController& read = Make<AnimatorOverrideController>("");
    BytesCache cache(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    read.DispatchTransferRead(reader);
    reader.GetCachedReader().End();
    EXPECT_STREQ(read.GetName(), "Stored");
    // The base is still alive, so the stored reference leads back to the very same object.
    EXPECT_EQ(read.GetBaseController(), &base);
    ASSERT_EQ(read.GetClips().size(), 1u);
    EXPECT_EQ(read.GetClips()[0].m_OverrideClip.GetInstanceID(), b.GetInstanceID());

    TypeTree tree;
    GenerateTypeTree(read, tree, kNoTransferFlags);
    EXPECT_STREQ(tree.Root().Type(), "AnimatorOverrideController");
    // The field is typed by the common base class, which lets an override controller sit on
    // another one, as in the test above.
    EXPECT_STREQ(tree.Root().FirstChild().Next().Type(), "PPtr<RuntimeAnimatorController>");
}
