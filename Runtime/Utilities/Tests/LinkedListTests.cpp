/*
 * Drives an intrusive doubly linked list, whose links sit in the elements themselves, and the
 * iterator that lets the list change during a walk. The lists close into a ring through a root
 * element, so results are read forwards by iteration and often backwards from the root, which
 * checks both link directions. Elements belong to the test, not the list: adding, erasing or
 * clearing changes links and destroys nothing. The later tests share a fixture of five linked
 * items and end the iterator's scope before they look at the list again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Utilities/LinkedList.h"

namespace
{
// Takes its links from ListElement, so being in a list costs no allocation and an item can be in
// one list at a time.
struct Item : ListElement
{
    explicit Item(int v) : value(v) {}
    int value;
};

// Follows the next links. A wrong previous link would go unnoticed here, which is why many tests
// also call ValuesBackwards.
std::vector<int> Values(const List<Item>& list)
{
    std::vector<int> values;
    for (const Item& item : list)
        values.push_back(item.value);
    return values;
}

// Starts at the element before the root, which is the last one, and follows the previous links
// until it meets the root again.
std::vector<int> ValuesBackwards(List<Item>& list)
{
    std::vector<int> values;
    // The root marks the end of the ring and is no Item, so it has to be recognised by address
    // before the cast in the loop body.
    for (ListElement* e = list.GetRoot().GetPrev(); e != &list.GetRoot(); e = e->GetPrev())
        values.push_back(static_cast<Item*>(e)->value);
    return values;
}

using Ints = std::vector<int>;
} // namespace

TEST(LinkedList, NewElementIsInNoListAndListIsEmpty)
{
    Item a(1);
    EXPECT_FALSE(a.IsInList());
    EXPECT_EQ(a.GetPrev(), nullptr);
    EXPECT_EQ(a.GetNext(), nullptr);

    List<Item> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(list.size_slow(), 0u);
}

TEST(LinkedList, InsertBeforeTheSentinelAppends)
{
    Item a(1), b(2), c(3);
    List<Item> list;
    list.GetRoot().InsertBefore(&a);
    list.push_back(b);
    list.GetRoot().InsertBefore(&c);
    EXPECT_EQ(Values(list), (Ints{1, 2, 3}));
    EXPECT_EQ(ValuesBackwards(list), (Ints{3, 2, 1}));
    // Comparing addresses shows that the list holds the test's own object and not a copy.
    EXPECT_EQ(&list.front(), &a);
    EXPECT_EQ(&list.back(), &c);
    EXPECT_EQ(list.size_slow(), 3u);
}

TEST(LinkedList, InsertingALinkedElementUnlinksItFirst)
{
    Item a(1), b(2), c(3), d(4);
    List<Item> first, second;
    first.push_back(a);
    first.push_back(b);
    first.push_back(c);
    second.push_back(d);

    second.GetRoot().InsertBefore(&b); // from the middle of another list
    EXPECT_EQ(Values(first), (Ints{1, 3}));
    EXPECT_EQ(Values(second), (Ints{4, 2}));
    EXPECT_EQ(ValuesBackwards(first), (Ints{3, 1}));

    first.push_back(a); // within its own list: moves to the end
    EXPECT_EQ(Values(first), (Ints{3, 1}));
    // The receiver is the position and the argument is what moves: with 3, 1 in the list, a goes
    // in front of c and gives 1, 3.
    c.InsertBefore(&a);
    EXPECT_EQ(Values(first), (Ints{1, 3}));
    c.InsertBefore(&a); // already just before the position: unchanged
    EXPECT_EQ(Values(first), (Ints{1, 3}));
    EXPECT_EQ(ValuesBackwards(first), (Ints{3, 1}));
    c.InsertBefore(&c); // before itself: unchanged
    EXPECT_EQ(ValuesBackwards(first), (Ints{3, 1}));
}

TEST(LinkedList, InsertBeforeAMiddleElementOrTheFirst)
{
    Item a(1), b(2), c(3), z(0);
    List<Item> list;
    list.push_back(a);
    list.push_back(c);
    // b is in no list yet; placing it before c turns 1, 3 into 1, 2, 3.
    c.InsertBefore(&b);
    list.insert(list.begin(), z);
    EXPECT_EQ(Values(list), (Ints{0, 1, 2, 3}));
    EXPECT_EQ(ValuesBackwards(list), (Ints{3, 2, 1, 0}));
    list.insert(list.end(), z); // re-inserting moves it to the back
    EXPECT_EQ(Values(list), (Ints{1, 2, 3, 0}));
}

TEST(LinkedList, RemoveFromListJoinsTheNeighboursAndClearsBothLinks)
{
    Item a(1), b(2), c(3);
    List<Item> list;
    list.push_back(a);
    list.push_back(b);
    list.push_back(c);

    b.RemoveFromList();
    EXPECT_FALSE(b.IsInList());
    EXPECT_EQ(b.GetPrev(), nullptr);
    EXPECT_EQ(b.GetNext(), nullptr);
    // The two neighbours must now point at each other, one link in each direction.
    EXPECT_EQ(a.GetNext(), &c);
    EXPECT_EQ(c.GetPrev(), &a);
    EXPECT_EQ(Values(list), (Ints{1, 3}));

    b.RemoveFromList(); // unlinked: nothing happens
    EXPECT_FALSE(b.IsInList());

    a.RemoveFromList();
    c.RemoveFromList();
    EXPECT_TRUE(list.empty());
}

TEST(LinkedList, EraseReturnsTheNextPosition)
{
    Item a(1), b(2), c(3);
    List<Item> list;
    list.push_back(a);
    list.push_back(b);
    list.push_back(c);
    // Pre-increment moves from a to b. The returned iterator stands on c, so a loop that erases
    // can carry on from it without touching the erased element.
    List<Item>::iterator it = list.erase(++list.begin());
    EXPECT_EQ(&*it, &c);
    EXPECT_FALSE(b.IsInList());
    EXPECT_EQ(Values(list), (Ints{1, 3}));
}

TEST(LinkedList, ClearAndDestroyingTheListUnlinkEveryElement)
{
    Item a(1), b(2);
    {
        List<Item> list;
        list.push_back(a);
        list.push_back(b);
        list.clear();
        EXPECT_TRUE(list.empty());
        EXPECT_FALSE(a.IsInList());
        EXPECT_FALSE(b.IsInList());
        // Links a once more so that the closing brace has something to unlink; otherwise clear()
        // would already have done the work of the list's destructor.
        list.push_back(a);
    }
    EXPECT_FALSE(a.IsInList());
    EXPECT_EQ(a.GetNext(), nullptr);
}

TEST(LinkedList, DestroyedElementLeavesItsList)
{
    // The list is declared before its elements, so they are destroyed first and each must take
    // itself out of a list that still exists.
    List<Item> list;
    Item a(1), c(3);
    list.push_back(a);
    {
        // b sits between a and c when its block ends, so its destructor has to join two real
        // neighbours. c lives outside the block to survive it.
        Item b(2);
        list.push_back(b);
        list.push_back(c);
    }
    EXPECT_EQ(Values(list), (Ints{1, 3}));
    EXPECT_EQ(ValuesBackwards(list), (Ints{3, 1}));
}

TEST(LinkedList, SwapExchangesTheElements)
{
    Item a(1), b(2), c(3);
    List<Item> left, right, empty;
    left.push_back(a);
    left.push_back(b);
    right.push_back(c);

    // Each list keeps its own root, so the end elements must be linked to the root of their new
    // list. A backwards walk stops only at that root's address.
    left.swap(right);
    EXPECT_EQ(Values(left), (Ints{3}));
    EXPECT_EQ(Values(right), (Ints{1, 2}));
    EXPECT_EQ(ValuesBackwards(right), (Ints{2, 1}));

    // One side has no elements: right must end up as an empty ring and not keep links to elements
    // that now belong to the other list.
    right.swap(empty);
    EXPECT_TRUE(right.empty());
    EXPECT_EQ(Values(empty), (Ints{1, 2}));
    EXPECT_EQ(ValuesBackwards(empty), (Ints{2, 1}));
    right.push_back(c); // the emptied sentinel still works
    EXPECT_EQ(Values(right), (Ints{3}));
    // c was still in left when it was pushed onto right, so that push emptied left.
    EXPECT_TRUE(left.empty());
}

TEST(LinkedList, ListNodeCarriesItsOwner)
{
    // A type that does not derive from ListElement joins a list through a member node. The node is
    // given this, so a walk over nodes can get back to the object around each one.
    struct Owner
    {
        int id;
        ListNode<Owner> node{this};
    };
    Owner x{7}, y{8};
    List<ListNode<Owner>> list;
    list.push_back(y.node);
    list.push_back(x.node);
    std::vector<int> ids;
    for (ListNode<Owner>& node : list)
        ids.push_back(node.GetData()->id);
    EXPECT_EQ(ids, (Ints{8, 7}));
    // A node made without an owner gives null, so code that mixes both kinds must test before
    // using the data.
    EXPECT_EQ(ListNode<Owner>().GetData(), nullptr);
}

// ---- SafeIterator ----

namespace
{
// Gives each test a list of five items with the values 0 to 4, where items[i] holds the value i.
// The vector owns the items; being declared after it, the list is destroyed first and unlinks them
// while they still exist.
struct SafeIteratorFixture : testing::Test
{
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i)
        {
            items.push_back(std::make_unique<Item>(i));
            list.push_back(*items.back());
        }
    }
    std::vector<std::unique_ptr<Item>> items;
    List<Item> list;
};
} // namespace

TEST_F(SafeIteratorFixture, VisitsEveryElementOnceInOrderAndKeepsTheOrder)
{
    Ints visited;
    {
        SafeIterator<Item> it(list);
        // Next() comes before the first access: it steps to an element and returns false when none
        // is left.
        while (it.Next())
            visited.push_back(it->value);
    }
    EXPECT_EQ(visited, (Ints{0, 1, 2, 3, 4}));
    EXPECT_EQ(Values(list), (Ints{0, 1, 2, 3, 4}));
}

TEST_F(SafeIteratorFixture, VisitedElementMayRemoveItself)
{
    Ints visited;
    {
        SafeIterator<Item> it(list);
        while (it.Next())
        {
            visited.push_back(it->value);
            // Takes out 1 and 3 while the iterator stands on them; the walk must still reach 2 and
            // 4.
            if (it->value % 2 == 1)
                it->RemoveFromList();
        }
    }
    EXPECT_EQ(visited, (Ints{0, 1, 2, 3, 4}));
    EXPECT_EQ(Values(list), (Ints{0, 2, 4}));
    EXPECT_EQ(ValuesBackwards(list), (Ints{4, 2, 0}));
}

TEST_F(SafeIteratorFixture, RemovingEveryElementWhileWalkingEmptiesTheList)
{
    Ints visited;
    {
        SafeIterator<Item> it(list);
        while (it.Next())
        {
            visited.push_back((*it).value);
            it->RemoveFromList();
        }
    }
    EXPECT_EQ(visited, (Ints{0, 1, 2, 3, 4}));
    EXPECT_TRUE(list.empty());
    for (const auto& item : items)
        EXPECT_FALSE(item->IsInList());
}

TEST_F(SafeIteratorFixture, VisitedElementMayBeDestroyed)
{
    Ints visited;
    {
        SafeIterator<Item> it(list);
        while (it.Next())
        {
            // The value is copied first because the reset below destroys the item the iterator
            // stands on. After that, it->value would read freed memory, and Next() has to go on
            // without the old element.
            const int value = it->value;
            visited.push_back(value);
            if (value == 2)
                items[2].reset();
        }
    }
    EXPECT_EQ(visited, (Ints{0, 1, 2, 3, 4}));
    EXPECT_EQ(Values(list), (Ints{0, 1, 3, 4}));
}

TEST_F(SafeIteratorFixture, RemovedUnvisitedElementIsSkippedAndAddedOneWaits)
{
    Item late(9);
    Ints visited;
    {
        SafeIterator<Item> it(list);
        while (it.Next())
        {
            visited.push_back(it->value);
            // While the iterator stands on 1, item 3 is still ahead and drops out of the walk. The
            // new item joins the list but not this walk, so the visits are 0, 1, 2, 4 and the size
            // is 5 - 1 + 1 = 5.
            if (it->value == 1)
            {
                items[3]->RemoveFromList();
                list.push_back(late);
            }
        }
    }
    EXPECT_EQ(visited, (Ints{0, 1, 2, 4}));
    EXPECT_FALSE(items[3]->IsInList());
    EXPECT_TRUE(late.IsInList());
    EXPECT_EQ(list.size_slow(), 5u);
}

TEST_F(SafeIteratorFixture, StoppingEarlyPutsTheUnvisitedElementsBack)
{
    {
        // Only 0 and 1 are visited. When the iterator is destroyed, 2, 3 and 4 must stand behind
        // them in their old order, with links intact both ways.
        SafeIterator<Item> it(list);
        ASSERT_TRUE(it.Next());
        ASSERT_TRUE(it.Next());
    }
    EXPECT_EQ(Values(list), (Ints{0, 1, 2, 3, 4}));
    EXPECT_EQ(ValuesBackwards(list), (Ints{4, 3, 2, 1, 0}));
}

TEST(SafeIterator, EmptyListEndsAtOnce)
{
    List<Item> list;
    SafeIterator<Item> it(list);
    EXPECT_FALSE(it.Next());
}
