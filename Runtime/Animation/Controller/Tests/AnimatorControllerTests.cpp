/*
 * Checks an AnimatorController both as stored data and as a live object: what it writes, what two
 * kinds of reader make of those bytes, and how it reacts to awakening, clip changes and
 * destruction. The fixture creates objects in code, turns a controller into bytes with Write and
 * feeds them to a new controller with Read; some tests damage the bytes or the constant in
 * between. Messages land in a journal and binding sets are counted in a static, so SetUp clears
 * both before each test.
 */
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Clip/ClipSetBindings.h"
#include "Runtime/Animation/Clip/Motion.h"
#include "Runtime/Animation/Controller/AnimatorController.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

using namespace gestalo;

namespace
{
// Takes whole 32-bit words only and drops trailing bytes short of a word: 68 bytes give 17 words,
// and so would 70.
std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// A controller as data without the state machine flag stores it.
struct StoredWithoutFlag
{
    core::string m_Name;
    uint32_t m_ControllerSize = 0;
    ControllerConstant m_Controller;
    std::map<uint32_t, core::string> m_TOS;
    dynamic_array<PPtr<AnimationClip>> m_AnimationClips{kMemDynamicArray};
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    dynamic_array<PPtr<MonoBehaviour>> m_StateMachineBehaviours{kMemDynamicArray};

    static const char* GetTypeString() { return "AnimatorController"; }
    // The type tree builder and the binary writer both go through this one function, so the tree
    // describes exactly the bytes written. The field order is the layout; it ends after the
    // behaviours, where a current controller goes on with its flag.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Name);
        transfer.Align();
        TRANSFER(m_ControllerSize);
        TRANSFER(m_Controller);
        TRANSFER(m_TOS);
        TRANSFER(m_AnimationClips);
        TRANSFER(m_StateMachineBehaviourVectorDescription);
        TRANSFER(m_StateMachineBehaviours);
    }
};

// Outlives a single test, so SetUp has to set it back to zero.
int s_BindingSetsMade = 0;
// Counts the sets made; the set itself is the clip set bindings' own, so
// that the controller releases it as it would any.
ClipSetBindings* MakeTestBindingSet(const dynamic_array<Object*>& clips, memory::RuntimeBaseAllocator& allocator)
{
    ++s_BindingSetsMade;
    return CreateClipSetBindingsForClips(clips, allocator);
}

// Owns what Make creates, so a test that stops at a failed ASSERT still has its objects deleted by
// TearDown.
class AnimatorControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnimationClassesForTests();
        AnimationTestJournal().clear();
        s_BindingSetsMade = 0;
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
        // Newest first, so TearDown deletes in reverse order of creation: of a clip, a controller
        // and a user made in that order, the user goes first and the clip last.
        m_Objects.insert(m_Objects.begin(), object);
        return *object;
    }
    void Forget(Object* object) { std::erase(m_Objects, object); }

    static std::vector<uint8_t> Write(AnimatorController& controller)
    {
        return WriteBinaryWith([&controller](StreamBinaryWriter& writer) { controller.DispatchTransferWrite(writer); });
    }
    // A null tree picks the stream reader, which expects the current layout; a tree picks the safe
    // reader, which goes by the stored description. The controller starts with an empty name, so a
    // name it has afterwards came from the bytes.
    AnimatorController& Read(const std::vector<uint8_t>& bytes, const TypeTree* tree)
    {
        AnimatorController& controller = Make<AnimatorController>("");
        BytesCache cache(bytes);
        if (tree != nullptr)
        {
            SafeReader reader(kNoTransferFlags, kMemDefault, tree->Root(), 0, bytes.size());
            reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
            controller.DispatchTransferSafeRead(reader);
            // The end position must equal the size, so a read that stops short of the last field
            // fails here even if the values look right.
            EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
        }
        else
        {
            StreamBinaryReader reader;
            reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
            controller.DispatchTransferRead(reader);
            EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
        }
        return controller;
    }

    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(AnimatorControllerTest, ANewControllerWritesAnEmptyConstantAndItsFlag)
{
    AnimatorController& controller = Make<AnimatorController>("");
    // Asked before the write, because the write itself creates the empty constant. The expected
    // words add up as 1 for the name, 1 for the size, 9 for the constant, 5 for the empty lists
    // and 1 for the flag, 17 in all.
    EXPECT_EQ(controller.GetControllerConstant(true), nullptr);
    // The name, the size, two empty arrays, the empty parameter list and six
    // empty value arrays, then the names, clips, ranges, indices and
    // behaviours, each empty, and the flag with its padding.
    EXPECT_EQ(Words(Write(controller)), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    ASSERT_NE(controller.GetControllerConstant(true), nullptr) << "the write left its empty constant in place";

    TypeTree tree;
    // A second controller is needed: the first now holds a constant and could not show that
    // describing leaves it null.
    AnimatorController& fresh = Make<AnimatorController>("");
    GenerateTypeTree(fresh, tree, kNoTransferFlags);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "AnimatorController");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 5);
    // The name is the first child, so its sibling is the size and the one after that the constant.
    TypeTreeIterator size = tree.Root().FirstChild().Next();
    EXPECT_STREQ(size.Name(), "m_ControllerSize");
    EXPECT_STREQ(size.Next().Name(), "m_Controller");
    EXPECT_STREQ(size.Next().Type(), "ControllerConstant");
    EXPECT_EQ(fresh.GetControllerConstant(true), nullptr) << "describing made no constant";
}

