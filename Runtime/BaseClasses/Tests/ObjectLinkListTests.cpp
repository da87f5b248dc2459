/*
 * Checks lists of two-way links between objects, where an entry joins a list either to a slot or
 * to another list. Each end stores its position at the other end, so cutting a link must also
 * repair the link that moves into the gap. Sending walks a list from its end and delivers through
 * the engine's message handler to the owner at the far end of each link. Handlers can run an
 * action set by the test, which is how links are cut in the middle of a walk.
 */
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLinkList.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"

namespace
{
std::vector<Object*> s_LinkDeliveries;
// Keyed by receiver, so a test can make one chosen owner change the links while the message is
// being sent.
std::map<Object*, std::function<void()>> s_LinkHandlerActions;

void RecordLinkMessage(void*, Object& receiver, int32_t, MessageData&)
{
    // Recorded before the action runs, so a handler that cuts links still counts as reached.
    s_LinkDeliveries.push_back(&receiver);
    auto action = s_LinkHandlerActions.find(&receiver);
    if (action != s_LinkHandlerActions.end())
        action->second();
}

// Owners are TestAssets (which handle "OnDidModifyMotion") and
// TestComponentLikes (which do not).
class ObjectLinkListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        // The engine's handler outlives the fixture, so a local static registers the callback once
        // per process. The table is built right after it, before any test sends.
        static const bool handlers = []
        {
            GetMessageHandler().RegisterMessageCallback(TypeOf<TestAsset>(), kOnDidModifyMotion, &RecordLinkMessage);
            GetMessageHandler().BuildSupportTable();
            return true;
        }();
        (void)handlers;
        s_LinkDeliveries.clear();
        s_LinkHandlerActions.clear();
    }
    void TearDown() override
    {
        // Runs after the test body, when its local lists and slots are already destroyed, so the
        // owners outlive the links that point to them.
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
    }
    template <class T> T* Make()
    {
        T* object = CreateObjectFromCode<T>();
        m_Objects.push_back(object);
        return object;
    }

    std::vector<Object*> m_Objects;
};

// Every link is recorded at both ends.
void ExpectConsistent(const ObjectLinkList& list)
{
    for (int32_t k = 0; k < list.GetSize(); ++k)
    {
        const ObjectLink& link = list.GetLink(k);
        // A back index of -1 marks a link to a slot, which knows its own list and position. Any
        // other value is the position of the matching link in the other list.
        if (link.backIndex == -1)
        {
            const ObjectLinkSlot* slot = static_cast<const ObjectLinkSlot*>(link.node);
            EXPECT_EQ(slot->GetList(), &list);
            EXPECT_EQ(slot->GetIndex(), k);
        }
        else
        {
            const ObjectLinkList* other = static_cast<const ObjectLinkList*>(link.node);
            // Stops here if the back index is past the end, before it is used to read the other
            // list.
            ASSERT_LT(link.backIndex, other->GetSize());
            EXPECT_EQ(other->GetLink(link.backIndex).node, &list);
            EXPECT_EQ(other->GetLink(link.backIndex).backIndex, k);
        }
    }
}

TEST_F(ObjectLinkListTest, SlotsUnlinkByMovingTheLastLink)
{
    ObjectLinkList list(nullptr);
    ObjectLinkSlot s0(nullptr), s1(nullptr), s2(nullptr);
    s0.Unlink(); // unlinked: nothing changes
    EXPECT_EQ(s0.GetList(), nullptr);
    EXPECT_EQ(s0.GetIndex(), -1);
    list.AddSlot(s0);
    list.AddSlot(s1);
    list.AddSlot(s2);

    // The list holds s0, s1, s2. Cutting position 0 moves the last link there, giving s2, s1, and
    // s2's stored index has to change from 2 to 0.
    s0.Unlink();
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.GetLink(0).node, &s2);
    EXPECT_EQ(list.GetLink(1).node, &s1);
    EXPECT_EQ(s2.GetIndex(), 0);
    EXPECT_EQ(s1.GetIndex(), 1);
    EXPECT_EQ(s0.GetList(), nullptr);

    // Re-adding a linked slot: its old link goes first, the new one is last.
    list.AddSlot(s2);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.GetLink(0).node, &s1);
    EXPECT_EQ(list.GetLink(1).node, &s2);
    ExpectConsistent(list);

    // Removing the last position only shortens the list.
    const size_t capacity = list.GetCapacity();
    s2.Unlink();
    EXPECT_EQ(list.GetSize(), 1);
    EXPECT_EQ(s1.GetIndex(), 0);
    EXPECT_EQ(list.GetCapacity(), capacity);

    // Unlike cutting single links, this also gives the storage back, so the capacity drops to 0.
    list.UnlinkAll();
    EXPECT_EQ(s1.GetList(), nullptr);
    EXPECT_EQ(s1.GetIndex(), -1);
    EXPECT_EQ(list.GetCapacity(), 0u);
}

