/*
 * Tests List, Dictionary, Queue and Stack holding references to test classes, both directly and
 * through an interface. The ranked item can be compared and is also reachable through the
 * interface; the uncomparable one offers neither, so sorting it must fail. Most checks reduce a
 * collection to a short string or number and compare that. Others compare object identity, since
 * an interface reference and a class reference may name the same object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Comparers.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

// Collections of references to user classes and interfaces: sorting through
// IComparable, interface references as elements and keys.

namespace
{
using managed::Collections::Generic::Dictionary;
using managed::Collections::Generic::List;
using managed::Collections::Generic::Queue;
using managed::Collections::Generic::Stack;
using managed::New;
using managed::Object;
using managed::Ref;
using managedtest::CatchManaged;

// Declares only the rank, with no comparison, so a list of these references has to find
// IComparable on the objects themselves.
class IRankedItem : public managed::Interface
{
    MANAGED_INTERFACE(IRankedItem)

public:
    virtual int32_t GetRank() = 0;
};

// Orders by rank; the tag tells equal ranks apart.
class RankedItem : public Object, public managed::IComparable, public IRankedItem
{
    MANAGED_CLASS(RankedItem, Object)

public:
    RankedItem() = default;
    RankedItem(int32_t rank, char tag) : m_Rank(rank), m_Tag(static_cast<char16_t>(tag)) {}
    int32_t GetRank() override { return m_Rank; }
    // A null argument sorts before any item, hence the 1. Ranks are compared rather than
    // subtracted, which could overflow, and the tag is left out so that equal ranks tie.
    int32_t CompareTo(Object* obj) override
    {
        Ref<RankedItem> other = managed::Cast<RankedItem>(obj);
        return !other ? 1 : (m_Rank < other->m_Rank ? -1 : (m_Rank > other->m_Rank ? 1 : 0));
    }
    std::string Text() const { return std::to_string(m_Rank) + static_cast<char>(m_Tag); }

    int32_t m_Rank = 0;
    char16_t m_Tag = u' ';
};

// Has no IComparable, which makes a sort of two or more of them fail.
class UncomparableItem : public Object
{
    MANAGED_CLASS(UncomparableItem, Object)
};

void IRankedItem::Describe(managed::ClassBuilder<IRankedItem>& d)
{
    d.Name("ManagedTests", "IRankedItem", managedtest::kTestAssembly);
    d.Method<&IRankedItem::GetRank>("GetRank", managed::kMethodPublic | managed::kMethodVirtual | managed::kMethodAbstract);
}
MANAGED_CLASS_DEFINE(IRankedItem)

void RankedItem::Describe(managed::ClassBuilder<RankedItem>& d)
{
    d.Name("ManagedTests", "RankedItem", managedtest::kTestAssembly).Implements<managed::IComparable>().Implements<IRankedItem>();
    d.Field("m_Rank", &RankedItem::m_Rank, managed::kFieldPublic);
    d.Field("m_Tag", &RankedItem::m_Tag, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(RankedItem)

void UncomparableItem::Describe(managed::ClassBuilder<UncomparableItem>& d)
{
    d.Name("ManagedTests", "UncomparableItem", managedtest::kTestAssembly);
}
MANAGED_CLASS_DEFINE(UncomparableItem)

class ReferenceCollectionsTest : public managedtest::ManagedTest
{
};

// Lists the items in enumeration order, each followed by a space and null elements as a word. The
// element goes to Object first and is then cast down, so the same code serves lists of the class
// and of the interface, which has no Text.
template <class C> std::string Texts(const C& collection)
{
    std::string text;
    for (const auto& item : collection)
    {
        if (!item)
            text += "null ";
        else
            text += managed::Cast<RankedItem>(Ref<Object>(item).Get())->Text() + " ";
    }
    return text;
}

TEST_F(ReferenceCollectionsTest, ListOfReferencesSortsThroughCompareTo)
{
    Ref<List<Ref<RankedItem>>> items = New<List<Ref<RankedItem>>>();
    // Ranks 3 and 1 each occur twice with different tags. A stable sort keeps b before e and a
    // before c, which the tags make visible.
    for (auto [rank, tag] : std::vector<std::pair<int32_t, char>>{{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}, {1, 'e'}})
        items->Add(New<RankedItem>(rank, tag));
    items->Add(nullptr);
    items->Sort();
    EXPECT_EQ(Texts(*items), "null 1b 1e 2d 3a 3c ") << "null first, equal ranks in their order";

    // The same through interface references.
    Ref<List<Ref<IRankedItem>>> ranked = New<List<Ref<IRankedItem>>>();
    // Rank 5 comes first, so the expected 4 5 6 needs a real reordering.
    for (int32_t rank : {5, 4, 6})
        ranked->Add(New<RankedItem>(rank, 'x'));
    ranked->Sort();
    EXPECT_EQ(Texts(*ranked), "4x 5x 6x ");
    EXPECT_EQ(ranked->GetItem(0)->GetRank(), 4);

    // Boxed numbers compare by value.
    Ref<List<Ref<Object>>> boxes = New<List<Ref<Object>>>();
    for (int32_t value : {30, -2, 7})
        boxes->Add(managed::Box(value));
    boxes->Sort();
    EXPECT_EQ(managed::Unbox<int32_t>(boxes->GetItem(0).Get()), -2);
    EXPECT_EQ(managed::Unbox<int32_t>(boxes->GetItem(2).Get()), 30);
}

TEST_F(ReferenceCollectionsTest, SortingWhatCannotBeComparedRaises)
{
    Ref<List<Ref<UncomparableItem>>> items = New<List<Ref<UncomparableItem>>>();
    items->Add(New<UncomparableItem>());
    items->Add(New<UncomparableItem>());
    // Kept so that the element's identity can be compared after the failed sort.
    const Ref<UncomparableItem> first = items->GetItem(0);
    Ref<managed::Exception> inner;
    std::string raised = CatchManaged(
        [&]
        {
            // The helper returns only the exception's text, so the inner exception is picked up
            // here on the way. The rethrow matters: without it the helper would see no exception
            // and return an empty string.
            try
            {
                items->Sort();
            }
            catch (const managed::ManagedException& exception)
            {
                inner = exception.GetException()->GetInnerException();
                throw;
            }
        });
    EXPECT_EQ(raised, "System.InvalidOperationException: Failed to compare two elements in the array.");
    // Must hold before the next lines dereference the inner exception.
    ASSERT_TRUE(inner);
    EXPECT_STREQ(inner->GetClass()->GetFullName().c_str(), "System.ArgumentException");
    EXPECT_STREQ(managed::String::ToUTF8(inner->GetMessage().Get()).c_str(), "At least one object must implement IComparable.");
    EXPECT_EQ(items->GetItem(0), first) << "a failed sort leaves the list as it was";

    // A list of one element or none never compares.
    Ref<List<Ref<UncomparableItem>>> single = New<List<Ref<UncomparableItem>>>();
    single->Add(New<UncomparableItem>());
    // An empty string from the helper means that nothing was raised.
    EXPECT_EQ(CatchManaged([&] { single->Sort(); }), "");
}

TEST_F(ReferenceCollectionsTest, CollectionsOfInterfaceReferences)
{
    Ref<RankedItem> one = New<RankedItem>(1, 'a');
    Ref<RankedItem> two = New<RankedItem>(2, 'b');
    const Ref<IRankedItem> first = one;
    const Ref<IRankedItem> second = two;

    Ref<Dictionary<Ref<IRankedItem>, int32_t>> ranks = New<Dictionary<Ref<IRankedItem>, int32_t>>();
    ranks->Add(first, 10);
    // Setting an absent key adds it.
    ranks->SetItem(second, 20);
    // The lookup uses a newly made interface reference, so it can succeed only if the key is
    // matched by its object.
    EXPECT_EQ(ranks->GetItem(Ref<IRankedItem>(one)), 10) << "keys compare as the objects they name";
    EXPECT_TRUE(ranks->Remove(first));
    EXPECT_FALSE(ranks->ContainsKey(first));
    int32_t total = 0;
    for (const auto& pair : *ranks)
        total += pair.key->GetRank() * pair.value;
    // Only the second pair is left, 2 * 20 = 40; if the removal had failed, the first would add 10
    // more.
    EXPECT_EQ(total, 40);

    Ref<Queue<Ref<IRankedItem>>> queue = New<Queue<Ref<IRankedItem>>>();
    queue->Enqueue(first);
    queue->Enqueue(second);
    EXPECT_TRUE(queue->Contains(second));
    EXPECT_EQ(queue->Dequeue()->GetRank(), 1);

    Ref<Stack<Ref<IRankedItem>>> stack = New<Stack<Ref<IRankedItem>>>();
    stack->Push(first);
    stack->Push(second);
    // Enumeration runs from the top of the stack down, so the item pushed last comes first and the
    // ranks read 21.
    std::string order;
    Ref<managed::Collections::Generic::IEnumerator<Ref<IRankedItem>>> walk = stack->GetTypedEnumerator();
    while (walk->MoveNext())
        order += std::to_string(walk->GetTypedCurrent()->GetRank());
    EXPECT_EQ(order, "21");
    // Once MoveNext has returned false, the current element reads as null and does not raise.
    EXPECT_EQ(Ref<Object>(walk->GetCurrent()), nullptr) << "after the end";

    // An interface reference is the object it names.
    Ref<Object> asObject = second;
    // An interface base may lie at another address inside the object, so both sides are compared
    // as Object pointers.
    EXPECT_EQ(asObject.Get(), static_cast<Object*>(two.Get()));
    Ref<managed::IDisposable> disposable = walk;
    disposable->Dispose();
    // The two references have different static types, so identity is compared after converting
    // both to Object.
    EXPECT_EQ(Ref<Object>(disposable), Ref<Object>(walk));
}
} // namespace