TEST_F(AnimatorControllerTest, NamesGoOutInKeyOrderAndLookupsInsertNothing)
{
    AnimatorController& controller = Make<AnimatorController>("Names");
    // The larger key goes in first, so finding 3 at the front after the read shows order by key
    // and not by insertion.
    controller.GetTOS()[5] = "five";
    controller.GetTOS()[3] = "three";
    AnimatorController& read = Read(Write(controller), nullptr);
    ASSERT_EQ(read.GetTOS().size(), 2u);
    EXPECT_EQ(read.GetTOS().begin()->first, 3u);
    EXPECT_EQ(read.LookupTOS(5), "five");
    // A lookup through the map's operator[] would add an empty entry for 7 and raise the size to
    // 3, which the next check would catch.
    EXPECT_TRUE(read.LookupTOS(7).empty());
    EXPECT_EQ(read.GetTOS().size(), 2u);
}

TEST_F(AnimatorControllerTest, ADuplicatedNameKeyKeepsItsFirstText)
{
    AnimatorController& controller = Make<AnimatorController>("");
    controller.GetTOS()[7] = "first";
    std::vector<uint8_t> bytes = Write(controller);
    // After the name, the size and the empty constant (4 + 4 + 36 bytes): the
    // count, then the entry (key, length 5, "first" and padding).
    const size_t count = 44;
    // Bytes 48 to 63: 4 of key, 4 of length, 5 of text and 3 of padding.
    const std::vector<uint8_t> entry(bytes.begin() + count + 4, bytes.begin() + count + 20);
    // Sets the low byte of a little-endian count that was 1; its other three bytes are already
    // zero.
    bytes[count] = 2;
    std::vector<uint8_t> second = entry;
    // The new text is as long as the old one, so the copied key, length and padding still hold and
    // only the text at offset 8 changes.
    std::memcpy(second.data() + 8, "other", 5);
    // Goes in at offset 64, right behind the first entry, and moves the rest of the stream on by
    // 16 bytes, which keeps it aligned.
    bytes.insert(bytes.begin() + count + 20, second.begin(), second.end());
    AnimatorController& read = Read(bytes, nullptr);
    ASSERT_EQ(read.GetTOS().size(), 1u);
    EXPECT_EQ(read.LookupTOS(7), "first");
}