TEST_F(ObjectLinkListTest, ListsLinkedTwiceUnlinkCompletely)
{
    ObjectLinkList a(nullptr), b(nullptr), c(nullptr);
    ObjectLinkSlot slot(nullptr);
    b.AddSlot(slot);
    a.AddList(b);
    c.AddList(b);
    a.AddList(b);
    // Joining two lists adds one link to each, and joining the same pair again is not merged. So a
    // has 2 links, and b has its slot plus 3 list links, which makes 4.
    ASSERT_EQ(a.GetSize(), 2);
    ASSERT_EQ(b.GetSize(), 4);
    for (const ObjectLinkList* list : {&a, &b, &c})
        ExpectConsistent(*list);

    // Both links to b must go, though cutting the first may move the second. What remains in b is
    // the slot and the link to c, with indices that still agree at both ends.
    a.UnlinkAll();
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetCapacity(), 0u);
    ASSERT_EQ(b.GetSize(), 2);
    for (int32_t k = 0; k < b.GetSize(); ++k)
        EXPECT_NE(b.GetLink(k).node, &a);
    ExpectConsistent(b);
    ExpectConsistent(c);

    b.Reserve(10);
    EXPECT_EQ(b.GetCapacity(), 10u);
    // A smaller reserve does not shrink the storage.
    b.Reserve(3);
    EXPECT_EQ(b.GetCapacity(), 10u);
}

TEST_F(ObjectLinkListTest, MessagesReachHandlingOwnersLastFirst)
{
    ObjectLinkList motion(Make<TestAsset>());
    ObjectLinkList users(Make<TestAsset>());
    TestAsset* first = Make<TestAsset>();
    TestComponentLike* silent = Make<TestComponentLike>();
    TestAsset* last = Make<TestAsset>();
    ObjectLinkSlot firstSlot(first), silentSlot(silent), lastSlot(last);

    motion.SendMessage(kOnDidModifyMotion); // empty: nothing
    EXPECT_TRUE(s_LinkDeliveries.empty());

    motion.AddSlot(firstSlot);
    motion.AddSlot(silentSlot);
    motion.AddList(users);
    motion.AddSlot(lastSlot);
    motion.SendMessage(kOnDidModifyMotion);
    // The links were added as first, silent, users, last and are visited in reverse. A linked list
    // stands for its owner, and the owner without a callback is passed over.
    EXPECT_EQ(s_LinkDeliveries, (std::vector<Object*>{last, users.GetOwner(), first}));
}

TEST_F(ObjectLinkListTest, HandlersThatCutLinksDoNotDisturbTheWalk)
{
    ObjectLinkList motion(Make<TestAsset>());
    std::vector<TestAsset*> owners;
    std::vector<std::unique_ptr<ObjectLinkSlot>> slots;
    for (int i = 0; i < 4; ++i)
    {
        owners.push_back(Make<TestAsset>());
        slots.push_back(std::make_unique<ObjectLinkSlot>(owners.back()));
        motion.AddSlot(*slots.back());
    }
    // Owner 2 cuts its own link: the last link moves into its place, already
    // visited, and the walk goes on below.
    s_LinkHandlerActions[owners[2]] = [&] { slots[2]->Unlink(); };
    motion.SendMessage(kOnDidModifyMotion);
    EXPECT_EQ(s_LinkDeliveries, (std::vector<Object*>{owners[3], owners[2], owners[1], owners[0]}));
    ExpectConsistent(motion);

    // A handler that cuts every link ends the walk.
    s_LinkDeliveries.clear();
    s_LinkHandlerActions.clear();
    // The earlier cut left owners 0, 1 and 3 linked, so owner 3 is last in the list and is visited
    // first. Its handler empties the list, which leaves exactly one delivery.
    s_LinkHandlerActions[owners[3]] = [&] { motion.UnlinkAll(); };
    motion.SendMessage(kOnDidModifyMotion);
    EXPECT_EQ(s_LinkDeliveries.size(), 1u);
    for (const std::unique_ptr<ObjectLinkSlot>& slot : slots)
        EXPECT_EQ(slot->GetList(), nullptr);
}
} // namespace