TEST_F(AnimatorControllerTest, ControllersRoundTripThroughBothReaders)
{
    AnimatorController& source = Make<AnimatorController>("Walk");
    FillTestController(source);
    AnimationTestClip& clip = Make<AnimationTestClip>("Clip");
    source.GetAnimationClipList().push_back(PPtr<AnimationClip>::FromInstanceID(clip.GetInstanceID()));
    source.GetDescription().m_StateMachineBehaviourRanges.push_back({{7, 0}, {0, 1}});
    source.GetDescription().m_StateMachineBehaviourIndices.push_back(0);
    const std::vector<uint8_t> bytes = Write(source);
    TypeTree tree;
    GenerateTypeTree(source, tree, kNoTransferFlags);
    // One pass for each reader. The casts give both elements the same type, which the braced list
    // needs.
    for (const TypeTree* reader : {static_cast<const TypeTree*>(nullptr), static_cast<const TypeTree*>(&tree)})
    {
        // A new capture in each pass keeps one reader's messages from counting against the other.
        LogCapture log;
        AnimatorController& read = Read(bytes, reader);
        EXPECT_TRUE(log.Records().empty());
        ASSERT_NE(read.GetControllerConstant(true), nullptr);
        EXPECT_EQ(read.GetControllerConstant(true)->m_StateMachineArray[0]->m_StateCount, 2u);
        ASSERT_EQ(read.GetAnimationClips().size(), 1u);
        EXPECT_EQ(read.GetAnimationClips()[0].GetInstanceID(), clip.GetInstanceID());
        ASSERT_EQ(read.GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourRanges.size(), 1u);
        EXPECT_EQ(read.GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourRanges[0].first.m_StateID, 7u);
        EXPECT_TRUE(read.GetMultiThreadedStateMachine());
        // Writing the result again and comparing every byte covers the fields that the checks
        // above do not name.
        EXPECT_EQ(Write(read), bytes);
    }
}

TEST_F(AnimatorControllerTest, DamagedConstantsAreDroppedWithOneError)
{
    // Each case puts one index out of range. The test controller has states 0 and 1, so
    // destination 2 is the first value past the end.
    struct Case
    {
        const char* what;
        void (*damage)(ControllerConstant&);
    } cases[] = {
        {"destination beyond the states", [](ControllerConstant& c)
         { c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 2; }},
        {"state machine beyond the array", [](ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineIndex = 1; }},
    };
    for (const Case& c : cases)
    {
        AnimatorController& source = Make<AnimatorController>("Damaged");
        FillTestController(source);
        // The accessor returns a const pointer; the cast lets the test change the controller's own
        // constant in place before it is written.
        c.damage(*const_cast<ControllerConstant*>(source.GetControllerConstant(true)));
        TypeTree tree;
        GenerateTypeTree(source, tree, kNoTransferFlags);
        const std::vector<uint8_t> bytes = Write(source);
        for (const TypeTree* reader : {static_cast<const TypeTree*>(nullptr), static_cast<const TypeTree*>(&tree)})
        {
            LogCapture log;
            AnimatorController& read = Read(bytes, reader);
            // The write carries the damage along and the read drops the constant. The bytes are
            // still consumed to the end, as Read checks.
            EXPECT_EQ(read.GetControllerConstant(true), nullptr) << c.what;
            ASSERT_EQ(log.Records().size(), 1u) << c.what;
            // The reading controller was made with an empty name, so 'Damaged' must have been read
            // before the error was raised. The instance ID is the reader's, not the source's.
            EXPECT_NE(log.Records()[0].message.find("'Damaged'"), std::string::npos) << log.Records()[0].message;
            EXPECT_EQ(log.Records()[0].instanceID, read.GetInstanceID());
        }
    }
}

TEST_F(AnimatorControllerTest, AwakeningBuildsTheBindingSetOnceAndOnlyWithAConstant)
{
    ClipSetBindingServices services;
    services.createClipSetBindings = &MakeTestBindingSet;
    Seam<ClipSetBindingServices>::ScopedOverride bindings(services);

    AnimatorController& empty = Make<AnimatorController>("Empty");
    empty.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(empty.GetClipSetBindings(), nullptr);
    // Still zero here, so the one set counted below belongs to the full controller alone.
    EXPECT_EQ(s_BindingSetsMade, 0);

    AnimatorController& controller = Make<AnimatorController>("Full");
    FillTestController(controller);
    controller.AwakeAfterLoad(kAwakeLoadedFromDisk);
    // The second wake must find the set already in place; a rebuild would bring the count to 2.
    controller.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_NE(controller.GetClipSetBindings(), nullptr);
    EXPECT_EQ(s_BindingSetsMade, 1);
}

TEST_F(AnimatorControllerTest, AClipChangeReachesTheControllersUsers)
{
    AnimationTestClip& clip = Make<AnimationTestClip>("Clip");
    AnimatorController& controller = Make<AnimatorController>("Controller");
    FillTestController(controller);
    controller.GetAnimationClipList().push_back(PPtr<AnimationClip>::FromInstanceID(clip.GetInstanceID()));
    controller.AwakeAfterLoad(kAwakeLoadedFromDisk);
    AnimationTestUser& user = Make<AnimationTestUser>("User");
    controller.GetUserList().AddSlot(user.slot);
    // Sent straight through the clip's user list, so the clip is neither changed nor deleted. Both
    // messages reach the user as the same one, which does not tell it which of the two happened.
    clip.GetUserList().SendMessage(kOnDidModifyMotion);
    clip.GetUserList().SendMessage(kOnDidDeleteMotion);
    EXPECT_EQ(AnimationTestJournal(),
              (std::vector<std::string>{"OnDidModifyAnimatorController@User", "OnDidModifyAnimatorController@User"}));
}

TEST_F(AnimatorControllerTest, PreparingForDestructionEmptiesTheControllerAndTellsEveryone)
{
    AnimatorController& controller = Make<AnimatorController>("Going");
    FillTestController(controller);
    controller.GetTOS()[1] = "one";
    // No behaviour is made for this ID; the reference just gives the list something to lose.
    controller.GetStateMachineBehaviourList().push_back(PPtr<MonoBehaviour>::FromInstanceID(42));
    controller.GetDescription().m_StateMachineBehaviourIndices.push_back(0);
    AnimationTestUser& user = Make<AnimationTestUser>("User");
    controller.GetUserList().AddSlot(user.slot);
    std::vector<int> codes;
    // A lambda without captures can serve as a plain callback, so the vector comes in through the
    // data pointer.
    controller.RegisterChangeCallback([](void* data, int code) { static_cast<std::vector<int>*>(data)->push_back(code); }, &codes);

    // Empties the controller but leaves the object alive, so it can be queried below and is
    // deleted by TearDown.
    controller.PrepareForDestruction();
    EXPECT_EQ(controller.GetControllerConstant(true), nullptr);
    EXPECT_TRUE(controller.GetAnimationClips().empty());
    EXPECT_TRUE(controller.GetStateMachineBehaviours().empty());
    EXPECT_TRUE(controller.GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourIndices.empty());
    EXPECT_TRUE(controller.GetTOS().empty());
    EXPECT_TRUE(controller.GetMultiThreadedStateMachine());
    // The callback runs twice, with code 0 and then 1, while the user in the list hears a single
    // message.
    EXPECT_EQ(codes, (std::vector<int>{0, 1}));
    EXPECT_EQ(AnimationTestJournal(), (std::vector<std::string>{"OnDidModifyAnimatorController@User"}));
    EXPECT_EQ(user.slot.GetList(), nullptr);
}

TEST_F(AnimatorControllerTest, AStoredControllerWithoutTheStateMachineFlagReadsItTrue)
{
    StoredWithoutFlag stored;
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, kNoTransferFlags);
        // The root is entered by hand with the type and version a current controller has, so the
        // missing last field is what sets this tree apart. The version is set while the root field
        // is open.
        builder.EnterField("Base", "AnimatorController", &stored, kNoFieldMetaFlags);
        builder.SetVersion(5);
        stored.Transfer(builder);
        builder.LeaveField();
    }
    const std::vector<uint8_t> bytes = WriteBinaryWith([&stored](StreamBinaryWriter& writer) { stored.Transfer(writer); });
    AnimatorController& read = Make<AnimatorController>("");
    // The missing field leaves the new controller's value.
    BytesCache cache(bytes);
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    LogCapture log;
    read.DispatchTransferSafeRead(reader);
    reader.GetCachedReader().End();
    EXPECT_TRUE(read.GetMultiThreadedStateMachine());
    EXPECT_TRUE(log.Records().empty());
    // An empty constant is valid data, so it is kept, unlike the damaged ones.
    EXPECT_NE(read.GetControllerConstant(true), nullptr);
}
